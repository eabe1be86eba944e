// Acceptance tests of the menus after sequences of sheets opened, closed,
// restored and switched: the menus, the mode buttons and the insert box
// always belong to the sheet in front, read back from the menus by label.
#include "menutable.h"
#include "zerlo_process.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zerlotest::kOnline;
using zerlotest::ZerloProcess;

class SheetStates : public ZerloProcess {
protected:
  // The sample project, opened from the command line.
  void startWithSample() {
    makeProgramDir();
    placeFolders();
    const fs::path project = base / "PROJECT" / "SAMPLE.MDL";
    fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
    arguments = {project.string()};
  }
  // The read-back after the note "---NAME".
  static std::map<std::string, bool> itemsAfter(const std::string& log, const std::string& name) {
    return zerlotest::itemsAfterNote(log, name);
  }
  // "label e|d|missing" for each label, one a line.
  static std::string shown(const std::map<std::string, bool>& items, const std::vector<std::string>& labels) {
    std::string out;
    for (const std::string& l : labels) {
      const auto it = zerlotest::findItem(items, l);
      out += l + (it == items.end() ? " missing" : it->second ? " e" : " d") + "\n";
    }
    return out;
  }
};

// The sheet in front after another one closed decides the menus: the main
// program's second window closed leaves the editing menus and the insert
// box (a block can be dropped); the value sheet closed beside the
// simulation sheet leaves the simulation's commands; the main program
// closed beside the trend sheet leaves the trend sheet's menus.
TEST_F(SheetStates, TheSheetLeftInFrontKeepsItsMenusAfterAnotherCloses) {
  startWithSample();
  struct Case {
    std::string name, steps;
    int state;                          // the table's state of the sheet left
    std::vector<std::string> enabled;   // items a user needs there
  };
  const std::vector<Case> cases = {
      {"main", "menu \"View>Main Program in New Window\"\nwait 300\nmenu \"Window>Close Window\"\nwait 300\n", 3,
       {"Edit>Select and Move Mode", "Edit>Connect Mode", "Window>Close Window", "Window>Tile"}},
      {"simulation",
       "menu \"View>Simulation Sheet\"\nwait 300\nmenu \"View>Value Sheet\"\nwait 300\n"
       "menu \"Window>Close Window\"\nwait 300\n",
       5, {"Simulation>Simulation ein", "Simulation>Start from Time Zero", "Simulation>Next Step"}},
      {"trend",
       "menu \"View>Trend Sheet\"\nwait 300\nmenu \"Window>1: $MAIN\"\nwait 300\nmenu \"Window>Close Window\"\nwait 300\n", 10,
       {"Window>Tile", "Window>Close Window", "Simulation>Simulation ein", "View>Trend Sheet"}},
  };
  std::string script = "wait 1000\n";
  for (const Case& c : cases) script += c.steps + "note ---" + c.name + "\nmenustate\n";
  // The insert box of the main program's sheet still takes a block.
  script += "menu \"View>Main Program\"\nwait 300\nmenu \"View>Main Program in New Window\"\nwait 300\n"
            "menu \"Window>Close Window\"\nwait 300\ndrag Wait 400 500\ndialog Wait\npress OK\nwait 300\nnote ---dropped\n"
            "close\nbox 7\n";
  EXPECT_EQ(run(script, 90000), 0) << boxes() << output();
  const std::string log = boxes();
  EXPECT_NE(log.find("note ---dropped"), std::string::npos) << log << output();
  for (const Case& c : cases) {
    const std::map<std::string, bool> items = itemsAfter(log, c.name);
    ASSERT_FALSE(items.empty()) << c.name << " not read back\n" << log << output();
    std::string want;
    for (const std::string& l : c.enabled) want += l + " e\n";
    EXPECT_EQ(shown(items, c.enabled), want) << c.name;
    EXPECT_EQ(zerlotest::differencesFromTable(items, c.state, false, false), "") << c.name;
  }
}

// A second window of the main program takes blocks from the insert box as
// the first does, at once and after a click into it and its choice from
// the Window menu.
TEST_F(SheetStates, ASecondWindowOfTheMainProgramTakesBlocksFromTheInsertBox) {
  startWithSample();
  const std::string drop = "dialog Wait\npress OK\nwait 300\n";
  EXPECT_EQ(run("wait 1000\nmenu \"View>Main Program in New Window\"\nwait 300\ndrag Wait 400 500\n" + drop +
                    "note ---first\nclick 300 300\nmenu \"Window>2: $MAIN\"\nwait 300\ndrag Wait 400 300\n" + drop +
                    "note ---second\nclose\nbox 7\n",
                60000),
            0)
      << boxes() << output();
  EXPECT_NE(boxes().find("note ---second"), std::string::npos) << boxes();
}

