// Gate and pin actions: the tools, Undo, right presses on gates, pin
// negation, removing wires and connections, and values at a connection.
#include "editor/gateactions.h"

#include "editor/context.h"
#include "editor/gestures.h"
#include "editor/hooks.h"
#include "editor/tables.h"
#include "editor/titles.h"
#include "editor/views.h"
#include "editor/ws.h"
#include "model/connections.h"
#include "model/geometry.h"
#include "model/gatekinds.h"
#include "model/instances.h"
#include "model/slotvalue.h"
#include "display/vdi.h"
#include "display/viewport.h"
#include "recorder/trendsheet.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace editor {

using model::DocumentRecord;
using model::GateRecord;
using model::LogicRecord;

namespace {

std::uint16_t gNegationMask = 0xFFFF;


model::ProjectModule* moduleOf(const GateRecord* g) {
  if (const model::GateTypeRecord* t = model::subType(g)) return t->Module;
  const LogicRecord* sub = model::subLogic(g);
  DocumentRecord* d = model::CurrentDocument;
  if (!sub || !d) return nullptr;
  for (model::ProjectModule* m = d->FirstModule; m; m = m->Next)
    for (LogicRecord* l = model::firstLogicOf(m); l; l = l->Next)
      if (l == sub) return m;
  return nullptr;
}

void markGateBox(const GateRecord* g, int dx, int dy) {
  std::int16_t x, y, w, h;
  model::gg_GateRect(g, x, y, w, h, true);
  ws_DirtyAddPoint(x - dx, y - dy);
  ws_DirtyAddPoint(x + w + dx, y + h + dy);
}

// Taking up or ending a tool changes nothing in the logic: the undo copy
// stays, so that Undo still takes back the last edit.
int tool(int cursor, std::uint32_t state) {
  host().setCursor(cursor);
  setEditorState(state);
  return 0;
}
int ui_ToolDelete(WorksheetWindowData*, EngineEvent*) { return tool(11, 2); }
int ui_ToolTrend(WorksheetWindowData*, EngineEvent*) { return tool(12, 3); }
int ui_ToolInputCount(WorksheetWindowData*, EngineEvent*) { return tool(20, 12); }

int ui_Undo(WorksheetWindowData*, EngineEvent*) {
  ws_RestoreUndo();
  return 0;
}

int ui_RightPressGate(WorksheetWindowData*, EngineEvent* event) {
  LogicRecord* logic = currentLevelLogic();
  if (!logic) return 0;
  int x = event->x + ws_ScrollX(), y = event->y + ws_ScrollY();
  GateRecord* g = nullptr;
  int ordinal = 0;
  if (!model::gg_GateAtPointSimple(logic, x, y, g, ordinal) || !g) return 0;
  ws_DirtyReset();
  markGateBox(g, 30, 12);
  if (g->Kind == model::kKindText || g->Kind == model::kKindInput || g->Kind == model::kKindOutput) {
    model::gt_GateNameText(logic, g);
  } else if (!de_IsUserSubprogramGate(g)) {
    hk_EditBlock(g, true, x - g->X, y - g->Y);
  }
  // A user subprogram gate (a subprogram, a block of a user library) is left
  // to the chained ui_RightPressGateB: one press, one dialog.
  markGateBox(g, 12, 12);
  ws_DirtyFlush();
  return 0;
}

int ui_RightPressGateB(WorksheetWindowData*, EngineEvent* event) {
  LogicRecord* logic = currentLevelLogic();
  DocumentRecord* d = model::CurrentDocument;
  if (!logic || !d) return 0;
  const int x = event->x + ws_ScrollX(), y = event->y + ws_ScrollY();
  GateRecord* g = nullptr;
  int ordinal = 0;
  if (!model::gg_GateAtPoint(logic, x, y, g, ordinal) || !g || !de_IsUserSubprogramGate(g)) return 0;
  // The parameter forms of the gate (its parameters and presets). On the
  // editing sheet they open whether the gate keeps its parameters per
  // instance or shares them among its instances (as a block placed from the
  // insert box does): the editor is where the shared ones are set.
  const int level = d->MacroLevel >= 1 && d->MacroLevel <= model::kMaxMacroLevel ? d->MacroLevel : 1;
  model::GateInstance* inst = model::inst_Parallel(logic, d->LevelInstances[level], g);
  hk_OpenForms(g, inst, true, level == 1, x - g->X, y - g->Y, 0, ordinal);
  return 0;
}

int ui_CtrlRightPressGate(WorksheetWindowData*, EngineEvent* event) {
  // The logic as it was before the pin's negation changes, for Undo (a copy
  // taken before an earlier step would give back that step's logic with the
  // negation of now).
  ws_SaveUndoBufferBeforeWiring();
  ws_DirtyReset();
  de_TogglePinNegation(event->x, event->y);
  ws_DirtyFlush();
  return 0;
}

int ui_RemoveWireAtPoint(WorksheetWindowData*, EngineEvent* event) {
  // The logic as it was before the wire goes, for Undo.
  ws_SaveUndoBufferBeforeWiring();
  ws_DirtyReset();
  de_RemoveWireAt(event->x, event->y);
  ws_DirtyFlush();
  ws_DirtyReset();
  return 0;
}

int ui_PickAtPointB(WorksheetWindowData*, EngineEvent* event) {
  ws_SaveUndoBufferBeforeWiring();
  ws_DirtyReset();
  de_PickConnection(event->x, event->y);
  ws_DirtyFlush();
  ws_DirtyReset();
  return 0;
}

// The slot of a pin's value: an input reads through its reference, the
// outputs lie one after the other in the output values.
double* valueSlot(LogicRecord* logic, GateRecord* g, unsigned pin, bool isInput, model::PinSignalType& type,
                  bool& negated) {
  DocumentRecord* d = model::CurrentDocument;
  if (!d || d->MacroLevel < 1 || d->MacroLevel > model::kMaxMacroLevel) return nullptr;
  model::GateInstance* gi = model::inst_Parallel(logic, d->LevelInstances[d->MacroLevel], g);
  if (!gi) return nullptr;
  if (isInput) {
    if (pin < 1 || pin > g->InputCount || !gi->InputRefs || pin > gi->InputRefCount) return nullptr;
    type = g->Inputs[pin - 1].Type;
    negated = g->Inputs[pin - 1].Flags & model::kPinNegated;
    return gi->InputRefs[pin - 1];
  }
  if (pin < 1 || pin > g->OutputCount || !gi->OutputValues) return nullptr;
  unsigned slot = 0;
  for (unsigned n = 1; n < pin; ++n) slot += model::elementCount(g->Outputs[n - 1].Type);
  if (slot >= gi->OutputSlotCount) return nullptr;
  type = g->Outputs[pin - 1].Type;
  negated = g->Outputs[pin - 1].Flags & 1;
  return gi->OutputValues + slot;
}

// The value at a connection, asked by its signal type through the engine's
// value prompt (pf_PromptIoValue: the on/off dialog for a binary value, a
// word of its width, a refused answer asked again; 40017 for a type without
// a value). REAL values (20), the first vector type (21) and vectors are not
// edited here. On a negated pin (de_EditValueAtN) a word is shown and stored
// through the negation mask (the mask and not the value).
bool editValue(int x, int y, bool negatedView) {
  LogicRecord* logic = currentLevelLogic();
  if (!logic) return false;
  std::int16_t px = model::clamp16(x + ws_ScrollX()), py = model::clamp16(y + ws_ScrollY());
  GateRecord* g = nullptr;
  GateRecord* wireGate = nullptr;
  unsigned pin = 0;
  bool isInput = false;
  if (!model::gg_HitTestPin(logic, px, py, g, pin, isInput, wireGate) || !g || pin == 0) return false;
  model::PinSignalType type = 0;
  bool negated = false;
  double* slot = valueSlot(logic, g, pin, isInput, type, negated);
  if (!slot || type == model::kTypeReal || type == model::kTypeReal + 1 || model::elementCount(type) > 1)
    return false;
  const bool invert = negatedView && negated && type != model::kTypeSequence;
  double asked = 0;
  std::memcpy(&asked, slot, sizeof asked);
  if (invert) model::slot_SetWord(&asked, disp::bit_AndNot(gNegationMask, model::slot_Word(&asked)));
  if (!hk_PromptIoValue(type, asked)) return false;
  std::uint16_t word = model::slot_Word(&asked);
  if (invert) word = disp::bit_AndNot(gNegationMask, word);
  model::slot_SetValue(slot, type, word);
  return true;
}

int ws_ChangeInputCount(WorksheetWindowData* window, EngineEvent* event) {
  if (event->type != kMsgLButtonDown) return 0;
  std::int16_t x = model::clamp16(event->x), y = model::clamp16(event->y);
  model::gg_SnapToGrid(x, y);
  ws_RebuildAfterInputCount(x, y);
  (void)window;
  if (model::CurrentDocument) model::CurrentDocument->PendingGate = nullptr;
  return 0;
}

// The name of a gate for the status line: its kind, subprogram or block
// name (blanks trimmed) and its place in the sheet's list, as the project's
// dump counts the gates.
std::string trendSignalName(const LogicRecord* logic, const GateRecord* gate, unsigned pin) {
  std::string name = fn_GateHookName(gate);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  // Built-in gates are named without their library mark.
  if (!name.empty() && name.front() == '%') name.erase(0, 1);
  int ordinal = 0;
  for (const GateRecord* g = logic->FirstGate; g; g = g->Next) {
    ++ordinal;
    if (g == gate) break;
  }
  return name + " #" + std::to_string(ordinal) + " output " + std::to_string(pin);
}

// The trend tool's click on an editing sheet: the signal of the output pin,
// input pin or wire under the cursor is chosen for the trend sheet, or taken
// back when it was chosen; the status line names it. An input or a wire
// stands for the output that drives it. Only the logic the simulation runs
// (the main sheet) records.
int ws_EnterTrend(WorksheetWindowData* window, EngineEvent* event) {
  if (event->type != kMsgLButtonDown) return 0;
  if (window && window->document) model::CurrentDocument = window->document;
  DocumentRecord* doc = model::CurrentDocument;
  if (doc) doc->PendingGate = nullptr;
  LogicRecord* logic = currentLevelLogic();
  if (!doc || !logic) return 0;
  const LogicRecord* simulated = model::TemplateDocument ? model::TemplateDocument->LevelLogics[1] : nullptr;
  if (logic != simulated || ws_ShownLevel(*doc) > 1) {
    disp::ui_SetStatusText("", "Trend Tool: choose signals on the main sheet $MAIN.");
    return 0;
  }
  rec::tr_PruneChosen(doc);
  std::int16_t px = model::clamp16(event->x + ws_ScrollX(window)), py = model::clamp16(event->y + ws_ScrollY(window));
  GateRecord* g = nullptr;
  GateRecord* wireGate = nullptr;
  unsigned pin = 0;
  bool isInput = false;
  if (!model::gg_HitTestPin(logic, px, py, g, pin, isInput, wireGate) || !g || pin == 0) {
    disp::ui_SetStatusText("", "Trend Tool: no pin or wire here.");
    return 0;
  }
  if (isInput) {
    if (pin > g->InputCount || !g->Inputs || !g->Inputs[pin - 1].Source) {
      disp::ui_SetStatusText("", "Trend Tool: this input is not connected.");
      return 0;
    }
    const model::InputPin& in = g->Inputs[pin - 1];
    g = in.Source;
    pin = in.SourcePin;
  }
  const std::string name = trendSignalName(logic, g, pin);
  switch (rec::tr_ToggleChosen(logic, g, pin)) {
  case rec::ChooseResult::Added: disp::ui_SetStatusText("", "Trend: " + name + " chosen."); break;
  case rec::ChooseResult::Removed: disp::ui_SetStatusText("", "Trend: " + name + " taken back."); break;
  case rec::ChooseResult::Full:
    disp::ui_SetStatusText("", "Trend Tool: " + std::to_string(rec::kChosenMax) + " signals are chosen already.");
    break;
  case rec::ChooseResult::NotRecordable: disp::ui_SetStatusText("", "Trend Tool: " + name + " cannot be recorded."); break;
  }
  // View > Trend Sheet is there once a signal is chosen.
  if (rec::tr_ChosenSignals().empty()) host().menuDisable(235);
  else host().menuEnable(235);
  return 0;
}

} // namespace

