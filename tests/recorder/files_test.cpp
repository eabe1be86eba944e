// The recorder files: ".VAL" (with and without the gate channel), ".VDB",
// ".VAT", ".PAR" and the printer form, byte for byte; kind detection; replay
// up to the end marker; headers that are refused whole.
#include "fixture.h"
#include "recordgate_helpers.h"

#include "modelfiles/bytes.h"
#include "modelfiles/state.h"
#include "recorder/recfiles.h"
#include "recorder/recorder.h"

#include <cerrno>
#include <cstring>

namespace rec::test {
namespace {

using modelfiles::getF64;
using modelfiles::getU16;

class FilesTest : public RecFixture {
protected:
  // The recorder each test works on; SetUp leaves its channel 1 bound at the fixture's picked
  // point.
  Recorder r;
  void SetUp() override {
    RecFixture::SetUp();
    vf_UnitInit(r, dir);
    ASSERT_TRUE(tr_BindChannel(r, logic, logic->FirstInstance, pickX(), pickY()));
  }
  // Opens name as the output of r and takes samples samples. Sample i has value 10 × i at time 0.5
  // × i, so three samples give (0, 0), (0.5, 10) and (1.0, 20). The file is left open.
  void record(const std::string& name, int samples) {
    ASSERT_TRUE(vf_OpenOutputAs(r, logic, path(name)));
    for (int i = 0; i < samples; ++i) {
      sourceValue() = 10.0 * i;
      tr_TakeSample(r, false, 0.5 * i);
    }
  }
  // Returns the bytes vf_WriteHeader gives for rr. Tests compare them with a file's leading bytes
  // or use their size to find where the records start.
  std::vector<std::uint8_t> headerOf(const Recorder& rr) {
    MemStream m;
    EXPECT_TRUE(vf_WriteHeader(m, rr, logic));
    return m.data;
  }
};

TEST_F(FilesTest, KindOfAName) {
  struct Case { const char* name; std::uint16_t kind; int message; };
  // An upper-case .VAL, .VDB or .VAT extension on a short base name gives kind 1, 2 or 4, even
  // after a directory that contains a dot. Every other case gives 0 and shows exactly one message.
  // PRINTER shows a different message from the rest while the printer is not ready.
  const Case cases[] = {
      {"ABCD.VAL", 1, 0}, {"ABCD.VDB", 2, 0}, {"ABCD.VAT", 4, 0}, {"/some/dir.x/ABCD.VAL", 1, 0},
      {"ABCD.val", 0, 50044}, {"ABCDEFGHIJKLMNOP.VAL", 0, 50044}, {"PRINTER", 0, 50016}, {"NAME", 0, 50044},
  };
  for (const Case& k : cases) {
    ui->clear();
    EXPECT_EQ(vf_OutputKindOf(k.name), k.kind) << k.name;
    const auto shown = ui->shown();
    if (k.message == 0) EXPECT_TRUE(shown.empty()) << k.name;
    else {
      ASSERT_EQ(shown.size(), 1u) << k.name;
      EXPECT_EQ(shown[0].text, recMessageText(k.message)) << k.name;
    }
  }
  // With the printer ready, PRINTER is accepted. The flag is put back so that later tests see it
  // off.
  vf_SetPrinterReady(true);
  EXPECT_EQ(vf_OutputKindOf("PRINTER"), kKindPrinter);
  vf_SetPrinterReady(false);
}

TEST_F(FilesTest, ValueFileLayoutAndReplay) {
  for (bool gateChannel : {false, true}) {
    SCOPED_TRACE(gateChannel ? "gate channel" : "no gate channel");
    tr_SetGateChannel(r, gateChannel);
    // After binding, the gate channel's fields are pointed at the source gate and its value. Its
    // path in the file therefore matches channel 1's.
    if (gateChannel) {
      ASSERT_TRUE(tr_BindChannelTo(r, *r.gateChannel, logic, sink, instanceOf(sink), 1, 1));
      r.gateChannel->pickX = std::int16_t(pickX());
      r.gateChannel->pickY = std::int16_t(pickY());
      r.gateChannel->gate = source;   // bound at the same wire
      r.gateChannel->instance = instanceOf(source);
      r.gateChannel->valuePtr = &sourceValue();
    }
    const std::string name = gateChannel ? "WITHG.VAL" : "PLAIN.VAL";
    record(name, 3);
    // Until vf_CloseOutput runs, nothing exists under the final name. The full-disk test below
    // shows that the work file is the name with a trailing ~.
    EXPECT_FALSE(std::filesystem::exists(path(name))) << "the name holds no half-written file";
    vf_CloseOutput(r, true);
    const auto b = bytesOf(path(name));
    // The fixed head is 29 bytes long: the grid at 0, the gate flag at 2, the time per division at
    // 9 and the channel count at 27.
    ASSERT_GT(b.size(), 29u);
    EXPECT_EQ(b[0], 1);                       // grid
    EXPECT_EQ(b[2], gateChannel ? 1 : 0);     // gate-channel flag
    EXPECT_EQ(getF64(&b[9]), 1.0);            // time per division
    EXPECT_EQ(getU16(&b[27]), 16);            // channels
    // Channel 1: pin, element, picked point, factor, axis, hidden.
    EXPECT_EQ(getU16(&b[29 + 16]), 1);
    EXPECT_EQ(getU16(&b[29 + 18]), 1);
    EXPECT_EQ(std::int16_t(getU16(&b[29 + 28])), pickX());
    EXPECT_EQ(getF64(&b[29 + 40]), 1.0);
    EXPECT_EQ(getU16(&b[29 + 58]), 1);
    EXPECT_EQ(b[29 + 60], 0);
    // The channel table is 16 entries of 64 bytes, with a 65th entry for the gate channel when it
    // is on. The axes count therefore starts at 29 + 1024 = 1053 without the gate channel and at
    // 1117 with it.
    std::size_t at = 29 + 64 * 16 + (gateChannel ? 64 : 0);
    EXPECT_EQ(getU16(&b[at]), 2);             // axes shown
    at += 2;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[at + 24])), "Noname");
    // After the 2-byte count, the axes block is skipped whole as 400 bytes.
    at += 400;
    EXPECT_EQ(getU16(&b[at]), source->GateNumber);   // channel 1's path
    EXPECT_EQ(getU16(&b[at + 2]), 0);
    // Channel 1's path is two words: its gate number, then 0. Each of the other 15 channels adds
    // one word, and the gate channel's path adds two more, which brings at to the first sample.
    at += 4 + 15 * 2 + (gateChannel ? 4 : 0);
    // Each sample record is 136 bytes: the time, then 16 doubles, one per channel. Channel 2
    // onward are unbound and hold kNoValue.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(getF64(&b[at + std::size_t(i) * 136]), 0.5 * i);
      EXPECT_EQ(getF64(&b[at + std::size_t(i) * 136 + 8]), 10.0 * i);
      EXPECT_EQ(getF64(&b[at + std::size_t(i) * 136 + 16]), kNoValue);
    }
    at += 3 * 136;
    EXPECT_EQ(getF64(&b[at]), kEndMarker);
    const auto state = modelfiles::mdl_EncodeLogicState(*logic);
    // After the 8-byte end marker, the file holds the logic's encoded state and nothing more.
    EXPECT_EQ(b.size(), at + 8 + state.size());

    // The header read back and written again is the same bytes.
    MemStream in(b);
    Recorder r2;
    // 0 means the header was accepted; BadHeadersAreRefusedWhole expects -1 when a header is
    // refused.
    ASSERT_EQ(vf_ReadHeader(in, r2, logic), 0);
    EXPECT_EQ(r2.recHasGateChannel, gateChannel ? 1 : 0);
    // Writing r2's header again must reproduce the file's leading bytes. This also shows that the
    // gate flag and the extra channel entry survive the read.
    const auto again = headerOf(r2);
    ASSERT_LE(again.size(), b.size());
    EXPECT_TRUE(std::equal(again.begin(), again.end(), b.begin()));

    // Replay stops at the end marker without consuming it.
    Recorder r3;
    vf_UnitInit(r3, dir);
    ASSERT_TRUE(vf_OpenValForReplay(r3, logic, path(name)));
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(tr_ReadSample(r3)) << i;
      EXPECT_EQ(r3.recSampleTime, 0.5 * i);
      EXPECT_EQ(r3.readValues[0], 10.0 * i);
    }
    // Both further reads fail because the marker is not consumed, so the second read meets it
    // again. recSampleTime keeps the last sample's time, 0.5 × 2 = 1.0.
    EXPECT_FALSE(tr_ReadSample(r3));
    EXPECT_FALSE(tr_ReadSample(r3));
    EXPECT_EQ(r3.recSampleTime, 1.0);
    // Closing a replay, even with true, must leave the file as it was.
    vf_CloseOutput(r3, true);
    EXPECT_EQ(bytesOf(path(name)), b) << "replay leaves the file as it is";
  }
  // Every file opened above must have been closed again.
  EXPECT_EQ(modelfiles::gem_OpenCount(), 0);
}

