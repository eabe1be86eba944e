// ZRLFBDLG.so loaded by name from a program directory of the test's own
// (settings library, formula parser, language directories), its dialogs
// driven offscreen through the dialog observer.
#include "zrlfbdlg/zrlfbdlg.h"

#include "dialogkit/qtkit.h"
#include "dialogkit/window_message.h"
#include "platform/library.h"
#include "platform/ports.h"
#include "platform/uisink.h"

#include "../support/dlgtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QImage>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace plat::ui;

namespace {

using dlgtest::app;
using dlgtest::Driver;

// A program directory of the test's own. The parser and the settings tool can be left out, so the
// load tests can take either one away. Only the ENGLISH and GERMAN language folders get the
// resource library, so FRENCH has none.
struct Program : dlgtest::ProgramDir {
  explicit Program(const std::string& tag, bool withParser = true, bool withTool = true)
      : ProgramDir("fblib-" + tag, {"ENGLISH", "GERMAN", "FRENCH", "TEMP"}) {
    copyFromBin("ZRLFBDLG.so");
    if (withTool) copyFromBin("ObelTool.so");
    if (withParser) copyFromBin("ExprParser.so");
    linkLanguages("ZRLFBRES.so", FB_TESTLIBS);
    writeObel(2);
  }
  // The number picks the entry in [LANGUAGES]: 1 is GERMAN, 2 is ENGLISH, 3 is FRENCH. The default
  // of 2 is what the load tests expect when no box should show.
  void writeObel(int language, bool helpNumbers = false) {
    writeSettings(language, helpNumbers, "TEMP=TEMP\n", "1=GERMAN\n2=ENGLISH\n3=FRENCH\n");
  }
  // The library is loaded by this name from the program directory, not by the file name copied
  // above.
  plat::lib::Handle load() const { return ProgramDir::load("ZRLFBDLG.DLL"); }
};

// Boxes of this library (the parser may add its own about its language library).
std::vector<ScriptedSink::Shown> ownBoxes(const ScriptedSink& s) {
  std::vector<ScriptedSink::Shown> out;
  for (auto& b : s.shown())
    if (b.caption == "ZRLFBDLG") out.push_back(b);
  return out;
}

// The style that every box of the library's own load carries, both for a refused load and for the
// language fallback.
constexpr unsigned kRefuseStyle = MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST;

// The 19 names that the load test looks up one by one after a quiet load.
const char* const kExports[] = {
    "FB01_CallParaAssignDlg", "FB02_CallParaCompareDlg", "FB03_CallParaRSNADlg", "FB04_CallParaVisualDlg",
    "FB05_CallBuildHandle", "FB05_CallLoadTermText", "FB05_CallOnMessage", "FB05_CallRefreshView",
    "FB05_GetMouseKeyState", "FB06_CallParaMOutputDlg", "FB07_CallParaSigBeepDlg", "FB08_CallParaWaitDlg",
    "FB09_CallParaDIVarDlg", "FB10_CallParaBInputDlg", "FB11_CallParaBEdgeDlg", "FB12_CallParaPositionDlg",
    "FB13_CallParaDisplayDlg", "FB14_CallParaMessageDlg", "FB15_CallTermParaDlg"};

} // namespace

TEST(Load, ExportsAndEnglish) {
  app();
  auto sink = std::make_shared<ScriptedSink>();
  ScopedSink scope(sink);
  Program p("ok");
  // The sink is scoped before the load, so any box shown while loading is recorded.
  plat::lib::Handle h = p.load();
  ASSERT_TRUE(h) << plat::lib::lastError();
  EXPECT_TRUE(ownBoxes(*sink).empty());
  for (const char* n : kExports) EXPECT_NE(plat::lib::symbol(h, n), nullptr) << n;
  plat::lib::unload(h);
}

TEST(Load, MissingParserOrSettingsRefuseTheLoad) {
  app();
  auto sink = std::make_shared<ScriptedSink>();
  ScopedSink scope(sink);
  {
    Program p("noparser", false, true);
    // Without the parser the load is refused, with exactly one box of the library's own that names
    // the missing library.
    EXPECT_FALSE(p.load());
    auto boxes = ownBoxes(*sink);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error!   Library EXPRPARSER.DLL could not be loaded.");
    EXPECT_EQ(boxes[0].style, kRefuseStyle);
  }
  // The sink is cleared so that the second case counts only its own boxes.
  sink->clear();
  {
    Program p("notool", true, false);
    EXPECT_FALSE(p.load());
    auto boxes = ownBoxes(*sink);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error!   Library OBELTOOL.DLL could not be loaded.");
    EXPECT_EQ(boxes[0].style, kRefuseStyle);
  }
}

// One program directory and one loaded library are shared by the whole suite. Each test gets a
// fresh scripted sink, a driver that saves the first showing of each ZRLFBDLG dialog into
// FB_SHOTS, and a shown owner window. The owner's id goes into vec[0] of each call.
struct Dialogs : ::testing::Test {
  static inline Program* program = nullptr;
  static inline plat::lib::Handle h = nullptr;
  std::shared_ptr<ScriptedSink> sink = std::make_shared<ScriptedSink>();
  std::unique_ptr<ScopedSink> scope;
  std::shared_ptr<Driver> driver = std::make_shared<Driver>();
  QWidget* owner = nullptr;
  double ownerId = 0;

  static void SetUpTestSuite() {
    app();
    program = new Program("dialogs");
    // A failed load leaves h null. SetUp then fails every test with the last load error instead of
    // calling through null.
    h = program->load();
  }
  static void TearDownTestSuite() {
    plat::lib::unload(h);
    delete program;
  }
  void SetUp() override {
    ASSERT_TRUE(h) << plat::lib::lastError();
    scope = std::make_unique<ScopedSink>(sink);
    driver->shots = FB_SHOTS;
    driver->shotLibrary = "ZRLFBDLG";
    setDialogObserver(driver);
    owner = new QWidget;
    owner->resize(300, 200);
    owner->show();
    // The id is kept as a double because the dialogs take their owner from vec[0] of a double
    // vector.
    ownerId = double(kit::registerOwner(owner));
  }
  void TearDown() override {
    // The observer is taken down before the owner is deleted, so no dialog is driven against a
    // freed owner.
    setDialogObserver(nullptr);
    delete owner;
    scope.reset();
  }
  // The export is looked up here without a null check.
  FbDialogCallFn fn(const char* name) { return plat::lib::symbolAs<FbDialogCallFn>(h, name); }
  static QLineEdit* edit(const DialogShown& d, const char* name) {
    return static_cast<QWidget*>(d.widget)->findChild<QLineEdit*>(name);
  }
  static QPushButton* button(const DialogShown& d, const char* name) {
    return static_cast<QWidget*>(d.widget)->findChild<QPushButton*>(name);
  }
};

TEST_F(Dialogs, AssignmentAcceptedByTheParserWritesTextAndAux) {
  char text[70] = {};
  std::strcpy(text, "VAR1");
  // The assignment keeps its variable at text[0] and its expression at text + 10.
  std::strcpy(text + 10, "2*(VAR2+EY)-1");
  std::int16_t aux[5] = {0, 0, 0, 9, 0};
  double vec[12] = {ownerId};
  std::int16_t changed = 0;
  driver->onShown = [](const DialogShown& d) {
    EXPECT_EQ(d.library, "ZRLFBDLG");
    EXPECT_EQ(d.resourceId, 129);
    EXPECT_EQ(static_cast<QWidget*>(d.widget)->windowTitle(), "Assignment");
    EXPECT_EQ(edit(d, "c1035")->text(), "VAR1");
    edit(d, "c1035")->setText("VAR7");
    // c1 is clicked with only the variable changed. The expression field keeps what the caller
    // gave.
    button(d, "c1")->click();
  };
  fn("FB01_CallParaAssignDlg")(text, aux, vec, nullptr, nullptr, &changed);
  EXPECT_EQ(changed, 1);
  EXPECT_STREQ(text, "VAR7");
  EXPECT_STREQ(text + 10, "2*(VAR2+EY)-1");
  EXPECT_EQ(aux[3], 0);
  // aux[2] goes from 0 to 1 because the parser found EY in the expression, while aux[3] goes from
  // 9 to 0.
  EXPECT_EQ(aux[2], 1);  // the parser saw EY
}

