#pragma once
// The arithmetic of the single-element instructions, and the direct form of
// lean block code that the time step runs without the interpreter.
//
// The functions below are the one definition of what the single-element
// instructions compute: the interpreter's checked primitives, its run loop
// and the direct form all call them, so that they give the same bits.
//
// The direct form: a step procedure made only of single-element moves, REAL
// operations and relations, INT increments and a stop, whose every operand
// lies wholly inside a view fixed for one instance (its areas 0..3, the
// evaluation stack, a block of a linked module), is translated for that
// instance into a short array of operations on host addresses. Run in order,
// they touch the same bytes in the same order as the interpreter would, and
// such code can fail in no way (every access was checked when translated; a
// REAL division by zero gives infinity or NaN in the interpreter too). See
// Vm::compileDirect.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace engine {

// REAL operation 0 (multiply), 1 (divide), 9 (add) or 10 (subtract).
inline double realArith(unsigned op, double x, double y) {
  switch (op) {
  case 0: return x * y;
  case 1: return x / y;
  case 9: return x + y;
  default: return x - y;
  }
}

// The REAL relation of operation 15..20 of two f64 operands, as a u32 0 or 1
// at top.
inline void realRelation(unsigned op, const std::uint8_t* pa, const std::uint8_t* pb, std::uint8_t* top) {
  double x, y;
  std::memcpy(&x, pa, 8);
  std::memcpy(&y, pb, 8);
  bool r;
  switch (op) {
  case 15: r = x == y; break;
  case 16: r = x != y; break;
  case 17: r = x > y; break;
  case 18: r = x <= y; break;
  case 19: r = x < y; break;
  default: r = x >= y; break;
  }
  const std::uint32_t w = r ? 1 : 0;
  std::memcpy(top, &w, 4);
}

// INT increment (operation 71) or decrement (72), wrapping at 16 bits.
inline std::int16_t intStep(unsigned op, std::int16_t x, std::int16_t y) {
  return std::int16_t(std::uint16_t(std::uint32_t(op == 71 ? x + y : x - y)));
}

// Moves a value of Bytes bytes through a register (source and target may overlap).
template <unsigned Bytes> inline void moveValue(std::uint8_t* to, const std::uint8_t* from) {
  static_assert(Bytes == 2 || Bytes == 8);
  using Word = std::conditional_t<Bytes == 8, std::uint64_t, std::uint16_t>;
  Word v;
  std::memcpy(&v, from, Bytes);
  std::memcpy(to, &v, Bytes);
}

// The time step's reading of a REAL input element x into its slot: marks
// *changed when the slot moves by more than 0.1.
inline void gatherRealValue(double x, std::uint8_t* slot, std::uint16_t* changed) {
  double y;
  std::memcpy(&y, slot, 8);
  std::memcpy(slot, &x, 8);
  if (std::fabs(y - x) > 0.1) *changed = 1;
}

// The same, reading the element from 'from'. Returns the value read.
inline double gatherReal(const std::uint8_t* from, std::uint8_t* slot, std::uint16_t* changed) {
  double x;
  std::memcpy(&x, from, 8);
#if defined(__GNUC__) && defined(__SSE2__)
  // Read into a floating-point register: the value goes on to arithmetic,
  // and a trip through an integer register would lengthen the chain.
  asm("" : "+x"(x));
#endif
  gatherRealValue(x, slot, changed);
  return x;
}

// One operation of the direct form.
enum DirectKind : std::uint8_t {
  // REAL a op b pushed at 'to' and stored at 'also' too: where the next
  // instruction moves the pushed value to (that move goes with it), else
  // 'to' again.
  kDirectMul, kDirectDiv, kDirectAdd, kDirectSub,
  kDirectRelation,    // REAL relation 'op' of a and b pushed (u32) at 'to'
  kDirectMoveReal,    // 8 bytes from a to 'to'
  kDirectMoveInt,     // 2 bytes from a to 'to'
  kDirectIncrement,   // INT 'to' += or -= b (operation 'op' 71 or 72)
  kDirectClear,       // 'count' bytes at 'to' cleared (the frame part of the stack)
  // The time step's reading of an input into its slot before the code runs:
  // 'count' REAL elements from a to 'to' (one: ...Real1), each marking
  // *changed when it moves by more than 0.1; or an INT word, complemented
  // when op is 1.
  kDirectGatherReal1, kDirectGatherReals, kDirectGatherWord,
  // A reading of one REAL input and the REAL operation after it that reads
  // the slot just written as its operand a (...A) or b (...B), in one: the
  // input from 'from' into its slot as kDirectGatherReal1 does, then the
  // operation as kDirectMul etc., with the slot's operand taken from the
  // register that wrote it (the other operand is read after the slot was
  // written, so it sees the new value where it is the same slot). See
  // fuseDirect.
  kDirectGatherMulA, kDirectGatherDivA, kDirectGatherAddA, kDirectGatherSubA,
  kDirectGatherMulB, kDirectGatherDivB, kDirectGatherAddB, kDirectGatherSubB,
  // 'count' fused readings of one kind ('op': the kind less
  // kDirectGatherMulA, plus 8 when only the last push need be made) that
  // push at one place 'to', each after the first
  // reading its input where the one before moved its result, from link
  // 'index' on of the links the sequence is run with (see chainDirect): the
  // same as those fused readings one after the other. The first reads its
  // input from 'from'.
  kDirectChain,
};

