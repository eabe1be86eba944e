#pragma once
// Refusal lines of the target program text. A block whose target text could
// not be made (a formula or condition the formula parser refused) writes,
// in place of its code, one line that begins with kRefusalMark and says what
// was refused and why: the block, its text as typed and the parser's
// messages. The code generator reads the line as a comment; the writer keeps
// the texts of the lines it wrote (zcd::co_Refusals), and whoever compiles
// a text (the compile dialog) or writes one for the target (mdltool zcd)
// refuses a text that holds such a line, naming its texts. Header only and
// standard library only: the block helper library and the target dialogs
// use it too.
#include <string>
#include <string_view>
#include <vector>

namespace zcd {

inline constexpr std::string_view kRefusalMark = ";#err=";

struct Refusal {
  unsigned line = 0;    // 1-based line of the text
  std::string text;     // what follows the mark
};

// The refusal lines of a text, in order.
inline std::vector<Refusal> zcd_Refusals(std::string_view text) {
  std::vector<Refusal> out;
  unsigned line = 1;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = text.substr(at, end - at);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    if (l.substr(0, kRefusalMark.size()) == kRefusalMark) out.push_back({line, std::string(l.substr(kRefusalMark.size()))});
    if (end == text.size()) break;
    at = end + 1;
    ++line;
  }
  return out;
}

} // namespace zcd
