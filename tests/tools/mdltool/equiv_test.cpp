// mdltool equiv: the demo projects agree with the target every cycle, a
// simulated image read at the wrong place is listed as a disagreement, and
// bad calls and files end with exit code 2 and a message.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int code = -1;
  std::string out;   // stdout and stderr
};

class MdltoolEquiv : public testing::Test {
protected:
  fs::path dir;
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::path(testing::TempDir()) / ("mdltool_equiv_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs mdltool with the arguments (a deadline of two minutes); its
  // temporary directories go into the test's own.
  ToolRun mdltool(const std::string& args) {
    const std::string cmd = "TMPDIR='" + dir.string() + "' timeout 120 " + std::string(ZERLO_BIN_DIR) + "/mdltool " +
                            args + " 2>&1";
    ToolRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }
  static std::string demo(const char* name) { return std::string(ZERLO_TEST_DATA) + "/blocklib/" + name; }
  // No run directory is left behind in the temporary directory.
  void expectNoLeftovers() {
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().rfind("mdltool-", 0) == 0) ADD_FAILURE() << "left behind: " << e.path();
  }
  static std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

TEST_F(MdltoolEquiv, DemoProjectsAgreeEveryCycle) {
  struct Case {
    const char* file;
    const char* args;
    const char* expected;
  } cases[] = {
      // Motor 1 cw until E1; E1 comes, goes and comes again.
      {"demoa.mdl", "240 --input E1=60..89 --input E1=150..", "agree in all 240 cycles"},
      // VAR1 counts to three with waits of 0.5 s.
      {"demob.mdl", "300", "agree in all 300 cycles"},
      // All seventeen blocks in one flow, with E1 and E2 coming and going.
      {"demoall.mdl", "400 --input E1=40..79 --input E1=160..199 --input E2=100..140 --input E2=300..",
       "agree in all 400 cycles"},
  };
  for (const Case& c : cases) {
    const ToolRun r = mdltool("equiv " + demo(c.file) + " " + c.args);
    EXPECT_EQ(r.code, 0) << c.file << "\n" << r.out;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.file << "\n" << r.out;
    expectNoLeftovers();
  }
}

// The simulated inputs written where the simulation latches them from, not
// where they are set (a source whose two input images are swapped): the
// target stops the motor when E1 comes, the simulation does not.
TEST_F(MdltoolEquiv, DisagreementIsListedByCycle) {
  const fs::path lib = dir / "lib";
  fs::create_directories(lib);
  for (const auto& e : fs::directory_iterator(ZERLO_BLOCKLIB_DIR))
    if (e.path().extension() == ".zas") fs::copy_file(e.path(), lib / e.path().filename());
  std::ifstream in(lib / "zrlfb02.zas");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  in.close();
  const std::string eimg = "var eimg 1024", eraw = "var eraw 1024";
  const auto a = text.find(eimg), b = text.find(eraw);
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  text.replace(b, eraw.size(), eimg);
  text.replace(a, eimg.size(), eraw);
  std::ofstream(lib / "zrlfb02.zas") << text;

  const fs::path work = dir / "work";
  const ToolRun r = mdltool("equiv " + demo("demoa.mdl") + " 100 --input E1=30.. --source " + (lib / "zrlfb02.zas").string() +
                        " --work " + work.string());
  EXPECT_EQ(r.code, 1) << r.out;
  // The target leaves the input's step in the cycle E1 came and stops motor
  // 1 in the next; the simulation never sees E1.
  EXPECT_EQ(r.out.find("cycle 29:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("cycle 30: M1.5 target 1, simulation 0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("cycle 31: A1.1 target 0, simulation 1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("disagree in "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("more cycles that disagree"), std::string::npos) << r.out;
  // The named work directory keeps the run's files.
  EXPECT_TRUE(fs::exists(work / "PROJ.ZCD"));
}

// "mdltool zcd" writes the whole target program text: the one that "mdltool
// equiv" compiles and runs, with the formula and condition blocks' code and
// the flow's transitions (only the date and the formula parser's file names
// differ).
TEST_F(MdltoolEquiv, ZcdWritesTheTextThatEquivRuns) {
  const fs::path work = dir / "work", text = dir / "DEMOB.ZCD";
  const ToolRun e = mdltool("equiv " + demo("demob.mdl") + " 3 --work " + work.string());
  ASSERT_EQ(e.code, 0) << e.out;
  const ToolRun z = mdltool("zcd " + demo("demob.mdl") + " " + text.string());
  ASSERT_EQ(z.code, 0) << z.out;
  // The date line and the parser's generator files named by path.
  const auto masked = [](std::string s) {
    s = std::regex_replace(s, std::regex("\n; [A-Z][a-z][a-z] [A-Z][a-z][a-z] [^\n]*\n"), "\n; DATE\n");
    return std::regex_replace(s, std::regex("include [^\n]*/TMP[^\n/]*"), "include TMP");
  };
  const std::string written = readText(text);
  EXPECT_NE(written.find(";Function Code Generator : VAR1=VAR1+1"), std::string::npos) << written;
  EXPECT_NE(written.find(";Function Code Generator : VAR1<3"), std::string::npos) << written;
  EXPECT_EQ(written.find("cannot open"), std::string::npos) << written;
  EXPECT_EQ(masked(written), masked(readText(work / "PROJ.ZCD")));
  expectNoLeftovers();
}

// A work folder named with --work is this user's, and nobody else can write
// into it: one others may write into (or another user's) is refused, and a
// link in it is never followed: nothing is written where a planted link
// points (a settings file of mode 0600 elsewhere, a folder elsewhere).
TEST_F(MdltoolEquiv, AWorkFolderIsNeverWrittenThroughLinks) {
  const fs::path victim = dir / "victim.ini", elsewhere = dir / "elsewhere";
  std::ofstream(victim) << "[SECRET]\nkey=keep\n";
  ::chmod(victim.c_str(), 0600);
  fs::create_directories(elsewhere);
  auto unchanged = [&] {
    EXPECT_EQ(readText(victim), "[SECRET]\nkey=keep\n");
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "nothing written into the folder a link points to";
  };
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> plant;
    int code;
    const char* says;
  };
  const Case cases[] = {
      {"shared",
       [&](const fs::path& w) {
         fs::create_directories(w / "bin");
         ::chmod(w.c_str(), 0777);
         fs::create_symlink(victim, w / "bin" / "OBEL.INI");
       },
       2, "can be written into by other users (mode 0777"},
      {"bin link",
       [&](const fs::path& w) {
         fs::create_directories(w);
         ::chmod(w.c_str(), 0755);
         fs::create_directory_symlink(elsewhere, w / "bin");
       },
       2, "bin: is a symbolic link, not a folder"},
      {"settings link",
       [&](const fs::path& w) {
         fs::create_directories(w / "bin");
         ::chmod(w.c_str(), 0755);
         ::chmod((w / "bin").c_str(), 0755);
         fs::create_symlink(victim, w / "bin" / "OBEL.INI");
       },
       0, "agree"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path work = dir / (std::string("work ") + c.name);
    c.plant(work);
    const ToolRun r = mdltool("equiv " + demo("demoa.mdl") + " 3 --work '" + work.string() + "'");
    EXPECT_EQ(r.code, c.code) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    unchanged();
  }
  EXPECT_FALSE(fs::is_symlink(dir / "work settings link" / "bin" / "OBEL.INI"));
  // Another user's folder (only root can make one for the test).
  if (::geteuid() == 0) {
    const fs::path theirs = dir / "theirs";
    fs::create_directories(theirs);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    const ToolRun r = mdltool("equiv " + demo("demoa.mdl") + " 3 --work '" + theirs.string() + "'");
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find("belongs to another user"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_empty(theirs));
  }
}

// The way to the work folder is checked too: a link another user planted in
// a shared folder on the way is not followed, nor is a folder of theirs there
// taken (only root can plant as another user).
TEST_F(MdltoolEquiv, AWorkFolderIsNeverReachedThroughAnotherUsersLink) {
  if (::geteuid() != 0 || std::system("id nobody > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs root and the user nobody";
  const fs::path shared = dir / "SHARED", victim = dir / "V";
  fs::create_directories(shared);
  fs::create_directories(victim);
  ::chmod(shared.c_str(), 01777);
  ::chmod(dir.c_str(), 0755);
  const std::string as = "su nobody -s /bin/sh -c ";
  ASSERT_EQ(std::system((as + "'ln -s \"" + victim.string() + "\" \"" + (shared / "x").string() + "\"'").c_str()), 0);
  ASSERT_EQ(std::system((as + "'mkdir \"" + (shared / "theirs").string() + "\"'").c_str()), 0);
  for (const fs::path& work : {shared / "x" / "sub", shared / "theirs" / "sub"}) {
    SCOPED_TRACE(work.string());
    const ToolRun r = mdltool("equiv " + demo("demoa.mdl") + " 3 --work '" + work.string() + "'");
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find("another user"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_empty(victim)) << "nothing made where the link points";
    EXPECT_FALSE(fs::exists(shared / "theirs" / "sub"));
  }
}

TEST_F(MdltoolEquiv, BadCallsAndFilesGiveExitCodeTwo) {
  std::ofstream(dir / "broken.mdl", std::ios::binary) << std::string("\x21\xAF\x76\x00garbage, not a project", 25);
  struct Case {
    std::string args;
    const char* message;
  } cases[] = {
      {"equiv " + (dir / "missing.mdl").string() + " 10", "could not be loaded"},
      {"equiv " + (dir / "broken.mdl").string() + " 10", "could not be loaded"},
      {"equiv " + demo("demoa.mdl") + " ten", "bad cycle count ten"},
      {"equiv " + demo("demoa.mdl") + " 0", "bad cycle count 0"},
      {"equiv " + demo("demoa.mdl") + " 10 --input E17=1..2", "bad input range \"E17=1..2\""},
      {"equiv " + demo("demoa.mdl") + " 10 --input E1=9..3", "the last cycle comes before the first"},
      {"equiv " + demo("demoa.mdl") + " 10 --input A1=1..2", "the input is named E1 to E16"},
      {"equiv " + demo("demoa.mdl") + " 10 --input", "incomplete option --input"},
      {"equiv " + demo("demoa.mdl") + " 10 --source " + (dir / "none.zas").string(), "none.zas"},
  };
  for (const Case& c : cases) {
    const ToolRun r = mdltool(c.args);
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
  }
  expectNoLeftovers();
}

} // namespace
