// Opening, loading and saving project files with the file selector, the
// library search, the post-load checks, the load messages and the backup.
#include "internal.h"
#include "modelfiles/compiled.h"
#include "modelfiles/messages.h"
#include "modelfiles/project.h"

#include "model/document.h"
#include "model/editing.h"
#include "model/instances.h"
#include "model/memory.h"
#include "model/services.h"
#include "platform/paths.h"
#include "platform/uisink.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace modelfiles {

using namespace model;
using namespace detail;

namespace {

constexpr std::size_t kMaxFileBytes = std::size_t(1) << 30;
// A save hands its bytes to the file in pieces of this size, small enough to
// stay in the processor's cache between encoding and writing.
constexpr std::size_t kSaveChunk = std::size_t(256) << 10;
// The disk is asked to start writing after about this many bytes.
constexpr std::size_t kSaveStart = std::size_t(1) << 20;

// Restores release mode 1 of the memory manager on every path.
struct ReleaseModeGuard {
  ReleaseModeGuard() { mm_SetReleaseMode(0); }
  ~ReleaseModeGuard() { mm_SetReleaseMode(1); }
};

struct WaitCursor {
  WaitCursor() { fileServices().waitCursor(true); }
  ~WaitCursor() { fileServices().waitCursor(false); }
};

// What the document held before a load, to take back what the load added.
struct Snapshot {
  bool hadModule = false;
  ProjectModule* lastModule = nullptr;
  std::vector<std::pair<ProjectModule*, LogicRecord*>> lastLogic;   // per module: last logic (or null)
  std::vector<std::pair<LogicRecord*, bool>> hadGates;
  std::vector<std::pair<ProjectModule*, GateTypeRecord*>> lastType;
  int loadedRows = 0;
};

Snapshot takeSnapshot(DocumentRecord& d) {
  Snapshot s;
  s.hadModule = d.FirstModule != nullptr;
  s.lastModule = d.LastModule;
  for (ProjectModule* m = d.FirstModule; m; m = m->Next) {
    LogicRecord* last = nullptr;
    for (LogicRecord* l = firstLogicOf(m); l; l = l->Next) {
      last = l;
      s.hadGates.emplace_back(l, l->FirstGate != nullptr);
    }
    s.lastLogic.emplace_back(m, last);
    GateTypeRecord* lt = nullptr;
    for (GateTypeRecord* t = firstTypeOf(m); t; t = t->Next) lt = t;
    s.lastType.emplace_back(m, lt);
  }
  s.loadedRows = LoadedModuleTable.count;
  return s;
}

void resetLevels(DocumentRecord& d) {
  for (auto& l : d.LevelLogics) l = nullptr;
  for (auto& i : d.LevelInstances) i = nullptr;
  d.SimLogic = nullptr;
  d.SimInstances = nullptr;
}

void freeAllModules(DocumentRecord& d) {
  ProjectModule* m = d.FirstModule;
  d.FirstModule = d.LastModule = nullptr;
  while (m) {
    ProjectModule* next = m->Next;
    freeModule(m);
    m = next;
  }
  d.FirstLogic = d.LastLogic = nullptr;
}

// Takes back everything a failed load added to a document that had modules.
void rollBack(DocumentRecord& d, const Snapshot& s) {
  // Modules appended by the load.
  ProjectModule* extra = s.lastModule ? s.lastModule->Next : d.FirstModule;
  if (s.lastModule) s.lastModule->Next = nullptr; else d.FirstModule = nullptr;
  d.LastModule = s.lastModule;
  while (extra) {
    ProjectModule* next = extra->Next;
    freeModule(extra);
    extra = next;
  }
  // Logics and types appended to modules that were there; placeholders that
  // were filled become placeholders again.
  for (auto& [m, last] : s.lastLogic) {
    LogicRecord* tail = last ? last->Next : firstLogicOf(m);
    if (!isCompiled(m)) {
      if (last) last->Next = nullptr; else m->List = nullptr;
      while (tail) {
        LogicRecord* next = tail->Next;
        freeLogic(tail);
        tail = next;
      }
    }
  }
  for (auto& [m, last] : s.lastType) {
    if (!isCompiled(m)) continue;
    GateTypeRecord* tail = last ? last->Next : firstTypeOf(m);
    if (last) last->Next = nullptr; else m->List = nullptr;
    while (tail) {
      GateTypeRecord* next = tail->Next;
      freeType(tail);
      tail = next;
    }
  }
  for (auto& [l, had] : s.hadGates) {
    if (had) continue;
    inst_FreeList(l->FirstInstance);
    while (GateRecord* g = l->FirstGate) {
      l->FirstGate = g->Next;
      freeGate(g);
    }
  }
  LoadedModuleTable.count = s.loadedRows;
  LoadedModuleTable.rows[s.loadedRows].valid = 0;
  for (ProjectModule* m = d.FirstModule; m; m = m->Next) {
    for (LogicRecord* l = firstLogicOf(m); l; l = l->Next) l->LinkId = 0;
    for (GateTypeRecord* t = firstTypeOf(m); t; t = t->Next) t->LinkId = 0;
  }
  d.FirstLogic = firstLogicOf(d.FirstModule);
  d.LastLogic = d.FirstLogic;
  while (d.LastLogic && d.LastLogic->Next) d.LastLogic = d.LastLogic->Next;
}

std::string upper(std::string s) { return plat::path::toUpper(s); }

std::string fileNameOf(const std::string& path) { return plat::path::baseName(plat::path::normalize(path)); }

// A library module's name must fit its 12-byte field (8.3); longer names are
// refused, never cut.
bool libraryNameFits(const std::string& path, bool compiled) {
  const std::string name = fileNameOf(path);
  const std::string ext = plat::path::extension(name);
  const std::string base = name.substr(0, name.size() - (ext.empty() ? 0 : ext.size() + 1));
  if (compiled ? base.size() <= 8 : name.size() <= 12) return true;
  plat::ui::messageBox("The library file name \"" + name +
                           "\" is longer than 8 characters and its extension; it cannot be used as a library.",
                       "Zerlo", plat::ui::MB_OK | plat::ui::MB_ICONHAND);
  return false;
}

// The name of a compiled module up to its first blank, point or zero.
std::string compiledBaseName(const char* name) {
  std::string s;
  for (int i = 0; i < 8 && name[i] && name[i] != ' ' && name[i] != '.'; ++i) s += name[i];
  return s;
}

bool alreadyLoaded(DocumentRecord& d, const std::string& path) {
  const std::string file = upper(fileNameOf(path));
  for (ProjectModule* m = d.FirstModule; m; m = m->Next) {
    std::string n = upper(fieldText(m->Name, 12));
    if (n.empty()) continue;
    if (plat::path::extension(n).empty()) n += ".MCO";
    if (n == file) return true;
  }
  return false;
}

bool readAll(const std::string& path, FileBytes& out) {
  return gem_ReadFile(path, out, kMaxFileBytes);
}

// The main module carries the file's name, or its alias when the name does
// not fit the 12-byte field (the file keeps its long name).
void setMainModuleName(ProjectModule* m, const std::string& path) {
  const std::string name = plat::path::uniqueShortAlias(path);
  std::memset(m->Name, 0, 12);
  std::memcpy(m->Name, name.data(), std::min<std::size_t>(name.size(), 12));
}

// After a complete read: library logics that never got their gates go, the
// gates are checked against their libraries.
int finishLoad(DocumentRecord& d, const std::unordered_set<const LogicRecord*>& unreferencing) {
  WaitCursor wait;
  bool callsDeleted = false;
  for (ProjectModule* m = d.FirstModule ? d.FirstModule->Next : nullptr; m;) {
    ProjectModule* nextModule = m->Next;
    // A library that failed to load keeps its logics as placeholders.
    if (!isCompiled(m) && !mdl_LibraryMissing(m)) {
      for (LogicRecord* l = firstLogicOf(m); l;) {
        LogicRecord* next = l->Next;
        if (!l->FirstGate) {
          // Still used by a gate of another library: the libraries no longer fit.
          for (ProjectModule* o = d.FirstModule->Next; o; o = o->Next)
            for (LogicRecord* ol = firstLogicOf(o); ol; ol = ol->Next)
              for (GateRecord* g = ol->FirstGate; g; g = g->Next)
                if (subLogic(g) == l) {
                  model::shell().msg_FatalVersionConflict();
                  return -1;
                }
          callsDeleted |= ge_DeleteLogicCalls(l);
          // A placeholder its library did not fill is a change. A library's
          // own empty sheet (its main sheet, read from its file) is left out
          // without a word: that is what a library usually holds, and
          // nothing of it is lost.
          if (!emptyLibraryLogics().count(l)) LoadStatus.changed = true;
          ge_DeleteLogic(l);
        }
        l = next;
      }
      if (!firstLogicOf(m)) ge_DeleteModule(m);
    }
    m = nextModule;
  }
  if (callsDeleted) model::shell().msg_SubprogramDeleted();
  if (!mdl_CheckGates(&unreferencing)) {
    if (LoadStatus.versionConflict) model::shell().msg_FatalVersionConflict();
    return -1;
  }
  d.FirstLogic = firstLogicOf(d.FirstModule);
  d.LastLogic = d.FirstLogic;
  while (d.LastLogic && d.LastLogic->Next) d.LastLogic = d.LastLogic->Next;
  if (LoadStatus.changed) model::shell().msg_VersionConflict(std::string());
  if (const std::string kept = mdl_MissingLibrariesText(d); !kept.empty())
    plat::ui::messageBox(kept + "\nSaving the project keeps them as they are; it asks first.", "Zerlo",
                         plat::ui::MB_OK | plat::ui::MB_ICONEXCLAMATION);
  return 1;
}

int failLoad(DocumentRecord& d, const Snapshot& s, const std::string& path) {
  if (LoadStatus.notLoaded) {
    // A sheet of the file that the project already has, with blocks, is
    // named: the file holds the project's own module (a copy of it).
    const std::string& sheet = occupiedSheetName();
    model::shell().msg_FileNotLoaded(fileDetail(
        path, sheet.empty() ? std::string("the project could not be read")
                            : "its sheet " + sheet + " is already in the project, with blocks"));
  }
  if (LoadStatus.fileError) model::shell().msg_FileError(fileDetail(path, "its contents are damaged or incomplete"));
  if (LoadStatus.nameConflict) {
    const std::string& name = clashingLogicName();
    model::shell().msg_NameConflict(
        name.empty() ? std::string() : fileDetail(path, "the subprogram " + name + " is already in the project"));
  }
  if (LoadStatus.versionConflict) model::shell().msg_FatalVersionConflict();
  if (!s.hadModule) {
    // Nothing of a half-read project stays: an empty main module named after
    // the file.
    resetLevels(d);
    freeAllModules(d);
    LoadedModuleTable.count = 0;
    LoadedModuleTable.rows[0].valid = 0;
    if (ProjectModule* m = doc_AddModule(d, "", kModuleCurrentSizes)) setMainModuleName(m, path);
    return -1;
  }
  rollBack(d, s);
  return 0;
}

// Whether path names an existing regular file of no bytes (the file layer
// opens no empty file for reading).
bool isEmptyFile(const std::string& path) {
  const std::string found = plat::path::resolveExisting(gem_ChosenName(path));
  struct stat st {};
  return !found.empty() && ::stat(found.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

const char* const kProjectExtensionReason = "a project file ends in .MDL";
const char* const kEmptyFileReason = "the file is empty";

// A load that ran out of memory: told as any shortage is, and failed.
void noteShortage() {
  model::shell().msg_OutOfMemory();
  LoadStatus.outOfMemory = true;
}

int loadFile(std::string path, int openProject, bool withSelector) {
  DocumentRecord* dp = CurrentDocument;
  if (!dp) return 0;
  DocumentRecord& d = *dp;
  LoadStatus.clear();
  emptyLibraryLogics().clear();
  clashingLogicName().clear();
  occupiedSheetName().clear();
  struct ForgetEmpty {
    ~ForgetEmpty() { emptyLibraryLogics().clear(); }
  } forgetEmpty;
  ReleaseModeGuard releaseMode;
  const Snapshot snap = takeSnapshot(d);
  if (openProject) {
    LoadedModuleTable.count = 0;
    LoadedModuleTable.rows[0].valid = 0;
  }
  FileBytes bytes;
  // The logics read without a call or compiled gate: the gate check has
  // nothing to do in them.
  std::unordered_set<const LogicRecord*> unreferencing;
  bool compiledFile = false;
  for (;;) {
    if (withSelector) {
      path = openProject ? ProjectPath : (LibraryPath.empty() ? ProjectPath : LibraryPath);
      if (!gem_FileSelect(path, openProject ? ".MDL" : ".M*")) return 0;
      // The selector may answer with a placeholder for the chosen name: the
      // checks, the paths kept and the module's name take the name itself.
      path = gem_ChosenName(path);
    }
    const std::string ext = upper(plat::path::extension(path));
    compiledFile = !openProject && ext == "MCO";
    if (!compiledFile && ext != "MDL" && !(ext == "MDN" && !withSelector)) {
      model::shell().msg_InvalidFile(
          fileDetail(path, openProject ? kProjectExtensionReason : "a library file ends in .MDL or .MCO"));
      return 0;
    }
    if (!openProject && !libraryNameFits(path, compiledFile)) return 0;
    if (!d.FirstModule) ProjectPath = path;
    if (!openProject) LibraryPath = path;
    if (withSelector && alreadyLoaded(d, path)) {
      showMessage(40016);
      return 0;
    }
    errno = 0;
    if (readAll(path, bytes)) break;
    const int readError = errno;
    if (isEmptyFile(path)) {
      // The file is there and opens; its read comes up short at once.
      model::shell().msg_FileError(fileDetail(path, kEmptyFileReason));
      return failLoad(d, snap, path);
    }
    // What is wrong with the file: a folder, a pipe or a device in its
    // place (never opened, so a pipe does not wait), or the error of the open.
    std::string why = plat::path::notRegularFileReason(gem_ChosenName(path));
    const bool missing = readError == ENOENT && why == std::strerror(ENOENT);
    if (why.empty()) why = reasonText(readError, "the file cannot be read");
    if (!d.FirstModule) {
      ProjectModule* m = doc_AddModule(d, "", kModuleCurrentSizes);
      if (m) setMainModuleName(m, path);
      LoadStatus.notLoaded = true;
      model::shell().msg_FileNotLoaded(fileDetail(path, why));
      return -1;
    }
    // A file that is there but cannot be read is told, and nothing is
    // loaded; only one that is not there is asked for again.
    if (!missing) {
      model::shell().msg_FileNotLoaded(fileDetail(path, why));
      return 0;
    }
    if (!withSelector || model::shell().msg_AskNewPath(path) != 0) return 0;
  }
  // Memory running out in the middle of the read or its checks: the user is
  // told as of any shortage, and what the load added goes again as after any
  // failed load.
  try {
    {
      WaitCursor wait;
      if (compiledFile) {
        ProjectModule* slot = nullptr;
        mdl_ReadCompiledModule(slot, bytes.data.get(), bytes.size);
      } else {
        readProject(bytes.data.get(), bytes.size, openProject != 0, &unreferencing);
      }
    }
    if (!LoadStatus.anyFailure()) return finishLoad(d, unreferencing);
  } catch (const std::bad_alloc&) {
    noteShortage();
  }
  return failLoad(d, snap, path);
}

// Flushes a directory so that a rename in it survives a crash.
void syncDir(const std::string& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// Writes all size bytes to fd (a write cut short by a signal goes on);
// false when the file takes no more.
bool writeAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

// A copy of the file `target` under a new temporary name beside it (made
// exclusively, with the given mode); "" when it cannot be made.
std::string copyBeside(const std::string& target, unsigned mode) {
  std::string content;
  if (!plat::path::readRegularFile(target, content, kMaxFileBytes)) return {};
  std::string copy;
  const int fd = plat::path::createTempBeside(target, "bak", mode, copy);
  if (fd < 0) return {};
  const bool ok = writeAll(fd, content.data(), content.size()) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !ok) {
    ::unlink(copy.c_str());
    return {};
  }
  return copy;
}

// While a save writes, a file-size limit makes the write fail with EFBIG
// instead of ending the program with SIGXFSZ. The signal is blocked for this
// thread only, and one raised meanwhile is taken off before it is unblocked.
class FileSizeSignalBlock {
public:
  FileSizeSignalBlock() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGXFSZ);
    blocked_ = ::pthread_sigmask(SIG_BLOCK, &set, &previous_) == 0 && !sigismember(&previous_, SIGXFSZ);
  }
  ~FileSizeSignalBlock() {
    if (!blocked_) return;
    sigset_t set, pending;
    sigemptyset(&set);
    sigaddset(&set, SIGXFSZ);
    const timespec now{0, 0};
    while (::sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ))
      if (::sigtimedwait(&set, nullptr, &now) < 0 && errno != EINTR) break;
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  FileSizeSignalBlock(const FileSizeSignalBlock&) = delete;
  FileSizeSignalBlock& operator=(const FileSizeSignalBlock&) = delete;
private:
  sigset_t previous_{};
  bool blocked_ = false;
};

// Writes bytes beside path, then moves the new file into place; the old file
// becomes the ".MD~" backup. The new file keeps the old one's mode (and owner
// where allowed). An old file the user may not write is refused. The previous
// backup stays until the new file is in place. The original stays intact on
// any failure.
// The bytes are encoded while they are written, a piece at a time, so that
// they never stand whole in memory.
bool writeWithBackup(const std::string& path, const DocumentRecord& doc) {
  // A symbolic link of the user's own stays a link: the file it points to is
  // replaced. A link of another owner is replaced by the new file.
  const std::string target = plat::path::saveTarget(plat::path::resolveForWrite(plat::path::normalize(path)));
  if (target.empty()) return false;
  struct stat old {};
  const bool hasOld = ::stat(target.c_str(), &old) == 0;
  if (hasOld) {
    if (!S_ISREG(old.st_mode)) return false;
    // Read-only for this user (or for everyone, which also binds root).
    if (::access(target.c_str(), W_OK) != 0 || (old.st_mode & 0222) == 0) return false;
  }
  const std::string dir = plat::path::dirName(target);
  FileSizeSignalBlock noSizeSignal;
  // The new file: a name nobody can guess, made exclusively (never through a
  // link planted beside the project), with the old file's mode from the
  // start, so that it is never readable by more than the old one was. What
  // saves killed mid-write left beside the file goes first.
  const unsigned mode = hasOld ? unsigned(old.st_mode & 07777) : 0666u;
  std::string temp;
  int fd = plat::path::createTempBeside(target, "new", mode, temp);
  if (fd < 0) return false;
  // Until the new file is in place, every way out (memory running out
  // included) closes and removes it, and removes the backup being prepared.
  struct Unplaced {
    const std::string& temp;
    int& fd;
    std::string backupTemp;
    bool placed = false;
    ~Unplaced() {
      if (fd >= 0) ::close(fd);
      if (placed) return;
      ::unlink(temp.c_str());
      if (!backupTemp.empty()) ::unlink(backupTemp.c_str());
    }
  } unplaced{temp, fd, {}};
  if (hasOld) {
    (void)::fchown(fd, old.st_uid, old.st_gid);  // fails for other owners: the mode still holds
    (void)::fchmod(fd, old.st_mode & 07777);
  }
  ByteWriter out;
  off_t offset = 0, started = 0;
  bool encoded = true;
  try {
    out.setSink(
        [fd, &offset, &started](const std::uint8_t* data, std::size_t size) {
          if (!writeAll(fd, data, size)) return false;
          offset += off_t(size);
#if defined(__linux__)
          // The disk starts on the pieces while the next are encoded, so that
          // the flush at the end waits for little more than the last of them.
          // Only a start: the flush below is what makes the file durable.
          if (offset - started >= off_t(kSaveStart)) {
            (void)::sync_file_range(fd, started, offset - started, SYNC_FILE_RANGE_WRITE);
            started = offset;
          }
#endif
          return true;
        },
        kSaveChunk);
    encodeProject(doc, out);
  } catch (const std::bad_alloc&) {
    encoded = false;   // no room for the pieces: the original stays
  }
  const bool written = encoded && out.flush() && ::fsync(fd) == 0;
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0 || !written) return false;
  // The backup is prepared under a temporary name; the previous ".MD~" is
  // replaced only once the new file is in place.
  const std::string backup = plat::path::withExtension(target, "MD~");
  bool haveBackup = false;
  if (hasOld) {
    // A second name of the old file (a link never follows one planted at
    // the new name), else a copy.
    for (int attempt = 0; attempt < 10 && !haveBackup; ++attempt) {
      unplaced.backupTemp = plat::path::tempNameBeside(target, "bak");
      haveBackup = ::link(target.c_str(), unplaced.backupTemp.c_str()) == 0;
      if (!haveBackup && errno != EEXIST) break;
    }
    if (!haveBackup) {
      unplaced.backupTemp = copyBeside(target, mode);
      haveBackup = !unplaced.backupTemp.empty();
    }
  }
  const std::string& backupTemp = unplaced.backupTemp;
  if (::rename(temp.c_str(), target.c_str()) != 0) return false;
  unplaced.placed = true;
  if (haveBackup && ::rename(backupTemp.c_str(), backup.c_str()) != 0) ::unlink(backupTemp.c_str());
  syncDir(dir);
  return true;
}

} // namespace

