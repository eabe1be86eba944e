/*
 * Reads and writes the recorder's files: a little-endian byte stream over memory or a buffered
 * file handle, the set-up header shared by set-up (.PAR) and value (.VAL) files, and the recorder
 * output in its kinds (.VAL, .VDB, .VAT text, printer text). A header is read completely into a
 * staging struct before any of it goes into the Recorder. Channels are then rebound by following
 * stored gate-number paths through the logic tree. An output file is written to a held work file
 * named with "~" appended, and vf_CloseOutput renames it onto the output name only when all of it
 * was written. tr_WriteSample appends one record per call, and replay reads records back with
 * tr_ReadSample until the end marker.
 */
#include "recorder/recfiles.h"

#include "model/geometry.h"
#include "model/numbers.h"
#include "model/services.h"
#include "modelfiles/state.h"
#include "platform/paths.h"
#include "recorder/trend.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace rec {

using modelfiles::FileHandle;

// ---- streams ----

bool MemStream::read(void* out, std::size_t n) {
  // pos_ never exceeds data.size(), because write grows the buffer and seek checks its bound, so
  // this subtraction cannot wrap; a zero-byte read at the end succeeds.
  if (n > data.size() - pos_) return false;
  // memcpy is skipped for zero bytes, since data() of an empty vector may be null.
  if (n) std::memcpy(out, data.data() + pos_, n);
  pos_ += n;
  return true;
}

bool MemStream::write(const void* p, std::size_t n) {
  // Writing past the end grows the buffer; writing inside it overwrites in place.
  if (pos_ + n > data.size()) data.resize(pos_ + n);
  if (n) std::memcpy(data.data() + pos_, p, n);
  pos_ += n;
  return true;
}

bool MemStream::seek(long pos) {
  // Seeking to exactly size() is allowed, so the next write appends.
  if (pos < 0 || std::size_t(pos) > data.size()) return false;
  pos_ = std::size_t(pos);
  return true;
}

// Pending bytes are flushed first; any failure there is not reported, and the handle is closed
// only when owns_ is set.
FileStream::~FileStream() {
  flush();
  if (owns_) modelfiles::gem_Fclose(h_);
}

// A failed write shows nothing here: the writer tells the user once, with
// the file and the reason (error()).
bool FileStream::flush() {
  // With nothing pending, the result still reports an earlier failure, so a failed stream stays
  // failed.
  if (pending_.empty()) return !failed_;
  long count = long(pending_.size());
  // errno is cleared so that a short write which sets no errno is recorded as EIO.
  errno = 0;
  modelfiles::gem_Fwrite(h_, count, pending_.data());
  // After the call, count is taken as the number of bytes written; any other number than the
  // pending size is a failure.
  const bool ok = count == long(pending_.size());
  // Pending bytes are dropped even on failure and are never retried.
  pending_.clear();
  if (!ok) {
    // Only the first error is kept for error().
    if (!failed_) error_ = errno ? errno : EIO;
    failed_ = true;
  }
  return ok;
}

bool FileStream::read(void* out, std::size_t n) {
  // Buffered writes go out first so the read starts after them.
  if (!flush()) return false;
  long count = long(n);
  modelfiles::gem_Fread(h_, count, out);
  return count == long(n);
}

bool FileStream::write(const void* p, std::size_t n) {
  if (failed_) return false;
  const auto* b = static_cast<const std::uint8_t*>(p);
  pending_.insert(pending_.end(), b, b + n);
  // Bytes are gathered up to 65536 before a real write: 65535 pending returns true at once, and
  // one more byte triggers flush().
  return pending_.size() < 65536 || flush();
}

long FileStream::tell() {
  if (!flush()) return -1;
  long pos = -1;
  // An offset of 0 in mode 1 moves nothing and returns the current position.
  modelfiles::gem_Fseek(0, h_, 1, pos);
  return pos;
}

bool FileStream::seek(long pos) {
  // Bounded by size(), so seeking exactly to the end is allowed.
  if (pos < 0 || pos > size()) return false;
  long at = -1;
  modelfiles::gem_Fseek(pos, h_, 0, at);
  return at == pos;
}

long FileStream::size() {
  if (!flush()) return -1;
  // The position is saved, moved to the end and restored, so size() leaves the current position
  // unchanged.
  long here = -1, end = -1, back = -1;
  modelfiles::gem_Fseek(0, h_, 1, here);
  modelfiles::gem_Fseek(0, h_, 2, end);
  modelfiles::gem_Fseek(here, h_, 0, back);
  return end;
}

