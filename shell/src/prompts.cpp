// Pre-answered selections, prompts through the dialog libraries, messages,
// route options and the sheet helpers.
#include "shell/prompts.h"
#include "display/gdi.h"
#include "display/view.h"
#include "engine/externs.h"
#include "platform/uisink.h"
#include "shell/binding.h"
#include "shell/help.h"
#include "shell/menustate.h"
#include "shell/namechain.h"
#include "shell/names.h"
#include "shell/resources.h"
#include "shell/utilities.h"
#include "stockwin/stockwin.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace shell {

namespace {
// Shared selection state: the last text height and the route options that the functions below read
// and write.
SelectionState g_sel;
// Read by dlg_SelectFirstOrMain: kind 503 makes its "MAIN" fallback fail.
int g_pendingKind = 0;
// True only while msg_PlainBox's modal box is up.
bool g_plainBoxOpen = false;
// Not owned. While it is null, sheet-size and zoom changes update only the drawing view.
SheetWindows* g_sheets = nullptr;
// 0 means not loaded yet; ensureSheetSize then reads the stored size.
int g_sheetW = 0, g_sheetH = 0;

Hwnd frame() { return windowHost().frameWindow(); }

// Brackets a call with a help context.
template <class F> auto withHelp(int context, F f) {
  // Sets the help context for the duration of f and then restores the previous one. f must return
  // a value because its result is stored and passed back.
  const int prev = help_SetContext(context);
  auto r = f();
  help_SetContext(prev);
  return r;
}
} // namespace

SelectionState& selectionState() { return g_sel; }
void dlg_ResetSelectionState() {
  // Restores default selection state and clears the pending kind.
  g_sel = SelectionState{};
  g_pendingKind = 0;
}
void dlg_SetPendingKind(int kind) { g_pendingKind = kind; }
int dlg_PendingKind() { return g_pendingKind; }

int dlg_SelectFirstOrMain(const SelectCallbacks& cb, std::string& name) {
  std::string first;
  // A non-empty first name from the callback wins. Otherwise the name is "MAIN", which counts as a
  // failure only while the pending kind is 503.
  if (cb.firstName && cb.firstName(first) && !first.empty()) {
    name = first;
    return 1;
  }
  name = "MAIN";
  return g_pendingKind == 503 ? 0 : 1;
}
int dlg_SelectFirstOrMainB(const SelectCallbacks& cb, std::string& name) {
  std::string first;
  // Same choice as above, but it always succeeds.
  name = cb.firstName && cb.firstName(first) && !first.empty() ? first : std::string("MAIN");
  return 1;
}
int dlg_SelectLastA(std::string& name) {
  // The A, B and C variants all read the same last-chosen store.
  name = modelfiles::ls_LastChosen();
  return 1;
}
int dlg_SelectLastB(std::string& name) { return dlg_SelectLastA(name); }
int dlg_SelectLastC(std::string& name) { return dlg_SelectLastA(name); }
int dlg_SelectLastPair(std::string& library, std::string& block) {
  library = modelfiles::ls_LastChosen();
  block = modelfiles::ls_LastChosenSecond();
  return 1;
}
void dlg_SetLastChosen(const std::string& name) {
  // Replaces only the first part and keeps the stored second part.
  modelfiles::ls_SetLastChosen(name, modelfiles::ls_LastChosenSecond());
}
void dlg_SetLastPair(const std::string& library, const std::string& block) {
  modelfiles::ls_SetLastChosen(library, block);
}

bool PreAnsweredSelections::lastChosen(int which, std::string& name) {
  // which 0 and 1 pick A and B, and any other value picks C. All three return the same stored
  // name.
  switch (which) {
  case 0: return dlg_SelectLastA(name) == 1;
  case 1: return dlg_SelectLastB(name) == 1;
  default: return dlg_SelectLastC(name) == 1;
  }
}
bool PreAnsweredSelections::lastPair(std::string& first, std::string& second) {
  return dlg_SelectLastPair(first, second) == 1;
}
bool PreAnsweredSelections::firstOrMain(bool strict, std::string& name) {
  SelectCallbacks cb;
  cb.firstName = [](std::string& first) { return modelfiles::ls_FirstLogic(first); };
  // strict uses the variant that can fail while the pending kind is 503; the other never fails.
  return (strict ? dlg_SelectFirstOrMain(cb, name) : dlg_SelectFirstOrMainB(cb, name)) == 1;
}

