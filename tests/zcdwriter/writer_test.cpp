// The writer's rules on small diagrams: task numbers, symbol and address
// texts, Disable-Logic without a macro, files that cannot be created.
#include "modelfiles/project.h"
#include "diagram.h"
#include "model/slotvalue.h"

#include "engine/externs.h"
#include "engine/typefiles.h"
#include "engine/vm.h"
#include "modelfiles/operands.h"
#include "recorder/recordgate.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace zcdtest {
namespace {

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Writer, TaskNumberIsSixteenLessThePlaceAmongTheCountedGates) {
  Diagram d;
  ASSERT_TRUE(d.ok) << d.error;
  model::LogicRecord* t13 = model::ge_NewLogic("$T13");
  model::LogicRecord* t17 = model::ge_NewLogic("$T17");
  for (int k = 0; k < 12; ++k) d.block(d.main, "CNT", {double(20 + k), 1, double(150 + k)});
  d.macro(d.main, t13, 10);   // the 13th counted gate
  for (int k = 0; k < 3; ++k) d.block(d.main, "CNT", {double(40 + k), 1, double(170 + k)});
  d.macro(d.main, t17, 10);   // the 17th
  const std::string text = d.write();
  EXPECT_EQ(count(text, " Li_Nr : 3 ;$T13\n"), 2u) << text;
  EXPECT_EQ(count(text, " Li_Nr : 0 ;$T17\n"), 2u) << text;
}

TEST(Writer, SymbolAndAddressTexts) {
  struct Row { int cls; const char* flat; const char* withBit; };
  const Row rows[] = {{1, "M7", "M7.3"}, {2, "E6", "E6.3"}, {3, "A6", "A6.3"}, {4, "DF7", "DF7"},
                      {5, "DW7", "DW7"}, {7, "DT7", "DT7"}, {10, "B7", "B7.3"}, {12, "PT7", "PT7"},
                      {0, "", "M0.0"}, {13, "", "M0.0"}};
  for (const Row& r : rows) {
    EXPECT_EQ(zcd::va_AddressText0(r.cls, 7), r.flat) << r.cls;
    EXPECT_EQ(zcd::co_AddressText(r.cls, 7, 3), r.withBit) << r.cls;
  }
  Diagram d;
  zcd::co_OpenOutput();
  zcd::co_SymbolLine(7, 5, 1);      // no bit form: the blank name and M0.0
  zcd::co_SymbolLine(2, 5, 9);      // E with index - 1, a bit outside 0..7 as 0
  zcd::co_SymbolLine(9.6, 4, 2);    // the class rounded
  zcd::co_CloseOutput();
  const std::string text = readFile(d.zcdPath());
  EXPECT_NE(text.find("\n         : M0.0\n  P      : E4.0\n  P      : B4.2\n"), std::string::npos) << text;
}

TEST(Writer, DisableLogicWithoutAFollowingMacroEmitsNothing) {
  Diagram d;
  model::GateRecord* c = d.block(d.main, "CNT", {5, 1, 150});
  ASSERT_NE(d.disableLogic(d.main, c, {1, 20, 0, 3, 0}), nullptr);
  const std::string text = d.write();
  EXPECT_EQ(text.find("\n&JPZ\n"), std::string::npos) << text;
  EXPECT_EQ(zcd::pc_LabelCounter(), 0);
}

TEST(Writer, WithoutAFileThePassStillRunsAndResets) {
  Diagram d;
  model::GateRecord* c = d.block(d.main, "CNT", {5, 1, 150});
  d.inst(d.main, c)->OutputValues[0] = 42;
  zcd::writerEnvironment().mainPath = [] { return std::string(); };
  std::string why;
  d.doc->LevelInstances[1] = d.main->FirstInstance;
  EXPECT_FALSE(zcd::zcd_WriteProgram(*d.doc, &why));
  EXPECT_EQ(why, "the target program text cannot be created");
  EXPECT_EQ(d.inst(d.main, c)->OutputValues[0], 0.0);
  EXPECT_EQ(d.inst(d.main, c)->StateValues[0], 5.0) << "the text procedure ran";
}

