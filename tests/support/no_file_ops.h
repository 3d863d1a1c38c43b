// A fileOps table with no champions file: reading finds none and what a
// save writes goes nowhere, so the table starts as the default one, nothing
// appears where a tool runs, and a stored record is shown as stored.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "champions/file_ops.h"

namespace qo::test {

namespace no_file_ops {

// The one handle a save gets: a file that keeps nothing.
inline constexpr FileHandle SinkHandle = 1;

inline int NoFile(const char*, FileHandle*) { return ENOENT; }
inline int NoRead(FileHandle, char*, std::size_t, std::size_t*) { return EBADF; }
inline int Sink(const char*, FileHandle* file) {
  *file = SinkHandle;
  return 0;
}
inline int SinkWrite(FileHandle file, const char*, std::size_t size, std::size_t* count) {
  if (file != SinkHandle) return EBADF;
  *count = size;
  return 0;
}
inline int SinkHandleOp(FileHandle file) { return file == SinkHandle ? 0 : EBADF; }
inline int NoHandle(FileHandle) { return EBADF; }
inline int Nothing(const char*) { return 0; }
inline int NoPath(const char*) { return ENOENT; }
inline int SinkRename(const char*, const char*) { return 0; }
inline int NoExchange(const char*, const char*) { return ENOSYS; }
inline int NoStat(FileHandle, FileInfo*) { return EBADF; }
inline int SinkPermissions(FileHandle file, unsigned) { return SinkHandleOp(file); }
inline int NoLink(const char*, LinkInfo*) { return ENOENT; }
inline int NoSize(FileHandle, std::uint64_t) { return EBADF; }
inline int NoList(const char*, std::vector<std::string>*) { return ENOENT; }
inline int NoOwner(FileHandle, long long, long long) { return EBADF; }
inline int SinkSize(FileHandle file, std::uint64_t* size) {
  if (file != SinkHandle) return EBADF;
  *size = 0;
  return 0;
}
inline int SinkSeek(FileHandle file, std::uint64_t) { return SinkHandleOp(file); }

}  // namespace no_file_ops

inline constexpr FileOps noFileOps = {
    .openRead = &no_file_ops::NoFile,
    .read = &no_file_ops::NoRead,
    .createExclusive = &no_file_ops::Sink,
    .openWrite = &no_file_ops::NoFile,
    .write = &no_file_ops::SinkWrite,
    .syncFile = &no_file_ops::SinkHandleOp,
    .truncateFile = &no_file_ops::NoSize,
    .close = &no_file_ops::SinkHandleOp,
    .rename = &no_file_ops::SinkRename,
    .renameNoReplace = &no_file_ops::SinkRename,
    .exchange = &no_file_ops::NoExchange,
    .syncDirectory = &no_file_ops::Nothing,
    .removeFile = &no_file_ops::Nothing,
    .removeAbandoned = &no_file_ops::NoPath,
    .listDirectory = &no_file_ops::NoList,
    .statFile = &no_file_ops::NoStat,
    .setPermissions = &no_file_ops::SinkPermissions,
    .setOwner = &no_file_ops::NoOwner,
    .readLink = &no_file_ops::NoLink,
    .lockDirectory = &no_file_ops::NoFile,
    .unlockDirectory = &no_file_ops::NoHandle,
    .fileSize = &no_file_ops::SinkSize,
    .seekFile = &no_file_ops::SinkSeek,
    .openAppend = &no_file_ops::NoFile,
};

}  // namespace qo::test