// All numbers are stored low byte first, whatever the host order; doubles are stored as their
// 8-byte bit pattern.
bool putU8(RecStream& s, std::uint8_t v) { return s.write(&v, 1); }
bool putU16(RecStream& s, std::uint16_t v) {
  const std::uint8_t b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
  return s.write(b, 2);
}
// A negative value is stored as its two's-complement pattern: -1 becomes bytes FF FF.
bool putI16(RecStream& s, std::int16_t v) { return putU16(s, std::uint16_t(v)); }
bool putF64(RecStream& s, double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, 8);
  std::uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = std::uint8_t(u >> (8 * i));
  return s.write(b, 8);
}
bool getU8(RecStream& s, std::uint8_t& v) { return s.read(&v, 1); }
bool getU16(RecStream& s, std::uint16_t& v) {
  std::uint8_t b[2];
  if (!s.read(b, 2)) return false;
  // Bytes {0x34, 0x12} give 0x1234.
  v = std::uint16_t(b[0] | (b[1] << 8));
  return true;
}
bool getI16(RecStream& s, std::int16_t& v) {
  std::uint16_t u = 0;
  if (!getU16(s, u)) return false;
  v = std::int16_t(u);
  return true;
}
bool getF64(RecStream& s, double& v) {
  std::uint8_t b[8];
  if (!s.read(b, 8)) return false;
  std::uint64_t u = 0;
  // Built from the last byte down, so b[0] ends as the lowest byte, matching putF64.
  for (int i = 7; i >= 0; --i) u = (u << 8) | b[i];
  std::memcpy(&v, &u, 8);
  return true;
}

// ---- messages ----

// The recorder's numbered messages take text, caption and icon from the
// message table through the dialog library (the shell's services).
const char* recMessageText(int number) { return model::messageText(number); }

// The shell's result is returned unchanged.
int recShowMessage(int number, unsigned style) { return model::shell().bind_SW50_CallMBWithID(number, style); }

namespace {
// The failure of the recorder's output last told: a restart that fails the
// same way is not told again. Forgotten once an output is written whole.
std::string gToldOutput;

// Compared on the full text, so a different failure is still told; a fully written output clears
// gToldOutput.
void tellOutputFailure(const std::string& detail) {
  if (detail == gToldOutput) return;
  gToldOutput = detail;
  model::shell().msg_FileError(detail);
}
} // namespace

// ---- names ----

namespace {
// Set from outside through vf_SetPrinterReady; "PRINTER" outputs are refused while it is false.
bool gPrinterReady = false;
}

void vf_SetPrinterReady(bool ready) { gPrinterReady = ready; }
bool vf_PrinterReady() { return gPrinterReady; }

std::string_view vf_BaseName(std::string_view path) {
  // Both slash and backslash end a folder part.
  const auto at = path.find_last_of("/\\");
  return at == std::string_view::npos ? path : path.substr(at + 1);
}

// The dot is searched only in the first 13 characters of the base name, and the next up to 4
// characters must match exactly (case matters). "RESULTS.VAL" gives dot 7 and ".VAL";
// "RESULTS.VALX" matches too; "run.val" does not; "PRINTER" has no extension and reaches the
// printer test.
std::uint16_t vf_OutputKindOf(std::string_view fullName) {
  const std::string_view name = vf_BaseName(fullName);
  std::size_t dot = name.size() < 13 ? name.size() : 12;
  for (std::size_t i = 0; i < name.size() && i < 13; ++i)
    if (name[i] == '.') {
      dot = i;
      break;
    }
  const std::string_view ext = name.substr(std::min(dot, name.size()), 4);
  if (ext == ".VAL") return kKindVal;
  if (ext == ".VDB") return kKindVdb;
  if (ext == ".VAT") return kKindVat;
  if (name.substr(0, 7) == "PRINTER") {
    if (vf_PrinterReady()) return kKindPrinter;
    // A printer name while no printer is ready is told to the user and yields kKindNone.
    model::shell().msg_PrintFailed();
    return kKindNone;
  }
  model::shell().msg_InvalidFile();
  return kKindNone;
}

std::string vf_TempValName(const Recorder& r) {
  // The recorder's own tempDir wins; otherwise the file services' temp folder is used.
  return plat::path::join(r.tempDir.empty() ? modelfiles::fileServices().tempDir() : r.tempDir, "TEMP.VAL");
}

// ---- text forms ----

std::string vf_NumberField(double v, int width) {
  // The number is formatted into a 64-byte buffer and then fitted to width.
  char b[64];
  model::nc_FormatRealRange(v, b, sizeof b, width);
  std::string s(b);
  // Pads with blanks or cuts, so the field is always exactly width characters.
  s.resize(std::size_t(width), ' ');
  return s;
}

