// File helpers, templates and new projects of the standard dialogs library.
#include "projects.h"

#include "bounded_child.h"
#include "platform/paths.h"
#include "platform/uisink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sw;
namespace fs = std::filesystem;
using namespace plat::ui;

namespace {

// Binary mode keeps bytes such as '\0' and '\x11' unchanged on disk. The temporary stream closes
// and flushes at the end of the statement, so the file is complete before the next line reads it.
void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
// Reads the whole file back byte for byte through its buffer, so embedded NUL bytes survive into
// the returned string.
std::string get(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Records the messages; answers with the next scripted answer (else OK).
struct Messages {
  // One record per message shown: its id, its button flags and its first format argument (empty
  // when none was passed).
  struct Shown {
    unsigned id, flags;
    std::string arg;
  };
  // Kept in the order the messages were shown, so tests can compare whole sequences.
  std::vector<Shown> shown;
  std::vector<int> answers;
  // The callback captures this, so the Messages object must outlive every call through it; in the
  // child cases it is a local of the same lambda that calls the helper.
  Say say() {
    return [this](unsigned id, unsigned flags, const std::vector<kit::FormatArg>& args) {
      std::string a;
      // Only the first argument is kept, and it is read as a std::string.
      if (!args.empty()) a = std::get<std::string>(args[0].value());
      shown.push_back({id, flags, a});
      // With no scripted answers left every message is answered IDOK, so a case that expects no
      // question needs no script.
      if (answers.empty()) return int(IDOK);
      // Answers are used from the front: with {IDNO, IDNO} the first two questions get No and a
      // third gets IDOK.
      int r = answers.front();
      answers.erase(answers.begin());
      return r;
    };
  }
  // The ids alone, in call order, for comparing against lists such as {503, 504, 505}.
  std::vector<unsigned> ids() const {
    std::vector<unsigned> out;
    for (auto& s : shown) out.push_back(s.id);
    return out;
  }
};

// A scratch folder per test, named from the process id and the test name so concurrent runs do not
// share it; the destructor removes it with all contents.
struct Dir {
  fs::path p;
  Dir() {
    // current_test_info() is only set while a test runs, so a Dir must be made inside a test body.
    p = fs::temp_directory_path() / ("swproj-" + std::to_string(::getpid()) + "-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run of the same process id and test before creating the
    // folder afresh.
    fs::remove_all(p);
    fs::create_directories(p);
  }
  ~Dir() { fs::remove_all(p); }
};

} // namespace

TEST(Files, CreatePathMakesEveryPartAndFailsOnAFile) {
  Dir d;
  // All three missing levels are created in one call, which answers 1.
  EXPECT_EQ(sw_CreatePath((d.p / "A" / "B" / "C").string()), 1);
  EXPECT_TRUE(sw_DirExists((d.p / "A" / "B" / "C").string()));
  // An existing path with a trailing slash still answers 1.
  EXPECT_EQ(sw_CreatePath((d.p / "A" / "B").string() + "/"), 1);
  put(d.p / "A" / "F", "x");
  // A path that runs through the regular file F cannot be created and answers 0.
  EXPECT_EQ(sw_CreatePath((d.p / "A" / "F" / "G").string()), 0);
  EXPECT_EQ(sw_CreatePath(""), 0);
  // A creation the system refuses answers 0 (so the caller shows its message).
  fs::create_directories(d.p / "RO");
  // Read and search only, so no new entry can be made inside RO.
  fs::permissions(d.p / "RO", fs::perms::owner_read | fs::perms::owner_exec);
  // The superuser ignores these permission bits, so the refusal is checked only for other users.
  if (::geteuid() != 0) {
    EXPECT_EQ(sw_CreatePath((d.p / "RO" / "X").string()), 0);
  }
  // Write permission is given back so that ~Dir can remove RO.
  fs::permissions(d.p / "RO", fs::perms::owner_all);
}

TEST(Files, CopyFileAsksBeforeOverwriting) {
  Dir d;
  // 5000 bytes whose last byte differs, so a copy that stops early or truncates fails the
  // comparison.
  std::string big(5000, 'x');
  big[4999] = 'y';
  put(d.p / "SRC", big);
  put(d.p / "DST", "old");
  std::string src = (d.p / "SRC").string(), dst = (d.p / "DST").string();
  // mode picks the buttons of the overwrite question: 0 asks Yes/No, 1 asks Yes/No/Cancel, as the
  // flags column expects.
  struct Case { int mode; int answer; int result; bool copied; unsigned flags; };
  // Traced: mode 0 with No returns 1 and keeps "old"; mode 1 with Cancel returns 0 and sets
  // cancelled; mode 0 with Yes returns 1 and DST holds all 5000 bytes.
  const Case cases[] = {{0, IDNO, 1, false, MB_YESNO}, {1, IDCANCEL, 0, false, MB_YESNOCANCEL},
                        {0, IDYES, 1, true, MB_YESNO}};
  for (const Case& c : cases) {
    // DST is reset each round because the Yes case overwrites it.
    put(d.p / "DST", "old");
    Messages m;
    m.answers = {c.answer};
    bool cancelled = false;
    EXPECT_EQ(sw_CopyFile(src.c_str(), dst.c_str(), c.mode, m.say(), &cancelled), c.result);
    ASSERT_EQ(m.shown.size(), 1u);
    // Exactly one question, id 100, with the destination path as its argument.
    EXPECT_EQ(m.shown[0].id, 100u);
    EXPECT_EQ(m.shown[0].flags, c.flags);
    EXPECT_EQ(m.shown[0].arg, dst);
    EXPECT_EQ(get(d.p / "DST"), c.copied ? big : "old");
    EXPECT_EQ(cancelled, c.answer == IDCANCEL);
  }
  Messages m;
  // A null source, a missing source and a missing destination folder each answer 0 with one
  // message; their ids come in that order: 503, 504, 505.
  EXPECT_EQ(sw_CopyFile(nullptr, dst.c_str(), 0, m.say()), 0);
  EXPECT_EQ(sw_CopyFile((d.p / "NONE").c_str(), (d.p / "NEW").c_str(), 0, m.say()), 0);
  EXPECT_EQ(sw_CopyFile(src.c_str(), (d.p / "NO" / "DIR").c_str(), 0, m.say()), 0);
  EXPECT_EQ(m.ids(), (std::vector<unsigned>{503, 504, 505}));
  // A file copied onto itself stays whole.
  EXPECT_EQ(sw_CopyFile(src.c_str(), src.c_str(), 0, m.say()), 1);
  EXPECT_EQ(get(d.p / "SRC"), big);
}

// Where the new-project and import helpers look for or copy a file, a FIFO,
// a device or a folder is refused at once: nothing waits for a writer that
// never comes or reads without end, the message names the file, and what
// stands at the destination stays as it was. Each case runs in a child with
// a deadline, so that a helper that waits fails the case instead of hanging.
TEST(Files, FifosDevicesAndFoldersAreRefusedWithoutWaiting) {
  Dir d;
  const fs::path fifo = d.p / "PIPE", tpl = d.p / "MOTOR";
  // mkfifo answers 0 on success; every FIFO case below depends on these pipes existing.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO under the first suggested name, so suggestProjectName must count it as taken and move
  // on to 01 without opening it.
  ASSERT_EQ(::mkfifo((d.p / "UNTITLED 00.MDL").c_str(), 0600), 0);
  put(d.p / "SRC", "data");
  fs::create_directories(tpl);
  put(tpl / "MOTOR.MDL", std::string(32, '\0'));
  // The template's README.TXT is a FIFO, so copyTemplate meets it while copying and must refuse
  // it.
  ASSERT_EQ(::mkfifo((tpl / "README.TXT").c_str(), 0600), 0);
  fs::create_directories(d.p / "FOLDER");
  // The outer lambda copies src and dst into the returned function, so each case keeps its own
  // paths. The result is the return value followed by " id arg" per message, e.g. "0 504 /dev/zero
  // (not a regular file)".
  auto copy = [&](const fs::path& src, const fs::path& dst) {
    return [src, dst] {
      Messages m;
      // Yes is scripted so that an overwrite question would let the copy go ahead; the expected
      // strings show only the refusal message.
      m.answers = {IDYES};
      std::string out = std::to_string(sw_CopyFile(src.c_str(), dst.c_str(), 0, m.say()));
      for (const auto& s : m.shown) out += " " + std::to_string(s.id) + " " + s.arg;
      return out;
    };
  };
  const std::string pipe = fifo.string();
  struct Case {
    const char* what;
    std::function<std::string()> run;
    std::string expected;
  };
  // Every case returns a string so that runInChild can carry the outcome back from the child
  // process.
  const Case cases[] = {
      {"a FIFO takes a suggested name", [&] { return suggestProjectName(d.p.string(), "UNTITLED %02d", ".MDL"); },
       "UNTITLED 01"},
      {"a FIFO as source", copy(fifo, d.p / "NEW"), "0 504 " + pipe + " (not a regular file)"},
      {"a device as source", copy("/dev/zero", d.p / "NEW"), "0 504 /dev/zero (not a regular file)"},
      {"a FIFO at the destination", copy(d.p / "SRC", fifo), "0 505 " + pipe + " (not a regular file)"},
      {"a folder at the destination", copy(d.p / "SRC", d.p / "FOLDER"),
       "0 505 " + (d.p / "FOLDER").string() + " (is a directory, not a file)"},
      {"a FIFO as the template list", [&] {
         TemplateList list;
         // A FIFO as the template list yields false, printed as "0".
         return std::to_string(LoadTemplates(pipe, d.p.string(), list));
       },
       "0"},
      {"a FIFO as the project file",
       [&] {
         Messages m;
         // Refused with false and message 506 as the first one shown.
         const bool ok = writeProjectNameField(pipe, m.say());
         return std::to_string(ok) + " " + std::to_string(m.ids().at(0));
       },
       "0 506"},
      {"a FIFO in the template",
       [&] {
         Messages m;
         // The FIFO inside the template stops the copy with false; the first message is 504.
         const bool ok = copyTemplate(tpl.string(), (d.p / "PUMP").string(), "MOTOR", "PUMP", m.say());
         return std::to_string(ok) + " " + std::to_string(m.ids().at(0));
       },
       "0 504"},
  };
  // The destination folder must exist before copyTemplate runs, as in the other template tests.
  fs::create_directories(d.p / "PUMP");
  for (const Case& c : cases) {
    // An empty result means the child did not finish before the deadline, which the assertion
    // reports as the helper having waited.
    const auto answer = testsupport::runInChild(c.run, 10000);
    ASSERT_TRUE(answer.has_value()) << c.what << ": the helper waited";
    EXPECT_EQ(*answer, c.expected) << c.what;
  }
  // After every case the FIFO and the folder are still what they were, so no refused copy replaced
  // them.
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_directory(d.p / "FOLDER"));
}

// A copy that fails while it writes (here: a file size limit, as a full disk
// does) leaves the file it was to replace as it was, and says so.
TEST(Files, AFailedCopyKeepsTheOldFile) {
  Dir d;
  put(d.p / "SRC", std::string(5000, 'x'));
  put(d.p / "DST", "old");
  const auto answer = testsupport::runInChild(
      [&] {
        // Writing past the size limit would otherwise kill the child with SIGXFSZ; ignored, the
        // write fails with an error that the copy must handle.
        std::signal(SIGXFSZ, SIG_IGN);
        // A 1000-byte limit on files this child writes, below the 5000-byte source, so the copy
        // fails partway.
        rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        Messages m;
        m.answers = {IDYES};
        // Expected "0 506": the copy answers 0 and the last message shown is 506.
        const int r = sw_CopyFile((d.p / "SRC").c_str(), (d.p / "DST").c_str(), 0, m.say());
        return std::to_string(r) + " " + std::to_string(m.ids().back());
      },
      10000);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, "0 506");
  EXPECT_EQ(get(d.p / "DST"), "old");
  // Only SRC and DST remain, so no temporary or partial file is left in the folder.
  for (const auto& e : fs::directory_iterator(d.p))
    EXPECT_TRUE(e.path().filename() == "SRC" || e.path().filename() == "DST") << "left behind: " << e.path();
}

