#include "display/gatedraw.h"
#include "display/gatesym.h"
#include "display/gdi.h"
#include "display/recording_device.h"
#include "display/vdi.h"
#include "display/view.h"
#include "model/slotvalue.h"
#include "sample_sheet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>

namespace disp {
namespace {

using model::GateRecord;
using test::Sheet;

struct Win : DrawWindow {
  Device* d;
  explicit Win(Device* dev) : d(dev) {}
  Device* beginPaint() override { return d; }
  void endPaint() override {}
  Device* getDc() override { return d; }
  void releaseDc() override {}
};

struct GateDraw : ::testing::Test {
  RecordingDevice dev;
  Win win{&dev};
  Sheet sheet;
  void SetUp() override {
    gdi_ResetAll();
    gdi_SetCurrent(&dev, &win);
    setCurrentView(DrawView{});
    dev.clear();
  }
  void TearDown() override {
    gdi_SetCurrent(nullptr, nullptr);
    gdi_ResetAll();
  }
  bool has(const std::string& line) const {
    for (const auto& c : dev.calls)
      if (c == line) return true;
    return false;
  }
  std::vector<std::string> texts() const { return dev.withPrefix("text"); }
};

TEST_F(GateDraw, BoxSizesByKind) {
  EXPECT_EQ(gs_BoxSize(sheet.gate(47, 0, 0, 1, 0, 8)).w, 85);
  EXPECT_EQ(gs_BoxSize(sheet.gate(47, 0, 0, 1, 0, 1)).w, 15);
  EXPECT_EQ(gs_BoxSize(sheet.gate(1, 0, 0, 2, 1)).w, 30);
  EXPECT_EQ(gs_BoxSize(sheet.gate(11, 0, 0, 2, 1)).h, 50);
  auto* g88 = sheet.gate(88, 0, 0, 0, 4);
  EXPECT_EQ(gs_BoxSize(g88).h, 50);
  EXPECT_EQ(gs_SymbolText(2), ">=1");
  EXPECT_EQ(gs_SymbolText(88), "");
  EXPECT_EQ(gs_PinColor(20), 3);
  EXPECT_EQ(gs_PinColor(24), 1);
}

TEST_F(GateDraw, AndGateWithSixInputsHasALongInputBar) {
  gs_DrawGateKind(sheet.gate(1, 100, 100, 6, 1));
  // Three lines, 60 long, starting 15 above the box.
  EXPECT_TRUE(has("polyline 2: 102,85 102,145"));
  EXPECT_TRUE(has("polyline 2: 101,85 101,145"));
  EXPECT_TRUE(has("polyline 2: 100,85 100,145"));
  // Centred on the 19-unit cell of the default class: 100 + 10 - 5 + 5, drawn 12 higher.
  EXPECT_TRUE(has("text 105,98 \"&\""));
}

TEST_F(GateDraw, MirroredFlipFlopLettersAndBar) {
  auto* g = sheet.gate(8, 0, 0, 3, 2);
  g->Flags = model::kGateMirrored;
  gs_DrawGateKind(g);
  EXPECT_TRUE(has("polyline 2: 37,0 37,39"));  // input bar at x + w - 3
  // Each letter's point is its baseline: its top lies the small font's
  // ascent (9 of its 12 units without the device's metrics) above it.
  auto t = texts();
  EXPECT_NE(std::find(t.begin(), t.end(), "text 28,4 \"S\""), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), "text 28,24 \"R\""), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), "text 16,27 \"C\""), t.end());
}

TEST_F(GateDraw, TextGateHasNoBox) {
  auto* g = sheet.gate(66, 10, 10, 0, 0);
  sheet.text(g, 3, 8, "Hello", 12);
  gs_DrawGateKind(g);
  EXPECT_TRUE(dev.withPrefix("polygon").empty());
  EXPECT_TRUE(dev.withPrefix("polyline").empty());
}

