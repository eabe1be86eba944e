// Acceptance tests of the files a user names and the printouts: each file
// opens or the user is told why, saved files open again, what is printed is
// what the sheet shows. Zerlo is worked through its menus and dialogs, the
// files are read back with `mdltool dump`.
#include "emptyproject.h"
#include "zerlo_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace {

namespace fs = std::filesystem;
using zerlotest::openByFileSelector;
using zerlotest::readAll;
using zerlotest::scriptWord;
using zerlotest::ZerloProcess;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

class Files : public ZerloProcess {
protected:
  void SetUp() override {
    ZerloProcess::SetUp();
    makeProgramDir();
    placeFolders();
  }
  fs::path folder() const { return base / "PROJECT"; }
  // The sample project (a counting loop of the standard blocks).
  fs::path sampleProject(const std::string& name) {
    const fs::path p = folder() / name;
    fs::create_directories(p.parent_path());
    fs::copy_file(ZERLO_SAMPLE_PROJECT, p, fs::copy_options::overwrite_existing);
    return p;
  }
  // The part of the log between the note lines "---from" and "---to" (to
  // "": up to the end).
  std::string between(const std::string& from, const std::string& to = "") {
    const std::string log = boxes();
    const std::size_t a = log.find("note ---" + from);
    if (a == std::string::npos) return "";
    const std::size_t b = to.empty() ? std::string::npos : log.find("note ---" + to, a);
    return log.substr(a, b == std::string::npos ? std::string::npos : b - a);
  }
};

// Save Project As under a name without ".MDL": the project is written as a
// file the program opens again (".MDL" added), and the recent-files entry
// opens it.
TEST_F(Files, SaveAsWithAnotherExtensionWritesAProjectFile) {
  const fs::path project = sampleProject("SAMPLE.MDL");
  const fs::path odd = folder() / "odd.txt";
  const std::string script = openByFileSelector(project) +
                             "menu \"File>Save Project As...\"\ndialog *\nfill \"File name\" " +
                             scriptWord(odd.string()) + "\npress Save\nwait 300\nmenu \"File>Close Project\"\n"
                             "wait 300\nnote ---reopen\nmenu \"File>1 .../PROJECT/odd.txt.MDL\"\nwait 500\ntitle\n"
                             "close\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  EXPECT_FALSE(fs::exists(odd)) << "no file the program refuses";
  ASSERT_TRUE(fs::exists(folder() / "odd.txt.MDL")) << boxes();
  EXPECT_FALSE(has(between("reopen"), "Invalid file")) << boxes();
  EXPECT_TRUE(has(between("reopen"), "odd.txt")) << boxes();
  EXPECT_TRUE(has(mdltoolDump(folder() / "odd.txt.MDL"), "$MAIN")) << "the sample's main sheet";
}

// The usual library, an empty main sheet and a subprogram, loaded into a
// project through File > Load Library into Project...: it loads without a
// word, and the saved project holds its subprogram.
TEST_F(Files, LibraryWithAnEmptyMainSheetLoads) {
  const fs::path library = folder() / "LIBP.MDL";
  ASSERT_TRUE(zerlotest::writeProject(library, [](model::DocumentRecord& doc) {
    model::LogicRecord* main = model::ge_NewLogic("$MAIN");
    model::LogicRecord* sub = model::ge_NewLogic("LSUB");
    if (!main || !sub) return false;
    model::EditLogic(doc) = main;
    model::GateRecord* g = nullptr;
    return model::ge_CreateGateAsked(sub, model::kKindStart, nullptr, nullptr, 100, 100, g);
  }));
  const fs::path project = sampleProject("USER.MDL");
  const std::string script = openByFileSelector(project) + "menu \"Window>Close All Windows\"\nwait 200\n"
                             "note ---load\nmenu \"File>Load Library into Project...\"\ndialog \"Open Zerlo Library\"\n"
                             "fill \"File name\" " + scriptWord(library.string()) + "\npress Open\nwait 500\n"
                             "note ---save\nmenu \"File>Save Project\"\nwait 300\nclose\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  EXPECT_FALSE(has(between("load", "save"), "box ")) << boxes();
  const std::string dump = mdltoolDump(project);
  EXPECT_TRUE(has(dump, "LIBP.MDL")) << dump;
  EXPECT_TRUE(has(dump, "\"LSUB\"")) << dump;
}

} // namespace
