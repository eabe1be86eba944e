// Record gates: the file state in the extra values, heads of every kind,
// reading a part of each record, the text readers and Write-Record files.
#include "fixture.h"
#include "recordgate_helpers.h"

#include "modelfiles/bytes.h"
#include "model/slotvalue.h"
#include "modelfiles/project.h"
#include "platform/paths.h"
#include "recorder/recordgate.h"

#include <cerrno>
#include <cmath>
#include <limits>
#include <cstring>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rec::test {
namespace {

class RecordGateTest : public RecFixture {};

TEST_F(RecordGateTest, ReadRecordTakesTwoOfFiveValues) {
  writeBytes(path("FIVE.VDB"), vdb(5, {{0.0, 1, 2, 3, 4, 5}, {1.0, 11, 12, 13, 14, 15}}));
  RecordGate g(kKindReadRecord, 0, 2, 1);
  ASSERT_TRUE(vdb_OpenRecordFile(&g.gate, &g.inst, path("FIVE.VDB")));
  EXPECT_EQ(g.fileState().valueCount, 5);
  EXPECT_EQ(g.fileState().position, 2u);
  EXPECT_EQ(g.state[0], 0.0);
  vdb_ReadRecord(&g.gate, &g.inst);
  EXPECT_EQ(g.outputs[0], 1.0);
  EXPECT_EQ(g.outputs[1], 2.0);
  EXPECT_EQ(g.state[0], 1.0);
  vdb_ReadRecord(&g.gate, &g.inst);
  EXPECT_EQ(g.outputs[0], 11.0);
  EXPECT_EQ(g.outputs[1], 12.0);
  EXPECT_EQ(g.state[0], kEndMarker);
  vdb_ReadRecord(&g.gate, &g.inst);
  EXPECT_EQ(g.state[0], kNoRecordFile);
  EXPECT_EQ(g.outputs[0], 11.0);   // outputs keep their last values
  vdb_RewindRecordFile(&g.gate, &g.inst);
  EXPECT_EQ(g.state[0], 0.0);
  vdb_CloseRecordFile(&g.gate, &g.inst);
  EXPECT_EQ(g.fileState().handle, -1);
  EXPECT_STREQ(g.fileState().name, "FIVE.VDB");
  vdb_ReopenRecordFile(&g.gate, &g.inst);
  EXPECT_GE(g.fileState().handle, 1);
  vdb_CloseRecordFile(&g.gate, &g.inst);
  EXPECT_EQ(modelfiles::gem_OpenCount(), 0);
}

TEST_F(RecordGateTest, SkipAtTheStartOfEachRecord) {
  writeBytes(path("SKIP.VAT"), std::string("  4\r\n0 1 2 3 4\r\n5 6 7 8 9\r\n"));
  RecordGate g(kKindReadRecord, 0, 2, 1);
  ASSERT_TRUE(vdb_OpenRecordFile(&g.gate, &g.inst, path("SKIP.VAT")));
  auto st = g.fileState();
  st.skip = 1;
  vdb_StoreState(&g.gate, &g.inst, st);
  vdb_ReadRecord(&g.gate, &g.inst);
  EXPECT_EQ(g.outputs[0], 2.0);
  EXPECT_EQ(g.outputs[1], 3.0);
  EXPECT_EQ(g.state[0], 5.0);
  vdb_CloseRecordFile(&g.gate, &g.inst);
}

TEST_F(RecordGateTest, ReadRecordOnAValueFilePassesTheSetUp) {
  // Written by the recorder: one channel bound, two samples.
  Recorder r;
  vf_UnitInit(r, dir);
  tr_SetChannelCount(r, 1, 2);
  ASSERT_TRUE(tr_BindChannel(r, logic, logic->FirstInstance, pickX(), pickY()));
  ASSERT_TRUE(vf_OpenOutputAs(r, logic, path("REC.VAL")));
  sourceValue() = 4.0;
  tr_TakeSample(r, false, 0.0);
  sourceValue() = 6.0;
  tr_TakeSample(r, false, 0.5);
  vf_CloseOutput(r, true);
  RecordGate g(kKindReadRecord, 0, 2, 1);
  ASSERT_TRUE(vdb_OpenRecordFile(&g.gate, &g.inst, path("REC.VAL")));
  EXPECT_EQ(g.fileState().valueCount, 2);
  vdb_ReadRecord(&g.gate, &g.inst);
  EXPECT_EQ(g.outputs[0], 4.0);
  EXPECT_EQ(g.outputs[1], kNoValue);
  EXPECT_EQ(g.state[0], 0.5);
  vdb_ReadRecord(&g.gate, &g.inst);
  EXPECT_EQ(g.outputs[0], 6.0);
  EXPECT_EQ(g.state[0], kEndMarker);   // the end marker is the next "time"
  vdb_CloseRecordFile(&g.gate, &g.inst);
}

TEST_F(RecordGateTest, NumberAndCountTexts) {
  struct Case { const char* text; bool ok; double value; };
  const Case numbers[] = {
      {"1.5E+02 ", true, 150.0}, {"1.5E02 ", false, 0}, {"  -2,5\r\n", true, -2.5}, {"x+7", true, 7.0},
      {"1.0D-3 ", true, 0.001}, {"", false, 0}, {"12345678901234567890123456789012345678901 ", false, 0},
  };
  for (const Case& k : numbers) {
    MemStream s(reinterpret_cast<const std::uint8_t*>(k.text), std::strlen(k.text));
    double v = 0;
    EXPECT_EQ(vdb_ReadNumberText(s, v), k.ok) << k.text;
    if (k.ok) {
      EXPECT_DOUBLE_EQ(v, k.value) << k.text;
    }
  }
  const std::string counts[] = {std::string("  12\r\n"), std::string("3\0\0\r\n", 5), std::string(41, '1')};
  const int expected[] = {12, 3, -1};
  for (int i = 0; i < 3; ++i) {
    MemStream s(reinterpret_cast<const std::uint8_t*>(counts[i].data()), counts[i].size());
    std::uint16_t c = 0;
    EXPECT_EQ(vdb_ReadCountText(s, c), expected[i] >= 0) << i;
    if (expected[i] >= 0) {
      EXPECT_EQ(c, expected[i]);
    }
  }
}

TEST_F(RecordGateTest, WriteRecordFiles) {
  RecordGate g(kKindWriteRecord, 3, 0, 3);
  ASSERT_TRUE(vdb_OpenRecordFile(&g.gate, &g.inst, path("OUT.VAT")));
  g.state = {1.5, 2, 3};
  vdb_WriteRecord(&g.gate, &g.inst);
  vdb_CloseRecordFile(&g.gate, &g.inst);
  const auto b = bytesOf(path("OUT.VAT"));
  const std::string s(b.begin(), b.end());
  ASSERT_EQ(s.size(), 5u + 3 * 17);
  EXPECT_EQ(s.substr(0, 5), std::string("3\0\0\r\n", 5));
  EXPECT_EQ(s.substr(5, 17), "1.5              ");
  EXPECT_EQ(s.substr(s.size() - 2), "\r\n");
  // Read back through a Read-Record gate.
  RecordGate rd(kKindReadRecord, 0, 2, 1);
  ASSERT_TRUE(vdb_OpenRecordFile(&rd.gate, &rd.inst, path("OUT.VAT")));
  EXPECT_EQ(rd.state[0], 1.5);
  vdb_ReadRecord(&rd.gate, &rd.inst);
  EXPECT_EQ(rd.outputs[0], 2.0);
  EXPECT_EQ(rd.outputs[1], 3.0);
  vdb_CloseRecordFile(&rd.gate, &rd.inst);

  RecordGate b2(kKindWriteRecord, 2, 0, 2);
  ASSERT_TRUE(vdb_OpenRecordFile(&b2.gate, &b2.inst, path("OUT.VDB")));
  b2.state = {7, 8};
  vdb_WriteRecord(&b2.gate, &b2.inst);
  EXPECT_FALSE(std::filesystem::exists(path("OUT.VDB"))) << "written under a work name until closed";
  vdb_CloseRecordFile(&b2.gate, &b2.inst);
  const auto bb = bytesOf(path("OUT.VDB"));
  ASSERT_EQ(bb.size(), 2u + 16);
  EXPECT_EQ(modelfiles::getU16(&bb[0]), 2);
  EXPECT_EQ(modelfiles::getF64(&bb[10]), 8.0);
}

TEST_F(RecordGateTest, LargeValuesReadBackFromText) {
  RecordGate g(kKindWriteRecord, 3, 0, 3);
  ASSERT_TRUE(vdb_OpenRecordFile(&g.gate, &g.inst, path("BIG.VAT")));
  g.state = {1e20, -2.5e30, 1e-5};
  vdb_WriteRecord(&g.gate, &g.inst);
  vdb_CloseRecordFile(&g.gate, &g.inst);
  const auto b = bytesOf(path("BIG.VAT"));
  EXPECT_EQ(std::string(b.begin() + 5, b.begin() + 5 + 17), "1.0D+20          ");
  RecordGate rd(kKindReadRecord, 0, 2, 1);
  ASSERT_TRUE(vdb_OpenRecordFile(&rd.gate, &rd.inst, path("BIG.VAT")));
  EXPECT_DOUBLE_EQ(rd.state[0], 1e20);
  vdb_ReadRecord(&rd.gate, &rd.inst);
  EXPECT_DOUBLE_EQ(rd.outputs[0], -2.5e30);
  EXPECT_DOUBLE_EQ(rd.outputs[1], 1e-5);
  vdb_CloseRecordFile(&rd.gate, &rd.inst);
}

TEST_F(RecordGateTest, RefusedNames) {
  RecordGate w(kKindWriteRecord, 3, 0, 3);
  ui->clear();
  EXPECT_FALSE(vdb_OpenRecordFile(&w.gate, &w.inst, path("X.VAL")));
  ASSERT_EQ(ui->shown().size(), 1u);
  EXPECT_EQ(ui->shown()[0].text, "Error!   Invalid file.");
  EXPECT_EQ(w.fileState().handle, -1);
  RecordGate rd(kKindReadRecord, 0, 2, 1);
  vf_SetPrinterReady(true);
  ui->clear();
  EXPECT_FALSE(vdb_OpenRecordFile(&rd.gate, &rd.inst, "PRINTER"));
  vf_SetPrinterReady(false);
  ASSERT_EQ(ui->shown().size(), 1u);
  EXPECT_EQ(ui->shown()[0].text, "Error!   Invalid file.");
  // A head that cannot be read: 50037, no file.
  writeBytes(path("BAD.VDB"), "x");
  ui->clear();
  EXPECT_FALSE(vdb_OpenRecordFile(&rd.gate, &rd.inst, path("BAD.VDB")));
  ASSERT_EQ(ui->shown().size(), 1u);
  EXPECT_EQ(ui->shown()[0].text,
            "File error!\n" + path("BAD.VDB") + ": no record file of its kind (its head cannot be read)");
  EXPECT_EQ(modelfiles::gem_OpenCount(), 0);
}

TEST_F(RecordGateTest, PrinterOutputOfWriteRecord) {
  vf_SetPrinterReady(true);
  RecordGate w(kKindWriteRecord, 2, 0, 2);
  ASSERT_TRUE(vdb_OpenRecordFile(&w.gate, &w.inst, "PRINTER"));
  vf_SetPrinterReady(false);
  EXPECT_EQ(w.fileState().handle, 0);
  vdb_PrinterText().clear();
  w.state = {1, 2};
  vdb_WriteRecord(&w.gate, &w.inst);
  EXPECT_EQ(vdb_PrinterText(), "1.0        2.0          \r\n");
  vdb_CloseRecordFile(&w.gate, &w.inst);
}

// Gates placed by the editor share their parameters: the file state then lies
// in the gate's own extra values, which every instance points at.
TEST_F(RecordGateTest, SharedGateKeepsItsFileStateInTheGatesExtraValues) {
  writeBytes(path("SHARED.VDB"), vdb(2, {{0.0, 1, 2}, {1.0, 3, 4}}));
  RecordGate g(kKindReadRecord, 0, 2, 1);
  g.gate.Extra = g.extra.data();
  g.gate.ExtraCount = std::uint16_t(g.extra.size());
  g.gate.Flags = model::kGateSharedExtra;
  g.inst.ExtraSlotCount = 0;   // the instance reads the gate's array
  ASSERT_TRUE(vdb_OpenRecordFile(&g.gate, &g.inst, path("SHARED.VDB")));
  EXPECT_GE(g.fileState().handle, 1);
  vdb_ReadRecord(&g.gate, &g.inst);
  EXPECT_EQ(g.outputs[1], 2.0);
  // A second instance of the same gate sees the same open file.
  model::GateInstance other = g.inst;
  std::vector<double> state2(1, 0.0), out2(2, 0.0);
  other.StateValues = state2.data();
  other.OutputValues = out2.data();
  state2[0] = 1.0;
  vdb_ReadRecord(&g.gate, &other);
  EXPECT_EQ(out2[0], 3.0);
  vdb_CloseRecordFile(&g.gate, &g.inst);
  EXPECT_EQ(g.fileState().handle, -1);
  EXPECT_EQ(modelfiles::gem_OpenCount(), 0);
}

// A handle slot read from a project file never names a file of this process:
// a state that carries the number of an unrelated open descriptor is closed,
// and choosing, reopening, reading or closing leaves that descriptor alone.
TEST_F(RecordGateTest, HandleNumberFromAFileIsNeverTrusted) {
  writeBytes(path("DATA.VDB"), vdb(1, {{0.0, 5}, {1.0, 6}}));
  const std::string unrelated = path("UNRELATED.TXT");
  std::FILE* f = std::fopen(unrelated.c_str(), "w");
  ASSERT_NE(f, nullptr);
  const int fd = ::fileno(f);
  for (std::uint8_t kind : {kKindReadRecord, kKindWriteRecord}) {
    RecordGate g(kind, kind == kKindWriteRecord ? 1 : 0, kind == kKindReadRecord ? 1 : 0, kind == kKindWriteRecord ? 2 : 1);
    // The image of a saved state: the descriptor's number in the handle slot.
    RecordFileState saved;
    saved.kind = kKindVdb;
    std::strcpy(saved.name, "DATA.VDB");
    vdb_StoreState(&g.gate, &g.inst, saved);
    const auto fdNumber = std::int16_t(fd);
    std::memcpy(g.extra.data(), &fdNumber, 2);
    EXPECT_EQ(g.fileState().handle, -1) << int(kind);
    vdb_ReadRecord(&g.gate, &g.inst);
    vdb_WriteRecord(&g.gate, &g.inst);
    vdb_RewindRecordFile(&g.gate, &g.inst);
    vdb_CloseRecordFile(&g.gate, &g.inst);
    if (kind == kKindReadRecord) {
      vdb_RecordPath() = dir + "/";
      vdb_ReopenRecordFile(&g.gate, &g.inst);   // opens the named file anew
      EXPECT_GE(g.fileState().handle, 1);
      EXPECT_NE(g.fileState().handle, fd);
      vdb_CloseRecordFile(&g.gate, &g.inst);
    } else {
      std::memcpy(g.extra.data(), &fdNumber, 2);
      ASSERT_TRUE(vdb_OpenRecordFile(&g.gate, &g.inst, path("OUT2.VDB")));
      vdb_CloseRecordFile(&g.gate, &g.inst);
    }
    ASSERT_GE(std::fputs("still open\n", f), 0) << int(kind);
    ASSERT_EQ(std::fflush(f), 0) << "the unrelated descriptor was closed (" << int(kind) << ")";
  }
  std::fclose(f);
  EXPECT_EQ(modelfiles::gem_OpenCount(), 0);
  EXPECT_EQ(vdb_OpenRecordFileCount(), 0u);
}

// The simulation step: a Read-Record gate takes every record whose time has
// come; a Write-Record gate writes one record per time with the values it
// settled on, the last one when its file closes under its own name.
TEST_F(RecordGateTest, StepsReadAndWriteOneRecordPerTime) {
  RecordGate w(kKindWriteRecord, 1, 0, 2);
  std::vector<double> input(1, 0.0);
  w.inst.InputValues = input.data();
  w.inst.InputSlotCount = 1;
  ASSERT_TRUE(vdb_OpenRecordFile(&w.gate, &w.inst, path("RUN.VDB")));
  EXPECT_TRUE(std::filesystem::exists(path("RUN.VDB~")));
  for (int step = 0; step < 3; ++step) {
    const double t = 0.5 * step;
    input[0] = 99.0;   // an iteration that had not settled yet
    vdb_StepRecordGate(&w.gate, &w.inst, t);
    input[0] = 10.0 + step;
    vdb_StepRecordGate(&w.gate, &w.inst, t);
  }
  vdb_CloseRecordFile(&w.gate, &w.inst);
  EXPECT_FALSE(std::filesystem::exists(path("RUN.VDB~")));
  ASSERT_TRUE(std::filesystem::exists(path("RUN.VDB")));
  {
    const std::vector<std::uint8_t> got = bytesOf(path("RUN.VDB"));
    EXPECT_EQ(std::string(got.begin(), got.end()), vdb(1, {{0.0, 10}, {0.5, 11}, {1.0, 12}}));
  }

  RecordGate r(kKindReadRecord, 0, 1, 1);
  ASSERT_TRUE(vdb_OpenRecordFile(&r.gate, &r.inst, path("RUN.VDB")));
  vdb_StepRecordGate(&r.gate, &r.inst, 0.0);
  EXPECT_EQ(r.outputs[0], 10.0);
  vdb_StepRecordGate(&r.gate, &r.inst, 0.75);   // the record of 0.5 only
  EXPECT_EQ(r.outputs[0], 11.0);
  vdb_StepRecordGate(&r.gate, &r.inst, 5.0);
  EXPECT_EQ(r.outputs[0], 12.0);
  EXPECT_EQ(r.state[0], kNoRecordFile);
  vdb_CloseRecordFile(&r.gate, &r.inst);
  EXPECT_EQ(modelfiles::gem_OpenCount(), 0);
}

// A Read-Record gate in a subprogram called twice: both calls share the
// gate's file state (its parameters), and each call reads every record of
// the file in its own steps, not every other one.
TEST_F(RecordGateTest, EachCallOfASharedReadRecordGateReadsTheWholeFile) {
  writeBytes(path("TWICE.VDB"), vdb(1, {{0.0, 10}, {1.0, 11}, {2.0, 12}}));
  RecordGate g(kKindReadRecord, 0, 1, 1);
  g.gate.Extra = g.extra.data();
  g.gate.ExtraCount = std::uint16_t(g.extra.size());
  g.gate.Flags = model::kGateSharedExtra;
  g.inst.ExtraSlotCount = 0;
  ASSERT_TRUE(vdb_OpenRecordFile(&g.gate, &g.inst, path("TWICE.VDB")));
  model::GateInstance second = g.inst;
  std::vector<double> state2(1, 0.0), out2(1, 0.0);
  second.StateValues = state2.data();
  second.OutputValues = out2.data();
  // The code pass of a run rewinds each call; the steps then take both calls in turn.
  vdb_RewindRecordFile(&g.gate, &g.inst);
  vdb_RewindRecordFile(&g.gate, &second);
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    vdb_StepRecordGate(&g.gate, &g.inst, step);
    vdb_StepRecordGate(&g.gate, &second, step);
    EXPECT_EQ(g.outputs[0], 10.0 + step);
    EXPECT_EQ(out2[0], 10.0 + step);
  }
  vdb_StepRecordGate(&g.gate, &g.inst, 9.0);
  vdb_StepRecordGate(&g.gate, &second, 9.0);
  EXPECT_EQ(g.state[0], kNoRecordFile);
  EXPECT_EQ(state2[0], kNoRecordFile);
  vdb_CloseRecordFile(&g.gate, &g.inst);
  EXPECT_EQ(modelfiles::gem_OpenCount(), 0);
}