TEST_F(GateDraw, SelectionMarksOnlyInTheSelectingStates) {
  auto* g = sheet.gate(1, 50, 50, 2, 1);
  g->Selected = 1;
  gd_DrawGate(g, nullptr, 0);
  EXPECT_TRUE(dev.withPrefix("pen dash").empty());
  DrawView v;
  v.editorState = 21;
  setCurrentView(v);
  dev.clear();
  gd_DrawGate(g, nullptr, 0);
  EXPECT_FALSE(dev.withPrefix("pen dash").empty());
  // Four corner squares after the dashed frame.
  auto polys = dev.withPrefix("polygon 5");
  ASSERT_GE(polys.size(), 4u);
}

TEST_F(GateDraw, InputGateLabelSide) {
  auto* in = sheet.gate(44, 100, 100, 0, 1);
  sheet.text(in, 2, 0, "START");
  gd_DrawGate(in, nullptr, 0);
  auto t = texts();
  // Bit 0 clear: left of the gate (5 characters of 6 units, 5 more).
  EXPECT_NE(std::find(t.begin(), t.end(), "text 65,101 \"START\""), t.end());
  in->Flags = 1;
  dev.clear();
  gd_DrawGate(in, nullptr, 0);
  t = texts();
  EXPECT_NE(std::find(t.begin(), t.end(), "text 122,101 \"START\""), t.end());
}

TEST_F(GateDraw, DigitalIndicatorShowsEightDigits) {
  auto* g = sheet.gate(47, 0, 0, 1, 0, 8);
  model::GateInstance inst{};
  double value = 0;
  model::slot_SetWord(&value, 5);   // a word slot, as the engine keeps it
  double* ref = &value;
  inst.InputRefs = &ref;
  gd_DrawGateList(g, &inst, false);
  auto t = texts();
  ASSERT_EQ(t.size(), 8u);
  EXPECT_EQ(t[0], "text 4,-2 \"1\"");
  EXPECT_EQ(t[1], "text 14,-2 \"0\"");
  EXPECT_EQ(t[2], "text 24,-2 \"1\"");
  EXPECT_EQ(t[7], "text 74,-2 \"0\"");
}

TEST_F(GateDraw, BargraphWithEqualLimitsDrawsNoBar) {
  auto* g = sheet.gate(52, 0, 0, 1, 0, 20);
  sheet.text(g, 3, 8, "", 42);
  model::GateInstance inst{};
  double value = 0;
  model::slot_SetWord(&value, 3);
  double* ref = &value;
  inst.InputRefs = &ref;
  double extra[3] = {0, 0, std::numeric_limits<double>::infinity()};
  inst.ExtraValues = extra;
  inst.ExtraSlotCount = 3;
  gd_DrawGateList(g, &inst, false);
  auto fills = dev.withPrefix("fillrect");
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[1], "fillrect 1,41,9,41");  // black part of height 0
}

TEST_F(GateDraw, WiresInBatchesWithClipping) {
  std::vector<std::pair<int, int>> pts;
  for (int i = 0; i < 45; ++i) pts.emplace_back(10 + i * 10, i % 2 ? 20 : 30);
  gd_DrawWire(1, sheet.wire(pts), false, false, false);
  auto lines = dev.withPrefix("polyline");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("polyline 20:", 0), 0u);
  EXPECT_EQ(lines[1].rfind("polyline 20: 200,20", 0), 0u);  // joins at the shared point
  EXPECT_EQ(lines[2].rfind("polyline 7: 390,30", 0), 0u);

  // Leaving the view to the right and coming back: two batches.
  DrawView v;
  v.viewW = 100;
  v.viewH = 100;
  setCurrentView(v);
  dev.clear();
  auto* w = sheet.wire({{10, 10}, {50, 10}, {500, 10}, {500, 50}, {50, 50}, {10, 50}});
  gd_DrawWire(1, w, false, false, false);
  lines = dev.withPrefix("polyline");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "polyline 3: 10,10 50,10 500,10");
  EXPECT_EQ(lines[1], "polyline 3: 500,50 50,50 10,50");
  v.noClipping = true;
  setCurrentView(v);
  dev.clear();
  gd_DrawWire(1, w, false, false, false);
  EXPECT_EQ(dev.withPrefix("polyline").size(), 1u);
}

