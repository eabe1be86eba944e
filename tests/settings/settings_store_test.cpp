// Every setting of OBEL.INI: default, clamp and the exact text written.
#include "platform/profile.h"
#include "platform/uisink.h"
#include "settings_test_util.h"

#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// Reads and writes the settings file at ini() through plat::profile directly, past the obel
// getters and setters, so a test can plant exact text for a getter and check the exact line a
// setter left behind.
class Store : public testutil::BinDirTest {
protected:
  // The value of a key as it stands in the file, "" when missing.
  std::string stored(const char* section, const char* key) {
    return plat::profile::getString(ini(), section, key, "<missing>");
  }
  void put(const char* section, const char* key, const char* value) {
    // A failed write stops this helper through ASSERT_TRUE, but the calling test goes on with its
    // next step.
    ASSERT_TRUE(plat::profile::writeString(ini(), section, key, value));
  }
  bool fileHasLine(const std::string& line) {
    std::string t = testutil::readText(ini());
    // Prefixing a newline lets the first line match like any other, and the trailing newline makes
    // the match whole: in "a=1\nb=20\n" the line "b=2" is not found because "\nb=2\n" does not
    // occur. The line searched for must end with a newline in the file.
    return ("\n" + t).find("\n" + line + "\n") != std::string::npos;
  }
};

// Runs with no settings file at all, so each value here is the preset a getter answers for a
// missing key.
TEST_F(Store, EveryGetterGivesItsDefaultWithoutAFile) {
  EXPECT_EQ(obel::GetQuickStartStatus(), 1);
  EXPECT_EQ(obel::GetStatusBarStatus(), 1);
  EXPECT_EQ(obel::GetToolBarStatus(), 1);
  EXPECT_EQ(obel::GetEditCursor(), 1);
  EXPECT_EQ(obel::GetIOLabelStatus(), 0);
  EXPECT_EQ(obel::GetOffProg(), 0);
  EXPECT_EQ(obel::GetRemoveSysLib(), 0);
  EXPECT_EQ(obel::GetShowHelpNumber(), 0);
  EXPECT_EQ(obel::GetObelLanguage(), 2);
  EXPECT_EQ(obel::GetSoftResetTimeOut("TARGET"), 15);
  // A null target name still yields the 15 preset.
  EXPECT_EQ(obel::GetSoftResetTimeOut(nullptr), 15);
  float zoom = 0;
  obel::GetStartZoom(&zoom);
  EXPECT_FLOAT_EQ(zoom, 1.0f);
  std::uint16_t w = 0, h = 0;
  obel::GetWorkSheetSize(&w, &h);
  EXPECT_EQ(w, 1600);
  EXPECT_EQ(h, 1130);
  std::uint32_t cycle = 0;
  obel::GetObelLOnlineCycleTime(&cycle);
  EXPECT_EQ(cycle, 300u);
  std::uint8_t on = 0, cross = 0;
  std::uint16_t nodes = 0;
  obel::GetAutoRootOptions(&on, &nodes, &cross);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(nodes, 6);
  EXPECT_EQ(cross, 1);
  std::uint8_t fmt = 9;
  EXPECT_EQ(obel::GetDefaultTargetFormat(&fmt), 1);
  EXPECT_EQ(fmt, 2);
  InsertBoxAttribs a{};
  // Answers 0 with nothing stored, yet the record comes back with a0 at 1 and a1 to a5 at 0.
  EXPECT_EQ(obel::GetInsertBoxAttr(&a), 0);
  EXPECT_EQ(a.a0, 1u);
  // ORing the four signed fields checks that all of them are 0 in one expectation.
  EXPECT_EQ(a.a1 | a.a2 | a.a3 | a.a4, 0);
  EXPECT_EQ(a.a5, 0u);
  EXPECT_FALSE(std::filesystem::exists(ini()));  // reading creates nothing
}