// A link to a folder inside a template is not followed: a link back to the
// template itself would make the copy go on without end.
TEST(Projects, ALinkToAFolderInATemplateIsNotFollowed) {
  Dir d;
  const fs::path tpl = d.p / "MOTOR", out = d.p / "PUMP";
  fs::create_directories(tpl / "PARTS");
  put(tpl / "MOTOR.MDL", std::string(32, '\0'));
  put(tpl / "PARTS" / "A.TXT", "a");
  // LOOP points to ".", the template folder itself; following it would descend without end.
  fs::create_directory_symlink(".", tpl / "LOOP");
  fs::create_directories(out);
  // Run in a child with a deadline, so endless recursion fails the case instead of hanging the
  // run.
  const auto answer = testsupport::runInChild(
      [&] {
        Messages m;
        return std::to_string(copyTemplate(tpl.string(), out.string(), "MOTOR", "PUMP", m.say())) + " " +
               std::to_string(m.shown.size());
      },
      20000);
  ASSERT_TRUE(answer.has_value());
  // "1 0": the copy succeeds and shows no message.
  EXPECT_EQ(*answer, "1 0");
  EXPECT_TRUE(fs::is_regular_file(out / "PUMP.MDL"));
  EXPECT_EQ(get(out / "PARTS" / "A.TXT"), "a");
  // The link is not copied at all, neither as a link nor as a folder.
  EXPECT_FALSE(fs::exists(out / "LOOP"));
}

