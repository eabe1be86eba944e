// Reading device descriptions: header forms, tables, queries, refusals.
#include "test_support.h"

#include "ddfreader/inproc.h"

#include <algorithm>
#include <cstring>

using namespace ddftest;

namespace {

// Returns the four-byte fixture with its module list replaced by `mods`.
ddfw::Description withModules(std::vector<ddfw::Module> mods) {
  ddfw::Description d = ddfw::fixture4Byte();
  d.modules = std::move(mods);
  return d;
}

// Keeps only the first n bytes of an image, so the result is a file that ends early.
std::vector<uint8_t> cut(std::vector<uint8_t> v, size_t n) {
  v.resize(n);
  return v;
}

}  // namespace

// Each fixture is read in its default and a second data format. The getters answer 1 on success.
// The program memory size comes back in bytes: the header's count times the address width, e.g.
// 100 with 4-byte addresses gives 400. Module lookup answers 0 when the name is found.
TEST_F(ReaderFixture, HeaderOfBothFixtures) {
  struct Case {
    ddfw::Description d;
    uint16_t version;
    uint8_t addrFormat;
    uint32_t minCycle;
  };
  for (const Case& c : {Case{ddfw::fixture4Byte(), 301, 4, 5}, Case{ddfw::fixture4Byte(1), 301, 4, 5},
                        Case{ddfw::fixture2Byte(), 200, 2, 10}, Case{ddfw::fixture2Byte(1), 200, 2, 10}}) {
    // Trace key of version and format, e.g. 3011 for version 301 in format 1.
    SCOPED_TRACE(c.version * 10 + c.d.dataFormat);
    ASSERT_TRUE(reader.open(write("f.ddf", c.d)));
    uint16_t v = 0;
    uint8_t f = 0, af = 0;
    uint32_t a = 0, s = 0, ms = 0;
    uint16_t count = 0;
    EXPECT_EQ(reader.getFileVersion(&v), 1);
    EXPECT_EQ(v, c.version);
    EXPECT_EQ(reader.getTargetFormat(&f), 1);
    EXPECT_EQ(f, c.d.dataFormat);
    EXPECT_EQ(reader.getTargetAddressFormat(&af), 1);
    EXPECT_EQ(af, c.addrFormat);
    EXPECT_EQ(reader.getMVLAddressAndSize(&a, &s), 1);
    EXPECT_EQ(a, c.d.progMemAddr);
    EXPECT_EQ(s, c.d.progMemSize * c.addrFormat);
    EXPECT_EQ(reader.getMVLTableAddressAndSize(&a, &count), 1);
    EXPECT_EQ(a, c.d.progTableAddr);
    EXPECT_EQ(count, c.d.progTableCount);
    EXPECT_EQ(reader.getProgInfo(&a, &s), 1);
    EXPECT_EQ(a, c.d.projInfoAddr);
    EXPECT_EQ(s, c.d.projInfoSize);
    EXPECT_EQ(reader.getMinCycleTime(&ms), 1);
    EXPECT_EQ(ms, c.minCycle);
    EXPECT_EQ(reader.getMVLStructInfoAddressAndSize(&a, &s), 1);
    EXPECT_EQ(a, c.d.structInfoAddr);
    EXPECT_EQ(s, c.d.structInfoSize);
    EXPECT_EQ(reader.modules().size(), c.d.modules.size());
    // areas() holds the contiguous and the segmented areas in one list.
    EXPECT_EQ(reader.areas().size(), c.d.areas.size() + c.d.segmented.size());
    uint32_t addr = 0;
    EXPECT_EQ(reader.getModulAddress("TON", &addr), 0);
    EXPECT_EQ(addr, c.d.modules.back().address);
  }
  EXPECT_TRUE(sink->shown().empty());
}