// A fused reading of a chain: its slot and other operand (its input is the
// result before; the push goes to the chain's 'to', and the result is moved
// to the slot's address plus the chain's 'moveOffset').
struct DirectLink {
  std::uint8_t* slot = nullptr;
  const std::uint8_t* other = nullptr;
};

struct DirectOp {
  std::uint8_t kind = kDirectClear;
  std::uint8_t op = 0;
  std::uint16_t count = 0;
  std::uint32_t index = 0;   // kDirectChain: its first link
  const std::uint8_t* a = nullptr;
  union {
    const std::uint8_t* b = nullptr;
    std::intptr_t moveOffset;   // kDirectChain: where each link's result goes, from its slot
  };
  std::uint8_t* to = nullptr;
  std::uint8_t* also = nullptr;
  const std::uint8_t* from = nullptr;   // the input a fused reading takes (kDirectGather...A/B)
};

// Fuses each reading of one REAL input with a REAL operation right after it
// that reads the input's slot as one of its operands (when both do, as a).
// The fused operation does the same in the same order; only the slot is not
// read again. Returns the number of operations left in [first, ops.size()).
template <class Ops> std::size_t fuseDirect(Ops& ops, std::size_t first) {
  std::size_t to = first;
  for (std::size_t k = first; k < ops.size(); ++k) {
    DirectOp d = ops[k];
    if (d.kind == kDirectGatherReal1 && k + 1 < ops.size()) {
      const DirectOp& n = ops[k + 1];
      const bool arith = n.kind == kDirectMul || n.kind == kDirectDiv || n.kind == kDirectAdd || n.kind == kDirectSub;
      if (arith && (n.a == d.to || n.b == d.to)) {
        DirectOp f = n;
        f.from = d.a;
        f.kind = std::uint8_t((n.a == d.to ? kDirectGatherMulA : kDirectGatherMulB) + (n.kind - kDirectMul));
        d = f;
        ++k;
      }
    }
    ops[to++] = d;
  }
  ops.resize(to);
  return to - first;
}

// Runs consecutive fused readings of one kind (kDirectGather...), from op
// on while the kind stays 'kind', and returns the first other operation
// (or end). The slot gets the input; the operand that is the slot is the
// value read, the other one is read from memory after the slot was written.
// An input that lies where the operation before wrote its result last is
// taken from the register that wrote it (the same bits: nothing else was
// written in between). Each operation's fields are read before its stores,
// which cannot reach them.
template <unsigned Code, bool SlotIsA>
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline const DirectOp* runGatherChain(const DirectOp* op, const DirectOp* const end, std::uint16_t* changed,
                                      std::uint8_t kind) {
  const std::uint8_t* last = nullptr;
  double result = 0;
  do {
    const std::uint8_t* const from = op->from;
    std::uint8_t* const slot = const_cast<std::uint8_t*>(SlotIsA ? op->a : op->b);
    const std::uint8_t* const other = SlotIsA ? op->b : op->a;
    std::uint8_t* const to = op->to;
    std::uint8_t* const also = op->also;
    double v;
    if (from == last) v = result;
    else std::memcpy(&v, from, 8);
    gatherRealValue(v, slot, changed);
    double w;
    std::memcpy(&w, other, 8);
    result = SlotIsA ? realArith(Code, v, w) : realArith(Code, w, v);
    std::memcpy(to, &result, 8);
    std::memcpy(also, &result, 8);
    last = also;
  } while (++op != end && op->kind == kind);
  return op;
}

