// Port scripts (rebuilding every call of a subprogram whose ports change)
// and the drop services of the insert box.
#include "editor/gatescript.h"
#include "editor/gatecmd.h"

#include "editor/context.h"
#include "editor/editor.h"
#include "editor/gestures.h"
#include "editor/hooks.h"
#include "editor/ws.h"
#include "model/connections.h"
#include "model/editing.h"
#include "model/gatekinds.h"
#include "model/geometry.h"
#include "model/instances.h"
#include "model/memory.h"
#include "model/services.h"
#include "model/wires.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace editor {

using model::GateRecord;
using model::LogicRecord;

namespace {

int gLastTextHeight = 12;

std::string plainName(const LogicRecord* l) {
  return l ? scr_NoBlanks(std::string_view(l->Name, strnlen(l->Name, 16))) : std::string();
}

bool usesAsSub(const GateRecord* g, const LogicRecord* L) {
  return g->Sub == L && (g->Kind == model::kKindCall || g->Kind >= model::kKindCompiled);
}

bool logicUses(const LogicRecord* l, const LogicRecord* L) {
  for (const GateRecord* g = l->FirstGate; g; g = g->Next)
    if (usesAsSub(g, L)) return true;
  return false;
}

void useWindowDocument(WorksheetWindowData* window) {
  if (window && window->document) model::CurrentDocument = window->document;
}

// The calls a port script removes and makes again, as they were: the
// re-made calls take back their numbers and their places in the execution
// order, and each calling logic its counter, so that a change of a
// subprogram's ports numbers and orders nothing anew.
struct KeptCall {
  LogicRecord* logic;
  std::int16_t x, y;
  std::uint16_t number;
  int ordinal;
};
struct KeptCalls {
  LogicRecord* sub = nullptr;
  std::vector<KeptCall> calls;
  std::vector<std::pair<LogicRecord*, std::uint16_t>> counters;
};
KeptCalls gKept;

void keepCalls(model::DocumentRecord* d, LogicRecord* L) {
  gKept = KeptCalls{};
  gKept.sub = L;
  for (model::ProjectModule* m = d->FirstModule; m; m = m->Next) {
    if (model::isCompiled(m)) continue;
    for (LogicRecord* l = model::firstLogicOf(m); l; l = l->Next) {
      bool any = false;
      for (GateRecord* g = l->FirstGate; g; g = g->Next)
        if (g->Kind == model::kKindCall && g->Sub == L) {
          int ordinal = 0;
          model::gg_GateOrdinal(l, g, ordinal);
          gKept.calls.push_back(KeptCall{l, g->X, g->Y, g->GateNumber, ordinal});
          any = true;
        }
      if (any) gKept.counters.emplace_back(l, l->GateCounter);
    }
  }
}

// After the script ran: every call kept is found again by its logic and its
// place on the sheet (the script makes it where it stood, on the grid).
void putBackCalls() {
  KeptCalls kept = std::move(gKept);
  gKept = KeptCalls{};
  model::DocumentRecord* d = model::CurrentDocument;
  if (!kept.sub || !d) return;
  // Only logics the project still holds are looked at.
  std::vector<LogicRecord*> logics;
  for (model::ProjectModule* m = d->FirstModule; m; m = m->Next)
    for (LogicRecord* l = model::firstLogicOf(m); l; l = l->Next) logics.push_back(l);
  auto held = [&](const LogicRecord* l) { return std::find(logics.begin(), logics.end(), l) != logics.end(); };
  std::erase_if(kept.calls, [&](const KeptCall& k) { return !held(k.logic); });
  std::erase_if(kept.counters, [&](const auto& c) { return !held(c.first); });
  std::vector<std::pair<const KeptCall*, GateRecord*>> found;
  std::vector<GateRecord*> taken;
  std::vector<const KeptCall*> matched;
  // The calls on their very place first, then those the grid moved a little.
  // A call that stood beyond the sheet's top or left edge is placed on the
  // sheet, as every placement is: it is looked for there.
  for (const int reach : {0, 20})
    for (const KeptCall& k : kept.calls) {
      if (std::find(matched.begin(), matched.end(), &k) != matched.end()) continue;
      GateRecord* best = nullptr;
      int bestD = reach;
      const int kx = std::max<int>(0, k.x), ky = std::max<int>(0, k.y);
      for (GateRecord* g = k.logic->FirstGate; g; g = g->Next) {
        if (g->Kind != model::kKindCall || g->Sub != kept.sub ||
            std::find(taken.begin(), taken.end(), g) != taken.end())
          continue;
        const int d = std::abs(g->X - kx) + std::abs(g->Y - ky);
        if (d <= bestD) bestD = d, best = g;
      }
      if (!best) continue;
      taken.push_back(best);
      matched.push_back(&k);
      found.emplace_back(&k, best);
    }
  // The old numbers are free again (the calls that held them are gone), but
  // for a logic renumbered on the way because its counter ran out.
  for (auto& [k, g] : found) model::inst_SetGateNumber(k->logic, g, k->number);
  // Back to the old places, from the front, so that each lands before the
  // gates that followed it.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first->ordinal < b.first->ordinal; });
  for (auto& [k, g] : found) {
    std::uint16_t n = std::uint16_t(std::max(1, k->ordinal));
    if (k->ordinal >= 1) model::ge_InsertInOrder(k->logic, g, n);
  }
  for (auto& [l, counter] : kept.counters) {
    std::uint16_t highest = counter;
    for (const GateRecord* g = l->FirstGate; g; g = g->Next) highest = std::max(highest, g->GateNumber);
    l->GateCounter = highest;
  }
}

} // namespace

