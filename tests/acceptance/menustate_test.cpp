// Acceptance test of the program state's menu table: in each state a user
// reaches (no project, project without a sheet, editing, simulation sheet,
// simulation running, trend sheet, value sheet, online) every menu item the
// table governs is enabled or disabled as the table says, read back from the
// menus by their labels.
#include "menutable.h"
#include "zerlo_process.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using zerlotest::kOnline;
using zerlotest::openByFileSelector;
using zerlotest::ZerloProcess;

// A program folder with the block libraries beside it, and the sample
// project of that name in its project folder.
class MenuStates : public ZerloProcess {
protected:
  fs::path sample(const std::string& name) {
    makeProgramDir();
    placeFolders();
    const fs::path project = base / "PROJECT" / name;
    fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
    return project;
  }
};

// The face editor of a new subprogram FACE1 (a copy of one of the sample's).
const std::string kFaceEditor =
    "menu \"Options>Copy Subprogram...\"\ndialog \"Copy Subprogram\"\nfill \"#1083\" FACE1\npress OK\nwait 300\n"
    "menu \"Options>Design Subprogram Face...\"\ndialog \"Subprogram Design\"\nchoose \"#1081\" FACE1\npress OK\n"
    "wait 300\n";

// The read-back of the menus after the note "---stateN".
std::map<std::string, bool> itemsOfState(const std::string& log, int state) {
  const std::string note = "note ---state" + std::to_string(state) + "\n";
  const std::size_t at = log.find(note);
  if (at == std::string::npos) return {};
  return zerlotest::readBackItems(log.substr(at + note.size()));
}

TEST_F(MenuStates, EveryMenuItemFollowsTheProgramStatesTable) {
  const fs::path project = sample("STATES.MDL");
  // Each state as a user reaches it, its menus read back under a note.
  struct Step {
    int state;
    std::string how;
  };
  const std::vector<Step> steps = {
      {1, ""},
      {2, openByFileSelector(project) + "menu \"Window>Close All Windows\"\nwait 200\n"},
      {3, "menu \"View>Main Program\"\nwait 300\n"},
      {4, kFaceEditor},
      {5, "menu \"View>Simulation Sheet\"\nwait 300\n"},
      {12, "menu \"View>Value Sheet\"\nwait 300\n"},
      {10, "menu \"View>Simulation Sheet\"\nwait 300\nmenu \"View>Trend Sheet\"\nwait 300\n"},
      {11, "menu \"View>Simulation Sheet\"\nwait 300\nmenu \"Simulation>Simulation ein\"\nwait 300\n"},
      {9, "menu \"Simulation>Simulation aus\"\nwait 300\nmenu \"Target>Start: Compile, Download, Go Online\"\n" + kOnline},
  };
  std::string script;
  for (const Step& s : steps) script += s.how + "note ---state" + std::to_string(s.state) + "\nmenustate\n";
  script += "menu \"Target>Online Mode\"\nwait 300\nclose\nbox 7\n";
  EXPECT_EQ(run(script, 90000), 0) << boxes() << output();
  const std::string log = boxes();
  std::string differ;
  for (const Step& s : steps) {
    const std::map<std::string, bool> items = itemsOfState(log, s.state);
    ASSERT_FALSE(items.empty()) << "state " << s.state << " not read back\n" << log;
    differ += zerlotest::differencesFromTable(items, s.state, s.state == 9, s.state == 11);
  }
  EXPECT_EQ(differ, "") << log;
}

// The title and the menus' read-back between the notes "---NAME-before" and
// "---NAME-after", and after the second note.
std::pair<std::string, std::string> beforeAndAfter(const std::string& log, const std::string& name) {
  auto block = [&](const std::string& note) {
    std::string out;
    const std::size_t at = log.find("note ---" + name + "-" + note + "\n");
    if (at == std::string::npos) return out;
    std::istringstream in(log.substr(at));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && (line.rfind("state ", 0) == 0 || line.rfind("title ", 0) == 0)) out += line + "\n";
    return out;
  };
  return {block("before"), block("after")};
}

