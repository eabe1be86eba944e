// The subprogram dialogs (180, 181, 182, 200) and the connector (195) and
// text (196) insertion dialogs.
#include "core.h"
#include "frame.h"
#include "texts.h"

#include "platform/export.h"
#include "platform/uisink.h"

#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIcon>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstring>
#include <memory>

namespace sw {

namespace {

constexpr int kNameMax = 14;

// Builds a line edit named "c" plus the control number, so it can be found by that number. The
// length limit is given both to setMaxLength and to kit::limitUtf8Bytes. With upper set, each user
// edit is turned to upper case.
QLineEdit* nameEdit(QWidget* parent, int id, int maxLength, bool upper) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QStringLiteral("c%1").arg(id));
  e->setMaxLength(maxLength);
  kit::limitUtf8Bytes(e, maxLength);
  if (upper)
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
      QString u = t.toUpper();
      // The text is only replaced when upper-casing changes it. setText moves the caret to the
      // end, so its old position is put back.
      if (u != t) {
        int pos = e->cursorPosition();
        e->setText(u);
        e->setCursorPosition(pos);
      }
    });
  return e;
}


// Selects the first entry that begins with prefix (case ignored); false when none.
bool selectPrefix(QListWidget* l, const char* prefix) {
  // A null or empty prefix selects nothing and returns false, so the callers fall back to their
  // first entry. Otherwise the first entry in list order wins: prefix "ab" selects "ABC" before
  // "abd" when "ABC" comes first.
  if (!prefix || !*prefix) return false;
  QString p = QString::fromUtf8(prefix);
  for (int i = 0; i < l->count(); ++i)
    if (l->item(i)->text().startsWith(p, Qt::CaseInsensitive)) {
      l->setCurrentRow(i);
      return true;
    }
  return false;
}
bool selectPrefix(QComboBox* c, const char* prefix) {
  if (!prefix || !*prefix) return false;
  QString p = QString::fromUtf8(prefix);
  for (int i = 0; i < c->count(); ++i)
    if (c->itemText(i).startsWith(p, Qt::CaseInsensitive)) {
      c->setCurrentIndex(i);
      return true;
    }
  return false;
}

// The names from listNames, sorted ignoring case, so the lists and combos show the same order
// whatever the order of the chain.
QStringList sortedNames(NameNode** list) {
  QStringList out;
  for (const auto& n : listNames(list)) out << QString::fromStdString(n);
  out.sort(Qt::CaseInsensitive);
  return out;
}

// ---- 180 ----
class SelectMacroDialog : public SwDialog {
public:
  // Help context 3. The edit upper-cases what is typed, and the list shows the sorted names.
  SelectMacroDialog(QWidget* parent, NameNode** names, char* answer) : SwDialog(parent, kDlgSelectMacro), answer_(answer) {
    setHelp(3);
    auto* lay = new QVBoxLayout(this);
    edit_ = nameEdit(this, 1080, kNameMax, true);
    list_ = new QListWidget(this);
    list_->setObjectName("c1081");
    list_->addItems(sortedNames(names));
    lay->addWidget(edit_);
    lay->addWidget(list_);
    ok_ = okCancel(this, lay);
    // Only when the list already has a current item is its name proposed, cut to kNameMax
    // characters.
    if (list_->currentItem()) edit_->setText(list_->currentItem()->text().left(kNameMax));
    connect(ok_, &QPushButton::clicked, this, [this] { onOk(); });
    connect(list_, &QListWidget::currentRowChanged, this, [this] {
      // Moving the selection replaces the edit's text with the selected name, or empties it when
      // there is none.
      edit_->setText(list_->currentItem() ? list_->currentItem()->text().left(kNameMax) : QString());
      update();
    });
    // A double click takes the clicked name and runs the same checks as OK.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* it) {
      edit_->setText(it->text().left(kNameMax));
      onOk();
    });
    connect(edit_, &QLineEdit::textChanged, this, [this] { update(); });
    update();
  }
