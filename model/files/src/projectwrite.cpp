// Writing a document as a project file.
#include "internal.h"
#include "modelfiles/messages.h"
#include "modelfiles/project.h"

#include "model/ptrmap.h"

#include <cstring>

namespace modelfiles {

using namespace model;

namespace {

// Deterministic link ids: every logic, type and main-module gate gets a
// distinct non-zero number in document order.
class LinkIds {
public:
  void reserve(std::size_t n) { ids_.reserve(n); }
  // Gives p the next id unless it has one; returns its id.
  std::uint32_t add(const void* p) {
    const std::uint32_t next = 0x00010000u + std::uint32_t(count_ + 1) * 0x20u;
    if (!ids_.insert(p, next)) return of(p);
    ++count_;
    return next;
  }
  std::uint32_t count() const { return std::uint32_t(count_); }
  std::uint32_t of(const void* p) const {
    const std::uint32_t* id = ids_.find(p);
    return id ? *id : 0;
  }
private:
  PtrMap<std::uint32_t> ids_;
  std::size_t count_ = 0;
};

std::uint32_t flag(const void* p, unsigned count = 1) { return p && count ? 1u : 0u; }

// The link ids of the main module's gates while a file is written. Each
// gate carries in its record (LinkId) where it stands: the number of its
// logic in the upper and its place in that logic's list (from 1) in the
// lower half-word, so that a connection finds its source's id in the source's
// record, which lies next to the one written, where a lookup in a table would
// miss the cache. Every other gate carries 0. A document beyond what the
// halves hold has the ids themselves stamped instead. The records carry 0
// again once the write ends, on every way out.
class GateIds {
public:
  explicit GateIds(std::vector<const GateRecord*>& stamped) : stamped_(stamped) {}
  ~GateIds() {
    for (const GateRecord* g : stamped_) const_cast<GateRecord*>(g)->LinkId = 0;
  }
  GateIds(const GateIds&) = delete;
  GateIds& operator=(const GateIds&) = delete;

