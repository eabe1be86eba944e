// The engine-side services the editor calls, with recording stand-ins until
// their owners install them.
#include "editor/hooks.h"

#include "model/records.h"
#include "recorder/faceedit.h"
#include "recorder/recorder.h"

namespace editor {

namespace {
// The recorder's settings of a new trend window: its defaults.
void startTrendDefaults(model::DocumentRecord*) {
  if (rec::Recorder* r = rec::tr_ActiveRecorder()) rec::tr_SetupDefaults(*r);
}

// The operations that have landed are installed from the start.
EngineHooks installedHooks() {
  EngineHooks h;
  h.fe_OpenFaceEditor = rec::fe_FrameInit;
  h.tr_StartTrend = startTrendDefaults;
  return h;
}

EngineHooks gHooks = installedHooks();
std::vector<std::string> gCalls;

void note(const char* name) { gCalls.emplace_back(name); }
} // namespace

EngineHooks& engineHooks() { return gHooks; }
std::vector<std::string>& hookCalls() { return gCalls; }
void hooks_Reset() {
  gHooks = installedHooks();
  gCalls.clear();
}

void hk_InitOpSizes() { gHooks.vm_InitOpSizes ? gHooks.vm_InitOpSizes() : note("vm_InitOpSizes"); }
bool hk_AllocateSheet(model::DocumentRecord* doc) {
  if (gHooks.pc_AllocateSheet) return gHooks.pc_AllocateSheet(doc);
  note("pc_AllocateSheet");
  return true;
}
void hk_EmitProgramFrame(model::LogicRecord* logic, std::uint16_t argument) {
  gHooks.pc_EmitProgramFrame ? gHooks.pc_EmitProgramFrame(logic, argument) : note("pc_EmitProgramFrame");
}
bool hk_OpenOutput(const std::string& path) {
  if (gHooks.co_OpenOutput) return gHooks.co_OpenOutput(path);
  note("co_OpenOutput");
  return true;
}
void hk_CloseOutput() { gHooks.co_CloseOutput ? gHooks.co_CloseOutput() : note("co_CloseOutput"); }
namespace {
DialogAnswers* gAnswers = nullptr;
}
DialogAnswers* hk_SetDialogAnswers(DialogAnswers* answers) {
  DialogAnswers* previous = gAnswers;
  gAnswers = answers;
  return previous;
}
unsigned long hk_CancelledDialogs() { return gAnswers ? gAnswers->cancelled() : 0; }

bool hk_EndGate(model::DocumentRecord* doc, std::uint16_t reason) {
  const unsigned long before = hk_CancelledDialogs();
  gHooks.sim_EndGate ? gHooks.sim_EndGate(doc, reason) : note("sim_EndGate");
  return hk_CancelledDialogs() == before;
}
bool hk_EndGateOf(model::GateRecord* gate, std::uint16_t reason) {
  model::DocumentRecord* d = model::CurrentDocument;
  if (!d || !gate) return true;
  model::GateRecord* keep = d->CurrentGate;
  d->CurrentGate = gate;
  const bool accepted = hk_EndGate(d, reason);
  d->CurrentGate = keep;
  return accepted;
}
void hk_ClearGateCounter(model::DocumentRecord* doc) {
  gHooks.ge_ClearGateCounter ? gHooks.ge_ClearGateCounter(doc) : note("ge_ClearGateCounter");
}
void hk_EnableThreads() { gHooks.xt_EnableThreads ? gHooks.xt_EnableThreads() : note("xt_EnableThreads"); }
void hk_DisableThreads() { gHooks.xt_DisableThreads ? gHooks.xt_DisableThreads() : note("xt_DisableThreads"); }
bool hk_EditBlock(model::GateRecord* gate, bool clicked, int dx, int dy) {
  if (gHooks.pf_EditBlock) return gHooks.pf_EditBlock(gate, clicked, dx, dy);
  note("pf_EditBlock");
  return false;
}
bool hk_PromptInt(const std::string& title, int& value) {
  if (gHooks.pf_PromptInt) return gHooks.pf_PromptInt(title, value);
  note("pf_PromptInt");
  return false;
}
bool hk_PromptIoValue(unsigned signalType, double& slot) {
  if (gHooks.pf_PromptIoValue) return gHooks.pf_PromptIoValue(signalType, slot);
  note("pf_PromptIoValue");
  return false;
}

void hk_OpenFaceEditor(model::LogicRecord* logic) {
  gHooks.fe_OpenFaceEditor ? gHooks.fe_OpenFaceEditor(logic) : note("fe_OpenFaceEditor");
}
void hk_StartTrend(model::DocumentRecord* doc) {
  gHooks.tr_StartTrend ? gHooks.tr_StartTrend(doc) : note("tr_StartTrend");
}
void hk_RedrawTrend(WorksheetWindowData* window) {
  gHooks.tr_RedrawTrend ? gHooks.tr_RedrawTrend(window) : note("tr_RedrawTrend");
}
bool hk_OpenForms(model::GateRecord* gate, model::GateInstance* instance, bool isNew, bool topLevel, int dx, int dy,
                  int mode, int ordinal) {
  if (gHooks.pf_OpenForms) return gHooks.pf_OpenForms(gate, instance, isNew, topLevel, dx, dy, mode, ordinal);
  return hk_EditBlock(gate, true, dx, dy);
}
bool hk_LogicParams(model::GateRecord* gate, model::GateInstance* instance, bool topLevel, int ordinal,
                    bool toOutput) {
  if (gHooks.lst_LogicParams) return gHooks.lst_LogicParams(gate, instance, topLevel, ordinal, toOutput);
  note(toOutput ? "lst_LogicParamsToOutput" : "lst_LogicParamsToFile");
  return false;
}
bool hk_WriteList(model::DocumentRecord* doc, const std::string& path) {
  if (gHooks.lst_WriteList) return gHooks.lst_WriteList(doc, path);
  note("lst_AllParamsWithHead");
  return false;
}
bool hk_AllParamsToFile(model::DocumentRecord* doc, const std::string& path) {
  if (gHooks.lst_AllParamsToFile) return gHooks.lst_AllParamsToFile(doc, path);
  note("lst_AllParamsToFile");
  return false;
}
bool hk_ReadList(model::DocumentRecord* doc, const std::string& path) {
  if (gHooks.lst_ReadList) return gHooks.lst_ReadList(doc, path);
  note("lst_AllParamsFromFile");
  return false;
}
void hk_EndGates(model::GateRecord* gates, model::GateInstance* instances, bool deep) {
  if (gHooks.sim_EndGates) gHooks.sim_EndGates(gates, instances, deep);
  else note(deep ? "sim_EndGatesDeep" : "sim_EndGates");
}

} // namespace editor
