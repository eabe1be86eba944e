/*
 * Turns a source text, read from a file in 64 KiB chunks or held in memory, into tokens, one per
 * next() call. next() skips blanks, returns each line end as its own token, and dispatches on the
 * first character to helpers for names, bit suffixes and indices, numbers and comments. Reading
 * goes through peek and advance over buf_, and refillPeek loads the next chunk of the file. The
 * line count and the skip_ flag carry over between calls. skip_ is set by comments and bad tokens
 * and cleared at the next newline, so the rest of such a line yields no tokens. open or openMemory
 * must come before next.
 */
#include "scanner.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace cg {
namespace {

// Plain ASCII range tests, so the result does not depend on the C locale and bytes above 127 are
// never letters or digits.
bool isLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isHex(int c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// Digits of a number without its leading zeros.
size_t significantDigits(const std::string& digits) {
  // Example: "007" has its first non-zero at 2, giving 3 - 2 = 1. Both "000" and "" give 0.
  const size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? 0 : digits.size() - first;
}
// Size of the file buffer store_ that open allocates and each refill reads into.
constexpr size_t kChunk = 1 << 16;

// Whether a float text that lies beyond the double range is too large (and
// not too small): the decimal exponent of its first significant digit is
// positive. The text holds digits, an optional fraction and an optional
// exponent ("e" and an optional "-").
bool overflows(const std::string& text) {
  // Example: "12.5e400" has mantissa "12.5" and exponent 400; point 2 and first 0 give position 1,
  // and 401 > 0 means too large. In "0.001e-400" the first significant digit is at 4 and the point
  // at 1, giving position -3; -403 means too small.
  const size_t e = text.find_first_of("eE");
  const std::string mantissa = text.substr(0, e);
  long long exponent = 0;
  if (e != std::string::npos) {
    size_t i = e + 1;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative) ++i;
    for (; i < text.size(); ++i) {
      exponent = exponent * 10 + (text[i] - '0');
      // The clamp keeps a long run of exponent digits from overflowing the long long.
      if (exponent > 1000000000) exponent = 1000000000;  // far beyond any range
    }
    if (negative) exponent = -exponent;
  }
  const size_t point = std::min(mantissa.find('.'), mantissa.size());
  const size_t first = mantissa.find_first_of("123456789");
  // Without a non-zero digit the value is zero, which is never too large.
  if (first == std::string::npos) return false;  // zero
  // The decimal exponent of the first significant digit: digits before the point count down from
  // point - 1, and digits after it count -1, -2, and so on.
  const long long position = first < point ? static_cast<long long>(point - first) - 1
                                            : -static_cast<long long>(first - point);
  return exponent + position > 0;
}

}  // namespace

// Returns 9 when the file cannot be opened and 0 otherwise. close() runs first, so a file held
// from before is released. source_ later follows "#f=" comments, while path_ keeps the opened path
// for the read-error message.
int Scanner::open(const std::string& path) {
  close();
  f_ = std::fopen(path.c_str(), "rb");
  if (!f_) return 9;
  store_.resize(kChunk);
  buf_ = store_.data();
  pos_ = len_ = 0;
  eof_ = false;
  readError_ = false;
  source_ = path_ = path;
  line_ = 1;
  skip_ = false;
  return 0;
}

// buf_ points into the caller's text without owning it, so the text must outlive the scan. eof_ is
// set so that refillPeek never reads, and the end of the text is the end of input.
void Scanner::openMemory(std::string_view text, const std::string& name) {
  close();
  buf_ = text.data();
  pos_ = 0;
  len_ = text.size();
  eof_ = true;
  readError_ = false;
  source_ = path_ = name;
  line_ = 1;
  skip_ = false;
}

// shrink_to_fit gives the chunk buffer's memory back. eof_ makes later peeks report EOF until the
// scanner is opened again.
void Scanner::close() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
  store_.clear();
  store_.shrink_to_fit();
  buf_ = nullptr;
  pos_ = len_ = 0;
  eof_ = true;
}

// A zero-byte read means end of file or a failure; ferror tells them apart, and next() reports a
// failure once as message 15 with path_. The first byte is returned as unsigned char so that bytes
// above 127 never equal the negative EOF.
int Scanner::refillPeek() {
  if (eof_ || !f_) return EOF;
  size_t n = std::fread(store_.data(), 1, store_.size(), f_);
  if (n == 0) {
    eof_ = true;
    if (std::ferror(f_)) readError_ = true;
    return EOF;
  }
  buf_ = store_.data();
  pos_ = 0;
  len_ = n;
  return static_cast<unsigned char>(buf_[0]);
}

