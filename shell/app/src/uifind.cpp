// Finding and working the widgets a user sees, for the UI script's driver.
#include "uifind.h"

#include "zerloapp/frame.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>
#include <climits>
#include <map>

// Qt's entry for a key that the window system reports before it is
// delivered (shortcuts, then the keyboard state the application keeps);
// exported by Qt GUI for test drivers, declared as its test library does.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false, ushort count = 1);

namespace zapp {

namespace {

std::string str(const QString& s) { return s.toStdString(); }
QString qs(const std::string& s) { return QString::fromStdString(s); }

// The object name of control id "#N".
bool controlName(const std::string& key, QString& name) {
  // Only "#" followed by one or more digits counts: "#12" gives the object name "c12", while "#",
  // "#1a" and "Cancel" return false, and the caller then goes by label.
  if (key.size() < 2 || key[0] != '#' || key.find_first_not_of("0123456789", 1) != std::string::npos) return false;
  name = QStringLiteral("c") + qs(key.substr(1));
  return true;
}

// The widget must be shown as far as the root is concerned and must sit in the root's own window,
// so widgets of a separate top-level window parented under the dialog are left out.
bool visibleIn(QWidget* w, QWidget* root) { return w && w->isVisibleTo(root) && (w->window() == root->window()); }

// Widgets a user types into or chooses from; a field's own parts (the line
// edit of a combo box or spin box) are not fields of their own.
bool isField(QWidget* w) {
  return qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
         qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractItemView*>(w) ||
         qobject_cast<QTabBar*>(w);
}
// Walks up from the widget's parent and stops at the root. For example, the line edit inside a
// combo box or spin box has that field as an ancestor, so it is not offered as a field of its own.
bool partOfField(QWidget* w, QWidget* root) {
  for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
    if (isField(p)) return true;
  return false;
}

QRect rectIn(QWidget* w, QWidget* root) { return QRect(w->mapTo(root, QPoint(0, 0)), w->size()); }

// The field beside (right of, else below) a label.
QWidget* fieldBeside(QLabel* label, QWidget* root) {
  // A buddy set on the label wins outright; geometry is only consulted when there is none.
  if (QWidget* b = label->buddy()) return b;
  const QRect r = rectIn(label, root);
  QWidget* best = nullptr;
  int bestScore = INT_MAX;
  for (QWidget* c : root->findChildren<QWidget*>()) {
    if (!isField(c) || !visibleIn(c, root) || partOfField(c, root)) continue;
    const QRect cr = rectIn(c, root);
    int score = INT_MAX;
    // A field to the right (starting no more than 4 px left of the label's right edge and
    // overlapping it vertically) scores its horizontal gap. A field below (within 80 px,
    // left-aligned within 40 px or overlapping horizontally) scores 10000 plus its vertical gap.
    // Any field on the right therefore beats any field below: 6 px right scores 6, 12 px below
    // scores 10012.
    if (cr.left() >= r.right() - 4 && cr.top() < r.bottom() && cr.bottom() > r.top())
      score = cr.left() - r.right();
    else if (cr.top() >= r.bottom() - 4 && cr.top() - r.bottom() < 80 &&
             (std::abs(cr.left() - r.left()) < 40 || (cr.left() < r.right() && cr.right() > r.left())))
      score = 10000 + cr.top() - r.bottom();
    if (score < bestScore) {
      bestScore = score;
      best = c;
    }
  }
  return best;
}

// A field by "#N" or by its label; why says what the dialog has instead.
QWidget* findField(QWidget* root, const std::string& key, std::string& why) {
  // "*" counts only line edits, spin boxes and text edits, so a combo box or list next to the
  // single text field does not make it ambiguous.
  if (key == "*") {
    // The dialog's only text field (a question without a label).
    QWidget* only = nullptr;
    for (QWidget* w : root->findChildren<QWidget*>()) {
      if (!visibleIn(w, root) || partOfField(w, root)) continue;
      if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractSpinBox*>(w) && !qobject_cast<QTextEdit*>(w) &&
          !qobject_cast<QPlainTextEdit*>(w))
        continue;
      if (only) {
        why = "the dialog " + describeDialog(root) + " has more than one text field";
        return nullptr;
      }
      only = w;
    }
    if (!only) why = "the dialog " + describeDialog(root) + " has no text field";
    return only;
  }
  QString name;
  // The first visible widget with that object name is taken, whatever its kind.
  if (controlName(key, name)) {
    for (QWidget* w : root->findChildren<QWidget*>(name))
      if (visibleIn(w, root)) return w;
    why = "the dialog " + describeDialog(root) + " has no control " + key;
    return nullptr;
  }
  // Every visible, non-empty label is collected for the failure message, including one whose text
  // matched but which had no field beside it.
  QStringList seen;
  for (QLabel* l : root->findChildren<QLabel*>()) {
    if (!visibleIn(l, root) || l->text().isEmpty()) continue;
    if (sameLabel(l->text(), key)) {
      if (QWidget* f = fieldBeside(l, root)) return f;
    }
    seen << plainLabel(l->text());
  }
  // The placeholder text is a last resort, for a line edit that has no label.
  for (QLineEdit* e : root->findChildren<QLineEdit*>())
    if (visibleIn(e, root) && !e->placeholderText().isEmpty() && sameLabel(e->placeholderText(), key)) return e;
  why = "no field \"" + key + "\" in " + describeDialog(root) + " (labels: " + str(seen.join(", ")) + ")";
  return nullptr;
}

bool typeInto(QLineEdit* e, const QString& text, std::string& why) {
  if (!e->isEnabled() || e->isReadOnly()) {
    why = "the field cannot be edited";
    return false;
  }
  e->setFocus();
  // Selecting all before inserting replaces the whole text, as typing over a selection does,
  // instead of appending to it.
  e->selectAll();
  e->insert(text);
  return true;
}

// A click (or double click) at a point of a widget.
void clickAt(QWidget* w, const QPoint& p, bool twice) {
  // The cursor is moved too, so that code reading QCursor::pos() during the click sees the clicked
  // point.
  const QPoint g = w->mapToGlobal(p);
  QCursor::setPos(g);
  auto send = [&](QEvent::Type t, Qt::MouseButtons held) {
    QMouseEvent e(t, QPointF(p), QPointF(g), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  };
  // The order is press, release, then for a double click a double-click event and a second
  // release. This is the sequence Qt delivers for a real double click.
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  if (twice) {
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
  }
}

QAbstractButton* findButton(QWidget* root, const std::string& key, bool checkable, std::string& why) {
  QString name;
  const bool byId = controlName(key, name);
  QStringList seen;
  QAbstractButton* found = nullptr;
  // Without "#N" the button is matched by its plain text. Only buttons that did not match go into
  // the list of names offered in the failure message.
  for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
    if (!visibleIn(b, root) || (checkable && !b->isCheckable())) continue;
    if (byId ? b->objectName() == name : sameLabel(b->text(), key)) {
      // A push button before any other kind with the same text.
      if (!found || (qobject_cast<QPushButton*>(b) && !qobject_cast<QPushButton*>(found))) found = b;
      continue;
    }
    if (!b->text().isEmpty()) seen << plainLabel(b->text());
  }
  if (!found) why = "no button \"" + key + "\" in " + describeDialog(root) + " (buttons: " + str(seen.join(", ")) + ")";
  return found;
}

} // namespace

