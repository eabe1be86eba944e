/*
 * Sends messages to the model shell or the platform message box, starts outside programs without
 * waiting for them, and answers language strings. All callers reach these services through
 * engineServices(), which returns a replaceable current object. That object is a static default
 * until setEngineServices installs another one.
 */
#include "engine/services.h"

#include "model/services.h"
#include "platform/uisink.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>
#include <vector>

extern char** environ;

namespace engine {

void EngineServices::showMessage(int number) { model::shell().bind_SW50_CallMBWithID(number, 0); }
void EngineServices::showMessageWith(int number, const std::string& insert) {
  model::shell().bind_SW50_CallMBWithIDAndString(number, insert, 0);
}
void EngineServices::notice(const std::string& text, const std::string& caption) {
  plat::ui::messageBox(text, caption);
}

int EngineServices::messageBox(const std::string& text, const std::string& caption) {
  return plat::ui::messageBox(text, caption, plat::ui::MB_OK);
}

namespace {
// Words of a command line: blanks separate, double quotes group.
std::vector<std::string> splitCommandLine(const std::string& line) {
  std::vector<std::string> words;
  std::string w;
  bool quoted = false, any = false;
  for (char c : line) {
    // A quote only toggles grouping and is never copied, but it marks the word as present, so an
    // empty pair still yields a word. For example, a "b c" "" splits into a, b c and an empty
    // word.
    if (c == '"') { quoted = !quoted; any = true; continue; }
    if ((c == ' ' || c == '\t') && !quoted) {
      if (any) words.push_back(w);
      w.clear();
      any = false;
      continue;
    }
    w.push_back(c);
    any = true;
  }
  if (any) words.push_back(w);
  return words;
}

} // namespace

bool EngineServices::startProgram(const std::string& commandLine) {
  std::vector<std::string> words = splitCommandLine(commandLine);
  if (words.empty()) return false;
  std::vector<char*> argv;
  // The argv pointers point into the strings held by words, so words must stay alive and unchanged
  // until posix_spawnp has returned.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp looks argv[0] up on PATH and reports failure by a nonzero return, so a program
  // that cannot be spawned gives false here.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  // Not waited for by the caller: its end is reaped so that it leaves no zombie.
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return true;
}

std::string EngineServices::languageString(int id) {
  return id == 101 ? "Bitmap not found" : "";
}

namespace {
EngineServices gDefault;
EngineServices* gCurrent = &gDefault;
} // namespace

EngineServices& engineServices() { return *gCurrent; }
// Passing null reinstates the default object; the previous object is returned so that the caller
// can put it back later.
EngineServices* setEngineServices(EngineServices* s) {
  EngineServices* old = gCurrent;
  gCurrent = s ? s : &gDefault;
  return old;
}

} // namespace engine
