// The modal dialogs of stockwin.so driven offscreen through the dialog
// observer: subprogram names, connector and text insertion, about box.
#include "stockwin/stockwin.h"

#include "dialogkit/qtkit.h"
#include "platform/library.h"
#include "platform/uisink.h"
#include "sw_dialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>

#include <gtest/gtest.h>

#include "name_list.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>

using namespace plat::ui;
using namespace swtest;

// The names list holds a null entry between two names; the dialog skips it, sorts the rest and
// shows two rows, while each refused name leaves the dialog open and adds one error text.
TEST_F(Dialogs, SelectMacroRefusesInvalidNamesAndAnswersUpperCase) {
  List names({"PUMP", nullptr, "MOTOR"});
  // The 15 bytes give room for 14 characters and a terminator; "OLD" must not preselect anything,
  // because the call empties the buffer before the dialog opens.
  char answer[15] = "OLD";
  driver_->onDialog = [&](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Subprogram");
    auto* list = child<QListWidget>(d, 1081);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "MOTOR");  // sorted
    EXPECT_EQ(list->currentItem(), nullptr);    // the emptied buffer preselects nothing
    EXPECT_FALSE(okEnabled(d));
    auto* edit = child<QLineEdit>(d, 1080);
    // After sorting, row 1 is PUMP, and choosing a row copies its name into the edit.
    list->setCurrentRow(1);
    EXPECT_EQ(edit->text(), "PUMP");
    // Each of the three names is refused in turn, so the error text appears three times in the
    // expected list below.
    for (const char* bad : {"a b", "&x", "$y"}) {
      type(edit, bad);
      click(d, 1);
      EXPECT_TRUE(d->isVisible()) << bad;
    }
    // F1 is answered both as a shown text and as one help request with context 3.
    key(d, Qt::Key_F1);
    // 24 lower-case characters are typed; the edit upper-cases them and keeps only 14, the
    // buffer's 15 bytes less the terminator.
    type(edit, "new_one_with_a_long_name");
    EXPECT_EQ(edit->text(), "NEW_ONE_WITH_A");
    click(d, 1);
  };
  // The call blocks while the dialog runs; onDialog acts on it while it is shown, and OK makes the
  // call return 1.
  EXPECT_EQ(fn<SW07_CallSelectMacroDlgFn>(h_, "SW07_CallSelectMacroDlg")(ownerId_, &names.head, answer), 1);
  EXPECT_STREQ(answer, "NEW_ONE_WITH_A");
  EXPECT_EQ(texts(), (std::vector<std::string>{"Error!   Invalid subprogram name.", "Error!   Invalid subprogram name.",
                                               "Error!   Invalid subprogram name.", "Help context: 3"}));
  // The help request goes by context number, not by keyword.
  ASSERT_EQ(sink_->helps().size(), 1u);
  EXPECT_EQ(sink_->helps()[0].context, 3u);
  EXPECT_FALSE(sink_->helps()[0].byKeyword);
}

TEST_F(Dialogs, SelectMacroDoubleClickAndCancel) {
  List names({"PUMP"});
  char answer[15] = "X";
  driver_->onDialog = [&](QDialog* d) {
    auto* list = child<QListWidget>(d, 1081);
    // A double-click on a row ends the dialog like OK and writes that row's name.
    emit list->itemDoubleClicked(list->item(0));
  };
  EXPECT_EQ(fn<SW07_CallSelectMacroDlgFn>(h_, "SW07_CallSelectMacroDlg")(ownerId_, &names.head, answer), 1);
  EXPECT_STREQ(answer, "PUMP");
  driver_->onDialog = [&](QDialog* d) {
    type(child<QLineEdit>(d, 1080), "ABC");
    click(d, 2);
  };
  // A null list still opens the dialog; Cancel returns 2.
  EXPECT_EQ(fn<SW07_CallSelectMacroDlgFn>(h_, "SW07_CallSelectMacroDlg")(ownerId_, nullptr, answer), 2);
  EXPECT_STREQ(answer, "");  // emptied at the start
  driver_->onDialog = [&](QDialog* d) {
    type(child<QLineEdit>(d, 1080), "ABC");
    click(d, 1);
  };
  // A null answer buffer does not stop OK: the call still returns 1, with nowhere to write.
  EXPECT_EQ(fn<SW07_CallSelectMacroDlgFn>(h_, "SW07_CallSelectMacroDlg")(ownerId_, nullptr, nullptr), 1);
}

TEST_F(Dialogs, CopyMacroPreselectsAndRefusesExistingNames) {
  List names({"PUMP", "MOTOR"});
  // The lower-case, partial source "mo" must still preselect MOTOR; dest holds 20 characters, more
  // than the 14 the name edit takes.
  char source[15] = "mo", dest[21] = "ABCDEFGHIJKLMNOPQRST";
  driver_->onDialog = [&](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Copy Subprogram");
    EXPECT_EQ(child<QComboBox>(d, 1084)->currentText(), "MOTOR");
    auto* edit = child<QLineEdit>(d, 1083);
    // Only the first 14 of dest's 20 characters reach the edit.
    EXPECT_EQ(edit->text(), "ABCDEFGHIJKLMN");
    // "pump" upper-cases to PUMP, which the list already holds, so the clash message appears and
    // the dialog stays open.
    type(edit, "pump");
    click(d, 1);
    EXPECT_TRUE(d->isVisible());
    type(edit, "a b");
    click(d, 1);
    EXPECT_TRUE(d->isVisible());
    // An empty name disables OK instead of showing an error, which is why only two messages are
    // expected.
    type(edit, "");
    EXPECT_FALSE(okEnabled(d));
    type(edit, "pump2");
    click(d, 1);
  };
  // OK writes the full name chosen in the combo box into source and the upper-cased new name into
  // dest.
  EXPECT_EQ(fn<SW08_CallCopyMacroDlgFn>(h_, "SW08_CallCopyMacroDlg")(ownerId_, &names.head, source, dest), 1);
  EXPECT_STREQ(source, "MOTOR");
  EXPECT_STREQ(dest, "PUMP2");
  EXPECT_EQ(texts(), (std::vector<std::string>{"Error!   A subprogram with the specified name is already available.",
                                               "Error!   Invalid subprogram name."}));
}