// The constants start a run (the allocation pass) and leave the text pass
// with their parameter on their output, where the other gates' outputs go
// to the reset value: a word as wide as the output, REAL elements as they are.
TEST(Writer, ConstantsKeepTheirParameterOnTheirOutput) {
  Diagram d;
  auto make = [&](std::uint8_t kind, model::PinSignalType type, std::vector<double> extra) {
    model::GateSpec s;
    s.kind = kind;
    s.outputCount = 1;
    s.extraCount = std::uint16_t(extra.size());
    s.outputType = type;
    s.allowShare = false;
    std::uint16_t seq = 0;
    model::GateRecord* g = nullptr;
    model::GateInstance* in = nullptr;
    EXPECT_TRUE(model::ge_CreateGate(d.main, s, seq, g, in) && g);
    model::GateInstance* i = d.inst(d.main, g);
    for (std::size_t k = 0; k < extra.size(); ++k) i->ExtraValues[k] = extra[k];
    return i;
  };
  auto word = [](std::uint16_t w) { double v = 0; model::slot_SetWord(&v, w); return v; };
  model::GateInstance* bin = make(49, model::kTypeBinary, {word(1)});
  model::GateInstance* dig = make(50, 8, {word(0x185)});
  model::GateInstance* ana = make(51, model::kTypeReal, {2.5});
  model::GateInstance* counter = d.inst(d.main, d.block(d.main, "CNT", {5, 1, 150}));
  auto check = [&](const char* when) {
    EXPECT_EQ(model::slot_Word(bin->OutputValues), 1) << when;
    EXPECT_EQ(model::slot_Word(dig->OutputValues), 0x85) << when;
    EXPECT_EQ(ana->OutputValues[0], 2.5) << when;
  };
  auto scramble = [&] {
    for (model::GateInstance* i : {bin, dig, ana}) i->OutputValues[0] = -7.0;
    counter->OutputValues[0] = 42;
  };
  scramble();
  zcd::pc_AllocateSheet(d.main->FirstGate, d.main->FirstInstance);
  check("after the allocation pass");
  scramble();
  EXPECT_FALSE(d.write().empty());
  check("after the text pass");
  EXPECT_EQ(counter->OutputValues[0], 0.0) << "reset";
}

// A Define-Marker of dimension n keeps 2 n state values: its own (the first
// half, the preset) and those its Set-Markers read (from element n on). The
// text pass resets the second half and then gives it the first; with the
// setup flag the first half first takes the second.
TEST(Writer, ADefineMarkersSecondHalfTakesItsFirst) {
  for (const std::uint8_t setup : {0, 1}) {
    SCOPED_TRACE(int(setup));
    Diagram d;
    model::CreateParams p;
    p.kind = model::kKindDefineMarker;
    ASSERT_TRUE(model::gt_CreateParamsAnswered(p, nullptr, nullptr, {2}));
    const model::GateSpec spec = model::gateSpecFrom(p, nullptr, nullptr, 300, 100, false);
    std::uint16_t seq = 0;
    model::GateRecord* g = nullptr;
    model::GateInstance* created = nullptr;
    ASSERT_TRUE(model::ge_CreateGate(d.main, spec, seq, g, created) && g);
    model::GateInstance* i = d.inst(d.main, g);
    ASSERT_TRUE(i && i->StateValues);
    ASSERT_EQ(i->StateSlotCount, 4u);
    const double before[4] = {1.5, -2.0, 7.0, 8.0};
    std::copy(before, before + 4, i->StateValues);
    d.doc->LevelInstances[1] = d.main->FirstInstance;
    zcd::co_OpenOutput();
    zcd::pc_EmitProgramFrame(d.main->FirstGate, d.main->FirstInstance, setup);
    zcd::co_CloseOutput();
    const double first[2] = {setup ? 7.0 : 1.5, setup ? 8.0 : -2.0};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(i->StateValues[k], first[k % 2]) << k;
  }
}

