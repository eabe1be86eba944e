// Scheduler: timer step, run step with priorities and preemption, the process
// images, mode changes and the kernel's start and end.
#include "kernel.h"
#include "predecode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace plc {

using protocol::getU32;

Kernel::Kernel() { clearProgramTables(); resetTasks(); }
Kernel::~Kernel() = default;

std::uint32_t Kernel::taskCycle(int task) const {
  const std::uint8_t* p = mem.ptr(taskRowAddr(task), 8);
  return p ? getU32(p) : 0;
}
Addr Kernel::taskFirst(int task) const {
  const std::uint8_t* p = mem.ptr(taskRowAddr(task), 8);
  return p ? getU32(p + 4) : 0;
}

void Kernel::resetTasks() {
  overrunWord = 0;
  stopByte = 0;
  activeWord = 0;
  runningWord = 0;
  for (int i = 0; i < kTaskCount; ++i) {
    countdown[i] = 5;
    resumePoint[i] = taskFirst(i);
  }
}

int Kernel::dspsInit(int n, const DspsInitRecord* rec) {
  // The folder of the files written by request 35, before the lock (the
  // settings library is asked where the temporary folder lies).
  makeFileDir();
  std::vector<int> tails;
  {
    std::lock_guard lk(mu);
    clearProgramTables();
    setModeCore(protocol::kModeStop);
    tails.push_back(protocol::kModeStop);
    long cyc = (rec && rec->cycleTime) ? std::strtol(rec->cycleTime, nullptr, 10) : 0;
    long t = cyc / 5;
    tick_ = static_cast<std::uint16_t>(t > 0 && t <= 0xFFFF ? t : 2);
    clearAreas(false);
    errorByte = 64;
    resetTasks();
    // The I/O module's init hook is empty in this system.
    if (n > 0 && rec && rec->configPath) configPath = rec->configPath;
  }
  for (int m : tails) modeTail(m);
  return 1;
}

int Kernel::dspsDeinit() {
  std::lock_guard lk(mu);
  setModeCore(protocol::kModeStop);
  clearProgramTables();
  configPath.clear();
  closeInterfaceLocked();
  return 1;
}

void Kernel::dspsTimer() {
  std::lock_guard lk(mu);
  timeCounter += tick_;
  std::uint8_t md = mode.load();
  if (md != protocol::kModeOnline && md != protocol::kModeOffline) return;
  for (int i = 1; i < kTaskCount; ++i) {
    if (taskCycle(i) == 0) continue;
    if (countdown[i] > 1) { --countdown[i]; continue; }
    std::uint16_t bit = static_cast<std::uint16_t>(1u << i);
    if (activeWord & bit) overrunWord |= bit;
    activeWord |= bit;
    countdown[i] = 5;
  }
  std::uint16_t pending = activeWord & static_cast<std::uint16_t>(~runningWord);
  if (pending > runningWord) stopByte = 254;
}

void Kernel::endTaskCycle(int task) {
  activeWord &= static_cast<std::uint16_t>(~(1u << task));
  resumePoint[task] = taskFirst(task);
}

void Kernel::runHighestTask() {
  runningWord = 0;
  if (overrunWord) errorByte |= protocol::kErrRealtime;
  int task = -1;
  for (int i = 15; i >= 0; --i)
    if (activeWord & (1u << i)) { task = i; break; }
  if (task < 0) return;
  runningWord = static_cast<std::uint16_t>(1u << task);
  stopByte = 0;
  taskTimeBase = static_cast<float>(taskCycle(task)) * 0.001f;
  const auto& table = opcodeTable();
  Exec ex{*this, mem};
  Addr pos = resumePoint[task];
  std::size_t budget = blockBudget;
  if (predecode) ex.fault = runTranslated(pos, budget);
  while (stopByte == 0 && !ex.fault) {
    if (budget-- == 0) { stopByte = 254; break; }
    ex.rec = pos;
    const std::uint8_t* head = mem.ptr(pos, 8);
    int row = head ? handlerRow(getU32(head), kOpcodeCount) : -1;
    if (row < 0) { ex.fault = true; break; }
    ex.next = getU32(head + 4);
    table[row].handler(ex);
    if (ex.fault) break;
    pos = ex.next;
  }
  if (ex.fault) {
    // A bad address ends this task's cycle; it starts again at its first block.
    errorByte |= protocol::kErrRealtime;
    endTaskCycle(task);
    runningWord = 0;
    return;
  }
  resumePoint[task] = pos;
  if (stopByte == 255) activeWord &= static_cast<std::uint16_t>(~runningWord);
  runningWord = 0;
}

