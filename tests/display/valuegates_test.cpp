// Every gate kind that shows a value, with a value, drawn at zoom 0.6, 1.0 and
// 1.5 as a running simulation shows it, and the gates whose pin notes lie at
// the top of their box. Read as a user reads the sheet: every frame line of
// a box that holds values is whole (a value cell never wipes it), a note
// stays below its box's top edge; and the pictures match their goldens gate
// by gate (a missing gate or frame edge fails). ZERLO_REGEN_GOLDEN=1 writes
// the goldens anew; look at them before keeping them.
#include "display/gatedraw.h"
#include "display/gatesym.h"
#include "display/gdi.h"
#include "display/qt_device.h"
#include "display/sheet.h"
#include "display/view.h"
#include "model/document.h"
#include "model/editing.h"
#include "model/fake_services.h"
#include "model/gatekinds.h"
#include "model/geometry.h"
#include "model/memory.h"
#include "model/slotvalue.h"
#include "../support/golden_compare.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace disp {
namespace file_valuegates_test {  // A namespace of this file's own: the test sources of a program are compiled together.
namespace {

using model::GateInstance;
using model::GateRecord;
using model::LogicRecord;

int argc = 1;
char arg0[] = "display_valuegates_test";
char* argv[] = {arg0, nullptr};

struct Placed {
  GateRecord* gate;
  GateInstance* inst;
  int kind, x, y, w, h;
};

class ValueGates : public ::testing::Test {
protected:
  model::FakeShell shellFake;
  model::FakeEditor editorFake;
  model::ShellServices* prevShell = nullptr;
  model::EditorServices* prevEditor = nullptr;
  model::DocumentRecord* doc = nullptr;
  LogicRecord* sheet = nullptr;
  std::vector<Placed> placed;
  DrawView view;
  // The wires' values, as a simulation run holds them.
  double bit = 0, word = 0, real = 0, bar = 0;
  std::vector<std::vector<double*>> refs;
  std::vector<std::pair<GateInstance*, double**>> keptRefs;

  GateRecord* add(int kind, int x, int y) {
    GateRecord* g = nullptr;
    EXPECT_TRUE(model::ge_CreateGateAsked(sheet, static_cast<std::uint8_t>(kind), nullptr, nullptr, x, y, g)) << kind;
    if (!g) return nullptr;
    GateInstance* inst = sheet->FirstInstance;
    for (GateRecord* r = sheet->FirstGate; r && r != g; r = r->Next) inst = inst ? inst->Next : nullptr;
    const BoxSize b = gs_BoxSize(g);
    placed.push_back({g, inst, kind, g->X, g->Y, b.w, b.h});
    return g;
  }
  // The first input of a display gate reads the wire's value.
  void feed(const Placed& p, double* value) {
    if (!p.inst || !p.gate->InputCount) return;
    auto& r = refs.emplace_back(p.gate->InputCount, nullptr);
    r[0] = value;
    keptRefs.push_back({p.inst, p.inst->InputRefs});
    p.inst->InputRefs = r.data();
  }

