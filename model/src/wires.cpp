#include "model/wires.h"

#include "internal.h"
#include "model/geometry.h"
#include "model/services.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

namespace model {
using namespace detail;

namespace {

void dirty(int x, int y, int margin) {
  editor().ws_DirtyAddPoint(x - margin, y - margin);
  editor().ws_DirtyAddPoint(x + margin, y + margin);
}

WirePoint* newPoint(int x, int y) {
  WirePoint* p = nullptr;
  if (!mm_New(p)) return nullptr;
  p->X = clamp16(x);
  p->Y = clamp16(y);
  return p;
}

WirePoint* lastPoint(WirePoint* w, WirePoint** beforeLast = nullptr) {
  WirePoint* prev = nullptr;
  while (w && w->Next) {
    prev = w;
    w = w->Next;
  }
  if (beforeLast) *beforeLast = prev;
  return w;
}

bool sameStraightness(int x, int y, const WirePoint* end, const WirePoint* nb) {
  if (x == nb->X && end->X == nb->X) return true;
  if (y == nb->Y && end->Y == nb->Y) return true;
  return x - nb->X == y - nb->Y && end->X - nb->X == end->Y - nb->Y;
}

// The wire of the input of gate fed by source's output sourcePin, or null.
InputPin* inputFedBy(GateRecord* gate, const GateRecord* source, unsigned sourcePin) {
  for (unsigned i = 0; gate && gate->Inputs && i < gate->InputCount; ++i)
    if (gate->Inputs[i].Source == source && gate->Inputs[i].SourcePin == sourcePin) return &gate->Inputs[i];
  return nullptr;
}

bool strictlyBetween(const WirePoint* a, const WirePoint* b, int x, int y) {
  if (a->X == b->X && x == a->X) {
    const int lo = std::min(a->Y, b->Y), hi = std::max(a->Y, b->Y);
    return y > lo && y < hi;
  }
  if (a->Y == b->Y && y == a->Y) {
    const int lo = std::min(a->X, b->X), hi = std::max(a->X, b->X);
    return x > lo && x < hi;
  }
  return false;
}


// True when (x, y) lies on a segment of the wire (axis-parallel or 45 degrees),
// ends included; a wire of one point holds only that point.
bool onWire(const WirePoint* w, int x, int y) {
  if (w && !w->Next) return w->X == x && w->Y == y;
  for (; w && w->Next; w = w->Next) {
    const WirePoint* n = w->Next;
    const int ax = std::min<int>(w->X, n->X), bx = std::max<int>(w->X, n->X);
    const int ay = std::min<int>(w->Y, n->Y), by = std::max<int>(w->Y, n->Y);
    if (x < ax || x > bx || y < ay || y > by) continue;
    if (w->X == n->X || w->Y == n->Y) return true;
    if (std::abs(n->X - w->X) == std::abs(n->Y - w->Y) &&
        (x - w->X) * (n->Y - w->Y) == (y - w->Y) * (n->X - w->X))
      return true;
  }
  return false;
}

// The point of the wire nearest to (x, y) (by the sum of the distances along
// x and y), on whole units. The last 5 units before the pin end and the first
// 5 after the start are left out, so a junction lands neither on another
// gate's input pin nor on the output pin's stub.
void nearestOnWire(const WirePoint* w, int x, int y, int& px, int& py) {
  int best = -1;
  px = w->X;
  py = w->Y;
  for (const WirePoint* p = w; p && p->Next; p = p->Next) {
    const WirePoint* n = p->Next;
    const int len = std::max(std::abs(n->X - p->X), std::abs(n->Y - p->Y));
    const int sx = (n->X > p->X) - (n->X < p->X), sy = (n->Y > p->Y) - (n->Y < p->Y);
    int first = p == w && len > 5 ? 5 : 0;
    const int stop = (!n->Next && len - 5 > first) ? len - 5 : len;
    if (first > stop) first = stop;
    // The parameter t runs along the segment in whole units.
    auto consider = [&](int t) {
      t = std::clamp(t, first, stop);
      const int cx = p->X + sx * t, cy = p->Y + sy * t;
      const int d = std::abs(cx - x) + std::abs(cy - y);
      if (best < 0 || d < best) {
        best = d;
        px = cx;
        py = cy;
      }
    };
    if (sx == 0) consider(sy * (y - p->Y));
    else if (sy == 0) consider(sx * (x - p->X));
    else {
      consider(sx * (x - p->X));
      consider(sy * (y - p->Y));
    }
  }
}

// Puts the start of a branch wire onto (px, py). A first segment that lies
// across the shift moves sideways with it (its far end gets a corner of its
// own when it is the pin end or does not turn square), so the branch keeps
// its shape; otherwise the start moves there through a square corner.
bool moveBranchStart(WirePoint*& wire, int px, int py) {
  WirePoint* j = wire;
  WirePoint* s = j ? j->Next : nullptr;
  if (!j) return true;
  if (!s) {
    // A wire of one point lies at its input pin: it keeps that end and
    // reaches the new junction square.
    if (px == j->X && py == j->Y) return true;
    if (!ge_MoveWireEnd(j->X, py, wire, true) || !ge_MoveWireEnd(px, py, wire, true)) return false;
    ge_CleanUpWire(wire);
    return true;
  }
  const bool vertical = j->X == s->X && j->Y != s->Y;
  const bool horizontal = j->Y == s->Y && j->X != s->X;
  if ((vertical && px != j->X) || (horizontal && py != j->Y)) {
    const WirePoint* t = s->Next;
    const bool squareTurn = t && (vertical ? t->Y == s->Y : t->X == s->X);
    if (!squareTurn) {
      WirePoint* c = newPoint(s->X, s->Y);
      if (!c) return false;
      c->Next = s->Next;
      s->Next = c;
    }
    dirty(j->X, j->Y, 5);
    dirty(s->X, s->Y, 5);
    if (vertical) j->X = s->X = clamp16(px);
    else j->Y = s->Y = clamp16(py);
    j->X = clamp16(px);
    j->Y = clamp16(py);
    dirty(s->X, s->Y, 5);
    dirty(j->X, j->Y, 5);
  } else if (px == j->X || py == j->Y) {
    if (!ge_MoveWireEnd(px, py, wire, true)) return false;
  } else {
    WirePoint* keep = wire;
    if (!ge_MoveWireEnd(j->X, py, wire, true)) return false;
    if (!ge_MoveWireEnd(px, py, wire, true)) {
      // Back to the wire as it was.
      while (wire != keep) ge_FreeWire(wire, true);
      return false;
    }
  }
  ge_CleanUpWire(wire);
  return true;
}
} // namespace

unsigned wirePointCount(const WirePoint* w) {
  unsigned n = 0;
  for (; w; w = w->Next) ++n;
  return n;
}

bool wireIsStraight(const WirePoint* w) {
  for (; w && w->Next; w = w->Next) {
    const int dx = w->Next->X - w->X, dy = w->Next->Y - w->Y;
    if (dx != 0 && dy != 0 && std::abs(dx) != std::abs(dy)) return false;
  }
  return true;
}

bool ge_MoveWireEnd(int x, int y, WirePoint*& wire, bool atStart) {
  dirty(x, y, 5);
  if (!wire) {
    wire = newPoint(x, y);
    return wire != nullptr;
  }
  WirePoint* end;
  WirePoint* nb;
  if (atStart) {
    end = wire;
    nb = wire->Next;
  } else {
    end = lastPoint(wire, &nb);
  }
  if (nb && sameStraightness(x, y, end, nb)) {
    dirty(end->X, end->Y, 5);
    end->X = clamp16(x);
    end->Y = clamp16(y);
    return true;
  }
  WirePoint* p = newPoint(x, y);
  if (!p) return false;
  if (atStart) {
    p->Next = wire;
    wire = p;
  } else {
    end->Next = p;
  }
  return true;
}

void ge_FreeWire(WirePoint*& wire, bool atStart) {
  if (!wire) return;
  if (atStart || !wire->Next) {
    WirePoint* p = wire;
    wire = wire->Next;
    dirty(p->X, p->Y, 5);
    mm_Delete(p);
    return;
  }
  WirePoint* before = nullptr;
  WirePoint* last = lastPoint(wire, &before);
  before->Next = nullptr;
  dirty(last->X, last->Y, 5);
  mm_Delete(last);
}

void ge_FreeWirePoints(WirePoint*& wire) {
  WirePoint* p = wire;
  wire = nullptr;
  while (p) {
    WirePoint* next = p->Next;
    dirty(p->X, p->Y, 0);
    mm_Delete(p);
    p = next;
  }
}

bool ge_PlaceWireEndAtPin(GateRecord* gate, unsigned pin) {
  if (!gate || !gate->Inputs || pin < 1 || pin > gate->InputCount) return false;
  InputPin& in = gate->Inputs[pin - 1];
  if (!in.Wire) return true;
  std::int16_t px, py;
  std::uint16_t side;
  gg_InputPinPos(gate, pin, px, py, side);
  int x = px, y = py;
  if (in.Flags & kPinNegated) {
    switch (side) {
    case kSideRight: x += 5; break;
    case kSideLeft: x -= 5; break;
    case kSideBottom: y += 5; break;
    case kSideTop: y -= 5; break;
    default: break;
    }
  }
  WirePoint* before = nullptr;
  WirePoint* last = in.Wire;
  while (last->Next) before = last, last = last->Next;
  const int nx = gate->X + x, ny = gate->Y + y;
  dirty(last->X, last->Y, 5);
  if (!before || nx == before->X || ny == before->Y || std::abs(nx - before->X) == std::abs(ny - before->Y)) {
    last->X = clamp16(nx);
    last->Y = clamp16(ny);
    if (before && before->X == last->X && before->Y == last->Y) {
      // Back on the corner a negation left: the end is that corner again.
      before->Next = nullptr;
      mm_Delete(last);
    }
  } else {
    // The end moved in place would leave the last stretch slanted: the old
    // end stays as a corner, and a corner that falls on its neighbour goes.
    if (!ge_MoveWireEnd(nx, ny, in.Wire, false)) return false;
    ge_CleanUpWire(in.Wire);
  }
  dirty(nx, ny, 5);
  return true;
}

void ge_CleanUpWire(WirePoint*& wire) {
  if (!wire) return;
  for (WirePoint* p = wire->Next; p; p = p->Next) dirty(p->X, p->Y, 5);
  WirePoint* p = wire;
  while (p && p->Next && p->Next->Next) {
    WirePoint* q = p->Next;
    WirePoint* r = q->Next;
    const bool repeated = q->X == p->X && q->Y == p->Y;
    const bool straight = (p->X == q->X && q->X == r->X) || (p->Y == q->Y && q->Y == r->Y);
    if (repeated || straight) {
      p->Next = r;
      mm_Delete(q);
      if (repeated && !r->Next) break;
      continue;
    }
    p = q;
  }
  if (wire->Next && wire->X == wire->Next->X && wire->Y == wire->Next->Y) {
    WirePoint* second = wire->Next;
    wire->Next = second->Next;
    mm_Delete(second);
  }
}

bool ge_WireHandOver(GateRecord* gateA, unsigned pinA, GateRecord* gateB, unsigned pinB) {
  if (!gateA || !gateB || pinA < 1 || pinA > gateA->InputCount || pinB < 1 || pinB > gateB->InputCount)
    return true;
  InputPin& a = gateA->Inputs[pinA - 1];
  InputPin& b = gateB->Inputs[pinB - 1];
  if (!b.Wire || !a.Wire) return true;
  const int jx = b.Wire->X, jy = b.Wire->Y;
  WirePoint* seg = nullptr;
  for (WirePoint* p = a.Wire; p && p->Next; p = p->Next) {
    std::int16_t x = std::int16_t(jx), y = std::int16_t(jy);
    if (gg_PointOnSegment(p, p->Next, x, y) == 0) {
      seg = p;
      break;
    }
  }
  if (!seg) return true;
  WirePoint* j = newPoint(jx, jy);
  if (!j) return false;
  j->Next = seg->Next;
  seg->Next = b.Wire;
  b.Wire = a.Wire;
  a.Wire = j;
  b.BranchOf = a.BranchOf;
  a.BranchOf = gateB;
  ge_CleanUpWire(b.Wire);
  return true;
}

namespace {

// An input of a net with its gate, in gate order.
struct NetMember {
  GateRecord* gate;
  InputPin* pin;
};

bool keepBranchesOn(GateRecord* sourceGate, unsigned sourcePin, std::vector<NetMember>& net);

} // namespace

bool ge_KeepBranchesOnNet(LogicRecord* logic, GateRecord* sourceGate, unsigned sourcePin) {
  if (!logic || !sourceGate) return true;
  std::vector<NetMember> net;
  for (GateRecord* g = logic->FirstGate; g; g = g->Next)
    for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i)
      if (g->Inputs[i].Source == sourceGate && g->Inputs[i].SourcePin == sourcePin && g->Inputs[i].Wire)
        net.push_back({g, &g->Inputs[i]});
  return keepBranchesOn(sourceGate, sourcePin, net);
}

