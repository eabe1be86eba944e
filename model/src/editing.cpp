/*
 * Edits the logics of the current document: it creates, deletes, orders and moves gates, copies
 * whole logics, resizes pins, and deletes logics and modules. Each structural change calls
 * noteStructureChange and keeps the instance lists in step with the gate list, through
 * inst_InsertEverywhere, inst_RemoveEverywhere and reorderInstances, which reports moved list
 * heads to the document cache. A gate move shifts or reroutes the wires at both ends, then puts
 * the branches of each affected net back on it. A deletion spreads to the calls of a changed
 * logic, to markers that refer to a deleted marker, and to an attached companion gate. The globals
 * KeepInstances and AttachPlacement steer creation; ge_CopyGateSet changes them for a while and
 * then restores them.
 */
#include "model/editing.h"

#include "internal.h"
#include "model/connections.h"
#include "model/doccache.h"
#include "model/document.h"
#include "model/geometry.h"
#include "model/instances.h"
#include "model/services.h"
#include "model/wires.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <set>
#include <vector>

namespace model {
using namespace detail;

// When this is 1, ge_CreateGate builds the instance records for each new gate; ge_CopyGateSet sets
// it to 0 while it copies and builds the instances afterwards.
std::uint8_t KeepInstances = 1;
// At 2, a Param.-Variation or Disable-Logic gate is placed directly before the gate it is attached
// to; at any other value it is placed like an ordinary gate.
std::uint32_t AttachPlacement = 1;

namespace {

constexpr unsigned kMaxGatesPerLogic = 65535;

// These kinds stand directly before another gate and move and delete with it.
bool isAttachKind(unsigned k) { return k == kKindParamVariation || k == kKindDisableLogic; }

unsigned gateCount(const LogicRecord* l) {
  unsigned n = 0;
  for (GateRecord* g = l->FirstGate; g; g = g->Next) ++n;
  return n;
}

bool hasStartGate(const LogicRecord* l) {
  for (GateRecord* g = l->FirstGate; g; g = g->Next)
    if (g->Kind == kKindStart) return true;
  return false;
}

// Index of a port gate among the gates of its kind.
int portIndex(const LogicRecord* l, const GateRecord* gate) {
  // For example, in the list In, And, In, Out the second In gets index 1, because only gates of
  // its own kind are counted. A gate that is not in the list gives -1.
  int i = 0;
  for (GateRecord* g = l->FirstGate; g; g = g->Next) {
    if (g == gate) return i;
    if (g->Kind == gate->Kind) ++i;
  }
  return -1;
}

void removePortRow(PortRow*& table, std::uint16_t& count, int index) {
  // An index out of range leaves the table alone. When the smaller table cannot be allocated, the
  // rows after the index move down inside the old table, which keeps its larger block; the count
  // drops either way.
  if (!table || index < 0 || index >= count) return;
  if (count == 1) {
    mm_Delete(table, 1);
    count = 0;
    return;
  }
  PortRow* fresh = nullptr;
  if (mm_New(fresh, std::size_t(count) - 1)) {
    for (int i = 0, j = 0; i < count; ++i)
      if (i != index) fresh[j++] = table[i];
    mm_Delete(table, count);
    table = fresh;
  } else {
    for (int i = index; i + 1 < count; ++i) table[i] = table[i + 1];
  }
  --count;
}

// Where a new gate goes: the gate it is inserted before (null: at the end).
GateRecord* placementBefore(LogicRecord* l, const GateRecord* gate, const GateRecord* attachedTo) {
  // The list order is: Inputs first, then ordinary gates, then Outputs, then Define-Markers, with
  // Texts last. The result is the first gate the new one must precede. For example, an Output
  // added to In, And, Text gets Text.
  const unsigned k = gate->Kind;
  for (GateRecord* g = l->FirstGate; g; g = g->Next) {
    const unsigned gk = g->Kind;
    if (k == kKindInput) {
      if (gk != kKindInput) return g;
    } else if (k == kKindOutput) {
      if (gk == kKindText || gk == kKindDefineMarker) return g;
    } else if (k == kKindDefineMarker) {
      if (gk == kKindText) return g;
    } else if (k == kKindText) {
      // at the end
    } else if (isAttachKind(k) && AttachPlacement == 2 && attachedTo) {
      if (g == attachedTo) return g;
    } else {
      if (gk == kKindOutput || gk == kKindText || gk == kKindDefineMarker) return g;
    }
  }
  return nullptr;
}

void linkBefore(LogicRecord* l, GateRecord* gate, GateRecord* before) {
  noteStructureChange();
  // An empty list, or a before that is the head, makes the gate the new head. A null before, or
  // one that is not in the list, appends at the end, because the walk stops at the last gate.
  if (l->FirstGate == before || !l->FirstGate) {
    gate->Next = l->FirstGate;
    l->FirstGate = gate;
    return;
  }
  GateRecord* p = l->FirstGate;
  while (p->Next && p->Next != before) p = p->Next;
  gate->Next = p->Next;
  p->Next = gate;
}

void unlinkGate(LogicRecord* l, GateRecord* gate) {
  noteStructureChange();
  if (l->FirstGate == gate) {
    l->FirstGate = gate->Next;
  } else {
    for (GateRecord* p = l->FirstGate; p; p = p->Next)
      if (p->Next == gate) {
        p->Next = gate->Next;
        break;
      }
  }
  // Next is cleared even when the gate was not found, so the gate never keeps a link into the
  // list.
  gate->Next = nullptr;
}

std::uint16_t sequenceOf(const LogicRecord* l, const GateRecord* gate) {
  // The position is 1-based and counts only the gates before it that are neither Inputs nor attach
  // kinds. For example, the list In, And, Or followed by the new gate gives 3.
  unsigned n = 1;
  for (GateRecord* g = l->FirstGate; g && g != gate; g = g->Next)
    if (g->Kind != kKindInput && !isAttachKind(g->Kind)) ++n;
  return std::uint16_t(n);
}

// Largest value-buffer size (output and state slots, calls included) of a
// logic, in bytes.
std::size_t valueBufferSize(const LogicRecord* l, int depth) {
  // Each output element and each state slot take 8 bytes. Calls add the buffer of their logic, and
  // the depth bound ends the recursion on call cycles.
  std::size_t n = 0;
  for (GateRecord* g = l ? l->FirstGate : nullptr; g; g = g->Next) {
    n += std::size_t(outputElements(g) + g->StateCount) * 8;
    if (g->Kind == kKindCall && depth < kMaxCallDepth) n += valueBufferSize(subLogic(g), depth + 1);
  }
  return n;
}

bool probeMemory(unsigned kind) {
  DocumentRecord* d = doc();
  const DocumentRecord* t = TemplateDocument ? TemplateDocument : d;
  // The check runs only while the template document (or the current document when there is no
  // template) is in editor state 6, 9 or 12; in any other state it passes.
  if (!t || !(t->EditorState == 6 || t->EditorState == 9 || t->EditorState == 12)) return true;
  std::size_t logics = 0, largest = 0;
  for (LogicRecord* l = firstLogicOf(d ? d->FirstModule : nullptr); l; l = l->Next) {
    ++logics;
    const std::size_t s = valueBufferSize(l, 0);
    if (s > largest) largest = s;
  }
  // The trial block is the number of logics times the largest logic buffer for a call, or times
  // 20000 bytes for any other kind. For example, 3 logics and a non-call kind make 60000 bytes. It
  // is freed at once; only whether it could be had matters.
  const std::size_t size = (kind == kKindCall ? largest : 20000) * logics;
  if (size == 0) return true;
  void* p = nullptr;
  mm_Allocate(p, size);
  if (!p) return false;
  mm_Deallocate(p, size);
  return true;
}

void freeUnlinkedGate(GateRecord*& g) { freeGateRecord(g); }

bool deleteGate(LogicRecord* logic, GateRecord* gate, bool ask, int depth, bool keepCalls = false);

// Deletes every call of the logic in every plain module without questions.
bool deleteCalls(LogicRecord* logic, int depth) {
  noteStructureChange();
  bool any = false;
  forEachPlainLogic([&](LogicRecord* l) {
    // After each deletion the scan starts again from the head, because deleteGate has freed the
    // gate the loop stood on. The result tells whether any call went.
    for (bool again = true; again;) {
      again = false;
      for (GateRecord* g = l->FirstGate; g; g = g->Next) {
        if (g->Kind == kKindCall && subLogic(g) == logic) {
          deleteGate(l, g, false, depth + 1);
          any = again = true;
          break;
        }
      }
    }
  });
  return any;
}

bool calledElsewhere(const LogicRecord* logic) {
  bool found = false;
  DocumentRecord* d = doc();
  // Only the logics reached from the first module's list are searched, and the gate's Sub is
  // compared directly.
  for (LogicRecord* l = firstLogicOf(d ? d->FirstModule : nullptr); l && !found; l = l->Next) {
    if (l == logic) continue;
    for (GateRecord* g = l->FirstGate; g && !found; g = g->Next) found = g->Kind == kKindCall && g->Sub == logic;
  }
  return found;
}

// keepCalls: the gate never reached the sheet, so the calls of its logic were
// never rebuilt for it and stay as they are (only its instance records go).
bool deleteGate(LogicRecord* logic, GateRecord* gate, bool ask, int depth, bool keepCalls) {
  noteStructureChange();
  // Gates that are not in the logic are refused, and so is recursion past kMaxCallDepth, which
  // ends cascades through markers, companions and calls.
  if (!logic || !gate || gateIndex(logic, gate) < 0 || depth > kMaxCallDepth) return false;
  const bool isPort = gate->Kind == kKindInput || gate->Kind == kKindOutput;
  // The port index is taken now, because portIndex walks the list and the gate is unlinked further
  // on.
  const int pIndex = isPort ? portIndex(logic, gate) : -1;
  // Dirty area.
  editor().ws_DirtyAddPoint(gate->X - 50, gate->Y - 50);
  editor().ws_DirtyAddPoint(gate->X, gate->Y);
  if (gate->Kind >= 1 && gate->Kind <= kKindLastBuiltIn) {
    editor().ws_DirtyAddPoint(gate->X + 100, gate->Y + 100);
  } else {
    std::int16_t bx, by, bw, bh;
    gg_GateBox(gate, bx, by, bw, bh, false);
    editor().ws_DirtyAddPoint(gate->X + bw + 50, gate->Y + bh + 50);
  }
  // When other logics call this one, deleting a port deletes all those calls. With ask set, the
  // user may decline, and then nothing at all is deleted.
  if (isPort && !keepCalls && calledElsewhere(logic)) {
    if (ask && !shell().dlg_AskYesNo(40020)) return false;
    deleteCalls(logic, depth);
  }
  // Reference and Set markers that name this marker are deleted first. The scan restarts after
  // each one because the list has changed.
  if (gate->Kind == kKindMarker || gate->Kind == kKindDefineMarker) {
    for (bool again = true; again;) {
      again = false;
      for (GateRecord* g = logic->FirstGate; g; g = g->Next)
        if ((g->Kind == kKindReferenceMarker || g->Kind == kKindSetMarker) && g->Sub == gate) {
          deleteGate(logic, g, ask, depth + 1);
          again = true;
          break;
        }
    }
  }
  GateRecord* pred = predecessor(logic, gate);
  // A companion in front of the gate is deleted first; the gate is then deleted by a fresh call,
  // since its predecessor has changed.
  if (pred && isAttachKind(pred->Kind)) {
    deleteGate(logic, pred, ask, depth + 1);
    return deleteGate(logic, gate, ask, depth + 1);
  }
  ge_RemoveAllConnections(logic, gate);
  // Inputs fed by other sources that still name this gate as their wire's
  // parent start at their output from now on.
  for (GateRecord* g = logic->FirstGate; g; g = g->Next)
    for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i)
      if (g->Inputs[i].BranchOf == gate) g->Inputs[i].BranchOf = nullptr;
  // The instance records go before the gate is unlinked, then the matching port row, and last the
  // memory.
  inst_RemoveEverywhere(logic, gate);
  unlinkGate(logic, gate);
  if (gate->Kind == kKindInput) removePortRow(logic->InputPorts, logic->InputPortCount, pIndex);
  if (gate->Kind == kKindOutput) removePortRow(logic->OutputPorts, logic->OutputPortCount, pIndex);
  freeUnlinkedGate(gate);
  return true;
}

// Puts a logic's instance lists (own and every call's) back into gate order.
void reorderInstances(LogicRecord* logic) {
  noteStructureChange();
  // Each list, the logic's own and those of its calls, is rebuilt in gate order by matching gate
  // numbers. The records left over are appended in their old order. The head change is reported,
  // so documents that held the old head follow it.
  inst_ForEachList(logic, [&](GateInstance*& head) {
    std::unordered_map<std::uint16_t, GateInstance*> byNumber;
    for (GateInstance* gi = head; gi; gi = gi->Next) byNumber[gi->GateNumber] = gi;
    GateInstance* newHead = nullptr;
    GateInstance* tail = nullptr;
    for (GateRecord* g = logic->FirstGate; g; g = g->Next) {
      auto it = byNumber.find(g->GateNumber);
      if (it == byNumber.end()) continue;
      GateInstance* gi = it->second;
      byNumber.erase(it);
      gi->Next = nullptr;
      if (tail) tail->Next = gi; else newHead = gi;
      tail = gi;
    }
    // Records without a gate (none while the lists are in step) stay at the end.
    for (GateInstance* gi = head; gi;) {
      GateInstance* next = gi->Next;
      // Only records still in the map are appended, that is, those whose gate number matched no
      // gate.
      if (byNumber.count(gi->GateNumber) && byNumber[gi->GateNumber] == gi) {
        gi->Next = nullptr;
        if (tail) tail->Next = gi; else newHead = gi;
        tail = gi;
      }
      gi = next;
    }
    GateInstance* oldHead = head;
    head = newHead;
    doc_InstanceHeadMoved(oldHead, newHead);
  });
}

// The last point moves in two steps so that the last stretch keeps its direction. For example, for
// a vertical last stretch ending at (10,20) with dx 5 and dy 3, x moves first to (15,20), then y
// to (15,23). A horizontal stretch moves y first. Once ok is false, the later moves are skipped.
void moveWireEndBy(WirePoint*& wire, int dx, int dy, bool& ok) {
  if (!wire) return;
  WirePoint* before = nullptr;
  WirePoint* last = wire;
  while (last->Next) {
    before = last;
    last = last->Next;
  }
  const int x = last->X, y = last->Y;
  const bool lastVertical = before && before->X == last->X;
  if (lastVertical) {
    ok = ok && ge_MoveWireEnd(x + dx, y, wire, false);
    ok = ok && ge_MoveWireEnd(x + dx, y + dy, wire, false);
  } else {
    ok = ok && ge_MoveWireEnd(x, y + dy, wire, false);
    ok = ok && ge_MoveWireEnd(x + dx, y + dy, wire, false);
  }
}

// The start moves along y first, then along x.
void moveWireStartBy(WirePoint*& wire, int dx, int dy, bool& ok) {
  if (!wire) return;
  const int x = wire->X, y = wire->Y;
  ok = ok && ge_MoveWireEnd(x, y + dy, wire, true);
  ok = ok && ge_MoveWireEnd(x + dx, y + dy, wire, true);
}

// A wire the router could not lay (or laid only in part) keeps a slanted
// stretch: each one gets a corner, so the wire runs axis-parallel. The first
// stretch leaves the source pin along the pin's side; every later one turns
// square to the stretch before it.
void squareSlantedStretches(LogicRecord* logic, WirePoint* wire) {
  // The first stretch runs along x unless the source pin is on the top or bottom side. Example:
  // the first stretch runs from (0,0) to (10,5) off a right-side pin; the corner is (10,0).
  // Stretches along an axis or at exactly 45 degrees are kept. A failed allocation stops the pass,
  // leaving the rest as it was.
  if (!wire) return;
  bool alongXFirst = true;
  for (GateRecord* g = logic->FirstGate; g; g = g->Next)
    for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i)
      if (g->Inputs[i].Wire == wire && g->Inputs[i].Source && !g->Inputs[i].BranchOf) {
        std::int16_t px, py;
        std::uint16_t side = 0;
        if (gg_OutputPinPos(g->Inputs[i].Source, g->Inputs[i].SourcePin, px, py, side))
          alongXFirst = side != kSideTop && side != kSideBottom;
      }
  const WirePoint* before = nullptr;
  for (WirePoint* p = wire; p && p->Next; before = p, p = p->Next) {
    WirePoint* q = p->Next;
    const int dx = q->X - p->X, dy = q->Y - p->Y;
    if (dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy)) continue;
    bool alongX = alongXFirst;
    if (before) alongX = before->Y != p->Y;   // after a vertical stretch: along x
    WirePoint* c = nullptr;
    if (!mm_New(c)) return;
    c->X = alongX ? q->X : p->X;
    c->Y = alongX ? p->Y : q->Y;
    c->Next = q;
    p->Next = c;
    editor().ws_DirtyAddPoint(c->X, c->Y);
  }
  ge_CleanUpWire(wire);
}

