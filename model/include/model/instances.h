#pragma once
// Instance records: one GateInstance per gate in its logic's instance list and
// one more in every call of that logic, at every depth. These operations build,
// link, insert, remove, renumber and resize them. They work on the
// CurrentDocument.
#include "model/records.h"

#include <functional>
#include <vector>

namespace model {

// The structure counter: raised by every operation that changes a logic's
// gates, connections (and their negation), instance lists or instance value
// arrays, and by every release of a model block. Whoever keeps pointers into
// these (the time step's per-gate plan) compares it to know they still hold.
std::uint64_t structureChanges();
void noteStructureChange();
// The same less the changes counted while a ScratchEdits lived: what the
// user's project went through (its changed mark, the other sheets to show it).
std::uint64_t projectStructureChanges();
// While one lives, the model is changed on records no project holds (the
// pictures of blocks, made and dropped again): counted by structureChanges(),
// since pointers into released blocks must not be trusted, but not by
// projectStructureChanges().
class ScratchEdits {
public:
  ScratchEdits();
  ~ScratchEdits();
  ScratchEdits(const ScratchEdits&) = delete;
  ScratchEdits& operator=(const ScratchEdits&) = delete;
};

// Builds the instance record of a gate (with the child list of a call). Fails
// on memory shortage, and on a call of checkLogic at any depth (message 50050
// is then left pending for the block-drop service).
bool ge_RebuildInstance(LogicRecord* checkLogic, GateRecord* gate, GateInstance*& out);
// Links the input references of a logic's instance list (and, recursively, the
// child lists of its calls) and the state pointers of marker references.
void ge_LinkInstanceInputs(LogicRecord* logic, GateInstance* instances);
// Builds the whole instance list of a logic, one record per gate in order,
// linked: the list that ge_RebuildInstance for every gate and then
// ge_LinkInstanceInputs give. On failure (as ge_RebuildInstance fails) no
// record stays and head is null.
bool ge_BuildInstanceList(LogicRecord* logic, GateInstance*& head);
// The same for a caller that has the logic's gates at hand in list order (a
// loader): no walk along the lists, and the instances come back in an array
// parallel to the gates as well (empty on failure).
bool ge_BuildInstanceArray(LogicRecord* logic, const std::vector<GateRecord*>& gates,
                           std::vector<GateInstance*>& instances, GateInstance*& head);
// Releases one instance record with its arrays and, for a call, its child list.
void inst_Free(GateInstance*& inst);
// Releases a whole list.
void inst_FreeList(GateInstance*& head);

// Calls fn for the logic's own instance list head and for the child list head
// of every call of the logic, at every depth, in every plain module.
void inst_ForEachList(LogicRecord* logic, const std::function<void(GateInstance*& head)>& fn);

// While one lives, inst_ForEachList finds the calls of a logic once and keeps
// where their child lists hang until a call's instance is built or released
// or the document's logics change: a run of edits on one logic (a paste of
// thousands of gates) walks the project for its calls once, not per gate.
class InstanceListBatch {
public:
  InstanceListBatch();
  ~InstanceListBatch();
  InstanceListBatch(const InstanceListBatch&) = delete;
  InstanceListBatch& operator=(const InstanceListBatch&) = delete;
};

// Builds the gate's instance and inserts it into the logic's own list and into
// every call, directly after the instance of the gate's predecessor.
bool inst_InsertEverywhere(LogicRecord* logic, GateRecord* gate);
// Removes the instance of the gate (found by GateNumber) from every call and
// from the logic's own list.
void inst_RemoveEverywhere(LogicRecord* logic, GateRecord* gate);
// Inserts the instance of the document's CurrentGate into the child list of
// every call of logic found under the given gate list, recursively.
bool ge_GrowInstances(GateRecord* gates, GateInstance* instances, LogicRecord* logic);

// Renumbers the gates 1..n (GateCounter = n) and copies the numbers into the
// own list and every call's child list.
void ge_CompactInstanceNumbers(LogicRecord* logic);
// Gives the gate the number (and its instance in the logic's own list and in
// every call, at every depth); the counter stays. False, changing nothing,
// when another gate of the logic holds that number or the number is 0.
bool inst_SetGateNumber(LogicRecord* logic, GateRecord* gate, std::uint16_t number);
// Recomputes the sharing of the gate's extra values and switches every
// instance when it changes.
bool ge_UpdateGateFlag(LogicRecord* logic, GateRecord* gate, bool allowed);
// Gives the gate n extra rows with the kind's parameter defaults, in every
// instance too.
bool ge_GrowExtra(LogicRecord* logic, GateRecord* gate, std::uint16_t n);
// Changes the state count; every instance gets n fresh state values.
bool ge_SetStateCount(LogicRecord* logic, GateRecord* gate, std::uint16_t n);
// After pin types of the gate changed their element counts: the outputs'
// first elements are counted anew, and every instance of the gate (in the
// logic's own list and in every call, at every depth) gets input and output
// values of the new lengths, filled with the document's InitialValue, with
// the references of every list it lies in linked anew. False when memory runs
// out; nothing has changed then.
bool ge_ResizePinValues(LogicRecord* logic, GateRecord* gate);

// Re-points the references of every instance of the gate after a connection
// of input pin (1-based) was made or removed.
void inst_RelinkInput(LogicRecord* logic, GateRecord* gate, unsigned pin);

// The instance of a gate in a list that runs parallel to the logic's gates.
GateInstance* inst_Parallel(LogicRecord* logic, GateInstance* head, const GateRecord* gate);

// Element counts of a gate's inputs and outputs added up.
unsigned inputElements(const GateRecord* g);
unsigned outputElements(const GateRecord* g);
// Element offset of input (or output) pin k (1-based).
unsigned inputElementOffset(const GateRecord* g, unsigned k);

} // namespace model
