// The documents held and the model pointers they keep, in step with every
// change of the model.
#include "model/doccache.h"

#include <algorithm>
#include <vector>

namespace model {

namespace {

// The registry is a function-local static, so it exists on first use whatever the order of static
// initialisation; it holds the documents added through doc_Register, apart from the five global
// pointers.
std::vector<DocumentRecord*>& registered() {
  static std::vector<DocumentRecord*> docs;
  return docs;
}

// Every document held; a document may come twice (the global pointers often
// name one record), which the operations below do not mind.
template <class F> void eachDocument(F&& fn) {
  // The five globals are visited first, then the registered documents. Null pointers are skipped,
  // and a document named in several places is passed to fn once for each place.
  for (DocumentRecord* d : {CurrentDocument, TemplateDocument, PasteDocument, NewDocument, RunDocument})
    if (d) fn(*d);
  for (DocumentRecord* d : registered())
    if (d) fn(*d);
}

} // namespace

void doc_Register(DocumentRecord* doc) {
  if (!doc) return;
  auto& docs = registered();
  // A document that is already registered is not added again, so registering twice leaves one
  // entry.
  if (std::find(docs.begin(), docs.end(), doc) == docs.end()) docs.push_back(doc);
}

// std::erase removes every copy of the pointer. An unknown or null pointer leaves the list as it
// was.
void doc_Unregister(DocumentRecord* doc) { std::erase(registered(), doc); }

// Unlike eachDocument, this drops repeats: after doc_StartUp, CurrentDocument and TemplateDocument
// name one record, and fn still runs on it only once. The search through seen is linear, which
// stays cheap for the handful of documents held.
void doc_ForEachKnown(const std::function<void(DocumentRecord&)>& fn) {
  std::vector<DocumentRecord*> seen;
  eachDocument([&](DocumentRecord& d) {
    if (std::find(seen.begin(), seen.end(), &d) != seen.end()) return;
    seen.push_back(&d);
    fn(d);
  });
}

void doc_SyncLevelOne(DocumentRecord& doc) {
  // The level-one instance head is copied from its logic's FirstInstance; a document with no
  // level-one logic keeps its head unchanged.
  if (LogicRecord* logic = doc.LevelLogics[1]) doc.LevelInstances[1] = logic->FirstInstance;
}

void doc_SyncAllLevelOne() {
  eachDocument([](DocumentRecord& d) { doc_SyncLevelOne(d); });
}

void doc_InstanceHeadMoved(const GateInstance* from, GateInstance* to) {
  // Any head or SimInstances that named the old head is redirected. With a null from, only the
  // level-one resync runs, because no stored pointer can equal null usefully.
  if (from == to) return;
  eachDocument([&](DocumentRecord& d) {
    if (from) {
      for (GateInstance*& head : d.LevelInstances)
        if (head == from) head = to;
      if (d.SimInstances == from) d.SimInstances = to;
    }
    // An empty list that got its first record is found through the logic.
    doc_SyncLevelOne(d);
  });
}

namespace {
// At most four listeners are held; doc_AddForgetListener ignores any beyond that.
ForgetListener g_forgetListeners[4] = {};
void tellListeners(const void* record) {
  for (ForgetListener l : g_forgetListeners)
    if (l) l(record);
}
} // namespace

void doc_AddForgetListener(ForgetListener listener) {
  // A listener already present is not added twice, and one offered when all slots are full is
  // dropped without notice.
  for (ForgetListener& l : g_forgetListeners) {
    if (l == listener) return;
    if (!l) {
      l = listener;
      return;
    }
  }
}

void doc_ForgetInstance(const GateInstance* instance) {
  if (!instance) return;
  // Listeners are told before any document pointer is cleared, and they are told even when no
  // document names the record.
  tellListeners(instance);
  eachDocument([&](DocumentRecord& d) {
    for (GateInstance*& head : d.LevelInstances)
      if (head == instance) head = nullptr;
    if (d.SimInstances == instance) d.SimInstances = nullptr;
    if (d.CurrentInstance == instance) d.CurrentInstance = nullptr;
  });
}

void doc_ForgetGate(const GateRecord* gate) {
  if (!gate) return;
  tellListeners(gate);
  eachDocument([&](DocumentRecord& d) {
    // Losing the current gate also clears CurrentInstance, so the two are never left half set.
    if (d.CurrentGate == gate) d.CurrentGate = nullptr, d.CurrentInstance = nullptr;
    if (d.PendingGate == gate) d.PendingGate = nullptr;
    if (d.MarkedGate == gate) d.MarkedGate = nullptr;
  });
}

void doc_ForgetLogic(const LogicRecord* logic) {
  if (!logic) return;
  tellListeners(logic);
  eachDocument([&](DocumentRecord& d) {
    // The loop runs up to and including kMaxMacroLevel, so LevelLogics and LevelInstances hold
    // kMaxMacroLevel + 1 entries; each level that showed the logic loses its instance head too.
    for (int level = 0; level <= kMaxMacroLevel; ++level)
      if (d.LevelLogics[level] == logic) {
        d.LevelLogics[level] = nullptr;
        d.LevelInstances[level] = nullptr;
      }
    if (d.SimLogic == logic) d.SimLogic = nullptr, d.SimInstances = nullptr;
    if (d.UndoLogic == logic) d.UndoLogic = nullptr;
    if (d.PasteLogic == logic) d.PasteLogic = nullptr;
    if (d.ReturnLogic == logic) d.ReturnLogic = nullptr;
  });
}

} // namespace model
