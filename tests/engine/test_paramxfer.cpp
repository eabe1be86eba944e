// Parameter transfer against a scripted target.
#include "harness.h"

#include "engine/paramxfer.h"
#include "engine/services.h"
#include "modelfiles/operands.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace engine::test {
namespace {

// Scripted port in which every call appends to log. When dead is set, comm and read calls fail;
// writes fail only for names that are keys of refuse, and the mapped strings are never read. Reads
// hand back fixed values: 2.5, 7, true, -3, or a name of 30 letters.
struct FakeTarget : ParamTransferPort {
  std::vector<std::string> log;
  std::uint32_t time = 0;
  bool dead = false, timeStands = false;
  std::map<std::string, std::string> refuse;
  bool commOn() override { log.push_back("on"); return !dead; }
  bool commOff() override { log.push_back("off"); return !dead; }
  bool getTime(std::uint32_t& v) override {
    log.push_back("TIME");
    if (dead) return false;
    // With timeStands set, every query reports 1, so the time never changes; otherwise queries
    // report 1, 2, 3, one step per query.
    v = timeStands ? 1 : ++time;
    return true;
  }
  bool query(const std::string&) override { return !dead; }
  bool getReal(const std::string& n, float& v) override { log.push_back("get " + n); v = 2.5f; return !dead; }
  bool getCard(const std::string& n, std::uint16_t& v) override { log.push_back("get " + n); v = 7; return !dead; }
  bool getBit(const std::string& n, bool& v, int bit) override {
    log.push_back("bit " + n + " " + std::to_string(bit)); v = true; return !dead;
  }
  bool getLong(const std::string& n, std::int32_t& v) override { log.push_back("get " + n); v = -3; return !dead; }
  // Thirty characters is longer than a text slot's field, so reading a text slot has to cut it.
  bool getName(const std::string& n, std::string& v) override { log.push_back("get " + n); v = std::string(30, 'z'); return !dead; }
  bool setReal(const std::string& n, float) override { log.push_back("set " + n); return !refuse.count(n); }
  bool setCard(const std::string& n, std::uint16_t) override { log.push_back("set " + n); return !refuse.count(n); }
  bool setBool(const std::string& n, bool v) override { log.push_back("set " + n + (v ? " 1" : " 0")); return !refuse.count(n); }
  bool setLongCard(const std::string& n, std::uint32_t) override { log.push_back("set " + n); return !refuse.count(n); }
  bool setText(const std::string& n, const std::string& v) override { log.push_back("set " + n + " " + v); return !refuse.count(n); }
  void sleepMs(int) override {}
};

// Maps a block of doubles into the VM's address space and points the descriptor of each added slot
// at one element of it. Constructor and destructor both clear all descriptors, so slots from one
// test never show in the next.
struct Slots {
  std::vector<double> values;
  std::uint32_t base = 0;
  explicit Slots(std::size_t n) : values(n, 0.0) {
    modelfiles::va_ClearAll();
    base = vm().space().map(values.data(), std::uint32_t(values.size() * 8));
  }
  ~Slots() { vm().space().unmap(base); modelfiles::va_ClearAll(); }
  void add(int cls, int index, std::size_t k) {
    modelfiles::va_SetUsed(unsigned(cls), unsigned(index), true);
    // Element k lies at base + 8k; for example, k = 3 gives base + 24.
    modelfiles::va_EnsureDescriptor(unsigned(cls), unsigned(index))->value = base + std::uint32_t(8 * k);
  }
};

// Counts log entries equal to s exactly, not entries that merely contain it.
int count(const std::vector<std::string>& log, const std::string& s) { return int(std::count(log.begin(), log.end(), s)); }

} // namespace

// Forty-one class-8 slots go as a batch of 40 and a batch of 1. With one "on" before each batch
// and "off", "on" after it, that gives 4 "on" and 2 "off". values[40] holding 2.5 shows the second
// batch was read.
TEST(ParamTransfer, FortyOneSlotsGoAsFortyAndOne) {
  Slots s(41);
  for (int i = 0; i < 41; ++i) s.add(8, i + 1, std::size_t(i));
  FakeTarget t;
  RecordingEngineServices rec;
  EngineServices* old = setEngineServices(&rec);
  EXPECT_EQ(prm_ReadAllFromTarget(vm(), t, {}), 41);
  setEngineServices(old);
  EXPECT_EQ(count(t.log, "on"), 4);   // on before each batch, off/on after it
  EXPECT_EQ(count(t.log, "off"), 2);
  EXPECT_EQ(s.values[40], 2.5);
  EXPECT_TRUE(rec.calls.empty());
}

