// Opening gates and moving between macro levels in run windows; the handlers
// of the run-window table.
#include "editor/rungate.h"

#include "editor/context.h"
#include "editor/gateactions.h"
#include "editor/hooks.h"
#include "editor/levels.h"
#include "editor/tables.h"
#include "editor/titles.h"
#include "editor/views.h"
#include "editor/ws.h"
#include "engine/levels.h"
#include "model/geometry.h"
#include "model/services.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace editor {

using model::DocumentRecord;
using model::GateInstance;
using model::GateRecord;
using model::LogicRecord;

namespace {

// The name block of an instance name: "_I" and the name after it.
constexpr std::size_t kInstanceNameLength = 16;



// The gate's instance: the level's instance list walked in step with its gates.
GateInstance* instanceOf(const DocumentRecord& doc, int level, const GateRecord* gate) {
  const LogicRecord* logic = doc.LevelLogics[level];
  GateInstance* in = doc.LevelInstances[level];
  for (const GateRecord* g = logic ? logic->FirstGate : nullptr; g; g = g->Next, in = in ? in->Next : nullptr)
    if (g == gate) return in && in->GateNumber == gate->GateNumber ? in : nullptr;
  return nullptr;
}

bool isSubprogramOrModule(const GateRecord* g) {
  return g->Kind == model::kKindCall || g->Kind == model::kKindCompiled || g->Kind == model::kKindCompiledNative;
}

// The name block of a subprogram instance: its own extra values (at least the
// two mark characters and a character of the name), where the level path
// reads the name too. Parameters of other gates and values shared by every
// instance never take a name.
char* nameBlock(const GateRecord* gate, GateInstance* in, std::size_t& size) {
  size = 0;
  if (!gate || gate->Kind != model::kKindCall) return nullptr;
  if (!in || !in->ExtraValues || !in->ExtraSlotCount) return nullptr;
  size = std::size_t(in->ExtraSlotCount) * sizeof(double);
  if (size < 3) return nullptr;
  return reinterpret_cast<char*>(in->ExtraValues);
}

// The dirty rectangle of a gate from 20 units above-left to its face plus 13.
void markGateFace(const GateRecord* g) {
  std::int16_t bx, by, bw, bh;
  model::gg_GateBox(g, bx, by, bw, bh, false);
  ws_DirtyAddPoint(g->X - 20, g->Y - 20);
  ws_DirtyAddPoint(g->X + bw + 13, g->Y + bh + 13);
}

} // namespace

bool pf_PromptCycleTime(GateRecord* gate) {
  LogicRecord* sub = model::subLogic(gate);
  if (!sub || sub->Name[0] != '$') return false;
  int value = int(std::min<std::uint32_t>(gate->AuxLong, 0x7fffffff));
  // No extern action of block code runs while the dialog is open. A task's
  // cycle is an INT of milliseconds, at least one: any other answer is
  // refused with a message and asked again; Cancel keeps the time.
  hk_DisableThreads();
  bool answered = false;
  for (int round = 0; round < 100 && !answered; ++round) {
    if (!host().promptInt("Zykluszeit", value)) break;
    answered = value >= 1 && value <= 32767;
    if (!answered) model::shell().bind_SW50_CallMBWithID(50048, 0);
  }
  hk_EnableThreads();
  if (!answered) return false;
  gate->AuxLong = std::uint32_t(value);
  ws_DirtyAddPoint(gate->X, gate->Y);
  ws_DirtyAddPoint(gate->X + 50, gate->Y - 30);
  return true;
}