// A record whose time is not a number (or infinitely early) cannot wait
// for its time: it is taken at once, and the records after it are read at
// theirs; one infinitely late is never due.
TEST_F(RecordGateTest, ARecordWithoutATimeDoesNotStopTheReading) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  writeBytes(path("ODD.VDB"), vdb(1, {{0.0, 1}, {nan, 2}, {-inf, 3}, {2.0, 4}, {inf, 5}}));
  RecordGate r(kKindReadRecord, 0, 1, 1);
  ASSERT_TRUE(vdb_OpenRecordFile(&r.gate, &r.inst, path("ODD.VDB")));
  vdb_StepRecordGate(&r.gate, &r.inst, 0.0);
  EXPECT_EQ(r.outputs[0], 3.0);
  EXPECT_EQ(r.state[0], 2.0);
  vdb_StepRecordGate(&r.gate, &r.inst, 2.0);
  EXPECT_EQ(r.outputs[0], 4.0);
  vdb_StepRecordGate(&r.gate, &r.inst, 1e300);
  EXPECT_EQ(r.outputs[0], 4.0);
  EXPECT_EQ(r.state[0], inf);
  vdb_CloseRecordFile(&r.gate, &r.inst);
}

// A Write-Record gate in a subprogram called twice: both calls share its
// file, and each call's settled record of each time is written (the
// unsettled values of an earlier iteration never, nothing of one call lost
// to the other).
TEST_F(RecordGateTest, EachCallOfASharedWriteRecordGateWritesItsRecords) {
  RecordGate g(kKindWriteRecord, 1, 0, 2);
  g.gate.Extra = g.extra.data();
  g.gate.ExtraCount = std::uint16_t(g.extra.size());
  g.gate.Flags = model::kGateSharedExtra;
  g.inst.ExtraSlotCount = 0;
  std::vector<double> in1(1, 0.0), in2(1, 0.0), state2(2, 0.0);
  g.inst.InputValues = in1.data();
  g.inst.InputSlotCount = 1;
  model::GateInstance second = g.inst;
  second.StateValues = state2.data();
  second.InputValues = in2.data();
  ASSERT_TRUE(vdb_OpenRecordFile(&g.gate, &g.inst, path("TWICE.VDB")));
  for (int step = 0; step < 3; ++step) {
    // Two iterations of each time step: the first has not settled.
    in1[0] = in2[0] = 99.0;
    vdb_StepRecordGate(&g.gate, &g.inst, step);
    vdb_StepRecordGate(&g.gate, &second, step);
    in1[0] = 10.0 + step;
    in2[0] = 20.0 + step;
    vdb_StepRecordGate(&g.gate, &g.inst, step);
    vdb_StepRecordGate(&g.gate, &second, step);
  }
  vdb_CloseRecordFile(&g.gate, &g.inst);
  const std::vector<std::uint8_t> got = bytesOf(path("TWICE.VDB"));
  EXPECT_EQ(std::string(got.begin(), got.end()),
            vdb(1, {{0, 10}, {0, 20}, {1, 11}, {1, 21}, {2, 12}, {2, 22}}));
  EXPECT_EQ(modelfiles::gem_OpenCount(), 0);
}

