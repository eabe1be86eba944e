// The UI script's driver: steps run one after the other on the event loop,
// modal dialogs are watched for and answered in the script's order. Widgets
// are found as a user finds them: by the label beside them, their text or
// their tip (uifind.cpp).
#include "uidriver.h"

#include "uifind.h"
#include "zerloapp/editordispatcher.h"
#include "zerloapp/frame.h"
#include "zerloapp/startup.h"
#include "zerloapp/valuesheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QTreeWidget>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>

namespace zapp {

namespace {

UiDriver* g_driver = nullptr;

long long nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

int toInt(const std::string& s) { return std::atoi(s.c_str()); }

// The sheet point of the active worksheet in global coordinates.
bool sheetPoint(Frame* frame, int x, int y, QPoint& local, QPoint& global, Worksheet*& w) {
  w = currentSheet(frame);
  if (!w) return false;
  const float z = app().settings.zoom;
  local = QPoint(int((x - w->data.scrollX) * z), int((y - w->data.scrollY) * z));
  global = w->canvas->mapToGlobal(local);
  return true;
}

// A mouse event at a sheet point: "down", "move" or "up", with "shift",
// "ctrl" and "right" among the words after the point.
bool sheetMouse(Frame* frame, const std::string& verb, const UiStep& s, std::string& why) {
  if (s.args.size() < 2) {
    why = verb + " needs a sheet point X Y";
    return false;
  }
  QPoint local, global;
  Worksheet* w = nullptr;
  if (!sheetPoint(frame, toInt(s.args[0]), toInt(s.args[1]), local, global, w)) {
    why = "no worksheet is open";
    return false;
  }
  Qt::KeyboardModifiers mods;
  Qt::MouseButton button = Qt::LeftButton;
  for (std::size_t i = 2; i < s.args.size(); ++i) {
    if (s.args[i] == "shift") mods |= Qt::ShiftModifier;
    else if (s.args[i] == "ctrl") mods |= Qt::ControlModifier;
    else if (s.args[i] == "right") button = Qt::RightButton;
  }
  if (verb == "down") activateFrame(frame);
  QCursor::setPos(global);
  const QEvent::Type type = verb == "down"     ? QEvent::MouseButtonPress
                            : verb == "up"     ? QEvent::MouseButtonRelease
                            : verb == "double" ? QEvent::MouseButtonDblClick
                                               : QEvent::MouseMove;
  const Qt::MouseButton which = type == QEvent::MouseMove ? Qt::NoButton : button;
  const Qt::MouseButtons held =
      type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ? Qt::MouseButtons(button) : Qt::NoButton;
  QMouseEvent e(type, QPointF(local), QPointF(global), which, held, mods);
  QApplication::sendEvent(w->canvas, &e);
  return true;
}

// A window's picture as the screen shows it: the windows over it (the insert
// box, a dialog) drawn in where they lie.
QPixmap screenPicture(QWidget* what) {
  QPixmap pix = what->grab();
  if (!qobject_cast<QMainWindow*>(what)) return pix;   // a dialog lies over the rest
  const QPoint origin = what->mapToGlobal(QPoint(0, 0));
  QPainter p(&pix);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == what || !w->isVisible() || w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup) continue;
    const QPoint at = w->mapToGlobal(QPoint(0, 0)) - origin;
    if (!QRect(at, w->size()).intersects(pix.rect())) continue;
    p.drawPixmap(at, w->grab());
  }
  return pix;
}

// The steps that read what the program shows into the log.
bool isReadBack(const std::string& verb) {
  static const char* const kReads[] = {"menustate", "title", "status", "windows", "sheets",
                                       "values",    "trend", "fields", "display", "file"};
  return std::any_of(std::begin(kReads), std::end(kReads), [&](const char* r) { return verb == r; });
}

// The steps that only wait: answers and boxes pass them by as they pass 'wait'.
bool isWaitStep(const std::string& verb) { return verb == "wait" || verb == "until"; }

// The condition of an 'until' step: "READ [ARG] shows TEXT", "READ [ARG]
// lacks TEXT" or "READ [ARG] changes".
struct Condition {
  std::string read, arg, how, text;
  std::string describe() const {
    std::string d = read + (arg.empty() ? "" : " " + arg) + " " + how;
    if (how != "changes") d += " \"" + text + "\"";
    return d;
  }
  // Whether the lines read show or lack the text.
  bool holds(const std::vector<std::string>& lines) const {
    const bool shown =
        std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.compare(0, text.size(), text) == 0; });
    return how == "shows" ? shown : !shown;
  }
};

