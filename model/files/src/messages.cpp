#include "modelfiles/messages.h"

#include "modelfiles/filelayer.h"

#include "model/services.h"

#include <cstring>

namespace modelfiles {

int showMessage(int number, const std::string& arg, unsigned style) {
  // The text, caption and icon are the standard dialogs library's.
  return arg.empty() ? model::shell().bind_SW50_CallMBWithID(number, style)
                     : model::shell().bind_SW50_CallMBWithIDAndString(number, arg, style);
}

std::string fileDetail(const std::string& path, const std::string& reason) {
  // The file as the user chose it, not the selector's placeholder.
  if (path.empty()) return {};
  return gem_ChosenName(path) + (reason.empty() ? std::string() : ": " + reason);
}

std::string reasonText(int error, const char* fallback) { return error ? std::strerror(error) : fallback; }

} // namespace modelfiles
