// The frame over the real worksheet editor, offscreen: the sample project
// opens into a main sheet with the standard block library beside it, a gate
// is placed by scripted mouse events (a Shift press copies the gate under the
// pointer, the release drops the copy), and the document changes; a project
// without the library anywhere shows 50061; closing frees every block.
#include "editor_frame_fixture.h"
#include "../shell/fixtures.h"
#include "modelfiles/compiled.h"
#include "modelfiles/operands.h"
#include "platform/uisink.h"
#include "shell/binding.h"
#include "shell/help.h"
#include "zerloapp/valuesheet.h"
#include "dialogkit/qtkit.h"
#include "shell/printing.h"
#include <QMdiArea>
#include "editor/clipboard.h"
#include <QTreeWidget>
#include "shell/dialogs.h"
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include "modelfiles/operands.h"
#include "model/gatekinds.h"
#include "shell/utilities.h"
#include "shell/menustate.h"
#include "model/connections.h"
#include "shell/insertbox.h"
#include "editor/editor.h"
#include "engine/externs.h"
#include "model/editing.h"
#include "platform/paths.h"
#include "editor/gatescript.h"
#include "model/geometry.h"

#include <QKeyEvent>
#include <optional>

namespace zapp {
namespace {

TEST_F(EditorFrameTest, SampleOpensAndAScriptedShiftDragPlacesAGate) {
  open(project);
  EXPECT_EQ(dispatcher.projectPath(), project);
  EXPECT_FALSE(dispatcher.projectChanged()) << "opening is no edit";
  ASSERT_FALSE(frame->recent.paths.empty());
  EXPECT_EQ(frame->recent.paths.front(), project) << "the loaded project heads the recent files";
  EXPECT_TRUE(EditorDispatcher::projectHasModule(kStandardLibrary)) << "the standard block library is loaded";
  EXPECT_TRUE(std::find(messages.begin(), messages.end(), 50061) == messages.end());
  ASSERT_EQ(frame->worksheets().size(), 1u);
  Worksheet* w = frame->active();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->data.kind, 1);
  ASSERT_NE(w->data.document, nullptr) << "the window took the document the editor made for it";
  EXPECT_EQ(w->data.clientW, std::int16_t(w->canvas->width() / app().settings.zoom)) << "the visible size follows the window";
  const int before = gateCount();
  ASSERT_GT(before, 0);
  // The first gate of the sample (an AND at 160, 100): a Shift press copies
  // it, the release 200 units to the right drops the copy.
  model::GateRecord* first = shownLogic()->FirstGate;
  const int gx = first->X + 12, gy = first->Y + 12;
  mouse(QEvent::MouseButtonPress, gx, gy, Qt::ShiftModifier);
  EXPECT_EQ(editor::editorState(), 9u) << "the copy is being placed";
  EXPECT_EQ(gateCount(), before + 1);
  mouse(QEvent::MouseMove, gx + 100, gy, Qt::ShiftModifier);
  EXPECT_TRUE(editor::ws_DragMarkerShown(&w->data)) << "the copy's picture follows the mouse";
  mouse(QEvent::MouseButtonRelease, gx + 200, gy, Qt::ShiftModifier);
  EXPECT_FALSE(editor::ws_DragMarkerShown(&w->data)) << "the release takes the picture away";
  EXPECT_EQ(editor::editorState(), 0u);
  ASSERT_EQ(gateCount(), before + 1);
  // The copy lies 200 units to the right of the original.
  bool found = false;
  for (model::GateRecord* g = shownLogic()->FirstGate; g; g = g->Next)
    found |= g != first && g->Kind == first->Kind && g->X == first->X + 200 && g->Y == first->Y;
  EXPECT_TRUE(found);
  EXPECT_TRUE(dispatcher.projectChanged());
  // The picture shows it: the window paints through the editor.
  w->invalidate();
  QApplication::processEvents();
  // Closing the project asks to save it; No closes without saving.
  answers = {7};
  frame->onCommand(204);
  EXPECT_EQ(messages.back(), 40008);
  EXPECT_TRUE(frame->worksheets().empty());
  EXPECT_EQ(dispatcher.projectPath(), "");
  EXPECT_FALSE(dispatcher.projectChanged());
  EXPECT_EQ(model::mm_BytesInUse(), bytesAtStart) << "the closed project left no block behind";
  EXPECT_EQ(editor::engineHooks().xt_EnableThreads, &engine::xt_EnableThreads) << "the editor starts again with its hooks";
}

TEST_F(EditorFrameTest, SaveWritesThePlacedGateAndReopensIt) {
  open(project);
  const int before = gateCount();
  model::GateRecord* first = shownLogic()->FirstGate;
  const int gx = first->X + 12, gy = first->Y + 12;
  mouse(QEvent::MouseButtonPress, gx, gy, Qt::ShiftModifier);
  mouse(QEvent::MouseButtonRelease, gx + 200, gy + 200, Qt::ShiftModifier);
  ASSERT_EQ(gateCount(), before + 1);
  auto bytesOf = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string original = bytesOf(project);
  frame->onCommand(203);
  EXPECT_FALSE(dispatcher.projectChanged());
  // Written once: the backup holds the version before this save.
  EXPECT_EQ(bytesOf(fs::path(project).replace_extension(".MD~")), original);
  frame->onCommand(204);
  EXPECT_TRUE(frame->worksheets().empty());
  open(project);
  EXPECT_EQ(gateCount(), before + 1) << "the saved project holds the new gate";
}

// The operand areas a project's blocks reserved (the target program's
// sequence words) are the project's: closing it, or loading another, starts
// the next without them.
TEST_F(EditorFrameTest, ReservedOperandAreasGoWithTheirProject) {
  open(project);
  modelfiles::va_Reserved(3) = 40;
  frame->onCommand(204);
  EXPECT_EQ(modelfiles::va_Reserved(3), 0) << "closed";
  open(project);
  modelfiles::va_Reserved(3) = 40;
  open(project);
  EXPECT_EQ(modelfiles::va_Reserved(3), 0) << "another loaded";
}

// A save whose write fails (here the project's folder went away) says in
// one box that the file could not be written and why ("File error!" of the
// message table with the file and the reason) and offers the file selector;
// a Save As that fails again does the same. Neither says that the worksheet
// is busy: nothing was refused, a write failed.
TEST_F(EditorFrameTest, AFailedWriteIsReportedAndOffersTheFileSelector) {
  const fs::path folder = dir / "WORK";
  fs::create_directories(folder);
  const fs::path inFolder = folder / "SAMPLE.MDL";
  fs::copy_file(project, inFolder);
  open(inFolder.string());
  const int before = gateCount();
  model::GateRecord* first = shownLogic()->FirstGate;
  mouse(QEvent::MouseButtonPress, first->X + 12, first->Y + 12, Qt::ShiftModifier);
  mouse(QEvent::MouseButtonRelease, first->X + 212, first->Y + 212, Qt::ShiftModifier);
  ASSERT_EQ(gateCount(), before + 1);
  fs::rename(folder, dir / "GONE");
  auto sink = std::make_shared<plat::ui::ScriptedSink>();
  plat::ui::ScopedSink scope(sink);
  std::vector<std::string> boxes;
  // OK to the first offer (the save as fails too), Cancel to the second.
  std::deque<int> offers{plat::ui::IDOK, plat::ui::IDCANCEL};
  app_SetMessageHook([&](int number, const std::string& text, unsigned) {
    boxes.push_back(std::to_string(number) + " " + text);
    if (offers.empty()) return int(plat::ui::IDCANCEL);
    const int a = offers.front();
    offers.pop_front();
    return a;
  });
  std::vector<std::string> offered;
  frame->saveAsDialog = [&](std::string& p) {
    offered.push_back(p);
    p = (dir / "ALSO_GONE" / "SAMPLE.MDL").string();
    return true;
  };
  EXPECT_FALSE(frame->saveProject(false));
  EXPECT_TRUE(sink->shown().empty()) << sink->shown()[0].text;
  ASSERT_EQ(boxes.size(), 2u) << "one box for each failed write";
  for (const std::string& text : boxes) {
    EXPECT_EQ(text.rfind("50037 ", 0), 0u) << text;
    EXPECT_NE(text.find("No such file or directory"), std::string::npos) << text;
    EXPECT_NE(text.find("Save it under another name or in another folder?"), std::string::npos) << text;
    EXPECT_EQ(text.find("busy"), std::string::npos) << text;
  }
  EXPECT_NE(boxes[0].find(inFolder.string()), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[1].find("ALSO_GONE"), std::string::npos) << boxes[1];
  EXPECT_EQ(offered.size(), 1u);
  EXPECT_TRUE(dispatcher.projectChanged()) << "nothing was written";
}

// A press on a gate lifts it; while it follows the mouse its picture is shown
// and the release takes the picture away and drops the gate where it ends.
TEST_F(EditorFrameTest, ALiftedGateFollowsTheMouseWithItsPicture) {
  open(project);
  model::GateRecord* first = shownLogic()->FirstGate;
  const int x0 = first->X, y0 = first->Y;
  const int gx = first->X + 12, gy = first->Y + 12;
  // Moving the mouse and clicking where nothing lies edit nothing.
  mouse(QEvent::MouseMove, 5, 5);
  mouse(QEvent::MouseButtonPress, 5, 5);
  mouse(QEvent::MouseButtonRelease, 5, 5);
  EXPECT_FALSE(dispatcher.projectChanged());
  mouse(QEvent::MouseButtonPress, gx, gy);
  mouse(QEvent::MouseMove, gx + 40, gy + 20);
  const bool shown = editor::ws_DragMarkerShown(&frame->active()->data);
  mouse(QEvent::MouseMove, gx + 80, gy + 40);
  mouse(QEvent::MouseButtonRelease, gx + 80, gy + 40);
  EXPECT_FALSE(editor::ws_DragMarkerShown(&frame->active()->data)) << "the release takes the picture away";
  EXPECT_TRUE(first->X != x0 || first->Y != y0) << "the gate was dropped where the mouse ended";
  EXPECT_TRUE(shown) << "the lifted gate's picture follows the mouse";
  EXPECT_TRUE(dispatcher.projectChanged()) << "a moved gate is an edit";
  // Undo is one as well.
  editor::ctx().projectChanged = 0;
  frame->onCommand(256);
  EXPECT_EQ(first->X, x0);
  EXPECT_TRUE(dispatcher.projectChanged()) << "undo changes the project back";
}

// A right press on a gate opens its dialog, which may change it: the project
// is marked only when it did (an AND asks nothing); a right press where
// nothing lies does not mark it either.
TEST_F(EditorFrameTest, RightPressOnAGateMarksTheProjectOnlyWhenItsDialogChangedIt) {
  open(project);
  Worksheet* w = frame->active();
  ASSERT_NE(w, nullptr);
  auto rightPress = [&](int x, int y) {
    const float z = app().settings.zoom;
    const QPointF at((x - w->data.scrollX) * z, (y - w->data.scrollY) * z);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::RightButton) : Qt::NoButton;
      QMouseEvent e(type, at, w->canvas->mapToGlobal(at), Qt::RightButton, held, Qt::NoModifier);
      QApplication::sendEvent(w->canvas, &e);
    }
  };
  rightPress(5, 5);
  EXPECT_FALSE(dispatcher.projectChanged());
  model::GateRecord* first = shownLogic()->FirstGate;
  ASSERT_EQ(first->Kind, model::kKindAnd);
  rightPress(first->X + 12, first->Y + 12);
  EXPECT_FALSE(dispatcher.projectChanged());
}

