// Acceptance tests: the real Zerlo driven as a user drives it, through the
// labels of its menus, tool bar and insert box and the dialogs it shows. What
// a user would see is asserted: the box log, the menu state, the title, the
// pictures; saved projects are read back with mdltool.
#include "emptyproject.h"
#include "sheet_pictures.h"
#include "zerlo_process.h"

#include "model/document.h"
#include "model/editing.h"
#include "model/fake_services.h"
#include "model/memory.h"
#include "modelfiles/project.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <algorithm>
#include <cstdio>
#include <regex>

namespace {

namespace fs = std::filesystem;
using zerlotest::kDisplayDrawn;
using zerlotest::kSheetOffersSimulation;
using zerlotest::kSimulationOn;
using zerlotest::openByFileSelector;
using zerlotest::readAll;
using zerlotest::scriptWord;
using zerlotest::stepMarks;
using zerlotest::writeEmptyProject;
using zerlotest::ZerloProcess;

class Acceptance : public ZerloProcess {
protected:
  fs::path templateDir;

  void SetUp() override {
    ZerloProcess::SetUp();
    makeProgramDir();
    placeFolders();
    // The template list the program ships, or a small one of our own.
    templateDir = dir / "ENGLISH" / "TEMPLATE";
    if (!fs::exists(templateDir / "TEMPLATES.INI")) {
      fs::create_directories(templateDir / "EMPTY");
      std::ofstream(templateDir / "TEMPLATES.INI") << "[GENERAL]\nDEFAULT=1\n\n[1]\nDIR=EMPTY\nNAME=Empty project\n";
      ASSERT_TRUE(writeEmptyProject(templateDir / "EMPTY" / "EMPTY.MDL"));
    }
  }

  // A copy of the drawing of built-in gates the program ships as a template
  // (an oscillator at 150,100, an AND at 290,140, an OR, EXOR, a counter,
  // lamps and a number display), in a folder with a blank and other letters.
  fs::path gatesProject(const std::string& name) {
    const fs::path p = base / "Meine Projekte ü" / name;
    fs::create_directories(p.parent_path());
    fs::copy_file(templateDir / "GATES" / "GATES.MDL", p, fs::copy_options::overwrite_existing);
    return p;
  }

  // An empty project to draw in, in a folder with a blank and other letters.
  fs::path emptyProject(const std::string& name) {
    const fs::path p = base / "Meine Projekte ü" / name;
    fs::create_directories(p.parent_path());
    EXPECT_TRUE(writeEmptyProject(p));
    return p;
  }

  // `mdltool dump` of a project: its gate and wire lines, without the
  // project's own name (the block libraries are put beside it first).
  std::vector<std::string> drawn(const fs::path& project) {
    std::vector<std::string> lines;
    std::istringstream in(mdltoolDump(project));
    for (std::string l; std::getline(in, l);)
      if (l.rfind("    gate ", 0) == 0 || l.find(" from gate ") != std::string::npos) lines.push_back(l);
    return lines;
  }
};

// What a user does to draw a small flow and two gates: the Select tool (the
// insert box shows), START, OUTPUT, INPUT, WAIT and END dragged from the
// insert box one under the other (OUTPUT, INPUT and WAIT ask their
// parameters as they are placed: taken as offered), an AND and an OR gate inserted by name with
// two inputs each; then the Connect tool wires each flow block to the next
// (a click on the output pin, a click on the input pin) and AND to OR.
const char* const kDrawFlowAndGates = R"(prompt 2
prompt 2
button Select
drag Start 100 100
drag Output 100 200
dialog Output
press OK
drag Input 100 300
dialog Input
press OK
drag Wait 100 400
dialog Wait
press OK
drag End 100 500
menu "Edit>Insert Block"
dialog "Baustein auswählen"
fill Auswahl And
press OK
move 250 300
click 250 300
menu "Edit>Insert Block"
dialog "Baustein auswählen"
fill Auswahl Or
press OK
move 400 300
click 400 300
button Connect
click 100 123
click 100 177
click 100 223
click 100 277
click 100 323
click 100 377
click 100 423
click 100 477
click 283 315
click 397 308
button Select
)";

// What kDrawFlowAndGates leaves in the file: five flow blocks at their
// places, the two gates, four flow wires and the gate wire.
void expectFlowAndGates(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  int drawnGates = 0, wires = 0;
  for (const std::string& l : lines) {
    if (l.find(" from gate ") != std::string::npos) ++wires;
    else if (std::regex_search(l, std::regex(" kind (133|1|2) at "))) ++drawnGates;
  }
  EXPECT_EQ(drawnGates, 7) << all;
  EXPECT_EQ(wires, 5) << all;
  const char* blocks[][2] = {{"70,80", "STARTV3"}, {"70,180", "MOUTPUTV3"}, {"70,280", "BINPUTV3"},
                             {"70,380", "WAITV3"}, {"70,480", "ENDEV3"}};
  for (const auto& b : blocks)
    EXPECT_TRUE(std::regex_search(all, std::regex(std::string("kind 133 at ") + b[0] + " .*\"ZRLFB02\"/\"" + b[1] + "\"")))
        << b[1] << "\n" << all;
  EXPECT_TRUE(std::regex_search(all, std::regex("kind 1 at 250,300 counts 2/1"))) << all;
  EXPECT_TRUE(std::regex_search(all, std::regex("kind 2 at 400,300 counts 2/1"))) << all;
  EXPECT_NE(all.find("wire 100,120 100,180"), std::string::npos) << all;
  EXPECT_NE(all.find("wire 100,420 100,480"), std::string::npos) << all;
}

// A picture's dark pixels in the worksheet's part (below the bars).
int darkPixels(const std::string& png) {
  QImage img(QString::fromStdString(png));
  int dark = 0;
  for (int y = img.height() / 10; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 80) ++dark;
  return dark;
}

