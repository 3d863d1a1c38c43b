// A fileOps table that wraps the system's operations, numbers every call,
// tracks the handles it hands out and fails the call numbered `failAt`
// (from 1) in one of three ways: once, persisting for every later call of
// the same operation (a disk that stays full, a device that stays broken for
// writes), or for every later call of any operation. A few further plans
// bend what succeeds: short writes, writes of nothing, a target that is not writable, another
// process taking the name of the next file created.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "champions/file_ops.h"

namespace qo::test {

enum class FaultMode { Once, SameOperation, Everything };

struct FaultPlan {
  int failAt = 0;  // 0: nothing fails
  FaultMode mode = FaultMode::Once;
  int error = EIO;
  // The failing write writes half of what it was given and reports success.
  bool shortWrite = false;
  // As shortWrite, and the failure then hits the next call (a disk filling
  // up).
  bool partialFirst = false;
  // The failing write writes nothing and reports success all the same.
  bool zeroWrite = false;
  std::size_t writeLimit = 0;   // if not 0: no write writes more than this
  bool readOnlyTarget = false;  // statFile reports the file as not writable
  bool squatNextName = false;   // another file appears under the next name created
};

struct FaultInjector {
  FaultPlan plan;
  std::vector<std::string> log;           // operation names, in call order
  std::vector<std::string> createdPaths;  // createExclusive's paths, in call order
  std::set<FileHandle> open;              // handed out and not closed yet
  int closedTwice = 0;
  int failures = 0;  // calls that were failed
  std::string firstFailed;

  // Forgets what happened, keeps the plan.
  void Clear() {
    const FaultPlan kept = plan;
    *this = FaultInjector{};
    plan = kept;
  }