// The edit-mode commands hand the editor the mode's table: the delete tool
// (247) removes the gate under a press, 246 brings the ordinary mode back.
TEST_F(EditorFrameTest, EditModeCommandsSwitchTheEditorsTool) {
  open(project);
  ASSERT_NE(frame->active(), nullptr);
  EXPECT_EQ(editor::ui_CurrentToolMode(), 3);
  const int before = gateCount();
  model::GateRecord* first = shownLogic()->FirstGate;
  const int gx = first->X + 12, gy = first->Y + 12;
  frame->onCommand(247);
  EXPECT_EQ(editor::ui_CurrentToolMode(), 4);
  EXPECT_EQ(frame->active()->data.editMode, 2);
  EXPECT_FALSE(dispatcher.projectChanged()) << "choosing a tool is no edit";
  mouse(QEvent::MouseButtonPress, gx, gy);
  mouse(QEvent::MouseButtonRelease, gx, gy);
  EXPECT_EQ(gateCount(), before - 1);
  EXPECT_TRUE(dispatcher.projectChanged()) << "a deleted gate is an edit";
  frame->onCommand(246);
  EXPECT_EQ(editor::ui_CurrentToolMode(), 3);
  EXPECT_EQ(editor::editorState(), 0u);
}

// With the wiring tool (edit mode 4), Ctrl shows over a connection which
// segment a press takes: 17 on a vertical segment, 18 on another, 2 off
// connections; letting Ctrl go brings the tool's pointer (31) back.
TEST_F(EditorFrameTest, CtrlOverAConnectionShowsItsSegmentShape) {
  open(project);
  Worksheet* w = frame->active();
  ASSERT_NE(w, nullptr);
  frame->onCommand(244);
  ASSERT_EQ(editor::ui_CurrentToolMode(), 7);
  EXPECT_EQ(w->shape(), 31);
  // A routed wire from the first AND (160,100) to the EXOR (340,160): its
  // vertical segment at x 250, its horizontal ones at y 110 and 170.
  model::GateRecord* from = shownLogic()->FirstGate;
  model::GateRecord* to = from->Next->Next;
  ASSERT_EQ(to->X, 340);
  const int route[][2] = {{200, 110}, {250, 110}, {250, 170}, {340, 170}};
  model::WirePoint* head = nullptr;
  model::WirePoint** tail = &head;
  for (const auto& pt : route) {
    ASSERT_TRUE(model::mm_New(*tail));
    (*tail)->X = std::int16_t(pt[0]);
    (*tail)->Y = std::int16_t(pt[1]);
    tail = &(*tail)->Next;
  }
  model::DocumentRecord* previous = model::CurrentDocument;
  model::CurrentDocument = w->data.document;
  ASSERT_TRUE(model::ge_ConnectGates(shownLogic(), to, 1, from, 1, nullptr, head));
  model::CurrentDocument = previous;
  const std::optional<std::pair<int, int>> vertical{{250, 140}}, horizontal{{225, 110}};
  auto key = [&](QEvent::Type type) {
    QKeyEvent e(type, Qt::Key_Control, type == QEvent::KeyPress ? Qt::ControlModifier : Qt::NoModifier);
    QApplication::sendEvent(w->canvas, &e);
  };
  const struct { int x, y, shape; } cases[] = {
      {vertical->first, vertical->second, 17},
      {horizontal->first, horizontal->second, 18},
      {5, 5, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shape);
    mouse(QEvent::MouseMove, c.x, c.y, Qt::NoModifier);
    key(QEvent::KeyPress);
    EXPECT_EQ(w->shape(), c.shape);
    key(QEvent::KeyRelease);
    EXPECT_EQ(w->shape(), 31);
  }
  // In the ordinary edit mode Ctrl changes nothing.
  frame->onCommand(246);
  mouse(QEvent::MouseMove, vertical->first, vertical->second, Qt::NoModifier);
  const int shown = w->shape();
  key(QEvent::KeyPress);
  EXPECT_EQ(w->shape(), shown);
  key(QEvent::KeyRelease);
  EXPECT_EQ(w->shape(), shown);
}

// Ctrl+F1 over a gate opens the help page of its block (by key word); over
// the empty sheet nothing opens.
// The tool library of the shell's fixtures bound: help pages open through it.
void bindFixtureToolLibrary() {
  const std::string fixtures = shelltest::fixtureDir("good");
  shell::setProgramDir(fixtures);
  shelltest::fixtureClear(fixtures, "OBELTOOL.DLL");
  ASSERT_EQ(shell::bind_LoadObelTool(), 1);
}

