// Acceptance tests of the files a user names and the printouts: each file
// opens or the user is told why, saved files open again, what is printed is
// what the sheet shows. Zerlo is worked through its menus and dialogs, the
// files are read back with `mdltool dump`.
#include "emptyproject.h"
#include "shell/menustate.h"
#include "inifile.h"
#include "zerlo_process.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zerlotest::openByFileSelector;
using zerlotest::readAll;
using zerlotest::removeIniKey;
using zerlotest::scriptWord;
using zerlotest::ZerloProcess;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The decompressed streams of a PDF file (page contents, fonts), sorted:
// two printouts of the same picture on the same day hold the same streams,
// whatever their creation times and object numbers.
std::vector<std::string> pdfStreams(const fs::path& pdf) {
  const std::string bytes = readAll(pdf);
  std::vector<std::string> out;
  for (std::size_t at = bytes.find("stream"); at != std::string::npos; at = bytes.find("stream", at)) {
    std::size_t begin = at + 6;
    if (bytes.compare(at - 3, 3, "end") == 0) {
      at = begin;
      continue;
    }
    if (begin < bytes.size() && bytes[begin] == '\r') ++begin;
    if (begin < bytes.size() && bytes[begin] == '\n') ++begin;
    const std::size_t end = bytes.find("endstream", begin);
    if (end == std::string::npos) break;
    std::string raw = bytes.substr(begin, end - begin);
    // zlib data with the 4-byte size prefix qUncompress reads (a bound).
    QByteArray packed;
    const quint32 bound = 64u << 20;
    packed.append(char(bound >> 24)).append(char(bound >> 16)).append(char(bound >> 8)).append(char(bound));
    packed.append(raw.data(), qsizetype(raw.size()));
    // Streams that are not compressed (or not with zlib) are taken as they are.
    const QByteArray plain = raw.size() > 2 && (std::uint8_t(raw[0]) & 0x0F) == 8 ? qUncompress(packed) : QByteArray();
    out.push_back(plain.isEmpty() ? raw : plain.toStdString());
    at = end + 9;
  }
  std::sort(out.begin(), out.end());
  return out;
}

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
// project through File > Load Library into Project...: its empty main sheet is
// left out without a word (no error box for a library loaded whole), and the
// saved project holds its subprogram.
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
  const std::string told = between("load", "save");
  EXPECT_FALSE(has(told, "box ")) << "a library loaded whole is no error\n" << told;
  const std::string dump = mdltoolDump(project);
  EXPECT_TRUE(has(dump, "LIBP.MDL")) << dump;
  EXPECT_TRUE(has(dump, "\"LSUB\"")) << dump;
}

// A project named on the command line with a path too long to open: the user
// is told so in a box, as File > Open tells it.
TEST_F(Files, ATooLongPathOnTheCommandLineIsTold) {
  fs::path deep = folder();
  while (deep.string().size() < 140) deep /= "subfolder";
  const fs::path project = deep / "LONGPATH.MDL";
  fs::create_directories(deep);
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  arguments = {project.string()};
  EXPECT_EQ(run("box 1\nwait 500\ntitle\nclose\n", 60000), 0) << boxes() << output();
  EXPECT_TRUE(has(boxes(), "File path is too long.")) << boxes();
}

// New Project cancelled leaves the open project open: it is closed only once
// the new one is made.
TEST_F(Files, NewProjectCancelledKeepsTheOpenProject) {
  const fs::path project = sampleProject("SAMPLE.MDL");
  EXPECT_EQ(run(openByFileSelector(project) + "note ---new\nmenu \"File>New Project...\"\ndialog \"New Project\"\n"
                "press Cancel\nwait 300\ntitle\nmenustate File\nclose\n", 60000),
            0)
      << boxes() << output();
  const std::string after = between("new");
  EXPECT_TRUE(has(after, "title Zerlo - [SAMPLE]")) << after;
  EXPECT_TRUE(has(after, "state File>Close Project e")) << after;
}

