// Prompts through the stand-ins of the dialog libraries, messages with help
// contexts, route options and the sheet helpers.
#include "shell/prompts.h"

#include "fixtures.h"
#include "display/gdi.h"
#include "display/view.h"
#include "engine/externs.h"
#include "model/document.h"
#include "modelfiles/selection.h"
#include "platform/uisink.h"
#include "shell/binding.h"
#include "shell/help.h"
#include "shell/menustate.h"
#include "shell/utilities.h"

#include <gtest/gtest.h>

using namespace shell;
using namespace shelltest;

namespace {

// Each test starts with the three libraries of the "good" fixture folder cleared and loaded, and
// each load must report 1. It ends with all of them unloaded and the program flags and help
// context reset.
class Prompts : public ::testing::Test {
protected:
  void SetUp() override {
    setProgramDir(fixtureDir("good"));
    for (const char* f : {"OBELTOOL.DLL", "STOCKWIN.DLL", "ZRLTGTWIN.DLL"}) fixtureClear(fixtureDir("good"), f);
    ASSERT_EQ(bind_LoadObelTool(), 1);
    ASSERT_EQ(bind_LoadStockWin(), 1);
    ASSERT_EQ(bind_LoadZrlTgtWin(1), 1);
    dlg_ResetSelectionState();
    programFlags() = ProgramFlags{};
  }
  void TearDown() override {
    bind_UnloadAll();
    clearBindLog();
    setProgramDir("");
    programFlags() = ProgramFlags{};
    help_ResetContext();
  }
  // Sets, through the library's FixtureSet, the value its named function reports. Here 1 makes the
  // shell call report 1, and 0 or 2 make it report 0.
  void answer(const char* file, const char* name, long v) {
    fixtureFn<void (*)(const char*, long)>(fixtureDir("good"), file, "FixtureSet")(name, v);
  }
  // Returns the library's log of calls, which the tests below search for function names and
  // argument text.
  std::string calls(const char* file) { return fixtureCalls(fixtureDir("good"), file); }
  // The scripted sink records each message box and gives the answer set with answerBox. ScopedSink
  // installs it for the test's lifetime.
  std::shared_ptr<plat::ui::ScriptedSink> sink = std::make_shared<plat::ui::ScriptedSink>();
  plat::ui::ScopedSink scope{sink};
};

} // namespace

TEST_F(Prompts, TextAndConnectorDialogs) {
  std::string text = "old";
  std::uint16_t height = 0;
  answer("STOCKWIN.DLL", "SW31_CallInsertTextDlg", 2);
  EXPECT_EQ(dlg_AskText(text, 100, height), 0);
  EXPECT_EQ(text, "old");
  answer("STOCKWIN.DLL", "SW31_CallInsertTextDlg", 1);
  EXPECT_EQ(dlg_AskText(text, 100, height), 1);
  EXPECT_EQ(height, 16);   // the last chosen height
  EXPECT_EQ(text, "old");
  std::string name = "IN1";
  std::int16_t a = 3, b = 4;
  answer("STOCKWIN.DLL", "SW30_CallInsertConnectorDlg", 1);
  EXPECT_EQ(dlg_AskOutputName("Input", name, a, b, false), 1);
  EXPECT_EQ(name, "");   // without values the name is emptied first
  EXPECT_EQ(a, 3);
  EXPECT_NE(calls("STOCKWIN.DLL").find("SW30_CallInsertConnectorDlg"), std::string::npos);
}

// A Text gate's text (up to 32000 characters) goes through the text dialog
// whole: confirmed without an edit, it comes back as it was, not cut.
TEST_F(Prompts, TheTextDialogKeepsALongTextWhole) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += char('a' + i % 26);
  const std::string was = text;
  std::uint16_t height = 12;
  answer("STOCKWIN.DLL", "SW31_CallInsertTextDlg", 1);
  ASSERT_EQ(dlg_AskText(text, std::uint16_t(kTextDialogRoom), height), 1);
  EXPECT_EQ(text.size(), was.size());
  EXPECT_EQ(text, was);
}