// Ctrl+F1 on the sheet, then a key without Ctrl: the application's modifier
// state, which key presses set, is clear again for the tests that follow.
void pressCtrlF1(Worksheet* w) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::ControlModifier);
  QApplication::sendEvent(w->canvas, &press);
  QKeyEvent plain(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier);
  QApplication::sendEvent(w->canvas, &plain);
}

TEST_F(EditorFrameTest, CtrlF1OpensTheHelpOfTheGateUnderThePointer) {
  open(project);
  Worksheet* w = frame->active();
  ASSERT_NE(w, nullptr);
  bindFixtureToolLibrary();
  auto sink = std::make_shared<plat::ui::ScriptedSink>();
  plat::ui::ScopedSink scope(sink);
  auto ctrlF1 = [&] { pressCtrlF1(w); };
  model::GateRecord* first = shownLogic()->FirstGate;   // the sample's AND
  mouse(QEvent::MouseMove, 5, 5, Qt::NoModifier);
  ctrlF1();
  EXPECT_TRUE(sink->helps().empty());
  mouse(QEvent::MouseMove, first->X + 12, first->Y + 12, Qt::NoModifier);
  ctrlF1();
  ASSERT_EQ(sink->helps().size(), 1u);
  EXPECT_TRUE(sink->helps()[0].byKeyword);
  const std::string keyword = sink->helps()[0].keyword, kind = model::gt_KindName(first->Kind);
  ASSERT_GE(keyword.size(), kind.size());
  EXPECT_EQ(keyword.substr(keyword.size() - kind.size()), kind);
  // A subprogram of a library module is looked up by its name; one of the
  // project's own module (named after the project file) has no help page.
  model::CurrentDocument = model::TemplateDocument;
  model::ProjectModule* util = model::doc_AddModule(*model::TemplateDocument, "UTIL.MDN", model::kModuleCurrentSizes);
  model::LogicRecord* valve = model::ge_NewDetachedLogic("VALVE");
  model::LogicRecord* own = model::ge_NewLogic("OWN");
  ASSERT_TRUE(util && valve && own);
  util->List = valve;
  model::GateRecord* call = nullptr;
  model::GateRecord* ownCall = nullptr;
  ASSERT_TRUE(model::ge_CreateGateAsked(shownLogic(), model::kKindCall, valve, nullptr, 400, 300, call));
  ASSERT_TRUE(model::ge_CreateGateAsked(shownLogic(), model::kKindCall, own, nullptr, 400, 500, ownCall));
  mouse(QEvent::MouseMove, call->X + 12, call->Y + 12, Qt::NoModifier);
  ctrlF1();
  ASSERT_EQ(sink->helps().size(), 2u);
  const std::string byName = sink->helps()[1].keyword;
  ASSERT_GE(byName.size(), 5u);
  EXPECT_EQ(byName.substr(byName.size() - 5), "VALVE") << byName;
  mouse(QEvent::MouseMove, ownCall->X + 12, ownCall->Y + 12, Qt::NoModifier);
  ctrlF1();
  EXPECT_EQ(sink->helps().size(), 2u) << "the project's own subprogram";
  shell::bind_UnloadAll();
  shell::setProgramDir("");
  shell::path_ResetCaches();
}

// Load library (208): the project loader's library selector; a cancelled
// selector, or a library the project already holds (40016), leaves the
// project unchanged; a new library is in the project and the project counts
// as changed.
TEST_F(EditorFrameTest, LoadLibraryChangesTheProjectOnlyWhenSomethingLoaded) {
  open(project);
  editor::ctx().projectChanged = 0;   // as after a save
  // Without the standard dialogs library the library selector answers Cancel.
  frame->onCommand(208);
  EXPECT_FALSE(dispatcher.projectChanged());
  // The selector's answers: libraries beside the project.
  ASSERT_TRUE(EditorDispatcher::projectHasModule("EXTERNAL"));
  {
    auto sink = std::make_shared<plat::ui::ScriptedSink>();
    plat::ui::ScopedSink scope(sink);
    shell::fsel_SetPresetLibrary((dir / "EXTERNAL.MCO").string().c_str());
    frame->onCommand(208);
    ASSERT_EQ(sink->shown().size(), 1u);
    EXPECT_EQ(sink->shown()[0].text, "Warning!   Function block library has already been loaded.");
    EXPECT_FALSE(dispatcher.projectChanged());
  }
  modelfiles::McoModule spare;
  spare.name = "SPARE";
  const std::vector<std::uint8_t> bytes = modelfiles::mdl_EncodeCompiledModule(spare);
  std::ofstream(dir / "SPARE.MCO", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           std::streamsize(bytes.size()));
  ASSERT_FALSE(EditorDispatcher::projectHasModule("SPARE"));
  shell::fsel_SetPresetLibrary((dir / "SPARE.MCO").string().c_str());
  frame->onCommand(208);
  EXPECT_TRUE(EditorDispatcher::projectHasModule("SPARE"));
  EXPECT_TRUE(dispatcher.projectChanged());
}

// 242 puts the active worksheet's picture, as shown, on the clipboard
// beside what is there.
TEST_F(EditorFrameTest, CopyWindowPicturePutsTheSheetOnTheClipboard) {
  editor::MemoryClipboard clipboard;
  editor::ClipboardPort* previous = editor::clip_SetPort(&clipboard);
  clipboard.scriptData = "kept";
  open(project);
  Worksheet* sheet = frame->active();
  ASSERT_NE(sheet, nullptr);
  frame->onCommand(242);
  ASSERT_TRUE(clipboard.image.has_value());
  EXPECT_EQ(clipboard.image->width, sheet->canvas->width());
  EXPECT_EQ(clipboard.image->height, sheet->canvas->height());
  EXPECT_EQ(clipboard.scriptData, std::optional<std::string>("kept"));
  editor::clip_SetPort(previous);
}

// 212 asks for the printer over the worksheet that prints: the print
// dialog's owner is that window's handle, which the dialog kit knows.
TEST_F(EditorFrameTest, PrintWorksheetAsksOverTheWorksheet) {
  open(project);
  Worksheet* sheet = frame->active();
  ASSERT_NE(sheet, nullptr);
  shell::Hwnd owner = 0;
  shell::PrintHooks& hooks = shell::printHooks();
  const auto previous = hooks.printSetup;
  hooks.printSetup = [&](shell::Hwnd o, int) -> std::uint32_t {
    owner = o;
    return 0;   // cancelled
  };
  frame->onCommand(212);
  hooks.printSetup = previous;
  ASSERT_NE(owner, 0u);
  EXPECT_EQ(kit::widgetOf(owner), sheet);
}

// The value sheet (267) opens as a kind-7 window under help context 607;
// asked again, the open one comes to the top and no second one opens.
TEST_F(EditorFrameTest, ValueSheetOpensOnce) {
  open(project);
  frame->onCommand(233);
  ASSERT_EQ(countKind(3), 1);
  frame->onCommand(267);
  ASSERT_EQ(countKind(7), 1);
  EXPECT_EQ(frame->active()->data.kind, 7);
  EXPECT_EQ(frame->helpContext, 607);
  EXPECT_EQ(frame->menuState, 12);
  frame->onCommand(233);
  frame->onCommand(267);
  EXPECT_EQ(countKind(7), 1);
  EXPECT_EQ(frame->active()->data.kind, 7);
}

