#include "fixture.h"

#include "editor/gateactions.h"
#include "editor/gatecmd.h"
#include "editor/gestures.h"
#include "editor/wiring.h"
#include "model/check.h"
#include "model/connections.h"
#include "model/gatekinds.h"
#include "model/instances.h"
#include "model/wires.h"
#include "model/slotvalue.h"
#include "engine/params.h"

#include <algorithm>
#include <cstring>

namespace editor_test {
namespace {

using namespace editor;
using model::GateRecord;

class GateActions : public EditorFixture {
protected:
  model::LogicRecord* logic = nullptr;
  WorksheetWindowData* w = nullptr;
  // The program's dialogs as the value prompt asks them: each answer is the
  // text entered ("" cancels); the on/off and bit dialogs take it as a number.
  struct Dialogs : engine::ParamDialogs {
    std::deque<std::string> answers;
    std::vector<std::string> asked;   // "bool Binary Value ?", "text Digital Value ? [12]", "message 40017"
    bool next(std::string& a) {
      if (answers.empty()) return false;
      a = answers.front();
      answers.pop_front();
      return !a.empty();
    }
    bool promptReal(const std::string& p, double& v) override {
      asked.push_back("real " + p);
      std::string a;
      if (!next(a)) return false;
      v = std::stod(a);
      return true;
    }
    bool promptInt(const std::string& p, std::int16_t&) override { asked.push_back("int " + p); return false; }
    bool promptBool(const std::string& p, bool& v) override {
      asked.push_back("bool " + p + " [" + (v ? "1" : "0") + "]");
      std::string a;
      if (!next(a)) return false;
      v = a == "1";
      return true;
    }
    bool promptWord(const std::string& p, std::uint16_t& v, int bits) override {
      asked.push_back("bits " + p + " " + std::to_string(bits) + " [" + std::to_string(v) + "]");
      std::string a;
      if (!next(a)) return false;
      v = std::uint16_t(std::stoi(a));
      return true;
    }
    bool promptText(const std::string& p, std::string& v, std::size_t) override {
      asked.push_back("text " + p + " [" + v + "]");
      std::string a;
      if (!next(a)) return false;
      v = a;
      return true;
    }
    void message(int id) override { asked.push_back("message " + std::to_string(id)); }
  };
  static inline Dialogs dialogs;

