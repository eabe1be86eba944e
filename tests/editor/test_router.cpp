/*
 * Tests the wire router: each test places gates on the MAIN logic, joins an output pin to an input
 * pin with ge_ConnectGates and a point list, then reroutes that input's wire with route_Connection
 * and checks the polyline it leaves. The Router fixture turns gate-relative pin offsets into sheet
 * positions and builds linked point lists. It also checks results: segments must be orthogonal,
 * must miss other gates' rectangles, and the number of bends is counted. Every helper that edits
 * the model first makes TemplateDocument the current document. SetUp fixes the shell fake's route
 * options, which single tests then change field by field.
 */
#include "fixture.h"

#include "editor/router.h"
#include "model/check.h"
#include "model/connections.h"
#include "model/wires.h"

#include <sstream>

namespace editor_test {
namespace {

using namespace editor;
using model::GateRecord;
using model::WirePoint;

class Router : public EditorFixture {
protected:
  model::LogicRecord* logic = nullptr;
  void SetUp() override {
    EditorFixture::SetUp();
    logic = showLogic("MAIN");
    shellFake.route = {1, 6, 1};
  }
  void TearDown() override {
    // Restoring the cell limit to 0 keeps a limit set by one test, such as 16 in
    // RefusedGridLeavesTheWire, from reaching the next test.
    route_SetCellLimit(0);
    EditorFixture::TearDown();
  }
  // Pin functions give an offset from the gate's origin, so the gate's X and Y are added to get
  // sheet coordinates; the side result is not used.
  void pin(GateRecord* g, unsigned n, bool input, int& x, int& y) {
    std::int16_t px, py;
    std::uint16_t side;
    if (input) model::gg_InputPinPos(g, n, px, py, side);
    else model::gg_OutputPinPos(g, n, px, py, side);
    x = g->X + px;
    y = g->Y + py;
  }
  WirePoint* points(std::vector<std::pair<int, int>> pts) {
    WirePoint* head = nullptr;
    // tail always points at the link still to be filled, so each point is appended in order with
    // no special case for the first; an empty list returns nullptr.
    WirePoint** tail = &head;
    for (auto [x, y] : pts) {
      WirePoint* p = nullptr;
      EXPECT_TRUE(model::mm_New(p));
      p->X = std::int16_t(x);
      p->Y = std::int16_t(y);
      *tail = p;
      tail = &p->Next;
    }
    return head;
  }
  // Builds the wire from a's output pin 1 to b's input k, with any middle points between the two
  // ends; branch names the gate whose wire this one branches from.
  void connect(GateRecord* a, GateRecord* b, unsigned k, GateRecord* branch = nullptr,
               std::vector<std::pair<int, int>> middle = {}) {
    int sx, sy, ex, ey;
    pin(a, 1, false, sx, sy);
    pin(b, k, true, ex, ey);
    std::vector<std::pair<int, int>> pts{{sx, sy}};
    pts.insert(pts.end(), middle.begin(), middle.end());
    pts.push_back({ex, ey});
    model::CurrentDocument = model::TemplateDocument;
    ASSERT_TRUE(model::ge_ConnectGates(logic, b, k, a, 1, branch, points(pts)));
  }
  static std::string text(const WirePoint* w) {
    std::ostringstream out;
    for (; w; w = w->Next) out << w->X << "," << w->Y << " ";
    return out.str();
  }
  // k is 1-based, so input k is Inputs[k - 1]; the input's wire head is what gets rerouted.
  bool route(GateRecord* b, unsigned k, int interactive = 0) {
    model::CurrentDocument = model::TemplateDocument;
    return route_Connection(b->Inputs[k - 1].Wire, 1, interactive);
  }
  static bool orthogonal(const WirePoint* w) {
    // A segment is orthogonal when its ends share X or Y, e.g. 10,20 to 10,50 passes while 10,20
    // to 30,50 fails; an empty or one-point list passes.
    for (; w && w->Next; w = w->Next)
      if (w->X != w->Next->X && w->Y != w->Next->Y) return false;
    return true;
  }
  // No segment runs through the inside of a gate other than its ends' gates.
  bool avoids(const WirePoint* w, GateRecord* except1, GateRecord* except2) {
    for (GateRecord* g = logic->FirstGate; g; g = g->Next) {
      if (g == except1 || g == except2 || g->Kind == model::kKindText) continue;
      std::int16_t x, y, gw, gh;
      model::gg_GateRect(g, x, y, gw, gh, false);
      for (const WirePoint* p = w; p && p->Next; p = p->Next) {
        int lx = std::min(p->X, p->Next->X), hx = std::max(p->X, p->Next->X);
        int ly = std::min(p->Y, p->Next->Y), hy = std::max(p->Y, p->Next->Y);
        // The comparisons are strict, so a segment lying along a gate's edge does not count as
        // inside. For a gate at x 200 with width 40, a vertical segment at x 200 has hx 200, which
        // is not greater than 200.
        if (hx > x && lx < x + gw && hy > y && ly < y + gh) return false;
      }
    }
    return true;
  }
  // The two end points are not bends, so a straight two-point wire gives 0.
  unsigned bends(const WirePoint* w) { return model::wirePointCount(w) - 2; }
};

TEST_F(Router, FreeLineStaysStraight) {
  GateRecord* a = make(logic, model::kKindAnd, 100, 100);
  GateRecord* b = make(logic, model::kKindOr, 300, 100);
  int sx, sy, ex, ey;
  pin(a, 1, false, sx, sy);
  pin(b, 1, true, ex, ey);
  // Shifts b by the difference of the pin heights so both pins share one horizontal line; with sy
  // 115 and ey 110, b moves down 5.
  b->Y = std::int16_t(b->Y + (sy - ey));
  connect(a, b, 1);
  ASSERT_TRUE(route(b, 1)) << text(b->Inputs[0].Wire);
  const WirePoint* w = b->Inputs[0].Wire;
  EXPECT_TRUE(orthogonal(w)) << text(w);
  EXPECT_EQ(bends(w), 0u) << text(w);
  EXPECT_EQ(model::model_CheckLogic(*logic), std::vector<std::string>{});
}

// Gates off the 5-unit grid: the search runs on the grid, and the wire's
// ends are joined back to the pins (a short square jog where a pin lies off
// the grid line), whether the wire is routed where it was drawn or after a
// gate moved.
TEST_F(Router, WireEndsStayOnPinsOffTheGrid) {
  struct Case {
    int ax, ay, bx, by;
  };
  // Each case puts one or both gates off multiples of 5, e.g. 101,100 and 302,163.
  const Case cases[] = {{100, 100, 300, 160}, {101, 100, 302, 163}, {103, 104, 301, 141}, {100, 102, 304, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ax) + "," + std::to_string(c.ay) + " " + std::to_string(c.bx) + "," +
                 std::to_string(c.by));
    while (logic->FirstGate) model::ge_DeleteGate(logic, logic->FirstGate);
    GateRecord* a = make(logic, model::kKindAnd, c.ax, c.ay);
    GateRecord* b = make(logic, model::kKindOr, c.bx, c.by);
    connect(a, b, 1);
    route(b, 1);
    model::CheckOptions nets;
    nets.wiresAtPins = nets.wiresStraight = true;
    EXPECT_EQ(model::model_CheckLogic(*logic, nets), std::vector<std::string>{}) << "routed";
    model::CurrentDocument = model::TemplateDocument;
    // Each move redraws the wire, and the same checks run after the source moves and again after
    // the destination moves.
    ASSERT_TRUE(model::ge_MoveGateRedraw(logic, a, a->X + 35, a->Y + 20));
    EXPECT_EQ(model::model_CheckLogic(*logic, nets), std::vector<std::string>{}) << "the source moved";
    ASSERT_TRUE(model::ge_MoveGateRedraw(logic, b, b->X - 40, b->Y + 15));
    EXPECT_EQ(model::model_CheckLogic(*logic, nets), std::vector<std::string>{}) << "the destination moved";
  }
  EXPECT_EQ(model::model_CheckLogic(*logic), std::vector<std::string>{});
}

TEST_F(Router, GateBetweenGivesTwoBendsAroundIt) {
  GateRecord* a = make(logic, model::kKindAnd, 100, 100);
  GateRecord* c = make(logic, model::kKindCounter, 200, 90);
  GateRecord* b = make(logic, model::kKindOr, 320, 100);
  int sx, sy, ex, ey;
  pin(a, 1, false, sx, sy);
  pin(b, 1, true, ex, ey);
  // After the alignment, the counter at 200,90 stands on the straight line between the pins, so
  // the route must bend around it.
  b->Y = std::int16_t(b->Y + (sy - ey));
  connect(a, b, 1);
  ASSERT_TRUE(route(b, 1)) << text(b->Inputs[0].Wire);
  const WirePoint* w = b->Inputs[0].Wire;
  EXPECT_TRUE(orthogonal(w)) << text(w);
  EXPECT_TRUE(avoids(w, a, b)) << text(w);
  EXPECT_GE(bends(w), 2u) << text(w);
  EXPECT_LE(bends(w), 4u) << text(w);
  (void)c;
  // The same input gives the same output.
  std::string first = text(w);
  // The wire is replaced by a fresh two-point line between the same pins; routing it again must
  // give identical text.
  model::ge_FreeWirePoints(b->Inputs[0].Wire);
  pin(a, 1, false, sx, sy);
  pin(b, 1, true, ex, ey);
  b->Inputs[0].Wire = points({{sx, sy}, {ex, ey}});
  ASSERT_TRUE(route(b, 1));
  EXPECT_EQ(text(b->Inputs[0].Wire), first);
}

TEST_F(Router, StraightEndsAreNotRerouted) {
  GateRecord* a = make(logic, model::kKindAnd, 100, 100);
  GateRecord* b = make(logic, model::kKindOr, 300, 200);
  int sx, sy, ex, ey;
  pin(a, 1, false, sx, sy);
  pin(b, 1, true, ex, ey);
  // Both corners at x 200 make the drawn wire already square, so route succeeds and leaves it
  // unchanged.
  connect(a, b, 1, nullptr, {{200, sy}, {200, ey}});
  std::string before = text(b->Inputs[0].Wire);
  EXPECT_TRUE(route(b, 1));
  EXPECT_EQ(text(b->Inputs[0].Wire), before);
}

TEST_F(Router, RefusedGridLeavesTheWire) {
  GateRecord* a = make(logic, model::kKindAnd, 100, 100);
  GateRecord* b = make(logic, model::kKindOr, 300, 200);
  connect(a, b, 1);
  std::string before = text(b->Inputs[0].Wire);
  // With only 16 cells allowed, the route fails and the wire keeps its old points.
  route_SetCellLimit(16);
  EXPECT_FALSE(route(b, 1));
  EXPECT_EQ(text(b->Inputs[0].Wire), before);
}

TEST_F(Router, NodeOutsideTheRangeActsAsItsBound) {
  // Each call builds the same layout and routes with the given node value. It then deletes every
  // gate and resets EditInstances, so the next call starts from the same state.
  auto routed = [&](std::int16_t node) {
    GateRecord* a = make(logic, model::kKindAnd, 100, 100);
    make(logic, model::kKindCounter, 200, 90);
    GateRecord* b = make(logic, model::kKindOr, 320, 160);
    connect(a, b, 1);
    shellFake.route.node = node;
    route(b, 1);
    std::string t = text(b->Inputs[0].Wire);
    while (logic->FirstGate) model::ge_DeleteGate(logic, logic->FirstGate);
    model::EditInstances(*model::TemplateDocument) = logic->FirstInstance;
    return t;
  };
  // Node 2 routes like 4 and node 12 like 9.
  EXPECT_EQ(routed(2), routed(4));
  EXPECT_EQ(routed(12), routed(9));
}

TEST_F(Router, TextGatesAreObstaclesOnlyWithoutCrosstext) {
  auto routed = [&](std::uint8_t crosstext) {
    GateRecord* a = make(logic, model::kKindAnd, 100, 100);
    shellFake.texts.push_back({true, "a note that stands in the way"});
    GateRecord* t = make(logic, model::kKindText, 170, 100);
    GateRecord* b = make(logic, model::kKindOr, 420, 100);
    int sx, sy, ex, ey;
    pin(a, 1, false, sx, sy);
    pin(b, 1, true, ex, ey);
    b->Y = std::int16_t(b->Y + (sy - ey));
    // The text's top sits 5 above the pin line, so the straight wire crosses it.
    t->Y = std::int16_t(sy - 5);
    connect(a, b, 1);
    shellFake.route.crosstext = crosstext;
    route(b, 1);
    unsigned n = bends(b->Inputs[0].Wire);
    while (logic->FirstGate) model::ge_DeleteGate(logic, logic->FirstGate);
    model::EditInstances(*model::TemplateDocument) = logic->FirstInstance;
    return n;
  };
  // With crosstext 1 the wire runs straight across the text; with 0 it must bend around it.
  EXPECT_EQ(routed(1), 0u) << "straight across the text";
  EXPECT_GE(routed(0), 2u) << "around the text";
}

TEST_F(Router, BranchEndsOnItsNet) {
  GateRecord* a = make(logic, model::kKindAnd, 100, 100);
  GateRecord* b = make(logic, model::kKindOr, 400, 100);
  GateRecord* c = make(logic, model::kKindOr, 400, 300);
  int sx, sy, ex, ey;
  pin(a, 1, false, sx, sy);
  pin(b, 1, true, ex, ey);
  b->Y = std::int16_t(b->Y + (sy - ey));
  connect(a, b, 1);
  // The branch starts in the middle of a's wire to b.
  pin(c, 1, true, ex, ey);
  model::CurrentDocument = model::TemplateDocument;
  // The branch starts at 250,sy, which lies on a's horizontal wire to b.
  ASSERT_TRUE(model::ge_ConnectGates(logic, c, 1, a, 1, b, points({{250, sy}, {ex, ey}})));
  ASSERT_TRUE(route(c, 1)) << text(c->Inputs[0].Wire);
  const WirePoint* w = c->Inputs[0].Wire;
  EXPECT_TRUE(orthogonal(w)) << text(w);
  // Routing must keep the branch's first point on the net's line at sy.
  EXPECT_EQ(w->Y, sy) << "the branch starts on the net " << text(w);
  EXPECT_EQ(c->Inputs[0].BranchOf, b);
  EXPECT_EQ(model::model_CheckLogic(*logic), std::vector<std::string>{});
}

TEST_F(Router, ClearanceOneFindsANarrowPassage) {
  // Two blocks leave a passage of one free cell between their fences.
  GateRecord* a = make(logic, model::kKindAnd, 100, 200);
  GateRecord* b = make(logic, model::kKindOr, 500, 200);
  int sx, sy, ex, ey;
  pin(a, 1, false, sx, sy);
  pin(b, 1, true, ex, ey);
  b->Y = std::int16_t(b->Y + (sy - ey));
  connect(a, b, 1);
  EXPECT_TRUE(route(b, 1)) << text(b->Inputs[0].Wire);
  EXPECT_TRUE(orthogonal(b->Inputs[0].Wire));
}

TEST_F(Router, IsEnabledIsAlwaysFalse) {
  // route_IsEnabled is expected to return false even with onoff set to 1.
  shellFake.route.onoff = 1;
  EXPECT_FALSE(route_IsEnabled());
}

} // namespace
} // namespace editor_test
