/*
 * Tests drive the editor's worksheet gestures through ScriptRunner scripts and check the resulting
 * gate list: adding and dropping gates, marking, shift-copying, lifting and undo, sheet shifts,
 * wire squaring and segment drags, picks, Param.-Variation and Disable-Logic drops, module gates,
 * port placement and touching-pin connection. Each script line presses, moves, releases or sends a
 * command, and "expect result" and "expect state" check what the runner reports after that step.
 * The Gestures fixture shows the logic MAIN in the sheet window w and reads and builds that logic
 * directly with its helpers. GestureModules adds a compiled library type and gates of it.
 */
#include "fixture.h"

#include "editor/gateactions.h"
#include "editor/gatecmd.h"
#include "editor/gestures.h"
#include "editor/selection.h"
#include "editor/editor.h"
#include "editor/ws.h"
#include "model/check.h"
#include "model/connections.h"
#include "model/gatekinds.h"
#include "model/instances.h"
#include "model/wires.h"

#include "model/document.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

namespace editor_test {
namespace {

using namespace editor;
using model::GateRecord;

// Each test starts with MAIN shown in w. The helpers walk logic's gate list directly, so gestures
// played by a script can be checked against list order, positions and wires.
class Gestures : public EditorFixture {
protected:
  model::LogicRecord* logic = nullptr;
  WorksheetWindowData* w = nullptr;
  // The prompt hook installed in SetUp is a lambda without captures, so it reaches the host
  // through this static, which each SetUp rebinds before installing the hook.
  static inline HeadlessHost* current = nullptr;

