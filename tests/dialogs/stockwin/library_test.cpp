// stockwin.so loaded by name from a program directory of the test's own
// (settings library, OBEL.INI, language directories), its dialogs driven
// offscreen through the dialog observer.
#include "stockwin/stockwin.h"

#include "dialogkit/qtkit.h"
#include "dialogkit/window_message.h"
#include "platform/library.h"
#include "platform/uisink.h"
#include "sw_program.h"

#include "../../support/bounded_child.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace plat::ui;
using namespace swtest;

namespace {

// Pairs a message number with the exact text the library must show for it when called unformatted,
// so placeholders such as %s and %u stay as written.
struct Msg {
  unsigned number;
  const char* text;
};
// The expected English texts, including doubled spaces, stray blanks before "!" and embedded
// newlines, all compared verbatim; each row is checked on its own, so order does not matter, but
// the row count is pinned at 107 at the end of the test that walks it.
const Msg kMessages[] = {
    {40000, "For a complete language change Zerlo must be restarted.\nShould the application be closed?"},
    {40001, "Threads that have been started by function blocks are still active.\nShould they be closed by the system? (Data loss possible!)"},
    {40006, "Quit program?"},
    {40007, "No connection to software PLC."},
    {40008, "Should project changes be saved %s?"},
    {40009, "No more windows are available!\nPlease close at least one window."},
    {40010, "A vector input dialog is only available for PF, PL and PW."},
    {40011, "Insufficient memory! Close the application!"},
    {40012, "Should the parameters be read from the interface?"},
    {40013, "Should the parameters be loaded to the interface?"},
    {40014, "No connection to interface!\n(Help: Press F1)"},
    {40015, "Subprogram call-up is being deleted!"},
    {40016, "Warning!   Function block library has already been loaded."},
    {40017, "Undefined signal type !"},
    {40018, "Function block %s is not a member of library %s.\nAll calls of %s will be deleted."},
    {40019, "Please save and reload program to use replaced libraries."},
    {40020, "All subprogram call-ups are being deleted!"},
    {40021, "The subprogram is being used! Change anyway?"},
    {40022, "Warning!\nThe project is already used in another Zerlo program instance.\nEditing a project in different instances can lead to inconsistencies."},
    {40023, "Project could not be saved."},
    {50000, "Error!   The web browser could not be started."},
    {50001, "Program allready run."},
    {50002, "Zerlo cannot be started again! Further program instances are not supported."},
    {50003, "Error!   Library STOCKBARS.DLL cannot be loaded."},
    {50004, "Error!   Library OTGTWIN.DLL cannot be loaded."},
    {50005, "Error!   Library OMENUEXTRAS.DLL cannot be loaded."},
    {50006, "Error!   Clipboard cannot be initialized."},
    {50007, "Error!   Invalid driver version! A version at least as recent as version 1.41 must be available."},
    {50008, "Error!   No executable program found."},
    {50009, "Error!   Software PLC %s cannot be started."},
    {50010, "Error!   No timer available."},
    {50011, "Error!   Source file cannot be opened."},
    {50012, "Error!   Destination file cannot be opened."},
    {50013, "Error!   Values could not be saved."},
    {50014, "Error!   Insufficient memory in programming system for program execution."},
    {50015, "Error!   Insufficient memory in software PLC or on the interface for program execution."},
    {50016, "Error!   Printing cannot be executed."},
    {50017, "Error!   Resource DLL for the selected language cannot be loaded.\nInternal English resources will be used."},
    {50018, "Error!   Parameters cannot be read by the software PLC or the interface."},
    {50019, "Communication error!"},
    {50020, "Error!   Parameter %s cannot be read by the software PLC or the interface."},
    {50021, "Error!   Parameters cannot be written into the software PLC or the interface."},
    {50022, "Error!   Parameter cannot be found."},
    {50023, "Error!   Insufficient memory for starting translation program."},
    {50024, "Error!   Translation program cannot be started."},
    {50025, "Error!   Translation program %s not found."},
    {50026, "Error!   File %s cannot be opened."},
    {50027, "Error!   Library OBELCTRL.DLL cannot be loaded."},
    {50028, "Error !   Memory for standard variables has been exceeded."},
    {50029, "Error!   Insufficient to execute program."},
    {50030, "Error!   Invalid parameter vector."},
    {50031, "Error!   Invalid version of file EXTERNAL.MCO."},
    {50032, "Error!   Invalid memory handle. Please close Zerlo."},
    {50033, "Error!   Invalid memory type. Please close Zerlo."},
    {50034, "Serious project error! Please close Zerlo."},
    {50035, "Error!   Array exceeds predefined memory."},
    {50036, "Insufficient memory! Save and start again."},
    {50037, "File error!"},
    {50038, "Error!   File cannot be loaded."},
    {50039, "Name conflict !   Name in loaded library is already used."},
    {50040, "Error!   Version conflict in loaded data or library."},
    {50041, "Error!   Fatal version conflict in library structure."},
    {50042, "File %s could not be found.\nEnter new path?"},
    {50043, "File %s could not be found.\nCreate new file?"},
    {50044, "Error!   Invalid file."},
    {50045, "Incompatibility !   Deletion of lines or connecting."},
    {50046, "Error!   Library function %s cannot be found."},
    {50047, "Error!   Function block DLL %s cannot be loaded."},
    {50048, "Parameter error!   Invalid parameter values."},
    {50049, "Error!   There are too many parallel sequences in the project."},
    {50050, "Error!   Subprograms cannot be called up recursively."},
    {50051, "Error!   Invalid connection."},
    {50052, "Error!   Invalid connection."},
    {50053, "Error!   Invalid connection."},
    {50054, "Error!   You use a library element. Edit is not allowed."},
    {50055, "Error!   Object code file cannot be found."},
    {50056, "Error!   Program download failed."},
    {50057, "Error!   Cannot create file."},
    {50058, "Error!   Program translation failed."},
    {50059, "Error!   Application %s cannot be started."},
    {50060, "Error!   Library ZRLTGTWIN.DLL cannot be loaded."},
    {50061, "Error!   Function block library ZRLFB02.MCO cannot be loaded.\nNo new function blocks can be inserted."},
    {50062, "Error!   Installation path is too long. Please install Zerlo again and use a shorter path."},
    {50063, "Error!   Another block takes this place.\nNothing has been inserted."},
    {100, "File %s already exists.\nShould the file be overwritten?"},
    {101, "Help key word: %s"},
    {102, "Help context: %u"},
    {300, "Warning!  The selected text is too long.\nIt will be truncated."},
    {500, "Project name is invalid."},
    {501, "No template has been selected."},
    {502, "Project directory could not be created."},
    {503, "Project files could not be copied."},
    {504, "File %s could not be opened."},
    {505, "File %s could not be created."},
    {506, "Error while writing file %s."},
    {507, "Error while reading file %s."},
    {508, "Directory %s cannot be created."},
    {509, "Error!   A subprogram with the specified name is already available."},
    {510, "Error!   Invalid subprogram name."},
    {511, "Error!   The specified name is already being used by another\nSubIn. Please enter another name."},
    {512, "Error!   The specified name is already being used by another\nSubOut. Please enter another name."},
    {517, "The selected bitmap is already available!"},
    {518, "Error!   Resource DLL for the selected language cannot be loaded.\nInternal English resources will be used."},
    {519, "Error!   Function block %s cannot be found in the library %s. "},
    {520, "Error!   File path is too long."},
    {521, "Error!   Invalid file name."},
    {522, "Error!   Invalid name."},
};

} // namespace

