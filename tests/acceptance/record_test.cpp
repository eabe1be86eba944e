// Record gates and the trend sheet in the real Zerlo, worked as a user works
// it through the UI script: a Read-Record gate placed by name reads a ".VDB"
// file chosen in its parameter form, a Write-Record gate wired to it writes
// what it reads into another one; a simulation run on the simulation sheet
// steps them, and the written file is closed and takes its own name (from
// its work name NAME.VDB~) when the run ends.
#include "emptyproject.h"
#include "zerlo_process.h"

#include "model/document.h"
#include "model/editing.h"
#include "model/fake_services.h"
#include "model/memory.h"
#include "modelfiles/project.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <sys/mount.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using zerlotest::kDisplayDrawn;
using zerlotest::kSimulationOn;
using zerlotest::openByFileSelector;
using zerlotest::readAll;
using zerlotest::scriptWord;
using zerlotest::writeEmptyProject;
using zerlotest::ZerloProcess;

// A ".VDB" file of one value per record: the time 0.1 k and 2 + 2 sin(0.3 k).
void writeInput(const fs::path& path, int records) {
  std::ofstream f(path, std::ios::binary);
  const std::uint16_t count = 1;
  f.write(reinterpret_cast<const char*>(&count), 2);
  for (int k = 0; k < records; ++k) {
    const double rec[2] = {0.1 * k, 2.0 + 2.0 * std::sin(0.3 * k)};
    f.write(reinterpret_cast<const char*>(rec), sizeof rec);
  }
}

class RecordAcceptance : public ZerloProcess {
protected:
  fs::path folder;
  void SetUp() override {
    ZerloProcess::SetUp();
    makeProgramDir();
    placeFolders();
    folder = base / "Messwerte ü";
    fs::create_directories(folder);
  }
};

// What a user does: a Read-Record gate inserted by name, its form answered
// (the first channel, then IN.VDB in the file dialog); a Write-Record gate
// beside it, its form answered with OUT.VDB; the reader's output wired to the
// writer's input; the project saved; on the simulation sheet the simulation
// switched on, started from time zero and stepped. The written file carries
// its work name while the run goes on; closing the simulation sheet ends the
// run, and the file is closed under its own name with a record per step: the
// values read from IN.VDB at their times.
TEST_F(RecordAcceptance, RecordGatesWriteAndReadAVdbFileInASimulationRun) {
  const fs::path project = folder / "REC.MDL";
  ASSERT_TRUE(writeEmptyProject(project));
  writeInput(folder / "IN.VDB", 400);
  const fs::path out = folder / "OUT.VDB", work = folder / "OUT.VDB~";
  const int steps = 10;
  std::string script = openByFileSelector(project) +
      "prompt 1\nprompt 1\nbutton Select\n"
      "menu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfill Auswahl Read-Record\npress OK\nmove 200 200\nclick 200 200\n"
      "dialog *\nfields\nfill * 1\npress OK\n"
      "dialog *\nfill \"File name\" " + scriptWord((folder / "IN.VDB").string()) + "\npress Open\nwait 100\n"
      "menu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfill Auswahl Write-Record\npress OK\nmove 350 200\nclick 350 200\n"
      "dialog *\nfill \"File name\" " + scriptWord(out.string()) + "\npress Save\nwait 100\n"
      "button Connect\nclick 232 210\nclick 347 210\nbutton Select\n"
      "menu \"File>Save Project\"\nwait 100\n"
      "menu \"View>Simulation Sheet\"\nwait 300\nmenu \"Simulation>Simulation ein\"\nwait 200\n"
      "menu \"Simulation>Start from Time Zero\"\nwait 200\n";
  for (int i = 0; i < steps; ++i) script += "menu \"Simulation>Next Step\"\nwait 50\n";
  script += hold("stepped") + "menu \"Simulation>Simulation aus\"\nwait 200\nmenu \"Window>Close Window\"\nwait 200\n" +
            hold("closed") + "box 7\nclose\n";
  const pid_t pid = start(script, 60000);
  // While the run goes on, the file is written under its work name.
  const bool stepped = awaitLog("note ---stepped");
  EXPECT_TRUE(stepped) << boxes();
  EXPECT_TRUE(fs::exists(work)) << "written under its work name during the run";
  release("stepped");
  // The run ended with its sheet: the file under its own name, Zerlo still running.
  const bool closed = awaitLog("note ---closed");
  EXPECT_TRUE(closed) << boxes();
  EXPECT_FALSE(fs::exists(work)) << "closed at the end of the run";
  EXPECT_TRUE(fs::exists(out));
  release("closed");
  EXPECT_EQ(finish(pid, 60000), 0) << boxes() << output();

  const std::string log = boxes();
  // The reader's form under the gate's title, the question beside its field.
  EXPECT_NE(log.find("dialog [Set Parameter Gate No :   1; Name : Read-Record] 1st channel? (Max= 0)"),
            std::string::npos)
      << log;
  const std::string bytes = readAll(out);
  ASSERT_GE(bytes.size(), 2u + 16u * steps) << "a record per step";
  EXPECT_EQ((bytes.size() - 2) % 16, 0u);
  std::uint16_t head = 0;
  std::memcpy(&head, bytes.data(), 2);
  EXPECT_EQ(head, 1) << "one value per record after the time";
  double last = -1.0;
  for (std::size_t at = 2; at + 16 <= bytes.size(); at += 16) {
    double rec[2];
    std::memcpy(rec, bytes.data() + at, 16);
    EXPECT_GT(rec[0], last) << "records in time order";
    last = rec[0];
    // The value read for that time: the newest record of IN.VDB not after it.
    const int k = int(std::floor(rec[0] / 0.1 + 1e-6));
    EXPECT_NEAR(rec[1], 2.0 + 2.0 * std::sin(0.3 * k), 1e-9) << "t=" << rec[0];
  }
  EXPECT_GT(last, 0.0) << "the run went on in time";
}

