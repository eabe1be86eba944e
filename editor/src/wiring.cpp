// Interactive wiring. The wire in progress is no part of the model: it is
// drawn over the sheet by the window's paint in the wiring state, and every
// step (a corner, a mouse move) asks for a repaint of that window, so the
// wire follows the mouse and no trace of it stays behind.
#include "editor/wiring.h"

#include "editor/context.h"
#include "editor/gestures.h"
#include "editor/tables.h"
#include "editor/ws.h"
#include "display/gatedraw.h"
#include "display/gatesym.h"
#include "display/gdi.h"
#include "model/connections.h"
#include "model/geometry.h"
#include "model/memory.h"
#include "model/services.h"
#include "model/wires.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace editor {

using model::GateRecord;
using model::WirePoint;

namespace {

WiringState gWiring;

bool outputFeedsAny(const model::LogicRecord* logic, const GateRecord* g, unsigned n) {
  for (GateRecord* o = logic->FirstGate; o; o = o->Next)
    for (unsigned i = 0; i < o->InputCount; ++i)
      if (o->Inputs[i].Source == g && o->Inputs[i].SourcePin == n) return true;
  return false;
}

// The window of the wire in progress is painted anew.
void repaintWiringWindow() {
  if (gWiring.window) host().invalidateAll(const_cast<WorksheetWindowData*>(gWiring.window));
  else host().requestRedraw();
}

// A message of the wiring, shown only when the point moved since the last step.
void refuse(int number, int x, int y, bool always) {
  bool moved = x != gWiring.stepX || y != gWiring.stepY;
  if (moved || always) model::shell().bind_SW50_CallMBWithID(number, 0);
}

bool pinPos(GateRecord* g, unsigned pin, bool input, int& x, int& y, int& side) {
  std::int16_t px, py;
  std::uint16_t s;
  bool ok = input ? model::gg_InputPinPos(g, pin, px, py, s) : model::gg_OutputPinPos(g, pin, px, py, s);
  x = g->X + px;
  y = g->Y + py;
  side = s;
  return ok;
}

void sideStep(int side, int distance, int& dx, int& dy) {
  dx = dy = 0;
  switch (side) {
  case model::kSideRight: dx = distance; break;
  case model::kSideLeft: dx = -distance; break;
  case model::kSideBottom: dy = distance; break;
  default: dy = -distance; break;
  }
}

// The corner list from the source output to the input, axis-parallel, leaving
// and entering each pin along its side.
WirePoint* shapeWire(int sx, int sy, int sSide, int ex, int ey, int eSide) {
  int dx, dy;
  sideStep(sSide, 10, dx, dy);
  int ax = sx + dx, ay = sy + dy;
  sideStep(eSide, 10, dx, dy);
  int bx = ex + dx, by = ey + dy;
  WirePoint* list = nullptr;
  model::ge_MoveWireEnd(sx, sy, list, false);
  model::ge_MoveWireEnd(ax, ay, list, false);
  switch (ws_CornerShape(sSide, eSide)) {
  case CornerShape::HVH: {
    int mid = model::gg_Snap((ax + bx) / 2);
    model::ge_MoveWireEnd(mid, ay, list, false);
    model::ge_MoveWireEnd(mid, by, list, false);
    break;
  }
  case CornerShape::VHV: {
    int mid = model::gg_Snap((ay + by) / 2);
    model::ge_MoveWireEnd(ax, mid, list, false);
    model::ge_MoveWireEnd(bx, mid, list, false);
    break;
  }
  case CornerShape::HV: model::ge_MoveWireEnd(bx, ay, list, false); break;
  case CornerShape::VH: model::ge_MoveWireEnd(ax, by, list, false); break;
  }
  model::ge_MoveWireEnd(bx, by, list, false);
  model::ge_MoveWireEnd(ex, ey, list, false);
  model::ge_CleanUpWire(list);
  return list;
}

// The point of a gate's input wire (fed from source's output) nearest to
// (x, y): where a branch starting or ending on that wire meets it.
bool pointOnWire(const GateRecord* owner, const GateRecord* source, unsigned sourcePin, int x, int y, int& px,
                 int& py) {
  if (!owner || !owner->Inputs) return false;
  const WirePoint* wire = nullptr;
  for (unsigned i = 0; i < owner->InputCount && !wire; ++i)
    if (owner->Inputs[i].Source == source && owner->Inputs[i].SourcePin == sourcePin) wire = owner->Inputs[i].Wire;
  if (!wire) return false;
  long best = -1;
  for (const WirePoint* a = wire; a; a = a->Next) {
    const WirePoint* b = a->Next ? a->Next : a;
    const int qx = std::clamp(x, std::min<int>(a->X, b->X), std::max<int>(a->X, b->X));
    const int qy = std::clamp(y, std::min<int>(a->Y, b->Y), std::max<int>(a->Y, b->Y));
    // Only axis-parallel segments give a point on the line by clamping.
    if (a->X != b->X && a->Y != b->Y) continue;
    const long d = long(qx - x) * (qx - x) + long(qy - y) * (qy - y);
    if (best < 0 || d < best) {
      best = d;
      px = qx;
      py = qy;
    }
  }
  return best >= 0;
}

// The elbow that joins u and v with two axis-parallel segments: horizontal
// first or vertical first.
void joinAxisParallel(WirePoint*& list, int ux, int uy, int vx, int vy, bool horizontalFirst) {
  if (ux == vx || uy == vy) return;
  if (horizontalFirst) model::ge_MoveWireEnd(vx, uy, list, false);
  else model::ge_MoveWireEnd(ux, vy, list, false);
}

bool alongX(int side) { return side == model::kSideRight || side == model::kSideLeft; }

// The wire through the user's corners: from the source end (a pin, leaving it
// along its side, or a point on a wire for a branch, side 0) over the corners
// to the input pin, entering it along its side; every step axis-parallel.
WirePoint* shapeThroughCorners(int sx, int sy, int sSide, const std::vector<std::pair<int, int>>& corners, int ex,
                               int ey, int eSide) {
  std::vector<std::pair<int, int>> at;
  at.emplace_back(sx, sy);
  int dx, dy;
  if (sSide) {
    sideStep(sSide, 10, dx, dy);
    at.emplace_back(sx + dx, sy + dy);
  }
  at.insert(at.end(), corners.begin(), corners.end());
  sideStep(eSide, 10, dx, dy);
  at.emplace_back(ex + dx, ey + dy);
  at.emplace_back(ex, ey);
  WirePoint* list = nullptr;
  for (std::size_t i = 0; i < at.size(); ++i) {
    if (i > 0) {
      const auto [ux, uy] = at[i - 1];
      const auto [vx, vy] = at[i];
      // Away from the start stub along its side; into the end stub across
      // the end side; elsewhere horizontal first.
      bool horizontalFirst = true;
      if (i == 2 && sSide) horizontalFirst = alongX(sSide);
      if (i == at.size() - 2) horizontalFirst = !alongX(eSide);
      joinAxisParallel(list, ux, uy, vx, vy, horizontalFirst);
    }
    model::ge_MoveWireEnd(at[i].first, at[i].second, list, false);
  }
  model::ge_CleanUpWire(list);
  return list;
}

} // namespace

