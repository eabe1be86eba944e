/*
 * Binds a document's compiled modules to the interpreter, runs a gate type's drawing procedures at
 * scrolled view positions, and drives a number of simulation steps. After each step it prints
 * every gate's output values as indented text, including the gates of nested sub-logics. runSteps
 * links first, picks a level-1 logic if none is set, and then steps.
 */
#include "engine/stepcmd.h"

#include "engine/levels.h"
#include "engine/services.h"
#include "engine/timestep.h"
#include "engine/vm.h"

#include "model/gatekinds.h"
#include "model/slotvalue.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace engine {

bool linkDocument(model::DocumentRecord& doc, std::string* error) {
  bool ok = true;
  vm().attachDocument(&doc);
  for (model::ProjectModule* m = doc.FirstModule; m; m = m->Next) {
    if (!model::isCompiled(m) || !m->Loaded || vm().isLinked(m)) continue;
    // Module numbers are positions in the library file's own reference
    // table; a module that never reached the linker from its file has none
    // and stays unlinked (its gates run nothing).
    const std::vector<model::ProjectModule*>* table = vm().fileTable(m);
    std::string err;
    // A module without a file table, or one that links, moves on; only a failed link reaches the
    // error below.
    if (!table || vm().linkModule(m, nullptr, 0, table->data(), unsigned(table->size()), &err)) continue;
    // Only the first failure writes *error, because ok is still true only then; later failures
    // just keep the result false. The name is read with strnlen because it may fill its array
    // without a terminator.
    if (ok && error) *error = std::string(m->Name, strnlen(m->Name, sizeof m->Name)) + ": " + err;
    ok = false;
  }
  return ok;
}

bool drawGateFace(model::GateRecord* gate, model::GateInstance* instance, int which, int scrollX, int scrollY) {
  const model::GateTypeRecord* t = gate ? model::subType(gate) : nullptr;
  // A which of 0 selects procedure 5; any other value selects 6.
  const int slot = which == 0 ? 5 : 6;  // the two drawing procedures
  if (!t || !t->Procs[slot] || !t->ProcLength[slot]) return false;
  vm().runDrawing(gate, instance, t->Procs[slot], gate->X - scrollX, gate->Y - scrollY);
  return true;
}

namespace {
std::string num(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.6g", v);
  return b;
}
std::string gateName(const model::GateRecord* g) {
  if (const model::GateTypeRecord* t = model::subType(g)) return std::string(t->Name, strnlen(t->Name, 16));
  if (const model::LogicRecord* l = model::subLogic(g)) return std::string(l->Name, strnlen(l->Name, 16));
  return "kind" + std::to_string(g->Kind);
}
void printGates(std::string& out, const model::GateRecord* g, const model::GateInstance* in, int depth) {
  for (; g && in; g = g->Next, in = in->Next) {
    // Each nesting level indents two more spaces: top-level gates get 2 spaces, a sub-logic's
    // gates get 4.
    out += std::string(2 + 2 * depth, ' ') + "G" + std::to_string(g->GateNumber) + " " + gateName(g) + ":";
    unsigned slot = 0;
    for (unsigned p = 0; p < g->OutputCount && g->Outputs; ++p) {
      const model::PinSignalType t = g->Outputs[p].Type;
      const unsigned count = model::elementCount(t);
      // The slot index runs on across pins and stops at the instance's slot count, so an instance
      // with fewer slots than its pins declare prints only what it holds.
      for (unsigned e = 0; e < count && slot < in->OutputSlotCount; ++e, ++slot) {
        if (model::slot_IsWordType(t)) {
          out += " " + std::to_string(model::slot_Word(&in->OutputValues[slot]));
        } else {
          out += " " + num(in->OutputValues[slot]);
        }
      }
    }
    out += "\n";
    // Recursion into sub-logics stops below depth 25.
    if (g->Kind == model::kKindCall && depth < 25)
      if (const model::LogicRecord* sub = model::subLogic(g)) printGates(out, sub->FirstGate, in->Children, depth + 1);
  }
}
} // namespace

std::string runSteps(model::DocumentRecord* doc, int n) {
  std::string out;
  if (!doc) return "no document\n";
  std::string err;
  // A link error is only reported; the steps still run.
  if (!linkDocument(*doc, &err)) out += "link error: " + err + "\n";
  // Without a level-1 logic, the document's first logic is used, else the first logic of the
  // earliest module that has one.
  if (!doc->LevelLogics[1]) {
    model::LogicRecord* first = doc->FirstLogic;
    if (!first) {
      for (model::ProjectModule* m = doc->FirstModule; m && !first; m = m->Next) first = model::firstLogicOf(m);
    }
    if (!first) return out + "no logic\n";
    doc->LevelLogics[1] = first;
    doc->LevelInstances[1] = first->FirstInstance;
    if (doc->MacroLevel == 0) doc->MacroLevel = 1;
  }
  doc->SimLogic = doc->LevelLogics[1];
  doc->SimInstances = doc->LevelInstances[1];
  if (doc->iterationCounter == 0) doc->iterationCounter = 1;
  // A run from time zero starts with the constants' parameters on their
  // outputs, as the program's start from time zero does.
  if (doc->SimLogic->StepBlock.simTime <= 0.0) sim_ConstantOutputsDeep(doc->SimLogic->FirstGate, doc->SimInstances);
  for (int k = 1; k <= n; ++k) {
    ss_StepLevelTo(*doc);
    // Times print with %.6g, so t=0.001 appears as 0.001 and 1234567 as 1.23457e+06.
    out += "step " + std::to_string(k) + " t=" + num(doc->SimLogic->StepBlock.simTime) + "\n";
    printGates(out, doc->SimLogic->FirstGate, doc->SimInstances, 0);
  }
  return out;
}

} // namespace engine
