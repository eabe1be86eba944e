// Translation of block records into the pre-decoded form, its fast handlers
// and the run step over it.
#include "predecode.h"

#include "handlers.h"

#include <algorithm>
#include <cstring>

namespace plc {

namespace {

using W = std::int16_t;
using L = std::int32_t;
using F = float;
using B = std::uint8_t;

// Operand kinds of a fast block, one letter per operand: 'c' constant,
// 'j' constant jump target; cells read: 'b' byte, 'w' word, 'l' long or
// float, 'q' four bytes; the same letters in upper case are cells written.
std::size_t cellSize(char c) {
  switch (c) {
    case 'b': case 'B': return 1;
    case 'w': case 'W': return 2;
    case 'l': case 'L': case 'q': case 'Q': return 4;
    default: return 0;
  }
}
bool written(char c) { return c >= 'A' && c <= 'Z'; }

// The fast handlers work on the arena alone: m is its first byte, the
// operands are arena offsets resolved when the program was translated.
template <class T> T ld(const std::uint8_t* m, std::uint32_t off) {
  T v;
  std::memcpy(&v, m + off, sizeof(T));
  return v;
}
template <class T> void st(std::uint8_t* m, std::uint32_t off, T v) { std::memcpy(m + off, &v, sizeof(T)); }
// The operands of a block that keeps them in the pool.
inline const std::uint32_t* poolOf(const DCtx& c, const DBlock& b) { return c.ops + b.in[0]; }
using XFn = std::uint32_t (*)(std::uint8_t*, const DBlock&);
// The same handler called through a block's fn.
template <XFn X> std::uint32_t viaCtx(DCtx& c, const DBlock& b) { return X(c.mem, b); }

inline std::uint32_t xNOP(std::uint8_t*, const DBlock& b) { return b.next; }
std::uint32_t fEND(DCtx& c, const DBlock& b) { c.k.stopByte = 255; return b.next; }
inline std::uint32_t xJPZ(std::uint8_t* m, const DBlock& b) {
  return ld<B>(m, b.in[1]) == 0 ? b.in[0] : b.next;
}

#define PLC_FAST_BIN(name, T, expr)                                \
  inline std::uint32_t x##name(std::uint8_t* m, const DBlock& b) { \
    T x = ld<T>(m, b.in[0]), y = ld<T>(m, b.in[1]);                \
    st<T>(m, b.in[2], expr);                                       \
    return b.next;                                                 \
  }
PLC_FAST_BIN(ADDW, W, wrapAdd(x, y))
PLC_FAST_BIN(ADDL, L, wrapAdd(x, y))
PLC_FAST_BIN(ADDF, F, x + y)
PLC_FAST_BIN(SUBW, W, wrapSub(x, y))
PLC_FAST_BIN(SUBL, L, wrapSub(x, y))
PLC_FAST_BIN(SUBF, F, x - y)
PLC_FAST_BIN(MULW, W, wrapMul(x, y))
PLC_FAST_BIN(MULL, L, wrapMul(x, y))
PLC_FAST_BIN(MULF, F, x * y)
#undef PLC_FAST_BIN

// The four comparison bytes (equal, unequal, greater, lower) in one store;
// the last row is an unordered float comparison (only unequal).
constexpr std::uint8_t kCmpBytes[4][4] = {{255, 0, 0, 0}, {0, 255, 255, 0}, {0, 255, 0, 255}, {0, 255, 0, 0}};
template <class T> inline std::uint32_t xCmp(std::uint8_t* m, const DBlock& b) {
  T x = ld<T>(m, b.in[0]), y = ld<T>(m, b.in[1]);
  const int s = x == y ? 0 : x > y ? 1 : x < y ? 2 : 3;
  std::memcpy(m + b.in[2], kCmpBytes[s], 4);
  return b.next;
}
template <class T> inline std::uint32_t xSel(std::uint8_t* m, const DBlock& b) {
  st<T>(m, b.in[3], ld<B>(m, b.in[2]) ? ld<T>(m, b.in[1]) : ld<T>(m, b.in[0]));
  return b.next;
}
// Copies and conversions: source type S, destination type D.
template <class S, class D> inline std::uint32_t xMove(std::uint8_t* m, const DBlock& b) {
  st<D>(m, b.in[1], static_cast<D>(ld<S>(m, b.in[0])));
  return b.next;
}
// Two inputs, the most common form: no loop. in[0] holds the inversions of
// the inputs (bits 0 and 1) and the negation of the result (bit 31).
template <bool isAnd> inline std::uint32_t xAndOr2(std::uint8_t* m, const DBlock& b) {
  const std::uint32_t flags = b.in[0];
  // An inverted input counts as true exactly when it is zero.
  const bool x = (ld<B>(m, b.in[1]) != 0) != ((flags & 1u) != 0);
  const bool y = (ld<B>(m, b.in[2]) != 0) != ((flags & 2u) != 0);
  bool r = isAnd ? x && y : x || y;
  if (flags & 0x80000000u) r = !r;
  st<B>(m, b.in[3], r ? 255 : 0);
  return b.next;
}
template <bool isAnd> std::uint32_t fAndOr(DCtx& c, const DBlock& b) {
  const std::uint32_t* o = poolOf(c, b);
  std::uint32_t w = o[0], inv = o[1];
  int n = static_cast<int>(w & 0x7FFF);
  bool all = true, any = false;
  for (int i = 0; i < n; ++i) {
    bool v = ld<B>(c.mem, o[2 + i]) != 0;
    if (i < 32 && (inv >> i) & 1u) v = !v;   // inverted: true exactly when zero
    all = all && v;
    any = any || v;
  }
  bool r = isAnd ? all : any;
  if (w & 0x8000) r = !r;
  st<B>(c.mem, o[2 + n], r ? 255 : 0);
  return b.next;
}
inline std::uint32_t xNot(std::uint8_t* m, const DBlock& b) {
  st<B>(m, b.in[1], ld<B>(m, b.in[0]) == 0 ? 255 : 0);
  return b.next;
}
template <bool rising> inline std::uint32_t xEdge(std::uint8_t* m, const DBlock& b) {
  B in = ld<B>(m, b.in[0]), prev = ld<B>(m, b.in[2]);
  bool r = rising ? (in != 0 && in != prev) : (in == 0 && prev != 0);
  st<B>(m, b.in[1], r ? 255 : 0);
  st<B>(m, b.in[2], in);
  return b.next;
}
template <bool resetFirst> inline std::uint32_t xFlipFlop(std::uint8_t* m, const DBlock& b) {
  bool set = ld<B>(m, b.in[0]) != 0, reset = ld<B>(m, b.in[1]) != 0;
  if (resetFirst ? reset : !set && reset) st<B>(m, b.in[2], 0);
  else if (set) st<B>(m, b.in[2], 255);
  return b.next;
}

// A block run by its checked handler on the record itself.
std::uint32_t fChecked(DCtx& c, const DBlock& b) {
  const DInfo& in = c.info[&b - c.blocks];
  Exec ex{c.k, c.k.mem};
  ex.rec = in.rec;
  ex.next = in.nextAddr;
  std::uint64_t gen = c.k.mem.generation();
  in.checked(ex);
  if (ex.fault) return kDFault;
  // A write into a translated record: the rest of this step runs checked.
  if (c.k.mem.generation() != gen || ex.next != in.nextAddr) {
    c.missAddr = ex.next;
    return kDMiss;
  }
  return b.next;
}
std::uint32_t fFault(DCtx&, const DBlock&) { return kDFault; }
std::uint32_t fLeave(DCtx& c, const DBlock& b) { c.missAddr = c.info[&b - c.blocks].rec; return kDMiss; }

struct FastRow {
  const char* name;
  DFn fn;
  const char* kinds;   // nullptr: AND/OR (count from operand 0)
};
const FastRow kFast[] = {
    {"JPZ", viaCtx<xJPZ>, "jb"},     {"NOP", viaCtx<xNOP>, ""},       {"BEG", viaCtx<xNOP>, ""},
    {"END", fEND, ""},               {"ADDW", viaCtx<xADDW>, "wwW"},  {"ADDL", viaCtx<xADDL>, "llL"},
    {"ADDF", viaCtx<xADDF>, "llL"},  {"SUBW", viaCtx<xSUBW>, "wwW"},  {"SUBL", viaCtx<xSUBL>, "llL"},
    {"SUBF", viaCtx<xSUBF>, "llL"},  {"MULW", viaCtx<xMULW>, "wwW"},  {"MULL", viaCtx<xMULL>, "llL"},
    {"MULF", viaCtx<xMULF>, "llL"},  {"PG", viaCtx<xMULF>, "llL"},    {"CMPW", viaCtx<xCmp<W>>, "wwQ"},
    {"CMPL", viaCtx<xCmp<L>>, "llQ"}, {"CMPF", viaCtx<xCmp<F>>, "llQ"}, {"SCHW", viaCtx<xSel<W>>, "wwbW"},
    {"SCHL", viaCtx<xSel<L>>, "llbL"}, {"SCHF", viaCtx<xSel<std::uint32_t>>, "llbL"},
    {"ABB", viaCtx<xMove<B, B>>, "bB"}, {"AWW", viaCtx<xMove<W, W>>, "wW"}, {"ALW", viaCtx<xMove<W, W>>, "wW"},
    {"ALL", viaCtx<xMove<L, L>>, "lL"}, {"AFF", viaCtx<xMove<std::uint32_t, std::uint32_t>>, "lL"},
    {"AWL", viaCtx<xMove<W, L>>, "wL"}, {"AWF", viaCtx<xMove<W, F>>, "wL"}, {"ALF", viaCtx<xMove<L, F>>, "lL"},
    {"Not", viaCtx<xNot>, "bB"},     {"FD01", viaCtx<xEdge<true>>, "bBB"}, {"FD10", viaCtx<xEdge<false>>, "bBB"},
    {"FFR", viaCtx<xFlipFlop<true>>, "bbB"}, {"FFS", viaCtx<xFlipFlop<false>>, "bbB"},
    {"AND", fAndOr<true>, nullptr},  {"OR", fAndOr<false>, nullptr},
};
// AND and OR with more inputs than this run checked.
constexpr std::uint32_t kMaxFastInputs = 64;

struct FastTable {
  std::array<const FastRow*, kOpcodeCount> rows{};
  FastTable() {
    for (const FastRow& f : kFast) {
      int r = opcodeRow(f.name);
      if (r >= 0) rows[static_cast<std::size_t>(r)] = &f;
    }
  }
};
const FastTable& fastTable() {
  static const FastTable t;
  return t;
}

// The handlers the run step calls by code (inlined into its loop): the
// common ones of simple programs. Every other block is called through fn.
#define PLC_INLINE_HANDLERS(X)                                                                     \
  X(1, xNOP) X(2, xJPZ) X(3, xADDW) X(4, xADDL) X(5, xADDF) X(6, xSUBW) X(7, xMULW)               \
  X(8, xCmp<W>) X(9, xCmp<L>) X(10, xCmp<F>) X(11, xSel<W>) X(12, xSel<L>) X(13, xNot)           \
  X(14, xAndOr2<true>) X(15, xAndOr2<false>) X(16, (xMove<W, W>)) X(17, (xMove<L, L>))            \
  X(18, (xMove<B, B>)) X(19, xEdge<true>)
constexpr std::uint32_t kInlineCodes = 20;

// Fused pairs: a block of the first list followed in the translation by its
// own next block of the second list runs both in one step of the loop (one
// dispatch instead of two). The lists hold the blocks that formulas,
// conditions and flows write most, in pairs like compare-and, and-select,
// add-compare, and-jump, compare-jump.
#define PLC_FUSE_FIRST(X, Y)                                                                       \
  PLC_FUSE_SECOND(X, Y, 0, 3, xADDW) PLC_FUSE_SECOND(X, Y, 1, 6, xSUBW)                            \
  PLC_FUSE_SECOND(X, Y, 2, 7, xMULW) PLC_FUSE_SECOND(X, Y, 3, 8, xCmp<W>)                          \
  PLC_FUSE_SECOND(X, Y, 4, 11, xSel<W>) PLC_FUSE_SECOND(X, Y, 5, 13, xNot)                         \
  PLC_FUSE_SECOND(X, Y, 6, 14, xAndOr2<true>) PLC_FUSE_SECOND(X, Y, 7, 15, xAndOr2<false>)         \
  PLC_FUSE_SECOND(X, Y, 8, 16, (xMove<W, W>)) PLC_FUSE_SECOND(X, Y, 9, 18, (xMove<B, B>))
#define PLC_FUSE_SECOND(X, Y, ia, ca, fa)                                                          \
  X(ia, ca, fa, 0, 3, xADDW) X(ia, ca, fa, 1, 6, xSUBW) X(ia, ca, fa, 2, 7, xMULW)                 \
  X(ia, ca, fa, 3, 8, xCmp<W>) X(ia, ca, fa, 4, 11, xSel<W>) X(ia, ca, fa, 5, 13, xNot)            \
  X(ia, ca, fa, 6, 14, xAndOr2<true>) X(ia, ca, fa, 7, 15, xAndOr2<false>)                         \
  X(ia, ca, fa, 8, 16, (xMove<W, W>)) X(ia, ca, fa, 9, 18, (xMove<B, B>))                          \
  Y(ia, ca, fa, 10, 2, xJPZ)
constexpr std::uint32_t kFuseBase = 32, kFuseWidth = 16;
constexpr std::uint32_t fusedCode(std::uint32_t ia, std::uint32_t ib) { return kFuseBase + ia * kFuseWidth + ib; }

std::uint32_t codeOf(DFn fn) {
#define PLC_CODE_OF(code, f) if (fn == static_cast<DFn>(viaCtx<f>)) return code;
  PLC_INLINE_HANDLERS(PLC_CODE_OF)
#undef PLC_CODE_OF
  return 0;
}
// Fused code of two blocks by their codes, 0 when the pair is not fused.
std::uint32_t fusedCodeOf(std::uint32_t a, std::uint32_t b) {
#define PLC_FUSE_CODE_OF(ia, ca, fa, ib, cb, fb) if (a == ca && b == cb) return fusedCode(ia, ib);
  PLC_FUSE_FIRST(PLC_FUSE_CODE_OF, PLC_FUSE_CODE_OF)
#undef PLC_FUSE_CODE_OF
  return 0;
}

} // namespace