std::uint16_t& de_NegationMask() { return gNegationMask; }

bool de_IsUserSubprogramGate(const GateRecord* g) {
  if (!g || (g->Kind != model::kKindCall && g->Kind != model::kKindCompiled && g->Kind != model::kKindCompiledNative))
    return false;
  const model::ProjectModule* m = moduleOf(g);
  if (!m) return g->Kind == model::kKindCall;
  std::string name;
  for (std::size_t i = 0; i < sizeof m->Name && m->Name[i] && m->Name[i] != ' '; ++i)
    name += char(std::toupper(static_cast<unsigned char>(m->Name[i])));
  return name != "BAUSTEIN" && name != "FUBLOCKS";
}

bool de_PinMayBeNegated(const GateRecord* g, unsigned pin, bool isInput) {
  if (!g) return false;
  if (isInput ? pin < 1 || pin > g->InputCount : pin < 1 || pin > g->OutputCount) return false;
  // And, Or and Exor gates negate any pin; subprogram and module gates their binary pins.
  if (g->Kind == model::kKindAnd || g->Kind == model::kKindOr || g->Kind == model::kKindExor) return true;
  if (g->Kind != model::kKindCall && g->Kind != model::kKindCompiled && g->Kind != model::kKindCompiledNative)
    return false;
  return (isInput ? g->Inputs[pin - 1].Type : g->Outputs[pin - 1].Type) == model::kTypeBinary;
}