// File > Open Project... cancelled keeps the open project, also a changed
// one, without asking about its changes (a box nobody answers fails the
// script); chosen, the save question comes after the choice, and the chosen
// project opens. Answered No, the changed project's file keeps what it held.
TEST_F(Files, OpenProjectCancelledKeepsTheOpenProject) {
  const fs::path project = sampleProject("SAMPLE.MDL");
  const fs::path other = sampleProject("OTHER.MDL");
  const std::string before = mdltoolDump(project);
  // Delete Mode (2) and a click on gate 2 (at 160,80, 60 x 40) change the project.
  EXPECT_EQ(run(openByFileSelector(project) + "menu \"View>Main Program\"\nwait 200\nkey 2\nclick 190 100\nwait 200\n"
                "note ---cancel\nmenu \"File>Open Project...\"\ndialog *\npress Cancel\nwait 300\ntitle\n"
                "menustate File\nnote ---other\nmenu \"File>Open Project...\"\ndialog *\nfill \"File name\" " +
                scriptWord(other.string()) + "\npress Open\nbox 7\nwait 300\ntitle\nclose\n", 60000),
            0)
      << boxes() << output();
  const std::string cancelled = between("cancel", "other");
  EXPECT_TRUE(has(cancelled, "title Zerlo - [SAMPLE]")) << cancelled;
  EXPECT_TRUE(has(cancelled, "state File>Close Project e")) << cancelled;
  EXPECT_FALSE(has(cancelled, "Should project changes be saved")) << cancelled;
  const std::string opened = between("other");
  EXPECT_TRUE(has(opened, "Should project changes be saved")) << opened;
  EXPECT_TRUE(has(opened, "title Zerlo - [OTHER]")) << opened;
  EXPECT_EQ(mdltoolDump(project), before);
}

// A file that cannot be opened as a project, chosen in File > Open
// Project... or dropped on the frame, is told with its reason before the
// open project closes: the open project stays open after each.
TEST_F(Files, AFileThatCannotBeOpenedKeepsTheOpenProject) {
  const fs::path project = sampleProject("SAMPLE.MDL");
  const fs::path dir = project.parent_path();
  { std::ofstream(dir / "EMPTY.MDL"); }
  fs::copy_file(project, dir / "ODD.TXT");
  ASSERT_EQ(::mkfifo((dir / "PIPE.MDL").c_str(), 0600), 0);
  struct Case {
    std::string file, road, reason;
  };
  const std::vector<Case> cases = {
      {"EMPTY.MDL", "dialog", "the file is empty"},
      {"ODD.TXT", "dialog", "a project file ends in .MDL"},
      {"PIPE.MDL", "dialog", "it is a pipe (FIFO), not a regular file"},
      {"ODD.TXT", "drop", "a project file ends in .MDL"},
      {"EMPTY.MDL", "drop", "the file is empty"},
  };
  std::string script = openByFileSelector(project);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string path = scriptWord((dir / cases[i].file).string());
    script += "note ---case" + std::to_string(i) + "\n";
    script += cases[i].road == "drop" ? "open " + path + "\n"
                                      : "menu \"File>Open Project...\"\ndialog *\nfill \"File name\" " + path +
                                            "\npress Open\n";
    script += "box 1\nwait 200\ntitle\n";
  }
  EXPECT_EQ(run(script + "note ---case" + std::to_string(cases.size()) + "\nclose\n", 60000), 0) << boxes() << output();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string part = between("case" + std::to_string(i), "case" + std::to_string(i + 1));
    EXPECT_TRUE(has(part, cases[i].reason)) << cases[i].file << " " << cases[i].road << "\n" << part;
    EXPECT_TRUE(has(part, "title Zerlo - [SAMPLE]")) << cases[i].file << " " << cases[i].road << "\n" << part;
  }
}

