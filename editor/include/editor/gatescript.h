#pragma once
// GateScript: the line-oriented text in which gates with their pins,
// parameters, texts, labels and wires travel between worksheets (copy and
// paste, deleting a selection while keeping its outer wiring, drops of
// library items, and the rebuilding of every call of a subprogram whose
// ports change). This header holds the tokeniser, the writers and the
// interpreter; the text is 8-bit bytes, numbers are written and read
// locale-free.
#include "editor/clipboard.h"
#include "editor/host.h"
#include "model/records.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace editor {

// ---- tokenising ----

// A reader takes at most 31999 characters of a line.
inline constexpr std::size_t kScriptLineRoom = 32000;
// The "(" of a statement must stand among the first 127 characters.
inline constexpr std::size_t kScriptHeadLimit = 127;

struct ScriptHead {
  std::string name;       // text before "=", blanks removed (empty: no name)
  std::string word;       // statement word, blanks removed
  std::size_t args = 0;   // position after the "("
};
// Splits a line's head; false when no "(" stands among its first 127 characters.
bool scr_SplitHead(std::string_view line, ScriptHead& head);
// The token from pos up to delimiter (consumed), blanks removed; without the
// delimiter the whole rest of the line, unchanged, and pos stays.
std::string scr_Token(std::string_view line, std::size_t& pos, char delimiter);
// The rest of the line from pos without its last cut characters (empty when shorter).
std::string scr_RestToken(std::string_view line, std::size_t pos, std::size_t cut);
// Leading decimal integer ("20);" reads 20, no number reads 0), clamped to 32 bits.
int scr_Number(std::string_view token);
// Leading real number, locale-free; 0 when there is none.
double scr_Real(std::string_view token);
// A real as "%f" writes it in the C locale (six decimals).
std::string scr_FormatReal(double value);

// ---- the library gate insertion seam ----

// Inserts one library gate ("%STD" or a module name, and a type name) into the
// logic at a sheet position with its creation parameter (-1: none); answers
// the new gate or null. The default, scr_InsertIntoLogic, is the library gate
// insertion of the gate commands (fn_InsertGateByName, placing through
// de_PlaceGateAt), so that a gate made by a script, a drop or a paste is the
// gate Insert Block makes; tests may install a recorder around it.
using LibraryGateInserter = model::GateRecord* (*)(model::LogicRecord* logic, const std::string& library,
                                                    const std::string& type, int x, int y, int creation);
LibraryGateInserter scr_SetLibraryGateInserter(LibraryGateInserter inserter);
model::GateRecord* scr_InsertIntoLogic(model::LogicRecord* logic, const std::string& library,
                                       const std::string& type, int x, int y, int creation);

// ---- writers ----

// Writes the gate list (with the instance list that runs parallel to it) as a
// copy script to the system clipboard; 1 when the clipboard took it.
int scr_WriteSelection(WorksheetWindowData* window, model::GateRecord* first, model::GateInstance* instances);
// Appends the copy form of a gate list to an open buffer.
void scr_AppendCopy(ScriptBuffer* buffer, int windowKind, model::GateRecord* first,
                    model::GateInstance* instances);
// A buffer writing into the internal script buffer, and its close.
ScriptBuffer* scr_OpenWriter();
int scr_CloseWriter(ScriptBuffer* buffer);
void scr_WriteSelectLogic(ScriptBuffer* buffer, WorksheetWindowData* window, const char* logicName);
// Appends a logic in reference form: gates calling (or typed by) S, or the
// gate G, are re-created with the given library, type and creation parameter;
// all others are referred to.
void scr_WriteRefSelection(ScriptBuffer* buffer, int windowKind, model::LogicRecord* logic, const void* S,
                           const std::string& library, const std::string& type, int creation);
void scr_WriteRefSelectionB(ScriptBuffer* buffer, int windowKind, model::LogicRecord* logic,
                            const model::GateRecord* G, const std::string& library, const std::string& type,
                            int creation);

// ---- interpreter ----

// Sources of a run.
enum : int { kScriptClipboard = 0, kScriptInternal = 1 };

// 9 when the WindowType of the source's script does not suit the window, else 0.
int scr_CheckWindowType(WorksheetWindowData* window, int source);
// 1 when the script makes Input or Output gates and the window's current
// logic is not "$MAIN"; 0 otherwise (and when the window kind does not suit).
int scr_PastePrecheck(WorksheetWindowData* window, EngineEvent* event, int x, int y, int source);
// Runs the script into the window's current logic at offset (x, y) in sheet
// units: 0 done, 9 nothing made (or the window kind does not suit).
int scr_Execute(WorksheetWindowData* window, EngineEvent* event, int x, int y, int source);
// The gate the last run created last (null when none).
model::GateRecord* scr_LastCreatedGate();
// Replaces a Text gate's text block (height and text); false for other gates.
bool scr_SetTextBlock(model::LogicRecord* logic, model::GateRecord* gate, int height, const std::string& text);

