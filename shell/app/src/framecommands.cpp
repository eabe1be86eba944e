// The frame's commands: onCommand and the bodies of the commands it runs.

#include "zerloapp/frame.h"

#include "frameparts.h"

#include "display/gdi.h"
#include "editor/context.h"
#include "editor/editor.h"
#include "editor/gestures.h"
#include "editor/titles.h"
#include "editor/ws.h"
#include "engine/externs.h"
#include "engine/paramxfer.h"
#include "engine/vm.h"
#include "engine/workers.h"
#include "model/gatekinds.h"
#include "model/instances.h"
#include "model/geometry.h"
#include "modelfiles/messages.h"
#include "modelfiles/operands.h"
#include "modelfiles/project.h"
#include "modelfiles/selection.h"
#include "recorder/trendsheet.h"
#include "platform/paths.h"
#include "platform/uisink.h"
#include "shell/binding.h"
#include "shell/fileselect.h"
#include "shell/help.h"
#include "shell/insertbox.h"
#include "shell/menustate.h"
#include "shell/names.h"
#include "shell/printing.h"
#include "shell/prompts.h"
#include "shell/resources.h"
#include "shell/utilities.h"
#include "srvclient/kc.h"
#include "zerloapp/cmdline.h"
#include "zerloapp/enginehooks.h"
#include "zerloapp/instances.h"
#include "zerloapp/startup.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QStyle>
#include <QScrollBar>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace zapp {

namespace ui = plat::ui;

namespace {

bool hasSubprogram(const std::string& name) {
  shell::NameList names = shell::mod_ListSubprograms(false);
  const bool found = shell::nl_Find(&names, name.c_str()) != nullptr;
  shell::nl_FreeAll(&names);
  return found;
}

// A worksheet title is the name shown, then " - " and the project file.
std::string titleName(const std::string& title) {
  const std::size_t dash = title.find(" - ");
  return dash == std::string::npos ? title : title.substr(0, dash);
}

std::string facePrefix() {
  char buffer[64] = {};
  shell::res_LoadString(1002, buffer, int(sizeof buffer));
  return buffer;
}

} // namespace

int Frame::templateCommand(int id) {
  templateKind = 3;
  return sendEngineEvent(nullptr, editor::kMsgCommand, id);
}

void Frame::copySubprogram() {
  std::string from, to;
  const std::uint16_t previous = shell::help_SetContext(30);
  const int answer = copyMacroDialog ? copyMacroDialog(from, to) : 2;
  shell::help_SetContext(previous);
  if (answer != 1 || from.empty() || to.empty()) return;
  sendEngineEvent(nullptr, editor::kMsgCommand, 371);
  // The editor takes the new name and the source as the last chosen pair.
  const bool existed = hasSubprogram(to);
  shell::dlg_SetLastPair(to, from);
  templateCommand(250);
  if (!existed && hasSubprogram(to)) shell::ins_AddSubprogramName(to.c_str());
}

void Frame::selectSubprogram() {
  std::string name;
  const std::uint16_t previous = shell::help_SetContext(3);
  const int answer = selectMacroDialog ? selectMacroDialog(name) : 2;
  shell::help_SetContext(previous);
  if (answer != 1 || name.empty()) return;
  // An editing sheet that shows it already comes to the top.
  for (Worksheet* w : worksheets()) {
    const std::string shown = titleName(w->title);
    if (w->data.kind <= 2 && shown.substr(0, shown.find(' ')) == name) {
      activateSheet(w);
      return;
    }
  }
  const bool existed = hasSubprogram(name);
  // The sheet of kind 2 shows the chosen name: the editor's logic selection
  // answers the last chosen name while the first selection flag is set.
  shell::dlg_SetLastChosen(name);
  const std::uint8_t flag = modelfiles::SelectFlags.flag1;
  modelfiles::SelectFlags.flag1 = 1;
  openSheet(232, 2, 502, false);
  modelfiles::SelectFlags.flag1 = flag;
  if (!existed && hasSubprogram(name)) shell::ins_AddSubprogramName(name.c_str());
}

void Frame::designSubprogram() {
  std::string name;
  const std::uint16_t previous = shell::help_SetContext(21);
  const int answer = designOrDeleteDialog ? designOrDeleteDialog(0, name) : 2;
  shell::help_SetContext(previous);
  if (answer != 1 || name.empty()) return;
  shell::dlg_SetLastChosen(name);
  openSheet(251, 6, 505, false);
}

void Frame::deleteSubprogram() {
  std::string name;
  const std::uint16_t previous = shell::help_SetContext(4);
  const int answer = designOrDeleteDialog ? designOrDeleteDialog(1, name) : 2;
  shell::help_SetContext(previous);
  if (answer != 1 || name.empty()) return;
  // The main sheet is the project's root: it is never deleted.
  if (name == "$MAIN") return;
  sendEngineEvent(nullptr, editor::kMsgCommand, 371);
  shell::dlg_SetLastChosen(name);
  templateCommand(252);
  if (!hasSubprogram(name)) shell::ins_RemoveSubprogramName(name.c_str());
}

