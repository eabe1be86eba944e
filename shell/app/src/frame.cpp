// The frame window: its window hosts, its window procedure and its close.

#include "zerloapp/frame.h"

#include "frameparts.h"

#include "dialogkit/qtkit.h"
#include "dialogkit/window_message.h"
#include "display/dib.h"
#include "display/gdi.h"
#include "editor/dragmarker.h"
#include "editor/editor.h"
#include "editor/eventmap.h"
#include "editor/context.h"
#include "editor/tables.h"
#include "model/document.h"
#include "recorder/trendsheet.h"
#include "engine/externs.h"
#include "engine/workers.h"
#include "platform/endpoint.h"
#include "platform/paths.h"
#include "platform/uisink.h"
#include "shell/binding.h"
#include "shell/dialogs.h"
#include "shell/editorhost.h"
#include "shell/fileselect.h"
#include "shell/help.h"
#include "shell/insertbox.h"
#include "shell/menustate.h"
#include "shell/namechain.h"
#include "shell/names.h"
#include "shell/printing.h"
#include "shell/prompts.h"
#include "shell/resources.h"
#include "shell/utilities.h"
#include "shell/windowhost.h"
#include "srvclient/kc.h"
#include "stockwin/stockwin.h"
#include "zerloapp/cmdline.h"
#include "zerloapp/enginehooks.h"
#include "zerloapp/instances.h"
#include "zerloapp/startup.h"
#include "zerloapp/valuesheet.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QScreen>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace zapp {

namespace ui = plat::ui;