// Index 13 is 8·1 + 5, so the name is B1.5. A read asks bit 5 of B1, while a write sets B1.5 as a
// whole.
TEST(ParamTransfer, BitIndexThirteenIsByteOneBitFive) {
  EXPECT_EQ(prm_SlotName(10, 13), "B1.5");
  Slots s(3);
  s.add(10, 13, 0);
  // The second slot, class 12, lands in element 1 next to the bit slot.
  s.add(12, 2, 1);  // a text of 30 characters is cut to the 18-byte field and the region
  FakeTarget t;
  prm_ReadAllFromTarget(vm(), t, {});
  EXPECT_EQ(count(t.log, "bit B1 5"), 1);
  EXPECT_EQ(s.values[0], 1.0);
  s.values[0] = 1.0;
  prm_WriteAllToTarget(vm(), t, {});
  EXPECT_EQ(count(t.log, "set B1.5 1"), 1);
}

// Each failure adds exactly one message: 50018 for the dead target, 50018 again when time stands,
// and 50021 for the refused write.
TEST(ParamTransfer, DeadServerStandingTimeAndRefusedWrites) {
  Slots s(2);
  s.add(8, 1, 0);
  s.add(9, 4, 1);
  RecordingEngineServices rec;
  EngineServices* old = setEngineServices(&rec);
  FakeTarget dead;
  dead.dead = true;
  EXPECT_EQ(prm_ReadAllFromTarget(vm(), dead, {}), 0);
  FakeTarget stands;
  stands.timeStands = true;  // reported, not waited for without end
  EXPECT_EQ(prm_ReadAllFromTarget(vm(), stands, {}), 0);
  FakeTarget w;
  w.refuse["PF1"] = "";
  // Only PF1 is refused; PW4 is accepted, so one write counts as refused. With onlineDisplayOn
  // set, communication ends switched back on.
  EXPECT_EQ(prm_WriteAllToTarget(vm(), w, {.confirm = {}, .redrawAll = {}, .notifyActiveWindow = {}, .projectChanged = {}, .onlineDisplayOn = true, .waitCursor = {}}), 1);
  EXPECT_EQ(w.log.back(), "on");
  int asked = 0;
  ParamTransferHooks refuse;
  // A No at confirm returns 0 refused and adds no message, as the final list of calls shows.
  refuse.confirm = [&](int id) { asked = id; return false; };
  EXPECT_EQ(prm_WriteAllToTarget(vm(), w, refuse), 0);
  EXPECT_EQ(asked, 40013);
  setEngineServices(old);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"msg 50018", "msg 50018", "msg 50021"}));
}

// Both commands ask first, with the usual cursor; the wait cursor shows
// only after a Yes and goes when the command ends, a failed one too.
TEST(ParamTransfer, TheWaitCursorFollowsTheAnswer) {
  Slots s(1);
  s.add(8, 1, 0);
  RecordingEngineServices rec;
  EngineServices* old = setEngineServices(&rec);
  // Four cases: read or write, each answered No or Yes.
  for (bool yes : {false, true})
    for (bool read : {false, true}) {
      SCOPED_TRACE(std::string(read ? "read" : "write") + (yes ? " yes" : " no"));
      std::vector<std::string> seen;
      ParamTransferHooks h;
      h.confirm = [&](int id) { seen.push_back("ask " + std::to_string(id)); return yes; };
      h.waitCursor = [&](bool on) { seen.push_back(on ? "wait" : "back"); };
      FakeTarget dead;
      dead.dead = true;
      // The dead target makes each confirmed command fail, which shows that "back" follows a
      // failure too.
      if (read) prm_ReadAllFromTarget(vm(), dead, h);
      else prm_WriteAllToTarget(vm(), dead, h);
      const std::string ask = read ? "ask 40012" : "ask 40013";
      const std::vector<std::string> expected =
          yes ? std::vector<std::string>{ask, "wait", "back"} : std::vector<std::string>{ask};
      EXPECT_EQ(seen, expected);
    }
  setEngineServices(old);
}

} // namespace engine::test

