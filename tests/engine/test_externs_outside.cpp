// The externs that reach outside the diagram: target values through a fake
// target, deferred dialogs and programs through a scripted shell, window
// messages to endpoints, bitmaps with raster operations.
#include "extern_args.h"
#include "harness.h"
#include "private_runtime_dir.h"

#include "engine/externs.h"
#include "engine/paramxfer.h"
#include "engine/services.h"
#include "engine/workers.h"

#include "display/dib.h"
#include "display/gdi.h"
#include "display/recording_device.h"
#include "platform/endpoint.h"

#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <unistd.h>

namespace engine::test {
namespace file_test_externs_outside {  // A namespace of this file's own: the test sources of a program are compiled together.

namespace {

// Fake target. Each getter logs "get", "byte" or "bit" with the address text and hands back a
// fixed value. Each setter logs "set", the address and the value as text. Every transfer returns
// !dead, so setting dead makes each one fail while it is still logged. commOn and commOff always
// succeed, and sleepMs returns at once so no test waits.
struct Target : ParamTransferPort {
  std::vector<std::string> log;
  bool dead = false;
  bool commOn() override { return true; }
  bool commOff() override { return true; }
  // The time is logged as "TIME" with no address; the extern-34 case expects its high half 2 and
  // low half 3 in words 0 and 1.
  bool getTime(std::uint32_t& v) override { v = 0x00020003; log.push_back("TIME"); return !dead; }
  bool query(const std::string&) override { return !dead; }
  bool getReal(const std::string& n, float& v) override { log.push_back("get " + n); v = 2.5f; return !dead; }
  bool getCard(const std::string& n, std::uint16_t& v) override { log.push_back("get " + n); v = 700; return !dead; }
  bool getByte(const std::string& n, std::uint8_t& v) override { log.push_back("byte " + n); v = 200; return !dead; }
  bool getBit(const std::string& n, bool& v, int bit) override {
    log.push_back("bit " + n + "." + std::to_string(bit));
    v = true;
    return !dead;
  }
  bool getLong(const std::string& n, std::int32_t& v) override { log.push_back("get " + n); v = -3; return !dead; }
  // Thirty characters are more than a 10-byte region holds, which lets the extern-45 case see the
  // cut.
  bool getName(const std::string& n, std::string& v) override { log.push_back("get " + n); v = std::string(30, 'z'); return !dead; }
  bool setReal(const std::string& n, float v) override { log.push_back("set " + n + " " + std::to_string(v)); return !dead; }
  bool setCard(const std::string& n, std::uint16_t v) override { log.push_back("set " + n + " " + std::to_string(v)); return !dead; }
  bool setBool(const std::string& n, bool v) override { log.push_back("set " + n + (v ? " 1" : " 0")); return !dead; }
  bool setLongCard(const std::string& n, std::uint32_t v) override { log.push_back("set " + n + " " + std::to_string(v)); return !dead; }
  bool setText(const std::string& n, const std::string& v) override { log.push_back("set " + n + " " + v); return !dead; }
  bool setInt(const std::string& n, std::int8_t v) override { log.push_back("set " + n + " " + std::to_string(v)); return !dead; }
  // The extern-80 case expects only "DW5" back from this "DW5=12" answer.
  bool queryText(const std::string& n, std::string& a) override { log.push_back("query " + n); a = "DW5=12"; return !dead; }
  void sleepMs(int) override {}
};

// Scope for the target externs: installs the fake as the port and sets online mode and
// kind3Window. The destructor undoes both and also clears goOnlineAfterDownload, which the offline
// test sets itself, so no later test inherits any of it.
struct Online {
  Target target;
  // Online(false) installs the target but stays offline, so a test can check that nothing reaches
  // it.
  explicit Online(bool on = true) {
    xt_SetTargetPort(&target);
    externState().onlineMode = on;
    externState().kind3Window = true;
  }
  ~Online() {
    xt_SetTargetPort(nullptr);
    externState().onlineMode = false;
    externState().kind3Window = false;
    externState().goOnlineAfterDownload = false;
  }
};

// The shell side: a deferred-call table of ten and scripted dialogs.
struct Shell : RecordingEngineServices {
  // Deferred calls wait here in order and run only in runQueued, so a test can inspect the
  // arguments before and after the dialog writes back.
  std::deque<std::function<void()>> queued;
  std::deque<std::string> answers;   // "" cancels; else the entered value as text
  // With ten calls waiting the request is refused with false; the full-table test counts 10 from
  // 12 requests.
  bool queueDeferred(std::function<void()> call) override {
    if (queued.size() >= 10) return false;
    queued.push_back(std::move(call));
    return true;
  }
  // Each call is moved out and popped before it runs, so calls it queues itself are appended and
  // also run in this same loop.
  void runQueued() {
    while (!queued.empty()) {
      auto f = std::move(queued.front());
      queued.pop_front();
      f();
    }
  }
  // Pops one scripted answer; false when none are left or the answer is empty (cancel). An empty
  // answer is consumed all the same.
  bool next(std::string& a) {
    if (answers.empty()) return false;
    a = answers.front();
    answers.pop_front();
    return !a.empty();
  }
  DialogOperand lastOperand;
  // Logs the title and the value the dialog was shown, before any answer, e.g. "real DW3
  // 1.500000". std::stod throws on a non-numeric answer, so scripts hold numbers only.
  bool dialogReal(const DialogOperand& t, double& v) override {
    lastOperand = t;
    calls.push_back("real " + t.title + " " + std::to_string(v));
    std::string a;
    if (!next(a)) return false;
    v = std::stod(a);
    return true;
  }
  // Unlike the real and bit dialogs, this one leaves lastOperand as it was.
  bool dialogInt(const DialogOperand& t, std::int16_t& v) override {
    calls.push_back("int " + t.title + " " + std::to_string(v));
    std::string a;
    if (!next(a)) return false;
    v = std::int16_t(std::stoi(a));
    return true;
  }
  // "1" sets the bit; any other non-empty answer clears it.
  bool dialogBit(const DialogOperand& t, bool& v, int bit) override {
    lastOperand = t;
    calls.push_back("bit " + t.title + " " + std::to_string(v) + " " + std::to_string(bit));
    std::string a;
    if (!next(a)) return false;
    v = a == "1";
    return true;
  }
  // next writes the answer straight into v, so a cancel leaves v empty as well as returning false.
  bool dialogText(const DialogOperand& t, std::string& v) override {
    calls.push_back("text " + t.title + " " + v);
    return next(v);
  }
  // One answer is added to every element: {1, 2, 3} with "10" becomes {11, 12, 13}. The log shows
  // the element count, not the values.
  bool dialogVector(const DialogOperand& t, std::vector<double>& v, bool matrix) override {
    calls.push_back(std::string(matrix ? "matrix " : "vector ") + t.title + " " + std::to_string(v.size()));
    std::string a;
    if (!next(a)) return false;
    for (double& d : v) d += std::stod(a);
    return true;
  }
  // The bracketed preset in the log lets a test see how the extern trimmed the text, e.g. "[abc]".
  bool dialogInput(const std::string& prompt, std::string& text, std::int16_t value) override {
    calls.push_back("input " + prompt + " [" + text + "] " + std::to_string(value));
    return next(text);
  }
};

// Installs the Shell as engine services, keeping the previous one, and enables threads. The
// destructor disables threads first and then restores the previous services.
struct ShellScope {
  Shell shell;
  EngineServices* prev;
  ShellScope() : prev(setEngineServices(&shell)) { xt_EnableThreads(); }
  ~ShellScope() {
    xt_DisableThreads();
    setEngineServices(prev);
  }
};

} // namespace

// Each row names an extern, the class and index that become address text, a bit, and the single
// line expected in the target's log. For example class 5, index 7 becomes "DW7", and class 2,
// index 3 becomes "byte E2".
TEST(TargetExterns, ReadsAndWritesByAddressText) {
  Harness h;
  // number selects the extern; cls, index and bit fill the first block of reals; log is the
  // target's one expected line.
  struct Row {
    int number;
    double cls, index, bit;
    const char* log;
  };
  // The last row shows a class of 9.4 acting as class 9, giving PW.
  const Row rows[] = {
      {10, 5, 7, 0, "get DW7"},    {13, 8, 2, 0, "get PF2"},       {14, 11, 4, 0, "get PL4"},
      {15, 2, 3, 0, "byte E2"},    {17, 9, 1, 0, "set PW1 9"},     {19, 5, 5, 3, "set DW5.3 1"},
      {21, 11, 2, 0, "set PL2 9"}, {65, 11, 2, 0, "set PL2 9"},    {46, 12, 3, 0, "set PT3 9"},
      {20, 8, 1, 0, "set PF1 9.000000"},
      // E and A name index - 1, also below 0: the target is asked for E-1.
      {15, 2, 0, 0, "byte E-1"},   {13, 9.4, 3, 0, "get PW3"},
  };
  // A fresh Online per row starts an empty log and resets the shared state afterwards.
  for (const Row& r : rows) {
    Online on;
    Args a;
    // The block: class, index, a third slot of 0, bit.
    a.reals({r.cls, r.index, 0, r.bit});
    // The value's type follows the extern: a real for 13, 20 and 65, a long for 14, a text region
    // of 20 for 46, otherwise a word. It is always 9, hence "9" in the set lines and "9.000000"
    // from std::to_string for the float.
    if (r.number == 13 || r.number == 20 || r.number == 65) a.real(9);
    else if (r.number == 14 || r.number == 63) a.longValue(0);
    else if (r.number == 46) a.text("9", 20);
    else a.integer(9);
    // The status starts at -1, so a 1 afterwards shows the extern wrote it.
    a.integer(-1);
    a.call(r.number);
    ASSERT_EQ(on.target.log.size(), 1u) << r.number;
    EXPECT_EQ(on.target.log[0], r.log) << r.number;
    EXPECT_EQ(std::int16_t(a.wordAt(2)), 1) << r.number;
    // Reads return the fake's fixed values: card 700, real 2.5, long -3, byte 200.
    if (r.number == 10) { EXPECT_EQ(a.wordAt(1), 700); }
    if (r.number == 13) { EXPECT_EQ(a.realAt(1), 2.5); }
    if (r.number == 14) { EXPECT_EQ(a.longAt(1), -3); }
    if (r.number == 15) { EXPECT_EQ(a.wordAt(1), 200); }
  }
}

// Offline, a read (10) leaves 1234 and status 0 and keeps goOnlineAfterDownload set, while a write
// (17) clears it. The empty log shows neither reached the target.
TEST(TargetExterns, OfflineLeavesTheValueAndClearsGoOnline) {
  Harness h;
  Online off(false);
  externState().goOnlineAfterDownload = true;
  Args r;
  r.reals({5, 7, 0, 0});
  r.integer(1234);
  r.integer(-1);
  r.call(10);
  EXPECT_EQ(r.wordAt(1), 1234);
  EXPECT_EQ(r.wordAt(2), 0);
  EXPECT_TRUE(externState().goOnlineAfterDownload);   // a reader keeps it
  Args w;
  w.reals({5, 7, 0, 0});
  w.integer(1);
  w.integer(-1);
  w.call(17);
  EXPECT_EQ(w.wordAt(2), 0);
  EXPECT_FALSE(externState().goOnlineAfterDownload);
  EXPECT_TRUE(off.target.log.empty());
}

TEST(TargetExterns, EmptyAddressFailedAnswerBitsTimeArraysAndQuery) {
  Harness h;
  Online on;
  {
    Args a;   // class 13 has no address text
    a.reals({13, 1, 0, 0});
    a.integer(5);
    a.integer(-1);
    a.call(10);
    EXPECT_EQ(a.wordAt(2), 0);
    // The value word keeps the 5 it was given.
    EXPECT_EQ(a.wordAt(1), 5);
  }
  {
    // Extern 12 with bit 8: the status in word 3 stays 0. With bit 5 it is accepted, and the
    // fake's true arrives as 1 in word 1.
    Args a;   // a bit outside 0..7 is refused
    a.reals({5, 1, 0, 0});
    a.integer(0);
    a.real(8);
    a.integer(-1);
    a.call(12);
    EXPECT_EQ(a.wordAt(3), 0);
    Args b;
    b.reals({10, 1, 0, 0});
    b.integer(0);
    b.real(5);
    b.integer(-1);
    b.call(12);
    EXPECT_EQ(b.wordAt(3), 1);
    EXPECT_EQ(b.wordAt(1), 1);
  }
  {
    // Extern 34 reads the target time.
    Args a;
    a.integer(0);
    a.integer(0);
    a.integer(-1);
    a.call(34);
    EXPECT_EQ(a.wordAt(0), 2);
    EXPECT_EQ(a.wordAt(1), 3);
    EXPECT_EQ(a.wordAt(2), 1);
  }
  // Cleared so that the array case counts only its own writes.
  on.target.log.clear();
  {
    Args a;   // count 0 sends nothing and leaves the status
    a.real(5);
    a.real(10);
    a.reals({1.5, 2.5, 3.5});
    a.integer(0);
    a.integer(-7);
    // Extern 52 with count 0: the status in word 4 keeps -7.
    a.call(52);
    EXPECT_TRUE(on.target.log.empty());
    EXPECT_EQ(std::int16_t(a.wordAt(4)), -7);
    // Class 9 from index 10 writes PW10, PW11 and PW12. The fractions are dropped: 1.5, 2.5 and
    // 3.5 arrive as 1, 2 and 3.
    Args b;
    b.real(9);
    b.real(10);
    b.reals({1.5, 2.5, 3.5});
    b.integer(3);
    b.integer(-7);
    b.call(55);
    EXPECT_EQ(on.target.log, (std::vector<std::string>{"set PW10 1", "set PW11 2", "set PW12 3"}));
    EXPECT_EQ(b.wordAt(4), 1);
    on.target.dead = true;   // no answer: the first failure ends the writes
    on.target.log.clear();
    // Extern 53 on the same arguments logs one line, since the first failed write stops the rest,
    // and sets status 0.
    b.call(53);
    EXPECT_EQ(on.target.log.size(), 1u);
    EXPECT_EQ(b.wordAt(4), 0);
    on.target.dead = false;
  }
  {
    // Thirty characters into 10 bytes give nine, one byte kept.
    Args a;   // the text read is cut to its region (a buffer of 10 bytes)
    a.reals({12, 2, 0, 0});
    a.text("", 10);
    a.integer(-1);
    a.call(45);
    EXPECT_EQ(a.textAt(1), std::string(9, 'z'));
    // Extern 80 puts the queried address in text 1 and status 1 in word 3.
    Args q;
    q.reals({5, 5, 0, 0});
    q.text("", 40);
    q.integer(4);
    q.integer(-1);
    q.call(80);
    EXPECT_EQ(q.textAt(1), "DW5");
    EXPECT_EQ(q.wordAt(3), 1);
  }
  // From here on every transfer fails.
  on.target.dead = true;
  {
    Args a;   // no answer: failure, never success
    a.reals({5, 7, 0, 0});
    a.integer(5);
    a.integer(-1);
    a.call(10);
    EXPECT_EQ(a.wordAt(2), 0);
    EXPECT_EQ(a.wordAt(1), 5);
  }
}

// Each dialog extern only queues a call. The scripted answer is written back into the arguments
// when runQueued runs it.
TEST(DeferredExterns, DialogsWriteBackWhenTheyRun) {
  Harness h;
  ShellScope s;
  Args a;
  a.reals({5, 3, 0, 0});
  a.real(1.5);
  a.integer(0);
  a.call(29);
  ASSERT_EQ(s.shell.queued.size(), 1u);
  EXPECT_EQ(a.realAt(1), 1.5);   // nothing before the call runs
  s.shell.answers = {"4.25"};
  s.shell.runQueued();
  EXPECT_EQ(a.realAt(1), 4.25);
  EXPECT_EQ(a.wordAt(2), 1);
  // Class 5, index 3 gives the title DW3, shown with the old value.
  EXPECT_EQ(s.shell.calls.back(), "real DW3 1.500000");

  Args b;   // bit: the value made 0 or 1 first, the bit of element 3 passed
  b.reals({1, 4, 0, 6});
  b.real(7);
  b.integer(0);
  b.call(32);
  // Already 1.0 before the dialog has run: 7 was made 0 or 1 when the extern was called.
  EXPECT_EQ(b.realAt(1), 1.0);
  s.shell.answers = {""};   // Cancel: nothing written
  s.shell.runQueued();
  EXPECT_EQ(b.wordAt(2), 0);
  // Class 1, index 4 gives the title M4; the bit 6 comes from element 3.
  EXPECT_EQ(s.shell.calls.back(), "bit M4 1 6");

  Args e;   // an input: the title counts from 0, the operand keeps the block's class and index
  e.reals({2, 5, 0, 3});
  e.real(0);
  e.integer(0);
  e.call(32);
  s.shell.answers = {"1"};
  s.shell.runQueued();
  EXPECT_EQ(e.realAt(1), 1.0);
  // The title E4 is the index 5 counted from 0; the operand still carries class 2 and index 5.
  EXPECT_EQ(s.shell.calls.back(), "bit E4 0 3");
  EXPECT_EQ(s.shell.lastOperand.cls, 2);
  EXPECT_EQ(s.shell.lastOperand.index, 5);

  Args v;   // vector of three, each raised by the answer
  v.reals({5, 1, 0, 0});
  v.reals({1, 2, 3});
  v.integer(3);
  v.integer(0);
  v.call(61);
  s.shell.answers = {"10"};
  s.shell.runQueued();
  // Extern 61 asks for the matrix form; the third element is 3 + 10 = 13.
  EXPECT_EQ(v.realAt(1, 2), 13.0);
  EXPECT_EQ(v.wordAt(3), 1);
  EXPECT_EQ(s.shell.calls.back(), "matrix DW1 3");

  Args t;   // text parameter: at most 40 characters written
  t.reals({12, 1, 0, 0});
  t.text("old", 60);
  t.integer(0);
  t.call(44);
  s.shell.answers = {std::string(55, 'q')};
  s.shell.runQueued();
  // 55 answer characters into a 60-byte region leave 40.
  EXPECT_EQ(t.textAt(1), std::string(40, 'q'));
}

TEST(DeferredExterns, FullTableFlagOnlineAndUnmappedArgumentsDropTheCall) {
  Harness h;
  ShellScope s;
  // Twelve requests, each with its own Args that is destroyed at the end of its turn; only ten fit
  // in the table.
  for (int i = 0; i < 12; ++i) {
    Args a;
    a.reals({5, 3, 0, 0});
    a.real(1);
    a.integer(0);
    a.call(29);
  }
  EXPECT_EQ(s.shell.queued.size(), 10u);   // a full table drops the request
  s.shell.answers.assign(10, "2");
  s.shell.runQueued();   // their arguments are gone: nothing is written, nothing breaks
  EXPECT_EQ(s.shell.calls.size(), 0u);

  // With threads disabled, extern 29 queues nothing.
  xt_DisableThreads();
  Args off;
  off.reals({5, 3, 0, 0});
  off.real(1);
  off.integer(0);
  off.call(29);
  EXPECT_TRUE(s.shell.queued.empty());
  xt_EnableThreads();
  externState().onlineMode = true;
  off.call(29);
  EXPECT_TRUE(s.shell.queued.empty());   // dialogs wait while online
  // Extern 79, message box: the first text is the message, the second the caption.
  Args box;
  box.text("hello");
  box.text("caption");
  box.call(79);
  externState().onlineMode = false;
  ASSERT_EQ(s.shell.queued.size(), 1u);   // the message box does not
  std::memcpy(box.bytes(0).data(), "later", 5);   // read when it runs
  s.shell.runQueued();
  EXPECT_EQ(s.shell.calls.back(), "box caption later");
}

// Extern 88 takes the preset text (region 48), the prompt, a value and a status. The answer
// replaces text 0.
TEST(DeferredExterns, InputDialogProgramsAndTheirFailures) {
  Harness h;
  ShellScope s;
  Args a;
  a.text("abc   ", 48);
  a.text("Name?");
  a.integer(42);
  a.integer(1);
  a.call(88);
  EXPECT_EQ(a.wordAt(3), 0);   // cleared first
  s.shell.answers = {"xyz"};
  s.shell.runQueued();
  // The trailing spaces of "abc   " are trimmed before the dialog shows it.
  EXPECT_EQ(s.shell.calls.back(), "input Name? [abc] 42");
  EXPECT_EQ(a.textAt(0), "xyz");
  EXPECT_EQ(a.wordAt(3), 1);
  Args longText;   // 48 characters or more start empty
  longText.text(std::string(50, 'w'));
  longText.text("P");
  longText.integer(0);
  longText.integer(0);
  longText.call(88);
  s.shell.answers = {""};
  s.shell.runQueued();
  EXPECT_EQ(s.shell.calls.back(), "input P [] 0");
  EXPECT_EQ(longText.wordAt(3), 0);

  // With startAnswer false, extern 49's program run ends in message 50059 naming the command line.
  s.shell.startAnswer = false;
  Args p;
  p.text("noprog -x");
  p.call(49);
  s.shell.runQueued();
  EXPECT_EQ(s.shell.calls.back(), "msg 50059 noprog -x");
}

// The handler answers 77 with wParam + lParam and counts each 78. For 79 and the helper request
// message it records the text and answers "answer to " plus that text. posted is atomic and
// requests sits under mu because the test reads them while the endpoint is open.
TEST(WindowExterns, MessagesAndAtomsReachEndpointsByClassOrTitle) {
  Harness h;
  ShellScope s;
  std::atomic<int> posted{0};
  std::mutex mu;
  std::vector<std::string> requests;
  // The process id keeps the class name apart from other test processes.
  const std::string cls = "ZxTest" + std::to_string(::getpid());
  auto ep = plat::ipc::Endpoint::create(plat::ipc::endpointName(cls, "Helper Window"), [&](const plat::ipc::Message& m) {
    plat::ipc::Answer a;
    if (m.msg == 77) a.result = m.wParam + m.lParam;
    if (m.msg == 78) ++posted;
    if (m.msg == 79 || m.msg == kHelperRequestMessage) {
      std::lock_guard g(mu);
      requests.push_back(std::to_string(m.msg) + " " + m.text);
      a.text = "answer to " + m.text;
    }
    return a;
  });
  ASSERT_TRUE(ep);
  {
    // Extern 85 sends 77 by class with 5 and 100000; the 100005 result lands in long 4 and status
    // 1 in word 5.
    Args a;
    a.text(cls);
    a.integer(77);
    a.integer(5);
    a.longValue(100000);
    a.longValue(0);
    a.integer(0);
    a.call(85);
    EXPECT_EQ(a.wordAt(5), 1);
    EXPECT_EQ(a.longAt(4), 100005);
    // An unknown class gives status 0.
    Args none;
    none.text("NoSuchClass");
    none.integer(77);
    none.integer(5);
    none.longValue(1);
    none.longValue(-9);
    none.integer(9);
    none.call(85);
    EXPECT_EQ(none.wordAt(5), 0);
  }
  {
    // Extern 86 posts 78 and reports 1 in long 4; the handler's count is checked after close.
    Args a;
    a.text(cls);
    a.integer(78);
    a.integer(0);
    a.longValue(0);
    a.longValue(0);
    a.call(86);
    EXPECT_EQ(a.longAt(4), 1);
  }
  // Extern 87 finds the endpoint by class and 100 by title; the lower-case title still matches
  // "Helper Window". The answer is cut by the size 12 to 11 characters.
  for (int number : {87, 100}) {
    Args a;
    a.text(number == 87 ? cls : "helper window");
    a.integer(79);
    a.text("ping");
    a.text("", 64);
    a.integer(12);
    a.call(number);
    EXPECT_EQ(a.textAt(3), "answer to p") << number;   // at most size - 1 characters
  }
  {
    // No window: the stale text is cleared to empty.
    Args none;
    none.text("Nobody");
    none.integer(79);
    none.text("ping");
    none.text("stale", 64);
    none.integer(12);
    none.call(100);
    EXPECT_EQ(none.textAt(3), "");
  }
  // 82: the helper's window exists: the request is sent, nothing started.
  Args helper;
  // The program, the window class to look for, and the request text.
  helper.text("helperprog");
  helper.text(cls);
  helper.text("open page");
  helper.call(82);
  // Runs any deferred part of extern 82 before the checks.
  s.shell.runQueued();
  {
    std::lock_guard g(mu);
    ASSERT_FALSE(requests.empty());
    // The number is the helper request message: the handler records only 79 and that message.
    EXPECT_EQ(requests.back(), "3024 open page");
  }
  // No shell call starts with "start": with the window there, no program was launched.
  for (const std::string& c : s.shell.calls) EXPECT_EQ(c.rfind("start", 0), std::string::npos) << c;
  ep->close();
  // Waits up to 100 × 10 ms for the posted 78 to be counted.
  for (int i = 0; i < 100 && posted == 0; ++i) usleep(10000);
  EXPECT_EQ(posted.load(), 1);
  // No window: the program is started with the request; refused: 50059.
  s.shell.startAnswer = false;
  helper.call(82);
  s.shell.runQueued();
  ASSERT_GE(s.shell.calls.size(), 2u);
  EXPECT_EQ(s.shell.calls[s.shell.calls.size() - 2], "start helperprog open page");
  EXPECT_EQ(s.shell.calls.back(), "msg 50059 helperprog");
}

// ---- bitmaps ----

namespace {

// A device with pixels: drawBitmap stores what it is given into the table.
struct PixelDevice : disp::RecordingDevice {
  // A 4 × 4 table of 0xRRGGBB pixels. drawBitmap records the call through the base, then stores
  // only unscaled SRCCOPY blits. Any result other than a plain copy must therefore reach it
  // already combined with the pixels read back.
  int w = 4, h = 4;
  std::vector<std::uint32_t> px = std::vector<std::uint32_t>(16, 0);
  bool readPixels(int x, int y, int rw, int rh, std::vector<std::uint32_t>& out) override {
    // Points outside the table read as white.
    out.assign(std::size_t(rw) * std::size_t(rh), 0xFFFFFF);
    for (int r = 0; r < rh; ++r)
      for (int c = 0; c < rw; ++c)
        if (x + c >= 0 && x + c < w && y + r >= 0 && y + r < h) out[std::size_t(r * rw + c)] = px[std::size_t((y + r) * w + x + c)];
    return true;
  }
  void drawBitmap(int x, int y, int bw, int bh, int sw, int sh, const std::uint32_t* p, std::uint32_t rop,
                  const disp::Rgb* t) override {
    disp::RecordingDevice::drawBitmap(x, y, bw, bh, sw, sh, p, rop, t);
    if (bw != sw || bh != sh || rop != disp::kSrcCopy) return;
    for (int r = 0; r < bh; ++r)
      for (int c = 0; c < bw; ++c)
        if (x + c >= 0 && x + c < w && y + r >= 0 && y + r < h) px[std::size_t((y + r) * w + x + c)] = p[r * bw + c];
  }
};
// Hands out the same device for painting and for a DC; nothing is released.
struct Win : disp::DrawWindow {
  disp::Device* d = nullptr;
  disp::Device* beginPaint() override { return d; }
  void endPaint() override {}
  disp::Device* getDc() override { return d; }
  void releaseDc() override {}
};

// A 24-bit picture of 2 x 1 pixels.
std::vector<std::uint8_t> picture(std::uint32_t left, std::uint32_t right) {
  // The file header gives an unset size and a pixel offset of 54 = 14 + 40. The info header gives
  // size 40, width 2, height 1, one plane and 24 bits, with every other field 0.
  std::vector<std::uint8_t> b{'B', 'M'};
  // Writes v low byte first, so a 0xRRGGBB value lands as blue, green, red.
  auto put = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
  };
  put(0, 4); put(0, 4); put(54, 4);
  put(40, 4); put(2, 4); put(1, 4); put(1, 2); put(24, 2);
  put(0, 4); put(0, 4); put(0, 4); put(0, 4); put(0, 4); put(0, 4);
  for (std::uint32_t c : {left, right}) put(c, 3);   // blue, green, red
  put(0, 2);                                         // row padding to 4 bytes
  return b;
}

// Resets the GDI, makes dev current through win, and writes the picture only into dir/b. A library
// path list of a then b means it is found by searching past a. The destructor frees the bitmaps,
// clears the hooks, detaches the device and removes the directory.
struct BitmapScene {
  PixelDevice dev;
  Win win;
  std::string dir;
  BitmapScene() {
    disp::gdi_ResetAll();
    win.d = &dev;
    disp::gdi_SetCurrent(&dev, &win);
    dir = ::testing::TempDir() + "/xtbmp_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir + "/a");
    std::filesystem::create_directories(dir + "/b");
    const auto bytes = picture(0x00FF00, 0x123456);
    std::ofstream(dir + "/b/pic.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                              std::streamsize(bytes.size()));
    WorkerHooks hooks;
    const std::string d = dir;
    // The lambda holds its own copy of the path.
    hooks.libraryPaths = [d] { return std::vector<std::string>{d + "/a", d + "/b"}; };
    th_SetHooks(hooks);
  }
  ~BitmapScene() {
    xt_FreeExternBitmaps();
    th_SetHooks({});
    disp::gdi_SetCurrent(nullptr, nullptr);
    std::filesystem::remove_all(dir);
  }
};

} // namespace

TEST(BitmapExterns, EveryRasterOperationAgainstAPixelTable) {
  // Per byte, P, S and D are F0, CC and AA, so each operation yields a distinct value. For example
  // op 7 gives P ^ D = 5A, and op 8 gives P | ~S | D = FB.
  const std::uint32_t P = 0xF0F0F0, S = 0xCCCCCC, D = 0xAAAAAA;
  const std::uint32_t expect[15] = {0x000000, 0x555555, 0xC0C0C0, 0xBBBBBB, 0x333333, 0x111111, 0xF0F0F0, 0x5A5A5A,
                                    0xFBFBFB, 0x888888, 0xCCCCCC, 0x444444, 0x666666, 0xEEEEEE, 0xFFFFFF};
  for (int op = 0; op < 15; ++op) EXPECT_EQ(xt_RasterOp(op, P, S, D), expect[op]) << op;
  EXPECT_EQ(xt_RasterOp(15, P, S, D), S);   // outside 0..14: copied
  EXPECT_EQ(xt_RasterOp(-1, P, S, D), S);
}

// The step calls extern 116 with offset, width, height and file name, the operation from input 0
// and the handle in output 0. With the gate at (1, 2) the two pixels land at row 2, columns 1 and
// 2.
TEST(BitmapExterns, DrawnFromTheLibraryPathsCombinedAndKeptByHandle) {
  Harness h;
  BitmapScene scene;
  scene.dev.px.assign(16, 0x0F0F0F);
  h.gate.X = 1;
  h.gate.Y = 2;
  ASSERT_TRUE(h.loadStep("call x1:116\naddrof frame:0, const:ox\naddrof frame:4, const:oy\naddrof frame:8, const:w\n"
                         "addrof frame:12, const:h\naddrof frame:16, const:f\naddrof frame:20, in:0\n"
                         "addrof frame:24, out:0\nstop\nend",
                         "ox: int 0\noy: int 0\nw: int 2\nh: int 1\nf: text \"pic.bmp\""));
  h.setInWord(0, 12);   // SRCINVERT
  EXPECT_EQ(h.runStep(), 0) << vm().lastError();
  // The handle is left in output 0 and used on the next run.
  const double handle = h.out[0];
  EXPECT_GT(handle, 0);
  EXPECT_EQ(xt_ExternBitmapCount(), 1u);
  EXPECT_EQ(scene.dev.px[2 * 4 + 1], 0x00FF00u ^ 0x0F0F0Fu);
  EXPECT_EQ(scene.dev.px[2 * 4 + 2], 0x123456u ^ 0x0F0F0Fu);
  EXPECT_EQ(scene.dev.px[2 * 4 + 0], 0x0F0F0Fu);   // outside the box: unchanged
  // Called again with its handle: drawn without the file.
  std::filesystem::remove(scene.dir + "/b/pic.bmp");
  h.setInWord(0, 1);   // DSTINVERT
  EXPECT_EQ(h.runStep(), 0);
  EXPECT_EQ(h.out[0], handle);
  // DSTINVERT inverts what the first run left: 0xFFFFFF ^ (0x00FF00 ^ 0x0F0F0F).
  EXPECT_EQ(scene.dev.px[2 * 4 + 1], 0xFFFFFFu ^ 0x00FF00u ^ 0x0F0F0Fu);
  EXPECT_EQ(xt_ExternBitmapCount(), 1u);
  // A handle not listed here is refused: the placeholder, and the handle cleared.
  h.out[0] = 99;
  scene.dev.clear();
  EXPECT_EQ(h.runStep(), 0);
  EXPECT_EQ(h.out[0], 0);
  EXPECT_FALSE(scene.dev.withPrefix("polygon").empty());
  ASSERT_FALSE(scene.dev.withPrefix("text").empty());
  EXPECT_NE(scene.dev.withPrefix("text")[0].find("Bitmap not found"), std::string::npos);
  xt_FreeExternBitmaps();
  EXPECT_EQ(xt_ExternBitmapCount(), 0u);
}

// Each of the fifteen operations through the extern onto a pixel table, with
// the fill colour as the pattern.
TEST(BitmapExterns, EveryOperationReachesThePixels) {
  // Same step as above, but the gate stays at its origin, so the left pixel is px[0].
  Harness h;
  BitmapScene scene;
  ASSERT_TRUE(h.loadStep("call x1:116\naddrof frame:0, const:ox\naddrof frame:4, const:oy\naddrof frame:8, const:w\n"
                         "addrof frame:12, const:h\naddrof frame:16, const:f\naddrof frame:20, in:0\n"
                         "addrof frame:24, out:0\nstop\nend",
                         "ox: int 0\noy: int 0\nw: int 2\nh: int 1\nf: text \"pic.bmp\""));
  // Fill colour index 4 is the pattern P, packed as 0xRRGGBB.
  disp::gdi_SetFillColor(4);
  const disp::Rgb fill = disp::gdi_ColorIndexToRgb(4);
  const std::uint32_t P = std::uint32_t(fill.r) << 16 | std::uint32_t(fill.g) << 8 | fill.b;
  const std::uint32_t S = 0x00FF00, D = 0x5A3C96;   // S: the picture's left pixel
  const std::uint32_t M = 0xFFFFFF;
  // The table mirrors each operation's formula; the & M drops the top byte that ~ sets.
  const std::uint32_t expect[15] = {0,           ~D & M,       P & S,     (~S | D) & M, ~S & M,
                                    ~(S | D) & M, P,           P ^ D,     (P | ~S | D) & M, S & D,
                                    S,           S & ~D & M,   S ^ D,     S | D,        M};
  for (int op = 0; op < 15; ++op) {
    // Every operation starts from the same destination.
    scene.dev.px.assign(16, D);
    h.setInWord(0, std::uint16_t(op));
    EXPECT_EQ(h.runStep(), 0) << vm().lastError();
    EXPECT_EQ(scene.dev.px[0], expect[op]) << "operation " << op;   // the picture's left pixel
    EXPECT_EQ(scene.dev.px[4], D) << "operation " << op;   // below the box: unchanged
  }
  EXPECT_EQ(xt_ExternBitmapCount(), 1u);   // loaded once, drawn by its handle since
}

// Extern 8 draws the file at offset (10, 20) with size 30 × 40. A missing file gives one polygon
// with corners (10, 20) and (10 + 30, 20 + 40) = (40, 60), plus one caption.
TEST(BitmapExterns, AMissingFileDrawsThePlaceholder) {
  Harness h;
  BitmapScene scene;
  ASSERT_TRUE(h.loadStep("call x1:8\naddrof frame:0, const:ox\naddrof frame:4, const:oy\naddrof frame:8, const:w\n"
                         "addrof frame:12, const:h\naddrof frame:16, const:f\nstop\nend",
                         "ox: int 10\noy: int 20\nw: int 30\nh: int 40\nf: text \"none.bmp\""));
  EXPECT_EQ(h.runStep(), 0) << vm().lastError();
  const auto polys = scene.dev.withPrefix("polygon");
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_NE(polys[0].find("10,20"), std::string::npos) << polys[0];
  EXPECT_NE(polys[0].find("40,60"), std::string::npos) << polys[0];
  const auto texts = scene.dev.withPrefix("text");
  ASSERT_EQ(texts.size(), 1u);
  // The caption at x, y + 10 (the drawing layer places it by its text height).
  EXPECT_EQ(texts[0].rfind("text 10,", 0), 0u) << texts[0];
  EXPECT_NE(texts[0].find("Bitmap not found"), std::string::npos) << texts[0];
  // On a scrolled sheet the picture is placed by the view's origin: gate
  // position + offset - origin.
  scene.dev.clear();
  // Origin (4, 15): the corners move to (10 - 4, 20 - 15) = (6, 5) and (36, 45).
  externState().originX = 4;
  externState().originY = 15;
  EXPECT_EQ(h.runStep(), 0) << vm().lastError();
  // Reset so that later tests draw unscrolled.
  externState().originX = externState().originY = 0;
  const auto moved = scene.dev.withPrefix("polygon");
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_NE(moved[0].find("6,5"), std::string::npos) << moved[0];
  EXPECT_NE(moved[0].find("36,45"), std::string::npos) << moved[0];
}

}  // namespace file_test_externs_outside
} // namespace engine::test