  void SetUp() override {
    EditorFixture::SetUp();
    logic = showLogic("MAIN");
    w = sheet();
    dialogs = Dialogs{};
    engineHooks().pf_PromptIoValue = [](unsigned type, double& slot) {
      return engine::pf_PromptIoValue(dialogs, type, slot);
    };
  }
  void pin(GateRecord* g, unsigned n, bool input, int& x, int& y) {
    std::int16_t px, py;
    std::uint16_t side;
    if (input) model::gg_InputPinPos(g, n, px, py, side);
    else model::gg_OutputPinPos(g, n, px, py, side);
    x = g->X + px;
    y = g->Y + py;
  }
  void connect(GateRecord* a, unsigned out, GateRecord* b, unsigned k) {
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
    q->Y = std::int16_t(sy);
    model::WirePoint* r = nullptr;
    ASSERT_TRUE(model::mm_New(r));
    q->Next = r;
    q->X = std::int16_t((sx + ex) / 2);
    r->X = std::int16_t(ex);
    r->Y = std::int16_t(ey);
    model::WirePoint* mid = nullptr;
    ASSERT_TRUE(model::mm_New(mid));
    mid->X = q->X;
    mid->Y = std::int16_t(ey);
    q->Next = mid;
    mid->Next = r;
    model::CurrentDocument = model::TemplateDocument;
    ASSERT_TRUE(model::ge_ConnectGates(logic, b, k, a, out, nullptr, p));
  }
  bool called(const std::string& hook) {
    return std::count(hookCalls().begin(), hookCalls().end(), hook) > 0;
  }
  std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
};

struct RightPressCase {
  std::uint8_t kind;
  const char* expectCall;   // shell call or hook that must be seen
};

TEST_F(GateActions, RightPressAsksNameOrParameters) {
  const RightPressCase cases[] = {
      // An Input gate is renamed in the dialog of the calls' inputs, an
      // Output gate in that of their outputs.
      {model::kKindText, "text xName"}, {model::kKindInput, "port Input"},
      {model::kKindOutput, "port Output"}, {model::kKindAnd, "pf_EditBlock"}};
  int x = 100;
  for (const RightPressCase& c : cases) {
    shellFake.ports.push_back({true, "P" + std::to_string(x), 7});
    GateRecord* g = make(logic, c.kind, x, 100);
    ASSERT_NE(g, nullptr);
    shellFake.calls.clear();
    hookCalls().clear();
    ScriptRunner run(host, w);
    ASSERT_TRUE(run.run("down " + at(g->X + 2, g->Y + 2) + " right\n")) << ::testing::PrintToString(run.failures);
    bool seen = called(c.expectCall);
    for (const std::string& s : shellFake.calls) seen |= s.rfind(c.expectCall, 0) == 0;
    EXPECT_TRUE(seen) << int(c.kind) << " " << c.expectCall;
    x += 150;
  }
}

TEST_F(GateActions, UserSubprogramGateOpensOnlyThroughTheSecondHandler) {
  model::CurrentDocument = model::TemplateDocument;
  model::LogicRecord* sub = model::ge_NewLogic("SUB");
  ASSERT_NE(sub, nullptr);
  GateRecord* call = nullptr;
  model::CurrentDocument = model::TemplateDocument;
  ASSERT_TRUE(model::ge_CreateGateAsked(logic, model::kKindCall, sub, nullptr, 200, 200, call));
  model::EditInstances(*model::TemplateDocument) = logic->FirstInstance;
  EXPECT_TRUE(de_IsUserSubprogramGate(call));
  model::ProjectModule* m = model::TemplateDocument->FirstModule;
  char saved[12];
  std::memcpy(saved, m->Name, 12);
  std::memcpy(m->Name, "BAUSTEIN    ", 12);
  EXPECT_FALSE(de_IsUserSubprogramGate(call)) << "the BAUSTEIN module is left alone";
  std::memcpy(m->Name, "fublocks    ", 12);
  EXPECT_FALSE(de_IsUserSubprogramGate(call));
  std::memcpy(m->Name, saved, 12);
}

// One right press opens one dialog: a block of a module that is not
// "BAUSTEIN" or "FUBLOCKS" (a user library, the standard block library) and a
// subprogram open their parameter forms through the chained handler alone; a
// block of "BAUSTEIN" opens its parameter form through the first.
TEST_F(GateActions, RightPressOnABlockOpensOneDialog) {
  static int forms, edits;
  static std::string press;
  engineHooks().pf_OpenForms = [](GateRecord*, model::GateInstance*, bool, bool, int, int, int, int) {
    ++forms;
    return true;
  };
  // The form is told where on the block the press lay (a slider field takes
  // its value from it).
  engineHooks().pf_EditBlock = [](GateRecord*, bool clicked, int dx, int dy) {
    ++edits;
    press = clicked ? std::to_string(dx) + "," + std::to_string(dy) : "none";
    return true;
  };
  struct Case {
    const char* module;
    int forms, edits;
  };
  const Case cases[] = {{"LIB", 1, 0}, {"ZRLFB02", 1, 0}, {"BAUSTEIN", 0, 1}, {nullptr, 1, 0}};
  int x = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module ? c.module : "subprogram");
    GateRecord* g = nullptr;
    model::CurrentDocument = model::TemplateDocument;
    if (c.module) {
      model::ProjectModule* m = model::doc_AddModule(*model::TemplateDocument, c.module, model::kModuleCompiled);
      ASSERT_NE(m, nullptr);
      model::GateTypeRecord* t = nullptr;
      ASSERT_TRUE(model::mm_New(t));
      std::memcpy(t->Name, "BLOCK", 5);
      t->Module = m;
      t->InputCount = 1;
      t->OutputCount = 1;
      t->Width = 40;
      t->Height = 40;
      ASSERT_TRUE(model::mm_New(t->InputPins, 1) && model::mm_New(t->OutputPins, 1));
      t->InputPins[0] = {0, 20, model::kSideLeft, model::kTypeBinary, {}};
      t->OutputPins[0] = {40, 20, model::kSideRight, model::kTypeBinary, {}};
      m->List = t;
      ASSERT_TRUE(model::ge_CreateGateAsked(logic, model::kKindCompiled, t, nullptr, x, 100, g));
    } else {
      model::LogicRecord* sub = model::ge_NewLogic("SUB");
      ASSERT_TRUE(model::ge_CreateGateAsked(logic, model::kKindCall, sub, nullptr, x, 100, g));
    }
    model::EditInstances(*model::TemplateDocument) = logic->FirstInstance;
    forms = edits = 0;
    press.clear();
    ScriptRunner run(host, w);
    ASSERT_TRUE(run.run("down " + at(g->X + 10, g->Y + 12) + " right\n")) << ::testing::PrintToString(run.failures);
    EXPECT_EQ(forms, c.forms);
    EXPECT_EQ(edits, c.edits);
    if (c.edits) {
      EXPECT_EQ(press, "10,12");
    }
    x += 150;
  }
}

