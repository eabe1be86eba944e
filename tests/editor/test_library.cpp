// Replacing a library module (command 274) and the states kept meanwhile.
#include "fixture.h"

#include "editor/context.h"
#include "editor/library.h"
#include "model/check.h"
#include "model/connections.h"
#include "display/viewport.h"
#include "recorder/trend.h"
#include "modelfiles/filelayer.h"
#include "modelfiles/project.h"
#include "modelfiles/selection.h"
#include "modelfiles/state.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace editor_test {
namespace {

using namespace editor;
using model::GateRecord;
using model::LogicRecord;
using model::ProjectModule;

// Answers each file dialog with the next queued path, removing it from the queue, and reports
// `temp` as the temporary folder; an empty queue acts as a cancelled dialog, returning false and
// leaving `chosen` as it was.
class TestFiles : public modelfiles::FileServices {
public:
  std::string temp;
  std::deque<std::string> answers;
  bool fileDialog(modelfiles::FileDialog, const std::string&, std::string& chosen) override {
    if (answers.empty()) return false;
    chosen = answers.front();
    answers.pop_front();
    return true;
  }
  std::string tempDir() override { return temp; }
};

// The replace dialog chooses the module named `choose`.
class ReplaceDialog : public modelfiles::SelectionDialogs {
public:
  std::string choose;
  // Walks the module list and succeeds only on an exact match with `choose`; an empty `choose` or
  // an unknown name returns false, which NothingChosenChangesNothing treats as no change at all.
  bool replaceLibraryDialog() override {
    std::string s;
    for (bool ok = modelfiles::ls_FirstModule(s); ok; ok = modelfiles::ls_NextModule(s))
      if (s == choose) {
        modelfiles::ls_SetLastChosen("");
        return true;
      }
    return false;
  }
};

// Each test starts with two library files on disk, LIBA.MDL and LIBB.MDL, with LIBA.MDL loaded
// into a project whose template document holds the logics &MAIN and OTHER.
class Library : public EditorFixture {
protected:
  TestFiles files;
  ReplaceDialog dialog;
  modelfiles::FileServices* prevFiles = nullptr;
  modelfiles::SelectionDialogs* prevDialogs = nullptr;
  std::string dir;
  LogicRecord* main = nullptr;
  LogicRecord* other = nullptr;

  void SetUp() override {
    EditorFixture::SetUp();
    // Process id plus a per-process counter keeps the folders of concurrent runs and of successive
    // tests apart, e.g. pid 4321 and the third test give editor_library_4321_2.
    static std::atomic<int> counter{0};
    dir = ::testing::TempDir() + "editor_library_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    // A leftover folder of the same name is wiped first, so no stale library or state file from an
    // earlier run is picked up.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    files.temp = dir;
    // The previous services are kept so TearDown can put them back and later fixtures see their
    // own fakes.
    prevFiles = modelfiles::setFileServices(&files);
    prevDialogs = modelfiles::setSelectionDialogs(&dialog);
    // Both paths are cleared so a path left by another test cannot steer where saves and loads go.
    modelfiles::ProjectPath.clear();
    modelfiles::LibraryPath.clear();
    // The libraries are written before the project is built, because writeLibrary works in a
    // separate document and saves that one.
    writeLibrary("LIBA.MDL", false);
    writeLibrary("LIBB.MDL", true);
    model::CurrentDocument = model::TemplateDocument;
    main = showLogic("&MAIN");
    other = model::ge_NewLogic("OTHER");
    // Copies exactly the five characters with no terminator; module() compares only strlen(name)
    // characters, so lookups of "P.MDL" still match.
    std::memcpy(model::TemplateDocument->FirstModule->Name, "P.MDL", 5);
    model::TemplateDocument->ProjectLoaded = 1;
    model::CurrentDocument = model::TemplateDocument;
    // Adds LIBA.MDL to the project; 1 means loaded, and the tests build on it, so a failure stops
    // the test here.
    ASSERT_EQ(modelfiles::mdl_LoadProjectPath(dir + "/LIBA.MDL", 0), 1);
    model::CurrentDocument = model::TemplateDocument;
  }
  void TearDown() override {
    // The editor fixture goes first, then the fakes are restored and the paths cleared, and the
    // folder with every file written is removed last.
    EditorFixture::TearDown();
    modelfiles::setFileServices(prevFiles);
    modelfiles::setSelectionDialogs(prevDialogs);
    modelfiles::ProjectPath.clear();
    modelfiles::LibraryPath.clear();
    std::filesystem::remove_all(dir);
  }

