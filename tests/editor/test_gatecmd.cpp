/*
 * Tests the editor's gate commands on a MAIN logic shown in a worksheet: storing text in text
 * gates, placing library gates at a point, removing, renumbering and replacing gates, the add-gate
 * block and port dialogs, and the connected form of port gates. The fixture routes the engine's
 * integer prompt through a static host pointer, so tests queue answers in host.intAnswers before
 * calling a command. Commands act on model::CurrentDocument, so most tests point it at
 * TemplateDocument first. After a gate is created or deleted directly, EditInstances is pointed
 * back at the logic's first instance so later commands see the current instance list. Several
 * tests end by requiring model_CheckLogic to report no messages.
 */
#include "fixture.h"

#include "editor/gatecmd.h"
#include "model/check.h"
#include "model/connections.h"
#include "model/gatekinds.h"
#include "model/instances.h"
#include "modelfiles/selection.h"

#include <cstring>

namespace editor_test {
namespace {

using namespace editor;

// Each test starts with MAIN shown in a sheet window and the template document in edit view.
class GateCommands : public EditorFixture {
protected:
  model::LogicRecord* logic = nullptr;
  WorksheetWindowData* w = nullptr;
  // The order matters: current must be set before the prompt hook is installed, because the hook
  // reads it.
  void SetUp() override {
    EditorFixture::SetUp();
    current = &host;
    logic = showLogic("MAIN");
    w = sheet();
    model::TemplateDocument->EditView = 1;
    // The hook is a captureless lambda, so it cannot capture this; it reaches the host through the
    // static pointer instead.
    engineHooks().pf_PromptInt = [](const std::string& title, int& value) {
      return answerInt(title, value);
    };
  }
  // This is a static inline member so the captureless prompt hook can reach the host.
  static inline HeadlessHost* current = nullptr;
  static bool answerInt(const std::string& title, int& value) { return current->promptInt(title, value); }
  // Returns the model checker's messages for MAIN; an empty vector means the logic is consistent.
  std::vector<std::string> check() { return model::model_CheckLogic(*logic); }
  // Counts the gates by walking the singly linked list from FirstGate.
  int count() {
    int n = 0;
    for (model::GateRecord* g = logic->FirstGate; g; g = g->Next) ++n;
    return n;
  }
};

TEST_F(GateCommands, TextStoreKeepsHeightAndTextInEveryInstance) {
  model::GateRecord* t = make(logic, model::kKindText, 100, 100);
  ASSERT_NE(t, nullptr);
  std::string text(20, 'x');
  ASSERT_TRUE(scr_SetTextGateText(t, 14, text));
  // For 20 characters, 16 + 8 × (20 div 8 + 1) = 16 + 24 = 40 bytes, which is 5 rows of 8,
  // matching 20 / 8 + 3.
  EXPECT_EQ(t->ExtraCount, 20 / 8 + 3) << "16 + 8 x (n div 8 + 1) bytes";
  int height = 0;
  EXPECT_EQ(model::gt_GateText(t, &height), text);
  EXPECT_EQ(height, 14);
  model::GateInstance* gi = model::inst_Parallel(logic, logic->FirstInstance, t);
  ASSERT_NE(gi, nullptr);
  ASSERT_NE(gi->ExtraValues, nullptr);
  // The parallel instance must hold a byte-for-byte copy of the gate's ExtraCount × 8 bytes, so
  // the text reaches every instance.
  EXPECT_EQ(std::memcmp(gi->ExtraValues, t->Extra, std::size_t(t->ExtraCount) * 8), 0);
  // The limit and a shorter text after a longer one.
  ASSERT_TRUE(scr_SetTextGateText(t, 12, std::string(40000, 'y')));
  // A 40000-character text is cut to kTextGateLimit rather than refused.
  EXPECT_EQ(model::gt_GateText(t).size(), kTextGateLimit);
  ASSERT_TRUE(scr_SetTextGateText(t, 12, "ab"));
  EXPECT_EQ(model::gt_GateText(t), "ab");
  // Only text gates accept a text; storing into an AND gate returns false.
  EXPECT_FALSE(scr_SetTextGateText(make(logic, model::kKindAnd, 200, 200), 12, "no"));
  EXPECT_EQ(check(), std::vector<std::string>{});
}

TEST_F(GateCommands, ModelTextDialogGoesThroughTheStore) {
  model::GateRecord* t = make(logic, model::kKindText, 100, 100);
  // Queues an accepted answer for the shell's text dialog, which gt_GateNameText consumes.
  shellFake.texts.push_back({true, "hello world"});
  ASSERT_TRUE(model::gt_GateNameText(logic, t));
  EXPECT_EQ(model::gt_GateText(t), "hello world");
}

TEST_F(GateCommands, LibraryGateByNameIsPlacedAtThePoint) {
  model::CurrentDocument = model::TemplateDocument;
  // The gate is asked for at 102,61 but ends at 100,60, so the placement moves the point rather
  // than using it unchanged.
  EXPECT_EQ(fn_InsertLibraryGate("And", true, 102, 61), 1);
  model::GateRecord* g = model::TemplateDocument->CurrentGate;
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Kind, model::kKindAnd);
  EXPECT_EQ(g->X, 100);
  EXPECT_EQ(g->Y, 60);
  EXPECT_EQ(fn_InsertLibraryGate("NoSuchGate", true, 0, 0), 0);
  // An empty name with the second argument false still returns 1, but no gate is added; count()
  // stays 1.
  EXPECT_EQ(fn_InsertLibraryGate("", false, 500, 500), 1) << "no gate under the point";
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(check(), std::vector<std::string>{});
}

TEST_F(GateCommands, RemoveAtAPointDeletesOrIdles) {
  make(logic, model::kKindAnd, 100, 100);
  model::CurrentDocument = model::TemplateDocument;
  // With state 2 set, a click on an empty spot still succeeds, resets the state to 0 and deletes
  // nothing.
  setEditorState(2);
  EXPECT_TRUE(fn_RemoveGateAt(400, 400));
  EXPECT_EQ(editorState(), 0u);
  EXPECT_EQ(count(), 1);
  EXPECT_TRUE(fn_RemoveGateAt(110, 110));
  EXPECT_EQ(count(), 0);
}

// Kinds that keep their place in the order whatever is answered.
TEST_F(GateCommands, GateNumberMovesOnlyCountedGates) {
  model::GateRecord* a = make(logic, model::kKindAnd, 100, 100);
  model::GateRecord* b = make(logic, model::kKindOr, 200, 100);
  model::GateRecord* c = make(logic, model::kKindExor, 300, 100);
  model::CurrentDocument = model::TemplateDocument;
  // Answering 1 to the number prompt moves c to the head of the gate list.
  host.intAnswers = {1};
  EXPECT_TRUE(fn_SetGateNumberAt(c->X + 5, c->Y + 5));
  EXPECT_EQ(logic->FirstGate, c);
  // Answering 0 leaves the order as it is.
  host.intAnswers = {0};
  EXPECT_TRUE(fn_SetGateNumberAt(a->X + 5, a->Y + 5));
  EXPECT_EQ(logic->FirstGate, c) << "number 0 changes nothing";
  (void)b;
  // Each of these kinds is created, asked for number 1, and must leave the gate order exactly as
  // before.
  for (std::uint8_t kind : {model::kKindInput, model::kKindOutput, model::kKindParamVariation, model::kKindText,
                            model::kKindDefineMarker, model::kKindDisableLogic}) {
    model::GateRecord* k = nullptr;
    model::CurrentDocument = model::TemplateDocument;
    // Param.-Variation and Disable-Logic gates are created attached to a; any kind whose creation
    // fails is skipped.
    if (!model::ge_CreateGateAsked(logic, kind, nullptr, kind == model::kKindParamVariation ||
                                                            kind == model::kKindDisableLogic ? a : nullptr,
                                   500, 300, k) || !k)
      continue;
    model::EditInstances(*model::TemplateDocument) = logic->FirstInstance;
    std::vector<model::GateRecord*> before;
    for (model::GateRecord* g = logic->FirstGate; g; g = g->Next) before.push_back(g);
    host.intAnswers = {1};
    EXPECT_TRUE(fn_SetGateNumber(k, 1)) << int(kind);
    std::vector<model::GateRecord*> after;
    for (model::GateRecord* g = logic->FirstGate; g; g = g->Next) after.push_back(g);
    EXPECT_EQ(before, after) << "kind " << int(kind) << " keeps its place";
    model::ge_DeleteGate(logic, k);
    model::EditInstances(*model::TemplateDocument) = logic->FirstInstance;
  }
  EXPECT_EQ(check(), std::vector<std::string>{});
}

TEST_F(GateCommands, ReplacingRefusesStartAndMarkers) {
  model::GateRecord* a = make(logic, model::kKindAnd, 100, 100);
  model::CurrentDocument = model::TemplateDocument;
  // Editing at an AND gate returns 1 and adds a gate, so count() goes to 2; at an empty spot it
  // returns 1 and changes nothing.
  EXPECT_EQ(fn_EditGateAt(a->X + 5, a->Y + 5), 1);
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(fn_EditGateAt(600, 600), 1);
  EXPECT_EQ(count(), 2);
  model::GateRecord* s = make(logic, model::kKindStart, 300, 300);
  ASSERT_NE(s, nullptr);
  model::CurrentDocument = model::TemplateDocument;
  // A Start gate is refused: the result is 0 and no gate is added.
  EXPECT_EQ(fn_EditGateAt(s->X + 5, s->Y + 5), 0);
  EXPECT_EQ(count(), 3);
  int x = 100;
  for (std::uint8_t kind : {model::kKindMarker, model::kKindDefineMarker}) {
    model::GateRecord* m = nullptr;
    model::CurrentDocument = model::TemplateDocument;
    // Queues the marker's name for the shell's text dialog, made distinct by the kind's number.
    shellFake.texts.push_back({true, "M" + std::to_string(kind)});
    if (!model::ge_CreateGateAsked(logic, kind, nullptr, nullptr, x, 400, m) || !m) continue;
    model::EditInstances(*model::TemplateDocument) = logic->FirstInstance;
    int before = count();
    model::CurrentDocument = model::TemplateDocument;
    // Markers and define-markers are refused like Start gates.
    EXPECT_EQ(fn_EditGateAt(m->X + 2, m->Y + 2), 0) << int(kind);
    EXPECT_EQ(count(), before);
    x += 200;
  }
}

// Function-Addgate picks through the block dialog, asked with its preview;
// a cancelled dialog makes nothing.
TEST_F(GateCommands, AddGateTakesTheBlockDialogsChoice) {
  model::CurrentDocument = model::TemplateDocument;
  host.blockPicks.answers = {"And"};
  EXPECT_EQ(fn_AddGate(), 1);
  // A successful pick leaves the editor in state 9 with the new AND as the current gate.
  EXPECT_EQ(editorState(), 9u);
  ASSERT_NE(model::TemplateDocument->CurrentGate, nullptr);
  EXPECT_EQ(model::TemplateDocument->CurrentGate->Kind, model::kKindAnd);
  setEditorState(0);
  // The special answer "<cancel>" makes the dialog fail, so fn_AddGate returns 0 and creates
  // nothing.
  host.blockPicks.answers = {"<cancel>"};
  EXPECT_EQ(fn_AddGate(), 0);
  EXPECT_EQ(count(), 1);
  // Both picks were asked with the preview shown, and afterwards the global preview flag is 0
  // again.
  EXPECT_EQ(host.blockPicks.withPreview, (std::vector<bool>{true, true}));
  EXPECT_EQ(modelfiles::SelectFlags.preview, 0) << "the preview flag is the pick's only";
}

// A name typed under "Standard" is a built-in kind, with or without its "%",
// even when a subprogram of the project is called the same; under a module
// the module is searched ("Projekt" the project's own), and a built-in
// kind's name is no entry there.
TEST_F(GateCommands, AddGateLooksANameWithoutModuleUpInTheKindTable) {
  model::CurrentDocument = model::TemplateDocument;
  // A subprogram called Counter lets the test show that a plain name still resolves to the
  // built-in kind.
  ASSERT_NE(model::ge_NewLogic("Counter"), nullptr);
  struct Case { const char* answer; std::uint8_t kind; };
  for (const Case& c : {Case{"Counter", model::kKindCounter}, Case{"Projekt/Counter", model::kKindCall},
                        Case{"%Counter", model::kKindCounter}}) {
    SCOPED_TRACE(c.answer);
    host.blockPicks.answers = {c.answer};
    // Queues an integer for any creation question the chosen kind asks.
    host.intAnswers = {2};
    ASSERT_EQ(fn_AddGate(), 1);
    model::GateRecord* g = model::TemplateDocument->CurrentGate;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Kind, c.kind);
    model::ge_DeleteGate(logic, g);
    model::EditInstances(*model::TemplateDocument) = logic->FirstInstance;
    setEditorState(0);
  }
  // A built-in name under the project module and a module that does not exist both give 0.
  for (const char* unknown : {"Projekt/And", "Elsewhere/Counter"}) {
    host.blockPicks.answers = {unknown};
    EXPECT_EQ(fn_AddGate(), 0) << unknown;
  }
}

