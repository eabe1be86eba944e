/*
 * Maintains runtime instance lists that run parallel to a logic's gate list: one GateInstance per
 * gate, in the same order, holding the gate's values and input references. buildInstance allocates
 * one instance, building the child lists of a call gate recursively. The link functions then point
 * each input reference at its source's output values through a gate-to-instance map. Edits such as
 * insert, remove, renumber, or resize of extras, state or pins go through inst_ForEachList to
 * every list that mirrors a logic: the logic's own list and the child lists of every call to it.
 * Instances are matched to gates either by position along the parallel lists or by GateNumber.
 * InstanceListBatch caches the call sites while batches are open.
 */
#include "model/instances.h"

#include "internal.h"
#include "model/doccache.h"
#include "model/document.h"
#include "model/gatekinds.h"
#include "model/ptrmap.h"
#include "model/services.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace model {
using namespace detail;

// Sums elementCount over every input type. A null gate or missing pin array gives 0.
unsigned inputElements(const GateRecord* g) {
  unsigned n = 0;
  for (unsigned i = 0; g && g->Inputs && i < g->InputCount; ++i) n += elementCount(g->Inputs[i].Type);
  return n;
}
unsigned outputElements(const GateRecord* g) {
  unsigned n = 0;
  for (unsigned i = 0; g && g->Outputs && i < g->OutputCount; ++i) n += elementCount(g->Outputs[i].Type);
  return n;
}
// Elements of the inputs before 1-based input k, which is where input k's own values start. k=1
// gives 0, and k=3 gives the elements of inputs 1 and 2.
unsigned inputElementOffset(const GateRecord* g, unsigned k) {
  unsigned n = 0;
  for (unsigned i = 0; g && g->Inputs && i + 1 < k && i < g->InputCount; ++i)
    n += elementCount(g->Inputs[i].Type);
  return n;
}