TEST_F(Dialogs, AssignmentRefusedShowsTheParserTextAndStaysOpen) {
  char text[70] = {};
  std::strcpy(text, "VAR1");
  std::strcpy(text + 10, "3");
  std::int16_t aux[5] = {1, 2, 3, 4, 5};
  double vec[12] = {ownerId, 1, 2, 3};
  std::int16_t changed = 0;
  char text0[70];
  // Copies of the text and vector taken before the call, so the check afterwards covers every
  // byte, not just the fields.
  std::memcpy(text0, text, 70);
  double vec0[12];
  std::memcpy(vec0, vec, sizeof vec);
  bool stillOpen = false;
  driver->onShown = [&](const DialogShown& d) {
    // "2*(" is left unclosed, so the parser refuses it when OK is clicked.
    edit(d, "c1036")->setText("2*(");
    button(d, "c1")->click();
    // The visibility is read straight after the refused OK: the refusal box has been answered by
    // the scripted sink and the dialog must still be open.
    stillOpen = static_cast<QWidget*>(d.widget)->isVisible();
    // Cancel then ends the dialog, and nothing may have been written.
    button(d, "c2")->click();
  };
  fn("FB01_CallParaAssignDlg")(text, aux, vec, nullptr, nullptr, &changed);
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(sink->shown().size(), 1u);
  EXPECT_EQ(sink->shown()[0].caption, "Assignment");
  EXPECT_FALSE(sink->shown()[0].text.empty());
  EXPECT_EQ(sink->shown()[0].style, MB_OK | MB_ICONEXCLAMATION);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(std::memcmp(text, text0, 70), 0);
  EXPECT_EQ(std::memcmp(vec, vec0, sizeof vec), 0);
  EXPECT_EQ(aux[0], 1);
  EXPECT_EQ(aux[4], 5);
}

TEST_F(Dialogs, AssignmentEmptyFieldsSendVarQuestionMark) {
  char text[70] = {};
  double vec[12] = {ownerId};
  std::int16_t changed = 0;
  QString var, expr;
  driver->onShown = [&](const DialogShown& d) {
    // OK is clicked on empty fields, and then the fields are read to see what they were filled
    // with. The dialog is cancelled if it is still open.
    button(d, "c1")->click();
    var = edit(d, "c1035")->text();
    expr = edit(d, "c1036")->text();
    if (static_cast<QWidget*>(d.widget)->isVisible()) button(d, "c2")->click();
  };
  fn("FB01_CallParaAssignDlg")(text, nullptr, vec, nullptr, nullptr, &changed);
  EXPECT_EQ(var, "VAR?");
  EXPECT_EQ(expr, "0");
}

TEST_F(Dialogs, OperatorButtonsInsertAndBeepOverTheLimit) {
  auto tone = std::make_shared<plat::io::RecordingTone>();
  // Tones are recorded instead of played. The earlier output is put back straight after the call,
  // before any assertion can return early.
  auto prev = plat::io::setToneOut(tone);
  char text[70] = {};
  std::strcpy(text + 10, std::string(33, '1').c_str());
  double vec[12] = {ownerId};
  std::int16_t changed = 0;
  QString after;
  driver->onShown = [&](const DialogShown& d) {
    auto* e = edit(d, "c1036");
    // The caret goes to the end of the 33 characters. The first click of c1041 adds "/" to make
    // 34; the second would make 35, past the limit, so it is refused with a beep.
    e->setCursorPosition(33);
    button(d, "c1041")->click();
    button(d, "c1041")->click();
    after = e->text();
    button(d, "c2")->click();
  };
  fn("FB01_CallParaAssignDlg")(text, nullptr, vec, nullptr, nullptr, &changed);
  plat::io::setToneOut(prev);
  EXPECT_EQ(after, QString(33, '1') + "/");
  // Only the refused insert makes a sound, so exactly one event is recorded, and it is a beep.
  ASSERT_EQ(tone->events().size(), 1u);
  EXPECT_TRUE(tone->events()[0].isBeep);
}

TEST_F(Dialogs, CompareBranchAndNullAux) {
  char text[41] = "VAR3=5 AND E3 OR E2";
  std::int16_t aux[5] = {0, 0, 0, 0, 7};
  double vec[14] = {ownerId};
  std::int16_t changed = 0;
  driver->onShown = [](const DialogShown& d) {
    EXPECT_EQ(d.resourceId, 130);
    // aux[3] is 0, so c1059 starts unchecked. Choosing it and clicking OK writes aux[3] = 1 and
    // clears aux[4].
    auto* one = static_cast<QWidget*>(d.widget)->findChild<QRadioButton*>("c1059");
    EXPECT_FALSE(one->isChecked());
    one->setChecked(true);
    button(d, "c1")->click();
  };
  fn("FB02_CallParaCompareDlg")(text, aux, vec, nullptr, nullptr, &changed);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(aux[3], 1);
  EXPECT_EQ(aux[4], 0);
  // aux null: "0" selected, text still written.
  changed = 0;
  driver->onShown = [](const DialogShown& d) {
    // Without aux the dialog opens with c1060 checked. A new condition typed in is still written
    // to the text.
    EXPECT_TRUE(static_cast<QWidget*>(d.widget)->findChild<QRadioButton*>("c1060")->isChecked());
    edit(d, "c1050")->setText("E1 OR E2");
    button(d, "c1")->click();
  };
  fn("FB02_CallParaCompareDlg")(text, nullptr, vec, nullptr, nullptr, &changed);
  EXPECT_EQ(changed, 1);
  EXPECT_STREQ(text, "E1 OR E2");
}

TEST_F(Dialogs, ResetStopCaptionByMode) {
  char text[41] = "E1";
  double vec[14] = {ownerId};
  // mode = 1 opens the dialog under the caption "Stop".
  std::int16_t changed = 0, mode = 1;
  std::int16_t aux[5] = {0, 0, 0, 5, 0};
  driver->onShown = [](const DialogShown& d) {
    EXPECT_EQ(d.resourceId, 131);
    EXPECT_EQ(static_cast<QWidget*>(d.widget)->windowTitle(), "Stop");
    button(d, "c1")->click();
  };
  fn("FB03_CallParaRSNADlg")(text, aux, vec, nullptr, &mode, &changed);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(aux[3], 0);
  // Without mode storage nothing opens.
  driver->seen.clear();
  fn("FB03_CallParaRSNADlg")(text, aux, vec, nullptr, nullptr, &changed);
  EXPECT_TRUE(driver->seen.empty());
}

TEST_F(Dialogs, ShowValuesWritesTheHandle) {
  char text[6] = "v5";
  std::int16_t aux[2] = {9, 9};
  double vec[4] = {ownerId, 0, 0, 7};
  std::int16_t changed = 0;
  driver->onShown = [](const DialogShown& d) {
    // E7 replaces the caller's "v5". The handle then follows visualWriteBack: class 2, index 8,
    // aux[1] = 1, and vec[3] is cleared from 7.
    edit(d, "c1037")->setText("E7");
    button(d, "c1")->click();
  };
  fn("FB04_CallParaVisualDlg")(text, aux, vec, nullptr, nullptr, &changed);
  EXPECT_EQ(changed, 1);
  EXPECT_STREQ(text, "E7");
  EXPECT_EQ(aux[0], 0);
  EXPECT_EQ(aux[1], 1);
  EXPECT_EQ(vec[1], 2);
  EXPECT_EQ(vec[2], 8);
  EXPECT_EQ(vec[3], 0);
}

namespace {

// Every block parameter dialog of the library.
const char* const kFbParameterDialogs[] = {
    "FB01_CallParaAssignDlg",   "FB02_CallParaCompareDlg", "FB03_CallParaRSNADlg",    "FB04_CallParaVisualDlg",
    "FB06_CallParaMOutputDlg",  "FB07_CallParaSigBeepDlg", "FB08_CallParaWaitDlg",    "FB09_CallParaDIVarDlg",
    "FB10_CallParaBInputDlg",   "FB11_CallParaBEdgeDlg",   "FB12_CallParaPositionDlg", "FB13_CallParaDisplayDlg",
    "FB14_CallParaMessageDlg",  "FB15_CallTermParaDlg"};

// A dialog's text, aux and vector arguments as they were before the call.
struct FbDialogArguments {
  // Each array is sized to the largest one the loops below pass to any dialog.
  char text[70];
  std::int16_t aux[8];
  double vec[14];
  FbDialogArguments(const char (&t)[70], const std::int16_t (&a)[8], const double (&v)[14]) {
    std::memcpy(text, t, sizeof text);
    std::memcpy(aux, a, sizeof aux);
    std::memcpy(vec, v, sizeof vec);
  }
  // Compared byte for byte, so a write that only adds a terminator is also caught.
  bool same(const char (&t)[70], const std::int16_t (&a)[8], const double (&v)[14]) const {
    return std::memcmp(text, t, sizeof text) == 0 && std::memcmp(aux, a, sizeof aux) == 0 &&
           std::memcmp(vec, v, sizeof vec) == 0;
  }
};

} // namespace

