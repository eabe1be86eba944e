/*
 * Converts the model's logic, gate, pin, wire-point, port, module, type and step records to and
 * from fixed byte layouts. Each writer has a reader that takes the same fields in the same order
 * and width, so any change on one side must be made on the other. Links between records are not
 * taken from the records themselves but travel in separate links arguments, so the caller decides
 * how they are numbered in the file. Logic and gate records can also be read in an older, shorter
 * layout. That layout is copied into a zeroed image of the current size and patched before
 * decoding.
 */
#include "modelfiles/recordio.h"

#include <cstring>

namespace modelfiles {

using namespace model;

// Writes a 44-byte block: five doubles, then two 16-bit words. readStepBlock mirrors this order,
// and writeLogicRecord relies on the size to place currentStep at offset 104 (60 + 44).
void writeStepBlock(ByteWriter& w, const StepBlock& s) {
  w.f64(s.simTime);
  w.f64(s.interval);
  w.f64(s.minInterval);
  w.f64(s.maxInterval);
  w.f64(s.incrInterval);
  w.u16(s.maxIterations);
  w.u16(s.stepFlags);
}

void readStepBlock(ByteReader& r, StepBlock& s) {
  s.simTime = r.f64();
  s.interval = r.f64();
  s.minInterval = r.f64();
  s.maxInterval = r.f64();
  s.incrInterval = r.f64();
  s.maxIterations = r.u16();
  s.stepFlags = r.u16();
}

// Lays the record out field by field; the trailing comments give byte offsets. Further ends the
// record at 168 + 68 = 236 bytes, so the record written here is 236 bytes long.
void writeLogicRecord(ByteWriter& w, const LogicRecord& l, const LogicLinks& k) {
  const std::size_t start = w.size();
  w.u32(k.next);
  // Name takes 17 raw bytes (4..20), so the zero byte at 21 is needed to keep AuxWord at offset
  // 22.
  w.raw(l.Name, 17);
  w.u8(0);                      // 21: alignment
  w.u16(l.AuxWord);             // 22
  w.u16(l.InputPortCount);      // 24
  w.u16(l.OutputPortCount);     // 26
  w.u32(k.firstGate);           // 28
  w.u32(k.linkId);              // 32
  w.u32(l.AuxLong);             // 36
  w.u16(l.Flags);               // 40
  w.u16(l.FlagsAux);            // 42
  w.i16(l.Height);              // 44
  w.i16(l.Width);               // 46
  w.u32(k.inputPorts);          // 48
  w.u32(k.outputPorts);         // 52
  w.u16(l.GateCounter);         // 56
  w.u16(0);                     // 58: alignment
  writeStepBlock(w, l.StepBlock);  // 60
  w.f64(l.currentStep);         // 104
  w.f64(l.previousStep);        // 112
  w.raw(l.Text1, 16);           // 120
  w.raw(l.Text2, 16);           // 136
  w.raw(l.Text3, 16);           // 152
  w.raw(l.Further, 68);         // 168
  (void)start;
}

// Takes the whole record from r in one piece and decodes it from a local image. A short input
// therefore returns false before any field of l or k is changed.
bool readLogicRecord(ByteReader& r, LogicRecord& l, LogicLinks& k, bool old) {
  const std::size_t n = old ? kOldLogicRecordSize : kLogicRecordSize;
  const std::uint8_t* p = r.take(n);
  if (!p) return false;
  // Zero-filled so that bytes an older, shorter record lacks decode as zero.
  std::uint8_t img[kLogicRecordSize] = {};
  std::memcpy(img, p, n);
  // Older records are patched before decoding: previousStep (offset 112) gets a copy of
  // currentStep (offset 104), and the first byte of Text1 (offset 120) is cleared.
  if (old) {
    std::memcpy(img + 112, img + 104, 8);
    img[120] = 0;
  }
  ByteReader b(img, sizeof img);
  k.next = b.u32();
  b.raw(l.Name, 17);
  // The alignment byte here and the word at 58 below are read and dropped so the reader stays in
  // step with the writer's offsets.
  b.u8();
  l.AuxWord = b.u16();
  l.InputPortCount = b.u16();
  l.OutputPortCount = b.u16();
  k.firstGate = b.u32();
  k.linkId = b.u32();
  l.AuxLong = b.u32();
  l.Flags = b.u16();
  l.FlagsAux = b.u16();
  l.Height = b.i16();
  l.Width = b.i16();
  k.inputPorts = b.u32();
  k.outputPorts = b.u32();
  l.GateCounter = b.u16();
  b.u16();
  readStepBlock(b, l.StepBlock);
  l.currentStep = b.f64();
  l.previousStep = b.f64();
  b.raw(l.Text1, 16);
  b.raw(l.Text2, 16);
  b.raw(l.Text3, 16);
  b.raw(l.Further, 68);
  return true;
}

// Writes the 68-byte gate record at the offsets shown, with bytes 5 and 42 as zero padding.
// decodeGateRecord reads the same absolute offsets, so the two must change together.
void putGateRecord(ByteCursor& w, const GateRecord& g, const GateLinks& k) {
  w.u32(k.next);             // 0
  w.u8(g.Kind);              // 4
  w.u8(0);                   // 5
  w.i16(g.X);                // 6
  w.i16(g.Y);                // 8
  w.u16(g.InputCount);       // 10
  w.u16(g.OutputCount);      // 12
  w.u16(g.ExtraCount);       // 14
  w.u16(g.StateCount);       // 16
  w.u16(g.VectorDimension);  // 18
  w.u32(k.inputs);           // 20
  w.u32(k.outputs);          // 24
  w.u32(k.extra);            // 28
  w.u32(k.sub);              // 32
  w.u16(g.Flags);            // 36
  w.u16(g.UseCount);         // 38
  w.u16(g.GateNumber);       // 40
  w.u16(0);                  // 42
  w.u32(k.linkId);           // 44
  w.u32(g.AuxLong);          // 48
  w.u8(g.AuxByte);           // 52
  w.u8(g.AuxByte2);          // 53
  w.u16(g.AuxWord54);        // 54
  w.u16(g.Selected);         // 56
  w.u16(g.HeldSelected);     // 58
  w.u16(g.BitCount);         // 60
  w.u16(g.WordCount);        // 62
  w.u16(g.SequenceNumber);   // 64
  w.u16(g.AuxWord66);        // 66
}

// Grows out by the record's full size first, then fills that space through a cursor.
void writeGateRecord(ByteWriter& out, const GateRecord& g, const GateLinks& k) {
  ByteCursor w(out.grow(kGateRecordSize));
  putGateRecord(w, g, k);
}

// Decodes by absolute offset, so the padding bytes need no skipping. X and Y come back signed by
// casting the 16-bit words, so 0xFFFE gives -2.
void decodeGateRecord(const std::uint8_t* p, GateRecord& g, GateLinks& k) {
  k.next = getU32(p);
  g.Kind = p[4];
  g.X = std::int16_t(getU16(p + 6));
  g.Y = std::int16_t(getU16(p + 8));
  g.InputCount = getU16(p + 10);
  g.OutputCount = getU16(p + 12);
  g.ExtraCount = getU16(p + 14);
  g.StateCount = getU16(p + 16);
  g.VectorDimension = getU16(p + 18);
  k.inputs = getU32(p + 20);
  k.outputs = getU32(p + 24);
  k.extra = getU32(p + 28);
  k.sub = getU32(p + 32);
  g.Flags = getU16(p + 36);
  g.UseCount = getU16(p + 38);
  g.GateNumber = getU16(p + 40);
  k.linkId = getU32(p + 44);
  g.AuxLong = getU32(p + 48);
  g.AuxByte = p[52];
  g.AuxByte2 = p[53];
  g.AuxWord54 = getU16(p + 54);
  g.Selected = getU16(p + 56);
  g.HeldSelected = getU16(p + 58);
  g.BitCount = getU16(p + 60);
  g.WordCount = getU16(p + 62);
  g.SequenceNumber = getU16(p + 64);
  g.AuxWord66 = getU16(p + 66);
}

// Returns false only when r cannot supply n bytes. Records in the current layout decode straight
// from the input buffer.
bool readGateRecord(ByteReader& r, GateRecord& g, GateLinks& k, bool old) {
  const std::size_t n = old ? kOldGateRecordSize : kGateRecordSize;
  const std::uint8_t* p = r.take(n);
  if (!p) return false;
  if (!old) {
    decodeGateRecord(p, g, k);
    return true;
  }
  // The older record lacks the last four bytes and its byte 52 is not kept.
  std::uint8_t img[kGateRecordSize] = {};
  std::memcpy(img, p, n);
  // AuxByte therefore reads as zero for every older record, whatever the file held at that byte.
  img[52] = 0;
  decodeGateRecord(img, g, k);
  return true;
}

// Writes 20 bytes: the source link at 0, words at 4, 6 and 8, padding at 10, and the wire and
// branch links at 12 and 16, where decodeInputPin reads them.
void putInputPin(ByteCursor& w, const InputPin& p, const PinLinks& k) {
  w.u32(k.source);
  w.u16(p.SourcePin);
  w.u16(p.Type);
  w.u16(p.Flags);
  w.u16(0);
  w.u32(k.wire);
  w.u32(k.branchOf);
}

void writeInputPin(ByteWriter& out, const InputPin& p, const PinLinks& k) {
  ByteCursor w(out.grow(kInputPinSize));
  putInputPin(w, p, k);
}

void decodeInputPin(const std::uint8_t* b, InputPin& p, PinLinks& k) {
  k.source = getU32(b);
  p.SourcePin = getU16(b + 4);
  p.Type = getU16(b + 6);
  p.Flags = getU16(b + 8);
  k.wire = getU32(b + 12);
  k.branchOf = getU32(b + 16);
}

// When the record is not available, the pin's words and its links are all zeroed instead of
// keeping old values.
void readInputPin(ByteReader& r, InputPin& p, PinLinks& k) {
  if (const std::uint8_t* b = r.take(kInputPinSize)) decodeInputPin(b, p, k);
  else p.SourcePin = p.Type = p.Flags = 0, k = PinLinks{};
}

void putOutputPin(ByteCursor& w, const OutputPin& p) {
  w.u16(p.FirstElement);
  w.u16(p.Type);
  w.u16(p.Flags);
}

void writeOutputPin(ByteWriter& out, const OutputPin& p) {
  ByteCursor w(out.grow(kOutputPinSize));
  putOutputPin(w, p);
}

void decodeOutputPin(const std::uint8_t* b, OutputPin& p) {
  p.FirstElement = getU16(b);
  p.Type = getU16(b + 2);
  p.Flags = getU16(b + 4);
}

// Follows the same rule as readInputPin: all three words become zero when the record cannot be
// taken.
void readOutputPin(ByteReader& r, OutputPin& p) {
  if (const std::uint8_t* b = r.take(kOutputPinSize)) decodeOutputPin(b, p);
  else p.FirstElement = p.Type = p.Flags = 0;
}

// An 8-byte point: the link to the next point first, then signed X and Y.
void putWirePoint(ByteCursor& w, const WirePoint& p, std::uint32_t next) {
  w.u32(next);
  w.i16(p.X);
  w.i16(p.Y);
}

void writeWirePoint(ByteWriter& out, const WirePoint& p, std::uint32_t next) {
  ByteCursor w(out.grow(kWirePointSize));
  putWirePoint(w, p, next);
}

void decodeWirePoint(const std::uint8_t* b, WirePoint& p, std::uint32_t& next) {
  next = getU32(b);
  p.X = std::int16_t(getU16(b + 4));
  p.Y = std::int16_t(getU16(b + 6));
}

void readWirePoint(ByteReader& r, WirePoint& p, std::uint32_t& next) {
  if (const std::uint8_t* b = r.take(kWirePointSize)) decodeWirePoint(b, p, next);
  else p.X = p.Y = 0, next = 0;
}

void writePortRow(ByteWriter& w, const PortRow& p) {
  w.i16(p.X);
  w.i16(p.Y);
  w.u16(p.Slot);
}

void readPortRow(ByteReader& r, PortRow& p) {
  p.X = r.i16();
  p.Y = r.i16();
  p.Slot = r.u16();
}

// Writes a 24-byte module head: next link, 12-byte name, two words and the list link. The code,
// variable and constant blocks follow separately through writeModuleTail.
void writeModuleHeader(ByteWriter& w, const ProjectModule& m, const ModuleLinks& k) {
  w.u32(k.next);
  w.raw(m.Name, 12);
  w.u16(m.Flags);
  w.u16(m.AuxWord);
  w.u32(k.list);
}

void readModuleHeader(ByteReader& r, ProjectModule& m, ModuleLinks& k) {
  k.next = r.u32();
  r.raw(m.Name, 12);
  m.Flags = r.u16();
  m.AuxWord = r.u16();
  k.list = r.u32();
}

// Each block is stored as its link followed by its size, with Loaded last; readModuleTail reads
// the seven 32-bit values back in this order.
void writeModuleTail(ByteWriter& w, const ProjectModule& m, const ModuleLinks& k) {
  w.u32(k.code);
  w.u32(m.CodeBlockSize);
  w.u32(k.variables);
  w.u32(m.VariableBlockSize);
  w.u32(k.constants);
  w.u32(m.ConstantBlockSize);
  w.u32(m.Loaded);
}

void readModuleTail(ByteReader& r, ProjectModule& m, ModuleLinks& k) {
  k.code = r.u32();
  m.CodeBlockSize = r.u32();
  k.variables = r.u32();
  m.VariableBlockSize = r.u32();
  k.constants = r.u32();
  m.ConstantBlockSize = r.u32();
  m.Loaded = r.u32();
}

// Pointers are never stored; a field records only whether one was set, as 1 or 0.
static std::uint32_t present(const void* p) { return p ? 1u : 0u; }

// Every pointer of the type becomes a presence flag, and the link id is supplied by the caller.
// readTypeRecord skips these flags and never restores the pointers.
void writeTypeRecord(ByteWriter& w, const GateTypeRecord& t, std::uint32_t next, std::uint32_t linkId) {
  w.u32(next);
  w.raw(t.Name, 16);
  w.u16(t.ExtraCount);
  w.u16(t.StateCount);
  w.u16(t.InputCount);
  w.u16(t.OutputCount);
  w.u32(present(t.StepProc));
  w.u32(present(t.Module));
  w.u32(present(t.InputPins));
  w.u32(present(t.OutputPins));
  w.i16(t.Height);
  w.i16(t.Width);
  w.u16(t.VariableCount);
  w.u16(t.ParamFieldCount);
  w.raw(t.AuxType, 2);
  w.u16(t.Flags);
  w.u16(t.StepLength);
  // The lengths of the ProcLength and Procs arrays fix the record size. The reader's 36-byte skip
  // after ProcLength must cover the Procs flags plus the two table flags.
  for (std::uint16_t v : t.ProcLength) w.u16(v);
  for (void* p : t.Procs) w.u32(present(p));
  w.u32(present(t.VariableTable));
  w.u32(present(t.ParamFields));
  w.u32(linkId);
}

void readTypeRecord(ByteReader& r, GateTypeRecord& t, std::uint32_t& next) {
  next = r.u32();
  r.raw(t.Name, 16);
  t.ExtraCount = r.u16();
  t.StateCount = r.u16();
  t.InputCount = r.u16();
  t.OutputCount = r.u16();
  // The pointers in t keep whatever values they held before the call.
  r.skip(16);   // step procedure, module, pin tables: pointers as stored
  t.Height = r.i16();
  t.Width = r.i16();
  t.VariableCount = r.u16();
  t.ParamFieldCount = r.u16();
  r.raw(t.AuxType, 2);
  t.Flags = r.u16();
  t.StepLength = r.u16();
  for (std::uint16_t& v : t.ProcLength) v = r.u16();
  r.skip(36);   // seven procedures, variable table, parameter fields
  // The link id written last ends up in t.LinkId, whereas next is returned to the caller.
  t.LinkId = r.u32();
}

// A 16-byte pin row of a type: position, side, type and eight raw Carried bytes.
void writeTypePinRow(ByteWriter& w, const TypePinRow& p) {
  w.i16(p.X);
  w.i16(p.Y);
  w.u16(p.Side);
  w.u16(p.Type);
  w.raw(p.Carried, 8);
}

void readTypePinRow(ByteReader& r, TypePinRow& p) {
  p.X = r.i16();
  p.Y = r.i16();
  p.Side = r.u16();
  p.Type = r.u16();
  r.raw(p.Carried, 8);
}

} // namespace modelfiles