  // Logs the call; true when it is to fail.
  bool Fails(const char* name) {
    log.emplace_back(name);
    const int n = static_cast<int>(log.size());
    bool fails = false;
    if (plan.failAt > 0 && n == plan.failAt) {
      fails = true;
      firstFailed = name;
    } else if (plan.failAt > 0 && n > plan.failAt) {
      fails = plan.mode == FaultMode::Everything ||
              (plan.mode == FaultMode::SameOperation && firstFailed == name);
    }
    if (fails) ++failures;
    return fails;
  }
};

inline FaultInjector faults;

namespace fault_ops {

inline int OpenRead(const char* path, FileHandle* file) {
  if (faults.Fails("openRead")) return faults.plan.error;
  const int error = systemFileOps.openRead(path, file);
  if (error == 0) faults.open.insert(*file);
  return error;
}
inline int Read(FileHandle file, char* buffer, std::size_t capacity, std::size_t* count) {
  if (faults.Fails("read")) return faults.plan.error;
  return systemFileOps.read(file, buffer, capacity, count);
}
inline int CreateExclusive(const char* path, FileHandle* file) {
  if (faults.plan.squatNextName) {
    std::ofstream(path, std::ios::binary) << "someone else's";
    faults.plan.squatNextName = false;
  }
  faults.createdPaths.emplace_back(path);
  if (faults.Fails("createExclusive")) return faults.plan.error;
  const int error = systemFileOps.createExclusive(path, file);
  if (error == 0) faults.open.insert(*file);
  return error;
}
inline int OpenWrite(const char* path, FileHandle* file) {
  if (faults.Fails("openWrite")) return faults.plan.error;
  const int error = systemFileOps.openWrite(path, file);
  if (error == 0) faults.open.insert(*file);
  return error;
}
inline int Write(FileHandle file, const char* data, std::size_t size, std::size_t* count) {
  if (faults.Fails("write")) {
    if (faults.plan.zeroWrite) {
      *count = 0;
      return 0;
    }
    if (!faults.plan.shortWrite && !faults.plan.partialFirst) return faults.plan.error;
    if (faults.plan.partialFirst) {
      // Half goes through; the failure moves on to the next call.
      faults.plan.partialFirst = false;
      faults.plan.failAt = static_cast<int>(faults.log.size()) + 1;
      faults.firstFailed.clear();
      --faults.failures;
    }
    size = size > 1 ? size / 2 : size;
  }
  if (faults.plan.writeLimit > 0 && size > faults.plan.writeLimit) size = faults.plan.writeLimit;
  return systemFileOps.write(file, data, size, count);
}
inline int SyncFile(FileHandle file) {
  if (faults.Fails("syncFile")) return faults.plan.error;
  return systemFileOps.syncFile(file);
}
inline int TruncateFile(FileHandle file, std::uint64_t size) {
  if (faults.Fails("truncateFile")) return faults.plan.error;
  return systemFileOps.truncateFile(file, size);
}
inline int Close(FileHandle file) {
  // A failing close releases the handle all the same.
  const bool fails = faults.Fails("close");
  if (faults.open.erase(file) == 0) ++faults.closedTwice;
  const int error = systemFileOps.close(file);
  return fails ? faults.plan.error : error;
}
inline int Rename(const char* from, const char* to) {
  if (faults.Fails("rename")) return faults.plan.error;
  return systemFileOps.rename(from, to);
}
inline int RenameNoReplace(const char* from, const char* to) {
  if (faults.Fails("renameNoReplace")) return faults.plan.error;
  return systemFileOps.renameNoReplace(from, to);
}
inline int Exchange(const char* from, const char* to) {
  if (faults.Fails("exchange")) return faults.plan.error;
  return systemFileOps.exchange(from, to);
}
inline int SyncDirectory(const char* path) {
  if (faults.Fails("syncDirectory")) return faults.plan.error;
  return systemFileOps.syncDirectory(path);
}
inline int RemoveFile(const char* path) {
  if (faults.Fails("removeFile")) return faults.plan.error;
  return systemFileOps.removeFile(path);
}
inline int RemoveAbandoned(const char* path) {
  if (faults.Fails("removeAbandoned")) return faults.plan.error;
  return systemFileOps.removeAbandoned(path);
}
inline int ListDirectory(const char* path, std::vector<std::string>* names) {
  if (faults.Fails("listDirectory")) return faults.plan.error;
  return systemFileOps.listDirectory(path, names);
}
inline int StatFile(FileHandle file, FileInfo* info) {
  if (faults.Fails("statFile")) return faults.plan.error;
  const int error = systemFileOps.statFile(file, info);
  if (error == 0 && faults.plan.readOnlyTarget) info->writable = false;
  return error;
}
inline int SetPermissions(FileHandle file, unsigned permissions) {
  if (faults.Fails("setPermissions")) return faults.plan.error;
  return systemFileOps.setPermissions(file, permissions);
}
inline int SetOwner(FileHandle file, long long owner, long long group) {
  if (faults.Fails("setOwner")) return faults.plan.error;
  return systemFileOps.setOwner(file, owner, group);
}
inline int ReadLink(const char* path, LinkInfo* link) {
  if (faults.Fails("readLink")) return faults.plan.error;
  return systemFileOps.readLink(path, link);
}
inline int LockDirectory(const char* path, FileHandle* lock) {
  if (faults.Fails("lockDirectory")) return faults.plan.error;
  const int error = systemFileOps.lockDirectory(path, lock);
  if (error == 0) faults.open.insert(*lock);
  return error;
}
// Like close, a failing unlock releases the lock all the same.
inline int UnlockDirectory(FileHandle lock) {
  const bool fails = faults.Fails("unlockDirectory");
  if (faults.open.erase(lock) == 0) ++faults.closedTwice;
  const int error = systemFileOps.unlockDirectory(lock);
  return fails ? faults.plan.error : error;
}

inline int FileSize(FileHandle file, std::uint64_t* size) {
  if (faults.Fails("fileSize")) return faults.plan.error;
  return systemFileOps.fileSize(file, size);
}

inline int OpenAppend(const char* path, FileHandle* file) {
  if (faults.Fails("openAppend")) return faults.plan.error;
  const int error = systemFileOps.openAppend(path, file);
  if (error == 0) faults.open.insert(*file);
  return error;
}

inline int SeekFile(FileHandle file, std::uint64_t offset) {
  if (faults.Fails("seekFile")) return faults.plan.error;
  return systemFileOps.seekFile(file, offset);
}

}  // namespace fault_ops

inline constexpr FileOps faultFileOps = {
    .openRead = &fault_ops::OpenRead,
    .read = &fault_ops::Read,
    .createExclusive = &fault_ops::CreateExclusive,
    .openWrite = &fault_ops::OpenWrite,
    .write = &fault_ops::Write,
    .syncFile = &fault_ops::SyncFile,
    .truncateFile = &fault_ops::TruncateFile,
    .close = &fault_ops::Close,
    .rename = &fault_ops::Rename,
    .renameNoReplace = &fault_ops::RenameNoReplace,
    .exchange = &fault_ops::Exchange,
    .syncDirectory = &fault_ops::SyncDirectory,
    .removeFile = &fault_ops::RemoveFile,
    .removeAbandoned = &fault_ops::RemoveAbandoned,
    .listDirectory = &fault_ops::ListDirectory,
    .statFile = &fault_ops::StatFile,
    .setPermissions = &fault_ops::SetPermissions,
    .setOwner = &fault_ops::SetOwner,
    .readLink = &fault_ops::ReadLink,
    .lockDirectory = &fault_ops::LockDirectory,
    .unlockDirectory = &fault_ops::UnlockDirectory,
    .fileSize = &fault_ops::FileSize,
    .seekFile = &fault_ops::SeekFile,
    .openAppend = &fault_ops::OpenAppend,
};

}  // namespace qo::test
