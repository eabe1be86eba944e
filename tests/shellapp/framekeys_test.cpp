// The frame over the real editor: Caps Lock as the editor reads it follows
// the key presses on the worksheet, and the help window that a help request
// opened closes with the frame.
#include "editor_frame_fixture.h"
#include "editor/tables.h"
#include "platform/uisink.h"
#include "shell/help.h"
#include "zerloapp/helpviewer.h"

#include <QKeyEvent>
#include <fstream>

namespace zapp {
namespace {

class FrameKeysTest : public EditorFrameTest {};

// A letter key as the editor translates it: its event code and the key left
// in the event (lower case unless Caps Lock is on).
std::pair<int, int> translated(char letter) {
  editor::EngineEvent e;
  e.type = editor::kMsgKeyDown;
  e.code = std::uint16_t(letter);
  const int code = editor::ui_TranslateEvent(&e);
  return {code, e.code};
}

TEST_F(FrameKeysTest, CapsLockPressedOnTheWorksheetKeepsLettersUpperCase) {
  open(project);
  Worksheet* w = frame->active();
  ASSERT_NE(w, nullptr);
  frame->activateWindow();
  w->canvas->setFocus();
  QApplication::processEvents();
  editor::ui_NoteCapsLock(false);
  auto pressOn = [](QObject* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
  };
  QObject* focus = QApplication::focusObject() ? QApplication::focusObject() : w->canvas;
  EXPECT_EQ(translated('Q'), std::make_pair(35, int('q')));
  pressOn(focus, Qt::Key_CapsLock);
  EXPECT_TRUE(editor::host().capsLockOn()) << "the frame's editor host sees the key";
  EXPECT_EQ(translated('Q'), std::make_pair(35, int('Q')));
  pressOn(focus, Qt::Key_CapsLock);
  EXPECT_FALSE(editor::host().capsLockOn());
  EXPECT_EQ(translated('Q'), std::make_pair(35, int('q')));
}

// A help page opens in the program's help window; the frame's close asks the
// help to quit, which closes the window.
TEST_F(FrameKeysTest, TheHelpWindowClosesWithTheFrame) {
  const fs::path help = dir / "ZERLO.HLP";
  std::ofstream(help) << "help\n";
  std::ofstream(dir / "ZERLO.HLP.idx") << "context 602 start.html\n";
  std::ofstream(dir / "start.html") << "<html><body><p>Start</p></body></html>\n";
  HelpViewer viewer;
  plat::ui::ScopedSink scope(std::make_shared<HelpSink>(viewer));
  plat::ui::HelpRequest page;
  page.file = help.string();
  page.context = 602;
  ASSERT_TRUE(plat::ui::help(page));
  EXPECT_TRUE(viewer.isOpen());
  EXPECT_EQ(fs::path(viewer.page()).filename(), "start.html");
  // An unknown context opens nothing and leaves the window as it is.
  page.context = 9999;
  EXPECT_FALSE(plat::ui::help(page));
  EXPECT_TRUE(viewer.isOpen());

  open(project);
  EXPECT_TRUE(frame->close());
  EXPECT_TRUE(frame->shutDownDone);
  EXPECT_FALSE(viewer.isOpen()) << "the frame's close closed the help";
}

} // namespace
} // namespace zapp