// A sheet opens as the sheet in front shows: restored by its button, the
// next one opens restored too; maximised again, the next one opens
// maximised.
TEST_F(SheetStates, ANewSheetOpensAsTheSheetInFrontShows) {
  startWithSample();
  EXPECT_EQ(run("wait 1000\nmenu \"View>Simulation Sheet\"\nwait 300\nsheet restore\nwait 200\n"
                "menu \"View>Value Sheet\"\nwait 300\nnote ---restored\nsheets\nsheet maximise\nwait 200\n"
                "menu \"View>Trend Sheet\"\nwait 300\nnote ---maximised\nsheets\nclose\nbox 7\n",
                60000),
            0)
      << boxes() << output();
  const std::string log = boxes();
  auto front = [&](const std::string& note) {
    const std::size_t at = log.find("note ---" + note + "\n");
    if (at == std::string::npos) return std::string("not read back");
    std::istringstream in(log.substr(at));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("sheet [", 0) == 0 && line.size() > 6 && line.compare(line.size() - 6, 6, " front") == 0)
        return line.substr(line.find("] ") + 2);
    return std::string("no sheet in front");
  };
  EXPECT_EQ(front("restored"), "kind 7 normal front") << log;
  EXPECT_EQ(front("maximised"), "kind 5 maximised front") << log;
}

// A sheet that opened maximised and is restored by its button comes back at
// a size a user can work in, not shrunk to its title bar: the first sheet of
// the project (the main program at start) and one opened from the menu.
TEST_F(SheetStates, ARestoredSheetComesBackAtAUsableSize) {
  startWithSample();
  EXPECT_EQ(run("wait 1000\nsheet restore\nwait 200\nnote ---main\nsheets size\nsheet maximise\nwait 200\n"
                "menu \"View>Simulation Sheet\"\nwait 300\nsheet restore\nwait 200\nnote ---simulation\nsheets size\n"
                "close\nbox 7\n",
                60000),
            0)
      << boxes() << output();
  const std::string log = boxes();
  for (const std::string note : {"main", "simulation"}) {
    const std::size_t at = log.find("note ---" + note + "\n");
    ASSERT_NE(at, std::string::npos) << log;
    std::istringstream in(log.substr(log.find('\n', at) + 1));
    std::string line;
    ASSERT_TRUE(std::getline(in, line) && line.rfind("size [", 0) == 0) << note << "\n" << log;
    std::istringstream words(line.substr(line.find("] ") + 2));
    int width = 0, height = 0;
    words >> width >> height;
    EXPECT_GE(width, 400) << note << ": " << line;
    EXPECT_GE(height, 250) << note << ": " << line;
  }
}

// The value sheet beside the simulation sheet shows the simulated project's
// parameters (the sample's PL49 of 200), and the simulation's switch and
// steps chosen there act on the one simulation the simulation sheet shows:
// the switch's text and the steps it enables follow it.
TEST_F(SheetStates, TheValueSheetShowsTheSimulatedParametersAndSwitchesTheOneSimulation) {
  startWithSample();
  const std::string sim = "menustate Simulation>\n";
  EXPECT_EQ(run("wait 1000\nmenu \"View>Simulation Sheet\"\nwait 300\nmenu \"View>Value Sheet\"\nwait 300\n"
                "note ---opened\nvalues\n" + sim +
                "menu \"Simulation>Simulation ein\"\nwait 300\nnote ---on\n" + sim +
                "menu \"Simulation>Next Step\"\nwait 300\nmenu \"Simulation>Next Step\"\nwait 300\n"
                "note ---stepped\nvalues\nsheets\n" + sim +
                "menu \"Simulation>Simulation aus\"\nwait 300\nnote ---off\n" + sim + "close\nbox 7\n",
                60000),
            0)
      << boxes() << output();
  const std::string log = boxes();
  // The lines after a note up to the next note.
  auto after = [&](const std::string& note) {
    const std::size_t at = log.find("note ---" + note + "\n");
    if (at == std::string::npos) return std::string("not read back");
    const std::size_t from = log.find('\n', at) + 1;
    const std::size_t to = log.find("note ", from);
    return log.substr(from, to == std::string::npos ? std::string::npos : to - from);
  };
  const std::string listed = "value PL49  200 \n";
  EXPECT_NE(after("opened").find(listed), std::string::npos) << log;
  EXPECT_NE(after("stepped").find(listed), std::string::npos) << log;
  const std::vector<std::string> sw = {"Simulation>Simulation ", "Simulation>Start from Time Zero", "Simulation>Next Step"};
  auto shownAfter = [&](const std::string& note) {
    std::string out;
    for (const std::string& l : sw) {
      const std::string text = after(note);
      const std::size_t at = text.find("state " + l);
      out += at == std::string::npos ? l + " missing\n" : text.substr(at + 6, text.find('\n', at) - at - 6) + "\n";
    }
    return out;
  };
  EXPECT_EQ(shownAfter("opened"),
            "Simulation>Simulation ein e\nSimulation>Start from Time Zero d\nSimulation>Next Step d\n");
  const std::string running =
      "Simulation>Simulation aus e\nSimulation>Start from Time Zero e\nSimulation>Next Step e\n";
  EXPECT_EQ(shownAfter("on"), running);
  EXPECT_EQ(shownAfter("stepped"), running);
  EXPECT_EQ(shownAfter("off"), shownAfter("opened"));
}

