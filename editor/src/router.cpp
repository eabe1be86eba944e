// The connection auto-router (see router.h).
#include "editor/router.h"

#include "editor/context.h"
#include "editor/ws.h"
#include "display/gatedraw.h"
#include "display/gdi.h"
#include "model/gatekinds.h"
#include "model/geometry.h"
#include "model/memory.h"
#include "model/services.h"
#include "model/wires.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace editor {

using model::GateRecord;
using model::LogicRecord;
using model::WirePoint;

namespace {

// Side of one grid cell in model units; col() and row() divide window offsets by it, and path
// points are rebuilt as x0 + kCell * c.
constexpr int kCell = 5;
// Layout of each obst word. The low five bits hold a target code, where nonzero means a route may
// end there and a higher code is preferred. kH stops horizontal runs and kV stops vertical runs.
constexpr std::uint32_t kCodeMask = 0x1F, kH = 0x20, kV = 0x40;

// Caps the allocated room, (cols+2)*(rows+2); route_SetCellLimit(0) restores kRouteMaxCells.
std::size_t gCellLimit = kRouteMaxCells;
// Width in cells of the ring that route_BlockRect draws around gates other than the two being
// connected.
int gClearance = 2;

// The grid of one routing pass, stored column-major. For each cell, obst holds the blocking bits
// and the target code. flood holds a 4-bit count in the low nibble and a 4-bit direction in the
// next nibble. The best* fields and found* describe the best target reached so far; start* is the
// cell of the wire's start point.
struct Search {
  int x0 = 0, y0 = 0, cols = 0, rows = 0;
  std::unique_ptr<std::uint32_t[]> obst, flood;
  // bestCode starts at 0 so the first target that reaches the bound wins on its code alone.
  int bestLength = 9999, bestCross = 9999, bestCode = 0;
  int foundC = -1, foundR = -1, startC = 0, startR = 0;
  // Highest count route_Flood writes, and the first bend bound of the search; route_Search sets it
  // from the node option.
  int floodLimit = 7;

