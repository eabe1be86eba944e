#pragma once
// A shell command run for a test: its exit code and everything it printed
// (the command decides where stderr goes; "2>&1" takes it in).
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zerlotest {

struct CommandOutput {
  int rc = -1;      // the exit code; -1 when the command could not be run
  std::string out;  // what it printed
};

inline CommandOutput runCommand(const std::string& command) {
  CommandOutput r;
  FILE* p = ::popen((command + "; echo \"rc=$?\"").c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
  ::pclose(p);
  const std::size_t at = r.out.rfind("rc=");
  if (at != std::string::npos) {
    r.rc = std::atoi(r.out.c_str() + at + 3);
    r.out.erase(at);
  }
  return r;
}

} // namespace zerlotest