TEST_F(ReaderFixture, PlainFormAndOldVersions) {
  ddfw::Description d = ddfw::fixture2Byte();
  d.plainForm = true;
  d.minCycleTime = 77;  // not written in the plain form
  ASSERT_TRUE(reader.open(write("p.ddf", d)));
  uint16_t v = 0;
  // The outputs start at 1, so reading 0 shows that the getter wrote 0 and did not leave them as
  // they were.
  uint32_t ms = 1, a = 1, s = 1;
  reader.getFileVersion(&v);
  EXPECT_EQ(v, 100);
  reader.getMinCycleTime(&ms);
  EXPECT_EQ(ms, 0u);
  EXPECT_EQ(reader.header().device, "FIXT2.DDF");
  EXPECT_EQ(reader.areas().size(), d.areas.size());

  // Version 1.50: no cycle time and no structure information.
  d = ddfw::fixture2Byte();
  d.major = 1;
  d.minor = 50;
  ASSERT_TRUE(reader.open(write("v150.ddf", d)));
  reader.getFileVersion(&v);
  EXPECT_EQ(v, 150);
  reader.getMinCycleTime(&ms);
  reader.getMVLStructInfoAddressAndSize(&a, &s);
  EXPECT_EQ(ms, 0u);
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(s, 0u);
}

// A plain file whose device name begins with byte 2 cannot be told apart from the versioned form.
// Either a refusal or a versioned read passes, but never a plain read with version 100.
TEST_F(ReaderFixture, PlainFormStartingWithTwoIsReadAsVersioned) {
  ddfw::Description d = ddfw::fixture2Byte();
  d.plainForm = true;
  d.device = std::string("\x02") + "AB";  // read as marker 2, version 'A' x 100 + 'B'
  d.areas.clear();
  reader.open(write("two.ddf", d));
  uint16_t v = 0;
  if (reader.isOpen()) {
    reader.getFileVersion(&v);
    EXPECT_EQ(v, 'A' * 100 + 'B');
  }
  EXPECT_FALSE(reader.isOpen() && v == 100);
}

// A file cut right after the header opens with no modules and no areas. Looking up "NOP" then
// gives 1, which is neither found (0) nor the fallback (3).
TEST_F(ReaderFixture, FileEndingAfterHeaderOpensEmpty) {
  ddfw::Description d = ddfw::fixture4Byte();
  auto img = ddfw::build(d);
  auto l = ddfw::layoutOf(d);
  ASSERT_TRUE(reader.open(writeBytes("h.ddf", cut(img, l.headerSize))));
  EXPECT_EQ(reader.modules().size(), 0u);
  EXPECT_EQ(reader.areas().size(), 0u);
  uint32_t a = 0;
  EXPECT_EQ(reader.getModulAddress("NOP", &a), 1);
}

// Return codes are 0 for found, 3 for missing with the address of "NOP" given instead, and 1 for
// nothing. Names longer than 16 characters are stored as their first 16.
TEST_F(ReaderFixture, ModuleLookup) {
  ASSERT_TRUE(reader.open(write("m.ddf", withModules({{"AND", 0x10}, {"AND", 0x20}, {"NOP", 0x30},
                                                      {"ABCDEFGHIJKLMNOPQRST", 0x40}, {"and", 0x50}}))));
  uint32_t a = 0;
  EXPECT_EQ(reader.getModulAddress("AND", &a), 0);
  EXPECT_EQ(a, 0x10u);  // the first of two entries of a name wins
  EXPECT_EQ(reader.getModulAddress("and", &a), 0);
  EXPECT_EQ(a, 0x50u);  // names are compared exactly
  EXPECT_EQ(reader.getModulAddress("ABCDEFGHIJKLMNOP", &a), 0);  // 16 characters kept
  EXPECT_EQ(a, 0x40u);
  a = 0;
  EXPECT_EQ(reader.getModulAddress("MISSING", &a), 3);  // the "NOP" fallback
  EXPECT_EQ(a, 0x30u);
  // With no output pointer the fallback is not used, and the answer is 1.
  EXPECT_EQ(reader.getModulAddress("MISSING", nullptr), 1);

  // This file has no "NOP", so a missing name gives 1. After close() even a listed name gives 1.
  ASSERT_TRUE(reader.open(write("n.ddf", withModules({{"AND", 0x10}}))));
  EXPECT_EQ(reader.getModulAddress("OR", &a), 1);
  reader.close();
  EXPECT_EQ(reader.getModulAddress("AND", &a), 1);
}