// The value sheet lists the simulated project's parameters whichever way
// the simulation starts from time zero before any Setup (F8, Simulation ein,
// From Time Zero): by the menus on the simulation sheet (and after the next
// step), by the menus on the value sheet, by the tool bar's buttons.
TEST_F(SheetStates, TheValueSheetListsTheParametersAfterStartFromTimeZero) {
  startWithSample();
  const std::string menus = "menu \"Simulation>Simulation ein\"\nwait 300\nmenu \"Simulation>Start from Time Zero\"\n"
                            "wait 300\n";
  const std::string buttons = "button \"Simulation ein\"\nwait 300\nbutton \"From Time Zero\"\nwait 300\n";
  // A fresh simulation sheet and value sheet (Window list: 1 and 2).
  const std::string fresh = "menu \"Window>Close All Windows\"\nwait 300\nkey F8\nwait 300\n"
                            "menu \"View>Value Sheet\"\nwait 300\n";
  const std::string off = "menu \"Simulation>Simulation aus\"\nwait 300\n";
  EXPECT_EQ(run("wait 1000\n" + fresh + "cmd 400\nwait 200\n" + menus + "note ---sheet\nvalues\n" +
                    "menu \"Simulation>Next Step\"\nwait 300\nnote ---step\nvalues\n" + off + fresh + menus +
                    "note ---values\nvalues\n" + off + fresh + "cmd 400\nwait 200\n" + buttons +
                    "note ---buttons\nvalues\n" + off + "close\nbox 7\n",
                60000),
            0)
      << boxes() << output();
  const std::string log = boxes();
  for (const char* note : {"sheet", "step", "values", "buttons"}) {
    const std::size_t at = log.find(std::string("note ---") + note + "\n");
    ASSERT_NE(at, std::string::npos) << note << "\n" << log;
    const std::size_t to = log.find("note ", at + 1);
    const std::string listed = log.substr(at, to == std::string::npos ? std::string::npos : to - at);
    EXPECT_NE(listed.find("value PL49  200 \n"), std::string::npos) << note << "\n" << log;
  }
}

// Start chosen on the parameter sheet runs the simulation sheet behind it
// and brings it to the front, where the online display shows; F9 leaves the
// online mode there.
TEST_F(SheetStates, StartOnTheParameterSheetBringsTheSimulationSheetToTheFront) {
  startWithSample();
  EXPECT_EQ(run("wait 1000\nkey F8\nwait 300\nmenu \"View>Parameter Sheet\"\nwait 300\nnote ---before\nsheets\n"
                "menu \"Target>Start: Compile, Download, Go Online\"\n" + kOnline + "note ---online\nsheets\nmenustate\n"
                "key F9\nwait 300\nclose\nbox 7\n",
                60000),
            0)
      << boxes() << output();
  const std::string log = boxes();
  auto frontAfter = [&](const std::string& note) {
    const std::size_t at = log.find("note ---" + note + "\n");
    if (at == std::string::npos) return std::string("not read back");
    std::istringstream in(log.substr(at));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("sheet [", 0) == 0 && line.find(" front") != std::string::npos)
        return line.substr(line.find("] kind ") + 2, 6);
    return std::string("no sheet in front");
  };
  EXPECT_EQ(frontAfter("before"), "kind 4") << log;
  EXPECT_EQ(frontAfter("online"), "kind 3") << log;
  EXPECT_NE(log.find("online on: COMM ON answered 1"), std::string::npos) << log;
  EXPECT_EQ(zerlotest::differencesFromTable(itemsAfter(log, "online"), 9, true, false), "") << log;
}

