/*
 * Packs a help request into the frame's help message and reads it back. Both sides share the
 * layout of wParam, lParam and text, and the reading side refuses layouts and help files that the
 * frame must not act on.
 */
#include "dialogkit/helpmessage.h"

#include "platform/paths.h"

namespace kit {

std::optional<plat::ipc::Message> helpRequestMessage(const plat::ui::HelpRequest& r) {
  if (r.quit) return std::nullopt;
  plat::ipc::Message m;
  m.msg = kHelpRequestMessage;
  m.wParam = r.byKeyword ? 1 : 0;
  m.lParam = r.byKeyword ? 0 : std::int64_t(r.context);
  m.text = r.byKeyword ? r.file + "\n" + r.keyword : r.file;
  if (m.text.size() > plat::ipc::kMaxText) return std::nullopt;
  return m;
}

std::optional<plat::ui::HelpRequest> helpRequestOf(const plat::ipc::Message& m) {
  if (m.msg != kHelpRequestMessage || (m.wParam != 0 && m.wParam != 1)) return std::nullopt;
  // The range is checked even for a key word request, where the sender puts 0.
  if (m.lParam < 0 || m.lParam > 0xFFFF) return std::nullopt;
  plat::ui::HelpRequest r;
  r.byKeyword = m.wParam == 1;
  const std::size_t cut = r.byKeyword ? m.text.find('\n') : std::string::npos;
  // The text is split at its first line feed, so the key word may hold further line feeds but the
  // file cannot.
  if (r.byKeyword && cut == std::string::npos) return std::nullopt;
  r.file = r.byKeyword ? m.text.substr(0, cut) : m.text;
  if (r.byKeyword) r.keyword = m.text.substr(cut + 1);
  else r.context = unsigned(m.lParam);
  // No file: the asker knows none (the frame's help window says so).
  if (!r.file.empty() && (r.file.find('\n') != std::string::npos || !plat::path::isAbsolute(r.file) ||
                          plat::path::toUpper(plat::path::extension(r.file)) != "HLP"))
    return std::nullopt;
  return r;
}

} // namespace kit
