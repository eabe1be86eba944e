// Language strings: the language library's, else the built-in English table.
#include "shell/resources.h"
#include "dialogkit/format.h"
#include "obeltool/mstrbuf.h"
#include "platform/library.h"
#include "shell/builtin_strings.h"
#include <algorithm>
#include <cstring>
#include <vector>

namespace shell {

void* languageModule();   // binding.cpp

void* res_GetModule() { return languageModule(); }

const char* res_BuiltinString(unsigned id) { return builtinString(id); }

// Asks the loaded language library first. Its export fills a 256-byte buffer and returns the
// text's length. A length that fills the buffer and is under 1 << 20 gets one retry with length +
// 1 bytes. The built-in table is used only when no language library is loaded, so a library
// without the export or without the id gives no text. Id 0 is never looked up.
std::optional<std::string> res_String(unsigned id) {
  if (id == 0) return std::nullopt;
  if (void* module = res_GetModule()) {
    auto fn = plat::lib::symbolAs<kit::LoadResStringFn>(module, kLanguageStringExport);
    if (!fn) return std::nullopt;
    std::vector<char> buf(256);
    int n = fn(id, buf.data(), int(buf.size()));
    if (n >= int(buf.size()) && n < (1 << 20)) {
      buf.assign(std::size_t(n) + 1, 0);
      n = fn(id, buf.data(), int(buf.size()));
    }
    // 0: the language library has no such text.
    if (n <= 0) return std::nullopt;
    // Ends the text inside the buffer even when the export filled it to the last byte, for example
    // a length of 1 << 20 or more left in the 256-byte buffer.
    buf.back() = 0;
    return std::string(buf.data());
  }
  if (const char* s = res_BuiltinString(id)) return std::string(s);
  return std::nullopt;
}

// Copies at most size - 1 bytes and returns the count copied, so a 300-character text with size
// 100 gives 99. The buffer is emptied first, so every early return past the size check leaves an
// empty string.
int res_LoadString(unsigned id, char* buffer, int size) {
  if (!buffer || size < 1) return 0;
  buffer[0] = 0;
  if (id == 0) return 0;
  auto s = res_String(id);
  if (!s) return 0;
  std::size_t n = std::min<std::size_t>(s->size(), std::size_t(size - 1));
  std::memcpy(buffer, s->data(), n);
  buffer[n] = 0;
  return int(n);
}

int res_FormatString(std::string& out, unsigned id, long value) {
  out.clear();
  if (id == 0) return 0;
  auto s = res_String(id);
  // The value goes to the formatter as an int, as its only argument. out stays empty when the id
  // has no text.
  if (s && !s->empty()) out = kit::formatChecked(*s, {int(value)});
  return 0;
}

// Null buffers and buffers with null text sort before any text. The strcmp result is reduced to
// -1, 0 or 1.
int msb_Compare(const MStrBuf* a, const MStrBuf* b) {
  const char* x = a ? a->text : nullptr;
  const char* y = b ? b->text : nullptr;
  if (!x && !y) return 0;
  if (!x) return -1;
  if (!y) return 1;
  int c = std::strcmp(x, y);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int msb_LoadString(MStrBuf* b, unsigned id) {
  if (!b) return 0;
  // The old contents are freed before the lookup, so a missing id leaves b empty and returns 0.
  msb::Free(b);
  auto s = res_String(id);
  if (!s) return 0;
  return msb::FromString(b, *s);
}

int sys_EnumRegistryValues(const char*, const char*, void*) { return 0; }

int sys_GetAtomName(MStrBuf* b, const std::string& endpointText) {
  if (!b) return 0;
  msb::Free(b);
  return endpointText.empty() ? 0 : msb::FromString(b, endpointText);
}

} // namespace shell
