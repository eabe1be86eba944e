// A seeded random walk over what a user does with the sheets and the
// simulation: open and close the editing, simulation, parameter, trend and
// value sheets and a second window of the main program, switch between them by
// the Window menu, tile, cascade, minimise, restore and maximise, switch the
// simulation on and off and step it, start the software PLC (F5) and leave
// its online mode (F9), write and read the parameters (answering the
// question, and the refusal where no target is online). After every step the sheets open are
// those the walk expects, and every menu item the program state's table
// governs is enabled or disabled as the table's cell for the state of the
// sheet in front (and the running simulation) says.
//
// The suite runs a short walk (50 steps, seed 7: each kind of step is taken);
// ZERLO_SHEET_WALK_STEPS and ZERLO_SHEET_WALK_SEED choose a longer one and
// its seed.
#include "menutable.h"
#include "zerlo_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zerlotest::ZerloProcess;

int envNumber(const char* name, int fallback) {
  const char* v = std::getenv(name);
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : fallback;
}

// The program state of the sheet in front (no sheet: the project's own).
int stateOf(int frontKind, bool running, bool online) {
  if (frontKind < 0) return 2;
  if (online && (frontKind == 3 || frontKind == 4)) return 9;
  if (running && !online && (frontKind == 3 || frontKind == 5 || frontKind == 7)) return 11;
  static constexpr int kStates[] = {3, 3, 3, 5, 5, 10, 4, 12};
  return kStates[frontKind & 7];
}

// What the walk expects of the program: the sheets in the order they
// opened (their kinds), the one in front, and the simulation switch.
struct Model {
  std::vector<int> sheets{1};   // the project opens on its main program
  // Each sheet's entry of the open-window table: a sheet takes the first
  // free one, and the Window list numbers the used entries in table order.
  std::vector<int> entries{0};
  int front = 0;                // index into sheets, -1 for none
  bool running = false;
  bool online = false;   // started on the software PLC (F5), until F9

  int frontKind() const { return front >= 0 && front < int(sheets.size()) ? sheets[std::size_t(front)] : -1; }
  int state() const { return stateOf(frontKind(), running, online); }
  int find(int kind) const {
    for (std::size_t i = 0; i < sheets.size(); ++i)
      if (sheets[i] == kind) return int(i);
    return -1;
  }
  bool has(int kind) const { return find(kind) >= 0; }
  void closeKinds(std::initializer_list<int> kinds) {
    std::vector<int> left, leftEntries;
    for (std::size_t i = 0; i < sheets.size(); ++i)
      if (std::find(kinds.begin(), kinds.end(), sheets[i]) == kinds.end()) {
        left.push_back(sheets[i]);
        leftEntries.push_back(entries[i]);
      }
    sheets = left;
    entries = leftEntries;
  }
  void close(int index) {
    sheets.erase(sheets.begin() + index);
    entries.erase(entries.begin() + index);
  }
  void open(int kind) {
    int entry = 0;
    while (std::find(entries.begin(), entries.end(), entry) != entries.end()) ++entry;
    sheets.push_back(kind);
    entries.push_back(entry);
    front = int(sheets.size()) - 1;
  }
  // The number of the sheet's item in the Window list (from 0).
  int listed(int index) const {
    int n = 0;
    for (int e : entries) n += e < entries[std::size_t(index)];
    return n;
  }
  // Whether the menu item is enabled in the model's state (the table's cell).
  bool enabled(const std::string& label) const {
    for (const zerlotest::Row& r : zerlotest::kRows)
      if (label == r.label) {
        const auto want = zerlotest::expectedEnabled(r, state(), online, running, has(3));
        return want && *want;
      }
    return false;
  }
};

// One step of the walk: its UI-script lines, and what it is, for the report.
struct Step {
  std::string script, what;
  bool frontKnown = true;   // the walk knows which sheet is in front after it
};

std::string menu(const std::string& label) { return "menu \"" + label + "\"\nwait 150\n"; }

