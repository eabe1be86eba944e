// The frame's keys: each key of the accelerator table is bound once, and a
// key does nothing while the menu item of its command is disabled.
#include "editor_frame_fixture.h"
#include "shell/names.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <map>

namespace zapp {
namespace {

class AcceleratorTest : public EditorFrameTest {
protected:
  // Presses a key on the frame as a keyboard does (a key press that is not
  // the window system's goes through the shortcuts first).
  void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    frame->activateWindow();
    QApplication::processEvents();
    // The key's command may close the window that had the focus.
    QPointer<QWidget> target = QApplication::focusWidget() ? QApplication::focusWidget() : frame.get();
    QKeyEvent down(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods);
    if (target) QApplication::sendEvent(target, &up);
    QApplication::processEvents();
  }
};

// Every key sequence the frame or any of its actions answers is bound once;
// every key of the table is bound.
TEST_F(AcceleratorTest, OneBindingPerKey) {
  // A menu as the bar library makes it: the key shown beside the item.
  auto* menu = frame->menuBar()->addMenu("&Target");
  QAction* start = menu->addAction("&Start\tF5");
  start->setData(261);
  std::map<QString, int> bindings;
  for (QShortcut* s : frame->findChildren<QShortcut*>()) ++bindings[s->key().toString()];
  for (QAction* a : frame->findChildren<QAction*>())
    for (const QKeySequence& k : a->shortcuts()) ++bindings[k.toString()];
  for (const auto& [keys, count] : bindings) EXPECT_EQ(count, 1) << keys.toStdString();
  for (const char* keys : {"F5", "F9", "F6", "F8", "F10", "Del", "Ins", "F2", "Ctrl+V", "Shift+Ins", "Num+1", "1"})
    EXPECT_EQ(bindings[QKeySequence(QString::fromLatin1(keys)).toString()], 1) << keys;
}

// F8 opens the simulation sheet while its item is enabled; while the menu
// state disables the item the key does nothing, as the item would.
TEST_F(AcceleratorTest, AKeyDoesNothingWhileItsItemIsDisabled) {
  open(project);
  ASSERT_EQ(countKind(3), 0);
  auto* menu = frame->menuBar()->addMenu("&View");
  QAction* sheet = menu->addAction("Si&mulation Sheet\tF8");
  sheet->setData(233);
  sheet->setEnabled(false);
  press(Qt::Key_F8);
  EXPECT_EQ(countKind(3), 0) << "a disabled item's key does nothing";
  sheet->setEnabled(true);
  press(Qt::Key_F8);
  EXPECT_EQ(countKind(3), 1) << "the enabled item's key runs its command";
}

} // namespace
} // namespace zapp
