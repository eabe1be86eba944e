// Copy and paste at a point as the user gives them (Ctrl+click, Copy, Paste,
// a click): the pasted gates land where clicked, whatever their wires reach.
#include "script_fixture.h"

#include "editor/tables.h"
#include "model/geometry.h"
#include "model/memory.h"

namespace editor_test {
namespace {

using namespace editor;

class Pasting : public ScriptFixture {
protected:
  static std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
  // Ctrl+click on each gate, Copy, Paste and a click at the sheet point.
  void copyPaste(const std::vector<model::GateRecord*>& gates, int x, int y) {
    ScriptRunner run(host, window);
    std::string steps;
    for (model::GateRecord* g : gates) {
      std::int16_t bx, by, bw, bh;
      model::gg_GateBox(g, bx, by, bw, bh, false);
      steps += "down " + at(bx + bw / 2, by + bh / 2) + " ctrl\nup " + at(bx + bw / 2, by + bh / 2) + " ctrl\n";
    }
    steps += "cmd 373\ncmd 374\nmove " + at(x, y) + "\ndown " + at(x, y) + "\nup " + at(x, y) + "\n";
    EXPECT_TRUE(run.run(steps)) << ::testing::PrintToString(run.failures);
  }
  // A Square at (200, 100) fed by a Square at (300, 100) over a wire that
  // runs round to the left of both and above them.
  std::pair<model::GateRecord*, model::GateRecord*> loopBack() {
    model::GateRecord* a = addStdGate(main, "Square", 200, 100);
    model::GateRecord* s = addStdGate(main, "Square", 300, 100);
    std::int16_t ox, oy, ix, iy;
    std::uint16_t side;
    EXPECT_TRUE(model::gg_OutputPinPos(s, 1, ox, oy, side));
    EXPECT_TRUE(model::gg_InputPinPos(a, 1, ix, iy, side));
    const int sx = s->X + ox, sy = s->Y + oy, ex = a->X + ix, ey = a->Y + iy;
    const int pts[][2] = {{sx, sy}, {sx + 30, sy}, {sx + 30, 60}, {150, 60}, {150, ey}, {ex, ey}};
    model::WirePoint* head = nullptr;
    model::WirePoint** tail = &head;
    for (const auto& p : pts) {
      model::WirePoint* w = nullptr;
      EXPECT_TRUE(model::mm_New(w));
      w->X = std::int16_t(p[0]);
      w->Y = std::int16_t(p[1]);
      *tail = w;
      tail = &w->Next;
    }
    model::CurrentDocument = model::TemplateDocument;
    EXPECT_TRUE(model::ge_ConnectGates(main, a, 1, s, 1, nullptr, head));
    return {a, s};
  }
};

// The pasted gates stand to the click as the copied gates stood to their
// box's top left corner: a wire that reached beyond the gates moves nothing.
TEST_F(Pasting, PastedGatesLandWhereClickedWhateverTheirWiresReach) {
  auto [a, s] = loopBack();
  ASSERT_NE(a->Inputs[0].Source, nullptr);
  std::vector<model::GateRecord*> before;
  for (model::GateRecord* g = main->FirstGate; g; g = g->Next) before.push_back(g);
  copyPaste({a, s}, 500, 400);
  std::vector<model::GateRecord*> made;
  for (model::GateRecord* g = main->FirstGate; g; g = g->Next)
    if (std::find(before.begin(), before.end(), g) == before.end()) made.push_back(g);
  ASSERT_EQ(made.size(), 2u);
  int minX = 9999, minY = 9999;
  for (model::GateRecord* g : made) minX = std::min<int>(minX, g->X), minY = std::min<int>(minY, g->Y);
  EXPECT_EQ(minX, 500);
  EXPECT_EQ(minY, 400);
  expectSound();
}

} // namespace
} // namespace editor_test
