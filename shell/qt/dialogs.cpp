// The program's own dialogs, built in code with the dialog kit.
#include "shell/dialogs.h"

#include "dialogkit/qtkit.h"
#include "display/gdi.h"
#include "display/qt_device.h"
#include "display/viewport.h"
#include "modelfiles/operands.h"
#include "platform/numtext.h"
#include "shell/binding.h"
#include "shell/help.h"
#include "shell/utilities.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace shell {

namespace {

// The single hook set for the dialogs here. dialogHooks() hands it out by reference. The dialogs
// read blockHelp and valueSheetChanged when a button is clicked, and onlineDisplayRuns when
// dlg_Input is called, so a hook set after a dialog is built still takes effect.
DialogHooks g_hooks;

// The parent given to kit::runModal and to the built-in block help.
Hwnd frame() { return windowHost().frameWindow(); }

// Converts through UTF-8 from c_str(), so the text ends at the first NUL byte. s() below converts
// back to UTF-8 through toStdString.
QString q(const std::string& s) { return QString::fromUtf8(s.c_str()); }
std::string s(const QString& t) { return t.toStdString(); }

// Sets the object name to "c" followed by the id (101 gives "c101") and returns the same widget,
// so it can wrap a new expression.
template <class W> W* named(W* w, int id) {
  w->setObjectName(QStringLiteral("c%1").arg(id));
  return w;
}

// The dialogs' base: OK 1, Cancel 2 (kit::Dialog), a help context while open.
class ZDialog : public kit::Dialog {
public:
  // The caption is read as UTF-8, which the German captions with umlauts need.
  ZDialog(QWidget* parent, const char* caption) : kit::Dialog(parent) {
    setWindowTitle(QString::fromUtf8(caption));
  }
  // The layout goes while this is still a dialog: its removal reaches the
  // dialog kit's event filter, which takes the object for a QDialog.
  ~ZDialog() override { delete layout(); }
  // Every button takes Enter while it has the focus (Abbruch cancels, Hilfe
  // helps); elsewhere Enter is the dialog's default button, OK.
  QPushButton* button(int id, const char* text, bool isDefault = false) {
    // The id only sets the object name; each dialog connects the button's clicked signal itself.
    auto* b = named(new QPushButton(QString::fromUtf8(text), this), id);
    // autoDefault lets a focused button take Enter, and setDefault marks the one button that takes
    // Enter when the focus is elsewhere.
    b->setAutoDefault(true);
    b->setDefault(isDefault);
    return b;
  }
  QLabel* label(const char* text) { return new QLabel(QString::fromUtf8(text), this); }
  // F1 opens the help of the context the dialog set while it is open.
  void keyPressEvent(QKeyEvent* e) override {
    // Ctrl+F1 is passed on to the kit; F1 alone, or with other modifiers, shows the help of the
    // current context.
    if (e->key() == Qt::Key_F1 && !(e->modifiers() & Qt::ControlModifier)) {
      help_ShowContext();
      return;
    }
    kit::Dialog::keyPressEvent(e);
  }
  // Centred on the screen when it first shows.
  void centreOnScreen() {
    // Without a primary screen the dialog keeps the position it has.
    QScreen* sc = QGuiApplication::primaryScreen();
    if (!sc) return;
    // Sized first so that rect() holds the final size. For example, an area of 0..1919 x 0..1039
    // has its centre at (959,519), and a 400x300 dialog has its centre at (199,149), so the dialog
    // moves to (760,370).
    adjustSize();
    const QRect r = sc->availableGeometry();
    move(r.center() - rect().center());
  }
};

// Runs a dialog under its help context; 1 for OK, 0 otherwise.
int runDialog(int templateId, int helpContext, const kit::DialogFactory& make) {
  // help_SetContext gives back the context it replaces, which is kept in prev and restored
  // afterwards. A help context of 0 (used by the input and flag dialogs) leaves the context
  // untouched.
  const int prev = helpContext ? help_SetContext(std::uint16_t(helpContext)) : 0;
  // The dialog is named to the kit by the library and template id. The factory builds it under the
  // parent that the kit passes in.
  const int r = kit::runModal(frame(), make, kit::DialogId{kDialogLibrary, templateId});
  if (helpContext) help_SetContext(std::uint16_t(prev));
  // Any other result of runModal, a rejection included, becomes 0.
  return r == 1 ? 1 : 0;
}

// A name from an enumeration: cut at a blank or form feed, at most 30 characters.
std::string enumName(std::string n) {
  // Cuts at the first blank or form feed: "Motor  \fx" becomes "Motor". The 30-character cut
  // counts bytes.
  const std::size_t at = n.find_first_of(" \f");
  if (at != std::string::npos) n.resize(at);
  if (n.size() > 30) n.resize(30);
  return n;
}

// Collects library names through the first/next callbacks, which write each name into n. A missing
// firstLibrary, or one that returns false, gives an empty list. A missing nextLibrary gives only
// the first name. The list stops at 256 names.
std::vector<std::string> libraries(const SelectCallbacks& cb) {
  std::vector<std::string> out;
  std::string n;
  if (!cb.firstLibrary || !cb.firstLibrary(n)) return out;
  do out.push_back(enumName(n));
  while (out.size() < 256 && cb.nextLibrary && cb.nextLibrary(n));
  return out;
}

// The same walk as libraries(), over the blocks of one library, with the library name passed to
// both callbacks.
std::vector<std::string> blocks(const SelectCallbacks& cb, const std::string& library) {
  std::vector<std::string> out;
  std::string n;
  if (!cb.firstBlock || !cb.firstBlock(library, n)) return out;
  do out.push_back(enumName(n));
  while (out.size() < 256 && cb.nextBlock && cb.nextBlock(library, n));
  return out;
}

// Clears first, so a refill replaces the entries instead of adding to them.
void fill(QListWidget* list, const std::vector<std::string>& names) {
  list->clear();
  for (const auto& n : names) list->addItem(q(n));
}

// Exact, case-sensitive comparison of whole entries. The result is -1 when no entry matches or the
// list is empty.
int rowOf(QListWidget* list, const std::string& name) {
  for (int i = 0; i < list->count(); ++i)
    if (s(list->item(i)->text()) == name) return i;
  return -1;
}

// The current item counts only while it is also selected. LibraryDialog's OK therefore needs a
// selected library, not just a current one.
std::string currentText(QListWidget* list) {
  auto* it = list->currentItem();
  return it && it->isSelected() ? s(it->text()) : std::string();
}

// The entry of the current row: a press makes a row current before it
// selects it, so a list that follows another's current row reads this.
std::string currentRowText(QListWidget* list) {
  auto* it = list->currentItem();
  return it ? s(it->text()) : std::string();
}

// The picture's device as a window of the drawing layer.
class ImageWindow : public disp::DrawWindow {
public:
  // Paint and DC requests both return the one device, and ending or releasing does nothing. The
  // device therefore lives exactly as long as its owner, the stack frame of dlg_RenderPreview.
  explicit ImageWindow(disp::Device* d) : d_(d) {}
  disp::Device* beginPaint() override { return d_; }
  void endPaint() override {}
  disp::Device* getDc() override { return d_; }
  void releaseDc() override {}
private:
  disp::Device* d_;
};

// ---- template 5 ----
class BlockDialog : public ZDialog {
public:
  // cb_ keeps a reference to the callbacks. dlg_SelectBlock holds them for the whole modal run.
  BlockDialog(QWidget* parent, const SelectCallbacks& cb) : ZDialog(parent, "Baustein auswählen"), cb_(cb) {
    auto* grid = new QGridLayout(this);
    edit_ = named(new QLineEdit(this), 101);
    // The same 30-character limit that enumName puts on list entries.
    edit_->setMaxLength(30);
    blocks_ = named(new QListWidget(this), 104);
    libs_ = named(new QListWidget(this), 105);
    preview_ = named(new QLabel(this), 128);
    // The fixed size makes width() and height() 160x120 before the dialog is shown, which
    // updatePreview relies on during construction.
    preview_->setFixedSize(160, 120);
    preview_->setFrameShape(QFrame::Box);
    // Each label names the control it stands over.
    QLabel* nameLabel = label("Auswahl");
    QLabel* blockLabel = label("Baustein");
    QLabel* libraryLabel = label("Bibliothek");
    nameLabel->setBuddy(edit_);
    blockLabel->setBuddy(blocks_);
    libraryLabel->setBuddy(libs_);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(edit_, 1, 0);
    grid->addWidget(blockLabel, 2, 0);
    grid->addWidget(blocks_, 3, 0);
    grid->addWidget(libraryLabel, 0, 1);
    // The library list spans grid rows 1 to 3 and the preview spans all four rows of column 2. The
    // button row below spans every column.
    grid->addWidget(libs_, 1, 1, 3, 1);
    grid->addWidget(preview_, 0, 2, 4, 1);
    auto* row = new QHBoxLayout;
    QPushButton* ok = button(106, "&OK", true);
    QPushButton* cancel = button(107, "&Abbruch");
    QPushButton* help = button(122, "&Hilfe");
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(help);
    grid->addLayout(row, 4, 0, 1, 3);

    // selectionState outlives the dialog, so a new opening reselects the last library and block
    // and reuses the last position.
    SelectionState& st = selectionState();
    fill(libs_, libraries(cb_));
    const int lib = rowOf(libs_, st.blockLibrary);
    if (lib >= 0) libs_->setCurrentRow(lib);
    else if (libs_->count() > 0) libs_->setCurrentRow(0);   // no library chosen yet: the first
    // Fills the blocks of the current library without selecting the first, so that the stored
    // block name can be looked up next.
    refillBlocks(false);
    const int blk = rowOf(blocks_, st.blockName);
    // When the stored block is not in the list, no row is current. The edit field still shows the
    // stored name.
    if (blk >= 0) blocks_->setCurrentRow(blk);
    edit_->setText(q(st.blockName));
    edit_->selectAll();
    edit_->setFocus();
    // Draws the preview for the initial text before the dialog is shown.
    updatePreview();

    // textEdited comes only from user typing, not from setText, so the list handler writing into
    // the field does not loop back here.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& t) {
      // The list marks the first entry the typed text begins; a name no entry
      // begins with (a built-in gate typed under Standard) marks none, so the
      // list never shows an entry that OK would not take.
      QSignalBlocker b(blocks_);
      // With the list's signals blocked, setCurrentRow does not reach the currentRowChanged
      // handler, which would replace the typed prefix with the whole entry. For example, typing
      // "Mo" marks "Motor" while the field keeps "Mo". The startsWith comparison is
      // case-sensitive.
      int match = -1;
      for (int i = 0; i < blocks_->count() && match < 0; ++i)
        if (blocks_->item(i)->text().startsWith(t)) match = i;
      if (match >= 0) {
        blocks_->setCurrentRow(match);
      } else {
        blocks_->clearSelection();
        blocks_->setCurrentRow(-1);
      }
      updatePreview();
    });
    // Row -1 means the list has no current row; the field is then left as it is.
    connect(blocks_, &QListWidget::currentRowChanged, this, [this](int r) {
      if (r < 0) return;
      edit_->setText(blocks_->item(r)->text());
      updatePreview();
    });
    // A double-click ends the dialog like Enter does, so okFromEnter becomes true.
    connect(blocks_, &QListWidget::itemDoubleClicked, this, [this] { finish(true); });
    // A change of library refills the blocks and selects the first, which also rewrites the field
    // and the preview.
    connect(libs_, &QListWidget::currentRowChanged, this, [this](int) { refillBlocks(true); });
    connect(ok, &QPushButton::clicked, this, [this] { finish(false); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The help gets the name with trailing blanks removed and cut to 16 characters, along with the
    // current library. The blockHelp hook replaces the built-in help when it is set.
    connect(help, &QPushButton::clicked, this, [this] {
      std::string name = s(edit_->text());
      while (!name.empty() && name.back() == ' ') name.pop_back();
      if (name.size() > 16) name.resize(16);
      if (g_hooks.blockHelp) g_hooks.blockHelp(currentRowText(libs_), name);
      else help_ShowBlockHelp(frame(), currentRowText(libs_), name);
    });
    // Placed last, so that adjustSize measures the fully built dialog.
    place();
  }
  // The results read by dlg_SelectBlock's finished handler. They stay empty unless finish()
  // accepts.
  std::string block, library;

protected:
  // Return or Enter that reaches the dialog itself finishes it as from Enter. Every other key goes
  // on to ZDialog for F1.
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      finish(true);
      return;
    }
    ZDialog::keyPressEvent(e);
  }
  // Only moves while the dialog is visible are stored. The move place() makes during construction
  // is therefore not recorded, and the next opening reuses where the user left the dialog.
  void moveEvent(QMoveEvent* e) override {
    ZDialog::moveEvent(e);
    if (!isVisible()) return;
    SelectionState& st = selectionState();
    st.left = x();
    st.top = y();
    st.hasPosition = true;
  }

