// What local peers can do to an endpoint: a crowd of connections that stall
// never keeps a real sender out; and what is wrong with a runtime folder
// that cannot be used is said, with the folder's name.
#include "platform/endpoint.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace plat::ipc;

namespace {

int connectTo(const std::string& name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string p = socketPath(name);
  std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A send frame of the endpoint's wire (request layout: magic "ZMQ1", kind,
// message number at 8, text length at 32, the text at 36).
std::string frameOf(std::uint32_t msg, const std::string& text) {
  std::string f(36, '\0');
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = char(v >> (8 * i));
  };
  put32(0, 0x31514D5Au);
  f[4] = 1;
  put32(8, msg);
  put32(32, std::uint32_t(text.size()));
  return f + text;
}

// Three hundred peers connect and send nothing, more than the endpoint keeps
// waiting at once. A sender whose frame comes only after the endpoint took
// its connection (a slow one) is still answered: the oldest stalled peers
// make room, the newest does not go away.
TEST(EndpointLimits, ACrowdOfStalledPeersNeverKeepsASenderOut) {
  const std::string name = plattest::uniqueName("PlatTest crowd");
  auto ep = Endpoint::create(name, [](const Message& m) -> Answer { return Answer{std::int64_t(m.msg), ""}; });
  ASSERT_NE(ep, nullptr);
  std::vector<int> stalled;
  for (int i = 0; i < 300; ++i) {
    const int fd = connectTo(name);
    ASSERT_GE(fd, 0) << i;
    stalled.push_back(fd);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));   // all taken by the endpoint
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const int fd = connectTo(name);
    ASSERT_GE(fd, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));   // taken before its frame comes
    const std::string frame = frameOf(40 + round, "");
    ASSERT_EQ(::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL), ssize_t(frame.size()));
    pollfd pf{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&pf, 1, 3000), 1);
    unsigned char head[16];
    EXPECT_EQ(::recv(fd, head, sizeof head, MSG_WAITALL), ssize_t(sizeof head)) << "the sender was dropped";
    EXPECT_EQ(head[4], 40 + round);
    ::close(fd);
    // The crowd comes back at once.
    stalled.push_back(connectTo(name));
  }
  Message m;
  m.msg = 7;
  const auto r = send(name, m, 2000);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->result, 7);
  for (int fd : stalled)
    if (fd >= 0) ::close(fd);
}

// Sets ZERLO_RUNTIME_DIR for the lifetime of the object.
struct RuntimeDir {
  explicit RuntimeDir(const std::string& dir) {
    if (const char* old = std::getenv("ZERLO_RUNTIME_DIR")) saved = old;
    ::setenv("ZERLO_RUNTIME_DIR", dir.c_str(), 1);
  }
  ~RuntimeDir() {
    if (saved.empty()) ::unsetenv("ZERLO_RUNTIME_DIR");
    else ::setenv("ZERLO_RUNTIME_DIR", saved.c_str(), 1);
  }
  std::string saved;
};

TEST(EndpointLimits, WhatIsWrongWithTheRuntimeFolderIsSaid) {
  plattest::TempDir t;
  const std::string open = t / "open";
  ASSERT_EQ(::mkdir(open.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
  const std::string file = t / "file";
  { FILE* f = std::fopen(file.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  struct Case {
    std::string dir;
    const char* says;
  };
  std::vector<Case> cases = {{open, "can be reached by other users (mode 0755"},
                             {file, "is not a folder"},
                             {t / "missing/below", "cannot be made"}};
  if (::geteuid() == 0) {
    const std::string theirs = t / "theirs";
    ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    cases.push_back({theirs, "belongs to another user"});
  }
  ::testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    RuntimeDir env(c.dir);
    const std::string problem = runtimeDirProblem();
    EXPECT_EQ(problem.rfind("The folder " + c.dir + " ", 0), 0u) << problem;
    EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
    EXPECT_EQ(runtimeDir(), "");
  }
  ::testing::internal::GetCapturedStderr();
  RuntimeDir fine(t / "fine");
  EXPECT_EQ(runtimeDirProblem(), "");
  EXPECT_EQ(runtimeDir(), t / "fine");
}

} // namespace