void activateFrame(Frame* frame) {
  // Nothing happens while a modal widget is up, so a step aimed at the frame does not pull
  // activation away from an open dialog.
  if (!frame || QApplication::activeWindow() == frame || QApplication::activeModalWidget()) return;
  QT_WARNING_PUSH
  QT_WARNING_DISABLE_DEPRECATED
  QApplication::setActiveWindow(frame);
  QT_WARNING_POP
}

QString plainLabel(const QString& text) {
  QString t = text;
  // Everything from a tab on is the shortcut column of a menu item and is cut off: "&Save
  // As...\tCtrl+S" becomes "Save As...".
  if (const auto tab = t.indexOf(QLatin1Char('\t')); tab >= 0) t.truncate(tab);
  QString out;
  for (qsizetype i = 0; i < t.size(); ++i) {
    // A single '&' marks the mnemonic and is dropped, while "&&" stands for a literal '&': "A &&
    // B" gives "A & B".
    if (t[i] == QLatin1Char('&')) {
      if (i + 1 < t.size() && t[i + 1] == QLatin1Char('&')) out += t[++i];
      continue;
    }
    out += t[i];
  }
  out = out.trimmed();
  // A trailing colon is dropped so that the label "Name:" matches the key "Name".
  if (out.endsWith(QLatin1Char(':'))) out.chop(1);
  return out.trimmed();
}

// Both sides go through plainLabel, so the script may write labels with or without '&', a colon or
// the shortcut text.
bool sameLabel(const QString& text, const std::string& label) { return plainLabel(text) == plainLabel(qs(label)); }

std::string describeDialog(QWidget* d) {
  if (!d) return "(none)";
  QString text;
  // A message box's question is in its text and informative text; any other dialog is described by
  // all of its visible labels, in findChildren order.
  if (auto* mb = qobject_cast<QMessageBox*>(d)) {
    text = mb->text();
    if (!mb->informativeText().isEmpty()) text += QLatin1Char(' ') + mb->informativeText();
  } else {
    for (QLabel* l : d->findChildren<QLabel*>()) {
      if (!l->isVisibleTo(d) || l->text().isEmpty()) continue;
      if (!text.isEmpty()) text += QStringLiteral(" | ");
      text += l->text();
    }
  }
  // Newlines become '|' and the text is cut at 400 characters, so a description stays on one log
  // line of bounded length.
  text.replace(QLatin1Char('\n'), QLatin1Char('|'));
  if (text.size() > 400) text = text.left(400) + QStringLiteral("...");
  return "[" + str(d->windowTitle()) + "] " + str(text);
}

