// File helpers and new projects from templates.
#include "core.h"
#include "projects.h"

#include "modelfiles/recordio.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/uisink.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sw {

namespace fs = std::filesystem;

namespace {


struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A regular file that can be read; a FIFO, device or folder is not one (and
// is never opened so that it could wait).
bool readable(const std::string& p) {
  const int fd = plat::path::openRegularFile(p);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// True when inner is outer or lies below it (canonical paths of what exists).
bool sameOrInside(const fs::path& outer, const fs::path& inner, bool& same) {
  std::error_code ec;
  fs::path o = fs::weakly_canonical(outer, ec);
  if (ec) return false;
  fs::path i = fs::weakly_canonical(inner, ec);
  if (ec) return false;
  auto strip = [](fs::path p) { return p.has_filename() ? p : p.parent_path(); };
  o = strip(o);
  i = strip(i);
  same = o == i;
  auto [oe, ie] = std::mismatch(o.begin(), o.end(), i.begin(), i.end());
  return oe == o.end();
}

} // namespace

bool sw_DirExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

int sw_CreatePath(const std::string& path) {
  if (path.empty()) return 0;
  fs::path p(path), sofar;
  for (const fs::path& part : p) {
    sofar /= part;
    if (part.empty() || part == "/") continue;
    std::error_code ec;
    fs::file_status st = fs::status(sofar, ec);
    if (fs::exists(st)) {
      if (!fs::is_directory(st)) return 0;
      continue;
    }
    if (!fs::create_directory(sofar, ec) && !sw_DirExists(sofar.string())) return 0;
  }
  return sw_DirExists(path) ? 1 : 0;
}

namespace {

// "file (reason)": the argument of the file messages, which name the file
// and say why it failed.
std::string fileAndReason(const std::string& file, const std::string& reason) {
  return reason.empty() ? file : file + " (" + reason + ")";
}

// The reason part of a platform error "path: reason".
std::string reasonOf(const std::string& err, const std::string& path) {
  const std::string head = path + ": ";
  if (err.compare(0, head.size(), head) == 0) return err.substr(head.size());
  const auto colon = err.rfind(": ");
  return colon == std::string::npos ? err : err.substr(colon + 2);
}

bool writeAll(int fd, const char* data, std::size_t size, int& error) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

} // namespace

int sw_CopyFile(const char* src, const char* dst, int mode, const Say& say, bool* cancelled) {
  using namespace plat::ui;
  if (!src || !dst || !*src || !*dst) {
    say(503, 0, {});
    return 0;
  }
  std::error_code ec;
  if (fs::equivalent(src, dst, ec)) return 1;  // one file: nothing to copy (and nothing to truncate)
  // Only a regular file is read: a FIFO or a device is refused at once
  // (never a wait for a writer, never a read without end).
  std::string err;
  const int in = plat::path::openRegularFile(src, &err);
  if (in < 0) {
    say(504, 0, {fileAndReason(src, reasonOf(err, src))});
    return 0;
  }
  struct InCloser {
    int fd;
    ~InCloser() { ::close(fd); }
  } inCloser{in};
  // The file the copy replaces (an own link is followed, as saves do); only
  // a file there is replaced, never a folder, FIFO or device.
  const std::string target = plat::path::saveTarget(dst);
  if (target.empty()) {
    say(505, 0, {fileAndReason(dst, std::strerror(errno))});
    return 0;
  }
  struct stat st{};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    say(505, 0, {fileAndReason(dst, S_ISDIR(st.st_mode) ? "is a directory, not a file" : "not a regular file")});
    return 0;
  }
  if (exists) {
    int answer = say(100, mode == 0 ? MB_YESNO : MB_YESNOCANCEL, {dst});
    if (answer == IDCANCEL) {
      if (cancelled) *cancelled = true;
      return 0;
    }
    if (answer == IDNO) return 1;
    // A file this user may not write stays as it is, as an overwrite in
    // place would leave it (the rename below could replace it).
    if (::access(target.c_str(), W_OK) != 0) {
      say(505, 0, {fileAndReason(dst, std::strerror(errno))});
      return 0;
    }
  }
  // The copy goes to a new file beside the target, renamed into place when
  // it is whole: a failed copy (a full disk) leaves the old file as it was.
  std::string tmp;
  const unsigned fileMode = exists ? unsigned(st.st_mode & 07777) : 0666u;
  const int out = plat::path::createTempBeside(target, "copy", fileMode, tmp, &err);
  if (out < 0) {
    say(505, 0, {fileAndReason(dst, reasonOf(err, target))});
    return 0;
  }
  if (exists) (void)::fchmod(out, fileMode);
  auto failWith = [&](unsigned id, const char* file, int error) {
    ::close(out);
    ::unlink(tmp.c_str());
    say(id, 0, {fileAndReason(file, std::strerror(error))});
    return 0;
  };
  std::array<char, 65536> buf;
  for (;;) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return failWith(507, src, errno);
    }
    if (n == 0) break;
    int error = 0;
    if (!writeAll(out, buf.data(), std::size_t(n), error)) return failWith(506, dst, error);
  }
  if (::fsync(out) != 0) return failWith(506, dst, errno);
  if (::close(out) != 0) {
    const int error = errno;
    ::unlink(tmp.c_str());
    say(506, 0, {fileAndReason(dst, std::strerror(error))});
    return 0;
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(tmp.c_str());
    say(505, 0, {fileAndReason(dst, std::strerror(error))});
    return 0;
  }
  return 1;
}

