// The ordered start checks, the failed-start unload, and the start and exit
// settings over the settings library.
#include "zerloapp/startup.h"

#include "platform/endpoint.h"
#include "platform/uisink.h"
#include "platform/paths.h"
#include "shell/binding.h"
#include "shell/insertbox.h"
#include "shell/prompts.h"
#include "shell/utilities.h"
#include "stockwin/stockwin.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zapp {

namespace ui = plat::ui;

AppState& app() {
  static AppState s;
  return s;
}

std::uint32_t app_StartCycleTime(std::uint32_t ms) { return ms >= 50 && ms <= 60000 ? ms : 300; }
bool app_RunningCycleTimeOk(std::uint32_t ms) { return ms >= 50 && ms <= 59999; }

void app_SetMessageHook(MessageHook hook) { shell::msg_SetHook(std::move(hook)); }
int app_Message(int number, unsigned style) { return shell::msg_Box(number, style); }
int app_MessageWithString(int number, const std::string& text, unsigned style) {
  return shell::msg_BoxWithString(number, text, style);
}

bool app_EnsureTempDir(std::string& why) { return app_EnsureFolder(shell::bind_PathText(shell::bind_GetTEMPPath), why); }

bool app_EnsureFolder(std::string dir, std::string& why) {
  why.clear();
  namespace fs = std::filesystem;
  // "bin/../TEMP" names TEMP even when there is no "bin".
  if (!dir.empty()) dir = fs::path(dir).lexically_normal().string();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir.empty()) return true;
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return true;
  if (fs::exists(dir, ec)) {
    why = dir + ": " + std::make_error_code(std::errc::not_a_directory).message();
    return false;
  }
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir)) {
    why = dir + ": " + (ec ? ec.message() : std::make_error_code(std::errc::no_such_file_or_directory).message());
    return false;
  }
  app_LogStep("made " + dir);
  return true;
}

std::string app_SaveFailureReason(const std::string& path) {
  namespace fs = std::filesystem;
  if (path.empty()) return "no file name";
  const fs::path file = fs::path(path).lexically_normal();
  fs::path dir = file.parent_path();
  if (dir.empty()) dir = ".";
  std::error_code ec;
  if (!fs::exists(dir, ec)) return dir.string() + ": " + std::make_error_code(std::errc::no_such_file_or_directory).message();
  if (!fs::is_directory(dir, ec)) return dir.string() + ": " + std::make_error_code(std::errc::not_a_directory).message();
  if (::access(dir.c_str(), W_OK) != 0) return dir.string() + ": " + std::strerror(errno);
  if (fs::exists(file, ec)) {
    if (::access(file.c_str(), W_OK) != 0) return std::strerror(errno);
    // No write bit at all binds the file's owner and root alike.
    if ((fs::status(file, ec).permissions() & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) ==
        fs::perms::none)
      return "the file is read-only";
  }
  // No room left for the new file beside the old one.
  struct statvfs room {};
  if (::statvfs(dir.c_str(), &room) == 0 && room.f_bavail == 0) return std::strerror(ENOSPC);
  return "the file could not be written";
}

std::string app_TempDirMessage(const std::string& why) {
  return "The folder for temporary files cannot be created.\n" + why;
}

namespace {
void* g_startScreen = nullptr;
}

// The start screen of the standard dialogs library: shown once with the
// frame-handle slot and the time, destroyed early or when its time is up.
bool app_ShowStartBitmap(int ms, const std::uint32_t* frameSlot) {
  if (ms < 1) {
    if (!g_startScreen) return false;
    shell::bind_SW22_DestroyStartBitmapDlg(g_startScreen);
    g_startScreen = nullptr;
    return true;
  }
  if (g_startScreen || !frameSlot) return false;
  StartBitmapParams params{};
  params.minimumMs = ms;
  g_startScreen = shell::bind_SW22_CreateStartBitmapDlg(frameSlot, &params);
  return g_startScreen != nullptr;
}