void Kernel::dspsRun() {
  // Runs on the timer's thread: nothing here allocates.
  int err = 0;
  bool answered = false;
  {
    std::lock_guard lk(mu);
    answered = inputImage(err);
    if (mode.load() == protocol::kModeOnline && activeWord != 0) runHighestTask();
    outputImage();
    // The I/O module's cycle hook is empty in this system.
  }
  if (answered && callbacks.errorCallback) callbacks.errorCallback(err);
}

namespace {

// The elements of an area that lie wholly in the memory (each at least n
// bytes read from its start), as host pointers: found once per image, so
// that each element costs one comparison.
struct Cells {
  std::uint8_t* p = nullptr;
  std::size_t size = 0;
  std::uint32_t count = 0;
  std::uint8_t* at(std::uint32_t i) const { return i < count ? p + i * size : nullptr; }
  // Tells the memory that n bytes from the start of elements first to last
  // (those that exist) were written: a translated record among them is made
  // again, as after any other write.
  void noteWritten(Memory& mem, std::uint32_t first, std::uint32_t last, std::size_t n) const {
    if (first >= count) return;
    if (last >= count) last = count - 1;
    const auto from = static_cast<Addr>(kArenaBase + (at(first) - mem.raw()));
    mem.noteWrite(from, static_cast<std::size_t>(last - first) * size + n);
  }
};
Cells cellsOf(Memory& mem, const Area* ar, std::size_t n) {
  Cells c;
  if (!ar || ar->size < n || ar->blocks.empty()) return c;
  const Addr a = ar->blocks[0].addr;
  std::uint8_t* p = mem.ptr(a, n);
  if (!p) return c;
  const std::uint64_t room = mem.size() - (static_cast<std::uint64_t>(a) - kArenaBase);   // >= n
  const std::uint64_t fit = (room - n) / ar->size + 1;
  c.p = p;
  c.size = ar->size;
  c.count = static_cast<std::uint32_t>(std::min<std::uint64_t>(ar->number, fit));
  return c;
}

} // namespace

bool Kernel::inputImage(int& err) {
  const Area* dw = named(Named::DW);
  const Area* e = named(Named::E);
  if (!dw || !e) return false;
  bool answered = false;
  const Cells dws = cellsOf(mem, dw, 2);
  auto dwCell = [&](std::uint32_t idx) { return dws.at(idx); };
  if (ifActive && outputStepRan) {
    std::int16_t v107 = 0;
    if (std::uint8_t* c = dwCell(107)) std::memcpy(&v107, c, 2);
    // An interface library that lacks the operation answers 2.
    int r = kx.getData ? kx.getData(inImage.data(), &v107) : 2;
    if (std::uint8_t* c = dwCell(107)) std::memcpy(c, &v107, 2);
    err = r;
    answered = true;
    std::uint8_t md = mode.load();
    if ((md == 4 || md == 5 || md == 2) && v107 == 0) toggle = !toggle;
  }
  const Cells es = cellsOf(mem, e, 1);
  const std::uint32_t in0 = inImage[0];
  for (std::uint32_t i = 0; i < 16; ++i) {
    std::uint8_t* p = es.at(i + 1);
    if (!p) break;
    *p = (in0 >> i) & 1u ? 1 : 0;
  }
  std::int16_t ex, ey;
  std::memcpy(&ex, reinterpret_cast<const std::uint8_t*>(inImage.data()) + 100, 2);
  std::memcpy(&ey, reinterpret_cast<const std::uint8_t*>(inImage.data()) + 102, 2);
  if (std::uint8_t* c = dwCell(105)) std::memcpy(c, &ex, 2);
  if (std::uint8_t* c = dwCell(106)) std::memcpy(c, &ey, 2);
  es.noteWritten(mem, 1, 16, 1);
  dws.noteWritten(mem, 105, 107, 2);
  return answered;
}

