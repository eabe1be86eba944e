#include "display/gdi.h"
#include "display/recording_device.h"
#include "display/sheet.h"
#include "display/vdi.h"
#include "display/viewport.h"
#include "model/records.h"
#include "sample_sheet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace disp {
namespace file_sheet_test {  // A namespace of this file's own: the test sources of a program are compiled together.
namespace {

struct Win : DrawWindow {
  Device* d;
  int released = 0;
  explicit Win(Device* dev) : d(dev) {}
  Device* beginPaint() override { return d; }
  void endPaint() override {}
  Device* getDc() override { return d; }
  void releaseDc() override { ++released; }
};

struct Sheet : ::testing::Test {
  RecordingDevice dev;
  Win win{&dev};
  void SetUp() override {
    gdi_ResetAll();
    gdi_SetCurrent(&dev, &win);
    DrawView v;
    v.clientW = 400;
    v.clientH = 300;
    setCurrentView(v);
  }
  void TearDown() override {
    gdi_SetCurrent(nullptr, nullptr);
    gdi_ResetAll();
  }
  void zoom(float z) { gdi_SetZoom(&z); }
};

TEST_F(Sheet, GridDotsFollowTheZoom) {
  ws_DrawGrid(50, 5);
  auto dots = dev.withPrefix("pixel");
  EXPECT_FALSE(dots.empty());
  EXPECT_EQ(dots[0], "pixel 50,5 0,0,0");
  EXPECT_EQ(dev.withPrefix("polyline").size(), 2u);  // the two sheet edges

  // 0.7: the major step scales to 35: only the major positions.
  zoom(0.7f);
  dev.clear();
  ws_DrawGrid(50, 5);
  dots = dev.withPrefix("pixel");
  ASSERT_FALSE(dots.empty());
  EXPECT_EQ(dots[0], "pixel 35,35 0,0,0");
  EXPECT_EQ(dots[1], "pixel 35,70 0,0,0");

  // 0.3: 15, no dots at all, but the edges.
  zoom(0.3f);
  dev.clear();
  ws_DrawGrid(50, 5);
  EXPECT_TRUE(dev.withPrefix("pixel").empty());
  EXPECT_EQ(dev.withPrefix("polyline").size(), 2u);

  DrawView v = currentView();
  v.printing = true;
  setCurrentView(v);
  dev.clear();
  ws_DrawGrid(50, 5);
  EXPECT_TRUE(dev.calls.empty());
}

TEST_F(Sheet, TiledTextOnlyWithAText) {
  ws_DrawSheetBackgroundText();
  EXPECT_TRUE(dev.withPrefix("text").empty());
  DrawView v = currentView();
  v.tiledText = "DEMO";
  setCurrentView(v);
  ws_DrawSheetBackgroundText();
  auto t = dev.withPrefix("text");
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(dev.withPrefix("textcolor")[0], "textcolor 208,208,208");
  EXPECT_EQ(dev.withPrefix("font")[0], "font 72 rot 450 Arial");
  EXPECT_EQ(dev.withPrefix("clip")[0], "clip 0,0,1600,1130");
}

TEST_F(Sheet, EditedGateIsLeftOutWhileMoving) {
  model::GateRecord a{}, b{};
  a.Kind = 70;
  b.Kind = 71;
  b.X = 100;
  a.Next = &b;
  DrawView v = currentView();
  v.editorState = 6;
  v.editedGate = &b;
  setCurrentView(v);
  ws_DrawSheet(&a, nullptr);
  auto texts = dev.withPrefix("text");
  bool sawS = false, sawT = false;
  for (auto& t : texts) {
    sawS |= t.find("\"S\"") != std::string::npos;
    sawT |= t.find("\"T\"") != std::string::npos;
  }
  EXPECT_TRUE(sawS);
  EXPECT_FALSE(sawT);
}

// The wires of a large sheet, as the editor paints it (scroll position and
// client size in sheet units, nothing else of the view set): a wire is
// clipped by what the window shows, so one beyond sheet unit 2000 of a
// 2500 x 1770 sheet is drawn, unscrolled at a low zoom and scrolled; one
// wholly outside the window is not.
TEST_F(Sheet, WiresAreClippedByTheWindowOnLargeSheets) {
  struct Case {
    int scrollX, scrollY, clientW, clientH;
    bool drawn;
  };
  const Case cases[] = {
      {0, 0, 2667, 1900, true},       // the whole sheet at zoom 0.6 on a 1600 x 1140 window
      {1000, 700, 1600, 1130, true},  // scrolled right and down at zoom 1
      {0, 0, 1600, 1130, false},      // unscrolled at zoom 1: the wire lies right of the window
      {0, 0, 0, 0, true},             // no client area of its own (a block's preview): the whole sheet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.scrollX) + "," + std::to_string(c.scrollY) + " client " + std::to_string(c.clientW));
    test::Sheet sheet;
    model::LogicRecord level{};
    model::GateRecord* g = sheet.gate(1, 2400, 1700, 1, 1);
    g->Inputs[0].Wire = sheet.wire({{2100, 1710}, {2300, 1710}, {2395, 1710}});
    level.FirstGate = g;
    DrawView v;  // as the editor's paint leaves it
    v.sheetW = 2500;
    v.sheetH = 1770;
    v.scrollX = c.scrollX;
    v.scrollY = c.scrollY;
    v.clientW = c.clientW;
    v.clientH = c.clientH;
    setCurrentView(v);
    dev.clear();
    ws_Redraw(&level, nullptr);
    const std::string wire = "polyline 3: " + std::to_string(2100 - c.scrollX) + "," + std::to_string(1710 - c.scrollY);
    bool found = false;
    for (const std::string& l : dev.withPrefix("polyline")) found |= l.rfind(wire, 0) == 0;
    EXPECT_EQ(found, c.drawn);
  }
}

// The values of a sheet painted as the editor paints it (its view's text
// metrics never set by hand) stand below the box's top edge, as they do in a
// printout: the sheet takes the metrics of the layer's cells itself.
TEST_F(Sheet, ValuesStandBelowTheTopEdgeAsInAPrintout) {
  test::Sheet sheet;
  model::LogicRecord level{};
  model::GateRecord* g = sheet.gate(51, 200, 100, 0, 1, 1, 20);  // Ana.-Constant, one value
  g->VectorDimension = 1;
  model::GateInstance inst{};
  double value = 2.5;
  inst.OutputValues = &value;
  inst.OutputSlotCount = 1;
  level.FirstGate = g;
  setCurrentView(DrawView{});
  dev.clear();
  ws_Redraw(&level, &inst);
  bool found = false;
  for (const std::string& t : dev.withPrefix("text"))
    if (t.find("2.5") != std::string::npos) {
      found = true;
      EXPECT_EQ(t.rfind("text 205,101 ", 0), 0u) << t;  // the text's cell starts 1 below the edge at 100
    }
  EXPECT_TRUE(found);
}

TEST(Viewport, PermilleScrollClampAndStatus) {
  ViewFields f;
  vp_SetDocumentView(&f);
  vp_UnitInit();
  vp_StartView();
  EXPECT_EQ(vp_PermilleOf(0, 1024, 0), 0);
  EXPECT_EQ(vp_PermilleOf(512, 1024, 0), 500);
  EXPECT_EQ(vp_PermilleOf(5, 0, 0), 1);
  f.maxX = 600;
  vp_ScrollToPermille(true, 1000);
  EXPECT_EQ(f.scrollX, 600);
  f.scrollX = -5;
  vp_ClampScroll();
  EXPECT_EQ(f.scrollX, 0);
  ui_SetStatusText(std::string(70, 'p'), std::string(10, 'f'));
  EXPECT_EQ(ui_StatusText().size(), 73u);
  // Nested resets need as many restores.
  int base = vp_Nesting();
  vp_ResetView();
  vp_ResetView();
  vp_RestoreView();
  EXPECT_EQ(vp_Nesting(), base + 1);
  vp_RestoreView();
  EXPECT_EQ(vp_Nesting(), base);
  vp_SetDocumentView(nullptr);
}

TEST(Viewport, TheLastRestoreBringsTheZoomBack) {
  ViewFields f;
  vp_SetDocumentView(&f);
  vp_UnitInit();
  vdi_SetZoom(2.5f);
  vp_ResetView();
  EXPECT_FLOAT_EQ(vdi_GetZoom(), 1.0f);
  vp_ResetView();
  vp_RestoreView();
  EXPECT_FLOAT_EQ(vdi_GetZoom(), 1.0f) << "one reset still open";
  vp_RestoreView();
  EXPECT_FLOAT_EQ(vdi_GetZoom(), 2.5f);
  vdi_UnitInitZoom();
  vp_SetDocumentView(nullptr);
}

TEST(Viewport, ADocumentsOwnFieldsAreTheView) {
  model::DocumentRecord doc{};
  doc.WorldW = doc.WorldH = 1024;
  doc.MaxScrollX = 300;
  doc.MaxScrollY = 200;
  doc.ScrollX = 450;
  doc.ScrollY = -20;
  ViewFields* before = vp_DocumentView();
  {
    DocumentViewScope scope(&doc);
    EXPECT_NE(vp_DocumentView(), before);
    vp_ClampScroll();
  }
  EXPECT_EQ(vp_DocumentView(), before);
  EXPECT_EQ(doc.ScrollX, 300);
  EXPECT_EQ(doc.ScrollY, 0);
}

TEST(Viewport, StatusTextReachesTheSink) {
  std::vector<std::string> shown;
  ui_SetStatusSink([&](const std::string& t) { shown.push_back(t); });
  ui_SetStatusText("Title ", "MAIN");
  ui_SetStatusText(std::string(70, 'p'), std::string(10, 'f'));
  {
    // Held: the buffer follows, the status line does not.
    StatusLineHold hold;
    ui_SetStatusText("Scratch ", "999FBPICW");
    EXPECT_EQ(ui_StatusText(), "Scratch 999FBPICW");
  }
  ui_SetStatusSink(nullptr);
  ui_SetStatusText("gone", "");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "Title MAIN");
  EXPECT_EQ(shown[1].size(), kStatusMax);
}

TEST(Viewport, DragMarkerInvertsAndRestores) {
  gdi_ResetAll();
  RecordingDevice dev;
  Win win{&dev};
  drg_UpdateDragMarker(&win, 0, 30, 40, 100, 80);
  EXPECT_TRUE(drg_MarkerShown());
  auto bitmaps = dev.withPrefix("bitmap");
  ASSERT_EQ(bitmaps.size(), 2u);
  EXPECT_EQ(bitmaps[0].rfind("bitmap 1,40,101,41 src 100x1 rop 330008", 0), 0u);
  EXPECT_EQ(bitmaps[1].rfind("bitmap 30,1,31,81 src 1x80 rop 330008", 0), 0u);
  dev.clear();
  drg_UpdateDragMarker(&win, 2, 0, 0, 100, 80);
  EXPECT_FALSE(drg_MarkerShown());
  bitmaps = dev.withPrefix("bitmap");
  ASSERT_EQ(bitmaps.size(), 2u);
  EXPECT_NE(bitmaps[0].find("rop cc0020"), std::string::npos);
}

} // namespace
}  // namespace file_sheet_test
} // namespace disp
