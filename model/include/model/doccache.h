#pragma once
// The documents the program holds and the pointers into the model that each
// of them keeps: the instance list shown on every macro level, the current,
// pending and marked gate, the simulated logic. Several documents show one
// project at once (every worksheet window has its own), so a change of the
// model made through one document must reach all of them. The model calls
// the operations below wherever it replaces a list head or frees a record;
// no document then names a record that is gone, and level 1 of every
// document shows its logic's own instance list.
#include "model/records.h"

#include <functional>

namespace model {

// A document that is not one of the five global pointers (a worksheet
// window's own) joins or leaves the set the model keeps in step.
void doc_Register(DocumentRecord* doc);
void doc_Unregister(DocumentRecord* doc);
// Calls fn once for every document held: the five global pointers and the
// registered ones.
void doc_ForEachKnown(const std::function<void(DocumentRecord&)>& fn);

// Level 1 of the document shows its logic's own instance list.
void doc_SyncLevelOne(DocumentRecord& doc);
// The same for every document held (after an instance list was replaced whole).
void doc_SyncAllLevelOne();

// The head of an instance list moved from `from` to `to` (its first record
// was removed, or one was inserted before it): every document level showing
// that list follows it.
void doc_InstanceHeadMoved(const GateInstance* from, GateInstance* to);
// The record is about to be freed: no document keeps it.
void doc_ForgetInstance(const GateInstance* instance);
void doc_ForgetGate(const GateRecord* gate);
void doc_ForgetLogic(const LogicRecord* logic);

// Holders of model pointers outside the documents (the trend's channels and
// the signals chosen for it) are told of every gate, instance and logic
// about to be freed, as the documents are, so that none of them reads a
// record that is gone. The record is only compared, never followed.
using ForgetListener = void (*)(const void* record);
void doc_AddForgetListener(ForgetListener listener);

} // namespace model