// The next step the walk takes, chosen among those the menus offer now;
// the model follows it.
Step nextStep(Model& m, std::mt19937& rng) {
  std::vector<std::pair<std::string, int>> choices;   // label or action, weight
  auto offer = [&](const std::string& what, int weight, bool ok) {
    if (ok) choices.push_back({what, weight});
  };
  offer("View>Main Program in New Window", 2, m.enabled("View>Main Program in New Window"));
  offer("View>Main Program", 2, m.enabled("View>Main Program"));
  offer("View>Simulation Sheet", 4, m.enabled("View>Simulation Sheet") && !m.has(3));
  // Each choice opens a further parameter sheet: a few at most.
  offer("View>Parameter Sheet", 2, m.enabled("View>Parameter Sheet") && m.sheets.size() < 6);
  offer("View>Trend Sheet", 3, m.enabled("View>Trend Sheet"));
  offer("View>Value Sheet", 3, m.enabled("View>Value Sheet"));
  offer("Window>Close Window", 3, m.enabled("Window>Close Window") && m.front >= 0);
  offer("Window>Close All Windows", 1, m.enabled("Window>Close All Windows"));
  offer("Window>Tile", 1, m.enabled("Window>Tile"));
  offer("Window>Cascade", 1, m.enabled("Window>Cascade"));
  offer("window", 4, m.sheets.size() > 1);
  offer("minimise", 1, m.front >= 0);
  offer("restore", 1, m.front >= 0);
  offer("maximise", 1, m.front >= 0);
  // The switch acts where a simulation is to be had: on the simulation and
  // trend sheets, and on the value sheet beside a simulation sheet (while
  // online it is the online display's, which F9 ends).
  offer("Simulation>Simulation ", 4,
        m.enabled("Simulation>Simulation ") && m.state() != 3 && !m.online && (m.frontKind() != 7 || m.has(3)));
  offer("Simulation>Start from Time Zero", 2, m.enabled("Simulation>Start from Time Zero"));
  offer("Simulation>Next Step", 3, m.enabled("Simulation>Next Step"));
  // The software PLC: started (compiled, downloaded, online) and left.
  offer("Target>Start: Compile, Download, Go Online", 1,
        m.enabled("Target>Start: Compile, Download, Go Online") && !m.running);
  offer("Target>Online Mode", 3, m.online && m.enabled("Target>Online Mode"));
  // The parameters to and from the target: asked first, refused without one.
  offer("Target>Write Parameters to Target", 2, m.enabled("Target>Write Parameters to Target"));
  offer("Target>Read Parameters from Target", 2, m.enabled("Target>Read Parameters from Target"));
  int total = 0;
  for (const auto& c : choices) total += c.second;
  int pick = std::uniform_int_distribution<int>(0, total - 1)(rng);
  std::string what;
  for (const auto& c : choices) {
    if (pick < c.second) {
      what = c.first;
      break;
    }
    pick -= c.second;
  }
  Step s{"", what};
  // The n-th entry of the Window list (the sheets in the order they opened).
  auto activate = [&](int index) {
    m.front = index;
    return "cmd " + std::to_string(400 + m.listed(index)) + "\nwait 150\n";
  };
  if (what == "View>Main Program in New Window") {
    s.script = menu(what);
    m.closeKinds({3, 4, 5, 7});
    m.open(0);
  } else if (what == "View>Main Program") {
    s.script = menu(what);
    int at = -1;
    for (std::size_t i = 0; i < m.sheets.size() && at < 0; ++i)
      if (m.sheets[i] <= 2) at = int(i);
    if (at >= 0) {
      m.front = at;
    } else {
      m.closeKinds({3, 4, 5, 7});
      m.open(1);
    }
  } else if (what == "View>Simulation Sheet") {
    s.script = menu(what);
    m.closeKinds({0, 1, 2, 6});
    m.open(3);
  } else if (what == "View>Parameter Sheet") {
    s.script = menu(what);
    m.closeKinds({0, 1, 2, 6});
    m.open(4);
  } else if (what == "Target>Write Parameters to Target" || what == "Target>Read Parameters from Target") {
    // The question answered Yes; without the software PLC online the
    // refusal answered OK.
    s.script = "menu \"" + what + "\"\nbox 6\n" + (m.online ? "" : "box 1\n") + "wait 300\n";
  } else if (what == "View>Trend Sheet" || what == "View>Value Sheet") {
    s.script = menu(what);
    const int kind = what == "View>Trend Sheet" ? 5 : 7;
    if (m.has(kind)) m.front = m.find(kind);
    else m.open(kind);
  } else if (what == "Window>Close Window") {
    // The sheet in front closes; the one the window system brings to the
    // front is then chosen from the Window list, as a user picks it.
    m.close(m.front);
    m.front = m.sheets.empty() ? -1 : 0;
    s.script = menu(what);
    s.frontKnown = false;
    if (!m.sheets.empty()) {
      const int index = std::uniform_int_distribution<int>(0, int(m.sheets.size()) - 1)(rng);
      s.script += "note ---between\nsheets\nmenustate\n" + activate(index);
      s.frontKnown = true;
    }
  } else if (what == "Window>Close All Windows") {
    s.script = menu(what);
    m.sheets.clear();
    m.entries.clear();
    m.front = -1;
  } else if (what == "Window>Tile" || what == "Window>Cascade") {
    s.script = menu(what);
  } else if (what == "window") {
    const int index = std::uniform_int_distribution<int>(0, int(m.sheets.size()) - 1)(rng);
    s.what = "Window>" + std::to_string(m.listed(index) + 1);
    s.script = activate(index);
  } else if (what == "minimise" || what == "restore" || what == "maximise") {
    s.what = "the sheet's " + what + " button";
    s.script = "sheet " + what + "\nwait 150\n";
    // A minimised sheet is chosen again from the Window list.
    if (what == "minimise") s.script += "note ---between\nsheets\nmenustate\n" + activate(m.front);
  } else if (what == "Target>Start: Compile, Download, Go Online") {
    // On the simulation sheet, opened first when there is none.
    s.script = "menu \"" + what + "\"\nwait 2000\n";
    if (!m.has(3)) {
      m.closeKinds({0, 1, 2, 6});
      m.open(3);
    }
    m.front = m.find(3);
    m.online = true;
  } else if (what == "Target>Online Mode") {
    s.script = menu(what);
    m.online = false;
  } else if (what == "Simulation>Simulation ") {
    s.what = what + (m.running ? "aus" : "ein");
    s.script = menu(s.what);
    m.running = !m.running;
  } else {
    s.script = menu(what);
  }
  return s;
}

