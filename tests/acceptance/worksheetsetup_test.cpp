// Options > Worksheet Setup... as a user sees it: the six format buttons
// show the sheet they choose, upright for the formats 1 to 3 (885 x 1250,
// 1130 x 1600, 1770 x 2500) and lying for 4 to 6 (the same sizes turned),
// each larger than the one before within its row.
#include "inifile.h"
#include "zerlo_process.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <algorithm>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zerlotest::scriptWord;
using zerlotest::ZerloProcess;
using zerlotest::setIniKey;

constexpr QRgb kFormatBackground = 0xFFD4D0C8;   // the format pictures' ground

// The white sheets of the format pictures in a picture of the dialog: each
// white area whose edge (two pixels out, past the sheet's frame) is the
// pictures' ground, as bounding rectangles in reading order.
std::vector<QRect> formatSheets(const QImage& shot) {
  const QImage img = shot.convertToFormat(QImage::Format_RGB32);
  std::vector<std::vector<bool>> seen(std::size_t(img.height()), std::vector<bool>(std::size_t(img.width())));
  auto white = [&](int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF; };
  auto ground = [&](int x, int y) {
    return img.rect().contains(x, y) && (img.pixel(x, y) | 0xFF000000) == kFormatBackground;
  };
  std::vector<QRect> sheets;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      if (seen[std::size_t(y)][std::size_t(x)] || !white(x, y)) continue;
      // The area's bounding rectangle (four-way flood fill).
      QRect box(x, y, 1, 1);
      std::vector<QPoint> todo{QPoint(x, y)};
      seen[std::size_t(y)][std::size_t(x)] = true;
      while (!todo.empty()) {
        const QPoint p = todo.back();
        todo.pop_back();
        box = box.united(QRect(p, QSize(1, 1)));
        for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
          const QPoint n = p + d;
          if (!img.rect().contains(n) || seen[std::size_t(n.y())][std::size_t(n.x())] || !white(n.x(), n.y())) continue;
          seen[std::size_t(n.y())][std::size_t(n.x())] = true;
          todo.push_back(n);
        }
      }
      const int midX = box.center().x(), midY = box.center().y();
      if (box.width() < 40 && box.height() < 40 && ground(box.left() - 2, midY) && ground(box.right() + 2, midY) &&
          ground(midX, box.top() - 2) && ground(midX, box.bottom() + 2))
        sheets.push_back(box);
    }
  // Reading order: by rows (tops within a picture's height), then left to right.
  std::sort(sheets.begin(), sheets.end(), [](const QRect& a, const QRect& b) {
    if (std::abs(a.center().y() - b.center().y()) > 16) return a.center().y() < b.center().y();
    return a.center().x() < b.center().x();
  });
  return sheets;
}

TEST_F(ZerloProcess, WorksheetSetupFormatPicturesShowUprightAndLyingSheets) {
  makeProgramDir();
  placeFolders();
  const fs::path project = base / "SETUP.MDL", shot = base / "setup.png";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  EXPECT_EQ(run("open " + scriptWord(project.string()) + "\nwait 200\nmenu \"Options>Worksheet Setup...\"\ndialog \"Work Sheet Setup\"\nshot " + scriptWord(shot.string()) +
                " dialog\npress Cancel\nclose\n"),
            0)
      << boxes() << output();
  const QImage img(QString::fromStdString(shot.string()));
  ASSERT_FALSE(img.isNull()) << boxes();
  const std::vector<QRect> sheets = formatSheets(img);
  ASSERT_EQ(sheets.size(), 6u) << "one sheet on each format button";
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE("format " + std::to_string(i + 1));
    const QRect& s = sheets[std::size_t(i)];
    if (i < 3) EXPECT_LT(s.width(), s.height()) << "upright";
    else EXPECT_GT(s.width(), s.height()) << "lying";
    if (i % 3) {
      EXPECT_GT(s.width() * s.height(), sheets[std::size_t(i - 1)].width() * sheets[std::size_t(i - 1)].height());
    }
    // The lying sheet is the upright one of its size turned.
    if (i >= 3) {
      EXPECT_EQ(s.width(), sheets[std::size_t(i - 3)].height());
      EXPECT_EQ(s.height(), sheets[std::size_t(i - 3)].width());
    }
  }
}