// Stops at the first character that is not part of a name and leaves it unread. s stays as it was
// when the very first character is not a name character.
void Scanner::collectName(std::string& s, bool underscore) {
  // The characters of the name within the buffer are taken in one piece;
  // a name running on past the buffer's end continues after the refill.
  for (;;) {
    const size_t start = pos_;
    while (pos_ < len_) {
      const int c = static_cast<unsigned char>(buf_[pos_]);
      if (!(isLetter(c) || isDigit(c) || (underscore && c == '_'))) break;
      ++pos_;
    }
    s.append(buf_ + start, pos_ - start);
    if (pos_ < len_) return;
    const int c = peek();  // refills
    if (!(isLetter(c) || isDigit(c) || (underscore && c == '_'))) return;
  }
}

// Reads an optional "." and one bit digit 0 to 7 into t.bit, which stays -1 when no "." follows.
// Example: after the name "E5", ".3" gives bit 3, while ".8" consumes the "." and returns false.
bool Scanner::varSuffix(Token& t) {
  t.bit = -1;
  if (peek() != '.') return true;
  advance();
  int c = peek();
  if (c >= '0' && c <= '7') {
    t.bit = c - '0';
    advance();
    return true;
  }
  // A "." without a bit digit drops the token; the character after the "."
  // is read as the start of the next token.
  return false;
}

// Moves the trailing decimal digits of the text into t.index. Example: "MW12" becomes text "MW"
// with index 12; "X" keeps its text with index 0.
void Scanner::splitIndex(Token& t) {
  size_t end = t.text.size(), start = end;
  while (start > 0 && isDigit(static_cast<unsigned char>(t.text[start - 1]))) --start;
  uint64_t idx = 0;
  for (size_t i = start; i < end; ++i) {
    idx = idx * 10 + static_cast<uint64_t>(t.text[i] - '0');
    // Holding idx just above the limit keeps idx * 10 from wrapping in 64 bits; the result is then
    // capped at 2147483647.
    if (idx > 0x7FFFFFFFull) idx = 0x7FFFFFFFull + 1;  // far beyond every area
  }
  t.index = static_cast<long>(idx > 0x7FFFFFFFull ? 0x7FFFFFFFull : idx);
  t.text.resize(start);
}

// On return pos_ rests on the newline, if any, so next() still yields T_NL and counts the line.
void Scanner::comment() {
  // The rest of the line is a comment; ";#f='name'" switches the source.
  skip_ = true;
  std::string_view body;
  std::string held;
  // Fast path: when the newline is already in the buffer, the body is viewed in place. Otherwise
  // it is copied character by character across refills into held.
  const void* nl = pos_ < len_ ? std::memchr(buf_ + pos_, '\n', len_ - pos_) : nullptr;
  if (nl) {
    // The whole comment lies in the buffer: looked at where it is.
    const size_t n = static_cast<size_t>(static_cast<const char*>(nl) - (buf_ + pos_));
    body = std::string_view(buf_ + pos_, n);
    pos_ += n;
  } else {
    for (int c = peek(); c != EOF && c != '\n'; c = peek()) {
      held.push_back(static_cast<char>(c));
      advance();
    }
    body = held;
  }
  // Drops the carriage return of a CRLF line ending.
  if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
  // The size of at least 6 is the "#f='" prefix, one name character and the closing quote.
  // Example: "#f='a.src'" has size 10, and substr(4, 5) gives "a.src".
  if (body.size() >= 6 && body.compare(0, 4, "#f='") == 0 && body.back() == '\'') {
    std::string name(body.substr(4, body.size() - 5));
    if (!name.empty()) {
      std::string prev = source_;
      // switch_ is called with the old and new source names before source_ changes.
      if (switch_) switch_(prev, name);
      source_ = name;
      // Set to 0 because the newline that ends this comment raises it to 1 for the new source's
      // first line.
      line_ = 0;
    }
  }
}