TEST_F(FilesTest, ValueFileClosedWithoutFinalHasNoEndMarker) {
  record("NOEND.VAL", 2);
  // Closing with false writes neither the end marker nor the state, so the file is the header plus
  // two 136-byte records. The output name then becomes TEMP.VAL in the unit's directory.
  vf_CloseOutput(r, false);
  const auto b = bytesOf(path("NOEND.VAL"));
  const auto head = headerOf(r);
  EXPECT_EQ(b.size(), head.size() + 2 * 136);
  EXPECT_EQ(r.outputName, dir + "/TEMP.VAL");
}

// A value file whose samples cannot all be written (as on a full disk; here
// the file size limit of the process): the old file under that name stays as
// it was, its work file goes, and one box names the file and the reason.
TEST_F(FilesTest, AValueFileThatCannotBeWrittenLeavesTheOldOne) {
  // This old content under the target name must survive the failed write.
  writeBytes(path("FULL.VAL"), "the recording of yesterday");
  ui->clear();
  {
    record("FULL.VAL", 1);
    // The 200 bytes allowed past the header hold one 136-byte record but not two, so a later write
    // fails with EFBIG.
    const FileSizeLimit full(headerOf(r).size() + 200);
    // The remaining 39 samples run past the limit.
    for (int i = 1; i < 40; ++i) {
      sourceValue() = i;
      tr_TakeSample(r, false, 0.5 * i);
    }
    vf_CloseOutput(r, true);
  }
  const auto kept = bytesOf(path("FULL.VAL"));
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "the recording of yesterday");
  // The work file, named with a trailing ~, is removed.
  EXPECT_FALSE(std::filesystem::exists(path("FULL.VAL~")));
  ASSERT_EQ(ui->shown().size(), 1u);
  // One box gives the path, the system's text for EFBIG, and the fact that the old file keeps its
  // content.
  EXPECT_EQ(ui->shown()[0].text,
            "File error!\n" + path("FULL.VAL") + ": " + std::strerror(EFBIG) + "; the file keeps what it held");
  EXPECT_EQ(modelfiles::gem_OpenCount(), 0);
}

