// The keys typed while the start screen shows: none ends it; Enter and
// Escape (its OK and Cancel) do nothing, the other keys typed into the
// disabled frame or the start screen reach the frame, in order, once it is
// enabled at the start screen's end.
#include "zerloapp/startkeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <string>
#include <vector>

namespace {

struct KeyRecorder : QWidget {
  std::vector<int> keys;
  void keyPressEvent(QKeyEvent* e) override { keys.push_back(e->key()); }
};

void type(QWidget* w, int key, const QString& text = {}) {
  QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &e);
}

TEST(StartScreenKeys, NoKeyEndsTheStartScreenAndTheOthersReachTheFrameAfterIt) {
  // Made once and never destroyed (the frame tests of this program share it).
  static int argc = 1;
  static char name[] = "startkeys_test";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
  KeyRecorder frame, other;
  QWidget startScreen;
  startScreen.setObjectName("StartScreen");
  frame.setEnabled(false);
  bool shown = true;
  auto* keys = new zapp::StartScreenKeys(frame, [&] { return shown; });
  qApp->installEventFilter(keys);
  type(&frame, Qt::Key_Return, "\r");
  type(&startScreen, Qt::Key_Escape, "\x1b");
  type(&frame, Qt::Key_F8);
  type(&startScreen, Qt::Key_Enter, "\r");
  type(&startScreen, Qt::Key_A, "a");
  type(&other, Qt::Key_B, "b");   // another window's key is its own
  QApplication::processEvents();
  EXPECT_TRUE(shown);
  EXPECT_FALSE(frame.isEnabled()) << "a key ended the start screen";
  EXPECT_TRUE(frame.keys.empty());
  EXPECT_EQ(keys->heldKeys(), 2u);
  EXPECT_EQ(other.keys, (std::vector<int>{Qt::Key_B}));
  // The start screen's time is up: the frame is enabled and takes the held keys.
  shown = false;
  frame.setEnabled(true);
  QApplication::processEvents();
  EXPECT_EQ(frame.keys, (std::vector<int>{Qt::Key_F8, Qt::Key_A}));
  EXPECT_EQ(keys->heldKeys(), 0u);
  // Later keys go their own way.
  type(&frame, Qt::Key_Return, "\r");
  EXPECT_EQ(frame.keys.back(), Qt::Key_Return);
  qApp->removeEventFilter(keys);
}

} // namespace
