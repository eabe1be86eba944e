// The UI script: its reading (words, quotes, comments), the scripted sink
// that also writes the log, and the start of the driver (uidriver.cpp).
#include "zerloapp/uiscript.h"

#include "uidriver.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>

namespace zapp {

namespace {

// Answers the platform's boxes and prompts from the script and logs every
// one. An answer line is queued when the step sequence reaches it (the lines
// before the first step at once); a box or prompt with nothing queued takes
// the answer lines that follow the step being run (the answer written after
// the step whose box it is). A box or prompt without an answer fails the
// script at once, with its caption and text in the log. Boxes may come from
// any thread.
class LoggingSink : public plat::ui::ScriptedSink {
public:
  LoggingSink(std::string log, std::vector<UiStep> steps) : log_(std::move(log)), steps_(std::move(steps)) {
    used_.assign(steps_.size(), false);
    // The answers before the first step are there from the start.
    for (std::size_t k = 0; k < steps_.size() && isAnswer(steps_[k]); ++k) reach(k);
  }
  int messageBox(const std::string& text, const std::string& caption, unsigned style) override {
    int a = 0;
    {
      std::lock_guard<std::mutex> lock(answersMu_);
      if (!boxes_.empty()) {
        a = boxes_.front();
        boxes_.pop_front();
      } else if (const UiStep* s = takeFollowing("box")) {
        a = s->args.empty() ? 0 : std::atoi(s->args[0].c_str());
      }
    }
    if (a == 0) unanswered("box", caption, text);
    write("box " + std::to_string(style) + " " + std::to_string(a) + " [" + caption + "] " + text);
    return a;
  }
  bool prompt(const std::string& question, const std::string& caption, std::string& inOut) override {
    std::string answer;
    bool found = false;
    {
      std::lock_guard<std::mutex> lock(answersMu_);
      if (!prompts_.empty()) {
        answer = prompts_.front();
        prompts_.pop_front();
        found = true;
      } else if (const UiStep* s = takeFollowing("prompt")) {
        answer = s->args.empty() ? std::string() : s->args[0];
        found = true;
      }
    }
    if (!found) unanswered("prompt", caption, question);
    // An empty answer is Cancel, as an empty field is in the input dialog.
    if (answer.empty()) {
      write("prompt cancel [" + caption + "] " + question);
      return false;
    }
    inOut = answer;
    write("prompt ok [" + caption + "] " + question + " = " + answer);
    return true;
  }
  // The step sequence reached step k: an answer line is queued.
  void reach(std::size_t k) {
    std::lock_guard<std::mutex> lock(answersMu_);
    if (k >= steps_.size() || used_[k] || !isAnswer(steps_[k])) return;
    used_[k] = true;
    if (steps_[k].verb == "box") boxes_.push_back(steps_[k].args.empty() ? 0 : std::atoi(steps_[k].args[0].c_str()));
    else prompts_.push_back(steps_[k].args.empty() ? std::string() : steps_[k].args[0]);
  }
  // Step k runs now: the answer lines after it answer what it shows.
  void running(std::size_t k) {
    std::lock_guard<std::mutex> lock(answersMu_);
    running_ = k;
    haveRunning_ = true;
  }
  // Help requests (F1, Ctrl+F1, the help commands) in the log: "help context
  // N", "help key WORD" or "help quit".
  bool help(const plat::ui::HelpRequest& request) override {
    bool opened = ScriptedSink::help(request);
    write(request.quit        ? std::string("help quit")
          : request.byKeyword ? "help key " + request.keyword
                              : "help context " + std::to_string(request.context));
    if (windowOn_ && window_) {
      std::string shown;
      opened = window_(request, shown);
      if (!request.quit) write((opened ? "help shows " : "help says ") + shown);
    }
    return opened;
  }
  void showHelpWindow(std::function<bool(const plat::ui::HelpRequest&, std::string&)> window) {
    window_ = std::move(window);
    windowOn_ = true;
  }
  void write(std::string line) {
    if (log_.empty()) return;
    for (char& c : line)
      if (c == '\n') c = '|';
    std::lock_guard<std::mutex> lock(mu_);
    std::ofstream out(log_, std::ios::app);
    out << line << "\n";
  }
private:
  static bool isAnswer(const UiStep& s) { return s.verb == "box" || s.verb == "prompt"; }
  // The first unused answer line of that verb among the answer and wait
  // lines ('wait', 'until') right after the running step; marked used.
  const UiStep* takeFollowing(const char* verb) {
    if (!haveRunning_) return nullptr;
    for (std::size_t k = running_ + 1; k < steps_.size(); ++k) {
      const UiStep& s = steps_[k];
      if (!isAnswer(s) && s.verb != "wait" && s.verb != "until") break;
      if (s.verb == verb && !used_[k]) {
        used_[k] = true;
        return &s;
      }
    }
    return nullptr;
  }
  [[noreturn]] void unanswered(const std::string& what, const std::string& caption, const std::string& text) {
    int line = 0;
    {
      std::lock_guard<std::mutex> lock(answersMu_);
      if (haveRunning_ && running_ < steps_.size()) line = steps_[running_].line;
    }
    const std::string fail = "fail " + std::to_string(line) + ": a " + what + " the script does not answer: [" +
                             caption + "] " + text;
    write(fail);
    std::string shown = fail;
    for (char& c : shown)
      if (c == '\n') c = '|';
    std::fprintf(stderr, "Zerlo: the UI script failed: %s\n", shown.c_str());
    std::fflush(stderr);
    std::_Exit(4);
  }
  std::string log_;
  std::function<bool(const plat::ui::HelpRequest&, std::string&)> window_;
  std::atomic<bool> windowOn_{false};
  std::mutex mu_;
  const std::vector<UiStep> steps_;
  std::mutex answersMu_;
  std::vector<bool> used_;
  std::deque<int> boxes_;
  std::deque<std::string> prompts_;
  std::size_t running_ = 0;
  bool haveRunning_ = false;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

} // namespace

bool ui_SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
  words.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    if (isBlank(line[i])) {
      ++i;
      continue;
    }
    if (line[i] == '#') break;
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
          word += line[i++];
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          word += c;
        }
      }
      if (!closed) {
        error = "a quote is not closed";
        return false;
      }
    } else {
      while (i < line.size() && !isBlank(line[i])) word += line[i++];
    }
    words.push_back(std::move(word));
  }
  return true;
}