// Edit > Trend Tool says how it chooses what the trend shows and where to see it.
TEST_F(Files, TrendToolSaysWhatTheTrendShows) {
  const fs::path project = sampleProject("SAMPLE.MDL");
  EXPECT_EQ(run(openByFileSelector(project) + "menu \"View>Main Program\"\nwait 300\nnote ---tool\n"
                "menu \"Edit>Trend Tool\"\nwait 200\nstatus\nclose\n", 60000),
            0)
      << boxes() << output();
  const std::string after = between("tool");
  EXPECT_TRUE(has(after, "status Trend Tool: click pins or wires of $MAIN")) << after;
  EXPECT_TRUE(has(after, "View > Trend Sheet")) << after;
}

// Print Worksheet prints what the sheet shows: after a simulation run (the
// editing sheet shown again without step marks or values) the printout is
// that of the editing sheet, as printed before any simulation.
TEST_F(Files, PrintWorksheetAfterASimulationPrintsTheEditingSheet) {
  const fs::path project = sampleProject("SAMPLE.MDL");
  auto print = [&](const fs::path& pdf) {
    return "menu \"File>Print Worksheet\"\ndialog Print\nfill \"Output file\" " + scriptWord(pdf.string()) +
           "\npress Print\nwait 500\n";
  };
  const fs::path plain = base / "plain.pdf", after = base / "after.pdf";
  ASSERT_EQ(run(openByFileSelector(project) + "menu \"View>Main Program\"\nwait 300\n" + print(plain) + "close\n",
                60000),
            0)
      << boxes() << output();
  std::string script = openByFileSelector(project) + "menu \"View>Main Program\"\nwait 300\nkey F8\nwait 300\nmenu \"Simulation>Simulation ein\"\nwait 200\n"
                       "menu \"Simulation>Start from Time Zero\"\nwait 300\n";
  for (int n = 0; n < 3; ++n) script += "menu \"Simulation>Next Step\"\nwait 300\n";
  script += "menu \"Simulation>Simulation aus\"\nwait 200\nkey F6\nwait 300\ntitle\n" + print(after) + "box 7\nclose\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  const auto want = pdfStreams(plain), got = pdfStreams(after);
  ASSERT_FALSE(want.empty()) << readAll(plain).size();
  EXPECT_TRUE(want == got) << "the printout differs from the editing sheet's\n" << boxes();
}

// The Print dialog's output file: a pipe (FIFO) or a folder named there is
// refused with the reason before anything opens it (opening a pipe for
// writing would wait for a reader for ever); the dialog stays open, and a
// plain file named then takes the printout.
TEST_F(Files, PrintToAPipeOrAFolderIsRefusedWithItsReason) {
  const fs::path project = sampleProject("SAMPLE.MDL");
  const fs::path pipe = base / "pipe.pdf", folderOut = base / "folder.pdf", good = base / "good.pdf";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_directories(folderOut);
  for (const std::string menu : {"File>Print Worksheet", "File>Print Project..."}) {
    SCOPED_TRACE(menu);
    fs::remove(good);
    const std::string script =
        openByFileSelector(project) + "menu \"View>Main Program\"\nwait 300\nnote ---print\nmenu \"" + menu +
        "\"\ndialog Print\nfill \"Output file\" " + scriptWord(pipe.string()) + "\npress Print\nbox 1\n" +
        "fill \"Output file\" " + scriptWord(folderOut.string()) + "\npress Print\nbox 1\n" + "fill \"Output file\" " +
        scriptWord(good.string()) + "\npress Print\nwait 500\nnote ---end\nclose\n";
    EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
    const std::string told = between("print", "end");
    EXPECT_TRUE(has(told, "pipe.pdf: it is a pipe (FIFO), not a regular file")) << told;
    EXPECT_TRUE(has(told, "folder.pdf: it is a folder, not a file")) << told;
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_regular_file(good) && fs::file_size(good) > 0) << told;
  }
}