bool mdl_ReadBytes(FileHandle file, long n, void* buffer) {
  if (n <= 0) return false;
  long got = n;
  gem_Fread(file, got, buffer);
  if (got == n) return false;
  LoadStatus.fileError = true;
  return true;
}

bool mdl_WriteBytes(FileHandle file, long n, const void* buffer) {
  if (n <= 0) return false;
  long put = n;
  gem_Fwrite(file, put, buffer);
  if (put == n) return false;
  LoadStatus.fileError = true;
  return true;
}

bool mdl_ReadAlloc(FileHandle file, std::size_t n, void*& block) {
  block = nullptr;
  if (n == 0) return false;
  // Never more than the file still holds.
  long here = 0, end = 0;
  gem_Fseek(0, file, 1, here);
  gem_Fseek(0, file, 2, end);
  gem_Fseek(here, file, 0, here);
  if (here < 0 || end < here || std::size_t(end - here) < n) {
    LoadStatus.fileError = true;
    return true;
  }
  mm_Allocate(block, n);
  if (!block) {
    LoadStatus.outOfMemory = true;
    return true;
  }
  if (mdl_ReadBytes(file, long(n), block)) {
    mm_Deallocate(block, n);
    return true;
  }
  return false;
}

int gem_FileExists() {
  std::string p = ProjectPath;
  FileHandle h = 0;
  if (gem_OpenForReading(p, h) < 1) return -1;
  gem_Fclose(h);
  return 0;
}

