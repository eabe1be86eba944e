// A sample worksheet drawn into images at zoom 1.0 and 2.0 and compared with
// golden images (a small tolerance for font rendering). ZERLO_REGEN_GOLDEN=1
// writes the images anew; look at them before they become golden.
#include "display/gdi.h"
#include "display/print.h"
#include "display/render.h"
#include "model/slotvalue.h"
#include "model/geometry.h"
#include "sample_sheet.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace disp {
namespace file_render_test {  // A namespace of this file's own: the test sources of a program are compiled together.
namespace {

using model::GateRecord;

struct SampleLogic {
  test::Sheet sheet;
  model::LogicRecord logic{};
  std::deque<model::GateInstance> instances;
  std::deque<double> values;
  std::vector<GateRecord*> order;

  GateRecord* add(GateRecord* g) {
    order.push_back(g);
    return g;
  }
  // Gives the pin's absolute sheet position: the gg_ calls yield an offset from the gate's origin,
  // which is added to the gate's X and Y; the side they report is not used.
  std::pair<int, int> pin(GateRecord* g, unsigned n, bool input) {
    std::int16_t x = 0, y = 0;
    std::uint16_t side = 0;
    if (input)
      model::gg_InputPinPos(g, n, x, y, side);
    else
      model::gg_OutputPinPos(g, n, x, y, side);
    return {g->X + x, g->Y + y};
  }
  // Pins are numbered from 1, so pin in fills Inputs[in - 1]. A plain wire runs from the source
  // pin across to midX, down or up to the target's height, then across to the target pin. A branch
  // starts at midX on the source's height instead, so it leaves the vertical leg of the wire it
  // branches from.
  void connect(GateRecord* src, unsigned out, GateRecord* dst, unsigned in, int midX, GateRecord* branchOf = nullptr) {
    auto [sx, sy] = pin(src, out, false);
    auto [tx, ty] = pin(dst, in, true);
    auto& p = dst->Inputs[in - 1];
    p.Source = src;
    p.SourcePin = static_cast<std::uint16_t>(out);
    p.BranchOf = branchOf;
    if (branchOf) {
      p.Wire = sheet.wire({{midX, sy}, {midX, ty}, {tx, ty}});
    } else {
      p.Wire = sheet.wire({{sx, sy}, {midX, sy}, {midX, ty}, {tx, ty}});
    }
  }

