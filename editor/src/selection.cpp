// Selection gestures, group moves, deleting, copying and pasting the selection.
#include "editor/selection.h"
#include "editor/dragmarker.h"

#include "editor/context.h"
#include "editor/documents.h"
#include "editor/gatescript.h"
#include "editor/gestures.h"
#include "editor/tables.h"
#include "editor/views.h"
#include "editor/ws.h"
#include "model/editing.h"
#include "model/instances.h"
#include "model/gatekinds.h"
#include "model/geometry.h"
#include "model/services.h"
#include "display/gatedraw.h"
#include "display/gdi.h"
#include "display/view.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace editor {

using model::DocumentRecord;
using model::GateRecord;
using model::LogicRecord;

namespace {

// Selection state shared by the gesture handlers: ui_SelectionAnchor and ws_Paste store the
// snapped press point in startX/startY, which ui_SelectionMoveEvent compares against.
// ui_SelectionPressFallback stores the group's top left in originX/originY and the gate hit in
// picked.
SelectionState gSelection;

// Tries to allocate the requested size and frees it at once, so it only reports whether that much
// memory was available just now. A size of 0 is asked as 1 byte, so a null result always means
// failure.
bool defaultProbe(std::size_t bytes) {
  void* p = std::malloc(bytes ? bytes : 1);
  if (!p) return false;
  std::free(p);
  return true;
}
// The probe can be replaced through sel_SetMemoryProbe. The undo saver stays null until
// sel_SetUndoSaver is called, and the press handler skips it while null.
MemoryProbe gProbe = defaultProbe;
void (*gUndoSaver)() = nullptr;

struct Point { int x, y; };

// Turns the event's window point into a sheet point: adds the scroll (none without a window),
// clamps to 16 bits, then snaps to the grid, so every gesture compares grid points.
Point sheetPoint(WorksheetWindowData* window, const EngineEvent* event) {
  std::int16_t x = model::clamp16(event->x + (window ? window->scrollX : 0));
  std::int16_t y = model::clamp16(event->y + (window ? window->scrollY : 0));
  model::gg_SnapToGrid(x, y);
  return {x, y};
}

// The ordinal from the hit test is dropped. A hit may still leave g null, so callers test the
// returned gate, not the hit.
GateRecord* gateAt(LogicRecord* logic, Point p) {
  GateRecord* g = nullptr;
  int ordinal = 0;
  if (!logic || !model::gg_GateAtPoint(logic, p.x, p.y, g, ordinal)) return nullptr;
  return g;
}

// The companion is the gate's predecessor in the list, and only when that predecessor is a
// DisableLogic gate. The first gate never has one. The logic must not be null. Each call walks the
// list from the start.
GateRecord* companionOf(LogicRecord* logic, const GateRecord* gate) {
  for (GateRecord* g = logic->FirstGate; g && g->Next; g = g->Next)
    if (g->Next == gate) return g->Kind == model::kKindDisableLogic ? g : nullptr;
  return nullptr;
}

// A Text gate with fewer than two extra values. The toggle and the range selection never select
// one.
bool lonelyText(const GateRecord* g) { return g->Kind == model::kKindText && g->ExtraCount < 2; }


// The companion of a gate whose predecessor in the list is known (a walk
// over the list knows it: no search, so that marking every gate stays linear).
GateRecord* companionAfter(GateRecord* previous) {
  return previous && previous->Kind == model::kKindDisableLogic ? previous : nullptr;
}

// Both words are set on the gate and on its companion, so they are always selected or cleared
// together. Each is added to the dirty rectangle with a margin of 5; the caller flushes.
void setWordsWith(GateRecord* g, GateRecord* companion, std::uint16_t selected, std::uint16_t held) {
  g->Selected = selected;
  g->HeldSelected = held;
  ws_DirtyAddGate(g, 5, false);
  if (GateRecord* c = companion) {
    c->Selected = selected;
    c->HeldSelected = held;
    ws_DirtyAddGate(c, 5, false);
  }
}

// Finds the companion by a fresh search, so this is for single gates only; loops over the list use
// companionAfter.
void setWords(LogicRecord* logic, GateRecord* g, std::uint16_t selected, std::uint16_t held) {
  setWordsWith(g, companionOf(logic, g), selected, held);
}

// Clears both words on every gate without touching the dirty rectangle; callers redraw the whole
// window. A null logic does nothing.
void clearAll(LogicRecord* logic) {
  for (GateRecord* g = logic ? logic->FirstGate : nullptr; g; g = g->Next) g->Selected = g->HeldSelected = 0;
}

// A press on empty sheet: everything is deselected, the editor state goes to 0 and the whole
// window is redrawn.
int endEmpty(LogicRecord* logic) {
  clearAll(logic);
  setEditorState(0);
  host().requestRedraw();
  return 0;
}

// Puts the current document and the window's document back on every exit.
struct DocumentGuard {
  // current is read when the guard is built, so it holds the document that was current before any
  // switch made inside the guarded scope.
  WorksheetWindowData* window;
  DocumentRecord* current = model::CurrentDocument;
  DocumentRecord* shown;
  explicit DocumentGuard(WorksheetWindowData* w) : window(w), shown(w ? w->document : nullptr) {}
  ~DocumentGuard() {
    model::CurrentDocument = current;
    if (window) window->document = shown;
  }
};

// An empty box keeps minX 9999 and maxX 0; callers that offset by it check FirstGate first. For
// example, a gate at X 40 whose box is x 35, w 30 gives minX 40 and maxX 65: the minimum uses the
// gate's origin, the maximum the box's right edge.
struct Box { int minX = 9999, minY = 9999, maxX = 0, maxY = 0; };
Box boxOf(const LogicRecord* logic, bool selectedOnly) {
  Box b;
  for (const GateRecord* g = logic ? logic->FirstGate : nullptr; g; g = g->Next) {
    if (selectedOnly && g->Selected != 1) continue;
    std::int16_t x, y, w, h;
    model::gg_GateBox(g, x, y, w, h, false);
    b.minX = std::min<int>(b.minX, g->X);
    b.minY = std::min<int>(b.minY, g->Y);
    b.maxX = std::max<int>(b.maxX, x + w);
    b.maxY = std::max<int>(b.maxY, y + h);
  }
  return b;
}

// Installs the follower and sizes the dragged area as the box plus 10 on each axis, clamped to 16
// bits. For example, minX 40 and maxX 120 give a width of 90.
int dragWindow(WorksheetWindowData* window, DragCallback callback, const Box& b) {
  if (!window) return 0;
  window->drag = callback;
  window->sheetAreaW = model::clamp16(b.maxX - b.minX + 10);
  window->sheetAreaH = model::clamp16(b.maxY - b.minY + 10);
  return 0;
}

// Deletes the paste document's logic from the project of the current
// document (the paste document only shares a project; it may be stale).
void dropPasteLogic() {
  DocumentRecord* paste = model::PasteDocument;
  DocumentRecord* cur = model::CurrentDocument;
  if (!paste || !paste->PasteLogic) return;
  LogicRecord* logic = paste->PasteLogic;
  paste->PasteLogic = nullptr;
  if (!cur || cur == paste) return;
  // The module list head before the deletion is kept so that doc_ShareProjectWords can hand the
  // project's changed words to the other documents.
  model::ProjectModule* oldFirst = cur->FirstModule;
  model::InstanceListBatch batch;   // the calls of the logic found once, not per gate deleted
  model::ge_DeleteLogic(logic);
  doc_ShareProjectWords(*cur, oldFirst);
}

// Makes the paste document a copy of the current one showing a new logic
// " %PasteBuffer" (or a copy of the current level's logic); null when that failed.
LogicRecord* preparePasteDocument(LogicRecord* source) {
  // Both documents must exist. The old paste logic is dropped first, while the user's document is
  // still current, because dropPasteLogic deletes from the current project. Afterwards the paste
  // document stays current, and callers put the old one back through DocumentGuard.
  DocumentRecord* cur = model::CurrentDocument;
  DocumentRecord* paste = model::PasteDocument;
  dropPasteLogic();
  cur->CopyWork = nullptr;
  doc_CopyWhole(*paste, *cur);
  paste->PasteLogic = nullptr;
  model::CurrentDocument = paste;
  model::ProjectModule* oldFirst = paste->FirstModule;
  LogicRecord* logic = source ? model::ge_CopyGateSet(" %PasteBuffer", source) : model::ge_NewLogic(" %PasteBuffer");
  doc_ShareProjectWords(*paste, oldFirst);
  paste->PasteLogic = logic;
  return logic;
}

// Returns true when any selected gate is an Input or Output port. Deleting ports changes the
// sheet's interface, so the port script must be written first. The logic must not be null.
bool anyPortSelected(const LogicRecord* logic) {
  for (const GateRecord* g = logic->FirstGate; g; g = g->Next)
    if (g->Selected && (g->Kind == model::kKindInput || g->Kind == model::kKindOutput)) return true;
  return false;
}

// An emptied logic keeps a Text gate at the top left of the visible sheet and
// the "DocFrame" block, placed as in a new logic.
void refillEmptyLogic(WorksheetWindowData* window, LogicRecord* logic) {
  // The Text gate goes to the snapped scroll origin, which is the visible top left. Text dialogs
  // are suppressed only for this creation, and the earlier setting is restored.
  std::int16_t x = model::clamp16(window ? window->scrollX : 0), y = model::clamp16(window ? window->scrollY : 0);
  model::gg_SnapToGrid(x, y);
  model::EditorServices& services = model::editor();
  bool saved = services.suppressTextDialogs;
  services.suppressTextDialogs = true;
  GateRecord* text = nullptr;
  model::ge_CreateGateAsked(logic, model::kKindText, nullptr, nullptr, x, y, text);
  services.suppressTextDialogs = saved;
  if (DocumentRecord* doc = model::CurrentDocument) de_InsertDocFrame(*doc, logic);
}

} // namespace