TEST_F(Dialogs, RenameAndEmptyLists) {
  List names({"PUMP", "MOTOR"});
  // Both buffers start empty, so no name matches and the combo box falls back to its first sorted
  // row.
  char oldName[15] = "", newName[15] = "";
  driver_->onDialog = [&](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Rename Subprogram");
    EXPECT_EQ(child<QComboBox>(d, 1084)->currentText(), "MOTOR");  // the first entry
    type(child<QLineEdit>(d, 1083), "drive");
    key(d, Qt::Key_F1);
    click(d, 1);
  };
  EXPECT_EQ(fn<SW10_CallRenameMacroDlgFn>(h_, "SW10_CallRenameMacroDlg")(ownerId_, &names.head, oldName, newName), 1);
  EXPECT_STREQ(oldName, "MOTOR");
  EXPECT_STREQ(newName, "DRIVE");
  EXPECT_EQ(texts(), std::vector<std::string>{"Help context: 77"});
  // A null head stands for an empty list of subprograms.
  NameNode* none = nullptr;
  driver_->onDialog = [&](QDialog* d) {
    type(child<QLineEdit>(d, 1083), "X");
    // With no old name to choose, OK stays disabled even though "X" is a valid new name.
    EXPECT_FALSE(okEnabled(d));
    click(d, 2);
  };
  EXPECT_EQ(fn<SW10_CallRenameMacroDlgFn>(h_, "SW10_CallRenameMacroDlg")(ownerId_, &none, oldName, newName), 2);
  // Cancel leaves oldName as the previous call wrote it.
  EXPECT_STREQ(oldName, "MOTOR");
}

// A name refused with 509 or 510 and then Cancel: both buffers keep what the
// caller put in (they are written only when the dialog ends with OK).
// Copy and Rename as the user meets them: the window is wide enough for its
// caption (the caption in bold and room for the title bar's symbol and
// buttons), and the keys typed at once, without clicking anywhere, go into
// the new name, not into the list of subprograms; Enter then ends with OK.
TEST_F(Dialogs, CopyAndRenameOpenWideEnoughForTheirCaptionAndTakeTypedKeysAsTheNewName) {
  using Call = int (*)(SwWindow, NameNode**, char*, char*);
  // Copy and Rename share one signature, so both exports run the same script under one trace.
  for (const char* exportName : {"SW08_CallCopyMacroDlg", "SW10_CallRenameMacroDlg"}) {
    SCOPED_TRACE(exportName);
    List names({"PUMP", "MOTOR", "NEON"});
    // "pump" must preselect PUMP, and the list's own spelling is what gets written back into
    // first.
    char first[15] = "pump", second[15] = "PROPOSAL";
    driver_->onDialog = [&](QDialog* d) {
      QFont bold = d->font();
      bold.setBold(true);
      // The caption's advance in bold plus 100 pixels must fit, leaving room for the title bar's
      // symbol and buttons.
      EXPECT_GE(d->width(), QFontMetrics(bold).horizontalAdvance(d->windowTitle()) + 100)
          << d->windowTitle().toStdString() << " in " << d->width() << " pixels";
      // The keys go straight to the widget that has focus when the dialog opens, so no click moves
      // the focus first.
      QWidget* typedInto = d->focusWidget();
      ASSERT_TRUE(typedInto);
      for (char c : std::string("new1")) {
        // A key press with key code 0 that carries only its text, the way a typed character
        // arrives.
        QKeyEvent ev(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
        QCoreApplication::sendEvent(typedInto, &ev);
      }
      // If the combo box had the focus, its keyboard search would jump on "n" to NEON; PUMP
      // staying selected shows the keys went elsewhere.
      EXPECT_EQ(child<QComboBox>(d, 1084)->currentText(), "PUMP") << "the typed keys chose in the list";
      // The edit ends with exactly the typed and upper-cased keys, so the proposal does not stay
      // in front of them.
      EXPECT_EQ(child<QLineEdit>(d, 1083)->text(), "NEW1");
      // Return on the focused edit triggers the default button, OK.
      key(d->focusWidget(), Qt::Key_Return);
    };
    EXPECT_EQ(fn<Call>(h_, exportName)(ownerId_, &names.head, first, second), 1);
    EXPECT_STREQ(first, "PUMP");
    EXPECT_STREQ(second, "NEW1");
  }
}

TEST_F(Dialogs, CopyAndRenameWriteNothingBeforeOk) {
  using Call = int (*)(SwWindow, NameNode**, char*, char*);
  struct Case {
    const char* exportName;
    const char* typed;
    const char* message;
  };
  // For each export, one name that clashes with an existing entry and one that is invalid.
  const Case cases[] = {
      {"SW08_CallCopyMacroDlg", "pump", "Error!   A subprogram with the specified name is already available."},
      {"SW08_CallCopyMacroDlg", "a b", "Error!   Invalid subprogram name."},
      {"SW10_CallRenameMacroDlg", "pump", "Error!   A subprogram with the specified name is already available."},
      {"SW10_CallRenameMacroDlg", "&x", "Error!   Invalid subprogram name."},
  };
  for (const Case& c : cases) {
    List names({"PUMP", "MOTOR"});
    // "pu" preselects PUMP before the script switches to MOTOR.
    char first[15] = "pu", second[15] = "proposal";
    // Cleared for each case so that texts() holds only this case's message.
    sink_->clear();
    driver_->onDialog = [&](QDialog* d) {
      // With MOTOR selected, "pump" names a different existing entry, so it is a clash rather than
      // the selected name itself.
      child<QComboBox>(d, 1084)->setCurrentIndex(0);  // MOTOR, not the preselected PUMP
      type(child<QLineEdit>(d, 1083), c.typed);
      click(d, 1);
      EXPECT_TRUE(d->isVisible()) << c.exportName << " " << c.typed;
      click(d, 2);
    };
    // The refused OK is followed by Cancel, so the call returns 2.
    EXPECT_EQ(fn<Call>(h_, c.exportName)(ownerId_, &names.head, first, second), 2);
    EXPECT_STREQ(first, "pu") << c.exportName << " " << c.typed;
    EXPECT_STREQ(second, "proposal") << c.exportName << " " << c.typed;
    EXPECT_EQ(texts(), std::vector<std::string>{c.message}) << c.exportName;
  }
}

TEST_F(Dialogs, DesignOrDeleteCaptionsHelpAndChoice) {
  List names({"PUMP", "MOTOR"});
  char buf[15] = "pu";
  driver_->onDialog = [&](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Delete Subprogram");
    EXPECT_EQ(child<QListWidget>(d, 1081)->currentItem()->text(), "PUMP");
    key(d, Qt::Key_F1);
    click(d, 1);
  };
  // One export serves both dialogs; its second argument picks the caption.
  auto f = fn<SW09_CallDesignOrDeleteMacroDlgFn>(h_, "SW09_CallDesignOrDeleteMacroDlg");
  // Mode 1 opens "Delete Subprogram", preselects PUMP from "pu", and F1 there gives help context
  // 4.
  EXPECT_EQ(f(ownerId_, 1, &names.head, buf), 1);
  EXPECT_STREQ(buf, "PUMP");
  EXPECT_EQ(texts(), std::vector<std::string>{"Help context: 4"});
  driver_->onDialog = [&](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Subprogram Design");
    EXPECT_EQ(child<QListWidget>(d, 1081)->currentItem()->text(), "MOTOR");
    click(d, 1);
  };
  // An empty buffer matches nothing, so the list selects its first sorted row, MOTOR.
  std::strcpy(buf, "");
  EXPECT_EQ(f(ownerId_, 0, &names.head, buf), 1);
  EXPECT_STREQ(buf, "MOTOR");
  NameNode* none = nullptr;
  driver_->onDialog = [&](QDialog* d) {
    EXPECT_FALSE(okEnabled(d));
    click(d, 2);
  };
  // With an empty list OK is disabled, and Cancel returns 2.
  EXPECT_EQ(f(ownerId_, 0, &none, buf), 2);
}

TEST_F(Dialogs, ConnectorNames) {
  List names({"A", "B", "&C"});
  char name[8] = "A";
  // An 8-byte name buffer holds up to 7 bytes; value1 and value2 start at 5 and 6 so the test can
  // see OK reset them when flag bit 0 is clear.
  ConnectorParams p{"Input", name, 5, 6, 0, &names.head};
  struct Step { const char* typed; bool stays; };
  std::vector<Step> steps;
  // Each text is set and OK is clicked; the script stops once the dialog has closed, and clicks
  // Cancel if every text was refused.
  auto script = [&](std::vector<const char*> typed) {
    // typed is captured by value because this lambda outlives the call to script.
    driver_->onDialog = [typed](QDialog* d) {
      auto* e = child<QLineEdit>(d, 1080);
      for (const char* t : typed) {
        e->setText(t);
        click(d, 1);
        if (!d->isVisible()) return;
      }
      click(d, 2);
    };
  };
  auto call = fn<SW30_CallInsertConnectorDlgFn>(h_, "SW30_CallInsertConnectorDlg");
  // Its own current name is free; another connector's is not; blanks are refused.
  script({"B", "X Y", "A"});
  // "B" belongs to another connector and "X Y" holds a blank, so two messages appear; "A" is the
  // connector's own name and is accepted.
  EXPECT_EQ(call(ownerId_, &p), 1);
  EXPECT_STREQ(name, "A");
  // With flags 0, OK writes zero into both values.
  EXPECT_EQ(p.value1, 0);
  EXPECT_EQ(p.value2, 0);
  // The message names the kind: "Input" is shown as SubIn, "Output" as SubOut.
  EXPECT_EQ(texts(), (std::vector<std::string>{
                         "Error!   The specified name is already being used by another\nSubIn. Please enter another name.",
                         "Error!   Invalid name."}));
  sink_->clear();
  // Output: 512; nine characters are cut to seven; flag bit 0 keeps the values.
  p.kind = "Output";
  // value1 is set to 3 so that flag bit 0 can be seen keeping it.
  p.value1 = 3;
  p.flags = 1;
  // "&C" matches a list entry and draws the clash message, not the invalid-name one.
  script({"&C", "LONGNAME9"});
  EXPECT_EQ(call(ownerId_, &p), 1);
  EXPECT_STREQ(name, "LONGNAM");
  EXPECT_EQ(p.value1, 3);
  EXPECT_EQ(texts(), std::vector<std::string>{
                         "Error!   The specified name is already being used by another\nSubOut. Please enter another name."});
  // A null current name is no current name: "A" is taken.
  sink_->clear();
  p.name = nullptr;
  script({"A"});
  // "A" is refused and the script cancels, so the call returns 2 after one message box.
  EXPECT_EQ(call(ownerId_, &p), 2);
  EXPECT_EQ(sink_->shown().size(), 1u);
  driver_->onDialog = [](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "SubIn");
    key(d, Qt::Key_F1);
    click(d, 2);
  };
  sink_->clear();
  // With null params the dialog still opens, captioned SubIn, and F1 asks for help by keyword
  // instead of by context number.
  EXPECT_EQ(call(ownerId_, nullptr), 2);
  EXPECT_EQ(texts(), std::vector<std::string>{"Help key word: Function block: SubIn"});
}