// A wire of one point gets a copy of it as its end; false when the copy
// could not be made.
bool twoEnds(WirePoint* wire) {
  // A null wire, or one that already has two points, needs nothing.
  if (!wire || wire->Next) return true;
  WirePoint* end = nullptr;
  if (!mm_New(end)) return false;
  end->X = wire->X;
  end->Y = wire->Y;
  wire->Next = end;
  return true;
}

// Cuts a wire to its first and last point.
void cutToEnds(WirePoint*& wire) {
  // Both end points stay; each middle point removed is marked dirty so the old path is repainted.
  if (!wire || !wire->Next) return;
  while (wire->Next->Next) {
    WirePoint* mid = wire->Next;
    wire->Next = mid->Next;
    editor().ws_DirtyAddPoint(mid->X, mid->Y);
    mm_Delete(mid);
  }
}

// The inputs fed straight (not as a branch) by each gate's outputs, in gate
// order: a group move looks them up instead of searching the logic for every
// gate it moves.
using FeedIndex = std::unordered_map<const GateRecord*, std::vector<InputPin*>>;

// Calls f(g, i) for every input i of gate g fed straight by the gate: from the
// index when there is one (a connection removed since is passed over), else
// by a search of the logic.
template <class F> void forEachFed(LogicRecord* logic, const GateRecord* gate, const FeedIndex* feeds, F&& f) {
  if (feeds) {
    auto it = feeds->find(gate);
    if (it == feeds->end()) return;
    for (InputPin* in : it->second)
      if (in->Source == gate && !in->BranchOf) f(*in);
    return;
  }
  for (GateRecord* g = logic->FirstGate; g; g = g->Next)
    for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i)
      if (g->Inputs[i].Source == gate && !g->Inputs[i].BranchOf) f(g->Inputs[i]);
}