std::string vf_VatHead(unsigned count) {
  // Clamped so the count fits in the fixed three-byte head.
  if (count > 999) count = 999;
  char digits[4] = {0, 0, 0, 0};
  std::snprintf(digits, sizeof digits, "%u", count);
  std::string head(digits, 3);
  head += "\r\n";
  return head;
}

// Each value takes a 15-character field, with blanks between values and CRLF after the last.
std::string vf_VatRecord(const double* values, std::size_t n, int blanks) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    std::string f = vf_NumberField(values[i], 15);
    // The readers of these files want a sign after the exponent letter; the
    // REAL field leaves it out for positive exponents ("1.0D20"), which could
    // not be read back. The field keeps its width: a trailing blank goes.
    const auto d = f.find('D');
    // The insert happens only for a digit right after 'D' and a trailing blank, so "1.0D20 "
    // becomes "1.0D+20" and the width stays 15.
    if (d != std::string::npos && d + 1 < f.size() && f[d + 1] >= '0' && f[d + 1] <= '9' && f.back() == ' ') {
      f.insert(d + 1, 1, '+');
      f.pop_back();
    }
    s += f;
    s += i + 1 < n ? std::string(std::size_t(blanks), ' ') : std::string("\r\n");
  }
  return s;
}

std::string vf_PrinterRecord(const double* values, std::size_t n, int blanks) {
  std::string s;
  const std::string sep(std::size_t(blanks), ' ');
  for (std::size_t i = 0; i < n; ++i) {
    // The first line holds the time and ten values; each later line holds ten values and is
    // indented 10 blanks. For i=11, (i-1)%10==0 and i>1, so the indent is added; for i=1 it is
    // not.
    if (i > 0 && (i - 1) % 10 == 0 && i > 1) s += std::string(10, ' ');
    // The time field (i=0) is 9 wide, and every value field is 11 wide.
    s += vf_NumberField(values[i], i == 0 ? 9 : 11);
    s += sep;
    // A break comes after values 10, 20, … and at the record's end; when both hold, only one CRLF
    // is written.
    if (i + 1 == n || (i % 10 == 0 && i > 0)) s += "\r\n";
  }
  return s;
}

// ---- header ----