private:
  // The first opening centres the dialog; later ones clamp the stored corner into the available
  // area. With an area of 0..1919 and a width of 400, a stored left of 1800 becomes 1519. The
  // max() keeps the upper bound at least the lower one: a dialog 2000 wide gets x = 0.
  void place() {
    SelectionState& st = selectionState();
    if (!st.hasPosition) {
      centreOnScreen();
      return;
    }
    adjustSize();
    QScreen* sc = QGuiApplication::primaryScreen();
    int x = st.left, y = st.top;
    if (sc) {
      const QRect r = sc->availableGeometry();
      x = std::clamp(x, r.left(), std::max(r.left(), r.right() - width()));
      y = std::clamp(y, r.top(), std::max(r.top(), r.bottom() - height()));
    }
    move(x, y);
  }
  // The signal blocker keeps clear() and setCurrentRow(0) from reaching the list handler, so this
  // method writes the field and redraws the preview itself, once.
  void refillBlocks(bool selectFirst) {
    QSignalBlocker b(blocks_);
    fill(blocks_, blocks(cb_, currentRowText(libs_)));
    if (selectFirst && blocks_->count() > 0) {
      blocks_->setCurrentRow(0);
      edit_->setText(blocks_->item(0)->text());
      updatePreview();
    }
  }
  // Renders what is typed, even when no entry matches. dlg_RenderPreview then returns a white
  // image when the size callback does not know the name.
  void updatePreview() {
    const QImage img = dlg_RenderPreview(cb_, currentRowText(libs_), s(edit_->text()), preview_->width(), preview_->height());
    preview_->setPixmap(QPixmap::fromImage(img));
  }
  // The name is cut to 15 characters, and an empty one keeps the dialog open. The library is cut
  // to 15 characters too and is empty when the list has no current row. okFromEnter records
  // whether Enter or a double-click ended the dialog.
  void finish(bool fromEnter) {
    std::string name = s(edit_->text()).substr(0, 15);
    if (name.empty()) return;   // the dialog stays open
    block = name;
    library = currentRowText(libs_).substr(0, 15);
    selectionState().okFromEnter = fromEnter;
    accept();
  }
  const SelectCallbacks& cb_;
  QLineEdit* edit_;
  QListWidget* blocks_;
  QListWidget* libs_;
  QLabel* preview_;
};

