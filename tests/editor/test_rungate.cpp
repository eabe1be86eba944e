// Opening gates in a run window: macro levels, parameter forms and lists,
// the cycle time of a task, the instance name and the run-window rows.
#include "fixture.h"
#include "../support/editor_view_services.h"

#include "editor/context.h"
#include "editor/hooks.h"
#include "display/viewport.h"
#include "editor/levels.h"
#include "editor/rungate.h"
#include "editor/views.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace editor_test {
namespace {

using namespace editor;
using model::GateRecord;
using model::LogicRecord;

struct FormCall {
  GateRecord* gate;
  bool isNew, topLevel;
  int dx, dy, mode, ordinal;
};
std::vector<FormCall> gForms;
std::vector<std::pair<GateRecord*, bool>> gLists;

class RunGate : public EditorFixture {
protected:
  // The main program's view services: a level entered rebuilds the view.
  EditorViewServicesScope viewServices;
  LogicRecord* main = nullptr;
  LogicRecord* subA = nullptr;
  LogicRecord* subB = nullptr;
  LogicRecord* task = nullptr;
  GateRecord* callA = nullptr;
  GateRecord* callB = nullptr;
  GateRecord* callTask = nullptr;
  GateRecord* andGate = nullptr;
  WorksheetWindowData* w = nullptr;

