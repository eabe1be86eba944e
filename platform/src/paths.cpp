// Paths for a system written for "\" separators and a case-insensitive file
// system, on Linux. See the table in platform/paths.h.
#include "platform/paths.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::path {

namespace {

bool isSep(char c) { return c == '/' || c == '\\'; }

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upperAscii(a[i]) != upperAscii(b[i])) return false;
  return true;
}

bool existsOnDisk(const std::string& p) {
  struct stat st;
  return ::lstat(p.empty() ? "." : p.c_str(), &st) == 0;
}

std::vector<std::string> components(const std::string& normalized) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < normalized.size()) {
    std::size_t j = normalized.find('/', i);
    if (j == std::string::npos) j = normalized.size();
    if (j > i) out.emplace_back(normalized.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

// The entry of dir whose name equals name ignoring case; "" when none. Among
// several such entries the smallest name wins, so that the result does not
// depend on the order of the directory.
std::string findIgnoringCase(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string best;
  while (dirent* e = ::readdir(d)) {
    std::string_view n(e->d_name);
    if (n == "." || n == "..") continue;
    if (equalIgnoringCase(n, name) && (best.empty() || n < best)) best = std::string(n);
  }
  ::closedir(d);
  return best;
}

std::string appendComponent(const std::string& base, const std::string& comp) {
  if (base.empty()) return comp;
  if (base == "/") return "/" + comp;
  return base + "/" + comp;
}

// Walks the components of p. Every existing component is taken as it is on
// disk (exact first, else ignoring case). With keepMissing the first missing
// component and all after it are kept as given; without it a missing
// component gives "".
std::string resolveComponents(const std::string& p, bool keepMissing) {
  std::string cur = isAbsolute(p) ? "/" : "";
  std::vector<std::string> comps = components(p);
  bool missing = false;
  for (const std::string& c : comps) {
    std::string next = appendComponent(cur, c);
    if (missing) { cur = next; continue; }
    if (c == "." || c == ".." || existsOnDisk(next)) { cur = next; continue; }
    std::string found = findIgnoringCase(cur, c);
    if (!found.empty()) { cur = appendComponent(cur, found); continue; }
    if (!keepMissing) return {};
    missing = true;
    cur = next;
  }
  if (cur.empty() && !comps.empty()) return {};
  return cur;
}

} // namespace

std::string normalize(std::string_view p) {
  // A drive prefix carries no meaning here; what follows it is relative.
  bool drive = p.size() >= 2 && p[1] == ':' &&
               ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
  if (drive) {
    p.remove_prefix(2);
    while (!p.empty() && isSep(p.front())) p.remove_prefix(1);
  }
  std::string out;
  out.reserve(p.size());
  for (char c : p) {
    if (isSep(c)) {
      if (!out.empty() && out.back() == '/') continue;
      out.push_back('/');
    } else {
      out.push_back(c);
    }
  }
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

bool isAbsolute(std::string_view p) {
  std::string n = normalize(p);
  return !n.empty() && n.front() == '/';
}

std::string join(std::string_view dir, std::string_view name) {
  std::string n = normalize(name);
  if (!n.empty() && n.front() == '/') return n;
  std::string d = normalize(dir);
  if (d.empty()) return n;
  if (n.empty()) return d;
  if (d.back() == '/') return d + n;
  return d + "/" + n;
}

std::string dirName(std::string_view p) {
  std::string n = normalize(p);
  std::size_t slash = n.rfind('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return n.substr(0, slash);
}

std::string baseName(std::string_view p) {
  std::string n = normalize(p);
  std::size_t slash = n.rfind('/');
  if (slash == std::string::npos) return n;
  return n.substr(slash + 1);
}

std::string extension(std::string_view p) {
  std::string b = baseName(p);
  std::size_t dot = b.rfind('.');
  if (dot == std::string::npos) return {};
  return b.substr(dot + 1);
}

std::string withExtension(std::string_view p, std::string_view ext) {
  std::string n = normalize(p);
  std::size_t slash = n.rfind('/');
  std::size_t dot = n.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) n.erase(dot);
  while (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
  if (!ext.empty()) {
    n.push_back('.');
    n.append(ext);
  }
  return n;
}

std::string resolveExisting(std::string_view p) {
  std::string n = normalize(p);
  if (n.empty()) return {};
  if (existsOnDisk(n)) return n;
  return resolveComponents(n, false);
}

std::string resolveForWrite(std::string_view p) {
  std::string n = normalize(p);
  if (n.empty()) return {};
  if (existsOnDisk(n)) return n;
  return resolveComponents(n, true);
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return equalIgnoringCase(normalize(a), normalize(b));
}

std::string toUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upperAscii(c);
  return out;
}

std::string programDir() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  return dirName(std::string_view(buf, std::size_t(n)));
}

namespace {

// The letters or digits of s, upper case, at most `most`.
std::string aliasLetters(std::string_view s, std::size_t most) {
  std::string out;
  for (char c : s) {
    if (out.size() == most) break;
    if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80)
      out += char(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

// A name's base (before its last point) and extension (after it).
struct NameParts {
  std::string_view base, ext;
};
NameParts partsOf(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

bool fits83(std::string_view name) {
  const NameParts p = partsOf(name);
  return !name.empty() && p.base.size() <= 8 && p.ext.size() <= 3 && p.base.find('.') == std::string_view::npos;
}

// What a long name's alias is made of: two letters of its base, four hex
// digits of a hash of the whole name (upper case), and its extension's
// letters; the alias is stem + "~" + n + "." + ext.
struct AliasKey {
  std::string stem;   // letters and hash: at most 6 characters
  std::string ext;    // at most 3
  bool operator==(const AliasKey&) const = default;
};

AliasKey aliasKey(std::string_view name) {
  const auto [base, ext] = partsOf(name);
  std::uint32_t h = 2166136261u;   // FNV-1a over the name in upper case
  for (char c : name) {
    h ^= static_cast<unsigned char>(upperAscii(c));
    h *= 16777619u;
  }
  const unsigned folded = (h ^ (h >> 16)) & 0xFFFFu;
  static const char kHex[] = "0123456789ABCDEF";
  AliasKey k;
  k.stem = aliasLetters(base, 2);
  if (k.stem.empty()) k.stem = "_";
  for (int shift = 12; shift >= 0; shift -= 4) k.stem += kHex[(folded >> shift) & 0xF];
  k.ext = aliasLetters(ext, 3);
  return k;
}

std::string aliasOf(const AliasKey& k, int n) {
  return k.stem + "~" + std::to_string(n) + (k.ext.empty() ? std::string() : "." + k.ext);
}

// The names of a folder's entries (not "." and "..").
std::vector<std::string> folderNames(std::string_view dir) {
  std::vector<std::string> names;
  const std::string d = dir.empty() ? std::string(".") : resolveExisting(dir);
  DIR* h = d.empty() ? nullptr : ::opendir(d.c_str());
  if (!h) return names;
  while (dirent* e = ::readdir(h)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(std::move(n));
  }
  ::closedir(h);
  return names;
}

// The alias of the long name `name` among the folder's names: the long names
// of one key take ~1, ~2, ... in the order of their names (upper case, then
// as written), each number skipped that an existing short name already is.
std::string uniqueAliasAmong(const std::string& name, const std::vector<std::string>& names) {
  const AliasKey key = aliasKey(name);
  std::vector<std::string> same{name};
  for (const std::string& n : names)
    if (!equalIgnoringCase(n, name) && !fits83(n) && aliasKey(n) == key) same.push_back(n);
  std::sort(same.begin(), same.end(), [](const std::string& a, const std::string& b) {
    const std::string ua = toUpper(a), ub = toUpper(b);
    return ua != ub ? ua < ub : a < b;
  });
  auto literal = [&](const std::string& alias) {
    for (const std::string& n : names)
      if (fits83(n) && equalIgnoringCase(n, alias)) return true;
    return false;
  };
  int n = 0;
  for (const std::string& s : same) {
    do ++n;
    while (literal(aliasOf(key, n)) && n < 9);
    if (s == name) return aliasOf(key, std::min(n, 9));
  }
  return aliasOf(key, 1);
}

} // namespace

std::string shortAlias(std::string_view fileName) {
  std::string_view name = fileName;
  if (auto sep = name.find_last_of("/\\"); sep != std::string_view::npos) name.remove_prefix(sep + 1);
  if (fits83(name) || name.empty()) return std::string(name);
  const auto [base, ext] = partsOf(name);
  std::string alias = aliasLetters(base, 6);
  if (alias.empty()) alias = "_";
  alias += "~1";
  const std::string e = aliasLetters(ext, 3);
  if (!e.empty()) alias += "." + e;
  return alias;
}

// The rule: a name that fits the field stays as it is; a longer one gets two
// letters of its name, four hex digits of a hash of the whole name, "~n" and
// three letters of its extension ("LongPicture_Red.bmp" -> "LO3F1A~1.BMP").
// Made from the name alone, a file keeps its alias whatever other files come
// into the folder, and keeps it when the folder is copied; n only counts
// names whose letters, hash and extension are all the same (a one-in-65536
// chance for two names with the same first letters and extension).
std::string uniqueShortAlias(std::string_view path) {
  const std::string name = baseName(path);
  if (fits83(name)) return name;
  return uniqueAliasAmong(name, folderNames(dirName(path)));
}

std::string findByShortAlias(std::string_view dir, std::string_view name) {
  if (name.empty()) return {};
  std::string exact = resolveExisting(join(dir, name));
  if (!exact.empty()) return exact;
  const std::vector<std::string> names = folderNames(dir);
  const std::string wanted(name);
  for (const std::string& n : names) {
    if (fits83(n)) continue;
    const AliasKey k = aliasKey(n);
    // Only names of the wanted letters and hash are worth the full count.
    if (wanted.size() < k.stem.size() || !equalIgnoringCase(wanted.substr(0, k.stem.size()), k.stem)) continue;
    if (equalIgnoringCase(uniqueAliasAmong(n, names), wanted)) return join(resolveExisting(dir), n);
  }
  // A name field written by the earlier rule ("LONGPI~1.BMP"): taken when
  // exactly one long name of the folder gives it.
  std::string found;
  for (const std::string& n : names) {
    if (fits83(n) || !equalIgnoringCase(shortAlias(n), wanted)) continue;
    if (!found.empty()) return {};
    found = join(resolveExisting(dir), n);
  }
  return found;
}

std::string moduleDirOf(const void* addressInModule) {
  Dl_info info{};
  if (!addressInModule || ::dladdr(addressInModule, &info) == 0 || !info.dli_fname || !*info.dli_fname)
    return programDir();
  char real[PATH_MAX];
  if (::realpath(info.dli_fname, real)) return dirName(real);
  std::string f = info.dli_fname;
  if (f.find('/') == std::string::npos) return programDir();
  return dirName(f);
}

std::string saveTarget(std::string_view path) {
  std::string target = normalize(path);
  struct stat lst;
  if (::lstat(target.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode)) return target;
  // Only a link of this user is followed (as the kernel's protected links do
  // in shared folders); another's is replaced by the rename.
  if (lst.st_uid != ::geteuid()) return target;
  char real[PATH_MAX];
  if (!::realpath(target.c_str(), real)) return {};
  return real;
}

namespace {
std::uint64_t randomBits() {
  std::uint64_t v = 0;
  if (::getrandom(&v, sizeof v, GRND_NONBLOCK) == ssize_t(sizeof v)) return v;
  std::random_device rd;
  return (std::uint64_t(rd()) << 32) ^ rd() ^ std::uint64_t(::getpid()) << 16 ^
         std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
}
} // namespace

std::string tempNameBeside(std::string_view target, std::string_view tag) {
  const std::string t = normalize(target);
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(randomBits()));
  return join(dirName(t), "." + baseName(t) + "." + std::string(tag) + std::to_string(::getpid()) + "-" + hex);
}

namespace {

// Takes the hold on a file just made: false when another process holds it
// for a moment (it found the file and is about to remove it as stale) or
// removed it already.
bool takeHold(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
  struct stat st;
  return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

// Whether a process holds the plain file `leaf` of the folder dirfd.
bool heldAt(int dirfd, const char* leaf) {
  const int fd = ::openat(dirfd, leaf, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  const bool held = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_SH | LOCK_NB) != 0 &&
                    errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

// Whether the name is one tempNameBeside gives for a file of base name
// `base` (the random part may be missing in names of older saves); pid
// receives the process number in it.
bool temporaryOf(const std::string& name, const std::string& base, pid_t& pid) {
  const std::string prefix = "." + base + ".";
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  std::size_t at = prefix.size(), tag = 0;
  while (at < name.size() && name[at] >= 'a' && name[at] <= 'z') ++at, ++tag;
  const std::size_t digitsAt = at;
  while (at < name.size() && name[at] >= '0' && name[at] <= '9') ++at;
  const std::size_t digits = at - digitsAt;
  if (tag == 0 || tag > 8 || digits == 0 || digits > 9) return false;
  if (at < name.size()) {
    const std::string random = name.substr(at + 1);
    if (name[at] != '-' || random.size() != 16 || random.find_first_not_of("0123456789abcdef") != std::string::npos)
      return false;
  }
  pid = pid_t(std::stol(name.substr(digitsAt, digits)));
  return pid > 0;
}

} // namespace

int removeStaleTemporaries(std::string_view target) {
  const std::string t = normalize(target);
  const std::string base = baseName(t);
  const std::string dir = dirName(t);
  if (base.empty()) return 0;
  const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return 0;
  DIR* d = ::fdopendir(dfd);
  if (!d) {
    ::close(dfd);
    return 0;
  }
  int removed = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    pid_t pid = 0;
    if (!temporaryOf(name, base, pid) || pid == ::getpid()) continue;
    // A process of that number still runs (or is not ours to ask): its file stays.
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    const int fd = ::openat(dfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    struct stat opened, named;
    // Removed under the hold, and only the very file that was looked at.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(dfd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino && ::unlinkat(dfd, name.c_str(), 0) == 0)
      ++removed;
    ::close(fd);
  }
  ::closedir(d);
  return removed;
}

int createTempBeside(std::string_view target, std::string_view tag, unsigned mode, std::string& tempPath,
                     std::string* err) {
  removeStaleTemporaries(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = tempNameBeside(target, tag);
    const int fd = createExclusive(name, mode);
    if (fd >= 0 && takeHold(fd)) {
      tempPath.swap(name);   // nothing allocated once the file exists
      return fd;
    }
    if (fd >= 0) {
      ::close(fd);
      (void)::unlink(name.c_str());
      continue;
    }
    if (errno != EEXIST) {
      if (err) *err = normalize(target) + ": " + std::strerror(errno);
      return -1;
    }
  }
  if (err) *err = normalize(target) + ": no temporary file name free";
  return -1;
}

int createExclusive(std::string_view path, unsigned mode) {
  const std::string p = normalize(path);
  return ::open(p.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode & 07777);
}

namespace {
// A folder made whole: a relative one is taken from the current directory.
// "" when it is empty or the current directory cannot be had.
std::string wholeFolder(std::string_view folder) {
  std::string f = normalize(folder);
  if (f.empty() || isAbsolute(f)) return f;
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) return {};
  return join(cwd, f);
}
} // namespace

bool pathInside(std::string_view folder, std::string_view name, std::string& out) {
  const std::string f = wholeFolder(folder);
  const std::string n = normalize(name);
  if (f.empty() || n.empty()) return false;
  // Lexically, component by component: "." is passed over, ".." climbs one
  // folder; climbing above the folder (or the root) leaves it.
  auto climb = [](std::vector<std::string>& parts, const std::string& path, std::size_t floor) {
    for (const std::string& c : components(path)) {
      if (c == ".") continue;
      if (c == "..") {
        if (parts.size() <= floor) return false;
        parts.pop_back();
        continue;
      }
      parts.push_back(c);
    }
    return true;
  };
  std::vector<std::string> base;
  if (!climb(base, f, 0)) return false;
  std::vector<std::string> full;
  if (isAbsolute(n) ? !climb(full, n, 0) : !climb(full = base, n, base.size())) return false;
  if (full.size() <= base.size() || !std::equal(base.begin(), base.end(), full.begin())) return false;
  std::string r;
  for (const std::string& c : full) r += "/" + c;
  out = r;
  return true;
}

namespace {

int failWith(std::string* err, const std::string& what, const std::string& why, int code) {
  if (err) *err = what + ": " + why;
  errno = code;
  return -1;
}

// Whether the real path `p` lies in (or is) the real folder `root`.
bool realInside(const std::string& root, const std::string& p, bool orItself) {
  if (p == root) return orItself;
  if (root == "/") return !p.empty() && p.front() == '/';
  return p.size() > root.size() && p.compare(0, root.size(), root) == 0 && p[root.size()] == '/';
}

// The path of what a descriptor is open on, as the kernel has it.
std::string pathOfDescriptor(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char buf[PATH_MAX];
  const ssize_t n = ::readlink(link, buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
}

} // namespace

int openFolderInside(std::string_view folder, std::string_view name, std::string& leaf, std::string* err) {
  std::string inside;
  if (!pathInside(folder, name, inside))
    return failWith(err, std::string(name), "lies outside the folder " + normalize(folder), EXDEV);
  std::string p = resolveForWrite(inside);
  if (p.empty()) p = inside;
  leaf = baseName(p);
  if (leaf.empty() || leaf == "." || leaf == "..") return failWith(err, p, "no file name", EINVAL);
  char root[PATH_MAX];
  if (!::realpath(wholeFolder(folder).c_str(), root)) return failWith(err, normalize(folder), std::strerror(errno), errno);
  const int dfd = ::open(dirName(p).empty() ? "." : dirName(p).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return failWith(err, p, std::strerror(errno), errno);
  const std::string real = pathOfDescriptor(dfd);
  if (real.empty() || !realInside(root, real, true)) {
    ::close(dfd);
    return failWith(err, p, "leads out of the folder " + std::string(root) + " through a link", EXDEV);
  }
  return dfd;
}

int openInside(std::string_view folder, std::string_view name, int flags, unsigned mode, std::string* err) {
  std::string leaf;
  const int dfd = openFolderInside(folder, name, leaf, err);
  if (dfd < 0) return -1;
  const std::string shown = join(pathOfDescriptor(dfd), leaf);
  const int allowed = O_ACCMODE | O_CREAT | O_EXCL | O_TRUNC | O_APPEND;
  // O_NONBLOCK: a FIFO at the name is refused below, never waited on.
  const int fd = ::openat(dfd, leaf.c_str(), (flags & allowed) | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                          mode & 07777);
  const int e = errno;
  ::close(dfd);
  if (fd < 0) return failWith(err, shown, e == ELOOP ? "is a symbolic link, not followed" : std::strerror(e), e);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool dir = S_ISDIR(st.st_mode);
    ::close(fd);
    return failWith(err, shown, dir ? "is a directory, not a file" : "not a regular file", dir ? EISDIR : EINVAL);
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

namespace {

// The open flags and the fdopen mode of an fopen mode.
bool streamFlags(const char* mode, int& flags, std::string& fdMode) {
  if (!mode || !*mode) return false;
  const bool plus = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
  case 'r': flags = plus ? O_RDWR : O_RDONLY; break;
  case 'w': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
  case 'a': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
  default: return false;
  }
  if (std::strchr(mode, 'x')) flags |= O_EXCL;
  fdMode = std::string(1, mode[0] == 'r' ? 'r' : mode[0] == 'w' ? 'w' : 'a') + (plus ? "+" : "");
  return true;
}

std::FILE* streamOf(int fd, const std::string& fdMode) {
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, fdMode.c_str());
  if (!f) ::close(fd);
  return f;
}

} // namespace

std::FILE* fopenInside(std::string_view folder, std::string_view name, const char* mode, std::string* err) {
  int flags = 0;
  std::string fdMode;
  if (!streamFlags(mode, flags, fdMode)) {
    failWith(err, std::string(name), "no valid open mode", EINVAL);
    return nullptr;
  }
  return streamOf(openInside(folder, name, flags, 0666, err), fdMode);
}

bool removeInside(std::string_view folder, std::string_view name, std::string* err) {
  std::string leaf;
  const int dfd = openFolderInside(folder, name, leaf, err);
  if (dfd < 0) return false;
  const bool ok = ::unlinkat(dfd, leaf.c_str(), 0) == 0;
  const int e = errno;
  if (!ok) failWith(err, join(pathOfDescriptor(dfd), leaf), std::strerror(e), e);
  ::close(dfd);
  return ok;
}

bool renameInside(std::string_view folder, std::string_view from, std::string_view to, std::string* err) {
  std::string leafFrom, leafTo;
  const int dFrom = openFolderInside(folder, from, leafFrom, err);
  if (dFrom < 0) return false;
  const int dTo = openFolderInside(folder, to, leafTo, err);
  if (dTo < 0) {
    ::close(dFrom);
    return false;
  }
  const bool ok = ::renameat(dFrom, leafFrom.c_str(), dTo, leafTo.c_str()) == 0;
  const int e = errno;
  if (!ok) failWith(err, join(pathOfDescriptor(dFrom), leafFrom), std::strerror(e), e);
  ::close(dFrom);
  ::close(dTo);
  return ok;
}

namespace {

// Makes `leaf` of the folder dirfd anew, held (createHeldFile); shown names
// the file in messages.
int createHeldAt(int dirfd, const std::string& leaf, const std::string& shown, unsigned mode, std::string* err) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    const int fd =
        ::openat(dirfd, leaf.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode & 07777);
    if (fd >= 0) {
      if (takeHold(fd)) return fd;
      ::close(fd);
      continue;   // looked at by another just now: made again
    }
    if (errno != EEXIST) return failWith(err, shown, std::strerror(errno), errno);
    if (heldAt(dirfd, leaf.c_str())) return failWith(err, shown, "is being written by another program", EBUSY);
    struct stat st;
    if (::fstatat(dirfd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
      return failWith(err, shown, "is a folder, not a file", EISDIR);
    // Left by a writer that ended, or no file at all: it goes.
    if (::unlinkat(dirfd, leaf.c_str(), 0) != 0 && errno != ENOENT)
      return failWith(err, shown, std::string("cannot be replaced (") + std::strerror(errno) + ")", errno);
  }
  return failWith(err, shown, "keeps being replaced by another", EAGAIN);
}

} // namespace

namespace {
int ownFolderAt(int dirfd, const std::string& n, const std::string& shown, unsigned forbidden, std::string* err) {
  if (n.empty() || n == "." || n == ".." || n.find('/') != std::string::npos)
    return failWith(err, shown, "no folder name", EINVAL);
  if (::mkdirat(dirfd, n.c_str(), 0777 & ~forbidden) != 0 && errno != EEXIST)
    return failWith(err, shown, std::string("cannot be made (") + std::strerror(errno) + ")", errno);
  const int fd = ::openat(dirfd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int e = errno;
    struct stat st;
    const bool link = ::fstatat(dirfd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
    if (link || e == ELOOP) return failWith(err, shown, "is a symbolic link, not a folder", ELOOP);
    if (e == ENOTDIR) return failWith(err, shown, "is not a folder", ENOTDIR);
    return failWith(err, shown, std::string("cannot be opened (") + std::strerror(e) + ")", e);
  }
  struct stat st;
  std::string problem;
  if (::fstat(fd, &st) != 0) {
    problem = std::string("cannot be read (") + std::strerror(errno) + ")";
  } else if (st.st_uid != ::geteuid()) {
    problem = "belongs to another user (user id " + std::to_string(st.st_uid) + ", this user's is " +
              std::to_string(::geteuid()) + ")";
  } else if ((st.st_mode & forbidden & 07777) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
    char wanted[8];
    std::snprintf(wanted, sizeof wanted, "%04o", unsigned(st.st_mode & 07777 & ~forbidden));
    problem = std::string((forbidden & 055) ? "can be reached by" : "can be written into by") + " other users (mode " +
              mode + ", it must be " + wanted + ")";
  }
  if (!problem.empty()) {
    ::close(fd);
    return failWith(err, shown, problem, EACCES);
  }
  return fd;
}
} // namespace

int openOwnFolderAt(int dirfd, std::string_view name, unsigned forbidden, std::string* err) {
  const std::string n(name);
  return ownFolderAt(dirfd, n, dirfd == AT_FDCWD ? n : join(pathOfDescriptor(dirfd), n), forbidden, err);
}

int openOwnFolder(std::string_view path, unsigned forbidden, std::string* err) {
  const std::string p = normalize(path);
  if (p.empty()) return failWith(err, std::string(path), "no folder name", EINVAL);
  const std::string dir = dirName(p), leaf = baseName(p);
  if (leaf.empty() || p == "/") return failWith(err, p, "no folder name", EINVAL);
  const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return failWith(err, p, std::string("cannot be made (") + std::strerror(errno) + ")", errno);
  const int fd = ownFolderAt(dfd, leaf, p, forbidden, err);
  const int e = errno;
  ::close(dfd);
  errno = e;
  return fd;
}

int openOwnFolderPath(std::string_view path, unsigned forbidden, std::string* err) {
  const std::string p = normalize(path);
  if (p.empty() || p[0] != '/') return failWith(err, std::string(path), "not an absolute path", EINVAL);
  std::vector<std::string> parts;
  for (std::size_t at = 1; at < p.size();) {
    std::size_t end = p.find('/', at);
    if (end == std::string::npos) end = p.size();
    if (end > at && p.compare(at, end - at, ".") != 0) parts.push_back(p.substr(at, end - at));
    at = end + 1;
  }
  if (parts.empty()) return failWith(err, p, "no folder name", EINVAL);
  int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failWith(err, "/", std::strerror(errno), errno);
  const uid_t me = ::geteuid();
  std::string at = "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& name = parts[i];
    const std::string here = at + "/" + name;
    const std::string in = at.empty() ? "/" : at;
    struct stat folder {}, entry {};
    int next = -1, e = 0;
    std::string why;
    if (::fstat(fd, &folder) != 0) {
      e = errno;
      why = std::strerror(e);
    } else {
      const bool shared = (folder.st_mode & 022) != 0;
      const bool sticky = (folder.st_mode & S_ISVTX) != 0;
      const bool last = i + 1 == parts.size();
      if (::fstatat(fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 || last) {
        // Missing (made here) or the folder itself: this user's, no link.
        next = ownFolderAt(fd, name, here, forbidden, err);
        if (next < 0) {
          e = errno;
          ::close(fd);
          errno = e;
          return -1;
        }
      } else if (shared && !sticky) {
        e = EPERM;
        why = "lies in " + in + ", which another user can change";
      } else if (shared && entry.st_uid != me && entry.st_uid != 0) {
        e = EPERM;
        why = "belongs to another user in the shared folder " + in;
      } else if (S_ISLNK(entry.st_mode) && entry.st_uid != me && entry.st_uid != 0) {
        e = EPERM;
        why = "is a symbolic link of another user";
      } else {
        next = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0) {
          e = errno;
          why = std::strerror(e);
        }
      }
    }
    ::close(fd);
    if (next < 0) return failWith(err, here, why, e);
    fd = next;
    at = here;
  }
  return fd;
}

int createHeldFile(std::string_view path, unsigned mode, std::string* err) {
  const std::string p = resolveForWrite(normalize(path));
  const std::string leaf = baseName(p);
  if (leaf.empty() || leaf == "." || leaf == "..") return failWith(err, std::string(path), "no file name", EINVAL);
  const std::string dir = dirName(p);
  const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return failWith(err, p, std::strerror(errno), errno);
  const int fd = createHeldAt(dfd, leaf, p, mode, err);
  const int e = errno;
  ::close(dfd);
  errno = e;
  return fd;
}

int createHeldFileInside(std::string_view folder, std::string_view name, unsigned mode, std::string* err) {
  std::string leaf;
  const int dfd = openFolderInside(folder, name, leaf, err);
  if (dfd < 0) return -1;
  const int fd = createHeldAt(dfd, leaf, join(pathOfDescriptor(dfd), leaf), mode, err);
  const int e = errno;
  ::close(dfd);
  errno = e;
  return fd;
}

int openWorkFile(std::string_view path, int flags, std::string* err) {
  std::string p = resolveForWrite(normalize(path));
  if (p.empty()) return failWith(err, std::string(path), "no file name", EINVAL);
  const int access = flags & O_ACCMODE;
  if (access == O_RDONLY) return failWith(err, p, "a work file is opened for writing", EINVAL);
  const int keep = access | (flags & O_APPEND) | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  for (int attempt = 0; attempt < 16; ++attempt) {
    // An existing file: taken when it is this user's own plain file (opened
    // without following a link and without waiting on a FIFO, nothing
    // emptied before it is checked).
    const int fd = ::open(p.c_str(), keep | O_NONBLOCK);
    const int openError = fd < 0 ? errno : 0;
    if (fd >= 0) {
      struct stat st;
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1) {
        const int fl = ::fcntl(fd, F_GETFL);
        if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
        if ((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0) {
          const int e = errno;
          ::close(fd);
          return failWith(err, p, std::strerror(e), e);
        }
        return fd;
      }
      ::close(fd);
    } else if (openError == ENOENT) {
      const int made = ::open(p.c_str(), keep | O_CREAT | O_EXCL, 0666);
      if (made >= 0) return made;
      if (errno != EEXIST) return failWith(err, p, std::strerror(errno), errno);
      continue;   // made by another meanwhile: looked at again
    } else if (openError != ELOOP && openError != ENXIO && openError != EACCES && openError != EPERM &&
               openError != ETXTBSY && openError != EWOULDBLOCK) {
      return failWith(err, p, std::strerror(openError), openError);
    }
    // Something that is not this user's own file (a link, another's file,
    // a FIFO): it goes, and the file is made anew.
    if (::unlink(p.c_str()) != 0 && errno != ENOENT)
      return failWith(err, p, std::string("is not this user's own file and cannot be replaced (") +
                                  std::strerror(errno) + ")", errno);
  }
  return failWith(err, p, "keeps being replaced by another", EAGAIN);
}

std::FILE* fopenWorkFile(std::string_view path, int flags, const char* mode, std::string* err) {
  return streamOf(openWorkFile(path, flags, err), mode ? mode : "w");
}

bool writeFileAtomic(std::string_view path, std::string_view data, std::string* err, bool* created) {
  if (created) *created = false;
  auto fail = [&](const std::string& what) {
    if (err) *err = what;
    return false;
  };
  const std::string named = normalize(path);
  if (named.empty() || named == "/") return fail("no file name");
  const std::string target = saveTarget(named);
  if (target.empty()) return fail(named + ": " + std::strerror(errno));
  const std::string dir = dirName(target);
  // The new file has the mode of the file it replaces from the start, so
  // that it is never readable by more than that file is.
  struct stat st;
  const bool exists = ::stat(target.c_str(), &st) == 0;
  // Only a file is replaced: a device, FIFO or folder at the name stays.
  if (exists && !S_ISREG(st.st_mode)) return fail(target + ": not a regular file");
  const unsigned mode = exists ? unsigned(st.st_mode & 07777) : 0666u;
  std::string tmp;
  int fd = createTempBeside(target, "tmp", mode, tmp, err);
  if (fd < 0) return false;
  if (created) *created = true;
  if (exists) (void)::fchmod(fd, mode);   // past the umask, to the old file's own mode
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t w = ::write(fd, data.data() + done, data.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      std::string e = std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return fail(target + ": " + e);
    }
    done += std::size_t(w);
  }
  if (::fsync(fd) != 0) {
    std::string e = std::strerror(errno);
    ::close(fd);
    ::unlink(tmp.c_str());
    return fail(target + ": " + e);
  }
  if (::close(fd) != 0) {
    std::string e = std::strerror(errno);
    ::unlink(tmp.c_str());
    return fail(target + ": " + e);
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    std::string e = std::strerror(errno);
    ::unlink(tmp.c_str());
    return fail(target + ": " + e);
  }
  // Make the rename itself durable.
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    (void)::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool removeFile(std::string_view path) {
  const std::string p = normalize(path);
  struct stat st;
  if (p.empty() || ::lstat(p.c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return false;
  return ::unlink(p.c_str()) == 0;
}

std::string notRegularFileReason(std::string_view path) {
  std::string p = normalize(path);
  if (p.empty()) return "no file name";
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) {
    const int e = errno;
    const std::string r = e == ENOENT ? resolveExisting(p) : std::string();
    if (r.empty() || ::stat(r.c_str(), &st) != 0) return std::strerror(e);
  }
  if (S_ISREG(st.st_mode)) return {};
  if (S_ISDIR(st.st_mode)) return "it is a folder, not a file";
  if (S_ISFIFO(st.st_mode)) return "it is a pipe (FIFO), not a regular file";
  return "it is a device or special file, not a regular file";
}

int openRegularFile(std::string_view path, std::string* err) {
  auto fail = [&](const std::string& p, const char* why) {
    if (err) *err = p + ": " + why;
    return -1;
  };
  std::string p = normalize(path);
  if (p.empty()) return fail(p, "no file name");
  // O_NONBLOCK: opening a FIFO without a writer must not wait; it is refused below.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int fd = ::open(p.c_str(), flags);
  if (fd < 0 && errno == ENOENT) {
    std::string r = resolveExisting(p);
    if (!r.empty()) {
      p = r;
      fd = ::open(p.c_str(), flags);
    }
  }
  if (fd < 0) return fail(p, std::strerror(errno));
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return fail(p, std::strerror(e));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(p, S_ISDIR(st.st_mode) ? "is a directory, not a file" : "not a regular file");
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

bool readRegularFile(std::string_view path, std::string& out, std::size_t maxBytes, std::string* err) {
  int fd = openRegularFile(path, err);
  if (fd < 0) return false;
  auto fail = [&](const std::string& why) {
    ::close(fd);
    if (err) *err = normalize(path) + ": " + why;
    return false;
  };
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size > 0 && std::uintmax_t(st.st_size) > maxBytes)
    return fail("larger than " + std::to_string(maxBytes) + " bytes");
  std::string data;
  if (st.st_size > 0) data.reserve(std::size_t(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(std::strerror(errno));
    }
    if (n == 0) break;
    if (std::size_t(n) > maxBytes - data.size()) return fail("larger than " + std::to_string(maxBytes) + " bytes");
    data.append(buf, std::size_t(n));
  }
  ::close(fd);
  out.swap(data);
  return true;
}

bool readFile(std::string_view path, std::string& out) {
  return readRegularFile(path, out, std::numeric_limits<std::size_t>::max());
}

} // namespace plat::path
