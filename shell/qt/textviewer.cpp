// The read-only text window of the program.
#include "shell/textviewer.h"

#include "dialogkit/qtkit.h"
#include "platform/paths.h"
#include "shell/windowhost.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QStringDecoder>

namespace shell {

namespace {

QString keyOf(const std::string& path) { return QFileInfo(QString::fromStdString(path)).absoluteFilePath(); }

// The text of the file: UTF-8 when it is that, else each byte a Latin-1 letter.
QString decoded(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(bytes);
  if (utf8.hasError()) text = QString::fromLatin1(bytes);
  return text;
}

} // namespace

QWidget* txt_WindowOf(const std::string& path) {
  const QString key = keyOf(path);
  QWidget* owner = kit::widgetOf(windowHost().frameWindow());
  const QList<QPlainTextEdit*> windows =
      owner ? owner->findChildren<QPlainTextEdit*>(QStringLiteral("TextViewer"), Qt::FindDirectChildrenOnly)
            : QList<QPlainTextEdit*>();
  for (QPlainTextEdit* w : windows)
    if (w->property("zerloFile").toString() == key) return w;
  return nullptr;
}

bool txt_ShowFile(const std::string& path, std::string* why) {
  // Only a plain file is read, without waiting: a pipe nobody writes into
  // would hold the program for good.
  std::string content, err;
  if (!plat::path::readRegularFile(path, content, std::size_t(kTextViewerMaxBytes), &err)) {
    if (why) *why = plat::path::notRegularFileReason(path);
    if (why && why->empty()) *why = "it is larger than the viewer takes or cannot be read";
    return false;
  }
  const QByteArray bytes(content.data(), qsizetype(content.size()));
  auto* w = static_cast<QPlainTextEdit*>(txt_WindowOf(path));
  if (!w) {
    // A window of the frame: it goes with the frame.
    w = new QPlainTextEdit(kit::widgetOf(windowHost().frameWindow()));
    w->setWindowFlag(Qt::Window);
    w->setObjectName(QStringLiteral("TextViewer"));
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setReadOnly(true);
    w->setLineWrapMode(QPlainTextEdit::NoWrap);
    w->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    w->setProperty("zerloFile", keyOf(path));
    w->resize(720, 520);
  }
  w->setWindowTitle(QFileInfo(QString::fromStdString(path)).fileName() + QStringLiteral(" - Zerlo"));
  w->setPlainText(decoded(bytes));
  w->show();
  w->raise();
  w->activateWindow();
  return true;
}

} // namespace shell
