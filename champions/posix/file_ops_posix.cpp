// The champions file's operations on POSIX systems: one system call each
// (syncDirectory: open, fsync, close), errno as the result.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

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

int StatPath(const char* path, FileInfo* info) {
  struct stat st {};
  if (::stat(path, &st) != 0) return LastError();
  info->permissions = static_cast<unsigned>(st.st_mode) & 07777u;
  info->writable = ::access(path, W_OK) == 0;
  return 0;
}

int SetPermissions(FileHandle file, unsigned permissions) {
  return ::fchmod(Fd(file), static_cast<mode_t>(permissions & 07777u)) == 0 ? 0 : LastError();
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

}  // namespace

constinit const FileOps systemFileOps = {
    .openRead = &OpenRead,
    .read = &Read,
    .createExclusive = &CreateExclusive,
    .write = &Write,
    .syncFile = &SyncFile,
    .close = &Close,
    .rename = &Rename,
    .syncDirectory = &SyncDirectory,
    .removeFile = &RemoveFile,
    .statPath = &StatPath,
    .setPermissions = &SetPermissions,
    .readLink = &ReadLink,
};

}  // namespace qo
