// Dirty rectangle, mouse-position classes with cursor feedback, space
// operations, select all and the gate marks.
#include "editor/ws.h"
#include "editor/rungate.h"
#include "editor/faceview.h"
#include "editor/views.h"

#include "editor/context.h"
#include "editor/selection.h"
#include "editor/editor.h"
#include "editor/tables.h"
#include "editor/titles.h"
#include "editor/wiring.h"
#include "editor/gestures.h"
#include "model/gatekinds.h"
#include "model/geometry.h"
#include "display/gatedraw.h"
#include "display/gatesym.h"
#include "display/gdi.h"
#include "display/view.h"
#include "model/wires.h"

#include <algorithm>
#include <climits>

namespace editor {

using model::GateRecord;
using model::LogicRecord;
using model::WirePoint;

namespace {
// Override for currentLevelLogic: while non-null it is returned instead of the logic of the
// document's current macro level.
LogicRecord* gWorkingLogic = nullptr;
}

// Saves the override that was active before and installs the new one; the destructor puts the
// saved one back, so nested scopes unwind in reverse order. select replaces the override without
// saving, and the destructor still restores the value saved at construction.
WorkingLogic::WorkingLogic(LogicRecord* logic) : saved_(gWorkingLogic) { gWorkingLogic = logic; }
WorkingLogic::~WorkingLogic() { gWorkingLogic = saved_; }
void WorkingLogic::select(LogicRecord* logic) { gWorkingLogic = logic; }

// Uses the override first, then the current document's LevelLogics at its MacroLevel. A MacroLevel
// of 0 or above kMaxMacroLevel gives null, as does having no document. For example, MacroLevel 3
// gives LevelLogics[3].
LogicRecord* currentLevelLogic() {
  if (gWorkingLogic) return gWorkingLogic;
  model::DocumentRecord* d = model::CurrentDocument;
  if (!d || d->MacroLevel == 0 || d->MacroLevel > model::kMaxMacroLevel) return nullptr;
  return d->LevelLogics[d->MacroLevel];
}

// Caps the level at kMaxMacroLevel but sets no lower bound, so level 0 is returned as is.
int ws_ShownLevel(const model::DocumentRecord& doc) { return std::min<int>(doc.MacroLevel, model::kMaxMacroLevel); }

// The window's own scroll wins; without a window the current document's scroll is used, and with
// neither the result is 0.
int ws_ScrollX(const WorksheetWindowData* window) {
  return window ? window->scrollX : model::CurrentDocument ? model::CurrentDocument->ScrollX : 0;
}
int ws_ScrollY(const WorksheetWindowData* window) {
  return window ? window->scrollY : model::CurrentDocument ? model::CurrentDocument->ScrollY : 0;
}

// ---- dirty rectangle ----

void ws_DirtyReset() { ctx().dirty = DirtyRect{}; }

// The first point after a reset makes a one-point rectangle, and later points only widen it. For
// example, (10,20) then (5,30) gives left 5, top 20, right 10, bottom 30.
void ws_DirtyAddPoint(int x, int y) {
  DirtyRect& r = ctx().dirty;
  if (r.empty) {
    r = DirtyRect{false, x, y, x, y};
    return;
  }
  r.left = std::min(r.left, x);
  r.top = std::min(r.top, y);
  r.right = std::max(r.right, x);
  r.bottom = std::max(r.bottom, y);
}

// A null gate adds nothing. Only two corners are added, the box's top-left and bottom-right, each
// pushed outward by margin. withPins chooses the pin-inclusive rectangle over the plain body box.
void ws_DirtyAddGate(const GateRecord* g, int margin, bool withPins) {
  if (!g) return;
  std::int16_t x, y, w, h;
  if (withPins) model::gg_GateRect(g, x, y, w, h, true);
  else model::gg_GateBox(g, x, y, w, h, false);
  ws_DirtyAddPoint(x - margin, y - margin);
  ws_DirtyAddPoint(x + w + margin, y + h + margin);
}

// Prefers the window the current event came from when it shows the current document, then the
// first live window showing it. Null when there is no document or no window shows it.
WorksheetWindowData* ws_WindowOfCurrentDocument() {
  const model::DocumentRecord* doc = model::CurrentDocument;
  if (!doc) return nullptr;
  WorksheetWindowData* w = ctx().eventWindow;
  if (w && w->document == doc) return w;
  for (WorksheetWindowData* live : ctx().liveWindows)
    if (live && live->document == doc) return live;
  return nullptr;
}

// The rectangle is copied and the shared one reset before anything else, so it is cleared even
// when empty. Sheet units become window units by subtracting the document's scroll (not a
// window's), with a 10-unit border. For example, left 100 with ScrollX 40 invalidates from x 50.
void ws_DirtyFlush() {
  DirtyRect r = ctx().dirty;
  ws_DirtyReset();
  if (r.empty) return;
  int sx = model::CurrentDocument ? model::CurrentDocument->ScrollX : 0;
  int sy = model::CurrentDocument ? model::CurrentDocument->ScrollY : 0;
  host().invalidate(ws_WindowOfCurrentDocument(), r.left - 10 - sx, r.top - 10 - sy, r.right + 10 - sx,
                    r.bottom + 10 - sy);
}

// ---- classification ----

namespace {

struct SheetPoint { std::int16_t x, y; };

// Turns a window point into a sheet point: adds the window scroll (0 without a window), clamps to
// 16 bits, then snaps to the grid.
SheetPoint sheetPoint(WorksheetWindowData* window, const EngineEvent* event) {
  int sx = window ? window->scrollX : 0, sy = window ? window->scrollY : 0;
  std::int16_t x = model::clamp16(event->x + sx), y = model::clamp16(event->y + sy);
  model::gg_SnapToGrid(x, y);
  return {x, y};
}

// Box of a gate with its pins, widened by 2 units on each side.
void scanBox(const GateRecord* g, int& l, int& t, int& r, int& b) {
  std::int16_t x, y, w, h;
  model::gg_GateRect(g, x, y, w, h, true);
  l = x - 2;
  t = y - 2;
  r = x + w + 2;
  b = y + h + 2;
}

// For a vertical line, v is tested against each gate's horizontal extent; otherwise against its
// vertical extent. Bounds are inclusive and the first hit ends the scan. A logic with no gates
// gives false.
bool lineMeetsGate(const LogicRecord* logic, bool vertical, int v) {
  for (const GateRecord* g = logic->FirstGate; g; g = g->Next) {
    int l, t, r, b;
    scanBox(g, l, t, r, b);
    if (vertical ? (v >= l && v <= r) : (v >= t && v <= b)) return true;
  }
  return false;
}

} // namespace

// Step 5 (free sheet): a point is a column position when the vertical line
// through it meets no gate box (pins included, widened by 2 units), so that
// space can be opened or closed there; a row position likewise for the
// horizontal line.
int ws_ClassifyMousePos(WorksheetWindowData* window, EngineEvent* event) {
  // The checks run in priority order: a pin under the point, then a connection, then a gate body,
  // then free sheet. The first match decides the class, and 0 means nothing applies.
  LogicRecord* logic = currentLevelLogic();
  if (!logic) return 0;
  SheetPoint p = sheetPoint(window, event);
  {
    std::int16_t x = p.x, y = p.y;
    GateRecord* gate = nullptr;
    unsigned pin = 0;
    bool isInput = false;
    int d = model::gg_GatePinAtPoint(logic, x, y, gate, pin, isInput);
    // A pin counts only when a gate was found and the returned value d lies in 0..9.
    if (gate && d >= 0 && d < 10) return 5;
  }
  // A connection under the point: its segment's direction decides (a
  // vertical segment 19, any other 20).
  if (gg_PickAtPoint(window, event->x, event->y)) {
    const WirePoint* w = gestures().pickedSegment;
    if (!w || !w->Next) return 0;
    // Both ends share an X, so the segment is vertical and gives 19.
    return w->X == w->Next->X ? 19 : 20;
  }
  GateRecord* gate = nullptr;
  int ordinal = 0;
  // Only windows of kind kKindRunSheet follow the run rules below. Every other window, and a null
  // window, is treated as an editing sheet.
  bool runWindow = window && window->kind == kKindRunSheet;
  if (model::gg_GateAtPoint(logic, p.x, p.y, gate, ordinal) && gate) {
    // In an editing sheet, a selected gate gives 22 before the Shift test, so Shift over a
    // selected gate still gives 22.
    if (!runWindow) {
      if (gate->Selected) return 22;
      if (event->code & kKeyShift) return 6;
      return 1;
    }
    // With logic flag 0x100, only call and compiled gates whose sub-logic or sub-type has flag
    // 0x80 give 1; every other gate gives 0. Without the flag, any gate gives 1.
    if (logic->Flags & 0x100) {
      if (gate->Kind == model::kKindCall) {
        const LogicRecord* sub = model::subLogic(gate);
        return sub && (sub->Flags & 0x80) ? 1 : 0;
      }
      if (gate->Kind == model::kKindCompiled) {
        const model::GateTypeRecord* t = model::subType(gate);
        return t && (t->Flags & 0x80) ? 1 : 0;
      }
      return 0;
    }
    return 1;
  }
  // An empty logic gives 0, so no space operation is offered on a blank sheet.
  if (!logic->FirstGate) return 0;
  bool column = !lineMeetsGate(logic, true, p.x);
  bool row = !lineMeetsGate(logic, false, p.y);
  // Both lines free gives 18, only the horizontal line free gives 17, and only the vertical line
  // free gives 15.
  if (column && row) return 18;
  if (row) return 17;
  if (column) return 15;
  return 0;
}

namespace {
// Class 22 is the only one whose shape depends on hover: 32 while hovering, otherwise 2. Classes
// without a case, such as 0 and 5, get shape 2.
int cursorShapeOf(int cls, bool hover) {
  switch (cls) {
  case 1: return 16;
  case 6: return 22;
  case 15: return 25;
  case 17: return 29;
  case 18: return 30;
  case 19: return 17;
  case 20: return 18;
  case 22: return hover ? 32 : 2;
  default: return 2;
  }
}
} // namespace

// Returns the class so callers can act on it. With the edit-cursor option off it returns 0 and
// leaves the cursor unchanged.
int ws_UpdateMouseCursor(WorksheetWindowData* window, EngineEvent* event) {
  if (!host().editCursorOption()) return 0;
  int cls = ws_ClassifyMousePos(window, event);
  host().setCursor(cursorShapeOf(cls, false));
  return cls;
}

int ui_HoverCursor(WorksheetWindowData* window, EngineEvent* event) {
  if (!host().editCursorOption()) return 0;
  host().setCursor(cursorShapeOf(ws_ClassifyMousePos(window, event), true));
  return 0;
}

// Only the connection classes get their own shapes, the same ones cursorShapeOf gives; anything
// else shows shape 2.
int ui_HoverPinCursor(WorksheetWindowData* window, EngineEvent* event) {
  if (!host().editCursorOption()) return 0;
  int cls = ws_ClassifyMousePos(window, event);
  host().setCursor(cls == 19 ? 17 : cls == 20 ? 18 : 2);
  return 0;
}

// ---- space operations ----

namespace {

// Wires are stored only under the inputs they feed, so a gate's output wires are reached through
// the inputs of the gates it drives.
template <class F> void forEachWirePoint(LogicRecord* logic, F f) {
  for (GateRecord* g = logic->FirstGate; g; g = g->Next)
    for (unsigned i = 0; i < g->InputCount; ++i)
      for (WirePoint* w = g->Inputs[i].Wire; w; w = w->Next) f(*w);
}

// Looks at the wires into g's inputs and the wires from g's output into other gates' inputs.
// Returns true on the first point strictly beyond at along the chosen axis.
bool anyWirePointBeyond(GateRecord* g, LogicRecord* logic, bool alongX, int at) {
  for (unsigned i = 0; i < g->InputCount; ++i)
    for (WirePoint* w = g->Inputs[i].Wire; w; w = w->Next)
      if ((alongX ? w->X : w->Y) > at) return true;
  for (GateRecord* o = logic->FirstGate; o; o = o->Next)
    for (unsigned i = 0; i < o->InputCount; ++i)
      if (o->Inputs[i].Source == g)
        for (WirePoint* w = o->Inputs[i].Wire; w; w = w->Next)
          if ((alongX ? w->X : w->Y) > at) return true;
  return false;
}

// nearest is one less than the smallest gate or wire coordinate beyond at, and everything beyond
// shifts back by gap = nearest - at. For example, at 100 with the nearest gate X at 160 gives gap
// 59, moving that gate to 101. A gap of 25 or less, or nothing beyond, leaves the sheet unchanged
// and returns false.
bool closeSpace(bool alongX, int at) {
  LogicRecord* logic = currentLevelLogic();
  if (!logic) return false;
  int nearest = INT_MAX;
  for (GateRecord* g = logic->FirstGate; g; g = g->Next) {
    int v = alongX ? g->X : g->Y;
    if (v > at) nearest = std::min(nearest, v - 1);
  }
  forEachWirePoint(logic, [&](WirePoint& w) {
    int v = alongX ? w.X : w.Y;
    if (v > at) nearest = std::min(nearest, v - 1);
  });
  if (nearest == INT_MAX) return false;
  int gap = nearest - at;
  if (gap <= 25) return false;
  // What lies right of the line moves; a gate that straddles it moves too
  // when a wire of its inputs or from its output reaches beyond it. A gate
  // entirely left of the line stays, whatever its wires do.
  for (GateRecord* g = logic->FirstGate; g; g = g->Next) g->AuxWord54 = 0;
  // All gates are marked before anything moves, because the straddle and wire tests read positions
  // that the later moves change.
  for (GateRecord* g = logic->FirstGate; g; g = g->Next) {
    int v = alongX ? g->X : g->Y;
    std::int16_t bx, by, bw, bh;
    model::gg_GateBox(g, bx, by, bw, bh, false);
    const int lo = alongX ? bx : by, size = alongX ? bw : bh;
    const bool straddles = lo <= at && lo + size > at;
    if (v > at || (straddles && anyWirePointBeyond(g, logic, alongX, at))) g->AuxWord54 = 1;
  }
  // Wire points move only after marking, so anyWirePointBeyond above saw the old positions.
  forEachWirePoint(logic, [&](WirePoint& w) {
    std::int16_t& v = alongX ? w.X : w.Y;
    if (v > at) v = model::clamp16(v - gap);
  });
  // Each moved gate's mark is cleared again, leaving AuxWord54 at 0 on every gate when done.
  for (GateRecord* g = logic->FirstGate; g; g = g->Next) {
    if (!g->AuxWord54) continue;
    std::int16_t& v = alongX ? g->X : g->Y;
    v = model::clamp16(v - gap);
    g->AuxWord54 = 0;
  }
  return true;
}

// Pin positions are relative to the gate's X/Y, and input pins are numbered from 1. A pin whose
// position cannot be found is skipped. Returns true only when the gate has at least one connection
// and no connected pin lies at or before at; an unconnected gate gives false.
bool pinsAllBeyond(GateRecord* g, LogicRecord* logic, bool alongX, int at) {
  bool connected = false;
  for (unsigned i = 0; i < g->InputCount; ++i) {
    if (!g->Inputs[i].Source) continue;
    connected = true;
    std::int16_t x, y;
    std::uint16_t side;
    if (!model::gg_InputPinPos(g, i + 1, x, y, side)) continue;
    if ((alongX ? g->X + x : g->Y + y) <= at) return false;
  }
  for (GateRecord* o = logic->FirstGate; o; o = o->Next)
    for (unsigned i = 0; i < o->InputCount; ++i) {
      if (o->Inputs[i].Source != g) continue;
      connected = true;
      std::int16_t x, y;
      std::uint16_t side;
      if (!model::gg_OutputPinPos(g, o->Inputs[i].SourcePin, x, y, side)) continue;
      if ((alongX ? g->X + x : g->Y + y) <= at) return false;
    }
  return connected;
}

// Always shifts by 50 units. A gate moves when its body box starts beyond at, or when all its
// connected pins do; wire points beyond at move too. For example, at 200 with a box left of 210
// moves that gate's X by 50. Returns whether anything moved.
bool insertSpace(bool alongX, int at) {
  LogicRecord* logic = currentLevelLogic();
  if (!logic) return false;
  bool moved = false;
  for (GateRecord* g = logic->FirstGate; g; g = g->Next) {
    std::int16_t bx, by, bw, bh;
    model::gg_GateBox(g, bx, by, bw, bh, false);
    int lo = alongX ? bx : by;
    g->AuxWord54 = lo > at || pinsAllBeyond(g, logic, alongX, at) ? 1 : 0;
  }
  for (GateRecord* g = logic->FirstGate; g; g = g->Next) {
    if (!g->AuxWord54) continue;
    std::int16_t& v = alongX ? g->X : g->Y;
    v = model::clamp16(v + 50);
    g->AuxWord54 = 0;
    moved = true;
  }
  forEachWirePoint(logic, [&](WirePoint& w) {
    std::int16_t& v = alongX ? w.X : w.Y;
    if (v > at) {
      v = model::clamp16(v + 50);
      moved = true;
    }
  });
  return moved;
}

int snapped(int v) { return model::gg_Snap(v); }

} // namespace

// The A variants work along X and ignore y; the B variants work along Y and ignore x. The
// coordinate is snapped before use.
bool ws_MouseEditA(WorksheetWindowData*, int x, int) { return closeSpace(true, snapped(x)); }
bool ws_MouseEditB(WorksheetWindowData*, int, int y) { return closeSpace(false, snapped(y)); }
// Opening space moves gates and wire points: Undo puts them back.
bool ws_MouseEditWithUndoA(WorksheetWindowData*, int x, int) {
  // The undo buffer is saved before the move, even when nothing turns out to move.
  ws_SaveUndoBuffer();
  return insertSpace(true, snapped(x));
}
bool ws_MouseEditWithUndoB(WorksheetWindowData*, int, int y) {
  ws_SaveUndoBuffer();
  return insertSpace(false, snapped(y));
}

namespace {
// Adds the window scroll to the event point (the operations do the snapping). The operation's
// result is ignored and a redraw is always requested.
int spaceHandler(WorksheetWindowData* window, EngineEvent* event, bool (*op)(WorksheetWindowData*, int, int)) {
  int sx = window ? window->scrollX : 0, sy = window ? window->scrollY : 0;
  op(window, event->x + sx, event->y + sy);
  host().requestRedraw();
  return 0;
}
int hInsertX(WorksheetWindowData* w, EngineEvent* e) { return spaceHandler(w, e, ws_MouseEditWithUndoA); }
int hCloseX(WorksheetWindowData* w, EngineEvent* e) { return spaceHandler(w, e, ws_MouseEditA); }
int hInsertY(WorksheetWindowData* w, EngineEvent* e) { return spaceHandler(w, e, ws_MouseEditWithUndoB); }
int hCloseY(WorksheetWindowData* w, EngineEvent* e) { return spaceHandler(w, e, ws_MouseEditB); }
} // namespace

// ---- marks ----

void ws_DropUndoBuffer() {
  // Does nothing when no hook is installed.
  if (ctx().dropUndoHook) ctx().dropUndoHook();
}

// Selects every gate of the current level except text gates with an ExtraCount below 2, which are
// deselected. Both Selected and HeldSelected get the same value. The editor state and the redraw
// are set even when there is no logic.
int ws_SelectAll(WorksheetWindowData*, EngineEvent*) {
  ws_DropUndoBuffer();
  if (LogicRecord* logic = currentLevelLogic())
    for (GateRecord* g = logic->FirstGate; g; g = g->Next) {
      bool keep = g->Kind == model::kKindText && g->ExtraCount < 2;
      g->Selected = g->HeldSelected = keep ? 0 : 1;
    }
  setEditorState(21);
  host().requestRedraw();
  return 0;
}

int ui_ClearGateMarks(WorksheetWindowData*, EngineEvent*) {
  ws_DropUndoBuffer();
  ws_ClearMarks();
  return 0;
}

// Clears only the current level; the state reset and redraw happen even without a logic.
void ws_ClearMarks() {
  if (LogicRecord* logic = currentLevelLogic())
    for (GateRecord* g = logic->FirstGate; g; g = g->Next) g->Selected = g->HeldSelected = 0;
  setEditorState(0);
  host().requestRedraw();
}

// Clears levels 1 up to the smaller of MacroLevel and kMaxMacroLevel; deeper stored levels keep
// their marks. Unlike ws_ClearMarks, it changes no editor state and requests no redraw.
int ui_ClearAllGateMarks(WorksheetWindowData*, EngineEvent*) {
  model::DocumentRecord* d = model::CurrentDocument;
  if (!d) return 0;
  for (int level = 1; level <= d->MacroLevel && level <= model::kMaxMacroLevel; ++level)
    if (LogicRecord* logic = d->LevelLogics[level])
      for (GateRecord* g = logic->FirstGate; g; g = g->Next) g->Selected = g->HeldSelected = 0;
  return 0;
}

namespace {

// The wires fed by the output pin of the connection nearest the point, drawn
// in colour 2 (highlight) or back in the colour of their pins' signal type.
// Not drawn in a run view of a logic that hides its connections (bit 9).
int drawPinWires(WorksheetWindowData* window, EngineEvent* event, bool highlight) {
  // Drawing needs a logic, a document and a current device. The scroll comes from the window, or
  // from the document when there is no window.
  LogicRecord* logic = currentLevelLogic();
  model::DocumentRecord* doc = model::CurrentDocument;
  if (!logic || !doc || !disp::gdi_CurrentDevice()) return 0;
  int sx = window ? window->scrollX : doc->ScrollX, sy = window ? window->scrollY : doc->ScrollY;
  std::int16_t x = model::clamp16(event->x + sx), y = model::clamp16(event->y + sy);
  model::ConnectionHit hit;
  model::gg_NearestConnection(logic, x, y, hit);
  if (hit.gate && hit.sourceGate && !((logic->Flags & 0x200) && doc->RunView)) {
    disp::DrawView& v = disp::currentView();
    v.scrollX = sx;
    v.scrollY = sy;
    // Every input fed by the same source gate and pin that has a wire is drawn, so all branches of
    // that output change together.
    for (GateRecord* g = logic->FirstGate; g; g = g->Next)
      for (unsigned i = 0; i < g->InputCount; ++i) {
        const model::InputPin& in = g->Inputs[i];
        if (in.Source != hit.sourceGate || in.SourcePin != hit.sourcePin || !in.Wire) continue;
        disp::gdi_SetLineColor(highlight ? 2 : disp::gs_PinColor(in.Type));
        // atStart depends on whether gd_PinTypeColor0 gives 0 for the pin type; the wire drawer
        // receives atStart and its negation.
        bool atStart = model::gd_PinTypeColor0(in.Type) == 0;
        disp::gd_DrawWire(1, in.Wire, atStart, !atStart, in.BranchOf != nullptr);
      }
  }
  // The line colour goes back to 1 every time, including when nothing was drawn.
  disp::gdi_SetLineColor(1);
  return 0;
}
int ws_HighlightPinWires(WorksheetWindowData* window, EngineEvent* event) { return drawPinWires(window, event, true); }
int ws_RestorePinWires(WorksheetWindowData* window, EngineEvent* event) { return drawPinWires(window, event, false); }

} // namespace

// Binds each handler id to its function, then lets the wiring, gesture, title, view, selection,
// run-window and face-view modules register their own.
void ws_RegisterCoreHandlers() {
  using H = HandlerId;
  ui_RegisterHandler(H::ui_HoverCursor, ui_HoverCursor);
  ui_RegisterHandler(H::ws_HighlightPinWires, ws_HighlightPinWires);
  ui_RegisterHandler(H::ws_RestorePinWires, ws_RestorePinWires);
  ui_RegisterHandler(H::ui_HoverPinCursor, ui_HoverPinCursor);
  ui_RegisterHandler(H::ui_InsertSpaceX, hInsertX);
  ui_RegisterHandler(H::ui_CloseSpaceX, hCloseX);
  ui_RegisterHandler(H::ui_InsertSpaceY, hInsertY);
  ui_RegisterHandler(H::ui_CloseSpaceY, hCloseY);
  ui_RegisterHandler(H::ws_SelectAll, ws_SelectAll);
  ui_RegisterHandler(H::ui_ClearGateMarks, ui_ClearGateMarks);
  ui_RegisterHandler(H::ui_ClearAllGateMarks, ui_ClearAllGateMarks);
  ui_RegisterHandler(H::ui_SelectMode3Table, ui_SelectMode3Table);
  ui_RegisterHandler(H::ui_SelectMode6Table, ui_SelectMode6Table);
  // The tools (delete, trend, input count) are the gate actions' own
  // (gateactions.cpp), registered with them: one registration each.
  ui_RegisterHandler(H::ui_Paint, ui_Paint);
  ui_RegisterHandler(H::ws_ExecuteCommand, ws_ExecuteCommand);
  wiring_RegisterHandlers();
  gestures_RegisterHandlers();
  titles_RegisterHandlers();
  views_RegisterHandlers();
  selection_RegisterHandlers();
  runWindow_RegisterHandlers();
  faceView_RegisterHandlers();
}

} // namespace editor