TEST(Projects, NamesAndSuggestion) {
  struct Case { const char* name; bool ok; };
  // Traced: wildcards, a drive colon, either slash and the exact names "." and ".." are rejected,
  // while "..X" and a name with a space are accepted.
  const Case cases[] = {{"PUMP", true}, {"A B", true}, {"", false}, {"A?", false}, {"A*", false}, {"C:", false},
                        {"A\\B", false}, {"A/B", false}, {".", false}, {"..", false}, {"..X", true}};
  for (const Case& c : cases) EXPECT_EQ(isValidProjectName(c.name), c.ok) << c.name;
  Dir d;
  // In an empty folder the pattern is formatted with 0, giving "UNTITLED 00".
  EXPECT_EQ(suggestProjectName(d.p.string(), "UNTITLED %02d", ".MDL"), "UNTITLED 00");
  put(d.p / "UNTITLED 00.MDL", "");
  put(d.p / "UNTITLED 01.MDL", "");
  // With 00 and 01 taken the next free number is 02; a trailing slash on the folder makes no
  // difference.
  EXPECT_EQ(suggestProjectName(d.p.string() + "/", "UNTITLED %02d", ".MDL"), "UNTITLED 02");
}

TEST(Templates, ListEndsAtTheFirstGapAndDefaultsByNumber) {
  Dir d;
  std::string ini = (d.p / "TEMPLATES.INI").string();
  TemplateList l;
  // A missing INI file gives false.
  EXPECT_FALSE(LoadTemplates(ini, d.p.string(), l));
  // Sections 1 and 2 load and 4 is dropped because the list ends at the missing 3. DEFAULT counts
  // from 1, so DEFAULT=2 becomes index 1.
  put(ini, "[GENERAL]\nDEFAULT=2\n\n[1]\nDIR=MOTOR\nICON=motor.ico\nNAME=Motor control\n\n[2]\nDIR=LAMP\n\n"
           "[4]\nDIR=LOST\n");
  ASSERT_TRUE(LoadTemplates(ini, d.p.string(), l));
  ASSERT_EQ(l.items.size(), 2u);
  EXPECT_EQ(l.defaultIndex, 1);
  // shown() gives NAME when present and otherwise DIR, as "LAMP" for the second item.
  EXPECT_EQ(l.items[0].shown(), "Motor control");
  // ICON is resolved against the template folder; an item without ICON gets "".
  EXPECT_EQ(l.items[0].icon, (d.p / "motor.ico").string());
  EXPECT_EQ(l.items[1].shown(), "LAMP");
  EXPECT_EQ(l.items[1].icon, "");
  EXPECT_EQ(GetTemplateFullDir(d.p.string(), l.items[1]), (d.p / "LAMP").string());
  // An empty base folder yields an empty full path.
  EXPECT_EQ(GetTemplateFullDir("", l.items[1]), "");
  // DEFAULT=5 with three items chooses none: -1.
  put(ini, "[GENERAL]\nDEFAULT=5\n[1]\nDIR=A\n[2]\nDIR=B\n[3]\nDIR=C\n");
  ASSERT_TRUE(LoadTemplates(ini, d.p.string(), l));
  EXPECT_EQ(l.items.size(), 3u);
  EXPECT_EQ(l.defaultIndex, -1);
  // Without a [GENERAL] section DEFAULT counts as 1, giving index 0.
  put(ini, "[1]\nDIR=A\n");
  ASSERT_TRUE(LoadTemplates(ini, d.p.string(), l));
  EXPECT_EQ(l.defaultIndex, 0);  // DEFAULT is 1 when missing
  // An empty DEFAULT, or one that is no number, chooses none.
  for (const char* value : {"", "none", "x1"}) {
    put(ini, std::string("[GENERAL]\nDEFAULT=") + value + "\n[1]\nDIR=A\n[2]\nDIR=B\n");
    ASSERT_TRUE(LoadTemplates(ini, d.p.string(), l));
    EXPECT_EQ(l.items.size(), 2u);
    EXPECT_EQ(l.defaultIndex, -1) << value;
  }
}

