// Acceptance tests of the worksheets: several sheets of one logic, what the
// sheet shows after edits and drops, saves in the middle of a gesture, the
// project's changed mark, wires with corners, pictures on the sheet. Zerlo is
// driven as a user drives it (menus by label, the insert box, the sheet's
// mouse) and what the user would see is asserted.
#include "emptyproject.h"
#include "inifile.h"
#include "model/document.h"
#include "model/editing.h"
#include "model/fake_services.h"
#include "model/memory.h"
#include "modelfiles/project.h"
#include "platform/paths.h"
#include "zerlo_process.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <algorithm>
#include <cstdio>
#include <regex>

namespace {

namespace fs = std::filesystem;
using zerlotest::openByFileSelector;
using zerlotest::readAll;
using zerlotest::scriptWord;
using zerlotest::writeEmptyProject;
using zerlotest::ZerloProcess;

class SheetAcceptance : public ZerloProcess {
protected:
  void SetUp() override {
    ZerloProcess::SetUp();
    makeProgramDir();
    placeFolders();
    fs::create_directories(ZERLO_SCREEN_DIR);
  }

  fs::path emptyProject(const std::string& name) {
    const fs::path p = base / "Projekte" / name;
    fs::create_directories(p.parent_path());
    EXPECT_TRUE(writeEmptyProject(p));
    return p;
  }
  fs::path sampleProject(const std::string& name) {
    const fs::path p = base / "Projekte" / name;
    fs::create_directories(p.parent_path());
    fs::copy_file(ZERLO_SAMPLE_PROJECT, p, fs::copy_options::overwrite_existing);
    return p;
  }
  std::string shot(const std::string& name) { return std::string(ZERLO_SCREEN_DIR) + "/sheets_" + name + ".png"; }

