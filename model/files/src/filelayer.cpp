/*
 * Wraps POSIX file descriptors as FileHandle values and supplies path, dialog and whole-file
 * helpers over a replaceable FileServices object. Names are placed before opening: bare relative
 * names go into the temporary folder, names starting with "." are resolved by the services, and
 * the "$$$$$$$$." placeholder becomes the remembered dialog name. Every handle made through
 * toHandle raises an atomic counter that a successful gem_Fclose lowers, so gem_OpenCount reports
 * the handles still open. Reads and writes loop over short transfers and EINTR, and whole-file
 * reads are capped by maxBytes.
 */
#include "modelfiles/filelayer.h"

#include "modelfiles/messages.h"
#include "model/services.h"
#include "platform/paths.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace modelfiles {

namespace {
// Used whenever no services object has been installed.
FileServices g_defaultServices;
// Not owned: setFileServices only swaps the pointer and never deletes it.
FileServices* g_services = nullptr;
std::atomic<int> g_open{0};

bool isSep(char c) { return c == '/' || c == '\\'; }

// Replaces the chosen-name placeholder "$$$$$$$$." (to the end) by the name
// the dialog remembered, when it fits.
std::string replacePlaceholder(std::string name) {
  // Everything from the placeholder to the end is replaced. With the placeholder at index 10, the
  // remembered name must be shorter than 251 characters; otherwise, or when it is empty, the name
  // is returned unchanged.
  const auto at = name.find("$$$$$$$$.");
  if (at == std::string::npos) return name;
  const std::string real = fileServices().rememberedName();
  if (real.empty() || real.size() >= 261 - at) return name;
  return name.substr(0, at) + real;
}

FileHandle toHandle(int fd) {
  if (fd < 0) return -1;
  // Descriptors above 32767, and descriptor 0, are closed and refused, since handles below 1 mean
  // "none" to every function here. Only accepted descriptors are counted.
  if (fd > 32767 || fd < 1) { ::close(fd); return -1; }
  ++g_open;
  return FileHandle(fd);
}

// An existing, non-empty regular file: for reading and writing (or reading
// only when that fails), or for reading only. The open never waits (a FIFO
// put in the file's place is refused, not waited on).
int openExistingFile(const std::string& p, bool readOnly) {
  const int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  // Read-write is tried first, and read-only only when it fails or when readOnly asks for it.
  int fd = readOnly ? -1 : ::open(p.c_str(), O_RDWR | flags);
  if (fd < 0) fd = ::open(p.c_str(), O_RDONLY | flags);
  if (fd < 0) return -1;
  struct stat st {};
  // Directories, devices and empty files are refused after opening, on the same descriptor, so the
  // checked file is the one that was opened.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 1) {
    ::close(fd);
    return -1;
  }
  // Non-blocking mode is cleared once the open has succeeded, so later reads and writes block as
  // usual.
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}
} // namespace

std::string gem_ChosenName(const std::string& path) { return replacePlaceholder(path); }

// The command code gem_FileSelect passes to gem_DialogFor to pick the dialog.
std::uint16_t FileCommandCode = 0;

// The default services answer no dialog, so selection falls back to the pattern path.
bool FileServices::fileDialog(FileDialog, const std::string&, std::string&) { return false; }
std::string FileServices::tempDir() {
  const char* t = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to "/tmp".
  return t && *t ? std::string(t) : std::string("/tmp");
}

FileServices& fileServices() { return g_services ? *g_services : g_defaultServices; }
FileServices* setFileServices(FileServices* s) {
  // The previous object is returned so the caller can reinstall it later; null restores the
  // defaults.
  FileServices* prev = g_services;
  g_services = s;
  return prev;
}

// Returns the index just past the last '/' or '\\'. It returns 0 when there is no separator or
// when size leaves fewer than 17 bytes after it: for "a/b/x", after is 4, so size must be at least
// 21.
std::size_t gem_LastSlash(std::string_view path, std::size_t size) {
  std::size_t after = 0;
  for (std::size_t i = 0; i < path.size(); ++i)
    if (isSep(path[i])) after = i + 1;
  if (after == 0 || size < after + 17) return 0;
  return after;
}

std::string gem_JoinPath(std::string_view path, std::string_view name) {
  std::size_t after = 0;
  for (std::size_t i = 0; i < path.size(); ++i)
    if (isSep(path[i])) after = i + 1;
  std::string out(path.substr(0, after));
  // The directory part, separator included, is kept and the name is cut to 16 characters:
  // "dir/old.md" with "new.md" gives "dir/new.md"; a path with no separator gives just the name.
  out += name.substr(0, 16);
  return out;
}

