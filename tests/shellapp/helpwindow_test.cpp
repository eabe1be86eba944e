// The help window: help asked for from a modal dialog stays usable while the
// dialog is open (it belongs to the dialog's windows, which the dialog does
// not block) and is a window of its own again once the dialog is gone; Esc
// closes it.
#include "editor_frame_fixture.h"
#include "zerloapp/helpviewer.h"

#include <QDialog>
#include <QKeyEvent>
#include <QTimer>
#include <fstream>

namespace zapp {
namespace {

class HelpWindowTest : public EditorFrameTest {
protected:
  std::string page(const char* name) {
    const fs::path p = dir / name;
    std::ofstream(p) << "<html><body>" << std::string(4000, 'x') << "</body></html>\n";
    return p.string();
  }
};

TEST_F(HelpWindowTest, HelpFromAModalDialogIsUsableAndEscClosesIt) {
  HelpViewer viewer;
  const std::string first = page("first.html");
  QDialog dialog(frame.get());
  bool usable = false, ownWindow = false, survived = false;
  QTimer::singleShot(0, &dialog, [&] {
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    ASSERT_TRUE(viewer.open(first));
    QWidget* help = viewer.window();
    // Not blocked by the dialog: one of its windows, a window of its own.
    usable = help && help->isWindow() && help->parentWidget() == &dialog && help->isVisible();
    dialog.accept();
  });
  dialog.exec();
  QApplication::processEvents();
  EXPECT_TRUE(usable);
  QWidget* help = viewer.window();
  ASSERT_NE(help, nullptr) << "the help window outlives the dialog";
  ownWindow = help->isWindow() && help->parentWidget() == nullptr;
  survived = viewer.isOpen();
  EXPECT_TRUE(ownWindow);
  EXPECT_TRUE(survived);
  // Esc in the help window closes it.
  help->activateWindow();
  QApplication::processEvents();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(help, &esc);
  QKeyEvent escUp(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(help, &escUp);
  QApplication::processEvents();
  EXPECT_FALSE(viewer.isOpen());
}

} // namespace
} // namespace zapp
