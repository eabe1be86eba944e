/*
 * Checks the structure of a logic or a whole document and returns one text per fault found; an
 * empty result means every check passed. checkLogic walks the gate list for its order, numbering,
 * pin rows, connections, wires and calls. It then hands the instance tree to checkInstances, which
 * pairs instances with gates and recurses into called logics. The CheckOptions given decide
 * whether wire geometry, branch junctions and call ports are checked at all. Faults are collected
 * rather than thrown, so a single run reports all of them.
 */
#include "model/check.h"

#include "internal.h"
#include "model/editing.h"
#include "model/gatekinds.h"
#include "model/geometry.h"
#include "model/instances.h"
#include "model/wires.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <unordered_map>

namespace model {
using namespace detail;

namespace {

// Holds the options and the growing list of fault texts across all logics checked in one run.
struct Checker {
  std::vector<std::string> errors;
  const CheckOptions& opt;
  explicit Checker(const CheckOptions& o) : opt(o) {}

  // Streams every part into one text, so numbers and names can be mixed freely, e.g. fail(at, ":
  // input ", 2, " reference").
  template <class... A> void fail(A&&... parts) {
    std::ostringstream s;
    (s << ... << parts);
    errors.push_back(s.str());
  }

  // Gates must appear in rising category: Input gates first, then ordinary gates, then Output,
  // define marker and Text gates.
  static int category(unsigned kind) {
    switch (kind) {
    case kKindInput: return 0;
    case kKindOutput: return 2;
    case kKindDefineMarker: return 3;
    case kKindText: return 4;
    default: return 1;
    }
  }

  // where is the path of call gates leading to this instance list; depth counts the nested calls
  // and stops at kMaxCallDepth.
  void checkInstances(const LogicRecord& l, const GateInstance* head, const std::string& where, int depth) {
    if (depth > kMaxCallDepth) {
      fail(where, ": call depth beyond ", kMaxCallDepth);
      return;
    }
    // Pairs each gate with the instance at the same position, because the instance list must run
    // parallel to the gate list; a length mismatch ends the check of this list.
    std::unordered_map<const GateRecord*, const GateInstance*> map;
    const GateInstance* gi = head;
    const GateRecord* g = l.FirstGate;
    for (; g && gi; g = g->Next, gi = gi->Next) map[g] = gi;
    if (g || gi) {
      fail(where, ": instance list of ", l.Name, " not parallel to its gates");
      return;
    }
    gi = head;
    // The lengths were found equal above, so gi stays non-null wherever g is.
    for (g = l.FirstGate; g; g = g->Next, gi = gi->Next) {
      const std::string at = where + "/" + l.Name + "#" + std::to_string(g->GateNumber);
      if (gi->GateNumber != g->GateNumber) fail(at, ": instance number ", gi->GateNumber);
      if (gi->InputRefCount != (g->Inputs ? g->InputCount : 0)) fail(at, ": input ref count");
      if (gi->InputSlotCount != inputElements(g)) fail(at, ": input slots ", gi->InputSlotCount, " vs ", inputElements(g));
      if (gi->OutputSlotCount != outputElements(g)) fail(at, ": output slots");
      // A gate flagged kGateSharedExtra has its instance point at the gate's own extra values with
      // no slots of its own.
      if (g->Flags & kGateSharedExtra) {
        if (gi->ExtraValues != g->Extra || gi->ExtraSlotCount) fail(at, ": shared extra values not the gate's");
      } else if (gi->ExtraSlotCount != (g->Extra ? g->ExtraCount : 0)) {
        fail(at, ": extra slots ", gi->ExtraSlotCount, " vs ", g->ExtraCount);
      }
      // Only call gates may have children, and those must match the called logic's own gates, one
      // level deeper.
      if (g->Kind == kKindCall) {
        if (gi->StateValues) fail(at, ": call with state values");
        if (const LogicRecord* sub = subLogic(g)) checkInstances(*sub, gi->Children, at, depth + 1);
        else if (gi->Children) fail(at, ": children without a called logic");
      } else if (gi->Children) {
        fail(at, ": children under a gate that is no call");
      }
      // Reference and set markers have no state of their own. Their state pointer must lie inside
      // the marked gate's instance state: VectorDimension slots in for a define marker, at the
      // start for a plain marker, and null when that offset is past the state. This is checked
      // only when the marked gate's instance has state values.
      if (g->Kind == kKindReferenceMarker || g->Kind == kKindSetMarker) {
        const GateRecord* m = subMarker(g);
        auto it = m ? map.find(m) : map.end();
        if (it != map.end() && it->second->StateValues) {
          const unsigned off = m->Kind == kKindDefineMarker ? m->VectorDimension : 0;
          const double* want = off < it->second->StateSlotCount ? it->second->StateValues + off : nullptr;
          if (gi->StateValues != want) fail(at, ": marker state pointer");
        }
      } else if (g->Kind != kKindCall && gi->StateSlotCount != g->StateCount) {
        fail(at, ": state slots ", gi->StateSlotCount, " vs ", g->StateCount);
      }
      // Each input reference must point at the source's output slots when the source is known, and
      // otherwise at the input's own slot.
      for (unsigned k = 0; gi->InputRefs && k < g->InputCount; ++k) {
        const InputPin& in = g->Inputs[k];
        const double* want = nullptr;
        if (in.Source) {
          auto it = map.find(in.Source);
          if (it != map.end() && in.SourcePin >= 1 && in.SourcePin <= in.Source->OutputCount) {
            // FirstElement is 1-based, so output element 1 is OutputValues[0].
            const unsigned first = in.Source->Outputs[in.SourcePin - 1].FirstElement;
            if (first >= 1 && first - 1 < it->second->OutputSlotCount) want = it->second->OutputValues + first - 1;
          }
        }
        // An unconnected input, or one whose source has no usable slot, reads its own slot at
        // inputElementOffset.
        if (!want) {
          const unsigned off = inputElementOffset(g, k + 1);
          want = off < gi->InputSlotCount ? gi->InputValues + off : nullptr;
        }
        if (gi->InputRefs[k] != want) fail(at, ": input ", k + 1, " reference");
      }
    }
  }