  bool inside(int c, int r) const { return c >= 0 && r >= 0 && c < cols && r < rows; }
  std::size_t at(int c, int r) const { return std::size_t(c) * std::size_t(rows) + std::size_t(r); }
  // Counts fit in 4 bits. The fill value 0x09090909 makes every count 9 with direction 0 before
  // flooding.
  int count(int c, int r) const { return int(flood[at(c, r)] & 0xF); }
  void setCount(int c, int r, int v) { flood[at(c, r)] = (flood[at(c, r)] & ~0xFu) | std::uint32_t(v & 0xF); }
  int dir(int c, int r) const { return int((flood[at(c, r)] >> 4) & 0xF); }
  void setDir(int c, int r, int d) { flood[at(c, r)] = (flood[at(c, r)] & ~0xF0u) | std::uint32_t((d & 0xF) << 4); }
  int code(int c, int r) const { return int(obst[at(c, r)] & kCodeMask); }
  void setCode(int c, int r, int v) { obst[at(c, r)] = (obst[at(c, r)] & ~kCodeMask) | std::uint32_t(v & 0x1F); }
  // Clamping sends out-of-window marks to the nearest edge cell instead of dropping them. For
  // example, r0 - k with r0 = 0 and k = 2 marks row 0.
  void mark(int c, int r, std::uint32_t bits) {
    c = std::clamp(c, 0, cols - 1);
    r = std::clamp(r, 0, rows - 1);
    obst[at(c, r)] |= bits;
  }
  int col(int x) const { return (x - x0) / kCell; }
  int row(int y) const { return (y - y0) / kCell; }
  bool startInside() const { return inside(startC, startR); }
};

// The search every helper below works on. route_Search points it at its local Search and clears it
// again on every return.
Search* S = nullptr;

// Direction codes: 1 is column-1, 2 is column+1, 3 is row-1 and 4 is row+1. Any other value leaves
// the cell unchanged.
void step(int d, int& c, int& r) {
  switch (d) {
  case 1: --c; break;
  case 2: ++c; break;
  case 3: --r; break;
  case 4: ++r; break;
  default: break;
  }
}

// Writes into each reachable cell the number of straight runs needed to reach it from the flood
// origin. It walks in direction d, lowering counts to `count`, and from every lowered cell floods
// both perpendicular ways with count+1. For example, starting with count 1 going right, the cells
// to the right get 1 and the cells above and below them get 2. The recursion depth is bounded
// because count grows by one per turn up to limit.
void route_Flood(int d, int c, int r, int count, int limit) {
  if (d < 1 || d > 4) return;
  const int c0 = c, r0 = r;
  bool advanced = false;
  if (count <= limit) {
    while (S->inside(c, r)) {
      std::uint32_t o = S->obst[S->at(c, r)];
      // The walk stops at a mark for its own axis, or at a cell already reached with as few runs.
      if ((d <= 2 && (o & kH)) || (d >= 3 && (o & kV))) break;
      if (S->count(c, r) <= count) break;
      S->setCount(c, r, count);
      advanced = true;
      if (d <= 2) {
        route_Flood(3, c, r - 1, count + 1, limit);
        route_Flood(4, c, r + 1, count + 1, limit);
      } else {
        route_Flood(1, c - 1, r, count + 1, limit);
        route_Flood(2, c + 1, r, count + 1, limit);
      }
      step(d, c, r);
    }
  }
  // A run that could not leave its first cell leaves it countable with 8
  // runs; a count already lower is kept, so that the pruning stays sound.
  if (!advanced && S->inside(c0, r0) && S->count(c0, r0) > 8) S->setCount(c0, r0, 8);
}

// Decides whether a run in direction d may enter (c, r) after `bends` turns; crossings is raised
// by reference when the cell is crossed by a wire on the other axis. A target cell is taken freely
// below the bound. At the bound it must beat the best target by higher code, then fewer crossings,
// then no greater length. Any other cell is refused when reached with more bends than its flood
// count, or when it is blocked for this axis.
bool route_CellPassable(int d, int c, int r, int bends, int bound, int length, int& crossings) {
  if (!S->inside(c, r) || !S->startInside() || bends > bound || bends >= 9) return false;
  if (int code = S->code(c, r)) {
    if (bends < bound) return true;
    if (code != S->bestCode) return code > S->bestCode;
    if (crossings != S->bestCross) return crossings < S->bestCross;
    return length <= S->bestLength;
  }
  if (bends > S->count(c, r)) return false;
  std::uint32_t o = S->obst[S->at(c, r)];
  if (d <= 2) {
    if (o & kH) return false;
    if (o & kV) ++crossings;
  } else {
    if (o & kV) return false;
    if (o & kH) ++crossings;
  }
  return true;
}

// route_Run and route_Turn recurse into each other.
bool route_Turn(int d, int c, int r, int bends, int& bound, int length, int crossings);

// Marks the cells of a run from (c, r) back to, not including, its first cell.
void markBack(int d, int c, int r, int c0, int r0) {
  // Opposite of d: 1 and 2 swap, as do 3 and 4.
  int back = d == 1 ? 2 : d == 2 ? 1 : d == 3 ? 4 : 3;
  while (!(c == c0 && r == r0) && S->inside(c, r)) {
    S->setDir(c, r, d);
    step(back, c, r);
  }
}

// Depth-first branch and bound from (c, r) in direction d. At each cell of the run, a target is
// recorded as the new best and `bound` is lowered to this run's bends, so that every later find
// must use fewer bends or win the tie rules. From each cell both turns are tried. Whenever a
// target lies on or below this run, the run's cells get direction d so the path can be walked back
// later. It returns whether any target was found from here.
bool route_Run(int d, int c, int r, int bends, int& bound, int length, int crossings) {
  if (!S->inside(c, r) || !S->startInside() || d < 1 || d > 4) return false;
  if (!route_CellPassable(d, c, r, bends, bound, length, crossings)) return false;
  const int c0 = c, r0 = r;
  bool found = false;
  for (;;) {
    ++length;
    if (int code = S->code(c, r)) {
      S->foundC = c;
      S->foundR = r;
      bound = bends;
      S->bestCross = crossings;
      S->bestLength = length;
      S->bestCode = code;
      markBack(d, c, r, c0, r0);
      found = true;
    }
    if (route_Turn(d, c, r, bends, bound, length, crossings)) {
      markBack(d, c, r, c0, r0);
      found = true;
    }
    int nc = c, nr = r;
    step(d, nc, nr);
    // crossings keeps growing along the run, so a longer straight run counts every wire it
    // crosses.
    if (!route_CellPassable(d, nc, nr, bends, bound, length, crossings)) break;
    c = nc;
    r = nr;
  }
  return found;
}

// Tries both perpendicular directions one cell over, with one more bend and one more unit of
// length. markBack skips a run's first cell, so its direction is written here.
bool route_Turn(int d, int c, int r, int bends, int& bound, int length, int crossings) {
  if (!S->inside(c, r) || !S->startInside()) return false;
  bool found = false;
  const int first = d <= 2 ? 3 : 1, second = d <= 2 ? 4 : 2;
  for (int nd : {first, second}) {
    int nc = c, nr = r;
    step(nd, nc, nr);
    if (route_Run(nd, nc, nr, bends + 1, bound, length + 1, crossings)) {
      S->setDir(nc, nr, nd);
      found = true;
    }
  }
  return found;
}

// Blocks the outline of the gate's rectangle on both axes and returns its clamped cell bounds. The
// interior is left unmarked, but runs from outside stop at the outline.
void route_BlockGateBorder(const GateRecord* g, int& c0, int& c1, int& r0, int& r1) {
  std::int16_t x, y, w, h;
  model::gg_GateRect(g, x, y, w, h, false);
  c0 = std::clamp(S->col(x), 0, S->cols - 1);
  c1 = std::clamp(S->col(x + w), 0, S->cols - 1);
  r0 = std::clamp(S->row(y), 0, S->rows - 1);
  r1 = std::clamp(S->row(y + h), 0, S->rows - 1);
  for (int c = c0; c <= c1; ++c) {
    S->mark(c, r0, kH | kV);
    S->mark(c, r1, kH | kV);
  }
  for (int r = r0; r <= r1; ++r) {
    S->mark(c0, r, kH | kV);
    S->mark(c1, r, kH | kV);
  }
}

// Marks a band k cells outside the rectangle. The rows above and below stop vertical runs, and the
// columns left and right stop horizontal runs. Wires can still pass along the band but not cut
// through it towards the gate. The corners are not marked.
void route_BlockRect(int c0, int c1, int r0, int r1, int k) {
  for (int c = c0; c <= c1; ++c) {
    S->mark(c, r0 - k, kV);
    S->mark(c, r1 + k, kV);
  }
  for (int r = r0; r <= r1; ++r) {
    S->mark(c0 - k, r, kH);
    S->mark(c1 + k, r, kH);
  }
}

// Fully blocks the cells in front of an input pin, three for left or right pins and two otherwise,
// so no route passes across another input's stub.
void route_BlockPinStub(GateRecord* g, unsigned pin) {
  std::int16_t px, py;
  std::uint16_t side;
  if (!model::gg_InputPinPos(g, pin, px, py, side)) return;
  int c = S->col(g->X + px), r = S->row(g->Y + py);
  int cells = side == model::kSideRight || side == model::kSideLeft ? 3 : 2;
  int d = side == model::kSideRight ? 2 : side == model::kSideLeft ? 1 : side == model::kSideBottom ? 4 : 3;
  for (int i = 0; i < cells; ++i) {
    S->mark(c, r, kH | kV);
    step(d, c, r);
  }
}

// An existing wire stops parallel runs over its cells but lets perpendicular runs cross, counted
// as crossings. Slanted segments mark nothing.
void route_MarkWireSegment(const WirePoint* a, const WirePoint* b) {
  int ca = S->col(a->X), ra = S->row(a->Y), cb = S->col(b->X), rb = S->row(b->Y);
  if (ra == rb)
    for (int c = std::min(ca, cb); c <= std::max(ca, cb); ++c) S->mark(c, ra, kH);
  else if (ca == cb)
    for (int r = std::min(ra, rb); r <= std::max(ra, rb); ++r) S->mark(ca, r, kV);
}

void codeCell(int c, int r, int code) {
  if (S->inside(c, r)) S->setCode(c, r, code);
}

// Makes a wire of the same net a set of targets. Its ends get 3, the two cells next to each end
// get 1, and the rest get 2. For example, 8 cells give 3,1,1,2,2,1,1,3 and 6 cells give
// 3,1,1,1,1,3. Slanted segments are skipped.
void route_MarkNetSegment(const WirePoint* a, const WirePoint* b) {
  int ca = S->col(a->X), ra = S->row(a->Y), cb = S->col(b->X), rb = S->row(b->Y);
  if (ra != rb && ca != cb) return;
  bool alongX = ra == rb;
  int lo = alongX ? std::min(ca, cb) : std::min(ra, rb), hi = alongX ? std::max(ca, cb) : std::max(ra, rb);
  auto cell = [&](int v, int code) { alongX ? codeCell(v, ra, code) : codeCell(ca, v, code); };
  for (int v = lo; v <= hi; ++v) cell(v, 2);
  cell(lo + 1, 1);
  cell(hi - 1, 1);
  if (hi - lo + 1 > 2) {
    cell(lo + 2, 1);
    cell(hi - 2, 1);
  }
  cell(lo, 3);
  cell(hi, 3);
}

// Takes the target code off the cell of a wire end point.
void route_ClearTarget(const WirePoint* p) {
  int c = S->col(p->X), r = S->row(p->Y);
  if (S->inside(c, r)) S->setCode(c, r, 0);
}

// Maps a pin side to the direction pointing away from it: 1→2, 2→1, 3→4, 4→3. Any other side gives
// 0, which makes the search from the goal fail.
int sideDirection(int side) {
  switch (side) {
  case 1: return 2;
  case 2: return 1;
  case 3: return 4;
  case 4: return 3;
  default: return 0;
  }
}

void freeList(WirePoint* p) {
  while (p) {
    WirePoint* n = p->Next;
    model::mm_Delete(p);
    p = n;
  }
}

// Reports whether (x, y) lies on any horizontal or vertical segment of the list.
bool segmentCovers(const WirePoint* w, int x, int y) {
  for (; w && w->Next; w = w->Next) {
    const WirePoint* a = w;
    const WirePoint* b = w->Next;
    if (a->X == b->X && a->X == x && y >= std::min(a->Y, b->Y) && y <= std::max(a->Y, b->Y)) return true;
    if (a->Y == b->Y && a->Y == y && x >= std::min(a->X, b->X) && x <= std::max(a->X, b->X)) return true;
  }
  return false;
}

} // namespace

