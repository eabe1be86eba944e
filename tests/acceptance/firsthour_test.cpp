// The first hour of a new user, as the README tells it: the shipped sample,
// and a new project from the flow template, stepped in the simulation
// (Next Step changes the numbers on the sheet, not only the step mark) and
// run on the software PLC (F5): the sheet shows the PLC's values as they move.
#include "help_pages.h"
#include "sheet_pictures.h"
#include "zerlo_process.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zerlotest::distinctViews;
using zerlotest::kDisplayDrawn;
using zerlotest::kOnline;
using zerlotest::kSheetOffersSimulation;
using zerlotest::kSimulationOn;
using zerlotest::openByFileSelector;
using zerlotest::scriptWord;
using zerlotest::stepMarks;
using zerlotest::ZerloProcess;

// The counting loop of the sample and the flow template: its column of flow
// blocks at x = 160 (sheet units), the VISUAL that shows VAR1 at x = 280 right
// of it, 60 units wide. A step mark lies 53 units right of its block's left.
constexpr int kColumnX = 160, kVisualX = 280, kBlockWidth = 60, kMarkX = 53;

class FirstHour : public ZerloProcess {
protected:
  fs::path shots;
  void SetUp() override {
    ZerloProcess::SetUp();
    makeProgramDir();
    placeFolders();
    shots = fs::path(ZERLO_SCREEN_DIR) / "firsthour";
    fs::create_directories(shots);
  }
  fs::path copyOf(const fs::path& from, const std::string& name) {
    const fs::path p = base / "Meine Projekte ü" / name;
    fs::create_directories(p.parent_path());
    fs::copy_file(from, p, fs::copy_options::overwrite_existing);
    return p;
  }
  std::string shot(const std::string& name, int n) const {
    return (shots / (name + std::to_string(n) + ".png")).string();
  }
  static std::vector<QImage> load(const std::vector<std::string>& files) {
    std::vector<QImage> out;
    for (const std::string& f : files) out.emplace_back(QString::fromStdString(f));
    return out;
  }
  // The right end of the text in a part of a picture: its rightmost dark
  // point (the part's left edge when there is none).
  static int textEnd(const QImage& picture, const QRect& part) {
    int end = part.left();
    for (int y = part.top(); y <= part.bottom(); ++y)
      for (int x = part.left(); x <= part.right(); ++x)
        if (qGray(picture.pixel(x, y)) < 80) end = std::max(end, x);
    return end;
  }
  // The sheet's x offset in a picture, from a step mark of the column.
  static int offsetOf(const QPoint& mark) { return mark.x() - kColumnX - kMarkX; }
  // The VISUAL's second line (where "VAR1" or "VAR1 = 3" stands) in a
  // picture whose sheet begins offsetX points to the right: below the top
  // edge of its box, the one long dark line across its column.
  static QRect visualLine(const QImage& picture, int offsetX) {
    const int left = kVisualX + offsetX;
    for (int y = picture.height() / 10; y < picture.height(); ++y) {
      bool edge = true;
      for (int x = left + 5; x < left + kBlockWidth - 5 && edge; ++x) edge = qGray(picture.pixel(x, y)) < 80;
      if (edge) return QRect(left + 3, y + 21, kBlockWidth - 4, 18);
    }
    return QRect();
  }