TEST(Writer, AModuleFileThatCannotBeCreatedDropsTheSequenceLines) {
  Diagram d;
  model::LogicRecord* seq = model::ge_NewLogic("SEQ");
  d.block(seq, "STEP");
  d.macro(d.main, seq);
  zcd::writerEnvironment().tempDir = [] { return std::string("/nonexistent/dir/"); };
  const std::string text = d.write();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find("&ABS"), std::string::npos);
  EXPECT_EQ(text.find("; step of the sequence"), std::string::npos);
  EXPECT_EQ(d.services.calls, std::vector<std::string>{"msg 50057"});
}

// The writer's work files in TEMP (which may be a folder of other users
// too): a link planted at the module file's name, at the old name of the
// text's own work file and at the text's name is never written through;
// the files they point to stay as they were and the text is whole.
TEST(Writer, LinksPlantedAtTheWorkFilesAreNeverFollowed) {
  Diagram d;
  model::LogicRecord* seq = model::ge_NewLogic("SEQ");
  d.block(seq, "STEP");
  d.macro(d.main, seq);
  const std::filesystem::path outside = d.dir.parent_path() / ("zcd_victims_" + std::to_string(::getpid()));
  std::filesystem::create_directories(outside);
  struct Planted {
    const char* name;
    const char* victim;
  };
  const Planted planted[] = {{"MODULE1.DAT", "module"}, {"PROJ.ZCD.tmp", "tmp"}, {"PROJ.ZCD", "text"}};
  for (const Planted& p : planted) {
    std::ofstream(outside / p.victim) << "precious";
    std::filesystem::create_symlink(outside / p.victim, d.dir / p.name);
  }
  const std::string text = d.write();
  EXPECT_NE(text.find("&ABS"), std::string::npos) << "the sequence's module is merged\n" << text;
  for (const Planted& p : planted) EXPECT_EQ(readFile((outside / p.victim).string()), "precious") << p.name;
  EXPECT_FALSE(std::filesystem::is_symlink(d.dir / "PROJ.ZCD"));
  EXPECT_FALSE(std::filesystem::exists(d.dir / "MODULE1.DAT")) << "the module file is removed when merged";
  EXPECT_TRUE(d.services.calls.empty());
  std::filesystem::remove_all(outside);
}

TEST(Writer, LabelsAreNeverReset) {
  Diagram d;
  model::LogicRecord* sub = model::ge_NewLogic("SUB");
  d.block(sub, "CNT", {5, 1, 150});
  model::GateRecord* m = d.macro(d.main, sub);
  d.disableLogic(d.main, m, {1, 20, 0, 3, 0});
  EXPECT_NE(d.write().find("%LAB1\n"), std::string::npos);
  EXPECT_NE(d.write().find("%LAB2\n"), std::string::npos);
}

TEST(Writer, SequenceExternsOutsideTheRecordsAreIgnored) {
  Diagram d;
  zcd::co_OpenOutput();
  engine::TargetTextSink* sink = engine::setTargetTextSink(nullptr);
  engine::setTargetTextSink(sink);
  ASSERT_NE(sink, nullptr);
  int bitBase = 0;
  double tr = 0;
  EXPECT_FALSE(sink->sequenceBases(201, bitBase, tr));
  EXPECT_FALSE(sink->sequenceBases(-1, bitBase, tr));
  sink->writeSequence(300, "X\n");
  sink->writeSequence(0, "; main\n");
  std::uint16_t s = 0, n = 0;
  EXPECT_FALSE(sink->nextSequenceItem(true, s, n)) << "no sequence open at top level";
  zcd::co_CloseOutput();
  const std::string text = readFile(d.zcdPath());
  EXPECT_EQ(text.find("X\n"), std::string::npos);
  EXPECT_NE(text.find("; main\n"), std::string::npos);
}

} // namespace
} // namespace zcdtest