// After the wires of a moved gate changed, the branches of every net that
// passes the gate are put back on their nets.
void keepBranchesOfGate(LogicRecord* logic, GateRecord* gate) {
  std::vector<std::pair<GateRecord*, unsigned>> nets;
  // The nets are the source net of each connected input and each of the gate's own outputs, which
  // are numbered from 1.
  for (unsigned i = 0; gate->Inputs && i < gate->InputCount; ++i)
    if (gate->Inputs[i].Source) nets.emplace_back(gate->Inputs[i].Source, gate->Inputs[i].SourcePin);
  for (unsigned o = 1; o <= gate->OutputCount; ++o) nets.emplace_back(gate, o);
  for (auto [source, pin] : nets) ge_KeepBranchesOnNet(logic, source, pin);
}

bool moveGateWires(LogicRecord* logic, GateRecord* gate, int x, int y, const FeedIndex* feeds);

bool moveGate(LogicRecord* logic, GateRecord* gate, int x, int y, const FeedIndex* feeds = nullptr) {
  // Branches are repaired after the wires have moved, whether or not the move succeeded.
  const bool ok = moveGateWires(logic, gate, x, y, feeds);
  keepBranchesOfGate(logic, gate);
  return ok;
}

bool moveGateWires(LogicRecord* logic, GateRecord* gate, int x, int y, const FeedIndex* feeds) {
  const int dx = x - gate->X, dy = y - gate->Y;
  // A zero move returns at once. With routing off, wire ends are shifted in place, and when any
  // shift fails the gate loses all its connections. With routing on, wires are cut to their ends,
  // shifted and routed again.
  if (dx == 0 && dy == 0) return true;
  const RouteOptions route = shell().blk_GetRouteOptions();
  if (!route.onoff) {
    bool ok = true;
    for (unsigned i = 0; gate->Inputs && i < gate->InputCount; ++i) moveWireEndBy(gate->Inputs[i].Wire, dx, dy, ok);
    forEachFed(logic, gate, feeds, [&](InputPin& in) { moveWireStartBy(in.Wire, dx, dy, ok); });
    if (!ok) ge_RemoveAllConnections(logic, gate);
  } else {
    // A wire of one point (its source pin on its input pin) gets a second
    // one, so that the end that moves leaves the other where it is.
    bool split = true;
    // The && stops splitting after the first failed allocation; the gate's connections are then
    // removed.
    for (unsigned i = 0; gate->Inputs && i < gate->InputCount; ++i) split = split && twoEnds(gate->Inputs[i].Wire);
    forEachFed(logic, gate, feeds, [&](InputPin& in) { split = split && twoEnds(in.Wire); });
    if (!split) ge_RemoveAllConnections(logic, gate);
    std::vector<WirePoint**> aside;
    for (unsigned i = 0; gate->Inputs && i < gate->InputCount; ++i)
      if (gate->Inputs[i].Wire) {
        cutToEnds(gate->Inputs[i].Wire);
        WirePoint* first = gate->Inputs[i].Wire;
        // After cutToEnds a wire has at most two points, and the last one is the end at this
        // gate's input.
        WirePoint* last = first->Next ? first->Next : first;
        last->X = clamp16(last->X + dx);
        last->Y = clamp16(last->Y + dy);
        // A wire from the gate's own output (not a branch) moves at both ends.
        if (gate->Inputs[i].Source == gate && !gate->Inputs[i].BranchOf && last != first) {
          first->X = clamp16(first->X + dx);
          first->Y = clamp16(first->Y + dy);
        }
        aside.push_back(&gate->Inputs[i].Wire);
      }
    const InputPin* own = gate->Inputs;
    const InputPin* ownEnd = gate->Inputs ? gate->Inputs + gate->InputCount : nullptr;
    forEachFed(logic, gate, feeds, [&](InputPin& in) {
      // This gate's own inputs are skipped here: a wire from its own output was already moved at
      // both ends above and put aside once.
      if (!in.Wire || (&in >= own && &in < ownEnd)) return;
      cutToEnds(in.Wire);
      in.Wire->X = clamp16(in.Wire->X + dx);
      in.Wire->Y = clamp16(in.Wire->Y + dy);
      aside.push_back(&in.Wire);
    });
    // The gate is moved before routing, so the router sees its new place.
    gate->X = clamp16(x);
    gate->Y = clamp16(y);
    for (WirePoint** w : aside) {
      editor().route_Connection(*w, 1, 0);
      squareSlantedStretches(logic, *w);
      for (WirePoint* p = *w; p; p = p->Next) {
        editor().ws_DirtyAddPoint(p->X - 10, p->Y - 10);
        editor().ws_DirtyAddPoint(p->X + 10, p->Y + 10);
      }
    }
    // The routed path reports success even when splitting failed, since the connections were then
    // removed beforehand.
    return true;
  }
  gate->X = clamp16(x);
  gate->Y = clamp16(y);
  return true;
}

void markBoxDirty(const GateRecord* g) {
  // The gate's rectangle, padded by 10, is marked dirty.
  std::int16_t x, y, w, h;
  gg_GateRect(g, x, y, w, h, false);
  editor().ws_DirtyAddPoint(x - 10, y - 10);
  editor().ws_DirtyAddPoint(x + w + 10, y + h + 10);
}

