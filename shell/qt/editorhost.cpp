// The editor's host over the shell's menus, dialogs and resources.
#include "shell/editorhost.h"

#include "platform/uisink.h"
#include "shell/dialogs.h"
#include "shell/fileselect.h"
#include "shell/help.h"
#include "shell/insertbox.h"
#include "shell/menustate.h"
#include "shell/names.h"
#include "shell/prompts.h"
#include "shell/resources.h"
#include "shell/textviewer.h"
#include "shell/utilities.h"

#include <algorithm>
#include <climits>
#include <charconv>
#include <optional>

namespace shell {

void ShellEditorHost::menuEnable(int command) { menu_EnableCommand(command); }
void ShellEditorHost::menuDisable(int command) { menu_DisableCommand(command); }
void ShellEditorHost::menuText(int command, const std::string& text) { menu_SetText(command, text); }
void ShellEditorHost::menuChecked(int command, bool checked) { barMenus().check(command, checked); }
bool ShellEditorHost::menuIsChecked(int command) { return menu_IsChecked(command); }
void ShellEditorHost::beginWaitCursor() { app_BeginWaitCursor(); }
void ShellEditorHost::endWaitCursor() { app_EndWaitCursor(); }
std::string ShellEditorHost::languageText(int number) { return number > 0 ? res_String(unsigned(number)).value_or("") : ""; }

void ShellEditorHost::restartOnlineDisplay() { ws_RestartOnlineDisplay(programFlags().online); }

bool ShellEditorHost::chooseFile(const std::string& filter, std::string& path, bool forSaving) {
  // The start path is a folder, or a file in a folder whose name is offered.
  std::string dir = path, offered;
  const std::size_t cut = path.find_last_of("/\\");
  if (!path.empty() && cut != path.size() - 1) {
    dir = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    offered = cut == std::string::npos ? path : path.substr(cut + 1);
    if (offered.find_first_of("*?") != std::string::npos) offered.clear();
  }
  std::string chosen;
  // The dialog shows the help of the command that asks for the file.
  std::optional<HelpContextScope> help;
  if (const std::uint16_t command = help_CommandContext()) help.emplace(command);
  if (!fsel_ChooseFile(dir + filter, offered, forSaving, chosen)) return false;
  path = chosen;
  return true;
}

bool ShellEditorHost::promptText(const std::string& title, std::string& text, std::size_t maxLength) {
  std::uint16_t ok = 0;
  dlg_InputB(title, text, int(std::min<std::size_t>(maxLength + 1, 32000)), &ok);
  return ok != 0;
}

bool ShellEditorHost::promptTextWithHeight(const std::string& title, std::string& text, int& height,
                                           std::size_t maxLength) {
  (void)title;
  std::uint16_t h = std::uint16_t(std::max(0, height));
  const auto room = std::uint16_t(std::min<std::size_t>(maxLength + 1, kTextDialogRoom));
  if (!dlg_AskText(text, room, h, windowHost().zoom()))
    return false;
  height = h;
  return true;
}

bool ShellEditorHost::promptInt(const std::string& title, int& value) {
  // Text that is no whole number is refused and asked for again; the caller
  // judges the number's range.
  return dlg_PromptWholeNumber(title, value, INT_MIN, INT_MAX);
}

bool ShellEditorHost::openTextViewer(const std::string& path) {
  std::string why;
  if (txt_ShowFile(path, &why)) return true;
  // A name typed into the selector that names no readable text is told with
  // the reason, not passed over.
  plat::ui::messageBox("The file cannot be shown:\n" + path + (why.empty() ? "" : "\n" + why), "Zerlo",
                       plat::ui::MB_OK | plat::ui::MB_ICONHAND);
  return false;
}

void ShellEditorHost::refreshInsertBox() { ins_UpdateInsertBoxSelection(); }
void ShellEditorHost::moduleRemoved(const std::string& name) { ins_OnModuleRemoved(name); }

std::string ShellEditorHost::pictureDir() {
  if (fileState().projectDir.empty()) return {};
  char dir[4096] = {};
  return path_BuildBitmapDir(dir, sizeof dir) ? std::string(dir) : std::string();
}

bool ShellEditorHost::sheetSize(int& width, int& height) {
  width = ws_SheetWidth();
  height = ws_SheetHeight();
  return width > 0 && height > 0;
}

} // namespace shell
