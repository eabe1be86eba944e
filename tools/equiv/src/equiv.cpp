/*
 * Checks a project's main logic against a software PLC: writeWithLinks produces the target text,
 * CodeGenerator compiles it against the description that the in-process kernel returns over a
 * Channel, Channel::download loads the result, and Comparison steps the kernel five ticks and the
 * engine one time step per cycle, comparing outputs, flags and words. FormulaLibraries and
 * CodeGenerator each bind libraries to the run's own bin folder, whose OBEL.INI is written by
 * CodeGenerator::open before FormulaLibraries points the settings at it. runDocument keeps this
 * order and, on every return, restores the writer environment it changed.
 */
#include "equiv/equiv.h"

#include "cglink30/cglink30.h"
#include "engine/externs.h"
#include "engine/levels.h"
#include "engine/workers.h"
#include "kernel.h"
#include "model/instances.h"
#include "obeltool/obeltool.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "protocol/requests.h"
#include "zasm/zasm.h"
#include "zcdwriter/zcdwriter.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace equiv {

namespace fs = std::filesystem;

namespace {

// Callers take empty text as failure: runDocument's written text and compile's messages.
std::string readText(const std::string& path) {
  std::string s;
  plat::path::readFile(path, s);
  return s;
}

// Makes (when missing) and checks a folder of the run as it is opened: this
// user's, no link, nobody else may write into it. False with why.
bool ownFolder(const std::string& path, std::string& why) {
  // Only the check is wanted, so the descriptor is closed at once; a failure leaves its reason in
  // why.
  const int fd = plat::path::openOwnFolder(path, 022, &why);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// The same for the run's folder with the way to it: no other user can lead
// it elsewhere (a link or folder of theirs on the way).
bool ownFolderPath(const std::string& path, std::string& why) {
  const int fd = plat::path::openOwnFolderPath(path, 022, &why);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

} // namespace

// ---- target text ----

model::LogicRecord* programLogic(model::DocumentRecord& doc) {
  // When level 1 is empty the document's own first logic is taken, else the first one found in its
  // modules; the choice is stored at level 1, so later calls return the same logic.
  if (!doc.LevelLogics[1]) {
    model::LogicRecord* first = doc.FirstLogic;
    for (model::ProjectModule* m = doc.FirstModule; m && !first; m = m->Next) first = model::firstLogicOf(m);
    if (!first) return nullptr;
    doc.LevelLogics[1] = first;
    doc.LevelInstances[1] = first->FirstInstance;
    // A level of 0 is raised to 1; a level the document already set is kept.
    if (doc.MacroLevel == 0) doc.MacroLevel = 1;
  }
  return doc.LevelLogics[1];
}

std::string writeWithLinks(model::DocumentRecord& doc, model::LogicRecord* l,
                           const std::function<std::string()>& write) {
  // The first pass only allocates; when it yields nothing, no step is run.
  if (!l || write().empty()) return "";
  l->StepBlock.simTime = -1.0;
  // Equal interval, minimum and maximum of 0.01 with one iteration fix each ss_StepLevel to a
  // single step of 10 ms, the kernel's task cycle.
  l->StepBlock.interval = l->StepBlock.minInterval = l->StepBlock.maxInterval = 0.01;
  l->StepBlock.maxIterations = 1;
  l->currentStep = l->previousStep = 0.01;
  doc.SimLogic = l;
  doc.SimInstances = l->FirstInstance;
  doc.iterationCounter = 1;
  engine::ss_StepLevel(doc);
  engine::ss_StepLevel(doc);
  return write();
}

// ---- the simulated image ----

bool SimImage::open(model::DocumentRecord& doc, const std::string& sourcePath, std::string* why) {
  // A failed open clears the image, so word, param, output and flag then read 0 or false.
  auto fail = [&](const std::string& what) {
    vars_ = nullptr;
    size_ = 0;
    if (why) *why = what;
    return false;
  };
  vars_ = nullptr;
  size_ = 0;
  model::ProjectModule* lib = nullptr;
  for (model::ProjectModule* m = doc.FirstModule; m && !lib; m = m->Next)
    if (std::strncmp(m->Name, "ZRLFB02", 12) == 0) lib = m;
  if (!lib || !lib->VariableBlock) return fail("the project holds no standard block library (ZRLFB02)");
  zasm::ModuleSource src;
  std::string err;
  if (!zasm::assembleLibraryFile(sourcePath, src, err)) return fail(sourcePath + ": " + err);
  // The offsets come from the source but are applied to the module's block, so the two sizes must
  // be equal.
  if (src.varsSize != lib->VariableBlockSize)
    return fail("the project's ZRLFB02 has a variable block of " + std::to_string(lib->VariableBlockSize) +
                " bytes, its source " + sourcePath + " one of " + std::to_string(src.varsSize));
  // Each image with its extent in bytes.
  const std::pair<const char*, std::uint32_t> images[] = {
      {"eraw", 1024}, {"aimg", 256}, {"mimg", 2048}, {"wimg", 2048}, {"pimg", 128}};
  std::uint32_t* at[] = {&eraw_, &aimg_, &mimg_, &wimg_, &pimg_};
  for (std::size_t i = 0; i < std::size(images); ++i) {
    auto it = src.varLabels.find(images[i].first);
    // The offset is first checked against the block and then the extent against what remains,
    // without an addition that could overflow: with a 4096-byte block, aimg at 3900 leaves 196
    // bytes, under 256, and is refused.
    if (it == src.varLabels.end() || it->second > src.varsSize || src.varsSize - it->second < images[i].second)
      return fail(sourcePath + ": no image \"" + images[i].first + "\" in the variable block");
    *at[i] = it->second;
  }
  // The image is the module's own block, not a copy: reads see the engine's current values, and
  // the document must outlive this SimImage.
  vars_ = static_cast<std::uint8_t*>(lib->VariableBlock);
  size_ = lib->VariableBlockSize;
  return true;
}

void SimImage::setInput(int element, int bit, bool on) {
  if (!vars_ || element < 0 || element >= 64 || bit < 0 || bit > 7) return;
  // Two bytes per bit: E1.0 is byte eraw_ + 16, and the highest, element 63 bit 7, is byte 1022 of
  // the 1024-byte area.
  vars_[eraw_ + 2 * (element * 8 + bit)] = on ? 1 : 0;
}

bool SimImage::cell8(std::uint32_t base, int element, int bit) const {
  if (!vars_ || bit < 0 || bit > 7) return false;
  // Same layout as setInput; the bound on size_ keeps a read inside the block, and output's limit
  // of 16 elements fits aimg's 256 bytes (15 * 8 + 7 = 127, times 2 is 254).
  const std::uint32_t at = base + 2 * std::uint32_t(element * 8 + bit);
  return at < size_ && vars_[at] != 0;
}

std::int16_t SimImage::cell16(std::uint32_t base, int w, int count) const {
  std::int16_t v = 0;
  // Copied in host byte order; the counts match the extents, 2048 / 2 = 1024 data words and 128 /
  // 2 = 64 parameter words, and any other index reads 0.
  if (vars_ && w >= 0 && w < count) std::memcpy(&v, vars_ + base + 2 * w, 2);
  return v;
}

// ---- the formula blocks' libraries ----

FormulaLibraries::FormulaLibraries(const std::string& programDir, const std::string& runBin) : runBin_(runBin) {
  // The workers learn the program directory; the extern threads are switched on and their former
  // state is kept for the destructor.
  engine::WorkerHooks h;
  h.programDir = programDir;
  engine::th_SetHooks(h);
  threadsBefore_ = engine::xt_ThreadsEnabled();
  engine::xt_EnableThreads();
  tool_ = plat::lib::load("OBELTOOL.DLL", programDir);
  // Loaded before the program directory is set: its binding points the
  // settings at its own folder; the block code's later loads only count up.
  parser_ = plat::lib::load("EXPRPARSER.DLL", programDir);
  zcd::WriterEnvironment& env = zcd::writerEnvironment();
  previousTemp_ = env.tempDir;
  // The lambda captures this, so the writer must not be asked for its temporary directory once
  // this object is gone; the destructor puts the previous getter back.
  env.tempDir = [this] { return tempDir(); };
  // Without OBELTOOL nothing can be bound and apply is not tried; error() says why.
  if (!tool_) error_ = "OBELTOOL.DLL: " + plat::lib::lastError();
  else apply();
}

// Undoes the constructor in reverse order, the parser unloaded before the settings library it
// binds.
FormulaLibraries::~FormulaLibraries() {
  zcd::writerEnvironment().tempDir = previousTemp_;
  if (!threadsBefore_) engine::xt_DisableThreads();
  engine::th_SetHooks({});
  if (parser_) plat::lib::unload(parser_);
  if (tool_) plat::lib::unload(tool_);
}

bool FormulaLibraries::apply() {
  auto setBin = plat::lib::symbolAs<SetBINPathByStringFn>(tool_, "SetBINPathByString");
  if (!setBin) {
    error_ = "OBELTOOL.DLL has no SetBINPathByString";
    return false;
  }
  std::error_code ec;
  // Made absolute so that the OBEL.INI path and the parent-folder test below do not depend on the
  // current directory.
  const fs::path bin = fs::absolute(runBin_, ec).lexically_normal();
  if (!ownFolder(bin.string(), error_)) return false;
  // The settings read bin/OBEL.INI, which CodeGenerator::open must already have written.
  setBin((bin / "OBEL.INI").string().c_str());
  // The temporary directory lies beside the program directory (TEMP of the
  // settings, "..\TEMP" when OBEL.INI does not say otherwise).
  const std::string temp = tempDir();
  // A temporary directory must start with bin's parent: with bin /w/run/bin, "/w/run/TEMP/" passes
  // and "/tmp/TEMP/" is refused.
  const std::string root = bin.parent_path().string() + "/";
  if (temp.rfind(root, 0) != 0) {
    error_ = "the temporary directory of the settings (" + temp + ") is not in the run's directory " + root;
    return false;
  }
  if (!ownFolder(temp, error_)) return false;
  // Success clears any earlier reason, since error() is read as "" meaning well.
  error_.clear();
  return true;
}

std::string FormulaLibraries::tempDir() const {
  auto get = plat::lib::symbolAs<PathGetterFn>(tool_, "GetTEMPPath");
  auto del = plat::lib::symbolAs<DeleteMStrBufFn>(tool_, "DeleteMStrBuf");
  MStrBuf b{};
  std::string dir;
  // Only a return of 1 with text counts; the buffer is freed either way.
  if (get && get(&b) == 1 && b.text) dir = b.text;
  if (del) del(&b);
  // Without a directory from the settings, the writer's getter from before the constructor
  // answers.
  if (dir.empty()) return previousTemp_ ? previousTemp_() : std::string();
  // Made and checked by apply() (a folder of the run, which nobody else can
  // write into).
  std::error_code ec;
  return fs::absolute(dir, ec).lexically_normal().string() + "/";
}

// ---- the software PLC ----

void initKernel(plc::Kernel& k) {
  k.hooksFromRuntime = false;
  DspsInitRecord rec{"plc/TESK.INI", "10"};
  // The kernel is initialized before setMode.
  k.dspsInit(2, &rec);
  k.setMode(protocol::kModeCheck);   // opens the (absent) interface: built-in areas
}

void tick(plc::Kernel& k, int n) {
  for (int i = 0; i < n; ++i) {
    // Timer step before run step on every tick.
    k.dspsTimer();
    k.dspsRun();
  }
}

// The kernel hands out its soft channel: the buffer, its size and the answer and request lengths
// shared with it.
Channel::Channel(plc::Kernel& k) : k_(k) { k_.initSoftComm(&buf_, &size_, &answer_, &request_); }

std::vector<std::uint8_t> Channel::exchange(const std::vector<std::uint8_t>& r) {
  // A request larger than the buffer is not sent and yields an empty answer.
  if (!buf_ || r.size() > size_) return {};
  std::memcpy(buf_, r.data(), r.size());
  *request_ = static_cast<std::int32_t>(r.size());
  k_.commMultiPlex();
  k_.commMultiPlex();
  // The answer is read after two multiplexer passes, its length clamped to the buffer; clearing
  // the length keeps a later exchange from rereading it.
  std::vector<std::uint8_t> out(buf_, buf_ + std::min<std::uint32_t>(*answer_, size_));
  *answer_ = 0;
  return out;
}

bool Channel::download(const std::string& path, std::string* why) {
  using namespace protocol;
  auto fail = [&](const std::string& what) {
    if (why) *why = path + ": " + what;
    return false;
  };
  std::ifstream f(path, std::ios::binary);
  const std::vector<std::uint8_t> d((std::istreambuf_iterator<char>(f)), {});
  // An unreadable file reads as zero bytes and fails here too.
  if (d.size() < 14) return fail("too short for a download file");
  // The header is 14 bytes and ends in the block count; each block is a 4-byte address, a 2-byte
  // length, the data and 4 more bytes that are skipped.
  const std::size_t count = getU16(&d[12]);
  std::size_t at = 14;
  // The kernel is put into load mode before any memory write; the answers are not checked.
  exchange({kReqSetState, kModeLoad, 0});
  for (std::size_t b = 0; b < count; ++b) {
    if (at + 6 > d.size()) return fail("block " + std::to_string(b) + " is cut off");
    const std::uint32_t addr = getU32(&d[at]);
    const std::size_t len = getU16(&d[at + 4]);
    at += 6;
    if (at + len + 4 > d.size()) return fail("block " + std::to_string(b) + " is cut off");
    for (std::size_t sent = 0; sent < len;) {
      // Each write request is 5 bytes (code and address) plus a piece; a block longer than one
      // piece is sent in parts whose addresses advance by what was sent.
      const std::size_t piece = std::min<std::size_t>(len - sent, kSoftChannelSize - kPieceReserve);
      std::vector<std::uint8_t> r(5 + piece);
      r[0] = kReqWriteMemory;
      putU32(&r[1], addr + static_cast<std::uint32_t>(sent));
      std::memcpy(r.data() + 5, d.data() + at + sent, piece);
      exchange(r);
      sent += piece;
    }
    at += len + 4;
  }
  return true;
}

CodeGenerator::~CodeGenerator() { close(); }

bool CodeGenerator::open(const fs::path& bin, const std::string& programDir, std::string& why) {
  // A second open starts over: the old library is unloaded and the variable unset.
  close();
  // The run's program folder, checked as it is opened; what goes into it is
  // made anew there, never through a link or over what another put there.
  const int binFd = plat::path::openOwnFolder(bin.string(), 022, &why);
  if (binFd < 0) return false;
  struct CloseFolder {
    int fd;
    ~CloseFolder() { ::close(fd); }
  } closeFolder{binFd};
  auto fresh = [&](const char* name) {
    // An old entry is removed first, so the link and the file below are always made new and never
    // follow what was there.
    if (::unlinkat(binFd, name, 0) == 0 || errno == ENOENT) return true;
    why = (bin / name).string() + ": cannot be replaced (" + std::strerror(errno) + ")";
    return false;
  };
  std::error_code ec;
  // Each built library is linked into bin; a missing one stops the open before anything is loaded.
  for (const char* f : {"ObelTool.so", "DdfReader.so", "MSGCONVLE.so", "MSGCONVBE.so", "cglink30.so",
                        "libzplatform.so"}) {
    const fs::path src = fs::path(programDir) / f;
    if (!fs::exists(src, ec)) {
      why = std::string(f) + " not built";
      return false;
    }
    if (!fresh(f)) return false;
    if (::symlinkat(src.c_str(), binFd, f) != 0) {
      why = (bin / f).string() + ": " + std::strerror(errno);
      return false;
    }
  }
  const std::string ini = "[SYSTEM]\nLANGUAGE=2\n[LANGUAGES]\n2=ENGLISH\n[msgconv]\ndefault=2\n"
                          "1=MSGCONVBE.DLL\n2=MSGCONVLE.DLL\n6=MSGCONVLE.DLL\n";
  if (!fresh("OBEL.INI")) return false;
  // O_EXCL and O_NOFOLLOW make the open fail rather than reuse an entry or follow a link.
  const int iniFd = ::openat(binFd, "OBEL.INI", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
  const bool written = iniFd >= 0 && ::write(iniFd, ini.data(), ini.size()) == ssize_t(ini.size());
  // Saved before close, which could change errno.
  const int e = errno;
  if (iniFd >= 0) ::close(iniFd);
  if (!written) {
    why = (bin / "OBEL.INI").string() + ": " + std::strerror(e);
    return false;
  }
  ::setenv("ZERLO_DDFREADER_BINDIR", bin.c_str(), 1);
  setEnv_ = true;
  h_ = plat::lib::load("CGLINK30.DLL", bin.string());
  if (!h_) why = plat::lib::lastError();
  return h_ != nullptr;
}

void CodeGenerator::close() {
  if (h_) plat::lib::unload(h_);
  h_ = nullptr;
  if (setEnv_) ::unsetenv("ZERLO_DDFREADER_BINDIR");
  setEnv_ = false;
}

// The kernel's full info becomes the description file TMP.ATT; the generator's arguments are its
// own path, the text file, listing, description, download and message files, in that order.
CodeGenerator::Result CodeGenerator::compile(Channel& channel, const std::string& text, const fs::path& dir) {
  Result res;
  const auto info = channel.exchange({protocol::kReqFullInfo});
  const std::string ddf = (dir / "TMP.ATT").string();
  if (!plat::path::writeFileAtomic(ddf, std::string(info.begin(), info.end()))) {
    res.messages = ddf + " could not be written";
    return res;
  }
  res.download = (dir / "TMP.MVL").string();
  const std::string errFile = (dir / "TMP.ERR").string();
  std::vector<std::string> args = {(dir / "bin" / "cglink30.so").string(), text, (dir / "TMP.LST").string(), ddf,
                                   res.download, errFile};
  std::vector<char*> argv;
  // The pointers lead into args, which lives through the call.
  for (auto& a : args) argv.push_back(a.data());
  auto linkMain = plat::lib::symbolAs<link_advmain_t>(h_, "link_advmain");
  if (!linkMain) {
    res.messages = "the code generator is not loaded";
    return res;
  }
  CgAdvResult r{};
  const int ok = linkMain(static_cast<int>(argv.size()), argv.data(), &r);
  // Only a return of 1 counts as success; runDocument also refuses any error count.
  res.ok = ok == 1;
  res.errors = r.errors;
  res.warnings = r.warnings;
  // The message file is read whatever the outcome.
  res.messages = readText(errFile);
  return res;
}

// ---- the comparison ----

std::string describe(const Mismatch& m) {
  return "cycle " + std::to_string(m.cycle) + ": " + m.operand + " target " + std::to_string(m.target) +
         ", simulation " + std::to_string(m.simulated);
}

namespace {

// Operand addresses of the kernel's areas.
plc::Addr areaAddr(plc::Kernel& k, const char* name, int index) {
  const plc::Area* a = k.findArea(name);
  // Base of the area's first block plus index times the element size, so index 0 is the first
  // element; a missing area gives address 0.
  return a ? a->blocks[0].addr + static_cast<plc::Addr>(index) * a->size : 0;
}
template <class T> T read(plc::Kernel& k, plc::Addr a) {
  T v{};
  k.mem.read(a, &v, sizeof v);
  return v;
}

// The sequencer's own words (fired list, error word, count arrays) are the
// target's bookkeeping, which the simulation keeps in its image instead.
bool bookkeeping(int w) {
  // Module records 0 to 4 are scanned; absent ones and those with no bits and no words are
  // skipped.
  for (int n = 0; n <= 4; ++n) {
    const zcd::TargetModuleRecord* r = zcd::moduleRecord(n);
    if (!r || (!r->bitCount && !r->wordCount)) continue;
    // A word counts when it lies in the fired list (trBase, wordCount words), is the error word,
    // or lies in either count array (bitCount words from cpsBase or cmsBase).
    if ((w >= r->trBase && w < r->trBase + r->wordCount) || w == r->errWord ||
        (w >= r->cpsBase && w < r->cpsBase + r->bitCount) || (w >= r->cmsBase && w < r->cmsBase + r->bitCount))
      return true;
  }
  return false;
}

} // namespace

bool Comparison::begin(plc::Kernel& k, model::DocumentRecord& doc, model::LogicRecord* l,
                       const std::string& librarySource, std::string* why) {
  // Any previous run window is closed first.
  end();
  if (!l) {
    if (why) *why = "no logic to run";
    return false;
  }
  if (!sim_.open(doc, librarySource, why)) return false;
  // The sequencer's words lie beyond the reserved DW1-110, so every one of
  // the compared words is the flow's.
  for (int w = 1; w <= 110; ++w)
    if (bookkeeping(w)) {
      if (why) *why = "the sequencer's bookkeeping word DW" + std::to_string(w) + " lies in DW1-110";
      return false;
    }
  k_ = &k;
  doc_ = &doc;
  engine::ExternProgramState& st = engine::externState();
  st.kind3Window = true;   // the run window, offline: the blocks simulate
  st.onlineMode = false;
  open_ = true;
  // One time step is one task cycle: five kernel ticks.
  l->StepBlock.interval = l->StepBlock.minInterval = l->StepBlock.maxInterval = 5 * k.tick() / 1000.0;
  l->currentStep = l->previousStep = l->StepBlock.interval;
  l->StepBlock.simTime = 0.0;
  doc.SimLogic = l;
  doc.SimInstances = l->FirstInstance;
  doc.iterationCounter = 1;
  // Done only after the run window state is set.
  tick(k, 1);
  return true;
}

std::vector<Mismatch> Comparison::cycle(int number, std::uint16_t inputs) {
  std::vector<Mismatch> out;
  if (!open_) return out;
  plc::Kernel& k = *k_;
  // The kernel takes all 16 bits in its first input word; the image takes them one element at a
  // time, as bit 0 of E1 to E16: inputs 0x0005 set E1 and E3.
  k.inImage[0] = inputs;
  for (int e = 1; e <= 16; ++e) sim_.setInput(e, 0, (inputs >> (e - 1)) & 1u);
  // The kernel's five ticks come before the engine's step, so both see the same inputs before they
  // are read.
  tick(k, 5);
  engine::ss_StepLevel(*doc_);
  auto note = [&](std::string operand, long target, long simulated) {
    if (target != simulated) out.push_back({number, std::move(operand), target, simulated});
  };
  // Any engine run error counts as a mismatch against 0.
  note("run error", 0, doc_->runError);
  // Output bits are compared as 0 or 1, one byte per bit on the kernel's side.
  for (int e = 1; e <= 13; ++e)
    for (int b = 0; b < 8; ++b)
      note("A" + std::to_string(e) + "." + std::to_string(b), read<std::uint8_t>(k, areaAddr(k, "A", e) + b) != 0,
           sim_.output(e, b));
  // m below 16 gives M1 to M15.
  for (int m = 1; m < 16; ++m)
    for (int b = 0; b < 8; ++b)
      note("M" + std::to_string(m) + "." + std::to_string(b), read<std::uint8_t>(k, areaAddr(k, "M", m) + b) != 0,
           sim_.flag(m, b));
  // Words are compared as signed 16-bit values.
  for (int w = 1; w <= 110; ++w)
    note("DW" + std::to_string(w), read<std::int16_t>(k, areaAddr(k, "DW", w)), sim_.word(w));
  for (int w = 1; w <= 17; ++w)
    note("PW" + std::to_string(w), read<std::int16_t>(k, areaAddr(k, "PW", w)), sim_.param(w));
  return out;
}

void Comparison::end() {
  if (!open_) return;
  // Only the window flag is cleared; onlineMode stays false.
  engine::externState().kind3Window = false;
  open_ = false;
}

// ---- the whole road ----

bool parseInputRange(const std::string& text, InputRange& out, std::string& why) {
  auto bad = [&](const std::string& what) {
    why = "bad input range \"" + text + "\": " + what + " (expected E<1-16>=FIRST..LAST, FIRST.. or CYCLE)";
    return false;
  };
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos) return bad("no '='");
  std::string name = text.substr(0, eq);
  // A ".0" suffix is dropped, so "E3.0=5" reads as "E3=5"; a lowercase e is taken too.
  if (name.size() > 2 && name.compare(name.size() - 2, 2, ".0") == 0) name.resize(name.size() - 2);
  if (name.size() < 2 || (name[0] != 'E' && name[0] != 'e')) return bad("the input is named E1 to E16");
  int element = 0;
  {
    const char* b = name.data() + 1;
    const char* e = name.data() + name.size();
    auto r = std::from_chars(b, e, element);
    // The whole rest must be digits: "E3x" and "E17" are refused.
    if (r.ec != std::errc() || r.ptr != e || element < 1 || element > 16) return bad("the input is named E1 to E16");
  }
  const std::string range = text.substr(eq + 1);
  auto number = [](const std::string& s, int& v) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // Cycles start at 1, so 0 and negatives are refused.
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && v >= 1;
  };
  InputRange ir;
  ir.element = element;
  const std::size_t dots = range.find("..");
  if (dots == std::string::npos) {
    if (!number(range, ir.first)) return bad("a cycle is a number from 1");
    ir.last = ir.first;
  } else {
    // An empty first cycle, as in "E3=..5", is refused; "E3=10.." leaves last at 0, to the end of
    // the run.
    if (!number(range.substr(0, dots), ir.first)) return bad("a cycle is a number from 1");
    const std::string last = range.substr(dots + 2);
    if (!last.empty() && !number(last, ir.last)) return bad("a cycle is a number from 1");
    // "E3=20..10" is refused; an equal first and last is one cycle.
    if (!last.empty() && ir.last < ir.first) return bad("the last cycle comes before the first");
  }
  out = ir;
  return true;
}

std::uint16_t inputsAt(const std::vector<InputRange>& ranges, int cycle) {
  std::uint16_t bits = 0;
  for (const InputRange& r : ranges)
    if (cycle >= r.first && (r.last == 0 || cycle <= r.last)) bits |= std::uint16_t(1u << (r.element - 1));
  return bits;
}

RunResult runDocument(model::DocumentRecord& doc, const RunOptions& o) {
  RunResult res;
  const fs::path dir = fs::absolute(o.workDir).lexically_normal();
  // The run's folder (made when missing below the folders given): this
  // user's, and nobody else may write into it, so that nothing of the run
  // can be taken through a file or link that another puts there.
  if (!ownFolderPath(dir.string(), res.error)) return res;
  model::LogicRecord* main = programLogic(doc);
  if (!main) {
    res.error = "the project has no logic";
    return res;
  }

  zcd::WriterEnvironment& env = zcd::writerEnvironment();
  // A copy of the whole environment, put back by Restore on every return; Restore is declared
  // before formulas, so formulas' destructor runs first.
  const zcd::WriterEnvironment previousEnv = env;
  struct Restore {
    zcd::WriterEnvironment& env;
    const zcd::WriterEnvironment& previous;
    ~Restore() { env = previous; }
  } restore{env, previousEnv};
  const std::string zcdPath = (dir / "PROJ.ZCD").string();
  // The writer's main program file is the run's PROJ.ZCD, which compile then reads.
  env.mainPath = [zcdPath] { return zcdPath; };

  plc::Kernel k;
  initKernel(k);
  // Declared after the kernel, which it refers to, so the kernel outlives it.
  Channel channel(k);
  CodeGenerator codegen;
  std::string why;
  // The code generator goes first: its open writes bin/OBEL.INI, which the settings are pointed at
  // next.
  if (!codegen.open(dir / "bin", o.programDir, why)) {
    res.error = "the code generator: " + why;
    return res;
  }
  FormulaLibraries formulas(o.programDir, (dir / "bin").string());
  if (!formulas.error().empty()) {
    res.error = formulas.error();
    return res;
  }
  if (!formulas.apply()) {
    res.error = formulas.error();
    return res;
  }
  const std::string text = writeWithLinks(doc, main, [&] {
    // Each pass starts again from main's first instance.
    doc.LevelInstances[1] = main->FirstInstance;
    if (!zcd::zcd_WriteProgram(doc, &why)) return std::string();
    return readText(zcdPath);
  });
  if (text.empty()) {
    res.error = "the target program text could not be written" + (why.empty() ? std::string() : ": " + why);
    return res;
  }
  // The file's path is passed, not the text that was read.
  const CodeGenerator::Result compiled = codegen.compile(channel, zcdPath, dir);
  res.messages = compiled.messages;
  res.warnings = compiled.warnings;
  if (!compiled.ok || compiled.errors) {
    res.error = "the code generator found " + std::to_string(compiled.errors) + " error(s) in " + zcdPath;
    return res;
  }
  if (!channel.download(compiled.download, &why)) {
    res.error = why;
    return res;
  }
  channel.exchange({protocol::kReqStart});

  Comparison cmp;
  if (!cmp.begin(k, doc, main, o.librarySource, &why)) {
    res.error = why;
    return res;
  }
  // With cycles at 0 nothing runs and the result is Agree with cyclesRun 0.
  for (int c = 1; c <= o.cycles; ++c) {
    std::vector<Mismatch> m = cmp.cycle(c, inputsAt(o.inputs, c));
    // Counts cycles with at least one mismatch, not the mismatches themselves.
    res.cyclesDisagreeing += !m.empty();
    res.mismatches.insert(res.mismatches.end(), m.begin(), m.end());
    res.cyclesRun = c;
  }
  cmp.end();
  res.status = res.mismatches.empty() ? RunResult::Agree : RunResult::Disagree;
  return res;
}

} // namespace equiv
