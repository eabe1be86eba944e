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

} // namespace
