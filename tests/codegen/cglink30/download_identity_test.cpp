// The download file names the device description it was translated for: its
// twelve leading bytes (which the readers of the file skip) hold "DESC" and
// the hash of the description file's bytes; the blocks behind them read as
// before.
#include "compile_support.h"

#include <cstring>
#include "dlf.h"
#include "protocol/dlf.h"

namespace cgtest {
namespace {

class DownloadIdentity : public TempDirTest {};

const char* const kTask = ";\n&BEG\n T_ms  : 10\n Li_Nr : 1;\n;\n&END\n Li_Nr : 1;\n";

TEST_F(DownloadIdentity, TheFileNamesItsDescription) {
  for (const char* description : {"first description", "second description"}) {
    SCOPED_TRACE(description);
    writeText(path("target.ddf"), description);
    FakeTarget t = FakeTarget::standard(4);
    RunResult r = compile(kTask, t);
    ASSERT_EQ(r.result, 1);
    ASSERT_TRUE(r.hasDownload);
    ASSERT_GE(r.download.size(), protocol::dlf::kFirstBlock);
    const auto id = protocol::dlf::descriptionIdentity(description, std::strlen(description));
    EXPECT_TRUE(std::equal(id.begin(), id.end(), r.download.begin()));
    EXPECT_EQ(protocol::dlf::identityKind(r.download.data()), protocol::dlf::IdentityKind::Description);
    std::vector<cg::DlfBlock> blocks;
    EXPECT_TRUE(cg::parseDlfImage(r.download, blocks));
    EXPECT_FALSE(blocks.empty());
  }
  const auto a = protocol::dlf::descriptionIdentity("a", 1), b = protocol::dlf::descriptionIdentity("b", 1);
  EXPECT_NE(a, b);
}

// A description the code generator cannot read itself (its reader opened it)
// leaves the bytes zero: the file names no description.
TEST_F(DownloadIdentity, NoReadableDescriptionFileLeavesZeros) {
  FakeTarget t = FakeTarget::standard(4);
  RunResult r = compile(kTask, t);
  ASSERT_EQ(r.result, 1);
  ASSERT_TRUE(r.hasDownload);
  EXPECT_EQ(std::vector<uint8_t>(r.download.begin(), r.download.begin() + 12), std::vector<uint8_t>(12, 0));
  EXPECT_EQ(protocol::dlf::identityKind(r.download.data()), protocol::dlf::IdentityKind::None);
}

}  // namespace
}  // namespace cgtest
