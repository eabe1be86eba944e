// Acceptance test of the program state's menu table: in each state a user
// reaches (no project, project without a sheet, editing, simulation sheet,
// simulation running, trend sheet, value sheet, online) every menu item the
// table governs is enabled or disabled as the table says, read back from the
// menus by their labels.
#include "zerlo_process.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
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

// The File, View, ... items the table governs, by label, with their row of
// the table (states 1..12; E enabled, D disabled, = as before, and the
// conditional cells: U enabled unless online, O enabled if online).
struct Row {
  const char* label;
  const char* cells;
};
const Row kRows[] = {
    {"File>Open Project...", "EEEEEEEEDDDD"},
    {"File>Save Project", "DEEEEEEEDDDU"},
    {"File>Close Project", "DEEEEEEEDDDD"},
    {"File>Save Project As...", "DEEEEEEEDDDD"},
    {"File>Load Library into Project...", "DEDDDDDDDDDD"},
    {"File>Remove Module from Project...", "DEDDDDDDDDDD"},
    {"File>Print Worksheet", "DDEEEEEEDDDD"},
    {"File>Print Project...", "DEEEEEEEDDDD"},
    {"File>Exit", "EEEEEEEEEEEE"},
    {"File>New Project...", "EEEEEEEEDDDD"},
    {"View>Main Program in New Window", "DEEEEEEEDUDU"},
    {"View>Main Program", "DEEEEEEEDUDU"},
    {"View>Subprogram...", "DEEEEEEEDUDU"},
    {"View>Simulation Sheet", "DEEEEEEEDUDU"},
    {"View>Parameter Sheet", "DEEEEEEEDUDU"},
    {"View>Trend Sheet", "DDDDEEEEDUDU"},
    {"Window>Close Window", "DDEEEEEEDEDU"},
    {"Edit>Insert Block", "DDMDDDDDDDDD"},
    {"Edit>Delete Selection or Gate", "DDEDDDDDDDDD"},
    {"Window>Copy Window Picture", "DDEEEEEEEEED"},
    {"Edit>Select and Move Mode", "DDEDDDDDDDDD"},
    {"Edit>Delete Mode", "DDEDDDDDDDDD"},
    {"Edit>Replace Mode", "DDEDDDDDDDDD"},
    {"Edit>Connect Mode", "DDEDDDDDDDDD"},
    {"Edit>Disconnect Mode", "DDEDDDDDDDDD"},
    {"Options>Copy Subprogram...", "DEEEEEEEDDDD"},
    {"Options>Design Subprogram Face...", "DEEEEEEEDDDD"},
    {"Options>Delete Subprogram...", "DEDDDDDDDDDD"},
    {"Edit>Clear Gate Marks", "DDEEEEEEDDDD"},
    {"Options>Rename Subprogram...", "DEEEDDDDDDDU"},
    {"Simulation>Setup: Write Target Program", "DDDDEEEEDDDD"},
    {"Target>Start: Compile, Download, Go Online", "DEEEEEEEDDDD"},
    {"View>Value Sheet", "DDDDEEEEDDDD"},
    {"Target>Read Parameters from Target", "DDDDDDDDEDEO"},
    {"Target>Write Parameters to Target", "DDDDDDDDEDEO"},
    {"Target>Save Parameter List with Heading...", "DDDDEEEEDDDD"},
    {"Target>Save Plain Parameter List (.LPA)...", "DDDDEEEEDDDD"},
    {"Options>Worksheet Setup...", "DEEEEEEEDDDD"},
    {"View>I/O Labels", "DDEDEEEEDDDD"},
    {"View>Pointer Shows What Lies Under It", "DEEDDDDDDDDD"},
    {"Help>About Zerlo...", "EEEEEEEEEEEE"},
    {"Window>Cascade", "DDEEEEEEEEEE"},
    {"Window>Tile", "DDEEEEEEEEEE"},
    {"Window>Arrange Icons", "DDEEEEEEEEEE"},
    {"Window>Close All Windows", "DDEEEEEEEEDE"},
    {"Simulation>Back to Upper Level", "DDDDEEEEEDED"},
    {"Edit>Select All", "DDMDDDDDDDDD"},
    {"Edit>Trend Tool", "DDEDDDDD==DD"},
    {"Edit>Input Count Tool", "DDE=DDDD==DD"},
    {"Target>Online Mode", "DDDDDDDDECDD"},
    {"Simulation>Simulation ", "DD=DEEEEEEEE"},   // "ein" or "aus"
    // The languages and the interface settings are not for the online mode
    // (nor the languages for a running simulation); the interface diagnosis
    // always is, named the online diagnosis while online.
    {"Options>Language: English", "EEEEEEEEDEDE"},
    {"Options>Interface Settings...", "EEEEEEEEDEEE"},
    {"Options>Interface Diagnosis", "EEEEEEEE=EEE"},
    {"Options>Online Diagnosis", "========E==="},
};

const std::set<std::string> kOffWhileRunning = {
    "View>Main Program in New Window", "View>Main Program", "View>Subprogram...", "View>Parameter Sheet",
    "View>Trend Sheet", "Window>Close Window", "View>Value Sheet", "Window>Close All Windows"};
const std::set<std::string> kOnWhileRunning = {"Target>Read Parameters from Target",
                                               "Target>Write Parameters to Target"};

// The read-back lines of the menus after the note "---stateN".
std::map<std::string, bool> itemsOfState(const std::string& log, int state) {
  std::map<std::string, bool> items;
  const std::string note = "note ---state" + std::to_string(state) + "\n";
  std::size_t at = log.find(note);
  if (at == std::string::npos) return items;
  std::istringstream in(log.substr(at + note.size()));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("state ", 0) != 0) break;
    line.erase(0, 6);
    if (line.rfind("button ", 0) == 0) continue;
    if (line.size() > 2 && line.compare(line.size() - 2, 2, " c") == 0) line.resize(line.size() - 2);
    if (line.size() < 3) continue;
    items[line.substr(0, line.size() - 2)] = line.back() == 'e';
  }
  return items;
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
      {9, "menu \"Simulation>Simulation aus\"\nwait 300\nmenu \"Target>Start: Compile, Download, Go Online\"\n"
          "wait 2000\n"},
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
    const bool online = s.state == 9, running = online || s.state == 11;
    for (const Row& r : kRows) {
      const char cell = r.cells[s.state - 1];
      if (cell == '=') continue;
      bool want = cell == 'E' || (cell == 'U' && !online) || (cell == 'O' && online) ||
                  cell == 'M';   // the sheet opens in edit mode 1
      // While online or simulating the sheets' and the windows' commands
      // are off, the parameter transfers on.
      if (running && kOffWhileRunning.count(r.label)) want = false;
      if (running && kOnWhileRunning.count(r.label)) want = true;
      // The item by its label (the simulation switch by the start of it).
      auto it = items.find(r.label);
      if (it == items.end())
        for (auto i = items.begin(); i != items.end(); ++i)
          if (i->first.rfind(r.label, 0) == 0) it = i;
      if (it == items.end()) differ += std::string(r.label) + " not in the menus\n";
      else if (it->second != want)
        differ += "state " + std::to_string(s.state) + ": " + r.label + (want ? " disabled\n" : " enabled\n");
    }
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
            "menu \"Target>Start: Compile, Download, Go Online\"\nwait 2000\n";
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
