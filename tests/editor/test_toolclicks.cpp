// Tool clicks, the undo copy before mouse edits, titles, gate numbers and the
// keyboard state, driven through the headless host.
#include "script_fixture.h"

#include "editor/gatecmd.h"
#include "editor/gestures.h"
#include "editor/hooks.h"
#include "editor/selection.h"
#include "editor/tables.h"
#include "editor/titles.h"
#include "editor/ws.h"
#include "model/gatekinds.h"
#include "model/memory.h"
#include "modelfiles/dump.h"
#include "display/viewport.h"
#include "recorder/trendsheet.h"

#include <algorithm>
#include <vector>

namespace editor_test {
namespace {

using namespace editor;
using model::GateRecord;

class ToolClicks : public ScriptFixture {
protected:
  bool script(const std::string& s) {
    ScriptRunner run(host, window);
    bool ok = run.run(s);
    for (auto& f : run.failures) ADD_FAILURE() << f;
    return ok;
  }
  GateRecord* andGate(int x, int y) { return make(main, model::kKindAnd, x, y); }
  bool stubCalled(const char* name) {
    return std::count(ctx().stubCalls.begin(), ctx().stubCalls.end(), std::string(name)) > 0;
  }
};

// The trend tool chooses signals: a click on an output pin takes its signal,
// a click on an input pin it feeds takes the same signal back;
// the status line names each, View > Trend Sheet (235) follows whether any
// is chosen, the sheet stays an editing sheet (no trend view), and the trend
// sheet binds the chosen signal instead of its automatic channels. Esc ends
// the tool.
TEST_F(ToolClicks, TrendToolChoosesTheSignalsTheTrendSheetRecords) {
  model::TemplateDocument->ProjectLoaded = 1;
  model::TemplateDocument->PendingGate = reinterpret_cast<GateRecord*>(main);
  GateRecord* a = andGate(100, 100);
  GateRecord* b = andGate(100, 200);
  GateRecord* c = andGate(250, 150);
  wire(main, c, 1, a, 1);
  wire(main, c, 2, b, 1);
  // Binary signals (a gate left alone keeps an open type, which no trend records).
  for (GateRecord* g : {a, b}) g->Outputs[0].Type = model::kTypeBinary;
  std::int16_t ox = 0, oy = 0, ix = 0, iy = 0;
  std::uint16_t side = 0;
  ASSERT_TRUE(model::gg_OutputPinPos(b, 1, ox, oy, side));
  ASSERT_TRUE(model::gg_InputPinPos(c, 2, ix, iy, side));
  // The pins' places on the sheet.
  ox = std::int16_t(ox + b->X), oy = std::int16_t(oy + b->Y);
  ix = std::int16_t(ix + c->X), iy = std::int16_t(iy + c->Y);
  rec::tr_ClearChosen();
  ASSERT_TRUE(script("cmd 240\nexpect state 3\ndown " + std::to_string(ox) + " " + std::to_string(oy) + "\nup\n"));
  ASSERT_EQ(rec::tr_ChosenSignals().size(), 1u) << disp::ui_StatusText();
  EXPECT_EQ(rec::tr_ChosenSignals()[0].gate, b);
  EXPECT_EQ(rec::tr_ChosenSignals()[0].pin, 1u);
  EXPECT_NE(disp::ui_StatusText().find("Trend: And #2 output 1 chosen."), std::string::npos) << disp::ui_StatusText();
  EXPECT_TRUE(host.menuEnabled[235]);
  EXPECT_EQ(model::TemplateDocument->TrendView, 0) << "the editing sheet is no trend view";
  EXPECT_EQ(model::TemplateDocument->PendingGate, nullptr);
  EXPECT_EQ(editorState(), 3u) << "the tool stays in hand for the next signal";

  // The trend sheet records what was chosen, not the first outputs.
  {
    rec::TrendSheet sheet("");
    sheet.follow(model::TemplateDocument);
    EXPECT_EQ(sheet.boundChannels(), 1);
    EXPECT_EQ(sheet.recorder().channel(1)->gate, b);
  }

  // The input it feeds stands for the same signal: it is taken back.
  ASSERT_TRUE(script("down " + std::to_string(ix) + " " + std::to_string(iy) + "\nup\n"));
  EXPECT_TRUE(rec::tr_ChosenSignals().empty());
  EXPECT_NE(disp::ui_StatusText().find("taken back."), std::string::npos) << disp::ui_StatusText();
  EXPECT_FALSE(host.menuEnabled[235]);

  // Beside every pin and wire nothing is chosen; Esc ends the tool.
  ASSERT_TRUE(script("down 600 600\nup\n"));
  EXPECT_NE(disp::ui_StatusText().find("no pin or wire here"), std::string::npos) << disp::ui_StatusText();
  ASSERT_TRUE(script("key esc\nexpect state 0\n"));
  {
    rec::TrendSheet sheet("");
    sheet.follow(model::TemplateDocument);
    EXPECT_EQ(sheet.boundChannels(), 2) << "without chosen signals, the first outputs of a and b";
  }
  rec::tr_ClearChosen();
}

TEST_F(ToolClicks, DeleteToolOnAPortRebuildsTheCallsOfTheLogic) {
  model::LogicRecord* sub = nullptr;
  model::GateRecord* src = editCalledSubprogram(sub);
  ctx().mainSlot = ui_TableOfMode(4);
  script(R"(
    cmd 239
    expect state 2
    down 5 55
  )");
  EXPECT_EQ(count(sub), 1);
  model::GateRecord* rebuilt = callInMain();
  ASSERT_NE(rebuilt, nullptr) << "the call was rebuilt";
  EXPECT_EQ(rebuilt->InputCount, 1) << "the call follows the port that went";
  EXPECT_EQ(rebuilt->Inputs[0].Source, src);
  model::EditLogic(*model::TemplateDocument) = main;
  expectSound();
}

// A gate removed with the delete tool comes back with Undo, wired as it was,
// however the tool was reached (its command, state 2, or its table in the
// idle state); an undo copy of an earlier move is not applied to the gates
// that are left.
TEST_F(ToolClicks, UndoGivesBackAGateTheDeleteToolRemoved) {
  for (int viaCommand = 0; viaCommand < 2; ++viaCommand) {
    SCOPED_TRACE(viaCommand ? "the tool's command" : "the tool's table");
    TearDown();
    SetUp();
    GateRecord* a = andGate(100, 100);
    GateRecord* b = andGate(300, 100);
    GateRecord* c = andGate(500, 100);
    model::CurrentDocument = model::TemplateDocument;
    ASSERT_TRUE(model::ge_ConnectGates(main, b, 1, a, 1, nullptr, nullptr));
    ASSERT_TRUE(model::ge_ConnectGates(main, c, 2, b, 1, nullptr, nullptr));
    ASSERT_TRUE(ws_SaveUndoBuffer()) << "the copy of an earlier move";
    c->X += 20;
    modelfiles::DumpOptions o;
    o.values = false;
    const std::string before = modelfiles::mdl_DumpDocument(*model::TemplateDocument, o);
    ctx().mainSlot = ui_TableOfMode(4);
    // The click's release and Undo come while the tool's table is still in hand.
    script(viaCommand ? "cmd 239\nexpect state 2\ndown 305 105\nup 305 105\n" : "down 305 105\nup 305 105\n");
    ASSERT_EQ(count(main), 2) << "the gate was removed";
    script("cmd 256\n");
    EXPECT_EQ(modelfiles::mdl_DumpDocument(*model::TemplateDocument, o), before);
    EXPECT_EQ(model::TemplateDocument->UndoLogic, nullptr);
    expectSound();
  }
}

// Undo gives a wire back point for point, also one with a point repeated
// or in the middle of a straight run (the copy does not merge them).
TEST_F(ToolClicks, UndoGivesBackAWirePointForPoint) {
  GateRecord* a = andGate(100, 100);
  GateRecord* b = andGate(300, 200);
  std::int16_t ox, oy, ix, iy;
  std::uint16_t side;
  ASSERT_TRUE(model::gg_OutputPinPos(a, 1, ox, oy, side));
  ASSERT_TRUE(model::gg_InputPinPos(b, 1, ix, iy, side));
  const std::vector<std::pair<int, int>> route = {{a->X + ox, a->Y + oy}, {a->X + ox, a->Y + oy},
                                                  {200, a->Y + oy}, {250, a->Y + oy},
                                                  {250, b->Y + iy}, {b->X + ix, b->Y + iy}};
  model::WirePoint* w = nullptr;
  model::WirePoint** tail = &w;
  for (auto [x, y] : route) {
    ASSERT_TRUE(model::mm_New(*tail));
    (*tail)->X = std::int16_t(x);
    (*tail)->Y = std::int16_t(y);
    tail = &(*tail)->Next;
  }
  model::CurrentDocument = model::TemplateDocument;
  ASSERT_TRUE(model::ge_ConnectGates(main, b, 1, a, 1, nullptr, w));
  auto points = [&] {
    std::vector<std::pair<int, int>> v;
    for (const model::WirePoint* p = b->Inputs[0].Wire; p; p = p->Next) v.emplace_back(p->X, p->Y);
    return v;
  };
  ASSERT_EQ(points(), route);
  script("down " + std::to_string(b->X + 15) + " " + std::to_string(b->Y + 15) + "\nup " + std::to_string(b->X + 15) +
         " " + std::to_string(b->Y + 95) + "\n");
  ASSERT_EQ(b->Y, 280) << "the gate moved";
  ASSERT_NE(model::TemplateDocument->UndoLogic, nullptr);
  script("cmd 256\n");
  EXPECT_EQ(b->Y, 200);
  EXPECT_EQ(points(), route);
}

} // namespace
} // namespace editor_test