TEST_F(Dialogs, TextRoundTripAndFontSize) {
  char text[32] = "A\rB";
  // A 32-byte record at font size 12; OK with the radio button that opens checked writes 16.
  TextParams p{text, 32, 12, 1.0f};
  driver_->onDialog = [](QDialog* d) {
    // The "\r" in the record reaches the edit as a line break.
    EXPECT_EQ(child<QPlainTextEdit>(d, 1023)->toPlainText(), "A\nB");
    EXPECT_TRUE(child<QRadioButton>(d, 1025)->isChecked());
    QSize min = d->size();
    // Shrinking below the opening size is refused: the size the dialog opens with is its minimum.
    d->resize(min.width() - 50, min.height() - 50);
    EXPECT_GE(d->width(), min.width());
    EXPECT_GE(d->height(), min.height());
    click(d, 1);
  };
  auto call = fn<SW31_CallInsertTextDlgFn>(h_, "SW31_CallInsertTextDlg");
  EXPECT_EQ(call(ownerId_, &p), 1);
  // Line breaks are written back as "\r".
  EXPECT_STREQ(text, "A\rB");
  EXPECT_EQ(p.fontSize, 16);
  driver_->onDialog = [](QDialog* d) {
    child<QPlainTextEdit>(d, 1023)->setPlainText("X\nY\nZ");
    // Radio button 1026 writes font size 24.
    child<QRadioButton>(d, 1026)->click();
    click(d, 1);
  };
  EXPECT_EQ(call(ownerId_, &p), 1);
  EXPECT_STREQ(text, "X\rY\rZ");
  EXPECT_EQ(p.fontSize, 24);
  // A text that fits shows no message box.
  EXPECT_TRUE(sink_->shown().empty());
}

