// The roads by which a gate comes onto a sheet: Insert Block and a click,
// a drop from the insert box, a paste, a port script. Each makes the gate the
// others make (but its place and number), a pasted branch stays a branch of
// its net, and what a road asks (a Text gate's text, a block's place in its
// own subprogram) ends the same way on every road.
#include "script_fixture.h"

#include "editor/gatecmd.h"
#include "editor/gestures.h"
#include "editor/hooks.h"
#include "editor/selection.h"
#include "editor/tables.h"
#include "editor/wiring.h"
#include "model/geometry.h"
#include "model/instances.h"
#include "model/wires.h"

#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <sstream>

namespace editor_test {
namespace {

using namespace editor;

class Roads : public ScriptFixture {
protected:
  // A gate's record as a file keeps it, but for its place and numbers: kind,
  // counts, flags, pins with their types, flags and sources (by kind), the
  // branch gate (by kind) and the extra rows.
  static std::string record(const model::GateRecord* g) {
    std::ostringstream o;
    o << "kind " << int(g->Kind) << " counts " << g->InputCount << "/" << g->OutputCount << "/" << g->ExtraCount << "/"
      << g->StateCount << " dim " << g->VectorDimension << " flags " << g->Flags << " sub " << g->Sub;
    for (unsigned i = 0; i < g->InputCount; ++i) {
      const model::InputPin& p = g->Inputs[i];
      o << "\n in " << i + 1 << " type " << int(p.Type) << " flags " << p.Flags;
      if (p.Source) o << " from kind " << int(p.Source->Kind) << " pin " << p.SourcePin;
      if (p.BranchOf) o << " branch of kind " << int(p.BranchOf->Kind);
      if (p.Source && !p.Wire) o << " no wire";
      for (const model::WirePoint* w = p.Wire; w && w->Next; w = w->Next)
        if (w->X != w->Next->X && w->Y != w->Next->Y) o << " slanted";
    }
    for (unsigned i = 0; i < g->OutputCount; ++i)
      o << "\n out " << i + 1 << " type " << int(g->Outputs[i].Type) << " flags " << g->Outputs[i].Flags;
    o << "\n extra";
    const auto* b = reinterpret_cast<const unsigned char*>(g->Extra);
    for (std::size_t i = 0; b && i < std::size_t(g->ExtraCount) * 8; ++i) o << ' ' << int(b[i]);
    return o.str();
  }
  // The gates of a logic that are not in the list given (the new ones).
  static std::vector<model::GateRecord*> newGates(const model::LogicRecord* l,
                                                  const std::vector<model::GateRecord*>& old) {
    std::vector<model::GateRecord*> out;
    for (model::GateRecord* g = l->FirstGate; g; g = g->Next)
      if (std::find(old.begin(), old.end(), g) == old.end()) out.push_back(g);
    return out;
  }
  static std::vector<model::GateRecord*> gatesOf(const model::LogicRecord* l) {
    std::vector<model::GateRecord*> out;
    for (model::GateRecord* g = l->FirstGate; g; g = g->Next) out.push_back(g);
    return out;
  }
  // A subprogram with an input X and an output Y; the name of the module
  // that holds it (the project's own), empty when there is none.
  model::LogicRecord* subprogram(const char* name, std::string& module) {
    model::LogicRecord* sub = model::ge_NewLogic(name);
    model::gt_SetPortName(sub, add(sub, "%STD", "Input", 0, 0, 1), "X");
    model::gt_SetPortName(sub, add(sub, "%STD", "Output", 100, 0, 1), "Y");
    model::ProjectModule* own = scr_ModuleOfLogic(main);
    module = own ? std::string(own->Name, strnlen(own->Name, 12)) : std::string();
    return sub;
  }
  // Insert Block: the block dialog answered, its questions answered, then a
  // click at the sheet point.
  model::GateRecord* insertBlock(WorksheetWindowData* w, const std::string& pick, int x, int y) {
    const auto before = gatesOf(currentLevelLogic());
    host.blockPicks.answers = {pick};
    ScriptRunner run(host, w);
    if (run.dispatch(kMsgCommand, 237) != 4) return nullptr;
    if (!run.run("move " + std::to_string(x) + " " + std::to_string(y) + "\ndown\nup\n")) return nullptr;
    auto made = newGates(currentLevelLogic(), before);
    return made.size() == 1 ? made[0] : nullptr;
  }
  // Ctrl+click on the gate, Ctrl+C, Ctrl+V and a click at the sheet point:
  // the gates the paste made.
  std::vector<model::GateRecord*> copyPaste(WorksheetWindowData* w, const std::vector<model::GateRecord*>& gates,
                                            int x, int y) {
    model::LogicRecord* l = currentLevelLogic();
    const auto before = gatesOf(l);
    ScriptRunner run(host, w);
    std::string steps;
    for (model::GateRecord* g : gates) {
      std::int16_t bx, by, bw, bh;
      model::gg_GateBox(g, bx, by, bw, bh, false);
      const std::string at = std::to_string(bx + bw / 2) + " " + std::to_string(by + bh / 2);
      steps += "down " + at + " ctrl\nup " + at + " ctrl\n";
    }
    EXPECT_TRUE(run.run(steps)) << ::testing::PrintToString(run.failures);
    run.dispatch(kMsgCommand, 373);
    run.dispatch(kMsgCommand, 374);
    EXPECT_TRUE(run.run("move " + std::to_string(x) + " " + std::to_string(y) + "\ndown\nup\n"))
        << ::testing::PrintToString(run.failures);
    // A click on free sheet ends the selection.
    run.run("down 2900 2900\nup 2900 2900\n");
    return newGates(l, before);
  }
};

// Insert Block "Text" asks the text when the gate is placed; its Cancel
// leaves nothing, as the drop's Cancel does; OK keeps the text.
TEST_F(Roads, InsertBlockTextAsksItsTextAndCancelLeavesNothing) {
  WorksheetWindowData* w = sheet();
  host.textAnswers = {"<cancel>"};
  EXPECT_EQ(insertBlock(w, "Text", 300, 300), nullptr);
  EXPECT_EQ(count(main), 0) << "Cancel places nothing";
  EXPECT_EQ(editorState(), 0u);
  host.textAnswers = {"Motor on"};
  model::GateRecord* t = insertBlock(w, "Text", 300, 300);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(model::gt_GateText(t), "Motor on");
  host.textAnswers = {"<cancel>"};
  EXPECT_EQ(scr_DropService(w, "%STD", "Text", 100, 100, 0), nullptr);
  EXPECT_EQ(count(main), 1);
  expectSound();
}

// Every road gives the gate every other road gives, but for its place and
// number: a port of each kind, a subprogram call, a built-in gate with
// inputs added, a text; a drawn branch and its pasted copy.
TEST_F(Roads, EveryRoadGivesTheSameRecords) {
  WorksheetWindowData* w = sheet();
  // A subprogram with one input and one output, called below.
  std::string module;
  subprogram("SUB", module);
  struct Road { const char* name; std::function<model::GateRecord*(int x, int y)> make; };
  // kind: the gate's kind every road must give (0: not checked).
  struct Case { const char* what; std::vector<Road> roads; std::size_t nameBytes; unsigned kind = 0; };
  auto ins = [&](const std::string& pick, std::function<void()> answers) {
    return [&, pick, answers](int x, int y) {
      answers();
      return insertBlock(w, pick, x, y);
    };
  };
  auto drop = [&](const std::string& library, const std::string& type, std::function<void()> answers) {
    return [&, library, type, answers](int x, int y) {
      answers();
      return scr_DropService(w, library, type, x, y, 0);
    };
  };
  model::GateRecord* last = nullptr;   // the gate the paste copies: the one the road before made
  auto paste = [&](int x, int y) {
    auto made = copyPaste(w, {last}, x, y);
    return made.size() == 1 ? made[0] : nullptr;
  };
  auto none = [] {};
  const std::vector<Case> cases = {
      // Insert Block "Input" and the SubIn drop give the calls an input (an
      // Input gate), "Output" and SubOut an output.
      {"a port in", {{"Ins", ins("Input", [&] { shellFake.ports = {{true, "A", 0}}; })},
                     {"drop", drop("%STD", "Input", none)}, {"paste", paste}}, 17, model::kKindInput},
      {"a port out", {{"Ins", ins("Output", [&] { shellFake.ports = {{true, "B", 0}}; })},
                      {"drop", drop("%STD", "Output", none)}, {"paste", paste}}, 17, model::kKindOutput},
      {"a call", {{"Ins", ins("Projekt/SUB", none)}, {"drop", drop(module, "SUB", none)}, {"paste", paste}}, 0},
      {"an And of 3 inputs", {{"Ins", ins("And", [&] { shellFake.integers = {3}; })}, {"paste", paste}}, 0},
      {"a text", {{"Ins", ins("Text", [&] { host.textAnswers = {"Motor on"}; })},
                  {"drop", drop("%STD", "Text", [&] { host.textAnswers = {"Motor on"}; })}, {"paste", paste}}, 0},
  };
  int y = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string first;
    int x = 100;
    for (const Road& r : c.roads) {
      SCOPED_TRACE(r.name);
      model::CurrentDocument = model::TemplateDocument;
      model::GateRecord* g = r.make(x, y);
      ASSERT_NE(g, nullptr);
      if (c.kind) {
        EXPECT_EQ(g->Kind, c.kind);
      }
      last = g;
      std::string rec = record(g);
      // A port's name is what each road gave it (typed, the next free
      // default name, copied): it is not compared.
      if (c.nameBytes) {
        const std::size_t at = rec.find("\n extra");
        std::istringstream bytes(rec.substr(at + 8));
        std::string masked = rec.substr(0, at + 8);
        for (std::size_t i = 0; i < c.nameBytes && bytes; ++i) {
          int b;
          bytes >> b;
          masked += " _";
        }
        for (int b; bytes >> b;) masked += " " + std::to_string(b);
        rec = masked;
      }
      if (first.empty()) first = rec;
      else EXPECT_EQ(rec, first);
      x += 200;
    }
    y += 150;
  }
  expectSound();
}

// A branch drawn with the wiring tool (begun on the trunk, ended at an
// input), then the three gates copied and pasted: the pasted branch takes its
// input from the pasted source as a branch of the pasted trunk, and its wire
// runs into the net axis-parallel (no slanted stretch across the block).
TEST_F(Roads, APastedBranchStaysABranchOfItsNet) {
  WorksheetWindowData* w = sheet();
  model::GateRecord* a = make(main, model::kKindAnd, 100, 100);
  model::GateRecord* b = make(main, model::kKindAnd, 300, 200);
  model::GateRecord* c = make(main, model::kKindAnd, 300, 350);
  auto pin = [](model::GateRecord* g, bool input) {
    std::int16_t px, py;
    std::uint16_t side;
    if (input) model::gg_InputPinPos(g, 1, px, py, side);
    else model::gg_OutputPinPos(g, 1, px, py, side);
    return std::to_string(g->X + px) + " " + std::to_string(g->Y + py);
  };
  for (std::uint8_t routing : {0, 1}) {
    SCOPED_TRACE(int(routing));
    shellFake.route.onoff = routing;
    ctx().mainSlot = ui_TableOfMode(7);
    ScriptRunner run(host, w);
    ASSERT_TRUE(run.run("down " + pin(a, false) + "\ndown " + pin(b, true) + "\nexpect state 0\n"))
        << ::testing::PrintToString(run.failures);
    const model::WirePoint* trunk = b->Inputs[0].Wire;
    ASSERT_TRUE(trunk && trunk->Next);
    // A point inside the trunk's first run.
    const int jx = (trunk->X + trunk->Next->X) / 2 / 5 * 5, jy = (trunk->Y + trunk->Next->Y) / 2 / 5 * 5;
    ASSERT_TRUE(run.run("down " + std::to_string(jx) + " " + std::to_string(jy) + "\nexpect state 5\ndown " +
                        pin(c, true) + "\nexpect state 0\n"))
        << ::testing::PrintToString(run.failures);
    ASSERT_EQ(c->Inputs[0].BranchOf, b);
    ctx().mainSlot = ui_TableOfMode(3);
    auto pasted = copyPaste(w, {a, b, c}, 700 + 400 * routing, 100);
    ASSERT_EQ(pasted.size(), 3u);
    model::GateRecord* pc = nullptr;
    model::GateRecord* pa = nullptr;
    model::GateRecord* pb = nullptr;
    // The copies by their places relative to each other.
    int minY = 99999;
    for (model::GateRecord* g : pasted) minY = std::min<int>(minY, g->Y);
    for (model::GateRecord* g : pasted) {
      if (g->Y - minY == 0) pa = g;
      else if (g->Y - minY == b->Y - a->Y) pb = g;
      else if (g->Y - minY == c->Y - a->Y) pc = g;
    }
    ASSERT_TRUE(pa && pb && pc);
    EXPECT_EQ(pb->Inputs[0].Source, pa);
    EXPECT_EQ(pc->Inputs[0].Source, pa);
    EXPECT_EQ(pc->Inputs[0].BranchOf, pb) << "a branch of the pasted trunk";
    EXPECT_EQ(record(pc), record(c));
    EXPECT_EQ(record(pb), record(b));
    // Taken away again for the next case.
    model::ge_ConnectPin(main, c, 1, true);
    model::ge_ConnectPin(main, b, 1, true);
  }
  expectSound();
}

// A port placed by Insert Block in a called subprogram rebuilds its calls
// with the new pin, wherever the click was (2 units above the grid line the
// port snaps to, or on it); the call keeps its wire.
TEST_F(Roads, APortPlacedByInsertBlockRebuildsTheCalls) {
  model::LogicRecord* sub = nullptr;
  model::GateRecord* src = editCalledSubprogram(sub);
  WorksheetWindowData* w = sheet();
  struct Click { int x, y; };
  unsigned inputs = 2;
  for (const Click& k : {Click{900, 353}, Click{900, 300}, Click{902, 402}}) {
    SCOPED_TRACE(std::to_string(k.x) + "," + std::to_string(k.y));
    shellFake.ports = {{true, "P" + std::to_string(inputs), 0}};
    // "Input" with the first type choice: an input of the calls.
    ASSERT_NE(insertBlock(w, "Input", k.x, k.y), nullptr);
    ++inputs;
    model::GateRecord* call = callInMain();
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->InputCount, inputs) << "the call has the new input";
    EXPECT_EQ(sub->InputPortCount, inputs);
    EXPECT_EQ(call->Inputs[0].Source, src) << "and keeps its wiring";
  }
  model::EditLogic(*model::TemplateDocument) = main;
  expectSound();
}

