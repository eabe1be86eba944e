/*
 * Keeps, for each operand class, a row of address slots, each with a used mark and optionally a
 * descriptor that the table owns, allocated through the model's memory manager. va_AllocRange
 * hands out runs of slots according to the current mode: in reset or fixed mode it honours a
 * requested start when that run is free, and in search or fixed mode it scans for the first free
 * run. The first refusal of a pass is recorded and told. The reset and clear calls set slot 0 and
 * the reserved slots as used and drop descriptors where asked, and some of them also empty the
 * writer state.
 */
#include "modelfiles/operands.h"

#include "modelfiles/messages.h"

#include "model/memory.h"

#include <new>
#include <vector>

namespace modelfiles {

WriterModuleState WriterModules;
// clearWriter calls this hook after resetting WriterModules; it is skipped while null.
void (*ClearTargetModuleRecords)() = nullptr;

namespace {

struct Slot {
  std::uint8_t used = 0;
  IoDescriptor* descriptor = nullptr;
};

struct Table {
  // The slots of all classes are held in one row-major block: class c, slot i sits at c *
  // kAddressSlots + i.
  std::vector<Slot> slots = std::vector<Slot>(std::size_t(kAddressRows) * kAddressSlots);
  // The number of slots reserved per class. Resets and va_TakeReserved mark slots 1 to this count
  // as used; zero or a negative count reserves nothing.
  std::int16_t reserved[kAddressRows] = {};
  std::uint16_t mode = kModeReset;
  // The class whose slots ran out in the current allocation pass (-1: none).
  int refused = -1;
  // Performs no bounds check, so callers keep cls below kAddressRows and index below
  // kAddressSlots.
  Slot& at(unsigned cls, unsigned index) { return slots[std::size_t(cls) * kAddressSlots + index]; }
};

// Made once and never destroyed: the descriptors it holds belong to it until a
// project is closed, and a program that ends with a project open leaves them
// reachable instead of dropping the table under them at exit (no order of
// static destruction matters either).
Table& table() {
  static Table* t = new Table;
  return *t;
}

// Descriptors come from the memory manager like every record of the model.
IoDescriptor* newDescriptor() {
  void* p = nullptr;
  model::mm_Allocate(p, sizeof(IoDescriptor));
  // Returns null when mm_Allocate leaves p null; otherwise the descriptor is constructed in place.
  return p ? new (p) IoDescriptor : nullptr;
}
void releaseDescriptor(Slot& s) {
  if (!s.descriptor) return;
  s.descriptor->~IoDescriptor();
  void* p = s.descriptor;
  // The pointer is cleared afterwards, so a second release of the same slot does nothing.
  model::mm_Deallocate(p, sizeof(IoDescriptor));
  s.descriptor = nullptr;
}

void clearWriter() {
  WriterModules = WriterModuleState{};
  if (ClearTargetModuleRecords) ClearTargetModuleRecords();
}

void reset(bool dropDescriptors) {
  Table& t = table();
  for (unsigned c = 0; c < kAddressRows; ++c) {
    for (unsigned i = 0; i < kAddressSlots; ++i) {
      Slot& s = t.at(c, i);
      // Worked example: with reserved[c] = 3, slots 0 to 3 become used and every slot from 4 on is
      // free.
      s.used = i == 0 || (t.reserved[c] > 0 && i <= unsigned(t.reserved[c])) ? 1 : 0;
      // The descriptors are the table's own: dropped from their slots they
      // are released too (nothing else refers to them).
      if (dropDescriptors) releaseDescriptor(s);
    }
  }
  t.mode = kModeReset;
  t.refused = -1;
  clearWriter();
}

bool rangeFree(unsigned cls, unsigned start, unsigned count) {
  // The run must end inside the row: a start of 5 with a count of 3 covers slots 5, 6 and 7 and
  // needs kAddressSlots of at least 8.
  if (start + count > kAddressSlots) return false;
  for (unsigned i = start; i < start + count; ++i)
    if (table().at(cls, i).used) return false;
  return true;
}

void take(unsigned cls, unsigned start, unsigned count) {
  for (unsigned i = start; i < start + count; ++i) table().at(cls, i).used = 1;
}

} // namespace

bool va_IsIoClass(unsigned code) {
  return !(code == 0 || code == 1 || code == 4 || code == 5 || code == 6 || code == 7);
}

// va_ResetClasses releases every descriptor, while va_ResetAll keeps them in their slots.
void va_ResetClasses() { reset(true); }
void va_ResetAll() { reset(false); }

void va_FreeDescriptors() {
  Table& t = table();
  for (unsigned c = 0; c < kAddressRows; ++c)
    for (unsigned i = 0; i < kAddressSlots; ++i) {
      Slot& s = t.at(c, i);
      releaseDescriptor(s);
      // Reserved slots are not marked here, and the mode is left unchanged.
      s.used = i == 0 ? 1 : 0;
    }
}

void va_ClearAll() {
  Table& t = table();
  // Unlike the resets, this frees slot 0 as well and sets every reservation to zero.
  for (Slot& s : t.slots) {
    releaseDescriptor(s);
    s.used = 0;
  }
  for (auto& r : t.reserved) r = 0;
  t.refused = -1;
  clearWriter();
}

void va_ClearReserved() {
  for (auto& r : table().reserved) r = 0;
}

void va_TakeReserved() {
  Table& t = table();
  for (unsigned c = 0; c < kAddressRows; ++c)
    for (unsigned i = 1; t.reserved[c] > 0 && i <= unsigned(t.reserved[c]) && i < kAddressSlots; ++i) t.at(c, i).used = 1;
}

std::vector<ParameterSlot> va_ParameterSlots() {
  std::vector<ParameterSlot> out;
  Table& t = table();
  for (unsigned c = kClassPF; c <= kClassPT; ++c)
    for (unsigned i = 1; i < kAddressSlots; ++i) {
      const Slot& s = t.at(c, i);
      // Slot 0 and descriptors whose value is zero are skipped, so va_RetakeParameters can restore
      // only these entries.
      if (s.used && s.descriptor && s.descriptor->value) out.push_back({c, i, s.descriptor->value});
    }
  return out;
}

void va_RetakeParameters(const std::vector<ParameterSlot>& slots) {
  for (const ParameterSlot& p : slots) {
    if (p.cls < kClassPF || p.cls > kClassPT || p.index == 0 || p.index >= kAddressSlots) continue;
    Slot& s = table().at(p.cls, p.index);
    // A slot that is already taken keeps its current value.
    if (s.used) continue;
    IoDescriptor* d = va_EnsureDescriptor(p.cls, p.index);
    // Null for a class that is not an I/O class or when allocation fails; the slot then stays
    // free.
    if (!d) continue;
    s.used = 1;
    d->value = p.value;
  }
}

void va_SetModeSearch() {
  table().mode = kModeSearch;
  table().refused = -1;
  clearWriter();
}

void va_SetModeFixed() { table().mode = kModeFixed; }
void va_Nop() {}

// index is both in and out. Example: in fixed mode with a request of 5 and a count of 2, if slots
// 5 and 6 are busy the code scans from 1; in reset mode the same case yields 0.
void va_AllocRange(unsigned cls, unsigned fallback, std::uint16_t& index, unsigned count) {
  Table& t = table();
  unsigned requested = index;
  if (cls >= kAddressRows) {
    // An unknown class falls back to the fallback class and drops the requested start.
    cls = fallback;
    requested = 0;
    if (cls >= kAddressRows) {
      showMessage(50028);
      index = 0;
      return;
    }
  }
  const std::uint16_t mode = t.mode;
  if ((mode == kModeReset || mode == kModeFixed) && requested != 0) {
    if (rangeFree(cls, requested, count)) {
      take(cls, requested, count);
      index = std::uint16_t(requested);
      return;
    }
    requested = 0;
    if (mode == kModeReset) {
      index = 0;
      return;
    }
  }
  if (mode == kModeSearch && requested != 0) {
    index = std::uint16_t(requested);   // returned unchanged, nothing marked
    return;
  }
  if (mode == kModeSearch || mode == kModeFixed) {
    // Class M starts its scan at slot 8; every other class starts at 1.
    for (unsigned start = cls == kClassM ? 8 : 1;; ++start) {
      if (start + count > kAddressSlots) {
        // The first refusal of a pass is told, naming what ran out; the
        // pass's road asks va_Refused and stops.
        if (t.refused < 0) {
          t.refused = int(cls);
          showMessage(50029, va_RefusalText());
        }
        index = 0;
        return;
      }
      if (rangeFree(cls, start, count)) {
        take(cls, start, count);
        index = std::uint16_t(start);
        return;
      }
    }
  }
  // Reached in reset mode without a requested start, or when the mode is none of the three.
  index = 0;
}

bool va_Refused() { return table().refused >= 0; }

std::string va_RefusalText() {
  const int cls = table().refused;
  if (cls < 0) return std::string();
  // The names are indexed by class; an empty entry makes the text give the class number instead.
  static const char* const kNames[kAddressRows] = {"", "M", "E", "A", "DF", "DW", "DL", "DT", "PF", "PW", "B", "PL", "PT"};
  const char* name = kNames[cls] && *kNames[cls] ? kNames[cls] : nullptr;
  const std::string what = name ? std::string("operands ") + name : "operands of class " + std::to_string(cls);
  return "The program needs more " + what + " than the target has (" + std::to_string(kAddressSlots - 1) +
         " at most).";
}

std::uint16_t va_Mode() { return table().mode; }
bool va_Used(unsigned cls, unsigned index) {
  return cls < kAddressRows && index < kAddressSlots && table().at(cls, index).used;
}
void va_SetUsed(unsigned cls, unsigned index, bool used) {
  if (cls < kAddressRows && index < kAddressSlots) table().at(cls, index).used = used ? 1 : 0;
}
std::int16_t& va_Reserved(unsigned cls) {
  static std::int16_t none = 0;
  // Out of range, the call returns a shared static that is reset to zero on each call, so writes
  // through it never reach the table.
  none = 0;
  return cls < kAddressRows ? table().reserved[cls] : none;
}
IoDescriptor* va_Descriptor(unsigned cls, unsigned index) {
  return cls < kAddressRows && index < kAddressSlots ? table().at(cls, index).descriptor : nullptr;
}
IoDescriptor* va_EnsureDescriptor(unsigned cls, unsigned index) {
  // Only I/O classes get descriptors.
  if (cls >= kAddressRows || index >= kAddressSlots || !va_IsIoClass(cls)) return nullptr;
  Slot& s = table().at(cls, index);
  if (!s.descriptor) s.descriptor = newDescriptor();
  return s.descriptor;
}

} // namespace modelfiles
