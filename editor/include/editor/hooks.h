#pragma once
// Services of the engine side that the editor calls but that are built
// elsewhere (the target text writer, the block parameter forms, the lists,
// the recorder). Each hook starts as a stand-in that only records its call;
// the owning code installs the real operation.
#include <cstdint>
#include <string>
#include <vector>

namespace model { struct DocumentRecord; struct LogicRecord; struct GateRecord; struct GateInstance; }

namespace editor {

struct WorksheetWindowData;

struct EngineHooks {
  // Virtual machine instruction sizes (every dispatch of a document).
  void (*vm_InitOpSizes)() = nullptr;
  // Target text writer: sheet of the program frame, the frame, output file.
  bool (*pc_AllocateSheet)(model::DocumentRecord* doc) = nullptr;
  void (*pc_EmitProgramFrame)(model::LogicRecord* logic, std::uint16_t argument) = nullptr;
  bool (*co_OpenOutput)(const std::string& path) = nullptr;
  void (*co_CloseOutput)() = nullptr;
  // The end of the run state of the document's current gate (its end
  // procedure), with the extern call reason given for the call and 1 after
  // it: 2 for a gate placed or dropped, 3 for the gates a script made.
  void (*sim_EndGate)(model::DocumentRecord* doc, std::uint16_t reason) = nullptr;
  // Gate counters.
  void (*ge_ClearGateCounter)(model::DocumentRecord* doc) = nullptr;
  // Extern threads of the engine.
  void (*xt_EnableThreads)() = nullptr;
  void (*xt_DisableThreads)() = nullptr;
  // Block parameter forms and prompts. The form of one gate: with clicked,
  // dx and dy are the press on it relative to the gate (a slider field takes
  // its value from a press on it); a gate just placed has no press.
  bool (*pf_EditBlock)(model::GateRecord* gate, bool clicked, int dx, int dy) = nullptr;
  bool (*pf_PromptInt)(const std::string& title, int& value) = nullptr;
  // The value of a connection asked by its signal type (the engine's
  // pf_PromptIoValue on the program's dialogs): slot is the 8-byte value,
  // read and written by the type; false on Cancel or for a type that has no
  // value prompt (the prompt then told the user).
  bool (*pf_PromptIoValue)(unsigned signalType, double& slot) = nullptr;
  // Parameter lists (".LPA" files).
  // lst_AllParamsWithHead (287): the shown level's lists with their heading;
  // lst_AllParamsToFile (288): the plain lists.
  bool (*lst_WriteList)(model::DocumentRecord* doc, const std::string& path) = nullptr;
  bool (*lst_AllParamsToFile)(model::DocumentRecord* doc, const std::string& path) = nullptr;
  bool (*lst_ReadList)(model::DocumentRecord* doc, const std::string& path) = nullptr;
  // Face editor and trend display.
  void (*fe_OpenFaceEditor)(model::LogicRecord* logic) = nullptr;
  void (*tr_StartTrend)(model::DocumentRecord* doc) = nullptr;
  // The full redraw of a trend window (its recorder's picture painted anew,
  // the sample time back at -1.0, the recording replayed and the view put on
  // its last sample, the redraw request done): the program's trend windows.
  void (*tr_RedrawTrend)(WorksheetWindowData* window) = nullptr;
  // The parameter forms of a gate opened in a run window: its instance,
  // whether its parameter part is shown (always, from the run window: a gate
  // whose instances share its parameters answers as one of its own does),
  // whether the level is the top one,
  // the click point relative to the gate, the mode and the gate's ordinal.
  // Without it pf_EditBlock is called with the gate alone.
  bool (*pf_OpenForms)(model::GateRecord* gate, model::GateInstance* instance, bool isNew, bool topLevel, int dx,
                       int dy, int mode, int ordinal) = nullptr;
  // The parameter list of a gate's logic to its ".LPA" file (toOutput: to the
  // file or the printer).
  bool (*lst_LogicParams)(model::GateRecord* gate, model::GateInstance* instance, bool topLevel, int ordinal,
                          bool toOutput) = nullptr;
  // The end of the run of a gate list, with (deep) or without its sub-logics.
  void (*sim_EndGates)(model::GateRecord* gates, model::GateInstance* instances, bool deep) = nullptr;
  // Saving the project for 203 (saveAs false) and 207 (true): the program's
  // own save, which knows the name the user chose; true when it was written.
  // Unset: the model's writer, asking the file layer for a name on 207.
  bool (*fn_SaveProject)(bool saveAs) = nullptr;
};

EngineHooks& engineHooks();
// The names of the stand-ins called so far (tests).
std::vector<std::string>& hookCalls();
void hooks_Reset();

// Calls through a hook or records the stand-in's call.
void hk_InitOpSizes();
bool hk_AllocateSheet(model::DocumentRecord* doc);
void hk_EmitProgramFrame(model::LogicRecord* logic, std::uint16_t argument);
bool hk_OpenOutput(const std::string& path);
void hk_CloseOutput();
// The dialogs the user ended with Cancel, counted over the program's run
// (the Qt adapter QtDialogAnswers counts them); none without a counter.
class DialogAnswers {
public:
  virtual ~DialogAnswers() = default;
  virtual unsigned long cancelled() const = 0;
};
// Installs the counter (null: none); returns the previous one.
DialogAnswers* hk_SetDialogAnswers(DialogAnswers* answers);
unsigned long hk_CancelledDialogs();

// The end of the document's current gate's run state with the extern call
// reason given. False when the user refused what the gate asked meanwhile (a
// block that asks its parameters when placed, its dialog cancelled).
bool hk_EndGate(model::DocumentRecord* doc, std::uint16_t reason);
// The end of one gate's run state in the current document (made its current
// gate for the call), with the extern call reason given; false as above.
bool hk_EndGateOf(model::GateRecord* gate, std::uint16_t reason);
void hk_ClearGateCounter(model::DocumentRecord* doc);
void hk_EnableThreads();
void hk_DisableThreads();
bool hk_EditBlock(model::GateRecord* gate, bool clicked = false, int dx = 0, int dy = 0);
bool hk_PromptInt(const std::string& title, int& value);
bool hk_PromptIoValue(unsigned signalType, double& slot);
void hk_OpenFaceEditor(model::LogicRecord* logic);
bool hk_OpenForms(model::GateRecord* gate, model::GateInstance* instance, bool isNew, bool topLevel, int dx, int dy,
                  int mode, int ordinal);
bool hk_LogicParams(model::GateRecord* gate, model::GateInstance* instance, bool topLevel, int ordinal,
                    bool toOutput);
void hk_EndGates(model::GateRecord* gates, model::GateInstance* instances, bool deep);
bool hk_WriteList(model::DocumentRecord* doc, const std::string& path);
bool hk_AllParamsToFile(model::DocumentRecord* doc, const std::string& path);
bool hk_ReadList(model::DocumentRecord* doc, const std::string& path);
void hk_StartTrend(model::DocumentRecord* doc);
void hk_RedrawTrend(WorksheetWindowData* window);

} // namespace editor
