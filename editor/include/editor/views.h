#pragma once
// New window documents, the view of the shown level, the level-1 logic and
// the edit and run views, commits into the template and the walk over the
// subprogram levels.
#include "editor/host.h"
#include "model/records.h"

#include <string>

namespace editor {

// Clears the edit-view and run-view flags and the four list switches.
void ws_ClearSelectionState(model::DocumentRecord& doc);
// The hook each Function command and the gate pick call with a name and a
// code: true would take the command; no user operation is installed, so it
// answers false and the built-in action runs.
bool fn_UserHook(const char* name, int code);
// The 16-character name a gate is handed to the hook with: its subprogram's
// or block type's name for calls and blocks, its kind's name otherwise.
std::string fn_GateHookName(const model::GateRecord* gate);
// Restores the shown level's scroll position into the window (clamped to its
// ranges); without a shown level, or in a face or trend view, the origin.
void de_RefreshDocument(WorksheetWindowData* window);
// The document's view set back to the saved view (world rectangle and
// scroll offsets, zoom 1.0 for the view's own drawing calls), for a view of
// another kind (a trend, a gate face); the reset is closed again at once, so
// that the saved zoom comes back.
void de_ResetView(model::DocumentRecord* doc);
// Chooses the logic of level 1 with the logic selector; with create a new name
// makes a new logic holding a Text gate and the "DocFrame" block. True when
// level 1 shows a logic.
bool de_ChooseLevelOneLogic(bool create);
// The same for a logic of the given name, found without the selector, and a
// new logic without the "DocFrame" block.
bool de_ChooseLevelOneLogicByName(const std::string& name, bool create);
// The gate-face view (list switch 4) of the logic chosen for the face (the
// selector's last chosen name) on level 1: its name in the status line, the
// face editor's frame set up. False, with the levels as before and list
// switch 4 clear, when none is chosen.
bool de_EnterFaceView();
// Inserts the library block "DocFrame" into the logic of the shown level (a
// new logic, or one whose last gates were deleted) and places it so that its
// box ends at the default sheet's lower right corner. Nothing when no module
// (nor the standard table) has the block.
void de_InsertDocFrame(model::DocumentRecord& doc, model::LogicRecord* logic);
// Leaves the run view (its output snapshot buffer freed, its gates' run
// ended) and enters the edit view of level 1.
void de_EnterEditView();
// Enters the run (frame) view of level 1: the logic the document shows there,
// its allocation pass, the title, and the sequence started (its last Start
// gate active). True when the run-view flag is set afterwards.
// A logic that steps with a variable width (bit 0 of its step flags) gets
// its output snapshot buffer, or steps with a fixed width without one.
bool de_EnterRunView();
// The same with the logic of the given name on level 1.
bool de_EnterRunViewByName(const std::string& name);
// The marked gate cleared; with a project loaded, de_EnterRunView. The run
// windows (213, 233) and the library replacement (274) enter their view so.
bool fn_EnterRunView();
// The same by name: placing a port in a logic that calls use enters the
// frame view of "&MAIN" so, around the rebuild of those calls.
bool fn_EnterRunViewByName(const std::string& name);
// Makes the sequence gate (Step, Start, Stop, Branch) at a sheet point of the
// shown level the active step; (-1, -1) starts the sequence. True when a step became active.
bool de_ClickStepGate(int x, int y);
// Commits the current document into the template.
void fn_CommitToTemplate();
// An editing sheet (kinds 0..2) came to the front: the template takes its
// level-1 logic, so that the commands without a sheet (the simulation sheet,
// the trend tool's check, the run) act on the sheet in front.
void fn_TemplateFollowsSheet(WorksheetWindowData* window);
// Enters the next subprogram instance in a depth-first walk; false when none
// is left (the level and scroll position are then as before the walk).
bool fn_NextSubprogram(WorksheetWindowData* window);
// Leaves a subprogram level of a run view (level 2 and deeper).
bool fn_LeaveLevel(WorksheetWindowData* window);
// The trend view of the current document (command 235).
void fn_EnterTrend(WorksheetWindowData* window);

int ui_NewDocument(WorksheetWindowData* window, EngineEvent* event);
int ui_NewDocument2(WorksheetWindowData* window, EngineEvent* event);
void views_RegisterHandlers();

} // namespace editor