// Links as far ahead of the one running as a chain asks the memory for the
// slots and operands of (the gates' blocks lie apart on the heap: a long
// chain would otherwise wait for each of them in turn).
constexpr std::ptrdiff_t kDirectAhead = 16;

// Runs the links [l, end) of a chain whose fused readings are of the kind
// of Code and SlotIsA (see runGatherChain), each pushing at 'to', the first
// reading its input from 'from', each other taking the result before.
// PushOnce: no link reads or writes a byte at 'to' (chainDirect found it),
// so that only the last push can be seen there: it alone is made.
template <unsigned Code, bool SlotIsA, bool PushOnce>
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline void runLinks(const DirectLink* l, const DirectLink* const end, const std::uint8_t* from,
                     std::uint8_t* const to, const std::intptr_t moveOffset, std::uint16_t* changed) {
  double v;
  std::memcpy(&v, from, 8);
  for (; l != end; ++l) {
    const DirectLink k = *l;
#if defined(__GNUC__)
    if (end - l > kDirectAhead) {
      __builtin_prefetch(l[kDirectAhead].slot, 1);
      __builtin_prefetch(l[kDirectAhead].other, 0);
      __builtin_prefetch(l[kDirectAhead].slot + moveOffset, 1);
    }
#endif
    gatherRealValue(v, k.slot, changed);
    double w;
    std::memcpy(&w, k.other, 8);
    const double result = SlotIsA ? realArith(Code, v, w) : realArith(Code, w, v);
    if (!PushOnce) std::memcpy(to, &result, 8);
    std::memcpy(k.slot + moveOffset, &result, 8);
    v = result;
  }
  if (PushOnce) std::memcpy(to, &v, 8);
}

// Copies the operations [op, end) to out, every stretch of two or more
// consecutive fused readings of one kind that push at one place and move
// their results as far from their slots, each after the first reading its
// input where the one before moved its result, packed into one kDirectChain
// over links appended to 'links' (a link is a third of an operation: a long
// sequence reads less memory). Run with those links, the
// copy does the same as the operations: a chain runs its readings in their
// order, each after the first taking its input from the register as
// runGatherChain takes it there.
inline void chainDirect(const DirectOp* op, const DirectOp* const end, std::vector<DirectOp>& out,
                        std::vector<DirectLink>& links) {
  while (op != end) {
    const std::uint8_t kind = op->kind;
    const bool fused = kind >= kDirectGatherMulA && kind <= kDirectGatherSubB;
    std::size_t n = 1;
    const bool slotIsA = kind <= kDirectGatherSubA;
    // Where a reading's result is moved to, from its slot.
    const auto moveOffset = [&](const DirectOp& d) {
      return reinterpret_cast<std::intptr_t>(d.also) - reinterpret_cast<std::intptr_t>(slotIsA ? d.a : d.b);
    };
    while (fused && op + n != end && n < 0xFFFF && op[n].kind == kind && op[n].to == op->to &&
           op[n].from == op[n - 1].also && moveOffset(op[n]) == moveOffset(*op))
      ++n;
    if (n < 2) {
      out.push_back(*op++);
      continue;
    }
    DirectOp c;
    c.kind = kDirectChain;
    c.op = std::uint8_t(kind - kDirectGatherMulA);
    c.count = std::uint16_t(n);
    c.index = std::uint32_t(links.size());
    c.to = op->to;
    c.from = op->from;
    c.moveOffset = moveOffset(*op);
    // Whether a link reaches a byte at 'to' (its slot's old value and its
    // other operand are read, its slot and 'also' written).
    const auto apart = [&](const std::uint8_t* at) {
      const std::uintptr_t x = reinterpret_cast<std::uintptr_t>(at), t = reinterpret_cast<std::uintptr_t>(c.to);
      return x + 8 <= t || t + 8 <= x;
    };
    bool pushOnce = true;
    for (const DirectOp* const stop = op + n; op != stop; ++op) {
      const DirectLink link{const_cast<std::uint8_t*>(slotIsA ? op->a : op->b), slotIsA ? op->b : op->a};
      pushOnce = pushOnce && apart(link.slot) && apart(link.other) && apart(op->also);
      links.push_back(link);
    }
    if (pushOnce) c.op |= 8;
    out.push_back(c);
  }
}