// first is the digit next() has already consumed. A leading 0 stands alone as the integer part, so
// "0.5" goes on to the fraction while "07" yields 0 and leaves 7 for the next call.
void Scanner::number(Token& t, int first) {
  std::string digits(1, static_cast<char>(first));
  uint64_t v = static_cast<uint64_t>(first - '0');
  bool overflow = false;
  if (first != '0') {
    for (int c = peek(); isDigit(c); c = peek()) {
      digits.push_back(static_cast<char>(c));
      if (!overflow) {
        v = v * 10 + static_cast<uint64_t>(c - '0');
        // Once v passes 32 bits it stops accumulating, but the digits are still read so that the
        // whole number is consumed.
        if (v > 0xFFFFFFFFull) overflow = true;
      }
      advance();
    }
  }
  int c = peek();
  if (c != '.' && c != 'E' && c != 'e') {
    t.code = T_INT;
    t.text = digits;
    if (overflow) {
      // A number beyond 32 bits is refused, not cut to its leading digits.
      msgs_.report(16, line_);
      v = 0xFFFFFFFFull;
    }
    t.num = static_cast<uint32_t>(v);
    return;
  }
  std::string text = digits;
  if (c == '.') {
    advance();
    text.push_back('.');
    if (!isDigit(peek())) {
      msgs_.report(11, line_);
      // A "." without fraction digits keeps the text, e.g. "12.", which is parsed below as 12
      // after the trailing "." is dropped.
      goto done;
    }
    for (c = peek(); isDigit(c); c = peek()) {
      text.push_back(static_cast<char>(c));
      advance();
    }
    c = peek();
  }
  if (c == 'E' || c == 'e') {
    advance();
    // The exponent is kept as "e", an optional "-", and digits; a "+" is consumed but not stored.
    std::string exp = "e";
    c = peek();
    if (c == '-') {
      exp.push_back('-');
      advance();
    } else if (c == '+') {
      advance();
    }
    if (!isDigit(peek())) {
      msgs_.report(12, line_);
      // The consumed "e" and sign are left out of text, so "1.5e" is read as 1.5 with message 12.
      goto done;
    }
    for (c = peek(); isDigit(c); c = peek()) {
      exp.push_back(static_cast<char>(c));
      advance();
    }
    text += exp;
  }
done:
  t.code = T_FLOAT;
  t.text = text;
  {
    double d = 0;
    std::string clean = text;
    if (!clean.empty() && clean.back() == '.') clean.pop_back();
    // std::from_chars parses in the general (fixed or exponent) form regardless of the C locale.
    auto r = std::from_chars(clean.data(), clean.data() + clean.size(), d);
    if (r.ec == std::errc::result_out_of_range)
      d = overflows(clean) ? HUGE_VAL : 0.0;  // too large: infinity; too small: 0
    else if (r.ec != std::errc())
      d = 0.0;
    t.dbl = d;
  }
}