bool usesLogic(const LogicRecord* a, const LogicRecord* b, std::unordered_set<const LogicRecord*>& seen,
               int depth) {
  // The result is true when a is b, or when b reaches a through its call gates. The seen set and
  // the depth bound stop cycles. ge_CreateGate uses this to refuse a call of sub inside logic when
  // sub already leads back to logic.
  if (!a || !b) return false;
  if (a == b) return true;
  if (depth > kMaxCallDepth || !seen.insert(b).second) return false;
  for (GateRecord* g = b->FirstGate; g; g = g->Next)
    if (g->Kind == kKindCall && subLogic(g) && usesLogic(a, subLogic(g), seen, depth + 1)) return true;
  return false;
}

} // namespace

GateSpec gateSpecFrom(const CreateParams& p, void* sub, GateRecord* attachedTo, int x, int y, bool allowShare) {
  GateSpec s;
  s.kind = p.kind;
  s.sub = sub;
  s.attachedTo = attachedTo;
  s.inputCount = p.inputCount;
  s.outputCount = p.outputCount;
  s.extraCount = p.extraCount;
  s.stateCount = p.stateCount;
  s.block = p.block;
  s.inputType = p.inputType;
  s.outputType = p.outputType;
  // Coordinates are clamped to 16 bits here, so a spec never carries an out-of-range position.
  s.x = clamp16(x);
  s.y = clamp16(y);
  s.allowShare = allowShare;
  return s;
}

LogicRecord* ge_LogicOfGate(const GateRecord* gate) {
  LogicRecord* found = nullptr;
  // The first plain logic that holds the gate is returned, or null when none does.
  forEachPlainLogic([&](LogicRecord* l) {
    if (!found && gateIndex(l, gate) >= 0) found = l;
  });
  return found;
}

LogicRecord* ge_NewDetachedLogic(const char* name) {
  DocumentRecord* d = doc();
  if (!d) return nullptr;
  LogicRecord* l = nullptr;
  if (!mm_New(l)) return nullptr;
  // The logic is linked into no module: its size is that of a call box, and its step block comes
  // from the document's defaults. ge_FreeDetachedLogic frees it.
  copyName(l->Name, sizeof l->Name, name);
  l->Flags |= kLogicCreationFlags;
  const KindBox box = gg_KindBoxSize(kKindCall, 0, 0, 0, 0, 0, 0);
  l->Height = clamp16(box.h);
  l->Width = clamp16(box.w);
  l->StepBlock = d->DefaultStepBlock;
  l->currentStep = l->previousStep = l->StepBlock.interval;
  return l;
}

LogicRecord* ge_NewLogic(const char* name) {
  DocumentRecord* d = doc();
  if (!d) return nullptr;
  ProjectModule* main = doc_MainModule(*d);
  // A compiled main module cannot hold logics, so creation is refused there.
  if (!main || isCompiled(main)) return nullptr;
  LogicRecord* l = ge_NewDetachedLogic(name);
  if (!l) return nullptr;
  LogicRecord* last = firstLogicOf(main);
  while (last && last->Next) last = last->Next;
  if (last) last->Next = l;
  else main->List = l;
  // The logic is appended to the main module, and the document's first and last logic pointers
  // follow.
  d->FirstLogic = firstLogicOf(main);
  d->LastLogic = l;
  return l;
}

bool ge_CreateGate(LogicRecord* logic, const GateSpec& spec, std::uint16_t& sequence, GateRecord*& gateOut,
                   GateInstance*& instanceOut) {
  noteStructureChange();
  // The outputs are reset first, so every failure returns with no gate and no instance.
  gateOut = nullptr;
  instanceOut = nullptr;
  sequence = 0;
  DocumentRecord* d = doc();
  if (!d || !logic) return false;
  const unsigned kind = spec.kind;
  if ((kind > kKindLastBuiltIn && kind != kKindCompiled && kind != kKindCompiledNative)) return false;
  if (kind == kKindCall) {
    LogicRecord* sub = static_cast<LogicRecord*>(spec.sub);
    if (!sub) return false;
    // A call that would make the logics call each other in a cycle sets the drop flag and fails.
    if (ge_UsesLogic(logic, sub)) {
      shell().app_SetDropFlag(50050);
      return false;
    }
  }
  if ((kind == kKindCompiled || kind == kKindCompiledNative) && !spec.sub) return false;
  if (!probeMemory(kind)) return false;
  if (kind == kKindInput || kind == kKindOutput) {
    if (TemplateDocument) ++TemplateDocument->PortChangeCount;
  }
  // A second Start gate is not made, yet the result is true with a null gateOut, so callers must
  // check the gate.
  if (kind == kKindStart && hasStartGate(logic)) return true;
  if (gateCount(logic) >= kMaxGatesPerLogic) return false;
  // When the counter nears the 16-bit limit the numbers are compacted first, so the increment
  // below does not wrap.
  if (logic->GateCounter > 65534) ge_CompactInstanceNumbers(logic);

  GateRecord* g = nullptr;
  if (!mm_New(g)) return false;
  g->Kind = std::uint8_t(kind);
  g->X = spec.x;
  g->Y = spec.y;
  g->InputCount = spec.inputCount;
  g->OutputCount = spec.outputCount;
  g->ExtraCount = spec.extraCount;
  g->StateCount = spec.stateCount;
  g->VectorDimension = 1;
  if (kind == kKindCall || kind == kKindReferenceMarker || kind == kKindSetMarker || kind == kKindCompiled ||
      kind == kKindCompiledNative)
    g->Sub = spec.sub;
  GateRecord* attached = spec.attachedTo && gateIndex(logic, spec.attachedTo) >= 0 ? spec.attachedTo : nullptr;
  const bool attach = isAttachKind(kind) && AttachPlacement == 2 && attached;
  if (attach) g->Next = attached;   // the input rule of a Param.-Variation gate reads it
  bool ok = true;
  // If any table fails to allocate, everything made so far is freed. Next is cleared because the
  // attach step may have pointed it at a listed gate.
  if (g->InputCount) ok = mm_New(g->Inputs, g->InputCount);
  if (ok && g->OutputCount) ok = mm_New(g->Outputs, g->OutputCount);
  if (ok && g->ExtraCount) ok = mm_New(g->Extra, g->ExtraCount);
  PortRow* ports = nullptr;
  std::uint16_t portCount = 0;
  if (ok && (kind == kKindInput || kind == kKindOutput)) {
    const bool in = kind == kKindInput;
    PortRow* old = in ? logic->InputPorts : logic->OutputPorts;
    portCount = in ? logic->InputPortCount : logic->OutputPortCount;
    // Build the grown table aside; it replaces the old one once nothing can fail.
    if ((ok = mm_New(ports, std::size_t(portCount) + 1))) {
      for (unsigned i = 0; i < portCount; ++i) ports[i] = old[i];
    }
  }
  if (!ok) {
    if (ports) mm_Delete(ports, std::size_t(portCount) + 1);
    g->Next = nullptr;
    freeUnlinkedGate(g);
    return false;
  }
  // Pins.
  g_allowElementChange = true;
  for (unsigned i = 0; i < g->InputCount; ++i) g->Inputs[i].Type = spec.inputType;
  // For input types above kTypeReal, the vector dimension is the type value minus 19; the output
  // type can raise it further below.
  if (spec.inputType > kTypeReal) g->VectorDimension = std::uint16_t(spec.inputType - 19);
  unsigned element = 1;
  bool coupled = false;
  for (unsigned i = 0; i < g->OutputCount; ++i) {
    g->Outputs[i].Type = spec.outputType;
    g->Outputs[i].Flags = 0;
    // FirstElement is a running 1-based count: outputs of 1, 3 and 2 elements start at 1, 2 and 5.
    g->Outputs[i].FirstElement = std::uint16_t(element);
    gt_OutputTypeOk(g, i + 1, kTypeOpen, coupled);
    element += elementCount(g->Outputs[i].Type);
  }
  if (spec.outputType > kTypeReal && unsigned(spec.outputType - 19) > g->VectorDimension)
    g->VectorDimension = std::uint16_t(spec.outputType - 19);
  for (unsigned i = 0; i < g->InputCount; ++i) gt_InputTypeOk(g, i + 1, kTypeOpen, coupled);
  g_allowElementChange = false;
  // Extra rows.
  for (unsigned i = 0; i < g->ExtraCount; ++i) g->Extra[i] = d->InitialValue;
  const std::size_t room = std::size_t(g->ExtraCount) * 8;
  if ((kind == kKindBargraph || kind == kKindText || kind == kKindSpline) && room >= 8) {
    std::memcpy(g->Extra, spec.block.data(), 8);
  } else if (kind >= kKindMarker && kind <= kKindSetMarker && room > 0) {
    std::memcpy(g->Extra, spec.block.data(), room < 24 ? room : 24);
    std::uint8_t* row0 = reinterpret_cast<std::uint8_t*>(g->Extra);
    if (room >= 4) {
      row0[2] = std::uint8_t(spec.inputType & 0xFF);
      row0[3] = std::uint8_t(spec.inputType >> 8);
    }
    g->VectorDimension = std::uint16_t(spec.inputType > kTypeReal ? spec.inputType - 19 : 1);
  }
  if (ports) {
    // The new row: x -170 (inputs) or -110 (outputs), y -100, unplaced; then
    // the unplaced rows are spread from y -30 on, 20 apart.
    const bool in = kind == kKindInput;
    PortRow*& table = in ? logic->InputPorts : logic->OutputPorts;
    std::uint16_t& count = in ? logic->InputPortCount : logic->OutputPortCount;
    // The old table is freed only here, after all allocations have succeeded. For example, with
    // two unplaced rows, those rows get y -30 and -10.
    if (table) mm_Delete(table, count);
    table = ports;
    table[count] = PortRow{std::int16_t(in ? -170 : -110), -100, kPortSlotUnplaced};
    ++count;
    int y = -30;
    for (unsigned i = 0; i < count; ++i)
      if (table[i].Slot == kPortSlotUnplaced) {
        table[i].Y = clamp16(y);
        y += 20;
      }
  }
  paramDefaults().pf_SetParamDefaults(g);
  // Into the list.
  GateRecord* before = placementBefore(logic, g, attach ? attached : nullptr);
  // Next is reset because the attach step may have set it, and linkBefore fills it in again.
  g->Next = nullptr;
  linkBefore(logic, g, before);
  sequence = sequenceOf(logic, g);
  // The number is incremented before it is stored, so on a fresh counter of 0 the first gate gets
  // 1; ge_CompactInstanceNumbers keeps the counter within 16 bits.
  g->GateNumber = ++logic->GateCounter;
  g->Flags = gt_SharesParams(logic, g, spec.allowShare) ? kGateSharedExtra : 0;
  g->UseCount = 1;
  g->AuxLong = 100;
  // When the attached gate shares its extras, its flag is updated; if that fails, the new gate is
  // deleted again and creation fails.
  if (attach && (attached->Flags & kGateSharedExtra) && !ge_UpdateGateFlag(logic, attached, false)) {
    deleteGate(logic, g, false, 0);
    return false;
  }
  if (KeepInstances == 1) {
    // A failure to add records to any instance list undoes the gate. instanceOut is the new gate's
    // record in the logic's own list.
    if (!inst_InsertEverywhere(logic, g)) {
      deleteGate(logic, g, false, 0);
      return false;
    }
    instanceOut = inst_Parallel(logic, logic->FirstInstance, g);
  }
  gateOut = g;
  return true;
}

