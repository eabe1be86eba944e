/*
 * Runs the server client and its kc wrappers against a LiveServer, an endpoint in this process
 * that answers through the real protocol core over a fake online library. It checks the typed
 * reads and writes and the cases with no server, a gone server, a hung server and texts that are
 * too long. The kc wrappers share one client, which setServer or BindServer points at a server, so
 * tests that bind it reset it with setServer(""). The last test starts a server program that exits
 * and counts this process's children through /proc to see it reaped.
 */
#include "fake_online.h"
#include "private_runtime_dir.h"
#include "onl32ns/server_core.h"
#include "platform/endpoint.h"
#include "srvclient/kc.h"
#include "srvclient/launch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace srv {
namespace {

// The pid and a static counter make each name distinct within a run, so two tests do not land on
// the same endpoint.
std::string uniqueName(const char* what) {
  static std::atomic<int> n{0};
  return serverEndpoint(kServerClass, std::string(what) + "-" + std::to_string(getpid()) + "-" + std::to_string(n++));
}

// A server endpoint in this process, answering with the real protocol core
// over a fake online library.
struct LiveServer {
  onl32ns::test::FakeOnline online;
  onl32ns::test::FakeConverter conv;
  // Declared after online and conv, so both are already built when the core is built from online.
  onl32ns::ServerCore core{online, {}};
  std::unique_ptr<plat::ipc::Endpoint> ep;
  std::vector<std::string> seen;
  int hangMs = 0;

  explicit LiveServer(const std::string& name) {
    core.setConverter(&conv);
    online.vars["DW"] = {0x1000, 2};
    ep = plat::ipc::Endpoint::create(name, [this](const plat::ipc::Message& m) {
      plat::ipc::Answer a;
      // The busy probe is answered before anything is recorded, so seen holds only the texts of
      // queries and commands.
      if (m.msg == WM_SRV_BUSY) {
        a.result = core.busy() ? 1 : 0;
        return a;
      }
      seen.push_back(m.text);
      // A hangMs longer than the client's request timeout makes the server look hung.
      if (hangMs) std::this_thread::sleep_for(std::chrono::milliseconds(hangMs));
      // Every message that is not a query goes to command.
      onl32ns::Reply r = m.msg == WM_SRV_QUERY ? core.query(m.text) : core.command(m.text);
      a.result = r.number;
      if (r.hasText) a.text = r.text;
      return a;
    });
  }
};

TEST(ServerClient, NoServerFailsEverything) {
  Client c;
  EXPECT_FALSE(c.query("MODE"));
  EXPECT_EQ(c.command("MODE", "TEST"), 0);
  kc::client().setServer("");
  // The buffer starts as "x" so the test can see that a failed Query empties it.
  char buf[8] = "x";
  EXPECT_FALSE(kc::Query("DEV", buf, sizeof buf));
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(kc::SetMode(1), 0);
}

TEST(ServerClient, QueriesCommandsAndTypedWrappers) {
  std::string name = uniqueName("typed");
  LiveServer srv(name);
  ASSERT_TRUE(srv.ep);
  kc::client().setServer(name);

  char dev[32];
  EXPECT_TRUE(kc::GetDev(dev, sizeof dev));
  EXPECT_STREQ(dev, "SOFTPLC");
  EXPECT_EQ(kc::CommOn(), 1);
  std::uint32_t t = 0;
  EXPECT_TRUE(kc::GetTime(t));
  EXPECT_EQ(t, 1u);

  // First read of a variable answers "???": no answer, value 0.
  std::uint16_t v = 7;
  EXPECT_FALSE(kc::GetCard("DW5", v));
  EXPECT_EQ(v, 0);
  // With both watched bytes at 0xFF the read answers 65535, which GetLong widens and GetByte
  // refuses.
  srv.online.watched[0x100A] = {0xFF, 0xFF};
  EXPECT_TRUE(kc::GetCard("DW5", v));
  EXPECT_EQ(v, 65535);
  std::int32_t l = 0;
  EXPECT_TRUE(kc::GetLong("DW5", l));
  EXPECT_EQ(l, 65535);
  std::uint8_t b = 0;
  EXPECT_FALSE(kc::GetByte("DW5", b));  // 65535 does not fit a byte

  EXPECT_EQ(kc::SetCard("DW3", 65535), 1);
  EXPECT_EQ(srv.seen.back(), "DW3=65535");
  kc::SetInt("DW3", -1);
  EXPECT_EQ(srv.seen.back(), "DW3=-1");
  bool flag = true;
  kc::GetBit("E", flag, 3);
  EXPECT_EQ(srv.seen.back(), "E.3");
  // modeOfKeyword maps 9 to CHECK and 7 to TEST; SetMode(9) returns 0 and sends nothing, while 7
  // sends MODE=TEST.
  EXPECT_EQ(kc::SetMode(9), 0);
  EXPECT_EQ(srv.seen.back(), "E.3");  // nothing sent
  kc::SetMode(7);
  EXPECT_EQ(srv.seen.back(), "MODE=TEST");

  // Too long: refused without sending.
  std::string key(120, 'K'), val(80, 'V');
  auto before = srv.seen.size();
  // 120 key characters, '=' and 80 value characters make 201, which is over the limit.
  EXPECT_EQ(kc::Set(key.c_str(), val.c_str()), 0);
  EXPECT_EQ(srv.seen.size(), before);
  // Unbinds the shared client so the next test starts with no server.
  kc::client().setServer("");
}

// The main program binds its wrappers to the server window of a login by
// its handle id; 0 or an id of no endpoint unbinds them.
TEST(ServerClient, WrappersBindToTheServerWindowById) {
  std::string name = uniqueName("bound");
  LiveServer srv(name);
  ASSERT_TRUE(srv.ep);
  EXPECT_TRUE(kc::BindServer(srv.ep->id()));
  EXPECT_EQ(kc::client().server(), name);
  EXPECT_EQ(kc::CommOn(), 1);
  EXPECT_EQ(srv.seen.back(), "COMM=ON");
  EXPECT_FALSE(kc::BindServer(0));
  EXPECT_EQ(kc::CommOn(), 0);
  // Created and then destroyed, so its id names no endpoint.
  auto other = plat::ipc::Endpoint::create(uniqueName("gone"), [](const plat::ipc::Message&) { return plat::ipc::Answer{}; });
  ASSERT_TRUE(other);
  const std::uint32_t goneId = other->id();
  other.reset();
  EXPECT_FALSE(kc::BindServer(goneId));
  EXPECT_EQ(kc::CommOn(), 0);
  EXPECT_EQ(srv.seen.back(), "COMM=ON");  // nothing more reached the first server
}

TEST(ServerClient, TextsOverTheLimitAreRefusedNotCut) {
  std::string name = uniqueName("long");
  LiveServer srv(name);
  Client c(name);
  std::string value(300, 'x');
  Status st;
  EXPECT_EQ(c.command("A", value, nullptr, &st), 0);
  EXPECT_EQ(st, Status::TooLong);
  EXPECT_TRUE(srv.seen.empty());
}

TEST(ServerClient, DeadAndHungServers) {
  std::string name = uniqueName("dead");
  {
    LiveServer srv(name);
    Client c(name);
    EXPECT_TRUE(c.query("DEV"));
  }
  // The server is gone: reported as no server, quickly.
  Client c(name);
  Status st;
  EXPECT_FALSE(c.query("DEV", &st));
  EXPECT_EQ(st, Status::NoServer);

  std::string hung = uniqueName("hung");
  LiveServer srv(hung);
  srv.hangMs = 1500;
  Client h(hung);
  ClientTimeouts t;
  // 200 ms against a 1500 ms hang gives NoAnswer, not NoServer.
  t.requestMs = 200;
  h.setTimeouts(t);
  EXPECT_FALSE(h.query("DEV", &st));
  EXPECT_EQ(st, Status::NoAnswer);
}

TEST(ServerClient, ClassFromProgramPath) {
  // Either path separator is stripped and .exe or .dll is removed in any case, keeping the base's
  // case; other extensions stay.
  EXPECT_EQ(serverClassFromPath("C:\\ZERLO\\ONL32NS.EXE"), "ONL32NS");
  EXPECT_EQ(serverClassFromPath("/opt/bin/onl32ns.exe"), "onl32ns");
  EXPECT_EQ(serverClassFromPath("srv.Dll"), "srv");
  EXPECT_EQ(serverClassFromPath("srv.bin"), "srv.bin");
  EXPECT_EQ(serverClassFromPath("ONL32NS"), "ONL32NS");
  EXPECT_EQ(modeOfKeyword("CHECK"), 9);
  // Keywords match case-sensitively; unknown and empty keywords give 0.
  EXPECT_EQ(modeOfKeyword("check"), 0);
  EXPECT_EQ(modeOfKeyword("TEST"), 7);
  EXPECT_EQ(modeOfKeyword("AKXI"), 8);
  EXPECT_EQ(modeOfKeyword(""), 0);
}

} // namespace
} // namespace srv

