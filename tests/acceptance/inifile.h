#pragma once
// Settings files of a test's program directory, edited and read as a user
// would with an editor: a key set or removed in its section, a value read.
#include "zerlo_process.h"

#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace zerlotest {

namespace inifile_detail {
inline std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
// Rewrites the key of the section: the new value (the section made when
// missing), or, without one, no line for the key.
inline void rewrite(const fs::path& ini, const std::string& section, const std::string& key,
                    const std::optional<std::string>& value) {
  std::istringstream in(readAll(ini));
  std::ostringstream out;
  bool inSection = false, written = !value;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '[') {
      if (inSection && !written) {
        out << key << "=" << *value << "\n";
        written = true;
      }
      inSection = lower(line) == "[" + lower(section) + "]";
    } else if (inSection && lower(line).rfind(lower(key) + "=", 0) == 0) {
      if (!written) out << key << "=" << *value << "\n";
      written = true;
      continue;
    }
    out << line << "\n";
  }
  if (!written) {
    if (!inSection) out << "[" << section << "]\n";
    out << key << "=" << *value << "\n";
  }
  std::ofstream(ini, std::ios::trunc) << out.str();
}
} // namespace inifile_detail

// Sets a key of a section (the section made when missing).
inline void setIniKey(const fs::path& ini, const std::string& section, const std::string& key,
                      const std::string& value) {
  inifile_detail::rewrite(ini, section, key, value);
}
// Removes a key of a section.
inline void removeIniKey(const fs::path& ini, const std::string& section, const std::string& key) {
  inifile_detail::rewrite(ini, section, key, std::nullopt);
}
// The value of a key in a settings file ("" when none).
inline std::string iniValue(const fs::path& ini, const std::string& key) {
  std::istringstream in(readAll(ini));
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "";
}

} // namespace zerlotest