TEST_F(GateDraw, RealWiresCarryTheArrowAtTheirFirstPoint) {
  auto* g = sheet.gate(25, 200, 100, 2, 1, 20);
  g->Inputs[0].Wire = sheet.wire({{100, 100}, {150, 100}, {190, 100}});
  gd_DrawInputWires(g, 1);
  auto heads = dev.withPrefix("polygon 4");
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(heads[0], "polygon 4: 106,98 100,100 106,102 106,98");
  auto* b = sheet.gate(1, 200, 100, 1, 1, 1);
  b->Inputs[0].Wire = sheet.wire({{100, 100}, {190, 100}});
  dev.clear();
  gd_DrawInputWires(b, 1);
  heads = dev.withPrefix("polygon 4");
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(heads[0], "polygon 4: 184,98 190,100 184,102 184,98");
}

// A constant whose record claims more values than its instance holds shows
// only the values that exist.
TEST_F(GateDraw, AnalogConstantShowsNoMoreValuesThanItsSlots) {
  auto* g = sheet.gate(51, 0, 0, 0, 1, 1, 21);  // one output of two elements
  g->VectorDimension = 1000;
  model::GateInstance inst{};
  double values[2] = {1.5, 2.5};
  inst.OutputValues = values;
  inst.OutputSlotCount = 2;
  gd_DrawGateList(g, &inst, true);
  EXPECT_EQ(texts().size(), 2u);
}

// The channel numbers of the record gates, one to four channels: each number's
// cell (its top 12 units above its point, as high as its font) lies inside
// the inner line of the double frame, and no cell reaches into the next
// channel's row (10 units apart), so a number's opaque cell neither wipes a
// frame line nor the number above it, and no number is cut by the box.
TEST_F(GateDraw, RecordChannelCellsFitTheirRowsInsideTheFrame) {
  DrawView v;
  vw_DeriveTextMetrics(v);
  v.recordValueCount = [](const GateRecord* g, const model::GateInstance*, int* offset) {
    if (offset) *offset = 0;
    return int(g->Kind == 88 ? g->OutputCount : g->InputCount);
  };
  setCurrentView(v);
  for (unsigned kind : {88u, 89u})
    for (unsigned n = 1; n <= 4; ++n) {
      SCOPED_TRACE("kind " + std::to_string(kind) + ", " + std::to_string(n) + " channels");
      auto* g = kind == 88 ? sheet.gate(88, 100, 100, 0, n) : sheet.gate(89, 100, 100, n, 0);
      model::GateInstance inst{};
      dev.clear();
      gd_DrawGateList(g, &inst, true);
      const int h = gs_BoxSize(g).h;
      int font = 0, lastBottom = -1000;
      unsigned seen = 0;
      for (const std::string& c : dev.calls) {
        if (c.rfind("font ", 0) == 0) font = std::atoi(c.c_str() + 5);
        if (c.rfind("text ", 0) != 0) continue;
        const int top = std::atoi(c.c_str() + c.find(',') + 1);
        ++seen;
        EXPECT_GE(top, 100 + 2) << c;
        EXPECT_LE(top + font, 100 + h - 2) << c << " in a font of " << font;
        EXPECT_GE(top, lastBottom) << c << " reaches into the row above";
        lastBottom = top + font;
      }
      EXPECT_EQ(seen, n);
    }
}

