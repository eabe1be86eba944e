// Acceptance tests of the frame's and the worksheets' commands: each reached
// as a user reaches it, by the label of its menu item or button or by its
// key, with every question answered by the script; what a user would see is
// asserted (the box log, the menu state, the title, the files written).
#include "emptyproject.h"
#include "modelfiles/compiled.h"
#include "zerlo_process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <regex>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using zerlotest::kDisplayDrawn;
using zerlotest::kOnline;
using zerlotest::kSimulationOn;
using zerlotest::openByFileSelector;
using zerlotest::readAll;
using zerlotest::scriptWord;
using zerlotest::writeEmptyProject;
using zerlotest::ZerloProcess;

class Commands : public ZerloProcess {
protected:
  void SetUp() override {
    ZerloProcess::SetUp();
    makeProgramDir();
    placeFolders();
  }

  fs::path folder() const { return base / "Projekte ü"; }

  // German is offered (Options > Language: German) when its language library
  // is installed.
  void offerGerman() {
    fs::create_directories(dir / "GERMAN");
    fs::copy_file(dir / "ENGLISH" / "ZEZODAR.so", dir / "GERMAN" / "ZEZODAR.so");
  }

  // An empty project of that name in the project folder.
  fs::path emptyProject(const std::string& name) {
    const fs::path p = folder() / name;
    fs::create_directories(p.parent_path());
    EXPECT_TRUE(writeEmptyProject(p));
    return p;
  }
  // The sample project (a counting loop of the standard blocks).
  fs::path sampleProject(const std::string& name) {
    const fs::path p = folder() / name;
    fs::create_directories(p.parent_path());
    fs::copy_file(ZERLO_SAMPLE_PROJECT, p, fs::copy_options::overwrite_existing);
    return p;
  }

  // `mdltool dump` of a project, the block libraries put beside it first.
  std::string dump(const fs::path& project) { return mdltoolDump(project); }

  // The part of the log between the note lines "---from" and "---to" (to
  // "": up to the end).
  std::string between(const std::string& from, const std::string& to = "") {
    const std::string log = boxes();
    const std::size_t a = log.find("note ---" + from);
    if (a == std::string::npos) return "";
    const std::size_t b = to.empty() ? std::string::npos : log.find("note ---" + to, a);
    return log.substr(a, b == std::string::npos ? std::string::npos : b - a);
  }
};

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// View > Subprogram... (and F7) asks which subprogram: a chosen one opens on
// a sheet of its own, which comes to the top when it is chosen again; a new
// name makes a new subprogram, which the insert box then offers, and which a
// drag from the insert box's Subprograms page places as a call on the main
// sheet.
TEST_F(Commands, SubprogramChosenByNameOpensItsSheet) {
  const fs::path project = emptyProject("SUBS.MDL");
  const std::string script =
      openByFileSelector(project) +
      "menu \"Options>Copy Subprogram...\"\ndialog \"Copy Subprogram\"\nfill \"#1083\" SUBA\npress OK\nwait 200\n"
      "note ---chosen\nmenu \"View>Subprogram...\"\ndialog Subprogram\nchoose \"#1081\" SUBA\npress OK\n"
      "wait 200\nmenustate Window\n"
      "note ---again\nmenu \"View>Main Program\"\nwait 100\nkey F7\ndialog Subprogram\nchoose \"#1081\" SUBA\n"
      "press OK\nwait 200\nmenustate Window\n"
      "note ---new\nkey F7\ndialog Subprogram\nfill \"#1080\" NEWSUB\npress OK\nwait 200\nmenustate Window\n"
      "note ---drag\nmenu \"View>Main Program\"\nwait 100\nbutton Select\ndrag NEWSUB 200 200\nwait 100\n"
      "drag Start 100 300\nwait 100\n"
      "menu \"File>Save Project\"\nwait 100\nclose\n";
  EXPECT_EQ(run(script), 0) << boxes() << output();
  const std::string chosen = between("chosen", "again"), again = between("again", "new"),
                    made = between("new", "drag");
  EXPECT_TRUE(std::regex_search(chosen, std::regex("state Window>&?\\d+: SUBA"))) << chosen;
  // Chosen again, the sheet comes to the top: still one sheet of SUBA.
  const auto count = [](const std::string& part, const std::string& name) {
    const std::regex r("state Window>&?\\d+: " + name + "[ \n]");
    return std::distance(std::sregex_iterator(part.begin(), part.end(), r), std::sregex_iterator());
  };
  EXPECT_EQ(count(again, "SUBA"), 1) << again;
  EXPECT_EQ(count(made, "NEWSUB"), 1) << made;
  const std::string file = dump(project);
  EXPECT_TRUE(has(file, "NEWSUB")) << file;
  // The call of NEWSUB on the main sheet, dropped from the Subprograms page,
  // and the block dropped after it from the blocks page.
  EXPECT_TRUE(std::regex_search(file, std::regex("gate \\d+ kind 0 at [^\n]*NEWSUB"))) << file << boxes();
  EXPECT_TRUE(has(file, "STARTV3")) << file << boxes();
}

} // namespace

