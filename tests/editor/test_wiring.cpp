#include "fixture.h"

#include "editor/wiring.h"
#include "model/check.h"

#include <algorithm>

namespace editor_test {
namespace {

using namespace editor;

class Wiring : public EditorFixture {
protected:
  model::LogicRecord* logic = nullptr;
  model::GateRecord* a = nullptr;
  model::GateRecord* b = nullptr;
  WorksheetWindowData* w = nullptr;
  int outX = 0, outY = 0, inX = 0, inY = 0, bOutX = 0, bOutY = 0;

  void SetUp() override {
    EditorFixture::SetUp();
    logic = showLogic("MAIN");
    a = make(logic, model::kKindAnd, 100, 100);
    b = make(logic, model::kKindAnd, 300, 200);
    ASSERT_TRUE(a && b);
    w = sheet();
    ctx().mainSlot = ui_TableOfMode(7);
    std::int16_t x, y;
    std::uint16_t side;
    ASSERT_TRUE(model::gg_OutputPinPos(a, 1, x, y, side));
    outX = a->X + x;
    outY = a->Y + y;
    ASSERT_TRUE(model::gg_InputPinPos(b, 1, x, y, side));
    inX = b->X + x;
    inY = b->Y + y;
    ASSERT_TRUE(model::gg_OutputPinPos(b, 1, x, y, side));
    bOutX = b->X + x;
    bOutY = b->Y + y;
  }
  long messages(const std::string& m) { return std::count(shellFake.calls.begin(), shellFake.calls.end(), m); }
  std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
};

TEST_F(Wiring, CornersArePulledOntoTheLineBelow15Units) {
  ScriptRunner run(host, w);
  ASSERT_TRUE(run.run("down " + at(outX, outY) + "\nexpect state 5\n")) << ::testing::PrintToString(run.failures);
  int lastX = wiring().lastX, lastY = wiring().lastY;
  ASSERT_TRUE(run.run("down " + at(lastX + 14, lastY - 60) + "\nexpect state 5\n"));
  EXPECT_EQ(wiring().lastX, lastX) << "14 off the vertical is pulled onto it";
  EXPECT_EQ(wiring().lastY, lastY - 60);
  ASSERT_TRUE(run.run("down " + at(lastX + 15, lastY - 120) + "\n"));
  EXPECT_EQ(wiring().lastY, lastY - 60) << "15 off is refused";
  // The end at the input connects with an axis-parallel wire.
  ASSERT_TRUE(run.run("down " + at(inX, inY) + "\nexpect state 0\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(b->Inputs[0].Source, a);
  ASSERT_NE(b->Inputs[0].Wire, nullptr);
  model::CheckOptions straight;
  straight.wiresStraight = true;
  EXPECT_EQ(model::model_CheckLogic(*logic, straight), std::vector<std::string>{});
  const model::WirePoint* last = b->Inputs[0].Wire;
  while (last->Next) last = last->Next;
  EXPECT_EQ(last->Y, inY) << "the wire enters the input along its side";
}

TEST_F(Wiring, SameDirectionEndIsRefusedOnceAndFreed) {
  ScriptRunner run(host, w);
  ASSERT_TRUE(run.run("down " + at(outX, outY) + "\n"));
  const int repaints = host.redraws + host.invalidations;
  ASSERT_TRUE(run.run("down " + at(bOutX, bOutY) + "\nexpect state 0\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(messages("msg 50051"), 1);
  EXPECT_EQ(b->Inputs[0].Source, nullptr);
  EXPECT_EQ(wiring().points, nullptr) << "the refused wire is freed";
  EXPECT_GT(host.redraws + host.invalidations, repaints) << "the sheet is redrawn instead of the freed wire";
  // The same click again: no message.
  run.run("down " + at(bOutX, bOutY) + "\n");
  EXPECT_EQ(messages("msg 50051"), 1);
}

TEST_F(Wiring, StartOnADrivingOutputIsRefused) {
  ScriptRunner run(host, w);
  ASSERT_TRUE(run.run("down " + at(outX, outY) + "\ndown " + at(inX, inY) + "\n"));
  ASSERT_EQ(b->Inputs[0].Source, a);
  ASSERT_TRUE(run.run("down " + at(inX, inY) + "\nexpect state 0\nexpect result 9\n"))
      << "an input that has a connection refuses the start";
}

// A wire drawn from an output on the top of its gate (an Input gate's) to an
// input level with the pin, or near it, runs axis-parallel from the pin.
TEST_F(Wiring, AWireFromATopOutputStaysAxisParallel) {
  int row = 0;
  for (int dy : {-5, 0, 5, 40}) {
    SCOPED_TRACE(dy);
    model::GateRecord* dest = make(logic, model::kKindAnd, 600, 300 + 120 * row);
    model::GateRecord* port = make(logic, model::kKindInput, 150, 300 + 120 * row++);
    ASSERT_TRUE(dest && port);
    std::int16_t x, y;
    std::uint16_t side;
    ASSERT_TRUE(model::gg_InputPinPos(dest, 1, x, y, side));
    const int ex = dest->X + x, ey = dest->Y + y;
    port->Y = std::int16_t(ey + dy);
    ASSERT_TRUE(model::gg_OutputPinPos(port, 1, x, y, side));
    ASSERT_EQ(side, model::kSideTop);
    const int sx = port->X + x, sy = port->Y + y;
    ctx().mainSlot = ui_TableOfMode(7);
    ScriptRunner run(host, w);
    ASSERT_TRUE(run.run("down " + at(sx, sy) + "\ndown " + at(ex, ey) + "\nexpect state 0\n"))
        << ::testing::PrintToString(run.failures);
    ASSERT_EQ(dest->Inputs[0].Source, port);
  }
  model::CheckOptions nets;
  nets.wiresStraight = nets.wiresAtPins = true;
  EXPECT_EQ(model::model_CheckLogic(*logic, nets), std::vector<std::string>{});
}

// A wire that brought its input gate's pins to the source's signal type is
// taken back with the types: Undo gives the gate back as it was.
TEST_F(Wiring, UndoOfAWireGivesBackTheSignalTypesItChanged) {
  a->Outputs[0].Type = 2;
  const std::uint8_t in1 = b->Inputs[0].Type, in2 = b->Inputs[1].Type, out = b->Outputs[0].Type;
  // A gate without inputs whose output type the wire settles: an Input gate
  // of open type feeding b's second input.
  model::GateRecord* port = make(logic, model::kKindInput, 150, 400);
  ASSERT_NE(port, nullptr);
  port->Outputs[0].Type = 18;
  model::CurrentDocument = model::TemplateDocument;
  ScriptRunner run(host, w);
  ASSERT_TRUE(run.run("down " + at(outX, outY) + "\ndown " + at(inX, inY) + "\nexpect state 0\n"));
  ASSERT_EQ(b->Inputs[0].Source, a);
  ASSERT_NE(b->Outputs[0].Type, out) << "the connection changed the gate's types";
  ASSERT_TRUE(run.run("cmd 256\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(b->Inputs[0].Source, nullptr);
  EXPECT_EQ(b->Inputs[0].Type, in1);
  EXPECT_EQ(b->Inputs[1].Type, in2);
  EXPECT_EQ(b->Outputs[0].Type, out);
  EXPECT_EQ(model::model_CheckLogic(*logic, {}), std::vector<std::string>{});
  // The open port joined to b's second input takes b's type; Undo gives the
  // open type back.
  std::int16_t px, py, qx, qy;
  std::uint16_t side;
  ASSERT_TRUE(model::gg_OutputPinPos(port, 1, px, py, side));
  ASSERT_TRUE(model::gg_InputPinPos(b, 2, qx, qy, side));
  ASSERT_TRUE(run.run("down " + at(port->X + px, port->Y + py) + "\ndown " + at(b->X + qx, b->Y + qy) +
                      "\nexpect state 0\n")) << ::testing::PrintToString(run.failures);
  ASSERT_EQ(b->Inputs[1].Source, port);
  ASSERT_NE(port->Outputs[0].Type, 18) << "the wire settled the port's type";
  ASSERT_TRUE(run.run("cmd 256\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(b->Inputs[1].Source, nullptr);
  EXPECT_EQ(port->Outputs[0].Type, 18);
}

// A wire made with the Connect tool, and one taken away with the Disconnect
// tool (a click on it, or a right press on its input pin), is an edit that
// Undo takes back: Undo gives the logic back as it was before.
TEST_F(Wiring, UndoTakesBackAWireMadeOrTakenAway) {
  ScriptRunner run(host, w);
  ASSERT_TRUE(run.run("down " + at(outX, outY) + "\ndown " + at(inX, inY) + "\nexpect state 0\n"));
  ASSERT_EQ(b->Inputs[0].Source, a);
  EXPECT_NE(model::TemplateDocument->UndoLogic, nullptr) << "the copy was taken before the wire";
  EXPECT_TRUE(host.menuEnabled[256]);
  ASSERT_TRUE(run.run("cmd 256\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(b->Inputs[0].Source, nullptr) << "Undo took the wire back";
  EXPECT_EQ(b->Inputs[0].Wire, nullptr);
  EXPECT_FALSE(host.menuEnabled[256]);
  EXPECT_EQ(model::model_CheckLogic(*logic, {}), std::vector<std::string>{});

  // The wire again, then taken away in Disconnect mode: by a click on its
  // middle, and by a right press on the input pin.
  for (const bool onPin : {false, true}) {
    SCOPED_TRACE(onPin ? "right press on the pin" : "click on the wire");
    ctx().mainSlot = ui_TableOfMode(7);
    ASSERT_TRUE(run.run("down " + at(outX, outY) + "\ndown " + at(inX, inY) + "\nexpect state 0\n"));
    ASSERT_EQ(b->Inputs[0].Source, a);
    const model::WirePoint* p = b->Inputs[0].Wire;
    ASSERT_TRUE(p && p->Next);
    const std::string where = onPin ? at(inX, inY) + " right" : at((p->X + p->Next->X) / 2, (p->Y + p->Next->Y) / 2);
    ctx().mainSlot = ui_TableOfMode(8);
    ASSERT_TRUE(run.run("down " + where + "\n")) << ::testing::PrintToString(run.failures);
    ASSERT_EQ(b->Inputs[0].Source, nullptr) << "the wire is gone";
    EXPECT_TRUE(host.menuEnabled[256]);
    ASSERT_TRUE(run.run("cmd 256\n")) << ::testing::PrintToString(run.failures);
    EXPECT_EQ(b->Inputs[0].Source, a) << "Undo gave the wire back";
    EXPECT_NE(b->Inputs[0].Wire, nullptr);
    EXPECT_EQ(model::model_CheckLogic(*logic, {}), std::vector<std::string>{});
    ctx().mainSlot = ui_TableOfMode(8);
    ASSERT_TRUE(run.run("down " + where + "\n"));
    ASSERT_EQ(b->Inputs[0].Source, nullptr);
  }
}

TEST(CornerShapes, EverySidePairLeavesAndEntersAlongItsSides) {
  for (int s = 1; s <= 4; ++s)
    for (int e = 1; e <= 4; ++e) {
      bool sh = s <= 2, eh = e <= 2;
      CornerShape want = sh ? (eh ? CornerShape::HVH : CornerShape::HV) : (eh ? CornerShape::VH : CornerShape::VHV);
      EXPECT_EQ(ws_CornerShape(s, e), want) << s << "," << e;
    }
}

TEST(AxisRule, Cases) {
  struct Case { int x, y; bool ok; int wx, wy; };
  for (Case c : {Case{0, 50, true, 0, 50}, Case{14, 50, true, 0, 50}, Case{15, 50, false, 15, 50},
                 Case{30, 30, true, 30, 30}, Case{50, 10, true, 50, 0}}) {
    int x = c.x, y = c.y;
    EXPECT_EQ(ws_MakeAxisParallel(0, 0, x, y, true), c.ok) << c.x << "," << c.y;
    if (c.ok) {
      EXPECT_EQ(std::pair(x, y), std::pair(c.wx, c.wy));
    }
  }
}

} // namespace
} // namespace editor_test