TEST_F(FilesTest, DataFileRecordsAndBinaryRoundTrip) {
  record("DATA.VDB", 4);
  vf_CloseOutput(r, true);
  const auto b = bytesOf(path("DATA.VDB"));
  // A .VDB holds a 2-byte channel count followed by 136-byte records. The second record's time is
  // 0.5 × 1 and its value is 10 × 1.
  ASSERT_EQ(b.size(), 2u + 4 * 136);   // no end marker, no state
  EXPECT_EQ(getU16(&b[0]), 16);
  EXPECT_EQ(getF64(&b[2 + 136]), 0.5);
  EXPECT_EQ(getF64(&b[2 + 136 + 8]), 10.0);
}

TEST_F(FilesTest, TextDataFileFields) {
  // Three channels with channel 1 selected. Values are set directly in writeValues instead of
  // being sampled.
  tr_SetChannelCount(r, 1, 3);
  ASSERT_TRUE(vf_OpenOutputAs(r, logic, path("TEXT.VAT")));
  r.writeTime = 1.5;
  r.writeValues[0] = 2;
  r.writeValues[1] = 3;
  r.writeValues[2] = 4;
  ASSERT_TRUE(tr_WriteSample(r));
  vf_CloseOutput(r, true);
  const auto b = bytesOf(path("TEXT.VAT"));
  const std::string s(b.begin(), b.end());
  const std::string f15 = "               ";
  auto field = [&](const char* t) { return std::string(t) + f15.substr(std::strlen(t)); };
  // The head is the channel count as text, two NUL bytes and CRLF. Each number is written with one
  // decimal, left-aligned in 15 columns and followed by one blank, and the line ends in CRLF.
  EXPECT_EQ(s, std::string("3\0\0\r\n", 5) + field("1.5") + " " + field("2.0") + " " + field("3.0") + " " +
                   field("4.0") + "\r\n");
}

