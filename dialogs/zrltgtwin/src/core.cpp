/*
 * Runs the client side of the interface servers and the compile and download steps. A process-wide
 * tool pointer, set by setTool, supplies the paths and settings; without it most calls answer 0 or
 * false. Server calls go through a short-lived client that sends keyword queries and commands, and
 * a command's 0 answer means failure. The shared State records the current server, the last owner
 * window and the mode flags. modeChangeWorker sets those flags step by step, and
 * resetInterfaceMode uses them to undo the same steps. The workers report through the status and
 * progress fields of a kit::WorkerState and clear busy as their last act.
 */
#include "core.h"

#include "platform/endpoint.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "srvclient/client.h"
#include "srvclient/launch.h"
#include "srvclient/protocol.h"
#include "texts.h"
#include "zcdwriter/refusal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

namespace tw {

namespace {
// Null until setTool is called; every function that reads it through tool() fails or returns early
// while it is null.
Tool* gTool = nullptr;
}

Tool* tool() { return gTool; }
void setTool(Tool* t) { gTool = t; }

// A function-local static, built on first use; of its members, only the project path is read and
// written under mu_.
State& state() {
  static State s;
  return s;
}

std::string State::projectPath() const {
  std::lock_guard<std::mutex> lk(mu_);
  return project_;
}

void State::setProjectPath(const char* p) {
  std::lock_guard<std::mutex> lk(mu_);
  project_ = p ? p : "";
}

// ---- files ----
std::string linuxPath(const std::string& path) {
  if (path.empty()) return {};
  // Library names (".DLL") go through the platform's name rule; other files keep their names.
  std::string n = plat::path::toUpper(plat::path::extension(path)) == "DLL" ? plat::lib::linuxName(path)
                                                                            : plat::path::normalize(path);
  // When resolveExisting finds no file, the normalized name is returned anyway, so callers still
  // get a usable path.
  std::string found = plat::path::resolveExisting(n);
  return found.empty() ? n : found;
}

// Only regular files count: a FIFO or device named by the settings or a
// project is refused at once instead of blocking the dialog or being read
// without end.
bool fileOpens(const std::string& path) {
  if (path.empty()) return false;
  const int fd = plat::path::openRegularFile(linuxPath(path));
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Answers 0 for an empty path, a file that is missing or not regular, a failed fstat or an empty
// file; downloadWorker treats any value <= 0 as no download file.
long long fileSize(const std::string& path) {
  if (path.empty()) return 0;
  const int fd = plat::path::openRegularFile(linuxPath(path));
  if (fd < 0) return 0;
  struct stat st {};
  const bool ok = ::fstat(fd, &st) == 0;
  ::close(fd);
  return ok && st.st_size > 0 ? static_cast<long long>(st.st_size) : 0;
}

// ---- server client ----
namespace {
// Wait::Short sets a 1 s busy probe, 3 s busy total and 4 s request timeout; Wait::Long keeps the
// defaults of srv::ClientTimeouts.
srv::Client clientFor(ZrlWindow server, Wait w) {
  srv::Client c(plat::ipc::nameOfId(server));
  srv::ClientTimeouts t;
  if (w == Wait::Short) {
    t.busyProbeMs = 1000;
    t.busyTotalMs = 3000;
    t.requestMs = 4000;
  }
  c.setTimeouts(t);
  return c;
}
} // namespace

std::optional<std::string> srvQuery(ZrlWindow server, const std::string& keyword, Wait w) {
  if (!server) return std::nullopt;
  srv::Client c = clientFor(server, w);
  if (!c.hasServer()) return std::nullopt;
  return c.query(keyword);
}

std::int64_t srvCommand(ZrlWindow server, const std::string& keyword, const std::string& value, Wait w) {
  if (!server) return 0;
  srv::Client c = clientFor(server, w);
  if (!c.hasServer()) return 0;
  return c.command(keyword, value);
}

// 0 means no answer. The answer is upper-cased before it is mapped, so a lower-case keyword reads
// the same.
int srvGetMode(ZrlWindow server) {
  auto a = srvQuery(server, "MODE");
  if (!a) return 0;
  return srv::modeOfKeyword(plat::path::toUpper(*a));
}

// A mode that has no keyword answers 0 without contacting the server.
std::int64_t srvSetMode(ZrlWindow server, int mode) {
  const char* kw = srv::keywordOfMode(mode);
  if (!kw) return 0;
  return srvCommand(server, "MODE", kw);
}

std::int64_t srvClose(ZrlWindow server) { return srvCommand(server, "CLOSE", ""); }

// Succeeds only when the server answered nonzero and the file at path then opens as a regular
// file.
std::int64_t srvIdent(ZrlWindow server, const std::string& path) {
  std::int64_t r = srvCommand(server, "IDENT", path);
  return (r != 0 && fileOpens(path)) ? r : 0;
}

// Example: path "/p/a.dlf", window 5 and message 1025 give "/p/a.dlf,5,1025". An ident adds ",NAME
// dd.mm.yy hh:mm:ss size AA", with the attribute as two hex digits. The name is read with strnlen
// because it may fill its array without a terminator.
std::string loadValue(const std::string& path, unsigned window, unsigned message, const LoadFileIdent* id) {
  char buf[128];
  std::string v = path;
  std::snprintf(buf, sizeof buf, ",%u,%u", window, message);
  v += buf;
  if (id) {
    std::string name(id->name, strnlen(id->name, sizeof id->name));
    std::snprintf(buf, sizeof buf, ",%s %02u.%02u.%02u %02u:%02u:%02u %u %02X", name.c_str(), unsigned(id->day),
                  unsigned(id->month), unsigned(id->year), unsigned(id->hour), unsigned(id->minute),
                  unsigned(id->second), unsigned(id->size), unsigned(id->attribute));
    v += buf;
  }
  return v;
}

std::int64_t srvLoad(ZrlWindow server, const std::string& path, unsigned window, unsigned message,
                     const LoadFileIdent* ident) {
  return srvCommand(server, "LOAD", loadValue(path, window, message, ident), Wait::Long);
}

std::int64_t srvLogin(ZrlWindow server, ZrlWindow client) {
  return srvCommand(server, "LOGIN", std::to_string(client));
}

std::int64_t srvLogout(ZrlWindow server, ZrlWindow client) {
  return srvCommand(server, "LOGOUT", std::to_string(client));
}

// Returns the id of the first live endpoint whose name matches without regard to case; 0 when none
// matches.
ZrlWindow endpointId(const std::string& name) {
  if (name.empty()) return 0;
  for (auto& [id, n] : plat::ipc::liveEndpoints())
    if (plat::path::sameIgnoringCase(n, name)) return id;
  return 0;
}

// The server's class, name and interface settings (which name the program
// folder it serves).
bool serverIdentity(int kind, std::string& cls, std::string& title, std::string& ini) {
  cls.clear();
  title.clear();
  ini.clear();
  Tool* t = tool();
  if (!t) return false;
  std::string prog;
  if (!t->serverPath(prog) || !t->interfaceIni(ini)) return false;
  cls = srv::serverClassFromPath(prog);
  t->serverName(title, kind == 0 ? 2 : 1);
  return !cls.empty() && !title.empty() && !ini.empty();
}

ZrlWindow srvFind(int kind) {
  std::string cls, title, ini;
  if (!serverIdentity(kind, cls, title, ini)) return 0;
  return endpointId(srv::find(cls, title, ini));
}

ZrlWindow srvFindOrStart(int kind) {
  std::string cls, title, ini;
  if (!serverIdentity(kind, cls, title, ini)) return 0;
  if (ZrlWindow w = endpointId(srv::find(cls, title, ini))) return w;
  std::string prog;
  Tool* t = tool();
  // t is non-null here because serverIdentity only succeeds with a tool. A running server is found
  // first, so a second copy is never started.
  if (!t->serverPath(prog) || prog.empty()) return 0;
  return endpointId(srv::findOrStart(prog, title, ini));
}

void srvShutdown(int kind) {
  std::string cls, title, ini;
  if (!serverIdentity(kind, cls, title, ini)) return;
  std::string ep = srv::find(cls, title, ini);
  if (!ep.empty()) srv::shutdown(ep);
}

int srvFileIdent(const std::string& path, LoadFileIdent& out) {
  out = LoadFileIdent{};
  if (path.empty()) return 0;
  std::string file = linuxPath(path);
  struct stat st{};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  // The file's short (8.3) name as the system's one alias rule gives it,
  // without anything from its first dot on: "my.project.mdl" is "MYPROJ~1".
  std::string name = plat::path::uniqueShortAlias(file);
  // The 8-character copy below is not terminated when the name fills the array.
  name = name.substr(0, name.find('.'));
  std::memcpy(out.name, name.data(), std::min(name.size(), sizeof out.name));
  std::tm tm{};
  time_t mt = st.st_mtime;
  localtime_r(&mt, &tm);
  out.day = uint8_t(tm.tm_mday);
  out.month = uint8_t(tm.tm_mon + 1);
  // Only the two-digit year fits the byte field. The size is cut to 32 bits, and the attribute is
  // always 0xFF.
  out.year = uint8_t(tm.tm_year % 100);
  out.hour = uint8_t(tm.tm_hour);
  out.minute = uint8_t(tm.tm_min);
  out.second = uint8_t(tm.tm_sec);
  out.size = uint32_t(st.st_size);
  out.attribute = 0xFF;
  return 1;
}

// ---- exports' logic ----
int loginByServer(int kind, ZrlWindow owner) {
  // The owner is recorded even when no server is found, because resetInterfaceMode and
  // modeChangeWorker log in and out with it later.
  state().lastOwner = owner;
  ZrlWindow w = srvFindOrStart(kind);
  if (!w) return 0;
  state().currentServer = w;
  return int(srvLogin(w, owner));
}

int logoutByServer(int kind, ZrlWindow owner) {
  state().lastOwner = owner;
  ZrlWindow w = srvFind(kind);
  // With no server running there is nothing to log out, and that counts as success.
  if (!w) return 1;
  state().currentServer = w;
  return int(srvLogout(w, owner));
}

int testIFConnection(ZrlWindow server) {
  if (!server) return 0;
  int before = srvGetMode(server);
  // The previous mode can be restored only when it was read; a 0 from srvGetMode leaves the server
  // in mode 9.
  if (srvSetMode(server, 9) == 0) return 0;
  if (before) srvSetMode(server, before);
  return 1;
}

int getDFF(ZrlWindow server) {
  std::string path;
  Tool* t = tool();
  if (!server || !t || !t->ddf(path) || path.empty()) return 0;
  // The old file is deleted first, so the file check in srvIdent passes only for a file written
  // anew.
  plat::path::removeFile(linuxPath(path));
  return int(srvIdent(server, path));
}

bool interfaceDiagnose(ZrlWindow owner) {
  ZrlWindow w = srvFind(0);
  // The diagnosis server is started and logged in only when it is not already running.
  if (!w) {
    w = srvFindOrStart(0);
    if (w) srvLogin(w, owner);
  }
  if (!w) return false;
  srvSetMode(w, 7);
  return true;
}

bool interfaceTerminal() {
  ZrlWindow w = srvFind(0);
  if (!w) return false;
  srvSetMode(w, 11);
  return true;
}

// Undoes the steps of modeChangeWorker that its flags record: it logs the owner out of the loader,
// shuts the loader down, points currentServer back at the online server and returns that server to
// mode 9. The flags are then cleared, so a second call does nothing beyond the search.
void resetInterfaceMode() {
  State& s = state();
  int flags = s.modeFlags;
  ZrlWindow cur = s.currentServer;
  if (flags & kFlagLoggedIn) {
    ZrlWindow from = cur ? cur : srvFind(1);
    if (from) srvLogout(from, s.lastOwner);
  }
  if (flags & kFlagLoader) srvShutdown(1);
  ZrlWindow online = srvFind(0);
  s.currentServer = online;
  if ((flags & kFlagAkxi) && online) srvSetMode(online, 9);
  s.modeFlags = 0;
}

// ---- workers ----
namespace {

// A target program text that holds refusal lines (blocks whose target text
// could not be made, zcdwriter/refusal.h) is not compiled: the refusals go
// into the error file as the code generator writes its errors, each with
// its line, and count as errors. True when there were any.
bool refuseText(const std::string& zcd, const std::string& errorFile, ZrlCompileResult* result) {
  std::string text;
  // An unreadable program text, or one with no refusals, returns false, and the compile goes
  // ahead.
  if (!plat::path::readFile(linuxPath(zcd), text)) return false;
  const std::vector<zcd::Refusal> refusals = zcd::zcd_Refusals(text);
  if (refusals.empty()) return false;
  std::string report = "Processing " + zcd + "\n";
  for (const zcd::Refusal& r : refusals) report += "Error in line " + std::to_string(r.line) + " : " + r.text + "\n";
  report += std::to_string(refusals.size()) + " error(s), 0 warning(s). (Help: Press F1)\n";
  // When the error file cannot be opened, the report is lost, but the text still counts as
  // refused.
  if (std::FILE* f = plat::path::fopenWorkFile(linuxPath(errorFile), O_WRONLY | O_TRUNC, "w")) {
    std::fputs(report.c_str(), f);
    std::fclose(f);
  }
  if (result) {
    *result = ZrlCompileResult{};
    result->errors = std::uint32_t(refusals.size());
  }
  return true;
}

} // namespace

void compileWorker(kit::WorkerState& st, ZrlCompileResult* result) {
  st.status = kCompileStart;
  st.progress = 5;
  Tool* t = tool();
  int inst = state().instance;
  std::string dll, zcd, map, ddf, dlf, err;
  // The && chain stops at the first missing or unopenable path. Each later step runs only when
  // paths is still true.
  bool paths = t && t->transDll(dll) && fileOpens(dll) && t->projectZcd(zcd, inst) && fileOpens(zcd) &&
               t->map(map, inst) && t->ddf(ddf) && fileOpens(ddf) && t->dlf(dlf, inst);
  // The old download and error files are removed before compiling, so outputs from an earlier run
  // cannot be taken for this run's.
  if (paths) plat::path::removeFile(linuxPath(dlf));
  paths = paths && t->projectError(err, inst);
  if (paths) plat::path::removeFile(linuxPath(err));
  if (paths && refuseText(zcd, err, result)) {
    st.status = kCompileFailed;
    paths = false;
  }
  if (paths) {
    st.status = kCompilerLoad;
    plat::lib::Handle h = plat::lib::load(dll);
    using LinkFn = int (*)(int, char**, ZrlCompileResult*);
    auto link = h ? plat::lib::symbolAs<LinkFn>(h, "link_advmain") : nullptr;
    if (link) {
      // Failed is set before the call, so only a nonzero answer from link_advmain turns the status
      // into 0 with progress 100. A library or symbol that cannot be loaded leaves kCompilerLoad.
      st.status = kCompileFailed;
      st.progress = 10;
      if (result) *result = ZrlCompileResult{};
      // args owns the strings for the whole call; argv takes their mutable buffers and ends with a
      // null entry, as a main-style entry expects.
      std::string args[6] = {dll, zcd, map, ddf, dlf, err};
      char* argv[7];
      for (int i = 0; i < 6; ++i) argv[i] = args[i].data();
      argv[6] = nullptr;
      if (link(6, argv, result) != 0) {
        st.status = 0;
        st.progress = 100;
      }
    }
    if (h) plat::lib::unload(h);
  }
  // busy is cleared last, so a watcher that sees it at 0 also sees the final status.
  st.busy = 0;
}

void downloadWorker(kit::WorkerState& st, ZrlWindow progressWindow) {
  // Each status is set before its check, so an early return leaves the reason in status.
  st.status = kNoDownloadFile;
  Tool* t = tool();
  std::string dlf;
  if (!t || !t->dlf(dlf, state().instance) || fileSize(dlf) <= 0) {
    st.busy = 0;
    return;
  }
  st.status = kNoConnection;
  ZrlWindow server = state().currentServer;
  if (!server || srvGetMode(server) == 0) {
    st.busy = 0;
    return;
  }
  LoadFileIdent ident{};
  bool haveIdent = false;
  std::string project = state().projectPath();
  if (!project.empty()) haveIdent = srvFileIdent(project, ident) == 1;
  st.status = kDownloadFailed;
  if (srvLoad(server, dlf, progressWindow, 1025, haveIdent ? &ident : nullptr) != 0) st.status = 0;
  st.busy = 0;
}

// Progress climbs 25, 50, 75, 100 as the steps succeed: mode 8 on the online server, the loader
// found or started, the login, then the file from getDFF. Each success adds a flag, and any
// failure calls resetInterfaceMode to undo what the flags record.
void modeChangeWorker(kit::WorkerState& st) {
  State& s = state();
  ZrlWindow cur = s.currentServer;
  s.modeFlags = 0;
  st.status = kNoConnection;
  st.progress = 0;
  bool ok = false;
  if (cur && srvSetMode(cur, 8) != 0) {
    st.progress = 25;
    s.modeFlags |= kFlagAkxi;
    st.status = kLoaderStart;
    if (ZrlWindow loader = srvFindOrStart(1)) {
      s.modeFlags |= kFlagLoader;
      s.currentServer = loader;
      st.progress = 50;
      st.status = kLoaderStart;
      if (srvLogin(loader, s.lastOwner) != 0) {
        st.progress = 75;
        s.modeFlags |= kFlagLoggedIn;
        st.status = kNoConnection;
        if (getDFF(loader) != 0) {
          st.progress = 100;
          st.status = 0;
          ok = true;
        }
      }
    }
  }
  if (!ok) resetInterfaceMode();
  st.busy = 0;
}

// ---- interface settings ----
std::vector<PortEntry> portList(const std::string& noPortName) {
  std::vector<PortEntry> v;
  Tool* t = tool();
  for (int n = 1; t && n < 1000; ++n) {
    InterfacePort p{};
    if (!t->port(n, p)) break;
    PortEntry e;
    e.number = n;
    e.name = p.name ? p.name : "";
    e.driver = p.driver ? p.driver : "";
    e.maxIf = p.maxifnum;
    e.flags = p.flags;
    t->freePort(p);
    v.push_back(std::move(e));
  }
  PortEntry none;
  none.name = noPortName;
  v.push_back(none);
  return v;
}

// Returns whether the port, interface count or cycle time changed. A negative maxIf is read as 0.
// The upper cycle limit is applied after the floor of 10, so a limit below 10 wins.
bool clampOnOpen(InterfaceSettings& s, const PortEntry* e) {
  InterfaceSettings before = s;
  s.port = e ? unsigned(e->number) : 0u;
  unsigned maxIf = e ? unsigned(std::max(e->maxIf, 0)) : 0u;
  if (s.ifacenum > maxIf) s.ifacenum = maxIf;
  if (s.cycletime < 10) s.cycletime = 10;
  unsigned lim = cycleLimit(e ? e->maxIf : 0);
  if (s.cycletime > lim) s.cycletime = lim;
  return before.port != s.port || before.ifacenum != s.ifacenum || before.cycletime != s.cycletime;
}

// The checks run in order: port, interface count, then cycle text. Leading blanks are skipped, but
// any later non-digit, a trailing blank too, gives kCycleRange. Examples: "" gives kCycleRange,
// "5" gives kCycleLow, and "99999999999" sets tooBig and gives kCycleHigh. A default Verdict means
// accepted.
Verdict validate(const PortEntry* e, int chosen, const std::string& text, bool minVis, InterfaceSettings& out) {
  out = InterfaceSettings{};
  Verdict v;
  if (!e) return {kSelectPort, {}, 1002};
  out.port = unsigned(e->number);
  if (e->maxIf == 0) {
    out.ifacenum = 0;
  } else {
    if (chosen <= 0) return {kOneInterface, {}, 1003};
    if (chosen > e->maxIf) return {kTooManyInterfaces, {unsigned(e->maxIf)}, 1003};
    out.ifacenum = unsigned(chosen);
  }
  unsigned lim = cycleLimit(e->maxIf);
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i == text.size()) return {kCycleRange, {10, lim}, 1004};
  unsigned long long n = 0;
  bool tooBig = false;
  for (std::size_t j = i; j < text.size(); ++j) {
    if (text[j] < '0' || text[j] > '9') return {kCycleRange, {10, lim}, 1004};
    // Digits stop being added once the value passes 32 bits, so a long string cannot overflow n.
    if (n <= 0xFFFFFFFFull) n = n * 10 + unsigned(text[j] - '0');
    if (n > 0xFFFFFFFFull) tooBig = true;
  }
  if (!tooBig && n <= 9) return {kCycleLow, {10}, 1004};
  if (tooBig || n > lim) return {kCycleHigh, {lim}, 1004};
  out.cycletime = unsigned(n);
  if (minVis) out.flags |= KXIF_MINVIS;
  return v;
}

unsigned applySettings(const InterfaceSettings& s, int applyMode) {
  Tool* t = tool();
  if (!t) return kNoConnection;
  // A store that fails is told (the dialog stays open), and the online
  // server hears of no change that was not stored.
  if (applyMode == 0) return t->writeSettings(s) ? 0u : unsigned(kSettingsNotStored);
  // A running loader blocks any change, and so does an online server in mode 1 or 6. Mode 10 is
  // sent only after the settings were stored.
  if (srvFind(1)) return kWhileDownloading;
  if (ZrlWindow online = srvFind(0)) {
    int mode = srvGetMode(online);
    if (mode == 1 || mode == 6) return kWhileRunning;
    if (!t->writeSettings(s)) return kSettingsNotStored;
    srvSetMode(online, 10);
    return 0;
  }
  return t->writeSettings(s) ? 0u : unsigned(kSettingsNotStored);
}

// Example: dir "/opt/drv" and driver "serial.drv" give "/opt/drv/SERIALRES.DLL". A dot at position
// 0 is kept, and only the file name is upper-cased.
std::string driverResourcePath(const std::string& dir, const std::string& driver) {
  if (dir.empty() || driver.empty()) return {};
  std::string base = driver;
  auto dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  const std::string name = plat::path::toUpper(base + "RES.DLL");
  char last = dir.back();
  return dir + ((last == '/' || last == '\\') ? "" : "/") + name;
}

} // namespace tw
