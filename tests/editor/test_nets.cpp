// Nets stay whole through the editing gestures: after a gate move or a
// segment drag every branch still starts on a wire of its net, every stretch
// is axis-parallel or 45 degrees, and every wire ends at its pin.
#include "fixture.h"
#include "script_fixture.h"

#include "editor/hooks.h"
#include "editor/router.h"
#include "editor/tables.h"
#include "model/connections.h"
#include "model/wires.h"

#include <sstream>
#include <utility>
#include <vector>

namespace editor_test {
namespace {

using model::GateRecord;
using model::InputPin;
using model::WirePoint;
using Points = std::vector<std::pair<int, int>>;

constexpr std::uint8_t kSquare = 38;
constexpr std::uint8_t kAnaConstant = 51;

bool onSegment(const WirePoint* a, const WirePoint* b, int x, int y) {
  const int lx = std::min(a->X, b->X), hx = std::max(a->X, b->X);
  const int ly = std::min(a->Y, b->Y), hy = std::max(a->Y, b->Y);
  if (x < lx || x > hx || y < ly || y > hy) return false;
  if (a->X == b->X || a->Y == b->Y) return true;
  return (x - a->X) * (b->Y - a->Y) == (y - a->Y) * (b->X - a->X);
}

std::string text(const WirePoint* w) {
  std::ostringstream o;
  for (; w; w = w->Next) o << w->X << ',' << w->Y << (w->Next ? " " : "");
  return o.str();
}

class Nets : public EditorFixture {
protected:
  model::LogicRecord* logic = nullptr;
  WorksheetWindowData* w = nullptr;

