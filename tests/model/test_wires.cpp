#include "fixture.h"

#include "model/check.h"

#include <cstdlib>
#include <vector>

namespace model::test {
namespace {

std::vector<std::pair<int, int>> points(const WirePoint* w) {
  std::vector<std::pair<int, int>> v;
  for (; w; w = w->Next) v.emplace_back(w->X, w->Y);
  return v;
}

WirePoint* build(std::initializer_list<std::pair<int, int>> pts) {
  WirePoint* head = nullptr;
  WirePoint* tail = nullptr;
  for (auto [x, y] : pts) {
    WirePoint* p = nullptr;
    EXPECT_TRUE(mm_New(p));
    p->X = std::int16_t(x);
    p->Y = std::int16_t(y);
    if (tail) tail->Next = p; else head = p;
    tail = p;
  }
  return head;
}

using Pts = std::vector<std::pair<int, int>>;

class Wires : public ModelFixture {};

TEST_F(Wires, MovingEnds) {
  WirePoint* w = build({{0, 0}, {0, 50}});
  ASSERT_TRUE(ge_MoveWireEnd(0, 80, w, false));
  EXPECT_EQ(points(w), (Pts{{0, 0}, {0, 80}})) << "straight down moves the end";
  ASSERT_TRUE(ge_MoveWireEnd(20, 80, w, false));
  EXPECT_EQ(points(w), (Pts{{0, 0}, {0, 80}, {20, 80}})) << "sideways adds a corner";
  ge_FreeWirePoints(w);

  WirePoint* d = build({{0, 0}, {10, 10}, {40, 10}});
  ASSERT_TRUE(ge_MoveWireEnd(5, 5, d, true));
  EXPECT_EQ(points(d), (Pts{{5, 5}, {10, 10}, {40, 10}})) << "along the diagonal the count stays";
  ge_FreeWirePoints(d);
  EXPECT_EQ(d, nullptr);

  WirePoint* e = nullptr;
  ASSERT_TRUE(ge_MoveWireEnd(7, 8, e, false));
  EXPECT_EQ(points(e), (Pts{{7, 8}}));
  ge_FreeWire(e, false);
  EXPECT_EQ(e, nullptr) << "removing the end of a one-point wire empties it";
}

TEST_F(Wires, CleanUp) {
  WirePoint* w = build({{0, 0}, {10, 0}, {20, 0}, {20, 30}, {20, 30}});
  ge_CleanUpWire(w);
  EXPECT_EQ(points(w), (Pts{{0, 0}, {20, 0}, {20, 30}}));
  ge_FreeWirePoints(w);
  WirePoint* r = build({{5, 5}, {5, 5}});
  ge_CleanUpWire(r);
  EXPECT_EQ(points(r), (Pts{{5, 5}}));
  ge_FreeWirePoints(r);
}

TEST_F(Wires, HandOverAndSegmentDrag) {
  LogicRecord* l = ge_NewLogic("W");
  shellFake.integers = {2, 2, 2};
  GateRecord* src = make(l, kKindAnd, 0, 0);      // output 1 at (30, 15)
  GateRecord* a = make(l, kKindAnd, 200, 5);      // input 1 at (200, 15)
  GateRecord* b = make(l, kKindAnd, 100, 90);     // input 1 at (100, 100)
  ASSERT_TRUE(ge_ConnectGates(l, a, 1, src, 1, nullptr, build({{30, 15}, {200, 15}})));
  ASSERT_TRUE(ge_ConnectGates(l, b, 1, src, 1, a, build({{80, 15}, {80, 100}, {100, 100}})));
  // Dragging the first segment of the branch keeps its junction on the parent.
  WirePoint*& bw = b->Inputs[0].Wire;
  ASSERT_TRUE(ge_RerouteWires(90, 0, src, a, b, bw, bw, l));
  EXPECT_EQ(points(bw), (Pts{{80, 15}, {90, 15}, {90, 100}, {100, 100}}));
  expectSound();
  // a loses its connection: b takes the route up to its junction.
  ASSERT_TRUE(ge_ConnectPin(l, a, 1, true));
  EXPECT_EQ(b->Inputs[0].Source, src);
  EXPECT_EQ(b->Inputs[0].BranchOf, nullptr);
  EXPECT_EQ(points(bw).front(), (std::pair<int, int>{30, 15}));
  EXPECT_EQ(a->Inputs[0].Wire, nullptr);
  expectSound();
}

// A segment that starts or ends inside a straight run (a point in the middle
// of the run) or next to a 45-degree stretch is dragged with a square jog:
// the rest stays, no stretch becomes slanted, and the wire keeps both ends.
TEST_F(Wires, DraggingASegmentInsideAStraightRunKeepsTheRunStraight) {
  struct Case {
    Pts wire;
    int segment;   // index of the segment's first point
    int x, y;
  };
  const Case cases[] = {
      {{{170, 120}, {350, 120}, {570, 120}, {570, 150}}, 1, 0, 90},
      {{{100, 100}, {100, 200}, {300, 200}, {400, 200}}, 1, 0, 250},
      {{{100, 100}, {100, 150}, {100, 250}, {100, 300}, {200, 300}}, 1, 60, 0},
      {{{755, 835}, {755, 230}, {370, 230}, {365, 235}, {365, 250}, {400, 250}}, 1, 0, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.wire));
    WirePoint* w = nullptr;
    for (auto [x, y] : c.wire) {
      WirePoint** tail = &w;
      while (*tail) tail = &(*tail)->Next;
      ASSERT_TRUE(mm_New(*tail));
      (*tail)->X = std::int16_t(x);
      (*tail)->Y = std::int16_t(y);
    }
    WirePoint* seg = w;
    for (int i = 0; i < c.segment; ++i) seg = seg->Next;
    ASSERT_TRUE(ge_RerouteWires(c.x, c.y, nullptr, nullptr, nullptr, seg, w, nullptr));
    const Pts p = points(w);
    EXPECT_EQ(p.front(), c.wire.front());
    EXPECT_EQ(p.back(), c.wire.back());
    for (std::size_t i = 1; i < p.size(); ++i) {
      const int dx = std::abs(p[i].first - p[i - 1].first), dy = std::abs(p[i].second - p[i - 1].second);
      EXPECT_TRUE(dx == 0 || dy == 0 || dx == dy) << ::testing::PrintToString(p);
    }
    bool moved = false;
    for (auto [x, y] : p) moved |= c.x ? x == c.x : y == c.y;
    EXPECT_TRUE(moved) << ::testing::PrintToString(p);
    ge_FreeWirePoints(w);
  }
}

// A branch of one point (its input pin lies on the net) whose net moved
// away keeps its end at the pin and reaches the net square.
TEST_F(Wires, KeepingANetGivesABranchOfOnePointAWayToItsParent) {
  LogicRecord* l = ge_NewLogic("N");
  shellFake.integers = {2, 2, 2, 2, 2, 2};
  GateRecord* s = make(l, kKindAnd, 0, 0);        // output (30, 15)
  GateRecord* d = make(l, kKindAnd, 300, 210);    // input 1 (300, 220)
  GateRecord* e = make(l, kKindAnd, 200, 290);    // input 1 (200, 300)
  ASSERT_TRUE(ge_ConnectGates(l, d, 1, s, 1, nullptr, build({{30, 15}, {150, 15}, {150, 220}, {300, 220}})));
  ASSERT_TRUE(ge_ConnectGates(l, e, 1, s, 1, d, build({{200, 300}})));
  ASSERT_TRUE(ge_KeepBranchesOnNet(l, s, 1));
  CheckOptions nets;
  nets.branchesOnParents = nets.wiresStraight = nets.wiresAtPins = true;
  EXPECT_EQ(model_CheckLogic(*l, nets), std::vector<std::string>{}) << ::testing::PrintToString(points(e->Inputs[0].Wire));
  EXPECT_EQ(points(e->Inputs[0].Wire).back(), (std::pair<int, int>{200, 300}));
  expectSound();
}

TEST_F(Wires, PlaceEndAtNegatedPin) {
  LogicRecord* l = ge_NewLogic("N");
  shellFake.integers = {2, 2};
  GateRecord* s = make(l, kKindAnd, 0, 0);
  GateRecord* d = make(l, kKindAnd, 100, 0);
  ASSERT_TRUE(ge_ConnectGates(l, d, 2, s, 1, nullptr, build({{30, 15}, {60, 15}, {60, 20}, {100, 20}})));
  ASSERT_TRUE(ge_NegatePin(l, d, 2, true));
  EXPECT_EQ(points(d->Inputs[1].Wire).back(), (std::pair<int, int>{95, 20}));
  EXPECT_EQ(d->Inputs[1].Flags, 3);
  ASSERT_TRUE(ge_NegatePin(l, d, 2, true));
  EXPECT_EQ(d->Inputs[1].Flags, 0) << "negating twice restores both bits";
  EXPECT_EQ(points(d->Inputs[1].Wire).back(), (std::pair<int, int>{100, 20}));
  expectSound();
}

// A wire that comes into its pin across the pin's side (a vertical last
// stretch into a left pin) keeps every stretch straight when the pin is
// negated and its end steps 5 units out, and when the negation goes again.
TEST_F(Wires, NegatingAPinKeepsAWireThatComesInAcrossItsSideStraight) {
  LogicRecord* l = ge_NewLogic("N");
  shellFake.integers = {2, 2};
  GateRecord* s = make(l, kKindAnd, 0, 0);
  GateRecord* d = make(l, kKindAnd, 100, 0);
  ASSERT_TRUE(ge_ConnectGates(l, d, 2, s, 1, nullptr, build({{30, 15}, {100, 15}, {100, 80}, {100, 20}})));
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(ge_NegatePin(l, d, 2, true));
    const Pts p = points(d->Inputs[1].Wire);
    EXPECT_EQ(p.back(), (std::pair<int, int>{k == 0 ? 95 : 100, 20}));
    for (std::size_t i = 1; i < p.size(); ++i)
      EXPECT_TRUE(p[i].first == p[i - 1].first || p[i].second == p[i - 1].second) << i;
    for (std::size_t i = 1; i < p.size(); ++i) EXPECT_NE(p[i], p[i - 1]) << "no point twice";
  }
  CheckOptions nets;
  nets.wiresStraight = nets.wiresAtPins = true;
  EXPECT_EQ(model_CheckLogic(*l, nets), std::vector<std::string>{});
  expectSound();
}

