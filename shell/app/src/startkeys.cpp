#include "zerloapp/startkeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

namespace zapp {

StartScreenKeys::StartScreenKeys(QWidget& frame, std::function<bool()> startScreenShown)
    : QObject(&frame), frame_(frame), shown_(std::move(startScreenShown)) {}

bool StartScreenKeys::eventFilter(QObject* o, QEvent* e) {
  if (o == &frame_ && e->type() == QEvent::EnabledChange && frame_.isEnabled() && !held_.empty()) {
    // After the frame's own handling of the start screen's end (the sheet in
    // front activated and focused).
    QTimer::singleShot(0, &frame_, [this] { deliver(); });
    return false;
  }
  if (e->type() != QEvent::KeyPress || frame_.isEnabled() || !shown_ || !shown_()) return false;
  auto* w = qobject_cast<QWidget*>(o);
  auto* k = static_cast<QKeyEvent*>(e);
  if (!w || k->isAutoRepeat()) return false;
  if (w->window() != &frame_ && w->window()->objectName() != QLatin1String("StartScreen")) return false;
  switch (k->key()) {
  case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_Meta: case Qt::Key_AltGr: return false;
  case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Escape: return true;
  default: break;
  }
  held_.push_back({k->key(), k->modifiers(), k->nativeScanCode(), k->nativeVirtualKey(), k->nativeModifiers(), k->text()});
  return true;
}

// The held keys, sent anew to the enabled frame: its keys (shortcuts) take
// them as typed.
void StartScreenKeys::deliver() {
  const std::vector<Key> keys = std::move(held_);
  held_.clear();
  for (const Key& k : keys) {
    if (!frame_.isEnabled()) return;
    QKeyEvent again(QEvent::KeyPress, k.key, k.modifiers, k.scanCode, k.virtualKey, k.nativeModifiers, k.text);
    QWidget* focus = QApplication::focusWidget();
    QApplication::sendEvent(focus && focus->window() == &frame_ ? focus : &frame_, &again);
  }
}

} // namespace zapp
