// The durable replacement of the champions file: links followed, the
// folder's lock, a temporary file synced and renamed over the target, or
// the old way, written in place; leftovers of dead saves removed.
#include "champions/replace.h"

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "champions/file_ops.h"
#include "champions/retrying.h"

namespace qo::champions_io {
namespace {

// Symbolic links followed from "Qo.ini" before giving up (as ELOOP would).
constexpr int MaxLinkHops = 40;
// Names tried for the temporary file before giving up.
constexpr int MaxTempNames = 100;

bool IsSeparator(char c) {
#ifdef _WIN32
  if (c == '\\') return true;
#endif
  return c == '/';
}

bool IsAbsolute(const std::string& path) {
#ifdef _WIN32
  if (path.size() >= 2 && path[1] == ':') return true;
#endif
  return !path.empty() && IsSeparator(path[0]);
}

// The position of the last separator, or npos.
std::size_t LastSeparator(const std::string& path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1])) return i - 1;
  }
  return std::string::npos;
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
  const std::size_t last = LastSeparator(path);
  if (last == std::string::npos) return ".";
  if (last == 0) return path.substr(0, 1);
  return path.substr(0, last);
}

bool ResolveLinks(const std::string& path, std::string* resolved) {
  std::string current = path;
  for (int hop = 0; hop <= MaxLinkHops; ++hop) {
    std::string target;
    const int error = Retrying([&] { return fileOps->readLink(current.c_str(), &target); });
    if (error == EINVAL || error == ENOENT) {
      *resolved = current;
      return true;
    }
    if (error != 0 || target.empty()) return false;
    if (IsAbsolute(target)) {
      current = target;
    } else {
      const std::size_t last = LastSeparator(current);
      current = last == std::string::npos ? target : current.substr(0, last + 1) + target;
    }
  }
  return false;
}

namespace {

// A name beside `target` that is unlikely to exist; createExclusive makes
// sure that it does not.
std::string TemporaryName(const std::string& target) {
  static std::uint64_t counter = 0;
  std::uint64_t bits =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  bits ^= ++counter * 0x9E3779B97F4A7C15u;
  bits ^= static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&counter));
  bits ^= bits >> 31;
  bits *= 0xBF58476D1CE4E5B9u;
  bits ^= bits >> 29;
  static constexpr char hex[] = "0123456789abcdef";
  std::string name = target + ".";
  for (int i = 0; i < 12; ++i) name.push_back(hex[(bits >> (4 * i)) & 15u]);
  return name + ".tmp";
}

// All of `text`, through short writes and interruptions.
bool WriteAll(FileHandle file, const std::string& text) {
  std::size_t done = 0;
  int interruptions = 0;
  while (done < text.size()) {
    const std::size_t left = text.size() - done;
    std::size_t count = 0;
    const int error = fileOps->write(file, text.data() + done, left, &count);
    if (error == EINTR && ++interruptions <= MaxInterruptions) continue;
    // No progress without an error would repeat for ever: a failure too.
    if (error != 0 || count == 0 || count > left) return false;
    done += count;
    interruptions = 0;
  }
  return true;
}

// Whether `name` is one of the temporary names TemporaryName gives for a
// file named `base`: base, a dot, 12 lower-case hex digits, ".tmp".
bool IsTemporaryNameOf(const std::string& name, const std::string& base) {
  constexpr std::size_t digits = 12;
  const std::string suffix = ".tmp";
  if (name.size() != base.size() + 1 + digits + suffix.size()) return false;
  if (name.compare(0, base.size(), base) != 0 || name[base.size()] != '.') return false;
  for (std::size_t i = base.size() + 1; i < base.size() + 1 + digits; ++i) {
    const char c = name[i];
    if (!(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'f')) return false;
  }
  return name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The folder part of `path` with its separator ("" for a bare name), and
// the name after it.
std::string FolderPrefix(const std::string& path) {
  const std::size_t last = LastSeparator(path);
  return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}
std::string BaseName(const std::string& path) { return path.substr(FolderPrefix(path).size()); }

}  // namespace

void RemoveAbandonedTemporaries(const std::string& target) {
  std::vector<std::string> names;
  const std::string directory = DirectoryOf(target);
  if (Retrying([&] { return fileOps->listDirectory(directory.c_str(), &names); }) != 0) return;
  const std::string prefix = FolderPrefix(target);
  const std::string base = BaseName(target);
  for (const std::string& name : names) {
    if (!IsTemporaryNameOf(name, base)) continue;
    const std::string path = prefix + name;
    Retrying([&] { return fileOps->removeAbandoned(path.c_str()); });
  }
}

// Other games save into the same folder: their saves and ours take turns,
// each waiting this long at most for the lock.
constexpr auto LockWait = std::chrono::milliseconds(1000);
constexpr auto LockPoll = std::chrono::milliseconds(1);

