#pragma once
// The frame window (a QMainWindow around a QMdiArea) and the worksheet
// windows (QMdiSubWindows around a worksheet canvas with the shell's own
// scroll bars). The frame's and the worksheets' window procedures stay
// functions over {message, wParam, lParam}; thin Qt glue turns Qt events and
// the window messages of other code into calls of them.
#include "display/canvas.h"
#include "platform/handles.h"
#include "shell/macrobar.h"
#include "shell/menustate.h"
#include "zerloapp/dispatcher.h"

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QMdiArea;
struct WorkSheetSetup;
struct MacroBmpParams;
class QScrollBar;
namespace engine { class ParamTransferPort; }

namespace zapp {

inline constexpr std::uint32_t kWmCommand = 273;
inline constexpr std::uint32_t kWmClose = 16;
inline constexpr std::uint32_t kWmUser0 = 0x400;
inline constexpr std::uint32_t kWmMenuSelect = 0x11F;
inline constexpr std::uint32_t kWmHelp = 0x53;
inline constexpr std::uint32_t kMacroBarMessage = kWmUser0 + 44;     // lParam 0: bar off
inline constexpr std::uint32_t kBlockDialogReport = kWmUser0 + 200;  // lParam: the call reason
inline constexpr std::uint32_t kWriteTargetCopy = kWmUser0 + 250;

// The frame's help-context field is the shell's current help context: what
// the frame sets here is the topic F1 and the help command open.
struct HelpContextField {
  HelpContextField& operator=(int id);
  operator int() const;
};
// Help > Help Index: the index of the help's topics.
inline constexpr int kHelpIndexCommand = 337;
inline constexpr int kScrollStep = 50;

class Frame;
class ValueList;

// The macro bar's record of the logic the window shows (its options, picture
// names and the project's "BITMAP" folder); false, with the folder only, when
// the window shows no logic.
bool frm_ReadSheetOptions(WorksheetWindowData* window, shell::MacroBarRecord& record);
// The record's options and names into that logic; its logicChanged tells
// whether anything changed (the project then counts as changed). False when
// the window shows no logic.
bool frm_WriteSheetOptions(WorksheetWindowData* window, shell::MacroBarRecord& record);

// The index 0..5 of a sheet size in the worksheet setup (0 when none matches).
int sheetSizeIndex(int width, int height);

// The canvas of a worksheet: it redraws its image through the dispatcher when
// it was marked dirty, then shows it.
class SheetCanvas : public disp::WorksheetCanvas {
public:
  std::function<void()> redraw;
  bool dirty = true;
protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
};

class Worksheet : public QMdiSubWindow {
public:
  Worksheet(Frame& frame, int kind);
  ~Worksheet() override;
  WorksheetWindowData data;
  SheetCanvas* canvas = nullptr;
  // The value sheet's (kind 7) first child: the block parameters' values.
  ValueList* values = nullptr;
  QScrollBar* hbar = nullptr;
  QScrollBar* vbar = nullptr;
  std::string title;
  // ws_WndProc for the messages the shell sends.
  std::int64_t wndProc(std::uint32_t msg, std::int64_t w, std::int64_t l);
  // Scroll by the Windows scroll codes (0 line up, 1 line down, 2 page up,
  // 3 page down, 6 top, 7 bottom, 4 thumb with the position).
  void scroll(bool vertical, int code, int pos = 0);
  // The scroll position and ranges (sheet units) set at once, the bars following.
  void setScroll(int x, int y, int rangeX, int rangeY);
  void updateVisibleSize();
  void invalidate();
  // Zoom keys: +1 plus, -1 minus, 0 the slash key.
  void zoomKey(int step);
  // The editor's mouse shape for the canvas, and the shape shown now.
  void setShape(int shape);
  int shape() const { return shape_; }
  // The drawing layer's cursor (its numbers) on the canvas.
  void showCursor(int cursor);
  // The window's zoom, set on the drawing layer (ws_PrepareMousePoint: 0.8
  // on the parameter sheet, else the zoom setting); mouse points of the
  // canvas are converted by it.
  float zoom();
  // Ctrl pressed (true) or let go over the canvas.
  void controlKey(bool down);
  // A mouse event of the canvas: to the editor, or to the stored drag
  // callback while a drag that the editor began (answers 3 and 4) goes on.
  // Answers the editor's answer.
  int mouse(QMouseEvent* event);
  bool dragging = false;   // the window holds the capture
  // The simulation display's steps drawn on this sheet (each shows the
  // values the run holds then).
  int displaySteps = 0;
  // The window's picture beside what the clipboard holds.
  void copyPicture();
  Frame& frame() { return frame_; }
  // The last mouse position over the canvas, in sheet units of the window.
  int lastX() const { return lastX_; }
  int lastY() const { return lastY_; }
  // No place is known until the pointer moves over the sheet again.
  void forgetMousePosition() { lastX_ = lastY_ = -100; }
protected:
  void closeEvent(QCloseEvent* event) override;
private:
  void paintSheet();
  Frame& frame_;
  std::int16_t lastX_ = -100, lastY_ = -100;   // the last mouse position
  bool marker_ = false;                        // a gesture's pointer is shown
  int shape_ = 2;                              // the editor's mouse shape shown
};

class Frame : public QMainWindow {
public:
  explicit Frame(Dispatcher& dispatcher);
  ~Frame() override;

