/*
 * Renders a document as plain text, one line per module, type, logic record, gate, pin and
 * run-time instance. Compiled modules list their gate types and pin tables and skip the logic
 * part. Other modules list each logic record's step settings, ports, gates, input wires and extra
 * bytes, and, when DumpOptions::values is set, the instance tree. Numbers print with 17
 * significant digits, bytes as lowercase hex, and names as quoted escaped text. Links to logic
 * records, types and source gates are printed as module/name paths or gate numbers.
 */
#include "modelfiles/dump.h"

#include "model/instances.h"
#include "model/slotvalue.h"
#include "platform/numtext.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace modelfiles {

using namespace model;

namespace {

// "%.17g" prints enough significant digits for a double to read back as the same value.
std::string num(double v) { return plat::num::formatDouble("%.17g", v); }

// Writes two lowercase digits per byte, high nibble first: bytes 0x0A 0xFF give "0aff"; n of 0
// gives an empty string.
std::string hex(const void* p, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  const auto* c = static_cast<const std::uint8_t*>(p);
  for (std::size_t i = 0; i < n; ++i) {
    s += digits[c[i] >> 4];
    s += digits[c[i] & 15];
  }
  return s;
}

// Stops at n bytes or at the first NUL, whichever comes first. Printable ASCII passes through, and
// every other byte, quote and backslash included, becomes \xNN: a quote inside a name comes out as
// \x22, so the result holds no unescaped quote between its own quotes.
std::string text(const char* s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n && s[i]; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 32 && c < 127 && c != '"' && c != '\\') out += char(c);
    else {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      out += b;
    }
  }
  return "\"" + out + "\"";
}

// Gives the 1-based position of g in the gate list, shown next to its gate number, or 0 when g is
// not in l.
int indexOf(const LogicRecord* l, const GateRecord* g) {
  int i = 1;
  for (const GateRecord* x = l->FirstGate; x; x = x->Next, ++i)
    if (x == g) return i;
  return 0;
}

// Searches every module, the first included, and prints "none" for null and "unknown" when no
// module holds the record.
std::string logicRef(const DocumentRecord& d, const LogicRecord* target) {
  if (!target) return "none";
  for (const ProjectModule* m = d.FirstModule; m; m = m->Next)
    for (const LogicRecord* l = firstLogicOf(m); l; l = l->Next)
      if (l == target) return text(m->Name, 12) + "/" + text(l->Name, 17);
  return "unknown";
}

// Same search as logicRef, over the gate types of each module.
std::string typeRef(const DocumentRecord& d, const GateTypeRecord* target) {
  if (!target) return "none";
  for (const ProjectModule* m = d.FirstModule; m; m = m->Next)
    for (const GateTypeRecord* t = firstTypeOf(m); t; t = t->Next)
      if (t == target) return text(m->Name, 12) + "/" + text(t->Name, 16);
  return "unknown";
}

void values(std::string& out, const char* what, const double* v, unsigned n) {
  out += std::string(" ") + what + "[";
  // The null check runs inside the loop, so a null array prints "[]" whatever n says.
  for (unsigned i = 0; i < n && v; ++i) out += (i ? " " : "") + num(v[i]);
  out += "]";
}

// Input or output slots as the program reads them, each by the type of the
// pin it belongs to (a pin takes as many slots as its type has elements): a
// word type's slot gives its word masked to its width, a REAL slot its f64.
// Slots beyond the pins, or without the gate's record, are shown as f64.
void pinValues(std::string& out, const char* what, const double* v, unsigned n, const GateRecord* g, bool inputs) {
  out += std::string(" ") + what + "[";
  unsigned at = 0;
  const unsigned pins = !g ? 0u : inputs ? (g->Inputs ? g->InputCount : 0u) : (g->Outputs ? g->OutputCount : 0u);
  // An example: pins whose types have 2 and 1 elements, with n of 5, print slots 0 and 1 by the
  // first pin's type, slot 2 by the second's, then slots 3 and 4 as raw f64.
  for (unsigned p = 0; p < pins && v && at < n; ++p) {
    const PinSignalType t = inputs ? g->Inputs[p].Type : g->Outputs[p].Type;
    for (unsigned e = 0; e < elementCount(t) && at < n; ++e, ++at) out += (at ? " " : "") + num(slot_Value(v + at, t));
  }
  for (; at < n && v; ++at) out += (at ? " " : "") + num(v[at]);
  out += "]";
}

