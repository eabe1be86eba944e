/*
 * Tests the shell's utility layer: dot-path resolution, library path entries, binary and text
 * copies with backups and injected faults, the deferred-call queue, numbered messages, the window
 * table with its host, and field, text and project-path helpers. The fixture points the program
 * folder at the "good" fixture, binds its two fixture libraries and swaps in a recording window
 * host. It also makes a per-process temporary folder. TearDown restores the previous host, clears
 * copy faults, unbinds, empties the program folder and removes the folder, so no test sees
 * another's state.
 */
#include "shell/binding.h"
#include "shell/fileselect.h"
#include "shell/services.h"
#include "shell/utilities.h"
#include "fixtures.h"
#include "display/gdi.h"
#include "display/recording_device.h"
#include "engine/services.h"
#include "modelfiles/filelayer.h"
#include "modelfiles/messages.h"
#include "model/services.h"
#include "platform/paths.h"
#include "platform/uisink.h"
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace shell;
namespace fs = std::filesystem;

namespace {

class Utilities : public testing::Test {
protected:
  void SetUp() override {
    // The program folder set here is the one path_GetBinDir must report in ResolveDotPath, with a
    // trailing slash.
    setProgramDir(shelltest::fixtureDir("good"));
    // OBELTOOL.DLL's fixture state is cleared before it is bound, so texts set by an earlier test
    // through FixtureSetText do not carry over.
    shelltest::fixtureClear(shelltest::fixtureDir("good"), "OBELTOOL.DLL");
    // Each bind call answers 1 on success; ASSERT ends SetUp there, so no test runs against a
    // missing library.
    ASSERT_EQ(bind_LoadObelTool(), 1);
    ASSERT_EQ(bind_LoadStockWin(), 1);
    // Resets path caches after the program folder changes, so no value cached under an earlier
    // test's folder or library texts is reused.
    path_ResetCaches();
    // setWindowHost hands back the host it replaces, which TearDown puts back; host_ records every
    // call that WindowTableAndHost compares.
    prev_ = setWindowHost(&host_);
    // The process id keeps parallel test processes out of each other's folders; remove_all first
    // clears leftovers of a crashed run.
    dir_ = fs::path(testing::TempDir()) / ("shell_util_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    setWindowHost(prev_);
    // Cleared again here in case a test failed between setting faults and resetting them.
    setCopyFaults({});
    bind_UnloadAll();
    setProgramDir("");
    path_ResetCaches();
    fs::remove_all(dir_);
  }
  // Binary mode keeps every byte as given, including the NUL that CopyBinaryKeepsABackup puts at
  // offset 700.
  static void write(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
  static std::string read(const fs::path& p) {
    std::string s;
    plat::path::readFile(p.string(), s);
    return s;
  }
  RecordingWindowHost host_;
  WindowHost* prev_ = nullptr;
  fs::path dir_;
};

// With the program folder ".../good/", "..\\LIB\\X.MCO" becomes the parent folder plus
// "/LIB/X.MCO": backslashes become slashes. Names not starting with a dot-dot separator
// ("LIB\\X.MCO", "..X") come back unchanged. A size of 8 is too small for the result, so the call
// answers false.
TEST_F(Utilities, ResolveDotPath) {
  std::string bin = path_GetBinDir();
  ASSERT_EQ(bin, shelltest::fixtureDir("good") + "/");
  std::string up = fs::path(shelltest::fixtureDir("good")).parent_path().string() + "/";
  struct Case { const char* in; std::string out; std::size_t size; bool ok; };
  for (const Case& c : {Case{"..\\LIB\\X.MCO", up + "LIB/X.MCO", 512, true},
                        Case{"../LIB/X.MCO", up + "LIB/X.MCO", 512, true},
                        Case{"LIB\\X.MCO", "LIB\\X.MCO", 512, true},
                        Case{"..X", "..X", 512, true},
                        Case{"..\\LIB\\X.MCO", "", 8, false}}) {
    // The buffer is always 512 bytes while c.size may be smaller; its contents are compared only
    // when the call succeeded.
    char out[512];
    SCOPED_TRACE(c.in);
    EXPECT_EQ(path_ResolveDotPath(c.in, out, c.size), c.ok);
    if (c.ok) {
      EXPECT_EQ(std::string(out), c.out);
    }
  }
}

// An existing file named from the program folder's parent ("..\\LIB\\X.MCO")
// opens there, whatever the current folder: the file layer resolves it with
// the shell's dot-path rule.
TEST_F(Utilities, ExistingFilesOfADotPathLieBesideTheProgramFolder) {
  const fs::path up = fs::path(shelltest::fixtureDir("good")).parent_path();
  // The process id keeps this folder beside the fixture folder apart from another test process's.
  const std::string sub = "DOTPATH_" + std::to_string(::getpid());
  fs::create_directories(up / sub);
  std::ofstream(up / sub / "X.MCO") << "data";
  // Services are installed so the file layer reaches the shell's dot-path rule; they are
  // uninstalled before the folder is removed.
  installServices();
  std::string name = "..\\" + sub + "\\X.MCO";
  modelfiles::FileHandle h = 0;
  EXPECT_GE(modelfiles::gem_OpenExisting(name, h), 1);
  // name differs from its dot-path spelling here, so gem_OpenExisting has rewritten it in place to
  // the resolved path.
  EXPECT_EQ(fs::path(name), up / sub / "X.MCO");
  modelfiles::gem_Fclose(h);
  uninstallServices();
  fs::remove_all(up / sub);
}

TEST_F(Utilities, LibraryEntriesAreCutTo254) {
  auto set = shelltest::fixtureFn<void (*)(const char*, const char*)>(shelltest::fixtureDir("good"), "OBELTOOL.DLL", "FixtureSetText");
  ASSERT_NE(set, nullptr);
  // A 300-character second entry checks the cut: path_GetLibraryDir(1) must return only its first
  // 254 characters.
  std::string longEntry(300, 'L');
  set("GetLIBRARYPaths", ("/lib/a;" + longEntry).c_str());
  const char* first = path_GetLibraryDir(0);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "/lib/a");
  const char* second = path_GetLibraryDir(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(std::strlen(second), 254u);
  EXPECT_EQ(path_GetLibraryDir(1), nullptr);
  EXPECT_EQ(path_GetLibraryDir(2), nullptr);
}

TEST_F(Utilities, CopyBinaryKeepsABackup) {
  // The backup name replaces the destination's last character with '~': "PLANT.q" gives "PLANT.~",
  // and "b.txt" gives "b.tx~" in CopyText.
  auto src = dir_ / "SRC.q", dest = dir_ / "PLANT.q", backup = dir_ / "PLANT.~";
  std::string data(1500, 'x');
  // A NUL mid-data checks that the copy goes by length, not by C-string end.
  data[700] = 0;
  write(src, data);
  write(dest, "old");
  write(backup, "older");
  EXPECT_EQ(file_CopyBinary(dest.c_str(), src.c_str()), 1);
  EXPECT_EQ(read(dest), data);
  // The existing backup "older" is replaced by the previous destination "old".
  EXPECT_EQ(read(backup), "old");
}

TEST_F(Utilities, CopyFailures) {
  auto src = dir_ / "SRC.q", dest = dir_ / "PLANT.q", backup = dir_ / "PLANT.~";
  write(src, std::string(2000, 'y'));
  struct Case { const char* what; CopyFaults faults; int result; std::string backup; };
  // With the rename fault the copy still answers 1 and the old backup "older" stays. With the
  // write fault the rename has already turned "old" into the backup, the copy answers 0 and one
  // message is shown.
  for (const Case& c : {Case{"rename fails: the copy goes on", {true, -1}, 1, "older"},
                        Case{"write fails: 50012, backup stays", {false, 2}, 0, "old"}}) {
    SCOPED_TRACE(c.what);
    // Both files are rewritten for each case because the case before has changed them.
    write(dest, "old");
    write(backup, "older");
    auto sink = std::make_shared<plat::ui::ScriptedSink>();
    plat::ui::ScopedSink scoped(sink);
    setCopyFaults(c.faults);
    EXPECT_EQ(file_CopyBinary(dest.c_str(), src.c_str()), c.result);
    // Faults are cleared before reading back, so the checks themselves are not affected.
    setCopyFaults({});
    EXPECT_EQ(read(backup), c.backup);
    if (c.result == 0) {
      ASSERT_EQ(sink->shown().size(), 1u);
      EXPECT_EQ(sink->shown()[0].text, "Error!   Destination file cannot be opened.");
    } else {
      EXPECT_TRUE(sink->shown().empty());
    }
  }
  auto sink = std::make_shared<plat::ui::ScriptedSink>();
  plat::ui::ScopedSink scoped(sink);
  // A missing source answers 0 and shows the source message instead of the destination one.
  EXPECT_EQ(file_CopyBinary(dest.c_str(), (dir_ / "missing").c_str()), 0);
  ASSERT_EQ(sink->shown().size(), 1u);
  EXPECT_EQ(sink->shown()[0].text, "Error!   Source file cannot be opened.");
}

// A FIFO at the destination (its backup rename failing) is no file to copy
// into: refused, not written into; the copies go through the safe write.
TEST_F(Utilities, CopiesNeverWriteIntoWhatIsNoFile) {
  auto src = dir_ / "SRC.q", dest = dir_ / "PLANT.q";
  write(src, std::string(2000, 'y'));
  // A FIFO stands at the destination; the rename fault below keeps it there for both copies.
  ASSERT_EQ(::mkfifo(dest.c_str(), 0600), 0);
  auto sink = std::make_shared<plat::ui::ScriptedSink>();
  plat::ui::ScopedSink scoped(sink);
  setCopyFaults({true, -1});
  // Both copies answer 0, yet the sink holds just one message afterwards.
  EXPECT_EQ(file_CopyBinary(dest.c_str(), src.c_str()), 0);
  EXPECT_EQ(file_CopyText(dest.c_str(), src.c_str()), 0);
  setCopyFaults({});
  // The destination is still no regular file, so neither copy replaced it.
  EXPECT_FALSE(std::filesystem::is_regular_file(dest));
  ASSERT_EQ(sink->shown().size(), 1u);
  EXPECT_EQ(sink->shown()[0].text, "Error!   Destination file cannot be opened.");
}

TEST_F(Utilities, CopyText) {
  auto src = dir_ / "a.txt", dest = dir_ / "b.txt";
  write(src, "line 1\nline 2\n");
  write(dest, "old");
  EXPECT_EQ(file_CopyText(dest.c_str(), src.c_str()), 1);
  EXPECT_EQ(read(dest), "line 1\nline 2\n");
  EXPECT_EQ(read(dir_ / "b.tx~"), "old");
  // A missing source answers 0 for text copies too.
  EXPECT_EQ(file_CopyText(dest.c_str(), (dir_ / "none").c_str()), 0);
}

std::atomic<int> g_ran{0};
// Only the first and seventh arguments count, so the sum shows that both reach the queued
// function.
void countCall(std::int32_t a1, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t a7) {
  g_ran += a1 + a7;
}

TEST_F(Utilities, DeferredCalls) {
  // The queue is process-wide, so it is emptied before counting.
  ui_ClearDeferredCalls();
  g_ran = 0;
  // The queue takes ten entries: the first ten calls succeed and the next one is refused.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(ui_QueueDeferredCall(countCall, 1, 0, 0, 0, 0, 0, 0));
  EXPECT_FALSE(ui_QueueDeferredCall(countCall, 1, 0, 0, 0, 0, 0, 0));   // the eleventh
  // A run answers true when something ran; a run on an empty queue answers false.
  EXPECT_TRUE(ui_RunDeferredCalls());
  EXPECT_EQ(g_ran, 10);
  EXPECT_FALSE(ui_RunDeferredCalls());

  // A nested run answers false and runs nothing.
  bool nested = true;
  // This entry runs first and calls run from inside a run: the inner call answers false. The outer
  // run still runs the entry queued after it, so g_ran grows from 10 to 15.
  ui_QueueCallable([&] { nested = ui_RunDeferredCalls(); });
  ui_QueueDeferredCall(countCall, 5, 0, 0, 0, 0, 0, 0);
  EXPECT_TRUE(ui_RunDeferredCalls());
  EXPECT_FALSE(nested);
  EXPECT_EQ(g_ran, 15);

  // Entries of one project are cleared with it.
  int owner1 = 0, owner2 = 0;
  // The second argument tags an entry with an owner. Clearing with an owner removes only that
  // owner's entries, and clearing without one removes all.
  ui_QueueCallable([] {}, &owner1);
  ui_QueueCallable([] {}, &owner2);
  ui_ClearDeferredCalls(&owner1);
  EXPECT_EQ(ui_DeferredCount(), 1);
  ui_ClearDeferredCalls();
  EXPECT_EQ(ui_DeferredCount(), 0);
}

TEST_F(Utilities, WorkersQueueWhileTheUiThreadRuns) {
  ui_ClearDeferredCalls();
  std::atomic<int> queued{0}, ran{0}, finished{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  // Four workers each try up to 200 times. A full queue refuses, and the worker yields and tries
  // again. queued counts only accepted entries.
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&] {
      for (int i = 0; i < 200 && !stop; ++i)
        if (ui_QueueCallable([&] { ++ran; })) ++queued;
        else std::this_thread::yield();
      ++finished;
    });
  // The UI thread runs the queue until every worker is through (on a busy
  // machine the workers may start only after many rounds), within a deadline.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (finished < 4 && std::chrono::steady_clock::now() < deadline) {
    ui_RunDeferredCalls();
    std::this_thread::yield();
  }
  // Stops workers still looping after the deadline, so join does not wait on them.
  stop = true;
  for (auto& t : workers) t.join();
  // Runs entries queued after the last round. ran equal to queued shows each accepted entry ran
  // once, none lost.
  ui_RunDeferredCalls();
  EXPECT_EQ(ran.load(), queued.load());
  EXPECT_GT(ran.load(), 0);
}

TEST_F(Utilities, NumberedMessages) {
  auto sink = std::make_shared<plat::ui::ScriptedSink>();
  plat::ui::ScopedSink scoped(sink);
  msg_OutOfMemory();
  msg_FileError();
  msg_FileNotLoaded();
  msg_NameConflict();
  msg_VersionConflict();
  msg_FatalVersionConflict();
  // Each answer is queued before the question that reads it.
  sink->answerBox(plat::ui::IDNO);
  EXPECT_TRUE(msg_AskNewPath("PLANT.MDL"));
  sink->answerBox(plat::ui::IDYES);
  EXPECT_TRUE(msg_AskCreateFile("PLANT.MDL"));
  msg_InvalidFile();
  msg_PrintFailed();
  msg_SubprogramDeleted();
  msg_IncompatibleDelete();
  std::vector<std::string> expected = {
      "Insufficient memory! Save and start again.",
      "File error!",
      "Error!   File cannot be loaded.",
      "Name conflict !   Name in loaded library is already used.",
      "Error!   Version conflict in loaded data or library.",
      "Error!   Fatal version conflict in library structure.",
      "File PLANT.MDL could not be found.\nEnter new path?",
      "File PLANT.MDL could not be found.\nCreate new file?",
      "Error!   Invalid file.",
      "Error!   Printing cannot be executed.",
      "Subprogram call-up is being deleted!",
      "Incompatibility !   Deletion of lines or connecting.",
  };
  auto shown = sink->shown();
  ASSERT_EQ(shown.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(shown[i].text, expected[i]);
    // Every numbered message box carries the caption "Zerlo", whereas msg_Notice below uses
    // "Hinweis" with the information icon and answers 1.
    EXPECT_EQ(shown[i].caption, "Zerlo");
  }
  EXPECT_EQ(msg_Notice("Look"), 1);
  EXPECT_EQ(sink->shown().back().caption, "Hinweis");
  EXPECT_EQ(sink->shown().back().style, plat::ui::MB_ICONINFORMATION);
}

// The model's, the file layer's and the engine's numbered messages reach the
// shell's wrappers (and so the standard dialogs library with the frame as
// owner); a message about a file keeps its file and reason below the text.
TEST_F(Utilities, OtherUnitsMessagesGoThroughTheShell) {
  std::vector<std::string> seen;
  // The hook gets each message's number and text and answers IDOK. seen records "number text", or
  // just the number when the text is empty.
  msg_SetHook([&](int number, const std::string& text, unsigned) {
    seen.push_back(std::to_string(number) + (text.empty() ? "" : " " + text));
    return plat::ui::IDOK;
  });
  installServices();
  model::shell().msg_FileError("/p/X.MDL: damaged");
  model::shell().msg_FileNotLoaded();
  model::shell().msg_NameConflict();
  model::shell().msg_VersionConflict();
  model::shell().msg_FatalVersionConflict();
  model::shell().msg_InvalidFile();
  model::shell().msg_PrintFailed();
  model::shell().msg_SubprogramDeleted();
  // The hook answers IDOK, which is no yes, so the question answers false.
  EXPECT_FALSE(model::shell().dlg_AskYesNo(40020));
  engine::engineServices().showMessageWith(50059, "calc");
  modelfiles::showMessage(40016);
  modelfiles::showMessage(50028);
  {
    // A polyline longer than the drawing layer's list.
    disp::RecordingDevice dev;
    // The window hands the recording device out for both painting and device-context requests.
    struct Win : disp::DrawWindow {
      disp::Device* d;
      explicit Win(disp::Device* dv) : d(dv) {}
      disp::Device* beginPaint() override { return d; }
      void endPaint() override {}
      disp::Device* getDc() override { return d; }
      void releaseDc() override {}
    } win(&dev);
    disp::gdi_SetCurrent(&dev, &win);
    const std::vector<disp::Pt16> many(513);
    // 513 points exceed the drawing layer's list, which shows message 50035, the last entry of
    // seen.
    disp::gdi_Polyline(513, many.data());
    // Unsets the current device before the local window and device go out of scope.
    disp::gdi_SetCurrent(nullptr, nullptr);
  }
  uninstallServices();
  // With the hook removed, the next message goes to the dialogs library and the sink.
  msg_SetHook({});
  EXPECT_EQ(seen, (std::vector<std::string>{"50037 /p/X.MDL: damaged", "50038", "50039", "50040", "50041", "50044",
                                            "50016", "40015", "40020", "50059 calc", "40016", "50028", "50035"}));
  // Without a hook the file's line stands below the message's text: the
  // standard dialogs library shows it, given as the message's string.
  auto sink = std::make_shared<plat::ui::ScriptedSink>();
  plat::ui::ScopedSink scoped(sink);
  // Clears STOCKWIN.DLL's call record, so the calls read below come from this message.
  shelltest::fixtureClear(shelltest::fixtureDir("good"), "STOCKWIN.DLL");
  msg_FileNotLoaded("/p/X.MDL: missing");
  ASSERT_EQ(sink->shown().size(), 1u);
  EXPECT_EQ(sink->shown()[0].text, "Error!   File cannot be loaded.\n/p/X.MDL: missing");
  const std::string calls = shelltest::fixtureCalls(shelltest::fixtureDir("good"), "STOCKWIN.DLL");
  EXPECT_NE(calls.find("SW50_CallMBWithIDAndString 50038 /p/X.MDL: missing"), std::string::npos) << calls;
}

// The three-string message (40018 of a library change) reaches the library's
// three-string box with its texts in order.
TEST_F(Utilities, ThreeStringMessageGoesThroughTheLibrary) {
  auto sink = std::make_shared<plat::ui::ScriptedSink>();
  plat::ui::ScopedSink scoped(sink);
  installServices();
  // The three strings fill the message in order: block name, library name, then the block name
  // again in the second sentence.
  model::shell().bind_SW50_CallMBWithIDAnd3Strings(40018, "PUMP", "ZRLFB02", "PUMP", 0);
  uninstallServices();
  ASSERT_EQ(sink->shown().size(), 1u);
  EXPECT_EQ(sink->shown()[0].text,
            "Function block PUMP is not a member of library ZRLFB02.\nAll calls of PUMP will be deleted.");
  const std::string calls = shelltest::fixtureCalls(shelltest::fixtureDir("good"), "STOCKWIN.DLL");
  EXPECT_NE(calls.find("SW50_CallMBWithIDAnd3Strings 40018"), std::string::npos) << calls;
}

TEST_F(Utilities, WindowTableAndHost) {
  wnd_ClearWindowTable();
  // The table answers the slot index. "plant" is taken although "PLANT" is there, and the two
  // count as duplicate titles, so the comparison ignores case.
  EXPECT_EQ(wnd_AddToWindowTable(11, "PLANT"), 0);
  EXPECT_EQ(wnd_AddToWindowTable(12, "plant"), 1);
  EXPECT_TRUE(wnd_DuplicateTitles());
  wnd_RenameInWindowTable(12, "OTHER");
  EXPECT_FALSE(wnd_DuplicateTitles());
  for (int i = 2; i < kWindowTableSize; ++i) EXPECT_EQ(wnd_AddToWindowTable(Hwnd(20 + i), "W"), i);
  // Once all kWindowTableSize slots are filled, adding answers -1.
  EXPECT_EQ(wnd_AddToWindowTable(99, "X"), -1);
  EXPECT_EQ(wnd_CountOpenWorksheets(), kWindowTableSize);
  wnd_RemoveFromWindowTable(11);
  EXPECT_EQ(wnd_CountOpenWorksheets(), kWindowTableSize - 1);
  // A path title keeps only the file name, "PUMP.MDL", in hwnd 12's slot 1.
  ws_SetTitleFromPath(12, "/p/PUMP.MDL");
  EXPECT_EQ(wnd_Entry(1)->title, "PUMP.MDL");
  // A backslash in an editor's title separates macro levels: the title stays whole.
  ws_SetTitleFromPath(12, "Edit: $MAIN\\SUBA");
  EXPECT_EQ(wnd_Entry(1)->title, "Edit: $MAIN\\SUBA");
  wnd_ClearWindowTable();

  // Nested wait cursors reach the host once: two begins give one "wait on", and two ends give one
  // "wait off".
  app_BeginWaitCursor();
  app_BeginWaitCursor();
  app_EndWaitCursor();
  app_EndWaitCursor();
  app_SetHelperWindow("HELPER|33");
  app_CloseHelperProgram();
  host_.classWindow = 44;
  // The host is asked to find the class and then to close the window it reported, 44.
  app_CloseWindowByClass("Messages");
  app_SendDeselect();
  ws_SetScrollPosition(40, true, 12);
  ws_SetScrollPosition(30, false);
  ws_OpenKindView(3, 0, true);
  // The second form: kinds outside 0..7 make nothing.
  EXPECT_EQ(ws_OpenKindViewNow(6, 2, Rect{1, 2, 3, 4}), 0u);
  // The recording host answers 0 to the kind 6 call, which still reaches it; kind 8 makes no call
  // at all.
  EXPECT_EQ(ws_OpenKindViewNow(8, 0), 0u);
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"title 12 PUMP.MDL", "title 12 Edit: $MAIN\\SUBA", "wait on",
                                                   "wait off", "close HELPER|33", "find Messages", "close 44",
                                                   "command 371", "scroll 40 v 12", "scroll 30 h", "view 3 0 editor",
                                                   "view now 6 2 1,2,3,4"}));
}

