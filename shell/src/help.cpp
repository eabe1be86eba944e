// Help contexts and requests.
#include "shell/help.h"
#include "platform/uisink.h"
#include "shell/binding.h"
#include "shell/names.h"
#include "shell/resources.h"
#include "shell/windowhost.h"
#include <string>

namespace shell {
namespace {
// g_current is the context the status bar and F1 use. g_saved is the one help_SetContext last set;
// help_SetCurrentOnly leaves it alone, and help_SetContext returns it so callers can restore it.
std::uint16_t g_current = 601;
std::uint16_t g_saved = 601;
std::string g_keyword;

std::string helpFile() {
  const char* f = bind_GetPathToLanguageHelpFile();
  return f ? std::string(f) : std::string();
}

// Every request reaches the help window: without a help file it says
// there that the settings name none (and the answer is 0).
int request(Hwnd owner, unsigned command, unsigned context, const std::string& keyword) {
  std::string file = helpFile();
  plat::ui::HelpRequest r;
  r.file = file;
  r.owner = owner;
  // Key, help-on-help, index and contents requests go by keyword; any other command goes by the
  // numeric context.
  switch (command) {
  case HELP_KEY: r.byKeyword = true; r.keyword = keyword; break;
  case HELP_HELPONHELP: r.byKeyword = true; r.keyword = "usinghelp"; break;
  case HELP_INDEX: r.byKeyword = true; r.keyword = "index"; break;
  case HELP_FINDER: r.byKeyword = true; r.keyword = "contents"; break;
  default: r.context = context; break;
  }
  const bool shown = plat::ui::help(r);
  // The answer is 1 only when the help window took the request and a help file is named.
  return shown && !file.empty() ? 1 : 0;
}

void showStatusText(std::uint16_t id) {
  const unsigned text = ws_ContextTextId(id, windowHost().activeWindowKind());
  // A context without its own text shows the general one.
  auto s = res_String(text);
  if (!s) s = res_String(60656);
  bind_SB01_SetStatusBarString(0, s ? s->c_str() : "");
}
} // namespace

unsigned ws_ContextTextId(std::uint16_t context, int activeKind) {
  if (context == 603) {
    // The sheet's text by its kind; a sheet that is no editing sheet (the
    // pointer's arrow sets 603 on any) shows the text of its own kind.
    static constexpr unsigned kOwn[] = {60651, 60652, 60653, 60655, 60608, 60606, 60604, 60607};
    // Kinds outside 0..7 show the main program's text.
    return activeKind >= 0 && activeKind <= 7 ? kOwn[activeKind] : 60651;
  }
  if (context == 605) return 60655;
  if (context == 609) return 60654;
  // Context 5 gives 60005, 620 gives 60620 and 700 gives 60650, while 0 and 200..600 give 60656.
  if ((context >= 1 && context <= 199) || (context >= 601 && context <= 649)) return 60000u + context;
  if (context > 649) return 60650;
  return 60656;
}

std::uint16_t help_SetContext(std::uint16_t id) {
  std::uint16_t previous = g_saved;
  g_current = g_saved = id;
  showStatusText(id);
  return previous;
}
std::uint16_t help_GetContext() { return g_current; }

namespace {
std::uint16_t g_command = 0;
}
// Scopes nest: each one restores the command context that was in force when it was made.
CommandHelpScope::CommandHelpScope(std::uint16_t id) : previous_(g_command) { g_command = id; }
CommandHelpScope::~CommandHelpScope() { g_command = previous_; }
std::uint16_t help_CommandContext() { return g_command; }
void help_SetCurrentOnly(std::uint16_t id) { g_current = id; }
void help_ResetContext() { g_current = g_saved = 601; }

int help_ShowContext() {
  Hwnd frame = windowHost().frameWindow();
  unsigned id = g_current;
  // With the help-number option set, a message shows the context number before the help opens.
  if (bind_GetShowHelpNumber()) bind_SW50_CallMBWithIDAndUINT(frame, 102, id, 0x40);
  return request(frame, HELP_CONTEXT, id, "");
}

int help_Call(Hwnd owner, unsigned command, unsigned data) { return request(owner, command, data, ""); }

std::string help_BlockKeyword(const std::string& kindName) {
  // Trailing blanks come off the kind's name, Output and Input take strings 13 and 14, and string
  // 12 is put in front. With the empty prefix, "Input  " gives "Input".
  std::string name = kindName;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name == "Output") {
    if (auto s = res_String(13)) name = *s;
  } else if (name == "Input") {
    if (auto s = res_String(14)) name = *s;
  }
  std::string prefix = res_String(12).value_or("");
  std::string keyword = prefix + name;
  while (!keyword.empty() && keyword.back() == ' ') keyword.pop_back();
  return keyword;
}

int help_ShowBlockHelp(Hwnd owner, const std::string& library, const std::string& kindName) {
  g_keyword = help_BlockKeyword(kindName);
  // Blocks of the project or of a model file get no help, and the answer is 0.
  if (library == "Projekt" || mod_HasMdlExtension(library.c_str(), library.size())) return 0;
  if (bind_GetShowHelpNumber() && !helpFile().empty())
    bind_SW50_CallMBWithIDAndString(owner, 101, g_keyword.c_str(), 0x40);
  return request(owner, HELP_KEY, 0, g_keyword);
}

void help_Quit(Hwnd owner) {
  plat::ui::HelpRequest r;
  r.file = helpFile();
  r.owner = owner;
  r.quit = true;
  plat::ui::help(r);
}

} // namespace shell
