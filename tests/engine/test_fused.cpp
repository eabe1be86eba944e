// The fused operations of the direct form (fuseDirect): an input's reading
// and the REAL operation on its slot in one, and a chain of them taking the
// previous result from a register, against the same operations unfused: the
// same bytes everywhere to the bit and the same change mark.
#include "engine/vmdirect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace engine::test {

namespace {

// A block of 16 REAL cells, the memory the operations of a case work on.
constexpr unsigned kCells = 16;
struct Memory {
  double cell[kCells] = {};
  std::uint8_t* at(unsigned k, unsigned byte = 0) { return reinterpret_cast<std::uint8_t*>(cell + k) + byte; }
};

// One gate of a case: an input read from cell 'from' into slot 'slot', then
// the REAL operation 'kind' (kDirectMul..kDirectSub) of cells a and b pushed
// at cell 'top' and stored at cell 'also'. A negative 'b' byte offset puts
// operand b that many bytes past the slot's start instead of at a cell
// (operands that overlap the slot only in part).
struct Gate {
  unsigned from, slot;
  std::uint8_t kind;
  unsigned a, b, top, also;
  int bByte = 0;
};

struct FusionCase {
  const char* name;
  std::vector<Gate> gates;
  std::vector<double> start;   // cells from 0 on
  unsigned fused;              // operations left after fusing
  unsigned chained;            // operations left after packing the chains (chainDirect)
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const FusionCase kCases[] = {
    {"MultiplySlotAsA", {{0, 1, kDirectMul, 1, 2, 3, 4}}, {1.5, 0, -4.0}, 1, 1},
    {"DivideSlotAsB", {{0, 1, kDirectDiv, 2, 1, 3, 4}}, {0.0, 7, 3.0}, 1, 1},
    {"AddSlotAsBoth", {{0, 1, kDirectAdd, 1, 1, 3, 4}}, {2.5, 2.45}, 1, 1},
    {"SubtractUnchangedSlot", {{0, 1, kDirectSub, 1, 2, 3, 3}}, {1.0, 1.05, 0.5}, 1, 1},
    {"NaNInput", {{0, 1, kDirectMul, 1, 2, 3, 4}}, {kNaN, 0, 2.0}, 1, 1},
    {"InfinityLessInfinity", {{0, 1, kDirectSub, 2, 1, 3, 4}}, {HUGE_VAL, 0, HUGE_VAL}, 1, 1},
    {"OperandOverlapsTheSlot", {{0, 1, kDirectAdd, 1, 1, 3, 4, 4}}, {3.0, 0.0}, 1, 1},
    {"OperationOnAnotherCell", {{0, 1, kDirectMul, 2, 5, 3, 4}}, {3.0, 0, 2.0, 0, 0, 4.0}, 2, 2},
    // Gates along a chain: each reads where the one before stored its result.
    {"Chain", {{0, 1, kDirectMul, 1, 10, 2, 3}, {3, 4, kDirectMul, 4, 10, 2, 6}, {6, 7, kDirectMul, 7, 10, 2, 9}},
     {1.25, 0, 0, 0, 0, 0, 0, 0, 0, 0, -2.0}, 3, 1},
    // A chain whose next gate reads the stack cell (written before the
    // result's store), and one whose gates store their results in their slots.
    {"ChainFromTheStack", {{0, 1, kDirectAdd, 1, 10, 2, 3}, {2, 4, kDirectAdd, 4, 10, 2, 5}},
     {1.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5}, 2, 2},
    {"ChainOfSlotAsB", {{0, 1, kDirectSub, 10, 1, 2, 1}, {1, 4, kDirectSub, 10, 4, 2, 4}, {4, 6, kDirectSub, 10, 6, 2, 6}},
     {0.75, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8.0}, 3, 1},
    // Gates of one kind whose second reads an input the first did not write.
    {"SameKindFromElsewhere", {{0, 1, kDirectMul, 1, 10, 2, 3}, {0, 4, kDirectMul, 4, 10, 2, 5}},
     {1.75, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3.0}, 2, 2},
    // Gates of one kind along a chain that store their results at other
    // distances from their slots.
    {"ChainOfUnevenMoves", {{0, 1, kDirectMul, 1, 10, 2, 3}, {3, 4, kDirectMul, 4, 10, 2, 5}},
     {1.75, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3.0}, 2, 2},
    // The next gate's slot is where the last result went.
    {"ChainIntoTheResult", {{0, 1, kDirectMul, 1, 10, 2, 3}, {3, 3, kDirectAdd, 3, 10, 2, 4}},
     {1.5, 0, 0, 9.0, 0, 0, 0, 0, 0, 0, 2.0}, 2, 2},
    {"ChainOfOneKindIntoTheResult", {{0, 1, kDirectMul, 1, 10, 2, 3}, {3, 3, kDirectMul, 3, 10, 2, 5}},
     {1.5, 0, 0, 9.0, 0, 0, 0, 0, 0, 0, 2.0}, 2, 1},
    // The other operand is the place every gate pushes at: each reads what
    // the one before pushed (every push is made).
    {"ChainReadsThePush", {{0, 1, kDirectMul, 1, 2, 2, 3}, {3, 4, kDirectMul, 4, 2, 2, 6}, {6, 7, kDirectMul, 2, 7, 2, 9}},
     {1.5, 0, 3.0}, 3, 2},
    // A result moved to the place of the push (every push is made).
    {"ChainMovesToThePush", {{0, 1, kDirectAdd, 1, 10, 2, 2}, {2, 4, kDirectAdd, 4, 10, 2, 5}},
     {1.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.75}, 2, 1},
    // Gates of one kind along a chain that push at two places.
    {"ChainOverTwoPushPlaces", {{0, 1, kDirectAdd, 1, 10, 2, 3}, {3, 4, kDirectAdd, 4, 10, 2, 6},
                                {6, 7, kDirectAdd, 7, 10, 8, 9}, {9, 11, kDirectAdd, 11, 10, 8, 13}},
     {0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.25}, 4, 2},
    // Kinds change along the sequence.
    {"MixedKinds", {{0, 1, kDirectMul, 1, 10, 2, 3}, {3, 4, kDirectDiv, 10, 4, 2, 5}, {5, 6, kDirectMul, 6, 10, 2, 7}},
     {3.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5}, 3, 3},
};

void PrintTo(const FusionCase& c, std::ostream* os) { *os << c.name; }

// The unfused operations of a case: the reading, then the operation.
std::vector<DirectOp> unfusedOps(const FusionCase& c, Memory& m) {
  std::vector<DirectOp> ops;
  for (const Gate& g : c.gates) {
    DirectOp gather;
    gather.kind = kDirectGatherReal1;
    gather.count = 1;
    gather.a = m.at(g.from);
    gather.to = m.at(g.slot);
    ops.push_back(gather);
    DirectOp op;
    op.kind = g.kind;
    op.a = m.at(g.a);
    op.b = g.bByte ? m.at(g.slot, unsigned(g.bByte)) : m.at(g.b);
    op.to = m.at(g.top);
    op.also = m.at(g.also);
    ops.push_back(op);
  }
  return ops;
}

class DirectFusion : public ::testing::TestWithParam<FusionCase> {};

} // namespace

TEST_P(DirectFusion, SameAsUnfused) {
  const FusionCase& c = GetParam();
  Memory plain, fused;
  for (std::size_t k = 0; k < c.start.size(); ++k) plain.cell[k] = fused.cell[k] = c.start[k];
  std::vector<DirectOp> ops = unfusedOps(c, plain);
  std::uint16_t changedPlain = 0, changedFused = 0;
  runDirect(ops.data(), ops.data() + ops.size(), &changedPlain);

  std::vector<DirectOp> f = unfusedOps(c, fused);
  f.insert(f.begin(), DirectOp{});   // fusing starts at an offset
  f.front().kind = kDirectClear;
  f.front().to = nullptr;
  EXPECT_EQ(fuseDirect(f, 1), c.fused);
  EXPECT_EQ(f.size(), c.fused + 1);
  runDirect(f.data() + 1, f.data() + f.size(), &changedFused);

  EXPECT_EQ(std::memcmp(plain.cell, fused.cell, sizeof plain.cell), 0) << "cells differ in some bit";
  EXPECT_EQ(changedPlain, changedFused);

  // The fused operations with their chains packed, as a sequence of the
  // time step runs them: the same again.
  Memory chained;
  for (std::size_t k = 0; k < c.start.size(); ++k) chained.cell[k] = c.start[k];
  std::vector<DirectOp> g = unfusedOps(c, chained);
  fuseDirect(g, 0);
  std::vector<DirectOp> packed{DirectOp{}};   // packing appends
  packed.front().kind = kDirectClear;
  std::vector<DirectLink> links(1);
  chainDirect(g.data(), g.data() + g.size(), packed, links);
  EXPECT_EQ(packed.size(), c.chained + 1);
  std::uint16_t changedChained = 0;
  runDirect(packed.data() + 1, packed.data() + packed.size(), &changedChained, links.data());
  EXPECT_EQ(std::memcmp(plain.cell, chained.cell, sizeof plain.cell), 0) << "packed: cells differ in some bit";
  EXPECT_EQ(changedPlain, changedChained);
}

INSTANTIATE_TEST_SUITE_P(Table, DirectFusion, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FusionCase>& i) { return std::string(i.param.name); });

// Only a reading followed by a REAL operation on its slot is fused: other
// pairs stay as they are.
TEST(DirectFusion, OtherPairsStayApart) {
  Memory m;
  DirectOp gather;
  gather.kind = kDirectGatherReal1;
  gather.a = m.at(0);
  gather.to = m.at(1);
  DirectOp move;
  move.kind = kDirectMoveReal;
  move.a = m.at(1);
  move.to = m.at(2);
  DirectOp relation;
  relation.kind = kDirectRelation;
  relation.op = 17;
  relation.a = m.at(1);
  relation.b = m.at(2);
  relation.to = m.at(3);
  DirectOp word = gather;
  word.kind = kDirectGatherWord;
  DirectOp mul;
  mul.kind = kDirectMul;
  mul.a = m.at(1);
  mul.b = m.at(2);
  mul.to = mul.also = m.at(3);
  std::vector<DirectOp> ops = {gather, move, gather, relation, word, mul, mul, gather};
  EXPECT_EQ(fuseDirect(ops, 0), 8u);
  for (const DirectOp& d : ops) EXPECT_LT(d.kind, kDirectGatherMulA);
}

} // namespace engine::test