// The first day's road: File > New Project from the template list (a name
// and a folder with a blank and other letters); in THAT project START,
// OUTPUT, INPUT, WAIT and END from the insert box and an AND and an OR gate,
// wired; OUTPUT, INPUT and WAIT set in their parameter dialogs (a right press
// on each); saved, closed, opened again. The file holds the drawing and the
// parameters (mdltool dump), and the dialogs show them again.
TEST_F(Acceptance, NewProjectDrawnSetSavedAndOpenedAgain) {
  const fs::path folder = base / "Neue Projekte ü";
  const fs::path project = folder / "FIRST.MDL";
  const std::string parameters = "click 100 190 right\ndialog Output\nfill Output M5\npress OK\nwait 100\n"
                                 "click 100 290 right\ndialog Input\nfill Input E3\npress OK\nwait 100\n"
                                 "click 100 390 right\ndialog Wait\nfill \"Duration (s)\" 2.5\npress OK\nwait 100\n";
  const std::string script = "menu \"File>New Project...\"\ndialog \"New Project\"\n"
                             "choose \"Select a template\" \"Empty project\"\n"
                             "fill \"Enter project name\" FIRST\nfill Directory " +
                             scriptWord(folder.string() + "/") + "\npress OK\nwait 300\ntitle\n" + kDrawFlowAndGates +
                             parameters + "menu \"File>Save Project\"\nwait 100\nmenu \"File>Close Project\"\nwait 100\nclose\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  const auto titles = logLines("title ");
  ASSERT_EQ(titles.size(), 1u) << boxes();
  EXPECT_NE(titles[0].find("[FIRST]"), std::string::npos) << titles[0];
  EXPECT_EQ(boxes().find("Should project changes be saved"), std::string::npos) << "saved before the close\n" << boxes();
  ASSERT_TRUE(fs::exists(project)) << boxes();
  expectFlowAndGates(drawn(project));
  // The parameters in the blocks' parameter values: OUTPUT's address M5 and
  // INPUT's E3 (their numbers first), WAIT's 2.5 s as a REAL.
  const std::string all = readAll(base / "dump.txt");
  const auto extraOf = [&](const char* type, const char* pattern) {
    return std::regex_search(all, std::regex(std::string("\"") + type + "\"\n(      [^\n]*\n)*?      extra " + pattern));
  };
  EXPECT_TRUE(extraOf("MOUTPUTV3", "05000000")) << all;
  EXPECT_TRUE(extraOf("BINPUTV3", "03000000")) << all;
  EXPECT_TRUE(extraOf("WAITV3", "[0-9a-f]*0000000000000440")) << all;

  // Opened again: each dialog shows what was entered.
  fs::remove(base / "boxes.log");
  std::string again = openByFileSelector(project);
  for (const char* block : {"100 190 right\ndialog Output", "100 290 right\ndialog Input", "100 390 right\ndialog Wait"})
    again += std::string("click ") + block + "\nfields\npress Cancel\nwait 100\n";
  // (Dialogs cancelled change nothing: the close asks nothing.)
  EXPECT_EQ(run(again + "close\n"), 0) << boxes() << output();
  EXPECT_EQ(boxes().find("Should project changes be saved"), std::string::npos) << boxes();
  const std::string log = boxes();
  EXPECT_NE(log.find("field Output = M5"), std::string::npos) << log;
  EXPECT_NE(log.find("field Input = E3"), std::string::npos) << log;
  EXPECT_NE(log.find("field Duration (s) = 2.50"), std::string::npos) << log;
}

// A template that holds no project file of the new name: Yes to the question
// makes the project from the program's empty project DEFAULT.MDN, which the
// program folder holds, and opens it; without that file a box names the
// project, the file it was to come from and why it could not be made.
TEST_F(Acceptance, NewProjectFromAnEmptyTemplateFolder) {
  ASSERT_TRUE(fs::exists(dir / "DEFAULT.MDN")) << "the program folder ships the empty project";
  std::ofstream(templateDir / "TEMPLATES.INI", std::ios::app) << "\n[4]\nDIR=BARE\nNAME=A folder without a project\n";
  fs::create_directories(templateDir / "BARE");
  std::ofstream(templateDir / "BARE" / "NOTE.TXT") << "nothing\n";
  const fs::path folder = base / "Neue Projekte ü";
  for (const bool shipped : {true, false}) {
    SCOPED_TRACE(shipped ? "DEFAULT.MDN shipped" : "DEFAULT.MDN missing");
    if (!shipped) fs::rename(dir / "DEFAULT.MDN", base / "DEFAULT.MDN.aside");
    fs::remove_all(folder);
    fs::remove(base / "boxes.log");
    const std::string script = "menu \"File>New Project...\"\ndialog \"New Project\"\n"
                               "choose \"Select a template\" \"A folder without a project\"\n"
                               "fill \"Enter project name\" FRESH\nfill Directory " +
                               scriptWord(folder.string() + "/") + "\npress OK\nbox 6\n" + (shipped ? "" : "box 1\n") +
                               "wait 300\ntitle\nclose\n";
    EXPECT_EQ(run(script), 0) << boxes() << output();
    const auto titles = logLines("title ");
    ASSERT_EQ(titles.size(), 1u) << boxes();
    if (shipped) {
      EXPECT_TRUE(fs::exists(folder / "FRESH.MDL")) << boxes();
      EXPECT_NE(titles[0].find("[FRESH]"), std::string::npos) << titles[0];
    } else {
      EXPECT_EQ(titles[0].find("FRESH"), std::string::npos) << titles[0];
      EXPECT_NE(boxes().find("The project could not be created.|" + (folder / "FRESH.MDL").string() + "|from " +
                             (dir / "DEFAULT.MDN").string() + ": "),
                std::string::npos)
          << boxes();
    }
  }
}

// Draw, wire, save, close; open again: the file holds what was drawn, and
// the program saves it again as it read it.
TEST_F(Acceptance, DrawnFlowAndGatesAreSavedAndOpenAgain) {
  const fs::path project = emptyProject("FLOW.MDL");
  fs::create_directories(ZERLO_SCREEN_DIR);
  const std::string drawnShot = std::string(ZERLO_SCREEN_DIR) + "/acceptance_drawn.png";
  EXPECT_EQ(run(openByFileSelector(project) + kDrawFlowAndGates + "shot " + scriptWord(drawnShot) +
                "\nmenu \"File>Save Project\"\nwait 100\nmenu \"File>Close Project\"\nwait 100\nclose\n",
                60000),
            0)
      << boxes() << output();
  EXPECT_EQ(boxes().find("Should project changes be saved"), std::string::npos) << "saved before the close\n" << boxes();
  const auto first = drawn(project);
  expectFlowAndGates(first);

  // Opened again and saved under another name: the same drawing.
  fs::remove(base / "boxes.log");
  const fs::path copy = project.parent_path() / "COPY.MDL";
  const std::string reopenedShot = std::string(ZERLO_SCREEN_DIR) + "/acceptance_reopened.png";
  EXPECT_EQ(run(openByFileSelector(project) + "shot " + scriptWord(reopenedShot) +
                "\nmenu \"File>Save Project As...\"\ndialog *\nfill \"File name\" " + scriptWord(copy.string()) +
                "\npress Save\nwait 100\nclose\n"),
            0)
      << boxes() << output();
  EXPECT_EQ(drawn(copy), first);
  EXPECT_GT(darkPixels(reopenedShot), 1000);
}