bool ge_CreateGateAsked(LogicRecord* logic, std::uint8_t kind, void* sub, GateRecord* attachedTo, int x, int y,
                        GateRecord*& gate) {
  gate = nullptr;
  CreateParams p;
  p.kind = kind;
  // If the user cancels the parameter query, nothing is created. A port name is applied only after
  // a successful creation, and a true result may still come with a null gate.
  if (!gt_AskCreateParams(p, sub, attachedTo)) return false;
  std::uint16_t seq = 0;
  GateInstance* inst = nullptr;
  if (!ge_CreateGate(logic, gateSpecFrom(p, sub, attachedTo, x, y), seq, gate, inst)) return false;
  if (gate && (gate->Kind == kKindInput || gate->Kind == kKindOutput) && !p.portName.empty())
    gt_SetPortName(logic, gate, p.portName);
  return true;
}

bool ge_DeleteGate(LogicRecord* logic, GateRecord* gate) { return deleteGate(logic, gate, true, 0); }

// No question is asked, and calls of the logic are left as they are.
bool ge_DeleteUnplacedGate(LogicRecord* logic, GateRecord* gate) { return deleteGate(logic, gate, false, 0, true); }

bool ge_InsertInOrder(LogicRecord* logic, GateRecord* gate, std::uint16_t& n) {
  // On entry n is the wanted 1-based place among counted gates; on return it holds the place
  // actually taken. Ports, Texts, Define-Markers and attach kinds are refused.
  if (!logic || !gate || gateIndex(logic, gate) < 0) return false;
  const unsigned k = gate->Kind;
  if (k == kKindInput || k == kKindOutput || k == kKindText || k == kKindDefineMarker || isAttachKind(k))
    return false;
  GateRecord* companion = predecessor(logic, gate);
  if (companion && !isAttachKind(companion->Kind)) companion = nullptr;
  // The companion is unlinked together with the gate and moves with it.
  if (companion) unlinkGate(logic, companion);
  unlinkGate(logic, gate);
  // The ordinary part: from the first counted gate after the Inputs to the
  // first Output, Text or Define-Marker gate.
  auto isEnd = [](const GateRecord* g) {
    return g->Kind == kKindOutput || g->Kind == kKindText || g->Kind == kKindDefineMarker;
  };
  // A counted gate (gt_IsCountedGate) of that part; Param.-Variation and
  // Disable-Logic gates go with the gate they stand before and are not
  // counted, and the Inputs stay in front.
  auto countsInPart = [](const GateRecord* g) {
    return g->Kind != kKindInput && !isAttachKind(g->Kind) && gt_IsCountedGate(g);
  };
  GateRecord* before = nullptr;   // insert before this gate (null: the end)
  unsigned place = 1;
  if (n < 1) n = 1;
  GateRecord* afterInputs = logic->FirstGate;
  while (afterInputs && afterInputs->Kind == kKindInput) afterInputs = afterInputs->Next;
  GateRecord* first = afterInputs;
  while (first && !isEnd(first) && !countsInPart(first)) first = first->Next;
  if (!first || isEnd(first)) {
    // No ordinary gate: directly after the Inputs (never in front of them).
    before = afterInputs;
  } else if (n < 2 && logic->FirstGate && countsInPart(logic->FirstGate)) {
    before = logic->FirstGate;
  } else {
    // Before the n-th counted gate (and its attached companion), never past
    // the end of the ordinary part.
    unsigned counted = 0;
    GateRecord* g = first;
    for (; g && !isEnd(g); g = g->Next) {
      if (!countsInPart(g)) continue;
      if (++counted == n) break;
    }
    // Example: with three counted gates A, B, C and n = 5, the walk runs to the end of the
    // ordinary part, so the gate goes there and place becomes 4.
    if (g && !isEnd(g)) {
      GateRecord* p = predecessor(logic, g);
      // The gate goes before the target's companion, so that pair stays together.
      before = p && isAttachKind(p->Kind) ? p : g;
      place = n;
    } else {
      before = g;
      place = counted + 1;
    }
  }
  if (companion) {
    // The companion is linked first and the gate before the same target, so the companion ends
    // directly in front of the gate.
    linkBefore(logic, companion, before);
    linkBefore(logic, gate, before);
  } else {
    linkBefore(logic, gate, before);
  }
  n = std::uint16_t(place);
  // The gate order changed, so the instance lists are put back into step with it.
  reorderInstances(logic);
  return true;
}

