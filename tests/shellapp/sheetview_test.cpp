// What the worksheets show while the user works, in the frame over the real
// editor (offscreen): two sheets of one logic stay in step through a move and
// a placement; the follow option of a run scrolls the window to the active
// step through the program's engine services; a block's frame request
// writes the program frame; the status line shows the editor's texts.
#include "editor_frame_fixture.h"

#include "display/viewport.h"
#include "engine/levels.h"
#include "engine/timestep.h"
#include "model/editing.h"
#include "model/geometry.h"
#include "shell/prompts.h"
#include "shell/services.h"
#include "zcdwriter/zcdwriter.h"
#include "zerloapp/blockseam.h"
#include "zerloapp/enginehooks.h"

#include <QImage>

namespace zapp {
namespace {

class SheetViewTest : public EditorFrameTest {
protected:
  // The sample project of the program (the flow of standard blocks on $MAIN).
  void openSample() {
    const fs::path p = dir / "FLOW.MDL";
    fs::copy_file(ZERLO_FLOW_SAMPLE, p);
    app().settings.zoom = 1.0f;
    frame->resize(1000, 800);
    open(p.string());
  }
  static QImage picture(Worksheet* w) { return w->canvas->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // The window's picture as a full redraw makes it now.
  static QImage redrawn(Worksheet* w) {
    w->canvas->dirty = true;
    return picture(w);
  }
  Worksheet* other(Worksheet* than) {
    for (Worksheet* w : frame->worksheets())
      if (w != than) return w;
    return nullptr;
  }
  static model::GateRecord* gateAt(model::LogicRecord* l, int x, int y) {
    for (model::GateRecord* g = l ? l->FirstGate : nullptr; g; g = g->Next)
      if (g->X == x && g->Y == y) return g;
    return nullptr;
  }
};

// Dark points of a picture in a rectangle.
int ink(const QImage& img, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(img.height(), y1); ++y)
    for (int x = std::max(0, x0); x < std::min(img.width(), x1); ++x) n += qGray(img.pixel(x, y)) < 128;
  return n;
}

// The sample in two tiled sheets (View > Main Program in New Window, Window >
// Tile). The VISUAL block dragged in the active sheet: while it follows the
// mouse the other sheet shows nothing of it at its top left corner (where the
// lifted gate lies parked); after the drop the other sheet shows it where it
// was dropped, as a full redraw of that sheet does. The same for a block
// placed from the insert box.
TEST_F(SheetViewTest, TwoTiledSheetsStayInStepThroughAMoveAndAPlacement) {
  openSample();
  frame->onCommand(230);
  frame->onCommand(361);
  QApplication::processEvents();
  ASSERT_EQ(frame->worksheets().size(), 2u);
  Worksheet* active = frame->active();
  Worksheet* second = other(active);
  ASSERT_NE(active, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(active->data.document->LevelLogics[active->data.document->MacroLevel],
            second->data.document->LevelLogics[second->data.document->MacroLevel])
      << "both sheets show the main logic";
  model::LogicRecord* main = shownLogic();
  model::GateRecord* visual = gateAt(main, 280, 230);
  ASSERT_NE(visual, nullptr);
  const QImage before = redrawn(second);
  ASSERT_GT(ink(before, 270, 220, 340, 290), 50) << "the other sheet shows VISUAL";

  mouse(QEvent::MouseButtonPress, 290, 240);
  mouse(QEvent::MouseMove, 290, 280);
  mouse(QEvent::MouseMove, 290, 330);
  QApplication::processEvents();
  const QImage during = picture(second);
  EXPECT_EQ(ink(during, 0, 0, 120, 60), ink(before, 0, 0, 120, 60)) << "nothing of the lifted block at the top left";
  mouse(QEvent::MouseButtonRelease, 290, 330);
  QApplication::processEvents();
  ASSERT_EQ(visual->Y, 320) << "the block was dropped lower down";
  const QImage moved = picture(second);
  EXPECT_EQ(moved, redrawn(second)) << "the other sheet shows the move at once";
  EXPECT_NE(moved, before);

  // A block from the insert box.
  FrameBlockEditor seam(*frame);
  const QImage beforeDrop = redrawn(second);
  ASSERT_EQ(seam.dropNew(active->data, "%STD", "%And", 2, 420, 120), 1);
  QApplication::processEvents();
  const QImage dropped = picture(second);
  EXPECT_EQ(dropped, redrawn(second)) << "the other sheet shows the placed block at once";
  EXPECT_NE(dropped, beforeDrop);
}

// The follow option in a small run window: at each display tick the active
// sequence step (a Step gate whose first output's bit 0 is set, as the
// target's values set it) is looked up and the window scrolls so that the
// step lies in its middle, through the program's engine services (the
// editor's view); without an active step the display values are drawn and
// the window stays.
TEST_F(SheetViewTest, TheFollowOptionScrollsTheRunWindowToTheActiveStep) {
  shell::ShellEngineServices services;
  engine::EngineServices* previous = engine::setEngineServices(&services);
  open(project);
  model::LogicRecord* main = shownLogic();
  ASSERT_NE(main, nullptr);
  model::CurrentDocument = frame->active()->data.document;
  model::GateRecord* near = nullptr;
  model::GateRecord* far = nullptr;
  ASSERT_TRUE(model::ge_CreateGateAsked(main, model::kKindStep, nullptr, nullptr, 60, 400, near));
  ASSERT_TRUE(model::ge_CreateGateAsked(main, model::kKindStep, nullptr, nullptr, 900, 700, far));
  frame->onCommand(233);
  Worksheet* w = frame->active();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->data.kind, 3);
  w->showNormal();
  w->setGeometry(0, 0, 300, 240);
  QApplication::processEvents();
  model::DocumentRecord* d = w->data.document;
  ASSERT_NE(d, nullptr);
  d->followSequence = 1;
  auto activeStep = [&](model::GateRecord* g, bool on) {
    model::GateInstance* in = d->LevelInstances[d->MacroLevel];
    for (model::GateRecord* x = main->FirstGate; x && in; x = x->Next, in = in->Next)
      if (x == g && in->OutputValues) {
        const std::uint16_t bit = on ? 1 : 0;
        std::memcpy(in->OutputValues, &bit, 2);
      }
  };
  frame->sendEngineEvent(w, editor::kMsgSimTick, 0);
  EXPECT_EQ(w->data.scrollX, 0) << "no active step: the window stays";
  EXPECT_EQ(w->data.scrollY, 0);
  activeStep(far, true);
  frame->sendEngineEvent(w, editor::kMsgSimTick, 0);
  EXPECT_EQ(d->MarkedGate, far);
  std::int16_t x, y, gw, gh;
  model::gg_GateBox(far, x, y, gw, gh, false);
  EXPECT_EQ(w->data.scrollX, x - (w->data.clientW - gw) / 2) << "the step in the middle of the window";
  EXPECT_EQ(w->data.scrollY, y - (w->data.clientH - gh) / 2);
  activeStep(far, false);
  activeStep(near, true);
  frame->sendEngineEvent(w, editor::kMsgSimTick, 0);
  EXPECT_EQ(d->MarkedGate, near);
  EXPECT_EQ(w->data.scrollX, 0) << "back to the left edge of the sheet, not beyond";
  model::gg_GateBox(near, x, y, gw, gh, false);
  EXPECT_EQ(w->data.scrollY, y - (w->data.clientH - gh) / 2);
  engine::setEngineServices(previous);
}

// A block that asks for the target program frame in a time step (its frame
// request set): the program's engine services write it through the text
// writer, and the request is done.
TEST_F(SheetViewTest, AFrameRequestOfTheTimeStepWritesTheProgramFrame) {
  shell::ShellEngineServices services;
  engine::EngineServices* previous = engine::setEngineServices(&services);
  openSample();
  Worksheet* w = frame->active();
  ASSERT_NE(w, nullptr);
  model::DocumentRecord* d = w->data.document;
  const fs::path text = dir / "FRAME.Q";
  ASSERT_TRUE(zcd::zcd_HookOpenOutput(text.string()));
  d->frameRequest = 1;
  d->iterationCounter = 1;
  engine::ss_StepLevel(*d);
  zcd::zcd_HookCloseOutput();
  EXPECT_EQ(d->frameRequest, 0);
  std::ifstream in(text);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(written.find("&BEG"), std::string::npos) << written;
  engine::setEngineServices(previous);
}

} // namespace
} // namespace zapp