namespace {

// Each gate of a logic to its instance in a parallel list.
using InstanceMap = PtrMap<GateInstance*>;

// Without a document, new values start at 0.0.
double initialValue() { return doc() ? doc()->InitialValue : 0.0; }

// A count of 0 succeeds with a null slot. Otherwise it fails when mm_New does, and every slot gets
// value.
bool allocValues(double*& slot, unsigned count, double value) {
  slot = nullptr;
  if (count == 0) return true;
  if (!mm_New(slot, count)) return false;
  for (unsigned i = 0; i < count; ++i) slot[i] = value;
  return true;
}

// The calls found per logic while an InstanceListBatch lives: the addresses
// of their instances' child list heads, for the document and the plain
// logics they were found in.
struct CallSites {
  // Number of live InstanceListBatch objects. The cache is only used while this is above 0.
  int depth = 0;
  // The document the cache was filled for. A different current document makes inst_ForEachList
  // drop it.
  const DocumentRecord* document = nullptr;
  // Plain logics in the order they were found. Any change to them also drops the cache.
  std::vector<const LogicRecord*> logics;
  // For each called logic, the addresses of the Children fields that head its call instances'
  // child lists, so fn can replace a head in place.
  std::unordered_map<const LogicRecord*, std::vector<GateInstance**>> of;
} gCallSites;

// Must run whenever call instances are built or freed, since the stored addresses point into those
// instances.
void forgetCallSites() {
  gCallSites.of.clear();
  gCallSites.logics.clear();
  gCallSites.document = nullptr;
}

// Builds the instance of g, with a child list per gate of a called logic. depth counts call
// nesting from 0. On failure out is null and everything allocated here is released.
bool buildInstance(LogicRecord* checkLogic, GateRecord* g, GateInstance*& out, int depth) {
  noteStructureChange();
  // A new call instance adds child lists the call-site cache does not know.
  if (g->Kind == kKindCall) forgetCallSites();
  out = nullptr;
  LogicRecord* sub = subLogic(g);
  if (g->Kind == kKindCall && sub) {
    // A call of checkLogic itself, or nesting at kMaxCallDepth, is refused through the shell's
    // drop flag instead of recursing without end.
    if (sub == checkLogic || depth >= kMaxCallDepth) {
      shell().app_SetDropFlag(50050);
      return false;
    }
  }
  GateInstance* gi = nullptr;
  if (!mm_New(gi)) return false;
  // Released again on every way out but success, a failing allocation of
  // the standard library's included.
  struct Unfinished {
    GateInstance*& gi;
    bool done = false;
    // Frees gi, children included, unless the last step marked it done.
    ~Unfinished() {
      if (!done) inst_Free(gi);
    }
  } unfinished{gi};
  // The gate number is copied so findByNumber can match this instance to its gate later.
  gi->GateNumber = g->GateNumber;
  const double iv = initialValue();
  bool ok = true;
  unsigned nIn = 0, nOut = 0;
  for (unsigned i = 0; g->Inputs && i < g->InputCount; ++i) nIn += elementCount(g->Inputs[i].Type);
  for (unsigned i = 0; g->Outputs && i < g->OutputCount; ++i) nOut += elementCount(g->Outputs[i].Type);
  // The input references, input values and output values share one block,
  // in that order (inst_Free releases it whole).
  const unsigned nRefs = g->InputCount && g->Inputs ? g->InputCount : 0;
  // One block of 8-byte words. With two 1-element inputs and one 3-element output it holds 2+2+3 =
  // 7 words: references at 0-1, input values at 2-3, output values at 4-6.
  if (const std::size_t words = std::size_t(nRefs) + nIn + nOut) {
    void* block = nullptr;
    // Failure is seen only as a null block.
    mm_Allocate(block, words * 8);
    ok = block != nullptr;
    if (ok) {
      static_assert(sizeof(double*) == 8 && sizeof(double) == 8, "the shared block holds 8-byte words");
      double** refs = static_cast<double**>(block);
      double* values = reinterpret_cast<double*>(refs + nRefs);
      // Pointers are set only for non-empty parts, but all three counts are always written.
      // inst_Free recomputes the block size from them.
      if (nRefs) gi->InputRefs = refs;
      gi->InputRefCount = std::uint16_t(nRefs);
      if (nIn) gi->InputValues = values;
      gi->InputSlotCount = std::uint16_t(nIn);
      if (nOut) gi->OutputValues = values + nIn;
      gi->OutputSlotCount = std::uint16_t(nOut);
      for (std::size_t i = 0; i < std::size_t(nIn) + nOut; ++i) values[i] = iv;
    }
  }
  if (ok && g->ExtraCount && g->Extra) {
    // A shared gate's instances point at the gate's own Extra with ExtraSlotCount 0. That zero is
    // what keeps inst_Free from deleting it.
    if (g->Flags & kGateSharedExtra) {
      gi->ExtraValues = g->Extra;
    } else if ((ok = mm_New(gi->ExtraValues, g->ExtraCount))) {
      for (unsigned i = 0; i < g->ExtraCount; ++i) gi->ExtraValues[i] = g->Extra[i];
      gi->ExtraSlotCount = g->ExtraCount;
    }
  }
  // Marker gates read another gate's state through linkMarker, and call gates keep state in their
  // children, so neither gets state of its own.
  const bool borrowsState = g->Kind == kKindReferenceMarker || g->Kind == kKindSetMarker;
  if (ok && g->Kind != kKindCall && !borrowsState && g->StateCount) {
    ok = allocValues(gi->StateValues, g->StateCount, iv);
    gi->StateSlotCount = ok ? g->StateCount : 0;
  }
  // Children follow the called logic's gate order with depth+1 and the same checkLogic, so a call
  // cycle at any depth is refused.
  if (ok && g->Kind == kKindCall && sub) {
    GateInstance* tail = nullptr;
    for (GateRecord* c = sub->FirstGate; c && ok; c = c->Next) {
      GateInstance* ci = nullptr;
      ok = buildInstance(checkLogic, c, ci, depth + 1);
      if (ok) {
        if (tail) tail->Next = ci; else gi->Children = ci;
        tail = ci;
      }
    }
    // Links the child inputs within the called logic as soon as the whole child list exists.
    if (ok) ge_LinkInstanceInputs(sub, gi->Children);
  }
  // Own input references until the list is linked.
  for (unsigned k = 0, off = 0; ok && gi->InputRefs && k < g->InputCount; off += elementCount(g->Inputs[k].Type), ++k)
    gi->InputRefs[k] = off < gi->InputSlotCount ? gi->InputValues + off : nullptr;
  // On this path Unfinished frees gi and the children already chained to it.
  if (!ok) return false;
  unfinished.done = true;
  out = gi;
  return true;
}

// Points input k (0-based) of instance gi at its source's output element or at
// its own element.
// The reference of input k (0-based) whose own elements start at offset off.
double* inputRef(const InstanceMap& map, GateRecord* g, GateInstance* gi, unsigned k, unsigned off) {
  // Returns the output elements of a connected source instance when they can hold this input's
  // type. Otherwise it returns the input's own slot at off, or null when off lies past the input
  // values.
  const InputPin& pin = g->Inputs[k];
  if (pin.Source && pin.SourcePin >= 1 && pin.SourcePin <= pin.Source->OutputCount) {
    GateInstance* const* it = map.find(pin.Source);
    if (it && *it) {
      // The input reads as many elements as its type holds; a source whose
      // output values end before that (a connection of unequal types, as a
      // damaged file or an unchecked connect can make) is not read at all.
      const unsigned first = pin.Source->Outputs[pin.SourcePin - 1].FirstElement;
      const unsigned need = elementCount(pin.Type);
      // FirstElement is 1-based. first 2 with need 2 reads output values 1 and 2, and requires at
      // least 3 output slots.
      if (first >= 1 && first - 1 + need <= (*it)->OutputSlotCount) return (*it)->OutputValues + (first - 1);
    }
  }
  return off < gi->InputSlotCount ? gi->InputValues + off : nullptr;
}

// linkInput for every input of the gate, the own offsets added up on the way.
void linkInputs(const InstanceMap& map, GateRecord* g, GateInstance* gi) {
  if (!gi->InputRefs || !g->Inputs) return;
  // Only inputs that have both a reference slot and a gate pin are linked.
  const unsigned n = std::min<unsigned>(gi->InputRefCount, g->InputCount);
  for (unsigned k = 0, off = 0; k < n; off += elementCount(g->Inputs[k].Type), ++k)
    gi->InputRefs[k] = inputRef(map, g, gi, k, off);
}

// Relinks input k (0-based) alone. Its own offset is the elements of the inputs before it. An
// index outside either count changes nothing.
void linkInput(const InstanceMap& map, GateRecord* g,
               GateInstance* gi, unsigned k) {
  noteStructureChange();
  if (!gi->InputRefs || k >= gi->InputRefCount || !g->Inputs || k >= g->InputCount) return;
  gi->InputRefs[k] = inputRef(map, g, gi, k, inputElementOffset(g, k + 1));
}

// Points a reference or set marker at the state of the marker gate it names. The marker keeps null
// state when that gate or its instance is not in the map.
void linkMarker(const InstanceMap& map, GateRecord* g,
                GateInstance* gi) {
  noteStructureChange();
  if (g->Kind != kKindReferenceMarker && g->Kind != kKindSetMarker) return;
  // Cleared first so a marker whose target is gone reads nothing old. The pointer is borrowed:
  // StateSlotCount stays 0, so inst_Free never deletes it.
  gi->StateValues = nullptr;
  GateRecord* m = subMarker(g);
  if (!m) return;
  GateInstance* const* it = map.find(m);
  if (!it || !*it || !(*it)->StateValues) return;
  // For a define marker the offset is its VectorDimension. Dimension 2 over 5 state slots gives
  // StateValues+2, and an offset of 5 or more leaves null.
  unsigned off = m->Kind == kKindDefineMarker ? m->VectorDimension : 0;
  if (off < (*it)->StateSlotCount) gi->StateValues = (*it)->StateValues + off;
}

// Maps each gate to the instance at the same position. It counts first to size the map and stops
// at the end of the shorter list.
InstanceMap mapList(LogicRecord* logic, GateInstance* head) {
  std::size_t n = 0;
  GateInstance* gi = head;
  for (GateRecord* g = logic ? logic->FirstGate : nullptr; g && gi; g = g->Next, gi = gi->Next) ++n;
  InstanceMap map(n);
  gi = head;
  for (GateRecord* g = logic ? logic->FirstGate : nullptr; g && gi; g = g->Next, gi = gi->Next) map.set(g, gi);
  return map;
}

// The instances of one gate and of the gates its links read (its inputs'
// sources, its marker), found in one walk along the parallel lists: a gate
// placed or wired among thousands needs these few, not a map of them all.
InstanceMap mapAround(LogicRecord* logic, GateInstance* head, GateRecord* gate) {
  std::vector<const GateRecord*> wanted{gate};
  for (unsigned k = 0; gate->Inputs && k < gate->InputCount; ++k)
    if (gate->Inputs[k].Source) wanted.push_back(gate->Inputs[k].Source);
  if (GateRecord* m = subMarker(gate)) wanted.push_back(m);
  // Sorted and without duplicates so binary_search can test each gate during the walk.
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  InstanceMap map(wanted.size());
  std::size_t left = wanted.size();
  GateInstance* gi = head;
  for (GateRecord* g = logic ? logic->FirstGate : nullptr; g && gi && left; g = g->Next, gi = gi->Next)
    if (std::binary_search(wanted.begin(), wanted.end(), g) && !map.find(g)) {
      map.set(g, gi);
      --left;
    }
  return map;
}

// Links a list whose gates are mapped to their instances.
void linkMapped(const InstanceMap& map, LogicRecord* logic, GateInstance* head, int depth);

// Maps the whole list and links it. Each call level gets its own map.
void linkList(LogicRecord* logic, GateInstance* head, int depth) {
  linkMapped(mapList(logic, head), logic, head, depth);
}

void linkMapped(const InstanceMap& map, LogicRecord* logic, GateInstance* head, int depth) {
  noteStructureChange();
  GateInstance* gi = head;
  for (GateRecord* g = logic ? logic->FirstGate : nullptr; g && gi; g = g->Next, gi = gi->Next) {
    linkInputs(map, g, gi);
    linkMarker(map, g, gi);
    // Descends into call child lists only below kMaxCallDepth. Passing kMaxCallDepth links just
    // this level.
    if (g->Kind == kKindCall && subLogic(g) && depth < kMaxCallDepth)
      linkList(subLogic(g), gi->Children, depth + 1);
  }
}

// Walks gates and instances in parallel and hands fn the child-list head of every call to target,
// found at any nesting depth within kMaxCallDepth. fn gets the head by reference so it can replace
// it.
void visitCalls(GateRecord* gates, GateInstance* insts, LogicRecord* target,
                const std::function<void(GateInstance*&)>& fn, int depth) {
  GateInstance* gi = insts;
  for (GateRecord* g = gates; g && gi; g = g->Next, gi = gi->Next) {
    if (g->Kind != kKindCall) continue;
    LogicRecord* sub = subLogic(g);
    if (!sub) continue;
    // The child list of a matching call is given to fn and not searched further.
    if (sub == target) fn(gi->Children);
    else if (depth < kMaxCallDepth) visitCalls(sub->FirstGate, gi->Children, target, fn, depth + 1);
  }
}

// First instance with the number. prevOut gets its predecessor, or null for the head, and is
// written only when one is found.
GateInstance* findByNumber(GateInstance* head, std::uint16_t number, GateInstance** prevOut) {
  GateInstance* prev = nullptr;
  for (GateInstance* gi = head; gi; prev = gi, gi = gi->Next)
    if (gi->GateNumber == number) {
      if (prevOut) *prevOut = prev;
      return gi;
    }
  return nullptr;
}

// Inserts gi after the instance at 0-based position predIndex. A negative index or an empty list
// puts it at the head and reports the new head to the document.
void insertAt(GateInstance*& head, int predIndex, GateInstance* gi) {
  noteStructureChange();
  if (predIndex < 0 || !head) {
    gi->Next = head;
    head = gi;
    doc_InstanceHeadMoved(gi->Next, gi);
    return;
  }
  GateInstance* p = head;
  // An index past the end appends after the last instance.
  for (int i = 0; i < predIndex && p->Next; ++i) p = p->Next;
  gi->Next = p->Next;
  p->Next = gi;
}

} // namespace

