#include "gui.h"

#include <cstdlib>
#include <string>

namespace onl32ns {

bool haveDisplay() {
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* s = std::getenv(v);
    if (s && *s) return true;
  }
  return false;
}

bool haveScreen() {
  // The offscreen and minimal platforms (tests, and Zerlo passes its own
  // platform on) show nothing to anybody.
  if (const char* qpa = std::getenv("QT_QPA_PLATFORM"); qpa && *qpa) {
    const std::string p = qpa;
    if (p.rfind("offscreen", 0) == 0 || p.rfind("minimal", 0) == 0) return false;
    if (p.rfind("vnc", 0) == 0) return true;
  }
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* s = std::getenv(v);
    if (s && *s) return true;
  }
  return false;
}

} // namespace onl32ns