void Frame::renameSubprogram() {
  std::string from, to;
  const std::uint16_t previous = shell::help_SetContext(77);
  const int answer = renameMacroDialog ? renameMacroDialog(from, to) : 2;
  shell::help_SetContext(previous);
  if (answer != 1 || from.empty() || to.empty() || from == to || from == "$MAIN") return;
  sendEngineEvent(nullptr, editor::kMsgCommand, 371);
  templateKind = 3;
  if (!dispatcher.renameModule(from, to)) return;
  // Open sheets of the subprogram (editing kinds by its name, gate-face
  // sheets by the face prefix and its name) take the new name.
  const std::string prefix = facePrefix();
  for (Worksheet* w : worksheets()) {
    const std::string shown = titleName(w->title);
    std::string renamed;
    if (w->data.kind >= 0 && w->data.kind <= 2 && shown == from) renamed = to;
    else if (w->data.kind == 6 && shown == prefix + from) renamed = prefix + to;
    else continue;
    w->title = renamed + w->title.substr(shown.size());
    w->setWindowTitle(QString::fromStdString(w->title));
    shell::wnd_RenameInWindowTable(shell::Hwnd(w->data.id), w->title);
  }
  redrawAll();
  shell::ins_RenameSubprogramName(from.c_str(), to.c_str());
}

void Frame::openSheet(int id, int kind, int pending, bool running) {
  // An editing sheet opens from the editing states (3, 4) and the trend
  // sheet's (10), the simulation sheet from the running ones; from any other
  // state the blocks' worker threads that still run end first, when the
  // user agrees (40001).
  const bool editing = id == 230 || id == 231 || id == 232;
  const int s = menuState;
  if (editing && s != 3 && s != 4 && s != 10 && !askThreads()) return;
  if (id == 233 && !((s >= 5 && s <= 9) || s == 11 || s == 12) && !askThreads()) return;
  // A gesture in hand ends before the simulation sheet opens.
  if (id == 233)
    for (Worksheet* w : worksheets()) w->dragging = false;
  if (!shell::wnd_CheckFreeSlot(running)) return;
  if (id == 233) {
    // A selection ends (the editor makes the simulation sheet only from its
    // idle state), and the editor is put back to idle; the message window
    // starts empty for the new run.
    sendEngineEvent(nullptr, editor::kMsgCommand, 371);
    editor::setEditorState(0);
    shell::bind_EmptyMsgWnd();
  }
  templateKind = kind;
  shell::dlg_SetPendingKind(pending);
  if (kind == 3) shell::ui_ClearDeferredCalls();
  templateRecord = WorksheetWindowData{};
  templateRecord.kind = kind;
  templateRecord.clientW = std::int16_t(std::min(32767, mdi->width()));
  templateRecord.clientH = std::int16_t(std::min(32767, mdi->height()));
  editor::EngineEvent e;
  e.type = editor::kMsgCommand;
  e.code = std::uint16_t(id);
  const int answer = dispatcher.dispatchTemplate(&templateRecord, &e);
  if (answer != 1) {
    shell::dlg_SetPendingKind(0);
    if (id == 233 && answer != 0) shell::msg_ShowWithHelp(650, 50008, ui::MB_OK | ui::MB_ICONHAND);
    return;
  }
  // A new simulated document has no target program text written yet.
  if (kind == 3 || kind == 4) setupDocument = nullptr;
  // The window of the kind, made now on what the editor put into the
  // template context; the other group closes.
  shell::ws_OpenKindViewNow(kind, 0);
  if (kind <= 2) helpContext = 603;
  else if (kind == 3) helpContext = 605;
  else if (kind == 6) helpContext = 604;
}

bool Frame::closeProject(bool ask) {
  closeRefused = false;
  if (ask && (!askThreads() || !askSaveChanges())) {
    closeRefused = true;
    return false;
  }
  // A running simulation ends with the project's sheets (a project dropped
  // on the frame closes this one while it runs): its display stops, its
  // switch reads "Simulation ein" again, and the next project's sheets get
  // their own menus, not those of a running simulation.
  if (app().simulation) {
    sendEngineEvent(timerWindow, editor::kMsgCommand, 263);
    app().simulation = false;
  }
  for (Worksheet* w : worksheets()) delete w;
  // The signals chosen for the trend were the project's.
  rec::tr_ClearChosen();
  // The auxiliary program that the project's blocks started goes with it.
  shell::app_CloseHelperProgram();
  // The operand areas the project's blocks reserved are the project's: the
  // next one's target program starts without them.
  modelfiles::va_ClearReserved();
  sendEngineEvent(nullptr, editor::kMsgCommand, 204);
  // The operands the project's blocks reserved and the descriptors of their
  // parameters (whose values lay in the project's modules) go with it: the
  // next project, loaded or new, starts on an empty operand table.
  modelfiles::va_ClearReserved();
  modelfiles::va_FreeDescriptors();
  setMenuState(1);
  helpContext = 601;
  maximise = false;
  setTitleFromProject();
  // The bitmaps the project's blocks loaded are the project's.
  engine::xt_FreeExternBitmaps();
  return true;
}