std::string gem_CurrentDir(std::string_view path) {
  std::string out(path);
  // Ensures a trailing separator; an empty path becomes "/".
  if (out.empty() || !isSep(out.back())) out += '/';
  return out;
}

FileDialog gem_DialogFor(std::string_view kind, std::uint16_t command) {
  // Positions past the end read as NUL, so short kind strings never match.
  auto at = [&](std::size_t i) { return i < kind.size() ? kind[i] : '\0'; };
  // The command codes are checked before the kind characters. Among the characters, the one at
  // index 3 is tested before an 'M' at index 1: ".MCO" gives AskOpenPreset.
  if (command == 207) return FileDialog::AnswerPendingOpenB;
  if (command == 288) return FileDialog::AnswerNoneC;
  if (command == 287) return FileDialog::AnswerNoneD;
  if (at(1) == 'P') return FileDialog::AnswerNoneA;
  if (at(1) == 'V') return FileDialog::AnswerNoneB;
  if (at(2) == 'P') return FileDialog::AnswerNoneC;
  if (at(3) == 'L') return FileDialog::AnswerPendingOpen;
  if (at(1) == 'M') return FileDialog::AskOpenPreset;
  return FileDialog::OpenWithDirList;
}

bool gem_FileSelect(std::string& path, std::string_view kind) {
  return gem_FileSelectWith(path, kind, gem_DialogFor(kind, FileCommandCode));
}

bool gem_FileSelectWith(std::string& path, std::string_view kind, FileDialog service) {
  std::size_t after = 0;
  for (std::size_t i = 0; i < path.size(); ++i)
    if (isSep(path[i])) after = i + 1;
  const std::string dir = path.substr(0, after);
  const std::string pattern = dir + "*" + std::string(kind);
  std::string chosen;
  bool answered = false;
  switch (service) {
  // These four services never open a dialog and always end as unanswered.
  case FileDialog::AnswerNoneA: case FileDialog::AnswerNoneB:
  case FileDialog::AnswerNoneC: case FileDialog::AnswerNoneD:
    answered = false;
    break;
  default:
    answered = fileServices().fileDialog(service, pattern, chosen);
  }
  if (!answered || chosen.empty()) {
    path = pattern;
    return false;
  }
  // A chosen name that is absolute or has any separator is taken as a full path; a bare name is
  // joined to the old directory.
  bool full = plat::path::isAbsolute(chosen);
  for (char c : chosen) full |= isSep(c);
  path = full ? chosen : dir + chosen;
  return true;
}

FileHandle gem_OpenSelected(std::string& path, std::string_view kind) {
  // Any file already at the chosen path is deleted, so the open creates it anew. h starts at 0, so
  // no earlier handle is closed.
  if (!gem_FileSelect(path, kind)) return -1;
  gem_Fdelete(path);
  FileHandle h = 0;
  return gem_OpenOrCreate(path, h);
}

static std::string placeTemp(const std::string& name, bool anySeparator) {
  std::string n = plat::path::normalize(name);
  if (n.empty()) return n;
  bool sep = false;
  for (char c : name) sep |= isSep(c);
  // Absolute names and names starting with "." stay where they are. With anySeparator, so does any
  // name whose unnormalized form has a separator. Only a bare name like "out.txt" goes into
  // tempDir(), as in "/tmp/out.txt".
  if (plat::path::isAbsolute(n) || n[0] == '.') return n;
  if (anySeparator && sep) return n;
  return plat::path::join(fileServices().tempDir(), n);
}

// Opens the file a name for writing stands for (placed as gem_OpenOrCreate
// says) with open(path); name receives the path used.
template <class Open> static FileHandle openForWrite(std::string& name, FileHandle& handle, Open open) {
  // Any handle passed in is closed first, and on failure handle is -1.
  if (handle >= 1) gem_Fclose(handle);
  handle = -1;
  const std::string p = plat::path::resolveForWrite(replacePlaceholder(placeTemp(name, true)));
  handle = toHandle(open(p));
  // Only a successful open rewrites name, cut to 250 characters.
  if (handle >= 1) name = p.substr(0, 250);
  return handle;
}