namespace {

// The record is 64 bytes: 16 zero, pin, element, 8 zero, pick point, three doubles, lastRow, axis,
// two flags, 2 zero. Binding pointers are not stored; the gate path after the axes carries them.
bool writeChannel(RecStream& s, const ChannelRecord& c) {
  std::uint8_t zero[16] = {};
  return s.write(zero, 16) && putU16(s, c.pin) && putU16(s, c.element) && s.write(zero, 8) &&
         putI16(s, c.pickX) && putI16(s, c.pickY) && putF64(s, c.offset) && putF64(s, c.factor) &&
         putF64(s, c.lastValue) && putI16(s, c.lastRow) && putU16(s, c.axis) && putU8(s, c.hidden) &&
         putU8(s, c.interpolate) && s.write(zero, 2);
}

// The field order must stay identical to writeChannel; the zero areas are read into skip and not
// checked.
bool readChannel(RecStream& s, ChannelRecord& c) {
  std::uint8_t skip[16];
  return s.read(skip, 16) && getU16(s, c.pin) && getU16(s, c.element) && s.read(skip, 8) && getI16(s, c.pickX) &&
         getI16(s, c.pickY) && getF64(s, c.offset) && getF64(s, c.factor) && getF64(s, c.lastValue) &&
         getI16(s, c.lastRow) && getU16(s, c.axis) && getU8(s, c.hidden) && getU8(s, c.interpolate) &&
         s.read(skip, 2);
}

// Each axis record is 80 bytes: 8 raw lead bytes, two doubles, a 39-byte name and a 17-byte unit.
bool writeAxis(RecStream& s, const AxisRecord& a) {
  return s.write(a.lead, 8) && putF64(s, a.offset) && putF64(s, a.scale) && s.write(a.name, 39) &&
         s.write(a.unit, 17);
}

bool readAxis(RecStream& s, AxisRecord& a) {
  const bool ok = s.read(a.lead, 8) && getF64(s, a.offset) && getF64(s, a.scale) && s.read(a.name, 39) &&
                  s.read(a.unit, 17);
  // The name and unit are terminated even after a failed read, so they are always terminated C
  // strings.
  a.name[38] = 0;
  a.unit[16] = 0;
  return ok;
}

// A depth-first search: the k-th instance is walked alongside the k-th gate, and call gates
// descend into their sub-logic with that instance's children. path collects gate numbers from
// owner down to c.gate. A null c.instance matches the gate in any instance, and depth over 100
// stops the search.
bool findPath(const model::LogicRecord* logic, const model::GateInstance* instances, const ChannelRecord& c,
              int depth, std::vector<std::uint16_t>& path) {
  if (!logic || depth > 100) return false;
  const model::GateInstance* in = instances;
  // When the instance list runs out, in becomes null, and later call gates are not entered.
  for (const model::GateRecord* g = logic->FirstGate; g; g = g->Next, in = in ? in->Next : nullptr) {
    if (g == c.gate && (!c.instance || in == c.instance)) {
      path.push_back(g->GateNumber);
      return true;
    }
    if (g->Kind == model::kKindCall && in) {
      path.push_back(g->GateNumber);
      if (findPath(model::subLogic(g), in->Children, c, depth + 1, path)) return true;
      // The number is removed again on a dead end, so path holds only the current route.
      path.pop_back();
    }
  }
  return false;
}

// The header of a file before anything of it is taken over.
struct StagedHeader {
  std::uint8_t grid = 0, xy = 0, gateFlag = 0, paused = 0, roll = 0;
  std::uint16_t xChannel = 0, triggerChannel = 0, count = 0, axesShown = 0;
  std::int16_t trigger = 0;
  double timePerDivision = 1.0, triggerLevel = 0.0;
  std::vector<ChannelRecord> channels;
  ChannelRecord gateChannel;
  std::array<AxisRecord, 5> axes{};
  std::vector<std::vector<std::uint16_t>> paths;
};

// Fields are read in the exact order vf_WriteHeader writes them; any change must be made in both.
bool readStaged(RecStream& s, StagedHeader& h) {
  if (!(getU8(s, h.grid) && getU8(s, h.xy) && getU8(s, h.gateFlag) && getU16(s, h.xChannel) && getU8(s, h.paused) &&
        getU8(s, h.roll) && getI16(s, h.trigger) && getF64(s, h.timePerDivision) && getF64(s, h.triggerLevel) &&
        getU16(s, h.triggerChannel) && getU16(s, h.count)))
    return false;
  // A header that would load only in part is refused whole.
  if (!(h.timePerDivision > 0.0) || !std::isfinite(h.timePerDivision) || h.count > kMaxChannels || h.gateFlag > 1)
    return false;
  // Safe to size here, since count was checked against kMaxChannels above.
  h.channels.resize(h.count);
  for (auto& c : h.channels)
    if (!readChannel(s, c) || c.axis >= 5) return false;
  // The gate channel is present only when the flag is 1, and it is checked like the others.
  if (h.gateFlag == 1 && (!readChannel(s, h.gateChannel) || h.gateChannel.axis >= 5)) return false;
  if (!getU16(s, h.axesShown)) return false;
  for (auto& a : h.axes)
    if (!readAxis(s, a)) return false;
  // There is one path per channel plus, when the flag is 1, the gate channel's path last.
  const int paths = h.count + (h.gateFlag == 1 ? 1 : 0);
  h.paths.resize(std::size_t(paths));
  // Each path is a run of words ended by 0; it may hold at most kMaxPathWords words including the
  // 0, and a longer one refuses the header.
  for (auto& p : h.paths) {
    for (;;) {
      std::uint16_t w = 0;
      if (!getU16(s, w)) return false;
      p.push_back(w);
      if (w == 0) break;
      if (p.size() >= std::size_t(kMaxPathWords)) return false;
    }
  }
  return true;
}

// Follows a gate path from the owner; binds the channel or clears it.
bool bindPath(Recorder& r, ChannelRecord& c, model::LogicRecord* owner, const std::vector<std::uint16_t>& path) {
  // Bindings are cleared first, so any refusal below leaves the channel unbound rather than half
  // bound.
  c.logic = nullptr;
  c.gate = nullptr;
  c.instance = nullptr;
  c.valuePtr = nullptr;
  // A path of only {0} is an unbound channel, not a failure.
  if (path.size() < 2) return true;   // no binding stored
  model::LogicRecord* logic = owner;
  model::GateInstance* instances = owner ? owner->FirstInstance : nullptr;
  // Each word but the closing 0 names a gate on one level. For {5, 12, 0}, gate 5 must be a call
  // gate; the walk enters it, and gate 12 (i+2==3) is bound.
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    model::GateRecord* g = logic ? logic->FirstGate : nullptr;
    model::GateInstance* in = instances;
    // The instance moves in step with the gate, as in findPath.
    for (; g && g->GateNumber != path[i]; g = g->Next) in = in ? in->Next : nullptr;
    if (!g) return false;
    if (i + 2 == path.size()) {
      std::int16_t x = c.pickX, y = c.pickY;
      model::ConnectionHit hit;
      // The stored pick point must still hit this gate's pin; a drawing that changed there refuses
      // the binding.
      model::gg_NearestConnection(logic, x, y, hit);
      if (hit.sourceGate != g || hit.sourcePin != c.pin) return false;
      // A null slot from tr_ValueSlot refuses the binding.
      double* slot = tr_ValueSlot(g, in, c.pin, c.element);
      if (!slot) return false;
      c.logic = logic;
      c.gate = g;
      c.instance = in;
      c.valuePtr = slot;
      return true;
    }
    // Every level except the last must be a call gate that has an instance to descend into.
    if (g->Kind != model::kKindCall || !in) return false;
    logic = model::subLogic(g);
    instances = in->Children;
  }
  return false;
}