private:
  // OK is enabled only while the edit holds text.
  void update() { ok_->setEnabled(!edit_->text().isEmpty()); }
  void onOk() {
    // Without an answer buffer, OK closes with 1 and checks nothing.
    if (!answer_) return done(1);
    std::string name = upperCut(edit_->text().toStdString(), kNameMax);
    // The edit is upper-cased and cut first. An empty result keeps the dialog open without a
    // message.
    if (name.empty()) return;
    // An invalid name shows kBadMacroName and gives the focus back to the edit; the dialog stays
    // open.
    if (!isValidName(name.c_str())) {
      message(kBadMacroName);
      edit_->setFocus();
      return;
    }
    // The answer buffer is written only here, after the checks, with kNameMax as the bound.
    kit::copyBounded(answer_, name, kNameMax);
    done(1);
  }
  char* answer_;
  QLineEdit* edit_;
  QListWidget* list_;
  QPushButton* ok_;
};

// ---- 181 and 200 ----
class CopyOrRenameDialog : public SwDialog {
public:
  // One class serves the copy dialog (help 30) and the rename dialog (help 77, any id other than
  // kDlgCopyMacro). first is the existing macro chosen in the combo; second is the new name typed
  // in the edit.
  CopyOrRenameDialog(QWidget* parent, unsigned id, NameNode** names, char* first, char* second)
      : SwDialog(parent, id), names_(names), first_(first), second_(second) {
    setHelp(id == kDlgCopyMacro ? 30 : 77);
    auto* lay = new QVBoxLayout(this);
    combo_ = new QComboBox(this);
    combo_->setObjectName("c1084");
    combo_->addItems(sortedNames(names));
    edit_ = nameEdit(this, 1083, kNameMax, true);
    lay->addWidget(combo_);
    lay->addWidget(edit_);
    ok_ = okCancel(this, lay);
    // The combo starts at the entry whose name begins with the first buffer's text, else at its
    // first entry.
    if (!selectPrefix(combo_, first) && combo_->count() > 0) combo_->setCurrentIndex(0);
    if (second) edit_->setText(QString::fromUtf8(second).left(kNameMax));
    // What the user types at once is the new name: the edit has the focus,
    // its proposal selected so that typing replaces it.
    edit_->selectAll();
    edit_->setFocus();
    connect(ok_, &QPushButton::clicked, this, [this] { onOk(); });
    connect(combo_, &QComboBox::currentIndexChanged, this, [this] { update(); });
    connect(edit_, &QLineEdit::textChanged, this, [this] { update(); });
    update();
  }
private:
  // OK needs both a chosen source and a non-empty new name.
  void update() { ok_->setEnabled(combo_->currentIndex() >= 0 && !edit_->text().isEmpty()); }
  // Both answers are checked first and written only when the dialog ends with
  // OK: a refused name followed by Cancel leaves the caller's buffers as they were.
  void onOk() {
    // When a source is asked for but none is chosen, OK does nothing.
    if (first_ && combo_->currentIndex() < 0) return;
    std::string name;
    if (second_) {
      name = upperCut(edit_->text().toStdString(), kNameMax);
      if (name.empty()) return;
      // With a name list, an existing name is reported as kMacroExists before validity is checked,
      // so a taken name never gets the bad-name message.
      if (names_ && findName(names_, name.c_str())) {
        message(kMacroExists);
        edit_->setFocus();
        return;
      }
      if (names_ && !isValidName(name.c_str())) {
        message(kBadMacroName);
        edit_->setFocus();
        return;
      }
    }
    // The source is the combo's text, upper-cased and cut like the new name.
    if (first_) kit::copyBounded(first_, upperCut(combo_->currentText().toStdString(), kNameMax), kNameMax);
    if (second_) kit::copyBounded(second_, name, kNameMax);
    done(1);
  }
  NameNode** names_;
  char* first_;
  char* second_;
  QComboBox* combo_;
  QLineEdit* edit_;
  QPushButton* ok_;
};