TEST_F(Prompts, CompileDownloadAndSaveQuery) {
  answer("ZRLTGTWIN.DLL", "ZRTA01_CallCompileProgressDlg", 2);
  EXPECT_EQ(dlg_Compile(), 0);
  answer("ZRLTGTWIN.DLL", "ZRTA01_CallCompileProgressDlg", 1);
  CompileResult r;
  r.warnings = 1;   // the stand-in leaves the record as it is
  EXPECT_EQ(dlg_Compile(&r), 1);
  EXPECT_NE(calls("ZRLTGTWIN.DLL").find("ZRTA02_CallCompileResultDlg"), std::string::npos);
  answer("ZRLTGTWIN.DLL", "ZRTA03_CallDownloadProgressDlg", 0);
  EXPECT_EQ(dlg_Download(), 0);
  // A failed download leaves the downloaded flag unset. A confirmed one sets it and asks the
  // engine to go online afterwards.
  EXPECT_FALSE(programFlags().downloaded);
  answer("ZRLTGTWIN.DLL", "ZRTA03_CallDownloadProgressDlg", 1);
  EXPECT_EQ(dlg_Download(), 1);
  EXPECT_TRUE(programFlags().downloaded);
  EXPECT_TRUE(engine::externState().goOnlineAfterDownload) << "the start command goes online after it";
  const std::string zr = calls("ZRLTGTWIN.DLL");
  // The project file path must reach the library before the download dialog is called.
  EXPECT_LT(zr.find("ZRTA00_SetProjectFilePath"), zr.find("ZRTA03_CallDownloadProgressDlg"));
  // 40008 with Yes/No/Cancel.
  sink->answerBox(plat::ui::IDCANCEL);
  // The low four bits of the style hold the button set, here Yes/No/Cancel.
  EXPECT_EQ(dlg_AskSaveChanges(), plat::ui::IDCANCEL);
  ASSERT_FALSE(sink->shown().empty());
  EXPECT_EQ(sink->shown().back().style & 0xF, unsigned(plat::ui::MB_YESNOCANCEL));
}

TEST_F(Prompts, MessagesKeepTheHelpContext) {
  help_SetContext(601);
  // A message box with help leaves the help context at 601.
  msg_ShowWithHelp(33, 50016);
  EXPECT_EQ(help_GetContext(), 601);
  ASSERT_EQ(sink->shown().size(), 1u);
  EXPECT_EQ(sink->shown()[0].style, unsigned(plat::ui::MB_ICONINFORMATION));
  sink->answerBox(plat::ui::IDYES);
  EXPECT_EQ(dlg_AskYesNo(40006), 1);
  sink->answerBox(plat::ui::IDNO);
  EXPECT_EQ(dlg_AskYesNo(40006), 0);
  sink->answerBox(plat::ui::IDYES);
  EXPECT_EQ(dlg_AskYesNoWithText(20, 50059, "calc"), 1);
  // The message number and its text reach the library together, logged as "50059 calc".
  EXPECT_NE(calls("STOCKWIN.DLL").find("50059 calc"), std::string::npos);
  EXPECT_FALSE(msg_PlainBoxOpen());
  msg_PlainBox("text", "caption");
  EXPECT_EQ(sink->shown().back().caption, "caption");
}

namespace {
// Records what the shell does to each sheet window: the scroll position x, y, the scroll range rx,
// ry, the extent ew, eh and how often the window was invalidated. view gives the window's view
// size.
struct Sheets : SheetWindows {
  struct W { View v; int x, y, rx = 0, ry = 0, ew = 0, eh = 0, invalid = 0; };
  std::vector<W> w;
  int count() override { return int(w.size()); }
  View view(int n) override { return w[std::size_t(n)].v; }
  void setExtent(int n, int ew, int eh) override { w[std::size_t(n)].ew = ew; w[std::size_t(n)].eh = eh; }
  void scrollPosition(int n, int& x, int& y) override { x = w[std::size_t(n)].x; y = w[std::size_t(n)].y; }
  void setScroll(int n, int x, int y, int rx, int ry) override {
    auto& s = w[std::size_t(n)];
    s.x = x; s.y = y; s.rx = rx; s.ry = ry;
  }
  void invalidate(int n) override { ++w[std::size_t(n)].invalid; }
};
} // namespace