// DIR and ICON values written with "\\" name files below the template
// directory; their parts are matched without regard to case on disk.
TEST(Templates, BackslashSeparatesTheirPaths) {
  Dir d;
  fs::create_directories(d.p / "MOTOR" / "PICS");
  put(d.p / "MOTOR" / "PICS" / "motor.bmp", "BM");
  struct Case {
    const char* value;
    const char* expected;  // below the template directory
  };
  // Traced: a leading backslash is dropped, "/" and "\\" mix freely, and parts found on disk take
  // their on-disk case, so "motor\\pics\\MOTOR.BMP" becomes MOTOR/PICS/motor.bmp; missing parts
  // such as LAMP keep the case given.
  const Case cases[] = {
      {"MOTOR\\PICS\\motor.bmp", "MOTOR/PICS/motor.bmp"},
      {"\\MOTOR\\PICS\\motor.bmp", "MOTOR/PICS/motor.bmp"},
      {"motor\\pics\\MOTOR.BMP", "MOTOR/PICS/motor.bmp"},
      {"MOTOR/PICS\\motor.bmp", "MOTOR/PICS/motor.bmp"},
      {"LAMP\\lamp.bmp", "LAMP/lamp.bmp"},  // missing: kept as given
      {"Motor\\Pics", "MOTOR/PICS"},
  };
  std::string ini = (d.p / "TEMPLATES.INI").string();
  for (const Case& c : cases) {
    // The same value goes into DIR and ICON, so both resolutions are checked against one
    // expectation.
    put(ini, std::string("[1]\nDIR=") + c.value + "\nICON=" + c.value + "\n");
    TemplateList l;
    ASSERT_TRUE(LoadTemplates(ini, d.p.string(), l));
    ASSERT_EQ(l.items.size(), 1u);
    EXPECT_EQ(l.items[0].icon, (d.p / c.expected).string()) << c.value;
    EXPECT_EQ(GetTemplateFullDir(d.p.string(), l.items[0]), (d.p / c.expected).string()) << c.value;
  }
}