  void SetUp() override {
    EditorFixture::SetUp();
    logic = showLogic("MAIN");
    w = sheet();
  }
  static std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
  static std::pair<int, int> pinAt(GateRecord* g, unsigned n, bool input) {
    std::int16_t px, py;
    std::uint16_t side;
    if (input) model::gg_InputPinPos(g, n, px, py, side);
    else model::gg_OutputPinPos(g, n, px, py, side);
    return {g->X + px, g->Y + py};
  }
  static WirePoint* wire(const Points& pts) {
    WirePoint* head = nullptr;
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
  void connect(GateRecord* from, GateRecord* to, const Points& pts, GateRecord* branchOf = nullptr) {
    model::CurrentDocument = model::TemplateDocument;
    ASSERT_TRUE(model::ge_ConnectGates(logic, to, 1, from, 1, branchOf, wire(pts)));
  }

  // Every wire of the logic: a root starts at its output pin, a branch on
  // another wire of its net; stretches axis-parallel or 45 degrees; the last
  // point at the input pin. Empty when all hold.
  std::vector<std::string> netFaults() {
    std::vector<std::string> faults;
    for (GateRecord* g = logic->FirstGate; g; g = g->Next)
      for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i) {
        const InputPin& in = g->Inputs[i];
        if (!in.Source || !in.Wire) continue;
        const std::string name = "wire " + text(in.Wire);
        if (!model::wireIsStraight(in.Wire)) faults.push_back(name + ": slanted stretch");
        const WirePoint* last = in.Wire;
        while (last->Next) last = last->Next;
        if (std::pair<int, int>(last->X, last->Y) != pinAt(g, i + 1, true))
          faults.push_back(name + ": does not end at its pin");
        const int jx = in.Wire->X, jy = in.Wire->Y;
        if (!in.BranchOf) {
          // At the output pin, or 5 units out of it along its line (where a
          // drawn wire leaves a coloured pin).
          const auto [ox, oy] = pinAt(in.Source, in.SourcePin, false);
          if (!((jx == ox || jy == oy) && std::abs(jx - ox) + std::abs(jy - oy) <= 5))
            faults.push_back(name + ": does not start at its output");
          continue;
        }
        bool onParent = false;
        for (unsigned k = 0; in.BranchOf->Inputs && k < in.BranchOf->InputCount; ++k) {
          const InputPin& p = in.BranchOf->Inputs[k];
          if (p.Source != in.Source || p.SourcePin != in.SourcePin || &p == &in) continue;
          for (const WirePoint* s = p.Wire; s && s->Next; s = s->Next) onParent = onParent || onSegment(s, s->Next, jx, jy);
        }
        if (!onParent) faults.push_back(name + ": branch starts off its parent wire");
      }
    return faults;
  }
};

// An Ana.-Constant feeds a Square by wire A; a second Square hangs on A by
// branch B, its junction on A's first stretch.
struct BranchNet {
  GateRecord* constant;
  GateRecord* far;
  GateRecord* near;
};

struct MoveCase {
  bool routing;
  bool straight;     // A straight, B's junction at 250 (else A with a corner at 300, junction at 280)
  int gate;          // 0: move the constant, 1: move the far Square
  int dx, dy;
};

TEST_F(Nets, MovingAGateKeepsItsBranchesOnTheNet) {
  const MoveCase cases[] = {
      {true, false, 1, 0, 100}, {false, false, 1, 0, 100}, {true, true, 0, 100, 0},
      {false, true, 0, 100, 0}, {true, false, 0, 0, 50},   {false, false, 1, -100, -120},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "routing " << c.routing << " straight " << c.straight << " gate "
                                      << c.gate << " by " << c.dx << "," << c.dy);
    while (logic->FirstGate) model::ge_DeleteGate(logic, logic->FirstGate);
    shellFake.route.onoff = c.routing ? 1 : 0;
    BranchNet n{make(logic, kAnaConstant, 100, 100), make(logic, kSquare, 400, c.straight ? 90 : 180),
                make(logic, kSquare, 300, 20)};
    ASSERT_TRUE(n.constant && n.far && n.near);
    const auto out = pinAt(n.constant, 1, false);
    const auto farIn = pinAt(n.far, 1, true);
    const auto nearIn = pinAt(n.near, 1, true);
    ASSERT_EQ(out, std::make_pair(190, 110));
    ASSERT_EQ(nearIn, std::make_pair(300, 40));
    if (c.straight) {
      ASSERT_EQ(farIn, std::make_pair(400, 110));
      connect(n.constant, n.far, {out, farIn});
      connect(n.constant, n.near, {{250, 110}, {250, 40}, nearIn}, n.far);
    } else {
      ASSERT_EQ(farIn, std::make_pair(400, 200));
      connect(n.constant, n.far, {out, {300, 110}, {300, 200}, farIn});
      connect(n.constant, n.near, {{280, 110}, {280, 40}, nearIn}, n.far);
    }
    ASSERT_EQ(netFaults(), std::vector<std::string>{});
    GateRecord* g = c.gate == 0 ? n.constant : n.far;
    const int x0 = g->X, y0 = g->Y;
    ScriptRunner run(host, w);
    ASSERT_TRUE(run.run("down " + at(g->X + 15, g->Y + 15) + "\nexpect result 4\nup " +
                        at(g->X + 15 + c.dx, g->Y + 15 + c.dy) + "\nexpect state 0\n"))
        << ::testing::PrintToString(run.failures);
    ASSERT_EQ(g->X, x0 + c.dx);
    ASSERT_EQ(g->Y, y0 + c.dy);
    EXPECT_EQ(netFaults(), std::vector<std::string>{})
        << "A: " << text(n.far->Inputs[0].Wire) << "  B: " << text(n.near->Inputs[0].Wire);
    EXPECT_EQ(n.near->Inputs[0].Source, n.constant) << "the branch keeps its source";
  }
}

// A gate whose output feeds its own input (a feedback loop) takes both ends
// of the loop's wire along when it moves, routed or not.
TEST_F(Nets, MovingAGateTakesItsFeedbackLoopAlongAtBothEnds) {
  for (int routing = 0; routing < 2; ++routing) {
    SCOPED_TRACE(routing ? "routing on" : "routing off");
    while (logic->FirstGate) model::ge_DeleteGate(logic, logic->FirstGate);
    shellFake.route.onoff = std::uint8_t(routing);
    GateRecord* g = make(logic, model::kKindExor, 300, 200);
    ASSERT_NE(g, nullptr);
    const auto [ox, oy] = pinAt(g, 1, false);
    const auto [ix, iy] = pinAt(g, 1, true);
    connect(g, g, {{ox, oy}, {ox + 20, oy}, {ox + 20, oy - 80}, {ix - 20, oy - 80}, {ix - 20, iy}, {ix, iy}});
    ASSERT_EQ(netFaults(), std::vector<std::string>{});
    ScriptRunner run(host, w);
    ASSERT_TRUE(run.run("down " + at(g->X + 15, g->Y + 15) + "\nexpect result 4\nup " +
                        at(g->X + 15 - 5, g->Y + 15 + 40) + "\nexpect state 0\n"))
        << ::testing::PrintToString(run.failures);
    ASSERT_EQ(g->X, 295);
    ASSERT_EQ(g->Y, 240);
    EXPECT_EQ(netFaults(), std::vector<std::string>{}) << text(g->Inputs[0].Wire);
    EXPECT_EQ(g->Inputs[0].Source, g);
  }
}

TEST_F(Nets, DraggingASegmentTakesABranchOnTheNextSegmentAlong) {
  // A's vertical segment dragged sideways, past B's junction on the stretch
  // before it and back beyond it.
  for (int to : {250, 350, 200}) {
    SCOPED_TRACE(to);
    while (logic->FirstGate) model::ge_DeleteGate(logic, logic->FirstGate);
    GateRecord* constant = make(logic, kAnaConstant, 100, 100);
    GateRecord* far = make(logic, kSquare, 400, 180);
    GateRecord* near = make(logic, kSquare, 300, 20);
    connect(constant, far, {{190, 110}, {300, 110}, {300, 200}, {400, 200}});
    connect(constant, near, {{280, 110}, {280, 40}, {300, 40}}, far);
    ScriptRunner run(host, w);
    ASSERT_TRUE(run.run("down 300 150\nexpect result 5\nexpect state 4\nup " + at(to, 150) + "\nexpect state 0\n"))
        << ::testing::PrintToString(run.failures);
    EXPECT_EQ(text(far->Inputs[0].Wire), "190,110 " + std::to_string(to) + ",110 " + std::to_string(to) +
                                             ",200 400,200");
    EXPECT_EQ(netFaults(), std::vector<std::string>{}) << "B: " << text(near->Inputs[0].Wire);
  }
}

TEST_F(Nets, DraggingASegmentLeavesTheBranchesOfAnotherOutputOfItsSource) {
  // An RS flip-flop's Q feeds And input 1 by P, its /Q feeds input 2 by Q,
  // which runs along P for a stretch; a second And hangs on P by a branch
  // whose junction lies on that shared stretch. Q's segment dragged down:
  // the branch belongs to P's net and stays where it is.
  constexpr std::uint8_t kRsFlipFlop = 8;
  GateRecord* rs = make(logic, kRsFlipFlop, 100, 100);
  GateRecord* t = make(logic, model::kKindAnd, 400, 300);
  GateRecord* u = make(logic, model::kKindAnd, 400, 20);
  ASSERT_EQ(rs->OutputCount, 2u);
  const auto [ox, q1] = pinAt(rs, 1, false);
  const int q2 = pinAt(rs, 2, false).second;
  const auto in1 = pinAt(t, 1, true), in2 = pinAt(t, 2, true), uIn = pinAt(u, 1, true);
  model::CurrentDocument = model::TemplateDocument;
  ASSERT_TRUE(model::ge_ConnectGates(logic, t, 1, rs, 1, nullptr,
                                     wire({{ox, q1}, {300, q1}, {300, in1.second}, in1})));
  ASSERT_TRUE(model::ge_ConnectGates(logic, t, 2, rs, 2, nullptr,
                                     wire({{ox, q2}, {ox + 20, q2}, {ox + 20, q1}, {350, q1}, {350, in2.second}, in2})));
  ASSERT_TRUE(model::ge_ConnectGates(logic, u, 1, rs, 1, t, wire({{ox + 50, q1}, {ox + 50, uIn.second}, uIn})));
  ASSERT_EQ(netFaults(), std::vector<std::string>{});
  const std::string branch = text(u->Inputs[0].Wire);
  ScriptRunner run(host, w);
  ASSERT_TRUE(run.run("down " + at(325, q1) + "\nexpect result 6\nexpect state 4\nup " + at(325, q1 + 40) +
                      "\nexpect state 0\n"))
      << ::testing::PrintToString(run.failures);
  EXPECT_EQ(text(t->Inputs[1].Wire).find(std::to_string(q1 + 40)) != std::string::npos, true)
      << "Q's segment moved: " << text(t->Inputs[1].Wire);
  EXPECT_EQ(text(u->Inputs[0].Wire), branch);
  EXPECT_EQ(netFaults(), std::vector<std::string>{});
}

TEST_F(Nets, AWireTheRouterCannotLayAfterAMoveRunsSquare) {
  // The router finds no way (its grid may not be built): the moved gate's
  // wires still run axis-parallel from pin to pin.
  shellFake.route.onoff = 1;
  editor::route_SetCellLimit(16);
  struct Restore {
    ~Restore() { editor::route_SetCellLimit(0); }
  } restore;
  GateRecord* a = make(logic, model::kKindAnd, 100, 100);
  GateRecord* b = make(logic, model::kKindOr, 300, 100);
  GateRecord* c = make(logic, model::kKindOr, 500, 300);
  const auto out = pinAt(a, 1, false);
  const auto in = pinAt(b, 1, true);
  connect(a, b, {out, {out.first + 20, out.second}, {out.first + 20, in.second}, in});
  const auto bOut = pinAt(b, 1, false);
  const auto cIn = pinAt(c, 1, true);
  connect(b, c, {bOut, {bOut.first + 30, bOut.second}, {bOut.first + 30, cIn.second}, cIn});
  ScriptRunner run(host, w);
  ASSERT_TRUE(run.run("down " + at(b->X + 15, b->Y + 15) + "\nexpect result 4\nup " + at(b->X + 85, b->Y + 45) +
                      "\nexpect state 0\n"))
      << ::testing::PrintToString(run.failures);
  ASSERT_EQ(b->X, 370);
  for (const WirePoint* wp : {b->Inputs[0].Wire, c->Inputs[0].Wire})
    for (const WirePoint* p = wp; p && p->Next; p = p->Next)
      EXPECT_TRUE(p->X == p->Next->X || p->Y == p->Next->Y) << text(wp);
  EXPECT_EQ(netFaults(), std::vector<std::string>{});
}

TEST_F(Nets, MovingAFlowBlockLeavesNoSlantedWire) {
  // A Step's sequence output (top) feeds the sequence input (bottom) of a
  // Step above it; the lower Step is dragged 70 units right, routing on.
  shellFake.route.onoff = 1;
  for (int x : {0, 40, 200}) {
    SCOPED_TRACE(x);
    while (logic->FirstGate) model::ge_DeleteGate(logic, logic->FirstGate);
    GateRecord* a = make(logic, model::kKindStep, x, 100);
    GateRecord* b = make(logic, model::kKindStep, 150, 0);
    ASSERT_TRUE(a && b && a->OutputCount >= 1 && b->InputCount >= 2);
    model::CurrentDocument = model::TemplateDocument;
    ASSERT_TRUE(model::ge_ConnectGates(logic, b, 2, a, 1, nullptr, wire({pinAt(a, 1, false), pinAt(b, 2, true)})));
    ScriptRunner run(host, w);
    ASSERT_TRUE(run.run("down " + at(a->X + 20, a->Y + 20) + "\nexpect result 4\nup " + at(a->X + 90, a->Y + 20) +
                        "\nexpect state 0\n"))
        << ::testing::PrintToString(run.failures);
    ASSERT_EQ(a->X, x + 70);
    const WirePoint* wp = b->Inputs[1].Wire;
    for (const WirePoint* p = wp; p && p->Next; p = p->Next)
      EXPECT_TRUE(p->X == p->Next->X || p->Y == p->Next->Y) << text(wp);
    EXPECT_EQ(netFaults(), std::vector<std::string>{});
  }
}

// True when a stretch of the wire passes through the inside of the gate's box.
bool crossesBox(const WirePoint* w, GateRecord* g) {
  std::int16_t x, y, bw, bh;
  model::gg_GateRect(g, x, y, bw, bh, false);
  for (; w && w->Next; w = w->Next) {
    const int lx = std::min(w->X, w->Next->X), hx = std::max(w->X, w->Next->X);
    const int ly = std::min(w->Y, w->Next->Y), hy = std::max(w->Y, w->Next->Y);
    if (hx > x && lx < x + bw && hy > y && ly < y + bh) return true;
  }
  return false;
}

TEST_F(Nets, ARoutedWireGoesAroundTheGateBoxes) {
  // From the output of the upper gate to the input of the lower one, which
  // lies left of that output: the wire runs around both boxes, whether the
  // router lays a given wire or the user draws it in wiring mode.
  shellFake.route.onoff = 1;
  for (bool drawn : {false, true}) {
    SCOPED_TRACE(drawn ? "drawn" : "routed");
    while (logic->FirstGate) model::ge_DeleteGate(logic, logic->FirstGate);
    GateRecord* a = make(logic, model::kKindAnd, 650, 275);
    GateRecord* b = make(logic, model::kKindAnd, 650, 405);
    const auto [ox, oy] = pinAt(a, 1, false);
    const auto [ix, iy] = pinAt(b, 1, true);
    if (drawn) {
      editor::ctx().mainSlot = editor::ui_TableOfMode(7);
      ScriptRunner run(host, w);
      ASSERT_TRUE(run.run("down " + at(ox, oy) + "\nexpect state 5\ndown " + at(ix, iy) + "\nexpect state 0\n"))
          << ::testing::PrintToString(run.failures);
    } else {
      connect(a, b, {{ox, oy}, {ix, iy}});
      editor::route_Connection(b->Inputs[0].Wire, 1, 1);
    }
    const WirePoint* wp = b->Inputs[0].Wire;
    ASSERT_EQ(b->Inputs[0].Source, a);
    EXPECT_FALSE(crossesBox(wp, a)) << text(wp);
    EXPECT_FALSE(crossesBox(wp, b)) << text(wp);
    EXPECT_EQ(netFaults(), std::vector<std::string>{});
  }
}

// Copy and paste through the clipboard script: every pasted wire starts on its
// source pin and ends on its input pin, with the route it had.
class PastedNets : public ScriptFixture {
protected:
  bool script(const std::string& s) {
    ScriptRunner run(host, window);
    bool ok = run.run(s);
    for (auto& f : run.failures) ADD_FAILURE() << f;
    return ok;
  }
  static std::pair<int, int> pinAt(GateRecord* g, unsigned n, bool input) {
    std::int16_t px, py;
    std::uint16_t side;
    if (input) model::gg_InputPinPos(g, n, px, py, side);
    else model::gg_OutputPinPos(g, n, px, py, side);
    return {g->X + px, g->Y + py};
  }
};

TEST_F(PastedNets, APastedWireStartsOnItsSourcePin) {
  // The copied wire starts at the output pin, or 5 units out of it (where a
  // drawn wire leaves a coloured or negated pin).
  for (int out : {0, 5}) {
    SCOPED_TRACE(out);
    while (main->FirstGate) model::ge_DeleteGate(main, main->FirstGate);
    // An And of three inputs, made as a pasted gate script makes it.
    model::CreateParams p;
    p.kind = model::kKindAnd;
    ASSERT_TRUE(model::gt_CreateParamsAnswered(p, nullptr, nullptr, {3}));
    std::uint16_t seq = 0;
    GateRecord* a = nullptr;
    model::GateInstance* inst = nullptr;
    model::CurrentDocument = model::TemplateDocument;
    ASSERT_TRUE(model::ge_CreateGate(main, model::gateSpecFrom(p, nullptr, nullptr, 400, 300), seq, a, inst));
    model::EditInstances(*model::TemplateDocument) = main->FirstInstance;
    GateRecord* o = make(main, model::kKindOr, 600, 100);
    ASSERT_TRUE(a && o);
    const int ox = pinAt(a, 1, false).first + out, oy = pinAt(a, 1, false).second;
    const auto [ix, iy] = pinAt(o, 1, true);
    WirePoint* head = nullptr;
    for (auto [x, y] : Points{{ox, oy}, {450, oy}, {450, iy}, {ix, iy}})
      ASSERT_TRUE(model::ge_MoveWireEnd(x, y, head, false));
    model::CurrentDocument = model::TemplateDocument;
    ASSERT_TRUE(model::ge_ConnectGates(main, o, 1, a, 1, nullptr, head));
    script("down 410 310 ctrl\nup 410 310 ctrl\ndown 610 110 ctrl\nup 610 110 ctrl\nexpect state 21\n"
           "cmd 373 ctrl\ncmd 374\nexpect state 24\ndown 500 600\nup 500 600\n");
    GateRecord* pa = nullptr;
    GateRecord* po = nullptr;
    for (GateRecord* g = main->FirstGate; g; g = g->Next)
      if (g != a && g != o) (g->Kind == a->Kind ? pa : po) = g;
    ASSERT_TRUE(pa && po);
    const int dx = pa->X - a->X, dy = pa->Y - a->Y;
    EXPECT_EQ(po->X - o->X, dx);
    EXPECT_EQ(po->Y - o->Y, dy);
    ASSERT_EQ(po->Inputs[0].Source, pa);
    const WirePoint* w = po->Inputs[0].Wire;
    ASSERT_NE(w, nullptr);
    std::ostringstream want;
    want << ox + dx << ',' << oy + dy << ' ' << 450 + dx << ',' << oy + dy << ' ' << 450 + dx << ',' << iy + dy
         << ' ' << ix + dx << ',' << iy + dy;
    EXPECT_EQ(text(w), want.str()) << "the route moves with the gates, its start where it left the pin";
    EXPECT_EQ(text(a->Inputs[0].Wire), "") << "the original is untouched";
    EXPECT_EQ(text(o->Inputs[0].Wire).substr(0, 8), std::to_string(ox) + "," + std::to_string(oy) + " ");
  }
}
TEST_F(PastedNets, APastedFeedbackKeepsItsWayAroundTheGates) {
  // An And feeds an Or, the Or feeds back into the And around the top; both
  // copied and pasted, the feedback runs around the pasted gates as well.
  GateRecord* a = make(main, model::kKindAnd, 700, 100);
  GateRecord* o = make(main, model::kKindOr, 850, 100);
  ASSERT_TRUE(a && o);
  const auto [aox, aoy] = pinAt(a, 1, false);
  const auto [oix, oiy] = pinAt(o, 1, true);
  const auto [oox, ooy] = pinAt(o, 1, false);
  const auto [aix, aiy] = pinAt(a, 2, true);
  WirePoint* forward = nullptr;
  for (auto [x, y] : Points{{aox, aoy}, {aox + 40, aoy}, {aox + 40, oiy}, {oix, oiy}})
    ASSERT_TRUE(model::ge_MoveWireEnd(x, y, forward, false));
  WirePoint* back = nullptr;
  for (auto [x, y] : Points{{oox, ooy}, {oox + 20, ooy}, {oox + 20, 60}, {aix - 20, 60}, {aix - 20, aiy}, {aix, aiy}})
    ASSERT_TRUE(model::ge_MoveWireEnd(x, y, back, false));
  model::CurrentDocument = model::TemplateDocument;
  ASSERT_TRUE(model::ge_ConnectGates(main, o, 1, a, 1, nullptr, forward));
  ASSERT_TRUE(model::ge_ConnectGates(main, a, 2, o, 1, nullptr, back));
  script("down 710 110 ctrl\nup 710 110 ctrl\ndown 860 110 ctrl\nup 860 110 ctrl\nexpect state 21\n"
         "cmd 373 ctrl\ncmd 374\nexpect state 24\ndown 600 400\nup 600 400\n");
  GateRecord* pa = nullptr;
  GateRecord* po = nullptr;
  for (GateRecord* g = main->FirstGate; g; g = g->Next)
    if (g != a && g != o) (g->Kind == a->Kind ? pa : po) = g;
  ASSERT_TRUE(pa && po);
  ASSERT_EQ(pa->Inputs[1].Source, po);
  const WirePoint* w = pa->Inputs[1].Wire;
  EXPECT_FALSE(crossesBox(w, pa)) << text(w);
  EXPECT_FALSE(crossesBox(w, po)) << text(w);
  EXPECT_EQ(w->Next->X, w->X + 20) << "it leaves the Or to the right: " << text(w);
  const WirePoint* last = w;
  while (last->Next->Next) last = last->Next;
  EXPECT_LT(last->X, last->Next->X) << "it enters the And from the left: " << text(w);
}

} // namespace
} // namespace editor_test