  Dispatcher& dispatcher;
  plat::handles::Id id = 0;   // the frame's handle (its endpoint id)
  QMdiArea* mdi = nullptr;
  int templateKind = 3;       // window kind of the template context
  bool maximise = false;
  bool openPending = false, openedByName = false;
  // A project named on the command line with a path too long to open: the
  // user is told once the frame shows.
  std::string tooLongName;
  bool closeRefused = false;
  bool firstPaint = true;
  bool enabledOnce = false;
  HelpContextField helpContext;
  // Set while F1 shows the context help: a command then shows its own help
  // instead of running.
  bool contextHelp = false;
  void showContextHelp();                    // WM_HELP (F1, 330)
  // The interface flags read anew (after 322 and WM_USER+47); in the program
  // states 2..8 command 275 follows whether the interface is active.
  void readInterfaceFlags();
  // Ctrl+F1 over a worksheet of kind 0..3: the help of the gate under the point.
  void showGateHelp(Worksheet* w, int x, int y);
  void writeTargetTextCopy();                // WM_USER+250
  // 268 / 269: every parameter read from / written to the target, after the
  // questions 40012 / 40013. The display timer does not step meanwhile.
  void transferParameters(bool read);
  // WM_USER+44: the macro bar off, or on with the active worksheet's sheet
  // options (the menu state turns it on in the face editor's state 4).
  void showMacroBar(bool on);
  // 10000..10017: the sheet option commands of the macro bar on the active
  // worksheet's logic; the bar then shows the options anew.
  void macroBarCommand(int id);
  // The picture dialogs of 10012 (gate picture) and 10013 (sheet background)
  // over their record (1 on OK; tests answer themselves).
  std::function<int(int id, MacroBmpParams& record)> pictureDialog;
  bool transferringParameters = false;
  // The target's side of the transfer (null: the server client's).
  engine::ParamTransferPort* paramPort = nullptr;
  bool menuHelp = false;        // a menu is open: the context before it is kept
  int savedHelpContext = 0;
  int menuState = 1;
  // Stores the program state and applies it to menus, bars and the insert box.
  void setMenuState(int state);
  // The program state of a sheet in front, by its kind: the editing, face
  // editor, simulation, trend and value sheets' states, the running
  // simulation's while it runs on a sheet that shows it.
  int sheetState(int kind) const;
  // The sheet a command chosen now acts on: the sheet in front, but the
  // simulation's switch, steps and level walks chosen while its trend or
  // value sheet is in front act on the simulation sheet, which runs the one
  // simulation those sheets show.
  Worksheet* commandTarget(int cmd) const;
  // The command to the sheet (WM_COMMAND); the simulation display's timer
  // that it starts runs on that sheet; a simulation step shows on the value
  // sheet.
  void routeToSheet(Worksheet* w, int cmd);
  // The menus, the bars and the insert box of the sheet in front (the
  // state without a sheet when there is none).
  void applySheetState(Worksheet* front);
  std::function<void()> onStarted;  // once the start screen is over
  std::function<void(const std::string&)> messageLine;  // a line for the message window
  // The template context's record: sheet-opening commands go to the editor
  // on it, and the window they open takes its document.
  WorksheetWindowData templateRecord;
  // Timer 998 of the simulation and online display: on the worksheet that
  // started it, re-armed with the online cycle time until stopped.
  QTimer sheetTimer;
  Worksheet* timerWindow = nullptr;
  Worksheet* routedTo = nullptr;   // the sheet a routed command is working on
  int timerTicks = 0;
  bool quitQuestionOpen = false;
  bool startSheetTimer(int ms);
  void stopSheetTimer();
  void onSheetTimer();
  Worksheet* worksheetOf(const WorksheetWindowData* data) const;
  // The modifier keys of the mouse event being handled.
  Qt::KeyboardModifiers eventModifiers;
  // The worksheet whose mouse shape is being set (the drawing layer's cursor
  // goes there), else the active one.
  Worksheet* cursorTarget = nullptr;
  // Set while the insert box's scratch records are made or freed: the
  // editor's pointer shapes then are not the sheet's.
  int scratchWork = 0;