// ---- 182 ----
class DesignOrDeleteDialog : public SwDialog {
public:
  // Mode 1 gets help 4 and caption string kDesignCaption + 1. Mode 0 gets help 21 and
  // kDesignCaption. Any other mode gets help 21 and keeps the template's caption.
  DesignOrDeleteDialog(QWidget* parent, int mode, NameNode** names, char* buf)
      : SwDialog(parent, kDlgDesignOrDelete), buf_(buf) {
    setHelp(mode == 1 ? 4 : 21);
    std::string caption = text(kDesignCaption + unsigned(mode == 1 ? 1 : 0));
    if (mode != 0 && mode != 1) caption.clear();
    if (!caption.empty()) setWindowTitle(QString::fromStdString(caption));
    auto* lay = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName("c1081");
    list_->addItems(sortedNames(names));
    lay->addWidget(list_);
    ok_ = okCancel(this, lay);
    // The entry beginning with the buffer's text is selected, else the first row.
    if (!selectPrefix(list_, buf) && list_->count() > 0) list_->setCurrentRow(0);
    connect(ok_, &QPushButton::clicked, this, [this] { onOk(); });
    connect(list_, &QListWidget::currentRowChanged, this, [this] { update(); });
    // update runs before onOk, so OK's state matches the double-clicked row.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] {
      update();
      onOk();
    });
    update();
  }
private:
  void update() { ok_->setEnabled(list_->currentItem() != nullptr); }
  void onOk() {
    // Without a buffer, OK closes with 1.
    if (!buf_) return done(1);
    if (!list_->currentItem()) return;
    // The selected name goes back upper-cased and cut to kNameMax.
    kit::copyBounded(buf_, upperCut(list_->currentItem()->text().toStdString(), kNameMax), kNameMax);
    done(1);
  }
  char* buf_;
  QListWidget* list_;
  QPushButton* ok_;
};

// ---- 195 ----
class ConnectorDialog : public SwDialog {
public:
  ConnectorDialog(QWidget* parent, ConnectorParams* p) : SwDialog(parent, kDlgConnector), p_(p) {
    // The kind must be exactly "Output", with case counting. A null record, a null kind or any
    // other kind makes this the input dialog.
    output_ = p && p->kind && std::strcmp(p->kind, "Output") == 0;
    setWindowTitle(QString::fromStdString(text(output_ ? kSubOut : kSubIn)));
    setHelpKeyword(text(output_ ? kKeySubOut : kKeySubIn));
    auto* lay = new QVBoxLayout(this);
    // Connector names allow 7 and keep the case as typed.
    edit_ = nameEdit(this, 1080, 7, false);
    lay->addWidget(edit_);
    ok_ = okCancel(this, lay);
    if (p && p->name) edit_->setText(QString::fromUtf8(p->name).left(7));
    connect(ok_, &QPushButton::clicked, this, [this] { onOk(); });
    connect(edit_, &QLineEdit::textChanged, this, [this] { ok_->setEnabled(!edit_->text().isEmpty()); });
    ok_->setEnabled(!edit_->text().isEmpty());
    // The dialog is centred on the cursor when it first shows.
    placeAtCursorOnShow();
  }
private:
  void onOk() {
    std::string name = edit_->text().toStdString();
    if (name.empty()) return;
    // The name is cut to the byte length kit::utf8Prefix gives for a limit of 7.
    name.resize(kit::utf8Prefix(name, 7));
    if (!p_) return done(1);
    // countName tells how often the name already appears among the record's names.
    int count = countName(p_->names, name.c_str());
    // A null current name is no current name.
    bool own = p_->name && name == p_->name;
    // The name is accepted when unused, or used once by this connector itself. With "IN1" listed
    // once and p->name "IN1", keeping "IN1" passes. With p->name "IN2", the same "IN1" is reported
    // as used.
    if (count == 0 || (count == 1 && own)) {
      // A name with blanks gets kBadName and the dialog stays open.
      if (!isBlankFree(name.c_str())) {
        message(kBadName);
        return;
      }
      kit::copyBounded(p_->name, name, 7);
      // Unless bit 0 of flags is set, value1 and value2 are reset to 0 for the accepted name.
      if (!(p_->flags & 1)) p_->value1 = p_->value2 = 0;
      return done(1);
    }
    // A taken name leaves the dialog open after the message for its kind.
    message(output_ ? kSubOutUsed : kSubInUsed);
  }
  ConnectorParams* p_;
  bool output_ = false;
  QLineEdit* edit_;
  QPushButton* ok_;
};

} // namespace