SelectionState& selection() { return gSelection; }

void ui_DropPasteLogic() { dropPasteLogic(); }

// A null probe restores the default. The previous probe is returned so that a caller can restore
// it later.
MemoryProbe sel_SetMemoryProbe(MemoryProbe probe) {
  MemoryProbe old = gProbe;
  gProbe = probe ? probe : defaultProbe;
  return old;
}

void sel_SetUndoSaver(void (*saver)()) { gUndoSaver = saver; }

// Toggles by the held word: a held gate and its companion are cleared, any other gate is selected
// with both words at 1, except a lone text. A companion itself is never toggled directly. Returns
// 11 after a hit and 0 on empty sheet.
int ui_CtrlSelectToggle(WorksheetWindowData* window, EngineEvent* event) {
  LogicRecord* logic = currentLevelLogic();
  if (!logic) return 0;
  GateRecord* g = gateAt(logic, sheetPoint(window, event));
  if (!g) return endEmpty(logic);
  if (g->Kind == model::kKindDisableLogic) return 0;
  ws_DirtyReset();
  if (g->HeldSelected) {
    setWords(logic, g, 0, 0);
    setEditorState(21);
  } else if (!lonelyText(g)) {
    setWords(logic, g, 1, 1);
    setEditorState(21);
  }
  ws_DirtyFlush();
  return 11;
}