TEST_F(Dialogs, CancelLeavesEverythingAndBadArgumentsDoNothing) {
  for (const char* name : kFbParameterDialogs) {
    char text[70];
    std::memset(text, 'A', sizeof text);  // no terminator anywhere
    std::int16_t aux[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    double vec[14] = {ownerId, 1, 2, 3, 4};
    std::int16_t changed = 0, mode = 0;
    // The arguments are snapshotted before the call. Every edit field is then filled and the
    // dialog cancelled, and the arguments must come back identical.
    const FbDialogArguments before(text, aux, vec);
    driver->onShown = [](const DialogShown& d) {
      for (auto* e : static_cast<QWidget*>(d.widget)->findChildren<QLineEdit*>()) e->setText("VAR9");
      button(d, "c2")->click();
    };
    fn(name)(text, aux, vec, nullptr, &mode, &changed);
    EXPECT_EQ(changed, 0) << name;
    EXPECT_TRUE(before.same(text, aux, vec)) << name << ": an argument was written";
    // Null vector or changed: nothing opens.
    driver->seen.clear();
    // A null vector or a null changed pointer makes the call return without opening anything,
    // whatever the other arguments hold.
    fn(name)(text, aux, nullptr, nullptr, &mode, &changed);
    fn(name)(text, aux, vec, nullptr, &mode, nullptr);
    EXPECT_TRUE(driver->seen.empty()) << name;
  }
}

// Enter goes to the button that has the focus: on Cancel it cancels (nothing
// written, changed left alone), on Help it helps and the dialog stays.
TEST_F(Dialogs, EnterOnTheFocusedCancelCancels) {
  // A real Return keystroke is sent to the focused button as both a press and a release.
  auto enter = [](QPushButton* b) {
    b->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(b, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(b, &release);
  };
  for (const char* name : kFbParameterDialogs) {
    char text[70] = "Z1";
    std::int16_t aux[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    double vec[14] = {ownerId, 0.5, 0, 0, 0};
    std::int16_t changed = 0, mode = 0;
    const FbDialogArguments before(text, aux, vec);
    // Only the FB06 dialog is tried with Enter on its Help button (c3) here.
    const bool help = std::strcmp(name, "FB06_CallParaMOutputDlg") == 0;
    driver->onShown = [&](const DialogShown& d) {
      auto* w = static_cast<QWidget*>(d.widget);
      for (auto* e : w->findChildren<QLineEdit*>()) e->setText("VAR9");
      if (help) {
        enter(button(d, "c3"));
        EXPECT_TRUE(w->isVisible()) << name << ": Enter on Help ended the dialog";
        // If Help closed the dialog there is nothing left to cancel, so the lambda stops here.
        if (!w->isVisible()) return;
      }
      enter(button(d, "c2"));
      // If Enter did not cancel, the fallback click makes sure the call returns rather than
      // waiting for the driver's deadline.
      if (w->isVisible()) {
        ADD_FAILURE() << name << ": still open after Enter on Cancel";
        button(d, "c2")->click();
      }
    };
    fn(name)(text, aux, vec, nullptr, &mode, &changed);
    EXPECT_EQ(changed, 0) << name;
    EXPECT_TRUE(before.same(text, aux, vec)) << name << ": an argument was written";
  }
}

TEST_F(Dialogs, NonIntegralOwnerOpensWithoutParent) {
  char text[6] = "Z1";
  // A NaN in vec[0] is no owner id (ownerOf gives 0), yet the dialog still opens, with no parent,
  // and OK still sets changed.
  double vec[4] = {std::nan(""), 0, 0, 0};
  std::int16_t changed = 0;
  driver->onShown = [](const DialogShown& d) {
    EXPECT_EQ(static_cast<QWidget*>(d.widget)->parentWidget(), nullptr);
    button(d, "c1")->click();
  };
  fn("FB04_CallParaVisualDlg")(text, nullptr, vec, nullptr, nullptr, &changed);
  EXPECT_EQ(changed, 1);
}

TEST_F(Dialogs, TwoWorkersCloseInEitherOrder) {
  std::vector<QWidget*> open;
  // Each showing is collected. When the second arrives, timers click OK on it at once and Cancel
  // on the first 10 ms later, so the two close in the opposite order to the one they opened in.
  driver->onShown = [&](const DialogShown& d) {
    open.push_back(static_cast<QWidget*>(d.widget));
    if (open.size() == 2) {
      // Close the second as OK, then the first as Cancel.
      QTimer::singleShot(0, open[1], [w = open[1]] { w->findChild<QPushButton*>("c1")->click(); });
      QTimer::singleShot(10, open[0], [w = open[0]] { w->findChild<QPushButton*>("c2")->click(); });
    }
  };
  char t1[6] = "VAR1", t2[6] = "VAR2";
  double v1[4] = {ownerId}, v2[4] = {ownerId};
  std::int16_t c1 = 0, c2 = 0;
  std::atomic<int> done{0};
  auto call = fn("FB04_CallParaVisualDlg");
  // Each call runs on a worker thread. The main thread keeps processing events in the loops below,
  // and that is where the observer sees the dialogs and the timers fire.
  std::thread a([&] {
    call(t1, nullptr, v1, nullptr, nullptr, &c1);
    ++done;
  });
  // The second starts once the first shows.
  QElapsedTimer wait;
  wait.start();
  while (open.empty() && wait.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  std::thread b([&] {
    call(t2, nullptr, v2, nullptr, nullptr, &c2);
    ++done;
  });
  wait.restart();
  while (done < 2 && wait.elapsed() < 8000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  a.join();
  b.join();
  EXPECT_EQ(c1 + c2, 1);
  EXPECT_EQ(open.size(), 2u);
}

TEST_F(Dialogs, QueuedRunsCancelledReturnWithoutWriting) {
  std::atomic<int> shown{0};
  driver->onShown = [&](const DialogShown&) { ++shown; };
  char t1[6] = "VAR1", t2[6] = "VAR2";
  double v1[4] = {ownerId}, v2[4] = {ownerId};
  std::int16_t c1 = 0, c2 = 0;
  auto call = fn("FB04_CallParaVisualDlg");
  // Both calls start together. The loop waits up to 5 s for two showings.
  std::thread a([&] { call(t1, nullptr, v1, nullptr, nullptr, &c1); });
  std::thread b([&] { call(t2, nullptr, v2, nullptr, nullptr, &c2); });
  QElapsedTimer wait;
  wait.start();
  while (shown < 2 && wait.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  // Run from a zero timer, so the cancel happens inside the event loop. The following loop then
  // waits up to 5 s for the modal run count to reach 0.
  QTimer::singleShot(0, [] { plat::ui::cancelModalRuns(); });
  wait.restart();
  while (plat::ui::modalRunCount() > 0 && wait.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  a.join();
  b.join();
  // A cancelled run returns without writing, so both changed flags stay 0.
  EXPECT_EQ(c1, 0);
  EXPECT_EQ(c2, 0);
}

TEST_F(Dialogs, ServicesWithoutDialog) {
  // Build handle: null aux writes neither aux nor vector but sets changed.
  char name[6] = "ea";
  double vec[4] = {0, -1, -1, -1};
  std::int16_t changed = 0;
  // Only changed is set. With null aux the vector keeps its -1.
  fn("FB05_CallBuildHandle")(name, nullptr, vec, nullptr, nullptr, &changed);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(vec[1], -1);
  std::int16_t aux[2] = {9, 9};
  // With aux, "ea" (kind 2, number 0) gives class 5 and index 101 and aux[0] = 0. The name itself
  // is not rewritten in normal form.
  fn("FB05_CallBuildHandle")(name, aux, vec, nullptr, nullptr, &changed);
  EXPECT_EQ(aux[0], 0);
  EXPECT_EQ(vec[1], 5);
  EXPECT_EQ(vec[2], 101);
  EXPECT_STREQ(name, "ea");

  // Label texts.
  char label[20];
  std::memset(label, 'x', sizeof label);
  std::int16_t which[1] = {8};
  // Neither 8 nor -1 picks a text, so after both calls label[0] still holds its 'x'. 2 gives
  // "RESET".
  fn("FB05_CallLoadTermText")(label, which, nullptr, nullptr, nullptr, nullptr);
  which[0] = -1;
  fn("FB05_CallLoadTermText")(label, which, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(label[0], 'x');
  which[0] = 2;
  fn("FB05_CallLoadTermText")(label, which, nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(label, "RESET");

  // Refresh: no window answers 0 and leaves changed.
  auto refresh = plat::lib::symbolAs<FbRefreshViewFn>(h, "FB05_CallRefreshView");
  double none[1] = {0};
  changed = 5;
  // vec[0] = 0 names no window, so the call answers 0 and changed keeps its 5. The registered
  // owner answers 1 and changed becomes 1.
  EXPECT_EQ(refresh(nullptr, nullptr, none, nullptr, nullptr, &changed), 0);
  EXPECT_EQ(changed, 5);
  double own[1] = {ownerId};
  EXPECT_EQ(refresh(nullptr, nullptr, own, nullptr, nullptr, &changed), 1);
  EXPECT_EQ(changed, 1);

  // Mouse state: no button is down offscreen.
  std::int16_t mouse[2] = {0, 7};
  // Only mouse[1] is checked: it goes from 7 to 0.
  fn("FB05_GetMouseKeyState")(nullptr, mouse, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(mouse[1], 0);
}

// Every label that names a field is tied to it (its buddy): the field is
// found by its label whatever the layout has done so far, and the label's
// mnemonic reaches it.
TEST_F(Dialogs, LabelsAreTiedToTheirFields) {
  struct Case {
    const char* exportName;
    std::vector<std::pair<const char*, const char*>> labelAndField;
  };
  const Case cases[] = {
      {"FB07_CallParaSigBeepDlg", {{"c1096", "c1069"}, {"c1101", "c1099"}, {"c1102", "c1100"}, {"c1097", "c1070"}}},
      {"FB08_CallParaWaitDlg", {{"c1001", "c1070"}}},
      {"FB09_CallParaDIVarDlg", {{"c1001", "c1035"}}},
      {"FB13_CallParaDisplayDlg", {{"c1001", "c1090"}, {"c1002", "c1037"}}},
      {"FB14_CallParaMessageDlg", {{"c1001", "c1091"}}},
      {"FB15_CallTermParaDlg", {{"c1094", "c1093"}}},
  };
  for (const Case& c : cases) {
    char text[70] = "VAR1";
    // aux[1] = 440 and vec[1] = 1 give the beep and wait dialogs values they can show.
    std::int16_t aux[8] = {1, 440, 0, 0, 0, 0, 0, 0};
    double vec[14] = {ownerId, 1};
    std::int16_t changed = 0, mode = 0;
    int checked = 0;
    driver->onShown = [&](const DialogShown& d) {
      auto* w = static_cast<QWidget*>(d.widget);
      // The field is looked up by its own name and compared with the label's buddy, so the pairing
      // does not depend on where the layout put either one.
      for (const auto& [labelName, fieldName] : c.labelAndField) {
        auto* l = w->findChild<QLabel*>(labelName);
        auto* f = w->findChild<QWidget*>(fieldName);
        ASSERT_TRUE(l && f) << c.exportName << " " << labelName;
        EXPECT_EQ(l->buddy(), f) << c.exportName << ": \"" << l->text().toStdString() << "\" is not tied to "
                                 << fieldName;
        ++checked;
      }
      button(d, "c2")->click();
    };
    fn(c.exportName)(text, aux, vec, nullptr, &mode, &changed);
    // The count shows that the lambda reached every pair, not just the first.
    EXPECT_EQ(checked, int(c.labelAndField.size())) << c.exportName;
  }
}

TEST_F(Dialogs, WaitOpensRandomAndStoresTwoDecimals) {
  // A negative duration opens with c1075 checked and its size shown as "2.50". Choosing c1074 and
  // typing 1.234 stores 1.23 as a positive value.
  double vec[2] = {ownerId, -2.5};
  std::int16_t changed = 0;
  driver->onShown = [](const DialogShown& d) {
    auto* w = static_cast<QWidget*>(d.widget);
    EXPECT_EQ(d.resourceId, 164);
    EXPECT_TRUE(w->findChild<QRadioButton*>("c1075")->isChecked());
    EXPECT_EQ(edit(d, "c1070")->text(), "2.50");
    edit(d, "c1070")->setText("1.234");
    w->findChild<QRadioButton*>("c1074")->setChecked(true);
    button(d, "c1")->click();
  };
  fn("FB08_CallParaWaitDlg")(nullptr, nullptr, vec, nullptr, nullptr, &changed);
  EXPECT_EQ(changed, 1);
  EXPECT_DOUBLE_EQ(vec[1], 1.23);
}

// A duration that is no number of seconds ("abc", a negative one, one past
// 999.99) is refused with a word why and the dialog stays open; the number
// typed then is taken.
TEST_F(Dialogs, WaitRefusesADurationThatIsNoNumberAndSaysWhy) {
  // "2,5" has a comma instead of a point, so it is refused like the others.
  for (const char* typed : {"abc", "-1", "1000", "2,5"}) {
    SCOPED_TRACE(typed);
    sink->clear();
    double vec[2] = {ownerId, 4};
    std::int16_t changed = 0;
    // static locals, so the lambda, which captures only this, can reach them; they are set anew
    // for each case.
    static std::string text;
    text = typed;
    static int refusals;
    refusals = 0;
    driver->onShown = [this](const DialogShown& d) {
      edit(d, "c1070")->setText(QString::fromStdString(text));
      button(d, "c1")->click();
      // The number of boxes right after the refused OK must be exactly 1. The second OK, with "3",
      // is then taken and stored.
      refusals = int(sink->shown().size());
      EXPECT_TRUE(static_cast<QWidget*>(d.widget)->isVisible()) << "the dialog stays open";
      edit(d, "c1070")->setText("3");
      button(d, "c1")->click();
    };
    fn("FB08_CallParaWaitDlg")(nullptr, nullptr, vec, nullptr, nullptr, &changed);
    EXPECT_EQ(refusals, 1);
    ASSERT_FALSE(sink->shown().empty());
    EXPECT_EQ(sink->shown()[0].text, "Parameter error!   Invalid parameter values.");
    EXPECT_EQ(changed, 1);
    EXPECT_DOUBLE_EQ(vec[1], 3);
  }
}

TEST_F(Dialogs, CountingWritesHandleAndDirection) {
  char text[6] = "VAR1";
  std::int16_t aux[2] = {0, 0};
  double vec[4] = {ownerId};
  std::int16_t changed = 0;
  driver->onShown = [](const DialogShown& d) {
    EXPECT_EQ(d.resourceId, 165);
    // The two direction buttons exclude each other: clicking c1084 unchecks c1083 and writes
    // aux[1] = 1. Z3 gives the handle class 9, index 3.
    EXPECT_TRUE(button(d, "c1083")->isChecked());
    edit(d, "c1035")->setText("Z3");
    button(d, "c1084")->click();
    EXPECT_FALSE(button(d, "c1083")->isChecked());
    button(d, "c1")->click();
  };
  fn("FB09_CallParaDIVarDlg")(text, aux, vec, nullptr, nullptr, &changed);
  EXPECT_EQ(changed, 1);
  EXPECT_STREQ(text, "Z3");
  EXPECT_EQ(aux[0], 0);
  EXPECT_EQ(aux[1], 1);
  EXPECT_EQ(vec[1], 9);
  EXPECT_EQ(vec[2], 3);
}

// The direction buttons show their pictograms from the language resources
// instead of text: 187 / 188 in the counting dialog, 190 / 191 in the
// position dialog; each picture is its own.
TEST_F(Dialogs, DirectionButtonsShowTheirPictograms) {
  struct Case {
    const char* exportName;
    int dialog;
    unsigned plusPictogram;
  };
  const Case cases[] = {{"FB09_CallParaDIVarDlg", 165, 187}, {"FB12_CallParaPositionDlg", 189, 190}};
  // The English resource library is loaded on its own, so the pictograms can be checked straight
  // from their source.
  plat::lib::Handle english = plat::lib::load((fs::path(ZERLO_BIN_DIR) / "ENGLISH" / "ZRLFBRES.DLL").string());
  ASSERT_TRUE(english) << plat::lib::lastError();
  auto loadBitmap = plat::lib::symbolAs<int (*)(unsigned, unsigned char*, int)>(english, "LoadResBitmap");
  ASSERT_TRUE(loadBitmap);
  std::vector<QImage> seen;
  for (const Case& c : cases) {
    for (unsigned id : {c.plusPictogram, c.plusPictogram + 1}) {
      // A first call with no buffer answers the size. std::max keeps a negative answer from
      // turning into a huge vector; the second call must then fill exactly that size.
      std::vector<unsigned char> bytes(std::size_t(std::max(0, loadBitmap(id, nullptr, 0))));
      ASSERT_FALSE(bytes.empty()) << "pictogram " << id;
      ASSERT_EQ(loadBitmap(id, bytes.data(), int(bytes.size())), int(bytes.size()));
      QImage picture;
      ASSERT_TRUE(picture.loadFromData(bytes.data(), int(bytes.size()))) << id;
      EXPECT_EQ(picture.size(), QSize(32, 32)) << id;
    }
    char text[20] = "VAR1";
    std::int16_t aux[5] = {0, 0, 0, 0, 0};
    double vec[4] = {ownerId};
    std::int16_t changed = 0;
    driver->onShown = [&](const DialogShown& d) {
      EXPECT_EQ(d.resourceId, c.dialog);
      for (const char* name : {"c1083", "c1084"}) {
        QPushButton* b = button(d, name);
        ASSERT_TRUE(b);
        EXPECT_FALSE(b->icon().isNull()) << c.exportName << " " << name;
        EXPECT_TRUE(b->text().isEmpty()) << c.exportName << " " << name;
        // Without its text the button still has a name: its caption.
        const QString caption = std::string(name) == "c1083" ? "+1" : "-1";
        EXPECT_EQ(b->accessibleName(), caption) << c.exportName << " " << name;
        EXPECT_EQ(b->toolTip(), caption) << c.exportName << " " << name;
        // Each button's icon is drawn at 32 × 32 in one format, so the four pictures can be
        // compared pixel for pixel below.
        seen.push_back(b->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_RGB32));
      }
      button(d, "c2")->click();
    };
    fn(c.exportName)(text, aux, vec, nullptr, nullptr, &changed);
    EXPECT_EQ(changed, 0);
  }
  ASSERT_EQ(seen.size(), 4u);
  // Every pair out of the four pictures must differ, so no button reuses another's pictogram.
  for (std::size_t i = 0; i < seen.size(); ++i)
    for (std::size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i], seen[j]) << i << " " << j;
  plat::lib::unload(english);
}

TEST_F(Dialogs, DisplayChoosesDisplayAndValue) {
  char text[10] = "VAR1";
  std::int16_t aux[3] = {1, 2, 0};
  double vec[4] = {ownerId};
  std::int16_t changed = 0;
  driver->onShown = [](const DialogShown& d) {
    EXPECT_EQ(d.resourceId, 192);
    auto* list = static_cast<QWidget*>(d.widget)->findChild<QComboBox*>("c1090");
    ASSERT_TRUE(list);
    // aux[0] = 1 shows "DIS1". Choosing the entry with data 2 and the value EY writes aux[0] = 2,
    // aux[1] = 5 and the handle of EY: class 5, index 106.
    EXPECT_EQ(list->currentText(), "DIS1");
    list->setCurrentIndex(list->findData(2));
    edit(d, "c1037")->setText("EY");
    button(d, "c1")->click();
  };
  fn("FB13_CallParaDisplayDlg")(text, aux, vec, nullptr, nullptr, &changed);
  EXPECT_EQ(changed, 1);
  EXPECT_STREQ(text, "EY");
  EXPECT_EQ(aux[0], 2);
  EXPECT_EQ(aux[1], 5);
  EXPECT_EQ(aux[2], 0);
  EXPECT_EQ(vec[1], 5);
  EXPECT_EQ(vec[2], 106);
}

// The value field takes six typed characters, but the caller's text of up
// to nine is shown and kept whole: OK writes it back uncut. While it holds
// more than six, typing adds nothing; deleting shortens it.
TEST_F(Dialogs, DisplayShowsAndKeepsTheCallersWholeText) {
  char text[10] = "ABCDEFGHI";
  std::int16_t aux[3] = {1, 1, 0};
  double vec[4] = {ownerId};
  std::int16_t changed = 0;
  // Only key presses are sent. The edit inserts a key's text on the press.
  auto type = [](QLineEdit* e, Qt::Key key, const QString& t) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, t);
    QApplication::sendEvent(e, &press);
  };
  driver->onShown = [&](const DialogShown& d) {
    QLineEdit* e = edit(d, "c1037");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text(), "ABCDEFGHI");
    button(d, "c1")->click();
  };
  fn("FB13_CallParaDisplayDlg")(text, aux, vec, nullptr, nullptr, &changed);
  EXPECT_EQ(changed, 1);
  // The caller's nine characters come back uncut, and aux[1] keeps its 1.
  EXPECT_STREQ(text, "ABCDEFGHI");
  EXPECT_EQ(aux[1], 1);

  driver->onShown = [&](const DialogShown& d) {
    QLineEdit* e = edit(d, "c1037");
    ASSERT_TRUE(e);
    e->setFocus();
    e->end(false);
    type(e, Qt::Key_J, "J");
    EXPECT_EQ(e->text(), "ABCDEFGHI");  // nothing typed past the text it holds
    // Four backspaces take "ABCDEFGHI" down to "ABCDE". After that X fits as the sixth character
    // and Y is refused.
    for (int i = 0; i < 4; ++i) type(e, Qt::Key_Backspace, QString());
    EXPECT_EQ(e->text(), "ABCDE");
    type(e, Qt::Key_X, "X");
    type(e, Qt::Key_Y, "Y");
    EXPECT_EQ(e->text(), "ABCDEX");     // six typed characters at most
    button(d, "c1")->click();
  };
  fn("FB13_CallParaDisplayDlg")(text, aux, vec, nullptr, nullptr, &changed);
  EXPECT_STREQ(text, "ABCDEX");
}

TEST_F(Dialogs, MessageColourButtons) {
  char text[18] = "Hello";
  std::int16_t aux[1] = {113};
  double vec[1] = {ownerId};
  std::int16_t changed = 0;
  driver->onShown = [](const DialogShown& d) {
    EXPECT_EQ(d.resourceId, 193);
    // aux[0] = 113 checks c1103, labelled "Lightcyan". Clicking c1094 and then OK writes 102.
    EXPECT_TRUE(button(d, "c1103")->isChecked());
    EXPECT_EQ(button(d, "c1103")->text(), "Lightcyan");
    button(d, "c1094")->click();  // Red
    button(d, "c1")->click();
  };
  fn("FB14_CallParaMessageDlg")(text, aux, vec, nullptr, nullptr, &changed);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(aux[0], 102);
  // 99: nothing selected, OK writes 100.
  aux[0] = 99;
  driver->onShown = [](const DialogShown& d) {
    // The 14 colour buttons c1092 to c1105: with 99 none of them is checked.
    for (int id = 1092; id <= 1105; ++id)
      EXPECT_FALSE(button(d, QStringLiteral("c%1").arg(id).toLatin1().constData())->isChecked());
    button(d, "c1")->click();
  };
  fn("FB14_CallParaMessageDlg")(text, aux, vec, nullptr, nullptr, &changed);
  EXPECT_EQ(aux[0], 100);
  EXPECT_STREQ(text, "Hello");
}

// The message text takes 17 bytes of UTF-8, what the block's text holds: a
// typed "Ü" counts two, and the edit shows what is stored.
TEST_F(Dialogs, MessageTextTakesNoMoreBytesThanTheBlockHolds) {
  char text[18] = "";
  std::int16_t aux[1] = {100};
  double vec[1] = {ownerId};
  std::int16_t changed = 0;
  QString shown;
  driver->onShown = [&](const DialogShown& d) {
    QLineEdit* e = edit(d, "c1091");
    // The text is sent one character at a time as key presses, so the edit's limit acts on each
    // one. The stored text is 17 bytes: 1 + 2 for the two-byte letter + 14.
    for (QChar k : QString::fromUtf8("T\xC3\x9Cr auf, bitte warten")) {
      // Key code 0 with the character as text: the edit inserts the text.
      QKeyEvent ev(QEvent::KeyPress, 0, Qt::NoModifier, QString(k));
      QApplication::sendEvent(e, &ev);
    }
    shown = e->text();
    button(d, "c1")->click();
  };
  fn("FB14_CallParaMessageDlg")(text, aux, vec, nullptr, nullptr, &changed);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(shown, QString::fromUtf8("T\xC3\x9Cr auf, bitte w"));
  EXPECT_STREQ(text, "T\xC3\x9Cr auf, bitte w");
}

TEST_F(Dialogs, TerminalTakesASixteenBitValue) {
  std::int16_t aux[2] = {7, 12};
  double vec[1] = {ownerId};
  std::int16_t changed = 0;
  driver->onShown = [](const DialogShown& d) {
    EXPECT_EQ(d.resourceId, 209);
    // aux[1] = 12 is shown in the field. "-0012" is read as -12 and aux[0] keeps its 7.
    EXPECT_EQ(static_cast<QWidget*>(d.widget)->findChild<QLabel*>("c1094")->text(), "Parameter EA:");
    EXPECT_EQ(edit(d, "c1093")->text(), "12");
    edit(d, "c1093")->setText("-0012");
    button(d, "c1")->click();
  };
  fn("FB15_CallTermParaDlg")(nullptr, aux, vec, nullptr, nullptr, &changed);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(aux[0], 7);
  EXPECT_EQ(aux[1], -12);
}

// A value the parameter cannot hold (one past 16 bits would wrap to another:
// 70000 to 4464) or no whole number is refused with a word why and the
// dialog stays open; the number typed then is taken.
TEST_F(Dialogs, TerminalRefusesAValueItCannotHoldAndSaysWhy) {
  // "70000" wraps to 4464, and "32768" and "-32769" lie just past either end of 16 bits. The rest
  // are no whole number. fbd_ParseShort reads "  -12x" as -12, but here text after the digits
  // ("5x") refuses the value.
  for (const char* typed : {"70000", "32768", "-32769", "abc", "", "5x", "1.5", "+-5"}) {
    SCOPED_TRACE(typed);
    sink->clear();
    std::int16_t aux[2] = {1, 12};
    double vec[1] = {ownerId};
    std::int16_t changed = 0;
    static std::string text;
    text = typed;
    static int refusals;
    refusals = 0;
    driver->onShown = [this](const DialogShown& d) {
      edit(d, "c1093")->setText(QString::fromStdString(text));
      button(d, "c1")->click();
      refusals = int(sink->shown().size());
      EXPECT_TRUE(static_cast<QWidget*>(d.widget)->isVisible()) << "the dialog stays open";
      // -32768, the lowest 16-bit value, is taken, which shows the range check includes that end.
      edit(d, "c1093")->setText("-32768");
      button(d, "c1")->click();
    };
    fn("FB15_CallTermParaDlg")(nullptr, aux, vec, nullptr, nullptr, &changed);
    EXPECT_EQ(refusals, 1);
    ASSERT_FALSE(sink->shown().empty());
    EXPECT_EQ(sink->shown()[0].text, "Parameter error!   Invalid parameter values.");
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(aux[0], 1);
    EXPECT_EQ(aux[1], -32768);
  }
}

TEST_F(Dialogs, OutputClampsAndSwitchesDevice) {
  std::int16_t aux[3] = {9, 5, 0};
  double vec[1] = {ownerId};
  std::int16_t changed = 0;
  driver->onShown = [](const DialogShown& d) {
    EXPECT_EQ(d.resourceId, 133);
    auto* w = static_cast<QWidget*>(d.widget);
    // aux[0] = 9 is shown as M8 and device 5 as "Electromagnet". Action 0 checks c1063 and c1065
    // is hidden. OK writes 8, 2, 2.
    EXPECT_EQ(w->findChild<QComboBox*>("c1060")->currentText(), "M8");
    EXPECT_EQ(w->findChild<QComboBox*>("c1061")->currentText(), "Electromagnet");
    EXPECT_TRUE(button(d, "c1063")->isChecked());
    EXPECT_TRUE(button(d, "c1065")->isHidden());
    button(d, "c1")->click();
  };
  fn("FB06_CallParaMOutputDlg")(nullptr, aux, vec, nullptr, nullptr, &changed);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(aux[0], 8);
  EXPECT_EQ(aux[1], 2);
  EXPECT_EQ(aux[2], 2);
  // Motor "off" switched to lamp: "off" on the second button, action 3.
  std::int16_t m[3] = {1, 0, 3};
  driver->onShown = [](const DialogShown& d) {
    auto* devices = static_cast<QWidget*>(d.widget)->findChild<QComboBox*>("c1061");
    EXPECT_TRUE(button(d, "c1065")->isChecked());
    // The entry with data 1 is chosen. Action 3, on c1065 for the first device, moves to c1064 and
    // keeps its number.
    devices->setCurrentIndex(devices->findData(1));
    EXPECT_TRUE(button(d, "c1064")->isChecked());
    button(d, "c1")->click();
  };
  fn("FB06_CallParaMOutputDlg")(nullptr, m, vec, nullptr, nullptr, &changed);
  EXPECT_EQ(m[1], 1);
  EXPECT_EQ(m[2], 3);
}

TEST_F(Dialogs, InputTypesFollowTheInput) {
  std::int16_t aux[3] = {20, 0, 1};
  double vec[1] = {ownerId};
  std::int16_t changed = 0;
  driver->onShown = [](const DialogShown& d) {
    EXPECT_EQ(d.resourceId, 166);
    auto* w = static_cast<QWidget*>(d.widget);
    auto* inputs = w->findChild<QComboBox*>("c1077");
    auto* types = w->findChild<QComboBox*>("c1061");
    // The input list has the 42 entries of inputList. Input 20 offers only "Terminal input", and
    // OK writes type 5.
    EXPECT_EQ(inputs->count(), 42);
    EXPECT_EQ(inputs->currentText(), "E20");
    EXPECT_EQ(types->count(), 1);
    EXPECT_EQ(types->currentText(), "Terminal input");
    EXPECT_TRUE(w->findChild<QRadioButton*>("c1078")->isChecked());
    button(d, "c1")->click();
  };
  fn("FB10_CallParaBInputDlg")(nullptr, aux, vec, nullptr, nullptr, &changed);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(aux[0], 20);
  EXPECT_EQ(aux[1], 5);
  EXPECT_EQ(aux[2], 1);
  driver->onShown = [](const DialogShown& d) {
    auto* w = static_cast<QWidget*>(d.widget);
    auto* inputs = w->findChild<QComboBox*>("c1077");
    // Choosing input 3 changes the type list to "Pushbutton", and OK writes type 0.
    inputs->setCurrentIndex(inputs->findData(3));
    EXPECT_EQ(w->findChild<QComboBox*>("c1061")->currentText(), "Pushbutton");
    button(d, "c1")->click();
  };
  fn("FB10_CallParaBInputDlg")(nullptr, aux, vec, nullptr, nullptr, &changed);
  EXPECT_EQ(aux[0], 3);
  EXPECT_EQ(aux[1], 0);
}

TEST_F(Dialogs, EdgeWithoutAux) {
  double vec[1] = {ownerId};
  std::int16_t changed = 0;
  driver->onShown = [](const DialogShown& d) {
    EXPECT_EQ(d.resourceId, 184);
    // With null aux the dialog opens on E1 with c1081 checked. OK still sets changed.
    EXPECT_EQ(static_cast<QWidget*>(d.widget)->findChild<QComboBox*>("c1077")->currentText(), "E1");
    EXPECT_TRUE(button(d, "c1081")->isChecked());
    button(d, "c1")->click();
  };
  fn("FB11_CallParaBEdgeDlg")(nullptr, nullptr, vec, nullptr, nullptr, &changed);
  EXPECT_EQ(changed, 1);
}

TEST_F(Dialogs, PositionStandardCounter) {
  char text[20] = {};
  std::int16_t aux[5] = {5, 1, 1, 0, 0};
  double vec[4] = {ownerId};
  std::int16_t changed = 0;
  driver->onShown = [](const DialogShown& d) {
    EXPECT_EQ(d.resourceId, 189);
    auto* w = static_cast<QWidget*>(d.widget);
    auto* counter = edit(d, "c1086");
    // aux[0] = 5 shows counter Z5, read-only. OK writes Z5 to text, the result to text + 10, and
    // the handle of Z5: class 9, index 5.
    EXPECT_EQ(counter->text(), "Z5");
    EXPECT_FALSE(counter->isEnabled());
    edit(d, "c1088")->setText("25");
    button(d, "c1")->click();
    (void)w;
  };
  fn("FB12_CallParaPositionDlg")(text, aux, vec, nullptr, nullptr, &changed);
  EXPECT_EQ(changed, 1);
  EXPECT_STREQ(text, "Z5");
  EXPECT_STREQ(text + 10, "25");
  EXPECT_EQ(vec[1], 9);
  EXPECT_EQ(vec[2], 5);
  EXPECT_EQ(aux[2], 1);
  EXPECT_EQ(aux[3], 0);
  EXPECT_EQ(aux[1], 1);
  // E20: the check box hides and clears, the counter shows "VAR?".
  driver->onShown = [](const DialogShown& d) {
    auto* w = static_cast<QWidget*>(d.widget);
    auto* inputs = w->findChild<QComboBox*>("c1077");
    inputs->setCurrentIndex(inputs->findData(20));
    auto* box = w->findChild<QCheckBox*>("c1087");
    EXPECT_TRUE(box->isHidden());
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(edit(d, "c1086")->text(), "VAR?");
    // "ez" does not read as an operand, so it comes back as "VAR?". Clicking c1084 writes aux[4] =
    // 1.
    edit(d, "c1088")->setText("ez");
    button(d, "c1084")->click();
    button(d, "c1")->click();
  };
  fn("FB12_CallParaPositionDlg")(text, aux, vec, nullptr, nullptr, &changed);
  EXPECT_EQ(aux[1], 12);
  EXPECT_EQ(aux[4], 1);
  EXPECT_EQ(aux[2], 0);
  EXPECT_STREQ(text + 10, "VAR?");
}

// A number past 16 bits in the display's value or the position's result
// would be stored wrapped to another (70000 as 4464): OK refuses it with a
// word why and the dialog stays open; the number typed then is taken.
TEST_F(Dialogs, DisplayAndPositionRefuseANumberPastSixteenBits) {
  struct Case {
    const char* exportName;
    const char* field;
    const char* typed;
  };
  // Numbers just past 16 bits, and 40000 for the position result. -32768 is then taken in each
  // case.
  const Case cases[] = {{"FB13_CallParaDisplayDlg", "c1037", "70000"},
                        {"FB13_CallParaDisplayDlg", "c1037", "-32769"},
                        {"FB12_CallParaPositionDlg", "c1088", "40000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.exportName) + " " + c.typed);
    sink->clear();
    char text[24] = {};
    std::int16_t aux[5] = {1, 1, 0, 0, 0};
    double vec[4] = {ownerId};
    std::int16_t changed = 0;
    static int refusals;
    refusals = 0;
    driver->onShown = [&](const DialogShown& d) {
      edit(d, c.field)->setText(c.typed);
      button(d, "c1")->click();
      refusals = int(sink->shown().size());
      EXPECT_TRUE(static_cast<QWidget*>(d.widget)->isVisible()) << "the dialog stays open";
      edit(d, c.field)->setText("-32768");
      button(d, "c1")->click();
    };
    fn(c.exportName)(text, aux, vec, nullptr, nullptr, &changed);
    EXPECT_EQ(refusals, 1);
    ASSERT_FALSE(sink->shown().empty());
    EXPECT_EQ(sink->shown()[0].text, "Parameter error!   Invalid parameter values.");
    EXPECT_EQ(changed, 1);
    // The display keeps its value at the start of text and as a number in aux[2], while the
    // position keeps its result at text + 10.
    if (std::string(c.exportName) == "FB13_CallParaDisplayDlg") {
      EXPECT_STREQ(text, "-32768");
      EXPECT_EQ(aux[1], 1);
      EXPECT_EQ(aux[2], -32768);
    } else {
      EXPECT_STREQ(text + 10, "-32768");
    }
  }
}

TEST_F(Dialogs, BeepFrequencyNotesCarryOverAndTest) {
  auto tone = std::make_shared<plat::io::RecordingTone>();
  auto prev = plat::io::setToneOut(tone);
  std::int16_t aux[2] = {5, 440};
  // 440 Hz and 0.29 s. The duration slider counts hundredths, so 0.29 puts it at 29.
  double vec[2] = {ownerId, 0.29};
  std::int16_t changed = 0;
  driver->onShown = [](const DialogShown& d) {
    auto* w = static_cast<QWidget*>(d.widget);
    EXPECT_EQ(d.resourceId, 163);
    EXPECT_EQ(w->windowTitle(), "Beep");
    auto* tabs = w->findChild<QTabBar*>("c1095");
    auto* freq = w->findChild<QSlider*>("c1069");
    auto* octave = w->findChild<QComboBox*>("c1099");
    auto* note = w->findChild<QComboBox*>("c1100");
    EXPECT_EQ(freq->value(), 440);
    EXPECT_EQ(w->findChild<QSlider*>("c1070")->value(), 29);
    EXPECT_EQ(w->findChild<QLabel*>("c1071")->text(), "440 Hz");
    EXPECT_EQ(w->findChild<QLabel*>("c1072")->text(), "0.29 s");
    EXPECT_TRUE(octave->isHidden());
    // The notes tab hides the frequency slider and shows the nearest note, octave 3 "a#".
    // Switching back sets the slider to 465 Hz.
    tabs->setCurrentIndex(1);
    EXPECT_TRUE(freq->isHidden());
    EXPECT_EQ(octave->currentText(), "3");
    EXPECT_EQ(note->currentText(), "a#");
    tabs->setCurrentIndex(0);
    EXPECT_EQ(freq->value(), 465);
    w->findChild<QSlider*>("c1070")->setValue(1);
    freq->setValue(50);
    EXPECT_EQ(w->findChild<QLabel*>("c1072")->text(), "0.01 s");
    // The duration slider's 1 is 0.01 s, so Test plays 50 Hz for 10 ms. The event's first field is
    // false, unlike the beep recorded for the over-long formula.
    button(d, "c3")->click();  // Test: 50 Hz for 10 ms
    w->findChild<QSlider*>("c1070")->setValue(29);
    tabs->setCurrentIndex(1);
    octave->setCurrentIndex(octave->findText("4"));
    note->setCurrentIndex(note->findText("g"));
    // OK from the notes tab with octave 4 "g" writes 781 Hz and aux[0] = 0. The duration was set
    // back to 29, so 0.29 s is stored.
    button(d, "c1")->click();
  };
  fn("FB07_CallParaSigBeepDlg")(nullptr, aux, vec, nullptr, nullptr, &changed);
  plat::io::setToneOut(prev);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(aux[0], 0);
  EXPECT_EQ(aux[1], 781);
  EXPECT_DOUBLE_EQ(vec[1], 0.29);
  ASSERT_EQ(tone->events().size(), 1u);
  EXPECT_EQ(tone->events()[0], (plat::io::ToneEvent{false, 50, 10, 0}));
}

// Without aux the dialog opens on the lowest frequency and the caller's
// duration; the value labels say what the sliders hold (and what OK writes),
// not the template's sample texts.
TEST_F(Dialogs, BeepWithoutAuxShowsTheSlidersValuesAndWritesOnlyTheDuration) {
  struct Case { double seconds; int position; double stored; const char* shown; };
  // 7 s puts the slider at its top, 500, and stores 5.00 s. NaN and minus infinity put it at 1,
  // which is 0.01 s.
  const Case cases[] = {{7, 500, 5.0, "5.00 s"}, {0.29, 29, 0.29, "0.29 s"}, {std::nan(""), 1, 0.01, "0.01 s"},
                        {-HUGE_VAL, 1, 0.01, "0.01 s"}};
  for (const Case& c : cases) {
    double vec[2] = {ownerId, c.seconds};
    std::int16_t changed = 0;
    driver->onShown = [&](const DialogShown& d) {
      auto* w = static_cast<QWidget*>(d.widget);
      EXPECT_EQ(w->findChild<QSlider*>("c1070")->value(), c.position);
      EXPECT_EQ(w->findChild<QSlider*>("c1069")->value(), 50);
      EXPECT_EQ(w->findChild<QLabel*>("c1071")->text(), "50 Hz");
      EXPECT_EQ(w->findChild<QLabel*>("c1072")->text(), c.shown);
      button(d, "c1")->click();
    };
    fn("FB07_CallParaSigBeepDlg")(nullptr, nullptr, vec, nullptr, nullptr, &changed);
    EXPECT_EQ(changed, 1);
    EXPECT_DOUBLE_EQ(vec[1], c.stored) << c.seconds;
  }
}

TEST_F(Dialogs, DevicePicturesAndStatePictogramsFollowTheDevice) {
  std::int16_t aux[3] = {1, 0, 0};
  double vec[1] = {ownerId};
  std::int16_t changed = 0;
  driver->onShown = [](const DialogShown& d) {
    auto* w = static_cast<QWidget*>(d.widget);
    auto* frame = w->findChild<QWidget*>("c1062");
    ASSERT_TRUE(frame);
    auto ink = [](const QImage& img) {
      int n = 0;
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) != qRgb(255, 255, 255);
      return n;
    };
    QImage motor = frame->grab().toImage();
    EXPECT_GT(ink(motor), 500);
    EXPECT_FALSE(button(d, "c1063")->icon().isNull());
    // Each state button, a pictogram without text, is named by the label
    // under it, also after the device type changed that label.
    auto namedByLabels = [&] {
      for (int i = 0; i < 3; ++i) {
        auto* label = w->findChild<QLabel*>(QStringLiteral("c%1").arg(1068 + i));
        ASSERT_TRUE(label);
        if (label->isHidden()) continue;
        EXPECT_FALSE(label->text().isEmpty()) << i;
        EXPECT_EQ(button(d, ("c" + std::to_string(1063 + i)).c_str())->accessibleName(), label->text()) << i;
      }
    };
    namedByLabels();
    auto* devices = w->findChild<QComboBox*>("c1061");
    devices->setCurrentIndex(devices->findData(1));
    // The entry with data 1 changes the picture and hides c1065. The labels c1068 to c1070 must
    // still name the buttons c1063 to c1065.
    EXPECT_NE(frame->grab().toImage(), motor);
    EXPECT_TRUE(button(d, "c1065")->isHidden());
    namedByLabels();
    button(d, "c2")->click();
  };
  fn("FB06_CallParaMOutputDlg")(nullptr, aux, vec, nullptr, nullptr, &changed);
  EXPECT_EQ(changed, 0);
}

TEST_F(Dialogs, OnMessagePostsToTheOwner) {
  dlgtest::Receiver r;
  // The receiver is registered as the owner. aux[0] = -3 must arrive as lParam of one message
  // numbered 0x400 + 200.
  double vec[1] = {double(kit::registerOwner(&r))};
  std::int16_t aux[1] = {-3};
  fn("FB05_CallOnMessage")(nullptr, aux, vec, nullptr, nullptr, nullptr);
  // Delivers the posted message before the check.
  QApplication::processEvents();
  ASSERT_EQ(r.got.size(), 1u);
  EXPECT_EQ(r.got[0].msg, 0x400u + 200u);
  EXPECT_EQ(r.got[0].lParam, -3);
}

TEST(Language, MissingResourceLibraryShowsBoxAndTestLanguageReplacesCaption) {
  app();
  auto sink = std::make_shared<ScriptedSink>();
  ScopedSink scope(sink);
  Program p("lang");
  // There is no resource library under FRENCH: one box of the library's own says so, and the load
  // still succeeds.
  p.writeObel(3);  // FRENCH: no resource library
  plat::lib::Handle h = p.load();
  ASSERT_TRUE(h);
  auto boxes = ownBoxes(*sink);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Error!   Resource library for the selected language cannot be loaded.\nInternal "
                           "English resources will be used.");
  EXPECT_EQ(boxes[0].style, kRefuseStyle);
  plat::lib::unload(h);

  // The same directory reloaded with the test's GERMAN library. The caption must come from that
  // library, and vec[0] = 0 gives no owner.
  p.writeObel(1);  // GERMAN: the test language
  h = p.load();
  ASSERT_TRUE(h);
  auto driver = std::make_shared<Driver>();
  QString caption;
  driver->onShown = [&](const DialogShown& d) {
    caption = static_cast<QWidget*>(d.widget)->windowTitle();
    static_cast<QWidget*>(d.widget)->findChild<QPushButton*>("c2")->click();
  };
  setDialogObserver(driver);
  char text[70] = {};
  double vec[12] = {0};
  std::int16_t changed = 0;
  plat::lib::symbolAs<FbDialogCallFn>(h, "FB01_CallParaAssignDlg")(text, nullptr, vec, nullptr, nullptr, &changed);
  setDialogObserver(nullptr);
  EXPECT_EQ(caption, "Zuweisung");
  plat::lib::unload(h);
}

TEST(Help, F1ShowsTheKeyWordFirst) {
  app();
  auto sink = std::make_shared<ScriptedSink>();
  ScopedSink scope(sink);
  Program p("help");
  // helpnumber=1 is written into [SYSTEM] of OBEL.INI for this load.
  p.writeObel(2, true);
  plat::lib::Handle h = p.load();
  ASSERT_TRUE(h);
  auto driver = std::make_shared<Driver>();
  driver->onShown = [](const DialogShown& d) {
    auto* w = static_cast<QWidget*>(d.widget);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(w, &f1);
    w->findChild<QPushButton*>("c2")->click();
  };
  setDialogObserver(driver);
  char text[70] = {};
  double vec[12] = {0};
  std::int16_t changed = 0;
  // Cleared after the load, so the search below sees only the boxes of the call.
  sink->clear();
  plat::lib::symbolAs<FbDialogCallFn>(h, "FB01_CallParaAssignDlg")(text, nullptr, vec, nullptr, nullptr, &changed);
  setDialogObserver(nullptr);
  bool found = false;
  for (auto& b : sink->shown())
    if (b.text == "Help key word: Function block: ASSIGNV3" && b.caption == "Zerlo") found = true;
  EXPECT_TRUE(found);
  plat::lib::unload(h);
}

namespace {
// The program's sink in short: real boxes, F1 in a box taken by an
// application-wide filter for the frame's context help, help requests kept.
struct BoxSink : kit::QtSink {
  // Counts F1 presses caught in a box by the filter below, which stands for the frame's context
  // help.
  int frameHelp = 0;
  std::vector<HelpRequest> helps;
  bool help(const HelpRequest& r) override {
    helps.push_back(r);
    return true;
  }
  int messageBox(const std::string& text, const std::string& caption, unsigned style) override {
    // Takes an F1 press on any widget whose window is a QMessageBox, counts it and swallows it;
    // every other event passes on.
    struct FrameKey : QObject {
      int& n;
      explicit FrameKey(int& count) : n(count) {}
      bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_F1 || !o->isWidgetType() ||
            !qobject_cast<QMessageBox*>(static_cast<QWidget*>(o)->window()))
          return false;
        ++n;
        return true;
      }
    } key(frameHelp);
    // Installed only while the real box is shown. It is removed before returning because key lives
    // on this stack frame.
    qApp->installEventFilter(&key);
    const int answer = kit::QtSink::messageBox(text, caption, style);
    qApp->removeEventFilter(&key);
    return answer;
  }
};
} // namespace

// F1 in the box of a refused formula ("(Help: Press F1)") is the dialog's F1:
// the block's page opens, as F1 in the dialog itself opens it; the frame's
// context help is not asked.
TEST_F(Dialogs, F1InTheRefusalBoxOpensTheBlocksHelp) {
  auto boxes = std::make_shared<BoxSink>();
  // Real boxes for this test instead of the fixture's scripted ones, so the refusal box needs keys
  // to close.
  ScopedSink real(boxes);
  char text[70] = {};
  std::strcpy(text, "VAR1");
  std::strcpy(text + 10, "3");
  double vec[12] = {ownerId};
  std::int16_t changed = 0;
  std::string boxText;
  driver->onShown = [&](const DialogShown& d) {
    // Dialogs of other libraries are passed by.
    if (d.library != "ZRLFBDLG") return;
    edit(d, "c1036")->setText("2*(");
    // Queued before the OK click, so it runs inside the refusal box's own loop. It sends F1 to the
    // box and then Escape to close it.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      boxText = box->text().toStdString();
      QWidget* at = box->focusWidget() ? box->focusWidget() : box;
      QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
      QApplication::sendEvent(at, &f1);
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(at, &esc);
    });
    // OK blocks in the refusal box until the timer's Escape closes it. Cancel then ends the
    // dialog.
    button(d, "c1")->click();
    button(d, "c2")->click();
  };
  fn("FB01_CallParaAssignDlg")(text, nullptr, vec, nullptr, nullptr, &changed);
  EXPECT_NE(boxText.find("(Help: Press F1)"), std::string::npos) << boxText;
  // F1 in the box must not reach the frame's filter, and it must raise exactly one help request by
  // the block's key word.
  EXPECT_EQ(boxes->frameHelp, 0);
  ASSERT_EQ(boxes->helps.size(), 1u);
  EXPECT_TRUE(boxes->helps[0].byKeyword);
  EXPECT_EQ(boxes->helps[0].keyword, "Function block: ASSIGNV3");
  EXPECT_EQ(changed, 0);
}
