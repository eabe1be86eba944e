#pragma once
// The UI script (named by ZERLO_UI_SCRIPT): drives the program as a user does,
// by the labels a user reads, and answers every box and dialog in order. It
// can do what a user can and nothing more: a missing or disabled menu item,
// button or control fails the script. A failed script ends the program at
// once with exit code 4 and a line "fail <line>: <reason>" in the log; a
// script still running at its deadline ends it with exit code 3.
//
// One step a line. Words are separated by blanks; a word in double quotes
// keeps its blanks (\" and \\ inside); '#' at the start of a word begins a
// comment. Texts are UTF-8. A LABEL is compared with the text a user reads:
// '&' mnemonics and the accelerator text after a tab are ignored, and so is a
// trailing ':' of a field label; "#N" instead names a control by the control
// id the dialog kit gives it (object name "cN").
//
// Settings, read before the program starts:
//   log PATH          every box, prompt, dialog and read-back is appended to PATH
//   deadline MS       the program ends with exit code 3 when still running then
//   dialogwait MS     how long 'dialog' waits for its dialog and 'until' for
//                     its condition (default 10000)
// Answers to the message boxes and input prompts of the platform UI sink,
// which may stand anywhere among the steps:
//   box N             a box is answered N (1 OK, 2 Cancel, 6 Yes, 7 No)
//   prompt TEXT       a prompt is answered TEXT (the rest of the line, or one
//                     quoted word); "prompt" alone cancels it
// An answer line is queued when the step sequence reaches it (those before
// the first step at once, for boxes of the start-up); queued answers are taken
// in order, boxes and prompts each their own. A box or prompt with nothing
// queued takes the first unused answer line among the answer, wait and until
// lines right after the step that is running, so an answer may also be written
// after the step whose box it is. A box or prompt with no answer either way
// fails the script at once: "fail <line>: a box the script does not answer:
// [caption] text" (the line of the running step). Every box and prompt is
// logged: "box <style> <answer> [caption] text", "prompt ok [caption] question = answer"
// or "prompt cancel [caption] question".
// Steps, run once the frame is enabled, one after the other on the event loop
// (a modal dialog's own loop included):
//   menu A>B[>C]      chooses the menu item by its path of labels ("File>Save Project"):
//                     the menus open, the mouse clicks the item, the menus close
//   point A>B[>C]     opens the menus and leaves the mouse on the item (highlighted)
//   button LABEL      presses the frame's tool-bar button with that label or tip
//   key K [K...]      presses keys by name ("F5", "Ctrl+V", "1", "Del", "Esc",
//                     "Enter", "Shift+Ins") in the focused window: an open
//                     menu, else the open dialog, else the active worksheet,
//                     else the frame ("Alt+W" opens the Window menu); a
//                     modifier's key goes down before the key and up after it,
//                     as on a keyboard (nothing afterwards sees it held)
//   dialog TITLE      waits for the modal dialog of that title (any library's
//                     or Qt's own) and makes it the one the next steps answer,
//                     waiting past progress dialogs of other titles (they end
//                     by themselves); "*" takes whichever modal dialog is open
//   fill FIELD TEXT   types TEXT into the field named by its label or "#N"
//                     ("*": the dialog's only text field)
//   choose LIST ENTRY selects the entry of a list, tree, combo box or tab bar
//                     (named by label or "#N"; "*" the dialog's only list) as a click does
//   open2 LIST ENTRY  the same with a double click
//   check LABEL [on|off]  sets a check box or radio button (by its text or "#N")
//   press LABEL       presses the dialog's push button with that text or "#N"
//   drag LABEL X Y    drags the insert box's block button with that label (its
//                     tip, e.g. "Start", or a subprogram name of the list) and
//                     lets it go with the cursor at sheet point X Y of the
//                     active worksheet
//   down X Y [shift] [ctrl] [right]   a mouse press at a sheet point of the
//                     active worksheet;  move X Y [...] a move;  up X Y [...] the release
//   click X Y [...]   down and up at a sheet point;  dclick X Y [...]  a double click
//   sheet restore|minimise|maximise|close   the title-bar buttons of the sheet in front
//   menustate [A>B]   logs every menu item and tool-bar button (under A>B):
//                     "state <path> e|d [c]" (enabled or disabled, checked)
//   fields            logs what the open dialog's fields hold: "check <text> on|off",
//                     "field <label> = <text>", "list <label> = <entries>" (the
//                     entries chosen, comma-separated; none: empty)
//   title             logs the frame's title: "title <text>"
//   status            logs the status line's message: "status <text>"
//   trend             logs the channels each trend sheet records:
//                     "trend channel N gate G pin P" (G as the dump counts gates)
//   sheets [size]     logs each sheet: "sheet [title] kind K normal|minimised|maximised [front]";
//                     with size, "size [title] W H", the size it shows at
//   values            logs the value sheet's list: "values <heading>", then "value <columns>" a row
//   display           logs how many display steps of the simulation each sheet
//                     has drawn: "display [title] N"
//   windows           logs each shown window: "window [title] x y w h [disabled] [active]"
//   shot PATH [dialog]  the frame's (or the open dialog's) picture as a PNG, with
//                     the windows over it (insert box, dialogs) where they lie
//   helpwindow        from now on a help request (logged "help context N",
//                     "help key WORD") also shows in the program's help window,
//                     as without a script, and the next log line says what it
//                     shows: "help shows <window title>" or "help says <why>"
//   note TEXT         writes TEXT to the log
//   wait MS           the next step runs MS later
//   until READ [ARG] shows TEXT   waits until a line that the reading step
//                     READ [ARG] (menustate, title, status, windows, sheets,
//                     values, trend, fields, display, file) would log begins with TEXT;
//   until READ [ARG] lacks TEXT   ... until no line begins with TEXT;
//   until READ [ARG] changes      ... until what it reads (or whether there is
//                     anything to read) differs from the step's beginning
//                     ("until display changes": the simulation display has
//                     drawn again). The condition is read from the event loop
//                     every 20 ms and the next step runs as soon as it holds
//                     ("until <condition> holds" in the log); for shows and
//                     lacks a read that finds nothing to read (no dialog open
//                     for fields) does not hold yet. Still not held after
//                     'dialogwait' fails the script: "fail <line>: until
//                     <condition> did not hold within MS ms (read: <lines>)".
//                     Use it, not 'wait', before a check of what the program
//                     shows later by itself (a timer, a posted event).
//   open PATH         opens the project as a file dropped on the frame
//   zoom Z            the zoom factor, then every worksheet redrawn
//   close             closes the frame (as the user does); the steps after it
//                     answer a dialog that closing shows (Save As)
// For tests of the frame's own plumbing (no user does these):
//   cmd N             frame command N;  msg N [W [L]]  window message N to the frame
//   file PATH         logs "file exists" or "file missing": a test that checks
//                     the files while the program holds still gives its go-ahead
//                     by making a file ('until file PATH shows "file exists"')
// A modal dialog that shows while the script's next step (after waits and
// untils) is not
// 'dialog' fails the script at once, with its title and text in the log;
// a progress dialog (it asks nothing and ends by itself) is waited for.
#include "platform/uisink.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zapp {