bool ge_KeepBranchesOnNets(LogicRecord* logic, const std::vector<std::pair<GateRecord*, unsigned>>& nets) {
  if (!logic || nets.empty()) return true;
  // The members of every net named, from one pass over the logic.
  std::map<std::pair<const GateRecord*, unsigned>, std::vector<NetMember>> members;
  for (const auto& [source, pin] : nets)
    if (source) members[{source, pin}];
  for (GateRecord* g = logic->FirstGate; g; g = g->Next)
    for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i) {
      InputPin& in = g->Inputs[i];
      if (!in.Source || !in.Wire) continue;
      auto it = members.find({in.Source, in.SourcePin});
      if (it != members.end()) it->second.push_back({g, &in});
    }
  bool ok = true;
  for (auto& [key, net] : members)
    if (!keepBranchesOn(const_cast<GateRecord*>(key.first), key.second, net)) ok = false;
  return ok;
}

namespace {

bool keepBranchesOn(GateRecord* sourceGate, unsigned sourcePin, std::vector<NetMember>& net) {
  using Member = NetMember;
  // The wire a branch names: the first input of that gate on this net.
  auto wireOf = [&](const GateRecord* gate) -> Member* {
    for (Member& m : net)
      if (m.gate == gate) return &m;
    return nullptr;
  };
  // True when m hangs, directly or through other branches, on the wire of b.
  auto hangsOn = [&](const Member* m, const Member* b) {
    for (std::size_t n = 0; m && n <= net.size(); ++n) {
      if (m == b) return true;
      m = m->pin->BranchOf ? wireOf(m->pin->BranchOf) : nullptr;
    }
    return false;
  };
  bool ok = true;
  for (std::size_t pass = 0; pass <= net.size(); ++pass) {
    bool changed = false;
    for (Member& b : net) {
      if (!b.pin->BranchOf) continue;
      const int jx = b.pin->Wire->X, jy = b.pin->Wire->Y;
      Member* parent = wireOf(b.pin->BranchOf);
      if (parent && (parent == &b || hangsOn(parent, &b))) parent = nullptr;
      if (parent && onWire(parent->pin->Wire, jx, jy)) continue;
      // A junction at the output pin itself lies on the parent only where
      // the parent starts there; where it starts out of the pin (a coloured
      // wire drawn by hand), the junction goes onto the parent as below.
      // On another wire of the net: that one is its parent now.
      Member* other = nullptr;
      for (Member& m : net)
        if (&m != &b && !hangsOn(&m, &b) && onWire(m.pin->Wire, jx, jy)) {
          other = &m;
          break;
        }
      if (other) {
        b.pin->BranchOf = other->gate;
        changed = true;
        continue;
      }
      // In the air: the junction goes to the nearest point of its parent (or
      // of a wire that starts at the output when the parent is gone).
      if (!parent)
        for (Member& m : net)
          if (&m != &b && !m.pin->BranchOf) {
            parent = &m;
            break;
          }
      // Or of any wire of the net that does not hang on this one.
      if (!parent)
        for (Member& m : net)
          if (&m != &b && !hangsOn(&m, &b)) {
            parent = &m;
            break;
          }
      if (!parent) {
        // The net has no other wire: this one starts at the output pin,
        // running from it square to where its junction was.
        std::int16_t ox = 0, oy = 0;
        std::uint16_t side = 0;
        if (gg_OutputPinPos(sourceGate, sourcePin, ox, oy, side)) {
          const int outX = sourceGate->X + ox, outY = sourceGate->Y + oy;
          if (!ge_MoveWireEnd(outX, jy, b.pin->Wire, true) || !ge_MoveWireEnd(outX, outY, b.pin->Wire, true)) {
            ok = false;
            continue;
          }
          ge_CleanUpWire(b.pin->Wire);
        }
        b.pin->BranchOf = nullptr;
        changed = true;
        continue;
      }
      int px = 0, py = 0;
      nearestOnWire(parent->pin->Wire, jx, jy, px, py);
      if (!moveBranchStart(b.pin->Wire, px, py)) {
        ok = false;
        continue;
      }
      b.pin->BranchOf = parent->gate;
      changed = true;
    }
    if (!changed) break;
  }
  return ok;
}

} // namespace