// A project that goes away closes every record file: the last record is
// written and the file takes its own name.
TEST_F(RecordGateTest, ClosingAllWritesTheLastRecordAndRenames) {
  RecordGate w(kKindWriteRecord, 1, 0, 2);
  std::vector<double> input(1, 4.0);
  w.inst.InputValues = input.data();
  w.inst.InputSlotCount = 1;
  ASSERT_TRUE(vdb_OpenRecordFile(&w.gate, &w.inst, path("ALL.VDB")));
  vdb_StepRecordGate(&w.gate, &w.inst, 0.0);
  input[0] = 5.0;
  vdb_StepRecordGate(&w.gate, &w.inst, 0.1);
  vdb_CloseAllRecordFiles();
  EXPECT_EQ(vdb_OpenRecordFileCount(), 0u);
  EXPECT_EQ(w.fileState().handle, -1);
  EXPECT_FALSE(std::filesystem::exists(path("ALL.VDB~")));
  const std::vector<std::uint8_t> got = bytesOf(path("ALL.VDB"));
  EXPECT_EQ(std::string(got.begin(), got.end()), vdb(1, {{0.0, 4}, {0.1, 5}}));
  EXPECT_EQ(modelfiles::gem_OpenCount(), 0);
}

// A write that fails while a run goes on (as on a full disk; here the file
// size limit of the process): one box names the file and the reason, no box
// for the records after it, the file keeps the recording it held before the
// run and no work file is left. A run with room again writes it whole.
TEST_F(RecordGateTest, AFailedWriteNeverReplacesTheRecording) {
  const std::string before = vdb(1, {{0.0, 1}, {0.1, 2}, {0.2, 3}, {0.3, 4}});
  ASSERT_EQ(before.size(), 66u);
  writeBytes(path("OUTAB.VDB"), before);
  RecordGate w(kKindWriteRecord, 1, 0, 2);
  std::vector<double> input(1, 0.0);
  w.inst.InputValues = input.data();
  w.inst.InputSlotCount = 1;
  auto run = [&](int steps) {
    for (int step = 0; step < steps; ++step) {
      input[0] = step;
      vdb_StepRecordGate(&w.gate, &w.inst, 0.1 * step);
    }
    vdb_CloseRecordFile(&w.gate, &w.inst);
  };
  ASSERT_TRUE(vdb_OpenRecordFile(&w.gate, &w.inst, path("OUTAB.VDB")));
  ui->clear();
  {
    const FileSizeLimit full(40);   // the head and two records fit, the third does not
    run(7);
  }
  ASSERT_EQ(ui->shown().size(), 1u);
  EXPECT_EQ(ui->shown()[0].text,
            "File error!\n" + path("OUTAB.VDB") + ": " + std::strerror(EFBIG) + "; the file keeps what it held");
  const std::vector<std::uint8_t> kept = bytesOf(path("OUTAB.VDB"));
  EXPECT_EQ(std::string(kept.begin(), kept.end()), before);
  EXPECT_FALSE(std::filesystem::exists(path("OUTAB.VDB~")));
  EXPECT_EQ(modelfiles::gem_OpenCount(), 0);

  ui->clear();
  vdb_ReopenWriteFile(&w.gate, &w.inst);
  run(3);
  EXPECT_TRUE(ui->shown().empty());
  const std::vector<std::uint8_t> after = bytesOf(path("OUTAB.VDB"));
  EXPECT_EQ(std::string(after.begin(), after.end()), vdb(1, {{0.0, 0}, {0.1, 1}, {0.2, 2}}));
}

