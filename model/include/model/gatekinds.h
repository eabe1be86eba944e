#pragma once
// Gate kinds: the name table of the built-in kinds 1..89, the two palette
// orders, the creation questions and counts of a new gate, the pin-type rules,
// the parameter sharing predicate, and the lookup of gate types by name.
#include "model/records.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace model {

constexpr int kKindCount = 89;

// The 16-character blank-padded name of a kind (row 0 and kinds outside 1..89:
// sixteen blanks). The returned pointer is to exactly 16 characters, not
// zero-terminated.
const char* gt_KindNameField(unsigned kind);
// The name of a kind without the padding (and with its "%" mark).
std::string gt_KindName(unsigned kind);
// A built-in kind named as a user types it, with or without the "%" mark of
// the table ("And", "%And", "Input"): the name as the table holds it; empty
// when no kind is called so.
std::string gt_KindTableName(const std::string& typed);

// Palette orders: a permutation of the kinds 1..89.
const std::array<std::uint8_t, kKindCount>& gt_PaletteOrderGrouped();
const std::array<std::uint8_t, kKindCount>& gt_PaletteOrderAlphabetical();
// The order in force: alphabetical from the start; gt_ApplyPaletteOption picks
// by the document's PaletteOrderOption (0 grouped, else alphabetical).
const std::array<std::uint8_t, kKindCount>& gt_PaletteOrder();
void gt_ApplyPaletteOption(std::uint8_t option);
// Entry i (0-based) of the order in force; 0 for an index outside 0..88.
std::uint8_t gt_PaletteEntry(int index);

// Defaults kept between creations.
extern std::uint16_t DefaultVectorDimension;  // 1 at start
extern std::uint16_t DefaultWordWidth;        // 2 at start

// The creation values of a new gate.
struct CreateParams {
  std::uint8_t kind = 0;
  PinSignalType inputType = kTypeOpen;
  PinSignalType outputType = kTypeOpen;
  std::uint16_t inputCount = 1;
  std::uint16_t outputCount = 1;
  std::uint16_t extraCount = 0;
  std::uint16_t stateCount = 0;
  // The parameter block handed to gate creation: 8 bytes for most kinds, 24
  // for the marker kinds (first extra rows).
  std::array<std::uint8_t, 24> block{};
  std::string portName;     // Input and Output: the answered name
};

// Fills the creation values of a gate of the kind, asking the shell's prompts
// where the kind needs it; false when a question is cancelled or an answer is
// out of its range. reference: the called logic (kind 0), the type record
// (133, 134) or the marker gate (83, 84); attachedTo: the gate a
// Param.-Variation gate belongs to. The kind may change (a port answered 0).
bool gt_AskCreateParams(CreateParams& p, void* reference, GateRecord* attachedTo);
// The same for gates built from stored text: Input and Output take the given
// vector dimension and ask nothing.
bool gt_AskCreateParamsMacro(CreateParams& p, void* reference, GateRecord* attachedTo,
                             std::uint16_t portDimension);
// Input and Output take the dimension and ask nothing; other kinds as
// gt_AskCreateParams.
bool gt_AskCreateParamsDim(CreateParams& p, void* reference, GateRecord* attachedTo,
                           std::uint16_t portDimension);

// The same from stored answers instead of the user's (a gate rebuilt from
// text): each question of the kind takes the next answer, in the order the
// questions are asked; a marker (81, 82) takes its vector dimension from the
// first answer. Ranges, limits and fixed counts apply as for asked values; an
// answer out of a question's range, or a missing one, fails. The remembered
// defaults (vector dimension, word width) are left as they were.
bool gt_CreateParamsAnswered(CreateParams& p, void* reference, GateRecord* attachedTo,
                             const std::vector<int>& answers);
// While one lives (on this thread), every creation question takes the value
// it offers without asking: pictures of blocks are made so, the user is asked
// nothing. The port dialog is not among the questions (pictures give ports
// their dimension).
class OfferedCreateAnswers {
public:
  OfferedCreateAnswers();
  ~OfferedCreateAnswers();
  OfferedCreateAnswers(const OfferedCreateAnswers&) = delete;
  OfferedCreateAnswers& operator=(const OfferedCreateAnswers&) = delete;

private:
  void* saved_;
};

// Pin-type rules: test whether pin (1-based) accepts the type and set the
// pin's type (the offered type when accepted, the rule's fallback when
// refused). coupled is set for kinds whose pins of one class share one type.
// A pin number outside the gate's pins is refused and changes nothing.
// The colour class of a signal type: 0 for the REAL types 20 and 28 (the
// wires drawn without their start mark), the type itself for every other.
inline int gd_PinTypeColor0(PinSignalType type) { return type == 20 || type == 28 ? 0 : int(type); }

