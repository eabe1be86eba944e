#pragma once
// The driver behind the UI script: runs the steps on the frame and answers
// modal dialogs as a user does (see zerloapp/uiscript.h for the verbs).
#include "zerloapp/uiscript.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace zapp {

class UiDriver : public QObject {
public:
  // Made once the script's sink is installed; watches for modal dialogs.
  static void start(const UiScript& script);
  static UiDriver* instance();
  // Runs the steps on the frame.
  void run(Frame& frame);

protected:
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  explicit UiDriver(const UiScript& script);
  void next(int delayMs);
  void step();
  // Runs one acting or reading step; false with a reason when it failed.
  bool perform(const UiStep& s, std::string& why);
  // The lines a reading step logs (menustate, title, status, windows,
  // sheets, values, trend, fields, display, file); false with a reason when there
  // is nothing to read (no dialog, no value sheet), or when verb reads nothing.
  bool readBack(const std::string& verb, const std::string& arg, std::vector<std::string>& lines, std::string& why);
  // An 'until' step: polls its condition from the event loop until it holds
  // (the next step then runs) or the deadline passes (the script fails).
  void awaitCondition(const UiStep& s, long long until, bool first);
  [[noreturn]] void fail(const UiStep* s, const std::string& why);
  void log(const std::string& line);
  void checkModal();
  bool nextIsDialog() const;
  void awaitDialog(const UiStep& s, long long until);
  QWidget* openDialog() const;

  const UiScript& script_;
  QPointer<Frame> frame_;
  std::size_t at_ = 0;         // the next step to run
  bool running_ = false;
  bool checkQueued_ = false;
  QPointer<QWidget> dialog_;   // the dialog the answers go to
  QPointer<QWidget> awaited_;  // the dialog a dialog step took last, while it lives
  std::vector<std::string> untilBefore_;   // what an 'until ... changes' read first
  bool untilBeforeRead_ = false;           // whether that first read found something to read
};

} // namespace zapp
