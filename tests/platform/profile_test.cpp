#include "platform/paths.h"
#include "platform/profile.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace plat;

namespace {

std::string content(const std::string& f) {
  std::string s;
  path::readFile(f, s);
  return s;
}

TEST(Profile, DefaultsAndCase) {
  plattest::TempDir t;
  std::string f = t / "OBEL.INI";
  EXPECT_EQ(profile::getString(f, "Paths", "Lib", "none"), "none");   // no file
  EXPECT_EQ(profile::getInt(f, "Paths", "Lib", -3), -3);
  ASSERT_TRUE(profile::writeString(f, "Paths", "LibDir", "C:\\lib"));
  EXPECT_EQ(profile::getString(f, "PATHS", "libdir", ""), "C:\\lib");
  EXPECT_EQ(profile::getString(f, "paths", "Other", "d"), "d");
  EXPECT_EQ(profile::getString(f, "Missing", "LibDir", "d"), "d");
  EXPECT_TRUE(profile::hasKey(f, "pAtHs", "LIBDIR"));
  EXPECT_FALSE(profile::hasKey(f, "Paths", "Lib"));
  // A write in another case changes the existing key and keeps its spelling.
  ASSERT_TRUE(profile::writeString(f, "PATHS", "LIBDIR", "x"));
  EXPECT_EQ(content(f), "[Paths]\nLibDir=x\n");
  // The file found ignoring case.
  EXPECT_EQ(profile::getString(t / "obel.ini", "paths", "libdir", ""), "x");
}

TEST(Profile, GetIntLikeTheProfileFunction) {
  plattest::TempDir t;
  std::string f = t / "n.ini";
  std::ofstream(f) << "[N]\na=42\nb=  -17 \nc=12abc\nd=abc\ne=\nf=+5\ng=99999999999999999999999\n"
                      "h=-\ni=\"7\"\nj=-99999999999999999999999\n";
  struct Case { const char* key; long want; };
  const Case cases[] = {{"a", 42}, {"b", -17}, {"c", 12}, {"d", 9}, {"e", 9}, {"f", 5},
                        {"g", LONG_MAX}, {"j", LONG_MIN}, {"h", 9}, {"i", 7}, {"missing", 9}};
  for (const Case& c : cases) EXPECT_EQ(profile::getInt(f, "n", c.key, 9), c.want) << c.key;
}

TEST(Profile, ReadingAcceptsCrLfValuesTrimmedQuotesRemoved) {
  plattest::TempDir t;
  std::string f = t / "w.ini";
  std::ofstream(f, std::ios::binary) << "; head\r\n[ Sec ]\r\nKey =  spaced value  \r\nQ=\"quoted \"\r\nS='single'\r\nM=\"mixed'\r\nE=\r\n";
  EXPECT_EQ(profile::getString(f, "sec", "key", ""), "spaced value");
  EXPECT_EQ(profile::getString(f, "sec", "q", ""), "quoted ");
  EXPECT_EQ(profile::getString(f, "sec", "s", ""), "single");
  EXPECT_EQ(profile::getString(f, "sec", "m", ""), "\"mixed'");
  EXPECT_EQ(profile::getString(f, "sec", "e", "d"), "");   // present but empty: not the default
  // Writing rewrites with "\n" and keeps the comment.
  ASSERT_TRUE(profile::writeString(f, "Sec", "New", "1"));
  EXPECT_EQ(content(f), "; head\n[ Sec ]\nKey =  spaced value  \nQ=\"quoted \"\nS='single'\nM=\"mixed'\nE=\nNew=1\n");
}

TEST(Profile, ByteOrderMarkAndOddLines) {
  plattest::TempDir t;
  std::string f = t / "bom.ini";
  std::ofstream(f, std::ios::binary) << "\xEF\xBB\xBF[First]\na=1\n[Open\nb=2\n[x]y]\nc=3\nno equals sign\n=v\n";
  EXPECT_EQ(profile::getString(f, "First", "a", ""), "1");
  EXPECT_EQ(profile::getString(f, "First", "b", ""), "2");   // "[Open" is no section header
  EXPECT_EQ(profile::getString(f, "x]y", "c", ""), "3");     // up to the last "]"
  EXPECT_EQ(profile::keyNames(f, "x]y"), (std::vector<std::string>{"c", ""}));
  ASSERT_TRUE(profile::writeString(f, "First", "a", "9"));
  std::string back = content(f);
  EXPECT_EQ(back.substr(0, 3), "\xEF\xBB\xBF");             // kept
  EXPECT_EQ(profile::getInt(f, "first", "A", 0), 9);
}

TEST(Profile, WritesKeepCommentsBlankLinesAndOrder) {
  plattest::TempDir t;
  std::string f = t / "k.ini";
  std::ofstream(f) << "; first comment\n\n[A]\nx=1\n; about y\ny=2\n\n[B]\nz=3\n";
  ASSERT_TRUE(profile::writeString(f, "A", "w", "4"));     // appended after the last key of A
  ASSERT_TRUE(profile::writeString(f, "a", "Y", "20"));    // replaced in place
  ASSERT_TRUE(profile::writeString(f, "C", "k", "v"));     // new section at the end
  EXPECT_EQ(content(f), "; first comment\n\n[A]\nx=1\n; about y\ny=20\nw=4\n\n[B]\nz=3\n\n[C]\nk=v\n");
  ASSERT_TRUE(profile::writeString(f, "A", "x", nullptr)); // null value deletes the key
  EXPECT_FALSE(profile::hasKey(f, "A", "x"));
  ASSERT_TRUE(profile::writeString(f, "A", "nokey", nullptr));  // deleting a missing key is fine
  ASSERT_TRUE(profile::deleteSection(f, "b"));
  EXPECT_EQ(content(f), "; first comment\n\n[A]\n; about y\ny=20\nw=4\n\n[C]\nk=v\n");
  EXPECT_EQ(profile::sectionNames(f), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(profile::keyNames(f, "a"), (std::vector<std::string>{"y", "w"}));
  using KV = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(profile::sectionEntries(f, "A"), (KV{{"y", "20"}, {"w", "4"}}));
}

TEST(Profile, RefusesWhatWouldBreakTheFile) {
  plattest::TempDir t;
  std::string f = t / "r.ini";
  ASSERT_TRUE(profile::writeString(f, "S", "k", "v"));
  EXPECT_FALSE(profile::writeString(f, "S", "k2", "two\nlines"));
  EXPECT_FALSE(profile::writeString(f, "S\n[X]", "k", "v"));
  EXPECT_FALSE(profile::writeString(f, "S", "a=b", "v"));
  EXPECT_FALSE(profile::writeString(f, "S", "", "v"));
  EXPECT_FALSE(profile::writeString(t / "missing-dir/x.ini", "S", "k", "v"));
  EXPECT_EQ(content(f), "[S]\nk=v\n");
  // Deleting in a file that does not exist creates nothing.
  EXPECT_TRUE(profile::deleteSection(t / "none.ini", "S"));
  EXPECT_FALSE(std::filesystem::exists(t / "none.ini"));
}

// A link planted at the lock file's name ("OBEL.INI.lock" -> a file or a
// name elsewhere) is never followed: nothing is created or opened where it
// points, a fresh lock file takes its place and the setting is written.
TEST(Profile, APlantedLinkAtTheLockIsNotFollowed) {
  plattest::TempDir t;
  std::filesystem::create_directories(t / "bin");
  std::filesystem::create_directories(t / "elsewhere");
  const std::string f = t / "bin/OBEL.INI";
  std::ofstream(t / "elsewhere/victim") << "precious";
  ::chmod((t / "elsewhere/victim").c_str(), 0600);
  for (const std::string& target : {t / "elsewhere/victim", t / "elsewhere/new"}) {
    SCOPED_TRACE(target);
    std::filesystem::remove(f + ".lock");
    ASSERT_EQ(::symlink(target.c_str(), (f + ".lock").c_str()), 0);
    ASSERT_TRUE(profile::writeString(f, "SYSTEM", "LANGUAGE", "2"));
    EXPECT_EQ(profile::getString(f, "system", "language", ""), "2");
    EXPECT_FALSE(std::filesystem::is_symlink(f + ".lock"));
    EXPECT_TRUE(std::filesystem::is_regular_file(f + ".lock"));
  }
  EXPECT_EQ(content(t / "elsewhere/victim"), "precious");
  EXPECT_FALSE(std::filesystem::exists(t / "elsewhere/new"));
  // A FIFO at the name is refused, not waited on.
  std::filesystem::remove(f + ".lock");
  ASSERT_EQ(::mkfifo((f + ".lock").c_str(), 0600), 0);
  EXPECT_FALSE(profile::writeString(f, "SYSTEM", "LANGUAGE", "3"));
  EXPECT_EQ(profile::getString(f, "system", "language", ""), "2");
}

// A lock another program keeps past the wait fails the write, and the later
// writes of that file do not wait for it again (they fail at once while it
// is held); once it is free, writes succeed again.
TEST(Profile, ALockHeldPastTheWaitIsNotWaitedForAgain) {
  plattest::TempDir t;
  const std::string f = t / "OBEL.INI";
  ASSERT_TRUE(profile::writeString(f, "SYSTEM", "LANGUAGE", "1"));
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // The other program: holds the lock until the test closes the pipe.
    ::close(pipeFds[1]);
    const int fd = ::open((f + ".lock").c_str(), O_RDWR | O_CREAT, 0666);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    char c;
    while (::read(pipeFds[0], &c, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(pipeFds[0]);
  // Wait (bounded) until the holder has the lock.
  for (int i = 0; i < 500; ++i) {
    const int fd = ::open((f + ".lock").c_str(), O_RDWR);
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) ::close(fd);
    if (!free) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  using Clock = std::chrono::steady_clock;
  std::string err;
  const auto t0 = Clock::now();
  EXPECT_FALSE(profile::writeString(f, "SYSTEM", "LANGUAGE", "2", &err));
  const auto waited = Clock::now() - t0;
  EXPECT_NE(err.find("held by another program"), std::string::npos) << err;
  const auto t1 = Clock::now();
  for (int n = 0; n < 5; ++n) EXPECT_FALSE(profile::writeString(f, "SYSTEM", "LANGUAGE", "3"));
  const auto again = Clock::now() - t1;
  // Five later writes together take a small part of the one wait.
  EXPECT_LT(again * 10, waited);
  ::close(pipeFds[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(profile::writeString(f, "SYSTEM", "LANGUAGE", "4"));
  EXPECT_EQ(profile::getString(f, "system", "language", ""), "4");
}

TEST(Profile, TwoProcessesWritingKeysLoseNothing) {
  plattest::TempDir t;
  std::string f = t / "shared.ini";
  ASSERT_TRUE(profile::writeString(f, "Start", "k", "v"));
  constexpr int kKeys = 200;
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool ok = true;
    for (int i = 0; i < kKeys; ++i)
      ok = profile::writeString(f, "Child", "key" + std::to_string(i), std::to_string(i).c_str()) && ok;
    ::_exit(ok ? 0 : 1);
  }
  // Two threads in this process too (the lock works between threads as well).
  std::atomic<int> failures{0};
  std::thread other([&] {
    for (int i = 0; i < kKeys / 2; ++i)
      if (!profile::writeString(f, "Thread", "key" + std::to_string(i), "t")) ++failures;
  });
  for (int i = 0; i < kKeys; ++i)
    EXPECT_TRUE(profile::writeString(f, "Parent", "key" + std::to_string(i), std::to_string(i).c_str()));
  other.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(profile::keyNames(f, "Thread").size(), std::size_t(kKeys / 2));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(profile::keyNames(f, "Parent").size(), std::size_t(kKeys));
  EXPECT_EQ(profile::keyNames(f, "Child").size(), std::size_t(kKeys));
  for (int i = 0; i < kKeys; i += 37) {
    EXPECT_EQ(profile::getInt(f, "Child", "key" + std::to_string(i), -1), i);
    EXPECT_EQ(profile::getInt(f, "Parent", "key" + std::to_string(i), -1), i);
  }
  EXPECT_EQ(profile::getString(f, "Start", "k", ""), "v");
}

} // namespace