// The running simulation seen on its trend sheet and on its simulation
// sheet: whichever is in front, the menus offer the same commands, and the
// steps chosen on the trend sheet step the simulation sheet's run.
TEST_F(SheetStates, TheTrendSheetAndTheSimulationSheetOfferTheSameRunningCommands) {
  startWithSample();
  const std::string read = "menustate\n";
  EXPECT_EQ(run("wait 1000\nmenu \"View>Simulation Sheet\"\nwait 300\nmenu \"View>Trend Sheet\"\nwait 300\n"
                "menu \"Simulation>Simulation ein\"\nwait 300\nnote ---trend1\n" + read +
                "menu \"Simulation>Start from Time Zero\"\nwait 200\nmenu \"Simulation>Next Step\"\nwait 200\n"
                "menu \"Simulation>Next Step\"\nwait 200\nmenu \"Window>1: $MAIN\"\nwait 300\nnote ---main\n" + read +
                "menu \"Simulation>Next Step\"\nwait 300\nmenu \"Window>2: Trend - SAMPLE.MDL\"\nwait 300\n"
                "note ---trend2\n" + read + "menu \"Simulation>Next Step\"\nwait 300\n"
                "menu \"Simulation>Simulation aus\"\nwait 300\nnote ---trend3\n" + read + "close\nbox 7\n",
                60000),
            0)
      << boxes() << output();
  const std::string log = boxes();
  const auto trend1 = itemsAfter(log, "trend1"), main = itemsAfter(log, "main"), trend2 = itemsAfter(log, "trend2");
  ASSERT_FALSE(trend1.empty()) << log;
  EXPECT_EQ(main, trend1) << log;
  EXPECT_EQ(trend2, trend1) << log;
  EXPECT_EQ(zerlotest::differencesFromTable(trend2, 11, false, true), "") << log;
  const std::vector<std::string> steps = {"Simulation>Simulation aus", "Simulation>Start from Time Zero",
                                          "Simulation>Next Step"};
  EXPECT_EQ(shown(trend2, steps), "Simulation>Simulation aus e\nSimulation>Start from Time Zero e\nSimulation>Next Step e\n");
  // Switched off, the trend sheet's own menus again.
  EXPECT_EQ(zerlotest::differencesFromTable(itemsAfter(log, "trend3"), 10, false, false), "") << log;
}

// A minimised sheet chosen from the Window list is the sheet in front: the
// next command (Close Window) acts on it, not on another sheet.
TEST_F(SheetStates, AMinimisedSheetChosenFromTheWindowListIsTheOneCommandsActOn) {
  startWithSample();
  EXPECT_EQ(run("wait 1000\nmenu \"View>Simulation Sheet\"\nwait 300\nmenu \"View>Value Sheet\"\nwait 300\n"
                "menu \"Window>1: $MAIN\"\nwait 300\nsheet minimise\nwait 200\nmenu \"Window>1: $MAIN\"\nwait 300\n"
                "note ---chosen\nsheets\nmenu \"Window>Close Window\"\nwait 300\nnote ---closed\nsheets\n"
                "close\nbox 7\n",
                60000),
            0)
      << boxes() << output();
  const std::string log = boxes();
  auto sheetsAfter = [&](const std::string& note) {
    const std::size_t at = log.find("note ---" + note + "\n");
    if (at == std::string::npos) return std::string("not read back");
    std::istringstream in(log.substr(log.find('\n', at) + 1));
    std::string out;
    // "kind K" and, for the sheet in front, " front"; minimised ones say so.
    for (std::string line; std::getline(in, line) && line.rfind("sheet [", 0) == 0;) {
      std::istringstream words(line.substr(line.find("] kind ") + 2));
      std::string kind, k, shows, front;
      words >> kind >> k >> shows >> front;
      out += kind + " " + k + (shows == "minimised" ? " minimised" : "") + (front.empty() ? "" : " front") + "\n";
    }
    return out;
  };
  EXPECT_EQ(sheetsAfter("chosen"), "kind 3 front\nkind 7\n") << log;
  EXPECT_EQ(sheetsAfter("closed"), "kind 7 front\n") << log;
}

