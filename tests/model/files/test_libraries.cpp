// Library modules: plain ones (".MDL") and block libraries (".MCO"), loaded
// directly or as the modules a project refers to.
#include "files_fixture.h"

namespace modelfiles::test {
namespace {

class Libraries : public FilesFixture {
protected:
  // LIB.MDL with the logic LIBL (an And gate between an Input and an Output),
  // after an empty main sheet when emptyMain names one.
  void writeLibrary(const char* logicName = "LIBL", const std::string& where = std::string(),
                    const char* emptyMain = nullptr) {
    newDocument();
    if (emptyMain) ge_NewLogic(emptyMain);
    LogicRecord* l = ge_NewLogic(logicName);
    shellFake.ports = {{true, "A", 0}, {true, "Q", 0}};
    GateRecord* in = make(l, kKindInput, 0, 0);
    shellFake.integers = {2};
    GateRecord* g = make(l, kKindAnd, 100, 0);
    make(l, kKindOutput, 200, 0);
    EXPECT_TRUE(ge_ConnectGates(l, g, 1, in, 1, nullptr, nullptr));
    ASSERT_EQ(mdl_SaveProjectAs(where.empty() ? path("LIB.MDL") : where), 1);
    newDocument();
  }
  // P.MDL: MAIN calls LIBL of LIB.MDL.
  void writeProject() {
    ASSERT_EQ(load("LIB.MDL", 0), 1) << testing::PrintToString(messages());
    ProjectModule* lib = doc->FirstModule;
    ASSERT_NE(lib, nullptr);
    // Loading a library into an empty document makes it the first module;
    // a project has its own module first.
    newDocument();
    LogicRecord* main = ge_NewLogic("MAIN");
    std::memcpy(doc->FirstModule->Name, "P.MDL", 5);
    ASSERT_EQ(load("LIB.MDL", 0), 1) << testing::PrintToString(messages());
    ProjectModule* m2 = doc->FirstModule->Next;
    ASSERT_NE(m2, nullptr);
    EXPECT_EQ(std::string(m2->Name, 7), "LIB.MDL");
    LogicRecord* libl = firstLogicOf(m2);
    ASSERT_NE(libl, nullptr);
    GateRecord* call = make(main, kKindCall, 50, 50, libl);
    ASSERT_NE(call, nullptr);
    ASSERT_EQ(mdl_SaveProjectAs(path("P.MDL")), 1);
    (void)lib;
    newDocument();
    sink->clear();
  }
};

TEST_F(Libraries, ProjectLoadsTheLibrariesItUses) {
  writeLibrary();
  writeProject();
  ASSERT_EQ(load("P.MDL", 1), 1) << testing::PrintToString(messages());
  EXPECT_TRUE(messages().empty()) << testing::PrintToString(messages());
  ProjectModule* lib = doc->FirstModule->Next;
  ASSERT_NE(lib, nullptr);
  LogicRecord* libl = firstLogicOf(lib);
  ASSERT_NE(libl, nullptr);
  EXPECT_NE(libl->FirstGate, nullptr) << "filled from LIB.MDL";
  GateRecord* call = firstLogicOf(doc->FirstModule)->FirstGate;
  EXPECT_EQ(subLogic(call), libl);
  GateInstance* ci = firstLogicOf(doc->FirstModule)->FirstInstance;
  ASSERT_NE(ci->Children, nullptr) << "the call's instances mirror the library logic";
  expectSound();
}

TEST_F(Libraries, LibraryIsFoundAlongTheLibraryPaths) {
  const std::string libDir = dir + "/libs";
  std::filesystem::create_directories(libDir);
  writeLibrary();
  writeProject();
  std::filesystem::rename(path("LIB.MDL"), libDir + "/lib.mdl");   // case ignored
  files.libraryDirs = {dir + "/nothing", libDir};
  ASSERT_EQ(load("P.MDL", 1), 1) << testing::PrintToString(messages());
  EXPECT_NE(firstLogicOf(doc->FirstModule->Next)->FirstGate, nullptr);
}

TEST_F(Libraries, MissingLibraryAsksAndRefusesTheProject) {
  writeLibrary();
  writeProject();
  std::filesystem::remove(path("LIB.MDL"));
  EXPECT_EQ(load("P.MDL", 1), -1);
  const auto shownBoxes = messages();
  ASSERT_GE(shownBoxes.size(), 2u);
  EXPECT_EQ(shownBoxes[0], "File LIB.MDL could not be found.\nEnter new path?");
  EXPECT_TRUE(shown("Error!   File cannot be loaded."));
  ASSERT_EQ(files.asked.size(), 1u) << "Yes opened the selector";
  EXPECT_EQ(doc->FirstModule->List, nullptr) << "nothing of the half-read project stays";
  EXPECT_EQ(doc->FirstModule->Next, nullptr);
}

// A plain library that moved: Yes to "Enter new path?" opens the library
// selector, as for a block library (not the project's own pending name),
// and the project loads with the library from where it lies now.
TEST_F(Libraries, MovedPlainLibraryIsAskedForWithTheLibrarySelector) {
  writeLibrary();
  writeProject();
  std::filesystem::create_directories(dir + "/moved");
  std::filesystem::rename(path("LIB.MDL"), dir + "/moved/LIB.MDL");
  files.answerWithPlaceholder = true;
  files.answers = {dir + "/moved/LIB.MDL"};
  ASSERT_EQ(load("P.MDL", 1), 1) << testing::PrintToString(messages());
  ASSERT_EQ(files.asked.size(), 1u);
  EXPECT_EQ(files.asked[0].first, FileDialog::AskOpenPreset);
  EXPECT_EQ(files.asked[0].second.substr(files.asked[0].second.size() - 5), "*.MDL");
  EXPECT_EQ(messages(), std::vector<std::string>{"File LIB.MDL could not be found.\nEnter new path?"});
  ASSERT_NE(doc->FirstModule->Next, nullptr);
  EXPECT_NE(firstLogicOf(doc->FirstModule->Next)->FirstGate, nullptr) << "filled from the moved LIB.MDL";
  expectSound();
}

TEST_F(Libraries, LogicGoneFromTheLibraryUnlinksItsCalls) {
  writeLibrary();
  writeProject();
  writeLibrary("RENAMED");
  ASSERT_EQ(load("P.MDL", 1), 1) << testing::PrintToString(messages());
  EXPECT_TRUE(shown("Subprogram call-up is being deleted!"));
  EXPECT_TRUE(shown("Error!   Version conflict in loaded data or library."));
  EXPECT_EQ(firstLogicOf(doc->FirstModule)->FirstGate, nullptr);
  expectSound();
}

// The usual library: an empty main sheet and its subprograms. Loaded into a
// project it gives the subprograms (the empty sheet is read in full, not a
// placeholder to fill from the file again); the empty sheet is left out
// without a word (nothing of the library is lost). The project that calls
// one opens with it quietly: the library's file is as it was.
TEST_F(Libraries, LibraryWithAnEmptyMainSheetLoads) {
  writeLibrary("LSUB", path("LIB.MDL"), "$MAIN");
  ge_NewLogic("MAIN");
  std::memcpy(doc->FirstModule->Name, "P.MDL", 5);
  ASSERT_EQ(load("LIB.MDL", 0), 1) << testing::PrintToString(messages());
  EXPECT_TRUE(messages().empty()) << testing::PrintToString(messages());
  ProjectModule* lib = doc->FirstModule->Next;
  ASSERT_NE(lib, nullptr);
  LogicRecord* lsub = firstLogicOf(lib);
  ASSERT_NE(lsub, nullptr);
  EXPECT_EQ(std::string(lsub->Name), "LSUB");
  EXPECT_NE(lsub->FirstGate, nullptr);
  EXPECT_EQ(lsub->Next, nullptr) << "the library's empty main sheet is no subprogram";
  expectSound();
  ASSERT_NE(make(firstLogicOf(doc->FirstModule), kKindCall, 50, 50, lsub), nullptr);
  ASSERT_EQ(mdl_SaveProjectAs(path("P.MDL")), 1);
  newDocument();
  sink->clear();
  ASSERT_EQ(load("P.MDL", 1), 1) << testing::PrintToString(messages());
  EXPECT_TRUE(messages().empty()) << testing::PrintToString(messages());
  ASSERT_NE(doc->FirstModule->Next, nullptr);
  EXPECT_NE(firstLogicOf(doc->FirstModule->Next)->FirstGate, nullptr);
  expectSound();
}

// A copy of the open project loaded as a library brings the project's own
// module again, whose sheet already has blocks: nothing is loaded, and the
// message names that sheet instead of a file that could not be read.
TEST_F(Libraries, ACopyOfTheProjectLoadedAsALibraryNamesTheSheetItHasAlready) {
  LogicRecord* main = ge_NewLogic("MAIN");
  std::memcpy(doc->FirstModule->Name, "P.MDL", 5);
  ASSERT_NE(make(main, kKindAnd, 100, 0), nullptr);
  ASSERT_EQ(mdl_SaveProjectAs(path("P.MDL")), 1);
  std::filesystem::copy_file(path("P.MDL"), path("COPY.MDL"));
  sink->clear();
  const std::string before = mdl_DumpDocument(*doc);
  EXPECT_EQ(load("COPY.MDL", 0), 0);
  ASSERT_EQ(messages().size(), 1u) << testing::PrintToString(messages());
  EXPECT_NE(messages()[0].find("Error!   File cannot be loaded."), std::string::npos) << messages()[0];
  EXPECT_NE(messages()[0].find("COPY.MDL: its sheet MAIN is already in the project, with blocks"), std::string::npos)
      << messages()[0];
  EXPECT_EQ(mdl_DumpDocument(*doc), before);
}

TEST_F(Libraries, SameLibraryTwiceIsRefused) {
  writeLibrary();
  LogicRecord* main = ge_NewLogic("MAIN");
  (void)main;
  files.answers = {"LIB.MDL", "LIB.MDL"};
  ProjectPath = path("P.MDL");
  ASSERT_EQ(mdl_LoadProjectFile(0), 1) << testing::PrintToString(messages());
  ASSERT_EQ(files.asked.size(), 1u);
  EXPECT_EQ(files.asked[0].second, dir + "/*.M*");
  const std::string before = mdl_DumpDocument(*doc);
  EXPECT_EQ(mdl_LoadProjectFile(0), 0);
  EXPECT_TRUE(shown("Warning!   Function block library has already been loaded."));
  EXPECT_EQ(shellFake.numbered, std::vector<int>{40016}) << "through the standard dialogs library";
  EXPECT_EQ(mdl_DumpDocument(*doc), before);
}

TEST_F(Libraries, BlockLibraryReadTwiceKeepsItsTypesAndVariables) {
  auto mco = sampleLibrary();
  auto bytes = mdl_EncodeCompiledModule(mco);
  ge_NewLogic("MAIN");
  ProjectModule* slot = nullptr;
  ASSERT_FALSE(mdl_ReadCompiledModule(slot, bytes.data(), bytes.size()));
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(doc->LastModule, slot);
  EXPECT_EQ(slot->Loaded, 1u);
  GateTypeRecord* adder = firstTypeOf(slot);
  ASSERT_NE(adder, nullptr);
  EXPECT_STREQ(adder->Name, "ADDER");
  EXPECT_EQ(adder->Module, slot);
  EXPECT_EQ(adder->InputPins[0].Carried[7], 8);
  EXPECT_EQ(static_cast<std::uint8_t*>(adder->StepProc)[3], 0xDD);
  EXPECT_EQ(mdl_VariableTableSize(adder), 8u);
  EXPECT_EQ(slot->VariableBlockSize, 16u);
  static_cast<std::uint8_t*>(slot->VariableBlock)[0] = 42;
  GateTypeRecord* gain = adder->Next;
  // A second read: same records, variables kept; a new type is appended.
  McoType extra = mco.types[0];
  extra.name = "NEWTYPE";
  mco.types.push_back(extra);
  mco.loaded = 0;
  bytes = mdl_EncodeCompiledModule(mco);
  ASSERT_FALSE(mdl_ReadCompiledModule(slot, bytes.data(), bytes.size()));
  EXPECT_EQ(firstTypeOf(slot), adder);
  EXPECT_EQ(adder->Next, gain);
  ASSERT_NE(gain->Next, nullptr);
  EXPECT_STREQ(gain->Next->Name, "NEWTYPE");
  EXPECT_EQ(static_cast<std::uint8_t*>(slot->VariableBlock)[0], 42);
  // A new variable size starts the variables afresh.
  mco.variableSize = 32;
  bytes = mdl_EncodeCompiledModule(mco);
  ASSERT_FALSE(mdl_ReadCompiledModule(slot, bytes.data(), bytes.size()));
  EXPECT_EQ(slot->VariableBlockSize, 32u);
  EXPECT_EQ(static_cast<std::uint8_t*>(slot->VariableBlock)[0], 0);
}

TEST_F(Libraries, BlockLibraryFailures) {
  ge_NewLogic("MAIN");
  struct Case {
    const char* what;
    void (*change)(McoModule&);
    bool MdlLoadStatus::*flag;
  } cases[] = {
      {"other name", [](McoModule& m) { m.name = "OTHER"; }, &MdlLoadStatus::nameConflict},
      {"native step procedure", [](McoModule& m) { m.types[0].step.clear(); }, &MdlLoadStatus::versionConflict},
  };
  for (const Case& c : cases) {
    ProjectModule* slot = nullptr;
    auto good = mdl_EncodeCompiledModule(sampleLibrary("BLK"));
    LoadStatus.clear();
    ASSERT_FALSE(mdl_ReadCompiledModule(slot, good.data(), good.size()));
    McoModule m = sampleLibrary("BLK");
    c.change(m);
    auto bytes = mdl_EncodeCompiledModule(m);
    LoadStatus.clear();
    EXPECT_TRUE(mdl_ReadCompiledModule(slot, bytes.data(), bytes.size())) << c.what;
    EXPECT_TRUE(LoadStatus.*c.flag) << c.what;
    for (GateTypeRecord* t = firstTypeOf(slot); t; t = t->Next) mdl_FreeTypeCode(t);
    ge_DeleteModule(slot);
  }
  // Pin tables that disagree with the counts, and every truncation.
  auto good = mdl_EncodeCompiledModule(sampleLibrary("TRUNC"));
  for (std::size_t n = 0; n < good.size(); ++n) {
    ProjectModule* slot = nullptr;
    LoadStatus.clear();
    EXPECT_TRUE(mdl_ReadCompiledModule(slot, good.data(), n)) << n;
    EXPECT_TRUE(LoadStatus.fileError) << n;
    for (GateTypeRecord* t = firstTypeOf(slot); t; t = t->Next) mdl_FreeTypeCode(t);
    ge_DeleteModule(slot);
  }
}

TEST_F(Libraries, BlockLibraryLoadedThroughTheSelector) {
  ge_NewLogic("MAIN");
  writeBytes("BLK.MCO", mdl_EncodeCompiledModule(sampleLibrary()));
  files.answers = {"BLK.MCO"};
  ProjectPath = path("P.MDL");
  ASSERT_EQ(mdl_LoadProjectFile(0), 1) << testing::PrintToString(messages());
  ASSERT_NE(doc->FirstModule->Next, nullptr);
  EXPECT_TRUE(isCompiled(doc->FirstModule->Next));
  EXPECT_EQ(LoadedModuleTable.count, 0) << "a block library by itself adds no row";
  writeBytes("LONGNAMEX.MCO", mdl_EncodeCompiledModule(sampleLibrary("LONGNAMEX")));
  files.answers = {"LONGNAMEX.MCO"};
  sink->clear();
  EXPECT_EQ(mdl_LoadProjectFile(0), 0) << "a name beyond 8 characters is refused";
  EXPECT_EQ(sink->shown().size(), 1u);
}

// The library selector answers with a placeholder for the chosen name; the
// name checks and the paths kept take the name the user chose.
TEST_F(Libraries, TheSelectorsChosenNameIsChecked) {
  writeLibrary();
  writeBytes("BLK.MCO", mdl_EncodeCompiledModule(sampleLibrary()));
  writeBytes("LONGNAMEX.MCO", mdl_EncodeCompiledModule(sampleLibrary("LONGNAMEX")));
  ge_NewLogic("MAIN");
  std::memcpy(doc->FirstModule->Name, "P.MDL", 5);
  ProjectPath = path("P.MDL");
  files.answerWithPlaceholder = true;
  for (const char* name : {"BLK.MCO", "LIB.MDL"}) {
    SCOPED_TRACE(name);
    files.answers = {name};
    ASSERT_EQ(mdl_LoadProjectFile(0), 1) << testing::PrintToString(messages());
    EXPECT_EQ(LibraryPath, path(name));
  }
  const std::string before = mdl_DumpDocument(*doc);
  for (const char* name : {"BLK.MCO", "LIB.MDL", "blk.mco"}) {
    SCOPED_TRACE(name);
    sink->clear();
    files.answers = {name};
    EXPECT_EQ(mdl_LoadProjectFile(0), 0);
    EXPECT_TRUE(shown("Warning!   Function block library has already been loaded."))
        << testing::PrintToString(messages());
    EXPECT_EQ(mdl_DumpDocument(*doc), before);
  }
  sink->clear();
  files.answers = {"LONGNAMEX.MCO"};
  EXPECT_EQ(mdl_LoadProjectFile(0), 0) << "a name beyond 8 characters is refused";
  ASSERT_EQ(sink->shown().size(), 1u);
  EXPECT_NE(sink->shown()[0].text.find("\"LONGNAMEX.MCO\""), std::string::npos) << sink->shown()[0].text;
  EXPECT_EQ(mdl_DumpDocument(*doc), before);
}

TEST_F(Libraries, ChangedGateTypeAdaptsTheProjectsGates) {
  buildSample();
  ASSERT_EQ(mdl_SaveProjectAs(path("SAMPLE.MDL")), 1);
  McoModule m = sampleLibrary();
  m.types[0].stateCount = 3;
  m.types[0].extraCount = 4;
  writeBytes("BLK.MCO", mdl_EncodeCompiledModule(m));
  newDocument();
  sink->clear();
  ASSERT_EQ(load("SAMPLE.MDL", 1), 1) << testing::PrintToString(messages());
  EXPECT_TRUE(shown("Error!   Version conflict in loaded data or library."));
  GateRecord* cg = nullptr;
  for (LogicRecord* l = firstLogicOf(doc->FirstModule); l; l = l->Next)
    for (GateRecord* g = l->FirstGate; g; g = g->Next)
      if (g->Kind == kKindCompiled) cg = g;
  ASSERT_NE(cg, nullptr);
  EXPECT_EQ(cg->StateCount, 3);
  EXPECT_EQ(cg->ExtraCount, 4);
  expectSound();
}

// A library whose port or pin table now gives a pin a type of another
// element count: the pin takes that type (its connection goes, 50045), every
// instance of the gate gets values of the new length, and a signal of the new
// type can be connected to it.
TEST_F(Libraries, PinsOfAChangedLibraryTakeTheirNewTypes) {
  // A plain library: the logic's Input port goes from 2 to 4 elements.
  auto writePorts = [&](std::uint16_t inputChoice) {
    newDocument();
    LogicRecord* l = ge_NewLogic("LIBL");
    shellFake.ports = {{true, "A", inputChoice}, {true, "Q", 5}};
    make(l, kKindInput, 0, 0);
    make(l, kKindOutput, 200, 0);
    ASSERT_EQ(mdl_SaveProjectAs(path("LIB.MDL")), 1);
    newDocument();
  };
  writePorts(6);   // dimension 2
  LogicRecord* main = ge_NewLogic("MAIN");
  std::memcpy(doc->FirstModule->Name, "P.MDL", 5);
  ASSERT_EQ(load("LIB.MDL", 0), 1);
  GateRecord* call = make(main, kKindCall, 200, 50, firstLogicOf(doc->FirstModule->Next));
  shellFake.integers = {2};
  GateRecord* two = make(main, 51, 50, 50);
  ASSERT_TRUE(ge_ConnectGates(main, call, 1, two, 1, nullptr, nullptr));
  ASSERT_EQ(mdl_SaveProjectAs(path("P.MDL")), 1);
  writePorts(3);   // dimension 4
  sink->clear();
  ASSERT_EQ(load("P.MDL", 1), 1) << testing::PrintToString(messages());
  EXPECT_TRUE(shown("Incompatibility !   Deletion of lines or connecting."));
  main = firstLogicOf(doc->FirstModule);
  call = main->FirstGate->Kind == kKindCall ? main->FirstGate : main->FirstGate->Next;
  ASSERT_EQ(call->Kind, kKindCall);
  EXPECT_EQ(call->Inputs[0].Type, 23);
  EXPECT_EQ(call->Inputs[0].Source, nullptr);
  EXPECT_EQ(inst_Parallel(main, main->FirstInstance, call)->InputSlotCount, 4);
  expectSound();
  shellFake.integers = {4};
  GateRecord* four = make(main, 51, 50, 150);
  EXPECT_TRUE(ge_ConnectGates(main, call, 1, four, 1, nullptr, nullptr)) << "a vector of 4 fits the port now";
  expectSound();

  // A block library: the type's first input and its output become vectors.
  newDocument();
  buildSample();
  ASSERT_EQ(mdl_SaveProjectAs(path("SAMPLE.MDL")), 1);
  McoModule m = sampleLibrary();
  m.types[0].inputs[0].Type = 22;
  m.types[0].outputs[0].Type = 23;
  writeBytes("BLK.MCO", mdl_EncodeCompiledModule(m));
  newDocument();
  sink->clear();
  ASSERT_EQ(load("SAMPLE.MDL", 1), 1) << testing::PrintToString(messages());
  GateRecord* cg = nullptr;
  LogicRecord* owner = nullptr;
  for (LogicRecord* l = firstLogicOf(doc->FirstModule); l; l = l->Next)
    for (GateRecord* g = l->FirstGate; g; g = g->Next)
      if (g->Kind == kKindCompiled) {
        cg = g;
        owner = l;
      }
  ASSERT_NE(cg, nullptr);
  EXPECT_EQ(cg->Inputs[0].Type, 22);
  EXPECT_EQ(cg->Inputs[1].Type, kTypeReal);
  EXPECT_EQ(cg->Outputs[0].Type, 23);
  const GateInstance* ci = inst_Parallel(owner, owner->FirstInstance, cg);
  ASSERT_NE(ci, nullptr);
  EXPECT_EQ(ci->InputSlotCount, 4);
  EXPECT_EQ(ci->OutputSlotCount, 4);
  EXPECT_EQ(ci->InputRefs[1], ci->InputValues + 3) << "the second input reads its own element after the vector";
  expectSound();
}

TEST_F(Libraries, BlockLibraryReferencesOtherBlockLibraries) {
  ge_NewLogic("MAIN");
  McoModule sub = sampleLibrary("SUBLIB");
  writeBytes("SUBLIB.MCO", mdl_EncodeCompiledModule(sub));
  McoModule top = sampleLibrary("TOP");
  top.references = {"SUBLIB"};
  writeBytes("TOP.MCO", mdl_EncodeCompiledModule(top));
  ProjectPath = path("P.MDL");
  ASSERT_EQ(load("TOP.MCO", 0), 1) << testing::PrintToString(messages());
  int compiled = 0;
  for (ProjectModule* mm = doc->FirstModule; mm; mm = mm->Next)
    if (isCompiled(mm)) {
      ++compiled;
      EXPECT_NE(mm->Loaded, 0u);
    }
  EXPECT_EQ(compiled, 2);
}

// Connections of the main module's logics.
int countConnections(const DocumentRecord* d) {
  int n = 0;
  for (LogicRecord* l = firstLogicOf(d->FirstModule); l; l = l->Next)
    for (GateRecord* g = l->FirstGate; g; g = g->Next)
      for (unsigned i = 0; i < g->InputCount; ++i) n += g->Inputs[i].Source != nullptr;
  return n;
}

// A library file cut short while the project is opened: the project keeps the
// library's gates, their connections and their values as placeholders, says
// so, and a save asks first (No writes nothing). Opened again with the whole
// library, the project has everything it had.
TEST_F(Libraries, DamagedLibraryKeepsTheGatesAndTheirConnections) {
  struct Case {
    const char* library;
    bool compiled;
  };
  for (const Case c : {Case{"BLK.MCO", true}, Case{"LIB.MDL", false}}) {
    SCOPED_TRACE(c.library);
    newDocument();
    LogicRecord* main = nullptr;
    GateRecord *a = nullptr, *b = nullptr;
    if (c.compiled) {
      writeBytes("BLK.MCO", mdl_EncodeCompiledModule(sampleLibrary()));
      doc_MainModule(*doc);
      ProjectModule* slot = nullptr;
      const auto mco = readBytes("BLK.MCO");
      ASSERT_FALSE(mdl_ReadCompiledModule(slot, mco.data(), mco.size()));
      main = ge_NewLogic("MAIN");
      a = make(main, kKindCompiled, 0, 0, firstTypeOf(slot));
      b = make(main, kKindCompiled, 200, 0, firstTypeOf(slot));
      ASSERT_TRUE(ge_ConnectGates(main, b, 1, a, 1, nullptr, nullptr));
      ASSERT_TRUE(ge_ConnectGates(main, b, 2, a, 1, nullptr, nullptr));
    } else {
      writeLibrary();
      main = ge_NewLogic("MAIN");
      ASSERT_EQ(load("LIB.MDL", 0), 1) << testing::PrintToString(messages());
      LogicRecord* libl = firstLogicOf(doc->FirstModule->Next);
      a = make(main, kKindCall, 0, 0, libl);
      b = make(main, kKindCall, 200, 0, libl);
      ASSERT_TRUE(ge_ConnectGates(main, b, 1, a, 1, nullptr, nullptr));
    }
    std::memcpy(doc->FirstModule->Name, "P.MDL\0", 6);
    const int connections = countConnections(doc);
    ASSERT_EQ(mdl_SaveProjectAs(path("P.MDL")), 1);
    const auto saved = readBytes("P.MDL");
    const auto library = readBytes(c.library);
    writeBytes(c.library, std::vector<std::uint8_t>(library.begin(), library.begin() + library.size() / 2));

    newDocument();
    sink->clear();
    shellFake.calls.clear();
    ASSERT_EQ(load("P.MDL", 1), 1) << testing::PrintToString(messages());
    EXPECT_EQ(boxText("File error!"), std::string("File error!\n") + c.library + ": its contents are damaged or incomplete")
        << testing::PrintToString(messages());
    EXPECT_FALSE(shown("Incompatibility !   Deletion of lines or connecting."));
    EXPECT_FALSE(shown("Subprogram call-up is being deleted!"));
    const std::vector<std::string> kept = {c.library};
    EXPECT_EQ(mdl_MissingLibraries(*doc), kept);
    EXPECT_EQ(countConnections(doc), connections);
    EXPECT_NE(messages().back().find(std::string("The library ") + c.library + " was not loaded"), std::string::npos)
        << testing::PrintToString(messages());

    // The save asks; No (also the answer without a user) writes nothing.
    sink->clear();
    sink->answerBox(plat::ui::IDNO);
    EXPECT_EQ(mdl_SaveProjectAs(path("P.MDL")), 0);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("Save the project anyway?"), std::string::npos);
    EXPECT_EQ(readBytes("P.MDL"), saved);
    EXPECT_TRUE(SaveDeclined) << "a declined save is told apart from a failed one";
    sink->answerBox(plat::ui::IDYES);
    ASSERT_EQ(mdl_SaveProjectAs(path("P.MDL")), 1);
    EXPECT_FALSE(SaveDeclined);

    writeBytes(c.library, library);
    newDocument();
    sink->clear();
    ASSERT_EQ(load("P.MDL", 1), 1) << testing::PrintToString(messages());
    EXPECT_TRUE(messages().empty()) << testing::PrintToString(messages());
    EXPECT_TRUE(mdl_MissingLibraries(*doc).empty());
    EXPECT_EQ(countConnections(doc), connections);
    expectSound();
  }
}

// A library whose subprogram gained or lost ports, or whose block type
// gained or lost pins, since the project was saved: opening the project gives
// each call or block the pins its subprogram or type has now, tells the
// version conflict, removes the connections of the pins that went (50045)
// and keeps those of the pins that stay; the project then saves and reads
// back as it is.
TEST_F(Libraries, CallsTakeThePinCountsOfAChangedLibrary) {
  // LIBL with the given inputs and outputs (each named, of type REAL).
  auto writePorts = [&](int inputs, int outputs) {
    newDocument();
    LogicRecord* l = ge_NewLogic("LIBL");
    for (int i = 0; i < inputs; ++i) {
      shellFake.ports = {{true, std::string(1, char('A' + i)), 0}};
      make(l, kKindInput, 0, 40 * i);
    }
    for (int i = 0; i < outputs; ++i) {
      shellFake.ports = {{true, std::string(1, char('P' + i)), 0}};
      make(l, kKindOutput, 200, 40 * i);
    }
    ASSERT_EQ(mdl_SaveProjectAs(path("LIB.MDL")), 1);
    newDocument();
  };
  struct Case {
    int inputs, outputs;   // LIBL's ports when the project is opened again
    bool inputWireStays;   // the constant still feeds the call's input 1
    bool outputWireStays;  // the call's output 1 still feeds the indicator
  };
  for (const Case& c : {Case{2, 1, true, true}, Case{0, 1, false, true}, Case{1, 2, true, true},
                        Case{1, 0, true, false}}) {
    SCOPED_TRACE(testing::Message() << c.inputs << "/" << c.outputs);
    writePorts(1, 1);
    LogicRecord* main = ge_NewLogic("MAIN");
    std::memcpy(doc->FirstModule->Name, "P.MDL", 5);
    ASSERT_EQ(load("LIB.MDL", 0), 1);
    GateRecord* call = make(main, kKindCall, 200, 50, firstLogicOf(doc->FirstModule->Next));
    shellFake.integers = {1};
    GateRecord* k = make(main, 51, 50, 50);
    shellFake.integers = {1};
    GateRecord* show = make(main, 48, 400, 50);
    shellFake.integers = {1};
    GateRecord* tap = make(main, 48, 400, 250);
    ASSERT_TRUE(ge_ConnectGates(main, call, 1, k, 1, nullptr, wire({{140, 60}, {180, 60}, {180, 40}, {200, 40}})));
    ASSERT_TRUE(ge_ConnectGates(main, show, 1, call, 1, nullptr, nullptr));
    // A branch of the call's input wire: it keeps the constant's net when
    // that wire goes.
    ASSERT_TRUE(ge_ConnectGates(main, tap, 1, k, 1, call, wire({{180, 50}, {180, 260}, {400, 260}})));
    ASSERT_EQ(mdl_SaveProjectAs(path("P.MDL")), 1);
    writePorts(c.inputs, c.outputs);
    sink->clear();
    shellFake.calls.clear();
    ASSERT_EQ(load("P.MDL", 1), 1) << testing::PrintToString(messages());
    EXPECT_TRUE(shown("Error!   Version conflict in loaded data or library."));
    EXPECT_EQ(shown("Incompatibility !   Deletion of lines or connecting."), !c.inputWireStays || !c.outputWireStays);
    main = firstLogicOf(doc->FirstModule);
    call = nullptr;
    k = show = nullptr;
    for (GateRecord* g = main->FirstGate; g; g = g->Next) {
      if (g->Kind == kKindCall) call = g;
      if (g->Kind == 51) k = g;
      if (g->Kind == 48 && g->Y == 50) show = g;
    }
    ASSERT_TRUE(call && k && show);
    EXPECT_EQ(call->InputCount, c.inputs);
    EXPECT_EQ(call->OutputCount, c.outputs);
    EXPECT_EQ(c.inputs > 0 && call->Inputs[0].Source == k, c.inputWireStays);
    EXPECT_EQ(show->Inputs[0].Source == call, c.outputWireStays);
    GateRecord* tapAgain = nullptr;
    for (GateRecord* g = main->FirstGate; g; g = g->Next)
      if (g->Kind == 48 && g->Y == 250) tapAgain = g;
    ASSERT_NE(tapAgain, nullptr);
    EXPECT_EQ(tapAgain->Inputs[0].Source, k) << "the branch keeps its net";
    CheckOptions ports;
    ports.callsMatchPorts = ports.branchesOnParents = true;
    for (auto& e : model_CheckDocument(*doc, ports)) ADD_FAILURE() << e;
    expectSound();
    const std::vector<std::uint8_t> bytes = mdl_EncodeProject(*doc);
    ASSERT_EQ(mdl_SaveProjectAs(path("P.MDL")), 1);
    newDocument();
    sink->clear();
    ASSERT_EQ(load("P.MDL", 1), 1) << testing::PrintToString(messages());
    EXPECT_FALSE(shown("Error!   Version conflict in loaded data or library.")) << "nothing left to adapt";
    EXPECT_EQ(mdl_EncodeProject(*doc), bytes);
    newDocument();
  }

  // A block library whose type lost its second input.
  buildSample();
  ASSERT_EQ(mdl_SaveProjectAs(path("SAMPLE.MDL")), 1);
  McoModule m = sampleLibrary();
  m.types[0].inputs.resize(1);
  writeBytes("BLK.MCO", mdl_EncodeCompiledModule(m));
  newDocument();
  sink->clear();
  ASSERT_EQ(load("SAMPLE.MDL", 1), 1) << testing::PrintToString(messages());
  EXPECT_TRUE(shown("Error!   Version conflict in loaded data or library."));
  int blocks = 0;
  for (LogicRecord* l = firstLogicOf(doc->FirstModule); l; l = l->Next)
    for (GateRecord* g = l->FirstGate; g; g = g->Next)
      if (g->Kind == kKindCompiled && subType(g) && std::string(subType(g)->Name, 5) == "ADDER") {
        ++blocks;
        EXPECT_EQ(g->InputCount, 1);
        EXPECT_EQ(inst_Parallel(l, l->FirstInstance, g)->InputRefCount, 1);
      }
  EXPECT_GT(blocks, 0);
  expectSound();
}

// A library whose subprogram's face moved a port, or whose block type moved
// a pin, since the project was saved: opening the project puts the wires of
// the calls and blocks on their pins again (axis-parallel) and tells the
// version conflict; the project then opens again without a word.
TEST_F(Libraries, WiresFollowThePinsOfAChangedLibrary) {
  CheckOptions atPins;
  atPins.wiresAtPins = atPins.wiresStraight = atPins.branchesOnParents = true;
  // LIBL's face: its input on the left edge and its output on the right edge, at y.
  auto writeFace = [&](int y) {
    newDocument();
    LogicRecord* l = ge_NewLogic("LIBL");
    shellFake.ports = {{true, "A", 0}};
    make(l, kKindInput, 0, 0);
    shellFake.ports = {{true, "P", 0}};
    make(l, kKindOutput, 200, 0);
    l->InputPorts[0] = PortRow{0, std::int16_t(y), 2};
    l->OutputPorts[0] = PortRow{100, std::int16_t(y), 1};
    ASSERT_EQ(mdl_SaveProjectAs(path("LIB.MDL")), 1);
    newDocument();
  };
  writeFace(10);
  LogicRecord* main = ge_NewLogic("MAIN");
  std::memcpy(doc->FirstModule->Name, "P.MDL", 5);
  ASSERT_EQ(load("LIB.MDL", 0), 1);
  GateRecord* call = make(main, kKindCall, 200, 50, firstLogicOf(doc->FirstModule->Next));
  shellFake.integers = {1};
  GateRecord* k = make(main, 51, 50, 50);
  shellFake.integers = {1};
  GateRecord* show = make(main, 48, 400, 50);
  shellFake.integers = {1};
  GateRecord* show2 = make(main, 48, 400, 150);
  ASSERT_TRUE(ge_ConnectGates(main, call, 1, k, 1, nullptr, wire({{140, 60}, {200, 60}})));
  ASSERT_TRUE(ge_ConnectGates(main, show, 1, call, 1, nullptr, wire({{300, 60}, {400, 60}})));
  // A branch of the call's output wire down to a second indicator.
  ASSERT_TRUE(ge_ConnectGates(main, show2, 1, call, 1, show, wire({{350, 60}, {350, 160}, {400, 160}})));
  for (auto& e : model_CheckDocument(*doc, atPins)) ADD_FAILURE() << "as saved: " << e;
  ASSERT_EQ(mdl_SaveProjectAs(path("P.MDL")), 1);
  writeFace(30);
  sink->clear();
  ASSERT_EQ(load("P.MDL", 1), 1) << testing::PrintToString(messages());
  EXPECT_TRUE(shown("Error!   Version conflict in loaded data or library."));
  for (auto& e : model_CheckDocument(*doc, atPins)) ADD_FAILURE() << e;
  expectSound();
  ASSERT_EQ(mdl_SaveProjectAs(path("P.MDL")), 1);
  newDocument();
  sink->clear();
  ASSERT_EQ(load("P.MDL", 1), 1) << testing::PrintToString(messages());
  EXPECT_TRUE(messages().empty()) << testing::PrintToString(messages());
  for (auto& e : model_CheckDocument(*doc, atPins)) ADD_FAILURE() << "opened again: " << e;
}

} // namespace
} // namespace modelfiles::test
