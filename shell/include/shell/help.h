#pragma once
// Help: one current help context (F1 opens it) and the saved one that
// help_SetContext hands back; block help by keyword. Requests go through the
// platform UI sink's help operation (the dialog kit's help pages): contexts by
// number, keywords by word; help on help is the keyword "usinghelp", the
// index of topics "index" and the contents "contents" of the help file's index.
#include "shell/libapi.h"
#include <cstdint>
#include <string>

namespace shell {

// Commands of the help engine.
enum : unsigned { HELP_CONTEXT = 1, HELP_QUIT = 2, HELP_INDEX = 3, HELP_HELPONHELP = 4,
                  HELP_FINDER = 11, HELP_KEY = 0x101 };

// Returns the saved context, then sets the current and the saved one to id
// and shows the status text of id.
std::uint16_t help_SetContext(std::uint16_t id);
std::uint16_t help_GetContext();
// A help context for as long as the object lives (a dialog, a save): the
// previous one comes back at its end, on every road out.
class HelpContextScope {
public:
  explicit HelpContextScope(std::uint16_t id) : previous_(help_SetContext(id)) {}
  ~HelpContextScope() { help_SetContext(previous_); }
  HelpContextScope(const HelpContextScope&) = delete;
  HelpContextScope& operator=(const HelpContextScope&) = delete;
private:
  std::uint16_t previous_;
};
void help_SetCurrentOnly(std::uint16_t id);
// The help context of the file dialogs that the command being carried out
// opens (0: none, they show the current one): the command's own, which its
// dialogs keep whatever the command sets meanwhile (the pointer's shape sets
// the sheet's context). For as long as the object lives.
class CommandHelpScope {
public:
  explicit CommandHelpScope(std::uint16_t id);
  ~CommandHelpScope();
  CommandHelpScope(const CommandHelpScope&) = delete;
  CommandHelpScope& operator=(const CommandHelpScope&) = delete;
private:
  std::uint16_t previous_;
};
std::uint16_t help_CommandContext();
void help_ResetContext();   // both back to 601 (tests)
// Opens the help at the current context (message 102 first when
// GetShowHelpNumber says so). 0 without a help file (the request still goes
// to the help window, which says that the settings name none).
int help_ShowContext();
// Opens the help file with a command (4 help on help, 11 contents).
int help_Call(Hwnd owner, unsigned command, unsigned data);
// Keyword help for a block; nothing for "Projekt" nor libraries holding ".MDL".
int help_ShowBlockHelp(Hwnd owner, const std::string& library, const std::string& kindName);
// The keyword block help would use.
std::string help_BlockKeyword(const std::string& kindName);
// The status line's text for a help context (the string number): 603 by
// the active worksheet's kind (0, 1, 2: 60651..60653; another kind the text
// of that kind's own context), 605 60655, 609 60654,
// the dialogs 1..199 and the states 601..649 60000 + the context, above 649
// 60650, any other 60656.
unsigned ws_ContextTextId(std::uint16_t context, int activeKind);
// Closes the help the program opened (the help engine's quit), whether a
// help file is known or not: the frame calls it when it closes.
void help_Quit(Hwnd owner);

} // namespace shell
