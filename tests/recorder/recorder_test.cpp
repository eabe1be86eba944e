// The recorder's model: channel list, sample values by type, trigger, paging,
// layout and the ring of samples.
#include "fixture.h"
#include "display/recording_device.h"

#include "display/gdi.h"
#include "recorder/recfiles.h"
#include "recorder/recorder.h"
#include "recorder/trend.h"
#include "recorder/trendsheet.h"

#include <cstring>

namespace rec::test {
namespace {

// Each test starts with no current drawing device; the roll-work test sets its own device and
// clears it again.
class RecorderTest : public RecFixture {
protected:
  void SetUp() override {
    RecFixture::SetUp();
    disp::gdi_SetCurrent(nullptr, nullptr);
  }
};

TEST_F(RecorderTest, ChannelCountIsClampedAndSelects) {
  Recorder r;
  // 40 is clamped to 36 channels, and the call returns channel 5, the one it selects.
  ChannelRecord* c = tr_SetChannelCount(r, 5, 40);
  EXPECT_EQ(r.channels.size(), 36u);
  EXPECT_EQ(r.recChannelCount, 36);
  EXPECT_EQ(c, r.channel(5));
  // Adding at 36 channels still returns true but adds nothing.
  EXPECT_TRUE(tr_AddChannel(r));   // a 37th is never added
  EXPECT_EQ(r.channels.size(), 36u);
  // A count of 0 removes every channel and returns no channel.
  EXPECT_EQ(tr_SetChannelCount(r, 0, 0), nullptr);
  EXPECT_TRUE(r.channels.empty());
}

TEST_F(RecorderTest, SampleValuesByType) {
  Recorder r;
  ChannelRecord& c = *r.channel(1);
  ASSERT_TRUE(tr_BindChannelTo(r, c, logic, source, instanceOf(source), 1, 1));
  struct Case { model::PinSignalType type; std::uint16_t word; double real; double expected; };
  // In each case, word is the 16-bit value the output holds and real is its double. Type 8 gives
  // 1.0 for both 255 and 0x1FF. Types 16 and 17 give the word over 65536 here (32768 gives 0.5,
  // 16384 gives 0.25). Types 18, 19 and 36 give kNoValue, while 20 and 35 pass the double through.
  const Case cases[] = {
      {1, 1, 0, 1.0}, {1, 0, 0, 0.0}, {1, 3, 0, 1.0},   // binary: the low bit
      {8, 255, 0, 1.0}, {8, 0x1FF, 0, 1.0}, {16, 32768, 0, 0.5}, {17, 16384, 0, 0.25},
      {18, 5, 0, kNoValue}, {19, 5, 0, kNoValue}, {20, 0, 2.5, 2.5}, {35, 0, -7.0, -7.0}, {36, 0, 1.0, kNoValue},
  };
  for (const Case& k : cases) {
    source->Outputs[0].Type = k.type;
    double& slot = sourceValue();
    // Types 20 and up hold a double. Below that, the word is copied into the first two bytes of a
    // zeroed slot.
    if (k.type >= 20) slot = k.real;
    else {
      slot = 0.0;
      std::memcpy(&slot, &k.word, 2);
    }
    EXPECT_EQ(tr_SampleValue(c), k.expected) << "type " << k.type;
  }
  EXPECT_TRUE(tr_UnbindChannel(r, 1));
  // Once unbound, the channel samples kNoValue whatever the source holds.
  EXPECT_EQ(tr_SampleValue(c), kNoValue);
}

// The signals chosen for the trend: only outputs of a recordable type are
// taken (not sequence links, open words or open types), a second choice
// takes one back, at most kChosenMax are held, and a chosen gate that is
// deleted, or a logic of another document, drops out; the trend sheet binds
// the chosen ones in their order.
TEST_F(RecorderTest, ChosenSignalsTypesLimitAndPrune) {
  // The chosen list is shared across tests, so it is emptied first.
  tr_ClearChosen();
  struct Case { model::PinSignalType type; bool recordable; };
  // Types 1, 16, 20 and 24 can be chosen, while 0, 17, 18 and 19 are refused. A refusal leaves
  // tr_ChosenGeneration unchanged, whereas an add followed by a remove changes it.
  const Case cases[] = {{0, false}, {1, true}, {16, true}, {17, false}, {18, false}, {19, false}, {20, true}, {24, true}};
  for (const Case& k : cases) {
    source->Outputs[0].Type = k.type;
    const unsigned before = tr_ChosenGeneration();
    EXPECT_EQ(tr_ToggleChosen(logic, source, 1), k.recordable ? ChooseResult::Added : ChooseResult::NotRecordable)
        << "type " << k.type;
    if (k.recordable) {
      EXPECT_EQ(tr_ToggleChosen(logic, source, 1), ChooseResult::Removed) << "type " << k.type;
    }
    EXPECT_EQ(tr_ChosenGeneration() != before, k.recordable) << "type " << k.type;
  }
  // The source has no pin 2.
  EXPECT_EQ(tr_ToggleChosen(logic, source, 2), ChooseResult::NotRecordable) << "no second output";
  source->Outputs[0].Type = model::kTypeReal;
  std::vector<model::GateRecord*> gates = {sink, source};
  // gates holds sink, source, then kChosenMax new gates with real outputs. Indices 1 to kChosenMax
  // are chosen, source first, so gates.back() is left over when the list is full.
  for (int i = 0; i < kChosenMax; ++i) {
    model::GateRecord* g = gate(2, 100 + 60 * i, 300);
    g->Outputs[0].Type = model::kTypeReal;
    gates.push_back(g);
  }
  for (int i = 0; i < kChosenMax; ++i) EXPECT_EQ(tr_ToggleChosen(logic, gates[std::size_t(i) + 1], 1), ChooseResult::Added);
  EXPECT_EQ(tr_ToggleChosen(logic, gates.back(), 1), ChooseResult::Full);
  EXPECT_EQ(tr_ChosenSignals().size(), std::size_t(kChosenMax));
  {
    // A sheet following doc, with level 1 set to this logic, binds one channel per chosen signal;
    // channel 1 is the first one chosen.
    TrendSheet sheet("");
    doc->LevelLogics[1] = logic;
    doc->LevelInstances[1] = logic->FirstInstance;
    sheet.follow(doc);
    EXPECT_EQ(sheet.boundChannels(), kChosenMax);
    EXPECT_EQ(sheet.recorder().channel(1)->gate, source) << "in the order chosen";
  }
  tr_PruneChosen(doc);
  EXPECT_EQ(tr_ChosenSignals().size(), std::size_t(kChosenMax)) << "all still there";
  // gates[2] is the first new gate, and it was chosen.
  ASSERT_TRUE(model::ge_DeleteGate(logic, gates[2]));
  tr_PruneChosen(doc);
  EXPECT_EQ(tr_ChosenSignals().size(), std::size_t(kChosenMax - 1)) << "the deleted gate's signal drops out";
  // With no document, every chosen signal is dropped.
  tr_PruneChosen(nullptr);
  EXPECT_TRUE(tr_ChosenSignals().empty());
}

TEST_F(RecorderTest, BindingAtAPointAndCheckingIt) {
  Recorder r;
  // Binding at the picked point finds source's pin 1, shown, with valuePtr on the instance's
  // output value.
  ASSERT_TRUE(tr_BindChannel(r, logic, logic->FirstInstance, pickX(), pickY()));
  ChannelRecord& c = *r.channel(1);
  EXPECT_EQ(c.gate, source);
  EXPECT_EQ(c.pin, 1);
  EXPECT_EQ(c.hidden, 0);
  EXPECT_EQ(c.valuePtr, &sourceValue());
  // Binding fails where there is no connection and where the output's type is open.
  EXPECT_FALSE(tr_BindChannel(r, logic, logic->FirstInstance, 900, 900));   // no connection there
  source->Outputs[0].Type = model::kTypeOpen;
  EXPECT_FALSE(tr_BindChannel(r, logic, logic->FirstInstance, pickX(), pickY()));
  source->Outputs[0].Type = model::kTypeReal;
  // The check keeps a binding whose point still reaches the gate. After the point moves 200 px
  // away, the check unbinds the channel and hides it.
  tr_CheckBindings(r);
  EXPECT_EQ(c.gate, source);
  c.pickY = std::int16_t(c.pickY + 200);   // the connection is no longer there
  tr_CheckBindings(r);
  EXPECT_EQ(c.logic, nullptr);
  EXPECT_EQ(c.hidden, 1);
}

TEST_F(RecorderTest, LayoutOf800By450) {
  Recorder r;
  // 800 × 450 gives 40 px per division, 20 divisions across and 10 down. A column's time is one
  // division's time over 40 px.
  tr_SetLayout(r, 0, 0, 800, 450);
  ASSERT_TRUE(r.layoutValid);
  EXPECT_EQ(r.recPxPerDivisionX, 40);
  EXPECT_EQ(r.recPxPerDivisionY, 40);
  EXPECT_EQ(r.recDivisions, 20);
  EXPECT_EQ(r.recColumnsPerPage, 799);
  EXPECT_EQ(r.recX0, 0);
  EXPECT_EQ(r.recDivisionsShown, 19);
  EXPECT_EQ(r.recWidth, 745);
  EXPECT_EQ(r.recDivisionsY, 10);
  EXPECT_EQ(r.recBottom, 399);
  EXPECT_DOUBLE_EQ(r.recWindowLength, 18.0);
  EXPECT_DOUBLE_EQ(r.recTimePerColumn, 1.0 / 40);
  // The ring holds 1025 slots while the width is smaller than that.
  EXPECT_EQ(r.ringSlots(), 1025u);
  // A third axis moves the plot's left edge one division (40 px) to the right and shows one
  // division fewer.
  r.recAxesShown = 3;
  tr_SetLayout(r, 0, 0, 800, 450);
  EXPECT_EQ(r.recX0, 40);
  EXPECT_EQ(r.recDivisionsShown, 18);
  // A wide window: the ring grows past 1025 slots to width + 1.
  tr_SetLayout(r, 0, 0, 2400, 450);
  EXPECT_EQ(r.ringSlots(), std::size_t(r.recWidth) + 1);
  // Each channel's sample ring is resized to match.
  EXPECT_EQ(r.channel(1)->samples.size(), r.ringSlots());
  // Below 150 pixels there is no layout, and nothing divides by zero.
  tr_SetLayout(r, 0, 0, 800, 149);
  EXPECT_FALSE(r.layoutValid);
  tr_DrawSample(r, true, 1.0, r.writeValues.data());
}

TEST_F(RecorderTest, GridSteps) {
  EXPECT_EQ(tr_GridStep(40), 4);
  EXPECT_EQ(tr_GridStep(20), 4);
  EXPECT_EQ(tr_GridStep(10), 5);
  EXPECT_EQ(tr_GridStep(30), 3);
}

TEST_F(RecorderTest, ValueToRow) {
  Recorder r;
  tr_SetLayout(r, 0, 0, 800, 450);
  ChannelRecord& c = *r.channel(1);
  // kNoValue maps to row -2, and 1.0 is one division, 40 px. 1e9 is clipped to 2000 and -5 to -1.
  EXPECT_EQ(tr_ValueToRow(r, kNoValue, c), -2);
  EXPECT_EQ(tr_ValueToRow(r, 1.0, c), 40);
  EXPECT_EQ(tr_ValueToRow(r, 1e9, c), 2000);
  EXPECT_EQ(tr_ValueToRow(r, -5.0, c), -1);
  c.factor = 2.0;
  c.offset = 1.0;
  r.recAxes[1].scale = 0.5;
  // With factor 2, offset 1 and axis 1 scaled by 0.5, 60 px matches (1.0 × 2 + 1) × 0.5 = 1.5
  // divisions.
  EXPECT_EQ(tr_ValueToRow(r, 1.0, c), 60);
}

// One trigger scenario: the trigger direction, whether channel 1 is bound, the values sampled, and
// the recArmed and recTriggered expected after each sample.
struct TriggerCase {
  const char* name;
  int trigger;
  bool bound;
  std::vector<double> values;
  std::vector<int> armed;      // after each sample
  std::vector<int> triggered;
};

class TriggerTest : public RecorderTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(TriggerTest, ArmsAndFires) {
  const TriggerCase& k = GetParam();
  Recorder r;
  tr_SetLayout(r, 0, 0, 800, 450);
  r.recTrigger = std::int16_t(k.trigger);
  r.recTriggerChannel = 1;
  if (k.bound) {
    ASSERT_TRUE(tr_BindChannelTo(r, *r.channel(1), logic, source, instanceOf(source), 1, 1));
  }
  // triggerChannel is set to channel 1 even when that channel is unbound.
  r.triggerChannel = r.channel(1);
  for (std::size_t i = 0; i < k.values.size(); ++i) {
    sourceValue() = k.values[i];
    tr_TakeSample(r, true, 0.1 * double(i));
    EXPECT_EQ(r.recArmed, k.armed[i]) << k.name << " sample " << i;
    EXPECT_EQ(r.recTriggered, k.triggered[i]) << k.name << " sample " << i;
  }
}

// fall arms once the value reaches 1 and fires when it drops below 0, at -0.5 but not at 0; rise
// mirrors it. A trigger of 0 is triggered from the first sample without arming, and an unbound
// channel never arms.
INSTANTIATE_TEST_SUITE_P(
    Cases, TriggerTest,
    ::testing::Values(
        TriggerCase{"fall", -1, true, {-1, 0, 1, 0, -0.5, 1}, {0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 1}},
        TriggerCase{"rise", 1, true, {1, 0, -1, 0, 0.5}, {0, 0, 1, 1, 1}, {0, 0, 0, 0, 1}},
        TriggerCase{"cont", 0, true, {5, -5}, {0, 0}, {1, 1}},
        TriggerCase{"unbound", 1, false, {-1, 1, -1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecorderTest, TriggerStartsThePageWhereItFires) {
  Recorder r;
  tr_SetLayout(r, 0, 0, 800, 450);
  r.recTrigger = 1;
  r.recTriggerChannel = 1;
  ASSERT_TRUE(tr_BindChannelTo(r, *r.channel(1), logic, source, instanceOf(source), 1, 1));
  r.triggerChannel = r.channel(1);
  for (double v : {-1.0, -1.0, 1.0}) {
    sourceValue() = v;
    // Times run 0, 1, 2; the first is 0 because recLastTime is negative before any sample.
    tr_TakeSample(r, true, r.recLastTime < 0 ? 0.0 : r.recLastTime + 1.0);
  }
  // The rise fires on the third sample, and the page restarts at column 0 with that sample's time,
  // 2.0.
  EXPECT_EQ(r.recTriggered, 1);
  EXPECT_EQ(r.recColumn, 0);
  EXPECT_DOUBLE_EQ(r.recColumnTime, 2.0);
}

TEST_F(RecorderTest, PausedPageStopsAtTheRightEdge) {
  Recorder r;
  tr_SetLayout(r, 0, 0, 800, 450);
  r.recPaused = 1;
  ASSERT_TRUE(tr_BindChannelTo(r, *r.channel(1), logic, source, instanceOf(source), 1, 1));
  double t = 0.0;
  // 100 samples over 49.5 s run past the width, and a paused page stops at column recWidth + 1.
  for (int i = 0; i < 100; ++i, t += 0.5) tr_TakeSample(r, true, t);
  EXPECT_EQ(r.recColumn, r.recWidth + 1);
  EXPECT_TRUE(r.pageDone);
  const auto column = r.recColumn;
  // A later sample does not advance a finished page.
  tr_TakeSample(r, true, t + 5);
  EXPECT_EQ(r.recColumn, column);
  // A sample before the last drawn time restarts the picture.
  tr_TakeSample(r, true, 0.0);
  EXPECT_FALSE(r.pageDone);
  EXPECT_EQ(r.recColumn, 0);
}

TEST_F(RecorderTest, RollModeRollsByADivision) {
  Recorder r;
  tr_SetLayout(r, 0, 0, 800, 450);
  r.recRoll = 1;
  ASSERT_TRUE(tr_BindChannelTo(r, *r.channel(1), logic, source, instanceOf(source), 1, 1));
  double t = 0.0;
  // Sixty samples over 29.5 s roll the picture, and the column stays within the last division.
  for (int i = 0; i < 60; ++i, t += 0.5) tr_TakeSample(r, true, t);
  EXPECT_GT(r.recTime, 0.0);
  EXPECT_LE(r.recColumn, r.recWidth + 1);
  EXPECT_GE(r.recColumn, r.recWidth - r.recPxPerDivisionX + 1);
}

// Rolling costs what the window shows: records far ahead (a page or more
// apart, or at times so large that a column's time no longer adds to them)
// move the picture at most a few times each, never a roll per division
// passed or a page of rolls per record.
TEST_F(RecorderTest, RollWorkIsBoundedByTheWindow) {
  struct Case { const char* what; double tpd; double first; double step; double at; };
  // The runs are: records 0.5 s apart at 0.001 per division, so hundreds of divisions pass per
  // record; all records at 1e308 after the first ten; and 1e308 after ten small times. Calls
  // starting with "read " on the device count the picture moves.
  for (const Case c : {Case{"records far apart", 0.001, 0.0, 0.5, 0.0}, Case{"huge times", 1.0, 0.0, 0.0, 1e308},
                       Case{"huge times after small ones", 0.001, 0.0, 0.5, 1e308}}) {
    SCOPED_TRACE(c.what);
    disp::gdi_ResetAll();
    disp::RecordingDevice dev;
    disp::gdi_SetCurrent(&dev, nullptr);
    Recorder r;
    tr_SetLayout(r, 0, 0, 800, 450);
    r.recRoll = 1;
    r.recTimePerDivision = c.tpd;
    // The layout is set again so that values derived from time per division, such as time per
    // column, use the new value.
    tr_SetLayout(r, 0, 0, 800, 450);
    ASSERT_TRUE(tr_BindChannelTo(r, *r.channel(1), logic, source, instanceOf(source), 1, 1));
    std::size_t reads = 0;
    double t = c.first;
    const int records = 200;
    for (int i = 0; i < records; ++i) {
      sourceValue() = double(i % 7);
      tr_TakeSample(r, true, i >= 10 && c.at > 0 ? c.at : t);
      t += c.step;
      reads += dev.withPrefix("read ").size();
      dev.clear();
    }
    // On average there are at most two picture moves per record.
    EXPECT_LE(reads, std::size_t(2 * records)) << "a roll per division passed";
    EXPECT_LE(r.recColumn, r.recWidth + 1);
    disp::gdi_SetCurrent(nullptr, nullptr);
  }
}

TEST_F(RecorderTest, GateChannelPausesWithOneGapRecord) {
  Recorder r;
  // One channel on the source, plus a gate channel on sink's first output, whose word is set
  // through bit.
  tr_SetChannelCount(r, 1, 1);
  ASSERT_TRUE(tr_BindChannelTo(r, *r.channel(1), logic, source, instanceOf(source), 1, 1));
  tr_SetGateChannel(r, true);
  ASSERT_TRUE(tr_BindChannelTo(r, *r.gateChannel, logic, sink, instanceOf(sink), 1, 1));
  ASSERT_TRUE(vf_OpenOutputAs(r, logic, path("G.VDB")));
  double& bit = instanceOf(sink)->OutputValues[0];
  const std::uint16_t one = 1, zero = 0;
  sourceValue() = 7.0;
  std::memcpy(&bit, &zero, 2);
  // Gate bit 0 at 0.0 records normally. Bit 1 writes one gap record at 1.0 and nothing at 2.0. Bit
  // 0 at 3.0 records again.
  tr_TakeSample(r, false, 0.0);
  std::memcpy(&bit, &one, 2);
  tr_TakeSample(r, false, 1.0);
  tr_TakeSample(r, false, 2.0);
  std::memcpy(&bit, &zero, 2);
  tr_TakeSample(r, false, 3.0);
  vf_CloseOutput(r, true);
  const auto b = bytesOf(path("G.VDB"));
  // Each record is 16 bytes, the time plus one value, after the 2-byte count. The second record's
  // value sits at 2 + 16 + 8 and the third record's time at 2 + 32.
  ASSERT_EQ(b.size(), 2u + 3 * 16);   // three records: 0.0, one gap at 1.0, 3.0
  double v = 0;
  std::memcpy(&v, &b[2 + 16 + 8], 8);
  EXPECT_EQ(v, kNoValue);
  std::memcpy(&v, &b[2 + 32], 8);
  EXPECT_EQ(v, 3.0);
}

TEST_F(RecorderTest, AcceptedStepHookSamplesTheActiveRecorder) {
  Recorder r;
  ASSERT_TRUE(tr_BindChannelTo(r, *r.channel(1), logic, source, instanceOf(source), 1, 1));
  doc->SimLogic = logic;
  logic->StepBlock.simTime = 2.5;
  sourceValue() = 4.0;
  // Without an active recorder, the hook leaves recLastTime at its initial -1.0.
  tr_OnAcceptedStep(*doc);   // no active recorder: nothing
  EXPECT_EQ(r.recLastTime, -1.0);
  tr_SetActiveRecorder(&r);
  // With r active, the hook samples r at the logic's simTime of 2.5.
  tr_OnAcceptedStep(*doc);
  EXPECT_EQ(r.recLastTime, 2.5);
  EXPECT_EQ(r.channel(1)->lastValue, 4.0);
  double seen = 0;
  // A callback given with the recorder receives the sampled time.
  tr_SetActiveRecorder(&r, [&](double t) { seen = t; });
  tr_OnAcceptedStep(*doc);
  EXPECT_EQ(seen, 2.5);
  // The active recorder and SimLogic are reset so that nothing outside this test samples r.
  tr_SetActiveRecorder(nullptr);
  doc->SimLogic = nullptr;
}

TEST_F(RecorderTest, ScrollValuesAndActions) {
  Recorder r;
  tr_SetLayout(r, 0, 0, 800, 450);
  r.recRoll = 1;
  r.recSeekable = 1;
  r.recFirstTime = 0.0;
  r.recLastTime = 72.0;
  r.recSampleTime = 72.0;
  // A 72 s recording shown in an 18 s window gives a page of 18/72 × 1000 = 250. At the last time,
  // the position is 1000.
  tr_ComputeScroll(r);
  EXPECT_EQ(r.recScrollPage, 250);
  EXPECT_EQ(r.recScrollPos, 1000);
  const auto before = r.recScrollPos;
  // After these two calls the position is back at 1000.
  tr_ScrollTo(r, 1001);
  tr_ScrollTo(r, -3);
  EXPECT_EQ(r.recScrollPos, before);
  r.recXY = 1;
  // With recXY set, the page is the whole range, 1000.
  tr_ComputeScroll(r);
  EXPECT_EQ(r.recScrollPage, 1000);
}

} // namespace
} // namespace rec::test
