// mdltool finds the block libraries a project uses in the same way for every
// command: beside the project, then in the program's library directory. The
// shipped sample, whose libraries lie only in the library directory, renders
// from another working folder as it dumps, steps and writes its text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Ran {
  int code = -1;
  std::string err;
};

// Runs mdltool with the arguments in dir (the working folder), offscreen.
Ran runIn(const fs::path& dir, const std::string& args) {
  const fs::path err = dir / "err.txt";
  const std::string cmd = "cd '" + dir.string() + "' && QT_QPA_PLATFORM=offscreen timeout 120 '" + ZERLO_BIN_DIR +
                          "/mdltool' " + args + " >/dev/null 2>'" + err.string() + "'";
  Ran r;
  const int status = std::system(cmd.c_str());
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(err);
  std::stringstream ss;
  ss << in.rdbuf();
  r.err = ss.str();
  return r;
}

TEST(MdlTool, EveryCommandFindsTheLibrariesFromAnotherFolder) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("mdltool-search-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string sample = ZERLO_SAMPLE_PROJECT;
  ASSERT_TRUE(fs::exists(sample));
  const std::string png = (dir / "SAMPLE.PNG").string();
  const struct {
    const char* name;
    std::string args;
  } commands[] = {{"render", "render '" + sample + "' '" + png + "'"},
                  {"dump", "dump '" + sample + "'"},
                  {"step", "step '" + sample + "' 2"},
                  {"zcd", "zcd '" + sample + "' '" + (dir / "SAMPLE.ZCD").string() + "'"}};
  for (const auto& c : commands) {
    SCOPED_TRACE(c.name);
    const Ran r = runIn(dir, c.args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("could not be found"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("not linked"), std::string::npos) << r.err;
  }
  EXPECT_GT(fs::file_size(png), 100u);
  fs::remove_all(dir);
}

} // namespace
