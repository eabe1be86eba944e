// Wire edits read back from the saved project: a branch still starts on its
// parent wire after the gate that drives its net moved or a segment of the
// parent was dragged.
#include "files_fixture.h"

#include "model/wires.h"

#include <string>

namespace modelfiles::test {
namespace {

constexpr std::uint8_t kSquare = 38;
constexpr std::uint8_t kAnaConstant = 51;

class WireEdits : public FilesFixture {
protected:
  struct Net {
    GateRecord* constant;
    GateRecord* far;
    GateRecord* near;
  };
  // An Ana.-Constant feeds a Square by wire A; a second Square hangs on A by
  // branch B.
  Net build(std::initializer_list<std::pair<int, int>> a, int farY, std::initializer_list<std::pair<int, int>> b) {
    LogicRecord* l = ge_NewLogic("MAIN");
    std::memcpy(doc->FirstModule->Name, "NETS.MDL", 8);
    Net n{make(l, kAnaConstant, 100, 100), make(l, kSquare, 400, farY), make(l, kSquare, 300, 20)};
    EXPECT_TRUE(ge_ConnectGates(l, n.far, 1, n.constant, 1, nullptr, wire(a)));
    EXPECT_TRUE(ge_ConnectGates(l, n.near, 1, n.constant, 1, n.far, wire(b)));
    return n;
  }
  // Saves, loads the file again and answers whether B starts on A there.
  bool branchOnParentAfterReading(std::string& shown) {
    EXPECT_EQ(mdl_SaveProjectAs(path("NETS.MDL")), 1);
    newDocument();
    EXPECT_EQ(load("NETS.MDL", 1), 1);
    LogicRecord* l = firstLogicOf(doc->FirstModule);
    if (!l) return false;
    GateRecord* far = nullptr;
    GateRecord* near = nullptr;
    for (GateRecord* g = l->FirstGate; g; g = g->Next)
      if (g->Kind == kSquare) (g->Y == 20 ? near : far) = g;
    if (!far || !near || !far->Inputs[0].Wire || !near->Inputs[0].Wire) return false;
    if (near->Inputs[0].BranchOf != far) return false;
    const WirePoint* j = near->Inputs[0].Wire;
    for (const WirePoint* p = far->Inputs[0].Wire; p; p = p->Next) shown += std::to_string(p->X) + "," + std::to_string(p->Y) + " ";
    shown += "| ";
    for (const WirePoint* p = j; p; p = p->Next) shown += std::to_string(p->X) + "," + std::to_string(p->Y) + " ";
    for (const WirePoint* p = far->Inputs[0].Wire; p && p->Next; p = p->Next) {
      const WirePoint* q = p->Next;
      const bool inX = j->X >= std::min(p->X, q->X) && j->X <= std::max(p->X, q->X);
      const bool inY = j->Y >= std::min(p->Y, q->Y) && j->Y <= std::max(p->Y, q->Y);
      if (inX && inY && (p->X == q->X || p->Y == q->Y)) return true;
    }
    return false;
  }
};

TEST_F(WireEdits, MovingTheDrivingGateKeepsTheBranchOnItsParent) {
  Net n = build({{190, 110}, {400, 110}}, 90, {{250, 110}, {250, 40}, {300, 40}});
  ASSERT_TRUE(ge_MoveGateRedraw(firstLogicOf(doc->FirstModule), n.constant, 200, 100));
  std::string shown;
  EXPECT_TRUE(branchOnParentAfterReading(shown)) << shown;
  EXPECT_EQ(shown, "290,110 400,110 | 295,110 295,40 300,40 ")
      << "the junction goes along to the new start of A, clear of the output pin";
}

TEST_F(WireEdits, DraggingASegmentKeepsABranchOfTheNextSegmentOnItsParent) {
  Net n = build({{190, 110}, {300, 110}, {300, 200}, {400, 200}}, 180, {{280, 110}, {280, 40}, {300, 40}});
  LogicRecord* l = firstLogicOf(doc->FirstModule);
  ASSERT_TRUE(ge_RerouteWires(250, 150, n.constant, nullptr, n.far, n.far->Inputs[0].Wire->Next, n.far->Inputs[0].Wire, l));
  std::string shown;
  EXPECT_TRUE(branchOnParentAfterReading(shown)) << shown;
  EXPECT_EQ(shown, "190,110 250,110 250,200 400,200 | 250,110 250,40 300,40 ")
      << "the branch's first stretch moves along with the dragged segment";
}

} // namespace
} // namespace modelfiles::test
