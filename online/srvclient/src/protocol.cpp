#include "srvclient/protocol.h"
#include "platform/paths.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace srv {

int modeOfKeyword(std::string_view key) {
  // Binary search over the sorted table, plain byte comparison.
  int lo = 0, hi = static_cast<int>(std::size(kModeTable)) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = key.compare(kModeTable[mid].keyword);
    if (c == 0) return kModeTable[mid].mode;
    if (c < 0) hi = mid - 1; else lo = mid + 1;
  }
  return 0;
}

std::string serverTitle(const std::string& serverName, const std::string& configPath) {
  // The folder as it is on disk: matched ignoring case (a path of the
  // settings may be upper-cased), then with its links resolved.
  const std::string dir = plat::path::dirName(plat::path::normalize(configPath));
  std::string folder = dir.empty() ? std::string(".") : dir;
  if (std::string onDisk = plat::path::resolveExisting(folder); !onDisk.empty()) folder = onDisk;
  char real[PATH_MAX];
  std::string key = ::realpath(folder.c_str(), real) ? std::string(real) : plat::path::normalize(folder);
  std::uint64_t h = 1469598103934665603ull;   // FNV-1a
  for (unsigned char c : key) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char tag[17];
  std::snprintf(tag, sizeof tag, "%016llX", static_cast<unsigned long long>(h));
  return serverName + "@" + tag;
}

const char* keywordOfMode(int mode) {
  for (const auto& r : kModeTable)
    if (r.mode == mode) return r.keyword;
  return nullptr;
}

std::string serverClassFromPath(std::string_view path) {
  auto cut = path.find_last_of("\\/:");
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string ext = plat::path::toUpper(name.substr(dot + 1));
    if (ext == "EXE" || ext == "DLL") name = name.substr(0, dot);
  }
  return std::string(name);
}

} // namespace srv
