#include "editor/qtdialoganswers.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>

namespace editor {

namespace {
// The answer of the dialog kit's Cancel (its OK ends with 1).
constexpr int kCancelAnswer = 2;
}

QtDialogAnswers::QtDialogAnswers() {
  if (qApp) qApp->installEventFilter(this);
  previous_ = hk_SetDialogAnswers(this);
}

QtDialogAnswers::~QtDialogAnswers() {
  if (qApp) qApp->removeEventFilter(this);
  hk_SetDialogAnswers(previous_);
}

bool QtDialogAnswers::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Hide && watched->isWidgetType()) {
    auto* d = qobject_cast<QDialog*>(watched);
    // A message box answers with its buttons' codes, not the kit's.
    if (d && d->isWindow() && !qobject_cast<QMessageBox*>(d) && d->result() == kCancelAnswer) ++cancelled_;
  }
  return false;
}

} // namespace editor