// The Simulation menu on the simulation sheet: simulation on (its item then
// reads "Simulation aus"), from time zero, next step: the step mark moves.
TEST_F(Acceptance, SimulationStepsFromTheSimulationMenu) {
  const fs::path project = emptyProject("SIM.MDL");
  ASSERT_EQ(run(openByFileSelector(project) + kDrawFlowAndGates + "menu \"File>Save Project\"\nwait 100\nclose\n", 60000),
            0)
      << boxes() << output();
  fs::remove(base / "boxes.log");
  const std::string shots = ZERLO_SCREEN_DIR;
  fs::create_directories(shots);
  std::string script = openByFileSelector(project) + kSimulationOn +
                       "menustate Simulation\nmenu \"Simulation>Start from Time Zero\"\n" + kDisplayDrawn +
                       "shot " + shots + "/acceptance_sim0.png\n";
  for (int n = 1; n <= 3; ++n)
    script += "menu \"Simulation>Next Step\"\n" + kDisplayDrawn + "shot " + shots + "/acceptance_sim" +
              std::to_string(n) + ".png\n";
  EXPECT_EQ(run(script + "box 7\nclose\n"), 0) << boxes() << output();
  EXPECT_NE(boxes().find("state Simulation>Simulation aus e"), std::string::npos) << boxes();
  const QImage zero(QString::fromStdString(shots + "/acceptance_sim0.png"));
  const QImage one(QString::fromStdString(shots + "/acceptance_sim1.png"));
  ASSERT_FALSE(zero.isNull());
  EXPECT_NE(zero, one) << "a step changes what the sheet shows";
  // Only the active step is marked, never every block. The user chose no
  // Setup: the program ran it before switching the simulation on, so the
  // flow has its transitions and the mark leaves START, the topmost block,
  // down the flow's column (to INPUT, which waits for its input).
  std::vector<QPoint> at;
  for (int n = 0; n <= 3; ++n) {
    const auto marks = stepMarks(shots + "/acceptance_sim" + std::to_string(n) + ".png");
    EXPECT_LE(marks.size(), 1u) << "picture " << n << " shows " << marks.size() << " step marks";
    if (n > 0) {
      ASSERT_EQ(marks.size(), 1u) << "picture " << n << " shows no step mark";
      at.push_back(marks[0]);
    }
  }
  for (const QPoint& p : at) EXPECT_EQ(p.x(), at[0].x()) << "the flow's column";
  const QImage start(QString::fromStdString(shots + "/acceptance_sim1.png"));
  EXPECT_GT(at.back().y(), start.height() / 3) << "the mark left START";
  EXPECT_NE(boxes().find("setup before the simulation steps"), std::string::npos) << boxes();
}

// The road a user takes to step the sample's counting loop (START -> VAR1 =
// 0 -> OUTPUT "M1 cw" -> WAIT 0.2 s -> VAR1 + 1 -> OUTPUT "M1 off" -> VAR1 <
// 5 ? back to "M1 cw") from the Simulation menu: the simulation sheet, Setup
// (its one text pass writes the transitions that wait on the WAIT's flag too)
// chosen by the user or, when not, run by the program before the simulation
// is switched on, Simulation ein (Setup is disabled while it runs), from time
// zero, then Next Step: at 0.1 s a step the mark goes down the column one
// block (50 units) at a time, staying on the WAIT for its 0.2 s; one mark in
// every picture. The mark is drawn from the step bit of the simulated image:
// the picture shows the model's value.
TEST_F(Acceptance, SimulationStepsMoveTheStepMark) {
  for (const bool chosen : {true, false}) {
    SCOPED_TRACE(chosen ? "Setup chosen" : "Setup left out");
    const fs::path project = base / "Meine Projekte ü" / "SAMPLE.MDL";
    fs::create_directories(project.parent_path());
    fs::copy_file(ZERLO_SAMPLE_PROJECT, project, fs::copy_options::overwrite_existing);
    fs::remove(base / "boxes.log");
    const std::string shots = std::string(ZERLO_SCREEN_DIR) + "/acceptance_steps";
    fs::create_directories(shots);
    const auto shot = [&](int n) { return shots + "/step" + std::to_string(n) + ".png"; };
    const char* const setup = chosen ? "menu \"Simulation>Setup: Write Target Program\"\nwait 300\n" : "";
    std::string script = openByFileSelector(project) + "menu \"View>Simulation Sheet\"\n" + kSheetOffersSimulation +
                         "note ---sheet\nmenustate Simulation\n" + setup + "menu \"Simulation>Simulation ein\"\n" +
                         "until menustate Simulation shows \"state Simulation>Simulation aus e\"\nnote ---running\nmenustate Simulation\nmenu \"Simulation>Start from Time Zero\"\n" +
                         kDisplayDrawn + "shot " + scriptWord(shot(0)) + "\n";
    constexpr int kSteps = 14;
    for (int n = 1; n <= kSteps; ++n)
      script += "menu \"Simulation>Next Step\"\n" + kDisplayDrawn + "shot " + scriptWord(shot(n)) + "\n";
    EXPECT_EQ(run(script + "box 7\nclose\n", 60000), 0) << boxes() << output();
    const std::string log = boxes();
    const std::size_t sheet = log.find("note ---sheet"), running = log.find("note ---running");
    ASSERT_TRUE(sheet != std::string::npos && running != std::string::npos) << log;
    EXPECT_NE(log.substr(sheet, running - sheet).find("state Simulation>Setup: Write Target Program e"),
              std::string::npos) << log;
    EXPECT_NE(log.substr(running).find("state Simulation>Simulation aus e"), std::string::npos) << log;
    EXPECT_NE(log.substr(running).find("state Simulation>Setup: Write Target Program d"), std::string::npos) << log;
    EXPECT_NE(log.substr(running).find("state Simulation>Next Step e"), std::string::npos) << log;

    // The places the mark takes, in the order it takes them, and for how many
    // pictures it stays at each.
    std::vector<QPoint> visited;
    std::vector<int> stays;
    for (int n = 0; n <= kSteps; ++n) {
      const auto marks = stepMarks(shot(n));
      ASSERT_EQ(marks.size(), 1u) << "picture " << n << " shows " << marks.size() << " step marks";
      if (visited.empty() || visited.back() != marks[0]) {
        visited.push_back(marks[0]);
        stays.push_back(0);
      }
      ++stays.back();
    }
    // Down the column a block at a time (START's step is over at once), and
    // back up to "M1 cw" from the COMPARE while VAR1 < 5.
    ASSERT_GE(visited.size(), 6u) << "the mark moves from block to block";
    int wait = -1;
    for (std::size_t k = 1; k < visited.size(); ++k) {
      EXPECT_EQ(visited[k].x(), visited[0].x()) << "the flow's column";
      const int down = visited[k].y() - visited[k - 1].y();
      EXPECT_TRUE(down == 50 || down == -200) << "move " << k << ": " << down;
      if (k + 1 < visited.size() && wait < 0 && stays[k] > 1) wait = int(k);
    }
    // The WAIT holds the mark for its 0.2 s: two or three steps of 0.1 s;
    // every other block for one.
    ASSERT_GE(wait, 0) << "no block held the mark";
    EXPECT_GE(stays[std::size_t(wait)], 2);
    EXPECT_LE(stays[std::size_t(wait)], 3);
    for (std::size_t k = 1; k + 1 < visited.size(); ++k)
      if (visited[k].y() != visited[std::size_t(wait)].y()) {
        EXPECT_EQ(stays[k], 1) << "place " << k;
      }
  }
}

