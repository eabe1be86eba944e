/*
 * Keeps the per-kind tables and rules for gates: display names and their 16-character name fields,
 * two palette orders, the tests for whether a gate is counted or shares parameters, the rules
 * applied when a pin is offered a signal type, and the lookup of a typed gate name. A pin check
 * runs as a chain: gt_InputTypeOk or gt_OutputTypeOk checks the pin, inputRule or outputRule
 * applies the kind's rule built from range, only and keep, keepElements guards the element count,
 * and the resulting type is written back to the pin. Name lookups search the document's modules
 * before the built-in name table. Compiled modules yield gate types and other modules yield
 * logics. The shared defaults DefaultVectorDimension and DefaultWordWidth and the element-change
 * flag are defined here.
 */
#include "model/gatekinds.h"

#include "internal.h"
#include "model/services.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace model {
using namespace detail;

namespace {

// Display name of each kind, indexed by kind number. Index 0 is empty and stands in for unknown
// kinds. The alphabetical sort key drops a leading '%'.
const char* const kNames[kKindCount + 1] = {
  "",
  "%And", "%Or", "%Exor", "%On-Delay", "%Off-Delay", "%Mono-Flop", "%Oszillator", "%RS-Flip-Flop",
  "%JK-Flip-Flop", "%Delay", "%Counter", "%Comparator", "%Memory", "%Multiplexer", "%Decoder",
  "%Dig./Bin.-Conv.", "%Bin./Dig.-Conv.", "%Dig./Ana.-Conv.", "%Ana./Dig.-Conv.", "%Split-Vector",
  "%Build-Vector", "%Shift-Register", "%Dig.-Summation", "%Dig.-Multiplic.", "%Summation",
  "%Multiplication", "%Division", "%Integration", "%Derivation", "%Sine", "%Cosine", "%Tangent",
  "%Arc-Sine", "%Arc-Cosine", "%Arc-Tangent", "%Natural-Log.", "%Common-Log.", "%Square",
  "%Square-Root", "%Exponent", "%Power", "%Ramp", "%Random", "Input", "Output", "%Bin.-Indicator",
  "%Dig.-Indicator", "%Ana.-Indicator", "%Bin.-Constant", "%Dig.-Constant", "%Ana.-Constant",
  "%Bargraph", "%Dialogue", "%Polynom", "%Vec.-Summation", "%Mat.-Multiplic.", "%Hyst.-Switch",
  "%Limitation", "%Dead-Band", "%Initial-Load", "%Param.-Variatio", "%Step", "%Start", "%Stop",
  "%Branch", "Text", "%Hysteresis", "%Message", "%Wave-Gen.", "%Stop-Simulation", "%Time",
  "%Stop-Iteration", "%Function-Gen.", "%Absolute-Value", "%Signum", "%Spline", "%Sample&Hold",
  "%Integration/Lim", "%Min-Selection", "%Max-Selection", "%Marker", "%Define-Marker",
  "%Reference-Marke", "%Set-Marker", "%Disable-Logic", "%Root", "%Gradient-Limit.",
  "%Read-Record", "%Write-Record",
};

// Each name as a 16-character field, padded with blanks and cut at 16. The rows have no
// terminating zero, so readers compare at most 16 characters.
struct NameFields {
  char rows[kKindCount + 1][16];
  NameFields() {
    for (int k = 0; k <= kKindCount; ++k) {
      std::memset(rows[k], ' ', 16);
      std::memcpy(rows[k], kNames[k], std::min<std::size_t>(16, std::strlen(kNames[k])));
    }
  }
};
// Built on first use and shared afterward.
const NameFields& nameFields() {
  static const NameFields f;
  return f;
}

const std::array<std::uint8_t, kKindCount> kGrouped = {
  1, 2, 3, 4, 5, 6, 7, 8, 9, 22, 23, 24, 13, 12, 10, 11, 14, 15, 17, 16, 18, 19, 21, 20, 46, 47,
  48, 52, 49, 50, 51, 53, 68, 44, 45, 25, 26, 27, 28, 78, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38,
  39, 40, 41, 86, 74, 75, 55, 56, 58, 87, 59, 60, 67, 57, 77, 79, 80, 54, 73, 76, 69, 42, 43, 71,
  61, 85, 72, 70, 81, 82, 83, 84, 88, 89, 62, 65, 63, 64, 66};

// Sorts kinds from 1 up by name, with the '%' dropped, padded with blanks to 16 and upper-cased;
// "%Or" is compared as "OR" padded. stable_sort keeps kinds with equal keys in kind order.
std::array<std::uint8_t, kKindCount> makeAlphabetical() {
  std::array<std::uint8_t, kKindCount> order{};
  for (int k = 1; k <= kKindCount; ++k) order[k - 1] = std::uint8_t(k);
  auto key = [](int k) {
    std::string s = kNames[k];
    if (!s.empty() && s[0] == '%') s.erase(0, 1);
    s.resize(16, ' ');
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  std::stable_sort(order.begin(), order.end(), [&](std::uint8_t a, std::uint8_t b) { return key(a) < key(b); });
  return order;
}

// Null until gt_ApplyPaletteOption runs, and until then the palette is alphabetical.
const std::array<std::uint8_t, kKindCount>* g_order = nullptr;

} // namespace

// When true, the rules may change a pin's element count. gt_RetypePin raises it for one call and
// restores it.
bool detail::g_allowElementChange = false;
// The dimension offered by vector questions. Each answered vector question in createParams updates
// it.
std::uint16_t DefaultVectorDimension = 1;
std::uint16_t DefaultWordWidth = 2;

// Kinds out of range get row 0, a field of 16 blanks.
const char* gt_KindNameField(unsigned kind) {
  return nameFields().rows[kind <= unsigned(kKindCount) ? kind : 0];
}

// Unknown kinds give an empty string.
std::string gt_KindName(unsigned kind) { return kind <= unsigned(kKindCount) ? kNames[kind] : ""; }

const std::array<std::uint8_t, kKindCount>& gt_PaletteOrderGrouped() { return kGrouped; }
const std::array<std::uint8_t, kKindCount>& gt_PaletteOrderAlphabetical() {
  static const auto order = makeAlphabetical();
  return order;
}
const std::array<std::uint8_t, kKindCount>& gt_PaletteOrder() {
  return g_order ? *g_order : gt_PaletteOrderAlphabetical();
}
void gt_ApplyPaletteOption(std::uint8_t option) {
  // Option 0 selects the grouped order, and any other value selects the alphabetical one.
  g_order = option == 0 ? &kGrouped : &gt_PaletteOrderAlphabetical();
}
std::uint8_t gt_PaletteEntry(int index) {
  // An index outside the palette gives 0, which is not a palette kind.
  return index >= 0 && index < kKindCount ? gt_PaletteOrder()[std::size_t(index)] : 0;
}

// Returns the number of bits needed to count up to n, at least 1. 0 and 1 give 1, 2 gives 2, 5
// gives 3 and 8 gives 4.
unsigned gt_BitsNeeded(unsigned n) {
  unsigned bits = 1;
  while (n >= 2) {
    n /= 2;
    ++bits;
  }
  return bits;
}

// A null gate is not counted and a call always is. A gate with a type record is counted unless
// kTypeNotCounted is set, and any other gate is counted.
bool gt_IsCountedGate(const GateRecord* g) {
  if (!g) return false;
  if (g->Kind == kKindCall) return true;
  if (const GateTypeRecord* t = subType(g)) return (t->Flags & kTypeNotCounted) == 0;
  return true;
}

// Counted gates take an ordinal, except input ports, parameter-variation gates and disable-logic
// gates.
bool gg_TakesOrdinal(const GateRecord* g) {
  if (!g || g->Kind == kKindInput || g->Kind == kKindParamVariation || g->Kind == kKindDisableLogic) return false;
  return gt_IsCountedGate(g);
}

// Ports, texts and markers share even when allowed is false. Any other gate needs allowed, no
// parameter-variation gate before it, and at least one extra value. Without a logic, the gate
// itself is checked in place of its predecessor.
bool gt_SharesParams(const LogicRecord* logic, const GateRecord* gate, bool allowed) {
  if (!gate) return false;
  switch (gate->Kind) {
  case kKindInput: case kKindOutput: case kKindText: case kKindMarker: case kKindDefineMarker:
  case kKindReferenceMarker: case kKindSetMarker:
    return true;
  default: break;
  }
  if (!allowed) return false;
  const GateRecord* prev = logic ? predecessor(logic, gate) : gate;
  if (prev && prev->Kind == kKindParamVariation) return false;
  return gate->ExtraCount > 0;
}

// ---- Pin-type rules --------------------------------------------------------

namespace {

// ok tells whether the offered type is accepted, and type is what the pin is set to either way.
struct RuleResult {
  bool ok;
  PinSignalType type;
};

// Accepts t within lo..hi and keeps it; otherwise refuses with fallback.
RuleResult range(PinSignalType t, unsigned lo, unsigned hi, PinSignalType fallback) {
  if (t >= lo && t <= hi) return {true, t};
  return {false, fallback};
}
// Accepts only d, and the result is always d.
RuleResult only(PinSignalType t, PinSignalType d) { return {t == d, d}; }
// Accepts t within the range, but the pin keeps cur.
RuleResult keep(PinSignalType t, unsigned lo, unsigned hi, PinSignalType cur) {
  return {t >= lo && t <= hi, cur};
}
// Raises any type below kTypeReal to kTypeReal.
PinSignalType raise20(PinSignalType cur) { return cur < kTypeReal ? PinSignalType(kTypeReal) : cur; }

// The port rule of call and compiled gates: d names the port's own type.
RuleResult portInput(PinSignalType t, PinSignalType d) {
  // A word port of width d accepts words from d up to 17, an open port accepts any type 0..20 as
  // offered, and any other port accepts only its own type.
  if (d >= 1 && d <= 17) return range(t, d, 17, d);
  if (d == kTypeOpen) return range(t, 0, 20, d);
  return only(t, d);
}
RuleResult portOutput(PinSignalType t, PinSignalType d) {
  // A word output of width d can feed any width from 0 to d.
  if (d >= 1 && d <= 17) return range(t, 0, d, d);
  if (d == kTypeOpen) return range(t, 0, 20, d);
  return only(t, d);
}

// A call's input stands for its subprogram's Input port: it takes an offered
// type that the port names (gt_CallPinFits), and where the rule accepts a type
// the port does not name (a word wider than the port, a width still open) it
// accepts it and keeps the port's type, as a narrower indicator keeps its
// width; a coupled source of open width then settles to the port's type.
RuleResult callPin(RuleResult r, PinSignalType t, PinSignalType d) {
  // Only an accepted result is changed; a refused one keeps the rule's own type.
  if (r.ok && !gt_CallPinFits(t, d)) r.type = d;
  return r;
}

// The k-th gate of a kind in a logic (1-based), or null.
const GateRecord* nthGateOfKind(const LogicRecord* l, std::uint8_t kind, unsigned k) {
  // Counts matches from the start of the logic's gate list, so k = 2 returns the second match. k
  // must be at least 1, which the pin checks of the callers provide.
  for (const GateRecord* g = l ? l->FirstGate : nullptr; g; g = g->Next)
    if (g->Kind == kind && --k == 0) return g;
  return nullptr;
}

bool inSet(unsigned kind, std::initializer_list<unsigned> set) {
  return std::find(set.begin(), set.end(), kind) != set.end();
}

// Decides whether input pin k (1-based) of g may take t, and what type the pin then has. Kinds not
// handled here refuse and keep the current type. coupled is cleared first and set by kinds 1..9,
// 23 and 24, and by comparator-style inputs that are not vectors.
RuleResult inputRule(const GateRecord* g, unsigned k, PinSignalType t, bool& coupled) {
  const PinSignalType cur = g->Inputs[k - 1].Type;
  const unsigned kind = g->Kind;
  coupled = false;
  if (kind == 0) {
    PinSignalType d = kTypeOpen;
    // For a call, the port is the k-th Input gate of the called logic, and its output type is the
    // port's type. Without such a port the type stays open.
    if (const GateRecord* port = nthGateOfKind(subLogic(g), kKindInput, k))
      if (port->OutputCount && port->Outputs) d = port->Outputs[0].Type;
    return callPin(portInput(t, d), t, d);
  }
  if (kind >= 1 && kind <= 9) { coupled = true; return range(t, 0, 17, 17); }
  auto asComparator = [&]() -> RuleResult {
    // A vector pin accepts only its own type. Otherwise any type 0..20 is accepted, and a refusal
    // falls back to open.
    if (cur >= 21) return only(t, cur);
    coupled = true;
    return range(t, 0, 20, kTypeOpen);
  };
  switch (kind) {
  case 10:
    if (k == 1) return asComparator();
    return only(t, kTypeReal);
  case 11: case 70:
    if (k <= 4) return only(t, kTypeBinary);
    // Inputs after the fourth accept words at least as wide as now, and the pin keeps its width.
    return keep(t, cur, 17, cur);
  case 12: return asComparator();
  case 13: {
    if (k == 1) return asComparator();
    if (k == 2 || k == 4) return only(t, kTypeBinary);
    const unsigned elems = g->InputCount ? elementCount(g->Inputs[0].Type) : 1;
    const unsigned cap = elems ? g->StateCount / elems : 0;
    // The address width comes from the capacity: state values divided by the elements of the first
    // input. 12 state values and 3 elements give capacity 4, so addresses 0..3 need 2 bits, and
    // the pin takes 2 whatever wider word is offered.
    const PinSignalType d = PinSignalType(gt_BitsNeeded(cap >= 1 ? cap - 1 : 0));
    return {t >= d && t <= 17, d};
  }
  case 14: case 15: {
    if (k == 1) {
      // The selector needs bits for the highest index. Kind 14 with 5 inputs gives n = 3, and kind
      // 15 with 4 outputs gives n = 3, both needing 2 bits.
      const int n = kind == 14 ? int(g->InputCount) - 2 : int(g->OutputCount) - 1;
      const PinSignalType d = PinSignalType(gt_BitsNeeded(n > 0 ? unsigned(n) : 0));
      return {t >= d && t <= 17, d};
    }
    return asComparator();
  }
  // Accepts words at least as wide as the output count and up to 16. A refusal sets the pin to the
  // output count.
  case 16: return range(t, g->OutputCount, 16, g->OutputCount);
  case 17: case 46: return only(t, kTypeBinary);
  case 18: return range(t, 0, 16, 16);
  case 19: case 21: return only(t, kTypeReal);
  case 22:
    if (k == 1) return keep(t, cur, 17, cur);
    return only(t, kTypeBinary);
  case 23: case 24: coupled = true; return range(t, 1, 17, 17);
  case 28: case 72: case 77: case 78:
    // The first input accepts only its own type raised to kTypeReal, and the others accept only
    // binary.
    if (k == 1) return only(t, raise20(cur));
    return only(t, kTypeBinary);
  case 42: case 69: return only(t, kTypeBinary);
  case 45:
    if (cur < 21) return range(t, 0, 20, kTypeOpen);
    return only(t, cur);
  case 47: return keep(t, cur, 17, cur);
  case 52: case 89: return range(t, 0, 20, kTypeOpen);
  case 53: case 68:
    if (k == 1) return range(t, 0, 1, kTypeOpen);
    return range(t, 0, 20, kTypeOpen);
  case 61: {
    PinSignalType d = kTypeReal;
    // The type depends on the next gate in the list and its kind. With no next gate, or a kind not
    // listed, the pin is kTypeReal.
    if (const GateRecord* n = g->Next) {
      const PinSignalType firstIn = n->InputCount && n->Inputs ? n->Inputs[0].Type : PinSignalType(kTypeReal);
      if (n->Kind == kKindIntegration) d = k == 2 ? firstIn : PinSignalType(kTypeReal);
      else if (n->Kind == kKindPolynom) d = PinSignalType(19 + n->ExtraCount);
      else if (n->Kind == kKindVecSummation || n->Kind == kKindMatMultiplic) d = firstIn;
      else if (n->Kind == kKindIntegrationLim) d = k == 4 ? firstIn : PinSignalType(kTypeReal);
    }
    return only(t, d);
  }
  case 62: case 65:
    if (k == 1) return only(t, kTypeBinary);
    return only(t, kTypeSequence);
  case 63: return only(t, kTypeSequence);
  case 81: return only(t, cur);
  case 84:
    if (k == 1) return only(t, kTypeBinary);
    return only(t, cur);
  case 85:
    // The first four inputs accept any offer and become type 24.
    if (k <= 4) return {true, 24};
    return keep(t, cur, 17, cur);
  case kKindCompiled: case kKindCompiledNative: {
    const GateTypeRecord* ty = subType(g);
    // Follows the port rule of the type record's k-th input pin. Missing pins, or too few of them,
    // refuse.
    if (!ty || !ty->InputPins || k > ty->InputCount) return {false, cur};
    return portInput(t, ty->InputPins[k - 1].Type);
  }
  default: break;
  }
  // These kinds accept only their own type raised to kTypeReal.
  if (inSet(kind, {20, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 48, 54, 55, 56,
                   57, 58, 59, 60, 67, 73, 74, 75, 76, 79, 80, 86, 87}))
    return only(t, raise20(cur));
  return {false, cur};
}

RuleResult outputRule(const GateRecord* g, unsigned k, PinSignalType t, bool& coupled) {
  // Output counterpart of inputRule. For a call, the port is the k-th Output gate of the called
  // logic and its first input type, and callPin is not applied.
  const PinSignalType cur = g->Outputs[k - 1].Type;
  const unsigned kind = g->Kind;
  coupled = false;
  if (kind == 0) {
    PinSignalType d = kTypeOpen;
    if (const GateRecord* port = nthGateOfKind(subLogic(g), kKindOutput, k))
      if (port->InputCount && port->Inputs) d = port->Inputs[0].Type;
    return portOutput(t, d);
  }
  if (kind >= 1 && kind <= 9) { coupled = true; return range(t, 0, 17, 17); }
  switch (kind) {
  case 10: case 13: case 14: case 15: case 43: case 44: case 53:
    // A scalar or open output accepts any type 0..20 and is coupled; a vector output accepts only
    // its own type.
    if (cur < 21) { coupled = true; return range(t, 0, 20, kTypeOpen); }
    return only(t, cur);
  case 11: case 22:
    // Accepts words up to the current width, and the pin keeps that width.
    if (k == 1) return keep(t, 0, cur, cur);
    return only(t, kTypeBinary);
  case 12: case 57: case 16: case 49: return only(t, kTypeBinary);
  // Accepts widths up to the input count and falls back to it.
  case 17: return range(t, 0, g->InputCount, g->InputCount);
  case 18: case 20: return only(t, kTypeReal);
  case 19: return range(t, 0, 16, 16);
  case 23: case 24: coupled = true; return range(t, 1, 17, 17);
  case 42:
    if (k == 1) return only(t, raise20(cur));
    return only(t, kTypeBinary);
  case 50: return keep(t, 1, cur, cur);
  case 62: case 63: case 64: case 65:
    if (k == 1) return only(t, kTypeSequence);
    return only(t, kTypeBinary);
  case 83: return only(t, cur);
  case 88: return range(t, 0, 20, kTypeOpen);
  case kKindCompiled: case kKindCompiledNative: {
    const GateTypeRecord* ty = subType(g);
    if (!ty || !ty->OutputPins || k > ty->OutputCount) return {false, cur};
    return portOutput(t, ty->OutputPins[k - 1].Type);
  }
  default: break;
  }
  if (inSet(kind, {21, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 51, 54, 55,
                   56, 58, 59, 60, 67, 69, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 86, 87}))
    return only(t, raise20(cur));
  return {false, cur};
}

// A rule never changes a pin's element count: the instance arrays are sized
// by it. A type that would is refused and the pin keeps its type.
RuleResult keepElements(RuleResult r, PinSignalType cur) {
  // The element count of the result is compared with that of the current type.
  if (!detail::g_allowElementChange && elementCount(r.type) != elementCount(cur)) return {false, cur};
  return r;
}

} // namespace

// Runs the input rule and then the element guard, and writes the result back even when refused, so
// the pin may take the rule's fallback type. A null gate or a pin outside 1..InputCount refuses
// without changing anything.
bool gt_InputTypeOk(GateRecord* gate, unsigned pin, PinSignalType type, bool& coupled) {
  coupled = false;
  if (!gate || !gate->Inputs || pin < 1 || pin > gate->InputCount) return false;
  const PinSignalType cur = gate->Inputs[pin - 1].Type;
  RuleResult r = keepElements(inputRule(gate, pin, type, coupled), cur);
  gate->Inputs[pin - 1].Type = r.type;
  return r.ok;
}

bool gt_OutputTypeOk(GateRecord* gate, unsigned pin, PinSignalType type, bool& coupled) {
  coupled = false;
  if (!gate || !gate->Outputs || pin < 1 || pin > gate->OutputCount) return false;
  const PinSignalType cur = gate->Outputs[pin - 1].Type;
  RuleResult r = keepElements(outputRule(gate, pin, type, coupled), cur);
  gate->Outputs[pin - 1].Type = r.type;
  return r.ok;
}

// Offers the pin its own current type with element changes allowed, so the rule recomputes the
// type from the gate's present state, such as an address width that depends on the state count.
// The flag goes back to its earlier value.
bool gt_RetypePin(GateRecord* gate, unsigned pin, bool isInput) {
  if (!gate) return false;
  const bool saved = detail::g_allowElementChange;
  detail::g_allowElementChange = true;
  bool coupled = false;
  bool ok = false;
  if (isInput && gate->Inputs && pin >= 1 && pin <= gate->InputCount)
    ok = gt_InputTypeOk(gate, pin, gate->Inputs[pin - 1].Type, coupled);
  else if (!isInput && gate->Outputs && pin >= 1 && pin <= gate->OutputCount)
    ok = gt_OutputTypeOk(gate, pin, gate->Outputs[pin - 1].Type, coupled);
  detail::g_allowElementChange = saved;
  return ok;
}

// ---- Names and lookups -------------------------------------------------------

bool gt_FieldEquals(const char* a, const char* b, std::size_t n) {
  // Compares n characters, with the end of a string and a null pointer both read as blanks. "And"
  // equals "And" padded with blanks, and a null name equals a blank field. A string is not read
  // past its zero.
  bool endA = !a, endB = !b;
  for (std::size_t i = 0; i < n; ++i) {
    char ca = ' ', cb = ' ';
    if (!endA) { if (a[i]) ca = a[i]; else endA = true; }
    if (!endB) { if (b[i]) cb = b[i]; else endB = true; }
    if (endA) ca = ' ';
    if (endB) cb = ' ';
    if (ca != cb) return false;
  }
  return true;
}

namespace {

// A null or empty name, or one that is blank in its first 16 characters, counts as blank.
bool blankName(const char* name) {
  for (std::size_t i = 0; name && i < 16 && name[i]; ++i)
    if (name[i] != ' ') return false;
  return true;
}

// Module names compare by their base name (up to a point, a zero or 8
// characters), without regard to case.
bool moduleNameEquals(const char* moduleField, const char* name) {
  // Takes at most 8 characters, stops at '.', upper-cases them and drops trailing blanks.
  // "lib.mod" and "LIB" both give "LIB".
  auto base = [](const char* s) {
    std::string r;
    for (std::size_t i = 0; s && i < 8 && s[i] && s[i] != '.'; ++i)
      r += char(std::toupper(static_cast<unsigned char>(s[i])));
    while (!r.empty() && r.back() == ' ') r.pop_back();
    return r;
  };
  return base(moduleField) == base(name);
}

bool findInTable(const char* name, std::uint8_t& kind, void*& type) {
  // The first kind whose padded field matches exactly, case included, wins. type is null because
  // built-in kinds have no type record.
  for (int k = 1; k <= kKindCount; ++k) {
    if (gt_FieldEquals(gt_KindNameField(unsigned(k)), name, 16)) {
      kind = std::uint8_t(k);
      type = nullptr;
      return true;
    }
  }
  return false;
}

// Looks a name up in one module. 1 found, 0 not found, -1 refused (the edited
// logic).
int findInModule(const ProjectModule* m, const char* name, const LogicRecord* editLogic,
                 std::uint8_t& kind, void*& type) {
  // Compiled modules hold gate types, and a StepLength of zero selects the native compiled kind.
  if (isCompiled(m)) {
    for (GateTypeRecord* t = firstTypeOf(m); t; t = t->Next) {
      if (gt_FieldEquals(t->Name, name, 16)) {
        kind = t->StepLength == 0 ? kKindCompiledNative : kKindCompiled;
        type = t;
        return 1;
      }
    }
    return 0;
  }
  for (LogicRecord* l = firstLogicOf(m); l; l = l->Next) {
    if (gt_FieldEquals(l->Name, name, 16)) {
      // The edited logic cannot call itself, so its own name returns -1, which ends the search in
      // the callers.
      if (l == editLogic) return -1;
      kind = kKindCall;
      type = l;
      return 1;
    }
  }
  return 0;
}

} // namespace

// Searches the document's modules in order before the built-in table, so a module entry with a
// built-in's name hides the built-in. The first module that finds or refuses ends the search. A
// null or blank name fails.
bool gt_FindStdGate2(const char* name, const LogicRecord* editLogic, std::uint8_t& kind, void*& type) {
  if (!name || blankName(name)) return false;
  if (DocumentRecord* d = doc()) {
    for (ProjectModule* m = d->FirstModule; m; m = m->Next) {
      const int r = findInModule(m, name, editLogic, kind, type);
      if (r != 0) return r > 0;
    }
  }
  return findInTable(name, kind, type);
}

std::string gt_KindTableName(const std::string& typed) {
  // An empty name, or one longer than 16 characters, fails. "And" is tried as typed and then as
  // "%And", which is what is returned. Matching is case-sensitive.
  if (typed.empty() || typed.size() > 16) return {};
  std::uint8_t kind = 0;
  void* type = nullptr;
  if (findInTable(typed.c_str(), kind, type)) return typed;
  if (typed[0] != '%' && typed.size() < 16 && findInTable(("%" + typed).c_str(), kind, type)) return "%" + typed;
  return {};
}

bool gt_FindStdModule(const char* moduleName, const char* name, const LogicRecord* editLogic,
                      std::uint8_t& kind, void*& type) {
  if (!name || blankName(name)) return false;
  // "%STD" followed by the end or a blank names the built-in table.
  if (moduleName && std::strncmp(moduleName, "%STD", 4) == 0 && (moduleName[4] == 0 || moduleName[4] == ' ')) {
    // The standard library's "Enable-SB" is the Disable-Logic gate.
    if (gt_FieldEquals("Enable-SB", name, 16)) {
      kind = kKindDisableLogic;
      type = nullptr;
      return true;
    }
    return findInTable(name, kind, type);
  }
  DocumentRecord* d = doc();
  // Every module whose base name matches is searched until one finds the name. A refusal sets drop
  // flag 50050 and stops the search.
  for (ProjectModule* m = d ? d->FirstModule : nullptr; m; m = m->Next) {
    if (!moduleNameEquals(m->Name, moduleName)) continue;
    const int r = findInModule(m, name, editLogic, kind, type);
    if (r < 0) {
      shell().app_SetDropFlag(50050);
      return false;
    }
    if (r > 0) return true;
  }
  return false;
}

// The chooser fills pick, and a false return or a blank name fails. A source module is searched
// directly, and an empty module name means the built-in table. Otherwise only the first module
// whose base name matches is searched, unlike in gt_FindStdModule.
bool gt_FindStdGate(GateChooser choose, void* context, const LogicRecord* editLogic,
                    std::uint8_t& kind, void*& type) {
  GatePick pick;
  if (!choose || !choose(pick, context) || blankName(pick.name.c_str())) return false;
  if (pick.source) {
    const int r = findInModule(pick.source, pick.name.c_str(), editLogic, kind, type);
    // A call of the edited logic in itself: the reason stays for the caller to tell.
    if (r < 0) shell().app_SetDropFlag(50050);
    return r > 0;
  }
  if (pick.module.empty()) return findInTable(pick.name.c_str(), kind, type);
  DocumentRecord* d = doc();
  for (ProjectModule* m = d ? d->FirstModule : nullptr; m; m = m->Next) {
    if (!moduleNameEquals(m->Name, pick.module.c_str())) continue;
    const int r = findInModule(m, pick.name.c_str(), editLogic, kind, type);
    if (r < 0) shell().app_SetDropFlag(50050);
    return r > 0;
  }
  return false;
}

} // namespace model