  std::string dump(const fs::path& project) { return mdltoolDump(project); }
};

// Dark pixels of a picture inside a rectangle.
int darkIn(const QImage& img, int x0, int y0, int x1, int y1) {
  int dark = 0;
  for (int y = std::max(0, y0); y < std::min(img.height(), y1); ++y)
    for (int x = std::max(0, x0); x < std::min(img.width(), x1); ++x)
      if (qGray(img.pixel(x, y)) < 80) ++dark;
  return dark;
}

// Two sheets of one logic: View > Main Program in New Window, Window > Tile.
// Select All and Delete Selection in the second sheet (and Undo there); the
// first, brought to the front, shows the logic as it is now: no gate after
// the deletion, both gates again after its undo. No freed record is read
// (the sanitizer build stops the program at such a read).
TEST_F(SheetAcceptance, TwoSheetsOfOneLogicFollowADeletionAndItsUndo) {
  struct Case { const char* name; const char* edit; bool gatesBack; };
  const Case cases[] = {{"delete", "menu \"Edit>Select All\"\nmenu \"Edit>Delete Selection\"\nwait 200\n", false},
                        {"undo", "menu \"Edit>Select All\"\nmenu \"Edit>Delete Selection\"\nwait 200\n"
                                 "menu \"Edit>Undo\"\nwait 200\n", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path project = emptyProject("TWO.MDL");
    fs::remove(base / "boxes.log");
    const std::string before = shot(std::string(c.name) + "0"), edited = shot(std::string(c.name) + "1"),
                      after = shot(std::string(c.name) + "2");
    const std::string script =
        openByFileSelector(project) +
        "prompt 2\nprompt 2\nmenu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfill Auswahl And\npress OK\n"
        "move 120 120\nclick 120 120\n"
        "menu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfill Auswahl Or\npress OK\nmove 220 120\nclick 220 120\n"
        "menu \"View>Main Program in New Window\"\nwait 300\nmenu \"Window>Tile\"\nwait 600\n"
        "shot " + scriptWord(before) + "\n" + c.edit + "wait 600\nshot " + scriptWord(edited) + "\n" +
        "menu \"Window>1: $MAIN\"\nwait 600\nshot " + scriptWord(after) + "\nbox 7\nclose\n";
    EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
    const QImage a(QString::fromStdString(before)), e(QString::fromStdString(edited)),
        b(QString::fromStdString(after));
    ASSERT_FALSE(a.isNull() || e.isNull() || b.isNull()) << boxes();
    // The sheets' upper parts, where the gates are (the insert box covers
    // part of the lower right; the title bars above change with the activation).
    const int top = a.height() * 14 / 100, bottom = a.height() * 55 / 100;
    const int gates = darkIn(a, 0, top, a.width(), bottom);
    // Right after the edit (the other sheet repainted without being
    // touched) and with the other sheet in front: the same picture.
    const int edit = darkIn(e, 0, top, e.width(), bottom), front = darkIn(b, 0, top, b.width(), bottom);
    EXPECT_EQ(edit, front) << "the other sheet showed the edit at once";
    if (c.gatesBack) EXPECT_EQ(front, gates) << "both sheets show the gates again";
    else EXPECT_LT(front, gates) << "both sheets lose the gates";
  }
}

// A WAIT dragged from the insert box onto the sample and its dialog answered
// 2.5 s: the sheet changes only where the new block lies (the other blocks
// keep their texts, "M1 cw", "0.2 s", ...), and the new block shows its time.
TEST_F(SheetAcceptance, ADroppedBlockLeavesTheOtherBlocksTexts) {
  const fs::path project = sampleProject("DROP.MDL");
  const std::string before = shot("drop0"), after = shot("drop1");
  EXPECT_EQ(run(openByFileSelector(project) + "shot " + scriptWord(before) +
                "\ndrag Wait 400 500\ndialog Wait\nfill \"Duration (s)\" 2.5\npress OK\nwait 300\nshot " +
                scriptWord(after) + "\nbox 7\nclose\n"),
            0)
      << boxes() << output();
  const QImage a(QString::fromStdString(before)), b(QString::fromStdString(after));
  ASSERT_FALSE(a.isNull() || b.isNull() || a.size() != b.size()) << boxes();
  // The sample's flow column (START, ASSIGN "VAR1", OUTPUT "M1 cw", WAIT
  // "0.2 s", INC/DEC "VAR1", OUTPUT "M1 off", COMPARE "VAR1<5") and its
  // value display are drawn as before.
  const QRect flow(150, 100, 200, 360);
  int differ = 0;
  for (int y = flow.top(); y <= flow.bottom(); ++y)
    for (int x = flow.left(); x <= flow.right(); ++x) differ += a.pixel(x, y) != b.pixel(x, y);
  EXPECT_EQ(differ, 0) << "the other blocks keep their texts";
  // The new block, where it was dropped: its second line (the time) is written.
  const QRect around(330, 500, 120, 120);
  QRect block;
  for (int y = around.top(); y <= around.bottom(); ++y)
    for (int x = around.left(); x <= around.right(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) block |= QRect(x, y, 1, 1);
  ASSERT_FALSE(block.isEmpty()) << "the block shows";
  EXPECT_GT(darkIn(b, block.left() + 3, block.center().y(), block.right() - 3, block.bottom() - 5), 10)
      << "the new block shows its time";
}

// File > Save Project while a wire is being drawn (after its first press),
// and while a gate chosen by Insert Block follows the mouse: the gesture
// ends without a trace (no wire, no gate) and the project is saved; no box
// tells of a failure that never happened. Select All chosen while a gate
// follows the mouse selects the sheet's gates.
TEST_F(SheetAcceptance, SaveInTheMiddleOfAGestureSaves) {
  const fs::path project = emptyProject("BUSY.MDL");
  const std::string gates = "prompt 2\nprompt 2\nmenu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfill Auswahl And\n"
                            "press OK\nmove 120 120\nclick 120 120\n"
                            "menu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfill Auswahl Or\npress OK\n"
                            "move 220 120\nclick 220 120\n";
  const std::string script =
      openByFileSelector(project) + gates +
      // A wire begun at AND's output, then saved.
      "button Connect\nclick 153 135\nclick 180 135\nmenu \"File>Save Project\"\nwait 200\nnote ---wire\n"
      // A third gate following the mouse, then Select All and a save.
      "button Select\nprompt 2\nmenu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfill Auswahl And\npress OK\n"
      "move 320 220\nmenu \"Edit>Select All\"\nmenustate Edit\nmenu \"File>Save Project\"\nwait 200\n"
      "note ---placing\nclose\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  const std::string log = boxes();
  EXPECT_EQ(log.find("could not be saved"), std::string::npos) << log;
  EXPECT_EQ(log.find("Should project changes be saved"), std::string::npos) << "saved\n" << log;
  const std::size_t placing = log.find("note ---wire");
  ASSERT_NE(placing, std::string::npos) << log;
  EXPECT_NE(log.find("state Edit>Delete Selection e", placing), std::string::npos) << "Select All selected\n" << log;
  const std::string file = dump(project);
  int gatesSaved = 0;
  for (std::size_t at = file.find("    gate "); at != std::string::npos; at = file.find("    gate ", at + 1)) ++gatesSaved;
  EXPECT_EQ(gatesSaved, 2) << "neither the gate being placed nor a wire is saved\n" << file;
  EXPECT_EQ(file.find(" from gate "), std::string::npos) << file;
}

// What marks the project changed (closing then asks to save): only what a
// save would write differently. A click or a double-click on the sample's
// VISUAL, or WAIT's dialog answered OK unchanged or cancelled, change
// nothing; a duration entered there, or the VISUAL dragged elsewhere, do.
TEST_F(SheetAcceptance, OnlyAChangeMarksTheProjectChanged) {
  struct Case { const char* name; const char* steps; bool asks; };
  const Case cases[] = {
      {"click", "click 305 250\n", false},
      {"double-click", "dclick 305 250\n", false},
      {"WAIT OK unchanged", "click 175 215 right\ndialog Wait\npress OK\n", false},
      {"WAIT cancelled", "click 175 215 right\ndialog Wait\npress Cancel\n", false},
      {"WAIT 2.5 s", "click 175 215 right\ndialog Wait\nfill \"Duration (s)\" 2.5\npress OK\n", true},
      {"VISUAL dragged", "down 305 250\nmove 305 300\nmove 305 350\nup 305 350\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path project = sampleProject("MARK.MDL");
    fs::remove(base / "boxes.log");
    EXPECT_EQ(run(openByFileSelector(project) + c.steps + "wait 200\nnote ---close\n" + (c.asks ? "box 7\n" : "") +
                  "menu \"File>Close Project\"\nwait 200\nclose\n"),
              0)
        << boxes() << output();
    const std::string log = boxes();
    const std::size_t closing = log.find("note ---close");
    ASSERT_NE(closing, std::string::npos) << log;
    EXPECT_EQ(log.find("Should project changes be saved", closing) != std::string::npos, c.asks) << log;
  }
}

// AND placed at (120, 120) and OR at (300, 250) by Edit > Insert Block.
const std::string kAndAndOrPlaced =
    "prompt 2\nprompt 2\nmenu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfill Auswahl And\npress OK\n"
    "move 120 120\nclick 120 120\nmenu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfill Auswahl Or\npress OK\n"
    "move 300 250\nclick 300 250\n";

// A wire drawn with the Connect tool from AND's output over two corners to
// OR's first input keeps the corners where the user pressed them. While it is
// drawn the status line says how it goes on, and what it says is so: Esc does
// not end it, the next clicks still bend and end it.
TEST_F(SheetAcceptance, AWireKeepsItsCorners) {
  const fs::path project = emptyProject("WIRE.MDL");
  const std::string script =
      openByFileSelector(project) +
      kAndAndOrPlaced + "button Connect\nclick 153 135\nstatus\nkey Escape\nclick 200 135\nclick 200 258\n"
      "click 297 258\nwait 100\nbutton Select\nmenu \"File>Save Project\"\nwait 200\nclose\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  EXPECT_NE(boxes().find("status Wiring: click where the wire bends, then the input pin where it ends."),
            std::string::npos) << boxes();
  const std::string file = dump(project);
  EXPECT_NE(file.find("from gate 1#1 pin 1 wire 155,135 200,135 200,260 "), std::string::npos) << file;
}

// Two sheets of one logic; in the second a gate follows the mouse (chosen by
// Insert Block, or OR lifted by a press) when that sheet is closed by its
// close box, or when another tool is taken (the tool bar's Connect, the Edit
// menu's Delete Mode). The gesture ends there: the chosen gate is not made
// and the lifted one goes back where it was - nothing stays parked at (3, 3)
// in the saved project.
TEST_F(SheetAcceptance, AGateThatFollowsTheMouseIsNotLeftParked) {
  const std::string placing = "prompt 2\nmenu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfill Auswahl And\n"
                              "press OK\nmove 200 400\n";
  const std::string lifted = "down 315 265\nmove 330 300\n";
  struct Case { const char* name; std::string gesture; const char* end; };
  const Case cases[] = {{"placing, sheet closed", placing, "sheet close\n"},
                        {"lifted, sheet closed", lifted, "sheet close\n"},
                        {"placing, Connect tool", placing, "button Connect\n"},
                        {"lifted, Delete Mode", lifted, "menu \"Edit>Delete Mode\"\n"}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path project = emptyProject("PARKED" + std::to_string(++n) + ".MDL");
    const std::string script =
        openByFileSelector(project) +
        kAndAndOrPlaced + "menu \"View>Main Program in New Window\"\nwait 300\n"
        "menu \"Window>Tile\"\nwait 300\nbutton Select\n" + c.gesture + "wait 100\n" + c.end +
        "wait 300\nmenu \"File>Save Project\"\nwait 200\nclose\n";
    EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
    const std::string file = dump(project);
    int gates = 0;
    const std::regex gate("\n    gate \\d+ kind \\d+ at ");
    for (std::sregex_iterator it(file.begin(), file.end(), gate), end; it != end; ++it) ++gates;
    EXPECT_EQ(gates, 2) << file;
    EXPECT_TRUE(std::regex_search(file, std::regex("gate \\d+ kind 1 at 120,120 "))) << file;
    EXPECT_TRUE(std::regex_search(file, std::regex("gate \\d+ kind 2 at 300,250 "))) << file;
  }
}

// AND wired to OR, AND's output and OR's first input negated (Ctrl with a
// right press on the pin), both copied and pasted: the pasted wire leaves and
// enters its pins where the drawn one does (5 units out of a negated pin),
// keeps the drawn wire's route, and the saved project passes the model's
// checker with its net invariants (mdltool check).
TEST_F(SheetAcceptance, APastedWireOfNegatedPinsKeepsItsEnds) {
  const fs::path project = emptyProject("NEGATED.MDL");
  const std::string script =
      openByFileSelector(project) +
      kAndAndOrPlaced + "button Connect\nclick 153 135\nclick 297 258\nwait 100\nbutton Select\n"
      "click 153 135 right ctrl\nwait 100\nclick 298 260 right ctrl\nwait 100\n"
      "menu \"Edit>Select All\"\nmenu \"Edit>Copy\"\nmenu \"Edit>Deselect All\"\nmenu \"Edit>Paste\"\n"
      "move 150 400\nclick 150 400\nwait 200\nmenu \"File>Save Project\"\nwait 200\nclose\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  const std::string file = dump(project);
  // The drawn wire, and the pasted one 30, 280 further.
  std::smatch drawn, pasted;
  ASSERT_TRUE(std::regex_search(file, drawn, std::regex("in 1 type \\d+ flags 1 from gate 1#1 pin 1 wire ([^\n]*)")))
      << file;
  ASSERT_TRUE(std::regex_search(file, pasted, std::regex("in 1 type \\d+ flags 1 from gate 3#3 pin 1 wire ([^\n]*)")))
      << file;
  std::string moved;
  const std::string points = drawn[1];
  const std::regex point("(-?\\d+),(-?\\d+)");
  for (std::sregex_iterator it(points.begin(), points.end(), point), end; it != end; ++it)
    moved += (moved.empty() ? "" : " ") + std::to_string(std::stoi((*it)[1]) + 30) + "," +
             std::to_string(std::stoi((*it)[2]) + 280);
  EXPECT_EQ(std::string(pasted[1]), moved) << file;
  const fs::path out = base / "check.txt";
  const std::string cmd =
      std::string("'") + ZERLO_BIN_DIR + "/mdltool' check '" + project.string() + "' > '" + out.string() + "' 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << readAll(out);
}

// Options > Copy Subprogram..., then the copy dragged once from the insert
// box onto $MAIN: the saved project holds exactly one call of it (the insert
// box's preview of the block is never in the project), and the new gate's
// number follows the last one by one.
TEST_F(SheetAcceptance, ASubprogramDroppedOnceIsCalledOnce) {
  const fs::path project = sampleProject("COPY.MDL");
  const auto counterOf = [](const std::string& dump) {
    std::smatch m;
    return std::regex_search(dump, m, std::regex("logic \"\\$MAIN\"[^\n]* counter (\\d+)")) ? std::stoi(m[1]) : -1;
  };
  const int before = counterOf(dump(project));
  ASSERT_GT(before, 0);
  EXPECT_EQ(run(openByFileSelector(project) +
                "menu \"Options>Copy Subprogram...\"\ndialog \"Copy Subprogram\"\nfill \"#1083\" FACE1\npress OK\n"
                "wait 300\ndrag FACE1 300 500\nwait 300\nbutton Select\nmenu \"File>Save Project\"\nwait 200\nclose\n"),
            0)
      << boxes() << output();
  const std::string after = dump(project);
  const std::regex call("\n    gate (\\d+) kind 0 at [^\n]*\"FACE1\"");
  std::vector<int> numbers;
  for (auto it = std::sregex_iterator(after.begin(), after.end(), call); it != std::sregex_iterator(); ++it)
    numbers.push_back(std::stoi((*it)[1]));
  ASSERT_EQ(numbers.size(), 1u) << after;
  EXPECT_EQ(numbers[0], before + 1) << after;
  EXPECT_EQ(counterOf(after), before + 1) << after;
  EXPECT_EQ(after.find("999FB"), std::string::npos) << after;
}

// A project whose main sheet shows a background picture and calls a
// subprogram drawn as its picture, both in the project's "BITMAP" folder;
// the gate picture has a long name that its field holds by its alias, beside
// another long name of the same beginning.
bool writePictureProject(const fs::path& path, bool withPictures) {
  const fs::path bitmaps = path.parent_path() / "BITMAP";
  fs::create_directories(bitmaps);
  const auto picture = [&](const char* name, QColor colour, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img.save(QString::fromStdString((bitmaps / name).string()), "BMP");
  };
  if (withPictures &&
      !(picture("BACK.BMP", QColor(0, 0, 255), 120, 80) && picture("LongPicture_Red.bmp", QColor(255, 0, 0), 40, 40) &&
        picture("LongPicture_Blue.bmp", QColor(0, 255, 0), 40, 40)))
    return false;
  return zerlotest::writeProject(path, [&](model::DocumentRecord& doc) {
    model::LogicRecord* main = model::ge_NewLogic("$MAIN");
    model::LogicRecord* sub = model::ge_NewLogic("SUB");
    model::GateRecord* call = nullptr;
    if (!main || !sub || !model::ge_CreateGateAsked(main, model::kKindCall, sub, nullptr, 200, 200, call) || !call)
      return false;
    const std::string alias = plat::path::uniqueShortAlias((bitmaps / "LongPicture_Red.bmp").string());
    sub->Flags |= 0x4000;
    std::snprintf(sub->Text1, sizeof sub->Text1, "%s", alias.c_str());
    main->Flags |= 0x8000;
    std::snprintf(main->Text2, sizeof main->Text2, "%s", "BACK.BMP");
    model::EditLogic(doc) = main;
    return true;
  });
}

// Pixels of one colour in a picture's sheet part.
int colourPixels(const QImage& img, QColor c) {
  int n = 0;
  for (int y = img.height() / 10; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == c;
  return n;
}

// The sheet of the running program shows the background picture and the
// subprogram gate's picture (the red one its alias names, not the green
// one), and so does the printout (its pages hold the pictures as images);
// without the picture files neither shows a picture.
TEST_F(SheetAcceptance, GatePictureAndSheetBackgroundShowOnTheSheetAndInThePrintout) {
  for (const bool withPictures : {true, false}) {
    SCOPED_TRACE(withPictures ? "pictures there" : "pictures missing");
    const fs::path folder = base / (withPictures ? "Bilder" : "Ohne");
    const fs::path project = folder / "PICS.MDL";
    ASSERT_TRUE(writePictureProject(project, withPictures));
    const std::string picture = shot(withPictures ? "pictures" : "nopictures");
    const fs::path pdf = base / (withPictures ? "pictures.pdf" : "nopictures.pdf");
    fs::remove(base / "boxes.log");
    EXPECT_EQ(run(openByFileSelector(project) + "shot " + scriptWord(picture) +
                  "\nmenu \"File>Print Worksheet\"\ndialog Print\nfill \"Output file\" " + scriptWord(pdf.string()) +
                  "\npress Print\nwait 500\nclose\n"),
              0)
        << boxes() << output();
    const QImage img(QString::fromStdString(picture));
    ASSERT_FALSE(img.isNull()) << boxes();
    const int blue = colourPixels(img, QColor(0, 0, 255)), red = colourPixels(img, QColor(255, 0, 0)),
              green = colourPixels(img, QColor(0, 255, 0));
    const std::string printed = readAll(pdf);
    ASSERT_EQ(printed.rfind("%PDF", 0), 0u) << boxes();
    const bool images = printed.find("/Subtype /Image") != std::string::npos;
    if (withPictures) {
      EXPECT_GT(blue, 2000) << "the background";
      EXPECT_GT(red, 500) << "the gate's picture";
      EXPECT_EQ(green, 0) << "not the other long-named picture";
      EXPECT_TRUE(images) << "the printout holds the pictures";
    } else {
      EXPECT_EQ(blue + red + green, 0);
      EXPECT_FALSE(images);
    }
  }
}

// View > I/O Labels shows the port names of the blocks beside their pins
// (the sample's flow blocks name theirs IN, IN2 and OUT): the sheet gains
// dark points; chosen again, the sheet is as it was.
TEST_F(SheetAcceptance, IOLabelsShowTheBlocksPortNames) {
  const fs::path project = sampleProject("LABELS.MDL");
  const std::string off = shot("labels0"), on = shot("labels1"), offAgain = shot("labels2");
  EXPECT_EQ(run(openByFileSelector(project) + "shot " + scriptWord(off) + "\nmenu \"View>I/O Labels\"\nwait 300\nshot " +
                scriptWord(on) + "\nmenu \"View>I/O Labels\"\nwait 300\nshot " + scriptWord(offAgain) + "\nclose\n"),
            0)
      << boxes() << output();
  const QImage a(QString::fromStdString(off)), b(QString::fromStdString(on)), c(QString::fromStdString(offAgain));
  ASSERT_FALSE(a.isNull() || b.isNull() || c.isNull() || a.size() != b.size() || a.size() != c.size()) << boxes();
  // The sample's flow column and what lies beside it.
  const QRect sheet(100, 90, 300, 420);
  const int plain = darkIn(a, sheet.left(), sheet.top(), sheet.right(), sheet.bottom());
  EXPECT_GT(darkIn(b, sheet.left(), sheet.top(), sheet.right(), sheet.bottom()), plain + 100) << "the labels show";
  EXPECT_EQ(darkIn(c, sheet.left(), sheet.top(), sheet.right(), sheet.bottom()), plain) << "and go again";
  // Switched on in the settings ("iolabel" of OBEL.INI), the labels show from the start.
  zerlotest::setIniKey(dir / "OBEL.INI", "SYSTEM", "iolabel", "on");
  const std::string started = shot("labels3");
  EXPECT_EQ(run(openByFileSelector(project) + "shot " + scriptWord(started) + "\nclose\n"), 0) << boxes() << output();
  const QImage d(QString::fromStdString(started));
  ASSERT_FALSE(d.isNull() || d.size() != a.size()) << boxes();
  EXPECT_EQ(darkIn(d, sheet.left(), sheet.top(), sheet.right(), sheet.bottom()),
            darkIn(b, sheet.left(), sheet.top(), sheet.right(), sheet.bottom()));
}

} // namespace

namespace {

// The status line the user sees shows the editor's texts: in a run window
// of the project of all seventeen blocks, a click on the main sheet's call
// gate enters its subprogram ALL, and the status line shows the program's
// title with the module-qualified name of the level; Back to Upper Level
// shows the main sheet's again.
TEST_F(SheetAcceptance, TheEditorsStatusTextsShowInTheStatusLine) {
  const fs::path project = base / "Projekte" / "ALL.MDL";
  fs::create_directories(project.parent_path());
  fs::copy_file(fs::path(ZERLO_TEST_DATA) / "blocklib" / "demoall.mdl", project, fs::copy_options::overwrite_existing);
  EXPECT_EQ(run(openByFileSelector(project) + "status\nmenu \"View>Simulation Sheet\"\nwait 300\nclick 210 110\nwait 200\n"
                "status\nmenu \"Simulation>Back to Upper Level\"\nwait 200\nstatus\nclose\n"),
            0)
      << boxes() << output();
  const auto status = logLines("status ");
  ASSERT_EQ(status.size(), 3u) << boxes();
  EXPECT_EQ(status[1].rfind("status  Kestrum V5.05", 0), 0u) << boxes();
  // The title fills its 21 places, so the level's name stands apart from it.
  EXPECT_EQ(status[1].rfind("status  Kestrum V5.05       ", 0), 0u) << boxes();
  EXPECT_NE(status[1].find("ALL"), std::string::npos) << "the level entered\n" << boxes();
  EXPECT_EQ(status[2].rfind("status  Kestrum V5.05", 0), 0u) << boxes();
  EXPECT_EQ(status[2].find("ALL"), std::string::npos) << "the upper level again\n" << boxes();
}

// The sample in two tiled sheets: the new one (on the left, active) and the
// first (on the right). The VISUAL block dragged in the new sheet: the
// first, not touched, shows nothing of the lifted block at its top left
// during the drag and shows the move at once, as it shows it once brought to
// the front. Then a WAIT dragged from the insert box onto the first sheet:
// the new one shows it at once, as it does once brought to the front.
TEST_F(SheetAcceptance, TwoTiledSheetsStayInStepThroughAMoveAndAPlacement) {
  const fs::path project = sampleProject("STEP.MDL");
  std::vector<std::string> shots;
  for (int i = 0; i < 6; ++i) shots.push_back(shot("step" + std::to_string(i)));
  const std::string script =
      openByFileSelector(project) + "menu \"View>Main Program in New Window\"\nwait 300\nmenu \"Window>Tile\"\nwait 600\n"
      "shot " + scriptWord(shots[0]) + "\ndown 290 240\nmove 290 280\nmove 290 330\nwait 100\nshot " +
      scriptWord(shots[1]) + "\nup 290 330\nwait 300\nshot " + scriptWord(shots[2]) +
      "\nmenu \"Window>1: $MAIN\"\nwait 300\nshot " + scriptWord(shots[3]) +
      "\ndrag Wait 300 60\ndialog Wait\npress OK\nwait 300\nshot " + scriptWord(shots[4]) +
      "\nmenu \"Window>2: $MAIN\"\nwait 300\nshot " + scriptWord(shots[5]) + "\nbox 7\nclose\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  std::vector<QImage> p;
  for (const std::string& s : shots) p.emplace_back(QString::fromStdString(s));
  for (const QImage& i : p) ASSERT_FALSE(i.isNull()) << boxes();
  // The sheets' upper parts below the frame's bars (the insert box covers
  // part of the lower right), left and right of the middle.
  const int top = p[0].height() * 16 / 100, bottom = p[0].height() * 55 / 100, middle = p[0].width() / 2;
  auto left = [&](const QImage& i) { return darkIn(i, 8, top, middle - 30, bottom); };
  auto right = [&](const QImage& i) { return darkIn(i, middle + 30, top, i.width() - 8, bottom); };
  EXPECT_EQ(darkIn(p[1], middle + 8, top, middle + 120, top + 60), darkIn(p[0], middle + 8, top, middle + 120, top + 60))
      << "nothing of the lifted block at the first sheet's top left";
  EXPECT_NE(right(p[2]), right(p[0])) << "the first sheet shows the move";
  EXPECT_EQ(right(p[2]), right(p[3])) << "the first sheet showed the move at once";
  EXPECT_NE(left(p[4]), left(p[3])) << "the new sheet shows the placed block";
  EXPECT_EQ(left(p[4]), left(p[5])) << "the new sheet showed the placement at once";
}

// Edit > Insert Block shows the block dialog: "Standard" chosen and "And"
// typed, its preview shows the gate (a name no library holds leaves it
// empty), OK places it where the user clicks after its question; then a block
// of the standard block library chosen from its lists is placed the same way.
TEST_F(SheetAcceptance, InsertBlockPlacesTheBlockItsDialogPreviews) {
  const fs::path project = emptyProject("INSERT.MDL");
  const std::string none = shot("insert_none"), andGate = shot("insert_and"), wait = shot("insert_wait");
  const std::string script =
      openByFileSelector(project) +
      "menu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfields\n"
      "choose Bibliothek Standard\nfill Auswahl Xyz\nshot " + scriptWord(none) + " dialog\n"
      "fill Auswahl And\nshot " + scriptWord(andGate) + " dialog\npress OK\nprompt 2\n"
      "move 150 150\nclick 150 150\n"
      "menu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nchoose Bibliothek ZRLFB02\nchoose Baustein WAITV3\n"
      "shot " + scriptWord(wait) + " dialog\nfields\npress OK\nmove 300 150\nclick 300 150\ndialog Wait\npress OK\n"
      "menu \"File>Save Project\"\nwait 100\nclose\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  const std::string log = boxes();
  EXPECT_NE(log.find("field Auswahl = Text"), std::string::npos) << "the dialog offers its last block\n" << log;
  EXPECT_NE(log.find("field Auswahl = WAITV3"), std::string::npos) << log;
  EXPECT_NE(log.find("list Bibliothek = ZRLFB02"), std::string::npos) << log;
  // The dialog's pictures: the same but for the name typed and the preview
  // (right of the lists).
  const QImage a(QString::fromStdString(none)), b(QString::fromStdString(andGate)), c(QString::fromStdString(wait));
  ASSERT_FALSE(a.isNull() || b.isNull() || c.isNull() || a.size() != b.size()) << log;
  const int right = a.width() * 2 / 3;
  const int empty = darkIn(a, right, 0, a.width(), a.height() * 3 / 4);
  const int shown = darkIn(b, right, 0, b.width(), b.height() * 3 / 4);
  EXPECT_GT(shown, empty + 30) << "the preview shows the And gate";
  int differ = 0;
  for (int y = 0; y < b.height(); ++y)
    for (int x = right; x < std::min(b.width(), c.width()); ++x) differ += b.pixel(x, y) != c.pixel(x, y);
  EXPECT_GT(differ, 30) << "the preview follows the block chosen";
  // Both blocks are in the saved project, where they were placed.
  const std::string dump = mdltoolDump(project);
  EXPECT_TRUE(std::regex_search(dump, std::regex("gate \\d+ kind 1 at \\d+,\\d+ counts 2/1"))) << dump;
  EXPECT_NE(dump.find("type \"ZRLFB02\"/\"WAITV3\""), std::string::npos) << dump;
}

} // namespace
