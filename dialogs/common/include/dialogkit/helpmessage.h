#pragma once
// Help asked for in a process without the program's help window (the named
// server with its diagnosis window and the dialogs that window opens) is
// shown in the help window of the main program: the request travels as a
// message to the frame of a running instance (its endpoint "Obel-L|<n>").
// wParam 0 asks by context number (lParam), 1 by key word; the text is the
// help file, for a key word followed by a line feed and the word. The frame
// answers kHelpShown when the page shows, kHelpExplained when its help window
// says why there is none; any other answer, or none, leaves it to the asker
// to say why.
#include "platform/endpoint.h"
#include "platform/uisink.h"

#include <cstdint>
#include <optional>

namespace kit {

inline constexpr std::uint32_t kHelpRequestMessage = 0x400 + 48;
enum : std::int64_t { kHelpShown = 1, kHelpExplained = 2 };

// The message of a request; nullopt for a quit (it asks for no page) or a
// request that does not fit a message's text.
std::optional<plat::ipc::Message> helpRequestMessage(const plat::ui::HelpRequest& request);
// The request a message carries; nullopt for any other message and for one
// whose help file is neither empty (the asker knows none) nor an absolute
// path of a ".HLP" file (the frame opens nothing else for another process).
std::optional<plat::ui::HelpRequest> helpRequestOf(const plat::ipc::Message& message);

} // namespace kit