// The value sheet lists the block parameters in use with their designation,
// value and remark; a parameter dialog's OK (and the parameter transfer)
// tells it that values changed, and it shows the new values.
TEST_F(EditorFrameTest, ValueSheetListsTheParametersAndFollowsTheirChanges) {
  open(project);
  std::vector<double> values = {2.5, 7, 1, 0};
  const std::uint32_t base = engine::vm().space().map(values.data(), std::uint32_t(values.size() * 8));
  ASSERT_NE(base, 0u);
  // The simulation sheet's allocation pass runs on a fresh operand table;
  // the parameters are declared in it as block code declares them there.
  frame->onCommand(233);
  struct Slot { unsigned cls, index; const char* name; };
  const Slot entries[] = {{8, 1, "Pump"}, {9, 3, "%%"}, {10, 13, "Valve"}};
  for (std::size_t k = 0; k < std::size(entries); ++k) {
    modelfiles::va_SetUsed(entries[k].cls, entries[k].index, true);
    modelfiles::IoDescriptor* d = modelfiles::va_EnsureDescriptor(entries[k].cls, entries[k].index);
    d->name = entries[k].name;
    d->value = base + std::uint32_t(8 * k);
  }
  frame->onCommand(267);
  Worksheet* sheet = frame->active();
  ASSERT_NE(sheet, nullptr);
  ASSERT_NE(sheet->values, nullptr);
  QTreeWidget* table = sheet->values->table();
  auto row = [&](int r) {
    std::string line;
    for (int c = 0; c < 4; ++c) line += table->topLevelItem(r)->text(c).toStdString() + "|";
    return line;
  };
  ASSERT_EQ(table->topLevelItemCount(), 3);
  EXPECT_EQ(row(0), "PF1|Pump|2.5||");
  EXPECT_EQ(row(1), "PW3||7||");
  EXPECT_EQ(row(2), "B1.5|Valve|1||");
  values[0] = 4.25;
  ASSERT_TRUE(shell::dialogHooks().valueSheetChanged);
  shell::dialogHooks().valueSheetChanged();
  EXPECT_EQ(row(0), "PF1|Pump|4.25||");
  modelfiles::va_ClearAll();
  engine::vm().space().unmap(base);
  sheet->wndProc(kWmUser0 + 16, 0, 0);
  EXPECT_EQ(table->topLevelItemCount(), 0);
}

// A press on the simulation sheet runs the engine's deferred calls; when
// there were any, the value sheet beside it shows the values they changed.
TEST_F(EditorFrameTest, DeferredCallsRunByAPressShowTheirValuesOnTheValueSheet) {
  open(project);
  std::vector<double> values = {2.5};
  const std::uint32_t base = engine::vm().space().map(values.data(), std::uint32_t(values.size() * 8));
  ASSERT_NE(base, 0u);
  frame->onCommand(233);
  Worksheet* simulation = frame->active();
  ASSERT_NE(simulation, nullptr);
  modelfiles::va_SetUsed(8, 1, true);
  modelfiles::IoDescriptor* d = modelfiles::va_EnsureDescriptor(8, 1);
  d->name = "Pump";
  d->value = base;
  frame->onCommand(267);
  Worksheet* sheet = frame->active();
  ASSERT_NE(sheet, nullptr);
  ASSERT_NE(sheet->values, nullptr);
  QTreeWidget* table = sheet->values->table();
  ASSERT_EQ(table->topLevelItemCount(), 1);
  EXPECT_EQ(table->topLevelItem(0)->text(2).toStdString(), "2.5");
  frame->activateSheet(simulation);
  QApplication::processEvents();
  ASSERT_EQ(frame->active(), simulation);
  ASSERT_EQ(frame->menuState, 5);
  ASSERT_TRUE(shell::ui_QueueCallable([&values] { values[0] = 4.25; }));
  mouse(QEvent::MouseButtonPress, 5, 5);
  mouse(QEvent::MouseButtonRelease, 5, 5);
  EXPECT_EQ(values[0], 4.25) << "the deferred call ran";
  EXPECT_EQ(table->topLevelItem(0)->text(2).toStdString(), "4.25");
  modelfiles::va_ClearAll();
  engine::vm().space().unmap(base);
}

// The simulation sheet (233) and the simulation switch (282): the editor runs
// the display on timer 998 of that sheet until switched off.
TEST_F(EditorFrameTest, SimulationRunsOnTheSheetTimer) {
  open(project);
  frame->onCommand(233);
  ASSERT_NE(frame->active(), nullptr);
  ASSERT_EQ(frame->active()->data.kind, 3);
  ASSERT_NE(frame->active()->data.document, nullptr);
  frame->onCommand(282);
  EXPECT_TRUE(app().simulation);
  EXPECT_EQ(frame->menuState, 11);
  EXPECT_EQ(editor::editorState(), 7u);
  EXPECT_EQ(frame->timerWindow, frame->active());
  EXPECT_TRUE(frame->sheetTimer.isActive());
  frame->onSheetTimer();
  QApplication::processEvents();   // the display steps posted to every sheet
  EXPECT_EQ(frame->timerTicks, 1);
  frame->onCommand(282);
  EXPECT_FALSE(app().simulation);
  EXPECT_EQ(editor::editorState(), 0u);
  EXPECT_EQ(frame->timerWindow, nullptr);
  EXPECT_FALSE(frame->sheetTimer.isActive());
}

// The simulation commands of the Simulation menu, through the frame: with the
// simulation on, each next step (512) advances the simulated time and the
// values of the project's gates follow (the flow's timer counts); from time
// zero (320) starts again.
TEST_F(EditorFrameTest, NextStepAdvancesTheSimulation) {
  openDemo();
  frame->onCommand(233);
  ASSERT_NE(frame->active(), nullptr);
  ASSERT_EQ(frame->active()->data.kind, 3);
  model::DocumentRecord* doc = frame->active()->data.document;
  ASSERT_NE(doc, nullptr);
  model::LogicRecord* top = doc->LevelLogics[1];
  ASSERT_NE(top, nullptr);
  // The values of every output of the sheet's gates, in order.
  // The outputs and states of the project's gates (those of called
  // subprograms too), in order.
  auto outputs = [&] {
    std::vector<double> v;
    std::function<void(model::GateInstance*)> walk = [&](model::GateInstance* in) {
      for (; in; in = in->Next) {
        for (int i = 0; i < in->OutputSlotCount; ++i) v.push_back(in->OutputValues[i]);
        for (int i = 0; i < in->StateSlotCount; ++i) v.push_back(in->StateValues[i]);
        walk(in->Children);
      }
    };
    walk(doc->LevelInstances[1]);
    return v;
  };
  frame->onCommand(282);
  ASSERT_TRUE(app().simulation);
  EXPECT_EQ(shell::menu_State(), 11);
  frame->onCommand(320);
  const double zero = top->StepBlock.simTime;
  std::vector<std::vector<double>> seen{outputs()};
  double last = zero;
  for (int step = 0; step < 20; ++step) {
    frame->onCommand(512);
    EXPECT_GT(top->StepBlock.simTime, last) << "step " << step;
    last = top->StepBlock.simTime;
    seen.push_back(outputs());
  }
  bool changed = false;
  for (const auto& v : seen) changed |= v != seen.front();
  EXPECT_TRUE(changed) << "no gate value moved in twenty steps";
  // From time zero again: the time goes back to where the first start put it.
  frame->onCommand(320);
  EXPECT_DOUBLE_EQ(top->StepBlock.simTime, zero);
  // Next subprogram enters the flow the main sheet calls; back to the upper
  // level leaves it.
  ASSERT_EQ(doc->MacroLevel, 1);
  frame->onCommand(513);
  EXPECT_EQ(doc->MacroLevel, 2);
  frame->onCommand(383);
  EXPECT_EQ(doc->MacroLevel, 1);
  frame->onCommand(282);
  EXPECT_FALSE(app().simulation);
}

// The insert box's placement (slot 5) goes through the editor's library gate
// insertion, scr_InsertLibraryGate with the inserter installed there: an item
// of the standard table lands at the window point of the worksheet, and is no
// change of the project. Its size (slot 6) is the gate's rectangle without the
// margins of its texts.
namespace inserted {
std::vector<std::string> calls;
model::GateRecord* record(model::LogicRecord* logic, const std::string& library, const std::string& type, int x,
                          int y, int creation) {
  calls.push_back(library + "/" + type + " " + std::to_string(creation));
  return editor::scr_InsertIntoLogic(logic, library, type, x, y, creation);
}
} // namespace inserted

