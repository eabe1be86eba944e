// Bad input to the command-line tools (mdltool, zasm, trendhost, picgen,
// dlghost): each call ends at once with a message that says what is wrong and
// a failing exit code (2 for a call the tool cannot take, 1 for a file it
// cannot read or write; mdltool equiv keeps 1 for "they disagree" and says 2
// for every bad input), waits for no FIFO, replaces no FIFO or folder with a
// file and makes nothing an option names. Asking for help prints the usage.
#include "command_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// What lies at a name a tool writes, and what must become of it.
enum class Planted { Fifo, Device, Folder, TheirLink, OldTempLink };

const char* nameOf(Planted p) {
  switch (p) {
  case Planted::Fifo: return "a FIFO";
  case Planted::Device: return "a device";
  case Planted::Folder: return "a folder";
  case Planted::TheirLink: return "another user's link to a file of mode 0600";
  case Planted::OldTempLink: return "a link at the name's old work name";
  }
  return "";
}

// Every name a tool writes, with a FIFO, a device, a folder or another
// user's link put there first (a device and another user's link need root:
// without it those rows are skipped), and with a link at the work names
// older versions wrote through ("NAME.tmp"): nothing is written where it was
// not asked. A FIFO, device or folder stays what it was and the call fails
// with a message that names it; a link of another user is never followed
// (the file it points to keeps its bytes); no call waits on a FIFO.
TEST_F(ToolsBadInput, NothingIsWrittenWhereItWasNotAsked) {
  const bool root = ::geteuid() == 0;
  const std::string sample = std::string("'") + ZERLO_SAMPLE_PROJECT + "'";
  struct Row {
    std::string tool, args;   // NAME is where the thing is put
    std::string name;         // relative to the test folder
  };
  const std::vector<Row> rows = {
      {"picgen", "folder --inc NAME", "inc.h"},
      {"picgen", "folder --fb-inc NAME", "fbinc.h"},
      {"picgen", "outdir", "outdir/OBELST.BMP"},
      {"picgen", "--templates tdir", "tdir/FLOW.ICO"},
      {"trendhost", "sample.vdb --shot NAME", "shot.png"},
      {"trendhost", "--make-sample NAME", "made.vdb"},
      {"mdltool", "render " + sample + " NAME", "render.png"},
      {"mdltool", "zcd " + sample + " NAME", "text.zcd"},
      {"mdltool", "resave " + sample + " NAME", "again.mdl"},
      {"zasm", "good.zas -o NAME", "good.mco"},
  };
  for (const Row& row : rows) {
    for (Planted what : {Planted::Fifo, Planted::Device, Planted::Folder, Planted::TheirLink, Planted::OldTempLink}) {
      if (!root && (what == Planted::Device || what == Planted::TheirLink)) continue;
      SCOPED_TRACE(row.tool + " " + row.args + " with " + nameOf(what) + " at " + row.name);
      freshFolder();
      for (const char* d : {"outdir", "tdir"}) {
        fs::remove_all(dir / d);
        fs::create_directories(dir / d);
      }
      fs::remove_all(dir / row.name);
      fs::remove_all(dir / (row.name + ".tmp"));
      std::ofstream(dir / "victim") << "precious";
      ::chmod((dir / "victim").c_str(), 0600);
      {
        std::ofstream vdb(dir / "sample.vdb", std::ios::binary);
        const std::uint16_t one = 1;
        vdb.write(reinterpret_cast<const char*>(&one), 2);
        for (int k = 0; k < 20; ++k) {
          const double rec[2] = {0.1 * k, 1.0 * k};
          vdb.write(reinterpret_cast<const char*>(rec), sizeof rec);
        }
      }
      std::ofstream(dir / "good.zas") << "module GOOD\nconst\nv: real 1.5\nendconst\n";
      const fs::path at = dir / row.name;
      switch (what) {
      case Planted::Fifo: ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); break;
      case Planted::Device: ASSERT_EQ(::mknod(at.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0); break;
      case Planted::Folder: fs::create_directories(at / "inside"); break;
      case Planted::TheirLink:
        fs::create_symlink(dir / "victim", at);
        ASSERT_EQ(::lchown(at.c_str(), 65534, 65534), 0);
        break;
      case Planted::OldTempLink: fs::create_symlink(dir / "victim", at.string() + ".tmp"); break;
      }
      std::string args = row.args;
      if (const auto n = args.find("NAME"); n != std::string::npos) args.replace(n, 4, row.name);
      const Outcome r = run(row.tool, args);
      EXPECT_NE(r.rc, 124) << "it waited: " << r.out;
      EXPECT_LT(r.rc, 128) << r.out;
      std::ifstream victim(dir / "victim");
      EXPECT_EQ(std::string((std::istreambuf_iterator<char>(victim)), std::istreambuf_iterator<char>()), "precious");
      struct stat st {};
      ASSERT_EQ(::lstat(at.c_str(), &st), what == Planted::OldTempLink && r.rc != 0 ? -1 : 0) << r.out;
      switch (what) {
      case Planted::Fifo:
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        break;
      case Planted::Device:
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        break;
      case Planted::Folder:
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_TRUE(fs::is_directory(at / "inside"));
        break;
      case Planted::TheirLink:
      case Planted::OldTempLink:
        EXPECT_EQ(r.rc, 0) << r.out;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "the name holds the tool's file";
        break;
      }
      if (what == Planted::Fifo || what == Planted::Device || what == Planted::Folder) {
        EXPECT_NE(r.rc, 0) << r.out;
        EXPECT_NE(r.out.find(row.name), std::string::npos) << "the message names the file: " << r.out;
      }
      // No work file is left beside it.
      for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string f = e.path().filename().string();
        EXPECT_FALSE(f.size() > 1 && f[0] == '.' && f.find(".tmp") != std::string::npos) << "left behind: " << e.path();
      }
    }
  }
}

