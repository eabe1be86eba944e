/*
 * Tests the platform path helpers. They cover text-only normalization, splitting and joining of
 * path components, ASCII case folding and the short alias for a twelve-character name field. They
 * also cover case-insensitive resolution against the real file system, atomic writing, and guarded
 * reading and removal of files. Tests that touch disk each make a fresh TempDir and build their
 * paths with its "/" operator, so they do not depend on one another's files. Results written to
 * disk are checked by reading them back with readFile or stat.
 */
#include "platform/paths.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

using namespace plat::path;

namespace {

// The temporary stream is closed at the end of the statement, so the file is complete before the
// next line uses it; the default content makes a one-byte file.
void touch(const std::string& p, const std::string& content = "x") {
  std::ofstream(p, std::ios::binary) << content;
}

TEST(Paths, LinuxFormTable) {
  struct Case { const char* in; const char* normalized; bool absolute; };
  // Both normalize and isAbsolute get the raw input, so each row checks them independently; for
  // example, "X:\\dir\\f" loses its drive to become "dir/f" and is not absolute, while "\\abs\\x"
  // counts as absolute.
  const Case cases[] = {
      {"A\\B\\C.TXT", "A/B/C.TXT", false},      // both separators, "/" inside
      {"a/b\\c", "a/b/c", false},
      {"/abs/x", "/abs/x", true},               // a leading "/" is absolute
      {"\\abs\\x", "/abs/x", true},
      {"X:\\dir\\f", "dir/f", false},           // drive letters carry no meaning
      {"c:dir\\f", "dir/f", false},
      {"a//b\\\\c", "a/b/c", false},            // doubled separators folded
      {"dir/", "dir", false},
      {"/", "/", true},
      {"", "", false},
      {"MixedCase.Ini", "MixedCase.Ini", false}, // case kept
  };
  for (const Case& c : cases) {
    // Streaming the input into the failure message shows which row failed.
    EXPECT_EQ(normalize(c.in), c.normalized) << c.in;
    EXPECT_EQ(isAbsolute(c.in), c.absolute) << c.in;
  }
}

TEST(Paths, Components) {
  struct Case { const char* p; const char* dir; const char* base; const char* ext; const char* withTxt; };
  // The extension comes without its dot. "x." has an empty extension, yet withExtension still
  // replaces the trailing dot, giving "x.txt". For "x.tar.gz", only "gz" is replaced. The
  // directory of "/c.x" is "/", not empty.
  const Case cases[] = {
      {"a/b/c.zcd", "a/b", "c.zcd", "zcd", "a/b/c.txt"},
      {"c", "", "c", "", "c.txt"},
      {"/c.x", "/", "c.x", "x", "/c.txt"},
      {"a.d\\file", "a.d", "file", "", "a.d/file.txt"},   // only the last component counts
      {"x.tar.gz", "", "x.tar.gz", "gz", "x.tar.txt"},
      {"x.", "", "x.", "", "x.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dirName(c.p), c.dir) << c.p;
    EXPECT_EQ(baseName(c.p), c.base) << c.p;
    EXPECT_EQ(extension(c.p), c.ext) << c.p;
    EXPECT_EQ(withExtension(c.p, "txt"), c.withTxt) << c.p;
  }
  // An empty extension drops the old suffix together with its dot, and a leading dot in the
  // argument is not doubled.
  EXPECT_EQ(withExtension("a/b.c", ""), "a/b");
  EXPECT_EQ(withExtension("a/b.c", ".so"), "a/b.so");
}

TEST(Paths, Join) {
  EXPECT_EQ(join("a", "b"), "a/b");
  EXPECT_EQ(join("a/", "b"), "a/b");
  // The second part is absolute after normalization, so the first part is discarded rather than
  // joined.
  EXPECT_EQ(join("a\\", "\\b"), "/b");   // an absolute name wins
  EXPECT_EQ(join("", "b"), "b");
  EXPECT_EQ(join("a", ""), "a");
  EXPECT_EQ(join("/", "b"), "/b");
  // The drive letter is dropped before joining, as in normalize.
  EXPECT_EQ(join("d:\\x", "y\\z"), "x/y/z");
}

TEST(Paths, CaseHelpers) {
  // Only the bytes a to z are mapped; the multi-byte letter passes through unchanged.
  EXPECT_EQ(toUpper("Obel.ini-äx"), "OBEL.INI-äX");  // ASCII letters only
  EXPECT_TRUE(sameIgnoringCase("A\\b\\C.ini", "a/B/c.INI"));
  EXPECT_FALSE(sameIgnoringCase("a/b", "a/bc"));
}

TEST(Paths, ShortAliasForTheTwelveCharacterNameField) {
  // Worked example: "Long project.mdl" keeps only letters and digits, giving "LONGPROJECT". That
  // is longer than eight characters, so it is cut to six and "~1" is added, and the extension is
  // upper-cased to give "LONGPR~1.MDL". A name that already fits is kept exactly, even in lower
  // case.
  const struct { const char* name; const char* alias; } cases[] = {
      {"SAMPLE.MDL", "SAMPLE.MDL"},           // fits: unchanged
      {"sample.mdl", "sample.mdl"},
      {"ABCDEFGH.MDL", "ABCDEFGH.MDL"},
      {"ABCDEFGHI.MDL", "ABCDEF~1.MDL"},
      {"Long project.mdl", "LONGPR~1.MDL"},   // letters and digits only, upper case
      {"my-plant_2.mdl", "MYPLAN~1.MDL"},
      {"a.b.c-d.mdl", "ABCD~1.MDL"},          // the last point starts the extension
      {"X1.MDLX", "X1~1.MDL"},                // a long extension is cut to three
      {"___________.mdl", "_~1.MDL"},
      {"/some/dir/LONGERNAME.MDL", "LONGER~1.MDL"},
      {"C:\\DIR\\LONGERNAME", "LONGER~1"},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::path::shortAlias(c.name), c.alias) << c.name;
  // Whatever the input, the alias never exceeds twelve characters.
  for (const auto& c : cases) EXPECT_LE(plat::path::shortAlias(c.name).size(), 12u) << c.name;
}

TEST(Paths, ResolveExistingMatchesEachComponentIgnoringCase) {
  plattest::TempDir t;
  ::mkdir((t / "Sub").c_str(), 0755);
  ::mkdir((t / "Sub/Deeper").c_str(), 0755);
  touch(t / "Sub/Deeper/File.Txt");
  // Each component is matched against the directory without regard to case, and the on-disk
  // spelling is returned. An empty string means some component is missing, or a file stands where
  // a directory is needed.
  EXPECT_EQ(resolveExisting(t / "Sub/Deeper/File.Txt"), t / "Sub/Deeper/File.Txt");
  EXPECT_EQ(resolveExisting(t / "SUB\\DEEPER\\FILE.TXT"), t / "Sub/Deeper/File.Txt");
  EXPECT_EQ(resolveExisting(t / "sub/deeper"), t / "Sub/Deeper");
  EXPECT_EQ(resolveExisting(t / "sub/missing/file.txt"), "");
  EXPECT_EQ(resolveExisting(t / "sub/deeper/file.txt/more"), "");
  EXPECT_EQ(resolveExisting(""), "");
  // An exact match wins over another spelling.
  touch(t / "Sub/Deeper/FILE.TXT");
  // Once two names differ only in case, the exactly spelled one is chosen.
  EXPECT_EQ(resolveExisting(t / "Sub/Deeper/FILE.TXT"), t / "Sub/Deeper/FILE.TXT");
}

TEST(Paths, ResolveForWriteKeepsNewNamesAndFindsExistingOnes) {
  plattest::TempDir t;
  ::mkdir((t / "Proj").c_str(), 0755);
  // Existing components take their on-disk spelling, while the missing leaf, or a missing middle
  // directory as on the next lines, keeps the spelling given.
  EXPECT_EQ(resolveForWrite(t / "PROJ/OBEL.INI"), t / "Proj/OBEL.INI");  // new name kept as given
  touch(t / "Proj/obel.ini");
  EXPECT_EQ(resolveForWrite(t / "PROJ/OBEL.INI"), t / "Proj/obel.ini");  // existing file in other case
  EXPECT_EQ(resolveForWrite(t / "proj/New/X.ZCD"), t / "Proj/New/X.ZCD");
}

TEST(Paths, WriteFileAtomicReplacesAndKeepsMode) {
  plattest::TempDir t;
  std::string f = t / "data.bin";
  std::string err;
  // The embedded NUL checks that all three bytes are written, not a C-string prefix.
  ASSERT_TRUE(writeFileAtomic(f, std::string("a\0b", 3), &err)) << err;
  std::string back;
  ASSERT_TRUE(readFile(f, back));
  EXPECT_EQ(back, std::string("a\0b", 3));
  ::chmod(f.c_str(), 0640);
  ASSERT_TRUE(writeFileAtomic(f, "second", &err)) << err;
  ASSERT_TRUE(readFile(f, back));
  EXPECT_EQ(back, "second");
  struct stat st;
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  // The mode set before the second write survives the replacement.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // No temporary file is left behind.
  int entries = 0;
  // Only data.bin may remain, so the temporary file must be gone after success.
  for (auto& e : std::filesystem::directory_iterator(t.path())) { (void)e; ++entries; }
  EXPECT_EQ(entries, 1);
}

TEST(Paths, WriteFileAtomicKeepsASymbolicLink) {
  plattest::TempDir t;
  touch(t / "real.ini", "old");
  ASSERT_EQ(::symlink("real.ini", (t / "link.ini").c_str()), 0);
  // The write goes through to the link target, and the link itself must still be a link
  // afterwards.
  ASSERT_TRUE(writeFileAtomic(t / "link.ini", "new"));
  struct stat st;
  ASSERT_EQ(::lstat((t / "link.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  std::string back;
  ASSERT_TRUE(readFile(t / "real.ini", back));
  EXPECT_EQ(back, "new");
}

TEST(Paths, WriteFileAtomicFailsCleanly) {
  plattest::TempDir t;
  std::string err;
  EXPECT_FALSE(writeFileAtomic(t / "no/such/dir/f", "x", &err));
  EXPECT_FALSE(err.empty());
  std::string out = "kept";
  EXPECT_FALSE(readFile(t / "missing", out));
  // A failed read leaves the output string untouched.
  EXPECT_EQ(out, "kept");
  EXPECT_FALSE(readFile(t.path(), out));   // a directory is no file
}

// Only a file, or a link itself, is removed: a folder, a FIFO and what a
// link points to stay.
TEST(Paths, RemoveFileRemovesOnlyFilesAndLinks) {
  plattest::TempDir t;
  touch(t / "file");
  touch(t / "target", "kept");
  ASSERT_EQ(::symlink("target", (t / "link").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (t / "dangling").c_str()), 0);
  ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directories(t / "folder");
  EXPECT_TRUE(removeFile(t / "file"));
  EXPECT_TRUE(removeFile(t / "link"));
  // A dangling link counts as removable, because the link itself is what is deleted.
  EXPECT_TRUE(removeFile(t / "dangling"));
  EXPECT_FALSE(removeFile(t / "fifo"));
  EXPECT_FALSE(removeFile(t / "folder"));
  EXPECT_FALSE(removeFile(t / "missing"));
  EXPECT_FALSE(removeFile(""));
  struct stat st;
  EXPECT_NE(::lstat((t / "file").c_str(), &st), 0);
  EXPECT_NE(::lstat((t / "link").c_str(), &st), 0);
  EXPECT_NE(::lstat((t / "dangling").c_str(), &st), 0);
  // ASSERT, because the S_ISFIFO check below reads st only if lstat succeeded.
  ASSERT_EQ(::lstat((t / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(std::filesystem::is_directory(t / "folder"));
  std::string back;
  ASSERT_TRUE(readFile(t / "target", back));
  EXPECT_EQ(back, "kept");
}

// FIFOs and devices are refused at once (a FIFO without a writer would block
// a plain open forever; /dev/zero would be read without end), and the size
// bound holds.
TEST(Paths, ReadRegularFileRefusesWhatIsNoFileAndWhatIsTooLarge) {
  plattest::TempDir t;
  const std::string fifo = t / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  touch(t / "ten", "0123456789");
  // "why" is a substring expected in the error text; the rows for 9 and 10 show that the size
  // bound is inclusive.
  struct Case { std::string path; std::size_t max; bool ok; const char* why; };
  const Case cases[] = {
      {fifo, 100, false, "not a regular file"},
      {"/dev/zero", 100, false, "not a regular file"},
      {t.path(), 100, false, "directory"},
      {t / "ten", 9, false, "larger than 9 bytes"},
      {t / "ten", 10, true, ""},
  };
  for (const Case& c : cases) {
    std::string out = "kept", err;
    EXPECT_EQ(readRegularFile(c.path, out, c.max, &err), c.ok) << c.path;
    if (c.ok) {
      EXPECT_EQ(out, "0123456789");
    } else {
      EXPECT_EQ(out, "kept") << c.path;
      EXPECT_NE(err.find(c.why), std::string::npos) << err;
    }
  }
  std::string out;
  EXPECT_FALSE(readFile(fifo, out));
  // The plain readFile and openRegularFile refuse the FIFO too, the latter returning -1.
  EXPECT_EQ(openRegularFile(fifo), -1);
}

TEST(Paths, ReadFileFindsOtherCase) {
  plattest::TempDir t;
  touch(t / "Data.TXT", "hello");
  std::string out;
  ASSERT_TRUE(readFile(t / "DATA.txt", out));
  EXPECT_EQ(out, "hello");
}

TEST(Paths, ProgramAndModuleDir) {
  // The expected program directory is the sibling "tests" of the build's bin directory; for
  // example, "/b/bin" gives "/b/tests".
  EXPECT_EQ(programDir(), std::string(ZERLO_BIN_DIR).substr(0, std::string(ZERLO_BIN_DIR).rfind('/')) + "/tests");
  // This function lives in the test program; normalize lives in the platform library.
  EXPECT_EQ(moduleDirOf(reinterpret_cast<const void*>(&touch)), programDir());
  EXPECT_EQ(moduleDirOf(reinterpret_cast<const void*>(&plat::path::normalize)), std::string(ZERLO_BIN_DIR));
}

} // namespace
