/*
 * Tests the editor's view commands, some through ScriptRunner scripts of "cmd" and "expect" lines
 * on a sheet window and some by direct calls: new documents, edit, frame and trend views,
 * level-one logics chosen by name, the Next Subprogram walk and leaving levels, copying logics,
 * setup output, step clicks, which commands drop the undo copy, releasing the module list, and a
 * new logic that receives the "DocFrame" block. The Views fixture shows MAIN at level 1, marks the
 * template's project as loaded and opens a sheet before each test. Many tests reset
 * model::CurrentDocument to the template before a call, because a new document command leaves
 * another document current. The logic selector is answered in advance through SelectFlags, and
 * TearDown clears those flags so an answer cannot reach the next test.
 */
#include "fixture.h"

#include "display/viewport.h"
#include "editor/context.h"
#include "editor/levels.h"
#include "editor/views.h"
#include "modelfiles/selection.h"
#include "model/check.h"
#include "model/geometry.h"
#include "recorder/trend.h"
#include "zasm/zasm.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <set>

namespace editor_test {
namespace {

using namespace editor;

class Views : public EditorFixture {
protected:
  // The sheet window opened in SetUp after ProjectLoaded is set; tests that need no project clear
  // the flag themselves.
  WorksheetWindowData* w = nullptr;
  // The logic shown at level 1; the subprogram tests place their calls in it.
  model::LogicRecord* main = nullptr;
  void SetUp() override {
    EditorFixture::SetUp();
    main = showLogic("MAIN");
    model::TemplateDocument->ProjectLoaded = 1;
    w = sheet();
  }
  void TearDown() override {
    // Clears the flag4 answer that answerLogic sets, so the next test's selector asks again.
    modelfiles::SelectFlags = {};
    EditorFixture::TearDown();
  }
  // The logic selector answers this name.
  void answerLogic(const std::string& name, const std::string& second = {}) {
    // With flag4 set, the selector returns the last chosen name instead of asking; the copy tests
    // pass MAIN as the second name.
    modelfiles::SelectFlags.flag4 = 1;
    modelfiles::ls_SetLastChosen(name, second);
  }
  // Places a call gate of sub into the logic at (x, y), then points the template's edit instances
  // at main's first instance; the subprogram tests later expect level 2's instances to be that
  // instance's children.
  model::GateRecord* call(model::LogicRecord* into, model::LogicRecord* sub, int x, int y) {
    model::CurrentDocument = model::TemplateDocument;
    model::GateRecord* g = nullptr;
    // EXPECT rather than ASSERT, so a failed creation is reported and null is returned to the
    // caller.
    EXPECT_TRUE(model::ge_CreateGateAsked(into, model::kKindCall, sub, nullptr, x, y, g));
    model::EditInstances(*model::TemplateDocument) = main->FirstInstance;
    return g;
  }
  int gates(const model::LogicRecord* l) {
    int n = 0;
    // A null logic counts as 0 gates.
    for (const model::GateRecord* g = l ? l->FirstGate : nullptr; g; g = g->Next) ++n;
    return n;
  }
};

TEST_F(Views, NewDocumentOnANewLogicHoldsATextGate) {
  answerLogic("SHEET2");
  ScriptRunner run(host, w);
  EXPECT_TRUE(run.run("cmd 231\nexpect result 1\nexpect kind 1\nexpect level 1\nexpect changed 1\n"))
      << ::testing::PrintToString(run.failures);
  model::DocumentRecord* doc = w->document;
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(doc, model::TemplateDocument);
  // The new document shows the new logic at level 1, so its name is checked there.
  model::LogicRecord* shown = doc->LevelLogics[1];
  ASSERT_NE(shown, nullptr);
  EXPECT_STREQ(shown->Name, "SHEET2");
  // ASSERT, because the next line dereferences FirstGate.
  ASSERT_EQ(gates(shown), 1);
  EXPECT_EQ(shown->FirstGate->Kind, model::kKindText);
  EXPECT_EQ(doc->EditView, 1);
  EXPECT_EQ(doc->ListSwitch2, 1);
  EXPECT_EQ(model::TemplateDocument->LevelLogics[1], shown) << "the template keeps the last new document";
}

TEST_F(Views, NewDocumentOnAnExistingLogicAndWithoutProject) {
  // Showing a logic that exists is no edit: 230, 231 and 232 leave the
  // project unchanged, and a mark that stands stays.
  for (int id : {230, 231, 232}) {
    // Both values of the mark are tried with each command, so "expect changed" shows that the mark
    // is neither set nor cleared.
    for (std::uint8_t before : {0, 1}) {
      answerLogic("MAIN");
      ctx().projectChanged = before;
      // Each command replaces the window's document, so every pass opens a fresh sheet from the
      // template.
      model::CurrentDocument = model::TemplateDocument;
      WorksheetWindowData* shown = sheet();
      ScriptRunner run(host, shown);
      EXPECT_TRUE(run.run("cmd " + std::to_string(id) + "\nexpect changed " + std::to_string(before) + "\n"))
          << id << ::testing::PrintToString(run.failures);
    }
  }
  answerLogic("MAIN");
  ctx().projectChanged = 0;
  model::CurrentDocument = model::TemplateDocument;
  ScriptRunner run(host, w);
  EXPECT_TRUE(run.run("cmd 231\nexpect result 1\nexpect changed 0\n")) << ::testing::PrintToString(run.failures);
  // The existing MAIN itself becomes level 1, without a copy.
  EXPECT_EQ(w->document->LevelLogics[1], main);
  EXPECT_EQ(gates(main), 0) << "an existing logic gets nothing added";
  // Without a loaded project, cmd 231 on a new sheet is refused with result 9; setWindow reuses
  // the same runner on that sheet.
  model::TemplateDocument->ProjectLoaded = 0;
  model::CurrentDocument = model::TemplateDocument;
  WorksheetWindowData* other = sheet();
  run.setWindow(other);
  EXPECT_TRUE(run.run("cmd 231\nexpect result 9\n")) << ::testing::PrintToString(run.failures);
}

// Entering the edit view from a trend's frame view: the trend's view goes
// and the level's own view and scroll position come back to the window;
// the document's title is in the status line.
TEST_F(Views, EditViewFromATrendRestoresTheViewAndShowsTheTitle) {
  model::DocumentRecord* doc = model::TemplateDocument;
  model::CurrentDocument = doc;
  answerLogic("MAIN");
  // Title is a fixed 16-byte space-padded field, copied without a terminator.
  std::memcpy(doc->Title, "PUMP            ", 16);
  doc->RunView = 1;
  doc->EditView = 0;
  doc->TrendView = 1;
  // The level's stored scroll {30, 20} differs from the window's 200, so the check shows that the
  // window takes the level's values.
  doc->LevelScroll[1] = {30, 20};
  w->scrollX = w->scrollY = 200;
  // A range of 2000 keeps 30, 20 and 200 inside the scrollable area.
  w->rangeX = w->rangeY = 2000;
  // de_EnterEditView takes no window, so w is named as the event window for the call and cleared
  // afterwards.
  ctx().eventWindow = w;
  // Clearing the status text first ensures that "PUMP" was written by de_EnterEditView.
  disp::ui_SetStatusText("", "");
  de_EnterEditView();
  ctx().eventWindow = nullptr;
  EXPECT_EQ(doc->TrendView, 0);
  EXPECT_EQ(doc->RunView, 0);
  EXPECT_EQ(doc->EditView, 1);
  EXPECT_EQ(w->scrollX, 30) << "the level's scroll position";
  EXPECT_EQ(w->scrollY, 20);
  EXPECT_NE(disp::ui_StatusText().find("PUMP"), std::string::npos) << disp::ui_StatusText();
}

// Level 1 by name, without the selector: an existing logic is shown; a name
// no logic has is refused, or with create becomes a logic holding a Text
// gate and no "DocFrame" block; the frame view by name needs a project.
TEST_F(Views, LevelOneByName) {
  model::LogicRecord* other = model::ge_NewLogic("OTHER");
  ASSERT_NE(other, nullptr);
  model::CurrentDocument = model::TemplateDocument;
  // false means no logic is created when the name is not found.
  EXPECT_TRUE(de_ChooseLevelOneLogicByName("OTHER", false));
  EXPECT_EQ(model::TemplateDocument->MacroLevel, 1);
  EXPECT_EQ(model::TemplateDocument->LevelLogics[1], other);
  EXPECT_FALSE(de_ChooseLevelOneLogicByName("NOSUCH", false));
  // A refused name also drops the level 1 shown just before, leaving level 0.
  EXPECT_EQ(model::TemplateDocument->MacroLevel, 0) << "no level shown";
  EXPECT_TRUE(de_ChooseLevelOneLogicByName("MADE", true));
  model::LogicRecord* made = model::TemplateDocument->LevelLogics[1];
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made->FirstGate, nullptr);
  EXPECT_EQ(made->FirstGate->Kind, model::kKindText);
  EXPECT_EQ(made->FirstGate->Next, nullptr) << "no DocFrame block";
  model::TemplateDocument->EditView = 1;
  model::TemplateDocument->ProjectLoaded = 0;
  // The frame view by name is refused while no project is loaded.
  EXPECT_FALSE(fn_EnterRunViewByName("OTHER"));
  model::TemplateDocument->ProjectLoaded = 1;
  EXPECT_TRUE(fn_EnterRunViewByName("OTHER"));
  EXPECT_EQ(model::TemplateDocument->RunView, 1);
  EXPECT_EQ(model::TemplateDocument->EditView, 0);
  EXPECT_EQ(model::TemplateDocument->LevelLogics[1], other);
  model::TemplateDocument->RunView = 0;
  // The view flags are restored for the fixture's TearDown.
  model::TemplateDocument->EditView = 1;
}

TEST_F(Views, ListDocumentHasOnlyListSwitch3) {
  // Every view flag is set on the template first, so the test shows that cmd 232 clears the flags
  // it does not copy.
  model::TemplateDocument->ProjectLoaded = 0;
  model::TemplateDocument->EditView = 1;
  model::TemplateDocument->RunView = 1;
  model::TemplateDocument->ShowValues = 1;
  model::TemplateDocument->ListSwitch4 = 1;
  model::TemplateDocument->TrendView = 1;
  ScriptRunner run(host, w);
  EXPECT_TRUE(run.run("cmd 232\nexpect kind 2\n")) << ::testing::PrintToString(run.failures);
  model::DocumentRecord* d = w->document;
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->ListSwitch3, 1);
  // The flags are read into bytes once, after the command.
  for (std::uint8_t flag : {d->EditView, d->RunView, d->ShowValues, d->ListSwitch2, d->ListSwitch4, d->TrendView})
    EXPECT_EQ(flag, 0);
}

