// The main program under Xvfb and openbox, worked by keys the X server
// delivers (XTest) as a user's keyboard does: what the window manager does
// around the start must not lose what the user types.
#include "xsession.h"
#include "zerlo_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using zerlotest::timeFactor;
using zerlotest::XSession;
using zerlotest::XWindow;
using zerlotest::ZerloProcess;

struct OuterRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const OuterRect&) const = default;
};

class UnderWindowManager : public ZerloProcess {
protected:
  XSession x;
  std::string display;
  void TearDown() override {
    x.close();
    ZerloProcess::TearDown();
  }
  // Xvfb with a screen of that size, openbox on it, the program directory
  // with the sample project; false (skipped) without Xvfb or openbox.
  bool setUpScreen(const std::string& screen) {
    if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/openbox", X_OK) != 0) return false;
    display = startXServer(screen);
    EXPECT_FALSE(display.empty()) << "Xvfb did not start";
    EXPECT_TRUE(!display.empty() && startWindowManager(display)) << "openbox did not take the screen";
    EXPECT_TRUE(x.open(display)) << "no XTest on " << display;
    environment = {{"DISPLAY", display}, {"QT_QPA_PLATFORM", "xcb"}};
    makeProgramDir();
    placeFolders();
    const fs::path project = base / "PROJECT" / "SAMPLE.MDL";
    fs::copy_file(ZERLO_SAMPLE_PROJECT, project, fs::copy_options::overwrite_existing);
    arguments = {project.string()};
    return !HasFailure();
  }
  // Waits (bounded) until the process shows a viewable window whose title
  // begins so; the windows then.
  std::vector<XWindow> awaitWindow(pid_t pid, const std::string& title) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30 * timeFactor());
    while (std::chrono::steady_clock::now() < end) {
      const std::vector<XWindow> now = x.windowsOf(pid);
      for (const XWindow& w : now)
        if (w.viewable && w.title.rfind(title, 0) == 0) return now;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  }
  // The program started as a user starts it (no UI script), its start
  // screen over, the main window made active by a click into its status
  // line; its frame and insert box as the window manager shows them.
  // False when they did not show.
  bool startWithTheMainWindowActive(pid_t& pid, XWindow& frame, XWindow& box) {
    environment.push_back({"ZERLO_UI_SCRIPT", ""});
    pid = start("", 60000);
    if (awaitWindow(pid, "Toolbox").empty()) return false;
    awaitStartScreenGone(pid);
    for (const XWindow& w : x.windowsOf(pid)) {
      if (w.title.rfind("Zerlo - ", 0) == 0) frame = w;
      if (w.title == "Toolbox") box = w;
    }
    if (!frame.id || !box.id) return false;
    clickStatusLine(frame);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10 * timeFactor());
    while (x.activeWindow() != frame.id && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return x.activeWindow() == frame.id;
  }
  void clickStatusLine(const XWindow& frame) { x.click(frame.x + 40, frame.y + frame.height - 6); }
  // Waits (bounded) until the start screen is gone, and a little more: the
  // frame takes the user's input then.
  void awaitStartScreenGone(pid_t pid) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30 * timeFactor());
    auto startScreenUp = [&] {
      for (const XWindow& w : x.windowsOf(pid))
        if (w.title == "Zerlo" && w.viewable) return true;
      return false;
    };
    while (startScreenUp() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(300 * timeFactor()));
  }
};

// F8 typed as soon as the frame shows, while the start screen is still up
// (the frame is disabled until the start screen's time is up): the start
// screen ends at once and F8 opens the simulation sheet, where Simulation ein
// is enabled.
TEST_F(UnderWindowManager, AKeyTypedWhileTheStartScreenShowsIsNotLost) {
  if (!setUpScreen("1280x1000x24")) GTEST_SKIP() << "needs Xvfb and openbox (Debian packages xvfb, openbox, x11-utils)";
  const pid_t pid = start("wait 500\nmenustate Simulation\nclose\n", 60000);
  const std::vector<XWindow> shown = awaitWindow(pid, "Zerlo - ");
  ASSERT_FALSE(shown.empty()) << "the frame did not show\n" << output();
  bool startScreen = false;
  for (const XWindow& w : shown) startScreen |= w.viewable && w.title == "Zerlo";
  ASSERT_TRUE(x.key("F8"));
  ASSERT_EQ(finish(pid, 60000), 0) << boxes() << output();
  if (!startScreen) GTEST_SKIP() << "the start screen had ended before the key: nothing to see";
  EXPECT_NE(boxes().find("state Simulation>Simulation ein e"), std::string::npos) << "F8 was lost\n" << boxes();
}