// Shift-press on empty sheet clears only the Selected words; the held words stay, unlike endEmpty.
int ui_ShiftSelectEvent(WorksheetWindowData* window, EngineEvent* event) {
  LogicRecord* logic = currentLevelLogic();
  if (!logic) return 0;
  GateRecord* g = gateAt(logic, sheetPoint(window, event));
  if (!g) {
    for (GateRecord* o = logic->FirstGate; o; o = o->Next) o->Selected = 0;
    setEditorState(0);
    host().requestRedraw();
    return 0;
  }
  if (g->Kind == model::kKindDisableLogic) return 0;
  ws_DirtyReset();
  // Counts the other selected gates, companions excluded, and keeps the last one in list order as
  // the second corner of a range.
  int others = 0;
  GateRecord* last = nullptr;
  for (GateRecord* o = logic->FirstGate; o; o = o->Next)
    if (o != g && o->Selected == 1 && o->Kind != model::kKindDisableLogic) {
      ++others;
      last = o;
    }
  if (others == 0) {
    if (g->Kind != model::kKindText) {
      setWords(logic, g, 1, 1);
      setEditorState(21);
    }
  } else if (others == 1) {
    std::int16_t ax, ay, aw, ah, bx, by, bw, bh;
    model::gg_GateBox(last, ax, ay, aw, ah, false);
    model::gg_GateBox(g, bx, by, bw, bh, false);
    int l = std::min<int>(ax, bx), t = std::min<int>(ay, by);
    int r = std::max<int>(ax + aw, bx + bw), b = std::max<int>(ay + ah, by + bh);
    for (GateRecord *o = logic->FirstGate, *prev = nullptr; o; prev = o, o = o->Next) {
      if (o->Kind == model::kKindDisableLogic || lonelyText(o)) continue;
      std::int16_t ox, oy, ow, oh;
      model::gg_GateBox(o, ox, oy, ow, oh, false);
      bool inside = o->X > l && o->X < r && o->Y > t && o->Y < b;
      bool overlaps = ox < r && ox + ow > l && oy < b && oy + oh > t;
      if (inside || overlaps) setWordsWith(o, companionAfter(prev), 1, 1);
    }
    setEditorState(21);
  } else {
    for (GateRecord *o = logic->FirstGate, *prev = nullptr; o; prev = o, o = o->Next)
      if (o->Selected || o->HeldSelected) setWordsWith(o, companionAfter(prev), 0, 0);
    setWords(logic, g, 1, 1);
    setEditorState(21);
  }
  ws_DirtyFlush();
  return 11;
}