WiringState& wiring() { return gWiring; }

void wiring_Reset() {
  if (!gWiring.connected) model::ge_FreeWirePoints(gWiring.points);
  gWiring = WiringState{};
}

bool ws_MakeAxisParallel(int lastX, int lastY, int& x, int& y, bool adjust) {
  int dx = std::abs(x - lastX), dy = std::abs(y - lastY);
  if (dx == 0 || dy == 0 || dx == dy) return true;
  if (!adjust) return false;
  if (dx < dy && dx < 15) {
    x = lastX;
    return true;
  }
  if (dy < dx && dy < 15) {
    y = lastY;
    return true;
  }
  return false;
}

CornerShape ws_CornerShape(int startSide, int endSide) {
  // Rows: start side 1..4; columns: end side 1..4.
  static constexpr CornerShape kShapes[4][4] = {
      {CornerShape::HVH, CornerShape::HVH, CornerShape::HV, CornerShape::HV},
      {CornerShape::HVH, CornerShape::HVH, CornerShape::HV, CornerShape::HV},
      {CornerShape::VH, CornerShape::VH, CornerShape::VHV, CornerShape::VHV},
      {CornerShape::VH, CornerShape::VH, CornerShape::VHV, CornerShape::VHV},
  };
  if (startSide < 1 || startSide > 4 || endSide < 1 || endSide > 4) return CornerShape::HVH;
  return kShapes[startSide - 1][endSide - 1];
}

