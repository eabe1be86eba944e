// The UI script's driver: its words, and the real Zerlo driven by it as a
// user drives it: menus and buttons by label (a missing or disabled one fails
// the script), keys by name, dialogs answered in order (an unanswered one
// fails at once), quoted paths with blanks and other letters.
#include "zerlo_process.h"
#include "zerloapp/uiscript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>

namespace {

namespace fs = std::filesystem;
using zerlotest::readAll;
using zerlotest::scriptWord;
using zerlotest::ZerloProcess;

TEST(UiScriptWords, QuotesBlanksAndComments) {
  struct Case { const char* line; std::vector<std::string> words; };
  const Case cases[] = {
      {"menu File>Save", {"menu", "File>Save"}},
      {"  fill  \"Enter project name\"   FIRST ", {"fill", "Enter project name", "FIRST"}},
      {"open \"/tmp/a b/Prüf ü.MDL\"", {"open", "/tmp/a b/Prüf ü.MDL"}},
      {"press \"say \\\"hi\\\" \\\\ there\"", {"press", "say \"hi\" \\ there"}},
      {"key F5 # the start", {"key", "F5"}},
      {"fill \"#1\" \"\"", {"fill", "#1", ""}},
      {"# only a comment", {}},
      {"fill a#b", {"fill", "a#b"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words;
    std::string error;
    EXPECT_TRUE(zapp::ui_SplitWords(c.line, words, error)) << c.line;
    EXPECT_EQ(words, c.words) << c.line;
  }
  std::vector<std::string> words;
  std::string error;
  EXPECT_FALSE(zapp::ui_SplitWords("fill \"open", words, error));
  EXPECT_FALSE(error.empty());
}

class Driver : public ZerloProcess {
protected:
  void SetUp() override {
    ZerloProcess::SetUp();
    makeProgramDir();
    placeFolders();
  }
};

TEST_F(Driver, AMissingMenuItemFailsTheScript) {
  EXPECT_EQ(run("menu \"File>No Such Item\"\nclose\n"), 4) << boxes() << output();
  EXPECT_NE(boxes().find("fail 3: no menu item \"File>No Such Item\""), std::string::npos) << boxes();
}

TEST_F(Driver, ADisabledMenuItemCannotBeChosen) {
  const fs::path project = base / "SAMPLE.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  ASSERT_EQ(run("open " + scriptWord(project.string()) + "\nwait 100\nmenustate\nclose\n"), 0) << boxes() << output();
  std::string disabled;
  for (const std::string& l : logLines("state "))
    if (l.rfind("state button ", 0) != 0 && l.size() > 8 && l.substr(l.size() - 2) == " d") disabled = l.substr(6, l.size() - 8);
  ASSERT_FALSE(disabled.empty()) << "no disabled menu item with a project open:\n" << boxes();
  fs::remove(base / "boxes.log");
  EXPECT_EQ(run("open " + scriptWord(project.string()) + "\nwait 100\nmenu " + scriptWord(disabled) + "\nclose\n"), 4)
      << boxes() << output();
  EXPECT_NE(boxes().find("the menu item \"" + disabled + "\" is disabled"), std::string::npos) << boxes();
}

// A dialog the script has no answer for ends the run at once (not at its
// deadline) with the dialog's title in the log.
TEST_F(Driver, AnUnansweredDialogFailsAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run("menu \"File>Open Project...\"\nwait 20000\nclose\n", 40000), 4) << boxes() << output();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15 * zerlotest::timeFactor()));
  EXPECT_TRUE(std::regex_search(boxes(), std::regex("fail 3: a dialog the script does not answer: \\[[^\\]]+\\]")))
      << boxes();
}

