// Selection gestures, group moves, copy, cut, paste and delete through event scripts.
#include "script_fixture.h"

#include <cstdio>

#include "display/gdi.h"
#include "display/recording_device.h"
#include "editor/dragmarker.h"
#include "editor/gestures.h"
#include "editor/selection.h"
#include "editor/tables.h"
#include "editor/wiring.h"
#include "model/gatekinds.h"
#include "model/instances.h"
#include "modelfiles/dump.h"

using namespace editor;
using namespace editor_test;

namespace {

class Selection : public ScriptFixture {
protected:
  ScriptRunner* run = nullptr;
  std::unique_ptr<ScriptRunner> runner;

  void SetUp() override {
    ScriptFixture::SetUp();
    runner = std::make_unique<ScriptRunner>(host, window);
    run = runner.get();
  }
  void TearDown() override {
    sel_SetMemoryProbe(nullptr);
    ScriptFixture::TearDown();
  }
  bool script(const std::string& s) {
    bool ok = run->run(s);
    for (auto& f : run->failures) ADD_FAILURE() << f;
    run->failures.clear();
    return ok;
  }
  model::GateRecord* andGate(int x, int y) { return make(main, model::kKindAnd, x, y); }
  void selectionTable() { ctx().mainSlot = ui_TableOfMode(6); }
};

TEST_F(Selection, CtrlClickTwiceTogglesTheGateWithItsCompanion) {
  model::GateRecord* g = andGate(100, 100);
  model::AttachPlacement = 2;
  model::GateRecord* companion = nullptr;
  ASSERT_TRUE(model::ge_CreateGateAsked(main, model::kKindDisableLogic, nullptr, g, 60, 100, companion));
  model::AttachPlacement = 1;
  ASSERT_EQ(companion->Next, g);
  script(R"(
    down 110 110 ctrl
    up 110 110 ctrl
    expect state 21
    expect mode 6
  )");
  EXPECT_EQ(g->Selected, 1);
  EXPECT_EQ(g->HeldSelected, 1);
  EXPECT_EQ(companion->Selected, 1);
  script(R"(
    down 110 110 ctrl
    up 110 110 ctrl
    expect state 21
  )");
  EXPECT_EQ(g->Selected, 0);
  EXPECT_EQ(companion->Selected, 0);
  EXPECT_EQ(companion->HeldSelected, 0);
}

TEST_F(Selection, ShiftRangeThenASingleGate) {
  model::GateRecord* a = andGate(100, 100);
  model::GateRecord* between = andGate(200, 100);
  model::GateRecord* b = andGate(300, 150);
  model::GateRecord* c = andGate(100, 400);
  selectionTable();
  script(R"(
    down 110 110 shift
    expect state 21
    down 310 160 shift
    up 310 160 shift
    expect state 21
  )");
  EXPECT_EQ(a->Selected + between->Selected + b->Selected, 3);
  EXPECT_EQ(c->Selected, 0);
  script(R"(
    down 110 410 shift
    up 110 410 shift
  )");
  EXPECT_EQ(a->Selected + between->Selected + b->Selected, 0);
  EXPECT_EQ(c->Selected, 1);
}

TEST_F(Selection, ALoneTextGateStaysUnselected) {
  model::GateRecord* t = add(main, "%STD", "Text", 100, 100, -1);
  selectionTable();
  script("down 105 105 shift");
  EXPECT_EQ(t->Selected, 0);
  EXPECT_EQ(editorState(), 0u);
}

TEST_F(Selection, GroupDragMovesByTheSnappedDistance) {
  model::GateRecord* a = andGate(100, 100);
  model::GateRecord* b = andGate(200, 100);
  script(R"(
    cmd 370 ctrl
    expect state 21
    down 110 110
    expect result 4
    move 160 130
    expect state 22
    up 160 130
    expect state 21
  )");
  EXPECT_EQ(a->X, 150);
  EXPECT_EQ(a->Y, 120);
  EXPECT_EQ(b->X, 250);
  EXPECT_EQ(b->Y, 120);
  EXPECT_EQ(a->Selected + b->Selected, 2);
  // A drop on the start point moves nothing.
  script(R"(
    down 160 130
    move 161 131
    up 160 130
    expect state 21
  )");
  EXPECT_EQ(a->X, 150);
}

TEST_F(Selection, CopyAndPasteAtTheMouse) {
  model::GateRecord* in = add(main, "%STD", "Input", 150, 200, 1);
  model::GateRecord* out = add(main, "%STD", "Output", 250, 220, 1);
  wire(main, out, 1, in, 1);
  add(main, "%STD", "Text", 400, 400, -1);
  script(R"(
    down 160 210 ctrl
    up 160 210 ctrl
    down 260 230 ctrl
    up 260 230 ctrl
    expect state 21
    cmd 373 ctrl
    expect result 0
    expect state 21
  )");
  model::LogicRecord* paste = model::PasteDocument->PasteLogic;
  ASSERT_NE(paste, nullptr);
  ASSERT_EQ(count(paste), 2);
  EXPECT_EQ(paste->FirstGate->X, 0);
  EXPECT_EQ(paste->FirstGate->Y, 0);
  EXPECT_EQ(model::PasteDocument->MenuWord, 2);
  ASSERT_TRUE(clipboard.scriptData.has_value());
  EXPECT_NE(clipboard.scriptData->find("addGate(%STD,Input,0,0,1)"), std::string::npos) << *clipboard.scriptData;
  EXPECT_EQ(model::CurrentDocument, model::TemplateDocument);
  EXPECT_EQ(window->document, model::TemplateDocument);

  script(R"(
    cmd 374
    expect state 24
    expect result 4
  )");
  // The drag picture shows the paste logic's gates from the mouse on, their
  // top left corner at it; its wires are routed, and one that runs above the
  // gates moves nothing.
  ASSERT_NE(model::PasteDocument->PasteLogic, nullptr);
  script(R"(
    down 500 300
    expect state 21
    up 500 300
    expect state 21
  )");
  ASSERT_EQ(count(main), 5);
  model::GateRecord* newIn = nth(main, 3);
  model::GateRecord* newOut = nth(main, 4);
  for (model::GateRecord* g = main->FirstGate; g; g = g->Next)
    if (g->X >= 500) (g->Kind == model::kKindInput ? newIn : newOut) = g;
  EXPECT_EQ(newIn->X, 500) << "where the picture showed it";
  EXPECT_EQ(newIn->Y, 300);
  EXPECT_EQ(newOut->X - newIn->X, 100);
  EXPECT_EQ(newOut->Y - newIn->Y, 20);
  EXPECT_EQ(newIn->Selected, 1);
  EXPECT_EQ(newOut->Inputs[0].Source, newIn);
  EXPECT_EQ(in->Selected, 0);
  EXPECT_EQ(model::CurrentDocument, model::TemplateDocument);
}

// Pasting runs the copy's script: every gate it makes ends its run state
// with the extern call reason 3 (a block asks no parameters then), in the
// paste buffer and again on the sheet where the copy lands; none ends as a
// placed gate (reason 2), whose block would open its dialog.
TEST_F(Selection, PastedGatesEndTheirRunStateAsAScriptsGates) {
  model::GateRecord* in = add(main, "%STD", "Input", 150, 200, 1);
  model::GateRecord* out = add(main, "%STD", "Output", 250, 220, 1);
  wire(main, out, 1, in, 1);
  static std::vector<std::pair<model::GateRecord*, int>> ended;
  ended.clear();
  engineHooks().sim_EndGate = [](model::DocumentRecord* d, std::uint16_t reason) {
    ended.emplace_back(d ? d->CurrentGate : nullptr, reason);
  };
  script(R"(
    cmd 370
    cmd 373
    expect result 0
    cmd 374
    expect state 24
    down 500 300
    up 500 300
    expect state 21
  )");
  engineHooks().sim_EndGate = nullptr;
  ASSERT_EQ(count(main), 4);
  std::vector<model::GateRecord*> pasted;
  for (model::GateRecord* g = main->FirstGate; g; g = g->Next)
    if (g != in && g != out) pasted.push_back(g);
  ASSERT_EQ(pasted.size(), 2u);
  for (model::GateRecord* g : pasted)
    EXPECT_EQ(std::count(ended.begin(), ended.end(), std::make_pair(g, 3)), 1) << "each pasted gate once";
  EXPECT_GE(ended.size(), 4u) << "the paste buffer's gates too";
  for (const auto& [gate, reason] : ended) EXPECT_EQ(reason, 3);
}

// Built-in gates (AND, OR) selected with Select All are copied and pasted
// like any other, with the wire between them.
TEST_F(Selection, SelectAllCopyPasteDoublesBuiltInGates) {
  model::GateRecord* a = andGate(100, 100);
  model::GateRecord* o = make(main, model::kKindOr, 200, 100);
  wire(main, o, 1, a, 1);
  script(R"(
    cmd 370
    expect state 21
    cmd 373
    expect result 0
  )");
  ASSERT_NE(model::PasteDocument->PasteLogic, nullptr);
  EXPECT_EQ(count(model::PasteDocument->PasteLogic), 2);
  ASSERT_TRUE(clipboard.scriptData.has_value());
  script(R"(
    cmd 374
    expect state 24
    down 300 400
    up 300 400
    expect state 21
  )");
  ASSERT_EQ(count(main), 4) << *clipboard.scriptData;
  model::GateRecord* newAnd = nullptr;
  model::GateRecord* newOr = nullptr;
  for (model::GateRecord* g = main->FirstGate; g; g = g->Next)
    if (g != a && g != o) (g->Kind == model::kKindAnd ? newAnd : newOr) = g;
  ASSERT_TRUE(newAnd && newOr);
  EXPECT_EQ(newOr->Kind, model::kKindOr);
  EXPECT_EQ(newAnd->X, 300);
  EXPECT_EQ(newAnd->Y, 400);
  EXPECT_EQ(newOr->X, 400);
  EXPECT_EQ(newOr->Inputs[0].Source, newAnd);
  EXPECT_EQ(newAnd->Selected + newOr->Selected, 2);
  EXPECT_EQ(a->Selected + o->Selected, 0);
  expectSound();
}

// A constant copied and pasted shows the value it carries: its output holds
// its parameter at once, as a constant set in its form does.
TEST_F(Selection, APastedConstantPutsItsValueOnItsOutput) {
  model::GateRecord* c = make(main, std::uint8_t(51), 100, 100);   // Ana.-Constant
  ASSERT_NE(c, nullptr);
  ASSERT_GE(c->ExtraCount, 1);
  c->Extra[0] = 2.5;
  model::GateInstance* ci = model::inst_Parallel(main, main->FirstInstance, c);
  ASSERT_TRUE(ci && ci->OutputValues);
  if (ci->ExtraValues && ci->ExtraValues != c->Extra) ci->ExtraValues[0] = 2.5;
  ci->OutputValues[0] = 2.5;
  script("cmd 370\ncmd 373\ncmd 374\ndown 300 400\nup 300 400\n");
  model::GateRecord* pasted = nullptr;
  for (model::GateRecord* g = main->FirstGate; g; g = g->Next)
    if (g != c && g->Kind == 51) pasted = g;
  ASSERT_NE(pasted, nullptr) << (clipboard.scriptData ? *clipboard.scriptData : std::string());
  EXPECT_EQ(pasted->Extra[0], 2.5);
  model::GateInstance* pi = model::inst_Parallel(main, main->FirstInstance, pasted);
  ASSERT_TRUE(pi && pi->OutputValues);
  EXPECT_EQ(pi->OutputValues[0], 2.5) << "the pasted constant shows its value";
  expectSound();
}

TEST_F(Selection, RecursivePasteIsRefused) {
  model::LogicRecord* sub = model::ge_NewLogic("SUB");
  add(sub, "%STD", "Input", 0, 0, 1);
  model::GateRecord* call = add(main, "", "SUB", 100, 100, -1);
  ASSERT_NE(call, nullptr);
  script(R"(
    cmd 370 ctrl
    cmd 373 ctrl
    cmd 371
    expect state 0
  )");
  model::EditLogic(*model::TemplateDocument) = sub;
  model::EditInstances(*model::TemplateDocument) = sub->FirstInstance;
  script(R"(
    cmd 374
    expect state 21
  )");
  EXPECT_NE(std::find(shellFake.calls.begin(), shellFake.calls.end(), "msg 50050"), shellFake.calls.end());
  EXPECT_EQ(count(sub), 1);
  model::EditLogic(*model::TemplateDocument) = main;
}

TEST_F(Selection, CutWithAFailingProbeDeletesNothing) {
  andGate(100, 100);
  sel_SetMemoryProbe([](std::size_t) { return false; });
  script(R"(
    cmd 370 ctrl
    cmd 372 ctrl
    expect result 9
  )");
  EXPECT_EQ(count(main), 1);
  sel_SetMemoryProbe(nullptr);
  script(R"(
    cmd 372 ctrl
    expect result 0
    expect state 0
  )");
  ASSERT_NE(model::PasteDocument->PasteLogic, nullptr);
  EXPECT_EQ(count(model::PasteDocument->PasteLogic), 1);
}

// A copied AND block of a library keeps the input count it was given (of the
// eight its type allows) and the wire of every input; the wires
// the script lays are routed as a script's, whatever the routing option.
TEST_F(Selection, CopyPasteKeepsAnAndBlocksInputsAndWires) {
  model::ProjectModule* lib = model::doc_AddModule(*model::TemplateDocument, "LIB", model::kModuleCompiled);
  model::GateTypeRecord* t = nullptr;
  ASSERT_TRUE(model::mm_New(t));
  std::memcpy(t->Name, "AND             ", 16);
  t->StepLength = 12;
  t->Module = lib;
  t->InputCount = 8;
  t->OutputCount = 1;
  t->Width = 40;
  t->Height = 90;
  ASSERT_TRUE(model::mm_New(t->InputPins, 8) && model::mm_New(t->OutputPins, 1));
  for (int i = 0; i < 8; ++i) {
    t->InputPins[i] = {0, std::int16_t(10 + 10 * i), model::kSideLeft, model::kTypeBinary, {}};
    t->InputPins[i].Carried[0] = char('A' + i);
  }
  t->OutputPins[0] = {40, 20, model::kSideRight, model::kTypeBinary, {}};
  t->OutputPins[0].Carried[0] = 'Q';
  lib->List = t;
  auto block = [&](int inputs, int x, int y) {
    model::CurrentDocument = model::TemplateDocument;
    model::CreateParams p;
    p.kind = model::kKindCompiled;
    EXPECT_TRUE(model::gt_AskCreateParams(p, t, nullptr));
    p.inputCount = std::uint16_t(inputs);
    std::uint16_t seq = 0;
    model::GateRecord* g = nullptr;
    model::GateInstance* inst = nullptr;
    EXPECT_TRUE(model::ge_CreateGate(main, model::gateSpecFrom(p, t, nullptr, x, y), seq, g, inst));
    model::EditInstances(*model::TemplateDocument) = main->FirstInstance;
    return g;
  };
  model::GateRecord* and5 = block(5, 300, 100);
  ASSERT_NE(and5, nullptr);
  ASSERT_EQ(and5->InputCount, 5);
  for (unsigned k = 1; k <= 5; ++k) {
    model::GateRecord* src = block(2, 100, int(100 + 100 * k));
    ASSERT_NE(src, nullptr);
    model::CurrentDocument = model::TemplateDocument;
    ASSERT_TRUE(scr_LayWire(main, and5, k, src, 1)) << and5->Inputs[k - 1].Type << " " << src->Outputs[0].Type;
  }
  static std::vector<std::pair<int, int>> routed;
  routed.clear();
  ctx().routeHook = [](model::WirePoint*&, int joinNet, int interactive) { routed.emplace_back(joinNet, interactive); };
  script(R"(
    cmd 370
    expect state 21
    cmd 373
    expect result 0
    cmd 374
    expect state 24
    down 600 500
    up 600 500
    expect state 21
  )");
  ASSERT_EQ(count(main), 12) << *clipboard.scriptData;
  model::GateRecord* copy = nullptr;
  for (model::GateRecord* g = main->FirstGate; g; g = g->Next)
    if (g->X >= 750 && model::subType(g) == t) copy = g;
  ASSERT_NE(copy, nullptr) << *clipboard.scriptData;
  EXPECT_EQ(copy->InputCount, 5);
  for (unsigned k = 0; k < copy->InputCount; ++k) {
    ASSERT_NE(copy->Inputs[k].Source, nullptr) << "input " << k + 1;
    EXPECT_GE(copy->Inputs[k].Source->X, 600) << "fed by a pasted block";
  }
  EXPECT_FALSE(routed.empty()) << "the pasted wires are routed with routing off";
  for (auto [joinNet, interactive] : routed) {
    EXPECT_EQ(joinNet, 1);
    EXPECT_EQ(interactive, 0);
  }
  expectSound();
}

// A copy carries the routes of the wires between its gates: the paste lays
// each one as it was, moved with the gates, and asks the router nothing; a
// branch hangs on the pasted wire it starts on. The router runs over the
// sheet round every wire it lays, so a paste that routed what it carries
// grew with the square of the project.
TEST_F(Selection, PastedWiresKeepTheirRoutesWithoutTheRouter) {
  model::GateRecord* c1 = editor_test::addStdGate(main, "Ana.-Constant", 40, 40);
  model::GateRecord* c2 = editor_test::addStdGate(main, "Ana.-Constant", 40, 120);
  model::GateRecord* sum = editor_test::addStdGate(main, "Summation", 140, 60);
  model::GateRecord* b = editor_test::addStdGate(main, "Bin.-Constant", 40, 220);
  model::GateRecord* a = editor_test::addStdGate(main, "And", 140, 200);
  model::GateRecord* o = editor_test::addStdGate(main, "Or", 240, 240);
  ASSERT_TRUE(c1 && c2 && sum && b && a && o);
  model::EditInstances(*model::TemplateDocument) = main->FirstInstance;
  auto lay = [&](model::GateRecord* dest, unsigned in, model::GateRecord* src, model::GateRecord* branchOf) {
    model::CurrentDocument = model::TemplateDocument;
    ASSERT_TRUE(scr_LayWire(main, dest, in, src, 1, branchOf));
    ws_LayConnection(dest, in, {}, true, false);
  };
  lay(sum, 1, c1, nullptr);
  lay(sum, 2, c2, nullptr);
  lay(a, 1, b, nullptr);
  lay(a, 2, b, a);   // a branch of the net that feeds the And's first input
  lay(o, 1, a, nullptr);
  lay(o, 2, b, a);
  model::CheckOptions strict;
  strict.wiresStraight = strict.wiresAtPins = strict.branchesOnParents = true;
  for (const std::string& e : model::model_CheckDocument(*model::TemplateDocument, strict)) FAIL() << "laid: " << e;
  auto points = [](const model::WirePoint* w, int dx, int dy) {
    std::vector<std::pair<int, int>> v;
    for (; w; w = w->Next) v.emplace_back(w->X + dx, w->Y + dy);
    return v;
  };
  std::vector<std::vector<std::pair<int, int>>> laid;
  for (model::GateRecord* g : {sum, a, o})
    for (unsigned i = 0; i < g->InputCount; ++i) laid.push_back(points(g->Inputs[i].Wire, 0, 0));

  static int routed;
  static decltype(ctx().routeHook) keep;
  routed = 0;
  keep = ctx().routeHook;
  ASSERT_NE(keep, nullptr);
  ctx().routeHook = [](model::WirePoint*& w, int joinNet, int interactive) {
    ++routed;
    keep(w, joinNet, interactive);
  };
  script(R"(
    cmd 370
    cmd 373
    expect result 0
    cmd 374
    expect state 24
    down 600 400
    up 600 400
    expect state 21
  )");
  ctx().routeHook = keep;
  ASSERT_EQ(count(main), 12) << *clipboard.scriptData;
  EXPECT_EQ(routed, 0) << "pasted wires were routed anew";
  // The pasted gates come after the originals, in the same order.
  std::vector<model::GateRecord*> copies;
  for (model::GateRecord* g = main->FirstGate; g; g = g->Next)
    if (g->Selected) copies.push_back(g);
  ASSERT_EQ(copies.size(), 6u);
  const int dx = copies[0]->X - c1->X, dy = copies[0]->Y - c1->Y;
  EXPECT_NE(dx, 0);
  std::size_t k = 0;
  for (model::GateRecord* g : {copies[2], copies[4], copies[5]})
    for (unsigned i = 0; i < g->InputCount; ++i, ++k) {
      ASSERT_LT(k, laid.size());
      std::vector<std::pair<int, int>> moved;
      for (auto [x, y] : laid[k]) moved.emplace_back(x + dx, y + dy);
      EXPECT_EQ(points(g->Inputs[i].Wire, 0, 0), moved) << "wire " << k;
    }
  EXPECT_EQ(copies[4]->Inputs[1].BranchOf, copies[4]);
  EXPECT_EQ(copies[5]->Inputs[1].BranchOf, copies[4]);
  for (const std::string& e : model::model_CheckDocument(*model::TemplateDocument, strict)) ADD_FAILURE() << e;
}

// The emptied logic gets what a new logic gets: a Text gate at the top left
// and the "DocFrame" block closing the default sheet at its lower right corner.
TEST_F(Selection, DeletingEverythingLeavesATextGateAndTheFrame) {
  compiledType("DocFrame");
  model::TemplateDocument->SheetWidth = 1200;
  model::TemplateDocument->SheetHeight = 800;
  andGate(100, 100);
  andGate(200, 100);
  script(R"(
    cmd 370 ctrl
    cmd 375
    expect state 0
  )");
  ASSERT_EQ(count(main), 2);
  model::GateRecord* text = main->FirstGate->Kind == model::kKindText ? main->FirstGate : main->FirstGate->Next;
  model::GateRecord* frame = text == main->FirstGate ? main->FirstGate->Next : main->FirstGate;
  EXPECT_EQ(text->Kind, model::kKindText);
  EXPECT_EQ(text->X, 0);
  ASSERT_EQ(frame->Kind, model::kKindCompiled);
  EXPECT_STREQ(model::subType(frame)->Name, "DocFrame");
  std::int16_t bx, by, bw, bh;
  model::gg_GateBox(frame, bx, by, bw, bh, false);
  EXPECT_EQ(frame->X + bw, 1200) << "the frame ends at the sheet's lower right corner";
  EXPECT_EQ(frame->Y + bh, 800);
  expectSound();
}

// A paste into a subprogram grows the instance list of every call of it, a
// call the paste itself makes included: the calls found once for the paste
// are found again when a call's instance is built.
TEST_F(Selection, APasteIntoASubprogramGrowsEveryCall) {
  model::LogicRecord* sub = nullptr;
  editCalledSubprogram(sub);
  ASSERT_NE(add(main, "", "SUB", 200, 300, -1), nullptr);
  model::CurrentDocument = model::TemplateDocument;
  model::GateRecord* c = editor_test::addStdGate(sub, "Ana.-Constant", 100, 200);
  model::GateRecord* sq = editor_test::addStdGate(sub, "Square", 200, 200);
  ASSERT_TRUE(c && sq);
  model::EditInstances(*model::TemplateDocument) = sub->FirstInstance;
  ASSERT_TRUE(scr_LayWire(sub, sq, 1, c, 1));
  ws_LayConnection(sq, 1, {}, true, false);
  expectSound();
  selectionTable();
  script(R"(
    down 105 205 ctrl
    up 105 205 ctrl
    down 205 205 ctrl
    up 205 205 ctrl
    expect state 21
    cmd 373
    expect result 0
    cmd 374
    expect state 24
    down 100 400
    up 100 400
  )");
  EXPECT_EQ(count(sub), 6) << *clipboard.scriptData;
  int calls = 0;
  for (model::GateRecord* g = main->FirstGate; g; g = g->Next) calls += g->Kind == model::kKindCall;
  EXPECT_EQ(calls, 2);
  expectSound();
  model::EditLogic(*model::TemplateDocument) = main;
}

TEST_F(Selection, DeletingAPortRebuildsEveryCallWhateverTheClipboardHolds) {
  model::LogicRecord* sub = nullptr;
  model::GateRecord* src = editCalledSubprogram(sub);
  clipboard.scriptData = "WindowType(1);\nA = addGate(%STD,Text,0,0,-1);\n";
  // Edit SUB: select Y and delete it.
  selectionTable();
  script(R"(
    down 5 55 ctrl
    up 5 55 ctrl
    expect state 21
    cmd 375
    expect state 0
  )");
  EXPECT_EQ(count(sub), 1);
  model::GateRecord* rebuilt = callInMain();
  ASSERT_NE(rebuilt, nullptr) << "the call was rebuilt";
  EXPECT_EQ(rebuilt->InputCount, 1);
  EXPECT_EQ(rebuilt->Inputs[0].Source, src);
  model::EditLogic(*model::TemplateDocument) = main;
}

// Undo gives back the logic its copy was taken from, or is not offered: a
// deletion in a subprogram that other logics call (a plain gate or a port,
// whose deletion rebuilds the calls) keeps no copy, and Undo then changes
// nothing, the number counters of the calling logic included.
TEST_F(Selection, DeletingInACalledSubprogramOffersNoUndo) {
  struct Case {
    const char* what;
    int x, y;  // a point inside the gate deleted
  };
  for (Case c : {Case{"a port", 5, 55}, Case{"a plain gate", 205, 105}}) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    model::LogicRecord* sub = nullptr;
    editCalledSubprogram(sub);
    make(sub, model::kKindAnd, 200, 100);
    // A move in SUB takes a copy first; the deletion must not leave it.
    ASSERT_TRUE(ws_SaveUndoBuffer());
    selectionTable();
    script("down " + std::to_string(c.x) + " " + std::to_string(c.y) + " ctrl\nup " + std::to_string(c.x) + " " +
           std::to_string(c.y) + " ctrl\ncmd 375\n");
    ASSERT_EQ(count(sub), 2) << "the gate was deleted";
    EXPECT_EQ(model::TemplateDocument->UndoLogic, nullptr);
    EXPECT_FALSE(host.menuEnabled[256]);
    modelfiles::DumpOptions o;
    o.values = false;
    const std::string after = modelfiles::mdl_DumpDocument(*model::TemplateDocument, o);
    ctx().mainSlot = ui_TableOfMode(3);
    script("cmd 256\n");
    EXPECT_EQ(modelfiles::mdl_DumpDocument(*model::TemplateDocument, o), after);
    expectSound();
    model::EditLogic(*model::TemplateDocument) = main;
  }
}