bool ws_BeginWireAtPin(int x, int y) {
  model::LogicRecord* logic = currentLevelLogic();
  if (!logic) return false;
  wiring_Reset();
  std::int16_t px = model::clamp16(x), py = model::clamp16(y);
  GateRecord* gate = nullptr;
  GateRecord* wireGate = nullptr;
  unsigned pin = 0;
  bool isInput = false;
  if (!model::gg_HitTestPin(logic, px, py, gate, pin, isInput, wireGate) || !gate || pin == 0) return false;
  if (isInput) {
    if (pin > gate->InputCount || gate->Inputs[pin - 1].Source) return false;
    gWiring.targetGate = gate;
    gWiring.targetPin = pin;
  } else {
    if (pin > gate->OutputCount) return false;
    gWiring.branchOf = wireGate;
    if (!wireGate && outputFeedsAny(logic, gate, pin)) return false;
  }
  gWiring.startGate = gate;
  gWiring.startPin = pin;
  gWiring.startIsInput = isInput;
  gWiring.color = disp::gs_PinColor(isInput ? gate->Inputs[pin - 1].Type : gate->Outputs[pin - 1].Type);
  gWiring.lastX = px;
  gWiring.lastY = py;
  gWiring.startX = px;
  gWiring.startY = py;
  gWiring.mouseX = px;
  gWiring.mouseY = py;
  gWiring.connected = false;
  model::ge_MoveWireEnd(px, py, gWiring.points, false);
  return true;
}