  // A library file with the logic SUB: an input A and an output Q (and an
  // output R in the second one).
  void writeLibrary(const std::string& name, bool second) {
    // The caller's current document is kept and put back at the end, so writing a library leaves
    // the test's document current.
    model::DocumentRecord* keep = model::CurrentDocument;
    model::DocumentRecord* d = model::doc_New();
    ASSERT_NE(d, nullptr);
    model::CurrentDocument = d;
    LogicRecord* sub = model::ge_NewLogic("SUB");
    // The queued port names answer the gate prompts in order: the input takes A, the first output
    // Q and, only for the second library, the next output R; the queue is emptied afterwards so no
    // later gate inherits a leftover name.
    shellFake.ports = {{true, "A", 7}, {true, "Q", 7}, {true, "R", 7}};
    GateRecord* g = nullptr;
    EXPECT_TRUE(model::ge_CreateGateAsked(sub, model::kKindInput, nullptr, nullptr, 20, 20, g));
    EXPECT_TRUE(model::ge_CreateGateAsked(sub, model::kKindOutput, nullptr, nullptr, 200, 20, g));
    if (second) {
      EXPECT_TRUE(model::ge_CreateGateAsked(sub, model::kKindOutput, nullptr, nullptr, 200, 80, g));
    }
    shellFake.ports.clear();
    // 1 from the save means the library file was written.
    EXPECT_EQ(modelfiles::mdl_SaveProjectAs(dir + "/" + name), 1);
    // The current document is cleared before the free, so it never points at the freed document.
    model::CurrentDocument = nullptr;
    modelfiles::mdl_FreeDocument(d);
    model::CurrentDocument = keep;
  }