// Simulation > Setup with no folder for temporary files beside the program
// folder: the folder is made and the target program text written there; a
// plain file in its place cannot become one, and the box says so plainly.
TEST_F(Acceptance, SetupMakesTheTemporaryFolderOrSaysWhyNot) {
  const fs::path project = base / "Meine Projekte ü" / "SAMPLE.MDL";
  fs::create_directories(project.parent_path());
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  const fs::path temp = base / "TEMP";
  for (const bool blocked : {false, true}) {
    SCOPED_TRACE(blocked ? "a file named TEMP" : "no TEMP");
    fs::remove_all(temp);
    if (blocked) std::ofstream(temp) << "x";
    fs::remove(base / "boxes.log");
    const std::string script = openByFileSelector(project) + "menu \"View>Simulation Sheet\"\nwait 300\n" +
                               "menu \"Simulation>Setup: Write Target Program\"\n" + (blocked ? "box 1\n" : "") +
                               "wait 200\nclose\n";
    EXPECT_EQ(run(script), 0) << boxes() << output();
    const std::string log = boxes();
    if (blocked) {
      EXPECT_NE(log.find("The folder for temporary files cannot be created.|" + temp.string()), std::string::npos) << log;
      EXPECT_EQ(log.find("cannot be created.\n"), std::string::npos) << log;
      EXPECT_EQ(log.find("Cannot create file"), std::string::npos) << "one box, with the reason\n" << log;
    } else {
      EXPECT_TRUE(fs::is_directory(temp)) << log;
      EXPECT_EQ(log.find("box "), std::string::npos) << "no box\n" << log;
      EXPECT_NE(log.find("remove " + (temp / "TMP001.Q").string()), std::string::npos) << "the text was written there\n" << log;
    }
  }
  fs::remove_all(temp);
}

// A block's parameter dialog: a right press on the WAIT block of the edit
// sheet, or a press on it in the simulation sheet, opens its dialog; the
// duration entered there is what the dialog shows the next time.
TEST_F(Acceptance, ABlocksParameterDialogIsAnswered) {
  struct Gesture { const char* sheet; const char* press; };
  const Gesture gestures[] = {{"", "click 175 215 right"},
                              {"menu \"View>Simulation Sheet\"\nwait 300\n", "click 175 215"}};
  for (const Gesture& g : gestures) {
    const fs::path project = base / "Meine Projekte ü" / "WAIT.MDL";
    fs::create_directories(project.parent_path());
    fs::copy_file(ZERLO_SAMPLE_PROJECT, project, fs::copy_options::overwrite_existing);
    fs::remove(base / "boxes.log");
    const std::string onWait = std::string(g.press) + "\ndialog Wait\nfields\n";
    EXPECT_EQ(run(openByFileSelector(project) + g.sheet + onWait +
                  "fill \"Duration (s)\" 2.5\npress OK\nwait 200\nnote ---again\n" + onWait +
                  "press Cancel\nwait 100\nbox 7\nclose\n"),
              0)
        << g.press << "\n" << boxes() << output();
    const std::string log = boxes();
    const std::size_t again = log.find("note ---again");
    ASSERT_NE(again, std::string::npos) << g.press << "\n" << log;
    EXPECT_NE(log.substr(again).find("field Duration (s) = 2.50"), std::string::npos) << g.press << "\n" << log;
  }
}

// A gate's dialog cancelled, or answered as it was, changes nothing: closing
// then asks nothing; a value changed there is an edit that closing asks about.
// (The gates drawing's oscillator at 150,100 asks its period, then its pulse width.)
TEST_F(Acceptance, OnlyADialogThatChangesTheGateMarksTheProject) {
  struct Case { const char* answer; bool asks; };
  const Case cases[] = {{"press Abbruch", false},
                        {"press OK\ndialog *\npress OK", false},
                        {"fill * 3\npress OK\ndialog *\npress OK", true}};
  for (const Case& c : cases) {
    const fs::path project = gatesProject("ASKS.MDL");
    fs::remove(base / "boxes.log");
    const std::string script = openByFileSelector(project) + "click 162 112 right\ndialog *\n" + c.answer +
                               "\nwait 200\nnote ---close\n" + (c.asks ? "box 7\n" : "") + "close\n";
    EXPECT_EQ(run(script), 0) << c.answer << "\n" << boxes() << output();
    const std::string log = boxes();
    const std::size_t closing = log.find("note ---close");
    ASSERT_NE(closing, std::string::npos) << c.answer << "\n" << log;
    EXPECT_EQ(log.find("box ", closing) != std::string::npos, c.asks) << c.answer << "\n" << log;
  }
}

// The built-in gates (AND, OR, EXOR, counter) in a dump.
long basicGates(const std::vector<std::string>& lines) {
  return std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return std::regex_search(l, std::regex("^    gate \\d+ kind (1|2|3|11) "));
  });
}