// Enter and Escape typed while the start screen shows (the frame has just
// shown) do not end it: it stays until its time is up. F8 typed after them
// is held meanwhile and still opens the simulation sheet once the start
// screen has ended.
TEST_F(UnderWindowManager, EnterAndEscapeDoNotEndTheStartScreenAndAKeyAfterThemIsNotLost) {
  if (!setUpScreen("1280x1000x24")) GTEST_SKIP() << "needs Xvfb and openbox (Debian packages xvfb, openbox, x11-utils)";
  const pid_t pid = start("wait 500\nmenustate Simulation\nclose\n", 60000);
  // The start screen ("Zerlo") shows first, then the frame.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30 * timeFactor());
  std::chrono::steady_clock::time_point seen{};
  bool frame = false;
  auto startScreenUp = [&] {
    bool up = false;
    for (const XWindow& w : x.windowsOf(pid)) {
      up |= w.viewable && w.title == "Zerlo";
      frame |= w.viewable && w.title.rfind("Zerlo - ", 0) == 0;
    }
    return up;
  };
  while (!frame && std::chrono::steady_clock::now() < end) {
    if (startScreenUp() && seen == std::chrono::steady_clock::time_point{}) seen = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(frame) << "the frame did not show\n" << output();
  if (seen == std::chrono::steady_clock::time_point{} || !startScreenUp())
    GTEST_SKIP() << "the start screen had ended before the keys: nothing to see";
  ASSERT_TRUE(x.key("Return"));
  ASSERT_TRUE(x.key("Escape"));
  ASSERT_TRUE(x.key("F8"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The start screen shows for two seconds from its start: gone within the
  // first second it was ended by a key. (Gone later: its time may be up.)
  const bool up = startScreenUp();
  const auto shownFor = std::chrono::steady_clock::now() - seen;
  EXPECT_TRUE(up || shownFor >= std::chrono::milliseconds(1000)) << "Enter or Escape ended the start screen";
  ASSERT_EQ(finish(pid, 60000), 0) << boxes() << output();
  EXPECT_NE(boxes().find("state Simulation>Simulation ein e"), std::string::npos) << "F8 was lost\n" << boxes();
}

// The window's outer rectangle on the screen (the window manager's frame
// included).
OuterRect outerOf(const XWindow& w) {
  return {w.x - w.frameLeft, w.y - w.frameTop, w.x + w.width + w.frameRight, w.y + w.height + w.frameBottom};
}

// On a 1000-pixel screen the insert box and the help window (F1) lie wholly
// on the screen; Alt+Tab to the insert box and back leaves the box where it
// was, and the next start shows it there again. The program runs as a user
// starts it (no UI script: the help window is the program's own).
TEST_F(UnderWindowManager, TheInsertBoxAndTheHelpWindowStayOnTheScreenOverAltTabAndAStart) {
  if (!setUpScreen("1280x1000x24")) GTEST_SKIP() << "needs Xvfb and openbox (Debian packages xvfb, openbox, x11-utils)";
  environment.push_back({"ZERLO_UI_SCRIPT", ""});
  const OuterRect screen{0, 0, 1280, 1000};
  auto onScreen = [&](const OuterRect& r) {
    return r.left >= screen.left && r.top >= screen.top && r.right <= screen.right && r.bottom <= screen.bottom;
  };
  OuterRect first{};
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE("start " + std::to_string(n));
    const pid_t pid = start("", 60000);
    ASSERT_FALSE(awaitWindow(pid, "Toolbox").empty()) << output();
    // The start screen's time is up (the frame takes keys then).
    awaitStartScreenGone(pid);
    auto boxOf = [&](const std::vector<XWindow>& ws) {
      for (const XWindow& w : ws)
        if (w.title == "Toolbox") return outerOf(w);
      return OuterRect{};
    };
    // Where the box settles (the window manager frames it after it shows).
    auto settled = [&] {
      OuterRect r = boxOf(x.windowsOf(pid));
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30 * timeFactor());
      for (int still = 0; still < 10 * timeFactor() && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const OuterRect now = boxOf(x.windowsOf(pid));
        still = now == r ? still + 1 : 0;
        r = now;
      }
      return r;
    };
    const OuterRect box = settled();
    EXPECT_TRUE(onScreen(box)) << "the insert box " << box.left << "," << box.top << " - " << box.right << "," << box.bottom;
    if (n == 1) first = box;
    else EXPECT_TRUE(box == first) << "the insert box moved from one start to the next";
    // A click into the frame's status line, as a user's, gives it the keys.
    for (const XWindow& w : x.windowsOf(pid))
      if (w.title.rfind("Zerlo - ", 0) == 0) x.click(w.x + 40, w.y + w.height - 6);
    std::this_thread::sleep_for(std::chrono::milliseconds(200 * timeFactor()));
    ASSERT_TRUE(x.key("F1"));
    const std::vector<XWindow> withHelp = awaitWindow(pid, "Zerlo Help");
    ASSERT_FALSE(withHelp.empty()) << "F1 showed no help window\n" << output();
    for (const XWindow& w : withHelp)
      if (w.title == "Zerlo Help") {
        const OuterRect help = outerOf(w);
        EXPECT_TRUE(onScreen(help)) << "the help window " << help.left << "," << help.top << " - " << help.right << ","
                                    << help.bottom;
      }
    ASSERT_TRUE(x.key("Escape"));
    for (int k = 0; k < 2; ++k) {
      ASSERT_TRUE(x.key("alt+Tab"));
      std::this_thread::sleep_for(std::chrono::milliseconds(300 * timeFactor()));
    }
    EXPECT_TRUE(settled() == box) << "Alt+Tab moved the insert box";
    kill(pid, SIGTERM);
    ASSERT_EQ(finish(pid, 60000), 0) << output();
  }
}

// The mouse comes onto a block button of the insert box while the main
// window is the active one, as it does when the user has just worked on the
// sheet: the button lights up and shows its tip below itself, and the main
// window stays active. The program runs as a user starts it.
TEST_F(UnderWindowManager, AnInsertBoxButtonUnderThePointerShowsItsTipWhileTheMainWindowIsActive) {
  if (!setUpScreen("1280x1000x24")) GTEST_SKIP() << "needs Xvfb and openbox (Debian packages xvfb, openbox, x11-utils)";
  pid_t pid = 0;
  XWindow frame, box;
  ASSERT_TRUE(startWithTheMainWindowActive(pid, frame, box)) << "the main window did not become active\n" << output();
  // The first button ("Output") in the box's layout: four columns of five
  // rows from (5, 28) of its client area.
  const int cw = (box.width - 12) / 4, ch = (box.height - 36) / 5;
  const int left = box.x + 5, top = box.y + 28, bottom = top + ch;
  const int cx = left + cw / 2, cy = top + ch / 2;
  x.move(frame.x + frame.width / 2, frame.y + frame.height / 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(100 * timeFactor()));
  x.move(cx, cy);
  std::this_thread::sleep_for(std::chrono::milliseconds(100 * timeFactor()));
  x.move(cx + 2, cy + 2);
  // The tip: a window of the program that the window manager does not
  // manage, just below the button and centred under it.
  bool tip = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10 * timeFactor());
  while (!tip && std::chrono::steady_clock::now() < end) {
    for (const XWindow& w : x.windowsOf(pid))
      tip |= w.popup && w.viewable && w.y >= bottom - 2 && w.y <= bottom + 20 &&
             std::abs(w.x + w.width / 2 - cx) <= cw / 2;
    if (!tip) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(tip) << "no tip below the button under the pointer";
  EXPECT_EQ(x.activeWindow(), frame.id) << "the insert box took the activation";
  kill(pid, SIGTERM);
  ASSERT_EQ(finish(pid, 60000), 0) << output();
}

// A dialog is open (View > Subprogram..., F7) and the user clicks the main
// window and the insert box meanwhile: the dialog keeps the keys, so the name
// typed then and Enter open the new subprogram's sheet.
TEST_F(UnderWindowManager, ADialogKeepsTheKeysWhenAnotherWindowOfTheProgramIsClicked) {
  if (!setUpScreen("1280x1000x24")) GTEST_SKIP() << "needs Xvfb and openbox (Debian packages xvfb, openbox, x11-utils)";
  pid_t pid = 0;
  XWindow frame, box;
  ASSERT_TRUE(startWithTheMainWindowActive(pid, frame, box)) << "the main window did not become active\n" << output();
  ASSERT_TRUE(x.key("F7"));
  ASSERT_FALSE(awaitWindow(pid, "Subprogram").empty()) << "F7 showed no dialog\n" << output();
  std::this_thread::sleep_for(std::chrono::milliseconds(200 * timeFactor()));
  // The main window's status line, then the insert box's first button.
  clickStatusLine(frame);
  std::this_thread::sleep_for(std::chrono::milliseconds(200 * timeFactor()));
  x.click(box.x + 5 + (box.width - 12) / 8, box.y + 28 + (box.height - 36) / 10);
  std::this_thread::sleep_for(std::chrono::milliseconds(200 * timeFactor()));
  for (const char* k : {"k", "e", "y", "s", "Return"}) ASSERT_TRUE(x.key(k));
  EXPECT_FALSE(awaitWindow(pid, "Zerlo - [SAMPLE] - [KEYS]").empty()) << "the keys did not reach the dialog";
  kill(pid, SIGTERM);
  ASSERT_EQ(finish(pid, 60000), 0) << output();
}

} // namespace