// A task subprogram's gate (its subprogram's name begins with "$") shows "T:"
// and its task value below it, drawn by the display tick with opaque cells:
// both cells lie inside the box, below its top line (the first cell began 7
// units above the box and wiped its top line).
TEST_F(GateDraw, TaskValueInsideTheSubprogramBox) {
  DrawView v;
  vw_DeriveTextMetrics(v);
  setCurrentView(v);
  model::LogicRecord sub;
  std::memset(&sub, 0, sizeof sub);
  std::memcpy(sub.Name, "$TASK1          ", 16);
  sub.Width = 80;
  sub.Height = 40;
  auto* g = sheet.gate(0, 100, 100, 0, 0);
  g->Sub = &sub;
  g->AuxLong = 250;
  model::GateInstance inst{};
  gd_DrawGateList(g, &inst, false);
  int font = 0;
  std::vector<std::string> shown;
  for (const std::string& c : dev.calls) {
    if (c.rfind("font ", 0) == 0) font = std::atoi(c.c_str() + 5);
    if (c.rfind("text ", 0) != 0) continue;
    const int top = std::atoi(c.c_str() + c.find(',') + 1);
    shown.push_back(c.substr(c.find('"')));
    EXPECT_GE(top, 100 + 1) << c;
    EXPECT_LE(top + font, 100 + 40 - 1) << c;
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"\"T:\"", "\"250\""}));
}

// A transparent text (a label) leaves the write mode as it found it, and a
// wire drawn in its own mode gives the caller's mode back: texts drawn
// later keep the opacity of the sheet, whatever the gate order.
TEST_F(GateDraw, WriteModeComesBackAfterLabelsAndWires) {
  gdi_SetWriteMode(2);
  auto* text = sheet.gate(66, 0, 0, 0, 0);
  sheet.text(text, 4, 8, "Note", 12);
  gd_DrawGate(text, nullptr, 0);
  EXPECT_EQ(gdi_Attributes().writeMode, 2);
  gd_DrawWire(1, sheet.wire({{0, 0}, {50, 0}}), false, false, false);
  EXPECT_EQ(gdi_Attributes().writeMode, 2);
  gdi_SetWriteMode(1);
  gd_DrawGate(text, nullptr, 0);
  EXPECT_EQ(gdi_Attributes().writeMode, 1);
  const auto modes = dev.withPrefix("bk ");
  ASSERT_FALSE(modes.empty());
  EXPECT_EQ(modes.back(), "bk opaque");
}

// A subprogram gate shows its instance's name when the instance's name block
// begins with "_I", else the subprogram's name; a name too long for the box
// at the default height is split by the cells of the small height.
TEST_F(GateDraw, SubprogramNameFromItsInstanceAndSmallCells) {
  DrawView v;
  vw_DeriveTextMetrics(v);
  setCurrentView(v);
  model::LogicRecord sub;
  std::memset(&sub, 0, sizeof sub);
  std::memcpy(sub.Name, "SUBA            ", 16);
  sub.Width = 80;
  sub.Height = 40;
  sub.Flags = 0x2000;
  auto* g = sheet.gate(0, 100, 100, 0, 0);
  g->Sub = &sub;
  double block[3] = {};
  std::memcpy(block, "_IMOTOR", 8);
  model::GateInstance inst{};
  inst.ExtraValues = block;
  inst.ExtraSlotCount = 3;
  auto shown = [&](model::GateInstance* in) {
    dev.clear();
    gd_DrawGate(g, in, 0);
    std::vector<std::string> names;
    for (const std::string& t : texts()) names.push_back(t.substr(t.find('"')));
    return names;
  };
  EXPECT_EQ(shown(&inst), std::vector<std::string>{"\"MOTOR\""});
  EXPECT_EQ(shown(nullptr), std::vector<std::string>{"\"SUBA\""});
  block[0] = 0;   // no "_I": the subprogram's name
  EXPECT_EQ(shown(&inst), std::vector<std::string>{"\"SUBA\""});

  std::memcpy(sub.Name, "ABCDEFGHIJ      ", 16);
  sub.Width = 60;
  sub.Height = 30;
  EXPECT_EQ(shown(nullptr), (std::vector<std::string>{"\"ABCDEFGHI\"", "\"J\""}));
}