DirectoryLock::DirectoryLock(const std::string& directory) {
  const auto deadline = std::chrono::steady_clock::now() + LockWait;
  for (;;) {
    const int error = Retrying([&] { return fileOps->lockDirectory(directory.c_str(), &lock_); });
    if (error == 0) {
      held_ = true;
      return;
    }
    if (error != EBUSY || std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(LockPoll);
  }
}

DirectoryLock::~DirectoryLock() {
  if (held_) fileOps->unlockDirectory(lock_);
}

namespace {

// Where a write in place stopped.
enum class Overwrite { Untouched, Damaged, Done };

// `text` over the file's content from its start, cut to its length, synced.
Overwrite WriteOver(const std::string& path, const std::string& text) {
  FileHandle file = NoFileHandle;
  if (Retrying([&] { return fileOps->openWrite(path.c_str(), &file); }) != 0) {
    return Overwrite::Untouched;
  }
  bool written = WriteAll(file, text);
  written = written && Retrying([&] { return fileOps->truncateFile(file, text.size()); }) == 0;
  written = written && Retrying([&] { return fileOps->syncFile(file); }) == 0;
  const int closeError = fileOps->close(file);
  return written && (closeError == 0 || closeError == EINTR) ? Overwrite::Done : Overwrite::Damaged;
}

// The old way, for a file that cannot be replaced: written in place. Not
// safe against a crash midway; a failed write puts the old content back as
// far as the system lets it.
bool WriteInPlace(const std::string& path, const std::string& text, const CurrentFile& old) {
  const Overwrite result = WriteOver(path, text);
  if (result == Overwrite::Damaged && old.exists && old.whole) {
    static_cast<void>(WriteOver(path, old.bytes));
  }
  return result == Overwrite::Done;
}

// The folder (or the system) refuses a new name or a new owner there.
bool Refused(int error) { return error == EACCES || error == EPERM; }

// How far a temporary file's preparation got.
enum class Prepared { Ready, Failed, Refused };

// Gives the temporary file the replaced file's owner and group where they
// differ (chown first, since it may clear set-id bits) and its permissions.
Prepared PrepareTemporary(FileHandle file, const std::string& temp, const FileInfo& replaced) {
  if (replaced.owner != UnknownOwner) {
    FileInfo made;
    if (Retrying([&] { return fileOps->statPath(temp.c_str(), &made); }) != 0) {
      return Prepared::Failed;
    }
    if (made.owner != replaced.owner || made.group != replaced.group) {
      const int error =
          Retrying([&] { return fileOps->setOwner(file, replaced.owner, replaced.group); });
      if (error != 0) return Refused(error) ? Prepared::Refused : Prepared::Failed;
    }
  }
  if (Retrying([&] { return fileOps->setPermissions(file, replaced.permissions); }) != 0) {
    return Prepared::Failed;
  }
  return Prepared::Ready;
}

// Fills the new temporary file and makes it durable.
bool FillTemporary(FileHandle file, const std::string& text) {
  return WriteAll(file, text) && Retrying([&] { return fileOps->syncFile(file); }) == 0;
}

// After a successful sync an interrupted close has nothing left to lose; the
// handle is released in either case.
bool CloseWritten(FileHandle file) {
  const int error = fileOps->close(file);
  return error == 0 || error == EINTR;
}

}  // namespace

Placement WriteTable(const std::string& target, const std::string& text,
                     const CurrentFile& current) {
  FileInfo info;
  const int statError = Retrying([&] { return fileOps->statPath(target.c_str(), &info); });
  const bool replacing = statError == 0;
  if (!replacing && statError != ENOENT) return {};
  // A file that could not be opened for writing is not replaced either.
  if (replacing && !info.writable) return {};
  const auto inPlace = [&] {
    const bool done = WriteInPlace(target, text, current);
    return Placement{done, done};
  };
  // A new file would leave the old table under the file's other names.
  if (replacing && info.links > 1) return inPlace();

  std::string temp;
  FileHandle file = NoFileHandle;
  for (int attempt = 0;; ++attempt) {
    if (attempt == MaxTempNames) return {};
    temp = TemporaryName(target);
    const int error = Retrying([&] { return fileOps->createExclusive(temp.c_str(), &file); });
    if (error == 0) break;
    if (Refused(error) && replacing) return inPlace();
    if (error != EEXIST) return {};
  }
  const auto discard = [&] { Retrying([&] { return fileOps->removeFile(temp.c_str()); }); };

  const Prepared prepared = replacing ? PrepareTemporary(file, temp, info) : Prepared::Ready;
  const bool filled = prepared == Prepared::Ready && FillTemporary(file, text);
  const bool closed = CloseWritten(file);
  if (prepared == Prepared::Refused) {
    discard();
    return inPlace();
  }
  if (!filled || !closed) {
    discard();
    return {};
  }
  const int renameError = Retrying([&] { return fileOps->rename(temp.c_str(), target.c_str()); });
  if (renameError != 0) {
    discard();
    return Refused(renameError) && replacing ? inPlace() : Placement{};
  }
  // The new content is in place; this makes the replacement itself durable.
  const std::string directory = DirectoryOf(target);
  return {true, Retrying([&] { return fileOps->syncDirectory(directory.c_str()); }) == 0};
}

}  // namespace qo::champions_io
