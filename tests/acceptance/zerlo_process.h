#pragma once
// The main program as a process for tests: Zerlo runs offscreen in a program
// directory of its own (a copy of the program beside links to the libraries
// of build/bin), driven by a UI script, bounded by a deadline; its box log
// and output are read back, and processes it left are ended.
// Deadlines grow by ZERLO_TEST_TIME_FACTOR (the sanitizer builds are slower).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zerlotest {

namespace fs = std::filesystem;

inline std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The factor deadlines are stretched by (at least 1).
inline int timeFactor() {
  const char* f = std::getenv("ZERLO_TEST_TIME_FACTOR");
  const int n = f ? std::atoi(f) : 1;
  return n > 0 ? n : 1;
}

// A word of a UI script, quoted (paths with blanks and other letters).
inline std::string scriptWord(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The UI-script steps of a user who opens a project through File > Open
// Project... and its file selector.
inline std::string openByFileSelector(const fs::path& project) {
  return "menu \"File>Open Project...\"\ndialog *\nfill \"File name\" " + scriptWord(project.string()) +
         "\npress Open\nwait 200\n";
}

// The UI-script step that waits until the sheet in front offers the
// simulation's switch (the simulation sheet is open).
inline const std::string kSheetOffersSimulation =
    "until menustate Simulation shows \"state Simulation>Simulation ein e\"\n";

// The UI-script steps that open the simulation sheet and switch the
// simulation on, each once the Simulation menu shows that the one before
// took effect (the switch then reads "Simulation aus").
inline const std::string kSimulationOn =
    "menu \"View>Simulation Sheet\"\n" + kSheetOffersSimulation +
    "menu \"Simulation>Simulation ein\"\nuntil menustate Simulation shows \"state Simulation>Simulation aus e\"\n";

// After Start (compile, download, go online): waits until the program is
// online, Target > Online Mode checked.
inline const std::string kOnline = "until menustate Target shows \"state Target>Online Mode e c\"\n";

// Before a check of what a running sheet shows (a picture): the simulation
// display has drawn it again since the steps before.
inline const std::string kDisplayDrawn = "until display changes\n";

class ZerloProcess : public ::testing::Test {
protected:
  fs::path base, dir, runtime;
  pid_t xserver = 0, windowManager = 0;
  std::vector<std::pair<std::string, std::string>> environment;  // set in Zerlo's process
  std::vector<std::string> arguments;                             // Zerlo's command line

  void SetUp() override {
    char tmpl[] = "/tmp/zapp_procXXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    base = tmpl;
    runtime = base / "run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  }

  void TearDown() override {
    // The window manager first, then the X server it runs on.
    for (pid_t p : {windowManager, xserver}) {
      if (p <= 0) continue;
      kill(p, SIGTERM);
      int status = 0;
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      while (waitpid(p, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (waitpid(p, &status, WNOHANG) == 0) {
        kill(p, SIGKILL);
        waitpid(p, &status, 0);
      }
    }
    endProgramsOf(base);
    fs::remove_all(base);
  }

  // The running processes started from a file below dir (zombies are gone
  // for this purpose) whose program file name is name ("" any).
  static std::vector<pid_t> programsOf(const fs::path& dir, const std::string& name = "") {
    const std::string prefix = dir.string() + "/";
    std::vector<pid_t> pids;
    for (const auto& e : fs::directory_iterator("/proc")) {
      const std::string id = e.path().filename().string();
      if (id.find_first_not_of("0123456789") != std::string::npos) continue;
      std::string cmd = readAll(e.path() / "cmdline");
      if (cmd.rfind(prefix, 0) != 0) continue;
      const std::string prog = cmd.substr(0, cmd.find('\0'));
      if (!name.empty() && fs::path(prog).filename() != name) continue;
      const std::string stat = readAll(e.path() / "stat");
      const auto close = stat.rfind(')');
      if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') continue;
      pids.push_back(pid_t(std::stoi(id)));
    }
    return pids;
  }
  // Waits (bounded) until no program of that name runs below dir.
  static bool noneLeft(const fs::path& dir, const std::string& name, int ms = 8000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms * timeFactor());
    while (!programsOf(dir, name).empty()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

  // Ends every process started from a file below dir (Zerlo's message window
  // program outlives it by design): SIGTERM, then SIGKILL after a deadline.
  static void endProgramsOf(const fs::path& dir) {
    for (pid_t p : programsOf(dir)) kill(p, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!programsOf(dir).empty() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (pid_t p : programsOf(dir)) kill(p, SIGKILL);
  }

  // Starts a real X server (Xvfb) with one screen of that size ("1280x900x24");
  // its display (":N"), or "" when it cannot start. Ended by TearDown.
  std::string startXServer(const std::string& screen) {
    const char* xvfb = "/usr/bin/Xvfb";
    if (access(xvfb, X_OK) != 0) return "";
    int fds[2];
    if (pipe(fds) != 0) return "";
    xserver = fork();
    if (xserver == 0) {
      close(fds[0]);
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
      }
      const std::string fd = std::to_string(fds[1]);
      execl(xvfb, xvfb, "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The server writes its display number once it accepts clients.
    std::string display;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    while (std::chrono::steady_clock::now() < end && display.find('\n') == std::string::npos) {
      char buf[16];
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n > 0) display.append(buf, std::size_t(n));
      else if (n == 0) break;
      else std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    close(fds[0]);
    if (display.find('\n') == std::string::npos) return "";
    return ":" + display.substr(0, display.find('\n'));
  }
  // Starts the window manager openbox on the display; false when it is not
  // installed or did not take the screen. Ended by TearDown.
  bool startWindowManager(const std::string& display) {
    // One that ends at once (seen now and then while many start side by
    // side) is started again.
    for (int attempt = 0; attempt < 3; ++attempt)
      if (startWindowManagerOnce(display)) return true;
    return false;
  }
  bool startWindowManagerOnce(const std::string& display) {
    const char* openbox = "/usr/bin/openbox";
    if (access(openbox, X_OK) != 0) return false;
    windowManager = fork();
    if (windowManager == 0) {
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
      }
      setenv("DISPLAY", display.c_str(), 1);
      setenv("HOME", base.c_str(), 1);
      execl(openbox, openbox, "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    // A window mapped before the window manager manages the screen would go
    // without a frame: wait until it announces itself on the root window
    // (xprop, of x11-utils), bounded.
    const std::string ask = "DISPLAY=" + display + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20 * timeFactor());
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(windowManager, &status, WNOHANG) == windowManager) {
        windowManager = 0;
        return false;
      }
      std::string answer;
      if (FILE* f = popen(ask.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, f)) answer += buf;
        pclose(f);
      }
      if (answer.find("window id") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Not there in time: ended, so that another may start.
    kill(windowManager, SIGKILL);
    int status = 0;
    waitpid(windowManager, &status, 0);
    windowManager = 0;
    return false;
  }

  // A program directory: Zerlo and its settings copied, every other file of
  // build/bin hard-linked (copied across file systems), except those named.
  // No symbolic links: a library that finds its own directory must find this
  // one. pad makes the directory's path that long.
  static void place(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_hard_link(from, to, ec);
    if (ec) fs::copy_file(from, to);
  }
  void makeProgramDir(std::set<std::string> without = {}, std::size_t length = 0) {
    dir = base / "bin";
    if (length > dir.string().size()) dir = base / std::string(length - base.string().size() - 1, 'p');
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(ZERLO_BIN_DIR)) {
      const std::string name = e.path().filename().string();
      if (without.count(name) || name == "PROJECT" || name.ends_with(".lock")) continue;
      if (name == "Zerlo" || name == "OBEL.INI" || name.ends_with(".INI")) {
        fs::copy_file(e.path(), dir / name);
      } else if (e.is_directory()) {
        // A folder is made anew with its files ("FOLDER/file" excludes one);
        // its sub-folders are copied whole.
        fs::create_directories(dir / name);
        for (const auto& f : fs::directory_iterator(e.path())) {
          const std::string file = f.path().filename().string();
          if (without.count(name + "/" + file)) continue;
          if (f.is_regular_file()) place(f.path(), dir / name / file);
          else if (f.is_directory()) fs::copy(f.path(), dir / name / file, fs::copy_options::recursive);
        }
      } else if (e.is_regular_file()) {
        place(e.path(), dir / name);
      }
    }
  }

  // The folders beside the program directory that its settings name, with
  // the block libraries in LIB.
  void placeFolders() {
    for (const char* d : {"LIB", "TEMP", "PROJECT"}) fs::create_directories(base / d);
    for (const auto& f : fs::directory_iterator(ZERLO_LIB_DIR))
      if (f.is_regular_file()) fs::copy_file(f.path(), base / "LIB" / f.path().filename());
  }

  // The flow project of all blocks of the standard block library (START,
  // OUTPUT, INPUT, EDGE, WAIT, ..., END), with the block libraries in LIB
  // beside the program folder as installed, and no TEMP folder; its path.
  fs::path placeFlowProject() {
    fs::create_directories(base / "LIB");
    for (const char* lib : {"EXTERNAL.MCO", "ZRLFB02.MCO"})
      fs::copy_file(fs::path(ZERLO_BIN_DIR) / ".." / "LIB" / lib, base / "LIB" / lib);
    const fs::path project = base / "DEMOALL.MDL";
    fs::copy_file(std::string(ZERLO_TEST_DATA) + "/blocklib/demoall.mdl", project);
    return project;
  }

  // Runs Zerlo with the script; the exit code, -1 after the deadline, -2
  // when it died by a signal.
  int run(const std::string& script, int deadlineMs = 30000) { return finish(start(script, deadlineMs), deadlineMs); }

  // Starts Zerlo with the script and the arguments; its process id.
  pid_t start(const std::string& script, int deadlineMs = 30000) {
    deadlineMs *= timeFactor();
    const fs::path scriptFile = base / "script.txt";
    std::ofstream(scriptFile) << "log " << scriptWord((base / "boxes.log").string()) << "\ndeadline " << deadlineMs - 5000
                              << "\n" << script;
    // Everything the child needs is made before the fork: the test process
    // has threads of its own (endpoints, readers) that may hold the memory
    // allocator's lock at the fork, and a child that allocates before exec
    // then waits for ever. Between fork and exec the child only calls what
    // is safe there (open, dup2, close, execve).
    std::vector<std::pair<std::string, std::string>> set = {
        {"QT_QPA_PLATFORM", "offscreen"}, {"ZERLO_UI_SCRIPT", scriptFile.string()}, {"ZERLO_RUNTIME_DIR", runtime.string()}};
    for (const auto& [name, value] : environment) set.emplace_back(name, value);
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      if (std::none_of(set.begin(), set.end(), [&](const auto& kv) { return kv.first == name; })) envText.push_back(entry);
    }
    // Later settings of one name win, as setenv in this order gave.
    for (std::size_t i = 0; i < set.size(); ++i) {
      bool later = false;
      for (std::size_t j = i + 1; j < set.size(); ++j) later |= set[j].first == set[i].first;
      if (!later) envText.push_back(set[i].first + "=" + set[i].second);
    }
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string prog = (dir / "Zerlo").string();
    std::vector<char*> argv{const_cast<char*>(prog.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string outPath = (base / "output.txt").string();
    const pid_t pid = fork();
    if (pid == 0) {
      // Output to a file: a child that outlives Zerlo must not hold the
      // test's pipes.
      const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
        close(out);
      }
      const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (in >= 0) {
        dup2(in, 0);
        close(in);
      }
      execve(prog.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    return pid;
  }
  // Waits for Zerlo to end: its exit code, -2 when a signal ended it, or -1
  // after the deadline (it is killed then).
  static int finish(pid_t pid, int deadlineMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs * timeFactor());
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  std::string boxes() { return readAll(base / "boxes.log"); }
  // Waits (bounded, 50 s scaled by the time factor) until the log holds the
  // text, e.g. a "note ---x" line that a running script has reached.
  // A hold in a script: the note "---NAME", then the program waits until the
  // test, which checked the files at that note, lets it go on (release).
  std::string hold(const std::string& name) {
    return "note ---" + name + "\nuntil file " + scriptWord((base / ("go-" + name)).string()) +
           " shows \"file exists\"\n";
  }
  void release(const std::string& name) { std::ofstream(base / ("go-" + name)).put('\n'); }
  bool awaitLog(const std::string& text) {
    for (int i = 0; i < 1000 * timeFactor(); ++i) {
      if (boxes().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // The log's lines that start with the prefix.
  std::vector<std::string> logLines(const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(boxes());
    for (std::string l; std::getline(in, l);)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  std::string output() { return readAll(base / "output.txt"); }
  // `mdltool dump` of a project (the block libraries of LIB put beside it
  // first, as the dump reads them there).
  std::string mdltoolDump(const fs::path& project) {
    for (const auto& f : fs::directory_iterator(base / "LIB"))
      fs::copy_file(f.path(), project.parent_path() / f.path().filename(), fs::copy_options::overwrite_existing);
    const fs::path out = base / "dump.txt";
    const std::string cmd = std::string("'") + ZERLO_BIN_DIR + "/mdltool' dump '" + project.string() + "' > '" +
                            out.string() + "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << readAll(out);
    return readAll(out);
  }
};

} // namespace zerlotest