// A horizontal frame line of a gate's box in a picture of the sheet: the
// first row in [from, to) drawn over the box's width (x .. x + w); -1 when none.
int boxTop(const QImage& img, int x, int w, int from, int to) {
  for (int y = from; y < to && y < img.height(); ++y) {
    bool line = true;
    for (int i = x + 2; i < x + w - 2 && line; ++i) line = qGray(img.pixel(i, y)) < 100;
    if (line) return y;
  }
  return -1;
}

// Insert Block by name (the creation prompts answered by the answer lines
// given), the gate placed with a click at the sheet point.
std::string insertBlock(const std::string& name, int x, int y, const std::string& answers = "") {
  return "menu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfill Auswahl " + name + "\npress OK\n" + answers +
         "move " + std::to_string(x) + " " + std::to_string(y) + "\nclick " + std::to_string(x) + " " + std::to_string(y) +
         "\n";
}

// Indicators show what comes on their wires: on the simulation sheet a value
// entered on the wire of a Bin.-Constant (ON in its on/off dialog) and of a
// Dig.-Constant (5: bits 0 and 2 in its bit dialog) shows
// at once in the Bin.- and Dig.-Indicator fed by it, digit for digit as the
// constant shows it, and still after two steps.
TEST_F(RecordAcceptance, IndicatorsShowTheValuesEnteredOnTheirWires) {
  const fs::path project = folder / "IND.MDL";
  ASSERT_TRUE(writeEmptyProject(project));
  const fs::path before = folder / "before.png", entered = folder / "entered.png", stepped = folder / "stepped.png";
  std::string script = openByFileSelector(project) + "button Select\n" +
      insertBlock("Bin.-Constant", 400, 100) + "dialog *\npress OK\n" + insertBlock("Bin.-Indicator", 560, 100) +
      insertBlock("Dig.-Constant", 400, 200, "prompt 8\n") + "dialog *\npress OK\n" +
      insertBlock("Dig.-Indicator", 560, 200, "prompt 8\n") +
      "button Connect\nclick 410 100\nclick 570 120\nclick 485 210\nclick 570 220\nbutton Select\n" + kSimulationOn +
      "menu \"Simulation>Start from Time Zero\"\n" + kDisplayDrawn + "shot " + scriptWord(before.string()) + "\n"
      "click 490 130\ndialog Zerlo\ncheck ON\npress OK\n"
      "click 520 230\ndialog Zerlo\ncheck 0\ncheck 2\npress OK\n" + kDisplayDrawn +
      "shot " + scriptWord(entered.string()) + "\n"
      "menu \"Simulation>Next Step\"\nmenu \"Simulation>Next Step\"\n" + kDisplayDrawn +
      "shot " + scriptWord(stepped.string()) + "\nbox 7\nclose\n";
  ASSERT_EQ(run(script, 60000), 0) << boxes() << output();
  const QImage a(QString::fromStdString(before.string())), b(QString::fromStdString(entered.string())),
      c(QString::fromStdString(stepped.string()));
  ASSERT_FALSE(a.isNull() || b.isNull() || c.isNull()) << boxes();
  // The sheet's origin in the pictures: the Dig.-Constant's box from y 200 to
  // 219 (its top edge may be broken by the digits' opaque cells).
  const int edge = boxTop(b, 400, 85, 80, 500);
  ASSERT_GE(edge, 0);
  const int oy = (boxTop(b, 400, 85, edge + 19, edge + 20) == edge + 19 ? edge : edge - 19) - 200;
  // The upper half of digits (above the wires that pass a box's middle): the
  // Bin.-Indicator's one digit (2 units in) and the first of each 8-bit box.
  auto part = [&](const QImage& img, int x, int y, int w) { return img.copy(QRect(x, oy + y + 2, w, 8)); };
  auto binary = [&](const QImage& img) { return part(img, 566, 100, 8); };
  auto digital = [&](const QImage& img, int x) { return part(img, x + 4, 200, 78); };
  EXPECT_NE(binary(b), binary(a)) << "the Bin.-Indicator changed with the value entered";
  EXPECT_NE(digital(b, 560), digital(a, 560)) << "the Dig.-Indicator changed with the value entered";
  for (const QImage* img : {&b, &c}) {
    SCOPED_TRACE(img == &b ? "entered" : "after two steps");
    // 5 is 10100000 from bit 0: the Dig.-Indicator shows what its constant shows,
    // and the Bin.-Indicator's 1 is the digit 1 the Dig.-Indicator begins with.
    EXPECT_EQ(digital(*img, 560), digital(*img, 400));
    EXPECT_EQ(binary(*img), part(*img, 564, 200, 8));
  }
}