namespace {

// The parameter lists from the Target menu on the simulation sheet: the
// headed list (287) and the plain one (288) are written where the user names
// them; Show Parameter List File (290) opens the chosen one in a text window;
// Load Parameter List (291) reads the plain one back: a WAIT's duration
// changed in its dialog returns to the listed value. A file that is there but
// cannot be read (empty, a pipe) is told with its reason, not asked for again
// as a missing one, and the pipe is not waited on.
TEST_F(Commands, ParameterListsAreWrittenShownAndLoaded) {
  const fs::path project = sampleProject("LISTS.MDL");
  const fs::path headed = folder() / "P287.LPA", plain = folder() / "P288.LPA", empty = folder() / "EMPTY.LPA";
  const fs::path pipe = folder() / "PIPE.LPA";
  std::ofstream(empty).flush();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const auto choose = [](const fs::path& file, const char* button) {
    return "dialog *\nfill \"File name\" " + scriptWord(file.string()) + "\npress " + button + "\nwait 200\n";
  };
  const std::string onWait = "click 175 215\ndialog Wait\nfields\n";
  const std::string script =
      openByFileSelector(project) + "menu \"View>Simulation Sheet\"\nwait 300\nmenustate Target\n" +
      "menu \"Target>Save Parameter List with Heading...\"\n" + choose(headed, "Save") +
      "menu \"Target>Save Plain Parameter List (.LPA)...\"\n" + choose(plain, "Save") +
      "note ---show\nmenu \"Target>Show Parameter List File...\"\n" + choose(headed, "Open") + "windows\n" +
      "note ---change\n" + onWait + "fill \"Duration (s)\" 2.5\npress OK\nwait 100\n" + onWait + "press Cancel\nwait 100\n" +
      "note ---load\nmenu \"Target>Load Parameter List (.LPA)...\"\n" + choose(empty, "Open") + "box 1\n" +
      "menu \"Target>Load Parameter List (.LPA)...\"\n" + choose(plain, "Open") + "note ---loaded\n" + onWait + "press Cancel\nwait 100\n" +
      "note ---again\nmenu \"Target>Load Parameter List (.LPA)...\"\ndialog *\nfill \"File name\" " +
      scriptWord(pipe.string()) + "\nkey Enter\nbox 1\nwait 200\n" +
      "note ---end\nbox 7\nclose\n";
  EXPECT_EQ(run(script), 0) << boxes() << output();
  const std::string log = boxes();
  EXPECT_TRUE(has(log, "state Target>Load Parameter List (.LPA)... e")) << log;
  const std::string head = readAll(headed), list = readAll(plain);
  EXPECT_TRUE(has(head, "KESTRUM LOGIC PARAMETER LIST")) << head;
  EXPECT_FALSE(has(list, "KESTRUM LOGIC PARAMETER LIST")) << list;
  EXPECT_FALSE(list.empty());
  EXPECT_TRUE(has(between("show", "change"), "window [P287.LPA - Zerlo]")) << log;
  for (const auto& [from, to, reason] : {std::tuple{"load", "loaded", "the file is empty"},
                                         std::tuple{"again", "end", "it is a pipe (FIFO)"}}) {
    const std::string told = between(from, to);
    EXPECT_TRUE(has(told, "File error!") && has(told, reason)) << from << ": told with its reason\n" << told;
    EXPECT_FALSE(has(told, "could not be found")) << from << ": the file is there\n" << told;
  }
  EXPECT_TRUE(has(between("change", "load"), "field Duration (s) = 0.20")) << log;
  EXPECT_TRUE(has(between("change", "load"), "field Duration (s) = 2.50")) << log;
  EXPECT_TRUE(has(between("loaded", "again"), "field Duration (s) = 0.20")) << "the listed value is back\n" << log;
}

// Show Parameter List File with a pipe that nobody writes into: the program
// says why it cannot show it and goes on; it never waits on the pipe. (A
// folder's name opens the folder in the selector.)
TEST_F(Commands, ShowParameterListFileRefusesAPipe) {
  const fs::path project = sampleProject("SHOWLIST.MDL");
  const fs::path pipe = folder() / "PIPE.LPA";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string script = openByFileSelector(project) + "menu \"View>Simulation Sheet\"\nwait 300\n" +
                             "menu \"Target>Show Parameter List File...\"\ndialog *\nfill \"File name\" " +
                             scriptWord(pipe.string()) + "\nkey Enter\nbox 1\nwait 200\n";
  EXPECT_EQ(run(script + "note ---end\nwindows\nbox 7\nclose\n", 20000), 0) << boxes() << output();
  const std::string log = boxes();
  EXPECT_TRUE(has(log, "cannot be shown:|" + pipe.string() + "|it is a pipe (FIFO)")) << log;
  EXPECT_FALSE(has(between("end"), " - Zerlo]")) << "no text window\n" << log;
}

} // namespace

