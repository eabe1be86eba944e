// The read-only text window of the program.
#include "shell/textviewer.h"

#include "dialogkit/qtkit.h"
#include "shell/windowhost.h"

#include <QFile>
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

bool txt_ShowFile(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly) || file.size() > kTextViewerMaxBytes) return false;
  const QByteArray bytes = file.read(kTextViewerMaxBytes + 1);
  if (bytes.size() > kTextViewerMaxBytes) return false;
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
  w->setWindowTitle(QFileInfo(file).fileName() + QStringLiteral(" - Zerlo"));
  w->setPlainText(decoded(bytes));
  w->show();
  w->raise();
  w->activateWindow();
  return true;
}

} // namespace shell
