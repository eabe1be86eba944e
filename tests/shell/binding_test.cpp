/*
 * Tests the shell's binding layer, which loads the program's libraries from a program directory,
 * checks their version and exports, and reaches each export through a bind_ wrapper that answers a
 * fixed value while nothing is bound. Fixture directories such as "old", "lacking", "good" and
 * "lang0" hold libraries that record the calls made to them; fixtureCalls reads these calls back
 * and fixtureClear empties them. Bound libraries, the bind log and the program directory are
 * global, so the Binding fixture unloads everything and clears the log after each test. The tests
 * that load other libraries bind ObelTool first. The last tests cover the start screen's message
 * to the frame window and the name dialogs.
 */
#include "shell/binding.h"
#include "display/view.h"
#include "shell/resources.h"
#include "shell/utilities.h"
#include "fixtures.h"
#include "platform/uisink.h"
#include "platform/windows.h"
#include "stockwin/stockwin.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <atomic>
#include <type_traits>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace shell;
using shelltest::fixtureCalls;
using shelltest::fixtureDir;

namespace {

class Binding : public testing::Test {
protected:
  // Unloads everything and empties the log so the next test starts with no library bound and only
  // its own log entries.
  void TearDown() override {
    bind_UnloadAll();
    clearBindLog();
    setProgramDir("");
  }
  void useProgramDir(const std::string& variant) {
    // Empties the call logs of the four fixture libraries, so each fixtureCalls search sees only
    // calls made by this test.
    setProgramDir(fixtureDir(variant));
    for (const char* f : {"OBELTOOL.DLL", "STOCKWIN.DLL", "STOCKBARS.DLL", "ZRLTGTWIN.DLL"})
      shelltest::fixtureClear(fixtureDir(variant), f);
  }
  // Answers an empty string on an empty log, so callers can search it without checking first.
  std::string lastReason() const { return bindLog().empty() ? "" : bindLog().back().reason; }
};

TEST_F(Binding, ObelToolVersionAndNamesAreChecked) {
  struct Case { const char* variant; int result; const char* reason; };
  // "old" fails on its version and "lacking" on a missing export that the reason names. For "good"
  // the reason is empty and find("") is always 0, so that row only checks that an entry was
  // logged.
  for (const Case& c : {Case{"old", 0, "version"}, Case{"lacking", 0, "missing SetInsertBoxAttr"},
                        Case{"good", 1, ""}}) {
    SCOPED_TRACE(c.variant);
    useProgramDir(c.variant);
    EXPECT_EQ(bind_LoadObelTool(), c.result);
    EXPECT_EQ(isBound(Lib::ObelTool), c.result == 1);
    ASSERT_FALSE(bindLog().empty());
    EXPECT_EQ(bindLog().back().library, "ObelTool");
    EXPECT_NE(lastReason().find(c.reason), std::string::npos) << lastReason();
    if (!c.result) {
      // A refused library leaves no entry point to call.
      EXPECT_EQ(boundEntry(Lib::ObelTool, "GetBINPath"), nullptr);
    }
    // Unloaded after each row, because a second load of a bound library changes nothing.
    bind_UnloadObelTool();
  }
}

// The rows the shell binds from the standard dialogs library give each
// operation the result and the number of parameters the library defines: a
// result the library never returns would be read as garbage.
template <class Fn> struct FnShape;
// Splits a function pointer type into its result type and its number of parameters; parameter
// types are not compared.
template <class R, class... A> struct FnShape<R (*)(A...)> {
  using Result = R;
  static constexpr std::size_t arity = sizeof...(A);
};
TEST(BindingRows, StockWinRowsMatchTheLibrarysOperations) {
  std::vector<std::string> differing;
// For one row of the name list, compares the row's result with the result of the library's own
// name##Fn type, and its parameter count with the count of the row's parameter list, built as the
// pointer type ret(*) params.
#define SHELL_ROW_SHAPE(ret, name, params, args, unbound)                                       \
  if (!std::is_same_v<ret, FnShape<name##Fn>::Result> ||                                      \
      FnShape<ret(*) params>::arity != FnShape<name##Fn>::arity)                              \
    differing.push_back(#name);
  // Expands once per StockWin row; collecting names lets one failure list every mismatching row.
  SHELL_STOCKWIN_NAMES(SHELL_ROW_SHAPE)
#undef SHELL_ROW_SHAPE
  EXPECT_EQ(differing, std::vector<std::string>{});
}

TEST_F(Binding, NameListsHaveTheirSizes) {
  EXPECT_EQ(boundNames(Lib::ObelTool).size(), 55u);
  EXPECT_EQ(boundNames(Lib::StockWin).size(), 35u);   // 34 and SW13_SetObelServiceFctns
  EXPECT_EQ(boundNames(Lib::StockBar).size(), 44u);
  EXPECT_EQ(boundNames(Lib::ZrlTgtWin).size(), 16u);
  EXPECT_EQ(boundNames(Lib::PageFrame).size(), 5u);
  EXPECT_EQ(boundNames(Lib::StockWin).back(), "SW13_SetObelServiceFctns");
}

TEST_F(Binding, LanguageZeroIsWrittenBackAsTwo) {
  // The lang0 fixture reports language 0; binding writes 2 back through SetObelLanguage and
  // answers 2 from then on.
  useProgramDir("lang0");
  ASSERT_EQ(bind_LoadObelTool(), 1);
  EXPECT_EQ(boundLanguage(), 2);
  std::string calls = fixtureCalls(fixtureDir("lang0"), "OBELTOOL.DLL");
  EXPECT_NE(calls.find("SetObelLanguage 2"), std::string::npos) << calls;
  EXPECT_EQ(bind_GetObelLanguage(), 2);
}

TEST_F(Binding, OtherLanguagesAreKeptAndASecondLoadChangesNothing) {
  useProgramDir("good");
  ASSERT_EQ(bind_LoadObelTool(), 1);
  EXPECT_EQ(boundLanguage(), 3);
  // A second load of a bound ObelTool must log nothing and keep the same entry points; as "good"
  // reports language 3, SetObelLanguage is never called, though SetBINPath is.
  std::size_t logged = bindLog().size();
  void* entry = boundEntry(Lib::ObelTool, "GetBINPath");
  EXPECT_EQ(bind_LoadObelTool(), 1);
  EXPECT_EQ(bindLog().size(), logged);
  EXPECT_EQ(boundEntry(Lib::ObelTool, "GetBINPath"), entry);
  std::string calls = fixtureCalls(fixtureDir("good"), "OBELTOOL.DLL");
  EXPECT_EQ(calls.find("SetObelLanguage"), std::string::npos);
  EXPECT_NE(calls.find("SetBINPath"), std::string::npos);
}

TEST_F(Binding, DialogAndBarLibrariesFollowTheirRules) {
  useProgramDir("good");
  ASSERT_EQ(bind_LoadObelTool(), 1);
  EXPECT_EQ(bind_LoadStockWin(), 1);
  // Binding StockWin hands it the service functions through SW13_SetObelServiceFctns, StockBar
  // gets SB00_SetStartFlags, and ZrlTgtWin gets the instance number passed to its load, 4 here.
  EXPECT_NE(fixtureCalls(fixtureDir("good"), "STOCKWIN.DLL").find("SW13_SetObelServiceFctns"), std::string::npos);
  EXPECT_EQ(bind_LoadStockBar(), 1);
  EXPECT_NE(fixtureCalls(fixtureDir("good"), "STOCKBARS.DLL").find("SB00_SetStartFlags"), std::string::npos);
  EXPECT_EQ(bind_LoadZrlTgtWin(4), 1);
  EXPECT_NE(fixtureCalls(fixtureDir("good"), "ZRLTGTWIN.DLL").find("ZRTA00_SetInstanceNumber 4"), std::string::npos);
  bind_UnloadStockBar();
  EXPECT_FALSE(isBound(Lib::StockBar));
  // By the time the bar library is unloaded, ObelTool's log holds SetStatusBarStatus and
  // SetToolBarStatus calls.
  std::string tool = fixtureCalls(fixtureDir("good"), "OBELTOOL.DLL");
  EXPECT_NE(tool.find("SetStatusBarStatus"), std::string::npos);
  EXPECT_NE(tool.find("SetToolBarStatus"), std::string::npos);

  // Without SW13, a bar library 1.001 and a target library 0.9: refused.
  bind_UnloadAll();
  useProgramDir("lang0");
  ASSERT_EQ(bind_LoadObelTool(), 1);
  EXPECT_EQ(bind_LoadStockWin(), 0);
  EXPECT_NE(lastReason().find("SW13_SetObelServiceFctns"), std::string::npos);
  EXPECT_EQ(bind_LoadStockBar(), 0);
  EXPECT_NE(lastReason().find("version"), std::string::npos);
  EXPECT_EQ(bind_LoadZrlTgtWin(1), 0);
  // With StockWin refused, the message box wrapper answers its unbound value 2.
  EXPECT_EQ(bind_SW50_CallMBWithID(0, 50037, 0), 2);
}

TEST_F(Binding, OptionalLibraries) {
  useProgramDir("good");
  ASSERT_EQ(bind_LoadObelTool(), 1);
  EXPECT_EQ(bind_LoadObelCtrl(), 1);
  EXPECT_FALSE(disp::currentView().pageFrameBound);
  // The view's flag turns on only once the page frame binds, not with ObelTool or ObelCtrl.
  EXPECT_EQ(bind_LoadPageFrame(), 1);
  EXPECT_TRUE(pf_IsBound());
  // A bound page frame takes the place of the sheets' grid.
  EXPECT_TRUE(disp::currentView().pageFrameBound);
  // The project name comes back without folder and extension, cut to the 19 characters "A VERY
  // LONG PROJECT".
  pf_SetProjectPath("projects/A VERY LONG PROJECT NAME.MDL  ");
  EXPECT_EQ(pf_ProjectName(), "A VERY LONG PROJECT");
  char record[64] = {};
  // The paint record carries the project name from byte 24, the click record from byte 32, both
  // within the 64-byte buffer.
  bind_of00_PaintFrame(record, sizeof record);
  EXPECT_STREQ(record + 24, "A VERY LONG PROJECT");
  bind_of00_ClickFrame(record, sizeof record);
  EXPECT_STREQ(record + 32, "A VERY LONG PROJECT");
  PageFramePaint paint{};
  ws_PaintPageFrame(paint, true, true);
  EXPECT_EQ(paint.mode, 2);
  EXPECT_STREQ(paint.projectName, "A VERY LONG PROJECT");
  PageFrameClick click{};
  ws_ClickPageFrame(click, false);
  EXPECT_EQ(click.mode, 3);
  EXPECT_STREQ(click.projectName, "A VERY LONG PROJECT");
  EXPECT_EQ(pf_Mode(false, true), 4);
  EXPECT_EQ(bind_LoadTargetWindow(1), 1);
  // The menu extras are not configured: no path, not bound.
  EXPECT_EQ(bind_LoadMenuExtra(), 0);
  // Without a language folder library nothing is loaded.
  EXPECT_EQ(bind_LoadLanguage(), 0);
  // With no language library loaded there is no resource module.
  EXPECT_EQ(res_GetModule(), nullptr);
  // Without the page frame the sheets draw their grid again.
  bind_UnloadPageFrame();
  EXPECT_FALSE(disp::currentView().pageFrameBound);
}

TEST_F(Binding, PathWrappers) {
  useProgramDir("good");
  ASSERT_EQ(bind_LoadObelTool(), 1);
  char buf[512];
  // The BIN path ends in a slash. With a buffer of 5 only four characters and the terminator fit,
  // and the wrapper still answers 1.
  ASSERT_EQ(bind_GetBINPathToBuffer(buf, sizeof buf), 1);
  EXPECT_EQ(std::string(buf), fixtureDir("good") + "/");
  ASSERT_EQ(bind_GetBINPathToBuffer(buf, 5), 1);
  EXPECT_EQ(std::string(buf), fixtureDir("good").substr(0, 4));
  ASSERT_EQ(bind_GetTEMPPathToBuffer(buf, sizeof buf), 1);
  EXPECT_EQ(std::string(buf), fixtureDir("good") + "/TEMP/");
  const char* help = bind_GetPathToLanguageHelpFile();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(std::string(help), fixtureDir("good") + "/ENGLISH/ZERLO.HLP");
  // The instance number set here is what GetPathToMAPForInst receives; it is global, so it is set
  // back to 1 afterwards.
  setInstanceNumber(3);
  // The buffer filled by the library is given back through bind_DeleteMStrBuf.
  MStrBuf b{nullptr, 0, 0};
  bind_GetPathToMAPForInst(&b);
  bind_DeleteMStrBuf(&b);
  EXPECT_NE(fixtureCalls(fixtureDir("good"), "OBELTOOL.DLL").find("GetPathToMAPForInst 3"), std::string::npos);
  setInstanceNumber(1);
}

// Calls a wrapper with zero arguments of its parameter types.
template <class R, class... A> R callWithZeros(R (*f)(A...)) { return f(A{}...); }

TEST_F(Binding, EveryWrapperAnswersItsUnboundValue) {
  bind_UnloadAll();
// For each row of the name lists, casts bind_name to a pointer whose result is the row's answer
// type and whose parameters are the row's, so a wrapper of another shape fails to compile. Each
// wrapper is called with zero arguments: void ones need only return, Reached ones must report no
// library reached, all others must answer the row's unbound value.
#define SHELL_CHECK_UNBOUND(ret, name, params, args, unbound)                                   \
  [](auto f) {                                                                                \
    using Answer = typename ResultOf<ret>::Answer;                                            \
    if constexpr (std::is_void_v<Answer>) callWithZeros(f);                                   \
    else if constexpr (std::is_same_v<Answer, Reached>) EXPECT_FALSE(callWithZeros(f).reached()) << #name; \
    else EXPECT_EQ(callWithZeros(f), static_cast<Answer>(unbound)) << #name;                  \
  }(static_cast<typename ResultOf<ret>::Answer(*) params>(&bind_##name));
  SHELL_OBELTOOL_NAMES(SHELL_CHECK_UNBOUND)
  SHELL_STOCKWIN_NAMES(SHELL_CHECK_UNBOUND)
  SHELL_STOCKBAR_NAMES(SHELL_CHECK_UNBOUND)
  SHELL_ZRLTGTWIN_NAMES(SHELL_CHECK_UNBOUND)
  SHELL_OBELCTRL_NAMES(SHELL_CHECK_UNBOUND)
  SHELL_MENUEXTRA_NAMES(SHELL_CHECK_UNBOUND)
#undef SHELL_CHECK_UNBOUND
  // An operation whose export states no result answers whether the call
  // reached a library, which cannot be read as a success.
  static_assert(std::is_same_v<decltype(bind_GetWorkSheetSize(nullptr, nullptr)), Reached>);
  // Reached converts to neither bool nor int, so it cannot be taken for a success flag or a count.
  static_assert(!std::is_convertible_v<Reached, bool> && !std::is_convertible_v<Reached, int>);
  static_assert(std::is_same_v<decltype(bind_GetAutoRootOptions(nullptr, nullptr, nullptr)), Reached>);
  static_assert(std::is_same_v<decltype(bind_GetInsertBoxAttr(nullptr)), int>, "a stated result stays a number");
  // Spot checks of the rule.
  EXPECT_EQ(bind_GetQuickStartStatus(), 1);
  EXPECT_EQ(bind_GetEditCursor(), 1);
  EXPECT_EQ(bind_SW50_CallMBWithID(0, 50037, 0), 2);
  EXPECT_EQ(bind_ZRTA05_CallInterfaceSettigsDlg(0, 1), 2);
  EXPECT_EQ(bind_TA01_LoginByServer(0, 0), 0);
  EXPECT_EQ(bind_IsKXIFActive(), 0);
  char buf[8] = "x";
  // Unbound, the BIN path wrapper still answers 1 and leaves an empty string, while the help file
  // path is null.
  EXPECT_EQ(bind_GetBINPathToBuffer(buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(bind_GetPathToLanguageHelpFile(), nullptr);
}

// The wrapper answers 0 even with ObelTool bound, and the fixture's log shows no call reached it.
TEST_F(Binding, IsKXIFActiveNeverCallsTheLibrary) {
  useProgramDir("good");
  ASSERT_EQ(bind_LoadObelTool(), 1);
  EXPECT_EQ(bind_IsKXIFActive(), 0);
  EXPECT_EQ(fixtureCalls(fixtureDir("good"), "OBELTOOL.DLL").find("IsKXIFActive"), std::string::npos);
}

// Id 0, a null buffer, a size of 0 and an id with no string all answer 0, and ids 0 and 59999 also
// empty the buffer. Id 1 comes from the program's own table and answers its length 5.
TEST_F(Binding, LoadStringOfIdZero) {
  char buf[16] = "junk";
  EXPECT_EQ(res_LoadString(0, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(res_LoadString(1, nullptr, 5), 0);
  EXPECT_EQ(res_LoadString(1, buf, 0), 0);
  EXPECT_EQ(res_LoadString(1, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "Zerlo");
  EXPECT_EQ(res_LoadString(59999, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
}

#ifdef SHELL_WITH_OBELTOOL
// Binds the built libraries from the build's bin directory; afterwards every log entry must show
// its library bound.
TEST_F(Binding, TheRealLibrariesBindFromTheProgramDirectory) {
  // The dialog libraries have windows: a build without Qt has none to bind.
  if (!std::filesystem::exists(std::string(ZERLO_BIN_DIR) + "/stockwin.so"))
    GTEST_SKIP() << "no dialog libraries in this build";
  setProgramDir(ZERLO_BIN_DIR);
  ASSERT_EQ(bind_LoadObelTool(), 1) << lastReason();
  EXPECT_EQ(boundLanguage(), 2);
  EXPECT_EQ(bind_LoadStockWin(), 1) << lastReason();
  EXPECT_EQ(bind_LoadZrlTgtWin(1), 1) << lastReason();
  EXPECT_EQ(bind_LoadObelCtrl(), 1) << lastReason();
  // The English language library in bin/ENGLISH.
  ASSERT_EQ(bind_LoadLanguage(), 1) << lastReason();
  EXPECT_NE(res_GetModule(), nullptr);
  char buf[32];
  EXPECT_EQ(res_LoadString(21, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "Out%d");
  // A buffer of 3 takes two characters and the terminator, and the answer counts the two.
  EXPECT_EQ(res_LoadString(1, buf, 3), 2);
  EXPECT_STREQ(buf, "Ze");
  EXPECT_EQ(res_LoadString(59999, buf, sizeof buf), 0);
  for (const BindLogEntry& e : bindLog()) EXPECT_TRUE(e.bound) << e.library << " " << e.file << " " << e.reason;
}
#endif

} // namespace

namespace {

// A window of this process that records what is posted to it.
struct RecordingWindow : plat::win::WindowTarget {
  // post may be called from another thread, so posted is guarded and read under the same lock by
  // count.
  std::mutex mu;
  std::vector<std::uint32_t> posted;
  void* widget() const override { return nullptr; }
  bool post(std::uint32_t msg, std::int64_t, std::int64_t) override {
    std::lock_guard<std::mutex> lock(mu);
    posted.push_back(msg);
    return true;
  }
  // send is not recorded; only posted messages count.
  std::int64_t send(std::uint32_t, std::int64_t, std::int64_t) override { return 0; }
  std::size_t count() {
    std::lock_guard<std::mutex> lock(mu);
    return posted.size();
  }
};

TEST_F(Binding, StartScreenTellsTheFrameOnceItsSlotIsFilled) {
  useProgramDir("good");
  ASSERT_EQ(bind_LoadObelTool(), 1);
  ASSERT_EQ(bind_LoadStockWin(), 1);
  auto frame = std::make_shared<RecordingWindow>();
  plat::handles::Id id = plat::win::registerWindow(frame);
  // Static so the slot outlives any start screen still reading it; atomic_ref makes the test's
  // stores visible to the start screen's thread.
  static std::uint32_t slot = 0;
  std::atomic_ref<std::uint32_t>(slot).store(0);
  // The parameter record: three text lines, then the time.
  struct Params { const char* lines[3]; std::int32_t minimumMs; };
  // soon asks for a 20 ms minimum, late for 500 ms.
  Params soon{{}, 20}, late{{}, 500};
  EXPECT_NE(bind_SW22_CreateStartBitmapDlg(&slot, &soon), nullptr);
  // 100 ms is well past the 20 ms minimum, so only the empty slot can hold back a message.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(frame->count(), 0u) << "nothing while the slot is empty";
  std::atomic_ref<std::uint32_t>(slot).store(id);
  // Polls for up to 100 × 20 ms = 2 s after the frame's id is put into the slot.
  for (int i = 0; i < 100 && frame->count() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(frame->count(), 1u);
  EXPECT_EQ(frame->posted[0], 0x400u + 41);
  // Destroyed before its time: no message.
  void* screen = bind_SW22_CreateStartBitmapDlg(&slot, &late);
  EXPECT_NE(screen, nullptr);
  bind_SW22_DestroyStartBitmapDlg(screen);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(frame->count(), 1u);
  // Unregisters the frame so its id names no window in later tests.
  plat::win::unregisterWindow(id);
}

} // namespace

namespace {

TEST_F(Binding, NameDialogsOfTheStandIn) {
  useProgramDir("good");
  ASSERT_EQ(bind_LoadObelTool(), 1);
  ASSERT_EQ(bind_LoadStockWin(), 1);
  auto sink = std::make_shared<plat::ui::ScriptedSink>();
  plat::ui::ScopedSink scoped(sink);
  // 17 bytes hold 16 characters and the terminator, so the scripted 23-letter answer is cut to
  // AVERYLONGSUBPROG.
  char name[17] = "";
  sink->answerPrompt("AVERYLONGSUBPROGRAMNAME");
  EXPECT_EQ(bind_SW07_CallSelectMacroDlg(0, nullptr, name), 1);
  EXPECT_STREQ(name, "AVERYLONGSUBPROG");
  char to[17] = "";
  // With no answer left in the script, the rename answers 2, cancelled.
  EXPECT_EQ(bind_SW10_CallRenameMacroDlg(0, nullptr, name, to), 2) << "cancelled";
  char path[128] = "";
  sink->answerPrompt("/p/NEW.MDL");
  EXPECT_EQ(bind_SW05_CallNewProjectDlg(0, path, sizeof path), 1);
  EXPECT_STREQ(path, "/p/NEW.MDL");
  // The target dialogs answer as unavailable.
  ASSERT_EQ(bind_LoadZrlTgtWin(1), 1);
  EXPECT_EQ(bind_TA01_LoginByServer(0, 0), 0);
  EXPECT_EQ(bind_ZRTA01_CallCompileProgressDlg(0, nullptr), 2);
}

} // namespace