bool ge_PlaceAfter(LogicRecord* logic, GateRecord* gate, GateRecord* after) {
  if (!logic || !gate || !after || gate == after || gateIndex(logic, gate) < 0 || gateIndex(logic, after) < 0)
    return false;
  GateRecord* companion = predecessor(logic, gate);
  if (companion && !isAttachKind(companion->Kind)) companion = nullptr;
  // A gate cannot be placed after its own companion, which would split the pair.
  if (companion == after) return false;
  if (companion) unlinkGate(logic, companion);
  unlinkGate(logic, gate);
  // The slot after the target is read only after both gates are unlinked, so it never names one of
  // them.
  GateRecord* before = after->Next;
  if (companion) linkBefore(logic, companion, before);
  linkBefore(logic, gate, before);
  reorderInstances(logic);
  return true;
}

bool ge_MoveGateRedraw(LogicRecord* logic, GateRecord* gate, int x, int y) {
  if (!logic || !gate || gateIndex(logic, gate) < 0) return false;
  // The box is marked before and after the move, so both the old and the new area are repainted.
  markBoxDirty(gate);
  moveGate(logic, gate, x, y);
  markBoxDirty(gate);
  editor().ws_DirtyFlush();
  return true;
}

bool ge_MoveSelected(GateRecord* gate, int x, int y) {
  DocumentRecord* d = doc();
  if (!d || !gate) return false;
  // Every selected gate moves by the offset between this gate and the point given.
  const int dx = x - gate->X, dy = y - gate->Y;
  if (dx == 0 && dy == 0) return true;
  LogicRecord* logic = EditLogic(*d);
  if (!logic) return false;
  // One pass finds the wires every selected gate feeds: the move is linear
  // in the logic, however many gates are selected.
  FeedIndex feeds;
  for (GateRecord* g = logic->FirstGate; g; g = g->Next)
    for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i) {
      InputPin& in = g->Inputs[i];
      if (in.Source && in.Source->Selected == 1 && !in.BranchOf) feeds[in.Source].push_back(&in);
    }
  // The gates move with their wires first; then the branches of every net
  // they touch are kept on it once, in one pass over the logic, not a search
  // of it for every net of every gate.
  std::vector<std::pair<GateRecord*, unsigned>> nets;
  std::set<std::pair<GateRecord*, unsigned>> seen;
  auto net = [&](GateRecord* source, unsigned pin) {
    if (seen.insert({source, pin}).second) nets.emplace_back(source, pin);
  };
  for (GateRecord* g = logic->FirstGate; g; g = g->Next) {
    if (g->Selected != 1) continue;
    // The selection is cleared as each gate moves, so a gate is never moved twice.
    g->Selected = 0;
    markBoxDirty(g);
    moveGateWires(logic, g, g->X + dx, g->Y + dy, &feeds);
    for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i)
      if (g->Inputs[i].Source) net(g->Inputs[i].Source, g->Inputs[i].SourcePin);
    for (unsigned o = 1; o <= g->OutputCount; ++o) net(g, o);
    markBoxDirty(g);
  }
  // Each net is repaired once, because the set has dropped repeats.
  ge_KeepBranchesOnNets(logic, nets);
  editor().ws_DirtyFlush();
  return true;
}

bool ge_UsesLogic(const LogicRecord* a, const LogicRecord* b) {
  std::unordered_set<const LogicRecord*> seen;
  return usesLogic(a, b, seen, 0);
}

bool ge_DeleteLogicCalls(LogicRecord* logic) { return logic && deleteCalls(logic, 0); }

bool ge_FindMacroUser(const LogicRecord* logic) { return logic && calledElsewhere(logic); }

bool ge_DeleteLogic(LogicRecord* logic) {
  DocumentRecord* d = doc();
  if (!d || !logic) return false;
  ProjectModule* owner = nullptr;
  // The owning module is searched through all modules; a logic in none of them is refused.
  for (ProjectModule* m = d->FirstModule; m && !owner; m = m->Next)
    for (LogicRecord* l = firstLogicOf(m); l; l = l->Next)
      if (l == logic) {
        owner = m;
        break;
      }
  if (!owner) return false;
  deleteCalls(logic, 0);
  while (logic->FirstGate) deleteGate(logic, logic->FirstGate, false, 0);
  inst_FreeList(logic->FirstInstance);
  // Unlink.
  LogicRecord* head = firstLogicOf(owner);
  if (head == logic) owner->List = logic->Next;
  else
    for (LogicRecord* l = head; l; l = l->Next)
      if (l->Next == logic) {
        l->Next = logic->Next;
        break;
      }
  logic->Next = nullptr;
  freeLogicRecord(logic);
  // The document's first and last logic pointers are found again from the first module's list.
  d->FirstLogic = firstLogicOf(d->FirstModule);
  d->LastLogic = d->FirstLogic;
  while (d->LastLogic && d->LastLogic->Next) d->LastLogic = d->LastLogic->Next;
  return true;
}

bool ge_FreeDetachedLogic(LogicRecord* logic) {
  DocumentRecord* d = doc();
  if (!logic) return false;
  // A logic still linked into any module is refused and must go through ge_DeleteLogic.
  for (ProjectModule* m = d ? d->FirstModule : nullptr; m; m = m->Next)
    for (LogicRecord* l = firstLogicOf(m); l; l = l->Next)
      if (l == logic) return false;
  logic->Next = nullptr;
  freeLogicRecord(logic);
  return true;
}

bool ge_DeleteModule(ProjectModule* module) {
  DocumentRecord* d = doc();
  if (!d || !module) return false;
  // A module that is not (or no longer) in the list is released all the same.
  if (isCompiled(module)) {
    // For a compiled module the code block is freed first. Every gate of a type from this module
    // is then deleted, taking the types in reverse order.
    if (module->CodeBlock) mm_Deallocate(module->CodeBlock, module->CodeBlockSize);
    module->CodeBlockSize = 0;
    std::vector<GateTypeRecord*> types;
    // Types and logics are collected before deleting, because each deletion changes the lists
    // being walked.
    for (GateTypeRecord* t = firstTypeOf(module); t; t = t->Next) types.push_back(t);
    for (auto it = types.rbegin(); it != types.rend(); ++it) {
      GateTypeRecord* t = *it;
      forEachPlainLogic([&](LogicRecord* l) {
        for (bool again = true; again;) {
          again = false;
          for (GateRecord* g = l->FirstGate; g; g = g->Next)
            if (subType(g) == t) {
              deleteGate(l, g, false, 0);
              again = true;
              break;
            }
        }
      });
    }
  } else {
    std::vector<LogicRecord*> logics;
    for (LogicRecord* l = firstLogicOf(module); l; l = l->Next) logics.push_back(l);
    for (auto it = logics.rbegin(); it != logics.rend(); ++it) ge_DeleteLogic(*it);
  }
  if (d->FirstModule == module) d->FirstModule = module->Next;
  else
    for (ProjectModule* m = d->FirstModule; m; m = m->Next)
      if (m->Next == module) {
        m->Next = module->Next;
        break;
      }
  // The last-module pointer is found again after unlinking.
  d->LastModule = d->FirstModule;
  while (d->LastModule && d->LastModule->Next) d->LastModule = d->LastModule->Next;
  module->Next = nullptr;
  freeModuleRecord(module);
  d->FirstLogic = firstLogicOf(d->FirstModule);
  d->LastLogic = d->FirstLogic;
  while (d->LastLogic && d->LastLogic->Next) d->LastLogic = d->LastLogic->Next;
  return true;
}