// One table for both area lists: of two areas of a name the first in the
// file is kept, a contiguous one before a segmented one; many entries of a
// name in one list keep the first too.
TEST_F(ReaderFixture, TheFirstAreaOfANameWins) {
  // X resolves to the first contiguous entry at 0x100, ahead of later contiguous and segmented X.
  // Z, found only in the segmented list, resolves to its first entry at 0x600.
  ddfw::Description d = ddfw::fixture4Byte();
  d.areas = {{"X", 0x100, 0x100, 10, 2, 0}, {"Y", 0x200, 0x200, 10, 2, 0}, {"X", 0x300, 0x300, 10, 2, 0},
             {"X", 0x400, 0x400, 10, 2, 0}};
  d.segmented = {{"X", 2, {{0x500, 20}}}, {"Z", 2, {{0x600, 20}}}, {"Z", 2, {{0x700, 20}}}};
  ASSERT_TRUE(reader.open(write("a.ddf", d)));
  for (auto [name, address] : {std::pair{"X", 0x100u}, std::pair{"Y", 0x200u}, std::pair{"Z", 0x600u}}) {
    // The two trailing fields are the outputs, set to 0 before the query.
    DdfVarQuery q{name, 0, -1, 0, 0};
    EXPECT_EQ(reader.getVarSizeAndAddress(&q), 1) << name;
    EXPECT_EQ(q.address, address) << name;
  }
}

TEST_F(ReaderFixture, ElementNumbers) {
  ddfw::Description d = ddfw::fixture4Byte();
  d.areas.push_back({"PB", 0x5000, 0x5000, 3, 8, 1});
  d.segmented.push_back({"B2", 2, {{0x6000, 10}}});
  ASSERT_TRUE(reader.open(write("e.ddf", d)));
  struct Case {
    const char* name;
    int16_t result;
    uint32_t count;
  } cases[] = {{"M", 1, 512},  {"B", 1, 800}, {"PB", 1, 24}, {"DW", 1, 100},
               {"SEG", 1, 8},  {"B2", 1, 5},  {"m", 0, 0},   {"NONE", 0, 0}};
  for (const Case& c : cases) {
    uint32_t n = 99;
    EXPECT_EQ(reader.getMemoryElementNumber(c.name, &n), c.result) << c.name;
    EXPECT_EQ(n, c.count) << c.name;
  }
  // A segmented area named "M" keeps its element number.
  d = ddfw::fixture4Byte();
  // The contiguous M is removed so that only the segmented M remains.
  d.areas.erase(std::remove_if(d.areas.begin(), d.areas.end(), [](auto& a) { return a.name == "M"; }),
                d.areas.end());
  d.segmented.push_back({"M", 2, {{0x7000, 10}}});
  ASSERT_TRUE(reader.open(write("m.ddf", d)));
  uint32_t n = 0;
  EXPECT_EQ(reader.getMemoryElementNumber("M", &n), 1);
  EXPECT_EQ(n, 5u);
}