TEST_F(EditorFrameTest, InsertBoxPlacementGoesThroughTheEditor) {
  open(project);
  Worksheet* w = frame->active();
  ASSERT_NE(w, nullptr);
  FrameBlockEditor seam(*frame);
  const int before = gateCount();
  inserted::calls.clear();
  const editor::LibraryGateInserter previous = editor::scr_SetLibraryGateInserter(&inserted::record);
  auto* gate = static_cast<model::GateRecord*>(seam.insertGate(w->data, "%STD", "Output", 1, 300, 400));
  EXPECT_EQ(seam.insertGate(w->data, "%STD", "NoSuchGate", 0, 300, 400), nullptr);
  editor::scr_SetLibraryGateInserter(previous);
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(inserted::calls, (std::vector<std::string>{"%STD/Output 1", "%STD/NoSuchGate -1"}));
  EXPECT_EQ(gate->Kind, model::kKindOutput);
  EXPECT_EQ(gate->X, 300);
  EXPECT_EQ(gate->Y, 400);
  EXPECT_EQ(gateCount(), before + 1);
  EXPECT_EQ(editor::ui_ProjectChanged(), 0) << "a placed picture is no change of the project";
  int width = 0, height = 0;
  EXPECT_TRUE(seam.gateSize(w->data, gate, width, height));
  std::int16_t x = 0, y = 0, w0 = 0, h0 = 0, w1 = 0, h1 = 0;
  model::gg_GateRect(gate, x, y, w0, h0, false);
  model::gg_GateRect(gate, x, y, w1, h1, true);
  EXPECT_EQ(width, w0);
  EXPECT_EQ(height, h0);
  EXPECT_LT(w0 * h0, w1 * h1) << "the margins of the texts are left out";
  seam.deleteGate(w->data, gate);
  EXPECT_EQ(gateCount(), before);
}

// A project with blocks of the standard library: its library is linked for
// the interpreter as it is read, the worksheet view runs a block's face
// procedure, and closing the project leaves neither links nor code behind.
TEST_F(EditorFrameTest, StandardBlocksAreLinkedAndDrawTheirFaces) {
  const fs::path demo = dir / "DEMOA.MDL";
  fs::copy_file(fs::path(ZERLO_TEST_DATA) / "blocklib" / "demoa.mdl", demo);
  open(demo.string());
  model::DocumentRecord* t = model::TemplateDocument;
  ASSERT_NE(t, nullptr);
  model::ProjectModule* library = nullptr;
  for (model::ProjectModule* m = t->FirstModule; m; m = m->Next)
    if (model::isCompiled(m) && std::string(m->Name, strnlen(m->Name, sizeof m->Name)).rfind("ZRLFB02", 0) == 0)
      library = m;
  ASSERT_NE(library, nullptr);
  EXPECT_TRUE(engine::vm().isLinked(library));
  // The START block of the flow, drawn into a recording device.
  model::GateRecord* start = nullptr;
  for (model::LogicRecord* l = model::firstLogicOf(t->FirstModule); l && !start; l = l->Next)
    for (model::GateRecord* g = l->FirstGate; g && !start; g = g->Next)
      if (const model::GateTypeRecord* ty = model::subType(g); ty && std::strncmp(ty->Name, "STARTV3", 8) == 0)
        start = g;
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(disp::currentView().runModuleCode);
  using Win = disp::DeviceWindow;
  disp::RecordingDevice dev;
  Win win{&dev};
  disp::gdi_SetCurrent(&dev, &win);
  std::vector<double> extra(28, 0.0), state(31, 0.0);
  model::GateInstance inst{};
  inst.ExtraValues = extra.data();
  inst.ExtraSlotCount = 28;
  inst.StateValues = state.data();
  inst.StateSlotCount = 31;
  EXPECT_TRUE(disp::currentView().runModuleCode(start, &inst, 0));
  disp::gdi_SetCurrent(nullptr, nullptr);
  bool named = false;
  for (const std::string& c : dev.withPrefix("")) named |= c.find("\"START\"") != std::string::npos;
  EXPECT_TRUE(named) << "the face procedure wrote the block's name";
  answers = {7};
  frame->onCommand(204);
  EXPECT_FALSE(engine::vm().isLinked(library)) << "the interpreter forgot the closed project's library";
  EXPECT_EQ(model::mm_BytesInUse(), bytesAtStart) << "the closed project left no block behind";
}

// The project's subprogram names (the main sheet's included).
std::vector<std::string> subprograms() {
  shell::NameList l = shell::mod_ListSubprograms(false);
  std::vector<std::string> out = shell::nl_Names(&l);
  shell::nl_FreeAll(&l);
  return out;
}
bool hasName(const std::string& name) {
  const std::vector<std::string> all = subprograms();
  return std::find(all.begin(), all.end(), name) != all.end();
}

// The name of the logic a worksheet shows.
std::string nameShownBy(const Worksheet* w) {
  const model::DocumentRecord* doc = w ? w->data.document : nullptr;
  const model::LogicRecord* l = doc && doc->MacroLevel >= 1 ? doc->LevelLogics[doc->MacroLevel] : nullptr;
  if (!l) return "";
  std::string n(l->Name, strnlen(l->Name, sizeof l->Name));
  while (!n.empty() && n.back() == ' ') n.pop_back();
  return n;
}

// 232 asks which subprogram (help context 3): Cancel opens nothing; a chosen
// one opens on a sheet of kind 2, which comes to the top when chosen again; a
// new name makes the subprogram (the project changes) on a sheet of its own.
TEST_F(EditorFrameTest, SelectSubprogramOpensTheChosenOneOnASheetOfKind2) {
  open(project);
  frame->copyMacroDialog = [](std::string& from, std::string& to) {
    from = "$MAIN";
    to = "SUBA";
    return 1;
  };
  frame->onCommand(250);
  frame->onCommand(203);
  ASSERT_FALSE(dispatcher.projectChanged());
  struct Choice { int answer; const char* name; int sheets; };
  for (const Choice& c : {Choice{2, "SUBA", 0}, Choice{1, "SUBA", 1}, Choice{1, "SUBA", 1}, Choice{1, "NEWSUB", 2}}) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.answer));
    int context = 0;
    frame->selectMacroDialog = [&](std::string& name) {
      context = shell::help_GetContext();
      name = c.name;
      return c.answer;
    };
    frame->onCommand(232);
    EXPECT_EQ(context, 3);
    EXPECT_EQ(countKind(2), c.sheets);
    if (c.answer != 1) continue;
    ASSERT_NE(frame->active(), nullptr);
    EXPECT_EQ(frame->active()->data.kind, 2);
    EXPECT_EQ(nameShownBy(frame->active()), c.name);
  }
  EXPECT_TRUE(hasName("NEWSUB"));
  EXPECT_TRUE(dispatcher.projectChanged()) << "the new subprogram belongs to the project";
}

// The subprogram dialogs answered by script: the answer (1 OK, 2 Cancel) and
// the names the user chose.
struct PairAnswer {
  int answer;
  std::string from, to;
};

// 250: OK copies the chosen subprogram under the new name; Cancel changes nothing.
TEST_F(EditorFrameTest, CopySubprogramMakesTheCopyOnOkOnly) {
  open(project);
  const std::vector<std::string> before = subprograms();
  ASSERT_TRUE(hasName("$MAIN"));
  frame->onCommand(203);   // saved: only the copy can mark the project
  ASSERT_FALSE(dispatcher.projectChanged());
  for (const PairAnswer& a : {PairAnswer{2, "$MAIN", "COPY1"}, PairAnswer{1, "$MAIN", "COPY1"}}) {
    SCOPED_TRACE(a.answer);
    frame->copyMacroDialog = [&](std::string& from, std::string& to) {
      from = a.from;
      to = a.to;
      return a.answer;
    };
    frame->onCommand(250);
    EXPECT_EQ(hasName("COPY1"), a.answer == 1);
    EXPECT_EQ(dispatcher.projectChanged(), a.answer == 1);
  }
  EXPECT_EQ(subprograms().size(), before.size() + 1);
  EXPECT_TRUE(hasName("$MAIN")) << "the source stays";
  // The copy is part of the saved project.
  frame->onCommand(203);
  frame->onCommand(204);
  ASSERT_FALSE(hasName("COPY1"));
  open(project);
  EXPECT_TRUE(hasName("COPY1"));
}