TEST(Load, VersionExportsAndEnglishResources) {
  auto sink = std::make_shared<ScriptedSink>();
  ScopedSink scope(sink);
  // The helper receives the full export list and the name of the version entry; a null handle from
  // it fails the assertion below.
  plat::lib::Handle h = dlgtest::loadedQuietly(program(), *sink, {std::begin(kAllExports), std::end(kAllExports)},
                                               "SW00_GetDLLVersion");
  ASSERT_TRUE(h);
  // Every test unloads its handle, so the next one loads the library afresh against whatever
  // OBEL.INI it writes.
  plat::lib::unload(h);
}

TEST(Load, MissingLanguageAsks518AndCancelRefuses) {
  // The Qt application has to exist before the library shows any box or dialog.
  app();
  auto sink = std::make_shared<ScriptedSink>();
  ScopedSink scope(sink);
  // Selects a language named "NOWHERE", for which the test program has no directory, so loading
  // has to fall back to English.
  program().writeObel(2, "NOWHERE");
  // Message 518's text is expected with the given style value; per the test name, the first answer
  // is a cancel that refuses the load, after which the helper loads again and returns that handle.
  plat::lib::Handle h = dlgtest::refusedThenLoaded(
      program(), *sink,
      "Error!   Resource DLL for the selected language cannot be loaded.\nInternal English resources will be used.",
      0x40031u, "stockwin");
  ASSERT_TRUE(h);
  // With style 0 and no scripted answer, the sink answers IDOK; the text must now come from the
  // English resources.
  EXPECT_EQ(fn<SW50_CallMBWithIDFn>(h, "SW50_CallMBWithID")(0, 40006, 0), IDOK);
  ASSERT_FALSE(sink->shown().empty());
  // back() is this call's box, because the 518 box was shown earlier in the same sink.
  EXPECT_EQ(sink->shown().back().text, "Quit program?");
  plat::lib::unload(h);
}

