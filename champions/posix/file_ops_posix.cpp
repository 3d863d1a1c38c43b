// The champions file's operations on POSIX systems: one system call each
// (syncDirectory: open, fsync, close), errno as the result. Files are opened
// with O_NOFOLLOW and O_NONBLOCK and judged by fstat on the descriptor, so a
// link or a FIFO planted under the name can neither redirect nor stall them.
// A file being written and the directory lock are marked with flock, which
// the kernel drops when the holder's descriptor closes or the process dies.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "champions/file_ops.h"

namespace qo {
namespace {

int Fd(FileHandle file) { return static_cast<int>(file); }

// errno after a failed call; never 0, so that a failure is never success.
int LastError() { return errno != 0 ? errno : EIO; }

// What `fd` must be to be used: 0 for a regular file, else EISDIR or ENXIO.
int RegularFileError(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return LastError();
  if (S_ISREG(st.st_mode)) return 0;
  return S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
}

// Opens `path` with `flags`, never through a link at its end and never
// waiting on a FIFO or a device, and keeps it only if it is a regular file.
int OpenRegular(const char* path, int flags, FileHandle* file) {
  const int fd = ::open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // Writing a FIFO without a reader or a socket gives ENXIO already; a
    // folder opened for writing gives EISDIR.
    return LastError();
  }
  const int error = RegularFileError(fd);
  if (error != 0) {
    ::close(fd);
    return error;
  }
  // Reads and writes of a regular file never wait anyway; the flag is
  // taken off so that nothing later sees EAGAIN.
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) static_cast<void>(::fcntl(fd, F_SETFL, status & ~O_NONBLOCK));
  *file = fd;
  return 0;
}

int OpenRead(const char* path, FileHandle* file) { return OpenRegular(path, O_RDONLY, file); }

int Read(FileHandle file, char* buffer, std::size_t capacity, std::size_t* count) {
  const ssize_t n = ::read(Fd(file), buffer, capacity);
  if (n < 0) return LastError();
  *count = static_cast<std::size_t>(n);
  return 0;
}

int CreateExclusive(const char* path, FileHandle* file) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return LastError();
  // Marks the file as being written. A file system without flock leaves it
  // unmarked, and removeAbandoned then leaves such files alone.
  static_cast<void>(::flock(fd, LOCK_EX | LOCK_NB));
  *file = fd;
  return 0;
}

int OpenWrite(const char* path, FileHandle* file) { return OpenRegular(path, O_WRONLY, file); }

int OpenAppend(const char* path, FileHandle* file) {
  return OpenRegular(path, O_WRONLY | O_APPEND, file);
}

int Write(FileHandle file, const char* data, std::size_t size, std::size_t* count) {
  const ssize_t n = ::write(Fd(file), data, size);
  if (n < 0) return LastError();
  *count = static_cast<std::size_t>(n);
  return 0;
}

int SyncFile(FileHandle file) { return ::fsync(Fd(file)) == 0 ? 0 : LastError(); }

int TruncateFile(FileHandle file, std::uint64_t size) {
  if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return EFBIG;
  return ::ftruncate(Fd(file), static_cast<off_t>(size)) == 0 ? 0 : LastError();
}

// On EINTR Linux has released the descriptor all the same; it is never
// closed twice.
int Close(FileHandle file) { return ::close(Fd(file)) == 0 ? 0 : LastError(); }

int Rename(const char* from, const char* to) {
  return std::rename(from, to) == 0 ? 0 : LastError();
}

// The kernel's no-replace rename where the file system has it; else a
// second name made (which fails if the name exists) and the first removed.
// A file system with neither (the browser's, whose second names fail with
// EMLINK) takes the name's absence looked at first.
int RenameNoReplace(const char* from, const char* to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE) && !defined(__EMSCRIPTEN__)
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return LastError();
#endif
  if (::linkat(AT_FDCWD, from, AT_FDCWD, to, 0) == 0) {
    // Both names are the file now: the old one goes.
    return ::unlink(from) == 0 ? 0 : LastError();
  }
  if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP && errno != EMLINK) {
    return LastError();
  }
  struct stat st {};
  if (::lstat(to, &st) == 0) return EEXIST;
  if (errno != ENOENT) return LastError();
  return Rename(from, to);
}