// Frees one instance and sets the caller's pointer to null. It does not unlink the instance from
// any list; callers do that first.
void inst_Free(GateInstance*& inst) {
  noteStructureChange();
  GateInstance* gi = inst;
  if (!gi) return;
  if (gi->Children) forgetCallSites();
  // Cleared before the release so a pointer reached again through the caller's variable finds
  // nothing.
  inst = nullptr;
  doc_ForgetInstance(gi);
  inst_FreeList(gi->Children);
  // Only owned state and extras are deleted. Borrowed marker state and shared extras have slot
  // count 0.
  if (gi->StateSlotCount) mm_Delete(gi->StateValues, gi->StateSlotCount);
  if (gi->ExtraSlotCount) {
    doc_ReleaseExtra(gi->ExtraValues, gi->ExtraSlotCount);
    mm_Delete(gi->ExtraValues, gi->ExtraSlotCount);
  }
  // The block shared by input references, input values and output values
  // starts at the first of them that is there.
  void* block = gi->InputRefs ? static_cast<void*>(gi->InputRefs)
                : gi->InputValues ? static_cast<void*>(gi->InputValues)
                                  : static_cast<void*>(gi->OutputValues);
  // Same word count as buildInstance: references plus input and output elements, times 8.
  if (block)
    mm_Deallocate(block, 8 * (std::size_t(gi->InputRefCount) + gi->InputSlotCount + gi->OutputSlotCount));
  gi->InputRefs = nullptr;
  gi->InputValues = gi->OutputValues = nullptr;
  mm_Delete(gi);
}