// Every file a user can name, in every road that opens or loads one: the
// file opens, or a box says what is wrong with it, and nothing hangs. The
// roads: File > Open Project, the command line, the recent-files list, File >
// Load Library into Project; the files: empty, damaged, a folder, a pipe
// (FIFO), another extension, ".MDL" written in another case.
TEST_F(Files, EveryRoadOpensEveryFileOrSaysWhyNot) {
  const fs::path project = sampleProject("USER.MDL");
  const fs::path library = folder() / "GOODLIB.MDL";
  ASSERT_TRUE(zerlotest::writeProject(library, [](model::DocumentRecord& doc) {
    model::LogicRecord* main = model::ge_NewLogic("LIBMAIN");
    model::LogicRecord* sub = model::ge_NewLogic("LIBSUB");
    if (!main || !sub) return false;
    model::EditLogic(doc) = main;
    model::GateRecord* g = nullptr;
    return model::ge_CreateGateAsked(main, model::kKindStart, nullptr, nullptr, 100, 100, g) &&
           model::ge_CreateGateAsked(sub, model::kKindStart, nullptr, nullptr, 100, 100, g);
  }));
  enum Road { Open, CommandLine, Recent, LoadLibrary };
  struct Case {
    std::string name;   // the file's name in the project folder
    std::string told;   // what the box says is wrong ("" when the file opens)
  };
  const std::vector<Case> cases = {
      {"EMPTY.MDL", "the file is empty"},
      {"DAMAGED.MDL", "its contents are damaged or incomplete"},
      {"FOLDER.MDL", "it is a folder, not a file"},
      {"PIPE.MDL", "it is a pipe (FIFO), not a regular file"},
      {"WRONG.TXT", "Error!   Invalid file."},
      {"Mixed.Mdl", ""},
  };
  auto make = [&](const Case& c, bool asLibrary) {
    const fs::path p = folder() / c.name;
    fs::remove_all(p);
    if (c.name == "EMPTY.MDL") std::ofstream(p).close();
    else if (c.name == "DAMAGED.MDL") std::ofstream(p) << std::string(7, '\xF1') << "not a project at all";
    else if (c.name == "FOLDER.MDL") fs::create_directories(p);
    else if (c.name == "PIPE.MDL") EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
    else fs::copy_file(asLibrary ? library : fs::path(ZERLO_SAMPLE_PROJECT), p);
    return p;
  };
  for (Road road : {Open, CommandLine, Recent, LoadLibrary}) {
    for (const Case& c : cases) {
      const char* roadName[] = {"File > Open Project", "command line", "recent files", "Load Library"};
      SCOPED_TRACE(std::string(roadName[road]) + ": " + c.name);
      const fs::path file = make(c, road == LoadLibrary);
      arguments.clear();
      fs::remove(base / "boxes.log");
      removeIniKey(dir / "OBEL.INI", "FileList", "File00");
      std::string script;
      // Every box is answered No (Enter new path? No); a box with OK takes it as OK.
      const std::string answers = "box 7\nbox 7\nbox 7\n";
      switch (road) {
      case Open:
        script = "note ---load\nmenu \"File>Open Project...\"\ndialog *\nfill \"File name\" " +
                 scriptWord(file.string()) + "\npress Open\n" + answers;
        break;
      case CommandLine:
        arguments = {file.string()};
        script = answers + "wait 300\nnote ---load\n";
        break;
      case Recent:
        zerlotest::setIniKey(dir / "OBEL.INI", "FileList", "File00", file.string());
        script = "note ---load\nmenu \"File>1 .../PROJECT/" + c.name + "\"\n" + answers;
        break;
      case LoadLibrary:
        script = openByFileSelector(project) + "menu \"Window>Close All Windows\"\nwait 200\n"
                 "note ---load\nmenu \"File>Load Library into Project...\"\n"
                 "dialog \"Open Zerlo Library\"\nfill \"File name\" " + scriptWord(file.string()) + "\npress Open\n" +
                 answers;
        break;
      }
      // In a file dialog a folder's name opens the folder: nothing to tell.
      const bool intoFolder = (road == Open || road == LoadLibrary) && c.name == "FOLDER.MDL";
      if (intoFolder) script += "press Cancel\n";
      script += "wait 300\nnote ---end\ntitle\nclose\nbox 7\n";
      EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
      const std::string all = boxes();
      const std::string told = road == CommandLine ? all.substr(0, all.find("note ---load")) : between("load", "end");
      if (c.told.empty() || intoFolder) {
        EXPECT_FALSE(has(told, "box ")) << told;
        if (road != LoadLibrary && !intoFolder) {
          EXPECT_TRUE(has(all, "title Zerlo - [Mixed]")) << all;
        }
      } else {
        EXPECT_TRUE(has(told, c.told)) << told;
        EXPECT_TRUE(has(told, c.name)) << "the box names the file\n" << told;
      }
    }
  }
}