// Whether a call's pin of type pin matches its subprogram's port of type
// port: the same type, or a port of open type (it takes the type of what the
// call connects; an open word port any word width).
inline bool gt_CallPinFits(PinSignalType pin, PinSignalType port) {
  return pin == port || port == kTypeOpen || (port == kTypeOpenWord && pin >= 2 && pin <= kTypeOpenWord);
}
bool gt_InputTypeOk(GateRecord* gate, unsigned pin, PinSignalType type, bool& coupled);
bool gt_OutputTypeOk(GateRecord* gate, unsigned pin, PinSignalType type, bool& coupled);
// Passes a pin's present type through its kind's rule, which may give the
// pin a type of another element count (the type that a changed port or pin
// table of a library gives a call's or block's pin; the instances are then
// resized by ge_ResizePinValues). True when the present type is accepted.
bool gt_RetypePin(GateRecord* gate, unsigned pin, bool isInput);

// The sharing predicate: whether the gate's extra values are shared by all
// its instances.
bool gt_SharesParams(const LogicRecord* logic, const GateRecord* gate, bool allowed);

// The counted-gate test: false for no gate; true for a call (kind 0) and a
// gate without a type; otherwise false when bit 1 of the type's flags is set
// (such a gate gets no number and is not counted by the drawing, the editor
// and the target program text), else true.
bool gt_IsCountedGate(const GateRecord* gate);
// Whether a gate takes part in gate ordinals (the hit tests' numbers): not
// Input, Param.-Variation or Disable-Logic, and counted (gt_IsCountedGate).
bool gg_TakesOrdinal(const GateRecord* gate);

// Bits needed for n: 1, plus 1 for every halving while n is 2 or more.
unsigned gt_BitsNeeded(unsigned n);

// Lookups by name (16-character fields compared blank-padded; module names as
// 8-character fields). kind receives 0 (plain logic), 133 or 134 (compiled
// type) or 1..89; type receives the LogicRecord or GateTypeRecord.
// Searches every module of the document first, then the name table. Naming the
// logic being edited (editLogic) fails.
bool gt_FindStdGate2(const char* name, const LogicRecord* editLogic, std::uint8_t& kind, void*& type);
// moduleName "%STD": the name table only; else the modules whose name matches.
// Naming the edited logic fails and leaves 50050 pending for the block drop.
bool gt_FindStdModule(const char* moduleName, const char* name, const LogicRecord* editLogic,
                      std::uint8_t& kind, void*& type);
// Picks through a chooser (the selection list) and looks the pick up; a
// cancelled pick or a blank name fails. A pick names no module (a built-in
// kind, looked up in the name table only), a module by its name, or the
// module chosen itself (source; the project's own is "Projekt" in the lists).
struct GatePick {
  std::string module;
  std::string name;
  const ProjectModule* source = nullptr;
};
using GateChooser = bool (*)(GatePick& pick, void* context);
bool gt_FindStdGate(GateChooser choose, void* context, const LogicRecord* editLogic,
                    std::uint8_t& kind, void*& type);

// Field comparisons: a and b as blank-padded fields of width n (a zero byte
// ends a name and counts as blank padding).
bool gt_FieldEquals(const char* a, const char* b, std::size_t n);

// Port and text names. Input/Output gates get 8 extra rows holding the name;
// a Text gate its text from byte 8 with the height in row 0.
std::string gt_PortName(const GateRecord* gate);
bool gt_SetPortName(LogicRecord* logic, GateRecord* gate, const std::string& name);
// The name of a new port of a subprogram, at most 7 characters, not yet among
// the names of the logic's gates of that kind (Input or Output): the
// proposal's first 7 characters when free, else numbered(n) cut to 7 for the
// first n = 1, 2, ... that is free ("" when none is).
std::string gt_DefaultPortName(const LogicRecord* logic, std::uint8_t kind, const char* proposal,
                               const std::function<std::string(int)>& numbered);
std::string gt_GateText(const GateRecord* gate, int* height = nullptr);
// Edits a port name through the port dialog, or a Text gate's text through
// the text dialog (handed to the editor's scr_CreateGate). The present name is
// shown; Cancel changes nothing.
bool gt_GateNameText(LogicRecord* logic, GateRecord* gate);
// Without port dialog: ports take the editor's port name buffer; a Text gate
// asks its text (at most 255 characters; empty becomes "###").
bool gt_NameText2(LogicRecord* logic, GateRecord* gate);

} // namespace model