bool isValidProjectName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("*:?\\/") == std::string::npos;
}

std::string suggestProjectName(const std::string& dir, const std::string& tmpl, const std::string& ext) {
  std::string base = dir;
  if (!base.empty() && base.back() != '/') base += '/';
  for (int i = 0; i < 100; ++i) {
    std::string name = kit::formatChecked(tmpl, {i});
    // Anything of that name (a FIFO, a folder, a link) takes the name: it is
    // looked at, never opened.
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(base + name + ext, ec))) return name;
  }
  return {};
}

namespace {
// A DIR or ICON value below the template directory: "\" and "/" both
// separate its parts (the file was written for Windows), a leading separator
// does not leave the template directory, and each part is matched without
// regard to case where it exists on disk.
std::string belowTemplateDir(const std::string& templateDir, const std::string& value) {
  std::string rel = plat::path::normalize(value);
  while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
  std::string joined = plat::path::join(templateDir, rel);
  std::string found = plat::path::resolveExisting(joined);
  return found.empty() ? joined : found;
}
} // namespace

bool LoadTemplates(const std::string& iniPath, const std::string& templateDir, TemplateList& out) {
  out = TemplateList{};
  if (!readable(iniPath)) return false;  // only a regular file: a FIFO is refused without waiting
  // The template chosen at first: 1 when the key is missing; a value that is
  // no number (an empty one too) chooses none.
  long def = 1;
  if (plat::profile::hasKey(iniPath, "GENERAL", "DEFAULT"))
    def = plat::profile::getInt(iniPath, "GENERAL", "DEFAULT", 0);
  for (int n = 1;; ++n) {
    std::string section = std::to_string(n);
    Template t;
    t.dir = plat::profile::getString(iniPath, section, "DIR", "");
    if (t.dir.empty()) break;
    std::string icon = plat::profile::getString(iniPath, section, "ICON", "");
    if (!icon.empty() && !templateDir.empty()) t.icon = belowTemplateDir(templateDir, icon);
    t.name = plat::profile::getString(iniPath, section, "NAME", "");
    if (n == def) out.defaultIndex = int(out.items.size());
    out.items.push_back(std::move(t));
  }
  return true;
}

std::string GetTemplateFullDir(const std::string& templateDir, const Template& t) {
  if (templateDir.empty() || t.dir.empty()) return {};
  return belowTemplateDir(templateDir, t.dir);
}

