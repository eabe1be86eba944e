#pragma once
// Interactive wiring from a pin to a pin: the start at a pin, corner presses,
// the end at a pin of the other direction and the shaping of the new wire.
#include "editor/host.h"
#include "model/records.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace editor {

struct WiringState {
  std::uint16_t phase = 0;
  std::uint16_t endMode = 1;                 // 1 corners, 2 the press ends the wire
  model::GateRecord* startGate = nullptr;
  unsigned startPin = 0;
  bool startIsInput = false;
  model::GateRecord* targetGate = nullptr;   // the input at the other end
  unsigned targetPin = 0;
  model::GateRecord* branchOf = nullptr;     // gate whose input wire the new one branches from
  model::WirePoint* points = nullptr;        // from the start pin on; owned until connected
  std::int16_t lastX = 0, lastY = 0;         // last fixed corner
  std::int16_t stepX = -32768, stepY = -32768;  // point of the previous step (messages once)
  bool connected = false;
  int color = 1;                             // the start pin's signal type colour
  std::int16_t startX = 0, startY = 0;       // the press that began the wire
  // The window the wire is drawn in and the mouse point (sheet units) the
  // wire in progress follows from its last corner.
  const WorksheetWindowData* window = nullptr;
  std::int16_t mouseX = 0, mouseY = 0;
  // The user's corners of the ended wire, from its source end to its input.
  std::vector<std::pair<int, int>> corners;
};

WiringState& wiring();
// Frees an unconnected wire and empties the state.
void wiring_Reset();

// The axis-parallel rule between the last point and a new one; with adjust a
// point less than 15 units off a line is pulled onto it. True when accepted.
bool ws_MakeAxisParallel(int lastX, int lastY, int& x, int& y, bool adjust);

// Corner shape between two pins (sides 1 right, 2 left, 3 bottom, 4 top).
enum class CornerShape : std::uint8_t { HVH, VHV, HV, VH };
CornerShape ws_CornerShape(int startSide, int endSide);

// A connection just made (the input pin of dest) is laid as a drawn wire is:
// with route set the router lays it (a branch into its net); where it finds
// no way, or without route, the wire is shaped axis-parallel through the
// corners given (source end to input), leaving and entering its pins along
// their sides, a branch from where it meets its net. interactive: the
// wiring's own call (the pointer shows the routing). True when routed.
bool ws_LayConnection(model::GateRecord* dest, unsigned pin, const std::vector<std::pair<int, int>>& corners,
                      bool route, bool interactive);

bool ws_BeginWireAtPin(int x, int y);
void ws_MouseHitAndDrag(int x, int y);
void ws_WiringLoop(int x, int y);
// The wire in progress as the user sees it: its corners from the start pin
// and a last stretch from the last corner to the mouse (made axis-parallel
// where a press there would be), in the start pin's colour, on the current
// device. The window's paint draws it in the wiring state, so that it
// survives every repaint.
void ws_DrawWireInProgress(const WorksheetWindowData* window);
// A mouse move while a wire is drawn: the wire follows the mouse.
int ws_WiringFollow(WorksheetWindowData* window, EngineEvent* event);
// Drops the wire being drawn (no connection is made), puts normal drawing
// back and ends the wiring state.
void ws_AbandonWire();
int ws_OnButtonDown(WorksheetWindowData* window, EngineEvent* event);
int ui_StartWiring(WorksheetWindowData* window, EngineEvent* event);
int ui_WiringPress(WorksheetWindowData* window, EngineEvent* event);

void wiring_RegisterHandlers();

} // namespace editor