namespace editor_test {
namespace {

TEST_F(ToolClicks, OpeningSpaceIsUndoable) {
  GateRecord* left = andGate(100, 100);
  GateRecord* right = andGate(300, 100);
  // Shift with a left press on free sheet between the two gates (area 6 or 8).
  script("down 200 300 shift\n");
  ASSERT_EQ(right->X, 350) << "the gate right of the press moved 50 right";
  EXPECT_EQ(left->X, 100);
  ASSERT_NE(model::TemplateDocument->UndoLogic, nullptr) << "the undo copy was taken first";
  EXPECT_TRUE(host.menuEnabled[256]);
  script("cmd 256\n");
  EXPECT_EQ(right->X, 300) << "Undo puts the gate back";
  EXPECT_EQ(model::TemplateDocument->UndoLogic, nullptr);
}

TEST_F(ToolClicks, GroupDragIsUndoable) {
  GateRecord* a = andGate(100, 100);
  GateRecord* b = andGate(200, 100);
  script(R"(
    cmd 370 ctrl
    down 110 110
    expect result 4
    move 160 130
    up 160 130
    expect state 21
  )");
  ASSERT_EQ(a->X, 150);
  ASSERT_NE(model::TemplateDocument->UndoLogic, nullptr) << "the copy was taken before the move";
  script("cmd 371\ncmd 256\n");
  EXPECT_EQ(model::TemplateDocument->UndoLogic, nullptr);
  // Ending the selection drops the copy; the undo of a drag runs before it.
  (void)b;
}

TEST_F(ToolClicks, UndoAfterGroupDragPutsTheGatesBack) {
  GateRecord* a = andGate(100, 100);
  GateRecord* b = andGate(200, 100);
  script(R"(
    cmd 370 ctrl
    down 110 110
    move 160 130
    up 160 130
  )");
  ASSERT_EQ(b->X, 250);
  ctx().mainSlot = ui_TableOfMode(3);
  setEditorState(0);
  script("cmd 256\n");
  EXPECT_EQ(a->X, 100);
  EXPECT_EQ(a->Y, 100);
  EXPECT_EQ(b->X, 200);
}

struct TitleCase {
  const char* what;
  void (*set)(model::DocumentRecord&);
  const char* title;
};

// Printed and named by what they show, so that test names stay the same from build to build.
void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.what; }
std::string titleCaseName(const ::testing::TestParamInfo<TitleCase>& info) {
  std::string n;
  for (const char* p = info.param.what; *p; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) n += *p;
  return n;
}

class SheetTitles : public ToolClicks, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(SheetTitles, PrefixFollowsTheView) {
  host.language = {{1000, "Face: "}, {1001, "Trend: "}, {1002, "Gate face: "}, {1007, "Edit: "}, {1009, "View: "}};
  model::DocumentRecord& d = *model::TemplateDocument;
  d.EditView = d.RunView = d.TrendView = d.ShowValues = d.ListSwitch2 = d.ListSwitch3 = d.ListSwitch4 = 0;
  GetParam().set(d);
  de_RefreshAllLevels(window);
  ASSERT_FALSE(host.log.empty());
  EXPECT_EQ(host.log.back(), std::string("title ") + GetParam().title) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Views, SheetTitles,
    ::testing::Values(
        TitleCase{"editing", [](model::DocumentRecord& d) { d.EditView = 1; }, "Edit: MAIN"},
        TitleCase{"neither", [](model::DocumentRecord&) {}, "View: MAIN"},
        TitleCase{"trend before all", [](model::DocumentRecord& d) { d.TrendView = d.RunView = d.ListSwitch4 = 1; },
                  "Trend: MAIN"},
        TitleCase{"gate face", [](model::DocumentRecord& d) { d.ListSwitch4 = d.EditView = 1; }, "Gate face: MAIN"},
        TitleCase{"list switch 2", [](model::DocumentRecord& d) { d.ListSwitch2 = d.EditView = 1; }, "MAIN"},
        TitleCase{"list switch 3", [](model::DocumentRecord& d) { d.ListSwitch3 = 1; }, "MAIN"},
        TitleCase{"list switch 1", [](model::DocumentRecord& d) { d.ShowValues = d.EditView = 1; }, "MAIN"}),
    titleCaseName);

TEST_F(ToolClicks, CtrlShiftPressOnAGateAsksItsNumber) {
  GateRecord* a = andGate(100, 100);
  andGate(200, 100);
  GateRecord* c = andGate(300, 100);
  static HeadlessHost* answering = nullptr;
  answering = &host;
  engineHooks().pf_PromptInt = [](const std::string& title, int& value) { return answering->promptInt(title, value); };
  host.intAnswers = {1};
  script("down 310 110 ctrl shift\n");
  engineHooks().pf_PromptInt = nullptr;
  EXPECT_EQ(main->FirstGate, c) << "the gate became number 1";
  EXPECT_NE(std::find(host.log.begin(), host.log.end(), "prompt Baustein Nr. "), host.log.end());
  (void)a;
}

} // namespace
} // namespace editor_test

