// The program's help window and the sink that opens and closes it.
#include "zerloapp/helpviewer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextBrowser>
#include <QThread>
#include <QUrl>

namespace zapp {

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

HelpSink::HelpSink(HelpViewer& viewer)
    : kit::QtSink([&viewer](const std::string& page) { return viewer.open(page); }), viewer_(viewer) {}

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
