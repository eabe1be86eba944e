// The connectors of a subprogram as a user places them: dragged from the
// insert box onto the subprogram's sheet, each new one takes the next free
// default name of its side (In1, In2, ... for inputs, Out1, ... for
// outputs), which the saved project keeps.
#include "zerlo_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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

// The kind of the port gate of that name in a logic's dump ("gate N kind K
// ..." up to the next gate); -1 when there is none.
int portKind(const std::string& logic, const std::string& name) {
  const std::size_t at = logic.find("extra " + hexOf(name) + "00");
  if (at == std::string::npos) return -1;
  const std::size_t gate = logic.rfind("\n    gate ", at);
  if (gate == std::string::npos) return -1;
  const std::size_t kind = logic.find(" kind ", gate);
  return kind == std::string::npos ? -1 : std::atoi(logic.c_str() + kind + 6);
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
  // SubIn gives the calls an input (an Input gate, kind 44), SubOut an
  // output (an Output gate, kind 45): two inputs and one output.
  EXPECT_EQ(portKind(logic, "In1"), 44) << logic;
  EXPECT_EQ(portKind(logic, "In2"), 44) << logic;
  EXPECT_EQ(portKind(logic, "Out1"), 45) << logic;
  EXPECT_NE(logic.find(" ports 2/1 "), std::string::npos) << logic;
}

// Two inputs of a subprogram dropped from the insert box (In1, In2), the
// second renamed as the first by a right press on it: the connector dialog
// refuses the name with 511 and stays open; Cancel leaves the name In2. The
// same for two outputs (512); renaming a connector to its own name is
// accepted.
TEST_F(ZerloProcess, AConnectorCannotTakeTheNameOfAnotherOfItsSide) {
  makeProgramDir();
  placeFolders();
  const fs::path project = base / "PROJECT" / "SUB2.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  struct Case {
    const char* button;   // the insert box's button
    const char* dialog;   // the connector dialog's caption
    const char* first;    // the default names of the two dropped
    const char* second;
    int refusal;
  };
  for (const Case& c : {Case{"SubIn", "SubIn", "In1", "In2", 511}, Case{"SubOut", "SubOut", "Out1", "Out2", 512}}) {
    SCOPED_TRACE(c.button);
    fs::copy_file(ZERLO_SAMPLE_PROJECT, project, fs::copy_options::overwrite_existing);
    fs::remove(base / "boxes.log");
    const std::string same = std::string(c.first);
    const std::string script =
        "open " + scriptWord(project.string()) +
        "\nwait 200\nkey F7\ndialog Subprogram\nfill \"#1080\" SUB2\npress OK\nwait 200\n"
        "drag " + c.button + " 100 100\nwait 100\ndrag " + c.button + " 100 200\nwait 100\n"
        // The second, named as the first: refused, the dialog stays; Cancel.
        "down 105 205 right\ndialog " + c.dialog + "\nfill \"#1080\" " + same +
        "\npress OK\nbox 1\npress Cancel\nup 105 205 right\nwait 100\n"
        // The first, named as it is: accepted.
        "down 105 105 right\ndialog " + c.dialog + "\nfill \"#1080\" " + same +
        "\npress OK\nup 105 105 right\nwait 100\nmenu \"File>Save Project\"\nwait 200\nclose\n";
    EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
    const std::string log = boxes();
    // The box of the number: OK only, caption "Zerlo" (string 3).
    const std::string refusal = "box 0 1 [Zerlo] Error!   The specified name is already being used by another|" +
                                std::string(c.dialog) + ". Please enter another name.";
    EXPECT_NE(log.find(refusal), std::string::npos) << "no " << c.refusal << "\n" << log;
    EXPECT_EQ(log.find("box ", log.find("box ") + 1), std::string::npos) << "one box only\n" << log;
    const std::string dump = mdltoolDump(project);
    const std::size_t sub = dump.find("logic \"SUB2\"");
    ASSERT_NE(sub, std::string::npos) << "no subprogram SUB2 saved";
    const std::string logic = dump.substr(sub, dump.find("\n  logic ", sub + 1) - sub);
    for (const char* name : {c.first, c.second})
      EXPECT_NE(logic.find("extra " + hexOf(name) + "00"), std::string::npos) << name << "\n" << logic;
  }
}

