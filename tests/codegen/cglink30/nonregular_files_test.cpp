// Sources and data files that are no regular files (a device without end, a
// pipe without a writer, a directory) are refused as files that cannot be
// opened: the run ends at once, with the message the file's place gives, and
// leaves neither a preliminary file nor a download file. Each run is made in
// a child with a deadline, so that a run that reads without end fails.
#include "bounded_child.h"
#include "compile_support.h"

#include <sys/stat.h>

namespace cgtest {
namespace {

class NonRegularFiles : public TempDirTest {
protected:
  // The run's boxes, result and what it left, as one line (none: no end).
  std::optional<std::string> runBounded(const std::vector<std::string>& args) {
    return testsupport::runInChild(
        [&] {
          FakeTarget t = FakeTarget::standard(4);
          RunResult r = run(args, t);
          std::string s = "result " + std::to_string(r.result);
          for (const auto& b : r.boxes) s += " | " + b;
          if (r.prelimLeft) s += " | TZC left";
          if (r.hasDownload) s += " | download left";
          return s;
        },
        10000);
  }
};

TEST_F(NonRegularFiles, SourcesThatAreNoRegularFilesAreRefusedAtOnce) {
  const std::string fifo = path("pipe.zcd");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directories(path("dir.zcd"));
  writeText(path("good.zcd"), ";\n&BEG\n T_ms  : 10\n Li_Nr : 1;\n;\n&END\n Li_Nr : 1;\n");
  const std::string open = "LINK : Fatal error !   Cannot open ZCD preliminary file ";
  struct Case {
    std::string first, second;   // second: "" for a single source
    std::string box;
  };
  const Case cases[] = {
      {"/dev/zero", "", open + "/dev/zero."},
      {fifo, "", open + fifo + "."},
      {path("dir.zcd"), "", open + path("dir.zcd") + "."},
      {path("good.zcd"), fifo, open + fifo + "."},
      {path("good.zcd"), "/dev/zero", open + "/dev/zero."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " " + c.second);
    std::vector<std::string> args = {"x", c.first, path("p.lst"), path("t.ddf"), path("p.mvl"), path("p.err")};
    if (!c.second.empty()) args.push_back(c.second);
    const auto answer = runBounded(args);
    ASSERT_TRUE(answer.has_value()) << "the run did not end";
    EXPECT_EQ(*answer, "result 0 | " + c.box);
  }
}

TEST_F(NonRegularFiles, DataFilesThatAreNoRegularFilesAreRefused) {
  const std::string fifo = path("pipe.bin");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& file : {std::string("/dev/zero"), fifo}) {
    SCOPED_TRACE(file);
    const std::string text = ";\n&BEG\n T_ms  : 10\n Li_Nr : 1;\n;\n&END\n Li_Nr : 1;\n#DW1 = '" + file + "'\n";
    writeText(path("prog.zcd"), text);
    const auto answer = testsupport::runInChild(
        [&] {
          FakeTarget t = FakeTarget::standard(4);
          RunResult r = compile(text, t);
          std::string s = "result " + std::to_string(r.result);
          for (const auto& b : r.boxes) s += " | " + b;
          for (const auto& m : r.messages) s += " | " + m;
          return s;
        },
        10000);
    ASSERT_TRUE(answer.has_value()) << "the run did not end";
    EXPECT_NE(answer->find("result 0"), std::string::npos) << *answer;
    EXPECT_NE(answer->find("Cannot open file " + file), std::string::npos) << *answer;
  }
}

// A folder or a FIFO at the name of the message file, the download file or
// the preliminary file is not the run's: the run fails where it cannot write
// and leaves the thing at the name as it found it (it neither removes a
// folder nor unlinks a FIFO).
TEST_F(NonRegularFiles, OutputsThatAreNoRegularFilesAreLeftAsTheyAre) {
  writeText(path("good.zcd"), ";\n&BEG\n T_ms  : 10\n Li_Nr : 1;\n;\n&END\n Li_Nr : 1;\n");
  const std::string fatal = "LINK : Fatal error !   ";
  struct Case {
    int slot;          // argument replaced (4 download, 5 message file; -1: the preliminary file)
    bool fifo;         // a FIFO, else an empty folder
    std::string box;   // "" when the run goes through
  };
  const Case cases[] = {
      {5, false, ""},
      {5, true, ""},
      {4, false, "The executable program %s cannot be opened."},
      {4, true, "The executable program %s cannot be opened."},
      {-1, false, "Cannot create TZC file %s."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.slot) + (c.fifo ? " FIFO" : " folder"));
    std::vector<std::string> args = {"x", path("good.zcd"), path("p.lst"), path("t.ddf"), path("p.mvl"),
                                     path("p.err")};
    const std::string thing = c.slot < 0 ? path("p.TZC") : path(c.fifo ? "thing.fifo" : "thing.dir");
    if (c.slot >= 0) args[std::size_t(c.slot)] = thing;
    if (c.fifo)
      ASSERT_EQ(::mkfifo(thing.c_str(), 0600), 0);
    else
      std::filesystem::create_directories(thing);
    // The run alone (what it left is looked at here: reading a FIFO would wait).
    const auto answer = testsupport::runInChild(
        [&] {
          FakeTarget t = FakeTarget::standard(4);
          return runForBoxes(args, t);
        },
        10000);
    ASSERT_TRUE(answer.has_value()) << "the run did not end";
    std::string expected = c.box.empty() ? "result 1" : "result 0 | " + fatal + c.box;
    if (!c.box.empty()) expected.replace(expected.find("%s"), 2, thing);
    EXPECT_EQ(*answer, expected);
    struct stat st {};
    ASSERT_EQ(::lstat(thing.c_str(), &st), 0) << "the run removed it";
    EXPECT_TRUE(c.fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
    std::filesystem::remove(thing);
  }
}

}  // namespace
}  // namespace cgtest
