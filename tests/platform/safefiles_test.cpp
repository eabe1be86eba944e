// Files written for a save and names read from files: temporary files that
// nobody can guess or plant a link at, made with their final mode; symbolic
// links followed only when they are the user's own; names kept inside their
// folder.
#include "platform/paths.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// A namespace of this file's own: the test sources of a program are compiled together.
namespace file_safefiles_test {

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

namespace {

// A process that makes a work file the platform's way and then either dies
// at once (as a save killed mid-write) or holds it until told to end.
struct Writer {
  pid_t pid = -1;
  int go[2] = {-1, -1};
  std::string made;
  // kind: "temp" (createTempBeside) or "held" (createHeldFile); die: killed after making it.
  Writer(const std::string& kind, const std::string& target, bool die) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      std::string tmp = target;
      const int fd = kind == "temp" ? createTempBeside(target, "tmp", 0644, tmp) : createHeldFile(target);
      const std::string line = (fd >= 0 ? tmp : std::string()) + "\n";
      (void)!::write(ready[1], line.data(), line.size());
      if (die) ::raise(SIGKILL);
      char c;
      (void)!::read(go[0], &c, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    go[0] = -1;
    char c;
    while (::read(ready[0], &c, 1) == 1 && c != '\n') made += c;
    ::close(ready[0]);
  }
  void end() {
    if (pid <= 0) return;
    ::close(go[1]);   // its read ends
    go[1] = -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
  }
  ~Writer() {
    end();
    for (int fd : go)
      if (fd >= 0) ::close(fd);
  }
};

} // namespace

// The work files that saves killed mid-write left beside a file are removed
// by its next save; those of a process that still writes, names of another
// pattern and files of another user stay.
TEST(SafeFiles, TheNextSaveRemovesWhatKilledSavesLeftBehind) {
  plattest::TempDir t;
  const std::string target = t / "P.INI";
  Writer killed1("temp", target, true), killed2("temp", target, true);
  Writer live("temp", target, false);
  ASSERT_FALSE(killed1.made.empty());
  ASSERT_FALSE(live.made.empty());
  const pid_t gone = killed1.pid;
  killed1.end();
  killed2.end();
  ASSERT_TRUE(std::filesystem::exists(killed1.made));
  touch(t / ".P.INI.notes", "mine");   // another name pattern
  // Named as by a process that no longer runs, but another user's.
  const std::string theirs = t / (".P.INI.tmp" + std::to_string(gone) + "-0123456789abcdef");
  touch(theirs, "another user's");
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  }
  ASSERT_TRUE(writeFileAtomic(target, "[S]\nk=v\n"));
  EXPECT_FALSE(std::filesystem::exists(killed1.made));
  EXPECT_FALSE(std::filesystem::exists(killed2.made));
  EXPECT_TRUE(std::filesystem::exists(live.made)) << "a save still going on keeps its file";
  EXPECT_TRUE(std::filesystem::exists(t / ".P.INI.notes"));
  if (root) {
    EXPECT_TRUE(std::filesystem::exists(theirs)) << "another user's file stays";
  }
  // Once its writer has ended without finishing, the next save removes it too.
  live.end();
  ASSERT_TRUE(writeFileAtomic(target, "[S]\nk=w\n"));
  EXPECT_FALSE(std::filesystem::exists(live.made));
  EXPECT_EQ(contentOf(target), "[S]\nk=w\n");
}

// A work file at a fixed name ("NAME~"): made anew, exclusively and held;
// one a writer that ended left there, or anything that is no file, is
// replaced; one another process holds, or a folder, is refused and stays.
TEST(SafeFiles, AHeldWorkFileIsOnlyEverTakenFromAWriterThatEnded) {
  plattest::TempDir t;
  const std::string work = t / "OUT.VDB~";
  touch(t / "victim", "keep");
  struct Case {
    const char* what;
    std::function<void()> plant;
    bool made;
  };
  std::unique_ptr<Writer> holder;
  const Case cases[] = {
      {"nothing", [] {}, true},
      {"a stale file", [&] { touch(work, "stale"); }, true},
      {"a link", [&] { ASSERT_EQ(::symlink((t / "victim").c_str(), work.c_str()), 0); }, true},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(work.c_str(), 0600), 0); }, true},
      {"a folder", [&] { std::filesystem::create_directories(work); }, false},
      {"a file another process writes", [&] { holder = std::make_unique<Writer>("held", work, false); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(work);
    c.plant();
    std::string why;
    const int fd = createHeldFile(work, 0644, &why);
    EXPECT_EQ(fd >= 0, c.made) << why;
    if (fd >= 0) {
      struct stat st;
      ASSERT_EQ(::fstat(fd, &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_size, 0);
      ::close(fd);
    } else {
      EXPECT_EQ(why.rfind(work + ": ", 0), 0u) << why;
    }
    EXPECT_EQ(contentOf(t / "victim"), "keep");
  }
  EXPECT_TRUE(std::filesystem::exists(work)) << "the other process's file stays";
  holder.reset();
  const int fd = createHeldFile(work);
  EXPECT_GE(fd, 0) << "its writer ended: taken over";
  if (fd >= 0) ::close(fd);
}

// A folder for a run's files: made when missing; taken only when it is a
// folder of this user that nobody else can write into, checked on what was
// opened (a link at its name is never followed).
TEST(SafeFiles, OwnFoldersAreCheckedAsTheyAreOpened) {
  plattest::TempDir t;
  std::filesystem::create_directories(t / "elsewhere");
  touch(t / "file", "x");
  ASSERT_EQ(::symlink((t / "elsewhere").c_str(), (t / "link").c_str()), 0);
  std::filesystem::create_directories(t / "open");
  ::chmod((t / "open").c_str(), 0777);
  struct Case {
    std::string name;
    unsigned forbidden;
    const char* says;   // "" when taken
  };
  std::vector<Case> cases = {{"new", 022, ""},
                             {"open", 022, "can be written into by other users (mode 0777, it must be 0755)"},
                             {"open", 077, "can be reached by other users (mode 0777, it must be 0700)"},
                             {"link", 022, "is a symbolic link, not a folder"},
                             {"file", 022, "is not a folder"},
                             {"missing/below", 022, "cannot be made"}};
  if (::geteuid() == 0) {
    std::filesystem::create_directories(t / "theirs");
    ASSERT_EQ(::chown((t / "theirs").c_str(), 65534, 65534), 0);
    cases.push_back({"theirs", 022, "belongs to another user"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    const int fd = openOwnFolder(t / c.name, c.forbidden, &why);
    EXPECT_EQ(fd >= 0, std::string(c.says).empty()) << why;
    if (fd >= 0) {
      ::close(fd);
    } else {
      EXPECT_EQ(why.rfind(t / c.name + ": " + c.says, 0), 0u) << why;
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(t / "elsewhere"));
  struct stat st;
  ASSERT_EQ(::stat((t / "new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 022, 0u);
}

}  // namespace file_safefiles_test