// Records the snapped press point. State 23 lets the first mouse move, seen by ws_SheetFollower,
// turn the gesture into a drag.
int ui_SelectionAnchor(WorksheetWindowData* window, EngineEvent* event) {
  Point p = sheetPoint(window, event);
  gSelection.startX = std::int16_t(p.x);
  gSelection.startY = std::int16_t(p.y);
  setEditorState(23);
  return 11;
}

int ui_SelectionPressFallback(WorksheetWindowData* window, EngineEvent* event) {
  LogicRecord* logic = currentLevelLogic();
  DocumentRecord* d = model::CurrentDocument;
  if (!logic || !d) return 0;
  GateRecord* g = gateAt(logic, sheetPoint(window, event));
  if (!g) return endEmpty(logic);
  ws_DirtyReset();
  // A gate not yet selected gets Selected 1 but HeldSelected 0, so a later move re-marks only the
  // gates that were held.
  if (g->Selected == 0) setWords(logic, g, 1, 0);
  // The gate is picked as a press on a gate picks it (its instance, its box
  // size, the user hook); the gate the selection found stays the current one.
  if (!de_ClickAtPoint(window, event->x, event->y) || d->CurrentGate != g) {
    d->CurrentGate = g;
    d->CurrentInstance = model::inst_Parallel(logic, d->LevelInstances[d->MacroLevel], g);
  }
  gSelection.picked = g;
  if (g->Kind == model::kKindParamVariation || g->Kind == model::kKindDisableLogic) return 0;
  Box b = boxOf(logic, true);
  dragWindow(window, ws_SheetFollower, b);
  // The grab offset is the group's top left minus the press in sheet coordinates. For example,
  // minX 100, a press at x 130 and scroll 20 give GrabX -50, which the move handler adds back.
  int sx = window ? window->scrollX : 0, sy = window ? window->scrollY : 0;
  d->GrabX = model::clamp16(b.minX - event->x - sx);
  d->GrabY = model::clamp16(b.minY - event->y - sy);
  gSelection.originX = std::int16_t(b.minX);
  gSelection.originY = std::int16_t(b.minY);
  // The undo copy is taken with KeepInstances at 0. Afterwards the old value returns, or 1 if it
  // was 0, so it is never left at 0.
  if (gUndoSaver) {
    std::uint8_t keep = model::KeepInstances;
    model::KeepInstances = 0;
    gUndoSaver();
    model::KeepInstances = keep ? keep : 1;
  }
  // The template document mirrors the current gate and instance, as the copy and paste handlers
  // also do.
  if (model::TemplateDocument && model::TemplateDocument != d) {
    model::TemplateDocument->CurrentGate = d->CurrentGate;
    model::TemplateDocument->CurrentInstance = d->CurrentInstance;
  }
  // Returns 4 after setting up the drag; ParamVariation and DisableLogic gates return 0 without
  // one.
  return 4;
}

int ui_SelectionDragBegin(WorksheetWindowData*, EngineEvent*) {
  ws_DirtyReset();
  setEditorState(22);
  return 11;
}

// Ends a group drag: the held gates are re-marked, the last gate with Selected 1 becomes current,
// and the whole selection moves with it.
int ui_SelectionMoveEvent(WorksheetWindowData* window, EngineEvent* event) {
  LogicRecord* logic = currentLevelLogic();
  DocumentRecord* d = model::CurrentDocument;
  if (!logic || !d) return 0;
  Point p = sheetPoint(window, event);
  // A release on the anchor point is a click, not a move: the state simply returns to 21.
  if (p.x == gSelection.startX && p.y == gSelection.startY) {
    setEditorState(21);
    return 11;
  }
  GateRecord* current = nullptr;
  for (GateRecord *g = logic->FirstGate, *prev = nullptr; g; prev = g, g = g->Next) {
    if (g->HeldSelected == 1) setWordsWith(g, companionAfter(prev), 1, 1);
    if (g->Selected == 1) current = g;
  }
  if (!current) {
    setEditorState(21);
    return 0;
  }
  d->CurrentGate = current;
  int sx = window ? window->scrollX : 0, sy = window ? window->scrollY : 0;
  // The new point is at least 15 on x. It is at least 15 on y too, except for Text gates, which
  // may go higher.
  std::int16_t x = model::clamp16(std::max(event->x + sx + d->GrabX + 3, 15));
  int rawY = event->y + sy + d->GrabY + 3;
  std::int16_t y = model::clamp16(current->Kind == model::kKindText ? rawY : std::max(rawY, 15));
  model::gg_SnapToGrid(x, y);
  ws_DirtyReset();
  ws_DirtyAddGate(current, 10, false);
  // The current gate keeps its offset from the group origin, so the group's top left lands at x -
  // 5. For example, originX 100, current X 140 and snapped x 200 send the current gate to 235 and
  // the group to 195.
  model::ge_MoveSelected(current, x - 5 + (current->X - gSelection.originX),
                         y - 5 + (current->Y - gSelection.originY));
  // The held gates are re-marked after the move so that their new places enter the dirty rectangle
  // before the flush.
  for (GateRecord *g = logic->FirstGate, *prev = nullptr; g; prev = g, g = g->Next)
    if (g->HeldSelected == 1) setWordsWith(g, companionAfter(prev), 1, 1);
  ws_DirtyFlush();
  setEditorState(21);
  if (window) window->drag = nullptr;
  host().setCursor(2);
  return 0;
}