OpenGateResult de_OpenGateAt(WorksheetWindowData* window, int x, int y, bool cycleTime, int mode) {
  DocumentRecord* docp = model::CurrentDocument;
  if (!docp) return OpenGateResult::Nothing;
  DocumentRecord& doc = *docp;
  const int level = ws_ShownLevel(doc);
  LogicRecord* logic = level >= 1 ? doc.LevelLogics[level] : nullptr;
  if (!logic) return OpenGateResult::Nothing;
  const int sx = x + ws_ScrollX(window), sy = y + ws_ScrollY(window);
  GateRecord* gate = nullptr;
  int ordinal = 0;
  if (!model::gg_GateAtPoint(logic, sx, sy, gate, ordinal) || !gate) return OpenGateResult::Nothing;
  if (gate->Kind == model::kKindCall) hk_EndGates(logic->FirstGate, doc.LevelInstances[level], false);
  if (isSubprogramOrModule(gate)) {
    std::int16_t bx, by, bw, bh;
    model::gg_GateBox(gate, bx, by, bw, bh, false);
    ws_DirtyAddPoint(gate->X - 20, gate->Y - 20);
    ws_DirtyAddPoint(gate->X + 40 + bw, gate->Y + 50 + bh);
  }
  if (fn_UserHook(fn_GateHookName(gate).c_str(), 21)) return OpenGateResult::Nothing;
  if (cycleTime) {
    pf_PromptCycleTime(gate);
    return OpenGateResult::CycleTimeAsked;
  }
  GateInstance* instance = instanceOf(doc, level, gate);
  if (mode == 1 || mode == 2) {
    hk_LogicParams(gate, instance, level == 1, ordinal, mode == 2);
    de_RefreshAllLevels(window);
    return OpenGateResult::ListWritten;
  }
  if (gate->Kind == model::kKindCall) {
    LogicRecord* sub = model::subLogic(gate);
    if (!sub || level >= model::kMaxMacroLevel) return OpenGateResult::Nothing;
    // The engine's level entry: the view's scroll position (the window's) is
    // kept as the level's; the same subprogram again comes back where it was
    // left, another one starts at the view's origin; the view then rebuilds
    // itself for the new level (ui_RebuildView through the engine's services).
    doc.ScrollX = std::int16_t(ws_ScrollX(window));
    doc.ScrollY = std::int16_t(ws_ScrollY(window));
    if (!engine::ss_EnterMacroLevel(doc, sub, gate)) return OpenGateResult::Nothing;
    return OpenGateResult::LevelEntered;
  }
  // Every gate answers with its whole form, whoever placed it: a gate whose
  // parameters all its instances share (as the editor makes the gates it
  // places) changes them for every instance, which is what sharing means.
  hk_OpenForms(gate, instance, true, level == 1, sx - gate->X, sy - gate->Y, mode, ordinal);
  // The face shows what the forms answered: its area (as marked above; the
  // dialog's own events may have used the rectangle meanwhile) is drawn anew.
  std::int16_t bx, by, bw, bh;
  model::gg_GateBox(gate, bx, by, bw, bh, false);
  ws_DirtyAddPoint(gate->X - 20, gate->Y - 20);
  ws_DirtyAddPoint(gate->X + 40 + bw, gate->Y + 50 + bh);
  ws_DirtyFlush();
  return OpenGateResult::FormsOpened;
}

bool de_LeaveMacroLevel(WorksheetWindowData* window) {
  DocumentRecord* doc = model::CurrentDocument;
  if (!doc) return false;
  const int level = ws_ShownLevel(*doc);
  if (level < 1) return false;
  if (level == 1) {
    // Nothing above: leaving the top level closes it.
    de_CloseLevel(window);
    return false;
  }
  doc->LevelScroll[level] = {std::int16_t(ws_ScrollX(window)), std::int16_t(ws_ScrollY(window))};
  doc->MacroLevel = std::uint16_t(level - 1);
  de_RefreshDocument(window);
  de_RefreshAllLevels(window);
  host().requestRedraw();
  return true;
}

namespace {

int endRun(bool deep) {
  DocumentRecord* doc = model::CurrentDocument;
  if (!doc) return 0;
  const int level = ws_ShownLevel(*doc);
  LogicRecord* logic = level >= 1 ? doc->LevelLogics[level] : nullptr;
  if (logic) hk_EndGates(logic->FirstGate, doc->LevelInstances[level], deep);
  return 0;
}

bool levelChanged(const DocumentRecord* doc, int before) { return doc && doc->MacroLevel != before; }

} // namespace