TEST_F(Store, FlagValues) {
  using Getter = int (*)();
  const struct { const char* key; Getter get; } defaultOn[] = {
      {"quickstart", &obel::GetQuickStartStatus}, {"statusline", &obel::GetStatusBarStatus},
      {"toolbar", &obel::GetToolBarStatus},       {"editcursor", &obel::GetEditCursor},
      {"iolabel", &obel::GetIOLabelStatus}};
  // For a flag that defaults on, only 0 or an off word in any letter case turns it off; "no" and
  // an empty value count as on.
  const std::pair<const char*, int> onValues[] = {{"0", 0}, {"Off", 0}, {"OFF", 0}, {"no", 1},
                                                  {"", 1},  {"on", 1},  {"1", 1}};
  for (const auto& f : defaultOn)
    for (auto [v, want] : onValues) {
      // Writes under "SYSTEM" while the second loop uses "system", so the getters must match
      // section names without regard to case.
      put("SYSTEM", f.key, v);
      EXPECT_EQ(f.get(), want) << f.key << "=" << v;
    }
  const struct { const char* key; Getter get; } defaultOff[] = {{"program offline", &obel::GetOffProg},
                                                                {"remove syslib", &obel::GetRemoveSysLib}};
  // For a flag that defaults off the rule is mirrored: only 1 or on in any letter case turns it
  // on, while "yes" and empty read as off.
  const std::pair<const char*, int> offValues[] = {{"1", 1}, {"on", 1}, {"ON", 1}, {"yes", 0}, {"", 0}, {"off", 0}};
  for (const auto& f : defaultOff)
    for (auto [v, want] : offValues) {
      put("system", f.key, v);
      EXPECT_EQ(f.get(), want) << f.key << "=" << v;
    }
}

TEST_F(Store, FlagSettersWriteOnAndOff) {
  using Setter = int (*)(int);
  const struct { const char* key; Setter set; } cases[] = {
      {"quickstart", &obel::SetQuickStartStatus}, {"statusline", &obel::SetStatusBarStatus},
      {"toolbar", &obel::SetToolBarStatus},       {"editcursor", &obel::SetEditCursor},
      {"iolabel", &obel::SetIOLabelStatus}};
  for (const auto& c : cases) {
    c.set(0);
    EXPECT_TRUE(fileHasLine(std::string(c.key) + "=off")) << c.key;
    // Any nonzero argument, 7 here, is written as on and 0 as off, with no spaces around the
    // equals sign.
    c.set(7);
    EXPECT_TRUE(fileHasLine(std::string(c.key) + "=on")) << c.key;
  }
}

// Reads clamp into 50..60000 ms: 20 becomes 50 and 99999 becomes 60000. "-5" lands on the upper
// bound 60000, not the lower, and "abc" reads as 50 rather than the 300 a missing key gives.
TEST_F(Store, CycleTimeIsClamped) {
  const std::pair<const char*, std::uint32_t> reads[] = {
      {"20", 50}, {"50", 50}, {"51", 51}, {"60000", 60000}, {"99999", 60000}, {"-5", 60000}, {"abc", 50}};
  for (auto [v, want] : reads) {
    put("system", "cycletime", v);
    std::uint32_t ms = 0;
    obel::GetObelLOnlineCycleTime(&ms);
    EXPECT_EQ(ms, want) << v;
  }
  const std::pair<std::uint32_t, const char*> writes[] = {
      {10, "cycletime=50"}, {300, "cycletime=300"}, {60001, "cycletime=60000"}, {4294967295u, "cycletime=60000"}};
  for (auto [v, line] : writes) {
    obel::SetObelLOnlineCycleTime(v);
    EXPECT_TRUE(fileHasLine(line)) << line;
  }
}