int ui_DropUndoOnMessage(WorksheetWindowData*, EngineEvent*) {
  ws_DropUndoBuffer();
  return 0;
}

// Deletes the selected gates. The undo copy is taken only when something is selected, and a
// selected port makes the port script be written before the deletion and run after it.
int ws_DeleteSelection(WorksheetWindowData* window, EngineEvent* event) {
  LogicRecord* logic = currentLevelLogic();
  if (!logic) return 0;
  bool written = false, refresh = false;
  // Undo brings the deleted gates back: the copy is taken with its instances.
  bool any = false;
  for (GateRecord* g = logic->FirstGate; g && !any; g = g->Next) any = g->Selected != 0;
  if (any) ws_SaveUndoBufferBeforeDelete();
  if (anyPortSelected(logic)) refresh = scr_WritePortScript(window, written);
  // Deleting a gate takes what is attached to it along: search afresh each time.
  for (bool again = true; again;) {
    again = false;
    for (GateRecord* g = logic->FirstGate; g; g = g->Next)
      if (g->Selected) {
        // The words are cleared before deleting. The scan then restarts from the list head,
        // because the old next pointer may no longer be valid.
        g->Selected = g->HeldSelected = 0;
        model::ge_DeleteGate(logic, g);
        again = true;
        break;
      }
  }
  if (!logic->FirstGate) refillEmptyLogic(window, logic);
  if (written) scr_RunPortScript(window, event, refresh);
  clearAll(logic);
  setEditorState(0);
  // Nothing is selected any more: the sheet's plain table takes the next
  // events again, Undo among them.
  if (ctx().mainSlot.rows == ui_TableOfMode(6).rows) ctx().mainSlot = ui_TableOfMode(3);
  host().requestRedraw();
  return 0;
}

// Returns 9 when there is no logic, no separate paste document or not enough memory, and 0 after
// copying. The probe asks for 3 × (gates + 1) gate-and-instance records; 4 gates, for example, ask
// for 15 of them.
int ws_CopySelection(WorksheetWindowData* window, EngineEvent*) {
  LogicRecord* logic = currentLevelLogic();
  DocumentRecord* cur = model::CurrentDocument;
  if (!logic || !cur || !model::PasteDocument || cur == model::PasteDocument) return 9;
  if (window) window->drag = ws_SheetFollower;
  std::size_t gates = 0;
  for (GateRecord* g = logic->FirstGate; g; g = g->Next) ++gates;
  if (!gProbe(3 * (gates + 1) * (sizeof(GateRecord) + sizeof(model::GateInstance)))) return 9;
  // The guard restores the current document and the window's document when the function returns.
  // The switch of the window to the paste document below only lasts while the selection script is
  // written and the drag is set up.
  DocumentGuard guard(window);
  LogicRecord* copy = preparePasteDocument(logic);
  if (!copy) return 9;
  // Only the selection stays in the copy.
  model::InstanceListBatch batch;   // the calls of the copy found once, not per gate deleted
  std::vector<GateRecord*> drop;
  // Source and copy are walked in step, so the copy must keep the source's gate order. Unselected
  // copies are deleted from the end backwards, and each is searched first, because an earlier
  // deletion may have taken it along.
  for (GateRecord *s = logic->FirstGate, *c = copy->FirstGate; s && c; s = s->Next, c = c->Next)
    if (s->Selected == 0) drop.push_back(c);
  for (auto it = drop.rbegin(); it != drop.rend(); ++it) {
    bool present = false;
    for (GateRecord* c = copy->FirstGate; c && !present; c = c->Next) present = c == *it;
    if (present) model::ge_DeleteGate(copy, *it);
  }
  if (window) window->document = model::PasteDocument;
  scr_WriteSelection(window, copy->FirstGate, copy->FirstInstance);
  int kind = window ? window->kind : 0;
  // The menu word follows the window kind: 0 gives 2, 1 gives 3, 2 gives 4, and any other kind
  // gives 0.
  model::PasteDocument->MenuWord = std::int16_t(kind == 0 ? 2 : kind == 1 ? 3 : kind == 2 ? 4 : 0);
  ws_DirtyReset();
  Box b = boxOf(copy, false);
  // Shifts the copy so that its topmost and leftmost gates start at 0, the origin the paste
  // follower and the script positions expect.
  if (copy->FirstGate) model::ge_OffsetGates(copy, -b.minX, -b.minY);
  if (window) {
    dragWindow(window, ws_PasteFollower, b);
    window->dragOffsetX = window->dragOffsetY = 0;
  }
  if (model::TemplateDocument) {
    model::TemplateDocument->CurrentGate = copy->FirstGate;
    model::TemplateDocument->CurrentInstance = copy->FirstInstance;
  }
  return 0;
}

