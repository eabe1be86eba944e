// The shell's service objects for the model, the file layer and the engine.
#include "shell/services.h"
#include "display/gdi.h"
#include "editor/editor.h"
#include "editor/hooks.h"
#include "platform/uisink.h"
#include "shell/binding.h"
#include "shell/insertbox.h"
#include "shell/menustate.h"
#include "shell/names.h"
#include "shell/prompts.h"
#include "shell/resources.h"
#include "shell/utilities.h"

#include <algorithm>

namespace shell {


void ShellModelServices::msg_OutOfMemory() { shell::msg_OutOfMemory(); }
void ShellModelServices::msg_IncompatibleDelete() { shell::msg_IncompatibleDelete(); }
void ShellModelServices::msg_SubprogramDeleted() { shell::msg_SubprogramDeleted(); }
void ShellModelServices::msg_FileError(const std::string& detail) { shell::msg_FileError(detail); }
void ShellModelServices::msg_FileNotLoaded(const std::string& detail) { shell::msg_FileNotLoaded(detail); }
void ShellModelServices::msg_NameConflict(const std::string& detail) { shell::msg_NameConflict(detail); }
void ShellModelServices::msg_VersionConflict(const std::string& detail) { shell::msg_VersionConflict(detail); }
void ShellModelServices::msg_FatalVersionConflict() { shell::msg_FatalVersionConflict(); }
void ShellModelServices::msg_InvalidFile(const std::string& detail) { shell::msg_InvalidFile(detail); }
void ShellModelServices::msg_PrintFailed() { shell::msg_PrintFailed(); }
// Only a result of exactly 1 counts as yes.
bool ShellModelServices::dlg_AskYesNo(int number) { return shell::dlg_AskYesNo(number) == 1; }
// The model's numbered boxes go through the shell's message functions, so an installed message
// hook receives them too.
int ShellModelServices::bind_SW50_CallMBWithID(int number, unsigned style) {
  return shell::msg_Box(number, style);
}
int ShellModelServices::bind_SW50_CallMBWithIDAndString(int number, const std::string& text, unsigned style) {
  return shell::msg_BoxWithString(number, text, style);
}
int ShellModelServices::bind_SW50_CallMBWithIDAnd3Strings(int number, const std::string& text1,
                                                           const std::string& text2, const std::string& text3,
                                                           unsigned style) {
  return shell::msg_BoxWith3Strings(number, text1, text2, text3, style);
}
int ShellModelServices::msg_AskNewPath(const std::string& name) { return shell::msg_AskNewPath(name) ? 1 : 0; }
int ShellModelServices::msg_Notice(const std::string& text) { return shell::msg_Notice(text); }
void ShellModelServices::app_BeginWaitCursor() { shell::app_BeginWaitCursor(); }
void ShellModelServices::app_EndWaitCursor() { shell::app_EndWaitCursor(); }

void ShellModelServices::menu_UpdateReduced() { shell::menu_UpdateReduced(); }
void ShellModelServices::app_SetDropFlag(int number) {
  // Kept before the shell call, so pendingDrop holds the last number passed.
  pendingDrop = number;
  shell::app_SetDropFlag(number);
}
// Works on copies, with the two numbers reinterpreted as signed 16-bit for the dialog. The
// caller's values change only when the dialog confirms, so a cancel leaves name, choice and second
// as they were. A choice of 65535 travels as -1 and comes back as 65535.
bool ShellModelServices::dlg_AskOutputName(const std::string& label, std::string& name, std::uint16_t& choice,
                                           std::uint16_t& second, bool keepName) {
  auto v1 = std::int16_t(choice), v2 = std::int16_t(second);
  std::string n = name;
  if (!shell::dlg_AskOutputName(label, n, v1, v2, keepName)) return false;
  name = n;
  choice = std::uint16_t(v1);
  second = std::uint16_t(v2);
  return true;
}
// The height passed in is clamped into 0..65535 before narrowing, so -5 offers 0 and 70000 offers
// 65535. Text and height are written back only when the dialog confirms.
bool ShellModelServices::dlg_AskText(const std::string& title, std::string& text, std::size_t maxLength, int* height) {
  (void)title;
  // A Text gate's own size is offered and the size chosen comes back; without
  // one the dialog offers the size chosen last.
  std::uint16_t h = height ? std::uint16_t(std::clamp(*height, 0, 0xFFFF)) : 0;
  std::string t = text;
  // The room counts a terminator: a maxLength of 40 gives 41, capped at kTextDialogRoom.
  const auto room = std::uint16_t(std::min<std::size_t>(maxLength + 1, kTextDialogRoom));
  if (!shell::dlg_AskText(t, room, h, windowHost().zoom()))
    return false;
  text = t;
  if (height) *height = h;
  return true;
}
model::RouteOptions ShellModelServices::blk_GetRouteOptions() { return shell::blk_GetRouteOptions(); }
std::string ShellModelServices::blk_DefaultConnectorName(model::LogicRecord* logic, bool input, const char* proposal) {
  // The naming helpers write into this zeroed 8-byte buffer. The name returned is what they left
  // up to its first zero byte.
  char name[8] = {};
  if (input) blk_DefaultInputName(name, logic, proposal);
  else blk_DefaultOutputName(name, logic, proposal);
  return name;
}

// Engine messages always use style 0.
void ShellEngineServices::showMessage(int number) { shell::msg_Box(number, 0); }
void ShellEngineServices::showMessageWith(int number, const std::string& insert) {
  shell::msg_BoxWithString(number, insert, 0);
}
void ShellEngineServices::notice(const std::string& text, const std::string& caption) {
  // Texts with the notice caption take msg_Notice's information box. Any other caption goes to a
  // plain box showing that caption.
  if (caption == "Hinweis") shell::msg_Notice(text);
  else shell::msg_PlainBox(text, caption);
}

bool ShellEngineServices::queueDeferred(std::function<void()> call) {
  // An empty callable is refused before reaching the queue. false also comes back when every
  // deferred slot is taken.
  return call && ui_QueueCallable(std::move(call));
}
int ShellEngineServices::messageBox(const std::string& text, const std::string& caption) {
  return shell::msg_PlainBox(text, caption);
}
// Ids above zero are looked up in the language strings. A missing or empty text, or an id of 0 or
// below, falls back to the base class's answer.
std::string ShellEngineServices::languageString(int id) {
  if (id > 0)
    if (std::optional<std::string> s = res_String(unsigned(id)); s && !s->empty()) return *s;
  return engine::EngineServices::languageString(id);
}

namespace {
// One instance of each service lives for the whole program. installServices hands out their
// addresses, and each layer reaches the shell only through them.
ShellModelServices g_model;
ShellFileServices g_files;
ShellEngineServices g_engine;
} // namespace

// uninstallServices undoes each registration made here, including the drawing layer's message
// handler.
void installServices() {
  model::setShell(&g_model);
  modelfiles::setFileServices(&g_files);
  engine::setEngineServices(&g_engine);
  // The drawing layer's messages (50035) are numbered messages of the shell.
  disp::gdi_SetMessageHandler([](int number) { msg_Box(number, plat::ui::MB_OK | plat::ui::MB_ICONEXCLAMATION); });
}
void uninstallServices() {
  model::setShell(nullptr);
  modelfiles::setFileServices(nullptr);
  engine::setEngineServices(nullptr);
  disp::gdi_SetMessageHandler(nullptr);
}

void ShellEngineServices::setHelperWindow(const std::string& endpoint) {
  // An empty endpoint is ignored, so an endpoint recorded earlier stays in place.
  if (!endpoint.empty()) app_SetHelperWindow(endpoint);
}

void ShellEngineServices::writeFrame(model::LogicRecord* logic, std::uint16_t argument) {
  editor::hk_EmitProgramFrame(logic, argument);
}
void ShellEngineServices::redrawLevelGates() { editor::ui_RedrawLevelGates(); }
void ShellEngineServices::viewScrolled() { editor::ui_ViewScrolled(); }
void ShellEngineServices::rebuildView() { editor::ui_RebuildView(); }

} // namespace shell
