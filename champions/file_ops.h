// The file operations of the champions file: the one system-specific piece
// of the logic. Every operation that LoadChampions and SaveChampions make on
// the file system goes through `fileOps`, a table of plain functions, so that
// each system has its own implementation (champions/posix/, champions/win32/)
// and tests can put another table in place to count calls, count open files
// and fail any step.
//
// What every implementation keeps:
//   - Each operation makes one attempt and returns 0 on success, else a
//     positive error code with the meaning of the <cerrno> constant of that
//     name (EINTR, EEXIST, ENOENT, EINVAL, EACCES, EIO, ENOSPC, ELOOP, ...).
//     A system with other error values maps them onto these. EINTR means
//     "interrupted, nothing done, try again"; the callers retry it, so
//     implementations need not. Outputs are written only on success.
//   - Paths are byte strings in the system's encoding, '/'-separated where
//     the system allows it; relative paths are taken from the working
//     directory.
//   - A FileHandle is opaque: a value handed out by openRead, openWrite or
//     createExclusive and given back to read, write, syncFile, truncateFile,
//     statFile, setPermissions, setOwner and, exactly once, close; or one
//     handed out by lockDirectory and given back, exactly once, to
//     unlockDirectory. fileSize and seekFile take a handle of a regular file.
//     A table of tests may leave them and openAppend null: callers then give
//     up with ENOSYS.
//   - Another user may plant anything under a name the game uses. Every
//     operation that opens a file opens it in one call that a link cannot
//     redirect and looks at what it opened, never at the name again: no
//     operation follows a symbolic link at the end of a path (the callers
//     follow links themselves, through readLink), none blocks on a FIFO or a
//     device, and only regular files are read or written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qo {

using FileHandle = std::intptr_t;
inline constexpr FileHandle NoFileHandle = -1;

inline constexpr long long UnknownOwner = -1;