// Cut is a copy followed by a delete. A failed copy returns its code and deletes nothing.
int ws_Cut(WorksheetWindowData* window, EngineEvent* event) {
  int r = ws_CopySelection(window, event);
  if (r != 0) return r;
  ws_DeleteSelection(window, event);
  host().requestRedraw();
  return 0;
}

// nothing() restores the table of mode 3 and state 0, then returns 0, so a failed paste leaves no
// paste gesture pending.
int ws_Paste(WorksheetWindowData* window, EngineEvent* event) {
  DocumentRecord* cur = model::CurrentDocument;
  LogicRecord* logic = currentLevelLogic();
  auto nothing = [&] {
    ctx().mainSlot = ui_TableOfMode(3);
    setEditorState(0);
    return 0;
  };
  if (!model::PasteDocument || !cur || !logic || cur == model::PasteDocument) return nothing();
  Point p = sheetPoint(window, event);
  gSelection.startX = std::int16_t(p.x);
  gSelection.startY = std::int16_t(p.y);
  LogicRecord* pasted = nullptr;
  int result = 9;
  {
    DocumentGuard guard(window);
    pasted = preparePasteDocument(nullptr);
    if (pasted) {
      DocumentRecord* paste = model::PasteDocument;
      if (paste->MacroLevel >= 1 && paste->MacroLevel <= model::kMaxMacroLevel) {
        paste->LevelLogics[paste->MacroLevel] = pasted;
        paste->LevelInstances[paste->MacroLevel] = nullptr;
      }
      if (window) window->document = paste;
      result = scr_Execute(window, event, 100, 100, kScriptClipboard);
    }
  }
  if (!pasted || result == 9) return nothing();
  // A pasted gate is refused when ge_UsesLogic reports the current logic against the gate's
  // sub-logic. Message 50050 is shown and the state returns to 21.
  for (GateRecord* g = pasted->FirstGate; g; g = g->Next)
    if (model::LogicRecord* sub = model::subLogic(g); sub && model::ge_UsesLogic(logic, sub)) {
      model::shell().bind_SW50_CallMBWithID(50050, 0);
      setEditorState(21);
      return 0;
    }
  Box b = boxOf(pasted, false);
  model::ge_OffsetGates(pasted, -b.minX, -b.minY);
  // State 24 with the paste follower means the block now travels with the mouse until ws_PasteAt
  // drops it. Returns 4.
  setEditorState(24);
  if (window) {
    dragWindow(window, ws_PasteFollower, b);
    window->dragOffsetX = window->dragOffsetY = 0;
  }
  if (model::TemplateDocument) {
    model::TemplateDocument->CurrentGate = pasted->FirstGate;
    model::TemplateDocument->CurrentInstance = pasted->FirstInstance;
  }
  return 4;
}

// Does nothing without a paste logic, or when the paste logic is the logic shown. After inserting,
// it clears the current document's gate marks.
void ws_InsertPasteBuffer(WorksheetWindowData* window, EngineEvent* event, int x, int y) {
  DocumentRecord* paste = model::PasteDocument;
  LogicRecord* logic = currentLevelLogic();
  if (!paste || !paste->PasteLogic || paste->PasteLogic == logic) return;
  // The script's positions start at 0 for the topmost and leftmost gates:
  // the block's gates go to the point, as the drag picture shows them
  // (wherever their wires reach).
  scr_Execute(window, event, x, y, kScriptClipboard);
  de_ClearSheetMark();
}

