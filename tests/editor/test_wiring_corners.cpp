// Wires drawn with corners: the corners the user pressed stay in the wire,
// which leaves and enters its pins along their sides, with routing off and
// on, begun at the output or at the input, and for a branch.
#include "fixture.h"

#include "editor/wiring.h"
#include "model/check.h"
#include "model/connections.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace editor_test {
namespace {

using namespace editor;

class WiringCorners : public EditorFixture {
protected:
  model::LogicRecord* logic = nullptr;
  model::GateRecord* a = nullptr;
  model::GateRecord* b = nullptr;
  model::GateRecord* c = nullptr;
  WorksheetWindowData* w = nullptr;
  int outX = 0, outY = 0, inX = 0, inY = 0;

  void SetUp() override {
    EditorFixture::SetUp();
    logic = showLogic("MAIN");
    a = make(logic, model::kKindAnd, 100, 100);
    b = make(logic, model::kKindAnd, 300, 200);
    c = make(logic, model::kKindAnd, 300, 350);
    ASSERT_TRUE(a && b && c);
    w = sheet();
    ctx().mainSlot = ui_TableOfMode(7);
    pin(a, false, outX, outY);
    pin(b, true, inX, inY);
  }
  void pin(model::GateRecord* g, bool input, int& x, int& y) {
    std::int16_t px, py;
    std::uint16_t side;
    ASSERT_TRUE(input ? model::gg_InputPinPos(g, 1, px, py, side) : model::gg_OutputPinPos(g, 1, px, py, side));
    x = g->X + px;
    y = g->Y + py;
  }
  static std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
  static std::vector<std::pair<int, int>> points(const model::WirePoint* p) {
    std::vector<std::pair<int, int>> out;
    for (; p; p = p->Next) out.emplace_back(p->X, p->Y);
    return out;
  }
  static bool has(const std::vector<std::pair<int, int>>& pts, int x, int y) {
    return std::find(pts.begin(), pts.end(), std::pair{x, y}) != pts.end();
  }
  void expectStraight() {
    model::CheckOptions straight;
    straight.wiresStraight = true;
    EXPECT_EQ(model::model_CheckLogic(*logic, straight), std::vector<std::string>{});
    for (model::GateRecord* g = logic->FirstGate; g; g = g->Next)
      for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i)
        for (const model::WirePoint* p = g->Inputs[i].Wire; p && p->Next; p = p->Next)
          EXPECT_TRUE(p->X == p->Next->X || p->Y == p->Next->Y)
              << "slanted segment " << p->X << "," << p->Y << " " << p->Next->X << "," << p->Next->Y;
  }
  std::string run(const std::string& script) {
    ScriptRunner r(host, w);
    r.run(script);
    return ::testing::PrintToString(r.failures);
  }
};

// A wire pressed at AND's output, two corners, then AND's input: the corners
// are in the saved wire, whichever end it was begun at, routing off and on.
TEST_F(WiringCorners, TheUsersCornersStay) {
  const int cx = 200;
  struct Case { const char* name; bool fromInput; std::uint8_t routing; };
  for (const Case& k : {Case{"from the output", false, 0}, Case{"from the input", true, 0},
                        Case{"routing on", false, 1}}) {
    SCOPED_TRACE(k.name);
    shellFake.route.onoff = k.routing;
    std::string script = k.fromInput ? "down " + at(inX, inY) + "\ndown " + at(cx, inY) + "\ndown " + at(cx, outY) +
                                           "\ndown " + at(outX, outY) + "\n"
                                     : "down " + at(outX, outY) + "\ndown " + at(cx, outY) + "\ndown " + at(cx, inY) +
                                           "\ndown " + at(inX, inY) + "\n";
    EXPECT_EQ(run(script + "expect state 0\n"), "{}");
    ASSERT_EQ(b->Inputs[0].Source, a);
    const auto pts = points(b->Inputs[0].Wire);
    EXPECT_TRUE(has(pts, cx, outY) && has(pts, cx, inY)) << ::testing::PrintToString(pts);
    EXPECT_EQ(pts.back(), (std::pair{inX, inY}));
    EXPECT_EQ(pts.front().second, outY) << "leaves the output along its side";
    expectStraight();
    // Taken away again for the next case.
    model::ge_ConnectPin(logic, b, 1, true);
  }
}

// With routing off a branch begun on an existing wire is shaped too: it
// starts on that wire and runs axis-parallel into its input.
TEST_F(WiringCorners, ABranchIsShapedWithRoutingOff) {
  shellFake.route.onoff = 0;
  ASSERT_EQ(run("down " + at(outX, outY) + "\ndown " + at(inX, inY) + "\nexpect state 0\n"), "{}");
  ASSERT_EQ(b->Inputs[0].Source, a);
  const auto trunk = points(b->Inputs[0].Wire);
  // A point inside the trunk's first horizontal run.
  ASSERT_GE(trunk.size(), 2u);
  const int jx = (trunk[0].first + trunk[1].first) / 2 / 5 * 5, jy = trunk[0].second;
  int cinX, cinY;
  pin(c, true, cinX, cinY);
  ASSERT_EQ(run("down " + at(jx, jy) + "\nexpect state 5\ndown " + at(cinX, cinY) + "\nexpect state 0\n"), "{}");
  ASSERT_EQ(c->Inputs[0].Source, a);
  EXPECT_EQ(c->Inputs[0].BranchOf, b);
  const auto branch = points(c->Inputs[0].Wire);
  ASSERT_GE(branch.size(), 3u) << "not a slanted two-point line: " << ::testing::PrintToString(branch);
  EXPECT_EQ(branch.front().second, jy) << "starts on the trunk";
  EXPECT_EQ(branch.back(), (std::pair{cinX, cinY}));
  expectStraight();
}