// Frees every instance along Next, leaving head null.
void inst_FreeList(GateInstance*& head) {
  while (head) {
    GateInstance* next = head->Next;
    inst_Free(head);
    head = next;
  }
}

// Builds at depth 0 with checkLogic as the logic the gate belongs to, for the call-cycle test.
bool ge_RebuildInstance(LogicRecord* checkLogic, GateRecord* gate, GateInstance*& out) {
  if (!gate) return false;
  return buildInstance(checkLogic, gate, out, 0);
}

void ge_LinkInstanceInputs(LogicRecord* logic, GateInstance* instances) { linkList(logic, instances, 0); }

bool ge_BuildInstanceList(LogicRecord* logic, GateInstance*& head) {
  std::vector<GateRecord*> gates;
  std::vector<GateInstance*> instances;
  for (GateRecord* g = logic ? logic->FirstGate : nullptr; g; g = g->Next) gates.push_back(g);
  return ge_BuildInstanceArray(logic, gates, instances, head);
}

// Builds one instance per gate in array order and chains them as a list in that order. Links run
// only after all are built, so a source later in the list is found. Any failure frees the whole
// list and returns false with head null.
bool ge_BuildInstanceArray(LogicRecord* logic, const std::vector<GateRecord*>& gates,
                           std::vector<GateInstance*>& instances, GateInstance*& head) {
  noteStructureChange();
  head = nullptr;
  instances.clear();
  // A null logic gives an empty list and counts as success.
  if (!logic) return true;
  instances.reserve(gates.size());
  InstanceMap map(gates.size());
  GateInstance* last = nullptr;
  for (GateRecord* g : gates) {
    GateInstance* gi = nullptr;
    if (!buildInstance(logic, g, gi, 0)) {
      inst_FreeList(head);
      instances.clear();
      return false;
    }
    if (last) last->Next = gi; else head = gi;
    last = gi;
    instances.push_back(gi);
    map.set(g, gi);
  }
  // As linkMapped links them, along the arrays instead of the lists.
  for (std::size_t i = 0; i < gates.size(); ++i) {
    GateRecord* g = gates[i];
    GateInstance* gi = instances[i];
    linkInputs(map, g, gi);
    linkMarker(map, g, gi);
    // Child lists are linked from depth 1, one level below this logic.
    if (g->Kind == kKindCall && subLogic(g)) linkList(subLogic(g), gi->Children, 1);
  }
  return true;
}

