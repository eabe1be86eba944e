#pragma once
// Paths on a case-sensitive file system for a system that was written for a
// case-insensitive one with "\" separators.
//
//   input                     Linux form
//   "A\B\C.TXT"               "A/B/C.TXT"          both separators accepted, "/" inside
//   "/abs/x"                  absolute             a leading "/" is absolute
//   "X:\dir\f" (drive)        "dir/f" relative     drive letters carry no meaning here
//   "a//b\\c", "dir/"         "a/b/c", "dir"       doubled separators folded, a trailing one dropped
//   "a/b.c/d"                 extension ""         only the last component has an extension
//   case on disk              kept                 never upper-case a whole path on disk
//   open of an existing file  exact name first, then each component matched ignoring case
//   names the system creates  keep the system's spelling ("OBEL.INI", "TMP001.ZCD")
//   create a file             existing directories matched ignoring case, new name kept as given
//   replace a file            unguessable temporary file beside it, made exclusively, fsync,
//                             rename (a link of this user stays a link; another's is replaced)
//   a name from a file        kept inside its folder (pathInside), also after links are
//                             resolved when it is opened (openInside, removeInside, renameInside)
//   a work file (TEMP)        never through a link, an existing file only when it is the
//                             user's own (openWorkFile)
#include "platform/export.h"
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace plat::path {

// Backslashes to "/", doubled separators folded; a drive prefix "X:" dropped.
PLATFORM_API std::string normalize(std::string_view p);
PLATFORM_API bool isAbsolute(std::string_view p);
// Joins a directory and a name with exactly one "/"; an absolute name wins.
PLATFORM_API std::string join(std::string_view dir, std::string_view name);
// The directory part ("" when none) and the last component.
PLATFORM_API std::string dirName(std::string_view p);
PLATFORM_API std::string baseName(std::string_view p);
// The extension without its dot ("" when none) and the path with another
// extension (ext without dot; "" removes it). Only the last component counts.
PLATFORM_API std::string extension(std::string_view p);
PLATFORM_API std::string withExtension(std::string_view p, std::string_view ext);
// Finds an existing file or directory: the exact name, else each component
// matched ignoring case. Returns the path as it is on disk, or "" when none.
PLATFORM_API std::string resolveExisting(std::string_view p);
// For creating or opening a file that may not exist yet: the directory is
// resolved ignoring case where it exists, the last component is kept as given
// unless a file of that name in another case exists (then that file).
PLATFORM_API std::string resolveForWrite(std::string_view p);
// Compares two paths ignoring case and separator style.
PLATFORM_API bool sameIgnoringCase(std::string_view a, std::string_view b);
PLATFORM_API std::string toUpper(std::string_view s);
// The name for a 12-character name field (an 8.3 name). A name whose base
// has at most 8 characters and no point and whose extension has at most 3
// stays as it is.
// Any other becomes a deterministic upper-case alias: the first six letters
// or digits of its base name ("_" when it has none), "~1", a point and the
// first three letters or digits of its extension ("Long project.mdl" gives
// "LONGPR~1.MDL"). The file on disk keeps its long name; only the field
// holds the alias. Two long names of one folder can share it: name fields
// take uniqueShortAlias, and findByShortAlias still reads this one.
PLATFORM_API std::string shortAlias(std::string_view fileName);
// The alias that names the file `path` in a 12-character name field among
// the other files of its folder: no two long names of one folder share an
// alias, and a file keeps the alias it was given when other files are added.
// A name that fits stays as it is; a longer one becomes two letters of its
// base, four hex digits of a hash of the whole name, "~n" and three letters
// of its extension ("LongPicture_Red.bmp" -> e.g. "LO3F1A~1.BMP"). Made from
// the name, it stays when the folder is copied; n only counts names of the
// same letters, hash and extension (in name order) and skips short names of
// the folder. The file need not exist yet (a save's target).
PLATFORM_API std::string uniqueShortAlias(std::string_view path);
// The file of `dir` whose name is `name` (ignoring case) or whose unique
// alias is `name`; the path as on disk, or "" when none.
PLATFORM_API std::string findByShortAlias(std::string_view dir, std::string_view name);
// The directory of the running program (of /proc/self/exe).
PLATFORM_API std::string programDir();
// The directory of the shared object or program that contains this address.
PLATFORM_API std::string moduleDirOf(const void* addressInModule);
// The file a save of `path` replaces: `path` itself, or, when `path` is a
// symbolic link that this user owns, the file it points to (such a link stays
// a link). A link of another owner is never followed: the save replaces the
// link itself, so that a link planted in a shared folder cannot send a save
// into a file elsewhere. "" when an own link cannot be resolved.
PLATFORM_API std::string saveTarget(std::string_view path);
// A name for a temporary file beside `target` that nobody can guess:
// ".<base>.<tag><pid>-<16 random hex digits>" in target's folder. Only a name:
// nothing is created.
PLATFORM_API std::string tempNameBeside(std::string_view target, std::string_view tag);
// Creates a new file for writing under such a name: exclusively (never over
// an existing file, never through a symbolic link), with `mode` from the
// start (narrowed by the umask), close-on-exec, held (below) while the
// descriptor is open. The temporary files that earlier saves of the same
// target left behind are removed first (removeStaleTemporaries). Returns the
// descriptor and the name in tempPath, or -1 with err set.
PLATFORM_API int createTempBeside(std::string_view target, std::string_view tag, unsigned mode,
                                  std::string& tempPath, std::string* err = nullptr);
// Work files are held by the process that writes them: an exclusive lock
// (flock) on the file while its descriptor is open, so that another process
// tells a work file being written from one a killed save left behind.
// removeStaleTemporaries removes, beside `target`, the files of
// tempNameBeside's pattern (".<base>.<tag><pid>-<16 hex digits>") that are
// this user's plain files, whose process no longer runs and that no process
// holds; nothing else. The number removed.
PLATFORM_API int removeStaleTemporaries(std::string_view target);
// Makes the work file `path` (a fixed name beside its file, "NAME.VDB~")
// anew for reading and writing, held: exclusively, never through a link,
// with `mode`. What a killed writer left at the name (a file no process
// holds) and anything else that is no file (a link, a FIFO) is removed
// first; a work file another process holds is left alone and the call fails
// ("is being written by another program"), as it does for a folder. The
// descriptor, or -1 with errno and err (the file and the reason) set.
PLATFORM_API int createHeldFile(std::string_view path, unsigned mode = 0666, std::string* err = nullptr);
// Opens a folder of this user that no other user can plant anything in,
// making it (with the mode 0777 less `forbidden`) when it is missing: the
// folder itself, never a link at its name, checked on what was opened. It
// must belong to this user, and none of the mode bits `forbidden` may be set
// (022: nobody else may write into it; 077: nobody else may reach it). The
// descriptor (O_DIRECTORY, for the *at calls), or -1 with err naming the
// folder and what is wrong with it ("is a symbolic link, not a folder",
// "belongs to another user ...", "can be written into by other users ...").
PLATFORM_API int openOwnFolder(std::string_view path, unsigned forbidden, std::string* err = nullptr);
// The same for an absolute path, with the way to it: walking from the root,
// the folders missing on the way are made as openOwnFolder makes the last
// (never through a link); an entry in a folder other users may write into
// must belong to this user or root, and such a folder must be sticky (else
// anyone could rename what lies in it); a symbolic link on the way is
// followed only when it belongs to this user or root. So no other user can
// lead the folder elsewhere. The descriptor, or -1 with err naming the part
// of the path and what is wrong with it ("... another user ...").
PLATFORM_API int openOwnFolderPath(std::string_view path, unsigned forbidden, std::string* err = nullptr);
// The same for the folder `name` inside the folder dirfd (one component).
PLATFORM_API int openOwnFolderAt(int dirfd, std::string_view name, unsigned forbidden, std::string* err = nullptr);
// The same for a name kept inside `folder`, also after links are resolved
// (as openInside).
PLATFORM_API int createHeldFileInside(std::string_view folder, std::string_view name, unsigned mode = 0666,
                                      std::string* err = nullptr);
// Creates the file `path` anew for reading and writing: exclusively (a file,
// link or anything else of that name makes it fail with EEXIST), never
// through a symbolic link, with `mode` (narrowed by the umask). The
// descriptor, or -1 with errno set.
PLATFORM_API int createExclusive(std::string_view path, unsigned mode = 0666);
// The path of a file named by a text from a file or from outside code, kept
// inside `folder`: a relative name (either separator) is taken from folder;
// ".." may be used as long as it stays inside; an absolute name is taken
// only when it lies inside folder. False (out untouched) for anything that
// would leave folder, and for an empty name or folder.
PLATFORM_API bool pathInside(std::string_view folder, std::string_view name, std::string& out);
// Opens the file that a name from a project (or from outside code) names,
// kept inside `folder` also after links are resolved: the name is placed as
// pathInside says (existing folders matched ignoring case); the folder it
// lies in is opened and, on that descriptor, must lie inside `folder` (a
// folder on the way may be a link as long as it leads to a place inside);
// the last component is never followed (a link there is refused, also a
// dangling one that O_CREAT would create through). Because the check is
// made on what was opened, a folder that another process swaps for a link
// meanwhile is found, never followed. Only a regular file is opened (a FIFO
// is refused without waiting). flags: O_RDONLY, O_WRONLY or O_RDWR with
// O_CREAT, O_EXCL, O_TRUNC, O_APPEND. The close-on-exec descriptor, or -1
// with errno set (EXDEV when the name or a folder on its way leads out,
// ELOOP when its last component is a link) and err naming the file and the
// reason.
PLATFORM_API int openInside(std::string_view folder, std::string_view name, int flags, unsigned mode = 0666,
                            std::string* err = nullptr);
// The folder the file a name names lies in, opened (O_PATH, for the *at
// calls) after the check above; leaf gets the last component. -1 with errno
// and err set when the name or its folder leads out of `folder`.
PLATFORM_API int openFolderInside(std::string_view folder, std::string_view name, std::string& leaf,
                                  std::string* err = nullptr);
// The same as a stream; mode as fopen's ("r", "w+b", "a", "r+t"...).
PLATFORM_API std::FILE* fopenInside(std::string_view folder, std::string_view name, const char* mode,
                                    std::string* err = nullptr);
// Removes the file a name names inside `folder` (a link there is removed
// itself, never what it points to); false with err set when the name
// leaves the folder or the file cannot be removed.
PLATFORM_API bool removeInside(std::string_view folder, std::string_view name, std::string* err = nullptr);
// Renames one name inside `folder` to another inside it (either may be a
// link, which is moved itself); false with err set otherwise.
PLATFORM_API bool renameInside(std::string_view folder, std::string_view from, std::string_view to,
                               std::string* err = nullptr);
// Opens a work file of the program (the temporary folder may be shared with
// other users) for writing: never through a symbolic link; an existing file
// is taken only when it is a regular file of this user with no other hard
// link (kept as it is, then emptied when flags hold O_TRUNC); anything else
// at the name (a link, another's file, a FIFO) is removed and the file made
// anew, exclusively. When it cannot be removed (another's file in a folder
// with the sticky bit) the open fails. flags: O_WRONLY or O_RDWR with
// O_TRUNC or O_APPEND. The close-on-exec descriptor, or -1 with err set.
PLATFORM_API int openWorkFile(std::string_view path, int flags, std::string* err = nullptr);
// The same as a stream (fdopen with mode: "w", "w+", "a", "r+"...).
PLATFORM_API std::FILE* fopenWorkFile(std::string_view path, int flags, const char* mode, std::string* err = nullptr);
// Writes data to path through a temporary file in the same directory
// (createTempBeside, the mode of the file it replaces from the start) and an
// atomic rename; on failure the old file is untouched. A symbolic link at
// path is followed as saveTarget says; anything but a file at the name (a
// device, a FIFO, a folder) is refused, never replaced. Returns false and
// sets err on failure; created (when given) tells whether the new file could
// be made, so that a failure after it is one of writing (a full disk).
PLATFORM_API bool writeFileAtomic(std::string_view path, std::string_view data, std::string* err = nullptr,
                                  bool* created = nullptr);
// Removes the file at path (a work or output file the program left): a file,
// or a link itself, never what it points to. A folder, FIFO or device at the
// name is not such a file and stays. True when something was removed.
PLATFORM_API bool removeFile(std::string_view path);
// Reads a whole regular file (see openRegularFile); false when it cannot.
PLATFORM_API bool readFile(std::string_view path, std::string& out);
// Opens an existing regular file read-only (the exact name, else matched
// ignoring case). A FIFO, device, socket or directory is refused without
// waiting (the open never blocks on a FIFO without a writer). Returns the
// close-on-exec descriptor, or -1 with err set to the path and the reason.
PLATFORM_API int openRegularFile(std::string_view path, std::string* err = nullptr);
// Why path (the exact name, else matched ignoring case) cannot be opened as a
// regular file, told for a user: "" when it is one; else "it is a folder, not
// a file", "it is a pipe (FIFO), not a regular file", "it is a device or
// special file, not a regular file", or the error of looking it up ("No
// such file or directory"). Nothing is opened, so a pipe never waits.
PLATFORM_API std::string notRegularFileReason(std::string_view path);
// Reads a whole regular file of at most maxBytes. A larger file, one that
// grows past the bound while it is read, or one that is not a regular file
// is refused (false, err set, out untouched).
PLATFORM_API bool readRegularFile(std::string_view path, std::string& out, std::size_t maxBytes,
                                  std::string* err = nullptr);

} // namespace plat::path