  // Steps the project open in the simulation sheet from time zero, n times,
  // with a picture after each; checks what a user sees.
  void stepsChangeTheShownValues(const std::string& open, const std::string& name) {
    std::vector<std::string> files;
    std::string script = open + kSimulationOn + "menu \"Simulation>Start from Time Zero\"\n";
    constexpr int kSteps = 24;
    for (int n = 0; n <= kSteps; ++n) {
      if (n > 0) script += "menu \"Simulation>Next Step\"\n";
      files.push_back(shot(name, n));
      script += kDisplayDrawn + "shot " + scriptWord(files.back()) + "\n";
    }
    ASSERT_EQ(run(script + "box 7\nclose\n", 90000), 0) << boxes() << output();
    const std::vector<QImage> pictures = load(files);
    // One step mark in every picture, always in the column; it moves.
    std::vector<QPoint> at;
    for (std::size_t n = 0; n < pictures.size(); ++n) {
      const auto marks = stepMarks(pictures[n]);
      ASSERT_EQ(marks.size(), 1u) << "picture " << n << " shows " << marks.size() << " step marks";
      at.push_back(marks[0]);
    }
    for (const QPoint& p : at) EXPECT_EQ(p.x(), at[0].x()) << "the flow's column";
    // The numbers change: VAR1 counts while the loop runs (and starts over
    // from 0 after 5), so its VISUAL shows several values ...
    const QRect shown = visualLine(pictures[0], offsetOf(at[0]));
    ASSERT_FALSE(shown.isEmpty()) << "no VISUAL block in the picture";
    EXPECT_GE(distinctViews(pictures, shown), 4) << "VAR1 shown on the sheet changes as the steps go";
    // The marks visit the blocks: the first WAIT holds it for its 0.2 s.
    int places = 1;
    for (std::size_t n = 1; n < at.size(); ++n) places += at[n] != at[n - 1];
    EXPECT_GE(places, 12) << "the mark moves from block to block";
  }

  // Goes online with the project open (F5: compile, download, online) and
  // takes pictures while the PLC runs; nobody steps the simulation, so what
  // changes on the sheet comes from the PLC. F9 ends the online mode.
  void onlineShowsThePlcsValues(const std::string& open, const std::string& name) {
    std::vector<std::string> files;
    const std::string offline = shot(name + "_offline", 0);
    std::string script = open + "menu \"View>Simulation Sheet\"\n" + kSheetOffersSimulation + "shot " +
                         scriptWord(offline) + "\nmenu \"Target>Start: Compile, Download, Go Online\"\n" + kOnline +
                         "menustate Target\n" + kDisplayDrawn;
    constexpr int kShots = 8;
    for (int n = 0; n < kShots; ++n) {
      files.push_back(shot(name + "_online", n));
      script += "shot " + scriptWord(files.back()) + "\nwait 700\n";
    }
    script += "key F9\nwait 300\nmenustate Target\nbox 7\nclose\n";
    ASSERT_EQ(run(script, 90000), 0) << boxes() << output();
    const std::string log = boxes();
    EXPECT_NE(log.find("online on: COMM ON answered 1"), std::string::npos) << log;
    // While online Target > Online Mode is checked, and F9 ends it.
    const auto modes = logLines("state Target>Online Mode");
    ASSERT_EQ(modes.size(), 2u) << log;
    EXPECT_EQ(modes[0], "state Target>Online Mode e c") << log;
    EXPECT_EQ(modes[1], "state Target>Online Mode d") << log;

    const QImage before(QString::fromStdString(offline));
    const std::vector<QImage> pictures = load(files);
    // The sheet's offset from a step mark of the PLC's flow (a picture may
    // fall between two steps and show none).
    int offset = 0;
    bool found = false;
    for (const QImage& p : pictures)
      if (const auto marks = stepMarks(p); !found && marks.size() == 1) {
        offset = offsetOf(marks[0]);
        found = true;
      }
    ASSERT_TRUE(found) << "no picture shows the PLC's step";
    const QRect line = visualLine(pictures[0], offset);
    ASSERT_FALSE(line.isEmpty()) << "no VISUAL block in the picture";
    // Every picture shows a value after "VAR1", as long a text as the
    // simulation sheet's "VAR1 = 0" before Start, and the values move.
    const int valueEnd = textEnd(before, visualLine(before, offset));
    ASSERT_GT(valueEnd, line.left() + 20) << "the simulation sheet shows no value";
    for (std::size_t n = 0; n < pictures.size(); ++n)
      EXPECT_GE(textEnd(pictures[n], line), valueEnd - 1) << "picture " << n << " shows no value";
    EXPECT_GE(distinctViews(pictures, line), 2) << "the PLC's VAR1 does not move on the sheet";
  }
};