struct ReadBack {
  std::vector<int> kinds;
  int frontKind = -1;
  std::map<std::string, bool> items;
};

// The read-back after the note: the sheets' lines, then the menus'.
ReadBack readBack(const std::string& log, std::size_t at) {
  ReadBack r;
  std::istringstream in(log.substr(log.find('\n', at) + 1));
  std::string line, menus;
  while (std::getline(in, line)) {
    if (line.rfind("sheet [", 0) == 0) {
      const std::size_t k = line.find("] kind ");
      if (k == std::string::npos) continue;
      const int kind = std::atoi(line.c_str() + k + 7);
      r.kinds.push_back(kind);
      if (line.size() > 6 && line.compare(line.size() - 6, 6, " front") == 0) r.frontKind = kind;
    } else if (line.rfind("state ", 0) == 0) {
      menus += line + "\n";
    } else if (!menus.empty() || line.rfind("note ", 0) == 0) {
      break;
    }
  }
  r.items = zerlotest::readBackItems(menus);
  return r;
}

class SheetWalk : public ZerloProcess {};

TEST_F(SheetWalk, EveryStepLeavesTheSheetsAndTheMenusOfTheProgramsState) {
  const int steps = envNumber("ZERLO_SHEET_WALK_STEPS", 50);
  const int seed = envNumber("ZERLO_SHEET_WALK_SEED", 7);
  makeProgramDir();
  placeFolders();
  const fs::path project = base / "PROJECT" / "SAMPLE.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  arguments = {project.string()};

  std::mt19937 rng{static_cast<unsigned>(seed)};
  Model m;
  std::vector<Step> walk;
  std::vector<Model> expected;
  std::string script = "wait 1000\nnote ---walk0\nsheets\nmenustate\n";
  expected.push_back(m);
  walk.push_back({"", "the project opened"});
  for (int n = 1; n <= steps; ++n) {
    Step s = nextStep(m, rng);
    script += s.script + "note ---walk" + std::to_string(n) + "\nsheets\nmenustate\n";
    walk.push_back(s);
    expected.push_back(m);
  }
  // The end: the simulation off, the program closed.
  if (m.online) script += menu("Target>Online Mode");
  if (m.running) script += menu("Simulation>Simulation aus");
  script += "close\nbox 7\n";
  const int deadline = 60000 + steps * 3000;
  EXPECT_EQ(run(script, deadline), 0) << boxes() << output();
  const std::string log = boxes();

  int clean = 0;
  std::string fault, trace;
  for (int n = 0; n <= steps && fault.empty(); ++n) {
    trace += std::to_string(n) + ": " + walk[std::size_t(n)].what + "\n";
    const std::size_t at = log.find("note ---walk" + std::to_string(n) + "\n");
    if (at == std::string::npos) {
      fault = "step " + std::to_string(n) + " (" + walk[std::size_t(n)].what + ") was not reached";
      break;
    }
    const ReadBack r = readBack(log, at);
    const Model& e = expected[std::size_t(n)];
    std::string differ;
    if (r.kinds != e.sheets) {
      auto list = [](const std::vector<int>& v) {
        std::string out;
        for (int k : v) out += " " + std::to_string(k);
        return out.empty() ? std::string(" none") : out;
      };
      differ += "the sheets' kinds are" + list(r.kinds) + ", the walk expects" + list(e.sheets) + "\n";
    }
    if (walk[std::size_t(n)].frontKnown && r.frontKind != e.frontKind())
      differ += "the sheet in front is of kind " + std::to_string(r.frontKind) + ", the walk expects " +
                std::to_string(e.frontKind()) + "\n";
    if (r.items.empty()) differ += "the menus were not read back\n";
    else
      differ += zerlotest::differencesFromTable(r.items, stateOf(r.frontKind, e.running, e.online), e.online, e.running,
                                                e.has(3));
    if (!differ.empty())
      fault = "step " + std::to_string(n) + " (" + walk[std::size_t(n)].what + "), seed " + std::to_string(seed) +
              ":\n" + differ;
    else ++clean;
  }
  std::printf("[ walk ] seed %d: %d of %d steps ran clean\n", seed, clean, steps + 1);
  // How often each kind of step was taken.
  std::map<std::string, int> taken;
  for (const Step& s : walk) ++taken[s.what.rfind("Window>", 0) == 0 && s.what.size() < 10 ? "Window>N" : s.what];
  for (const auto& [what, count] : taken) std::printf("[ walk ]   %3d x %s\n", count, what.c_str());
  EXPECT_EQ(fault, "") << "--- the walk:\n" << trace;
}

} // namespace