namespace {

// The modules of a dumped project, by name.
std::vector<std::string> modules(const std::string& dump) {
  std::vector<std::string> out;
  const std::regex r("(^|\n)module \\d+ \"([^\"]*)\"");
  for (auto it = std::sregex_iterator(dump.begin(), dump.end(), r); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[2]);
  return out;
}

// File > Remove Module from Project... lists the project's libraries with
// entries (not the project itself): Cancel changes nothing (closing asks
// nothing); a chosen library goes, and the saved file no longer holds it.
// The standard block library, which opening an empty project took in, is
// the one removed here.
TEST_F(Commands, RemoveModuleFromProject) {
  const fs::path project = emptyProject("REMOVE.MDL");
  // Enabled with the project open and no worksheet.
  const std::string remove =
      "menu \"Window>Close All Windows\"\nwait 100\nmenu \"File>Remove Module from Project...\"\ndialog *\n";
  EXPECT_EQ(run(openByFileSelector(project) + remove + "fields\npress Abbruch\nwait 100\n" +
                "menu \"File>Close Project\"\nwait 100\nclose\n"),
            0)
      << boxes() << output();
  EXPECT_FALSE(has(boxes(), "Should project changes be saved")) << boxes();
  EXPECT_FALSE(has(boxes(), "Projekt")) << "the project is not offered\n" << boxes();
  fs::remove(base / "boxes.log");
  // Saved with the library it took in, then opened again to remove it.
  EXPECT_EQ(run(openByFileSelector(project) + "menu \"File>Save Project\"\nwait 100\nclose\n"), 0) << boxes();
  const std::vector<std::string> before = modules(dump(project));
  ASSERT_NE(std::find(before.begin(), before.end(), "ZRLFB02"), before.end()) << dump(project);
  fs::remove(base / "boxes.log");
  EXPECT_EQ(run(openByFileSelector(project) + remove + "choose \"#105\" ZRLFB02\npress OK\nwait 100\n" +
                "menu \"File>Save Project\"\nwait 100\nclose\n"),
            0)
      << boxes() << output();
  const std::vector<std::string> after = modules(dump(project));
  EXPECT_EQ(std::find(after.begin(), after.end(), "ZRLFB02"), after.end()) << boxes();
  EXPECT_EQ(after.size(), before.size() - 1) << boxes();
}

// The blocks of the standard block library on the project's sheets, counted
// in a dump.
int standardBlocks(const std::string& dump) {
  int n = 0;
  const std::string type = "type \"ZRLFB02\"/";
  for (std::size_t at = dump.find(type); at != std::string::npos; at = dump.find(type, at + 1)) ++n;
  return n;
}

// Removing the standard block library while its blocks stand on the sheets
// (the sample project's flow) asks first and says how many go with it: No
// keeps library and blocks; Yes removes both, and the insert box, which
// offers that library's blocks, goes (View > Toolbox unchecked) as for a
// project opened without it.
TEST_F(Commands, RemovingALibraryInUseAsksAndTheInsertBoxNoLongerOffersItsBlocks) {
  const fs::path project = sampleProject("INUSE.MDL");
  const int used = standardBlocks(dump(project));
  ASSERT_GT(used, 1);
  const std::string remove = "menu \"Window>Close All Windows\"\nwait 100\nmenu \"File>Remove Module from Project...\"\n"
                             "dialog *\nchoose \"#105\" ZRLFB02\npress OK\n";
  const std::string save = "menu \"File>Save Project\"\nwait 100\n";
  EXPECT_EQ(run(openByFileSelector(project) + remove + "box 7\nwait 100\n" + save + "close\n"), 0)
      << boxes() << output();
  const std::string question = "[Zerlo] Remove Module ?||ZRLFB02: " + std::to_string(used) +
                               " blocks of this module are in use in the project and will be deleted with it.";
  EXPECT_TRUE(has(boxes(), "box 308 7 " + question)) << "Yes/No, warning, No the default\n" << boxes();
  std::string kept = dump(project);
  EXPECT_EQ(standardBlocks(kept), used) << "No removed blocks";
  const std::vector<std::string> before = modules(kept);
  EXPECT_NE(std::find(before.begin(), before.end(), "ZRLFB02"), before.end()) << "No removed the library";
  fs::remove(base / "boxes.log");
  EXPECT_EQ(run(openByFileSelector(project) + "menustate View\nnote ---removing\n" + remove + "box 6\nwait 100\n" +
                "menu \"View>Main Program\"\nwait 200\nmenustate View\nwindows\n" + save + "close\n"),
            0)
      << boxes() << output();
  EXPECT_TRUE(has(boxes().substr(0, boxes().find("note ---removing")), "state View>Toolbox e c"))
      << "the box showed before\n" << boxes();
  const std::string after = between("removing");
  EXPECT_TRUE(has(after, "box 308 6 " + question)) << boxes();
  EXPECT_TRUE(has(after, "state View>Toolbox e\n")) << "the box still offers the removed blocks\n" << boxes();
  EXPECT_FALSE(has(after, "window [Toolbox]")) << boxes();
  const std::string gone = dump(project);
  EXPECT_EQ(standardBlocks(gone), 0);
  const std::vector<std::string> left = modules(gone);
  EXPECT_EQ(std::find(left.begin(), left.end(), "ZRLFB02"), left.end()) << boxes();
}

} // namespace

