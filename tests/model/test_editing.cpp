/*
 * Tests of editing a model: they create logics with ge_NewLogic, add gates through the fixture's
 * make helper and change them through the ge_ functions. Each one checks that gate records,
 * instance lists (including the lists held by calls of a logic) and the values in them stay
 * paired. shellFake and editorFake stand in for dialogs and the editor: they supply answers before
 * a creation or deletion and record what was asked, flushed, routed or rebuilt. Most tests call
 * expectSound after a change, so every step must leave the records and instances consistent. The
 * tests cover deletion cascades, numbering, moving, wiring, copying, reordering, allocation
 * failure and the net checks.
 */
#include "fixture.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace model::test {
namespace {

class Editing : public ModelFixture {};

// Walks the Next chain, so an empty list counts 0.
unsigned listLength(const GateInstance* gi) {
  unsigned n = 0;
  for (; gi; gi = gi->Next) ++n;
  return n;
}

TEST_F(Editing, CallAtDepthThreeGainsAnInstancePerNewGate) {
  LogicRecord* c = ge_NewLogic("C");
  LogicRecord* b = ge_NewLogic("B");
  LogicRecord* a = ge_NewLogic("A");
  shellFake.integers = {2};
  make(c, kKindAnd);
  GateRecord* bc = make(b, kKindCall, 100, 100, c);
  GateRecord* ab = make(a, kKindCall, 100, 100, b);
  ASSERT_TRUE(bc && ab);
  // A's instance of ab holds B's list as its children. B's only gate is bc, so that instance's
  // children are C's gates as seen from A.
  GateInstance* deep = instanceOf(a, ab)->Children->Children;
  EXPECT_EQ(listLength(deep), 1u);
  shellFake.integers = {1};
  // Adding a gate to C must reach every list that holds C: C's own, the one in B's call and the
  // one at depth three in A.
  make(c, 30, 200, 100);
  deep = instanceOf(a, ab)->Children->Children;
  EXPECT_EQ(listLength(deep), 2u) << "depth 3 gained one record";
  EXPECT_EQ(listLength(instanceOf(b, bc)->Children), 2u);
  expectSound();
  // A call that would close a cycle is refused with 50050.
  GateRecord* g = nullptr;
  // A reaches C through B, so a call of A placed inside C would close a loop.
  EXPECT_FALSE(ge_CreateGateAsked(c, kKindCall, a, nullptr, 0, 0, g));
  EXPECT_EQ(shellFake.pendingDrop, 50050);
  EXPECT_FALSE(ge_CreateGateAsked(a, kKindCall, a, nullptr, 0, 0, g));
  // True because A reaches C through B. C calls nothing, so the reverse is false.
  EXPECT_TRUE(ge_UsesLogic(c, a));
  EXPECT_FALSE(ge_UsesLogic(a, c));
  expectSound();
}

TEST_F(Editing, CounterAtTheLimitRenumbers) {
  LogicRecord* sub = ge_NewLogic("SUB");
  shellFake.integers = {2, 2, 2};
  make(sub, kKindAnd);
  make(sub, kKindAnd);
  LogicRecord* main = ge_NewLogic("MAIN");
  GateRecord* c1 = make(main, kKindCall, 0, 0, sub);
  GateRecord* c2 = make(main, kKindCall, 200, 0, sub);
  // The gate records, sub's own instances and both calls' child lists all get the same shift (1
  // and 2 become 65001 and 65002), so they still match for expectSound.
  for (GateRecord* g = sub->FirstGate; g; g = g->Next) g->GateNumber = std::uint16_t(g->GateNumber + 65000);
  for (GateInstance* gi = sub->FirstInstance; gi; gi = gi->Next) gi->GateNumber = std::uint16_t(gi->GateNumber + 65000);
  for (GateRecord* call : {c1, c2})
    for (GateInstance* gi = instanceOf(main, call)->Children; gi; gi = gi->Next)
      gi->GateNumber = std::uint16_t(gi->GateNumber + 65000);
  // With the counter at the top of its 16-bit range no new number is free. Creation renumbers from
  // 1, so the two old gates become 1 and 2 and the new gate 3, in every call's list as well.
  sub->GateCounter = 65535;
  expectSound();
  GateRecord* g = make(sub, kKindAnd, 300);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(sub->FirstGate->GateNumber, 1);
  EXPECT_EQ(g->GateNumber, 3);
  for (GateRecord* call : {c1, c2}) {
    GateInstance* gi = instanceOf(main, call)->Children;
    EXPECT_EQ(gi->GateNumber, 1);
    EXPECT_EQ(gi->Next->GateNumber, 2);
  }
  expectSound();
}

TEST_F(Editing, DeletingAnAttachedGateDeletesBoth) {
  LogicRecord* l = ge_NewLogic("L");
  shellFake.integers = {1};
  GateRecord* lim = make(l, 58);
  // Set only for the attached creation and put back at once, so later creations in the fixture see
  // 1 again.
  AttachPlacement = 2;
  GateRecord* pv = make(l, kKindParamVariation, 0, 0, nullptr, lim);
  AttachPlacement = 1;
  ASSERT_TRUE(pv);
  // Deleting the gate that pv hangs on takes pv too, so nothing is left in either list.
  ASSERT_TRUE(ge_DeleteGate(l, lim));
  EXPECT_EQ(l->FirstGate, nullptr);
  EXPECT_EQ(l->FirstInstance, nullptr);
  expectSound();
}

TEST_F(Editing, DeletingAPortOfALogicCalledTwice) {
  LogicRecord* sub = ge_NewLogic("SUB");
  shellFake.ports = {{true, "X", 0}, {true, "Y", 0}};
  GateRecord* p1 = make(sub, kKindInput);   // two Inputs
  make(sub, kKindInput);
  LogicRecord* main = ge_NewLogic("MAIN");
  make(main, kKindCall, 0, 0, sub);
  make(main, kKindCall, 200, 0, sub);
  // The answer to the question asked before deleting a port that calls use: No leaves the port,
  // its count and both calls as they were.
  shellFake.yesNo = {false};
  EXPECT_FALSE(ge_DeleteGate(sub, p1));
  EXPECT_EQ(sub->InputPortCount, 2);
  EXPECT_NE(main->FirstGate, nullptr) << "No keeps everything";
  // Yes deletes both calls in MAIN and then the port, so the remaining Input is Y.
  shellFake.yesNo = {true};
  ASSERT_TRUE(ge_DeleteGate(sub, p1));
  EXPECT_EQ(main->FirstGate, nullptr) << "both calls deleted first";
  EXPECT_EQ(sub->InputPortCount, 1);
  EXPECT_EQ(gt_PortName(sub->FirstGate), "Y");
  EXPECT_EQ(shellFake.calls.back(), "ask 40020");
  expectSound();
}

TEST_F(Editing, MoveSelectedByNothingChangesNothing) {
  LogicRecord* l = ge_NewLogic("L");
  // ge_MoveSelected is given no logic, so the document is put on level 1 editing l first.
  doc->MacroLevel = 1;
  EditLogic(*doc) = l;
  shellFake.integers = {2, 2};
  GateRecord* a = make(l, kKindAnd, 100, 100);
  GateRecord* b = make(l, kKindAnd, 200, 100);
  a->Selected = b->Selected = 1;
  editorFake.dirty.clear();
  // A move onto a's own position changes nothing: no area is marked dirty and the selection stays.
  ASSERT_TRUE(ge_MoveSelected(a, 100, 100));
  EXPECT_TRUE(editorFake.dirty.empty());
  EXPECT_EQ(a->Selected, 1);
  // The offset comes from a: (100,100) to (110,120) is 10 right and 20 down, which also takes the
  // selected b from Y 100 to 120. After the move the selection is cleared and the editor flushed
  // once.
  ASSERT_TRUE(ge_MoveSelected(a, 110, 120));
  EXPECT_EQ(a->X, 110);
  EXPECT_EQ(b->Y, 120);
  EXPECT_EQ(a->Selected, 0);
  EXPECT_EQ(editorFake.flushes, 1);
  expectSound();
}

TEST_F(Editing, MovingAGateDragsItsWires) {
  LogicRecord* l = ge_NewLogic("L");
  shellFake.integers = {2, 2};
  GateRecord* a = make(l, kKindAnd, 0, 0);
  GateRecord* b = make(l, kKindAnd, 100, 0);
  WirePoint* w = nullptr;
  ge_MoveWireEnd(30, 15, w, false);
  ge_MoveWireEnd(60, 15, w, false);
  ge_MoveWireEnd(60, 10, w, false);
  ge_MoveWireEnd(100, 10, w, false);
  ASSERT_TRUE(ge_ConnectGates(l, b, 1, a, 1, nullptr, w));
  ASSERT_TRUE(ge_MoveGateRedraw(l, b, 120, 20));
  const WirePoint* last = b->Inputs[0].Wire;
  while (last->Next) last = last->Next;
  // The wire ended at (100,10) with b at (100,0), so b's first input lies 10 below its corner.
  // With b at (120,20) the end is (120,30).
  EXPECT_EQ(last->X, 120);
  EXPECT_EQ(last->Y, 30);
  EXPECT_TRUE(wireIsStraight(b->Inputs[0].Wire));
  ASSERT_TRUE(ge_MoveGateRedraw(l, a, 0, 40));
  // a moved 40 down, so the wire's start at its output goes from (30,15) to (30,55).
  EXPECT_EQ(b->Inputs[0].Wire->X, 30);
  EXPECT_EQ(b->Inputs[0].Wire->Y, 55);
  EXPECT_TRUE(wireIsStraight(b->Inputs[0].Wire));
  CheckOptions opt;
  opt.wiresStraight = true;
  EXPECT_TRUE(model_CheckDocument(*doc, opt).empty());
  // With routing on, the router lays the wires anew.
  shellFake.route.onoff = 1;
  ASSERT_TRUE(ge_MoveGateRedraw(l, b, 200, 20));
  EXPECT_EQ(editorFake.routed, 1);
  expectSound();
}

// A wire of one point joins an output pin to the input pin on the same spot.
// When either gate moves with routing on, the end at the gate that stayed
// stays: the wire runs from pin to pin again.
TEST_F(Editing, AOnePointWireKeepsTheEndOfTheGateThatStays) {
  shellFake.route.onoff = 1;
  for (const bool moveSource : {true, false}) {
    SCOPED_TRACE(moveSource ? "the source moves" : "the destination moves");
    LogicRecord* l = ge_NewLogic(moveSource ? "S" : "D");
    // Each make takes its answers from shellFake.integers, so they are set again before the second
    // gate.
    shellFake.integers = {2, 2};
    GateRecord* a = make(l, kKindAnd, 100, 100);
    shellFake.integers = {2, 2};
    GateRecord* b = make(l, kKindAnd, 300, 100);
    std::int16_t ox, oy, ix, iy;
    std::uint16_t side;
    ASSERT_TRUE(gg_OutputPinPos(a, 1, ox, oy, side));
    ASSERT_TRUE(gg_InputPinPos(b, 1, ix, iy, side));
    // b is placed so that its first input lies exactly on a's output: a's corner plus the output
    // offset, minus the input offset.
    ASSERT_TRUE(ge_MoveGateRedraw(l, b, a->X + ox - ix, a->Y + oy - iy));
    WirePoint* w = nullptr;
    ASSERT_TRUE(ge_MoveWireEnd(a->X + ox, a->Y + oy, w, false));
    ASSERT_TRUE(ge_ConnectGates(l, b, 1, a, 1, nullptr, w));
    // Both directions move the gate 65 left and 30 down. Afterwards the wire must again start and
    // end on the pins and run straight.
    ASSERT_TRUE(ge_MoveGateRedraw(l, moveSource ? a : b, (moveSource ? a : b)->X - 65, (moveSource ? a : b)->Y + 30));
    CheckOptions nets;
    nets.wiresAtPins = nets.wiresStraight = true;
    EXPECT_EQ(model_CheckLogic(*l, nets), std::vector<std::string>{});
  }
  expectSound();
}

TEST_F(Editing, CopyingALogicKeepsPortCountsAndValues) {
  LogicRecord* src = ge_NewLogic("SRC");
  shellFake.ports = {{true, "IN", 0}, {true, "OUT", 1}};
  GateRecord* in = make(src, kKindInput, 0, 0);     // an Input
  GateRecord* out = make(src, kKindInput, 300, 0);  // choice 1: an Input of dimension 5
  ASSERT_EQ(in->Kind, kKindInput);
  shellFake.integers = {1};
  GateRecord* sine = make(src, 30, 100, 0);
  ASSERT_TRUE(ge_ConnectGates(src, sine, 1, in, 1, nullptr, nullptr));
  // A port row set by hand, so the copy's X of 5 and side can only come from copying the row.
  src->InputPorts[0] = PortRow{5, 15, kSideLeft};
  instanceOf(src, sine)->OutputValues[0] = 0.75;
  // Kept to show that copying a logic with ports does not count as a port change.
  const std::uint32_t ports = TemplateDocument->PortChangeCount;
  LogicRecord* copy = ge_CopyGateSet("COPY", src);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(TemplateDocument->PortChangeCount, ports) << "a copy does not count";
  EXPECT_EQ(copy->InputPortCount, src->InputPortCount) << "not doubled";
  EXPECT_EQ(copy->OutputPortCount, src->OutputPortCount);
  EXPECT_EQ(copy->InputPorts[0].X, 5);
  EXPECT_EQ(copy->InputPorts[0].Slot, kSideLeft);
  GateRecord* csine = copy->FirstGate;
  while (csine && csine->Kind != 30) csine = csine->Next;
  ASSERT_NE(csine, nullptr);
  ASSERT_NE(csine->Inputs[0].Source, nullptr);
  EXPECT_NE(csine->Inputs[0].Source, in) << "links point into the copy";
  EXPECT_EQ(instanceOf(copy, csine)->OutputValues[0], 0.75);
  EXPECT_EQ(gt_PortName(copy->FirstGate), "IN");
  (void)out;
  expectSound();
}

// A copy is the logic as it was: its gates in the source's execution order
// (even where that is not the order creation sorts gates into, as a file may
// hold it) with the source's gate numbers, its instances paired with them.
TEST_F(Editing, CopyingALogicKeepsTheOrderAndTheNumbersOfItsGates) {
  LogicRecord* src = ge_NewLogic("SRC");
  shellFake.ports = {{true, "IN", 0}};
  GateRecord* in = make(src, kKindInput, 0, 0);   // an Input: creation puts it first
  ASSERT_EQ(in->Kind, kKindInput);
  shellFake.integers = {1};
  GateRecord* sine = make(src, 30, 100, 0);
  shellFake.integers = {1};
  GateRecord* other = make(src, 30, 200, 0);
  ASSERT_EQ(src->FirstGate, in);
  // The Input moved behind the others, with its instance.
  src->FirstGate = sine;
  sine->Next = other;
  other->Next = in;
  in->Next = nullptr;
  // The instance list is relinked the same way: the Input's instance, at the head, goes to the
  // tail, so both lists still pair position by position.
  GateInstance* ii = src->FirstInstance;
  src->FirstInstance = ii->Next;
  ii->Next = nullptr;
  GateInstance* tail = src->FirstInstance;
  while (tail->Next) tail = tail->Next;
  tail->Next = ii;
  instanceOf(src, other)->OutputValues[0] = 0.5;
  LogicRecord* copy = ge_CopyGateSet("COPY", src);
  ASSERT_NE(copy, nullptr);
  std::vector<std::pair<int, int>> was, is;
  // Pairs of kind and number in list order. Equal sequences mean the copy kept both the order and
  // the numbers.
  for (GateRecord* g = src->FirstGate; g; g = g->Next) was.emplace_back(g->Kind, g->GateNumber);
  for (GateRecord* g = copy->FirstGate; g; g = g->Next) is.emplace_back(g->Kind, g->GateNumber);
  EXPECT_EQ(is, was);
  EXPECT_EQ(copy->GateCounter, src->GateCounter);
  // The second gate of the copy, which pairs with other in the source order.
  GateRecord* cother = copy->FirstGate ? copy->FirstGate->Next : nullptr;
  ASSERT_NE(cother, nullptr);
  ASSERT_NE(instanceOf(copy, cother), nullptr);
  EXPECT_EQ(instanceOf(copy, cother)->OutputValues[0], 0.5) << "values go with their gate";
}

TEST_F(Editing, MarkerInstancesShareTheMarkersStates) {
  LogicRecord* l = ge_NewLogic("M");
  DefaultVectorDimension = 3;
  GateRecord* def = make(l, kKindDefineMarker, 0, 0);
  // Dimension 3 gives the define six states, two per element.
  ASSERT_EQ(def->VectorDimension, 3);
  ASSERT_EQ(def->StateCount, 6);
  GateRecord* set = make(l, kKindSetMarker, 100, 0, def);
  GateRecord* ref = make(l, kKindReferenceMarker, 200, 0, def);
  GateInstance* di = instanceOf(l, def);
  // The markers have no states of their own. Their pointers lead into the define's array, three
  // doubles in, which is its second half.
  EXPECT_EQ(instanceOf(l, set)->StateValues, di->StateValues + 3) << "second half";
  EXPECT_EQ(instanceOf(l, ref)->StateValues, di->StateValues + 3);
  expectSound();
  // Deleting the marker deletes its references.
  ASSERT_TRUE(ge_DeleteGate(l, def));
  EXPECT_EQ(l->FirstGate, nullptr);
  expectSound();
}

TEST_F(Editing, SharedParametersAreTheGatesOwn) {
  LogicRecord* sub = ge_NewLogic("SUB");
  shellFake.integers = {1, 1};
  GateRecord* lim = make(sub, 58);
  LogicRecord* main = ge_NewLogic("MAIN");
  GateRecord* call = make(main, kKindCall, 0, 0, sub);
  // Kind 58 starts with shared parameters. Its own instance and the call's child both point at the
  // gate's Extra array, so a write through the gate shows in each.
  ASSERT_TRUE(lim->Flags & kGateSharedExtra);
  EXPECT_EQ(instanceOf(sub, lim)->ExtraValues, lim->Extra);
  EXPECT_EQ(instanceOf(main, call)->Children->ExtraValues, lim->Extra);
  lim->Extra[0] = 42.0;
  EXPECT_EQ(instanceOf(main, call)->Children->ExtraValues[0], 42.0);
  // Clearing the flag gives the call's instance its own array, which starts with the 42 it saw
  // before.
  ASSERT_TRUE(ge_UpdateGateFlag(sub, lim, false));
  EXPECT_NE(instanceOf(main, call)->Children->ExtraValues, lim->Extra);
  EXPECT_EQ(instanceOf(main, call)->Children->ExtraValues[0], 42.0);
  // Growing the extras and setting the state count reach the instance inside the call, not only
  // sub's own.
  ASSERT_TRUE(ge_GrowExtra(sub, lim, 5));
  EXPECT_EQ(instanceOf(main, call)->Children->ExtraSlotCount, 5);
  ASSERT_TRUE(ge_SetStateCount(sub, lim, 7));
  EXPECT_EQ(instanceOf(main, call)->Children->StateSlotCount, 7);
  expectSound();
}

TEST_F(Editing, ReorderKeepsInstancesInStep) {
  LogicRecord* sub = ge_NewLogic("SUB");
  shellFake.ports = {{true, "I", 0}};
  make(sub, kKindInput);   // Input port first
  shellFake.integers = {2, 2, 2};
  GateRecord* a = make(sub, kKindAnd, 0, 0);
  GateRecord* b = make(sub, kKindOr, 0, 0);
  GateRecord* c = make(sub, kKindExor, 0, 0);
  LogicRecord* main = ge_NewLogic("MAIN");
  make(main, kKindCall, 0, 0, sub);
  std::uint16_t n = 1;
  // Places count from 1 among the gates behind the Input, so 1 puts c right after it: Input, c, a,
  // b.
  ASSERT_TRUE(ge_InsertInOrder(sub, c, n));
  EXPECT_EQ(n, 1);
  EXPECT_EQ(sub->FirstGate->Next, c) << "after the Input";
  n = 9;
  // 9 lies beyond the three movable gates, so it is cut to 3 and written back: Input, a, b, c.
  ASSERT_TRUE(ge_InsertInOrder(sub, c, n));
  EXPECT_EQ(n, 3) << "never past the end";
  n = 2;
  // a to place 2 gives Input, b, a, c.
  ASSERT_TRUE(ge_InsertInOrder(sub, a, n));
  EXPECT_EQ(b->Next, a);
  EXPECT_FALSE(ge_InsertInOrder(sub, sub->FirstGate, n)) << "an Input is never reordered";
  expectSound();
}

TEST_F(Editing, DeleteLogicAndModule) {
  LogicRecord* sub = ge_NewLogic("SUB");
  shellFake.integers = {2};
  make(sub, kKindAnd);
  LogicRecord* main = ge_NewLogic("MAIN");
  make(main, kKindCall, 0, 0, sub);
  EXPECT_TRUE(ge_FindMacroUser(sub));
  // Deleting a logic that is called deletes its call in MAIN, which leaves MAIN as the only logic.
  ASSERT_TRUE(ge_DeleteLogic(sub));
  EXPECT_EQ(main->FirstGate, nullptr);
  EXPECT_EQ(doc->FirstLogic, main);
  EXPECT_EQ(doc->LastLogic, main);
  expectSound();
  // A module holding a logic that was built by hand and linked in as its list.
  ProjectModule* lib = doc_AddModule(*doc, "LIB.MDL", kModuleCurrentSizes);
  LogicRecord* libLogic = nullptr;
  ASSERT_TRUE(mm_New(libLogic));
  std::strcpy(libLogic->Name, "LIBL");
  lib->List = libLogic;
  make(main, kKindCall, 0, 0, libLogic);
  // Deleting the module deletes the call of its logic in MAIN as well as the module itself.
  ASSERT_TRUE(ge_DeleteModule(lib));
  EXPECT_EQ(main->FirstGate, nullptr);
  EXPECT_EQ(doc->LastModule, doc->FirstModule);
  expectSound();
}

TEST_F(Editing, LogicNamesKeepSixteenCharacters) {
  // Twenty characters are given, and only the first sixteen are kept, with the terminator at index
  // 16.
  LogicRecord* l = ge_NewLogic("ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(logicName(l), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(l->Name[16], '\0');
  EXPECT_EQ(l->Flags & kLogicCreationFlags, kLogicCreationFlags);
  EXPECT_EQ(l->Width, 100);
  EXPECT_EQ(l->Height, 50);
  EXPECT_EQ(doc->FirstModule->List, l);
}

TEST_F(Editing, GrowInstancesFillsCallsOfAGateBuiltWithoutInstances) {
  LogicRecord* sub = ge_NewLogic("SUB");
  LogicRecord* main = ge_NewLogic("MAIN");
  GateRecord* call = make(main, kKindCall, 0, 0, sub);
  // With KeepInstances at 0, g is created without instances, so sub's list stays empty and the
  // call in MAIN lacks g.
  KeepInstances = 0;
  shellFake.integers = {2};
  GateRecord* g = make(sub, kKindAnd);
  KeepInstances = 1;
  EXPECT_EQ(sub->FirstInstance, nullptr);
  // g is made the current gate before the calls in MAIN are grown.
  doc->CurrentGate = g;
  ASSERT_TRUE(ge_GrowInstances(main->FirstGate, main->FirstInstance, sub));
  EXPECT_EQ(instanceOf(main, call)->Children->GateNumber, g->GateNumber);
  GateInstance* own = nullptr;
  // sub's own list, empty since creation, gets a rebuilt instance of g, so that records and
  // instances pair up for expectSound.
  ASSERT_TRUE(ge_RebuildInstance(sub, g, own));
  sub->FirstInstance = own;
  expectSound();
}

TEST_F(Editing, GateWithoutInputsHasNoInputArrays) {
  LogicRecord* l = ge_NewLogic("L");
  GateRecord* c = make(l, 49);   // Bin.-Constant
  ASSERT_EQ(c->InputCount, 0);
  // No inputs means no pin array, and the instance has neither input references nor input values.
  EXPECT_EQ(c->Inputs, nullptr);
  GateInstance* gi = instanceOf(l, c);
  EXPECT_EQ(gi->InputRefs, nullptr);
  EXPECT_EQ(gi->InputValues, nullptr);
  expectSound();
}

TEST_F(Editing, CompiledTypesAndTheirModule) {
  ProjectModule* first = doc_AddModule(*doc, "BLOCKS", kModuleCompiled);
  // A compiled module as the document's module takes no logic. Once it is deleted, MAIN can be
  // created.
  EXPECT_EQ(ge_NewLogic("L"), nullptr) << "no logic goes into a compiled module";
  ASSERT_TRUE(ge_DeleteModule(first));
  ASSERT_NE(ge_NewLogic("MAIN"), nullptr);
  ProjectModule* lib = doc_AddModule(*doc, "BLOCKS", kModuleCompiled);
  GateTypeRecord* t = nullptr;
  ASSERT_TRUE(mm_New(t));
  // The name is padded with spaces to sixteen characters, while the lookup below is given only
  // "PID".
  std::memcpy(t->Name, "PID             ", 16);
  t->InputCount = 2;
  t->OutputCount = 1;
  t->ExtraCount = 3;
  t->StateCount = 4;
  t->Width = 60;
  t->Height = 40;
  t->StepLength = 10;
  t->Module = lib;
  ASSERT_TRUE(mm_New(t->InputPins, 2));
  ASSERT_TRUE(mm_New(t->OutputPins, 1));
  // Each row: position, side and pin type. The gate's pins take their types from these rows, 20
  // for input 1 and 1 for input 2.
  t->InputPins[0] = TypePinRow{0, 10, kSideLeft, 20, {}};
  t->InputPins[1] = TypePinRow{30, 40, kSideBottom, 1, {}};
  t->OutputPins[0] = TypePinRow{60, 20, kSideRight, 20, {}};
  lib->List = t;
  LogicRecord* main = doc->FirstLogic;
  std::uint8_t kind = 0;
  void* type = nullptr;
  ASSERT_TRUE(gt_FindStdGate2("PID", main, kind, type));
  ASSERT_EQ(kind, kKindCompiled);
  GateRecord* g = make(main, kind, 100, 100, type);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->InputCount, 2);
  EXPECT_EQ(g->Inputs[0].Type, 20);
  EXPECT_EQ(g->Inputs[1].Type, 1);
  EXPECT_EQ(g->StateCount, 4);
  std::int16_t x, y;
  std::uint16_t side;
  g->Flags |= kGateMirrored;
  // The bottom pin at x 30 lies at mid-width, so it reads 30 whether or not mirroring reflects it.
  ASSERT_TRUE(gg_InputPinPos(g, 2, x, y, side));
  EXPECT_EQ(x, 30);
  EXPECT_EQ(side, kSideBottom);
  // Mirroring reflects the left pin across the width of 60: x 0 becomes 60.
  ASSERT_TRUE(gg_InputPinPos(g, 1, x, y, side));
  EXPECT_EQ(x, 60) << "mirrored: a left pin goes to the right edge";
  g->Flags &= std::uint16_t(~kGateMirrored);
  expectSound();
  // Deleting the module also deletes every gate built from its types, here the PID gate in MAIN.
  ASSERT_TRUE(ge_DeleteModule(lib));
  EXPECT_EQ(main->FirstGate, nullptr) << "gates of its types go with it";
  EXPECT_EQ(doc->LastModule, doc->FirstModule);
  expectSound();
}

TEST_F(Editing, OffsetNeverGoesNegative) {
  LogicRecord* l = ge_NewLogic("O");
  shellFake.integers = {2};
  GateRecord* a = make(l, kKindAnd, 20, 50);
  // X 20 − 100 would be −80 and is held at 0. Y 50 − 10 becomes 40.
  ge_OffsetGates(l, -100, -10);
  EXPECT_EQ(a->X, 0);
  EXPECT_EQ(a->Y, 40);
}

TEST_F(Editing, PortChangesRebuildEveryCall) {
  LogicRecord* sub = ge_NewLogic("SUB");
  LogicRecord* main = ge_NewLogic("MAIN");
  make(main, kKindCall, 40, 60, sub);
  // Notifying about sub rebuilds each call of it. editorFake records one entry per rebuilt call.
  EXPECT_TRUE(ge_ForEachGateNotify(sub));
  ASSERT_EQ(editorFake.rebuilt.size(), 1u);
  EXPECT_EQ(editorFake.rebuilt[0], "SUB 45 65");
}

TEST_F(Editing, AllocationFailureLeavesNothingBehind) {
  LogicRecord* sub = ge_NewLogic("SUB");
  shellFake.integers = {2, 2};
  make(sub, kKindAnd);
  LogicRecord* main = ge_NewLogic("MAIN");
  make(main, kKindCall, 0, 0, sub);
  // Static so that the lambda without captures, passed as a plain allocator, can count it down.
  static int budget = 0;
  // Fail the n-th system allocation for each n until creation succeeds.
  for (int n = 0; n < 40; ++n) {
    budget = n;
    mm_SetSystemAllocator(
        [](std::size_t s) -> void* { return budget-- <= 0 ? nullptr : std::malloc(s); }, nullptr);
    GateRecord* g = nullptr;
    shellFake.integers = {2};
    const bool ok = ge_CreateGateAsked(sub, kKindOr, nullptr, nullptr, 0, 0, g);
    // The normal allocator is restored before checking, so expectSound itself never fails to
    // allocate.
    mm_SetSystemAllocator(nullptr, nullptr);
    expectSound();
    if (ok && g) {
      // A gate that was created is deleted, so every round starts from the same logic.
      ASSERT_TRUE(ge_DeleteGate(sub, g));
    }
    expectSound();
  }
  mm_Reset();
}

} // namespace
} // namespace model::test