Worksheet* currentSheet(Frame* frame) {
  if (!frame) return nullptr;
  // The active sheet comes first, then the MDI area's current subwindow if it is a Worksheet, then
  // the last sheet that was active. The result is null only when all three are empty.
  if (Worksheet* w = frame->active()) return w;
  if (auto* w = dynamic_cast<Worksheet*>(frame->mdi->currentSubWindow())) return w;
  return frame->lastActive.data();
}

namespace {

// Closes every open menu, as a click outside them or Esc does.
void closeMenus() {
  // Closing the top popup makes its parent menu the active popup, so each round closes one level.
  // The loop stops when none is left, or after ten levels.
  for (int k = 0; k < 10; ++k) {
    QWidget* p = QApplication::activePopupWidget();
    if (!p) return;
    p->close();
  }
}

// A mouse event at a point of an open menu, as the window system delivers it.
void mouseAt(QWidget* w, QEvent::Type type, const QPoint& p, Qt::MouseButtons held) {
  const QPoint g = w->mapToGlobal(p);
  QCursor::setPos(g);
  // A move carries no button of its own; a press or release names the left button, and the held
  // state is whatever the caller passes.
  const Qt::MouseButton which = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(p), QPointF(g), which, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

} // namespace

namespace {

// As a user does it: the menu bar's menu opens, the mouse goes onto the
// item (which is highlighted) and, with click, clicks it: the menus close
// and the item's command runs, with everything that closing the menus sets
// off (the focus back to the sheet). Without click the menu stays open with
// the item under the mouse.
bool workMenu(Frame* frame, const std::string& path, bool click, std::string& why) {
  // Activating the frame first stands in for the click on the menu bar; closing menus left open by
  // an earlier step starts the walk from the bar.
  activateFrame(frame);   // a click on the menu bar
  closeMenus();
  QMenuBar* bar = frame->menuBar();
  // The path is split at '>': "File>Export>Picture" walks the bar's File menu, then its Export
  // submenu, then clicks Picture.
  const QStringList parts = qs(path).split(QLatin1Char('>'));
  QList<QAction*> actions = bar ? bar->actions() : QList<QAction*>();
  QMenu* open = nullptr;
  QString walked;
  // Every failure also closes the menus it opened, so a failed step leaves no popup to catch later
  // keys and clicks.
  auto failed = [&](const std::string& reason) {
    closeMenus();
    why = reason;
    return false;
  };
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const std::string part = str(parts[i]);
    QAction* found = nullptr;
    QStringList seen;
    for (QAction* a : actions) {
      if (a->isSeparator() || !a->isVisible()) continue;
      if (sameLabel(a->text(), part)) {
        found = a;
        break;
      }
      seen << plainLabel(a->text());
    }
    // walked holds the path matched so far, in plain form, so a message names exactly the level
    // that failed.
    walked += (walked.isEmpty() ? QString() : QStringLiteral(">")) + plainLabel(parts[i]);
    if (!found) return failed("no menu item \"" + str(walked) + "\" (there: " + str(seen.join(", ")) + ")");
    if (!found->isEnabled()) return failed("the menu item \"" + str(walked) + "\" is disabled");
    const bool last = i + 1 == parts.size();
    if (!last) {
      if (!found->menu()) return failed("the menu item \"" + str(walked) + "\" opens no menu");
      // Setting the active action on the bar (for the first level) or on the open menu (for deeper
      // levels) is what pops up the submenu. Its visibility is checked right after to confirm the
      // popup opened.
      if (open) open->setActiveAction(found);
      else bar->setActiveAction(found);
      QMenu* m = found->menu();
      if (!m->isVisible()) return failed("the menu \"" + str(walked) + "\" did not open");
      open = m;
      actions = m->actions();
      continue;
    }
    if (found->menu()) return failed("\"" + str(walked) + "\" is a menu, not an item");
    // A last part that is matched directly on the menu bar has no open menu to click it in, so it
    // is refused.
    if (!open) return failed("\"" + str(walked) + "\" is no item of a menu");
    // The mouse comes onto the item (it is highlighted), is pressed and let go.
    const QRect r = open->actionGeometry(found);
    // The menu is held by a QPointer because the events sent to it may close or destroy it; every
    // later send checks that it still exists.
    QPointer<QMenu> menu = open;
    // The mouse is first put just above the item and then onto its centre, so the menu sees the
    // mouse arrive and highlights the item as it would under a real pointer.
    mouseAt(open, QEvent::MouseMove, QPoint(r.center().x(), std::max(0, r.top() - 1)), Qt::NoButton);
    if (menu) mouseAt(menu, QEvent::MouseMove, r.center(), Qt::NoButton);
    if (!click) {
      if (!menu || menu->activeAction() != found) return failed("the menu item \"" + str(walked) + "\" is not highlighted");
      return true;
    }
    if (menu) mouseAt(menu, QEvent::MouseButtonPress, r.center(), Qt::LeftButton);
    if (menu) mouseAt(menu, QEvent::MouseButtonRelease, r.center(), Qt::NoButton);
    // A menu still shown after the release means the item did not run. A menu that closed or was
    // destroyed counts as a taken click.
    if (menu && menu->isVisible()) return failed("the menu item \"" + str(walked) + "\" did not take the click");
  }
  return true;
}

} // namespace