TEST_F(Views, NextSubprogramWalksTwoSubprogramsAndStops) {
  model::LogicRecord* a = model::ge_NewLogic("SUBA");
  model::LogicRecord* b = model::ge_NewLogic("SUBB");
  call(main, a, 100, 100);
  call(main, b, 300, 100);
  // A range of 1000 keeps the scroll values set here from being clamped.
  w->rangeX = w->rangeY = 1000;
  w->scrollX = 40;
  w->scrollY = 30;
  ScriptRunner run(host, w);
  // From level 1 the walk enters the first call, SUBA, and the window's scroll is saved as level
  // 1's.
  EXPECT_TRUE(run.run("cmd 513\nexpect result 0\nexpect level 2\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(model::TemplateDocument->LevelLogics[2], a);
  EXPECT_EQ(model::TemplateDocument->LevelScroll[1].X, 40) << "level 1 keeps its scroll position";
  EXPECT_EQ(model::TemplateDocument->LevelInstances[2], main->FirstInstance->Children);
  w->scrollX = 7;
  // From level 2 the next call, SUBB, replaces SUBA at the same level.
  EXPECT_TRUE(run.run("cmd 513\nexpect result 0\nexpect level 2\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(model::TemplateDocument->LevelLogics[2], b);
  w->scrollX = 11;
  w->scrollY = 12;
  // With no call left, the result is 9, and the level and the window's scroll stay as they were.
  EXPECT_TRUE(run.run("cmd 513\nexpect result 9\nexpect level 2\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(model::TemplateDocument->LevelLogics[2], b) << "an empty walk keeps the level";
  EXPECT_EQ(w->scrollX, 11);
  EXPECT_EQ(w->scrollY, 12);
}

TEST_F(Views, NextSubprogramRestoresTheScrollOfARevisitedLevel) {
  model::LogicRecord* a = model::ge_NewLogic("SUBA");
  call(main, a, 100, 100);
  w->rangeX = w->rangeY = 1000;
  model::DocumentRecord* d = model::TemplateDocument;
  d->MacroLevel = 1;
  d->LevelLogics[2] = a;
  // Level 2 looks visited before, with its own saved scroll position, and entering it again puts
  // that position back in the window.
  d->LevelScroll[2] = {70, 80};
  ScriptRunner run(host, w);
  EXPECT_TRUE(run.run("cmd 513\nexpect level 2\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(w->scrollX, 70);
  EXPECT_EQ(w->scrollY, 80);
}

TEST_F(Views, NoSubprogramBelowLevel25) {
  model::LogicRecord* a = model::ge_NewLogic("SUBA");
  call(main, a, 100, 100);
  model::DocumentRecord* d = model::TemplateDocument;
  // Every level from 2 up to kMaxMacroLevel is filled with main, so no level remains to enter.
  for (int level = 2; level <= model::kMaxMacroLevel; ++level) {
    d->LevelLogics[level] = main;
    d->LevelInstances[level] = main->FirstInstance;
  }
  d->MacroLevel = model::kMaxMacroLevel;
  ScriptRunner run(host, w);
  // The expectation of level 25 shows that kMaxMacroLevel equals 25 here.
  EXPECT_TRUE(run.run("cmd 513\nexpect result 9\nexpect level 25\n")) << ::testing::PrintToString(run.failures);
  // The stacked levels are cleared so that the fixture's TearDown sees level 1 only.
  for (int level = 2; level <= model::kMaxMacroLevel; ++level) d->LevelLogics[level] = nullptr;
  d->MacroLevel = 1;
}

// A new subprogram named as a subprogram of a loaded library: refused with
// 50054 (a library element), no second logic of that name is made.
TEST_F(Views, ANewSubprogramCannotTakeTheNameOfALibrarysSubprogram) {
  model::ProjectModule* lib = model::doc_AddModule(*model::TemplateDocument, "PLIB", 0);
  ASSERT_NE(lib, nullptr);
  // The library's list holds the detached logic LSUB, which is what the name check finds.
  lib->List = model::ge_NewDetachedLogic("LSUB");
  answerLogic("LSUB");
  model::CurrentDocument = model::TemplateDocument;
  // true asks for a new logic; the library's name makes the call refuse.
  EXPECT_FALSE(de_ChooseLevelOneLogic(true));
  EXPECT_NE(std::find(shellFake.calls.begin(), shellFake.calls.end(), "msg 50054"), shellFake.calls.end())
      << ::testing::PrintToString(shellFake.calls);
  for (model::LogicRecord* l = model::firstLogicOf(model::TemplateDocument->FirstModule); l; l = l->Next)
    EXPECT_NE(std::string(l->Name, strnlen(l->Name, 16)).substr(0, 4), "LSUB");
  // A name no library holds is a new subprogram.
  answerLogic("NSUB");
  model::CurrentDocument = model::TemplateDocument;
  EXPECT_TRUE(de_ChooseLevelOneLogic(true));
}

// A sheet that is no run view (the parameter sheet's document) enters a
// subprogram by Next Subprogram; leaving the level works there too.
TEST_F(Views, ALevelNextSubprogramEnteredCanBeLeftInAnyView) {
  model::LogicRecord* a = model::ge_NewLogic("SUBA");
  call(main, a, 100, 100);
  model::DocumentRecord* d = model::TemplateDocument;
  d->RunView = 0;
  // RunView 0 with ShowValues 1 matches the document that cmd 234 makes for the parameter sheet.
  d->ShowValues = 1;
  model::CurrentDocument = d;
  ASSERT_TRUE(fn_NextSubprogram(w));
  ASSERT_EQ(d->MacroLevel, 2);
  EXPECT_TRUE(fn_LeaveLevel(w));
  EXPECT_EQ(d->MacroLevel, 1);
  EXPECT_EQ(d->LevelLogics[1], main);
  // At level 1 there is nothing to leave, so the call returns false.
  EXPECT_FALSE(fn_LeaveLevel(w)) << "level 1 has no upper level";
  d->ShowValues = 0;
}

TEST_F(Views, ParameterAndTrendWindows) {
  answerLogic("MAIN");
  WorksheetWindowData* params = sheet();
  ScriptRunner run(host, params);
  // cmd 234 makes a parameter sheet with ShowValues and EditView both set.
  EXPECT_TRUE(run.run("cmd 234\nexpect result 1\nexpect kind 4\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(params->document->ShowValues, 1);
  EXPECT_EQ(params->document->EditView, 1);
  model::CurrentDocument = model::TemplateDocument;
  WorksheetWindowData* trend = sheet();
  run.setWindow(trend);
  ctx().projectChanged = 0;
  // Opening the trend window is no edit: the project stays unchanged.
  EXPECT_TRUE(run.run("cmd 235\nexpect result 1\nexpect kind 5\nexpect trendwindows 1\nexpect runwindows 1\n"
                      "expect changed 0\n"))
      << ::testing::PrintToString(run.failures);
  model::DocumentRecord* d = trend->document;
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->TrendView, 1);
  EXPECT_EQ(d->RunView, 1);
  EXPECT_EQ(d->ListSwitch3, 1);
  EXPECT_EQ(d->EditView, 0);
  // The trend document starts at scale 1.0 with a line height of 12.
  EXPECT_EQ(d->ViewScale, 1.0);
  EXPECT_EQ(d->LineHeight, 12);
  // A save that succeeds clears the mark.
  engineHooks().fn_SaveProject = [](bool) { return true; };
  EXPECT_TRUE(run.run("cmd 203\nexpect changed 0\n")) << ::testing::PrintToString(run.failures);
  engineHooks().fn_SaveProject = nullptr;
}

TEST_F(Views, CopyLogicUnderANewName) {
  // MAIN holds one And gate, and the copy must hold exactly that one gate.
  make(main, model::kKindAnd, 100, 100);
  answerLogic("COPY", "MAIN");
  ScriptRunner run(host, w);
  EXPECT_TRUE(run.run("cmd 250\nexpect result 0\n")) << ::testing::PrintToString(run.failures);
  model::LogicRecord* copy = nullptr;
  for (model::LogicRecord* l = model::TemplateDocument->FirstLogic; l; l = l->Next)
    if (std::strcmp(l->Name, "COPY") == 0) copy = l;
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(gates(copy), 1);
  EXPECT_EQ(model::TemplateDocument->LevelLogics[1], main) << "the top-level logic stays";
}

// A name that a logic already has copies nothing: the status line names the project.
TEST_F(Views, CopyLogicToATakenNameNamesTheProject) {
  // Sets the title prefix that rs_Title returns, which the status text must begin with.
  rec::rs_UnitInitTitle();
  const int before = gates(main);
  answerLogic("MAIN", "MAIN");
  ScriptRunner run(host, w);
  disp::ui_SetStatusText("", "");
  EXPECT_TRUE(run.run("cmd 250\nexpect result 0\n")) << ::testing::PrintToString(run.failures);
  const model::ProjectModule* m = model::TemplateDocument->FirstModule;
  ASSERT_NE(m, nullptr);
  // The module name is a space-padded fixed field, so it is cut at the field size and its trailing
  // spaces are removed.
  std::string name(m->Name, strnlen(m->Name, sizeof m->Name));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  EXPECT_EQ(disp::ui_StatusText(), rec::rs_Title() + name);
  int logics = 0;
  // Exactly one logic named MAIN shows that no duplicate was made.
  for (model::LogicRecord* l = model::TemplateDocument->FirstLogic; l; l = l->Next) logics += std::strcmp(l->Name, "MAIN") == 0;
  EXPECT_EQ(logics, 1);
  EXPECT_EQ(gates(main), before);
}

TEST_F(Views, SetupWritesTheFrameBetweenTwoSteps) {
  model::RunDocument = model::TemplateDocument;
  main->StepBlock.stepFlags = 1;
  // An interval of 4.0 above the minimum of 0.5, so the check shows that setup sets the interval
  // and the current step to 0.5.
  main->StepBlock.interval = 4.0;
  main->StepBlock.minInterval = 0.5;
  ScriptRunner run(host, w);
  EXPECT_TRUE(run.run("cmd 260\nexpect result 0\n")) << ::testing::PrintToString(run.failures);
  const auto& calls = hookCalls();
  // find returns end when a hook never ran, which gives the index calls.size() and makes the order
  // checks fail.
  auto at = [&](const char* n) { return std::find(calls.begin(), calls.end(), n) - calls.begin(); };
  EXPECT_LT(at("co_OpenOutput"), at("pc_EmitProgramFrame"));
  EXPECT_LT(at("pc_EmitProgramFrame"), at("co_CloseOutput"));
  // Also proves that co_CloseOutput was actually recorded.
  EXPECT_LT(at("co_CloseOutput"), long(calls.size()));
  EXPECT_EQ(main->StepBlock.interval, 0.5);
  EXPECT_EQ(main->currentStep, 0.5);
}

TEST_F(Views, StepGateClickMakesTheActiveStep) {
  model::GateRecord* start = make(main, model::kKindStart, 100, 100);
  model::GateRecord* step = make(main, model::kKindStep, 100, 200);
  ASSERT_TRUE(start && step);
  model::CurrentDocument = model::TemplateDocument;
  // Reads the first two bytes of a value slot as a 16-bit flag; a null slot reads 0.
  auto word = [](const double* slot) {
    std::uint16_t v = 0;
    if (slot) std::memcpy(&v, slot, 2);
    return v;
  };
  model::GateInstance* startIn = main->FirstInstance;
  // Instances follow creation order, so start's instance comes first and step's second.
  model::GateInstance* stepIn = startIn->Next;
  // A click at (-1, -1) lies on no gate, yet it makes the Start gate the active step.
  EXPECT_TRUE(de_ClickStepGate(-1, -1));
  EXPECT_EQ(word(startIn->StateValues), 1);
  EXPECT_EQ(model::TemplateDocument->MarkedGate, start);
  std::int16_t x, y, gw, gh;
  model::gg_GateBox(step, x, y, gw, gh, false);
  // One unit inside the Step gate's box moves the active step from Start to Step.
  EXPECT_TRUE(de_ClickStepGate(x + 1, y + 1));
  EXPECT_EQ(word(startIn->StateValues), 0);
  EXPECT_EQ(word(stepIn->OutputValues), 1);
  EXPECT_EQ(model::TemplateDocument->MarkedGate, step);
  EXPECT_FALSE(de_ClickStepGate(5000, 5000)) << "no gate there: nothing changes";
  EXPECT_EQ(model::TemplateDocument->MarkedGate, step);
}

// Which commands drop the undo copy, as one table.
TEST_F(Views, UndoDropList) {
  // Static, so the captureless lambda can count without a capture.
  static int drops = 0;
  ctx().dropUndoHook = [] { ++drops; };
  // The table holds more ids than the loop tries; ids left out of it, such as 208 or 262, must not
  // drop the copy.
  const std::set<int> dropping = {201, 203, 204, 205, 206, 207, 210, 211, 213, 214, 216, 233, 236, 237,
                                  239, 240, 241, 243, 252, 256, 274, 509, 510, 512, 513};
  for (int id : {203, 205, 206, 208, 210, 214, 216, 236, 262, 263, 264, 304, 504, 509, 510, 512, 513}) {
    drops = 0;
    // Each command starts from editor state 0.
    setEditorState(0);
    EngineEvent e;
    e.type = kMsgCommand;
    e.code = std::uint16_t(id);
    ws_ExecuteCommand(nullptr, &e);
    EXPECT_EQ(drops > 0, dropping.count(id) > 0) << "command " << id;
    // When a command leaves the simulation on, command 282 is sent before the next id is tried.
    if (ctx().SimulationOn) {
      e.code = 282;
      ws_ExecuteCommand(nullptr, &e);
    }
  }
  ctx().dropUndoHook = nullptr;
}

} // namespace
} // namespace editor_test

namespace editor_test {
namespace {

using namespace editor;

// Uses only the EditorFixture set-up, with no window or logic shown beforehand.
class Release : public EditorFixture {};

TEST_F(Release, ReleasingTheModuleListLeavesNoLevelInAnyWindow) {
  model::LogicRecord* main = showLogic("MAIN");
  model::LogicRecord* sub = model::ge_NewLogic("SUBA");
  make(main, model::kKindAnd, 100, 100);
  WorksheetWindowData* first = sheet();
  // A second document copied from the template, shown at level 2 on SUBA in its own window.
  model::DocumentRecord* copy = doc_NewWindowDocument(*model::TemplateDocument);
  ASSERT_NE(copy, nullptr);
  model::NewDocument = nullptr;
  copy->MacroLevel = 2;
  copy->LevelLogics[2] = sub;
  WorksheetWindowData* second = host.newWindow(kKindSubByName, copy);
  model::CurrentDocument = model::TemplateDocument;
  // Releasing must clear levels, modules and logics in both windows' documents, not only in the
  // current one.
  de_ReleaseDocList();
  for (model::DocumentRecord* d : {first->document, second->document}) {
    EXPECT_EQ(d->MacroLevel, 0);
    for (int level = 0; level <= model::kMaxMacroLevel; ++level) EXPECT_EQ(d->LevelLogics[level], nullptr);
    EXPECT_EQ(d->FirstModule, nullptr);
    EXPECT_EQ(d->FirstLogic, nullptr);
  }
}

} // namespace
} // namespace editor_test

namespace editor_test {
namespace {

// The block library with "DocFrame", assembled from its text.
class NewLogicFrame : public Views {
protected:
  model::ProjectModule* lib = nullptr;
  void SetUp() override {
    Views::SetUp();
    // The "DocFrame" library is read from the test data as assembly text and built into a module
    // of the template.
    std::ifstream in(std::string(ZERLO_TEST_DATA) + "/editor/docframe.zas");
    std::stringstream text;
    text << in.rdbuf();
    zasm::ModuleSource src;
    std::string error;
    ASSERT_TRUE(zasm::assembleLibrary(text.str(), src, error)) << error;
    lib = zasm::buildModule(*model::TemplateDocument, src);
    ASSERT_NE(lib, nullptr);
  }
  void TearDown() override {
    // The library's type code is released before the Views TearDown.
    zasm::releaseTypeCode(lib);
    Views::TearDown();
  }
};

TEST_F(NewLogicFrame, NewDocumentOnANewLogicHoldsATextGateAndTheFrame) {
  // The sheet size sets where the frame is placed: its box must end at (1200, 800).
  model::TemplateDocument->SheetWidth = 1200;
  model::TemplateDocument->SheetHeight = 800;
  answerLogic("SHEET3");
  ScriptRunner run(host, w);
  EXPECT_TRUE(run.run("cmd 231\nexpect result 1\nexpect kind 1\nexpect level 1\n"))
      << ::testing::PrintToString(run.failures);
  model::LogicRecord* shown = w->document->LevelLogics[1];
  ASSERT_NE(shown, nullptr);
  EXPECT_STREQ(shown->Name, "SHEET3");
  ASSERT_EQ(gates(shown), 2) << "exactly a Text gate and the frame";
  // The two gates may come in either order, so each is picked by its kind.
  model::GateRecord* text = shown->FirstGate->Kind == model::kKindText ? shown->FirstGate : shown->FirstGate->Next;
  model::GateRecord* frame = text == shown->FirstGate ? shown->FirstGate->Next : shown->FirstGate;
  EXPECT_EQ(text->Kind, model::kKindText);
  EXPECT_EQ(text->X, 0);
  EXPECT_EQ(text->Y, 0);
  ASSERT_EQ(frame->Kind, model::kKindCompiled);
  EXPECT_STREQ(model::subType(frame)->Name, "DocFrame");
  EXPECT_EQ(model::subType(frame)->Module, lib);
  std::int16_t bx, by, bw, bh;
  model::gg_GateBox(frame, bx, by, bw, bh, false);
  // The frame's X plus its box width lands on the sheet width, for example 1200.
  EXPECT_EQ(frame->X + bw, 1200) << "the frame ends at the sheet's lower right corner";
  EXPECT_EQ(frame->Y + bh, 800);
  // Every message from the model check becomes a test failure.
  for (const std::string& e : model::model_CheckDocument(*w->document)) ADD_FAILURE() << e;
}

} // namespace
} // namespace editor_test