namespace {

// The state line of a menu item in a part of the log ("" when it is not there).
std::string stateOf(const std::string& part, const std::string& item) {
  const std::regex r("state " + std::regex_replace(item, std::regex(R"([.^$|()\[\]{}*+?\\/])"), R"(\$&)") +
                     " ([ed])( c)?\n");
  std::smatch m;
  if (!std::regex_search(part, m, r)) return "";
  return m[1].str() + (m[2].matched ? " c" : "");
}

// Checkable items show what they switch: View > I/O Labels, Status Bar and
// Tool Bar change their mark once a choice; the language items move the mark
// only when the language changes (Cancel at the restart question changes
// nothing; choosing the current language asks nothing); the I/O-label switch
// chosen last is what the settings keep.
TEST_F(Commands, CheckMarksFollowTheirSwitches) {
  offerGerman();
  const fs::path project = emptyProject("MARKS.MDL");
  const std::string script = openByFileSelector(project) +
                             "note ---start\nmenustate View\nmenustate Options\n"
                             "menu \"View>I/O Labels\"\nmenu \"View>Status Bar\"\nmenu \"View>Tool Bar\"\nwait 100\n"
                             "note ---once\nmenustate View\n"
                             "menu \"View>I/O Labels\"\nmenu \"View>Status Bar\"\nmenu \"View>Tool Bar\"\nwait 100\n"
                             "note ---twice\nmenustate View\n"
                             "menu \"View>I/O Labels\"\nwait 100\nnote ---thrice\nmenustate View\n"
                             "menu \"Options>Language: German\"\nbox 2\nwait 100\nnote ---cancelled\nmenustate Options\n"
                             "menu \"Options>Language: English\"\nwait 100\nnote ---current\nmenustate Options\n"
                             "menu \"Options>Language: German\"\nbox 7\nwait 100\nnote ---german\nmenustate Options\n"
                             "note ---end\nclose\n";
  EXPECT_EQ(run(script), 0) << boxes() << output();
  const std::string start = between("start", "once"), once = between("once", "twice"),
                    twice = between("twice", "thrice"), thrice = between("thrice", "cancelled");
  for (const char* item : {"View>I/O Labels", "View>Status Bar", "View>Tool Bar"}) {
    const std::string first = stateOf(start, item);
    ASSERT_FALSE(first.empty()) << item << "\n" << boxes();
    const std::string flipped = first == "e c" ? "e" : "e c";
    EXPECT_EQ(stateOf(once, item), flipped) << item << "\n" << boxes();
    EXPECT_EQ(stateOf(twice, item), first) << item << "\n" << boxes();
  }
  const std::string labels = stateOf(thrice, "View>I/O Labels");
  EXPECT_EQ(labels, stateOf(once, "View>I/O Labels"));
  EXPECT_EQ(stateOf(start, "Options>Language: English"), "e c") << boxes();
  EXPECT_EQ(stateOf(start, "Options>Language: German"), "e") << boxes();
  const std::string cancelled = between("cancelled", "current"), current = between("current", "german"),
                    german = between("german", "end");
  EXPECT_TRUE(has(between("thrice", "cancelled"), "Zerlo must be restarted")) << boxes();
  EXPECT_EQ(stateOf(cancelled, "Options>Language: English"), "e c") << boxes();
  EXPECT_EQ(stateOf(cancelled, "Options>Language: German"), "e") << boxes();
  EXPECT_FALSE(has(between("cancelled", "current"), "box ")) << "the current language asks nothing\n" << boxes();
  EXPECT_EQ(stateOf(current, "Options>Language: English"), "e c") << boxes();
  EXPECT_EQ(stateOf(german, "Options>Language: German"), "e c") << boxes();
  EXPECT_EQ(stateOf(german, "Options>Language: English"), "e") << boxes();
  // The switch as it was last chosen is kept.
  const std::string ini = readAll(dir / "OBEL.INI");
  EXPECT_TRUE(has(ini, labels == "e c" ? "iolabel=on" : "iolabel=off")) << ini;
}

// Del (Edit > Delete Selection or Gate) deletes the selection only: with the
// pointer on a block and nothing selected it deletes nothing; after Select
// All it deletes every block. The help page of the edit commands says so.
TEST_F(Commands, DelDeletesTheSelectionOnlyAsItsHelpPageSays) {
  const fs::path project = sampleProject("DEL.MDL");
  const int blocks = standardBlocks(dump(project));
  ASSERT_GT(blocks, 0);
  const std::string save = "menu \"File>Save Project\"\nwait 100\n";
  EXPECT_EQ(run(openByFileSelector(project) + "move 170 90\nkey Del\nwait 100\n" + save + "close\n"), 0)
      << boxes() << output();
  EXPECT_EQ(standardBlocks(dump(project)), blocks) << "Del deleted a block that was not selected";
  fs::remove(base / "boxes.log");
  EXPECT_EQ(run(openByFileSelector(project) + "key ctrl+A\nkey Del\nwait 100\n" + save + "close\n"), 0)
      << boxes() << output();
  EXPECT_EQ(standardBlocks(dump(project)), 0) << "Del kept selected blocks";
  const std::string page = readAll(dir / "ENGLISH" / "modes.html");
  const std::size_t row = page.find("Delete Selection or Gate (Del)");
  ASSERT_NE(row, std::string::npos) << "no row for Del";
  const std::string said = page.substr(row, page.find("</tr>", row) - row);
  EXPECT_TRUE(has(said, "removes the selected blocks")) << said;
  EXPECT_TRUE(has(said, "with nothing selected it removes nothing")) << said;
  EXPECT_FALSE(has(said, "under the pointer")) << said;
}

// Start from Time Zero keeps the parameters the target program declares:
// Write Parameters to Target tries the sample's WAIT time before it and
// after it alike (without a target it tells both times that it could not
// write it), and so does Next Step's run afterwards.
TEST_F(Commands, ParametersStayAfterStartFromTimeZero) {
  const fs::path project = sampleProject("ZERO.MDL");
  const std::string write = "menu \"Target>Write Parameters to Target\"\nbox 6\nbox 1\nwait 300\n";
  const std::string script = openByFileSelector(project) +
                             "menu \"View>Simulation Sheet\"\nwait 300\nmenu \"Simulation>Simulation ein\"\nwait 300\n"
                             "note ---first\n" + write +
                             "menu \"Simulation>Start from Time Zero\"\nwait 300\nnote ---zero\n" + write +
                             "menu \"Simulation>Next Step\"\nwait 200\nnote ---step\n" + write + "note ---end\n"
                             "menu \"Simulation>Simulation aus\"\nwait 100\nclose\nbox 7\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  const std::string refused = "] Error!   Parameters cannot be written into the software PLC or the interface.";
  for (const char* part : {"first", "zero", "step"}) {
    const std::string seen = between(part, part == std::string("first") ? "zero" : part == std::string("zero") ? "step" : "end");
    EXPECT_TRUE(has(seen, "] Should the parameters be loaded to the interface?")) << part << "\n" << boxes();
    EXPECT_TRUE(has(seen, refused)) << part << "\n" << boxes();
  }
}