namespace {
// A load that runs out of memory outside the read itself (which takes back
// what it added) fails with the shortage told, instead of ending the program.
int loadGuarded(const std::string& path, int openProject, bool withSelector) {
  try {
    return loadFile(path, openProject, withSelector);
  } catch (const std::bad_alloc&) {
    noteShortage();
    return 0;
  }
}
} // namespace

int mdl_LoadProjectFile(int openProject) { return loadGuarded(std::string(), openProject, true); }
int mdl_LoadProjectPath(const std::string& path, int openProject) { return loadGuarded(path, openProject, false); }

bool mdl_ProjectFileOpens(const std::string& path) {
  const std::string ext = upper(plat::path::extension(path));
  if (ext != "MDL" && ext != "MDN") {
    model::shell().msg_InvalidFile(fileDetail(path, kProjectExtensionReason));
    return false;
  }
  const std::string why = plat::path::notRegularFileReason(gem_ChosenName(path));
  if (!why.empty() && why != std::strerror(ENOENT)) {
    model::shell().msg_FileNotLoaded(fileDetail(path, why));
    return false;
  }
  if (isEmptyFile(path)) {
    model::shell().msg_FileError(fileDetail(path, kEmptyFileReason));
    return false;
  }
  return true;
}

bool mdl_LoadReferencedModule(ProjectModule* module) {
  if (!module) return true;
  const bool compiled = isCompiled(module);
  const std::string fileName = compiled ? compiledBaseName(module->Name) + ".MCO" : fieldText(module->Name, 12);
  const std::string ext = upper(plat::path::extension(fileName));
  if (ext != (compiled ? "MCO" : "MDL") && ext != "MDL") {
    model::shell().msg_InvalidFile();
    LoadStatus.notLoaded = true;
    return true;
  }
  std::string found;
  {
    const std::string dir = plat::path::dirName(plat::path::normalize(ProjectPath));
    found = plat::path::resolveExisting(plat::path::join(dir.empty() ? "." : dir, fileName));
    for (int mode = 0; found.empty(); mode = 1) {
      const std::string lib = fileServices().libraryDir(mode);
      if (lib.empty()) break;
      found = plat::path::resolveExisting(plat::path::join(lib, fileName));
    }
    fileServices().libraryDir(2);
  }
  for (int attempts = 0; attempts < 100; ++attempts) {
    if (found.empty()) {
      if (model::shell().msg_AskNewPath(fileName) != 0) {
        LoadStatus.notLoaded = true;
        return true;
      }
      // The library selector for a plain library as for a compiled one (by
      // its extension alone a ".MDL" would be answered with the project
      // being opened).
      std::string p = LibraryPath.empty() ? ProjectPath : LibraryPath;
      if (!gem_FileSelectWith(p, compiled ? ".MCO" : ".MDL", FileDialog::AskOpenPreset)) {
        LoadStatus.notLoaded = true;
        return true;
      }
      found = p;
    }
    FileBytes bytes;
    if (!readAll(found, bytes)) {
      found.clear();
      continue;
    }
    if (compiled) {
      ProjectModule* slot = module;
      mdl_ReadCompiledModule(slot, bytes.data.get(), bytes.size);
      if (LoadStatus.nameConflict && !LoadStatus.fileError) {
        LoadStatus.nameConflict = false;
        found.clear();
        continue;
      }
    } else {
      mdl_ReadProject(bytes.data.get(), bytes.size, false);
    }
    return LoadStatus.anyFailure();
  }
  LoadStatus.notLoaded = true;
  return true;
}