  // Marks gate g as the n-th (from 1) of logic li; false when it does not fit.
  bool mark(const GateRecord* g, std::size_t li, std::size_t n) {
    if (li > 0xFFFF || n > 0xFFFF || n == 0) return false;
    const_cast<GateRecord*>(g)->LinkId = std::uint32_t(li << 16 | n);
    return true;
  }
  // Numbers the gates (in writing order, after `before` other records);
  // start holds where each logic's gates begin in that order.
  void number(std::uint32_t before, const std::vector<std::size_t>& start, bool marked) {
    before_ = before;
    start_ = &start;
    packed_ = marked;
    if (!packed_)
      for (std::size_t i = 0; i < stamped_.size(); ++i) const_cast<GateRecord*>(stamped_[i])->LinkId = at(i);
  }
  // The id of the gate written at place i.
  std::uint32_t at(std::size_t i) const { return 0x00010000u + (before_ + std::uint32_t(i) + 1) * 0x20u; }
  std::uint32_t of(const GateRecord* g) const {
    if (!g || !g->LinkId) return 0;
    if (!packed_) return g->LinkId;
    const std::uint32_t li = g->LinkId >> 16, n = g->LinkId & 0xFFFF;
    return li + 1 < start_->size() ? at((*start_)[li] + n - 1) : 0;
  }

private:
  std::vector<const GateRecord*>& stamped_;
  const std::vector<std::size_t>* start_ = nullptr;
  std::uint32_t before_ = 0;
  bool packed_ = true;
};

// A gate's record with its pins, extra values and wires, written after one
// growth of the bytes. id and nextId are the link ids of the gate and of the
// one after it.
void writeGateGroup(ByteWriter& out, const GateRecord* g, std::uint32_t id, std::uint32_t nextId,
                    const LinkIds& ids, const GateIds& gateIds) {
  GateLinks k;
  k.next = g->Next ? nextId : 0;
  k.inputs = flag(g->Inputs, g->InputCount);
  k.outputs = flag(g->Outputs, g->OutputCount);
  k.extra = flag(g->Extra, g->ExtraCount);
  if (g->Kind == kKindCall) k.sub = ids.of(subLogic(g));
  else if (g->Kind == kKindCompiled || g->Kind == kKindCompiledNative) k.sub = ids.of(subType(g));
  else if (g->Kind == kKindReferenceMarker || g->Kind == kKindSetMarker) k.sub = gateIds.of(subMarker(g));
  k.linkId = id;
  std::size_t size = kGateRecordSize;
  if (k.inputs) {
    size += std::size_t(g->InputCount) * kInputPinSize;
    for (unsigned i = 0; i < g->InputCount; ++i)
      for (const WirePoint* p = g->Inputs[i].Wire; p; p = p->Next) size += kWirePointSize;
  }
  if (k.outputs) size += std::size_t(g->OutputCount) * kOutputPinSize;
  if (k.extra) size += std::size_t(g->ExtraCount) * 8;
  ByteCursor w(out.grow(size));
  putGateRecord(w, *g, k);
  if (k.inputs)
    for (unsigned i = 0; i < g->InputCount; ++i) {
      const InputPin& p = g->Inputs[i];
      PinLinks pl;
      pl.source = gateIds.of(p.Source);
      pl.wire = flag(p.Wire);
      pl.branchOf = gateIds.of(p.BranchOf);
      putInputPin(w, p, pl);
    }
  if (k.outputs)
    for (unsigned i = 0; i < g->OutputCount; ++i) putOutputPin(w, g->Outputs[i]);
  if (k.extra)
    for (unsigned i = 0; i < g->ExtraCount; ++i) w.f64(g->Extra[i]);
  if (k.inputs)
    for (unsigned i = 0; i < g->InputCount; ++i)
      for (const WirePoint* p = g->Inputs[i].Wire; p; p = p->Next) putWirePoint(w, *p, p->Next ? 1u : 0u);
}

// About what the file will take and how many records get link ids, so that
// the bytes and the id table are sized once. A low guess only costs growth.
struct SizeGuess {
  std::size_t bytes = 12;
  std::size_t records = 0;
};

SizeGuess guessSize(const DocumentRecord& doc) {
  SizeGuess s;
  for (const ProjectModule* m = doc.FirstModule; m; m = m->Next) {
    s.bytes += kModuleRecordSize + m->VariableBlockSize;
    for (const GateTypeRecord* t = firstTypeOf(m); t; t = t->Next) {
      s.bytes += kTypeRecordSize;
      ++s.records;
    }
    for (const LogicRecord* l = firstLogicOf(m); l; l = l->Next) {
      s.bytes += kLogicRecordSize;
      ++s.records;
      if (m != doc.FirstModule) continue;
      s.bytes += (std::size_t(l->InputPortCount) + l->OutputPortCount) * kPortRowSize + 2;
      for (const GateRecord* g = l->FirstGate; g; g = g->Next) {
        ++s.records;
        const std::size_t values = std::size_t(g->InputCount) + g->OutputCount + 2u * g->ExtraCount + g->StateCount;
        s.bytes += kGateRecordSize + g->InputCount * kInputPinSize + g->OutputCount * kOutputPinSize +
                   18 + kInstanceBlockSize + 8 * values;
        for (unsigned i = 0; i < g->InputCount && g->Inputs; ++i)
          for (const WirePoint* p = g->Inputs[i].Wire; p; p = p->Next) s.bytes += kWirePointSize;
      }
    }
  }
  return s;
}

} // namespace

std::vector<std::uint8_t> mdl_EncodeProject(const DocumentRecord& doc) {
  ByteWriter w;
  detail::encodeProject(doc, w);
  return std::move(w.bytes);
}

void detail::encodeProject(const DocumentRecord& doc, ByteWriter& w) {
  const ProjectModule* main = doc.FirstModule;
  // One walk along the main module's lists: its gates in writing order and,
  // beside each, the record of its logic's instance list at the same place;
  // every later pass goes along these arrays.
  std::vector<const GateRecord*> gates;
  std::vector<const GateInstance*> beside;
  std::vector<std::size_t> logicStart;
  GateIds gateIds(gates);
  bool marked = true;
  {
    // The lists of all logics are followed a step each in turn: a step waits
    // for the record before it, but steps in different lists do not wait
    // for each other. Each gate is marked with its place on the way.
    struct Walk {
      const GateRecord* g;
      const GateInstance* gi;
      std::vector<const GateRecord*> gates;
      std::vector<const GateInstance*> beside;
    };
    std::vector<Walk> walks;
    for (const LogicRecord* l = firstLogicOf(main); l; l = l->Next) walks.push_back(Walk{l->FirstGate, l->FirstInstance, {}, {}});
    std::vector<Walk*> going;
    for (Walk& k : walks)
      if (k.g) going.push_back(&k);
    // Until the gates stand in `gates` (which the marks are taken back
    // along), a failure takes the marks back along the walks.
    try {
      while (!going.empty()) {
        for (std::size_t c = 0; c < going.size();) {
          Walk& k = *going[c];
          k.gates.push_back(k.g);
          k.beside.push_back(k.gi);
          marked = gateIds.mark(k.g, std::size_t(&k - walks.data()), k.gates.size()) && marked;
          k.g = k.g->Next;
          if (k.gi) k.gi = k.gi->Next;
          if (k.g) {
            ++c;
          } else {
            going[c] = going.back();
            going.pop_back();
          }
        }
      }
      std::size_t total = 0;
      for (const Walk& k : walks) total += k.gates.size();
      gates.reserve(total);
      beside.reserve(total);
      logicStart.reserve(walks.size() + 1);
    } catch (...) {
      for (const Walk& k : walks)
        for (const GateRecord* g : k.gates) const_cast<GateRecord*>(g)->LinkId = 0;
      throw;
    }
    for (const Walk& k : walks) {
      logicStart.push_back(gates.size());
      gates.insert(gates.end(), k.gates.begin(), k.gates.end());
      beside.insert(beside.end(), k.beside.begin(), k.beside.end());
    }
  }
  logicStart.push_back(gates.size());
  std::size_t records = 0;   // logics and types: gates carry their places in their records
  for (const ProjectModule* m = doc.FirstModule; m; m = m->Next) {
    for (const LogicRecord* l = firstLogicOf(m); l; l = l->Next) ++records;
    for (const GateTypeRecord* t = firstTypeOf(m); t; t = t->Next) ++records;
  }
  LinkIds ids;
  ids.reserve(records);
  for (const ProjectModule* m = doc.FirstModule; m; m = m->Next) {
    for (const LogicRecord* l = firstLogicOf(m); l; l = l->Next) ids.add(l);
    for (const GateTypeRecord* t = firstTypeOf(m); t; t = t->Next) ids.add(t);
  }
  // The gates are numbered after the logics and types, in writing order.
  gateIds.number(ids.count(), logicStart, marked);

  // Bytes kept whole are sized once; a writer with a sink holds a piece only.
  if (!w.hasSink()) w.reserve(guessSize(doc).bytes);
  w.u32(kMagic1);
  w.u32(kMagic2);
  w.u32(1);
  std::size_t logicIndex = 0;
  for (const ProjectModule* m = doc.FirstModule; m; m = m->Next) {
    ModuleLinks mk;
    mk.next = m->Next ? 1u : 0u;
    if (isCompiled(m)) {
      mk.list = ids.of(firstTypeOf(m));
      mk.code = flag(m->CodeBlock);
      mk.variables = flag(m->VariableBlock);
      mk.constants = flag(m->ConstantBlock);
      writeModuleHeader(w, *m, mk);
      writeModuleTail(w, *m, mk);
      if (m->VariableBlock) w.raw(m->VariableBlock, m->VariableBlockSize);
      else w.zeros(m->VariableBlockSize);
      for (const GateTypeRecord* t = firstTypeOf(m); t; t = t->Next)
        writeTypeRecord(w, *t, t->Next ? ids.of(t->Next) : 0, ids.of(t));
      continue;
    }
    ProjectModule header = *m;
    header.Flags = std::uint16_t(m->Flags | kModuleCurrentSizes);
    mk.list = ids.of(firstLogicOf(m));
    writeModuleHeader(w, header, mk);
    const bool isMain = m == main;
    for (const LogicRecord* l = firstLogicOf(m); l; l = l->Next) {
      LogicLinks lk;
      lk.next = l->Next ? ids.of(l->Next) : 0;
      lk.firstGate = isMain ? gateIds.of(l->FirstGate) : flag(l->FirstGate);
      lk.linkId = ids.of(l);
      lk.inputPorts = flag(l->InputPorts, l->InputPortCount);
      lk.outputPorts = flag(l->OutputPorts, l->OutputPortCount);
      writeLogicRecord(w, *l, lk);
      if (!isMain) continue;
      if (lk.inputPorts)
        for (unsigned i = 0; i < l->InputPortCount; ++i) writePortRow(w, l->InputPorts[i]);
      if (lk.outputPorts)
        for (unsigned i = 0; i < l->OutputPortCount; ++i) writePortRow(w, l->OutputPorts[i]);
      const std::size_t end = logicStart[logicIndex + 1];
      for (std::size_t i = logicStart[logicIndex]; i < end; ++i) {
        writeGateGroup(w, gates[i], gateIds.at(i), gateIds.at(i + 1), ids, gateIds);
        w.flushIfFull();
      }
      ++logicIndex;
    }
  }
  logicIndex = 0;
  for (const LogicRecord* l = firstLogicOf(main); l; l = l->Next, ++logicIndex) {
    const std::size_t first = logicStart[logicIndex];
    detail::writeValueTree(w, gates.data() + first, beside.data() + first, logicStart[logicIndex + 1] - first,
                           l->FirstInstance);
  }
}

bool mdl_WriteProject(FileHandle file) {
  if (!CurrentDocument) return false;
  const std::vector<std::uint8_t> bytes = mdl_EncodeProject(*CurrentDocument);
  long n = long(bytes.size());
  gem_Fwrite(file, n, bytes.data());
  return n == long(bytes.size());
}

} // namespace modelfiles
