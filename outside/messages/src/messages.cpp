// The message window program's logic.
#include "messages/messages.h"
#include "obeltool/msgwnd_protocol.h"
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

namespace messages {

View::~View() = default;

const char* usage() {
  return "usage: MESSAGES [--headless | --window] [--log FILE] [--endpoint NAME] [--owner PID]\n";
}

// Arguments are read left to right, so a repeated option keeps its last value, and each unknown
// argument overwrites `error`. An option given as the last argument has no value and falls to the
// unknown branch: "MESSAGES --log" gives "unknown argument: --log". The command line wins over the
// environment, and the environment wins over the default endpoint.
Options parseArgs(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--headless") o.headless = true;
    else if (a == "--window") o.window = true;
    else if (a == "--log" && i + 1 < argc) o.logFile = argv[++i];
    else if (a == "--endpoint" && i + 1 < argc) o.endpoint = argv[++i];
    else if (a == "--owner" && i + 1 < argc) o.owner = std::atol(argv[++i]);
    else if (a == "--help" || a == "-h") o.help = true;
    else o.error = "unknown argument: " + a;
  }
  if (o.headless && o.window) o.error = "--headless and --window exclude each other";
  if (o.logFile.empty())
    if (const char* e = std::getenv(kLogEnv); e && *e) o.logFile = e;
  if (o.endpoint.empty()) o.endpoint = msgwnd::endpoint();
  if (o.owner == 0)
    if (const char* e = std::getenv(kOwnerEnv); e && *e) o.owner = std::atol(e);
  // A negative pid becomes 0, which OwnerWatch treats as "no owner" because it only takes a pid
  // above 0.
  if (o.owner < 0) o.owner = 0;
  return o;
}

namespace {
// The state letter and start time of a process from /proc/<pid>/stat; false
// when there is no such process.
bool processStat(long pid, char& state, unsigned long long& start) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!in || !std::getline(in, line)) return false;
  // The name in parentheses may hold blanks: fields are counted after it.
  const auto close = line.rfind(')');
  // The state letter sits two characters after the last ')', past the blank. rfind is used because
  // the name itself may contain ')'.
  if (close == std::string::npos || close + 2 >= line.size()) return false;
  state = line[close + 2];
  // Each pass moves just past the next blank. The 19 passes for fields 3..21 leave `at` on the
  // first character of field 22.
  std::size_t at = close + 2;
  // Field 22 (start time) is the 20th after the state (field 3).
  for (int field = 3; field < 22; ++field) {
    at = line.find(' ', at);
    if (at == std::string::npos) return false;
    ++at;
  }
  start = std::strtoull(line.c_str() + at, nullptr, 10);
  return true;
}
} // namespace

OwnerWatch::OwnerWatch(long pid) {
  char state = 0;
  // The pid is only watched when the process exists and is not a zombie. Its start time is kept so
  // that a later process reusing the pid is not mistaken for the owner.
  if (pid > 0 && processStat(pid, state, start_) && state != 'Z') pid_ = pid;
}

bool OwnerWatch::alive() const {
  if (pid_ <= 0) return true;
  char state = 0;
  unsigned long long start = 0;
  // With no owner this is always true. Otherwise the owner counts as gone once it is missing, has
  // become a zombie, or its pid now belongs to a process with a different start time.
  return processStat(pid_, state, start) && state != 'Z' && start == start_;
}

bool displayAvailable() {
  const char* qpa = std::getenv("QT_QPA_PLATFORM");
  // The names are matched as prefixes, so a value such as "offscreen:..." also counts as having no
  // display.
  if (qpa && (std::strncmp(qpa, "offscreen", 9) == 0 || std::strncmp(qpa, "minimal", 7) == 0)) return false;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// Reopening closes the previous file first. An empty path means no log and still returns true,
// after which write does nothing.
bool EventLog::open(const std::string& path) {
  std::lock_guard<std::mutex> l(mu_);
  if (f_) std::fclose(f_);
  f_ = nullptr;
  if (path.empty()) return true;
  // Only a regular file is a log: a FIFO, device or socket at the name is
  // refused at once (the open never waits for a reader).
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    // The caller's message can then report EINVAL through errno, not a successful open.
    errno = EINVAL;
    return false;
  }
  // O_NONBLOCK was needed only for the open itself. It is cleared so that later writes to the
  // regular file behave normally.
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  f_ = ::fdopen(fd, "a");
  if (!f_) ::close(fd);
  return f_ != nullptr;
}

EventLog::~EventLog() {
  if (f_) std::fclose(f_);
}

// Line breaks inside the event become blanks, so each event is exactly one line: "LINE a\nb" is
// logged as "LINE a b". The flush after every line lets another process read the log immediately.
void EventLog::write(const std::string& event) {
  std::lock_guard<std::mutex> l(mu_);
  if (!f_) return;
  std::string line = event;
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), f_);
  std::fflush(f_);
}

