#pragma once
// The numbers of dlghost's command line, read whole and locale-free: a text
// that is not a number, or a number outside what its argument takes, is
// refused rather than taken as 0 or cut to another value.
#include "platform/numtext.h"

#include <charconv>
#include <cmath>
#include <string>

namespace dlghost {

// A whole decimal number from lo to hi.
inline bool wholeNumber(const std::string& text, long long lo, long long hi, long long& out) {
  long long v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

// A finite number ("1.5", "-2e3"; not "1e999", "inf" or "nan").
inline bool finiteNumber(const std::string& text, double& out) {
  double v = 0;
  if (!plat::num::parseDouble(text, v) || !std::isfinite(v)) return false;
  out = v;
  return true;
}

} // namespace dlghost