// While online the simulation switch reads "Simulation aus": the display
// runs on the target's values. Switching it off leaves the online mode as F9
// does (the user is not left with a frozen sheet, Start and Online Mode
// disabled and Online Mode still checked); afterwards the switch starts the
// simulation as usual and switches it off again.
TEST_F(Commands, SimulationOffWhileOnlineLeavesTheOnlineMode) {
  const fs::path project = sampleProject("SIMOFF.MDL");
  const std::string script = openByFileSelector(project) +
                             "menu \"View>Simulation Sheet\"\nwait 300\n"
                             "menu \"Target>Start: Compile, Download, Go Online\"\n" + kOnline +
                             "note ---online\nmenustate Target\nmenustate Simulation\n"
                             "menu \"Simulation>Simulation aus\"\nwait 300\n"
                             "note ---off\nmenustate Target\nmenustate Simulation\n"
                             "menu \"Simulation>Simulation ein\"\nwait 300\n"
                             "note ---simulation\nmenustate Simulation\n"
                             "menu \"Simulation>Simulation aus\"\nwait 300\nnote ---end\nmenustate Target\n"
                             "close\nbox 7\n";
  EXPECT_EQ(run(script, 90000), 0) << boxes() << output();
  const std::string log = boxes();
  const std::string online = between("online", "off"), off = between("off", "simulation"),
                    simulation = between("simulation", "end"), end = between("end");
  ASSERT_EQ(stateOf(online, "Target>Online Mode"), "e c") << "not online\n" << log;
  EXPECT_EQ(stateOf(off, "Target>Online Mode"), "d") << log;
  EXPECT_EQ(stateOf(off, "Target>Start: Compile, Download, Go Online"), "e") << log;
  EXPECT_EQ(stateOf(off, "Simulation>Simulation ein"), "e") << log;
  EXPECT_EQ(stateOf(simulation, "Simulation>Simulation aus"), "e") << log;
  EXPECT_EQ(stateOf(end, "Target>Start: Compile, Download, Go Online"), "e") << log;
  EXPECT_EQ(stateOf(end, "Target>Online Mode"), "d") << log;
}

// The frame's questions show the buttons their styles give and no symbol
// the styles do not give: the restart question of a language change (40000,
// Yes/No/Cancel), the quit question while online (40006, Yes/No) and the
// save question (40008, Yes/No/Cancel), each with the caption "Zerlo".
TEST_F(Commands, TheFramesQuestionsShowTheirOwnStyle) {
  offerGerman();
  const fs::path project = sampleProject("ASKS.MDL");
  const std::string script = openByFileSelector(project) +
                             "menu \"Options>Language: German\"\nbox 2\nwait 100\n"
                             "drag Start 300 300\nwait 100\n"
                             "menu \"Target>Start: Compile, Download, Go Online\"\n" + kOnline + "menustate Target\n"
                             "box 6\nbox 7\nclose\n";
  EXPECT_EQ(run(script, 90000), 0) << boxes() << output();
  const std::string log = boxes();
  ASSERT_TRUE(has(log, "state Target>Online Mode e c")) << "not online\n" << log;
  // The style logged is the box's own: the buttons (3 Yes/No/Cancel, 4
  // Yes/No), no symbol (0x20 would be the question mark).
  const std::regex restart("box (\\d+) 2 \\[Zerlo\\] For a complete language change");
  const std::regex quit("box (\\d+) 6 \\[Zerlo\\] Quit program\\?");
  const std::regex save("box (\\d+) 7 \\[Zerlo\\] Should project changes be saved");
  for (const auto& [re, buttons] : {std::pair{restart, 3u}, std::pair{quit, 4u}, std::pair{save, 3u}}) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(log, m, re)) << log;
    const unsigned style = unsigned(std::stoul(m[1]));
    EXPECT_EQ(style & 0xFu, buttons) << m[0];
    EXPECT_EQ(style & 0xF0u, 0u) << "a symbol the style does not give: " << m[0];
  }
}

} // namespace