// A wire in a subprogram that settles an open port's type settles the pins of
// the calls too; Undo gives the calls' pins back their types with the port's.
TEST_F(Selection, UndoOfAWireInASubprogramGivesTheCallsTheirTypesBack) {
  model::LogicRecord* sub = nullptr;
  editCalledSubprogram(sub);
  model::GateRecord* x = sub->FirstGate->Next;   // Y: the call's second input
  ASSERT_EQ(x->Kind, model::kKindInput);
  model::GateRecord* call = callInMain();
  ASSERT_NE(call, nullptr);
  model::GateRecord* gate = make(sub, model::kKindAnd, 200, 100);
  ASSERT_NE(gate, nullptr);
  x->Outputs[0].Type = 18;
  call->Inputs[1].Type = 18;
  const std::uint8_t before = call->Inputs[1].Type;
  std::int16_t px, py, qx, qy;
  std::uint16_t side;
  ASSERT_TRUE(model::gg_OutputPinPos(x, 1, px, py, side));
  ASSERT_TRUE(model::gg_InputPinPos(gate, 1, qx, qy, side));
  ctx().mainSlot = ui_TableOfMode(7);
  ASSERT_TRUE(script("down " + std::to_string(x->X + px) + " " + std::to_string(x->Y + py) + "\ndown " +
                     std::to_string(gate->X + qx) + " " + std::to_string(gate->Y + qy) + "\n"));
  ASSERT_EQ(gate->Inputs[0].Source, x);
  ASSERT_NE(x->Outputs[0].Type, 18) << "the wire settled the port's type";
  ctx().mainSlot = ui_TableOfMode(3);
  setEditorState(0);
  ASSERT_TRUE(script("cmd 256\n"));
  EXPECT_EQ(gate->Inputs[0].Source, nullptr);
  EXPECT_EQ(x->Outputs[0].Type, 18);
  EXPECT_EQ(call->Inputs[1].Type, before) << "the call's pin as it was";
  model::EditLogic(*model::TemplateDocument) = main;
  expectSound();
}