// Edit gestures by their labels: Select All enables Cut and Copy; Copy
// enables Paste; Select All and Delete Selection empty the sheet, and the
// saved file holds no gate any more.
TEST_F(Acceptance, EditGesturesByLabel) {
  const fs::path project = gatesProject("EDIT.MDL");
  ASSERT_GT(basicGates(drawn(project)), 0);
  const std::string script = openByFileSelector(project) +
                             "menu \"Edit>Select All\"\nmenustate Edit\nnote ---copy\nmenu \"Edit>Copy\"\n"
                             "menustate Edit\nnote ---delete\nmenu \"Edit>Select All\"\nmenu \"Edit>Delete Selection\"\n"
                             "wait 100\nmenu \"File>Save Project\"\nwait 100\nclose\n";
  EXPECT_EQ(run(script), 0) << boxes() << output();
  const std::string log = boxes();
  const std::size_t copy = log.find("note ---copy"), del = log.find("note ---delete");
  ASSERT_TRUE(copy != std::string::npos && del != std::string::npos) << log;
  const std::string selected = log.substr(0, copy), copied = log.substr(copy, del - copy);
  EXPECT_NE(selected.find("state Edit>Copy e"), std::string::npos) << log;
  EXPECT_NE(selected.find("state Edit>Cut e"), std::string::npos) << log;
  EXPECT_NE(copied.find("state Edit>Paste e"), std::string::npos) << "Paste is enabled after Copy\n" << log;
  EXPECT_EQ(basicGates(drawn(project)), 0) << "the deleted gates are gone from the file";
}

// A selection on the sample, with or without Copy: Cut, Copy, Delete
// Selection and Deselect All stay enabled while it is drawn (Copy only adds
// Paste); the simulation sheet opens from it (F8) with the selection ended;
// back on the main sheet, Select All and Copy again: closing the project
// asks nothing, for Copy changes nothing.
TEST_F(Acceptance, ASelectionCopiedOrNotGivesWayToTheSimulationSheet) {
  for (const bool copy : {false, true}) {
    SCOPED_TRACE(copy ? "Select All, Copy" : "Select All");
    const fs::path project = base / "Meine Projekte ü" / "SAMPLE.MDL";
    fs::create_directories(project.parent_path());
    fs::copy_file(ZERLO_SAMPLE_PROJECT, project, fs::copy_options::overwrite_existing);
    fs::remove(base / "boxes.log");
    const std::string script = openByFileSelector(project) + "menu \"Edit>Select All\"\n" +
                               (copy ? "menu \"Edit>Copy\"\n" : "") +
                               "note ---selected\nmenustate Edit\nnote ---sheet\nkey F8\nwait 300\nmenustate Simulation\n"
                               "key F6\nwait 200\nmenu \"Edit>Select All\"\nmenu \"Edit>Copy\"\n"
                               "menu \"File>Close Project\"\nwait 100\nclose\n";
    EXPECT_EQ(run(script), 0) << boxes() << output();
    const std::string log = boxes();
    const std::size_t selected = log.find("note ---selected"), sheet = log.find("note ---sheet");
    ASSERT_TRUE(selected != std::string::npos && sheet != std::string::npos) << log;
    const std::string edit = log.substr(selected, sheet - selected);
    for (const char* item : {"Cut", "Copy", "Delete Selection", "Deselect All"})
      EXPECT_NE(edit.find(std::string("state Edit>") + item + " e"), std::string::npos) << item << "\n" << log;
    if (copy) {
      EXPECT_NE(edit.find("state Edit>Paste e"), std::string::npos) << log;
    }
    EXPECT_EQ(log.find("No executable program found"), std::string::npos) << log;
    EXPECT_NE(log.substr(sheet).find("state Simulation>Simulation ein e"), std::string::npos) << log;
    EXPECT_EQ(log.find("Should project changes be saved"), std::string::npos) << log;
  }
}

// The Delete tool by its button: a click on the sample's WAIT deletes
// that block with its wires; the saved file holds one WAIT fewer. Undo is
// offered then and gives the block and its wires back, whether the tool is
// still in hand or was ended (Esc, another tool); a second Undo finds nothing.
TEST_F(Acceptance, TheDeleteToolDeletesAGate) {
  const fs::path project = base / "Meine Projekte ü" / "EDIT.MDL";
  fs::create_directories(project.parent_path());
  const auto waits = [](const std::vector<std::string>& lines) {
    return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("\"WAITV3\"") != std::string::npos; });
  };
  struct Case { const char* what; const char* then; bool undo; };
  const Case cases[] = {{"deleted and saved", "", false},
                        {"Undo with the tool in hand", "", true},
                        {"Undo after Esc", "key Esc\n", true},
                        {"Undo after another tool", "button Select\n", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::copy_file(ZERLO_SAMPLE_PROJECT, project, fs::copy_options::overwrite_existing);
    fs::remove(base / "boxes.log");
    const auto before = drawn(project);
    ASSERT_EQ(waits(before), 1);
    const std::string undo = c.undo ? "menu \"Edit>Undo\"\nwait 100\nnote ---undone\nmenustate Edit>Undo\n" : "";
    EXPECT_EQ(run(openByFileSelector(project) + "button Delete\nclick 175 215\nwait 100\n" + c.then +
                  "menustate Edit>Undo\n" + undo + "menu \"File>Save Project\"\nwait 100\nclose\n"),
              0)
        << boxes() << output();
    const auto after = drawn(project);
    const std::string log = boxes();
    const std::size_t undone = log.find("note ---undone");
    EXPECT_NE(log.substr(0, undone).find("state Edit>Undo e"), std::string::npos) << log;
    if (!c.undo) {
      EXPECT_EQ(waits(after), 0) << log;
      EXPECT_EQ(after.size() + 3, before.size()) << "the block and the two wires at its pins are gone";
      continue;
    }
    EXPECT_EQ(after, before) << "Undo gave the block and its wires back\n" << log;
    ASSERT_NE(undone, std::string::npos) << log;
    EXPECT_EQ(log.substr(undone).find("state Edit>Undo e"), std::string::npos) << "Undo is used up\n" << log;
  }
}

// What the tools tell a user: the Input Count Tool (F3) says in the status
// line where it works (Replace Mode) and, there, that it gives blocks and
// subprograms another number of inputs while built-in gates keep theirs (a
// click on the gates drawing's AND changes nothing); while the Insert Block
// dialog shows, the status line says what to choose or type.
TEST_F(Acceptance, ToolsSayWhatTheyDo) {
  const fs::path project = gatesProject("EDIT.MDL");
  const auto before = drawn(project);
  EXPECT_EQ(run(openByFileSelector(project) + "key 1\nkey F3\nstatus\nkey 3\nkey F3\nstatus\nclick 300 150\nwait 100\n"
                "key 1\nmenu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nstatus\npress Abbruch\nwait 100\n"
                "menu \"File>Save Project\"\nwait 100\nclose\n"),
            0)
      << boxes() << output();
  const auto status = logLines("status ");
  ASSERT_EQ(status.size(), 3u) << boxes();
  EXPECT_EQ(status[0], "status The Input Count Tool works in Replace Mode (key 3).") << boxes();
  EXPECT_NE(status[1].find("built-in gates (And, Or, ...) keep theirs"), std::string::npos) << boxes();
  EXPECT_EQ(status[2], "status Choose a block and its library, or under Standard type a built-in gate's name (And, "
                       "Or, ...).")
      << boxes();
  EXPECT_EQ(drawn(project), before) << "nothing changed";
}