bool hasFastHandler(int row) {
  return row >= 0 && row < kOpcodeCount && fastTable().rows[static_cast<std::size_t>(row)];
}

void Decoded::build(Memory& mem, const std::vector<Addr>& roots, std::size_t maxBlocks) {
  blocks.clear();
  info.clear();
  ops.clear();
  index.clear();
  ranges.clear();
  lastIdx_ = kDMiss;
  generation = mem.generation();
  memSize = mem.size();
  const auto& table = opcodeTable();
  std::vector<Addr> work(roots.rbegin(), roots.rend());
  // Written cells of the fast blocks, checked against the ranges at the end.
  std::vector<std::pair<std::uint32_t, std::pair<Addr, Addr>>> outputs;
  std::string kinds;
  struct FastOps {
    std::uint32_t block, first, count;
  };
  std::vector<FastOps> firstOp;
  while (!work.empty() && blocks.size() < maxBlocks) {
    Addr a = work.back();
    work.pop_back();
    if (index.count(a)) continue;
    auto idx = static_cast<std::uint32_t>(blocks.size());
    index.emplace(a, idx);
    DBlock b;
    DInfo bi;
    bi.rec = a;
    b.fn = fFault;
    const std::uint8_t* head = mem.ptr(a, 8);
    int row = head ? handlerRow(protocol::getU32(head), kOpcodeCount) : -1;
    if (head) ranges.emplace_back(a, a + 8);
    if (row >= 0) {
      bi.nextAddr = protocol::getU32(head + 4);
      bi.checked = table[static_cast<std::size_t>(row)].handler;
      b.fn = fChecked;
      work.push_back(bi.nextAddr);
      const FastRow* f = fastTable().rows[static_cast<std::size_t>(row)];
      std::size_t count = 0;
      if (f && f->kinds) {
        kinds = f->kinds;
      } else if (f) {
        const std::uint8_t* w = mem.ptr(a + 8, 4);
        std::uint32_t n = w ? protocol::getU32(w) & 0x7FFF : kMaxFastInputs + 1;
        kinds = n <= kMaxFastInputs ? "cc" + std::string(n, 'b') + "B" : std::string();
        if (n > kMaxFastInputs) f = nullptr;
      }
      count = f ? kinds.size() : 0;
      const std::uint8_t* p = f ? mem.ptr(a + 8, 4 * count) : nullptr;
      if (f && !p) f = nullptr;
      // The jump target after the block that follows: the chain's own order
      // stays the translation's order.
      if (f && f->fn == viaCtx<xJPZ>) {
        Addr target = protocol::getU32(p);
        work.back() = target;
        work.push_back(bi.nextAddr);
      }
      std::size_t first = ops.size();
      for (std::size_t i = 0; f && i < count; ++i) {
        std::uint32_t v = protocol::getU32(p + 4 * i);
        std::size_t n = cellSize(kinds[i]);
        if (n) {
          if (!mem.contains(v, n)) { f = nullptr; break; }
          if (written(kinds[i])) outputs.push_back({idx, {v, v + static_cast<Addr>(n)}});
          v -= kArenaBase;
        }
        ops.push_back(v);
      }
      if (f) {
        b.fn = f->fn;
        if (!f->kinds && count - 3 == 2)
          b.fn = f->fn == fAndOr<true> ? viaCtx<xAndOr2<true>> : viaCtx<xAndOr2<false>>;
        firstOp.push_back({idx, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(count)});
        ranges.back().second = a + 8 + 4 * static_cast<Addr>(count);
      } else {
        ops.resize(first);
        while (!outputs.empty() && outputs.back().first == idx) outputs.pop_back();
      }
    }
    blocks.push_back(b);
    info.push_back(bi);
  }
  // Addresses the translation does not reach leave it (the chain goes on checked).
  auto resolve = [&](Addr a) {
    auto it = index.find(a);
    if (it != index.end()) return it->second;
    auto i = static_cast<std::uint32_t>(blocks.size());
    DBlock leave;
    leave.fn = fLeave;
    DInfo li;
    li.rec = a;
    blocks.push_back(leave);
    info.push_back(li);
    index.emplace(a, i);
    return i;
  };
  for (std::size_t i = 0, n = blocks.size(); i < n; ++i) {
    if (blocks[i].fn == fFault || blocks[i].fn == fLeave) continue;
    std::uint32_t nx = resolve(info[i].nextAddr);
    blocks[i].next = nx;
  }
  // The pool is complete: JPZ's target by index (resolving may add blocks);
  // then the operands into their block, or where they begin in the pool.
  for (const FastOps& f : firstOp)
    if (blocks[f.block].fn == viaCtx<xJPZ>) ops[f.first] = resolve(ops[f.first]);
  for (const FastOps& f : firstOp) {
    DBlock& fb = blocks[f.block];
    if (fb.fn == fAndOr<true> || fb.fn == fAndOr<false>) {
      fb.in[0] = f.first;
    } else if (fb.fn == viaCtx<xAndOr2<true>> || fb.fn == viaCtx<xAndOr2<false>>) {
      const std::uint32_t* o = ops.data() + f.first;
      fb.in[0] = (o[0] & 0x8000u ? 0x80000000u : 0u) | (o[1] & 3u);
      std::copy_n(o + 2, 3, fb.in + 1);
    }
    else if (f.count > kInlineOps)
      fb.fn = fChecked;  // no fixed form has more operands than fit
    else
      std::copy_n(ops.begin() + static_cast<std::ptrdiff_t>(f.first), f.count, fb.in);
  }
  std::sort(ranges.begin(), ranges.end());
  std::vector<std::pair<Addr, Addr>> merged;
  for (const auto& r : ranges) {
    if (!merged.empty() && r.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, r.second);
    else
      merged.push_back(r);
  }
  ranges = std::move(merged);
  // A fast block that writes into a record runs checked, so the write is seen.
  for (const auto& [idx, cell] : outputs) {
    auto it = std::upper_bound(ranges.begin(), ranges.end(), std::make_pair(cell.first, ~Addr{0}));
    bool hit = it != ranges.end() && it->first < cell.second;
    if (it != ranges.begin() && std::prev(it)->second > cell.first) hit = true;
    if (hit) blocks[idx].fn = fChecked;
  }
  for (DBlock& b : blocks) b.code = codeOf(b.fn);
  // Pairs of blocks that follow each other run fused (the second keeps its
  // own code for a chain that jumps to it).
  for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
    if (blocks[i].next != i + 1 || blocks[i].code >= kInlineCodes) continue;
    if (std::uint32_t fc = fusedCodeOf(blocks[i].code, blocks[i + 1].code)) blocks[i].code = fc;
  }
}