TEST_F(GateCommands, PortWithOpenTypeEndsReal) {
  model::CurrentDocument = model::TemplateDocument;
  for (std::uint8_t kind : {model::kKindInput, model::kKindOutput}) {
    model::CreateParams p;
    p.kind = kind;
    // An Input has one output and no inputs; an Output has one input and no outputs.
    p.inputCount = kind == model::kKindInput ? 0 : 1;
    p.outputCount = kind == model::kKindInput ? 1 : 0;
    p.extraCount = 1;
    p.inputType = p.outputType = model::kTypeOpen;
    p.portName = kind == model::kKindInput ? "IN1" : "OUT1";
    // Both ports are placed with their pin type open and are expected to end as REAL with flag bit
    // 1 set.
    ASSERT_TRUE(de_PlaceGateAt(p, nullptr, nullptr, 100, kind == model::kKindInput ? 100 : 300, false));
    model::GateRecord* g = model::TemplateDocument->CurrentGate;
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->Kind, kind);
    EXPECT_EQ(kind == model::kKindInput ? g->Outputs[0].Type : g->Inputs[0].Type, model::kTypeReal);
    EXPECT_TRUE(g->Flags & 1) << "the REAL port is switched to its connected form";
  }
  EXPECT_EQ(check(), std::vector<std::string>{});
}