TEST_F(Utilities, FieldsAndText) {
  char field[8];
  // The carriage return is dropped and the field padded with blanks to all 8 bytes, without a
  // terminator.
  str_CopyPadded(field, "A\rB", 8);
  EXPECT_EQ(std::string(field, 8), "AB      ");
  // Trailing blanks do not count: "AB" equals "AB    ", but not "ABC".
  EXPECT_TRUE(str_FieldEquals("AB", 2, "AB    ", 6, 6));
  EXPECT_FALSE(str_FieldEquals("AB", 2, "ABC", 3, 6));
  host_.zoomValue = 1.02f;
  // Doubling the zoom from 1.02 to 2.04 halves the width of four characters, from 32 to 16.
  EXPECT_EQ(drw_TextWidth("abcd"), 32);
  host_.zoomValue = 2.04f;
  EXPECT_EQ(drw_TextWidth("abcd"), 16);
  Rect r{4, 8, 8, 16};
  // In this host dialog units double: left 4 becomes 8 and top 8 becomes 16.
  dlg_DialogUnitsToPixels(r);
  EXPECT_EQ(r.left, 8);
  EXPECT_EQ(r.top, 16);
}

TEST_F(Utilities, ProjectPaths) {
  // The file state is shared; resetting it first gives an empty project with length 0, so building
  // its name fails.
  fsel_Reset();
  char buf[256];
  EXPECT_EQ(path_ProjectFileLength(), 0u);
  EXPECT_FALSE(path_BuildProjectFile(buf, sizeof buf));
  fileState().projectDir = "/p/proj";
  fileState().projectFile = "PLANT.MDL";
  EXPECT_EQ(path_ProjectFileLength(), std::strlen("/p/proj/PLANT.MDL"));
  // A 10-byte buffer still succeeds, holding the first 9 characters "/p/proj/P" and the
  // terminator.
  ASSERT_TRUE(path_BuildProjectFile(buf, 10));
  EXPECT_STREQ(buf, "/p/proj/P");
  // The signal file takes the project file's name with the extension "SIG", in the project folder.
  ASSERT_TRUE(path_BuildSigFile(buf, sizeof buf));
  EXPECT_STREQ(buf, "/p/proj/PLANT.SIG");
  ASSERT_TRUE(path_BuildBitmapDir(buf, sizeof buf));
  EXPECT_STREQ(buf, "/p/proj/BITMAP");
  // Reset again so later tests see no project.
  fsel_Reset();
}

} // namespace