// 252: OK deletes the chosen subprogram; Cancel keeps it.
TEST_F(EditorFrameTest, DeleteSubprogramRemovesItOnOkOnly) {
  open(project);
  frame->copyMacroDialog = [](std::string& from, std::string& to) {
    from = "$MAIN";
    to = "GONE";
    return 1;
  };
  frame->onCommand(250);
  ASSERT_TRUE(hasName("GONE"));
  // Saved, so that only the deletion can mark the project.
  frame->onCommand(203);
  ASSERT_FALSE(dispatcher.projectChanged());
  const std::size_t count = subprograms().size();
  for (int answer : {2, 1}) {
    SCOPED_TRACE(answer);
    int modeAsked = -1;
    frame->designOrDeleteDialog = [&](int mode, std::string& name) {
      modeAsked = mode;
      name = "GONE";
      return answer;
    };
    frame->onCommand(252);
    EXPECT_EQ(modeAsked, 1);
    EXPECT_EQ(hasName("GONE"), answer != 1);
    EXPECT_EQ(dispatcher.projectChanged(), answer == 1);
  }
  EXPECT_EQ(subprograms().size(), count - 1);
  EXPECT_TRUE(hasName("$MAIN"));
}

// A deleted subprogram leaves the insert box's list; the others stay.
TEST_F(EditorFrameTest, DeleteSubprogramTakesItOutOfTheInsertBox) {
  struct Box : shell::InsertBoxLibrary {
    std::vector<std::string> names;
    shell::BoxHandle create(shell::Hwnd, const SwInsertBoxAttribs*, ::NameNode** list, int) override {
      names.clear();
      for (::NameNode* n = list ? *list : nullptr; n; n = n->next) names.push_back(n->name);
      return reinterpret_cast<shell::BoxHandle>(std::intptr_t(0x1000));
    }
    void destroy(shell::BoxHandle) override {}
    int getAttribs(shell::BoxHandle, SwInsertBoxAttribs*) override { return 1; }
    void freeAttribs(SwInsertBoxAttribs*) override {}
    void setState(shell::BoxHandle, int) override {}
    void addName(shell::BoxHandle, const char* n) override { names.push_back(n); }
  } box;
  shell::InsertBoxLibrary* previous = shell::setInsertBoxLibrary(&box);
  open(project);
  for (const char* name : {"KEEP", "GONE"}) {
    frame->copyMacroDialog = [name](std::string& from, std::string& to) {
      from = "$MAIN";
      to = name;
      return 1;
    };
    frame->onCommand(250);
  }
  shell::ins_ShowInsertBox(true);
  shell::ins_OnMenuState(3, 1);
  ASSERT_NE(shell::ins_Handle(), nullptr);
  auto listed = [&](const char* n) { return std::find(box.names.begin(), box.names.end(), n) != box.names.end(); };
  ASSERT_TRUE(listed("GONE"));
  frame->designOrDeleteDialog = [](int, std::string& name) {
    name = "GONE";
    return 1;
  };
  frame->onCommand(252);
  EXPECT_FALSE(listed("GONE"));
  EXPECT_TRUE(listed("KEEP"));
  shell::ins_Reset();
  shell::setInsertBoxLibrary(previous);
}

// 251: OK opens the gate-face sheet (kind 6) titled with the face prefix and
// the name; Cancel opens nothing.
TEST_F(EditorFrameTest, DesignSubprogramOpensAFaceSheetOnOkOnly) {
  open(project);
  frame->copyMacroDialog = [](std::string& from, std::string& to) {
    from = "$MAIN";
    to = "FACE1";
    return 1;
  };
  frame->onCommand(250);
  const std::size_t sheets = frame->worksheets().size();
  for (int answer : {2, 1}) {
    SCOPED_TRACE(answer);
    int modeAsked = -1;
    frame->designOrDeleteDialog = [&](int mode, std::string& name) {
      modeAsked = mode;
      name = "FACE1";
      return answer;
    };
    frame->onCommand(251);
    EXPECT_EQ(modeAsked, 0);
    EXPECT_EQ(countKind(6), answer == 1 ? 1 : 0);
  }
  EXPECT_EQ(frame->worksheets().size(), sheets + 1);
  Worksheet* face = frame->active();
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->data.kind, 6);
  EXPECT_EQ(frame->helpContext, 604);
  model::DocumentRecord* shown = face->data.document;
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shown->LevelLogics[shown->MacroLevel], nullptr);
  EXPECT_EQ(std::string(shown->LevelLogics[shown->MacroLevel]->Name, 5), "FACE1") << "the face of the chosen subprogram";
  EXPECT_TRUE(hasName("FACE1")) << "designing changes no name";
}

// 259: Cancel changes nothing; OK has the editor rename the module. Where
// the editor renames it, the open sheets of the subprogram take the new name.
TEST_F(EditorFrameTest, RenameSubprogramRenamesProjectAndTitlesOnOkOnly) {
  open(project);
  frame->copyMacroDialog = [](std::string& from, std::string& to) {
    from = "$MAIN";
    to = "OLD1";
    return 1;
  };
  frame->onCommand(250);
  frame->designOrDeleteDialog = [](int, std::string& name) {
    name = "OLD1";
    return 1;
  };
  frame->onCommand(251);
  Worksheet* face = frame->active();
  ASSERT_NE(face, nullptr);
  ASSERT_EQ(face->data.kind, 6);
  // Sheets titled by the subprogram: the face sheet by the face prefix and
  // the name, an editing sheet by the name (the project file after " - ").
  const std::string prefix = shell::res_String(1002).value_or("");
  ASSERT_FALSE(prefix.empty());
  editor::host().setTitle(&face->data, prefix + "OLD1");
  Worksheet* main = nullptr;
  for (Worksheet* w : frame->worksheets())
    if (w->data.kind <= 2) main = w;
  ASSERT_NE(main, nullptr);
  editor::host().setTitle(&main->data, "OLD1 - SAMPLE.MDL");
  // The editor's own service renames within the project as far as it can.
  std::vector<std::pair<std::string, std::string>> asked;
  dispatcher.rename = [&](const std::string& from, const std::string& to) {
    asked.emplace_back(from, to);
    for (model::LogicRecord* l = model::firstLogicOf(shell::mod_ProjectModule()); l; l = l->Next)
      if (std::string(l->Name) == from) {
        std::snprintf(l->Name, sizeof l->Name, "%s", to.c_str());
        return true;
      }
    return false;
  };
  for (int answer : {2, 1}) {
    SCOPED_TRACE(answer);
    frame->renameMacroDialog = [&](std::string& from, std::string& to) {
      from = "OLD1";
      to = "NEW1";
      return answer;
    };
    frame->onCommand(259);
    EXPECT_EQ(hasName("OLD1"), answer != 1);
    EXPECT_EQ(hasName("NEW1"), answer == 1);
    EXPECT_EQ(asked.size(), answer == 1 ? 1u : 0u);
  }
  EXPECT_EQ(face->title, prefix + "NEW1");
  EXPECT_EQ(main->title, "NEW1 - SAMPLE.MDL");
  EXPECT_EQ(main->windowTitle().toStdString(), main->title);
  // The editor's own rename: the project and the titles follow.
  dispatcher.rename = nullptr;
  frame->renameMacroDialog = [](std::string& from, std::string& to) {
    from = "NEW1";
    to = "NEW2";
    return 1;
  };
  frame->onCommand(259);
  EXPECT_TRUE(hasName("NEW2"));
  EXPECT_FALSE(hasName("NEW1"));
  EXPECT_EQ(face->title, prefix + "NEW2");
  // A rename the editor refuses (no such subprogram) changes no title.
  frame->renameMacroDialog = [](std::string& from, std::string& to) {
    from = "NOSUCH";
    to = "NEW3";
    return 1;
  };
  const std::string kept = face->title;
  frame->onCommand(259);
  EXPECT_FALSE(hasName("NEW3"));
  EXPECT_EQ(face->title, kept);
}

