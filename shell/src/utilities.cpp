// Shell utilities: directories, paths, file copies, deferred calls, window
// table, numbered messages.
#include "shell/utilities.h"
#include "model/services.h"
#include "platform/endpoint.h"
#include "platform/paths.h"
#include "platform/uisink.h"
#include "shell/binding.h"
#include "shell/fileselect.h"
#include "shell/menustate.h"
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <cerrno>
#include <chrono>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawnp so a started opener inherits the shell's environment.
extern char** environ;

namespace shell {
namespace {

// Serves whenever no host has been set, so windowHost never has to return null.
WindowHost g_defaultHost;
WindowHost* g_host = nullptr;

// Cached tool directories, each ending in '/' once filled. Empty means not yet read.
std::string g_bin, g_project, g_temp;
// Holds the last path path_GetLibraryDir returned. The pointer it hands out is overwritten by the
// next call.
char g_libDir[255];
CopyFaults g_faults;
// Nesting depth of wait-cursor requests.
int g_waitDepth = 0;
std::string g_helperEndpoint;

// All or nothing: a string that does not fit with its terminator leaves an empty buffer and
// returns false. "abc" needs a size of at least 4.
bool copyTo(const std::string& s, char* out, std::size_t size) {
  if (!out || size == 0) return false;
  if (s.size() >= size) {
    out[0] = 0;
    return false;
  }
  std::memcpy(out, s.c_str(), s.size() + 1);
  return true;
}

// Turns backslashes into slashes and adds one final slash, so "C:\x" becomes "C:/x/". An empty
// string stays empty.
std::string endSlash(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

} // namespace

WindowHost& windowHost() { return g_host ? *g_host : g_defaultHost; }
// Returns the previous host so a caller can restore it. Passing null falls back to the default
// host.
WindowHost* setWindowHost(WindowHost* h) {
  WindowHost* prev = g_host;
  g_host = h;
  return prev;
}

// ---- directories ----
void path_CacheToolDirs() {
  // Only empty entries are filled, so a directory cached earlier or set by path_SetProjectDir is
  // kept. A binding that fails or gives an empty text leaves its entry empty, and the getters
  // retry on their next call.
  char buf[255];
  if (g_bin.empty() && bind_GetBINPathToBuffer(buf, sizeof buf) && buf[0]) g_bin = endSlash(buf);
  if (g_project.empty() && bind_GetPROJECTPathToBuffer(buf, sizeof buf) && buf[0]) g_project = endSlash(buf);
  if (g_temp.empty() && bind_GetTEMPPathToBuffer(buf, sizeof buf) && buf[0]) g_temp = endSlash(buf);
}
const char* path_GetBinDir() {
  if (g_bin.empty()) path_CacheToolDirs();
  return g_bin.c_str();
}
const char* path_GetProjectDir() {
  if (g_project.empty()) path_CacheToolDirs();
  return g_project.c_str();
}
const char* path_GetTempDir() {
  if (g_temp.empty()) path_CacheToolDirs();
  return g_temp.c_str();
}
void path_SetProjectDir(const char* path) {
  // Longer paths are ignored and the old directory is kept. The value is stored as given, without
  // the trailing slash that the cached directories get.
  if (path && std::strlen(path) < 256) g_project = path;
}
void path_ResetCaches() {
  // After this, the next getter call reads all three directories from the binding again.
  g_bin.clear();
  g_project.clear();
  g_temp.clear();
}

bool path_ResolveDotPath(const char* path, char* out, std::size_t size) {
  if (!path) return copyTo("", out, size);
  std::string p = path;
  // Only a leading "..\" or "../" is resolved, against BIN's parent: with BIN "/opt/t/bin/",
  // "..\lib\a.dat" becomes "/opt/t/lib/a.dat". Any other path is copied unchanged, and a null path
  // yields an empty string.
  if (p.size() >= 3 && p[0] == '.' && p[1] == '.' && (p[2] == '\\' || p[2] == '/')) {
    std::string bin = path_GetBinDir();
    // BIN without its last component.
    while (!bin.empty() && bin.back() == '/') bin.pop_back();
    std::size_t cut = bin.find_last_of('/');
    // A BIN with no slash left gives an empty parent, so only the rest is returned, as a relative
    // path.
    std::string up = cut == std::string::npos ? std::string() : bin.substr(0, cut + 1);
    std::string rest = p.substr(3);
    for (char& c : rest)
      if (c == '\\') c = '/';
    return copyTo(up + rest, out, size);
  }
  return copyTo(p, out, size);
}

const char* path_GetLibraryDir(int mode) {
  // Mode 2 only passes the request to the binding and returns null.
  if (mode == 2) {
    bind_GetLIBRARYPaths(2, nullptr);
    return nullptr;
  }
  // The buffer is owned here and freed whatever the binding returned. A longer path is cut to 254
  // characters.
  MStrBuf b{nullptr, 0, 0};
  int r = bind_GetLIBRARYPaths(mode, &b);
  const char* result = nullptr;
  if (r && b.text) {
    std::size_t n = std::min<std::size_t>(std::strlen(b.text), sizeof g_libDir - 1);
    std::memcpy(g_libDir, b.text, n);
    g_libDir[n] = 0;
    result = g_libDir;
  }
  bind_DeleteMStrBuf(&b);
  return result;
}

bool path_FileExists(const char* path, char* out, std::size_t size) {
  if (!path || !*path) return false;
  // The output joins the directory part of the normalized request with the base name that
  // resolveExisting found, so only the name takes the form found on disk. A result that does not
  // fit leaves out untouched but still returns true.
  std::string found = plat::path::resolveExisting(path);
  if (found.empty()) return false;
  if (out && size) {
    std::string want = plat::path::normalize(path);
    std::string dir = plat::path::dirName(want);
    std::string full = dir.empty() ? plat::path::baseName(found) : dir + "/" + plat::path::baseName(found);
    if (full.size() < size) std::memcpy(out, full.c_str(), full.size() + 1);
  }
  return true;
}

bool path_GetShortName(const char* path, char* out, std::size_t size) {
  // Copies the path unchanged; null gives an empty string.
  return copyTo(path ? path : "", out, size);
}

static std::string projectFilePath() {
  // Joins the project directory, stripped of trailing separators, with the project file name.
  // Empty when no project file is set.
  const FileState& fs = fileState();
  if (fs.projectFile.empty()) return {};
  std::string dir = fs.projectDir;
  while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return dir.empty() ? fs.projectFile : dir + "/" + fs.projectFile;
}

// Unlike copyTo, this truncates to size - 1 characters and still succeeds.
static bool copyCut(const std::string& s, char* buffer, std::size_t size) {
  if (!buffer || size == 0) return false;
  std::size_t n = std::min(s.size(), size - 1);
  std::memcpy(buffer, s.data(), n);
  buffer[n] = 0;
  return true;
}

// Length without the terminator, so a buffer needs one more byte.
std::size_t path_ProjectFileLength() { return projectFilePath().size(); }
bool path_BuildProjectFile(char* buffer, std::size_t size) {
  std::string p = projectFilePath();
  if (p.empty()) return false;
  return copyCut(p, buffer, size);
}
bool path_BuildBitmapDir(char* buffer, std::size_t size) {
  std::string dir = fileState().projectDir;
  while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  // With no project directory, the relative name BITMAP is used.
  return copyCut(dir.empty() ? std::string("BITMAP") : dir + "/BITMAP", buffer, size);
}
bool path_BuildSigFile(char* buffer, std::size_t size) {
  std::string p = projectFilePath();
  if (p.empty()) return false;
  // The project file path with its extension replaced by SIG.
  return copyCut(plat::path::withExtension(p, "SIG"), buffer, size);
}

// ---- file copies ----
void setCopyFaults(const CopyFaults& f) { g_faults = f; }

// Moves an existing dest aside: the same name with its last character "~".
static void backupExisting(const std::string& dest) {
  // Empty names, names of 255 or more characters and names that do not exist are left alone. For
  // example, "plan.dat" is moved to "plan.da~", and rename may replace an older file of that name.
  if (dest.empty() || dest.size() >= 255) return;
  struct stat st;
  if (::stat(dest.c_str(), &st) != 0) return;
  std::string backup = dest;
  backup.back() = '~';
  if (g_faults.failRename) return;
  std::rename(dest.c_str(), backup.c_str());   // a failed rename leaves both; the copy goes on
}

// Writes a copy through the platform's safe write: a new file beside the
// destination renamed into place, never through another's link, never into a
// FIFO or device at the name, nothing half-written left on failure.
static bool writeCopy(const std::string& to, const std::string& data) {
  // Test fault: with failWriteAfter set to 2, any data over 1024 bytes fails as if the write had
  // stopped.
  if (g_faults.failWriteAfter >= 0 && data.size() > std::size_t(g_faults.failWriteAfter) * 512u) return false;
  return !to.empty() && plat::path::writeFileAtomic(to, data);
}

// A failed read shows message 50011 and a failed write 50012. The backup is made before the write,
// so after a failed write the earlier destination exists only under its backup name.
int file_CopyBinary(const char* dest, const char* src) {
  std::string from = plat::path::resolveExisting(src ? src : "");
  std::string data;
  if (from.empty() || !plat::path::readFile(from, data)) {
    msg_Box(50011, 0);
    return 0;
  }
  std::string to = plat::path::resolveForWrite(dest ? dest : "");
  backupExisting(to);
  if (!writeCopy(to, data)) {
    msg_Box(50012, 0);
    return 0;
  }
  return 1;
}

// Same copy as file_CopyBinary but silent: every failure returns 0. An unresolvable destination is
// refused before any backup is made.
int file_CopyText(const char* dest, const char* src) {
  std::string from = plat::path::resolveExisting(src ? src : "");
  std::string data;
  if (from.empty() || !plat::path::readFile(from, data)) return 0;
  std::string to = plat::path::resolveForWrite(dest ? dest : "");
  if (to.empty()) return 0;
  backupExisting(to);
  return writeCopy(to, data) ? 1 : 0;
}

// ---- cursor, dialogs, text ----
void app_BeginWaitCursor() {
  // Only the outermost begin and its matching end switch the cursor, so two begins need two ends.
  if (g_waitDepth++ == 0) windowHost().setWaitCursor(true);
}
void app_EndWaitCursor() {
  // An unmatched end is ignored, so the depth never goes below zero.
  if (g_waitDepth == 0) return;
  if (--g_waitDepth == 0) windowHost().setWaitCursor(false);
}
void app_SendDeselect() {
  if (windowHost().frameWindow()) windowHost().sendCommand(371);
}
void dlg_CenterWindow(Hwnd window) { windowHost().centerWindow(window); }
// Horizontal dialog units are quarters of bw and vertical ones eighths of bh. For example, left 8
// with bw 6 gives 12, and the integer division drops any remainder.
void dlg_DialogUnitsToPixels(Rect& r, int bw, int bh) {
  r.left = r.left * bw / 4;
  r.right = r.right * bw / 4;
  r.top = r.top * bh / 8;
  r.bottom = r.bottom * bh / 8;
}
// Scales a measurement back from the current zoom relative to 1.02. At zoom 2.04, a width of 100
// gives int(100 / 2.04 * 1.02 + 0.5) = 50. A zoom within 0.0001 of 1.02, or a zoom of zero or
// below, returns the value unchanged.
static int zoomed(int v) {
  float z = windowHost().zoom();
  if (z > 1.0199f && z < 1.0201f) return v;
  return z > 0 ? int(float(v) / z * 1.02f + 0.5f) : v;
}
int drw_TextWidth(const std::string& text) { return zoomed(windowHost().textWidth(text)); }
int drw_TextHeight(const std::string& text) { return zoomed(windowHost().textHeight(text)); }
void ws_SetScrollPosition(int pos, bool vertical, Hwnd window) {
  windowHost().setScrollPosition(pos, vertical, window);
}
int ws_GetScrollPosition(bool vertical) { return windowHost().scrollPosition(vertical); }
void ws_RestoreDragArea(int x, int y, const Rect& r) { windowHost().restoreDragArea(x, y, r); }
void ws_SetCursorPos(int x, int y) { windowHost().setCursorPos(x, y); }
void ws_CopyWindowPicture(Hwnd window) { windowHost().copyWindowPicture(window); }
void ws_OpenKindView(int kind, int subKind, bool throughEditor) { windowHost().openKindView(kind, subKind, throughEditor); }
Hwnd ws_OpenKindViewNow(int kind, int subKind, const Rect& where) {
  // Kinds outside 0..7 open nothing and return 0.
  return kind >= 0 && kind <= 7 ? windowHost().openKindViewNow(kind, subKind, where) : 0;
}
void app_SetHelperWindow(const std::string& endpoint) { g_helperEndpoint = endpoint; }
// The endpoint is forgotten whether or not a close was posted.
void app_CloseHelperProgram() {
  if (!g_helperEndpoint.empty()) windowHost().postCloseEndpoint(g_helperEndpoint);
  g_helperEndpoint.clear();
}
void WindowHost::postCloseEndpoint(const std::string& endpoint) {
  plat::ipc::Message m;
  m.msg = 16;   // WM_CLOSE
  plat::ipc::post(endpoint, m);
}
void app_CloseWindowByClass(const std::string& cls) {
  if (Hwnd w = windowHost().findWindowByClass(cls)) windowHost().postClose(w);
}

// ---- deferred calls ----
namespace {
// One slot of the fixed queue. used marks it taken from queueing until its run finishes, and owner
// lets ui_ClearDeferredCalls drop one caller's entries.
struct Deferred {
  std::function<void()> fn;
  const void* owner = nullptr;
  bool used = false;
};
std::mutex g_deferMu;
// Ten slots; queueing fails once all are taken.
std::array<Deferred, 10> g_deferred;
// Set while ui_RunDeferredCalls runs, so a nested run returns at once and clearing is skipped.
std::atomic<bool> g_deferBusy{false};
} // namespace

// Takes the first free slot, so a slot freed earlier is reused before later ones. Calls therefore
// run in slot order, which is not always the order they were queued in.
bool ui_QueueCallable(std::function<void()> fn, const void* owner) {
  if (!fn) return false;
  std::lock_guard<std::mutex> lock(g_deferMu);
  for (Deferred& d : g_deferred) {
    if (!d.used) {
      d.fn = std::move(fn);
      d.owner = owner;
      d.used = true;
      return true;
    }
  }
  return false;
}

bool ui_QueueDeferredCall(DeferredFn fn, std::int32_t a1, std::int32_t a2, std::int32_t a3,
                          std::int32_t a4, std::int32_t a5, std::int32_t a6, std::int32_t a7) {
  if (!fn) return false;
  // The seven arguments are captured by value when the call is queued.
  return ui_QueueCallable([=] { fn(a1, a2, a3, a4, a5, a6, a7); });
}

int ui_RegisterModeless(ModelessProc proc, void* record, double a, double b, double c, double d,
                        std::int16_t e, std::int16_t* status, const void* owner) {
  if (!proc) return 0;
  // status is captured as a pointer, so it must stay valid until the call runs. Returns 1 when
  // queued.
  return ui_QueueCallable([=] { proc(record, a, b, c, d, e, status); }, owner) ? 1 : 0;
}

// Each taken slot's callable is copied out under the lock and run without it, so a running call
// may queue new ones. A call queued into a later slot runs in the same pass, one in an earlier
// slot on the next pass. A slot is freed only after its call returns.
bool ui_RunDeferredCalls() {
  bool expected = false;
  // Only one run at a time: a nested or concurrent call finds the flag set and returns false.
  if (!g_deferBusy.compare_exchange_strong(expected, true)) return false;
  bool ran = false;
  for (std::size_t i = 0; i < g_deferred.size(); ++i) {
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> lock(g_deferMu);
      if (!g_deferred[i].used) continue;
      fn = g_deferred[i].fn;   // the entry stays taken while it runs
    }
    fn();
    ran = true;
    std::lock_guard<std::mutex> lock(g_deferMu);
    g_deferred[i] = Deferred{};
  }
  g_deferBusy = false;
  return ran;
}

void ui_ClearDeferredCalls(const void* owner) {
  // Nothing is cleared while a run is in progress. A null owner clears every slot.
  if (g_deferBusy) return;
  std::lock_guard<std::mutex> lock(g_deferMu);
  for (Deferred& d : g_deferred)
    if (!owner || d.owner == owner) d = Deferred{};
}

int ui_DeferredCount() {
  std::lock_guard<std::mutex> lock(g_deferMu);
  return int(std::count_if(g_deferred.begin(), g_deferred.end(), [](const Deferred& d) { return d.used; }));
}

// ---- open-window table ----
namespace {
std::array<OpenWindow, kWindowTableSize> g_windows;
bool g_duplicateTitles = false;
bool g_titlesFrozen = false;

// Each open window counts the other open windows whose titles match ignoring case. Any count above
// zero sets the duplicate flag.
void recount() {
  g_duplicateTitles = false;
  for (OpenWindow& w : g_windows) {
    if (!w.window) continue;
    w.sameTitles = 0;
    for (const OpenWindow& o : g_windows)
      if (o.window && &o != &w && plat::path::sameIgnoringCase(o.title, w.title)) ++w.sameTitles;
    if (w.sameTitles) g_duplicateTitles = true;
  }
}
} // namespace

// Returns the slot index, or -1 when the table is full. Unlike removal and renaming, adding does
// not rebuild the Window menu.
int wnd_AddToWindowTable(Hwnd window, const std::string& title) {
  for (int i = 0; i < kWindowTableSize; ++i) {
    if (!g_windows[i].window) {
      g_windows[i] = OpenWindow{window, title, 0};
      recount();
      return i;
    }
  }
  return -1;
}
void wnd_RemoveFromWindowTable(Hwnd window) {
  // Every entry holding that window is cleared. The counts and the Window menu are rebuilt even
  // when nothing matched.
  for (OpenWindow& w : g_windows)
    if (w.window == window) w = OpenWindow{};
  recount();
  menu_RebuildWindowList();
}
void wnd_RenameInWindowTable(Hwnd window, const std::string& title) {
  // An unchanged title causes no recount and no menu rebuild.
  bool renamed = false;
  for (OpenWindow& w : g_windows) {
    if (w.window == window && w.title != title) {
      w.title = title;
      renamed = true;
    }
  }
  if (!renamed) return;
  recount();
  // The Window menu names the window by its new title at once.
  menu_RebuildWindowList();
}
int wnd_CountOpenWorksheets() {
  return int(std::count_if(g_windows.begin(), g_windows.end(), [](const OpenWindow& w) { return w.window != 0; }));
}
void wnd_ClearWindowTable() {
  // Empties the table without a recount or a menu rebuild.
  g_windows.fill(OpenWindow{});
  g_duplicateTitles = false;
}
const OpenWindow* wnd_Entry(int i) {
  // Null for out-of-range or empty slots.
  return i >= 0 && i < kWindowTableSize && g_windows[std::size_t(i)].window ? &g_windows[std::size_t(i)] : nullptr;
}
// Gives the n-th open window, counting only used slots in order: with slots 0 and 3 used, n = 1
// returns slot 3's window.
Hwnd wnd_UsedEntry(int n) {
  if (n < 0) return 0;
  for (const OpenWindow& w : g_windows)
    if (w.window && n-- == 0) return w.window;
  return 0;
}
bool wnd_DuplicateTitles() { return g_duplicateTitles; }
bool wnd_CheckFreeSlot(bool running) {
  // With a full table, a new window is still allowed when the window in slot 0 belongs to the
  // other group than the one asked for (kinds 3, 4, 5 and 7 count as running). Otherwise,
  // including when slot 0's kind is below zero, message 40009 is shown and false is returned.
  if (wnd_CountOpenWorksheets() < kWindowTableSize) return true;
  const int first = windowHost().windowKind(g_windows[0].window);
  const bool firstRunning = first == 3 || first == 4 || first == 5 || first == 7;
  if (first >= 0 && firstRunning != running) return true;
  msg_Box(40009, plat::ui::MB_OK | plat::ui::MB_ICONEXCLAMATION);
  return false;
}
void ws_FreezeTitles(bool frozen) { g_titlesFrozen = frozen; }
void ws_SetTitleFromPath(Hwnd window, const std::string& path) {
  // While titles are frozen, neither the window title nor the table changes. The title is the part
  // after the last slash, so "proj/plan.sch" gives "plan.sch".
  if (g_titlesFrozen) return;
  // A "\\" separates the macro levels of a title's level path, not folders.
  std::size_t cut = path.find_last_of('/');
  std::string title = cut == std::string::npos ? path : path.substr(cut + 1);
  windowHost().setWindowTitle(window, title);
  wnd_RenameInWindowTable(window, title);
}

// ---- numbered messages ----
namespace {
// When set, every numbered message goes to the hook instead of the binding.
MessageHook g_messageHook;
}
void msg_SetHook(MessageHook hook) { g_messageHook = std::move(hook); }
int msg_Box(int number, unsigned style) {
  if (g_messageHook) return g_messageHook(number, {}, style);
  return bind_SW50_CallMBWithID(windowHost().frameWindow(), number, style);
}
int msg_BoxWithString(int number, const std::string& text, unsigned style) {
  if (g_messageHook) return g_messageHook(number, text, style);
  return bind_SW50_CallMBWithIDAndString(windowHost().frameWindow(), number, text.c_str(), style);
}

int msg_BoxWith3Strings(int number, const std::string& text1, const std::string& text2, const std::string& text3,
                        unsigned style) {
  // The hook gets the three inserts joined with '|'.
  if (g_messageHook) return g_messageHook(number, text1 + "|" + text2 + "|" + text3, style);
  return bind_SW50_CallMBWithIDAnd3Strings(windowHost().frameWindow(), number, text1.c_str(), text2.c_str(),
                                           text3.c_str(), style);
}

static void show(int number) { msg_Box(number, 0); }
// The numbered message with the detail (the file and the reason) as its
// string: the standard dialogs library shows it on a line of its own below
// the message's text, which has no place for it.
static void showWithDetail(int number, const std::string& detail) {
  // Without a detail, the message is shown on its own.
  if (detail.empty()) return show(number);
  msg_BoxWithString(number, detail, 0);
}
void msg_OutOfMemory() { show(50036); }
void msg_FileError(const std::string& detail) { showWithDetail(50037, detail); }
void msg_FileNotLoaded(const std::string& detail) { showWithDetail(50038, detail); }
void msg_NameConflict(const std::string& detail) { showWithDetail(50039, detail); }
void msg_VersionConflict(const std::string& detail) { showWithDetail(50040, detail); }
void msg_FatalVersionConflict() { show(50041); }
bool msg_AskNewPath(const std::string& name) {
  return msg_BoxWithString(50042, name, plat::ui::MB_YESNO) != plat::ui::IDYES;
}
bool msg_AskCreateFile(const std::string& name) {
  // True only for a yes answer.
  return msg_BoxWithString(50043, name, plat::ui::MB_YESNO) == plat::ui::IDYES;
}
void msg_InvalidFile(const std::string& detail) { showWithDetail(50044, detail); }
void msg_PrintFailed() { show(50016); }
void msg_SubprogramDeleted() { show(40015); }
void msg_IncompatibleDelete() { show(50045); }
int msg_Notice(const std::string& text) {
  // Shown directly through the platform, bypassing the message hook, and always returns 1.
  plat::ui::messageBox(text, "Hinweis", plat::ui::MB_OK | plat::ui::MB_ICONINFORMATION);
  return 1;
}

// ---- page frame ----
int pf_Mode(bool simulating, bool printing) { return (simulating ? 1 : 3) + (printing ? 1 : 0); }
// The mode is 1 when simulating and 3 otherwise, plus 1 when printing, so it ranges from 1 to 4.
// The view goes to the binding together with its size.
int ws_PaintPageFrame(PageFramePaint& view, bool simulating, bool printing) {
  view.mode = pf_Mode(simulating, printing);
  return bind_of00_PaintFrame(&view, sizeof view);
}
int ws_ClickPageFrame(PageFrameClick& view, bool simulating) {
  // Clicks always use the non-printing mode, 1 or 3.
  view.mode = pf_Mode(simulating, false);
  return bind_of00_ClickFrame(&view, sizeof view);
}

// ---- fields and programs ----
bool str_FieldEquals(const char* a, std::size_t aWidth, const char* b, std::size_t bWidth, std::size_t n) {
  // Compares n characters of two fixed-width fields. Positions past a field's width or its
  // terminator, and every position of a null field, count as spaces, so "AB" of width 2 equals "AB
  // " over 4.
  for (std::size_t i = 0; i < n; ++i) {
    char x = a && i < aWidth && a[i] ? a[i] : ' ';
    char y = b && i < bWidth && b[i] ? b[i] : ' ';
    if (x != y) return false;
  }
  return true;
}

// Carriage returns are dropped, the text is cut at width and the rest is padded with spaces. No
// terminator is written.
void str_CopyPadded(char* field, const char* text, std::size_t width) {
  if (!field) return;
  std::size_t j = 0;
  for (const char* p = text; p && *p && j < width; ++p)
    if (*p != '\r') field[j++] = *p;
  while (j < width) field[j++] = ' ';
}

// Tries each PATH entry in order for an executable program, skipping empty entries. The loop also
// covers the piece after the last colon, and a trailing colon only adds an empty entry.
static std::string findOnPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string all = path;
  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    std::string dir = all.substr(start, end - start);
    if (!dir.empty()) {
      std::string full = dir + "/" + program;
      if (::access(full.c_str(), X_OK) == 0) return full;
    }
    start = end + 1;
  }
  return {};
}

