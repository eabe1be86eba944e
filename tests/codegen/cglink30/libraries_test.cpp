// End to end with the real libraries loaded by name: ObelTool, DdfReader and
// the little-endian message-conversion library, in a program directory of the
// test's own (links to the built libraries and an OBEL.INI naming the
// converter), and the exported entries of cglink30.so itself.
#include <dlfcn.h>

#include "cglink30/cglink30.h"
#include "ddfreader/ddf_writer.h"
#include "protocol/dlf.h"
#include "library_binder.h"
#include "platform/paths.h"
#include "platform/uisink.h"
#include "small_program.h"

namespace cgtest {
namespace {

// Fixture for runs with the real libraries: each test gets a program directory bin_ inside its
// temporary directory, holding links to the built libraries and an OBEL.INI, and the reader is
// pointed at it through the environment.
class LibrariesTest : public TempDirTest {
protected:
  void SetUp() override {
    // The base setup runs first because path() and the files below are placed in the temporary
    // directory it provides.
    TempDirTest::SetUp();
    bin_ = path("bin");
    std::filesystem::create_directories(bin_);
    // Both message converters are linked, although OBEL.INI only picks the little-endian one by
    // default.
    for (const char* f : {"ObelTool.so", "DdfReader.so", "MSGCONVLE.so", "MSGCONVBE.so"})
      std::filesystem::create_symlink(std::string(ZERLO_BIN_DIR) + "/" + f, bin_ + "/" + f);
    // OBEL.INI selects language 2 (ENGLISH) and maps converter number 1 to the big-endian library,
    // and numbers 2 and 6 to the little-endian one; 2 is the default.
    writeText(bin_ + "/OBEL.INI", "[SYSTEM]\nLANGUAGE=2\n[LANGUAGES]\n2=ENGLISH\n[msgconv]\ndefault=2\n"
                                  "1=MSGCONVBE.DLL\n2=MSGCONVLE.DLL\n6=MSGCONVLE.DLL\n");
    // The reader binds the settings library on its own; it takes the
    // program directory of the tests from this variable.
    ::setenv("ZERLO_DDFREADER_BINDIR", bin_.c_str(), 1);
  }
  // The variable is removed before the base teardown so that later tests in the same process do
  // not pick up a program directory that no longer exists.
  void TearDown() override {
    ::unsetenv("ZERLO_DDFREADER_BINDIR");
    TempDirTest::TearDown();
  }

  // The description of FakeTarget::standard as a file.
  void writeDescription(uint8_t width) {
    // A width of 4 picks the four-byte fixture; any other width picks the two-byte one.
    ddfw::Description d = width == 4 ? ddfw::fixture4Byte(2) : ddfw::fixture2Byte(2);
    d.progMemAddr = 0x1000;
    // For width 4 this is 0x400 words and for width 2 it is 0x800; both come to 4096 bytes, the
    // divisor used for memoryUse below.
    d.progMemSize = 0x1000 / width;  // the reader reports size x address format
    d.progTableAddr = 0x200;
    d.progTableCount = 3;
    d.structInfoAddr = 0x300;
    d.structInfoSize = 64;
    // The listings checked below show these addresses, for example the FUNC line for AWW with
    // 00000020.
    d.modules = {{"BEG", 0x10}, {"END", 0x14}, {"AWW", 0x20}, {"JPZ", 0x24}};
    // Elements lie at base plus index times element size: PW[5] is 0x5000 + 5*2 = 0x500A, the
    // value the two-byte listing expects at 100C.
    d.areas = {{"DW", 0x4000, 0x4000, 100, 2, 0}, {"PW", 0x5000, 0x5000, 100, 2, 0},
               {"B", 0x6000, 0x6000, 100, 8, 1},  {"A", 0x7000, 0x7000, 100, 8, 1},
               {"DF", 0x8000, 0x8000, 10, 4, 0},  {"SCRIPTTAB", 0x9000, 0x9000, 1, 64, 0},
               {"DT", 0xA000, 0xA000, 10, 18, 0}};
    d.segmented.clear();
    ASSERT_TRUE(ddfw::writeFile(path("target.ddf"), d));
  }