TEST_F(Dialogs, TextTooLongWarnsTwiceAndWritesNine) {
  char text[16] = "ABCDEFGHIJKL";  // 12 characters, size 10: no terminator within the size
  // Size 10 allows 9 bytes of text plus a terminator; font size 8 opens with radio button 1024
  // checked.
  TextParams p{text, 10, 8, 1.0f};
  driver_->onDialog = [](QDialog* d) {
    // At opening the edit shows only the first 10 characters, the record's size.
    EXPECT_EQ(child<QPlainTextEdit>(d, 1023)->toPlainText(), "ABCDEFGHIJ");
    EXPECT_TRUE(child<QRadioButton>(d, 1024)->isChecked());
    child<QPlainTextEdit>(d, 1023)->setPlainText("ABCDEFGHIJKL");
    click(d, 1);
  };
  // Answers are queued in order for two warnings: one at opening, since the record has no
  // terminator within its size, and one at OK for the 12-character edit.
  sink_->answerBox(IDOK);
  sink_->answerBox(IDOK);
  EXPECT_EQ(fn<SW31_CallInsertTextDlgFn>(h_, "SW31_CallInsertTextDlg")(ownerId_, &p), 1);
  // Nine characters: the size of 10 less the terminator.
  EXPECT_STREQ(text, "ABCDEFGHI");
  ASSERT_EQ(sink_->shown().size(), 2u);
  EXPECT_EQ(sink_->shown()[0].text, "Warning!  The selected text is too long.\nIt will be truncated.");
  EXPECT_EQ(sink_->shown()[0].style, unsigned(MB_OKCANCEL));
  // Cancel on the first warning ends the dialog with 2 before it shows.
  std::memcpy(text, "ABCDEFGHIJKL", 12);
  sink_->clear();
  sink_->answerBox(IDCANCEL);
  // The dialog must not open at all once the first warning is cancelled.
  driver_->onDialog = [](QDialog*) { ADD_FAILURE() << "shown"; };
  EXPECT_EQ(fn<SW31_CallInsertTextDlgFn>(h_, "SW31_CallInsertTextDlg")(ownerId_, &p), 2);
}

// The edit takes at most size - 1 bytes of UTF-8 (a line break is one): typed
// keys and a paste beyond that are dropped, so OK writes the text without the
// too-long warning.
TEST_F(Dialogs, TextEditKeepsTheRecordsLimit) {
  struct Case {
    const char* start;
    const char* added;
    bool paste;
    const char* expected;
  };
  // The third case counts each line break as one byte: "A\rB" plus "1\r2345" makes 9. The fourth
  // and fifth keep three two-byte letters, 2 + 6 = 8 bytes, because a fourth would make 10. The
  // last keeps 7 bytes, because the euro sign would make 10.
  const Case cases[] = {
      {"AB", "CDEFGHIJKLMN", false, "ABCDEFGHI"},
      {"AB", "CDEFGHIJKLMN", true, "ABCDEFGHI"},
      {"A\rB", "1\n2345678", true, "A\rB1\r2345"},
      {"AB", "\xC3\x84\xC3\x96\xC3\x9C\xC3\x84\xC3\x96", false, "AB\xC3\x84\xC3\x96\xC3\x9C"},  // ÄÖÜÄÖ
      {"AB", "\xC3\x84\xC3\x96\xC3\x9C\xC3\x84\xC3\x96", true, "AB\xC3\x84\xC3\x96\xC3\x9C"},
      {"AB", "12345\xE2\x82\xAC", true, "AB12345"},  // the euro sign's three bytes do not fit
  };
  for (const Case& c : cases) {
    // The zeroed buffer puts a terminator within size 10, so no warning appears at opening.
    char text[16] = {};
    std::strcpy(text, c.start);
    TextParams p{text, 10, 8, 1.0f};
    sink_->clear();
    driver_->onDialog = [&](QDialog* d) {
      auto* edit = child<QPlainTextEdit>(d, 1023);
      // The cursor moves to the end so that every addition is appended.
      edit->moveCursor(QTextCursor::End);
      if (c.paste) {
        // insertPlainText stands for a paste: one insertion, cut as a whole.
        edit->insertPlainText(QString::fromUtf8(c.added));
      } else {
        // Each character arrives as its own key press, so the limit acts key by key.
        for (QChar k : QString::fromUtf8(c.added)) {
          QKeyEvent ev(QEvent::KeyPress, 0, Qt::NoModifier, QString(k));
          QCoreApplication::sendEvent(edit, &ev);
        }
      }
      // The edit holds "\n" where the record will hold "\r".
      EXPECT_EQ(edit->toPlainText().toUtf8(), QByteArray(c.expected).replace('\r', '\n')) << c.added;
      click(d, 1);
    };
    EXPECT_EQ(fn<SW31_CallInsertTextDlgFn>(h_, "SW31_CallInsertTextDlg")(ownerId_, &p), 1);
    EXPECT_STREQ(text, c.expected);
    // The edit never went past the limit, so OK shows no too-long warning.
    EXPECT_TRUE(sink_->shown().empty()) << c.added;
  }
}

// A name edit holds what its buffer holds: typed characters of two bytes
// count two, so the edit shows the name that is stored.
TEST_F(Dialogs, NameEditsTakeNoMoreBytesThanTheBufferHolds) {
  char name[8] = "";
  // No names list, so no name can clash.
  ConnectorParams p{"Input", name, 0, 0, 0, nullptr};
  QString shown;
  driver_->onDialog = [&](QDialog* d) {
    auto* e = child<QLineEdit>(d, 1080);
    for (QChar k : QString::fromUtf8("T\xC3\x9CR_AUF")) {  // "TÜR_AUF": 7 characters, 8 bytes
      QKeyEvent ev(QEvent::KeyPress, 0, Qt::NoModifier, QString(k));
      QCoreApplication::sendEvent(e, &ev);
    }
    // Read before OK, so the test sees what the edit held rather than what was written.
    shown = e->text();
    click(d, 1);
  };
  EXPECT_EQ(fn<SW30_CallInsertConnectorDlgFn>(h_, "SW30_CallInsertConnectorDlg")(ownerId_, &p), 1);
  EXPECT_EQ(shown, QString::fromUtf8("T\xC3\x9CR_AU"));
  EXPECT_STREQ(name, "T\xC3\x9CR_AU");
}