void ws_MouseHitAndDrag(int x, int y) {
  model::LogicRecord* logic = currentLevelLogic();
  if (!logic || !gWiring.startGate) return;
  if (gWiring.endMode == 1) {
    // The rule sees the point as pressed; the accepted point is then snapped.
    int nx = x, ny = y;
    if (ws_MakeAxisParallel(gWiring.lastX, gWiring.lastY, nx, ny, true)) {
      std::int16_t sx = model::clamp16(nx), sy = model::clamp16(ny);
      model::gg_SnapToGrid(sx, sy);
      if (nx == gWiring.lastX) sx = gWiring.lastX;
      if (ny == gWiring.lastY) sy = gWiring.lastY;
      GateRecord* under = nullptr;
      int ordinal = 0;
      std::int16_t cx = sx, cy = sy;
      model::ConnectionHit hit;
      bool onGate = model::gg_GateAtPoint(logic, sx, sy, under, ordinal) && under;
      if (!onGate && model::gg_NearestConnection(logic, cx, cy, hit) > 0) {
        model::ge_MoveWireEnd(sx, sy, gWiring.points, false);
        gWiring.lastX = sx;
        gWiring.lastY = sy;
      }
    }
    gWiring.stepX = model::clamp16(x);
    gWiring.stepY = model::clamp16(y);
    gWiring.mouseX = gWiring.stepX;
    gWiring.mouseY = gWiring.stepY;
    repaintWiringWindow();
    return;
  }
  // The end at a pin of the other direction.
  std::int16_t px = model::clamp16(x), py = model::clamp16(y);
  GateRecord* gate = nullptr;
  GateRecord* wireGate = nullptr;
  unsigned pin = 0;
  bool isInput = false;
  bool hit = model::gg_HitTestPin(logic, px, py, gate, pin, isInput, wireGate) && gate && pin;
  auto done = [&] {
    gWiring.stepX = model::clamp16(x);
    gWiring.stepY = model::clamp16(y);
  };
  if (!hit || isInput == gWiring.startIsInput) {
    refuse(50051, x, y, false);
    return done();
  }
  if (isInput && (pin > gate->InputCount || gate->Inputs[pin - 1].Source)) {
    refuse(50053, x, y, false);
    return done();
  }
  GateRecord* source = isInput ? gWiring.startGate : gate;
  unsigned sourcePin = isInput ? gWiring.startPin : pin;
  GateRecord* dest = isInput ? gate : gWiring.startGate;
  unsigned destPin = isInput ? pin : gWiring.startPin;
  GateRecord* branch = isInput ? gWiring.branchOf : wireGate;
  if (!branch && outputFeedsAny(logic, source, sourcePin)) {
    refuse(50051, x, y, true);
    return done();
  }
  // The new wire from the source end to the input through the corners the
  // user pressed (in the source-to-input order), shaped in the loop.
  int sx, sy, sSide, ex, ey, eSide;
  pinPos(source, sourcePin, false, sx, sy, sSide);
  pinPos(dest, destPin, true, ex, ey, eSide);
  if (branch) {
    // A branch meets its net where the user began or ended it.
    const int bx = isInput ? gWiring.startX : px, by = isInput ? gWiring.startY : py;
    pointOnWire(branch, source, sourcePin, bx, by, sx, sy);
  }
  std::vector<std::pair<int, int>> corners;
  for (WirePoint* p = gWiring.points ? gWiring.points->Next : nullptr; p; p = p->Next) corners.emplace_back(p->X, p->Y);
  if (gWiring.startIsInput) std::reverse(corners.begin(), corners.end());
  gWiring.corners = corners;
  model::ge_FreeWirePoints(gWiring.points);
  model::ge_MoveWireEnd(sx, sy, gWiring.points, false);
  // With routing on, the router lays the last stretch; the ones before are
  // made axis-parallel here.
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const WirePoint* last = gWiring.points;
    while (last->Next) last = last->Next;
    joinAxisParallel(gWiring.points, last->X, last->Y, corners[i].first, corners[i].second,
                     i == 0 && sSide && !branch ? alongX(sSide) : true);
    model::ge_MoveWireEnd(corners[i].first, corners[i].second, gWiring.points, false);
  }
  model::ge_MoveWireEnd(ex, ey, gWiring.points, false);
  WirePoint* wire = gWiring.points;
  // The logic as it was before the wire, for Undo: taken only now, so that a
  // wire refused before this point or abandoned leaves an older copy alone;
  // a connection refused here drops the copy again (there is nothing to undo).
  const bool copied = ws_SaveUndoBufferBeforeWiring();
  if (model::ge_ConnectGates(logic, dest, destPin, source, sourcePin, branch, wire)) {
    gWiring.connected = true;
    gWiring.targetGate = dest;
    gWiring.targetPin = destPin;
    gWiring.startGate = source;
    gWiring.startPin = sourcePin;
    gWiring.branchOf = branch;
    gWiring.points = dest->Inputs[destPin - 1].Wire;
  } else {
    if (copied) ws_DropUndoBuffer();
    refuse(50052, x, y, false);
  }
  done();
}

bool ws_LayConnection(GateRecord* dest, unsigned pin, const std::vector<std::pair<int, int>>& corners, bool route,
                      bool interactive) {
  if (!dest || pin < 1 || pin > dest->InputCount || !dest->Inputs[pin - 1].Source) return false;
  model::InputPin& in = dest->Inputs[pin - 1];
  // The wire through the corners, leaving and entering its pins along their
  // sides; a branch starts where it meets its net.
  auto shapeByCorners = [&] {
    if (!in.Wire) return;
    int sx = in.Wire->X, sy = in.Wire->Y, sSide = 0, ex, ey, eSide;
    if (!in.BranchOf) pinPos(in.Source, in.SourcePin, false, sx, sy, sSide);
    pinPos(dest, pin, true, ex, ey, eSide);
    WirePoint* shaped = corners.empty() && !in.BranchOf ? shapeWire(sx, sy, sSide, ex, ey, eSide)
                                                        : shapeThroughCorners(sx, sy, sSide, corners, ex, ey, eSide);
    if (shaped) {
      model::ge_FreeWirePoints(in.Wire);
      in.Wire = shaped;
    }
  };
  auto slanted = [&] {
    for (const WirePoint* p = in.Wire; p && p->Next; p = p->Next)
      if (p->X != p->Next->X && p->Y != p->Next->Y) return true;
    return false;
  };
  bool routed = false;
  if (route && ctx().routeHook) {
    for (WirePoint* p = in.Wire; p; p = p->Next) ws_DirtyAddPoint(p->X, p->Y);
    if (interactive) host().setCursor(5);
    ctx().routeHook(in.Wire, 1, interactive ? 1 : 0);
    if (interactive) host().setCursor(2);
    // A wire the router could not lay keeps a slanted stretch: it is shaped
    // as with routing off.
    routed = !slanted();
    if (!routed) shapeByCorners();
  } else {
    shapeByCorners();
  }
  // A negated input's wire ends outside its circle, 5 units out on the pin's
  // side, where the model puts the end when the gate moves.
  if (in.Wire && (in.Flags & model::kPinNegated)) {
    int ex, ey, eSide, dx, dy;
    pinPos(dest, pin, true, ex, ey, eSide);
    sideStep(eSide, 5, dx, dy);
    model::ge_MoveWireEnd(ex + dx, ey + dy, in.Wire, false);
  }
  // A branch starts on its net, wherever the router or the shaping met it.
  if (in.BranchOf)
    if (model::LogicRecord* logic = currentLevelLogic()) model::ge_KeepBranchesOnNet(logic, in.Source, in.SourcePin);
  for (WirePoint* p = in.Wire; p; p = p->Next) ws_DirtyAddPoint(p->X, p->Y);
  return routed;
}