TEST(Load, TestLanguageReplacesTextAndCaption) {
  app();
  auto sink = std::make_shared<ScriptedSink>();
  ScopedSink scope(sink);
  // Language 1 is the test language, whose library supplies "Programm beenden?" and the caption
  // "Zerlo-Test".
  program().writeObel(1);
  plat::lib::Handle h = program().load();
  ASSERT_TRUE(h) << plat::lib::lastError();
  // With no scripted answer, a yes/no box comes back IDYES from the sink.
  EXPECT_EQ(fn<SW50_CallMBWithIDFn>(h, "SW50_CallMBWithID")(0, 40006, MB_YESNO), IDYES);
  // A number the language library lacks comes from the built-in table, with the language's caption.
  EXPECT_EQ(fn<SW50_CallMBWithIDFn>(h, "SW50_CallMBWithID")(0, 40007, 0), IDOK);
  // Exactly two boxes, so loading the test language itself showed none.
  ASSERT_EQ(sink->shown().size(), 2u);
  EXPECT_EQ(sink->shown()[0].text, "Programm beenden?");
  EXPECT_EQ(sink->shown()[0].caption, "Zerlo-Test");
  EXPECT_EQ(sink->shown()[1].text, "No connection to software PLC.");
  plat::lib::unload(h);
}

// One library load per suite with language 2, whose texts and caption "Zerlo" match kMessages;
// each test still gets a fresh sink.
class Messages : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    app();
    program().writeObel(2);
    h_ = program().load();
    ASSERT_TRUE(h_) << plat::lib::lastError();
  }
  static void TearDownTestSuite() {
    if (h_) plat::lib::unload(h_);
    h_ = nullptr;
  }
  // Static, so every test of the suite shares the one handle; StartScreen inherits these hooks,
  // and its suite loads again into the same static after this suite's teardown has cleared it.
  static inline plat::lib::Handle h_ = nullptr;
  std::shared_ptr<ScriptedSink> sink_ = std::make_shared<ScriptedSink>();
  // Members initialise in declaration order, so sink_ exists before scope_ installs it.
  ScopedSink scope_{sink_};
};

