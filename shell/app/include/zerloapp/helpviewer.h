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
  // file cannot be read. The window's title names the page's own title.
  bool open(const std::string& page);
  // Shows why no page could be shown (a plain text) in the window instead.
  void explain(const std::string& why);
  // Closes the window (nothing when none is open).
  void close();
  bool isOpen() const;
  // The page shown ("" when none).
  std::string page() const;
  // The help window (null when none is open).
  QWidget* window() const;
  // The window's title ("" when none is open).
  std::string title() const;
private:
  // Makes the window when there is none (a window of the open modal dialog's
  // while that shows), fills it and brings it up.
  void show(const std::function<void()>& fill);
  QPointer<QTextBrowser> window_;
  bool showsPage_ = false;
};

// What a help request showed in the help window: the page (true, with the
// window's title) or why there is none (false, with the reason, which the
// window shows).
struct HelpShown {
  bool page = false;
  std::string text;
};
// Every help request of the program (of this process, or of another one
// through the frame's help message) ends here: the page of the request's
// help file and index in the help window, or, when there is none, the
// window saying why (no help file named, the file or its index missing, no
// page for the context or key word). Runs on the GUI thread (a request from
// another thread waits for it there).
HelpShown help_ShowInWindow(HelpViewer& viewer, const plat::ui::HelpRequest& request);
// Why a request finds no page ("" when it finds one).
std::string help_WhyNoPage(const plat::ui::HelpRequest& request);

// The message-box sink of the program, with the help in the help window: a
// page request opens it there (help_ShowInWindow; the answer is whether a
// page shows), a quit request closes the window.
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