bool de_TogglePinNegation(int x, int y) {
  LogicRecord* logic = currentLevelLogic();
  if (!logic) return false;
  std::int16_t px = model::clamp16(x + ws_ScrollX()), py = model::clamp16(y + ws_ScrollY());
  model::gg_SnapToGrid(px, py);
  GateRecord* g = nullptr;
  unsigned pin = 0;
  bool isInput = false;
  int d = model::gg_GatePinAtPoint(logic, px, py, g, pin, isInput);
  if (!g || pin == 0 || d >= model::gg_PickTolerance() || !de_PinMayBeNegated(g, pin, isInput)) return false;
  ws_DirtyAddPoint(px - 10, py - 10);
  ws_DirtyAddPoint(px + 10, py + 10);
  return model::ge_NegatePin(logic, g, pin, isInput);
}

bool de_RemoveWireAt(int x, int y) {
  LogicRecord* logic = currentLevelLogic();
  if (!logic) return false;
  std::int16_t px = model::clamp16(x + ws_ScrollX()), py = model::clamp16(y + ws_ScrollY());
  GateRecord* g = nullptr;
  unsigned pin = 0;
  if (!model::gg_WireAtPoint(logic, px, py, g, pin) || !g || pin == 0 || pin > g->InputCount) return false;
  return model::ge_ConnectPin(logic, g, pin, true);
}