void ws_WiringLoop(int x, int y) {
  if (!gWiring.connected) {
    // Nothing to draw: the list goes and the sheet is redrawn without it.
    model::ge_FreeWirePoints(gWiring.points);
    repaintWiringWindow();
    return;
  }
  GateRecord* dest = gWiring.targetGate;
  model::InputPin& in = dest->Inputs[gWiring.targetPin - 1];
  model::RouteOptions route = model::shell().blk_GetRouteOptions();
  const bool routed = ws_LayConnection(dest, gWiring.targetPin, gWiring.corners, route.onoff != 0, true);
  // A connection under the end point (within the pick tolerance) is rebuilt
  // through it, as a dragged segment would be.
  if (model::LogicRecord* logic = currentLevelLogic()) {
    std::int16_t nx = model::clamp16(x), ny = model::clamp16(y);
    model::gg_SnapToGrid(nx, ny);
    model::ConnectionHit hit;
    std::int16_t cx = nx, cy = ny;
    const int d = model::gg_NearestConnection(logic, cx, cy, hit);
    if (d >= 0 && d <= 10 && hit.gate && hit.pinNumber >= 1 && hit.pinNumber <= hit.gate->InputCount &&
        hit.segmentStart) {
      model::InputPin& owner = hit.gate->Inputs[hit.pinNumber - 1];
      for (WirePoint* p = owner.Wire; p; p = p->Next) ws_DirtyAddPoint(p->X, p->Y);
      model::ge_RerouteWires(nx, ny, owner.Source, owner.BranchOf, hit.gate, hit.segmentStart, owner.Wire, logic);
      for (WirePoint* p = owner.Wire; p; p = p->Next) ws_DirtyAddPoint(p->X, p->Y);
    }
  }
  if (!routed && !in.BranchOf && in.Wire) {
    int sSide = 1, sx, sy;
    pinPos(gWiring.startGate, gWiring.startPin, false, sx, sy, sSide);
    WirePoint* first = in.Wire;
    WirePoint* second = first->Next;
    int dx, dy;
    sideStep(sSide, 5, dx, dy);
    bool alongX = sSide == model::kSideRight || sSide == model::kSideLeft;
    if (second && second->Next && (alongX ? second->X == first->X : second->Y == first->Y)) {
      second->X = model::clamp16(second->X + dx);
      second->Y = model::clamp16(second->Y + dy);
      first->X = model::clamp16(first->X + dx);
      first->Y = model::clamp16(first->Y + dy);
    } else {
      // The start moves out along its side where that keeps the first
      // stretch straight, else the old start stays as a corner.
      model::ge_MoveWireEnd(first->X + dx, first->Y + dy, in.Wire, true);
    }
  }
  gWiring.points = nullptr;
  repaintWiringWindow();
}

void ws_AbandonWire() {
  const std::int16_t stepX = gWiring.stepX, stepY = gWiring.stepY;
  repaintWiringWindow();
  wiring_Reset();
  gWiring.stepX = stepX;
  gWiring.stepY = stepY;
  setEditorState(0);
  if (model::CurrentDocument) model::CurrentDocument->PendingGate = nullptr;
  host().requestRedraw();
}