// A carriage return in a text moves down one line of the text's own height.
TEST_F(GateDraw, MultiLineTextAdvancesByItsOwnHeight) {
  for (int height : {10, 12, 18, 24}) {
    SCOPED_TRACE(height);
    auto* g = sheet.gate(66, 100, 100, 0, 0);
    sheet.text(g, 6, 8, "Hello world\rZeile2", std::uint16_t(height));
    dev.clear();
    gd_DrawGate(g, nullptr, 0);
    const auto t = texts();
    ASSERT_EQ(t.size(), 2u);
    auto yOf = [](const std::string& s) { return std::stoi(s.substr(s.find(',') + 1)); };
    int cell = 0;
    TextHeight th;
    vdi_SetTextHeight(th, height);
    cell = th.cellHeight;
    EXPECT_EQ(yOf(t[1]) - yOf(t[0]), cell);
    EXPECT_GE(cell, height);
  }
}

// Symbol texts stand at x + 5; only the Memory's "MEM", which there would
// cover its "I" and "E" letters, is centred between the letter columns.
TEST_F(GateDraw, SymbolTextsStandAtTheLeftOfTheBox) {
  for (unsigned kind : {1u, 2u, 28u, 38u, 41u, 54u, 72u, 78u, 30u}) {
    SCOPED_TRACE(kind);
    auto* g = sheet.gate(kind, 100, 100, 2, 1, 20, 20);
    dev.clear();
    gs_DrawGateKind(g);
    const std::string sym = "\"" + gs_SymbolText(kind) + "\"";
    bool found = false;
    for (const std::string& t : texts())
      if (t.size() > sym.size() && t.compare(t.size() - sym.size(), sym.size(), sym) == 0) {
        found = true;
        EXPECT_EQ(t.substr(0, 9), "text 105,") << t;
      }
    EXPECT_TRUE(found);
  }
  auto* mem = sheet.gate(13, 100, 100, 2, 1);
  dev.clear();
  gs_DrawGateKind(mem);
  for (const std::string& t : texts()) {
    if (t.find("\"MEM\"") != std::string::npos) {
      EXPECT_GT(std::stoi(t.substr(5)), 100 + 4 + 6) << t;
    }
  }
}