// Replaces every copy of a text field's bytes in a project file (the same
// length; the rest of the field holds zeros): false when it was not there.
bool patchField(const fs::path& file, const std::string& from, const std::string& to) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  bool found = false;
  for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size())) {
    bytes.replace(at, to.size(), to);
    found = true;
  }
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  return found;
}

// A condition and a formula the formula parser refuses (the COMPARE's
// "VAR1<<5", the ASSIGN's "VAR1 = 1+*2"): Start compiles nothing for the
// target. The user is told that no program could be made, and the compile's
// errors name each block with its text and the parser's message; nothing is
// downloaded and the program does not go online.
TEST_F(FirstHour, StartWithARefusedFormulaStopsBeforeTheDownload) {
  const fs::path project = copyOf(ZERLO_SAMPLE_PROJECT, "REFUSED.MDL");
  ASSERT_TRUE(patchField(project, std::string("VAR1<5\0\0", 8), std::string("VAR1<<5\0", 8)));
  ASSERT_TRUE(patchField(project, std::string("VAR1\0\0\0\0\0\0" "0\0\0\0", 14), std::string("VAR1\0\0\0\0\0\0" "1+*2", 14)));
  const std::string script = openByFileSelector(project) + "menu \"View>Simulation Sheet\"\n" + kSheetOffersSimulation +
                             "menu \"Target>Start: Compile, Download, Go Online\"\nbox 1\n" +
                             "dialog \"Errors and Warnings\"\nfields\npress Close\n"
                             "until status shows \"status Simulation sheet:\"\nmenustate Target\nstatus\nbox 7\nclose\n";
  ASSERT_EQ(run(script, 90000), 0) << boxes() << output();
  const std::string log = boxes();
  EXPECT_NE(log.find("] Error!   Executable program could not be created."), std::string::npos) << log;
  EXPECT_NE(log.find("COMPARE VAR1<<5: Error:   Invalid syntax. (Help: Press F1)"), std::string::npos) << log;
  EXPECT_NE(log.find("ASSIGN VAR1 = 1+*2: Error:   Invalid syntax. (Help: Press F1)"), std::string::npos) << log;
  EXPECT_NE(log.find("2 error(s), 0 warning(s)."), std::string::npos) << log;
  EXPECT_NE(log.find("compile"), std::string::npos) << log;
  EXPECT_EQ(log.find("download"), std::string::npos) << "Start went on to the download\n" << log;
  EXPECT_EQ(log.find("online on"), std::string::npos) << log;
  EXPECT_NE(log.find("state Target>Online Mode d"), std::string::npos) << log;
  // The status line tells of the simulation sheet again: the compile is
  // over.
  const std::size_t after = log.rfind("\nstatus ");
  ASSERT_NE(after, std::string::npos) << log;
  const std::string status = log.substr(after + 1, log.find('\n', after + 1) - after - 1);
  EXPECT_EQ(status.find("Compiling"), std::string::npos) << log;
  EXPECT_EQ(status, "status Simulation sheet: Simulation > Start from Time Zero, then Next Step.") << log;
}

