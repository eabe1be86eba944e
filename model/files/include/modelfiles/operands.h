#pragma once
// The operand address table: which indexes of each operand class of the
// target program are taken. It is the one table of the program: the target
// text writer allocates from it, the extern functions of block code declare,
// free and reserve variables in it and keep a descriptor for operands of
// input/output classes, the parameter dialogs, the value sheet and the
// parameter transfer read those descriptors. The editor resets it and sets
// its mode before each allocation pass; closing or loading a project
// releases the descriptors and clears the reserved counts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace modelfiles {

// Class codes (row numbers).
enum AddressClass : unsigned {
  kClassM = 1, kClassE = 2, kClassA = 3, kClassDF = 4, kClassDW = 5, kClassDL = 6, kClassDT = 7,
  kClassPF = 8, kClassPW = 9, kClassB = 10, kClassPL = 11, kClassPT = 12
};
constexpr unsigned kAddressRows = 17;      // codes 0..16
constexpr unsigned kAddressSlots = 10000;  // indexes 0..9999

// Allocation modes.
enum : std::uint16_t { kModeReset = 1, kModeSearch = 2, kModeFixed = 3 };

// The text writer's module number and its two module counters, cleared by
// the resets and by the search mode.
struct WriterModuleState {
  std::uint16_t moduleNumber = 0;
  std::uint16_t counter1 = 0;
  std::uint16_t counter2 = 0;
};
extern WriterModuleState WriterModules;
// Called whenever the resets set the text writer's 201 module records to
// zero (the writer installs it; null: nothing to clear).
extern void (*ClearTargetModuleRecords)();

// The record hung on a slot of an input/output class, owned by the table:
// the operand's name and comment ("%%" when empty, at most 16 characters
// each) and the (virtual) address of the REAL value that belongs to it.
struct IoDescriptor {
  std::string name = "%%";
  std::string comment = "%%";
  std::uint32_t value = 0;   // 0: none
};

bool va_IsIoClass(unsigned code);
void va_ResetClasses();
void va_ResetAll();
void va_FreeDescriptors();
void va_ClearAll();
void va_ClearReserved();
// Marks the reserved slots of every class (1 up to its reserved count) used,
// as a reset does, without freeing anything allocated since.
void va_TakeReserved();
// The parameter declarations in the table: the slots of the parameter
// classes (PF, PW, B, PL, PT) in use whose descriptor carries a value. Block
// code makes some of them in the text pass alone; a reset for a simulation
// run (start from time zero) keeps them through these two.
struct ParameterSlot {
  unsigned cls = 0;
  unsigned index = 0;
  std::uint32_t value = 0;
};
std::vector<ParameterSlot> va_ParameterSlots();
// Takes each of them again where the table has it free, with its value;
// a slot taken since (by an allocation after the reset) stays its taker's.
void va_RetakeParameters(const std::vector<ParameterSlot>& slots);
void va_SetModeSearch();
void va_SetModeFixed();
void va_Nop();
// Takes count consecutive slots of a class (see the allocation rules); the
// result is written back through index (0: nothing allocated).
void va_AllocRange(unsigned cls, unsigned fallback, std::uint16_t& index, unsigned count);

// Whether an allocation of the current pass was refused because its class
// ran out (the pass's first refusal is told with va_RefusalText); cleared
// by the resets and by the search mode that starts a pass. A road that made
// the pass stops: the program does not fit its operand slots.
bool va_Refused();
// What ran out, in the user's words ("" when nothing was refused).
std::string va_RefusalText();

// Access for the extern functions, the dialogs and the parameter transfer.
std::uint16_t va_Mode();
bool va_Used(unsigned cls, unsigned index);
// Marks one slot taken or free (slots outside the table: nothing).
void va_SetUsed(unsigned cls, unsigned index, bool used);
std::int16_t& va_Reserved(unsigned cls);
// The descriptor of a slot; null when it has none.
IoDescriptor* va_Descriptor(unsigned cls, unsigned index);
// The descriptor of a slot of an input/output class, made (texts "%%", no
// value) when missing; null for other classes, slots outside the table and a
// failed allocation.
IoDescriptor* va_EnsureDescriptor(unsigned cls, unsigned index);

} // namespace modelfiles
