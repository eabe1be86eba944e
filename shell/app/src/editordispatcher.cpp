// The worksheet editor behind the frame.
#include "zerloapp/editordispatcher.h"
#include "shell/names.h"
#include "shell/windowhost.h"

#include "editor/context.h"
#include "editor/documents.h"
#include "editor/editor.h"
#include "editor/hooks.h"
#include "editor/host.h"
#include "display/gdi.h"
#include "display/view.h"
#include "engine/externs.h"
#include "engine/stepcmd.h"
#include "engine/vm.h"
#include "engine/workers.h"
#include "model/document.h"
#include "model/geometry.h"
#include "model/instances.h"
#include "model/records.h"
#include "modelfiles/project.h"
#include "platform/paths.h"
#include "recorder/recordgate.h"
#include "recorder/trend.h"
#include "recorder/trendsheet.h"
#include "shell/fileselect.h"
#include "shell/utilities.h"
#include "zcdwriter/zcdwriter.h"
#include "zerloapp/enginehooks.h"
#include "zerloapp/startup.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>
#include <memory>
#include <unistd.h>

namespace zapp {

namespace {

bool readable(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// Runs f with the template as the current document and puts the previous one back.
template <class F> auto onTemplate(F f) {
  model::DocumentRecord* previous = model::CurrentDocument;
  model::CurrentDocument = model::TemplateDocument;
  auto r = f();
  if (previous && previous != model::TemplateDocument) model::CurrentDocument = previous;
  return r;
}

// The dispatcher whose editor is running: the editor's save hook is a plain
// function and reaches the open buffer through it.
EditorDispatcher* g_running = nullptr;

// The editor's save of 203 and 207: 203 under the project path, 207 under the
// name the frame's save-as dialog put into the open buffer (the file layer's
// selector would only answer a placeholder name).
// Whether the editor asked for a save (a write was tried), and whether the
// last save it asked for was written.
bool g_saveTried = false;
bool g_lastSaveWritten = false;

bool saveProject(bool saveAs) {
  g_lastSaveWritten = false;
  if (!g_running) return false;
  g_saveTried = true;
  if (!saveAs) g_lastSaveWritten = onTemplate([] { return modelfiles::mdl_SaveProjectFile(0); }) == 1;
  else {
    const std::string name = g_running->openName;
    g_lastSaveWritten = !name.empty() && onTemplate([&] { return modelfiles::mdl_SaveProjectAs(name); }) == 1;
  }
  return g_lastSaveWritten;
}

// The trend windows (kind 5): each draws the curves of its own recorder, not
// the worksheet. The recorder follows the simulated document; the time step
// samples it, and every display step and repaint draws on the window.
std::map<const WorksheetWindowData*, std::unique_ptr<rec::TrendSheet>> g_trends;

// The value files of the trend windows lie in a folder of this process in
// the temporary directory (their names stay short: the file layer reads an
// 8.3 name).
std::string trendFolder() {
  static std::string folder;
  std::error_code exists;
  if (folder.empty() || !std::filesystem::is_directory(folder, exists)) {
    folder.clear();
    // The program's temporary directory, else the system's.
    const char* temp = shell::path_GetTempDir();
    std::error_code ec;
    for (std::string dir : {std::string(temp ? temp : ""), std::filesystem::temp_directory_path(ec).string()}) {
      if (dir.empty()) continue;
      dir = std::filesystem::absolute(dir, ec).string();
      if (dir.back() != '/') dir += '/';
      std::string tmpl = dir + "ztrend-XXXXXX";
      if (::mkdtemp(tmpl.data())) {
        folder = tmpl + "/";
        break;
      }
    }
  }
  return folder;
}

rec::TrendSheet& trendOf(const WorksheetWindowData* window) {
  auto& sheet = g_trends[window];
  if (!sheet) {
    static int serial = 0;
    serial = serial % 9999 + 1;
    sheet = std::make_unique<rec::TrendSheet>(trendFolder() + "TREND" + std::to_string(serial) + ".VAL");
  }
  return *sheet;
}

// A display step asked for the trend windows (their samples of single
// steps are drawn with it) and not yet come.
bool g_trendTickPosted = false;

// After an event that left samples in a trend window (a single step of the
// simulation, which shows no display step of its own), one display step is
// asked for, so that the curves follow every step and not only a repaint.
void askDisplayStepForTrends() {
  if (g_trendTickPosted) return;
  for (const auto& [window, sheet] : g_trends)
    if (sheet && sheet->pendingSamples() > 0) {
      g_trendTickPosted = true;
      editor::host().postToAll(editor::kMsgSimTick, 0);
      return;
    }
}

// Answers the events of a trend window; false leaves the event to the editor.
bool trendEvent(WorksheetWindowData* window, EngineEvent* event, int& answer) {
  answer = 0;
  switch (event->type) {
  case editor::kMsgSimTick: {
    g_trendTickPosted = false;
    rec::TrendSheet& t = trendOf(window);
    t.follow(model::RunDocument ? model::RunDocument : window->document);
    if (disp::gdi_CurrentDevice()) t.drawPending();
    return true;
  }
  case editor::kMsgDestroy:
    g_trends.erase(window);
    return false;   // the editor frees the window's document
  default: {
    // The page, arrow, Home and End keys move the view over the recording:
    // page up/down one window, left/right two divisions, Home to the start,
    // End back to the newest samples, which the view then follows again.
    static const std::pair<int, int> kKeys[] = {{27, -4}, {28, -5}, {31, -6}, {32, -7}, {35, -8}, {36, -9}};
    for (const auto& [offset, code] : kKeys) {
      if (event->type != editor::kMsgUser + offset) continue;
      if (trendOf(window).scroll(code)) editor::host().invalidateAll(window);
      return true;
    }
    return false;
  }
  }
}

// The full redraw of a trend window (1058, which the window asks the editor
// for at every paint): its recorder follows the simulated document, paints
// the window anew and replays what it recorded.
void redrawTrend(WorksheetWindowData* window) {
  if (!window) return;
  rec::TrendSheet& t = trendOf(window);
  t.follow(model::RunDocument ? model::RunDocument : window->document);
  t.activate();
  // The window is laid out in its pixels, whatever the sheets' zoom.
  int w = 0, h = 0;
  rec::tr_WindowPixels(window->clientW, window->clientH, w, h);
  if (disp::gdi_CurrentDevice()) t.paint(w, h);
}

// The last run window (simulation or parameter sheet) that closes ends the
// run of its level-1 logic: the end pass closes the record files (a written
// one takes its own name) and runs the blocks' end procedures, as leaving
// the run view does. While another run window shows the same gates, the run
// goes on there.
void endRunWithLastRunWindow(WorksheetWindowData* closing) {
  if (!closing || (closing->kind != 3 && closing->kind != 4)) return;
  for (WorksheetWindowData* w : editor::ctx().liveWindows)
    if (w && w != closing && (w->kind == 3 || w->kind == 4)) return;
  model::DocumentRecord* doc = closing->document;
  if (!doc || !doc->RunView) return;
  model::LogicRecord* logic = doc->LevelLogics[1];
  if (!logic) return;
  model::DocumentRecord* previous = model::CurrentDocument;
  model::CurrentDocument = doc;
  engine::xt_SetCallReason(0);
  zcd::sim_EndGatesDeep(logic->FirstGate, doc->LevelInstances[1] ? doc->LevelInstances[1] : logic->FirstInstance);
  engine::xt_SetCallReason(1);
  model::CurrentDocument = previous;
}

} // namespace

std::vector<std::string> app_LibraryDirs() {
  std::vector<std::string> dirs;
  for (const char* d = shell::path_GetLibraryDir(0); d && dirs.size() < 64; d = shell::path_GetLibraryDir(1))
    dirs.emplace_back(d);
  shell::path_GetLibraryDir(2);
  return dirs;
}

std::vector<std::string> app_TrendChannels(const WorksheetWindowData* window) {
  std::vector<std::string> lines;
  const auto it = g_trends.find(window);
  if (it == g_trends.end() || !it->second) return lines;
  const rec::Recorder& r = it->second->recorder();
  for (std::size_t n = 0; n < r.channels.size(); ++n) {
    const rec::ChannelRecord& c = *r.channels[n];
    if (!c.logic || !c.gate) continue;
    int ordinal = 0;
    for (const model::GateRecord* g = c.logic->FirstGate; g; g = g->Next) {
      ++ordinal;
      if (g == c.gate) break;
    }
    lines.push_back("channel " + std::to_string(n + 1) + " gate " + std::to_string(ordinal) + " pin " +
                    std::to_string(c.pin));
  }
  return lines;
}

EditorDispatcher::EditorDispatcher() : libraryDirs(app_LibraryDirs) {}
EditorDispatcher::~EditorDispatcher() { shutDown(); }

void EditorDispatcher::mainInit() {
  if (started_) return;
  editor::ui_MainInit();
  // The I/O-label switch the sheets draw by is the settings library's (the
  // option file's byte has no lasting effect).
  editor::ctx().options.ioLabels = app().settings.ioLabel != 0 ? 1 : 0;
  // The option file's worksheet zoom, when one was there.
  if (double z = 1.0; editor::de_OptionZoom(z)) app().settings.zoom = float(z);
  // The version title the status line begins with.
  rec::rs_UnitInitTitle();
  // Record gates choose their files in the program's file dialog.
  rec::vdb_FileChooser() = shell::fsel_ChooseFile;
  // The engine's extern threads behind the editor's thread hooks (the editor
  // resets its hooks at every start).
  editor::engineHooks().xt_EnableThreads = engine::xt_EnableThreads;
  editor::engineHooks().xt_DisableThreads = engine::xt_DisableThreads;
  editor::engineHooks().fn_SaveProject = saveProject;
  editor::engineHooks().tr_RedrawTrend = redrawTrend;
  // The target text writer, the run's end, the parameter forms and lists.
  app_InstallEngineHooks();
  // Block libraries are linked for the interpreter as they are read, so that
  // their blocks run in the simulation and draw their faces and displays.
  previousLinker_ = modelfiles::setModuleLinker(engine::vm_LinkCode);
  disp::currentView().runModuleCode = [](model::GateRecord* g, model::GateInstance* inst, int which) {
    const disp::DrawView& v = disp::currentView();
    return engine::drawGateFace(g, inst, which, v.scrollX, v.scrollY);
  };
  // Record gates show their channels while their files are open.
  disp::currentView().recordValueCount = rec::vdb_ShownValueCount;
  g_running = this;
  started_ = true;
}

void EditorDispatcher::shutDown() {
  if (!started_) return;
  // The interpreter forgets the project's modules, then the code of their
  // compiled block types goes: releasing a document frees only its records.
  engine::vm_ForgetDocument(model::TemplateDocument);
  modelfiles::mdl_FreeDocumentCode(model::TemplateDocument);
  disp::currentView().runModuleCode = nullptr;
  disp::currentView().recordValueCount = nullptr;
  modelfiles::setModuleLinker(previousLinker_);
  previousLinker_ = nullptr;
  g_trends.clear();
  {
    std::error_code ec;
    std::filesystem::remove(trendFolder(), ec);   // only when empty
  }
  rec::vdb_CloseAllRecordFiles();
  editor::ui_MainShutDown();
  editor::engineHooks().tr_RedrawTrend = nullptr;
  app_RemoveEngineHooks();
  if (g_running == this) g_running = nullptr;
  modelfiles::ProjectPath.clear();
  modelfiles::LibraryPath.clear();
  started_ = false;
}

void EditorDispatcher::clipRegisterFormat() { editor::clip_RegisterFormat(); }
void EditorDispatcher::clipReset() { editor::clip_Reset(); }
bool EditorDispatcher::clipNothingToPaste() { return editor::clip_NothingToPaste(); }
int EditorDispatcher::pickAtPoint(int x, int y) { return editor::ui_PickAtPoint(x, y); }
int EditorDispatcher::pickShapeAtPoint(WorksheetWindowData* window, int x, int y) {
  if (!started_ || !window || !window->document) return 2;
  model::DocumentRecord* previous = model::CurrentDocument;
  model::CurrentDocument = window->document;
  const int shape = editor::ui_PickShapeAtPoint(x + window->scrollX, y + window->scrollY);
  model::CurrentDocument = previous;
  return shape;
}
bool EditorDispatcher::renameModule(const std::string& from, const std::string& to) {
  return started_ && editor::ui_RenameModule(from, to);
}

std::string EditorDispatcher::projectPath() {
  const model::DocumentRecord* t = model::TemplateDocument;
  return t && t->ProjectLoaded ? modelfiles::ProjectPath : std::string();
}

bool EditorDispatcher::projectChanged() { return started_ && editor::ui_ProjectChanged() != 0; }

bool EditorDispatcher::projectHasModule(const std::string& name) {
  // The project's modules are the template document's.
  model::DocumentRecord* t = model::TemplateDocument;
  if (!t) return false;
  model::DocumentRecord* previous = model::CurrentDocument;
  model::CurrentDocument = t;
  const bool found = shell::mod_ModuleExists(name.c_str()) != 0;
  model::CurrentDocument = previous;
  return found;
}

bool EditorDispatcher::ensureStandardLibrary() {
  if (!started_ || !model::TemplateDocument) return false;
  if (projectHasModule(kStandardLibrary)) return true;
  std::string found;
  for (const std::string& dir : libraryDirs ? libraryDirs() : std::vector<std::string>{}) {
    const std::string p = plat::path::resolveExisting(plat::path::join(dir, kStandardLibraryFile));
    if (!p.empty() && readable(p)) {
      found = p;
      break;
    }
  }
  if (found.empty() && readable(std::string("./") + kStandardLibraryFile)) found = std::string("./") + kStandardLibraryFile;
  if (found.empty()) return false;
  // The library comes with every opening and is looked for again at the next
  // one: taking it in is part of opening, not an edit, so the project keeps
  // its changed mark as it is (the editor's 208 is the user's own Load
  // Library, which does mark it). The loader's library selection takes the
  // file found instead of asking.
  shell::fsel_SetPresetLibrary(found.c_str());
  onTemplate([&] { return modelfiles::mdl_LoadProjectFile(0); });
  shell::fsel_SetPresetLibrary(nullptr);
  linkProject();
  return projectHasModule(kStandardLibrary);
}

void EditorDispatcher::linkProject() {
  model::DocumentRecord* t = model::TemplateDocument;
  if (!t || !t->ProjectLoaded) return;
  std::string why;
  // A module the linker refuses runs nothing; the project stays usable.
  if (!engine::linkDocument(*t, &why)) std::fprintf(stderr, "Zerlo: %s\n", why.c_str());
}

int EditorDispatcher::command(EngineEvent* event) {
  switch (event->code) {
  case 201: {
    // The editor asks the file layer for the project; the open buffer answers.
    shell::fsel_SetPendingOpen(openName);
    const int answer = editor::ui_Dispatch(nullptr, event);
    // The file layer knows the file by the selector's placeholder name; the
    // project is the file of the open buffer.
    if (answer == 0) linkProject();
    if (answer == 0 && !openName.empty()) {
      std::error_code ec;
      const std::filesystem::path full = std::filesystem::absolute(openName, ec);
      modelfiles::ProjectPath = ec ? openName : full.lexically_normal().string();
    }
    return answer;
  }
  case 203: case 207: {
    // The editor saves through saveProject (and keeps the project marked as
    // changed unless the file was written): 0 written, 1 a write that
    // failed, 9 when the editor took the command without trying one.
    g_saveTried = g_lastSaveWritten = false;
    editor::ui_Dispatch(nullptr, event);
    if (!g_saveTried) return kAnswerRefused;
    return g_lastSaveWritten ? kAnswerDone : kAnswerSaveFailed;
  }
  case 204: {
    // The record files of the project's gates close before their gates go.
    rec::vdb_CloseAllRecordFiles();
    const int answer = editor::ui_Dispatch(nullptr, event);
    // The project goes with the editor's documents; the editor starts afresh,
    // keeping the options read from the directory that was current at start-up.
    const auto options = editor::ctx().options;
    const std::string optionDirectory = editor::ctx().optionDirectory;
    shutDown();
    mainInit();
    editor::ctx().options = options;
    editor::ctx().optionDirectory = optionDirectory;
    return answer;
  }
  default:
    return editor::ui_Dispatch(nullptr, event);
  }
}

namespace {

// Whether an event is one by which the user edits a sheet: a mouse or key
// event, or an editing command, on an editing sheet or the face editor.
bool editingEvent(const WorksheetWindowData* window, const EngineEvent& e) {
  if (!window || !(window->kind <= 2 || window->kind == 6)) return false;
  switch (e.type) {
  case editor::kMsgKeyDown: case editor::kMsgChar: case editor::kMsgMouseMove: case editor::kMsgLButtonDown:
  case editor::kMsgLButtonUp: case editor::kMsgLButtonDblClk: case editor::kMsgRButtonDown:
  case editor::kMsgRButtonUp:
    return true;
  case editor::kMsgCommand:
    // The edit tools and gate commands, Undo, Cut, Paste and Delete; Copy
    // only reads the sheet.
    return (e.code >= 237 && e.code <= 248) || e.code == 256 || e.code == 372 || e.code == 374 || e.code == 375;
  default:
    return false;
  }
}

// Whether a right press lay on a gate of the window's shown logic: it opens
// the gate's text or parameter dialog, whose answers change the gate.
bool pressOnGate(const WorksheetWindowData* window, const EngineEvent& e) {
  if (!window || !window->document) return false;
  const model::DocumentRecord& d = *window->document;
  if (d.MacroLevel < 1 || d.MacroLevel > model::kMaxMacroLevel) return false;
  const model::LogicRecord* logic = d.LevelLogics[d.MacroLevel];
  model::GateRecord* gate = nullptr;
  int ordinal = 0;
  return logic && model::gg_GateAtPointSimple(logic, e.x + d.ScrollX, e.y + d.ScrollY, gate, ordinal) && gate;
}

bool rightPressOnGate(const WorksheetWindowData* window, const EngineEvent& e) {
  return e.type == editor::kMsgRButtonDown && pressOnGate(window, e);
}

// A left press on a gate of a run sheet (simulation or parameter sheet),
// which opens the gate's parameter dialog.
bool runSheetPress(const WorksheetWindowData* window, const EngineEvent& e) {
  return window && (window->kind == 3 || window->kind == 4) && e.type == editor::kMsgLButtonDown &&
         pressOnGate(window, e);
}

// The parameters of the project's own gates as a save writes them: the
// gates' extra values and those of their instances (bit patterns, so that
// a NaN compares as itself). The block libraries' variables, which running
// blocks and their dialogs use as they go, are left out.
void addInstanceParameters(const model::GateInstance* i, std::vector<std::uint64_t>& out) {
  for (; i; i = i->Next) {
    for (std::uint16_t k = 0; i->ExtraValues && k < i->ExtraSlotCount; ++k) {
      std::uint64_t bits = 0;
      std::memcpy(&bits, &i->ExtraValues[k], sizeof bits);
      out.push_back(bits);
    }
    addInstanceParameters(i->Children, out);
  }
}
std::vector<std::uint64_t> gateParameters(const WorksheetWindowData* window) {
  std::vector<std::uint64_t> out;
  if (!window->document) return out;
  for (model::ProjectModule* m = window->document->FirstModule; m; m = m->Next) {
    if (model::isCompiled(m)) continue;
    for (model::LogicRecord* l = model::firstLogicOf(m); l; l = l->Next) {
      for (model::GateRecord* g = l->FirstGate; g; g = g->Next)
        for (std::uint16_t k = 0; g->Extra && k < g->ExtraCount; ++k) {
          std::uint64_t bits = 0;
          std::memcpy(&bits, &g->Extra[k], sizeof bits);
          out.push_back(bits);
        }
      addInstanceParameters(l->FirstInstance, out);
    }
  }
  return out;
}

// What the project file would hold if the window's project were saved now,
// but for the gates' marks: marking gates (a Ctrl-click, a selection that
// was not moved) is no change of the project.
std::vector<std::uint8_t> savedImage(const WorksheetWindowData* window) {
  if (!window->document) return {};
  struct Marks {
    model::GateRecord* gate;
    std::uint16_t selected, held;
  };
  std::vector<Marks> marks;
  for (model::ProjectModule* m = window->document->FirstModule; m; m = m->Next) {
    if (model::isCompiled(m)) continue;
    for (model::LogicRecord* l = model::firstLogicOf(m); l; l = l->Next)
      for (model::GateRecord* g = l->FirstGate; g; g = g->Next) {
        marks.push_back({g, g->Selected, g->HeldSelected});
        g->Selected = g->HeldSelected = 0;
      }
  }
  std::vector<std::uint8_t> image = modelfiles::mdl_EncodeProject(*window->document);
  for (const Marks& k : marks) {
    k.gate->Selected = k.selected;
    k.gate->HeldSelected = k.held;
  }
  return image;
}

// A mouse gesture on a sheet (a press, the moves and releases that follow,
// a double-click) changes the project only when what a save would write
// differs from what it was before the gesture began: a gate pressed and let
// go where it was, or double-clicked, changes nothing. Kept only while the
// project is not yet marked changed.
struct Gesture {
  bool open = false;
  bool seemsChanged = false;
  std::vector<std::uint8_t> before;
};
Gesture g_gesture;

bool mouseButton(const EngineEvent& e) {
  return e.type == editor::kMsgLButtonDown || e.type == editor::kMsgLButtonUp ||
         e.type == editor::kMsgLButtonDblClk || e.type == editor::kMsgRButtonDown ||
         e.type == editor::kMsgRButtonUp || e.type == editor::kMsgMouseMove;
}

// The editor states of a gesture in hand: the decision waits for its end.
bool inGesture(std::uint32_t state) {
  return state == 1 || state == 4 || state == 5 || state == 9 || state == 11 || state == 22 || state == 23 ||
         state == 24;
}

} // namespace

// The project is marked changed by what a user's edit leaves behind: gates,
// wires or instances changed (the project's structure count: the pictures of
// blocks, made and dropped again, left out), or an undo copy
// taken, which the editor does before it moves or changes gates, or an undo
// copy put back; and by a right press on a gate whose dialog changed what a
// save would write (a dialog cancelled, or answered as it was, changes
// nothing); and by a press on a block of a run sheet whose parameter dialog
// changed the project's gate parameters. Opening, showing and simulating
// never mark it.
int EditorDispatcher::dispatch(WorksheetWindowData* window, EngineEvent* event) {
  if (!event || !started_) return 0;
  if (runSheetPress(window, *event)) {
    // A press on a block of a run sheet opens the block's parameter dialog:
    // its OK changes the block's parameters, which a save writes.
    const std::vector<std::uint64_t> before = gateParameters(window);
    const int answer = dispatchEvent(window, event);
    if (gateParameters(window) != before) editor::ui_SetProjectChanged(1);
    return answer;
  }
  if (!editingEvent(window, *event)) return dispatchEvent(window, event);
  const std::uint64_t structure = model::projectStructureChanges();
  const model::LogicRecord* undo = window->document ? window->document->UndoLogic : nullptr;
  const bool onGate = rightPressOnGate(window, *event);
  const bool mouse = mouseButton(*event) && editor::ui_ProjectChanged() == 0;
  if (mouse && !g_gesture.open && event->type != editor::kMsgMouseMove) {
    g_gesture = Gesture{true, false, savedImage(window)};
  }
  const std::vector<std::uint8_t> before =
      onGate && !g_gesture.open ? savedImage(window) : std::vector<std::uint8_t>{};
  const int answer = dispatchEvent(window, event);
  const model::LogicRecord* undoNow = window->document ? window->document->UndoLogic : nullptr;
  const bool undone = event->type == editor::kMsgCommand && event->code == 256 && undo;
  bool changed = model::projectStructureChanges() != structure || (undoNow && undoNow != undo) || undone ||
                 (onGate && !g_gesture.open && savedImage(window) != before);
  if (mouse && g_gesture.open) {
    g_gesture.seemsChanged = g_gesture.seemsChanged || changed || onGate;
    if (inGesture(editor::editorState())) return answer;
    changed = g_gesture.seemsChanged && savedImage(window) != g_gesture.before;
    g_gesture = Gesture{};
  } else if (!mouseButton(*event) && !inGesture(editor::editorState())) {
    g_gesture = Gesture{};   // a key or a command ends what a gesture began
  }
  if (changed) editor::ui_SetProjectChanged(1);
  return answer;
}

namespace {

// The zoom of the last paint: a change of it leaves a full repaint pending.
float g_paintedZoom = 1.0f;

// The program state block code asks for through the externs, taken from
// where the program keeps it before block code can run: the interface
// display setting read at start-up or after the settings dialog (62), the
// project's folder and name (78), the view origin of the window (91, and the
// bitmaps are placed by it), the drawing state (92: a full repaint pending
// since the zoom changed, printing, a paint into the sheet's own picture,
// which every worksheet paint is), the open-window table (94: a title used
// more than once; 120: the open worksheets) and the frame's client window (111).
void fillProgramState(engine::ExternProgramState& st, const WorksheetWindowData* window, const EngineEvent& event) {
  st.interfaceDisplay = std::uint8_t(app().settings.kxifMinVis ? 1 : 0);
  const shell::FileState& files = shell::fileState();
  std::string dir = files.projectDir;
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  st.projectDir = dir;
  st.projectName = files.projectFile;
  if (window) {
    st.originX = window->scrollX;
    st.originY = window->scrollY;
  }
  st.printing = disp::currentView().printing;
  st.offscreenRedraw = event.type == editor::kMsgPaint && !st.printing;
  st.repaintPending = disp::gdi_GetZoom() != g_paintedZoom;
  st.multipleUseWindow = shell::wnd_DuplicateTitles();
  st.openWorksheets = std::uint16_t(shell::wnd_CountOpenWorksheets());
  st.clientWindow = double(shell::windowHost().clientWindow());
}

} // namespace

int EditorDispatcher::dispatchEvent(WorksheetWindowData* window, EngineEvent* event) {
  engine::ExternProgramState& st = engine::externState();
  fillProgramState(st, window, *event);
  if (!window && event->type == editor::kMsgCommand) {
    const int answer = command(event);
    askDisplayStepForTrends();
    return answer;
  }
  if (window && window->kind == 5) {
    int answer = 0;
    if (trendEvent(window, event, answer)) return answer;
  }
  if (window && event->type == editor::kMsgDestroy) endRunWithLastRunWindow(window);
  // Block code asks (extern 75) whether it runs for a run window and whether
  // online: the blocks simulate and mark their steps only there. Set for the
  // window of this event, and as it was afterwards.
  const bool runWindow = st.kind3Window, online = st.onlineMode;
  st.kind3Window = window && window->kind == 3 && window != printTemplate;
  st.onlineMode = app().online;
  // The windows block code asks for (externs 109, 110, 112).
  st.targetWindow = double(shell::app_GetActiveTarget());
  st.frameWindow = double(shell::windowHost().frameWindow());
  st.activeWorksheet = window ? double(std::uint32_t(window->id)) : 0.0;
  const int answer = editor::ui_Dispatch(window, event);
  st.kind3Window = runWindow;
  st.onlineMode = online;
  if ((event->type == editor::kMsgPaint || event->type == editor::kMsgTrendRedraw) && !st.printing) {
    g_paintedZoom = disp::gdi_GetZoom();   // the repaint is done
    st.repaintPending = false;
  }
  st.offscreenRedraw = false;
  if (event->type == editor::kMsgSimTick) g_trendTickPosted = false;
  else askDisplayStepForTrends();
  return answer;
}

int EditorDispatcher::dispatchTemplate(WorksheetWindowData* record, EngineEvent* event) {
  if (!event || !started_) return 0;
  if (!record) return dispatch(nullptr, event);
  return editor::ui_Dispatch(record, event);
}

void EditorDispatcher::attachWindow(WorksheetWindowData* window) {
  if (!started_ || !window) return;
  editor::ui_AttachWindow(window);
}

bool EditorDispatcher::busy() { return started_ && editor::ctx().handlerDepth > 0; }

void EditorDispatcher::detachWindow(WorksheetWindowData* window) {
  g_trends.erase(window);
  if (window) std::erase(editor::ctx().liveWindows, window);
}

} // namespace zapp