  SampleLogic() {
    // Zeroes the whole record, so Name ends in a zero byte after "SAMPLE" and every field not set
    // below reads as zero.
    std::memset(&logic, 0, sizeof logic);
    std::strcpy(logic.Name, "SAMPLE");
    auto* in1 = add(sheet.gate(44, 40, 60, 0, 1));
    sheet.text(in1, 2, 0, "IN1");
    in1->Flags = 1;
    auto* in2 = add(sheet.gate(44, 40, 120, 0, 1));
    sheet.text(in2, 2, 0, "IN2");
    in2->Flags = 1;
    auto* andg = add(sheet.gate(1, 150, 55, 2, 1));
    auto* org = add(sheet.gate(2, 150, 160, 6, 1));
    auto* rs = add(sheet.gate(8, 260, 50, 3, 2));
    auto* rsm = add(sheet.gate(8, 260, 160, 3, 2));
    rsm->Flags = model::kGateMirrored;
    auto* ton = add(sheet.gate(4, 370, 50, 2, 1));
    add(sheet.gate(11, 370, 150, 4, 3));  // a counter
    auto* cmp = add(sheet.gate(12, 470, 50, 2, 3, 20, 1));
    auto* dig = add(sheet.gate(47, 470, 170, 1, 0, 8));
    auto* bar = add(sheet.gate(52, 560, 40, 1, 0, 20));
    sheet.text(bar, 3, 8, "", 80);
    auto* sine = add(sheet.gate(30, 40, 230, 1, 1, 20, 20));
    add(sheet.gate(63, 160, 250, 0, 1, 0, 0));  // a start
    add(sheet.gate(65, 300, 240, 1, 2, 0, 0));  // a branch
    auto* out = add(sheet.gate(45, 540, 260, 1, 0));
    sheet.text(out, 2, 0, "OUT");
    auto* text = add(sheet.gate(66, 420, 330, 0, 0));
    sheet.text(text, 4, 8, "Sample sheet", 13);
    // The AND gate's second input is drawn negated.
    andg->Inputs[1].Flags = model::kPinNegated;

    connect(in1, 1, andg, 1, 100);
    connect(in2, 1, andg, 2, 110);
    connect(in1, 1, org, 1, 100, andg);  // a branch of the first wire
    connect(andg, 1, rs, 1, 220);
    connect(rs, 1, ton, 1, 340);
    connect(sine, 1, cmp, 1, 120);
    connect(ton, 1, out, 1, 440);

    // Gates are chained in the order add() saw them; front() needs at least one gate, which the
    // calls above guarantee.
    for (std::size_t i = 0; i + 1 < order.size(); ++i) order[i]->Next = order[i + 1];
    logic.FirstGate = order.front();
    // Builds exactly one zeroed instance per gate, in the same order as the gate chain.
    for (GateRecord* g : order) {
      auto& inst = instances.emplace_back();
      std::memset(&inst, 0, sizeof inst);
      if (g == dig) {
        values.push_back(0);
        model::slot_SetWord(&values.back(), 0xA5);   // a word slot, as the engine keeps it
        // InputRefs points at a pointer, so that pointer must outlive the constructor; being
        // static, it is shared by every SampleLogic and set by whichever was built last.
        static double* ref;
        ref = &values.back();
        inst.InputRefs = &ref;
      }
      if (g == bar) {
        values.push_back(0.6);
        static double* barRef;
        barRef = &values.back();
        inst.InputRefs = &barRef;
        static double extra[3] = {0, 0, 1};
        inst.ExtraValues = extra;
        inst.ExtraSlotCount = 3;
      }
    }
    // Links the instances into a list in the same way as the gates; a deque keeps their addresses
    // stable while it grows.
    for (std::size_t i = 0; i + 1 < instances.size(); ++i) instances[i].Next = &instances[i + 1];
    logic.FirstInstance = &instances.front();
  }
};

// Gives the fraction of pixels whose RGB differs, with alpha masked off; images of different sizes
// count as wholly different (1.0). For example, 150 differing pixels in a 200 x 100 image give
// 0.0075, under the 0.01 limit.
double compare(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 1.0;
  long long differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) ++differing;
  return static_cast<double>(differing) / (a.width() * a.height());
}

int argc = 1;
char arg0[] = "display_render_test";
char* argv[] = {arg0, nullptr};

TEST(RenderSheet, SampleWorksheetMatchesTheGoldenImages) {
  QGuiApplication app(argc, argv);
  SampleLogic sample;
  DrawView view;
  view.sheetW = 640;
  view.sheetH = 400;
  view.tiledText = "ZERLO";
  // Any value of the variable, even an empty one, switches regeneration on.
  const bool regen = std::getenv("ZERLO_REGEN_GOLDEN") != nullptr;
  for (float zoom : {1.0f, 2.0f}) {
    gdi_ResetAll();
    QImage img = renderSheet(&sample.logic, zoom, view);
    // At zoom 1.0 this gives ZERLO_TEST_DATA + "/display/sample_z1.png", and at zoom 2.0 the name
    // ends in sample_z2.png.
    const std::string name = std::string(ZERLO_TEST_DATA) + "/display/sample_z" + (zoom == 1.0f ? "1" : "2") + ".png";
    if (regen) {
      ASSERT_TRUE(img.save(QString::fromStdString(name)));
      // A regeneration run only writes the images and compares nothing.
      continue;
    }
    QImage golden(QString::fromStdString(name));
    ASSERT_FALSE(golden.isNull()) << name;
    // Both sides are converted to one format first, so the saved PNG's format cannot make pixel()
    // read it differently.
    EXPECT_LT(compare(img.convertToFormat(QImage::Format_RGB32), golden.convertToFormat(QImage::Format_RGB32)), 0.01)
        << name;
  }
  gdi_ResetAll();
}

// The sample sheet through a PDF printer device: a PDF file with the page's
// drawing, and the screen's zoom as it was.
TEST(PrintSheet, SampleWorksheetToAPdfPrinter) {
  QGuiApplication app(argc, argv);
  SampleLogic sample;
  DrawView view;
  view.sheetW = 640;
  view.sheetH = 400;
  gdi_ResetAll();
  const float zoom = 2.0f;
  // The screen zoom is set before printing, so the checks after it show that printing left the
  // zoom, the scaling and the current device as they were.
  gdi_SetZoom(&zoom);
  // The process id in the name keeps parallel runs from writing the same file.
  const auto path = std::filesystem::temp_directory_path() / ("print" + std::to_string(::getpid()) + ".pdf");
  ASSERT_TRUE(printSheetToPdf(&sample.logic, path.string(), view));
  std::ifstream in(path, std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  // Every PDF file starts with the five bytes "%PDF-".
  EXPECT_EQ(head, "%PDF-");
  EXPECT_GT(std::filesystem::file_size(path), 2000u);
  EXPECT_FLOAT_EQ(gdi_GetZoom(), 2.0f);
  EXPECT_TRUE(gdi_Attributes().scaling);
  EXPECT_EQ(gdi_ScaleX(100), 200);
  EXPECT_EQ(gdi_CurrentDevice(), nullptr);
  std::filesystem::remove(path);
  gdi_ResetAll();
}

} // namespace
}  // namespace file_render_test
} // namespace disp