namespace {

// Edit > Trend Tool on the sample's main sheet, as a user chooses what the
// trend records: a click on a wire takes the output that drives it (the
// status line names it), a second click takes it back, a third chooses it
// again after another one; the sheet stays the editing sheet; View > Trend
// Sheet opens once a signal is chosen. Esc and F6 end the tool (a click
// beside the pins then tells nothing). The trend sheet, opened from the
// editing sheet and run from the simulation sheet, records the chosen
// signals in the order chosen.
TEST_F(Commands, TrendToolChoosesTheSignalsTheTrendSheetRecords) {
  const fs::path project = sampleProject("TREND.MDL");
  // 190 125: the wire from gate 2's output to gate 3; 225 350: the wire
  // from gate 7's second output. 400 420: no pin, no wire.
  const std::string script = openByFileSelector(project) + "menu \"View>Main Program\"\nwait 200\n" +
                             "menustate View\nnote ---tool\nmenu \"Edit>Trend Tool\"\nwait 100\nstatus\n" +
                             "click 190 125\nwait 100\nstatus\nclick 225 350\nwait 100\nstatus\n" +
                             "click 190 125\nwait 100\nstatus\nnote ---again\nclick 190 125\nwait 100\nstatus\n" +
                             "title\nmenustate View\nnote ---esc\nkey Esc\nclick 400 420\nwait 100\nstatus\n" +
                             "note ---f6\nmenu \"Edit>Trend Tool\"\nwait 100\nkey F6\nwait 100\nclick 400 420\nwait 100\nstatus\n" +
                             "note ---trend\nmenu \"View>Trend Sheet\"\nwait 300\n" + kSimulationOn +
                             "menu \"Simulation>Start from Time Zero\"\nmenu \"Simulation>Next Step\"\n" + kDisplayDrawn +
                             "trend\nsheets\n" +
                             "menu \"Simulation>Simulation aus\"\nwait 100\nbox 7\nclose\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  const std::string log = boxes();
  // Before any choice the trend sheet is not offered on the editing sheet.
  EXPECT_TRUE(has(log, "state View>Trend Sheet d")) << log;
  const std::string tool = between("tool", "again");
  EXPECT_TRUE(has(tool, "status Trend Tool: click pins or wires")) << tool;
  EXPECT_TRUE(has(tool, "status Trend: ASSIGNV3 #2 output 1 chosen.")) << tool;
  EXPECT_TRUE(has(tool, "status Trend: COMPAREV3 #7 output 2 chosen.")) << tool;
  EXPECT_TRUE(has(tool, "status Trend: ASSIGNV3 #2 output 1 taken back.")) << tool;
  const std::string again = between("again", "esc");
  EXPECT_TRUE(has(again, "status Trend: ASSIGNV3 #2 output 1 chosen.")) << again;
  EXPECT_FALSE(has(again, "Trend: $MAIN")) << "the editing sheet stays one\n" << again;
  EXPECT_TRUE(has(again, "state View>Trend Sheet e")) << again;
  EXPECT_FALSE(has(between("esc", "f6"), "no pin or wire")) << "Esc ended the tool\n" << log;
  EXPECT_FALSE(has(between("f6", "trend"), "no pin or wire")) << "F6 ended the tool\n" << log;
  const std::string run = between("trend");
  EXPECT_TRUE(has(run, "trend channel 1 gate 7 pin 2")) << run;
  EXPECT_TRUE(has(run, "trend channel 2 gate 2 pin 1")) << run;
  EXPECT_FALSE(has(run, "trend channel 3")) << run;
}

// A gate whose signal the open trend sheet records is deleted on the main
// sheet, the deletion undone, and the simulation started: the trend no
// longer reads the gate that went (its channel is unbound at once); Undo
// gives the gate back and the run records the signal still chosen, on the
// gate that stayed (numbered as before the deletion), and the program goes on.
TEST_F(Commands, TrendSheetLetsGoOfADeletedGate) {
  const fs::path project = sampleProject("TRENDDEL.MDL");
  // 190 125: the wire from gate 2's output; 225 350: gate 7's second output;
  // 190 100: the body of gate 2.
  const std::string script = openByFileSelector(project) + "menu \"View>Main Program\"\nwait 200\n" +
                             "menu \"Edit>Trend Tool\"\nwait 100\nclick 190 125\nwait 100\nclick 225 350\nwait 100\n" +
                             "key Esc\nmenu \"View>Trend Sheet\"\nwait 300\nmenu \"View>Main Program\"\nwait 200\n" +
                             "note ---deleted\nbutton Delete\nclick 190 100\nwait 200\nkey Esc\ntrend\n" +
                             "menu \"Edit>Undo\"\nwait 200\n" +
                             "note ---run\n" + kSimulationOn + "menu \"Simulation>Start from Time Zero\"\n" +
                             "menu \"Simulation>Next Step\"\n" + kDisplayDrawn + "trend\n" +
                             "menu \"Simulation>Simulation aus\"\nwait 100\nclose\nbox 7\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  const std::string deleted = between("deleted", "run");
  EXPECT_FALSE(has(deleted, "trend channel 1 ")) << "a channel still reads the deleted gate\n" << deleted;
  EXPECT_TRUE(has(deleted, "trend channel 2 gate 6 pin 2")) << deleted;
  const std::string run = between("run");
  EXPECT_TRUE(has(run, "trend channel 1 gate 7 pin 2")) << run;
  EXPECT_FALSE(has(run, "trend channel 2")) << run;
}

// A new subprogram made with F7, then the main program brought back with
// F6: the sheet in front is the one the commands act on. The Trend Tool
// takes a wire of $MAIN, and a click on SUBA, brought back from the Window
// list, is SUBA's; the simulation sheet opened from $MAIN simulates $MAIN.
TEST_F(Commands, TheMainSheetBroughtBackIsTheOneTheCommandsActOn) {
  const fs::path project = sampleProject("BACK.MDL");
  // 190 125: the wire from gate 2's output to gate 3 of the sample's $MAIN.
  const std::string script =
      openByFileSelector(project) + "menu \"View>Main Program\"\nwait 200\n" +
      "key F7\ndialog Subprogram\nfill \"#1080\" SUBA\npress OK\nwait 200\n" +
      "note ---main\nkey F6\nwait 200\nsheets\nmenu \"Edit>Trend Tool\"\nwait 100\nclick 190 125\nwait 100\nstatus\n" +
      "key Esc\nnote ---sub\nmenu \"Window>2: SUBA\"\nwait 200\nsheets\nmenu \"Edit>Trend Tool\"\nwait 100\n" +
      "click 190 125\nwait 100\nstatus\nkey Esc\n" +
      "note ---run\nkey F6\nwait 200\nmenu \"View>Simulation Sheet\"\nwait 300\nsheets\ntitle\n" +
      "note ---end\nclose\nbox 7\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  const std::string log = boxes();
  const std::string main = between("main", "sub");
  EXPECT_TRUE(std::regex_search(main, std::regex("sheet \\[\\$MAIN[^\\]]*\\] kind \\d \\w+ front"))) << main;
  EXPECT_TRUE(has(main, "status Trend: ASSIGNV3 #2 output 1 chosen.")) << main;
  EXPECT_FALSE(has(main, "choose signals on the main sheet")) << main;
  const std::string sub = between("sub", "run");
  EXPECT_TRUE(std::regex_search(sub, std::regex("sheet \\[SUBA[^\\]]*\\] kind \\d \\w+ front"))) << sub;
  EXPECT_TRUE(has(sub, "status Trend Tool: no pin or wire here.")) << sub;
  const std::string run = between("run", "end");
  EXPECT_TRUE(std::regex_search(run, std::regex("sheet \\[[^\\]]*\\] kind 3 \\w+ front"))) << run;
  EXPECT_TRUE(has(run, "[$MAIN]")) << run;
  EXPECT_FALSE(has(run, "SUBA")) << run;
}

} // namespace

