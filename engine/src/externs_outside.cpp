// The externs that reach outside the diagram: values of the running target
// through the server client, dialogs, message boxes and programs queued for
// the UI thread, window messages to other programs' endpoints, and bitmaps
// drawn into the worksheet.
#include "engine/externs.h"
#include "engine/paramxfer.h"
#include "engine/services.h"
#include "engine/vm.h"
#include "engine/workers.h"

#include "display/dib.h"
#include "display/gdi.h"
#include "platform/endpoint.h"
#include "platform/paths.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace engine {

namespace {

// The port every target-value extern talks through; while it is null the default kcTransferPort()
// is used, and xt_SetTargetPort swaps it.
ParamTransferPort* gPort = nullptr;
ParamTransferPort& port() { return gPort ? *gPort : kcTransferPort(); }

// Longest text the deferred externs copy (the auxiliary program's buffers
// hold 128 characters with the terminator).
constexpr std::size_t kHelperText = 127;
// Text parameters and the "Eingabe" text hold at most this many characters.
constexpr std::size_t kParamText = 40, kInputText = 47;
// Most values a vector or matrix dialog edits.
constexpr std::int16_t kMaxVector = 4096;
// How long a sent window message may take.
constexpr int kSendTimeoutMs = 2000;

// Each argument slot k is a 32-bit address stored at block + 4k, and every accessor reads or
// writes through that address, so real(0, 1) reads the REAL at slot(0) + 8. A read or write
// through a bad address may stop the VM, so callers check ok() before they use what they read.
struct X {
  Vm& vm;
  std::uint32_t block;
  std::uint32_t slot(unsigned k) {
    std::uint32_t a = 0;
    vm.rd(block + 4 * k, &a, 4);
    return a;
  }
  // e picks the e-th 8-byte element after the slot's address.
  double real(unsigned k, unsigned e = 0) { return vm.rdReal(slot(k) + 8 * e); }
  std::int16_t integer(unsigned k) { return vm.rdInt(slot(k)); }
  std::uint16_t word(unsigned k) { return vm.rdWord(slot(k)); }
  std::int32_t longValue(unsigned k) {
    std::int32_t v = 0;
    vm.rd(slot(k), &v, 4);
    return v;
  }
  void setReal(unsigned k, double v) { vm.wr(slot(k), &v, 8); }
  void setInt(unsigned k, std::int16_t v) { vm.wr(slot(k), &v, 2); }
  void setWord(unsigned k, std::uint16_t v) { vm.wr(slot(k), &v, 2); }
  void setLong(unsigned k, std::int32_t v) { vm.wr(slot(k), &v, 4); }
  // A text argument: at most max characters, never past its region.
  std::string text(unsigned k, std::size_t max = 255) {
    std::string s;
    const std::uint32_t a = slot(k);
    // An unmapped start address stops the VM through fail() and gives an empty text. After that,
    // the reads of single characters end quietly at the first byte that cannot be read, so a text
    // that runs off its region is cut there.
    if (!vm.space().translate(a, 1, false)) {
      vm.fail("extern text argument outside the mapped memory");
      return s;
    }
    for (std::size_t i = 0; i < max; ++i) {
      char c = 0;
      if (!vm.space().read(a + std::uint32_t(i), &c, 1) || c == 0) break;
      s.push_back(c);
    }
    return s;
  }
  // Writes a text into a buffer of 'size' bytes, cut to the region the
  // address lies in; always terminated, nothing when size < 1.
  void setText(unsigned k, const std::string& s, std::int32_t size) {
    if (size < 1) return;
    const std::uint32_t a = slot(k);
    const std::uint32_t base = vm.space().regionBase(a), len = vm.space().regionSize(a);
    if (len == 0) {
      vm.fail("extern text argument outside the mapped memory");
      return;
    }
    // Example: size 18, a region at 0x1000 of 0x20 bytes, and a = 0x1018 give room 8. Seven
    // characters and the terminator are written, not seventeen.
    const std::size_t room = std::min<std::size_t>(std::size_t(size), std::size_t(base) + len - a);
    std::string t = s.substr(0, room - 1);
    t.push_back('\0');
    vm.wr(a, t.data(), std::uint32_t(t.size()));
  }
  bool ok() const { return !vm.stopped(); }
};

// A whole number from a REAL; false when not finite or far out of range.
bool whole(double v, long& out) {
  // The 2e9 bound keeps the value inside 32-bit range. The conversion truncates toward zero (3.7
  // gives 3, -0.5 gives 0), so callers add 0.5 where they want rounding.
  if (!std::isfinite(v) || std::fabs(v) > 2e9) return false;
  out = long(v);
  return true;
}

std::string addressOf(X& x, unsigned k) {
  const double c = x.real(k, 0), i = x.real(k, 1);
  // Elements 0 and 1 of slot k are the class and the index. The text is empty when reading them
  // stopped the VM.
  return x.ok() ? va_AddressText0(c, i) : std::string();
}

// The operand of a parameter dialog: the address text and the address's
// class and index (whole numbers; anything else gives class 0, which has no
// name record).
DialogOperand operandOf(X& x, unsigned k) {
  DialogOperand op;
  op.title = addressOf(x, k);
  long c = 0, i = 0;
  // The class gets 0.5 added, so a stored 2.9999 counts as class 3. The index is truncated.
  if (x.ok() && whole(x.real(k, 0) + 0.5, c) && whole(x.real(k, 1), i) && c >= 0 && c <= 12 && i >= 0) {
    op.cls = int(c);
    op.index = i;
  }
  return op;
}

// ---- target values ----

void targetValue(X& x, int number) {
  // Reads or writes one value of the running target through the port, and reports 1 or 0 in a
  // status slot whose position depends on the number.
  ExternProgramState& st = externState();
  ParamTransferPort& p = port();
  // The 32-bit time is split into two words, the high half into slot 0 and the low half into slot
  // 1, so 0x00012345 gives 1 and 0x2345. The status in slot 2 is written even when the time could
  // not be read.
  if (number == 34) {
    std::uint32_t t = 0;
    const bool ok = p.getTime(t);
    if (ok) {
      x.setWord(0, std::uint16_t(t >> 16));
      x.setWord(1, std::uint16_t(t & 0xFFFF));
    }
    x.setInt(2, ok ? 1 : 0);
    return;
  }
  if (number >= 52 && number <= 55) {   // arrays: s0 class, s1 first index, s2 array, s3 count, s4 status
    const double cls = x.real(0), first = x.real(1);
    const std::int16_t count = x.integer(3);
    if (!x.ok() || count < 1) return;   // nothing sent, status unchanged
    // While offline nothing reaches the target: goOnlineAfterDownload is cleared and failure is
    // reported.
    if (!st.onlineMode) {
      st.goOnlineAfterDownload = false;
      x.setInt(4, 0);
      return;
    }
    long firstIndex = 0;
    if (!whole(first, firstIndex) || firstIndex < 0) {
      x.setInt(4, 0);
      return;
    }
    const std::uint32_t array = x.slot(2);
    // The first refused write ends the run of writes: a server that no
    // longer answers would otherwise be waited for once per element.
    bool ok = true;
    // Element i is read from array + 8i and goes to index firstIndex + i of the class. With first
    // 5 and count 3, indexes 5, 6 and 7 are written. Number 55 sends 16-bit values; 53 and 54 send
    // 32-bit unsigned values.
    for (std::int16_t i = 0; i < count && x.ok() && ok; ++i) {
      const double v = x.vm.rdReal(array + 8u * std::uint32_t(i));
      if (!x.ok()) return;
      const std::string name = va_AddressText0(cls, double(firstIndex + i));
      long n = 0;
      if (name.empty()) ok = false;
      else if (number == 52) ok = p.setReal(name, float(v));
      else if (number == 55) ok = whole(v, n) && p.setCard(name, std::uint16_t(n));
      else ok = whole(v, n) && p.setLongCard(name, std::uint32_t(n));
    }
    // The status is left untouched when the VM stopped during the run.
    if (x.ok()) x.setInt(4, ok ? 1 : 0);
    return;
  }

  const std::string name = addressOf(x, 0);
  if (!x.ok()) return;
  // Only these numbers send a value to the target, and only they clear goOnlineAfterDownload when
  // offline.
  const bool writer = (number >= 17 && number <= 22) || number == 46 || number == 65 || number == 66;
  // The status slot of each number.
  unsigned statusSlot = 2;
  // Number 9 reports in slot 1, numbers 12 and 80 in slot 3, and all others in slot 2.
  if (number == 9) statusSlot = 1;
  else if (number == 12 || number == 80) statusSlot = 3;
  if (!st.onlineMode || name.empty()) {
    if (writer && !st.onlineMode) st.goOnlineAfterDownload = false;
    x.setInt(statusSlot, 0);
    return;
  }
  bool ok = false;
  switch (number) {
  // No port call is made here; the result is just the kind3Window state.
  case 9: ok = st.kind3Window; break;
  case 10: {
    std::uint16_t v = 0;
    if ((ok = p.getCard(name, v))) x.setWord(1, v);
    break;
  }
  case 12: {
    long bit = 0;
    bool v = false;
    const double b = x.real(2);
    if (!x.ok() || !whole(b, bit) || bit < 0 || bit > 7) break;   // bits outside 0..7 are refused
    if ((ok = p.getBit(name, v, int(bit)))) x.setWord(1, v ? 1 : 0);
    break;
  }
  case 13: {
    float v = 0;
    if ((ok = p.getReal(name, v))) x.setReal(1, double(v));
    break;
  }
  case 14: case 63: {
    std::int32_t v = 0;
    if ((ok = p.getLong(name, v))) x.setLong(1, v);
    break;
  }
  case 15: {
    std::uint8_t v = 0;
    if ((ok = p.getByte(name, v))) x.setWord(1, v);   // stored zero-extended
    break;
  }
  case 17: case 18: ok = p.setCard(name, x.word(1)); break;
  case 19: {
    long bit = 0;
    // The bit number is element 3 of slot 0's array and the value is the integer in slot 1. The
    // bit is addressed by appending it to the name, so bit 3 gives name + ".3".
    const double b = x.real(0, 3);
    const std::int16_t v = x.integer(1);
    if (!x.ok() || !whole(b, bit) || bit < 0 || bit > 7) break;
    ok = p.setBool(name + "." + std::to_string(bit), v != 0);
    break;
  }
  case 20: ok = p.setReal(name, float(x.real(1))); break;
  // The 16-bit integer is sign-extended before it becomes unsigned, so -1 is sent as 0xFFFFFFFF.
  case 21: ok = p.setLongCard(name, std::uint32_t(std::int32_t(x.integer(1)))); break;
  case 22: {
    std::int8_t b = 0;
    // Only the first byte at slot 1 is read, as a signed value.
    x.vm.rd(x.slot(1), &b, 1);
    ok = x.ok() && p.setInt(name, b);
    break;
  }
  case 45: {
    std::string v;
    if ((ok = p.getName(name, v))) x.setText(1, v, 18);   // 17 characters and the terminator
    break;
  }
  case 46: {
    const std::string v = x.text(1);
    ok = x.ok() && p.setText(name, v);
    break;
  }
  case 65: case 66: {
    long n = 0;
    // Values that are not finite or lie beyond 2e9 are refused. A negative whole number wraps
    // around, so -1 is sent as 0xFFFFFFFF.
    ok = whole(x.real(1), n) && p.setLongCard(name, std::uint32_t(n));
    break;
  }
  case 80: {
    // The caller's buffer size is the integer in slot 2. setText writes nothing when that size is
    // below 1, but the status still reports whether the query succeeded.
    const std::int16_t size = x.integer(2);
    std::string answer;
    if ((ok = p.queryText(name, answer)) && x.ok()) x.setText(1, answer, size);
    break;
  }
  // Numbers not listed write no status at all.
  default: return;
  }
  if (x.ok()) x.setInt(statusSlot, ok ? 1 : 0);
}

// ---- deferred dialogs and programs ----

// An argument address kept for a later write: valid when it still lies in
// the same host memory when the call runs.
struct Kept {
  // The host pointer is taken when the extern runs. valid() translates the address again when the
  // queued call runs, so a region that was moved or unmapped in between makes every read and write
  // fail, and the call then writes nothing.
  std::uint32_t addr = 0;
  std::uint32_t len = 0;
  const std::uint8_t* host = nullptr;
  static Kept of(Vm& vm, std::uint32_t a, std::uint32_t len) {
    Kept k;
    k.addr = a;
    k.len = len;
    k.host = vm.space().translate(a, len, true);
    return k;
  }
  // The same host pointer is required, not just a mapped address; a Kept whose address did not map
  // at queue time never becomes valid.
  bool valid() const { return host && vm().space().translate(addr, len, true) == host; }
  // Reads and writes are also refused when they ask for more than len bytes.
  bool write(const void* p, std::uint32_t n) const { return valid() && n <= len && vm().space().write(addr, p, n); }
  bool read(void* p, std::uint32_t n) const { return valid() && n <= len && vm().space().read(addr, p, n); }
};

// A text kept by address (79): read when the call runs, never past its region.
struct KeptText {
  // The text is read when the queued call runs, up to 4096 characters, stopping at the terminator
  // or at the first unreadable byte. It is empty when the region has moved.
  std::uint32_t addr = 0;
  const std::uint8_t* host = nullptr;
  static KeptText of(Vm& vm, std::uint32_t a) { return {a, vm.space().translate(a, 1, false)}; }
  std::string read() const {
    std::string s;
    if (!host || vm().space().translate(addr, 1, false) != host) return s;
    for (std::uint32_t i = 0; i < 4096; ++i) {
      char c = 0;
      if (!vm().space().read(addr + i, &c, 1) || c == 0) break;
      s.push_back(c);
    }
    return s;
  }
};

// The room of a text buffer at a: at most max characters and the terminator, inside its region.
std::uint32_t textRoom(Vm& vm, std::uint32_t a, std::size_t max) {
  // Example: max 40 with a lying 10 bytes before the end of its region gives 10. An unmapped
  // address gives 0.
  const std::uint32_t base = vm.space().regionBase(a), len = vm.space().regionSize(a);
  if (len == 0) return 0;
  return std::uint32_t(std::min<std::size_t>(max + 1, std::size_t(base) + len - a));
}

// Copies at most len - 1 characters plus the terminator, and writes nothing when len is 0.
void writeText(const Kept& k, const std::string& s) {
  if (k.len < 1) return;
  std::string t = s.substr(0, k.len - 1);
  t.push_back('\0');
  k.write(t.data(), std::uint32_t(t.size()));
}

// The status is a 16-bit integer. Nothing is written when its address is no longer valid.
void setStatus(const Kept& status, bool ok) {
  const std::int16_t v = ok ? 1 : 0;
  status.write(&v, 2);
}

// Returns whether the services accepted the call; the callers here ignore it.
bool queue(std::function<void()> call) { return engineServices().queueDeferred(std::move(call)); }

// Names are compared without regard to case. The part before '|' is the class and the part after
// it is the title. "Helper|Main" matches class "helper", or title "main" when matching by title; a
// name without '|' can only match by class.
bool endpointClassMatches(const std::string& name, const std::string& cls, bool byTitle) {
  auto lower = [](std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string n = lower(name), want = lower(cls);
  const std::size_t bar = n.find('|');
  if (byTitle) return bar != std::string::npos && n.substr(bar + 1) == want;
  return (bar == std::string::npos ? n : n.substr(0, bar)) == want;
}

// The endpoint of a window found by class (or by title); "" when none.
std::string findWindow(const std::string& key, bool byTitle) {
  // The first live endpoint that matches wins.
  if (key.empty()) return {};
  for (const auto& [id, name] : plat::ipc::liveEndpoints())
    if (endpointClassMatches(name, key, byTitle)) return name;
  return {};
}

// The auxiliary program (extern 82, run on the UI thread).
void startHelper(const std::string& cls, const std::string& request, const std::string& commandLine) {
  // When a window of the class already exists, the request is sent to it as message text cut to
  // kMaxText. Otherwise the program is started with the request appended to its command line, and
  // whatever window of the class exists right afterwards is recorded; that is empty if none has
  // appeared yet.
  EngineServices& s = engineServices();
  const std::string found = findWindow(cls, false);
  if (!found.empty()) {
    plat::ipc::Message m;
    m.msg = kHelperRequestMessage;
    m.text = request.substr(0, plat::ipc::kMaxText);
    plat::ipc::send(found, m, kSendTimeoutMs);
    return;
  }
  if (!s.startProgram(commandLine + " " + request)) {
    s.showMessageWith(50059, commandLine);
    return;
  }
  s.setHelperWindow(findWindow(cls, false));
}

// Arguments are read now on the engine thread, but the dialog or program runs later through
// queue(). Results reach the diagram only through Kept addresses, which are checked again at that
// time. Status becomes 1 only after a confirmed dialog; a cancelled one leaves both value and
// status unchanged, except for number 88.
void deferred(X& x, int number) {
  ExternProgramState& st = externState();
  if (!xt_ThreadsEnabled()) return;              // the extern actions flag
  if (st.onlineMode && number != 79) return;     // only the message box runs while online
  Vm& vm = x.vm;
  switch (number) {
  case 29: case 30: case 31: case 32: case 44: {
    const DialogOperand title = operandOf(x, 0);
    const std::uint32_t valueAddr = x.slot(1);
    const Kept status = Kept::of(vm, x.slot(2), 2);
    if (!x.ok()) return;
    if (number == 44) {
      // The buffer is at most 41 bytes and never goes past its region. Its current contents, read
      // when the call runs, are the dialog's starting text; strnlen stops at the buffer's end when
      // there is no terminator.
      const Kept value = Kept::of(vm, valueAddr, textRoom(vm, valueAddr, kParamText));
      queue([title, value, status] {
        std::string t;
        if (!value.valid()) return;
        std::vector<char> buf(value.len, 0);
        value.read(buf.data(), value.len);
        t.assign(buf.data(), strnlen(buf.data(), buf.size()));
        if (!engineServices().dialogText(title, t)) return;
        writeText(value, t.substr(0, kParamText));
        setStatus(status, true);
      });
      return;
    }
    if (number == 31) {
      // Number 31 edits a 16-bit integer in place.
      const Kept value = Kept::of(vm, valueAddr, 2);
      queue([title, value, status] {
        std::int16_t v = 0;
        if (!value.read(&v, 2) || !engineServices().dialogInt(title, v)) return;
        value.write(&v, 2);
        setStatus(status, true);
      });
      return;
    }
    // Numbers 29, 30 and 32 edit an 8-byte REAL; 29 and 30 both use the real-number dialog below.
    const Kept value = Kept::of(vm, valueAddr, 8);
    if (number == 32) {
      long bit = 0;
      const double b = x.real(0, 3);
      if (!x.ok() || !whole(b, bit) || bit < 0 || bit > 7) return;   // bits outside 0..7 are refused
      const double v = x.real(1) != 0 ? 1.0 : 0.0;   // first made 0 or 1
      x.setReal(1, v);
      queue([title, value, status, bit] {
        double d = 0;
        if (!value.read(&d, 8)) return;
        bool on = d != 0;
        if (!engineServices().dialogBit(title, on, int(bit))) return;
        d = on ? 1.0 : 0.0;
        value.write(&d, 8);
        setStatus(status, true);
      });
      return;
    }
    queue([title, value, status] {
      double d = 0;
      if (!value.read(&d, 8) || !engineServices().dialogReal(title, d)) return;
      value.write(&d, 8);
      setStatus(status, true);
    });
    return;
  }
  case 49: {
    // The program starts on the UI thread. If it fails to start, message 50059 names the command.
    const std::string cmd = x.text(0);
    if (!x.ok()) return;
    queue([cmd] {
      if (!engineServices().startProgram(cmd)) engineServices().showMessageWith(50059, cmd);
    });
    return;
  }
  case 50: case 61: {
    const DialogOperand title = operandOf(x, 0);
    const std::int16_t count = x.integer(2);
    // The count must lie in 1..4096, and the array is taken as 8 * count bytes.
    if (!x.ok() || count < 1 || count > kMaxVector) return;
    const Kept values = Kept::of(vm, x.slot(1), 8u * std::uint32_t(count));
    const Kept status = Kept::of(vm, x.slot(3), 2);
    if (!values.host) return;   // the array does not lie in one region: refused
    const bool matrix = number == 61;
    queue([title, values, status, count, matrix] {
      std::vector<double> v(std::size_t(count), 0.0);
      if (!values.read(v.data(), values.len)) return;
      // A dialog that changed the vector's length is discarded without any write.
      if (!engineServices().dialogVector(title, v, matrix) || v.size() != std::size_t(count)) return;
      values.write(v.data(), values.len);
      setStatus(status, true);
    });
    return;
  }
  case 79: {
    // Both texts are read only when the box opens, so it shows what the memory holds then.
    const KeptText text = KeptText::of(vm, x.slot(0)), caption = KeptText::of(vm, x.slot(1));
    if (!x.ok()) return;
    queue([text, caption] { engineServices().messageBox(text.read(), caption.read()); });
    return;
  }
  case 82: {
    // Slot 0 is the command line, slot 1 the window class and slot 2 the request, each cut to 127
    // characters.
    const std::string cmd = x.text(0, kHelperText), cls = x.text(1, kHelperText), req = x.text(2, kHelperText);
    if (!x.ok()) return;
    queue([cmd, cls, req] { startHelper(cls, req, cmd); });
    return;
  }
  case 88: {
    // The starting text is read up to 4096 characters so its length can be tested. 48 characters
    // or more gives an empty starting text, and trailing spaces are removed, so "abc  " becomes
    // "abc".
    std::string text = x.text(0, 4096);
    const std::string prompt = x.text(1);
    const std::int16_t value = x.integer(2);
    const std::uint32_t textAddr = x.slot(0);
    const Kept status = Kept::of(vm, x.slot(3), 2);
    if (!x.ok()) return;
    setStatus(status, false);   // cleared first
    if (text.size() >= 48) text.clear();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    const Kept target = Kept::of(vm, textAddr, textRoom(vm, textAddr, kInputText));
    queue([text, prompt, value, target, status]() mutable {
      // On confirm up to 47 characters are written back. The status is written either way, so a
      // cancel leaves it 0.
      const bool ok = engineServices().dialogInput(prompt, text, value);
      if (ok) writeText(target, text.substr(0, kInputText));
      setStatus(status, ok);
    });
    return;
  }
  default: return;
  }
}

// ---- windows and messages ----

void windowMessage(X& x, int number) {
  // Number 37 only requests a redraw and reads no arguments.
  if (number == 37) {
    th_PostRedraw();
    return;
  }
  const std::string key = x.text(0);
  const std::uint16_t msg = x.word(1);
  if (!x.ok()) return;
  // Both find the window by class; wParam is the 16-bit integer in slot 2 and lParam the 32-bit
  // value in slot 3. Number 85 waits up to 2000 ms, puts the result in slot 4 (0 without an
  // answer) and sets slot 5 to 1 when a window was found. Number 86 posts without waiting, and
  // slot 4 only says whether a window was found.
  if (number == 85 || number == 86) {
    const std::int16_t w = x.integer(2);
    const std::int32_t l = x.longValue(3);
    if (!x.ok()) return;
    const std::string found = findWindow(key, false);
    plat::ipc::Message m;
    m.msg = msg;
    m.wParam = w;
    m.lParam = l;
    if (number == 85) {
      if (found.empty()) {
        x.setWord(5, 0);
        return;
      }
      const auto a = plat::ipc::send(found, m, kSendTimeoutMs);
      x.setLong(4, a ? std::int32_t(a->result) : 0);
      x.setWord(5, 1);
    } else {
      if (!found.empty()) plat::ipc::post(found, m);
      x.setLong(4, found.empty() ? 0 : 1);
    }
    return;
  }
  // 87 by class, 100 by title: the request as the message's text, the
  // answer's text back into s3.
  const std::string request = x.text(2, plat::ipc::kMaxText);
  const std::int16_t size = x.integer(4);
  if (!x.ok()) return;
  const std::string found = findWindow(key, number == 100);
  // A missing window or an unanswered message writes an empty text into the caller's buffer, whose
  // size is the integer in slot 4.
  std::string answer;
  if (!found.empty()) {
    plat::ipc::Message m;
    m.msg = msg;
    m.text = request;
    if (const auto a = plat::ipc::send(found, m, kSendTimeoutMs)) answer = a->text;
  }
  x.setText(3, answer, size);
}

// ---- bitmaps ----

struct ListedBitmap {
  // The id is the REAL handed back to the diagram. Ids start at 1 and go up by one per loaded
  // file, and 0 means no bitmap.
  double id;
  disp::DibHandle dib;
};
std::vector<ListedBitmap>& bitmaps() {
  static std::vector<ListedBitmap> list;
  return list;
}
double gNextBitmapId = 1;

// Looks the id up by exact comparison; ids not in the list give null.
disp::DibHandle listed(double id) {
  for (const ListedBitmap& b : bitmaps())
    if (b.id == id) return b.dib;
  return nullptr;
}

// The file along the library paths: the first path where it opens for reading.
std::string findPicture(const std::string& name) {
  // Paths are tried in the order dl_LibraryPaths gives them, empty entries are skipped, and a file
  // counts as found when it opens.
  if (name.empty()) return {};
  for (const std::string& dir : dl_LibraryPaths()) {
    if (dir.empty()) continue;
    const std::string path = plat::path::join(dir, name);
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
      std::fclose(f);
      return path;
    }
  }
  return {};
}

// Fills the rectangle with colour index 7, restores the old fill colour, then writes language
// string 101 ten units below the top. Coordinates are cut to 16 bits.
void placeholder(int x, int y, int w, int h) {
  const int old = disp::gdi_Attributes().fillColor;
  disp::gdi_SetFillColor(7);
  const disp::Pt16 pts[5] = {{std::int16_t(x), std::int16_t(y)},
                             {std::int16_t(x + w), std::int16_t(y)},
                             {std::int16_t(x + w), std::int16_t(y + h)},
                             {std::int16_t(x), std::int16_t(y + h)},
                             {std::int16_t(x), std::int16_t(y)}};
  disp::gdi_FillArea(5, pts);
  disp::gdi_SetFillColor(old);
  disp::gdi_Text(x, y + 10, engineServices().languageString(101));
}

// xt_RasterOp reads an operation's entry as an 8-bit truth table over pattern, source and
// destination bits. Operation 10 is the one drawn as a plain copy.
const std::uint8_t kRop3[15] = {0x00, 0x55, 0xC0, 0xBB, 0x33, 0x11, 0xF0, 0x5A,
                                0xFB, 0x88, 0xCC, 0x44, 0x66, 0xEE, 0xFF};
// The Windows codes of the operations, for devices that cannot be read back.
const std::uint32_t kRopCode[15] = {0x00000042, 0x00550009, 0x00C000CA, 0x00BB0226, 0x00330008,
                                    0x001100A6, 0x00F00021, 0x005A0049, 0x00FB0A09, 0x008800C6,
                                    0x00CC0020, 0x00440328, 0x00660046, 0x00EE0086, 0x00FF0062};

// Packs a colour as 0xRRGGBB.
std::uint32_t rgbOf(disp::Rgb c) { return std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b; }

// Draws a picture combined with the destination by a raster operation: the
// destination is read back and combined here, so every operation draws alike
// on every device that can be read.
void drawWithRop(disp::DibHandle dib, int x, int y, int w, int h, int op) {
  // Operations outside 0..14 fall back to 10, which is drawn directly as a plain copy.
  if (op < 0 || op > 14) op = 10;
  if (op == 10) {
    disp::drw_DrawDibB(dib, x, y, w, h, disp::kSrcCopy);
    return;
  }
  // The destination is read back only for a current window. Without one, or for an empty area, an
  // area above kDibDecodeCap pixels, an unknown picture size or a failed read-back, the device's
  // own raster code draws instead.
  disp::Device* dc = disp::gdi_CurrentWindow() ? disp::gdi_CurrentDevice() : nullptr;
  int sx = disp::gdi_ScaleX(x), sy = disp::gdi_ScaleY(y), sw = disp::gdi_ScaleX(w), sh = disp::gdi_ScaleY(h);
  int pw = 0, ph = 0;
  std::vector<std::uint32_t> dst;
  if (!dc || sw <= 0 || sh <= 0 || std::int64_t(sw) * sh > disp::kDibDecodeCap || !disp::dib_GetSize(dib, &pw, &ph) ||
      !dc->readPixels(sx, sy, sw, sh, dst) || dst.size() != std::size_t(sw) * std::size_t(sh)) {
    disp::drw_DrawDibB(dib, x, y, w, h, kRopCode[op]);
    return;
  }
  const std::vector<std::uint32_t> src = disp::dib_Pixels(dib);
  // When the pixel count does not match the picture's size, nothing is drawn.
  if (src.size() != std::size_t(pw) * std::size_t(ph)) return;
  // The pattern is the current fill colour.
  const std::uint32_t pattern = rgbOf(disp::gdi_ColorIndexToRgb(disp::gdi_Attributes().fillColor));
  std::vector<std::uint32_t> out(dst.size());
  for (int r = 0; r < sh; ++r) {
    // Nearest-neighbour scaling: destination row r takes source row r * ph / sh, so with ph 10 and
    // sh 20, row 7 takes source row 3. Columns are chosen the same way.
    const std::size_t srow = std::size_t(std::int64_t(r) * ph / sh) * std::size_t(pw);
    for (int c = 0; c < sw; ++c) {
      const std::uint32_t s = src[srow + std::size_t(std::int64_t(c) * pw / sw)];
      const std::size_t i = std::size_t(r) * std::size_t(sw) + std::size_t(c);
      out[i] = xt_RasterOp(op, pattern, s, dst[i]);
    }
  }
  // The pixels are already combined, so they are drawn as a plain copy.
  dc->drawBitmap(sx, sy, sw, sh, sw, sh, out.data(), disp::kSrcCopy, nullptr);
}

// The picture's position is the gate's position plus the offset, minus the origin. With gate X
// 100, ox 5 and originX 20, px is 85.
void bitmap(X& x, int number) {
  model::GateRecord* g = x.vm.currentGate();
  const std::int16_t ox = x.integer(0), oy = x.integer(1), w = x.integer(2), h = x.integer(3);
  const std::string file = x.text(4);
  if (!x.ok() || !g) return;
  const ExternProgramState& st = externState();
  const int px = g->X + ox - st.originX, py = g->Y + oy - st.originY;
  // Number 8 loads, draws and frees the file on every call; a file that cannot be found or loaded
  // draws the placeholder.
  if (number == 8) {
    disp::DibHandle dib = nullptr;
    if (disp::drw_InitDibModule()) {
      const std::string path = findPicture(file);
      dib = path.empty() ? nullptr : disp::drw_LoadDib(path);
      if (dib) {
        disp::drw_DrawDib(dib, px, py, w, h);
        disp::drw_FreeDib(dib);
        return;
      }
    }
    placeholder(px, py, w, h);
    return;
  }
  // The handle slot is 6 for 116, 8 for 121 and 11 for 122.
  const unsigned handleSlot = number == 116 ? 6 : number == 121 ? 8 : 11;
  const double handle = x.real(handleSlot);
  if (!x.ok()) return;
  disp::DibHandle dib = handle != 0 ? listed(handle) : nullptr;   // only handles listed here
  double id = dib ? handle : 0;
  // A zero handle loads the file and lists it under a new id, which is written back so later calls
  // reuse the loaded picture. An unknown nonzero handle is written back as 0, so the next call
  // loads the file.
  if (handle == 0) {
    const std::string path = findPicture(file);
    if (!path.empty() && (dib = disp::drw_LoadDib(path))) {
      id = gNextBitmapId++;
      bitmaps().push_back({id, dib});
    }
  }
  x.setReal(handleSlot, id);
  if (!dib) {
    placeholder(px, py, w, h);
    return;
  }
  // If the DIB module cannot start, nothing is drawn, but the listed bitmap and its handle stay.
  if (!disp::drw_InitDibModule()) return;
  auto byte = [&](unsigned k) {
    std::uint8_t b = 0;
    x.vm.rd(x.slot(k), &b, 1);
    return b;
  };
  // For 116 the operation is in slot 5; 121 draws with a key colour taken from the bytes at slots
  // 5..7; 122 recolours slots 5..7 into slots 8..10.
  if (number == 116) {
    const std::int16_t op = x.integer(5);
    if (x.ok()) drawWithRop(dib, px, py, w, h, op);
  } else if (number == 121) {
    const disp::Rgb key{byte(5), byte(6), byte(7)};
    if (x.ok()) disp::drw_DrawDibC(dib, px, py, w, h, key);
  } else {
    const disp::Rgb from{byte(5), byte(6), byte(7)}, to{byte(8), byte(9), byte(10)};
    if (x.ok()) disp::drw_DrawDibRecolored(dib, px, py, w, h, from, to);
  }
}

} // namespace