// Write and Read Parameters move the project's parameters as they are now:
// online with the sample, the WAIT's duration set to 3 s in its dialog and
// written to the software PLC, then set to 5 s in the dialog only; Read
// Parameters brings the PLC's 3 s back into the WAIT (its dialog shows it),
// and closing asks to save the project so changed.
TEST_F(FirstHour, WriteAndReadParametersMoveTheCurrentParameters) {
  const fs::path project = copyOf(ZERLO_SAMPLE_PROJECT, "PARAMS.MDL");
  const std::string onWait = "click 175 215\ndialog Wait\n";
  const std::string script =
      openByFileSelector(project) + "menu \"View>Simulation Sheet\"\n" + kSheetOffersSimulation +
      "menu \"Target>Start: Compile, Download, Go Online\"\n" + kOnline + onWait +
      "fill \"Duration (s)\" 3\npress OK\nwait 200\n" + "menu \"Target>Write Parameters to Target\"\nbox 6\nwait 300\n" +
      onWait + "fill \"Duration (s)\" 5\npress OK\nwait 200\n" + "note ---read\nmenu \"Target>Read Parameters from Target\"\nbox 6\nwait 500\n" +
      "note ---shown\n" + onWait + "fields\npress Cancel\nwait 100\nnote ---end\nkey F9\nwait 300\nbox 7\nclose\n";
  ASSERT_EQ(run(script, 90000), 0) << boxes() << output();
  const std::string log = boxes();
  EXPECT_NE(log.find("online on: COMM ON answered 1"), std::string::npos) << log;
  const std::size_t shown = log.find("note ---shown"), end = log.find("note ---end");
  ASSERT_NE(shown, std::string::npos) << log;
  const std::string dialog = log.substr(shown, end - shown);
  EXPECT_NE(dialog.find("field Duration (s) = 3.00"), std::string::npos) << log;
  EXPECT_EQ(log.find("Error!"), std::string::npos) << log;
  // The project changed by the values read: closing asked about it.
  EXPECT_NE(log.substr(end).find("Should project changes be saved"), std::string::npos) << log;
}

// A block the user placed answers a plain press in the simulation sheet as
// the sample's own blocks do: a WAIT dropped from the insert box opens its
// "Wait" dialog, and so does one copied and pasted, in the project as it was
// saved and opened again.
TEST_F(FirstHour, BlocksTheUserPlacedAnswerAPressInTheSimulationSheet) {
  const fs::path project = copyOf(ZERLO_SAMPLE_PROJECT, "MINE.MDL");
  const std::string placed =
      openByFileSelector(project) + "key 1\ndrag Wait 450 300\ndialog Wait\nfill \"Duration (s)\" 4\npress OK\n" +
      "wait 100\nclick 450 300 ctrl\nkey Ctrl+C\nkey Ctrl+V\nmove 450 400\nclick 450 400\nclick 600 470\n" +
      "wait 100\nmenu \"File>Save Project\"\nwait 200\nmenu \"File>Close Project\"\nwait 200\n";
  const std::string pressed = openByFileSelector(project) + "key F8\nwait 300\n" +
                              "note ---dropped\nclick 450 300\ndialog Wait\nfields\npress Cancel\nwait 100\n" +
                              "note ---pasted\nclick 450 400\ndialog Wait\nfields\npress Cancel\nwait 100\n" +
                              "note ---end\nbox 7\nclose\n";
  ASSERT_EQ(run(placed + "close\n", 90000), 0) << boxes() << output();
  ASSERT_EQ(run(pressed, 90000), 0) << boxes() << output();
  const std::string log = boxes();
  const std::size_t dropped = log.find("note ---dropped"), pasted = log.find("note ---pasted");
  ASSERT_TRUE(dropped != std::string::npos && pasted != std::string::npos) << log;
  EXPECT_NE(log.substr(dropped, pasted - dropped).find("field Duration (s) = 4.00"), std::string::npos) << log;
  EXPECT_NE(log.substr(pasted).find("field Duration (s) = 4.00"), std::string::npos) << log;
}

TEST_F(FirstHour, TheSampleStepsWithChangingValues) {
  const fs::path project = copyOf(ZERLO_SAMPLE_PROJECT, "SAMPLE.MDL");
  stepsChangeTheShownValues(openByFileSelector(project), "sample_step");
}

TEST_F(FirstHour, TheSampleOnlineShowsThePlcsValues) {
  const fs::path project = copyOf(ZERLO_SAMPLE_PROJECT, "SAMPLE.MDL");
  onlineShowsThePlcsValues(openByFileSelector(project), "sample");
}

