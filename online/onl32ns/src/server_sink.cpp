/*
 * Passes message boxes, prompts and help to the shown sink only on the recorded GUI thread;
 * elsewhere boxes and prompts are counted and logged, boxes get the style's default answer,
 * prompts report cancel with inOut untouched and help reports false.
 */
#include "onl32ns/server_sink.h"

namespace onl32ns {

ServerSink::ServerSink(std::shared_ptr<plat::ui::Sink> shown, std::thread::id guiThread,
                       std::function<void(const std::string&)> log)
    : shown_(std::move(shown)), gui_(guiThread), log_(std::move(log)) {}

bool ServerSink::showHere() const {
  // A null sink or a default-constructed GUI thread id means nothing is ever shown, on any thread.
  return shown_ && gui_ != std::thread::id() && std::this_thread::get_id() == gui_;
}

int ServerSink::messageBox(const std::string& text, const std::string& caption, unsigned style) {
  if (showHere()) return shown_->messageBox(text, caption, style);
  ++unshown_;
  if (log_) log_(caption + ": " + text);
  return plat::ui::defaultAnswer(style);
}

bool ServerSink::prompt(const std::string& question, const std::string& caption, std::string& inOut) {
  if (showHere()) return shown_->prompt(question, caption, inOut);
  ++unshown_;
  if (log_) log_(caption + ": " + question + " (no answer: cancelled)");
  return false;
}

bool ServerSink::help(const plat::ui::HelpRequest& request) {
  if (showHere()) return shown_->help(request);
  return false;
}

} // namespace onl32ns