// A stored size is an index and an orientation word. Index 0 is 1770 by 2500 upright or 2500 by
// 1770 horizontal, index 2 is 885 by 1250 or 1250 by 885, and the word matches in any letter case.
// Index 1, index 3, a missing word or an unknown one such as "x" all read as the 1600 by 1130
// preset.
TEST_F(Store, WorkSheetSize) {
  const struct { const char* value; int w, h; } reads[] = {
      {"0,uprigth", 1770, 2500}, {"0", 1600, 1130},        {"2,Horizontal", 1250, 885},
      {" 1 , h", 1600, 1130},    {"2 u", 885, 1250},       {"3,horizontal", 1600, 1130},
      {"0,x", 1600, 1130},       {"0,horizontal", 2500, 1770}};
  for (const auto& c : reads) {
    put("system", "size", c.value);
    std::uint16_t w = 0, h = 0;
    obel::GetWorkSheetSize(&w, &h);
    EXPECT_EQ(w, c.w) << c.value;
    EXPECT_EQ(h, c.h) << c.value;
  }
  const struct { std::uint16_t w, h; const char* line; } writes[] = {
      {1770, 2500, "size=0,uprigth"},   {1000, 700, "size=1,horizontal"}, {1250, 885, "size=2,horizontal"},
      {885, 1250, "size=2,uprigth"},     {1600, 1600, "size=1,uprigth"},   {2500, 1770, "size=0,horizontal"}};
  for (const auto& c : writes) {
    obel::SetWorkSheetSize(c.w, c.h);
    EXPECT_TRUE(fileHasLine(c.line)) << c.line;
  }
}

// A fixed 1280 by 1024 screen, so the preset and the bounds checks below do not depend on the
// machine's display.
int screen1280(std::int32_t* w, std::int32_t* h) {
  *w = 1280;
  *h = 1024;
  return 1;
}

TEST_F(Store, StartPosition) {
  obel::SetScreenSizeProvider(&screen1280);
  // A stored position reads as show state, left, top, right, bottom: "2,10,10,500,400" gives width
  // 500 − 10 = 490 and height 400 − 10 = 390, and show state 2 comes back as 3. A rectangle off
  // the screen, made of extreme values or not fully parsed gives left and top 30 with 1250 by 994,
  // and the result is 1 whenever a value is stored.
  const struct { const char* value; int show, l, t, w, h; int result; } cases[] = {
      {nullptr, 3, 30, 30, 1280 - 60, 1024 - 60, 0},                 // nothing stored: the preset
      {"2,10,10,500,400", 3, 10, 10, 490, 390, 1},
      {"1,10,10,500,400", 1, 10, 10, 490, 390, 1},
      {"1,600,10,500,400", 1, 30, 30, 1250, 994, 1},                  // left right of right
      {"1,10,2000,500,2400", 1, 30, 30, 1250, 994, 1},                // top below the screen
      {"1,-2147483648,-2147483648,-2147483648,-2147483648", 1, 30, 30, 1250, 994, 1},
      {"1,-2147483648,0,2147483647,100", 1, 30, 30, 1250, 994, 1},    // no overflow
      {"1,10;10,500,400", 1, 30, 30, 1250, 994, 1},                   // no comma: the rest is 0
      {"1,99999999999,0,5,5", 1, 30, 30, 1250, 994, 1},
  };
  for (const auto& c : cases) {
    // Stored values are never removed between rows, so the row without a value must stay first to
    // see a missing key.
    if (c.value) put("system", "position", c.value);
    ObelRect r{};
    std::int32_t show = 0;
    EXPECT_EQ(obel::GetObelStartPosition(&r, &show), c.result);
    EXPECT_EQ(show, c.show) << (c.value ? c.value : "-");
    EXPECT_EQ(r.left, c.l) << (c.value ? c.value : "-");
    EXPECT_EQ(r.top, c.t);
    EXPECT_EQ(r.width, c.w);
    EXPECT_EQ(r.height, c.h);
  }
  // Clearing the provider keeps later tests off the fixed 1280 by 1024 screen.
  obel::SetScreenSizeProvider(nullptr);
}

TEST_F(Store, StartPositionIsWrittenAsShowStateAndRectangle) {
  // With no placement the setter writes show state 1 and four INT_MIN coordinates, which the
  // reader turns into its fallback rectangle as a row of the test above shows.
  obel::SetObelStartPosition(nullptr);
  EXPECT_TRUE(fileHasLine("position=1,-2147483648,-2147483648,-2147483648,-2147483648"));
  ObelWindowPlacement p{};
  p.showCmd = 3;
  p.rcNormalPosition = {10, -20, 500, 400};
  obel::SetObelStartPosition(&p);
  EXPECT_TRUE(fileHasLine("position=3,10,-20,500,400"));
  // Show state 3 is kept but 2 is written as 1; the rectangle is written unchanged, negative top
  // included.
  p.showCmd = 2;
  obel::SetObelStartPosition(&p);
  EXPECT_TRUE(fileHasLine("position=1,10,-20,500,400"));
}