namespace engine::test {
namespace {

// A batch is read once TIME has changed three times after COMM went on: on a
// target whose time advances every second query (0, 1, 1, 2, 2, 3), the
// values are read after the sixth TIME query.
TEST(ParamTransfer, ReadWaitsForThreeChangesOfTime) {
  struct SlowTarget : FakeTarget {
    int calls = 0;
    bool getTime(std::uint32_t& v) override {
      log.push_back("TIME");
      v = std::uint32_t(++calls / 2);
      return true;
    }
  } target;
  Slots s(1);
  s.add(8, 1, 0);
  EXPECT_EQ(prm_ReadAllFromTarget(vm(), target, {}), 1);
  const auto get = std::find(target.log.begin(), target.log.end(), "get PF1");
  ASSERT_NE(get, target.log.end());
  // Counts only the TIME queries logged before the first value read.
  EXPECT_EQ(std::count(target.log.begin(), get, "TIME"), 6) << ::testing::PrintToString(target.log);
}

} // namespace
} // namespace engine::test

namespace engine::test {
namespace {

// A word or long value outside what its type holds is refused with a message
// that names it, and never converted: it is not written and counts as
// refused; values inside the ranges (a fraction cut off, a negative long as
// a read gives it back) are written.
TEST(ParamTransfer, ValuesOutsideTheirTypeAreRefusedNotConverted) {
  // Setters always succeed, so the range check alone decides what is refused, and values records
  // exactly what was converted.
  struct ValueTarget : FakeTarget {
    std::vector<std::string> values;
    bool setCard(const std::string& n, std::uint16_t v) override {
      values.push_back(n + "=" + std::to_string(v));
      return true;
    }
    bool setLongCard(const std::string& n, std::uint32_t v) override {
      values.push_back(n + "=" + std::to_string(v));
      return true;
    }
  };
  struct Row {
    int cls;
    double value;
    const char* written;  // null: refused
  };
  // Worked rows: 65535.9 is written as 65535 and -0.5 as 0, the fraction cut off. As a long, -3
  // goes as 4294967293, which is 2^32 − 3. 4294967296 and -2147483649 lie outside and are refused,
  // as are NaN, infinity and 1e300.
  const Row rows[] = {
      {9, -1.0, nullptr},          {9, 70000.0, nullptr},       {9, 65536.0, nullptr},
      {9, std::nan(""), nullptr},  {9, 65535.9, "PW1=65535"},   {9, -0.5, "PW1=0"},
      {9, 12.0, "PW1=12"},         {11, -3.0, "PL1=4294967293"}, {11, 4294967295.0, "PL1=4294967295"},
      {11, 4294967296.0, nullptr}, {11, -2147483649.0, nullptr}, {11, 1e300, nullptr},
      {11, -INFINITY, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.cls) + " " + std::to_string(r.value));
    Slots s(1);
    s.add(r.cls, 1, 0);
    // Class 9 is named PW and class 11 PL, each index 1.
    s.values[0] = r.value;
    RecordingEngineServices rec;
    EngineServices* old = setEngineServices(&rec);
    ValueTarget t;
    const int refused = prm_WriteAllToTarget(vm(), t, {});
    setEngineServices(old);
    if (r.written) {
      EXPECT_EQ(refused, 0);
      EXPECT_EQ(t.values, std::vector<std::string>{r.written});
      EXPECT_TRUE(rec.calls.empty());
    } else {
      EXPECT_EQ(refused, 1);
      EXPECT_TRUE(t.values.empty());
      ASSERT_EQ(rec.calls.size(), 1u);
      const std::string name = r.cls == 9 ? "PW1" : "PL1";
      // rfind from position 0 checks the message begins with this text; the value after the equals
      // sign is left unchecked.
      EXPECT_EQ(rec.calls[0].rfind("notice Zerlo Error!   The parameter " + name + " = ", 0), 0u) << rec.calls[0];
      EXPECT_NE(rec.calls[0].find("was not written"), std::string::npos);
    }
  }
}

} // namespace
} // namespace engine::test
