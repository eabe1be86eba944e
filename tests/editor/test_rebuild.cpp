/*
 * Tests that rebuild a placed gate where it stands: after a change of the called subprogram, a
 * change of library, an input-count tool click, and a refresh of every call of a logic. SetUp
 * shows MAIN and builds SUB, with inputs A, B, C and output Q. It also builds SUB2, a copy of SUB
 * with its third gate (C) deleted, so SUB2 has two inputs. The port and connect helpers build
 * gates and wires through the model. Each test then checks place, gate number, order, the wires
 * that still fit, and that model_CheckLogic reports nothing.
 */
#include "fixture.h"

#include "editor/gateactions.h"
#include "editor/gestures.h"
#include "editor/hooks.h"
#include "model/check.h"
#include "model/connections.h"
#include "model/document.h"
#include "model/editing.h"
#include "model/gatekinds.h"

#include <algorithm>
#include <cstring>

namespace editor_test {
namespace {

using namespace editor;
using model::GateRecord;
using model::LogicRecord;

class Rebuild : public EditorFixture {
protected:
  LogicRecord* main = nullptr;
  LogicRecord* sub = nullptr;
  LogicRecord* sub2 = nullptr;

  // Queues one port answer with the given name in the fake shell, for the creation's port question
  // to take, then creates the gate at (x, y).
  GateRecord* port(LogicRecord* l, std::uint8_t kind, const std::string& name, int x, int y) {
    shellFake.ports.push_back({true, name, 7});
    // Every model call in this file is preceded by pointing CurrentDocument at the template
    // document.
    model::CurrentDocument = model::TemplateDocument;
    GateRecord* g = nullptr;
    EXPECT_TRUE(model::ge_CreateGateAsked(l, kind, nullptr, nullptr, x, y, g));
    return g;
  }
  void SetUp() override {
    EditorFixture::SetUp();
    main = showLogic("MAIN");
    model::CurrentDocument = model::TemplateDocument;
    sub = model::ge_NewLogic("SUB");
    port(sub, model::kKindInput, "A", 50, 50);
    port(sub, model::kKindInput, "B", 50, 100);
    port(sub, model::kKindInput, "C", 50, 150);
    port(sub, model::kKindOutput, "Q", 300, 100);
    model::CurrentDocument = model::TemplateDocument;
    // SUB's gates were made in the order A, B, C, Q, so the third gate of the copy is C. The
    // assertion checks that it is an input before it is deleted.
    sub2 = model::ge_CopyGateSet("SUB2", sub);
    ASSERT_NE(sub2, nullptr);
    GateRecord* third = sub2->FirstGate->Next->Next;
    ASSERT_EQ(third->Kind, model::kKindInput);
    model::CurrentDocument = model::TemplateDocument;
    ASSERT_TRUE(model::ge_DeleteGate(sub2, third));
    // Editing goes back to MAIN and its first instance, which later tests read and change.
    model::EditLogic(*model::TemplateDocument) = main;
    model::EditInstances(*model::TemplateDocument) = main->FirstInstance;
  }
  // Pin positions are offsets from the gate's origin; adding X and Y gives the sheet point. The
  // side is not used.
  void pin(GateRecord* g, unsigned n, bool input, int& x, int& y) {
    std::int16_t px, py;
    std::uint16_t side;
    if (input) model::gg_InputPinPos(g, n, px, py, side);
    else model::gg_OutputPinPos(g, n, px, py, side);
    x = g->X + px;
    y = g->Y + py;
  }
  // Lays a two-point wire from output pin `out` of a to input pin k of b. Pins are 1-based:
  // connect(i1, 1, call, 1) sets call->Inputs[0].Source to i1. A non-null branch joins the wire to
  // that gate's net instead of starting a trunk.
  void connect(GateRecord* a, unsigned out, GateRecord* b, unsigned k, GateRecord* branch = nullptr) {
    int sx, sy, ex, ey;
    pin(a, out, false, sx, sy);
    pin(b, k, true, ex, ey);
    model::WirePoint* p = nullptr;
    model::WirePoint* q = nullptr;
    ASSERT_TRUE(model::mm_New(p) && model::mm_New(q));
    p->X = std::int16_t(sx);
    p->Y = std::int16_t(sy);
    p->Next = q;
    q->X = std::int16_t(ex);
    q->Y = std::int16_t(ey);
    model::CurrentDocument = model::TemplateDocument;
    ASSERT_TRUE(model::ge_ConnectGates(main, b, k, a, out, branch, p));
  }
};

// The call of SUB has three wired inputs, and its output feeds Q1 and, through a branch, Q2.
// Rebuilt as SUB2 with two inputs, I1 and I2 keep their pins and I3's wire is dropped. The output
// net follows the new gate, and place, number and ordinal stay.
TEST_F(Rebuild, FewerInputsKeepTheMatchingConnectionsAndTheOrdinal) {
  GateRecord* i1 = port(main, model::kKindInput, "I1", 20, 100);
  GateRecord* i2 = port(main, model::kKindInput, "I2", 20, 200);
  GateRecord* i3 = port(main, model::kKindInput, "I3", 20, 300);
  model::CurrentDocument = model::TemplateDocument;
  GateRecord* call = nullptr;
  ASSERT_TRUE(model::ge_CreateGateAsked(main, model::kKindCall, sub, nullptr, 200, 150, call));
  GateRecord* q1 = port(main, model::kKindOutput, "Q1", 500, 150);
  GateRecord* q2 = port(main, model::kKindOutput, "Q2", 500, 300);
  model::EditInstances(*model::TemplateDocument) = main->FirstInstance;
  ASSERT_EQ(call->InputCount, 3);
  connect(i1, 1, call, 1);
  connect(i2, 1, call, 2);
  connect(i3, 1, call, 3);
  connect(call, 1, q1, 1);
  connect(call, 1, q2, 1, q1);   // a branch of the call's output net
  int ordinal = 0;
  ASSERT_TRUE(model::gg_GateOrdinal(main, call, ordinal));
  std::int16_t x = call->X, y = call->Y;
  std::uint16_t number = call->GateNumber;
  model::CurrentDocument = model::TemplateDocument;
  // The point lies 5 units inside the call's origin, which is how the rebuild finds the gate to
  // replace.
  ASSERT_TRUE(ws_RebuildAfterParamChange("SUB2", x + 5, y + 5));
  GateRecord* n = nullptr;
  // Counts call gates: a second one would mean the old call was left beside the new one.
  for (GateRecord* g = main->FirstGate; g; g = g->Next)
    if (g->Kind == model::kKindCall) {
      EXPECT_EQ(n, nullptr) << "the old gate is gone";
      n = g;
    }
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(model::subLogic(n), sub2);
  EXPECT_EQ(n->X, x);
  EXPECT_EQ(n->Y, y);
  EXPECT_EQ(n->GateNumber, number);
  int newOrdinal = 0;
  ASSERT_TRUE(model::gg_GateOrdinal(main, n, newOrdinal));
  EXPECT_EQ(newOrdinal, ordinal);
  ASSERT_EQ(n->InputCount, 2);
  EXPECT_EQ(n->Inputs[0].Source, i1);
  EXPECT_EQ(n->Inputs[1].Source, i2);
  EXPECT_EQ(q1->Inputs[0].Source, n) << "the output connection follows the new gate";
  EXPECT_EQ(q2->Inputs[0].Source, n) << "so does the branch of its net";
  // No input anywhere may still take I3 as its source, since SUB2 has no third input for it.
  for (GateRecord* g = main->FirstGate; g; g = g->Next)
    for (unsigned k = 0; k < g->InputCount; ++k) EXPECT_NE(g->Inputs[k].Source, i3);
  EXPECT_EQ(model::model_CheckLogic(*main), std::vector<std::string>{});
}

// The new gate takes the old one's place through the gate number command,
// also in a logic of one block between its ports: it runs before the Output.
TEST_F(Rebuild, OneBlockBetweenItsPortsKeepsItsPlaceBeforeTheOutput) {
  GateRecord* i1 = port(main, model::kKindInput, "I1", 20, 100);
  model::CurrentDocument = model::TemplateDocument;
  GateRecord* call = nullptr;
  ASSERT_TRUE(model::ge_CreateGateAsked(main, model::kKindCall, sub, nullptr, 200, 150, call));
  GateRecord* q1 = port(main, model::kKindOutput, "Q1", 500, 150);
  model::EditInstances(*model::TemplateDocument) = main->FirstInstance;
  ASSERT_EQ(main->FirstGate, i1);
  ASSERT_EQ(i1->Next, call);
  model::CurrentDocument = model::TemplateDocument;
  ASSERT_TRUE(ws_RebuildAfterParamChange("SUB2", call->X + 5, call->Y + 5));
  ASSERT_EQ(main->FirstGate, i1);
  ASSERT_NE(i1->Next, nullptr);
  EXPECT_EQ(i1->Next->Kind, model::kKindCall) << "the new call where the old one was";
  EXPECT_EQ(model::subLogic(i1->Next), sub2);
  EXPECT_EQ(i1->Next->Next, q1);
  EXPECT_EQ(model::model_CheckLogic(*main), std::vector<std::string>{});
}

// An AND is not a call of SUB2, so it stays the only gate. A point with no gate also returns true,
// and the editor state set to 12 is back at 0.
TEST_F(Rebuild, BuiltInGatesAndEmptyPlacesAreLeftAlone) {
  model::CurrentDocument = model::TemplateDocument;
  GateRecord* a = nullptr;
  ASSERT_TRUE(model::ge_CreateGateAsked(main, model::kKindAnd, nullptr, nullptr, 100, 100, a));
  model::EditInstances(*model::TemplateDocument) = main->FirstInstance;
  EXPECT_TRUE(ws_RebuildAfterParamChange("SUB2", a->X + 5, a->Y + 5));
  EXPECT_EQ(main->FirstGate, a);
  EXPECT_EQ(a->Next, nullptr);
  setEditorState(12);
  EXPECT_TRUE(ws_RebuildAfterParamChange("SUB2", 900, 900));
  EXPECT_EQ(editorState(), 0u);
}

// No logic named NOSUCH exists: the rebuild fails and the old call stays the first gate of MAIN.
TEST_F(Rebuild, FailedInsertLeavesTheOldGate) {
  model::CurrentDocument = model::TemplateDocument;
  GateRecord* call = nullptr;
  ASSERT_TRUE(model::ge_CreateGateAsked(main, model::kKindCall, sub, nullptr, 200, 150, call));
  model::EditInstances(*model::TemplateDocument) = main->FirstInstance;
  EXPECT_FALSE(ws_RebuildAfterParamChange("NOSUCH", call->X + 5, call->Y + 5));
  EXPECT_EQ(main->FirstGate, call);
}

// A fourth input port D added to SUB; ge_ForEachGateNotify on SUB remakes its call in MAIN with
// four inputs.
TEST_F(Rebuild, ModelRefreshOfCallsGoesThroughTheRebuild) {
  model::CurrentDocument = model::TemplateDocument;
  GateRecord* call = nullptr;
  ASSERT_TRUE(model::ge_CreateGateAsked(main, model::kKindCall, sub, nullptr, 200, 150, call));
  model::EditInstances(*model::TemplateDocument) = main->FirstInstance;
  // A new port in SUB: its call in MAIN is made anew with four inputs.
  port(sub, model::kKindInput, "D", 50, 200);
  model::CurrentDocument = model::TemplateDocument;
  EXPECT_TRUE(model::ge_ForEachGateNotify(sub));
  ASSERT_NE(main->FirstGate, nullptr);
  EXPECT_EQ(main->FirstGate->Kind, model::kKindCall);
  EXPECT_EQ(main->FirstGate->InputCount, 4);
  EXPECT_EQ(model::model_CheckLogic(*main), std::vector<std::string>{});
}

// A compiled module "name" with one type "AND" of two pin rows.
model::GateTypeRecord* andType(const char* module) {
  // Adds a compiled module and one gate type, "AND" padded with spaces to 16 bytes, with two input
  // pin rows and one output row. The module's List points to it. It returns nullptr if the module
  // or any allocation fails.
  model::ProjectModule* lib = model::doc_AddModule(*model::TemplateDocument, module, model::kModuleCompiled);
  model::GateTypeRecord* t = nullptr;
  if (!lib || !model::mm_New(t)) return nullptr;
  std::memcpy(t->Name, "AND             ", 16);
  t->StepLength = 12;
  t->Module = lib;
  t->InputCount = 2;
  t->OutputCount = 1;
  t->Width = 40;
  t->Height = 40;
  if (!model::mm_New(t->InputPins, 2) || !model::mm_New(t->OutputPins, 1)) return nullptr;
  // Inputs sit on the left edge at y 10 and 20; the output sits on the right edge, x 40, at y 20.
  for (int i = 0; i < 2; ++i) t->InputPins[i] = {0, std::int16_t(10 + 10 * i), 2, model::kTypeBinary, {}};
  t->OutputPins[0] = {40, 20, 1, model::kTypeBinary, {}};
  lib->List = t;
  return t;
}

TEST_F(Rebuild, LibraryChangeKeepsTheAndInputCountWithPinRows) {
  model::CurrentDocument = model::TemplateDocument;
  model::GateTypeRecord* oldType = andType("LIB");
  model::GateTypeRecord* newType = andType("LIB2");
  ASSERT_TRUE(oldType && newType);
  model::CreateParams p;
  p.kind = model::kKindCompiled;
  // gt_AskCreateParams fills p from the old type. Then inputCount is set by hand: 5 for o, more
  // than the type's two pin rows, and 2 for its source src. seq is shared by both creations.
  ASSERT_TRUE(model::gt_AskCreateParams(p, oldType, nullptr));
  p.inputCount = 5;
  std::uint16_t seq = 0;
  GateRecord* o = nullptr;
  model::GateInstance* inst = nullptr;
  ASSERT_TRUE(model::ge_CreateGate(main, model::gateSpecFrom(p, oldType, nullptr, 200, 200), seq, o, inst));
  model::GateRecord* src = nullptr;
  p.inputCount = 2;
  ASSERT_TRUE(model::ge_CreateGate(main, model::gateSpecFrom(p, oldType, nullptr, 40, 200), seq, src, inst));
  model::EditInstances(*model::TemplateDocument) = main->FirstInstance;
  connect(src, 1, o, 1);
  ASSERT_EQ(o->Inputs[0].Type, model::kTypeBinary);
  model::CurrentDocument = model::TemplateDocument;
  // The gate to replace is passed directly, with 0, 0 as the point. The new gate is read from the
  // document's CurrentGate.
  ASSERT_TRUE(ws_RebuildAfterLibraryChange("LIB2", "AND", 0, 0, o));
  GateRecord* n = model::TemplateDocument->CurrentGate;
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(model::subType(n), newType);
  EXPECT_EQ(n->InputCount, 5) << "the old count, with a pin row for every input";
  EXPECT_EQ(n->Inputs[0].Source, src);
  for (GateRecord* g = main->FirstGate; g; g = g->Next) EXPECT_NE(g, o);
  EXPECT_EQ(model::model_CheckLogic(*main), std::vector<std::string>{});
}

// The input-count tool on a block makes it again as its own type, without
// choosing a block: a wired subprogram call keeps its subprogram, number and
// wires and asks nothing; a compiled AND asks only its number of inputs (its
// count offered) and keeps the wires that still fit. Undo gives the old
// block back with its wires.
TEST_F(Rebuild, TheInputCountToolRemakesTheBlockAsItsOwnType) {
  // The lambda captures nothing, so it reaches the host through this static pointer, which is set
  // just before the lambda is stored.
  static HeadlessHost* answering = nullptr;
  answering = &host;
  engineHooks().pf_PromptInt = [](const std::string& title, int& value) { return answering->promptInt(title, value); };
  GateRecord* i1 = port(main, model::kKindInput, "I1", 20, 100);
  GateRecord* i2 = port(main, model::kKindInput, "I2", 20, 200);
  GateRecord* i3 = port(main, model::kKindInput, "I3", 20, 300);
  model::CurrentDocument = model::TemplateDocument;
  GateRecord* call = nullptr;
  ASSERT_TRUE(model::ge_CreateGateAsked(main, model::kKindCall, sub, nullptr, 200, 150, call));
  GateRecord* q1 = port(main, model::kKindOutput, "Q1", 500, 150);
  model::GateTypeRecord* type = andType("LIB");
  ASSERT_NE(type, nullptr);
  model::CreateParams p;
  p.kind = model::kKindCompiled;
  ASSERT_TRUE(model::gt_AskCreateParams(p, type, nullptr));
  std::uint16_t seq = 0;
  GateRecord* gateAnd = nullptr;
  model::GateInstance* inst = nullptr;
  ASSERT_TRUE(model::ge_CreateGate(main, model::gateSpecFrom(p, type, nullptr, 200, 400), seq, gateAnd, inst));
  GateRecord* src = nullptr;
  ASSERT_TRUE(model::ge_CreateGate(main, model::gateSpecFrom(p, type, nullptr, 40, 400), seq, src, inst));
  model::EditInstances(*model::TemplateDocument) = main->FirstInstance;
  connect(i1, 1, call, 1);
  connect(i2, 1, call, 2);
  connect(i3, 1, call, 3);
  connect(call, 1, q1, 1);
  connect(src, 1, gateAnd, 1);
  // The second wire joins gateAnd's own input net as a branch, so both AND inputs take src.
  connect(src, 1, gateAnd, 2, gateAnd);
  // A block chooser, were it opened, would be answered with "Text".
  host.blockPicks.answers = {"Text"};
  // Returns the one gate of the given kind and Sub. Finding two fails the test, since the old gate
  // should be gone.
  auto only = [&](std::uint8_t kind, const void* sub) {
    GateRecord* found = nullptr;
    for (GateRecord* g = main->FirstGate; g; g = g->Next)
      if (g->Kind == kind && g->Sub == sub) {
        EXPECT_EQ(found, nullptr) << "the old block is gone";
        found = g;
      }
    return found;
  };
  // The call.
  const std::uint16_t callNumber = call->GateNumber;
  const std::int16_t cx = call->X, cy = call->Y;
  setEditorState(12);
  model::CurrentDocument = model::TemplateDocument;
  EXPECT_TRUE(ws_RebuildAfterInputCount(call->X + 5, call->Y + 5));
  GateRecord* n = only(model::kKindCall, sub);
  ASSERT_NE(n, nullptr) << "still a call of its subprogram";
  EXPECT_EQ(n->X, cx);
  EXPECT_EQ(n->Y, cy);
  EXPECT_EQ(n->GateNumber, callNumber);
  ASSERT_EQ(n->InputCount, 3);
  EXPECT_EQ(n->Inputs[0].Source, i1);
  EXPECT_EQ(n->Inputs[1].Source, i2);
  EXPECT_EQ(n->Inputs[2].Source, i3);
  EXPECT_EQ(q1->Inputs[0].Source, n);
  for (GateRecord* g = main->FirstGate; g; g = g->Next) EXPECT_NE(g->Kind, model::kKindText);
  EXPECT_EQ(host.blockPicks.answers.size(), 1u) << "no block was chosen";
  EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "prompt Anzahl der Eingaenge (2 - 8)"), 0)
      << "a call has the inputs of its subprogram: nothing is asked";
  EXPECT_NE(model::TemplateDocument->UndoLogic, nullptr) << "the change can be undone";
  EXPECT_EQ(model::model_CheckLogic(*main), std::vector<std::string>{});
  // The AND: three inputs asked; its two wires stay.
  host.intAnswers = {3};
  model::CurrentDocument = model::TemplateDocument;
  EXPECT_TRUE(ws_RebuildAfterInputCount(gateAnd->X + 5, gateAnd->Y + 5));
  GateRecord* a = nullptr;
  for (GateRecord* g = main->FirstGate; g; g = g->Next)
    if (g->Kind == model::kKindCompiled && g != src) a = g;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(model::subType(a), type);
  ASSERT_EQ(a->InputCount, 3);
  EXPECT_EQ(a->Inputs[0].Source, src);
  EXPECT_EQ(a->Inputs[1].Source, src);
  EXPECT_EQ(a->Inputs[2].Source, nullptr);
  EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "prompt Anzahl der Eingaenge (2 - 8)"), 1);
  EXPECT_EQ(model::model_CheckLogic(*main), std::vector<std::string>{});
  // Undo: the AND of two inputs with both wires.
  model::CurrentDocument = model::TemplateDocument;
  // Undo brings back one compiled gate with two inputs, both wired.
  ASSERT_TRUE(ws_RestoreUndo());
  int ands = 0;
  for (GateRecord* g = main->FirstGate; g; g = g->Next)
    if (g->Kind == model::kKindCompiled && g->InputCount == 2 && g->Inputs[0].Source && g->Inputs[1].Source) ++ands;
  EXPECT_EQ(ands, 1) << "the AND as it was";
  // Cancel of the count leaves the block as it is.
  host.intAnswers.clear();
  model::CurrentDocument = model::TemplateDocument;
  const int before = [&] { int k = 0; for (GateRecord* g = main->FirstGate; g; g = g->Next) ++k; return k; }();
  GateRecord* first = nullptr;
  for (GateRecord* g = main->FirstGate; g; g = g->Next)
    if (g->Kind == model::kKindCompiled && g->InputCount == 2 && g->Inputs[0].Source) first = g;
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(ws_RebuildAfterInputCount(first->X + 5, first->Y + 5));
  int after = 0;
  for (GateRecord* g = main->FirstGate; g; g = g->Next) ++after;
  EXPECT_EQ(after, before);
  EXPECT_EQ(first->InputCount, 2);
  EXPECT_NE(first->Inputs[0].Source, nullptr);
  // Cleared so that later tests do not call into this test's host through the static pointer.
  engineHooks().pf_PromptInt = nullptr;
  EXPECT_EQ(model::model_CheckLogic(*main), std::vector<std::string>{});
}

