// The help window: help asked for from a modal dialog stays usable while the
// dialog is open (it belongs to the dialog's windows, which the dialog does
// not block) and is a window of its own again once the dialog is gone; Esc
// closes it.
#include "editor_frame_fixture.h"
#include "platform/uisink.h"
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

// F1 in one of the program's message boxes asks for the help of what the
// box asks about, as F1 in the program's windows does (the frame's context
// help, the context the box was shown under); Ctrl+F1 does not, and the box
// stays until it is answered.
TEST_F(HelpWindowTest, F1InAMessageBoxAsksForTheContextHelp) {
  HelpViewer viewer;
  auto sink = std::make_shared<HelpSink>(viewer);
  int asked = 0;
  sink->boxHelp = [&] { ++asked; };
  plat::ui::ScopedSink scope(sink);
  bool stayed = false;
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    QWidget* at = box->focusWidget() ? box->focusWidget() : box;
    for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
      QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, mods);
      QApplication::sendEvent(at, &f1);
    }
    stayed = QApplication::activeModalWidget() == box;
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(at, &esc);
  });
  const int answer = plat::ui::messageBox("Save?", "Zerlo", plat::ui::MB_YESNOCANCEL | plat::ui::MB_ICONQUESTION);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(answer, plat::ui::IDCANCEL);
}

} // namespace
} // namespace zapp
