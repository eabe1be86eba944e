// The one-level undo: a copy of the current level's logic taken before a
// mouse edit moves or rewires gates, and the exchange that puts positions and
// input connections back from it.
#include "editor/gestures.h"

#include "editor/context.h"
#include "editor/documents.h"
#include "editor/ws.h"
#include "engine/timestep.h"
#include "model/connections.h"
#include "model/doccache.h"
#include "model/editing.h"
#include "model/instances.h"
#include "model/memory.h"
#include "model/wires.h"
#include "recorder/trendsheet.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace editor {

using model::DocumentRecord;
using model::GateRecord;
using model::LogicRecord;

namespace {

// Takes the copy out of the module it was appended to, so that it is never
// listed, saved or simulated.
void unlinkFromModules(DocumentRecord& doc, LogicRecord* copy) {
  for (model::ProjectModule* m = doc.FirstModule; m; m = m->Next) {
    if (model::isCompiled(m)) continue;
    if (m->List == copy) {
      m->List = copy->Next;
      break;
    }
    bool found = false;
    for (LogicRecord* l = model::firstLogicOf(m); l; l = l->Next)
      if (l->Next == copy) {
        l->Next = copy->Next;
        found = true;
        break;
      }
    if (found) break;
  }
  copy->Next = nullptr;
  model::ProjectModule* first = doc.FirstModule;
  doc.FirstLogic = model::firstLogicOf(first);
  doc.LastLogic = doc.FirstLogic;
  while (doc.LastLogic && doc.LastLogic->Next) doc.LastLogic = doc.LastLogic->Next;
  doc_ShareProjectWords(doc, first);
}

std::vector<GateRecord*> gatesOf(LogicRecord* logic) {
  std::vector<GateRecord*> out;
  for (GateRecord* g = logic->FirstGate; g; g = g->Next) out.push_back(g);
  return out;
}

// The copy taken before a deletion, while it is the undo copy.
const LogicRecord* gDeletionCopy = nullptr;

// The signal types of the pins of every call of the copied logic, as they
// were when the copy was taken: a wire in a subprogram that settles an open
// port's type settles the calls' pins too, and Undo gives them back.
struct CallTypes {
  GateRecord* call;
  std::vector<std::uint8_t> inputs, outputs;
};
const LogicRecord* gCallTypesCopy = nullptr;
std::vector<CallTypes> gCallTypes;

std::vector<GateRecord*> callsOf(const DocumentRecord& doc, const LogicRecord* logic) {
  std::vector<GateRecord*> out;
  for (model::ProjectModule* m = doc.FirstModule; m; m = m->Next) {
    if (model::isCompiled(m)) continue;
    for (LogicRecord* l = model::firstLogicOf(m); l; l = l->Next)
      if (l != logic)
        for (GateRecord* g = l->FirstGate; g; g = g->Next)
          if (model::subLogic(g) == logic) out.push_back(g);
  }
  return out;
}

void noteCallTypes(const DocumentRecord& doc, const LogicRecord* logic, const LogicRecord* copy) {
  gCallTypes.clear();
  gCallTypesCopy = copy;
  for (GateRecord* g : callsOf(doc, logic)) {
    CallTypes t{g, {}, {}};
    for (unsigned k = 0; g->Inputs && k < g->InputCount; ++k) t.inputs.push_back(g->Inputs[k].Type);
    for (unsigned k = 0; g->Outputs && k < g->OutputCount; ++k) t.outputs.push_back(g->Outputs[k].Type);
    gCallTypes.push_back(std::move(t));
  }
}

// Puts the noted types back on the calls that are still there with the same
// pins (their values follow the lengths).
void restoreCallTypes(const DocumentRecord& doc, LogicRecord* logic, const LogicRecord* copy) {
  if (copy != gCallTypesCopy) return;
  const std::vector<GateRecord*> calls = callsOf(doc, logic);
  for (const CallTypes& t : gCallTypes) {
    if (std::find(calls.begin(), calls.end(), t.call) == calls.end()) continue;
    GateRecord* g = t.call;
    if (g->InputCount != t.inputs.size() || g->OutputCount != t.outputs.size()) continue;
    const unsigned inBefore = model::inputElements(g), outBefore = model::outputElements(g);
    for (unsigned k = 0; k < g->InputCount; ++k) g->Inputs[k].Type = t.inputs[k];
    for (unsigned k = 0; k < g->OutputCount; ++k) g->Outputs[k].Type = t.outputs[k];
    if (model::inputElements(g) != inBefore || model::outputElements(g) != outBefore)
      if (LogicRecord* owner = model::ge_LogicOfGate(g)) model::ge_ResizePinValues(owner, g);
  }
}

// Whether a gate of the document calls the logic: its callers' instances then
// hold instances of its gates, and its gate set cannot simply be exchanged.
bool calledAnywhere(const DocumentRecord& doc, const LogicRecord* logic) {
  for (model::ProjectModule* m = doc.FirstModule; m; m = m->Next) {
    if (model::isCompiled(m)) continue;
    for (LogicRecord* l = model::firstLogicOf(m); l; l = l->Next)
      for (GateRecord* g = l->FirstGate; g; g = g->Next)
        if (model::subLogic(g) == logic) return true;
  }
  return false;
}

// Undo of a deletion: the live logic takes the copy's gates, instances and
// port rows whole, and the copy takes what the deletion left (dropped next).
void exchangeGateSets(DocumentRecord& doc, LogicRecord* logic, LogicRecord* copy) {
  std::swap(logic->FirstGate, copy->FirstGate);
  std::swap(logic->FirstInstance, copy->FirstInstance);
  std::swap(logic->InputPortCount, copy->InputPortCount);
  std::swap(logic->OutputPortCount, copy->OutputPortCount);
  std::swap(logic->InputPorts, copy->InputPorts);
  std::swap(logic->OutputPorts, copy->OutputPorts);
  std::swap(logic->GateCounter, copy->GateCounter);
  for (GateRecord* g = logic->FirstGate; g; g = g->Next) g->Selected = g->HeldSelected = 0;
  // The gates that stayed come back as their copies: the trend's chosen
  // signals follow them (by gate number and kind) instead of being dropped
  // with the gates that now go.
  std::unordered_map<unsigned, GateRecord*> back;
  for (GateRecord* g = logic->FirstGate; g; g = g->Next) back[unsigned(g->GateNumber)] = g;
  for (GateRecord* old = copy->FirstGate; old; old = old->Next) {
    auto it = back.find(unsigned(old->GateNumber));
    if (it != back.end() && it->second->Kind == old->Kind) rec::tr_RebindChosen(old, it->second);
  }
  doc.CurrentGate = nullptr;
  doc.CurrentInstance = nullptr;
  // Every sheet of the logic shows the instances that came back.
  model::doc_SyncAllLevelOne();
}

// The copy pairs with the logic gate by gate only while the logic holds the
// same gates (by number, in the same order): gates that came or went since
// (a port dropped, its calls made again) leave nothing to pair.
bool sameGateSet(const std::vector<GateRecord*>& live, const std::vector<GateRecord*>& copy) {
  if (live.size() != copy.size()) return false;
  for (std::size_t i = 0; i < live.size(); ++i)
    if (live[i]->GateNumber != copy[i]->GateNumber || live[i]->Kind != copy[i]->Kind) return false;
  return true;
}

// Whether the logic is one of the document's project (a project read into
// another document, as a load or a check does, is none of its business).
bool projectHolds(const DocumentRecord& doc, const LogicRecord* logic) {
  for (model::ProjectModule* m = doc.FirstModule; m; m = m->Next) {
    if (model::isCompiled(m)) continue;
    for (const LogicRecord* l = model::firstLogicOf(m); l; l = l->Next)
      if (l == logic) return true;
  }
  return false;
}

// An edit of a subprogram changed a logic that calls it. A copy of that
// calling logic (another sheet's) no longer pairs with it; the copy of the
// edited logic gives the calls' pin types back, but not a connection that
// went or a gate of the caller that took another type: then Undo would
// restore half of the edit, so it is not offered.
void callerChanged(const LogicRecord* caller, bool reached) {
  DocumentRecord* current = model::CurrentDocument;
  bool dropCurrent = false;
  model::doc_ForEachKnown([&](DocumentRecord& doc) {
    if (!doc.UndoLogic || !projectHolds(doc, caller)) return;
    const bool showsCaller = doc.MacroLevel <= model::kMaxMacroLevel && doc.LevelLogics[doc.MacroLevel] == caller;
    if (!reached && !showsCaller) return;
    if (&doc == current) {
      dropCurrent = true;
      return;
    }
    if (doc.UndoLogic == gDeletionCopy) gDeletionCopy = nullptr;
    LogicRecord* copy = doc.UndoLogic;
    doc.UndoLogic = nullptr;
    model::ge_FreeDetachedLogic(copy);
  });
  if (dropCurrent) undo_DropBuffer();
}

} // namespace

