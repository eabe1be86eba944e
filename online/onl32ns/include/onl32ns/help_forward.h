#pragma once
// Help in the named server. Its process has no help window: a help request
// of the diagnosis window (and of the dialogs that window opens) goes to the
// help window of a running main program (dialogkit/helpmessage.h). The frames
// are tried in this order: the one the request names as its owner, the
// clients logged in to this server (the last login first), then any other
// running instance. A request that no frame takes is answered with why not,
// for the server to tell the user.
#include "platform/endpoint.h"
#include "platform/uisink.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace onl32ns {

// The endpoint names of the frames to try, in order, each once: of the ids
// and names of the live endpoints, those of the main program's instances
// ("Obel-L|<n>").
std::vector<std::string> helpFrames(std::uint32_t owner, const std::vector<std::uint32_t>& clients,
                                    const std::vector<std::pair<std::uint32_t, std::string>>& live);

// The clients logged in to this server in login order, as the server's
// endpoint last saw them: the help requests of the GUI thread read them.
void setHelpClients(std::vector<std::uint32_t> clients);
std::vector<std::uint32_t> helpClients();

struct HelpForwarded {
  bool shown = false;      // a frame shows the page
  bool answered = false;   // a frame took the request (its help window shows the page or says why not)
  std::string why;         // when no frame took it: why not
};
// Sends the request to the frames in turn until one takes it.
HelpForwarded forwardHelp(const plat::ui::HelpRequest& request, const std::vector<std::string>& frames,
                          int timeoutMs = 3000);

} // namespace onl32ns
