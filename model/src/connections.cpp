#include "model/connections.h"

#include "internal.h"
#include "model/gatekinds.h"
#include "model/geometry.h"
#include "model/instances.h"
#include "model/services.h"
#include "model/wires.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace model {
using namespace detail;

namespace {

// Whether each of up to three gates is in the logic, found in one walk (a
// paste wires thousands of gates of a long list).
void findInLogic(const LogicRecord* logic, std::initializer_list<std::pair<const GateRecord*, bool*>> gates) {
  std::size_t left = 0;
  for (auto [g, in] : gates) {
    *in = false;
    if (g) ++left;
  }
  for (const GateRecord* g = logic ? logic->FirstGate : nullptr; g && left; g = g->Next)
    for (auto [wanted, in] : gates)
      if (wanted == g && !*in) {
        *in = true;
        --left;
      }
}

bool familiesFit(PinSignalType in, PinSignalType out) {
  if (in == kTypeOpen || out == kTypeOpen) return true;
  if (in < 18 && out >= 19) return false;
  if (in > 18 && out < 18) return false;
  if ((in == 0) != (out == 0)) return false;
  return true;
}

// One rule call on one pin: the pin's type afterwards and the rule's answer.
struct Offer {
  bool ok;
  bool coupled;
  PinSignalType type;
};
Offer offerInput(GateRecord* g, unsigned k, PinSignalType t) {
  Offer o{};
  o.ok = gt_InputTypeOk(g, k, t, o.coupled);
  o.type = g->Inputs[k - 1].Type;
  return o;
}
Offer offerOutput(GateRecord* g, unsigned k, PinSignalType t) {
  Offer o{};
  o.ok = gt_OutputTypeOk(g, k, t, o.coupled);
  o.type = g->Outputs[k - 1].Type;
  return o;
}

void refreshAppliedNegation(InputPin& in) {
  noteStructureChange();
  std::uint16_t bit = in.Flags & kPinNegated;
  if (in.Source && in.SourcePin >= 1 && in.SourcePin <= in.Source->OutputCount)
    bit ^= in.Source->Outputs[in.SourcePin - 1].Flags & kPinNegated;
  in.Flags = std::uint16_t((in.Flags & ~kPinAppliedNegation) | (bit ? kPinAppliedNegation : 0));
}

// Told when a port type change in a subprogram changed a logic that calls it.
CallerChangeListener g_callerListener = nullptr;

// What a port type change did to one calling logic.
struct CallerChange {
  bool retyped = false;    // a call's pin took another type
  bool reached = false;    // a connection went, or a gate the call is wired to took another type
};

// A call's pins take the types of the subprogram's ports where a port's
// type changed: what the pin connects is offered the port's type and loses
// its connection when it cannot take it. True when a connection was removed.
bool followPorts(LogicRecord* l, GateRecord* call, const LogicRecord* logic, CallerChange& change) {
  bool removed = false;
  bool resized = false;
  unsigned in = 0, out = 0;
  for (const GateRecord* p = logic->FirstGate; p; p = p->Next) {
    if (p->Kind == kKindInput && p->Outputs && in < call->InputCount) {
      InputPin& pin = call->Inputs[in++];
      const PinSignalType d = p->Outputs[0].Type;
      if (gt_CallPinFits(pin.Type, d)) continue;
      change.retyped = true;
      change.reached |= pin.Source != nullptr;
      if (pin.Source && ge_ConnectCheck(l, pin.Source, pin.SourcePin, d, false, false) != d)
        removed |= ge_ConnectPin(l, call, in, true);
      resized |= elementCount(pin.Type) != elementCount(d);
      pin.Type = d;
    } else if (p->Kind == kKindOutput && p->Inputs && out < call->OutputCount) {
      OutputPin& pin = call->Outputs[out++];
      const PinSignalType d = p->Inputs[0].Type;
      if (gt_CallPinFits(pin.Type, d)) continue;
      change.retyped = true;
      for (GateRecord* g = l->FirstGate; g; g = g->Next)
        for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i)
          if (g->Inputs[i].Source == call && g->Inputs[i].SourcePin == out) {
            change.reached = true;
            if (ge_ConnectCheck(l, g, i + 1, d, true, false) != d) removed |= ge_ConnectPin(l, g, i + 1, true);
          }
      resized |= elementCount(pin.Type) != elementCount(d);
      pin.Type = d;
    }
  }
  if (resized) ge_ResizePinValues(l, call);
  change.reached |= removed;
  return removed;
}

