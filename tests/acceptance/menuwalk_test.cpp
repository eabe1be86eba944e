// Every menu item a user can choose, chosen as a user does: under a real X
// server with a window manager (Xvfb and openbox), by keys the server
// delivers to the window that has the focus, in each of the program's main
// states. Each dialog an item opens is answered with Esc, each message box
// with Cancel (the UI script answers the boxes); items that end the sheets,
// the project or the program come last. The walk fails on a crash, a
// sanitizer's report, a dialog that does not close or a program that stops
// answering; it names the state and the item.
//
// The UI script only reaches the state and reads back which items exist and
// are enabled: at the start, and again each time a modal dialog shows (Help >
// About serves when an item opened none), so the walk follows the enabled
// items as they change.
//
// F1 is pressed once in each dialog the walk opens, before it is answered:
// the program's help window must show the dialog's page (the page the help
// index names for the dialog's help context), and Esc closes it again. With
// the interface check's window open (a window of the named server's), F1 is
// pressed there and in the Setup Interface dialog of its Settings menu too:
// their help shows in the same help window of the program.
#include "inifile.h"
#include "xsession.h"
#include "zerlo_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zerlotest::timeFactor;
using zerlotest::XSession;
using zerlotest::XWindow;
using zerlotest::ZerloProcess;

constexpr int kScreenW = 1280, kScreenH = 1000;
constexpr int kSyncs = 400;   // read-backs the script offers (a few per item at most)

struct WalkState {
  const char* name;
  bool sample;         // started with the sample project
  const char* steps;   // the UI script's steps that reach the state
  const char* shows = "";   // a menu item as the first read-back shows it in that state
  const char* zoom = "";    // the zoom of the settings ("zoom" of [SYSTEM]) when not the default
};

const WalkState kStates[] = {
    {"NoProject", false, ""},
    {"Editing", true, ""},
    {"TwoSheets", true, "menu \"View>Main Program in New Window\"\nwait 300\n"},
    {"SimulationRunning", true,
     "menu \"View>Simulation Sheet\"\nwait 300\nmenu \"Simulation>Simulation ein\"\nwait 300\n"},
    {"Online", true,
     "menu \"View>Simulation Sheet\"\nwait 300\nmenu \"Target>Start: Compile, Download, Go Online\"\nwait 2000\n",
     "Target>Online Mode e c"},
    // The interface check's dialog (a program of its own) open beside the frame.
    {"DialogOpen", true, "menu \"Options>Interface Diagnosis\"\nwait 1000\n"},
    // Every dialog and its help at a small and at a large zoom.
    {"EditingAtZoom06", true, "", "", "0.600000"},
    {"SimulationAtZoom15", true,
     "menu \"View>Simulation Sheet\"\nwait 300\nmenu \"Simulation>Simulation ein\"\nwait 300\n", "", "1.500000"},
};

// Chosen last, in this order: they end sheets, the project or the program.
const std::vector<std::string> kLast = {"Window>Close Window", "Window>Close All Windows", "File>Close Project",
                                        "File>Exit"};
const std::string kAbout = "Help>About Zerlo...";

// The help of a dialog: its help file (in the language folder) and the help
// context it sets while it is open (one of these: one title, several dialogs).
struct DialogHelp {
  const char* file;
  std::vector<unsigned> contexts;
};
// The dialogs the walk opens, by their titles.
const std::map<std::string, DialogHelp> kDialogHelp = {
    {"New Project", {"ZERLO.HLP", {43}}},
    {"Open Zerlo Project", {"ZERLO.HLP", {78}}},
    {"Open Zerlo Library", {"ZERLO.HLP", {44}}},
    {"Bibliothek entfernen", {"ZERLO.HLP", {20}}},
    {"Bibliothek ersetzen", {"ZERLO.HLP", {67}}},
    {"Baustein auswählen", {"ZERLO.HLP", {5}}},
    {"Save Zerlo Project", {"ZERLO.HLP", {618}}},
    {"About", {"ZERLO.HLP", {25}}},
    {"Print", {"ZERLO.HLP", {48}}},
    {"Subprogram", {"ZERLO.HLP", {3}}},
    {"Copy Subprogram", {"ZERLO.HLP", {30}}},
    {"Rename Subprogram", {"ZERLO.HLP", {77}}},
    {"Subprogram Design", {"ZERLO.HLP", {21}}},
    {"Delete Subprogram", {"ZERLO.HLP", {4}}},
    {"Work Sheet Setup", {"ZERLO.HLP", {34}}},
    {"Setup Interface", {"ZERLO.HLP", {62}}},
    {"File", {"ZERLO.HLP", {287, 288, 290, 291}}},   // the parameter-list file dialogs
    {"Zerlo", {"ZERLO.HLP", {60, 55, 14}}},            // compile, its result, download
    {"Check Interface", {"TRMD001DLG.HLP", {1}}},     // the interface check's window (the server's)
};