  void SetUp() override {
    EditorFixture::SetUp();
    gForms.clear();
    gLists.clear();
    main = showLogic("MAIN");
    subA = model::ge_NewLogic("SUBA");
    subB = model::ge_NewLogic("SUBB");
    task = model::ge_NewLogic("$TASK");
    callA = call(subA, 100, 100);
    callB = call(subB, 300, 100);
    callTask = call(task, 100, 300);
    andGate = make(main, model::kKindAnd, 300, 300);
    model::TemplateDocument->RunView = 1;
    model::TemplateDocument->EditView = 0;
    w = host.newWindow(kKindRunSheet, model::TemplateDocument);
    w->rangeX = w->rangeY = 2000;
    model::CurrentDocument = model::TemplateDocument;
    engineHooks().pf_OpenForms = [](GateRecord* g, model::GateInstance*, bool isNew, bool top, int dx, int dy,
                                    int mode, int ordinal) {
      gForms.push_back({g, isNew, top, dx, dy, mode, ordinal});
      return true;
    };
    engineHooks().lst_LogicParams = [](GateRecord* g, model::GateInstance*, bool, int, bool toOutput) {
      gLists.emplace_back(g, toOutput);
      return true;
    };
  }
  GateRecord* call(LogicRecord* sub, int x, int y) {
    model::CurrentDocument = model::TemplateDocument;
    GateRecord* g = nullptr;
    EXPECT_TRUE(model::ge_CreateGateAsked(main, model::kKindCall, sub, nullptr, x, y, g));
    model::EditInstances(*model::TemplateDocument) = main->FirstInstance;
    return g;
  }
  model::GateInstance* instanceOf(GateRecord* g) {
    for (model::GateInstance* i = main->FirstInstance; i; i = i->Next)
      if (i->GateNumber == g->GateNumber) return i;
    return nullptr;
  }
  model::DocumentRecord& doc() { return *model::TemplateDocument; }
  // A window point on the gate (the window's scroll position taken off).
  OpenGateResult open(GateRecord* g, bool cycle = false, int mode = 0) {
    model::CurrentDocument = model::TemplateDocument;
    return de_OpenGateAt(w, g->X + 5 - w->scrollX, g->Y + 5 - w->scrollY, cycle, mode);
  }
  bool noted(const char* name) {
    for (const std::string& s : hookCalls())
      if (s == name) return true;
    return false;
  }
};

TEST_F(RunGate, EnteringAndLeavingSubprogramsKeepsEachLevelsScroll) {
  w->scrollX = 40;
  w->scrollY = 20;
  ASSERT_EQ(open(callA), OpenGateResult::LevelEntered);
  EXPECT_TRUE(noted("sim_EndGates")) << "the level's gates end before a subprogram opens";
  EXPECT_EQ(doc().MacroLevel, 2);
  EXPECT_EQ(doc().LevelLogics[2], subA);
  EXPECT_EQ(doc().LevelInstances[2], instanceOf(callA)->Children);
  EXPECT_EQ(doc().LevelScroll[1].X, 40);
  EXPECT_EQ(w->scrollX, 0) << "a subprogram first shown starts at the top left";
  EXPECT_EQ(w->scrollY, 0);
  w->scrollX = 30;
  w->scrollY = 60;
  // Left as the user leaves it: a right press beside the gates (the level-up
  // command, which leaves the macro level).
  hookCalls().clear();
  ScriptRunner run(host, w);
  ASSERT_TRUE(run.run("down 1400 1400 right\n")) << ::testing::PrintToString(run.failures);
  EXPECT_TRUE(noted("sim_EndGates")) << "the gates of the level left end";
  EXPECT_EQ(doc().MacroLevel, 1);
  EXPECT_EQ(w->scrollX, 40) << "level 1 as it was left";
  EXPECT_EQ(w->scrollY, 20);
  ASSERT_EQ(open(callA), OpenGateResult::LevelEntered);
  EXPECT_EQ(w->scrollX, 30) << "the same subprogram again: where it was left";
  EXPECT_EQ(w->scrollY, 60);
  ASSERT_TRUE(de_LeaveMacroLevel(w));
  ASSERT_EQ(open(callB), OpenGateResult::LevelEntered);
  EXPECT_EQ(doc().LevelLogics[2], subB);
  EXPECT_EQ(w->scrollX, 0) << "another subprogram at the same depth starts at (0, 0)";
  EXPECT_EQ(w->scrollY, 0);
  ASSERT_TRUE(de_LeaveMacroLevel(w));
  EXPECT_EQ(doc().MacroLevel, 1);
}

// Leaving the top level closes it (the run window's Upper Level asks for no
// such leave: it leaves levels 2 and deeper only): no level is shown, a
// logic left without gates goes unless a gate calls it, the status line
// shows the main module's name, the view and the scroll bars come back to
// the sheet's origin.
TEST_F(RunGate, LeavingTheTopLevelClosesIt) {
  struct Case { const char* what; bool empty; bool called; bool gone; };
  for (const Case& c : {Case{"with gates", false, false, false}, Case{"empty", true, false, true},
                        Case{"empty but called", true, true, false}}) {
    SCOPED_TRACE(c.what);
    LogicRecord* shown = model::ge_NewLogic("SHOWN");
    if (!c.empty) make(shown, model::kKindAnd, 100, 100);
    if (c.called) {
      model::CurrentDocument = model::TemplateDocument;
      GateRecord* g = nullptr;
      ASSERT_TRUE(model::ge_CreateGateAsked(main, model::kKindCall, shown, nullptr, 500, 500, g));
    }
    doc().MacroLevel = 1;
    doc().LevelLogics[1] = shown;
    doc().LevelInstances[1] = shown->FirstInstance;
    doc().WorldX = doc().WorldY = 0;
    w->scrollX = 60;
    w->scrollY = 40;
    disp::ui_SetStatusText("", "");
    model::CurrentDocument = model::TemplateDocument;
    EXPECT_FALSE(de_LeaveMacroLevel(w));
    EXPECT_EQ(doc().MacroLevel, 0);
    EXPECT_EQ(doc().LevelLogics[1], nullptr);
    bool still = false;
    for (LogicRecord* l = doc().FirstLogic; l; l = l->Next) still = still || l == shown;
    EXPECT_EQ(still, !c.gone);
    const model::ProjectModule* m = doc().FirstModule;
    std::string name(m->Name, strnlen(m->Name, sizeof m->Name));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    EXPECT_NE(disp::ui_StatusText().find(name), std::string::npos) << disp::ui_StatusText();
    EXPECT_EQ(w->scrollX, 0);
    EXPECT_EQ(w->scrollY, 0);
    if (still) de_RemoveLogicRecord(shown);
    // The top level shows main again for the next case.
    doc().MacroLevel = 1;
    doc().LevelLogics[1] = main;
    doc().LevelInstances[1] = main->FirstInstance;
  }
}

// A right press beside the gates leaves the subprogram level; while the
// online display runs, its communication is switched off and on again then.
TEST_F(RunGate, LeavingALevelRestartsTheOnlineDisplay) {
  for (std::uint8_t display : {0, 1}) {
    SCOPED_TRACE(int(display));
    ASSERT_EQ(open(callA), OpenGateResult::LevelEntered);
    ASSERT_EQ(doc().MacroLevel, 2);
    ctx().SimulationOn = display;
    host.log.clear();
    ScriptRunner run(host, w);
    ASSERT_TRUE(run.run("down 1500 1500 right\n")) << ::testing::PrintToString(run.failures);
    EXPECT_EQ(doc().MacroLevel, 1);
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "restart online display"), display);
  }
  ctx().SimulationOn = 0;
}