FileHandle gem_OpenOrCreate(std::string& name, FileHandle& handle) {
  return openForWrite(name, handle,
                      [](const std::string& p) { return ::open(p.c_str(), O_RDWR | O_CLOEXEC | O_CREAT, 0666); });
}

static FileHandle openExisting(std::string& name, FileHandle& handle, bool mark, bool readOnly = false) {
  if (handle >= 1) gem_Fclose(handle);
  handle = -1;
  // A name that starts with "." is resolved against the program folder ("..\"
  // from its parent); one that does not fit opens nothing.
  std::string placed = placeTemp(name, true);
  if (!placed.empty() && placed[0] == '.') placed = fileServices().resolveDotPath(placed);
  if (placed.empty()) return -1;
  std::string p = replacePlaceholder(placed);
  std::string found = plat::path::resolveExisting(p);
  struct stat st {};
  // A missing, non-regular or empty file opens nothing. With mark, an empty file is then created
  // at the placed path and closed at once, and the handle stays -1.
  if (found.empty() || ::stat(found.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 1) {
    if (mark) {
      FileHandle h = 0;
      std::string q = p;
      gem_OpenOrCreate(q, h);
      gem_Fclose(h);
    }
    return -1;
  }
  // The file is checked by path and then again on the open descriptor in openExistingFile.
  handle = toHandle(openExistingFile(found, readOnly));
  if (handle >= 1) name = found.substr(0, 250);
  return handle;
}

FileHandle gem_OpenExisting(std::string& name, FileHandle& handle) { return openExisting(name, handle, false); }
FileHandle gem_OpenForReading(std::string& name, FileHandle& handle) {
  return openExisting(name, handle, false, true);
}

FileHandle gem_CreateNew(std::string& name, FileHandle& handle) {
  return openForWrite(name, handle, [](const std::string& p) { return plat::path::createExclusive(p, 0666); });
}
FileHandle gem_OpenExistingOrMark(std::string& name, FileHandle& handle) { return openExisting(name, handle, true); }

// An adopted descriptor is counted like any other and closed when out of range.
FileHandle gem_AdoptDescriptor(int fd) { return toHandle(fd); }

// Unlike gem_OpenOrCreate, the path is neither placed nor placeholder-replaced, and an existing
// file is truncated.
FileHandle gem_Create(const std::string& path) {
  const std::string p = plat::path::resolveForWrite(plat::path::normalize(path));
  return toHandle(::open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

void gem_Fclose(FileHandle handle) {
  if (handle < 1) return;
  // The counter drops only when close succeeds. Handles below 1 are ignored, which is what makes
  // ClosingHandle harmless after a failed open.
  if (::close(handle) == 0) --g_open;
}

// count holds the bytes asked for on entry and the bytes read on return. It stops early at end of
// file or on an error, and is 0 for an invalid handle.
void gem_Fread(FileHandle handle, long& count, void* buffer) {
  long done = 0;
  auto* p = static_cast<char*>(buffer);
  while (handle >= 1 && done < count) {
    const ssize_t n = ::read(handle, p + done, std::size_t(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += long(n);
  }
  count = done;
}

void gem_Fwrite(FileHandle handle, long& count, const void* buffer) {
  long done = 0;
  const auto* p = static_cast<const char*>(buffer);
  while (handle >= 1 && done < count) {
    const ssize_t n = ::write(handle, p + done, std::size_t(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += long(n);
  }
  count = done;
}

void gem_Fdelete(std::string_view name) {
  const std::string p = plat::path::resolveExisting(plat::path::normalize(name));
  if (!p.empty()) ::unlink(p.c_str());
}

void gem_Fseek(long offset, FileHandle handle, int origin, long& position) {
  // Origin 1 is relative to the current position, 2 to the end, and anything else to the start.
  // position is -1 on failure or for an invalid handle.
  const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
  const off_t r = handle >= 1 ? ::lseek(handle, offset, whence) : off_t(-1);
  position = long(r);
}

// A relative seek that reports success when the new position is not negative.
bool gem_SkipForward(FileHandle handle, long offset) {
  long pos = 0;
  gem_Fseek(offset, handle, 1, pos);
  return pos >= 0;
}

bool gem_ReadChecked(FileHandle handle, void* buffer, long count) {
  long n = count;
  gem_Fread(handle, n, buffer);
  return n == count;
}

bool gem_WriteChecked(FileHandle handle, const void* buffer, long count) {
  long n = count;
  gem_Fwrite(handle, n, buffer);
  // A short write shows the file error message before returning false.
  if (n == count) return true;
  model::shell().msg_FileError();
  return false;
}

bool gem_Frename(std::string_view name) {
  const std::string p = plat::path::resolveExisting(plat::path::normalize(name));
  if (p.empty()) return false;
  // The file is renamed to the same name with extension "MD~", after any old file of that name is
  // removed.
  const std::string backup = plat::path::withExtension(p, "MD~");
  ::unlink(backup.c_str());
  ::rename(p.c_str(), backup.c_str());
  return false;
}

bool gem_ReadRest(FileHandle handle, std::vector<std::uint8_t>& out, std::size_t maxBytes) {
  out.clear();
  if (handle < 1) return false;
  struct stat st {};
  // For a regular file, the bytes from the current position to the size are read in one call. More
  // than maxBytes returns false with nothing read, and fewer than expected returns false with what
  // was read.
  if (::fstat(handle, &st) == 0 && S_ISREG(st.st_mode)) {
    const off_t here = ::lseek(handle, 0, SEEK_CUR);
    if (here >= 0 && st.st_size >= here) {
      const std::size_t n = std::size_t(st.st_size - here);
      if (n > maxBytes) return false;
      out.resize(n);
      long got = long(n);
      gem_Fread(handle, got, out.data());
      out.resize(std::size_t(got));
      return std::size_t(got) == n;
    }
  }
  // Other handles, such as pipes, are read in 64 KiB chunks until a read yields nothing. Passing
  // maxBytes returns false.
  char buf[65536];
  for (;;) {
    long got = sizeof buf;
    gem_Fread(handle, got, buf);
    if (got <= 0) return true;
    if (out.size() + std::size_t(got) > maxBytes) return false;
    out.insert(out.end(), buf, buf + got);
  }
}

namespace {
// Closes the handle it holds on every way out, an exception's too.
struct ClosingHandle {
  // Starting at 0 means an open that never happened is not closed.
  FileHandle h = 0;
  ~ClosingHandle() { gem_Fclose(h); }
};
} // namespace

bool gem_ReadFile(const std::string& path, std::vector<std::uint8_t>& out, std::size_t maxBytes) {
  out.clear();
  std::string p = path;
  ClosingHandle file;
  FileHandle& h = file.h;
  if (gem_OpenForReading(p, h) < 1) return false;
  const bool ok = gem_ReadRest(h, out, maxBytes);
  // On failure the caller never sees partial data.
  if (!ok) out.clear();
  return ok;
}

bool gem_ReadFile(const std::string& path, FileBytes& out, std::size_t maxBytes) {
  out.data.reset();
  out.size = 0;
  std::string p = path;
  ClosingHandle file;
  FileHandle& h = file.h;
  if (gem_OpenForReading(p, h) < 1) return false;
  struct stat st {};
  bool ok = false;
  if (::fstat(h, &st) == 0 && S_ISREG(st.st_mode)) {
    const std::size_t n = std::size_t(st.st_size);
    if (n <= maxBytes) {
      // At least one byte is always allocated, so an empty file still gets a non-null buffer.
      // nothrow turns an allocation failure into a false result with errno set to ENOMEM.
      out.data.reset(new (std::nothrow) std::uint8_t[n ? n : 1]);
      if (!out.data) errno = ENOMEM;
      long got = long(n);
      if (out.data) gem_Fread(h, got, out.data.get());
      // A file that grew meanwhile is read to its size at the open; one that
      // shrank fails as a short read.
      ok = out.data && std::size_t(got) == n;
      out.size = ok ? n : 0;
    }
  } else {
    // Non-regular inputs are collected through gem_ReadRest and copied into the buffer.
    std::vector<std::uint8_t> bytes;
    ok = gem_ReadRest(h, bytes, maxBytes);
    if (ok) {
      out.data.reset(new (std::nothrow) std::uint8_t[bytes.size() ? bytes.size() : 1]);
      ok = out.data != nullptr;
      if (ok && !bytes.empty()) std::memcpy(out.data.get(), bytes.data(), bytes.size());
      out.size = ok ? bytes.size() : 0;
    }
  }
  if (!ok) {
    out.data.reset();
    out.size = 0;
  }
  return ok;
}

// Counts handles opened through toHandle and not yet closed by gem_Fclose.
int gem_OpenCount() { return g_open.load(); }

} // namespace modelfiles