// A paste into a name edit keeps what fits its buffer, whole characters, as
// a paste of plain letters is cut at the length: a name of two-byte letters
// too long for it is not dropped whole.
TEST_F(Dialogs, APastedNameKeepsWhatFits) {
  struct Case {
    const char* start;
    int cursor;
    const char* pasted;
    const char* expected;
  };
  // 10 letters are cut to 7. Five two-byte letters are 10 bytes, and three fit in 6. At cursor 1
  // after "AB", two letters bring the text to 6 bytes and B stays behind them. Six bytes plus the
  // euro sign's three would make 9, so nothing is inserted.
  const Case cases[] = {
      {"", 0, "ABCDEFGHIJ", "ABCDEFG"},
      {"", 0, "\xC3\x84\xC3\x96\xC3\x9C\xC3\x84\xC3\x96", "\xC3\x84\xC3\x96\xC3\x9C"},  // ÄÖÜÄÖ: ÄÖÜ
      {"AB", 1, "\xC3\x84\xC3\x96\xC3\x9C\xC3\x84", "A\xC3\x84\xC3\x96" "B"},  // in the middle: AÄÖB
      {"ABCDEF", 6, "\xE2\x82\xAC", "ABCDEF"},  // the euro sign's three bytes do not fit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pasted);
    char name[8] = "";
    ConnectorParams p{"Input", name, 0, 0, 0, nullptr};
    QString shown;
    driver_->onDialog = [&](QDialog* d) {
      auto* e = child<QLineEdit>(d, 1080);
      e->setText(QString::fromUtf8(c.start));
      e->setCursorPosition(c.cursor);
      // QLineEdit::insert puts the text at the cursor, or over a selection, as a paste does.
      e->insert(QString::fromUtf8(c.pasted));
      shown = e->text();
      click(d, 1);
    };
    EXPECT_EQ(fn<SW30_CallInsertConnectorDlgFn>(h_, "SW30_CallInsertConnectorDlg")(ownerId_, &p), 1);
    EXPECT_EQ(shown, QString::fromUtf8(c.expected));
    EXPECT_STREQ(name, c.expected);
  }
  // 14 bytes of a subprogram name, pasted over a selected name.
  List names({"A"});
  // 15 bytes: up to 14 of name plus the terminator.
  char answer[15] = {};
  QString shown;
  driver_->onDialog = [&](QDialog* d) {
    auto* e = child<QLineEdit>(d, 1080);
    e->setText("OLD");
    // With the whole text selected, the insert replaces OLD, so OLD's 3 bytes do not count against
    // the limit.
    e->selectAll();
    e->insert(QString::fromUtf8("\xC3\x84\xC3\x96\xC3\x9C\xC3\x84\xC3\x96\xC3\x9C\xC3\x84\xC3\x96"));  // 16 bytes
    shown = e->text();
    click(d, 1);
  };
  EXPECT_EQ(fn<SW07_CallSelectMacroDlgFn>(h_, "SW07_CallSelectMacroDlg")(ownerId_, &names.head, answer), 1);
  // Seven two-byte letters make 14 bytes; the eighth is dropped.
  EXPECT_EQ(shown, QString::fromUtf8("\xC3\x84\xC3\x96\xC3\x9C\xC3\x84\xC3\x96\xC3\x9C\xC3\x84"));
  EXPECT_STREQ(answer, "\xC3\x84\xC3\x96\xC3\x9C\xC3\x84\xC3\x96\xC3\x9C\xC3\x84");
}

// Names and texts are UTF-8: a buffer's limit cuts between characters, never
// inside one (a broken byte would stay in the project).
TEST_F(Dialogs, ALimitCutsBetweenCharactersNeverInsideOne) {
  const std::string typed = "MOTORS\xC3\x84";  // "MOTORSÄ": 7 characters, 8 bytes
  List names({"A"});
  // "A" is the connector's own name, so the list's only entry does not clash with the typed text.
  char name[8] = "A";
  ConnectorParams p{"Input", name, 0, 0, 0, &names.head};
  driver_->onDialog = [&](QDialog* d) {
    // setText puts all 8 bytes in at once, with no key presses and no paste.
    child<QLineEdit>(d, 1080)->setText(QString::fromStdString(typed));
    click(d, 1);
  };
  EXPECT_EQ(fn<SW30_CallInsertConnectorDlgFn>(h_, "SW30_CallInsertConnectorDlg")(ownerId_, &p), 1);
  // The last letter's two bytes would need bytes 7 and 8 of a 7-byte room, so the whole letter
  // goes.
  EXPECT_STREQ(name, "MOTORS");

  // 14 bytes of a subprogram name: "A" and six of the seven "Ä".
  char answer[15] = {};
  driver_->onDialog = [](QDialog* d) {
    // 1 byte plus seven two-byte letters is 15; "A" and six letters make 13, and a seventh letter
    // would bring the total to 15.
    child<QLineEdit>(d, 1080)->setText(QString::fromUtf8("A\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84"));
    click(d, 1);
  };
  EXPECT_EQ(fn<SW07_CallSelectMacroDlgFn>(h_, "SW07_CallSelectMacroDlg")(ownerId_, &names.head, answer), 1);
  EXPECT_STREQ(answer, "A\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84");

  // The record's own text of five characters and six bytes, without a
  // terminator within its size of six: the warning at the start and at OK,
  // then "abcd".
  char text[8] = "abcd\xC3\xA9";
  // Size 6 leaves room for 5 bytes of text; the two-byte letter at bytes 5 and 6 would be split,
  // so it goes whole.
  TextParams t{text, 6, 8, 1.0f};
  driver_->onDialog = [](QDialog* d) { click(d, 1); };
  sink_->clear();
  // One answer for the warning at opening, one for the warning at OK.
  sink_->answerBox(IDOK);
  sink_->answerBox(IDOK);
  EXPECT_EQ(fn<SW31_CallInsertTextDlgFn>(h_, "SW31_CallInsertTextDlg")(ownerId_, &t), 1);
  EXPECT_STREQ(text, "abcd");
  EXPECT_EQ(sink_->shown().size(), 2u);
}

TEST_F(Dialogs, AboutBox) {
  driver_->onDialog = [](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "About");
    key(d, Qt::Key_F1);
    click(d, 1);
  };
  // OK on the about box returns 1, and F1 there gives help context 25.
  EXPECT_EQ(fn<SW21_CallAboutDlgFn>(h_, "SW21_CallAboutDlg")(ownerId_), 1);
  EXPECT_EQ(texts(), std::vector<std::string>{"Help context: 25"});
}

TEST_F(Dialogs, WorksheetSetupEveryPositionUnchangedByOkAndReopening) {
  // The fields start with format, zoom, cross-text flag and refresh time in milliseconds, as the
  // checks below read them.
  auto call = fn<SW20_CallWorkSheetSetupDlgFn>(h_, "SW20_CallWorkSheetSetupDlg");
  driver_->onDialog = [](QDialog* d) { click(d, 1); };
  // Each zoom from 0.3 to 10.0 in steps of 0.1; two OKs in a row catch a value that drifts either
  // on the first write or on the reading back.
  for (int pos = 3; pos <= 100; ++pos) {
    WorkSheetSetup r{3, float(pos) * 0.1f, 1, 250};
    WorkSheetSetup before = r;
    ASSERT_EQ(call(ownerId_, &r), 1);
    ASSERT_EQ(call(ownerId_, &r), 1);
    // The floats are compared exactly, so the zoom must come back bit for bit.
    EXPECT_EQ(r.zoom, before.zoom) << pos;
    EXPECT_EQ(r.format, 3);
    EXPECT_EQ(r.crossText, 1);
    EXPECT_EQ(r.refreshMs, 250);
  }
}