// Only stored fields are copied; the target's binding pointers are left for bindPath.
void copyChannel(ChannelRecord& to, const ChannelRecord& from) {
  to.pin = from.pin;
  to.element = from.element;
  to.pickX = from.pickX;
  to.pickY = from.pickY;
  to.offset = from.offset;
  to.factor = from.factor;
  to.lastValue = from.lastValue;
  to.lastRow = from.lastRow;
  to.axis = from.axis;
  to.hidden = from.hidden;
  to.interpolate = from.interpolate;
}

} // namespace

// Returns gate numbers ending with 0, or just {0} when the channel is unbound or its gate is not
// found; bindPath reads {0} as no binding.
std::vector<std::uint16_t> vf_GatePath(const model::LogicRecord* owner, const ChannelRecord& c) {
  std::vector<std::uint16_t> path;
  if (c.logic && c.gate && owner && findPath(owner, owner->FirstInstance, c, 0, path)) {
    path.push_back(0);
    return path;
  }
  return {0};
}

bool vf_WriteHeader(RecStream& s, const Recorder& r, const model::LogicRecord* owner) {
  // The gate flag byte is written as 1 only when the channel really exists, so the reader's count
  // of records matches.
  const bool gate = r.recHasGateChannel && r.gateChannel;
  const std::uint16_t n = std::uint16_t(r.channels.size());
  if (!(putU8(s, r.recGrid) && putU8(s, r.recXY) && putU8(s, gate ? 1 : 0) && putU16(s, r.recXChannel) &&
        putU8(s, r.recPaused) && putU8(s, r.recRoll) && putI16(s, r.recTrigger) && putF64(s, r.recTimePerDivision) &&
        putF64(s, r.recTriggerLevel) && putU16(s, r.recTriggerChannel) && putU16(s, n)))
    return false;
  for (const auto& c : r.channels)
    if (!writeChannel(s, *c)) return false;
  if (gate && !writeChannel(s, *r.gateChannel)) return false;
  if (!putU16(s, r.recAxesShown)) return false;
  for (const auto& a : r.recAxes)
    if (!writeAxis(s, a)) return false;
  // Paths follow the axes in the same order as the channel records, with the gate channel last, as
  // readStaged expects.
  auto writePath = [&](const ChannelRecord& c) {
    for (std::uint16_t w : vf_GatePath(owner, c))
      if (!putU16(s, w)) return false;
    return true;
  };
  for (const auto& c : r.channels)
    if (!writePath(*c)) return false;
  if (gate && !writePath(*r.gateChannel)) return false;
  return true;
}

// Returns -1 when the header cannot be read, and then the Recorder is left unchanged. Returns 1
// when it loaded but some channel could not be rebound, and 0 otherwise.
int vf_ReadHeader(RecStream& s, Recorder& r, model::LogicRecord* owner) {
  StagedHeader h;
  if (!readStaged(s, h)) return -1;
  r.recGrid = h.grid;
  r.recXY = h.xy;
  r.recXChannel = h.xChannel;
  r.recPaused = h.paused;
  r.recRoll = h.roll;
  // Any stored trigger is reduced to -1, 0 or 1 by its sign.
  r.recTrigger = h.trigger < 0 ? -1 : h.trigger > 0 ? 1 : 0;
  r.recTimePerDivision = h.timePerDivision;
  r.recTriggerLevel = h.triggerLevel;
  r.recTriggerChannel = h.triggerChannel;
  // From here on, the loops use the size of the resulting channel list.
  tr_SetChannelCount(r, 1, h.count);
  r.recDefaultChannelCount = std::uint16_t(r.channels.size());
  for (std::size_t i = 0; i < r.channels.size(); ++i) copyChannel(*r.channels[i], h.channels[i]);
  tr_SetGateChannel(r, h.gateFlag == 1);
  if (r.gateChannel) copyChannel(*r.gateChannel, h.gateChannel);
  // At most 4 is accepted.
  r.recAxesShown = std::min<std::uint16_t>(h.axesShown, 4);
  r.recAxes = h.axes;
  int result = 0;
  for (std::size_t i = 0; i < r.channels.size(); ++i)
    if (!bindPath(r, *r.channels[i], owner, h.paths[i])) result = 1;
  if (r.gateChannel) {
    if (!bindPath(r, *r.gateChannel, owner, h.paths.back())) result = 1;
    // A gate channel that could not be bound is removed.
    if (!r.gateChannel->logic) tr_SetGateChannel(r, false);
  }
  // Trigger and X channels are looked up by their stored numbers after binding; the X channel is
  // only looked up in XY mode.
  r.triggerChannel = r.channel(r.recTriggerChannel);
  r.xChannel = r.recXY ? r.channel(r.recXChannel) : nullptr;
  for (std::size_t i = 0; i < r.channels.size(); ++i) {
    const ChannelRecord& c = *r.channels[i];
    // The table is indexed from 1, and hidden is turned into a visible flag (hidden 1 gives 0).
    r.recChannelTable[i + 1] = ChannelSettings{c.offset, c.factor, c.axis, c.interpolate, std::uint8_t(c.hidden ? 0 : 1)};
  }
  // The layout is rebuilt only when a window exists.
  if (r.hasWindow) tr_SetLayout(r, r.winLeft, r.winTop, r.winWidth, r.winHeight);
  return result;
}

