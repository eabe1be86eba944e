// The gate-face document and rows, the macro tree of a gate parameters
// window and the instance name of a run window.
#include "fixture.h"

#include "display/gdi.h"
#include "display/device.h"
#include "display/recording_device.h"
#include "display/view.h"
#include "editor/context.h"
#include "editor/faceview.h"
#include "editor/gestures.h"
#include "editor/rungate.h"
#include "model/check.h"
#include "model/connections.h"
#include "model/wires.h"
#include "modelfiles/selection.h"
#include "recorder/faceedit.h"
#include "platform/uisink.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace editor_test {
namespace {

using namespace editor;
using model::GateRecord;
using model::LogicRecord;

struct TestWindow : disp::DrawWindow {
  disp::Device* d;
  explicit TestWindow(disp::Device* dev) : d(dev) {}
  disp::Device* beginPaint() override { return d; }
  void endPaint() override {}
  disp::Device* getDc() override { return d; }
  void releaseDc() override {}
};

class FaceView : public EditorFixture {
protected:
  LogicRecord* main = nullptr;
  disp::RecordingDevice dev;
  TestWindow drawWindow{&dev};

  void SetUp() override {
    EditorFixture::SetUp();
    main = showLogic("MAIN");
    model::TemplateDocument->ProjectLoaded = 1;
  }
  void TearDown() override {
    disp::gdi_SetCurrent(nullptr, nullptr);
    disp::gdi_ResetAll();
    rec::fe_FrameDone();
    EditorFixture::TearDown();
  }
  // An Input or Output gate of a logic named as its port (unplaced on the face).
  GateRecord* port(LogicRecord* l, std::uint8_t kind, const char* name) {
    model::CreateParams p;
    p.kind = kind;
    EXPECT_TRUE(model::gt_CreateParamsAnswered(p, nullptr, nullptr, {1}));
    std::uint16_t sequence = 0;
    GateRecord* g = nullptr;
    model::GateInstance* instance = nullptr;
    EXPECT_TRUE(model::ge_CreateGate(l, model::gateSpecFrom(p, nullptr, nullptr, 0, 0), sequence, g, instance));
    EXPECT_TRUE(g && model::gt_SetPortName(l, g, name));
    return g;
  }
  GateRecord* call(LogicRecord* into, LogicRecord* sub, int x, int y) {
    model::CurrentDocument = model::TemplateDocument;
    GateRecord* g = nullptr;
    EXPECT_TRUE(model::ge_CreateGateAsked(into, model::kKindCall, sub, nullptr, x, y, g));
    model::EditInstances(*model::TemplateDocument) = main->FirstInstance;
    return g;
  }
};

TEST_F(FaceView, ParametersWindowShowsTheMacroTreeDepthFirst) {
  LogicRecord* a = model::ge_NewLogic("SUBA");
  LogicRecord* b = model::ge_NewLogic("SUBB");
  LogicRecord* c = model::ge_NewLogic("SUBC");
  call(a, c, 100, 100);
  call(main, a, 100, 100);
  call(main, b, 300, 100);
  make(main, model::kKindAnd, 300, 300);
  WorksheetWindowData* w = host.newWindow(kKindRunSheet2, model::TemplateDocument);
  w->scrollX = 10;
  w->scrollY = 5;
  disp::gdi_ResetAll();
  disp::gdi_SetCurrent(&dev, &drawWindow);
  ScriptRunner run(host, w);
  run.dispatch(kMsgPaint, 0);
  std::vector<std::string> drawn;
  for (const std::string& line : dev.calls)
    if (line.rfind("pictogram", 0) == 0 || line.rfind("text", 0) == 0) drawn.push_back(line);
  const std::vector<std::string> want = {
      "pictogram 3 at 30,35",      "text 60,43 \"MAIN\"",
      "pictogram 1 at 50,55",      "text 80,63 \"SUBA\"",
      "pictogram 1 at 70,75",      "text 100,83 \"SUBC\"",
      "pictogram 1 at 50,95",      "text 80,103 \"SUBB\"",
  };
  EXPECT_EQ(drawn, want);
}

TEST_F(FaceView, GateFaceCommandGivesTheWindowAFaceDocument) {
  WorksheetWindowData* w = sheet();
  ScriptRunner run(host, w);
  EXPECT_TRUE(run.run("cmd 251\nexpect result 1\nexpect kind 0\n")) << ::testing::PrintToString(run.failures);
  model::DocumentRecord* doc = w->document;
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(doc, model::TemplateDocument);
  EXPECT_EQ(doc->ListSwitch4, 1);
  EXPECT_EQ(doc->RunView, 0);
  EXPECT_EQ(doc->UndoLogic, nullptr);
  EXPECT_EQ(w->answer, 1);
}

// The face sheet of 251 shows the subprogram the dialog chose, not the
// logic the template happens to show.
TEST_F(FaceView, GateFaceCommandShowsTheChosenSubprogram) {
  LogicRecord* sub = model::ge_NewLogic("SUBD");
  modelfiles::ls_SetLastChosen("SUBD");
  WorksheetWindowData* w = sheet();
  ScriptRunner run(host, w);
  EXPECT_TRUE(run.run("cmd 251\nexpect result 1\n")) << ::testing::PrintToString(run.failures);
  modelfiles::ls_SetLastChosen("");
  model::DocumentRecord* doc = w->document;
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(doc->MacroLevel, 1);
  EXPECT_EQ(doc->LevelLogics[1], sub);
  EXPECT_EQ(model::TemplateDocument->LevelLogics[model::TemplateDocument->MacroLevel], main) << "the template keeps its view";
}

TEST_F(FaceView, FaceEditorRowsReachTheFaceEditor) {
  LogicRecord* sub = model::ge_NewLogic("SUBF");
  model::DocumentRecord* doc = doc_NewWindowDocument(*model::TemplateDocument);
  ASSERT_NE(doc, nullptr);
  doc->MacroLevel = 1;
  doc->LevelLogics[1] = sub;
  doc->LevelInstances[1] = sub->FirstInstance;
  WorksheetWindowData* w = host.newWindow(kKindFaceEditor, doc);
  ScriptRunner run(host, w);
  EXPECT_TRUE(run.run("msg 1027\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(host.cursor, 14);
  EXPECT_EQ(rec::fe_State().logic, sub) << "the activation sets up the frame of the logic";
  EXPECT_TRUE(run.run("down 250 120\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(rec::fe_State().mouseX, 250);
  EXPECT_EQ(rec::fe_State().mouseY, 120);
  const int invalidations = host.invalidations;
  EXPECT_TRUE(run.run("msg 1028\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(host.invalidations, invalidations + int(host.worksheets().size()));
  EXPECT_TRUE(run.run("cmd 505\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(doc->ListSwitch4, 1);
  run.dispatch(1041, 0);
  EXPECT_EQ(rec::fe_State().mouseX, 1041) << "the message number goes to the face editor";
  EXPECT_EQ(rec::fe_State().mouseY, -999);
}

// The face sheet as the editor paints it: every port of the subprogram
// shows its name - in the lists left of the box while it is not placed
// (beside the marks of inputs at x 30, outputs at x 90), left of the box's edge once placed
// there - under the lists' titles, the program's language strings 10 and
// 11. The other sheets' label switches are as before.
TEST_F(FaceView, TheFaceSheetShowsEveryPortsNameUnderTheListTitles) {
  LogicRecord* sub = model::ge_NewLogic("SUBL");
  ASSERT_TRUE(port(sub, model::kKindInput, "OPEN") && port(sub, model::kKindOutput, "DONE"));
  sub->Width = 60;
  sub->Height = 40;
  host.language[10] = "Ports in";
  host.language[11] = "Ports out";
  model::DocumentRecord* doc = doc_NewWindowDocument(*model::TemplateDocument);
  ASSERT_NE(doc, nullptr);
  doc->MacroLevel = 1;
  doc->LevelLogics[1] = sub;
  doc->LevelInstances[1] = sub->FirstInstance;
  doc->ListSwitch4 = 1;
  WorksheetWindowData* w = host.newWindow(kKindFaceEditor, doc);
  disp::gdi_ResetAll();
  disp::gdi_SetCurrent(&dev, &drawWindow);
  ScriptRunner run(host, w);
  auto textAt = [&](const std::string& text) {
    std::vector<int> xs;
    for (const std::string& line : dev.calls)
      if (line.rfind("text ", 0) == 0 && line.find("\"" + text + "\"") != std::string::npos)
        xs.push_back(std::stoi(line.substr(5)));
    return xs;
  };
  run.dispatch(kMsgPaint, 0);
  EXPECT_EQ(textAt("Ports in"), std::vector<int>{14});
  EXPECT_EQ(textAt("Ports out"), std::vector<int>{78});
  EXPECT_EQ(textAt("OPEN"), std::vector<int>{200 + rec::kUnplacedInputX + 5});
  EXPECT_EQ(textAt("DONE"), std::vector<int>{200 + rec::kUnplacedOutputX + 5});
  // OPEN dragged onto the box's left edge: the face is painted anew, and its
  // name stands left of the edge.
  EXPECT_TRUE(run.run("msg 1027\ndown 30 50\n")) << ::testing::PrintToString(run.failures);
  const int invalidations = host.invalidations;
  ws_DirtyReset();   // nothing left over from the paints
  EXPECT_TRUE(run.run("up 188 98\n")) << ::testing::PrintToString(run.failures);
  ASSERT_EQ(sub->InputPorts[0].Slot, model::kSideLeft);
  EXPECT_GT(host.invalidations, invalidations);
  // The repainted area takes in the port's old place in the list too (40
  // around it, and the 10 of every flush).
  std::string last;
  for (const std::string& line : host.log)
    if (line.rfind("invalidate ", 0) == 0) last = line;
  ASSERT_FALSE(last.empty());
  EXPECT_LE(std::stoi(last.substr(11)), 200 + rec::kUnplacedInputX - 40 - 10) << last;
  dev.clear();
  run.dispatch(kMsgPaint, 0);
  const std::vector<int> open = textAt("OPEN");
  ASSERT_EQ(open.size(), 1u);
  EXPECT_GT(open[0], 147);
  EXPECT_LT(open[0], 190);
  EXPECT_EQ(textAt("DONE"), std::vector<int>{200 + rec::kUnplacedOutputX + 5});
  EXPECT_FALSE(disp::currentView().showLeftPinLabels);
  EXPECT_FALSE(disp::currentView().showPinLabels) << "the I/O-label option is off";
}

// A port of a subprogram in use dragged onto an edge of its face moves the
// pins of every call: the wire from one call's output to the other call's
// input ends on the pin's new place, and the calls keep their wiring.
TEST_F(FaceView, APortMovedOnTheFaceTakesTheCallsWiresAlong) {
  LogicRecord* sub = model::ge_NewLogic("SUBW");
  ASSERT_TRUE(port(sub, model::kKindInput, "OPEN") && port(sub, model::kKindOutput, "DONE"));
  sub->Width = 60;
  sub->Height = 40;
  GateRecord* one = call(main, sub, 200, 100);
  GateRecord* two = call(main, sub, 500, 300);
  ASSERT_TRUE(one && two);
  // A wire from call one's output to call two's input, with a corner.
  auto pinAt = [](GateRecord* g, bool input, int& x, int& y) {
    std::int16_t px, py;
    std::uint16_t side;
    if (input) model::gg_InputPinPos(g, 1, px, py, side);
    else model::gg_OutputPinPos(g, 1, px, py, side);
    x = g->X + px;
    y = g->Y + py;
  };
  int sx, sy, ex, ey;
  pinAt(one, false, sx, sy);
  pinAt(two, true, ex, ey);
  model::WirePoint *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
  ASSERT_TRUE(model::mm_New(a) && model::mm_New(b) && model::mm_New(c) && model::mm_New(d));
  *a = {b, std::int16_t(sx), std::int16_t(sy)};
  *b = {c, std::int16_t(sx + 50), std::int16_t(sy)};
  *c = {d, std::int16_t(sx + 50), std::int16_t(ey)};
  *d = {nullptr, std::int16_t(ex), std::int16_t(ey)};
  model::CurrentDocument = model::TemplateDocument;
  ASSERT_TRUE(model::ge_ConnectGates(main, two, 1, one, 1, nullptr, a));
  model::EditInstances(*model::TemplateDocument) = main->FirstInstance;
  // An undo copy of MAIN, taken before the face changes: the calls are made
  // again, so it no longer matches MAIN's gates and must go.
  ASSERT_TRUE(ws_SaveUndoBuffer());
  ASSERT_NE(model::TemplateDocument->UndoLogic, nullptr);
  // The face of SUBW in its own window; DONE dragged from the list of
  // outputs onto the box's top edge.
  model::DocumentRecord* doc = doc_NewWindowDocument(*model::TemplateDocument);
  ASSERT_NE(doc, nullptr);
  doc->MacroLevel = 1;
  doc->LevelLogics[1] = sub;
  doc->LevelInstances[1] = sub->FirstInstance;
  doc->ListSwitch4 = 1;
  WorksheetWindowData* w = host.newWindow(kKindFaceEditor, doc);
  ScriptRunner run(host, w);
  EXPECT_TRUE(run.run("msg 1027\ndown 90 50\nup 228 66\n")) << ::testing::PrintToString(run.failures);
  ASSERT_EQ(sub->OutputPorts[0].Slot, model::kSideTop) << "the port is on the top edge";
  EXPECT_EQ(model::TemplateDocument->UndoLogic, nullptr) << "no Undo into the calls as they were";
  // The calls as they are now (made again or not), the wire between them.
  std::vector<GateRecord*> calls;
  for (GateRecord* g = main->FirstGate; g; g = g->Next)
    if (g->Kind == model::kKindCall) calls.push_back(g);
  ASSERT_EQ(calls.size(), 2u);
  GateRecord* fed = nullptr;
  for (GateRecord* g : calls)
    if (g->Inputs[0].Source) fed = g;
  ASSERT_NE(fed, nullptr) << "the calls keep their wire";
  GateRecord* feeding = fed->Inputs[0].Source;
  ASSERT_EQ(feeding->Kind, model::kKindCall);
  int nx, ny, ix, iy;
  pinAt(feeding, false, nx, ny);
  pinAt(fed, true, ix, iy);
  const model::WirePoint* first = fed->Inputs[0].Wire;
  ASSERT_NE(first, nullptr);
  const model::WirePoint* last = first;
  while (last->Next) last = last->Next;
  EXPECT_EQ(first->X, nx) << "the wire starts at the output's new place";
  EXPECT_EQ(first->Y, ny);
  EXPECT_EQ(last->X, ix);
  EXPECT_EQ(last->Y, iy);
  for (const model::WirePoint* p = first; p && p->Next; p = p->Next)
    EXPECT_TRUE(p->X == p->Next->X || p->Y == p->Next->Y) << "no slanted segment";
  model::CurrentDocument = model::TemplateDocument;
  EXPECT_EQ(model::model_CheckLogic(*main), std::vector<std::string>{});
}

// A port of a subprogram in use dragged from the box back into the list of
// ports not on the box (Yes to "The subprogram is being used! Change
// anyway?"): the calls' pin has no place on the box any more, so the wire
// that ran from one call's output there goes, instead of ending in the air
// far from the box; the calls stay and the logic stays sound.
TEST_F(FaceView, APortTakenOffTheFaceTakesTheCallsWiresAtItsPinAway) {
  LogicRecord* sub = model::ge_NewLogic("SUBW");
  ASSERT_TRUE(port(sub, model::kKindInput, "OPEN") && port(sub, model::kKindOutput, "DONE"));
  sub->Width = 60;
  sub->Height = 40;
  // Both ports on the box: OPEN on the left edge, DONE on the top edge.
  sub->InputPorts[0] = model::PortRow{0, 20, model::kSideLeft};
  sub->OutputPorts[0] = model::PortRow{30, 0, model::kSideTop};
  GateRecord* one = call(main, sub, 200, 100);
  GateRecord* two = call(main, sub, 500, 300);
  ASSERT_TRUE(one && two);
  std::int16_t px, py;
  std::uint16_t side;
  ASSERT_TRUE(model::gg_OutputPinPos(one, 1, px, py, side));
  const int sx = one->X + px, sy = one->Y + py;
  ASSERT_TRUE(model::gg_InputPinPos(two, 1, px, py, side));
  const int ex = two->X + px, ey = two->Y + py;
  model::WirePoint *a = nullptr, *b = nullptr, *c = nullptr;
  ASSERT_TRUE(model::mm_New(a) && model::mm_New(b) && model::mm_New(c));
  *a = {b, std::int16_t(sx), std::int16_t(sy)};
  *b = {c, std::int16_t(sx), std::int16_t(ey)};
  *c = {nullptr, std::int16_t(ex), std::int16_t(ey)};
  model::CurrentDocument = model::TemplateDocument;
  ASSERT_TRUE(model::ge_ConnectGates(main, two, 1, one, 1, nullptr, a));
  model::EditInstances(*model::TemplateDocument) = main->FirstInstance;
  model::DocumentRecord* doc = doc_NewWindowDocument(*model::TemplateDocument);
  ASSERT_NE(doc, nullptr);
  doc->MacroLevel = 1;
  doc->LevelLogics[1] = sub;
  doc->LevelInstances[1] = sub->FirstInstance;
  doc->ListSwitch4 = 1;
  WorksheetWindowData* w = host.newWindow(kKindFaceEditor, doc);
  shellFake.boxAnswer = plat::ui::IDYES;
  ScriptRunner run(host, w);
  // DONE's label on the top edge (the box at 200, 80), dropped left of the list line.
  EXPECT_TRUE(run.run("msg 1027\ndown 228 78\nup 50 100\n")) << ::testing::PrintToString(run.failures);
  ASSERT_EQ(sub->OutputPorts[0].Slot, model::kPortSlotUnplaced) << "DONE is off the box";
  EXPECT_EQ(sub->InputPorts[0].Slot, model::kSideLeft) << "OPEN stays";
  int calls = 0;
  for (GateRecord* g = main->FirstGate; g; g = g->Next)
    if (g->Kind == model::kKindCall) {
      ++calls;
      EXPECT_EQ(g->Inputs[0].Source, nullptr) << "no wire from a pin that has no place on the box";
      EXPECT_EQ(g->Inputs[0].Wire, nullptr);
    }
  EXPECT_EQ(calls, 2) << "the calls stay";
  model::CurrentDocument = model::TemplateDocument;
  EXPECT_EQ(model::model_CheckLogic(*main), std::vector<std::string>{});
}

// The face of a subprogram in use made larger at its corner handle (Yes to
// "The subprogram is being used! Change anyway?"): the calls are made again
// with the new box, not deleted: the port on the right edge moves with it and
// the wire from one call's output to the other call's input still joins them,
// from the output's new place.
TEST_F(FaceView, AResizedFaceKeepsTheCallsAndTheirWires) {
  LogicRecord* sub = model::ge_NewLogic("SUBW");
  ASSERT_TRUE(port(sub, model::kKindInput, "OPEN") && port(sub, model::kKindOutput, "DONE"));
  sub->Width = 60;
  sub->Height = 40;
  sub->InputPorts[0] = model::PortRow{0, 20, model::kSideLeft};
  sub->OutputPorts[0] = model::PortRow{60, 20, model::kSideRight};
  GateRecord* one = call(main, sub, 200, 100);
  GateRecord* two = call(main, sub, 500, 300);
  ASSERT_TRUE(one && two);
  std::int16_t px, py;
  std::uint16_t side;
  ASSERT_TRUE(model::gg_OutputPinPos(one, 1, px, py, side));
  const int sx = one->X + px, sy = one->Y + py;
  ASSERT_TRUE(model::gg_InputPinPos(two, 1, px, py, side));
  const int ex = two->X + px, ey = two->Y + py;
  model::WirePoint *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
  ASSERT_TRUE(model::mm_New(a) && model::mm_New(b) && model::mm_New(c) && model::mm_New(d));
  *a = {b, std::int16_t(sx), std::int16_t(sy)};
  *b = {c, std::int16_t(sx + 100), std::int16_t(sy)};
  *c = {d, std::int16_t(sx + 100), std::int16_t(ey)};
  *d = {nullptr, std::int16_t(ex), std::int16_t(ey)};
  model::CurrentDocument = model::TemplateDocument;
  ASSERT_TRUE(model::ge_ConnectGates(main, two, 1, one, 1, nullptr, a));
  model::EditInstances(*model::TemplateDocument) = main->FirstInstance;
  model::DocumentRecord* doc = doc_NewWindowDocument(*model::TemplateDocument);
  ASSERT_NE(doc, nullptr);
  doc->MacroLevel = 1;
  doc->LevelLogics[1] = sub;
  doc->LevelInstances[1] = sub->FirstInstance;
  doc->ListSwitch4 = 1;
  WorksheetWindowData* w = host.newWindow(kKindFaceEditor, doc);
  shellFake.boxAnswer = plat::ui::IDYES;
  shellFake.calls.clear();
  ScriptRunner run(host, w);
  // The corner handle at (260, 120) dragged to (300, 140): 100 x 60.
  EXPECT_TRUE(run.run("msg 1027\ndown 260 120\nup 300 140\n")) << ::testing::PrintToString(run.failures);
  ASSERT_EQ(sub->Width, 100);
  ASSERT_EQ(sub->Height, 60);
  EXPECT_EQ(sub->OutputPorts[0].X, 100) << "DONE moved with the right edge";
  EXPECT_EQ(std::count(shellFake.calls.begin(), shellFake.calls.end(), "msg 40020"), 0)
      << "no call is deleted: " << ::testing::PrintToString(shellFake.calls);
  std::vector<GateRecord*> calls;
  for (GateRecord* g = main->FirstGate; g; g = g->Next)
    if (g->Kind == model::kKindCall) calls.push_back(g);
  ASSERT_EQ(calls.size(), 2u) << "the calls stay";
  GateRecord* fed = nullptr;
  for (GateRecord* g : calls)
    if (g->Inputs[0].Source) fed = g;
  ASSERT_NE(fed, nullptr) << "the calls keep their wire";
  GateRecord* feeding = fed->Inputs[0].Source;
  ASSERT_TRUE(model::gg_OutputPinPos(feeding, 1, px, py, side));
  const model::WirePoint* first = fed->Inputs[0].Wire;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->X, feeding->X + px) << "the wire starts at the output's new place";
  EXPECT_EQ(first->Y, feeding->Y + py);
  model::CurrentDocument = model::TemplateDocument;
  EXPECT_EQ(model::model_CheckLogic(*main), std::vector<std::string>{});
}

// A call of a subprogram on the sheet shows its port names while the
// I/O-label option is on, and the area around each name joins the dirty
// rectangle (a move of the gate repaints its names too).
TEST_F(FaceView, TheIOLabelOptionShowsTheNamesOfACallsPorts) {
  LogicRecord* sub = model::ge_NewLogic("SUBP");
  ASSERT_TRUE(port(sub, model::kKindInput, "LEVEL"));
  sub->InputPorts[0] = model::PortRow{0, 20, model::kSideLeft};   // on the face's left edge
  GateRecord* g = call(main, sub, 300, 200);
  ASSERT_NE(g, nullptr);
  WorksheetWindowData* w = sheet();
  disp::gdi_ResetAll();
  disp::gdi_SetCurrent(&dev, &drawWindow);
  ScriptRunner run(host, w);
  auto shown = [&] {
    for (const std::string& line : dev.calls)
      if (line.rfind("text ", 0) == 0 && line.find("\"LEVEL\"") != std::string::npos) return true;
    return false;
  };
  for (int option : {0, 1}) {
    ctx().options.ioLabels = std::uint8_t(option);
    ws_DirtyReset();
    dev.clear();
    run.dispatch(kMsgPaint, 0);
    EXPECT_EQ(shown(), option == 1) << option;
    EXPECT_EQ(!ctx().dirty.empty && ctx().dirty.left <= g->X - 50, option == 1) << option;
  }
}

TEST_F(FaceView, InstanceNamesNeverOverwriteParameters) {
  // A gate whose instances share its parameters, and a call without a name
  // block: neither is asked for a name, nothing changes.
  GateRecord* g = make(main, model::kKindIntegration, 100, 100);
  LogicRecord* sub = model::ge_NewLogic("SUBN");
  call(main, sub, 300, 100);
  ASSERT_GE(g->ExtraCount, 1u);
  std::vector<double> before(g->Extra, g->Extra + g->ExtraCount);
  model::TemplateDocument->RunView = 1;
  WorksheetWindowData* w = host.newWindow(kKindRunSheet, model::TemplateDocument);
  ui_SelectDocument(w, 1);
  host.textAnswers = {"PUMP1", "PUMP2"};
  ScriptRunner run(host, w);
  EXPECT_TRUE(run.run("down 105 105 right\ndown 305 105 right\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(std::vector<double>(g->Extra, g->Extra + g->ExtraCount), before);
  EXPECT_EQ(host.textAnswers.size(), 2u) << "no name prompt";
}

} // namespace
} // namespace editor_test
