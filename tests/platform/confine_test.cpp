// Names from a project opened inside the project's folder also after links
// are resolved, and work files in a shared temporary folder that are never
// opened through a link planted by another user.
#include "platform/paths.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A namespace of this file's own: the test sources of a program are compiled together.
namespace file_confine_test {

using namespace plat::path;
namespace fs = std::filesystem;

namespace {

using plattest::contentOf;
using plattest::touch;

bool exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// A project folder and a folder outside it with a file that must stay as it is.
struct Confined : ::testing::Test {
  plattest::TempDir t;
  std::string proj = t / "proj", out = t / "outside";
  void SetUp() override {
    fs::create_directories(proj + "/real");
    fs::create_directories(out);
    touch(out + "/victim.txt", "precious");
    ::chmod((out + "/victim.txt").c_str(), 0600);
  }
  void writeThrough(const std::string& name, int flags) {
    std::string err;
    const int fd = openInside(proj, name, flags, 0666, &err);
    if (fd >= 0) {
      (void)!::write(fd, "records", 7);
      ::close(fd);
    }
  }
};

// A link inside the project to a folder outside: names through it open,
// create, remove and rename nothing outside, and say why.
TEST_F(Confined, AFolderLinkThatLeadsOutIsNotFollowed) {
  ASSERT_EQ(::symlink(out.c_str(), (proj + "/D").c_str()), 0);
  for (const char* name : {"D\\victim.txt", "D/victim.txt", "d\\VICTIM.TXT"}) {
    SCOPED_TRACE(name);
    std::string err;
    EXPECT_EQ(openInside(proj, name, O_WRONLY | O_CREAT | O_TRUNC, 0666, &err), -1);
    EXPECT_NE(err.find("leads out of the folder"), std::string::npos) << err;
    EXPECT_EQ(openInside(proj, name, O_RDONLY), -1);
    EXPECT_FALSE(removeInside(proj, name));
    EXPECT_FALSE(renameInside(proj, name, "stolen.txt"));
    EXPECT_EQ(fopenInside(proj, name, "w+b"), nullptr);
  }
  writeThrough("D\\Z4.VDB", O_RDWR | O_CREAT | O_EXCL);
  touch(proj + "/mine.txt", "x");
  EXPECT_FALSE(renameInside(proj, "mine.txt", "D\\victim.txt"));
  EXPECT_EQ(contentOf(out + "/victim.txt"), "precious");
  EXPECT_FALSE(exists(out + "/Z4.VDB"));
  EXPECT_FALSE(exists(out + "/stolen.txt"));
  EXPECT_FALSE(exists(proj + "/stolen.txt"));
  struct stat st;
  ASSERT_EQ(::stat((out + "/victim.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Links that stay inside the project are fine on the way; a link as the
// last component is never followed, wherever it leads, nor created through.
TEST_F(Confined, LinksInsideTheFolderOnTheWayAreFollowedTheLastComponentNever) {
  ASSERT_EQ(::symlink("real", (proj + "/alias").c_str()), 0);
  ASSERT_EQ(::symlink((proj + "/real").c_str(), (proj + "/absalias").c_str()), 0);
  writeThrough("alias\\A.VDB", O_WRONLY | O_CREAT | O_TRUNC);
  EXPECT_EQ(contentOf(proj + "/real/A.VDB"), "records");
  writeThrough("absalias/B.VDB", O_WRONLY | O_CREAT | O_TRUNC);
  EXPECT_EQ(contentOf(proj + "/real/B.VDB"), "records");
  std::FILE* f = fopenInside(proj, "REAL\\a.vdb", "rb");   // folders and names matched ignoring case
  ASSERT_NE(f, nullptr);
  std::fclose(f);

  ASSERT_EQ(::symlink((out + "/victim.txt").c_str(), (proj + "/last.txt").c_str()), 0);
  ASSERT_EQ(::symlink("real/A.VDB", (proj + "/inner.vdb").c_str()), 0);
  ASSERT_EQ(::symlink((out + "/new.txt").c_str(), (proj + "/dangling.txt").c_str()), 0);
  for (const char* name : {"last.txt", "inner.vdb", "dangling.txt"}) {
    SCOPED_TRACE(name);
    std::string err;
    EXPECT_EQ(openInside(proj, name, O_WRONLY | O_CREAT | O_TRUNC, 0666, &err), -1);
    EXPECT_NE(err.find("symbolic link"), std::string::npos) << err;
  }
  EXPECT_EQ(contentOf(out + "/victim.txt"), "precious");
  EXPECT_EQ(contentOf(proj + "/real/A.VDB"), "records");
  EXPECT_FALSE(exists(out + "/new.txt"));
  // Removing a link removes the link, never what it points to.
  EXPECT_TRUE(removeInside(proj, "last.txt"));
  EXPECT_EQ(contentOf(out + "/victim.txt"), "precious");
}

TEST_F(Confined, NamesThatLeaveTheFolderAndFilesThatAreNoFilesAreRefused) {
  ASSERT_EQ(::mkfifo((proj + "/pipe").c_str(), 0600), 0);
  for (const std::string& name : {std::string("..\\outside\\victim.txt"), out + "/victim.txt", std::string("pipe"),
                                  std::string("real"), std::string("")}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(openInside(proj, name, O_RDONLY), -1);   // and the FIFO is not waited on
  }
  EXPECT_EQ(fopenInside(proj, "real/x", "q"), nullptr);
  writeThrough(proj + "/real/inside.vdb", O_WRONLY | O_CREAT);   // absolute, but inside
  EXPECT_TRUE(exists(proj + "/real/inside.vdb"));
  EXPECT_TRUE(renameInside(proj, "real/inside.vdb", "moved.vdb"));
  EXPECT_TRUE(exists(proj + "/moved.vdb"));
}

// Another process swaps a folder of the name for a link to outside while
// the files are opened: what is opened is checked, so nothing is ever
// written outside, however the swaps and the opens interleave. The swapper
// waits in each state until two opens have ended there, so every round has
// an open that ran wholly through the link (refused) and one that ran wholly
// through the folder (done), however the two threads are scheduled; the
// opens in between meet the swaps anywhere.
TEST_F(Confined, AFolderSwappedForALinkMeanwhileIsNeverWrittenThrough) {
  const std::string s = proj + "/S", parked = proj + "/S.parked";
  fs::create_directories(s);
  constexpr int kRounds = 500;
  std::atomic<bool> done{false}, swapFailed{false};
  std::atomic<int> ended{0};   // opens ended so far
  auto twoMoreOpens = [&] {
    const int from = ended.load();
    while (ended.load() < from + 2) std::this_thread::yield();
  };
  std::thread swapper([&] {
    for (int round = 0; round < kRounds; ++round) {
      const bool swapped = ::rename(s.c_str(), parked.c_str()) == 0 && ::symlink(out.c_str(), s.c_str()) == 0;
      twoMoreOpens();
      const bool back = ::unlink(s.c_str()) == 0 && ::rename(parked.c_str(), s.c_str()) == 0;
      if (!swapped || !back) {
        swapFailed = true;
        break;
      }
      twoMoreOpens();
    }
    done = true;
  });
  int opened = 0, refused = 0;
  for (int i = 0; !done; ++i) {
    std::string err;
    const int fd = openInside(proj, "S\\f" + std::to_string(i % 7) + ".txt", O_WRONLY | O_CREAT | O_TRUNC, 0666, &err);
    if (fd >= 0) {
      ++opened;
      EXPECT_EQ(::write(fd, "records", 7), 7);
      ::close(fd);
    } else if (err.find("leads out of the folder") != std::string::npos) {
      ++refused;
    }
    ++ended;
  }
  swapper.join();
  struct stat st;
  ASSERT_FALSE(swapFailed);
  ASSERT_EQ(::lstat(s.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode)) << "every round ended with the folder back";
  for (const auto& e : fs::directory_iterator(out)) EXPECT_EQ(e.path().filename(), "victim.txt");
  EXPECT_EQ(contentOf(out + "/victim.txt"), "precious");
  EXPECT_GE(opened, kRounds);
  EXPECT_GE(refused, kRounds);
  for (const auto& e : fs::directory_iterator(s)) EXPECT_EQ(contentOf(e.path().string()), "records");
}

// Work files in a shared temporary folder: a link planted at the name is
// replaced by a fresh file, its target stays untouched; the user's own file
// is kept (and emptied when asked).
TEST(WorkFiles, APlantedLinkIsReplacedNeverFollowed) {
  plattest::TempDir t;
  touch(t / "victim", "precious");
  ASSERT_EQ(::symlink((t / "victim").c_str(), (t / "TMP001.LST").c_str()), 0);
  ASSERT_EQ(::symlink((t / "none").c_str(), (t / "MODULE1.DAT").c_str()), 0);
  for (const char* name : {"TMP001.LST", "MODULE1.DAT"}) {
    SCOPED_TRACE(name);
    std::string err;
    const int fd = openWorkFile(t / name, O_WRONLY | O_TRUNC, &err);
    ASSERT_GE(fd, 0) << err;
    EXPECT_EQ(::write(fd, "new", 3), 3);
    ::close(fd);
    struct stat st;
    ASSERT_EQ(::lstat((t / name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(contentOf(t / name), "new");
  }
  EXPECT_EQ(contentOf(t / "victim"), "precious");
  EXPECT_FALSE(exists(t / "none"));

  std::FILE* f = fopenWorkFile(t / "TMP001.LST", O_WRONLY | O_APPEND, "a");
  ASSERT_NE(f, nullptr);
  std::fputs("+more", f);
  std::fclose(f);
  EXPECT_EQ(contentOf(t / "TMP001.LST"), "new+more");
  const int fd = openWorkFile(t / "TMP001.LST", O_WRONLY);   // kept as it is
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(contentOf(t / "TMP001.LST"), "new+more");

  // A second hard link to a file elsewhere is not the program's own work file.
  ASSERT_EQ(::link((t / "victim").c_str(), (t / "TMP001.TZC").c_str()), 0);
  const int hard = openWorkFile(t / "TMP001.TZC", O_WRONLY | O_TRUNC);
  ASSERT_GE(hard, 0);
  ::close(hard);
  EXPECT_EQ(contentOf(t / "victim"), "precious");
  EXPECT_EQ(openWorkFile(t / "TMP001.TZC", O_RDONLY), -1);
}

// Run as root with a file of another user ("nobody") planted in a shared
// folder with the sticky bit: the file is replaced, never written into.
TEST(WorkFiles, AnotherUsersFileIsReplacedNeverWrittenInto) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's file";
  plattest::TempDir t;
  const std::string shared = t / "shared";
  fs::create_directories(shared);
  ::chmod(shared.c_str(), 01777);
  touch(shared + "/TMP001.ZCD", "theirs");
  ASSERT_EQ(::chown((shared + "/TMP001.ZCD").c_str(), 65534, 65534), 0);
  ::chmod((shared + "/TMP001.ZCD").c_str(), 0666);
  const int fd = openWorkFile(shared + "/TMP001.ZCD", O_WRONLY);
  ASSERT_GE(fd, 0);
  struct stat st;
  ASSERT_EQ(::fstat(fd, &st), 0);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(st.st_size, 0);
  ::close(fd);
}

} // namespace

}  // namespace file_confine_test
