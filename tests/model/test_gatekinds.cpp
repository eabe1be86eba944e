/*
 * Tests the gate-kind tables and the gate-creation path: kind names held in sixteen-character
 * fields, palette orders, and the questions asked through the shell when a gate is made. It also
 * checks the counts, pin types and flags that follow from the answers. Plain tests call the free
 * functions with a FakeShell swapped in through setShell. GateKinds tests use the fixture's
 * shellFake, editorFake and doc. Answers are queued in integers, ports or texts before the call
 * that uses them, and expectSound checks the model after each creation.
 */
#include "fixture.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace model::test {
namespace {

TEST(GateKindNames, FieldsAreSixteenWide) {
  // Names sit in fixed sixteen-character fields padded with spaces, so "%Param.-Variation" is cut
  // to "%Param.-Variatio". Kinds 0 and 90 give a blank field. gt_KindName returns the name without
  // padding and an empty string for 200.
  EXPECT_EQ(std::string(gt_KindNameField(1), 16), "%And            ");
  EXPECT_EQ(std::string(gt_KindNameField(61), 16), "%Param.-Variatio");
  EXPECT_EQ(std::string(gt_KindNameField(83), 16), "%Reference-Marke");
  EXPECT_EQ(std::string(gt_KindNameField(78), 16), "%Integration/Lim");
  EXPECT_EQ(std::string(gt_KindNameField(0), 16), std::string(16, ' '));
  EXPECT_EQ(std::string(gt_KindNameField(90), 16), std::string(16, ' '));
  EXPECT_EQ(gt_KindName(44), "Input");
  EXPECT_EQ(gt_KindName(200), "");
}

// A built-in kind typed as a user types it, with or without the table's "%".
TEST(GateKindNames, TypedNamesAsTheTableHoldsThem) {
  // An empty held string means no match. The match is case-sensitive, so "AND" fails. The "%" is
  // optional only for entries that carry it: Input has none, so "%Input" fails. The cut
  // sixteen-character form is what must be typed.
  struct Case { const char* typed; const char* held; };
  for (const Case& c : {Case{"And", "%And"}, Case{"%And", "%And"}, Case{"Input", "Input"},
                        Case{"Param.-Variatio", "%Param.-Variatio"}, Case{"%Input", ""}, Case{"AND", ""},
                        Case{"", ""}, Case{"Xyz", ""}})
    EXPECT_EQ(gt_KindTableName(c.typed), c.held) << c.typed;
}

// The creation questions take what they offer while OfferedCreateAnswers
// lives: an And gets its two inputs, a Summation its default dimension.
TEST(GateKindNames, OfferedAnswersAskNothing) {
  FakeShell shell;
  // setShell returns the shell it replaces; it is put back at the end so later tests do not keep
  // this fake.
  ShellServices* previous = setShell(&shell);
  {
    // The block scope bounds the offer. While the object lives, the ask function takes the offered
    // defaults instead of calling the shell.
    OfferedCreateAnswers offered;
    CreateParams p;
    p.kind = 1;
    ASSERT_TRUE(gt_AskCreateParamsMacro(p, nullptr, nullptr, 1));
    EXPECT_EQ(p.inputCount, 2);
    CreateParams sum;
    sum.kind = 25;
    ASSERT_TRUE(gt_AskCreateParamsMacro(sum, nullptr, nullptr, 1));
    // Instead of asking, the Summation takes the input type that the default vector dimension maps
    // to: 19 plus that dimension.
    EXPECT_EQ(sum.inputType, PinSignalType(19 + DefaultVectorDimension));
  }
  // Checked after the offer is gone, so every call made while it lived would show. If the check
  // fails, front() names the first call made.
  EXPECT_TRUE(shell.calls.empty()) << shell.calls.front();
  CreateParams asked;
  asked.kind = 1;
  // With the offer destroyed the question reaches the shell again and consumes the scripted 3.
  shell.integers = {3};
  ASSERT_TRUE(gt_AskCreateParamsMacro(asked, nullptr, nullptr, 1));
  EXPECT_EQ(asked.inputCount, 3) << "asked again once it is gone";
  // An answer out of range is refused with a word why, then asked again.
  shell.numbered.clear();
  // numbered is cleared first so that only this refusal is recorded. The 30 is refused with
  // message 50048 and the question asked again; the 4 is then taken.
  shell.integers = {30, 4};
  CreateParams refused;
  refused.kind = 1;
  ASSERT_TRUE(gt_AskCreateParamsMacro(refused, nullptr, nullptr, 1));
  EXPECT_EQ(refused.inputCount, 4);
  EXPECT_EQ(shell.numbered, std::vector<int>{50048});
  setShell(previous);
}

// Sorting each order and comparing entry i with i + 1 shows it holds every kind from 1 to
// kKindCount exactly once, with no duplicate or gap.
TEST(GateKindNames, PaletteOrders) {
  auto alpha = gt_PaletteOrderAlphabetical();
  auto grouped = gt_PaletteOrderGrouped();
  for (auto order : {alpha, grouped}) {
    std::vector<int> sorted(order.begin(), order.end());
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < kKindCount; ++i) EXPECT_EQ(sorted[std::size_t(i)], i + 1);
  }
  EXPECT_EQ(alpha[0], 74) << "Absolute-Value first";
  auto pos = [&](int kind) { return std::find(alpha.begin(), alpha.end(), kind) - alpha.begin(); };
  // These pairs check plain character order and that a name sorts before a longer name it begins,
  // as Stop before Stop-Iteration.
  EXPECT_LT(pos(60), pos(44));   // Initial-Load < Input
  EXPECT_LT(pos(44), pos(28));   // Input < Integration
  EXPECT_LT(pos(64), pos(72));   // Stop < Stop-Iteration
  // The palette starts alphabetical. Option 0 switches gt_PaletteEntry to the grouped order and
  // option 1 back, so the test ends in the starting state. Entries are indexed from 0: 88 is the
  // last one, and 89 or -1 give 0.
  EXPECT_EQ(gt_PaletteEntry(0), 74);   // alphabetical from the start
  gt_ApplyPaletteOption(0);
  EXPECT_EQ(gt_PaletteEntry(0), 1);
  EXPECT_EQ(gt_PaletteEntry(88), 66);
  EXPECT_EQ(gt_PaletteEntry(89), 0) << "no 90th entry";
  EXPECT_EQ(gt_PaletteEntry(-1), 0);
  gt_ApplyPaletteOption(1);
  EXPECT_EQ(gt_PaletteEntry(0), 74);
}