TEST_F(RunGate, NoLevelBelow25) {
  doc().MacroLevel = 25;
  doc().LevelLogics[25] = main;
  doc().LevelInstances[25] = main->FirstInstance;
  EXPECT_EQ(open(callA), OpenGateResult::Nothing);
  EXPECT_EQ(doc().MacroLevel, 25);
  doc().LevelLogics[25] = nullptr;
  doc().LevelInstances[25] = nullptr;
  doc().MacroLevel = 1;
}

TEST_F(RunGate, OtherGatesOpenTheirFormsAndTheListModesWriteLists) {
  w->scrollX = 100;
  ASSERT_EQ(open(andGate), OpenGateResult::FormsOpened);
  ASSERT_EQ(gForms.size(), 1u);
  EXPECT_EQ(gForms[0].gate, andGate);
  EXPECT_EQ(gForms[0].dx, 5);
  EXPECT_EQ(gForms[0].dy, 5);
  EXPECT_TRUE(gForms[0].topLevel);
  EXPECT_TRUE(gForms[0].isNew);
  EXPECT_EQ(gForms[0].ordinal, 4);
  EXPECT_EQ(doc().MacroLevel, 1);
  EXPECT_EQ(open(callA, false, 1), OpenGateResult::ListWritten);
  EXPECT_EQ(open(andGate, false, 2), OpenGateResult::ListWritten);
  ASSERT_EQ(gLists.size(), 2u);
  EXPECT_EQ(gLists[0], std::make_pair(callA, false));
  EXPECT_EQ(gLists[1], std::make_pair(andGate, true));
  EXPECT_EQ(doc().MacroLevel, 1) << "a list enters no level";
  EXPECT_EQ(de_OpenGateAt(w, 5, 5, false, 0), OpenGateResult::Nothing) << "no gate under the point";
}

// A gate the editor placed shares its parameters with all its instances
// (flag bit 1), one read from a shipped file may not: either answers a plain
// press with its whole form, parameters included, not with its presets only.
TEST_F(RunGate, AGateThatSharesItsParametersOpensItsWholeForm) {
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "own");
    gForms.clear();
    andGate->Flags = std::uint16_t(shared ? (andGate->Flags | model::kGateSharedExtra)
                                          : (andGate->Flags & ~model::kGateSharedExtra));
    ASSERT_EQ(open(andGate), OpenGateResult::FormsOpened);
    ASSERT_EQ(gForms.size(), 1u);
    EXPECT_TRUE(gForms[0].isNew) << "the parameter part is shown";
  }
}

// A plain press on a gate of the run window while the simulation runs opens
// its forms; what they answered shows at once: the gate's face is drawn
// anew after the forms close (the area around the gate invalidated then),
// not at the next step. The dialog's own events may reset the rectangle.
TEST_F(RunGate, AGatesFaceIsDrawnAnewAfterItsForms) {
  ui_SelectDocument(w, 9);
  setEditorState(7);
  static HeadlessHost* watched = nullptr;
  static std::size_t logAtForms = 0;
  watched = &host;
  engineHooks().pf_OpenForms = [](GateRecord* g, model::GateInstance*, bool isNew, bool top, int dx, int dy, int mode,
                                  int ordinal) {
    gForms.push_back({g, isNew, top, dx, dy, mode, ordinal});
    ws_DirtyReset();
    logAtForms = watched->log.size();
    return true;
  };
  ScriptRunner run(host, w);
  host.log.clear();
  EXPECT_TRUE(run.run("down 305 305\nup 305 305\n")) << ::testing::PrintToString(run.failures);
  ASSERT_EQ(gForms.size(), 1u);
  EXPECT_EQ(gForms[0].gate, andGate);
  std::vector<std::string> after(host.log.begin() + std::ptrdiff_t(logAtForms), host.log.end());
  bool covered = false;
  for (const std::string& l : after) {
    int x0, y0, x1, y1;
    if (std::sscanf(l.c_str(), "invalidate %d %d %d %d", &x0, &y0, &x1, &y1) == 4)
      covered = covered || (x0 <= andGate->X && y0 <= andGate->Y && x1 >= andGate->X + 40 && y1 >= andGate->Y + 40);
  }
  EXPECT_TRUE(covered) << "the gate's face after the forms\n" << ::testing::PrintToString(after);
  setEditorState(0);
  watched = nullptr;
}