namespace {

constexpr int kMfPopup = 0x10;
constexpr int kMfSysMenu = 0x2000;

// While online: the server the program talks to is gone (its process ended
// or was killed). Looked at once a second at most.
bool serverGone() {
  static std::chrono::steady_clock::time_point next{};
  const auto now = std::chrono::steady_clock::now();
  if (now < next) return false;
  next = now + std::chrono::seconds(1);
  const std::string server = srv::kc::client().server();
  return !server.empty() && !plat::ipc::exists(server);
}

// The frame's window host for the shell utilities.
class FrameHost : public shell::WindowHost {
public:
  explicit FrameHost(Frame& f) : f_(f) {}
  shell::Hwnd frameWindow() override { return f_.id; }
  // The worksheets' parent gets its handle when it is first asked for.
  shell::Hwnd clientWindow() override {
    if (!client_ && f_.mdi) client_ = kit::registerOwner(f_.mdi);
    return client_;
  }
  void setWaitCursor(bool on) override {
    if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
  }
  void setFrameTitle(const std::string& t) override { f_.setWindowTitle(QString::fromStdString(t)); }
  void sendCommand(int id) override { f_.onCommand(id); }
  float zoom() override { return app().settings.zoom; }
  int activeWindowKind() override { return f_.active() ? f_.active()->data.kind : -1; }
  // Opens a window of the kind: the other group closes, then the editor is
  // asked (WM_USER+39) or the window made at once (WM_USER+0), all posted.
  void openKindView(int kind, int subKind, bool throughEditor) override {
    if (kind < 0 || kind > 7) return;
    f_.templateRecord = WorksheetWindowData{};
    setTemplate(kind, subKind);
    if (kind <= 2) post(kWmUser0 + 7);
    else if (kind == 3 || kind == 4) post(kWmUser0 + 6);
    else if (kind == 6) {
      post(kWmUser0 + 7);
      post(kWmUser0 + 40);
    }
    pendingAndState(kind);
    post(throughEditor ? kWmUser0 + 39 : kWmUser0 + 0);
  }
  // The second form, sent: the template context stays as the caller (or the
  // editor) filled it, but for its kinds.
  shell::Hwnd openKindViewNow(int kind, int subKind, const shell::Rect& where) override {
    if (kind < 0 || kind > 7) return 0;
    setTemplate(kind, subKind);
    if (kind <= 2) f_.destroyKinds({3, 4, 5, 7});
    else if (kind == 3 || kind == 4) f_.destroyKinds({0, 1, 2, 6});
    else if (kind == 6) f_.destroyKinds({3, 4, 5, 6, 7});
    pendingAndState(kind);
    Worksheet* w = f_.createWorksheet();
    if (!w) return 0;
    if (where.right > where.left && where.bottom > where.top) {
      f_.maximise = false;
      w->showNormal();
      w->setGeometry(where.left, where.top, where.right - where.left, where.bottom - where.top);
      w->updateVisibleSize();
    }
    return shell::Hwnd(w->data.id);
  }
  // A worksheet's scroll position: the one named, else the drawing layer's
  // current window's, else the active worksheet's.
  void setScrollPosition(int pos, bool vertical, shell::Hwnd window) override {
    Worksheet* w = window ? byHandle(window) : nullptr;
    if (!window) {
      for (Worksheet* s : f_.worksheets())
        if (s->canvas == disp::gdi_CurrentWindow()) w = s;
      if (!w) w = f_.active();
    }
    if (w) w->scroll(vertical, 4, pos);
  }
  int scrollPosition(bool vertical) override {
    Worksheet* w = f_.active();
    return w ? (vertical ? w->data.scrollY : w->data.scrollX) : 0;
  }
  // Command 242: the window's picture on the clipboard.
  void copyWindowPicture(shell::Hwnd window) override {
    if (Worksheet* w = byHandle(window)) w->copyPicture();
  }
  void setWindowTitle(shell::Hwnd window, const std::string& title) override {
    Worksheet* w = byHandle(window);
    if (!w) return;
    w->title = title;
    w->setWindowTitle(QString::fromStdString(title));
    shell::wnd_RenameInWindowTable(window, title);
  }
  int windowKind(shell::Hwnd window) override {
    const Worksheet* w = byHandle(window);
    return w ? w->data.kind : -1;
  }
  // WM_CLOSE to a window of the program: a worksheet closes as its close
  // button does, the frame as File > Exit.
  void postClose(shell::Hwnd window) override {
    QPointer<Frame> frame(&f_);
    QMetaObject::invokeMethod(&f_, [frame, window] {
      if (!frame) return;
      if (window == frame->id) frame->close();
      else
        for (Worksheet* w : frame->worksheets())
          if (shell::Hwnd(w->data.id) == window) w->close();
    }, Qt::QueuedConnection);
  }
  // The frame class "Obel-L" is this frame; worksheets are "Arbeitsblatt".
  shell::Hwnd findWindowByClass(const std::string& cls) override {
    if (cls == "Obel-L") return f_.id;
    if (cls == "Arbeitsblatt" && !f_.worksheets().empty()) return shell::Hwnd(f_.worksheets().front()->data.id);
    return 0;
  }
  // Text extents in the frame's font (unzoomed pixels).
  int textWidth(const std::string& text) override {
    return QFontMetrics(f_.font()).horizontalAdvance(QString::fromStdString(text));
  }
  int textHeight(const std::string&) override { return QFontMetrics(f_.font()).height(); }
  // A window centred over the frame, kept on the screen.
  void centerWindow(shell::Hwnd window) override {
    QWidget* w = kit::widgetOf(window);
    if (!w) return;
    QRect r = w->frameGeometry();
    r.moveCenter(f_.frameGeometry().center());
    if (QScreen* screen = f_.screen()) {
      const QRect area = screen->availableGeometry();
      r.moveLeft(std::max(area.left(), std::min(r.left(), area.right() - r.width())));
      r.moveTop(std::max(area.top(), std::min(r.top(), area.bottom() - r.height())));
    }
    w->move(r.topLeft());
  }
  // A point of the active worksheet's canvas (window units) under the mouse.
  void setCursorPos(int x, int y) override {
    if (Worksheet* w = f_.active()) QCursor::setPos(w->canvas->mapToGlobal(QPoint(x, y)));
  }
  // The rectangle of the active worksheet's picture copied to the point.
  void restoreDragArea(int x, int y, const shell::Rect& r) override {
    Worksheet* w = f_.active();
    const QRect from(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (!w || from.isEmpty() || w->canvas->image().isNull()) return;
    QImage& picture = w->canvas->image();
    const QImage part = picture.copy(from);
    QPainter painter(&picture);
    painter.drawImage(QPoint(x, y), part);
    painter.end();
    w->canvas->update();
  }
private:
  void setTemplate(int kind, int subKind) {
    f_.templateKind = kind;
    f_.templateRecord.kind = kind;
    f_.templateRecord.subKind = subKind;
  }
  void pendingAndState(int kind) {
    static constexpr int kPending[] = {500, 501, 502, 503, 504, 506, 505, 507};
    shell::dlg_SetPendingKind(kPending[kind]);
    if (kind <= 2) f_.setMenuState(3);
    else if (kind == 3) f_.setMenuState(5);
  }
  Worksheet* byHandle(shell::Hwnd window) { return f_.worksheetOf(window); }
  void post(std::uint32_t msg) {
    QPointer<Frame> frame(&f_);
    QMetaObject::invokeMethod(&f_, [frame, msg] {
      if (frame) frame->wndProc(msg, 0, 0);
    }, Qt::QueuedConnection);
  }
  Frame& f_;
  shell::Hwnd client_ = 0;
};

std::unique_ptr<FrameHost> g_host;

// The editor's host over the frame's worksheet windows; menus, prompts and
// texts come from the shell's host.
class FrameEditorHost : public shell::ShellEditorHost {
public:
  explicit FrameEditorHost(Frame& f) : f_(f) {}
  void invalidate(WorksheetWindowData* w, int, int, int, int) override { invalidateAll(w); }
  void invalidateAll(WorksheetWindowData* w) override {
    if (Worksheet* ws = f_.worksheetOf(w)) ws->invalidate();
    else requestRedraw();
  }
  void requestRedraw() override {
    if (Worksheet* a = f_.active()) a->invalidate();
    else
      for (Worksheet* ws : f_.worksheets()) ws->invalidate();
  }
  void postToAll(std::uint16_t message, std::uint16_t code) override {
    QPointer<Frame> frame(&f_);
    QMetaObject::invokeMethod(&f_, [frame, message, code] {
      if (!frame) return;
      for (Worksheet* ws : frame->worksheets()) frame->sendEngineEvent(ws, message, code);
    }, Qt::QueuedConnection);
  }
  // The editor's titles (the level path after the view's prefix) go on the
  // window and into the open-window table.
  void setTitle(WorksheetWindowData* w, const std::string& title) override {
    if (Worksheet* ws = f_.worksheetOf(w)) shell::ws_SetTitleFromPath(shell::Hwnd(ws->data.id), title);
  }
  void setScrollPos(WorksheetWindowData* w, int x, int y) override {
    Worksheet* ws = f_.worksheetOf(w);
    if (!ws) return;
    shell::ws_SetScrollPosition(x, false, shell::Hwnd(ws->data.id));
    shell::ws_SetScrollPosition(y, true, shell::Hwnd(ws->data.id));
  }
  bool startSheetTimer(int ms) override { return f_.startSheetTimer(ms); }
  void stopSheetTimer() override { f_.stopSheetTimer(); }
  void setCursor(int shape) override {
    if (f_.scratchWork) return;
    if (Worksheet* a = f_.active()) a->setShape(shape);
  }
  bool editCursorOption() override { return app().settings.editCursor != 0; }
  // The keyboard as the event being handled saw it, or as it is now.
  bool ctrlDown() override { return (f_.eventModifiers & Qt::ControlModifier) || editor::qt_CtrlDown(); }
  bool shiftDown() override { return (f_.eventModifiers & Qt::ShiftModifier) || editor::qt_ShiftDown(); }
  WorksheetWindowData* openWorksheet(int kind, model::DocumentRecord* doc, const std::string& title) override {
    f_.templateKind = kind;
    f_.templateRecord.kind = kind;
    f_.templateRecord.document = doc;
    Worksheet* ws = f_.createWorksheet();
    if (!ws) {
      f_.templateRecord.document = nullptr;
      return nullptr;
    }
    if (!title.empty()) setTitle(&ws->data, title);
    return &ws->data;
  }
  void closeWorksheet(WorksheetWindowData* w) override {
    // Not while the window's own event runs: the window goes on the event loop.
    if (Worksheet* ws = f_.worksheetOf(w)) ws->deleteLater();
  }
  std::vector<WorksheetWindowData*> worksheets() override {
    std::vector<WorksheetWindowData*> out;
    for (Worksheet* ws : f_.worksheets()) out.push_back(&ws->data);
    return out;
  }
  disp::DrawWindow* drawWindow(WorksheetWindowData* w) override {
    Worksheet* ws = f_.worksheetOf(w);
    return ws ? ws->canvas : nullptr;
  }
private:
  Frame& f_;
};

std::unique_ptr<FrameEditorHost> g_editorHost;

// The frame's worksheets as the shell's sheet helpers change them (a new
// sheet size, the zoom of all of them).
class FrameSheetWindows : public shell::SheetWindows {
public:
  explicit FrameSheetWindows(Frame& f) : f_(f) {}
  int count() override { return int(f_.worksheets().size()); }
  View view(int n) override {
    Worksheet* w = at(n);
    return w ? View{w->canvas->width(), w->canvas->height()} : View{};
  }
  // The window's own zoom gives its visible size (the parameter sheet keeps
  // its fixed one).
  void setExtent(int n, int, int) override {
    if (Worksheet* w = at(n)) w->updateVisibleSize();
  }
  void scrollPosition(int n, int& x, int& y) override {
    Worksheet* w = at(n);
    x = w ? w->data.scrollX : 0;
    y = w ? w->data.scrollY : 0;
  }
  void setScroll(int n, int x, int y, int rangeX, int rangeY) override {
    if (Worksheet* w = at(n)) w->setScroll(x, y, rangeX, rangeY);
  }
  void invalidate(int n) override {
    if (Worksheet* w = at(n)) w->invalidate();
  }
private:
  Worksheet* at(int n) {
    const std::vector<Worksheet*> all = f_.worksheets();
    return n >= 0 && n < int(all.size()) ? all[std::size_t(n)] : nullptr;
  }
  Frame& f_;
};
std::unique_ptr<FrameSheetWindows> g_sheetWindows;

// The drawing layer's cursors and the help contexts of its mouse shapes on
// the frame's worksheets: the one whose shape is being set, else the active one.
class FrameCursorHooks : public disp::ShellHooks {
public:
  explicit FrameCursorHooks(Frame& f) : f_(f) {}
  void setCursor(int cursor) override {
    Worksheet* w = f_.cursorTarget ? f_.cursorTarget : f_.active();
    if (w) w->showCursor(cursor);
  }
  int helpContext() const override { return shell::help_GetContext(); }
  void setHelpContext(int context) override { f_.helpContext = context; }
  // The parameter transfer keeps the program busy.
  bool busy() const override { return f_.transferringParameters; }
private:
  Frame& f_;
};
std::unique_ptr<FrameCursorHooks> g_cursorHooks;
// The prompts of the block parameter forms that the editor opens.
shell::ShellParamDialogs g_paramDialogs;

// The subprogram dialogs' name buffers: 14 characters and the terminator, with room.
constexpr int kNameBuffer = 16;

std::string trimmedName(const char* buffer) {
  std::string n(buffer, strnlen(buffer, kNameBuffer - 1));
  while (!n.empty() && n.back() == ' ') n.pop_back();
  return n;
}

// Runs a dialog over the project's subprogram names, passed as the dialogs'
// list (a pointer to the head of a chain of names). The main sheet is left
// out where the dialog must not offer it (delete, rename, face design).
template <class Run> int withSubprogramList(bool withoutMain, Run run) {
  shell::NameChain names(shell::mod_ListSubprograms(withoutMain));
  return run(static_cast<void*>(names.head()));
}

// A dialog that answers an existing name and a new one.
template <class Call> int pairDialog(std::string& from, std::string& to, Call call) {
  char a[kNameBuffer] = {}, b[kNameBuffer] = {};
  const int answer = call(a, b);
  if (answer == 1) {
    from = trimmedName(a);
    to = trimmedName(b);
  }
  return answer;
}

} // namespace

// ---- frame ----

Frame::Frame(Dispatcher& d) : dispatcher(d) {
  shell::help_ResetContext();
  browserCommand = shell::app_BrowserCommand;
  worksheetSetupDialog = [this](WorkSheetSetup& r) { return shell::bind_SW20_CallWorkSheetSetupDlg(id, &r); };
  // The project save-as dialog (in the project's folder) into the open buffer.
  saveAsDialog = [](std::string& path) {
    if (shell::fsel_SaveAsProjectDialog() != 1) return false;
    path = shell::fileState().pendingOpen;
    return true;
  };
  copyMacroDialog = [this](std::string& from, std::string& to) {
    return withSubprogramList(false, [&](void* list) {
      return pairDialog(from, to, [&](char* a, char* b) { return shell::bind_SW08_CallCopyMacroDlg(id, list, a, b); });
    });
  };
  renameMacroDialog = [this](std::string& from, std::string& to) {
    return withSubprogramList(true, [&](void* list) {
      return pairDialog(from, to, [&](char* a, char* b) { return shell::bind_SW10_CallRenameMacroDlg(id, list, a, b); });
    });
  };
  // The main program is not offered: it has 231, and the dialog takes no "$" name.
  selectMacroDialog = [this](std::string& name) {
    return withSubprogramList(true, [&](void* list) {
      char buffer[kNameBuffer] = {};
      const int answer = shell::bind_SW07_CallSelectMacroDlg(id, list, buffer);
      if (answer == 1) name = trimmedName(buffer);
      return answer;
    });
  };
  designOrDeleteDialog = [this](int mode, std::string& name) {
    return withSubprogramList(true, [&](void* list) {
      char buffer[kNameBuffer] = {};
      const int answer = shell::bind_SW09_CallDesignOrDeleteMacroDlg(id, mode, list, buffer);
      if (answer == 1) name = trimmedName(buffer);
      return answer;
    });
  };
  newProjectDialog = [this](std::string& path) {
    char buffer[kOpenBufferSize] = {};
    const int answer = shell::bind_SW05_CallNewProjectDlg(id, buffer, std::int32_t(sizeof buffer));
    if (answer == 1) path = buffer;
    return answer;
  };
  isNewFileSuggestion = [](const std::string& path) {
    return shell::bind_SW51_IsFileNameSuggestionOfNew(path.c_str()) != 0;
  };
  pictureDialog = [this](int command, MacroBmpParams& record) {
    return command == 10012 ? shell::bind_SW01_CallMacroBmpDlg(id, &record)
                            : shell::bind_SW03_CallMacroBGBmpDlg(id, &record);
  };
  mdi = new QMdiArea;
  mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(mdi);
  setAcceptDrops(true);
  g_host = std::make_unique<FrameHost>(*this);
  shell::setWindowHost(g_host.get());
  g_editorHost = std::make_unique<FrameEditorHost>(*this);
  editor::setHost(g_editorHost.get());
  g_sheetWindows = std::make_unique<FrameSheetWindows>(*this);
  shell::setSheetWindows(g_sheetWindows.get());
  g_cursorHooks = std::make_unique<FrameCursorHooks>(*this);
  disp::gdi_SetShellHooks(g_cursorHooks.get());
  engineHookEnvironment().dialogs = &g_paramDialogs;
  shell::PrintHooks& ph = shell::printHooks();
  ph.dispatch = [this](WorksheetWindowData* w, editor::EngineEvent& e) { return dispatcher.dispatch(w, &e); };
  ph.enableFrame = [this](bool on) { setEnabled(on); };
  ph.enableWindow = [this](shell::Hwnd window, bool on) {
    for (Worksheet* w : worksheets())
      if (shell::Hwnd(w->data.id) == window) w->setEnabled(on);
  };
  ph.simulationRuns = [] { return app().simulation; };
  sheetTimer.setSingleShot(true);
  QObject::connect(&sheetTimer, &QTimer::timeout, this, [this] { onSheetTimer(); });
  QObject::connect(mdi, &QMdiArea::subWindowActivated, [this](QMdiSubWindow* sw) {
    auto* ws = dynamic_cast<Worksheet*>(sw);
    // The sheet in front stays the active one while another window (the
    // insert box, a dialog, another program) has the focus, and becomes it
    // once only: Qt tells of each change of the focus.
    if (!ws && lastActive && mdi->currentSubWindow() == lastActive.data()) return;
    if (ws && ws == lastActive) return;
    if (lastActive && lastActive != ws) {
      // The previous one hears of its deactivation and ends its gesture.
      Worksheet* old = lastActive;
      old->dragging = false;
      old->forgetMousePosition();
      sendEngineEvent(old, editor::kMsgDeactivate, 0);
    }
    lastActive = ws;
    if (!ws) return;
    // Where the pointer was on this sheet before is no longer known.
    ws->forgetMousePosition();
    sendEngineEvent(ws, editor::kMsgActivate, 0);
    applySheetState(ws);
    helpContext = ws->data.kind == 3 && app().online ? 609 : helpOfKind(ws->data.kind);
  });
  installAccelerators();
  // A parameter dialog's OK tells the value sheet that values changed.
  shell::dialogHooks().valueSheetChanged = [this] { notifyValueSheet(); };
  // The I/O-label mark shows the running option, which 304 switches.
  shell::menuHooks().ioLabels = [] { return app().settings.ioLabel != 0; };
  // The off-program flag as the start read it (cleared once the menus are built).
  shell::menuHooks().offProgram = [] { return app().settings.offProg != 0; };
  // The menu state turns the macro bar on in the face editor and off elsewhere.
  shell::menuHooks().postEditorMode = [frame = QPointer<Frame>(this)](bool on) {
    if (frame) QMetaObject::invokeMethod(frame, [frame, on] {
      if (frame) frame->wndProc(kMacroBarMessage, 0, on ? 1 : 0);
    }, Qt::QueuedConnection);
  };
  // The editor reads Caps Lock as the key presses show it, whichever window
  // has the focus.
  editor::qt_TrackCapsLock();
}

Frame::~Frame() {
  sheetTimer.stop();
  // Worksheets still alive go first, while the frame they report to is
  // whole: one closed but not yet deleted (its deletion still posted) would
  // otherwise be destroyed with the frame's children, after the frame's
  // window table is gone.
  for (Worksheet* w : findChildren<Worksheet*>()) delete w;
  shell::printHooks() = shell::PrintHooks{};
  shell::menuHooks().postEditorMode = nullptr;
  shell::menuHooks().ioLabels = nullptr;
  shell::menuHooks().offProgram = nullptr;
  shell::dialogHooks().valueSheetChanged = nullptr;
  editor::setHost(nullptr);
  g_editorHost.reset();
  shell::setSheetWindows(nullptr);
  g_sheetWindows.reset();
  disp::gdi_SetShellHooks(nullptr);
  g_cursorHooks.reset();
  engineHookEnvironment().dialogs = nullptr;
  shell::setWindowHost(nullptr);
  g_host.reset();
}

int Frame::sheetState(int kind) const {
  static constexpr int kStates[] = {3, 3, 3, 5, 5, 10, 4, 12};
  // While the simulation runs, each sheet that shows it (the simulation,
  // trend and value sheets) offers the same commands: those of the running
  // simulation.
  if (app().simulation && !app().online && (kind == 3 || kind == 5 || kind == 7)) return 11;
  return kStates[kind & 7];
}

namespace {
bool isSimulationCommand(int cmd) { return cmd == 282 || cmd == 320 || cmd == 383 || cmd == 512 || cmd == 513; }
} // namespace

Worksheet* Frame::commandTarget(int cmd) const {
  Worksheet* a = active();
  if (!a || (a->data.kind != 5 && a->data.kind != 7) || !isSimulationCommand(cmd)) return a;
  for (Worksheet* w : worksheets())
    if (w->data.kind == 3) return w;
  // The value sheet alone has no simulation to act on.
  return a->data.kind == 7 ? nullptr : a;
}

void Frame::routeToSheet(Worksheet* w, int cmd) {
  if (!w) return;
  const QPointer<Worksheet> sheet(w);
  Worksheet* const previous = routedTo;
  routedTo = w;
  w->wndProc(kWmCommand, cmd, 0);
  routedTo = previous;
  // The values a step or a fresh start computed show on the value sheet,
  // with what the engine's deferred calls (the blocks' parameter slots
  // among them) left, as after a click into the running sheet.
  if (!sheet || (cmd != 320 && cmd != 512)) return;
  if (shell::ui_RunDeferredCalls())
    for (Worksheet* s : worksheets()) s->wndProc(kWmUser0 + 19, 0, 0);
  notifyValueSheet();
}

void Frame::applySheetState(Worksheet* front) {
  if (!front) return setMenuState(worksheets().empty() ? 2 : menuState);
  if (front->data.kind <= 2) shell::ins_OnWorksheetActivated(front->data.kind);
  setMenuState(sheetState(front->data.kind));
}

void Frame::setMenuState(int state) {
  menuState = state;
  shell::ProgramFlags& f = shell::programFlags();
  f.online = app().online;
  f.chain1 = app().online;
  f.simulation = app().simulation;
  f.clipboard = !dispatcher.clipNothingToPaste();
  f.trendSheet = false;
  for (Worksheet* w : worksheets()) f.trendSheet |= w->data.kind == 5;
  // The trend sheet opens from an editing sheet once the trend tool chose
  // signals of the project that are still there.
  rec::tr_PruneChosen(model::TemplateDocument);
  f.trendChosen = !rec::tr_ChosenSignals().empty();
  // Menus, bars, the Window list and the insert box follow the state; once
  // the menus are reduced (the project can no longer be worked on) nothing
  // of them changes any more.
  shell::menu_UpdateState(state);
  if (shell::menu_IsLocked()) return;
  // The value sheet (state 12) without a simulation sheet has no simulation
  // to switch (the switch would do nothing there); while online the switch
  // ends the online mode and stays.
  if (state == 12 && !app().online) {
    bool simulationSheet = false;
    for (Worksheet* w : worksheets()) simulationSheet |= w->data.kind == 3;
    if (!simulationSheet) shell::menu_DisableCommand(282);
  }
  // The state's table leaves the selection commands (Deselect All, Cut,
  // Copy, Delete Selection) disabled; on an editing sheet they follow the
  // editor's own state as its edit-menu table set them, so a selection that
  // is still drawn can still be cut, copied, deleted or ended.
  if (Worksheet* w = active(); w && w->data.kind >= 0 && w->data.kind <= 2 && w->data.document) {
    const std::int32_t pasteWord = model::PasteDocument ? model::PasteDocument->MenuWord : 0;
    editor::ui_ApplyMenuStates(editor::ui_EditMenuTable(), int(editor::editorState() & 0xFFFF), 0, pasteWord,
                               &w->data, nullptr);
  }
}

Worksheet* Frame::worksheetOf(std::uint32_t handle) const {
  if (!handle) return nullptr;
  for (Worksheet* w : worksheets())
    if (shell::Hwnd(w->data.id) == handle) return w;
  return nullptr;
}

Worksheet* Frame::worksheetOf(const WorksheetWindowData* d) const {
  if (!d) return nullptr;
  for (Worksheet* w : worksheets())
    if (&w->data == d) return w;
  return nullptr;
}

bool Frame::startSheetTimer(int ms) {
  // The sheet a routed command works on, else the one in front.
  Worksheet* a = routedTo ? routedTo : active();
  if (!a || a->data.kind == 7 || timerWindow) return false;
  timerWindow = a;
  sheetTimer.start(std::max(1, ms));
  return true;
}

void Frame::stopSheetTimer() {
  sheetTimer.stop();
  timerWindow = nullptr;
}

void Frame::onSheetTimer() {
  Worksheet* w = timerWindow;
  if (!w) return;
  if (app().online && !quitQuestionOpen && !transferringParameters && serverGone()) {
    // The connection is lost: the online state ends as F9 ends it (without
    // asking the server that is gone), and the user is told.
    app_LogStep("online off: the server is gone");
    app().online = false;
    srv::kc::BindServer(0);
    redrawAll();
    setMenuState(5);
    sendEngineEvent(w, editor::kMsgCommand, 263);
    helpContext = 653;
    app_Message(40007, ui::MB_OK | ui::MB_ICONHAND);
    return;
  }
  if (!quitQuestionOpen && !transferringParameters) {
    ++timerTicks;
    // The engine's deferred calls run first, then the display steps.
    if (shell::ui_RunDeferredCalls()) notifyValueSheet();
    sendEngineEvent(w, editor::kMsgTimer, 0);
    if (app().online) helpContext = 609;
  }
  // Re-armed with the cycle time until the display is switched off.
  if (timerWindow == w) sheetTimer.start(int(std::clamp<std::uint32_t>(app().settings.cycleTime, 50, 60000)));
}

// A key of the accelerator table as Qt names it (virtual-key codes of the
// table: digits and letters, the numeric pad's digits, Insert, Delete, F1-F12).
static QKeySequence acceleratorKey(const shell::Accelerator& a) {
  int key = 0;
  Qt::KeyboardModifiers mods;
  if ((a.key >= '0' && a.key <= '9') || (a.key >= 'A' && a.key <= 'Z')) key = a.key;
  else if (a.key >= 0x60 && a.key <= 0x69) {
    key = Qt::Key_0 + (a.key - 0x60);
    mods |= Qt::KeypadModifier;
  } else if (a.key == 0x2D) key = Qt::Key_Insert;
  else if (a.key == 0x2E) key = Qt::Key_Delete;
  else if (a.key >= 0x70 && a.key <= 0x7B) key = Qt::Key_F1 + (a.key - 0x70);
  if (!key) return {};
  if (a.flags & shell::kAccelShift) mods |= Qt::ShiftModifier;
  if (a.flags & shell::kAccelControl) mods |= Qt::ControlModifier;
  if (a.flags & shell::kAccelAlt) mods |= Qt::AltModifier;
  return QKeySequence(QKeyCombination(mods, Qt::Key(key)));
}

void Frame::installAccelerators() {
  // The one accelerator table (the shell's); each key is bound once, here:
  // the menus only show the keys beside their items.
  std::vector<QKeySequence> bound;
  for (const shell::Accelerator& a : shell::app_LoadAccelerators()) {
    const QKeySequence keys = acceleratorKey(a);
    if (keys.isEmpty() || std::find(bound.begin(), bound.end(), keys) != bound.end()) continue;
    bound.push_back(keys);
    auto* s = new QShortcut(keys, this);
    s->setContext(Qt::WindowShortcut);
    s->setAutoRepeat(false);
    const int id = a.command;
    QObject::connect(s, &QShortcut::activated, this, [this, id] { runAccelerator(id); });
  }
}

bool Frame::commandEnabled(int id) const {
  // The command's menu items and tool-bar buttons as the user sees them.
  bool found = false;
  for (QAction* a : findChildren<QAction*>()) {
    if (a->menu() || a->data().toInt() != id) continue;
    found = true;
    if (a->isEnabled()) return true;
  }
  return !found;
}

void Frame::runAccelerator(int id) {
  // The frame's keys are heard in its tool windows too (the toolbox): F1
  // there is that window's own, so that its own help shows.
  if (id == 330) {
    QWidget* window = QApplication::activeWindow();
    if (window && window != this) {
      // The key is sent again with the frame's keys off, so that it reaches
      // the window instead of them.
      std::vector<QShortcut*> keys;
      for (QShortcut* s : findChildren<QShortcut*>())
        if (s->isEnabled() && s->key() == QKeySequence(Qt::Key_F1)) keys.push_back(s);
      for (QShortcut* s : keys) s->setEnabled(false);
      QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
      QApplication::sendEvent(window->focusWidget() ? window->focusWidget() : window, &f1);
      for (QShortcut* s : keys) s->setEnabled(true);
      return;
    }
  }
  // A key does what its menu item does, and nothing while the menu state
  // disables that item (as the item itself does nothing then).
  if (!isEnabled() || !commandEnabled(id)) return;
  onCommand(id);
}

// The sheet in front, also while another window has the focus.
Worksheet* Frame::active() const { return dynamic_cast<Worksheet*>(mdi->currentSubWindow()); }

std::vector<Worksheet*> Frame::worksheets() const {
  std::vector<Worksheet*> out;
  for (QMdiSubWindow* sw : mdi->subWindowList())
    if (auto* ws = dynamic_cast<Worksheet*>(sw)) out.push_back(ws);
  return out;
}

void Frame::endModalPrompt() {
  if (QWidget* m = QApplication::activeModalWidget()) {
    if (auto* d = qobject_cast<QDialog*>(m)) d->reject();
    else m->close();
  }
}

int Frame::sendEngineEvent(Worksheet* w, int type, int code, int x, int y) {
  editor::EngineEvent e;
  e.type = std::uint16_t(type);
  e.code = std::uint16_t(code);
  e.x = std::int16_t(x);
  e.y = std::int16_t(y);
  if (!w) return dispatcher.dispatch(nullptr, &e);
  if (w->data.kind == 7 && type != editor::kMsgDestroy) return 0;
  if (disp::gdi_GetWindowDc(w->canvas) != 1) return 0;
  const QPointer<Worksheet> alive(w);
  const int answer = dispatcher.dispatch(&w->data, &e);
  disp::gdi_ReleaseWindowDc();
  if (!alive) return answer;
  if (type == editor::kMsgSimTick) ++w->displaySteps;
  // What the editor drew into the window's picture shows.
  w->canvas->update();
  return answer;
}

void Frame::redrawAll() {
  for (Worksheet* w : worksheets()) {
    w->updateVisibleSize();
    w->invalidate();
  }
}

void Frame::notifyValueSheet() {
  for (Worksheet* w : worksheets())
    if (w->data.kind == 7) w->wndProc(kWmUser0 + 16, 0, 0);
}

Worksheet* Frame::createWorksheet() {
  const int kind = templateKind;
  Worksheet* const front = active();
  auto* w = new Worksheet(*this, kind);
  static const char* kTitles[] = {"$MAIN", "$MAIN", "$MAIN", "Simulation", "Parameter Sheet", "Trend", "Face", "Values"};
  w->title = kTitles[kind & 7];
  if (dispatcher.projectPath().size()) {
    std::string p = dispatcher.projectPath();
    w->title += " - " + p.substr(p.find_last_of('/') + 1);
  }
  w->setWindowTitle(QString::fromStdString(w->title));
  // The window's handle is a registered owner: dialogs it opens (the print
  // dialog of 212) belong to it, and the focus finds it again afterwards.
  w->data.id = int(kit::registerOwner(w));
  if (!w->data.id) w->data.id = int(reinterpret_cast<std::uintptr_t>(w) & 0x7fffffff);
  // A window without a free entry of the open-window table is not made.
  if (shell::wnd_AddToWindowTable(shell::Hwnd(w->data.id), w->title) < 0) {
    delete w;
    return nullptr;
  }
  // The record is a copy of the template context: the document the editor
  // made for the new window moves over.
  w->data.document = templateRecord.document;
  w->data.subKind = templateRecord.subKind;
  templateRecord.document = nullptr;
  dispatcher.detachWindow(&templateRecord);
  dispatcher.attachWindow(&w->data);
  mdi->addSubWindow(w);
  w->updateVisibleSize();
  const int pending = shell::dlg_PendingKind();
  if (pending != 507 && pending != 0 && sendEngineEvent(w, editor::kMsgCommand, pending) == 0) selectDefaultTool(w);
  shell::dlg_SetPendingKind(0);
  // The first sheet opens maximised; a further one as the sheet in front
  // shows now, maximised or not (its maximise and restore buttons decide).
  if (front && front != w) maximise = front->isMaximized();
  const bool max = !front || front == w ? true : maximise;
  // The size a restored sheet comes back at: a sheet opened maximised takes
  // it first, or its restore button would shrink it to its title bar.
  w->resize(640, 420);
  if (max) {
    maximise = true;
    w->showMaximized();
  } else {
    w->show();
  }
  w->updateVisibleSize();
  w->invalidate();
  activateSheet(w);
  return w;
}

void Frame::activateSheet(Worksheet* w) {
  if (!w) return;
  // A minimised sheet chosen (from the Window list, or by the command that
  // would open it) is shown again: left minimised, it would not keep the
  // front, and the next command would act on another sheet.
  if (w->isMinimized()) w->showNormal();
  mdi->setActiveSubWindow(w);
  // The sheet's own part takes the keyboard: when the frame becomes the
  // active window again (a menu or a dialog closed), the focus comes back
  // here, not to the sheet that had it before, whose activation would
  // bring that one to the front again.
  if (w->values) w->values->table()->setFocus();
  else w->canvas->setFocus();
}

void Frame::destroyKinds(std::initializer_list<int> kinds) {
  for (Worksheet* w : worksheets())
    if (std::find(kinds.begin(), kinds.end(), w->data.kind) != kinds.end()) delete w;
}

void Frame::setTitleFromProject() {
  const std::string p = dispatcher.projectPath();
  inst_SetProjectPath(p);
  // The shell's project file name and folder follow the project; the
  // caption is the program's title and the project's name without its
  // extension (language strings 1 and 2).
  shell::FileState& files = shell::fileState();
  files.projectFile = plat::path::baseName(p);
  files.projectDir = plat::path::dirName(p);
  shell::app_SetFrameTitle();
}

bool Frame::askThreads() {
  if (engine::th_NoWorkers()) return true;
  if (app_Message(40001, ui::MB_YESNO) != ui::IDYES) return false;
  // Workers are asked to stop and joined within a bound; one that does not
  // stop is abandoned (its library stays loaded).
  engine::th_KillAll();
  return true;
}

bool Frame::askSaveChanges() {
  if (!dispatcher.projectChanged()) return true;
  const std::string p = dispatcher.projectPath();
  const int a = shell::dlg_AskSaveChanges();
  if (a == ui::IDCANCEL) return false;
  const bool suggested = !p.empty() && isNewFileSuggestion && isNewFileSuggestion(p);
  if (a == ui::IDYES) {
    // Save as while the name is still the new-file suggestion. A save that
    // fails or is cancelled counts as Cancel: nothing closes, nothing is
    // deleted.
    return saveProject(suggested);
  }
  // No: a never-saved project's automatically named file goes.
  if (suggested) {
    app_LogStep("remove " + p);
    std::remove(p.c_str());
  }
  return true;
}

void Frame::applyStartMenus() {
  if (startMenusApplied) return;
  startMenusApplied = true;
  shell::bind_SB06_DeleteMenuItem(273);
  // The off-program flag of the settings holds only while the start builds
  // the menus.
  app().settings.offProg = 0;
  setMenuState(1);
}

void Frame::dropFile(const std::string& name) {
  if (app().online) return;
  if (name.empty()) return;
  if (name.size() >= kOpenBufferSize) {
    if (messageLine) messageLine("The name of the dropped file is too long: " + name);
    shell::msg_BoxWithString(520, name, 0);
    return;
  }
  if (!namedProjectThere(name) || !closeProject()) return;
  shell::fsel_SetPendingOpen(name);
  openPending = openedByName = true;
  onCommand(201);
}

HelpContextField& HelpContextField::operator=(int id) {
  shell::help_SetContext(std::uint16_t(id));
  return *this;
}
HelpContextField::operator int() const { return shell::help_GetContext(); }

std::int64_t Frame::wndProc(std::uint32_t msg, std::int64_t w, std::int64_t l) {
  switch (msg) {
  case kWmCommand: onCommand(int(w & 0xFFFF)); return 0;
  case kWmClose: close(); return 0;
  case kWmUser0 + 0: createWorksheet(); return 0;
  case kWmUser0 + 6: destroyKinds({0, 1, 2, 6}); return 0;
  case kWmUser0 + 7: destroyKinds({3, 4, 5, 7}); return 0;
  case kWmUser0 + 39:
    if (sendEngineEvent(nullptr, editor::kMsgCommand, 514) != kAnswerRefused) createWorksheet();
    return 0;
  case kWmUser0 + 40: destroyKinds({6}); return 0;
  case kWmUser0 + 45: shell::ins_OnBoxClosed(long(w)); return 0;
  case kWmHelp: showContextHelp(); return 0;
  case kMacroBarMessage: showMacroBar(l != 0); return 0;
  case kBlockDialogReport:
    if (w != 0) return 0;
    engine::xt_SetCallReason(std::uint16_t(l));
    if (Worksheet* a = active()) {
      a->wndProc(kWmCommand, 380, 0);
    } else {
      templateKind = 3;
      sendEngineEvent(nullptr, editor::kMsgCommand, 380);
    }
    return 0;
  case kWriteTargetCopy: writeTargetTextCopy(); return 0;
  case kWmUser0 + 41:
    app_ShowStartBitmap(0);
    setEnabled(true);
    activateWindow();
    // A sheet opened while the frame was disabled (the project of the
    // command line opens behind the start screen) was never activated: the
    // window system need not tell the frame of its activation again, so the
    // sheet in front is activated here, with what follows its activation
    // (menu state, insert box, help context).
    if (!mdi->activeSubWindow() && !mdi->subWindowList().isEmpty()) {
      QMdiSubWindow* front = mdi->currentSubWindow();
      mdi->setActiveSubWindow(front ? front : mdi->subWindowList().back());
    }
    if (Worksheet* a = active()) a->canvas->setFocus();
    if (!enabledOnce) {
      enabledOnce = true;
      if (onStarted) onStarted();
    }
    return 0;
  case kInstanceQuery:
    switch (w) {
    case 0: return app().instance;
    case 1000: return std::int64_t(std::uint32_t(shell::ws_GetSheetSize()));
    case 1001:
      // Only a size the settings hold (a 65535 x 65535 sheet is no sheet).
      // ws_SetSheetSize applies it to every worksheet.
      if (!inst_SheetSizeAllowed(int((l >> 16) & 0xFFFF), int(l & 0xFFFF)) || !shell::ws_SetSheetSize(std::uint32_t(l)))
        return 0;
      return 1;
    default: return 0;
    }
  case kWmMenuSelect:
    menuSelect(int(w & 0xFFFF), int((w >> 16) & 0xFFFF), l);
    shell::bind_SB01_MenuHelpStatusBar(std::uint32_t(w), std::int32_t(l));
    return 0;
  case kStopRequest:
    if (app().online) onCommand(262);
    return 0;
  case kInterfaceChanged:
    if (!app().online) readInterfaceFlags();
    return 0;
  default: return 0;
  }
}

void Frame::readInterfaceFlags() {
  app().settings.kxifMinVis = shell::bind_IsKXIFMinVis() ? 1 : 0;
  app().settings.kxifActive = shell::bind_IsKXIFActive() ? 1 : 0;
  // The interface command follows the flag in the states with a project.
  if (menuState >= 2 && menuState <= 8) {
    if (app().settings.kxifActive) shell::menu_EnableCommand(275);
    else shell::menu_DisableCommand(275);
  }
}

void Frame::menuSelect(int item, int flags, std::int64_t menu) {
  if (flags == 0xFFFF && menu == 0) {
    // The menu closed: the context from before it opened.
    if (menuHelp) helpContext = savedHelpContext;
    menuHelp = false;
    return;
  }
  // While a menu is open only the current context follows the highlighted
  // item (F1 opens its page); the context to go back to stays.
  if (!(flags & (kMfPopup | kMfSysMenu))) {
    if ((item >= 200 && item <= 399) || (item >= 40021 && item <= 40030)) shell::help_SetCurrentOnly(std::uint16_t(item));
    else if (Worksheet* a = active()) shell::help_SetCurrentOnly(std::uint16_t(helpOfKind(a->data.kind)));
    else shell::help_SetCurrentOnly(menuState == 2 ? 602 : 601);
    return;
  }
  if (!menuHelp) {
    savedHelpContext = helpContext;
    menuHelp = true;
  }
  shell::help_SetCurrentOnly(600);
}

namespace {

// F1 in an open menu: the help of the item highlighted there (by the keys or
// under the mouse), whose context the highlighting set. The open menu has the
// keyboard, so the frame's own F1 never hears of it.
class MenuHelpKey : public QObject {
public:
  using QObject::QObject;
protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_F1 ||
        (static_cast<QKeyEvent*>(e)->modifiers() & Qt::ControlModifier))
      return QObject::eventFilter(o, e);
    const std::uint16_t item = shell::help_GetContext();
    // The menus close first: the help window then takes the keyboard and
    // the mouse, which an open menu would keep.
    for (int k = 0; k < 10 && QApplication::activePopupWidget(); ++k) QApplication::activePopupWidget()->close();
    const std::uint16_t previous = shell::help_SetContext(item);
    shell::help_ShowContext();
    shell::help_SetContext(previous);
    return true;
  }
};

} // namespace