namespace zcdtest {
namespace {

TEST(Writer, TheEditorHooksRunTheWholeText) {
  Diagram d;
  d.block(d.main, "CNT", {5, 3, 150});
  model::LogicRecord* seq = model::ge_NewLogic("SEQ");
  d.block(seq, "STEP");
  d.macro(d.main, seq);
  d.doc->LevelInstances[1] = d.main->FirstInstance;
  const std::string expected = d.write();
  modelfiles::va_ResetAll();
  modelfiles::va_SetModeSearch();
  ASSERT_TRUE(zcd::zcd_HookAllocateSheet(d.doc));
  const std::string path = (d.dir / "HOOK.Q").string();
  ASSERT_TRUE(zcd::zcd_HookOpenOutput(path));
  zcd::zcd_HookEmitProgramFrame(d.main, 0);
  zcd::zcd_HookCloseOutput();
  EXPECT_EQ(readFile(path), expected);
  EXPECT_FALSE(zcd::zcd_HookOpenOutput((d.dir / "no" / "such" / "dir.Q").string()));
}

} // namespace
} // namespace zcdtest

namespace zcdtest {
namespace {

// A record gate made as the editor makes it: its instances share the gate's
// parameters.
model::GateRecord* recordGate(Diagram& d, std::uint8_t kind, unsigned pins, int y) {
  model::GateSpec s;
  s.kind = kind;
  s.inputCount = std::uint16_t(kind == rec::kKindWriteRecord ? pins : 0);
  s.outputCount = std::uint16_t(kind == rec::kKindReadRecord ? pins : 0);
  s.extraCount = 5;
  s.stateCount = std::uint16_t(kind == rec::kKindWriteRecord ? pins + 1 : 1);
  s.inputType = s.outputType = model::kTypeReal;
  s.x = 300;
  s.y = std::int16_t(y);
  std::uint16_t seq = 0;
  model::GateRecord* g = nullptr;
  model::GateInstance* in = nullptr;
  if (!model::ge_CreateGate(d.main, s, seq, g, in)) return nullptr;
  return g;
}

// The passes take the record files along: the allocation pass reopens a
// Read-Record file by its name, the text pass goes back to the first record,
// the end pass closes them and a written file leaves its work name.
TEST(Writer, PassesReopenRewindAndCloseRecordFiles) {
  Diagram d;
  ASSERT_TRUE(d.ok) << d.error;
  model::GateRecord* reader = recordGate(d, rec::kKindReadRecord, 1, 100);
  model::GateRecord* writer = recordGate(d, rec::kKindWriteRecord, 1, 200);
  ASSERT_TRUE(reader && writer);
  ASSERT_TRUE(reader->Flags & model::kGateSharedExtra) << "shared, as the editor makes them";
  model::GateInstance* ri = d.inst(d.main, reader);
  model::GateInstance* wi = d.inst(d.main, writer);
  const std::string in = (d.dir / "IN.VDB").string(), out = (d.dir / "OUT.VDB").string();
  {
    std::ofstream f(in, std::ios::binary);
    const std::uint16_t count = 1;
    f.write(reinterpret_cast<const char*>(&count), 2);
    for (double v : {0.0, 7.0, 1.0, 8.0}) f.write(reinterpret_cast<const char*>(&v), 8);
  }
  ASSERT_TRUE(rec::vdb_OpenRecordFile(reader, ri, in));
  ASSERT_TRUE(rec::vdb_OpenRecordFile(writer, wi, out));
  rec::vdb_CloseRecordFile(reader, ri);
  rec::RecordFileState st;
  ASSERT_TRUE(rec::vdb_LoadState(reader, ri, st));
  EXPECT_EQ(st.handle, -1);

  d.doc->LevelInstances[1] = d.main->FirstInstance;
  ASSERT_TRUE(zcd::zcd_HookAllocateSheet(d.doc));
  ASSERT_TRUE(rec::vdb_LoadState(reader, ri, st));
  EXPECT_GE(st.handle, 1) << "reopened by name";
  rec::vdb_ReadRecord(reader, ri);
  EXPECT_EQ(ri->OutputValues[0], 7.0);
  EXPECT_EQ(ri->StateValues[0], 1.0);

  const std::string text = d.write();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(ri->StateValues[0], 0.0) << "back at the first record";
  wi->StateValues[0] = 0.5;
  wi->StateValues[1] = 3.0;
  rec::vdb_WriteRecord(writer, wi);
  EXPECT_TRUE(std::filesystem::exists(out + "~"));

  zcd::sim_EndGatesDeep(d.main->FirstGate, d.main->FirstInstance);
  ASSERT_TRUE(rec::vdb_LoadState(reader, ri, st));
  EXPECT_EQ(st.handle, -1);
  ASSERT_TRUE(rec::vdb_LoadState(writer, wi, st));
  EXPECT_EQ(st.handle, -1);
  EXPECT_FALSE(std::filesystem::exists(out + "~"));
  EXPECT_EQ(std::filesystem::file_size(out), 2u + 16u);
  EXPECT_EQ(rec::vdb_OpenRecordFileCount(), 0u);

  // The next run: the allocation pass makes the written file anew under its
  // work name (the one of the last run stays until this one ends), the run
  // writes its records and its end gives the file its name again.
  ASSERT_TRUE(zcd::zcd_HookAllocateSheet(d.doc));
  ASSERT_TRUE(rec::vdb_LoadState(writer, wi, st));
  EXPECT_GE(st.handle, 1) << "reopened for writing";
  ASSERT_TRUE(std::filesystem::exists(out + "~"));
  EXPECT_EQ(std::filesystem::file_size(out + "~"), 2u) << "the head only";
  for (double t : {0.0, 0.5, 1.0}) {
    wi->StateValues[0] = t;
    wi->StateValues[1] = 2 * t;
    rec::vdb_WriteRecord(writer, wi);
  }
  zcd::sim_EndGatesDeep(d.main->FirstGate, d.main->FirstInstance);
  EXPECT_FALSE(std::filesystem::exists(out + "~"));
  EXPECT_EQ(std::filesystem::file_size(out), 2u + 3u * 16u);
  EXPECT_EQ(rec::vdb_OpenRecordFileCount(), 0u);
  // A Write-Record gate whose file was never chosen gets none.
  model::GateRecord* unchosen = recordGate(d, rec::kKindWriteRecord, 1, 300);
  ASSERT_NE(unchosen, nullptr);
  d.doc->LevelInstances[1] = d.main->FirstInstance;
  ASSERT_TRUE(zcd::zcd_HookAllocateSheet(d.doc));
  ASSERT_TRUE(rec::vdb_LoadState(unchosen, d.inst(d.main, unchosen), st));
  EXPECT_EQ(st.handle, -1);
  zcd::sim_EndGatesDeep(d.main->FirstGate, d.main->FirstInstance);
  EXPECT_EQ(rec::vdb_OpenRecordFileCount(), 0u);
}

} // namespace
} // namespace zcdtest

