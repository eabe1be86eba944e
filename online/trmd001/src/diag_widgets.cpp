// Drawing and input of the diagnosis window's display elements.
#include "diag_widgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

namespace trmd {

namespace {
// Unpacks 0xRRGGBB, for example 0x1E90FF gives 30, 144, 255.
QColor rgb(std::uint32_t c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }
} // namespace

Lamp::Lamp(QWidget* parent) : QWidget(parent) { setFixedSize(22, 22); }

void Lamp::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(state_ ? QColor(255, 40, 40) : QColor(90, 20, 20));
  // The 2.5 inset keeps the 1-pixel outline inside the 22×22 widget, which leaves a 17-pixel
  // circle.
  p.drawEllipse(QRectF(2.5, 2.5, width() - 5, height() - 5));
}

Rotary::Rotary(QWidget* parent) : QWidget(parent) { setFixedSize(90, 70); }

void Rotary::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The dial centre sits below the 14-pixel text row: x 45, y 44 in the 90×70 widget.
  const QPointF c(width() / 2.0, 44);
  const double r = 20;
  p.setPen(Qt::black);
  QFont f = p.font();
  f.setPointSize(7);
  p.setFont(f);
  // The three 30-pixel text columns match the click thirds in mousePressEvent.
  p.drawText(QRectF(0, 0, 30, 14), Qt::AlignLeft, texts_[0]);
  p.drawText(QRectF(30, 0, 30, 14), Qt::AlignHCenter, texts_[1]);
  p.drawText(QRectF(60, 0, 30, 14), Qt::AlignRight, texts_[2]);
  p.setBrush(QColor(200, 200, 200));
  p.drawEllipse(c, r, r);
  // Position -1 points to 135°, 0 straight up to 90°, and 1 to 45°. The sine is subtracted because
  // screen y grows downward.
  const double angle = qDegreesToRadians(90.0 - 45.0 * pos_);
  QPointF tip(c.x() + r * std::cos(angle), c.y() - r * std::sin(angle));
  p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(c, tip);
}

void Rotary::mousePressEvent(QMouseEvent* e) {
  const double x = e->position().x();
  // With width 90, x below 30 gives -1, below 60 gives 0, and anything else gives 1.
  setPosition(x < width() / 3.0 ? -1 : (x < 2 * width() / 3.0 ? 0 : 1));
}

Instrument::Instrument(const QString& label, QWidget* parent) : QWidget(parent), label_(label) {
  setFixedSize(160, 110);
}

void Instrument::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(0.5, 0.5, width() - 1, height() - 1));
  const QPointF c(width() / 2.0, 86);
  const double r = 64;
  p.setBrush(Qt::NoBrush);
  // Angles are in sixteenths of a degree: the arc starts at 30° and spans 120°, up to 150°.
  p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 30 * 16, 120 * 16);
  // Eleven ticks, 12° apart from 150° down to 30°, one per 100 units.
  for (int i = 0; i <= 10; ++i) {
    double a = qDegreesToRadians(150.0 - 12.0 * i);
    p.drawLine(QPointF(c.x() + r * std::cos(a), c.y() - r * std::sin(a)),
               QPointF(c.x() + (r - 6) * std::cos(a), c.y() - (r - 6) * std::sin(a)));
  }
  double v = std::clamp<double>(value_, 0, 1000);
  // For example, value 500 gives 150 − 60 = 90°, straight up. Values outside 0..1000 pin the
  // pointer at an end, while the text below still shows the actual value.
  double a = qDegreesToRadians(150.0 - 120.0 * v / 1000.0);
  p.setPen(QPen(Qt::red, 2));
  p.drawLine(c, QPointF(c.x() + (r - 4) * std::cos(a), c.y() - (r - 4) * std::sin(a)));
  p.setPen(Qt::black);
  p.drawText(QRectF(4, 88, width() - 8, 18), Qt::AlignHCenter, label_ + QString::number(double(value_), 'f', 0));
}

TextDisplay::TextDisplay(QWidget* parent) : QLabel(parent) {
  setAutoFillBackground(true);
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setAlignment(Qt::AlignCenter);
  setMinimumHeight(24);
}

void TextDisplay::setColours(std::uint32_t ground, std::uint32_t text) {
  // The text colour is kept so textColour() can return it in the same 0xRRGGBB form.
  text_ = text;
  QPalette pal = palette();
  pal.setColor(QPalette::Window, rgb(ground));
  pal.setColor(QPalette::WindowText, rgb(text));
  setPalette(pal);
}

OutputDisplay::OutputDisplay(QWidget* parent) : QLabel(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setAlignment(Qt::AlignCenter);
  setMinimumSize(40, 24);
  // state_ starts at -1, so this first call is not skipped by the equality check and "off" is set.
  setState(0);
}

void OutputDisplay::setState(int s) {
  if (s == state_) return;
  state_ = s;
  // Any value other than 1 or 255 shows "off".
  setText(s == 1 ? "cw" : (s == 255 ? "ccw" : "off"));
}

} // namespace trmd