  // Formats a wire as "x,y x,y ..." for the fault texts.
  static std::string points(const WirePoint* w) {
    std::string s;
    for (; w; w = w->Next) s += (s.empty() ? "" : " ") + std::to_string(w->X) + "," + std::to_string(w->Y);
    return s;
  }
  // (x, y) lies on the stretch from a to b (exact: stretches are straight).
  static bool onStretch(const WirePoint& a, const WirePoint& b, int x, int y) {
    // The cross product is zero only when (x, y) is collinear with a and b. For example, a=(0,0),
    // b=(10,0) and (5,0) give 10*0 - 0*5 = 0 and pass the box test, while (12,0) fails the box
    // test.
    const long cross = long(b.X - a.X) * (y - a.Y) - long(b.Y - a.Y) * (x - a.X);
    return cross == 0 && x >= std::min(a.X, b.X) && x <= std::max(a.X, b.X) && y >= std::min(a.Y, b.Y) &&
           y <= std::max(a.Y, b.Y);
  }
  // Moves a pin position 5 units away from the gate on the pin's side; unknown sides leave it
  // unchanged.
  static void outwards(std::uint16_t side, int distance, int& x, int& y) {
    switch (side) {
    case kSideRight: x += distance; break;
    case kSideLeft: x -= distance; break;
    case kSideBottom: y += distance; break;
    case kSideTop: y -= distance; break;
    default: break;
    }
  }