// Both entry points share workMenu; only pointAtMenuItem leaves the menu open with the item
// highlighted.
bool chooseMenu(Frame* frame, const std::string& path, std::string& why) { return workMenu(frame, path, true, why); }
bool pointAtMenuItem(Frame* frame, const std::string& path, std::string& why) {
  return workMenu(frame, path, false, why);
}

bool pressToolButton(Frame* frame, const std::string& label, std::string& why) {
  activateFrame(frame);
  QStringList seen;
  for (QToolBar* tb : frame->findChildren<QToolBar*>()) {
    if (!tb->isVisible()) continue;
    for (QAction* a : tb->actions()) {
      if (a->isSeparator() || !a->isVisible()) continue;
      // A tool-bar action matches by its text or by its tooltip, but only its text is listed in
      // the failure message. The first match across the visible tool bars is used.
      if (!sameLabel(a->text(), label) && !sameLabel(a->toolTip(), label)) {
        seen << plainLabel(a->text());
        continue;
      }
      if (!a->isEnabled()) {
        why = "the tool-bar button \"" + label + "\" is disabled";
        return false;
      }
      // The tool button's own click is preferred, so the button's signals fire as for a mouse
      // click. The action is triggered directly only when the tool bar has no button widget for
      // it.
      if (auto* b = qobject_cast<QAbstractButton*>(tb->widgetForAction(a))) b->click();
      else a->trigger();
      return true;
    }
  }
  why = "no tool-bar button \"" + label + "\" (there: " + str(seen.join(", ")) + ")";
  return false;
}