// ---- prompts through the dialog libraries ----
int dlg_AskText(std::string& text, std::uint16_t maxLength, std::uint16_t& height, double zoom) {
  // The buffer size is the smaller of maxLength and the dialog's room, and size 0 returns 0
  // without a dialog. The start text is cut to size minus 1 so the zeroed buffer keeps a
  // terminator: size 10 turns "ABCDEFGHIJKL" into "ABCDEFGHI".
  const std::size_t size = std::min<std::size_t>(maxLength, kTextDialogRoom);
  if (size < 1) return 0;
  std::vector<char> buf(size, 0);
  const std::string start = text.substr(0, size - 1);
  std::memcpy(buf.data(), start.data(), start.size());
  TextParams p{};
  p.text = buf.data();
  p.size = std::int16_t(size);
  // A zero height uses the last height chosen in this dialog.
  p.fontSize = std::int16_t(height ? height : g_sel.textHeight);
  p.scale = float(zoom);
  const int r = withHelp(15, [&] { return bind_SW31_CallInsertTextDlg(frame(), &p); });
  if (r != 1) return 0;
  // The last byte is forced to zero because the dialog may fill the whole buffer. On success the
  // chosen font size becomes the new default and is also returned through height.
  buf[size - 1] = 0;
  text = buf.data();
  g_sel.textHeight = std::uint16_t(p.fontSize);
  height = g_sel.textHeight;
  return 1;
}

int dlg_AskOutputName(const std::string& kind, std::string& name, std::int16_t& v1, std::int16_t& v2, bool withValues) {
  // 16 characters plus a terminator. The name is pre-filled only when withValues is set.
  char buf[17] = {0};
  if (withValues) std::strncpy(buf, name.c_str(), 16);
  // The names already used on the connector's own side of the active
  // subprogram sheet: the dialog's "Input" (SubIn) is an Input gate of the
  // sheet, its "Output" (SubOut) an Output gate.
  NameChain names(mod_ListConnectorNames(kind == "Input" ? 1 : 0, nullptr));
  ConnectorParams p{};
  p.kind = kind.c_str();
  p.name = buf;
  p.value1 = v1;
  p.value2 = v2;
  p.flags = withValues ? 1 : 0;
  p.names = names.head();
  const int r = withHelp(16, [&] { return bind_SW30_CallInsertConnectorDlg(frame(), &p); });
  // On cancel, name, v1 and v2 are left untouched.
  if (r != 1) return 0;
  buf[16] = 0;
  name = buf;
  v1 = p.value1;
  v2 = p.value2;
  return 1;
}

int dlg_AskSaveChanges() {
  char path[512] = {0};
  std::string shown;
  // The project file path is shown when it can be built, else an empty string. The yes/no/cancel
  // answer is returned as is.
  if (path_BuildProjectFile(path, sizeof path)) shown = path;
  return withHelp(11, [&] {
    return msg_BoxWithString(40008, shown, plat::ui::MB_YESNOCANCEL);
  });
}

int dlg_Compile(CompileResult* result) {
  CompileResult local;
  // A null result pointer uses a local one.
  CompileResult* r = result ? result : &local;
  const int answer = withHelp(60, [&] { return bind_ZRTA01_CallCompileProgressDlg(frame(), r); });
  // The result dialog opens only when there are errors or warnings. Only an answer of 2 gives 0;
  // any other answer counts as success.
  if (r->errors > 0 || r->warnings > 0) withHelp(55, [&] { return bind_ZRTA02_CallCompileResultDlg(frame()); });
  return answer == 2 ? 0 : 1;
}

int dlg_Download() {
  char path[512] = {0};
  path_BuildProjectFile(path, sizeof path);
  bind_ZRTA00_SetProjectFilePath(path);
  const int r = withHelp(14, [&] { return bind_ZRTA03_CallDownloadProgressDlg(frame()); });
  if (r != 1) return 0;
  // A successful download sets the downloaded flag, which lets menu_ResolveState move state 7 on
  // to 8.
  programFlags().downloaded = true;
  // The start command goes online after this download unless block code
  // writes a target value while offline meanwhile (which clears the flag).
  engine::externState().goOnlineAfterDownload = true;
  return 1;
}

// ---- messages ----
void msg_ShowWithHelp(int helpContext, int number, unsigned style) {
  withHelp(helpContext, [&] { return msg_Box(number, style); });
}
void msg_ShowWithText(int helpContext, int number, const std::string& text) {
  withHelp(helpContext, [&] { return msg_BoxWithString(number, text, plat::ui::MB_ICONINFORMATION); });
}
// 1 only for a Yes answer; No or any other result gives 0.
int dlg_AskYesNo(int number) { return msg_Box(number, plat::ui::MB_YESNO) == plat::ui::IDYES ? 1 : 0; }
int dlg_AskYesNoWithText(int helpContext, int number, const std::string& text) {
  return withHelp(helpContext, [&] { return msg_BoxWithString(number, text, plat::ui::MB_YESNO); }) == plat::ui::IDYES
             ? 1
             : 0;
}
int msg_PlainBox(const std::string& text, const std::string& caption) {
  // The flag brackets the modal box, so msg_PlainBoxOpen reports true while it is shown.
  g_plainBoxOpen = true;
  const int r = plat::ui::messageBox(text, caption, plat::ui::MB_OK | plat::ui::MB_ICONINFORMATION);
  g_plainBoxOpen = false;
  return r;
}
bool msg_PlainBoxOpen() { return g_plainBoxOpen; }