#include "editor/editor.h"
#include "modelfiles/recordio.h"
#include <cctype>
#include <ostream>

namespace editor_test {
namespace {

struct MacroCase {
  int id;
  std::uint16_t flag;   // the flag the command toggles
  int repaint;
};
void PrintTo(const MacroCase& c, std::ostream* os) { *os << "command " << c.id; }

class MacroBar : public ToolClicks, public ::testing::WithParamInterface<MacroCase> {};

TEST_P(MacroBar, EachOptionTogglesItsFlagOfTheShownLogic) {
  const MacroCase c = GetParam();
  main->Flags = model::kLogicCreationFlags;
  const bool before = main->Flags & c.flag;
  ctx().projectChanged = 0;
  EXPECT_EQ(ui_MacroBarCommand(c.id, window), c.repaint);
  EXPECT_EQ(bool(main->Flags & c.flag), !before) << c.id;
  // The options go into the logic through the setup records, whose every
  // write marks the flags word with 0x10.
  constexpr std::uint16_t kWritten = model::kLogicCreationFlags | 0x10;
  EXPECT_EQ(main->Flags & ~c.flag, kWritten & ~c.flag) << "no other flag moved";
  EXPECT_EQ(ctx().projectChanged, 1);
  ui_MacroBarCommand(c.id, window);
  EXPECT_EQ(main->Flags, kWritten);
}

INSTANTIATE_TEST_SUITE_P(Options, MacroBar,
                         ::testing::Values(MacroCase{10000, 0x0800, 1}, MacroCase{10001, 0x2000, 1},
                                           MacroCase{10002, 0x1000, 1}, MacroCase{10014, 0x4000, 0},
                                           MacroCase{10015, 0x8000, 0}, MacroCase{10017, 0x0200, 0}),
                         [](const ::testing::TestParamInfo<MacroCase>& info) {
                           return "Command" + std::to_string(info.param.id);
                         });

TEST_F(ToolClicks, MacroBarStylesPlaceTheNameOnlyWhileItIsShown) {
  main->Flags = 0;
  EXPECT_EQ(ui_MacroBarCommand(10004, window), -1) << "the name is off: no style";
  EXPECT_EQ(main->Flags, 0);
  ASSERT_EQ(ui_MacroBarCommand(10001, window), 1);
  struct Case { int id; int position; bool second; };
  for (Case s : {Case{10003, 0, false}, Case{10004, 1, false}, Case{10007, 4, false}, Case{10008, 1, true},
                 Case{10011, 4, true}}) {
    EXPECT_EQ(ui_MacroBarCommand(s.id, window), 1);
    SheetOptions o = ui_GetSheetOptions(window);
    EXPECT_EQ(o.textPosition, s.position) << s.id;
    EXPECT_EQ(o.secondRow, s.second) << s.id;
    EXPECT_EQ(main->Flags & 0x0F, s.position);
    EXPECT_EQ(bool(main->Flags & 0x400), s.second);
  }
  EXPECT_EQ(ui_MacroBarCommand(10099, window), -1);
}

TEST_F(ToolClicks, SheetOptionsTravelWithTheLogicRecord) {
  SheetOptions o = ui_GetSheetOptions(window);
  ASSERT_TRUE(o.shown);
  o.picture = o.background = true;
  o.pictureName = "PUMP.BMP";
  o.backgroundName = "PLANT-LONG-NAME.BMP";   // cut to its 12 characters
  o.fixedSize = 1;
  o.resize = 1;
  ctx().projectChanged = 0;
  ASSERT_TRUE(ui_SetSheetOptions(o, window));
  EXPECT_EQ(ctx().projectChanged, 1);
  modelfiles::ByteWriter w;
  modelfiles::writeLogicRecord(w, *main, {});
  model::LogicRecord back{};
  modelfiles::ByteReader r(w.bytes);
  modelfiles::LogicLinks links;
  ASSERT_TRUE(modelfiles::readLogicRecord(r, back, links, false));
  model::DocumentRecord& d = *model::TemplateDocument;
  model::LogicRecord* shown = d.LevelLogics[1];
  d.LevelLogics[1] = &back;
  SheetOptions read = ui_GetSheetOptions(nullptr);
  d.LevelLogics[1] = shown;
  EXPECT_TRUE(read.picture);
  EXPECT_TRUE(read.background);
  EXPECT_EQ(read.pictureName, "PUMP.BMP");
  EXPECT_EQ(read.backgroundName, "PLANT-LONG-N");
  EXPECT_EQ(read.fixedSize, 1);
  EXPECT_EQ(read.resize, 1);
  // Writing the same options again changes nothing.
  ctx().projectChanged = 0;
  ui_SetSheetOptions(ui_GetSheetOptions(window), window);
  EXPECT_EQ(ctx().projectChanged, 0);
}

} // namespace
} // namespace editor_test
