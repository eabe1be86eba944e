/*
 * Fills a template's placeholders one at a time. formatChecked scans for '%', reads flags, width,
 * precision and length letters into a Spec, and hands the next argument to a converter only when
 * the variant holds the placeholder's type. The converters build digits with std::to_string and
 * std::to_chars, which ignore the locale, and pad applies the width. utf8Prefix and copyBounded
 * cut texts at character boundaries for fixed C buffers.
 */
#include "dialogkit/format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kit {

namespace {

constexpr int kMaxField = 1024;

struct Spec {
  bool left = false, plus = false, space = false, zero = false, alt = false;
  // -1 marks a width or precision that the placeholder does not give.
  int width = -1, precision = -1;
  char conv = 0;
};

// Pads a converted value to the width (zeros after the sign for numbers).
std::string pad(std::string body, const Spec& sp, bool numeric) {
  // The '-' flag wins over '0'. Zeros go after a sign and after a "0x" prefix: "-42" at width 6
  // gives "-00042", and "0x1f" gives "0x001f".
  if (sp.width < 0 || int(body.size()) >= sp.width) return body;
  std::size_t fill = std::size_t(sp.width) - body.size();
  if (sp.left) return body + std::string(fill, ' ');
  if (numeric && sp.zero) {
    std::size_t at = 0;
    if (!body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) at = 1;
    if (body.size() > at + 1 && body[at] == '0' && (body[at + 1] == 'x' || body[at + 1] == 'X')) at += 2;
    return body.insert(at, fill, '0');
  }
  return std::string(fill, ' ') + body;
}

std::string signed_(long long v, const Spec& sp) {
  // The magnitude is taken as unsigned, so the most negative int still gets its digits.
  std::string digits = std::to_string(v < 0 ? -(unsigned long long)v : (unsigned long long)v);
  if (sp.precision >= 0 && int(digits.size()) < sp.precision) digits.insert(0, sp.precision - digits.size(), '0');
  // A precision of 0 with the value 0 gives no digits, only a sign if one is asked for.
  if (sp.precision == 0 && v == 0) digits.clear();
  std::string sign = v < 0 ? "-" : sp.plus ? "+" : sp.space ? " " : "";
  Spec s2 = sp;
  // With a precision given, the width is filled with blanks, not zeros.
  if (sp.precision >= 0) s2.zero = false;
  return pad(sign + digits, s2, true);
}

std::string unsigned_(unsigned v, const Spec& sp) {
  char buf[32];
  int base = sp.conv == 'u' ? 10 : 16;
  auto r = std::to_chars(buf, buf + sizeof buf, v, base);
  std::string digits(buf, r.ptr);
  if (sp.conv == 'X')
    for (char& c : digits) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (sp.precision >= 0 && int(digits.size()) < sp.precision) digits.insert(0, sp.precision - digits.size(), '0');
  if (sp.precision == 0 && v == 0) digits.clear();
  std::string prefix = (sp.alt && base == 16 && v != 0) ? (sp.conv == 'X' ? "0X" : "0x") : "";
  Spec s2 = sp;
  if (sp.precision >= 0) s2.zero = false;
  return pad(prefix + digits, s2, true);
}

std::string double_(double v, const Spec& sp) {
  // The room covers a sign, the up to 309 integer digits of a double, the point and up to 1024
  // decimals.
  char buf[kMaxField + 400];
  int prec = sp.precision < 0 ? 6 : sp.precision;
  std::string body;
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, prec);
  if (r.ec != std::errc()) body = v < 0 ? "-inf" : "inf";
  else body.assign(buf, r.ptr);
  // '#' with precision 0 keeps the point: 3.0 under "%#.0f" gives "3.".
  if (sp.alt && prec == 0) body += '.';
  if (!body.empty() && body[0] != '-') body.insert(0, sp.plus ? "+" : sp.space ? " " : "");
  // Non-finite values such as "inf" are padded with blanks, never with zeros.
  return pad(body, sp, std::isfinite(v));
}

} // namespace