bool de_PickConnection(int x, int y) {
  LogicRecord* logic = currentLevelLogic();
  if (!logic) return false;
  int sx = x + ws_ScrollX(), sy = y + ws_ScrollY();
  std::int16_t px = model::clamp16(sx), py = model::clamp16(sy);
  GateRecord* g = nullptr;
  GateRecord* wireGate = nullptr;
  unsigned pin = 0;
  bool isInput = false;
  if (!model::gg_HitTestPin(logic, px, py, g, pin, isInput, wireGate) || !g || pin == 0) return false;
  if (std::abs(px - sx) >= 10 || std::abs(py - sy) >= 10) return false;
  return model::ge_ConnectPin(logic, g, pin, isInput);
}

bool de_EditValueAt(int x, int y) { return editValue(x, y, false); }
bool de_EditValueAtN(int x, int y) { return editValue(x, y, true); }

void gateActions_RegisterHandlers() {
  using H = HandlerId;
  ui_RegisterHandler(H::ui_ToolDelete, ui_ToolDelete);
  ui_RegisterHandler(H::ui_ToolTrend, ui_ToolTrend);
  ui_RegisterHandler(H::ui_ToolInputCount, ui_ToolInputCount);
  ui_RegisterHandler(H::ui_Undo, ui_Undo);
  ui_RegisterHandler(H::ui_RightPressGate, ui_RightPressGate);
  ui_RegisterHandler(H::ui_RightPressGateB, ui_RightPressGateB);
  ui_RegisterHandler(H::ui_CtrlRightPressGate, ui_CtrlRightPressGate);
  ui_RegisterHandler(H::ui_RemoveWireAtPoint, ui_RemoveWireAtPoint);
  ui_RegisterHandler(H::ui_PickAtPointB, ui_PickAtPointB);
  ui_RegisterHandler(H::ws_ChangeInputCount, ws_ChangeInputCount);
  ui_RegisterHandler(H::ws_EnterTrend, ws_EnterTrend);
}

} // namespace editor