  // frm_WndProc / frm_OnCommand / frm_OnClose
  std::int64_t wndProc(std::uint32_t msg, std::int64_t w, std::int64_t l);
  void onCommand(int id);
  int onClose();
  // The end of the desktop session: the close's questions; true when the
  // program goes down (it then shuts down), false when the user keeps it.
  bool onEndSession();
  // Sends an engine event: without a window on the template context.
  int sendEngineEvent(Worksheet* w, int type, int code, int x = 0, int y = 0);
  Worksheet* active() const;
  std::vector<Worksheet*> worksheets() const;
  Worksheet* createWorksheet();        // WM_USER+0
  // Brings a sheet to the front with the keyboard in it.
  void activateSheet(Worksheet* w);
  void destroyKinds(std::initializer_list<int> kinds);
  void redrawAll();
  // The value sheet, when one is open, reads the parameters' values again
  // (WM_USER+16 to it).
  void notifyValueSheet();
  // The worksheet of a window handle (the open-window table's entries).
  Worksheet* worksheetOf(std::uint32_t handle) const;
  void openSheet(int id, int kind, int pending, bool running);
  void loadProject();                  // 201
  // 222: the new-project dialog (a project made from a template); a name
  // that does not exist is offered to be created, then it is opened.
  void newProject();
  // The new-project dialog into the path (1 on OK; tests answer themselves).
  std::function<int(std::string&)> newProjectDialog;
  // The program's empty project a new file is made from ("": DEFAULT.MDN of
  // the BIN directory).
  std::string emptyProjectFile;
  // Once, when the frame first shows: 273 leaves the menus and the menus
  // and bars take program state 1 (no project).
  void applyStartMenus();
  bool startMenusApplied = false;
  // 362: the minimised worksheets in a row along the bottom.
  void arrangeIcons();
  void cascadeSheets();
  // 204: false when refused; asked false when the user has already been
  // asked (threads, unsaved changes) for this close.
  bool closeProject(bool ask = true);
  // 203 / 207: false when nothing was saved (cancelled or failed).
  bool saveProject(bool saveAs);
  // The recent files of the File menu (224..228).
  shell::RecentFileList recent;
  void openRecent(int n);
  // Whether the project file named to be opened is there and can be opened
  // as a project (its extension, a regular file, not empty); when it is not
  // the user is told (with the name and the reason) and the open project
  // stays as it is.
  bool namedProjectThere(const std::string& name);
  // 261: target program, compile, download, online; 262: the online mode on/off.
  void startTarget();
  // 260 (Setup: the target program text, whose text pass also gives the flow
  // blocks their transitions) on a sheet, after the temporary folder is made
  // (a box says why when it cannot be); false then. Remembers for which
  // simulated document and which state of the logic it was written.
  bool runSetup(Worksheet* w);
  // Simulation on, from time zero and next step on a simulation sheet run
  // Setup first when none was written for its document as the logic is now:
  // without it a flow never leaves START.
  void setupIfStale(Worksheet* w);
  const void* setupDocument = nullptr;
  std::uint64_t setupStructure = 0;
  // ws_SetEditMode: modes 1..5 (others 1) with their table, bars, pointer and
  // menu state 3; the default tool of a new worksheet.
  int editMode = 1;   // the remembered edit mode
  void setEditMode(Worksheet* w, int mode);
  void selectDefaultTool(Worksheet* w);
  void toggleOnline();
  // The save question 40008 while the project has changed; false when the
  // user keeps it (Cancel, or a save that did not happen).
  bool askSaveChanges();
  // 40001 while function blocks' worker threads run; false when the user keeps them.
  bool askThreads();
  // Whether a project path is still the new-file suggestion (the standard
  // dialogs library's answer; tests answer themselves).
  std::function<bool(const std::string&)> isNewFileSuggestion;
  // The save-as selector on a path (the standard dialogs library's); false when cancelled.
  std::function<bool(std::string&)> saveAsDialog;
  // Worksheet setup (300): the dialog over the record (1 OK), then the sheet
  // size by index, auto-routing, zoom and the cycle time (50..59999 ms) taken.
  std::function<int(WorkSheetSetup&)> worksheetSetupDialog;
  // The subprogram dialogs over the project's subprogram names (1 on OK).
  // Copy (250) and rename (259): the chosen existing name and the new one;
  // design or delete (251 mode 0, 252 mode 1): the chosen name. Tests answer
  // them themselves.
  std::function<int(std::string& from, std::string& to)> copyMacroDialog;
  std::function<int(int mode, std::string& name)> designOrDeleteDialog;
  std::function<int(std::string& from, std::string& to)> renameMacroDialog;
  // The subprogram selection of 232 over the project's subprogram names; a
  // new name may be typed (1 on OK).
  std::function<int(std::string& name)> selectMacroDialog;
  // 232: the chosen subprogram's sheet to the top, or a new sheet of kind 2
  // on it (a new name makes the subprogram and goes into the insert box).
  void selectSubprogram();
  void copySubprogram();       // 250
  void designSubprogram();     // 251
  void deleteSubprogram();     // 252
  void renameSubprogram();     // 259
  // The template command event id of kind 3 to the editor; its answer.
  int templateCommand(int id);
  void worksheetSetup();
  // After a sheet size change: scroll ranges (size - 100), positions clamped, redrawn.
  // The browser command of 40030 ("" when there is none: nothing happens).
  std::function<std::string()> browserCommand;
  void dropFile(const std::string& name);
  void setTitleFromProject();
  void shutDown();                     // the steps after a close that goes on
  // WM_MENUSELECT's status-line help context: item, flags (0x10 popup,
  // 0x2000 system menu; 0xFFFF with menu 0: closed).
  void menuSelect(int item, int flags, std::int64_t menu);
  // Feeds the menu bar's hovering and closing to WM_MENUSELECT.
  void connectMenuHelp();
  bool closing = false;
  bool shutDownDone = false;
  // A close waits for the editor handler whose prompt was open (closeEvent).
  bool closePending = false;
  // Ends the modal prompt that is open, as its Cancel does.
  void endModalPrompt();
  QPointer<Worksheet> lastActive;   // the worksheet that was activated last

protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

public:
  // A key of the accelerator table: the command runs unless its menu item
  // (or tool-bar button) is disabled.
  void runAccelerator(int id);
  // False when the command has menu items or buttons and all are disabled.
  bool commandEnabled(int id) const;

private:
  void installAccelerators();
};

} // namespace zapp