// Clears the token, then loops until a token is formed; each continue goes back to blank skipping.
// t.line is the line where the token starts; for T_NL it is the line the newline ends.
int Scanner::next(Token& t) {
  t.text.clear();
  t.num = 0;
  t.dbl = 0;
  t.index = 0;
  t.bit = -1;
  for (;;) {
    // Blanks within the buffer: the indentation of a line eight at a time.
    uint64_t eight;
    while (pos_ + 8 <= len_ && (std::memcpy(&eight, buf_ + pos_, 8), eight == 0x2020202020202020ull)) pos_ += 8;
    while (pos_ < len_ && (buf_[pos_] == ' ' || buf_[pos_] == '\t' || buf_[pos_] == '\r')) ++pos_;
    int c = peek();
    t.line = line_;
    if (c == EOF) {
      if (readError_) {
        readError_ = false;
        msgs_.report(15, line_, path_);
      }
      t.code = T_EOF;
      return T_EOF;
    }
    // Blanks met just after a refill, which the buffered loops above did not reach.
    if (c == ' ' || c == '\t' || c == '\r') {
      advance();
      continue;
    }
    if (c == '\n') {
      advance();
      skip_ = false;
      ++line_;
      t.code = T_NL;
      return T_NL;
    }
    // The rest of a line after a comment or a refused token is consumed one character at a time.
    if (skip_) {
      advance();
      continue;
    }
    // c is consumed before dispatch, so every helper starts at the character after it.
    advance();
    switch (c) {
      case ';':
        comment();
        continue;
      case '&':
        collectName(t.text, true);
        // The match is case-sensitive. A lone "&" yields T_FUNC with empty text.
        if (t.text == "BEG") {
          t.code = T_BEGIN;
        } else if (t.text == "END") {
          t.code = T_END;
        } else {
          t.code = T_FUNC;
        }
        return t.code;
      case '#':
        collectName(t.text, true);
        // Example: "#MW10.2" collects "MW10", takes bit 2, then splits into text "MW" and index
        // 10. A dropped token does not set skip_, so scanning resumes right after the ".".
        if (!varSuffix(t)) {
          t.text.clear();
          continue;
        }
        splitIndex(t);
        t.code = T_DEFVAR;
        return t.code;
      case ':':
        skipBlanks();
        // Example: ": E5.1" gives text "E", index 5 and bit 1; underscores end this name. A ":"
        // not followed by a letter is a plain colon.
        if (isLetter(peek())) {
          collectName(t.text, false);
          if (!varSuffix(t)) {
            t.text.clear();
            continue;
          }
          splitIndex(t);
          t.code = T_VAR;
          return t.code;
        }
        t.code = T_COLON;
        return t.code;
      case '%': {
        skipBlanks();
        int d = peek();
        // The binary digits are kept as text with no value computed. Leading zeros do not count
        // toward the 32-digit limit.
        if (d == '0' || d == '1') {
          while (peek() == '0' || peek() == '1') t.text.push_back(static_cast<char>(get()));
          // More than 32 bits is refused, not cut to its low digits.
          if (significantDigits(t.text) > 32) msgs_.report(16, line_);
          t.code = T_BIN;
          return t.code;
        }
        if (isLetter(d)) {
          collectName(t.text, true);
          t.code = T_MARKE;
          return t.code;
        }
        // Any other character after "%" refuses the rest of the line.
        msgs_.report(17, line_);
        skip_ = true;
        continue;
      }
      case '$':
        skipBlanks();
        if (isHex(peek())) {
          while (isHex(peek())) t.text.push_back(static_cast<char>(get()));
          // The limit is 8 significant hex digits, i.e. 32 bits.
          if (significantDigits(t.text) > 8) msgs_.report(16, line_);
          t.code = T_HEX;
          return t.code;
        }
        msgs_.report(17, line_);
        skip_ = true;
        continue;
      case '>': {
        skipBlanks();
        // Only ">" followed by "S" and decimal digits forms a token; the value saturates at
        // 4294967295 with message 16.
        if (peek() == 'S') {
          advance();
          if (isDigit(peek())) {
            uint64_t v = 0;
            bool overflow = false;
            while (isDigit(peek())) {
              v = v * 10 + static_cast<uint64_t>(get() - '0');
              if (v > 0xFFFFFFFFull) {
                overflow = true;
                v = 0xFFFFFFFFull;
              }
            }
            if (overflow) msgs_.report(16, line_);
            t.num = static_cast<uint32_t>(v);
            t.code = T_NEWSCRIPT;
            return t.code;
          }
        }
        // An "S" without digits has already been consumed here.
        msgs_.report(16, line_);
        skip_ = true;
        continue;
      }
      case '@': {
        std::string w;
        while (isLetter(peek())) w.push_back(static_cast<char>(std::toupper(get())));
        if (w == "READBINFILE") {
          t.code = T_READBIN;
          return t.code;
        }
        msgs_.report(58, line_, w);
        skip_ = true;
        continue;
      }
      case '"': {
        for (int d = peek(); d != '"' && d != '\n' && d != EOF; d = peek()) {
          t.text.push_back(static_cast<char>(d));
          advance();
        }
        // The newline of an unterminated string is left unread so that the next call returns T_NL.
        if (peek() == '"') {
          advance();
        } else {
          if (!t.text.empty() && t.text.back() == '\r') t.text.pop_back();
          msgs_.report(13, line_);
        }
        t.code = T_STRING;
        return t.code;
      }
      case '\'': {
        for (int d = peek(); d != '\'' && d != '\n' && d != EOF; d = peek()) {
          t.text.push_back(static_cast<char>(d));
          advance();
        }
        // An unterminated quoted text is returned without a message.
        if (peek() == '\'')
          advance();
        else if (!t.text.empty() && t.text.back() == '\r')
          t.text.pop_back();
        t.code = T_FILEDATA;
        return t.code;
      }
      case '(':
      case ')':
      case '=':
      case ',':
      case '-':
        // The token code of these characters is the character itself.
        t.code = c;
        return c;
      default:
        break;
    }
    if (isDigit(c)) {
      number(t, c);
      return t.code;
    }
    if (isLetter(c) || c == '_') {
      // A label: everything up to ":" or the line end; its text is dropped.
      for (int d = peek(); d != ':' && d != '\n' && d != EOF; d = peek()) advance();
      t.code = T_ID;
      return t.code;
    }
    // Any other character is reported and dropped, and scanning continues on the same line.
    msgs_.reportChar(14, line_, static_cast<char>(c));
  }
}

}  // namespace cg
