// Bad input to the command-line tools (mdltool, zasm, trendhost, picgen,
// dlghost): each call ends at once with a message that says what is wrong and
// a failing exit code (2 for a call the tool cannot take, 1 for a file it
// cannot read or write; mdltool equiv keeps 1 for "they disagree" and says 2
// for every bad input), waits for no FIFO, replaces no FIFO or folder with a
// file and makes nothing an option names. Asking for help prints the usage.
#include "command_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Outcome = zerlotest::CommandOutput;

class ToolsBadInput : public testing::Test {
protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::path(testing::TempDir()) / ("tools_bad_input_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  // The folder as each call finds it: a FIFO "pipe", a folder "folder" and
  // nothing else the calls name.
  void freshFolder() {
    for (const char* name : {"pipe", "folder", "out.png", "out.mdl", "--help", "--bad", "made"}) fs::remove_all(dir / name);
    fs::create_directories(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs a tool of the program directory in the test's folder, without a
  // display, at most 60 s (a hang shows as 124).
  Outcome run(const std::string& tool, const std::string& args) {
    return zerlotest::runCommand("cd '" + dir.string() + "' && TMPDIR='" + dir.string() +
                                 "' env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 60 '" +
                                 std::string(ZERLO_BIN_DIR) + "/" + tool + "' " + args + " 2>&1");
  }
  bool isFifo(const fs::path& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
  }
  static std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

TEST_F(ToolsBadInput, EachCallEndsWithAMessageAndAFailingCode) {
  const std::string sample = std::string("'") + ZERLO_SAMPLE_PROJECT + "'";
  // A project whose main module has no logic: the sample with its logic
  // list and the head of its first logic record cleared.
  {
    std::ifstream in(ZERLO_SAMPLE_PROJECT, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 82u);
    std::fill(bytes.begin() + 24, bytes.begin() + 82, '\0');
    std::ofstream(dir / "NOLOGIC.MDL", std::ios::binary) << bytes;
  }
  std::ofstream(dir / "broken.mdl", std::ios::binary) << std::string("\x21\xAF\x76\x00garbage, not a project", 25);
  struct Case {
    std::string tool, args;
    int rc;
    std::string says;
  } cases[] = {
      {"mdltool", "zcd " + sample + " pipe", 1, "pipe is not a regular file; not replaced"},
      {"mdltool", "zcd " + sample + " folder", 1, "folder is a folder; not replaced"},
      {"mdltool", "render " + sample + " pipe", 1, "pipe could not be written: "},
      {"mdltool", "render " + sample + " out.png 100", 2, "zoom 100 lies outside what the sheet is drawn at"},
      {"mdltool", "render " + sample + " out.png 0.1", 2, "zoom 0.1 lies outside what the sheet is drawn at"},
      {"mdltool", "render broken.mdl out.png", 1, "broken.mdl: its contents are damaged or incomplete"},
      {"mdltool", "resave NOLOGIC.MDL out.mdl", 1, "the main module has no logic, there is nothing to save; out.mdl not written"},
      {"mdltool", "equiv " + sample + " 3 --source pipe", 2, "pipe: not a regular file"},
      {"mdltool", "equiv " + sample + " 3 --source folder", 2, "folder: is a directory, not a file"},
      {"zasm", "pipe", 1, "pipe: not a regular file"},
      {"zasm", "folder", 1, "folder: is a directory, not a file"},
      {"zasm", "--help", 0, "usage: zasm FILE"},
      {"zasm", "--bad", 2, "zasm: unknown option --bad"},
      {"trendhost", "folder --shot out.png", 1, "folder: is a directory, not a file"},
      {"trendhost", "pipe", 1, "pipe: not a regular file"},
      {"trendhost", "--tpd x pipe", 2, "bad --tpd x"},
      {"trendhost", "--help", 0, "usage: trendhost"},
      {"picgen", "--help", 0, "usage: picgen OUTDIR"},
      {"picgen", "--bad", 2, "picgen: unknown option --bad"},
      {"picgen", "made --bad x", 2, "picgen: unknown option --bad"},
      {"dlghost", "ZRLFBDLG.DLL FB01_CallParaAssignDlg - 1,x,3 -", 2, "\"x\" is not a whole number"},
      {"dlghost", "ZRLFBDLG.DLL FB01_CallParaAssignDlg - 99999999 -", 2, "\"99999999\" is not a whole number"},
      {"dlghost", "ZRLFBDLG.DLL FB01_CallParaAssignDlg - - 1e999,nan", 2, "\"1e999\" is not a finite number"},
      {"dlghost", "ZRLFBDLG.DLL FB01_CallParaAssignDlg - - 1,nan", 2, "\"nan\" is not a finite number"},
      {"dlghost", "ZRLFBDLG.DLL FB01_CallParaAssignDlg - - - 1x", 2, "mode \"1x\" is not a whole number"},
      {"dlghost", "--press 99999999999 STOCKWIN.DLL SW21_CallAboutDlg", 2, "usage: dlghost"},
      {"dlghost", "STOCKWIN.DLL SW50_CallMBWithID 50x", 2, "\"50x\" is not a whole number"},
      {"dlghost", "--help", 0, "usage: dlghost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool + " " + c.args);
    freshFolder();
    const Outcome r = run(c.tool, c.args);
    EXPECT_EQ(r.rc, c.rc) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    // What the tool could not take is said once, and nothing is left behind.
    EXPECT_EQ(count(r.out, c.says), 1u) << r.out;
    EXPECT_TRUE(isFifo(dir / "pipe"));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_FALSE(fs::exists(dir / "out.png"));
    EXPECT_FALSE(fs::exists(dir / "out.mdl"));
    EXPECT_FALSE(fs::exists(dir / "--help"));
    EXPECT_FALSE(fs::exists(dir / "--bad"));
    EXPECT_FALSE(fs::exists(dir / "made"));
  }
}

} // namespace
