#pragma once
// A connection of the test to a real X server, as a user's keyboard, mouse
// and window manager meet the program: keys and clicks through the XTest
// extension (the server delivers them to the window that has the focus, as
// it would a user's) and the top-level windows of a process as the window
// manager lists them. The X headers stay in xsession.cpp.
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zerlotest {

struct XWindow {
  unsigned long id = 0;
  std::string title;
  int x = 0, y = 0, width = 0, height = 0;   // the window's own area on the screen
  int frameLeft = 0, frameTop = 0, frameRight = 0, frameBottom = 0;   // the window manager's frame around it
  bool popup = false;    // a menu or tip the window manager does not manage
  bool modal = false;    // a modal dialog (_NET_WM_STATE_MODAL)
  bool viewable = false;
};

class XSession {
public:
  XSession() = default;
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool open(const std::string& display);
  // Closes the connection (before the server ends: a connection that loses
  // its server ends the process).
  void close();

  // A key as a user types it: "alt+f", "Down", "Return", "Escape", "F8",
  // "alt+Tab", "ctrl+shift+x" (X key names; modifiers alt, ctrl, shift).
  // False for a name X does not know.
  bool key(const std::string& combo);
  // A click of a mouse button at a point of the screen.
  void click(int x, int y, int button = 1);
  // The pointer moved to a point of the screen, as a user's mouse moves it.
  void move(int x, int y);

  // The top-level windows of the process: those the window manager manages
  // (_NET_CLIENT_LIST), then its mapped popups (menus).
  std::vector<XWindow> windowsOf(pid_t pid);
  // The window the window manager has made active (0 for none).
  unsigned long activeWindow();

private:
  void* display_ = nullptr;   // Display*
  unsigned long root_ = 0;
  struct Known {
    bool popup = false, ours = false;
  };
  std::map<unsigned long, Known> known_;   // the windows looked at, by id
  std::map<unsigned long, XWindow> seen_;  // what stays of a window while it shows
};

} // namespace zerlotest
