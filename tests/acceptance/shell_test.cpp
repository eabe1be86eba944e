// Acceptance tests of the main program's shell: settings kept over a start
// and a close, keys that do what their menu items do (and nothing while the
// menu state disables them), the Help menu and F1 in the shell's dialogs,
// each worked as a user works the program, with every question answered.
#include "emptyproject.h"
#include "inifile.h"
#include "zerlo_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using zerlotest::iniValue;
using zerlotest::readAll;
using zerlotest::scriptWord;
using zerlotest::setIniKey;
using zerlotest::writeEmptyProject;
using zerlotest::ZerloProcess;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The stored worksheet size and the router's options are the user's: a start
// and a close keep them as they were, whatever their getters answer.
TEST_F(ZerloProcess, StoredSheetSizeAndRouteOptionsSurviveAStartAndAClose) {
  makeProgramDir();
  setIniKey(dir / "OBEL.INI", "SYSTEM", "size", "0,uprigth");
  setIniKey(dir / "OBEL.INI", "autoroot", "onoff", "off");
  setIniKey(dir / "OBEL.INI", "autoroot", "node", "9");
  setIniKey(dir / "OBEL.INI", "autoroot", "crosstext", "off");
  EXPECT_EQ(run("close\n"), 0) << boxes() << output();
  EXPECT_EQ(iniValue(dir / "OBEL.INI", "size"), "0,uprigth") << readAll(dir / "OBEL.INI");
  EXPECT_EQ(iniValue(dir / "OBEL.INI", "onoff"), "off");
  EXPECT_EQ(iniValue(dir / "OBEL.INI", "node"), "9");
  EXPECT_EQ(iniValue(dir / "OBEL.INI", "crosstext"), "off");
}

