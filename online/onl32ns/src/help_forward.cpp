/*
 * Chooses where a help request goes and sends it there. setHelpClients stores the logged-in client
 * ids under a mutex, and helpClients hands any thread a copy of them. helpFrames turns an owner
 * id, those ids and the live endpoints into an ordered list of frame names. forwardHelp tries each
 * name in turn until one answers.
 */
#include "onl32ns/help_forward.h"

#include "dialogkit/helpmessage.h"
#include "onl32ns/server_core.h"

#include <algorithm>
#include <mutex>

namespace onl32ns {

namespace {
bool isFrame(const std::string& name) { return name.rfind("Obel-L|", 0) == 0; }
std::mutex g_clientsMu;
std::vector<std::uint32_t> g_clients;
} // namespace

void setHelpClients(std::vector<std::uint32_t> clients) {
  std::lock_guard<std::mutex> lock(g_clientsMu);
  g_clients = std::move(clients);
}

std::vector<std::uint32_t> helpClients() {
  std::lock_guard<std::mutex> lock(g_clientsMu);
  return g_clients;
}

std::vector<std::string> helpFrames(std::uint32_t owner, const std::vector<std::uint32_t>& clients,
                                    const std::vector<std::pair<std::uint32_t, std::string>>& live) {
  std::vector<std::string> out;
  auto add = [&](const std::string& name) {
    if (isFrame(name) && std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
  };
  auto nameOf = [&](std::uint32_t id) {
    for (const auto& [liveId, name] : live)
      if (liveId == id) return name;
    return std::string();
  };
  // The owner goes first, then the clients from the last logged in back to the first, then every
  // other live frame. add drops names without the frame prefix, the empty names of unknown ids,
  // and repeats.
  if (owner) add(nameOf(owner));
  for (auto it = clients.rbegin(); it != clients.rend(); ++it) add(nameOf(*it));
  for (const auto& entry : live) add(entry.second);
  return out;
}

HelpForwarded forwardHelp(const plat::ui::HelpRequest& request, const std::vector<std::string>& frames,
                          int timeoutMs) {
  HelpForwarded f;
  const auto message = kit::helpRequestMessage(request);
  if (!message) {
    f.why = serverText(652);
    return f;
  }
  bool silent = false;
  for (const std::string& frame : frames) {
    const auto a = plat::ipc::send(frame, *message, timeoutMs);
    // No answer came within timeoutMs, so the reason text will name the silence and the next frame
    // is tried.
    if (!a) {
      silent = true;
      continue;
    }
    if (a->result == kit::kHelpShown || a->result == kit::kHelpExplained) {
      f.answered = true;
      f.shown = a->result == kit::kHelpShown;
      return f;
    }
  }
  f.why = serverText(silent ? 651 : 650);
  return f;
}

} // namespace onl32ns