TEST_F(ReaderFixture, VariableAddresses) {
  ddfw::Description d = ddfw::fixture4Byte();
  ASSERT_TRUE(reader.open(write("v.ddf", d)));
  const ddfw::ContiguousArea& dw = d.areas[0];
  const ddfw::ContiguousArea& m = d.areas[9];
  ASSERT_EQ(m.name, "M");
  struct Case {
    const char* name;
    int32_t index, element;
    int16_t result;
    uint32_t address, size;
  } cases[] = {
      {"DW", 0, -1, 1, dw.memAddr, 2},
      {"DW", 99, -1, 1, dw.memAddr + 198, 2},
      {"DW", 100, -1, 0, 0, 0},          // index equal to the element number
      {"DW", -1, -1, 0, 0, 0},           // compared unsigned
      {"DW", 3, 1, 2, dw.memAddr + 6, 2},  // no sub-elements: the element
      {"M", 2, 5, 1, m.memAddr + 16 + 5, 1},
      {"M", 2, 7, 1, m.memAddr + 16 + 7, 1},
      {"M", 2, 8, 0, 0, 0},          // past the element: not the first one of the next
      {"M", 2, 12, 0, 0, 0},
      {"M", 2, 99999999, 0, 0, 0},   // would wrap the address
      {"M", 2, INT32_MAX, 0, 0, 0},
      {"SEG", 0, -1, 1, 0x00190000, 2},
      {"SEG", 4, -1, 1, 0x00190008, 2},
      {"SEG", 5, 3, 1, 0x001A0000, 2},  // first element of the second segment
      {"SEG", 7, -1, 1, 0x001A0004, 2},
      {"SEG", 8, -1, 0, 0, 0},
      {"NONE", 0, -1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.index) + "." + std::to_string(c.element));
    // Outputs preset to 0xFFFF show that a failed query overwrites them with 0.
    DdfVarQuery q{c.name, c.index, c.element, 0xFFFF, 0xFFFF};
    EXPECT_EQ(reader.getVarSizeAndAddress(&q), c.result);
    EXPECT_EQ(q.address, c.address);
    EXPECT_EQ(q.size, c.size);
  }
  // Only the DW sub-element case shows a message, once, with the reader's caption.
  auto texts = shownTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Warning !   Memory DW contents no subelements.");
  EXPECT_EQ(sink->shown()[0].caption, "DdfReader.dll");
  // A null query answers 0.
  EXPECT_EQ(reader.getVarSizeAndAddress(nullptr), 0);
}

TEST_F(ReaderFixture, SegmentedAreaWithSegmentsOfTenAndSix) {
  ddfw::Description d = ddfw::fixture4Byte();
  d.segmented = {{"S", 2, {{0x100, 10}, {0x200, 6}}}};
  ASSERT_TRUE(reader.open(write("s.ddf", d)));
  // Segments of 10 and 6 bytes at element size 2 hold 5 and 3 elements, so index 5 is the first
  // element of the segment at 0x200.
  DdfVarQuery q{"S", 5, -1, 0, 0};
  EXPECT_EQ(reader.getVarSizeAndAddress(&q), 1);
  EXPECT_EQ(q.address, 0x200u);
}

// A damaged description whose area runs past the end of the 32-bit address
// space: an element that would lie there (its address wrapped round to the
// bottom of memory) is not found, the ones before it are.
TEST_F(ReaderFixture, ElementsPastTheEndOfTheAddressSpaceAreNotFound) {
  ddfw::Description d = ddfw::fixture4Byte();
  // DW starts 0x100 bytes below the top, so 128 two-byte elements fit: 127 ends at 0xFFFFFFFE and
  // 128 would wrap to 0. B index 0 element 7 is the last byte, 0xFFFFFFFF. S has 16 bytes before
  // the top, which is 8 elements, although its segment claims 0x40 bytes.
  d.areas = {{"DW", 0xFFFFFF00u, 0xFFFFFF00u, 1000, 2, 0}, {"B", 0xFFFFFFF8u, 0xFFFFFFF8u, 10, 8, 1}};
  d.segmented = {{"S", 2, {{0xFFFFFFF0u, 0x40}}}};
  ASSERT_TRUE(reader.open(write("w.ddf", d)));
  struct Case {
    const char* name;
    int32_t index, element;
    int16_t result;
    uint32_t address;
  } cases[] = {
      {"DW", 127, -1, 1, 0xFFFFFFFEu}, {"DW", 128, -1, 0, 0}, {"DW", 999, -1, 0, 0},
      {"B", 0, 7, 1, 0xFFFFFFFFu},     {"B", 1, 0, 0, 0},
      {"S", 7, -1, 1, 0xFFFFFFFEu},    {"S", 8, -1, 0, 0},    {"S", 31, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.index) + "." + std::to_string(c.element));
    DdfVarQuery q{c.name, c.index, c.element, 0xFFFF, 0xFFFF};
    EXPECT_EQ(reader.getVarSizeAndAddress(&q), c.result);
    EXPECT_EQ(q.address, c.address);
  }
}

