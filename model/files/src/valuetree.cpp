// Value trees: the run-time values of a logic's gate instances, one record
// per gate in list order, with the trees of called logics nested inside.
#include "internal.h"

#include "model/instances.h"

#include <algorithm>
#include <cstring>

namespace modelfiles::detail {

using namespace model;

bool parseValueTree(ByteReader& r, bool withBlocks, ValueTree& tree, int depth) {
  if (depth > kMaxTreeDepth) return false;
  tree.begin = r.here();
  tree.withBlocks = withBlocks;
  ValueTree nested;
  for (;;) {
    const std::uint16_t number = r.u16();
    if (r.failed()) return false;
    if (number == 0) return true;
    r.skip(r.u32());   // inputs
    r.skip(r.u32());   // outputs
    if (withBlocks) r.skip(kInstanceBlockSize);
    r.skip(r.u32());   // extras
    const std::uint32_t stateLength = r.u32();
    if (r.failed()) return false;
    if (stateLength == kNestedTree) {
      if (!parseValueTree(r, withBlocks, nested, depth + 1)) return false;
    } else {
      r.skip(stateLength);
    }
    if (r.failed()) return false;
  }
}

namespace {

// The length, then the values: the ones the instance has, zeros for the rest
// (the place is zero already).
void putSlots(ByteCursor& w, const double* slots, unsigned have, unsigned count) {
  w.u32(count * 8u);
  const unsigned n = slots ? std::min(have, count) : 0;
  std::uint8_t* at = w.here();
  for (unsigned i = 0; i < n; ++i) putF64(at + 8 * std::size_t(i), slots[i]);
  w.zeros(std::size_t(count) * 8);
}

void readSlots(double* slots, unsigned have, const std::uint8_t* p, std::uint32_t length) {
  const unsigned n = length / 8;
  for (unsigned i = 0; i < n && i < have && slots; ++i) slots[i] = getF64(p + 8 * i);
}

} // namespace

namespace {

// The record of gate g with the values of own (fresh zeros when null), its
// nested tree included.
void writeTreeRecord(ByteWriter& w, const GateRecord* g, const GateInstance* own, int depth) {
  // The record up to its state values (or the nested tree) after one growth.
  const unsigned inCount = inputElements(g), outCount = outputElements(g);
  const bool nested = !g->StateCount && g->Kind == kKindCall && depth < kMaxTreeDepth;
  const std::size_t size = 2 + 4 * 4 + 8 * (std::size_t(inCount) + outCount + g->ExtraCount) + kInstanceBlockSize +
                           (g->StateCount ? 8 * std::size_t(g->StateCount) : 0);
  ByteCursor c(w.grow(size));
  c.u16(g->GateNumber);
  putSlots(c, own ? own->InputValues : nullptr, own ? own->InputSlotCount : 0, inCount);
  putSlots(c, own ? own->OutputValues : nullptr, own ? own->OutputSlotCount : 0, outCount);
  if (own) c.raw(own->RunFields, kInstanceBlockSize); else c.zeros(kInstanceBlockSize);
  const unsigned extraHave = own ? (own->ExtraSlotCount ? own->ExtraSlotCount : (own->ExtraValues ? g->ExtraCount : 0)) : 0;
  putSlots(c, own ? own->ExtraValues : nullptr, extraHave, g->ExtraCount);
  if (g->StateCount) {
    const unsigned have = own ? own->StateSlotCount : 0;
    putSlots(c, own && have ? own->StateValues : nullptr, have, g->StateCount);
  } else if (nested) {
    c.u32(kNestedTree);
    const LogicRecord* sub = subLogic(g);
    writeValueTree(w, sub ? sub->FirstGate : nullptr, own ? own->Children : nullptr, depth + 1);
  } else {
    c.u32(0);
  }
}

// The instance of gate g: the one beside it in the parallel list, else the
// one of its number; null when there is none.
const GateInstance* ownInstance(const GateRecord* g, const GateInstance* beside, const GateInstance* instances) {
  if (beside && beside->GateNumber == g->GateNumber) return beside;
  for (const GateInstance* s = instances; s; s = s->Next)
    if (s->GateNumber == g->GateNumber) return s;
  return nullptr;
}

} // namespace

void writeValueTree(ByteWriter& w, const GateRecord* gates, const GateInstance* instances, int depth) {
  const GateInstance* gi = instances;
  for (const GateRecord* g = gates; g; g = g->Next) {
    // The instance list runs parallel to the gates; a missing one writes
    // fresh (zero) values.
    writeTreeRecord(w, g, ownInstance(g, gi, instances), depth);
    if (gi) gi = gi->Next;
    w.flushIfFull();
  }
  w.u16(0);
}

void writeValueTree(ByteWriter& w, const GateRecord* const* gates, const GateInstance* const* beside, std::size_t n,
                    const GateInstance* instances) {
  for (std::size_t i = 0; i < n; ++i) {
    writeTreeRecord(w, gates[i], ownInstance(gates[i], beside[i], instances), 0);
    w.flushIfFull();
  }
  w.u16(0);
}

namespace {

// One record of a tree that parsed, decoded from its bytes; the arrays
// point into them.
struct TreeRecord {
  std::uint16_t gateNumber = 0;
  std::uint32_t inputLength = 0, outputLength = 0, extraLength = 0, stateLength = 0;
  const std::uint8_t* inputs = nullptr;
  const std::uint8_t* outputs = nullptr;
  const std::uint8_t* block = nullptr;   // 65 bytes, null in version-0 trees
  const std::uint8_t* extras = nullptr;
  const std::uint8_t* states = nullptr;
  const std::uint8_t* nested = nullptr;  // the tree after a state length of 0xFFFFFFFF
};

// Decodes the record at p; null at the end mark, else the byte after the
// record's own fields (a nested tree starts there).
const std::uint8_t* decodeRecord(const std::uint8_t* p, bool withBlocks, TreeRecord& rec) {
  rec.gateNumber = getU16(p);
  if (!rec.gateNumber) return nullptr;
  p += 2;
  rec.inputLength = getU32(p);
  rec.inputs = p + 4;
  p += 4 + std::size_t(rec.inputLength);
  rec.outputLength = getU32(p);
  rec.outputs = p + 4;
  p += 4 + std::size_t(rec.outputLength);
  rec.block = withBlocks ? p : nullptr;
  if (withBlocks) p += kInstanceBlockSize;
  rec.extraLength = getU32(p);
  rec.extras = p + 4;
  p += 4 + std::size_t(rec.extraLength);
  rec.stateLength = getU32(p);
  p += 4;
  rec.nested = rec.stateLength == kNestedTree ? p : nullptr;
  rec.states = rec.nested ? nullptr : p;
  return rec.nested ? p : p + std::size_t(rec.stateLength);
}

// The byte after the end mark of the tree at p.
const std::uint8_t* skipTree(const std::uint8_t* p, bool withBlocks) {
  TreeRecord rec;
  while (const std::uint8_t* next = decodeRecord(p, withBlocks, rec)) p = rec.nested ? skipTree(next, withBlocks) : next;
  return p + 2;
}

bool applyAt(const std::uint8_t* p, bool withBlocks, GateRecord* gates, GateInstance* instances, bool loading,
             int depth, const std::uint8_t*& end);

// Fills the instance of gate g from a record; p is the byte after the
// record's own fields and is moved past its nested tree. A gate that is
// gone, or without its instance, skips the record. False when a nested tree
// is not a call's.
bool applyRecord(const TreeRecord& rec, GateRecord* g, GateInstance* gi, bool withBlocks, bool loading, int depth,
                 const std::uint8_t*& p) {
  if (!g || !gi) {
    if (rec.nested) p = skipTree(p, withBlocks);
    return true;
  }
  const unsigned inCount = gi->InputSlotCount;
  if (rec.inputLength == inCount * 8u || (!loading && rec.inputLength < inCount * 8u))
    readSlots(gi->InputValues, inCount, rec.inputs, rec.inputLength);
  if (rec.outputLength == gi->OutputSlotCount * 8u)
    readSlots(gi->OutputValues, gi->OutputSlotCount, rec.outputs, rec.outputLength);
  if (rec.block) std::memcpy(gi->RunFields, rec.block, kInstanceBlockSize);
  // Shared extra values are the gate's own parameters: they stay.
  if (gi->ExtraSlotCount && rec.extraLength == gi->ExtraSlotCount * 8u)
    readSlots(gi->ExtraValues, gi->ExtraSlotCount, rec.extras, rec.extraLength);
  if (rec.nested) {
    if (g->Kind != kKindCall) return false;
    const LogicRecord* sub = subLogic(g);
    if (!sub) p = skipTree(p, withBlocks);
    else if (!applyAt(p, withBlocks, sub->FirstGate, gi->Children, loading, depth + 1, p)) return false;
  } else if (gi->StateSlotCount && rec.stateLength == gi->StateSlotCount * 8u) {
    readSlots(gi->StateValues, gi->StateSlotCount, rec.states, rec.stateLength);
  }
  return true;
}

// Applies the tree at p; the byte after its end mark goes to end. False when
// the tree does not fit the logic.
bool applyAt(const std::uint8_t* p, bool withBlocks, GateRecord* gates, GateInstance* instances, bool loading,
             int depth, const std::uint8_t*& end) {
  if (depth > kMaxTreeDepth) return false;
  // The records come in gate order: the search goes on from the gate after
  // the last one found and wraps around once.
  GateRecord* cursor = gates;
  GateInstance* cursorInst = instances;
  TreeRecord rec;
  for (;;) {
    const std::uint8_t* next = decodeRecord(p, withBlocks, rec);
    if (!next) break;
    p = next;
    GateRecord* g = nullptr;
    GateInstance* gi = nullptr;
    {
      GateRecord* q = cursor;
      GateInstance* qi = cursorInst;
      for (int pass = 0; pass < 2 && !g; ++pass) {
        for (; q; q = q->Next, qi = qi ? qi->Next : nullptr)
          if (q->GateNumber == rec.gateNumber) {
            g = q;
            gi = qi;
            break;
          }
        if (!g) {
          q = gates;
          qi = instances;
        }
      }
    }
    if (g) {
      cursor = g->Next;
      cursorInst = gi ? gi->Next : nullptr;
      if (!gi || gi->GateNumber != g->GateNumber) {
        gi = instances;
        while (gi && gi->GateNumber != g->GateNumber) gi = gi->Next;
      }
    }
    if (!applyRecord(rec, g, gi, withBlocks, loading, depth, p)) return false;
  }
  end = p + 2;
  return true;
}

} // namespace

bool applyValueTree(const ValueTree& tree, const std::vector<GateRecord*>& gates,
                    const std::vector<GateInstance*>& instances, bool loading) {
  if (!tree.begin) return true;
  GateInstance* const head = instances.empty() ? nullptr : instances.front();
  const std::size_t n = std::min(gates.size(), instances.size());
  // As along the lists: the search goes on from the gate after the last one
  // found and wraps around once.
  std::size_t cursor = 0;
  const std::uint8_t* p = tree.begin;
  TreeRecord rec;
  while (const std::uint8_t* next = decodeRecord(p, tree.withBlocks, rec)) {
    p = next;
    std::size_t at = n;
    for (std::size_t i = cursor; i < n && at == n; ++i)
      if (gates[i]->GateNumber == rec.gateNumber) at = i;
    for (std::size_t i = 0; i < cursor && at == n; ++i)
      if (gates[i]->GateNumber == rec.gateNumber) at = i;
    GateRecord* g = at < n ? gates[at] : nullptr;
    GateInstance* gi = at < n ? instances[at] : nullptr;
    if (g) {
      cursor = at + 1;
      if (gi->GateNumber != g->GateNumber) {
        gi = head;
        while (gi && gi->GateNumber != g->GateNumber) gi = gi->Next;
      }
    }
    if (!applyRecord(rec, g, gi, tree.withBlocks, loading, 0, p)) return false;
  }
  return true;
}

bool applyValueTree(const ValueTree& tree, GateRecord* gates, GateInstance* instances, bool loading, int depth) {
  if (!tree.begin) return true;
  const std::uint8_t* end = nullptr;
  return applyAt(tree.begin, tree.withBlocks, gates, instances, loading, depth, end);
}

} // namespace modelfiles::detail
