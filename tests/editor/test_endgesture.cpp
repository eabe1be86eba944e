// A menu command in the middle of a gesture: the gesture ends as if it had
// not been begun, and the command runs.
#include "fixture.h"

#include "display/viewport.h"
#include "editor/gestures.h"
#include "editor/titles.h"
#include "editor/wiring.h"
#include "recorder/trend.h"

namespace editor_test {
namespace {

using namespace editor;

class EndGesture : public EditorFixture {
protected:
  model::LogicRecord* logic = nullptr;
  model::GateRecord* a = nullptr;
  model::GateRecord* b = nullptr;
  WorksheetWindowData* w = nullptr;

  void SetUp() override {
    EditorFixture::SetUp();
    logic = showLogic("MAIN");
    a = make(logic, model::kKindAnd, 100, 100);
    b = make(logic, model::kKindAnd, 300, 200);
    ASSERT_TRUE(a && b);
    w = sheet();
  }
  int gates() const {
    int n = 0;
    for (model::GateRecord* g = logic->FirstGate; g; g = g->Next) ++n;
    return n;
  }
  std::string pin(model::GateRecord* g, bool input) {
    std::int16_t x, y;
    std::uint16_t side;
    EXPECT_TRUE(input ? model::gg_InputPinPos(g, 1, x, y, side) : model::gg_OutputPinPos(g, 1, x, y, side));
    return std::to_string(g->X + x) + " " + std::to_string(g->Y + y);
  }
};

// A command while a wire is drawn: the wire is dropped, no connection is
// made, the state is idle for the command.
TEST_F(EndGesture, AWireBeingDrawnIsDroppedAndTheCommandRuns) {
  ctx().mainSlot = ui_TableOfMode(7);
  ScriptRunner run(host, w);
  ASSERT_TRUE(run.run("down " + pin(a, false) + "\nexpect state 5\ndown 200 100\nexpect state 5\n"))
      << ::testing::PrintToString(run.failures);
  ASSERT_NE(wiring().points, nullptr);
  run.dispatch(kMsgCommand, 209);
  EXPECT_EQ(editorState(), 0u);
  EXPECT_EQ(wiring().points, nullptr) << "the corners of the dropped wire are freed";
  EXPECT_EQ(b->Inputs[0].Source, nullptr);
  EXPECT_EQ(a->Inputs[0].Source, nullptr);
}

// A gate inserted by Insert Block follows the mouse; a command removes it
// again before it runs: the logic holds what it held before.
TEST_F(EndGesture, AGateBeingPlacedIsNotPlaced) {
  const int before = gates();
  host.blockPicks.answers = {"And"};
  shellFake.integers = {2};
  ScriptRunner run(host, w);
  ASSERT_EQ(run.dispatch(kMsgCommand, 237), 4) << "the gate follows the mouse";
  ASSERT_EQ(editorState(), 9u);
  EXPECT_EQ(gates(), before + 1) << "the gate to place is in the logic while it follows";
  run.dispatch(kMsgCommand, 370);
  EXPECT_EQ(gates(), before);
  EXPECT_EQ(model::TemplateDocument->PendingGate, nullptr);
  EXPECT_EQ(w->drag, nullptr) << "the window no longer follows the mouse";
  EXPECT_EQ(a->Selected, 1) << "Select All ran";
}

// A gate lifted by a press goes back where it was.
TEST_F(EndGesture, ALiftedGateGoesBack) {
  ScriptRunner run(host, w);
  ASSERT_TRUE(run.run("down 105 105\nexpect state 1\n")) << ::testing::PrintToString(run.failures);
  EXPECT_NE(a->X, 100) << "parked while it follows the mouse";
  run.dispatch(kMsgCommand, 370);
  EXPECT_EQ(editorState(), 21u) << "Select All ran";
  EXPECT_EQ(a->X, 100);
  EXPECT_EQ(a->Y, 100);
  EXPECT_EQ(w->drag, nullptr);
}

// The whole sheet being shifted: a command ends the shift, and the status
// line shows the document's title again, as after a shift let go.
TEST_F(EndGesture, ASheetShiftEndedShowsTheTitleAgain) {
  rec::rs_UnitInitTitle();
  model::TemplateDocument->EditView = 1;
  host.language[1007] = "Edit: ";
  de_RefreshAllLevels(w);
  const std::string shown = disp::ui_StatusText();
  ASSERT_EQ(shown, rec::rs_Title() + "Edit: MAIN");
  ScriptRunner run(host, w);
  ASSERT_TRUE(run.run("down 600 500\nexpect state 11\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(disp::ui_StatusText(), rec::rs_Title()) << "no title while the sheet is shifted";
  run.dispatch(kMsgCommand, 370);
  EXPECT_EQ(disp::ui_StatusText(), shown);
  EXPECT_EQ(a->X, 100) << "nothing moved";
}

} // namespace
} // namespace editor_test
