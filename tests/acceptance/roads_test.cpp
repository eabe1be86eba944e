// The roads by which a user puts a thing on the sheet, driven as a user
// drives them (Insert Block and a click, a drag from the insert box, Ctrl+
// click, Ctrl+C, Ctrl+V and a click, the Connect tool): a port of each kind,
// a subprogram call, a built-in gate with inputs added, a text and a branch
// come out of every road with the same records in the saved project (mdltool
// dump), but for their place and their numbers.
#include "zerlo_process.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using zerlotest::scriptWord;
using zerlotest::ZerloProcess;

struct DumpGate {
  int number = 0;
  std::string head;                  // the gate line without its number, place and marks
  std::vector<std::string> lines;    // its pin and extra lines
};

// The gates of one logic of a dump, in file order.
std::vector<DumpGate> gatesOf(const std::string& dump, const std::string& logic) {
  std::vector<DumpGate> out;
  const std::size_t at = dump.find("  logic \"" + logic + "\"");
  if (at == std::string::npos) return out;
  std::istringstream in(dump.substr(at));
  std::string line;
  std::getline(in, line);
  static const std::regex gate(R"(^    gate (\d+) (kind \d+) at -?\d+,-?\d+ (.*) sel \d+ \d+ (.*)$)");
  while (std::getline(in, line)) {
    if (line.rfind("  logic ", 0) == 0 || line.rfind("module ", 0) == 0) break;
    std::smatch m;
    if (std::regex_match(line, m, gate)) {
      out.push_back({std::stoi(m[1]), m[2].str() + " " + m[3].str() + " " + m[4].str(), {}});
    } else if (line.rfind("      ", 0) == 0 && !out.empty()) {
      // A call's instance lines (its values, nested) are no part of the gate.
      const std::string l = line.substr(line.find_first_not_of(' '));
      if (l.rfind("instance ", 0) != 0) out.back().lines.push_back(line.substr(6));
    }
  }
  return out;
}

// A gate's record but for place and numbers: the gates its pins name are
// written by their heads, a wire by whether it runs axis-parallel; a port's
// name (its first 17 bytes, each road gives its own) is left out.
std::string record(const DumpGate& g, const std::vector<DumpGate>& all, bool port) {
  auto headOf = [&](int number) {
    for (const DumpGate& o : all)
      if (o.number == number) return "[" + o.head + "]";
    return std::string("[?]");
  };
  static const std::regex from(R"(from gate (\d+)#\d+ pin (\d+))");
  static const std::regex branch(R"(branch of (\d+))");
  std::string r = g.head;
  for (std::string l : g.lines) {
    std::smatch m;
    if (std::regex_search(l, m, from)) l = l.substr(0, std::size_t(m.position(0))) + "from " + headOf(std::stoi(m[1])) +
                                           " pin " + m[2].str() + l.substr(std::size_t(m.position(0) + m.length(0)));
    if (std::regex_search(l, m, branch))
      l = l.substr(0, std::size_t(m.position(0))) + "branch of " + headOf(std::stoi(m[1])) +
          l.substr(std::size_t(m.position(0) + m.length(0)));
    if (const std::size_t w = l.find(" wire "); w != std::string::npos) {
      std::istringstream pts(l.substr(w + 6));
      std::vector<std::pair<int, int>> p;
      for (std::string xy; pts >> xy;) p.emplace_back(std::stoi(xy), std::stoi(xy.substr(xy.find(',') + 1)));
      bool straight = p.size() >= 2;
      for (std::size_t i = 1; i < p.size(); ++i)
        straight = straight && (p[i].first == p[i - 1].first || p[i].second == p[i - 1].second);
      l = l.substr(0, w) + (straight ? " wire axis-parallel" : " wire slanted");
    }
    if (port && l.rfind("extra ", 0) == 0 && l.size() >= 6 + 34) l = "extra <name>" + l.substr(6 + 34);
    r += "\n" + l;
  }
  return r;
}

class Roads : public ZerloProcess {
protected:
  void SetUp() override {
    ZerloProcess::SetUp();
    makeProgramDir();
    placeFolders();
  }
};