struct Item {
  std::string menu, label;
  bool enabled = false;
  std::string path() const { return menu + ">" + label; }
};

// The menu items of a read-back ("state File>Exit e", "state View>Status Bar e c").
std::vector<Item> parseItems(const std::vector<std::string>& lines) {
  std::vector<Item> items;
  for (std::string l : lines) {
    l.erase(0, 6);   // "state "
    if (l.rfind("button ", 0) == 0) continue;
    if (l.size() > 2 && l.compare(l.size() - 2, 2, " c") == 0) l.resize(l.size() - 2);
    if (l.size() < 3 || l[l.size() - 2] != ' ') continue;
    const bool enabled = l.back() == 'e';
    l.resize(l.size() - 2);
    const auto gt = l.find('>');
    if (gt == std::string::npos) continue;
    items.push_back({l.substr(0, gt), l.substr(gt + 1), enabled});
  }
  return items;
}

class MenuWalk : public ZerloProcess {
protected:
  void walk(const WalkState& state);
  XSession x;
  pid_t zerlo = 0;
  unsigned long frame = 0;
  std::size_t syncsSeen = 0;
  std::vector<Item> items;            // the last read-back
  std::vector<std::string> trace;     // what was chosen and what it showed
  std::string fault;                  // the first fault: state, item, what happened

  void TearDown() override {
    x.close();
    ZerloProcess::TearDown();
  }

  int ms(int n) const { return n * timeFactor(); }
  static void sleepMs(int n) { std::this_thread::sleep_for(std::chrono::milliseconds(n)); }

  // The script: the state's steps, answers for the boxes (Cancel) and prompts
  // (cancelled), a first read-back, then one read-back after each modal
  // dialog that shows.
  std::string script(const WalkState& s) const {
    // The project of the command line opens at the frame's first paint.
    std::string out = "helpwindow\n";
    out += s.sample ? "wait " + std::to_string(ms(1000)) + "\n" + s.steps : s.steps;
    for (int i = 0; i < 300; ++i) out += "box 2\n";
    for (int i = 0; i < 60; ++i) out += "prompt\n";
    out += "dialogwait 1000000000\nmenustate\nnote sync 0\n";
    for (int k = 1; k <= kSyncs; ++k) out += "dialog *\nmenustate\nnote sync " + std::to_string(k) + "\n";
    return out;
  }

  // The log read so far: the read-backs come in blocks of "state" lines,
  // each closed by its sync note.
  std::size_t logRead = 0;
  std::string partial;
  std::vector<std::string> block;
  std::size_t syncs = 0;
  void readLog() {
    std::ifstream in(base / "boxes.log", std::ios::binary);
    in.seekg(std::streamoff(logRead));
    std::string more((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    logRead += more.size();
    partial += more;
    std::size_t from = 0;
    for (std::size_t nl; (nl = partial.find('\n', from)) != std::string::npos; from = nl + 1) {
      const std::string l = partial.substr(from, nl - from);
      if (l.rfind("note sync ", 0) == 0) {
        items = parseItems(block);
        block.clear();
        ++syncs;
      } else if (l.rfind("state ", 0) == 0) {
        block.push_back(l);
      }
    }
    partial.erase(0, from);
  }
  // Waits (bounded) for a read-back newer than the last one seen.
  bool awaitSync(int deadline) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline);
    while (std::chrono::steady_clock::now() < end && alive()) {
      readLog();
      if (syncs > syncsSeen) {
        syncsSeen = syncs;
        return true;
      }
      sleepMs(40);
    }
    return false;
  }