bool mdl_NothingToSave(const DocumentRecord* d) { return !d || !d->FirstModule || !firstLogicOf(d->FirstModule); }

namespace {
// A failed save: its message, or its detail for the caller that reports it.
void reportSaveFailure(const std::string& detail) {
  if (SaveFailureToCaller) SaveFailureDetail = detail;
  else model::shell().msg_FileError(detail);
}

int saveAs(const std::string& path, bool placeholdersAgreed) {
  SaveDeclined = false;
  SaveFailureDetail.clear();
  DocumentRecord* d = CurrentDocument;
  if (mdl_NothingToSave(d)) return 1;
  if (!placeholdersAgreed) {
    if (const std::string kept = mdl_MissingLibrariesText(*d); !kept.empty() &&
        plat::ui::messageBox(kept + "\nSave the project anyway?", "Zerlo",
                             plat::ui::MB_YESNO | plat::ui::MB_ICONQUESTION | plat::ui::MB_DEFBUTTON2) !=
            plat::ui::IDYES) {
      SaveDeclined = true;
      return 0;
    }
  }
  // The main module carries the file's name; a failed save keeps the old one.
  char oldName[12];
  std::memcpy(oldName, d->FirstModule->Name, 12);
  WaitCursor wait;
  errno = 0;
  bool written = false;
  try {
    setMainModuleName(d->FirstModule, path);
    written = writeWithBackup(path, *d);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;   // the file on disk stays as it was
  }
  if (!written) {
    const int writeError = errno;
    std::memcpy(d->FirstModule->Name, oldName, 12);
    reportSaveFailure(fileDetail(path, reasonText(writeError, "the file is read-only or not a plain file")));
    return 0;
  }
  ProjectPath = path;
  return 1;
}
} // namespace