// A project dropped on the frame while the simulation runs closes the
// running project, and the simulation with it: the dropped project's main
// program shows the editing menus, not those of a running simulation (which
// would leave its sheet impossible to close).
TEST_F(SheetStates, AProjectDroppedWhileTheSimulationRunsOpensWithTheEditingMenus) {
  startWithSample();
  const fs::path other = base / "PROJECT" / "OTHER.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, other);
  EXPECT_EQ(run("wait 1000\nkey F8\nwait 300\nmenu \"Simulation>Simulation ein\"\nwait 300\nopen " +
                    zerlotest::scriptWord(other.string()) + "\nwait 1000\nnote ---dropped\nmenustate\n"
                    "menu \"Window>Close Window\"\nwait 300\nnote ---closed\nsheets\nclose\nbox 7\n",
                60000),
            0)
      << boxes() << output();
  const std::string log = boxes();
  const std::map<std::string, bool> items = itemsAfter(log, "dropped");
  ASSERT_FALSE(items.empty()) << log << output();
  EXPECT_EQ(zerlotest::differencesFromTable(items, 3, false, false), "");
  EXPECT_EQ(items.count("Simulation>Simulation ein"), 1u) << "the switch reads Simulation ein again";
  EXPECT_NE(log.find("note ---closed\n"), std::string::npos) << log;
}

// The value sheet left alone (its simulation sheet closed) has no
// simulation to switch: Simulation ein is disabled there, as a command
// that would do nothing; with a simulation sheet open again it switches.
TEST_F(SheetStates, TheValueSheetAloneOffersNoSimulationSwitch) {
  startWithSample();
  EXPECT_EQ(run("wait 1000\nkey F8\nwait 300\nmenu \"View>Value Sheet\"\nwait 300\nmenu \"Window>1: $MAIN\"\n"
                "wait 300\nmenu \"Window>Close Window\"\nwait 300\nnote ---alone\nsheets\nmenustate\n"
                "key F8\nwait 300\nmenu \"Window>2: Values - SAMPLE.MDL\"\nwait 300\nnote ---beside\nsheets\nmenustate\n"
                "close\nbox 7\n",
                60000),
            0)
      << boxes() << output();
  const std::string log = boxes();
  const std::map<std::string, bool> alone = itemsAfter(log, "alone"), beside = itemsAfter(log, "beside");
  ASSERT_FALSE(alone.empty() || beside.empty()) << log << output();
  EXPECT_EQ(shown(alone, {"Simulation>Simulation ein"}), "Simulation>Simulation ein d\n") << log;
  EXPECT_EQ(zerlotest::differencesFromTable(alone, 12, false, false, false), "") << log;
  EXPECT_EQ(shown(beside, {"Simulation>Simulation ein"}), "Simulation>Simulation ein e\n") << log;
  EXPECT_EQ(zerlotest::differencesFromTable(beside, 12, false, false), "") << log;
}

// A block's parameter changed in its dialog on the simulation sheet (a
// press on the block opens it) is the project's: the value sheet beside
// shows the new value at once, and closing asks to save the change; the
// dialog cancelled changes nothing and closing asks nothing.
TEST_F(SheetStates, AParameterChangedOnTheSimulationSheetShowsAndIsOfferedForSaving) {
  startWithSample();
  const std::string open = "wait 1000\nkey F8\nwait 300\nmenu \"View>Value Sheet\"\nwait 300\n"
                           "menu \"Window>1: $MAIN\"\nwait 300\nmenu \"Window>Tile\"\nwait 300\n"
                           "menu \"Window>1: $MAIN\"\nwait 300\ndown 190 200\ndialog Wait\n";
  EXPECT_EQ(run(open + "fill \"Duration (s)\" 0.5\npress OK\nup 190 200\nwait 300\nnote ---changed\nvalues\n"
                       "note ---closing\nclose\nbox 7\n",
                60000),
            0)
      << boxes() << output();
  std::string log = boxes();
  const std::size_t changed = log.find("note ---changed\n");
  ASSERT_NE(changed, std::string::npos) << log;
  EXPECT_NE(log.find("value PL49  500", changed), std::string::npos) << log;
  EXPECT_NE(log.find("Should project changes be saved", log.find("note ---closing")), std::string::npos) << log;

  EXPECT_EQ(run(open + "press Cancel\nup 190 200\nwait 300\nnote ---closing\nclose\n", 60000), 0)
      << boxes() << output();
  log = boxes();
  const std::size_t closing = log.rfind("note ---closing");
  ASSERT_NE(closing, std::string::npos) << log;
  EXPECT_EQ(log.find("Should project changes be saved", closing), std::string::npos) << log;
}

} // namespace
