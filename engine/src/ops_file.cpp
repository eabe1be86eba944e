// File records and text conversions. A file record is char[128] path,
// char[6] mask, i16 handle (below 1: closed). Handles index a small table of
// open files of the interpreter.
//
// A record's path comes from a project file or from block code: it names a
// file inside the project's folder (without a project: the current
// directory), never one outside it, also after links are resolved. An
// absolute path elsewhere, a ".." that leaves the folder, a folder on the way
// that is a link leading out, or a link as the last component makes the file
// operation fail (its pushed result, the only failure the primitives
// report). A file the user chose for the record in this process's file
// selector is taken as chosen.
#include "engine/vm.h"
#include "engine/typefiles.h"
#include "display/viewport.h"

#include "model/document.h"
#include "modelfiles/filelayer.h"
#include "modelfiles/project.h"
#include "platform/paths.h"

#include "model/numbers.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <map>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace engine {

namespace {
constexpr unsigned kRecordSize = 136, kHandleAt = 134, kMaxFiles = 32;
std::FILE* gFiles[kMaxFiles + 1] = {};
// The record each open file was opened for: a handle number met in another
// record (read from a file, copied) does not close it.
const std::uint8_t* gOwners[kMaxFiles + 1] = {};

// The file chosen in the file selector for a record, while the record
// still names it.
std::map<const std::uint8_t*, std::string> gChosen;

std::FILE* fileOf(std::int16_t h) { return h >= 1 && h <= std::int16_t(kMaxFiles) ? gFiles[h] : nullptr; }
bool closeFile(std::int16_t h);
// Extra values that go away (a gate deleted, its parameters reallocated)
// take the files opened for the records inside them along.
void releaseOwned(double* extra, std::size_t count) {
  const auto begin = reinterpret_cast<std::uintptr_t>(extra);
  const std::uintptr_t end = begin + count * sizeof(double);
  for (unsigned k = 1; k <= kMaxFiles; ++k) {
    const auto at = reinterpret_cast<std::uintptr_t>(gOwners[k]);
    if (gFiles[k] && gOwners[k] && at >= begin && at < end) closeFile(std::int16_t(k));
  }
  for (auto it = gChosen.begin(); it != gChosen.end();) {
    const auto at = reinterpret_cast<std::uintptr_t>(it->first);
    it = at >= begin && at < end ? gChosen.erase(it) : std::next(it);
  }
}

// Whether a record's name is the file chosen for it in the file selector.
bool chosenFor(const std::uint8_t* record, const std::string& name) {
  auto it = gChosen.find(record);
  return record && it != gChosen.end() && it->second == name;
}

// The file a name of a record stands for, opened with an fopen mode: a
// chosen file as chosen, any other inside the record folder. Null when it
// cannot be opened or leads out of the folder (or the name is empty).
std::FILE* openNamed(const std::uint8_t* record, const std::string& name, const char* mode) {
  if (name.empty()) return nullptr;
  if (chosenFor(record, name)) return std::fopen(plat::path::normalize(name).c_str(), mode);
  return plat::path::fopenInside(vm_FileFolder(), name, mode);
}

bool removeNamed(const std::uint8_t* record, const std::string& name) {
  if (name.empty()) return false;
  if (chosenFor(record, name)) return std::remove(plat::path::normalize(name).c_str()) == 0;
  return plat::path::removeInside(vm_FileFolder(), name);
}

// Renames a record's file to a name inside the record folder (never a chosen one).
bool renameNamed(const std::uint8_t* record, const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return false;
  if (!chosenFor(record, from)) return plat::path::renameInside(vm_FileFolder(), from, to);
  std::string leaf;
  const int dir = plat::path::openFolderInside(vm_FileFolder(), to, leaf);
  if (dir < 0) return false;
  const bool ok = ::renameat(AT_FDCWD, plat::path::normalize(from).c_str(), dir, leaf.c_str()) == 0;
  ::close(dir);
  return ok;
}
std::int16_t addFile(std::FILE* f, const std::uint8_t* owner = nullptr) {
  if (!f) return -1;
  if (owner) model::doc_AddExtraReleaser(releaseOwned);
  for (unsigned k = 1; k <= kMaxFiles; ++k)
    if (!gFiles[k]) { gFiles[k] = f; gOwners[k] = owner; return std::int16_t(k); }
  std::fclose(f);
  return -1;
}
bool closeFile(std::int16_t h) {
  std::FILE* f = fileOf(h);
  if (!f) return false;
  gFiles[h] = nullptr;
  gOwners[h] = nullptr;
  return std::fclose(f) == 0;
}
} // namespace