TEST_F(ReaderFixture, DeviceAndProcessorNames) {
  ddfw::Description d = ddfw::fixture4Byte();
  d.device = "ABCDEF.DDF";
  // "PROCESSOR123" fills all 12 bytes, so the text is read without a terminator in the file.
  d.processor = "PROCESSOR123";  // all 12 bytes used
  ASSERT_TRUE(reader.open(write("n.ddf", d)));
  char buf[32];
  std::memset(buf, 'x', sizeof buf);
  // The buffer size counts the terminator, so a size of 4 copies "ABC" and answers 3. A null
  // buffer answers the full length, and a zero size with a buffer answers 0. The ".DDF" ending of
  // the device name is not returned.
  EXPECT_EQ(reader.getDevice(buf, sizeof buf), 6);
  EXPECT_STREQ(buf, "ABCDEF");
  EXPECT_EQ(reader.getDevice(buf, 4), 3);
  EXPECT_STREQ(buf, "ABC");
  EXPECT_EQ(reader.getDevice(nullptr, 0), 6);
  EXPECT_EQ(reader.getDevice(buf, 0), 0);
  EXPECT_EQ(reader.getProzessorTyp(buf, sizeof buf), 12);
  EXPECT_STREQ(buf, "PROCESSOR123");
  EXPECT_EQ(reader.getProzessorTyp(buf, 5), 4);
  EXPECT_STREQ(buf, "PROC");
  EXPECT_EQ(reader.getProzessorTyp(nullptr, 0), 12);
  reader.close();
  EXPECT_EQ(reader.getDevice(buf, sizeof buf), 0);
}

TEST_F(ReaderFixture, QueriesOnClosedReaderAnswerZero) {
  // Every output starts at 7, so the checks below show that no query on a closed reader writes
  // anything. Each query answers 0.
  uint16_t v = 7;
  uint8_t f = 7;
  uint32_t a = 7, s = 7;
  uint16_t c = 7;
  EXPECT_EQ(reader.getFileVersion(&v), 0);
  EXPECT_EQ(reader.getTargetFormat(&f), 0);
  EXPECT_EQ(reader.getTargetAddressFormat(&f), 0);
  EXPECT_EQ(reader.getProgInfo(&a, &s), 0);
  EXPECT_EQ(reader.getMinCycleTime(&a), 0);
  EXPECT_EQ(reader.getMVLAddressAndSize(&a, &s), 0);
  EXPECT_EQ(reader.getMVLTableAddressAndSize(&a, &c), 0);
  EXPECT_EQ(reader.getMVLStructInfoAddressAndSize(&a, &s), 0);
  EXPECT_EQ(reader.getMemoryElementNumber("M", &a), 0);
  unsigned char out[8];
  EXPECT_EQ(reader.convertLongToBin(1, out, 4), 0);
  EXPECT_EQ(reader.convertAddressToBin(1, out, 4), 0);
  EXPECT_EQ(reader.convertDLBlockStartAddressToBin(1, out, 4), 0);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(f, 7);
  EXPECT_EQ(a, 7u);
  EXPECT_EQ(s, 7u);
  EXPECT_EQ(c, 7);
  EXPECT_FALSE(reader.open(tmp.path("missing.ddf")));
  EXPECT_TRUE(sink->shown().empty());  // a missing file is not reported
}

