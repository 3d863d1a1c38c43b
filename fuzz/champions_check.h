// One input of the champions file reader checked three ways: the reader run
// on the bytes (from an in-memory file, in large and in small pieces), an
// independent reading of the same bytes written here, and the save of what
// loaded. Used by the fuzz target and by the test that replays its corpus.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "champions/champions_file.h"
#include "champions/file_ops.h"

namespace qo::check {

// A file system in memory behind the fileOps table: enough for a load and a
// save, with reads handed out in pieces of `readPiece` bytes at most.
struct MemoryFiles {
  struct Open {
    std::string path;
    std::size_t position = 0;
  };
  std::map<std::string, std::string> files;
  std::map<FileHandle, Open> open;
  FileHandle nextHandle = 3;
  std::size_t readPiece = 4096;
};
inline MemoryFiles memory;

namespace memory_ops {

inline int OpenRead(const char* path, FileHandle* file) {
  if (!memory.files.count(path)) return ENOENT;
  *file = memory.nextHandle++;
  memory.open[*file] = {path, 0};
  return 0;
}
inline int Read(FileHandle file, char* buffer, std::size_t capacity, std::size_t* count) {
  MemoryFiles::Open& o = memory.open.at(file);
  const std::string& bytes = memory.files[o.path];
  std::size_t n = bytes.size() - o.position;
  if (n > capacity) n = capacity;
  if (n > memory.readPiece) n = memory.readPiece;
  bytes.copy(buffer, n, o.position);
  o.position += n;
  *count = n;
  return 0;
}
inline int CreateExclusive(const char* path, FileHandle* file) {
  if (memory.files.count(path)) return EEXIST;
  memory.files[path];
  *file = memory.nextHandle++;
  memory.open[*file] = {path, 0};
  return 0;
}
inline int Write(FileHandle file, const char* data, std::size_t size, std::size_t* count) {
  memory.files[memory.open.at(file).path].append(data, size);
  *count = size;
  return 0;
}
inline int Succeed(FileHandle) { return 0; }
inline int Close(FileHandle file) { return memory.open.erase(file) == 1 ? 0 : EINVAL; }
inline int Rename(const char* from, const char* to) {
  if (!memory.files.count(from)) return ENOENT;
  memory.files[to] = memory.files[from];
  memory.files.erase(from);
  return 0;
}
inline int RenameNoReplace(const char* from, const char* to) {
  if (memory.files.count(to)) return EEXIST;
  return Rename(from, to);
}
inline int Exchange(const char* from, const char* to) {
  if (!memory.files.count(from) || !memory.files.count(to)) return ENOENT;
  std::swap(memory.files[from], memory.files[to]);
  return 0;
}
inline int SyncDirectory(const char*) { return 0; }
inline int RemoveFile(const char* path) { return memory.files.erase(path) == 1 ? 0 : ENOENT; }
inline int StatFile(FileHandle file, FileInfo* info) {
  if (!memory.open.count(file)) return EBADF;
  *info = FileInfo{};
  info->permissions = 0644;
  info->writable = true;
  return 0;
}
inline int SetPermissions(FileHandle, unsigned) { return 0; }
inline int ReadLink(const char* path, LinkInfo*) {
  return memory.files.count(path) ? EINVAL : ENOENT;
}
// A save here always replaces the file: nothing is written in place.
inline int OpenWrite(const char* path, FileHandle*) {
  return memory.files.count(path) ? EACCES : ENOENT;
}
inline int TruncateFile(FileHandle file, std::uint64_t size) {
  memory.files[memory.open.at(file).path].resize(static_cast<std::size_t>(size));
  return 0;
}
inline int RemoveAbandoned(const char* path) {
  for (const auto& [handle, o] : memory.open) {
    if (o.path == path) return EBUSY;
  }
  return RemoveFile(path);
}
inline int ListDirectory(const char*, std::vector<std::string>* names) {
  names->clear();
  for (const auto& [path, bytes] : memory.files) names->push_back(path);
  return 0;
}
inline int SetOwner(FileHandle, long long, long long) { return ENOSYS; }
inline int LockDirectory(const char*, FileHandle* lock) {
  *lock = memory.nextHandle++;
  return 0;
}

}  // namespace memory_ops

inline constexpr FileOps memoryFileOps = {
    .openRead = &memory_ops::OpenRead,
    .read = &memory_ops::Read,
    .createExclusive = &memory_ops::CreateExclusive,
    .openWrite = &memory_ops::OpenWrite,
    .write = &memory_ops::Write,
    .syncFile = &memory_ops::Succeed,
    .truncateFile = &memory_ops::TruncateFile,
    .close = &memory_ops::Close,
    .rename = &memory_ops::Rename,
    .renameNoReplace = &memory_ops::RenameNoReplace,
    .exchange = &memory_ops::Exchange,
    .syncDirectory = &memory_ops::SyncDirectory,
    .removeFile = &memory_ops::RemoveFile,
    .removeAbandoned = &memory_ops::RemoveAbandoned,
    .listDirectory = &memory_ops::ListDirectory,
    .statFile = &memory_ops::StatFile,
    .setPermissions = &memory_ops::SetPermissions,
    .setOwner = &memory_ops::SetOwner,
    .readLink = &memory_ops::ReadLink,
    .lockDirectory = &memory_ops::LockDirectory,
    .unlockDirectory = &memory_ops::Succeed,
    .fileSize = nullptr,  // the history is not fuzzed here
    .seekFile = nullptr,
    .openAppend = nullptr,
};

// The independent reading: the numbers as "%d" reads them, in 64 bits, each
// required to fit in 32 bits; then each offset taken off modulo 2^32 and the
// three time digits of each entry tested.
struct Reference {
  bool valid = false;
  std::vector<std::int64_t> stored;  // the numbers as written in the file
  std::vector<std::int64_t> fields;  // after the offsets, in the table's order
};

inline Reference ReadReference(const std::string& bytes) {
  Reference ref;
  std::size_t i = 0;
  auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  constexpr int count = LevelCount * RanksPerLevel * EntryFieldCount;
  for (int n = 0; n < count; ++n) {
    while (i < bytes.size() && space(bytes[i])) ++i;
    bool negative = false;
    if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-')) negative = bytes[i++] == '-';
    if (i >= bytes.size() || bytes[i] < '0' || bytes[i] > '9') return ref;
    std::int64_t value = 0;
    bool tooLarge = false;
    for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
      value = value * 10 + (bytes[i] - '0');
      if (value > (std::int64_t{1} << 31)) {
        tooLarge = true;
        value = std::int64_t{1} << 31;
      }
    }
    if (negative) value = -value;
    if (tooLarge || value > INT32_MAX || value < INT32_MIN) return ref;
    ref.stored.push_back(value);
  }
  constexpr std::int64_t modulus = std::int64_t{1} << 32;
  for (int n = 0; n < count; ++n) {
    const int field = n % EntryFieldCount;
    const int rank = n / EntryFieldCount % RanksPerLevel;
    std::int64_t v = ref.stored[static_cast<std::size_t>(n)] -
                     fileKeyTable[static_cast<std::size_t>(rank)] -
                     fileKeyTable[static_cast<std::size_t>(field)];
    v %= modulus;
    if (v < 0) v += modulus;
    if (v >= modulus / 2) v -= modulus;
    ref.fields.push_back(v);
    if (field >= NameLength && (v < 48 || v > 57)) return ref;
  }
  ref.valid = true;
  return ref;
}