void Frame::connectMenuHelp() {
  QMenuBar* bar = menuBar();
  auto* helpKey = new MenuHelpKey(this);
  auto select = [this](int item, int flags, std::int64_t menu) {
    wndProc(kWmMenuSelect, std::int64_t(std::uint32_t(item & 0xFFFF) | std::uint32_t(flags & 0xFFFF) << 16), menu);
  };
  for (QMenu* m : bar->findChildren<QMenu*>()) {
    m->installEventFilter(helpKey);
    QObject::connect(m, &QMenu::aboutToShow, this, [select] { select(0, kMfPopup, 1); });
    QObject::connect(m, &QMenu::hovered, this, [select](QAction* a) {
      if (a->menu()) select(0, kMfPopup, 1);
      else select(a->data().toInt(), 0, 1);
    });
    QObject::connect(m, &QMenu::aboutToHide, this, [this, select] {
      // Closed once no menu of the bar stays open.
      QMetaObject::invokeMethod(this, [this, select] {
        for (QMenu* other : menuBar()->findChildren<QMenu*>())
          if (other->isVisible()) return;
        select(0, 0xFFFF, 0);
      }, Qt::QueuedConnection);
    });
  }
}

bool Frame::event(QEvent* e) {
  if (e->type() == QEvent::Show) applyStartMenus();
  // The status line is the program's (help contexts, the editor's texts):
  // the empty tips of the menu items and buttons under the mouse would
  // blank it.
  if (e->type() == QEvent::StatusTip) return true;
  if (e->type() == kit::kWindowMessageEvent) {
    auto* m = static_cast<kit::WindowMessageEvent*>(e);
    m->result = wndProc(m->msg, m->wParam, m->lParam);
    return true;
  }
  return QMainWindow::event(e);
}