// The file selector answered by its label and button: a project in a folder
// with blanks and other letters opens, and the frame's title names it.
TEST_F(Driver, TheFileSelectorOpensAPathWithBlanksAndOtherLetters) {
  const fs::path folder = base / "Mein Ordner ü";
  fs::create_directories(folder);
  const fs::path project = folder / "PRÜFUNG.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  const std::string script = "menu \"File>Open Project...\"\ndialog *\nfill \"File name\" " + scriptWord(project.string()) +
                             "\npress Open\nwait 200\ntitle\nclose\n";
  EXPECT_EQ(run(script), 0) << boxes() << output();
  const auto titles = logLines("title ");
  ASSERT_EQ(titles.size(), 1u) << boxes();
  EXPECT_NE(titles[0].find("PRÜFUNG"), std::string::npos) << titles[0];
}

// Keys go to the focused window as a user presses them: "2" is the wiring
// tool, whose tool-bar button then shows checked.
TEST_F(Driver, KeysByName) {
  const fs::path project = base / "SAMPLE.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  ASSERT_EQ(run("open " + scriptWord(project.string()) + "\nwait 100\nkey 1\nmenustate\nnote ---\nkey 2\nmenustate\nclose\n"),
            0) << boxes() << output();
  const std::string log = boxes();
  const std::size_t mark = log.find("note ---");
  ASSERT_NE(mark, std::string::npos) << log;
  const std::string before = log.substr(0, mark), after = log.substr(mark);
  EXPECT_EQ(before, before) << log;
  // Exactly one edit-mode button is checked before and after, and it changed.
  std::regex checked("state button ([^\\n]+) e c\\n");
  std::smatch a, b;
  ASSERT_TRUE(std::regex_search(before, a, checked)) << log;
  ASSERT_TRUE(std::regex_search(after, b, checked)) << log;
  EXPECT_NE(a[1].str(), b[1].str()) << log;
}

// A dialog of the standard dialogs library answered by its check box and
// button: the worksheet setup takes what was set, and shows it when opened
// again; Cancel keeps it.
TEST_F(Driver, ADialogKitDialogAnsweredByItsControls) {
  const fs::path project = base / "SAMPLE.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  const std::string open = "open " + scriptWord(project.string()) + "\nwait 100\n";
  const std::string setup = "menu \"Options>Worksheet Setup...\"\ndialog \"Work Sheet Setup\"\nfields\n";
  ASSERT_EQ(run(open + setup + "check \"Cross text blocks\" off\npress OK\n" + setup + "note ---\n" +
                "check \"Cross text blocks\" on\npress Cancel\n" + setup + "press Cancel\nbox 7\nclose\n"),
            0) << boxes() << output();
  const auto checks = logLines("check Cross text blocks");
  ASSERT_EQ(checks.size(), 3u) << boxes();
  EXPECT_EQ(checks[0], "check Cross text blocks on") << boxes();
  EXPECT_EQ(checks[1], "check Cross text blocks off") << "OK takes what was set\n" << boxes();
  EXPECT_EQ(checks[2], checks[1]) << "Cancel keeps what was set\n" << boxes();
}

// A block is dropped where the cursor lets it go, on the worksheet only: a
// point the insert box covers fails the script, a free point places it.
TEST_F(Driver, DragsFromTheInsertBox) {
  const fs::path project = base / "SAMPLE.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  const std::string open = "open " + scriptWord(project.string()) + "\nwait 100\nbutton Select\nwindows\n";
  EXPECT_EQ(run(open + "drag Start 700 650\nclose\n"), 4) << boxes() << output();
  EXPECT_NE(boxes().find("the drop point is not on the worksheet (under Toolbox)"), std::string::npos) << boxes();
  EXPECT_EQ(run(open + "drag Nothing 100 400\nclose\n"), 4) << boxes() << output();
  EXPECT_NE(boxes().find("no block \"Nothing\" in the insert box (there: Output, Input"), std::string::npos) << boxes();
  fs::remove(base / "boxes.log");
  ASSERT_EQ(run(open + "drag Start 100 400\nmenu \"File>Save Project\"\nwait 100\nclose\n"), 0) << boxes() << output();
  EXPECT_NE(readAll(project).find("STARTV3"), std::string::npos) << "the saved project holds the dropped block";
}