TEST(Projects, TemplateCopiedUnderTheProjectNameWithTheNameField) {
  Dir d;
  fs::path tpl = d.p / "TEMPLATE" / "MOTOR", out = d.p / "PROJECTS" / "P1";
  fs::create_directories(tpl / "SUB");
  std::string magic;
  // Two 32-bit words written byte by byte, least significant first, form the 8 bytes at the start
  // of MOTOR.MDL.
  for (std::uint32_t w : {7777777u, 3333333u})
    for (int i = 0; i < 4; ++i) magic += char((w >> (8 * i)) & 0xFF);
  // 48 bytes in all: the 8 magic bytes, then 40 bytes of 0x11.
  put(tpl / "MOTOR.MDL", magic + std::string(40, '\x11'));
  put(tpl / "MOTOR.LPA", "lpa");
  put(tpl / "README.TXT", "readme");
  // This file lacks the magic words and is spelt in mixed case; it is still renamed after the
  // project.
  put(tpl / "SUB" / "Motor.mdl", std::string(20, '\x22'));  // no magic words: the field at 4
  fs::create_directories(out);
  Messages m;
  // The template name is given as "motor", yet MOTOR.MDL becomes PUMP.MDL, so names are matched
  // without regard to case.
  ASSERT_TRUE(copyTemplate(tpl.string(), out.string(), "motor", "PUMP", m.say()));
  EXPECT_TRUE(m.shown.empty());
  EXPECT_EQ(get(out / "PUMP.LPA"), "lpa");
  EXPECT_EQ(get(out / "README.TXT"), "readme");
  std::string mdl = get(out / "PUMP.MDL");
  // Size unchanged at 48: the name is written over existing bytes, not inserted.
  ASSERT_EQ(mdl.size(), 48u);
  EXPECT_EQ(mdl.substr(0, 8), magic);
  // With the magic words present the 12-byte field sits at 16 to 27: "PUMP.MDL" padded with NULs;
  // the bytes from 28 on are untouched.
  EXPECT_EQ(mdl.substr(16, 12), std::string("PUMP.MDL\0\0\0\0", 12));
  EXPECT_EQ(mdl.substr(28), std::string(20, '\x11'));
  std::string sub = get(out / "SUB" / "PUMP.MDL");
  EXPECT_EQ(sub.substr(4, 12), std::string("PUMP.MDL\0\0\0\0", 12));
  // The template's own file keeps 0x11 in the same field, so only the copy was patched.
  EXPECT_EQ(get(tpl / "MOTOR.MDL").substr(16, 12), std::string(12, '\x11'));  // the template untouched

  // Copied again: asked for each existing file; No keeps the old file and goes on.
  put(out / "PUMP.LPA", "mine");
  // Four Noes, one per existing file: PUMP.MDL, PUMP.LPA, README.TXT and SUB/PUMP.MDL.
  m.answers = {IDNO, IDNO, IDNO, IDNO};
  EXPECT_TRUE(copyTemplate(tpl.string(), out.string(), "MOTOR", "PUMP", m.say()));
  EXPECT_EQ(get(out / "PUMP.LPA"), "mine");
  // Cancel stops with failure.
  m.shown.clear();
  // Cancel on the first question stops at once: one message, false, and cancelled set.
  m.answers = {IDCANCEL};
  bool cancelled = false;
  EXPECT_FALSE(copyTemplate(tpl.string(), out.string(), "MOTOR", "PUMP", m.say(), &cancelled));
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(m.shown.size(), 1u);
}

