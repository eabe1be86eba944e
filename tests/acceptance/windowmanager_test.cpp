// The main program under a real X server with a window manager (Xvfb and
// openbox), as a user starts it: what the window manager does to windows
// (frames put around them after they show, activation it need not report
// again) must not change what the user sees.
#include "inifile.h"
#include "zerlo_process.h"

#include <gtest/gtest.h>

#include <QRect>
#include <regex>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zerlotest::iniValue;
using zerlotest::removeIniKey;
using zerlotest::setIniKey;
using zerlotest::ZerloProcess;

constexpr int kScreenW = 1024, kScreenH = 768;

struct Shown {
  bool found = false, disabled = false;
  QRect where;
};
// The insert box as the log's "windows" lines show it, in order.
std::vector<Shown> insertBoxesOf(const std::string& log) {
  std::vector<Shown> all;
  static const std::regex line("(?:^|\n)window \\[Toolbox\\] (-?\\d+) (-?\\d+) (\\d+) (\\d+)( disabled)?");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    Shown s;
    s.found = true;
    s.where = QRect(std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]));
    s.disabled = m[5].matched;
    all.push_back(s);
  }
  return all;
}
Shown insertBoxOf(const std::string& log) {
  const std::vector<Shown> all = insertBoxesOf(log);
  return all.empty() ? Shown{} : all.front();
}

// The sample project named on the command line opens behind the start
// screen: the insert box then shows its blocks, enabled, on the screen; a
// second and third start show it at the same place and size, and that is
// what the settings keep. A stored place that lets the box hang off the
// screen's edge brings it back onto the screen.
TEST_F(ZerloProcess, InsertBoxUnderAWindowManagerShowsItsBlocksAtStartAndKeepsItsSize) {
  if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/openbox", X_OK) != 0)
    GTEST_SKIP() << "needs Xvfb and openbox (Debian packages xvfb, openbox, x11-utils)";
  const std::string display = startXServer(std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24");
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  ASSERT_TRUE(startWindowManager(display)) << "openbox did not take the screen";
  environment = {{"DISPLAY", display}, {"QT_QPA_PLATFORM", "xcb"}};
  makeProgramDir();
  placeFolders();
  const fs::path project = base / "SAMPLE.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  // The shipped settings: no place of the frame or the box yet.
  const fs::path ini = dir / "OBEL.INI";
  removeIniKey(ini, "SYSTEM", "position");
  removeIniKey(ini, "SYSTEM", "fbinsbox");
  arguments = {project.string()};
  const QRect screen(0, 0, kScreenW, kScreenH);
  Shown first;
  std::string stored;
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    fs::remove(base / "boxes.log");
    // The simulation sheet (F8) takes the box away, the main sheet (F6)
    // brings it back: at the same place and size.
    ASSERT_EQ(run("wait 300\nwindows\nmenustate View\nkey F8\nwait 300\nkey F6\nwait 600\nwindows\nclose\n", 60000), 0)
        << boxes() << output();
    const std::vector<Shown> shown = insertBoxesOf(boxes());
    ASSERT_EQ(shown.size(), 2u) << boxes();
    EXPECT_EQ(shown[1].where, shown[0].where) << "shown again in the same session\n" << boxes();
    const Shown box = insertBoxOf(boxes());
    ASSERT_TRUE(box.found) << boxes();
    EXPECT_FALSE(box.disabled) << "the blocks are enabled on the project's sheet\n" << boxes();
    EXPECT_TRUE(screen.contains(box.where)) << "on the screen\n" << boxes();
    EXPECT_NE(boxes().find("state View>Toolbox e c"), std::string::npos) << boxes();
    if (start == 1) {
      first = box;
      stored = iniValue(ini, "fbinsbox");
      continue;
    }
    EXPECT_EQ(box.where, first.where) << "neither moved nor grown\n" << boxes();
    EXPECT_EQ(iniValue(ini, "fbinsbox"), stored);
  }
  // A place near the lower right corner that the stored size runs past.
  setIniKey(ini, "SYSTEM", "fbinsbox", "1,900,700,300,420,0");
  fs::remove(base / "boxes.log");
  ASSERT_EQ(run("wait 300\nwindows\nclose\n", 60000), 0) << boxes() << output();
  const Shown moved = insertBoxOf(boxes());
  ASSERT_TRUE(moved.found) << boxes();
  EXPECT_TRUE(screen.contains(moved.where)) << boxes();
  EXPECT_EQ(moved.where.size(), QSize(300, 420)) << boxes();
}

} // namespace