TEST_F(GateActions, CtrlRightPressTogglesThePinNegation) {
  GateRecord* a = make(logic, model::kKindAnd, 100, 100);
  int x, y;
  pin(a, 1, true, x, y);
  ScriptRunner run(host, w);
  ASSERT_TRUE(run.run("down " + at(x, y) + " ctrl right\n")) << ::testing::PrintToString(run.failures);
  EXPECT_TRUE(a->Inputs[0].Flags & model::kPinNegated);
  ASSERT_TRUE(run.run("down " + at(x, y) + " ctrl right\n")) << ::testing::PrintToString(run.failures);
  EXPECT_FALSE(a->Inputs[0].Flags & model::kPinNegated);
  GateRecord* s = make(logic, std::uint8_t(25), 300, 100);
  pin(s, 1, true, x, y);
  EXPECT_FALSE(de_TogglePinNegation(x, y)) << "a summation's input is not negated";
}

// Undo right after a negation gives back the pin as it was, and only that:
// a gate moved before keeps its new place (the copy of the move does not
// stand for the negation).
TEST_F(GateActions, UndoAfterANegationGivesBackOnlyThePin) {
  GateRecord* a = make(logic, model::kKindAnd, 100, 100);
  GateRecord* o = make(logic, model::kKindOr, 300, 300);
  ScriptRunner run(host, w);
  ASSERT_TRUE(run.run("down " + at(o->X + 15, o->Y + 15) + "\nmove " + at(o->X + 35, o->Y + 35) + "\nup " +
                      at(o->X + 65, o->Y + 65) + "\n"))
      << ::testing::PrintToString(run.failures);
  const int ox = o->X, oy = o->Y;
  ASSERT_NE(ox, 300) << "the Or moved";
  int x, y;
  pin(a, 1, true, x, y);
  ASSERT_TRUE(run.run("down " + at(x, y) + " ctrl right\n")) << ::testing::PrintToString(run.failures);
  ASSERT_TRUE(a->Inputs[0].Flags & model::kPinNegated);
  EXPECT_TRUE(host.menuEnabled[256]);
  ASSERT_TRUE(run.run("cmd 256\n")) << ::testing::PrintToString(run.failures);
  EXPECT_FALSE(a->Inputs[0].Flags & model::kPinNegated) << "the negation is undone";
  EXPECT_EQ(o->X, ox) << "the move before it stays";
  EXPECT_EQ(o->Y, oy);
}