// Calls fn on every instance list that mirrors logic: FirstInstance first, then the child list of
// each call to logic found in the other plain logics. Inside a batch the call sites are looked up
// once per logic and reused.
void inst_ForEachList(LogicRecord* logic, const std::function<void(GateInstance*&)>& fn) {
  if (!logic) return;
  fn(logic->FirstInstance);
  if (gCallSites.depth > 0) {
    // The plain logics as they are now: another document or another set of
    // logics finds the calls again.
    std::vector<const LogicRecord*> logics;
    forEachPlainLogic([&](LogicRecord* l) { logics.push_back(l); });
    // The cache is trusted only for the same document and the same plain logics in the same order.
    if (gCallSites.document != doc() || gCallSites.logics != logics) {
      forgetCallSites();
      gCallSites.document = doc();
      gCallSites.logics = std::move(logics);
    }
    auto it = gCallSites.of.find(logic);
    if (it == gCallSites.of.end()) {
      std::vector<GateInstance**> found;
      forEachPlainLogic([&](LogicRecord* l) {
        // The logic itself is skipped because its own list was already handed over above.
        if (l != logic) visitCalls(l->FirstGate, l->FirstInstance, logic, [&](GateInstance*& head) { found.push_back(&head); }, 0);
      });
      it = gCallSites.of.emplace(logic, std::move(found)).first;
    }
    // A copy: fn may build or release a call and so drop what was found.
    const std::vector<GateInstance**> heads = it->second;
    for (GateInstance** head : heads) fn(*head);
    return;
  }
  forEachPlainLogic([&](LogicRecord* l) {
    if (l != logic) visitCalls(l->FirstGate, l->FirstInstance, logic, fn, 0);
  });
}

// Only the outermost batch starts with an empty cache. Nested batches share it.
InstanceListBatch::InstanceListBatch() {
  if (gCallSites.depth++ == 0) forgetCallSites();
}

// Closing the outermost batch drops the cache so no stored address outlives it.
InstanceListBatch::~InstanceListBatch() {
  if (--gCallSites.depth == 0) forgetCallSites();
}

// The instance at the gate's position. It is null when the gate is not in the logic or the list
// ends first.
GateInstance* inst_Parallel(LogicRecord* logic, GateInstance* head, const GateRecord* gate) {
  GateInstance* gi = head;
  for (GateRecord* g = logic ? logic->FirstGate : nullptr; g && gi; g = g->Next, gi = gi->Next)
    if (g == gate) return gi;
  return nullptr;
}

// Builds and links an instance of a gate already in logic's gate list, in every list that mirrors
// the logic. If any build fails, the instances already added are removed by gate number and false
// is returned.
bool inst_InsertEverywhere(LogicRecord* logic, GateRecord* gate) {
  // The gates the new instance's links read (its inputs' sources, its marker).
  std::vector<const GateRecord*> wanted;
  // A gate wired to itself is left out here because its own instance is mapped after insertion.
  for (unsigned k = 0; gate->Inputs && k < gate->InputCount; ++k)
    if (gate->Inputs[k].Source && gate->Inputs[k].Source != gate) wanted.push_back(gate->Inputs[k].Source);
  if (GateRecord* m = subMarker(gate); m && m != gate) wanted.push_back(m);
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  bool ok = true;
  inst_ForEachList(logic, [&](GateInstance*& head) {
    if (!ok) return;
    GateInstance* gi = nullptr;
    if (!buildInstance(logic, gate, gi, 0)) {
      ok = false;
      return;
    }
    // One walk along the gates (the new one not yet in the list of
    // instances) finds the instance it follows and those its links read.
    InstanceMap map(wanted.size() + 1);
    std::size_t left = wanted.size();
    GateInstance* before = nullptr;
    bool found = false;
    GateInstance* cur = head;
    // Ends once the gate's place is found and either all wanted sources are mapped or the
    // instances run out.
    for (GateRecord* g = logic->FirstGate; g && !(found && (left == 0 || !cur)); g = g->Next) {
      if (g == gate) {
        found = true;
        continue;
      }
      if (!cur) continue;   // the list ends before the gate (it goes last)
      // before ends as the instance just ahead of the gate's position.
      if (!found) before = cur;
      if (left && std::binary_search(wanted.begin(), wanted.end(), g) && !map.find(g)) {
        map.set(g, cur);
        --left;
      }
      cur = cur->Next;
    }
    noteStructureChange();
    // A gate first in its list, a gate not found, or an empty list puts the instance at the head.
    if (!found || !before || !head) {
      gi->Next = head;
      head = gi;
      doc_InstanceHeadMoved(gi->Next, gi);
    } else {
      gi->Next = before->Next;
      before->Next = gi;
    }
    // Mapping the gate to its new instance lets a self-connection link to its own outputs.
    map.set(gate, gi);
    for (unsigned k = 0; k < gate->InputCount; ++k) linkInput(map, gate, gi, k);
    linkMarker(map, gate, gi);
  });
  if (!ok) inst_RemoveEverywhere(logic, gate);
  return ok;
}