namespace {

void copyValues(double* dst, unsigned dn, const double* src, unsigned sn) {
  // Only the first min(dn, sn) values are copied; a null array copies nothing.
  for (unsigned i = 0; dst && src && i < dn && i < sn; ++i) dst[i] = src[i];
}

// Copies the values of a source instance list into a new list of the same
// shape (the same logic's gates, or a copy of them).
void copyInstanceValues(GateInstance* dst, const GateInstance* src, int depth) {
  // Both lists are walked in step and the walk stops at the shorter one. A source with no extra
  // slots is bounded by the destination's count, and children are copied down to kMaxCallDepth.
  for (; dst && src; dst = dst->Next, src = src->Next) {
    copyValues(dst->InputValues, dst->InputSlotCount, src->InputValues, src->InputSlotCount);
    copyValues(dst->OutputValues, dst->OutputSlotCount, src->OutputValues, src->OutputSlotCount);
    if (dst->ExtraSlotCount) copyValues(dst->ExtraValues, dst->ExtraSlotCount, src->ExtraValues, src->ExtraSlotCount ? src->ExtraSlotCount : dst->ExtraSlotCount);
    if (dst->StateSlotCount) copyValues(dst->StateValues, dst->StateSlotCount, src->StateValues, src->StateSlotCount);
    std::memcpy(dst->RunFields, src->RunFields, sizeof dst->RunFields);
    if (depth < kMaxCallDepth) copyInstanceValues(dst->Children, src->Children, depth + 1);
  }
}

} // namespace

LogicRecord* ge_CopyGateSet(const char* name, LogicRecord* source) {
  noteStructureChange();
  DocumentRecord* d = doc();
  if (!d || !source) return nullptr;
  // The template's port-change count is restored at the end, so creating port gates in the copy
  // does not count as a port change.
  const std::uint32_t savedPortCount = TemplateDocument ? TemplateDocument->PortChangeCount : 0;
  const std::uint32_t savedPlacement = AttachPlacement;
  const std::uint8_t savedKeep = KeepInstances;
  LogicRecord* copy = ge_NewLogic(name);
  if (!copy) return nullptr;
  copy->AuxWord = source->AuxWord;
  copy->AuxLong = source->AuxLong;
  copy->Flags = source->Flags;
  copy->FlagsAux = source->FlagsAux;
  copy->Height = source->Height;
  copy->Width = source->Width;
  copy->StepBlock = source->StepBlock;
  copy->currentStep = source->currentStep;
  copy->previousStep = source->previousStep;
  std::memcpy(copy->Text1, source->Text1, 16);
  std::memcpy(copy->Text2, source->Text2, 16);
  std::memcpy(copy->Text3, source->Text3, 16);
  std::memcpy(copy->Further, source->Further, sizeof copy->Further);

  AttachPlacement = 1;
  // Placement is forced to 1, so attach kinds are placed by kind, and KeepInstances is 0, so no
  // instances exist until the pins are copied.
  KeepInstances = 0;   // instances are built once the pins are copied
  bool ok = true;
  std::vector<GateRecord*> made;
  for (GateRecord* s = source->FirstGate; s && ok; s = s->Next) {
    GateSpec spec;
    spec.kind = s->Kind;
    spec.sub = s->Sub;
    spec.inputCount = s->InputCount;
    spec.outputCount = s->OutputCount;
    spec.extraCount = s->ExtraCount;
    spec.stateCount = s->StateCount;
    gg_MainSignalTypes(s, spec.inputType, spec.outputType);
    // Up to 24 bytes of the source's extras go into the block that creation reads.
    if (s->Extra) std::memcpy(spec.block.data(), s->Extra, std::min<std::size_t>(24, std::size_t(s->ExtraCount) * 8));
    spec.x = s->X;
    spec.y = s->Y;
    spec.allowShare = (s->Flags & kGateSharedExtra) != 0;
    std::uint16_t seq = 0;
    GateRecord* g = nullptr;
    GateInstance* inst = nullptr;
    // Each gate is made with the gates made so far set aside and then hung
    // at the end: the list is laid in the source's order below anyway, and
    // creation walks the list it places into (an undo copy of thousands of
    // gates, taken at every press on a selection, would grow with their
    // square).
    GateRecord* aside = copy->FirstGate;
    copy->FirstGate = nullptr;
    // With an empty list, creation's walks through the logic cost nothing, and the Start check
    // cannot fire.
    ok = ge_CreateGate(copy, spec, seq, g, inst) && g;
    copy->FirstGate = aside;
    if (g) {
      g->Next = nullptr;
      // Each gate made is hung at the end of the list, in the source's order.
      if (made.empty()) copy->FirstGate = g;
      else made.back()->Next = g;
    }
    if (!ok) break;
    made.push_back(g);
    // The source's flags and fields overwrite the ones creation set.
    g->Flags = s->Flags;
    g->UseCount = s->UseCount;
    g->AuxLong = s->AuxLong;
    g->AuxByte = s->AuxByte;
    g->AuxByte2 = s->AuxByte2;
    g->AuxWord54 = s->AuxWord54;
    g->Selected = s->Selected;
    g->HeldSelected = s->HeldSelected;
    g->BitCount = s->BitCount;
    g->WordCount = s->WordCount;
    g->SequenceNumber = s->SequenceNumber;
    g->AuxWord66 = s->AuxWord66;
    g->VectorDimension = s->VectorDimension;
    for (unsigned i = 0; i < g->ExtraCount; ++i) g->Extra[i] = s->Extra[i];
    for (unsigned i = 0; i < g->InputCount; ++i) {
      g->Inputs[i].SourcePin = s->Inputs[i].SourcePin;
      g->Inputs[i].Type = s->Inputs[i].Type;
      g->Inputs[i].Flags = s->Inputs[i].Flags;
      // Each wire is rebuilt point by point through ge_MoveWireEnd; a failed point fails the whole
      // copy.
      for (WirePoint* p = s->Inputs[i].Wire; p && ok; p = p->Next) ok = ge_MoveWireEnd(p->X, p->Y, g->Inputs[i].Wire, false);
    }
    for (unsigned i = 0; i < g->OutputCount; ++i) g->Outputs[i] = s->Outputs[i];
  }
  AttachPlacement = savedPlacement;
  // Every source gate must have a copy; otherwise the positions used below would not line up.
  if (ok && made.size() != gateCount(source)) ok = false;
  if (ok) {
    // The copy keeps the source's execution order and gate numbers: creation
    // sorts a gate in by its kind (ports first, texts last), which may differ
    // from the order the source was given, and numbers the gates afresh. An
    // undo copy that comes back, a copied logic, must be the logic as it was.
    for (std::size_t i = 0; i < made.size(); ++i) made[i]->Next = i + 1 < made.size() ? made[i + 1] : nullptr;
    copy->FirstGate = made.empty() ? nullptr : made.front();
    {
      std::size_t i = 0;
      // Gate numbers are taken from the source by list position.
      for (GateRecord* s = source->FirstGate; s; s = s->Next, ++i) made[i]->GateNumber = s->GateNumber;
    }
    copy->GateCounter = source->GateCounter;
    // Links by list position.
    std::unordered_map<const GateRecord*, GateRecord*> map;
    std::size_t i = 0;
    for (GateRecord* s = source->FirstGate; s; s = s->Next, ++i) map[s] = made[i];
    i = 0;
    for (GateRecord* s = source->FirstGate; s; s = s->Next, ++i) {
      GateRecord* g = made[i];
      for (unsigned k = 0; k < g->InputCount; ++k) {
        auto src = map.find(s->Inputs[k].Source);
        // An input whose source lies outside the source logic is left unconnected in the copy.
        g->Inputs[k].Source = src != map.end() ? src->second : nullptr;
        auto br = map.find(s->Inputs[k].BranchOf);
        g->Inputs[k].BranchOf = br != map.end() ? br->second : nullptr;
        if (!g->Inputs[k].Source) {
          g->Inputs[k].SourcePin = 0;
          g->Inputs[k].BranchOf = nullptr;
        }
      }
      if (g->Kind == kKindReferenceMarker || g->Kind == kKindSetMarker) {
        // Reference and Set markers point at the copied marker, or at null when there is none.
        auto m = map.find(static_cast<const GateRecord*>(s->Sub));
        g->Sub = m != map.end() ? m->second : nullptr;
      }
    }
    // Port rows: the copy's tables were built by creation; they take the
    // places of the source's rows.
    for (unsigned r = 0; r < copy->InputPortCount && r < source->InputPortCount; ++r)
      copy->InputPorts[r] = source->InputPorts[r];
    for (unsigned r = 0; r < copy->OutputPortCount && r < source->OutputPortCount; ++r)
      copy->OutputPorts[r] = source->OutputPorts[r];
    // Differing port counts fail the copy, since its rows would not match the source's.
    if (copy->InputPortCount != source->InputPortCount || copy->OutputPortCount != source->OutputPortCount) ok = false;
  }
  KeepInstances = savedKeep;
  if (ok && KeepInstances == 1) {
    GateInstance* tail = nullptr;
    // The instance list is rebuilt in gate order; then the values are copied across and the inputs
    // linked.
    for (GateRecord* g = copy->FirstGate; g && ok; g = g->Next) {
      GateInstance* gi = nullptr;
      ok = ge_RebuildInstance(copy, g, gi);
      if (ok) {
        if (tail) tail->Next = gi; else copy->FirstInstance = gi;
        tail = gi;
      }
    }
    if (ok) {
      copyInstanceValues(copy->FirstInstance, source->FirstInstance, 0);
      ge_LinkInstanceInputs(copy, copy->FirstInstance);
    }
  }
  if (TemplateDocument) TemplateDocument->PortChangeCount = savedPortCount;
  if (!ok) {
    // On any failure the half-built copy is deleted and null returned.
    ge_DeleteLogic(copy);
    return nullptr;
  }
  return copy;
}