bool parseCondition(const UiStep& s, Condition& c, std::string& why) {
  std::vector<std::string> words = s.args;
  if (!words.empty() && words.back() == "changes") {
    c.how = "changes";
    words.pop_back();
  } else if (words.size() >= 3 && (words[words.size() - 2] == "shows" || words[words.size() - 2] == "lacks")) {
    c.how = words[words.size() - 2];
    c.text = words.back();
    words.resize(words.size() - 2);
  } else {
    why = "until needs READ [ARG] shows TEXT, READ [ARG] lacks TEXT or READ [ARG] changes";
    return false;
  }
  if (words.empty() || !isReadBack(words[0])) {
    why = "until reads with a reading step (menustate, title, status, windows, sheets, values, trend, fields, "
          "display, file), not \"" + (words.empty() ? std::string() : words[0]) + "\"";
    return false;
  }
  const bool takesArg = words[0] == "menustate" || words[0] == "file" || words[0] == "sheets";
  if (words.size() > (takesArg ? 2u : 1u)) {
    why = "until: " + words[0] + " takes " + (takesArg ? "one argument" : "no argument");
    return false;
  }
  c.read = words[0];
  c.arg = words.size() > 1 ? words[1] : std::string();
  return true;
}

// The lines of a read, at most a few, for a failure message.
std::string someLines(const std::vector<std::string>& lines) {
  std::string out;
  const std::size_t shown = std::min<std::size_t>(lines.size(), 6);
  for (std::size_t i = 0; i < shown; ++i) out += (i ? " | " : "") + lines[i];
  if (lines.size() > shown) out += " | ... (" + std::to_string(lines.size() - shown) + " more)";
  return lines.empty() ? "nothing" : out;
}

} // namespace

UiDriver::UiDriver(const UiScript& script) : script_(script) {}

void UiDriver::start(const UiScript& script) {
  if (g_driver || !qApp) return;
  g_driver = new UiDriver(script);
  g_driver->setParent(qApp);
  qApp->installEventFilter(g_driver);
}

UiDriver* UiDriver::instance() { return g_driver; }

void UiDriver::run(Frame& frame) {
  frame_ = &frame;
  running_ = true;
  next(0);
  // A dialog that showed before the steps began is judged now.
  checkModal();
}

void UiDriver::log(const std::string& line) { ui_Log(script_, line); }

void UiDriver::fail(const UiStep* s, const std::string& why) {
  const std::string line = "fail " + std::to_string(s ? s->line : 0) + ": " + why;
  log(line);
  std::fprintf(stderr, "Zerlo: the UI script failed: %s\n", line.c_str());
  std::fflush(stderr);
  std::_Exit(4);
}

void UiDriver::next(int delayMs) {
  // A timer, not a queued call: events that the last step posted (a menu's
  // command) are handled first.
  QTimer::singleShot(std::max(1, delayMs), this, [this] { step(); });
}

bool UiDriver::eventFilter(QObject* o, QEvent* e) {
  // Shown anew by the program: a new question. The window system's own show
  // of a window already shown (it comes after the window is mapped, late on
  // a busy machine) asks nothing new.
  if (e->type() == QEvent::Show && !e->spontaneous() && o == dialog_.data()) dialog_ = nullptr;
  if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow() && !checkQueued_) {
    checkQueued_ = true;
    QTimer::singleShot(0, this, [this] {
      checkQueued_ = false;
      checkModal();
    });
  }
  return false;
}

// The dialog the steps work in: the one the last dialog step took while it is
// shown, else the modal dialog in front, else the last dialog a step took as
// long as it is still on the screen.
QWidget* UiDriver::openDialog() const {
  if (dialog_ && dialog_->isVisible()) return dialog_.data();
  if (QWidget* m = QApplication::activeModalWidget()) return m;
  if (awaited_ && awaited_->isVisible()) return awaited_.data();
  return nullptr;
}

bool UiDriver::nextIsDialog() const {
  for (std::size_t i = at_; i < script_.steps.size(); ++i) {
    const std::string& v = script_.steps[i].verb;
    if (v == "box" || v == "prompt" || isWaitStep(v)) continue;
    return v == "dialog";
  }
  return false;
}