// Records every use of the current level's logic as script into the open
// buffer, then removes those uses; true when a use in "999FBPICW" was removed.
bool scr_RecordSubprogramUsers(WorksheetWindowData* window, ScriptBuffer* buffer);
// Writes the port script before a change of the current level's ports:
// the uses of the logic and a selectLogic back to it. Answers whether the
// insert box must be refreshed; written tells whether a script was written.
bool scr_WritePortScript(WorksheetWindowData* window, bool& written);
// Runs the port script of scr_WritePortScript and refreshes the insert box.
void scr_RunPortScript(WorksheetWindowData* window, EngineEvent* event, bool refreshInsertBox);

// ---- drop services of the insert box ----

// Places a library item at a window position (the scroll position is added);
// the new gate or null.
model::GateRecord* scr_DropService(WorksheetWindowData* window, const std::string& library,
                                   const std::string& type, int x, int y, int creation);
// Replaces the gate at a window position by the library item, keeping its
// wiring; the new gate or null.
model::GateRecord* scr_DropItemAt(WorksheetWindowData* window, const std::string& library,
                                  const std::string& type, int x, int y);
// The answers a gate was given (a Text gate's text, its parameter rows in the
// gate and in every instance) go to another gate of its type.
void scr_TakeAnswers(model::LogicRecord* logic, const model::GateRecord* from, model::GateRecord* to);
// Inserts one library gate into the window's current logic at a window
// position (creation 0 means -1).
model::GateRecord* scr_InsertLibraryGate(WorksheetWindowData* window, const std::string& library,
                                         const std::string& type, int x, int y, int creation);

// A pin's sheet position, moved outward for a negated pin (3 units for an
// input, 2 for an output) in the pin's direction.
void scr_PinPoint(model::GateRecord* gate, unsigned pin, bool input, int& x, int& y);
// Lays a two-point wire from the output to the input (an end 5 units out of a
// negated pin, where the model keeps it) and connects the pins
// with the model's type check (the input a branch of branchOf's wire when
// one is given); false (nothing changed) when refused.
bool scr_LayWire(model::LogicRecord* logic, model::GateRecord* dest, unsigned in, model::GateRecord* src,
                 unsigned out, model::GateRecord* branchOf = nullptr);
// The connection of touching pins (a dropped or placed gate joined to its
// neighbour): a wire from the output to the input, connected with the model's
// type check; when the two pins do not share a line the wire is shaped
// axis-parallel, leaving and entering its pins along their sides (wires never
// run slanted). False (nothing changed) when refused.
bool scr_LayTouchingWire(model::LogicRecord* logic, model::GateRecord* dest, unsigned in, model::GateRecord* src,
                         unsigned out);
// The plain module that holds a logic in the current document (null when none).
model::ProjectModule* scr_ModuleOfLogic(const model::LogicRecord* logic);
// A text without its blanks.
std::string scr_NoBlanks(std::string_view text);

// The name of a logic up to its first blank.
std::string scr_LogicBaseName(const model::LogicRecord* logic);
// The pin names of the script: input (or output) pin n from 1. The built-in
// kinds name them "I1", "I2", ... and "O1", ...
std::string scr_PinName(const model::GateRecord* gate, unsigned pin, bool input);

// Built-in gate kinds (1..89 but the ports, the Text gate and the
// Disable-Logic gate, which have statements of their own) travel as
//   GATE<n> = addKind(%STD,<kind name>,x,y,<ref>,<answer>,...);
//   setExtra(GATE<n>,<first row>,<hex bytes of up to 32 rows>);
// ref names the gate a Param.-Variation gate stands before, or the marker of
// a reference marker ("-": none); the answers are those the kind's creation
// asks, in its order; the extra rows are the gate's parameter values byte for
// byte. Readers that do not know these statements skip them.
bool scr_IsKindGate(unsigned kind);
inline constexpr std::size_t kScriptExtraRowsPerLine = 32;
// The reference form writes after each connectInput the wire's route:
//   setWire(GATE<n>,<input pin name>,x,y,x,y,...);
// (absolute points, source end first, at most kScriptRoutePoints); a reader
// that made the connection again keeps the route when its ends did not move
// (its last point at the input pin, its first at the source's output pin or
// on a wire of the same net), and keeps the wire it laid otherwise.
inline constexpr std::size_t kScriptRoutePoints = 1000;
// The bytes of extra row 0 that the creation derives from the answers (a
// bargraph's height, a spline's interval counts, a marker's signal type):
// setExtra leaves them as created.
void scr_KeptExtraBytes(unsigned kind, std::size_t& first, std::size_t& count);

} // namespace editor