// For each row, the box must show the text verbatim with caption "Zerlo" and with MB_SETFOREGROUND
// added to the caller's style; for example, 40006 with OKCANCEL|ICONEXCLAMATION shows "Quit
// program?" with those three flags.
TEST_F(Messages, EveryNumberShowsItsTextUnformattedWithCaption3AndForeground) {
  auto box = fn<SW50_CallMBWithIDFn>(h_, "SW50_CallMBWithID");
  for (const Msg& m : kMessages) {
    // Clearing makes index 0 this row's box and makes the size check count only this call.
    sink_->clear();
    sink_->answerBox(IDOK);
    EXPECT_EQ(box(0, m.number, MB_OKCANCEL | MB_ICONEXCLAMATION), IDOK) << m.number;
    ASSERT_EQ(sink_->shown().size(), 1u) << m.number;
    EXPECT_EQ(sink_->shown()[0].text, m.text) << m.number;
    EXPECT_EQ(sink_->shown()[0].caption, "Zerlo");
    EXPECT_EQ(sink_->shown()[0].style, unsigned(MB_OKCANCEL | MB_ICONEXCLAMATION | MB_SETFOREGROUND));
  }
  // Pins the table size so a dropped row cannot pass unnoticed.
  EXPECT_EQ(sizeof kMessages / sizeof kMessages[0], 107u);
}

TEST_F(Messages, AnswersAndMissingNumbers) {
  auto box = fn<SW50_CallMBWithIDFn>(h_, "SW50_CallMBWithID");
  // The scripted answer is returned unchanged, first IDYES and then IDNO.
  sink_->answerBox(IDYES);
  EXPECT_EQ(box(0, 40006, MB_YESNO), IDYES);
  sink_->answerBox(IDNO);
  EXPECT_EQ(box(0, 40006, MB_YESNO), IDNO);
  EXPECT_EQ(sink_->shown().size(), 2u);
  // IDOK is scripted first, so the IDCANCEL results below cannot be the sink's answer.
  sink_->answerBox(IDOK);
  // 39999 has no text: all three call forms return IDCANCEL without showing anything, which leaves
  // the count at 2.
  EXPECT_EQ(box(0, 39999, MB_OK), IDCANCEL);
  EXPECT_EQ(box(0, 39999, MB_YESNO), IDCANCEL);
  EXPECT_EQ(fn<SW50_CallMBWithIDAndStringFn>(h_, "SW50_CallMBWithIDAndString")(0, 39999, "x", 0), IDCANCEL);
  EXPECT_EQ(sink_->shown().size(), 2u);
}

TEST_F(Messages, FormattedVariants) {
  auto str = fn<SW50_CallMBWithIDAndStringFn>(h_, "SW50_CallMBWithIDAndString");
  auto three = fn<SW50_CallMBWithIDAnd3StringsFn>(h_, "SW50_CallMBWithIDAnd3Strings");
  auto num = fn<SW50_CallMBWithIDAndUINTFn>(h_, "SW50_CallMBWithIDAndUINT");
  auto plain = fn<SW50_CallMBWithIDFn>(h_, "SW50_CallMBWithID");
  // Ordered so that s[0..2] are 40008, s[3] is 40018, s[4..6] are 102 and s[7..8] are 50037.
  str(0, 40008, "to MOTOR.MDL", 0);
  str(0, 40008, "", 0);
  // A null string is treated like an empty one; both leave "saved ?", with the space that preceded
  // %s.
  str(0, 40008, nullptr, 0);
  // The three strings fill the placeholders in order, so PUMP appears twice.
  three(0, 40018, "PUMP", "ZRLFB02", "PUMP", 0);
  // The number form fills %u, giving "Help context: 3".
  num(0, 102, 3, 0);
  plain(0, 102, 0);  // unformatted: the placeholder shows as written
  str(0, 102, "x", 0);  // a placeholder of another type stays
  // A message without placeholder shows the text on a line of its own below
  // (a file message's file and reason).
  str(0, 50037, "/p/X.MDL: No space left on device", 0);
  // An empty string appends nothing: no newline follows "File error!".
  str(0, 50037, "", 0);
  // A copy of the shown list, taken once all nine calls are done.
  auto s = sink_->shown();
  ASSERT_EQ(s.size(), 9u);
  EXPECT_EQ(s[7].text, "File error!\n/p/X.MDL: No space left on device");
  EXPECT_EQ(s[8].text, "File error!");
  EXPECT_EQ(s[0].text, "Should project changes be saved to MOTOR.MDL?");
  EXPECT_EQ(s[1].text, "Should project changes be saved ?");
  EXPECT_EQ(s[2].text, "Should project changes be saved ?");
  EXPECT_EQ(s[3].text, "Function block PUMP is not a member of library ZRLFB02.\nAll calls of PUMP will be deleted.");
  EXPECT_EQ(s[4].text, "Help context: 3");
  EXPECT_EQ(s[5].text, "Help context: %u");
  EXPECT_EQ(s[6].text, "Help context: %u");
}