// The counted-gate test of the drawing, the editor and the target text
// counts every gate but a compiled one whose type has flag bit 1; the hit
// tests' ordinals also pass over Input, Param.-Variation and Disable-Logic.
TEST(GateKindNames, CountedGatesAndOrdinals) {
  // A zero-initialised type counts. kTypeNotCounted in Flags is what makes a compiled gate
  // uncounted.
  GateTypeRecord counted{}, uncounted{};
  uncounted.Flags = kTypeNotCounted;
  // Sub is set only for the compiled cases. The other kinds are decided by Kind alone.
  struct Case { unsigned kind; GateTypeRecord* type; bool isCounted; bool takesOrdinal; };
  const Case cases[] = {
      {kKindCall, nullptr, true, true},          {1, nullptr, true, true},
      {kKindInput, nullptr, true, false},        {kKindOutput, nullptr, true, true},
      {kKindParamVariation, nullptr, true, false}, {kKindDisableLogic, nullptr, true, false},
      {kKindText, nullptr, true, true},          {kKindCompiled, &counted, true, true},
      {kKindCompiled, &uncounted, false, false},
  };
  for (const Case& c : cases) {
    GateRecord g{};
    g.Kind = std::uint8_t(c.kind);
    g.Sub = c.type;
    EXPECT_EQ(gt_IsCountedGate(&g), c.isCounted) << c.kind;
    EXPECT_EQ(gg_TakesOrdinal(&g), c.takesOrdinal) << c.kind;
  }
  // A null gate is neither counted nor given an ordinal.
  EXPECT_FALSE(gt_IsCountedGate(nullptr));
  EXPECT_FALSE(gg_TakesOrdinal(nullptr));
}

