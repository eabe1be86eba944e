#pragma once
// The shell's implementations of the services the model, the file layer and
// the engine call: messages through the bound standard dialogs library with
// the frame as owner, the file selectors, the wait cursor.
#include "engine/services.h"
#include "model/services.h"
#include "shell/fileselect.h"

namespace shell {

class ShellModelServices : public model::ShellServices {
public:
  void msg_OutOfMemory() override;
  void msg_IncompatibleDelete() override;
  void msg_SubprogramDeleted() override;
  void msg_FileError(const std::string& detail) override;
  void msg_FileNotLoaded(const std::string& detail) override;
  void msg_NameConflict(const std::string& detail) override;
  void msg_VersionConflict(const std::string& detail) override;
  void msg_FatalVersionConflict() override;
  void msg_InvalidFile(const std::string& detail) override;
  void msg_PrintFailed() override;
  bool dlg_AskYesNo(int number) override;
  int bind_SW50_CallMBWithID(int number, unsigned style) override;
  int bind_SW50_CallMBWithIDAndString(int number, const std::string& text, unsigned style) override;
  int bind_SW50_CallMBWithIDAnd3Strings(int number, const std::string& text1, const std::string& text2,
                                        const std::string& text3, unsigned style) override;
  int msg_AskNewPath(const std::string& name) override;
  int msg_Notice(const std::string& text) override;
  void app_BeginWaitCursor() override;
  void app_EndWaitCursor() override;
  void menu_UpdateReduced() override;
  void app_SetDropFlag(int number) override;
  bool dlg_AskOutputName(const std::string& label, std::string& name, std::uint16_t& choice,
                         std::uint16_t& second, bool keepName) override;
  bool dlg_AskText(const std::string& title, std::string& text, std::size_t maxLength, int* height = nullptr) override;
  model::RouteOptions blk_GetRouteOptions() override;
  // blk_DefaultInputName / blk_DefaultOutputName.
  std::string blk_DefaultConnectorName(model::LogicRecord* logic, bool input, const char* proposal) override;
};

class ShellEngineServices : public engine::EngineServices {
public:
  void showMessage(int number) override;
  // Through the standard dialogs library as every numbered message (also
  // from a worker thread: the platform's message boxes take any thread).
  void showMessageWith(int number, const std::string& insert) override;
  void notice(const std::string& text, const std::string& caption) override;
  // Into the shell's deferred-call table (ten entries), run by the sheet
  // timer and by presses in the simulation states.
  bool queueDeferred(std::function<void()> call) override;
  // A plain OK box with the frame as owner.
  int messageBox(const std::string& text, const std::string& caption) override;
  // The language library's string, else the engine's own text.
  std::string languageString(int id) override;
  // The auxiliary program block code started: closed at Close Project and at exit.
  void setHelperWindow(const std::string& endpoint) override;
  // The target program frame a block asked for in the time step: written by
  // the text writer the editor's engine hooks hold.
  void writeFrame(model::LogicRecord* logic, std::uint16_t argument) override;
  // The view of the worksheet the engine works for: the editor's.
  void redrawLevelGates() override;
  void viewScrolled() override;
  void rebuildView() override;
};

// Installs the three service objects (owned here); uninstall restores the defaults.
void installServices();
void uninstallServices();

} // namespace shell
