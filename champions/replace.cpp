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
#include "champions/number_format.h"
#include "champions/retrying.h"

namespace qo::champions_io {
namespace {

// Symbolic links followed from "Qo.ini" before giving up (as ELOOP would).
constexpr int MaxLinkHops = 40;
// Names tried for the temporary file before giving up.
constexpr int MaxTempNames = 100;
// Damaged files kept aside at most: target.damaged and .damaged.1 to .9.
constexpr int MaxKeptAside = 10;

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

int ResolveLinks(const std::string& path, std::string* resolved) {
  std::string current = path;
  for (int hop = 0; hop <= MaxLinkHops; ++hop) {
    LinkInfo link;
    const int error = Retrying([&] { return fileOps->readLink(current.c_str(), &link); });
    if (error == EINVAL || error == ENOENT) {
      *resolved = current;
      return 0;
    }
    if (error != 0) return error;
    if (link.target.empty()) return ENOENT;
    // Another user's link in a shared folder: as if there were no file,
    // and nothing is written through it or over it.
    if (!link.followable) return EACCES;
    if (IsAbsolute(link.target)) {
      current = link.target;
    } else {
      const std::size_t last = LastSeparator(current);
      current = last == std::string::npos ? link.target : current.substr(0, last + 1) + link.target;
    }
  }
  return ELOOP;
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

// All of `text`, through short writes and interruptions: 0 or the error.
int WriteAll(FileHandle file, const std::string& text) {
  std::size_t done = 0;
  int interruptions = 0;
  while (done < text.size()) {
    const std::size_t left = text.size() - done;
    std::size_t count = 0;
    const int error = fileOps->write(file, text.data() + done, left, &count);
    if (error == EINTR && ++interruptions <= MaxInterruptions) continue;
    if (error != 0) return error;
    // No progress without an error would repeat for ever: a failure too.
    if (count == 0 || count > left) return EIO;
    done += count;
    interruptions = 0;
  }
  return 0;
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

void RemoveAbandonedTemporaries(const std::string& target, const FileKeyTable& keys,
                                std::vector<ChampionTable>* tables) {
  std::vector<std::string> names;
  const std::string directory = DirectoryOf(target);
  if (Retrying([&] { return fileOps->listDirectory(directory.c_str(), &names); }) != 0) return;
  const std::string prefix = FolderPrefix(target);
  const std::string base = BaseName(target);
  for (const std::string& name : names) {
    if (!IsTemporaryNameOf(name, base)) continue;
    const std::string path = prefix + name;
    // Moved first to a name of this save's own, so that the file read is
    // the file removed: under the old name a save without the lock may swap
    // its new file for the table it replaced at any moment.
    const std::string taken = TemporaryName(target);
    if (Retrying([&] { return fileOps->renameNoReplace(path.c_str(), taken.c_str()); }) != 0) {
      continue;
    }
    ChampionTable table{};
    bool valid = false;
    FileHandle file = NoFileHandle;
    if (Retrying([&] { return fileOps->openRead(taken.c_str(), &file); }) == 0) {
      {
        FileReader reader(file);
        valid = ReadTable(reader, keys, &table);
      }
      fileOps->close(file);  // read only: nothing to lose
    }
    if (Retrying([&] { return fileOps->removeAbandoned(taken.c_str()); }) == 0) {
      if (valid) tables->push_back(table);
    } else {
      // Still being written: back under its name, for its save to place.
      Retrying([&] { return fileOps->renameNoReplace(taken.c_str(), path.c_str()); });
    }
  }
}

// Other games save into the same folder: their saves and ours take turns.
// A holder that keeps the lock without the file changing (another user may)
// delays a save by LockWait at most; each change of the file shows a save
// done and starts the wait again, up to LockWaitWhileOthersSave in all.
constexpr auto LockWait = std::chrono::milliseconds(100);
constexpr auto LockWaitWhileOthersSave = std::chrono::seconds(5);
constexpr auto LockPoll = std::chrono::milliseconds(1);

namespace {

// Which file `path` names now, and what it holds: a save done changes one
// or the other (a new file may get a freed file's number).
struct Identity {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::string bytes;
  bool operator==(const Identity&) const = default;
};

// Reads no more than a table's file can hold; a longer file compares by its
// start.
constexpr std::size_t MaxComparedBytes = 64 * 1024;

Identity IdentityOf(const std::string& path) {
  Identity identity;
  FileHandle file = NoFileHandle;
  if (Retrying([&] { return fileOps->openRead(path.c_str(), &file); }) != 0) return identity;
  FileInfo info;
  if (Retrying([&] { return fileOps->statFile(file, &info); }) == 0) {
    identity.exists = true;
    identity.device = info.device;
    identity.inode = info.inode;
    char buffer[4096];
    while (identity.bytes.size() < MaxComparedBytes) {
      std::size_t count = 0;
      if (Retrying([&] { return fileOps->read(file, buffer, sizeof buffer, &count); }) != 0 ||
          count == 0 || count > sizeof buffer) {
        break;
      }
      identity.bytes.append(buffer, count);
    }
  }
  fileOps->close(file);  // read only: nothing to lose
  return identity;
}

}  // namespace

DirectoryLock::DirectoryLock(const std::string& directory, const std::string& watched, bool wait) {
  const auto start = std::chrono::steady_clock::now();
  auto deadline = start + LockWait;
  Identity seen;
  for (bool first = true;; first = false) {
    const int error = Retrying([&] { return fileOps->lockDirectory(directory.c_str(), &lock_); });
    if (error == 0) {
      held_ = true;
      return;
    }
    if (error != EBUSY || !wait) return;
    // The file as the holder found it: a save done changes it.
    if (first) seen = IdentityOf(watched);
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      const Identity current = IdentityOf(watched);
      if (current == seen || now - start >= LockWaitWhileOthersSave) return;
      seen = current;
      deadline = now + LockWait;
    }
    std::this_thread::sleep_for(LockPoll);
  }
}

DirectoryLock::~DirectoryLock() {
  if (held_) fileOps->unlockDirectory(lock_);
}

namespace {

// How a write in place ended: `error` 0 when done; `damaged` when the file
// was changed before it stopped.
struct Overwrite {
  int error = 0;
  bool damaged = false;
};

// `text` over the content of the file `path`, from its start, cut to its
// length, synced; only if it is still the file `expected` describes.
Overwrite WriteOver(const std::string& path, const std::string& text, const FileInfo& expected) {
  FileHandle file = NoFileHandle;
  const int openError = Retrying([&] { return fileOps->openWrite(path.c_str(), &file); });
  if (openError != 0) return {openError, false};
  FileInfo opened;
  int error = Retrying([&] { return fileOps->statFile(file, &opened); });
  // Another file was put under the name since it was read: not written.
  if (error == 0 && (opened.device != expected.device || opened.inode != expected.inode)) {
    error = EBUSY;
  }
  if (error != 0) {
    fileOps->close(file);
    return {error, false};
  }
  error = WriteAll(file, text);
  if (error == 0) error = Retrying([&] { return fileOps->truncateFile(file, text.size()); });
  if (error == 0) error = Retrying([&] { return fileOps->syncFile(file); });
  const int closeError = fileOps->close(file);
  if (error == 0 && closeError != 0 && closeError != EINTR) error = closeError;
  return {error, error != 0};
}

// The old way, for a file that cannot be replaced: written in place. Not
// safe against a crash midway; a failed write puts the old content back as
// far as the system lets it. 0 or the error.
int WriteInPlace(const std::string& path, const std::string& text, const CurrentFile& old) {
  const Overwrite result = WriteOver(path, text, old.info);
  if (result.damaged && old.exists && old.whole) {
    static_cast<void>(WriteOver(path, old.bytes, old.info));
  }
  return result.error;
}

// The folder (or the system) refuses a new name or a new owner there.
bool Refused(int error) { return error == EACCES || error == EPERM; }

// How far a temporary file's preparation got.
enum class Prepared { Ready, Failed, Refused };

// Gives the temporary file the replaced file's owner and group where they
// differ (chown first, since it may clear set-id bits) and its permissions.
Prepared PrepareTemporary(FileHandle file, const FileInfo& replaced, int* failure) {
  if (replaced.owner != UnknownOwner) {
    FileInfo made;
    if (const int error = Retrying([&] { return fileOps->statFile(file, &made); }); error != 0) {
      *failure = error;
      return Prepared::Failed;
    }
    if (made.owner != replaced.owner || made.group != replaced.group) {
      const int error =
          Retrying([&] { return fileOps->setOwner(file, replaced.owner, replaced.group); });
      if (error != 0) {
        *failure = error;
        return Refused(error) ? Prepared::Refused : Prepared::Failed;
      }
    }
  }
  if (const int error =
          Retrying([&] { return fileOps->setPermissions(file, replaced.permissions); });
      error != 0) {
    *failure = error;
    return Prepared::Failed;
  }
  return Prepared::Ready;
}

// Fills the new temporary file and makes it durable: 0 or the error.
int FillTemporary(FileHandle file, const std::string& text) {
  const int error = WriteAll(file, text);
  return error != 0 ? error : Retrying([&] { return fileOps->syncFile(file); });
}

// After a successful sync an interrupted close has nothing left to lose; the
// handle is released in either case. 0 or the error.
int CloseWritten(FileHandle file) {
  const int error = fileOps->close(file);
  return error == EINTR ? 0 : error;
}

}  // namespace

int SetAside(const std::string& target, std::string* keptAs) {
  for (int n = 0; n < MaxKeptAside; ++n) {
    std::string name = target + ".damaged";
    if (n > 0) name += "." + std::to_string(n);
    const int error =
        Retrying([&] { return fileOps->renameNoReplace(target.c_str(), name.c_str()); });
    if (error == EEXIST) continue;
    if (error != 0) return error;
    *keptAs = name;
    const std::string directory = DirectoryOf(target);
    static_cast<void>(Retrying([&] { return fileOps->syncDirectory(directory.c_str()); }));
    return 0;
  }
  return EEXIST;
}

bool StillTheFileRead(const std::string& path, const CurrentFile& current) {
  const Identity now = IdentityOf(path);
  if (!current.exists) return !now.exists;
  return now.exists && now.device == current.info.device && now.inode == current.info.inode &&
         now.bytes == current.bytes.substr(0, MaxComparedBytes);
}

Placement WriteTable(const std::string& target, const std::string& text, const CurrentFile& current,
                     bool checkFirst) {
  const auto failed = [](int error) {
    return Placement{false, false, error != 0 ? error : EIO, {}};
  };
  const bool replacing = current.exists;
  const FileInfo& info = current.info;
  // A file this process may not write is not replaced either.
  if (replacing && !info.writable) return failed(EACCES);
  // A file of several names is written in place, so that all its names see
  // the new table, but only the player's own: another user's file linked in
  // here may be anybody's file.
  const bool mayWriteInPlace = !replacing || info.links <= 1 || info.ownedByUser;
  const auto inPlace = [&](int refusal) {
    if (!mayWriteInPlace) return failed(refusal);
    const int error = WriteInPlace(target, text, current);
    return error == 0 ? Placement{true, true, 0, {}} : failed(error);
  };
  if (replacing && info.links > 1 && info.ownedByUser) return inPlace(0);

  std::string temp;
  FileHandle file = NoFileHandle;
  for (int attempt = 0;; ++attempt) {
    if (attempt == MaxTempNames) return failed(EEXIST);
    temp = TemporaryName(target);
    const int error = Retrying([&] { return fileOps->createExclusive(temp.c_str(), &file); });
    if (error == 0) break;
    if (Refused(error) && replacing) return inPlace(error);
    if (error != EEXIST) return failed(error);
  }
  const auto discard = [&] { Retrying([&] { return fileOps->removeFile(temp.c_str()); }); };

  int error = 0;
  const Prepared prepared = replacing ? PrepareTemporary(file, info, &error) : Prepared::Ready;
  if (prepared == Prepared::Ready) error = FillTemporary(file, text);
  const std::string directory = DirectoryOf(target);
  const auto sync = [&] {
    return Retrying([&] { return fileOps->syncDirectory(directory.c_str()); }) == 0;
  };
  // The swap is made while the new file is still open, so that it counts as
  // being written until it is in place: a save holding the folder's lock
  // removes every temporary file nobody has open, and this save may be one
  // without the lock. It hands back whatever the new file replaces (another
  // save's table, if one came between) to be merged.
  int swapError = ENOSYS;
  if (replacing && prepared == Prepared::Ready && error == 0) {
    swapError = Retrying([&] { return fileOps->exchange(temp.c_str(), target.c_str()); });
    if (swapError == 0) {
      const bool closed = CloseWritten(file) == 0;
      return {true, sync() && closed, 0, temp};
    }
  }
  const int closeError = CloseWritten(file);
  if (error == 0) error = closeError;
  if (prepared == Prepared::Refused) {
    discard();
    return inPlace(error);
  }
  if (error != 0) {
    discard();
    return failed(error);
  }
  // Another save may have put its table in place since this one read the
  // file (one that went on without the lock, or this one did): a missing
  // file's name is taken only if nobody made it meanwhile.
  int renameError = swapError;
  if (!replacing) {
    renameError = Retrying([&] { return fileOps->renameNoReplace(temp.c_str(), target.c_str()); });
    if (renameError == EEXIST) renameError = EAGAIN;
  } else if (renameError == ENOSYS || renameError == EINVAL) {
    // No swap here: a rename, checked first when nothing keeps others out.
    if (checkFirst && !StillTheFileRead(target, current)) {
      renameError = EAGAIN;
    } else {
      renameError = Retrying([&] { return fileOps->rename(temp.c_str(), target.c_str()); });
    }
  }
  // The closed temporary file was taken for a dead save's by one that holds
  // the lock (this one does not): nothing was placed, the save goes round
  // again.
  if (renameError == ENOENT && checkFirst) renameError = EAGAIN;
  if (renameError != 0) {
    discard();
    return Refused(renameError) && replacing ? inPlace(renameError) : failed(renameError);
  }
  // The new content is in place; this makes the replacement itself durable.
  return {true, sync(), 0, {}};
}

}  // namespace qo::champions_io