  int endStatus = -1;   // the wait status once the program ended
  bool alive() {
    if (zerlo <= 0 || endStatus >= 0) return false;
    int status = 0;
    if (waitpid(zerlo, &status, WNOHANG) != zerlo) return true;
    endStatus = status;
    return false;
  }
  // A sanitizer's report or a failed script in the output, "" for none.
  std::string reportInOutput() {
    const std::string out = output();
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                             "the UI script failed", "the UI script ran past"}) {
      const auto at = out.find(mark);
      if (at == std::string::npos) continue;
      const auto from = out.rfind('\n', at);
      return out.substr(from == std::string::npos ? 0 : from + 1, 5000);
    }
    return "";
  }
  // The program's windows as the screen shows them now (for a failure's text).
  std::string windowList() {
    std::string shown;
    for (const XWindow& w : windows())
      shown += "\n  [" + w.title + "] at " + std::to_string(w.x) + "," + std::to_string(w.y) + " " +
               std::to_string(w.width) + "x" + std::to_string(w.height) + (w.modal ? " modal" : "") +
               (w.popup ? " popup" : "") + (w.viewable ? "" : " hidden") + (w.id == x.activeWindow() ? " active" : "");
    return shown;
  }
  static std::string tail(const std::string& s, std::size_t n) { return s.size() > n ? s.substr(s.size() - n) : s; }
  // The log without the read-backs' lines.
  std::string boxesWithoutReadBacks() {
    std::istringstream in(boxes());
    std::string out;
    for (std::string l; std::getline(in, l);)
      if (l.rfind("state ", 0) != 0 && l.rfind("note sync", 0) != 0) out += l + "\n";
    return out;
  }
  bool failed(const std::string& what) {
    if (fault.empty()) fault = what;
    return false;
  }
  // Healthy after the step: nothing reported, running (or ended well where
  // the step may end it).
  bool healthy(const std::string& step, bool mayEnd = false) {
    if (!reportInOutput().empty()) {
      // The whole report (its stack) is written before the program ends.
      for (int waited = 0; waited < ms(30000) && alive(); waited += 50) sleepMs(50);
      return failed(step + ": " + reportInOutput());
    }
    if (alive()) return true;
    if (mayEnd && WIFEXITED(endStatus) && WEXITSTATUS(endStatus) == 0) return true;
    const std::string how = WIFSIGNALED(endStatus) ? "was killed by signal " + std::to_string(WTERMSIG(endStatus))
                                                   : "ended with code " + std::to_string(WEXITSTATUS(endStatus));
    return failed(step + ": the program " + how + "\n--- its output:\n" + tail(output(), 3000) + "--- its log:\n" +
                  tail(boxesWithoutReadBacks(), 1500));
  }

  std::vector<XWindow> windows() { return x.windowsOf(zerlo); }
  static const XWindow* find(const std::vector<XWindow>& ws, bool (*what)(const XWindow&)) {
    for (const XWindow& w : ws)
      if (what(w)) return &w;
    return nullptr;
  }
  static bool isModal(const XWindow& w) { return w.modal && w.viewable; }
  static bool isMenu(const XWindow& w) { return w.popup; }
  // Waits (bounded) until the program shows what is asked or ends.
  bool awaitWindow(bool (*what)(const XWindow&), bool shown, int deadline) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline);
    while (std::chrono::steady_clock::now() < end && alive()) {
      if ((find(windows(), what) != nullptr) == shown) return true;
      sleepMs(40);
    }
    return false;
  }

  // ---- help ----
  std::set<std::string> helpTried;       // dialogs F1 was pressed in
  std::vector<std::string> helpsShown;   // "dialog -> help window title"

  static bool isHelpWindow(const XWindow& w) { return w.viewable && !w.popup && w.title.rfind("Zerlo Help", 0) == 0; }
  // The title the help window takes for the page that the help file's index
  // names for the context: the page's own title when it begins "Zerlo Help",
  // else "Zerlo Help - " and it ("" when the index or the page is missing).
  std::string expectedHelpTitle(const char* file, unsigned context) const {
    const fs::path language = dir / "ENGLISH";
    std::ifstream index(language / (std::string(file) + ".idx"));
    std::string line, page;
    const std::string key = "context " + std::to_string(context) + " ";
    while (std::getline(index, line))
      if (line.rfind(key, 0) == 0) page = line.substr(key.size());
    if (page.empty()) return "";
    std::smatch m;
    const std::string html = zerlotest::readAll(language / page);
    if (!std::regex_search(html, m, std::regex("<title>([^<]*)</title>"))) return "Zerlo Help";
    const std::string topic = m[1];
    return topic.rfind("Zerlo Help", 0) == 0 ? topic : "Zerlo Help - " + topic;
  }
  // The program's help window while it shows (the copy of a moment).
  std::optional<XWindow> helpWindow() {
    for (const XWindow& w : windows())
      if (isHelpWindow(w)) return w;
    return std::nullopt;
  }
  // The window becomes the active one (raised and given the focus by the
  // window manager, as a task bar does); nothing in it is touched.
  void activate(const XWindow& w) {
    for (int attempt = 0; attempt < 3 && x.activeWindow() != w.id; ++attempt) {
      x.activate(w.id);
      for (int waited = 0; waited < ms(1000) && x.activeWindow() != w.id; waited += 40) sleepMs(40);
    }
  }
  // Esc in the help window, made the active window first (a few tries: the
  // window manager may still be busy with the dialog that just ended).
  void closeHelpWindow() {
    for (int attempt = 0; attempt < 3 && helpWindow(); ++attempt) {
      if (auto h = helpWindow()) activate(*h);
      x.key("Escape");
      for (int waited = 0; waited < ms(3000) && helpWindow() && alive(); waited += 40) sleepMs(40);
    }
  }

  // F1 in the window that has the focus (a dialog, or the server's window):
  // the help window shows the dialog's page; Esc closes it and the dialog
  // is the active window again. Once a dialog title in a walk.
  bool helpShowsPage(const std::string& step, const XWindow& dialog, pid_t owner = 0) {
    if (!helpTried.insert(dialog.title).second) return true;
    x.key("F1");
    std::optional<XWindow> help;
    for (int waited = 0; waited < ms(8000) && !(help = helpWindow()) && alive(); waited += 40) sleepMs(40);
    if (!healthy(step)) return false;
    if (!help) {
      // A progress dialog (compile, download) may end by itself before the
      // key reaches it: F1 is tried again in the next one of its title.
      bool open = false;
      for (const XWindow& w : owner ? x.windowsOf(owner) : windows()) open |= w.id == dialog.id && w.viewable;
      if (!open) {
        helpTried.erase(dialog.title);
        trace.push_back("  dialog [" + dialog.title + "]: ended before F1 reached it");
        return true;
      }
      return failed(step + ": F1 in the dialog [" + dialog.title + "] shows no help window");
    }
    // The page is in place when the window shows; a moment for its title.
    sleepMs(100);
    if (auto again = helpWindow()) help = again;
    trace.push_back("  dialog [" + dialog.title + "]: F1 shows [" + help->title + "]");
    helpsShown.push_back(dialog.title + " -> " + help->title);
    const auto known = kDialogHelp.find(dialog.title);
    if (known == kDialogHelp.end())
      return failed(step + ": F1 in the dialog [" + dialog.title + "] shows [" + help->title +
                    "]; the walk knows no help context of this dialog");
    std::string expected;
    for (unsigned context : known->second.contexts) {
      const std::string title = expectedHelpTitle(known->second.file, context);
      if (help->title == title) {
        expected.clear();
        break;
      }
      if (expected.find("[" + title + "]") == std::string::npos) expected += (expected.empty() ? "[" : " or [") + title + "]";
    }
    if (!expected.empty()) {
      // A progress dialog that ended by itself just before the key reached
      // it leaves F1 to the window under it, whose page then shows: the help
      // window is closed and F1 tried again in the next dialog of the title.
      bool open = false;
      for (const XWindow& w : owner ? x.windowsOf(owner) : windows()) open |= w.id == dialog.id && w.viewable;
      if (!open) {
        closeHelpWindow();
        if (!healthy(step)) return false;
        if (!helpWindow()) {
          helpTried.erase(dialog.title);
          helpsShown.pop_back();
          trace.push_back("  dialog [" + dialog.title + "]: ended before F1 reached it (F1 showed [" + help->title +
                          "])");
          return true;
        }
      }
      return failed(step + ": F1 in the dialog [" + dialog.title + "] shows [" + help->title + "], not its page " +
                    expected);
    }
    // Esc in the help window closes it.
    closeHelpWindow();
    if (!healthy(step)) return false;
    if (helpWindow())
      return failed(step + ": Esc does not close the help window of the dialog [" + dialog.title + "]; windows:" +
                    windowList() + "\n--- its output:\n" + tail(output(), 6000));
    for (const XWindow& w : owner ? x.windowsOf(owner) : windows())
      if (w.id == dialog.id) activate(w);
    return true;
  }

  // The interface check's window, a window of the named server's: F1 there
  // and in the Setup Interface dialog of its Settings menu shows their pages
  // in the program's help window. The dialog is closed again with Esc.
  bool serverWindowsHelp(const std::string& state) {
    const std::string step = state + ": the interface check's window";
    pid_t server = 0;
    for (int waited = 0; waited < ms(20000) && !server; waited += 100) {
      const auto pids = programsOf(dir, "ONL32NS");
      if (!pids.empty()) server = pids.front();
      else sleepMs(100);
    }
    if (!server) return failed(step + ": the named server does not run");
    auto serverWindow = [&](bool modal) -> std::optional<XWindow> {
      for (const XWindow& w : x.windowsOf(server))
        if (w.viewable && !w.popup && (modal ? w.modal : w.title == "Check Interface")) return w;
      return std::nullopt;
    };
    std::optional<XWindow> check;
    for (int waited = 0; waited < ms(20000) && !(check = serverWindow(false)); waited += 100) sleepMs(100);
    if (!check) return failed(step + " does not show");
    activate(*check);
    if (!helpShowsPage(step, *check, server)) return false;
    activate(*check);
    x.key("alt+s");
    sleepMs(300);
    x.key("i");
    std::optional<XWindow> setup;
    for (int waited = 0; waited < ms(10000) && !(setup = serverWindow(true)); waited += 100) sleepMs(100);
    if (!setup) return failed(step + ": Settings > Setup Interface shows no dialog");
    if (!helpShowsPage(step + ": Setup Interface", *setup, server)) return false;
    x.key("Escape");
    for (int waited = 0; waited < ms(5000) && serverWindow(true); waited += 100) sleepMs(100);
    if (serverWindow(true)) return failed(step + ": Esc does not close the dialog [" + setup->title + "]");
    trace.push_back("  the server's dialog [" + setup->title + "]: Esc");
    return healthy(step);
  }

  // The frame becomes the active window as the task bar makes it (a help
  // window left open, e.g. by Help > Context Help, may lie over any point of
  // the frame a click could take).
  void activateFrame() {
    if (x.activeWindow() == frame) return;
    for (const XWindow& w : windows())
      if (w.id == frame) activate(w);
  }

  // Esc to each modal dialog (and an open menu) until none is open; false
  // when one does not close (Esc, then the window manager's close).
  bool answerDialogs(const std::string& step) {
    for (int round = 0; round < 8; ++round) {
      const std::vector<XWindow> now = windows();
      const auto modals = std::count_if(now.begin(), now.end(), isModal);
      const XWindow* modal = find(now, isModal);
      if (!modal && !find(now, isMenu)) return healthy(step);
      if (modal) {
        // The script reads back the items while the dialog is open.
        awaitSync(ms(3000));
        if (round == 0 && !helpShowsPage(step, *modal)) return false;
        trace.push_back("  dialog [" + modal->title + "]: " + (round < 4 ? "Esc" : "the window manager's close"));
        x.key(round < 4 ? "Escape" : "alt+F4");
      } else {
        trace.push_back("  a menu stayed open: Esc");
        x.key("Escape");
      }
      // Closed once one window fewer is open.
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms(5000));
      while (std::chrono::steady_clock::now() < end && alive()) {
        const std::vector<XWindow> after = windows();
        if (modal ? std::count_if(after.begin(), after.end(), isModal) < modals : !find(after, isMenu)) break;
        sleepMs(40);
      }
      if (!healthy(step)) return false;
    }
    return failed(step + ": a dialog does not close with Esc or the window manager's close");
  }

  // The menu of the frame's menu bar (not a list of a dialog): a popup just
  // below the bar, with no dialog open.
  const XWindow* frameMenu(const std::vector<XWindow>& now) {
    if (find(now, isModal)) return nullptr;
    const XWindow* f = nullptr;
    for (const XWindow& w : now) if (w.id == frame) f = &w;
    for (const XWindow& w : now)
      if (w.popup && (!f || (w.y >= f->y && w.y < f->y + 80))) return &w;
    return nullptr;
  }

  // Chooses the item by keys: the menu's letter with Alt, Down to the item
  // (disabled items are passed over), Return.
  bool choose(const Item& it, const std::string& state) {
    const std::string step = state + ": " + it.path();
    trace.push_back(it.path());
    int index = 0;
    for (const Item& o : items) {
      if (o.path() == it.path()) break;
      if (o.menu == it.menu && o.enabled) ++index;
    }
    const std::string letter(1, char(std::tolower(static_cast<unsigned char>(it.menu[0]))));
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
      // A dialog that showed late (after the last item's look) is answered first.
      if (!answerDialogs(step)) return false;
      activateFrame();
      x.key("alt+" + letter);
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms(30000));
      while (std::chrono::steady_clock::now() < end && alive()) {
        const std::vector<XWindow> now = windows();
        if (find(now, isModal)) break;
        if ((opened = frameMenu(now) != nullptr)) break;
        sleepMs(40);
      }
      if (!healthy(step)) return false;
    }
    if (!opened) return failed(step + ": the menu " + it.menu + " did not open (Alt+" + letter + "): the program does not answer; windows:" +
                              windowList());
    for (int i = 0; i < index; ++i) x.key("Down");
    const std::size_t boxesBefore = logLines("box ").size();
    x.key("Return");
    // The menu closes once the program took the key; a dialog the item
    // opens shows after it (an item whose label ends in "..." opens one).
    awaitWindow(isMenu, false, ms(30000));
    const bool asks = it.label.size() > 3 && it.label.compare(it.label.size() - 3, 3, "...") == 0;
    awaitWindow(isModal, true, asks ? ms(10000) : ms(50));
    const bool exits = it.path() == "File>Exit";
    // Exit ends the program, unless it asked a question of its own (answered
    // Cancel): the wait ends with either.
    for (int waited = 0; exits && waited < ms(5000) && alive() && logLines("box ").size() == boxesBefore; waited += 20)
      sleepMs(20);
    if (!healthy(step, exits)) return false;
    return !alive() || answerDialogs(step);
  }

  // The next item: in the order of the menus, enabled, not chosen yet; the
  // last ones after all others.
  const Item* next(const std::set<std::string>& chosen) {
    auto isLast = [](const Item& i) { return std::find(kLast.begin(), kLast.end(), i.path()) != kLast.end(); };
    for (const Item& i : items)
      if (i.enabled && !chosen.count(i.path()) && !isLast(i)) return &i;
    for (const std::string& p : kLast)
      for (const Item& i : items)
        if (i.enabled && i.path() == p && !chosen.count(p)) return &i;
    return nullptr;
  }
};