bool ge_SetPinCounts(LogicRecord* logic, GateRecord* gate, std::uint16_t inputs, std::uint16_t outputs) {
  if (!logic || !gate) return false;
  // Equal counts return true with nothing touched.
  if (gate->InputCount == inputs && gate->OutputCount == outputs) return true;
  noteStructureChange();
  // The new rows first: a shortage changes nothing.
  InputPin* in = nullptr;
  OutputPin* out = nullptr;
  // Both new tables are allocated before anything changes, so a shortage leaves the gate intact.
  if (inputs && !mm_New(in, inputs)) return false;
  if (outputs && !mm_New(out, outputs)) {
    if (in) mm_Delete(in, inputs);
    return false;
  }
  // The pins that go lose their connections first, while the gate still has
  // them (branches on their wires are handed on as for any removed wire).
  for (unsigned p = gate->OutputCount; p > outputs; --p) ge_ConnectPin(logic, gate, p, false);
  for (unsigned p = gate->InputCount; p > inputs; --p) {
    ge_ConnectPin(logic, gate, p, true);
    ge_FreeWirePoints(gate->Inputs[p - 1].Wire);
  }
  for (unsigned p = 0; p < inputs; ++p) {
    if (p < gate->InputCount) in[p] = gate->Inputs[p];
    else in[p].Type = kTypeOpen;
  }
  for (unsigned p = 0; p < outputs; ++p) {
    if (p < gate->OutputCount) out[p] = gate->Outputs[p];
    else out[p].Type = kTypeOpen;
  }
  const unsigned oldInputs = gate->InputCount, oldOutputs = gate->OutputCount;
  if (gate->Inputs) mm_Delete(gate->Inputs, oldInputs);
  if (gate->Outputs) mm_Delete(gate->Outputs, oldOutputs);
  gate->Inputs = in;
  gate->Outputs = out;
  gate->InputCount = inputs;
  gate->OutputCount = outputs;
  // A new pin takes the type its port or pin row gives it, as a new gate's
  // pins do (offered the open type).
  for (unsigned p = oldInputs; p < inputs; ++p) gt_RetypePin(gate, p + 1, true);
  for (unsigned p = oldOutputs; p < outputs; ++p) gt_RetypePin(gate, p + 1, false);
  return ge_ResizePinValues(logic, gate);
}

bool ge_KeepWiresAtPins(LogicRecord* logic, GateRecord* gate) {
  if (!logic || !gate) return false;
  // A negated pin's wire ends 5 units outward from the pin: a right-side pin at (100,40) takes its
  // wire at (105,40).
  auto outwards = [](unsigned side, int& x, int& y) {
    if (side == kSideRight) x += 5;
    else if (side == kSideLeft) x -= 5;
    else if (side == kSideBottom) y += 5;
    else if (side == kSideTop) y -= 5;
  };
  bool changed = false, ok = true;
  std::int16_t px, py;
  std::uint16_t side;
  for (unsigned k = 0; gate->Inputs && k < gate->InputCount; ++k) {
    InputPin& in = gate->Inputs[k];
    if (!in.Wire || !gg_InputPinPos(gate, k + 1, px, py, side)) continue;
    int x = gate->X + px, y = gate->Y + py;
    if (in.Flags & kPinNegated) outwards(side, x, y);
    const WirePoint* last = in.Wire;
    while (last->Next) last = last->Next;
    if (last->X == x && last->Y == y) continue;
    noteStructureChange();
    moveWireEndBy(in.Wire, x - last->X, y - last->Y, ok);
    changed = true;
  }
  for (GateRecord* g = logic->FirstGate; g; g = g->Next)
    for (unsigned k = 0; g->Inputs && k < g->InputCount; ++k) {
      InputPin& in = g->Inputs[k];
      if (in.Source != gate || in.BranchOf || !in.Wire || !gg_OutputPinPos(gate, in.SourcePin, px, py, side))
        continue;
      const int x = gate->X + px, y = gate->Y + py;
      int ox = x, oy = y;
      outwards(side, ox, oy);
      // A wire fed by the gate may start at the pin or 5 units outward from it; either is left
      // alone.
      if ((in.Wire->X == x && in.Wire->Y == y) || (in.Wire->X == ox && in.Wire->Y == oy)) continue;
      noteStructureChange();
      moveWireStartBy(in.Wire, x - in.Wire->X, y - in.Wire->Y, ok);
      changed = true;
    }
  if (changed) keepBranchesOfGate(logic, gate);
  // The result tells whether any wire moved; a failed move is not reported.
  return changed;
}

void ge_OffsetGates(LogicRecord* logic, int dx, int dy) {
  if (!logic) return;
  int minX = 32767, minY = 32767;
  for (GateRecord* g = logic->FirstGate; g; g = g->Next) {
    minX = std::min<int>(minX, g->X);
    minY = std::min<int>(minY, g->Y);
    for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i)
      for (WirePoint* p = g->Inputs[i].Wire; p; p = p->Next) {
        minX = std::min<int>(minX, p->X);
        minY = std::min<int>(minY, p->Y);
      }
  }
  // The offset is shrunk so that no point goes below 0. For example, minX 20 with dx -50 gives dx
  // -20. When minX is already negative and the shift would go lower, dx is 0; an offset that stays
  // at or above 0 is kept.
  if (minX + dx < 0) dx = minX < 0 ? 0 : -minX;
  if (minY + dy < 0) dy = minY < 0 ? 0 : -minY;
  for (GateRecord* g = logic->FirstGate; g; g = g->Next) {
    g->X = clamp16(g->X + dx);
    g->Y = clamp16(g->Y + dy);
    for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i)
      for (WirePoint* p = g->Inputs[i].Wire; p; p = p->Next) {
        p->X = clamp16(p->X + dx);
        p->Y = clamp16(p->Y + dy);
      }
  }
}

bool ge_ForEachGateNotify(LogicRecord* logic) {
  DocumentRecord* d = doc();
  if (!d || !logic) return false;
  bool any = false;
  LogicRecord* savedLogic = EditLogic(*d);
  GateInstance* savedInstances = EditInstances(*d);
  // Only logics reached from the first module's list are visited.
  for (LogicRecord* l = firstLogicOf(d->FirstModule); l; l = l->Next) {
    if (l == logic) continue;
    std::vector<std::pair<int, int>> places;
    for (GateRecord* g = l->FirstGate; g; g = g->Next)
      if (g->Kind == kKindCall && g->Sub == logic) places.emplace_back(g->X + 5, g->Y + 5);
    // Each calling logic is made the edit logic for a while, so the rebuild works in it. The
    // points given lie 5 units inside each call gate, and the previous edit logic is restored
    // afterwards.
    EditLogic(*d) = l;
    EditInstances(*d) = l->FirstInstance;
    for (auto [x, y] : places) any |= editor().ws_RebuildAfterParamChange(logic->Name, x, y);
  }
  EditLogic(*d) = savedLogic;
  EditInstances(*d) = savedInstances;
  return any;
}

} // namespace model
