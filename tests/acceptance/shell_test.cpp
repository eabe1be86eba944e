// Acceptance tests of the main program's shell: settings kept over a start
// and a close, worked as a user works the program, with every question answered.
#include "emptyproject.h"
#include "zerlo_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using zerlotest::readAll;
using zerlotest::scriptWord;
using zerlotest::writeEmptyProject;
using zerlotest::ZerloProcess;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// Sets a key of a section of the program's OBEL.INI (the section made when missing).
void setIniKey(const fs::path& ini, const std::string& section, const std::string& key, const std::string& value) {
  std::istringstream in(readAll(ini));
  std::ostringstream out;
  bool inSection = false, written = false;
  auto lower = [](std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '[') {
      if (inSection && !written) {
        out << key << "=" << value << "\n";
        written = true;
      }
      inSection = lower(line) == "[" + lower(section) + "]";
    } else if (inSection && lower(line).rfind(lower(key) + "=", 0) == 0) {
      if (!written) out << key << "=" << value << "\n";
      written = true;
      continue;
    }
    out << line << "\n";
  }
  if (!written) {
    if (!inSection) out << "[" << section << "]\n";
    out << key << "=" << value << "\n";
  }
  std::ofstream(ini, std::ios::trunc) << out.str();
}

// The value of a key in a settings file ("" when none).
std::string iniValue(const fs::path& ini, const std::string& key) {
  std::istringstream in(readAll(ini));
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "";
}

// The stored worksheet size and the router's options are the user's: a start
// and a close keep them as they were, whatever their getters answer.
TEST_F(ZerloProcess, StoredSheetSizeAndRouteOptionsSurviveAStartAndAClose) {
  makeProgramDir();
  setIniKey(dir / "OBEL.INI", "SYSTEM", "size", "0,uprigth");
  setIniKey(dir / "OBEL.INI", "autoroot", "onoff", "off");
  setIniKey(dir / "OBEL.INI", "autoroot", "node", "9");
  setIniKey(dir / "OBEL.INI", "autoroot", "crosstext", "off");
  EXPECT_EQ(run("close\n"), 0) << boxes() << output();
  EXPECT_EQ(iniValue(dir / "OBEL.INI", "size"), "0,uprigth") << readAll(dir / "OBEL.INI");
  EXPECT_EQ(iniValue(dir / "OBEL.INI", "onoff"), "off");
  EXPECT_EQ(iniValue(dir / "OBEL.INI", "node"), "9");
  EXPECT_EQ(iniValue(dir / "OBEL.INI", "crosstext"), "off");
}

} // namespace