// A key does what its menu item does, and only while the item is enabled:
// F5 (Start) while the simulation runs does nothing (its item is disabled
// then: switch the simulation off first), F9 (Online Mode) offline neither.
TEST_F(FirstHour, KeysOfDisabledItemsDoNothing) {
  const fs::path project = copyOf(ZERLO_SAMPLE_PROJECT, "SAMPLE.MDL");
  const std::string script = openByFileSelector(project) + "key F8\nwait 300\nmenu \"Simulation>Simulation ein\"\n" +
                             "wait 200\nmenustate Target\nnote ---keys\nkey F5\nkey F9\nwait 500\nmenustate Target\n" +
                             "menustate Simulation\nbox 7\nclose\n";
  ASSERT_EQ(run(script), 0) << boxes() << output();
  const std::string log = boxes();
  const std::size_t keys = log.find("note ---keys");
  ASSERT_NE(keys, std::string::npos) << log;
  EXPECT_NE(log.find("state Target>Start: Compile, Download, Go Online d"), std::string::npos) << log;
  EXPECT_EQ(log.find("login", keys), std::string::npos) << "F5 ran Start\n" << log;
  EXPECT_NE(log.find("state Target>Online Mode d", keys), std::string::npos) << log;
  EXPECT_NE(log.find("state Simulation>Simulation aus e", keys), std::string::npos) << log;
}

// The template that says it runs: a new project made from it by File > New
// Project runs as the sample does, stepped and online.
TEST_F(FirstHour, TheFlowTemplateRunsLikeTheSample) {
  const fs::path folder = base / "Neue Projekte ü";
  const std::string make = "menu \"File>New Project...\"\ndialog \"New Project\"\n"
                           "choose \"Select a template\" \"Counting loop of flow blocks (runs)\"\n"
                           "fill \"Enter project name\" LOOP\nfill Directory " +
                           scriptWord(folder.string() + "/") + "\npress OK\nwait 300\n";
  stepsChangeTheShownValues(make, "template_step");
  fs::remove(base / "boxes.log");
  ASSERT_TRUE(fs::exists(folder / "LOOP.MDL")) << boxes();
  onlineShowsThePlcsValues(openByFileSelector(folder / "LOOP.MDL"), "template");
}

// The first steps of Help > Help Contents, worked in the page's order
// through the menu items the page names: each of them must be there and
// enabled when the step before it is done (the driver fails on a greyed
// item), and the last ones take the new project online on the software PLC.
TEST_F(FirstHour, TheFirstStepsOfTheHelpContentsWorkInTheirOrder) {
  std::ifstream in(fs::path(ZERLO_BIN_DIR) / "ENGLISH" / "contents.html", std::ios::binary);
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t from = page.find("<ol class=\"firststeps\">");
  ASSERT_NE(from, std::string::npos) << "the contents have no first steps";
  const std::string steps = page.substr(from, page.find("</ol>", from) - from);
  const fs::path folder = base / "Neue Projekte ü";
  // What a step's dialog is answered with, and how long its work takes.
  const std::map<std::string, std::string> after = {
      {"File>New Project...", "dialog \"New Project\"\nchoose \"Select a template\" \"Counting loop of flow blocks (runs)\"\n"
                              "fill \"Enter project name\" FIRST\nfill Directory " + scriptWord(folder.string() + "/") +
                              "\npress OK\n"},
      {"Target>Start: Compile, Download, Go Online", kOnline},
  };
  std::string script, order;
  for (const zerlotest::help::Named& n : zerlotest::help::menuPaths(zerlotest::help::readerText(steps))) {
    ASSERT_NE(n.item, nullptr) << n.menu << " > " << n.label;
    const std::string path = n.menu + ">" + n.label;
    order += path + "\n";
    script += "menu " + scriptWord(path) + "\n";
    if (auto a = after.find(path); a != after.end()) script += a->second;
    script += "wait 300\n";
  }
  EXPECT_NE(order.find("View>Simulation Sheet\nSimulation>Simulation ein\n"), std::string::npos) << order;
  ASSERT_EQ(run(script + "box 7\nclose\n", 90000), 0) << order << boxes() << output();
  EXPECT_TRUE(fs::exists(folder / "FIRST.MDL")) << boxes();
  EXPECT_NE(boxes().find("online on: COMM ON answered 1"), std::string::npos) << order << boxes();
}

} // namespace
