// The champions file's operations on POSIX systems: one system call each
// (syncDirectory: open, fsync, close), errno as the result. A file being
// written and the directory lock are marked with flock, which the kernel
// drops when the holder's descriptor closes or the process dies.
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

int OpenRead(const char* path, FileHandle* file) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return LastError();
  *file = fd;
  return 0;
}

int Read(FileHandle file, char* buffer, std::size_t capacity, std::size_t* count) {
  const ssize_t n = ::read(Fd(file), buffer, capacity);
  if (n < 0) return LastError();
  *count = static_cast<std::size_t>(n);
  return 0;
}

int CreateExclusive(const char* path, FileHandle* file) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return LastError();
  // Marks the file as being written. A file system without flock leaves it
  // unmarked, and removeAbandoned then leaves such files alone.
  static_cast<void>(::flock(fd, LOCK_EX | LOCK_NB));
  *file = fd;
  return 0;
}

int OpenWrite(const char* path, FileHandle* file) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return LastError();
  *file = fd;
  return 0;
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

int SyncDirectory(const char* path) {
  int flags = O_RDONLY | O_CLOEXEC;
#ifdef O_DIRECTORY
  flags |= O_DIRECTORY;
#endif
  const int fd = ::open(path, flags);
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
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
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

int StatPath(const char* path, FileInfo* info) {
  struct stat st {};
  if (::stat(path, &st) != 0) return LastError();
  info->permissions = static_cast<unsigned>(st.st_mode) & 07777u;
  info->writable = ::access(path, W_OK) == 0;
  info->links = static_cast<unsigned>(st.st_nlink);
  info->owner = static_cast<long long>(st.st_uid);
  info->group = static_cast<long long>(st.st_gid);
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

int ReadLink(const char* path, std::string* target) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path, buffer.data(), buffer.size());
    if (n < 0) return LastError();
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      *target = std::move(buffer);
      return 0;
    }
    // Possibly cut short: try again with room to spare.
    buffer.resize(buffer.size() * 2);
  }
}

int LockDirectory(const char* path, FileHandle* lock) {
  int flags = O_RDONLY | O_CLOEXEC;
#ifdef O_DIRECTORY
  flags |= O_DIRECTORY;
#endif
  const int fd = ::open(path, flags);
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
    .syncDirectory = &SyncDirectory,
    .removeFile = &RemoveFile,
    .removeAbandoned = &RemoveAbandoned,
    .listDirectory = &ListDirectory,
    .statPath = &StatPath,
    .setPermissions = &SetPermissions,
    .setOwner = &SetOwner,
    .readLink = &ReadLink,
    .lockDirectory = &LockDirectory,
    .unlockDirectory = &UnlockDirectory,
};

}  // namespace qo