void dumpInstances(std::string& out, const LogicRecord* l, const GateInstance* head, const DumpOptions& o,
                   int depth) {
  // Indentation grows by two spaces for each level, starting at four.
  const std::string pad(std::size_t(4 + 2 * depth), ' ');
  const GateRecord* g = l ? l->FirstGate : nullptr;
  for (const GateInstance* gi = head; gi; gi = gi->Next) {
    while (g && g->GateNumber != gi->GateNumber) g = g->Next;
    out += pad + "instance " + std::to_string(gi->GateNumber);
    pinValues(out, "in", gi->InputValues, gi->InputSlotCount, g, true);
    pinValues(out, "out", gi->OutputValues, gi->OutputSlotCount, g, false);
    // An instance with no extra-slot count of its own falls back to its gate's ExtraCount.
    values(out, "extra", gi->ExtraValues, gi->ExtraSlotCount ? gi->ExtraSlotCount : (g ? g->ExtraCount : 0));
    if (gi->StateSlotCount) values(out, "state", gi->StateValues, gi->StateSlotCount);
    if (o.runFields) out += " run " + hex(gi->RunFields, sizeof gi->RunFields);
    out += "\n";
    // Children are dumped against the called gate's sub-logic. Recursion stops below depth 32.
    if (gi->Children && depth < 32) dumpInstances(out, g ? subLogic(g) : nullptr, gi->Children, o, depth + 1);
    // Moving past the matched gate lets the next instance search start after it.
    if (g) g = g->Next;
  }
}

} // namespace

