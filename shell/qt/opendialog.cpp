// The selector's open dialog over QFileDialog.
#include "shell/opendialog.h"
#include "shell/help.h"
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QKeyEvent>
#include <QPointer>

namespace shell {

std::unique_ptr<QFileDialog> makeOpenDialog(const OpenDialogRequest& r, QWidget* owner) {
  auto d = std::make_unique<QFileDialog>(owner, QString::fromStdString(r.title));
  d->setOption(QFileDialog::DontUseNativeDialog, true);
  // A file to be written may be a new one; a file to be read must exist.
  d->setFileMode(r.saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  d->setAcceptMode(r.saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // The display text in square brackets, then the pattern Qt filters by.
  d->setNameFilter(QString::fromStdString(r.filterText + " (" + r.filterPattern + ")"));
  if (!r.initialDir.empty()) d->setDirectory(QString::fromStdString(r.initialDir));
  d->selectFile(QString::fromStdString(r.fileField));
  return d;
}

void installQtOpenDialog(QWidget* owner) {
  QPointer<QWidget> frame(owner);
  setOpenDialog([frame](const OpenDialogRequest& r, std::string& chosen) {
    auto d = makeOpenDialog(r, frame.data());
    if (d->exec() != QDialog::Accepted || d->selectedFiles().isEmpty()) return false;
    chosen = d->selectedFiles().first().toStdString();
    return true;
  });
}

namespace {
// The dialogs of the toolkit the program shows, which know no help of their
// own: the file dialogs, the print dialog with the dialogs it opens (the
// printer's properties, the page set-up) and the text input.
bool toolkitDialog(QWidget* w) {
  for (; w; w = w->parentWidget()) {
    QWidget* win = w->window();
    if (qobject_cast<QFileDialog*>(win) || qobject_cast<QAbstractPrintDialog*>(win) ||
        qobject_cast<QPageSetupDialog*>(win) || qobject_cast<QInputDialog*>(win))
      return true;
    w = win;
  }
  return false;
}

class ToolkitDialogHelp : public QObject {
protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_F1 || (k->modifiers() & Qt::ControlModifier) || !o->isWidgetType()) return false;
    if (!toolkitDialog(static_cast<QWidget*>(o))) return false;
    help_ShowContext();
    return true;
  }
};
} // namespace

void installDialogHelpKey() {
  static ToolkitDialogHelp* filter = nullptr;
  if (filter || !qApp) return;
  filter = new ToolkitDialogHelp;
  filter->setParent(qApp);
  qApp->installEventFilter(filter);
}

} // namespace shell