std::string formatChecked(std::string_view t, const std::vector<FormatArg>& args) {
  std::string out;
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < t.size()) {
    char c = t[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < t.size() && t[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    // Parse the placeholder.
    std::size_t start = i++;
    Spec sp;
    for (; i < t.size(); ++i) {
      char f = t[i];
      if (f == '-') sp.left = true;
      else if (f == '+') sp.plus = true;
      else if (f == ' ') sp.space = true;
      else if (f == '0') sp.zero = true;
      else if (f == '#') sp.alt = true;
      else break;
    }
    bool bad = false;
    // Digits are still consumed after the value passes 1024, but accumulation stops, so it cannot
    // overflow. "%99999s" stops at 10000, is marked bad and stays literal.
    auto number = [&](int& into) {
      into = 0;
      bool any = false;
      while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        any = true;
        if (into <= kMaxField) into = into * 10 + (t[i] - '0');
        ++i;
      }
      if (into > kMaxField) bad = true;
      return any;
    };
    // A '.' with no digits leaves precision 0.
    if (!number(sp.width)) sp.width = -1;
    if (i < t.size() && t[i] == '.') {
      ++i;
      number(sp.precision);
    }
    while (i < t.size() && (t[i] == 'l' || t[i] == 'h')) ++i;
    // A placeholder cut off by the template's end is copied as written and ends the scan; a lone
    // trailing '%' also goes this way.
    if (i >= t.size()) {
      out.append(t.substr(start));
      break;
    }
    sp.conv = t[i++];
    std::string_view literal = t.substr(start, i - start);
    // next advances only when a placeholder uses the argument. "%d %s" with {"a"} gives "%d a":
    // the text does not match %d, so it fills %s.
    const FormatArg* arg = next < args.size() ? &args[next] : nullptr;
    std::string piece;
    bool used = false;
    if (!bad && arg) {
      const auto& v = arg->value();
      switch (sp.conv) {
        case 's':
          if (auto* s = std::get_if<std::string>(&v)) {
            std::string text = *s;
            // The precision cuts a text to at most that many bytes before padding.
            if (sp.precision >= 0 && int(text.size()) > sp.precision) text.resize(std::size_t(sp.precision));
            piece = pad(text, sp, false);
            used = true;
          }
          break;
        case 'u': case 'x': case 'X':
          if (auto* u = std::get_if<unsigned>(&v)) { piece = unsigned_(*u, sp); used = true; }
          break;
        case 'd': case 'i':
          if (auto* d = std::get_if<int>(&v)) { piece = signed_(*d, sp); used = true; }
          break;
        case 'f':
          if (auto* d = std::get_if<double>(&v)) { piece = double_(*d, sp); used = true; }
          break;
        default:
          break;
      }
    }
    if (used) {
      out += piece;
      ++next;
    } else {
      out.append(literal);
    }
  }
  return out;
}

std::size_t utf8Prefix(std::string_view s, std::size_t max) {
  if (s.size() <= max) return s.size();
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  auto continuation = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
  // A limit that falls on a byte which is no continuation byte already lies between characters.
  if (!continuation(max)) return max;
  // The lead byte of the character the limit falls into (at most three back).
  std::size_t lead = max;
  while (lead > 0 && max - lead < 3 && continuation(lead)) --lead;
  const unsigned char b = byte(lead);
  const std::size_t length = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  // With no lead byte found, a character that ends within the limit, or one cut short by the end
  // of s, the limit itself is the answer. For "aé" (61 C3 A9) with max 2, the lead is at 1 with
  // length 2, so 1 is returned.
  if (length == 0 || lead + length <= max || lead + length > s.size()) return max;
  for (std::size_t i = lead + 1; i < lead + length; ++i)
    if (!continuation(i)) return max;
  return lead;
}

void copyBounded(char* dst, std::string_view s, std::size_t max) {
  if (!dst) return;
  const std::size_t n = utf8Prefix(s, max);
  // n is at most max, so the zero at dst[n] fits in the max + 1 bytes; the copy is skipped for an
  // empty prefix.
  if (n) std::memcpy(dst, s.data(), n);
  dst[n] = '\0';
}

} // namespace kit