struct FileInfo {
  // Permission bits in the POSIX layout (07777: set-id, sticky, user, group,
  // other). A system without them reports the closest bits it has.
  unsigned permissions = 0;
  // Whether this process may write the file.
  bool writable = false;
  // The number of names (hard links) the file has.
  unsigned links = 1;
  // The numeric owner and group; UnknownOwner on a system without them.
  long long owner = UnknownOwner;
  long long group = UnknownOwner;
  // Whether this process's user owns the file (true on a system without
  // numeric owners).
  bool ownedByUser = true;
  // The file itself, whichever name it was opened by: equal for two handles
  // of one file, different for two files.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// A symbolic link, as read from the link itself.
struct LinkInfo {
  // The target as stored in the link (not resolved further; a relative
  // target is relative to the link's directory).
  std::string target;
  // Whether this process may follow it: only when the link itself is
  // owned by this process's user, wherever it lies (another user's link
  // may lead anywhere the player may write). On a system without numeric
  // owners: when the link's owner is this process's user.
  bool followable = false;
};

struct FileOps {
  // Opens an existing regular file for reading from its start. ELOOP if
  // `path` is a symbolic link, EISDIR for a folder, ENXIO for anything else
  // that is no regular file (a FIFO, a device, a socket); none of them is
  // waited on.
  int (*openRead)(const char* path, FileHandle* file);
  // Reads up to `capacity` bytes into `buffer`; *count = 0 at the end of the
  // file. Reads fewer bytes than asked whenever it likes.
  int (*read)(FileHandle file, char* buffer, std::size_t capacity, std::size_t* count);
  // Creates a new, empty file for writing and fails with EEXIST if anything
  // of that name exists, a dangling symbolic link included; never opens or
  // truncates an existing file. The new file has the system's default
  // permissions for new files (on POSIX 0666 less the umask). Until the
  // handle is closed the file counts as being written: removeAbandoned
  // leaves it alone, in every process.
  int (*createExclusive)(const char* path, FileHandle* file);
  // Opens an existing regular file for writing at its start, with the
  // errors of openRead for a link or anything else. Neither creates nor
  // truncates it (ENOENT if it is missing).
  int (*openWrite)(const char* path, FileHandle* file);
  // Writes up to `size` bytes of `data` at the current position; *count is
  // the number written, which may be fewer than `size` (a short write).
  int (*write)(FileHandle file, const char* data, std::size_t size, std::size_t* count);
  // Makes the file's content and size durable on the storage device (fsync).
  int (*syncFile)(FileHandle file);
  // Sets the open file's size to `size` bytes, cutting off what lies beyond.
  int (*truncateFile)(FileHandle file, std::uint64_t size);
  // Releases the handle. The handle is released whatever the result: an
  // error reports a failure of the file's last writes, never a handle still
  // open, and the handle is never closed again.
  int (*close)(FileHandle file);
  // Renames `from` to `to` in the same directory, replacing an existing `to`
  // in one atomic step: `to` never exists in a half-written state, and if it
  // fails `to` is unchanged. Neither path is followed if it is a link.
  int (*rename)(const char* from, const char* to);
  // Renames `from` to `to` in the same directory unless anything of the
  // name `to` exists (a dangling link included): EEXIST then, and neither
  // name changes. Neither path is followed if it is a link. For setting a
  // file aside under a new name without ever replacing another one; added
  // after the calls above, so tables that fill the members by name must set
  // it too.
  int (*renameNoReplace)(const char* from, const char* to);
  // Swaps the files of the names `from` and `to` in the same directory in
  // one atomic step: afterwards `to` names what `from` named and `from`
  // what `to` named, so the caller holds exactly the file it took the place
  // of. Neither path is followed if it is a link. ENOSYS (or EINVAL) where
  // the system or the file system has no such swap; the caller then
  // renames. Added after the calls above, like renameNoReplace.
  int (*exchange)(const char* from, const char* to);
  // Makes the directory's entries (a rename or a new file in it) durable.
  // Opens and closes whatever it needs by itself, not through a link at the
  // end of `path`; "." is the working directory.
  int (*syncDirectory)(const char* path);
  // Removes the name `path` (a file or a link; a link's target stays).
  int (*removeFile)(const char* path);
  // Removes the file `path` unless a handle from createExclusive still has
  // it open, in this or any other process: EBUSY then, and the file stays,
  // as does anything that is no regular file. A link is removed as itself,
  // never followed.
  int (*removeAbandoned)(const char* path);
  // The names in the directory `path` ("." and ".." left out), in no
  // particular order.
  int (*listDirectory)(const char* path, std::vector<std::string>* names);
  // The permissions, link count, owner and identity of the open file.
  int (*statFile)(FileHandle file, FileInfo* info);
  // Sets the permission bits of an open file exactly (no umask applied).
  int (*setPermissions)(FileHandle file, unsigned permissions);
  // Gives the open file this owner and group (EPERM where the system does
  // not allow it; ENOSYS on a system without numeric owners).
  int (*setOwner)(FileHandle file, long long owner, long long group);
  // If `path` is a symbolic link: its target and whether it may be
  // followed, both read from the one link found (LinkInfo). EINVAL if `path`
  // exists but is no link, ENOENT if there is nothing of that name.
  int (*readLink)(const char* path, LinkInfo* link);
  // Takes the lock that serialises the saves of the files in the directory
  // `path` between processes, without waiting: EBUSY if another holder has
  // it (any process that may read the folder can hold it, so callers wait
  // for it briefly at most). A link at the end of `path` is not followed.
  // The lock is released by unlockDirectory, or by the system when the
  // process ends, however it ends.
  int (*lockDirectory)(const char* path, FileHandle* lock);
  int (*unlockDirectory)(FileHandle lock);
  // The open file's size in bytes.
  int (*fileSize)(FileHandle file, std::uint64_t* size);
  // Moves the position of the next read or write to `offset` bytes from the
  // file's start.
  int (*seekFile)(FileHandle file, std::uint64_t offset);
  // Opens an existing regular file for writing at its end, with the errors
  // of openWrite. Where the system allows it every write goes to the end as
  // it is then, so the writes of several processes never overlap (POSIX's
  // O_APPEND); elsewhere the position is the end at opening.
  int (*openAppend)(const char* path, FileHandle* file);
};

// The system's operations; defined by the implementation compiled for the
// target system.
extern const FileOps systemFileOps;

// The operations in use. Tests point it at another table and back.
inline const FileOps* fileOps = &systemFileOps;

// Puts `ops` in place for its lifetime and the previous table back after.
class ScopedFileOps {
 public:
  explicit ScopedFileOps(const FileOps& ops) : previous_(fileOps) { fileOps = &ops; }
  ~ScopedFileOps() { fileOps = previous_; }
  ScopedFileOps(const ScopedFileOps&) = delete;
  ScopedFileOps& operator=(const ScopedFileOps&) = delete;

 private:
  const FileOps* previous_;
};

}  // namespace qo