// Unlinks and frees the instance whose GateNumber matches in every mirroring list. Lists without
// one are skipped.
void inst_RemoveEverywhere(LogicRecord* logic, GateRecord* gate) {
  noteStructureChange();
  inst_ForEachList(logic, [&](GateInstance*& head) {
    GateInstance* prev = nullptr;
    GateInstance* gi = findByNumber(head, gate->GateNumber, &prev);
    if (!gi) return;
    if (prev) {
      prev->Next = gi->Next;
    } else {
      head = gi->Next;
      // A removed head is reported to the document as moving from gi to its successor.
      doc_InstanceHeadMoved(gi, head);
    }
    gi->Next = nullptr;
    inst_Free(gi);
  });
}

// Adds an instance of the document's current gate to every child list within gates/instances that
// calls logic. The logic's own list is not touched. It stops at the first failed build and returns
// false.
bool ge_GrowInstances(GateRecord* gates, GateInstance* instances, LogicRecord* logic) {
  DocumentRecord* d = doc();
  if (!d || !d->CurrentGate || !logic) return false;
  GateRecord* gate = d->CurrentGate;
  // The predecessor position is one less than gateIndex gives for the gate.
  const int predIndex = gateIndex(logic, gate) - 1;
  bool ok = true;
  visitCalls(gates, instances, logic, [&](GateInstance*& head) {
    if (!ok) return;
    GateInstance* gi = nullptr;
    if (!buildInstance(logic, gate, gi, 0)) {
      ok = false;
      return;
    }
    insertAt(head, predIndex, gi);
    // Links the new instance through a small map found after insertion, so it also finds itself.
    auto map = mapAround(logic, head, gate);
    for (unsigned k = 0; k < gate->InputCount; ++k) linkInput(map, gate, gi, k);
    linkMarker(map, gate, gi);
  }, 0);
  return ok;
}

// Renumbers gates 1..n in list order, so numbers 4, 9, 12 become 1, 2, 3, and GateCounter ends at
// n. Instances take the number of the gate at their position.
void ge_CompactInstanceNumbers(LogicRecord* logic) {
  noteStructureChange();
  if (!logic) return;
  logic->GateCounter = 0;
  for (GateRecord* g = logic->FirstGate; g; g = g->Next) g->GateNumber = ++logic->GateCounter;
  inst_ForEachList(logic, [&](GateInstance*& head) {
    GateInstance* gi = head;
    for (GateRecord* g = logic->FirstGate; g && gi; g = g->Next, gi = gi->Next) gi->GateNumber = g->GateNumber;
  });
}

// Renumbers one gate and its instances. 0 and a number held by another gate are refused; the same
// number succeeds without change.
bool inst_SetGateNumber(LogicRecord* logic, GateRecord* gate, std::uint16_t number) {
  if (!logic || !gate || number == 0) return false;
  const std::uint16_t old = gate->GateNumber;
  if (old == number) return true;
  for (const GateRecord* g = logic->FirstGate; g; g = g->Next)
    if (g != gate && g->GateNumber == number) return false;
  noteStructureChange();
  inst_ForEachList(logic, [&](GateInstance*& head) {
    // Instances are found by the old number, so they must change before the gate does.
    if (GateInstance* gi = findByNumber(head, old, nullptr)) gi->GateNumber = number;
  });
  gate->GateNumber = number;
  return true;
}