void Kernel::outputImage() {
  const Area* a = named(Named::A);
  const Area* dw = named(Named::DW);
  const Area* e = named(Named::E);
  if (!a || !dw || !e) return;
  const Cells as = cellsOf(mem, a, 2), es = cellsOf(mem, e, 2);
  auto byte0 = [&](const Cells& c, std::uint32_t idx) -> std::uint8_t {
    std::uint8_t* p = c.at(idx);
    return p ? p[0] : 0;
  };
  std::uint8_t* dw107 = cellsOf(mem, dw, 2).at(107);
  auto get107 = [&]() { std::int16_t v = 0; if (dw107) std::memcpy(&v, dw107, 2); return v; };
  if (byte0(as, 10) || byte0(as, 12)) {
    for (int m = 0; m < 8; ++m) outImage[1 + 2 * m] = 0;
    if (ifActive && kx.setData) kx.setData(outImage.data(), 2, get107());
  } else {
    for (std::uint32_t m = 0; m < 8; ++m) {
      std::uint8_t* e31 = es.at(31 + m);
      std::uint8_t* e41 = es.at(41 + m);
      if (e31) e31[0] = 0;
      if (e41) e41[0] = 0;
      outImage[1 + 2 * m] = 0;
      std::uint8_t* am = as.at(m + 1);
      if (am && am[0]) {
        outImage[1 + 2 * m] = 1;
        outImage[2 + 2 * m] = 0;
        if (e31) e31[0] = 1;
      }
      if (am && am[1]) {
        outImage[1 + 2 * m] = 1;
        outImage[2 + 2 * m] = 1;
        if (e41) e41[0] = 1;
      }
    }
    if (ifActive && kx.setData) {
      std::uint8_t md = mode.load();
      if ((md == 4 || md == 5 || md == 2) && dw107) {
        std::int16_t v = toggle ? 1 : 2;
        std::memcpy(dw107, &v, 2);
      }
      kx.setData(outImage.data(), static_cast<int>(ifSettings.ifaceNum & 0xFF), get107());
    }
    es.noteWritten(mem, 31, 48, 1);
    if (dw107) mem.noteWrite(static_cast<Addr>(kArenaBase + (dw107 - mem.raw())), 2);
  }
  outputStepRan = true;
}

void Kernel::setModeCore(int md) {
  mode.store(static_cast<std::uint8_t>(md));
  switch (md) {
    case protocol::kModeOnline: break;   // the I/O module's start hook is empty
    case protocol::kModeStop: break;     // stop hook: empty
    case protocol::kModeReset:
      clearAreas(false);
      resetTasks();
      break;
    case protocol::kModeLoad:
      clearAreas(true);
      break;
    default: break;
  }
}

int Kernel::setMode(int md) {
  md &= 0xFF;
  {
    std::lock_guard lk(mu);
    setModeCore(md);
  }
  modeTail(md);
  return 1;
}

std::uint8_t Kernel::getMode() { return mode.load(); }

std::uint16_t Kernel::activeTaskState() {
  std::lock_guard lk(mu);
  return activeWord;
}

int Kernel::d10Init(const D10InitRecord* rec) {
  std::lock_guard lk(mu);
  if (rec) callbacks = *rec;
  return 1;
}

} // namespace plc