// The part of the log between the note lines "---from" and "---to" ("": to the end).
std::string between(const std::string& log, const std::string& from, const std::string& to = "") {
  const std::size_t a = log.find("note ---" + from);
  if (a == std::string::npos) return "";
  const std::size_t b = to.empty() ? std::string::npos : log.find("note ---" + to, a);
  return log.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

// Without a project the target keys (F5 start, F9 online) and the sheet keys
// (F6, F8) do what their disabled menu items do: nothing, and no box.
// While the simulation runs, F6 (the main sheet, disabled then) leaves the
// simulation sheet as it is.
// A start without XDG_RUNTIME_DIR: Qt gets the program's own runtime folder,
// and the terminal shows no line about the one it lacked.
TEST_F(ZerloProcess, AStartWithoutARuntimeFolderOfTheSessionSaysNothingOfIt) {
  makeProgramDir();
  environment.emplace_back("XDG_RUNTIME_DIR", "");
  EXPECT_EQ(run("close\n"), 0) << boxes() << output();
  EXPECT_FALSE(has(output(), "XDG_RUNTIME_DIR")) << output();
}

TEST_F(ZerloProcess, KeysOfDisabledMenuItemsDoNothing) {
  makeProgramDir();
  placeFolders();
  const fs::path project = base / "KEYS.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  const std::string script = "note ---none\nmenustate Target\nkey F9\nkey F5\nkey F8\nkey F6\nwait 200\ntitle\n"
                             "note ---project\nopen " + scriptWord(project.string()) + "\nwait 200\n"
                             "menu \"View>Simulation Sheet\"\nwait 200\nmenu \"Simulation>Simulation ein\"\nwait 200\n"
                             "note ---running\nkey F6\nwait 200\nmenustate View\nmenustate Window\nmenu \"Simulation>Simulation aus\"\nwait 100\n"
                             "note ---end\nclose\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  const std::string log = boxes();
  const std::string none = between(log, "none", "project");
  EXPECT_TRUE(has(none, "state Target>Start: Compile, Download, Go Online d")) << log;
  EXPECT_TRUE(has(none, "state Target>Online Mode d")) << log;
  EXPECT_FALSE(has(none, "\nbox ")) << log;
  EXPECT_FALSE(has(log, "login")) << log;
  EXPECT_FALSE(has(log, "online on")) << log;
  EXPECT_TRUE(has(none, "title Zerlo\n")) << "no sheet opened\n" << log;
  const std::string running = between(log, "running", "end");
  EXPECT_TRUE(has(running, "state View>Main Program d")) << log;
  EXPECT_FALSE(has(running, "KEYS.MDL")) << "no editing sheet opened\n" << log;
  EXPECT_FALSE(has(running, "\nbox ")) << log;
}

// The Help menu's pages, F1 in the shell's own dialogs (under their help
// contexts) and in the project file dialog, and the status line that tells
// what the user is in.
TEST_F(ZerloProcess, HelpMenuAndF1InTheShellsDialogs) {
  makeProgramDir();
  placeFolders();
  const fs::path project = base / "HELP.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  const std::string script =
      "note ---menu\nmenu \"Help>Help Index\"\nmenu \"Help>Using Help\"\nmenu \"Help>Help Contents\"\n"
      "menu \"Help>Blocks\"\nmenu \"Help>Keyboard\"\nstatus\n"
      "note ---sheet\nopen " + scriptWord(project.string()) + "\nwait 200\nstatus\n"
      "note ---insert\nmenu \"Edit>Insert Block\"\ndialog Function-Addgate\nkey F1\npress Abbruch\nwait 100\n"
      "menu \"Window>Close Window\"\nwait 100\nkey F1\n"
      "note ---remove\nmenu \"File>Remove Module from Project...\"\ndialog \"Bibliothek entfernen\"\nstatus\nkey F1\n"
      "press Abbruch\nwait 100\n"
      "note ---open\nmenu \"File>Open Project...\"\ndialog *\nkey F1\npress Cancel\nwait 100\n"
      "note ---end\nclose\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  const std::string log = boxes();
  const std::string menu = between(log, "menu", "sheet");
  for (const char* line : {"help key index", "help key usinghelp", "help key contents", "help context 334",
                           "help context 335", "status No project is open"})
    EXPECT_TRUE(has(menu, line)) << line << "\n" << log;
  EXPECT_TRUE(has(between(log, "sheet", "insert"), ": place blocks from the toolbox and wire them.")) << log;
  // After Window > Close Window, F1 opens the project's page (context 602).
  const std::string insert = between(log, "insert", "remove");
  EXPECT_TRUE(std::regex_search(insert, std::regex("help context \\d+\n(.*\n)*help context 602\n"))) << log;
  const std::string remove = between(log, "remove", "open");
  EXPECT_TRUE(has(remove, "status Choose the library to remove from the project.")) << log;
  EXPECT_TRUE(has(remove, "help context 20")) << log;
  EXPECT_TRUE(has(between(log, "open", "end"), "help context 78")) << log;
}

// A tool's pointer comes with its help: choosing the Connect, Disconnect,
// Delete or Replace tool on the sheet of a project, the status line tells
// what a click does with it, and F1 opens the page of the edit modes (the
// context of the tool's pointer); the Select tool gives the sheet's own.
TEST_F(ZerloProcess, ToolsTellWhatAClickDoes) {
  makeProgramDir();
  placeFolders();
  const fs::path project = base / "TOOLS.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  std::string script = "open " + scriptWord(project.string()) + "\nwait 200\n";
  for (const char* tool : {"Connect", "Disconnect", "Delete", "Replace", "Select"})
    script += std::string("note ---") + tool + "\nbutton " + tool + "\nstatus\nkey F1\n";
  script += "note ---end\nclose\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  const std::string log = boxes();
  struct Case { const char* tool; const char* next; const char* status; const char* context; };
  const Case cases[] = {
      {"Connect", "Disconnect", "status Connect Mode: press on an output pin", "help context 625"},
      {"Disconnect", "Delete", "status Disconnect Mode: click a wire", "help context 627"},
      {"Delete", "Replace", "status Delete Mode: click a block or a wire", "help context 614"},
      {"Replace", "Select", "status Replace Mode: drop a block from the toolbox onto a block", "help context 616"},
      {"Select", "end", ": place blocks from the toolbox and wire them.", "help context 603"},
  };
  for (const Case& c : cases) {
    const std::string part = between(log, c.tool, c.next);
    EXPECT_TRUE(has(part, c.status)) << c.tool << "\n" << log;
    EXPECT_TRUE(has(part, c.context)) << c.tool << "\n" << log;
  }
}

} // namespace