// A path too long for the open buffer (169 characters, where the buffer
// holds 127) is told alike on every road that opens or loads a file: "File
// path is too long." in a box, and nothing is loaded in its place.
TEST_F(Files, ATooLongPathIsToldOnEveryRoad) {
  const fs::path project = sampleProject("USER.MDL");
  fs::path deep = folder();
  while (deep.string().size() < 160) deep /= "sub";
  const fs::path file = deep / "LONG.MDL";
  fs::create_directories(deep);
  fs::copy_file(ZERLO_SAMPLE_PROJECT, file);
  ASSERT_GE(file.string().size(), 128u);
  enum Road { Open, CommandLine, Recent, LoadLibrary };
  for (Road road : {Open, CommandLine, Recent, LoadLibrary}) {
    const char* roadName[] = {"File > Open Project", "command line", "recent files", "Load Library"};
    SCOPED_TRACE(roadName[road]);
    arguments.clear();
    fs::remove(base / "boxes.log");
    removeIniKey(dir / "OBEL.INI", "FileList", "File00");
    std::string script;
    switch (road) {
    case Open:
      script = "menu \"File>Open Project...\"\ndialog *\nfill \"File name\" " + scriptWord(file.string()) +
               "\npress Open\n";
      break;
    case CommandLine:
      arguments = {file.string()};
      script = "box 1\nwait 500\n";
      break;
    case Recent:
      zerlotest::setIniKey(dir / "OBEL.INI", "FileList", "File00", file.string());
      script = "menu \"File>1 " + shell::mru_ShortenPath(file.string()) + "\"\n";
      break;
    case LoadLibrary:
      script = openByFileSelector(project) + "menu \"Window>Close All Windows\"\nwait 200\n"
               "menu \"File>Load Library into Project...\"\ndialog \"Open Zerlo Library\"\nfill \"File name\" " +
               scriptWord(file.string()) + "\npress Open\n";
      break;
    }
    if (road != CommandLine) script += "box 1\n";
    script += "wait 300\nnote ---end\ntitle\nclose\nbox 7\n";
    EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
    const std::string all = boxes(), told = all.substr(0, all.find("note ---end"));
    EXPECT_TRUE(has(told, "File path is too long.")) << all;
    EXPECT_FALSE(has(all, "title Zerlo - [LONG]")) << all;
  }
}