TEST_F(Dialogs, WorksheetSetupShowsAndWrites) {
  auto call = fn<SW20_CallWorkSheetSetupDlgFn>(h_, "SW20_CallWorkSheetSetupDlg");
  // Format 9, zoom 2.55, cross text on and 6000 ms.
  WorkSheetSetup r{9, 2.55f, 5, 6000};
  driver_->onDialog = [](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Work Sheet Setup");
    // Button 1091 writes format 5, so buttons 1086 to 1091 stand for 0 to 5, and format 9 opens on
    // the first of them.
    EXPECT_TRUE(child<QPushButton>(d, 1086)->isChecked());
    // 2.55 lands on slider position 25, and the zoom later written back is 2.5.
    EXPECT_EQ(d->findChild<QSlider*>("c1093")->value(), 25);
    EXPECT_EQ(child<QLabel>(d, 1092)->text(), "2.5");
    // 6000 ms opens showing "0.30 s", the label for refresh position 6.
    EXPECT_EQ(child<QLabel>(d, 1101)->text(), "0.30 s");
    d->findChild<QSlider*>("c1100")->setValue(100);
    // Position 100 shows 5.00 s and writes 5000 ms: 50 ms per step, as 6 steps give 0.30 s.
    EXPECT_EQ(child<QLabel>(d, 1101)->text(), "5.00 s");
    child<QPushButton>(d, 1091)->click();
    // Unticking the box writes crossText 0.
    d->findChild<QCheckBox*>("c1094")->setChecked(false);
    key(d, Qt::Key_F1);
    click(d, 1);
  };
  EXPECT_EQ(call(ownerId_, &r), 1);
  EXPECT_EQ(r.format, 5);
  EXPECT_EQ(r.zoom, 2.5f);
  EXPECT_EQ(r.refreshMs, 5000);
  EXPECT_EQ(r.crossText, 0);
  EXPECT_EQ(texts(), std::vector<std::string>{"Help context: 34"});
  WorkSheetSetup c{1, 1.5f, 0, 100};
  driver_->onDialog = [](QDialog* d) {
    d->findChild<QSlider*>("c1093")->setValue(50);
    click(d, 2);
  };
  // Cancel writes nothing, even after the zoom slider moved.
  EXPECT_EQ(call(ownerId_, &c), 2);
  EXPECT_EQ(c.zoom, 1.5f);
  driver_->onDialog = [](QDialog* d) {
    EXPECT_EQ(d->findChild<QSlider*>("c1093")->value(), 10);
    EXPECT_EQ(d->findChild<QSlider*>("c1100")->value(), 6);
    click(d, 1);
  };
  // With null params the dialog opens at zoom position 10 (1.0) and refresh position 6 (300 ms),
  // and OK returns 1 with nothing written.
  EXPECT_EQ(call(ownerId_, nullptr), 1);
}

// The arrow keys move a slider's handle their own way: Down moves it down
// (the scale grows downwards: the zoom from 1.0 to 1.1), Up moves it up.
// The format buttons show only their symbols and are named by the group.
TEST_F(Dialogs, WorksheetSetupKeysAndNames) {
  WorkSheetSetup r{0, 1.0f, 0, 300};
  // The slider values after the keys, and how far the handle's centre moved, in pixels, after each
  // of them.
  int down = 0, up = 0, handleDown = 0, handleUp = 0;
  QStringList names;
  driver_->onDialog = [&](QDialog* d) {
    auto* zoom = d->findChild<QSlider*>("c1093");
    // Computes the handle's centre from the style as the slider paints it; for a vertical slider
    // upsideDown comes out as !invertedAppearance, as QSlider sets it for painting.
    auto handleY = [zoom] {
      QStyleOptionSlider opt;
      opt.initFrom(zoom);
      opt.orientation = zoom->orientation();
      opt.minimum = zoom->minimum();
      opt.maximum = zoom->maximum();
      opt.sliderPosition = zoom->sliderPosition();
      opt.sliderValue = zoom->value();
      opt.upsideDown = zoom->invertedAppearance() != (zoom->orientation() == Qt::Vertical);
      return zoom->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, zoom).center().y();
    };
    // The handle's position at value 10, the start for zoom 1.0.
    const int start = handleY();
    key(zoom, Qt::Key_Down);
    down = zoom->value();
    handleDown = handleY() - start;
    // The first Up goes back to 10, the second reaches 9.
    key(zoom, Qt::Key_Up);
    key(zoom, Qt::Key_Up);
    up = zoom->value();
    handleUp = handleY() - start;
    // The accessible names of the six format buttons, 1086 to 1091 in order.
    for (int i = 0; i < 6; ++i) names << child<QPushButton>(d, 1086 + i)->accessibleName();
    click(d, 2);
  };
  EXPECT_EQ(fn<SW20_CallWorkSheetSetupDlgFn>(h_, "SW20_CallWorkSheetSetupDlg")(ownerId_, &r), 2);
  EXPECT_EQ(down, 11);
  EXPECT_GT(handleDown, 0) << "Down moved the handle up";
  EXPECT_EQ(up, 9);
  EXPECT_LT(handleUp, 0) << "Up moved the handle down";
  EXPECT_EQ(names, QStringList({"Format 1", "Format 2", "Format 3", "Format 4", "Format 5", "Format 6"}));
}

namespace {
// The tick marks a slider shows at its right edge: runs of dark points
// down its columns there (the most any of them has).
int tickMarks(const QImage& picture) {
  // Converted to RGB32 so that pixel() yields plain RGB values for qGray.
  const QImage img = picture.convertToFormat(QImage::Format_RGB32);
  int most = 0;
  // Only the last six columns, or all of them on a narrower picture.
  for (int x = std::max(0, img.width() - 6); x < img.width(); ++x) {
    int runs = 0;
    bool inRun = false;
    for (int y = 0; y < img.height(); ++y) {
      // Gray levels run from 0 to 255; below 100 counts as dark.
      const bool dark = qGray(img.pixel(x, y)) < 100;
      // A run is counted at its first dark point after a light one, so a mark a few points tall
      // counts once.
      if (dark && !inRun) ++runs;
      inRun = dark;
    }
    most = std::max(most, runs);
  }
  return most;
}
} // namespace