bool ws_SaveUndoBuffer() {
  gDeletionCopy = nullptr;
  DocumentRecord* doc = model::CurrentDocument;
  LogicRecord* logic = currentLevelLogic();
  if (!doc || !logic) return false;
  DirtyRect kept = ctx().dirty;
  std::size_t bytes = 3 * engine::sim_CountBufferSlots(logic);
  if (bytes) {
    void* probe = nullptr;
    model::mm_Allocate(probe, bytes);
    if (!probe) {
      ctx().dirty = kept;
      return false;
    }
    model::mm_Deallocate(probe, bytes);
  }
  if (doc->UndoLogic) undo_DropBuffer();
  LogicRecord* copy = model::ge_CopyGateSet("UndoBuffer", logic);
  if (!copy) {
    ctx().dirty = kept;
    return false;
  }
  unlinkFromModules(*doc, copy);
  // The copy's wires are the logic's point for point (the copy operation
  // merges straight runs and repeated points, which Undo must give back).
  for (GateRecord *g = logic->FirstGate, *c = copy->FirstGate; g && c; g = g->Next, c = c->Next)
    for (unsigned k = 0; g->Inputs && c->Inputs && k < g->InputCount && k < c->InputCount; ++k) {
      model::WirePoint* exact = nullptr;
      model::WirePoint** tail = &exact;
      bool ok = true;
      for (const model::WirePoint* p = g->Inputs[k].Wire; p && ok; p = p->Next) {
        model::WirePoint* n = nullptr;
        ok = model::mm_New(n);
        if (!ok) break;
        n->X = p->X;
        n->Y = p->Y;
        *tail = n;
        tail = &n->Next;
      }
      if (!ok) {
        model::ge_FreeWirePoints(exact);
        continue;
      }
      model::ge_FreeWirePoints(c->Inputs[k].Wire);
      c->Inputs[k].Wire = exact;
    }
  doc->UndoLogic = copy;
  noteCallTypes(*doc, logic, copy);
  model::ge_SetCallerChangeListener(callerChanged);
  host().menuEnable(256);
  ctx().dirty = kept;
  return true;
}

