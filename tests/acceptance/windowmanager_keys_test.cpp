// The main program under Xvfb and openbox, worked by keys the X server
// delivers (XTest) as a user's keyboard does: what the window manager does
// around the start must not lose what the user types.
#include "xsession.h"
#include "zerlo_process.h"

#include <gtest/gtest.h>

#include <chrono>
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
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30 * timeFactor());
    auto startScreenUp = [&] {
      for (const XWindow& w : x.windowsOf(pid))
        if (w.title == "Zerlo" && w.viewable) return true;
      return false;
    };
    while (startScreenUp() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(300 * timeFactor()));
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
      if (w.title.rfind("Zerlo Help", 0) == 0) {   // titled by its page: "Zerlo Help - ..."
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

} // namespace