TEST(GateKindNames, BitsNeeded) {
  // At least one bit is returned even for 0. 7 fits in 3 bits, and 8 needs a fourth.
  EXPECT_EQ(gt_BitsNeeded(0), 1u);
  EXPECT_EQ(gt_BitsNeeded(1), 1u);
  EXPECT_EQ(gt_BitsNeeded(7), 3u);
  EXPECT_EQ(gt_BitsNeeded(8), 4u);
}

class GateKinds : public ModelFixture {};

// answers are the integers the shell hands out in order. in, out, extra and state are the expected
// counts in CreateParams.
struct CreationCase {
  int kind;
  std::vector<int> answers;
  int in, out, extra, state;
  int inType, outType;   // -1: not checked
};

TEST_F(GateKinds, CreationValuesByKind) {
  // The trailing notes trace the derived counts. For kind 28 with dimension 2 and order 3, state
  // is 2 * 5 + 1 = 11. For kind 76 with answers 2 and 3, extra is 16 * 3 * 4 + 3 + 4 + 2 = 201.
  const CreationCase cases[] = {
    {1, {5}, 5, 1, 0, 0, 18, 18},
    {2, {0, 30, 3}, 3, 1, 0, 0, 18, 18},            // asked again until 1..24
    {4, {}, 2, 1, 1, 16, -1, -1},
    {7, {}, 2, 1, 2, 16, -1, -1},
    {10, {1, 20}, 2, 1, 2, 26, 20, 20},             // (20 + 3) x 1 + 3
    {11, {8}, 5, 3, 0, 1, 8, 8},
    {12, {3}, 2, 3, 1, 0, 22, 22},
    {13, {1, 8}, 4, 1, 1, 8, 20, 20},
    {14, {1, 4}, 5, 1, 1, 0, 20, 20},
    {15, {1, 3}, 2, 3, 1, 0, 20, 20},
    {16, {4}, 1, 4, 0, 0, -1, -1},
    {17, {6}, 6, 1, 0, 0, -1, -1},
    {20, {4}, 1, 4, 0, 0, 23, 23},
    {21, {1}, 2, 1, 0, 0, 21, 21},                  // clamped to 2
    {25, {100, 3}, 3, 1, 1, 0, 83, 83},             // dimension 100 gives type 83
    {28, {2, 3}, 2, 1, 3, 11, 21, 21},              // dim 2, order 3: 2 * 5 + 1
    {29, {1, 1}, 1, 1, 3, 2, 20, 20},               // order clamped to 2
    {42, {1}, 1, 2, 3, 1, 20, 20},
    {43, {1}, 0, 1, 1, 2, -1, 20},
    {44, {}, 0, 1, 1, 0, 20, 20},                   // a port answered 0 keeps its kind: dimension 1
    {45, {}, 1, 0, 1, 1, 20, 20},
    {47, {5}, 1, 0, 0, 1, 5, -1},
    {48, {3}, 1, 0, 1, 3, 22, -1},
    {51, {2}, 0, 1, 2, 0, -1, 21},
    {52, {123}, 1, 0, 3, 1, -1, -1},
    {54, {1, 20}, 1, 1, 16, 0, 20, 20},
    {54, {1, 0}, 1, 1, 2, 0, 20, 20},
    {56, {3, 4}, 1, 1, 12, 0, 22, 23},
    {62, {}, 2, 2, 1, 1, -1, -1},
    {66, {}, 0, 0, 1, 0, -1, -1},
    {68, {}, 2, 0, 4, 1, -1, -1},
    {73, {1, 5}, 1, 1, 13, 0, 20, 20},
    {76, {1, 1, 4}, 1, 1, 31, 0, 20, 20},           // 1 input: nx = 5, 6 x 5 + 1
    {76, {1, 2, 2, 3}, 2, 1, 16 * 3 * 4 + 3 + 4 + 2, 0, 20, 20},
    {85, {}, 1, 0, 0, 0, 24, -1},
    {88, {30}, 0, 24, 5, 1, -1, -1},
    {89, {3}, 3, 0, 5, 4, -1, -1},
  };
  // All cases create their gates in one logic. This shows each parameter set is also accepted by
  // ge_CreateGate, not only by the questions.
  LogicRecord* l = ge_NewLogic("KINDS");
  for (const auto& c : cases) {
    shellFake.integers.assign(c.answers.begin(), c.answers.end());
    CreateParams p;
    p.kind = std::uint8_t(c.kind);
    ASSERT_TRUE(gt_AskCreateParams(p, nullptr, nullptr)) << "kind " << c.kind;
    EXPECT_EQ(p.inputCount, c.in) << "kind " << c.kind;
    EXPECT_EQ(p.outputCount, c.out) << "kind " << c.kind;
    EXPECT_EQ(p.extraCount, c.extra) << "kind " << c.kind;
    EXPECT_EQ(p.stateCount, c.state) << "kind " << c.kind;
    if (c.inType >= 0) {
      EXPECT_EQ(p.inputType, c.inType) << "kind " << c.kind;
    }
    if (c.outType >= 0) {
      EXPECT_EQ(p.outputType, c.outType) << "kind " << c.kind;
    }
    // A non-empty queue means the kind asked fewer questions than the case scripts.
    EXPECT_TRUE(shellFake.integers.empty()) << "kind " << c.kind << " asked fewer questions";
    std::uint16_t seq;
    GateRecord* g = nullptr;
    GateInstance* inst = nullptr;
    ASSERT_TRUE(ge_CreateGate(l, gateSpecFrom(p, nullptr, nullptr, 100, 100), seq, g, inst)) << c.kind;
    expectSound();
  }
}

