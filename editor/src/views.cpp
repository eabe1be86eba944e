// New window documents, the shown level's view, the level-1 logic with the
// edit and run views, commits into the template and the subprogram walk.
#include "editor/views.h"

#include "editor/context.h"
#include "editor/documents.h"
#include "editor/editor.h"
#include "editor/gatecmd.h"
#include "editor/rungate.h"
#include "editor/selection.h"
#include "editor/hooks.h"
#include "editor/tables.h"
#include "editor/titles.h"
#include "editor/ws.h"
#include "display/viewport.h"
#include "recorder/trend.h"
#include "engine/timestep.h"
#include "model/editing.h"
#include "model/gatekinds.h"
#include "model/geometry.h"
#include "model/memory.h"
#include "model/services.h"
#include "modelfiles/selection.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

namespace editor {

using model::DocumentRecord;
using model::GateInstance;
using model::GateRecord;
using model::LogicRecord;

bool fn_UserHook(const char*, int) {
  // No user operation is installed: the built-in action always runs.
  return false;
}

std::string fn_GateHookName(const GateRecord* gate) {
  if (!gate) return {};
  if (const LogicRecord* sub = model::subLogic(gate)) return std::string(sub->Name, strnlen(sub->Name, 16));
  if (const model::GateTypeRecord* type = model::subType(gate)) return std::string(type->Name, strnlen(type->Name, 16));
  return std::string(model::gt_KindNameField(gate->Kind), 16);
}

void ws_ClearSelectionState(DocumentRecord& doc) {
  doc.EditView = 0;
  doc.RunView = 0;
  doc.ShowValues = 0;
  doc.ListSwitch2 = 0;
  doc.ListSwitch3 = 0;
  doc.ListSwitch4 = 0;
}

namespace {


// The document's scroll offsets, kept within the sheet by the view (the
// window's scroll range gives the largest offsets); the window follows.
void storeScroll(WorksheetWindowData* window, int x, int y) {
  DocumentRecord* doc = model::CurrentDocument;
  if (!doc) return;
  doc->ScrollX = model::clamp16(x);
  doc->ScrollY = model::clamp16(y);
  if (!window) return;
  doc->MaxScrollX = window->rangeX;
  doc->MaxScrollY = window->rangeY;
  {
    disp::DocumentViewScope view(doc);
    disp::vp_ClampScroll();
  }
  window->scrollX = doc->ScrollX;
  window->scrollY = doc->ScrollY;
  host().setScrollPos(window, window->scrollX, window->scrollY);
}

// The window's scroll position saved as the level's.
void saveLevelScroll(WorksheetWindowData* window, DocumentRecord& doc, int level) {
  if (level < 1 || level > model::kMaxMacroLevel) return;
  doc.LevelScroll[level].X = window ? window->scrollX : doc.ScrollX;
  doc.LevelScroll[level].Y = window ? window->scrollY : doc.ScrollY;
}

void setWord(double* slot, std::uint16_t value) {
  if (slot) std::memcpy(slot, &value, sizeof value);
}

} // namespace

void de_RefreshDocument(WorksheetWindowData* window) {
  DocumentRecord* doc = model::CurrentDocument;
  if (!doc) return;
  int level = ws_ShownLevel(*doc);
  if (level >= 1 && doc->LevelLogics[level] && !doc->ListSwitch4 && !doc->TrendView)
    storeScroll(window, doc->LevelScroll[level].X, doc->LevelScroll[level].Y);
  else
    storeScroll(window, -doc->WorldX, -doc->WorldY);
}

void de_ResetView(DocumentRecord* doc) {
  if (!doc) return;
  disp::DocumentViewScope view(doc);
  disp::vp_ResetView();
  disp::vp_RestoreView();
}

void de_InsertDocFrame(DocumentRecord& doc, LogicRecord* logic) {
  if (!logic || fn_InsertLibraryGate("DocFrame", true, 2000, 2000) != 1) return;
  GateRecord* frame = nullptr;
  int ordinal = 0;
  if (!model::gg_GateAtPoint(logic, 2010 + doc.ScrollX, 2010 + doc.ScrollY, frame, ordinal) || !frame) return;
  // The frame closes the default sheet: its box ends at the sheet's lower
  // right corner (the sheet's top left when the sheet has no size).
  std::int16_t bx, by, bw, bh;
  model::gg_GateBox(frame, bx, by, bw, bh, false);
  std::int16_t x = std::int16_t(std::max(0, int(doc.SheetWidth) - bw));
  std::int16_t y = std::int16_t(std::max(0, int(doc.SheetHeight) - bh));
  model::gg_SnapToGrid(x, y);
  frame->X = x;
  frame->Y = y;
  const int level = ws_ShownLevel(doc);
  if (level >= 1 && doc.LevelLogics[level] == logic) doc.LevelInstances[level] = logic->FirstInstance;
}

namespace {

// Step 1 of choosing the logic of level 1: no level shown, level 1 starting
// at the view's origin.
void clearLevels(DocumentRecord& doc) {
  for (int level = 1; level <= model::kMaxMacroLevel; ++level) {
    doc.LevelLogics[level] = nullptr;
    doc.LevelInstances[level] = nullptr;
  }
  doc.MacroLevel = 0;
  doc.LevelScroll[1] = {std::int16_t(-doc.WorldX), std::int16_t(-doc.WorldY)};
}

// The selector's answer for level 1: 1 an existing logic; 2 a name no logic
// has, which with create becomes a new logic holding a Text gate (and the
// "DocFrame" block when docFrame is set).
bool takeLevelOne(DocumentRecord& doc, int answer, LogicRecord* logic, const char* field, bool create, bool docFrame) {
  if (answer == 2) {
    std::string text = host().languageText(2000);
    if (!create) return false;
    std::string name(field, strnlen(field, 16));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // A subprogram of a loaded library is that library's element: the
    // project gets no second logic of its name.
    for (model::ProjectModule* m = doc.FirstModule ? doc.FirstModule->Next : nullptr; m; m = m->Next)
      for (LogicRecord* l = model::firstLogicOf(m); l; l = l->Next) {
        std::string other(l->Name, strnlen(l->Name, 16));
        while (!other.empty() && other.back() == ' ') other.pop_back();
        if (other.size() == name.size() &&
            std::equal(other.begin(), other.end(), name.begin(), [](char a, char b) {
              return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
            })) {
          model::shell().bind_SW50_CallMBWithID(50054, 0);
          return false;
        }
      }
    logic = model::ge_NewLogic(name.c_str());
    if (!logic) return false;
    // A new logic starts with a Text gate at the top left of the sheet (and
    // the document frame).
    model::EditorServices& services = model::editor();
    const bool quiet = services.suppressTextDialogs;
    services.suppressTextDialogs = true;
    GateRecord* text0 = nullptr;
    const bool made = model::ge_CreateGateAsked(logic, model::kKindText, nullptr, nullptr, 0, 0, text0);
    services.suppressTextDialogs = quiet;
    if (!made) return false;
    // The new logic belongs to the project: closing asks before it is lost.
    ctx().projectChanged = 1;
    doc.MacroLevel = 1;
    doc.LevelLogics[1] = logic;
    doc.LevelInstances[1] = logic->FirstInstance;
    if (docFrame) de_InsertDocFrame(doc, logic);
  } else if (answer != 1 || !logic) {
    return false;
  }
  doc.MacroLevel = 1;
  doc.LevelLogics[1] = logic;
  doc.LevelInstances[1] = logic->FirstInstance;
  return true;
}

} // namespace

bool de_ChooseLevelOneLogic(bool create) {
  DocumentRecord* doc = model::CurrentDocument;
  if (!doc) return false;
  clearLevels(*doc);
  char field[17] = {};
  LogicRecord* logic = nullptr;
  const int answer = modelfiles::ls_FindLogicByName(field, 16, logic, 1);
  return takeLevelOne(*doc, answer, logic, field, create, true);
}

bool de_EnterFaceView() {
  DocumentRecord* doc = model::CurrentDocument;
  if (!doc) return false;
  doc->ListSwitch4 = 1;
  // The logic chosen for the face (the shell's design dialog leaves it as
  // the last chosen name), never a new one.
  const DocumentRecord kept = *doc;
  clearLevels(*doc);
  char field[17] = {};
  LogicRecord* logic = nullptr;
  const int answer = modelfiles::ls_FindLogicByName(field, 16, logic, 3);
  if (!takeLevelOne(*doc, answer, logic, field, false, false)) {
    // Nothing chosen: the levels stay as they were, without the face view.
    std::memcpy(doc->LevelLogics, kept.LevelLogics, sizeof doc->LevelLogics);
    std::memcpy(doc->LevelInstances, kept.LevelInstances, sizeof doc->LevelInstances);
    doc->LevelScroll[1] = kept.LevelScroll[1];
    doc->MacroLevel = kept.MacroLevel;
    doc->ListSwitch4 = 0;
    return false;
  }
  std::string name(logic->Name, strnlen(logic->Name, 16));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  disp::ui_SetStatusText(rec::rs_Title(), name.substr(0, 11));
  hk_OpenFaceEditor(logic);
  return true;
}

bool de_ChooseLevelOneLogicByName(const std::string& name, bool create) {
  DocumentRecord* doc = model::CurrentDocument;
  if (!doc) return false;
  clearLevels(*doc);
  char field[17] = {};
  LogicRecord* logic = nullptr;
  const int answer = modelfiles::ls_FindLogicDirect(name, field, 16, logic, 1);
  return takeLevelOne(*doc, answer, logic, field, create, false);
}

bool de_ClickStepGate(int x, int y) {
  DocumentRecord* doc = model::CurrentDocument;
  if (!doc) return false;
  int level = ws_ShownLevel(*doc);
  LogicRecord* logic = level >= 1 ? doc->LevelLogics[level] : nullptr;
  if (!logic) return false;
  auto isStep = [](const GateRecord* g) { return g->Kind >= model::kKindStep && g->Kind <= model::kKindBranch; };
  GateRecord* clicked = nullptr;
  if (x >= 0) {
    for (GateRecord* g = logic->FirstGate; g && !clicked; g = g->Next) {
      std::int16_t gx, gy, gw, gh;
      model::gg_GateBox(g, gx, gy, gw, gh, false);
      if (x >= gx && x < gx + gw && y >= gy && y < gy + gh) clicked = g;
    }
    if (!clicked || !isStep(clicked)) return false;
  }
  GateRecord* lastStart = nullptr;
  GateInstance* lastStartInstance = nullptr;
  GateInstance* clickedInstance = nullptr;
  GateInstance* in = doc->LevelInstances[level];
  for (GateRecord* g = logic->FirstGate; g; g = g->Next, in = in ? in->Next : nullptr) {
    if (g == clicked) clickedInstance = in;
    if (!isStep(g) || !in) continue;
    if (g->Kind == model::kKindStart) {
      setWord(in->StateValues, 0);
      lastStart = g;
      lastStartInstance = in;
    } else {
      setWord(in->OutputValues, 0);
    }
  }
  GateRecord* active = clicked ? clicked : lastStart;
  GateInstance* activeInstance = clicked ? clickedInstance : lastStartInstance;
  if (!active || !activeInstance) return false;
  setWord(active->Kind == model::kKindStart ? activeInstance->StateValues : activeInstance->OutputValues, 1);
  doc->MarkedGate = active;
  return true;
}

void de_EnterEditView() {
  DocumentRecord* doc = model::CurrentDocument;
  if (!doc) return;
  if (doc->RunView) {
    // The output snapshot of the variable step width goes, and the run of
    // the shown logic's gates ends, with their sub-logics.
    engine::sim_FreeBuffer();
    const int level = ws_ShownLevel(*doc);
    if (LogicRecord* shown = level >= 1 ? doc->LevelLogics[level] : nullptr)
      hk_EndGates(shown->FirstGate, doc->LevelInstances[level], true);
    doc->RunView = 0;
    doc->EditView = 1;
    if (doc->TrendView) {
      // A trend's view goes: the level's own view and scroll bars come back.
      doc->TrendView = 0;
      de_RefreshDocument(ws_WindowOfCurrentDocument());
    }
  }
  if (de_ChooseLevelOneLogic(true)) doc->EditView = 1;
  if (doc->EditView) de_ShowDocTitle();
}

namespace {

// Level 1 of a frame view shows the logic the document showed there (the one
// its window was made from): the selector answers with that name, as it
// answers the name the frame chose for a sheet it opens by name. A document
// that showed none takes the selector's own answer.
bool chooseLevelOneForRun(DocumentRecord& doc) {
  LogicRecord* shown = doc.MacroLevel >= 1 ? doc.LevelLogics[1] : nullptr;
  if (!shown) return de_ChooseLevelOneLogic(false);
  const std::string last = modelfiles::ls_LastChosen(), second = modelfiles::ls_LastChosenSecond();
  const std::uint8_t flag = modelfiles::SelectFlags.flag1;
  modelfiles::ls_SetLastChosen(std::string(shown->Name, strnlen(shown->Name, sizeof shown->Name)));
  modelfiles::SelectFlags.flag1 = 1;
  const bool chosen = de_ChooseLevelOneLogic(false);
  modelfiles::SelectFlags.flag1 = flag;
  modelfiles::ls_SetLastChosen(last, second);
  return chosen;
}

// A logic stepped with a variable width keeps its outputs aside at the start
// of each step (the output snapshot): the snapshot buffer is taken as the
// frame view is entered, and a logic whose buffer cannot be had steps with a
// fixed width (bit 0 of its step flags cleared).
void takeSnapshotBuffer(DocumentRecord& doc) {
  LogicRecord* shown = doc.LevelLogics[1];
  if (!shown || !(shown->StepBlock.stepFlags & 1)) return;
  bool taken = false;
  const std::size_t bytes = std::max<std::size_t>(8, engine::sim_CountBufferSlots(shown));
  void* probe = nullptr;
  model::mm_Allocate(probe, bytes);
  if (probe) {
    model::mm_Deallocate(probe, bytes);
    // The logic the time step will simulate, as its first step takes it.
    if (!doc.SimLogic) {
      doc.SimLogic = shown;
      doc.SimInstances = doc.LevelInstances[1];
    }
    try {
      taken = engine::sim_AllocBuffer(doc);
    } catch (const std::bad_alloc&) {
      taken = false;
    }
  }
  if (!taken) shown->StepBlock.stepFlags = std::uint16_t(shown->StepBlock.stepFlags & ~1u);
}

// Step 2 of entering the frame view, once level 1 was chosen (or not).
bool enterRunViewOf(DocumentRecord& doc, bool chosen) {
  if (chosen) doc.RunView = 1;
  if (!doc.RunView || doc.MacroLevel < 1 || !doc.LevelLogics[1]) {
    doc.RunView = 0;
    return false;
  }
  takeSnapshotBuffer(doc);
  hk_AllocateSheet(&doc);
  doc.EditView = 0;
  de_RefreshAllLevels(nullptr);
  // The sequence starts: its last Start gate is the active step.
  de_ClickStepGate(-1, -1);
  return true;
}

} // namespace

bool de_EnterRunView() {
  DocumentRecord* doc = model::CurrentDocument;
  if (!doc) return false;
  doc->RunView = doc->EditView;
  return enterRunViewOf(*doc, chooseLevelOneForRun(*doc));
}

bool de_EnterRunViewByName(const std::string& name) {
  DocumentRecord* doc = model::CurrentDocument;
  if (!doc) return false;
  doc->RunView = doc->EditView;
  return enterRunViewOf(*doc, de_ChooseLevelOneLogicByName(name, false));
}

bool fn_EnterRunView() {
  DocumentRecord* doc = model::CurrentDocument;
  if (!doc) return false;
  de_ClearSheetMark();
  if (!doc->ProjectLoaded) return false;
  return de_EnterRunView();
}

bool fn_EnterRunViewByName(const std::string& name) {
  DocumentRecord* doc = model::CurrentDocument;
  if (!doc) return false;
  de_ClearSheetMark();
  if (!doc->ProjectLoaded) return false;
  return de_EnterRunViewByName(name);
}

void fn_CommitToTemplate() {
  DocumentRecord* doc = model::CurrentDocument;
  if (!doc || !model::TemplateDocument) return;
  de_ClearSheetMark();
  if (!doc->ProjectLoaded) {
    doc->CopyWork = nullptr;
    return;
  }
  int level = ws_ShownLevel(*doc);
  if (doc->RunView && level > 1) {
    LogicRecord* shown = doc->LevelLogics[level];
    bool ownLogic = false;
    for (LogicRecord* l = doc->FirstLogic; l && !ownLogic; l = l->Next) ownLogic = l == shown;
    if (!ownLogic) {
      model::shell().bind_SW50_CallMBWithID(50054, 0);
      doc->CopyWork = nullptr;
      return;
    }
    doc->ReturnLevel = std::uint16_t(level);
    doc->ReturnLogic = doc->LevelLogics[1];
    doc->LevelLogics[1] = shown;
    doc->LevelInstances[1] = doc->LevelInstances[level];
    doc->MacroLevel = 1;
    doc->LevelReturn = 1;
  }
  de_EnterEditView();
  doc->CopyWork = nullptr;
  if (doc != model::TemplateDocument) doc_CopyWhole(*model::TemplateDocument, *doc);
}

void fn_TemplateFollowsSheet(WorksheetWindowData* window) {
  if (!window || window->kind < 0 || window->kind > 2) return;
  DocumentRecord* doc = window->document;
  DocumentRecord* tmpl = model::TemplateDocument;
  if (!doc || !tmpl || doc == tmpl || doc->MacroLevel < 1 || !doc->LevelLogics[1]) return;
  if (tmpl->MacroLevel == 1 && tmpl->LevelLogics[1] == doc->LevelLogics[1]) return;
  // As opening the sheet committed it: the template shows the sheet's own
  // logic at level 1 (a level the sheet entered below it stays the sheet's).
  tmpl->MacroLevel = 1;
  tmpl->LevelLogics[1] = doc->LevelLogics[1];
  tmpl->LevelInstances[1] = doc->LevelInstances[1];
  tmpl->LevelScroll[1] = doc->LevelScroll[1];
  // The next run takes the logic of level 1, not one an earlier sheet left.
  tmpl->SimLogic = nullptr;
  tmpl->SimInstances = nullptr;
}

namespace {

// New document steps shared by 230, 231 and 232. Showing a logic is no edit:
// the project is marked changed only when a logic had to be made for it.
int newDocument(WorksheetWindowData* window, bool listKind) {
  setEditorState(0);
  host().setCursor(2);
  DocumentRecord* tmpl = model::TemplateDocument;
  if (!tmpl) return 9;
  tmpl->CopyWork = nullptr;
  DocumentRecord* doc = doc_NewWindowDocument(*tmpl);
  if (!doc) return 9;
  model::CurrentDocument = doc;
  ws_ClearSelectionState(*doc);
  if (listKind) {
    doc->TrendView = 0;
    doc->ListSwitch3 = 1;
  } else {
    doc->ListSwitch2 = 1;
  }
  if (window) {
    // The window's previous own document goes with the new one.
    DocumentRecord* old = window->document;
    window->document = doc;
    window->kind = listKind ? kKindSubFromList : kKindSubByName;
    ui_AttachWindow(window);
    if (old && old != tmpl && old != model::PasteDocument && old != doc) {
      doc_FreeWindowDocument(old);
      model::CurrentDocument = doc;
    }
  }
  doc->CopyWork = nullptr;
  fn_CommitToTemplate();
  doc->CopyWork = nullptr;
  doc_CopyWhole(*tmpl, *doc);
  int result = doc->EditView ? 1 : 9;
  model::NewDocument = nullptr;
  if (!window) {
    // Nothing holds the document: the template keeps its settings.
    model::CurrentDocument = tmpl;
    doc_FreeWindowDocument(doc);
  } else {
    de_RefreshDocument(window);
    de_RefreshAllLevels(window);
  }
  return result;
}

} // namespace

int ui_NewDocument(WorksheetWindowData* window, EngineEvent*) { return newDocument(window, false); }
int ui_NewDocument2(WorksheetWindowData* window, EngineEvent*) { return newDocument(window, false); }
int ui_NewDocument3(WorksheetWindowData* window, EngineEvent*) { return newDocument(window, true); }

bool fn_NextSubprogram(WorksheetWindowData* window) {
  DocumentRecord* doc = model::CurrentDocument;
  if (!doc || doc->MacroLevel < 1) return false;
  const int startLevel = ws_ShownLevel(*doc);
  const std::int16_t startX = window ? window->scrollX : doc->ScrollX;
  const std::int16_t startY = window ? window->scrollY : doc->ScrollY;
  int level = startLevel;
  GateRecord* g = doc->LevelLogics[level] ? doc->LevelLogics[level]->FirstGate : nullptr;
  GateInstance* in = doc->LevelInstances[level];
  while (level >= 1) {
    for (; g; g = g->Next, in = in ? in->Next : nullptr) {
      LogicRecord* sub = model::subLogic(g);
      if (!sub || level >= model::kMaxMacroLevel) continue;
      saveLevelScroll(window, *doc, level);
      ++level;
      doc->MacroLevel = std::uint16_t(level);
      doc->LevelInstances[level] = in ? in->Children : nullptr;
      if (doc->LevelLogics[level] != sub) {
        doc->LevelLogics[level] = sub;
        doc->LevelScroll[level] = {std::int16_t(-doc->WorldX), std::int16_t(-doc->WorldY)};
      }
      de_RefreshDocument(window);
      de_RefreshAllLevels(window);
      return true;
    }
    // Nothing left here: climb and go on after the entered instance.
    LogicRecord* left = doc->LevelLogics[level];
    GateInstance* leftInstances = doc->LevelInstances[level];
    --level;
    if (level < 1) break;
    g = doc->LevelLogics[level] ? doc->LevelLogics[level]->FirstGate : nullptr;
    in = doc->LevelInstances[level];
    for (; g; g = g->Next, in = in ? in->Next : nullptr) {
      bool entered = in ? in->Children == leftInstances && model::subLogic(g) == left : model::subLogic(g) == left;
      if (entered) {
        g = g->Next;
        in = in ? in->Next : nullptr;
        break;
      }
    }
  }
  // An empty walk leaves the view where it was.
  doc->MacroLevel = std::uint16_t(startLevel);
  storeScroll(window, startX, startY);
  return false;
}

bool fn_LeaveLevel(WorksheetWindowData* window) {
  DocumentRecord* doc = model::CurrentDocument;
  if (!doc) return false;
  de_ClearSheetMark();
  // Any view that entered a level (a run window, the parameter sheet's Next
  // Subprogram) leaves it again.
  int level = ws_ShownLevel(*doc);
  if (level < 2) return false;
  if (LogicRecord* left = doc->LevelLogics[level]) hk_EndGates(left->FirstGate, doc->LevelInstances[level], false);
  // The level above comes back where it was left, the level left keeps its
  // own scroll position for the next time it is entered.
  de_LeaveMacroLevel(window);
  // The online display watches the level shown: its communication starts anew.
  if (ctx().SimulationOn) host().restartOnlineDisplay();
  return true;
}

void fn_EnterTrend(WorksheetWindowData* window) {
  DocumentRecord* doc = model::CurrentDocument;
  if (!doc) return;
  de_ClearSheetMark();
  if (doc->TrendView || !doc->ProjectLoaded) return;
  de_ResetView(doc);
  doc->TrendView = 1;
  saveLevelScroll(window, *doc, ws_ShownLevel(*doc));
}

void views_RegisterHandlers() {
  ui_RegisterHandler(HandlerId::ui_NewDocument, ui_NewDocument);
  ui_RegisterHandler(HandlerId::ui_NewDocument2, ui_NewDocument2);
  ui_RegisterHandler(HandlerId::ui_NewDocument3, ui_NewDocument3);
}

} // namespace editor