bool pressKey(Frame* frame, QWidget* dialog, const std::string& name, std::string& why) {
  static const std::pair<const char*, const char*> aliases[] = {
      {"esc", "Esc"}, {"del", "Del"}, {"enter", "Return"}, {"ins", "Ins"}, {"return", "Return"}};
  QString text = qs(name);
  // The aliases are matched ignoring case; any other name goes to Qt's portable key names, as in
  // "Ctrl+S", "F2" or "Shift+Tab".
  for (const auto& [from, to] : aliases)
    if (text.compare(QLatin1String(from), Qt::CaseInsensitive) == 0) text = QLatin1String(to);
  const QKeySequence seq = QKeySequence::fromString(text, QKeySequence::PortableText);
  // Exactly one key chord is accepted: an empty name, an unknown key or a sequence such as
  // "Ctrl+K, Ctrl+C" is refused.
  if (seq.count() != 1 || seq[0].key() == Qt::Key_unknown) {
    why = "no key \"" + name + "\"";
    return false;
  }
  const Qt::Key key = seq[0].key();
  const Qt::KeyboardModifiers mods = seq[0].keyboardModifiers();
  QWidget* target = nullptr;
  // When the dialog passed in is hidden or null, the modal widget in front takes its place.
  if (!dialog || !dialog->isVisible()) dialog = QApplication::activeModalWidget();
  // The target is chosen in order: an open menu; else the dialog's focus widget, or the dialog
  // itself; else the frame's focus widget; else the current sheet's canvas; else the frame.
  if (QWidget* popup = QApplication::activePopupWidget()) {
    // An open menu has the keyboard.
    target = popup;
  } else if (dialog) {
    target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
  } else {
    activateFrame(frame);
    QWidget* f = QApplication::focusWidget();
    if (f && f->window() == frame) target = f;
    else if (Worksheet* w = currentSheet(frame)) target = w->canvas;
    else target = frame;
  }
  QString typed;
  // Qt's codes below 0x1000000 are character keys; only without Ctrl, Alt or Meta do they carry
  // text. Key_A is 'A', so "a" types "a" and "Shift+A" types "A".
  if (key < 0x1000000 && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    typed = QString(QChar(key));
    if (!(mods & Qt::ShiftModifier)) typed = typed.toLower();
  } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    typed = QStringLiteral("\r");
  } else if (key == Qt::Key_Escape) {
    typed = QString(QChar(27));
  }
  // As a keyboard sends them: each modifier's key goes down first and comes
  // up last, so that nothing afterwards sees it still held.
  static const std::pair<Qt::KeyboardModifier, Qt::Key> modifierKeys[] = {
      {Qt::ControlModifier, Qt::Key_Control}, {Qt::ShiftModifier, Qt::Key_Shift},
      {Qt::AltModifier, Qt::Key_Alt}, {Qt::MetaModifier, Qt::Key_Meta}};
  // The target is watched with a QPointer because the key may close or delete it, and later sends
  // must not reach a dead widget.
  QPointer<QWidget> t = target;
  Qt::KeyboardModifiers held;
  // held grows one modifier at a time: for "Ctrl+Shift+X", Control goes down with Ctrl held, then
  // Shift goes down with Ctrl and Shift held.
  for (const auto& [mod, modKey] : modifierKeys) {
    if (!(mods & mod) || !t) continue;
    held |= mod;
    QKeyEvent down(QEvent::KeyPress, modKey, held);
    QApplication::sendEvent(t, &down);
  }
  if (t) {
    QKeyEvent press(QEvent::KeyPress, key, mods, typed);
    QApplication::sendEvent(t, &press);
  }
  if (t) {
    QKeyEvent release(QEvent::KeyRelease, key, mods, typed);
    QApplication::sendEvent(t, &release);
  }
  // Modifiers come up in reverse order. Each release reports only the modifiers still down, so
  // after the last one nothing is held.
  for (auto it = std::rbegin(modifierKeys); it != std::rend(modifierKeys); ++it) {
    if (!(mods & it->first)) continue;
    held &= ~it->first;
    // A target gone with the key (a dialog the key closed) passes the
    // release to whatever has the focus now.
    QWidget* to = t ? t.data() : (QApplication::focusWidget() ? QApplication::focusWidget() : frame);
    // The window system reports the modifier's key with the keys still held:
    // the application's keyboard state loses it (a click afterwards is a
    // plain click, as after a real keyboard).
    qt_sendShortcutOverrideEvent(to, 0, it->second, held);
    QKeyEvent up(QEvent::KeyRelease, it->second, held);
    QApplication::sendEvent(to, &up);
  }
  return true;
}

bool fillField(QWidget* dialog, const std::string& field, const std::string& text, std::string& why) {
  // findField has already set why when it fails, so that reason is passed on unchanged.
  QWidget* f = findField(dialog, field, why);
  if (!f) return false;
  const QString t = qs(text);
  if (!f->isEnabled()) {
    why = "the field \"" + field + "\" is disabled";
    return false;
  }
  if (auto* e = qobject_cast<QLineEdit*>(f)) {
    // The reason from typeInto is replaced by one that names the field.
    if (!typeInto(e, t, why)) {
      why = "the field \"" + field + "\" cannot be edited";
      return false;
    }
    return true;
  }
  if (auto* c = qobject_cast<QComboBox*>(f)) {
    // An editable combo box gets the text typed into its line edit. A fixed combo box has the text
    // treated as the entry to choose, found again by the same key.
    if (c->isEditable() && c->lineEdit()) return typeInto(c->lineEdit(), t, why);
    return chooseEntry(dialog, field, text, false, why);
  }
  // The text must parse as a whole number: "12.5" into a spin box fails here rather than being
  // rounded.
  if (auto* s = qobject_cast<QSpinBox*>(f)) {
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok) {
      why = "\"" + text + "\" is no whole number";
      return false;
    }
    // setValue clamps to the spin box's range, so a number outside the range is stored as the
    // nearest limit without an error.
    s->setValue(v);
    return true;
  }
  if (auto* s = qobject_cast<QDoubleSpinBox*>(f)) {
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok) {
      why = "\"" + text + "\" is no number";
      return false;
    }
    s->setValue(v);
    return true;
  }
  if (auto* e = qobject_cast<QTextEdit*>(f)) {
    e->setPlainText(t);
    return true;
  }
  if (auto* e = qobject_cast<QPlainTextEdit*>(f)) {
    e->setPlainText(t);
    return true;
  }
  // Item views and tab bars are fields to findField but not text fields, so they end here;
  // chooseEntry handles them.
  why = "\"" + field + "\" is no text field";
  return false;
}