void UiDriver::checkModal() {
  QWidget* m = QApplication::activeModalWidget();
  if (!m || m == dialog_ || !m->isVisible()) return;
  if (nextIsDialog()) return;   // the next step takes it
  // A dialog step that is waiting for its dialog takes it at its next look.
  if (at_ > 0 && at_ - 1 < script_.steps.size() && script_.steps[at_ - 1].verb == "dialog") return;
  // A progress dialog asks nothing and ends by itself; what shows after it is
  // judged when it shows.
  if (m->property("zerloEndsByItself").toBool()) return;
  const UiStep* s = at_ > 0 && at_ - 1 < script_.steps.size() ? &script_.steps[at_ - 1] : nullptr;
  fail(s, "a dialog the script does not answer: " + describeDialog(m));
}

void UiDriver::step() {
  while (at_ < script_.steps.size()) {
    const std::size_t here = at_;
    const UiStep& s = script_.steps[at_++];
    if (s.verb == "box" || s.verb == "prompt") {
      // Its answer is queued for the boxes and prompts from now on.
      ui_StepReached(script_, here);
      continue;
    }
    if (s.verb == "wait") {
      next(toInt(s.args.empty() ? "0" : s.args[0]));
      return;
    }
    if (s.verb == "until") {
      awaitCondition(s, nowMs() + script_.dialogWaitMs, true);
      return;
    }
    ui_StepRunning(script_, here);
    if (s.verb == "dialog") {
      awaitDialog(s, nowMs() + script_.dialogWaitMs);
      return;
    }
    if (s.verb == "close") {
      // The steps after it go on while a dialog that closing shows (the
      // save question's Save As) waits for its answer.
      next(0);
      if (frame_) frame_->close();
      // A close that was refused leaves the program running with nothing
      // left to do: that fails the script rather than waiting for its deadline.
      bool more = false;
      for (std::size_t k = at_; k < script_.steps.size() && !more; ++k) {
        const std::string& v = script_.steps[k].verb;
        more = v != "box" && v != "prompt" && v != "wait";
      }
      // A close that waits for an editor handler's prompt to end goes on by itself.
      if (frame_ && frame_->isVisible() && !frame_->closePending && !more) fail(&s, "the frame stayed open after close");
      return;
    }
    // The next step is due first: an action that opens a modal dialog runs
    // that dialog's loop, in which the script goes on.
    next(0);
    std::string why;
    if (!perform(s, why)) fail(&s, why);
    return;
  }
}

void UiDriver::awaitDialog(const UiStep& s, long long until) {
  const std::string title = s.args.empty() ? "*" : s.args[0];
  QWidget* m = QApplication::activeModalWidget();
  const bool named = m && (title == "*" || sameLabel(m->windowTitle(), title));
  // A progress dialog of another title (a compile's) asks nothing and ends
  // by itself: the dialog named comes after it.
  const bool passing = m && !named && m->property("zerloEndsByItself").toBool();
  if (m && m != dialog_ && m->isVisible() && !passing) {
    if (!named) fail(&s, "dialog \"" + title + "\" expected, found " + describeDialog(m));
    dialog_ = m;
    awaited_ = m;
    log("dialog " + describeDialog(m));
    next(0);
    return;
  }
  if (nowMs() > until) {
    fail(&s, "dialog \"" + title + "\" did not show" + (m ? "; open: " + describeDialog(m) : std::string()));
  }
  const std::size_t here = at_;
  QTimer::singleShot(20, this, [this, here, until] {
    if (at_ == here) awaitDialog(script_.steps[here - 1], until);
  });
}

void UiDriver::awaitCondition(const UiStep& s, long long until, bool first) {
  Condition c;
  std::string why;
  if (!parseCondition(s, c, why)) fail(&s, why);
  // A read that finds nothing to read (no dialog, no value sheet yet) is a
  // condition that does not hold yet.
  std::vector<std::string> lines;
  const bool read = readBack(c.read, c.arg, lines, why);
  if (first) {
    untilBefore_ = lines;
    untilBeforeRead_ = read;
  }
  // A change: other lines, or something to read where there was nothing
  // (or the other way round).
  const bool held = c.how == "changes" ? read != untilBeforeRead_ || (read && lines != untilBefore_)
                                       : read && c.holds(lines);
  if (held) {
    log("until " + c.describe() + " holds");
    next(0);
    return;
  }
  if (nowMs() > until) {
    fail(&s, "until " + c.describe() + " did not hold within " + std::to_string(script_.dialogWaitMs) + " ms (" +
                 (read ? "read: " + someLines(lines) : why) + ")");
  }
  const std::size_t here = at_;
  QTimer::singleShot(20, this, [this, here, until] {
    if (at_ == here) awaitCondition(script_.steps[here - 1], until, false);
  });
}