// Each case is one session on a copy of the sample: the thing placed by
// every road it has, the project saved; the records of the gates of that
// kind the session made (in the logic named) must all be one.
TEST_F(Roads, EveryRoadGivesTheSameRecords) {
  // A new subprogram SUBA with its two ports placed by Insert Block (an
  // input "I1", an output "O1"), then the main program again.
  const std::string suba =
      "key F7\ndialog Subprogram\nfill \"#1080\" SUBA\npress OK\nwait 200\nbutton Select\n"
      "menu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfill Auswahl Input\npress OK\n"
      "dialog SubIn\nfill \"#1080\" I1\npress OK\nmove 100 100\nclick 100 100\n"
      "menu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfill Auswahl Output\npress OK\n"
      "dialog SubOut\nfill \"#1080\" O1\npress OK\nmove 400 100\nclick 400 100\n";
  // Ctrl+click on the thing, Ctrl+C, Ctrl+V, a click where it goes, and a
  // click on free sheet that ends the selection.
  auto copyPaste = [](int x, int y, int toX, int toY) {
    return "click " + std::to_string(x) + " " + std::to_string(y) + " ctrl\nkey Ctrl+C\nkey Ctrl+V\nmove " +
           std::to_string(toX) + " " + std::to_string(toY) + "\nclick " + std::to_string(toX) + " " +
           std::to_string(toY) + "\nclick 380 470\nwait 100\n";
  };
  struct Case {
    const char* what;
    const char* logic;
    std::string steps;
    std::string kind;     // the gates compared: their head begins so
    std::size_t roads;    // how many of them the steps make
    bool port;
  };
  const std::vector<Case> cases = {
      {"a port in (Insert Block, SubIn, paste)", "SUBA",
       suba + "drag SubIn 100 200\nwait 100\n" + copyPaste(100, 100, 100, 300), "kind 44 ", 3, true},
      {"a port out (Insert Block, SubOut, paste)", "SUBA",
       suba + "drag SubOut 400 200\nwait 100\n" + copyPaste(400, 100, 400, 300), "kind 45 ", 3, true},
      {"a call (Insert Block, the Subprograms page, paste)", "$MAIN",
       suba + "key F6\nwait 200\nbutton Select\nmenu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\n"
              "choose Bibliothek Projekt\nchoose Baustein SUBA\npress OK\nmove 400 40\nclick 400 40\n"
              "drag SUBA 400 140\nwait 100\n" + copyPaste(420, 60, 400, 240),
       "kind 0 ", 3, false},
      {"an And of 3 inputs (Insert Block, paste)", "$MAIN",
       "button Select\nmenu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfill Auswahl And\npress OK\n"
       "prompt 3\nmove 450 50\nclick 450 50\n" + copyPaste(460, 60, 450, 200),
       "kind 1 ", 2, false},
      {"a text (Insert Block, ABC, paste)", "$MAIN",
       "button Select\nmenu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfill Auswahl Text\npress OK\n"
       "move 402 63\nclick 402 63\ndialog Text\nfill \"#1023\" Motor\npress OK\nwait 100\n"
       "drag Text 400 160\ndialog Text\nfill \"#1023\" Motor\npress OK\nwait 100\n" + copyPaste(405, 65, 400, 260),
       "kind 66 ", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path project = base / "PROJECT" / "ROADS.MDL";
    fs::copy_file(ZERLO_SAMPLE_PROJECT, project, fs::copy_options::overwrite_existing);
    fs::remove(base / "boxes.log");
    const std::string script = "open " + scriptWord(project.string()) + "\nwait 200\n" + c.steps +
                               "menu \"File>Save Project\"\nwait 200\nclose\n";
    ASSERT_EQ(run(script, 90000), 0) << boxes() << output();
    const std::string dump = mdltoolDump(project);
    const std::vector<DumpGate> all = gatesOf(dump, c.logic);
    std::vector<std::string> records;
    for (const DumpGate& g : all)
      if (g.head.rfind(c.kind, 0) == 0) records.push_back(record(g, all, c.port));
    ASSERT_EQ(records.size(), c.roads) << dump.substr(0, 6000);
    for (std::size_t i = 1; i < records.size(); ++i) EXPECT_EQ(records[i], records[0]) << "road " << i + 1;
  }
}

// A branch drawn with the Connect tool (from the START->ASSIGN wire to
// WAIT's left input), then START, ASSIGN and WAIT copied and pasted: the
// pasted WAIT's input is a branch of the pasted ASSIGN's wire, fed by the
// pasted START, and runs axis-parallel into the net, as the drawn one does.
TEST_F(Roads, APastedBranchIsTheBranchDrawn) {
  const fs::path project = base / "PROJECT" / "BRANCH.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project, fs::copy_options::overwrite_existing);
  const std::string script = "open " + scriptWord(project.string()) +
                             "\nwait 200\nkey 4\nclick 190 75\nclick 160 200\nwait 100\nkey 1\n"
                             "click 175 45 ctrl\nclick 175 95 ctrl\nclick 175 195 ctrl\nkey Ctrl+C\nkey Ctrl+V\n"
                             "move 450 100\nclick 450 100\nclick 380 470\nwait 100\n"
                             "menu \"File>Save Project\"\nwait 200\nclose\n";
  ASSERT_EQ(run(script, 60000), 0) << boxes() << output();
  const std::string dump = mdltoolDump(project);
  const std::vector<DumpGate> all = gatesOf(dump, "$MAIN");
  // The branch input's line, the gates it names by their types (the
  // sample's own gates were written by the sample's maker, not placed by a
  // road, so their heads are not compared).
  static const std::regex head(R"(\[kind [^\]]* type ("[^"]*"/"[^"]*")\])");
  std::vector<std::string> branches;
  for (const DumpGate& g : all)
    if (g.head.find("\"WAITV3\"") != std::string::npos) {
      std::istringstream r(record(g, all, false));
      for (std::string l; std::getline(r, l);)
        if (l.find("branch of") != std::string::npos) branches.push_back(std::regex_replace(l, head, "$1"));
    }
  ASSERT_EQ(branches.size(), 2u) << "the drawn branch and the pasted one\n" << dump.substr(0, 8000);
  EXPECT_EQ(branches[1], branches[0]);
  EXPECT_EQ(branches[0], "in 2 type 24 flags 0 from \"ZRLFB02\"/\"STARTV3\" pin 1 branch of \"ZRLFB02\"/\"ASSIGNV3\" "
                         "wire axis-parallel");
}

// Replace Mode (key 3): the insert box's WAIT dropped on the sample's
// ASSIGN asks its duration; Cancel or Esc there keeps ASSIGN as it was (its
// wiring too) and places no WAIT; OK puts the WAIT in ASSIGN's place and
// wiring (a wire whose ends did not move keeps its route). Outside Replace
// Mode a WAIT whose dialog is cancelled is not placed.
TEST_F(Roads, CancelInTheDialogOfADroppedBlockPlacesNothing) {
  struct Case { const char* what; const char* steps; int waits; bool assign; };
  const Case cases[] = {
      {"Replace, Cancel", "key 3\nwait 100\ndrag Wait 175 95\ndialog Wait\npress Cancel\nwait 100\n", 1, true},
      {"Replace, Esc", "key 3\nwait 100\ndrag Wait 175 95\ndialog Wait\nkey Escape\nwait 100\n", 1, true},
      {"Replace, OK", "key 3\nwait 100\ndrag Wait 175 95\ndialog Wait\nfill \"Duration (s)\" 1.5\npress OK\nwait 100\n",
       2, false},
      {"drop, Cancel", "key 1\nwait 100\ndrag Wait 450 100\ndialog Wait\npress Cancel\nwait 100\n", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path project = base / "PROJECT" / "REPLACE.MDL";
    fs::copy_file(ZERLO_SAMPLE_PROJECT, project, fs::copy_options::overwrite_existing);
    fs::remove(base / "boxes.log");
    ASSERT_EQ(run("open " + scriptWord(project.string()) + "\nwait 200\n" + c.steps +
                      "menu \"File>Save Project\"\nwait 200\nclose\n",
                  60000),
              0)
        << boxes() << output();
    const std::string dump = mdltoolDump(project);
    const std::vector<DumpGate> all = gatesOf(dump, "$MAIN");
    std::smatch m;
    int waits = 0, assigns = 0;
    for (const DumpGate& g : all) {
      waits += g.head.find("\"WAITV3\"") != std::string::npos;
      assigns += g.head.find("\"ASSIGNV3\"") != std::string::npos;
    }
    EXPECT_EQ(waits, c.waits) << dump.substr(0, 6000);
    EXPECT_EQ(assigns, c.assign ? 1 : 0);
    // What stands at ASSIGN's place feeds the first OUTPUT (gate 3) as ASSIGN did.
    std::string feeding;
    for (const DumpGate& g : all)
      if (g.number == 3 && !g.lines.empty() && std::regex_search(g.lines[0], m, std::regex(R"(from gate (\d+)#)")))
        for (const DumpGate& o : all)
          if (o.number == std::stoi(m[1])) feeding = o.head;
    EXPECT_NE(feeding.find(c.assign ? "\"ASSIGNV3\"" : "\"WAITV3\""), std::string::npos) << feeding;
    // Its loop back from COMPARE keeps its route: that wire's ends did not move.
    EXPECT_NE(dump.find("from gate 7#"), std::string::npos);
    EXPECT_NE(dump.find("pin 2 wire 220,350 230,350 230,390 90,390 90,100 160,100"), std::string::npos)
        << dump.substr(0, 6000);
  }
}

// A port placed by Insert Block in a subprogram that is called rebuilds the
// call with the new pin (the click 2 units above the grid line the port
// lands on, as a user clicks): the saved call has as many pins as the
// subprogram has ports.
TEST_F(Roads, APortPlacedByInsertBlockRebuildsTheCall) {
  const fs::path project = base / "PROJECT" / "PORTS.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project, fs::copy_options::overwrite_existing);
  auto port = [](const char* which, const char* name, int x, int y) {
    return std::string("menu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nchoose Bibliothek Standard\nfill Auswahl ") + which +
           "\npress OK\ndialog *\nfill \"#1080\" " + name + "\npress OK\nmove " + std::to_string(x) + " " +
           std::to_string(y) + "\nclick " + std::to_string(x) + " " + std::to_string(y) + "\nwait 100\n";
  };
  const std::string script =
      "open " + scriptWord(project.string()) +
      "\nwait 200\nkey F7\ndialog Subprogram\nfill \"#1080\" SUBA\npress OK\nwait 200\nbutton Select\n" +
      port("Input", "X", 300, 150) +
      "key F6\nwait 200\nmenu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nchoose Bibliothek Projekt\n"
      "choose Baustein SUBA\npress OK\nmove 450 100\nclick 450 100\nwait 100\n"
      "menu \"Window>2: SUBA\"\nwait 200\n" + port("Input", "Y", 300, 253) + port("Output", "Z", 500, 253) +
      "menu \"File>Save Project\"\nwait 200\nclose\n";
  ASSERT_EQ(run(script, 60000), 0) << boxes() << output();
  const std::string dump = mdltoolDump(project);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(dump, m, std::regex(R"(logic "SUBA" .* ports (\d+)/(\d+))"))) << dump.substr(0, 4000);
  const std::string ports = m[1].str() + "/" + m[2].str();
  // "Input" is an input of the calls (an Input gate), "Output" an output.
  EXPECT_EQ(ports, "2/1");
  const std::vector<DumpGate> main = gatesOf(dump, "$MAIN");
  int calls = 0;
  for (const DumpGate& g : main)
    if (g.head.rfind("kind 0 ", 0) == 0) {
      ++calls;
      // counts in/out/extra/state: the pins of the call.
      EXPECT_TRUE(std::regex_search(g.head, m, std::regex(R"(counts (\d+)/(\d+)/)"))) << g.head;
      EXPECT_EQ(m[1].str() + "/" + m[2].str(), ports) << "the call's pins follow the ports\n" << g.head;
    }
  EXPECT_EQ(calls, 1);
}

} // namespace