// Empty when all three agree; else what differs.
inline std::string CheckChampionsInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const Reference ref = ReadReference(bytes);
  const FileOps* previous = fileOps;
  fileOps = &memoryFileOps;
  std::ostringstream bad;

  // The reader, in one piece and in small ones.
  ChampionTable sentinel{};
  sentinel[2][9].fields[3] = 12345;
  ChampionTable loaded = sentinel;
  bool valid = false;
  for (std::size_t piece : {std::size_t{4096}, 1 + size % 7}) {
    memory = MemoryFiles{};
    memory.readPiece = piece;
    memory.files["Qo.ini"] = bytes;
    ChampionTable table = sentinel;
    const bool ok = ReadChampionsFile("Qo.ini", fileKeyTable, &table);
    if (!memory.open.empty()) bad << "file left open; ";
    if (piece == 4096) {
      valid = ok;
      loaded = table;
    } else if (ok != valid || table != loaded) {
      bad << "reading in pieces of " << piece << " bytes differs; ";
    }
  }
  if (valid != ref.valid) bad << "loads: " << valid << ", reference: " << ref.valid << "; ";
  if (!valid && loaded != sentinel) bad << "a failed load changed the table; ";

  if (valid && ref.valid) {
    std::size_t n = 0;
    for (const auto& level : loaded) {
      for (const auto& entry : level) {
        for (std::int32_t field : entry.fields) {
          if (field != ref.fields[n])
            bad << "number " << n << ": " << field << " vs " << ref.fields[n] << "; ";
          ++n;
        }
      }
    }
    // Saving what loaded writes each number back as "%d ".
    std::string expected;
    for (std::int64_t number : ref.stored) {
      char text[16];
      std::snprintf(text, sizeof text, "%d ", static_cast<int>(number));
      expected += text;
    }
    memory = MemoryFiles{};
    if (!WriteChampionsFile("Qo.ini", loaded, fileKeyTable)) bad << "save failed; ";
    if (memory.files["Qo.ini"] != expected) bad << "saved bytes differ; ";
    if (memory.files.size() != 1) bad << "files left: " << memory.files.size() << "; ";
    ChampionTable again{};
    if (!ReadChampionsFile("Qo.ini", fileKeyTable, &again) || again != loaded)
      bad << "the saved file loads differently; ";
  }
  fileOps = previous;
  return bad.str();
}

}  // namespace qo::check
