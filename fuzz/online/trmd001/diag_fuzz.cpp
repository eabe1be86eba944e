// The diagnosis library's data from outside: the codes the runtime and the
// software PLC report (interface errors, look-out codes, dialog requests),
// the data points read through the runtime's function table, and its
// settings file TRMD001DLL.INI with the interface settings it reads. No
// crash, counters within their limit, the state one of those it can take.
//
// Input: pairs of bytes until a zero pair (an operation and its code), the
// rest split at the first zero byte into TRMD001DLL.INI and INTERFACE.INI.
#include "trmd001/diag_state.h"

#include "platform/profile.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

const std::uint8_t* g_values = nullptr;
std::size_t g_valueCount = 0;

// The runtime's table: data points come from the input.
int readValue(const char*, int index, void* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  for (int i = 0; i < size; ++i)
    static_cast<std::uint8_t*>(buffer)[i] = g_valueCount ? g_values[(std::size_t(index) + i) % g_valueCount] : 0;
  return index & 1;
}
int writeValue(const char*, int, const void*) { return 1; }
int g_mode = 0;
void setMode(int m) { g_mode = m; }
int getMode() { return g_mode; }
int settingsAction(int kind) { return kind; }

const std::string& folder() {
  static const std::string dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("trmd001_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d.string();
  }();
  return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trmd::DiagState s;
  // Dialogs run headless: the request ends at once.
  s.setDialogRunner([](trmd::DiagState& st) {
    char buf[8];
    st.readValue("E", 1, buf, sizeof buf);
    st.writeValue("A", 1, buf);
    st.setMode(st.getMode());
    return 300;
  });
  g_values = data;
  g_valueCount = size;
  std::size_t at = 0;
  for (; at + 1 < size && (data[at] || data[at + 1]); at += 2) {
    const int code = data[at + 1] | (data[at] & 0xF0) << 4;
    switch (data[at] & 7) {
    case 0: s.interfaceError(code); break;
    case 1: s.interfaceError(600 + code % 32); break;
    case 2: s.infoLookOut(code); break;
    case 3: s.callDialog(code % 4); break;
    case 4: {
      RuntimeFunctionTable t{std::uint32_t(code % 2 ? kRuntimeFunctionTableSize : code), &readValue, &writeValue,
                             &setMode, &getMode, &settingsAction};
      s.initFunctionTable(&t);
      break;
    }
    case 5: {
      char buf[16] = {};
      s.readValue(code & 1 ? "EX" : "E", code, buf, 1 + code % 16);
      break;
    }
    case 6: s.settingsAction(code % 4); break;
    default: s.resetShared(); break;
    }
    for (int n = 1; n <= 20; ++n)
      if (s.errorCounter(n) < 0 || s.errorCounter(n) > trmd::DiagState::kCounterLimit) __builtin_trap();
  }
  // The window's settings file and the interface settings it reads.
  at = std::min(size, at + 2);
  const std::string rest(reinterpret_cast<const char*>(data + at), size - at);
  const std::size_t cut = std::min(rest.find('\0'), rest.size());
  const std::string profile = folder() + "/TRMD001DLL.INI", interface = folder() + "/INTERFACE.INI";
  std::ofstream(profile, std::ios::binary | std::ios::trunc) << rest.substr(0, cut);
  std::ofstream(interface, std::ios::binary | std::ios::trunc) << rest.substr(std::min(cut + 1, rest.size()));
  namespace pf = plat::profile;
  (void)pf::getString(profile, "OPTIONS", "TOPMOST", "OFF");
  (void)pf::getInt(profile, "OPTIONS", "XPOS", 10);
  (void)pf::getInt(profile, "OPTIONS", "YPOS", 20);
  const long port = pf::getInt(interface, "SETTINGS", "PORT", 0);
  const std::string section = pf::getString(interface, "PORTS", std::to_string(port), "");
  if (!section.empty()) (void)pf::getString(interface, section, "DRIVER", "");
  (void)pf::getInt(interface, "SETTINGS", "IFACENUM", 1);
  (void)pf::getInt(interface, "SETTINGS", "CYCLETIME", 0);
  return 0;
}
