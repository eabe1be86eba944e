#include "xsession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <map>


namespace zerlotest {

namespace {

Display* dpy(void* d) { return static_cast<Display*>(d); }

// Windows come and go while the test looks at them: a request about one
// that is gone is no error of the test.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

// A property of 32-bit items (windows, atoms, cardinals).
std::vector<unsigned long> longs(Display* d, Window w, const char* name, Atom type) {
  std::vector<unsigned long> out;
  Atom actual = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, atom(d, name), 0, 4096, False, type, &actual, &format, &n, &after, &data) == Success &&
      data && format == 32) {
    const auto* items = reinterpret_cast<unsigned long*>(data);
    out.assign(items, items + n);
  }
  if (data) XFree(data);
  return out;
}

std::string titleOf(Display* d, Window w) {
  Atom actual = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(d, w, atom(d, "_NET_WM_NAME"), 0, 1024, False, atom(d, "UTF8_STRING"), &actual, &format, &n,
                         &after, &data) == Success &&
      data && format == 8)
    title.assign(reinterpret_cast<char*>(data), n);
  if (data) XFree(data);
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
      title = name;
      XFree(name);
    }
  }
  return title;
}

// Where the window lies now, its title and whether it shows; what does not
// change while it shows (the frame's sizes, modality) is kept from the first
// look at it while it showed.
bool describe(Display* d, Window root, Window w, XWindow& out, std::map<unsigned long, XWindow>& seen) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a)) return false;
  int x = 0, y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(d, w, root, 0, 0, &x, &y, &child)) return false;
  auto it = seen.find(w);
  if (it == seen.end() || !it->second.viewable) {
    XWindow k;
    k.id = w;
    k.popup = a.override_redirect;
    const auto extents = longs(d, w, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (extents.size() == 4) {
      k.frameLeft = int(extents[0]);
      k.frameRight = int(extents[1]);
      k.frameTop = int(extents[2]);
      k.frameBottom = int(extents[3]);
    }
    const Atom modal = atom(d, "_NET_WM_STATE_MODAL");
    for (unsigned long s : longs(d, w, "_NET_WM_STATE", XA_ATOM)) k.modal |= s == modal;
    // Kept once the window shows with its frame (a managed window gets the
    // frame's sizes when the window manager takes it).
    k.viewable = a.map_state == IsViewable && (k.popup || extents.size() == 4);
    it = seen.insert_or_assign(w, k).first;
  }
  out = it->second;
  out.title = titleOf(d, w);   // a frame's title follows its project and sheet
  out.x = x;
  out.y = y;
  out.width = a.width;
  out.height = a.height;
  out.viewable = a.map_state == IsViewable;
  return true;
}

} // namespace

XSession::~XSession() { close(); }

void XSession::close() {
  if (display_) XCloseDisplay(dpy(display_));
  display_ = nullptr;
}

bool XSession::open(const std::string& display) {
  int event = 0, error = 0, major = 0, minor = 0;
  XSetErrorHandler(ignoreErrors);
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
    XCloseDisplay(d);
    return false;
  }
  display_ = d;
  root_ = DefaultRootWindow(d);
  return true;
}

bool XSession::key(const std::string& combo) {
  Display* d = dpy(display_);
  std::vector<KeyCode> codes;
  std::size_t from = 0;
  while (true) {
    const std::size_t plus = combo.find('+', from);
    std::string name = combo.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
    if (name == "alt") name = "Alt_L";
    else if (name == "ctrl") name = "Control_L";
    else if (name == "shift") name = "Shift_L";
    const KeySym sym = XStringToKeysym(name.c_str());
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (!code) return false;
    codes.push_back(code);
    if (plus == std::string::npos) break;
    from = plus + 1;
  }
  // Modifiers down first and up last, as a keyboard sends them.
  for (KeyCode c : codes) XTestFakeKeyEvent(d, c, True, CurrentTime);
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) XTestFakeKeyEvent(d, *it, False, CurrentTime);
  XSync(d, False);
  return true;
}

void XSession::click(int x, int y, int button) {
  Display* d = dpy(display_);
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(d, unsigned(button), True, CurrentTime);
  XTestFakeButtonEvent(d, unsigned(button), False, CurrentTime);
  XSync(d, False);
}

void XSession::move(int x, int y) {
  Display* d = dpy(display_);
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XSync(d, False);
}

std::vector<XWindow> XSession::windowsOf(pid_t pid) {
  Display* d = dpy(display_);
  // Whether a window is the process's (and a popup) does not change while
  // it lives: asked once for each window.
  auto known = [&](Window w) -> const Known& {
    auto it = known_.find(w);
    if (it != known_.end()) return it->second;
    XWindowAttributes a;
    static Known unknown;
    const auto owner = longs(d, w, "_NET_WM_PID", XA_CARDINAL);
    if (owner.empty() || !XGetWindowAttributes(d, w, &a)) return unknown;   // not yet told: asked again
    return known_[w] = Known{a.override_redirect != 0, pid_t(owner[0]) == pid};
  };
  std::vector<XWindow> out;
  for (unsigned long w : longs(d, root_, "_NET_CLIENT_LIST", XA_WINDOW)) {
    XWindow x;
    if (known(w).ours && describe(d, root_, w, x, seen_)) out.push_back(x);
  }
  Window rootOut = 0, parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(d, root_, &rootOut, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n; ++i) {
      const Known& k = known(children[i]);
      XWindow x;
      if (k.popup && k.ours && describe(d, root_, children[i], x, seen_) && x.viewable) out.push_back(x);
    }
    if (children) XFree(children);
  }
  return out;
}

unsigned long XSession::activeWindow() {
  const auto a = longs(dpy(display_), root_, "_NET_ACTIVE_WINDOW", XA_WINDOW);
  return a.empty() ? 0 : a[0];
}

} // namespace zerlotest