// A gate dropped from the toolbox or put in another's place changes the
// gates one by one: the undo copy taken before goes. A paste takes a copy of
// the whole logic instead, and Undo takes the paste back.
TEST_F(Selection, ADropAReplaceOrAPasteDropsTheUndoCopy) {
  model::GateRecord* a = andGate(100, 100);
  for (const char* how : {"paste", "drop", "replace"}) {
    SCOPED_TRACE(how);
    ctx().mainSlot = ui_TableOfMode(3);
    setEditorState(0);
    ASSERT_TRUE(ws_SaveUndoBuffer());
    ASSERT_NE(model::TemplateDocument->UndoLogic, nullptr);
    const int before = count(main);
    if (std::string(how) == "replace") {
      ASSERT_NE(scr_DropItemAt(window, "%STD", "Output", a->X + 5, a->Y + 5), nullptr);
      a = main->FirstGate;
    } else if (std::string(how) == "drop") {
      ASSERT_NE(scr_DropService(window, "%STD", "Output", 400, 300, 1), nullptr);
    } else {
      ASSERT_TRUE(script("cmd 370\ncmd 373\n"));
      ASSERT_TRUE(ws_SaveUndoBuffer());
      ASSERT_TRUE(script("cmd 374\ndown 600 500\nup 600 500\n"));
      EXPECT_GT(count(main), before) << "the gates were pasted";
      EXPECT_TRUE(host.menuEnabled[256]);
      ASSERT_TRUE(script("cmd 256\n"));
      EXPECT_EQ(count(main), before) << "Undo takes the paste back";
      a = main->FirstGate;
      continue;
    }
    EXPECT_EQ(model::TemplateDocument->UndoLogic, nullptr);
    EXPECT_FALSE(host.menuEnabled[256]);
  }
  expectSound();
}

} // namespace