TEST_F(GateKinds, RefusedAnswers) {
  // Each script ends in an answer that makes gt_AskCreateParams return false.
  const std::vector<std::pair<int, std::vector<int>>> refused = {
    {10, {1, 0}}, {11, {1}}, {13, {1, 1}}, {76, {1, 0}}, {88, {0}}, {89, {-3}},
  };
  for (const auto& [kind, answers] : refused) {
    shellFake.integers.assign(answers.begin(), answers.end());
    CreateParams p;
    p.kind = std::uint8_t(kind);
    EXPECT_FALSE(gt_AskCreateParams(p, nullptr, nullptr)) << "kind " << kind;
  }
  // A cancelled question refuses.
  shellFake.integerCancels = {true};
  CreateParams p;
  p.kind = 1;
  EXPECT_FALSE(gt_AskCreateParams(p, nullptr, nullptr));
  // A question asked again until in range gives up on a script that never is.
  shellFake.integers.assign(200, 99);
  p.kind = 1;
  EXPECT_FALSE(gt_AskCreateParams(p, nullptr, nullptr));
}

TEST_F(GateKinds, SplineOfSixtyFourBySixtyFourIntervalsIsRefused) {
  shellFake.integers = {1, 2, 63, 63};
  CreateParams p;
  p.kind = kKindSpline;
  // With 63 and 63 the count is 16 * 64 * 64 + 64 + 64 + 2. The first term alone is 65536, past
  // the 16-bit maximum of 65535. With 62 and 62 it is 63504 + 63 + 63 + 2 = 63632, which fits.
  EXPECT_FALSE(gt_AskCreateParams(p, nullptr, nullptr)) << "16 x 64 x 64 + 130 does not fit 16 bits";
  shellFake.integers = {1, 2, 62, 62};
  EXPECT_TRUE(gt_AskCreateParams(p, nullptr, nullptr));
  EXPECT_EQ(p.extraCount, 16 * 63 * 63 + 63 + 63 + 2);
}

TEST_F(GateKinds, EveryKindCanBeCreated) {
  LogicRecord* l = ge_NewLogic("ALL");
  LogicRecord* sub = ge_NewLogic("SUB");
  GateRecord* defineMarker = nullptr;
  GateRecord* marker = nullptr;
  // Kind 0 refers to the SUB logic. Reference-Marker and Set-Marker refer to the Marker and
  // Define-Marker gates recorded earlier in this loop. Only Start is required to yield a gate
  // here.
  for (int kind = 0; kind <= kKindLastBuiltIn; ++kind) {
    void* ref = nullptr;
    if (kind == 0) ref = sub;
    if (kind == kKindReferenceMarker) ref = marker;
    if (kind == kKindSetMarker) ref = defineMarker;
    GateRecord* g = make(l, std::uint8_t(kind), 100 + kind * 10, 100, ref);
    if (kind == kKindStart) {
      ASSERT_NE(g, nullptr);
    }
    if (kind == kKindMarker) marker = g;
    if (kind == kKindDefineMarker) defineMarker = g;
    expectSound();
  }
  // A second Start gate creates nothing and succeeds.
  GateRecord* again = nullptr;
  // For a second Start the call reports success but leaves the gate pointer null.
  EXPECT_TRUE(ge_CreateGateAsked(l, kKindStart, nullptr, nullptr, 0, 0, again));
  EXPECT_EQ(again, nullptr);
}

