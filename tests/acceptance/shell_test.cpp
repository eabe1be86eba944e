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
      "note ---insert\nmenu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nkey F1\npress Abbruch\nwait 100\n"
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

// Enter presses the button that has the focus, as in every dialog of the
// system: in the block selection dialog, Tab to Abbruch and Enter cancels
// (nothing is inserted, a click on the sheet places nothing), Tab to Hilfe
// and Enter opens the block's help and the dialog stays; Enter in the name
// field is OK (STARTV3 of ZRLFB02 follows the mouse and a click places it).
TEST_F(ZerloProcess, EnterPressesTheFocusedButtonOfTheBlockDialog) {
  makeProgramDir();
  placeFolders();
  struct Case {
    const char* name;
    const char* keys;   // from the name field: Tab to the button
    int gates;          // what the saved sheet holds then (the sample has 8)
    const char* logged;
  };
  const Case cases[] = {{"cancel", "key Tab Tab Tab Tab\nkey Enter\n", 8, "window [Zerlo"},
                        {"help", "key Tab Tab Tab Tab Tab\nkey Enter\nfields\npress Abbruch\n", 8,
                         "help key STARTV3"},
                        {"ok", "key Enter\n", 9, "window [Zerlo"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path project = base / "PROJECT" / "ENTER.MDL";
    fs::copy_file(ZERLO_SAMPLE_PROJECT, project, fs::copy_options::overwrite_existing);
    fs::remove(base / "boxes.log");
    const std::string script = "open " + scriptWord(project.string()) +
                               "\nwait 200\nmenu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\n"
                               "choose Bibliothek ZRLFB02\nfill Auswahl STARTV3\n" + c.keys +
                               "wait 100\nwindows\nmove 300 100\nclick 300 100\nwait 100\n"
                               "menu \"File>Save Project\"\nwait 200\nclose\n";
    EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
    const std::string log = boxes();
    EXPECT_TRUE(has(log, c.logged)) << log;
    // The dialog is gone once the keys are through (Abbruch pressed after Hilfe).
    EXPECT_FALSE(has(log, "window [Baustein")) << log;
    const std::string dump = mdltoolDump(project);
    const std::regex gate("\n    gate \\d+ kind");
    EXPECT_EQ(std::distance(std::sregex_iterator(dump.begin(), dump.end(), gate), std::sregex_iterator()), c.gates)
        << dump;
  }
}

// A constant's value that is no number ("abc" for an analogue constant) is
// refused with 50048 and asked for again; the number given then is the one
// the saved project holds (2.5: its eight bytes, low first).
TEST_F(ZerloProcess, AConstantsValueThatIsNoNumberIsAskedForAgain) {
  makeProgramDir();
  placeFolders();
  const fs::path project = base / "CONST.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  const std::string script =
      "open " + scriptWord(project.string()) + "\nwait 300\nmenu \"Edit>Insert Block\"\n"
      "dialog \"Baustein auswählen\"\nfill Auswahl Ana.-Constant\nprompt 1\npress OK\nmove 500 300\nclick 500 300\n"
      "dialog *\nfill * abc\nbox 1\npress OK\nwait 300\ndialog *\nfill * 2.5\npress OK\nwait 200\n"
      "menu \"File>Save Project\"\nwait 200\nclose\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  const std::string log = boxes();
  EXPECT_TRUE(has(log, "] Parameter error!   Invalid parameter values.")) << log;
  const std::string dump = mdltoolDump(project);
  EXPECT_TRUE(has(dump, "kind 51 at 500,300")) << dump;
  EXPECT_TRUE(has(dump, "extra 0000000000000440")) << dump;
}

// Help > Zerlo on the Web with a browser opener that finds no browser (it
// ends at once with a failure, as xdg-open does without one): the user is
// told that no browser could be started.
TEST_F(ZerloProcess, ZerloOnTheWebSaysWhenNoBrowserOpens) {
  makeProgramDir();
  placeFolders();
  environment.emplace_back("BROWSER", "false %1");
  EXPECT_EQ(run("box 1\nmenu \"Help>Zerlo on the Web\"\nwait 2000\nclose\n"), 0) << boxes() << output();
  EXPECT_TRUE(has(boxes(), "The web browser could not be started.")) << boxes();
}

// The Window menu lists the open sheets, numbered 1, 2, ... in the order they
// opened, and choosing an entry (by the mouse, or Alt+W and its number)
// brings that sheet to the front: choosing one closes the menus and gives
// the sheet the focus while the item's own activation still runs, which
// must leave the item alive. When a sheet in the middle closes, the list
// closes up and each entry still brings its own sheet.
TEST_F(ZerloProcess, WindowMenuEntriesBringTheirSheets) {
  makeProgramDir();
  placeFolders();
  const fs::path project = base / "WINDOWS.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  const std::string script =
      "open " + scriptWord(project.string()) + "\nwait 200\n"
      "menu \"View>Main Program in New Window\"\nwait 200\n"
      "menu \"View>Subprogram...\"\ndialog *\nfill \"#1080\" SUBA\npress OK\nwait 300\n"
      "note ---three\nmenustate Window\n"
      "menu \"Window>1: $MAIN\"\nwait 200\ntitle\n"
      "menu \"Window>3: SUBA\"\nwait 200\ntitle\n"
      "key Alt+W\nkey 1\nwait 200\ntitle\n"
      "menu \"Window>2: $MAIN\"\nwait 100\nmenu \"Window>Close Window\"\nwait 300\n"
      "note ---two\nmenustate Window\n"
      "menu \"Window>2: SUBA\"\nwait 200\ntitle\n"
      "menu \"Window>1: $MAIN\"\nwait 200\ntitle\n"
      "key Alt+W\nkey 2\nwait 200\ntitle\n"
      "note ---end\nclose\nbox 7\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  const std::string log = boxes();
  const std::string three = between(log, "three", "two");
  for (const char* line : {"state Window>1: $MAIN e", "state Window>2: $MAIN e", "state Window>3: SUBA e"})
    EXPECT_TRUE(has(three, line)) << line << "\n" << log;
  std::vector<std::string> titles;
  std::istringstream in(log);
  for (std::string l; std::getline(in, l);)
    if (l.rfind("title ", 0) == 0) titles.push_back(l);
  ASSERT_EQ(titles.size(), 6u) << log;
  EXPECT_TRUE(has(titles[0], "[$MAIN]")) << titles[0];
  EXPECT_TRUE(has(titles[1], "[SUBA]")) << titles[1];
  EXPECT_TRUE(has(titles[2], "[$MAIN]")) << titles[2];
  const std::string two = between(log, "two", "end");
  EXPECT_TRUE(has(two, "state Window>1: $MAIN e")) << log;
  EXPECT_TRUE(has(two, "state Window>2: SUBA e")) << log;
  EXPECT_FALSE(has(two, "state Window>3:")) << log;
  EXPECT_TRUE(has(titles[3], "[SUBA]")) << titles[3];
  EXPECT_TRUE(has(titles[4], "[$MAIN]")) << titles[4];
  EXPECT_TRUE(has(titles[5], "[SUBA]")) << titles[5];
}

// F1 while a menu item is highlighted opens that item's page, whether the
// keys or the mouse highlighted it; the menus close for the help window.
// Alt and an item's letter chooses it at once (the View menu's letters are
// its items' own).
TEST_F(ZerloProcess, F1OnAHighlightedMenuItemOpensItsPage) {
  makeProgramDir();
  placeFolders();
  const fs::path project = base / "LETTERS.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  const std::string script =
      "note ---keys\nkey Alt+H\nkey Down\nkey F1\nwait 100\n"
      "note ---mouse\npoint \"Help>Using Help\"\nkey F1\nwait 100\n"
      "point \"File>Open Project...\"\nkey F1\nwait 100\nstatus\n"
      "note ---letter\nopen " + scriptWord(project.string()) + "\nwait 200\nmenustate \"View>Pointer Shows What Lies Under It\"\nkey Alt+V\nkey W\nwait 100\n"
      "menustate \"View>Pointer Shows What Lies Under It\"\nkey Alt+V\nkey W\nwait 100\n"
      "note ---end\nclose\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  const std::string log = boxes();
  EXPECT_TRUE(has(between(log, "keys", "mouse"), "help context 333\n")) << "Help > Help Contents\n" << log;
  const std::string mouse = between(log, "mouse", "letter");
  EXPECT_TRUE(has(mouse, "help context 332\n")) << "Help > Using Help\n" << log;
  EXPECT_TRUE(has(mouse, "help context 201\n")) << "File > Open Project...\n" << log;
  EXPECT_TRUE(has(mouse, "status No project is open")) << "the menus closed, the state's text again\n" << log;
  const std::string letter = between(log, "letter", "end");
  const std::size_t first = letter.find("state View>Pointer Shows What Lies Under It");
  const std::size_t second = letter.find("state View>Pointer Shows What Lies Under It", first + 1);
  ASSERT_NE(second, std::string::npos) << log;
  const bool before = letter.substr(first, letter.find('\n', first) - first).ends_with(" c");
  const bool after = letter.substr(second, letter.find('\n', second) - second).ends_with(" c");
  EXPECT_NE(before, after) << "Alt+V, W switched the option\n" << log;
}

// The status line tells from the start what the user is in (no project), and
// Save Project As runs under the save's help context all the way: its file
// dialog's F1 opens the page of saving, the status line says so meanwhile;
// F1 in the program's message boxes is the frame's F1 (the scripted boxes
// here have no keys; the help window's test presses F1 in a real box).
TEST_F(ZerloProcess, StatusAtTheStartAndSaveAsUnderItsOwnHelp) {
  makeProgramDir();
  placeFolders();
  const fs::path project = base / "SAVEAS.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  const std::string script =
      "note ---start\nstatus\n"
      "note ---sheet\nopen " + scriptWord(project.string()) + "\nwait 200\nclick 700 500\nwait 100\nstatus\n"
      "note ---saveas\nmenu \"File>Save Project As...\"\ndialog *\nstatus\nkey F1\npress Cancel\nwait 100\n"
      "note ---after\nstatus\nkey F1\n"
      "note ---end\nclose\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  const std::string log = boxes();
  EXPECT_TRUE(has(between(log, "start", "sheet"), "status No project is open: File > New Project...")) << log;
  const std::string saveAs = between(log, "saveas", "after");
  EXPECT_TRUE(has(saveAs, "status Saving the project.")) << log;
  EXPECT_TRUE(has(saveAs, "help context 618\n")) << log;
  EXPECT_FALSE(has(saveAs, "help context 603")) << log;
  EXPECT_TRUE(has(between(log, "after", "end"), "place blocks from the toolbox and wire them.")) << log;
}

// With Options > Pointer Shows What Lies Under It on, the status line tells
// what lies under the pointer and what a press would do there, not that
// something is being moved; the main program in a window of its own takes
// blocks from the insert box as its first window does.
TEST_F(ZerloProcess, StatusTextsFollowWhatTheyName) {
  makeProgramDir();
  placeFolders();
  const fs::path project = base / "POINTER.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  const std::string script =
      "open " + scriptWord(project.string()) + "\nwait 200\nmenustate \"View>Pointer Shows What Lies Under It\"\n"
      "note ---free\nmove 600 500\nwait 50\nstatus\n"
      "note ---block\nmove 170 40\nwait 50\nstatus\n"
      "note ---window\nmenu \"View>Main Program in New Window\"\nwait 300\nstatus\nwindows\n"
      "note ---end\nclose\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  const std::string log = boxes();
  EXPECT_TRUE(has(log, "state View>Pointer Shows What Lies Under It e c")) << log;
  const std::string free = between(log, "free", "block");
  EXPECT_TRUE(has(free, "status Free sheet: Shift opens space here")) << log;
  const std::string block = between(log, "block", "window");
  EXPECT_TRUE(has(block, "status A block: drag it to move it")) << log;
  EXPECT_FALSE(has(between(log, "free", "window"), "status Moving")) << "nothing moves\n" << log;
  const std::string window = between(log, "window", "end");
  // The toolbox's line of the windows' read-back: shown, not disabled.
  const std::size_t box = window.find("window [Toolbox]");
  ASSERT_NE(box, std::string::npos) << log;
  EXPECT_EQ(window.substr(box, window.find('\n', box) - box).find(" disabled"), std::string::npos) << log;
  EXPECT_TRUE(has(window, "status Main program in a window of its own")) << log;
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

namespace {

// Options > Copy Subprogram... and Rename Subprogram... as the user works
// them: what is typed at once, before anything is clicked, is the new name
// (not a choice in the list of subprograms); then the subprogram to copy or
// rename is chosen and OK pressed.
TEST_F(ZerloProcess, CopyAndRenameSubprogramTakeTheNameTypedAtOnce) {
  makeProgramDir();
  placeFolders();
  const fs::path project = base / "PROJECT" / "SUBS.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  const std::string script = "open " + scriptWord(project.string()) +
                             "\nwait 200\nkey F7\ndialog Subprogram\nfill \"#1080\" SUB1\npress OK\nwait 200\n"
                             "menu \"Options>Copy Subprogram...\"\ndialog \"Copy Subprogram\"\nkey N E W 1\n"
                             "choose \"#1084\" SUB1\npress OK\nwait 200\n"
                             "menu \"Options>Rename Subprogram...\"\ndialog \"Rename Subprogram\"\nkey R E N 1\n"
                             "choose \"#1084\" NEW1\npress OK\nwait 200\n"
                             "menu \"File>Save Project\"\nwait 200\nclose\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  const std::string dump = mdltoolDump(project);
  // (a renamed logic's name field is filled up with blanks)
  EXPECT_TRUE(has(dump, "logic \"SUB1\"")) << "the copied subprogram is gone";
  EXPECT_TRUE(has(dump, "logic \"REN1")) << "no copy named and renamed as typed";
  EXPECT_FALSE(has(dump, "logic \"NEW1")) << "the copy kept its first name";
}

} // namespace

namespace {
// A project file that is no longer there, chosen from the recent-file list:
// the user is told that it cannot be loaded, naming it and the reason, and
// the open project stays open with its sheet (it is not closed for a file
// that cannot replace it).
TEST_F(ZerloProcess, AMissingRecentProjectIsToldAndTheOpenProjectStays) {
  makeProgramDir();
  placeFolders();
  const fs::path missing = base / "PROJECT" / "GONE.MDL";
  const fs::path project = base / "PROJECT" / "HERE.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  setIniKey(dir / "OBEL.INI", "FileList", "File00", missing.string());
  arguments = {project.string()};
  EXPECT_EQ(run("wait 500\nmenu \"File>2 .../PROJECT/GONE.MDL\"\nbox 1\nwait 500\nnote ---recent\ntitle\nsheets\n"
                "close\n",
                60000),
            0)
      << boxes() << output();
  const std::string log = boxes();
  EXPECT_TRUE(has(log, "] Error!   File cannot be loaded.|" + missing.string() + ": No such file or directory")) << log;
  const std::string after = between(log, "recent");
  EXPECT_TRUE(has(after, "title Zerlo - [HERE] - [$MAIN]")) << log;
  EXPECT_TRUE(has(after, "sheet [$MAIN] kind 1")) << log;
}
} // namespace