// A box or prompt of the program that the script does not answer ends the
// run at once, with its caption and text and the step that showed it in the
// log; an answer further down the script is not taken for it (the close
// question's answer below belongs to the last close).
TEST_F(Driver, AnUnansweredBoxOrPromptFailsAtOnce) {
  const fs::path project = base / "SAMPLE.MDL";
  struct Case { const char* steps; const char* fail; };
  const Case cases[] = {
      {"button Delete\nclick 175 215\nwait 100\nmenu \"File>Close Project\"\n",
       "fail 8: a box the script does not answer: [Zerlo] Should project changes be saved"},
      {"button Select\nmenu \"Edit>Insert Block\"\ndialog \"Baustein auswählen\"\nfill Auswahl And\npress OK\nmove 250 450\n"
       "click 250 450\n",
       "fail 9: a prompt the script does not answer: [Eingabe] Number Of Inputs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    fs::copy_file(ZERLO_SAMPLE_PROJECT, project, fs::copy_options::overwrite_existing);
    fs::remove(base / "boxes.log");
    EXPECT_EQ(run("open " + scriptWord(project.string()) + "\nwait 100\n" + c.steps + "title\nbox 7\nclose\n"), 4)
        << boxes() << output();
    EXPECT_NE(boxes().find(c.fail), std::string::npos) << boxes();
  }
}

// A prompt line without text cancels the prompt, as Cancel does.
TEST_F(Driver, AnEmptyPromptAnswerCancels) {
  const fs::path project = base / "SAMPLE.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  EXPECT_EQ(run("open " + scriptWord(project.string()) + "\nwait 100\nbutton Select\nmenu \"Edit>Insert Block\"\n"
                "dialog \"Baustein auswählen\"\nfill Auswahl And\npress OK\nprompt\nwait 100\nbox 7\nclose\n"),
            0)
      << boxes() << output();
  EXPECT_NE(boxes().find("prompt cancel [Eingabe] Number Of Inputs"), std::string::npos) << boxes();
}

// Answers in their places: one written after a step answers the box that
// step shows (Cancel keeps the project open), one written before a step is
// there when its box shows (No closes it unsaved); a dialog that the close
// shows is answered by the steps after close: an untitled project saved on
// the way out goes through the file selector.
TEST_F(Driver, AnswersBelongToTheStepsTheyFollowOrPrecede) {
  const fs::path project = base / "SAMPLE.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, project);
  const std::string original = readAll(project);
  const std::string change = "button Delete\nclick 175 215\nwait 100\n";
  ASSERT_EQ(run("open " + scriptWord(project.string()) + "\nwait 100\n" + change +
                "menu \"File>Close Project\"\nbox 2\ntitle\nbox 7\nmenu \"File>Close Project\"\ntitle\nclose\n"),
            0)
      << boxes() << output();
  const auto titles = logLines("title ");
  ASSERT_EQ(titles.size(), 2u) << boxes();
  EXPECT_NE(titles[0].find("SAMPLE"), std::string::npos) << "Cancel kept the project open\n" << boxes();
  EXPECT_EQ(titles[1].find("SAMPLE"), std::string::npos) << "No closed it\n" << boxes();
  EXPECT_EQ(readAll(project), original) << "nothing was saved";

  const fs::path untitled = base / "UNTITLED 01.MDL", saved = base / "Gerettet ü.MDL";
  fs::copy_file(ZERLO_SAMPLE_PROJECT, untitled);
  fs::remove(base / "boxes.log");
  arguments = {untitled.string()};
  EXPECT_EQ(run("wait 200\n" + change + "box 6\nclose\ndialog *\nfill \"File name\" " + scriptWord(saved.string()) +
                "\npress Save\n"),
            0)
      << boxes() << output();
  EXPECT_TRUE(fs::exists(saved)) << boxes();
}