// The analog indicator shows what comes on its wire: on the simulation sheet
// the value of an Ana.-Constant (2.5, given in its form) shows in the Ana.-Indicator
// fed by it as the constant shows it, and still after a step (its state
// values, which no step fills, would show 0.0 for ever).
TEST_F(RecordAcceptance, AnalogIndicatorShowsTheValueOnItsWire) {
  const fs::path project = folder / "ANA.MDL";
  ASSERT_TRUE(writeEmptyProject(project));
  const fs::path entered = folder / "entered.png", stepped = folder / "stepped.png";
  std::string script = openByFileSelector(project) + "button Select\n" +
      insertBlock("Ana.-Constant", 400, 100, "prompt 1\n") + "dialog *\nfill \"Analogue Constant ?\" 2.5\npress OK\n" +
      insertBlock("Ana.-Indicator", 560, 100, "prompt 1\n") +
      "button Connect\nclick 490 110\nclick 560 110\nbutton Select\n" + kSimulationOn +
      "menu \"Simulation>Start from Time Zero\"\n" + kDisplayDrawn +
      "shot " + scriptWord(entered.string()) + "\n"
      "menu \"Simulation>Next Step\"\n" + kDisplayDrawn +
      "shot " + scriptWord(stepped.string()) + "\nbox 7\nclose\n";
  ASSERT_EQ(run(script, 60000), 0) << boxes() << output();
  const QImage b(QString::fromStdString(entered.string())), c(QString::fromStdString(stepped.string()));
  ASSERT_FALSE(b.isNull() || c.isNull()) << boxes();
  // The sheet's origin in the pictures: the top edge of the constant's box.
  const int edge = boxTop(b, 400, 90, 80, 500);
  ASSERT_GE(edge, 0);
  const int oy = edge - 100;
  // The number in each box: from 5 units in, above the wire through the middle.
  auto number = [&](const QImage& img, int x) { return img.copy(QRect(x + 5, oy + 101, 60, 8)); };
  for (const QImage* img : {&b, &c}) {
    SCOPED_TRACE(img == &b ? "entered" : "after a step");
    EXPECT_EQ(number(*img, 560), number(*img, 400)) << "the indicator shows the constant's value";
    // Its value's cell leaves the box's top edge whole.
    EXPECT_EQ(boxTop(*img, 560, 90, oy + 95, oy + 105), oy + 100) << "the indicator's top edge";
  }
}

// Record gates show their channels while their files are open: a Read-Record
// gate of two channels (first channel 1) reading IN.VDB of two values per
// record and a Write-Record gate of two channels writing OUT.VDB, on the
// simulation sheet after two steps, show the channel numbers " 1" and " 2"
// one under the other (never "--" in both rows, which reads as no file).
TEST_F(RecordAcceptance, RecordGatesShowTheirChannelsWhileTheirFilesAreOpen) {
  const fs::path project = folder / "CHAN.MDL";
  ASSERT_TRUE(writeEmptyProject(project));
  {
    std::ofstream f(folder / "IN.VDB", std::ios::binary);
    const std::uint16_t count = 2;
    f.write(reinterpret_cast<const char*>(&count), 2);
    for (int k = 0; k < 50; ++k) {
      const double rec[3] = {0.1 * k, 1.0 * k, -1.0 * k};
      f.write(reinterpret_cast<const char*>(rec), sizeof rec);
    }
  }
  const fs::path shot = folder / "channels.png";
  std::string script = openByFileSelector(project) + "button Select\n" +
      insertBlock("Read-Record", 200, 200, "prompt 2\n") + "dialog *\nfields\nfill * 1\npress OK\n"
      "dialog *\nfill \"File name\" " + scriptWord((folder / "IN.VDB").string()) + "\npress Open\nwait 100\n" +
      insertBlock("Write-Record", 350, 200, "prompt 2\n") +
      "dialog *\nfill \"File name\" " + scriptWord((folder / "OUT.VDB").string()) + "\npress Save\nwait 100\n" +
      kSimulationOn + "menu \"Simulation>Start from Time Zero\"\n"
      "menu \"Simulation>Next Step\"\nmenu \"Simulation>Next Step\"\n" + kDisplayDrawn +
      "shot " + scriptWord(shot.string()) + "\nmenu \"Simulation>Simulation aus\"\nwait 200\nbox 7\nclose\n";
  ASSERT_EQ(run(script, 60000), 0) << boxes() << output();
  const QImage img(QString::fromStdString(shot.string()));
  ASSERT_FALSE(img.isNull()) << boxes();
  // The sheet's origin in the picture: the top edge of the reader's box.
  const int edge = boxTop(img, 200, 30, 80, 500);
  ASSERT_GE(edge, 0);
  const int oy = edge - 200;
  // The upper part of each channel's cell, 10 units apart from 8 units in.
  auto cell = [&](int x, int c) { return img.copy(QRect(x + 8, oy + 200 + 9 + 10 * c, 20, 7)); };
  for (int x : {200, 350}) {
    SCOPED_TRACE(x == 200 ? "Read-Record" : "Write-Record");
    EXPECT_NE(cell(x, 0), cell(x, 1)) << "both channels show the same text";
    bool drawn = false;
    const QImage first = cell(x, 0);
    for (int py = 0; py < first.height(); ++py)
      for (int px = 0; px < first.width(); ++px) drawn = drawn || qGray(first.pixel(px, py)) < 128;
    EXPECT_TRUE(drawn) << "the first channel's number";
  }
}

