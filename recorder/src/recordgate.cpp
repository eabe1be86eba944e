#include "recorder/recordgate.h"

#include "model/document.h"
#include "model/numbers.h"
#include "model/services.h"
#include "model/slotvalue.h"
#include "modelfiles/project.h"
#include "platform/paths.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rec {

using modelfiles::FileHandle;

namespace {

std::string gPath;
std::string gPrinter;

// An open record file of this process, kept by the storage of its gate's
// file state (whose handle slot holds the ticket). Everything closing needs is
// here, so that a file can be closed when that storage is gone.
struct OpenFile {
  std::int16_t ticket = 0;
  std::int16_t handle = -1;
  std::uint16_t kind = 0;
  std::string path;   // the file's own name, as it was opened
  std::string work;   // a Write-Record file: the work name written into until it closes
  std::string folder; // the folder a stored name is kept inside ("" for a chosen file)
  // The records a Write-Record gate's steps left not yet written, one per
  // instance (a gate in a subprogram called twice shares its file), in the
  // order the instances first wrote.
  std::vector<std::pair<const model::GateInstance*, std::vector<double>>> pending;
  // A write into the work file failed (the user has been told): nothing more
  // is written, and the work file never takes the file's name.
  bool failed = false;
  const double* store = nullptr;   // the storage of the gate's file state
  // A Read-Record file shared by several instances of one gate (a
  // subprogram called more than once): where each instance reads next, so
  // that every call reads the whole file, not every other record.
  std::map<const model::GateInstance*, long> readAt;
};
std::map<const double*, OpenFile> gOpen;
std::int16_t gLastTicket = 0;

// The full path of the file chosen in this process for a file state's
// storage, with the name it stored: the folder it was chosen in, while the
// storage lives and keeps that name.
struct Chosen {
  std::string path;
  std::string name;
};
std::map<const double*, Chosen> gChosen;

// What a gate's file state was last refused with (the message and its
// detail): the passes of a run try a refused file again, and the user is
// told of one refusal once, not at every pass. Forgotten when the file is
// chosen in the form again, when a Read-Record file opens and when a
// Write-Record file has been written whole.
std::map<const double*, std::string> gTold;

void installReleaser();

std::int16_t nextTicket() {
  for (;;) {
    gLastTicket = gLastTicket >= 32767 ? std::int16_t(1) : std::int16_t(gLastTicket + 1);
    bool used = false;
    for (const auto& [store, open] : gOpen) used = used || open.ticket == gLastTicket;
    if (!used) return gLastTicket;
  }
}

const OpenFile* openFileOf(const double* store) {
  auto it = gOpen.find(store);
  return it == gOpen.end() ? nullptr : &it->second;
}

// Where a gate's file state lies: the instance's own extra values, or the
// gate's when the instance shares them.
double* storageOf(const model::GateRecord* gate, const model::GateInstance* inst, std::size_t& slots) {
  if (inst && inst->ExtraValues && inst->ExtraSlotCount) {
    slots = inst->ExtraSlotCount;
    return inst->ExtraValues;
  }
  if (gate && gate->Extra && (!inst || !inst->ExtraValues || inst->ExtraValues == gate->Extra)) {
    slots = gate->ExtraCount;
    return gate->Extra;
  }
  slots = 0;
  return nullptr;
}

OpenFile* openFileFor(const model::GateRecord* gate, const model::GateInstance* inst) {
  std::size_t slots = 0;
  auto it = gOpen.find(storageOf(gate, inst, slots));
  return it == gOpen.end() ? nullptr : &it->second;
}

double* statusSlot(model::GateInstance* inst) {
  return inst && inst->StateValues && inst->StateSlotCount ? inst->StateValues : nullptr;
}

void setStatus(model::GateInstance* inst, double v) {
  if (double* s = statusSlot(inst)) *s = v;
}

// The folder a stored name is taken from: the open project's, else the
// record path buffer, else the current directory.
std::string baseFolder() {
  if (!modelfiles::ProjectPath.empty()) return plat::path::dirName(plat::path::normalize(modelfiles::ProjectPath));
  if (!gPath.empty()) return plat::path::normalize(gPath.substr(0, modelfiles::gem_LastSlash(gPath, 251)));
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

std::string nameOf(const RecordFileState& st) { return std::string(st.name, strnlen(st.name, 16)); }

// Where a gate's file lies: its full path, and the folder it is kept inside.
struct Place {
  std::string path;     // "" when the name leads out of the project's folder
  std::string folder;   // "" for a file chosen in the file selector
};

// The place of a gate's file: the one chosen for its storage in this process
// when the state still names it (taken as chosen); otherwise the stored name
// (a bare name or a path relative to the project's folder) in the project's
// folder. A stored name comes from a project file: it names a file inside
// that folder, never one outside it (an absolute path elsewhere or a ".."
// that leaves the folder gives no path, and the gate gets no file), and the
// file is opened inside the folder also after links are resolved, so that a
// folder link in the project leads nowhere outside.
Place placeOf(const model::GateRecord* gate, const model::GateInstance* inst, const RecordFileState& st) {
  std::size_t slots = 0;
  const double* store = storageOf(gate, inst, slots);
  const std::string name = nameOf(st);
  if (auto it = gChosen.find(store); it != gChosen.end() && it->second.name == name) return {it->second.path, {}};
  const std::string folder = baseFolder();
  std::string inside;
  if (!plat::path::pathInside(folder, name, inside)) return {};
  return {inside, folder};
}

// A confined open refused because the name leads out through a link (or
// names a link): the file is not the project's, as a name that leads out.
bool refusedAsOutside(int error) { return error == EXDEV || error == ELOOP; }

// A Read-Record file opened for reading at its place; -1 when it cannot be,
// with outside set when it was refused as leading out of the folder.
FileHandle openPlaceForReading(const Place& place, std::string& opened, bool& outside) {
  outside = false;
  opened = place.path;
  FileHandle h = -1;
  if (place.folder.empty()) return modelfiles::gem_OpenForReading(opened, h) >= 1 ? h : FileHandle(-1);
  const int fd = plat::path::openInside(place.folder, place.path, O_RDONLY);
  if (fd < 0) {
    outside = refusedAsOutside(errno);
    return -1;
  }
  return modelfiles::gem_AdoptDescriptor(fd);
}

// The name a chosen file is stored under (16 characters): its path relative
// to the project's folder when it lies inside that folder and the path fits
// (a backslash between folders, the separator of the project file), else
// its bare name.
std::string storedName(const std::string& path) {
  const std::string base(vf_BaseName(path));
  if (modelfiles::ProjectPath.empty()) return base.substr(0, 16);
  const std::filesystem::path folder(plat::path::dirName(plat::path::normalize(modelfiles::ProjectPath)));
  std::string rel = std::filesystem::path(plat::path::normalize(path)).lexically_relative(folder).generic_string();
  if (rel.empty() || rel.size() > 16 || rel == base || rel.rfind("..", 0) == 0) return base.substr(0, 16);
  std::replace(rel.begin(), rel.end(), '/', '\\');
  return rel;
}

// Why a file that should be read cannot be: what lies at the name.
std::string whyNotReadable(const std::string& path) {
  struct stat there;
  if (::stat(path.c_str(), &there) != 0) return std::strerror(errno);
  if (S_ISDIR(there.st_mode)) return "is a folder, no record file";
  if (!S_ISREG(there.st_mode)) return "is no file (a FIFO or a device), not read";
  if (there.st_size < 1) return "is empty, no record file";
  return ::access(path.c_str(), R_OK) != 0 ? std::strerror(errno) : "cannot be opened";
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool readFirst(RecStream& s, const RecordFileState& st, double& v) {
  return st.kind == kKindVat ? vdb_ReadNumberText(s, v) : getF64(s, v);
}

bool skipValues(RecStream& s, const RecordFileState& st, long k) {
  if (k <= 0) return true;
  if (st.kind == kKindVat) {
    double v = 0;
    for (long i = 0; i < k; ++i)
      if (!vdb_ReadNumberText(s, v)) return false;
    return true;
  }
  return s.skip(8 * k);
}

// Shows a refusal of the file `name` of a gate, once for the storage of its
// file state: the message number with its detail line, which names the file
// and the reason (50037), or the message alone.
void tellRefused(const double* store, const std::string& name, int number, const std::string& detail) {
  const std::string key = std::to_string(number) + "\n" + (detail.empty() ? name : detail);
  if (store) {
    auto it = gTold.find(store);
    if (it != gTold.end() && it->second == key) return;
    gTold[store] = key;
  }
  if (number == 50037) model::shell().msg_FileError(detail);
  else recShowMessage(number);
}

// The file is open again: a later refusal is told again.
void forgetRefused(const double* store) { gTold.erase(store); }

// Writes all bytes at the file's position without a message of its own;
// false with the error number when the file takes no more.
bool writeAll(std::int16_t handle, const std::string& bytes, int& error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(handle, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      return false;
    }
    done += std::size_t(n);
  }
  return true;
}

// A write into a Write-Record file failed: the user is told once, with the
// file and the reason; the file keeps what it held before the run (the work
// file is dropped when the file closes).
void failWrite(OpenFile& open, int error) {
  if (open.failed) return;
  open.failed = true;
  tellRefused(open.store, open.path, 50037, open.path + ": " + std::strerror(error) + "; the file keeps what it held");
}

// n values as one record of a Write-Record file (or the printer).
void writeValues(OpenFile& open, const double* v, std::size_t n) {
  if (open.handle == 0) {
    gPrinter += vf_PrinterRecord(v, n, 2);
    return;
  }
  if (open.handle < 1 || open.failed) return;
  std::string bytes;
  if (open.kind == kKindVat) {
    bytes = vf_VatRecord(v, n, 2);
  } else {
    MemStream m;
    for (std::size_t i = 0; i < n; ++i) putF64(m, v[i]);
    bytes.assign(m.data.begin(), m.data.end());
  }
  int error = 0;
  if (!writeAll(open.handle, bytes, error)) failWrite(open, error);
}

// Removes a work file (inside its folder when it lies in one).
void dropWork(const std::string& folder, const std::string& work) {
  if (!folder.empty()) plat::path::removeInside(folder, work);
  else ::unlink(work.c_str());
}

// Closes one open file from what its entry holds alone: a pending record is
// written first; a file written under its work name takes its own name once
// all of it reached the disk, and is dropped when a write failed, so that a
// failed run never replaces what the file held.
void closeOpen(OpenFile& open) {
  for (auto& [inst, record] : open.pending) writeValues(open, record.data(), record.size());
  open.pending.clear();
  if (open.handle > 0) {
    if (!open.work.empty() && !open.failed && ::fsync(open.handle) != 0) failWrite(open, errno);
    modelfiles::gem_Fclose(open.handle);
    if (!open.work.empty()) {
      std::string why;
      bool renamed = false;
      if (open.failed) {
        dropWork(open.folder, open.work);
      } else if (!open.folder.empty()) {
        renamed = plat::path::renameInside(open.folder, open.work, open.path, &why);
      } else {
        const std::string target = plat::path::resolveForWrite(open.path);
        renamed = std::rename(open.work.c_str(), target.c_str()) == 0;
        if (!renamed) why = target + ": " + std::strerror(errno);
      }
      // The records stay in the work file, which the message names.
      if (!open.failed && !renamed) tellRefused(open.store, open.path, 50037, why + "; the records are kept in " + open.work);
      if (renamed) forgetRefused(open.store);
    }
  }
  open.handle = -1;
}

// The storage of extra values goes away (or its instances leave it): its
// file is closed as at the end of a run, and what was chosen for it is
// forgotten.
void releaseStorage(double* extra, std::size_t count) {
  const double* end = extra + count;
  for (auto it = gOpen.lower_bound(extra); it != gOpen.end() && it->first < end;) {
    closeOpen(it->second);
    it = gOpen.erase(it);
  }
  for (auto it = gChosen.lower_bound(extra); it != gChosen.end() && it->first < end;) it = gChosen.erase(it);
  for (auto it = gTold.lower_bound(extra); it != gTold.end() && it->first < end;) it = gTold.erase(it);
}

void installReleaser() { model::doc_AddExtraReleaser(releaseStorage); }

// The state with an open file stored, and where that file lies (its own
// name, and the work name a Write-Record file is written under).
void storeOpened(model::GateRecord* gate, model::GateInstance* inst, const RecordFileState& st,
                 const std::string& path, const std::string& work, const std::string& folder = {}) {
  vdb_StoreState(gate, inst, st);
  if (OpenFile* open = openFileFor(gate, inst)) {
    open->kind = st.kind;
    open->path = path;
    open->work = work;
    open->folder = folder;
  }
}

// A Write-Record gate's file made anew under its work name ("NAME.VDB~")
// with its head; the file takes its own name when it is closed. The printer
// needs nothing. 0, or the message of the failure when the file cannot be
// made or its head written (nothing of it is left then; detail names the
// file and the reason): 50044 when its place leads out of the project's
// folder through a link, else 50037. Only a file (or a new name) is ever
// replaced: a FIFO, device or folder at the name is refused. work takes the
// name written into.
int openForWriting(const model::GateRecord* gate, RecordFileState& st, const Place& place, std::string& work,
                   std::string& detail) {
  st.valueCount = gate->InputCount;
  work.clear();
  detail.clear();
  if (st.kind == kKindPrinter) {
    st.handle = 0;
    return 0;
  }
  struct stat there;
  if (::lstat(place.path.c_str(), &there) == 0 && !S_ISREG(there.st_mode) && !S_ISLNK(there.st_mode)) {
    detail = place.path + (S_ISDIR(there.st_mode) ? ": is a folder" : ": is no file") + "; not replaced";
    return 50037;
  }
  // Made anew, exclusively and held while it is written: a link or file put
  // at the work name is never written through, a work file another program
  // writes is left alone, one a killed run left is removed; a stored name's
  // work file lies inside its folder.
  const std::string name = place.folder.empty() ? plat::path::resolveForWrite(place.path + "~") : place.path + "~";
  const int fd = place.folder.empty() ? plat::path::createHeldFile(name, 0666, &detail)
                                      : plat::path::createHeldFileInside(place.folder, name, 0666, &detail);
  if (fd < 0) return refusedAsOutside(errno) ? 50044 : 50037;
  const FileHandle h = modelfiles::gem_AdoptDescriptor(fd);
  if (h < 1) {
    detail = name + ": no file handle free";
    dropWork(place.folder, name);
    return 50037;
  }
  const std::string head = st.kind == kKindVat ? vf_VatHead(gate->InputCount)
                                               : std::string{char(gate->InputCount & 0xFF), char(gate->InputCount >> 8)};
  int error = 0;
  if (!writeAll(h, head, error)) {
    modelfiles::gem_Fclose(h);
    dropWork(place.folder, name);
    detail = place.path + ": " + std::strerror(error) + "; the file keeps what it held";
    return 50037;
  }
  st.handle = h;
  st.position = std::uint32_t(head.size());
  work = name;
  return 0;
}

} // namespace

std::string& vdb_RecordPath() { return gPath; }

RecordFileChooser& vdb_FileChooser() {
  static RecordFileChooser chooser = [](const std::string& pattern, const std::string&, bool, std::string& chosen) {
    return modelfiles::fileServices().fileDialog(modelfiles::FileDialog::OpenWithDirList, pattern, chosen);
  };
  return chooser;
}
std::string& vdb_PrinterText() { return gPrinter; }

void vdb_UnitInit(const std::string& currentDir) {
  gPath = modelfiles::gem_CurrentDir(currentDir);
  installReleaser();
}

std::string vdb_RecordFilePath(const model::GateRecord* gate, const model::GateInstance* inst) {
  RecordFileState st;
  if (!vdb_LoadState(gate, inst, st) || !st.name[0]) return {};
  return placeOf(gate, inst, st).path;
}

bool vdb_LoadState(const model::GateRecord* gate, const model::GateInstance* inst, RecordFileState& st) {
  std::size_t slots = 0;
  const double* store = storageOf(gate, inst, slots);
  if (!store || slots * 8u < kRecordStateBytes) return false;
  const auto* b = reinterpret_cast<const std::uint8_t*>(store);
  std::int16_t ticket = -1;
  std::memcpy(&ticket, b, 2);
  std::memcpy(&st.valueCount, b + 2, 2);
  std::memcpy(&st.kind, b + 4, 2);
  std::memcpy(&st.skip, b + 6, 2);
  std::memcpy(&st.position, b + 8, 4);
  std::memcpy(st.name, b + 12, 16);
  st.name[16] = 0;
  // Only a ticket this process gave out for this very storage names a file.
  const OpenFile* open = openFileOf(store);
  st.handle = open && open->ticket == ticket ? open->handle : std::int16_t(-1);
  return true;
}

int vdb_ShownValueCount(const model::GateRecord* gate, const model::GateInstance* inst, int* channelOffset) {
  RecordFileState st;
  if (!gate || !vdb_LoadState(gate, inst, st) || st.handle < 0) return -1;
  if (channelOffset) *channelOffset = st.skip;
  return st.valueCount;
}

bool vdb_StoreState(const model::GateRecord* gate, model::GateInstance* inst, const RecordFileState& st) {
  std::size_t slots = 0;
  double* store = storageOf(gate, inst, slots);
  if (!store || slots * 8u < kRecordStateBytes) return false;
  auto* b = reinterpret_cast<std::uint8_t*>(store);
  std::int16_t ticket = -1;
  if (st.handle >= 0) {
    installReleaser();
    OpenFile& open = gOpen[store];
    if (open.ticket <= 0 || open.handle != st.handle) {
      open = OpenFile{};
      open.ticket = nextTicket();
      open.handle = st.handle;
      open.kind = st.kind;
      open.store = store;
    }
    ticket = open.ticket;
  } else {
    gOpen.erase(store);
  }
  std::memcpy(b, &ticket, 2);
  std::memcpy(b + 2, &st.valueCount, 2);
  std::memcpy(b + 4, &st.kind, 2);
  std::memcpy(b + 6, &st.skip, 2);
  std::memcpy(b + 8, &st.position, 4);
  std::memset(b + 12, 0, 16);
  std::memcpy(b + 12, st.name, std::min<std::size_t>(16, std::strlen(st.name)));
  return true;
}

std::size_t vdb_OpenRecordFileCount() { return gOpen.size(); }

bool vdb_ReadCountText(RecStream& s, std::uint16_t& count) {
  char c = 0;
  do {
    if (!s.read(&c, 1)) return false;
  } while (!isDigit(c));
  std::string t;
  while (isDigit(c)) {
    t += c;
    if (t.size() > 40) return false;
    if (!s.read(&c, 1)) break;
  }
  unsigned long v = 0;
  for (char d : t) {
    v = v * 10 + unsigned(d - '0');
    if (v > 65535) return false;
  }
  count = std::uint16_t(v);
  return true;
}

bool vdb_ReadNumberText(RecStream& s, double& value) {
  char c = 0;
  do {
    if (!s.read(&c, 1)) return false;
  } while (!(isDigit(c) || c == '-' || c == '+' || c == '*'));
  std::string t;
  if (c == '*') {
    // A field of stars: the writer's text of a value it cannot show (not a
    // number). It stands for one value, so that the values after it keep
    // their places.
    int stars = 0;
    while (c == '*') {
      if (++stars > 40) return false;
      if (!s.read(&c, 1)) break;
    }
    value = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  bool more = true;
  auto take = [&]() {
    t += c;
    more = s.read(&c, 1);
    return t.size() <= 40;
  };
  if (!take()) return false;
  while (more && isDigit(c))
    if (!take()) return false;
  if (more && (c == '.' || c == ',')) {
    if (!take()) return false;
    while (more && isDigit(c))
      if (!take()) return false;
  }
  if (more && (c == 'E' || c == 'D')) {
    if (!take()) return false;
    if (!more || (c != '+' && c != '-')) return false;
    while (more && (isDigit(c) || std::strchr("deED+-.,", c)))
      if (!take()) return false;
  }
  if (t.size() > 40) return false;
  value = model::nc_ParseReal(t.c_str());
  return true;
}

bool vdb_CheckHeader(RecStream& s, model::GateInstance* inst, RecordFileState& st) {
  double first = 0.0;
  switch (st.kind) {
  case kKindVdb:
    if (!getU16(s, st.valueCount)) return false;
    break;
  case kKindVat:
    if (!vdb_ReadCountText(s, st.valueCount)) return false;
    break;
  case kKindVal: {
    // The set-up before the samples: settings, channel records, the gate
    // channel's record, the axes, then the gate paths.
    std::uint8_t f = 0;
    std::uint16_t c = 0;
    if (!s.seek(2) || !getU8(s, f) || !s.skip(24) || !getU16(s, c) || c > kMaxChannels) return false;
    if (!s.skip(long(kChannelRecordSize) * (c + (f ? 1 : 0)) + 2 + 5 * long(kAxisRecordSize))) return false;
    st.valueCount = c;
    for (int p = 0; p < c + (f ? 1 : 0); ++p) {
      std::uint16_t w = 1;
      int words = 0;
      while (w != 0) {
        if (!getU16(s, w) || ++words > kMaxPathWords) return false;
      }
    }
    break;
  }
  default: return false;
  }
  st.position = std::uint32_t(s.tell());
  if (!readFirst(s, st, first)) return false;
  // The first channel read lies inside the record (the form may have asked
  // it before the file's value count was known).
  if (st.valueCount > 0 && st.skip >= st.valueCount) st.skip = std::uint16_t(st.valueCount - 1);
  setStatus(inst, first);
  return true;
}

bool vdb_OpenRecordFile(model::GateRecord* gate, model::GateInstance* inst, const std::string& chosen) {
  RecordFileState st;
  if (!gate || !vdb_LoadState(gate, inst, st)) return false;
  if (st.handle > 0) vdb_CloseRecordFile(gate, inst, false);
  vdb_LoadState(gate, inst, st);
  st.handle = -1;
  if (!st.name[0]) std::strcpy(st.name, ".VDB");
  std::string path = chosen;
  if (path.empty()) {
    // The open dialog on the record directory (the file layer's own rule
    // for a ".V" kind answers no file, so a record gate could never get one),
    // offering the gate's file by its bare name.
    std::string dir = gPath.substr(0, modelfiles::gem_LastSlash(gPath, 251));
    if (dir.empty()) dir = modelfiles::gem_CurrentDir(baseFolder());
    std::string chosenPath;
    const auto& choose = vdb_FileChooser();
    if (!choose || !choose(dir + "*.V*", std::string(vf_BaseName(st.name)), gate->Kind == kKindWriteRecord,
                           chosenPath) ||
        chosenPath.empty()) {
      vdb_StoreState(gate, inst, st);
      return false;
    }
    path = chosenPath;
  }
  // A bare name lies in the record directory, a relative path in the
  // project's folder; the printer is a name of its own.
  const bool printerName = vf_BaseName(path).substr(0, 7) == "PRINTER";
  if (!printerName) {
    const std::string n = plat::path::normalize(path);
    if (plat::path::isAbsolute(n))
      path = n;
    else if (n.find('/') == std::string::npos && !gPath.empty())
      path = plat::path::normalize(modelfiles::gem_JoinPath(gPath, n));
    else
      path = plat::path::normalize(plat::path::join(baseFolder(), n));
  }
  const std::uint16_t kind = vf_OutputKindOf(path);
  if (kind == kKindNone) {
    vdb_StoreState(gate, inst, st);
    return false;
  }
  if (!printerName) gPath = modelfiles::gem_CurrentDir(plat::path::dirName(path));
  const std::string name = printerName ? std::string(vf_BaseName(path)).substr(0, 16) : storedName(path);
  std::memset(st.name, 0, sizeof st.name);
  std::memcpy(st.name, name.data(), std::min<std::size_t>(16, name.size()));
  st.kind = kind;
  std::size_t slots = 0;
  const double* store = storageOf(gate, inst, slots);
  if (store && !printerName) {
    installReleaser();
    gChosen[store] = Chosen{path, nameOf(st)};
  }
  // Chosen anew: a refusal of it is told, whatever was told before.
  forgetRefused(store);
  if (gate->Kind == kKindReadRecord) {
    if (kind == kKindPrinter) {
      tellRefused(store, nameOf(st), 50044, {});
      vdb_StoreState(gate, inst, st);
      return false;
    }
    FileHandle h = -1;
    std::string opened = path;
    if (modelfiles::gem_OpenForReading(opened, h) >= 1) {
      FileStream f(h, false);
      if (vdb_CheckHeader(f, inst, st)) {
        st.handle = h;
      } else {
        modelfiles::gem_Fclose(h);
        tellRefused(store, nameOf(st), 50037, opened + ": no record file of its kind (its head cannot be read)");
      }
    } else {
      // The file chosen for the gate cannot be read: the user is told why.
      tellRefused(store, nameOf(st), 50037, path + ": " + whyNotReadable(path));
    }
    storeOpened(gate, inst, st, opened, std::string());
  } else {
    if (kind < kKindVdb) {
      tellRefused(store, nameOf(st), 50044, {});
      vdb_StoreState(gate, inst, st);
      return false;
    }
    std::string work, detail;
    if (const int failed = openForWriting(gate, st, Place{path, {}}, work, detail)) tellRefused(store, nameOf(st), failed, detail);
    storeOpened(gate, inst, st, path, work);
  }
  return st.handle >= 0;
}

void vdb_ReopenRecordFile(model::GateRecord* gate, model::GateInstance* inst) {
  RecordFileState st;
  if (!vdb_LoadState(gate, inst, st) || !st.name[0]) return;
  if (st.handle >= 1) {
    // Already open in this process (read on by the steps of Setup): the run
    // that starts now reads from the first record again.
    vdb_RewindRecordFile(gate, inst);
    return;
  }
  const Place place = placeOf(gate, inst, st);
  bool outside = place.path.empty();
  std::string name;
  const FileHandle h = outside ? FileHandle(-1) : openPlaceForReading(place, name, outside);
  std::size_t slots = 0;
  const double* store = storageOf(gate, inst, slots);
  if (outside) {
    // A name that leads out of the project's folder (also through a link): refused.
    tellRefused(store, nameOf(st), 50044, {});
    return;
  }
  if (h < 1) return;
  const std::uint16_t kind = st.kind;
  FileStream f(h, false);
  if (kind != kKindPrinter && vdb_CheckHeader(f, inst, st)) {
    st.handle = h;
    forgetRefused(store);
  } else {
    modelfiles::gem_Fclose(h);
    st.handle = -1;
  }
  storeOpened(gate, inst, st, name, std::string(), place.folder);
}

void vdb_ReopenWriteFile(model::GateRecord* gate, model::GateInstance* inst) {
  RecordFileState st;
  if (!gate || gate->Kind != kKindWriteRecord || !vdb_LoadState(gate, inst, st)) return;
  if (st.handle > 0) {
    // Still open from an earlier pass of this process (the steps of Setup):
    // the run that starts now writes its records from the first on, so the
    // file never holds a time before one it already has.
    vdb_RewindRecordFile(gate, inst);
    return;
  }
  if (st.handle == 0) return;   // the printer: kept as it is
  // Only a file chosen in the form: its kind was taken from its name then.
  if (!st.name[0] || (st.kind != kKindVdb && st.kind != kKindVat && st.kind != kKindPrinter)) return;
  const Place place = st.kind == kKindPrinter ? Place{} : placeOf(gate, inst, st);
  std::size_t slots = 0;
  const double* store = storageOf(gate, inst, slots);
  if (st.kind != kKindPrinter && place.path.empty()) {
    // A name that leads out of the project's folder: nothing is written.
    tellRefused(store, nameOf(st), 50044, {});
    return;
  }
  std::string work, detail;
  if (const int failed = openForWriting(gate, st, place, work, detail)) {
    // 50044 for a place that leads out of the folder through a link.
    st.handle = -1;
    tellRefused(store, nameOf(st), failed, detail);
  }
  storeOpened(gate, inst, st, place.path, work, place.folder);
}

void vdb_RewindRecordFile(model::GateRecord* gate, model::GateInstance* inst) {
  RecordFileState st;
  if (!gate || !vdb_LoadState(gate, inst, st) || st.handle < 1) return;
  FileStream f(st.handle, false);
  if (!f.seek(long(st.position))) {
    if (gate->Kind == kKindReadRecord) setStatus(inst, kEndMarker);
    return;
  }
  if (gate->Kind == kKindReadRecord) {
    double v = 0.0;
    setStatus(inst, readFirst(f, st, v) ? v : kEndMarker);
    if (OpenFile* open = openFileFor(gate, inst)) open->readAt[inst] = f.tell();
  } else if (gate->Kind == kKindWriteRecord) {
    // A new run writes its records from the first on; nothing of an earlier
    // run is left behind them.
    OpenFile* open = openFileFor(gate, inst);
    if (open) open->pending.clear();
    if (::ftruncate(st.handle, off_t(st.position)) != 0) {
      if (open) failWrite(*open, errno);
    } else if (open) {
      open->failed = false;   // the file holds its head alone again: this run writes it anew
    }
  }
}

void vdb_CloseRecordFile(model::GateRecord* gate, model::GateInstance* inst, bool includePrinter) {
  RecordFileState st;
  if (!vdb_LoadState(gate, inst, st) || st.handle < 0) return;
  if (st.handle == 0 && !includePrinter) return;
  // The entry knows the file as it was opened (and a Write-Record gate's
  // last record).
  if (OpenFile* open = openFileFor(gate, inst)) closeOpen(*open);
  st.handle = -1;
  vdb_StoreState(gate, inst, st);
}

// The type a record gate's pin slot is read and written by: a pin still of
// the open type (a record gate wired only to other record gates, or to
// nothing) carries the f64 values of the record file, as a REAL pin does;
// a word pin (binary, digital) holds a word.
static model::PinSignalType recordSlotType(model::PinSignalType t) {
  return t == model::kTypeOpen ? model::PinSignalType(model::kTypeReal) : t;
}

void vdb_ReadRecord(model::GateRecord* gate, model::GateInstance* inst) {
  RecordFileState st;
  if (!gate || !vdb_LoadState(gate, inst, st)) return;
  double* status = statusSlot(inst);
  if (st.handle < 1 || (status && *status == kEndMarker)) {
    setStatus(inst, kNoRecordFile);
    return;
  }
  FileStream f(st.handle, false);
  // An instance reads on where it stopped (the file may be shared by the
  // instances of one gate).
  OpenFile* open = openFileFor(gate, inst);
  if (open) {
    auto at = open->readAt.find(inst);
    if (at != open->readAt.end() && !f.seek(at->second)) {
      setStatus(inst, kEndMarker);
      return;
    }
  }
  // The values read lie inside the record: never more than it holds after
  // those passed over, so that the next record's time stays where it is.
  const unsigned skip = std::min<unsigned>(st.skip, st.valueCount);
  const unsigned m = std::min<unsigned>(st.valueCount - skip, gate->OutputCount);
  if (!skipValues(f, st, long(skip))) {
    setStatus(inst, kEndMarker);
    return;
  }
  for (unsigned k = 0; k < m; ++k) {
    double v = 0.0;
    if (!readFirst(f, st, v)) {
      setStatus(inst, kEndMarker);
      return;
    }
    // Into the output's slot by its pin's type (a word output takes a word).
    if (inst->OutputValues && (!inst->OutputSlotCount || k < inst->OutputSlotCount))
      model::slot_SetValue(&inst->OutputValues[k], recordSlotType(gate->Outputs && k < gate->OutputCount
                                                                     ? gate->Outputs[k].Type
                                                                     : model::PinSignalType(model::kTypeReal)),
                           v);
  }
  if (st.valueCount > skip + m) skipValues(f, st, long(st.valueCount) - long(m) - long(skip));
  double next = 0.0;
  setStatus(inst, readFirst(f, st, next) ? next : kEndMarker);
  if (open) open->readAt[inst] = f.tell();
}

void vdb_WriteRecord(model::GateRecord* gate, model::GateInstance* inst) {
  RecordFileState st;
  if (!gate || !vdb_LoadState(gate, inst, st) || st.handle < 0 || !inst->StateValues) return;
  const std::size_t n = inst->StateSlotCount ? std::min<std::size_t>(gate->StateCount, inst->StateSlotCount)
                                             : gate->StateCount;
  if (OpenFile* open = openFileFor(gate, inst)) writeValues(*open, inst->StateValues, n);
}

void vdb_StepRecordGate(model::GateRecord* gate, model::GateInstance* inst, double t) {
  if (!gate || !inst) return;
  if (gate->Kind == kKindReadRecord) {
    double* status = statusSlot(inst);
    if (!status) return;
    // Every record whose time has come; a tiny margin keeps a record stamped
    // with the step's own time from waiting a step because of rounding.
    const double due = t + 1e-9 * std::max(1.0, std::fabs(t));
    for (int guard = 0; guard < 1000000; ++guard) {
      const double next = *status;
      // A record without a time (NaN) cannot wait for it: it is taken now,
      // so that the records after it are read at theirs.
      if (next == kNoRecordFile || next == kEndMarker || (!std::isnan(next) && !(next <= due))) break;
      vdb_ReadRecord(gate, inst);
    }
    if (*status == kEndMarker) vdb_ReadRecord(gate, inst);   // end reached: no file any more
    return;
  }
  if (gate->Kind != kKindWriteRecord || !inst->StateValues) return;
  OpenFile* open = openFileFor(gate, inst);
  if (!open) return;
  const unsigned n = std::min<unsigned>(gate->StateCount, inst->StateSlotCount ? inst->StateSlotCount : gate->StateCount);
  if (n == 0) return;
  double* st = inst->StateValues;
  // This instance's record of an earlier time is final now.
  auto mine = std::find_if(open->pending.begin(), open->pending.end(),
                           [inst](const auto& p) { return p.first == inst; });
  if (mine != open->pending.end() && st[0] != t) {
    writeValues(*open, mine->second.data(), mine->second.size());
    open->pending.erase(mine);
    mine = open->pending.end();
  }
  st[0] = t;
  for (unsigned k = 1; k < n && k <= gate->InputCount; ++k) {
    const unsigned p = k - 1;
    const double* slot = nullptr;
    if (inst->InputRefs && p < inst->InputRefCount && inst->InputRefs[p]) slot = inst->InputRefs[p];
    else if (inst->InputValues && p < inst->InputSlotCount) slot = &inst->InputValues[p];
    // Read by its pin's type: a word input's slot holds a word, a REAL one an f64.
    st[k] = model::slot_Value(slot, recordSlotType(gate->Inputs ? gate->Inputs[p].Type
                                                               : model::PinSignalType(model::kTypeReal)));
  }
  // The record waits in the entry as well, so that closing writes it even
  // when the gate's values are gone by then.
  if (mine == open->pending.end()) mine = open->pending.insert(open->pending.end(), {inst, {}});
  mine->second.assign(st, st + n);
}

void vdb_CloseAllRecordFiles() {
  // Only what the entries hold: the gates' storage may be gone already.
  for (auto& [store, open] : gOpen) closeOpen(open);
  gOpen.clear();
  gChosen.clear();
}

} // namespace rec