// ---- set-up files ----

bool vf_WriteParFile(Recorder& r, model::LogicRecord* owner, const std::string& chosen) {
  // An empty name opens a file dialog; cancelling it returns false.
  std::string path = chosen;
  if (path.empty()) {
    path = ".PAR";
    if (!modelfiles::gem_FileSelect(path, ".PAR")) return false;
  }
  // The whole header is built in memory and written in one atomic step, so a failed save leaves
  // the old file as it was.
  MemStream m;
  if (!vf_WriteHeader(m, r, owner)) return false;
  std::string why;
  if (!plat::path::writeFileAtomic(plat::path::resolveForWrite(plat::path::normalize(path)),
                                   std::string_view(reinterpret_cast<const char*>(m.data.data()), m.data.size()),
                                   &why)) {
    model::shell().msg_FileError(why);
    return false;
  }
  return true;
}

bool vf_ReadParFile(Recorder& r, model::LogicRecord* owner, const std::string& chosen) {
  std::string path = chosen;
  if (path.empty()) {
    path = ".PAR";
    if (!modelfiles::gem_FileSelect(path, ".PAR")) return false;
  }
  FileHandle h = -1;
  if (modelfiles::gem_OpenForReading(path, h) < 1) {
    model::shell().msg_FileError(path + ": cannot be read (no readable, non-empty file)");
    return false;
  }
  FileStream f(h);
  const int result = vf_ReadHeader(f, r, owner);
  // Result 1, partly rebound, still counts as loaded here; only an unreadable head drops the
  // channels.
  if (result == -1) {
    tr_RemoveAllChannels(r);
    model::shell().msg_FileError(path + ": no set-up file (its head cannot be read)");
  }
  // Runs after both a good and a failed read.
  tr_ResetWindow(r);
  return result != -1;
}

// ---- the output ----

namespace {

// A VAL output starts with the full set-up header, VAT with a three-digit count line, and VDB with
// a 16-bit count. Printer output is never passed here.
bool writeHead(Recorder& r, model::LogicRecord* owner) {
  RecStream& s = *r.out;
  const std::uint16_t n = std::uint16_t(r.channels.size());
  switch (r.recOutputKind) {
  case kKindVal: return vf_WriteHeader(s, r, owner);
  case kKindVat: {
    const std::string head = vf_VatHead(n);
    return s.write(head.data(), head.size());
  }
  case kKindVdb: return putU16(s, n);
  default: return false;
  }
}

void afterOpen(Recorder& r) {
  // The offset just after the head is where samples start; printer output has no stream and uses
  // 0.
  r.recFirstSamplePos = std::uint32_t(r.out ? r.out->tell() : 0);
  r.recScrollPos = r.recScrollPage = 0;
  // One record is an 8-byte time plus 8 bytes per channel: 3 channels give 32.
  r.recRecordSize = std::uint16_t(8 * r.channels.size() + 8);
  r.recSeekable = r.recOutputKind < 3 ? 1 : 0;
  r.recLastTime = -1.0;
}

} // namespace

