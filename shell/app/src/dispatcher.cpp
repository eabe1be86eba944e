// The recording dispatcher of the tests.
#include "zerloapp/dispatcher.h"

namespace zapp {

// Logs "event type code" plus the window kind when there is one, and keeps a copy of the last
// event for the tests to inspect.
int RecordingDispatcher::dispatch(WorksheetWindowData* window, EngineEvent* event) {
  std::string line = "event " + std::to_string(event->type) + " " + std::to_string(event->code);
  if (window) line += " kind " + std::to_string(window->kind);
  log.push_back(line);
  last = *event;
  if (event->type == editor::kMsgCommand) {
    auto it = commandAnswers.find(event->code);
    if (it != commandAnswers.end() && !it->second.empty()) {
      int a = it->second.front();
      // Each command code's answers are used in order; the last one is never popped, so it repeats
      // for later calls.
      if (it->second.size() > 1) it->second.pop_front();
      return a;
    }
    return 0;
  }
  auto it = messageAnswers.find(event->type);
  return it == messageAnswers.end() ? 0 : it->second;
}

} // namespace zapp