TEST_F(EditorFrameTest, MissingStandardLibraryShows50061) {
  fs::remove(dir / "ZRLFB02.MCO");
  open(project);
  EXPECT_FALSE(EditorDispatcher::projectHasModule(kStandardLibrary));
  EXPECT_EQ(std::count(messages.begin(), messages.end(), 50061), 1);
  EXPECT_EQ(frame->worksheets().size(), 1u) << "the project opens all the same";
  // The insert box goes for this project; the user's choice stays for the
  // next, which has the library and shows the box again.
  EXPECT_EQ(shell::ins_IsInsertBoxShown(), 0);
  EXPECT_EQ(shell::ins_Handle(), nullptr);
  InsertBoxAttribs stored{};
  shell::ins_WriteSettings(&stored);
  EXPECT_EQ(stored.a0, 1u) << "the stored choice is the user's";
  frame->onCommand(204);
  fs::copy_file(fs::path(ZERLO_LIB_DIR) / "ZRLFB02.MCO", dir / "ZRLFB02.MCO");
  open(project);
  EXPECT_TRUE(EditorDispatcher::projectHasModule(kStandardLibrary));
  EXPECT_EQ(shell::ins_IsInsertBoxShown(), 1);
  // It came through the loader's library selection, preset with the file
  // found (used once): the next library selection asks the user again.
  EXPECT_EQ(shell::fileState().selectedName, "ZRLFB02.MCO");
  EXPECT_FALSE(shell::fileState().havePreset);
}

} // namespace
} // namespace zapp

namespace zapp {
namespace {

// Block code asks for the program's windows (externs 109, 110, 112): the
// active target (the server window of the last Start, while online), the
// frame and the worksheet of the event.
TEST_F(EditorFrameTest, BlockCodeSeesTheActiveTargetWhileOnline) {
  open(project);
  Worksheet* w = frame->active();
  ASSERT_NE(w, nullptr);
  shell::app_SetTargetWindow(4321);
  shell::programFlags().online = false;
  EXPECT_EQ(shell::app_GetActiveTarget(), 0u) << "no target while offline";
  frame->sendEngineEvent(w, editor::kMsgMouseMove, 0, 10, 10);
  EXPECT_EQ(engine::externState().targetWindow, 0.0);
  shell::programFlags().online = true;
  EXPECT_EQ(shell::app_GetActiveTarget(), 4321u);
  frame->sendEngineEvent(w, editor::kMsgMouseMove, 0, 12, 12);
  EXPECT_EQ(engine::externState().targetWindow, 4321.0);
  EXPECT_EQ(engine::externState().frameWindow, double(frame->id));
  EXPECT_EQ(engine::externState().activeWorksheet, double(std::uint32_t(w->data.id)));
  shell::programFlags().online = false;
  shell::app_SetTargetWindow(0);
}

} // namespace
} // namespace zapp

namespace zapp {
namespace {

// The operands a project's blocks reserved (the standard blocks reserve PW,
// DW and B operands for the top frame) and the descriptors of its
// parameters go when the project is closed and before another is loaded:
// the next project starts on an empty operand table.
TEST_F(EditorFrameTest, ClosingOrLoadingReleasesTheProjectsOperands) {
  openDemo();
  const std::string demo = dispatcher.projectPath();
  for (const int command : {204, 201}) {
    SCOPED_TRACE(command);
    if (dispatcher.projectPath().empty()) open(demo);
    frame->onCommand(233);
    ASSERT_GE(modelfiles::va_Reserved(modelfiles::kClassDW), 110) << "reserved by the standard blocks";
    ASSERT_TRUE(modelfiles::va_Used(modelfiles::kClassDW, 110));
    modelfiles::va_SetUsed(modelfiles::kClassPF, 3, true);
    modelfiles::va_EnsureDescriptor(modelfiles::kClassPF, 3)->name = "Pump";
    if (command == 204) {
      frame->onCommand(204);
    } else {
      // Loading a project closes the one open first.
      open(project);
      ASSERT_FALSE(dispatcher.projectPath().empty());
    }
    EXPECT_EQ(modelfiles::va_Descriptor(modelfiles::kClassPF, 3), nullptr);
    EXPECT_FALSE(modelfiles::va_Used(modelfiles::kClassPF, 3));
    if (command == 204) {
      EXPECT_EQ(modelfiles::va_Reserved(modelfiles::kClassDW), 0);
      EXPECT_FALSE(modelfiles::va_Used(modelfiles::kClassDW, 110));
    }
    frame->onCommand(204);
  }
}

// What block code asks of the program through the externs comes from where
// the program keeps it: the interface display setting (62), the project's
// folder and name (78), the view origin of the sheet (91), the open-window
// table (94, 120) and the client window (111), taken before block code runs.
TEST_F(EditorFrameTest, TheExternsAnswerFromTheProgramsState) {
  open(project);
  frame->onCommand(233);
  Worksheet* w = frame->active();
  ASSERT_NE(w, nullptr);
  app().settings.kxifMinVis = 1;
  w->data.scrollX = 40;
  w->data.scrollY = 25;
  frame->sendEngineEvent(w, editor::kMsgSimTick, 0);
  // Argument slots mapped into the interpreter's space, each an 8-byte cell.
  std::vector<std::vector<std::uint8_t>> cells;
  std::vector<std::uint32_t> bases;
  auto call = [&](int number, std::vector<std::vector<std::uint8_t>> args) {
    for (std::uint32_t b : bases) engine::vm().space().unmap(b);
    bases.clear();
    cells = std::move(args);
    std::vector<std::uint32_t> block;
    for (auto& c : cells) {
      bases.push_back(engine::vm().space().map(c.data(), std::uint32_t(c.size())));
      block.push_back(bases.back());
    }
    block.push_back(0);
    bases.push_back(engine::vm().space().map(block.data(), std::uint32_t(block.size() * 4)));
    engine::xt_Call(number, engine::vm(), bases.back());
  };
  auto cell = [](std::size_t n) { return std::vector<std::uint8_t>(n, 0); };
  auto integer = [](std::int16_t v) {
    std::vector<std::uint8_t> c(8, 0);
    std::memcpy(c.data(), &v, 2);
    return c;
  };
  auto word = [&](unsigned k) {
    std::uint16_t v;
    std::memcpy(&v, cells[k].data(), 2);
    return v;
  };
  call(62, {cell(8)});
  EXPECT_EQ(word(0), 1) << "the interface display setting";
  call(78, {cell(256), integer(256)});
  const std::string path(reinterpret_cast<const char*>(cells[0].data()));
  EXPECT_EQ(path, plat::path::dirName(dispatcher.projectPath()) + "\\" + plat::path::baseName(dispatcher.projectPath()));
  call(91, {integer(10), integer(5), cell(8), cell(8)});
  EXPECT_EQ(std::int16_t(word(2)), 40 - 10) << "the sheet's origin less the values given";
  EXPECT_EQ(std::int16_t(word(3)), 25 - 5);
  call(120, {cell(8)});
  EXPECT_EQ(word(0), unsigned(shell::wnd_CountOpenWorksheets()));
  EXPECT_GE(word(0), 1u);
  call(94, {cell(8)});
  EXPECT_EQ(word(0), shell::wnd_DuplicateTitles() ? 1u : 0u);
  call(111, {cell(8)});
  double client = 0;
  std::memcpy(&client, cells[0].data(), 8);
  EXPECT_NE(client, 0.0);
  EXPECT_EQ(kit::widgetOf(plat::handles::Id(client)), frame->mdi) << "the worksheets' parent";
  for (std::uint32_t b : bases) engine::vm().space().unmap(b);
  app().settings.kxifMinVis = 0;
}

} // namespace
} // namespace zapp