// Zero restores the default limit.
void route_SetCellLimit(std::size_t cells) { gCellLimit = cells ? cells : kRouteMaxCells; }
void route_SetClearance(int cells) { gClearance = cells; }
bool route_IsEnabled() {
  model::RouteOptions copy = model::shell().blk_GetRouteOptions();
  (void)copy;
  return false;
}

// Routes one segment of the connection that ends in `wire`. It builds a cell window over both
// gates, marks obstacles and targets, and floods turn counts outwards from the goal stub. It then
// searches from the goal for the best target and links the found corners into the wire in place.
// Returns false and leaves the wire unchanged on any failure before linking.
bool route_Search(WirePoint*& wire, int joinNet, int interactive) {
  LogicRecord* logic = currentLevelLogic();
  if (!logic || !wire || !wire->Next) return false;
  model::RouteOptions opts = model::shell().blk_GetRouteOptions();
  // node is clamped to 4..9, so floodLimit ends up in 3..10 and counts stay within 4 bits.
  const int node = std::clamp<int>(opts.node, 4, 9);
  unsigned count = model::wirePointCount(wire);
  // Only two-point wires from a non-interactive call are snapped to the grid first.
  if (!interactive && count == 2)
    for (WirePoint* p = wire; p; p = p->Next) model::gg_SnapToGrid(p->X, p->Y);

  // The connection this wire belongs to.
  GateRecord* dest = nullptr;
  unsigned destPin = 0;
  // Finds the gate and the 1-based input pin whose wire is this list; the outer loop stops at the
  // first match.
  for (GateRecord* g = logic->FirstGate; g && !dest; g = g->Next)
    for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i)
      if (g->Inputs[i].Wire == wire) {
        dest = g;
        destPin = i + 1;
        break;
      }
  if (!dest || !dest->Inputs[destPin - 1].Source) return false;
  model::InputPin& in = dest->Inputs[destPin - 1];
  GateRecord* source = in.Source;
  unsigned sourcePin = in.SourcePin;
  GateRecord* branch = in.BranchOf;
  std::int16_t px, py;
  std::uint16_t goalSide = 0, startSide = 0;
  // Only the sides are used here; the pin positions written into px and py are discarded.
  model::gg_InputPinPos(dest, destPin, px, py, goalSide);
  model::gg_OutputPinPos(source, sourcePin, px, py, startSide);
  // Other inputs driven by the same output pin that have a wire; these form the net a branch may
  // join.
  auto sameNet = [&](const model::InputPin& p) {
    return &p != &in && p.Source == source && p.SourcePin == sourcePin && p.Wire;
  };

  // The window over both gates and this wire, 300 units more on every side.
  std::int16_t dx, dy, dw, dh, sx, sy, sw, sh;
  model::gg_GateRect(dest, dx, dy, dw, dh, false);
  model::gg_GateRect(source, sx, sy, sw, sh, false);
  // Only the width and height from gg_GateRect are used; the window starts from the gate origins.
  int x0 = std::min(dest->X, source->X), y0 = std::min(dest->Y, source->Y);
  int x1 = std::max(dest->X + dw, source->X + sw), y1 = std::max(dest->Y + dh, source->Y + sh);
  for (WirePoint* p = wire; p; p = p->Next) {
    x0 = std::min<int>(x0, p->X);
    y0 = std::min<int>(y0, p->Y);
    x1 = std::max<int>(x1, p->X);
    y1 = std::max<int>(y1, p->Y);
  }
  // Only the low edges are clamped at 0; the 300-unit margin on the high edges is added after the
  // branch widening.
  x0 = std::max(0, x0 - 300);
  y0 = std::max(0, y0 - 300);
  // A branch wire starts on its net rather than at a pin, so it gets side 6.
  if (branch) startSide = 6;
  if (joinNet == 1 && branch && count == 2) {
    // bx1 and by1 start at 0, so they only ever raise the window.
    int bx0 = std::min(dest->X, source->X), by0 = std::min(dest->Y, source->Y), bx1 = 0, by1 = 0;
    for (GateRecord* g = logic->FirstGate; g; g = g->Next)
      for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i)
        if (sameNet(g->Inputs[i]))
          for (WirePoint* p = g->Inputs[i].Wire; p; p = p->Next) {
            bx0 = std::min<int>(bx0, p->X);
            by0 = std::min<int>(by0, p->Y);
            bx1 = std::max<int>(bx1, p->X);
            by1 = std::max<int>(by1, p->Y);
          }
    x0 = std::min(x0, std::max(0, bx0 - 300));
    y0 = std::min(y0, std::max(0, by0 - 300));
    x1 = std::max(x1, bx1 + 300);
    y1 = std::max(y1, by1 + 300);
  }
  x1 += 300;
  y1 += 300;

  Search search;
  search.x0 = x0;
  search.y0 = y0;
  // Integer division drops any part cell. The arrays get two spare cells per axis, but at() only
  // uses cols*rows of them.
  search.cols = (x1 - x0) / kCell;
  search.rows = (y1 - y0) / kCell;
  const std::size_t cells = std::size_t(search.cols) * std::size_t(search.rows);
  const std::size_t room = std::size_t(search.cols + 2) * std::size_t(search.rows + 2);
  if (search.cols <= 0 || search.rows <= 0 || room > gCellLimit) return false;
  search.obst.reset(new (std::nothrow) std::uint32_t[room]);
  search.flood.reset(new (std::nothrow) std::uint32_t[room]);
  if (!search.obst || !search.flood) return false;
  // Small windows (under 22501 cells, about 150×150) get node+1 and larger ones node-1; node 6
  // gives 7 or 5.
  search.floodLimit = cells < 22501 ? node + 1 : node - 1;
  S = &search;
  // Clears S on every return path below.
  struct Reset { ~Reset() { S = nullptr; } } reset;

  // Which segment is routed.
  WirePoint* start = wire;
  // By default the first segment is routed.
  WirePoint* goal = wire->Next;
  bool lastSegment = false, routing = true;
  if (count > 2) {
    WirePoint* second = wire->Next;
    bool firstStraight = wire->X == second->X || wire->Y == second->Y;
    // With a straight first segment only the last segment is routed, starting from the point
    // before the end. Its start side comes from where the goal lies relative to that point. If the
    // last segment is already straight, nothing is searched and only the finishing step runs.
    if (firstStraight) {
      WirePoint* beforeLast = wire;
      while (beforeLast->Next->Next) beforeLast = beforeLast->Next;
      start = beforeLast;
      goal = beforeLast->Next;
      lastSegment = true;
      startSide = goal->X > start->X ? 1 : goal->X < start->X ? 2 : goal->Y > start->Y ? 3 : goal->Y < start->Y ? 4 : 2;
      if (start->X == goal->X || start->Y == goal->Y) routing = false;
    } else {
      WirePoint* third = second->Next;
      // Otherwise the first segment is routed, and the goal side comes from the way the wire
      // leaves its second point.
      goalSide = third->X < second->X ? 1 : third->X > second->X ? 2 : third->Y < second->Y ? 3 : third->Y > second->Y ? 4 : 2;
    }
  }

  std::fill_n(search.obst.get(), room, 0u);
  // Each cell starts with count 9 and no direction.
  std::fill_n(search.flood.get(), room, 0x09090909u);

  // Obstacles.
  for (GateRecord* g = logic->FirstGate; g; g = g->Next) {
    // Text gates are not obstacles when crosstext is 1.
    if (opts.crosstext == 1 && g->Kind == model::kKindText) continue;
    int c0, c1, r0, r1;
    route_BlockGateBorder(g, c0, c1, r0, r1);
    if (g != dest && g != source) route_BlockRect(c0, c1, r0, r1, gClearance);
    for (unsigned i = 1; g->Inputs && i <= g->InputCount; ++i) {
      // Every input stub is blocked except the one this wire ends on.
      if (!(g == dest && i == destPin)) route_BlockPinStub(g, i);
      for (WirePoint* p = g->Inputs[i - 1].Wire; p && p->Next; p = p->Next)
        if (p != wire) route_MarkWireSegment(p, p->Next);
    }
  }

  // Start cells are clamped at 0 only from below; a start past the high edges fails startInside,
  // which stops every run.
  search.startC = std::max(0, search.col(start->X));
  search.startR = std::max(0, search.row(start->Y));
  int goalC = std::max(0, search.col(goal->X)), goalR = std::max(0, search.row(goal->Y));
  bool branchJoin = joinNet == 1 && branch && count == 2;
  bool ok = true;
  if (routing) {
    // The goal cell is blocked. The next cell out from the pin is blocked for the crossing axis,
    // and the search start moves two cells out and is flooded from there in the direction away
    // from the pin.
    if (search.inside(goalC, goalR)) search.mark(goalC, goalR, kH | kV);
    switch (goalSide) {
    case 1:
      if (goalC < search.cols - 1) {
        search.mark(goalC + 1, goalR, kV);
        if (goalC + 1 < search.cols - 1) {
          goalC += 2;
          search.mark(goalC, goalR, kV);
          route_Flood(2, goalC, goalR, 1, search.floodLimit);
        }
      }
      break;
    case 2:
      if (goalC > 0) {
        search.mark(goalC - 1, goalR, kV);
        if (goalC - 1 > 0) {
          goalC -= 2;
          search.mark(goalC, goalR, kV);
          // A short flood to limit 5 runs first; the full flood follows only when the start is
          // outside the window or still more than two runs away.
          route_Flood(1, goalC, goalR, 1, 5);
          if (!search.startInside() || search.count(search.startC, search.startR) > 2)
            route_Flood(1, goalC, goalR, 1, search.floodLimit);
        }
      }
      break;
    case 3:
      if (goalR < search.rows - 1) {
        search.mark(goalC, goalR + 1, kH);
        if (goalR + 1 < search.rows - 1) {
          goalR += 2;
          search.mark(goalC, goalR, kH);
          route_Flood(4, goalC, goalR, 1, search.floodLimit);
        }
      }
      break;
    case 4:
      if (goalR > 0) {
        search.mark(goalC, goalR - 1, kH);
        if (goalR - 1 > 0) {
          goalR -= 2;
          search.mark(goalC, goalR, kH);
          route_Flood(3, goalC, goalR, 1, search.floodLimit);
        }
      }
      break;
    default: break;
    }
    // The start's count spreads along its side.
    if (search.startInside()) {
      const int sc = search.count(search.startC, search.startR);
      auto spread = [&](int d) {
        int c = search.startC, r = search.startR;
        for (;;) {
          step(d, c, r);
          if (!search.inside(c, r) || search.count(c, r) > sc) break;
          search.setCount(c, r, sc);
        }
      };
      if (startSide >= 1 && startSide <= 4) spread(sideDirection(startSide));
      else if (startSide == 5 && !branchJoin) spread(3), spread(4);
      else if (startSide == 6 && !branchJoin) spread(1), spread(2);
    }
    // With border counts of 0, every run (bends ≥ 1) is refused on a non-target border cell, so
    // routes stay off the window edge.
    for (int c = 0; c < search.cols; ++c) {
      search.setCount(c, 0, 0);
      search.setCount(c, search.rows - 1, 0);
    }
    for (int r = 0; r < search.rows; ++r) {
      search.setCount(0, r, 0);
      search.setCount(search.cols - 1, r, 0);
    }
    // Targets.
    if (!branchJoin) {
      // Clearing joinNet keeps the first point of the wire from being dropped after linking.
      joinNet = 0;
      if (startSide >= 1 && startSide <= 4 && search.startInside()) {
        const bool alongX = startSide <= 2;
        const std::uint32_t blockRun = alongX ? kH : kV, noCode = alongX ? kV : kH;
        search.setCode(search.startC, search.startR, 0);
        // The start and the cells in front of the output become targets, with codes rising
        // outwards so farther cells win ties. The stretch is L - 1 cells past the start, capped at
        // 29, and stops at a mark for its own axis. For example, 3 outputs and pin 1 give L = 6:
        // the cells get codes 1..5, or 2..6 on side 1. Cells marked for the other axis get no
        // code.
        int L = int(source->OutputCount) - int(sourcePin) + 4;
        if (L > 29) L = 30;
        if (!(search.obst[search.at(search.startC, search.startR)] & noCode)) search.setCode(search.startC, search.startR, 1);
        int c = search.startC, r = search.startR;
        for (int j = 1; j < L; ++j) {
          step(sideDirection(startSide), c, r);
          if (!search.inside(c, r) || (search.obst[search.at(c, r)] & blockRun)) break;
          if (!(search.obst[search.at(c, r)] & noCode)) search.setCode(c, r, startSide == 1 ? j + 1 : j);
        }
      } else if ((startSide == 5 || startSide == 6) && search.startInside()) {
        search.setCode(search.startC, search.startR, 3);
      }
    } else {
      // For a branch join every same-net wire is a target. Each wire's end at its input is
      // cleared, and so is its start when it is not a branch.
      for (GateRecord* g = logic->FirstGate; g; g = g->Next)
        for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i) {
          const model::InputPin& p = g->Inputs[i];
          if (!sameNet(p)) continue;
          for (WirePoint* w = p.Wire; w && w->Next; w = w->Next) route_MarkNetSegment(w, w->Next);
          const WirePoint* last = p.Wire;
          while (last->Next) last = last->Next;
          route_ClearTarget(last);
          if (!p.BranchOf) route_ClearTarget(p.Wire);
        }
    }
    // Search from the goal.
    int bound = search.floodLimit;
    int d = sideDirection(goalSide);
    // The search starts at the goal stub end with one bend, length 0 and no crossings.
    bool found = d && route_Run(d, goalC, goalR, 1, bound, 0, 0);
    // The first run's own first cell gets no direction from markBack, so the goal cell takes it
    // here.
    if (found && search.inside(goalC, goalR) && search.dir(goalC, goalR) == 0) search.setDir(goalC, goalR, d);
    if (!found || search.foundC < 0) {
      // On failure a branch's start is moved back onto the source output pin.
      if (branch) {
        std::int16_t ox, oy;
        std::uint16_t side;
        if (model::gg_OutputPinPos(source, sourcePin, ox, oy, side)) {
          wire->X = model::clamp16(source->X + ox);
          wire->Y = model::clamp16(source->Y + oy);
        }
      }
      return false;
    }
    // The path, from the found cell back to the goal.
    WirePoint* made = nullptr;
    WirePoint** tail = &made;
    int madeCount = 0;
    // Turns a cell into a model point appended to `made`, refusing beyond 20 points or when
    // allocation fails.
    auto addPoint = [&](int c, int r) {
      if (madeCount >= 20) return false;
      WirePoint* p = nullptr;
      if (!model::mm_New(p)) return false;
      p->X = model::clamp16(search.x0 + kCell * c);
      p->Y = model::clamp16(search.y0 + kCell * r);
      p->Next = nullptr;
      *tail = p;
      tail = &p->Next;
      ++madeCount;
      return true;
    };
    // Walks back from the found cell. It follows each stretch of equal direction back towards the
    // goal and adds one point where the direction changes, so each stretch contributes one corner.
    int c = search.foundC, r = search.foundR;
    ok = addPoint(c, r);
    const int maxSteps = search.cols + search.rows + 4;
    for (int guard = 0; ok && !(c == goalC && r == goalR); ++guard) {
      int pd = search.dir(c, r);
      // A cell without a direction, or more than 40 corners, ends the walk as though the goal were
      // reached.
      if (pd < 1 || pd > 4 || guard > 40) {
        c = goalC;
        r = goalR;
        break;
      }
      int back = pd == 1 ? 2 : pd == 2 ? 1 : pd == 3 ? 4 : 3;
      int steps = 0;
      do {
        step(back, c, r);
      } while (search.inside(c, r) && search.dir(c, r) == pd && !(c == goalC && r == goalR) && ++steps < maxSteps);
      if (!search.inside(c, r)) {
        ok = false;
        break;
      }
      if (!(c == goalC && r == goalR)) ok = addPoint(c, r);
    }
    // The goal cell lies out of the pin along its side (the stub): the run
    // that reaches it turns there towards the pin, so it keeps a corner of
    // its own, else the last stretch would cut slanted into the pin.
    if (ok) {
      const WirePoint* lastMade = made;
      while (lastMade->Next) lastMade = lastMade->Next;
      const int gx = search.x0 + kCell * goalC, gy = search.y0 + kCell * goalR;
      if ((lastMade->X != gx || lastMade->Y != gy) && (goal->X != gx || goal->Y != gy) &&
          lastMade->X != goal->X && lastMade->Y != goal->Y)
        ok = addPoint(goalC, goalR);
    }
    // Nothing has been linked yet, so the wire is unchanged.
    if (!ok) {
      freeList(made);
      return false;
    }
    // Linked in: after the first point (or the last point but one).
    WirePoint* lastMade = made;
    while (lastMade->Next) lastMade = lastMade->Next;
    for (WirePoint* p = made; p; p = p->Next) ws_DirtyAddPoint(p->X, p->Y);
    // The new points go between start and its old successor: start, found cell, corners, then the
    // old goal point.
    lastMade->Next = start->Next;
    start->Next = made;
    // For a branch join whose target is not the start cell, the old first point is deleted so the
    // wire begins on the net.
    if (joinNet == 1 && !(search.foundC == search.startC && search.foundR == search.startR) && !lastSegment) {
      WirePoint* old = wire;
      wire = old->Next;
      model::mm_Delete(old);
    }
    // Middle points of straight runs go.
    for (WirePoint* p = wire; p && p->Next && p->Next->Next;) {
      WirePoint* m = p->Next;
      WirePoint* n = m->Next;
      if ((p->X == m->X && m->X == n->X) || (p->Y == m->Y && m->Y == n->Y) || (m->X == n->X && m->Y == n->Y)) {
        p->Next = n;
        model::mm_Delete(m);
      } else {
        p = m;
      }
    }
    // Stored back because the head may have changed.
    in.Wire = wire;
    if (branch) {
      GateRecord* newBranch = nullptr;
      for (GateRecord* g = logic->FirstGate; g; g = g->Next)
        for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i)
          if (sameNet(g->Inputs[i]) && segmentCovers(g->Inputs[i].Wire, wire->X, wire->Y)) newBranch = g;
      if (newBranch) in.BranchOf = newBranch;
    }
  }
  // Finish: a coloured wire from an output starts 5 units out of the pin.
  int colour = model::gd_PinTypeColor0(in.Type);
  // Applies only to interactive calls, for non-branch wires whose pin type colour is neither 0 nor
  // 24. The first point moves 5 units along the output side. The second point moves with it when
  // it shares that coordinate and is not the last point, which keeps the first stretch straight.
  if (colour != 0 && colour != 24 && interactive == 1 && !in.BranchOf && wire->Next) {
    std::int16_t ox, oy;
    std::uint16_t side = 0;
    model::gg_OutputPinPos(source, sourcePin, ox, oy, side);
    WirePoint* first = wire;
    WirePoint* second = wire->Next;
    bool alongX = side == 1 || side == 2;
    bool shares = alongX ? second->X == first->X : second->Y == first->Y;
    int mx = side == 1 ? 5 : side == 2 ? -5 : 0, my = side == 3 ? 5 : side == 4 ? -5 : 0;
    first->X = model::clamp16(first->X + mx);
    first->Y = model::clamp16(first->Y + my);
    if (shares && second->Next) {
      second->X = model::clamp16(second->X + mx);
      second->Y = model::clamp16(second->Y + my);
    }
  }
  if (disp::gdi_CurrentDevice()) disp::gd_DrawInputWires(dest, 1);
  // When routing was skipped for an already straight last segment, this still reports success.
  return ok;
}