bool scr_RecordSubprogramUsers(WorksheetWindowData* window, ScriptBuffer* buffer) {
  useWindowDocument(window);
  LogicRecord* L = currentLevelLogic();
  model::DocumentRecord* d = model::CurrentDocument;
  if (!L || !d) return false;
  model::ProjectModule* own = scr_ModuleOfLogic(L);
  std::string library = own ? std::string(own->Name, strnlen(own->Name, 12)) : std::string("UNDEF");
  std::string type(L->Name, strnlen(L->Name, 16));
  while (!type.empty() && type.back() == ' ') type.pop_back();
  while (!library.empty() && library.back() == ' ') library.pop_back();
  const int kind = window ? window->kind : 0;
  for (LogicRecord* l = model::firstLogicOf(d->FirstModule); l; l = l->Next) {
    if (l == L) continue;
    std::string n = plainName(l);
    if (n == "999FBPICW" || n == "%PasteBuffer" || !logicUses(l, L)) continue;
    scr_WriteSelectLogic(buffer, window, l->Name);
    scr_WriteRefSelection(buffer, kind, l, L, library, type, 0);
  }
  // The calls are deleted here and made again after the change.
  undo_DropEveryBuffer();
  bool picture = false;
  for (model::ProjectModule* m = d->FirstModule; m; m = m->Next)
    for (LogicRecord* l = model::firstLogicOf(m); l; l = l->Next)
      if (l != L && plainName(l) == "999FBPICW" && logicUses(l, L)) picture = true;
  keepCalls(d, L);
  model::ge_DeleteLogicCalls(L);
  return picture;
}

bool scr_WritePortScript(WorksheetWindowData* window, bool& written) {
  written = false;
  useWindowDocument(window);
  LogicRecord* L = currentLevelLogic();
  if (!L) return false;
  ScriptBuffer* b = scr_OpenWriter();
  if (!b) return false;
  bool refresh = scr_RecordSubprogramUsers(window, b);
  scr_WriteSelectLogic(b, window, L->Name);
  written = scr_CloseWriter(b) == 1;
  if (!written) gKept = KeptCalls{};
  return refresh;
}