TEST_F(FilesTest, PrinterLines) {
  std::vector<double> v(23);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = double(i);
  // The expected sizes fit the first of the 23 entries as the time in a 10-wide field and the
  // other 22 as 12-wide values, ten per line. The second and third lines start with 10 blanks and
  // hold ten and two values.
  const std::string p = vf_PrinterRecord(v.data(), v.size(), 1);
  const auto first = p.find("\r\n");
  EXPECT_EQ(first, 10u + 10 * 12);            // the time and ten values
  EXPECT_EQ(p.substr(first + 2, 10), std::string(10, ' '));
  EXPECT_EQ(p.size(), first + 2 + 10 + 10 * 12 + 2 + 10 + 2 * 12 + 2);
}

TEST_F(FilesTest, SetupFileRoundTrip) {
  // These settings differ from the defaults (trigger channel 1, the factor, a renamed axis) and
  // must all come back through the file.
  r.recRoll = 1;
  r.recTrigger = -1;
  r.recTriggerLevel = 0.25;
  r.recTriggerChannel = 1;
  r.recTimePerDivision = 0.5;
  r.channel(1)->factor = 3.0;
  std::strcpy(r.recAxes[2].name, "Pressure");
  ASSERT_TRUE(vf_WriteParFile(r, logic, path("SET.PAR")));
  const auto b = bytesOf(path("SET.PAR"));
  // A .PAR file is exactly the header bytes.
  EXPECT_EQ(b, headerOf(r));
  Recorder r2;
  ASSERT_TRUE(vf_ReadParFile(r2, logic, path("SET.PAR")));
  // Reading binds channel 1 back to the source gate through its stored path and points
  // triggerChannel at it.
  EXPECT_EQ(r2.channel(1)->gate, source);
  EXPECT_EQ(r2.triggerChannel, r2.channel(1));
  EXPECT_EQ(r2.recChannelTable[1].factor, 3.0);
  // Writing the read recorder again gives the same bytes.
  ASSERT_TRUE(vf_WriteParFile(r2, logic, path("SET2.PAR")));
  EXPECT_EQ(bytesOf(path("SET2.PAR")), b);
}

TEST_F(FilesTest, UnboundChannelIsAcceptedInSetupButRefusedForReplay) {
  record("MOVED.VAL", 1);
  vf_CloseOutput(r, true);
  ASSERT_TRUE(vf_WriteParFile(r, logic, path("MOVED.PAR")));
  // Shifting the gate's number by 50 makes the stored path miss the gate.
  source->GateNumber = std::uint16_t(source->GateNumber + 50);   // the path no longer leads there
  Recorder r2;
  vf_UnitInit(r2, dir);
  // The set-up file still reads, with channel 1 left unbound.
  EXPECT_TRUE(vf_ReadParFile(r2, logic, path("MOVED.PAR")));
  EXPECT_EQ(r2.channel(1)->logic, nullptr);
  ui->clear();
  // Replay refuses a file whose channel cannot be bound. It shows one message and leaves no
  // channels and no open output.
  EXPECT_FALSE(vf_OpenValForReplay(r2, logic, path("MOVED.VAL")));
  ASSERT_EQ(ui->shown().size(), 1u);
  EXPECT_EQ(ui->shown()[0].text, recMessageText(50040));
  EXPECT_TRUE(r2.channels.empty());
  EXPECT_FALSE(r2.outputOpen);
}