// A file the gate cannot have is refused once: the form tells it, the
// passes of the runs that try it again do not; chosen again in the form, it
// is told again. What lies at the name (here a folder) stays.
TEST_F(RecordGateTest, ARefusedFileIsToldOnceForItsGate) {
  std::filesystem::create_directories(path("OUT.VDB"));
  RecordGate w(kKindWriteRecord, 1, 0, 2);
  for (int choice = 0; choice < 2; ++choice) {
    SCOPED_TRACE(choice);
    ui->clear();
    EXPECT_FALSE(vdb_OpenRecordFile(&w.gate, &w.inst, path("OUT.VDB")));
    for (int pass = 0; pass < 3; ++pass) vdb_ReopenWriteFile(&w.gate, &w.inst);
    ASSERT_EQ(ui->shown().size(), 1u);
    EXPECT_EQ(ui->shown()[0].text, "File error!\n" + path("OUT.VDB") + ": is a folder; not replaced");
    EXPECT_EQ(w.fileState().handle, -1);
  }
  EXPECT_TRUE(std::filesystem::is_directory(path("OUT.VDB")));
  EXPECT_FALSE(std::filesystem::exists(path("OUT.VDB~")));
}

// A work file that a killed run left behind is removed when the gate's file
// is opened again; one that another program holds (it writes the same file
// now) is left as it is, and this gate is refused with a message that says so.
TEST_F(RecordGateTest, AWorkFileIsLeftAloneWhileAnotherProgramWritesIt) {
  RecordGate w(kKindWriteRecord, 1, 0, 2);
  writeBytes(path("W.VDB~"), "left by a killed run");
  ASSERT_TRUE(vdb_OpenRecordFile(&w.gate, &w.inst, path("W.VDB")));
  vdb_CloseRecordFile(&w.gate, &w.inst);
  EXPECT_EQ(bytesOf(path("W.VDB")).size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(path("W.VDB~")));

  // The other program: makes the work file the platform's way and holds it
  // until it is told to end (or this test ends).
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    ::close(ready[0]);
    ::close(done[1]);
    const int fd = plat::path::createHeldFile(path("W.VDB~"));
    const char c = fd >= 0 && ::write(fd, "theirs", 6) == 6 ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    char end = 0;
    (void)!::read(done[0], &end, 1);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(done[0]);
  struct EndOther {
    pid_t pid;
    int fds[2];
    void operator()() {
      if (pid <= 0) return;
      ::close(fds[1]);   // its read ends
      int status = 0;
      ::waitpid(pid, &status, 0);
      ::close(fds[0]);
      pid = -1;
    }
    ~EndOther() { (*this)(); }
  } endOther{other, {ready[0], done[1]}};
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  ui->clear();
  EXPECT_FALSE(vdb_OpenRecordFile(&w.gate, &w.inst, path("W.VDB")));
  ASSERT_EQ(ui->shown().size(), 1u);
  EXPECT_EQ(ui->shown()[0].text, "File error!\n" + path("W.VDB~") + ": is being written by another program");
  const std::vector<std::uint8_t> theirs = bytesOf(path("W.VDB~"));
  EXPECT_EQ(std::string(theirs.begin(), theirs.end()), "theirs");
  endOther();
  // Its writer ended without finishing: the next open removes it.
  EXPECT_TRUE(vdb_OpenRecordFile(&w.gate, &w.inst, path("W.VDB")));
  vdb_CloseRecordFile(&w.gate, &w.inst);
  EXPECT_FALSE(std::filesystem::exists(path("W.VDB~")));
  EXPECT_EQ(modelfiles::gem_OpenCount(), 0);
}