// ---- templates 20 and 67 ----
class LibraryDialog : public ZDialog {
public:
  // Lists the libraries with the blocks of the current one beside them. Only the library is
  // returned.
  LibraryDialog(QWidget* parent, const char* caption, const SelectCallbacks& cb) : ZDialog(parent, caption), cb_(cb) {
    auto* grid = new QGridLayout(this);
    libs_ = named(new QListWidget(this), 105);
    blocks_ = named(new QListWidget(this), 104);
    // The block list only shows entries; nothing in it can be selected.
    blocks_->setSelectionMode(QAbstractItemView::NoSelection);
    grid->addWidget(libs_, 0, 0);
    grid->addWidget(blocks_, 0, 1);
    auto* row = new QHBoxLayout;
    QPushButton* ok = button(106, "&OK", true);
    QPushButton* cancel = button(107, "&Abbruch");
    row->addWidget(ok);
    row->addWidget(cancel);
    grid->addLayout(row, 1, 0, 1, 2);
    fill(libs_, libraries(cb_));
    // Connected before row 0 is made current, so that the first setCurrentRow already fills the
    // block list.
    connect(libs_, &QListWidget::currentRowChanged, this, [this](int) { fill(blocks_, blocks(cb_, currentRowText(libs_))); });
    if (libs_->count() > 0) libs_->setCurrentRow(0);
    libs_->setFocus();
    // OK needs a current, selected library through currentText. Without one the dialog stays open.
    connect(ok, &QPushButton::clicked, this, [this] {
      library = currentText(libs_);
      if (!library.empty()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    centreOnScreen();
  }
  std::string library;
private:
  const SelectCallbacks& cb_;
  QListWidget* libs_;
  QListWidget* blocks_;
};

// The template id doubles as the help context. The finished handler copies the choice while the
// dialog still exists. library is written only on OK and keeps its value on Cancel.
int libraryDialog(int templateId, const char* caption, const SelectCallbacks& cb, std::string& library) {
  std::string chosen;
  const int r = runDialog(templateId, templateId, [&](QWidget* parent) -> QDialog* {
    auto* d = new LibraryDialog(parent, caption, cb);
    QObject::connect(d, &QDialog::finished, [d, &chosen](int) { chosen = d->library; });
    return d;
  });
  if (r == 1) library = chosen;
  return r;
}

// ---- numbers ----
std::string realText(double v, int digits) {
  // For example, digits 13 gives "%.13g". The 8-byte buffer holds this for counts of up to three
  // digits.
  char fmt[8];
  std::snprintf(fmt, sizeof fmt, "%%.%dg", digits);
  return plat::num::formatDouble(fmt, v);
}
std::string intText(double v) {
  // NaN and infinities give "0". Other values are clamped to 32 bits and then cut toward zero by
  // the cast: 3e9 gives "2147483647", 2.7 gives "2" and -2.7 gives "-2".
  if (!std::isfinite(v)) return "0";
  return std::to_string(static_cast<long long>(std::clamp(v, -2147483648.0, 2147483647.0)));
}
// The leading number of a text (what the C conversion takes), 0 without one.
double toReal(const std::string& text, std::size_t maxChars) {
  // Only the first maxChars characters count. Leading blanks and tabs are skipped, and a '+' is
  // stepped over because from_chars does not take it. Trailing text is ignored: "  +12.5abc" gives
  // 12.5, while "abc" or an out-of-range number gives 0. from_chars also reads "inf" and "nan".
  std::string t = text.substr(0, maxChars);
  std::size_t b = t.find_first_not_of(" \t");
  if (b == std::string::npos) return 0;
  const char* first = t.c_str() + b;
  if (*first == '+') ++first;
  double v = 0;
  auto r = std::from_chars(first, t.c_str() + t.size(), v);
  return r.ec == std::errc() ? v : 0;
}
// Reads up to 64 characters, cuts toward zero and clamps to 32 bits: "-3.9" gives -3. A non-finite
// value gives 0.
long toLong(const std::string& text) {
  double v = toReal(text, 64);
  if (!std::isfinite(v)) return 0;
  return static_cast<long>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// The operand table's entries: designation and remark ("%%" = empty).
std::string shownEntry(const std::string& v) { return v.rfind("%%", 0) == 0 ? std::string() : v; }

// Class 0 and any class outside 0..12 give an empty prefix; for example, class 8 gives "PF" and
// class 11 gives "PL".
const char* classPrefix(int cls) {
  static const char* const names[13] = {"", "M", "E", "A", "DF", "DW", "DL", "DT", "PF", "PW", "B", "PL", "PT"};
  return cls >= 0 && cls < 13 ? names[cls] : "";
}

// ---- templates 26 and 41 ----
struct ParamResult { std::string value; bool ok = false; };

// accepts: whether the value text is one the caller can take; a text it does
// not take is refused with 50048 and the dialog stays open (nothing stored).
ParamResult paramDialog(int templateId, int cls, long index, const std::string& operand, const std::string& valueText,
                        const std::function<bool(const std::string&)>& accepts = {}) {
  // res stays empty and not ok unless OK passes every check. runDialog's own result is not used;
  // res.ok is the answer.
  ParamResult res;
  runDialog(templateId, templateId, [&](QWidget* parent) -> QDialog* {
    auto* d = new ZDialog(parent, templateId == 41 ? "Eingabe Textparameter" : "Parametereingabe");
    auto* grid = new QGridLayout(d);
    // The descriptor may be null, in which case the name and remark start empty. OK looks the
    // descriptor up again instead of keeping this pointer.
    modelfiles::IoDescriptor* desc = modelfiles::va_Descriptor(unsigned(cls), unsigned(index));
    auto* op = named(new QLabel(q(operand), d), 111);
    auto* name = named(new QLineEdit(d), 112);
    auto* nameShown = named(new QLabel(d), 113);
    auto* value = named(new QLineEdit(d), 114);
    auto* remark = named(new QLineEdit(d), 115);
    // These limits match the cuts applied at OK: name 14, value 29, remark 30 characters.
    name->setMaxLength(14);
    remark->setMaxLength(30);
    value->setMaxLength(29);
    if (desc) {
      name->setText(q(shownEntry(desc->name)));
      // The label mirrors the name field; the textChanged connection below keeps it in step.
      nameShown->setText(name->text());
      remark->setText(q(shownEntry(desc->comment)));
    }
    value->setText(q(valueText));
    value->selectAll();
    value->setFocus();
    grid->addWidget(d->label("Parameter"), 0, 0);
    grid->addWidget(op, 0, 1);
    grid->addWidget(d->label("Bezeichnung"), 1, 0);
    grid->addWidget(name, 1, 1);
    grid->addWidget(nameShown, 1, 2);
    grid->addWidget(d->label(templateId == 41 ? "Text" : "Wert"), 2, 0);
    grid->addWidget(value, 2, 1);
    grid->addWidget(d->label("Bemerkung"), 3, 0);
    grid->addWidget(remark, 3, 1, 1, 2);
    QPushButton* ok = d->button(1, "&OK", true);
    QPushButton* cancel = d->button(2, "&Abbruch");
    auto* row = new QHBoxLayout;
    row->addWidget(ok);
    row->addWidget(cancel);
    grid->addLayout(row, 4, 0, 1, 3);
    QObject::connect(name, &QLineEdit::textChanged, nameShown, &QLabel::setText);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    // Widgets are captured by value and res by reference. res lives in paramDialog's frame, which
    // lasts through the modal run.
    QObject::connect(ok, &QPushButton::clicked, d, [=, &res] {
      modelfiles::IoDescriptor* entry = modelfiles::va_Descriptor(unsigned(cls), unsigned(index));
      // Without a descriptor, message 50013 is shown and the dialog closes as cancelled, so res.ok
      // stays false.
      if (!entry) {
        msg_Box(50013, 0);
        d->reject();
        return;
      }
      // The check sees the same 29-character cut that is returned. An empty accepts function takes
      // every text.
      if (accepts && !accepts(s(value->text()).substr(0, 29))) {
        msg_Box(50048, 0);
        value->selectAll();
        value->setFocus();
        return;
      }
      std::string n = s(name->text()).substr(0, 14);
      // A name of blanks only is stored as empty.
      if (n.find_first_not_of(' ') == std::string::npos) n.clear();
      entry->name = n;
      entry->comment = s(remark->text()).substr(0, 30);
      res.value = s(value->text()).substr(0, 29);
      res.ok = true;
      // The hook runs after the descriptor is written and before the dialog closes.
      if (g_hooks.valueSheetChanged) g_hooks.valueSheetChanged();
      d->accept();
    });
    d->centreOnScreen();
    return d;
  });
  return res;
}

// ---- templates 9 and 10 ----
class VectorDialog : public ZDialog {
public:
  // values: the copy the dialog edits (count elements, a matrix two columns of count).
  VectorDialog(QWidget* parent, bool matrix, int cls, long index, int count, long secondOffset,
               std::vector<double>& values)
      : ZDialog(parent, matrix ? "Matrixeingabe" : "Vektoreingabe"), matrix_(matrix), cls_(cls), index_(index),
        count_(count), second_(secondOffset), v_(values) {
    auto* grid = new QGridLayout(this);
    grid->addWidget(label(matrix ? "Dimension:" : "Dimension"), 0, 0);
    auto* dim = named(new QLabel(QString::number(count), this), 101);
    grid->addWidget(dim, 0, 1);
    grid->addWidget(label("Nr."), 1, 0);
    grid->addWidget(label(matrix ? "Name 1" : "Para."), 1, 1);
    grid->addWidget(label(matrix ? "Wert 1" : "Wert"), 1, 2);
    if (matrix) {
      grid->addWidget(label("Name 2"), 1, 3);
      grid->addWidget(label("Wert 2"), 1, 4);
    }
    // Five rows of widgets form a window onto count elements: row r shows element p_ + r. Rows
    // past count are hidden. The object names run in blocks of five per column (102, 107, 112,
    // 117, 122).
    for (int r = 0; r < 5; ++r) {
      nr_[r] = named(new QLabel(this), 102 + r);
      op_[r] = named(new QLabel(this), 107 + r);
      val_[r] = named(new QLineEdit(this), 112 + r);
      grid->addWidget(nr_[r], 2 + r, 0);
      grid->addWidget(op_[r], 2 + r, 1);
      grid->addWidget(val_[r], 2 + r, 2);
      if (matrix) {
        op2_[r] = named(new QLabel(this), 117 + r);
        val2_[r] = named(new QLineEdit(this), 122 + r);
        grid->addWidget(op2_[r], 2 + r, 3);
        grid->addWidget(val2_[r], 2 + r, 4);
      }
      const bool shown = r < count;
      for (QWidget* w : {static_cast<QWidget*>(nr_[r]), static_cast<QWidget*>(op_[r]), static_cast<QWidget*>(val_[r])})
        w->setVisible(shown);
      if (matrix) {
        op2_[r]->setVisible(shown);
        val2_[r]->setVisible(shown);
      }
      // textEdited, which comes only from typing, writes into v_ at once. A value typed before
      // scrolling therefore survives refresh().
      connect(val_[r], &QLineEdit::textEdited, this, [this, r](const QString& t) { store(r, 0, t); });
      if (matrix)
        connect(val2_[r], &QLineEdit::textEdited, this, [this, r](const QString& t) { store(r, 1, t); });
    }
    bar_ = named(new QScrollBar(Qt::Vertical, this), 100);
    // For example, count 12 gives positions 0..7, and position 7 shows elements 7 to 11. With
    // count 5 or less the range is 0..0.
    bar_->setRange(0, std::max(0, count - 5));
    bar_->setPageStep(5);
    bar_->setSingleStep(1);
    bar_->setVisible(count >= 5);
    grid->addWidget(bar_, 2, matrix ? 5 : 3, 5, 1);
    connect(bar_, &QScrollBar::valueChanged, this, [this](int p) { scrollTo(p); });
    grid->addWidget(label("Name"), 7, 0);
    name_ = named(new QLineEdit(this), 127);
    name_->setMaxLength(14);
    grid->addWidget(name_, 7, 1, 1, matrix ? 4 : 2);
    // The name field starts from the descriptor of the first element, with "%%" shown as empty.
    if (modelfiles::IoDescriptor* d = modelfiles::va_Descriptor(unsigned(cls), unsigned(index))) name_->setText(q(shownEntry(d->name)));
    QPushButton* ok = button(1, "&OK", true);
    QPushButton* cancel = button(2, "&Abbruch");
    auto* row = new QHBoxLayout;
    row->addWidget(ok);
    row->addWidget(cancel);
    grid->addLayout(row, 8, 0, 1, matrix ? 6 : 4);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // OK stores the visible rows again from their texts, cut to 19 characters, and takes the
    // designation cut to 14 characters.
    connect(ok, &QPushButton::clicked, this, [this] {
      for (int r = 0; r < 5 && p_ + r < count_; ++r) {
        store(r, 0, val_[r]->text().left(19));
        if (matrix_) store(r, 1, val2_[r]->text().left(19));
      }
      designation = s(name_->text()).substr(0, 14);
      accept();
    });
    refresh();
    centreOnScreen();
  }
  std::string designation;

private:
  // The element index is p_ + row, and column 1 starts at count_. For example, count 10, p_ 3, row
  // 2 and column 1 write v_[15]. Only the first 11 characters are read, and a non-number stores 0.
  void store(int row, int column, const QString& t) {
    const int i = p_ + row;
    if (i >= count_) return;
    v_[std::size_t(column * count_ + i)] = toReal(s(t), 11);
  }
  // For count below 5, count_ - 5 is negative and p_ becomes 0.
  void scrollTo(int p) {
    p_ = std::max(0, std::min(p, count_ - 5));
    refresh();
  }
  // Each row shows the class prefix with the operand number: index_ + i for the first column and
  // index_ + second_ + i for the second. Class 8 shows reals (12 digits in column 1, 13 in column
  // 2); other classes show integers.
  void refresh() {
    for (int r = 0; r < 5 && p_ + r < count_; ++r) {
      const int i = p_ + r;
      nr_[r]->setText(QString::number(i));
      op_[r]->setText(q(std::string(classPrefix(cls_)) + std::to_string(index_ + i)));
      const double a = v_[std::size_t(i)];
      val_[r]->setText(q(cls_ == 8 ? realText(a, 12) : intText(a)));
      if (matrix_) {
        op2_[r]->setText(q(std::string(classPrefix(cls_)) + std::to_string(index_ + second_ + i)));
        const double b = v_[std::size_t(count_ + i)];
        val2_[r]->setText(q(cls_ == 8 ? realText(b, 13) : intText(b)));
      }
    }
  }
  bool matrix_;
  int cls_;
  long index_;
  int count_;
  long second_;
  // The caller's copy. Edits land here directly, and the caller writes them back only on OK.
  std::vector<double>& v_;
  // The element shown in the top row; set by scrollTo.
  int p_ = 0;
  QLabel* nr_[5]{};
  QLabel* op_[5]{};
  QLabel* op2_[5]{};
  QLineEdit* val_[5]{};
  QLineEdit* val2_[5]{};
  QScrollBar* bar_ = nullptr;
  QLineEdit* name_ = nullptr;
};

int vectorOrMatrix(bool matrix, double* values, double clsD, double indexD, double countD, std::uint16_t* changed) {
  // Only classes 8, 9 and 11 are taken; any other shows message 40010 and returns 0.
  const int cls = int(clsD);
  if (cls != 8 && cls != 9 && cls != 11) {
    msg_Box(40010, 0);
    return 0;
  }
  if (!values) {
    msg_Box(50015, 0);
    return 0;
  }
  const long index = long(indexD);
  // NaN, zero or a negative count gives 0, and a fraction is cut. given is also where the second
  // matrix column starts in values.
  const long given = countD > 0 && std::isfinite(countD) ? long(countD) : 0;
  // At most 64 matrix rows or 130 vector elements are shown. For example, countD 200 on a matrix
  // gives count 64, with the second column read from values[200 + i].
  const int count = int(std::min<long>(given, matrix ? 64 : 130));
  std::vector<double> copy;
  try {
    // If the copy cannot be allocated, message 50014 is shown and 0 is returned.
    copy.assign(std::size_t(count) * (matrix ? 2 : 1), 0.0);
  } catch (const std::bad_alloc&) {
    msg_Box(50014, 0);
    return 0;
  }
  // The second column lies behind all given rows, also when fewer are shown.
  for (int i = 0; i < count; ++i) {
    // Only the first count elements of each column are copied into the dialog's copy.
    copy[std::size_t(i)] = values[i];
    if (matrix) copy[std::size_t(count + i)] = values[given + i];
  }
  std::string designation;
  // Template 9 or 10 serves as both the dialog and its help context.
  const int r = runDialog(matrix ? 10 : 9, matrix ? 10 : 9, [&](QWidget* parent) -> QDialog* {
    auto* d = new VectorDialog(parent, matrix, cls, index, count, given, copy);
    // Copies the designation while the dialog still exists.
    QObject::connect(d, &QDialog::finished, [d, &designation](int) { designation = d->designation; });
    return d;
  });
  // On Cancel the values, the descriptors and *changed stay untouched.
  if (r != 1) return 0;
  for (int i = 0; i < count; ++i) {
    values[i] = copy[std::size_t(i)];
    if (matrix) values[given + i] = copy[std::size_t(count + i)];
  }
  // The name becomes the designation of every element shown.
  auto designate = [&](long operand) {
    // A null result from va_EnsureDescriptor is skipped.
    if (modelfiles::IoDescriptor* e = modelfiles::va_EnsureDescriptor(unsigned(cls), unsigned(operand))) e->name = designation;
  };
  // For example, index 100 and given 3 designate 100..102 and, in a matrix, 103..105.
  for (int i = 0; i < count; ++i) {
    designate(index + i);
    if (matrix) designate(index + given + i);
  }
  if (changed) *changed = 1;
  return 1;
}

// ---- template 7 ----
std::string& inputDialog(const std::string& caption, std::string& text, int maxLength, std::uint16_t* ok) {
  // Cleared first, so every path that does not end in OK reports 0.
  if (ok) *ok = 0;
  // A text of 48 characters or more is not offered, and the field starts empty. Trailing blanks
  // are dropped.
  std::string offered = text.size() < 48 ? text : std::string();
  while (!offered.empty() && offered.back() == ' ') offered.pop_back();
  std::string answer;
  // Help context 0 leaves the current context as it is.
  const int r = runDialog(7, 0, [&](QWidget* parent) -> QDialog* {
    auto* d = new ZDialog(parent, "Eingabe");
    auto* layout = new QVBoxLayout(d);
    auto* edit = named(new QLineEdit(q(offered), d), 101);
    // When a form title exists it replaces the caption, and the caption becomes a label above the
    // field.
    if (const std::string& title = dlg_FormTitle(); !title.empty()) {
      // A gate's form: its title above, the question beside the field.
      d->setWindowTitle(q(title));
      if (!caption.empty()) {
        auto* question = named(new QLabel(q(caption), d), 108);
        question->setBuddy(edit);
        layout->addWidget(question);
      }
    } else if (!caption.empty()) {
      d->setWindowTitle(q(caption));
    }
    // maxLength counts a terminator: 30 allows 29 characters. A maxLength of 1 or less sets no
    // limit on the field.
    if (maxLength > 1) edit->setMaxLength(maxLength - 1);
    edit->selectAll();
    edit->setFocus();
    layout->addWidget(edit);
    auto* row = new QHBoxLayout;
    QPushButton* okB = d->button(106, "&OK", true);
    QPushButton* cancel = d->button(107, "&Abbruch");
    row->addWidget(okB);
    row->addWidget(cancel);
    layout->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(okB, &QPushButton::clicked, d, [d, edit, &answer] {
      answer = s(edit->text());
      if (answer.empty()) d->reject();   // an empty text counts as Cancel
      else d->accept();
    });
    d->centreOnScreen();
    return d;
  });
  if (r == 1) {
    // The answer is cut again on the same rule. A maxLength of 0 or less leaves it uncut.
    if (maxLength > 0 && answer.size() > std::size_t(maxLength - 1)) answer.resize(std::size_t(maxLength - 1));
    text = answer;
    if (ok) *ok = 1;
  }
  // Returns the caller's own string, unchanged unless OK was pressed.
  return text;
}

// ---- templates 31 and 32 ----
void flagDialog(bool bits, const std::string& text, std::uint8_t* value, std::uint16_t* ok, int width = 8) {
  if (ok) *ok = 0;
  // Without a value nothing is shown and *ok stays 0.
  if (!value) return;
  // As many boxes as the word has bits: a box for a bit the word does not
  // have would be dropped from the answer without a word.
  const int count = std::clamp(width, 1, 8);
  // Bits above the box count are dropped: width 3 gives the mask 0b111, so a value of 0xFF starts
  // as 7.
  std::uint8_t answer = std::uint8_t(*value & ((1u << count) - 1u));
  const int r = runDialog(bits ? 32 : 31, 0, [&](QWidget* parent) -> QDialog* {
    // The caption is replaced by the form title when one is set.
    auto* d = new ZDialog(parent, "Zerlo");
    if (const std::string& title = dlg_FormTitle(); !title.empty()) d->setWindowTitle(q(title));
    auto* layout = new QVBoxLayout(d);
    layout->addWidget(named(new QLabel(q(text), d), 109));
    std::vector<QAbstractButton*> boxes;
    auto* row = new QHBoxLayout;
    if (bits) {
      for (int n = 0; n < count; ++n) {
        auto* b = named(new QCheckBox(QString::number(n), d), 132 + n);
        // Box n shows bit n, and its object name is 132 + n.
        b->setChecked((answer >> n) & 1);
        row->addWidget(b);
        boxes.push_back(b);
      }
    } else {
      auto* on = named(new QRadioButton("ON", d), 133);
      auto* off = named(new QRadioButton("OFF", d), 132);
      (answer ? on : off)->setChecked(true);
      row->addWidget(on);
      row->addWidget(off);
      // Ordered so that boxes[1] is ON whatever the layout order is.
      boxes = {off, on};
    }
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    QPushButton* okB = d->button(1, "&OK", true);
    QPushButton* cancel = d->button(2, "&Abbruch");
    buttons->addWidget(okB);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    // Builds the answer from the count boxes only, so bits above count come back as 0.
    QObject::connect(okB, &QPushButton::clicked, d, [d, boxes, bits, count, &answer] {
      if (bits) {
        answer = 0;
        for (int n = 0; n < count; ++n)
          if (boxes[std::size_t(n)]->isChecked()) answer = std::uint8_t(answer | (1u << n));
      } else {
        // The result is exactly 1 or 0, so any nonzero value shown as ON is returned as 1.
        answer = boxes[1]->isChecked() ? 1 : 0;
      }
      d->accept();
    });
    d->centreOnScreen();
    return d;
  });
  if (r == 1) {
    *value = answer;
    if (ok) *ok = 1;
  }
}

} // namespace

// Returns the hook set the dialogs read, for callers to fill in.
DialogHooks& dialogHooks() { return g_hooks; }

// Only shrinks, never enlarges. For an area of 160x120 and a block of 320x100, zx is 0.5 and zy is
// 1, so zoom is 0.5. offsetY is (120/0.5 − 100)/2 = 70, in block units, and offsetX stays unset
// because the block is not narrower than the area. Any size of zero or less returns the default
// PreviewFit.
PreviewFit dlg_PreviewFit(int areaW, int areaH, int blockW, int blockH) {
  PreviewFit f;
  if (blockW <= 0 || blockH <= 0 || areaW <= 0 || areaH <= 0) return f;
  float zx = 1.0f, zy = 1.0f;
  if (blockW >= areaW) zx = float(areaW) / float(blockW);
  if (blockH >= areaH) zy = float(areaH) / float(blockH);
  f.zoom = std::min(zx, zy);
  if (blockW < areaW) f.offsetX = int((float(areaW) / f.zoom - float(blockW)) / 2);
  if (blockH < areaH) f.offsetY = int((float(areaH) / f.zoom - float(blockH)) / 2);
  return f;
}

QImage dlg_RenderPreview(const SelectCallbacks& cb, const std::string& library, const std::string& block, int width,
                         int height) {
  // The image is at least 1x1 and starts white. An empty name, missing callbacks or an unknown
  // size return it blank.
  QImage img(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
  img.fill(Qt::white);
  int bw = 0, bh = 0;
  if (block.empty() || !cb.blockSize || !cb.blockSize(block, bw, bh) || !cb.drawBlock) return img;
  const PreviewFit fit = dlg_PreviewFit(width, height, bw, bh);
  // The drawing layer's device, window and zoom are saved here and restored below, so drawing the
  // preview leaves them as they were.
  disp::Device* prevDevice = disp::gdi_CurrentDevice();
  disp::DrawWindow* prevWindow = disp::gdi_CurrentWindow();
  const float prevZoom = disp::gdi_GetZoom();
  {
    // The device and window live only in this block. The previous device is made current again
    // before they are destroyed.
    disp::QtDevice dev(&img);
    ImageWindow win(&dev);
    disp::gdi_SetCurrent(&dev, &win);
    disp::gdi_SetZoom(&fit.zoom);
    disp::gdi_DeleteFonts();
    disp::gdi_ResetAttributes();
    cb.drawBlock(library, block, fit.offsetX, fit.offsetY);
    disp::gdi_DeleteFonts();
    disp::gdi_SetCurrent(prevDevice, prevWindow);
  }
  // gdi_SetZoom takes a pointer, and prevZoom lasts to the end of the function.
  disp::gdi_SetZoom(&prevZoom);
  disp::gdi_ResetAttributes();
  return img;
}

// On OK the choice is also stored in selectionState for the next opening. On Cancel both outputs
// are cleared, unlike libraryDialog, which leaves its output as it was.
int dlg_SelectBlock(const SelectCallbacks& cb, std::string& block, std::string& library) {
  std::string b, l;
  const int r = runDialog(5, 5, [&](QWidget* parent) -> QDialog* {
    auto* d = new BlockDialog(parent, cb);
    QObject::connect(d, &QDialog::finished, [d, &b, &l](int) {
      b = d->block;
      l = d->library;
    });
    return d;
  });
  if (r == 1) {
    block = b;
    library = l;
    selectionState().blockName = b;
    selectionState().blockLibrary = l;
  } else {
    block.clear();
    library.clear();
  }
  return r;
}

int dlg_RemoveLibrary(const SelectCallbacks& cb, std::string& library) {
  return libraryDialog(20, "Bibliothek entfernen", cb, library);
}
int dlg_ReplaceLibrary(const SelectCallbacks& cb, std::string& library) {
  return libraryDialog(67, "Bibliothek ersetzen", cb, library);
}

// The bit form is byte.bit: class 2 with index 21 gives "E2.5".
std::string dlg_OperandText(int cls, long index, bool bit) {
  if (bit) return std::string(classPrefix(cls)) + std::to_string(index / 8) + "." + std::to_string(index % 8);
  return std::string(classPrefix(cls)) + std::to_string(index);
}

namespace {
// The operand shown: the caller's address text, else the class and index.
std::string operandShown(const std::string& operand, double cls, double index, bool bit = false) {
  return operand.empty() ? dlg_OperandText(int(cls), long(index), bit) : operand;
}
} // namespace

namespace {
// The value texts the parameter dialogs take: a number the simulation can
// hold (the engine clamps at 1e38); for an integer a number within 32 bits
// (its fraction is cut, as the integer conversion does).
bool realValueText(const std::string& t) {
  // Takes any number plat::num::parseDouble reads, up to 1e38 in magnitude.
  double v = 0;
  return plat::num::parseDouble(t, v) && std::fabs(v) <= 1e38;
}
bool intValueText(const std::string& t) {
  double v = 0;
  // The fraction is cut before the range check: "2147483647.9" is taken, while "3e9" is refused.
  return plat::num::parseDouble(t, v) && std::trunc(v) >= -2147483648.0 && std::trunc(v) <= 2147483647.0;
}
} // namespace

// Class 11 shows the value as an integer; other classes show 13 significant digits. The text taken
// is read with toReal over 29 characters. On Cancel *value stays as it was.
int dlg_ParamReal(double* value, double cls, double index, std::uint16_t* changed, const std::string& operand) {
  if (!value) return 0;
  const std::string shown = int(cls) == 11 ? intText(*value) : realText(*value, 13);
  ParamResult r = paramDialog(26, int(cls), long(index), operandShown(operand, cls, index), shown, realValueText);
  if (!r.ok) return 0;
  *value = toReal(r.value, 29);
  if (changed) *changed = 1;
  return 1;
}
int dlg_ParamInt(std::int32_t* value, double cls, double index, std::uint16_t* changed, const std::string& operand) {
  if (!value) return 0;
  ParamResult r = paramDialog(26, int(cls), long(index), operandShown(operand, cls, index), std::to_string(*value),
                              intValueText);
  if (!r.ok) return 0;
  *value = std::int32_t(std::clamp<long>(toLong(r.value), INT32_MIN, INT32_MAX));
  if (changed) *changed = 1;
  return 1;
}
int dlg_ParamBit(std::int32_t* value, double cls, double index, std::uint16_t* changed, const std::string& operand) {
  if (!value) return 0;
  // Any real text is taken, and only its integer part decides: "0.5" gives 0 and "-2" gives 1.
  ParamResult r =
      paramDialog(26, int(cls), long(index), operandShown(operand, cls, index, true), *value ? "1" : "0", realValueText);
  if (!r.ok) return 0;
  *value = toLong(r.value) != 0 ? 1 : 0;
  if (changed) *changed = 1;
  return 1;
}
int dlg_ParamText(char* text, double cls, double index, std::uint16_t* changed, const std::string& operand) {
  if (!text) return 0;
  ParamResult r = paramDialog(41, int(cls), long(index), operandShown(operand, cls, index), text);
  if (!r.ok) return 0;
  // Cut to 17 characters; the copy writes them plus a terminating NUL into text.
  const std::string t = r.value.substr(0, 17);
  std::memcpy(text, t.c_str(), t.size() + 1);
  if (changed) *changed = 1;
  return 1;
}

int dlg_VectorInput(double* values, double cls, double index, double count, std::uint16_t* changed) {
  return vectorOrMatrix(false, values, cls, index, count, changed);
}
int dlg_MatrixInput(double* values, double cls, double index, double rows, std::uint16_t* changed) {
  return vectorOrMatrix(true, values, cls, index, rows, changed);
}

// While the online display runs, nothing is shown: *ok is 0 and text is unchanged. dlg_InputB
// shows the dialog regardless.
std::string& dlg_Input(const std::string& caption, std::string& text, int maxLength, std::uint16_t* ok) {
  if (g_hooks.onlineDisplayRuns && g_hooks.onlineDisplayRuns()) {
    if (ok) *ok = 0;
    return text;
  }
  return inputDialog(caption, text, maxLength, ok);
}
std::string& dlg_InputB(const std::string& caption, std::string& text, int maxLength, std::uint16_t* ok) {
  return inputDialog(caption, text, maxLength, ok);
}
// Returns the output sink's text unless there is none or it is the status text. The empty fallback
// is static, so the returned reference stays valid.
const std::string& dlg_FormTitle() {
  static const std::string none;
  const std::string* output = disp::vp_OutputSink();
  return output && output != &disp::ui_StatusText() ? *output : none;
}
// Asks up to 100 times, each refusal showing message 50048 and offering the refused text again.
// Blanks at both ends are ignored, but the rest must be a whole integer within min..max: "12 " is
// taken, while "12a", "1.5" and "+5" are refused. Cancel, or 100 refusals, returns false with
// value unchanged.
bool dlg_PromptWholeNumber(const std::string& caption, int& value, int min, int max, int maxLength) {
  std::string t = std::to_string(value);
  for (int round = 0; round < 100; ++round) {
    std::uint16_t ok = 0;
    dlg_InputB(caption, t, maxLength, &ok);
    if (!ok) return false;
    const std::size_t b = t.find_first_not_of(' '), e = t.find_last_not_of(' ');
    long v = 0;
    if (b != std::string::npos) {
      const auto r = std::from_chars(t.data() + b, t.data() + e + 1, v);
      if (r.ec == std::errc() && r.ptr == t.data() + e + 1 && v >= min && v <= max) {
        value = int(v);
        return true;
      }
    }
    msg_Box(50048, 0);
  }
  return false;
}
void dlg_AskOnOff(const std::string& text, std::uint8_t* value, std::uint16_t* ok) { flagDialog(false, text, value, ok); }
void dlg_AskBits(const std::string& text, std::uint8_t* value, std::uint16_t* ok, int bits) {
  flagDialog(true, text, value, ok, bits);
}

// ---- the parameter dialogs of block code ----

namespace {
// An operand of an input/output class gets its name record when block code
// opens a dialog on it, so that the value entered is kept (the dialog refuses
// OK on an operand without one, as for any other class).
void ensureNameRecord(const engine::DialogOperand& op) {
  // Called before each dialog below, so that paramDialog finds a descriptor and does not refuse
  // OK.
  modelfiles::va_EnsureDescriptor(unsigned(op.cls), unsigned(op.index));
}
} // namespace

// Each through the program's parameter dialog of its type, shown with the
// block's address text.
bool DialogEngineServices::dialogReal(const engine::DialogOperand& op, double& value) {
  ensureNameRecord(op);
  // No changed flag is passed; the return value alone reports OK.
  return dlg_ParamReal(&value, op.cls, double(op.index), nullptr, op.title) == 1;
}
bool DialogEngineServices::dialogInt(const engine::DialogOperand& op, std::int16_t& value) {
  ensureNameRecord(op);
  std::int32_t v = value;
  if (dlg_ParamInt(&v, op.cls, double(op.index), nullptr, op.title) != 1) return false;
  // Clamped to 16 bits: 40000 becomes 32767.
  value = std::int16_t(std::clamp<std::int32_t>(v, INT16_MIN, INT16_MAX));
  return true;
}
bool DialogEngineServices::dialogBit(const engine::DialogOperand& op, bool& value, int bit) {
  ensureNameRecord(op);
  std::int32_t v = value ? 1 : 0;
  // The title gets ".bit" appended, so title "A4" with bit 3 shows "A4.3". A non-empty title keeps
  // dlg_OperandText from being used.
  if (dlg_ParamBit(&v, op.cls, double(op.index), nullptr, op.title + "." + std::to_string(bit)) != 1) return false;
  value = v != 0;
  return true;
}
bool DialogEngineServices::dialogText(const engine::DialogOperand& op, std::string& value) {
  ensureNameRecord(op);
  // The room the dialog writes into: the text offered, and at least 17 characters.
  std::vector<char> text(std::max<std::size_t>(value.size(), 17) + 1, 0);
  // The buffer is zeroed, so the copy without a terminator is still terminated. dlg_ParamText
  // writes at most 18 bytes, which the 17-plus-one size holds.
  std::memcpy(text.data(), value.data(), value.size());
  if (dlg_ParamText(text.data(), op.cls, double(op.index), nullptr, op.title) != 1) return false;
  value = text.data();
  return true;
}
bool DialogEngineServices::dialogVector(const engine::DialogOperand& op, std::vector<double>& values, bool matrix) {
  // A matrix holds two columns of rows elements each.
  const std::size_t n = matrix ? values.size() / 2 : values.size();
  // An empty vector, or a matrix of fewer than two elements, returns false without a dialog. An
  // odd matrix size is rounded down: 7 elements give 3 rows.
  if (n == 0) return false;
  std::uint16_t changed = 0;
  const int r = matrix ? dlg_MatrixInput(values.data(), op.cls, double(op.index), double(n), &changed)
                       : dlg_VectorInput(values.data(), op.cls, double(op.index), double(n), &changed);
  return r == 1;
}
bool DialogEngineServices::dialogInput(const std::string& prompt, std::string& text, std::int16_t value) {
  // The value is shown beside the prompt; the text is edited in place.
  std::uint16_t ok = 0;
  // A maxLength of 48 allows 47 characters. While the online display runs, dlg_Input shows nothing
  // and this returns false.
  dlg_Input(prompt + " " + std::to_string(value), text, 48, &ok);
  return ok == 1;
}

namespace {
// The instance whose address installDialogServices hands to the engine.
DialogEngineServices g_dialogServices;
} // namespace

void installDialogServices() {
  // installServices() runs first; then the engine is pointed at g_dialogServices.
  installServices();
  engine::setEngineServices(&g_dialogServices);
}

// ---- the block parameter forms' prompts ----
// A REAL or an INT of a gate's form: text that is no number, or one the
// parameter cannot hold, is refused with 50048 and asked again (Cancel keeps
// the value), as the engine's checked prompts do.
bool ShellParamDialogs::promptReal(const std::string& prompt, double& value) {
  // Passes itself as the dialogs the engine's checked prompt uses.
  return engine::pf_PromptRealChecked(*this, prompt, value);
}
bool ShellParamDialogs::promptInt(const std::string& prompt, std::int16_t& value) {
  int v = value;
  // The prompt is limited to 29 characters.
  if (!dlg_PromptWholeNumber(prompt, v, -32768, 32767, 30)) return false;
  value = std::int16_t(v);
  return true;
}
bool ShellParamDialogs::promptBool(const std::string& prompt, bool& value) {
  std::uint8_t v = value ? 1 : 0;
  std::uint16_t ok = 0;
  dlg_AskOnOff(prompt, &v, &ok);
  // value changes only on OK.
  if (ok) value = v != 0;
  return ok != 0;
}
bool ShellParamDialogs::promptWord(const std::string& prompt, std::uint16_t& value, int bits) {
  // Words wider than 8 bits use a text field. The number read is converted to 16 bits modulo
  // 65536: "70000" gives 4464 and "-1" gives 65535.
  if (bits > 8) {
    std::string t = std::to_string(value);
    std::uint16_t ok = 0;
    dlg_InputB(prompt, t, 30, &ok);
    if (ok) value = std::uint16_t(toLong(t));
    return ok != 0;
  }
  // Up to 8 bits use check boxes. The high byte is dropped, and flagDialog clamps bits to 1..8.
  std::uint8_t v = std::uint8_t(value);
  std::uint16_t ok = 0;
  dlg_AskBits(prompt, &v, &ok, bits);
  if (ok) value = v;
  return ok != 0;
}
bool ShellParamDialogs::promptText(const std::string& prompt, std::string& value, std::size_t maxLength) {
  std::uint16_t ok = 0;
  // One is added for the terminator inputDialog counts, and the total is capped at 32000.
  // maxLength 16 allows 16 characters.
  dlg_InputB(prompt, value, int(std::min<std::size_t>(maxLength + 1, 32000)), &ok);
  return ok != 0;
}
void ShellParamDialogs::message(int id) { msg_Box(id, 0); }
bool ShellParamDialogs::askYesNo(int id, const std::string& insert) {
  // For 50042 the answer is the inverse of msg_AskNewPath. Any other id shows its message and
  // answers false.
  if (id == 50042) return !msg_AskNewPath(insert);   // Yes: another path
  message(id);
  return false;
}

} // namespace shell