TEST_F(GateActions, WireAndConnectionRemoval) {
  GateRecord* a = make(logic, model::kKindAnd, 100, 100);
  GateRecord* b = make(logic, model::kKindOr, 300, 200);
  GateRecord* c = make(logic, model::kKindOr, 300, 300);
  connect(a, 1, b, 1);
  model::WirePoint* mid = b->Inputs[0].Wire->Next;
  ctx().mainSlot = ui_TableOfMode(8);
  ScriptRunner run(host, w);
  ASSERT_TRUE(run.run("down " + at(mid->X, mid->Y + 20) + "\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(b->Inputs[0].Source, nullptr) << "the wire through the point is removed";
  connect(a, 1, c, 2);
  int x, y;
  pin(c, 2, true, x, y);
  ASSERT_TRUE(run.run("down " + at(x, y) + " right\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(c->Inputs[1].Source, nullptr) << "the connection of the pin is removed";
  EXPECT_EQ(model::model_CheckLogic(*logic), std::vector<std::string>{});
}

// The value at a connection goes by the pin's signal type through the
// engine's value prompt: the on/off dialog for a binary value, a word of its
// width (a narrow one in the bit dialog, cut to the width; a wide one as a
// number, a text that is none or lies beyond the width refused with 50048
// and asked again), 40017 for a type that has no value; a negated pin shows
// and stores through the mask; Cancel changes nothing.
TEST_F(GateActions, ValuesAtAConnection) {
  GateRecord* a = make(logic, model::kKindAnd, 100, 100);
  GateRecord* b = make(logic, model::kKindOr, 300, 200);
  connect(a, 1, b, 1);
  model::CurrentDocument = model::TemplateDocument;
  int x, y;
  pin(b, 1, true, x, y);
  model::GateInstance* ai = model::inst_Parallel(logic, logic->FirstInstance, a);
  ASSERT_TRUE(ai && ai->OutputValues);
  auto word = [&] { return model::slot_Word(ai->OutputValues); };
  auto type = [&](model::PinSignalType t) { a->Outputs[0].Type = b->Inputs[0].Type = t; };

  type(model::kTypeBinary);
  dialogs.answers = {"1"};
  ASSERT_TRUE(de_EditValueAt(x, y));
  EXPECT_EQ(word(), 1);
  EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"bool Binary Value ? [0]"}));
  // A negated pin shows and stores through the mask.
  b->Inputs[0].Flags |= model::kPinNegated;
  de_NegationMask() = 1;
  dialogs = Dialogs{};
  dialogs.answers = {"1"};
  ASSERT_TRUE(de_EditValueAtN(x, y));
  EXPECT_EQ(word(), 0) << "1 entered on a negated pin stores 0";
  EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"bool Binary Value ? [0]"})) << "1 shown as 0";
  de_NegationMask() = 0xFFFF;
  b->Inputs[0].Flags &= std::uint16_t(~model::kPinNegated);
  // A cancelled prompt changes nothing.
  dialogs = Dialogs{};
  EXPECT_FALSE(de_EditValueAt(x, y));
  EXPECT_EQ(word(), 0);

  // A word of four bits: the bit dialog; what it answers is cut to the width.
  type(4);
  model::slot_SetWord(ai->OutputValues, 0xFFF3);
  dialogs = Dialogs{};
  dialogs.answers = {"200"};
  ASSERT_TRUE(de_EditValueAt(x, y));
  EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"bits Digital Value ? 4 [3]"})) << "offered as wide as it is";
  EXPECT_EQ(word(), 200 & 0xF);
  // Twelve bits: a number up to 4095; text and a number beyond are refused.
  type(12);
  dialogs = Dialogs{};
  dialogs.answers = {"abc", "70000", "4096", "-1", "4095"};
  ASSERT_TRUE(de_EditValueAt(x, y));
  EXPECT_EQ(dialogs.asked,
            (std::vector<std::string>{"text Digital Value ? [8]", "message 50048", "text Digital Value ? [abc]",
                                      "message 50048", "text Digital Value ? [70000]", "message 50048",
                                      "text Digital Value ? [4096]", "message 50048", "text Digital Value ? [-1]"}));
  EXPECT_EQ(word(), 4095);
  dialogs = Dialogs{};
  dialogs.answers = {"abc"};
  EXPECT_FALSE(de_EditValueAt(x, y)) << "refused, then cancelled";
  EXPECT_EQ(word(), 4095);
  // Sixteen bits take the whole word.
  type(16);
  dialogs = Dialogs{};
  dialogs.answers = {"65535"};
  ASSERT_TRUE(de_EditValueAt(x, y));
  EXPECT_EQ(word(), 65535);
  // A word of open width, the open type and a sequence link have no value prompt.
  for (model::PinSignalType t : {model::PinSignalType(17), model::PinSignalType(18), model::PinSignalType(model::kTypeSequence)}) {
    type(t);
    dialogs = Dialogs{};
    dialogs.answers = {"7"};
    EXPECT_FALSE(de_EditValueAt(x, y)) << int(t);
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"message 40017"})) << int(t);
    EXPECT_EQ(word(), 65535) << int(t);
  }
  type(model::kTypeBinary);
}