TEST(Projects, SelfCopyIsRefusedAndTheTemplateStaysWhole) {
  Dir d;
  fs::path tpl = d.p / "MOTOR";
  fs::create_directories(tpl);
  put(tpl / "MOTOR.MDL", "template");
  Messages m;
  // The "." in the destination still resolves to the template folder, so the copy is refused with
  // 503.
  EXPECT_FALSE(copyTemplate(tpl.string(), (d.p / "." / "MOTOR").string(), "MOTOR", "MOTOR", m.say()));
  fs::create_directories(tpl / "INNER");
  // A destination inside the template is refused with 502, and nothing is written into INNER.
  EXPECT_FALSE(copyTemplate(tpl.string(), (tpl / "INNER").string(), "MOTOR", "PUMP", m.say()));
  EXPECT_EQ(m.ids(), (std::vector<unsigned>{503, 502}));
  EXPECT_EQ(get(tpl / "MOTOR.MDL"), "template");
  EXPECT_FALSE(fs::exists(tpl / "INNER" / "PUMP.MDL"));
}

// A long name's field holds its alias in the folder: two new projects whose
// names begin alike get two names (the plain rule gave both LONGPR~1.MDL).
TEST(Projects, NameFieldOfALongNameIsItsAlias) {
  Dir d;
  put(d.p / "LONG PROJECT NAME.MDL", std::string(30, 'z'));
  put(d.p / "LONG PROJECT OTHER.MDL", std::string(30, 'z'));
  Messages m;
  for (const char* n : {"LONG PROJECT NAME.MDL", "LONG PROJECT OTHER.MDL"}) {
    ASSERT_TRUE(writeProjectNameField((d.p / n).string(), m.say()));
    // The alias is padded with NULs to the 12-byte field; with no magic words the field starts at
    // 4.
    std::string alias = plat::path::uniqueShortAlias((d.p / n).string());
    alias.resize(12, '\0');
    EXPECT_EQ(get(d.p / n).substr(4, 12), alias) << n;
  }
  EXPECT_NE(get(d.p / "LONG PROJECT NAME.MDL").substr(4, 12), get(d.p / "LONG PROJECT OTHER.MDL").substr(4, 12));
  // A missing file and an empty path each give false with message 506.
  EXPECT_FALSE(writeProjectNameField((d.p / "MISSING.MDL").string(), m.say()));
  EXPECT_FALSE(writeProjectNameField("", m.say()));
  EXPECT_EQ(m.ids(), (std::vector<unsigned>{506, 506}));
}