// --- the kernel's run step over the translation ------------------------------------------------

const Decoded& Kernel::translation() {
  if (!decoded_) decoded_ = std::make_unique<Decoded>();
  Decoded& d = *decoded_;
  if (decodedStale_ || d.generation != mem.generation() || d.memSize != mem.size() || d.blocks.empty()) {
    std::vector<Addr> roots;
    for (int t = 0; t < kTaskCount; ++t) {
      roots.push_back(taskFirst(t));
      roots.push_back(resumePoint[static_cast<std::size_t>(t)]);
    }
    d.build(mem, roots, kMaxDecodedBlocks);
    mem.watch(d.ranges);
    decodedStale_ = false;
  }
  return d;
}

bool Kernel::runTranslated(Addr& pos, std::size_t& budget) {
  const Decoded& d = translation();
  std::uint32_t i = d.find(pos);
  if (i == kDMiss) { decodedStale_ = true; return false; }
  const DBlock* const blocks = d.blocks.data();
  std::uint8_t* const m = mem.raw();
  DCtx c{m, *this, d.ops.data(), blocks, d.info.data()};
  // The budget in a register while the chain runs; given back at every exit.
  std::size_t left = budget;
  // Only the blocks called through fn can stop the step (the handlers run
  // inline change nothing but the memory): the stop byte is looked at after them.
  bool stopped = stopByte != 0;
  while (!stopped) {
    if (left == 0) { stopByte = 254; break; }
    const DBlock& b = blocks[i];
    std::uint32_t n, guess;
    switch (b.code) {
#define PLC_DISPATCH(code, f) \
  case code: n = (f)(m, b); guess = i + 1; --left; break;
      PLC_INLINE_HANDLERS(PLC_DISPATCH)
#undef PLC_DISPATCH
      // A fused pair: the first block's next is the second (checked when the
      // pair was made); with one block of budget left only the first runs.
#define PLC_FUSED(ia, ca, fa, ib, cb, fb)      \
  case fusedCode(ia, ib):                      \
    (fa)(m, b);                                \
    if (left >= 2) [[likely]] {                \
      n = (fb)(m, blocks[i + 1]);              \
      guess = i + 2;                           \
      left -= 2;                               \
    } else {                                   \
      n = guess = i + 1;                       \
      --left;                                  \
    }                                          \
    break;
#define PLC_FUSED_JUMP(ia, ca, fa, ib, cb, fb) \
  case fusedCode(ia, ib):                      \
    (fa)(m, b);                                \
    if (left >= 2) [[likely]] {                \
      n = (fb)(m, blocks[i + 1]);              \
      guess = blocks[i + 1].next;              \
      left -= 2;                               \
    } else {                                   \
      n = guess = i + 1;                       \
      --left;                                  \
    }                                          \
    break;
      PLC_FUSE_FIRST(PLC_FUSED, PLC_FUSED_JUMP)
#undef PLC_FUSED
#undef PLC_FUSED_JUMP
      default:
        --left;
        n = b.fn(c, b);
        guess = i + 1;
        stopped = stopByte != 0;
        break;
    }
    // Blocks mostly follow each other in the translation: going on with the
    // block after as predicted does not wait for the block's next field.
    if (n == guess) [[likely]] {
      i = guess;
      continue;
    }
    if (n >= kDMiss) [[unlikely]] {
      budget = left;
      if (n == kDFault) return true;
      if (b.fn == fLeave) ++budget;   // nothing ran
      pos = c.missAddr;
      return false;
    }
    i = n;
  }
  budget = left;
  pos = d.info[i].rec;
  return false;
}

bool Kernel::runOneBlock(Addr rec, Addr& next) {
  Exec ex{*this, mem};
  ex.rec = rec;
  if (!predecode) {
    const std::uint8_t* head = mem.ptr(rec, 8);
    int row = head ? handlerRow(protocol::getU32(head), kOpcodeCount) : -1;
    if (row < 0) return false;
    ex.next = protocol::getU32(head + 4);
    opcodeTable()[static_cast<std::size_t>(row)].handler(ex);
    next = ex.next;
    return !ex.fault;
  }
  Decoded d;
  d.build(mem, {rec}, 1);
  DCtx c{mem.raw(), *this, d.ops.data(), d.blocks.data(), d.info.data()};
  std::uint32_t n = d.blocks[0].fn(c, d.blocks[0]);
  if (n == kDFault) return false;
  next = n == kDMiss ? c.missAddr : d.info[n].rec;
  return true;
}

bool Kernel::lastBlockFast(Addr rec) {
  Decoded d;
  d.build(mem, {rec}, 1);
  return d.blocks[0].fn != fChecked && d.blocks[0].fn != fFault;
}

} // namespace plc
