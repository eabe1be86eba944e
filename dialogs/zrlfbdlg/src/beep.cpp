// The beep dialog: the pitch as a frequency or a note, the duration, and a
// Test button that sounds the tone.
#include "dialogs.h"

#include "fbdialog.h"
#include "params.h"
#include "texts.h"

#include "dialogkit/format.h"

#include <QApplication>
#include <QGridLayout>
#include <QPainter>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTabBar>

namespace fbd {

namespace {

// A horizontal slider with tick marks at given values (they need not be uniform).
class TickSlider : public QSlider {
public:
  // NoTicks keeps the style from drawing marks of its own. The extra six pixels of height leave
  // room for the marks paintEvent draws along the bottom.
  TickSlider(QWidget* parent, int min, int max, std::vector<int> ticks)
      : QSlider(Qt::Horizontal, parent), ticks_(std::move(ticks)) {
    setRange(min, max);
    setTickPosition(QSlider::NoTicks);
    setMinimumWidth(240);
    setMinimumHeight(sizeHint().height() + 6);
  }
protected:
  // The style draws the slider first, and each mark is then placed under the handle's centre for
  // its value. x starts at the groove's left plus half a handle and adds the value's offset over
  // the groove minus one handle. On a 0..100 range with a 200-pixel span, value 25 falls 50 pixels
  // past the leftmost handle centre.
  void paintEvent(QPaintEvent* e) override {
    QSlider::paintEvent(e);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    int span = groove.width() - handle.width();
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    // Each mark is a four-pixel vertical line ending on the bottom pixel row.
    int y = height() - 1;
    for (int v : ticks_) {
      int x = groove.x() + handle.width() / 2 +
              QStyle::sliderPositionFromValue(minimum(), maximum(), v, span, opt.upsideDown);
      p.drawLine(x, y - 3, x, y);
    }
  }
private:
  std::vector<int> ticks_;
};

// aux[1] holds the frequency in hertz and vector[1] the duration in seconds; the duration slider
// counts hundredths of a second. aux may be null, but vector is always read and written.
class BeepDialog : public FbDialog {
public:
  BeepDialog(QWidget* p, std::int16_t* aux, double* vector)
      : FbDialog(p, kDlgBeep, kTypeBeep, nullptr, aux, vector) {
    // Tab 0 shows the frequency slider and tab 1 the octave and note lists; showPage keeps only
    // the current tab's controls visible.
    tabs_ = new QTabBar(this);
    tabs_->setObjectName("c1095");
    tabs_->addTab(q(fbd::text(kFrequencyTab)));
    tabs_->addTab(q(fbd::text(kNoteTab)));
    tabs_->setCurrentIndex(0);
    layout_->addWidget(tabs_);

    auto* grid = new QGridLayout;
    frequency_ = new TickSlider(this, kMinFrequency, kMaxFrequency, frequencyTicks());
    frequencyLabel_ = labelFor(1096, frequency_);
    frequency_->setObjectName("c1069");
    frequency_->setPageStep(100);
    frequencyValue_ = label(1071);
    grid->addWidget(frequencyLabel_, 0, 0);
    grid->addWidget(frequency_, 0, 1);
    grid->addWidget(frequencyValue_, 0, 2);
    octave_ = combo(1099);
    octaveLabel_ = labelFor(1101, octave_);
    // Octave items carry the octave number as data, and note items carry their index within the
    // octave, which is what noteFrequency and findData work with.
    for (int o = kFirstOctave; o <= kLastOctave; ++o) octave_->addItem(QString::number(o), o);
    note_ = combo(1100);
    noteLabel_ = labelFor(1102, note_);
    for (int k = 0; k < kNotesPerOctave; ++k) note_->addItem(q(fbd::text(kFirstNote + unsigned(k))), k);
    auto* notes = new QHBoxLayout;
    notes->addWidget(octave_);
    notes->addWidget(noteLabel_);
    notes->addWidget(note_);
    notes->addStretch();
    grid->addWidget(octaveLabel_, 1, 0);
    grid->addLayout(notes, 1, 1, 1, 2);
    duration_ = new TickSlider(this, kMinDuration, kMaxDuration, durationTicks());
    grid->addWidget(labelFor(1097, duration_), 2, 0);
    duration_->setObjectName("c1070");
    duration_->setPageStep(10);
    durationValue_ = label(1072);
    grid->addWidget(duration_, 2, 1);
    grid->addWidget(durationValue_, 2, 2);
    // Both value labels are as wide as "00000 Hz" plus four pixels, so the layout does not shift
    // as the numbers change.
    int valueWidth = frequencyValue_->fontMetrics().horizontalAdvance(QStringLiteral("00000 Hz")) + 4;
    frequencyValue_->setMinimumWidth(valueWidth);
    durationValue_->setMinimumWidth(valueWidth);
    layout_->addLayout(grid);
    // The button addButtons returns is the one wired to onTest.
    auto* test = addButtons(false);
    connect(test, &QPushButton::clicked, this, [this] { onTest(); });

    // The lists start on their first items and keep them when there is no aux; with aux,
    // fbd_ShowFrequency moves the slider and both lists to the stored tone.
    octave_->setCurrentIndex(0);
    note_->setCurrentIndex(0);
    duration_->setValue(durationPosition(vector[1]));
    if (aux) fbd_ShowFrequency(true, true, aux[1]);
    // The value labels say what the sliders hold from the start, also without
    // aux (the slider then rests on its lowest frequency): the template's
    // sample texts would show a tone that OK does not write.
    fbd_RefreshBeepLabels();
    // The signals are connected only after the starting values are in place, so setting them up
    // triggers no handlers.
    showPage();
    tabs_->setFocus();
    connect(frequency_, &QSlider::valueChanged, this, [this] { fbd_RefreshBeepLabels(); });
    connect(duration_, &QSlider::valueChanged, this, [this] { fbd_RefreshBeepLabels(); });
    // By the time this runs, the new tab is already current. The tone the old page showed is
    // copied onto both pages, so switching keeps the same pitch: leaving the note page moves the
    // slider to that note's frequency.
    connect(tabs_, &QTabBar::currentChanged, this, [this] {
      showPage();
      fbd_ShowFrequency(true, true, tabChangeFrequency());
    });
  }
  // aux[0] is cleared and aux[1] gets the frequency of the page on screen, cut to 16 bits. A
  // duration position of 150 is written as 1.5 s.
  void onOk() override {
    if (aux_) {
      aux_[0] = 0;
      aux_[1] = std::int16_t(fbd_CurrentFrequency());
    }
    vector_[1] = duration_->value() * 0.01;
    done(1);
  }
private:
  bool frequencyPage() const { return tabs_->currentIndex() == 0; }
  int noteFrequencySelected() const {
    // An octave or note list with no current item falls back to octave 1 or the first note.
    int row = octave_->currentIndex() >= 0 ? octave_->currentData().toInt() : 1;
    int k = note_->currentIndex() >= 0 ? note_->currentData().toInt() : 0;
    return noteFrequency(row, k);
  }
  // For OK and Test: what the current page shows.
  int fbd_CurrentFrequency() const { return frequencyPage() ? frequency_->value() : noteFrequencySelected(); }
  // For a change of tab (the new page already current): what the page left showed.
  int tabChangeFrequency() const { return frequencyPage() ? noteFrequencySelected() : frequency_->value(); }
  // `slider` and `notes` choose which page's controls take f. An octave or note that findData does
  // not find sets index -1 and clears that list.
  void fbd_ShowFrequency(bool slider, bool notes, int f) {
    if (slider) {
      frequency_->setValue(frequencySliderPosition(f));
      fbd_RefreshBeepLabels();
    }
    if (notes) {
      Note n = noteFor(f);
      octave_->setCurrentIndex(octave_->findData(n.octave));
      note_->setCurrentIndex(note_->findData(n.note));
    }
  }
  void fbd_RefreshBeepLabels() {
    frequencyValue_->setText(q(kit::formatChecked(fbd::text(kHertz), {frequency_->value()})));
    durationValue_->setText(q(kit::formatChecked(fbd::text(kSeconds), {duration_->value() * 0.01})));
  }
  void showPage() {
    bool f = frequencyPage();
    for (QWidget* w : {static_cast<QWidget*>(frequencyLabel_), static_cast<QWidget*>(frequency_),
                       static_cast<QWidget*>(frequencyValue_)})
      w->setVisible(f);
    for (QWidget* w : {static_cast<QWidget*>(octaveLabel_), static_cast<QWidget*>(octave_),
                       static_cast<QWidget*>(noteLabel_), static_cast<QWidget*>(note_)})
      w->setVisible(!f);
  }
  // The slider's hundredths become milliseconds, so 150 plays for 1500 ms. The wait cursor stays
  // until fbd_PlayTone returns.
  void onTest() {
    int f = fbd_CurrentFrequency(), ms = duration_->value() * 10;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    fbd_PlayTone(f, ms);
    QApplication::restoreOverrideCursor();
  }
  QTabBar* tabs_;
  QLabel *frequencyLabel_, *frequencyValue_, *octaveLabel_, *noteLabel_, *durationValue_;
  TickSlider *frequency_, *duration_;
  QComboBox *octave_, *note_;
};

} // namespace

// v must not be null: it gives runDialog its owner, and the dialog reads and writes v[1]. aux may
// be null.
int runBeep(std::int16_t* aux, double* v) {
  return runDialog(v, kDlgBeep, [=](QWidget* p) { return new BeepDialog(p, aux, v); });
}

} // namespace fbd