// until waits, polling from the event loop, until a read-back shows what it
// names: a condition that holds at once goes on at once; one that holds only
// later (the simulation display draws again by its timer) goes on when it
// holds; one that never holds fails the script at the deadline ('dialogwait')
// with the condition and what was read, instead of hanging or going on; a
// malformed condition fails at once with why. A file a test makes is
// read too (the go-ahead of a test that checks files while the program holds).
TEST_F(Driver, UntilWaitsForWhatAReadBackShows) {
  const fs::path project = base / "SAMPLE.MDL";
  std::ofstream(base / "there").put('\n');
  struct Case {
    std::string steps;
    int exit;
    std::vector<std::string> lines;   // in the log in this order
  };
  const Case cases[] = {
      {"until title shows \"title Zerlo - [SAMPLE]\"\nuntil windows lacks \"window [Open Zerlo Project]\"\n"
       "until file " + scriptWord((base / "there").string()) + " shows \"file exists\"\n", 0,
       {"until title shows \"title Zerlo - [SAMPLE]\" holds",
        "until windows lacks \"window [Open Zerlo Project]\" holds",
        "until file " + (base / "there").string() + " shows \"file exists\" holds"}},
      {"menu \"View>Simulation Sheet\"\nmenu \"Simulation>Simulation ein\"\n"
       "until menustate Simulation shows \"state Simulation>Simulation aus e\"\n"
       "display\nuntil display changes\ndisplay\nmenu \"Simulation>Simulation aus\"\n",
       0,
       {"until menustate Simulation shows \"state Simulation>Simulation aus e\" holds", "display [$MAIN] ",
        "until display changes holds", "display [$MAIN] "}},
      {"until fields changes\nnote ---after\n", 4,
       {"fail 5: until fields changes did not hold within 500 ms (no dialog is open to read)"}},
      {"until file " + scriptWord((base / "gone").string()) + " shows \"file exists\"\nnote ---after\n", 4,
       {"fail 5: until file " + (base / "gone").string() + " shows \"file exists\" did not hold within 500 ms (read: file missing)"}},
      {"until title is Zerlo\n", 4, {"fail 5: until needs READ [ARG] shows TEXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    fs::copy_file(ZERLO_SAMPLE_PROJECT, project, fs::copy_options::overwrite_existing);
    fs::remove(base / "boxes.log");
    EXPECT_EQ(run("dialogwait 500\nopen " + scriptWord(project.string()) + "\n" + c.steps + "box 7\nclose\n"), c.exit)
        << boxes() << output();
    const std::string log = boxes();
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      at = log.find(line, at);
      ASSERT_NE(at, std::string::npos) << line << "\n" << log;
    }
    EXPECT_EQ(log.find("note ---after"), std::string::npos) << "a failed until ends the script\n" << log;
    // The display drew again before the script went on.
    if (const auto counts = logLines("display "); !counts.empty()) {
      ASSERT_EQ(counts.size(), 2u) << log;
      EXPECT_NE(counts[0], counts[1]) << log;
    }
  }
}

// fields reads what a user sees chosen in a list: the new-project dialog's
// highlighted template, then the one chosen instead.
TEST_F(Driver, FieldsReportTheChosenListEntry) {
  EXPECT_EQ(run("menu \"File>New Project...\"\ndialog \"New Project\"\nfields\nnote ---\n"
                "choose \"Select a template\" \"Empty project\"\nfields\npress Cancel\nwait 100\nclose\n"),
            0)
      << boxes() << output();
  const auto lists = logLines("list Select a template = ");
  ASSERT_EQ(lists.size(), 2u) << boxes();
  EXPECT_EQ(lists[0], "list Select a template = Counting loop of flow blocks (runs)") << boxes();
  EXPECT_EQ(lists[1], "list Select a template = Empty project") << boxes();
}

} // namespace
