// Ports of a called subprogram changed by every road a user takes (a port
// dropped from the toolbox on a free spot or onto a gate, placed by Insert
// Block, dragged on the subprogram's face): the calls are made again for the new face, and
// every gate of the calling logic keeps its number and its place in the
// execution order; no number is taken up on the way. A block dropped from the
// toolbox goes where Insert Block puts it, and a block made again by the
// input-count tool keeps its place.
#include "script_fixture.h"

#include "editor/documents.h"
#include "editor/gateactions.h"
#include "editor/tables.h"
#include "recorder/faceedit.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace editor_test {
namespace {

using namespace editor;

class SubPorts : public ScriptFixture {
protected:
  model::LogicRecord* sub = nullptr;

  // SUB with the inputs X, Y, a Square and the output Q; MAIN calls it twice
  // between other gates, so that the calls' places in the order show.
  void build() {
    sub = model::ge_NewLogic("SUB");
    model::GateRecord* x = add(sub, "%STD", "Input", 20, 40);
    model::GateRecord* y = add(sub, "%STD", "Input", 20, 120);
    model::GateRecord* sq = addStdGate(sub, "Square", 120, 120);
    model::GateRecord* q = add(sub, "%STD", "Output", 260, 120);
    model::gt_SetPortName(sub, x, "X");
    model::gt_SetPortName(sub, y, "Y");
    model::gt_SetPortName(sub, q, "Q");
    wire(sub, sq, 1, y, 1);
    wire(sub, q, 1, sq, 1);
    model::GateRecord* k = addStdGate(main, "Ana.-Constant", 60, 60);
    model::GateRecord* c1 = add(main, "", "SUB", 300, 60, -1);
    addStdGate(main, "And", 60, 200);
    add(main, "", "SUB", 300, 260, -1);
    addStdGate(main, "Summation", 60, 400);
    wire(main, c1, 2, k, 1);
    // A gap in MAIN's numbers, as a deletion leaves one.
    model::ge_DeleteGate(main, addStdGate(main, "Or", 600, 600));
  }
  static std::vector<std::pair<int, int>> numbers(const model::LogicRecord* l) {
    std::vector<std::pair<int, int>> out;   // kind, number in list order
    for (const model::GateRecord* g = l->FirstGate; g; g = g->Next) out.emplace_back(g->Kind, g->GateNumber);
    return out;
  }
  void showSub(WorksheetWindowData*) {
    model::EditLogic(*model::TemplateDocument) = sub;
    model::EditInstances(*model::TemplateDocument) = sub->FirstInstance;
  }
  // A drag of the port row k in SUB's face editor to the sheet point.
  void dragOnFace(bool input, unsigned k, int toX, int toY) {
    model::DocumentRecord* face = doc_NewWindowDocument(*model::TemplateDocument);
    ASSERT_NE(face, nullptr);
    face->MacroLevel = 1;
    face->LevelLogics[1] = sub;
    face->LevelInstances[1] = sub->FirstInstance;
    WorksheetWindowData* w = host.newWindow(kKindFaceEditor, face);
    ScriptRunner run(host, w);
    const model::PortRow& r = (input ? sub->InputPorts : sub->OutputPorts)[k];
    const int x = rec::kFaceX + r.X, y = rec::kFaceY + r.Y;
    run.run("msg 1027\ndown " + std::to_string(x) + " " + std::to_string(y) + "\nup " + std::to_string(toX) + " " +
            std::to_string(toY) + "\n");
    model::CurrentDocument = model::TemplateDocument;
  }
};

// Each road changes SUB's ports; MAIN's gates keep their numbers and order,
// its counter stays, and the calls show the new face.
TEST_F(SubPorts, EveryRoadKeepsTheCallingLogicsNumbersOrderAndCounter) {
  struct Road {
    const char* name;
    std::function<void()> change;
    int inputs;   // the calls' inputs after it
  };
  const Road roads[] = {
      {"a port dropped on a free spot",
       [this] { scr_DropService(window, "%STD", "Input", 60, 300, 1); }, 3},
      // Onto a gate the port is not placed (it would hide the gate): the
      // calls stay as they were, numbers and all.
      {"a port dropped onto a gate",
       [this] { scr_DropService(window, "%STD", "Input", 130, 130, 1); }, 2},
      {"a port placed by Insert Block",
       [this] {
         host.blockPicks.answers = {"Input"};
         shellFake.ports = {{true, "V5", 0}};
         ScriptRunner run(host, window);
         ASSERT_EQ(run.dispatch(kMsgCommand, 237), 4);
         ASSERT_TRUE(run.run("move 60 300\ndown\nup\n"));
       },
       3},
      {"a port dragged on the face",
       [this] {
         // Q from the right edge to the bottom edge of the box.
         dragOnFace(false, 0, rec::kFaceX + 10, rec::kFaceY + sub->Height + 10);
       },
       2},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    TearDown();
    SetUp();
    build();
    const auto before = numbers(main);
    const std::uint16_t counter = main->GateCounter;
    const model::PortRow q = sub->OutputPorts[0];
    showSub(window);
    road.change();
    model::EditLogic(*model::TemplateDocument) = main;
    model::EditInstances(*model::TemplateDocument) = main->FirstInstance;
    EXPECT_EQ(numbers(main), before);
    EXPECT_EQ(main->GateCounter, counter) << "no number taken up";
    int calls = 0;
    for (const model::GateRecord* g = main->FirstGate; g; g = g->Next)
      if (g->Kind == model::kKindCall) {
        ++calls;
        EXPECT_EQ(g->InputCount, road.inputs);
      }
    EXPECT_EQ(calls, 2);
    if (std::string(road.name) == "a port dragged on the face") {
      EXPECT_NE(sub->OutputPorts[0].Slot, q.Slot) << "the port moved";
    }
    expectSound();
  }
}

// A call moved above or left of the sheet's edge is made again on the sheet
// (where a placement puts it): it is found there and keeps its number and its
// place in the order.
TEST_F(SubPorts, ACallBeyondTheSheetsEdgeKeepsItsNumber) {
  build();
  model::GateRecord* call = nullptr;
  for (model::GateRecord* g = main->FirstGate; g && !call; g = g->Next)
    if (g->Kind == model::kKindCall) call = g;
  ASSERT_NE(call, nullptr);
  ASSERT_TRUE(model::ge_MoveGateRedraw(main, call, -45, -35));
  const auto before = numbers(main);
  const std::uint16_t counter = main->GateCounter;
  showSub(window);
  ASSERT_NE(scr_DropService(window, "%STD", "Input", 60, 300, 1), nullptr);
  model::EditLogic(*model::TemplateDocument) = main;
  model::EditInstances(*model::TemplateDocument) = main->FirstInstance;
  EXPECT_EQ(numbers(main), before);
  EXPECT_EQ(main->GateCounter, counter) << "no number taken up";
  expectSound();
}

// A wire in the subprogram that gives an output port another type gives the
// calls' pins that type: what a call's pin feeds takes it too, or loses its
// connection (with the incompatibility message) when it cannot.
TEST_F(SubPorts, ACallsPinsFollowAPortsNewType) {
  sub = model::ge_NewLogic("SUB");
  model::GateRecord* p = add(sub, "%STD", "Output", 260, 120);
  model::GateRecord* bin = addStdGate(sub, "Bin.-Constant", 60, 60);
  model::GateRecord* dig = addStdGate(sub, "Dig.-Constant", 60, 200);
  model::gt_SetPortName(sub, p, "P");
  p->Inputs[0].Type = model::kTypeOpen;   // a port of open type takes the type of what feeds it
  wire(sub, p, 1, bin, 1);
  ASSERT_EQ(p->Inputs[0].Type, model::kTypeBinary);
  model::GateRecord* call = add(main, "", "SUB", 300, 60, -1);
  model::GateRecord* gate = addStdGate(main, "And", 500, 60);
  model::GateRecord* lamp = addStdGate(main, "Bin.-Indicator", 500, 200);
  ASSERT_TRUE(call && gate && lamp);
  ASSERT_EQ(call->Outputs[0].Type, model::kTypeBinary);
  wire(main, gate, 1, call, 1);
  wire(main, lamp, 1, call, 1);
  // In SUB the port is fed by the digital constant now.
  model::CurrentDocument = model::TemplateDocument;
  ASSERT_TRUE(model::ge_ConnectPin(sub, p, 1, true));
  ASSERT_TRUE(model::ge_ConnectGates(sub, p, 1, dig, 1, nullptr, nullptr));
  const model::PinSignalType t = p->Inputs[0].Type;
  ASSERT_NE(t, model::kTypeBinary);
  EXPECT_EQ(call->Outputs[0].Type, t);
  EXPECT_EQ(gate->Inputs[0].Source, call) << "the And takes the digital type";
  EXPECT_EQ(gate->Inputs[0].Type, t);
  EXPECT_EQ(lamp->Inputs[0].Source, nullptr) << "a binary lamp cannot show it";
  EXPECT_EQ(std::count(shellFake.calls.begin(), shellFake.calls.end(), "msg 50045"), 1);
  model::CheckOptions calls;
  calls.callsMatchPorts = true;
  EXPECT_EQ(model::model_CheckDocument(*model::TemplateDocument, calls), std::vector<std::string>{});
  expectSound();
}

// A wire drawn in the subprogram gives an output port another type, and the
// calls' pins follow. Where that removes a connection in the calling logic,
// Undo in the subprogram could give back only half of the edit (the calling
// logic is not in its copy): it is not offered, and choosing it changes
// nothing. Where only the calls' free pins changed type, Undo gives all back.
TEST_F(SubPorts, UndoIsOffOnlyWhenASubprogramWireChangedTheCallingLogic) {
  for (const bool lampWired : {true, false}) {
    SCOPED_TRACE(lampWired ? "the call feeds a binary lamp" : "the call feeds nothing");
    TearDown();
    SetUp();
    sub = model::ge_NewLogic("SUB");
    model::GateRecord* p = add(sub, "%STD", "Output", 260, 120);
    model::GateRecord* bin = addStdGate(sub, "Bin.-Constant", 60, 60);
    model::GateRecord* dig = addStdGate(sub, "Dig.-Constant", 60, 200);
    ASSERT_TRUE(p && bin && dig);
    model::gt_SetPortName(sub, p, "P");
    p->Inputs[0].Type = model::kTypeOpen;
    // The port took the binary type from the constant, which feeds it no more.
    wire(sub, p, 1, bin, 1);
    ASSERT_TRUE(model::ge_ConnectPin(sub, p, 1, true));
    ASSERT_EQ(p->Inputs[0].Type, model::kTypeBinary);
    model::GateRecord* call = add(main, "", "SUB", 300, 60, -1);
    model::GateRecord* lamp = addStdGate(main, "Bin.-Indicator", 500, 200);
    ASSERT_TRUE(call && lamp);
    if (lampWired) wire(main, lamp, 1, call, 1);
    showSub(window);
    // The wire from the digital constant to the port, drawn with the mouse.
    std::int16_t x, y;
    std::uint16_t side;
    ASSERT_TRUE(model::gg_OutputPinPos(dig, 1, x, y, side));
    const std::string from = std::to_string(dig->X + x) + " " + std::to_string(dig->Y + y);
    ASSERT_TRUE(model::gg_InputPinPos(p, 1, x, y, side));
    const std::string to = std::to_string(p->X + x) + " " + std::to_string(p->Y + y);
    ctx().mainSlot = ui_TableOfMode(7);
    ScriptRunner run(host, window);
    ASSERT_TRUE(run.run("down " + from + "\ndown " + to + "\n")) << ::testing::PrintToString(run.failures);
    ctx().mainSlot = ui_TableOfMode(3);
    ASSERT_EQ(p->Inputs[0].Source, dig);
    ASSERT_NE(call->Outputs[0].Type, model::kTypeBinary) << "the call's pin follows the port";
    if (lampWired) {
      ASSERT_EQ(lamp->Inputs[0].Source, nullptr) << "a binary lamp cannot show the digital value";
      EXPECT_EQ(model::TemplateDocument->UndoLogic, nullptr);
      EXPECT_FALSE(host.menuEnabled[256]);
      run.run("cmd 256\n");
      EXPECT_EQ(p->Inputs[0].Source, dig) << "Undo changed nothing";
    } else {
      ASSERT_NE(model::TemplateDocument->UndoLogic, nullptr);
      EXPECT_TRUE(host.menuEnabled[256]);
      ASSERT_TRUE(run.run("cmd 256\n"));
      EXPECT_EQ(p->Inputs[0].Source, nullptr);
      EXPECT_EQ(p->Inputs[0].Type, model::kTypeBinary);
      EXPECT_EQ(call->Outputs[0].Type, model::kTypeBinary) << "the call's pin has its type back";
    }
    model::CheckOptions calls;
    calls.callsMatchPorts = true;
    EXPECT_EQ(model::model_CheckDocument(*model::TemplateDocument, calls), std::vector<std::string>{});
    expectSound();
  }
}

// A call's pin keeps its port's type whatever the road: an And of open width
// copied with the call while the port was open and pasted after the port
// became binary, or wired anew to the call, settles to the port's type (the
// rule accepts the open width, and the pin stays the port's), and every check
// of the model holds.
TEST_F(SubPorts, ACallsPinsKeepThePortsTypeWhenWiredOrPasted) {
  for (const bool paste : {true, false}) {
    SCOPED_TRACE(paste ? "pasted with its And" : "an And wired to it");
    TearDown();
    SetUp();
    sub = model::ge_NewLogic("SUB");
    model::GateRecord* x = add(sub, "%STD", "Input", 20, 40);
    model::GateRecord* lamp = addStdGate(sub, "Bin.-Indicator", 120, 40);
    ASSERT_TRUE(x && lamp);
    model::gt_SetPortName(sub, x, "X");
    x->Outputs[0].Type = model::kTypeOpen;   // an open port takes the type of what it feeds
    dragOnFace(true, 0, rec::kFaceX, rec::kFaceY + 20);   // X on the left edge of the face
    model::GateRecord* call = add(main, "", "SUB", 300, 60, -1);
    model::GateRecord* a = addStdGate(main, "And", 100, 60);
    ASSERT_TRUE(call && a);
    ScriptRunner run(host, window);
    if (paste) {
      wire(main, call, 1, a, 1);
      ASSERT_EQ(call->Inputs[0].Type, a->Outputs[0].Type) << "the open port's call takes the And's width";
      std::string steps;
      for (model::GateRecord* g : {a, call}) {
        std::int16_t bx, by, bw, bh;
        model::gg_GateBox(g, bx, by, bw, bh, false);
        const std::string at = std::to_string(bx + bw / 2) + " " + std::to_string(by + bh / 2);
        steps += "down " + at + " ctrl\nup " + at + " ctrl\n";
      }
      ASSERT_TRUE(run.run(steps + "cmd 373\n")) << ::testing::PrintToString(run.failures);
    }
    showSub(window);
    wire(sub, lamp, 1, x, 1);
    ASSERT_EQ(x->Outputs[0].Type, model::kTypeBinary) << "the port took the lamp's type";
    ASSERT_EQ(call->Inputs[0].Type, model::kTypeBinary);
    model::EditLogic(*model::TemplateDocument) = main;
    model::EditInstances(*model::TemplateDocument) = main->FirstInstance;
    if (paste) {
      ASSERT_TRUE(run.run("cmd 374\nmove 300 300\ndown 300 300\nup 300 300\n")) << ::testing::PrintToString(run.failures);
    } else {
      std::int16_t px, py;
      std::uint16_t side;
      ASSERT_TRUE(model::gg_OutputPinPos(a, 1, px, py, side));
      const std::string from = std::to_string(a->X + px) + " " + std::to_string(a->Y + py);
      ASSERT_TRUE(model::gg_InputPinPos(call, 1, px, py, side));
      const std::string to = std::to_string(call->X + px) + " " + std::to_string(call->Y + py);
      ctx().mainSlot = ui_TableOfMode(7);
      ASSERT_TRUE(run.run("down " + from + "\ndown " + to + "\n")) << ::testing::PrintToString(run.failures);
      ctx().mainSlot = ui_TableOfMode(3);
    }
    int calls = 0, wired = 0;
    for (model::GateRecord* g = main->FirstGate; g; g = g->Next)
      if (g->Kind == model::kKindCall) {
        ++calls;
        EXPECT_EQ(g->Inputs[0].Type, model::kTypeBinary);
        if (model::GateRecord* s = g->Inputs[0].Source) {
          ++wired;
          EXPECT_EQ(s->Kind, a->Kind);
        }
      }
    EXPECT_EQ(calls, paste ? 2 : 1);
    EXPECT_EQ(wired, calls) << "every call is fed by its And";
    model::CheckOptions every;
    every.wiresAtPins = every.branchesOnParents = every.wiresStraight = every.callsMatchPorts = true;
    EXPECT_EQ(model::model_CheckDocument(*model::TemplateDocument, every), std::vector<std::string>{});
    expectSound();
  }
}

// A port dropped after a gate was moved in the subprogram: Undo cannot give
// the copy back into the changed gate set; it gives nothing wrong back (the
// new port feeds nothing) and is off, as after Insert Block.
TEST_F(SubPorts, UndoAfterAPortDropGivesNothingWrongBack) {
  sub = model::ge_NewLogic("SUB");
  model::GateRecord* x = add(sub, "%STD", "Input", 20, 40);
  model::GateRecord* s1 = addStdGate(sub, "Square", 120, 40);
  addStdGate(sub, "Square", 120, 160);
  model::GateRecord* q = add(sub, "%STD", "Output", 260, 40);
  model::gt_SetPortName(sub, x, "X");
  model::gt_SetPortName(sub, q, "Q");
  wire(sub, s1, 1, x, 1);
  wire(sub, q, 1, s1, 1);
  add(main, "", "SUB", 300, 60, -1);
  showSub(window);
  std::int16_t bx, by, bw, bh;
  model::gg_GateBox(s1, bx, by, bw, bh, false);
  const std::string at = std::to_string(bx + bw / 2) + " " + std::to_string(by + bh / 2);
  const std::string to = std::to_string(bx + bw / 2) + " " + std::to_string(by + bh / 2 + 60);
  ScriptRunner run(host, window);
  ASSERT_TRUE(run.run("down " + at + "\nmove " + to + "\nup " + to + "\n"));
  ASSERT_NE(model::TemplateDocument->UndoLogic, nullptr) << "the move can be undone";
  model::GateRecord* p = scr_DropService(window, "%STD", "Input", 40, 300, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(model::TemplateDocument->UndoLogic, nullptr);
  EXPECT_FALSE(host.menuEnabled[256]);
  run.run("cmd 256\n");
  EXPECT_NE(q->Inputs[0].Source, p) << "the new port feeds nothing";
  expectSound();
}

// A call's output whose port is not placed on the face feeds two gates: the
// wire out of the pin goes to the gate later in the order, a branch of it to
// the earlier one. A port dropped into the subprogram makes the call again
// from its wiring: the net keeps a wire that starts on the pin, and every
// branch starts on a wire of the net.
TEST_F(SubPorts, ANetOfAPortOffTheFaceStaysWholeWhenTheCallIsMadeAgain) {
  sub = model::ge_NewLogic("SUB");
  model::GateRecord* sq = addStdGate(sub, "Square", 120, 120);
  model::GateRecord* q = add(sub, "%STD", "Output", 260, 120);
  model::gt_SetPortName(sub, q, "Q");
  wire(sub, q, 1, sq, 1);
  ASSERT_EQ(sub->OutputPorts[0].Slot, model::kPortSlotUnplaced);
  model::GateRecord* early = addStdGate(main, "Square", 500, 100);
  model::GateRecord* call = add(main, "", "SUB", 400, 300, -1);
  model::GateRecord* late = addStdGate(main, "Square", 500, 500);
  ASSERT_TRUE(early && call && late);
  std::int16_t px, py, ex, ey, lx, ly;
  std::uint16_t side;
  ASSERT_TRUE(model::gg_OutputPinPos(call, 1, px, py, side));
  ASSERT_TRUE(model::gg_InputPinPos(early, 1, ex, ey, side));
  ASSERT_TRUE(model::gg_InputPinPos(late, 1, lx, ly, side));
  const int ox = call->X + px, oy = call->Y + py;
  auto route = [](std::initializer_list<std::pair<int, int>> points) {
    model::WirePoint* w = nullptr;
    for (auto [x, y] : points) EXPECT_TRUE(model::ge_MoveWireEnd(x, y, w, false));
    return w;
  };
  model::CurrentDocument = model::TemplateDocument;
  ASSERT_TRUE(model::ge_ConnectGates(main, late, 1, call, 1, nullptr,
                                     route({{ox, oy}, {450, oy}, {450, late->Y + ly}, {late->X + lx, late->Y + ly}})));
  ASSERT_TRUE(model::ge_ConnectGates(main, early, 1, call, 1, late,
                                     route({{ox + 5, oy}, {ox + 5, early->Y + ey}, {early->X + ex, early->Y + ey}})));
  model::CheckOptions nets;
  nets.wiresAtPins = nets.branchesOnParents = nets.wiresStraight = true;
  ASSERT_EQ(model::model_CheckDocument(*model::TemplateDocument, nets), std::vector<std::string>{});
  showSub(window);
  ASSERT_NE(scr_DropService(window, "%STD", "Input", 60, 300, 1), nullptr);
  call = callInMain();
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(early->Inputs[0].Source, call);
  EXPECT_EQ(late->Inputs[0].Source, call);
  EXPECT_EQ(model::model_CheckDocument(*model::TemplateDocument, nets), std::vector<std::string>{});
  expectSound();
}

// The input-count tool makes a block again: it keeps its number and its
// place in the execution order, a call as well as a block whose type is not
// counted in the order (the flow blocks).
TEST_F(SubPorts, TheInputCountToolKeepsTheBlocksPlace) {
  for (const bool counted : {true, false}) {
    SCOPED_TRACE(counted ? "a call" : "a block of a type not counted");
    TearDown();
    SetUp();
    model::GateRecord* block = nullptr;
    if (counted) {
      build();
      for (model::GateRecord* g = main->FirstGate; g && !block; g = g->Next)
        if (g->Kind == model::kKindCall) block = g;
    } else {
      compiledType("FLOW")->Flags |= model::kTypeNotCounted;
      addStdGate(main, "Ana.-Constant", 60, 60);
      block = add(main, "LIB", "FLOW", 300, 60, -1);
      addStdGate(main, "And", 60, 200);
      addStdGate(main, "Summation", 60, 400);
    }
    ASSERT_NE(block, nullptr);
    ASSERT_NE(block->Next, nullptr);
    const auto before = numbers(main);
    setEditorState(12);
    model::CurrentDocument = model::TemplateDocument;
    EXPECT_TRUE(ws_RebuildAfterInputCount(block->X + 5, block->Y + 5));
    EXPECT_EQ(numbers(main), before);
    expectSound();
  }
}

} // namespace
} // namespace editor_test