namespace {

// A point of the wire put on (x, y), where it stood before the search took it
// to the grid: the end gets one more stretch to it (two, with a square
// corner, when it lies off both lines); the start the same in front, the
// first point keeping its place in the list (the wire stays the same list).
bool rejoin(WirePoint* wire, int x, int y, bool atStart) {
  // On failure nothing is changed and false is returned.
  WirePoint* at = wire;
  if (!atStart)
    while (at->Next) at = at->Next;
  if (at->X == x && at->Y == y) return true;
  const bool corner = at->X != x && at->Y != y;
  WirePoint* a = nullptr;
  WirePoint* b = nullptr;
  if (!model::mm_New(a)) return false;
  if (corner && !model::mm_New(b)) {
    model::mm_Delete(a);
    return false;
  }
  // a follows at, after the corner b (at's x, the pin's y) when there is one.
  const auto linkBehindAt = [&] {
    if (b) {
      b->X = at->X;
      b->Y = model::clamp16(y);
      b->Next = a;
      at->Next = b;
    } else {
      at->Next = a;
    }
  };
  if (atStart) {
    // x, y -> (the corner) -> the grid point the search started from.
    a->X = at->X;
    a->Y = at->Y;
    a->Next = at->Next;
    linkBehindAt();
    at->X = model::clamp16(x);
    at->Y = model::clamp16(y);
  } else {
    a->X = model::clamp16(x);
    a->Y = model::clamp16(y);
    linkBehindAt();
  }
  ws_DirtyAddPoint(x, y);
  return true;
}

} // namespace