TEST_F(Store, ZoomLanguageHelpAndTimeOut) {
  // The zoom is written with six decimals, 1.5 as 1.500000.
  obel::SetStartZoom(1.5f);
  EXPECT_TRUE(fileHasLine("zoom=1.500000"));
  float z = 0;
  obel::GetStartZoom(&z);
  EXPECT_FLOAT_EQ(z, 1.5f);
  // A leading number is read and the rest ignored, so "0.75x" is 0.75 and " 2" is 2; a value that
  // is not a positive finite number, such as 0, −2, nan or inf, reads as 1.0.
  const std::pair<const char*, float> zooms[] = {{"0.75x", 0.75f}, {" 2", 2.0f}, {"+0.5", 0.5f}, {"abc", 1.0f},
                                                 {"0", 1.0f},      {"-2", 1.0f}, {"nan", 1.0f}, {"inf", 1.0f}};
  for (auto [v, want] : zooms) {
    put("system", "zoom", v);
    obel::GetStartZoom(&z);
    EXPECT_FLOAT_EQ(z, want) << v;
  }

  obel::SetObelLanguage(3);
  EXPECT_TRUE(fileHasLine("LANGUAGE=3"));
  EXPECT_EQ(obel::GetObelLanguage(), 3);
  // A word instead of a number reads as language 0, not the preset 2 of a missing key.
  put("SYSTEM", "LANGUAGE", "english");
  EXPECT_EQ(obel::GetObelLanguage(), 0);

  put("system", "helpnumber", "1");
  EXPECT_EQ(obel::GetShowHelpNumber(), 1);
  put("TGT", "SRTOUT", "30");
  EXPECT_EQ(obel::GetSoftResetTimeOut("TGT"), 30);
  // An empty timeout reads as the 15 preset, like a missing one.
  put("TGT", "SRTOUT", "");
  EXPECT_EQ(obel::GetSoftResetTimeOut("TGT"), 15);
}

TEST_F(Store, TargetFormatAutoRouteAndInsertBox) {
  // Only the low byte of the format is stored: 0x103 writes 3.
  EXPECT_EQ(obel::SetDefaultTargetFormat(0x103), 1);
  EXPECT_TRUE(fileHasLine("default=3"));
  std::uint8_t f = 0;
  EXPECT_EQ(obel::GetDefaultTargetFormat(&f), 1);
  EXPECT_EQ(f, 3);
  // An empty stored format makes the getter answer 0 and set the output to 0, while a missing key
  // answers 1 with 2.
  put("msgconv", "default", "");
  EXPECT_EQ(obel::GetDefaultTargetFormat(&f), 0);
  EXPECT_EQ(f, 0);
  EXPECT_EQ(obel::GetDefaultTargetFormat(nullptr), 0);

  // 0x100 is written as off, as only its low byte 0 decides the switch; the node count 8 is
  // written as given.
  obel::SetAutoRootOptions(0x100, 8, 0);
  EXPECT_TRUE(fileHasLine("onoff=off"));
  EXPECT_TRUE(fileHasLine("node=8"));
  EXPECT_TRUE(fileHasLine("crosstext=off"));
  std::uint8_t on = 9, cross = 9;
  std::uint16_t nodes = 0;
  obel::GetAutoRootOptions(&on, &nodes, &cross);
  EXPECT_EQ(on, 0);
  EXPECT_EQ(nodes, 8);
  EXPECT_EQ(cross, 0);

  // a0 holds the largest 32-bit unsigned value while a1 and a4 are negative, so each field must
  // keep its own signedness through the comma list written and read back.
  InsertBoxAttribs a{4294967295u, -1, 2, 3, -4, 5};
  EXPECT_EQ(obel::SetInsertBoxAttr(&a), 1);
  EXPECT_TRUE(fileHasLine("fbinsbox=4294967295,-1,2,3,-4,5"));
  InsertBoxAttribs b{};
  EXPECT_EQ(obel::GetInsertBoxAttr(&b), 1);
  EXPECT_EQ(b.a0, 4294967295u);
  EXPECT_EQ(b.a1, -1);
  EXPECT_EQ(b.a4, -4);
  EXPECT_EQ(b.a5, 5u);
  // b still holds a2 = 2 from the read above, so the 0 expected below shows that a short list
  // resets the fields it does not reach.
  put("system", "fbinsbox", "7,1 ,2");
  EXPECT_EQ(obel::GetInsertBoxAttr(&b), 1);
  EXPECT_EQ(b.a0, 7u);
  EXPECT_EQ(b.a1, 1);
  EXPECT_EQ(b.a2, 0);  // no comma after "1": the rest reads 0
  // Null records are refused with 0 in both directions.
  EXPECT_EQ(obel::SetInsertBoxAttr(nullptr), 0);
  EXPECT_EQ(obel::GetInsertBoxAttr(nullptr), 0);
}