// ---- the directory tree ----
#include "dirtree.h"

TEST(DirTree, ChildrenSortedWithoutCaseAndExpandableOnlyWithSomethingToShow) {
  Dir d;
  for (const char* n : {"beta", "Alpha", "GAMMA", "empty", "hiddenonly"}) fs::create_directories(d.p / n);
  fs::create_directories(d.p / "beta" / "inner");
  put(d.p / "file.txt", "");
  put(d.p / "hiddenonly" / ".secret", "");
  // With false, files are left out and folders are sorted ignoring case: Alpha, beta, empty,
  // GAMMA, hiddenonly.
  DirChildren c = listChildren(d.p.string(), false);
  std::vector<std::string> names;
  for (auto& p : c.dirs) names.push_back(nodeText(p, false));
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "empty", "GAMMA", "hiddenonly"}));
  EXPECT_TRUE(c.files.empty());
  // With true, the one file is listed by its full path.
  EXPECT_EQ(listChildren(d.p.string(), true).files, (std::vector<std::string>{(d.p / "file.txt").string()}));
  EXPECT_TRUE(hasChildren((d.p / "beta").string(), false));
  // An empty folder has nothing to expand even when files are shown.
  EXPECT_FALSE(hasChildren((d.p / "empty").string(), true));
  // Only hidden files: no placeholder even with files shown, but expanding lists them.
  EXPECT_FALSE(hasChildren((d.p / "hiddenonly").string(), true));
  EXPECT_EQ(listChildren((d.p / "hiddenonly").string(), true).files.size(), 1u);
  // Read afresh: a directory made later shows at the next listing.
  fs::create_directories(d.p / "empty" / "new");
  // Nothing is cached: the folder made after the first check now counts as a child.
  EXPECT_TRUE(hasChildren((d.p / "empty").string(), false));
  // With true the full path is given, trailing slash removed.
  EXPECT_EQ(nodeText(d.p.string() + "/", true), d.p.string());
}

