// The connectors of a subprogram as a user places them: dragged from the
// insert box onto the subprogram's sheet, each new one takes the next free
// default name of its side (In1, In2, ... for inputs, Out1, ... for
// outputs), which the saved project keeps.
#include "zerlo_process.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using zerlotest::scriptWord;
using zerlotest::ZerloProcess;

// The extra rows of a port gate in mdltool's dump begin with its name's bytes.
std::string hexOf(const std::string& name) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : name) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

TEST_F(ZerloProcess, ConnectorsDroppedOnASubprogramTakeTheNextFreeDefaultNames) {
  makeProgramDir();
  placeFolders();
  const fs::path project = base / "PROJECT" / "CONN.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  const std::string script = "open " + scriptWord(project.string()) +
                             "\nwait 200\nkey F7\ndialog Subprogram\nfill \"#1080\" NEWSUB\npress OK\nwait 200\n"
                             "drag SubIn 100 100\nwait 100\ndrag SubIn 100 200\nwait 100\n"
                             "drag SubOut 400 100\nwait 100\nmenu \"File>Save Project\"\nwait 200\nclose\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  const std::string dump = mdltoolDump(project);
  const std::size_t sub = dump.find("logic \"NEWSUB\"");
  ASSERT_NE(sub, std::string::npos) << dump;
  const std::string logic = dump.substr(sub, dump.find("\n  logic ", sub + 1) - sub);
  // Two inputs (Output gates, kind 45) and one output (an Input gate, kind 44).
  for (const char* name : {"In1", "In2", "Out1"})
    EXPECT_NE(logic.find("extra " + hexOf(name) + "00"), std::string::npos) << name << "\n" << logic;
}

} // namespace
