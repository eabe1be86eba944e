// The frame's keys: each key of the accelerator table is bound once, and a
// key does nothing while the menu item of its command is disabled.
#include "editor_frame_fixture.h"
#include "shell/names.h"

#include "platform/uisink.h"

#include <QAction>
#include <QDialog>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <map>

namespace zapp {
namespace {

class AcceleratorTest : public EditorFrameTest {
protected:
  std::shared_ptr<plat::ui::ScriptedSink> sink = std::make_shared<plat::ui::ScriptedSink>();
  plat::ui::ScopedSink scope{sink};
  // The help requests made so far.
  std::size_t contextHelps() const { return sink->helps().size(); }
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

// The frame's keys are heard in its tool windows as well (the toolbox): F1
// there goes to that window, which shows its own help; in the frame itself
// F1 is the frame's context help.
TEST_F(AcceleratorTest, F1InAToolWindowOfTheFrameIsThatWindowsOwn) {
  struct ToolWindow : QDialog {
    using QDialog::QDialog;
    int f1 = 0;
    void keyPressEvent(QKeyEvent* e) override {
      if (e->key() == Qt::Key_F1) ++f1;
      else QDialog::keyPressEvent(e);
    }
  };
  ToolWindow tool(frame.get());
  tool.setWindowFlag(Qt::Tool, true);
  tool.show();
  tool.activateWindow();
  QApplication::processEvents();
  if (QApplication::activeWindow() != &tool) GTEST_SKIP() << "no window activation under this platform";
  QShortcut* f1 = nullptr;
  for (QShortcut* s : frame->findChildren<QShortcut*>())
    if (s->key() == QKeySequence(Qt::Key_F1)) f1 = s;
  ASSERT_NE(f1, nullptr);
  const std::size_t before = contextHelps();
  emit f1->activated();
  EXPECT_EQ(tool.f1, 1);
  EXPECT_EQ(contextHelps(), before) << "not the frame's context help";
  tool.hide();
  frame->activateWindow();
  QApplication::processEvents();
  emit f1->activated();
  EXPECT_EQ(tool.f1, 1);
  EXPECT_EQ(contextHelps(), before + 1);
}

} // namespace
} // namespace zapp