int rw_EndRunDeep(WorksheetWindowData*, EngineEvent*) { return endRun(true); }
int rw_EndRunLevel(WorksheetWindowData*, EngineEvent*) { return endRun(false); }

int rw_EditInstanceName(WorksheetWindowData* window, EngineEvent* event) {
  DocumentRecord* doc = model::CurrentDocument;
  if (!doc) return 0;
  const int level = ws_ShownLevel(*doc);
  LogicRecord* logic = level >= 1 ? doc->LevelLogics[level] : nullptr;
  if (!logic) return 0;
  GateRecord* gate = nullptr;
  int ordinal = 0;
  if (!model::gg_GateAtPoint(logic, event->x + ws_ScrollX(window), event->y + ws_ScrollY(window), gate, ordinal) ||
      !gate)
    return 0;
  std::size_t size = 0;
  char* block = nameBlock(gate, instanceOf(*doc, level, gate), size);
  if (!block) return 0;
  ws_DirtyReset();
  markGateFace(gate);
  const std::size_t room = std::min(size - 2, kInstanceNameLength);
  std::string text;
  if (block[0] == '_' && block[1] == 'I') text.assign(block + 2, strnlen(block + 2, room));
  if (host().promptText("Instanzname", text, room)) {
    text = text.substr(0, room);
    std::memset(block, 0, 2 + room);
    if (!text.empty()) {
      block[0] = '_';
      block[1] = 'I';
      std::memcpy(block + 2, text.data(), text.size());
    }
  }
  ws_DirtyFlush();
  ws_DirtyReset();
  return 0;
}

int rw_MouseHandler(WorksheetWindowData* window, EngineEvent* event) {
  DocumentRecord* doc = model::CurrentDocument;
  if (!doc) return 0;
  const int before = doc->MacroLevel;
  const int x = event->x, y = event->y;
  const int modifier = ui_ModifierState(event);
  if (event->type == kMsgLButtonDown) {
    switch (modifier) {
    case 4:
      de_OpenGateAt(window, x, y, false, 1);
      if (levelChanged(doc, before)) host().requestRedraw();
      return 0;
    case 2:
      if (!de_EditValueAtN(x, y)) {
        de_OpenGateAt(window, x, y, false, 0);
        if (window) window->answer = 1;
      }
      return 0;
    case 3:
      if (ctx().SimulationOn) return 0;
      ws_DirtyReset();
      de_OpenGateAt(window, x, y, true, 0);
      ws_DirtyFlush();
      ws_DirtyReset();
      return 0;
    default:
      if (!de_EditValueAt(x, y)) de_OpenGateAt(window, x, y, false, 0);
      return 0;
    }
  }
  if (event->type == kMsgRButtonDown) {
    LogicRecord* logic = doc->MacroLevel >= 1 ? doc->LevelLogics[ws_ShownLevel(*doc)] : nullptr;
    GateRecord* gate = nullptr;
    int ordinal = 0;
    if (logic && model::gg_GateAtPoint(logic, x + ws_ScrollX(window), y + ws_ScrollY(window), gate, ordinal) &&
        gate) {
      de_OpenGateAt(window, x, y, false, 0);
      if (window) window->answer = 1;
    } else {
      fn_LeaveLevel(window);
    }
    host().requestRedraw();
  }
  return 0;
}

void runWindow_RegisterHandlers() {
  using H = HandlerId;
  ui_RegisterHandler(H::rw_EndRunDeep, rw_EndRunDeep);
  ui_RegisterHandler(H::rw_EndRunLevel, rw_EndRunLevel);
  ui_RegisterHandler(H::rw_EditInstanceName, rw_EditInstanceName);
  ui_RegisterHandler(H::rw_MouseHandler, rw_MouseHandler);
}

} // namespace editor