// A library whose subprogram has the name of a subprogram the project
// already has (its own, or another library's) is refused with the name
// conflict message, naming the subprogram; the project keeps what it had,
// and a library without a clash still loads.
TEST_F(Files, ALibrarySubprogramNameClashIsRefused) {
  auto lib = [&](const fs::path& p, std::vector<std::string> names) {
    return zerlotest::writeProject(p, [names](model::DocumentRecord& doc) {
      bool first = true;
      for (const std::string& n : names) {
        model::LogicRecord* l = model::ge_NewLogic(n.c_str());
        if (!l) return false;
        if (first) model::EditLogic(doc) = l;
        first = false;
        model::GateRecord* g = nullptr;
        if (!model::ge_CreateGateAsked(l, model::kKindStart, nullptr, nullptr, 100, 100, g)) return false;
      }
      return true;
    });
  };
  ASSERT_TRUE(lib(folder() / "USER.MDL", {"$MAIN", "LSUB"}));
  ASSERT_TRUE(lib(folder() / "LIBA.MDL", {"LIBAMAIN", "ASUB"}));
  ASSERT_TRUE(lib(folder() / "LIBB.MDL", {"LIBBMAIN", "LSUB"}));
  ASSERT_TRUE(lib(folder() / "LIBC.MDL", {"LIBCMAIN", "ASUB"}));
  auto load = [&](const std::string& n) {
    return "note ---" + n + "\nmenu \"File>Load Library into Project...\"\ndialog \"Open Zerlo Library\"\n"
           "fill \"File name\" " + scriptWord((folder() / n).string()) + "\npress Open\nbox 1\nwait 300\n";
  };
  EXPECT_EQ(run(openByFileSelector(folder() / "USER.MDL") + "menu \"Window>Close All Windows\"\nwait 200\n" +
                    load("LIBB.MDL") + load("LIBA.MDL") + load("LIBC.MDL") +
                    "note ---end\nmenu \"File>Save Project\"\nwait 300\nclose\n",
                60000),
            0)
      << boxes() << output();
  const std::string conflict = "Name conflict !   Name in loaded library is already used.";
  const std::string b = between("LIBB.MDL", "LIBA.MDL"), a = between("LIBA.MDL", "LIBC.MDL"),
                    c = between("LIBC.MDL", "end");
  EXPECT_TRUE(has(b, conflict) && has(b, "LIBB.MDL: the subprogram LSUB is already in the project")) << b;
  EXPECT_FALSE(has(a, "box ")) << a;
  EXPECT_TRUE(has(c, conflict) && has(c, "LIBC.MDL: the subprogram ASUB is already in the project")) << c;
  const std::string dump = mdltoolDump(folder() / "USER.MDL");
  EXPECT_TRUE(has(dump, "\"LIBA.MDL\"")) << dump;
  EXPECT_FALSE(has(dump, "\"LIBB.MDL\"")) << dump;
  EXPECT_FALSE(has(dump, "\"LIBC.MDL\"")) << dump;
}

// Print Project prints what the editing sheets show: after a simulation run
// no step mark the run left is printed, the printout is the one made before
// any run.
TEST_F(Files, PrintProjectAfterASimulationPrintsTheEditingSheets) {
  const fs::path project = sampleProject("SAMPLE.MDL");
  auto print = [&](const fs::path& pdf) {
    return "menu \"File>Print Project...\"\ndialog Print\nfill \"Output file\" " + scriptWord(pdf.string()) +
           "\npress Print\nwait 500\n";
  };
  const fs::path plain = base / "plain.pdf", after = base / "after.pdf";
  ASSERT_EQ(run(openByFileSelector(project) + "menu \"View>Main Program\"\nwait 300\n" + print(plain) + "close\n",
                60000),
            0)
      << boxes() << output();
  std::string script = openByFileSelector(project) + "menu \"View>Main Program\"\nwait 300\nkey F8\nwait 300\n"
                       "menu \"Simulation>Simulation ein\"\nwait 200\nmenu \"Simulation>Start from Time Zero\"\nwait 300\n";
  for (int n = 0; n < 3; ++n) script += "menu \"Simulation>Next Step\"\nwait 300\n";
  script += "menu \"Simulation>Simulation aus\"\nwait 200\nkey F6\nwait 300\n" + print(after) + "box 7\nclose\n";
  EXPECT_EQ(run(script, 60000), 0) << boxes() << output();
  const auto want = pdfStreams(plain), got = pdfStreams(after);
  ASSERT_FALSE(want.empty()) << readAll(plain).size();
  EXPECT_TRUE(want == got) << "the printout differs from the one before the run\n" << boxes();
}

} // namespace