bool chooseEntry(QWidget* dialog, const std::string& list, const std::string& entry, bool twice, std::string& why) {
  QWidget* f = nullptr;
  // "*" means the dialog's only list: item views and combo boxes count, tab bars do not.
  if (list == "*") {
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
      if (!visibleIn(w, dialog) || partOfField(w, dialog)) continue;
      if (!qobject_cast<QAbstractItemView*>(w) && !qobject_cast<QComboBox*>(w)) continue;
      if (f) {
        why = "the dialog " + describeDialog(dialog) + " has more than one list";
        return false;
      }
      f = w;
    }
    if (!f) why = "the dialog " + describeDialog(dialog) + " has no list";
  } else {
    f = findField(dialog, list, why);
  }
  if (!f) return false;
  if (!f->isEnabled()) {
    why = "the list \"" + list + "\" is disabled";
    return false;
  }
  const QString want = qs(entry);
  QStringList seen;
  if (auto* c = qobject_cast<QComboBox*>(f)) {
    for (int i = 0; i < c->count(); ++i) {
      // Combo entries are compared in plain form, so '&' and a trailing colon do not matter.
      if (plainLabel(c->itemText(i)) != plainLabel(want)) {
        seen << c->itemText(i);
        continue;
      }
      c->setCurrentIndex(i);
      // setCurrentIndex alone emits only the index-change signals; activated and textActivated are
      // emitted as well, because Qt sends them only for a user's choice.
      emit c->activated(i);
      emit c->textActivated(c->itemText(i));
      return true;
    }
  } else if (auto* tabs = qobject_cast<QTabBar*>(f)) {
    for (int i = 0; i < tabs->count(); ++i) {
      if (!sameLabel(tabs->tabText(i), entry)) {
        seen << plainLabel(tabs->tabText(i));
        continue;
      }
      if (!tabs->isTabEnabled(i)) {
        why = "the tab \"" + entry + "\" is disabled";
        return false;
      }
      // The tab is clicked at its centre as a user would click it; setCurrentIndex is a fallback
      // for a click the tab bar did not take.
      clickAt(tabs, tabs->tabRect(i).center(), false);
      if (tabs->currentIndex() != i) tabs->setCurrentIndex(i);
      return true;
    }
  } else if (auto* v = qobject_cast<QAbstractItemView*>(f)) {
    QAbstractItemModel* m = v->model();
    QModelIndex found;
    if (m) {
      // Depth first over every row under the view's root.
      std::vector<QModelIndex> todo{v->rootIndex()};
      while (!todo.empty() && !found.isValid()) {
        const QModelIndex parent = todo.back();
        todo.pop_back();
        for (int r = m->rowCount(parent) - 1; r >= 0; --r) {
          const QModelIndex i = m->index(r, 0, parent);
          todo.push_back(i);
        }
        // Only column 0 is compared, by trimmed display text and without plainLabel, so an '&' in
        // an entry must be written as it shows. At most 30 names are collected for the message.
        if (parent != v->rootIndex() && m->data(parent).toString().trimmed() == want.trimmed()) found = parent;
        else if (parent != v->rootIndex() && seen.size() < 30) seen << m->data(parent).toString();
      }
    }
    if (found.isValid()) {
      if (!(m->flags(found) & Qt::ItemIsEnabled)) {
        why = "the entry \"" + entry + "\" is disabled";
        return false;
      }
      // Every ancestor of a tree entry is expanded first, so the entry has an on-screen rectangle
      // to scroll to and click.
      if (auto* tree = qobject_cast<QTreeView*>(v))
        for (QModelIndex p = found.parent(); p.isValid(); p = p.parent()) tree->expand(p);
      v->scrollTo(found);
      const QRect r = v->visualRect(found);
      if (r.isValid()) clickAt(v->viewport(), r.center(), twice);
      // The current index is set directly when the click did not make the entry current, for
      // example when visualRect was empty.
      if (v->currentIndex() != found) v->setCurrentIndex(found);
      return true;
    }
  } else {
    why = "\"" + list + "\" is no list";
    return false;
  }
  why = "no entry \"" + entry + "\" in the list \"" + list + "\" (there: " + str(seen.join(", ")) + ")";
  return false;
}

bool setCheck(QWidget* dialog, const std::string& label, bool on, std::string& why) {
  // Only checkable buttons are considered, so a push button with the same text as a check box
  // cannot be taken by mistake.
  QAbstractButton* b = findButton(dialog, label, true, why);
  if (!b) return false;
  if (!b->isEnabled()) {
    why = "\"" + label + "\" is disabled";
    return false;
  }
  // The button is clicked only when its state differs. The state is then checked again because a
  // click may not toggle it: an auto-exclusive radio button that is already on stays on, so "off"
  // on it fails.
  if (b->isChecked() != on) b->click();
  if (b->isChecked() != on) {
    why = "\"" + label + "\" cannot be " + (on ? "checked" : "unchecked");
    return false;
  }
  return true;
}