TEST_F(RunGate, CycleTimeOfATask) {
  ASSERT_EQ(callTask->AuxLong, 100u);
  host.intAnswers = {250};
  EXPECT_EQ(open(callTask, true), OpenGateResult::CycleTimeAsked);
  EXPECT_EQ(callTask->AuxLong, 250u);
  EXPECT_EQ(host.log.back(), "prompt Zykluszeit");
  // A cycle of 0 ms or beyond an INT is refused with 50048 and asked again;
  // Cancel after a refusal keeps the time.
  host.intAnswers = {0, 99999, -5, 32767};
  shellFake.calls.clear();
  open(callTask, true);
  EXPECT_EQ(callTask->AuxLong, 32767u);
  EXPECT_EQ(shellFake.calls, (std::vector<std::string>{"msg 50048", "msg 50048", "msg 50048"}));
  host.intAnswers = {0};
  shellFake.calls.clear();
  open(callTask, true);
  EXPECT_EQ(callTask->AuxLong, 32767u) << "refused, then cancelled";
  EXPECT_EQ(shellFake.calls, (std::vector<std::string>{"msg 50048"}));
  open(callTask, true);
  EXPECT_EQ(callTask->AuxLong, 32767u) << "cancelled";
  host.log.clear();
  EXPECT_EQ(open(callA, true), OpenGateResult::CycleTimeAsked);
  EXPECT_TRUE(host.log.empty()) << "no prompt for a plain subprogram";
  EXPECT_EQ(doc().MacroLevel, 1);
}

// The extern actions of block code are off while the dialog is open (and
// on again after it, answered or cancelled).
TEST_F(RunGate, CycleTimeDialogHoldsTheExternActions) {
  static std::vector<std::string>* log = nullptr;
  log = &host.log;
  engineHooks().xt_DisableThreads = [] { log->push_back("actions off"); };
  engineHooks().xt_EnableThreads = [] { log->push_back("actions on"); };
  for (bool answered : {true, false}) {
    host.log.clear();
    if (answered) host.intAnswers = {300};
    open(callTask, true);
    EXPECT_EQ(host.log, (std::vector<std::string>{"actions off", "prompt Zykluszeit", "actions on"})) << answered;
  }
  EXPECT_EQ(callTask->AuxLong, 300u);
  engineHooks().xt_DisableThreads = nullptr;
  engineHooks().xt_EnableThreads = nullptr;
  log = nullptr;
}

TEST_F(RunGate, RunWindowRows) {
  ui_SelectDocument(w, 9);
  ScriptRunner run(host, w);
  // A plain press on a subprogram enters it, a right press beside the gates leaves it.
  EXPECT_TRUE(run.run("down 105 105\nexpect level 2\ndown 700 500 right\nexpect level 1\n"))
      << ::testing::PrintToString(run.failures);
  // Ctrl asks the cycle time of a task.
  host.intAnswers = {40};
  EXPECT_TRUE(run.run("down 105 305 ctrl\nexpect level 1\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(callTask->AuxLong, 40u);
  // A right press on a gate opens it.
  EXPECT_TRUE(run.run("down 305 105 right\nexpect level 2\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(doc().LevelLogics[2], subB);
  EXPECT_EQ(w->answer, 1);
}

// A press with Shift and Ctrl on a gate writes its parameter list while the
// simulation runs (every run-window event then goes to the handler); in the
// idle state no row takes it.
TEST_F(RunGate, ShiftCtrlWritesTheListWhileTheSimulationRuns) {
  ui_SelectDocument(w, 9);
  ScriptRunner run(host, w);
  EXPECT_TRUE(run.run("down 305 305 shift ctrl\nexpect level 1\n")) << ::testing::PrintToString(run.failures);
  EXPECT_TRUE(gLists.empty()) << "no row takes it in the idle state";
  setEditorState(7);
  EXPECT_TRUE(run.run("down 305 305 shift ctrl\n")) << ::testing::PrintToString(run.failures);
  ASSERT_EQ(gLists.size(), 1u);
  EXPECT_EQ(gLists[0].first, andGate);
  EXPECT_FALSE(gLists[0].second) << "to the list file";
  setEditorState(0);
}

TEST_F(RunGate, EndOfRunCommands) {
  ScriptRunner run(host, w);
  ui_SelectDocument(w, 9);
  EXPECT_TRUE(run.run("cmd 380\ncmd 381\n")) << ::testing::PrintToString(run.failures);
  EXPECT_TRUE(noted("sim_EndGatesDeep"));
  EXPECT_TRUE(noted("sim_EndGates"));
}

} // namespace
} // namespace editor_test