// A record gate made in the document as the editor makes it.
struct PlacedGate {
  model::GateRecord* gate = nullptr;
  model::GateInstance* inst = nullptr;
};

// Removing a gate whose file is open (or its extra values going away
// otherwise) closes that file as the end of a run does: a Write-Record gate's
// last record is written and the file takes its own name; nothing is left
// open, and a later close of everything touches no freed storage.
TEST_F(RecordGateTest, AGateWhoseStorageGoesAwayClosesItsFile) {
  enum class Removal { DeleteGate, GrowExtra, SharingSwitched, DeleteOwnCopy, FreeDocument };
  const std::pair<Removal, const char*> cases[] = {{Removal::DeleteGate, "delete"},
                                                   {Removal::GrowExtra, "grow"},
                                                   {Removal::SharingSwitched, "sharing"},
                                                   {Removal::DeleteOwnCopy, "own copy"},
                                                   {Removal::FreeDocument, "document"}};
  for (const auto& [removal, what] : cases) {
    SCOPED_TRACE(what);
    model::GateSpec spec;
    spec.kind = kKindWriteRecord;
    spec.inputCount = 1;
    spec.inputType = model::kTypeReal;
    spec.extraCount = 4;
    spec.stateCount = 2;
    spec.x = 400;
    spec.y = 300;
    spec.allowShare = removal != Removal::DeleteOwnCopy;
    std::uint16_t seq = 0;
    PlacedGate w;
    ASSERT_TRUE(model::ge_CreateGate(logic, spec, seq, w.gate, w.inst));
    w.inst = instanceOf(w.gate);
    ASSERT_NE(w.inst, nullptr);
    EXPECT_EQ((w.gate->Flags & model::kGateSharedExtra) != 0, removal != Removal::DeleteOwnCopy);
    const std::string name = std::string("GONE") + char('0' + int(removal)) + ".VDB";
    ASSERT_TRUE(vdb_OpenRecordFile(w.gate, w.inst, path(name)));
    // Into the input's slot as the gate reads it: a REAL pin, or one still of
    // the open type, holds an f64.
    ASSERT_TRUE(w.gate->Inputs[0].Type == model::kTypeReal || w.gate->Inputs[0].Type == model::kTypeOpen);
    model::slot_SetValue(&w.inst->InputValues[0], model::kTypeReal, 7.0);
    vdb_StepRecordGate(w.gate, w.inst, 0.0);
    ASSERT_EQ(vdb_OpenRecordFileCount(), 1u);
    switch (removal) {
      case Removal::DeleteGate: case Removal::DeleteOwnCopy:
        ASSERT_TRUE(model::ge_DeleteGate(logic, w.gate));
        break;
      case Removal::GrowExtra:
        ASSERT_TRUE(model::ge_GrowExtra(logic, w.gate, 6));
        break;
      case Removal::SharingSwitched:
        ASSERT_TRUE(model::ge_UpdateGateFlag(logic, w.gate, false));
        break;
      case Removal::FreeDocument:
        model::CurrentDocument = nullptr;
        model::doc_Free(doc);
        doc = model::doc_New();
        model::CurrentDocument = doc;
        logic = model::ge_NewLogic("MAIN");
        break;
    }
    EXPECT_EQ(vdb_OpenRecordFileCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(path(name + "~")));
    ASSERT_TRUE(std::filesystem::exists(path(name)));
    const std::vector<std::uint8_t> got = bytesOf(path(name));
    EXPECT_EQ(std::string(got.begin(), got.end()), vdb(1, {{0.0, 7.0}}));
    vdb_CloseAllRecordFiles();
    EXPECT_EQ(modelfiles::gem_OpenCount(), 0);
    if (removal == Removal::GrowExtra || removal == Removal::SharingSwitched) model::ge_DeleteGate(logic, w.gate);
  }
}

