#pragma once
// The program state's menu table as a user reads it: the items by their
// labels with their cell in each state, and what a running simulation or the
// online mode changes beside the table. One table for every test that reads
// the menus back.
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace zerlotest {

// The File, View, ... items the table governs, by label, with their row of
// the table (states 1..12; E enabled, D disabled, = as before, and the
// conditional cells: U enabled unless online, O enabled if online, C enabled
// while the target chain is online).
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
    // The simulation's steps: on its sheets while not online.
    {"Simulation>Start from Time Zero", "DDDDEEEEDDED"},
    {"Simulation>Next Step", "DDDDEEEEDDED"},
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


// The state a menu item of the row must show in the program state (1..12),
// online or not and with or without a running simulation; none for a cell
// that leaves the item as it was. The value sheet without a simulation sheet
// (simulationSheet false) has no simulation to switch.
inline std::optional<bool> expectedEnabled(const Row& r, int state, bool online, bool running,
                                           bool simulationSheet = true) {
  const char cell = r.cells[state - 1];
  if (cell == '=') return std::nullopt;
  bool want = cell == 'E' || (cell == 'U' && !online) || ((cell == 'O' || cell == 'C') && online) ||
              cell == 'M';   // the sheet opens in edit mode 1
  // While online or simulating the sheets' and the windows' commands are
  // off, the parameter transfers on.
  if ((online || running) && kOffWhileRunning.count(r.label)) want = false;
  if ((online || running) && kOnWhileRunning.count(r.label)) want = true;
  // The online mode can always be left while it is on, whatever sheet is in front.
  if (online && std::string(r.label) == "Target>Online Mode") want = true;
  if (state == 12 && !online && !simulationSheet && std::string(r.label) == "Simulation>Simulation ") want = false;
  return want;
}

// The menu items of a read-back ("state File>Exit e", "state View>Status Bar
// e c") from the text at its start to the first line of another kind.
inline std::map<std::string, bool> readBackItems(const std::string& text) {
  std::map<std::string, bool> items;
  std::istringstream in(text);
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

// The menus' read-back after the note "---NAME" (the sheets' lines before
// it passed over); empty when the note is not in the log.
inline std::map<std::string, bool> itemsAfterNote(const std::string& log, const std::string& name) {
  const std::string note = "note ---" + name + "\n";
  const std::size_t at = log.find(note);
  if (at == std::string::npos) return {};
  std::string rest = log.substr(at + note.size());
  while (rest.rfind("sheet ", 0) == 0) rest.erase(0, rest.find('\n') + 1);
  return readBackItems(rest);
}

// The item of a read-back by its label, or by the start of it (the
// simulation switch reads "ein" or "aus"); items.end() when none.
inline std::map<std::string, bool>::const_iterator findItem(const std::map<std::string, bool>& items,
                                                            const std::string& label) {
  auto it = items.find(label);
  if (it == items.end())
    for (auto i = items.begin(); i != items.end(); ++i)
      if (i->first.rfind(label, 0) == 0) it = i;
  return it;
}

// The items of the read-back whose state differs from the table's cell for
// the state: one line each ("" when all agree).
inline std::string differencesFromTable(const std::map<std::string, bool>& items, int state, bool online,
                                        bool running, bool simulationSheet = true) {
  std::string differ;
  for (const Row& r : kRows) {
    const std::optional<bool> want = expectedEnabled(r, state, online, running, simulationSheet);
    if (!want) continue;
    const auto it = findItem(items, r.label);
    if (it == items.end()) differ += std::string(r.label) + " not in the menus\n";
    else if (it->second != *want)
      differ += "state " + std::to_string(state) + ": " + r.label + (*want ? " disabled\n" : " enabled\n");
  }
  return differ;
}

} // namespace zerlotest
