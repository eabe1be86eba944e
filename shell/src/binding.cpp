// The binding tables, loaders and wrappers.
#include "shell/binding.h"
#include "shell/insertbox.h"
#include "shell/prompts.h"
#include "obeltool/mstrbuf.h"
#include "platform/library.h"
#include "platform/paths.h"
#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string_view>
#include <type_traits>

namespace shell {
namespace {

// Each table lists its library's entry names in the same order as the index enums below, so fns[i]
// always belongs to the name at position i.
#define SHELL_NAME_TEXT(ret, name, params, args, unbound) #name,
const std::vector<std::string> kObelToolNames = {SHELL_OBELTOOL_NAMES(SHELL_NAME_TEXT)};
const std::vector<std::string> kStockWinNames = {SHELL_STOCKWIN_NAMES(SHELL_NAME_TEXT)};
const std::vector<std::string> kStockBarNames = {SHELL_STOCKBAR_NAMES(SHELL_NAME_TEXT)};
const std::vector<std::string> kZrlTgtWinNames = {SHELL_ZRLTGTWIN_NAMES(SHELL_NAME_TEXT)};
const std::vector<std::string> kObelCtrlNames = {SHELL_OBELCTRL_NAMES(SHELL_NAME_TEXT)};
const std::vector<std::string> kPageFrameNames = {SHELL_PAGEFRAME_NAMES(SHELL_NAME_TEXT)};
const std::vector<std::string> kMenuExtraNames = {SHELL_MENUEXTRA_NAMES(SHELL_NAME_TEXT)};
#undef SHELL_NAME_TEXT

// Index of each name within its table.
#define SHELL_NAME_INDEX(ret, name, params, args, unbound) idx_##name,
// idx_<name> is a name's position in its own list. All these enums are unscoped and share one
// namespace, so a name placed in two lists would not compile.
enum ObelToolIndex { SHELL_OBELTOOL_NAMES(SHELL_NAME_INDEX) };
enum StockWinIndex { SHELL_STOCKWIN_NAMES(SHELL_NAME_INDEX) };
enum StockBarIndex { SHELL_STOCKBAR_NAMES(SHELL_NAME_INDEX) };
enum ZrlTgtWinIndex { SHELL_ZRLTGTWIN_NAMES(SHELL_NAME_INDEX) };
enum ObelCtrlIndex { SHELL_OBELCTRL_NAMES(SHELL_NAME_INDEX) };
enum PageFrameIndex { SHELL_PAGEFRAME_NAMES(SHELL_NAME_INDEX) };
enum MenuExtraIndex { SHELL_MENUEXTRA_NAMES(SHELL_NAME_INDEX) };
#undef SHELL_NAME_INDEX

// The binding state of one library. `library` is the label used in the log. `names` is null for
// the language resources, which are bound by handle only. `fns` runs parallel to `names`. `bound`
// is set before the after-binding step runs and cleared again by any failure.
struct Table {
  const char* library;
  const std::vector<std::string>* names;
  plat::lib::Handle handle = nullptr;
  std::vector<void*> fns;
  bool bound = false;
};

// Indexed by std::size_t(Lib), so the entries must stay in Lib's order. The language entry has no
// names, so its fns stays empty.
std::array<Table, std::size_t(Lib::Count)> g_tables = {{
    {"ObelTool", &kObelToolNames, nullptr, {}, false},   {"stockwin", &kStockWinNames, nullptr, {}, false},
    {"bars and menus", &kStockBarNames, nullptr, {}, false}, {"zrltgtwin", &kZrlTgtWinNames, nullptr, {}, false},
    {"ObelCtrl", &kObelCtrlNames, nullptr, {}, false},   {"page frame", &kPageFrameNames, nullptr, {}, false},
    {"language resources", nullptr, nullptr, {}, false}, {"menu extras", &kMenuExtraNames, nullptr, {}, false},
}};

// A directory given through setProgramDir; when none is set, programDir() falls back to the
// platform's directory of the running program.
std::string g_programDir;
bool g_programDirSet = false;
// The instance the ForInst path wrappers pass on. It starts at 1 until setInstanceNumber changes
// it.
int g_instance = 1;
// Set when ObelTool binds and reset to 0 when it unloads. bind_LoadLanguage and the help path
// lookup use it.
int g_language = 0;
ObelScreenSizeFn g_screen = nullptr;
const void* g_serviceTable = nullptr;
std::vector<BindLogEntry> g_log;
// Cached strings owned by the ObelTool table.
std::string g_binPath, g_helpPath;
// The cached paths count as known only once a lookup gave a non-empty text, so a failed lookup is
// tried again on the next call.
bool g_haveBin = false, g_haveHelp = false;
// The project name copied into the page frame records; pf_SetProjectPath keeps it to at most 19
// characters.
std::string g_pfProject;


// There is no range check: lib must lie below Lib::Count.
Table& table(Lib lib) { return g_tables[std::size_t(lib)]; }

// Gives null both for an unbound library and for an optional name that was not found. The wrappers
// treat either case as unbound.
void* entryOf(Lib lib, std::size_t index) {
  const Table& t = g_tables[std::size_t(lib)];
  return t.bound && index < t.fns.size() ? t.fns[index] : nullptr;
}

// The log only grows until clearBindLog empties it.
void logResult(Lib lib, const std::string& file, bool bound, const std::string& reason) {
  g_log.push_back({table(lib).library, file, bound, reason});
}

// After the library is unloaded, fns is refilled with one null per name. bindLibrary relies on
// this sizing when it stores entries by index.
void release(Lib lib) {
  Table& t = table(lib);
  if (t.handle) plat::lib::unload(t.handle);
  t.handle = nullptr;
  t.fns.assign(t.names ? t.names->size() : 0, nullptr);
  t.bound = false;
}

std::string textOf(MStrBuf& b) {
  std::string s = msb::ToString(&b);
  return s;
}

// Fetches a path through a bound ObelTool getter and releases the record.
std::string pathFrom(int (*getter)(MStrBuf*)) {
  MStrBuf b{nullptr, 0, 0};
  // A failing getter and an empty path both give the empty string, so callers see no difference
  // between them.
  if (!getter(&b)) {
    bind_DeleteMStrBuf(&b);
    return {};
  }
  std::string s = textOf(b);
  bind_DeleteMStrBuf(&b);
  return s;
}

// Appends '/' unless the text already ends in either separator. For example "C:\obel" becomes
// "C:\obel/", while an empty text stays empty.
std::string withSlash(std::string s) {
  if (!s.empty() && s.back() != '/' && s.back() != '\\') s += '/';
  return s;
}

// The common binding steps: load, version, names, after-binding step.
// `optional` looks up each name on its own and never fails on a missing one.
int bindLibrary(Lib lib, const std::string& file, const char* versionName, double minimum,
                const std::function<std::string()>& after, bool optional = false) {
  // The order is: an already bound library returns 1 without reloading or logging; then load,
  // version check, entry lookup, and finally `after`, whose non-empty answer counts as a failure
  // reason. Every failure releases the library, logs the reason and returns 0.
  Table& t = table(lib);
  if (t.bound) return 1;
  // Sizes fns to the names before the lookup loop writes into it by index.
  release(lib);
  auto fail = [&](const std::string& reason) {
    release(lib);
    logResult(lib, file, false, reason);
    return 0;
  };
  if (file.empty()) return fail("no path");
  t.handle = plat::lib::load(file);
  if (!t.handle) return fail("cannot be loaded: " + plat::lib::lastError());
  if (versionName) {
    auto version = plat::lib::symbolAs<double (*)()>(t.handle, versionName);
    if (!version) return fail(std::string("no ") + versionName);
    // The 1e-9 margin keeps a reported 1.002 from failing a minimum of 1.002 over floating-point
    // rounding.
    double v = version();
    // Versions are compared to the third decimal the libraries give.
    if (v + 1e-9 < minimum) return fail("version " + std::to_string(v) + " below " + std::to_string(minimum));
  }
  if (t.names) {
    for (std::size_t i = 0; i < t.names->size(); ++i) {
      void* f = plat::lib::symbol(t.handle, (*t.names)[i].c_str());
      // With `optional` set, a missing name stays null in fns; only the wrappers and pf_IsBound
      // then see it as unbound.
      if (!f && !optional) return fail("missing " + (*t.names)[i]);
      t.fns[i] = f;
    }
  }
  // Set before `after` runs so that wrapper calls made inside it reach this library, because
  // entryOf checks `bound`.
  t.bound = true;
  if (after) {
    std::string reason = after();
    if (!reason.empty()) return fail(reason);
  }
  logResult(lib, file, true, "");
  return 1;
}

} // namespace

void setProgramDir(const std::string& dir) {
  g_programDir = dir;
  // Passing an empty directory clears the override.
  g_programDirSet = !dir.empty();
}
std::string programDir() { return g_programDirSet ? g_programDir : plat::path::programDir(); }
void setInstanceNumber(int n) { g_instance = n; }
int instanceNumber() { return g_instance; }
void setScreenSizeProvider(ObelScreenSizeFn fn) { g_screen = fn; }
void setServiceFunctionTable(const void* t) { g_serviceTable = t; }

bool isBound(Lib lib) { return table(lib).bound; }
// Searches the names one by one. It returns null for an unbound library, an unknown name, or an
// optional entry that was not found.
void* boundEntry(Lib lib, const char* name) {
  const Table& t = table(lib);
  if (!t.bound || !t.names) return nullptr;
  auto it = std::find(t.names->begin(), t.names->end(), name);
  return it == t.names->end() ? nullptr : t.fns[std::size_t(it - t.names->begin())];
}
// Gives a copy of the name list; the language resources give an empty list.
std::vector<std::string> boundNames(Lib lib) { return table(lib).names ? *table(lib).names : std::vector<std::string>{}; }
int boundLanguage() { return g_language; }
const std::vector<BindLogEntry>& bindLog() { return g_log; }
void clearBindLog() { g_log.clear(); }

// ---- loaders ----

// ObelTool and ObelCtrl lie beside the program file; without a program
// directory the relative name is used.
static std::string besideProgram(const char* file) {
  // With no directory known, the name is used relative to the working directory, for example
  // "./OBELTOOL.DLL".
  std::string dir = programDir();
  return dir.empty() ? std::string("./") + file : plat::path::join(dir, file);
}

int bind_LoadObelTool() {
  std::string file = besideProgram("OBELTOOL.DLL");
  // There is no isBound check here; bindLibrary itself returns 1 when ObelTool is already bound.
  return bindLibrary(Lib::ObelTool, file, "GetDLLVersion", 0.05, [&]() -> std::string {
    // The running program's directory is found from a null module; a
    // directory given as text (tests, other program directories) goes by
    // string, since SetBINPath takes only addresses inside loaded modules.
    if (g_programDirSet) {
      auto byString = plat::lib::symbolAs<int (*)(const char*)>(table(Lib::ObelTool).handle,
                                                                  "SetBINPathByString");
      const std::string dir = programDir();
      // A settings library without the by-string entry takes the text itself.
      const int ok = byString ? byString(plat::path::join(dir, "OBEL.INI").c_str())
                              : bind_SetBINPath(static_cast<const void*>(dir.c_str()));
      // Only an answer of exactly 1 counts as success.
      if (ok != 1) return "SetBINPath failed";
    } else if (bind_SetBINPath(nullptr) != 1) {
      return "SetBINPath failed";
    }
    // A language of 0 is replaced by 2, both here and in the library, so later language and help
    // lookups always get a non-zero number.
    g_language = bind_GetObelLanguage();
    if (g_language == 0) {
      g_language = 2;
      bind_SetObelLanguage(2);
    }
    // Forwarded only when the library exports the entry and a provider is already set. A provider
    // set after loading does not reach a library that is already loaded.
    auto screen = plat::lib::symbolAs<int (*)(ObelScreenSizeFn)>(table(Lib::ObelTool).handle, "SetScreenSizeProvider");
    if (screen && g_screen) screen(g_screen);
    return {};
  });
}

// Clearing the caches and the language makes a later rebind fetch them again from the new library.
void bind_UnloadObelTool() {
  if (!isBound(Lib::ObelTool)) return;
  release(Lib::ObelTool);
  g_binPath.clear();
  g_helpPath.clear();
  g_haveBin = g_haveHelp = false;
  g_language = 0;
}

int bind_LoadStockWin() {
  if (isBound(Lib::StockWin)) return 1;
  // The path comes through the ObelTool getter, so ObelTool should be bound first. An empty path
  // fails and is logged as "no path".
  std::string file = bind_PathText(bind_GetPathToStockWinDLL);
  return bindLibrary(Lib::StockWin, file, "SW00_GetDLLVersion", 1.0, []() -> std::string {
    // The shell's block-picture and drop services unless the program installed its own.
    bind_SW13_SetObelServiceFctns(g_serviceTable ? g_serviceTable : &svc_Table());
    return {};
  });
}
void bind_UnloadStockWin() { release(Lib::StockWin); }

int bind_LoadStockBar() {
  if (isBound(Lib::StockBar)) return 1;
  std::string file = bind_PathText(bind_GetPathToStockBarDLL);
  return bindLibrary(Lib::StockBar, file, "SB00_GetDLLVersion", 1.002, []() -> std::string {
    // Hands the stored status bar and tool bar flags to the library right after it binds.
    bind_SB00_SetStartFlags(bind_GetStatusBarStatus(), bind_GetToolBarStatus());
    return {};
  });
}
void bind_UnloadStockBar() {
  if (!isBound(Lib::StockBar)) return;
  std::int32_t status = 0, tool = 0;
  // The flags are read back before release, while the SB00 wrapper can still reach the library.
  bind_SB00_GetStartFlags(&status, &tool);
  bind_SetStatusBarStatus(status);
  bind_SetToolBarStatus(tool);
  release(Lib::StockBar);
}

int bind_LoadZrlTgtWin(int instance) {
  if (isBound(Lib::ZrlTgtWin)) return 1;
  std::string file = bind_PathText(bind_GetPathToZrlTgtWinDLL);
  // Uses the instance passed in as an argument, not g_instance.
  return bindLibrary(Lib::ZrlTgtWin, file, "ZRTA00_GetDLLVersion", 1.0, [instance]() -> std::string {
    bind_ZRTA00_SetInstanceNumber(instance);
    return {};
  });
}
void bind_UnloadZrlTgtWin() { release(Lib::ZrlTgtWin); }

int bind_LoadObelCtrl() {
  // There is no version check here. An InitObelCtrl answer of 0 unloads the library again.
  return bindLibrary(Lib::ObelCtrl, besideProgram("OBELCTRL.DLL"), nullptr, 0, []() -> std::string {
    return bind_InitObelCtrl() ? std::string() : std::string("InitObelCtrl answered 0");
  });
}
void bind_UnloadObelCtrl() { release(Lib::ObelCtrl); }

int bind_LoadPageFrame() {
  if (isBound(Lib::PageFrame)) return 1;
  // Beside OBEL.INI: its path cut after the last separator.
  std::string ini = bind_PathText(bind_GetPathToObelIni);
  // ':' counts as a separator too. For example "C:\OBEL\OBEL.INI" gives "C:\OBEL\OFRAME.DLL", and
  // "C:OBEL.INI" gives "C:OFRAME.DLL". An INI name with no separator gives the relative
  // "OFRAME.DLL".
  std::size_t cut = ini.find_last_of("/\\:");
  std::string dir = cut == std::string::npos ? std::string() : ini.substr(0, cut + 1);
  std::string file = ini.empty() ? std::string() : dir + "OFRAME.DLL";
  // Bound as optional, so missing frame entries do not fail the binding.
  int r = bindLibrary(Lib::PageFrame, file, nullptr, 0, nullptr, true);
  // A successful bind clears the project name, so pf_SetProjectPath has to come after it.
  if (r) g_pfProject.clear();
  // Runs whether or not the binding succeeded.
  ws_ApplySheetDrawing();   // a bound frame takes the grid's place
  return r;
}
void bind_UnloadPageFrame() {
  release(Lib::PageFrame);
  ws_ApplySheetDrawing();
}

int bind_LoadLanguage() {
  Table& t = table(Lib::Language);
  if (t.bound) return 1;
  MStrBuf b{nullptr, 0, 0};
  std::string dir;
  // The folder depends on g_language, which is only set once ObelTool has bound.
  if (bind_GetObelLanguagePath(&b, g_language)) dir = textOf(b);
  bind_DeleteMStrBuf(&b);
  if (dir.empty()) {
    // This failure is logged without touching the table, since nothing was loaded.
    logResult(Lib::Language, "", false, "the language has no folder");
    return 0;
  }
  // The library has no name list; success only requires that it exports LoadResString.
  const int r = bindLibrary(Lib::Language, withSlash(dir) + "ZEZODAR.DLL", nullptr, 0, []() -> std::string {
    // Its strings come through the dialog kit's resource operation.
    return plat::lib::symbol(table(Lib::Language).handle, "LoadResString") ? std::string()
                                                                           : std::string("no LoadResString");
  });
  ws_ApplySheetDrawing();   // the sheets' tiled text is one of its strings
  return r;
}
void bind_UnloadLanguage() {
  release(Lib::Language);
  ws_ApplySheetDrawing();
}

int bind_LoadMenuExtra() {
  if (isBound(Lib::MenuExtra)) return 1;
  return bindLibrary(Lib::MenuExtra, bind_PathText(bind_GetPathToOMeExtraDLL), "OMEX00_GetDLLVersion", 1.0, nullptr);
}
void bind_UnloadMenuExtra() { release(Lib::MenuExtra); }

// The target window has nothing to bind, so loading always reports success.
int bind_LoadTargetWindow(int) { return 1; }
void bind_UnloadTargetWindow() {}

// Libraries are released before ObelTool, whose getters supply their paths; ObelTool goes last.
void bind_UnloadAll() {
  bind_UnloadMenuExtra();
  bind_UnloadPageFrame();
  bind_UnloadObelCtrl();
  bind_UnloadLanguage();
  bind_UnloadZrlTgtWin();
  bind_UnloadStockBar();
  bind_UnloadStockWin();
  bind_UnloadObelTool();
}

// ---- generated wrappers ----
// A bound name's call, or its unbound answer: for an operation that states
// no result, whether the call reached a library.
template <class Ret> struct BoundCall {
  // For an operation of type Unstated, the result only tells whether a library was reached.
  // Otherwise an unbound call gives null for pointer answers and the cast `unbound` value for all
  // other answers.
  template <class U, class F> static typename ResultOf<Ret>::Answer run(bool bound, U unbound, F call) {
    using Answer = typename ResultOf<Ret>::Answer;
    if constexpr (std::is_same_v<Ret, Unstated>) {
      if (!bound) return Reached(false);
      call();
      return Reached(true);
    } else {
      if (!bound) {
        // Handles and records unbound are null.
        if constexpr (std::is_pointer_v<Answer>) return nullptr;
        else return static_cast<Answer>(unbound);
      }
      return call();
    }
  }
};

// Each wrapper looks up its entry on every call, so unloading a library turns its wrappers into
// unbound answers right away. IsKXIFActive always answers 0 and never calls the library.
#define SHELL_DEFINE_WRAPPER(lib, ret, name, params, args, unbound)                        \
  typename ResultOf<ret>::Answer bind_##name params {                                      \
    using Answer_ = typename ResultOf<ret>::Answer;                                         \
    if constexpr (std::string_view(#name) == "IsKXIFActive") return Answer_(0);             \
    auto bound_fn_ = reinterpret_cast<typename ResultOf<ret>::Export(*) params>(entryOf(lib, idx_##name)); \
    return BoundCall<ret>::run(bound_fn_ != nullptr, unbound, [&] { return bound_fn_ args; }); \
  }
// There is no page frame form: those entries are called through frameCall below.
#define SHELL_W_OBELTOOL(ret, name, params, args, unbound) SHELL_DEFINE_WRAPPER(Lib::ObelTool, ret, name, params, args, unbound)
#define SHELL_W_STOCKWIN(ret, name, params, args, unbound) SHELL_DEFINE_WRAPPER(Lib::StockWin, ret, name, params, args, unbound)
#define SHELL_W_STOCKBAR(ret, name, params, args, unbound) SHELL_DEFINE_WRAPPER(Lib::StockBar, ret, name, params, args, unbound)
#define SHELL_W_ZRLTGTWIN(ret, name, params, args, unbound) SHELL_DEFINE_WRAPPER(Lib::ZrlTgtWin, ret, name, params, args, unbound)
#define SHELL_W_OBELCTRL(ret, name, params, args, unbound) SHELL_DEFINE_WRAPPER(Lib::ObelCtrl, ret, name, params, args, unbound)
#define SHELL_W_MENUEXTRA(ret, name, params, args, unbound) SHELL_DEFINE_WRAPPER(Lib::MenuExtra, ret, name, params, args, unbound)
// Each listed name expands here into one bind_<name> definition.
SHELL_OBELTOOL_NAMES(SHELL_W_OBELTOOL)
SHELL_STOCKWIN_NAMES(SHELL_W_STOCKWIN)
SHELL_STOCKBAR_NAMES(SHELL_W_STOCKBAR)
SHELL_ZRLTGTWIN_NAMES(SHELL_W_ZRLTGTWIN)
SHELL_OBELCTRL_NAMES(SHELL_W_OBELCTRL)
SHELL_MENUEXTRA_NAMES(SHELL_W_MENUEXTRA)

// ---- special wrappers ----
int bind_GetPathToProjectZCDForInst(MStrBuf* b) { return bind_GetPathToProjectZCDForInst(b, g_instance); }
// Like the one above, these one-argument forms pass g_instance as it stands at the moment of the
// call.
int bind_GetPathToProjectErrorForInst(MStrBuf* b) { return bind_GetPathToProjectErrorForInst(b, g_instance); }
int bind_GetPathToDDFForInst(MStrBuf* b) { return bind_GetPathToDDFForInst(b, g_instance); }
int bind_GetPathToDLFForInst(MStrBuf* b) { return bind_GetPathToDLFForInst(b, g_instance); }
int bind_GetPathToMAPForInst(MStrBuf* b) { return bind_GetPathToMAPForInst(b, g_instance); }

std::string bind_PathText(int (*getter)(MStrBuf*)) { return pathFrom(getter); }

// Copies at most size-1 bytes and always terminates the text. For example "C:/obel/" into a buffer
// of size 5 gives "C:/o". A null buffer or a size below 1 gives 0.
static int copyOut(const std::string& s, char* buffer, int size) {
  if (!buffer || size < 1) return 0;
  std::size_t n = std::min<std::size_t>(s.size(), std::size_t(size - 1));
  std::memcpy(buffer, s.data(), n);
  buffer[n] = 0;
  return 1;
}

// The BIN path is fetched once and given a trailing slash. It is refetched only while no path has
// been found.
int bind_GetBINPathToBuffer(char* buffer, int size) {
  if (!g_haveBin && isBound(Lib::ObelTool)) {
    g_binPath = pathFrom(bind_GetBINPath);
    if (!g_binPath.empty()) g_binPath = withSlash(g_binPath);
    g_haveBin = !g_binPath.empty();
  }
  return copyOut(g_binPath, buffer, size);
}

// The slash is added only when there is room for it. With size 8, "C:/abc" (6 chars) becomes
// "C:/abc/"; a 7-character path stays as it is, and longer paths are cut to 7. An empty path
// leaves the buffer empty and answers 0.
static int pathToBuffer(int (*getter)(MStrBuf*), char* buffer, int size) {
  if (!buffer || size < 1) return 0;
  buffer[0] = 0;
  std::string s = pathFrom(getter);
  if (s.empty()) return 0;
  if (s.size() > std::size_t(size - 1)) s.resize(std::size_t(size - 1));
  else if (s.size() < std::size_t(size - 1)) s = withSlash(s);
  return copyOut(s, buffer, size);
}
int bind_GetPROJECTPathToBuffer(char* buffer, int size) { return pathToBuffer(bind_GetPROJECTPath, buffer, size); }
int bind_GetTEMPPathToBuffer(char* buffer, int size) { return pathToBuffer(bind_GetTEMPPath, buffer, size); }

// Gives null until a help path has been found; once found, the same cached text is returned.
const char* bind_GetPathToLanguageHelpFile() {
  if (!g_haveHelp && isBound(Lib::ObelTool)) {
    MStrBuf b{nullptr, 0, 0};
    if (bind_GetPathToLanguageHelpFile(&b, g_language)) g_helpPath = textOf(b);
    bind_DeleteMStrBuf(&b);
    g_haveHelp = !g_helpPath.empty();
  }
  return g_haveHelp ? g_helpPath.c_str() : nullptr;
}

// ---- page frame ----
void pf_SetProjectPath(const std::string& projectPath) {
  // Keeps the last path component, cuts it to 19 characters so it fits a 20-byte field with its
  // terminator, then drops trailing blanks. For example "/p/My Long Project Name.zcd" gives "My
  // Long Project Nam".
  std::size_t cut = projectPath.find_last_of("/\\");
  std::string name = cut == std::string::npos ? projectPath : projectPath.substr(cut + 1);
  if (name.size() > 19) name.resize(19);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\n')) name.pop_back();
  g_pfProject = name;
}
std::string pf_ProjectName() { return g_pfProject; }
// The frame binding is optional, so a bound table is tested through its paint entry.
bool pf_IsBound() { return entryOf(Lib::PageFrame, idx_of00_PaintFrame) != nullptr; }

// Fills the record's name field, then calls the entry. A missing entry answers 0, the same as a
// library answer of 0. With a record size of 40 and the name at 24, room is 16, so at most 15
// characters are copied before the zero terminator. A record size of 0 writes no name.
static int frameCall(std::size_t index, void* record, std::size_t recordSize, std::size_t nameAt) {
  auto f = reinterpret_cast<int (*)(void*)>(entryOf(Lib::PageFrame, index));
  if (!f) return 0;
  // The name field runs to the end of the record or 20 bytes, whichever is less.
  if (record && recordSize > nameAt) {
    std::size_t room = std::min<std::size_t>(20, recordSize - nameAt);
    char* field = static_cast<char*>(record) + nameAt;
    std::memset(field, 0, room);
    std::memcpy(field, g_pfProject.data(), std::min(g_pfProject.size(), room - 1));
  }
  return f(record);
}
// Paint records carry the name at byte 24 and click records at byte 32; the other three calls
// write no name.
int bind_of00_PaintFrame(void* record, std::size_t recordSize) { return frameCall(idx_of00_PaintFrame, record, recordSize, 24); }
int bind_of00_ClickFrame(void* record, std::size_t recordSize) { return frameCall(idx_of00_ClickFrame, record, recordSize, 32); }
int bind_of00_LoadFrameInfo(void* record) { return frameCall(idx_of00_LoadFrameInfo, record, 0, 0); }
int bind_of00_SaveFrameInfo(void* record) { return frameCall(idx_of00_SaveFrameInfo, record, 0, 0); }
int bind_of00_IsInFrame(void* record) { return frameCall(idx_of00_IsInFrame, record, 0, 0); }

// The language library's module (for resources).
void* languageModule() { return table(Lib::Language).bound ? table(Lib::Language).handle : nullptr; }

} // namespace shell