// ---- 196: the text dialog (its text logic is in core for the CR/LF round trip) ----
namespace {

// Draws the preview string in a frame at a pixel size of height × scale, never below 1. height 18
// with scale 0.5 gives 9 pixels.
class Preview : public QWidget {
public:
  explicit Preview(QWidget* parent) : QWidget(parent) { setMinimumSize(120, 48); }
  int height = 18;
  float scale = 1.0f;
protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    QFont f = font();
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(std::max(1, int(float(height) * scale)));
    p.setFont(f);
    p.setPen(Qt::black);
    // Clipping keeps the largest sizes inside the frame.
    p.setClipRect(rect());
    p.drawText(rect(), Qt::AlignCenter, QString::fromStdString(text(kPreviewText)));
  }
};

class TextDialog : public SwDialog {
public:
  // The program symbol is read from the resources once. It is both the window icon and what
  // paintEvent draws while minimised.
  TextDialog(QWidget* parent, TextParams* p)
      : SwDialog(parent, kDlgText), p_(p),
        symbol_(QPixmap::fromImage(kit::resourceImage(resources(), kProgramSymbol))) {
    setHelpKeyword(text(kKeyText));
    setSizeGripEnabled(true);
    // The window's symbol (large and small, and while dragged minimised).
    if (!symbol_.isNull()) setWindowIcon(QIcon(symbol_));
    auto* lay = new QHBoxLayout(this);
    edit_ = new QPlainTextEdit(this);
    edit_->setObjectName("c1023");
    lay->addWidget(edit_, 1);
    auto* side = new QVBoxLayout;
    auto* label = new QLabel(QString::fromStdString(dialogText(kDlgText, 1095)), this);
    label->setObjectName("c1095");
    side->addWidget(label);
    // Radio buttons 1024, 1025 and 1026 stand for font sizes 8, 16 and 24 (see fontSize).
    for (int i = 0; i < 3; ++i) {
      radio_[i] = new QRadioButton(QString::fromStdString(dialogText(kDlgText, 1024u + unsigned(i))), this);
      radio_[i]->setObjectName(QStringLiteral("c%1").arg(1024 + i));
      side->addWidget(radio_[i]);
      // A click updates the preview's height and OK's state, then repaints the preview.
      connect(radio_[i], &QRadioButton::clicked, this, [this] {
        changed();
        preview_->update();
      });
    }
    preview_ = new Preview(this);
    preview_->setObjectName("c1003");
    side->addWidget(preview_);
    side->addStretch();
    auto* ok = new QPushButton(q(buttonText(kDlgText, 1)), this);
    ok->setObjectName("c1");
    ok->setDefault(false);
    auto* cancel = new QPushButton(q(buttonText(kDlgText, 2)), this);
    cancel->setObjectName("c2");
    side->addWidget(ok);
    side->addWidget(cancel);
    lay->addLayout(side);
    ok_ = ok;
    connect(ok, &QPushButton::clicked, this, [this] { onOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    // Records where the latest insertion ends. The document reports contentsChange before the
    // edit's textChanged, so keepLimit sees the position of the text just added.
    connect(edit_->document(), &QTextDocument::contentsChange, this, [this](int from, int, int added) {
      addedEnd_ = from + added;
    });
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
      keepLimit();
      changed();
    });
  }
  // Fills the dialog from the record; false when the user cancelled the too-long warning.
  bool start() {
    // Without a record, the dialog starts with size 16 selected.
    int font = 16;
    if (p_) {
      std::string shown;
      bool terminated = false;
      // Reads at most size bytes, up to the first NUL. Each carriage return gets a line feed after
      // it: "A\rB" becomes "A\r\nB".
      if (p_->text)
        for (int i = 0; i < p_->size; ++i) {
          char c = p_->text[i];
          if (c == '\0') {
            terminated = true;
            break;
          }
          shown += c;
          if (c == '\r') shown += '\n';
        }
      // When no NUL lies within size bytes, the text is shown cut at size and the user is warned.
      // Cancel on that warning makes start return false.
      if (p_->text && !terminated && message(kTextTooLong, plat::ui::MB_OKCANCEL) == plat::ui::IDCANCEL) return false;
      // One byte is kept for the terminator. A size of 0 or 1 gives a limit of 0.
      limit_ = std::max(0, p_->size - 1);
      // The edit shows line feeds only. The record's own text is shown whole,
      // even beyond the limit (OK cuts it and warns); only typing is limited.
      std::string edit;
      // Dropping the carriage returns leaves one line feed per record break: "A\r\nB" becomes
      // "A\nB".
      for (char c : shown)
        if (c != '\r') edit += c;
      // filling_ keeps keepLimit from cutting the record's own text while it is loaded.
      filling_ = true;
      edit_->setPlainText(QString::fromStdString(edit));
      filling_ = false;
      // length_ starts at the loaded text's length, so a record longer than the limit is not cut
      // at once.
      length_ = storedLength();
      font = p_->fontSize;
      preview_->scale = p_->scale;
    }
    // Sizes above 16 select 24, sizes above 8 select 16, and the rest select 8. A stored 12
    // selects 16.
    radio_[font > 16 ? 2 : font > 8 ? 1 : 0]->setChecked(true);
    changed();
    // The natural size becomes the minimum, so the size grip can only enlarge the dialog.
    adjustSize();
    setMinimumSize(size());
    placeAtCursorOnShow();
    return true;
  }
protected:
  // Minimised, the window shows its symbol centred.
  void paintEvent(QPaintEvent* e) override {
    // Only when minimised with a symbol is the default painting replaced.
    if (!isMinimized() || symbol_.isNull()) return SwDialog::paintEvent(e);
    QPainter painter(this);
    painter.drawPixmap((width() - symbol_.width()) / 2, (height() - symbol_.height()) / 2, symbol_);
  }
private:
  int fontSize() const {
    for (int i = 0; i < 3; ++i)
      if (radio_[i]->isChecked()) return 8 * (i + 1);
    return 0;
  }
  // The length of the edit's text as the record stores it: bytes of UTF-8, a
  // line break one (it goes back as a carriage return alone).
  int storedLength() const { return int(edit_->toPlainText().toUtf8().size()); }
  // The edit holds at most limit_ bytes: what typing or a paste adds beyond
  // it is taken off the end of what was added, whole characters at a time. A
  // text that already was longer (the record's) may shrink but not grow.
  void keepLimit() {
    // Skipped while filling and when there is no record.
    if (filling_ || !p_) return;
    int now = storedLength();
    // Example: a limit of 10 with a record of 15 bytes allows 15. After deleting down to 12,
    // length_ becomes 12, so 12 is allowed from then on.
    int allowed = std::max(limit_, length_);
    if (now > allowed) {
      QTextCursor c(edit_->document());
      // characterCount includes the document's final paragraph separator, hence the minus one when
      // clamping.
      c.setPosition(std::min(addedEnd_, int(edit_->document()->characterCount()) - 1));
      // Removing text fires textChanged again; filling_ makes that nested call return at once.
      filling_ = true;
      // One character at a time is removed before the cursor. With a limit of 5, pasting "defg"
      // after "abc" removes "g" and "f", leaving "abcde".
      while (now > allowed && c.position() > 0) {
        c.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        now = storedLength();
      }
      filling_ = false;
      // The caret is left where the cut stopped.
      edit_->setTextCursor(c);
    }
    length_ = now;
  }
  void changed() {
    int f = fontSize();
    // Sizes 24, 16 and 8 show at heights 24, 18 and 12; no choice also shows 12.
    preview_->height = f == 24 ? 24 : f == 16 ? 18 : 12;
    ok_->setEnabled(!edit_->toPlainText().isEmpty());
  }
  void onOk() {
    // Only an enabled OK, that is a non-empty text, is acted on.
    if (!ok_->isEnabled()) return;
    if (!p_) return done(1);
    std::string t = edit_->toPlainText().toStdString();
    // Without a text buffer in the record, OK keeps the dialog open.
    if (!p_->text || t.empty()) return;
    // A line break of the edit goes back as a carriage return alone.
    std::string out;
    // Line feeds become carriage returns, the reverse of start.
    for (char c : t) out += c == '\n' ? '\r' : c;
    std::size_t room = std::size_t(std::max(0, p_->size - 1));
    bool cut = out.size() > room;
    // The record is written before the warning. After Cancel on the warning, it holds the cut text
    // while the dialog stays open.
    kit::copyBounded(p_->text, out, room);
    if (cut && message(kTextTooLong, plat::ui::MB_OKCANCEL) == plat::ui::IDCANCEL) return;
    int f = fontSize();
    // With no size chosen, the dialog stays open, and the text already written stays in the
    // record.
    if (!f) return;
    p_->fontSize = std::int16_t(f);
    done(1);
  }
  TextParams* p_;
  int limit_ = 0;
  int length_ = 0;
  int addedEnd_ = 0;
  bool filling_ = false;
  QPixmap symbol_;
  QPlainTextEdit* edit_;
  QRadioButton* radio_[3];
  Preview* preview_;
  QPushButton* ok_;
};

} // namespace

} // namespace sw