bool UiDriver::readBack(const std::string& v, const std::string& arg, std::vector<std::string>& lines, std::string& why) {
  lines.clear();
  Frame* frame = frame_.data();
  if (!frame) {
    why = "the frame is gone";
    return false;
  }
  if (v == "menustate") {
    for (const std::string& line : menuState(frame, arg)) lines.push_back("state " + line);
    return true;
  }
  if (v == "sheets") {
    // "sheets size": each sheet's title and the size it shows at.
    if (arg == "size") {
      for (Worksheet* w : frame->worksheets()) {
        const QRect g = w->geometry();
        lines.push_back("size [" + w->windowTitle().toStdString() + "] " + std::to_string(g.width()) + " " +
                        std::to_string(g.height()));
      }
      return true;
    }
    // Each sheet: its title, its kind, how it shows, and whether it is in front.
    for (Worksheet* w : frame->worksheets())
      lines.push_back("sheet [" + w->windowTitle().toStdString() + "] kind " + std::to_string(w->data.kind) + " " +
                      (w->isMinimized() ? "minimised" : w->isMaximized() ? "maximised" : "normal") +
                      (w == frame->active() ? " front" : ""));
    return true;
  }
  if (v == "display") {
    // How many display steps of the simulation each sheet has drawn.
    for (Worksheet* w : frame->worksheets())
      lines.push_back("display [" + w->windowTitle().toStdString() + "] " + std::to_string(w->displaySteps));
    return true;
  }
  if (v == "values") {
    // The value sheet's list as it shows: its heading, then one line a row.
    for (Worksheet* w : frame->worksheets()) {
      if (!w->values) continue;
      if (auto* heading = w->values->findChild<QLabel*>(QStringLiteral("ValueSheetHeading")))
        lines.push_back("values " + heading->text().toStdString());
      QTreeWidget* t = w->values->table();
      for (int r = 0; r < t->topLevelItemCount(); ++r) {
        std::string line = "value";
        for (int c = 0; c < t->columnCount(); ++c) line += " " + t->topLevelItem(r)->text(c).toStdString();
        lines.push_back(line);
      }
      return true;
    }
    why = "no value sheet is open to read";
    return false;
  }
  if (v == "trend") {
    // The channels each trend sheet records: "trend channel N gate G pin P".
    bool any = false;
    for (Worksheet* w : frame->worksheets()) {
      if (w->data.kind != 5) continue;
      any = true;
      for (const std::string& line : app_TrendChannels(&w->data)) lines.push_back("trend " + line);
    }
    if (!any) {
      why = "no trend sheet is open to read";
      return false;
    }
    return true;
  }
  if (v == "windows") {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) {
        const QRect g = w->frameGeometry();
        lines.push_back("window [" + w->windowTitle().toStdString() + "] " + std::to_string(g.x()) + " " +
                        std::to_string(g.y()) + " " + std::to_string(g.width()) + " " + std::to_string(g.height()) +
                        (w->isEnabled() ? "" : " disabled") + (w == QApplication::activeWindow() ? " active" : ""));
      }
    return true;
  }
  if (v == "fields") {
    QWidget* d = openDialog();
    if (!d) {
      why = "no dialog is open to read";
      return false;
    }
    lines = dialogFields(d);
    return true;
  }
  if (v == "title") {
    lines.push_back("title " + frame->windowTitle().toStdString());
    return true;
  }
  if (v == "file") {
    if (arg.empty()) {
      why = "file needs a path";
      return false;
    }
    std::error_code error;
    lines.push_back(std::filesystem::exists(arg, error) ? "file exists" : "file missing");
    return true;
  }
  if (v == "status") {
    QStatusBar* bar = frame->findChild<QStatusBar*>();
    lines.push_back("status " + (bar ? bar->currentMessage().toStdString() : std::string()));
    return true;
  }
  why = "\"" + v + "\" reads nothing";
  return false;
}