// The program closed while the on/off dialog of a value entry is open (as
// the instance protocol's WM_CLOSE or the end of the session close it): the
// dialog ends as with Cancel, the value stays as it was, and the program
// ends normally once the entry has returned, with the save question answered.
TEST_F(RecordAcceptance, ClosingWhileAValueDialogIsOpenEndsItFirst) {
  const fs::path project = folder / "OPEN.MDL";
  ASSERT_TRUE(writeEmptyProject(project));
  const std::string script = openByFileSelector(project) + "button Select\n" + insertBlock("Bin.-Constant", 400, 100) +
      "dialog *\npress OK\n" + insertBlock("Bin.-Indicator", 560, 100) +
      "button Connect\nclick 410 100\nclick 570 120\nbutton Select\nmenu \"File>Save Project\"\nwait 200\n"
      "menu \"View>Simulation Sheet\"\nwait 300\nmenu \"Simulation>Simulation ein\"\nwait 200\n"
      "menu \"Simulation>Start from Time Zero\"\nwait 200\n"
      "click 490 130\ndialog Zerlo\nnote ---open\nclose\nbox 7\nwait 2000\n";
  ASSERT_EQ(run(script, 60000), 0) << boxes() << output();
  const std::string log = boxes();
  EXPECT_NE(log.find("note ---open"), std::string::npos) << log;
}

// A record gate removed while its file is open: a Write-Record gate placed
// and its form opened again by a right press (the file stays open under its
// work name OUT2.VDB~ in the edit view), then every gate selected and
// deleted, the deletion undone and done again, the project closed. The file
// was closed and took its own name when the gate went; no work file is left.
TEST_F(RecordAcceptance, DeletingARecordGateWithAnOpenFileClosesIt) {
  const fs::path project = folder / "DEL.MDL";
  ASSERT_TRUE(writeEmptyProject(project));
  const fs::path out = folder / "OUT2.VDB", work = folder / "OUT2.VDB~";
  const std::string script = openByFileSelector(project) +
      "prompt 1\nbutton Select\n"
      "menu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfill Auswahl Write-Record\npress OK\nmove 300 200\nclick 300 200\n"
      "dialog *\nfill \"File name\" " + scriptWord(out.string()) + "\npress Save\nwait 100\n"
      "click 310 205 right\ndialog *\nfill \"File name\" " + scriptWord(out.string()) + "\npress Save\n"
      "dialog File\npress Yes\nwait 100\n"
      + hold("placed") + "menu \"Edit>Select All\"\nmenu \"Edit>Delete Selection\"\nwait 100\n" + hold("deleted") +
      "menu \"Edit>Undo\"\nwait 100\nmenu \"Edit>Select All\"\nmenu \"Edit>Delete Selection\"\nwait 100\n"
      "box 7\nclose\n";
  const pid_t pid = start(script, 60000);
  EXPECT_TRUE(awaitLog("note ---placed")) << boxes();
  EXPECT_TRUE(fs::exists(work)) << "the form opened the file under its work name";
  release("placed");
  EXPECT_TRUE(awaitLog("note ---deleted")) << boxes();
  EXPECT_FALSE(fs::exists(work)) << "closed with its gate";
  EXPECT_TRUE(fs::exists(out));
  release("deleted");
  EXPECT_EQ(finish(pid, 60000), 0) << boxes() << output();
  EXPECT_FALSE(fs::exists(work));
  const std::string bytes = readAll(out);
  ASSERT_EQ(bytes.size(), 2u) << "the head alone: no run wrote a record";
  EXPECT_EQ(bytes[0], 1);
}

