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

}  // namespace
}  // namespace cgtest
