#include "modelfiles/messages.h"

#include "modelfiles/filelayer.h"

#include "platform/uisink.h"

#include <cstring>

namespace modelfiles {

const char* messageText(int number) {
  switch (number) {
  case 40016: return "Warning!   Function block library has already been loaded.";
  case 50028: return "Error !   Memory for standard variables has been exceeded.";
  case 50029: return "Error!   Insufficient to execute program.";
  default: return "";
  }
}

int showMessage(int number, const std::string& arg, unsigned style) {
  std::string text = messageText(number);
  const auto at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, arg);
  return plat::ui::messageBox(text, "Zerlo", style);
}

std::string fileDetail(const std::string& path, const std::string& reason) {
  // The file as the user chose it, not the selector's placeholder.
  if (path.empty()) return {};
  return gem_ChosenName(path) + (reason.empty() ? std::string() : ": " + reason);
}

std::string reasonText(int error, const char* fallback) { return error ? std::strerror(error) : fallback; }

} // namespace modelfiles
