// The file records of block code name files inside the project's folder: a
// path from a project file or from block code that is absolute elsewhere,
// climbs out with "..", or goes through a link in the project to a folder
// outside is refused (the primitive pushes 0) and nothing outside is
// created, truncated, deleted or renamed.
#include "harness.h"

#include "engine/typefiles.h"
#include "modelfiles/filelayer.h"
#include "modelfiles/project.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace engine::test {
namespace {

namespace fs = std::filesystem;

class BlockFiles : public ::testing::Test {
protected:
  std::string dir, savedProject;
  void SetUp() override {
    dir = ::testing::TempDir() + "/engine_blockfiles_" + std::to_string(::getpid());
    fs::remove_all(dir);
    fs::create_directories(dir + "/proj/DATA");
    fs::create_directory_symlink(dir, dir + "/proj/D");   // a folder link that leads out
    savedProject = modelfiles::ProjectPath;
    modelfiles::ProjectPath = dir + "/proj/P.MDL";
  }
  void TearDown() override {
    modelfiles::ProjectPath = savedProject;
    fs::remove_all(dir);
  }
  static std::string contentOf(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The record at state slot 0 names path; the step runs the primitive and
  // stores its result word at out:0.
  static void name(Harness& h, const std::string& path) {
    std::memset(h.state.data(), 0, 136);
    std::memcpy(h.state.data(), path.data(), std::min<std::size_t>(path.size(), 127));
    const std::int16_t closed = -1;
    std::memcpy(reinterpret_cast<char*>(h.state.data()) + 134, &closed, 2);
  }
};

TEST_F(BlockFiles, NamesThatLeaveTheProjectsFolderAreRefused) {
  const std::string victim = dir + "/victim.txt";
  struct Case {
    const char* op;
    std::string name;
  };
  const Case cases[] = {
      {"fcreate state:0", victim},
      {"fcreate state:0", "..\\victim.txt"},
      {"fcreate state:0", "DATA/../../victim.txt"},
      {"fdelete state:0", victim},
      {"fdelete state:0", "../victim.txt"},
      {"frename state:0, const:inside", "../victim.txt"},
      {"frename state:0, const:outside", "IN.TXT"},
      {"fcreate state:0", "D\\victim.txt"},
      {"fcreate state:0", "D/new.txt"},
      {"fdelete state:0", "D\\victim.txt"},
      {"frename state:0, const:inside", "D/victim.txt"},
      {"frename state:0, const:throughLink", "IN.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + c.name);
    std::ofstream(victim, std::ios::binary) << "keep me";
    std::ofstream(dir + "/proj/IN.TXT", std::ios::binary) << "inside";
    Harness h;
    name(h, c.name);
    ASSERT_TRUE(h.loadStep(std::string(c.op) + "\nmovi out:0, stack:0\nend",
                           "inside: text \"MOVED.TXT\"\noutside: text \"../victim.txt\"\n"
                           "throughLink: text \"D/victim.txt\""));
    EXPECT_EQ(h.runStep(), 0) << vm().lastError();
    EXPECT_EQ(h.outWord(0), 0) << "the primitive succeeded";
    EXPECT_EQ(contentOf(victim), "keep me");
    EXPECT_TRUE(fs::exists(dir + "/proj/IN.TXT"));
    EXPECT_FALSE(fs::exists(dir + "/new.txt"));
    EXPECT_FALSE(vm_FileOpenFor(reinterpret_cast<std::uint8_t*>(h.state.data())));
  }
}

TEST_F(BlockFiles, NamesInsideTheProjectsFolderWork) {
  struct Case {
    std::string name;
    std::string file;
  };
  const Case cases[] = {{"OUT.TXT", dir + "/proj/OUT.TXT"},
                        {"DATA\\OUT.TXT", dir + "/proj/DATA/OUT.TXT"},
                        {"DATA/../OUT2.TXT", dir + "/proj/OUT2.TXT"},
                        {dir + "/proj/DATA/ABS.TXT", dir + "/proj/DATA/ABS.TXT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    name(h, c.name);
    ASSERT_TRUE(h.loadStep("fcreate state:0\nmovi out:0, stack:0\nfwrite/4 state:0, const:t\n"
                           "fclose state:0\nend",
                           "t: text \"abcd\""));
    EXPECT_EQ(h.runStep(), 0) << vm().lastError();
    EXPECT_EQ(h.outWord(0), 1);
    EXPECT_EQ(contentOf(c.file), "abcd");
  }
}

// A file the user chose in the file selector for the record is taken
// wherever it lies.
TEST_F(BlockFiles, AFileChosenInTheSelectorIsTaken) {
  struct Files : modelfiles::FileServices {
    std::string chosen;
    bool fileDialog(modelfiles::FileDialog, const std::string&, std::string& out) override {
      out = chosen;
      return true;
    }
  } files;
  files.chosen = dir + "/CHOSEN.TXT";
  modelfiles::FileServices* previous = modelfiles::setFileServices(&files);
  Harness h;
  name(h, dir + "/OLD.TXT");
  auto* record = reinterpret_cast<std::uint8_t*>(h.state.data());
  std::string output;
  ASSERT_TRUE(gt_SelectRecordFile(record, &output));
  ASSERT_TRUE(h.loadStep("fcreate state:0\nmovi out:0, stack:0\nfclose state:0\nend"));
  EXPECT_EQ(h.runStep(), 0) << vm().lastError();
  EXPECT_EQ(h.outWord(0), 1);
  EXPECT_TRUE(fs::exists(dir + "/CHOSEN.TXT"));
  modelfiles::setFileServices(previous);
}

} // namespace
} // namespace engine::test
