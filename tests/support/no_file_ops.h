// A fileOps table with no champions file: reading finds none and every
// write is refused, so the table stays the default one and nothing appears
// where a tool runs.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "champions/file_ops.h"

namespace qo::test {

namespace no_file_ops {

inline int NoFile(const char*, FileHandle*) { return ENOENT; }
inline int NoRead(FileHandle, char*, std::size_t, std::size_t*) { return EBADF; }
inline int NoWrite(FileHandle, const char*, std::size_t, std::size_t*) { return EBADF; }
inline int NoHandle(FileHandle) { return EBADF; }
inline int NoPath(const char*) { return EACCES; }
inline int NoRename(const char*, const char*) { return EACCES; }
inline int NoStat(const char*, FileInfo*) { return ENOENT; }
inline int NoPermissions(FileHandle, unsigned) { return EBADF; }
inline int NoLink(const char*, std::string*) { return ENOENT; }
inline int NoSize(FileHandle, std::uint64_t) { return EBADF; }
inline int NoList(const char*, std::vector<std::string>*) { return ENOENT; }
inline int NoOwner(FileHandle, long long, long long) { return EBADF; }

}  // namespace no_file_ops

inline constexpr FileOps noFileOps = {
    .openRead = &no_file_ops::NoFile,
    .read = &no_file_ops::NoRead,
    .createExclusive = &no_file_ops::NoFile,
    .openWrite = &no_file_ops::NoFile,
    .write = &no_file_ops::NoWrite,
    .syncFile = &no_file_ops::NoHandle,
    .truncateFile = &no_file_ops::NoSize,
    .close = &no_file_ops::NoHandle,
    .rename = &no_file_ops::NoRename,
    .syncDirectory = &no_file_ops::NoPath,
    .removeFile = &no_file_ops::NoPath,
    .removeAbandoned = &no_file_ops::NoPath,
    .listDirectory = &no_file_ops::NoList,
    .statPath = &no_file_ops::NoStat,
    .setPermissions = &no_file_ops::NoPermissions,
    .setOwner = &no_file_ops::NoOwner,
    .readLink = &no_file_ops::NoLink,
    .lockDirectory = &no_file_ops::NoFile,
    .unlockDirectory = &no_file_ops::NoHandle,
};

}  // namespace qo::test