bool ge_RerouteWires(int x, int y, GateRecord* sourceGate, GateRecord* parentGate, GateRecord* ownerGate,
                     WirePoint* segment, WirePoint*& wire, LogicRecord* logic) {
  if (!segment || !segment->Next || !wire) return true;
  WirePoint* a = segment;
  WirePoint* b = segment->Next;
  const bool vertical = a->X == b->X, horizontal = !vertical && a->Y == b->Y;
  if (!vertical && !horizontal) return true;   // a diagonal does not move
  if ((vertical && a->X == x) || (horizontal && a->Y == y)) return true;
  // Keep both ends: a copy of the start behind it, a copy of the pin end.
  // A neighbouring stretch that runs on in the segment's own direction (the
  // segment starts or ends inside a straight run) keeps its place the same
  // way: the joint is copied and the copy moves, leaving a square jog.
  WirePoint* prev = nullptr;
  for (WirePoint* p = wire; p && p != a; p = p->Next) prev = p;
  // (Only a stretch square to the segment follows it; one that runs on or
  // runs at 45 degrees would turn slanted.)
  const bool runsOnBefore = prev && (vertical ? prev->Y != a->Y : prev->X != a->X);
  const bool runsOnAfter = b->Next && (vertical ? b->Next->Y != b->Y : b->Next->X != b->X);
  WirePoint* startCopy = nullptr;
  WirePoint* midCopy = nullptr;
  WirePoint* endCopy = nullptr;
  if (a == wire && !(startCopy = newPoint(a->X, a->Y))) return false;
  if (runsOnBefore && !(midCopy = newPoint(a->X, a->Y))) return false;
  if ((!b->Next || runsOnAfter) && !(endCopy = newPoint(b->X, b->Y))) {
    if (startCopy) mm_Delete(startCopy);
    if (midCopy) mm_Delete(midCopy);
    return false;
  }
  // The output the dragged wire carries: a gate may take several outputs of
  // one source, and only the net of this one is the wire's.
  unsigned sourcePin = 0;
  for (unsigned i = 0; ownerGate && ownerGate->Inputs && i < ownerGate->InputCount; ++i)
    if (&ownerGate->Inputs[i].Wire == &wire) sourcePin = ownerGate->Inputs[i].SourcePin;
  // Branches of the same net that start on the dragged segment (or at one of
  // its ends) keep their junction on it: their old junction stays as a corner.
  // A wire of another net that crosses or touches the segment stays.
  std::vector<InputPin*> branches;
  for (GateRecord* g = logic ? logic->FirstGate : nullptr; g; g = g->Next) {
    for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i) {
      InputPin& in = g->Inputs[i];
      if (in.Source != sourceGate || (sourcePin && in.SourcePin != sourcePin) || in.BranchOf != ownerGate ||
          !in.Wire || &in.Wire == &wire)
        continue;
      const int jx = in.Wire->X, jy = in.Wire->Y;
      const bool atEnd = (jx == a->X && jy == a->Y) || (jx == b->X && jy == b->Y);
      if (atEnd || strictlyBetween(a, b, jx, jy)) branches.push_back(&in);
    }
  }
  std::vector<WirePoint*> corners;
  for (std::size_t i = 0; i < branches.size(); ++i) {
    WirePoint* c = newPoint(branches[i]->Wire->X, branches[i]->Wire->Y);
    if (!c) {
      for (WirePoint* q : corners) mm_Delete(q);
      if (startCopy) mm_Delete(startCopy);
      if (midCopy) mm_Delete(midCopy);
      if (endCopy) mm_Delete(endCopy);
      return false;
    }
    corners.push_back(c);
  }
  if (startCopy) {
    startCopy->Next = a->Next;
    a->Next = startCopy;
    a = startCopy;
  } else if (midCopy) {
    midCopy->Next = a->Next;
    a->Next = midCopy;
    a = midCopy;
  }
  if (endCopy) {
    endCopy->Next = b->Next;
    b->Next = endCopy;
  }
  for (std::size_t i = 0; i < branches.size(); ++i) {
    WirePoint* j = branches[i]->Wire;
    corners[i]->Next = j->Next;
    j->Next = corners[i];
    dirty(j->X, j->Y, 5);
    if (vertical) j->X = clamp16(x);
    else j->Y = clamp16(y);
    ge_CleanUpWire(branches[i]->Wire);
  }
  dirty(a->X, a->Y, 5);
  dirty(b->X, b->Y, 5);
  if (vertical) a->X = b->X = clamp16(x);
  else a->Y = b->Y = clamp16(y);
  dirty(a->X, a->Y, 5);
  dirty(b->X, b->Y, 5);
  // A dragged first segment that now lies on the parent wire merges with it:
  // the junction moves along the parent and the inserted corner goes.
  if (startCopy && parentGate) {
    InputPin* parent = inputFedBy(parentGate, sourceGate, sourcePin);
    for (unsigned i = 0; !parent && !sourcePin && parentGate->Inputs && i < parentGate->InputCount; ++i)
      if (parentGate->Inputs[i].Source == sourceGate) parent = &parentGate->Inputs[i];
    if (parent) {
      WirePoint* j = wire;
      for (WirePoint* p = parent->Wire; p && p->Next && startCopy->Next; p = p->Next) {
        std::int16_t cx = startCopy->X, cy = startCopy->Y;
        std::int16_t bx = startCopy->Next->X, by = startCopy->Next->Y;
        if (gg_PointOnSegment(p, p->Next, cx, cy) == 0 && gg_PointOnSegment(p, p->Next, bx, by) == 0) {
          j->X = startCopy->X;
          j->Y = startCopy->Y;
          j->Next = startCopy->Next;
          mm_Delete(startCopy);
          break;
        }
      }
    }
  }
  ge_CleanUpWire(wire);
  // Branches that started on a neighbouring segment the drag shortened go
  // along to the wire's new route.
  return !sourcePin || ge_KeepBranchesOnNet(logic, sourceGate, sourcePin);
}

} // namespace model