void scr_RunPortScript(WorksheetWindowData* window, EngineEvent* event, bool refreshInsertBox) {
  useWindowDocument(window);
  LogicRecord* L = currentLevelLogic();
  scr_Execute(window, event, 0, 0, kScriptInternal);
  putBackCalls();
  // The marks the run set on the calls it rebuilt elsewhere are not a selection.
  if (model::DocumentRecord* d = model::CurrentDocument)
    for (model::ProjectModule* m = d->FirstModule; m; m = m->Next)
      for (LogicRecord* l = model::firstLogicOf(m); l; l = l->Next)
        if (l != L)
          for (GateRecord* g = l->FirstGate; g; g = g->Next) g->Selected = g->HeldSelected = 0;
  if (refreshInsertBox) host().refreshInsertBox();
}

namespace {

bool joinsKind(const GateRecord* g, bool asSource) {
  const unsigned k = g->Kind;
  if (k == model::kKindCall || k == model::kKindCompiled || k == model::kKindCompiledNative) return true;
  return asSource ? k == model::kKindInput : k == model::kKindOutput;
}

bool feedsAnything(const LogicRecord* logic, const GateRecord* src, unsigned pin) {
  for (const GateRecord* g = logic->FirstGate; g; g = g->Next)
    for (unsigned i = 0; i < g->InputCount; ++i)
      if (g->Inputs[i].Source == src && g->Inputs[i].SourcePin == pin) return true;
  return false;
}

// Joins the free pins of a dropped gate to touching pins of its neighbours
// (closer than 50 units); true when anything was connected.
bool connectNeighbours(LogicRecord* logic, GateRecord* g) {
  if (!joinsKind(g, true) && !joinsKind(g, false)) return false;
  bool any = false;
  for (unsigned i = 1; i <= g->InputCount; ++i) {
    if (g->Inputs[i - 1].Source) continue;
    int x, y;
    scr_PinPoint(g, i, true, x, y);
    x = model::gg_Snap(x);
    y = model::gg_Snap(y);
    GateRecord* best = nullptr;
    unsigned bestPin = 0;
    int bestD = 50;
    for (GateRecord* o = logic->FirstGate; o; o = o->Next) {
      if (o == g || !joinsKind(o, true)) continue;
      for (unsigned k = 1; k <= o->OutputCount; ++k) {
        int ox, oy;
        scr_PinPoint(o, k, false, ox, oy);
        int dist = model::gg_Distance(x, ox, y, oy);
        if (dist < bestD) bestD = dist, best = o, bestPin = k;
      }
    }
    if (best && !feedsAnything(logic, best, bestPin) &&
        model::gd_PinTypeColor0(best->Outputs[bestPin - 1].Type) == model::gd_PinTypeColor0(g->Inputs[i - 1].Type))
      any |= scr_LayTouchingWire(logic, g, i, best, bestPin);
  }
  for (unsigned k = 1; k <= g->OutputCount; ++k) {
    int x, y;
    scr_PinPoint(g, k, false, x, y);
    GateRecord* best = nullptr;
    unsigned bestPin = 0;
    int bestD = 50;
    for (GateRecord* o = logic->FirstGate; o; o = o->Next) {
      if (o == g || !joinsKind(o, false)) continue;
      for (unsigned i = 1; i <= o->InputCount; ++i) {
        if (o->Inputs[i - 1].Source) continue;
        int ix, iy;
        scr_PinPoint(o, i, true, ix, iy);
        int dist = model::gg_Distance(x, ix, y, iy);
        if (dist < bestD) bestD = dist, best = o, bestPin = i;
      }
    }
    if (best &&
        model::gd_PinTypeColor0(best->Inputs[bestPin - 1].Type) == model::gd_PinTypeColor0(g->Outputs[k - 1].Type))
      any |= scr_LayTouchingWire(logic, best, bestPin, g, k);
  }
  return any;
}

// The text prompt of a new Text gate (at most 255 characters, the height
// answered last offered); false when cancelled.
bool askText(LogicRecord* logic, GateRecord* g) {
  int height = gLastTextHeight;
  if (!de_AskTextGateText(g, height, 255, logic)) return false;
  gLastTextHeight = height;
  return true;
}

// What a gate that has just come in needs by its kind; false when a Text gate
// was cancelled (it is deleted then).
bool settleNewGate(LogicRecord* logic, GateRecord* g, bool toFront) {
  if (g->Kind == model::kKindText) {
    if (!askText(logic, g)) {
      model::ge_DeleteGate(logic, g);
      return false;
    }
  } else if (toFront && (g->Kind == model::kKindCompiled || g->Kind == model::kKindCompiledNative)) {
    std::uint16_t n = 1;
    model::ge_InsertInOrder(logic, g, n);
  } else if (g->Kind == model::kKindInput || g->Kind == model::kKindOutput) {
    // The shell's default connector name: a new input of the subprogram is an Input gate.
    model::gt_SetPortName(logic, g, model::shell().blk_DefaultConnectorName(logic, g->Kind == model::kKindInput, nullptr));
  }
  return true;
}

// A gate just placed by a drop ends its run-time state as a placed gate does
// (the engine calls its end procedure with the call reason of a new gate,
// then the reason goes back): a block that asks its parameters when it is
// placed asks them now. False when the user refused them.
bool endNewGate(GateRecord* g) { return hk_EndGateOf(g, 2); }

// The message of a drop on a spot another block takes.
constexpr int kDropSpotTaken = 50063;

bool isPortItem(const std::string& library, const std::string& type) {
  return library == "%STD" && (type == "Input" || type == "Output");
}

// What a new gate asks when it is placed: a Text gate its text, a block its
// parameters; false when the user refused (the gate is left as it is).
bool askNewGate(LogicRecord* logic, GateRecord* g) {
  if (g->Kind == model::kKindText) return askText(logic, g);
  return endNewGate(g);
}

void deleteNewGate(LogicRecord* logic, GateRecord* g) {
  ws_DirtyAddGate(g, 12, true);
  model::ge_DeleteGate(logic, g);
}

} // namespace