bool vf_OpenOutputAs(Recorder& r, model::LogicRecord* owner, const std::string& chosen) {
  std::string name = chosen;
  if (name.empty()) {
    // The dialog starts at the last output name, or at ".VAL".
    name = r.outputName.empty() ? std::string(".VAL") : r.outputName;
    if (!modelfiles::gem_FileSelect(name, ".V*")) return false;
  }
  const std::uint16_t kind = vf_OutputKindOf(name);
  // Cleared before the check, so a refused name also leaves the output unseekable.
  r.recSeekable = 0;
  if (kind == kKindNone) return false;
  // The previous output is closed without an end marker.
  vf_CloseOutput(r, false);
  r.recOutputKind = kind;
  r.recordedLogic = owner;
  r.outputReplay = false;
  if (kind == kKindPrinter) {
    r.outputOpen = true;
    r.printerText.clear();
    afterOpen(r);
    // Printer output only gathers text in printerText; no file is opened.
    r.recWritten = 1;
    return true;
  }
  // Only a file (or a new name) is replaced: a FIFO, device or folder at the
  // name is refused.
  struct stat there;
  // lstat does not follow links, so a symbolic link at the name is accepted and replaced by the
  // rename.
  if (::lstat(name.c_str(), &there) == 0 && !S_ISREG(there.st_mode) && !S_ISLNK(there.st_mode)) {
    tellOutputFailure(name + (S_ISDIR(there.st_mode) ? ": is a folder" : ": is no file") + "; not replaced");
    return false;
  }
  // Made anew, exclusively and held while it is written: nothing put at the
  // work name is written through, a killed run's work file is removed, one
  // another program writes is left alone.
  const std::string work = plat::path::resolveForWrite(plat::path::normalize(name + "~"));
  std::string why;
  const int fd = plat::path::createHeldFile(work, 0666, &why);
  const FileHandle h = fd < 0 ? FileHandle(-1) : modelfiles::gem_AdoptDescriptor(fd);
  // A handle below 1 counts as none; the created work file is then removed.
  if (h < 1) {
    if (fd >= 0) ::unlink(work.c_str());
    tellOutputFailure(fd < 0 ? why : work + ": no file handle free");
    return false;
  }
  // From here, vf_CloseOutput finds the work file through workPath and cleans it up.
  r.out = std::make_unique<FileStream>(h);
  r.workPath = work;
  r.outputName = name;
  r.outputOpen = true;
  r.recFile = h;
  // A failed head closes through vf_CloseOutput, which does not rename a work file whose stream
  // failed.
  if (!writeHead(r, owner)) {
    vf_CloseOutput(r, false);
    return false;
  }
  afterOpen(r);
  r.recWritten = 1;
  return true;
}

bool vf_OpenOutputVal(Recorder& r, model::LogicRecord* owner) {
  // The temp VAL name is used when no name was set; any name that is not a VAL file is refused.
  std::string name = r.outputName.empty() ? vf_TempValName(r) : r.outputName;
  if (vf_OutputKindOf(name) != kKindVal) return false;
  return vf_OpenOutputAs(r, owner, name);
}

bool vf_OpenValForReplay(Recorder& r, model::LogicRecord* owner, const std::string& chosen) {
  std::string name = chosen;
  if (name.empty()) {
    name = ".VAL";
    if (!modelfiles::gem_FileSelect(name, ".VAL")) return false;
  }
  const std::uint16_t kind = vf_OutputKindOf(name);
  if (kind == kKindNone) return false;
  // Replay reads only VAL files; other kinds get a numbered message.
  if (kind != kKindVal) {
    recShowMessage(50044);
    return false;
  }
  vf_CloseOutput(r, false);
  FileHandle h = -1;
  if (modelfiles::gem_OpenForReading(name, h) < 1) {
    model::shell().msg_FileError(name + ": cannot be read (no readable, non-empty file)");
    return false;
  }
  r.out = std::make_unique<FileStream>(h);
  r.outputOpen = true;
  r.outputReplay = true;
  r.outputName = name;
  r.recOutputKind = kKindVal;
  r.recSeekable = 1;
  r.recordedLogic = owner;
  const int result = vf_ReadHeader(*r.out, r, owner);
  // Unlike set-up files, a partly bound header is refused here too, with its own numbered message.
  if (result != 0) {
    tr_RemoveAllChannels(r);
    vf_CloseOutput(r, false);
    if (result == 1) recShowMessage(50040);
    else model::shell().msg_FileError(name + ": no value file (its set-up cannot be read)");
    return false;
  }
  tr_ResetWindow(r);
  afterOpen(r);
  // Set again after afterOpen, which derives it from the kind.
  r.recSeekable = 1;
  // With nothing counted as written, closing a replay appends nothing.
  r.recWritten = 0;
  return true;
}

