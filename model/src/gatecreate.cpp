// The creation values of a new gate: signal types, the questions asked of the
// user, and the fixed counts of each kind.
#include "model/gatekinds.h"

#include "internal.h"
#include "model/services.h"

#include <cstring>
#include <vector>

namespace model {
using namespace detail;

namespace {

// A question that is asked again until the answer lies in its range gives up
// after this many answers (a script or a user that never answers in range).
constexpr int kMaxAsks = 50;

// Pins v into [lo, hi], and lo must not exceed hi. For example, clampi(70, 1, 64) gives 64 and
// clampi(0, 1, 64) gives 1.
int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Stored answers that stand in for the user's (gt_CreateParamsAnswered): each
// question takes the next one; none left fails the creation. Without values
// (OfferedCreateAnswers) each question keeps the value it offers.
struct StoredAnswers {
  // When values is null, each question keeps the default it offers (see ask).
  const std::vector<int>* values = nullptr;
  // Index of the next stored answer. Each question that reads one moves it on by one, so answers
  // are used in the order the questions come.
  std::size_t next = 0;
};
// The answer source for this thread; null sends questions to the shell. OfferedCreateAnswers and
// gt_CreateParamsAnswered each save the previous pointer and put it back, so the two can nest.
thread_local StoredAnswers* g_answers = nullptr;

// Leaves the answer in value and returns false when creation must stop. On entry value holds the
// offered default, and under offered answers it is returned unchanged.
bool ask(const char* question, int& value) {
  if (g_answers) {
    if (!g_answers->values) return true;
    // Running out of stored answers fails the question; it does not fall back to the default.
    if (g_answers->next >= g_answers->values->size()) return false;
    value = (*g_answers->values)[g_answers->next++];
    return true;
  }
  // With no stored source the shell asks the user, and its result decides whether creation goes
  // on.
  return shell().askInteger(question, value);
}

// An answer in [lo, hi] lands in out, and def is offered afresh each round. Under offered answers
// the single try uses def, so a default outside the range fails. For example, a stored 30 for the
// 1..24 question fails at once.
bool askUntil(const char* question, int def, int lo, int hi, int& out) {
  // A stored answer out of range is not asked again: it fails. A user's
  // answer out of range is refused with 50048 (the range stands in the
  // question) and asked again.
  const int tries = g_answers ? 1 : kMaxAsks;
  for (int i = 0; i < tries; ++i) {
    int v = def;
    if (!ask(question, v)) return false;
    if (v >= lo && v <= hi) {
      out = v;
      return true;
    }
    if (!g_answers) shell().bind_SW50_CallMBWithID(50048, 0);
  }
  return false;
}

// Writes v as a little-endian 16-bit value into word slot word of the 24-byte block. For example,
// putU16(b, 1, 0x1234) sets b[2] to 0x34 and b[3] to 0x12. Only the low 16 bits of v are kept, and
// word must be below 12.
void putU16(std::array<std::uint8_t, 24>& b, int word, unsigned v) {
  b[std::size_t(word) * 2] = std::uint8_t(v & 0xFF);
  b[std::size_t(word) * 2 + 1] = std::uint8_t((v >> 8) & 0xFF);
}

// Returns the pin type a marker stores: bytes 2 and 3 of its first extra value, read
// little-endian. A missing reference, or one with no extra values, gives kTypeOpen.
PinSignalType markerType(const GateRecord* ref) {
  if (!ref || !ref->Extra || ref->ExtraCount < 1) return kTypeOpen;
  std::uint8_t bytes[8];
  std::memcpy(bytes, &ref->Extra[0], 8);
  return PinSignalType(bytes[2] | (bytes[3] << 8));
}

// Returns the element count of a signal type. Types from 21 up are vectors of t - 19 elements, so
// 22 gives 3, and any lower type counts as one element. This undoes the 19 + dim encoding used in
// createParams.
unsigned dimensionOf(PinSignalType t) { return t >= 21 ? unsigned(t) - 19u : 1u; }

// Port dimension from the port dialog's type choice.
unsigned portDimension(unsigned choice) {
  switch (choice) {
  case 1: case 2: return 5;
  case 3: return 4;
  case 4: return 6;
  case 5: return 3;
  case 6: return 2;
  default: return 1;
  }
}

// In Dialog mode the user is asked for a port's name and width. In Given mode the width comes from
// the caller and portName is left untouched.
enum class PortMode { Dialog, Given };

// Fills p for the kind already set in p.kind, in three steps: signal types, then questions, then
// fixed counts that may override answered ones. reference is read as a marker gate, a logic or a
// gate type, depending on the kind. attachedTo is read only by kind 61. Returns false on a failed
// question, a missing or wrong reference, or counts beyond 16 bits, and p may be partly written by
// then.
bool createParams(CreateParams& p, void* reference, GateRecord* attachedTo, PortMode portMode,
                  unsigned givenDim) {
  // Every kind starts from these values: one input, one output, no extra or state values, open
  // types and a zeroed block. The later steps change only what a kind needs.
  p.inputCount = 1;
  p.outputCount = 1;
  p.extraCount = 0;
  p.stateCount = 0;
  p.inputType = kTypeOpen;
  p.outputType = kTypeOpen;
  p.block.fill(0);
  // dim carries the element count from step 1 into the sizes of step 3. Kinds that step 1 skips
  // keep the default dimension.
  unsigned dim = DefaultVectorDimension;
  const unsigned kind = p.kind;

  // Step 1: signal types.
  static const unsigned kVectorKinds[] = {10, 12, 13, 14, 15, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34,
                                          35, 36, 37, 38, 39, 40, 41, 42, 43, 48, 51, 53, 54, 55, 57,
                                          58, 59, 60, 67, 69, 72, 73, 74, 75, 76, 77, 78, 79, 80, 86, 87};
  bool isVector = false;
  // A kind in this table is asked for a vector dimension and gets one extra value.
  for (unsigned k : kVectorKinds) isVector |= k == kind;
  if (isVector) {
    int v = DefaultVectorDimension;
    if (!ask("Vector Dimension ?", v)) return false;
    // Answers are clamped, not refused: 0 becomes 1 and 100 becomes 64. The result becomes the
    // default offered next time.
    dim = unsigned(clampi(v, 1, 64));
    DefaultVectorDimension = std::uint16_t(dim);
    p.extraCount = 1;
    // A vector type is 19 plus its dimension, so dimension 3 gives type 22.
    p.inputType = p.outputType = PinSignalType(19 + dim);
  } else if (kind == kKindInput || kind == kKindOutput) {
    if (portMode == PortMode::Dialog) {
      std::string name;
      std::uint16_t choice = 0, second = 0;
      if (!shell().dlg_AskOutputName(kind == kKindInput ? "Input" : "Output", name, choice, second, false))
        return false;
      // Names longer than 16 characters are cut to 16.
      p.portName = name.substr(0, 16);
      // The answer names the port and sets its width; the port keeps the
      // kind it was asked for (an Input gate is an input of the calls).
      dim = portDimension(choice);
    } else {
      dim = givenDim;
    }
    // Both the dialog's choice and the caller's width are held to 1..64.
    dim = unsigned(clampi(int(dim), 1, 64));
    p.extraCount = 1;
    p.inputType = p.outputType = PinSignalType(19 + dim);
  } else if (kind == 20 || kind == 21) {
    int v = DefaultVectorDimension;
    if (!ask("Vector Dimension ?", v)) return false;
    // These kinds need a dimension of at least 2, so an answer of 1 becomes 2.
    dim = unsigned(clampi(v, 2, 64));
    DefaultVectorDimension = std::uint16_t(dim);
    p.inputType = p.outputType = PinSignalType(19 + dim);
  } else if (kind == kKindMatMultiplic) {
    // Input and output dimensions are asked separately, so the two types can differ. Step 3 sizes
    // the extra values from both.
    int a = DefaultVectorDimension, b = DefaultVectorDimension;
    if (!ask("Input-Vector Dimension ?", a)) return false;
    p.inputType = PinSignalType(19 + clampi(a, 1, 64));
    if (!ask("Output-Vector Dimension ?", b)) return false;
    p.outputType = PinSignalType(19 + clampi(b, 1, 64));
  } else if (kind == kKindMarker || kind == kKindDefineMarker) {
    // A new marker must come without a reference. Its width comes from the default dimension, and
    // no question is asked.
    if (reference) return false;
    p.inputType = PinSignalType(19 + clampi(DefaultVectorDimension, 1, 64));
    dim = dimensionOf(p.inputType);
    p.outputType = p.inputType;
  } else if (kind == kKindReferenceMarker || kind == kKindSetMarker) {
    const GateRecord* ref = static_cast<const GateRecord*>(reference);
    // Reference and set markers copy their type from an existing marker, and a set marker accepts
    // only a define-marker.
    if (!ref || (ref->Kind != kKindMarker && ref->Kind != kKindDefineMarker)) return false;
    if (kind == kKindSetMarker && ref->Kind != kKindDefineMarker) return false;
    p.inputType = p.outputType = markerType(ref);
    dim = dimensionOf(p.inputType);
  } else if (kind == kKindDisableLogic) {
    // Fixed type 24, which is 19 + 5, matching dim 5; no question is asked.
    dim = 5;
    p.inputType = p.outputType = 24;
  }

  // Step 2: questions.
  int order = 2;
  // answer receives askUntil's results. order, nx, ny, n73 and width carry answers from this step
  // into step 3.
  int answer = 0;
  int nx = 0, ny = 0, n73 = 0;
  unsigned width = DefaultWordWidth;
  switch (kind) {
  case 1: case 2: case 3: case 25: case 26: case 79: case 80:
    if (!askUntil("Number Of Inputs (1..24)?", 2, 1, 24, answer)) return false;
    p.inputCount = std::uint16_t(answer);
    break;
  case 10: {
    int v = 10;
    // A step count below 1 fails, and one above 999 is cut to 999. Step 3 keeps the state count
    // (steps + 3) * dim + 3: 10 steps at dim 2 give 29, and the largest, 999 at dim 64, gives
    // 64131, which fits in 16 bits.
    if (!ask("Max. No. of Steps ?", v) || v < 1) return false;
    if (v > 999) v = 999;
    p.stateCount = std::uint16_t((unsigned(v) + 3) * dim + 3);
    break;
  }
  case 11: case 16: case 17: case 22: case 47: case 50: {
    int v = DefaultWordWidth;
    // Widths below 2 fail and widths above 16 are cut to 16. The width becomes the new default and
    // sets pin types or counts in step 3.
    if (!ask("Width Of Digital Word ?", v) || v < 2) return false;
    if (v > 16) v = 16;
    DefaultWordWidth = std::uint16_t(v);
    width = unsigned(v);
    break;
  }
  case 13: {
    int v = 2;
    if (!ask("Memory Capacity ?", v) || v < 2) return false;
    // Capacity is cut so that capacity times dim stays within 1000: dim 3 allows 333, so an answer
    // of 500 gives 999 state values. The dim check keeps the division from dividing by zero.
    const int cap = int(1000 / (dim ? dim : 1));
    if (v > cap) v = cap;
    p.stateCount = std::uint16_t(dim * unsigned(v));
    break;
  }
  case 14:
    // The answered count is raised by one in step 3.
    if (!askUntil("Number Of Inputs (1..48)?", 2, 1, 48, answer)) return false;
    p.inputCount = std::uint16_t(answer);
    break;
  case 15:
    if (!askUntil("Number Of Inputs (1..48)?", 2, 1, 48, answer)) return false;
    // The same question as kind 14, but here the answer sets the outputs.
    p.outputCount = std::uint16_t(answer);
    break;
  case 28: case 72: case 78: {
    int v = 2;
    if (!ask("Order of method (1..4) ?", v)) return false;
    // The clamped order sizes the state values in step 3.
    order = clampi(v, 1, 4);
    break;
  }
  case 29: {
    int v = 2;
    if (!ask("Order of method (2..4) ?", v)) return false;
    // With order clamped to 2..4, step 3 gives state dim * (order - 1) + 1.
    order = clampi(v, 2, 4);
    break;
  }
  case kKindBargraph: {
    int v = 60;
    if (!ask("Bargraph Height ?", v)) return false;
    v = clampi(v, 10, 300);
    const int r = v % 5;
    // The height is clamped to 10..300 and then rounded to the nearest multiple of 5, with
    // remainders 3 and 4 rounded up: 62 gives 60 and 63 gives 65. The result goes into block word
    // 0.
    v = r > 2 ? v - r + 5 : v - r;
    putU16(p.block, 0, unsigned(v));
    break;
  }
  case kKindPolynom: {
    int v = 1;
    if (!ask("Deg. of poly. (1..15) ?", v)) return false;
    // The extra count is the degree plus one, with degrees below 1 taken as 1 and above 15 as 15.
    // Degree 3 gives 4, degree 0 gives 2 and degree 20 gives 16.
    p.extraCount = std::uint16_t(v < 1 ? 2 : (v <= 15 ? v + 1 : 16));
    break;
  }
  case kKindText:
    // Text gates get 12 in block word 0 without a question.
    putU16(p.block, 0, 12);
    break;
  case 73: {
    int v = 2;
    if (!ask("Max. Number Intervals ?", v)) return false;
    // Takes the answer plus one, clamped to 3..100. An answer of 2 gives 3, 50 gives 51, and
    // anything above 1000 gives 100. Step 3 then sets extra = 2 * n73 + 1, so 3 gives 7.
    n73 = clampi(v > 1000 ? 1000 : v + 1, 3, 100);
    break;
  }
  case kKindSpline: {
    int v = 1;
    if (!ask("Number Of Inputs ?", v) || v < 1) return false;
    // Fewer than one input fails, and more than two is cut to two. Two inputs ask for X and Y
    // interval counts, while one input asks for a single count.
    if (v > 2) v = 2;
    p.inputCount = std::uint16_t(v);
    if (v == 2) {
      int x = 2, y = 2;
      if (!ask("MaxNumber X-Intervals ?", x)) return false;
      if (!ask("MaxNumber Y-Intervals ?", y)) return false;
      // Each count is the answer plus one, clamped to 3..64: 2 gives 3 and 10 gives 11.
      nx = clampi(x > 1000 ? 1000 : x + 1, 3, 64);
      ny = clampi(y > 1000 ? 1000 : y + 1, 3, 64);
    } else {
      int x = 3;
      if (!ask("MaxNumber Intervals ?", x)) return false;
      nx = clampi(x > 1000 ? 1000 : x + 1, 3, 64);
    }
    break;
  }
  case 88: case 89: {
    int v = 1;
    if (!ask("Number Of Channels ?", v) || v < 1) return false;
    if (v > 24) v = 24;
    // Kind 88's channels are outputs and kind 89's are inputs.
    if (kind == 88) p.outputCount = std::uint16_t(v);
    else p.inputCount = std::uint16_t(v);
    break;
  }
  default: break;
  }

  // Step 3: fixed counts.
  unsigned in = p.inputCount, out = p.outputCount, extra = p.extraCount, state = p.stateCount;
  switch (p.kind) {
  case 0: {
    // For kind 0 the reference is a logic, and its port counts become the gate's. A missing logic
    // fails.
    const LogicRecord* l = static_cast<const LogicRecord*>(reference);
    if (!l) return false;
    in = l->InputPortCount;
    out = l->OutputPortCount;
    break;
  }
  case 4: case 5: case 6: in = 2; state = 16; extra = 1; break;
  case 7: in = 2; state = 16; extra = 2; break;
  case 8: in = 3; out = 2; state = 1; break;
  case 9: in = 5; out = 2; state = 2; break;
  case 10: in = 2; extra = 2; break;
  // Here the pin type is the word width itself (2..16), not a vector type.
  case 11: in = 5; out = 3; state = 1; p.inputType = p.outputType = PinSignalType(width); break;
  case 12: in = 2; out = 3; break;
  case 13: in = 4; break;
  // One input more than answered: 4 answered gives 5.
  case 14: in = in + 1; break;
  case 15: case 27: case 41: case 86: in = 2; break;
  case 16: out = width; break;
  case 17: in = width; break;
  case 20: out = dim; break;
  case 21: in = dim; break;
  case 22: in = 5; out = 2; state = 1; p.inputType = p.outputType = PinSignalType(width); break;
  case 23: case 24: in = 2; out = 2; break;
  // State grows with dimension and order: dim 3 and order 2 give 13.
  case 28: in = 2; extra = 3; state = dim * unsigned(order + 2) + 1; break;
  case 29: extra = 3; state = dim * unsigned(order - 1) + 1; break;
  case 42: out = 2; extra = 3; state = dim; break;
  case 43: in = 0; state = 2; break;
  case 44: case 64: case 71: in = 0; break;
  case 45: case 48: out = 0; state = dim; break;
  case 46: case 63: case 70: out = 0; state = 1; break;
  case 47: out = 0; state = 1; p.inputType = PinSignalType(width); break;
  case 49: in = 0; extra = 1; break;
  case 50: in = 0; extra = 1; p.outputType = PinSignalType(width); break;
  case 51: in = 0; extra = dim; break;
  case 52: out = 0; state = 1; extra = 3; break;
  case 53: state = 1; extra = 4; break;
  case 55: extra = dim; break;
  // Extra holds input dimension times output dimension from step 1, so 3 by 2 gives 6.
  case 56: extra = unsigned(p.inputType - 19) * unsigned(p.outputType - 19); break;
  case 57: case 58: case 59: case 60: extra = 2; break;
  case 61: {
    // The input count and type depend on the kind of attachedTo. Without attachedTo the gate has
    // no inputs.
    out = 0;
    p.inputType = kTypeReal;
    const GateRecord* a = attachedTo;
    if (!a) { in = 0; break; }
    switch (a->Kind) {
    case 4: case 5: case 6: case 10: case 29: case 67: in = 1; break;
    case 7: case 28: case 57: case 58: case 59: case 60: case 87: in = 2; break;
    case 42: case 69: in = 3; break;
    case 54: case 55: in = 1; p.inputType = PinSignalType(19 + a->ExtraCount); break;
    case 56:
      in = a->OutputCount && a->Outputs ? unsigned(a->Outputs[0].Type) - 19 : 1;
      p.inputType = a->InputCount && a->Inputs ? a->Inputs[0].Type : PinSignalType(kTypeReal);
      break;
    case 78: in = 4; break;
    default: in = 1; break;
    }
    // Vector input types are capped at kTypeMaxVector.
    if (p.inputType > kTypeMaxVector) p.inputType = kTypeMaxVector;
    break;
  }
  case 62: in = 2; out = 2; extra = 1; state = 1; break;
  case 65: in = 3; break;
  case 66: in = 0; out = 0; extra = 1; break;
  case 67: extra = 1; break;
  case 68: in = 2; out = 0; state = 1; extra = 4; break;
  case 69: state = dim; extra = 4; break;
  case 72: in = 2; extra = 2; state = dim * unsigned(order + 1) + 1; break;
  case 73: extra = 2u * unsigned(n73) + 1; break;
  case 76: {
    // The block starts with the document's initial value as an 8-byte double (0.0 without a
    // document). Word 0 is then overwritten by nx, and word 1 by ny when there are two inputs.
    const double iv = doc() ? doc()->InitialValue : 0.0;
    std::memcpy(p.block.data(), &iv, 8);
    putU16(p.block, 0, unsigned(nx));
    if (in == 2) {
      putU16(p.block, 1, unsigned(ny));
      // nx = ny = 3 gives 144 + 8 = 152. At 64 x 64 the count reaches 65666, which the check below
      // refuses. With one input the count is 6 * nx + 1, so nx 4 gives 25.
      extra = 16u * unsigned(nx) * unsigned(ny) + unsigned(nx) + unsigned(ny) + 2;
    } else {
      extra = 6u * unsigned(nx) + 1;
    }
    break;
  }
  case 77: in = 2; break;
  case 78: in = 2; extra = 5; state = dim * unsigned(order + 2) + 1; break;
  case 81: out = 0; extra = 3; state = dim; break;
  case 82: in = 0; out = 0; extra = 3; state = 2 * dim; break;
  case 83: in = 0; extra = 3; break;
  case 84: in = 2; out = 0; extra = 3; break;
  case 85: out = 0; break;
  case 87: extra = 2; state = dim; break;
  case 88: in = 0; extra = 5; state = 1; break;
  // The state count is the channel count plus one.
  case 89: out = 0; extra = 5; state = in + 1; break;
  case kKindCompiled: case kKindCompiledNative: {
    // Compiled kinds copy all four counts from the gate type passed as reference. A missing type
    // fails.
    const GateTypeRecord* t = static_cast<const GateTypeRecord*>(reference);
    if (!t) return false;
    in = t->InputCount;
    out = t->OutputCount;
    state = t->StateCount;
    extra = t->ExtraCount;
    break;
  }
  default: break;
  }
  // Counts are 16-bit: a combination of answers that does not fit (a spline
  // of 64 x 64 intervals) is refused rather than cut.
  if (in > 0xFFFF || out > 0xFFFF || extra > 0xFFFF || state > 0xFFFF) return false;
  // Counts are written only after every check has passed.
  p.inputCount = std::uint16_t(in);
  p.outputCount = std::uint16_t(out);
  p.extraCount = std::uint16_t(extra);
  p.stateCount = std::uint16_t(state);
  return true;
}

} // namespace

// Interactive entry point: port kinds ask through the dialog, and the width of 1 passed here is
// not read in Dialog mode.
bool gt_AskCreateParams(CreateParams& p, void* reference, GateRecord* attachedTo) {
  return createParams(p, reference, attachedTo, PortMode::Dialog, 1);
}

// Port kinds take portDimension as their width without a dialog. Other kinds still ask their
// questions.
bool gt_AskCreateParamsMacro(CreateParams& p, void* reference, GateRecord* attachedTo,
                             std::uint16_t portDimension) {
  return createParams(p, reference, attachedTo, PortMode::Given, portDimension);
}

// Port kinds are filled directly, without questions or a reference, and their width is clamped to
// 1..64. An input gets one output and no state; an output gets one input and dim state values.
// Other kinds take the interactive path.
bool gt_AskCreateParamsDim(CreateParams& p, void* reference, GateRecord* attachedTo,
                           std::uint16_t portDimension) {
  if (p.kind == kKindInput || p.kind == kKindOutput) {
    const unsigned dim = unsigned(clampi(portDimension, 1, 64));
    const bool input = p.kind == kKindInput;
    p.inputCount = input ? 0 : 1;
    p.outputCount = input ? 1 : 0;
    p.extraCount = 1;
    p.stateCount = input ? 0 : std::uint16_t(dim);
    p.inputType = p.outputType = PinSignalType(19 + dim);
    p.block.fill(0);
    return true;
  }
  return gt_AskCreateParams(p, reference, attachedTo);
}

// Installs answers without values for this thread, so each question keeps its offered default and
// askUntil tries only once. The previous source is saved here and put back by the destructor.
OfferedCreateAnswers::OfferedCreateAnswers() : saved_(g_answers) {
  static thread_local StoredAnswers offered;
  g_answers = &offered;
}
OfferedCreateAnswers::~OfferedCreateAnswers() { g_answers = static_cast<StoredAnswers*>(saved_); }

// Refuses the call kind and kinds above the last built-in. The default dimension and word width
// are restored afterward, so answered creations leave them as they were. For example, kind 25 with
// {3, 4} gets dimension 3 and then 4 inputs.
bool gt_CreateParamsAnswered(CreateParams& p, void* reference, GateRecord* attachedTo,
                             const std::vector<int>& answers) {
  if (p.kind == kKindCall || p.kind > kKindLastBuiltIn) return false;
  const std::uint16_t savedDim = DefaultVectorDimension, savedWidth = DefaultWordWidth;
  const unsigned kind = p.kind;
  // A marker takes its dimension from the default, which is not asked.
  if (kind == kKindMarker || kind == kKindDefineMarker) {
    if (answers.empty()) return false;
    // answers[0] becomes the default dimension the marker reads. It is not consumed as an answer
    // to a question.
    DefaultVectorDimension = std::uint16_t(clampi(answers[0], 1, 64));
  }
  StoredAnswers stored;
  stored.values = &answers;
  StoredAnswers* saved = g_answers;
  g_answers = &stored;
  // For ports, answers[0] is the width, passed in Given mode rather than as a stored answer. An
  // empty list gives width 1.
  const bool ok = (kind == kKindInput || kind == kKindOutput)
                      ? createParams(p, reference, attachedTo, PortMode::Given,
                                     unsigned(clampi(answers.empty() ? 1 : answers[0], 1, 64)))
                      : createParams(p, reference, attachedTo, PortMode::Given, 1);
  // These are restored whether or not creation succeeded.
  g_answers = saved;
  DefaultVectorDimension = savedDim;
  DefaultWordWidth = savedWidth;
  return ok;
}

} // namespace model