  // Writes the source, binds the libraries from bin_, runs the compiler in process and collects
  // every output file it may have left, so callers can check what exists as well as what it
  // contains.
  RunResult compileWithLibraries(const std::string& text) {
    writeText(path("prog.zcd"), text);
    // Both directories given to the binder are the program directory.
    auto binder = cg::makeLibraryBinder({bin_, bin_});
    RunResult r;
    // Argument order: program name, source, listing, description, download (args[4]), message file
    // (args[5]).
    std::vector<std::string> args = {"cglink30.so", path("prog.zcd"), path("prog.lst"), path("target.ddf"),
                                     path("prog.mvl"), path("prog.err")};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must outlive the call.
    for (auto& a : args) argv.push_back(a.data());
    cg::RunOptions o;
    o.binder = binder.get();
    // Boxes are recorded instead of shown; caption and style are ignored here.
    o.box = [&](const std::string& t, const std::string&, unsigned) { r.boxes.push_back(t); };
    r.result = cg::runCompile(static_cast<int>(argv.size()), argv.data(), &r.adv, o);
    r.hasDownload = std::filesystem::exists(args[4]);
    if (r.hasDownload) {
      std::string d = readAll(args[4]);
      r.download.assign(d.begin(), d.end());
    }
    r.hasMessages = std::filesystem::exists(args[5]);
    if (r.hasMessages) r.messages = splitLines(readAll(args[5]));
    // The preliminary file is looked for next to the source, under the source's name with the TZC
    // extension.
    r.prelimLeft = std::filesystem::exists(path("prog.TZC"));
    r.listing = readAll(args[2]);
    return r;
  }

  std::string bin_;
};

// One fixture run compiles the same program for both widths, rewriting target.ddf before each
// compile.
TEST_F(LibrariesTest, SmallProgramGivesTheHandImageForBothAddressWidths) {
  auto sink = std::make_shared<plat::ui::ScriptedSink>();
  plat::ui::ScopedSink scoped(sink);
  writeText(path("data.bin"), "ABCDE");
  for (uint8_t w : {4, 2}) {
    SCOPED_TRACE(w);
    writeDescription(w);
    RunResult r = compileWithLibraries(smallProgram(path("data.bin"), w));
    EXPECT_EQ(r.result, 1);
    // gtest builds the streamed message only when the check fails, which is when boxes is
    // non-empty, so boxes[0] exists.
    EXPECT_TRUE(r.boxes.empty()) << r.boxes[0];
    EXPECT_TRUE(sink->shown().empty()) << sink->shown()[0].text;
    EXPECT_FALSE(r.hasMessages);
    EXPECT_FALSE(r.prelimLeft);
    EXPECT_EQ(r.adv.errors, 0u);
    EXPECT_EQ(r.adv.warnings, 0u);
    // 84 or 40 bytes used out of 4096: about 2.05 % for four-byte addresses and 0.98 % for
    // two-byte ones.
    EXPECT_DOUBLE_EQ(r.adv.memoryUse, (w == 4 ? 84.0 : 40.0) / 4096.0 * 100.0);
    // The hand image behind the identity of the description translated for.
    std::vector<uint8_t> image = smallProgramImage(w);
    std::string description;
    ASSERT_TRUE(plat::path::readFile(path("target.ddf"), description));
    const auto id = protocol::dlf::descriptionIdentity(description.data(), description.size());
    // The leading bytes of the hand image are overwritten with the identity of the description
    // file, so the expected image matches the description actually used.
    std::copy(id.begin(), id.end(), image.begin());
    EXPECT_EQ(r.download, image);
    // The four-byte case checks the FUNC line, and the two-byte case checks the four code words of
    // the AWW call.
    EXPECT_NE(r.listing.find(w == 4 ? "line:0005\tFUNC             AWW\t\t00000020 \n"
                                    : "1008 | 0020\n100A | 1010\n100C | 500A\n100E | 0007\n"),
              std::string::npos);
  }
}

TEST_F(LibrariesTest, ErrorProgramGivesItsMessagesAndNoDownload) {
  auto sink = std::make_shared<plat::ui::ScriptedSink>();
  plat::ui::ScopedSink scoped(sink);
  writeDescription(4);
  // A download from an earlier run is planted; hasDownload must still be false afterwards, so a
  // failing run must remove it.
  writeText(path("prog.mvl"), "an earlier program");
  RunResult r = compileWithLibraries("&BEG\n : 10\n : 1\n&FOO\n : DW100\n&JPZ\n : %NOWHERE\n&END\n : 2\n");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.messages, (std::vector<std::string>{
                            "Processing " + path("prog.zcd"),
                            "Error in line 1 : Different task number in BEG and END block.",
                            "Error in line 4 : Functions FOO is not defined in target.",
                            "Error in line 5 : This program is too large. The number of function blocks must be reduced (DW not defined).",
                            "3 error(s), 0 warning(s). (Help: Press F1)"}));
  EXPECT_FALSE(r.hasDownload);
  EXPECT_FALSE(r.prelimLeft);
  EXPECT_EQ(r.adv.errors, 3u);
}

#ifdef CGLINK30_TEST_RESOURCES
TEST_F(LibrariesTest, ALanguageResourceLibraryReplacesMessageTexts) {
  auto sink = std::make_shared<plat::ui::ScriptedSink>();
  plat::ui::ScopedSink scoped(sink);
  writeDescription(4);
  std::filesystem::create_directories(bin_ + "/ENGLISH");
  // The resource library goes in a folder named after language 2 of OBEL.INI; only the error text
  // is replaced, and the surrounding lines stay English.
  std::filesystem::create_symlink(CGLINK30_TEST_RESOURCES, bin_ + "/ENGLISH/CGLINK30RES.so");
  RunResult r = compileWithLibraries("&BEG\n : 10\n : 1\n&END\n : 2\n");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.messages, (std::vector<std::string>{"Processing " + path("prog.zcd"),
                                                  "Error in line 1 : Andere Tasknummer in BEG und END.",
                                                  "1 error(s), 0 warning(s). (Help: Press F1)"}));
}
#endif