// dlghost --shot makes each picture under a new name: a FIFO at the name it
// would take first, or a link to a name elsewhere, is left as it is and the
// shot is written under the next number; nothing is made where the link points.
TEST_F(ToolsBadInput, AShotIsWrittenUnderANewNameOnly) {
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a link to a name elsewhere");
    freshFolder();
    fs::remove_all(dir / "shots");
    fs::remove_all(dir / "elsewhere.png");
    fs::create_directories(dir / "shots");
    const fs::path first = dir / "shots" / "STOCKWIN-193.png";
    if (fifo) {
      ASSERT_EQ(::mkfifo(first.c_str(), 0600), 0);
    } else {
      fs::create_symlink(dir / "elsewhere.png", first);
    }
    const Outcome r = run("dlghost", "--shot shots '" + std::string(ZERLO_BIN_DIR) + "/STOCKWIN.DLL' SW21_CallAboutDlg");
    EXPECT_EQ(r.rc, 0) << r.out;
    EXPECT_NE(r.out.find("shot: shots/STOCKWIN-193-1.png"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_regular_file(dir / "shots" / "STOCKWIN-193-1.png"));
    EXPECT_FALSE(fs::exists(dir / "elsewhere.png"));
    if (fifo) {
      EXPECT_TRUE(isFifo(first));
    } else {
      EXPECT_TRUE(fs::is_symlink(first));
    }
  }
}

// Numbers no time or value can be (infinite, not a number, the largest a
// double holds) in every file a tool reads: each call ends, in bounded time,
// with its result or a message. A recorded data file with such a time at one
// record gives its picture; a project whose step widths, parameters and
// times are such numbers is dumped, stepped, drawn, written as target text,
// saved again and run beside the target; a block library text with such
// constants is assembled as written, one with a whole number too wide for
// its field refused with the number.
TEST_F(ToolsBadInput, NumbersNoTimeCanBeEndInBoundedWork) {
  const double numbers[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(), 1e308, -1e308};
  const char* names[] = {"inf", "-inf", "nan", "1e308", "-1e308"};
  std::ifstream in(ZERLO_SAMPLE_PROJECT, std::ios::binary);
  const std::string project((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const auto& lib : fs::directory_iterator(fs::path(ZERLO_BIN_DIR) / ".." / "LIB"))
    fs::copy_file(lib.path(), dir / lib.path().filename(), fs::copy_options::overwrite_existing);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(names[i]);
    const double x = numbers[i];
    freshFolder();
    // One channel, 50 records, record 20's time (and value) the number.
    {
      std::ofstream vdb(dir / "odd.vdb", std::ios::binary);
      const std::uint16_t one = 1;
      vdb.write(reinterpret_cast<const char*>(&one), 2);
      for (int k = 0; k < 50; ++k) {
        const double rec[2] = {k == 20 ? x : 0.1 * k, k == 30 ? x : 0.5 * k};
        vdb.write(reinterpret_cast<const char*>(rec), sizeof rec);
      }
    }
    // The sample with every step width, time and parameter among its first
    // records (0.1, 0.001, 1, 2, 0.2, 5) made the number; its block code
    // further on stays as it is.
    std::string odd = project;
    for (double v : {0.1, 0.001, 1.0, 2.0, 0.2, 5.0}) {
      char from[8], to[8];
      std::memcpy(from, &v, 8);
      std::memcpy(to, &x, 8);
      for (std::size_t at = odd.find(std::string(from, 8)); at != std::string::npos && at < 4096;
           at = odd.find(std::string(from, 8), at + 1))
        odd.replace(at, 8, std::string(to, 8));
    }
    std::ofstream(dir / "ODD.MDL", std::ios::binary) << odd;
    std::ofstream(dir / "odd.zas") << "module ODD\nconst\nv: real " << names[i] << "\nendconst\n";
    std::ofstream(dir / "wide.zas") << "module WIDE\nconst\nv: int 99999999999\nw: long 99999999999999999999999\nendconst\n";
    struct Case {
      std::string tool, args;
      std::vector<int> codes;
      std::string says;
    } cases[] = {
        {"trendhost", "odd.vdb --shot out.png", {0}, ""},
        {"mdltool", "dump ODD.MDL", {0}, "ODD.MDL"},
        {"mdltool", "step ODD.MDL 50", {0}, "step 1"},
        {"mdltool", "render ODD.MDL out.png", {0}, "rendered"},
        {"mdltool", "zcd ODD.MDL odd.zcd", {0}, "odd.zcd"},
        {"mdltool", "resave ODD.MDL out.mdl", {0}, ""},
        {"mdltool", "equiv ODD.MDL 20", {0, 1}, "cycles"},
        {"zasm", "odd.zas -o odd.mco", {0}, ""},
        {"zasm", "wide.zas -o wide.mco", {1}, "99999999999 does not fit int"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.tool + " " + c.args);
      const Outcome r = run(c.tool, c.args);
      EXPECT_NE(std::find(c.codes.begin(), c.codes.end(), r.rc), c.codes.end()) << r.rc << " " << r.out;
      EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
      fs::remove(dir / "out.png");
      fs::remove(dir / "out.mdl");
    }
  }
}

} // namespace