// ---- route options ----
model::RouteOptions blk_GetRouteOptions() { return g_sel.route; }
void blk_SetRouteOptions(const model::RouteOptions& o) { g_sel.route = o; }
int blk_GetRouteFlag() { return g_sel.route.onoff; }
void blk_SetRouteFlag(int on) { g_sel.route.onoff = std::uint8_t(on); }
void blk_LoadRouteOptions() {
  // The defaults are preset so the out values are defined whatever the getter stores. The order
  // follows the fields onoff, node and crosstext; node is narrowed to 16 signed bits.
  std::uint8_t a = 1, c = 1;
  std::uint16_t b = 6;
  // The getter states no result: its out values are the stored options or their defaults.
  bind_GetAutoRootOptions(&a, &b, &c);
  g_sel.route = model::RouteOptions{a, std::int16_t(b), c};
}
void blk_SaveRouteOptions() {
  bind_SetAutoRootOptions(g_sel.route.onoff, std::uint16_t(g_sel.route.node), g_sel.route.crosstext);
}

// ---- sheet and zoom ----
SheetWindows* setSheetWindows(SheetWindows* w) {
  // Not owned. Returns the previous windows, and null detaches them.
  SheetWindows* prev = g_sheets;
  g_sheets = w;
  return prev;
}

namespace {
void ensureSheetSize() {
  // The size is loaded once. Afterwards only ws_SetSheetSize changes it, and a zero from the
  // getter falls back to 1600 by 1130.
  if (g_sheetW > 0 && g_sheetH > 0) return;
  // The getter states no result: its out values are the stored size or the default.
  std::uint16_t w = 1600, h = 1130;
  bind_GetWorkSheetSize(&w, &h);
  g_sheetW = w > 0 ? w : 1600;
  g_sheetH = h > 0 ? h : 1130;
}
} // namespace

int ws_SheetWidth() { ensureSheetSize(); return g_sheetW; }
int ws_SheetHeight() { ensureSheetSize(); return g_sheetH; }
int ws_GetSheetSize() {
  ensureSheetSize();
  // Width goes in the high 16 bits and height in the low 16 bits: 1600 by 1130 packs to
  // 0x0640046A.
  return int((std::uint32_t(g_sheetW) << 16) | std::uint32_t(g_sheetH & 0xFFFF));
}

int ws_SetSheetSize(std::uint32_t packed) {
  const int w = int(packed >> 16), h = int(packed & 0xFFFF);
  // A zero width or height is rejected and the current size is kept; otherwise the new size is
  // applied to the views and the windows.
  if (w <= 0 || h <= 0) return 0;
  g_sheetW = w;
  g_sheetH = h;
  ws_ApplySheetSize();
  return 1;
}

void ws_ApplySheetDrawing() {
  ensureSheetSize();
  disp::DrawView& v = disp::currentView();
  v.sheetW = g_sheetW;
  v.sheetH = g_sheetH;
  char text[101] = {};
  // The tiled text is string 2001, up to 100 characters.
  res_LoadString(2001, text, int(sizeof text));
  v.tiledText = text;
  v.pageFrameBound = pf_IsBound();
}

void ws_ApplySheetSize() {
  ws_ApplySheetDrawing();
  if (!g_sheets) return;
  // A zoom of 0 or less counts as 1.
  const float zoom = disp::gdi_GetZoom() > 0 ? disp::gdi_GetZoom() : 1.0f;
  for (int n = 0; n < g_sheets->count(); ++n) {
    g_sheets->invalidate(n);
    const auto v = g_sheets->view(n);
    // The scroll range is the sheet size minus the visible part in sheet units, never below 0:
    // sheet 1600, client 800 and zoom 2 give 1600 - 400 = 1200. The current position is then
    // clamped into it.
    const int rangeX = std::max(0, g_sheetW - int(float(v.clientW) / zoom));
    const int rangeY = std::max(0, g_sheetH - int(float(v.clientH) / zoom));
    int x = 0, y = 0;
    g_sheets->scrollPosition(n, x, y);
    g_sheets->setScroll(n, std::clamp(x, 0, rangeX), std::clamp(y, 0, rangeY), rangeX, rangeY);
  }
}

void ws_SetZoomAll(float zoom) {
  disp::gdi_SetZoom(&zoom);
  disp::gdi_DeleteFonts();
  if (!g_sheets) return;
  const float z = disp::gdi_GetZoom() > 0 ? disp::gdi_GetZoom() : 1.0f;
  for (int n = 0; n < g_sheets->count(); ++n) {
    const auto v = g_sheets->view(n);
    // The extent is the client size in sheet units, so a client 1000 wide at zoom 0.8 gets extent
    // 1250.
    g_sheets->setExtent(n, int(float(v.clientW) / z), int(float(v.clientH) / z));
    g_sheets->invalidate(n);
  }
}

} // namespace shell