int Exchange(const char* from, const char* to) {
#if defined(__linux__) && defined(RENAME_EXCHANGE) && !defined(__EMSCRIPTEN__)
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0 ? 0 : LastError();
#else
  static_cast<void>(from);
  static_cast<void>(to);
  return ENOSYS;
#endif
}

// A folder opened without following a link at its end and without waiting.
int OpenDirectory(const char* path) {
  int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
#ifdef O_DIRECTORY
  flags |= O_DIRECTORY;
#endif
  return ::open(path, flags);
}

int SyncDirectory(const char* path) {
  const int fd = OpenDirectory(path);
  if (fd < 0) return LastError();
  int result = ::fsync(fd) == 0 ? 0 : LastError();
  // A file system that cannot sync a directory says so with EINVAL; its
  // entries are then as durable as it makes them.
  if (result == EINVAL) result = 0;
  ::close(fd);
  return result;
}

int RemoveFile(const char* path) { return ::unlink(path) == 0 ? 0 : LastError(); }

// A file still marked by the save writing it cannot be locked here; one whose
// writer has died can, and is removed while the lock keeps it.
int RemoveAbandoned(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A link (O_NOFOLLOW's ELOOP) is no file being written: remove the link.
    if (errno == ELOOP) return RemoveFile(path);
    return LastError();
  }
  int result = 0;
  if (RegularFileError(fd) != 0) {
    // No temporary file of a save: not ours to remove.
    result = EBUSY;
  } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    result = errno == EWOULDBLOCK ? EBUSY : LastError();
  } else {
    // Only the file that was locked, not one put in its place meanwhile.
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) != 0 || ::lstat(path, &named) != 0) {
      result = LastError();
    } else if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
      result = EBUSY;
    } else {
      result = RemoveFile(path);
    }
  }
  ::close(fd);
  return result;
}

int ListDirectory(const char* path, std::vector<std::string>* names) {
  DIR* directory = ::opendir(path);
  if (directory == nullptr) return LastError();
  std::vector<std::string> found;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(directory);
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    if (name != "." && name != "..") found.push_back(name);
  }
  const int error = errno;
  ::closedir(directory);
  if (error != 0) return error;
  *names = std::move(found);
  return 0;
}

// Whether this process may write the open file: asked of the kernel
// through the descriptor's own name in /proc where there is one (the same
// file, whatever its name now names), else judged from its mode.
bool MayWrite(int fd, const struct stat& st) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::access(self.c_str(), W_OK) == 0) return true;
  if (errno != ENOENT) return false;
  const uid_t user = ::geteuid();
  if (user == 0) return true;
  if (st.st_uid == user) return (st.st_mode & S_IWUSR) != 0;
  if (st.st_gid == ::getegid()) return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}

int StatFile(FileHandle file, FileInfo* info) {
  struct stat st {};
  if (::fstat(Fd(file), &st) != 0) return LastError();
  info->permissions = static_cast<unsigned>(st.st_mode) & 07777u;
  info->writable = MayWrite(Fd(file), st);
  info->links = static_cast<unsigned>(st.st_nlink);
  info->owner = static_cast<long long>(st.st_uid);
  info->group = static_cast<long long>(st.st_gid);
  info->ownedByUser = st.st_uid == ::geteuid();
  info->device = static_cast<std::uint64_t>(st.st_dev);
  info->inode = static_cast<std::uint64_t>(st.st_ino);
  return 0;
}

int SetPermissions(FileHandle file, unsigned permissions) {
  return ::fchmod(Fd(file), static_cast<mode_t>(permissions & 07777u)) == 0 ? 0 : LastError();
}

int SetOwner(FileHandle file, long long owner, long long group) {
  if (owner < 0 || group < 0) return EINVAL;
  return ::fchown(Fd(file), static_cast<uid_t>(owner), static_cast<gid_t>(group)) == 0
             ? 0
             : LastError();
}

// The folder part of `path` and its last name ("." for a bare name).
void SplitPath(const std::string& path, std::string* folder, std::string* name) {
  const std::size_t last = path.find_last_of('/');
  if (last == std::string::npos) {
    // One character written, not a string copied in: the optimiser could
    // not rule out the copy's overlap with the folder's old contents.
    folder->assign(1, '.');
    *name = path;
  } else {
    *folder = last == 0 ? "/" : path.substr(0, last);
    *name = path.substr(last + 1);
  }
}