TEST_F(GateKinds, PortAnswersAndNames) {
  LogicRecord* l = ge_NewLogic("P");
  // Each port answer is an accepted flag, a name and a dimension choice. Choice 3 gives dimension
  // 4, shown as output type 23.
  shellFake.ports = {{true, "SPEED", 3}};
  GateRecord* in = make(l, kKindInput);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->Kind, kKindInput);
  EXPECT_EQ(in->Outputs[0].Type, 23) << "choice 3 gives dimension 4";
  EXPECT_EQ(gt_PortName(in), "SPEED");
  EXPECT_EQ(l->InputPortCount, 1);
  // Answering 0 gives a port of dimension 1 of the kind asked for: an Input
  // gate stays an input of the calls, an Output gate an output.
  shellFake.ports = {{true, "", 0}};
  GateRecord* in1 = make(l, kKindInput);
  ASSERT_NE(in1, nullptr);
  EXPECT_EQ(in1->Kind, kKindInput);
  EXPECT_EQ(in1->Outputs[0].Type, 18) << "a port of dimension 1 stays open";
  EXPECT_EQ(l->InputPortCount, 2);
  shellFake.ports = {{true, "", 0}};
  GateRecord* out = make(l, kKindOutput);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->Kind, kKindOutput);
  EXPECT_EQ(out->Inputs[0].Type, 18) << "a port of dimension 1 stays open";
  EXPECT_EQ(l->OutputPortCount, 1);
  // Cancel refuses the creation.
  shellFake.ports = {{false, "", 0}};
  GateRecord* none = nullptr;
  EXPECT_FALSE(ge_CreateGateAsked(l, kKindInput, nullptr, nullptr, 0, 0, none));
  expectSound();
}

TEST_F(GateKinds, RenamingAPortShowsItsNameAndCancelKeepsIt) {
  LogicRecord* l = ge_NewLogic("R");
  shellFake.ports = {{true, "FLOW", 0}};
  GateRecord* out = make(l, kKindOutput);   // answered 0: an Output gate of dimension 1
  ASSERT_EQ(out->Kind, kKindOutput);
  shellFake.calls.clear();
  shellFake.ports = {{false, "", 0}};
  // The cancelled rename returns false. The last shell call shows the dialog used and the present
  // name in brackets.
  EXPECT_FALSE(gt_GateNameText(l, out));
  ASSERT_FALSE(shellFake.calls.empty());
  // An Output gate is renamed in the dialog of the calls' outputs.
  EXPECT_EQ(shellFake.calls.back(), "port Output [FLOW]") << "the present name is shown";
  EXPECT_EQ(gt_PortName(out), "FLOW") << "Cancel changes nothing";
  shellFake.ports = {{true, "LEVEL_SENSOR_NUMBER_1", 0}};
  EXPECT_TRUE(gt_GateNameText(l, out));
  // The new name is cut to sixteen characters.
  EXPECT_EQ(gt_PortName(out), "LEVEL_SENSOR_NUM");
  // An Input gate, in the dialog of the calls' inputs.
  shellFake.ports = {{true, "LEVEL", 0}};
  GateRecord* in = make(l, kKindInput);
  ASSERT_EQ(in->Kind, kKindInput);
  shellFake.calls.clear();
  shellFake.ports = {{false, "", 0}};
  EXPECT_FALSE(gt_GateNameText(l, in));
  ASSERT_FALSE(shellFake.calls.empty());
  EXPECT_EQ(shellFake.calls.back(), "port Input [LEVEL]");
  expectSound();
}

