// RefusedLine(line, kind, vector, text, aux, out): the refusal line of a
// formula or condition block whose text the formula parser did not turn into
// target program text (its generator answered 0): the line that the block
// writes into the target program text in place of its code, so that the text
// is refused with the block and the parser's reason (zcdwriter/refusal.h).
//
// kind names the block: 1 ASSIGN (text: the target variable in bytes 0-9,
// the formula from byte 10), 2 COMPARE, 3 RESET, 4 STOP (text: the
// condition, zero-terminated). The line goes into line (room for
// kRefusedLineSize bytes, the terminator included): the mark, the block's
// name, its text as typed and the parser's messages ("ASSIGN VAR1 = 1+*2:
// Error:   Invalid syntax. (Help: Press F1)"). The messages are those of the
// parser's check of the same text (ParseFormel or ParseCondition of
// EXPRPARSER.DLL with the block's vector and aux words); when the check finds
// nothing (the generator failed for another reason, such as its file) or the
// parser cannot be had, the line says that no target text could be made.
// *out = 1 when a line was written; an unknown kind writes nothing.
#include "exprparser/exprparser.h"
#include "platform/export.h"
#include "platform/library.h"
#include "zcdwriter/refusal.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kRefusedLineSize = 512;

// This library's own folder, where EXPRPARSER.DLL lies beside it.
std::string ownFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&ownFolder), &info) || !info.dli_fname) return {};
  std::string path = info.dli_fname;
  const std::size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// The parser's messages of a check of the text, joined on one line (the
// "Checking" line left out); "" when there are none.
std::string parserMessages(const std::string& text, bool formula, std::int16_t* aux, const double* vector) {
  plat::lib::Handle h = plat::lib::load("EXPRPARSER.DLL", ownFolder());
  if (!h) return {};
  std::string out;
  auto formel = plat::lib::symbolAs<ParseFormelFn>(h, "ParseFormel");
  auto condition = plat::lib::symbolAs<ParseConditionFn>(h, "ParseCondition");
  auto getError = plat::lib::symbolAs<GetErrorTextFn>(h, "GetErrorText");
  auto freeError = plat::lib::symbolAs<FreeErrorTextFn>(h, "FreeErrorText");
  std::int16_t scratch[8] = {};
  if (aux) std::memcpy(scratch, aux, sizeof scratch);
  if (formel && condition && getError && freeError &&
      (formula ? formel(text.c_str(), scratch, vector) : condition(text.c_str(), scratch, vector)) == 0) {
    char* all = getError();
    std::string messages = all ? all : "";
    freeError(&all);
    std::size_t at = 0;
    bool first = true;
    while (at <= messages.size()) {
      std::size_t end = messages.find('\n', at);
      if (end == std::string::npos) end = messages.size();
      std::string piece = messages.substr(at, end - at);
      // The first entry of every check names the text ("Checking: ...").
      if (!first && !piece.empty()) out += (out.empty() || out.back() == ' ' ? "" : " ") + piece;
      first = false;
      at = end + 1;
    }
  }
  plat::lib::unload(h);
  return out;
}

} // namespace

ZERLO_EXPORT void RefusedLine(char* lineOut, std::int16_t* kind, double* vector, void* textIn, std::int16_t* aux,
                              std::int16_t* out) {
  static const char* const kNames[] = {"", "ASSIGN", "COMPARE", "RESET", "STOP"};
  const int k = kind ? *kind : 0;
  if (!lineOut || !textIn || k < 1 || k > 4) return;
  const char* text = static_cast<const char*>(textIn);
  const bool formula = k == 1;
  std::string shown, checked;
  if (formula) {
    const std::string target(text, strnlen(text, 10));
    const std::string expression(text + 10, strnlen(text + 10, 70));
    shown = target + " = " + expression;
    checked = target + "=" + expression;
  } else {
    checked = shown = std::string(text, strnlen(text, 80));
  }
  std::string why = parserMessages(checked, formula, aux, vector);
  if (why.empty()) why = "no target program text could be made for it.";
  std::string line = std::string(zcd::kRefusalMark) + kNames[k] + " " + shown + ": " + why;
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  line.resize(std::min(line.size(), kRefusedLineSize - 1));
  std::memcpy(lineOut, line.c_str(), line.size() + 1);
  if (out) *out = 1;
}
