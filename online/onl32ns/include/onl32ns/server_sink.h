#pragma once
// The named server's user-interface sink once it serves: the server shows
// nothing after its start. A box or prompt raised on any thread but the GUI
// thread (the handling of a client's request, the online library's
// operations: a warning of the device description reader, say) is written to
// the log as one line, answered with its default at once, and counted, so
// that the request it belongs to can fail instead of waiting for a user.
// Boxes of the GUI thread (the diagnosis window of the software PLC, which the
// user opened) go to the sink that was installed before.
#include "platform/uisink.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace onl32ns {

class ServerSink : public plat::ui::Sink {
public:
  // shown: the sink of the GUI thread (null: none; every box is logged);
  // guiThread: that thread (a default id: there is none); log: takes each line.
  ServerSink(std::shared_ptr<plat::ui::Sink> shown, std::thread::id guiThread,
             std::function<void(const std::string&)> log);
  int messageBox(const std::string& text, const std::string& caption, unsigned style) override;
  bool prompt(const std::string& question, const std::string& caption, std::string& inOut) override;
  bool help(const plat::ui::HelpRequest& request) override;
  // How many boxes and prompts were answered without being shown.
  std::uint64_t unshown() const { return unshown_.load(); }

private:
  bool showHere() const;
  std::shared_ptr<plat::ui::Sink> shown_;
  std::thread::id gui_;
  std::function<void(const std::string&)> log_;
  std::atomic<std::uint64_t> unshown_{0};
};

} // namespace onl32ns