TEST_F(ReaderFixture, FormatSixIsIntelAndMotorolaReadsBigEndian) {
  // getTargetFormat reports format 6 as 2 while the header keeps 6. The long is written least
  // significant byte first.
  ASSERT_TRUE(reader.open(write("six.ddf", ddfw::fixture4Byte(6))));
  uint8_t f = 0;
  reader.getTargetFormat(&f);
  EXPECT_EQ(f, 2);
  EXPECT_EQ(reader.header().dataFormat, 6);
  unsigned char out[4];
  EXPECT_EQ(reader.convertLongToBin(0x01020304, out, 4), 1);
  EXPECT_EQ(out[0], 0x04);

  // Format 1 reads the file big-endian, so JPZ's address comes out as 0x00400000, and longs are
  // written most significant byte first.
  ASSERT_TRUE(reader.open(write("mot.ddf", ddfw::fixture4Byte(1))));
  uint32_t a = 0;
  EXPECT_EQ(reader.getModulAddress("JPZ", &a), 0);
  EXPECT_EQ(a, 0x00400000u);
  EXPECT_EQ(reader.convertLongToBin(0x01020304, out, 4), 1);
  EXPECT_EQ(out[0], 0x01);
}

TEST_F(ReaderFixture, ConverterStaysWhileFormatStays) {
  // The fixture loader counts converter loads and unloads. Opening a file of another format
  // unloads the old converter before loading the new one, and close() unloads the last one.
  ASSERT_TRUE(reader.open(write("a.ddf", ddfw::fixture4Byte())));
  ASSERT_TRUE(reader.open(write("b.ddf", ddfw::fixture2Byte(6))));  // 6 uses the converter of 2
  EXPECT_EQ(loader.loads, 1);
  ASSERT_TRUE(reader.open(write("c.ddf", ddfw::fixture2Byte(1))));
  EXPECT_EQ(loader.loads, 2);
  EXPECT_EQ(loader.unloads, 1);
  reader.close();
  EXPECT_EQ(loader.unloads, 2);
}

TEST_F(ReaderFixture, ConverterFailuresFailTheDescription) {
  struct Case {
    uint8_t format;
    std::string path;  // "" none configured
    double version;
    std::vector<std::string> texts;
  } cases[] = {
      {9, "", 1.0,
       {"Fatal Error !   There is no message konverter specified for target format 9."}},
      {9, "NOWHERE.DLL", 1.0,
       {"Fatal Error !   Dynamic Link Library NOWHERE.DLL can not be found or is to old."}},
      {2, "LE", 0.99, {"Fatal Error !   Dynamic Link Library LE can not be found or is to old."}},
  };
  // Each failure shows its converter message, then the general "Invalid device description format"
  // message naming the file. The configured path for format 9 is erased each round so one case
  // cannot leak into the next. A loader version of 0.99 counts as too old.
  for (const Case& c : cases) {
    sink->clear();
    settings.paths.erase(9);
    if (!c.path.empty()) settings.paths[9] = c.path;
    loader.version = c.version;
    std::string p = write("f.ddf", ddfw::fixture4Byte(c.format));
    EXPECT_FALSE(reader.open(p));
    EXPECT_FALSE(reader.isOpen());
    auto texts = c.texts;
    texts.push_back("Error !   Invalid device description format in file " + p + ".");
    EXPECT_EQ(shownTexts(), texts);
  }
}

TEST_F(ReaderFixture, TruncatedDescriptionsAreRefusedCleanly) {
  for (auto d : {ddfw::fixture4Byte(), ddfw::fixture2Byte(), ddfw::fixture4Byte(1)}) {
    auto img = ddfw::build(d);
    auto l = ddfw::layoutOf(d);
    // Tries every length from 0 to one byte short of the whole image. Opening must succeed exactly
    // at the boundaries below, showing no message, and every refusal shows exactly one message.
    for (size_t n = 0; n < img.size(); ++n) {
      sink->clear();
      bool ok = reader.openImage(cut(img, n), "t.ddf");
      // The end of the image counts as the end of a list only where an entry would begin.
      bool boundary = n == l.headerSize || (n >= l.areasStart - 3 && n < l.areasStart) ||
                      std::find(l.entryStarts.begin(), l.entryStarts.end(), n) != l.entryStarts.end();
      EXPECT_EQ(ok, boundary) << "cut at " << n;
      EXPECT_EQ(reader.isOpen(), ok);
      EXPECT_EQ(sink->shown().size(), ok ? 0u : 1u) << "cut at " << n;
    }
  }
}

