// A description file that is no regular file (a device without end, a pipe
// without a writer) is not read: opening and dumping it fail at once. Each
// try runs in a child with a deadline, so that reading without end fails.
#include "bounded_child.h"
#include "test_support.h"

#include <sys/stat.h>

namespace ddftest {
namespace {

struct NonRegularFiles : ReaderFixture {};

TEST_F(NonRegularFiles, DevicesAndPipesAreNoDescriptions) {
  const std::string fifo = tmp.path("pipe.ddf");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& file : {std::string("/dev/zero"), fifo}) {
    SCOPED_TRACE(file);
    const auto answer = testsupport::runInChild(
        [&] {
          std::string s = reader.open(file) ? "opened" : "refused";
          s += reader.prettyPrint(file, tmp.path("dump.txt")) ? " dumped" : " not dumped";
          return s;
        },
        10000);
    ASSERT_TRUE(answer.has_value()) << "reading did not end";
    EXPECT_EQ(*answer, "refused not dumped");
  }
}

}  // namespace
}  // namespace ddftest
