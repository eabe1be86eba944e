#include "engine/levels.h"

#include "model/slotvalue.h"

#include "engine/services.h"
#include "engine/timestep.h"

#include "display/viewport.h"
#include "model/geometry.h"
#include "recorder/recorder.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {
void prepare(model::DocumentRecord& doc) {
  if (!doc.SimLogic) {
    doc.SimLogic = doc.LevelLogics[1];
    doc.SimInstances = doc.LevelInstances[1];
  }
}
void advance(model::DocumentRecord& doc) {
  if (sim_StepInProgress()) {   // a tick from a nested event loop: skipped whole
    sim_Step(doc);
    return;
  }
  prepare(doc);
  model::LogicRecord* top = doc.LevelLogics[1] ? doc.LevelLogics[1] : doc.SimLogic;
  if (doc.iterationCounter == 1 && top) {
    // Only the step width is added; the repeat path of the time step
    // subtracts exactly that width again.
    if (top->StepBlock.simTime < 0.0) top->StepBlock.simTime = 0.0;
    else top->StepBlock.simTime += top->currentStep;
  }
  doc.singleIteration = 0;
  sim_Step(doc);
  doc.iterationCounter = 1;
  // The trend window's recorder samples every step.
  rec::tr_OnAcceptedStep(doc);
}
} // namespace

void ss_StepLevelTo(model::DocumentRecord& doc) { advance(doc); }

void ss_StepLevel(model::DocumentRecord& doc) {
  advance(doc);
  if (!doc.holdDisplay && doc.followSequence) ss_FindSequenceGate(doc);
}

model::GateRecord* ss_FindSequenceGate(model::DocumentRecord& doc) {
  const unsigned level = doc.MacroLevel;
  if (level < 1 || level > model::kMaxMacroLevel) return nullptr;
  model::GateRecord* g = doc.LevelLogics[level] ? doc.LevelLogics[level]->FirstGate : nullptr;
  model::GateInstance* in = doc.LevelInstances[level];
  model::GateRecord* active = nullptr;
  for (; g && in && !active; g = g->Next, in = in->Next) {
    if (g->Kind < model::kKindStep || g->Kind > model::kKindBranch) continue;
    // The flag: bit 0 of the Start gate's first state word, of the others'
    // first output, read by that output's type (a sequence link's word).
    const bool start = g->Kind == model::kKindStart;
    const double* slot = start ? in->StateValues : in->OutputValues;
    if (!slot) continue;
    const model::PinSignalType t = !start && g->OutputCount && g->Outputs ? g->Outputs[0].Type : model::PinSignalType(model::kTypeSequence);
    const std::uint16_t w = std::uint16_t(model::slot_Value(slot, t));
    if (w & 1) active = g;
  }
  if (!active || active == doc.MarkedGate) {
    engineServices().redrawLevelGates();
    return active;
  }
  doc.MarkedGate = active;
  std::int16_t x, y, w, h;
  model::gg_GateBox(active, x, y, w, h, false);
  // Centred in the part of the sheet the window shows (the world rectangle
  // when the document knows no window).
  const int viewW = doc.ViewRight > doc.ViewLeft ? doc.ViewRight - doc.ViewLeft : doc.WorldW;
  const int viewH = doc.ViewBottom > doc.ViewTop ? doc.ViewBottom - doc.ViewTop : doc.WorldH;
  doc.ScrollX = model::clamp16(x - (viewW - w) / 2);
  doc.ScrollY = model::clamp16(y - (viewH - h) / 2);
  {
    disp::DocumentViewScope view(&doc);
    disp::vp_ClampScroll();
  }
  engineServices().viewScrolled();
  return active;
}

bool ss_EnterMacroLevel(model::DocumentRecord& doc, model::LogicRecord* logic, model::GateRecord* gate) {
  const unsigned level = doc.MacroLevel;
  if (level < 1 || level > model::kMaxMacroLevel || !logic) return false;
  model::GateRecord* g = doc.LevelLogics[level] ? doc.LevelLogics[level]->FirstGate : nullptr;
  model::GateInstance* in = doc.LevelInstances[level];
  // The gate asked for (the one the user opened), else the first call of
  // the logic; each call has its own instance and values.
  for (; g; g = g->Next, in = in ? in->Next : nullptr)
    if (g->Sub == logic && (!gate || g == gate)) break;
  if (!g || !in || g->Kind != model::kKindCall || level >= model::kMaxMacroLevel) return false;
  doc.LevelScroll[level] = {doc.ScrollX, doc.ScrollY};
  const unsigned next = level + 1;
  doc.MacroLevel = std::uint16_t(next);
  doc.LevelInstances[next] = in->Children;
  if (doc.LevelLogics[next] != logic) {
    doc.LevelLogics[next] = logic;
    doc.LevelScroll[next] = {std::int16_t(-doc.WorldX), std::int16_t(-doc.WorldY)};
  }
  engineServices().rebuildView();
  return true;
}

} // namespace engine