void scr_TakeAnswers(LogicRecord* logic, const GateRecord* from, GateRecord* to) {
  if (from->Kind == model::kKindText) {
    int height = 12;
    const std::string text = model::gt_GateText(from, &height);
    scr_SetTextGateText(to, height, text, logic);
    return;
  }
  if (from->Kind != to->Kind || from->Sub != to->Sub || from->ExtraCount != to->ExtraCount || !from->Extra ||
      !to->Extra)
    return;
  const std::size_t bytes = std::size_t(from->ExtraCount) * 8;
  std::memcpy(to->Extra, from->Extra, bytes);
  model::inst_ForEachList(logic, [&](model::GateInstance*& head) {
    model::GateInstance* a = model::inst_Parallel(logic, head, from);
    model::GateInstance* b = model::inst_Parallel(logic, head, to);
    if (a && b && a->ExtraValues && b->ExtraValues && b->ExtraValues != to->Extra &&
        a->ExtraSlotCount == b->ExtraSlotCount)
      std::memcpy(b->ExtraValues, a->ExtraValues, std::size_t(a->ExtraSlotCount) * 8);
  });
}

GateRecord* scr_DropService(WorksheetWindowData* window, const std::string& library, const std::string& type, int x,
                            int y, int creation) {
  useWindowDocument(window);
  LogicRecord* logic = currentLevelLogic();
  if (!logic) return nullptr;
  if (creation == 0) creation = -1;
  // A gate added (and the calls rebuilt for a port) ends what Undo could
  // give back, as Insert Block does: the copy holds the gates one by one as
  // they were.
  ws_DropUndoBuffer();
  bool port = library == "%STD" && (type == "Input" || type == "Output");
  bool written = false, refresh = false;
  if (port) refresh = scr_WritePortScript(window, written);
  GateRecord* g = scr_InsertLibraryGate(window, library, type, x, y, creation);
  // A block dropped on a spot another one takes is not placed, as Insert
  // Block places none there: it would lie over the other and hide it (a Text
  // gate may lie over others). A port goes without a question; the calls are
  // made again below as they were.
  if (g && !model::gg_AreaIsFree(logic, g->X, g->Y, 20, 20, g)) {
    ws_DirtyAddGate(g, 12, true);
    model::ge_DeleteUnplacedGate(logic, g);
    g = nullptr;
    // The drop tells the user why nothing came of it.
    model::shell().app_SetDropFlag(kDropSpotTaken);
    setEditorState(0);
    host().requestRedraw();
  }
  // A block whose parameters are refused as it is placed is not placed.
  if (g && !endNewGate(g)) {
    deleteNewGate(logic, g);
    g = nullptr;
    setEditorState(0);
  }
  if (g) {
    if (!connectNeighbours(logic, g)) setEditorState(0);
    if (!settleNewGate(logic, g, true)) g = nullptr;
  }
  // The calls were removed before the insertion: they are rebuilt whatever it gave.
  if (written) scr_RunPortScript(window, nullptr, refresh);
  // The other sheets show the new gate too.
  if (g) redrawOtherSheets(window, true);
  return g;
}