void MenuWalk::walk(const WalkState& state) {
  if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/openbox", X_OK) != 0)
    GTEST_SKIP() << "needs Xvfb and openbox (Debian packages xvfb, openbox, x11-utils)";
  const std::string display = startXServer(std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24");
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  ASSERT_TRUE(startWindowManager(display)) << "openbox did not take the screen";
  ASSERT_TRUE(x.open(display)) << "no XTest on " << display;
  environment = {{"DISPLAY", display}, {"QT_QPA_PLATFORM", "xcb"}};
  // Under the address sanitizer freed memory is filled: what Qt (not
  // instrumented) reads of an object after its end then fails as it does
  // without the sanitizer, instead of reading the intact old bytes.
  const char* asan = std::getenv("ASAN_OPTIONS");
  environment.push_back({"ASAN_OPTIONS", std::string(asan ? asan : "") + ":max_free_fill_size=4096"});
  makeProgramDir();
  placeFolders();
  if (*state.zoom) zerlotest::setIniKey(dir / "OBEL.INI", "SYSTEM", "zoom", state.zoom);
  if (state.sample) {
    const fs::path project = base / "PROJECT" / "SAMPLE.MDL";
    fs::copy_file(ZERLO_SAMPLE_PROJECT, project, fs::copy_options::overwrite_existing);
    arguments = {project.string()};
  }
  const int deadline = 900000;
  zerlo = start(script(state), deadline);
  // The state is reached when the script reads the menus back.
  ASSERT_TRUE(awaitSync(ms(60000))) << "the state was not reached\n" << boxes() << output();
  ASSERT_FALSE(items.empty()) << boxes();
  if (*state.shows) {
    ASSERT_NE(boxes().find(std::string("state ") + state.shows), std::string::npos) << boxes();
  }
  for (const XWindow& w : windows())
    if (!w.popup && w.title.rfind("Zerlo", 0) == 0) frame = w.id;
  ASSERT_NE(frame, 0u) << "the frame's window is not on the screen";

  if (std::string(state.name) == "DialogOpen") serverWindowsHelp(state.name);

  std::set<std::string> chosen;
  while (const Item* it = next(chosen)) {
    if (!fault.empty()) break;
    const Item item = *it;
    chosen.insert(item.path());
    const std::size_t before = syncsSeen;
    if (!choose(item, state.name) || !alive()) break;
    // Without a dialog of its own, About shows one for a fresh read-back
    // (the help commands change nothing the menus show).
    if (syncsSeen == before && item.menu != "Help") {
      const auto about = std::find_if(items.begin(), items.end(), [](const Item& i) { return i.path() == kAbout; });
      if (about != items.end() && about->enabled) {
        const Item a = *about;
        trace.push_back("(read back)");
        if (!choose(a, state.name)) break;
      }
    }
  }
  // The program ends as a signal ends it, without questions.
  if (alive()) {
    kill(zerlo, SIGTERM);
    const int rc = finish(zerlo, 60000);
    if (rc != 0 && fault.empty()) fault = std::string(state.name) + ": the program's end gave " + std::to_string(rc);
  } else if (fault.empty() && endStatus > 0) {
    fault = std::string(state.name) + ": the program ended with wait status " + std::to_string(endStatus);
  }
  zerlo = 0;
  if (fault.empty()) {
    if (const std::string r = reportInOutput(); !r.empty()) fault = std::string(state.name) + " at the end: " + r;
  }
  std::string chosenList;
  for (const std::string& t : trace) chosenList += t + "\n";
  EXPECT_TRUE(fault.empty()) << fault << "\n--- chosen:\n" << chosenList;
  EXPECT_GE(chosen.size(), 5u) << chosenList << boxes();
  std::printf("[ walk ] %s: %zu items chosen\n", state.name, chosen.size());
  for (const std::string& h : helpsShown) std::printf("[ help ] %s: %s\n", state.name, h.c_str());
}

// One test a state: the states run side by side.
TEST_F(MenuWalk, NoProject) { walk(kStates[0]); }
TEST_F(MenuWalk, Editing) { walk(kStates[1]); }
TEST_F(MenuWalk, TwoSheets) { walk(kStates[2]); }
TEST_F(MenuWalk, SimulationRunning) { walk(kStates[3]); }
TEST_F(MenuWalk, Online) { walk(kStates[4]); }
TEST_F(MenuWalk, DialogOpen) { walk(kStates[5]); }
TEST_F(MenuWalk, EditingAtZoom06) { walk(kStates[6]); }
TEST_F(MenuWalk, SimulationAtZoom15) { walk(kStates[7]); }

} // namespace