void Frame::paintEvent(QPaintEvent* e) {
  QMainWindow::paintEvent(e);
  if (firstPaint) {
    firstPaint = false;
    if (openPending) QMetaObject::invokeMethod(this, [this] { onCommand(201); }, Qt::QueuedConnection);
    if (!tooLongName.empty())
      QMetaObject::invokeMethod(this, [this] {
        const std::string name = std::move(tooLongName);
        tooLongName.clear();
        shell::msg_BoxWithString(520, name, 0);
      }, Qt::QueuedConnection);
  }
}

void Frame::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void Frame::dropEvent(QDropEvent* e) {
  const auto urls = e->mimeData()->urls();
  if (!urls.isEmpty() && urls.first().isLocalFile()) dropFile(urls.first().toLocalFile().toStdString());
  e->acceptProposedAction();
}

int Frame::onClose() {
  if (app().online) {
    // The display timer holds while the question is open; every sheet is
    // drawn anew after it.
    quitQuestionOpen = true;
    const int answer = app_Message(40006, ui::MB_YESNO);
    quitQuestionOpen = false;
    redrawAll();
    if (answer != ui::IDYES) return 0;
    onCommand(262);
  }
  if (!askThreads()) return 0;
  return askSaveChanges() ? 1 : 0;
}

bool Frame::onEndSession() {
  if (shutDownDone) return true;
  if (!onClose()) return false;
  shutDown();
  return true;
}