namespace zcdtest {
namespace {

// A compiled type with a data file (a described field of kind 4: the file
// record, path and handle, at the head of its extra values) whose step opens
// that file: the allocation pass of the next run and the end pass of a run
// close it; a copy of the record (another gate's values) closes nothing.
TEST(Writer, PassesCloseTheDataFilesOfACompiledType) {
  Diagram d;
  ASSERT_TRUE(d.ok) << d.error;
  const std::filesystem::path lib = d.dir / "filelib.zas";
  std::ofstream(lib) << "module FILELIB\n"
                        "type DATAFILE\n"
                        "  outputs 20\n"
                        "  extra 18\n"
                        "  state 1\n"
                        "  field 4 1 0 \"Data file\"\n"
                        "  step\n"
                        "    fcreate extra:0\n"
                        "    movi state:0, stack:0\n"
                        "    end\n"
                        "  endproc\n"
                        "endtype\n";
  ASSERT_TRUE(d.library(lib.string())) << d.error;
  model::GateRecord* a = d.block(d.main, "DATAFILE");
  model::GateRecord* b = d.block(d.main, "DATAFILE");
  ASSERT_TRUE(a && b);
  model::GateInstance* ai = d.inst(d.main, a);
  model::GateInstance* bi = d.inst(d.main, b);
  ASSERT_TRUE(ai && bi && ai->ExtraValues && ai->ExtraSlotCount >= 18);
  const std::string data = (d.dir / "DATA.BIN").string();
  // A type's data file lies in the project's folder.
  const std::string savedProject = modelfiles::ProjectPath;
  modelfiles::ProjectPath = (d.dir / "P.MDL").string();
  struct Restore {
    const std::string& saved;
    ~Restore() { modelfiles::ProjectPath = saved; }
  } restore{savedProject};
  auto* record = reinterpret_cast<std::uint8_t*>(ai->ExtraValues);
  std::memset(record, 0, 136);
  std::memcpy(record, data.data(), data.size());
  const model::GateTypeRecord* t = model::subType(a);
  ASSERT_TRUE(t && t->StepProc);
  auto step = [&] { EXPECT_EQ(engine::vm().run(a, ai, t->StepProc), 0) << engine::vm().lastError(); };
  step();
  ASSERT_TRUE(engine::vm_FileOpenFor(record)) << "the step opened the type's data file";
  // The other gate carries the same record (as a copy from a file would).
  std::memcpy(bi->ExtraValues, record, 136);
  d.doc->LevelInstances[1] = d.main->FirstInstance;
  ASSERT_TRUE(zcd::zcd_HookAllocateSheet(d.doc));
  EXPECT_FALSE(engine::vm_FileOpenFor(record)) << "the allocation pass closes it";
  std::int16_t handle = 0;
  std::memcpy(&handle, record + 134, 2);
  EXPECT_EQ(handle, -1);
  step();
  ASSERT_TRUE(engine::vm_FileOpenFor(record));
  // The end pass over the list: the copy first, then its own gate.
  zcd::sim_EndGate(b, bi);
  EXPECT_TRUE(engine::vm_FileOpenFor(record)) << "a copy of the record closes nothing";
  zcd::sim_EndGatesDeep(d.main->FirstGate, d.main->FirstInstance);
  EXPECT_FALSE(engine::vm_FileOpenFor(record)) << "the end pass closes it";
}

} // namespace
} // namespace zcdtest