bool pressButton(QWidget* dialog, const std::string& label, std::string& why) {
  QAbstractButton* b = findButton(dialog, label, false, why);
  if (!b) return false;
  if (!b->isEnabled()) {
    why = "the button \"" + label + "\" is disabled";
    return false;
  }
  b->click();
  return true;
}

// The insert box's blocks page, by a click on its tab as a user brings it
// back from the Subprograms page; false when it showed already.
static bool showBlocksPage(QWidget* box) {
  // The tab bar with object name c1020 switches the insert box's pages. The function returns true
  // only when this call switched to page 0.
  auto* tabs = box->findChild<QTabBar*>(QStringLiteral("c1020"));
  if (!tabs || tabs->count() < 2 || tabs->currentIndex() == 0) return false;
  clickAt(tabs, tabs->tabRect(0).center(), false);
  return tabs->currentIndex() == 0;
}

bool dragBlock(Frame* frame, const std::string& label, Worksheet* target, const QPoint& global, std::string& why) {
  QWidget* box = nullptr;
  // The last visible top-level widget with that object name is used as the insert box.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("SW_TOOLBOX") && w->isVisible()) box = w;
  if (!box) {
    why = "the insert box is not open";
    return false;
  }
  if (!box->isEnabled() || !frame->isEnabled()) {
    why = "the insert box is disabled";
    return false;
  }
  QWidget* source = nullptr;
  QStringList seen;
  auto findButton = [&] {
    seen.clear();
    // The block buttons are the widgets named c1030 to c1049, matched by accessible name. The
    // search stops after the first object name that gave a match.
    for (int k = 0; k < 20 && !source; ++k) {
      for (QWidget* b : box->findChildren<QWidget*>(QStringLiteral("c%1").arg(1030 + k))) {
        if (!b->isVisible()) continue;
        if (sameLabel(b->accessibleName(), label)) source = b;
        else seen << b->accessibleName();
      }
    }
  };
  findButton();
  // A second search is made only after showBlocksPage has actually switched to the blocks page.
  if (!source && showBlocksPage(box)) findButton();
  if (!source) {
    // A subprogram: its entry chosen on the second page, its picture dragged.
    auto* tabs = box->findChild<QTabBar*>(QStringLiteral("c1020"));
    auto* list = box->findChild<QAbstractItemView*>(QStringLiteral("c1022"));
    auto* frameBox = box->findChild<QWidget*>(QStringLiteral("c1021"));
    bool listed = false;
    // A subprogram must appear in list c1022 with exactly the given text before its page is
    // opened. After it is chosen, the widget under the centre of c1021 is dragged as its picture.
    if (list && list->model())
      for (int r = 0; r < list->model()->rowCount(); ++r)
        listed = listed || list->model()->index(r, 0).data().toString() == qs(label);
    if (listed && tabs && frameBox && tabs->count() > 1) {
      std::string ignored;
      clickAt(tabs, tabs->tabRect(1).center(), false);
      if (chooseEntry(box, "#1022", label, false, ignored)) source = box->childAt(frameBox->geometry().center());
    }
  }
  if (!source) {
    why = "no block \"" + label + "\" in the insert box (there: " + str(seen.join(", ")) + ")";
    return false;
  }
  if (!source->isEnabled()) {
    why = "the block \"" + label + "\" of the insert box is disabled";
    return false;
  }
  // The point must show the worksheet, not a window over it.
  QWidget* under = QApplication::widgetAt(global);
  bool onSheet = false;
  for (QWidget* w = under; w; w = w->parentWidget())
    if (w == target) onSheet = true;
  if (!onSheet) {
    why = "the drop point is not on the worksheet (" +
          (under ? "under " + str(under->window()->windowTitle()) : std::string("outside every window")) + ")";
    return false;
  }
  const QPoint pressLocal = source->rect().center();
  const QPoint pressGlobal = source->mapToGlobal(pressLocal);
  auto send = [&](QEvent::Type t, const QPoint& g, Qt::MouseButton which, Qt::MouseButtons held) {
    QCursor::setPos(g);
    QMouseEvent e(t, QPointF(source->mapFromGlobal(g)), QPointF(g), which, held, Qt::NoModifier);
    QApplication::sendEvent(source, &e);
  };
  QPointer<QWidget> alive = source;
  // Every event goes to the source widget, as a real press makes the pressed widget receive the
  // mouse until release.
  send(QEvent::MouseButtonPress, pressGlobal, Qt::LeftButton, Qt::LeftButton);
  // Four moves cover the way in quarter steps: from (100,100) to (300,500) they pass (150,200),
  // (200,300), (250,400) and (300,500).
  for (int k = 1; k <= 4 && alive; ++k)
    send(QEvent::MouseMove, pressGlobal + (global - pressGlobal) * k / 4, Qt::NoButton, Qt::LeftButton);
  // When the source is destroyed mid-drag the remaining events are skipped, and the step still
  // returns true.
  if (alive) send(QEvent::MouseButtonRelease, global, Qt::LeftButton, Qt::NoButton);
  return true;
}