TEST_F(GateActions, RealAndVectorValuesAreNotEdited) {
  GateRecord* a = make(logic, std::uint8_t(25), 100, 100);
  GateRecord* b = make(logic, std::uint8_t(25), 300, 200);
  connect(a, 1, b, 1);
  if (b->Inputs[0].Type < model::kTypeReal) GTEST_SKIP() << "summation pins are not REAL here";
  int x, y;
  pin(b, 1, true, x, y);
  dialogs.answers = {"5"};
  model::CurrentDocument = model::TemplateDocument;
  EXPECT_FALSE(de_EditValueAt(x, y));
  EXPECT_TRUE(dialogs.asked.empty()) << "no prompt for a REAL or vector value";
}

// Taking up a tool edits nothing: the copy of the last edit stays, and Undo
// (with the tool still in hand) takes that edit back.
TEST_F(GateActions, ToolsKeepTheUndoCopy) {
  GateRecord* g = make(logic, model::kKindAnd, 100, 100);
  model::CurrentDocument = model::TemplateDocument;
  ASSERT_TRUE(ws_SaveUndoBuffer());
  g->X = 160;   // the move the copy was taken for
  ctx().mainSlot = ui_TableOfMode(4);   // the delete tool's table, as the edit mode sets it
  ScriptRunner run(host, w);
  ASSERT_TRUE(run.run("cmd 239\nexpect state 2\n")) << ::testing::PrintToString(run.failures);
  EXPECT_NE(model::TemplateDocument->UndoLogic, nullptr);
  EXPECT_EQ(host.cursor, 11);
  ASSERT_TRUE(run.run("cmd 256\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(g->X, 100) << "Undo put the gate back";
  EXPECT_EQ(model::TemplateDocument->UndoLogic, nullptr);
}

TEST_F(GateActions, DeleteToolRemovesTheGateUnderThePress) {
  GateRecord* a = make(logic, model::kKindAnd, 100, 100);
  make(logic, model::kKindOr, 300, 100);
  ctx().mainSlot = ui_TableOfMode(4);
  ScriptRunner run(host, w);
  ASSERT_TRUE(run.run("cmd 239\ndown " + at(a->X + 15, a->Y + 15) + "\n")) << ::testing::PrintToString(run.failures);
  int n = 0;
  for (GateRecord* g = logic->FirstGate; g; g = g->Next) ++n;
  EXPECT_EQ(n, 1);
}

class WiringRouted : public GateActions {};

TEST_F(WiringRouted, OutputToInputGivesAnAxisParallelConnection) {
  shellFake.route = {1, 6, 1};
  GateRecord* a = make(logic, model::kKindAnd, 100, 100);
  GateRecord* b = make(logic, model::kKindOr, 300, 200);
  ctx().mainSlot = ui_TableOfMode(7);
  int sx, sy, ex, ey;
  pin(a, 1, false, sx, sy);
  pin(b, 1, true, ex, ey);
  ScriptRunner run(host, w);
  ASSERT_TRUE(run.run("down " + at(sx, sy) + "\nexpect state 5\ndown " + at(ex, ey) + "\nexpect state 0\n"))
      << ::testing::PrintToString(run.failures);
  ASSERT_EQ(b->Inputs[0].Source, a);
  model::CheckOptions straight;
  straight.wiresStraight = true;
  EXPECT_EQ(model::model_CheckLogic(*logic, straight), std::vector<std::string>{});
  for (const model::WirePoint* p = b->Inputs[0].Wire; p && p->Next; p = p->Next)
    EXPECT_TRUE(p->X == p->Next->X || p->Y == p->Next->Y);
}

TEST_F(WiringRouted, RightPressOffAnyPinEndsTheWire) {
  shellFake.route = {1, 6, 1};
  GateRecord* a = make(logic, model::kKindAnd, 100, 100);
  make(logic, model::kKindOr, 300, 200);
  ctx().mainSlot = ui_TableOfMode(7);
  int sx, sy;
  pin(a, 1, false, sx, sy);
  ScriptRunner run(host, w);
  ASSERT_TRUE(run.run("down " + at(sx, sy) + "\nexpect state 5\ndown 600 500 right\nexpect state 0\n"))
      << ::testing::PrintToString(run.failures);
  EXPECT_EQ(wiring().points, nullptr);
}

} // namespace
} // namespace editor_test