// Checks every call of the logic: its pins follow the ports' types, and pins
// of call gates whose present type the call's rule no longer accepts lose
// their connections. The listener hears of every calling logic changed.
void checkCalls(LogicRecord* logic) {
  bool removed = false;
  forEachPlainLogic([&](LogicRecord* l) {
    if (l == logic) return;
    CallerChange change;
    for (GateRecord* g = l->FirstGate; g; g = g->Next) {
      if (g->Kind != kKindCall || subLogic(g) != logic) continue;
      bool cut = followPorts(l, g, logic, change);
      bool coupled = false;
      for (unsigned k = 1; k <= g->InputCount; ++k) {
        if (!gt_InputTypeOk(g, k, g->Inputs[k - 1].Type, coupled) && g->Inputs[k - 1].Source)
          cut |= ge_ConnectPin(l, g, k, true);
      }
      for (unsigned k = 1; k <= g->OutputCount; ++k) {
        if (!gt_OutputTypeOk(g, k, g->Outputs[k - 1].Type, coupled)) cut |= ge_ConnectPin(l, g, k, false);
      }
      change.reached |= cut;
      removed |= cut;
    }
    if ((change.retyped || change.reached) && g_callerListener) g_callerListener(l, change.reached);
  });
  if (removed) shell().msg_IncompatibleDelete();
}

// Junction search for a branch: the wire of the same source output (other
// than the branch's own) that its first point lies on.
InputPin* wireUnder(LogicRecord* logic, const InputPin& branch, GateRecord*& owner) {
  owner = nullptr;
  if (!branch.Wire) return nullptr;
  for (GateRecord* g = logic->FirstGate; g; g = g->Next) {
    for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i) {
      InputPin& in = g->Inputs[i];
      if (&in == &branch || in.Source != branch.Source || in.SourcePin != branch.SourcePin) continue;
      for (WirePoint* p = in.Wire; p && p->Next; p = p->Next) {
        std::int16_t x = branch.Wire->X, y = branch.Wire->Y;
        if (gg_PointOnSegment(p, p->Next, x, y) == 0) {
          owner = g;
          return &in;
        }
      }
    }
  }
  return nullptr;
}

bool disconnectInput(LogicRecord* logic, GateRecord* gate, unsigned pin) {
  noteStructureChange();
  InputPin& me = gate->Inputs[pin - 1];
  if (!me.Source) return false;
  // Branches that hang on this wire are attached anew.
  bool handOverFailed = false;
  for (GateRecord* g = logic->FirstGate; g && !handOverFailed; g = g->Next) {
    for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i) {
      InputPin& b = g->Inputs[i];
      if (&b == &me || b.BranchOf != gate || b.Source != me.Source || b.SourcePin != me.SourcePin) continue;
      GateRecord* owner = nullptr;
      InputPin* under = wireUnder(logic, b, owner);
      if (under == &me) {
        if (!ge_WireHandOver(gate, pin, g, i + 1)) {
          handOverFailed = true;
          break;
        }
      } else if (under) {
        b.BranchOf = owner;
      }
      // A junction on no wire keeps its parent's name until the parent's
      // wire is gone; the net is then kept below.
    }
  }
  if (handOverFailed) {
    GateRecord* src = me.Source;
    const unsigned sp = me.SourcePin;
    // Without the hand-over the branches have no route: every input fed by
    // the source output is disconnected.
    for (GateRecord* g = logic->FirstGate; g; g = g->Next)
      for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i) {
        InputPin& in = g->Inputs[i];
        if (in.Source == src && in.SourcePin == sp) {
          ge_FreeWirePoints(in.Wire);
          in.Source = nullptr;
          in.SourcePin = 0;
          in.BranchOf = nullptr;
          refreshAppliedNegation(in);
          inst_RelinkInput(logic, g, i + 1);
        }
      }
    return true;
  }
  GateRecord* const source = me.Source;
  const unsigned sourcePin = me.SourcePin;
  ge_FreeWirePoints(me.Wire);
  me.Source = nullptr;
  me.SourcePin = 0;
  me.BranchOf = nullptr;
  refreshAppliedNegation(me);
  inst_RelinkInput(logic, gate, pin);
  // Every branch of the net starts on a wire of it again (a hand-over's
  // clean-up may have dropped the point another branch met the wire at).
  ge_KeepBranchesOnNet(logic, source, sourcePin);
  return true;
}

} // namespace