// Switches a gate between shared extras (instances point at gate->Extra) and own copies, as
// gt_SharesParams decides. Nothing changes when the flag already matches.
bool ge_UpdateGateFlag(LogicRecord* logic, GateRecord* gate, bool allowed) {
  noteStructureChange();
  if (!logic || !gate) return false;
  const bool share = gt_SharesParams(logic, gate, allowed);
  const bool now = (gate->Flags & kGateSharedExtra) != 0;
  if (share == now) return true;
  std::vector<GateInstance*> insts;
  inst_ForEachList(logic, [&](GateInstance*& head) {
    if (GateInstance* gi = findByNumber(head, gate->GateNumber, nullptr)) insts.push_back(gi);
  });
  if (share) {
    for (GateInstance* gi : insts) {
      if (gi->ExtraSlotCount) {
        doc_ReleaseExtra(gi->ExtraValues, gi->ExtraSlotCount);
        mm_Delete(gi->ExtraValues, gi->ExtraSlotCount);
      }
      gi->ExtraSlotCount = 0;
      // A shared array gets slot count 0 so it is never deleted through an instance.
      gi->ExtraValues = gate->Extra;
    }
    gate->Flags |= kGateSharedExtra;
    return true;
  }
  // All copies are allocated before any instance changes. A failure frees them and returns false
  // with everything as before.
  std::vector<double*> copies(insts.size(), nullptr);
  for (std::size_t i = 0; i < insts.size(); ++i) {
    if (gate->ExtraCount && !mm_New(copies[i], gate->ExtraCount)) {
      for (std::size_t j = 0; j < i; ++j) mm_Delete(copies[j], gate->ExtraCount);
      return false;
    }
    for (unsigned r = 0; r < gate->ExtraCount; ++r) copies[i][r] = gate->Extra[r];
  }
  if (!insts.empty()) doc_ReleaseExtra(gate->Extra, gate->ExtraCount);   // its instances leave it
  for (std::size_t i = 0; i < insts.size(); ++i) {
    insts[i]->ExtraValues = copies[i];
    // With no extras, copies stay null and the slot count 0.
    insts[i]->ExtraSlotCount = copies[i] ? gate->ExtraCount : 0;
  }
  gate->Flags &= std::uint16_t(~kGateSharedExtra);
  return true;
}

// Replaces the gate's extras with n values, set to the initial value and then to the parameter
// defaults. Every instance then gets either the shared new array or its own copy of it. n of 0
// leaves Extra null.
bool ge_GrowExtra(LogicRecord* logic, GateRecord* gate, std::uint16_t n) {
  noteStructureChange();
  if (!gate) return false;
  std::vector<GateInstance*> insts;
  if (logic)
    inst_ForEachList(logic, [&](GateInstance*& head) {
      if (GateInstance* gi = findByNumber(head, gate->GateNumber, nullptr)) insts.push_back(gi);
    });
  const bool shared = (gate->Flags & kGateSharedExtra) != 0;
  double* fresh = nullptr;
  // The new gate array and every per-instance copy are allocated before anything is released. A
  // failure changes nothing.
  if (n && !allocValues(fresh, n, initialValue())) return false;
  std::vector<double*> copies(shared ? 0 : insts.size(), nullptr);
  for (std::size_t i = 0; i < copies.size(); ++i) {
    if (n && !mm_New(copies[i], n)) {
      for (std::size_t j = 0; j < i; ++j) mm_Delete(copies[j], n);
      if (fresh) mm_Delete(fresh, n);
      return false;
    }
  }
  // Old values are not carried over.
  if (gate->Extra) {
    doc_ReleaseExtra(gate->Extra, gate->ExtraCount);
    mm_Delete(gate->Extra, gate->ExtraCount);
  }
  gate->Extra = fresh;
  gate->ExtraCount = n;
  // Defaults are applied before the copies are filled, so the instances start with them.
  paramDefaults().pf_SetParamDefaults(gate);
  for (std::size_t i = 0; i < insts.size(); ++i) {
    GateInstance* gi = insts[i];
    if (gi->ExtraSlotCount) {
      doc_ReleaseExtra(gi->ExtraValues, gi->ExtraSlotCount);
      mm_Delete(gi->ExtraValues, gi->ExtraSlotCount);
    }
    gi->ExtraSlotCount = 0;
    if (shared) {
      gi->ExtraValues = gate->Extra;
    } else {
      gi->ExtraValues = copies[i];
      for (unsigned r = 0; r < n && copies[i]; ++r) copies[i][r] = gate->Extra[r];
      gi->ExtraSlotCount = copies[i] ? n : 0;
    }
  }
  return true;
}