// An empty text is stored as "###".
TEST_F(GateKinds, TextGatesTakeTheirText) {
  LogicRecord* l = ge_NewLogic("T");
  GateRecord* t = make(l, kKindText);
  shellFake.texts = {{true, ""}};
  ASSERT_TRUE(gt_NameText2(l, t));
  EXPECT_EQ(gt_GateText(t), "###");
  shellFake.texts = {{true, "Pump control"}};
  ASSERT_TRUE(gt_NameText2(l, t));
  int height = 0;
  EXPECT_EQ(gt_GateText(t, &height), "Pump control");
  EXPECT_EQ(height, 12);
  // ExtraCount follows the height: 12 / 8 + 2 = 3 with integer division.
  EXPECT_EQ(t->ExtraCount, 12 / 8 + 2);
  shellFake.texts = {{true, "Other"}};
  // gt_GateNameText on a Text gate takes the same text question. It also sends one script, "12
  // Other", to the editor.
  ASSERT_TRUE(gt_GateNameText(l, t));
  ASSERT_EQ(editorFake.scripts.size(), 1u);
  EXPECT_EQ(editorFake.scripts[0], "12 Other");
  expectSound();
}

TEST_F(GateKinds, MarkerReferencesAreChecked) {
  LogicRecord* l = ge_NewLogic("M");
  // A Marker asks no integer questions, so the queue is empty.
  shellFake.integers = {};
  GateRecord* marker = make(l, kKindMarker);
  CreateParams p;
  p.kind = kKindSetMarker;
  // The reference must be of the right kind and present. A Set-Marker refuses a plain Marker, a
  // Reference-Marker refuses null, and a Marker refuses any reference.
  EXPECT_FALSE(gt_AskCreateParams(p, marker, nullptr)) << "a Set-Marker refers to a Define-Marker only";
  p.kind = kKindReferenceMarker;
  EXPECT_TRUE(gt_AskCreateParams(p, marker, nullptr));
  p.kind = kKindReferenceMarker;
  EXPECT_FALSE(gt_AskCreateParams(p, nullptr, nullptr));
  p.kind = kKindMarker;
  EXPECT_FALSE(gt_AskCreateParams(p, marker, nullptr)) << "a Marker takes no reference";
}

TEST_F(GateKinds, PinTypeRules) {
  LogicRecord* l = ge_NewLogic("RULES");
  shellFake.integers = {8};
  GateRecord* counter = make(l, kKindCounter);
  bool coupled = false;
  // Pins 1 to 4 refuse type 8 and keep type 1.
  for (unsigned pin = 1; pin <= 4; ++pin) {
    EXPECT_FALSE(gt_InputTypeOk(counter, pin, 8, coupled)) << pin;
    EXPECT_EQ(counter->Inputs[pin - 1].Type, 1);
  }
  counter->Inputs[4].Type = 8;
  // Pin 5 takes 12 but keeps the 8 set just before. Pins 0 and 6 are out of range and refused.
  EXPECT_TRUE(gt_InputTypeOk(counter, 5, 12, coupled));
  EXPECT_EQ(counter->Inputs[4].Type, 8) << "keeps its own width";
  EXPECT_FALSE(gt_InputTypeOk(counter, 6, 8, coupled)) << "no pin 6";
  EXPECT_FALSE(gt_InputTypeOk(counter, 0, 8, coupled));

  shellFake.integers = {1, 8};
  GateRecord* memory = make(l, kKindMemory);
  EXPECT_FALSE(gt_InputTypeOk(memory, 3, 2, coupled));
  // The address pin is fixed at 3 bits, the width that addresses 0 to 7 need. Type 2 is refused;
  // type 5 is accepted and the pin stays at 3.
  EXPECT_EQ(memory->Inputs[2].Type, 3) << "capacity 8 needs 3 address bits";
  EXPECT_TRUE(gt_InputTypeOk(memory, 3, 5, coupled));
  EXPECT_EQ(memory->Inputs[2].Type, 3);

  shellFake.integers = {2};
  GateRecord* andGate = make(l, kKindAnd);
  // Accepting type 1 sets coupled. Type 20 on pin 2 is then refused, and the pin reads 17.
  EXPECT_TRUE(gt_InputTypeOk(andGate, 1, 1, coupled));
  EXPECT_TRUE(coupled);
  EXPECT_FALSE(gt_InputTypeOk(andGate, 2, 20, coupled));
  EXPECT_EQ(andGate->Inputs[1].Type, 17);
}