// Runs the operations [op, end) of a direct form (in the caller's loop: a
// form is a few operations).
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline void runDirect(const DirectOp* op, const DirectOp* const end, std::uint16_t* changed = nullptr,
                      const DirectLink* links = nullptr) {
  while (op != end) {
    double x, y, r;
    switch (op->kind) {
    case kDirectGatherReal1: gatherReal(op->a, op->to, changed); break;
    case kDirectGatherReals:
      for (unsigned e = 0; e < op->count; ++e) gatherReal(op->a + 8 * e, op->to + 8 * e, changed);
      break;
    case kDirectGatherWord: {
      std::uint16_t w;
      std::memcpy(&w, op->a, 2);
      if (op->op) w ^= 0xFFFF;
      std::memcpy(op->to, &w, 2);
      break;
    }
#define ZERLO_DIRECT_REAL(KIND, CODE)                                         \
  case KIND:                                                                \
    std::memcpy(&x, op->a, 8);                                              \
    std::memcpy(&y, op->b, 8);                                              \
    r = realArith(CODE, x, y);                                              \
    std::memcpy(op->to, &r, 8);                                             \
    std::memcpy(op->also, &r, 8);                                           \
    break;
      ZERLO_DIRECT_REAL(kDirectMul, 0)
      ZERLO_DIRECT_REAL(kDirectDiv, 1)
      ZERLO_DIRECT_REAL(kDirectAdd, 9)
      ZERLO_DIRECT_REAL(kDirectSub, 10)
#undef ZERLO_DIRECT_REAL
  // Consecutive fused readings of one kind (gates of one type along a
  // chain) run in a loop of their own.
#define ZERLO_DIRECT_GATHER(KIND, CODE, SLOT_IS_A)                            \
  case KIND:                                                                \
    op = runGatherChain<CODE, SLOT_IS_A>(op, end, changed, KIND);           \
    continue;
      ZERLO_DIRECT_GATHER(kDirectGatherMulA, 0, true)
      ZERLO_DIRECT_GATHER(kDirectGatherDivA, 1, true)
      ZERLO_DIRECT_GATHER(kDirectGatherAddA, 9, true)
      ZERLO_DIRECT_GATHER(kDirectGatherSubA, 10, true)
      ZERLO_DIRECT_GATHER(kDirectGatherMulB, 0, false)
      ZERLO_DIRECT_GATHER(kDirectGatherDivB, 1, false)
      ZERLO_DIRECT_GATHER(kDirectGatherAddB, 9, false)
      ZERLO_DIRECT_GATHER(kDirectGatherSubB, 10, false)
#undef ZERLO_DIRECT_GATHER
    case kDirectChain: {
      const DirectLink* const l = links + op->index;
      const DirectLink* const e = l + op->count;
      switch (op->op) {
#define ZERLO_DIRECT_CHAIN(N, CODE, SLOT_IS_A)                                              \
  case N: runLinks<CODE, SLOT_IS_A, false>(l, e, op->from, op->to, op->moveOffset, changed); break;       \
  case N + 8: runLinks<CODE, SLOT_IS_A, true>(l, e, op->from, op->to, op->moveOffset, changed); break;
      ZERLO_DIRECT_CHAIN(0, 0, true)
      ZERLO_DIRECT_CHAIN(1, 1, true)
      ZERLO_DIRECT_CHAIN(2, 9, true)
      ZERLO_DIRECT_CHAIN(3, 10, true)
      ZERLO_DIRECT_CHAIN(4, 0, false)
      ZERLO_DIRECT_CHAIN(5, 1, false)
      ZERLO_DIRECT_CHAIN(6, 9, false)
      ZERLO_DIRECT_CHAIN(7, 10, false)
#undef ZERLO_DIRECT_CHAIN
      }
      break;
    }
    case kDirectRelation: realRelation(op->op, op->a, op->b, op->to); break;
    case kDirectMoveReal: moveValue<8>(op->to, op->a); break;
    case kDirectMoveInt: moveValue<2>(op->to, op->a); break;
    case kDirectIncrement: {
      std::int16_t v, w;
      std::memcpy(&v, op->to, 2);
      std::memcpy(&w, op->b, 2);
      const std::int16_t s = intStep(op->op, v, w);
      std::memcpy(op->to, &s, 2);
      break;
    }
    case kDirectClear: std::memset(op->to, 0, op->count); break;
#if defined(__GNUC__)
    default: __builtin_unreachable();   // the kinds above are all there are
#endif
    }
    ++op;
  }
}

} // namespace engine
