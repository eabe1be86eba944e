// The command-line scanner: four states (between words, switch, plain name,
// quoted name) over the characters of the text.
#include "zerloapp/cmdline.h"

#include <cctype>
#include <dirent.h>
#include <filesystem>
#include <strings.h>
#include <vector>

namespace zapp {
namespace {

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Is text[i] the "/" of a word "/L" or "/P" standing alone?
bool switchAt(std::string_view text, std::size_t i) {
  // Example: in "a /l x" the slash counts (a blank before, a blank or the end after, the letter in
  // either case); in "a/L" or "/Lx" it does not, and the slash is an ordinary name character.
  if (text[i] != '/' || i + 1 >= text.size()) return false;
  if (i > 0 && !blank(text[i - 1])) return false;
  const char s = upper(text[i + 1]);
  if (s != 'L' && s != 'P') return false;
  return i + 2 >= text.size() || blank(text[i + 2]);
}

void cutTrailingBlanks(std::string& s) {
  while (!s.empty() && blank(s.back())) s.pop_back();
}

} // namespace

// Only one name is kept: the first quoted or plain word, unless a later /P clears it so the text
// after /P replaces it; /L is consumed and changes nothing. A plain name runs on over blanks until
// a switch or the end, so "my file.mdl /L" gives "my file.mdl".
CommandLine app_ParseCommandLine(std::string_view text) {
  CommandLine out;
  std::string name;
  bool taken = false;
  int state = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (state) {
    case 0:
      if (blank(c)) break;
      if (c == '"') {
        // With a name already taken, a further quote is skipped, and the characters after it fall
        // through the ignored branch below.
        if (taken) break;
        name.clear();
        state = 3;
      } else if (switchAt(text, i)) {
        state = 1;
      } else if (!taken) {
        name.push_back(c);
        state = 2;
      }
      break;
    case 1: {
      const char s = upper(c);
      if (s == 'L') {
        state = 0;
      } else if (s == 'P') {
        name.clear();
        taken = false;
        state = 2;
      }
      break;
    }
    case 2:
      if (blank(c)) {
        // Inner blanks are kept one for one and leading ones are dropped; trailing ones are cut
        // when the name ends.
        if (!name.empty()) name.push_back(' ');
      } else if (c == '"' && name.empty()) {
        state = 3;
      } else if (switchAt(text, i)) {
        cutTrailingBlanks(name);
        taken = !name.empty();
        state = 1;
      } else {
        name.push_back(c);
      }
      break;
    // An unclosed quote still keeps what it collected as the name at the end.
    case 3:
      if (c == '"') {
        taken = true;
        state = 0;
      } else {
        name.push_back(c);
      }
      break;
    }
  }
  cutTrailingBlanks(name);
  if (name.empty()) return out;
  // A name that is too long is reported as it is, but openPending stays false.
  if (name.size() >= kOpenBufferSize) {
    out.tooLong = true;
    out.name = name;
    return out;
  }
  // The result is not checked: when resolving fails, the name stays as typed.
  path_ResolveLongName(name);
  out.name = name;
  out.openPending = true;
  return out;
}

CommandLine app_ParseCommandLineIn(std::string_view text, const std::string& dir) {
  CommandLine out = app_ParseCommandLine(text);
  // Only a relative name that is pending to open is joined to dir; absolute names and too-long or
  // empty parses come back as parsed.
  if (!out.openPending || out.name.empty() || out.name[0] == '/' || dir.empty()) return out;
  std::string name = dir;
  if (name.back() != '/') name += '/';
  name += out.name;
  // "bin/../PROJECT/X.MDL" names the file PROJECT/X.MDL: one spelling of a
  // file, which another instance holding it answers with.
  name = std::filesystem::path(name).lexically_normal().string();
  if (name.size() >= kOpenBufferSize) {
    out.tooLong = true;
    out.openPending = false;
    out.name = name;
    return out;
  }
  path_ResolveLongName(name);
  out.name = name;
  return out;
}

// Rebuilds an absolute path one component at a time from directory listings. An exact entry wins,
// else the first case-insensitive match readdir yields, so "/home/USER/x" may become
// "/home/user/x". A relative path returns true unchanged; a missing component returns false and
// leaves path untouched.
bool path_ResolveLongName(std::string& path, std::size_t size) {
  if (path.empty() || path[0] != '/') return true;
  std::vector<std::string> parts;
  std::size_t at = 1;
  while (at <= path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    if (slash > at) parts.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  std::string built = "/";
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const std::string& part = parts[p];
    std::string found;
    if (part == ".") {
      continue;
    } else if (part == "..") {
      // One folder up from what is built so far (the root stays the root).
      if (built.size() > 1 && built.back() == '/') built.pop_back();
      // Example: "/a/b" becomes "/a/", and "/" stays "/".
      built.resize(built.find_last_of('/') + 1);
      continue;
    } else if (DIR* d = opendir(built.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string entry = e->d_name;
        if (entry == part) {
          found = entry;
          break;
        }
        if (found.empty() && strcasecmp(entry.c_str(), part.c_str()) == 0) found = entry;
      }
      closedir(d);
    }
    if (found.empty()) return false;
    if (built.back() != '/') built += '/';
    built += found;
  }
  // size counts a terminating byte, so the result must be shorter than size.
  if (built.size() + 1 > size) return false;
  path = built;
  return true;
}

} // namespace zapp