// A port of a called subprogram that never reaches the sheet (its click on
// a taken spot, or its placing ended by a command) goes without a question:
// the calls of the subprogram stay as they were, with their wires, and the
// subprogram keeps the ports it had.
TEST_F(Roads, APortNeverPlacedLeavesTheCallsAsTheyWere) {
  model::LogicRecord* sub = nullptr;
  model::GateRecord* src = editCalledSubprogram(sub);
  // Three more calls beside the first.
  for (int i = 1; i < 4; ++i) add(main, "", "SUB", 200, 100 + 150 * i, -1);
  WorksheetWindowData* w = sheet();
  model::GateRecord* taken = sub->FirstGate;   // one of its Input gates
  ASSERT_NE(taken, nullptr);
  auto calls = [&] {
    std::vector<model::GateRecord*> out;
    for (model::GateRecord* g = main->FirstGate; g; g = g->Next)
      if (g->Kind == model::kKindCall) out.push_back(g);
    return out;
  };
  struct Case { const char* what; std::function<void()> end; };
  const std::vector<Case> cases = {
      {"a click on a taken spot", [&] {
         ScriptRunner run(host, w);
         run.run("move " + std::to_string(taken->X) + " " + std::to_string(taken->Y) + "\ndown\nup\n");
       }},
      {"a command while placing", [&] { ScriptRunner(host, w).dispatch(kMsgCommand, 209); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shellFake.calls.clear();
    shellFake.yesNo = {true};   // a question would be answered Yes: every call would go
    const int gates = count(sub);
    for (const char* pick : {"Output", "Input"}) {
      SCOPED_TRACE(pick);
      shellFake.ports = {{true, "V5", 0}};
      host.blockPicks.answers = {pick};
      ScriptRunner run(host, w);
      ASSERT_EQ(run.dispatch(kMsgCommand, 237), 4);
      c.end();
      EXPECT_EQ(count(sub), gates) << "the port is not placed";
      EXPECT_EQ(sub->InputPortCount, 2);
      EXPECT_EQ(sub->OutputPortCount, 0);
      EXPECT_EQ(std::count(shellFake.calls.begin(), shellFake.calls.end(), "ask 40020"), 0)
          << ::testing::PrintToString(shellFake.calls);
      const auto now = calls();
      ASSERT_EQ(now.size(), 4u) << "the calls stay";
      for (model::GateRecord* call : now) EXPECT_EQ(call->InputCount, 2);
      EXPECT_EQ(now[0]->Inputs[0].Source, src) << "with their wires";
      EXPECT_EQ(editorState(), 0u);
    }
  }
  model::EditLogic(*model::TemplateDocument) = main;
  expectSound();
}

// A drop from the insert box on a spot another gate takes places nothing,
// as Insert Block and a click there places nothing: a block over a block
// would hide it. A port dropped on a taken spot of a called subprogram goes
// without a question and the calls stay with their wires; a drop beside the
// gate places its block.
TEST_F(Roads, ADropOnATakenSpotPlacesNothing) {
  model::LogicRecord* sub = nullptr;
  model::GateRecord* src = editCalledSubprogram(sub);
  model::EditLogic(*model::TemplateDocument) = main;
  model::EditInstances(*model::TemplateDocument) = main->FirstInstance;
  WorksheetWindowData* w = sheet();
  model::GateRecord* call = callInMain();
  ASSERT_NE(call, nullptr);
  const int before = count(main);
  model::CurrentDocument = model::TemplateDocument;
  shellFake.calls.clear();
  EXPECT_EQ(scr_DropService(w, "%STD", "Output", call->X + 5, call->Y + 5, 0), nullptr) << "on the call";
  EXPECT_EQ(scr_DropService(w, "%STD", "Input", src->X, src->Y, 0), nullptr) << "on the Input gate";
  EXPECT_EQ(count(main), before) << "nothing lies over another gate";
  // Each refusal leaves its reason for the drop to show.
  EXPECT_EQ(std::count(shellFake.calls.begin(), shellFake.calls.end(), "drop 50063"), 2)
      << ::testing::PrintToString(shellFake.calls);
  shellFake.calls.clear();
  model::GateRecord* beside = scr_DropService(w, "%STD", "Output", 400, 400, 0);
  ASSERT_NE(beside, nullptr) << "a free spot takes the block";
  EXPECT_EQ(std::count(shellFake.calls.begin(), shellFake.calls.end(), "drop 50063"), 0);
  EXPECT_EQ(count(main), before + 1);
  // A port on the Input gate X of the called subprogram.
  model::EditLogic(*model::TemplateDocument) = sub;
  model::EditInstances(*model::TemplateDocument) = sub->FirstInstance;
  model::GateRecord* taken = sub->FirstGate;
  const int ports = count(sub);
  shellFake.calls.clear();
  shellFake.yesNo = {true};   // a question would be answered Yes: every call would go
  model::CurrentDocument = model::TemplateDocument;
  EXPECT_EQ(scr_DropService(w, "%STD", "Output", taken->X, taken->Y, 0), nullptr);
  EXPECT_EQ(count(sub), ports) << "the port is not placed";
  EXPECT_EQ(sub->InputPortCount, 2);
  EXPECT_EQ(sub->OutputPortCount, 0);
  EXPECT_EQ(std::count(shellFake.calls.begin(), shellFake.calls.end(), "ask 40020"), 0)
      << ::testing::PrintToString(shellFake.calls);
  call = callInMain();
  ASSERT_NE(call, nullptr) << "the call stays";
  EXPECT_EQ(call->InputCount, 2);
  EXPECT_EQ(call->Inputs[0].Source, src) << "with its wire";
  EXPECT_EQ(editorState(), 0u);
  model::EditLogic(*model::TemplateDocument) = main;
  expectSound();
}

// Replace Mode in a called subprogram: a port dropped on a gate takes its
// place, and the calls get the new port's pin (the calls are made again after
// the port is there), keeping the wires of the pins that stay.
TEST_F(Roads, APortThatReplacesAGateOfACalledSubprogramGivesTheCallsItsPin) {
  model::LogicRecord* sub = nullptr;
  model::GateRecord* src = editCalledSubprogram(sub);
  WorksheetWindowData* w = sheet();
  struct Case { const char* item; unsigned inputs, outputs; };
  // Y (an input) becomes an output; then that output becomes an input again.
  for (const Case& c : {Case{"Output", 1, 1}, Case{"Input", 2, 0}}) {
    SCOPED_TRACE(c.item);
    model::EditLogic(*model::TemplateDocument) = sub;
    model::EditInstances(*model::TemplateDocument) = sub->FirstInstance;
    model::GateRecord* y = nullptr;
    for (model::GateRecord* g = sub->FirstGate; g; g = g->Next)
      if ((g->Kind == model::kKindInput || g->Kind == model::kKindOutput) && g->Y == 50) y = g;
    ASSERT_NE(y, nullptr);
    model::CurrentDocument = model::TemplateDocument;
    ASSERT_NE(scr_DropItemAt(w, "%STD", c.item, y->X + 5, y->Y + 5), nullptr);
    EXPECT_EQ(sub->InputPortCount, c.inputs);
    EXPECT_EQ(sub->OutputPortCount, c.outputs);
    model::GateRecord* call = callInMain();
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->InputCount, c.inputs) << "the call's inputs are the subprogram's";
    EXPECT_EQ(call->OutputCount, c.outputs) << "the call's outputs are the subprogram's";
    ASSERT_GE(call->InputCount, 1u);
    EXPECT_EQ(call->Inputs[0].Source, src) << "X keeps its wire";
    model::EditLogic(*model::TemplateDocument) = main;
    expectSound();
  }
}

// A port placed in a subprogram called in two logics rebuilds the calls;
// every gate keeps its number: the calls in both logics, the ports and gates
// of the subprogram (numbers with gaps, as deletions leave them).
TEST_F(Roads, APortPlacedKeepsEveryGateNumber) {
  auto gap = [&](model::LogicRecord* l) { model::ge_DeleteGate(l, make(l, model::kKindAnd, 900, 900)); };
  gap(main);
  model::LogicRecord* sub = model::ge_NewLogic("SUBA");
  gap(sub);
  model::gt_SetPortName(sub, add(sub, "%STD", "Input", 0, 0, 1), "X");
  model::gt_SetPortName(sub, add(sub, "%STD", "Output", 300, 0, 1), "Y");
  model::LogicRecord* other = model::ge_NewLogic("SUBB");
  gap(other);
  add(other, "", "SUBA", 200, 100, -1);
  add(other, "", "SUBA", 200, 300, -1);
  add(main, "", "SUBA", 200, 100, -1);
  add(main, "", "SUBA", 200, 300, -1);
  add(main, "", "SUBB", 200, 500, -1);
  auto numbers = [](const model::LogicRecord* l) {
    std::vector<std::pair<int, int>> out;   // kind, number
    for (const model::GateRecord* g = l->FirstGate; g; g = g->Next) out.emplace_back(g->Kind, g->GateNumber);
    return out;
  };
  const auto mainBefore = numbers(main), otherBefore = numbers(other), subBefore = numbers(sub);
  model::EditLogic(*model::TemplateDocument) = sub;
  model::EditInstances(*model::TemplateDocument) = sub->FirstInstance;
  WorksheetWindowData* w = sheet();
  shellFake.ports = {{true, "V5", 0}};
  model::GateRecord* port = insertBlock(w, "Input", 900, 300);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(sub->InputPortCount, 2);
  EXPECT_EQ(numbers(main), mainBefore);
  EXPECT_EQ(numbers(other), otherBefore);
  auto subAfter = numbers(sub);
  subAfter.erase(std::find(subAfter.begin(), subAfter.end(), std::pair<int, int>(port->Kind, port->GateNumber)));
  EXPECT_EQ(subAfter, subBefore);
  for (const model::GateRecord* g = main->FirstGate; g; g = g->Next)
    if (g->Kind == model::kKindCall && g->Sub == sub) {
      EXPECT_EQ(g->InputCount, 2) << "the calls were rebuilt";
    }
  model::EditLogic(*model::TemplateDocument) = main;
  expectSound();
}

// Insert Block with a name the chosen source does not hold places nothing
// and says why.
TEST_F(Roads, InsertBlockWithANameNotInTheSourceSaysSo) {
  WorksheetWindowData* w = sheet();
  shellFake.calls.clear();
  EXPECT_EQ(insertBlock(w, "NOSUCHBLOCK", 300, 300), nullptr);
  EXPECT_EQ(count(main), 0);
  EXPECT_EQ(editorState(), 0u);
  EXPECT_NE(std::find(shellFake.calls.begin(), shellFake.calls.end(),
                      "notice \"NOSUCHBLOCK\" is no block of Standard: nothing was inserted."),
            shellFake.calls.end())
      << ::testing::PrintToString(shellFake.calls);
  // Cancel says nothing.
  shellFake.calls.clear();
  EXPECT_EQ(insertBlock(w, "<cancel>", 300, 300), nullptr);
  EXPECT_TRUE(shellFake.calls.empty()) << ::testing::PrintToString(shellFake.calls);
}

// Calls of a subprogram pasted into a project that no longer holds it: nothing
// of them is placed, and the paste says which subprogram is missing; the
// other gates of the paste come in.
TEST_F(Roads, PastedCallsOfAMissingSubprogramAreNamed) {
  WorksheetWindowData* w = sheet();
  std::string module;
  model::LogicRecord* sub = subprogram("GONE", module);
  model::GateRecord* call = add(main, module.c_str(), "GONE", 200, 200, -1);
  model::GateRecord* text = add(main, "%STD", "Text", 200, 400, -1);
  ASSERT_TRUE(call && text);
  ScriptRunner run(host, w);
  std::string steps;
  for (model::GateRecord* g : {call, text}) {
    std::int16_t bx, by, bw, bh;
    model::gg_GateBox(g, bx, by, bw, bh, false);
    const std::string at = std::to_string(bx + bw / 2) + " " + std::to_string(by + bh / 2);
    steps += "down " + at + " ctrl\nup " + at + " ctrl\n";
  }
  ASSERT_TRUE(run.run(steps)) << ::testing::PrintToString(run.failures);
  run.dispatch(kMsgCommand, 373);
  run.run("down 2900 2900\nup 2900 2900\n");
  model::CurrentDocument = model::TemplateDocument;
  ASSERT_TRUE(model::ge_DeleteGate(main, call));
  ASSERT_TRUE(model::ge_DeleteLogic(sub));
  const int before = count(main);
  shellFake.calls.clear();
  run.dispatch(kMsgCommand, 374);
  run.run("move 600 600\ndown\nup\n");
  EXPECT_EQ(count(main), before + 1) << "the text comes in, the call does not";
  for (model::GateRecord* g = main->FirstGate; g; g = g->Next) EXPECT_NE(g->Kind, model::kKindCall);
  EXPECT_NE(std::find(shellFake.calls.begin(), shellFake.calls.end(),
                      "notice Not in this project, not pasted:\nGONE (" + module + ")"),
            shellFake.calls.end())
      << ::testing::PrintToString(shellFake.calls);
  expectSound();
}

// A call of a subprogram chosen by Insert Block in that subprogram (or in
// one it calls) is refused with the reason a paste gives (50050), and
// nothing is placed.
TEST_F(Roads, InsertBlockRefusesACallOfTheSubprogramInItselfWith50050) {
  model::LogicRecord* sub = nullptr;
  editCalledSubprogram(sub);
  WorksheetWindowData* w = sheet();
  const int before = count(sub);
  for (const char* pick : {"Projekt/SUB", "Projekt/MAIN"}) {
    SCOPED_TRACE(pick);
    shellFake.calls.clear();
    EXPECT_EQ(insertBlock(w, pick, 300, 300), nullptr);
    EXPECT_EQ(count(sub), before);
    EXPECT_EQ(std::count(shellFake.calls.begin(), shellFake.calls.end(), "msg 50050"), 1)
        << ::testing::PrintToString(shellFake.calls);
    EXPECT_EQ(editorState(), 0u);
  }
  model::EditLogic(*model::TemplateDocument) = main;
  expectSound();
}

// Two calls of a subprogram joined by a wire with a route of its own; a port
// dropped into the subprogram rebuilds both calls: the wire between them is
// made again with its route, its ends having stayed where they were.
TEST_F(Roads, RebuiltCallsKeepTheirWiresRoutes) {
  std::string module;
  model::LogicRecord* sub = subprogram("SUBX", module);
  model::GateRecord* one = add(main, module.c_str(), "SUBX", 200, 200, -1);
  model::GateRecord* two = add(main, module.c_str(), "SUBX", 150, 400, -1);
  ASSERT_TRUE(one && two);
  ASSERT_TRUE(scr_LayWire(main, two, 1, one, 1));
  // A route of its own around the first call. The call's ports are not yet
  // placed on its face: a pin with no side is left on the pin itself.
  std::int16_t ox, oy, ix, iy;
  std::uint16_t side;
  model::gg_OutputPinPos(one, 1, ox, oy, side);
  model::gg_InputPinPos(two, 1, ix, iy, side);
  const int sx = one->X + ox, sy = one->Y + oy, ex = two->X + ix, ey = two->Y + iy;
  model::ge_FreeWirePoints(two->Inputs[0].Wire);
  const std::vector<std::pair<int, int>> route = {{sx, sy}, {sx + 40, sy}, {sx + 40, ey - 60}, {ex - 30, ey - 60},
                                                  {ex - 30, ey}, {ex, ey}};
  for (auto [x, y] : route) model::ge_MoveWireEnd(x, y, two->Inputs[0].Wire, false);
  model::EditLogic(*model::TemplateDocument) = sub;
  model::EditInstances(*model::TemplateDocument) = sub->FirstInstance;
  WorksheetWindowData* w = sheet();
  ASSERT_NE(scr_DropService(w, "%STD", "Output", 300, 200, 0), nullptr);
  model::EditLogic(*model::TemplateDocument) = main;
  model::EditInstances(*model::TemplateDocument) = main->FirstInstance;
  std::vector<model::GateRecord*> calls;
  for (model::GateRecord* g = main->FirstGate; g; g = g->Next)
    if (g->Kind == model::kKindCall) calls.push_back(g);
  ASSERT_EQ(calls.size(), 2u);
  model::GateRecord* fed = calls[0]->Inputs[0].Source ? calls[0] : calls[1];
  ASSERT_NE(fed->Inputs[0].Source, nullptr) << "the wire is made again";
  const model::WirePoint* p = fed->Inputs[0].Wire;
  ASSERT_TRUE(p && p->Next);
  std::vector<std::pair<int, int>> kept;
  for (const model::WirePoint* q = p; q; q = q->Next) kept.emplace_back(q->X, q->Y);
  for (; p->Next; p = p->Next)
    EXPECT_TRUE(p->X == p->Next->X || p->Y == p->Next->Y)
        << p->X << "," << p->Y << " " << p->Next->X << "," << p->Next->Y;
  EXPECT_EQ(kept, route) << "its ends did not move: the wire keeps its route";
  expectSound();
}

// The dialogs a test "cancels": the block asks at its placement (its run
// state ended with the reason of a new gate) and the answer is taken from the
// queue: a refusal counts a cancelled dialog, an OK writes the duration the
// user entered into the gate's first parameter row.
struct AskedBlocks : DialogAnswers {
  static inline std::deque<double> answers;   // NaN: Cancel
  static inline unsigned long cancels = 0;
  static inline int asked = 0;
  DialogAnswers* previous = nullptr;
  AskedBlocks() {
    answers.clear();
    cancels = 0;
    asked = 0;
    previous = hk_SetDialogAnswers(this);
    engineHooks().sim_EndGate = [](model::DocumentRecord* d, std::uint16_t reason) {
      model::GateRecord* g = d ? d->CurrentGate : nullptr;
      if (reason != 2 || !g || g->Kind != model::kKindCompiled) return;
      ++asked;
      const double a = answers.empty() ? 0.0 : answers.front();
      if (!answers.empty()) answers.pop_front();
      if (a != a) ++cancels;
      else if (g->Extra) std::memcpy(g->Extra, &a, 8);
    };
  }
  ~AskedBlocks() override {
    hk_SetDialogAnswers(previous);
    engineHooks().sim_EndGate = nullptr;
  }
  unsigned long cancelled() const override { return cancels; }
};

// A block whose parameters the user refuses when it is placed is not placed,
// on any road; in Replace mode the gate it was to replace stays as it was,
// wiring and all; answered, the new gate takes the old one's place, wiring
// and the answers.
TEST_F(Roads, ABlockRefusedAtItsPlacementIsNotPlacedAndReplaceKeepsTheOldGate) {
  WorksheetWindowData* w = sheet();
  // One block type (the test's library holds one): replaced by a new gate of its type.
  compiledType("ADD2");
  AskedBlocks blocks;
  const double cancel = std::nan("");
  model::GateRecord* in = add(main, "%STD", "Input", 100, 100, 1);
  model::GateRecord* old = add(main, "LIB", "ADD2", 200, 100, -1);
  model::GateRecord* out = add(main, "%STD", "Output", 350, 100, 1);
  ASSERT_TRUE(in && old && out);
  wire(main, old, 1, in, 1);
  wire(main, out, 1, old, 1);
  const std::string before = record(old);
  const int gates = count(main);
  // Replace mode, refused: the old gate, its number and its wiring stay.
  blocks.answers = {cancel};
  EXPECT_EQ(scr_DropItemAt(w, "LIB", "ADD2", old->X + 5, old->Y + 5), nullptr);
  EXPECT_EQ(blocks.asked, 1);
  EXPECT_EQ(count(main), gates);
  EXPECT_EQ(old->Inputs[0].Source, in);
  EXPECT_EQ(out->Inputs[0].Source, old);
  EXPECT_EQ(record(old), before);
  const auto now = gatesOf(main);
  EXPECT_TRUE(std::find(now.begin(), now.end(), old) != now.end()) << "the old gate itself";
  EXPECT_EQ(editorState(), 0u);
  // A plain drop refused places nothing; Insert Block refused neither.
  blocks.answers = {cancel, cancel};
  EXPECT_EQ(scr_DropService(w, "LIB", "ADD2", 500, 300, 0), nullptr);
  EXPECT_EQ(blocks.asked, 2);
  EXPECT_EQ(insertBlock(w, "LIB/ADD2", 500, 400), nullptr);
  EXPECT_EQ(blocks.asked, 3);
  EXPECT_EQ(count(main), gates);
  // Replace mode answered: the new gate in the old one's wiring, with the answer.
  blocks.answers = {2.5};
  model::GateRecord* made = scr_DropItemAt(w, "LIB", "ADD2", old->X + 5, old->Y + 5);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(count(main), gates);
  EXPECT_EQ(made->Inputs[0].Source, in);
  EXPECT_EQ(out->Inputs[0].Source, made);
  double v = 0;
  std::memcpy(&v, made->Extra, 8);
  EXPECT_DOUBLE_EQ(v, 2.5);
  EXPECT_EQ(blocks.asked, 4) << "asked once for each placement";
  expectSound();
}

} // namespace
} // namespace editor_test
