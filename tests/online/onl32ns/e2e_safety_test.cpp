// What a local client can hand the named server: a FIFO or a device as the
// file of LOAD or FTP>, a program file's name as the target of FTP>, an id
// of nothing in LOGIN. The server keeps answering, puts the PLC's files in a
// folder of their own and ends with its last window client; a failing start
// without a screen is logged, not shown in a box nobody can answer.
#include "server_e2e.h"

#include <condition_variable>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Opens a FIFO for a moment after a delay, so that whatever waits in an
// open of it is let go (the test cannot hang); joined at its end.
struct FifoRelease {
  std::mutex mu;
  std::condition_variable cv;
  bool ending = false;
  std::thread t;
  explicit FifoRelease(const std::string& fifo) : t([this, fifo] {
    {
      std::unique_lock<std::mutex> lock(mu);
      cv.wait_for(lock, 6s, [this] { return ending; });
    }
    const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }) {}
  ~FifoRelease() {
    {
      std::lock_guard<std::mutex> lock(mu);
      ending = true;
    }
    cv.notify_all();
    t.join();
  }
};

struct ServerSafety : ServerE2E {
  std::unique_ptr<plat::ipc::Endpoint> me;
  std::string myId;
  // A client window of this test, logged in.
  std::unique_ptr<srv::Client> login() {
    me = plat::ipc::Endpoint::create(plat::ipc::endpointName("E2ESafety", name),
                                     [](const plat::ipc::Message&) { return plat::ipc::Answer{}; });
    EXPECT_TRUE(me);
    myId = me ? std::to_string(me->id()) : "0";
    auto c = std::make_unique<srv::Client>(endpoint, me ? me->id() : 0);
    srv::ClientTimeouts t;
    t.busyTotalMs = 3000;
    t.requestMs = 3000;
    c->setTimeouts(t);
    EXPECT_EQ(c->command("LOGIN", myId), 1);
    return c;
  }
  // FTP> with a value: the status text it answers.
  static std::string ftp(const srv::Client& c, const std::string& value) {
    std::string text;
    c.command("FTP>", value, &text);
    return text;
  }
  // Waits (about 10 s at most) for the server's process to end.
  bool ends(pid_t pid) {
    for (int i = 0; i < 200 && alive(pid); ++i) std::this_thread::sleep_for(50ms);
    return !alive(pid);
  }
};

TEST_F(ServerSafety, LoadOfAFifoOrADeviceIsRefusedAndTheServerGoesOnAnswering) {
  endpoint = start();
  ASSERT_FALSE(endpoint.empty()) << "the server did not start";
  const pid_t pid = serverPid(endpoint);
  auto c = login();
  const std::string fifo = (dir / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  FifoRelease release(fifo);
  for (const std::string& file : {fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(file);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(c->command("LOAD", file + ",0,0"), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
    EXPECT_EQ(c->query("LOADOK").value_or("<none>"), "2");
    EXPECT_TRUE(c->query("VERS").has_value());
    EXPECT_NE(c->query("MODE").value_or("No connection"), "No connection");
  }
  EXPECT_EQ(c->command("LOGOUT", myId), 1);
  EXPECT_TRUE(ends(pid)) << "the server did not end after the last logout";
  if (!alive(pid)) endpoint.clear();   // else the fixture ends it
}

TEST_F(ServerSafety, AFileTransferFromAFifoEndsAndTheServerEndsWithItsLastClient) {
  endpoint = start();
  ASSERT_FALSE(endpoint.empty()) << "the server did not start";
  const pid_t pid = serverPid(endpoint);
  auto c = login();
  const std::string fifo = (dir / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  FifoRelease release(fifo);
  const auto t0 = std::chrono::steady_clock::now();
  std::string status = ftp(*c, "6 TRMD001DLL.INI " + fifo);
  for (int i = 0; i < 40 && status.rfind("Error", 0) != 0; ++i) {
    std::this_thread::sleep_for(50ms);
    status = ftp(*c, "8");
  }
  EXPECT_EQ(status, "Error> Can't found source file");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 3s);
  EXPECT_NE(c->query("MODE").value_or("No connection"), "No connection");
  EXPECT_EQ(c->command("LOGOUT", myId), 1);
  EXPECT_TRUE(ends(pid)) << "the server did not end after the last logout";
  if (!alive(pid)) endpoint.clear();   // else the fixture ends it
}

// A file sent to the PLC lands in the PLC's own folder (PLCFILES in the
// temporary folder), not beside the configuration or the programs.
TEST_F(ServerSafety, FilesSentToThePlcLandInItsOwnFolder) {
  endpoint = start();
  ASSERT_FALSE(endpoint.empty()) << "the server did not start";
  auto c = login();
  ASSERT_EQ(c->command("MODE", "CHECK"), 1);
  const std::string target = "E2E" + std::to_string(::getpid()) + ".TXT";
  const std::string source = (dir / "source.txt").string();
  std::ofstream(source) << "sent";
  // A transfer that could not have the PLC's channel (a busy machine) says
  // so and is tried again.
  std::string status, answers;
  for (int attempt = 0; attempt < 3 && status != "OK"; ++attempt) {
    status = ftp(*c, "6 " + target + " " + source);
    answers += "[" + status + "]";
    for (int i = 0; i < 100 && status != "OK" && status.rfind("Error", 0) != 0; ++i) {
      std::this_thread::sleep_for(50ms);
      status = ftp(*c, "8");
      answers += "[" + status + "]";
    }
    if (status != "Error> can not start file transfer") break;
  }
  EXPECT_EQ(status, "OK") << "the answers: " << answers;
  const fs::path landed = fs::path(kBin) / ".." / "TEMP" / "PLCFILES" / target;
  EXPECT_TRUE(fs::exists(landed));
  EXPECT_FALSE(fs::exists(fs::path(kBin) / target));
  EXPECT_FALSE(fs::exists(dir / target));
  std::error_code ec;
  fs::remove(landed, ec);
  EXPECT_EQ(c->command("LOGOUT", myId), 1);
}

// Any number may log in; the server still ends when its last window client
// logs out.
TEST_F(ServerSafety, AnIdOfNothingDoesNotKeepTheServer) {
  endpoint = start();
  ASSERT_FALSE(endpoint.empty()) << "the server did not start";
  const pid_t pid = serverPid(endpoint);
  auto c = login();
  EXPECT_EQ(c->command("LOGIN", "12345"), 1);
  EXPECT_EQ(c->command("LOGOUT", myId), 1);
  EXPECT_TRUE(ends(pid)) << "the id of nothing kept the server";
  if (!alive(pid)) endpoint.clear();   // else the fixture ends it
}

// A start that fails under an offscreen platform (as Zerlo passes its own
// on) logs its message and ends; no box waits for an answer.
TEST_F(ServerSafety, AFailingStartWithoutAScreenIsLoggedAndEnds) {
  const std::string log = (dir / "server.log").string();
  std::string prog = kBin + "/ONL32NS", bad = "/xbad";
  std::vector<char*> argv{prog.data(), bad.data(), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) ::dup2(fd, 2);
    execv(prog.c_str(), argv.data());
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  EXPECT_EQ(waitServer(pid), 1) << "the start did not end by itself";
  std::string text;
  plat::path::readFile(log, text);
  EXPECT_NE(text.find("Invalid command line format"), std::string::npos) << text;
}

} // namespace