std::string app_BrowserCommand() {
  // BROWSER is used as given. Otherwise a found opener gets " %1" as the place for the address.
  if (const char* b = std::getenv("BROWSER"); b && *b) return b;
  for (const char* name : {"xdg-open", "sensible-browser"})
    if (std::string file = findOnPath(name); !file.empty()) return file + " %1";
  return {};
}

// Replaces each %1 with the address and drops %2 to %9. If no %1 was present, the address is
// appended after a space. For example, "open %1 %2" with "x" gives "open x ".
std::string app_WebCommand(const std::string& command, const std::string& address) {
  std::string out;
  bool placed = false;
  for (std::size_t i = 0; i < command.size(); ++i) {
    if (command[i] == '%' && i + 1 < command.size() && command[i + 1] >= '1' && command[i + 1] <= '9') {
      if (command[i + 1] == '1') {
        out += address;
        placed = true;
      }
      ++i;
      continue;
    }
    out += command[i];
  }
  if (!placed) {
    if (!out.empty() && out.back() != ' ') out += ' ';
    out += address;
  }
  return out;
}

// Spawns words[0], searched on PATH, with the other words as its arguments, and returns false when
// the spawn fails. ended is called on a detached thread. It reports failed only when the process
// ended within kWebOpenerGraceSeconds without a zero exit status, so a waitpid error counts as no
// failure.
bool app_StartWebOpener(const std::vector<std::string>& words, std::function<void(bool failed)> ended) {
  if (words.empty() || words.front().empty()) return false;
  std::vector<std::string> args = words;
  std::vector<char*> argv;
  for (std::string& w : args) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  const auto started = std::chrono::steady_clock::now();
  // The opener's end is waited for here, never on the caller's thread.
  std::thread([pid, started, ended = std::move(ended)] {
    int status = 0;
    pid_t r;
    // Waiting resumes after a signal interrupts it.
    do r = ::waitpid(pid, &status, 0);
    while (r < 0 && errno == EINTR);
    const bool early = std::chrono::steady_clock::now() - started < std::chrono::seconds(kWebOpenerGraceSeconds);
    const bool failed = r == pid && early && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (ended) ended(failed);
  }).detach();
  return true;
}

bool app_HasBrowser() {
  const bool has = !app_BrowserCommand().empty();
  // Without a browser, menu item 40030 is deleted as a side effect.
  if (!has) bind_SB06_DeleteMenuItem(40030);
  return has;
}

} // namespace shell