// Returns the previous port so a caller can restore it; null brings back the default.
ParamTransferPort* xt_SetTargetPort(ParamTransferPort* p) {
  ParamTransferPort* old = gPort;
  gPort = p;
  return old;
}

// Frees every listed DIB and empties the list; gNextBitmapId keeps counting.
void xt_FreeExternBitmaps() {
  for (ListedBitmap& b : bitmaps()) disp::drw_FreeDib(b.dib);
  bitmaps().clear();
}
std::size_t xt_ExternBitmapCount() { return bitmaps().size(); }

// Bit i of the code selects the combination whose pattern, source and destination bits equal bits
// 2, 1 and 0 of i; for example i = 6 adds p & s & ~d. The OR of the selected terms works on all
// bits at once, and the mask drops the top byte that the complements set.
std::uint32_t xt_RasterOp(int op, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  const std::uint8_t rop = kRop3[op >= 0 && op <= 14 ? op : 10];
  std::uint32_t out = 0;
  for (int i = 0; i < 8; ++i)
    if (rop & (1u << i)) out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return out & 0xFFFFFFu;
}

// Returns false only for numbers this file does not handle. Handled numbers return true even when
// the call was refused or failed.
bool xt_CallOutsideExtern(std::int32_t number, Vm& vm, std::uint32_t argBlock) {
  X x{vm, argBlock};
  switch (number) {
  case 9: case 10: case 12: case 13: case 14: case 15: case 17: case 18: case 19: case 20: case 21: case 22:
  case 34: case 45: case 46: case 52: case 53: case 54: case 55: case 63: case 65: case 66: case 80:
    targetValue(x, number);
    return true;
  case 29: case 30: case 31: case 32: case 44: case 49: case 50: case 61: case 79: case 82: case 88:
    deferred(x, number);
    return true;
  case 37: case 85: case 86: case 87: case 100:
    windowMessage(x, number);
    return true;
  case 8: case 116: case 121: case 122:
    bitmap(x, number);
    return true;
  default: return false;
  }
}

} // namespace engine