namespace {

// The lines of a dump that name a gate or a wire.
std::vector<std::string> drawing(const std::string& dump) {
  std::vector<std::string> out;
  std::istringstream in(dump);
  for (std::string l; std::getline(in, l);)
    if (l.rfind("    gate ", 0) == 0 || l.find(" from gate ") != std::string::npos) out.push_back(l);
  return out;
}

// Commands of an editing sheet, each by its label or key: the start leaves
// out the reserved Options item; F1 and Help > Context Help ask for the help
// of the editing sheet, Ctrl+F1 for the help of the block or gate under the
// pointer; Clear Gate Marks ends a selection (Cut, Copy and Delete Selection
// are disabled again); Copy Window Picture and Arrange Icons run; in Replace
// Mode a block dropped from the insert box on a gate replaces it and keeps
// its wiring.
TEST_F(Commands, EditingSheetCommandsByLabel) {
  const fs::path project = sampleProject("EDIT.MDL");
  const std::vector<std::string> before = drawing(dump(project));
  const std::string script = openByFileSelector(project) +
                             "menustate Options\nnote ---help\nkey F1\nmenu \"Help>Context Help\"\nwait 100\n"
                             "move 180 200\nkey Ctrl+F1\nmove 300 250\nkey Ctrl+F1\nwait 100\n"
                             "note ---selected\nkey Ctrl+A\nmenustate Edit\nmenu \"Edit>Clear Gate Marks\"\nwait 100\n"
                             "note ---cleared\nmenustate Edit\n"
                             "note ---window\nmenu \"Window>Copy Window Picture\"\nmenu \"Window>Arrange Icons\"\n"
                             "menu \"Edit>Replace Mode\"\nwait 100\ndrag Wait 180 300\ndialog Wait\npress OK\nwait 200\n"
                             "menu \"File>Save Project\"\nwait 200\nnote ---end\nclose\n";
  EXPECT_EQ(run(script), 0) << boxes() << output();
  const std::string log = boxes();
  EXPECT_FALSE(has(log, "Options>Reserved")) << log;
  EXPECT_TRUE(has(log, "state Options>Worksheet Setup... e")) << log;
  const std::string help = between("help", "selected");
  EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 5) << help;
  EXPECT_TRUE(has(help, "help context 603\nhelp context 603\nhelp key WAITV3\nhelp key VISUALV3\n")) << help;
  const std::string selected = between("selected", "cleared"), cleared = between("cleared", "window");
  for (const char* item : {"Edit>Cut", "Edit>Copy", "Edit>Delete Selection"}) {
    EXPECT_EQ(stateOf(selected, item), "e") << item << "\n" << log;
    EXPECT_EQ(stateOf(cleared, item), "d") << item << "\n" << log;
  }
  EXPECT_FALSE(has(between("window", "end"), "box ")) << log;
  // OUTPUT "M1 off" at 160,280 is a WAIT now, wired as the OUTPUT was.
  const std::vector<std::string> after = drawing(dump(project));
  std::string all;
  for (const std::string& l : after) all += l + "\n";
  EXPECT_TRUE(std::regex_search(all, std::regex("kind 133 at 160,280 [^\n]*\"WAITV3\""))) << all;
  const auto wires = [](const std::vector<std::string>& lines) {
    return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return has(l, " from gate "); });
  };
  EXPECT_EQ(wires(after), wires(before)) << all;
  EXPECT_EQ(after.size(), before.size()) << all;
}

} // namespace

namespace {

// Commands of the simulation sheet by their labels: View > Value Sheet opens
// the value sheet (listed in the Window menu); with the simulation on, Read
// Parameters from Target asks first and, without a target, tells that
// nothing could be read; Write Parameters to Target asks first and, without
// a target, tells that the sample's parameter (its WAIT's time) could not be
// written; Back to Upper
// Level and Next Subprogram keep the sheet (the sample has no subprogram).
// The simulation sheet is titled by the qualified name of what it runs.
TEST_F(Commands, SimulationSheetCommandsByLabel) {
  const fs::path project = sampleProject("SIM.MDL");
  const std::string script = openByFileSelector(project) +
                             "menu \"View>Simulation Sheet\"\nwait 300\nmenu \"View>Value Sheet\"\nwait 300\n"
                             "note ---values\ntitle\nmenustate Window\nmenu \"View>Simulation Sheet\"\nwait 300\n"
                             "menu \"Simulation>Simulation ein\"\nwait 300\nnote ---read\nmenustate Target\n"
                             "menu \"Target>Read Parameters from Target\"\nbox 6\nbox 1\nwait 300\n"
                             "note ---write\nmenu \"Target>Write Parameters to Target\"\nbox 6\nbox 1\nwait 300\n"
                             "note ---levels\nmenu \"Simulation>Back to Upper Level\"\nwait 100\n"
                             "menu \"Simulation>Next Subprogram\"\nwait 100\ntitle\nnote ---end\n"
                             "menu \"Simulation>Simulation aus\"\nwait 100\nclose\n";
  EXPECT_EQ(run(script), 0) << boxes() << output();
  const std::string log = boxes();
  const std::string values = between("values", "read");
  EXPECT_TRUE(has(values, "title Zerlo - [SIM] - [Values - SIM.MDL]")) << log;
  EXPECT_TRUE(std::regex_search(values, std::regex("state Window>&?\\d+: Values - SIM.MDL e"))) << log;
  const std::string read = between("read", "write"), write = between("write", "levels");
  EXPECT_EQ(stateOf(read, "Target>Read Parameters from Target"), "e") << log;
  EXPECT_EQ(stateOf(read, "Target>Write Parameters to Target"), "e") << log;
  EXPECT_TRUE(has(read, "] Should the parameters be read from the interface?")) << log;
  EXPECT_TRUE(has(read, "] Error!   Parameters cannot be read by the software PLC or the interface.")) << log;
  EXPECT_TRUE(has(write, "] Should the parameters be loaded to the interface?")) << log;
  EXPECT_TRUE(has(write, "] Error!   Parameters cannot be written into the software PLC or the interface.")) << log;
  const std::string levels = between("levels", "end");
  // The run sheet is titled by the qualified name of the logic it runs.
  EXPECT_TRUE(has(levels, "title Zerlo - [SIM] - [$MAIN]")) << log;
  EXPECT_TRUE(std::regex_search(values, std::regex("state Window>&?\\d+: \\$MAIN e"))) << log;
  EXPECT_FALSE(has(levels, "box ")) << log;
}

} // namespace