TEST_F(GateCommands, AddGateAsksThePortDialog) {
  model::CurrentDocument = model::TemplateDocument;
  host.blockPicks.answers = {"Input"};
  // Queues an accepted port dialog answer named IN1, which fn_AddGate uses as the port's name.
  shellFake.ports.push_back({true, "IN1", 7});
  ASSERT_EQ(fn_AddGate(), 1);
  model::GateRecord* g = model::TemplateDocument->CurrentGate;
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Kind, model::kKindInput);
  EXPECT_EQ(model::gt_PortName(g), "IN1");
  EXPECT_EQ(editorState(), 9u);
}

TEST(ToggleConnect, OnlyPortGates) {
  // No logic is given: an AND gate is refused, while an Input gate sets bit 0 of Flags on true and
  // clears it on false.
  model::GateRecord g{};
  g.Kind = model::kKindAnd;
  EXPECT_FALSE(model::ge_ToggleConnect(nullptr, &g, true));
  g.Kind = model::kKindInput;
  EXPECT_TRUE(model::ge_ToggleConnect(nullptr, &g, true));
  EXPECT_EQ(g.Flags & 1, 1);
  EXPECT_TRUE(model::ge_ToggleConnect(nullptr, &g, false));
  EXPECT_EQ(g.Flags & 1, 0);
}

} // namespace
} // namespace editor_test