  void SetUp() override {
    prevShell = model::setShell(&shellFake);
    prevEditor = model::setEditor(&editorFake);
    model::mm_UnitInit();
    model::KeepInstances = 1;
    model::AttachPlacement = 1;
    model::DefaultVectorDimension = 1;
    model::DefaultWordWidth = 4;
    ASSERT_TRUE(model::doc_StartUp());
    doc = model::doc_New();
    ASSERT_NE(doc, nullptr);
    model::CurrentDocument = doc;
    sheet = model::ge_NewLogic("VALUES");
    // Row 1: indicators and constants; row 2: bargraph, sequence and record
    // gates; row 3: the gates with notes at the top of their box.
    const int row1[] = {46, 47, 48, 49, 50, 51};
    for (int i = 0; i < 6; ++i) add(row1[i], 30 + i * 120, 40);
    const int row2[] = {52, 62, 63, 64, 65, 88, 89};
    for (int i = 0; i < 7; ++i) {
      if (row2[i] == 88 || row2[i] == 89) shellFake.integers = {2};   // two channels
      add(row2[i], 30 + i * 110, 150);
    }
    const int row3[] = {9, 11, 13, 22};
    for (int i = 0; i < 4; ++i) add(row3[i], 50 + i * 120, 300);
    model::slot_SetWord(&bit, 1);
    model::slot_SetWord(&word, 0x5);
    real = 2.5;
    bar = 6.0;
    for (const Placed& p : placed) {
      if (!p.inst) continue;
      switch (p.kind) {
        case 46: feed(p, &bit); break;
        case 47: feed(p, &word); break;
        case 48: feed(p, &real); break;
        case 52:
          // A REAL input on a scale from 0 to 10: the bar 60 % full.
          if (p.gate->InputCount) p.gate->Inputs[0].Type = model::kTypeReal;
          if (p.inst->ExtraValues &&
              (p.inst->ExtraValues == p.gate->Extra ? p.gate->ExtraCount : p.inst->ExtraSlotCount) > 2) {
            p.inst->ExtraValues[1] = 0.0;
            p.inst->ExtraValues[2] = 0.1;
          }
          feed(p, &bar);
          break;
        case 49: if (p.inst->OutputValues) model::slot_SetWord(p.inst->OutputValues, 1); break;
        case 50: if (p.inst->OutputValues) model::slot_SetWord(p.inst->OutputValues, 0x9); break;
        case 51: if (p.inst->OutputValues) p.inst->OutputValues[0] = -12.75; break;
        case 62: case 64: case 65:
          if (p.inst->OutputValues && p.inst->OutputSlotCount) model::slot_SetWord(p.inst->OutputValues, 1);
          if (p.kind == 62 && p.inst->StateValues && p.inst->StateSlotCount) p.inst->StateValues[0] = 3.0;
          break;
        case 63: if (p.inst->StateValues && p.inst->StateSlotCount) model::slot_SetWord(p.inst->StateValues, 1); break;
        default: break;
      }
    }
    // Both record gates have their files open: two values per record.
    view.recordValueCount = [](const GateRecord*, const GateInstance*, int* offset) {
      if (offset) *offset = 0;
      return 2;
    };
    view.sheetW = 820;
    view.sheetH = 400;
    view.tiledText.clear();
    view.gridOn = false;   // nothing but the gates: a dot above a box is a note that crossed its edge
  }
  void TearDown() override {
    for (auto& [inst, kept] : keptRefs) inst->InputRefs = kept;
    model::CurrentDocument = nullptr;
    model::doc_Free(doc);
    model::doc_ShutDown();
    model::setShell(prevShell);
    model::setEditor(prevEditor);
    gdi_ResetAll();
  }
  // The sheet as the simulation sheet shows it: drawn whole, then the
  // values drawn again by the simulation's display tick (opaque cells).
  // opaqueConstants: then the constants and record gates are drawn again with
  // opaque cells, as a pass with constants does after a compiled gate's face
  // left the write mode opaque.
  QImage render(float zoom, bool opaqueConstants = false) {
    gdi_ResetAll();
    gdi_SetZoom(&zoom);
    DrawView v = view;
    v.clientW = v.viewW = v.sheetW;
    v.clientH = v.viewH = v.sheetH;
    setCurrentView(v);
    QImage img(int(std::lround(v.sheetW * zoom)) + 2, int(std::lround(v.sheetH * zoom)) + 2, QImage::Format_RGB32);
    img.fill(Qt::white);
    QtDevice dev(&img);
    DeviceWindow win(&dev);
    if (gdi_BeginPaint(&win)) {
      vw_DeriveTextMetrics(currentView());
      ws_Redraw(sheet);
      gdi_SetWriteMode(1);
      gd_DrawGateList(sheet->FirstGate, sheet->FirstInstance, false);
      if (opaqueConstants) gd_DrawGateList(sheet->FirstGate, sheet->FirstInstance, true);
      gdi_EndPaint();
    }
    return img;
  }
};

bool dark(const QImage& img, int x, int y) {
  return x >= 0 && y >= 0 && x < img.width() && y < img.height() && qGray(img.pixel(x, y)) < 128;
}
// A sheet coordinate in pixels, rounded as the drawing layer scales it.
int at(int v, float zoom) { return mulDiv(v, static_cast<int>(std::lround(zoom * 1000.0f)), 1000); }

// The frame lines of the boxes that hold values: every pixel drawn.
std::vector<std::string> brokenFrames(const QImage& img, const std::vector<Placed>& placed, float zoom) {
  std::vector<std::string> faults;
  for (const Placed& p : placed) {
    if (!((p.kind >= 46 && p.kind <= 51) || p.kind == 88 || p.kind == 89)) continue;
    const int l = at(p.x, zoom), r = at(p.x + p.w - 1, zoom), t = at(p.y, zoom), b = at(p.y + p.h - 1, zoom);
    int gaps = 0;
    for (int x = l; x <= r; ++x) gaps += !dark(img, x, t) + !dark(img, x, b);
    for (int y = t; y <= b; ++y) gaps += !dark(img, l, y) + !dark(img, r, y);
    if (gaps) faults.push_back("kind " + std::to_string(p.kind) + ": " + std::to_string(gaps) + " pixels of its frame gone");
  }
  return faults;
}

// What is drawn in the three pixel rows above a box's top edge, over the
// part of the box that holds no pin: a note that crosses the edge.
int aboveTop(const QImage& img, const Placed& p, float zoom) {
  const int t = at(p.y, zoom);
  int n = 0;
  for (int ux = p.x + 2; ux < p.x + p.w - 2; ++ux) {
    bool pin = false;
    for (unsigned i = 0; i < p.gate->InputCount; ++i) {
      std::int16_t px = 0, py = 0;
      std::uint16_t side = 0;
      if (model::gg_InputPinPos(p.gate, i, px, py, side)) pin = pin || std::abs(ux - (p.x + px)) <= 3;
    }
    if (pin) continue;
    for (int y = t - 3; y < t; ++y) n += dark(img, at(ux, zoom), y);
  }
  return n;
}

TEST_F(ValueGates, FramesWholeNotesInsideAndAsTheirGoldens) {
  QGuiApplication app(argc, argv);
  ASSERT_EQ(placed.size(), 17u);
  const bool regen = std::getenv("ZERLO_REGEN_GOLDEN") != nullptr;
  for (float zoom : {0.6f, 1.0f, 1.5f}) {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    const QImage img = render(zoom);
    for (const std::string& f : brokenFrames(img, placed, zoom)) ADD_FAILURE() << f;
    for (const Placed& p : placed) {
      if (p.kind == 9 || p.kind == 11 || p.kind == 13 || p.kind == 22) {
        EXPECT_EQ(aboveTop(img, p, zoom), 0) << "a note of kind " << p.kind << " crosses its box's top edge";
      }
    }

    const std::string name = std::string(ZERLO_TEST_DATA) + "/display/valuegates_z" +
                             (zoom == 0.6f ? "06" : zoom == 1.0f ? "10" : "15") + ".png";
    if (regen) {
      ASSERT_TRUE(img.save(QString::fromStdString(name)));
      continue;
    }
    const QImage golden = QImage(QString::fromStdString(name)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(golden.isNull()) << name;
    std::vector<golden::Frame> frames;
    for (const Placed& p : placed)
      frames.push_back({"kind " + std::to_string(p.kind), at(p.x, zoom), at(p.y, zoom), at(p.x + p.w - 1, zoom),
                        at(p.y + p.h - 1, zoom)});
    for (const std::string& f : golden::compare(img, golden, frames)) ADD_FAILURE() << name << ": " << f;

    // The comparison sees an erased bottom edge and a gate that is gone.
    QImage erased = img.copy();
    const Placed& ana = placed[2];
    for (int x = ana.x; x < ana.x + ana.w; ++x) erased.setPixel(at(x, zoom), at(ana.y + ana.h - 1, zoom), 0xFFFFFFFFu);
    EXPECT_FALSE(golden::compare(erased, golden, frames).empty()) << "an erased bottom edge passed";
    EXPECT_FALSE(brokenFrames(erased, placed, zoom).empty());
    GateRecord* first = sheet->FirstGate;
    GateInstance* firstInst = sheet->FirstInstance;
    sheet->FirstGate = first->Next;   // the Bin.-Indicator leaves the sheet, with its instance
    sheet->FirstInstance = firstInst->Next;
    const QImage without = render(zoom);
    sheet->FirstGate = first;
    sheet->FirstInstance = firstInst;
    EXPECT_FALSE(golden::compare(without, golden, frames).empty()) << "a deleted gate passed";
  }
}

// The record gates' double frame: the channel numbers, drawn with opaque
// cells, leave both lines of the frame whole at every zoom (the last
// channel's cell reached the inner bottom line and wiped it under the
// number), and the last channel's number is still there.
TEST_F(ValueGates, RecordChannelsLeaveBothLinesOfTheirFrame) {
  QGuiApplication app(argc, argv);
  for (float zoom : {0.6f, 1.0f, 1.5f}) {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    const QImage img = render(zoom, true);
    for (const std::string& f : brokenFrames(img, placed, zoom)) ADD_FAILURE() << f;
    for (const Placed& p : placed) {
      if (p.kind != 88 && p.kind != 89) continue;
      // The inner line: from (x + 1, y + 1) to (x + w - 2, y + h - 2).
      const int l = at(p.x + 1, zoom), r = at(p.x + p.w - 2, zoom), t = at(p.y + 1, zoom), b = at(p.y + p.h - 2, zoom);
      int gaps = 0;
      for (int x = l; x <= r; ++x) gaps += !dark(img, x, t) + !dark(img, x, b);
      for (int y = t; y <= b; ++y) gaps += !dark(img, l, y) + !dark(img, r, y);
      EXPECT_EQ(gaps, 0) << "kind " << p.kind << ": pixels of the inner frame line gone";
      int drawn = 0;
      for (int y = at(p.y + 20, zoom); y < b; ++y)
        for (int x = l + 1; x < r; ++x) drawn += dark(img, x, y);
      EXPECT_GT(drawn, 0) << "kind " << p.kind << ": the last channel's number";
    }
  }
}

// The sequence gates show their step mark ("<>") and the step's value above
// their box, drawn by the display tick with opaque cells: the frame's top
// line (both lines of a double frame, the diamond's top corner) stays whole
// under them at every zoom.
TEST_F(ValueGates, StepMarksLeaveTheTopLineWhole) {
  QGuiApplication app(argc, argv);
  for (float zoom : {0.6f, 1.0f, 1.5f}) {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    const QImage img = render(zoom);
    for (const Placed& p : placed) {
      int gaps = 0;
      if (p.kind == 62 || p.kind == 63 || p.kind == 64) {
        // The straight part of the top line: the whole width of the Step's
        // double frame, the part of the rounded box between its corners.
        const int from = p.kind == 62 ? p.x : p.x + 10, to = p.kind == 62 ? p.x + p.w - 1 : p.x + p.w - 11;
        for (int ux = from; ux <= to; ++ux)
          for (int uy : {p.y, p.y + 1}) gaps += !dark(img, at(ux, zoom), at(uy, zoom));
      } else if (p.kind == 65) {
        // The diamond's two lines from its top corner, 1 to 8 units down.
        for (int k = 1; k <= 8; ++k)
          gaps += !dark(img, at(p.x + 40 + k, zoom), at(p.y + k, zoom)) + !dark(img, at(p.x + 39 - k, zoom), at(p.y + k, zoom));
      } else {
        continue;
      }
      EXPECT_EQ(gaps, 0) << "kind " << p.kind << ": pixels of its top line gone";
    }
  }
}

// Vector values: an Ana.-Indicator and an Ana.-Constant of three values show
// each value whole in its own row, 12 units apart, at every zoom, also drawn
// with opaque cells (in the values' text height a cell is taller than a row:
// the cell of one value wiped the lower part of the value above it, so only
// the last was readable). The three values are equal: every row holds as much
// ink as the last one, and nothing of the last one lies below its row.
TEST_F(ValueGates, VectorValuesEachWholeInTheirRow) {
  QGuiApplication app(argc, argv);
  model::DefaultVectorDimension = 3;
  view.sheetH = 460;
  std::vector<double> wire = {2.5, 2.5, 2.5};
  GateRecord* ind = add(48, 30, 380);
  GateRecord* con = add(51, 300, 380);
  ASSERT_TRUE(ind && con);
  const Placed pi = placed[placed.size() - 2], pc = placed.back();
  ASSERT_EQ(ind->VectorDimension, 3);
  ASSERT_TRUE(pi.inst && pc.inst && pc.inst->OutputValues && pc.inst->OutputSlotCount >= 3);
  feed(pi, wire.data());
  for (int i = 0; i < 3; ++i) pc.inst->OutputValues[i] = 2.5;
  for (float zoom : {0.6f, 1.0f, 1.5f}) {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    const QImage img = render(zoom, true);
    for (const std::string& f : brokenFrames(img, placed, zoom)) ADD_FAILURE() << f;
    for (const Placed& p : {pi, pc}) {
      // Row r's cell begins 12 units above its point, y + baseline + 12 r.
      const int top = p.y + currentView().baseline - 12;
      auto ink = [&](int fromY, int toY) {
        int n = 0;
        for (int y = fromY; y < toY; ++y)
          for (int x = at(p.x + 3, zoom); x < at(p.x + p.w - 3, zoom); ++x) n += dark(img, x, y);
        return n;
      };
      int rows[3];
      for (int r = 0; r < 3; ++r) rows[r] = ink(gdi_ScaleY(top + 12 * r), gdi_ScaleY(top + 12 * r + 12));
      EXPECT_GT(rows[2], 0) << "kind " << p.kind;
      EXPECT_EQ(ink(gdi_ScaleY(top + 36), at(p.y + p.h - 2, zoom)), 0) << "kind " << p.kind << ": the last value reaches below its row";
      for (int r = 0; r < 2; ++r)
        EXPECT_GE(rows[r] * 20, rows[2] * 19) << "kind " << p.kind << ": row " << r << " holds " << rows[r]
                                              << " dark pixels, the last row " << rows[2];
    }
  }
}

} // namespace
}  // namespace file_valuegates_test
} // namespace disp