TEST_F(Store, SectionAndKeyNamesIgnoreCase) {
  // Written by hand with section and key names in other letter cases than the getters use.
  testutil::writeText(ini(), "[system]\nQUICKSTART=off\n[Autoroot]\nNode=12\n");
  EXPECT_EQ(obel::GetQuickStartStatus(), 0);
  std::uint16_t nodes = 0;
  // Null outputs are allowed for the values not asked for.
  obel::GetAutoRootOptions(nullptr, &nodes, nullptr);
  EXPECT_EQ(nodes, 12);
}

} // namespace

namespace {

// Settings that cannot be stored are no silent loss: the user is told once,
// with the file and the reason, however many setters fail.
TEST_F(Store, ASettingThatCannotBeStoredIsToldOnce) {
  // Captures each message shown to the user in place of a real dialog.
  auto ui = std::make_shared<plat::ui::ScriptedSink>();
  plat::ui::ScopedSink scope(ui);
  // Making a folder inside ini() turns ini() itself into a directory, so each setter below fails
  // to store.
  std::filesystem::create_directories(ini() + "/inside");   // a folder where the file belongs
  obel::SetQuickStartStatus(0);
  obel::SetToolBarStatus(0);
  obel::SetStartZoom(1.5f);
  ASSERT_EQ(ui->shown().size(), 1u);
  // The text names the file and the reason after a newline, and appears once though three setters
  // failed.
  EXPECT_EQ(ui->shown()[0].text, "The settings could not be stored.\n" + ini() + ": not a regular file");
  EXPECT_TRUE(std::filesystem::is_directory(ini() + "/inside"));
}

// In a folder that several users share (mode 1777), the lock file one user
// made is taken by another as it is (read-only when it may not be written):
// that user's settings are stored. Needs root to act as a second user.
TEST_F(Store, ALockFileOfAnotherUserDoesNotKeepTheSettingsFromBeingStored) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
  // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array.
  char shared[] = "/tmp/zerlo_shared_bin_XXXXXX";
  ASSERT_NE(::mkdtemp(shared), nullptr);
  // Sticky and writable by all, so the second user may create files here but not remove the lock
  // file owned by root.
  ASSERT_EQ(::chmod(shared, 01777), 0);
  const std::string file = std::string(shared) + "/OBEL.INI";
  // The first user's lock file (mode 0644) and the second user's settings.
  const int lock = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(lock, 0);
  ::close(lock);
  // chmod sets the mode exactly, whatever the umask removed at open.
  ASSERT_EQ(::chmod((file + ".lock").c_str(), 0644), 0);
  { std::ofstream(file) << "[SYSTEM]\nquickstart=on\n"; }
  // The settings file belongs to user 65534, the second user; the lock file stays root's and is
  // read-only to others.
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group is dropped before the user, since after setuid a non-root process may no longer
    // change its group; exit code 3 marks a failed drop.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    ::_exit(plat::profile::writeString(file, "SYSTEM", "quickstart", "off") ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Exit 0 means the write as user 65534 succeeded; 1 is a failed write and 3 a failed drop of
  // rights.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Read back as root, the stored value must have changed from on to off.
  EXPECT_EQ(plat::profile::getString(file, "SYSTEM", "quickstart", ""), "off");
  std::filesystem::remove_all(shared);
}

} // namespace