namespace zapp {
namespace {

// A trend window made larger: the window layer tells the editor (1036), whose
// trend document takes its frame from the new client size with zoom 1.0 and
// character height 12; every paint of the window is its full redraw (1058),
// which the program's trend window paints: the plot frame and scales show
// across the new width.
TEST_F(SheetViewTest, AResizedTrendWindowTakesItsFrameAndIsDrawnAnew) {
  openSample();
  frame->onCommand(233);
  frame->onCommand(235);
  Worksheet* w = frame->active();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->data.kind, 5);
  w->showNormal();
  w->setGeometry(0, 0, 300, 200);
  QApplication::processEvents();
  model::DocumentRecord* d = w->data.document;
  ASSERT_NE(d, nullptr);
  d->ViewScale = 2.0;
  // The new size reaches the editor with the resize itself, before any paint.
  w->canvas->resize(700, 450);
  EXPECT_EQ(w->data.clientW, 700);
  EXPECT_EQ(d->ViewScale, 1.0) << "the editor heard of the new size";
  EXPECT_EQ(d->TrendRight, 700 - 180);
  const QImage img = redrawn(w);
  EXPECT_GT(ink(img, 0, 0, 180, img.height()), 0) << "the scales left of the plot";
  EXPECT_GT(ink(img, img.width() - 60, 0, img.width(), img.height()), 0) << "the plot frame's right edge";
}

// Tools > Automatic Wire Routing (321): the frame switches the setting and
// its check mark, then the command goes on to the active worksheet, whose
// editor asks the router about it.
TEST_F(SheetViewTest, TheAutoRouteSwitchGoesOnToTheWorksheet) {
  openSample();
  Worksheet* w = frame->active();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->data.document, nullptr);
  const int before = shell::blk_GetRouteFlag();
  w->data.document->LastEventParam = 0;
  frame->onCommand(321);
  EXPECT_NE(shell::blk_GetRouteFlag(), before);
  EXPECT_EQ(w->data.document->LastEventParam, 321) << "the worksheet had the command";
  frame->onCommand(321);
  EXPECT_EQ(shell::blk_GetRouteFlag(), before);
}

} // namespace
} // namespace zapp