TEST_F(LibrariesTest, MissingDescriptionIsReported) {
  auto sink = std::make_shared<plat::ui::ScriptedSink>();
  plat::ui::ScopedSink scoped(sink);
  // No description is written, so the reader cannot start and the run ends with a box.
  RunResult r = compileWithLibraries("&BEG\n : 10\n : 1\n&END\n : 1\n");
  EXPECT_EQ(r.boxes, (std::vector<std::string>{
                         "LINK : Fatal error !   Dynamic link library DDFREADER.DLL could not be initialized !"}));
  EXPECT_EQ(r.result, 0);
}

TEST_F(LibrariesTest, MissingSettingsLibraryIsReported) {
  // With the settings library gone, the failure arrives as a box through RunOptions, so no sink is
  // installed.
  std::filesystem::remove(bin_ + "/ObelTool.so");
  RunResult r = compileWithLibraries("&BEG\n : 10\n : 1\n&END\n : 1\n");
  EXPECT_EQ(r.boxes,
            (std::vector<std::string>{"LINK : Fatal error !   Dynamic link library OBELTOOL.DLL not found !"}));
}

TEST(ExportedEntries, AreFoundByNameAndRefuseTooFewArguments) {
  // The library is loaded directly, without the fixture, to test its exported symbols.
  void* h = dlopen((std::string(ZERLO_BIN_DIR) + "/cglink30.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  auto adv = reinterpret_cast<link_advmain_t>(dlsym(h, "link_advmain"));
  auto plain = reinterpret_cast<link_main_t>(dlsym(h, "link_main"));
  ASSERT_NE(adv, nullptr);
  ASSERT_NE(plain, nullptr);
  // This is the mangled name of cg::runCompile, which must not be visible.
  EXPECT_EQ(dlsym(h, "_ZN2cg10runCompileEiPPcP11CgAdvResultRKNS_10RunOptionsE"), nullptr) << "only the entries are exported";
  auto sink = std::make_shared<plat::ui::ScriptedSink>();
  {
    plat::ui::ScopedSink scoped(sink);
    const char* args[] = {"a", "b", "c", "d"};
    // The record is filled with 7s so that an untouched errors count shows the call refused before
    // writing results.
    CgAdvResult res{7, 7, 7.0};
    EXPECT_EQ(adv(4, const_cast<char**>(args), &res), 0);
    EXPECT_EQ(res.errors, 7u);
    EXPECT_EQ(plain(0, nullptr), 0);
  }
  auto shown = sink->shown();
  // Each refused call shows exactly one box; only the first one is checked in detail.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "LINK : Fatal error !   Call convention error ! Not enough arguments !");
  EXPECT_EQ(shown[0].caption, "LINK : ");
  EXPECT_EQ(shown[0].style, 0x10u);
  dlclose(h);
}

}  // namespace
}  // namespace cgtest