// A branch whose junction is the output pin itself, while its parent starts
// 5 units out of the pin (as a coloured wire drawn by hand does), is put onto
// its parent, with its first stretch kept straight.
TEST_F(Wires, KeepingANetPutsABranchAtTheOutputPinOntoItsParent) {
  LogicRecord* l = ge_NewLogic("N");
  shellFake.integers = {2, 2, 2, 2, 2, 2};
  GateRecord* s = make(l, kKindAnd, 0, 0);
  GateRecord* d = make(l, kKindAnd, 100, 0);
  GateRecord* e = make(l, kKindAnd, 100, 100);
  std::int16_t x, y;
  std::uint16_t side;
  ASSERT_TRUE(gg_OutputPinPos(s, 1, x, y, side));
  ASSERT_EQ((std::pair<int, int>{x, y}), (std::pair<int, int>{30, 15}));
  ASSERT_TRUE(ge_ConnectGates(l, d, 2, s, 1, nullptr, build({{35, 15}, {60, 15}, {60, 20}, {100, 20}})));
  ASSERT_TRUE(ge_ConnectGates(l, e, 2, s, 1, d, build({{30, 15}, {30, 120}, {100, 120}})));
  CheckOptions nets;
  nets.branchesOnParents = nets.wiresStraight = true;
  ASSERT_EQ(model_CheckLogic(*l, nets).size(), 1u) << "the branch starts off its parent";
  ASSERT_TRUE(ge_KeepBranchesOnNet(l, s, 1));
  EXPECT_EQ(model_CheckLogic(*l, nets), std::vector<std::string>{}) << ::testing::PrintToString(points(e->Inputs[1].Wire));
  EXPECT_EQ(points(e->Inputs[1].Wire).back(), (std::pair<int, int>{100, 120}));
  EXPECT_EQ(e->Inputs[1].BranchOf, d);
  expectSound();
}

} // namespace
} // namespace model::test