std::string vm_FileFolder() {
  if (!modelfiles::ProjectPath.empty()) return plat::path::dirName(plat::path::normalize(modelfiles::ProjectPath));
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

bool gt_CloseRecordFiles(const void* entries, unsigned count, std::uint8_t* base, std::size_t baseBytes, bool close) {
  if (!entries || !base) return false;
  bool any = false;
  const auto* e = static_cast<const std::uint8_t*>(entries);
  for (unsigned i = 0; i < count; ++i, e += kTypeFieldSize) {
    if (e[0] != kTypeFieldFile) continue;
    const std::size_t at = std::size_t(e[44] | (e[45] << 8));
    if (at + kRecordSize > baseBytes) continue;   // outside the parameter block
    std::uint8_t* rec = base + at;
    std::int16_t h;
    std::memcpy(&h, rec + kHandleAt, 2);
    if (close && fileOf(h) && gOwners[h] == rec) {
      closeFile(h);
      any = true;
    }
    h = -1;
    std::memcpy(rec + kHandleAt, &h, 2);
  }
  return any;
}

bool gt_SelectRecordFile(std::uint8_t* record, std::string* sink) {
  if (!record) return false;
  struct Output {
    std::string* previous;
    ~Output() { disp::vp_SetOutputSink(previous); }
  } output{disp::vp_SetOutputSink(sink)};
  std::int16_t h;
  std::memcpy(&h, record + kHandleAt, 2);
  if (fileOf(h) && gOwners[h] == record) closeFile(h);
  h = -1;
  std::memcpy(record + kHandleAt, &h, 2);
  char* mask = reinterpret_cast<char*>(record + 128);
  if (!mask[0]) std::memcpy(mask, ".*", 3);
  std::string path(reinterpret_cast<char*>(record), strnlen(reinterpret_cast<char*>(record), 128));
  std::string name;
  const std::size_t cut = path.find_last_of("\\/:");
  if (!path.empty()) name = path.substr(cut == std::string::npos ? 0 : cut + 1, 12);
  if (path.empty()) path = modelfiles::gem_CurrentDir(std::filesystem::current_path().string());
  else path = modelfiles::gem_JoinPath(path, name);
  const std::string kind(mask, strnlen(mask, 6));
  if (!modelfiles::gem_FileSelect(path, kind) || path.size() >= 128) return false;
  std::memset(record, 0, 128);
  std::memcpy(record, path.data(), path.size());
  model::doc_AddExtraReleaser(releaseOwned);
  gChosen[record] = path;
  return true;
}

bool vm_FileOpenFor(const std::uint8_t* record) {
  if (!record) return false;
  std::int16_t h;
  std::memcpy(&h, record + kHandleAt, 2);
  return fileOf(h) && gOwners[h] == record;
}

void Vm::opFile(const Instr& I) {
  const unsigned op = I.op;
  auto recordPath = [&](std::uint8_t* rec) {
    return std::string(reinterpret_cast<char*>(rec), strnlen(reinterpret_cast<char*>(rec), 128));
  };
  auto getHandle = [&](std::uint8_t* rec) { std::int16_t h; std::memcpy(&h, rec + kHandleAt, 2); return h; };
  auto setHandle = [&](std::uint8_t* rec, std::int16_t h) { std::memcpy(rec + kHandleAt, &h, 2); };
  auto pushBool = [&](bool b) { pushWord(b ? 1 : 0); };
  // The byte count of 121, 122, 129, 131, 133: n, or the count operand when n is 0.
  auto countOf = [&]() -> std::int32_t { return I.n ? std::int32_t(I.n) : std::int32_t(rdInt(addr(I, 2))); };
  auto readText = [&](unsigned k) {
    std::string s;
    const std::uint32_t a = addr(I, k);
    for (unsigned i = 0; i < 256; ++i) {
      char c = 0;
      if (!space_.read(a + i, &c, 1) || c == 0) break;
      s.push_back(c);
    }
    if (s.empty() && !space_.translate(a, 1, false)) fail("text operand outside the mapped memory");
    return s;
  };
  switch (op) {
  case 121: case 122: {
    std::uint8_t* rec = ptr(addr(I, 0), kRecordSize, true);
    if (!rec) return;
    const std::int32_t bytes = countOf();
    if (stopped()) return;
    std::FILE* f = fileOf(getHandle(rec));
    if (bytes < 1 || !f) { pushBool(false); return; }
    std::uint8_t* buf = ptr(addr(I, 1), std::uint32_t(bytes), op == 121);
    if (!buf) return;
    if (op == 121) {
      const std::size_t got = std::fread(buf, 1, std::size_t(bytes), f);
      if (got < std::size_t(bytes)) buf[got] = 0;
      pushBool(got > 0);
    } else {
      pushBool(std::fwrite(buf, 1, std::size_t(bytes), f) == std::size_t(bytes));
    }
    return;
  }
  case 123: {
    std::uint8_t* rec = ptr(addr(I, 0), kRecordSize, true);
    std::int32_t pos = 0;
    if (!rec || !rd(addr(I, 1), &pos, 4)) return;
    const std::int16_t mode = rdInt(addr(I, 2));
    if (stopped()) return;
    if (std::FILE* f = fileOf(getHandle(rec)))
      std::fseek(f, pos, mode < 0 ? SEEK_SET : mode == 0 ? SEEK_CUR : SEEK_END);
    return;
  }
  case 124: case 125: case 126: case 128: {
    std::uint8_t* rec = ptr(addr(I, 0), kRecordSize, true);
    if (!rec) return;
    if (op == 128) { pushBool(fileOf(getHandle(rec)) != nullptr); return; }
    if (op == 126) {
      pushBool(removeNamed(rec, recordPath(rec)));
      return;
    }
    const bool closed = closeFile(getHandle(rec));
    setHandle(rec, -1);
    if (op == 125) { pushBool(closed); return; }
    const std::string path = recordPath(rec);
    std::FILE* f = openNamed(rec, path, "w+b");
    if (!f && errno != EXDEV && errno != ELOOP) f = openNamed(rec, path, "r+b");
    const std::int16_t h = addFile(f, rec);
    setHandle(rec, h);
    pushBool(h >= 1);
    return;
  }
  case 127: {
    std::uint8_t* rec = ptr(addr(I, 0), kRecordSize, true);
    if (!rec) return;
    const std::string second = readText(1);
    if (stopped()) return;
    const std::string path = recordPath(rec);
    std::string to;
    if (second.size() < 128 && plat::path::pathInside(vm_FileFolder(), second, to)) to = second;
    else to.clear();
    if (path.empty() || to.empty()) { pushBool(false); return; }
    std::FILE* f = openNamed(rec, path, "wb");
    if (!f || std::fclose(f) != 0) { pushBool(false); return; }
    if (!renameNamed(rec, path, to)) { pushBool(false); return; }
    std::memset(rec, 0, 128);
    std::memcpy(rec, second.data(), second.size());
    pushBool(true);
    return;
  }
  case 129: case 131: case 133: {
    std::int32_t digits = countOf();
    if (stopped()) return;
    if (digits < 0) digits = 0;
    if (digits > 255) digits = 255;   // the buffer holds 256 bytes with its zero byte
    char buf[256] = {};
    if (op == 129) {
      const double v = rdReal(addr(I, 0));
      if (stopped()) return;
      model::nc_FormatRealRange(v, buf, sizeof buf, digits);
    } else if (op == 131) {
      const std::int16_t v = rdInt(addr(I, 0));
      if (stopped()) return;
      model::nc_FormatIntFit(v, buf, sizeof buf, digits);   // too wide: stars, as for a REAL
    } else {
      for (std::int32_t k = 0; k < digits; ++k) {
        const std::uint16_t w = rdWord(addr(I, 0) + 2 * std::uint32_t(k / 16));
        if (stopped()) return;
        buf[k] = (w >> (k % 16)) & 1 ? '1' : '0';
      }
    }
    const std::size_t len = strnlen(buf, 255);
    wr(addr(I, 1), buf, std::uint32_t(len + 1));
    return;
  }
  case 130: case 132: {
    const std::string s = readText(0);
    if (stopped()) return;
    if (op == 130) pushReal(model::nc_ParseReal(s.c_str()));
    else pushWord(std::uint16_t(model::nc_ParseDecimal(s.c_str())));
    return;
  }
  case 134: {
    const std::string s = readText(0);
    if (stopped()) return;
    const std::size_t words = (s.size() + 15) / 16;
    for (std::size_t w = 0; w < words; ++w) {
      std::uint16_t v = 0;
      for (std::size_t b = 0; b < 16 && w * 16 + b < s.size(); ++b)
        if (s[w * 16 + b] == '1') v = std::uint16_t(v | (1u << b));
      if (!pushWord(v)) return;
    }
    return;
  }
  default: fail("instruction " + std::to_string(op) + " has no primitive");
  }
}

} // namespace engine