class Frame;

struct UiStep {
  std::string verb;
  std::vector<std::string> args;
  int line = 0;
};

struct UiScript {
  std::string logPath;
  int deadlineMs = 60000;
  int dialogWaitMs = 10000;
  std::vector<UiStep> steps;
  std::shared_ptr<plat::ui::ScriptedSink> sink;
  // The program's help window for 'helpwindow': shows the request's page
  // (true, with the window's title) or why there is none (false, the reason).
  std::function<bool(const plat::ui::HelpRequest&, std::string& shown)> helpWindow;
};

// Splits a script line into words (quotes and comments as above); false with
// a reason for an unterminated quote.
bool ui_SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error);
// Reads the script; false (with a reason) when it cannot be read.
bool ui_ReadScript(const std::string& path, UiScript& out, std::string& error);
// The sink that answers from the script and logs every box; installs it.
void ui_InstallScriptSink(UiScript& script);
// From now on help requests also show in the help window ('helpwindow').
void ui_ShowHelpWindow(const UiScript& script);
// Appends a line to the script's log (nothing without one).
void ui_Log(const UiScript& script, std::string line);
// The driver's progress, for the sink's answers: the step sequence reached
// step k (an answer line there is queued); step k runs now (the answer lines
// right after it answer what it shows).
void ui_StepReached(const UiScript& script, std::size_t step);
void ui_StepRunning(const UiScript& script, std::size_t step);
// Runs the steps on the frame, one after the other on the event loop, and
// watches for modal dialogs from now on.
void ui_RunSteps(Frame& frame, const UiScript& script);

} // namespace zapp
