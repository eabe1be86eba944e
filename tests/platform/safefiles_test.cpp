// Files written for a save and names read from files: temporary files that
// nobody can guess or plant a link at, made with their final mode; symbolic
// links followed only when they are the user's own; names kept inside their
// folder.
#include "platform/paths.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace plat::path;

namespace {

using plattest::contentOf;
using plattest::touch;

// Sets the umask for the lifetime of the object.
struct Umask {
  explicit Umask(mode_t m) : old(::umask(m)) {}
  ~Umask() { ::umask(old); }
  mode_t old;
};

TEST(SafeFiles, TemporaryNamesCannotBeGuessed) {
  plattest::TempDir t;
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) names.insert(tempNameBeside(t / "P.MDL", "new"));
  EXPECT_EQ(names.size(), 50u);
  const std::string one = *names.begin();
  EXPECT_EQ(dirName(one), t.path());
  const std::string prefix = ".P.MDL.new" + std::to_string(::getpid()) + "-";
  EXPECT_EQ(baseName(one).rfind(prefix, 0), 0u) << one;
  EXPECT_EQ(baseName(one).size(), prefix.size() + 16) << one;
}

// A temporary file is made exclusively with its mode from the start: a
// link or file at its name is never opened, and a file meant for the user
// alone is never readable by others, not even for a moment.
TEST(SafeFiles, TemporaryFilesAreMadeExclusivelyWithTheirMode) {
  plattest::TempDir t;
  Umask open(0);
  std::string tmp;
  const int fd = createTempBeside(t / "secret.ini", "tmp", 0600, tmp);
  ASSERT_GE(fd, 0);
  struct stat st;
  ASSERT_EQ(::fstat(fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ::close(fd);

  touch(t / "victim", "keep");
  ASSERT_EQ(::symlink((t / "victim").c_str(), (t / "planted").c_str()), 0);
  errno = 0;
  EXPECT_LT(createExclusive(t / "planted"), 0);
  EXPECT_EQ(errno, EEXIST);
  errno = 0;
  EXPECT_LT(createExclusive(t / "victim"), 0);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(contentOf(t / "victim"), "keep");
}

TEST(SafeFiles, WriteFileAtomicGivesTheNewFileTheOldModeFromTheStart) {
  plattest::TempDir t;
  Umask open(0);
  touch(t / "own.ini", "old");
  ASSERT_EQ(::chmod((t / "own.ini").c_str(), 0600), 0);
  ASSERT_TRUE(writeFileAtomic(t / "own.ini", "new"));
  struct stat st;
  ASSERT_EQ(::stat((t / "own.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(contentOf(t / "own.ini"), "new");
}

// Only a file is replaced: a FIFO, a device (through a link of the user's
// own too) or a folder at the name stays what it is.
TEST(SafeFiles, WriteFileAtomicReplacesOnlyFiles) {
  plattest::TempDir t;
  ASSERT_EQ(::mkfifo((t / "pipe").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/null", (t / "null").c_str()), 0);
  ASSERT_EQ(::mkdir((t / "folder").c_str(), 0700), 0);
  for (const char* name : {"pipe", "null", "folder"}) {
    SCOPED_TRACE(name);
    std::string err;
    EXPECT_FALSE(writeFileAtomic(t / name, "data", &err));
    EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
  }
  struct stat st;
  ASSERT_EQ(::lstat((t / "pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(t.path())) { (void)e; ++entries; }
  EXPECT_EQ(entries, 3) << "no temporary file left";
}

// A link of another user at the name saved to is replaced, not followed (the
// file it points to stays as it was); a link of this user stays a link.
TEST(SafeFiles, OnlyOwnLinksAreFollowedBySaves) {
  plattest::TempDir t;
  touch(t / "target", "theirs");
  ASSERT_EQ(::symlink((t / "target").c_str(), (t / "own").c_str()), 0);
  EXPECT_EQ(saveTarget(t / "own"), t / "target");
  EXPECT_EQ(saveTarget(t / "plain"), t / "plain");
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another owner needs root to be made";
  ASSERT_EQ(::symlink((t / "target").c_str(), (t / "foreign").c_str()), 0);
  ASSERT_EQ(::lchown((t / "foreign").c_str(), 65534, 65534), 0);
  EXPECT_EQ(saveTarget(t / "foreign"), t / "foreign");
  ASSERT_TRUE(writeFileAtomic(t / "foreign", "saved"));
  EXPECT_EQ(contentOf(t / "target"), "theirs");
  struct stat st;
  ASSERT_EQ(::lstat((t / "foreign").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(contentOf(t / "foreign"), "saved");
}

TEST(SafeFiles, NamesAreKeptInsideTheirFolder) {
  struct Case {
    const char* name;
    const char* inside;   // relative to the folder; null: refused
  };
  const Case cases[] = {
      {"IN.VDB", "IN.VDB"},
      {"DATA\\IN.VDB", "DATA/IN.VDB"},
      {"DATA/../IN.VDB", "IN.VDB"},
      {"./IN.VDB", "IN.VDB"},
      {"C:IN.VDB", "IN.VDB"},                // a drive carries no meaning
      {"/proj/IN.VDB", "IN.VDB"},            // absolute, but inside
      {"/proj/DATA/../IN.VDB", "IN.VDB"},
      {"..\\Z2", nullptr},
      {"../proj/IN.VDB", nullptr},           // climbs out, even to come back
      {"DATA/../../Z2", nullptr},
      {"/some/file", nullptr},
      {"/proj", nullptr},                    // the folder itself is no file in it
      {"/proj/../etc/passwd", nullptr},
      {"/projects/IN.VDB", nullptr},         // a folder whose name only starts alike
      {".", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = "untouched";
    const bool ok = pathInside("/proj", c.name, out);
    EXPECT_EQ(ok, c.inside != nullptr);
    EXPECT_EQ(out, c.inside ? std::string("/proj/") + c.inside : std::string("untouched"));
  }
  std::string out;
  EXPECT_FALSE(pathInside("", "IN.VDB", out));
  ASSERT_TRUE(pathInside("/a/b/../c", "x", out));
  EXPECT_EQ(out, "/a/c/x");
}

} // namespace