// At most maxBytes are read, and a longer file is cut there, possibly in the middle of a line. A
// final newline does not add an empty line, "\r\n" endings lose the '\r', and an empty file gives
// true with no lines.
bool readFileLines(const std::string& path, std::vector<std::string>& lines, std::size_t maxBytes,
                   std::size_t maxLines) {
  lines.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string data;
  data.resize(maxBytes);
  in.read(data.data(), static_cast<std::streamsize>(maxBytes));
  data.resize(static_cast<std::size_t>(in.gcount()));
  std::size_t i = 0;
  while (i < data.size() && lines.size() < maxLines) {
    std::size_t j = data.find('\n', i);
    if (j == std::string::npos) j = data.size();
    std::string l = data.substr(i, j - i);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(std::move(l));
    i = j + 1;
  }
  return true;
}

void Handler::event(const std::string& e) {
  if (log_) log_->write(e);
}

// Every message is logged before the view sees it, and a null view only logs. The result is 1 when
// handled and 0 for an unknown message or an unreadable file.
plat::ipc::Answer Handler::handle(const plat::ipc::Message& m) {
  plat::ipc::Answer a;
  switch (m.msg) {
  case msgwnd::kIdentify:
    a.result = 1;
    a.text = msgwnd::kIdentity;
    break;
  case msgwnd::kAppendLine:
    event("LINE " + m.text);
    if (view_) view_->appendLine(m.text);
    a.result = 1;
    break;
  case msgwnd::kAppendFile: {
    std::vector<std::string> lines;
    if (m.text.empty() || !readFileLines(m.text, lines)) {
      event("FILE " + m.text + " UNREADABLE");
      a.result = 0;
      break;
    }
    event("FILE " + m.text);
    for (const auto& l : lines) {
      event("FILELINE " + l);
      if (view_) view_->appendLine(l);
    }
    a.result = 1;
    break;
  }
  case msgwnd::kEmpty:
    event("EMPTY");
    if (view_) view_->clear();
    a.result = 1;
    break;
  case msgwnd::kShowProgBar:
    event(std::string("PROGBAR SHOW ") + (m.wParam ? "1" : "0"));
    if (view_) view_->showProgress(m.wParam != 0);
    a.result = 1;
    break;
  case msgwnd::kInitProgBar:
    event("PROGBAR INIT " + std::to_string(m.wParam) + " " + std::to_string(m.lParam));
    if (view_) view_->initProgress(m.wParam, m.lParam);
    a.result = 1;
    break;
  case msgwnd::kSetProgBar:
    event("PROGBAR POS " + std::to_string(m.wParam));
    if (view_) view_->setProgress(m.wParam);
    a.result = 1;
    break;
  case msgwnd::kClose:
    event("CLOSE");
    if (view_) view_->closeRequested();
    a.result = 1;
    break;
  default:
    a.result = 0;
    break;
  }
  return a;
}

namespace {
class HeadlessView : public View {
public:
  // The flag is atomic because closeRequested runs on the endpoint's thread while runHeadless
  // polls it on its own thread.
  std::atomic<bool> closed{false};
  void appendLine(const std::string&) override {}
  void clear() override {}
  void showProgress(bool) override {}
  void initProgress(std::int64_t, std::int64_t) override {}
  void setProgress(std::int64_t) override {}
  void closeRequested() override { closed = true; }
};
} // namespace

int runHeadless(const Options& o) {
  // SIGINT and SIGTERM end the program in order; they are taken here, not by
  // the endpoint's thread (created below with the mask inherited).
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  // The mask must be set before the endpoint is created so that its thread inherits it. The
  // signals then arrive only through sigtimedwait below.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  EventLog log;
  if (!log.open(o.logFile)) {
    std::fprintf(stderr, "MESSAGES: cannot open the log file %s\n", o.logFile.c_str());
    return 1;
  }
  HeadlessView view;
  Handler handler(&view, &log);
  auto ep = plat::ipc::Endpoint::create(o.endpoint, [&](const plat::ipc::Message& m) { return handler.handle(m); });
  if (!ep) {
    std::fprintf(stderr, "MESSAGES: a message window is already running\n");
    return 1;
  }
  const OwnerWatch owner(o.owner);
  // sigtimedwait returns -1 after each 100 ms wait, so the loop rechecks the close request and the
  // owner about ten times a second.
  timespec tick{0, 100 * 1000 * 1000};
  while (!view.closed && owner.alive()) {
    int s = sigtimedwait(&set, nullptr, &tick);
    if (s == SIGINT || s == SIGTERM) break;
  }
  // The endpoint is closed before handler, view and log go out of scope, because its callback uses
  // all three.
  ep->close();
  return 0;
}

} // namespace messages