// A library that no longer holds the block: message 40018 through the
// dialog library's three-string box (block, library, block), the old gate
// left in place for the caller to remove.
TEST_F(Rebuild, LibraryWithoutTheBlockAsksThroughTheNumberedMessage) {
  model::CurrentDocument = model::TemplateDocument;
  model::GateTypeRecord* oldType = andType("LIB");
  ASSERT_NE(oldType, nullptr);
  ASSERT_NE(model::doc_AddModule(*model::TemplateDocument, "EMPTYLIB", model::kModuleCompiled), nullptr);
  model::CreateParams p;
  p.kind = model::kKindCompiled;
  ASSERT_TRUE(model::gt_AskCreateParams(p, oldType, nullptr));
  std::uint16_t seq = 0;
  GateRecord* o = nullptr;
  model::GateInstance* inst = nullptr;
  ASSERT_TRUE(model::ge_CreateGate(main, model::gateSpecFrom(p, oldType, nullptr, 200, 200), seq, o, inst));
  model::EditInstances(*model::TemplateDocument) = main->FirstInstance;
  // Only the rebuild's messages are compared, so the calls logged while building are dropped.
  shellFake.calls.clear();
  model::CurrentDocument = model::TemplateDocument;
  EXPECT_FALSE(ws_RebuildAfterLibraryChange("EMPTYLIB", "AND", 0, 0, o));
  // The three strings are block, library and block, joined by '|'; o stays in place for the
  // caller.
  EXPECT_EQ(shellFake.calls, std::vector<std::string>{"msg 40018 AND|EMPTYLIB|AND"});
  EXPECT_EQ(main->FirstGate, o);
}

