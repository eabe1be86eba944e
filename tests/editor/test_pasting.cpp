// Copy and paste at a point as the user gives them (Ctrl+click, Copy, Paste,
// a click): the pasted gates land where clicked, whatever their wires reach,
// and Undo right after the paste takes it back, or is off.
#include "script_fixture.h"

#include "editor/gestures.h"
#include "editor/tables.h"
#include "model/geometry.h"
#include "model/memory.h"
#include "modelfiles/dump.h"

#include <regex>

namespace editor_test {
namespace {

using namespace editor;

class Pasting : public ScriptFixture {
protected:
  static std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
  static std::string dumpWithoutMarks() {
    modelfiles::DumpOptions o;
    o.values = false;
    static const std::regex sel(" sel [0-9]+ [0-9]+");
    return std::regex_replace(modelfiles::mdl_DumpDocument(*model::TemplateDocument, o), sel, "");
  }
  // Ctrl+click on each gate, Copy, Paste and a click at the sheet point.
  void copyPaste(const std::vector<model::GateRecord*>& gates, int x, int y) {
    ScriptRunner run(host, window);
    std::string steps;
    for (model::GateRecord* g : gates) {
      std::int16_t bx, by, bw, bh;
      model::gg_GateBox(g, bx, by, bw, bh, false);
      steps += "down " + at(bx + bw / 2, by + bh / 2) + " ctrl\nup " + at(bx + bw / 2, by + bh / 2) + " ctrl\n";
    }
    steps += "cmd 373\ncmd 374\nmove " + at(x, y) + "\ndown " + at(x, y) + "\nup " + at(x, y) + "\n";
    EXPECT_TRUE(run.run(steps)) << ::testing::PrintToString(run.failures);
  }
  // A Square at (200, 100) fed by a Square at (300, 100) over a wire that
  // runs round to the left of both and above them.
  std::pair<model::GateRecord*, model::GateRecord*> loopBack() {
    model::GateRecord* a = addStdGate(main, "Square", 200, 100);
    model::GateRecord* s = addStdGate(main, "Square", 300, 100);
    std::int16_t ox, oy, ix, iy;
    std::uint16_t side;
    EXPECT_TRUE(model::gg_OutputPinPos(s, 1, ox, oy, side));
    EXPECT_TRUE(model::gg_InputPinPos(a, 1, ix, iy, side));
    const int sx = s->X + ox, sy = s->Y + oy, ex = a->X + ix, ey = a->Y + iy;
    const int pts[][2] = {{sx, sy}, {sx + 30, sy}, {sx + 30, 60}, {150, 60}, {150, ey}, {ex, ey}};
    model::WirePoint* head = nullptr;
    model::WirePoint** tail = &head;
    for (const auto& p : pts) {
      model::WirePoint* w = nullptr;
      EXPECT_TRUE(model::mm_New(w));
      w->X = std::int16_t(p[0]);
      w->Y = std::int16_t(p[1]);
      *tail = w;
      tail = &w->Next;
    }
    model::CurrentDocument = model::TemplateDocument;
    EXPECT_TRUE(model::ge_ConnectGates(main, a, 1, s, 1, nullptr, head));
    return {a, s};
  }
};

// The pasted gates stand to the click as the copied gates stood to their
// box's top left corner: a wire that reached beyond the gates moves nothing.
TEST_F(Pasting, PastedGatesLandWhereClickedWhateverTheirWiresReach) {
  auto [a, s] = loopBack();
  ASSERT_NE(a->Inputs[0].Source, nullptr);
  std::vector<model::GateRecord*> before;
  for (model::GateRecord* g = main->FirstGate; g; g = g->Next) before.push_back(g);
  copyPaste({a, s}, 500, 400);
  std::vector<model::GateRecord*> made;
  for (model::GateRecord* g = main->FirstGate; g; g = g->Next)
    if (std::find(before.begin(), before.end(), g) == before.end()) made.push_back(g);
  ASSERT_EQ(made.size(), 2u);
  int minX = 9999, minY = 9999;
  for (model::GateRecord* g : made) minX = std::min<int>(minX, g->X), minY = std::min<int>(minY, g->Y);
  EXPECT_EQ(minX, 500);
  EXPECT_EQ(minY, 400);
  expectSound();
}

// Undo right after a paste gives back the logic as it was before it; where it
// cannot (the logic is called elsewhere), Undo is off.
TEST_F(Pasting, UndoAfterAPasteTakesItBackOrIsOff) {
  struct Case {
    const char* name;
    bool called;
  };
  for (const Case& c : {Case{"a logic nobody calls", false}, Case{"a called subprogram", true}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    model::LogicRecord* shown = main;
    if (c.called) {
      shown = model::ge_NewLogic("SUB");
      model::gt_SetPortName(shown, add(shown, "%STD", "Input", 20, 40), "X");
      add(main, "", "SUB", 300, 60, -1);
      model::EditLogic(*model::TemplateDocument) = shown;
      model::EditInstances(*model::TemplateDocument) = shown->FirstInstance;
    }
    model::GateRecord* g = addStdGate(shown, "And", 200, 100);
    addStdGate(shown, "Square", 300, 200);
    const std::string before = dumpWithoutMarks();
    copyPaste({g}, 500, 400);
    ASSERT_NE(dumpWithoutMarks(), before) << "pasted";
    ScriptRunner run(host, window);
    if (model::TemplateDocument->UndoLogic) {
      EXPECT_TRUE(host.menuEnabled[256]);
      run.run("cmd 256\n");
      EXPECT_EQ(dumpWithoutMarks(), before) << "Undo takes the paste back";
    } else {
      EXPECT_FALSE(host.menuEnabled[256]) << "no undo copy: Undo is off";
    }
    EXPECT_TRUE(c.called || before == dumpWithoutMarks()) << "an uncalled logic's paste can be undone";
    expectSound();
  }
}


// Blocks of a library pasted into a main sheet ("$" logic) go to the front
// of the execution order as a dropped block does, and keep among themselves
// the order they had where they were copied: a pasted chain runs as the
// chain it copies.
TEST_F(Pasting, PastedBlocksKeepTheirExecutionOrder) {
  std::strcpy(main->Name, "$MAIN");
  compiledType("STEP");
  model::GateRecord* a = add(main, "LIB", "STEP", 100, 100, -1);
  model::GateRecord* b = add(main, "LIB", "STEP", 100, 200, -1);
  model::GateRecord* c = add(main, "LIB", "STEP", 100, 300, -1);
  ASSERT_TRUE(a && b && c);
  // The chain a, b, c in this order of execution.
  std::uint16_t n = 1;
  model::ge_InsertInOrder(main, a, n);
  ASSERT_TRUE(model::ge_PlaceAfter(main, b, a));
  ASSERT_TRUE(model::ge_PlaceAfter(main, c, b));
  wire(main, b, 1, a, 1);
  wire(main, c, 1, b, 1);
  copyPaste({a, b, c}, 400, 100);
  // The pasted gates by their place: y 100, 200, 300 below the click.
  std::vector<int> order;
  for (model::GateRecord* g = main->FirstGate; g; g = g->Next)
    if (g->X >= 400) order.push_back(g->Y);
  EXPECT_EQ(order, (std::vector<int>{100, 200, 300}));
  EXPECT_EQ(main->FirstGate->X, 400) << "the pasted blocks go first";
  expectSound();
}


// A branch whose junction lies 5 units beside a pin on the top of its gate
// (on its parent's first stretch, which leaves the pin sideways), its gate
// before its parent's in the list: pasted, it does not start as a wire of
// its own beside the pin (5 units out is outwards from the pin's side only).
TEST_F(Pasting, ABranchBesideATopPinStaysABranch) {
  auto points = [](std::initializer_list<std::pair<int, int>> pts) {
    model::WirePoint* head = nullptr;
    model::WirePoint** tail = &head;
    for (auto [x, y] : pts) {
      model::WirePoint* w = nullptr;
      EXPECT_TRUE(model::mm_New(w));
      w->X = std::int16_t(x);
      w->Y = std::int16_t(y);
      *tail = w;
      tail = &w->Next;
    }
    return head;
  };
  // A binary constant's output pin lies on the top of its box.
  // The branch's gate b comes before its parent's gate a in the list.
  model::GateRecord* in = addStdGate(main, "Bin.-Constant", 100, 100);
  model::GateRecord* b = addStdGate(main, "And", 300, 300);
  model::GateRecord* a = addStdGate(main, "And", 300, 200);
  ASSERT_TRUE(in && a && b);
  int px, py, ax, ay, bx, by;
  scr_PinPoint(in, 1, false, px, py);
  scr_PinPoint(a, 1, true, ax, ay);
  scr_PinPoint(b, 1, true, bx, by);
  model::CurrentDocument = model::TemplateDocument;
  ASSERT_TRUE(model::ge_ConnectGates(main, a, 1, in, 1, nullptr,
                                     points({{px, py}, {px - 20, py}, {px - 20, ay}, {ax, ay}})));
  ASSERT_TRUE(model::ge_ConnectGates(main, b, 1, in, 1, a, points({{px - 5, py}, {px - 5, by}, {bx, by}})));
  model::CheckOptions net;
  net.wiresAtPins = net.branchesOnParents = net.wiresStraight = true;
  for (const std::string& e : model::model_CheckDocument(*model::TemplateDocument, net)) ADD_FAILURE() << "copied: " << e;
  ScriptRunner run(host, window);
  ASSERT_TRUE(run.run("cmd 370\ncmd 373\ncmd 374\nmove 500 100\ndown 500 100\nup 500 100\n"));
  ASSERT_EQ(count(main), 6);
  // The pasted Ands, in the order of the copied ones (a above b).
  std::vector<model::GateRecord*> ands;
  for (model::GateRecord* g = main->FirstGate; g; g = g->Next)
    if (g != a && g != b && g->Kind == a->Kind) ands.push_back(g);
  ASSERT_EQ(ands.size(), 2u);
  if (ands[0]->Y > ands[1]->Y) std::swap(ands[0], ands[1]);
  model::GateRecord* pastedA = ands[0];
  model::GateRecord* pastedB = ands[1];
  // Fed by the pasted constant, as a branch of the pasted parent or by a
  // wire of its own out of the pin: either way on the net.
  ASSERT_NE(pastedB->Inputs[0].Source, nullptr);
  EXPECT_NE(pastedB->Inputs[0].Source, in);
  EXPECT_EQ(pastedB->Inputs[0].Source, pastedA->Inputs[0].Source);
  for (const std::string& e : model::model_CheckDocument(*model::TemplateDocument, net)) ADD_FAILURE() << e;
  expectSound();
}

// Plain text from another program pasted onto the sheet becomes a Text gate
// that holds the whole text, its lines kept apart; a text longer than a
// script line can carry keeps what fits, never more than the line.
TEST_F(Pasting, PlainTextPastedBecomesATextGateWithTheWholeText) {
  const std::string longLine(1000, 'x');
  struct Case {
    std::string clip, expected;
  };
  const Case cases[] = {
      {"Motor on", "Motor on"},
      {longLine, longLine},
      {"first line\r\n" + longLine + "\r\nlast", "first line\r" + longLine + "\rlast"},
      {std::string(40000, 'y'), std::string(kScriptLineRoom - 21, 'y')},
  };
  for (const Case& c : cases) {
    for (model::GateRecord* g = main->FirstGate; g;) {
      model::GateRecord* next = g->Next;
      model::ge_DeleteGate(main, g);
      g = next;
    }
    clipboard.textData = c.clip;
    ScriptRunner run(host, window);
    ASSERT_TRUE(run.run("cmd 374\nmove 300 200\ndown 300 200\nup 300 200\n")) << ::testing::PrintToString(run.failures);
    ASSERT_EQ(count(main), 1) << c.expected.size();
    ASSERT_EQ(main->FirstGate->Kind, model::kKindText);
    int height = 0;
    const std::string text = model::gt_GateText(main->FirstGate, &height);
    EXPECT_EQ(text.size(), c.expected.size());
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(height, 16);
    expectSound();
  }
}


// A call of a subprogram whose ports are named with a blank ("A B", "Q R"),
// copied with the gates that feed it and that it feeds, is pasted with its
// wires: the script reader drops the blanks of a pin name and still finds
// the pin.
TEST_F(Pasting, APastedCallKeepsTheWiresOfPortsNamedWithABlank) {
  model::LogicRecord* sub = model::ge_NewLogic("SUB");
  model::gt_SetPortName(sub, add(sub, "%STD", "Input", 0, 0, 1), "A B");
  model::gt_SetPortName(sub, add(sub, "%STD", "Output", 200, 0, 1), "Q R");
  model::GateRecord* src = add(main, "%STD", "Input", 100, 100, 1);
  model::GateRecord* call = add(main, "", "SUB", 200, 100, -1);
  model::GateRecord* dst = add(main, "%STD", "Output", 400, 100, 1);
  wire(main, call, 1, src, 1);
  wire(main, dst, 1, call, 1);
  copyPaste({src, call, dst}, 100, 300);
  int calls = 0, fed = 0, feeding = 0;
  for (model::GateRecord* g = main->FirstGate; g; g = g->Next) {
    if (g->Kind == model::kKindCall) {
      ++calls;
      fed += g->Inputs[0].Source != nullptr;
    }
    if (g->Kind == model::kKindOutput && g->Inputs[0].Source && g->Inputs[0].Source->Kind == model::kKindCall) ++feeding;
  }
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(fed, 2) << "the pasted call's input is wired";
  EXPECT_EQ(feeding, 2) << "the pasted call's output is wired";
  expectSound();
}

} // namespace
} // namespace editor_test