// Undo after Delete Selection brings the gates back.
TEST_F(Acceptance, UndoAfterDeleteSelectionByLabel) {
  const fs::path project = base / "Meine Projekte ü" / "EDIT.MDL";
  fs::create_directories(project.parent_path());
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  const auto before = drawn(project);
  EXPECT_EQ(run(openByFileSelector(project) + "menu \"Edit>Select All\"\nmenu \"Edit>Delete Selection\"\n"
                "wait 100\nmenu \"Edit>Undo\"\nwait 100\nmenu \"File>Save Project\"\nwait 100\nclose\n"),
            0)
      << boxes() << output();
  EXPECT_EQ(drawn(project), before) << "Undo brought the deleted gates back";
}

// A wire is an edit that Undo takes back: one drawn with the Connect tool (a
// branch from the sample's START->ASSIGN wire to WAIT's left input) and one
// taken away with the Disconnect tool (a click on the loop back from
// COMPARE). Undo is enabled after it and gives the logic back as it was.
TEST_F(Acceptance, UndoTakesBackAWireMadeOrTakenAway) {
  struct Case { const char* what; const char* steps; };
  const Case cases[] = {{"Connect", "key 4\nclick 190 75\nclick 160 200\nwait 100\n"},
                        {"Disconnect", "key 5\nclick 90 250\nwait 100\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path project = base / "Meine Projekte ü" / "WIRE.MDL";
    fs::create_directories(project.parent_path());
    fs::copy_file(ZERLO_SAMPLE_PROJECT, project, fs::copy_options::overwrite_existing);
    fs::remove(base / "boxes.log");
    const auto before = drawn(project);
    ASSERT_EQ(run(openByFileSelector(project) + c.steps + "note ---edited\nmenustate Edit>Undo\n" +
                  "menu \"Edit>Undo\"\nwait 100\nmenustate Edit>Undo\nkey 1\nmenu \"File>Save Project\"\n" +
                  "wait 100\nclose\n"),
              0)
        << boxes() << output();
    const std::string log = boxes();
    const std::size_t edited = log.find("note ---edited");
    ASSERT_NE(edited, std::string::npos) << log;
    EXPECT_NE(log.find("state Edit>Undo e", edited), std::string::npos) << "Undo is enabled after the wire\n" << log;
    EXPECT_NE(log.find("state Edit>Undo d", edited), std::string::npos) << "and used up by Undo\n" << log;
    EXPECT_EQ(drawn(project), before) << "Undo gave the logic back as it was";
  }
}

// Undo after Cut or Delete Selection gives the logic back as it was: the same
// gates in the same order with the same numbers (the numbers the parameter
// forms show in their titles), not the gates numbered afresh.
TEST_F(Acceptance, UndoAfterCutOrDeleteKeepsTheOrderAndNumbers) {
  // The sample, and a drawing a user made (blocks and gates placed and wired
  // on an empty project, in an order of their own).
  const fs::path drawnByUser = base / "Meine Projekte ü" / "DRAWN.MDL";
  fs::create_directories(drawnByUser.parent_path());
  ASSERT_TRUE(writeEmptyProject(drawnByUser));
  ASSERT_EQ(run(openByFileSelector(drawnByUser) + kDrawFlowAndGates + "menu \"File>Save Project\"\nwait 100\nclose\n",
                60000),
            0)
      << boxes() << output();
  for (const fs::path& source : {fs::path(ZERLO_SAMPLE_PROJECT), drawnByUser}) {
    for (const char* remove : {"Edit>Cut", "Edit>Delete Selection"}) {
      SCOPED_TRACE(source.filename().string() + " " + remove);
      const fs::path project = base / "Meine Projekte ü" / "CUT.MDL";
      fs::copy_file(source, project, fs::copy_options::overwrite_existing);
      fs::remove(base / "boxes.log");
      std::vector<std::string> before;
      for (const std::string& l : drawn(project))
        if (l.rfind("    gate ", 0) == 0) before.push_back(l);
      ASSERT_EQ(run(openByFileSelector(project) + "menu \"Edit>Select All\"\nmenu \"" + remove +
                    "\"\nwait 100\nmenu \"Edit>Undo\"\nwait 100\nmenu \"File>Save Project\"\nwait 100\nclose\n"),
                0)
          << boxes() << output();
      std::vector<std::string> after;
      for (const std::string& l : drawn(project))
        if (l.rfind("    gate ", 0) == 0) after.push_back(l);
      EXPECT_EQ(after, before);
    }
  }
}

// Marking is no change: two gates Ctrl-clicked (nothing moved) and the
// marks ended leave the project unchanged, so closing asks nothing.
TEST_F(Acceptance, CtrlClickingGatesChangesNothing) {
  const fs::path project = base / "Meine Projekte ü" / "MARK.MDL";
  fs::create_directories(project.parent_path());
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project, fs::copy_options::overwrite_existing);
  ASSERT_EQ(run(openByFileSelector(project) + "key 1\nclick 175 45 ctrl\nclick 175 95 ctrl\nwait 100\n" +
                "menu \"File>Close Project\"\nwait 100\nbox 7\nclose\n"),
            0)
      << boxes() << output();
  EXPECT_EQ(boxes().find("Should project changes be saved"), std::string::npos) << boxes();
}

// Insert Block works where its item is enabled, and its keys (Ins, F2) follow
// the item: in Select Mode the item is enabled and Ins opens the block
// selection; in Replace Mode, where no click would place the block, the item
// is disabled and Ins does nothing.
TEST_F(Acceptance, InsertBlockFollowsTheEditMode) {
  const fs::path project = base / "Meine Projekte ü" / "INSERT.MDL";
  fs::create_directories(project.parent_path());
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project, fs::copy_options::overwrite_existing);
  const auto before = drawn(project);
  ASSERT_EQ(run(openByFileSelector(project) + "key 3\nwait 100\nnote ---replace\nmenustate \"Edit>Insert Block\"\n" +
                "key Insert\nkey F2\nwait 200\nnote ---select\nkey 1\nwait 100\nmenustate \"Edit>Insert Block\"\n" +
                "key Insert\ndialog \"Baustein auswählen\"\npress Abbruch\nwait 100\nclose\n"),
            0)
      << boxes() << output();
  const std::string log = boxes();
  const std::size_t replace = log.find("note ---replace"), select = log.find("note ---select");
  ASSERT_TRUE(replace != std::string::npos && select != std::string::npos) << log;
  EXPECT_NE(log.substr(replace, select - replace).find("state Edit>Insert Block d"), std::string::npos) << log;
  EXPECT_NE(log.substr(select).find("state Edit>Insert Block e"), std::string::npos) << log;
  EXPECT_EQ(drawn(project), before);
}