// Gives every instance of the gate n fresh state values at the initial value, discarding the old
// ones. All allocations come first, so a failure returns false with nothing changed.
bool ge_SetStateCount(LogicRecord* logic, GateRecord* gate, std::uint16_t n) {
  noteStructureChange();
  if (!logic || !gate) return false;
  // These kinds hold no state of their own, so only the count is recorded.
  if (gate->Kind == kKindCall || gate->Kind == kKindReferenceMarker || gate->Kind == kKindSetMarker) {
    gate->StateCount = n;   // no own state values in these instances
    return true;
  }
  std::vector<GateInstance*> insts;
  inst_ForEachList(logic, [&](GateInstance*& head) {
    if (GateInstance* gi = findByNumber(head, gate->GateNumber, nullptr)) insts.push_back(gi);
  });
  std::vector<double*> fresh(insts.size(), nullptr);
  for (std::size_t i = 0; i < insts.size(); ++i) {
    if (!allocValues(fresh[i], n, initialValue())) {
      for (std::size_t j = 0; j < i; ++j) if (fresh[j]) mm_Delete(fresh[j], n);
      return false;
    }
  }
  for (std::size_t i = 0; i < insts.size(); ++i) {
    if (insts[i]->StateSlotCount) mm_Delete(insts[i]->StateValues, insts[i]->StateSlotCount);
    insts[i]->StateValues = fresh[i];
    insts[i]->StateSlotCount = n;
  }
  gate->StateCount = n;
  // Markers reading this gate's state must be pointed at the new arrays. Depth kMaxCallDepth
  // relinks each list without descending into calls, since inst_ForEachList already visits the
  // child lists.
  if (gate->Kind == kKindMarker || gate->Kind == kKindDefineMarker)
    inst_ForEachList(logic, [&](GateInstance*& head) { linkList(logic, head, kMaxCallDepth); });
  return true;
}

// Reallocates the shared value block of every instance of the gate for its current pin counts and
// types. Values restart at the initial value, and every mirroring list is relinked.
bool ge_ResizePinValues(LogicRecord* logic, GateRecord* gate) {
  noteStructureChange();
  if (!logic || !gate) return false;
  std::vector<GateInstance*> insts;
  inst_ForEachList(logic, [&](GateInstance*& head) {
    if (GateInstance* gi = findByNumber(head, gate->GateNumber, nullptr)) insts.push_back(gi);
  });
  const unsigned nRefs = gate->Inputs ? gate->InputCount : 0;
  const unsigned nIn = inputElements(gate), nOut = outputElements(gate);
  const std::size_t words = std::size_t(nRefs) + nIn + nOut;
  // Every new block first: a shortage changes nothing.
  std::vector<void*> blocks(insts.size(), nullptr);
  for (std::size_t i = 0; words && i < insts.size(); ++i) {
    mm_Allocate(blocks[i], words * 8);
    if (!blocks[i]) {
      for (std::size_t j = 0; j < i; ++j) mm_Deallocate(blocks[j], words * 8);
      return false;
    }
  }
  // Output elements are numbered 1-based in pin order: outputs of 1 and 3 elements start at 1 and
  // 2. inputRef reads these numbers.
  unsigned element = 1;
  for (unsigned k = 0; gate->Outputs && k < gate->OutputCount; ++k) {
    gate->Outputs[k].FirstElement = std::uint16_t(element);
    element += elementCount(gate->Outputs[k].Type);
  }
  const double iv = initialValue();
  // The old block is released first, then the new one is taken. Its size comes from the old counts
  // still in the instance.
  for (std::size_t i = 0; i < insts.size(); ++i) {
    GateInstance* gi = insts[i];
    // The old block of references, inputs and outputs, as inst_Free finds it.
    void* old = gi->InputRefs ? static_cast<void*>(gi->InputRefs)
                : gi->InputValues ? static_cast<void*>(gi->InputValues)
                                  : static_cast<void*>(gi->OutputValues);
    if (old) mm_Deallocate(old, 8 * (std::size_t(gi->InputRefCount) + gi->InputSlotCount + gi->OutputSlotCount));
    double** refs = static_cast<double**>(blocks[i]);
    double* values = reinterpret_cast<double*>(refs + nRefs);
    gi->InputRefs = nRefs ? refs : nullptr;
    gi->InputValues = nIn ? values : nullptr;
    gi->OutputValues = nOut ? values + nIn : nullptr;
    gi->InputRefCount = std::uint16_t(nRefs);
    gi->InputSlotCount = std::uint16_t(nIn);
    gi->OutputSlotCount = std::uint16_t(nOut);
    // blocks[i] is null only when the gate has no pins at all.
    for (std::size_t v = 0; blocks[i] && v < std::size_t(nIn) + nOut; ++v) values[v] = iv;
  }
  // The gate's own references and those of every input it feeds.
  inst_ForEachList(logic, [&](GateInstance*& head) { linkList(logic, head, kMaxCallDepth); });
  return true;
}

// Relinks one input (1-based pin) in every list. Each list gets a small map of the gate, its
// sources and its marker.
void inst_RelinkInput(LogicRecord* logic, GateRecord* gate, unsigned pin) {
  noteStructureChange();
  if (!logic || !gate || pin < 1 || pin > gate->InputCount) return;
  inst_ForEachList(logic, [&](GateInstance*& head) {
    auto map = mapAround(logic, head, gate);
    if (GateInstance* const* it = map.find(gate)) linkInput(map, gate, *it, pin - 1);
  });
}

} // namespace model