  // Called only when the input has a wire and a valid source in the logic, so in.Wire and
  // in.Source are non-null here.
  void checkWireEnds(const LogicRecord& l, const GateRecord& g, unsigned k, const std::string& at) {
    const InputPin& in = g.Inputs[k];
    GateRecord* gate = const_cast<GateRecord*>(&g);
    std::int16_t px, py;
    std::uint16_t side;
    // The wire's last point must sit on the input pin, moved outwards by 5 for a negated input.
    if (opt.wiresAtPins && gg_InputPinPos(gate, k + 1, px, py, side)) {
      int x = g.X + px, y = g.Y + py;
      if (in.Flags & kPinNegated) outwards(side, 5, x, y);
      const WirePoint* last = in.Wire;
      while (last->Next) last = last->Next;
      if (last->X != x || last->Y != y)
        fail(at, ": input ", k + 1, " wire ends at ", last->X, ",", last->Y, " off its pin ", x, ",", y, " (",
             points(in.Wire), ")");
    }
    // A wire that is not a branch must start on the source's output pin, or 5 units outwards from
    // it.
    if (opt.wiresAtPins && !in.BranchOf &&
        gg_OutputPinPos(in.Source, in.SourcePin, px, py, side)) {
      int x = in.Source->X + px, y = in.Source->Y + py, ox = x, oy = y;
      outwards(side, 5, ox, oy);
      if (!((in.Wire->X == x && in.Wire->Y == y) || (in.Wire->X == ox && in.Wire->Y == oy)))
        fail(at, ": input ", k + 1, " wire starts at ", in.Wire->X, ",", in.Wire->Y, " off its source pin ", x,
             ",", y, " (", points(in.Wire), ")");
    }
    // A branch's first point must lie on a wire of the gate named by BranchOf that comes from the
    // same source output; the branch's own pin is skipped.
    if (opt.branchesOnParents && in.BranchOf) {
      bool on = false, parentFound = false;
      for (const GateRecord* p = l.FirstGate; p && !on; p = p->Next) {
        if (p != in.BranchOf) continue;
        for (unsigned j = 0; p->Inputs && j < p->InputCount && !on; ++j) {
          const InputPin& parent = p->Inputs[j];
          if (&parent == &in || parent.Source != in.Source || parent.SourcePin != in.SourcePin) continue;
          parentFound = true;
          for (const WirePoint* w = parent.Wire; w && !on; w = w->Next)
            on = w->Next ? onStretch(*w, *w->Next, in.Wire->X, in.Wire->Y)
                         : (w->X == in.Wire->X && w->Y == in.Wire->Y);
        }
      }
      // Two faults are told apart: the parent gate has no such wire at all, or the junction lies
      // off every wire it has.
      if (!parentFound) fail(at, ": input ", k + 1, " branch of a gate with no wire from the same output");
      else if (!on)
        fail(at, ": input ", k + 1, " branch starts at ", in.Wire->X, ",", in.Wire->Y, " off its parent wire (",
             points(in.Wire), ")");
    }
  }

  // Checks call pins against the called logic's ports: the counts must match before any types are
  // compared.
  void checkCallPins(const GateRecord& g, const std::string& at) {
    const LogicRecord* sub = subLogic(&g);
    if (!sub) return;
    if (g.InputCount != sub->InputPortCount || g.OutputCount != sub->OutputPortCount) {
      fail(at, ": call has ", g.InputCount, "/", g.OutputCount, " pins, ", sub->Name, " ", sub->InputPortCount,
           "/", sub->OutputPortCount, " ports");
      return;
    }
    // Ports in gate order: Input gates give the call's inputs, Output gates its
    // outputs. A port of open type takes the type of what the call connects.
    const auto fits = gt_CallPinFits;
    // in and out count the Input and Output gates met so far; each one fixes the type of the next
    // call pin.
    unsigned in = 0, out = 0;
    for (const GateRecord* p = sub->FirstGate; p; p = p->Next) {
      if (p->Kind == kKindInput && p->Outputs && in < g.InputCount) {
        if (!fits(g.Inputs[in].Type, p->Outputs[0].Type))
          fail(at, ": call input ", in + 1, " of type ", g.Inputs[in].Type, ", port ", p->Outputs[0].Type);
        ++in;
      } else if (p->Kind == kKindOutput && p->Inputs && out < g.OutputCount) {
        if (!fits(g.Outputs[out].Type, p->Inputs[0].Type))
          fail(at, ": call output ", out + 1, " of type ", g.Outputs[out].Type, ", port ", p->Inputs[0].Type);
        ++out;
      }
    }
  }