namespace model::test {
namespace {

// A new gate starts with its kind's default parameters, in the gate and in
// every instance (shared or own copy).
TEST_F(Editing, NewGatesStartWithTheirKindsDefaultParameters) {
  LogicRecord* l = ge_NewLogic("MAIN");
  // Some parameters are stored as a 16-bit word in the first bytes of a double slot. The lambda
  // reads those two bytes back as that word.
  auto word = [](const double& slot) {
    std::uint16_t w;
    std::memcpy(&w, &slot, 2);
    return w;
  };
  GateRecord* osc = make(l, 7, 100, 100);
  ASSERT_TRUE(osc && osc->ExtraCount >= 2);
  EXPECT_EQ(osc->Extra[0], 1.0);
  EXPECT_EQ(osc->Extra[1], 2.0);
  EXPECT_EQ(instanceOf(l, osc)->ExtraValues[1], 2.0);
  GateRecord* integ = make(l, kKindIntegration, 200, 100);
  ASSERT_TRUE(integ && integ->ExtraCount >= 3);
  EXPECT_EQ(word(integ->Extra[0]), 2u);
  EXPECT_EQ(integ->Extra[1], 1.0e-7);
  EXPECT_EQ(integ->Extra[2], 1.0);
  EXPECT_EQ(instanceOf(l, integ)->ExtraValues[2], 1.0);
  for (std::uint8_t kind : {std::uint8_t(88), std::uint8_t(89)}) {
    // Kinds 88 and 89 are placed 100 apart, at Y 100 and 200.
    GateRecord* rec = make(l, kind, 300, 100 + 100 * (kind - 88));
    ASSERT_TRUE(rec && rec->ExtraCount >= 1) << int(kind);
    // The word is checked in the gate and in its instance, which holds either a shared array or
    // its own copy.
    EXPECT_EQ(word(rec->Extra[0]), 65535u) << int(kind);
    EXPECT_EQ(word(instanceOf(l, rec)->ExtraValues[0]), 65535u) << int(kind);
  }
  expectSound();
}

} // namespace
} // namespace model::test