using namespace sw;

ZERLO_EXPORT int SW07_CallSelectMacroDlg(SwWindow owner, NameNode** names, char* answer) {
  // The answer is emptied before the run, so a cancelled dialog leaves an empty string.
  if (answer) answer[0] = '\0';
  return run(owner, kDlgSelectMacro, [=](QWidget* parent) { return new SelectMacroDialog(parent, names, answer); });
}

// source is matched against the combo entries; destination is the proposed new name.
ZERLO_EXPORT int SW08_CallCopyMacroDlg(SwWindow owner, NameNode** names, char* source, char* destination) {
  return run(owner, kDlgCopyMacro,
             [=](QWidget* parent) { return new CopyOrRenameDialog(parent, kDlgCopyMacro, names, source, destination); });
}

ZERLO_EXPORT int SW09_CallDesignOrDeleteMacroDlg(SwWindow owner, int mode, NameNode** names, char* name) {
  return run(owner, kDlgDesignOrDelete,
             [=](QWidget* parent) { return new DesignOrDeleteDialog(parent, mode, names, name); });
}

// The same dialog as copying, with the rename template and help.
ZERLO_EXPORT int SW10_CallRenameMacroDlg(SwWindow owner, NameNode** names, char* oldName, char* newName) {
  return run(owner, kDlgRenameMacro,
             [=](QWidget* parent) { return new CopyOrRenameDialog(parent, kDlgRenameMacro, names, oldName, newName); });
}

ZERLO_EXPORT int SW30_CallInsertConnectorDlg(SwWindow owner, ConnectorParams* p) {
  return run(owner, kDlgConnector, [=](QWidget* parent) { return new ConnectorDialog(parent, p); });
}

ZERLO_EXPORT int SW31_CallInsertTextDlg(SwWindow owner, TextParams* p) {
  // The caller waits for the run, so the flag outlives the factory.
  bool refused = false;
  // When start is refused, the dialog is deleted unshown and the factory returns null.
  int r = run(owner, kDlgText, [p, &refused](QWidget* parent) -> QDialog* {
    auto* d = new TextDialog(parent, p);
    if (!d->start()) {
      refused = true;
      delete d;
      return nullptr;
    }
    return d;
  });
  // Cancel on the too-long warning at the start ends the dialog as Cancel.
  return refused ? 2 : r;
}
