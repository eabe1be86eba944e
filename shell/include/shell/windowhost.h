#pragma once
// What the shell's services do to windows goes through this interface. The
// main program implements it over its frame and worksheet windows (the same
// object serves the editor as its host); headless programs keep the default,
// which does nothing; tests install the recording fake.
#include "shell/libapi.h"
#include <map>
#include <string>
#include <vector>

namespace shell {

struct Rect { int left = 0, top = 0, right = 0, bottom = 0; };

class WindowHost {
public:
  virtual ~WindowHost() = default;
  virtual Hwnd frameWindow() { return 0; }
  // The frame's client window, the parent of the worksheets (0: none).
  virtual Hwnd clientWindow() { return 0; }
  virtual void setWaitCursor(bool on) {}
  // The scroll position of a worksheet (0: the current drawing window's, or
  // the active worksheet's).
  virtual void setScrollPosition(int pos, bool vertical, Hwnd window) {}
  virtual int scrollPosition(bool vertical) { return 0; }
  // Copies the rectangle of the current drawing window to the point.
  virtual void restoreDragArea(int x, int y, const Rect& r) {}
  virtual void setCursorPos(int x, int y) {}
  // Draws the window's client area into a picture and puts it on the clipboard.
  virtual void copyWindowPicture(Hwnd window) {}
  virtual void openKindView(int kind, int subKind, bool throughEditor) {}
  // The second form: the other group closes at once and the window of the
  // kind is made now, at the place and size given (an empty rectangle: where
  // the frame puts it); its handle, or 0 when none was made.
  virtual Hwnd openKindViewNow(int kind, int subKind, const Rect& where) { return 0; }
  virtual void setFrameTitle(const std::string& title) {}
  virtual void setWindowTitle(Hwnd window, const std::string& title) {}
  // Kind (0..7) of a worksheet window, -1 when it is none.
  virtual int windowKind(Hwnd window) { return -1; }
  virtual void postClose(Hwnd window) {}
  // WM_CLOSE to the window of another program, by its endpoint's name.
  virtual void postCloseEndpoint(const std::string& endpoint);
  // The first window of a class, or 0.
  virtual Hwnd findWindowByClass(const std::string& cls) { return 0; }
  // Sends a frame command (WM_COMMAND id) when the frame exists.
  virtual void sendCommand(int id) {}
  // Text extent on the current drawing context, unzoomed.
  virtual int textWidth(const std::string& text) { return int(text.size()) * 8; }
  virtual int textHeight(const std::string& text) { return 16; }
  virtual float zoom() { return 1.0f; }
  // Kind (0..7) of the active worksheet window, -1 without one.
  virtual int activeWindowKind() { return -1; }
  // Centres a window over the frame, kept inside the screen.
  virtual void centerWindow(Hwnd window) {}
};

WindowHost& windowHost();
// Installs a host (null restores the default); returns the previous one.
WindowHost* setWindowHost(WindowHost* h);

// Records every call as a line of text, for tests.
class RecordingWindowHost : public WindowHost {
public:
  std::vector<std::string> calls;
  Hwnd frame = 7;
  int kind = -1;
  float zoomValue = 1.0f;
  Hwnd classWindow = 0;
  Hwnd frameWindow() override { return frame; }
  void setWaitCursor(bool on) override { calls.push_back(on ? "wait on" : "wait off"); }
  void setScrollPosition(int pos, bool vertical, Hwnd window) override {
    calls.push_back("scroll " + std::to_string(pos) + (vertical ? " v" : " h") +
                    (window ? " " + std::to_string(window) : std::string()));
    (vertical ? scrollV : scrollH) = pos;
  }
  int scrollPosition(bool vertical) override { return vertical ? scrollV : scrollH; }
  void restoreDragArea(int x, int y, const Rect& r) override { calls.push_back("drag " + std::to_string(x) + "," + std::to_string(y)); }
  void setCursorPos(int x, int y) override { calls.push_back("cursor " + std::to_string(x) + "," + std::to_string(y)); }
  void copyWindowPicture(Hwnd w) override { calls.push_back("picture " + std::to_string(w)); }
  void openKindView(int k, int s, bool e) override {
    calls.push_back("view " + std::to_string(k) + " " + std::to_string(s) + (e ? " editor" : ""));
  }
  Hwnd openKindViewNow(int k, int s, const Rect& r) override {
    calls.push_back("view now " + std::to_string(k) + " " + std::to_string(s) + " " + std::to_string(r.left) + "," +
                    std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom));
    return 0;
  }
  void setFrameTitle(const std::string& t) override { calls.push_back("frame title " + t); }
  void setWindowTitle(Hwnd w, const std::string& t) override { calls.push_back("title " + std::to_string(w) + " " + t); }
  std::map<Hwnd, int> kinds;   // windowKind's answers
  int windowKind(Hwnd w) override { auto it = kinds.find(w); return it == kinds.end() ? -1 : it->second; }
  void postClose(Hwnd w) override { calls.push_back("close " + std::to_string(w)); }
  void postCloseEndpoint(const std::string& e) override { calls.push_back("close " + e); }
  Hwnd findWindowByClass(const std::string& c) override { calls.push_back("find " + c); return classWindow; }
  void sendCommand(int id) override { calls.push_back("command " + std::to_string(id)); }
  float zoom() override { return zoomValue; }
  int activeWindowKind() override { return kind; }
  int scrollH = 0, scrollV = 0;
};

} // namespace shell