int mdl_SaveProjectAs(const std::string& path, bool placeholdersAgreed) {
  try {
    return saveAs(path, placeholdersAgreed);
  } catch (const std::bad_alloc&) {
    // Before the file was touched (the writing itself keeps it as it was).
    if (SaveFailureToCaller) SaveFailureDetail = fileDetail(path, reasonText(ENOMEM, ""));
    else model::shell().msg_OutOfMemory();
    return 0;
  }
}

std::string mdl_ProjectSaveName(const std::string& chosen) {
  if (chosen.empty() || upper(plat::path::extension(chosen)) == "MDL") return chosen;
  return chosen + ".MDL";
}

int mdl_SaveProjectFile(int saveAs) {
  DocumentRecord* d = CurrentDocument;
  if (mdl_NothingToSave(d)) return 1;
  if (saveAs) {
    std::string path = ProjectPath;
    const std::uint16_t savedCommand = FileCommandCode;
    FileCommandCode = 207;
    const bool chosen = gem_FileSelect(path, ".MDL");
    FileCommandCode = savedCommand;
    if (!chosen) return 0;
    return mdl_SaveProjectAs(mdl_ProjectSaveName(path));
  }
  std::string path = ProjectPath;
  if (path.empty()) path = fieldText(d->FirstModule->Name, 12);
  if (path.empty()) return mdl_SaveProjectFile(1);
  if (plat::path::extension(path).empty()) path += ".MDL";
  return mdl_SaveProjectAs(path);
}

} // namespace modelfiles