TEST_F(ReaderFixture, CorruptDescriptionsAreRefused) {
  // A segmented area without an element size.
  ddfw::Description d = ddfw::fixture4Byte();
  // Element size 0 for a segmented area.
  d.segmented.push_back({"Z", 0, {{0x10, 4}}});
  EXPECT_FALSE(reader.open(write("z.ddf", d)));
  // A segment count beyond the file.
  d = ddfw::fixture4Byte();
  auto img = ddfw::build(d);
  auto l = ddfw::layoutOf(d);
  // The two-byte segment count follows the first segmented entry's name "SCRIPTTAB" and its
  // terminating zero, and it is set here to 0xFFFF.
  size_t countAt = l.segmentedStart + std::strlen("SCRIPTTAB") + 1;
  img[countAt] = 0xFF;
  img[countAt + 1] = 0xFF;
  EXPECT_FALSE(reader.open(writeBytes("c.ddf", img)));
  // Element numbers that add up beyond 32 bits.
  d = ddfw::fixture4Byte();
  d.segmented = {{"BIG", 1, {{0, 0xFFFFFFFF}, {0, 0xFFFFFFFF}}}};
  EXPECT_FALSE(reader.open(write("b.ddf", d)));
  // An empty file.
  EXPECT_FALSE(reader.open(writeBytes("e.ddf", {})));
  EXPECT_FALSE(reader.isOpen());
  // One message for each of the four refused files.
  EXPECT_EQ(sink->shown().size(), 4u);
}

TEST_F(ReaderFixture, OlderFilesReadTheSegmentedListAllTheSame) {
  ddfw::Description d = ddfw::fixture2Byte();
  // The two-byte fixture still reads the segmented list: 4 bytes at element size 2 give 2
  // elements.
  d.segmented = {{"S", 2, {{0x100, 4}}}};
  ASSERT_TRUE(reader.open(write("s.ddf", d)));
  uint32_t n = 0;
  EXPECT_EQ(reader.getMemoryElementNumber("S", &n), 1);
  EXPECT_EQ(n, 2u);
}

TEST_F(ReaderFixture, AddressAndBlockConversions) {
  unsigned char out[6];
  ASSERT_TRUE(reader.open(write("two.ddf", ddfw::fixture2Byte(1))));
  std::memset(out, 0xAA, sizeof out);
  // Format 1 writes the address big-endian and touches only the two bytes asked for, so out[2]
  // keeps 0xAA.
  EXPECT_EQ(reader.convertAddressToBin(0x1234, out, 2), 1);
  EXPECT_EQ(out[0], 0x12);
  EXPECT_EQ(out[1], 0x34);
  EXPECT_EQ(out[2], 0xAA);
  // Download block addresses are little-endian for every format but 5.
  EXPECT_EQ(reader.convertDLBlockStartAddressToBin(0x01020304, out, 4), 1);
  EXPECT_EQ(out[0], 0x04);
  EXPECT_EQ(out[3], 0x01);
  // A length of 3 or a null buffer is refused with 0.
  EXPECT_EQ(reader.convertDLBlockStartAddressToBin(1, out, 3), 0);
  EXPECT_EQ(reader.convertDLBlockStartAddressToBin(1, nullptr, 4), 0);

  ASSERT_TRUE(reader.open(write("four.ddf", ddfw::fixture4Byte())));
  // The default four-byte fixture writes addresses least significant byte first.
  EXPECT_EQ(reader.convertAddressToBin(0x01020304, out, 4), 1);
  EXPECT_EQ(out[0], 0x04);

  // Format 5: a word through the converter in a cleared buffer.
  ASSERT_TRUE(reader.open(write("five.ddf", ddfw::fixture4Byte(5))));
  std::memset(out, 0xAA, sizeof out);
  EXPECT_EQ(reader.convertDLBlockStartAddressToBin(0x1234, out, 4), 1);
  EXPECT_EQ(out[0], 0x34);
  EXPECT_EQ(out[1], 0x12);
  EXPECT_EQ(out[2], 0x00);  // cleared first
  EXPECT_EQ(out[3], 0x00);
}