// The link's owner checked and its content read through one descriptor of
// the link itself, found in the one folder whose owner and mode are checked:
// what is judged is what is followed.
int ReadLink(const char* path, LinkInfo* link) {
  std::string folderPath;
  std::string name;
  SplitPath(path, &folderPath, &name);
  if (name.empty()) return EINVAL;
    // The folder is only looked at and looked in: no right to read it is
    // needed where the system can open it for that alone.
#ifdef O_PATH
  int flags = O_PATH | O_CLOEXEC;
#else
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
#endif
#ifdef O_DIRECTORY
  flags |= O_DIRECTORY;
#endif
  const int folder = ::open(folderPath.c_str(), flags);
  if (folder < 0) return LastError();
  struct stat folderStat {};
  if (::fstat(folder, &folderStat) != 0) {
    const int error = LastError();
    ::close(folder);
    return error;
  }
#ifdef O_PATH
  const int fd = ::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  const int openError = fd < 0 ? LastError() : 0;
  ::close(folder);
  if (fd < 0) return openError;
  struct stat linkStat {};
  int result = ::fstat(fd, &linkStat) == 0 ? 0 : LastError();
  // An empty name reads the link the descriptor holds.
  const int base = fd;
  const char* const linkName = "";
#else
  // Without descriptors of links: the link's name in the one folder.
  const int fd = folder;
  struct stat linkStat {};
  int result =
      ::fstatat(folder, name.c_str(), &linkStat, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : LastError();
  const int base = folder;
  const char* const linkName = name.c_str();
#endif
  if (result == 0 && !S_ISLNK(linkStat.st_mode)) result = EINVAL;
  std::string buffer(256, '\0');
  while (result == 0) {
    const ssize_t n = ::readlinkat(base, linkName, buffer.data(), buffer.size());
    if (n < 0) {
      result = LastError();
    } else if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      break;
    } else {
      // Possibly cut short: try again with room to spare.
      buffer.resize(buffer.size() * 2);
    }
  }
  ::close(fd);
  if (result != 0) return result;
  link->target = std::move(buffer);
  // Only the player's own links: the kernel's rule for sticky folders
  // (which may be off) guards no other folder anybody may write.
  link->followable = linkStat.st_uid == ::geteuid();
  return 0;
}

int LockDirectory(const char* path, FileHandle* lock) {
  const int fd = OpenDirectory(path);
  if (fd < 0) return LastError();
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno == EWOULDBLOCK ? EBUSY : LastError();
    ::close(fd);
    return error;
  }
  *lock = fd;
  return 0;
}

// Closing the descriptor drops the lock.
int UnlockDirectory(FileHandle lock) { return Close(lock); }

int FileSize(FileHandle file, std::uint64_t* size) {
  struct stat st {};
  if (::fstat(Fd(file), &st) != 0) return LastError();
  *size = static_cast<std::uint64_t>(st.st_size);
  return 0;
}

int SeekFile(FileHandle file, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return EFBIG;
  return ::lseek(Fd(file), static_cast<off_t>(offset), SEEK_SET) >= 0 ? 0 : LastError();
}

}  // namespace

constinit const FileOps systemFileOps = {
    .openRead = &OpenRead,
    .read = &Read,
    .createExclusive = &CreateExclusive,
    .openWrite = &OpenWrite,
    .write = &Write,
    .syncFile = &SyncFile,
    .truncateFile = &TruncateFile,
    .close = &Close,
    .rename = &Rename,
    .renameNoReplace = &RenameNoReplace,
    .exchange = &Exchange,
    .syncDirectory = &SyncDirectory,
    .removeFile = &RemoveFile,
    .removeAbandoned = &RemoveAbandoned,
    .listDirectory = &ListDirectory,
    .statFile = &StatFile,
    .setPermissions = &SetPermissions,
    .setOwner = &SetOwner,
    .readLink = &ReadLink,
    .lockDirectory = &LockDirectory,
    .unlockDirectory = &UnlockDirectory,
    .fileSize = &FileSize,
    .seekFile = &SeekFile,
    .openAppend = &OpenAppend,
};

}  // namespace qo