TEST_F(Messages, IsFileNameSuggestionOfNew) {
  // Only the "UNTITLED" form with two digits counts: "UNTITLED 02.MDL" gives 1, while "UNTITLED
  // 2.MDL", another name and null all give 0.
  auto f = fn<SW51_IsFileNameSuggestionOfNewFn>(h_, "SW51_IsFileNameSuggestionOfNew");
  EXPECT_EQ(f("/home/u/UNTITLED 02.MDL"), 1);
  EXPECT_EQ(f("/home/u/UNTITLED 2.MDL"), 0);
  EXPECT_EQ(f("/home/u/MOTOR.MDL"), 0);
  EXPECT_EQ(f(nullptr), 0);
}

// ---- start screen ----
class StartScreen : public Messages {};

TEST_F(StartScreen, NoPictureGivesNull) {
  // Without the English start picture, create returns null and destroy must accept that null.
  std::filesystem::remove(program().dir / "ENGLISH" / "OBELST.BMP");
  SwWindow frame = 0;
  EXPECT_EQ(fn<SW22_CreateStartBitmapDlgFn>(h_, "SW22_CreateStartBitmapDlg")(&frame, nullptr), nullptr);
  fn<SW22_DestroyStartBitmapDlgFn>(h_, "SW22_DestroyStartBitmapDlg")(nullptr);
}

// A start picture that is a FIFO or a folder is no picture: the program
// starts without a start screen and does not wait for a writer that never
// comes (the look runs in a child with a deadline).
TEST_F(StartScreen, AFifoOrAFolderAsThePictureGivesNullWithoutWaiting) {
  const fs::path picture = program().dir / "ENGLISH" / "OBELST.BMP";
  auto create = fn<SW22_CreateStartBitmapDlgFn>(h_, "SW22_CreateStartBitmapDlg");
  for (const char* kind : {"fifo", "folder"}) {
    // remove_all also clears the FIFO or folder left by the previous round.
    fs::remove_all(picture);
    if (std::string(kind) == "fifo") ASSERT_EQ(::mkfifo(picture.c_str(), 0600), 0);
    else fs::create_directory(picture);
    // The look runs in a child process with a deadline of 10000; a child that never answers leaves
    // the optional empty, and value_or turns that into "waited", which fails.
    const auto answer = testsupport::runInChild(
        [&] {
          SwWindow frame = 0;
          return std::string(create(&frame, nullptr) ? "screen" : "null");
        },
        10000);
    EXPECT_EQ(answer.value_or("waited"), "null") << kind;
  }
  // Removed so later tests find no FIFO or folder in place of the picture.
  fs::remove_all(picture);
}