std::string mdl_DumpDocument(const DocumentRecord& d, const DumpOptions& o) {
  std::string out;
  int mi = 0;
  // The module index counts from 0 and includes the document's first module.
  for (const ProjectModule* m = d.FirstModule; m; m = m->Next, ++mi) {
    out += "module " + std::to_string(mi) + " " + text(m->Name, 12) + " flags " + std::to_string(m->Flags) +
           " aux " + std::to_string(m->AuxWord);
    if (isCompiled(m)) {
      // The variable block prints as hex when present and as "-" when it is null.
      out += " code " + std::to_string(m->CodeBlockSize) + " variables " + std::to_string(m->VariableBlockSize) +
             " " + (m->VariableBlock ? hex(m->VariableBlock, m->VariableBlockSize) : std::string("-")) +
             " constants " + std::to_string(m->ConstantBlockSize) + " loaded " + std::to_string(m->Loaded) + "\n";
      for (const GateTypeRecord* t = firstTypeOf(m); t; t = t->Next) {
        out += "  type " + text(t->Name, 16) + " extra " + std::to_string(t->ExtraCount) + " state " +
               std::to_string(t->StateCount) + " in " + std::to_string(t->InputCount) + " out " +
               std::to_string(t->OutputCount) + " size " + std::to_string(t->Width) + "x" + std::to_string(t->Height) +
               " vars " + std::to_string(t->VariableCount) + " params " + std::to_string(t->ParamFieldCount) +
               " flags " + std::to_string(t->Flags) + " step " + std::to_string(t->StepLength) + " procs";
        for (std::uint16_t n : t->ProcLength) out += " " + std::to_string(n);
        out += std::string(" code ") + (t->StepProc ? "yes" : "no") + "\n";
        for (unsigned i = 0; t->InputPins && i < t->InputCount; ++i)
          out += "    in " + std::to_string(i + 1) + " " + std::to_string(t->InputPins[i].X) + "," +
                 std::to_string(t->InputPins[i].Y) + " side " + std::to_string(t->InputPins[i].Side) + " type " +
                 std::to_string(t->InputPins[i].Type) + "\n";
        for (unsigned i = 0; t->OutputPins && i < t->OutputCount; ++i)
          out += "    out " + std::to_string(i + 1) + " " + std::to_string(t->OutputPins[i].X) + "," +
                 std::to_string(t->OutputPins[i].Y) + " side " + std::to_string(t->OutputPins[i].Side) + " type " +
                 std::to_string(t->OutputPins[i].Type) + "\n";
      }
      // Compiled modules have no logic records to list.
      continue;
    }
    out += "\n";
    for (const LogicRecord* l = firstLogicOf(m); l; l = l->Next) {
      out += "  logic " + text(l->Name, 17) + " aux " + std::to_string(l->AuxWord) + " ports " +
             std::to_string(l->InputPortCount) + "/" + std::to_string(l->OutputPortCount) + " auxlong " +
             std::to_string(l->AuxLong) + " flags " + std::to_string(l->Flags) + "/" + std::to_string(l->FlagsAux) +
             " size " + std::to_string(l->Width) + "x" + std::to_string(l->Height) + " counter " +
             std::to_string(l->GateCounter) + "\n";
      const StepBlock& s = l->StepBlock;
      out += "    step " + num(s.simTime) + " " + num(s.interval) + " " + num(s.minInterval) + " " +
             num(s.maxInterval) + " " + num(s.incrInterval) + " " + std::to_string(s.maxIterations) + " " +
             std::to_string(s.stepFlags) + " current " + num(l->currentStep) + " previous " + num(l->previousStep) +
             "\n";
      out += "    texts " + text(l->Text1, 16) + " " + text(l->Text2, 16) + " " + text(l->Text3, 16) + " further " +
             hex(l->Further, sizeof l->Further) + "\n";
      for (unsigned i = 0; l->InputPorts && i < l->InputPortCount; ++i)
        out += "    inport " + std::to_string(l->InputPorts[i].X) + "," + std::to_string(l->InputPorts[i].Y) +
               " slot " + std::to_string(l->InputPorts[i].Slot) + "\n";
      for (unsigned i = 0; l->OutputPorts && i < l->OutputPortCount; ++i)
        out += "    outport " + std::to_string(l->OutputPorts[i].X) + "," + std::to_string(l->OutputPorts[i].Y) +
               " slot " + std::to_string(l->OutputPorts[i].Slot) + "\n";
      for (const GateRecord* g = l->FirstGate; g; g = g->Next) {
        out += "    gate " + std::to_string(g->GateNumber) + " kind " + std::to_string(g->Kind) + " at " +
               std::to_string(g->X) + "," + std::to_string(g->Y) + " counts " + std::to_string(g->InputCount) + "/" +
               std::to_string(g->OutputCount) + "/" + std::to_string(g->ExtraCount) + "/" +
               std::to_string(g->StateCount) + " dim " + std::to_string(g->VectorDimension) + " flags " +
               std::to_string(g->Flags) + " use " + std::to_string(g->UseCount) + " aux " +
               std::to_string(g->AuxLong) + " " + std::to_string(g->AuxByte) + " " + std::to_string(g->AuxByte2) +
               " " + std::to_string(g->AuxWord54) + " sel " + std::to_string(g->Selected) + " " +
               std::to_string(g->HeldSelected) + " seq " + std::to_string(g->BitCount) + " " +
               std::to_string(g->WordCount) + " " + std::to_string(g->SequenceNumber) + " " +
               std::to_string(g->AuxWord66);
        // Only call gates, compiled gates (kind at or above kKindCompiled) and the two marker
        // kinds get a link. A marker with no target prints 0.
        if (g->Kind == kKindCall) out += " calls " + logicRef(d, subLogic(g));
        else if (g->Kind >= kKindCompiled) out += " type " + typeRef(d, subType(g));
        else if (g->Kind == kKindReferenceMarker || g->Kind == kKindSetMarker)
          out += " marker " + std::to_string(subMarker(g) ? subMarker(g)->GateNumber : 0);
        out += "\n";
        for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i) {
          const InputPin& p = g->Inputs[i];
          out += "      in " + std::to_string(i + 1) + " type " + std::to_string(p.Type) + " flags " +
                 std::to_string(p.Flags);
          // A pin with no source gate still shows a nonzero SourcePin on its own.
          if (p.Source)
            out += " from gate " + std::to_string(p.Source->GateNumber) + "#" + std::to_string(indexOf(l, p.Source)) +
                   " pin " + std::to_string(p.SourcePin);
          else if (p.SourcePin)
            out += " pin " + std::to_string(p.SourcePin);
          if (p.BranchOf) out += " branch of " + std::to_string(p.BranchOf->GateNumber);
          if (p.Wire) {
            out += " wire";
            for (const WirePoint* w = p.Wire; w; w = w->Next)
              out += " " + std::to_string(w->X) + "," + std::to_string(w->Y);
          }
          out += "\n";
        }
        for (unsigned i = 0; g->Outputs && i < g->OutputCount; ++i)
          out += "      out " + std::to_string(i + 1) + " first " + std::to_string(g->Outputs[i].FirstElement) +
                 " type " + std::to_string(g->Outputs[i].Type) + " flags " + std::to_string(g->Outputs[i].Flags) +
                 "\n";
        // Extra values are dumped as raw bytes, eight for each extra entry.
        if (g->Extra && g->ExtraCount) out += "      extra " + hex(g->Extra, std::size_t(g->ExtraCount) * 8) + "\n";
      }
      // Instances are listed after all the gates of their logic record.
      if (o.values) dumpInstances(out, l, l->FirstInstance, o, 0);
    }
  }
  return out;
}

} // namespace modelfiles