  // d is used to check that called logics belong to the document; it may be null, in which case
  // every call is reported as unknown.
  void checkLogic(const LogicRecord& l, const DocumentRecord* d) {
    const std::string name = l.Name;
    int lastCat = 0;
    unsigned inputs = 0, outputs = 0, starts = 0;
    std::set<unsigned> numbers;
    std::set<const GateRecord*> gates;
    // A cycle is looked for first, since every later loop walks the list to its end; the set then
    // also answers whether a gate lies in this logic.
    for (const GateRecord* g = l.FirstGate; g; g = g->Next) {
      if (!gates.insert(g).second) {
        fail(name, ": gate list has a cycle");
        return;
      }
    }
    for (const GateRecord* g = l.FirstGate; g; g = g->Next) {
      const std::string at = name + "#" + std::to_string(g->GateNumber);
      // Parameter-variation and disable-logic gates may stand anywhere and do not move the
      // category forward.
      if (g->Kind != kKindParamVariation && g->Kind != kKindDisableLogic) {
        const int c = category(g->Kind);
        if (c < lastCat) fail(at, ": gate of kind ", int(g->Kind), " out of order");
        lastCat = c;
      }
      if (g->Kind == kKindInput) ++inputs;
      if (g->Kind == kKindOutput) ++outputs;
      if (g->Kind == kKindStart) ++starts;
      // Gate numbers run from 1 to GateCounter and are unique; a count and its row pointer must
      // both be zero/null or both set.
      if (g->GateNumber == 0 || g->GateNumber > l.GateCounter) fail(at, ": number beyond the counter ", l.GateCounter);
      if (!numbers.insert(g->GateNumber).second) fail(at, ": number not unique");
      if ((g->InputCount != 0) != (g->Inputs != nullptr)) fail(at, ": input rows");
      if ((g->OutputCount != 0) != (g->Outputs != nullptr)) fail(at, ": output rows");
      if ((g->ExtraCount != 0) != (g->Extra != nullptr)) fail(at, ": extra rows");
      // Output elements are laid out back to back: with types of 1 and 4 elements, outputs start
      // at 1 and 2.
      unsigned element = 1;
      for (unsigned k = 0; g->Outputs && k < g->OutputCount; ++k) {
        if (g->Outputs[k].FirstElement != element) fail(at, ": output ", k + 1, " first element");
        element += elementCount(g->Outputs[k].Type);
      }
      for (unsigned k = 0; g->Inputs && k < g->InputCount; ++k) {
        const InputPin& in = g->Inputs[k];
        if (in.Source) {
          if (!gates.count(in.Source)) fail(at, ": input ", k + 1, " fed from outside the logic");
          else if (in.SourcePin < 1 || in.SourcePin > in.Source->OutputCount) fail(at, ": input ", k + 1, " source pin");
          else {
            // The applied negation flag must equal the XOR of bit 0 of the input and of its source
            // output. For example, input bit 1 and output bit 0 make the flag set.
            const bool applied = ((in.Flags ^ in.Source->Outputs[in.SourcePin - 1].Flags) & 1) != 0;
            if (applied != ((in.Flags & kPinAppliedNegation) != 0)) fail(at, ": input ", k + 1, " applied negation");
          }
          if (in.BranchOf && !gates.count(in.BranchOf)) fail(at, ": input ", k + 1, " branch outside the logic");
        } else {
          // With no source, SourcePin and BranchOf must be cleared, and the second flag bit must
          // equal the first.
          if (in.SourcePin || in.BranchOf) fail(at, ": unconnected input ", k + 1, " keeps link fields");
          if (((in.Flags >> 1) & 1) != (in.Flags & 1)) fail(at, ": unconnected input ", k + 1, " negation bits");
        }
        if (opt.wiresStraight && !wireIsStraight(in.Wire)) fail(at, ": input ", k + 1, " wire not straight (", points(in.Wire), ")");
        // The geometry check runs only after the source has been found to be valid, because
        // checkWireEnds dereferences it.
        if (in.Source && in.Wire && gates.count(in.Source) && in.SourcePin >= 1 &&
            in.SourcePin <= in.Source->OutputCount)
          checkWireEnds(l, *g, k, at);
      }
      // A marker reference must name a marker or define marker gate of this same logic.
      if (g->Kind == kKindReferenceMarker || g->Kind == kKindSetMarker) {
        const GateRecord* m = subMarker(g);
        if (!m || !gates.count(m) || (m->Kind != kKindMarker && m->Kind != kKindDefineMarker))
          fail(at, ": marker reference");
      }
      if (g->Kind == kKindCall && opt.callsMatchPorts) checkCallPins(*g, at);
      // A call must name a logic of some module of the document, and that logic must not use the
      // calling logic again.
      if (g->Kind == kKindCall) {
        const LogicRecord* sub = subLogic(g);
        bool known = false;
        if (d)
          for (const ProjectModule* m = d->FirstModule; m && !known; m = m->Next)
            for (const LogicRecord* x = firstLogicOf(m); x && !known; x = x->Next) known = x == sub;
        if (!known) fail(at, ": called logic not in the document");
        else if (ge_UsesLogic(&l, sub)) fail(at, ": recursive call");
      }
    }
    // Port counts must match the number of Input and Output gates, and a port table must be
    // present exactly when its count is non-zero.
    if (starts > 1) fail(name, ": more than one Start gate");
    if (l.InputPortCount != inputs) fail(name, ": input port count ", l.InputPortCount, " vs ", inputs);
    if (l.OutputPortCount != outputs) fail(name, ": output port count ", l.OutputPortCount, " vs ", outputs);
    if ((l.InputPortCount != 0) != (l.InputPorts != nullptr)) fail(name, ": input port table");
    if ((l.OutputPortCount != 0) != (l.OutputPorts != nullptr)) fail(name, ": output port table");
    // Instances are checked from the top, with an empty path and depth 0.
    checkInstances(l, l.FirstInstance, "", 0);
  }
};

} // namespace

// Checks one logic against the current document.
std::vector<std::string> model_CheckLogic(const LogicRecord& logic, const CheckOptions& options) {
  Checker c(options);
  c.checkLogic(logic, CurrentDocument);
  return c.errors;
}

// Checks the document's module and logic chain ends before every logic of every module.
std::vector<std::string> model_CheckDocument(const DocumentRecord& d, const CheckOptions& options) {
  Checker c(options);
  const ProjectModule* last = nullptr;
  // LastModule must be the end of the module chain.
  for (const ProjectModule* m = d.FirstModule; m; m = m->Next) last = m;
  if (last != d.LastModule) c.fail("LastModule is not the last module");
  // FirstLogic must be the first module's logic list, and LastLogic its end.
  if (d.FirstLogic != firstLogicOf(d.FirstModule)) c.fail("FirstLogic is not the first module's list");
  const LogicRecord* lastLogic = d.FirstLogic;
  while (lastLogic && lastLogic->Next) lastLogic = lastLogic->Next;
  if (lastLogic != d.LastLogic) c.fail("LastLogic is not the last logic");
  for (const ProjectModule* m = d.FirstModule; m; m = m->Next)
    for (const LogicRecord* l = firstLogicOf(m); l; l = l->Next) c.checkLogic(*l, &d);
  return c.errors;
}

} // namespace model