TEST_F(ReaderFixture, PassThroughConversions) {
  ASSERT_TRUE(reader.open(write("f.ddf", ddfw::fixture4Byte())));
  unsigned char buf[4] = {};
  // DW index 3 with no sub-element and 2 bytes, written into `buf`. "-2" becomes 0xFFFE, stored
  // low byte first.
  DdfVarValue v{"DW", 3, -1, 0, 2, buf};
  EXPECT_EQ(reader.convertStringToBin(&v, "-2"), 1);
  EXPECT_EQ(buf[0], 0xFE);
  EXPECT_EQ(buf[1], 0xFF);
  uint16_t w = 0;
  EXPECT_EQ(reader.convertBinToWord(buf, 2, &w), 1);
  EXPECT_EQ(w, 0xFFFE);
  float f = 0;
  EXPECT_EQ(reader.convertFloatToBin(1.5f, buf, 4), 1);
  EXPECT_EQ(reader.convertBinToFloat(buf, 4, &f), 1);
  EXPECT_EQ(f, 1.5f);
  char text[8];
  unsigned char tb[6];
  EXPECT_EQ(reader.convertTextToBin("abc", 3, tb, 6), 1);
  EXPECT_EQ(reader.convertBinToText(tb, 6, text, 8), 1);
  EXPECT_STREQ(text, "abc");
  uint32_t l = 0;
  EXPECT_EQ(reader.convertLongToBin(70000, buf, 4), 1);
  EXPECT_EQ(reader.convertBinToLong(buf, 4, &l), 1);
  EXPECT_EQ(l, 70000u);
  // A word needs 2 bytes, so a 1-byte buffer is refused with 0.
  EXPECT_EQ(reader.convertWordToBin(7, buf, 1), 0);  // too short
}

TEST_F(ReaderFixture, SoftwarePlcLayoutOpens) {
  // All areas contiguous, then the eight zero bytes that end the description,
  // or the marker of a description cut short before an area.
  ddfw::Description d = ddfw::fixture4Byte();
  d.segmented.clear();
  d.writeSegmentedList = false;
  // (The writer ends the contiguous list itself: the tails are what follows that zero.)
  for (std::vector<uint8_t> tail : {std::vector<uint8_t>(7, 0), std::vector<uint8_t>{0, 0, 0, 0, 1, 2, 3}}) {
    // Tails of seven zeros, or four zeros followed by 1, 2, 3.
    d.trailer = tail;
    ASSERT_TRUE(reader.openImage(ddfw::build(d), "plc.ddf"));
    EXPECT_EQ(reader.areas().size(), d.areas.size());
  }
  // A file that cannot be opened leaves the open description as it was.
  EXPECT_FALSE(reader.open(tmp.path("missing.ddf")));
  EXPECT_TRUE(reader.isOpen());
}

TEST(InProcessConverters, ReadBothByteOrders) {
  // One in-process object serves as both constructor arguments. Formats 1, 2 and 6 all yield "NOP"
  // at 0x1020, so either byte order decodes to the same address.
  ddf::InProcessConverters conv;
  ddf::Reader reader(conv, conv);
  for (uint8_t format : {uint8_t(1), uint8_t(2), uint8_t(6)}) {
    ASSERT_TRUE(reader.openImage(ddfw::build(ddfw::fixture2Byte(format)), "inproc"));
    uint32_t a = 0;
    EXPECT_EQ(reader.getModulAddress("NOP", &a), 0);
    EXPECT_EQ(a, 0x1020u);
  }
}