namespace {
// The children of this process that are still there, running or ended and
// not waited for.
int childrenLeft() {
  int n = 0;
  const std::string self = std::to_string(::getpid());
  // Entries that are not processes have no readable stat and are skipped.
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    std::ifstream f(e.path() / "stat");
    std::string line;
    if (!std::getline(f, line)) continue;
    // The fields are read after the last ')' because the command name in parentheses may hold
    // spaces or parentheses; state comes first, then the parent pid.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state, ppid;
    rest >> state >> ppid;
    if (ppid == self) ++n;
  }
  return n;
}
} // namespace

// A started server that ends later (after its endpoint was looked for) is
// waited for: no zombie stays while the starter runs.
TEST(ServerClient, StartedServerThatEndsLeavesNoZombie) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("srvzombie_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path program = dir / "SRVZ";
  {
    std::ofstream f(program);
    // The script only sleeps and exits without opening an endpoint, so findOrStart gives up after
    // its two 10 ms polls and returns "".
    f << "#!/bin/sh\nsleep 0.3\n";
  }
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  // With no children beforehand, every later count is this start's child.
  ASSERT_EQ(childrenLeft(), 0);
  srv::StartOptions quick;
  quick.polls = 2;
  quick.pollMs = 10;
  EXPECT_EQ(srv::findOrStart(program.string(), "zombie", (dir / "INTERFACE.INI").string(), quick), "");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The child may still be sleeping or not yet reaped, so the count is polled for up to 10
  // seconds.
  while (childrenLeft() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(childrenLeft(), 0) << "the ended server was reaped";
  std::filesystem::remove_all(dir);
}