void Frame::closeEvent(QCloseEvent* e) {
  if (shutDownDone) {
    e->accept();
    return;
  }
  // A close that comes while an editor handler's prompt is open (a message
  // of another program, the end of the session: its modal loop runs it) must
  // not take the sheets and the project away beneath that handler: the
  // prompt ends as with Cancel, and the frame closes once the handler returned.
  if (dispatcher.busy()) {
    e->ignore();
    closePending = true;
    endModalPrompt();
    QTimer::singleShot(20, this, [this] { close(); });
    return;
  }
  closePending = false;
  if (!onClose()) {
    e->ignore();
    return;
  }
  shutDown();
  e->accept();
}

void Frame::shutDown() {
  if (shutDownDone) return;
  shutDownDone = true;
  // No subprogram stays chosen in the insert box; every worksheet goes
  // (which also takes the insert box away with its attributes kept).
  shell::ins_SelectSubprogramName(nullptr);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  for (Worksheet* w : worksheets()) delete w;
  helpContext = 602;
  shell::ins_CreateOrDestroy(false);
  srv::kc::CommOff();
  app().online = false;
  // The frame placement.
  ObelWindowPlacement pl{};
  pl.length = sizeof pl;
  pl.showCmd = isMaximized() ? 3 : 1;
  const QRect g = geometry();
  pl.rcNormalPosition = ObelWindowRect{g.left(), g.top(), g.right() + 1, g.bottom() + 1};
  shell::bind_SetObelStartPosition(&pl);
  // The drawing layer's pens and the pictures of the drag marker.
  disp::gdi_DeletePenCache();
  editor::ws_DragMarkerForget(nullptr);
  // This instance's target files.
  using Getter = int (*)(MStrBuf*);
  const Getter getters[] = {shell::bind_GetPathToProjectZCDForInst, shell::bind_GetPathToProjectErrorForInst,
                            shell::bind_GetPathToDLFForInst, shell::bind_GetPathToMAPForInst};
  for (Getter getter : getters) {
    const std::string p = shell::bind_PathText(getter);
    if (p.empty()) continue;
    app_LogStep("remove " + p);
    plat::path::removeFile(p);  // a file only: a folder or FIFO at the name stays
  }
  const std::string ddf = shell::bind_PathText(shell::bind_GetPathToDDF);
  if (!ddf.empty()) {
    app_LogStep("remove " + ddf);
    plat::path::removeFile(ddf);
  }
  shell::help_Quit(id);
  shell::bind_SB01_DestroyStatusBar();
  shell::bind_SB02_DestroyToolBar();
  shell::bind_SB05_DestroyMacroBar();
  shell::bind_TA01_LogoutByServer(0, id);
  if (recent.anchor >= 0) shell::mru_SaveToIni(recent, app().settingsPath);
  shell::mru_Free(recent);
  shell::bind_SB06_DestroyMenu();
  // The frame's end shuts the picture module down.
  disp::drw_ExitDibModule();
  srv::kc::Close();
  shell::app_CloseHelperProgram();
  QApplication::restoreOverrideCursor();
  // The program's event loop ends. Without one running (a frame of a test)
  // nothing is ended: an exit then would stay pending and end the next
  // modal dialog's loop at once.
  QMetaObject::invokeMethod(qApp, [] {
    if (QThread::currentThread()->loopLevel() > 0) QApplication::exit(0);
  }, Qt::QueuedConnection);
}

} // namespace zapp
