#pragma once
// Runs a piece of a test in a child process with a deadline: a fault that
// would make the code wait or read without end fails the test instead of
// hanging it. The child's answer is the text its function returns.
#include <csignal>
#include <functional>
#include <optional>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace testsupport {

// The text fn returned in the child, or nothing when the child did not end
// within deadlineMs (it is killed then) or ended without an answer.
inline std::optional<std::string> runInChild(const std::function<std::string()>& fn, int deadlineMs) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return std::nullopt;
  }
  if (pid == 0) {
    ::close(fds[0]);
    const std::string answer = fn() + "\n";
    std::size_t done = 0;
    while (done < answer.size()) {
      const ssize_t n = ::write(fds[1], answer.data() + done, answer.size() - done);
      if (n <= 0) break;
      done += std::size_t(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string got;
  bool ended = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, int(left.count())) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) {
      ended = true;
      break;
    }
    got.append(buf, std::size_t(n));
  }
  ::close(fds[0]);
  if (!ended) ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  if (!ended || got.empty() || got.back() != '\n') return std::nullopt;
  got.pop_back();
  return got;
}

} // namespace testsupport
