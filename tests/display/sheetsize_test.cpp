// A worksheet window for the three sheet sizes of the settings (2500 x 1770,
// 1600 x 1130, 1250 x 885): at zoom 0.6 the whole sheet, at 1.5 its lower
// right corner. The border stands where the sheet ends, the grid lies inside
// it only, and the gates near the corner are drawn; against golden images (ZERLO_REGEN_GOLDEN=1
// writes them anew; look at them before they become golden). A missing
// border edge or gate fails the comparison.
#include "display/gatesym.h"
#include "display/gdi.h"
#include "display/qt_device.h"
#include "display/sheet.h"
#include "display/view.h"
#include "model/slotvalue.h"
#include "sample_sheet.h"

#include "../support/golden_compare.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace disp {
namespace file_sheetsize_test {  // A namespace of this file's own: the test sources of a program are compiled together.
namespace {

int argc = 1;
char arg0[] = "display_sheetsize_test";
char* argv[] = {arg0, nullptr};

// The window: the whole sheet (and 20 pixels beyond it) at a zoom below 1,
// else 420 x 300 pixels over the corner.
struct Window {
  int w, h, scrollX, scrollY;
};
Window windowFor(int sheetW, int sheetH, float zoom) {
  if (zoom < 1.0f)
    return Window{int(std::lround(sheetW * double(zoom))) + 20, int(std::lround(sheetH * double(zoom))) + 20, 0, 0};
  // Scrolled so that the corner lies 60 pixels inside the window's edges.
  auto snap = [](double v) { return int(std::lround(v / 5.0)) * 5; };
  return Window{420, 300, snap(sheetW - 360 / zoom), snap(sheetH - 240 / zoom)};
}

// An And gate, a Dig.-Indicator fed by it and a text near the corner.
struct CornerSheet {
  test::Sheet sheet;
  model::LogicRecord logic;
  std::vector<model::GateInstance> instances;
  double word = 0;
  double* wordRef = &word;
  model::GateRecord* andGate = nullptr;
  model::GateRecord* indicator = nullptr;
  CornerSheet(int w, int h, bool withIndicator = true) {
    std::memset(&logic, 0, sizeof logic);
    andGate = sheet.gate(1, w - 200, h - 130, 2, 1);
    indicator = sheet.gate(47, w - 140, h - 90, 1, 0, 8);
    indicator->Inputs[0].Wire = sheet.wire({{w - 169, h - 115}, {w - 155, h - 115}, {w - 155, h - 80}, {w - 141, h - 80}});
    andGate->Next = withIndicator ? indicator : nullptr;
    logic.FirstGate = andGate;
    instances.resize(2);
    for (auto& in : instances) std::memset(&in, 0, sizeof in);
    instances[0].Next = &instances[1];
    model::slot_SetWord(&word, 0xA5);
    instances[1].InputRefs = &wordRef;
    logic.FirstInstance = &instances[0];
  }
};

QImage renderCorner(CornerSheet& s, int sheetW, int sheetH, float zoom) {
  gdi_ResetAll();
  gdi_SetZoom(&zoom);
  const Window at = windowFor(sheetW, sheetH, zoom);
  DrawView v;
  v.sheetW = sheetW;
  v.sheetH = sheetH;
  v.scrollX = at.scrollX;
  v.scrollY = at.scrollY;
  v.clientW = int(at.w / zoom);
  v.clientH = int(at.h / zoom);
  v.viewX = at.scrollX;
  v.viewY = at.scrollY;
  v.viewW = v.clientW;
  v.viewH = v.clientH;
  setCurrentView(v);
  QImage img(at.w, at.h, QImage::Format_RGB32);
  img.fill(Qt::white);
  QtDevice dev(&img);
  DeviceWindow win(&dev);
  if (gdi_BeginPaint(&win)) {
    vw_DeriveTextMetrics(currentView());
    ws_Redraw(&s.logic);
    gdi_EndPaint();
  }
  return img;
}

// The border's two edges and each gate's box, in image pixels.
std::vector<golden::Frame> framesOf(const CornerSheet& s, int sheetW, int sheetH, float zoom) {
  const Window at = windowFor(sheetW, sheetH, zoom);
  auto px = [&](int units) { return int(std::lround(units * double(zoom))); };
  const int right = px(sheetW - at.scrollX), bottom = px(sheetH - at.scrollY);
  std::vector<golden::Frame> frames{{"sheet border", 0, 0, right, bottom}};
  for (const model::GateRecord* g : {s.andGate, s.indicator}) {
    const BoxSize b = gs_BoxSize(g);
    const int l = px(g->X - at.scrollX), t = px(g->Y - at.scrollY);
    frames.push_back({"gate " + std::to_string(g->Kind), l, t, l + px(b.w) - 1, t + px(b.h) - 1});
  }
  return frames;
}

TEST(SheetSize, TheBorderStandsWhereTheSheetEndsAtEverySizeAndZoom) {
  QGuiApplication app(argc, argv);
  const bool regen = std::getenv("ZERLO_REGEN_GOLDEN") != nullptr;
  const int sizes[3][2] = {{2500, 1770}, {1600, 1130}, {1250, 885}};
  for (int n = 0; n < 3; ++n) {
    const int sw = sizes[n][0], sh = sizes[n][1];
    for (float zoom : {0.6f, 1.5f}) {
      SCOPED_TRACE("size " + std::to_string(n) + ", zoom " + std::to_string(zoom));
      CornerSheet s(sw, sh);
      const QImage img = renderCorner(s, sw, sh, zoom);
      const Window at = windowFor(sw, sh, zoom);
      const int right = int(std::lround((sw - at.scrollX) * double(zoom)));
      const int bottom = int(std::lround((sh - at.scrollY) * double(zoom)));
      // The border is drawn at the sheet's end, and no grid dot lies beyond it.
      int borderPixels = 0, dotsBeyond = 0;
      for (int y = 0; y < bottom - 2; ++y)
        borderPixels += golden::drawn(img, right - 1, y) || golden::drawn(img, right, y) || golden::drawn(img, right + 1, y);
      for (int y = 0; y < at.h; ++y)
        for (int x = right + 3; x < at.w; ++x) dotsBeyond += golden::drawn(img, x, y);
      EXPECT_GT(borderPixels, bottom * 9 / 10);
      EXPECT_EQ(dotsBeyond, 0);
      const std::string name = std::string(ZERLO_TEST_DATA) + "/display/sheet_s" + std::to_string(n) + "_z" +
                               (zoom < 1.0f ? "06" : "15") + ".png";
      if (regen) {
        ASSERT_TRUE(img.save(QString::fromStdString(name)));
        continue;
      }
      const QImage gold(QString::fromStdString(name));
      ASSERT_FALSE(gold.isNull()) << name;
      const auto frames = framesOf(s, sw, sh, zoom);
      for (const auto& f : golden::compare(img, gold, frames)) ADD_FAILURE() << name << ": " << f;
      // A missing border edge and a missing gate are seen.
      QImage noEdge = img;
      for (int y = 0; y < at.h; ++y)
        for (int x = right - 2; x <= right + 2; ++x)
          if (x >= 0 && x < at.w) noEdge.setPixel(x, y, 0xFFFFFF);
      EXPECT_FALSE(golden::compare(noEdge, gold, frames).empty()) << "a missing right edge passed";
      CornerSheet without(sw, sh, false);
      EXPECT_FALSE(golden::compare(renderCorner(without, sw, sh, zoom), gold, frames).empty())
          << "a missing gate passed";
    }
  }
  gdi_ResetAll();
}

} // namespace
}  // namespace file_sheetsize_test
} // namespace disp