bool app_IsStartBitmapShown() { return g_startScreen != nullptr; }

bool app_InitToolSettings() {
  if (!shell::bind_LoadObelTool()) return false;
  AppState& a = app();
  a.settingsPath = shell::bind_PathText(shell::bind_GetPathToObelIni);
  if (a.settingsPath.size() > 254) a.settingsPath.resize(254);
  StartSettings& s = a.settings;
  // The getters of zoom, sheet size, route options and cycle time state no
  // result: each fills its out values with the stored value or its default.
  float z = 1.0f;
  shell::bind_GetStartZoom(&z);
  if (z >= 0.3f && z <= 10.0f) s.zoom = z;
  std::uint16_t w = 1600, h = 1130;
  shell::bind_GetWorkSheetSize(&w, &h);
  if (w && h) shell::ws_SetSheetSize(std::uint32_t(w) << 16 | h);
  s.editCursor = shell::bind_GetEditCursor();
  s.statusBar = shell::bind_GetStatusBarStatus();
  s.toolBar = shell::bind_GetToolBarStatus();
  s.ioLabel = shell::bind_GetIOLabelStatus();
  shell::blk_LoadRouteOptions();
  std::uint32_t ms = 300;
  shell::bind_GetObelLOnlineCycleTime(&ms);
  s.cycleTime = app_StartCycleTime(ms);
  s.offProg = shell::bind_GetOffProg();
  s.insertBox = InsertBoxAttribs{};
  s.insertBox.a0 = 1;
  shell::bind_GetInsertBoxAttr(&s.insertBox);
  s.kxifMinVis = shell::bind_IsKXIFMinVis() ? 1 : 0;
  s.kxifActive = shell::bind_IsKXIFActive() ? 1 : 0;
  return !a.settingsPath.empty();
}

void app_SaveExitSettings() {
  const StartSettings& s = app().settings;
  shell::bind_SetStartZoom(s.zoom);
  shell::bind_SetWorkSheetSize(std::uint16_t(shell::ws_SheetWidth()), std::uint16_t(shell::ws_SheetHeight()));
  shell::bind_SetEditCursor(s.editCursor);
  shell::bind_SetIOLabelStatus(s.ioLabel);
  shell::blk_SaveRouteOptions();
  shell::bind_SetObelLOnlineCycleTime(s.cycleTime);
  // The insert box's shown flag and attributes as the box had them last;
  // its copy of the attributes is freed once they are stored.
  InsertBoxAttribs box = s.insertBox;
  shell::ins_WriteSettings(&box);
  shell::bind_SetInsertBoxAttr(&box);
  shell::ins_FreeAttribs();
  shell::bind_UnloadObelTool();
}

namespace {

std::function<void(const std::string&)> g_stepLog;

void unload(shell::Lib lib, const char* name, void (*unloader)()) {
  if (shell::isBound(lib)) app_LogStep(std::string("unload ") + name);
  unloader();
}

} // namespace

void app_SetStepLog(std::function<void(const std::string&)> log) { g_stepLog = std::move(log); }
void app_LogStep(const std::string& line) {
  if (g_stepLog) g_stepLog(line);
}

void app_FailedStartUnload() {
  using shell::Lib;
  unload(Lib::PageFrame, "OFRAME", shell::bind_UnloadPageFrame);
  unload(Lib::ObelCtrl, "OBELCTRL", shell::bind_UnloadObelCtrl);
  unload(Lib::Language, "ZEZODAR", shell::bind_UnloadLanguage);
  unload(Lib::ZrlTgtWin, "ZRLTGTWIN", shell::bind_UnloadZrlTgtWin);
  unload(Lib::StockBar, "STOCKBARS", shell::bind_UnloadStockBar);
  unload(Lib::StockWin, "STOCKWIN", shell::bind_UnloadStockWin);
  unload(Lib::ObelTool, "OBELTOOL", shell::bind_UnloadObelTool);
}