bool ui_ReadScript(const std::string& path, UiScript& out, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "the UI script " + path + " cannot be read";
    return false;
  }
  out.sink = nullptr;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::vector<std::string> words;
    std::string why;
    if (!ui_SplitWords(line, words, why)) {
      error = "the UI script " + path + " line " + std::to_string(number) + ": " + why;
      return false;
    }
    if (words.empty()) continue;
    UiStep s;
    s.verb = words[0];
    s.line = number;
    s.args.assign(words.begin() + 1, words.end());
    if (s.verb == "prompt" || s.verb == "note") {
      // The rest of the line as it is, unless it is one quoted word.
      const std::size_t at = line.find(s.verb) + s.verb.size();
      std::string rest = at < line.size() ? line.substr(at + 1) : std::string();
      if (auto h = rest.find(" #"); h != std::string::npos) rest.erase(h);
      while (!rest.empty() && isBlank(rest.back())) rest.pop_back();
      const bool quoted = words.size() == 2 && !rest.empty() && rest.front() == '"';
      s.args = {quoted ? words[1] : rest};
    }
    if (s.verb == "box" && (s.args.empty() || std::atoi(s.args[0].c_str()) <= 0)) {
      error = "the UI script " + path + " line " + std::to_string(number) + ": box needs the number of its answer";
      return false;
    }
    if (s.verb == "log") out.logPath = s.args.empty() ? "" : s.args[0];
    else if (s.verb == "deadline") out.deadlineMs = s.args.empty() ? out.deadlineMs : std::atoi(s.args[0].c_str());
    else if (s.verb == "dialogwait") out.dialogWaitMs = s.args.empty() ? out.dialogWaitMs : std::atoi(s.args[0].c_str());
    else out.steps.push_back(s);
  }
  return true;
}

void ui_InstallScriptSink(UiScript& script) {
  auto sink = std::make_shared<LoggingSink>(script.logPath, script.steps);
  script.sink = sink;
  plat::ui::setSink(sink);
  // Dialogs are watched from the start on: one at start-up needs its answer too.
  UiDriver::start(script);
}

void ui_ShowHelpWindow(const UiScript& script) {
  if (auto* sink = dynamic_cast<LoggingSink*>(script.sink.get())) sink->showHelpWindow(script.helpWindow);
}

void ui_Log(const UiScript& script, std::string line) {
  if (auto* sink = dynamic_cast<LoggingSink*>(script.sink.get())) sink->write(std::move(line));
}

void ui_StepReached(const UiScript& script, std::size_t step) {
  if (auto* sink = dynamic_cast<LoggingSink*>(script.sink.get())) sink->reach(step);
}

void ui_StepRunning(const UiScript& script, std::size_t step) {
  if (auto* sink = dynamic_cast<LoggingSink*>(script.sink.get())) sink->running(step);
}

void ui_RunSteps(Frame& frame, const UiScript& script) {
  if (UiDriver* d = UiDriver::instance()) d->run(frame);
  (void)script;
}

} // namespace zapp