bool ws_SaveUndoBufferBeforeDelete() {
  // The gates of a logic called elsewhere live on in its callers' instances,
  // and a deleted port rebuilds the calls: Undo could not give the project
  // back as it was, so no copy is kept (Undo is not offered).
  DocumentRecord* current = model::CurrentDocument;
  LogicRecord* shown = currentLevelLogic();
  if (current && shown && calledAnywhere(*current, shown)) {
    undo_DropBuffer();
    return false;
  }
  const std::uint8_t keep = model::KeepInstances;
  model::KeepInstances = 1;
  const bool taken = ws_SaveUndoBuffer();
  model::KeepInstances = keep;
  DocumentRecord* doc = model::CurrentDocument;
  gDeletionCopy = taken && doc ? doc->UndoLogic : nullptr;
  return taken;
}

bool ws_SaveUndoBufferBeforeInsert() {
  DocumentRecord* doc = model::CurrentDocument;
  LogicRecord* logic = currentLevelLogic();
  if (doc && logic && !calledAnywhere(*doc, logic)) return ws_SaveUndoBufferBeforeDelete();
  undo_DropBuffer();
  return false;
}

bool ws_SaveUndoBufferBeforeWiring() {
  const std::uint8_t keep = model::KeepInstances;
  model::KeepInstances = 0;
  const bool taken = ws_SaveUndoBuffer();
  model::KeepInstances = keep;
  return taken;
}

bool undo_DropBuffer() {
  DocumentRecord* doc = model::CurrentDocument;
  if (!doc) return false;
  if (LogicRecord* copy = doc->UndoLogic) {
    if (copy == gDeletionCopy) gDeletionCopy = nullptr;
    doc->UndoLogic = nullptr;
    model::ge_FreeDetachedLogic(copy);
  }
  host().menuDisable(256);
  return true;
}