// A saved project opened again in a new process, from another current
// directory: its Read-Record gate finds its file in a folder of the project
// (DATA\IN.VDB), its Write-Record gate writes OUT.VDB beside the project,
// under its work name while the run goes on and under its own name once the
// run ends.
TEST_F(RecordAcceptance, ASavedProjectReadsAndWritesItsRecordFilesInANewSession) {
  const fs::path project = folder / "AGAIN.MDL";
  ASSERT_TRUE(writeEmptyProject(project));
  fs::create_directories(folder / "DATA");
  writeInput(folder / "DATA" / "IN.VDB", 400);
  const fs::path out = folder / "OUT.VDB", work = folder / "OUT.VDB~";
  const std::string first = openByFileSelector(project) +
      "prompt 1\nprompt 1\nbutton Select\n"
      "menu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfill Auswahl Read-Record\npress OK\nmove 200 200\nclick 200 200\n"
      "dialog *\nfill * 1\npress OK\n"
      "dialog *\nfill \"File name\" " + scriptWord((folder / "DATA" / "IN.VDB").string()) + "\npress Open\nwait 100\n"
      "menu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfill Auswahl Write-Record\npress OK\nmove 350 200\nclick 350 200\n"
      "dialog *\nfill \"File name\" " + scriptWord(out.string()) + "\npress Save\nwait 100\n"
      "button Connect\nclick 232 210\nclick 347 210\nbutton Select\n"
      "menu \"File>Save Project\"\nwait 100\nbox 7\nclose\n";
  ASSERT_EQ(run(first, 60000), 0) << boxes() << output();
  fs::remove(out);
  ASSERT_FALSE(fs::exists(work));

  const int steps = 8;
  std::string second = openByFileSelector(project) +
      "menu \"View>Simulation Sheet\"\nwait 300\nmenu \"Simulation>Simulation ein\"\nwait 200\n"
      "menu \"Simulation>Start from Time Zero\"\nwait 200\n";
  for (int i = 0; i < steps; ++i) second += "menu \"Simulation>Next Step\"\nwait 50\n";
  second += hold("stepped") + "menu \"Simulation>Simulation aus\"\nwait 200\nmenu \"Window>Close Window\"\n"
            "wait 200\nbox 7\nclose\n";
  fs::remove(base / "boxes.log");
  const pid_t pid = start(second, 60000);
  bool stepped = false;
  for (int i = 0; i < 1000 * zerlotest::timeFactor() && !stepped; ++i) {
    stepped = boxes().find("note ---stepped") != std::string::npos;
    if (!stepped) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(stepped) << boxes();
  EXPECT_TRUE(fs::exists(work)) << "written beside the project during the run";
  release("stepped");
  EXPECT_EQ(finish(pid, 60000), 0) << boxes() << output();
  EXPECT_FALSE(fs::exists(work)) << "renamed at the end of the run";
  for (const auto& e : fs::recursive_directory_iterator(base))
    EXPECT_NE(e.path().extension(), ".VDB~") << e.path();
  const std::string bytes = readAll(out);
  ASSERT_GE(bytes.size(), 2u + 16u * steps) << "a record per step";
  double last = -1.0;
  for (std::size_t at = 2; at + 16 <= bytes.size(); at += 16) {
    double rec[2];
    std::memcpy(rec, bytes.data() + at, 16);
    EXPECT_GT(rec[0], last);
    last = rec[0];
    const int k = int(std::floor(rec[0] / 0.1 + 1e-6));
    EXPECT_NEAR(rec[1], 2.0 + 2.0 * std::sin(0.3 * k), 1e-9) << "the reader found DATA\\IN.VDB, t=" << rec[0];
  }
}

// A Write-Record gate whose existing recording lies on a full disk: a
// project saved with a Write-Record gate writing OUTAB.VDB, in a folder on a
// small file system of its own; the 66 bytes of an earlier recording there,
// the rest of the file system filled. On the simulation sheet the simulation
// switched on, started from time zero, stepped three times and the sheet
// closed: one box says that the file could not be written, naming it and the
// reason, and OUTAB.VDB keeps its 66 bytes; no work file is left. (The small
// file system needs root to be mounted; without it the test is skipped.)
TEST_F(RecordAcceptance, AFullDiskNeverDestroysARecording) {
  const fs::path disk = base / "small";
  fs::create_directories(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "a small file system of its own cannot be mounted here: " << std::strerror(errno);
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};
  const fs::path project = disk / "FULL.MDL", out = disk / "OUTAB.VDB";
  ASSERT_TRUE(writeEmptyProject(project));
  const std::string first = openByFileSelector(project) + "prompt 1\nbutton Select\n"
      "menu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfill Auswahl Write-Record\npress OK\nmove 350 200\nclick 350 200\n"
      "dialog *\nfill \"File name\" " + scriptWord(out.string()) + "\npress Save\nwait 100\n"
      "menu \"File>Save Project\"\nwait 100\nbox 7\nclose\n";
  ASSERT_EQ(run(first, 60000), 0) << boxes() << output();
  // An earlier recording of four records, then the file system filled up.
  std::string recording(2, '\0');
  recording[0] = 1;
  for (int k = 0; k < 4; ++k) {
    const double rec[2] = {0.1 * k, 1.0 + k};
    recording.append(reinterpret_cast<const char*>(rec), sizeof rec);
  }
  ASSERT_EQ(recording.size(), 66u);
  std::ofstream(out, std::ios::binary | std::ios::trunc) << recording;
  {
    std::ofstream filler(disk / "FILLER", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 1000 && filler.write(block.data(), block.size()); ++i) filler.flush();
  }
  std::string second = openByFileSelector(project) +
      "menu \"View>Simulation Sheet\"\nbox 1\nwait 300\nmenu \"Simulation>Simulation ein\"\nwait 200\n"
      "menu \"Simulation>Start from Time Zero\"\nwait 200\n";
  for (int i = 0; i < 3; ++i) second += "menu \"Simulation>Next Step\"\nwait 50\n";
  second += "menu \"Simulation>Simulation aus\"\nwait 200\nmenu \"Window>Close Window\"\nwait 200\nbox 7\nclose\n";
  fs::remove(base / "boxes.log");
  EXPECT_EQ(run(second, 60000), 0) << boxes() << output();
  const std::vector<std::string> fileBoxes = [&] {
    std::vector<std::string> found;
    const std::string log = boxes();
    for (std::size_t at = log.find("File error!"); at != std::string::npos; at = log.find("File error!", at + 1))
      found.push_back(log.substr(at, log.find('\n', at) - at));
    return found;
  }();
  ASSERT_EQ(fileBoxes.size(), 1u) << boxes();
  EXPECT_NE(fileBoxes[0].find(out.string()), std::string::npos) << fileBoxes[0];
  EXPECT_NE(fileBoxes[0].find("No space left on device"), std::string::npos) << fileBoxes[0];
  EXPECT_EQ(readAll(out), recording) << "the recording keeps its 66 bytes";
  EXPECT_FALSE(fs::exists(disk / "OUTAB.VDB~"));
}

// A Read-Record gate whose form is answered with a name it cannot read (a
// FIFO named PIPE.VDB): one box says so, naming the file and the reason;
// Zerlo waits on nothing and goes on; the FIFO stays.
TEST_F(RecordAcceptance, AReadRecordFileThatCannotBeReadIsTold) {
  const fs::path project = folder / "PIPE.MDL", pipe = folder / "PIPE.VDB";
  ASSERT_TRUE(writeEmptyProject(project));
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string script = openByFileSelector(project) + "prompt 1\nbutton Select\n"
      "menu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfill Auswahl Read-Record\npress OK\nmove 200 200\nclick 200 200\n"
      "dialog *\nfields\nfill * 1\npress OK\n"
      "dialog *\nfill \"File name\" " + scriptWord(pipe.string()) + "\npress Open\nbox 1\nwait 100\n"
      "note ---chosen\nbox 7\nclose\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  const std::string log = boxes();
  EXPECT_NE(log.find("note ---chosen"), std::string::npos) << log;
  const std::size_t at = log.find("File error!");
  ASSERT_NE(at, std::string::npos) << log;
  const std::string line = log.substr(at, log.find('\n', at) - at);
  EXPECT_NE(line.find(pipe.string()), std::string::npos) << line;
  EXPECT_NE(line.find("FIFO"), std::string::npos) << line;
  EXPECT_EQ(log.find("File error!", at + 1), std::string::npos) << "told once: " << log;
  EXPECT_TRUE(fs::is_fifo(pipe));
}

// `mdltool dump` of a project (the block libraries put beside it first).
std::string dumpOf(const fs::path& project, const fs::path& lib, const fs::path& out) {
  for (const auto& f : fs::directory_iterator(lib))
    fs::copy_file(f.path(), project.parent_path() / f.path().filename(), fs::copy_options::overwrite_existing);
  const std::string cmd = std::string("'") + ZERLO_BIN_DIR + "/mdltool' dump '" + project.string() + "' > '" +
                          out.string() + "' 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << readAll(out);
  return readAll(out);
}

// Tables in a form, as a user enters them: a Function-Gen. placed (room for
// two intervals), its form asks the number of intervals, then shows the
// points as X and Y fields in one dialog, then the order; a Bargraph placed
// beside it shows its scale as 0 .. 1 and keeps its height. A number
// with a comma is refused, the dialog stays with what was typed (and the
// number is entered again); Cancel on a
// second visit by a right press leaves the points as they were. The saved
// project holds the points and the Bargraph's height, start and factor.
TEST_F(RecordAcceptance, TablesOfAFunctionGeneratorAreEnteredInTheirForm) {
  const fs::path project = folder / "TABLE.MDL";
  ASSERT_TRUE(writeEmptyProject(project));
  const std::string script = openByFileSelector(project) +
      "prompt 1\nprompt 2\nprompt 60\nbutton Select\n"
      "menu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfill Auswahl Function-Gen.\npress OK\nmove 200 200\nclick 200 200\n"
      "dialog *\nfill * 2\npress OK\n"
      "dialog *\nfields\nfill \"X 1\" 0\nfill \"Y 1\" 1.5\nfill \"X 2\" 1\nfill \"Y 2\" \"2,5\"\n"
      "fill \"X 3\" 2.25\nfill \"Y 3\" -4e-1\npress OK\nwait 100\nfields\nfill \"Y 2\" 2.5\npress OK\n"
      "dialog *\nfill * 3\npress OK\nwait 100\n"
      "click 205 205 right\ndialog *\npress OK\ndialog *\nfill \"Y 1\" 99\npress Cancel\nwait 100\n"
      "menu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfill Auswahl Bargraph\npress OK\nmove 350 200\nclick 350 200\n"
      "dialog *\nfields\nfill * 2\npress OK\ndialog *\nfields\nfill * 6\npress OK\nwait 100\n"
      "menu \"File>Save Project\"\nwait 100\nbox 7\nclose\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  const std::string log = boxes();
  // The points as the dialog first showed them, and the refused comma.
  EXPECT_NE(log.find("Set Parameter Gate No :   1; Name : Function-Gen."), std::string::npos) << log;
  EXPECT_NE(log.find("field X 1 = 0"), std::string::npos) << log;
  EXPECT_NE(log.find("field Y 3 = 0"), std::string::npos) << log;
  // OK with "2,5" kept the dialog open with what was typed.
  EXPECT_NE(log.find("field Y 2 = 2,5\nfield X 3 = 2.25\nfield Y 3 = -4e-1\n"), std::string::npos) << log;
  // The Bargraph's scale: start 0 (not its height word), end 1.
  EXPECT_NE(log.find("field Scale Start ? = 0\n"), std::string::npos) << log;
  EXPECT_NE(log.find("field Scale End ? = 1\n"), std::string::npos) << log;
  const std::string dump = dumpOf(project, base / "LIB", base / "dump.txt");
  // Order 3 and two intervals in the first value, then the points X, Y of
  // each: Cancel on the second visit changed nothing.
  EXPECT_NE(dump.find("extra 0300020000000000"), std::string::npos) << dump;
  EXPECT_NE(dump.find(" 0 1.5 1 2.5 2.25 -0.4"), std::string::npos) << dump;
  // The Bargraph: height 60 in the first word, start 2, factor 1 / (6 - 2).
  EXPECT_NE(dump.find("extra 3c00000000000000"), std::string::npos) << dump;
  EXPECT_NE(dump.find(" 2 0.25]"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("inf"), std::string::npos) << dump;
}

// The parameter list of one gate, as a user writes it: an On-Delay inserted
// by name and its delay entered in its form; on the simulation sheet, with
// the simulation switched on, a press on the gate with Shift and Ctrl asks
// for the list file in the file dialog, and the list written there holds the
// gate's header and its delay.
TEST_F(RecordAcceptance, AGatesParameterListFromTheSimulationSheet) {
  const fs::path project = folder / "LIST.MDL";
  ASSERT_TRUE(writeEmptyProject(project));
  const fs::path list = folder / "DELAY.LPA";
  const std::string script = openByFileSelector(project) +
      "button Select\nmenu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfill Auswahl On-Delay\npress OK\n"
      "move 200 200\nclick 200 200\ndialog *\nfill \"Delay Time ?\" 3.25\npress OK\nwait 100\n"
      "menu \"File>Save Project\"\nwait 100\nmenu \"View>Simulation Sheet\"\nwait 300\n"
      "menu \"Simulation>Simulation ein\"\nwait 200\n"
      "click 210 205 shift ctrl\ndialog *\nfill \"File name\" " + scriptWord(list.string()) +
      "\npress Save\nwait 200\nmenu \"Simulation>Simulation aus\"\nwait 100\nbox 7\nclose\n";
  EXPECT_EQ(run(script), 0) << boxes() << output();
  EXPECT_NE(boxes().find("dialog [Set Parameter Gate No :   1; Name : On-Delay] Delay Time ?"), std::string::npos)
      << boxes();
  ASSERT_TRUE(fs::exists(list)) << boxes();
  const std::string text = readAll(list);
  EXPECT_NE(text.find("$ Gate No.  1  : On-Delay"), std::string::npos) << text;
  EXPECT_NE(text.find("Delay Time"), std::string::npos) << text;
  EXPECT_NE(text.find("3.25"), std::string::npos) << text;
}

// The trend sheet on a simulation run, as a user opens it: a Limitation and
// a Read-Record gate inserted by name, the reader (IN.VDB: 2 + 2 sin(0.3 k)
// at t = 0.1 k) wired to the Limitation's input, which makes its output a
// REAL; the simulation sheet opened, the trend sheet beside it, the windows
// tiled and the trend window brought to the front, the simulation stepped
// from the simulation menu. The trend window binds the Limitation's output
// and the reader's as its channels 1 and 2 and follows every single step:
// channel 2's pen (red) draws the reader's curve, whose rows follow the
// values read: a straight line through the rows of its samples (the value
// axis is linear) with a root-mean-square error of at most two pixels.
TEST_F(RecordAcceptance, TheTrendSheetShowsTheCurvesOfARun) {
  const fs::path project = folder / "WAVE.MDL";
  ASSERT_TRUE(writeEmptyProject(project));
  fs::create_directories(ZERLO_SCREEN_DIR);
  const std::string shot = std::string(ZERLO_SCREEN_DIR) + "/acceptance_trend.png";
  fs::remove(shot);
  writeInput(folder / "IN.VDB", 400);
  const int steps = 60;
  std::string script = openByFileSelector(project) + "prompt 1\nprompt 1\nbutton Select\n"
                       "menu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfill Auswahl Limitation\npress OK\n"
                       "move 300 300\nclick 300 300\ndialog *\nfill * 1000\npress OK\ndialog *\nfill * -1000\npress OK\n"
                       "menu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfill Auswahl Read-Record\npress OK\n"
                       "move 200 300\nclick 200 300\ndialog *\nfill * 1\npress OK\n"
                       "dialog *\nfill \"File name\" " + scriptWord((folder / "IN.VDB").string()) + "\npress Open\nwait 100\n"
                       "button Connect\nclick 235 310\nclick 296 320\nbutton Select\n" +
                       "menu \"File>Save Project\"\nwait 100\nmenu \"View>Simulation Sheet\"\nwait 300\n"
                       "menu \"View>Trend Sheet\"\nwait 300\nmenu \"Window>Tile\"\nwait 200\n"
                       "menu \"Window>1: $MAIN\"\nwait 200\n"
                       "menu \"Simulation>Simulation ein\"\nwait 200\nmenu \"Simulation>Start from Time Zero\"\nwait 200\n";
  for (int i = 0; i < steps; ++i) script += "menu \"Simulation>Next Step\"\nwait 20\n";
  script += "menu \"Window>2: Trend - WAVE.MDL\"\n" + kDisplayDrawn + "shot " + scriptWord(shot) + "\nwindows\nmenu \"Simulation>Simulation aus\"\nwait 100\nbox 7\nclose\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  // Saved before the run: watching it in the trend window changed nothing.
  EXPECT_EQ(boxes().find("Should project changes be saved"), std::string::npos) << boxes();
  const QImage img(QString::fromStdString(shot));
  ASSERT_FALSE(img.isNull()) << boxes();
  // Channel 2's pen: pure red pixels (the sheets draw no red of their own).
  // The reader holds each record's value until the next, so the curve is a
  // staircase: the columns with one red row are its levels, a column with a
  // longer run is a riser between two of them.
  auto isRed = [&](int x, int y) {
    const QRgb p = img.pixel(x, y);
    return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
  };
  struct Step {
    int row, width;
  };
  std::vector<Step> levels;
  bool riser = true;
  for (int x = 0; x < img.width(); ++x) {
    int top = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y)
      if (isRed(x, y)) {
        if (top < 0) top = y;
        bottom = y;
      }
    if (top < 0) {
      riser = true;
      continue;
    }
    if (bottom - top > 1) {
      riser = true;
      continue;
    }
    if (riser || levels.empty() || levels.back().row != top) levels.push_back({top, 0});
    ++levels.back().width;
    riser = false;
  }
  // Two records of the same row drawn as one level: split by the usual width.
  std::vector<int> widths;
  for (const Step& st : levels) widths.push_back(st.width);
  ASSERT_GE(widths.size(), 10u) << "a curve of many records in the trend window\n" << boxes();
  std::nth_element(widths.begin(), widths.begin() + long(widths.size() / 2), widths.end());
  const int usual = std::max(1, widths[widths.size() / 2]);
  std::vector<double> rows;
  for (const Step& st : levels)
    for (int k = 0; k < std::max(1, int(std::lround(double(st.width) / usual))); ++k) rows.push_back(st.row);
  // The levels are the values 2 + 2 sin(0.3 k) of consecutive records, on a
  // linear value axis (rows grow downwards): the best straight line through
  // them, over every first record the window may show.
  double bestRms = 1e9, bestSlope = 0;
  for (int k0 = 0; k0 + int(rows.size()) <= steps + 1; ++k0) {
    double sv = 0, sr = 0, svv = 0, svr = 0;
    const double n = double(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const double v = 2.0 + 2.0 * std::sin(0.3 * double(k0 + int(i)));
      sv += v, sr += rows[i], svv += v * v, svr += v * rows[i];
    }
    const double slope = (n * svr - sv * sr) / (n * svv - sv * sv);
    const double at = (sr - slope * sv) / n;
    double e = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const double v = 2.0 + 2.0 * std::sin(0.3 * double(k0 + int(i)));
      e += (at + slope * v - rows[i]) * (at + slope * v - rows[i]);
    }
    const double rms = std::sqrt(e / n);
    if (rms < bestRms) bestRms = rms, bestSlope = slope;
  }
  EXPECT_LE(bestRms, 2.0) << rows.size() << " levels do not follow the records read";
  EXPECT_LT(bestSlope, -20.0) << "higher values higher up, the curve spread over the window";
}

} // namespace
