/*
 * Tests reading the KESTRUM.OPT option file. The fixture points the editor's option directory at a
 * fresh temporary folder. image() builds a file image with known values at fixed offsets, and
 * write() stores it there before de_ReadOptions parses it. The cases check which file sizes are
 * accepted, where each field lands in ctx().options and the documents, how path slots are cut, how
 * zoom is clamped, and what ui_MainInit does after a read. A missing file makes reading return
 * false and leaves the options as they were.
 */
#include "fixture.h"

#include "modelfiles/project.h"
#include "modelfiles/state.h"
#include "recorder/recordgate.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

namespace editor_test {
namespace {

using namespace editor;

class Options : public EditorFixture {
protected:
  std::filesystem::path dir;
  void SetUp() override {
    EditorFixture::SetUp();
    // The process id makes the folder name unique to this run; TearDown removes the whole folder
    // again.
    dir = std::filesystem::temp_directory_path() / ("zerlo-opt-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ctx().optionDirectory = dir.string();
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    EditorFixture::TearDown();
  }
  // The layout built here puts extent x in bytes 0–1, low byte first (0x0640 = 1600), and the step
  // double at offset 29. Ten 251-byte path slots start at 74, so slot 9 ends at 74 + 10·251 =
  // 2584. Zoom follows as a double at 2584, which makes a full image 2592 bytes. Every byte not
  // set stays 'P'.
  static std::vector<unsigned char> image(std::size_t size, double zoom = 2.5, bool terminate = true) {
    std::vector<unsigned char> b(std::max<std::size_t>(size, 2592), 'P');
    b[0] = 0x40; b[1] = 0x06;   // extent x 1600
    b[12] = 0;                   // I/O labels off in the file
    double step = 0.5;
    std::memcpy(&b[21 + 8], &step, 8);
    for (int slot = 0; slot < 10; ++slot) {
      unsigned char* p = &b[74 + slot * 251];
      std::string text = "C:\\PATH" + std::to_string(slot);
      std::memcpy(p, text.data(), text.size());
      if (terminate) p[text.size()] = 0;
    }
    std::memcpy(&b[2584], &zoom, 8);
    // Cuts the image to size: 2584 drops exactly the zoom, and 100 drops most fields. A larger
    // size keeps the 'P' fill, since the buffer was already built that large.
    b.resize(size);
    return b;
  }
  void write(const std::vector<unsigned char>& b) {
    std::ofstream out(dir / "KESTRUM.OPT", std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
};

TEST_F(Options, FileSizes) {
  struct Case { std::size_t size; bool ok; double zoom; };
  // A 2584-byte file still reads, but zoom stays at the 1.0 of the reset options. A 100-byte file
  // is refused, and bytes past 2592 are accepted.
  for (Case c : {Case{2592, true, 2.5}, Case{2584, true, 1.0}, Case{100, false, 1.0}, Case{3000, true, 2.5}}) {
    ctx().options = OptionValues{};
    write(image(c.size));
    EXPECT_EQ(de_ReadOptions(), c.ok) << c.size;
    EXPECT_DOUBLE_EQ(ctx().options.zoom, c.zoom) << c.size;
  }
  std::filesystem::remove(dir / "KESTRUM.OPT");
  ctx().options.zoom = 3.0;
  EXPECT_FALSE(de_ReadOptions());
  EXPECT_DOUBLE_EQ(ctx().options.zoom, 3.0) << "a missing file changes nothing";
}

TEST_F(Options, FieldsAndPathSlots) {
  write(image(2592));
  ASSERT_TRUE(de_ReadOptions());
  EXPECT_EQ(model::CurrentDocument->SheetWidth, 1600);
  EXPECT_DOUBLE_EQ(model::CurrentDocument->DefaultStepBlock.interval, 0.5);
  EXPECT_EQ(ctx().options.paths[0], "C:\\PATH0");
  EXPECT_EQ(ctx().options.paths[3], "C:\\PATH8") << "slots 4, 5 and 9 are one buffer";
  EXPECT_EQ(ctx().options.paths[9], "C:\\PATH9");
}

// The values reach where they belong: the documents' run flags and settings,
// the folders of the library selector, the state files and the record files.
TEST_F(Options, ValuesReachTheirUnits) {
  std::vector<unsigned char> b = image(2592);
  // Bytes 8–10 become the three run flags, and bytes 11 and 13 the two setting bytes. Byte 12, the
  // I/O label byte, is skipped. The three 16-bit words at offset 15 become the setting words.
  b[8] = 1; b[9] = 1; b[10] = 1; b[11] = 7; b[13] = 9;
  const std::uint16_t words[3] = {11, 22, 33};
  std::memcpy(&b[15], words, 6);
  write(b);
  ASSERT_TRUE(de_ReadOptions());
  de_ApplyOptions();
  for (model::DocumentRecord* d : {model::CurrentDocument, model::TemplateDocument}) {
    EXPECT_EQ(d->convergenceCheck, 1);
    EXPECT_EQ(d->singleIteration, 1);
    EXPECT_EQ(d->followSequence, 1);
    EXPECT_EQ(d->SettingBytes[0], 7);
    EXPECT_EQ(d->SettingBytes[1], 9);
    EXPECT_EQ(d->SettingWords[2], 33);
  }
  EXPECT_EQ(modelfiles::LibraryPath, "C:\\PATH1");
  EXPECT_EQ(modelfiles::StateDirectory, "C:\\PATH2");
  EXPECT_NE(rec::vdb_RecordPath().find("PATH7"), std::string::npos) << rec::vdb_RecordPath();
  double zoom = 0;
  EXPECT_TRUE(de_OptionZoom(zoom));
  EXPECT_DOUBLE_EQ(zoom, 2.5);
  // These are cleared so the final check shows that de_ApplyOptions, with no file read, does not
  // set them again.
  modelfiles::LibraryPath.clear();
  modelfiles::StateDirectory.clear();
  rec::vdb_RecordPath().clear();
  // Without a file nothing is applied and there is no zoom.
  std::filesystem::remove(dir / "KESTRUM.OPT");
  EXPECT_FALSE(de_ReadOptions());
  EXPECT_FALSE(de_OptionZoom(zoom));
  de_ApplyOptions();
  EXPECT_EQ(modelfiles::LibraryPath, "");
}

TEST_F(Options, SlotsWithoutTerminatorEndAtTheirLastByte) {
  write(image(2592, 2.5, false));
  ASSERT_TRUE(de_ReadOptions());
  // Without a terminator, each 251-byte slot is read as its first 250 bytes, mostly the 'P' fill.
  for (const std::string& p : ctx().options.paths) EXPECT_EQ(p.size(), 250u);
}

TEST_F(Options, ZoomOnlyFiniteAndInRange) {
  struct Case { double in, want; };
  // NaN and infinity fall back to 1.0, and finite values are clamped into 0.3 to 10.
  for (Case c : {Case{std::numeric_limits<double>::quiet_NaN(), 1.0}, Case{std::numeric_limits<double>::infinity(), 1.0},
                 Case{0.01, 0.3}, Case{55.0, 10.0}, Case{1.4, 1.4}}) {
    write(image(2592, c.in));
    de_ReadOptions();
    EXPECT_DOUBLE_EQ(ctx().options.zoom, c.want) << c.in;
  }
}

TEST_F(Options, StartUpOverridesThreeFieldsAfterASuccessfulRead) {
  write(image(2592));
  // Shutting down first lets ui_MainInit start over and read the file from the working directory.
  ui_MainShutDown();
  ctx().optionDirectory = dir.string();
  // ui_MainInit resets the context; the directory is taken from the current one.
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  ui_MainInit();
  std::filesystem::current_path(previous);
  // Byte 12 was 0 in the file, yet start-up sets ioLabels to 1. These three fields are overridden
  // after a successful read.
  EXPECT_EQ(ctx().options.ioLabels, 1);
  EXPECT_EQ(ctx().options.placeByte, 1);
  EXPECT_DOUBLE_EQ(ctx().options.userDouble, 0.784);
}

// The main initialisation puts the palette order in force that the document's
// option picks when an option file was read (0, as no field of the file
// sets it: grouped), and the alphabetical order without one.
TEST_F(Options, TheOptionFilePicksThePaletteOrder) {
  // The order true, false, true checks that the palette order switches both ways between starts.
  for (const bool withFile : {true, false, true}) {
    SCOPED_TRACE(withFile);
    if (withFile) write(image(2592));
    else std::filesystem::remove(dir / "KESTRUM.OPT");
    ui_MainShutDown();
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    ui_MainInit();
    std::filesystem::current_path(previous);
    EXPECT_EQ(model::gt_PaletteOrder(),
              withFile ? model::gt_PaletteOrderGrouped() : model::gt_PaletteOrderAlphabetical());
  }
  ui_MainShutDown();
  std::filesystem::remove(dir / "KESTRUM.OPT");
  // The file is removed, so this start uses the alphabetical order, whose first entry is expected
  // to be 74.
  ui_MainInit();
  EXPECT_EQ(model::gt_PaletteEntry(0), 74) << "Absolute-Value first";
}

} // namespace
} // namespace editor_test