namespace {

// The flags word of a logic in a dump ("" when it is not there).
std::string logicFlags(const std::string& dump, const std::string& logic) {
  std::smatch m;
  if (!std::regex_search(dump, m, std::regex("logic \"" + logic + "\"[^\n]* flags (\\d+)/"))) return "";
  return m[1];
}

// The face editor's macro bar by its button labels: a subprogram copied and
// opened in the face editor (Options > Design Subprogram Face...), Raised
// Frame switched off, the name placed top right, the pin stubs hidden while
// running; saved, the subprogram's logic holds these options. Then, with no
// worksheet open, File > Load Library into Project... cancelled changes
// nothing, the extern library the project holds already is refused, a new
// block library loaded changes the project; File > Print Worksheet prints
// the main sheet into a PDF file.
TEST_F(Commands, FaceEditorMacroBarLibraryAndPrintByLabel) {
  const fs::path project = sampleProject("FACE.MDL");
  const fs::path pdf = base / "sheet.pdf";
  // A block library the project does not hold yet (the extern library it
  // holds already is refused).
  modelfiles::McoModule spare;
  spare.name = "SPARE";
  const std::vector<std::uint8_t> spareBytes = modelfiles::mdl_EncodeCompiledModule(spare);
  std::ofstream(base / "LIB" / "SPARE.MCO", std::ios::binary)
      .write(reinterpret_cast<const char*>(spareBytes.data()), std::streamsize(spareBytes.size()));
  const std::string script =
      openByFileSelector(project) +
      "menu \"Options>Copy Subprogram...\"\ndialog \"Copy Subprogram\"\nfill \"#1083\" FACE1\npress OK\nwait 300\n"
      "menu \"Options>Design Subprogram Face...\"\ndialog \"Subprogram Design\"\nchoose \"#1081\" FACE1\npress OK\n"
      "wait 300\ntitle\nbutton \"Raised Frame\"\nwait 100\nbutton \"Name Top Right\"\nwait 100\n"
      "button \"Hide the Pin Stubs When Running\"\nwait 100\nmenu \"File>Save Project\"\nwait 200\n"
      "menu \"Window>Close All Windows\"\nwait 200\nnote ---library\n"
      "menu \"File>Load Library into Project...\"\ndialog \"Open Zerlo Library\"\npress Cancel\nwait 200\n"
      "menu \"File>Close Project\"\nwait 200\nnote ---cancelled\n" + openByFileSelector(project) +
      "menu \"Window>Close All Windows\"\nwait 200\n"
      "menu \"File>Load Library into Project...\"\ndialog \"Open Zerlo Library\"\nfill \"File name\" " +
      scriptWord((base / "LIB" / "EXTERNAL.MCO").string()) + "\npress Open\nbox 1\nwait 300\n"
      "note ---spare\nmenu \"File>Load Library into Project...\"\ndialog \"Open Zerlo Library\"\n"
      "fill \"File name\" " + scriptWord((base / "LIB" / "SPARE.MCO").string()) + "\npress Open\nwait 300\n"
      "note ---print\nmenu \"View>Main Program\"\nwait 300\nmenu \"File>Print Worksheet\"\ndialog Print\n"
      "fill \"Output file\" " + scriptWord(pdf.string()) + "\npress Print\nwait 500\nnote ---end\nbox 7\nclose\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  const std::string log = boxes();
  EXPECT_TRUE(has(log, "[Face editor: FACE1]")) << log;
  // Raised Frame (0x0800) off, the name top right (place 2), the pin stubs
  // hidden (0x0200), beside the name in the box (0x2000) and the box style
  // (0x1000) of the copy, and the mark 0x10 of a logic whose setup records
  // were written.
  EXPECT_EQ(logicFlags(dump(project), "FACE1"), std::to_string(0x3212)) << dump(project);
  EXPECT_FALSE(has(between("library", "cancelled"), "Should project changes be saved")) << log;
  EXPECT_TRUE(has(between("cancelled", "spare"), "] Warning!   Function block library has already been loaded."))
      << log;
  EXPECT_TRUE(has(between("end"), "Should project changes be saved")) << "the library changed it\n" << log;
  EXPECT_TRUE(has(between("print", "end"), "dialog [Print]")) << log;
  const std::string printed = readAll(pdf);
  EXPECT_EQ(printed.rfind("%PDF", 0), 0u) << log;
  EXPECT_GT(printed.size(), 1000u);
}

// The parameter sheet of a project whose main program calls a subprogram:
// Simulation > Next Subprogram shows the call's level there, and Simulation >
// Back to Upper Level leaves it again (the sheet shows the main program).
TEST_F(Commands, TheParameterSheetLeavesALevelNextSubprogramEntered) {
  const fs::path project = sampleProject("LEVELS.MDL");
  const std::string script =
      openByFileSelector(project) +
      "key F7\ndialog Subprogram\nfill \"#1080\" SUBA\npress OK\nwait 200\ndrag SubIn 100 100\nwait 100\n"
      "key F6\nwait 200\nbutton Select\ndrag SUBA 500 150\nwait 200\n"
      "menu \"View>Parameter Sheet\"\nwait 300\nmenu \"Simulation>Next Subprogram\"\nwait 200\n"
      "note ---entered\ntitle\nmenu \"Simulation>Back to Upper Level\"\nwait 200\nnote ---left\ntitle\n"
      "note ---end\nbox 7\nclose\n";
  EXPECT_EQ(run(script), 0) << boxes() << output();
  const std::string log = boxes();
  EXPECT_TRUE(has(between("entered", "left"), "$MAIN\\SUBA]")) << log;
  const std::string left = between("left", "end");
  EXPECT_TRUE(has(left, "$MAIN]")) << log;
  EXPECT_FALSE(has(left, "SUBA")) << "the level is left\n" << log;
}

} // namespace