// Each gate's file is closed and renamed where it was opened, whatever the
// other gates chose since: two writers in two folders, then a run that
// reopens them by their stored names.
TEST_F(RecordGateTest, TwoWritersInTwoFolders) {
  std::filesystem::create_directories(path("d1"));
  std::filesystem::create_directories(path("d2"));
  RecordGate a(kKindWriteRecord, 1, 0, 2), b(kKindWriteRecord, 1, 0, 2);
  std::vector<double> inA(1, 1.0), inB(1, 2.0);
  a.inst.InputValues = inA.data();
  a.inst.InputSlotCount = 1;
  b.inst.InputValues = inB.data();
  b.inst.InputSlotCount = 1;
  ASSERT_TRUE(vdb_OpenRecordFile(&a.gate, &a.inst, path("d1/A.VDB")));
  ASSERT_TRUE(vdb_OpenRecordFile(&b.gate, &b.inst, path("d2/B.VDB")));
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    if (run == 1) {
      vdb_ReopenWriteFile(&a.gate, &a.inst);
      vdb_ReopenWriteFile(&b.gate, &b.inst);
    }
    vdb_StepRecordGate(&a.gate, &a.inst, 0.0);
    vdb_StepRecordGate(&b.gate, &b.inst, 0.0);
    vdb_CloseRecordFile(&a.gate, &a.inst);
    vdb_CloseRecordFile(&b.gate, &b.inst);
    EXPECT_EQ(std::filesystem::directory_iterator(path("d1"))->path().filename(), "A.VDB");
    EXPECT_EQ(std::filesystem::directory_iterator(path("d2"))->path().filename(), "B.VDB");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path("d1")), {}), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path("d2")), {}), 1);
    const std::vector<std::uint8_t> got = bytesOf(path("d1/A.VDB"));
    EXPECT_EQ(std::string(got.begin(), got.end()), vdb(1, {{0.0, 1.0}}));
  }
  EXPECT_EQ(modelfiles::gem_OpenCount(), 0);
}