int ws_PasteAt(WorksheetWindowData* window, EngineEvent* event) {
  LogicRecord* logic = currentLevelLogic();
  DocumentRecord* d = model::CurrentDocument;
  if (!logic || !d) return 0;
  // Pasted gates join the logic: the undo copy no longer matches its gates.
  ws_DropUndoBuffer();
  bool written = false, refresh = false;
  // Undo takes the paste back; whether it can is decided while the calls of
  // the logic are still in place (new ports make them again below).
  ws_SaveUndoBufferBeforeInsert();
  // Only a precheck result of 1 writes the port script, and scr_RunPortScript runs it afterwards
  // only if written is set.
  if (scr_PastePrecheck(window, event, 100, 100, kScriptClipboard) == 1) refresh = scr_WritePortScript(window, written);
  clearAll(logic);
  // The drop point adds the window's drag offset to the scroll, matching the offset the paste
  // follower drew with.
  std::int16_t x = model::clamp16(event->x + (window ? window->scrollX + window->dragOffsetX : 0));
  std::int16_t y = model::clamp16(event->y + (window ? window->scrollY + window->dragOffsetY : 0));
  model::gg_SnapToGrid(x, y);
  ws_InsertPasteBuffer(window, event, x, y);
  // The block is in: the paste buffer's logic leaves the project (the next
  // paste makes it again from the clipboard), so that no file or dump holds it.
  dropPasteLogic();
  if (window) window->drag = nullptr;
  setEditorState(21);
  if (written) scr_RunPortScript(window, event, refresh);
  host().requestRedraw();
  return 0;
}

// Runs on each drag event: the window's document becomes current and is recorded as the drag
// document. Always returns 1.
int ws_SheetFollower(WorksheetWindowData* window, EngineEvent* event) {
  if (window && window->document) {
    model::CurrentDocument = window->document;
    ctx().DragDocument = window->document;
  }
  // The first move of a group gesture makes it a drag.
  if (event && event->type == kMsgMouseMove && editorState() == 23) ui_SelectionDragBegin(window, event);
  return 1;
}

// Draws the paste logic at the mouse by shifting the current view's scroll, with editorState 0,
// then restores all three values. For example, minX 0, mouse x 200, picture origin 10 and no drag
// offset give scrollX -190.
int ws_PasteFollower(WorksheetWindowData* window, EngineEvent* event) {
  if (window && window->document) {
    model::CurrentDocument = window->document;
    ctx().DragDocument = window->document;
  }
  DocumentRecord* paste = model::PasteDocument;
  if (event && event->type == kMsgMouseMove && paste && paste->PasteLogic && disp::gdi_CurrentDevice()) {
    disp::DrawView& v = disp::currentView();
    int sx = v.scrollX, sy = v.scrollY, state = v.editorState;
    int ox, oy;
    ws_DragPictureOrigin(ox, oy);
    // The gates' top left corner at the mouse: the paste logic holds them
    // from (minimum x, minimum y) on, which is 0 unless a routed wire
    // reaches above or left of them.
    const Box b = boxOf(paste->PasteLogic, false);
    const int minX = paste->PasteLogic->FirstGate ? b.minX : 0, minY = paste->PasteLogic->FirstGate ? b.minY : 0;
    v.scrollX = minX - (event->x - ox + (window ? window->dragOffsetX : 0));
    v.scrollY = minY - (event->y - oy + (window ? window->dragOffsetY : 0));
    v.editorState = 0;
    // Instances are walked in step with the gates, and gates past the end of the instance list
    // draw with a null instance. The counter passes 1, 2, … to gd_DrawGate.
    model::GateInstance* inst = paste->PasteLogic->FirstInstance;
    int counter = 0;
    for (GateRecord* g = paste->PasteLogic->FirstGate; g; g = g->Next, inst = inst ? inst->Next : nullptr)
      disp::gd_DrawGate(g, inst, ++counter);
    v.scrollX = sx;
    v.scrollY = sy;
    v.editorState = state;
  }
  return 1;
}

namespace {
// The documents' lists of marked gates, newest first.
std::vector<std::pair<const DocumentRecord*, const GateRecord*>> gMarked;
// Declared ahead because the marking functions below call it before its definition.
void drawMarkDots(WorksheetWindowData* window, const GateRecord* gate);
} // namespace

// A mark matches only the exact pair of document and gate.
bool de_IsGateMarked(const DocumentRecord* doc, const GateRecord* gate) {
  return std::find(gMarked.begin(), gMarked.end(), std::make_pair(doc, gate)) != gMarked.end();
}