// A Text block keeps a long text whole: typed into its dialog, confirmed
// again unchanged (a right press, OK), saved and read back.
TEST_F(Acceptance, ATextBlockKeepsALongTextWhole) {
  const fs::path project = base / "Meine Projekte ü" / "TEXT.MDL";
  fs::create_directories(project.parent_path());
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project, fs::copy_options::overwrite_existing);
  std::string text;
  for (int i = 0; i < 600; ++i) text += char('A' + i % 26);
  ASSERT_EQ(run(openByFileSelector(project) + "key 1\nmenu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\n" +
                "fill Auswahl Text\npress OK\nmove 402 63\nclick 402 63\ndialog Text\nfill \"#1023\" " + text +
                "\npress OK\nwait 100\nclick 405 65 right\ndialog Text\npress OK\nwait 100\n" +
                "menu \"File>Save Project\"\nwait 100\nclose\n"),
            0)
      << boxes() << output();
  // The dump writes a gate's extra rows in hexadecimal.
  std::string hex;
  for (char ch : text) {
    static const char* const digits = "0123456789abcdef";
    hex += digits[(unsigned char)ch >> 4];
    hex += digits[(unsigned char)ch & 15];
  }
  const std::string dump = mdltoolDump(project);
  ASSERT_NE(dump.find("kind 66 "), std::string::npos) << dump.substr(0, 4000);
  EXPECT_NE(dump.find(hex), std::string::npos) << "the whole text is kept\n" << dump.substr(dump.find("kind 66 "));
}

// A value refused is refused with a word why: "abc" as WAIT's duration and
// 30 as the And's number of inputs each show the parameter error, and the
// value typed then is taken.
TEST_F(Acceptance, ARefusedValueIsToldWhy) {
  const fs::path project = base / "Meine Projekte ü" / "VALUES.MDL";
  fs::create_directories(project.parent_path());
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project, fs::copy_options::overwrite_existing);
  ASSERT_EQ(run(openByFileSelector(project) + "key 1\ndrag Wait 450 300\ndialog Wait\nfill \"Duration (s)\" abc\n" +
                "press OK\nbox 1\nwait 100\nfill \"Duration (s)\" 2.5\npress OK\nwait 100\n" +
                "note ---and\nprompt 30\nprompt 3\nmenu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\n" +
                "fill Auswahl And\npress OK\nbox 1\nmove 450 150\nclick 450 150\nwait 100\n" +
                "menu \"File>Save Project\"\nwait 100\nclose\n"),
            0)
      << boxes() << output();
  const std::string log = boxes();
  const std::size_t andAt = log.find("note ---and");
  ASSERT_NE(andAt, std::string::npos) << log;
  const std::string why = "Parameter error!   Invalid parameter values.";
  EXPECT_NE(log.substr(0, andAt).find(why), std::string::npos) << "the duration\n" << log;
  EXPECT_NE(log.substr(andAt).find(why), std::string::npos) << "the number of inputs\n" << log;
  const std::string dump = mdltoolDump(project);
  EXPECT_TRUE(std::regex_search(dump, std::regex("kind 1 at [0-9]+,[0-9]+ counts 3/1"))) << dump.substr(0, 4000);
}

// Paste and a click place a copy of what was copied, the built-in gates
// (AND, OR, EXOR, counter) among it.
TEST_F(Acceptance, PasteByLabel) {
  const fs::path project = gatesProject("EDIT.MDL");
  const auto before = drawn(project);
  EXPECT_EQ(run(openByFileSelector(project) + "menu \"Edit>Select All\"\nmenu \"Edit>Copy\"\nmenu \"Edit>Paste\"\n"
                "move 300 500\nclick 300 500\nwait 100\nmenu \"File>Save Project\"\nwait 100\nclose\n"),
            0)
      << boxes() << output();
  EXPECT_EQ(basicGates(drawn(project)), 2 * basicGates(before)) << boxes();
}

// The same by the keys: Ctrl+A, Ctrl+C, then Ctrl+V or Shift+Ins and a click
// place a copy (nothing after the key sees Ctrl or Shift still held).
TEST_F(Acceptance, PasteByKeys) {
  for (const char* paste : {"Ctrl+V", "Shift+Ins"}) {
    SCOPED_TRACE(paste);
    const fs::path project = gatesProject("EDIT.MDL");
    const auto before = drawn(project);
    fs::remove(base / "boxes.log");
    EXPECT_EQ(run(openByFileSelector(project) + "key Ctrl+A\nkey Ctrl+C\nkey " + paste +
                  "\nmove 300 500\nclick 300 500\nwait 100\nmenu \"File>Save Project\"\nwait 100\nclose\n"),
              0)
        << boxes() << output();
    EXPECT_EQ(basicGates(drawn(project)), 2 * basicGates(before)) << boxes();
  }
}

// kDrawFlowAndGates with every wire drawn by a drag: a press on the output
// pin, moves, the release on the input pin.
std::string drawnByDrags() {
  std::istringstream in(kDrawFlowAndGates);
  std::string out, line;
  std::vector<std::string> clicks;
  bool connect = false;
  while (std::getline(in, line)) {
    if (line == "button Connect") connect = true;
    else if (line == "button Select") connect = false;
    if (connect && line.rfind("click ", 0) == 0) {
      clicks.push_back(line.substr(6));
      if (clicks.size() == 2) {
        out += "down " + clicks[0] + "\nmove " + clicks[0] + "\nmove " + clicks[1] + "\nup " + clicks[1] + "\n";
        clicks.clear();
      }
      continue;
    }
    out += line + "\n";
  }
  return out;
}

