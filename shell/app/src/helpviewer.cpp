// The program's help window and the sink that opens and closes it.
#include "zerloapp/helpviewer.h"

#include "dialogkit/boxes.h"
#include "platform/paths.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QShortcut>
#include <QTextBrowser>
#include <QThread>
#include <QUrl>
#include <QWindow>

namespace zapp {

namespace {

void followModal(QTextBrowser* window, QWidget* modal);

// The help window counts as a window of the modal dialog it was asked for
// from: the dialog is its transient parent. The dialog's modality then
// leaves it usable (keys, mouse, Esc), the window manager keeps it above the
// dialog, and the window itself stays the same top-level window all along:
// it is never given another parent widget, which would take its native
// window away from the window manager and make it anew while it shows.
// When the dialog hides, the window goes to the modal dialog still open
// under it (a compile's check dialog over the download's), or, with none
// left, stands on its own again.
class ModalFollower : public QObject {
public:
  ModalFollower(QWidget* dialog, QTextBrowser* window) : QObject(dialog), window_(window) {
    dialog->installEventFilter(this);
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Hide && o == parent()) {
      release();
      deleteLater();
    }
    return false;
  }
  void release() {
    auto* dialog = static_cast<QWidget*>(parent());
    QWindow* help = window_ ? window_->windowHandle() : nullptr;
    if (!help || help->transientParent() != dialog->windowHandle()) return;
    // The dialog hiding has left the modal stack by now: what the stack
    // shows is the dialog under it, if any.
    QWidget* under = QApplication::activeModalWidget();
    if (under && under != dialog && under->isVisible() && under != window_.data()) {
      followModal(window_, under);
      return;
    }
    help->setTransientParent(nullptr);
  }
private:
  QPointer<QTextBrowser> window_;
};

void followModal(QTextBrowser* window, QWidget* modal) {
  if (!window || !modal) return;
  modal = modal->window();
  if (modal == window || window->isAncestorOf(modal)) return;
  // Both native windows are made now (the dialog's before it shows, from its
  // show event), so that the modality sees the help window as the dialog's.
  window->winId();
  modal->winId();
  QWindow* help = window->windowHandle();
  QWindow* owner = modal->windowHandle();
  if (!help || !owner || help->transientParent() == owner) return;
  help->setTransientParent(owner);
  new ModalFollower(modal, window);
}

// A modal dialog that shows while the help window is open (the download
// after the compile that F1 was pressed in) takes the window along too, so
// that it stays usable.
class ModalWatcher : public QObject {
public:
  explicit ModalWatcher(QTextBrowser* window) : QObject(window), window_(window) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Show || !o->isWidgetType() || !window_ || !window_->isVisible()) return false;
    auto* w = static_cast<QWidget*>(o);
    if (w->isWindow() && w->isModal()) followModal(window_, w);
    return false;
  }
private:
  QPointer<QTextBrowser> window_;
};

// F1 in a message box: the box's own keys know no help, so the key is
// taken before it reaches the box. A box over a dialog is about that dialog
// (a block's form refusing a formula says "Help: Press F1"): the dialog's
// own F1 answers, with the page of its block or its help context; a dialog
// that has no F1 of its own, and a box over no dialog, get the program's
// context help.
class BoxHelpKey : public QObject {
public:
  explicit BoxHelpKey(std::function<void()> help) : help_(std::move(help)) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || !o->isWidgetType()) return false;
    const auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() != Qt::Key_F1 || (key->modifiers() & Qt::ControlModifier)) return false;
    auto* box = qobject_cast<QMessageBox*>(static_cast<QWidget*>(o)->window());
    if (!box) return false;
    QWidget* owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
    if (owner && owner != box && qobject_cast<QDialog*>(owner) && !qobject_cast<QMessageBox*>(owner)) {
      // Taken when the dialog's key handler keeps it (its base ignores F1).
      QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
      QCoreApplication::sendEvent(owner, &f1);
      if (f1.isAccepted()) return true;
    }
    if (help_) help_();
    return true;
  }
private:
  std::function<void()> help_;
};

// Esc that reaches the help window closes it, also when the program does not
// take the window for the active one (a window just given back by a dialog
// that closed by itself), where the window's shortcut would not answer.
class EscCloses : public QObject {
public:
  explicit EscCloses(QWidget* window) : QObject(window), window_(window) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_Escape || !window_)
      return false;
    window_->close();
    return true;
  }
private:
  QPointer<QWidget> window_;
};

} // namespace

HelpViewer::~HelpViewer() { close(); }

namespace {
const QString kHelpTitle = QStringLiteral("Zerlo Help");
}

