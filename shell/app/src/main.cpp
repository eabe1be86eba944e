// The main program Zerlo: the start checks, the frame with its bars and
// menus, the message loop and the shut-down.
#include "dialogkit/qtkit.h"
#include "display/gdi.h"
#include "display/viewport.h"
#include "editor/editor.h"
#include "editor/hooks.h"
#include "editor/qtclipboard.h"
#include "editor/qtdialoganswers.h"
#include "engine/externs.h"
#include "engine/workers.h"
#include "modelfiles/operands.h"
#include "platform/endpoint.h"
#include "platform/ports.h"
#include "platform/windows.h"
#include "shell/binding.h"
#include "shell/dialogs.h"
#include "shell/fileselect.h"
#include "shell/help.h"
#include "shell/insertbox.h"
#include "shell/menustate.h"
#include "shell/opendialog.h"
#include "shell/printing.h"
#include "shell/services.h"
#include "shell/utilities.h"
#include "zerloapp/blockseam.h"
#include "zerloapp/cmdline.h"
#include "zerloapp/editordispatcher.h"
#include "zerloapp/frame.h"
#include "zerloapp/helpviewer.h"
#include "zerloapp/instances.h"
#include "zerloapp/startkeys.h"
#include "zerloapp/startup.h"
#include "zerloapp/uiscript.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QSessionManager>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::unique_ptr<plat::ipc::Endpoint> g_endpoint;
std::atomic<std::uint32_t> g_frameId{0};

plat::ipc::Answer onInstanceMessage(const plat::ipc::Message& m) {
  // Help asked for in another process of the program (the server's
  // diagnosis window) shows in this program's help window.
  if (auto help = zapp::inst_OnHelpMessage(m)) return *help;
  plat::ipc::Answer a;
  // Only the messages of the instance protocol reach the frame: the query
  // (its four kinds), the stop request and the interface notice. Any other
  // number from a process of the user (a command, a close) is answered 0
  // and goes nowhere.
  if (!zapp::inst_IsProtocolMessage(m.msg, m.wParam, m.lParam)) return a;
  if (m.msg == zapp::kInstanceQuery && m.wParam == 0) {
    a.result = zapp::app().instance;
    return a;
  }
  if (m.msg == zapp::kInstanceQuery && m.wParam == 1) {
    a.text = zapp::inst_ProjectPath();
    a.result = a.text.empty() ? 0 : 1;
    return a;
  }
  const std::uint32_t frame = g_frameId.load();
  if (!frame) return a;
  // Handled on the GUI thread; this thread waits for the answer.
  if (auto r = plat::win::sendMessage(frame, m.msg, m.wParam, m.lParam)) a.result = *r;
  return a;
}

int claimInstance() {
  int n = 0;
  g_endpoint = zapp::app_AssignInstanceNumber(n, onInstanceMessage);
  return n;
}

zapp::Dispatcher* g_dispatcher = nullptr;
QPointer<zapp::Frame> g_frame;
void registerClipboard() {
  if (g_dispatcher) g_dispatcher->clipRegisterFormat();
}

int screenSize(int* w, int* h) {
  QScreen* s = QGuiApplication::primaryScreen();
  if (!s || !w || !h) return 0;
  *w = s->geometry().width();
  *h = s->geometry().height();
  return 1;
}

// SIGTERM, SIGHUP and SIGINT end the program as a close does, without its
// questions: the handler only writes to a pipe that the GUI thread watches.
int g_signalPipe[2] = {-1, -1};
void onEndSignal(int) {
  const char c = 1;
  const ssize_t n = write(g_signalPipe[1], &c, 1);
  (void)n;
}
void watchEndSignals(zapp::Frame& frame) {
  if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &frame);
  QObject::connect(notifier, &QSocketNotifier::activated, &frame, [&frame] {
    char buf[16];
    while (read(g_signalPipe[0], buf, sizeof buf) > 0) {
    }
    std::fprintf(stderr, "Zerlo: ended by a signal\n");
    frame.shutDown();
  });
  struct sigaction sa {};
  sa.sa_handler = onEndSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &sa, nullptr);
}

// Qt keeps runtime files of its own in XDG_RUNTIME_DIR and says so at every
// start when it is not set: it gets the program's runtime folder (made 0700
// for this user when missing). ZERLO_RUNTIME_DIR names that folder first, so
// that the programs started from here still meet in the same place.
void giveQtTheRuntimeFolder() {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) return;
  const std::string dir = plat::ipc::runtimeDir();
  if (dir.empty()) return;   // the start says what is wrong with the folder
  setenv("ZERLO_RUNTIME_DIR", dir.c_str(), 0);
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

} // namespace