// The zoom scale marks 1.0 to 9.0 (positions 10 to 90), the refresh scale
// 1, 2, 3 and 4 s (positions 20 to 80): nine marks and four.
TEST_F(Dialogs, WorksheetSetupScalesMarkRoundValues) {
  int zoomMarks = 0, periodMarks = 0;
  driver_->onDialog = [&](QDialog* d) {
    // grab renders the slider offscreen into a pixmap, which is then read as an image.
    zoomMarks = tickMarks(d->findChild<QSlider*>("c1093")->grab().toImage());
    periodMarks = tickMarks(d->findChild<QSlider*>("c1100")->grab().toImage());
    click(d, 2);
  };
  // Null params open the dialog at its own starting values.
  EXPECT_EQ(fn<SW20_CallWorkSheetSetupDlgFn>(h_, "SW20_CallWorkSheetSetupDlg")(ownerId_, nullptr), 2);
  EXPECT_EQ(zoomMarks, 9);
  EXPECT_EQ(periodMarks, 4);
}

// The text dialog carries the program's symbol (the one of the about box)
// as its window symbol.
TEST_F(Dialogs, TextDialogCarriesTheProgramSymbol) {
  QImage about;
  driver_->onDialog = [&](QDialog* d) {
    // The about box's label with a pixmap is taken as the program's symbol; the last such label
    // wins.
    for (QLabel* l : d->findChildren<QLabel*>())
      if (!l->pixmap().isNull()) about = l->pixmap().toImage();
    click(d, 1);
  };
  EXPECT_EQ(fn<SW21_CallAboutDlgFn>(h_, "SW21_CallAboutDlg")(ownerId_), 1);
  ASSERT_FALSE(about.isNull());
  char text[8] = "A";
  TextParams p{text, 8, 16, 1.0f};
  QImage symbol;
  driver_->onDialog = [&](QDialog* d) {
    // The window icon is rendered at the about picture's size so the two can be compared point for
    // point.
    symbol = d->windowIcon().pixmap(about.size()).toImage();
    click(d, 2);
  };
  EXPECT_EQ(fn<SW31_CallInsertTextDlgFn>(h_, "SW31_CallInsertTextDlg")(ownerId_, &p), 2);
  // Both are converted to ARGB32 so a difference in format alone does not fail the comparison.
  EXPECT_EQ(symbol.convertToFormat(QImage::Format_ARGB32), about.convertToFormat(QImage::Format_ARGB32));
}

// ---- file dialogs ----
namespace {
// Chooses path in the file dialog (or cancels with an empty path).
std::function<void(QDialog*)> choosePath(std::vector<std::string> paths, std::vector<std::string>* dirs = nullptr) {
  // Shared so that copies of the returned function use one queue; each dialog shown takes the next
  // path.
  auto left = std::make_shared<std::vector<std::string>>(std::move(paths));
  return [left, dirs](QDialog* d) {
    auto* f = static_cast<QFileDialog*>(d);
    // Records the directory the dialog opened in, before anything is chosen.
    if (dirs) dirs->push_back(f->directory().absolutePath().toStdString());
    // An empty entry, or a used-up queue, cancels; an empty entry is used up by that.
    if (left->empty() || left->front().empty()) {
      if (!left->empty()) left->erase(left->begin());
      d->reject();
      return;
    }
    f->selectFile(QString::fromStdString(left->front()));
    left->erase(left->begin());
    static_cast<QDialog*>(f)->accept();
  };
}
} // namespace

TEST_F(Dialogs, OpenAndSaveProjects) {
  // Project files live in PROJECTS under the program's directory.
  fs::path projects = program().dir / "PROJECTS";
  writeFile(projects / "Motor.mdl", "x");
  // "junk" must be overwritten by the chosen path.
  char buf[256] = "junk";
  FileDlgParams p{ownerId_, buf, sizeof buf};
  std::vector<std::string> dirs;
  driver_->onDialog = choosePath({(projects / "Motor.mdl").string()}, &dirs);
  EXPECT_EQ(fn<SW51_OpenMDLProjectFn>(h_, "SW51_OpenMDLProject")(&p), 1);
  EXPECT_EQ(std::string(buf), (projects / "Motor.mdl").string());  // the user's case kept
  ASSERT_EQ(dirs.size(), 1u);
  // Compared canonically, since the dialog reports a resolved absolute path.
  EXPECT_EQ(fs::path(dirs[0]), fs::canonical(projects));
  driver_->onDialog = choosePath({""});
  // Cancel returns 0 and empties the buffer.
  EXPECT_EQ(fn<SW51_OpenMDLProjectFn>(h_, "SW51_OpenMDLProject")(&p), 0);
  EXPECT_STREQ(buf, "");
  // Save: a default name shows 521 and asks again; a path too long for the buffer 520.
  char small[12] = "";
  FileDlgParams s{ownerId_, small, sizeof small};
  std::string good = (projects / "Pump.mdl").string(), dflt = (projects / "UNTITLED 02.MDL").string();
  driver_->onDialog = choosePath({good, ""});
  EXPECT_EQ(fn<SW51_SaveAsMDLProjectFn>(h_, "SW51_SaveAsMDLProject")(&s), 0);
  EXPECT_STREQ(small, "");
  // buf holds the projects directory before the second save.
  std::strcpy(buf, projects.string().c_str());
  // The default name is refused as invalid and the dialog asks again; the next path is accepted.
  driver_->onDialog = choosePath({dflt, good});
  EXPECT_EQ(fn<SW51_SaveAsMDLProjectFn>(h_, "SW51_SaveAsMDLProject")(&p), 1);
  EXPECT_EQ(std::string(buf), good);
  // The too-long message comes from the first save, the invalid-name one from the second.
  EXPECT_EQ(texts(), (std::vector<std::string>{"Error!   File path is too long.", "Error!   Invalid file name."}));
  // Null params return 0.
  EXPECT_EQ(fn<SW51_OpenMDLProjectFn>(h_, "SW51_OpenMDLProject")(nullptr), 0);
}

TEST_F(Dialogs, OpenLibraryTakesTheSuggestionAndKeepsTheBuffer) {
  fs::path lib = program().dir / "Blocks.mco";
  writeFile(lib, "x");
  char buf[256] = "Blocks.mco";
  FileDlgParams p{ownerId_, buf, sizeof buf};
  driver_->onDialog = [](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Open Zerlo Library");
    d->reject();
  };
  // Cancel returns 0 and, unlike opening a project, leaves the buffer as it was.
  EXPECT_EQ(fn<SW51_OpenLibraryFn>(h_, "SW51_OpenLibrary")(&p), 0);
  EXPECT_STREQ(buf, "Blocks.mco");
  driver_->onDialog = choosePath({lib.string()});
  // The chosen full path replaces the suggestion.
  EXPECT_EQ(fn<SW51_OpenLibraryFn>(h_, "SW51_OpenLibrary")(&p), 1);
  EXPECT_EQ(std::string(buf), lib.string());
}

