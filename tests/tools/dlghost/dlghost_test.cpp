// dlghost as a developer runs it, from the program directory, without a
// display: a clean usage line, the scripted sink it offers, pictures of the
// dialogs it shows, and the dialog's own answer on the result line.
#include "command_output.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Outcome = zerlotest::CommandOutput;

// Runs bin/dlghost with the arguments, no display and no platform chosen, at
// most 60 s.
Outcome dlghost(const std::string& args) {
  return zerlotest::runCommand("cd '" + std::string(ZERLO_BIN_DIR) +
                               "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 60 ./dlghost " + args +
                               " 2>&1");
}

} // namespace

TEST(Dlghost, RunsFromTheCommandLine) {
  const std::string shots = DLGHOST_SHOTS;
  fs::remove_all(shots);
  struct Case {
    std::string args;
    int rc;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // No arguments, no display: the usage line, not an abort.
      {"", 2, {"usage: dlghost"}},
      {"--sink", 2, {"usage: dlghost"}},
      {"--sink other STOCKWIN.DLL SW00_GetDLLVersion", 2, {"usage: dlghost"}},
      {"STOCKWIN.DLL", 2, {"usage: dlghost"}},
      // The scripted sink answers boxes without showing them and lists them.
      {"--sink scripted STOCKWIN.DLL SW50_CallMBWithID 509", 0,
       {"box: [Zerlo] Error!   A subprogram with the specified name is already available. (style 0x10000)",
        "result: 1"}},
      {"--sink scripted --answer 7 STOCKWIN.DLL SW50_CallMBWithID 40006", 0, {"box: [Zerlo] Quit program?", "result: 7"}},
      // A shot ends the dialog as its own Cancel: the start selection answers 0.
      {"--shot " + shots + " STOCKWIN.DLL SW04_CallStartAuswahlDlg", 0,
       {"shot: " + shots + "/STOCKWIN-129.png", "flag: 1", "result: 0"}},
      // --press clicks a control of the dialog: OK of the worksheet setup.
      {"--shot " + shots + " --press 1 STOCKWIN.DLL SW20_CallWorkSheetSetupDlg", 0,
       {"shot: " + shots + "/STOCKWIN-183.png", "setup: format=0 zoom=1.0 cross=0 period=300", "result: 1"}},
  };
  for (const Case& c : cases) {
    Outcome r = dlghost(c.args);
    EXPECT_EQ(r.rc, c.rc) << c.args << "\n" << r.out;
    for (const std::string& e : c.expected) EXPECT_NE(r.out.find(e), std::string::npos) << c.args << "\n" << r.out;
  }
}

// --shot names the folder of the pictures: a file, FIFO or device there is
// refused before any dialog shows, and the run fails.
TEST(Dlghost, ShotsIntoWhatIsNoFolderFail) {
  const fs::path dir = fs::temp_directory_path() / ("dlghost-shot-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "file") << "x";
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  for (const std::string& at : {(dir / "file").string(), (dir / "fifo").string(), std::string("/dev/null")}) {
    Outcome r = dlghost("--shot '" + at + "' STOCKWIN.DLL SW04_CallStartAuswahlDlg");
    EXPECT_NE(r.rc, 0) << at << "\n" << r.out;
    EXPECT_NE(r.out.find("not a folder"), std::string::npos) << at << "\n" << r.out;
    EXPECT_EQ(r.out.find("result:"), std::string::npos) << at << "\n" << r.out;
  }
  fs::remove_all(dir);
}

// The interface settings dialog on a program folder of its own whose
// INTERFACE.INI cannot be written (a folder stands where its lock file goes):
// OK tells that the settings could not be stored and the dialog stays open,
// so it ends by Cancel (2) and the file keeps its values. Once the file can
// be written, OK stores and ends the dialog (1).
TEST(Dlghost, InterfaceSettingsThatCannotBeStoredKeepTheDialogOpen) {
  const fs::path dir = fs::temp_directory_path() / ("dlghost-tw-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "ENGLISH");
  const fs::path bin = ZERLO_BIN_DIR;
  for (const char* f : {"zrltgtwin.so", "ObelTool.so", "OBEL.INI"}) fs::copy_file(bin / f, dir / f);
  fs::copy_file(bin / "ENGLISH" / "ZRLTGTWINRES.so", dir / "ENGLISH" / "ZRLTGTWINRES.so");
  const std::string ini = "[SETTINGS]\nPORT=1\nIFACENUM=0\nCYCLETIME=50\nMINVIS=ON\n\n[PORTS]\n1=SIM\n\n[SIM]\n"
                          "DRIVER=kxsim.dll\nMAXIFNUM=0\nTYPE=PASSIVE\nSETTINGS=NO\n";
  std::ofstream(dir / "INTERFACE.INI") << ini;
  auto file = [&] {
    std::ifstream in(dir / "INTERFACE.INI");
    std::stringstream t;
    t << in.rdbuf();
    return t.str();
  };
  const std::string args = "--shot " + std::string(DLGHOST_SHOTS) + " --press 1 --sink scripted '" +
                           (dir / "ZRLTGTWIN.DLL").string() + "' ZRTA05_CallInterfaceSettigsDlg 0";
  fs::create_directory(dir / "INTERFACE.INI.lock");
  Outcome r = dlghost(args);
  EXPECT_EQ(r.rc, 0) << r.out;
  for (const char* e : {"open after pressing 1", "box: [Zerlo] Error!   The interface settings could not be stored.",
                        "result: 2"})
    EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n" << r.out;
  EXPECT_EQ(file(), ini);

  fs::remove(dir / "INTERFACE.INI.lock");
  r = dlghost(args);
  EXPECT_NE(r.out.find("result: 1"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("box:"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("open after pressing"), std::string::npos) << r.out;
  fs::remove_all(dir);
}