TEST_F(StartScreen, NotifiesTheFrameOnceItIsKnownAndKeepsEnterAndEscape) {
  program().writeStartPicture();
  // Counts only SW_WM_START_BITMAP_DONE window messages and passes every event on.
  struct Frame : QWidget {
    int done = 0;
    bool event(QEvent* e) override {
      if (e->type() == kit::kWindowMessageEvent &&
          static_cast<kit::WindowMessageEvent*>(e)->msg == SW_WM_START_BITMAP_DONE)
        ++done;
      return QWidget::event(e);
    }
  } owner;
  SwWindow frame = 0;
  // A null middle line is allowed, and minimum time 0 leaves the frame as the only thing the
  // notice waits for.
  StartBitmapParams p{{"Line one", nullptr, "Line three"}, 0};
  // frame is still 0 here; the screen keeps the pointer and must wait until a frame appears there.
  void* s = fn<SW22_CreateStartBitmapDlgFn>(h_, "SW22_CreateStartBitmapDlg")(&frame, &p);
  ASSERT_NE(s, nullptr);
  auto* w = QApplication::topLevelWidgets().isEmpty() ? nullptr : QApplication::activeWindow();
  (void)w;
  pump(300);
  // No frame is registered yet, so no notice can have arrived.
  EXPECT_EQ(owner.done, 0);  // no frame yet
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->objectName() == "StartScreen") {
      EXPECT_TRUE(t->isVisible());
      // Escape and Return are sent straight to the screen, and it must stay visible after both.
      for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
        QKeyEvent ev(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(t, &ev);
      }
      EXPECT_TRUE(t->isVisible());
      saveShot(t, "STOCKWIN-194");
    }
  // Writing the registered id into frame after creation is what lets the notice go out.
  frame = kit::registerOwner(&owner);
  pump(350);
  EXPECT_EQ(owner.done, 1);
  pump(300);
  // More pumping brings no second notice: it is sent once.
  EXPECT_EQ(owner.done, 1);
  fn<SW22_DestroyStartBitmapDlgFn>(h_, "SW22_DestroyStartBitmapDlg")(s);
}

// The lines are drawn inside the picture: a line of 35 characters (a longer
// one shows its first 35) is not cut at the right edge; a short line starts
// at x = 330. Each picture is compared with the start screen without lines.
TEST_F(StartScreen, LinesStayInsideThePicture) {
  program().writeStartPicture();
  SwWindow frame = 0;
  auto create = fn<SW22_CreateStartBitmapDlgFn>(h_, "SW22_CreateStartBitmapDlg");
  auto destroy = fn<SW22_DestroyStartBitmapDlgFn>(h_, "SW22_DestroyStartBitmapDlg");
  // Creates, pumps 50, grabs as RGB32 for a direct pixel compare, optionally saves and destroys,
  // so each case starts from a fresh screen.
  auto shot = [&](const StartBitmapParams& p, const char* name) {
    void* s = create(&frame, &p);
    EXPECT_NE(s, nullptr);
    if (!s) return QImage();
    // The returned pointer is a QDialog; it is widened to QWidget for grab.
    auto* w = static_cast<QWidget*>(static_cast<QDialog*>(s));
    pump(50);
    QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (name) saveShot(w, name);
    destroy(s);
    return img;
  };
  // The baseline has no lines; the same minimum time of 60000 is used for every shot.
  const QImage blank = shot(StartBitmapParams{{nullptr, nullptr, nullptr}, 60000}, nullptr);
  ASSERT_FALSE(blank.isNull());
  struct Case {
    const char* lines[3];
    // Marks the case whose left edge is checked against the 330..340 window.
    bool shortLines;
  };
  // Cases: 35 wide letters, three 35-character lines, 40-character lines of which only 35 show,
  // and two short lines.
  const Case cases[] = {
      {{"MMMMMMMMMMWWWWWWWWWWMMMMMMMMMMWWWWW", nullptr, nullptr}, false},
      {{"Zerlo 1.0 - function block editing", "Copyright the Zerlo developers 2026", "Licensed to: Workshop, Room 12 west"},
       false},
      {{"0123456789012345678901234567890123456789", nullptr, "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM"}, false},
      {{"Line one", nullptr, "Line three"}, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    StartBitmapParams p{{c.lines[0], c.lines[1], c.lines[2]}, 60000};
    std::string name = "STOCKWIN-194-lines" + std::to_string(++n);
    QImage img = shot(p, name.c_str());
    ASSERT_EQ(img.size(), blank.size());
    // Bounding box of pixels that differ from the baseline; the starting values are extremes, so
    // any differing pixel narrows them, and maxX stays -1 if nothing differs.
    int minX = img.width(), maxX = -1, minY = img.height();
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixel(x, y) != blank.pixel(x, y)) {
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
          minY = std::min(minY, y);
        }
    ASSERT_GE(maxX, 0) << name;
    // Nothing may change above row 230.
    EXPECT_GE(minY, 230) << name;
    // A 3-pixel margin is kept at the right edge, and at the left edge by the next check.
    EXPECT_LT(maxX, img.width() - 3) << name << ": cut at the right edge";
    EXPECT_GE(minX, 3) << name;
    if (c.shortLines) {
      // A short line such as "Line one" starts between x 330 and 340.
      EXPECT_GE(minX, 330) << name;
      EXPECT_LE(minX, 340) << name;
    }
  }
}