PinSignalType ge_ConnectCheck(LogicRecord* logic, GateRecord* gate, unsigned pin, PinSignalType t,
                              bool isInput, bool propagate) {
  if (!gate) return t;
  if (isInput) {
    if (!gate->Inputs || pin < 1 || pin > gate->InputCount) return t;
    if (gate->Inputs[pin - 1].Type == t) return t;
  } else if (!gate->Outputs || pin < 1 || pin > gate->OutputCount) {
    return t;
  }
  const Offer first = isInput ? offerInput(gate, pin, t) : offerOutput(gate, pin, t);
  PinSignalType c = first.ok ? t : first.type;
  const bool coupled = first.coupled;

  for (int pass = 0; pass < kMaxConnectPasses; ++pass) {
    bool restart = false;
    // Inputs of this gate, and the outputs feeding them.
    const unsigned inFrom = coupled ? 1 : (isInput ? pin : 1);
    const unsigned inTo = coupled ? gate->InputCount : (isInput ? pin : 0);
    for (unsigned k = inFrom; k <= inTo && !restart; ++k) {
      const Offer o = offerInput(gate, k, c);
      if (!o.ok || o.coupled != coupled) continue;
      InputPin& in = gate->Inputs[k - 1];
      if (!in.Source || in.SourcePin < 1 || in.SourcePin > in.Source->OutputCount) continue;
      const Offer up = offerOutput(in.Source, in.SourcePin, c);
      if (up.type != c) {
        c = up.type;
        restart = true;
      }
    }
    // Outputs of this gate, and the inputs they feed.
    const unsigned outFrom = coupled ? 1 : (isInput ? 1 : pin);
    const unsigned outTo = coupled ? gate->OutputCount : (isInput ? 0 : pin);
    for (unsigned k = outFrom; k <= outTo && !restart; ++k) {
      const Offer o = offerOutput(gate, k, c);
      if (!o.ok || o.coupled != coupled) continue;
      for (GateRecord* g = logic ? logic->FirstGate : nullptr; g && !restart; g = g->Next) {
        for (unsigned i = 0; g->Inputs && i < g->InputCount && !restart; ++i) {
          if (g->Inputs[i].Source != gate || g->Inputs[i].SourcePin != k) continue;
          if (g->Inputs[i].Type == c) continue;
          const Offer down = offerInput(g, i + 1, c);
          if (down.type != c) {
            c = down.type;
            restart = true;
          }
        }
      }
    }
    if (!restart) break;
  }
  if (propagate && logic) checkCalls(logic);
  return c;
}

bool ge_ConnectGates(LogicRecord* logic, GateRecord* dest, unsigned destPin, GateRecord* source,
                     unsigned sourcePin, GateRecord* branchOf, WirePoint* wire) {
  noteStructureChange();
  if (!logic || !dest || !source) return false;
  bool destIn = false, sourceIn = false, branchIn = false;
  findInLogic(logic, {{dest, &destIn}, {source, &sourceIn}, {branchOf, &branchIn}});
  if (!destIn || !sourceIn) return false;
  if (!dest->Inputs || destPin < 1 || destPin > dest->InputCount) return false;
  if (!source->Outputs || sourcePin < 1 || sourcePin > source->OutputCount) return false;
  if (branchOf && !branchIn) branchOf = nullptr;
  const PinSignalType in = dest->Inputs[destPin - 1].Type;
  const PinSignalType out = source->Outputs[sourcePin - 1].Type;
  if (!familiesFit(in, out)) return false;
  if (in != out) {
    const PinSignalType t1 = ge_ConnectCheck(logic, dest, destPin, out, true, true);
    if (t1 != out) {
      const PinSignalType t2 = ge_ConnectCheck(logic, source, sourcePin, t1, false, true);
      if (t2 != t1) {
        const PinSignalType t3 = ge_ConnectCheck(logic, dest, destPin, t2, true, true);
        if (t3 != t2) return false;
      }
    }
  }
  // What the pins hold after the types were agreed: an input that would read
  // more or fewer elements than its source gives (a loop through the source
  // gate can leave the source's type where it was) is not connected.
  const PinSignalType inNow = dest->Inputs[destPin - 1].Type;
  const PinSignalType outNow = source->Outputs[sourcePin - 1].Type;
  if (!familiesFit(inNow, outNow) || elementCount(inNow) != elementCount(outNow)) return false;
  InputPin& pin = dest->Inputs[destPin - 1];
  if (pin.Source) disconnectInput(logic, dest, destPin);
  else ge_FreeWirePoints(pin.Wire);
  pin.Source = source;
  pin.SourcePin = std::uint16_t(sourcePin);
  pin.Wire = wire;
  pin.BranchOf = branchOf;
  refreshAppliedNegation(pin);
  inst_RelinkInput(logic, dest, destPin);
  return true;
}