GateRecord* scr_DropItemAt(WorksheetWindowData* window, const std::string& library, const std::string& type, int x,
                           int y) {
  useWindowDocument(window);
  LogicRecord* logic = currentLevelLogic();
  if (!logic) return nullptr;
  int sx = x + (window ? window->scrollX : 0), sy = y + (window ? window->scrollY : 0);
  GateRecord* found = nullptr;
  int ordinal = 0;
  if (!model::gg_GateAtPoint(logic, sx, sy, found, ordinal) || !found) return nullptr;
  // The gate is made again: the undo copy no longer matches the gates.
  ws_DropUndoBuffer();
  // What the new gate asks (its text, its parameters) is asked before the old
  // one goes, of a gate of the item made at its place: refused, the old gate
  // stays as it was and nothing is placed; answered, the answers go to the
  // gate that takes the old one's place and wiring. A port asks nothing.
  GateRecord* asked = nullptr;
  if (!isPortItem(library, type)) {
    asked = scr_InsertLibraryGate(window, library, type, found->X - ws_ScrollX(window), found->Y - ws_ScrollY(window), 0);
    if (!asked) return nullptr;
    if (!askNewGate(logic, asked)) {
      deleteNewGate(logic, asked);
      setEditorState(0);
      host().requestRedraw();
      return nullptr;
    }
  }
  ScriptBuffer* b = scr_OpenWriter();
  if (!b) {
    if (asked) deleteNewGate(logic, asked);
    return nullptr;
  }
  bool refresh = scr_RecordSubprogramUsers(window, b);
  scr_WriteSelectLogic(b, window, logic->Name);
  scr_WriteRefSelectionB(b, window ? window->kind : 0, logic, found, library, type, 0);
  bool written = scr_CloseWriter(b) == 1;
  model::ge_DeleteGate(logic, found);
  GateRecord* g = nullptr;
  if (written && scr_Execute(window, nullptr, 0, 0, kScriptInternal) == 0) g = scr_LastCreatedGate();
  putBackCalls();
  if (g && model::ge_LogicOfGate(g) != logic) g = nullptr;
  for (model::ProjectModule* m = model::CurrentDocument->FirstModule; m; m = m->Next)
    for (LogicRecord* l = model::firstLogicOf(m); l; l = l->Next)
      for (GateRecord* o = l->FirstGate; o; o = o->Next) o->Selected = o->HeldSelected = 0;
  if (asked) {
    if (g) scr_TakeAnswers(logic, asked, g);
    deleteNewGate(logic, asked);
  } else if (g && !settleNewGate(logic, g, false)) {
    g = nullptr;
  }
  // A port in the gate's place: the script made the calls of this logic
  // again before it made the port, so they lack its pin. They are made again
  // now, by pin name with their wiring, as for a port dropped on a free spot.
  if (g && isPortItem(library, type)) {
    bool again = false;
    const bool refreshAgain = scr_WritePortScript(window, again);
    if (again) scr_RunPortScript(window, nullptr, false);
    refresh = refresh || refreshAgain;
  }
  if (refresh) host().refreshInsertBox();
  if (g && !asked) endNewGate(g);
  setEditorState(0);
  redrawOtherSheets(window, true);
  return g;
}

} // namespace editor
