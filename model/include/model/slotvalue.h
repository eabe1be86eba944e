#pragma once
// How a value slot holds its value. Every element of an instance's input,
// output, state and extra values is one 8-byte slot: a REAL element (types
// 20..83) is an f64; a sequence, binary or word element (types 0..19) is an
// unsigned 16-bit word in the slot's first two bytes, the other six bytes not
// being part of the value. The engine, the value entry, the gate drawing, the
// trend and record sampling and the parameter transfer all read and write
// slots through these helpers, each by the type of the pin it belongs to.
#include "model/records.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace model {

// True for the types whose slot holds a 16-bit word (below REAL).
inline bool slot_IsWordType(PinSignalType t) { return t < kTypeReal; }

inline std::uint16_t slot_Word(const double* slot) {
  std::uint16_t w = 0;
  std::memcpy(&w, slot, sizeof w);
  return w;
}

inline void slot_SetWord(double* slot, std::uint16_t w) { std::memcpy(slot, &w, sizeof w); }

// The bits a word type carries: 1 for binary, the low n bits for a word of
// n bits (2..16), all sixteen for a word of open width, the open type and a
// sequence link.
inline std::uint16_t slot_WordMask(PinSignalType t) {
  if (t >= 1 && t <= 15) return std::uint16_t((1u << t) - 1u);
  return 0xFFFF;
}

// Bit width of a word type: 1 binary, n for a word of n bits, 16 otherwise.
inline int slot_WordWidth(PinSignalType t) { return t >= 1 && t <= 16 ? int(t) : 16; }

// The value of a slot read by its pin's type: a word type gives its word
// masked to its width, a REAL type the f64 as it is.
inline double slot_Value(const double* slot, PinSignalType t) {
  if (!slot) return 0.0;
  if (slot_IsWordType(t)) return double(slot_Word(slot) & slot_WordMask(t));
  return *slot;
}

// Writes a value into a slot by its pin's type: a word type takes the value
// rounded towards zero, limited to 0..65535 and masked to its width (NaN
// gives 0); a REAL type takes the f64 as it is.
inline void slot_SetValue(double* slot, PinSignalType t, double v) {
  if (!slot) return;
  if (!slot_IsWordType(t)) {
    *slot = v;
    return;
  }
  double c = std::isnan(v) ? 0.0 : std::trunc(v);
  c = c < 0.0 ? 0.0 : (c > 65535.0 ? 65535.0 : c);
  slot_SetWord(slot, std::uint16_t(std::uint16_t(c) & slot_WordMask(t)));
}

} // namespace model
