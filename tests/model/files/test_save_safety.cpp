// What someone who can write the project's folder can plant there: links at
// the names a save writes its temporary files under, a link of theirs at the
// project's own name. A save writes only the project; a load only reads.
#include "files_fixture.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace modelfiles::test {
namespace {

class SaveSafety : public FilesFixture {
protected:
  std::string outside;
  void SetUp() override {
    FilesFixture::SetUp();
    outside = uniqueDir("outside");
  }
  void TearDown() override {
    std::filesystem::remove_all(outside);
    FilesFixture::TearDown();
  }
  std::string outsideFile(const std::string& name, const std::string& content) {
    const std::string p = outside + "/" + name;
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  static std::string contentOf(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool isRegularFile(const std::string& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }
};

// Links planted at the names the temporary file and the backup's temporary
// file had (".NAME.new<pid>", ".NAME.bak<pid>") are never written through:
// the files they point to stay as they were, the project is a plain file.
TEST_F(SaveSafety, LinksPlantedAtTheTemporaryNamesAreNeverFollowed) {
  buildSample(false);
  ASSERT_EQ(mdl_SaveProjectAs(path("SAMPLE.MDL")), 1);
  const std::vector<std::uint8_t> first = readBytes("SAMPLE.MDL");
  const std::string pid = std::to_string(::getpid());
  const std::string victimNew = outsideFile("victim-new", "mine");
  const std::string victimBak = outsideFile("victim-bak", "mine too");
  ASSERT_EQ(::symlink(victimNew.c_str(), path(".SAMPLE.MDL.new" + pid).c_str()), 0);
  ASSERT_EQ(::symlink(victimBak.c_str(), path(".SAMPLE.MDL.bak" + pid).c_str()), 0);
  ASSERT_EQ(mdl_SaveProjectAs(path("SAMPLE.MDL")), 1);
  EXPECT_EQ(contentOf(victimNew), "mine");
  EXPECT_EQ(contentOf(victimBak), "mine too");
  EXPECT_TRUE(isRegularFile(path("SAMPLE.MDL")));
  EXPECT_EQ(readBytes("SAMPLE.MDL"), first);
  EXPECT_EQ(readBytes("SAMPLE.MD~"), first);
}

// A link another user put at the project's name is replaced by the saved
// project; the file it points to is not touched.
TEST_F(SaveSafety, ALinkOfAnotherOwnerAtTheProjectsNameIsReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another owner needs root to be made";
  buildSample(false);
  const std::string victim = outsideFile("victim", "not a project");
  ASSERT_EQ(::symlink(victim.c_str(), path("SAMPLE.MDL").c_str()), 0);
  ASSERT_EQ(::lchown(path("SAMPLE.MDL").c_str(), 65534, 65534), 0);
  ASSERT_EQ(mdl_SaveProjectAs(path("SAMPLE.MDL")), 1);
  EXPECT_EQ(contentOf(victim), "not a project");
  EXPECT_TRUE(isRegularFile(path("SAMPLE.MDL")));
}

// Loading a project opens it for reading only: the file sees no open for
// writing (which a watcher, a backup tool or a lock would take as a change).
TEST_F(SaveSafety, LoadingOpensTheProjectForReadingOnly) {
  buildSample(false);
  ASSERT_EQ(mdl_SaveProjectAs(path("SAMPLE.MDL")), 1);
  newDocument();
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, path("SAMPLE.MDL").c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE), 0);
  ASSERT_EQ(mdl_LoadProjectPath(path("SAMPLE.MDL"), 1), 1);
  EXPECT_EQ(gem_FileExists(), 0);
  int written = 0, read = 0;
  alignas(inotify_event) char buf[4096];
  for (;;) {
    const ssize_t n = ::read(watch, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
      if (e->mask & IN_CLOSE_WRITE) ++written;
      if (e->mask & IN_CLOSE_NOWRITE) ++read;
      at += ssize_t(sizeof(inotify_event) + e->len);
    }
  }
  ::close(watch);
  EXPECT_GT(read, 0);
  EXPECT_EQ(written, 0) << "the project was opened for writing";
}

// The temporary files a killed save left under their unguessable names go
// at the next save; those of a running process stay.
TEST_F(SaveSafety, TheTemporariesOfAKilledSaveGoByTheirNewNames) {
  buildSample(false);
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string dead = std::to_string(gone), live = std::to_string(::getppid());
  const std::string random = "-0123456789abcdef";
  for (const std::string& n : {".SAMPLE.MDL.new" + dead + random, ".SAMPLE.MDL.bak" + dead + random,
                               ".SAMPLE.MDL.new" + live + random, ".SAMPLE.MDL.new" + dead + "-xyz"})
    writeBytes(n, {1, 2, 3});
  ASSERT_EQ(mdl_SaveProjectAs(path("SAMPLE.MDL")), 1);
  EXPECT_FALSE(std::filesystem::exists(path(".SAMPLE.MDL.new" + dead + random)));
  EXPECT_FALSE(std::filesystem::exists(path(".SAMPLE.MDL.bak" + dead + random)));
  EXPECT_TRUE(std::filesystem::exists(path(".SAMPLE.MDL.new" + live + random)));
  EXPECT_TRUE(std::filesystem::exists(path(".SAMPLE.MDL.new" + dead + "-xyz"))) << "not a name of ours";
}

} // namespace
} // namespace modelfiles::test
