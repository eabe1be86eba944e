// Timers, generators, integrator, lag, PID and tone. The time counter is set by
// hand; dt comes from the task time base.
#include "plc_fixture.h"

#include "platform/ports.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace plctest {
namespace {

class TimeBlocks : public BothPaths {
protected:
  Addr rec = 0;
  void build(const char* name, std::vector<std::uint32_t> ops) {
    cursor = k.progBase();
    rec = block(name, std::move(ops));
  }
  void at(std::uint32_t ms) {
    k.timeCounter = ms;
    ASSERT_TRUE(runBlock(rec));
  }
  std::uint8_t b(Addr a) { return get<std::uint8_t>(a); }
};

TEST_P(TimeBlocks, OnDelay) {
  // EV: in, T, out, remaining, last.
  build("EV", {M(1), DF(1), M(2), DL(1), DL(2)});
  set<float>(DF(1), 0.1f);
  set<std::uint8_t>(M(1), 255);
  struct Step { std::uint32_t t; std::uint8_t out; };
  const Step steps[] = {{1000, 0}, {1050, 0}, {1099, 0}, {1100, 255}, {1200, 255}};
  for (const Step& s : steps) {
    at(s.t);
    EXPECT_EQ(b(M(2)), s.out) << s.t;
  }
  set<std::uint8_t>(M(1), 0);
  at(1300);
  EXPECT_EQ(b(M(2)), 0);
  EXPECT_EQ(get<std::int32_t>(DL(1)), 0);
  // T = 0 switches on in the same run as the input.
  set<float>(DF(1), 0.0f);
  set<std::uint8_t>(M(1), 1);
  at(1400);
  EXPECT_EQ(b(M(2)), 255);
}

// A time in seconds becomes milliseconds as T x 1000 of the float, truncated:
// 0.7 s is 700 ms and 0.01 s is 10 ms (not 699 and 9 from the float's exact
// binary value). A delay below 1 ms runs 1 ms; a clock adds what it is.
TEST_P(TimeBlocks, SecondsBecomeTheirMilliseconds) {
  struct Row { float t; std::int32_t ms, clock; };
  const Row rows[] = {{0.7f, 700, 700},   {0.01f, 10, 10}, {0.0255f, 25, 25}, {2.3f, 2300, 2300},
                      {0.0004f, 1, 0}, {123.456f, 123456, 123456}};
  for (const Row& r : rows) {
    set<float>(DF(1), r.t);
    // EV (input on, output off) and AV (input off, output on) start their
    // remaining time with it.
    struct Delay { const char* name; std::uint8_t in, out; };
    for (const Delay& d : {Delay{"EV", 1, 0}, Delay{"AV", 0, 255}}) {
      set<std::uint8_t>(M(1), d.in);
      set<std::uint8_t>(M(2), d.out);
      set<std::int32_t>(DL(1), 0);
      build(d.name, {M(1), DF(1), M(2), DL(1), DL(2)});
      at(0);
      EXPECT_EQ(get<std::int32_t>(DL(1)), r.ms) << d.name << " " << r.t;
    }
    // TG adds it at a pulse.
    set<std::int32_t>(DL(1), 0);
    set<std::int32_t>(DL(2), 0);
    build("TG", {DF(1), M(2), DL(1), DL(2)});
    at(0);
    EXPECT_EQ(get<std::int32_t>(DL(1)), r.clock) << "TG " << r.t;
  }
}

TEST_P(TimeBlocks, OffDelay) {
  build("AV", {M(1), DF(1), M(2), DL(1), DL(2)});
  set<float>(DF(1), 0.05f);
  set<std::uint8_t>(M(1), 1);
  at(0);
  EXPECT_EQ(b(M(2)), 255);
  set<std::uint8_t>(M(1), 0);
  at(10);
  EXPECT_EQ(b(M(2)), 255);
  at(59);
  EXPECT_EQ(b(M(2)), 255);
  at(60);
  EXPECT_EQ(b(M(2)), 0);
}

TEST_P(TimeBlocks, OnDelayInMilliseconds) {
  // EVF: T (ms), in, out, remaining, last.
  build("EVF", {DL(3), M(1), M(2), DL(1), DL(2)});
  set<std::int32_t>(DL(3), 2000000);   // capped at 999900
  set<std::uint8_t>(M(1), 1);
  at(0);
  EXPECT_EQ(get<std::int32_t>(DL(1)), 999900);
  at(999899);
  EXPECT_EQ(b(M(2)), 0);
  at(999900);
  EXPECT_EQ(b(M(2)), 255);
  set<std::uint8_t>(M(1), 0);
  at(999901);
  set<std::int32_t>(DL(3), -2147483647 - 1);   // random time, no overflow
  set<std::uint8_t>(M(1), 1);
  at(1000000);
  EXPECT_GT(get<std::int32_t>(DL(1)), 0);
  set<std::uint8_t>(M(1), 0);
  at(1000001);
  set<std::int32_t>(DL(3), 0);
  set<std::uint8_t>(M(1), 1);
  at(1000002);
  EXPECT_EQ(b(M(2)), 255);
}

// EVF's cap of 999900 ms holds for a time given (T >= 0) only: a random wait
// (T < 0) runs up to 32767 / 32000 of |T| whatever its length.
TEST_P(TimeBlocks, OnDelayInMillisecondsCapsOnlyAGivenTime) {
  build("EVF", {DL(3), M(1), M(2), DL(1), DL(2)});
  set<std::int32_t>(DL(3), -2000000);
  std::int32_t longest = 0;
  for (std::uint32_t i = 0; i < 20; ++i) {
    set<std::uint8_t>(M(1), 0);
    at(10 * i);
    set<std::uint8_t>(M(1), 1);
    at(10 * i + 1);
    const std::int32_t r = get<std::int32_t>(DL(1));
    EXPECT_GT(r, 0);
    EXPECT_LE(r, 2000000LL * 32767 / 32000);
    longest = std::max(longest, r);
  }
  EXPECT_GT(longest, 999900) << "a random wait of up to 2000 s is cut to 999.9 s";
}

TEST_P(TimeBlocks, ClockAndRamp) {
  build("TG", {DF(1), M(2), DL(1), DL(2)});
  set<float>(DF(1), 0.01f);   // 10 ms
  int pulses = 0;
  for (std::uint32_t t = 0; t <= 100; t += 2) {
    at(t);
    pulses += b(M(2)) ? 1 : 0;
  }
  EXPECT_GE(pulses, 8);
  EXPECT_LE(pulses, 11);
  build("SZG", {DF(2), DF(3), DF(4), DL(3)});
  set<float>(DF(2), 1.0f);
  set<float>(DF(3), 1.0f);
  set<float>(DF(4), 0.0f);
  at(0);
  at(1000);
  EXPECT_NEAR(get<float>(DF(4)), 3.1415925f, 1e-4);
  at(1100);   // beyond f x pi: starts again at 0
  EXPECT_EQ(get<float>(DF(4)), 0.0f);
  set<float>(DF(3), 0.0f);   // d = 0: no change, no division
  at(1200);
  EXPECT_EQ(get<float>(DF(4)), 0.0f);
}

// TG carries a run's overshoot past the due time into the next period, with no
// cap on the period: a clock of 2000 s pulses every 2000 s, not every 999.9 s.
TEST_P(TimeBlocks, ClockOfALongPeriodIsNotCapped) {
  build("TG", {DF(1), M(2), DL(1), DL(2)});
  set<float>(DF(1), 2000.0f);
  struct Step { std::uint32_t t; std::uint8_t out; std::int32_t remaining; };
  // A pulse due at 2000000 and seen 1 ms late leaves 1999999 ms to the next.
  const Step steps[] = {{0, 255, 2000000},      {999900, 0, 1000100}, {1999999, 0, 1},
                        {2000001, 255, 1999999}, {3999999, 0, 1},      {4000000, 255, 2000000}};
  for (const Step& s : steps) {
    at(s.t);
    EXPECT_EQ(b(M(2)), s.out) << s.t;
    EXPECT_EQ(get<std::int32_t>(DL(1)), s.remaining) << s.t;
  }
}

// A task that runs every 10 ms for 5 s: the clock keeps its period on average,
// never one task run longer per period.
TEST_P(TimeBlocks, ClockKeepsItsPeriodWhateverTheTaskPeriod) {
  struct Row { float period; std::uint32_t task; int pulses; std::uint32_t first[5]; };
  const Row rows[] = {
      {1.0f, 10, 5, {0, 1000, 2000, 3000, 4000}},
      {0.1f, 10, 50, {0, 100, 200, 300, 400}},
      {0.02f, 10, 250, {0, 20, 40, 60, 80}},
      {0.025f, 10, 200, {0, 30, 50, 80, 100}},   // due at 25, 50, 75, ...: seen at the next run
      {0.015f, 10, 333, {0, 20, 30, 50, 60}},
      {0.005f, 10, 500, {0, 10, 20, 30, 40}},    // faster than the task: every run
  };
  for (const Row& r : rows) {
    set<float>(DF(1), r.period);
    set<std::int32_t>(DL(1), 0);
    set<std::int32_t>(DL(2), 0);
    build("TG", {DF(1), M(2), DL(1), DL(2)});
    std::vector<std::uint32_t> seen;
    for (std::uint32_t t = 0; t < 5000; t += r.task) {
      at(t);
      if (b(M(2))) seen.push_back(t);
    }
    EXPECT_EQ(static_cast<int>(seen.size()), r.pulses) << r.period;
    for (std::size_t i = 0; i < 5 && i < seen.size(); ++i) EXPECT_EQ(seen[i], r.first[i]) << r.period << " #" << i;
  }
  // More than one period late (the task stalled): one pulse, then the period
  // starts afresh from that run, without a burst to catch up.
  set<float>(DF(1), 1.0f);
  set<std::int32_t>(DL(1), 0);
  set<std::int32_t>(DL(2), 0);
  build("TG", {DF(1), M(2), DL(1), DL(2)});
  struct Step { std::uint32_t t; std::uint8_t out; };
  const Step steps[] = {{0, 255}, {10, 0}, {3500, 255}, {3510, 0}, {4490, 0}, {4500, 255}, {4510, 0}};
  for (const Step& s : steps) {
    at(s.t);
    EXPECT_EQ(b(M(2)), s.out) << s.t;
  }
}

TEST_P(TimeBlocks, IntegratorAndLag) {
  k.taskTimeBase = 0.01f;
  // IG: x, set byte, set value, previous x, T, stored T, k, y.
  build("IG", {DF(1), M(1), DF(2), DF(3), DF(4), DF(5), DF(6), DF(7)});
  set<float>(DF(1), 1.0f);
  set<float>(DF(4), 0.5f);
  for (int i = 0; i < 3; ++i) at(0);
  // k = 0.01 / 1.0; y = k(1+0) + k(1+1) + k(1+1)
  EXPECT_NEAR(get<float>(DF(7)), 0.05f, 1e-6);
  set<std::uint8_t>(M(1), 1);
  set<float>(DF(2), 7.0f);
  at(0);
  EXPECT_EQ(get<float>(DF(7)), 7.0f);
  // PT1: x, y, T, stored T, k.
  build("PT1", {DF(1), DF(8), DF(9), DF(0), DF(3)});
  set<float>(DF(1), 2.0f);
  set<float>(DF(9), 0.0f);
  at(0);
  EXPECT_EQ(get<float>(DF(8)), 2.0f);   // T <= 0: y := x
  set<float>(DF(8), 0.0f);
  set<float>(DF(9), 0.09f);
  at(0);
  EXPECT_NEAR(get<float>(DF(8)), 2.0f * 0.1f, 1e-6);   // k = 0.01 / (0.01 + 0.09)
}

TEST_P(TimeBlocks, PidLimitsAndManual) {
  k.taskTimeBase = 0.1f;
  std::vector<std::uint32_t> ops;
  // x, e, s in DF; mode bytes and flags in M; the floats after them in PF.
  ops = {DF(1), DF(2), DF(3), M(1, 0), M(1, 1), M(1, 2), M(1, 3), M(2, 0), M(2, 1)};
  const plc::Area* pf = k.findArea("PF");
  ASSERT_NE(pf, nullptr);
  // Not enough PF cells for 16 floats: use the MVL area as scratch floats.
  Addr scratch = area("MVL");
  for (int i = 0; i < 16; ++i) ops.push_back(scratch + 4 * i);
  build("PID", ops);
  auto f = [&](int i) { return scratch + 4 * i; };   // 0 L, 1 U, 2 y, 3 Kp, ... 15 output
  set<float>(f(0), -10.0f);
  set<float>(f(1), 10.0f);
  set<float>(f(3), 2.0f);   // Kp, Tn = Tv = 0: proportional on the change of e
  set<float>(DF(2), 1.0f);
  at(0);
  EXPECT_FLOAT_EQ(get<float>(f(15)), 2.0f);
  set<float>(DF(2), 20.0f);
  at(0);
  EXPECT_FLOAT_EQ(get<float>(f(15)), 10.0f);
  EXPECT_EQ(get<std::uint8_t>(M(2, 1)), 1);
  EXPECT_EQ(get<std::uint8_t>(M(2, 0)), 0);
  // Manual with m3: y := s, then held inside the limits.
  set<std::uint8_t>(M(1, 0), 1);
  set<std::uint8_t>(M(1, 3), 1);
  set<float>(DF(3), -50.0f);
  at(0);
  EXPECT_FLOAT_EQ(get<float>(f(15)), -10.0f);
  EXPECT_FLOAT_EQ(get<float>(f(2)), -10.0f);
  EXPECT_EQ(get<std::uint8_t>(M(2, 0)), 1);
}

// The tone goes to the process's tone output: the speaker switched on with
// the note's frequency when the block starts, off when its time is over or
// when the block is disabled while it sounds.
class ToneBlocks : public TimeBlocks {
protected:
  std::shared_ptr<plat::io::RecordingTone> tone = std::make_shared<plat::io::RecordingTone>();
  std::shared_ptr<plat::io::ToneOut> previous;
  void SetUp() override {
    TimeBlocks::SetUp();
    previous = plat::io::setToneOut(tone);
  }
  void TearDown() override { plat::io::setToneOut(previous); }
  static plat::io::ToneEvent on(unsigned hz) { return {false, hz, 0, 0, true}; }
  static plat::io::ToneEvent off() { return {false, 0, 0, 0, true}; }
};

TEST_P(ToneBlocks, SoundsOnTheSpeakerAndStopsAtExpiry) {
  // TON: note, octave, duration, enable, done, remaining, last.
  set<std::int32_t>(DL(1), 100);
  set<std::uint8_t>(M(1), 1);
  // Done at once and no sound: octave 8, a note outside 1..11 of an octave,
  // note 0 of octave 0.
  for (auto [note, octave] : {std::pair{1u, 8u}, {12u, 3u}, {0u, 3u}, {0u, 0u}}) {
    set<std::uint8_t>(M(2), 0);
    build("TON", {note, octave, DL(1), M(1), M(2), DL(2), DL(3)});
    at(0);
    EXPECT_EQ(get<std::uint8_t>(M(2)), 255) << note << " " << octave;
  }
  EXPECT_TRUE(tone->events().empty());
  set<std::uint8_t>(M(2), 0);
  build("TON", {1, 4, DL(1), M(1), M(2), DL(2), DL(3)});
  at(0);
  EXPECT_EQ(tone->events(), std::vector<plat::io::ToneEvent>{on(1190000 / 4304)});
  at(99);
  EXPECT_EQ(get<std::uint8_t>(M(2)), 0);
  EXPECT_EQ(tone->events().size(), 1u) << "still sounding";
  at(100);
  EXPECT_EQ(get<std::uint8_t>(M(2)), 255);
  EXPECT_EQ(tone->events(), (std::vector<plat::io::ToneEvent>{on(1190000 / 4304), off()}));
  set<std::uint8_t>(M(1), 0);
  at(101);
  EXPECT_EQ(get<std::uint8_t>(M(2)), 0);
  EXPECT_EQ(tone->events().size(), 2u) << "nothing sounds: nothing to switch off";
  // Octave 0 takes the note in Hz; disabled while it sounds, the speaker goes off.
  tone->clear();
  set<std::uint8_t>(M(1), 1);
  build("TON", {440, 0, DL(1), M(1), M(2), DL(2), DL(3)});
  at(200);
  set<std::uint8_t>(M(1), 0);
  at(250);
  EXPECT_EQ(tone->events(), (std::vector<plat::io::ToneEvent>{on(440), off()}));
}

PLC_ON_BOTH_PATHS(TimeBlocks);
PLC_ON_BOTH_PATHS(ToneBlocks);

// A TON block in a running task sounds its tone on the tone output; the
// PLC's reset (mode 5) switches the speaker off.
class ToneTask : public PlcFixture {};

TEST_F(ToneTask, AResetSwitchesTheSoundingToneOff) {
  task(1, 10, [&] { block("TON", {440, 0, DL(1), M(1), M(2), DL(2), DL(3)}); });
  start();
  set<std::int32_t>(DL(1), 60000);
  set<std::uint8_t>(M(1), 1);
  auto tone = std::make_shared<plat::io::RecordingTone>();
  auto previous = plat::io::setToneOut(tone);
  for (int i = 0; i < 20 && tone->events().empty(); ++i) tick();
  ASSERT_EQ(tone->events(), (std::vector<plat::io::ToneEvent>{{false, 440, 0, 0, true}}));
  k.setMode(protocol::kModeReset);
  EXPECT_EQ(tone->events(), (std::vector<plat::io::ToneEvent>{{false, 440, 0, 0, true}, {false, 0, 0, 0, true}}));
  plat::io::setToneOut(previous);
}

} // namespace
} // namespace plctest