namespace {

// A drawing window that records the size of every off-screen bitmap the
// editor asks for; its device records what is read back from the window.
class BitmapWindow : public disp::DeviceWindow {
public:
  disp::RecordingDevice device;
  std::vector<std::pair<int, int>> bitmaps;
  BitmapWindow() : disp::DeviceWindow(&device) {}
  std::unique_ptr<disp::Device> createBitmapDevice(int w, int h) override {
    bitmaps.emplace_back(w, h);
    return std::make_unique<disp::RecordingDevice>();
  }
};
class PictureHost : public HeadlessHost {
public:
  disp::DrawWindow* shown = nullptr;
  disp::DrawWindow* drawWindow(WorksheetWindowData*) override { return shown; }
};

// Dragging a selection that spans far more than the window draws, saves and
// puts back only the part of its picture inside the window: the cost and the
// memory of a move follow the window, not the area the selection spans.
TEST_F(Selection, ASelectionFarLargerThanTheWindowIsPicturedWithinTheWindow) {
  model::GateRecord* a = andGate(100, 100);
  andGate(6000, 7000);
  script("cmd 370\n");
  ASSERT_EQ(a->Selected, 1);
  ASSERT_TRUE(script("down 110 110\n"));
  ASSERT_NE(window->drag, nullptr);
  BitmapWindow draw;
  PictureHost pictures;
  pictures.shown = &draw;
  editor::setHost(&pictures);
  EngineEvent move;
  move.type = kMsgMouseMove;
  move.code = kKeyLeft;
  move.x = 135;
  move.y = 110;
  ws_DragMarkerMove(window, &move);
  move.x = 160;
  ws_DragMarkerMove(window, &move);
  ws_DragMarkerEnd(window);
  editor::setHost(&host);
  ASSERT_FALSE(draw.bitmaps.empty()) << "the picture was drawn";
  for (auto [w, h] : draw.bitmaps) {
    EXPECT_LE(w, window->clientW);
    EXPECT_LE(h, window->clientH);
  }
  const auto reads = draw.device.withPrefix("read ");
  EXPECT_FALSE(reads.empty()) << "the area under the picture was saved";
  for (const std::string& r : reads) {
    int l, t, rr, b;
    ASSERT_EQ(std::sscanf(r.c_str(), "read %d,%d,%d,%d", &l, &t, &rr, &b), 4) << r;
    EXPECT_LE(rr - l, window->clientW) << r;
    EXPECT_LE(b - t, window->clientH) << r;
  }
  script("up 160 110\n");
  EXPECT_GT(a->X, 100) << "the drag itself went on";
}

} // namespace