TEST_F(Rebuild, SubprogramToCompiledCarriesNothing) {
  model::CurrentDocument = model::TemplateDocument;
  model::GateTypeRecord* t = andType("LIB");
  ASSERT_NE(t, nullptr);
  // Renamed so that LIB's only type has the subprogram's name SUB.
  std::memcpy(t->Name, "SUB             ", 16);
  GateRecord* i1 = port(main, model::kKindInput, "I1", 20, 100);
  GateRecord* call = nullptr;
  model::CurrentDocument = model::TemplateDocument;
  ASSERT_TRUE(model::ge_CreateGateAsked(main, model::kKindCall, sub, nullptr, 200, 150, call));
  model::EditInstances(*model::TemplateDocument) = main->FirstInstance;
  connect(i1, 1, call, 1);
  model::CurrentDocument = model::TemplateDocument;
  ASSERT_TRUE(ws_RebuildAfterLibraryChange("LIB", "SUB", 0, 0, call));
  GateRecord* n = model::TemplateDocument->CurrentGate;
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->Kind, model::kKindCompiled);
  // I1 was wired to the call, yet the compiled gate has no input with a source.
  for (unsigned k = 0; k < n->InputCount; ++k) EXPECT_EQ(n->Inputs[k].Source, nullptr);
  EXPECT_EQ(model::model_CheckLogic(*main), std::vector<std::string>{});
}

TEST_F(Rebuild, RepointBranchGate) {
  model::CurrentDocument = model::TemplateDocument;
  GateRecord* a = nullptr;
  GateRecord* b = nullptr;
  ASSERT_TRUE(model::ge_CreateGateAsked(main, model::kKindAnd, nullptr, nullptr, 100, 100, a));
  ASSERT_TRUE(model::ge_CreateGateAsked(main, model::kKindAnd, nullptr, nullptr, 300, 100, b));
  // The branch field is set by hand, not through a wiring call, and is cleared again once checked.
  a->Inputs[0].BranchOf = a;
  ws_RepointBranchGate(main, a, b);
  EXPECT_EQ(a->Inputs[0].BranchOf, b);
  a->Inputs[0].BranchOf = nullptr;
}

} // namespace
} // namespace editor_test