int main(int argc, char** argv) {
  // The programs started from here (the message window among them) learn
  // whose end is theirs.
  setenv("ZERLO_MESSAGES_OWNER", std::to_string(getpid()).c_str(), 1);
  giveQtTheRuntimeFolder();
  QApplication qa(argc, argv);
  // The help pages open in the program's own help window, which the frame
  // closes when it closes.
  zapp::HelpViewer helpViewer;
  zapp::UiScript script;
  const char* scriptPath = std::getenv("ZERLO_UI_SCRIPT");
  if (scriptPath && *scriptPath) {
    std::string error;
    if (!zapp::ui_ReadScript(scriptPath, script, error)) {
      std::fprintf(stderr, "Zerlo: %s\n", error.c_str());
      return 2;
    }
    // The script's 'helpwindow' shows the help as the program does without one.
    script.helpWindow = [&helpViewer](const plat::ui::HelpRequest& r, std::string& shown) {
      const zapp::HelpShown s = zapp::help_ShowInWindow(helpViewer, r);
      shown = s.text;
      return s.page;
    };
    zapp::ui_InstallScriptSink(script);
    zapp::app_SetStepLog([&script](const std::string& line) { zapp::ui_Log(script, line); });
    QTimer::singleShot(script.deadlineMs, [] {
      std::fprintf(stderr, "Zerlo: the UI script ran past its deadline\n");
      std::_Exit(3);
    });
  } else {
    auto sink = std::make_shared<zapp::HelpSink>(helpViewer);
    // F1 in the program's message boxes opens the page of the box's context.
    sink->boxHelp = [] { shell::help_ShowContext(); };
    plat::ui::setSink(sink);
  }
  // The settings and libraries belong to the directory of this program file.
  shell::setProgramDir(shell::programDir());
  shell::setScreenSizeProvider(screenSize);
  shell::installDialogServices();

  // The editor: the system clipboard for its scripts, its start-up, and the
  // engine's extern threads switched on through its hooks.
  editor::QtClipboard clipboard;
  editor::clip_SetPort(&clipboard);
  // The dialogs answered Cancel: a block whose parameters are refused at its placement is not placed.
  editor::QtDialogAnswers dialogAnswers;
  zapp::EditorDispatcher dispatcher;
  dispatcher.printTemplate = &shell::prn_TemplateContext();
  g_dispatcher = &dispatcher;
  if (int rc = zapp::app_StartChecks(claimInstance, registerClipboard)) {
    g_endpoint.reset();
    editor::clip_SetPort(nullptr);
    return rc;
  }
  plat::io::setToneOut(plat::io::makeSpeakerTone());
  // Worker threads of block code: the library paths, and their redraws
  // posted to the windows.
  engine::WorkerHooks workerHooks;
  workerHooks.libraryPaths = zapp::app_LibraryDirs;
  workerHooks.programDir = shell::programDir();
  workerHooks.postRedraw = [] {
    if (g_frame) QMetaObject::invokeMethod(g_frame, [] {
      if (g_frame) for (zapp::Worksheet* w : g_frame->worksheets()) g_frame->sendEngineEvent(w, editor::kMsgSimTick, 0);
    }, Qt::QueuedConnection);
  };
  workerHooks.beep = [] { QApplication::beep(); };
  engine::th_SetHooks(workerHooks);
  engine::dl_PreloadBlockDialogs();
  // The extern bitmap functions start with an empty list, the operand
  // table and the open-window table empty, the tool directories cached.
  engine::xt_FreeExternBitmaps();
  modelfiles::va_ClearAll();
  shell::wnd_ClearWindowTable();
  shell::path_CacheToolDirs();
  dispatcher.mainInit();
  engine::xt_EnableThreads();
  zapp::AppState& st = zapp::app();
  disp::gdi_SetZoom(&st.settings.zoom);

  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  // A relative name means one in the folder the user started the program from.
  const std::string startDir = [] {
    std::error_code ec;
    const std::filesystem::path d = std::filesystem::current_path(ec);
    return ec ? std::string() : d.string();
  }();
  const zapp::CommandLine cl = zapp::app_ParseCommandLineIn(commandLine, startDir);

  // The start screen; the frame fills its slot once it exists.
  static std::uint32_t slotStorage = 0;
  std::uint32_t* slot = &slotStorage;
  const bool startScreen = zapp::app_ShowStartBitmap(2000, slot);

  shell::bind_SB06_CreateMenu();
  zapp::Frame frame(dispatcher);
  g_frame = &frame;
  zapp::FrameBlockEditor blockEditor(frame);
  shell::setBlockEditor(&blockEditor);
  frame.id = g_endpoint->id();
  kit::attachOwner(frame.id, &frame);
  // The file selectors of the engine's forms and lists (a record gate's
  // file, a parameter list) ask in the program's file dialog over the frame;
  // without it they answered "no file" without showing anything.
  shell::installQtOpenDialog(&frame);
  shell::installDialogHelpKey();
  // The selection of a library to remove (211) asks in the program's dialogs.
  shell::installQtSelectionDialogs(true);
  frame.messageLine = [](const std::string& line) {
    shell::bind_AppendMsgLine(line.c_str());
    std::fprintf(stderr, "Zerlo: %s\n", line.c_str());
  };
  if (cl.tooLong) {
    frame.messageLine("The name on the command line is too long: " + cl.name);
    frame.tooLongName = cl.name;
  }
  if (cl.openPending) shell::fsel_SetPendingOpen(cl.name);
  frame.openPending = cl.openPending;
  frame.openedByName = cl.openPending;

  ObelRect r{};
  std::int32_t show = 1;
  if (shell::bind_GetObelStartPosition(&r, &show) && r.width > 100 && r.height > 100)
    frame.setGeometry(r.left, r.top, r.width, r.height);
  else
    frame.resize(1024, 720);
  {
    // The bars are made under the start's help context; once they exist,
    // the context of a program without a project shows in the status line.
    const shell::HelpContextScope starting(620);
    shell::bind_SB01_CreateStatusBar(frame.id);
    // The editor's status texts (the document's title, a shifted sheet) show
    // in the status line's first pane, as the help texts do; the last wins.
    disp::ui_SetStatusSink([](const std::string& text) { shell::bind_SB01_SetStatusBarText(0, text.c_str()); });
    shell::bind_SB02_CreateToolBar(frame.id);
    shell::bind_SB05_CreateMacroBar(frame.id);
  }
  frame.helpContext = 601;
  frame.connectMenuHelp();
  // The recent files go into the File menu before Exit.
  shell::mru_Init(frame.recent);
  shell::mru_LoadFromIni(frame.recent, st.settingsPath, 216);
  shell::ins_ReadSettings(&st.settings.insertBox);
  // Options > Language offers the languages whose resources are installed.
  for (int n = 1; n <= 7; ++n)
    if (!zapp::app_LanguageInstalled(n)) shell::bind_SB06_DeleteMenuItem(40020 + n);
  // Without a browser the web-site command leaves the menus.
  shell::app_HasBrowser();
  frame.setTitleFromProject();
  if (scriptPath && *scriptPath) frame.onStarted = [&frame, &script] { zapp::ui_RunSteps(frame, script); };
  g_frameId = frame.id;
  if (startScreen) {
    frame.setEnabled(false);
    qa.installEventFilter(new zapp::StartScreenKeys(frame, [] { return zapp::app_IsStartBitmapShown(); }));
    std::atomic_ref<std::uint32_t>(*slot).store(frame.id);
  } else {
    // A start screen that cannot show would never enable the frame.
    QTimer::singleShot(0, &frame, [&frame] { frame.wndProc(zapp::kWmUser0 + 41, 0, 0); });
  }
  if (show == 3) frame.showMaximized();
  else frame.show();
  watchEndSignals(frame);
  // The end of the desktop session asks what a close asks (the online mode,
  // the workers, the save question); an answer that keeps the program
  // running cancels the end of the session.
  QObject::connect(&qa, &QGuiApplication::commitDataRequest, &frame, [&frame](QSessionManager& manager) {
    if (!manager.allowsInteraction()) return;
    const bool ends = frame.onEndSession();
    manager.release();
    if (!ends) manager.cancel();
  }, Qt::DirectConnection);

  const int rc = qa.exec();
  // The event loop has ended: messages of other instances (a stop request,
  // an interface notice) no longer reach the frame; one already on its way
  // gives up after its time-out, so the endpoint's thread can be joined.
  g_frameId = 0;
  disp::ui_SetStatusSink(nullptr);
  frame.shutDown();
  g_frame = nullptr;
  shell::setBlockEditor(nullptr);
  // The bars and menus the bar library made go before it is unloaded.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  zapp::app_ShutDownUnload();
  dispatcher.clipReset();
  engine::xt_FreeExternBitmaps();
  engine::th_KillAll();
  engine::dl_FreeCache();
  engine::th_SetHooks({});
  dispatcher.shutDown();
  editor::clip_SetPort(nullptr);
  plat::io::setToneOut(nullptr);
  g_frameId = 0;
  g_endpoint.reset();
  shell::uninstallServices();
  shell::setOpenDialog(nullptr);
  shell::installQtSelectionDialogs(false);
  g_dispatcher = nullptr;
  // The sink refers to the help window, which goes with this scope.
  if (!(scriptPath && *scriptPath)) plat::ui::setSink(nullptr);
  return rc;
}