// The keys of the accelerator table whose menu items a state disables do
// nothing there: no box, no sheet opened or closed, no menu item or check
// mark changed (in the face editor and the running views the edit-mode keys
// 1..5 leave the mode, the clipboard keys leave the clipboard; while online
// F5, F8 and F10 start, open and save nothing).
TEST_F(MenuStates, KeysOfItemsTheStateDisablesDoNothingInEveryState) {
  const fs::path project = sample("KEYS.MDL");
  // The edit modes' keys, the clipboard's, Delete and Insert.
  const std::string edit = "1 2 3 4 5 Ctrl+A Ctrl+C Ctrl+Ins Ctrl+U Ctrl+V Shift+Ins Ctrl+X Ctrl+Del Del Ins F2";
  // The keys pressed in a state are those whose items the state disables.
  auto probe = [&](const std::string& name, const std::string& keys) {
    std::string s = "note ---" + name + "-before\ntitle\nmenustate\n";
    std::istringstream in(keys);
    for (std::string k; in >> k;) s += "key " + k + "\nwait 50\n";
    return s + "wait 200\nnote ---" + name + "-after\ntitle\nmenustate\n";
  };
  std::string script = probe("s1", edit + " F3 Shift+F4 F5 Shift+F5 F6 F7 F8 F9 F10");
  script += openByFileSelector(project) + "menu \"Window>Close All Windows\"\nwait 200\n";
  script += probe("s2", edit + " F3 Shift+F4 Shift+F5 F9");
  script += "menu \"View>Main Program\"\nwait 300\n" + kFaceEditor;
  script += probe("s4", edit);
  script += "menu \"View>Simulation Sheet\"\nwait 300\n";
  script += probe("s5", edit + " F3 F9");
  script += "menu \"View>Value Sheet\"\nwait 300\n";
  script += probe("s12", edit + " F3 F5 F9");
  script += "menu \"View>Simulation Sheet\"\nwait 300\nmenu \"View>Trend Sheet\"\nwait 300\n";
  script += probe("s10", edit + " F3 F5 F9 F10");
  script += "menu \"View>Simulation Sheet\"\nwait 300\nmenu \"Simulation>Simulation ein\"\nwait 300\n";
  script += probe("s11", edit + " F3 F5 F6 F7 F9 F10");
  script += "menu \"Simulation>Simulation aus\"\nwait 300\n"
            "menu \"Target>Start: Compile, Download, Go Online\"\n" + kOnline;
  script += probe("s9", edit + " F3 F5 F6 F7 F8 F10");
  script += "menu \"Target>Online Mode\"\nwait 300\nclose\nbox 7\n";
  EXPECT_EQ(run(script, 120000), 0) << boxes() << output();
  const std::string log = boxes();
  ASSERT_NE(log.find("online on: COMM ON answered 1"), std::string::npos) << log;
  for (const char* state : {"s1", "s2", "s4", "s5", "s12", "s10", "s11", "s9"}) {
    const auto [before, after] = beforeAndAfter(log, state);
    EXPECT_GT(before.size(), 1000u) << state << " not read back\n" << log;
    EXPECT_EQ(after, before) << state;
    // No box between the two read-backs.
    const std::size_t from = log.find(std::string("note ---") + state + "-before");
    const std::size_t to = log.find(std::string("note ---") + state + "-after");
    EXPECT_EQ(log.substr(from, to - from).find("\nbox "), std::string::npos) << state << "\n" << log;
  }
}
} // namespace

namespace {

// While online the online mode can be left with F9 whatever sheet is in
// front: the trend sheet and the value sheet, chosen from the Window list
// after Start, offer Target > Online Mode checked; F9 leaves the online mode,
// and the menus are then those of the sheet in front.
TEST_F(MenuStates, FNineLeavesTheOnlineModeOnTheTrendAndValueSheets) {
  const fs::path project = sample("OFFLINE.MDL");
  const std::string start = "menu \"Target>Start: Compile, Download, Go Online\"\n" + kOnline;
  // The Window list: 1 the simulation sheet, 2 the value sheet, 3 the trend sheet.
  const std::string script =
      openByFileSelector(project) + "menu \"View>Simulation Sheet\"\nwait 300\nmenu \"View>Value Sheet\"\nwait 300\n"
      "menu \"View>Trend Sheet\"\nwait 300\ncmd 400\nwait 200\n" + start +
      "cmd 402\nwait 200\nnote ---trend\nsheets\nmenustate\nkey F9\nwait 300\nnote ---trend-off\nsheets\nmenustate\n"
      "cmd 400\nwait 200\n" + start +
      "cmd 401\nwait 200\nnote ---value\nsheets\nmenustate\nkey F9\nwait 300\nnote ---value-off\nsheets\nmenustate\n"
      "close\nbox 7\n";
  EXPECT_EQ(run(script, 90000), 0) << boxes() << output();
  const std::string log = boxes();
  struct Seen { const char* note; int state; bool online; };
  for (const Seen& s : {Seen{"trend", 10, true}, Seen{"trend-off", 10, false}, Seen{"value", 12, true},
                        Seen{"value-off", 12, false}}) {
    const std::map<std::string, bool> items = zerlotest::itemsAfterNote(log, s.note);
    ASSERT_FALSE(items.empty()) << s.note << " not read back\n" << log;
    EXPECT_EQ(zerlotest::differencesFromTable(items, s.state, s.online, false), "") << s.note << "\n" << log;
    const auto online = zerlotest::findItem(items, "Target>Online Mode");
    ASSERT_NE(online, items.end()) << log;
    EXPECT_EQ(online->second, s.online) << s.note << "\n" << log;
  }
  // Online twice, by Start, and offline after each F9.
  std::size_t on = 0;
  for (std::size_t at = log.find("online on: COMM ON answered 1"); at != std::string::npos;
       at = log.find("online on: COMM ON answered 1", at + 1))
    ++on;
  EXPECT_EQ(on, 2u) << log;
  EXPECT_NE(log.find("state Target>Online Mode e c\n", log.find("note ---value\n")), std::string::npos) << log;
}

} // namespace
