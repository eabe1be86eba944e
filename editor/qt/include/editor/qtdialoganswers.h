#pragma once
// The dialogs the user ends with Cancel, counted for the editor: every
// dialog of the program's dialog kit ends with 1 on OK and 2 on Cancel (and
// Esc); the counter watches every dialog window that hides and counts those
// that ended with 2. Installed for the program's run (main), as the editor's
// DialogAnswers, so that a block whose parameter dialog the user cancels at
// its placement is not placed.
#include "editor/hooks.h"

#include <QObject>

namespace editor {

class QtDialogAnswers : public QObject, public DialogAnswers {
public:
  QtDialogAnswers();
  ~QtDialogAnswers() override;
  unsigned long cancelled() const override { return cancelled_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  unsigned long cancelled_ = 0;
  DialogAnswers* previous_ = nullptr;
};

} // namespace editor