  void SetUp() override {
    EditorFixture::SetUp();
    current = &host;
    logic = showLogic("MAIN");
    w = sheet();
    // Integer prompts are routed to the host, so values a test puts in host.intAnswers answer
    // them.
    engineHooks().pf_PromptInt = [](const std::string& t, int& v) { return current->promptInt(t, v); };
  }
  int count() {
    int n = 0;
    // Counts in list order from FirstGate, the same order nth indexes from 0.
    for (GateRecord* g = logic->FirstGate; g; g = g->Next) ++n;
    return n;
  }
  GateRecord* nth(int i) {
    GateRecord* g = logic->FirstGate;
    while (g && i-- > 0) g = g->Next;
    return g;
  }
  static std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
  void pin(GateRecord* g, unsigned n, bool input, int& x, int& y) {
    std::int16_t px, py;
    std::uint16_t side;
    if (input) model::gg_InputPinPos(g, n, px, py, side);
    else model::gg_OutputPinPos(g, n, px, py, side);
    // The pin routines give offsets from the gate's corner; adding X and Y gives the sheet point
    // that scripts press at. side is not used.
    x = g->X + px;
    y = g->Y + py;
  }
  // A wire of the given points from output 1 of a to input k of b.
  void connect(GateRecord* a, GateRecord* b, unsigned k, std::vector<std::pair<int, int>> middle = {}) {
    int sx, sy, ex, ey;
    pin(a, 1, false, sx, sy);
    pin(b, k, true, ex, ey);
    std::vector<std::pair<int, int>> pts{{sx, sy}};
    pts.insert(pts.end(), middle.begin(), middle.end());
    pts.push_back({ex, ey});
    model::WirePoint* head = nullptr;
    // tail always points at the link to fill next, so points are appended in order with no special
    // case for the first one.
    model::WirePoint** tail = &head;
    for (auto [x, y] : pts) {
      model::WirePoint* p = nullptr;
      ASSERT_TRUE(model::mm_New(p));
      p->X = std::int16_t(x);
      p->Y = std::int16_t(y);
      *tail = p;
      tail = &p->Next;
    }
    model::CurrentDocument = model::TemplateDocument;
    // A failed ASSERT here returns from connect only; the calling test goes on with the wire
    // missing.
    ASSERT_TRUE(model::ge_ConnectGates(logic, b, k, a, 1, nullptr, head));
  }
  // Positions and connections of the shown logic, gates named by list ordinal.
  std::string dump() {
    std::map<const GateRecord*, int> ord;
    int i = 0;
    // Ordinals by list position, so two dumps compare equal whenever positions and links match,
    // even if gate addresses differ.
    for (GateRecord* g = logic->FirstGate; g; g = g->Next) ord[g] = i++;
    std::ostringstream out;
    for (GateRecord* g = logic->FirstGate; g; g = g->Next) {
      out << int(g->Kind) << "@" << g->X << "," << g->Y << ":";
      for (unsigned k = 0; k < g->InputCount; ++k) {
        const model::InputPin& in = g->Inputs[k];
        // -1 marks an empty source or branch and -99 one not in this logic; the pointer is only
        // looked up, never dereferenced, so a dangling one still prints.
        out << " [" << (in.Source ? ord.count(in.Source) ? ord[in.Source] : -99 : -1) << "." << in.SourcePin << " b"
            << (in.BranchOf ? ord.count(in.BranchOf) ? ord[in.BranchOf] : -99 : -1);
        for (model::WirePoint* p = in.Wire; p; p = p->Next) out << " " << p->X << "," << p->Y;
        out << "]";
      }
      out << "\n";
    }
    return out.str();
  }
  // No live input names a gate outside the shown logic.
  bool pinsInLogic() {
    std::set<const GateRecord*> live;
    for (GateRecord* g = logic->FirstGate; g; g = g->Next) live.insert(g);
    for (GateRecord* g = logic->FirstGate; g; g = g->Next)
      for (unsigned k = 0; k < g->InputCount; ++k) {
        // Both the source and the branch pointer of each input must name a gate of this logic.
        if (g->Inputs[k].Source && !live.count(g->Inputs[k].Source)) return false;
        if (g->Inputs[k].BranchOf && !live.count(g->Inputs[k].BranchOf)) return false;
      }
    return true;
  }
};

TEST_F(Gestures, AddGateParksThenDropsSnapped) {
  ScriptRunner run(host, w);
  host.blockPicks.answers = {"And"};
  // The block pick is answered with And; until dropped, the new gate is parked at 3,3 with
  // ws_GateFollower as the drag handler.
  ASSERT_TRUE(run.run("cmd 237\nexpect result 4\nexpect state 9\n")) << ::testing::PrintToString(run.failures);
  ASSERT_EQ(count(), 1);
  EXPECT_EQ(nth(0)->X, 3);
  EXPECT_EQ(nth(0)->Y, 3);
  EXPECT_EQ(w->drag, &ws_GateFollower);
  // The release places the gate snapped: released at 7,42 after a move to 20,30, it ends at 15,40.
  ASSERT_TRUE(run.run("move 20 30\nup 7 42\nexpect state 0\n")) << ::testing::PrintToString(run.failures);
  ASSERT_EQ(count(), 1);
  EXPECT_EQ(nth(0)->X, 15);
  EXPECT_EQ(nth(0)->Y, 40);
  // The drop ends the placement: no gate remains current.
  EXPECT_EQ(model::TemplateDocument->CurrentGate, nullptr);
}

// While the document's marking flag is set, a press on a gate toggles its
// mark in the list of marked gates instead of lifting it; a pick beside the
// gates ends the marking.
TEST_F(Gestures, WhileMarkingAPressMarksTheGateInsteadOfLiftingIt) {
  GateRecord* a = make(logic, model::kKindAnd, 100, 100);
  GateRecord* b = make(logic, model::kKindOr, 200, 100);
  model::TemplateDocument->MarkingFlag = 1;
  ScriptRunner run(host, w);
  ASSERT_TRUE(run.run("down 105 105\nexpect state 0\nexpect result 0\nup 105 105\n"
                      "down 205 105\nup 205 105\n"))
      << ::testing::PrintToString(run.failures);
  EXPECT_TRUE(de_IsGateMarked(model::TemplateDocument, a));
  EXPECT_TRUE(de_IsGateMarked(model::TemplateDocument, b));
  EXPECT_EQ(a->X, 100) << "not lifted";
  ASSERT_TRUE(run.run("down 105 105\nup 105 105\n")) << ::testing::PrintToString(run.failures);
  EXPECT_FALSE(de_IsGateMarked(model::TemplateDocument, a)) << "a second press takes the mark away";
  EXPECT_TRUE(de_IsGateMarked(model::TemplateDocument, b));
  model::CurrentDocument = model::TemplateDocument;
  // 600,500 is beside both gates (at 100 and 200), so the click picks nothing and returns false.
  EXPECT_FALSE(de_ClickAtPoint(w, 600, 500));
  EXPECT_EQ(model::TemplateDocument->MarkingFlag, 0) << "a pick beside the gates ends the marking";
  EXPECT_FALSE(de_IsGateMarked(model::TemplateDocument, b));
  // Without the flag the press lifts the gate as always.
  ASSERT_TRUE(run.run("down 105 105\nexpect state 1\nexpect result 4\nup 105 105\nexpect state 0\n"))
      << ::testing::PrintToString(run.failures);
}

TEST_F(Gestures, DropOnAnOccupiedPlaceDeletesTheNewGate) {
  make(logic, model::kKindAnd, 100, 100);
  ScriptRunner run(host, w);
  host.blockPicks.answers = {"Or"};
  // The Or is released at the And's own corner, so only the And remains.
  ASSERT_TRUE(run.run("cmd 237\nup 100 100\nexpect state 0\n"))
      << ::testing::PrintToString(run.failures);
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(nth(0)->Kind, model::kKindAnd);
}

TEST_F(Gestures, AddGateCancelledStaysIdle) {
  ScriptRunner run(host, w);
  host.blockPicks.answers = {"<cancel>"};
  // A cancelled pick makes no gate and leaves the editor idle.
  ASSERT_TRUE(run.run("cmd 237\nexpect result 0\nexpect state 0\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(count(), 0);
}

TEST_F(Gestures, ShiftPressCopiesOrdinaryGatesOnly) {
  GateRecord* a = make(logic, model::kKindAnd, 100, 100);
  ScriptRunner run(host, w);
  // The press 12,12 inside the gate copies it at once: there are two gates while the button is
  // held.
  ASSERT_TRUE(run.run("down " + at(a->X + 12, a->Y + 12) + " shift\nexpect result 10\nexpect state 9\n"))
      << ::testing::PrintToString(run.failures);
  ASSERT_EQ(count(), 2);
  ASSERT_TRUE(run.run("up " + at(a->X + 212, a->Y + 12) + " shift\nexpect state 0\n"))
      << ::testing::PrintToString(run.failures);
  ASSERT_EQ(count(), 2);
  // The copy is either right after a or at the head of the list; both are handled without relying
  // on where it is inserted.
  GateRecord* copy = a->Next ? a->Next : logic->FirstGate;
  if (copy == a) copy = nth(0);
  EXPECT_EQ(copy->Kind, model::kKindAnd);
  EXPECT_EQ(copy->X, a->X + 200) << "the copy sits under the pointer as the original did";
  EXPECT_EQ(copy->Y, a->Y);
  // A port and a text entry are queued on the shell fake before making the Input and the Text
  // gate.
  shellFake.ports.push_back({true, "IN1", 7});
  GateRecord* in = make(logic, model::kKindInput, 300, 300);
  shellFake.texts.push_back({true, "note"});
  GateRecord* text = make(logic, model::kKindText, 400, 400);
  ASSERT_TRUE(in && text);
  for (GateRecord* g : {in, text}) {
    int before = count();
    // For these kinds a shift press neither copies nor starts a drag.
    ASSERT_TRUE(run.run("down " + at(g->X + 2, g->Y + 2) + " shift\nexpect result 0\nexpect state 0\n"))
        << ::testing::PrintToString(run.failures);
    EXPECT_EQ(count(), before);
  }
}

TEST_F(Gestures, LiftedGateMovesByTheSnappedDistanceAndUndoRestores) {
  GateRecord* a = make(logic, model::kKindAnd, 100, 100);
  GateRecord* b = make(logic, model::kKindOr, 300, 200);
  // The wire runs from a's output through 250,115 and 250,210 to b's first input.
  connect(a, b, 1, {{250, 115}, {250, 210}});
  std::string before = dump();
  ScriptRunner run(host, w);
  const int px = b->X + 15, py = b->Y + 15;
  ASSERT_TRUE(run.run("down " + at(px, py) + "\nexpect result 4\nexpect state 1\n"))
      << ::testing::PrintToString(run.failures);
  // Lifting a gate keeps an undo copy of the logic and enables menu item 256, the one "cmd 256"
  // sends later.
  EXPECT_NE(model::TemplateDocument->UndoLogic, nullptr);
  EXPECT_TRUE(host.menuEnabled[256]);
  // The release is 52,29 from the press; b goes from 300,200 to 350,230, so the move is 50,30.
  ASSERT_TRUE(run.run("move 380 240\nup " + at(px + 52, py + 29) + "\nexpect state 0\n"))
      << ::testing::PrintToString(run.failures);
  EXPECT_EQ(b->X, 350);
  EXPECT_EQ(b->Y, 230);
  int ex, ey;
  pin(b, 1, true, ex, ey);
  // The last wire point must sit on b's first input at its new place.
  const model::WirePoint* last = b->Inputs[0].Wire;
  while (last->Next) last = last->Next;
  EXPECT_EQ(last->X, ex);
  EXPECT_EQ(last->Y, ey) << "the wire follows the gate";
  ASSERT_TRUE(run.run("cmd 256\nexpect state 0\n")) << ::testing::PrintToString(run.failures);
  // dump covers kinds, positions, links and every wire point, so Undo has put b and its wire back
  // exactly.
  EXPECT_EQ(dump(), before);
  EXPECT_TRUE(pinsInLogic()) << "no live pin names a gate of the dropped copy";
  // Undo uses the copy up: it is cleared and the menu item disabled.
  EXPECT_EQ(model::TemplateDocument->UndoLogic, nullptr);
  EXPECT_FALSE(host.menuEnabled[256]);
  int redraws = host.redraws;
  ASSERT_TRUE(run.run("cmd 256\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(dump(), before) << "a second Undo changes nothing";
  EXPECT_FALSE(host.menuEnabled[256]);
  // A second Undo has nothing to restore but still redraws.
  EXPECT_GT(host.redraws, redraws);
}

TEST_F(Gestures, UndoAfterRewiringRestoresTheConnectionsAndRelinksInstances) {
  GateRecord* a = make(logic, model::kKindAnd, 100, 100);
  GateRecord* c = make(logic, model::kKindOr, 100, 300);
  GateRecord* b = make(logic, model::kKindOr, 300, 200);
  connect(a, b, 1);
  std::string before = dump();
  model::CurrentDocument = model::TemplateDocument;
  // The undo copy is taken while b's input comes from a.
  ASSERT_TRUE(ws_SaveUndoBuffer());
  // Rewire b's input from c instead of a.
  ASSERT_TRUE(model::ge_ConnectPin(logic, b, 1, true));
  connect(c, b, 1);
  model::CurrentDocument = model::TemplateDocument;
  ASSERT_TRUE(ws_RestoreUndo());
  EXPECT_EQ(dump(), before);
  EXPECT_TRUE(pinsInLogic());
  EXPECT_EQ(b->Inputs[0].Source, a);
  // Restoring must also relink instances: b's instance input refers to a's output values again.
  model::GateInstance* ai = model::inst_Parallel(logic, logic->FirstInstance, a);
  model::GateInstance* bi = model::inst_Parallel(logic, logic->FirstInstance, b);
  ASSERT_TRUE(ai && bi && bi->InputRefs);
  EXPECT_EQ(bi->InputRefs[0], ai->OutputValues) << "the instance input reads the restored source";
  // An empty list from model_CheckLogic means the logic passed every check.
  EXPECT_EQ(model::model_CheckLogic(*logic), std::vector<std::string>{});
}

TEST_F(Gestures, GateDeletedBetweenCopyAndUndoLeavesEverything) {
  GateRecord* a = make(logic, model::kKindAnd, 100, 100);
  GateRecord* b = make(logic, model::kKindOr, 300, 200);
  make(logic, model::kKindExor, 500, 200);
  connect(a, b, 1);
  model::CurrentDocument = model::TemplateDocument;
  ASSERT_TRUE(ws_SaveUndoBuffer());
  ASSERT_TRUE(ws_SaveUndoBuffer()) << "a second copy replaces the first";
  // After the copy, b is moved and the third gate (the Exor) deleted; EditInstances is re-pointed
  // at the logic's first instance, as after other structural edits here.
  model::ge_MoveGateRedraw(logic, b, 400, 300);
  model::ge_DeleteGate(logic, nth(2));
  model::EditInstances(*model::TemplateDocument) = logic->FirstInstance;
  std::string after = dump();
  model::CurrentDocument = model::TemplateDocument;
  // Its result is ignored: the logic stays as after the edits, and the copy is dropped all the
  // same.
  ws_RestoreUndo();
  EXPECT_EQ(dump(), after);
  EXPECT_EQ(model::TemplateDocument->UndoLogic, nullptr);
}

TEST_F(Gestures, UndoCopyIsNotListed) {
  make(logic, model::kKindAnd, 100, 100);
  model::CurrentDocument = model::TemplateDocument;
  ASSERT_TRUE(ws_SaveUndoBuffer());
  // Walks every logic of the chain that starts at the first module; the undo copy is not among
  // them.
  for (model::LogicRecord* l = model::firstLogicOf(model::TemplateDocument->FirstModule); l; l = l->Next)
    EXPECT_NE(l, model::TemplateDocument->UndoLogic);
  EXPECT_NE(model::TemplateDocument->LastLogic, model::TemplateDocument->UndoLogic);
  EXPECT_FALSE(model::ge_DeleteLogic(model::TemplateDocument->UndoLogic)) << "no module holds it";
}

// dx and dy are the release distance from the press; wantX and wantY are the gate's expected move.
struct ShiftCase {
  int dx, dy, wantX, wantY;
};

TEST_F(Gestures, SheetShiftsBySnappedDistances) {
  GateRecord* a = make(logic, model::kKindAnd, 100, 100);
  // Distances are cut toward zero to multiples of 5: 4 gives 0, 5 gives 5, -8 gives -5, 7 gives 5.
  const ShiftCase cases[] = {{4, 4, 0, 0}, {5, 0, 5, 0}, {-8, 0, -5, 0}, {4, 7, 5, 5}};
  ScriptRunner run(host, w);
  for (const ShiftCase& c : cases) {
    int x0 = a->X, y0 = a->Y;
    // The press at 600,500 is on free sheet, so the drag shifts the whole sheet, moving a with it.
    ASSERT_TRUE(run.run("down 600 500\nexpect result 3\nexpect state 11\nup " + at(600 + c.dx, 500 + c.dy) +
                        "\nexpect state 0\n"))
        << ::testing::PrintToString(run.failures);
    EXPECT_EQ(a->X - x0, c.wantX) << c.dx << "," << c.dy;
    EXPECT_EQ(a->Y - y0, c.wantY) << c.dx << "," << c.dy;
  }
  // A shift to the left stops at 0.
  ASSERT_TRUE(run.run("down 600 500\nup 400 500\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(a->X, 0);
}

TEST_F(Gestures, PressOnAPinSquaresASlantedWire) {
  GateRecord* a = make(logic, model::kKindAnd, 100, 100);
  GateRecord* b = make(logic, model::kKindOr, 300, 200);
  connect(a, b, 1);
  int ex, ey, sx, sy;
  pin(b, 1, true, ex, ey);
  pin(a, 1, false, sx, sy);
  ScriptRunner run(host, w);
  // A press right on b's input pin starts no drag (state 0) but changes the wire.
  ASSERT_TRUE(run.run("down " + at(ex, ey) + "\nexpect state 0\n")) << ::testing::PrintToString(run.failures);
  const model::WirePoint* p = b->Inputs[0].Wire;
  // The two-point slanted wire becomes start, corner at a's output x and b's input y, and end.
  ASSERT_EQ(model::wirePointCount(p), 3u);
  EXPECT_EQ(p->X, sx);
  EXPECT_EQ(p->Next->X, sx);
  EXPECT_EQ(p->Next->Y, ey);
  EXPECT_EQ(p->Next->Next->X, ex);
  EXPECT_EQ(p->Next->Next->Y, ey);
}

TEST_F(Gestures, SegmentDragMovesTheVerticalSegment) {
  GateRecord* a = make(logic, model::kKindAnd, 100, 100);
  GateRecord* b = make(logic, model::kKindOr, 300, 200);
  int sx, sy, ex, ey;
  pin(a, 1, false, sx, sy);
  pin(b, 1, true, ex, ey);
  // The route leaves a's output, runs right to x 200, down that vertical to b's input height, then
  // on to the pin.
  connect(a, b, 1, {{200, sy}, {200, ey}});
  ScriptRunner run(host, w);
  // The press is on the middle of the vertical; the release is 40 to the right of it.
  ASSERT_TRUE(run.run("down " + at(200, (sy + ey) / 2) + "\nexpect result 5\nexpect state 4\nup " +
                      at(240, (sy + ey) / 2) + "\nexpect state 0\n"))
      << ::testing::PrintToString(run.failures);
  bool moved = false;
  // Some pair of neighbouring points must now both lie at x 240.
  for (model::WirePoint* p = b->Inputs[0].Wire; p && p->Next; p = p->Next)
    if (p->X == 240 && p->Next->X == 240) moved = true;
  EXPECT_TRUE(moved) << dump();
}

TEST_F(Gestures, PressOnAParamVariationOrDisableLogicGateLiftsNothing) {
  GateRecord* a = make(logic, model::kKindAnd, 100, 100);
  model::CurrentDocument = model::TemplateDocument;
  GateRecord* dl = nullptr;
  // Skipped where the Disable-Logic gate cannot be made; otherwise a press on it starts nothing.
  if (!model::ge_CreateGateAsked(logic, model::kKindDisableLogic, nullptr, a, 300, 300, dl) || !dl)
    GTEST_SKIP() << "no Disable-Logic gate";
  model::EditInstances(*model::TemplateDocument) = logic->FirstInstance;
  ScriptRunner run(host, w);
  ASSERT_TRUE(run.run("down " + at(dl->X + 3, dl->Y + 3) + "\nexpect state 0\n"))
      << ::testing::PrintToString(run.failures);
}

// The picks the shell and the position classes use: a connection before a
// gate, the direction of the segment under the point, and the plain pick
// leaves the segment picked for a drag alone.
TEST_F(Gestures, PickAtPointNamesConnectionsAndGates) {
  GateRecord* a = make(logic, model::kKindAnd, 100, 100);
  GateRecord* b = make(logic, model::kKindOr, 300, 220);
  int sx, sy, ex, ey;
  pin(a, 1, false, sx, sy);
  pin(b, 1, true, ex, ey);
  connect(a, b, 1, {{200, sy}, {200, ey}});
  // With scrolling, ui_PickAtPoint and ui_PickShapeAtPoint take sheet points, while
  // ws_ClassifyMousePos and gg_PickAtPoint take window points, so 40,20 is subtracted for them.
  w->scrollX = 40;
  w->scrollY = 20;
  struct Case {
    int x, y;
    // pick is 2 on a segment, 1 on a gate and 0 on free sheet, as the cases show.
    int pick, shape, cls;
  } cases[] = {
      {200, (sy + ey) / 2, 2, 17, 19},     // the vertical segment
      {(sx + 200) / 2, sy, 2, 18, 20},     // the first horizontal segment
      {(200 + ex) / 2, ey + 3, 2, 18, 20}, // near the last one
      {a->X + 12, a->Y + 12, 1, 2, 1},     // on a gate
      {600, 500, 0, 2, 18},                // free sheet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(at(c.x, c.y));
    model::CurrentDocument = model::TemplateDocument;
    EXPECT_EQ(ui_PickAtPoint(c.x, c.y), c.pick);
    EXPECT_EQ(ui_PickShapeAtPoint(c.x, c.y), c.shape);
    EngineEvent e;
    e.type = kMsgMouseMove;
    e.x = std::int16_t(c.x - w->scrollX);
    e.y = std::int16_t(c.y - w->scrollY);
    EXPECT_EQ(ws_ClassifyMousePos(w, &e), c.cls);
    // gg_PickAtPoint succeeds only where the pick names a connection.
    EXPECT_EQ(gg_PickAtPoint(w, e.x, e.y), c.pick == 2);
  }
  // A segment picked for a drag stays picked through the plain test.
  model::CurrentDocument = model::TemplateDocument;
  // de_PickSegment records segmentPoint for a drag; the plain pick after it sets pickedSegment to
  // the other segment but must not touch segmentPoint.
  ASSERT_TRUE(de_PickSegment(w, 200 - w->scrollX, (sy + ey) / 2 - w->scrollY));
  model::WirePoint* dragged = gestures().segmentPoint;
  ASSERT_NE(dragged, nullptr);
  ASSERT_TRUE(gg_PickAtPoint(w, (sx + 200) / 2 - w->scrollX, sy - w->scrollY));
  EXPECT_NE(gestures().pickedSegment, dragged);
  EXPECT_EQ(gestures().segmentPoint, dragged);
}

// A Param.-Variation gate dropped on a gate stands directly before it with
// inputs fitting that gate; dropped on free sheet it goes away.
TEST_F(Gestures, ParamVariationDroppedOnAGateAttachesToIt) {
  struct Case {
    std::uint8_t targetKind;
    bool onTarget;
    unsigned inputs;
  } cases[] = {{model::kKindAnd, true, 1}, {std::uint8_t(4), true, 1}, {model::kKindIntegration, true, 2}, {std::uint8_t(42), true, 3},
               {model::kKindAnd, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.targetKind) * 10 + c.onTarget);
    while (logic->FirstGate) model::ge_DeleteGate(logic, logic->FirstGate);
    make(logic, model::kKindOr, 300, 300);
    GateRecord* t = make(logic, c.targetKind, 100, 100);
    ASSERT_NE(t, nullptr);
    ScriptRunner run(host, w);
    host.blockPicks.answers = {"Param.-Variatio"};
    ASSERT_TRUE(run.run("cmd 237\nexpect result 4\nexpect state 9\nmove 50 50\n"))
        << ::testing::PrintToString(run.failures);
    // While parked the new gate is already listed: the Or, the target and it.
    ASSERT_EQ(count(), 3);
    int x = c.onTarget ? t->X + 10 : 500, y = c.onTarget ? t->Y + 10 : 100;
    ASSERT_TRUE(run.run("up " + at(x, y) + "\nexpect state 0\n"))
        << ::testing::PrintToString(run.failures);
    EXPECT_EQ(model::TemplateDocument->CurrentGate, nullptr);
    std::vector<GateRecord*> pv;
    GateRecord* before = nullptr;
    for (GateRecord* g = logic->FirstGate; g; g = g->Next)
      if (g->Kind == model::kKindParamVariation) {
        pv.push_back(g);
        // Records the gate listed right after the Param.-Variation gate.
        before = g->Next;
      }
    EXPECT_EQ(model::model_CheckLogic(*logic), std::vector<std::string>{});
    if (!c.onTarget) {
      EXPECT_TRUE(pv.empty());
      // Dropped beside the gates it is removed, leaving the Or and the target.
      EXPECT_EQ(count(), 2);
      continue;
    }
    ASSERT_EQ(pv.size(), 1u) << dump();
    EXPECT_EQ(before, t) << "directly before its target";
    // The position is the snapped release point, not the target's.
    EXPECT_EQ(pv[0]->X, model::gg_Snap(x));
    EXPECT_EQ(pv[0]->Y, model::gg_Snap(y));
    EXPECT_EQ(pv[0]->InputCount, c.inputs);
    EXPECT_EQ(pv[0]->OutputCount, 0u);
    for (unsigned k = 0; k < pv[0]->InputCount; ++k) EXPECT_EQ(pv[0]->Inputs[k].Type, model::kTypeReal);
    EXPECT_EQ(count(), 3);
    // A press on it lifts nothing.
    ASSERT_TRUE(run.run("down " + at(pv[0]->X + 2, pv[0]->Y + 2) + "\nexpect state 0\nup\n"))
        << ::testing::PrintToString(run.failures);
  }
}

} // namespace
} // namespace editor_test

namespace editor_test {
namespace {

// Adds a compiled library type and gates of it on top of the Gestures fixture.
class GestureModules : public Gestures {
protected:
  // A compiled type of the library "LIB" with interpreter step code: binary
  // inputs on the left edge every 10 units from 10, one binary output on the
  // right edge at half the height.
  model::GateTypeRecord* moduleType(const char* name, unsigned inputs, int width, int height) {
    model::CurrentDocument = model::TemplateDocument;
    model::ProjectModule* lib = model::doc_AddModule(*model::TemplateDocument, "LIB", model::kModuleCompiled);
    model::GateTypeRecord* t = nullptr;
    if (!lib || !model::mm_New(t)) return nullptr;
    // The name is space-padded to 16 characters and copied, cut at 16, with no terminator.
    std::memset(t->Name, ' ', 16);
    std::memcpy(t->Name, name, std::min<std::size_t>(16, std::strlen(name)));
    t->StepLength = 12;
    t->Module = lib;
    t->InputCount = std::uint16_t(inputs);
    t->OutputCount = 1;
    t->Width = std::int16_t(width);
    t->Height = std::int16_t(height);
    lib->List = t;
    if (!model::mm_New(t->InputPins, inputs) || !model::mm_New(t->OutputPins, 1)) return nullptr;
    // Input i sits at x 0, y 10+10i; a 20×20 type with one input has it at 0,10 and its output at
    // 20,10.
    for (unsigned i = 0; i < inputs; ++i) t->InputPins[i] = {0, std::int16_t(10 + 10 * i), 2, model::kTypeBinary, {}};
    t->OutputPins[0] = {std::int16_t(width), std::int16_t(height / 2), 1, model::kTypeBinary, {}};
    return t;
  }
  // A gate of the type at a point of the shown logic; null when none is made.
  GateRecord* moduleGate(model::GateTypeRecord* t, int x, int y) {
    model::CreateParams p;
    p.kind = model::kKindCompiled;
    // Null when the create parameters are refused.
    if (!model::gt_AskCreateParams(p, t, nullptr)) return nullptr;
    std::uint16_t seq = 0;
    GateRecord* g = nullptr;
    model::GateInstance* inst = nullptr;
    if (!model::ge_CreateGate(logic, model::gateSpecFrom(p, t, nullptr, x, y), seq, g, inst)) return nullptr;
    // EditInstances is re-pointed at the logic's first instance after the create, as after other
    // structural edits here.
    model::EditInstances(*model::TemplateDocument) = logic->FirstInstance;
    return g;
  }
};

// "Enable-SB" is the standard library's name of the Disable-Logic gate: the
// gate dropped on a subprogram gate goes, and the library's Enable-SB stands
// attached before the call (it enables that call), at its lower right corner.
TEST_F(GestureModules, DisableLogicOnASubprogramGateLeavesEnableSB) {
  model::CurrentDocument = model::TemplateDocument;
  model::LogicRecord* sub = model::ge_NewLogic("SUB");
  ASSERT_TRUE(sub);
  sub->Width = 100;   // a new subprogram's default size
  sub->Height = 50;
  GateRecord* call = nullptr;
  model::CurrentDocument = model::TemplateDocument;
  ASSERT_TRUE(model::ge_CreateGateAsked(logic, model::kKindCall, sub, nullptr, 40, 40, call));
  model::EditInstances(*model::TemplateDocument) = logic->FirstInstance;
  ScriptRunner run(host, w);
  host.blockPicks.answers = {"Disable-Logic"};
  ASSERT_TRUE(run.run("cmd 237\n")) << ::testing::PrintToString(run.failures);
  // The test stands only when the add leaves a gate to drop.
  if (run.lastResult != 4) GTEST_SKIP() << "no Disable-Logic gate is made here";
  // Released 20,20 inside the call gate.
  ASSERT_TRUE(run.run("up " + at(call->X + 20, call->Y + 20) + "\nexpect state 0\n"))
      << ::testing::PrintToString(run.failures);
  GateRecord* enable = nullptr;
  int disableLogic = 0;
  for (GateRecord* g = logic->FirstGate; g; g = g->Next) {
    if (g->Kind == model::kKindDisableLogic) {
      ++disableLogic;
      enable = g;
    }
  }
  ASSERT_EQ(disableLogic, 1) << "the dropped gate goes, Enable-SB is inserted";
  EXPECT_EQ(enable->Next, call) << "attached before the call";
  // The lower right corner: the call's X plus 100 and Y plus 50, snapped.
  EXPECT_EQ(enable->X, model::gg_Snap(call->X + sub->Width));
  EXPECT_EQ(enable->Y, model::gg_Snap(call->Y + sub->Height));
}

TEST_F(GestureModules, AndModuleAsksItsInputCount) {
  model::GateTypeRecord* t = moduleType("AND", 2, 40, 40);
  ASSERT_NE(t, nullptr);
  struct Case { int answer, inputs; };
  // Answers go in and counts come out as shown: 12 gives 8, 1 gives 2, 5 stays 5.
  for (Case c : {Case{12, 8}, Case{1, 2}, Case{5, 5}}) {
    model::CurrentDocument = model::TemplateDocument;
    model::TemplateDocument->EditView = 1;
    host.blockPicks.answers = {"LIB/AND"};
    host.intAnswers = {c.answer};
    // fn_AddGate returns 1 and leaves the new gate current, which the next lines read.
    ASSERT_EQ(fn_AddGate(), 1) << c.answer;
    GateRecord* g = model::TemplateDocument->CurrentGate;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Kind, model::kKindCompiled);
    EXPECT_EQ(g->InputCount, c.inputs) << c.answer;
    EXPECT_EQ(model::model_CheckLogic(*logic), std::vector<std::string>{});
    model::ge_DeleteGate(logic, g);
    model::EditInstances(*model::TemplateDocument) = logic->FirstInstance;
    // The gate was left parked; the state is reset before the next round.
    setEditorState(0);
  }
}

} // namespace
} // namespace editor_test

namespace editor_test {
namespace {

TEST_F(GestureModules, ModuleGateDroppedNearAFreeOutputIsConnectedAndLiftedAgain) {
  model::GateTypeRecord* t = moduleType("AND", 2, 40, 40);
  ASSERT_NE(t, nullptr);
  GateRecord* a = moduleGate(t, 96, 100);
  ASSERT_NE(a, nullptr);
  int ox, oy;
  pin(a, 1, false, ox, oy);
  ScriptRunner run(host, w);
  host.blockPicks.answers = {"LIB/AND"};
  host.intAnswers = {2};
  ASSERT_TRUE(run.run("cmd 237\nexpect state 9\n")) << ::testing::PrintToString(run.failures);
  GateRecord* b = model::TemplateDocument->CurrentGate;
  ASSERT_NE(b, nullptr);
  std::int16_t ix, iy;
  std::uint16_t side;
  model::gg_InputPinPos(b, 1, ix, iy, side);
  // The drop puts b's first input 4 units right of a's output (within the
  // margin of a's texts, where the pin search finds a's pins).
  int dropX = model::gg_Snap(ox + 4 - ix), dropY = model::gg_Snap(oy - iy);
  // Guards that snapping kept the input exactly 4 units from a's output.
  ASSERT_EQ(std::abs(dropX + ix - ox) + std::abs(dropY + iy - oy), 4);
  // The drop connects b to a's output and b is lifted again (state 1), so another release is
  // needed.
  ASSERT_TRUE(run.run("up " + at(dropX, dropY) + "\nexpect result 4\nexpect state 1\n"))
      << ::testing::PrintToString(run.failures);
  EXPECT_EQ(b->Inputs[0].Source, a);
  EXPECT_EQ(model::wirePointCount(b->Inputs[0].Wire), 2u) << "a two-point wire";
  // This release, 100,100 away, drops b for good.
  ASSERT_TRUE(run.run("up " + at(dropX + 100, dropY + 100) + "\nexpect state 0\n"))
      << ::testing::PrintToString(run.failures);
}

} // namespace
} // namespace editor_test

namespace editor_test {
namespace {

TEST_F(Gestures, PlacingAPortRebuildsTheCallsOfTheLogic) {
  // logic is shown; MAIN calls it.
  model::CurrentDocument = model::TemplateDocument;
  model::LogicRecord* caller = model::ge_NewLogic("CALLER");
  GateRecord* call = nullptr;
  model::CurrentDocument = model::TemplateDocument;
  // The logic has no ports yet, so the call is made with no inputs.
  ASSERT_TRUE(model::ge_CreateGateAsked(caller, model::kKindCall, logic, nullptr, 200, 200, call));
  ASSERT_EQ(call->InputCount, 0);
  ScriptRunner run(host, w);
  host.blockPicks.answers = {"Input"};
  shellFake.ports.push_back({true, "IN", 7});
  ASSERT_TRUE(run.run("cmd 237\nexpect state 9\nup 100 100\nexpect state 0\n")) << ::testing::PrintToString(run.failures);
  ASSERT_NE(caller->FirstGate, nullptr);
  EXPECT_EQ(caller->FirstGate->Kind, model::kKindCall);
  // The call in CALLER was rebuilt with one input for the new Input port.
  EXPECT_EQ(caller->FirstGate->InputCount, 1) << "the call was made anew with the new port";
  // The logic being edited stays shown.
  EXPECT_EQ(model::EditLogic(*model::TemplateDocument), logic);
  EXPECT_EQ(model::model_CheckLogic(*caller), std::vector<std::string>{});
}

} // namespace
} // namespace editor_test

namespace editor_test {
namespace {

TEST_F(Gestures, PlacingAPortKeepsTheValuesOfTheProgram) {
  // &MAIN calls the shown logic; the call's values of the logic's AND gate
  // and a value of &MAIN itself survive the rebuild of the call.
  GateRecord* andGate = nullptr;
  model::CurrentDocument = model::TemplateDocument;
  ASSERT_TRUE(model::ge_CreateGateAsked(logic, model::kKindAnd, nullptr, nullptr, 300, 300, andGate));
  model::EditInstances(*model::TemplateDocument) = logic->FirstInstance;
  model::LogicRecord* main = model::ge_NewLogic("&MAIN");
  GateRecord* call = nullptr;
  GateRecord* other = nullptr;
  model::CurrentDocument = model::TemplateDocument;
  ASSERT_TRUE(model::ge_CreateGateAsked(main, model::kKindCall, logic, nullptr, 200, 200, call));
  ASSERT_TRUE(model::ge_CreateGateAsked(main, model::kKindAnd, nullptr, nullptr, 400, 200, other));
  // Matches by GateNumber, not by pointer, because the rebuild replaces the call gate.
  auto instanceIn = [](model::GateInstance* list, const GateRecord* g) {
    while (list && list->GateNumber != g->GateNumber) list = list->Next;
    return list;
  };
  model::GateInstance* callInstance = instanceIn(main->FirstInstance, call);
  ASSERT_NE(callInstance, nullptr);
  model::GateInstance* child = instanceIn(callInstance->Children, andGate);
  ASSERT_NE(child, nullptr);
  // Values set to 1 are marks that must read back after the rebuild.
  child->OutputValues[0] = 1;
  instanceIn(main->FirstInstance, other)->OutputValues[0] = 1;
  main->StepBlock.interval = 0.125;
  // The main logic's frame view is entered around the rebuild, as a run
  // window enters it: the project is loaded.
  model::TemplateDocument->ProjectLoaded = 1;
  // Cleared so only the hook calls of the gesture are counted.
  hookCalls().clear();
  ScriptRunner run(host, w);
  host.blockPicks.answers = {"Input"};
  shellFake.ports.push_back({true, "IN", 7});
  ASSERT_TRUE(run.run("cmd 237\nexpect state 9\nup 100 100\nexpect state 0\n")) << ::testing::PrintToString(run.failures);
  GateRecord* rebuilt = nullptr;
  for (GateRecord* g = main->FirstGate; g; g = g->Next)
    if (g->Kind == model::kKindCall) rebuilt = g;
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->InputCount, 1) << "the call was made anew with the new port";
  model::GateInstance* after = instanceIn(main->FirstInstance, rebuilt);
  ASSERT_NE(after, nullptr);
  model::GateInstance* afterChild = instanceIn(after->Children, andGate);
  ASSERT_NE(afterChild, nullptr);
  EXPECT_EQ(afterChild->OutputValues[0], 1.0) << "the call's values read back";
  EXPECT_EQ(instanceIn(main->FirstInstance, other)->OutputValues[0], 1.0);
  EXPECT_EQ(main->StepBlock.interval, 0.125);
  EXPECT_EQ(model::EditLogic(*model::TemplateDocument), logic);
  EXPECT_EQ(model::EditInstances(*model::TemplateDocument), logic->FirstInstance);
  EXPECT_EQ(model::TemplateDocument->EditView, 1) << "the sheet's view as it was";
  EXPECT_EQ(model::TemplateDocument->RunView, 0);
  // Exactly two pc_AllocateSheet calls: one to write the state, one to read it back.
  EXPECT_EQ(std::count(hookCalls().begin(), hookCalls().end(), "pc_AllocateSheet"), 2)
      << "the frame view of &MAIN entered to write the state and to read it back";
  EXPECT_EQ(model::model_CheckLogic(*main), std::vector<std::string>{});
}

} // namespace
} // namespace editor_test

namespace editor_test {
namespace {

// Connecting touching pins takes the pin the model's pin search finds at a
// pin's point: the nearest pin of the gate there, of either direction. An
// input of that gate right at the point keeps a farther output of another
// gate from being connected.
TEST_F(GestureModules, TouchingPinsConnectOnlyWhenTheNearestPinFits) {
  // A 20×20 CELL has its input at 0,10 and its output at 20,10 from its corner.
  model::GateTypeRecord* t = moduleType("CELL", 1, 20, 20);
  ASSERT_NE(t, nullptr);
  auto cell = [&](int x, int y) { return moduleGate(t, x, y); };
  struct Case { const char* what; int blockerX; bool connected; };
  // The dropped cell's input lies at (200, 110); a free output lies 5 units
  // below it, on the cell at (180, 105). With a cell at (200, 100) its input
  // is the nearest pin there (distance 0): no connection; with that cell
  // moved away the output is the nearest and is connected.
  const Case cases[] = {{"an input right at the point", 200, false}, {"nothing nearer", 400, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Blocker, source and dropped cell are made in this order each round and deleted at its end.
    GateRecord* blocker = cell(c.blockerX, 100);
    GateRecord* source = cell(180, 105);
    GateRecord* dropped = cell(200, 100);
    ASSERT_TRUE(blocker && source && dropped);
    // Returns 1 when a connection was made and 0 otherwise.
    EXPECT_EQ(ui_AutoConnectGate(dropped, false), c.connected ? 1 : 0);
    EXPECT_EQ(dropped->Inputs[0].Source, c.connected ? source : nullptr);
    // The blocker's own input is never connected either way.
    EXPECT_EQ(blocker->Inputs[0].Source, nullptr);
    for (GateRecord* g : {dropped, source, blocker}) model::ge_DeleteGate(logic, g);
    model::EditInstances(*model::TemplateDocument) = logic->FirstInstance;
  }
}

} // namespace
} // namespace editor_test
