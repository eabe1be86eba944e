// Conversions between the PC's values and a target's byte order, for the two
// byte orders; the exported libraries forward to these.
#include "msgconv/mc01_table.h"
#include "platform/numtext.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <cctype>
#include <string>

namespace mc01 {
namespace {

// Reads an unsigned value of n bytes (1..8) in the given order.
template <bool Big> uint64_t load(const unsigned char* p, int n) {
  // Big order reads the first byte as the most significant. For bytes 12 34, big gives 0x1234 and
  // little gives 0x3412.
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) {
    int idx = Big ? i : n - 1 - i;
    v = (v << 8) | p[idx];
  }
  return v;
}

// This is the mirror of load; bits above n bytes are dropped. With v=0x1234 and n=2, big writes 12
// 34 and little writes 34 12.
template <bool Big> void store(uint64_t v, unsigned char* p, int n) {
  for (int i = 0; i < n; ++i) {
    int idx = Big ? n - 1 - i : i;
    p[idx] = static_cast<unsigned char>(v & 0xFF);
    v >>= 8;
  }
}

double version() { return kVersion; }

template <bool Big> int binToLong(const unsigned char* bin, int count, uint32_t* value) {
  // count is the length of the caller's buffer; only its first 4 bytes are read.
  if (!bin || !value || count < 4) return 0;
  *value = static_cast<uint32_t>(load<Big>(bin, 4));
  return 1;
}

template <bool Big> int binToWord(const unsigned char* bin, int count, uint16_t* value) {
  if (!bin || !value || count < 2) return 0;
  *value = static_cast<uint16_t>(load<Big>(bin, 2));
  return 1;
}

template <bool Big> int binToFloat(const unsigned char* bin, int count, float* value) {
  if (!bin || !value || count < 4) return 0;
  uint32_t raw = static_cast<uint32_t>(load<Big>(bin, 4));
  // The 4 bytes are taken as the float's bit pattern, with no numeric conversion.
  std::memcpy(value, &raw, 4);
  return 1;
}

// Copying stops at a NUL, at count bytes, or at capacity-1 characters, and the text is always
// terminated. A cut text still returns 1, and a capacity of 1 gives "".
int binToString(const unsigned char* bin, int count, char* text, int capacity) {
  if (!bin || !text || count < 0 || capacity < 1) return 0;
  int n = 0;
  while (n < count && n < capacity - 1 && bin[n] != 0) {
    text[n] = static_cast<char>(bin[n]);
    ++n;
  }
  text[n] = 0;
  return 1;
}

template <bool Big> int longToBin(uint32_t value, unsigned char* bin, int count) {
  if (!bin || count < 4) return 0;
  store<Big>(value, bin, 4);
  return 1;
}

template <bool Big> int wordToBin(uint16_t value, unsigned char* bin, int count) {
  if (!bin || count < 2) return 0;
  store<Big>(value, bin, 2);
  return 1;
}

template <bool Big> int floatToBin(float value, unsigned char* bin, int count) {
  if (!bin || count < 4) return 0;
  uint32_t raw;
  std::memcpy(&raw, &value, 4);
  store<Big>(raw, bin, 4);
  return 1;
}

int stringToBin(const char* text, int textSize, unsigned char* bin, int binSize) {
  if (!text || !bin || textSize < 0 || binSize < 1) return 0;
  int n = 0;
  while (n < textSize && text[n] != 0) ++n;
  // The text plus its terminator must fit. For "AB" with binSize 4 the result is 41 42 00 00; with
  // binSize 2 the call returns 0 and nothing is written.
  if (n + 1 > binSize) return 0;
  std::memcpy(bin, text, static_cast<size_t>(n));
  std::memset(bin + n, 0, static_cast<size_t>(binSize - n));
  return 1;
}

// Only the last letter of the area name decides, in either case: "xf" and "XF" both qualify.
bool isFloatArea(const char* area) {
  if (!area) return false;
  size_t n = std::strlen(area);
  return n > 0 && std::toupper(static_cast<unsigned char>(area[n - 1])) == 'F';
}

// A whole text as a finite number: digits with a point (never a comma,
// whatever the locale), an exponent, blanks around it. Infinity, NaN and
// values beyond the double range are no values.
bool parseDouble(const char* s, double& out) {
  double v = 0;
  if (!plat::num::parseDouble(s, v) || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// An integer text: optional sign, decimal digits or 0x and hex digits.
// Negative values reach down to the smallest 64-bit value, positive ones up
// to the largest unsigned one (elements take unsigned values too).
bool parseInteger(const char* s, int64_t& out) {
  while (std::isspace(static_cast<unsigned char>(*s))) ++s;
  bool neg = false;
  if (*s == '+' || *s == '-') { neg = *s == '-'; ++s; }
  int base = 10;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) { base = 16; s += 2; }
  // At least one digit must follow the sign or the "0x", so "-" and "0x" on their own are refused.
  // A hex letter in decimal text passes here but stops the loop and fails at the end check.
  if (!std::isxdigit(static_cast<unsigned char>(*s))) return false;
  uint64_t v = 0;
  int n = 0;
  for (; *s; ++s, ++n) {
    int c = static_cast<unsigned char>(*s);
    int d;
    if (std::isdigit(c)) d = c - '0';
    else if (base == 16 && std::isxdigit(c)) d = std::toupper(c) - 'A' + 10;
    else break;
    // The overflow test runs before the multiplication, so a value above UINT64_MAX is refused
    // instead of wrapping.
    if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  while (std::isspace(static_cast<unsigned char>(*s))) ++s;
  if (*s != 0) return false;
  if (neg) {
    constexpr uint64_t kMostNegative = uint64_t(1) << 63;  // the magnitude of INT64_MIN
    if (v > kMostNegative) return false;
    // INT64_MIN is set directly because negating 2^63 as an int64_t would overflow.
    out = v == kMostNegative ? INT64_MIN : -static_cast<int64_t>(v);
  } else {
    // Values above INT64_MAX keep their bit pattern, so "0xFFFFFFFFFFFFFFFF" becomes -1, which
    // store writes as eight FF bytes.
    out = static_cast<int64_t>(v);
  }
  return true;
}

// The range runs from the signed minimum to the unsigned maximum of the size: for 1 byte,
// -128..255. Both "255" and "-1" therefore store FF.
bool fitsIn(int64_t v, uint32_t size) {
  if (size >= 8) return true;
  int64_t lo = -(int64_t(1) << (size * 8 - 1));
  int64_t hi = (int64_t(1) << (size * 8)) - 1;  // unsigned values are taken too
  return v >= lo && v <= hi;
}

template <bool Big> int convertStringToBin(MC01_VariableRef* ref, const char* value) {
  if (!ref || !value || !ref->buffer || ref->size == 0) return 0;
  const uint32_t size = ref->size;
  // A float area is converted as a number only at 4 or 8 bytes. Any other size falls through to
  // the integer or text branches.
  if (isFloatArea(ref->area) && (size == 4 || size == 8)) {
    double d;
    if (!parseDouble(value, d)) return 0;
    // A value beyond the float range would become infinity: refused.
    if (size == 4 && std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return 0;
    if (size == 4) return floatToBin<Big>(static_cast<float>(d), ref->buffer, 4);
    uint64_t raw;
    std::memcpy(&raw, &d, 8);
    store<Big>(raw, ref->buffer, 8);
    return 1;
  }
  if (size == 1 || size == 2 || size == 4 || size == 8) {
    int64_t v;
    if (!parseInteger(value, v) || !fitsIn(v, size)) return 0;
    store<Big>(static_cast<uint64_t>(v), ref->buffer, static_cast<int>(size));
    return 1;
  }
  // Every other size takes the text as characters, padded with NULs.
  return stringToBin(value, static_cast<int>(std::strlen(value)), ref->buffer, static_cast<int>(size));
}

bool setText(MC01_MStrBuf* out, const std::string& s) {
  // The capacity counts the NUL and is rounded up to a multiple of 5: "12" needs 3 and gets 5,
  // "12345" needs 6 and gets 10. The buffer is malloc'ed so that deleteMStrBuf can free it.
  int32_t cap = static_cast<int32_t>((s.size() + 1 + 4) / 5 * 5);
  char* p = static_cast<char*>(std::malloc(static_cast<size_t>(cap)));
  if (!p) return false;
  std::memcpy(p, s.c_str(), s.size() + 1);
  out->text = p;
  out->length = static_cast<int32_t>(s.size());
  out->capacity = cap;
  return true;
}

std::string formatDouble(double d) {
  // "%g" with a point regardless of the process locale.
  char buf[64];
  // Both 4- and 8-byte values are printed with 7 significant digits, so 3.14159265 becomes
  // "3.141593".
  std::snprintf(buf, sizeof buf, "%.7g", d);
  for (char* p = buf; *p; ++p)
    if (*p == ',') *p = '.';
  return buf;
}

template <bool Big> int convertBinToString(const MC01_VariableRef* ref, MC01_MStrBuf* out) {
  if (!ref || !out) return 0;
  // The record is cleared first, so any failure below leaves an empty record that deleteMStrBuf
  // still accepts.
  out->text = nullptr;
  out->length = 0;
  out->capacity = 0;
  if (!ref->buffer || ref->size == 0) return 0;
  const uint32_t size = ref->size;
  std::string s;
  if (isFloatArea(ref->area) && (size == 4 || size == 8)) {
    if (size == 4) {
      float f;
      binToFloat<Big>(ref->buffer, 4, &f);
      s = formatDouble(f);
    } else {
      uint64_t raw = load<Big>(ref->buffer, 8);
      double d;
      std::memcpy(&d, &raw, 8);
      s = formatDouble(d);
    }
  } else if (size == 1 || size == 2 || size == 4 || size == 8) {
    uint64_t raw = load<Big>(ref->buffer, static_cast<int>(size));
    int64_t v;
    if (size == 8) v = static_cast<int64_t>(raw);
    else {
      uint64_t sign = uint64_t(1) << (size * 8 - 1);
      // Sign extension for 1, 2 and 4 bytes: raw 0xFFFE at size 2 gives 65534 - 65536 = -2. A
      // 65535 stored earlier therefore reads back as -1.
      v = (raw & sign) ? static_cast<int64_t>(raw) - (int64_t(1) << (size * 8)) : static_cast<int64_t>(raw);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
    s = text;
  } else {
    size_t n = 0;
    while (n < size && ref->buffer[n] != 0) ++n;
    s.assign(reinterpret_cast<const char*>(ref->buffer), n);
  }
  // An empty result, such as a text buffer that starts with a NUL, returns 0 and allocates
  // nothing.
  if (s.empty()) return 0;
  return setText(out, s) ? 1 : 0;
}

int deleteMStrBuf(MC01_MStrBuf* buf) {
  if (!buf) return 0;
  std::free(buf->text);
  buf->text = nullptr;
  buf->length = 0;
  buf->capacity = 0;
  // The result is 0 whether or not a buffer was given.
  return 0;
}

// binToString and stringToBin do not depend on byte order, so both tables hold the same two
// functions.
template <bool Big> Table makeTable() {
  Table t;
  t.GetDLLVersion = &version;
  t.ConvertStringToBin = &convertStringToBin<Big>;
  t.ConvertBinToString = &convertBinToString<Big>;
  t.DeleteMStrBuf = &deleteMStrBuf;
  t.BinToLong = &binToLong<Big>;
  t.BinToWord = &binToWord<Big>;
  t.BinToFloat = &binToFloat<Big>;
  t.BinToString = &binToString;
  t.WordToBin = &wordToBin<Big>;
  t.LongToBin = &longToBin<Big>;
  t.FloatToBin = &floatToBin<Big>;
  t.StringToBin = &stringToBin;
  return t;
}

}  // namespace

const Table& littleEndian() {
  // The table is built once, on the first call, and the same reference is returned from then on.
  static const Table t = makeTable<false>();
  return t;
}

const Table& bigEndian() {
  static const Table t = makeTable<true>();
  return t;
}

}  // namespace mc01
