#pragma once
// The program's help window: every help page the program asks for opens in
// this one window, which the program owns, so that closing the help (the
// help engine's quit, at the frame's close) closes it.
#include "dialogkit/qtkit.h"

#include <QPointer>
#include <functional>
#include <string>

class QTextBrowser;
class QWidget;

namespace zapp {

class HelpViewer {
public:
  HelpViewer() = default;
  ~HelpViewer();
  HelpViewer(const HelpViewer&) = delete;
  HelpViewer& operator=(const HelpViewer&) = delete;
  // Shows the page (an HTML file) and brings the window up; false when the
  // file cannot be read.
  bool open(const std::string& page);
  // Closes the window (nothing when none is open).
  void close();
  bool isOpen() const;
  // The page shown ("" when none).
  std::string page() const;
  // The help window (null when none is open).
  QWidget* window() const;
private:
  QPointer<QTextBrowser> window_;
};

// The message-box sink of the program, with the help in the help window: a
// page request opens it there, a quit request closes the window.
class HelpSink : public kit::QtSink {
public:
  explicit HelpSink(HelpViewer& viewer);
  bool help(const plat::ui::HelpRequest& request) override;
  // A message box shown while F1 in it asks for the help of what the box
  // asks about (boxHelp: the program's context help), as F1 in any window
  // of the program does; Ctrl+F1 is not.
  int messageBox(const std::string& text, const std::string& caption, unsigned style) override;
  std::function<void()> boxHelp;
private:
  HelpViewer& viewer_;
};

} // namespace zapp