namespace zapp {
namespace {

// Function-Addgate's block dialog shows the block typed or chosen in its
// preview: the selection makes the entry's gate (ls_PreviewBlock) where the
// picture is drawn, never in the project, and deletes it again when the
// dialog ends; cancelled, the project is as it was and not marked changed.
// Without the preview flag (a block selection of another road) the area
// stays empty (ls_NoPreview).
TEST_F(EditorFrameTest, TheBlockDialogShowsThePreviewOfTheChosenBlock) {
  openDemo();
  const int gates = gateCount();
  shell::installQtSelectionDialogs(true);
  struct Preview : plat::ui::DialogObserver {
    std::vector<std::pair<std::string, int>> marks;   // block, non-white pixels of the preview
    void count(QDialog* d) {
      auto* preview = d->findChild<QLabel*>("c128");
      auto* edit = d->findChild<QLineEdit*>("c101");
      ASSERT_TRUE(preview && edit);
      const QImage img = preview->pixmap().toImage();
      int marked = 0;
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) marked += img.pixelColor(x, y) != QColor(Qt::white);
      marks.emplace_back(edit->text().toStdString(), marked);
    }
    void shown(const plat::ui::DialogShown& shownDialog) override {
      auto* d = static_cast<QDialog*>(shownDialog.widget);
      auto* libs = d->findChild<QListWidget*>("c105");
      auto* blocks = d->findChild<QListWidget*>("c104");
      ASSERT_TRUE(libs && blocks);
      for (const char* library : {"Standard", "ZRLFB02"})
        for (int i = 0; i < libs->count(); ++i)
          if (libs->item(i)->text() == library) {
            libs->setCurrentRow(i);
            blocks->setCurrentRow(0);
            count(d);
          }
      d->findChild<QPushButton*>("c107")->click();
    }
    void timedOut(const plat::ui::DialogShown&) override { ADD_FAILURE() << "the block dialog stayed open"; }
    int deadlineMs() const override { return 5000; }
  };
  for (const std::uint8_t flag : {1, 0}) {
    SCOPED_TRACE(int(flag));
    auto preview = std::make_shared<Preview>();
    auto previous = plat::ui::setDialogObserver(preview);
    model::ProjectModule* chosen = nullptr;
    if (flag) frame->onCommand(237);   // Edit > Insert Block
    else EXPECT_FALSE(modelfiles::ls_SelectLogic(chosen)) << "cancelled";
    EXPECT_EQ(modelfiles::SelectFlags.preview, 0);
    plat::ui::setDialogObserver(previous);
    ASSERT_EQ(preview->marks.size(), 2u);
    for (const auto& [block, marked] : preview->marks) {
      if (flag) EXPECT_GT(marked, 20) << block << " is drawn in the preview";
      else EXPECT_EQ(marked, 0) << block << ": no preview";
    }
  }
  shell::installQtSelectionDialogs(false);
  EXPECT_EQ(gateCount(), gates) << "the preview gates are not in the project";
  EXPECT_FALSE(dispatcher.projectChanged());
}

// A sheet forgets where the pointer was when it loses or gets the
// activation: Ctrl+F1 on a sheet brought back by the Window menu, before the
// pointer moved over it, opens no page for the gate the pointer was over
// before.
TEST_F(EditorFrameTest, ASheetActivatedAgainForgetsThePointersLastPlace) {
  open(project);
  bindFixtureToolLibrary();
  Worksheet* w = frame->active();
  ASSERT_NE(w, nullptr);
  auto sink = std::make_shared<plat::ui::ScriptedSink>();
  plat::ui::ScopedSink scope(sink);
  model::GateRecord* first = shownLogic()->FirstGate;
  mouse(QEvent::MouseMove, first->X + 12, first->Y + 12, Qt::NoModifier);
  pressCtrlF1(w);
  ASSERT_EQ(sink->helps().size(), 1u) << "over the gate its page opens";
  frame->onCommand(230);
  QApplication::processEvents();
  ASSERT_NE(frame->active(), w);
  EXPECT_EQ(w->lastX(), -100) << "the deactivated sheet forgot the place";
  frame->onCommand(400);   // Window > 1: the first sheet again
  QApplication::processEvents();
  ASSERT_EQ(frame->active(), w);
  EXPECT_EQ(w->lastX(), -100);
  EXPECT_EQ(w->lastY(), -100);
  pressCtrlF1(w);
  EXPECT_EQ(sink->helps().size(), 1u) << "no page for a place the pointer left";
}

// Once the project can no longer be worked on (the reduced menus), opening
// and closing a worksheet change no menu item: neither the editor's edit
// commands of the new sheet nor the Window list.
TEST_F(EditorFrameTest, ReducedMenusStayAsTheyAreWhenASheetOpensOrCloses) {
  open(project);
  ASSERT_EQ(frame->worksheets().size(), 1u);
  shell::RecordingBarMenus reduced;
  shell::BarMenus* previous = shell::setBarMenus(&reduced);
  shell::menu_UpdateReduced();
  shell::RecordingBarMenus after;
  shell::setBarMenus(&after);
  frame->onCommand(230);
  QApplication::processEvents();
  EXPECT_EQ(frame->worksheets().size(), 2u) << "the sheet opened";
  frame->onCommand(236);
  QApplication::processEvents();
  EXPECT_EQ(frame->worksheets().size(), 1u) << "the sheet closed";
  std::string touched;
  for (const auto& [id, item] : after.items())
    if (item.known) touched += std::to_string(id) + (item.enabled ? " enabled\n" : " disabled\n");
  // (The new sheet's default tool still tells the bars its edit mode.)
  for (const std::string& c : after.calls)
    if (c.rfind("edit ", 0) != 0) touched += c + "\n";
  EXPECT_EQ(touched, "");
  shell::setBarMenus(previous);
  shell::menu_Reset();
}


// A drop from the insert box takes the sheet under the cursor from the
// frame's own windows. As a drag ends, its drag window is destroyed just
// before the drop, but the window system may still show a window at the
// point for a moment (the frame a window manager put around the drag
// window): the sheet under it takes the drop all the same. Beside the
// sheets nothing is placed.
TEST_F(EditorFrameTest, ADropPlacesOnTheSheetUnderTheCursorThoughAWindowOfTheDragStillShowsThere) {
  open(project);
  frame->selectMacroDialog = [](std::string& name) {
    name = "PORTS";
    return 1;
  };
  frame->onCommand(232);
  Worksheet* w = frame->active();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->data.kind, 2);
  FrameBlockEditor seam(*frame);
  shell::BlockEditorSeam* previous = shell::setBlockEditor(&seam);
  const QPoint at = w->canvas->mapToGlobal(QPoint(200, 150));
  QWidget leftover(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  leftover.setGeometry(QRect(at - QPoint(15, 15), QSize(30, 30)));
  leftover.show();
  QCursor::setPos(at);
  ASSERT_EQ(QApplication::widgetAt(at), &leftover) << "the window system shows the leftover at the point";
  const int before = gateCount();
  const BlockDropRecord in{"Input", "Standard", at.x(), at.y()};
  EXPECT_EQ(shell::svc_DropAtCursor(&in), 1);
  EXPECT_EQ(gateCount(), before + 1);
  const QPoint beside = frame->mapToGlobal(QPoint(5, 5));
  QCursor::setPos(beside);
  const BlockDropRecord out{"Output", "Standard", beside.x(), beside.y()};
  EXPECT_EQ(shell::svc_DropAtCursor(&out), 0);
  EXPECT_EQ(gateCount(), before + 1);
  shell::setBlockEditor(previous);
}

} // namespace
} // namespace zapp