// Routes a connection with up to three searches, then moves snapped ends back to their pin
// positions.
bool route_Connection(WirePoint*& wire, int joinNet, int interactive) {
  // A wire of two points is searched between its ends put on the grid; ends
  // that stood off it (at the pins of a gate off the grid) are joined back.
  const bool snapped = !interactive && wire && wire->Next && !wire->Next->Next;
  std::int16_t sx = 0, sy = 0, ex = 0, ey = 0;
  if (snapped) {
    sx = wire->X;
    sy = wire->Y;
    ex = wire->Next->X;
    ey = wire->Next->Y;
  }
  gClearance = 2;
  bool ok = route_Search(wire, joinNet, interactive);
  if (!ok) {
    gClearance = 2;
    ok = route_Search(wire, joinNet, interactive);
  }
  if (!ok) {
    // The last try narrows the ring around other gates to one cell.
    gClearance = 1;
    ok = route_Search(wire, joinNet, interactive);
  }
  // Restores the default for later direct calls of route_Search.
  gClearance = 2;
  if (snapped && wire) {
    std::int16_t gx = sx, gy = sy;
    model::gg_SnapToGrid(gx, gy);
    // The start only where the search left it (a branch joined to its net
    // starts elsewhere on purpose).
    if ((gx != sx || gy != sy) && wire->X == gx && wire->Y == gy) rejoin(wire, sx, sy, true);
    gx = ex;
    gy = ey;
    model::gg_SnapToGrid(gx, gy);
    const WirePoint* last = wire;
    while (last->Next) last = last->Next;
    // The end is joined back only when the last point still sits on its snapped position; rejoin's
    // result is not used.
    if ((gx != ex || gy != ey) && last->X == gx && last->Y == gy) rejoin(wire, ex, ey, false);
  }
  return ok;
}

} // namespace editor