// The program keeps one last chosen name (and pair): what the shell's
// selections set is what the logic selection answers without a dialog, and
// the selection reaches the shell's pre-answered selections, whose rule for
// the simulation sheet being made (pending kind 503: no "MAIN" without a
// logic) then acts.
TEST(PreAnswered, TheLogicSelectionAnswersThroughTheShell) {
  PreAnsweredSelections selections;
  // Installs the shell's selections for the logic selection and keeps the earlier ones, which are
  // put back at the end.
  modelfiles::SelectionDialogs* previous = modelfiles::setSelectionDialogs(&selections);
  dlg_ResetSelectionState();
  std::string name, second;
  model::ProjectModule* module = nullptr;
  dlg_SetLastChosen("SUBX");
  // Kind 3 answers with the last chosen name and kind 4 with the last pair, without any dialog.
  ASSERT_TRUE(modelfiles::ls_SelectList(3, name, second, module));
  EXPECT_EQ(name, "SUBX");
  dlg_SetLastPair("COPY", "FROM");
  ASSERT_TRUE(modelfiles::ls_SelectList(4, name, second, module));
  EXPECT_EQ(name, "COPY");
  EXPECT_EQ(second, "FROM");
  std::string a, b;
  EXPECT_EQ(dlg_SelectLastPair(a, b), 1);
  EXPECT_EQ(a + "/" + b, "COPY/FROM");
  // No document, no logic: "MAIN", refused while a simulation sheet is made.
  model::DocumentRecord* current = model::CurrentDocument;
  // Clearing the document and the selection flags gives the case without a logic: pending kind 501
  // gets "MAIN", and 503 is refused.
  model::CurrentDocument = nullptr;
  modelfiles::SelectFlags = modelfiles::SelectionFlags{};
  dlg_SetPendingKind(501);
  EXPECT_TRUE(modelfiles::ls_SelectList(1, name, second, module));
  EXPECT_EQ(name, "MAIN");
  dlg_SetPendingKind(503);
  EXPECT_FALSE(modelfiles::ls_SelectList(1, name, second, module));
  dlg_SetPendingKind(0);
  model::CurrentDocument = current;
  modelfiles::setSelectionDialogs(previous);
  dlg_ResetSelectionState();
}

TEST(SheetHelpers, SizeZoomAndRouteOptions) {
  Sheets s;
  s.w.push_back({{800, 600}, 1500, 20});
  setSheetWindows(&s);
  const float one = 1.0f;
  disp::gdi_SetZoom(&one);
  // Sizes pack the width into the upper 16 bits and the height into the lower 16. A zero width or
  // height is refused with 0 and changes neither the size nor any window.
  const int before = ws_GetSheetSize();
  EXPECT_EQ(ws_SetSheetSize(0u << 16 | 500), 0);
  EXPECT_EQ(ws_SetSheetSize(700u << 16 | 0), 0);
  EXPECT_EQ(ws_GetSheetSize(), before);
  EXPECT_EQ(s.w[0].invalid, 0);
  ASSERT_EQ(ws_SetSheetSize(1200u << 16 | 900), 1);
  EXPECT_EQ(ws_GetSheetSize(), int(1200u << 16 | 900));
  // The sheet drawing (grid, frame, tiled text) of every sheet takes the size.
  EXPECT_EQ(disp::currentView().sheetW, 1200);
  EXPECT_EQ(disp::currentView().sheetH, 900);
  // The scroll range is the sheet size minus the 800 x 600 view: 1200 - 800 = 400 and 900 - 600 =
  // 300. So x 1500 is clamped to 400, and y 20 stays.
  EXPECT_EQ(s.w[0].rx, 400);
  EXPECT_EQ(s.w[0].ry, 300);
  EXPECT_EQ(s.w[0].x, 400);   // clamped into the new range
  EXPECT_EQ(s.w[0].y, 20);
  ws_SetZoomAll(2.0f);
  // At zoom 2 the extent is the view divided by 2, which gives 400 x 300.
  EXPECT_EQ(s.w[0].ew, 400);
  EXPECT_EQ(s.w[0].eh, 300);
  EXPECT_FLOAT_EQ(disp::gdi_GetZoom(), 2.0f);
  disp::gdi_SetZoom(&one);
  // With no sheet windows, a new size still reaches the current view.
  setSheetWindows(nullptr);
  ws_SetSheetSize(1600u << 16 | 1130);
  EXPECT_EQ(disp::currentView().sheetW, 1600);
  EXPECT_EQ(disp::currentView().sheetH, 1130);

  dlg_ResetSelectionState();
  // After the reset, routing is on with node 6. The flag set by blk_SetRouteFlag reads back as the
  // options' onoff.
  EXPECT_EQ(blk_GetRouteFlag(), 1);
  EXPECT_EQ(blk_GetRouteOptions().node, 6);
  blk_SetRouteFlag(0);
  EXPECT_EQ(blk_GetRouteOptions().onoff, 0);
  blk_SetRouteOptions({1, 9, 0});
  EXPECT_EQ(blk_GetRouteOptions().node, 9);
}
