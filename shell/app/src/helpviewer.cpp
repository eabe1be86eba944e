// The program's help window and the sink that opens and closes it.
#include "zerloapp/helpviewer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QShortcut>
#include <QTextBrowser>
#include <QThread>
#include <QUrl>

namespace zapp {

namespace {

// Follows the modal dialog the help window was opened from: when the dialog
// hides, the window becomes a top-level window of its own again (it would
// otherwise go with the dialog).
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
    if (!window_ || window_->parentWidget() != parent()) return;
    const bool shown = window_->isVisible();
    const QRect where = window_->geometry();
    window_->setParent(nullptr, Qt::Window);
    window_->setGeometry(where);
    if (shown) window_->show();
  }
private:
  QPointer<QTextBrowser> window_;
};

// F1 in a message box: the box's own keys know no help, so the key is
// taken before it reaches the box.
class BoxHelpKey : public QObject {
public:
  explicit BoxHelpKey(std::function<void()> help) : help_(std::move(help)) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || !o->isWidgetType()) return false;
    const auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() != Qt::Key_F1 || (key->modifiers() & Qt::ControlModifier)) return false;
    if (!qobject_cast<QMessageBox*>(static_cast<QWidget*>(o)->window())) return false;
    if (help_) help_();
    return true;
  }
private:
  std::function<void()> help_;
};

} // namespace

HelpViewer::~HelpViewer() { close(); }

bool HelpViewer::open(const std::string& page) {
  const QFileInfo file(QString::fromStdString(page));
  if (!file.isFile() || !file.isReadable()) return false;
  if (!window_) {
    window_ = new QTextBrowser;
    window_->setAttribute(Qt::WA_DeleteOnClose);
    window_->setWindowTitle(QStringLiteral("Zerlo Help"));
    window_->setOpenExternalLinks(true);
    window_->resize(640, 560);
    // Esc closes the help window, as it closes a dialog.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), window_);
    esc->setContext(Qt::WindowShortcut);
    QObject::connect(esc, &QShortcut::activated, window_, &QWidget::close);
  }
  // Help asked for from a modal dialog must be usable while the dialog stays
  // open: a window outside the dialog would be blocked by it, so the help
  // window becomes a window of the dialog's (its own top-level window) until
  // the dialog hides.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window_ && window_->parentWidget() != modal && !window_->isAncestorOf(modal) &&
                                                        window_->parentWidget() != modal) {
    const QRect where = window_->isVisible() ? window_->geometry() : QRect();
    window_->setParent(modal, Qt::Window);
    if (where.isValid()) window_->setGeometry(where);
    new ModalFollower(modal, window_);
  }
  window_->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
  window_->show();
  window_->raise();
  window_->activateWindow();
  return true;
}

void HelpViewer::close() {
  // Deleted at once: at the program's end no event loop may be left to do it.
  delete window_.data();
  window_ = nullptr;
}

bool HelpViewer::isOpen() const { return window_ && window_->isVisible(); }

std::string HelpViewer::page() const {
  return window_ ? window_->source().toLocalFile().toStdString() : std::string();
}

QWidget* HelpViewer::window() const { return window_.data(); }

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
  if (!request.quit) return kit::QtSink::help(request);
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
