// The start selection dialog (129): four choices, help and the
// "Show Quickstart next time" box.
#include "frame.h"
#include "texts.h"

#include "platform/export.h"
#include "stockwin/stockwin.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QImage>
#include <QPainter>
#include <QPushButton>

namespace sw {

namespace {

QImage picture(unsigned id) { return kit::resourceImage(resources(), id); }

// A button drawn by its up, down and focused pictures (its text without them).
class PictureButton : public QPushButton {
public:
  PictureButton(const QString& text, int index, QWidget* parent) : QPushButton(text, parent) {
    // Each button takes three consecutive pictures (up, down, focused) from kStartButtonPictures:
    // the button at index 2 takes base+6, +7 and +8. The up picture, when present, fixes the
    // button's size.
    for (int s = 0; s < 3; ++s) pictures_[s] = picture(kStartButtonPictures + unsigned(3 * index + s));
    if (!pictures_[0].isNull()) setFixedSize(pictures_[0].size());
  }
protected:
  void paintEvent(QPaintEvent* e) override {
    // Down wins over focused. Without a picture, Qt draws the ordinary button with its text.
    const QImage& img = pictures_[isDown() ? 1 : hasFocus() ? 2 : 0];
    if (img.isNull()) return QPushButton::paintEvent(e);
    QPainter(this).drawImage(rect(), img);
  }
private:
  QImage pictures_[3];
};

class StartSelectDialog : public SwDialog {
public:
  StartSelectDialog(QWidget* parent, int* flag) : SwDialog(parent, kDlgStartSelect), flag_(flag) {
    setHelp(1);
    auto* grid = new QGridLayout(this);
    struct B { int id; const char* text; int answer; };
    // Answers 1 to 4 end the dialog with that value, and answer 0 opens help instead. The array
    // order gives the grid cell (row i/2, column i%2) and the picture index.
    const B kButtons[] = {{1004, "INB", 1}, {1006, "KONFIG", 2}, {1007, "PROG", 3}, {1008, "MAKRO", 4}, {1009, "HELP", 0}};
    int i = 0;
    for (const B& b : kButtons) {
      auto* w = new PictureButton(QString::fromUtf8(b.text), i, this);
      w->setObjectName(QStringLiteral("c%1").arg(b.id));
      w->setAutoDefault(false);
      // Only a button without an up picture still has a zero minimum width, so only such a button
      // gets this size.
      if (w->minimumWidth() == 0) w->setMinimumSize(140, 64);
      w->installEventFilter(this);
      int answer = b.answer;
      connect(w, &QPushButton::clicked, this, [this, answer] {
        if (answer) done(answer);
        else applicationHelp(1);
      });
      grid->addWidget(w, i / 2, i % 2);
      buttons_[i++] = w;
    }
    box_ = new QCheckBox(q(dialogText(kDlgStartSelect, 1005)), this);
    box_->setObjectName("c1005");
    // The box is checked when flag is null or non-zero. Each toggle writes 1 or 0 to the flag at
    // once, so the choice stays whichever way the dialog ends.
    box_->setChecked(!flag || *flag != 0);
    grid->addWidget(box_, 3, 0, 1, 2);
    grid->setContentsMargins(16, 52, 16, 12);
    background_ = picture(kStartBackground);
    connect(box_, &QCheckBox::toggled, this, [this](bool on) {
      if (flag_) *flag_ = on ? 1 : 0;
    });
  }
  void reject() override { done(0); }
  // Enter is handled in keyPressEvent instead, so accept never closes the dialog.
  void accept() override {}

protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // The button under the cursor takes the focus.
    if (e->type() == QEvent::Enter) static_cast<QWidget*>(o)->setFocus();
    // Returning false lets the button still handle every event itself.
    return false;
  }
  // The background picture under the buttons.
  void paintEvent(QPaintEvent*) override {
    if (!background_.isNull()) QPainter(this).drawImage(0, 0, background_);
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      // Enter clicks the focused picture button; with the focus on the check box, Enter does
      // nothing.
      for (QPushButton* b : buttons_)
        if (focusWidget() == b) b->click();
      return;
    }
    SwDialog::keyPressEvent(e);
  }

private:
  int* flag_;
  QPushButton* buttons_[5] = {};
  QCheckBox* box_;
  QImage background_;
};

} // namespace

} // namespace sw

using namespace sw;

// showNextTime may be null.
ZERLO_EXPORT int SW04_CallStartAuswahlDlg(SwWindow owner, int* showNextTime) {
  return run(owner, kDlgStartSelect, [=](QWidget* parent) { return new StartSelectDialog(parent, showNextTime); });
}