void app_ShutDownUnload() {
  using shell::Lib;
  unload(Lib::ZrlTgtWin, "ZRLTGTWIN", shell::bind_UnloadZrlTgtWin);
  unload(Lib::StockWin, "STOCKWIN", shell::bind_UnloadStockWin);
  unload(Lib::StockBar, "STOCKBARS", shell::bind_UnloadStockBar);
  unload(Lib::PageFrame, "OFRAME", shell::bind_UnloadPageFrame);
  shell::bind_CloseMsgWnd();
  unload(Lib::ObelCtrl, "OBELCTRL", shell::bind_UnloadObelCtrl);
  unload(Lib::Language, "ZEZODAR", shell::bind_UnloadLanguage);
  if (shell::isBound(Lib::ObelTool)) app_LogStep("unload OBELTOOL");
  app_SaveExitSettings();
}

int app_StartChecks(int (*claimInstance)(), void (*registerClipboard)()) {
  const bool tool = app_InitToolSettings();
  shell::bind_EmptyMsgWnd();
  auto fail = [] {
    app_FailedStartUnload();
    return 1;
  };
  if (!tool) {
    ui::messageBox("The library OBELTOOL.DLL could not be loaded !", "Zerlo", ui::MB_OK | ui::MB_ICONHAND);
    return fail();
  }
  if (!shell::bind_LoadStockWin()) {
    ui::messageBox("The library STOCKWIN.DLL could not be loaded !", "Zerlo", ui::MB_OK | ui::MB_ICONHAND);
    return fail();
  }
  if (app().settingsPath.size() > kMaxSettingsPath) {
    app_Message(50062, ui::MB_OK | ui::MB_ICONHAND);
    return fail();
  }
  app().instance = claimInstance();
  if (app().instance == 0) {
    // No number for want of the folder the instances and the server talk
    // through: what is wrong with which folder, not "further instances".
    if (const std::string problem = plat::ipc::runtimeDirProblem(); !problem.empty()) {
      ui::messageBox(problem +
                         "\nZerlo and its programs talk to each other through this folder; it must be a folder "
                         "of this user that nobody else can reach. Remove it, or set ZERLO_RUNTIME_DIR to "
                         "another folder.",
                     "Zerlo", ui::MB_OK | ui::MB_ICONHAND);
      return fail();
    }
    app_Message(50002, ui::MB_OK | ui::MB_ICONHAND);
    return fail();
  }
  shell::setInstanceNumber(app().instance);
  if (!shell::bind_LoadStockBar()) {
    app_Message(50003, ui::MB_OK | ui::MB_ICONHAND);
    return fail();
  }
  if (!shell::bind_LoadZrlTgtWin(app().instance)) {
    app_Message(50060, ui::MB_OK | ui::MB_ICONHAND);
    return fail();
  }
  if (!shell::bind_LoadLanguage()) {
    if (app_Message(50017, ui::MB_OKCANCEL | ui::MB_ICONEXCLAMATION) != ui::IDOK) return fail();
  }
  shell::bind_LoadObelCtrl();
  shell::bind_LoadPageFrame();
  // The clipboard format cannot fail to register here.
  if (registerClipboard) registerClipboard();
  return 0;
}

bool app_LanguageInstalled(int language) {
  // A language without a folder of its own in the settings has no resources.
  MStrBuf b{nullptr, 0, 0};
  std::string dir;
  if (shell::bind_GetObelLanguagePath(&b, language) && b.text) dir = std::string(b.text, std::size_t(std::max(0, b.length)));
  shell::bind_DeleteMStrBuf(&b);
  if (dir.empty()) return false;
  // The language library as the loader finds it ("ZEZODAR.DLL" -> ZEZODAR.so).
  return !plat::path::resolveExisting(plat::path::join(dir, "ZEZODAR.so")).empty();
}

} // namespace zapp