void undo_DropEveryBuffer() {
  DocumentRecord* current = model::CurrentDocument;
  model::doc_ForEachKnown([&](DocumentRecord& doc) {
    if (&doc == current) return;
    if (LogicRecord* copy = doc.UndoLogic) {
      if (copy == gDeletionCopy) gDeletionCopy = nullptr;
      doc.UndoLogic = nullptr;
      model::ge_FreeDetachedLogic(copy);
    }
  });
  // The current document's copy goes as Undo's own drop does (the menu too).
  if (current && current->UndoLogic) undo_DropBuffer();
}

// The exchange goes gate by gate in list order. A source or branch gate named
// by an exchanged input is translated through its list ordinal, so that no
// live pin names a gate of the copy (and no pin of the copy a live gate).
bool ws_RestoreUndo() {
  DocumentRecord* doc = model::CurrentDocument;
  LogicRecord* logic = currentLevelLogic();
  if (doc && logic && doc->UndoLogic) {
    std::vector<GateRecord*> live = gatesOf(logic), copy = gatesOf(doc->UndoLogic);
    if (doc->UndoLogic == gDeletionCopy && doc->UndoLogic->FirstInstance && !calledAnywhere(*doc, logic)) {
      // Gates were deleted since the copy was taken: the copy comes back whole.
      exchangeGateSets(*doc, logic, doc->UndoLogic);
      model::noteStructureChange();
    } else if (sameGateSet(live, copy)) {
      std::unordered_map<const GateRecord*, GateRecord*> toLive, toCopy;
      for (std::size_t i = 0; i < live.size(); ++i) {
        toLive[copy[i]] = live[i];
        toCopy[live[i]] = copy[i];
      }
      auto translate = [](const std::unordered_map<const GateRecord*, GateRecord*>& map, GateRecord* g) {
        if (!g) return static_cast<GateRecord*>(nullptr);
        auto it = map.find(g);
        return it == map.end() ? nullptr : it->second;
      };
      std::vector<std::pair<GateRecord*, unsigned>> changed;
      for (std::size_t i = 0; i < live.size(); ++i) {
        GateRecord* g = live[i];
        GateRecord* c = copy[i];
        if (g->Kind != c->Kind || g->InputCount != c->InputCount) continue;
        g->X = c->X;
        g->Y = c->Y;
        // The signal types and negations a connection or a negation changed
        // come back with it; the values of every instance follow the lengths.
        if (g->OutputCount == c->OutputCount && (g->Inputs || !g->InputCount) && (c->Inputs || !c->InputCount) &&
            (g->Outputs || !g->OutputCount) && (c->Outputs || !c->OutputCount)) {
          const unsigned inBefore = model::inputElements(g), outBefore = model::outputElements(g);
          for (unsigned k = 0; k < g->InputCount; ++k) {
            g->Inputs[k].Type = c->Inputs[k].Type;
            g->Inputs[k].Flags = c->Inputs[k].Flags;
          }
          for (unsigned k = 0; k < g->OutputCount; ++k) {
            g->Outputs[k].Type = c->Outputs[k].Type;
            g->Outputs[k].Flags = c->Outputs[k].Flags;
          }
          g->VectorDimension = c->VectorDimension;
          if (model::inputElements(g) != inBefore || model::outputElements(g) != outBefore)
            model::ge_ResizePinValues(logic, g);
        }
        for (unsigned k = 0; k < g->InputCount; ++k) {
          model::InputPin& a = g->Inputs[k];
          model::InputPin& b = c->Inputs[k];
          GateRecord* newSource = translate(toLive, b.Source);
          GateRecord* newBranch = translate(toLive, b.BranchOf);
          // A source that lost the output the copy names is not reconnected.
          if (b.Source && (!newSource || b.SourcePin == 0 || b.SourcePin > newSource->OutputCount)) continue;
          GateRecord* oldSource = translate(toCopy, a.Source);
          GateRecord* oldBranch = translate(toCopy, a.BranchOf);
          std::swap(a.Wire, b.Wire);
          std::swap(a.SourcePin, b.SourcePin);
          a.Source = newSource;
          a.BranchOf = newSource ? newBranch : nullptr;
          b.Source = oldSource;
          b.BranchOf = oldSource ? oldBranch : nullptr;
          if (!b.Source) b.SourcePin = 0;
          changed.emplace_back(g, k + 1);
        }
      }
      for (auto& [g, pin] : changed) model::inst_RelinkInput(logic, g, pin);
      restoreCallTypes(*doc, logic, doc->UndoLogic);
    }
  }
  undo_DropBuffer();
  host().menuDisable(256);
  host().requestRedraw();
  return true;
}

} // namespace editor