// A stored name is taken from the project's folder: a bare name beside the
// project, a short path relative to it; a name chosen outside that does not
// fit 16 characters is stored bare. In a new process (nothing chosen there)
// the gate finds its file through the project's folder alone.
TEST_F(RecordGateTest, StoredNamesAreTakenFromTheProjectsFolder) {
  std::filesystem::create_directories(path("proj/DATA"));
  std::filesystem::create_directories(path("far away folder"));
  const std::string saved = modelfiles::ProjectPath;
  modelfiles::ProjectPath = path("proj/P.MDL");
  struct Case {
    const char* chosen;
    const char* stored;
  };
  const Case cases[] = {{"proj/IN.VDB", "IN.VDB"},
                        {"proj/DATA/IN2.VDB", "DATA\\IN2.VDB"},
                        {"far away folder/IN3.VDB", "IN3.VDB"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    writeBytes(path(c.chosen), vdb(1, {{0.0, 5}, {1.0, 6}}));
    RecordGate g(kKindReadRecord, 0, 1, 1);
    ASSERT_TRUE(vdb_OpenRecordFile(&g.gate, &g.inst, path(c.chosen)));
    EXPECT_STREQ(g.fileState().name, c.stored);
    vdb_CloseRecordFile(&g.gate, &g.inst);
    EXPECT_EQ(vdb_RecordFilePath(&g.gate, &g.inst), path(c.chosen)) << "the folder it was chosen in";
    // A new process: the state as the project file holds it, nothing chosen.
    RecordGate again(kKindReadRecord, 0, 1, 1);
    again.extra = g.extra;
    again.inst.ExtraValues = again.extra.data();
    vdb_CloseAllRecordFiles();
    const bool inProject = std::string(c.chosen).rfind("proj/", 0) == 0;
    EXPECT_EQ(vdb_RecordFilePath(&again.gate, &again.inst),
              inProject ? path(c.chosen) : path("proj/") + c.stored);
    vdb_ReopenRecordFile(&again.gate, &again.inst);
    EXPECT_EQ(again.fileState().handle >= 1, inProject);
    vdb_CloseRecordFile(&again.gate, &again.inst);
  }
  modelfiles::ProjectPath = saved;
  EXPECT_EQ(modelfiles::gem_OpenCount(), 0);
}

// The first channel read never takes values of the next record: at most the
// values after those passed over are read, and a first channel beyond the
// record is brought back into it when the file is opened.
TEST_F(RecordGateTest, FirstChannelStaysInsideTheRecord) {
  struct Case {
    unsigned valueCount, skip, outputs;
    std::vector<double> expected;   // outputs after the first record
    unsigned skipAfterOpen;
  };
  const Case cases[] = {
      {2, 1, 2, {12, -1}, 1}, {2, 0, 2, {11, 12}, 0}, {2, 5, 2, {12, -1}, 1},
      {5, 2, 2, {13, 14}, 2}, {5, 3, 4, {14, 15, -1, -1}, 3}, {1, 0, 3, {11, -1, -1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.valueCount << " values, skip " << c.skip << ", " << c.outputs << " outputs");
    std::vector<std::vector<double>> records;
    for (int r = 0; r < 3; ++r) {
      std::vector<double> rec{double(r)};
      for (unsigned k = 1; k <= c.valueCount; ++k) rec.push_back(10.0 * (r + 1) + k);
      records.push_back(rec);
    }
    writeBytes(path("CH.VDB"), vdb(c.valueCount, records));
    RecordGate g(kKindReadRecord, 0, c.outputs, 1);
    std::fill(g.outputs.begin(), g.outputs.end(), -1.0);
    auto st = g.fileState();
    st.skip = std::uint16_t(c.skip);
    vdb_StoreState(&g.gate, &g.inst, st);
    ASSERT_TRUE(vdb_OpenRecordFile(&g.gate, &g.inst, path("CH.VDB")));
    EXPECT_EQ(g.fileState().skip, c.skipAfterOpen);
    vdb_ReadRecord(&g.gate, &g.inst);
    EXPECT_EQ(g.outputs, c.expected);
    EXPECT_EQ(g.state[0], 1.0) << "the next record's time";
    vdb_ReadRecord(&g.gate, &g.inst);
    EXPECT_EQ(g.state[0], 2.0);
    // A state from a file with a first channel beyond the record.
    st = g.fileState();
    st.skip = std::uint16_t(c.valueCount + 3);
    vdb_StoreState(&g.gate, &g.inst, st);
    vdb_ReadRecord(&g.gate, &g.inst);
    EXPECT_EQ(g.state[0], kEndMarker) << "the last record's end";
    vdb_CloseRecordFile(&g.gate, &g.inst);
  }
  EXPECT_EQ(modelfiles::gem_OpenCount(), 0);
}

} // namespace
} // namespace rec::test

