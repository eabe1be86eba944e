// The drag marker of a gesture: while a lifted gate follows the mouse, two
// inverted guide lines run through the cursor over the sheet, drawn by the
// view (drg_UpdateDragMarker) on the same road as the picture that follows
// the mouse; a move puts back what lay under the old ones, and the release
// leaves the window's image as a full redraw paints it.
#define ZERLO_EDITOR_HOST_QT
#include "../support/editor_host.h"
#include "display/gdi.h"
#include "display/viewport.h"
#include "editor/dragmarker.h"
#include "model/document.h"
#include "model/editing.h"
#include "model/fake_services.h"
#include "model/memory.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace editor_test {
namespace {

using namespace editor;

void app() {
  static int argc = 1;
  static char name[] = "editor_qt_tests";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

class DragMarkerLines : public ::testing::Test {
protected:
  model::FakeShell shell;
  std::unique_ptr<CanvasHost> host;
  model::LogicRecord* logic = nullptr;

  void SetUp() override {
    app();
    disp::gdi_ResetAll();
    model::setShell(&shell);
    host = std::make_unique<CanvasHost>();
    host->canvas.resize(640, 420);
    setHost(host.get());
    ui_MainInit();
    model::CurrentDocument = model::TemplateDocument;
    logic = model::ge_NewLogic("MAIN");
    model::TemplateDocument->MacroLevel = 1;
    model::EditLogic(*model::TemplateDocument) = logic;
    model::KeepInstances = 1;
    host->shown = host->newWindow(kKindMainSheet, model::TemplateDocument, 640, 420);
  }
  void TearDown() override {
    ui_MainShutDown();
    host->windows.clear();
    editor_ResetContext();
    setHost(nullptr);
    host.reset();
    model::setShell(nullptr);
    disp::gdi_ResetAll();
  }
  // Pixels of the image that differ from a full redraw on the row and the
  // column through a point.
  int changedOnLines(const QImage& painted, int x, int y) {
    const QImage& now = host->canvas.image();
    int n = 0;
    for (int xx = 0; xx < now.width(); ++xx) n += now.pixel(xx, y) != painted.pixel(xx, y);
    for (int yy = 0; yy < now.height(); ++yy) n += now.pixel(x, yy) != painted.pixel(x, yy);
    return n;
  }
};

TEST_F(DragMarkerLines, GuideLinesFollowTheCursorAndLeaveNothingBehind) {
  model::GateRecord* g = nullptr;
  ASSERT_TRUE(model::ge_CreateGateAsked(logic, model::kKindAnd, nullptr, nullptr, 100, 100, g));
  model::EditInstances(*model::TemplateDocument) = logic->FirstInstance;
  host->paint();
  const QImage painted = host->canvas.image().copy();
  ASSERT_EQ(host->mouse(QEvent::MouseButtonPress, 105, 105, Qt::LeftButton), 4) << "the gate is lifted";
  host->mouse(QEvent::MouseMove, 200, 220, Qt::NoButton);
  EXPECT_TRUE(disp::drg_MarkerShown());
  EXPECT_GT(changedOnLines(painted, 200, 220), 500) << "inverted lines through the cursor";
  host->mouse(QEvent::MouseMove, 260, 300, Qt::NoButton);
  EXPECT_TRUE(disp::drg_MarkerShown());
  EXPECT_GT(changedOnLines(painted, 260, 300), 500);
  // The old lines are gone where the picture that follows the mouse is not.
  const QImage& now = host->canvas.image();
  int left = 0;
  for (int xx = 400; xx < now.width(); ++xx) left += now.pixel(xx, 220) != painted.pixel(xx, 220);
  EXPECT_EQ(left, 0) << "the row through the old cursor is put back";
  host->mouse(QEvent::MouseButtonRelease, 105, 105, Qt::LeftButton);
  EXPECT_FALSE(disp::drg_MarkerShown());
  host->flush();
  EXPECT_EQ(host->canvas.image(), painted) << "dropped where it was: the sheet as before";
}

} // namespace
} // namespace editor_test
