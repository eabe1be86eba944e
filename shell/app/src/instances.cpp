// Instance numbers and the messages between instances, over the platform's
// named endpoints.
#include "zerloapp/instances.h"

#include "dialogkit/helpmessage.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <strings.h>

namespace zapp {

// The endpoint name of instance n is built from kFrameClass and n in decimal; the same name is
// used to create the endpoint, to query it and to post to it.
std::string instanceEndpointName(int n) {
  return plat::ipc::endpointName(kFrameClass, std::to_string(n));
}

// Gives no answer when the message is not a help request, so the caller goes on to the instance
// protocol; otherwise the answer tells whether the help was shown.
std::optional<plat::ipc::Answer> inst_OnHelpMessage(const plat::ipc::Message& m) {
  const auto request = kit::helpRequestOf(m);
  if (!request) return std::nullopt;
  plat::ipc::Answer a;
  a.result = plat::ui::help(*request) ? kit::kHelpShown : kit::kHelpExplained;
  return a;
}

bool inst_SheetSizeAllowed(int width, int height) {
  // Each size is also accepted with width and height swapped: 1770 by 2500 passes as well as 2500
  // by 1770.
  static constexpr int kSizes[][2] = {{2500, 1770}, {1600, 1130}, {1250, 885}};
  for (const auto& s : kSizes)
    if ((width == s[0] && height == s[1]) || (width == s[1] && height == s[0])) return true;
  return false;
}

bool inst_IsProtocolMessage(std::uint32_t msg, std::int64_t wParam, std::int64_t lParam) {
  // A stop request or interface notice with any nonzero wParam or lParam is refused.
  if (msg == kStopRequest || msg == kInterfaceChanged) return wParam == 0 && lParam == 0;
  if (msg != kInstanceQuery) return false;
  switch (wParam) {
  case 0: case 1: case 1000: return true;
  case 1001:
    // lParam holds the width in bits 16..31 and the height in bits 0..15, so 2500 by 1770 is (2500
    // << 16) | 1770; values outside 0..0xFFFFFFFF are refused before they are unpacked.
    return lParam >= 0 && lParam <= 0xFFFFFFFF &&
           inst_SheetSizeAllowed(int((lParam >> 16) & 0xFFFF), int(lParam & 0xFFFF));
  default: return false;
  }
}

std::unique_ptr<plat::ipc::Endpoint> app_AssignInstanceNumber(int& number, plat::ipc::Endpoint::Handler handler) {
  // The number stays 0, and nullptr is returned, when no endpoint from 1 to kMaxInstances can be
  // created.
  number = 0;
  for (int n = 1; n <= kMaxInstances; ++n) {
    if (auto ep = plat::ipc::Endpoint::create(instanceEndpointName(n), handler)) {
      number = n;
      return ep;
    }
  }
  return nullptr;
}

std::vector<int> otherInstances(int self) {
  std::vector<int> out;
  const std::string prefix = std::string(kFrameClass) + "|";
  for (const auto& [id, name] : plat::ipc::liveEndpoints()) {
    (void)id;
    // The prefix is compared without regard to case, and at least one character must follow it.
    if (name.size() <= prefix.size() || strncasecmp(name.c_str(), prefix.c_str(), prefix.size()) != 0) continue;
    const std::string rest = name.substr(prefix.size());
    // Only one or two digits may follow, so stoi gets a small number; "7" and "07" both give 7,
    // and the sort and unique below leave it once.
    if (rest.empty() || rest.size() > 2 || !std::all_of(rest.begin(), rest.end(), ::isdigit)) continue;
    const int n = std::stoi(rest);
    if (n >= 1 && n <= kMaxInstances && n != self) out.push_back(n);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

namespace {
// An instance that does not answer within the time-out gives an empty optional.
std::optional<plat::ipc::Answer> query(int n, std::int64_t w, int timeoutMs = 2000) {
  plat::ipc::Message m;
  m.msg = kInstanceQuery;
  m.wParam = w;
  return plat::ipc::send(instanceEndpointName(n), m, timeoutMs);
}
} // namespace

void inst_BroadcastToInstances(int self, std::uint32_t msg, std::int64_t w, std::int64_t l) {
  for (int n : otherInstances(self)) {
    // A message goes only to instances that answer query 0 with a number from 1 to kMaxInstances.
    auto a = query(n, 0);
    if (!a || a->result < 1 || a->result > kMaxInstances) continue;
    plat::ipc::Message m;
    m.msg = msg;
    m.wParam = w;
    m.lParam = l;
    plat::ipc::post(instanceEndpointName(n), m);
  }
}

bool inst_FindFileInOtherInstance(int self, const std::string& path) {
  // Compared as the files they name: "bin/../PROJECT/X.MDL" is PROJECT/X.MDL.
  auto spelled = [](const std::string& p) { return std::filesystem::path(p).lexically_normal().string(); };
  const std::string wanted = spelled(path);
  for (int n : otherInstances(self)) {
    auto a = query(n, 1);
    // An instance with no project path answers 0 and an empty text, and is skipped.
    if (!a || a->result == 0 || a->text.empty()) continue;
    if (strcasecmp(spelled(a->text).c_str(), wanted.c_str()) == 0) return true;
  }
  return false;
}

} // namespace zapp

#include <mutex>

namespace zapp {
namespace {
// The lock lets the path be set and read from different threads.
std::mutex g_pathMutex;
std::string g_path;
} // namespace
void inst_SetProjectPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_pathMutex);
  g_path = path;
}
// The path is returned as a copy, so nothing refers to g_path after the lock is released.
std::string inst_ProjectPath() {
  std::lock_guard<std::mutex> lock(g_pathMutex);
  return g_path;
}
} // namespace zapp