bool HelpViewer::open(const std::string& page) {
  const QFileInfo file(QString::fromStdString(page));
  if (!file.isFile() || !file.isReadable()) return false;
  show([&] {
    window_->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    showsPage_ = true;
    // The window names the page it shows (the program's pages are titled
    // "Zerlo Help - ...", the pages of other help files by their topic).
    const QString topic = window_->documentTitle();
    window_->setWindowTitle(topic.isEmpty() ? kHelpTitle
                            : topic.startsWith(kHelpTitle) ? topic
                                                           : kHelpTitle + QStringLiteral(" - ") + topic);
  });
  return true;
}

void HelpViewer::explain(const std::string& why) {
  show([&] {
    showsPage_ = false;
    window_->setHtml(QStringLiteral("<h3>No help page</h3><p>") + QString::fromStdString(why).toHtmlEscaped() +
                     QStringLiteral("</p>"));
    window_->setWindowTitle(kHelpTitle + QStringLiteral(" - No help page"));
  });
}

void HelpViewer::show(const std::function<void()>& fill) {
  if (!window_) {
    window_ = new QTextBrowser;
    window_->setAttribute(Qt::WA_DeleteOnClose);
    window_->setWindowTitle(kHelpTitle);
    window_->setOpenExternalLinks(true);
    window_->resize(640, 560);
    // Esc closes the help window, as it closes a dialog.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), window_);
    esc->setContext(Qt::WindowShortcut);
    QObject::connect(esc, &QShortcut::activated, window_, &QWidget::close);
    auto* keys = new EscCloses(window_);
    window_->installEventFilter(keys);
    window_->viewport()->installEventFilter(keys);
    if (qApp) qApp->installEventFilter(new ModalWatcher(window_));
  }
  followModal(window_, QApplication::activeModalWidget());
  fill();
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void HelpViewer::close() {
  // Deleted at once: at the program's end no event loop may be left to do it.
  delete window_.data();
  window_ = nullptr;
}

bool HelpViewer::isOpen() const { return window_ && window_->isVisible(); }

std::string HelpViewer::page() const {
  return window_ && showsPage_ ? window_->source().toLocalFile().toStdString() : std::string();
}

QWidget* HelpViewer::window() const { return window_.data(); }

std::string HelpViewer::title() const { return window_ ? window_->windowTitle().toStdString() : std::string(); }

std::string help_WhyNoPage(const plat::ui::HelpRequest& r) {
  if (r.file.empty()) return "The settings name no help file for the language: there is no help to show.";
  const std::string file = plat::path::resolveExisting(plat::path::normalize(r.file));
  const QFileInfo info(QString::fromStdString(file));
  if (file.empty() || !info.isFile()) return "The help file " + r.file + " cannot be found.";
  if (!QFileInfo(QString::fromStdString(file + ".idx")).isFile())
    return "The help file " + file + " has no index (" + file + ".idx).";
  if (kit::resolveHelpPage(r)) return {};
  return "The help file " + file + " has no page for " +
         (r.byKeyword ? "the key word \"" + r.keyword + "\"" : "the help context " + std::to_string(r.context)) + ".";
}

HelpShown help_ShowInWindow(HelpViewer& viewer, const plat::ui::HelpRequest& r) {
  HelpShown shown;
  auto run = [&] {
    if (r.quit) {
      viewer.close();
      return;
    }
    const auto page = kit::resolveHelpPage(r);
    if (page && viewer.open(*page)) {
      shown.page = true;
      shown.text = viewer.title();
      return;
    }
    shown.text = help_WhyNoPage(r);
    if (shown.text.empty()) shown.text = "The help page " + page.value_or(std::string()) + " cannot be read.";
    viewer.explain(shown.text);
  };
  if (!kit::runOnGuiThread(run)) shown.text = "The program has no windows to show help in.";
  return shown;
}

HelpSink::HelpSink(HelpViewer& viewer)
    : kit::QtSink([&viewer](const std::string& page) { return viewer.open(page); }), viewer_(viewer) {}

int HelpSink::messageBox(const std::string& text, const std::string& caption, unsigned style) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return kit::QtSink::messageBox(text, caption, style);
  BoxHelpKey key(boxHelp);
  app->installEventFilter(&key);
  const int answer = kit::QtSink::messageBox(text, caption, style);
  app->removeEventFilter(&key);
  return answer;
}

bool HelpSink::help(const plat::ui::HelpRequest& request) {
  if (!request.quit) return help_ShowInWindow(viewer_, request).page;
  // The window belongs to the GUI thread: a quit from elsewhere closes it there.
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() != app->thread()) {
    HelpViewer* viewer = &viewer_;
    QMetaObject::invokeMethod(app, [viewer] { viewer->close(); }, Qt::QueuedConnection);
    return true;
  }
  viewer_.close();
  return true;
}

} // namespace zapp
