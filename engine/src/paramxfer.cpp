// Parameter transfer with the target over the server client.
#include "engine/paramxfer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/externs.h"
#include "engine/services.h"
#include "engine/vm.h"
#include "model/instances.h"
#include "modelfiles/operands.h"
#include "platform/numtext.h"
#include "srvclient/kc.h"

namespace engine {
namespace {

constexpr int kFirstClass = 8, kLastClass = 12;
constexpr std::size_t kTextSize = 18;
// TIME must advance within this many queries (100 ms apart): a target that
// stands still is reported instead of waited for without end.
constexpr int kTimeQueries = 50;
constexpr int kTimeChanges = 3;

struct Entry { int cls; int index; std::uint32_t addr; };

std::vector<Entry> slots() {
  std::vector<Entry> out;
  for (int cls = kFirstClass; cls <= kLastClass; ++cls)
    for (unsigned i = 1; i < modelfiles::kAddressSlots; ++i)
      if (modelfiles::va_Used(unsigned(cls), i))
        if (const modelfiles::IoDescriptor* d = modelfiles::va_Descriptor(unsigned(cls), i); d && d->value)
          out.push_back({cls, int(i), d->value});
  return out;
}

bool storeReal(Vm& vm, std::uint32_t a, double v) { return vm.space().write(a, &v, 8); }
bool loadReal(Vm& vm, std::uint32_t a, double& v) { return vm.space().read(a, &v, 8); }

// Writes a text at a, at most kTextSize bytes and never past the region.
void storeText(Vm& vm, std::uint32_t a, const std::string& s) {
  for (std::size_t i = 0; i < kTextSize; ++i) {
    const char c = i < s.size() && i + 1 < kTextSize ? s[i] : 0;
    if (!vm.space().write(a + std::uint32_t(i), &c, 1) || c == 0) return;
  }
}
std::string loadText(Vm& vm, std::uint32_t a) {
  std::string s;
  for (std::size_t i = 0; i + 1 < kTextSize; ++i) {
    char c = 0;
    if (!vm.space().read(a + std::uint32_t(i), &c, 1) || c == 0) break;
    s += c;
  }
  return s;
}

bool readEntry(Vm& vm, ParamTransferPort& p, const Entry& e) {
  const std::string name = prm_SlotName(e.cls, e.index);
  switch (e.cls) {
  case 8: { float v; if (!p.getReal(name, v)) return false; storeReal(vm, e.addr, v); return true; }
  case 9: { std::uint16_t v; if (!p.getCard(name, v)) return false; storeReal(vm, e.addr, v); return true; }
  case 10: {
    bool v;
    if (!p.getBit(name.substr(0, name.find('.')), v, e.index % 8)) return false;
    storeReal(vm, e.addr, v ? 1.0 : 0.0);
    return true;
  }
  case 11: { std::int32_t v; if (!p.getLong(name, v)) return false; storeReal(vm, e.addr, v); return true; }
  default: { std::string v; if (!p.getName(name, v)) return false; storeText(vm, e.addr, v); return true; }
  }
}

// One batch; false on the first failure (50018 shown).
bool readBatch(Vm& vm, ParamTransferPort& p, const std::vector<Entry>& batch) {
  auto fail = [] { engineServices().showMessage(50018); return false; };
  p.commOn();
  p.sleepMs(600);
  // The target's TIME must change three times: the values read then are
  // those of a target that has run through whole cycles since COMM went on.
  std::uint32_t last = 0, now = 0;
  if (!p.getTime(last)) return fail();
  for (int change = 0; change < kTimeChanges; ++change) {
    int n = 0;
    do {
      if (n++ >= kTimeQueries) return fail();
      if (n > 1) p.sleepMs(100);
      if (!p.getTime(now)) return fail();
    } while (now == last);
    last = now;
  }
  for (const Entry& e : batch)
    if (!readEntry(vm, p, e)) return fail();
  p.commOff();
  p.commOn();
  return true;
}

class KcPort : public ParamTransferPort {
public:
  bool commOn() override { return srv::kc::CommOn() != 0; }
  bool commOff() override { return srv::kc::CommOff() != 0; }
  bool getTime(std::uint32_t& v) override { return srv::kc::GetTime(v); }
  bool query(const std::string& n) override { char b[10]; return srv::kc::Query(n.c_str(), b, sizeof b); }
  bool getReal(const std::string& n, float& v) override { return srv::kc::GetReal(n.c_str(), v); }
  bool getCard(const std::string& n, std::uint16_t& v) override { return srv::kc::GetCard(n.c_str(), v); }
  bool getBit(const std::string& n, bool& v, int bit) override { return srv::kc::GetBit(n.c_str(), v, bit); }
  bool getLong(const std::string& n, std::int32_t& v) override { return srv::kc::GetLong(n.c_str(), v); }
  bool getName(const std::string& n, std::string& v) override {
    char t[18] = {};
    if (!srv::kc::GetName(n.c_str(), t)) return false;
    v = t;
    return true;
  }
  bool setReal(const std::string& n, float v) override { return srv::kc::SetReal(n.c_str(), v) != 0; }
  bool setCard(const std::string& n, std::uint16_t v) override { return srv::kc::SetCard(n.c_str(), v) != 0; }
  bool setBool(const std::string& n, bool v) override { return srv::kc::SetBool(n.c_str(), v) != 0; }
  bool setLongCard(const std::string& n, std::uint32_t v) override { return srv::kc::SetLongCard(n.c_str(), v) != 0; }
  bool setText(const std::string& n, const std::string& v) override { return srv::kc::SetText(n.c_str(), v.c_str()) != 0; }
  void sleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  bool getByte(const std::string& n, std::uint8_t& v) override { return srv::kc::GetByte(n.c_str(), v); }
  bool setInt(const std::string& n, std::int8_t v) override { return srv::kc::SetInt(n.c_str(), v) != 0; }
  bool queryText(const std::string& n, std::string& answer) override {
    char b[256];
    if (!srv::kc::Query(n.c_str(), b, sizeof b)) return false;
    answer = b;
    return true;
  }
};

} // namespace

ParamTransferPort& kcTransferPort() {
  static KcPort port;
  return port;
}

std::string prm_SlotName(int cls, int index) {
  char b[24];
  switch (cls) {
  case 8: std::snprintf(b, sizeof b, "PF%i", index); break;
  case 9: std::snprintf(b, sizeof b, "PW%i", index); break;
  case 10: std::snprintf(b, sizeof b, "B%i.%i", index / 8, index % 8); break;
  case 11: std::snprintf(b, sizeof b, "PL%i", index); break;
  default: std::snprintf(b, sizeof b, "PT%i", index); break;
  }
  return b;
}

namespace {

// The blocks that keep a value read as a parameter of their own (type flag
// kTypeTakesTargetParams) take it: their parameter procedure runs with call
// reason 4, over the gates of the document's main logic and its sub-logics.
// Returns how many ran.
int takeIntoBlocks(Vm& vm, model::GateRecord* g, model::GateInstance* in, int depth) {
  int ran = 0;
  for (; g && in; g = g->Next, in = in->Next) {
    if (g->Kind == model::kKindCall) {
      if (depth < model::kMaxMacroLevel)
        if (model::LogicRecord* sub = model::subLogic(g)) ran += takeIntoBlocks(vm, sub->FirstGate, in->Children, depth + 1);
      continue;
    }
    const model::GateTypeRecord* t = model::subType(g);
    if (!t || !(t->Flags & kTypeTakesTargetParams) || !t->Procs[4] || !t->ProcLength[4]) continue;
    xt_SetCallReason(4);
    vm.run(g, in, t->Procs[4]);
    xt_SetCallReason(1);
    ++ran;
  }
  return ran;
}

} // namespace

int prm_TakeIntoBlocks(Vm& vm) {
  model::DocumentRecord* doc = vm.document() ? vm.document() : model::RunDocument;
  model::LogicRecord* logic = doc ? doc->LevelLogics[1] : nullptr;
  if (!logic) return 0;
  return takeIntoBlocks(vm, logic->FirstGate, logic->FirstInstance, 0);
}

namespace {
// The wait cursor from the answered question to the end of the command.
struct WaitCursor {
  const ParamTransferHooks& h;
  explicit WaitCursor(const ParamTransferHooks& hooks) : h(hooks) {
    if (h.waitCursor) h.waitCursor(true);
  }
  ~WaitCursor() {
    if (h.waitCursor) h.waitCursor(false);
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};
} // namespace

int prm_ReadAllFromTarget(Vm& vm, ParamTransferPort& p, const ParamTransferHooks& hooks) {
  if (hooks.confirm && !hooks.confirm(40012)) return 0;
  WaitCursor wait(hooks);
  const std::vector<Entry> all = slots();
  std::vector<Entry> batch;
  int read = 0;
  bool ok = true;
  for (const Entry& e : all) {
    p.query(prm_SlotName(e.cls, e.index));
    batch.push_back(e);
    if (batch.size() == kParamBatch) {
      ok = readBatch(vm, p, batch);
      if (!ok) break;
      read += int(batch.size());
      batch.clear();
    }
  }
  if (ok && readBatch(vm, p, batch)) read += int(batch.size());
  // What was read is the project's from now on: the blocks take it, and the
  // project counts as changed.
  if (read > 0 && prm_TakeIntoBlocks(vm) > 0 && hooks.projectChanged) hooks.projectChanged();
  if (hooks.redrawAll) hooks.redrawAll();
  if (hooks.notifyActiveWindow) hooks.notifyActiveWindow();
  return read;
}

namespace {

// The whole part of a value when it lies in [low, high]; false otherwise
// (NaN and the infinities included), so that no value is converted outside
// its type's range.
bool wholeIn(double v, double low, double high, std::int64_t& out) {
  const double t = std::trunc(v);
  if (!(t >= low && t <= high)) return false;
  out = std::int64_t(t);
  return true;
}

// A value that its slot's type cannot hold: refused, with the reason.
void refuseOutOfRange(const std::string& name, double v, const char* range) {
  engineServices().notice("Error!   The parameter " + name + " = " + plat::num::formatDouble("%g", v) +
                              " lies outside " + range + " and was not written.",
                          "Zerlo");
}

} // namespace

int prm_WriteAllToTarget(Vm& vm, ParamTransferPort& p, const ParamTransferHooks& hooks) {
  if (hooks.confirm && !hooks.confirm(40013)) return 0;
  WaitCursor wait(hooks);
  p.commOff();
  int refused = 0;
  for (const Entry& e : slots()) {
    // By the flat address text; a bit by its byte and bit.
    const std::string name = e.cls == 10 ? prm_SlotName(e.cls, e.index) : va_AddressText0(e.cls, e.index);
    double v = 0;
    bool ok = e.cls == 12 || loadReal(vm, e.addr, v);
    bool inRange = true;
    std::int64_t whole = 0;
    if (ok) {
      switch (e.cls) {
      case 8: ok = p.setReal(name, float(v)); break;
      case 9:
        // A word: 0 to 65535 after the fraction is cut off.
        inRange = wholeIn(v, 0, 65535, whole);
        if (inRange) ok = p.setCard(name, std::uint16_t(whole));
        else refuseOutOfRange(name, v, "a word (0 to 65535)");
        break;
      case 10: ok = p.setBool(name, v != 0); break;
      case 11:
        // A long: what the target's 32 bits hold, read as signed (as a read
        // gives it back) or as unsigned.
        inRange = wholeIn(v, -2147483648.0, 4294967295.0, whole);
        if (inRange) ok = p.setLongCard(name, std::uint32_t(whole & 0xFFFFFFFF));
        else refuseOutOfRange(name, v, "a long (-2147483648 to 4294967295)");
        break;
      default: ok = p.setText(name, loadText(vm, e.addr)); break;
      }
    }
    if (!inRange) {
      ++refused;
    } else if (!ok) {
      engineServices().showMessage(50021);
      ++refused;
    }
  }
  if (hooks.onlineDisplayOn) p.commOn();
  else p.commOff();
  return refused;
}

} // namespace engine