namespace zcdtest {
namespace {

// A block that declares one DW variable (extern 0, index 0: the first free
// one) when the allocation pass runs it, and keeps its index in state 1 (its
// text procedure keeps the text pass from resetting its state).
constexpr const char* kDeclaringLibrary = R"(module DECLLIB
uses EXTERNAL

const
dw:    word 5
endconst

type DECL
  outputs 20
  state 4
  step
    end
  endproc
  alloc
    call x0:0
    addrof frame:0, const:dw
    addrof frame:4, state:0
    addrof frame:8, state:8
    stop
    end
  endproc
  code2
    end
  endproc
endtype
)";

// Block code and the writer take operands from one table: the word a block
// declared in the allocation pass is never handed out again as one of the
// words of a parallel sequence (TR, Err, Cps, Cms), and the table's modes
// reach the declaration.
TEST(Writer, BlockDeclarationsAndTheSequenceWordsShareOneTable) {
  Diagram d;
  ASSERT_TRUE(d.ok) << d.error;
  const std::string lib = (d.dir / "decllib.zas").string();
  std::ofstream(lib) << kDeclaringLibrary;
  ASSERT_TRUE(d.library(lib)) << d.error;
  model::GateRecord* decl = d.block(d.main, "DECL");
  ASSERT_NE(decl, nullptr);
  model::LogicRecord* seq = model::ge_NewLogic("SEQ");
  d.block(seq, "STEP");
  d.macro(d.main, seq);
  const std::string text = d.write();
  ASSERT_FALSE(text.empty());
  const double declared = d.main->FirstInstance->StateValues[1];
  ASSERT_GE(declared, 1.0) << "the block got a word";
  const int word = int(declared);
  EXPECT_TRUE(modelfiles::va_Used(modelfiles::kClassDW, unsigned(word))) << "declared in the writer's table";
  for (const char* label : {"TR:DW", "Err:DW", "Cps:DW", "Cms:DW"}) {
    const std::size_t at = text.find(label);
    ASSERT_NE(at, std::string::npos) << label << text;
    EXPECT_NE(std::atoi(text.c_str() + at + std::strlen(label)), word) << label << " is the block's word\n" << text;
  }
}

} // namespace
} // namespace zcdtest
