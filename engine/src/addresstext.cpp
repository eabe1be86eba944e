// The flat address text of an operand (class and index, without bit), as the
// target program text, the server and the parameter transfer name operands.
#include "engine/externs.h"

#include <cmath>
#include <string>

namespace engine {

std::string va_AddressText0(double cls, double index) {
  static const char* const kNames[13] = {"", "M", "E", "A", "DF", "DW", "DL", "DT", "PF", "PW", "B", "PL", "PT"};
  if (!std::isfinite(cls) || !std::isfinite(index) || std::fabs(cls) > 1e6 || std::fabs(index) > 1e9) return {};
  const long c = long(std::floor(cls + 0.5));
  if (c < 1 || c > 12) return {};
  const long i = long(index) - ((c == 2 || c == 3) ? 1 : 0);
  return kNames[c] + std::to_string(i);
}

} // namespace engine