TEST_F(FilesTest, BadHeadersAreRefusedWhole) {
  const auto good = headerOf(r);
  // Returns a copy of the good header with bytes overwritten from at onward.
  auto patched = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
    auto h = good;
    std::copy(bytes.begin(), bytes.end(), h.begin() + long(at));
    return h;
  };
  // zeroTime is 0.0. negTime sets only the top two bytes, including the sign bit, so the
  // little-endian double is negative.
  std::vector<std::uint8_t> zeroTime(8, 0), negTime(8, 0);
  negTime[7] = 0xBF;
  negTime[6] = 0xF0;
  // A path of 102 words for a header of one channel.
  Recorder one;
  tr_SetChannelCount(one, 1, 1);
  // The last word of this one-channel header ends the channel's path. It is replaced by 102 words
  // of 7 and a new closing word.
  auto longPath = headerOf(one);
  longPath.pop_back();
  longPath.pop_back();
  for (int i = 0; i < 102; ++i) {
    longPath.push_back(7);
    longPath.push_back(0);
  }
  longPath.push_back(0);
  longPath.push_back(0);
  // The refused headers are: time per division 0 or negative, 37 channels, axis 5 for channel 1, a
  // header cut at 100 bytes, the over-long path, and no bytes at all.
  const std::vector<std::vector<std::uint8_t>> bad = {
      patched(9, zeroTime), patched(9, negTime), patched(27, {37, 0}), patched(29 + 58, {5, 0}),
      std::vector<std::uint8_t>(good.begin(), good.begin() + 100), longPath, {}};
  int i = 0;
  for (const auto& h : bad) {
    SCOPED_TRACE(i++);
    // The target starts with 3 channels and a time per division of 2.0, so any partial read would
    // show as a change.
    Recorder target;
    tr_SetChannelCount(target, 1, 3);
    target.recTimePerDivision = 2.0;
    MemStream m(h);
    EXPECT_EQ(vf_ReadHeader(m, target, logic), -1);
    EXPECT_EQ(target.channels.size(), 3u);
    EXPECT_EQ(target.recTimePerDivision, 2.0);
  }
}

TEST_F(FilesTest, UnreadableSetupFileRemovesChannels) {
  writeBytes(path("BAD.PAR"), "xyz");
  ui->clear();
  // Failing to read a set-up file also removes r's channels.
  EXPECT_FALSE(vf_ReadParFile(r, logic, path("BAD.PAR")));
  EXPECT_TRUE(r.channels.empty());
  ASSERT_EQ(ui->shown().size(), 1u);
  // The message names the file and the reason on a line of its own.
  EXPECT_EQ(ui->shown()[0].text, "File error!\n" + path("BAD.PAR") + ": no set-up file (its head cannot be read)");
}

TEST_F(FilesTest, SeekToTheMiddleOfARecording) {
  r.recRoll = 1;
  r.hasWindow = true;
  r.recTimePerDivision = 1.0;
  r.recWindowLength = 18.0;
  r.recTimePerColumn = 0.025;
  r.layoutValid = false;
  // 200 samples at 0.5 s steps span times 0 to 99.5. Window length 18 and 0.025 s per column are
  // set by hand, because layoutValid is false.
  record("SEEK.VAL", 200);   // 0 .. 99.5
  r.recFirstTime = 0.0;
  // Position 500 lands between 40 and 80 s; -8 then moves the sample time back below 25 s.
  tr_ScrollTo(r, 500);
  EXPECT_GT(r.recSampleTime, 40.0);
  EXPECT_LT(r.recSampleTime, 80.0);
  tr_ScrollTo(r, -8);
  EXPECT_LT(r.recSampleTime, 25.0);
  vf_CloseOutput(r, true);
}

} // namespace
} // namespace rec::test