void Frame::loadProject() {
  if (!openPending) sendEngineEvent(nullptr, editor::kMsgCommand, 371);
  // The open project closes only once another one was chosen and is there
  // to be opened: a cancelled dialog, a name that is missing, or one that
  // another instance holds and the user leaves there, keeps it open. The
  // save question of a changed project comes after the choice.
  closeRefused = false;
  if (!openedByName) {
    // The project open dialog into the open buffer.
    const int chosen = [&] {
      const shell::HelpContextScope help(78);
      return shell::fsel_OpenProjectDialog();
    }();
    if (chosen != 1) {
      openPending = openedByName = false;
      return;
    }
    openPending = true;
  }
  const std::string openBuffer = shell::fileState().pendingOpen;
  // A name given beforehand (the command line) is told missing as the
  // recent list's and a drop's are.
  if (openedByName && !namedProjectThere(openBuffer)) {
    openPending = openedByName = false;
    return;
  }
  // A chosen file that cannot be opened as a project is told before the
  // open project closes (the load tells one whose contents are damaged).
  if (!openedByName && !openBuffer.empty() && openBuffer[0] != '.' &&
      !modelfiles::mdl_ProjectFileOpens(openBuffer)) {
    openPending = openedByName = false;
    return;
  }
  if (inst_FindFileInOtherInstance(app().instance, openBuffer) &&
      app_Message(40022, ui::MB_OKCANCEL | ui::MB_ICONEXCLAMATION) != ui::IDOK) {
    openPending = openedByName = false;
    return;
  }
  if (!closeProject()) {
    openPending = openedByName = false;
    return;
  }
  // Nothing of the operand table's reservations and descriptors is carried
  // into the project to be loaded.
  modelfiles::va_ClearReserved();
  modelfiles::va_FreeDescriptors();
  templateKind = 3;
  helpContext = 619;
  // Scratch block records from before are given back before the load.
  shell::ins_DiscardScratchRecords();
  dispatcher.openName = openBuffer;
  if (sendEngineEvent(nullptr, editor::kMsgCommand, 201) == 0) {
    setMenuState(2);
    setTitleFromProject();
    helpContext = 602;
    const std::string loaded = dispatcher.projectPath();
    // The project path names the file that was read: a later save goes there.
    if (!loaded.empty() && modelfiles::gem_FileExists() < 0)
      shell::msg_FileNotLoaded(modelfiles::fileDetail(loaded, "the project file is no longer there"));
    if (!loaded.empty() && !(isNewFileSuggestion && isNewFileSuggestion(loaded))) shell::mru_Add(recent, loaded);
    // No new function blocks can be inserted without the library: the insert
    // box goes for this project (the user's choice for the next stays).
    const bool library = dispatcher.ensureStandardLibrary();
    if (!library) app_Message(50061, ui::MB_OK | ui::MB_ICONHAND);
    shell::ins_SetLibraryMissing(!library);
    onCommand(231);
  } else {
    helpContext = 601;
    if (messageLine) messageLine("The project " + openBuffer + " could not be loaded.");
  }
  openPending = openedByName = false;
}

// What the Trend Tool tells on the status line.
const char* const kTrendToolText =
    "Trend Tool: click pins or wires of $MAIN to choose the signals View > Trend Sheet draws (a second click "
    "takes one back); Esc or F6 ends the tool.";

void Frame::newProject() {
  // The open project is asked about first, but closed only once the new one
  // is there: a cancelled dialog, or a new project that cannot be made,
  // leaves it open.
  closeRefused = false;
  if (!askThreads() || !askSaveChanges()) {
    closeRefused = true;
    return;
  }
  std::string path;
  const std::uint16_t previous = shell::help_SetContext(43);
  const int answer = newProjectDialog ? newProjectDialog(path) : 2;
  shell::help_SetContext(previous);
  if (answer != 1 || path.empty()) return;
  // A relative name is the dialog's, made in the current folder; opening
  // moves the current folder to the project's, so the name is made whole
  // before anything uses it.
  if (!plat::path::isAbsolute(path)) {
    std::error_code cwdError;
    const std::filesystem::path here = std::filesystem::current_path(cwdError);
    if (!cwdError) path = (here / plat::path::normalize(path)).lexically_normal().string();
  }
  if (path.size() >= kOpenBufferSize) {
    if (messageLine) messageLine("The name of the new project is too long: " + path);
    return;
  }
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    // The template held no project file of that name: a new one is made
    // from the program's empty project when the user wants it.
    if (!shell::msg_AskCreateFile(path)) return;
    const std::string empty =
        emptyProjectFile.empty() ? std::string(shell::path_GetBinDir()) + "DEFAULT.MDN" : emptyProjectFile;
    if (!std::filesystem::copy_file(empty, path, ec) || ec) {
      const std::string why = ec ? ec.message() : std::string("the file could not be copied");
      if (messageLine) messageLine("The project " + path + " could not be created from " + empty + ": " + why);
      ui::messageBox("The project could not be created.\n" + path + "\nfrom " + empty + ": " + why, "Zerlo",
                     ui::MB_OK | ui::MB_ICONHAND);
      return;
    }
  }
  if (!closeProject(false)) return;
  shell::fsel_SetPendingOpen(path);
  openPending = openedByName = true;
  onCommand(201);
}

// Cascade: the shown sheets one over the other, each moved down and right by
// a title bar's height, all of the same size (two thirds of the area, at
// least a usable size); Qt's own cascade sizes them by their canvases' hints,
// which leaves them a few points wide.
void Frame::cascadeSheets() {
  const QSize area = mdi->viewport()->size();
  const int step = std::max(16, style()->pixelMetric(QStyle::PM_TitleBarHeight));
  const QSize size(std::max(std::min(area.width(), 320), area.width() * 2 / 3),
                   std::max(std::min(area.height(), 240), area.height() * 2 / 3));
  int at = 0;
  for (QMdiSubWindow* sub : mdi->subWindowList(QMdiArea::CreationOrder)) {
    if (!sub->isVisible() || sub->isMinimized()) continue;
    if (sub->isMaximized()) sub->showNormal();
    if (at + size.width() > area.width() || at + size.height() > area.height()) at = 0;
    sub->setGeometry(at, at, std::min(size.width(), area.width()), std::min(size.height(), area.height()));
    sub->raise();
    at += step;
  }
  if (QMdiSubWindow* active = mdi->activeSubWindow()) active->raise();
}

void Frame::arrangeIcons() {
  int x = 0;
  for (Worksheet* w : worksheets()) {
    if (!w->isMinimized()) continue;
    const QSize size = w->size();
    w->move(x, std::max(0, mdi->viewport()->height() - size.height()));
    x += size.width();
  }
}