TEST(DirTree, WayToAPathFromTheLongestRoot) {
  Dir d;
  fs::create_directories(d.p / "Work" / "Sub");
  std::vector<std::string> roots{"/", d.p.string()};
  // "WORK" differs in case from "Work" on disk, so the path is not found and root is -1.
  TreeWay w = wayTo(roots, (d.p / "WORK").string());
  EXPECT_EQ(w.root, -1);  // does not exist (names keep their case on disk)
  // Both roots contain the path; the longer one, d.p at index 1, is chosen, and the remaining
  // parts are listed without the trailing slash.
  w = wayTo(roots, (d.p / "Work" / "Sub").string() + "/");
  EXPECT_EQ(w.root, 1);
  EXPECT_EQ(w.parts, (std::vector<std::string>{"Work", "Sub"}));
  w = wayTo({"/"}, d.p.string());
  EXPECT_EQ(w.root, 0);
  ASSERT_FALSE(w.parts.empty());
  EXPECT_EQ(w.parts.back(), d.p.filename().string());
  // "/" lies outside the only root given, so root is -1.
  EXPECT_EQ(wayTo({d.p.string() + "/Work"}, "/").root, -1);
  std::vector<std::string> v{"b", "A", "a", "C"};
  sw_SortStrings(v);
  // Sorted ignoring case; "A" and "a" stay in the order given.
  EXPECT_EQ(v, (std::vector<std::string>{"A", "a", "b", "C"}));
}

TEST(DirTree, MountedVolumesOfBlockDevices) {
  const char* mounts = "proc /proc proc rw 0 0\n/dev/sda1 / ext4 rw 0 0\n/dev/sda2 /boot/efi vfat rw 0 0\n"
                       "/dev/sdb1 /media/user/USB\\040STICK vfat rw 0 0\ntmpfs /run tmpfs rw 0 0\n"
                       "/dev/sdc1 /mnt/data ext4 rw 0 0\n/dev/sdc1 /mnt/data ext4 rw 0 0\n";
  // Traced: the proc and tmpfs lines, "/" and /boot/efi are not listed, \040 becomes a space, and
  // the repeated /mnt/data appears once.
  EXPECT_EQ(mountedVolumes(mounts), (std::vector<std::string>{"/media/user/USB STICK", "/mnt/data"}));
  std::vector<std::string> roots = treeRoots();
  // On the running system the roots are never empty and begin with "/".
  ASSERT_FALSE(roots.empty());
  EXPECT_EQ(roots[0], "/");
}

TEST(Bitmaps, FilesPreviewAndLookup) {
  Dir d;
  for (const char* n : {"b.bmp", "A.BMP", "c.Bmp", "note.txt"}) put(d.p / n, "");
  fs::create_directories(d.p / "dir.bmp");
  // Files ending .bmp in any case, sorted ignoring case; the folder dir.bmp and note.txt are left
  // out.
  EXPECT_EQ(bitmapFiles(d.p.string()), (std::vector<std::string>{"A.BMP", "b.bmp", "c.Bmp"}));
  EXPECT_TRUE(bitmapFiles((d.p / "none").string()).empty());
  // The on-disk spelling is returned, or "" when no name matches.
  EXPECT_EQ(findFileNoCase(d.p.string(), "B.BMP"), "b.bmp");
  EXPECT_EQ(findFileNoCase(d.p.string(), "A.BMP"), "A.BMP");
  EXPECT_EQ(findFileNoCase(d.p.string(), "X.BMP"), "");
  // A 300 x 20 bitmap in a narrower frame is stretched; 50 x 40 in a larger one is centred.
  Rect frame{10, 20, 200, 100};
  EXPECT_EQ(previewRect(frame, 300, 20), frame);
  // Traced: x 10+(200-50)/2 = 85, y 20+(100-40)/2 = 50. The 300 x 20 bitmap is wider than the
  // frame and fills it.
  EXPECT_EQ(previewRect(frame, 50, 40), (Rect{85, 50, 50, 40}));
  // A width equal to the frame's is not smaller, so the bitmap fills the whole frame.
  EXPECT_EQ(previewRect(frame, 200, 40), frame);
}
