// The worksheet setup dialog (183).
#include "core.h"
#include "frame.h"
#include "texts.h"

#include "platform/export.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStylePainter>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace sw {

namespace {

// A vertical slider whose tick marks stand at given positions (the dialog's
// scales mark round values, not steps counted from the minimum), right of
// the groove, where the style puts its own.
class TickedSlider : public QSlider {
public:
  // TicksRight only makes the style leave room for marks right of the groove; paintEvent draws the
  // marks itself at the values in ticks_.
  TickedSlider(std::vector<int> ticks, QWidget* parent) : QSlider(Qt::Vertical, parent), ticks_(std::move(ticks)) {
    setTickPosition(QSlider::TicksRight);   // the room for the marks
  }
protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter p(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    // Only the groove and the handle are asked of the style, so its evenly spaced tick marks are
    // left out and just the marks drawn below appear.
    opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    p.drawComplexControl(QStyle::CC_Slider, opt);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    // The handle's travel in pixels and its length along the groove: a value's pixel offset is
    // measured over the travel, and half the length is added to reach the handle's centre. On a
    // 3..100 range with 100 pixels of travel, the mark for 50 lands (50-3)*100/97, about 48
    // pixels, plus half a handle down.
    const int available = style()->pixelMetric(QStyle::PM_SliderSpaceAvailable, &opt, this);
    const int length = style()->pixelMetric(QStyle::PM_SliderLength, &opt, this);
    // The marks run from two pixels right of the handle to two pixels short of the right edge; a
    // slider too narrow for that gets single points at width()-2.
    const int x1 = std::min(handle.right() + 2, width() - 2), x2 = width() - 2;
    p.setPen(palette().color(QPalette::WindowText));
    for (int v : ticks_) {
      const int y = QStyle::sliderPositionFromValue(minimum(), maximum(), v, available, opt.upsideDown) + length / 2;
      p.drawLine(x1, y, x2, y);
    }
  }
private:
  std::vector<int> ticks_;
};

// Edits a WorkSheetSetup in place. Its fields are written only by OK; Cancel leaves them as they
// were.
class WorksheetDialog : public SwDialog {
public:
  WorksheetDialog(QWidget* parent, WorkSheetSetup* p) : SwDialog(parent, kDlgWorksheet), p_(p) {
    setHelp(34);
    // Without a setup, the controls start from fixed defaults, and OK writes nothing back.
    WorkSheetSetup in = p ? *p : WorkSheetSetup{0, 1.0f, 0, 300};
    auto* lay = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* format = new QGroupBox(q(dialogText(kDlgWorksheet, kGroupFormat)), this);
    format->setObjectName(QStringLiteral("c%1").arg(kGroupFormat));
    auto* fl = new QGridLayout(format);
    for (int i = 0; i < 6; ++i) {
      // The buttons are named c1086 to c1091 in order, and each is labelled with its number until
      // an image replaces it.
      auto* b = new QPushButton(QStringLiteral("%1").arg(i + 1), format);
      b->setObjectName(QStringLiteral("c%1").arg(1086 + i));
      // A button that shows only its symbol is named for the screen reader
      // and the tool tip by its group and number ("Format 1").
      b->setAccessibleName(format->title() + QStringLiteral(" %1").arg(i + 1));
      b->setToolTip(b->accessibleName());
      b->setCheckable(true);
      // Auto-exclusive checkable buttons that share the group box as parent behave as one radio
      // group, so at most one format is checked.
      b->setAutoExclusive(true);
      b->setMinimumSize(40, 40);
      // If the image is missing, the button keeps its digit, which also keeps it readable.
      const QImage img = kit::resourceImage(resources(), kSymbolFirstFormat + unsigned(i));
      if (!img.isNull()) {
        b->setIcon(QIcon(QPixmap::fromImage(img)));
        b->setIconSize(img.size());
        b->setText(QString());
      }
      fl->addWidget(b, i / 3, i % 3);
      formats_[i] = b;
    }
    formats_[formatIndex(in.format)]->setChecked(true);
    row->addWidget(format);
    // Zoom positions run 3..100 and are shown as a tenth of the position, so 0.3 to 10.0 with
    // marks at 1.0 to 9.0; position 10 reads "1.0".
    zoom_ = slider(row, kGroupZoom, 1093, 1092, 3, 100, {10, 20, 30, 40, 50, 60, 70, 80, 90}, zoomText_);
    zoom_->setValue(zoomPosition(in.zoom));
    // Refresh positions are steps of 50 ms, 1..100 giving 50 ms to 5 s, with marks at each whole
    // second from 1 s to 4 s.
    period_ = slider(row, kGroupRefresh, 1100, 1101, 1, 100, {20, 40, 60, 80}, periodText_);
    period_->setValue(periodPosition(in.refreshMs));
    lay->addLayout(row);
    auto* route = new QGroupBox(q(dialogText(kDlgWorksheet, kGroupRouting)), this);
    route->setObjectName(QStringLiteral("c%1").arg(kGroupRouting));
    auto* rl = new QVBoxLayout(route);
    cross_ = new QCheckBox(q(dialogText(kDlgWorksheet, 1094)), route);
    cross_->setObjectName("c1094");
    cross_->setChecked(in.crossText != 0);
    rl->addWidget(cross_);
    lay->addWidget(route);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(q(buttonText(kDlgWorksheet, 1)), this);
    ok->setObjectName("c1");
    ok->setDefault(true);
    auto* cancel = new QPushButton(q(buttonText(kDlgWorksheet, 2)), this);
    cancel->setObjectName("c2");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { onOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    // The setValue calls above cannot fill both labels: during the zoom call period_ is still
    // null, and a value equal to the slider's current one emits no signal.
    showTexts();
  }

private:
  // Builds one titled group with the slider and a centred value label under it. The label comes
  // back through `text`, and every value change refreshes both labels.
  QSlider* slider(QHBoxLayout* row, unsigned title, int id, int textId, int lo, int hi, std::vector<int> ticks,
                  QLabel*& text) {
    auto* box = new QGroupBox(q(dialogText(kDlgWorksheet, title)), this);
    box->setObjectName(QStringLiteral("c%1").arg(title));
    auto* l = new QVBoxLayout(box);
    auto* s = new TickedSlider(std::move(ticks), box);
    s->setObjectName(QStringLiteral("c%1").arg(id));
    s->setRange(lo, hi);
    // The smallest value at the top, as the scale reads; the arrow keys and
    // the wheel move the handle their own way (Down moves it down).
    s->setInvertedAppearance(true);
    s->setInvertedControls(true);
    s->setAccessibleName(box->title());
    s->setMinimumHeight(120);
    text = new QLabel(box);
    text->setObjectName(QStringLiteral("c%1").arg(textId));
    text->setAlignment(Qt::AlignCenter);
    l->addWidget(s, 1, Qt::AlignHCenter);
    l->addWidget(text);
    row->addWidget(box);
    connect(s, &QSlider::valueChanged, this, [this] { showTexts(); });
    return s;
  }
  void showTexts() {
    // Guards the calls that valueChanged makes while the constructor has built only the first
    // slider.
    if (!zoom_ || !period_) return;
    // Position 25 shows as "2.5" and position 6 as "0.30 s".
    zoomText_->setText(QString::asprintf("%2.1f", double(zoom_->value()) * 0.1));
    periodText_->setText(QString::asprintf("%1.2f s", double(period_->value()) * 50 / 1000));
  }
  void onOk() {
    if (p_) {
      // If no format button is checked, format 0 is written.
      int f = 0;
      for (int i = 0; i < 6; ++i)
        if (formats_[i]->isChecked()) {
          f = i;
          break;
        }
      p_->format = f;
      p_->zoom = zoomFromPosition(zoom_->value());
      // The period goes back in milliseconds, 50 per step, so position 6 becomes 300 ms.
      p_->refreshMs = period_->value() * 50;
      p_->crossText = cross_->isChecked() ? 1 : 0;
    }
    done(1);
  }
  WorkSheetSetup* p_;
  QPushButton* formats_[6];
  QSlider* zoom_ = nullptr;
  QSlider* period_ = nullptr;
  QLabel* zoomText_ = nullptr;
  QLabel* periodText_ = nullptr;
  QCheckBox* cross_;
};

} // namespace

} // namespace sw

using namespace sw;

// Shows the dialog modally over `owner` and returns what run reports for it. A null `p` still
// shows the dialog, but with defaults and no write-back.
ZERLO_EXPORT int SW20_CallWorkSheetSetupDlg(SwWindow owner, WorkSheetSetup* p) {
  return run(owner, kDlgWorksheet, [=](QWidget* parent) { return new WorksheetDialog(parent, p); });
}