// Wires drawn by dragging from pin to pin are the same as by two clicks; the
// project is saved and closed without a question.
TEST_F(Acceptance, WiringByDragFromPinToPin) {
  const fs::path project = emptyProject("DRAG.MDL");
  EXPECT_EQ(run(openByFileSelector(project) + drawnByDrags() +
                    "menu \"File>Save Project\"\nwait 100\nmenu \"File>Close Project\"\nwait 100\nclose\n",
                60000),
            0)
      << boxes() << output();
  EXPECT_EQ(boxes().find("Should project changes be saved"), std::string::npos) << boxes();
  expectFlowAndGates(drawn(project));
}

// The sample opened and closed unchanged, by the file selector and from the
// command line as a desktop start does, and a project without the standard
// block library (which opening adds): no question about saving; the insert
// box shows at once (View > Toolbox is checked).
TEST_F(Acceptance, SampleOpenedAndClosedUnchanged) {
  const fs::path sample = base / "Meine Projekte ü" / "SAMPLE.MDL";
  fs::create_directories(sample.parent_path());
  fs::copy_file(ZERLO_SAMPLE_PROJECT, sample);
  const fs::path empty = emptyProject("EMPTY.MDL");
  const std::string check = "wait 300\ntitle\nmenustate View\nwindows\nmenu \"File>Close Project\"\nwait 100\nclose\n";
  struct Way {
    const char* name;
    fs::path project;
    bool onCommandLine;
  };
  for (const Way& way : {Way{"file selector", sample, false}, Way{"command line", sample, true},
                         Way{"without the library", empty, true}}) {
    SCOPED_TRACE(way.name);
    const fs::path& project = way.project;
    fs::remove(base / "boxes.log");
    arguments.clear();
    if (way.onCommandLine) arguments.push_back(project.string());
    EXPECT_EQ(run((way.onCommandLine ? std::string() : openByFileSelector(project)) + check), 0) << boxes() << output();
    const std::string log = boxes();
    EXPECT_NE(log.find("title Zerlo - [" + project.stem().string() + "]"), std::string::npos) << log;
    EXPECT_EQ(log.find("Should project changes be saved"), std::string::npos) << log;
    EXPECT_NE(log.find("state View>Toolbox e c"), std::string::npos) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("\nwindow \\[Toolbox\\] [^\n]*"))) << "the insert box shows\n" << log;
  }
}

// A project that cannot be opened, chosen in the file selector (damaged) or
// named on the command line (missing): the box names the file as the user
// wrote it, in its folder, with the reason.
TEST_F(Acceptance, ABoxAboutAProjectNamesItsFile) {
  const fs::path folder = base / "Kaputter Ordner ü";
  fs::create_directories(folder);
  const fs::path damaged = folder / "Defekt.mdl", missing = folder / "Fehlt.mdl";
  std::ofstream(damaged) << std::string(300, 'x');
  struct Way { const char* name; fs::path project; bool onCommandLine; };
  for (const Way& way : {Way{"damaged, file selector", damaged, false}, Way{"missing, command line", missing, true}}) {
    SCOPED_TRACE(way.name);
    fs::remove(base / "boxes.log");
    arguments.clear();
    if (way.onCommandLine) arguments.push_back(way.project.string());
    const std::string answers = "box 1\nbox 1\nbox 1\n";
    EXPECT_EQ(run(answers + (way.onCommandLine ? std::string() : openByFileSelector(way.project)) + "wait 200\nclose\n"),
              0)
        << boxes() << output();
    const std::string log = boxes();
    EXPECT_EQ(log.find("$$$$"), std::string::npos) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("box [0-9]+ 1 \\[Zerlo\\] [^\n]*\\|" +
                                                  std::regex_replace(way.project.string(), std::regex("[.^$|()\\[\\]{}*+?\\\\]"), "\\$&") +
                                                  ": [^\n]+")))
        << log;
  }
}

// A start that does not find the standard block library hides the insert
// box for its project (after 50061); the next start, which finds it, shows the
// box again at once: the user's choice was kept.
TEST_F(Acceptance, InsertBoxComesBackOnceTheLibraryIsFound) {
  const fs::path project = emptyProject("NOLIB.MDL");
  arguments = {project.string()};
  const fs::path library = base / "LIB" / "ZRLFB02.MCO", aside = base / "ZRLFB02.MCO.aside";
  fs::rename(library, aside);
  const std::string check = "wait 300\nmenustate View\nwindows\nclose\n";
  EXPECT_EQ(run("box 1\n" + check), 0) << boxes() << output();
  EXPECT_NE(boxes().find("Function block library ZRLFB02.MCO cannot be loaded"), std::string::npos) << boxes();
  EXPECT_TRUE(logLines("window [Toolbox]").empty()) << boxes();
  EXPECT_NE(boxes().find("state View>Toolbox e\n"), std::string::npos) << boxes();
  fs::rename(aside, library);
  fs::remove(base / "boxes.log");
  EXPECT_EQ(run(check), 0) << boxes() << output();
  EXPECT_NE(boxes().find("state View>Toolbox e c"), std::string::npos) << boxes();
  EXPECT_EQ(logLines("window [Toolbox]").size(), 1u) << boxes();
}

// Right after a project opens from the command line, before any tool is
// chosen, blocks are dragged from the insert box onto the sheet; closing the
// project then asks to save it, Yes saves them, and the insert box of the
// next start has the same place and size as the one it replaced.
TEST_F(Acceptance, InsertBoxWorksRightAfterOpening) {
  const fs::path project = emptyProject("FIRSTDRAG.MDL");
  arguments = {project.string()};
  const std::string script = "wait 200\nwindows\nprompt 2\ndrag Start 100 100\ndrag End 100 200\n"
                             "box 6\nmenu \"File>Close Project\"\nwait 100\nclose\n";
  EXPECT_EQ(run(script), 0) << boxes() << output();
  EXPECT_NE(boxes().find("Should project changes be saved"), std::string::npos) << "an edit asks\n" << boxes();
  std::string all;
  for (const std::string& l : drawn(project)) all += l + "\n";
  EXPECT_TRUE(std::regex_search(all, std::regex("kind 133 at 70,80 .*\"STARTV3\""))) << all << boxes();
  EXPECT_TRUE(std::regex_search(all, std::regex("kind 133 at 70,180 .*\"ENDEV3\""))) << all << boxes();
  const auto first = logLines("window [Toolbox]");
  ASSERT_EQ(first.size(), 1u) << boxes();
  for (int session = 0; session < 2; ++session) {
    fs::remove(base / "boxes.log");
    EXPECT_EQ(run("wait 200\nwindows\nclose\n"), 0) << boxes() << output();
    EXPECT_EQ(logLines("window [Toolbox]"), first) << "session " << session;
  }
}

} // namespace