// Every display gate with every signal type it can show, its slot written the
// way the engine and the value entry write it (a word in the first two bytes
// for binary and word types, an f64 for REAL): the digits, the bar and the
// step mark follow the value.
TEST_F(GateDraw, DisplayGatesShowTheirValueForEverySignalType) {
  struct Case {
    unsigned kind;
    model::PinSignalType type;
    double value;
    std::string digits;   // the bit digits shown, bit 0 first; "" where a bar or number is shown
  };
  const Case cases[] = {
      {46, 1, 1, "1"},          {46, 1, 0, "0"},
      {47, 2, 2, "01"},         {47, 4, 9, "1001"},       {47, 8, 5, "10100000"},
      {47, 12, 2049, "100000000001"},                     {47, 16, 32768, "0000000000000001"},
      {49, 1, 1, "1"},          {50, 8, 5, "10100000"},   {50, 16, 65535, "1111111111111111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " type " + std::to_string(c.type) + " value " +
                 std::to_string(c.value));
    const bool constant = c.kind == 49 || c.kind == 50;
    auto* g = constant ? sheet.gate(c.kind, 0, 0, 0, 1, 1, c.type) : sheet.gate(c.kind, 0, 0, 1, 0, c.type);
    model::GateInstance inst{};
    double slot = 0;
    model::slot_SetValue(&slot, c.type, c.value);
    double* ref = &slot;
    if (constant) {
      inst.OutputValues = &slot;
      inst.OutputSlotCount = 1;
    } else {
      inst.InputRefs = &ref;
    }
    dev.clear();
    gd_DrawGateList(g, &inst, true);
    std::string shown;
    for (const std::string& t : texts()) shown += t.substr(t.size() - 2, 1);
    EXPECT_EQ(shown, c.digits);
  }

  // The bargraph: binary, word (signed) and REAL inputs; 20 units high, offset 0, scale 0.1.
  struct Bar {
    model::PinSignalType type;
    double value;
    int blackHeight;
  };
  const Bar bars[] = {{1, 1, 18}, {1, 0, 0}, {8, 5, 9}, {4, 10, 18}, {16, 65535, 0}, {16, 3, 5}, {20, 5.0, 9}, {20, -2.0, 0}};
  for (const Bar& b : bars) {
    SCOPED_TRACE("bargraph type " + std::to_string(b.type) + " value " + std::to_string(b.value));
    auto* g = sheet.gate(52, 0, 0, 1, 0, b.type);
    sheet.text(g, 3, 8, "", 20);
    model::GateInstance inst{};
    double slot = 0;
    model::slot_SetValue(&slot, b.type, b.value);
    double* ref = &slot;
    inst.InputRefs = &ref;
    double extra[3] = {0, 0, b.type == 1 ? 1.0 : 0.1};
    inst.ExtraValues = extra;
    inst.ExtraSlotCount = 3;
    dev.clear();
    gd_DrawGateList(g, &inst, false);
    const auto fills = dev.withPrefix("fillrect");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[1], "fillrect 1," + std::to_string(19 - b.blackHeight) + ",9,19");
  }

  // The step mark of the sequence gates: a word in the output slot (Start: its state slot).
  for (unsigned kind : {62u, 63u, 64u, 65u}) {
    for (std::uint16_t mark : {0, 1}) {
      SCOPED_TRACE("sequence kind " + std::to_string(kind) + " mark " + std::to_string(mark));
      auto* g = sheet.gate(kind, 0, 20, 1, 1, 0, 0);
      model::GateInstance inst{};
      double slot = 0;
      model::slot_SetWord(&slot, mark);
      (kind == 63 ? inst.StateValues : inst.OutputValues) = &slot;
      (kind == 63 ? inst.StateSlotCount : inst.OutputSlotCount) = 1;
      dev.clear();
      gd_DrawGateList(g, &inst, false);
      const auto t = texts();
      ASSERT_FALSE(t.empty());
      EXPECT_EQ(t[0], std::string("text 20,5 \"") + (mark ? "<>" : "  ") + "\"");
    }
  }

  // The analog indicator and constant show REAL values as numbers.
  auto* ana = sheet.gate(48, 0, 0, 1, 0, 20);
  model::GateInstance inst{};
  double state = 2.5;
  inst.StateValues = &state;
  inst.StateSlotCount = 1;
  ana->StateCount = 1;
  dev.clear();
  gd_DrawGateList(ana, &inst, false);
  bool found = false;
  for (const std::string& t : texts()) found = found || t.find("2.5") != std::string::npos;
  EXPECT_TRUE(found);
}

// An analog indicator in a run shows the values on its wire: the time step
// keeps nothing in its state values, which stay as they were made (0.0).
TEST_F(GateDraw, AnalogIndicatorShowsTheValuesOnItsWire) {
  auto* ana = sheet.gate(48, 0, 0, 1, 0, 21);  // two REAL elements
  ana->VectorDimension = 2;
  ana->StateCount = 2;
  model::GateInstance inst{};
  double state[2] = {0.0, 0.0};
  inst.StateValues = state;
  inst.StateSlotCount = 2;
  double wire[2] = {2.5, -7.25};
  double* ref = wire;
  inst.InputRefs = &ref;
  gd_DrawGateList(ana, &inst, false);
  std::string shown;
  for (const std::string& t : texts()) shown += t + "\n";
  EXPECT_NE(shown.find("2.5"), std::string::npos) << shown;
  EXPECT_NE(shown.find("-7.25"), std::string::npos) << shown;
  // Unconnected (no reference, as in the edit view): the state values.
  inst.InputRefs = nullptr;
  state[0] = 1.5;
  dev.clear();
  gd_DrawGateList(ana, &inst, false);
  shown.clear();
  for (const std::string& t : texts()) shown += t + "\n";
  EXPECT_NE(shown.find("1.5"), std::string::npos) << shown;
}

} // namespace
} // namespace disp