TEST_F(GateKinds, LookupByName) {
  LogicRecord* main = ge_NewLogic("MAIN");
  LogicRecord* pump = ge_NewLogic("PUMP");
  std::uint8_t kind = 99;
  void* type = nullptr;
  // A logic's name gives kind 0 with the logic as type, except the logic being edited. "%Counter"
  // gives built-in kind 11, and a blank name finds nothing.
  ASSERT_TRUE(gt_FindStdGate2("PUMP", main, kind, type));
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(type, pump);
  EXPECT_FALSE(gt_FindStdGate2("PUMP", pump, kind, type)) << "the edited logic";
  ASSERT_TRUE(gt_FindStdGate2("%Counter", main, kind, type));
  EXPECT_EQ(kind, 11);
  EXPECT_FALSE(gt_FindStdGate2("   ", main, kind, type));
  // Under "%STD" only built-in kinds are found, not logics. The failed empty-module lookup leaves
  // 50050 in pendingDrop.
  ASSERT_TRUE(gt_FindStdModule("%STD", "%And", main, kind, type));
  EXPECT_EQ(kind, 1);
  EXPECT_FALSE(gt_FindStdModule("%STD", "PUMP", main, kind, type));
  EXPECT_FALSE(gt_FindStdModule("", "PUMP", pump, kind, type));
  EXPECT_EQ(shellFake.pendingDrop, 50050);
  // A compiled module's types come before the name table.
  ProjectModule* lib = doc_AddModule(*doc, "ZRLFB02", kModuleCompiled);
  GateTypeRecord* t = nullptr;
  ASSERT_TRUE(mm_New(t));
  std::memcpy(t->Name, "%And            ", 16);
  t->StepLength = 12;
  t->Module = lib;
  lib->List = t;
  // A non-zero StepLength gives kKindCompiled. With StepLength 0 the same type gives
  // kKindCompiledNative, and the module name matches in lower case.
  ASSERT_TRUE(gt_FindStdGate2("%And", main, kind, type));
  EXPECT_EQ(kind, kKindCompiled);
  EXPECT_EQ(type, t);
  t->StepLength = 0;
  ASSERT_TRUE(gt_FindStdModule("zrlfb02", "%And", main, kind, type));
  EXPECT_EQ(kind, kKindCompiledNative);
}

TEST_F(GateKinds, SharingPredicate) {
  LogicRecord* l = ge_NewLogic("S");
  shellFake.integers = {1};
  // The Limitation gets kGateSharedExtra from creation, yet gt_SharesParams reports false for it.
  // A Text gate reports true.
  GateRecord* lim = make(l, 58);   // Limitation: extra values
  EXPECT_TRUE(lim->Flags & kGateSharedExtra);
  EXPECT_FALSE(gt_SharesParams(l, lim, false));
  GateRecord* and1 = make(l, kKindAnd);
  EXPECT_FALSE(and1->Flags & kGateSharedExtra) << "no extra values";
  GateRecord* text = make(l, kKindText);
  EXPECT_TRUE(gt_SharesParams(l, text, false));
  // A Param.-Variation gate attached to it makes it keep one copy per instance.
  AttachPlacement = 2;
  GateRecord* pv = make(l, kKindParamVariation, 0, 0, nullptr, lim);
  AttachPlacement = 1;
  ASSERT_NE(pv, nullptr);
  // The Param.-Variation gate is linked just before lim with two inputs. It clears lim's shared
  // flag, so the instance holds its own extra values instead of lim->Extra.
  EXPECT_EQ(pv->Next, lim);
  EXPECT_EQ(pv->InputCount, 2);
  EXPECT_FALSE(lim->Flags & kGateSharedExtra);
  EXPECT_NE(instanceOf(l, lim)->ExtraValues, lim->Extra);
  expectSound();
}

} // namespace
} // namespace model::test