namespace model::test {
namespace {

// The net checks of model_CheckLogic: a wire from a's output to b's input
// and a branch of it into c are sound; each point moved off tells the check
// that covers it, and only that one.
TEST_F(Editing, TheNetChecksTellAWireEndOrABranchOffItsPlace) {
  LogicRecord* l = ge_NewLogic("L");
  shellFake.integers = {2, 2, 2};
  GateRecord* a = make(l, kKindAnd, 0, 0);
  GateRecord* b = make(l, kKindAnd, 200, 60);
  GateRecord* c = make(l, kKindAnd, 200, 160);
  // A pin's drawing position is the gate's corner plus the pin's offset.
  auto pin = [](GateRecord* g, bool input, int& x, int& y) {
    std::int16_t px, py;
    std::uint16_t side;
    ASSERT_TRUE(input ? gg_InputPinPos(g, 1, px, py, side) : gg_OutputPinPos(g, 1, px, py, side));
    x = g->X + px;
    y = g->Y + py;
  };
  int ax, ay, bx, by, cx, cy;
  pin(a, false, ax, ay);
  pin(b, true, bx, by);
  pin(c, true, cx, cy);
  // The points are linked in directly with mm_New instead of ge_MoveWireEnd, so the wires keep
  // exactly the coordinates given.
  auto wire = [](std::initializer_list<std::pair<int, int>> pts) {
    WirePoint* w = nullptr;
    for (auto [x, y] : pts) {
      WirePoint** tail = &w;
      while (*tail) tail = &(*tail)->Next;
      mm_New(*tail);
      (*tail)->X = std::int16_t(x);
      (*tail)->Y = std::int16_t(y);
    }
    return w;
  };
  // The wire turns at the midpoint between a's output and b's input. The branch starts on its
  // upper corner (mx, ay).
  const int mx = (ax + bx) / 2;
  ASSERT_TRUE(ge_ConnectGates(l, b, 1, a, 1, nullptr, wire({{ax, ay}, {mx, ay}, {mx, by}, {bx, by}})));
  ASSERT_TRUE(ge_ConnectGates(l, c, 1, a, 1, b, wire({{mx, ay}, {mx, cy}, {cx, cy}})));
  CheckOptions ends, branches;
  ends.wiresAtPins = true;
  branches.branchesOnParents = true;
  EXPECT_EQ(model_CheckLogic(*l, ends), std::vector<std::string>{});
  EXPECT_EQ(model_CheckLogic(*l, branches), std::vector<std::string>{});
  struct Case {
    const char* name;
    WirePoint* point;
    int dx, dy;
    bool ends, branches;
  };
  WirePoint* lastOfB = b->Inputs[0].Wire;
  while (lastOfB->Next) lastOfB = lastOfB->Next;
  // The junction moved 5 right lies past the corner, beside the net. Moved 5 down, it still lies
  // on the parent's vertical stretch at mx, so neither check reports it.
  for (const Case& k : {Case{"end beside the pin", lastOfB, 0, 5, true, false},
                        Case{"start inside the source", b->Inputs[0].Wire, -5, 0, true, false},
                        Case{"branch beside its net", c->Inputs[0].Wire, 5, 0, false, true},
                        Case{"branch along its net", c->Inputs[0].Wire, 0, 5, false, false}}) {
    SCOPED_TRACE(k.name);
    k.point->X = std::int16_t(k.point->X + k.dx);
    k.point->Y = std::int16_t(k.point->Y + k.dy);
    EXPECT_EQ(model_CheckLogic(*l, ends).empty(), !k.ends);
    EXPECT_EQ(model_CheckLogic(*l, branches).empty(), !k.branches);
    EXPECT_EQ(model_CheckLogic(*l), std::vector<std::string>{}) << "off by default";
    // Each point is put back, so every case starts from the sound net.
    k.point->X = std::int16_t(k.point->X - k.dx);
    k.point->Y = std::int16_t(k.point->Y - k.dy);
  }
}

} // namespace
} // namespace model::test