namespace rec::test {
namespace {

// A Read-Record gate given, in its form, a name it cannot read (nothing
// there, an empty file, a folder, a FIFO, a link to a device) gets no file,
// and the user is told once, with the file and the reason; nothing waits
// on the FIFO and nothing at the name changes.
TEST_F(RecordGateTest, AnUnreadableChosenFileIsTold) {
  writeBytes(path("EMPTY.VDB"), "");
  std::filesystem::create_directories(path("DIR.VDB"));
  ASSERT_EQ(::mkfifo(path("FIFO.VDB").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", path("DEV.VDB"));
  for (const char* name : {"NONE.VDB", "EMPTY.VDB", "DIR.VDB", "FIFO.VDB", "DEV.VDB"}) {
    SCOPED_TRACE(name);
    RecordGate rd(kKindReadRecord, 0, 2, 1);
    ui->clear();
    EXPECT_FALSE(vdb_OpenRecordFile(&rd.gate, &rd.inst, path(name)));
    EXPECT_EQ(rd.fileState().handle, -1);
    ASSERT_EQ(ui->shown().size(), 1u);
    EXPECT_EQ(ui->shown()[0].text.rfind("File error!\n" + path(name) + ": ", 0), 0u) << ui->shown()[0].text;
    // The passes of a run try it again without a second box.
    vdb_ReopenRecordFile(&rd.gate, &rd.inst);
    EXPECT_EQ(ui->shown().size(), 1u);
  }
  EXPECT_TRUE(std::filesystem::is_fifo(path("FIFO.VDB")));
  EXPECT_TRUE(std::filesystem::is_directory(path("DIR.VDB")));
  EXPECT_EQ(modelfiles::gem_OpenCount(), 0);
}

} // namespace
} // namespace rec::test

namespace rec::test {
namespace {

// Numbers at the edges through a ".VAT" file written by a Write-Record gate
// and read back by a Read-Record gate: each field keeps its 15 characters;
// what the REAL text can show comes back (to its digits, within its range
// of 1e-40..1e40), and a value it cannot show (NaN, written as stars) reads
// back as no number without taking the place of the values after it.
TEST_F(RecordGateTest, EdgeNumbersThroughATextFile) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    double written, read;
  };
  const std::vector<Row> rows = {{-1.2345678901234e20, -1.2345678901234e20}, {1e200, 1e40}, {-inf, -1e40},
                                 {nan, nan}, {123456789012.0, 123456789012.0}, {inf, 1e40},
                                 {4.9e-324, 0.0}, {-0.000123456789, -0.000123456789}, {nan, nan},
                                 {-1e-30, -1e-30}, {65535.0, 65535.0}};
  RecordGate w(kKindWriteRecord, unsigned(rows.size()), 0, unsigned(rows.size()) + 1);
  ASSERT_TRUE(vdb_OpenRecordFile(&w.gate, &w.inst, path("EDGE.VAT")));
  for (int record = 0; record < 2; ++record) {
    w.state.assign(1, 0.5 + record);
    for (const Row& r : rows) w.state.push_back(r.written);
    vdb_WriteRecord(&w.gate, &w.inst);
  }
  vdb_CloseRecordFile(&w.gate, &w.inst);
  const auto b = bytesOf(path("EDGE.VAT"));
  ASSERT_EQ(b.size(), 5u + 2 * 17 * (rows.size() + 1)) << std::string(b.begin(), b.end());
  RecordGate rd(kKindReadRecord, 0, unsigned(rows.size()), 1);
  ASSERT_TRUE(vdb_OpenRecordFile(&rd.gate, &rd.inst, path("EDGE.VAT")));
  for (int record = 0; record < 2; ++record) {
    SCOPED_TRACE(record);
    EXPECT_EQ(rd.state[0], 0.5 + record);
    vdb_ReadRecord(&rd.gate, &rd.inst);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(std::string(b.begin() + 5 + 17 * long(i + 1), b.begin() + 5 + 17 * long(i + 2)));
      if (std::isnan(rows[i].read)) EXPECT_TRUE(std::isnan(rd.outputs[i])) << rd.outputs[i];
      else if (rows[i].read == 0.0) EXPECT_EQ(rd.outputs[i], 0.0);
      else EXPECT_NEAR(rd.outputs[i] / rows[i].read, 1.0, 1e-6) << rd.outputs[i];
    }
  }
  EXPECT_EQ(rd.state[0], kEndMarker);
  vdb_CloseRecordFile(&rd.gate, &rd.inst);
}

} // namespace
} // namespace rec::test