namespace {

bool copyTree(const fs::path& src, const fs::path& dst, const std::string& base, const std::string& newName,
              const Say& say, bool* cancelled) {
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  for (const auto& e : fs::directory_iterator(src, ec)) entries.push_back(e);
  if (ec) {
    say(503, 0, {});
    return false;
  }
  std::sort(entries.begin(), entries.end());
  for (const auto& e : entries) {
    std::string file = e.path().filename().string();
    // A link to a folder is not followed: one that points back into the
    // template would make the copy go on without end.
    if (e.is_symlink(ec) && e.is_directory(ec)) continue;
    if (e.is_directory(ec)) {
      fs::create_directory(dst / file, ec);
      if (!copyTree(e.path(), dst / file, base, newName, say, cancelled)) return false;
      continue;
    }
    std::string stem = upper(e.path().stem().string());
    fs::path target = dst / file;
    bool renamed = stem == base;
    if (renamed) target = dst / upper(newName + file.substr(std::min(base.size(), file.size())));
    if (!sw_CopyFile(e.path().c_str(), target.c_str(), 1, say, cancelled)) return false;
    if (renamed && upper(target.extension().string()) == ".MDL" && !writeProjectNameField(target.string(), say))
      return false;
  }
  return true;
}

} // namespace

bool copyTemplate(const std::string& src, const std::string& dst, const std::string& base, const std::string& newName,
                  const Say& say, bool* cancelled) {
  bool same = false;
  if (sameOrInside(src, dst, same)) {
    say(same ? 503 : 502, 0, {});
    return false;
  }
  return copyTree(src, dst, upper(base), newName, say, cancelled);
}

bool writeProjectNameField(const std::string& path, const Say& say) {
  if (path.empty()) {
    say(506, 0, {path});
    return false;
  }
  // The file is opened without waiting (O_NONBLOCK) and taken only when it
  // is a regular file: a FIFO would wait for data that never comes.
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  struct stat st{};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const std::string why = fd < 0 ? std::strerror(errno) : "not a regular file";
    if (fd >= 0) ::close(fd);
    say(506, 0, {fileAndReason(path, why)});
    return false;
  }
  (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  File f(::fdopen(fd, "r+b"));
  if (!f) {
    ::close(fd);
    say(506, 0, {path});
    return false;
  }
  std::uint8_t head[8] = {};
  std::size_t got = std::fread(head, 1, 8, f.get());
  auto u32 = [&](int at) {
    return std::uint32_t(head[at]) | std::uint32_t(head[at + 1]) << 8 | std::uint32_t(head[at + 2]) << 16 |
           std::uint32_t(head[at + 3]) << 24;
  };
  long offset = got == 8 && u32(0) == modelfiles::kMagic1 && u32(4) == modelfiles::kMagic2 ? 16 : 4;
  // A long name goes in as its alias among the folder's files: two new
  // projects of one folder never share a name (loading one into the other
  // would meet a name conflict).
  std::string name = plat::path::uniqueShortAlias(path);
  char field[12] = {};
  std::memcpy(field, name.data(), std::min<std::size_t>(name.size(), sizeof field));
  if (std::fseek(f.get(), offset, SEEK_SET) != 0 || std::fwrite(field, 1, sizeof field, f.get()) != sizeof field ||
      std::fclose(f.release()) != 0) {
    say(506, 0, {fileAndReason(path, std::strerror(errno))});
    return false;
  }
  return true;
}

std::vector<std::string> bitmapFiles(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  fs::path d = dir.empty() ? fs::current_path(ec) : fs::path(dir);
  for (fs::directory_iterator it(d, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (it->is_directory(e2)) continue;
    if (upper(it->path().extension().string()) == ".BMP") out.push_back(it->path().filename().string());
  }
  std::stable_sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return upper(a) < upper(b); });
  return out;
}

std::string findFileNoCase(const std::string& dir, const std::string& name) {
  if (name.empty()) return {};
  std::error_code ec;
  if (fs::exists(fs::path(dir) / name, ec)) return name;
  std::string u = upper(name);
  for (fs::directory_iterator it(dir.empty() ? fs::path(".") : fs::path(dir), ec), end; !ec && it != end;
       it.increment(ec))
    if (upper(it->path().filename().string()) == u) return it->path().filename().string();
  return {};
}

std::string findBitmapFile(const std::string& dir, const std::string& field) {
  std::string found = findFileNoCase(dir, field);
  if (!found.empty() || field.empty()) return found;
  const std::string path = plat::path::findByShortAlias(dir.empty() ? std::string(".") : dir, field);
  return path.empty() ? std::string() : fs::path(path).filename().string();
}

Rect previewRect(const Rect& f, int w, int h) {
  if (w < f.w && h < f.h) return {(f.x + f.x + f.w - w) / 2, (f.y + f.y + f.h - h) / 2, w, h};
  return f;
}

} // namespace sw