bool UiDriver::perform(const UiStep& s, std::string& why) {
  auto arg = [&](std::size_t i) { return i < s.args.size() ? s.args[i] : std::string(); };
  Frame* frame = frame_.data();
  if (!frame) {
    why = "the frame is gone";
    return false;
  }
  const std::string& v = s.verb;
  if (v == "menu") return chooseMenu(frame, arg(0), why);
  if (v == "point") return pointAtMenuItem(frame, arg(0), why);
  if (v == "button") return pressToolButton(frame, arg(0), why);
  if (v == "key") {
    if (s.args.empty()) {
      why = "key needs a key name";
      return false;
    }
    for (const std::string& k : s.args)
      if (!pressKey(frame, dialog_.data(), k, why)) return false;
    return true;
  }
  if (v == "fill" || v == "choose" || v == "open2" || v == "check" || v == "press") {
    QWidget* d = openDialog();
    if (!d) {
      why = "no dialog is open to " + v + " in";
      return false;
    }
    if (v == "fill") return fillField(d, arg(0), arg(1), why);
    if (v == "choose") return chooseEntry(d, arg(0), arg(1), false, why);
    if (v == "open2") return chooseEntry(d, arg(0), arg(1), true, why);
    if (v == "check") return setCheck(d, arg(0), arg(1) != "off", why);
    return pressButton(d, arg(0), why);
  }
  if (v == "drag") {
    if (s.args.size() < 3) {
      why = "drag needs a block label and a sheet point X Y";
      return false;
    }
    QPoint local, global;
    Worksheet* w = nullptr;
    if (!sheetPoint(frame, toInt(s.args[1]), toInt(s.args[2]), local, global, w)) {
      why = "no worksheet is open to drop on";
      return false;
    }
    return dragBlock(frame, arg(0), w, global, why);
  }
  if (v == "down" || v == "up" || v == "move") return sheetMouse(frame, v, s, why);
  if (v == "click") return sheetMouse(frame, "down", s, why) && sheetMouse(frame, "up", s, why);
  if (v == "dclick")
    return sheetMouse(frame, "down", s, why) && sheetMouse(frame, "up", s, why) &&
           sheetMouse(frame, "double", s, why) && sheetMouse(frame, "up", s, why);
  if (v == "sheet") {
    // The title-bar buttons of the sheet in front: restore, minimise,
    // maximise (and its close box).
    Worksheet* w = frame->active();
    if (!w) {
      why = "no worksheet is open to " + arg(0);
      return false;
    }
    if (arg(0) == "restore") w->showNormal();
    else if (arg(0) == "minimise") w->showMinimized();
    else if (arg(0) == "maximise") w->showMaximized();
    else if (arg(0) == "close") w->close();
    else {
      why = "sheet takes restore, minimise, maximise or close, not \"" + arg(0) + "\"";
      return false;
    }
    return true;
  }
  if (isReadBack(v)) {
    std::vector<std::string> lines;
    if (!readBack(v, arg(0), lines, why)) return false;
    for (const std::string& line : lines) log(line);
    return true;
  }
  if (v == "helpwindow") {
    ui_ShowHelpWindow(script_);
    return true;
  }
  if (v == "note") {
    log("note " + arg(0));
    return true;
  }
  if (v == "shot") {
    QApplication::processEvents();
    QWidget* what = frame;
    if (arg(1) == "dialog") {
      what = openDialog();
      if (!what) {
        why = "no dialog is open to take a picture of";
        return false;
      }
    }
    if (!screenPicture(what).save(QString::fromStdString(arg(0)), "PNG")) {
      why = "the picture cannot be written to " + arg(0);
      return false;
    }
    return true;
  }
  if (v == "open") {
    frame->dropFile(arg(0));
    return true;
  }
  if (v == "zoom") {
    app().settings.zoom = std::clamp(std::strtof(arg(0).c_str(), nullptr), 0.3f, 10.0f);
    frame->redrawAll();
    return true;
  }
  if (v == "cmd") {
    frame->onCommand(toInt(arg(0)));
    return true;
  }
  if (v == "msg") {
    frame->wndProc(std::uint32_t(toInt(arg(0))), std::atoll(arg(1).c_str()), std::atoll(arg(2).c_str()));
    return true;
  }
  why = "unknown step \"" + v + "\"";
  return false;
}

} // namespace zapp
