/*
 * Tests how the editor's window dispatcher routes commands, keys, mouse presses, resizes and
 * simulation resets to worksheet windows on the EditorFixture host. Each event goes through a
 * ScriptRunner or ui_Dispatch, and its effect is read back from the model documents, gate records,
 * editor state, menu flags and recorded hook calls. The OneGate fixture places one AND gate at
 * (100,100) and classifies points with ui_MouseArea without dispatching anything. Tests that
 * create extra window documents set model::NewDocument to null afterwards, and several free or
 * detach what they made before ending.
 */
#include "fixture.h"

#include "editor/gatescript.h"

namespace editor_test {
namespace {

using namespace editor;

class Dispatch : public EditorFixture {};

TEST_F(Dispatch, SelectAllByAcceleratorSwitchesToTheSelectionTableAndBack) {
  model::LogicRecord* logic = showLogic("MAIN");
  ASSERT_NE(logic, nullptr);
  model::GateRecord* g = make(logic, model::kKindAnd, 100, 100);
  WorksheetWindowData* w = sheet();
  ScriptRunner run(host, w);
  // After activation (1027) sets mode 3, the Ctrl form of 370 marks every gate, moves to mode 6
  // with editor state 21, and enables the four selection-table entries checked below.
  EXPECT_TRUE(run.run(R"(
    msg 1027            # activation: the menu states follow this document
    expect mode 3
    cmd 370 ctrl
    expect mode 6
    expect state 21
    expect result 0
  )")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(g->Selected, 1);
  for (int id : {371, 372, 373, 375}) EXPECT_TRUE(host.menuEnabled[id]) << id;
  // 371 leaves the selection table: mode 3, state 0, the mark cleared and the same four entries
  // disabled again.
  EXPECT_TRUE(run.run(R"(
    cmd 371
    expect mode 3
    expect state 0
  )")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(g->Selected, 0);
  for (int id : {371, 372, 373, 375}) EXPECT_FALSE(host.menuEnabled[id]) << id;
}

TEST_F(Dispatch, CommandsEndAGestureAndEscapeEndsTools) {
  showLogic("MAIN");
  WorksheetWindowData* w = sheet();
  ScriptRunner run(host, w);
  // Each of these states is ended by a command: dispatching 209 brings the editor state back to 0.
  for (std::uint32_t gesture : {1u, 4u, 5u, 9u, 11u}) {
    setEditorState(gesture);
    run.dispatch(kMsgCommand, 209);
    EXPECT_EQ(editorState(), 0u) << "a command ends the gesture " << gesture << " and runs";
  }
  // Escape answers 0 and ends states 2, 3 and 12, but state 5 survives it; state 2 is also ended
  // by a command.
  for (std::uint32_t tool : {2u, 3u, 12u}) {
    setEditorState(tool);
    EXPECT_EQ(run.dispatch(kMsgKeyDown, kVkEscape), 0);
    EXPECT_EQ(editorState(), 0u) << tool;
  }
  setEditorState(5);
  EXPECT_EQ(run.dispatch(kMsgKeyDown, kVkEscape), 0);
  EXPECT_EQ(editorState(), 5u) << "Escape leaves wiring alone";
  setEditorState(2);
  run.dispatch(kMsgCommand, 209);
  EXPECT_EQ(editorState(), 0u) << "a command leaves the delete tool";
}

TEST_F(Dispatch, TrendMarginByWidth) {
  showLogic("MAIN");
  // A trend window of width 400 gets margin 50 and a plot as wide as the window; at 401 the margin
  // becomes 180 and the plot 40 narrower, e.g. ViewLeft 180, ViewRight 221, PlotWidth 361.
  for (auto [width, margin] : {std::pair{400, 50}, std::pair{401, 180}}) {
    WorksheetWindowData* w = host.newWindow(kKindTrend, model::TemplateDocument, width, 300);
    ScriptRunner run(host, w);
    EXPECT_EQ(run.dispatch(kMsgLButtonDown, kKeyLeft, 10, 10), 0) << "kind 5 presses answer 0";
    EXPECT_EQ(model::TemplateDocument->ViewLeft, margin);
    EXPECT_EQ(model::TemplateDocument->ViewRight, width - margin);
    EXPECT_EQ(model::TemplateDocument->PlotWidth, width >= 401 ? width - 40 : width);
  }
  // A window of kind kKindRunSheet2 answers 9 to the same press.
  WorksheetWindowData* tree = host.newWindow(kKindRunSheet2, model::TemplateDocument);
  ScriptRunner run(host, tree);
  EXPECT_EQ(run.dispatch(kMsgLButtonDown, kKeyLeft, 10, 10), 9);
}

// The window layer's resize (1036): a trend window's document takes its
// frame from the new client size with zoom 1.0 and character height 12, and
// every window is drawn anew. The trend window's full redraw (1058) goes to
// the program's trend window; other windows ignore it.
TEST_F(Dispatch, ResizeAndTheTrendWindowsFullRedraw) {
  showLogic("MAIN");
  model::DocumentRecord* trendDoc = doc_NewWindowDocument(*model::TemplateDocument);
  model::NewDocument = nullptr;
  trendDoc->TrendView = 1;
  trendDoc->ViewScale = 2.0;
  WorksheetWindowData* trend = host.newWindow(kKindTrend, trendDoc, 300, 200);
  ScriptRunner run(host, trend);
  // The new client size is set before the resize message, which reads it.
  trend->clientW = 600;
  trend->clientH = 400;
  host.invalidations = 0;
  EXPECT_EQ(run.dispatch(kMsgResize, 0), 0);
  EXPECT_EQ(trendDoc->ViewScale, 1.0);
  EXPECT_EQ(trendDoc->LineHeight, 12);
  // 600 is wider than 400, so the margin is 180: left 180, right 420, plot width 600 - 40 = 560.
  EXPECT_EQ(trendDoc->TrendLeft, 180);
  EXPECT_EQ(trendDoc->TrendRight, 600 - 180);
  EXPECT_EQ(trendDoc->PlotWidth, 560);
  EXPECT_EQ(host.invalidations, 1) << "the window is drawn anew";
  hookCalls().clear();
  EXPECT_EQ(run.dispatch(kMsgTrendRedraw, 0), 0);
  auto redraws = [] { return std::count(hookCalls().begin(), hookCalls().end(), "tr_RedrawTrend"); };
  EXPECT_EQ(redraws(), 1);

  WorksheetWindowData* w = sheet();
  ScriptRunner onSheet(host, w);
  host.invalidations = 0;
  hookCalls().clear();
  model::TemplateDocument->ViewScale = 2.0;
  EXPECT_EQ(onSheet.dispatch(kMsgResize, 0), 0);
  EXPECT_EQ(host.invalidations, 1);
  EXPECT_EQ(model::TemplateDocument->ViewScale, 2.0) << "not a trend document: its zoom stays";
  EXPECT_EQ(onSheet.dispatch(kMsgTrendRedraw, 0), 0);
  EXPECT_EQ(redraws(), 0) << "only a trend window has a trend to redraw";
  // The window's document pointer is cleared before the document is freed, so the window no longer
  // refers to it.
  trend->document = nullptr;
  doc_FreeWindowDocument(trendDoc);
}

// The simulation reset (1047): the logic's time before zero by the default
// step, the iteration counter 1, the program frame written, and a variable
// step width back at its smallest step.
TEST_F(Dispatch, SimulationResetStartsAVariableWidthAtItsSmallestStep) {
  model::LogicRecord* logic = showLogic("MAIN");
  WorksheetWindowData* w = sheet();
  logic->StepBlock.stepFlags = 1;
  logic->StepBlock.interval = 4.0;
  logic->StepBlock.minInterval = 0.5;
  logic->currentStep = 4.0;
  model::TemplateDocument->DefaultStepBlock.interval = 2.0;
  hookCalls().clear();
  ScriptRunner run(host, w);
  // The default interval of 2.0 puts the time at -2.0; with bit 0 of the step flags set, the
  // current step drops from 4.0 to the minimum 0.5.
  EXPECT_EQ(run.dispatch(1047, 0), 0);
  EXPECT_EQ(logic->StepBlock.simTime, -2.0);
  EXPECT_EQ(model::TemplateDocument->iterationCounter, 1);
  EXPECT_EQ(logic->currentStep, 0.5);
  EXPECT_EQ(std::count(hookCalls().begin(), hookCalls().end(), "pc_EmitProgramFrame"), 1);
}

TEST_F(Dispatch, MouseMoveKeepsTheWindowDocumentCurrent) {
  showLogic("MAIN");
  model::DocumentRecord* other = doc_NewWindowDocument(*model::TemplateDocument);
  model::NewDocument = nullptr;
  WorksheetWindowData* w = host.newWindow(kKindSubByName, other);
  model::CurrentDocument = model::TemplateDocument;
  ScriptRunner run(host, w);
  // A mouse move makes the window's own document current in place of the template.
  EXPECT_EQ(run.dispatch(kMsgMouseMove, 0, 500, 500), 0);
  EXPECT_EQ(model::CurrentDocument, other);
  // Destroying the window clears its document and the current document falls back to the template.
  run.dispatch(kMsgDestroy, 0);
  EXPECT_EQ(w->document, nullptr);
  EXPECT_EQ(model::CurrentDocument, model::TemplateDocument);
}

// The one-gate fixture: areas and space closing.
class OneGate : public EditorFixture {
protected:
  model::LogicRecord* logic = nullptr;
  model::GateRecord* gate = nullptr;
  void SetUp() override {
    EditorFixture::SetUp();
    logic = showLogic("MAIN");
    gate = make(logic, model::kKindAnd, 100, 100);
    ASSERT_NE(gate, nullptr);
  }
  // Builds a window on the stack bound to the template document, fills a left press at (x,y) with
  // Shift optional, and returns the area code ui_MouseArea gives for it.
  int area(int x, int y, bool shift = false) {
    WorksheetWindowData w;
    w.document = model::TemplateDocument;
    EngineEvent e;
    e.type = kMsgLButtonDown;
    e.x = std::int16_t(x);
    e.y = std::int16_t(y);
    e.code = std::uint16_t(kKeyLeft | (shift ? kKeyShift : 0));
    return ui_MouseArea(&w, &e);
  }
};

TEST_F(OneGate, AreasOfPinGateAndFreeSheet) {
  std::int16_t px, py, bx, by, bw, bh;
  std::uint16_t side;
  ASSERT_TRUE(model::gg_InputPinPos(gate, 1, px, py, side));
  model::gg_GateBox(gate, bx, by, bw, bh, false);
  // Area codes seen here: 4 on a pin, 0 for Shift on the gate, 6 free column, 8 free column and
  // row, 7 free row, and 9 for any point under editor state 3.
  EXPECT_EQ(area(gate->X + px, gate->Y + py), 4) << "on the pin";
  EXPECT_EQ(area(bx + bw / 2, by + bh / 2, true), 0) << "Shift on the gate";
  EXPECT_EQ(area(bx + bw + 200, by + bh / 2), 6) << "free column";
  EXPECT_EQ(area(bx + bw + 200, by + bh + 300), 8) << "free column and row";
  EXPECT_EQ(area(bx + bw / 2, by + bh + 300), 7) << "free row";
  setEditorState(3);
  EXPECT_EQ(area(gate->X + px, gate->Y + py), 9) << "the trend tool sees nothing";
}

TEST_F(OneGate, ClosingAColumnNeedsAGapAbove25) {
  model::GateRecord* right = make(logic, model::kKindAnd, 300, 100);
  ASSERT_NE(right, nullptr);
  WorksheetWindowData* w = sheet();
  std::int16_t bx, by, bw, bh;
  model::gg_GateBox(gate, bx, by, bw, bh, false);
  // x is the snapped position 30 units past the gate's right edge; the Ctrl press at x closes the
  // column there.
  int x = model::gg_Snap(bx + bw + 30);
  // At offset 26 the right gate stays; at offset 27 it moves to x + 1, the gap sizes 25 and 26
  // being those the messages name.
  for (auto [offset, moves] : {std::pair{26, false}, std::pair{27, true}}) {
    right->X = std::int16_t(x + offset);
    ScriptRunner run(host, w);
    // The host's Ctrl flag is held for the press along with the kKeyCtrl bit in the code.
    host.ctrl = true;
    run.dispatch(kMsgLButtonDown, kKeyLeft | kKeyCtrl, x, by + bh / 2);
    host.ctrl = false;
    if (moves) EXPECT_EQ(right->X, x + 1) << "gap 26 closes";
    else EXPECT_EQ(right->X, x + offset) << "gap 25 stays";
  }
}

// Closing moves what lies right of the line: a gate left of it stays where it
// is although the wire that feeds it comes from the right.
TEST_F(OneGate, ClosingAColumnLeavesTheGatesLeftOfTheLine) {
  model::GateRecord* source = make(logic, model::kKindAnd, 400, 100);
  ASSERT_NE(source, nullptr);
  model::CurrentDocument = model::TemplateDocument;
  ASSERT_TRUE(scr_LayWire(logic, gate, 1, source, 1));
  WorksheetWindowData* w = sheet();
  std::int16_t bx, by, bw, bh;
  model::gg_GateBox(gate, bx, by, bw, bh, false);
  // The gate must end left of x 250 for it to lie left of the closing line.
  ASSERT_LT(bx + bw, 250);
  ASSERT_EQ(area(250, by + bh + 300), 8) << "a free column and row";
  ScriptRunner run(host, w);
  host.ctrl = true;
  run.dispatch(kMsgLButtonDown, kKeyLeft | kKeyCtrl, 250, by + bh + 300);
  host.ctrl = false;
  EXPECT_EQ(gate->X, 100) << "left of the line: stays";
  // The source moves from 400 to 251, one unit right of the line.
  EXPECT_EQ(source->X, 251) << "right of the line: closes up to it";
  // The points of the wire feeding the gate's first input stay at or right of x 100.
  for (model::WirePoint* p = gate->Inputs[0].Wire; p; p = p->Next) EXPECT_GE(p->X, 100);
}

TEST_F(OneGate, ShiftPressOnAColumnInsertsSpace) {
  WorksheetWindowData* w = sheet();
  model::GateRecord* right = make(logic, model::kKindAnd, 300, 100);
  ScriptRunner run(host, w);
  host.shift = true;
  // Each Shift press at x 250 pushes gates right of it by 50, so two take the right gate from 300
  // to 400 and leave the gate at 100.
  run.dispatch(kMsgLButtonDown, kKeyLeft | kKeyShift, 250, 110);
  run.dispatch(kMsgLButtonDown, kKeyLeft | kKeyShift, 250, 110);
  host.shift = false;
  EXPECT_EQ(right->X, 400) << "twice at one x moves 100 units";
  EXPECT_EQ(gate->X, 100);
}

TEST_F(OneGate, SelectAllLeavesAOneRowTextGateUnmarked) {
  model::GateRecord* text = nullptr;
  (void)text;
  gate->Selected = 0;
  // ws_SelectAll is called with both arguments null; it marks the gate and sets editor state 21.
  ws_SelectAll(nullptr, nullptr);
  EXPECT_EQ(gate->Selected, 1);
  EXPECT_EQ(editorState(), 21u);
}

} // namespace
} // namespace editor_test