bool Frame::saveProject(bool saveAs) {
  // Everything is deselected first (which may set the pointer and its help
  // context), then the save and its file selector run under the save's help
  // context.
  sendEngineEvent(nullptr, editor::kMsgCommand, 371);
  const shell::HelpContextScope help(618);
  const std::string path = dispatcher.projectPath();
  if (!saveAs && !path.empty() && isNewFileSuggestion && isNewFileSuggestion(path)) saveAs = true;
  if (saveAs) {
    // The file selector starts in the open project's folder (the dialog
    // takes what it is given as its folder): a bare name typed there lands
    // in that folder.
    std::string chosen = plat::path::dirName(path);
    if (!saveAsDialog || !saveAsDialog(chosen) || chosen.empty()) return false;
    // Written under a name the program opens again (".MDL" added).
    dispatcher.openName = modelfiles::mdl_ProjectSaveName(chosen);
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  modelfiles::SaveDeclined = false;
  // A failed write is reported here, in one box with the offer below.
  modelfiles::SaveFailureDetail.clear();
  modelfiles::SaveFailureToCaller = true;
  const int saved = sendEngineEvent(nullptr, editor::kMsgCommand, saveAs ? 207 : 203);
  modelfiles::SaveFailureToCaller = false;
  QApplication::restoreOverrideCursor();
  // A save the user declined (No to "Save the project anyway?") wrote
  // nothing and failed at nothing: no failure to report, nothing offered.
  if (saved != kAnswerDone && modelfiles::SaveDeclined) return false;
  if (saved == kAnswerRefused) {
    // The editor refused the command without trying to write anything: no
    // disk failure to report, only that nothing was saved.
    ui::messageBox("The project was not saved: the worksheet is busy with an action in hand.", "Zerlo",
                   ui::MB_OK | ui::MB_ICONEXCLAMATION);
    return false;
  }
  if (saved != kAnswerDone) {
    const std::string target = saveAs ? dispatcher.openName : path;
    // The file and the reason as the write met them, else as the folder and
    // the file show them now.
    std::string detail = modelfiles::SaveFailureDetail;
    if (detail.empty()) detail = target + ": " + app_SaveFailureReason(target);
    if (messageLine) messageLine("The project could not be saved: " + detail);
    // A save that fails (a read-only file or folder, a folder gone, a full
    // disk) says where and why in one box ("File error!" with the file and
    // the reason) and offers the file selector, so that the work can go
    // elsewhere instead of being lost or keeping the program from closing.
    // After a Save As that failed the offer is not the default: Enter does
    // not send the user round again.
    if (app_MessageWithString(50037, detail + "\nSave it under another name or in another folder?",
                              ui::MB_OKCANCEL | ui::MB_ICONEXCLAMATION | (saveAs ? ui::MB_DEFBUTTON2 : 0u)) ==
        ui::IDOK)
      return saveProject(true);
    return false;
  }
  if (saveAs && !path.empty() && path != dispatcher.projectPath() && isNewFileSuggestion &&
      isNewFileSuggestion(path)) {
    // The untitled file gave way to the named one.
    app_LogStep("remove " + path);
    std::remove(path.c_str());
  }
  shell::mru_Add(recent, dispatcher.projectPath());
  setTitleFromProject();
  return true;
}

void Frame::setEditMode(Worksheet* w, int mode) {
  if (!w) return;
  if (mode < 1 || mode > 5) mode = 1;
  static constexpr int kTables[] = {3, 4, 5, 7, 8};
  static constexpr int kShapes[] = {2, 11, 20, 31, 33};
  // The gesture in hand ends as a command ends it (a gate chosen or lifted
  // that follows the mouse is not left parked in the logic); the editor goes
  // back to idle with the mode's table.
  w->dragging = false;
  editor::ui_EndGesture();
  editor::setEditorState(0);
  if (!w->data.document) return;
  editor::ui_SelectDocument(&w->data, kTables[mode - 1]);
  shell::barMenus().changeBarsForEditMode(mode);
  w->setShape(kShapes[mode - 1]);
  w->data.editMode = mode;
  editMode = mode;
  setMenuState(3);
}

void Frame::selectDefaultTool(Worksheet* w) {
  if (!w || !w->data.document) return;
  const int kind = w->data.kind;
  if (kind <= 2) setEditMode(w, menuState == 3 || menuState == 4 ? editMode : 1);
  else if (kind == 3) editor::ui_SelectDocument(&w->data, 9);
  else if (kind == 6) editor::ui_SelectDocument(&w->data, 10);
}

namespace {
// A program whose last allocation pass ran out of operand slots does not
// run, compile or step: the road stops and the user is told what ran out.
bool refusedProgram() {
  if (!modelfiles::va_Refused()) return false;
  modelfiles::showMessage(50029, modelfiles::va_RefusalText());
  return true;
}
} // namespace

void Frame::startTarget() {
  auto runSheet = [this]() -> Worksheet* {
    for (Worksheet* w : worksheets())
      if (w->data.kind == 3) return w;
    return nullptr;
  };
  Worksheet* sheet = runSheet();
  if (!sheet) {
    onCommand(233);
    sheet = runSheet();
  }
  if (!sheet) return;
  // The sheet Start runs comes to the front (from behind a parameter sheet):
  // the online display shows on it, and F9 and the menus act on it.
  if (active() != sheet) activateSheet(sheet);
  // Other instances leave the online mode: one program talks to the target.
  inst_BroadcastToInstances(app().instance, kStopRequest, 0, 0);
  // The target program text, the device description and the download file
  // are written to the temporary folder: without it nothing can go to the
  // target, and the user is told why (not that the PLC is missing).
  if (std::string why; !app_EnsureTempDir(why)) {
    ui::messageBox(app_TempDirMessage(why), "Zerlo", ui::MB_OK | ui::MB_ICONHAND);
    return;
  }
  // The values, modes and parameters go to the server this login reaches:
  // none until it has answered, then the current server of the target dialogs.
  srv::kc::BindServer(0);
  shell::app_SetTargetWindow(0);
  app_LogStep("login");
  shell::bind_TA01_LoginByServer(0, id);
  const std::uint32_t server = shell::bind_ZRTA00_GetCurrentServer();
  if (srv::kc::BindServer(server)) {
    app_LogStep("server " + srv::kc::client().server());
    shell::app_SetTargetWindow(server);
  }
  app_LogStep("interface test");
  if (!shell::bind_TA01_TestIFConnection(server)) {
    helpContext = 72;
    app_Message(40014, ui::MB_OK | ui::MB_ICONHAND);
    return;
  }
  app_LogStep("device description");
  if (!shell::bind_TA01_GetDFF(server)) {
    helpContext = 653;
    app_Message(40007, ui::MB_OK | ui::MB_ICONHAND);
    return;
  }
  if (refusedProgram()) return;
  sendEngineEvent(sheet, editor::kMsgCommand, 260);
  setupDocument = sheet->data.document;
  setupStructure = model::structureChanges();
  // The compile's context (and status text) holds while the compile and the
  // download run; refused or done, the sheet's comes back.
  const int sheetContext = helpContext;
  helpContext = 60;
  app_LogStep("compile");
  const bool compiled = shell::dlg_Compile() == 1;
  if (compiled) {
    shell::programFlags().downloaded = false;
    app_LogStep("download");
  }
  const bool downloaded = compiled && shell::dlg_Download() == 1;
  helpContext = sheetContext;
  if (!downloaded) return;
  setMenuState(5);
  // Online after the download, unless block code wrote a target value while
  // offline meanwhile.
  if (engine::externState().goOnlineAfterDownload && !app().online) onCommand(262);
}

bool Frame::runSetup(Worksheet* w) {
  // Setup writes the target program text into the temporary folder: made
  // when missing, as Start does, or the user is told why it cannot be.
  if (std::string why; !app_EnsureTempDir(why)) {
    ui::messageBox(app_TempDirMessage(why), "Zerlo", ui::MB_OK | ui::MB_ICONHAND);
    return false;
  }
  if (!w) return false;
  // A command puts the editor back to idle; a running simulation keeps its state.
  const std::uint32_t state = editor::editorState();
  w->wndProc(kWmCommand, 260, 0);
  if (state == 7) editor::setEditorState(state);
  setupDocument = w->data.document;
  setupStructure = model::structureChanges();
  return true;
}

void Frame::setupIfStale(Worksheet* w) {
  if (!w || w->data.kind != 3 || !w->data.document) return;
  if (setupDocument == w->data.document && setupStructure == model::structureChanges()) return;
  app_LogStep("setup before the simulation steps");
  runSetup(w);
}

void Frame::toggleOnline() {
  if (!app().online) {
    helpContext = 609;
    app_LogStep("online on: COMM ON answered " + std::to_string(srv::kc::CommOn()));
    app().online = true;
    setMenuState(9);
    sendEngineEvent(nullptr, editor::kMsgCommand, 262);
    return;
  }
  helpContext = 605;
  srv::kc::CommOff();
  app().online = false;
  srv::kc::SetMode(5);
  redrawAll();
  // The menus of the sheet in front: the simulation sheet's (5), or the
  // trend or value sheet's where F9 was pressed on one of them.
  if (Worksheet* front = active()) applySheetState(front);
  else setMenuState(5);
  // The display that the timer ran stops.
  if (active() && timerWindow) sendEngineEvent(timerWindow, editor::kMsgCommand, 263);
}

bool Frame::namedProjectThere(const std::string& name) {
  // A name that starts with "." is the file layer's to resolve (against the
  // program folder); it tells its own failure.
  if (name.empty() || name[0] == '.') return true;
  if (plat::path::resolveExisting(name).empty()) {
    shell::msg_FileNotLoaded(modelfiles::fileDetail(name, modelfiles::reasonText(ENOENT, "the file is not there")));
    return false;
  }
  // One that is there but cannot be opened as a project (another extension,
  // a folder, a pipe, an empty file) is told before the open project closes.
  return modelfiles::mdl_ProjectFileOpens(name);
}

void Frame::openRecent(int n) {
  // The entry is read first: a file that is no longer there is told, and
  // the open project is not closed for it.
  char entry[shell::kRecentPathMax + 1] = {};
  if (!shell::mru_GetEntry(recent, entry, sizeof entry, n)) return;
  const std::string name = entry;
  if (name.size() >= kOpenBufferSize) {
    // It does not fit the open buffer: nothing else is opened in its place,
    // and the user is told as on every road that opens a file.
    if (messageLine) messageLine("The name of the recent file is too long: " + name);
    shell::msg_BoxWithString(520, name, 0);
    return;
  }
  if (!namedProjectThere(name) || !closeProject()) return;
  shell::fsel_SetPendingOpen(name);
  openPending = openedByName = true;
  onCommand(201);
}

void Frame::showContextHelp() {
  // Ctrl+F1 is the gate help of the worksheet under the pointer.
  if (QApplication::keyboardModifiers() & Qt::ControlModifier) return;
  contextHelp = true;
  shell::help_ShowContext();
  contextHelp = false;
}

void Frame::showGateHelp(Worksheet* w, int x, int y) {
  if (!w || w->data.kind < 0 || w->data.kind > 3 || !w->data.document) return;
  // The model's text of the gate at the point: a built-in kind's name with
  // the library "Standard", a block's or a subprogram's name with the module
  // that holds it (the project's own module has no help pages).
  std::string name, library;
  bool found = false;
  model::gg_GateTextAtPoint(w->data.document, x + w->data.scrollX, y + w->data.scrollY, name, library, found);
  if (!found || name.empty()) return;
  shell::help_ShowBlockHelp(id, library, name);
}

void Frame::transferParameters(bool read) {
  engine::ParamTransferHooks hooks;
  hooks.confirm = [](int question) {
    return app_Message(question, ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES;
  };
  hooks.redrawAll = [this] { redrawAll(); };
  // Values read into the blocks are the project's: closing asks to save them.
  hooks.projectChanged = [] { editor::ui_SetProjectChanged(1); };
  // An open value sheet shows the values read.
  hooks.notifyActiveWindow = [this] { notifyValueSheet(); };
  hooks.onlineDisplayOn = app().online;
  // The question is asked with the usual cursor; the hourglass follows a Yes.
  hooks.waitCursor = [](bool on) {
    if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
  };
  engine::ParamTransferPort& port = paramPort ? *paramPort : engine::kcTransferPort();
  transferringParameters = true;
  if (read) engine::prm_ReadAllFromTarget(engine::vm(), port, hooks);
  else engine::prm_WriteAllToTarget(engine::vm(), port, hooks);
  transferringParameters = false;
}

void Frame::writeTargetTextCopy() {
  Worksheet* sheet = nullptr;
  for (Worksheet* w : worksheets())
    if (w->data.kind == 3) {
      sheet = w;
      break;
    }
  if (!sheet) return;
  sendEngineEvent(sheet, editor::kMsgCommand, 260);
  // The copy sits beside the project: its name with the extension replaced by "q".
  const std::string text = shell::bind_PathText(shell::bind_GetPathToProjectZCDForInst);
  std::string copy = dispatcher.projectPath();
  if (text.empty() || copy.size() < 3) return;
  copy.replace(copy.size() - 3, 3, "q");
  shell::file_CopyBinary(copy.c_str(), text.c_str());
}

void Frame::onCommand(int cmd) {
  if (contextHelp) {
    // While the context help shows, a command shows its own help.
    contextHelp = false;
    const std::uint16_t previous = shell::help_SetContext(std::uint16_t(cmd));
    shell::help_ShowContext();
    shell::help_SetContext(previous);
    return;
  }
  switch (cmd) {
  case 201: loadProject(); return;
  case 203: case 207: saveProject(cmd == 207); return;
  case 204:
    if (!closeProject()) return;
    break;
  case 216: close(); return;
  case 222: newProject(); return;
  case 258:
    // The marks of the active worksheet's gates go.
    if (Worksheet* w = active(); w && w->data.document) {
      model::DocumentRecord* previous = model::CurrentDocument;
      model::CurrentDocument = w->data.document;
      editor::EngineEvent e;
      editor::ui_ClearAllGateMarks(&w->data, &e);
      model::CurrentDocument = previous;
      // With its marks the selection ends: the editor leaves its selection
      // state, and Cut, Copy and Delete Selection have nothing to act on.
      sendEngineEvent(w, editor::kMsgCommand, 371);
      w->invalidate();
    }
    return;
  case 230: openSheet(230, 0, 500, false); return;
  case 231: {
    for (Worksheet* w : worksheets())
      if (w->data.kind <= 2 && w->title.rfind("$MAIN", 0) == 0) {
        // The main sheet shown again ends a tool in hand (delete, trend,
        // input count), as Esc does.
        const std::uint32_t tool = editor::editorState();
        if (tool == 2 || tool == 3 || tool == 12) sendEngineEvent(w, editor::kMsgKeyDown, editor::kVkEscape);
        activateSheet(w);
        return;
      }
    openSheet(231, 1, 501, false);
    return;
  }
  case 232: selectSubprogram(); return;
  case 250: copySubprogram(); return;
  case 251: designSubprogram(); return;
  case 252: deleteSubprogram(); return;
  case 259: renameSubprogram(); return;
  case 233: {
    openSheet(233, 3, 503, true);
    // The run sheet's title names what it runs: the module-qualified name of
    // its logic, as the editor writes it for a run view.
    Worksheet* w = active();
    if (!w || w->data.kind != 3 || !w->data.document) return;
    model::DocumentRecord* previous = model::CurrentDocument;
    model::CurrentDocument = w->data.document;
    editor::de_RefreshAllLevels(&w->data);
    model::CurrentDocument = previous;
    return;
  }
  case 234: openSheet(234, 4, 504, true); return;
  case 235: {
    for (Worksheet* w : worksheets())
      if (w->data.kind == 5) {
        activateSheet(w);
        return;
      }
    openSheet(235, 5, 506, true);
    setMenuState(10);
    return;
  }
  case 208: case 212: case 223:
    // Deselect, then routed.
    sendEngineEvent(nullptr, editor::kMsgCommand, 371);
    break;
  case 240: {
    // Deselect, then routed; the status line tells how the tool chooses the
    // signals the trend sheet records.
    sendEngineEvent(nullptr, editor::kMsgCommand, 371);
    Worksheet* w = active();
    if (w) w->wndProc(kWmCommand, cmd, 0);
    else templateCommand(cmd);
    shell::bind_SB01_SetStatusBarText(0, kTrendToolText);
    return;
  }
  case 243: {
    // Deselect, then routed; the status line tells what the tool does, or
    // where it works: it gives blocks and subprograms another number of
    // inputs by inserting them anew, built-in gates keep theirs.
    sendEngineEvent(nullptr, editor::kMsgCommand, 371);
    Worksheet* w = active();
    if (w) w->wndProc(kWmCommand, cmd, 0);
    else templateCommand(cmd);
    const bool tool = w && w->data.kind <= 2 && editor::editorState() == 12;
    shell::bind_SB01_SetStatusBarText(
        0, tool ? "Input Count Tool: click a block or a subprogram to insert it anew with another number of inputs; "
                  "built-in gates (And, Or, ...) keep theirs."
                : "The Input Count Tool works in Replace Mode (key 3).");
    return;
  }
  case 213:
    sendEngineEvent(nullptr, editor::kMsgCommand, 371);
    shell::prn_PrintProject(id);
    return;
  case 224: case 225: case 226: case 227: case 228: openRecent(cmd - 224); return;
  case 244: case 245: case 246: case 247: case 248: {
    static constexpr int kModes[] = {4, 5, 1, 2, 3};
    if (Worksheet* w = active()) setEditMode(w, kModes[cmd - 244]);
    return;
  }
  case 282:
    // While online the switch shows the target's values: switched off, the
    // online mode ends as F9 ends it (the display alone stopped would leave
    // a frozen sheet over a running target, and the online mode locked).
    if (app().online) {
      toggleOnline();
      return;
    }
    // The value sheet alone shows no simulation to switch.
    if (!commandTarget(cmd)) return;
    if (!app().simulation) {
      setupIfStale(commandTarget(cmd));
      if (refusedProgram()) return;
    }
    // The shell's simulation flag, then the editor switches the display.
    app().simulation = !app().simulation;
    applySheetState(active());
    break;
  case 268: case 269: transferParameters(cmd == 268); return;
  case 260:
    if (refusedProgram()) return;
    if (active()) {
      runSetup(active());
      return;
    }
    // Without a sheet the editor has the command, after the same check.
    if (std::string why; !app_EnsureTempDir(why)) {
      ui::messageBox(app_TempDirMessage(why), "Zerlo", ui::MB_OK | ui::MB_ICONHAND);
      return;
    }
    break;
  case 320: case 512:
    setupIfStale(commandTarget(cmd));
    // From time zero allocates anew (and tells a refusal itself).
    if (cmd == 512 && refusedProgram()) return;
    break;
  case 261: startTarget(); return;
  case 262: toggleOnline(); return;
  case 324: shell::ins_ToggleCommand(); return;
  case 330: showContextHelp(); return;
  case 266: case 274: case 275: case 301: return;
  case 302: case 304: {
    // The check mark toggles, then the command goes on.
    shell::BarMenus& b = shell::barMenus();
    b.check(cmd, !b.isChecked(cmd));
    if (cmd == 304) app().settings.ioLabel = b.isChecked(304) ? 1 : 0;
    break;
  }
  case 305: {
    app().settings.editCursor = !app().settings.editCursor;
    shell::bind_SetEditCursor(app().settings.editCursor);
    shell::barMenus().check(305, app().settings.editCursor != 0);
    break;
  }
  case 321:
    // Automatic routing on or off, then routed (the worksheet asks the router).
    shell::blk_SetRouteFlag(shell::blk_GetRouteFlag() ? 0 : 1);
    shell::barMenus().check(321, shell::blk_GetRouteFlag() != 0);
    break;
  case 382: {
    const int on = shell::bind_GetQuickStartStatus() ? 0 : 1;
    shell::bind_SetQuickStartStatus(on);
    shell::barMenus().check(382, on != 0);
    return;
  }
  case 331: {
    const std::uint16_t previous = shell::help_SetContext(25);
    shell::bind_SW21_CallAboutDlg(id);
    shell::help_SetContext(previous);
    return;
  }
  case 332: shell::help_Call(id, shell::HELP_HELPONHELP, 0); return;
  case 333: shell::help_Call(id, shell::HELP_FINDER, 0); return;
  case kHelpIndexCommand: shell::help_Call(id, shell::HELP_INDEX, 0); return;
  case 334: case 335: {
    const std::uint16_t previous = shell::help_SetContext(std::uint16_t(cmd));
    shell::help_ShowContext();
    shell::help_SetContext(previous);
    return;
  }
  case 322: {
    const std::uint16_t previous = shell::help_SetContext(62);
    const int answer = shell::bind_ZRTA05_CallInterfaceSettigsDlg(id, 1);
    shell::help_SetContext(previous);
    if (answer != 1) return;
    readInterfaceFlags();
    inst_BroadcastToInstances(app().instance, kInterfaceChanged, 0, 0);
    return;
  }
  case 323:
    if (!app().online) {
      inst_BroadcastToInstances(app().instance, kStopRequest, 0, 0);
      shell::bind_TA01_CallInterfaceDiagnose(id);
    } else {
      shell::bind_TA01_CallInterfaceTerminal(id);
    }
    return;
  case 236:
    if (Worksheet* w = active()) w->close();
    // F1 then opens the help of what is in front now: the next sheet, or
    // the project without a sheet (context 0 has no page).
    if (Worksheet* next = active()) helpContext = next->data.kind == 3 && app().online ? 609 : helpOfKind(next->data.kind);
    else helpContext = dispatcher.projectPath().empty() ? 601 : 602;
    return;
  case 267: {
    for (Worksheet* w : worksheets())
      if (w->data.kind == 7) {
        activateSheet(w);
        return;
      }
    // The value sheet is the shell's own window: the editor makes nothing for it.
    if (!shell::wnd_CheckFreeSlot(true)) return;
    // The simulated project's parameters are known once its target program
    // is set up: the sheet lists them from the start.
    if (Worksheet* run = commandTarget(282); run && run->data.kind == 3) setupIfStale(run);
    templateRecord = WorksheetWindowData{};
    shell::ws_OpenKindViewNow(7, 0);
    helpContext = 607;
    return;
  }
  case 300: worksheetSetup(); return;
  case 10000: case 10001: case 10002: case 10003: case 10004: case 10005: case 10006: case 10007: case 10008:
  case 10009: case 10010: case 10011: case 10012: case 10013: case 10014: case 10015: case 10016: case 10017:
    macroBarCommand(cmd);
    return;
  case 40030: {
    const std::string command = browserCommand ? browserCommand() : std::string();
    if (command.empty()) return;
    const QStringList words = QProcess::splitCommand(QString::fromStdString(shell::app_WebCommand(command, shell::kHomePage)));
    std::vector<std::string> argv;
    for (const QString& w : words) argv.push_back(w.toStdString());
    // An opener that finds no browser says so only on its own error output:
    // its failure is the user's message too, once it has ended.
    const QPointer<Frame> frame(this);
    const bool started = shell::app_StartWebOpener(argv, [frame](bool failed) {
      if (!failed) return;
      if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, [frame] {
          if (frame) app_Message(50000, ui::MB_OK | ui::MB_ICONHAND);
        }, Qt::QueuedConnection);
    });
    if (!started) app_Message(50000, ui::MB_OK | ui::MB_ICONHAND);
    return;
  }
  case 318: case 319: {
    int& flag = cmd == 318 ? app().settings.statusBar : app().settings.toolBar;
    flag = !flag;
    if (cmd == 318) shell::bind_SB01_EnableStatusBar(flag);
    else shell::bind_SB02_EnableToolBar(flag);
    shell::barMenus().check(cmd, flag != 0);
    return;
  }
  case 360: maximise = false; cascadeSheets(); return;
  case 361: maximise = false; mdi->tileSubWindows(); return;
  case 362: arrangeIcons(); return;
  case 363:
    for (Worksheet* w : worksheets()) delete w;
    helpContext = 602;
    return;
  case 40021: case 40022: case 40023: case 40024: case 40025: case 40026: case 40027: {
    int current = shell::bind_GetObelLanguage();
    if (current == 0) current = 2;
    const int n = cmd - 40020;
    if (current == n) return;
    const int a = app_Message(40000, ui::MB_YESNOCANCEL);
    if (a == ui::IDCANCEL) return;
    shell::bind_SetObelLanguage(n);
    shell::barMenus().check(40020 + current, false);
    shell::barMenus().check(cmd, true);
    if (a == ui::IDYES) QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
    return;
  }
  default: break;
  }
  // Routing: the Window-menu entries activate their sheet; the rest goes to
  // the active worksheet or, without one, to the editor on the template.
  if (cmd >= 400 && cmd <= 419) {
    // The n-th used entry of the open-window table, as the Window menu lists it.
    if (Worksheet* w = worksheetOf(shell::wnd_UsedEntry(cmd - 400))) activateSheet(w);
    return;
  }
  // The parameter-list commands may ask for a file: their file dialog shows
  // the help of the command (as the command's menu item does) under F1.
  std::optional<shell::CommandHelpScope> help;
  if (cmd == 287 || cmd == 288 || cmd == 290 || cmd == 291) help.emplace(std::uint16_t(cmd));
  if (active()) {
    routeToSheet(commandTarget(cmd), cmd);
    return;
  }
  templateKind = 3;
  sendEngineEvent(nullptr, editor::kMsgCommand, cmd);
}

namespace {
// The sheet sizes of the worksheet setup by index (width, height).
constexpr std::array<std::array<std::uint16_t, 2>, 6> kSheetSizes{{
    {885, 1250}, {1130, 1600}, {1770, 2500}, {1250, 885}, {1600, 1130}, {2500, 1770}}};
} // namespace

int sheetSizeIndex(int width, int height) {
  for (std::size_t i = 0; i < kSheetSizes.size(); ++i)
    if (kSheetSizes[i][0] == width && kSheetSizes[i][1] == height) return int(i);
  return 0;
}

void Frame::worksheetSetup() {
  StartSettings& s = app().settings;
  WorkSheetSetup r{};
  r.format = sheetSizeIndex(shell::ws_SheetWidth(), shell::ws_SheetHeight());
  r.zoom = s.zoom;
  // The box "Cross text blocks" is the router's cross-text option (its third);
  // the routing switch (the first) is Options > Automatic Wire Routing.
  model::RouteOptions route = shell::blk_GetRouteOptions();
  r.crossText = route.crosstext ? 1 : 0;
  r.refreshMs = std::int32_t(s.cycleTime);
  const std::int32_t shownRefreshMs = r.refreshMs >= 50 && r.refreshMs <= 5000 ? r.refreshMs / 50 * 50 : 300;
  // The dialog's help context while it is open, the previous one after it.
  const int answer = [&] {
    const shell::HelpContextScope help(34);
    return worksheetSetupDialog ? worksheetSetupDialog(r) : 2;
  }();
  if (answer != 1) return;
  const auto& size = kSheetSizes[std::size_t(std::clamp(r.format, 0, 5))];
  route.crosstext = r.crossText ? 1 : 0;
  shell::blk_SetRouteOptions(route);
  if (r.zoom >= 0.3f && r.zoom <= 10.0f) s.zoom = r.zoom;
  // The zoom and the size go to every worksheet (visible sizes, scroll ranges).
  shell::ws_SetZoomAll(s.zoom);
  // The dialog's slider shows periods of 50..5000 ms in steps of 50 (any
  // other as 300 ms), the settings hold 50..60000 ms: the period it gives
  // back as it showed the old one is the slider left alone, and the old
  // period stays (an OK given for the zoom or the format must not change it).
  if (r.refreshMs != shownRefreshMs && r.refreshMs > 0 && app_RunningCycleTimeOk(std::uint32_t(r.refreshMs)))
    s.cycleTime = std::uint32_t(r.refreshMs);
  shell::ws_SetSheetSize(std::uint32_t(size[0]) << 16 | size[1]);
}

} // namespace zapp
