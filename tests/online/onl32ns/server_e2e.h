#pragma once
// The named server as its own process for the end-to-end tests: a fixture
// that writes the server's configuration, starts it (by the client's road or
// as a bare process), finds its process and compiles target program text
// with the code generator.
#include "cglink30/cglink30.h"
#include "private_runtime_dir.h"
#include "platform/endpoint.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "srvclient/client.h"
#include "srvclient/launch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kBin = ZERLO_BIN_DIR;
// A task that adds PW150 (3) to DW5 in every cycle.
const char* const kProgram = ";\n&BEG\n T_ms  : 10\n Li_Nr : 1;\n"
                             "          &ADDW\n             : DW5\n             : PW150\n             : DW5\n"
                             ";\n&END\n Li_Nr : 1;\n#PW150 = 3\n";

struct ServerE2E : ::testing::Test {
  fs::path dir;
  std::string name;
  std::string config;
  std::string endpoint;

  void SetUp() override {
    static std::atomic<int> n{0};
    const std::string unique = std::to_string(getpid()) + "-" + std::to_string(n++);
    dir = fs::path(::testing::TempDir()) / ("onl32ns-e2e-" + unique);
    fs::create_directories(dir);
    name = "E2E-" + unique;
    // The configuration the server gets with /c: the interface settings of the
    // program directory plus the driver of this server name.
    config = (dir / "INTERFACE.INI").string();
    std::string base;
    plat::path::readFile(kBin + "/INTERFACE.INI", base);
    ASSERT_TRUE(plat::path::writeFileAtomic(config, base));
    ASSERT_TRUE(plat::profile::writeString(config, name, "driver", "ZerloRuntime.dll"));
    ASSERT_TRUE(plat::profile::writeString(config, "SETTINGS", "CYCLETIME", "10"));
  }
  void TearDown() override {
    if (!endpoint.empty()) {
      srv::shutdown(endpoint);
      // A server that did not end is a failure, and is not left behind.
      const pid_t pid = serverPid(endpoint);
      if (pid > 0) {
        for (int i = 0; i < 100 && alive(pid); ++i) std::this_thread::sleep_for(50ms);
        if (alive(pid)) {
          ADD_FAILURE() << "the server " << endpoint << " did not end; killed";
          ::kill(pid, SIGKILL);
        }
      }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // A process that has not ended (a child that ended is reaped here).
  static bool alive(pid_t pid) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
  }

  // The process that owns an endpoint, through its id file (0 when none).
  static pid_t serverPid(const std::string& ep) {
    pid_t pid = 0;
    for (const auto& e : fs::directory_iterator(plat::ipc::runtimeDir())) {
      if (e.path().extension() != ".id") continue;
      std::ifstream f(e.path());
      std::string pidLine, owner;
      std::getline(f, pidLine);
      std::getline(f, owner);
      if (owner == ep) pid = static_cast<pid_t>(std::atol(pidLine.c_str()));
    }
    return pid;
  }

  // Starts a server process with the name and configuration; its pid.
  pid_t spawnServer() {
    std::string prog = kBin + "/ONL32NS", a1 = "/n" + name, a2 = "/c" + config;
    std::vector<char*> argv{prog.data(), a1.data(), a2.data(), nullptr};
    pid_t pid = fork();
    if (pid == 0) {
      execv(prog.c_str(), argv.data());
      _exit(127);
    }
    return pid;
  }
  // Waits (bounded, about 10 s) for a server process to end; its exit code,
  // or -1 (it is killed then).
  static int waitServer(pid_t pid) {
    if (pid < 0) return -1;
    for (int i = 0; i < 200; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        ADD_FAILURE() << "the server ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        return -1;
      }
      std::this_thread::sleep_for(50ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  // Runs a second server process and waits for it to end.
  int runServerProgram() { return waitServer(spawnServer()); }

  std::string start() {
    return srv::findOrStart(kBin + "/ONL32NS.EXE", name, config);
  }

  // A resource file that places the target's memory otherwise than the
  // shipped one (10000 data words become 12000); its path, "" on failure.
  std::string otherResources() {
    std::string res;
    if (!plat::path::readFile(kBin + "/default.res", res)) return {};
    const auto dw = res.find("Name=DW\nNum=10000");
    if (dw == std::string::npos) return {};
    res.replace(dw, 18, "Name=DW\nNum=12000");
    const std::string other = (dir / "OTHER.RES").string();
    return plat::path::writeFileAtomic(other, res) ? other : std::string();
  }

  // Compiles target program text with the code generator against a device
  // description; the download file's path, or "" with the messages in `why`.
  std::string compile(const std::string& ddf, std::string& why, const char* program = kProgram) {
    auto h = plat::lib::load("CGLINK30.DLL", kBin);
    if (!h) {
      why = plat::lib::lastError();
      return {};
    }
    std::string text = (dir / "PROG.Q").string();
    std::ofstream(text) << program;
    std::vector<std::string> args = {kBin + "/cglink30.so", text, (dir / "PROG.LST").string(), ddf,
                                     (dir / "PROG.MVL").string(), (dir / "PROG.ERR").string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    auto link = plat::lib::symbolAs<link_advmain_t>(h, "link_advmain");
    CgAdvResult res{};
    int ok = link ? link(static_cast<int>(argv.size()), argv.data(), &res) : 0;
    plat::path::readFile(args[5], why);
    plat::lib::unload(h);
    return ok == 1 && res.errors == 0 ? args[4] : std::string();
  }
};

} // namespace