TEST_F(Dialogs, StartSelection) {
  auto call = fn<SW04_CallStartAuswahlDlgFn>(h_, "SW04_CallStartAuswahlDlg");
  // 1 opens with the check box ticked.
  int flag = 1;
  // Enter on the check box does nothing; the mouse over KONFIG and Enter gives 2.
  driver_->onDialog = [](QDialog* d) {
    auto* box = d->findChild<QCheckBox*>("c1005");
    EXPECT_TRUE(box->isChecked());
    box->setFocus();
    key(d, Qt::Key_Return);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(box->isChecked());
    // The mouse entering KONFIG makes it the button that the next Return presses.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(child<QPushButton>(d, 1006), &enter);
    key(d, Qt::Key_Return);
  };
  EXPECT_EQ(call(ownerId_, &flag), 2);
  EXPECT_EQ(flag, 1);
  // Unticking writes the flag at once; Esc gives 0.
  driver_->onDialog = [](QDialog* d) {
    d->findChild<QCheckBox*>("c1005")->click();
    // HELP asks for help and leaves the dialog open.
    child<QPushButton>(d, 1009)->click();
    EXPECT_TRUE(d->isVisible());
    key(d, Qt::Key_Escape);
  };
  EXPECT_EQ(call(ownerId_, &flag), 0);
  // The unticked box has already written 0 into the flag, even though Esc ended the dialog.
  EXPECT_EQ(flag, 0);
  // HELP asks the library's own help for context 1: the file beside the
  // library named as it with ".HLP", without the number box of F1.
  EXPECT_TRUE(texts().empty());
  ASSERT_EQ(sink_->helps().size(), 1u);
  EXPECT_EQ(sink_->helps()[0].file, (program().dir / "stockwin.HLP").string());
  EXPECT_EQ(sink_->helps()[0].context, 1u);
  EXPECT_FALSE(sink_->helps()[0].byKeyword);
  for (int id : {1004, 1007, 1008}) {
    driver_->onDialog = [id](QDialog* d) { child<QPushButton>(d, id)->click(); };
    // With a null flag: 1004 returns 1, 1007 returns 3, 1008 returns 4.
    EXPECT_EQ(call(ownerId_, nullptr), id == 1004 ? 1 : id == 1007 ? 3 : 4);
  }
}

// The texts of the worksheet setup, the start selection and the shared OK and
// Cancel come from the language's resources, English built in.
class LanguageTexts : public dlgtest::OwnedDialogs {
protected:
  void SetUp() override {
    app();
    OwnedDialogs::SetUp();
  }
};

TEST_F(LanguageTexts, DialogTextsFollowTheLanguage) {
  // Captures the message boxes of this test for the check at its end.
  auto sink = std::make_shared<ScriptedSink>();
  ScopedSink scope(sink);
  struct Text {
    unsigned dialog;
    int control;
    const char* english;
    const char* german;
  };
  // Each entry names a dialog by resource id, a control by id, and the text expected in each
  // language.
  const Text kTexts[] = {
      {183, 1110, "Format", "Blattformat"},
      {183, 1111, "Zoom", "Vergroesserung"},
      {183, 1112, "Refresh Ratio", "Bildwiederholung"},
      {183, 1113, "Autorouting", "Leitungsfuehrung"},
      {183, 1094, "Cross text blocks", "Textbloecke kreuzen"},
      {183, 1, "OK", "Uebernehmen"},
      {183, 2, "Cancel", "Abbruch"},
      {129, 1005, "Show Quickstart next time", "Schnellstart wieder zeigen"},
      {180, 1, "OK", "Uebernehmen"},
      {180, 2, "Cancel", "Abbruch"},
      {196, 1, "OK", "Uebernehmen"},
      {196, 2, "Cancel", "Abbruch"},
  };
  // Language 2 expects the English texts, language 1 the German ones.
  for (int language : {2, 1}) {
    // The language is written before the library is loaded, and the library is unloaded at the end
    // of each pass, so each pass reads its own language.
    program().writeObel(language);
    plat::lib::Handle h = program().load();
    ASSERT_TRUE(h) << plat::lib::lastError();
    std::map<std::pair<unsigned, int>, std::string> seen;
    // onShown sees each dialog with its resource id, records the button text or group title of
    // each listed control, then rejects the dialog.
    driver_->onShown = [&](const DialogShown& shown) {
      auto* d = static_cast<QDialog*>(shown.widget);
      for (const Text& t : kTexts) {
        if (t.dialog != unsigned(shown.resourceId)) continue;
        // Controls carry the object name "c" followed by their id.
        QWidget* w = d->findChild<QWidget*>(QStringLiteral("c%1").arg(t.control));
        const auto key = std::make_pair(t.dialog, t.control);
        // Buttons carry their text as text, group boxes as title.
        if (auto* b = qobject_cast<QAbstractButton*>(w)) seen[key] = b->text().toStdString();
        if (auto* g = qobject_cast<QGroupBox*>(w)) seen[key] = g->title().toStdString();
      }
      d->reject();
    };
    WorkSheetSetup setup{0, 1.0f, 0, 300};
    // Return values are ignored, since onShown rejects every dialog.
    fn<SW20_CallWorkSheetSetupDlgFn>(h, "SW20_CallWorkSheetSetupDlg")(ownerId_, &setup);
    int flag = 1;
    fn<SW04_CallStartAuswahlDlgFn>(h, "SW04_CallStartAuswahlDlg")(ownerId_, &flag);
    char answer[15] = "";
    fn<SW07_CallSelectMacroDlgFn>(h, "SW07_CallSelectMacroDlg")(ownerId_, nullptr, answer);
    char text[8] = "A";
    TextParams tp{text, 8, 8, 1.0f};
    fn<SW31_CallInsertTextDlgFn>(h, "SW31_CallInsertTextDlg")(ownerId_, &tp);
    // seen[] yields an empty string for a control never found, so a missing control fails here.
    for (const Text& t : kTexts)
      EXPECT_EQ(seen[std::make_pair(t.dialog, t.control)], language == 2 ? t.english : t.german)
          << "dialog " << t.dialog << " control " << t.control << " language " << language;
    driver_->onShown = nullptr;
    plat::lib::unload(h);
  }
  // Neither language shows a message box.
  EXPECT_TRUE(sink->shown().empty());
}