// Removes only the current document's marks and resets its MarkingFlag; other documents' marks
// stay.
void de_ClearSheetMark() {
  DocumentRecord* d = model::CurrentDocument;
  if (!d) return;
  std::erase_if(gMarked, [&](const auto& e) { return e.first == d; });
  d->MarkingFlag = 0;
}

// Drops every mark of the given document but leaves its MarkingFlag alone. The pointer is only
// compared, never read.
void de_ForgetMarks(const DocumentRecord* doc) {
  std::erase_if(gMarked, [&](const auto& e) { return e.first == doc; });
}

void de_DrawMarkedGates(WorksheetWindowData* window, model::LogicRecord* logic) {
  const DocumentRecord* d = model::CurrentDocument;
  if (!d || !logic) return;
  // Only gates of the logic shown: a mark of a gate gone is never drawn.
  for (GateRecord* g = logic->FirstGate; g; g = g->Next)
    if (de_IsGateMarked(d, g)) drawMarkDots(window, g);
}

// Returns true when the gate is marked afterwards. A new mark is put at the front (newest first)
// and its dots are drawn at once.
bool de_ToggleGateMark(WorksheetWindowData* window, GateRecord* gate) {
  DocumentRecord* d = model::CurrentDocument;
  if (!d || !gate) return false;
  auto it = std::find(gMarked.begin(), gMarked.end(), std::pair<const DocumentRecord*, const GateRecord*>(d, gate));
  if (it != gMarked.end()) {
    // The gate is drawn plainly again.
    gMarked.erase(it);
    ws_DirtyReset();
    // A margin of 0 redraws only the gate's own area, which is where the dots were.
    ws_DirtyAddGate(gate, 0, false);
    ws_DirtyFlush();
    return false;
  }
  gMarked.emplace(gMarked.begin(), d, gate);
  drawMarkDots(window, gate);
  return true;
}

namespace {

// The gate's box covered with a dot pattern: dots 2 apart, every other row
// shifted by one, drawn in batches of at most 32 points.
void drawMarkDots(WorksheetWindowData* window, const GateRecord* gate) {
  const DocumentRecord* d = model::CurrentDocument;
  if (!d || !gate || !disp::gdi_CurrentDevice()) return;
  std::int16_t x, y, w, h;
  model::gg_GateBox(gate, x, y, w, h, false);
  // Uses the window's scroll, or the document's stored scroll when there is no window, to turn
  // sheet coordinates into screen coordinates.
  int sx = window ? window->scrollX : d->ScrollX, sy = window ? window->scrollY : d->ScrollY;
  disp::Pt16 batch[32];
  int n = 0;
  // Rows go from the top to the bottom edge inclusive, 2 apart, and odd rows start one point to
  // the right. For example, a width of 4 gives offsets 0, 2, 4 on even rows and 1, 3 on odd rows.
  for (int row = 0, yy = y - sy; yy <= y + h - sy; yy += 2, ++row)
    for (int xx = x - sx + (row & 1); xx <= x + w - sx; xx += 2) {
      batch[n++] = disp::Pt16{std::int16_t(xx), std::int16_t(yy)};
      if (n == 32) {
        disp::gdi_Markers(n, batch);
        n = 0;
      }
    }
  // Draws the points left over after the last full batch of 32.
  if (n) disp::gdi_Markers(n, batch);
}

} // namespace

// Binds each handler identifier to its function, so the event tables reach these handlers through
// their identifiers.
void selection_RegisterHandlers() {
  using H = HandlerId;
  ui_RegisterHandler(H::ui_CtrlSelectToggle, ui_CtrlSelectToggle);
  ui_RegisterHandler(H::ui_ShiftSelectEvent, ui_ShiftSelectEvent);
  ui_RegisterHandler(H::ui_SelectionAnchor, ui_SelectionAnchor);
  ui_RegisterHandler(H::ui_SelectionPressFallback, ui_SelectionPressFallback);
  ui_RegisterHandler(H::ui_SelectionDragBegin, ui_SelectionDragBegin);
  ui_RegisterHandler(H::ui_SelectionMoveEvent, ui_SelectionMoveEvent);
  ui_RegisterHandler(H::ui_DropUndoOnMessage, ui_DropUndoOnMessage);
  ui_RegisterHandler(H::ws_DeleteSelection, ws_DeleteSelection);
  ui_RegisterHandler(H::ws_CopySelection, ws_CopySelection);
  ui_RegisterHandler(H::ws_Cut, ws_Cut);
  ui_RegisterHandler(H::ws_Paste, ws_Paste);
  ui_RegisterHandler(H::ws_PasteAt, ws_PasteAt);
}

} // namespace editor