int ui_StartWiring(WorksheetWindowData* window, EngineEvent* event) {
  int sx = window ? window->scrollX : 0, sy = window ? window->scrollY : 0;
  std::int16_t x = model::clamp16(event->x + sx), y = model::clamp16(event->y + sy);
  model::gg_SnapToGrid(x, y);
  gWiring.phase = 2;
  gWiring.endMode = 1;
  if (!ws_BeginWireAtPin(x, y)) {
    wiring_Reset();
    return 9;
  }
  gWiring.window = window;
  gWiring.stepX = model::clamp16(event->x + sx);
  gWiring.stepY = model::clamp16(event->y + sy);
  setEditorState(5);
  host().setCursor(1);
  repaintWiringWindow();
  return 0;
}

int ws_WiringFollow(WorksheetWindowData* window, EngineEvent* event) {
  if (editorState() != 5 || !gWiring.startGate || !event || window != gWiring.window) return 0;
  const int sx = window ? window->scrollX : 0, sy = window ? window->scrollY : 0;
  const std::int16_t x = model::clamp16(event->x + sx), y = model::clamp16(event->y + sy);
  if (x == gWiring.mouseX && y == gWiring.mouseY) return 0;
  gWiring.mouseX = x;
  gWiring.mouseY = y;
  repaintWiringWindow();
  return 0;
}

void ws_DrawWireInProgress(const WorksheetWindowData* window) {
  if (editorState() != 5 || !gWiring.points || window != gWiring.window || !disp::gdi_CurrentDevice()) return;
  WirePoint* last = gWiring.points;
  while (last->Next) last = last->Next;
  // The last stretch: where a press at the mouse would set the corner, or
  // straight to the mouse where no corner could be set.
  int x = gWiring.mouseX, y = gWiring.mouseY;
  if (ws_MakeAxisParallel(gWiring.lastX, gWiring.lastY, x, y, true)) {
    std::int16_t snappedX = model::clamp16(x), snappedY = model::clamp16(y);
    model::gg_SnapToGrid(snappedX, snappedY);
    if (x != gWiring.lastX) x = snappedX;
    if (y != gWiring.lastY) y = snappedY;
  }
  WirePoint toMouse{};
  toMouse.X = model::clamp16(x);
  toMouse.Y = model::clamp16(y);
  last->Next = &toMouse;
  const int color = disp::gdi_Attributes().lineColor;
  disp::gdi_SetLineColor(gWiring.color);
  disp::gd_DrawWire(1, gWiring.points, false, false, false);
  disp::gdi_SetLineColor(color);
  last->Next = nullptr;
}

int ui_WiringPress(WorksheetWindowData* window, EngineEvent* event) {
  int sx = window ? window->scrollX : 0, sy = window ? window->scrollY : 0;
  gWiring.phase = 2;
  gWiring.endMode = 1;
  ws_MouseHitAndDrag(event->x + sx, event->y + sy);
  return 0;
}

int ws_OnButtonDown(WorksheetWindowData* window, EngineEvent* event) {
  int sx = window ? window->scrollX : 0, sy = window ? window->scrollY : 0;
  int x = event->x + sx, y = event->y + sy;
  gWiring.phase = 2;
  gWiring.endMode = 2;
  ws_MouseHitAndDrag(x, y);
  ws_WiringLoop(x, y);
  // The point of this step stays known, so that a repeated click is silent.
  std::int16_t stepX = gWiring.stepX, stepY = gWiring.stepY;
  wiring_Reset();
  gWiring.stepX = stepX;
  gWiring.stepY = stepY;
  setEditorState(0);
  host().setCursor(31);
  if (model::CurrentDocument) model::CurrentDocument->PendingGate = nullptr;
  return 0;
}

void wiring_RegisterHandlers() {
  ui_RegisterHandler(HandlerId::ui_StartWiring, ui_StartWiring);
  ui_RegisterHandler(HandlerId::ui_WiringPress, ui_WiringPress);
  ui_RegisterHandler(HandlerId::ws_OnButtonDown, ws_OnButtonDown);
}

} // namespace editor