// A format chosen in Worksheet Setup reaches the sheet's drawing: at zoom 0.6
// the sheet of the settings (1600 x 1130) ends beyond the window's right
// edge; after format 4 (1250 x 885) its border stands at 750 and 531 pixels.
TEST_F(ZerloProcess, WorksheetSetupFormatMovesTheSheetBorder) {
  makeProgramDir();
  placeFolders();
  setIniKey(dir / "OBEL.INI", "SYSTEM", "zoom", "0.600000");
  setIniKey(dir / "OBEL.INI", "SYSTEM", "size", "1,horizontal");
  const fs::path project = base / "BORDER.MDL", before = base / "before.png", after = base / "after.png";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  EXPECT_EQ(run("open " + scriptWord(project.string()) + "\nwait 200\nshot " + scriptWord(before.string()) +
                "\nmenu \"Options>Worksheet Setup...\"\ndialog \"Work Sheet Setup\"\ncheck \"#1089\" on\npress OK\n"
                "wait 300\nshot " + scriptWord(after.string()) + "\nclose\n"),
            0)
      << boxes() << output();
  const QImage a = QImage(QString::fromStdString(before.string())).convertToFormat(QImage::Format_RGB32);
  const QImage b = QImage(QString::fromStdString(after.string())).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(a.isNull() || b.isNull()) << boxes();
  auto dark = [](const QImage& img, int x, int y) { return img.valid(x, y) && qGray(img.pixel(x, y)) < 80; };
  // The sheet's bottom edge: the row dark from x 20 to 540 (the insert box
  // may cover the sheet's lower right part).
  int bottom = -1;
  for (int y = 0; y < b.height() && bottom < 0; ++y) {
    bool line = true;
    for (int x = 20; x <= 540 && line; ++x) line = dark(b, x, y);
    if (line) bottom = y;
  }
  ASSERT_GT(bottom, 531) << "the bottom edge of the chosen sheet";
  const int top = bottom - 531;
  // Its right edge 750 pixels in, down the sheet's upper part; none there before.
  auto edgeRows = [&](const QImage& img) {
    int n = 0;
    for (int y = top + 5; y < top + 300; ++y) n += dark(img, 749, y) || dark(img, 750, y) || dark(img, 751, y);
    return n;
  };
  EXPECT_GT(edgeRows(b), 280);
  EXPECT_LT(edgeRows(a), 30);
}

// Worksheet Setup's OK keeps a display period the user did not touch: the
// settings hold periods of 50 to 60000 ms, the dialog's slider shows 50 to
// 5000 ms in steps of 50 (a longer one as 0.30 s), so an OK given for the
// zoom or the format leaves the period as it was.
TEST_F(ZerloProcess, WorksheetSetupKeepsTheDisplayPeriodTheUserDidNotTouch) {
  makeProgramDir();
  placeFolders();
  // Longer than the slider shows, between two of its steps, one of them.
  for (const std::string stored : {"20000", "125", "300"}) {
    SCOPED_TRACE(stored);
    setIniKey(dir / "OBEL.INI", "SYSTEM", "cycletime", stored);
    const fs::path project = base / ("P" + stored + ".MDL");
    fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
    EXPECT_EQ(run("open " + scriptWord(project.string()) + "\nwait 200\nmenu \"Options>Worksheet Setup...\"\n"
                  "dialog \"Work Sheet Setup\"\nfields\npress OK\nwait 200\nclose\n"),
              0)
        << boxes() << output();
    EXPECT_EQ(zerlotest::iniValue(dir / "OBEL.INI", "cycletime"), stored) << boxes();
  }
}

// The zoom the keypad's + reaches shows as itself in Worksheet Setup, and an
// OK given there keeps it: nineteen steps of 0.2 from 1.0 are 4.8, not 4.7.
TEST_F(ZerloProcess, WorksheetSetupShowsAndKeepsTheZoomOfTheZoomKeys) {
  makeProgramDir();
  placeFolders();
  setIniKey(dir / "OBEL.INI", "SYSTEM", "zoom", "1.000000");
  const fs::path project = base / "ZOOMKEYS.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  std::string keys = "key";
  for (int i = 0; i < 19; ++i) keys += " Num++";
  EXPECT_EQ(run("open " + scriptWord(project.string()) + "\nwait 200\n" + keys +
                "\nmenu \"Options>Worksheet Setup...\"\ndialog \"Work Sheet Setup\"\nfields\npress OK\nwait 200\nclose\n"),
            0)
      << boxes() << output();
  EXPECT_NE(boxes().find("dialog [Work Sheet Setup] 4.8 | "), std::string::npos) << boxes();
  EXPECT_EQ(zerlotest::iniValue(dir / "OBEL.INI", "zoom").substr(0, 3), "4.8") << boxes();
}

} // namespace
