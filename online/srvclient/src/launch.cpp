#include "srvclient/launch.h"

#include "platform/endpoint.h"
#include "platform/paths.h"
#include "srvclient/client.h"
#include "srvclient/protocol.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

extern char** environ;

namespace srv {

namespace {

// The Linux program for a Windows program name: the exact file, else the same
// name without ".EXE", each looked up ignoring case.
std::string resolveProgram(const std::string& path) {
  std::string p = plat::path::resolveExisting(path);
  if (!p.empty()) return p;
  std::string ext = plat::path::toUpper(plat::path::extension(path));
  if (ext == "EXE") return plat::path::resolveExisting(plat::path::withExtension(path, ""));
  return {};
}

// Starts the program detached: a child starts it and ends at once, so the
// server is no child of this process and leaves no zombie here when it ends
// (its new parent reaps it). The server's process id, or -1.
pid_t startDetached(const std::string& program, char* const argv[]) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t middle = ::fork();
  if (middle < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return -1;
  }
  if (middle == 0) {
    // Only async-signal-safe calls between the fork and the exec.
    const pid_t server = ::fork();
    if (server == 0) {
      ::execve(program.c_str(), argv, environ);
      ::_exit(127);
    }
    (void)!::write(fds[1], &server, sizeof server);
    ::_exit(server > 0 ? 0 : 1);
  }
  ::close(fds[1]);
  pid_t server = -1;
  if (::read(fds[0], &server, sizeof server) != ssize_t(sizeof server)) server = -1;
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  return server;
}

} // namespace

std::string find(const std::string& windowClass, const std::string& serverName, const std::string& configPath) {
  if (serverName.empty() || configPath.empty()) return {};
  std::string ep = serverEndpoint(windowClass, serverTitle(serverName, configPath));
  return plat::ipc::exists(ep) ? ep : std::string();
}

std::string findOrStart(const std::string& programPath, const std::string& serverName,
                        const std::string& configPath, const StartOptions& opt) {
  std::string cls = serverClassFromPath(programPath);
  if (cls.empty() || serverName.empty() || configPath.empty()) return {};
  std::string ep = serverEndpoint(cls, serverTitle(serverName, configPath));
  if (plat::ipc::exists(ep)) return ep;
  std::string program = resolveProgram(programPath);
  if (program.empty()) return {};

  std::string a0 = program, a1 = "/n" + serverName, a2 = "/c" + configPath;
  std::vector<char*> argv{a0.data(), a1.data(), a2.data(), nullptr};
  // The server outlives this call and is no child of this process: a server
  // that ends while the starter runs leaves no zombie behind. SIGCHLD is left
  // as is.
  const pid_t pid = startDetached(program, argv.data());
  if (pid <= 0) return {};
  for (int i = 0; i < opt.polls; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(opt.pollMs));
    if (plat::ipc::exists(ep)) return ep;
    if (::kill(pid, 0) != 0 && errno == ESRCH) return {};  // it ended without an endpoint
  }
  return {};
}

void shutdown(const std::string& endpoint) {
  if (endpoint.empty() || !plat::ipc::exists(endpoint)) return;
  Client c(endpoint);
  c.command("CLOSE", "");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (plat::ipc::exists(endpoint)) {
    plat::ipc::Message m;
    m.msg = WM_CLOSE;
    plat::ipc::post(endpoint, m);
  }
}

} // namespace srv
