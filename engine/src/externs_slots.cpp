// The operand-slot externs: declaring and freeing REAL, bit, byte and array
// slots, value pointers, descriptor texts and reserved counts, all in the
// program's one operand address table (modelfiles/operands.h), whose mode the
// editor sets before an allocation pass.
#include "engine/externs.h"
#include "engine/services.h"
#include "engine/vm.h"
#include "modelfiles/operands.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace engine {

namespace {

using modelfiles::IoDescriptor;
// kSlots is the number of slots per class and kClasses the number of classes. The search helpers
// use slot 0 as "none", so it is never handed out by a search.
constexpr int kSlots = int(modelfiles::kAddressSlots);
constexpr int kClasses = int(modelfiles::kAddressRows);

bool used(int cls, int index) { return modelfiles::va_Used(unsigned(cls), unsigned(index)); }
void setUsed(int cls, int index, bool on) { modelfiles::va_SetUsed(unsigned(cls), unsigned(index), on); }
IoDescriptor* descriptor(int cls, int index) { return modelfiles::va_Descriptor(unsigned(cls), unsigned(index)); }
std::uint16_t mode() { return modelfiles::va_Mode(); }

// Each slot k is a 32-bit address at block + 4k, and values are read and written through it.
struct A {
  Vm& vm;
  std::uint32_t block;
  std::uint32_t slot(unsigned k) { std::uint32_t a = 0; vm.rd(block + 4 * k, &a, 4); return a; }
  double real(unsigned k, unsigned e = 0) { return vm.rdReal(slot(k) + 8 * e); }
  std::int16_t integer(unsigned k) { return vm.rdInt(slot(k)); }
  void setReal(unsigned k, double v, unsigned e = 0) { vm.wr(slot(k) + 8 * e, &v, 8); }
  void setInt(unsigned k, std::int16_t v) { vm.wr(slot(k), &v, 2); }
  bool ok() const { return !vm.stopped(); }
};

// A REAL argument as a whole number; false when it is not finite or out of int range.
bool whole(double v, double add, long& out) {
  // add rounds before truncation: 0.3 for byte numbers, 0.4 for array starts and counts, 0.5 for
  // vector classes. For example 2.8 + 0.3 gives 3.
  v += add;
  if (!std::isfinite(v) || std::fabs(v) > 1e9) return false;
  out = long(v);
  return true;
}

// Returns the first s, counting from 'from' in steps of stepBy, where run consecutive slots are
// free and still fit in the table; 0 when there is none. Every caller passes a nonzero 'from', so
// 0 never means a real slot. With stepBy = kSlots only 'from' itself is tested.
int firstFree(int cls, int from, int run, int stepBy) {
  for (int s = from; s + run - 1 < kSlots; s += stepBy) {
    bool free = true;
    for (int k = 0; k < run && free; ++k) free = !used(cls, s + k);
    if (free) return s;
  }
  return 0;
}

// Marks the slot used and stores the value address in its descriptor, creating the descriptor if
// needed.
void take(int cls, int s, std::uint32_t value) {
  setUsed(cls, s, true);
  if (IoDescriptor* d = modelfiles::va_EnsureDescriptor(unsigned(cls), unsigned(s))) d->value = value;
}

// The class of a declaration: s0 in 0..16, else the class element of s1.
bool declClass(A& a, int& cls, bool& resetIndex) {
  const long c = a.integer(0);
  resetIndex = false;
  if (c >= 0 && c <= 16) { cls = int(c); return true; }
  long c1 = -1;
  if (!whole(a.real(1), 0, c1) || c1 < 0 || c1 > 16) {
    engineServices().showMessage(50028);
    return false;
  }
  cls = int(c1);
  resetIndex = true;
  return true;
}

// Modes 1 and 3 take a requested free index; modes 2 and 3 search from 1. In any other mode
// nothing is marked and the request comes back unchanged. The value address is slot 2's address
// plus 8.
void declareReal(A& a) {   // 0
  int cls;
  bool reset;
  if (!declClass(a, cls, reset) || !a.ok()) return;
  long index = 0;
  if (!reset && !whole(a.real(2), 0, index)) return;
  if (index < 0) return;   // negative indexes are refused
  // An index past the table counts as no request.
  if (index >= kSlots) index = 0;
  const std::uint32_t value = a.slot(2) + 8;
  if ((mode() == 1 || mode() == 3) && index != 0) {
    if (!used(cls, int(index))) take(cls, int(index), value);
    else index = 0;
  }
  // Search mode always searches: a requested index handed back without
  // being marked (as the writer's range requests are in that mode) could be
  // handed to a second user.
  if (mode() == 2) index = 0;
  if ((mode() == 2 || mode() == 3) && index == 0) {
    index = firstFree(cls, 1, 1, 1);
    if (index) take(cls, int(index), value);
  }
  a.setReal(1, double(cls));
  // The 0.1 keeps the index whole when it is truncated later; 0 means nothing was taken.
  a.setReal(2, double(index) + 0.1);
}

// The slot is byte * 8 + bit, with the byte in element 0 and the bit in element 2. Byte 2 bit 5
// gives slot 21, returned as 2.1 and 5. A search starts at slot 8, so it never returns byte 0.
void declareBit(A& a) {   // 1
  int cls;
  bool reset;
  if (!declClass(a, cls, reset) || !a.ok()) return;
  long byte = 0, bit = 0;
  if (!whole(a.real(2, 0), 0.3, byte) || !whole(a.real(2, 2), 0, bit)) return;
  if (byte < 0 || bit < 0 || bit > 7) return;   // refused
  if (reset) byte = bit = 0;
  long s = byte * 8 + bit;
  if (s >= kSlots) s = 0;
  const std::uint32_t value = a.slot(2) + 8;
  if ((mode() == 1 || mode() == 3) && s != 0) {
    if (!used(cls, int(s))) take(cls, int(s), value);
    else s = 0;
  }
  if (mode() == 2) s = 0;
  if ((mode() == 2 || mode() == 3) && s == 0) {
    s = firstFree(cls, 8, 1, 1);
    if (s) take(cls, int(s), value);
  }
  a.setReal(2, double(s / 8) + 0.1, 0);
  a.setReal(2, double(s % 8), 2);
}

// A byte takes eight consecutive slots, and only the first holds the value address. Searches step
// by 8 from slot 8, and element 2 is set to -1.
void declareByte(A& a) {   // 2
  int cls;
  bool reset;
  if (!declClass(a, cls, reset) || !a.ok()) return;
  long byte = 0;
  if (!reset && !whole(a.real(2, 0), 0.3, byte)) return;
  if (byte < 0) return;
  long s = byte * 8;
  if (s + 7 >= kSlots) s = 0;
  const std::uint32_t value = a.slot(2) + 8;
  auto takeByte = [&](long at) {
    for (int k = 0; k < 8; ++k) take(cls, int(at + k), k == 0 ? value : 0);
  };
  if ((mode() == 1 || mode() == 3) && s != 0) {
    if (firstFree(cls, int(s), 8, kSlots) == s) takeByte(s);
    else s = 0;
  }
  if (mode() == 2) s = 0;
  if ((mode() == 2 || mode() == 3) && s == 0) {
    s = firstFree(cls, 8, 8, 8);
    if (s) takeByte(s);
  }
  a.setReal(2, double(s / 8) + 0.1, 0);
  a.setReal(2, -1.0, 2);
}

// Slot start + k points at base + 8k. Start 4 with count 3 takes slots 4, 5 and 6 pointing at
// base, base + 8 and base + 16. A search starts at slot 8 for classes 1 and 10 and at slot 1
// otherwise.
void declareArray(A& a) {   // 35 = 36
  int cls;
  bool reset;
  if (!declClass(a, cls, reset) || !a.ok()) return;
  long start = 0, count = 0;
  if (!whole(a.real(2, 0), 0.4, start) || !whole(a.real(3), 0.4, count)) return;
  if (reset) start = 0;
  if (start < 0 || count < 1 || count >= kSlots) return;   // refused
  if (start + count > kSlots) start = 0;
  const std::uint32_t base = a.slot(2) + 8;
  auto takeRun = [&](long at) {
    for (long k = 0; k < count; ++k) take(cls, int(at + k), base + std::uint32_t(8 * k));
  };
  if ((mode() == 1 || mode() == 3) && start != 0) {
    if (firstFree(cls, int(start), int(count), kSlots) == start) takeRun(start);
    else start = 0;
  }
  if (mode() == 2) start = 0;
  if ((mode() == 2 || mode() == 3) && start == 0) {
    start = firstFree(cls, (cls == 1 || cls == 10) ? 8 : 1, int(count), 1);
    if (start) takeRun(start);
  }
  a.setReal(2, double(start) + 0.1, 0);
}

// Fails when either REAL is not a whole number, the class is outside 0..16, or the index is
// outside the table.
bool classIndex(A& a, unsigned kc, unsigned ki, double add, int& cls, long& index) {
  long c;
  if (!whole(a.real(kc), add, c) || !whole(a.real(ki), add, index)) return false;
  if (c < 0 || c > 16 || index < 0 || index >= kSlots) return false;
  cls = int(c);
  return a.ok();
}

// Only the used marks are cleared; descriptors keep their values. Number 38 frees one REAL slot,
// 39 one bit, 40 the eight slots of a byte when all of them fit, and 41 and 42 a run cut at the
// table's end.
void freeSlots(A& a, int number) {   // 38, 39, 40, 41 = 42
  int cls;
  long index;
  if (number == 38) {
    if (classIndex(a, 1, 2, 0, cls, index)) setUsed(cls, int(index), false);
    return;
  }
  long c;
  if (!whole(a.real(1), 0, c) || c < 0 || c > 16) return;
  cls = int(c);
  if (number == 39) {
    long byte, bit;
    if (!whole(a.real(2, 0), 0.3, byte) || !whole(a.real(2, 2), 0, bit) || byte < 0 || bit < 0 || bit > 7) return;
    if (byte * 8 + bit < kSlots) setUsed(cls, int(byte * 8 + bit), false);
  } else if (number == 40) {
    long byte;
    if (!whole(a.real(2, 0), 0.3, byte) || byte < 0) return;
    if (byte * 8 < kSlots - 7)
      for (int k = 0; k < 8; ++k) setUsed(cls, int(byte * 8 + k), false);
  } else {
    long start, count;
    if (!whole(a.real(2, 0), 0.4, start) || !whole(a.real(3), 0.4, count) || start < 0) return;
    for (long k = 0; k < count && start + k < kSlots; ++k) setUsed(cls, int(start + k), false);
  }
}

// Stores slot 2's address itself, with no +8, and only when the descriptor already exists.
void setValuePointer(A& a) {   // 47 = 48 = 59 = 60
  int cls;
  long index;
  if (!classIndex(a, 0, 1, 0, cls, index)) return;
  if (IoDescriptor* d = descriptor(cls, int(index))) d->value = a.slot(2);
}

// Slot 0 holds the class (rounded with 0.5) and the first index, and a zero REAL in slot 1 does
// nothing. Element k points at array + 8k, gets a comment cut to 16 characters, and after the
// first takes the first element's name. A missing descriptor shows message 50030 and is skipped,
// and the loop stops at the table's end.
void attachVector(A& a) {   // 51
  long cls, index;
  if (!whole(a.real(0, 0), 0.5, cls) || !whole(a.real(0, 1), 0, index)) return;
  const double on = a.real(1);
  const std::int16_t count = a.integer(3);
  if (!a.ok() || on == 0 || cls < 0 || cls > 16 || index < 0) return;
  const std::uint32_t array = a.slot(2);
  std::string firstName;
  for (long k = 0; k < count; ++k) {
    if (index + k >= kSlots) break;
    IoDescriptor* d = descriptor(int(cls), int(index + k));
    if (!d) {
      engineServices().showMessage(50030);
      continue;
    }
    d->value = array + std::uint32_t(8 * k);
    char buf[32];
    std::snprintf(buf, sizeof buf, "Vektorelement Nr. %i", int(k));
    d->comment = std::string(buf).substr(0, 16);   // the comment field holds 16 characters
    if (k == 0) firstName = d->name;
    else d->name = firstName;
  }
}

// Writes the name (57) or the comment (58) into the buffer at slot 3, whose size is slot 2.
// Classes that are not I/O classes, a missing descriptor and the text "%%" all give an empty text.
void descriptorText(A& a, bool comment) {   // 57, 58
  int cls;
  long index;
  const std::int16_t size = a.integer(2);
  if (!a.ok() || size < 1) return;
  std::string text;
  if (classIndex(a, 0, 1, 0.3, cls, index) && modelfiles::va_IsIoClass(unsigned(cls)))
    if (IoDescriptor* d = descriptor(cls, int(index))) text = comment ? d->comment : d->name;
  if (text == "%%") text.clear();
  // Size 5 keeps 4 characters and the terminator.
  text = text.substr(0, std::size_t(size - 1));
  text.push_back('\0');
  a.vm.wr(a.slot(3), text.data(), std::uint32_t(text.size()));
}

// A reservation holds from the moment it is made: its slots are taken at once
// (and again at every reset), so that nothing allocated later in the same
// pass (a sequence's words, another block's variables) lands on them.
void reserve(A& a) {   // 93
  // The first reservation for a class sets its count and reports 1. Later ones can only raise the
  // count and report 0. A count of 0 leaves the class unreserved, so the next call also reports 1.
  const std::int16_t cls = a.integer(0), count = a.integer(1);
  if (!a.ok() || cls < 0 || cls >= kClasses || count < 0 || count >= kSlots) return;
  std::int16_t& r = modelfiles::va_Reserved(unsigned(cls));
  if (r == 0) {
    r = count;
    a.setInt(2, 1);
  } else {
    if (count > r) r = count;
    a.setInt(2, 0);
  }
  modelfiles::va_TakeReserved();
}

} // namespace

// Returns false for numbers this file does not handle.
bool xt_CallSlotExtern(std::int32_t number, Vm& vm, std::uint32_t argBlock) {
  A a{vm, argBlock};
  switch (number) {
  case 0: declareReal(a); return true;
  case 1: declareBit(a); return true;
  case 2: declareByte(a); return true;
  case 35: case 36: declareArray(a); return true;
  case 38: case 39: case 40: case 41: case 42: freeSlots(a, number); return true;
  case 47: case 48: case 59: case 60: setValuePointer(a); return true;
  case 51: attachVector(a); return true;
  case 57: descriptorText(a, false); return true;
  case 58: descriptorText(a, true); return true;
  case 93: reserve(a); return true;
  default: return false;
  }
}

} // namespace engine
