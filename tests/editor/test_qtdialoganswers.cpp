// The counter of dialogs ended with Cancel under the offscreen platform: a
// dialog of the program's kit ends with 1 on OK and 2 on Cancel and Esc;
// only the second counts, and a message box's answers never do.
#include "editor/hooks.h"
#include "editor/qtdialoganswers.h"

#include "qt_app.h"

#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace editor;

// A dialog that ends with the kit's answers: OK 1, Cancel 2.
class KitDialog : public QDialog {
public:
  void accept() override { done(1); }
  void reject() override { done(2); }
};

TEST(QtDialogAnswers, CountsTheDialogsEndedWithCancel) {
  editor_test::qtApp();
  QtDialogAnswers answers;
  EXPECT_EQ(hk_CancelledDialogs(), 0u);
  struct Case { const char* how; int ended; unsigned long counted; };
  const Case cases[] = {{"OK", 1, 0}, {"Cancel", 2, 1}, {"Esc", -1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    KitDialog d;
    QTimer::singleShot(0, &d, [&] {
      if (c.ended < 0) d.reject();
      else d.done(c.ended);
    });
    d.exec();
    EXPECT_EQ(hk_CancelledDialogs(), c.counted);
  }
  QMessageBox box(QMessageBox::Question, "Zerlo", "?", QMessageBox::Yes | QMessageBox::No);
  QTimer::singleShot(0, &box, [&] { box.done(2); });
  box.exec();
  EXPECT_EQ(hk_CancelledDialogs(), 2u) << "a message box's answer is no Cancel of the kit";
}

TEST(QtDialogAnswers, WithoutTheCounterNothingIsCounted) {
  EXPECT_EQ(hk_CancelledDialogs(), 0u);
}

} // namespace