// The frame destroys the start screen while it handles the notice (as the
// main program does): the screen must not touch itself after the send. Under
// valgrind or ASan a write into the freed screen shows here.
TEST_F(StartScreen, FrameMayDestroyItWhileHandlingTheNotice) {
  program().writeStartPicture();
  // The handler destroys the screen while the screen is still sending the notice, then clears its
  // pointer.
  struct Frame : QWidget {
    void* screen = nullptr;
    SW22_DestroyStartBitmapDlgFn destroy = nullptr;
    int done = 0;
    bool event(QEvent* e) override {
      if (e->type() == kit::kWindowMessageEvent &&
          static_cast<kit::WindowMessageEvent*>(e)->msg == SW_WM_START_BITMAP_DONE) {
        ++done;
        destroy(screen);
        screen = nullptr;
      }
      return QWidget::event(e);
    }
  } owner;
  owner.destroy = fn<SW22_DestroyStartBitmapDlgFn>(h_, "SW22_DestroyStartBitmapDlg");
  SwWindow frame = 0;
  StartBitmapParams p{{nullptr, nullptr, nullptr}, 0};
  owner.screen = fn<SW22_CreateStartBitmapDlgFn>(h_, "SW22_CreateStartBitmapDlg")(&frame, &p);
  ASSERT_NE(owner.screen, nullptr);
  // Registering after creation triggers the notice during the pump below.
  frame = kit::registerOwner(&owner);
  pump(400);
  EXPECT_EQ(owner.done, 1);
  // A null pointer proves the handler ran and destroyed the screen.
  EXPECT_EQ(owner.screen, nullptr);
  // No top-level widget named StartScreen may survive the destroy.
  for (QWidget* t : QApplication::topLevelWidgets()) EXPECT_NE(t->objectName(), "StartScreen");
}

TEST_F(StartScreen, WaitsForItsMinimumTime) {
  program().writeStartPicture();
  QWidget owner;
  int done = 0;
  // Counts every window message event the owner receives, not just the done notice, and never
  // blocks it.
  struct Counter : QObject {
    int* n;
    explicit Counter(int* c) : n(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == kit::kWindowMessageEvent) ++*n;
      return false;
    }
  } counter(&done);
  owner.installEventFilter(&counter);
  // The frame is known before creation, so only the 800 minimum time can hold the notice back.
  SwWindow frame = kit::registerOwner(&owner);
  StartBitmapParams p{{nullptr, nullptr, nullptr}, 800};
  void* s = fn<SW22_CreateStartBitmapDlgFn>(h_, "SW22_CreateStartBitmapDlg")(&frame, &p);
  ASSERT_NE(s, nullptr);
  pump(400);
  // After 400 of the 800 nothing has been sent.
  EXPECT_EQ(done, 0);
  pump(800);
  // After 1200 in all, exactly one notice.
  EXPECT_EQ(done, 1);
  fn<SW22_DestroyStartBitmapDlgFn>(h_, "SW22_DestroyStartBitmapDlg")(s);
}