std::vector<std::string> dialogFields(QWidget* dialog) {
  std::vector<std::string> out;
  // Each field under the label beside it, else its control id.
  std::map<QWidget*, QString> labels;
  // When several labels point at one field, the first label in findChildren order names it.
  for (QLabel* l : dialog->findChildren<QLabel*>())
    if (visibleIn(l, dialog) && !l->text().isEmpty())
      if (QWidget* f = fieldBeside(l, dialog); f && !labels.count(f)) labels[f] = plainLabel(l->text());
  auto nameOf = [&](QWidget* w) {
    if (labels.count(w)) return labels[w];
    // A field without a label is shown by its control id: object name "c1022" becomes "#1022", and
    // anything else becomes "?".
    return w->objectName().startsWith(QLatin1Char('c')) ? QStringLiteral("#") + w->objectName().mid(1) : QStringLiteral("?");
  };
  for (QWidget* w : dialog->findChildren<QWidget*>()) {
    if (!visibleIn(w, dialog) || partOfField(w, dialog)) continue;
    const std::string state = w->isEnabled() ? "" : " (disabled)";
    // Lines follow findChildren order. Check boxes give "check NAME on" or "check NAME off", text
    // fields "field NAME = TEXT", and a disabled widget gets " (disabled)" appended. Push buttons
    // and tab bars add nothing.
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable())
      out.push_back("check " + str(plainLabel(b->text())) + (b->isChecked() ? " on" : " off") + state);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
      out.push_back("field " + str(nameOf(w)) + " = " + str(e->text()) + state);
    else if (auto* c = qobject_cast<QComboBox*>(w))
      out.push_back("field " + str(nameOf(w)) + " = " + str(c->currentText()) + state);
    else if (auto* sp = qobject_cast<QAbstractSpinBox*>(w))
      out.push_back("field " + str(nameOf(w)) + " = " + str(sp->text()) + state);
    else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
      // A text window line by line, as it shows them.
      for (const QString& line : t->toPlainText().split(QLatin1Char('\n')))
        out.push_back("text " + str(nameOf(w)) + " = " + str(line) + state);
    else if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
      // The entries a user sees chosen (highlighted), not the row that
      // merely has the keyboard focus.
      QStringList chosen;
      if (QItemSelectionModel* sel = v->selectionModel()) {
        QModelIndexList rows = sel->selectedIndexes();
        // Selected entries under one parent are sorted by row. Entries under different parents are
        // ordered by internal id, which keeps the order stable from one read to the next.
        std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) {
          return a.parent() == b.parent() ? a.row() < b.row() : a.internalId() < b.internalId();
        });
        for (const QModelIndex& i : rows)
          if (i.column() == 0) chosen << i.data().toString();
      }
      out.push_back("list " + str(nameOf(w)) + " = " + str(chosen.join(QStringLiteral(", "))) + state);
    }
  }
  return out;
}

std::vector<std::string> menuState(Frame* frame, const std::string& under) {
  std::vector<std::string> out;
  const QString prefix = qs(under);
  // Submenus are walked recursively: only leaf items are listed, each under its full plain path
  // such as "File>Save e", and a submenu adds no line of its own.
  std::function<void(const QList<QAction*>&, const QString&)> walk = [&](const QList<QAction*>& actions,
                                                                       const QString& path) {
    for (QAction* a : actions) {
      if (a->isSeparator() || !a->isVisible()) continue;
      const QString here = path.isEmpty() ? plainLabel(a->text()) : path + QLatin1Char('>') + plainLabel(a->text());
      if (a->menu()) {
        walk(a->menu()->actions(), here);
        continue;
      }
      // The filter compares against the plain path, so the prefix must be written plain; "File>Op"
      // matches "File>Open".
      if (!prefix.isEmpty() && !here.startsWith(prefix)) continue;
      // "e" or "d" gives enabled or disabled, and " c" is added when the item is checked.
      out.push_back(str(here) + (a->isEnabled() ? " e" : " d") + (a->isChecked() ? " c" : ""));
    }
  };
  if (QMenuBar* bar = frame->menuBar()) walk(bar->actions(), QString());
  // Tool-bar buttons are listed only when there is no prefix, as "button NAME" with the same state
  // letters.
  if (prefix.isEmpty())
    for (QToolBar* tb : frame->findChildren<QToolBar*>())
      for (QAction* a : tb->actions())
        if (!a->isSeparator())
          out.push_back("button " + str(plainLabel(a->text())) + (a->isEnabled() ? " e" : " d") +
                        (a->isChecked() ? " c" : ""));
  return out;
}

} // namespace zapp