void ge_SetCallerChangeListener(CallerChangeListener listener) { g_callerListener = listener; }

bool ge_ConnectPin(LogicRecord* logic, GateRecord* gate, unsigned pin, bool isInput) {
  if (!logic || !gate) return false;
  if (isInput) {
    if (!gate->Inputs || pin < 1 || pin > gate->InputCount) return false;
    return disconnectInput(logic, gate, pin);
  }
  if (!gate->Outputs || pin < 1 || pin > gate->OutputCount) return false;
  bool any = false;
  for (GateRecord* g = logic->FirstGate; g; g = g->Next)
    for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i)
      if (g->Inputs[i].Source == gate && g->Inputs[i].SourcePin == pin) any |= disconnectInput(logic, g, i + 1);
  return any;
}

void ge_RemoveAllConnections(LogicRecord* logic, GateRecord* gate) {
  noteStructureChange();
  if (!logic || !gate) return;
  for (GateRecord* g = logic->FirstGate; g; g = g->Next)
    for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i)
      if (g->Inputs[i].Source == gate) disconnectInput(logic, g, i + 1);
  for (unsigned i = 0; gate->Inputs && i < gate->InputCount; ++i) {
    if (gate->Inputs[i].Source) disconnectInput(logic, gate, i + 1);
    else ge_FreeWirePoints(gate->Inputs[i].Wire);
  }
}

bool ge_MirrorGate(LogicRecord* logic, GateRecord* gate, bool flag) {
  if (!gate) return false;
  ge_RemoveAllConnections(logic, gate);
  if (flag) gate->Flags |= kGateMirrored;
  else gate->Flags &= std::uint16_t(~kGateMirrored);
  return gate->InputCount + gate->OutputCount > 0;
}

bool ge_NegatePin(LogicRecord* logic, GateRecord* gate, unsigned pin, bool isInput) {
  noteStructureChange();
  if (!gate) return false;
  if (isInput) {
    if (!gate->Inputs || pin < 1 || pin > gate->InputCount) return false;
    gate->Inputs[pin - 1].Flags ^= 3;
    ge_PlaceWireEndAtPin(gate, pin);
    return true;
  }
  if (!gate->Outputs || pin < 1 || pin > gate->OutputCount) return false;
  gate->Outputs[pin - 1].Flags ^= 1;
  for (GateRecord* g = logic ? logic->FirstGate : nullptr; g; g = g->Next)
    for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i)
      if (g->Inputs[i].Source == gate && g->Inputs[i].SourcePin == pin) refreshAppliedNegation(g->Inputs[i]);
  return true;
}

bool ge_ToggleConnect(LogicRecord* logic, GateRecord* gate, bool on) {
  if (!gate || (gate->Kind != kKindInput && gate->Kind != kKindOutput)) return false;
  if (on) gate->Flags |= kGateMirrored;
  else gate->Flags &= std::uint16_t(~kGateMirrored);
  for (unsigned i = 1; gate->Inputs && i <= gate->InputCount; ++i) ge_PlaceWireEndAtPin(gate, i);
  // Wires fed by the gate start at its output pin again.
  for (unsigned n = 1; gate->Outputs && n <= gate->OutputCount; ++n) {
    std::int16_t px, py;
    std::uint16_t side;
    if (!gg_OutputPinPos(gate, n, px, py, side)) continue;
    for (GateRecord* g = logic ? logic->FirstGate : nullptr; g; g = g->Next)
      for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i) {
        InputPin& in = g->Inputs[i];
        if (in.Source == gate && in.SourcePin == n && !in.BranchOf && in.Wire) {
          in.Wire->X = clamp16(gate->X + px);
          in.Wire->Y = clamp16(gate->Y + py);
        }
      }
  }
  return true;
}

} // namespace model