// A connector dropped from the insert box on the spot of another is not
// placed, and the user is told why; drops on free spots say nothing.
TEST_F(ZerloProcess, AConnectorDroppedOnATakenSpotIsRefusedWithItsReason) {
  makeProgramDir();
  placeFolders();
  const fs::path project = base / "PROJECT" / "TAKEN.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  const std::string script = "open " + scriptWord(project.string()) +
                             "\nwait 200\nkey F7\ndialog Subprogram\nfill \"#1080\" TAKEN\npress OK\nwait 200\n"
                             "drag SubIn 100 100\nwait 100\ndrag SubOut 100 100\nbox 1\nwait 100\n"
                             "drag SubOut 400 100\nwait 100\nmenu \"File>Save Project\"\nwait 200\nclose\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  const std::string log = boxes();
  const std::string refusal = "box 65536 1 [Zerlo] Error!   Another block takes this place.|Nothing has been inserted.";
  EXPECT_NE(log.find(refusal), std::string::npos) << log;
  EXPECT_EQ(log.find("box ", log.find("box ") + 1), std::string::npos) << "one box only\n" << log;
  const std::string dump = mdltoolDump(project);
  const std::size_t sub = dump.find("logic \"TAKEN\"");
  ASSERT_NE(sub, std::string::npos) << dump;
  const std::string logic = dump.substr(sub, dump.find("\n  logic ", sub + 1) - sub);
  EXPECT_EQ(portKind(logic, "In1"), 44) << logic;
  EXPECT_EQ(portKind(logic, "Out1"), 45) << logic;
  EXPECT_NE(logic.find(" ports 1/1 "), std::string::npos) << logic;
}

} // namespace

namespace {

// The height of each Text gate (kind 66) of the main sheet, in the order of
// the dump: the first 16 bits of its extra rows, low byte first.
std::vector<int> textHeights(const std::string& dump) {
  std::vector<int> out;
  for (std::size_t at = dump.find(" kind 66 at "); at != std::string::npos; at = dump.find(" kind 66 at ", at + 1)) {
    const std::size_t extra = dump.find("extra ", at);
    if (extra == std::string::npos) break;
    out.push_back(std::stoi(dump.substr(extra + 6, 2), nullptr, 16) + 256 * std::stoi(dump.substr(extra + 8, 2), nullptr, 16));
  }
  return out;
}

// A Text gate asked again (right press) shows its own font size, not the one
// chosen last for another text, and the size chosen then is the one it
// keeps: A placed Large, B placed Small; A opened again shows Large and is
// made Medium; the saved sheet holds 16 for A and 8 for B.
TEST_F(ZerloProcess, ATextAskedAgainShowsAndKeepsTheFontSizeChosen) {
  makeProgramDir();
  placeFolders();
  const fs::path project = base / "PROJECT" / "TEXTS.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  const std::string script =
      "open " + scriptWord(project.string()) +
      "\nwait 200\ndrag Text 450 60\ndialog Text\nfill \"#1023\" A\ncheck Large\npress OK\nwait 100\n"
      "drag Text 450 200\ndialog Text\nfill \"#1023\" B\ncheck Small\npress OK\nwait 100\n"
      "down 390 55 right\ndialog Text\nnote ---again\nfields\nnote ---end\ncheck Medium\npress OK\n"
      "up 390 55 right\nwait 100\nmenu \"File>Save Project\"\nwait 200\nclose\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  const std::string log = boxes();
  const std::size_t again = log.find("note ---again"), end = log.find("note ---end");
  ASSERT_NE(again, std::string::npos) << log;
  const std::string shown = log.substr(again, end - again);
  EXPECT_NE(shown.find("check Large on"), std::string::npos) << log;
  EXPECT_NE(shown.find("text #1023 = A"), std::string::npos) << log;
  EXPECT_EQ(textHeights(mdltoolDump(project)), (std::vector<int>{16, 8})) << mdltoolDump(project);
}

} // namespace