  // Prefix match over the length of `name`, so a module stored as a fixed-width or padded name is
  // still found; null when none matches.
  ProjectModule* module(const char* name) {
    for (ProjectModule* m = model::TemplateDocument->FirstModule; m; m = m->Next)
      if (std::strncmp(m->Name, name, std::strlen(name)) == 0) return m;
    return nullptr;
  }
  // First gate of call kind in the gate list, or null; each test places at most one call per
  // logic.
  GateRecord* callIn(LogicRecord* l) {
    for (GateRecord* g = l->FirstGate; g; g = g->Next)
      if (g->Kind == model::kKindCall) return g;
    return nullptr;
  }
  // Instances are paired with gates by GateNumber, not by list position.
  model::GateInstance* instanceOf(LogicRecord* l, GateRecord* g) {
    for (model::GateInstance* i = l->FirstInstance; i; i = i->Next)
      if (i->GateNumber == g->GateNumber) return i;
    return nullptr;
  }
  // An input gate driving a call of SUB in the logic.
  GateRecord* callWithSource(LogicRecord* l, GateRecord*& source) {
    // Builds input I1 at (20,100) and a call of LIBA's first logic at (200,100), then feeds the
    // call's input 1 from the input gate's output 1.
    model::CurrentDocument = model::TemplateDocument;
    LogicRecord* sub = model::firstLogicOf(module("LIBA.MDL"));
    EXPECT_NE(sub, nullptr);
    shellFake.ports = {{true, "I1", 7}};
    EXPECT_TRUE(model::ge_CreateGateAsked(l, model::kKindInput, nullptr, nullptr, 20, 100, source));
    GateRecord* call = nullptr;
    EXPECT_TRUE(model::ge_CreateGateAsked(l, model::kKindCall, sub, nullptr, 200, 100, call));
    EXPECT_TRUE(model::ge_ConnectGates(l, call, 1, source, 1, nullptr, nullptr));
    return call;
  }
  void expectSound() {
    // Each problem the model check reports becomes its own test failure, so an empty report
    // passes.
    for (const std::string& e : model::model_CheckDocument(*model::TemplateDocument)) ADD_FAILURE() << e;
  }
  // Counts the "msg N" entries the shell fake logged; for example 40019 counts 1 after the first
  // replacement and stays 1 after the second.
  int messages(int number) {
    int n = 0;
    for (const std::string& c : shellFake.calls) n += c == "msg " + std::to_string(number);
    return n;
  }
};

TEST_F(Library, ReplacingRebuildsTheCallsAndKeepsTheValues) {
  GateRecord* srcMain = nullptr;
  GateRecord* srcOther = nullptr;
  GateRecord* callMain = callWithSource(main, srcMain);
  callWithSource(other, srcOther);
  // Distinct values in each logic show that every logic's values survive on their own.
  instanceOf(main, srcMain)->OutputValues[0] = 3.5;
  instanceOf(other, srcOther)->OutputValues[0] = -2.25;
  model::GateInstance* before = instanceOf(main, callMain);
  ASSERT_NE(before, nullptr);
  ASSERT_NE(before->Children, nullptr);
  before->Children->OutputValues[0] = 7.0;   // SUB's input A inside the call
  // The interval must survive the replacement, while simTime is expected to read -1.0 afterwards.
  main->StepBlock.interval = 0.25;
  // A second window shows SUB of the old library as its level 2.
  model::DocumentRecord* second = doc_NewWindowDocument(*model::TemplateDocument);
  ASSERT_NE(second, nullptr);
  WorksheetWindowData* w2 = host.newWindow(kKindRunSheet, second);
  // After the replacement this window's level 2 must close to level 1, since the logic it shows
  // belongs to the removed module.
  second->MacroLevel = 2;
  second->LevelLogics[1] = main;
  second->LevelLogics[2] = model::firstLogicOf(module("LIBA.MDL"));

  // The replace dialog picks LIBA.MDL as the module to replace and the file dialog supplies
  // LIBB.MDL as its successor.
  dialog.choose = "LIBA.MDL";
  files.answers = {dir + "/LIBB.MDL"};
  WorksheetWindowData* w = sheet();
  ScriptRunner run(host, w);
  // Command 274 must finish with result 0 and mark the project changed.
  EXPECT_TRUE(run.run("cmd 274\nexpect result 0\nexpect changed 1\n")) << ::testing::PrintToString(run.failures);

  EXPECT_EQ(module("LIBA.MDL"), nullptr) << "the old module is gone";
  ProjectModule* fresh = module("LIBB.MDL");
  ASSERT_NE(fresh, nullptr);
  LogicRecord* newSub = model::firstLogicOf(fresh);
  // In both logics the call must point at LIBB's SUB, carry its two outputs Q and R, and keep its
  // input fed by the same source gate.
  for (LogicRecord* l : {main, other}) {
    GateRecord* call = callIn(l);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(model::subLogic(call), newSub) << "rebuilt from the new library";
    EXPECT_EQ(call->OutputCount, 2) << "with the new library's pins";
    EXPECT_EQ(call->Inputs[0].Source, l == main ? srcMain : srcOther) << "its wiring kept";
  }
  EXPECT_EQ(instanceOf(main, srcMain)->OutputValues[0], 3.5);
  EXPECT_EQ(instanceOf(other, srcOther)->OutputValues[0], -2.25);
  model::GateInstance* after = instanceOf(main, callIn(main));
  ASSERT_NE(after, nullptr);
  ASSERT_NE(after->Children, nullptr);
  EXPECT_EQ(after->Children->OutputValues[0], 7.0) << "the call's own values read back";
  EXPECT_EQ(main->StepBlock.interval, 0.25);
  EXPECT_EQ(main->StepBlock.simTime, -1.0);
  EXPECT_EQ(second->MacroLevel, 1) << "the level of the removed logic closed";
  EXPECT_EQ(second->LevelLogics[2], nullptr);
  // Notice 40019 appears once for the first replacement.
  EXPECT_EQ(messages(40019), 1);
  // Each of these menu items ends disabled, while 374 must never be set at all: a count of zero,
  // which differs from a false entry.
  for (int id : {230, 231, 232, 251, 250, 252, 233}) EXPECT_FALSE(host.menuEnabled[id]) << id;
  EXPECT_EQ(host.menuEnabled.count(374), 0u) << "274 leaves item 374 alone";
  // The states lie in this instance's own folder below the temporary folder.
  const std::string states = st_Directory();
  // rfind with position 0 is a prefix test: the state folder lies below this test's folder.
  EXPECT_EQ(states.rfind(dir, 0), 0u) << states;
  for (const char* name : {"TEMP.000", "TEMP.001", "TEMPMAIN.000"})
    EXPECT_TRUE(std::filesystem::exists(states + "/" + name)) << name;
  expectSound();

  // The second replacement shows no notice.
  dialog.choose = "LIBB.MDL";
  files.answers = {dir + "/LIBA.MDL"};
  // Replacing back restores LIBA.MDL without a second notice, so the count stays 1.
  EXPECT_TRUE(run.run("cmd 274\nexpect result 0\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(messages(40019), 1);
  EXPECT_EQ(module("LIBB.MDL"), nullptr);
  ASSERT_NE(module("LIBA.MDL"), nullptr);
  EXPECT_EQ(model::subLogic(callIn(main)), model::firstLogicOf(module("LIBA.MDL")));
  expectSound();
  (void)w2;
}

TEST_F(Library, NothingChosenChangesNothing) {
  GateRecord* src = nullptr;
  GateRecord* call = callWithSource(main, src);
  dialog.choose = "";
  ScriptRunner run(host, sheet());
  EXPECT_TRUE(run.run("cmd 274\nexpect result 0\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(callIn(main), call);
  EXPECT_NE(module("LIBA.MDL"), nullptr);
  EXPECT_EQ(messages(40019), 0);
  EXPECT_EQ(host.menuEnabled.count(230), 0u);
}

// The state at 1.5 with interval 0.5 is saved to Work, then the live values are changed to 9.0 and
// 0.75, so any read-back would show up.
TEST_F(Library, AStateThatCannotBeKeptIsNotReadBack) {
  GateRecord* src = nullptr;
  callWithSource(main, src);
  model::GateInstance* in = instanceOf(main, src);
  in->OutputValues[0] = 1.5;
  main->StepBlock.interval = 0.5;
  ASSERT_TRUE(st_Save(main, StateSlot::Work));
  in->OutputValues[0] = 9.0;
  main->StepBlock.interval = 0.75;

  // No place for the live state: the kept state is not read at all.
  const std::string live = st_Path(StateSlot::WorkAfter);
  // A directory at the WorkAfter path leaves no place to save the live state, so the restore must
  // fail before reading Work; it is removed afterwards so later steps are not blocked.
  std::filesystem::create_directories(live);
  EXPECT_FALSE(st_RestoreKeepingLive(main, StateSlot::Work, StateSlot::WorkAfter));
  EXPECT_EQ(in->OutputValues[0], 9.0);
  std::filesystem::remove_all(live);

  // A cut file: the live state stays.
  const std::string work = st_Path(StateSlot::Work);
  // A file cut to 10 bytes must be refused whole: neither the output value nor the interval
  // changes.
  std::filesystem::resize_file(work, 10);
  EXPECT_FALSE(st_RestoreKeepingLive(main, StateSlot::Work, StateSlot::WorkAfter));
  EXPECT_EQ(in->OutputValues[0], 9.0);
  EXPECT_EQ(main->StepBlock.interval, 0.75);

  // A missing file the same.
  std::filesystem::remove(work);
  // With the file gone both the plain restore and the live-keeping one fail.
  EXPECT_FALSE(st_Restore(main, StateSlot::Work));
  EXPECT_FALSE(st_RestoreKeepingLive(main, StateSlot::Work, StateSlot::WorkAfter));
  EXPECT_EQ(in->OutputValues[0], 9.0);

  // A sound one is read.
  in->OutputValues[0] = 4.0;
  // A fresh save at 4.0 over a live 5.0 proves a sound file is read back.
  ASSERT_TRUE(st_Save(main, StateSlot::Work));
  in->OutputValues[0] = 5.0;
  EXPECT_TRUE(st_RestoreKeepingLive(main, StateSlot::Work, StateSlot::WorkAfter));
  EXPECT_EQ(in->OutputValues[0], 4.0);
}

// The state folder's name carries a fixed prefix; st_Release removes it along with a saved state,
// and the next st_Directory creates a new folder.
TEST_F(Library, EveryEditorHasItsOwnStateFolderAndRemovesIt) {
  const std::string a = st_Directory();
  ASSERT_FALSE(a.empty());
  EXPECT_NE(std::filesystem::path(a).filename().string().find("zerlo-states-"), std::string::npos);
  ASSERT_TRUE(st_Save(main, StateSlot::Main));
  st_Release();
  EXPECT_FALSE(std::filesystem::exists(a));
  const std::string b = st_Directory();
  EXPECT_FALSE(b.empty());
  EXPECT_TRUE(std::filesystem::is_directory(b));
  st_Release();
}


// Save, save as and close (203, 207, 204).
TEST_F(Library, SaveLeavesThePasteBufferOutOfTheFile) {
  // With a project path set, command 203 saves to P.MDL in the test folder.
  modelfiles::ProjectPath = dir + "/P.MDL";
  model::CurrentDocument = model::TemplateDocument;
  // The paste buffer is a logic in the template document; saving must detach it, leave no logic of
  // that name and write neither its name nor its gates to the file.
  LogicRecord* buffer = model::ge_NewLogic(" %PasteBuffer");
  ASSERT_NE(buffer, nullptr);
  model::PasteDocument->PasteLogic = buffer;
  ctx().projectChanged = 1;
  ScriptRunner run(host, sheet());
  EXPECT_TRUE(run.run("cmd 203\nexpect result 0\nexpect changed 0\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(model::PasteDocument->PasteLogic, nullptr);
  for (LogicRecord* l = model::firstLogicOf(model::TemplateDocument->FirstModule); l; l = l->Next)
    EXPECT_STRNE(l->Name, " %PasteBuffer");
  std::ifstream in(dir + "/P.MDL", std::ios::binary);
  ASSERT_TRUE(in.good()) << "saved";
  // The whole file is read as bytes so the logic names can be searched in it.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find("&MAIN"), std::string::npos);
  EXPECT_EQ(bytes.find("%PasteBuffer"), std::string::npos) << "the file never holds the paste buffer";
  expectSound();
}

TEST_F(Library, SaveAsClearsTheChangedByteOnlyWhenSaved) {
  modelfiles::ProjectPath = dir + "/P.MDL";
  ctx().projectChanged = 1;
  ScriptRunner run(host, sheet());
  // With no answer queued the save-as dialog is cancelled and the changed flag stays 1; a queued
  // Q.MDL saves and clears it.
  files.answers = {};
  EXPECT_TRUE(run.run("cmd 207\nexpect changed 1\n")) << ::testing::PrintToString(run.failures);
  files.answers = {dir + "/Q.MDL"};
  EXPECT_TRUE(run.run("cmd 207\nexpect changed 0\n")) << ::testing::PrintToString(run.failures);
  EXPECT_TRUE(std::filesystem::exists(dir + "/Q.MDL"));
}

// Closing from one window must release the project everywhere: this window's document, the
// modules, the paste buffer and every level of another window showing a logic of the project.
TEST_F(Library, CloseReleasesTheProjectEverywhere) {
  GateRecord* src = nullptr;
  callWithSource(main, src);
  model::PasteDocument->PasteLogic = model::ge_NewLogic(" %PasteBuffer");
  model::DocumentRecord* second = doc_NewWindowDocument(*model::TemplateDocument);
  ASSERT_NE(second, nullptr);
  host.newWindow(kKindSubByName, second);
  second->MacroLevel = 2;
  second->LevelLogics[1] = main;
  second->LevelLogics[2] = model::firstLogicOf(module("LIBA.MDL"));
  model::DocumentRecord* own = doc_NewWindowDocument(*model::TemplateDocument);
  ASSERT_NE(own, nullptr);
  WorksheetWindowData* w = host.newWindow(kKindSubByName, own);
  ctx().projectChanged = 1;
  ScriptRunner run(host, w);
  EXPECT_TRUE(run.run("cmd 204\nexpect result 0\nexpect changed 0\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(w->document, nullptr);
  EXPECT_EQ(model::TemplateDocument->FirstModule, nullptr);
  EXPECT_EQ(model::TemplateDocument->ProjectLoaded, 0);
  EXPECT_EQ(model::PasteDocument->PasteLogic, nullptr);
  EXPECT_EQ(model::PasteDocument->MenuWord, 1);
  EXPECT_FALSE(host.menuEnabled[374]);
  EXPECT_EQ(second->MacroLevel, 0) << "no level of the other window shows freed memory";
  EXPECT_EQ(second->LevelLogics[1], nullptr);
  EXPECT_EQ(second->FirstModule, nullptr);
}

// Open project (201).
TEST_F(Library, OpenProjectLoadsTheChosenFile) {
  // The project is saved, then closed, so command 201 must rebuild it from P.MDL alone, including
  // the LIBA.MDL library it uses.
  ASSERT_EQ(modelfiles::mdl_SaveProjectAs(dir + "/P.MDL"), 1);
  ScriptRunner run(host, sheet());
  EXPECT_TRUE(run.run("cmd 204\n")) << ::testing::PrintToString(run.failures);
  ASSERT_EQ(model::TemplateDocument->FirstModule, nullptr);
  files.answers = {dir + "/P.MDL"};
  EXPECT_TRUE(run.run("cmd 201\nexpect result 0\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(model::TemplateDocument->ProjectLoaded, 1);
  model::DocumentRecord& t = *model::TemplateDocument;
  ASSERT_NE(fn_FindMainLogic(t), nullptr);
  EXPECT_NE(module("LIBA.MDL"), nullptr) << "with the library it uses";
  expectSound();
}

// After opening, the status line names the project (its main module) while
// no view of the document is shown; after saving from a sheet it shows the
// sheet's title; removing a logic names the project again.
TEST_F(Library, OpeningSavingAndRemovingALogicNameTheProjectInTheStatusLine) {
  // The title is initialised first so rs_Title gives the known prefix of the status text.
  rec::rs_UnitInitTitle();
  ASSERT_EQ(modelfiles::mdl_SaveProjectAs(dir + "/P.MDL"), 1);
  ScriptRunner run(host, sheet());
  EXPECT_TRUE(run.run("cmd 204\n")) << ::testing::PrintToString(run.failures);
  files.answers = {dir + "/P.MDL"};
  disp::ui_SetStatusText("", "");
  EXPECT_TRUE(run.run("cmd 201\nexpect result 0\n")) << ::testing::PrintToString(run.failures);
  ASSERT_NE(model::TemplateDocument->FirstModule, nullptr);
  // The name is read as at most 12 characters without relying on a terminator, and trailing blanks
  // are trimmed before the status line is compared with it.
  std::string name(model::TemplateDocument->FirstModule->Name, strnlen(model::TemplateDocument->FirstModule->Name, 12));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(disp::ui_StatusText(), rec::rs_Title() + name);
  // Saved from a sheet of the project: its edit view shows the document's title.
  ScriptRunner onSheet(host, sheet());
  // The sheet's title is set so that the save from it can show that title in the status line.
  std::snprintf(model::TemplateDocument->Title, sizeof model::TemplateDocument->Title, "%s", "Edit: &MAIN");
  disp::ui_SetStatusText("", "");
  EXPECT_TRUE(onSheet.run("cmd 203\n")) << ::testing::PrintToString(onSheet.failures);
  EXPECT_EQ(disp::ui_StatusText(), rec::rs_Title() + "Edit: &MAIN");
  disp::ui_SetStatusText("", "");
  // Command 252 removes a logic; the status line goes back to the project name.
  EXPECT_TRUE(onSheet.run("cmd 252\n")) << ::testing::PrintToString(onSheet.failures);
  EXPECT_EQ(disp::ui_StatusText(), rec::rs_Title() + name);
}

TEST_F(Library, AProjectThatCannotBeLoadedLeavesNothingBehind) {
  ScriptRunner run(host, sheet());
  EXPECT_TRUE(run.run("cmd 204\n")) << ::testing::PrintToString(run.failures);
  files.answers = {dir + "/BROKEN.MDL"};
  // An empty BROKEN.MDL makes the open fail with result 9, and the half-loaded project must be
  // released entirely.
  std::ofstream(dir + "/BROKEN.MDL").close();
  EXPECT_TRUE(run.run("cmd 201\nexpect result 9\n")) << ::testing::PrintToString(run.failures);
  EXPECT_EQ(model::TemplateDocument->FirstModule, nullptr) << "the main module the failed load named is released";
  EXPECT_EQ(model::TemplateDocument->ProjectLoaded, 0);
  EXPECT_EQ(model::PasteDocument->PasteLogic, nullptr);
}

} // namespace
} // namespace editor_test
