#pragma once
// The keys typed while the start screen shows. The frame is disabled then,
// and a window manager shows the frame (and gives it or the start screen the
// focus) some time into the start screen's two seconds. No key ends the start
// screen early: Enter and Escape are its OK and Cancel, which do nothing; the
// other keys typed into the frame or the start screen meanwhile are held and,
// once the start screen has ended and the frame is enabled, given to the
// frame's focus as typed, so they are not lost.
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace zapp {

class StartScreenKeys : public QObject {
public:
  // Installed on the application; `startScreenShown` tells whether the start
  // screen still shows.
  StartScreenKeys(QWidget& frame, std::function<bool()> startScreenShown);
  bool eventFilter(QObject* o, QEvent* e) override;
  std::size_t heldKeys() const { return held_.size(); }

private:
  struct Key {
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode, virtualKey, nativeModifiers;
    QString text;
  };
  void deliver();
  QWidget& frame_;
  std::function<bool()> shown_;
  std::vector<Key> held_;
};

} // namespace zapp
