#pragma once
// Worksheet services the handlers share: the dirty rectangle, the class of
// the mouse position with its cursor feedback, the space operations, select
// all and the gate marks, and the messages the dispatcher hands on.
#include "editor/host.h"
#include "model/records.h"

namespace editor {

// The logic and instances of the current document's current level (null when none).
// While a WorkingLogic is in force, its logic instead: a gate script that
// selected another logic places, wires and routes its gates there.
model::LogicRecord* currentLevelLogic();
class WorkingLogic {
public:
  explicit WorkingLogic(model::LogicRecord* logic);
  ~WorkingLogic();
  WorkingLogic(const WorkingLogic&) = delete;
  WorkingLogic& operator=(const WorkingLogic&) = delete;
  void select(model::LogicRecord* logic);
private:
  model::LogicRecord* saved_;
};
// The level a document shows: its macro level, at most the deepest one.
int ws_ShownLevel(const model::DocumentRecord& doc);
// The window of the current document: the one whose event is being
// dispatched, else the first that shows it (null when none).
WorksheetWindowData* ws_WindowOfCurrentDocument();
// The scroll position of the window, or of the current document without one.
int ws_ScrollX(const WorksheetWindowData* window = nullptr);
int ws_ScrollY(const WorksheetWindowData* window = nullptr);

// Dirty rectangle.
void ws_DirtyReset();
void ws_DirtyAddPoint(int x, int y);
// Invalidates the collected rectangle (10 units around it) of the current
// window and empties it; an empty rectangle invalidates nothing.
void ws_DirtyFlush();
// Widens the dirty rectangle around a gate's box (with its pins when asked)
// by margin on every side.
void ws_DirtyAddGate(const model::GateRecord* g, int margin, bool withPins);

// Position classes of the mouse point (0 nothing, 1 gate, 5 pin, 6 gate with
// Shift, 15 column, 17 row, 18 column and row, 19/20 connection, 22 marked gate).
int ws_ClassifyMousePos(WorksheetWindowData* window, EngineEvent* event);
int ws_UpdateMouseCursor(WorksheetWindowData* window, EngineEvent* event);
int ui_HoverCursor(WorksheetWindowData* window, EngineEvent* event);
int ui_HoverPinCursor(WorksheetWindowData* window, EngineEvent* event);

// Space operations at the snapped press point; true when anything moved.
bool ws_MouseEditA(WorksheetWindowData* window, int x, int y);          // close horizontal space
bool ws_MouseEditB(WorksheetWindowData* window, int x, int y);          // close vertical space
bool ws_MouseEditWithUndoA(WorksheetWindowData* window, int x, int y);  // insert horizontal space
bool ws_MouseEditWithUndoB(WorksheetWindowData* window, int x, int y);  // insert vertical space

int ws_SelectAll(WorksheetWindowData* window, EngineEvent* event);
int ui_ClearGateMarks(WorksheetWindowData* window, EngineEvent* event);
// Clears the marks of the shown logic and ends the selection; the undo copy stays.
void ws_ClearMarks();
int ui_ClearAllGateMarks(WorksheetWindowData* window, EngineEvent* event);
void ws_DropUndoBuffer();

// Messages and the timer handed on by the dispatcher.
int ws_HandleUserMessage(WorksheetWindowData* window, EngineEvent* event);
int ws_OnTimerOrEvent(WorksheetWindowData* window, EngineEvent* event);
int ws_ExecuteCommand(WorksheetWindowData* window, EngineEvent* event);
int ui_Paint(WorksheetWindowData* window, EngineEvent* event);

// Registers the handlers this library builds.
void ws_RegisterCoreHandlers();

} // namespace editor