// Routing on, but the router cannot lay the wire (it leaves the point list
// as it was given): the wire keeps the user's corner and is made
// axis-parallel all the same; no slanted segment crosses the sheet.
TEST_F(WiringCorners, AWireTheRouterCannotLayStaysAxisParallel) {
  shellFake.route.onoff = 1;
  ctx().routeHook = [](model::WirePoint*&, int, int) {};
  const int cx = 200;
  EXPECT_EQ(run("down " + at(outX, outY) + "\ndown " + at(cx, outY) + "\ndown " + at(inX, inY) + "\nexpect state 0\n"),
            "{}");
  ASSERT_EQ(b->Inputs[0].Source, a);
  const auto pts = points(b->Inputs[0].Wire);
  EXPECT_TRUE(has(pts, cx, outY)) << ::testing::PrintToString(pts);
  EXPECT_EQ(pts.back(), (std::pair{inX, inY}));
  expectStraight();
}

// The end press on an input pin that lies on another connection's segment
// (the wiring's shaping rebuilds the connection nearest to the end point
// through it): both connections stay, each wire ends at its own input, every
// wire stays axis-parallel and the logic stays sound.
TEST_F(WiringCorners, EndingOnAConnectionRebuildsItThroughThePoint) {
  shellFake.route.onoff = 0;
  int cinX, cinY;
  pin(c, true, cinX, cinY);
  // A wire from A to C whose vertical run passes b's input pin.
  model::WirePoint* w1 = nullptr;
  auto add = [&](int x, int y) {
    model::WirePoint* p = nullptr;
    ASSERT_TRUE(model::mm_New(p));
    p->X = std::int16_t(x);
    p->Y = std::int16_t(y);
    model::WirePoint** at = &w1;
    while (*at) at = &(*at)->Next;
    *at = p;
  };
  ASSERT_EQ(cinX, inX) << "b and c in one column";
  add(outX, outY);
  add(inX, outY);
  add(cinX, cinY);
  ASSERT_TRUE(model::ge_ConnectGates(logic, c, 1, a, 1, nullptr, w1));
  model::GateRecord* d = make(logic, model::kKindAnd, 100, 300);
  int dX, dY;
  pin(d, false, dX, dY);
  EXPECT_EQ(run("down " + at(dX, dY) + "\ndown " + at(inX, inY) + "\nexpect state 0\n"), "{}");
  ASSERT_EQ(b->Inputs[0].Source, d);
  ASSERT_EQ(c->Inputs[0].Source, a) << "the other connection stays";
  EXPECT_EQ(points(b->Inputs[0].Wire).back(), (std::pair{inX, inY}));
  EXPECT_EQ(points(c->Inputs[0].Wire).back(), (std::pair{cinX, cinY}));
  expectStraight();
  for (const std::string& e : model::model_CheckDocument(*model::TemplateDocument)) ADD_FAILURE() << e;
}

} // namespace
} // namespace editor_test

namespace editor_test {
namespace {

// A wire laid onto a negated input ends 5 units out on the pin's side, where
// the negation circle ends and where the wire's end goes when the gate moves,
// with routing off and on and whichever end it was begun at.
TEST_F(WiringCorners, AWireOntoANegatedInputEndsOutsideItsCircle) {
  struct Case { const char* name; bool fromInput; std::uint8_t routing; };
  for (const Case& k : {Case{"from the output", false, 0}, Case{"from the input", true, 0},
                        Case{"routing on", false, 1}}) {
    SCOPED_TRACE(k.name);
    shellFake.route = {k.routing, 6, 1};
    ctx().mainSlot = ui_TableOfMode(3);
    EXPECT_EQ(run("down " + at(inX, inY) + " ctrl right\n"), "{}");
    ASSERT_TRUE(b->Inputs[0].Flags & model::kPinNegated);
    ctx().mainSlot = ui_TableOfMode(7);
    const std::string out = at(outX, outY), in = at(inX, inY);
    EXPECT_EQ(run(k.fromInput ? "down " + in + "\ndown " + out + "\n" : "down " + out + "\ndown " + in + "\n"), "{}");
    ASSERT_EQ(b->Inputs[0].Source, a);
    model::CheckOptions ends;
    ends.wiresAtPins = true;
    ends.wiresStraight = true;
    EXPECT_EQ(model::model_CheckLogic(*logic, ends), std::vector<std::string>{});
    const auto pts = points(b->Inputs[0].Wire);
    ASSERT_FALSE(pts.empty());
    EXPECT_EQ(pts.back(), std::make_pair(inX - 5, inY));
    // Negated back: the wire ends at the pin again; then the next case.
    ctx().mainSlot = ui_TableOfMode(3);
    EXPECT_EQ(run("down " + at(inX, inY) + " ctrl right\n"), "{}");
    EXPECT_EQ(points(b->Inputs[0].Wire).back(), std::make_pair(inX, inY));
    ASSERT_TRUE(model::ge_ConnectPin(logic, b, 1, true));
  }
}

} // namespace
} // namespace editor_test