void vf_CloseOutput(Recorder& r, bool final) {
  // Printer output and closed outputs skip the file steps; the reset below runs in every case.
  if (r.outputOpen && r.recOutputKind != kKindPrinter && r.out) {
    bool complete = true;
    // Only a final close of a recorded VAL gets the end marker and the encoded logic state
    // appended.
    if (!r.outputReplay && final && r.recWritten && r.recOutputKind == kKindVal) {
      // The stream is moved to the end first, so the marker always follows the last sample.
      r.out->seek(r.out->size());
      if (putF64(*r.out, kEndMarker) && r.recordedLogic) {
        const auto state = modelfiles::mdl_EncodeLogicState(*r.recordedLogic);
        complete = r.out->write(state.data(), state.size());
      }
    }
    int error = 0;
    if (auto* f = dynamic_cast<FileStream*>(r.out.get())) {
      // flush() also reports an earlier write failure of the stream.
      complete = f->flush() && complete;
      // All of it on the disk before it takes the file's name.
      if (complete && !r.outputReplay && !r.workPath.empty() && ::fsync(f->handle()) != 0) {
        complete = false;
        error = errno;
      }
      // The error told is the fsync errno, else the stream's first error, else EIO.
      if (!complete && !error) error = f->error() ? f->error() : EIO;
    }
    // The stream is released before the work file is renamed or removed.
    r.out.reset();
    if (!r.outputReplay && !r.workPath.empty()) {
      // The finished file takes its name; a failed one never replaces what
      // the file held: its work file goes, and the user is told once.
      const std::string target = plat::path::resolveForWrite(plat::path::normalize(r.outputName));
      if (!complete) {
        ::unlink(r.workPath.c_str());
        tellOutputFailure(r.outputName + ": " + std::strerror(error) + "; the file keeps what it held");
      } else if (std::rename(r.workPath.c_str(), target.c_str()) != 0) {
        tellOutputFailure(target + ": " + std::strerror(errno) + "; the samples are kept in " + r.workPath);
      } else {
        gToldOutput.clear();
      }
    }
  }
  r.out.reset();
  r.workPath.clear();
  r.recFile = -1;
  r.outputOpen = false;
  r.outputReplay = false;
  r.recSeekable = 0;
  r.recLastTime = -1.0;
  // Every close resets the name to the temp VAL file; tr_RestartOutput saves the name first for
  // this reason.
  r.outputName = vf_TempValName(r);
}

bool tr_WriteSample(Recorder& r) {
  // With no output open, nothing is written and the call counts as a success.
  if (!r.outputOpen) return true;
  r.recWritten = 1;
  const std::size_t n = r.channels.size();
  double rec[kMaxChannels + 1];
  rec[0] = r.writeTime;
  for (std::size_t i = 0; i < n; ++i) rec[i + 1] = r.writeValues[i];
  bool ok = true;
  switch (r.recOutputKind) {
  case kKindVal:
  case kKindVdb:
    // VAL and VDB records are raw doubles, time first, recRecordSize bytes each.
    for (std::size_t i = 0; ok && i <= n; ++i) ok = putF64(*r.out, rec[i]);
    break;
  case kKindVat: {
    const std::string t = vf_VatRecord(rec, n + 1, 1);
    ok = r.out->write(t.data(), t.size());
    break;
  }
  // Printer records are only gathered in memory.
  case kKindPrinter: r.printerText += vf_PrinterRecord(rec, n + 1, 1); break;
  default: ok = false;
  }
  // A failed write closes the output without an end marker.
  if (!ok) vf_CloseOutput(r, false);
  return ok;
}

bool tr_ReadSample(Recorder& r) {
  if (!r.out) return false;
  // The last time is kept so it can be put back when the end marker is reached.
  r.keptSampleTime = r.recSampleTime;
  double t = 0.0;
  if (!getF64(*r.out, t)) return false;
  if (t != kEndMarker) {
    r.recSampleTime = t;
    for (std::size_t i = 0; i < r.channels.size(); ++i)
      if (!getF64(*r.out, r.readValues[i])) return false;
    return true;
  }
  // The stream steps back over the marker so it stays the next thing read.
  r.out->seek(r.out->tell() - 8);
  r.recSampleTime = r.keptSampleTime;
  return false;
}

void tr_RestartOutput(Recorder& r, model::LogicRecord* owner) {
  // The name is taken before vf_CloseOutput resets outputName.
  const std::string name = r.outputOpen ? r.outputName : (r.outputName.empty() ? vf_TempValName(r) : r.outputName);
  // This closes for good, so a VAL gets its end marker and logic state before it is reopened.
  vf_CloseOutput(r, true);
  tr_ComputeScroll(r);
  tr_ResetWindow(r);
  r.outputName = name;
  // The result is ignored; a name that is not a VAL file leaves no output open.
  vf_OpenOutputVal(r, owner);
  tr_ComputeScroll(r);
}

} // namespace rec
