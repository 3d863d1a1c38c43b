#include "champions/champions_file.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "champions/file_ops.h"

namespace qo {
namespace {

// A signal may interrupt any operation; it is tried again this many times.
constexpr int MaxInterruptions = 100;
// Symbolic links followed from "Qo.ini" before giving up (as ELOOP would).
constexpr int MaxLinkHops = 40;
// Names tried for the temporary file before giving up.
constexpr int MaxTempNames = 100;
// Significant digits kept of one number: more than any 64-bit number has, so
// that a longer one is out of range without being stored.
constexpr std::size_t MaxSignificantDigits = 20;

template <typename Operation>
int Retrying(Operation operation) {
  int error = operation();
  for (int i = 0; error == EINTR && i < MaxInterruptions; ++i) error = operation();
  return error;
}

// K[rank] + K[field], modulo 2^32.
std::uint32_t Offset(const FileKeyTable& keys, int rank, int field) {
  return static_cast<std::uint32_t>(keys[static_cast<std::size_t>(rank)]) +
         static_cast<std::uint32_t>(keys[static_cast<std::size_t>(field)]);
}

// The file's bytes, taken in pieces through fileOps->read.
class FileReader {
 public:
  static constexpr int EndOfInput = -1;

  // With `capture`, every byte read is appended to it as well.
  explicit FileReader(FileHandle file, std::string* capture = nullptr)
      : file_(file), capture_(capture) {}

  // The next byte (0 to 255), or EndOfInput at the end or after an error.
  int Peek() {
    if (next_ == size_ && !Fill()) return EndOfInput;
    return static_cast<unsigned char>(buffer_[next_]);
  }
  void Skip() { ++next_; }
  bool failed() const { return failed_; }

  // Reads on to the end of the file, or until `limit` bytes have been
  // captured; false after an error or when the limit was reached first.
  bool ReadRest(std::size_t limit) {
    while (capture_ != nullptr && capture_->size() <= limit) {
      next_ = size_;
      if (!Fill()) return !failed_;
    }
    return false;
  }

 private:
  bool Fill() {
    if (ended_) return false;
    std::size_t count = 0;
    const int error =
        Retrying([&] { return fileOps->read(file_, buffer_, sizeof buffer_, &count); });
    if (error != 0 || count > sizeof buffer_) failed_ = true;
    if (failed_ || count == 0) {
      ended_ = true;
      return false;
    }
    next_ = 0;
    size_ = count;
    if (capture_ != nullptr) capture_->append(buffer_, count);
    return true;
  }

  FileHandle file_;
  std::string* capture_;
  char buffer_[4096];
  std::size_t next_ = 0;
  std::size_t size_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

bool IsSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// One number as "%d" reads it (white space skipped, an optional sign, at
// least one decimal digit, as many as follow), which must lie in the signed
// 32-bit range. Leaves the reader at the first byte after the digits.
bool ReadNumber(FileReader& in, std::int32_t* value) {
  while (IsSpace(in.Peek())) in.Skip();
  std::string token;  // the sign and the significant digits
  int c = in.Peek();
  if (c == '+' || c == '-') {
    token.push_back(static_cast<char>(c));
    in.Skip();
    c = in.Peek();
  }
  if (!IsDigit(c)) return false;
  std::size_t significant = 0;
  bool tooLong = false;
  for (; IsDigit(c); c = in.Peek()) {
    in.Skip();
    if (significant == 0 && c == '0') continue;
    if (significant == MaxSignificantDigits) {
      tooLong = true;
      continue;
    }
    token.push_back(static_cast<char>(c));
    ++significant;
  }
  if (tooLong) return false;
  if (significant == 0) token.push_back('0');

  errno = 0;
  char* end = nullptr;
  const long long number = std::strtoll(token.c_str(), &end, 10);
  if (errno == ERANGE || end != token.c_str() + token.size()) return false;
  if (number < std::numeric_limits<std::int32_t>::min() ||
      number > std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  *value = static_cast<std::int32_t>(number);
  return true;
}

bool HasDigitTime(const ChampionEntry& entry) {
  for (int i = 0; i < 3; ++i) {
    const std::int32_t digit = entry.timeDigit(i);
    if (digit < 48 || digit > 57) return false;
  }
  return true;
}

// Reads the 420 numbers; false at the first number that cannot be read or
// entry whose time is not digits (the rest would not change the outcome).
bool ReadTable(FileReader& in, const FileKeyTable& keys, ChampionTable* table) {
  for (auto& level : *table) {
    for (int rank = 0; rank < RanksPerLevel; ++rank) {
      ChampionEntry& entry = level[static_cast<std::size_t>(rank)];
      for (int field = 0; field < EntryFieldCount; ++field) {
        std::int32_t stored = 0;
        if (!ReadNumber(in, &stored)) return false;
        entry.fields[static_cast<std::size_t>(field)] = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(stored) - Offset(keys, rank, field));
      }
      if (!HasDigitTime(entry)) return false;
    }
  }
  // An error while looking for the end of the last number counts too.
  return !in.failed();
}

// The file's exact content: each stored number as "%d " writes it.
std::string FormatTable(const ChampionTable& table, const FileKeyTable& keys) {
  std::string text;
  text.reserve(static_cast<std::size_t>(ChampionsFileNumberCount) * 12);
  for (const auto& level : table) {
    for (int rank = 0; rank < RanksPerLevel; ++rank) {
      const ChampionEntry& entry = level[static_cast<std::size_t>(rank)];
      for (int field = 0; field < EntryFieldCount; ++field) {
        const auto stored = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(entry.fields[static_cast<std::size_t>(field)]) +
            Offset(keys, rank, field));
        char digits[16];
        const auto result = std::to_chars(digits, digits + sizeof digits, stored);
        text.append(digits, result.ptr);
        text.push_back(' ');
      }
    }
  }
  return text;
}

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

std::string DirectoryOf(const std::string& path) {
  const std::size_t last = LastSeparator(path);
  if (last == std::string::npos) return ".";
  if (last == 0) return path.substr(0, 1);
  return path.substr(0, last);
}

// The file `path` finally names: symbolic links followed, a relative target
// taken from its link's directory. The file need not exist.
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
    if (!IsDigit(c) && !(c >= 'a' && c <= 'f')) return false;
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

// Removes the temporary files that saves of `target` left when they died;
// those a running save still writes stay. Nothing here decides the save.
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

// Other games save into the same folder: their saves and ours take turns.
// The lock is waited for a moment at most; without it the save goes on as
// it would alone.
constexpr auto LockWait = std::chrono::milliseconds(1000);
constexpr auto LockPoll = std::chrono::milliseconds(1);

class DirectoryLock {
 public:
  explicit DirectoryLock(const std::string& directory) {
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
  ~DirectoryLock() {
    if (held_) fileOps->unlockDirectory(lock_);
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
  FileHandle lock_ = NoFileHandle;
  bool held_ = false;
};

// Bytes of the old file kept for putting it back after a failed write in
// place; a champions file is about 5 KB.
constexpr std::size_t MaxKeptBytes = std::size_t{1} << 20;

// The file as it is when the save begins.
struct CurrentFile {
  bool exists = false;
  bool valid = false;  // it holds a table, `table`
  ChampionTable table{};
  std::string bytes;  // its content, if `whole` all of it
  bool whole = false;
};

// False if the file is there but cannot be read: the save then writes
// nothing, since what others stored in it would be lost unseen.
bool ReadCurrentFile(const std::string& path, const FileKeyTable& keys, CurrentFile* current) {
  FileHandle file = NoFileHandle;
  const int error = Retrying([&] { return fileOps->openRead(path.c_str(), &file); });
  if (error == ENOENT) return true;
  if (error != 0) return false;
  current->exists = true;
  bool readable = false;
  {
    FileReader reader(file, &current->bytes);
    current->valid = ReadTable(reader, keys, &current->table);
    current->whole = reader.ReadRest(MaxKeptBytes);
    readable = !reader.failed();
  }
  fileOps->close(file);  // read only: nothing to lose
  return readable;
}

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

struct Placement {
  bool placed = false;   // the new content is what the file holds
  bool durable = false;  // and it is on the disk
};

// Puts `text` in place of the file `target` (links already followed):
// a temporary file renamed over it, or, where that would lose the file's
// other names or its owner or the folder refuses, written in place.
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

// A save under the folder's lock: the file as it is now is read, `choose`
// gives the table to write from it, leftovers of dead saves are removed,
// and the table is put in place.
template <typename Choose>
Placement Save(const char* path, const FileKeyTable& keys, Choose choose) {
  std::string target;
  if (!ResolveLinks(path, &target)) return {};
  const DirectoryLock lock(DirectoryOf(target));
  CurrentFile current;
  if (!ReadCurrentFile(target, keys, &current)) return {};
  const ChampionTable& table = choose(current);
  RemoveAbandonedTemporaries(target);
  return WriteTable(target, FormatTable(table, keys), current);
}

// Places `record` into its level of `table` as PlaceRecord ranks a time: at
// the first rank whose time it beats, so a tie goes below the earlier entry.
// Returns the rank, or RanksPerLevel if it beats none.
int PlaceInto(ChampionTable& table, const ChampionRecord& record) {
  auto& level = table[static_cast<std::size_t>(record.level)];
  const std::int32_t seconds = EntryTime(record.entry);
  for (int i = 0; i < RanksPerLevel; ++i) {
    if (seconds < 999 && seconds < EntryTime(level[static_cast<std::size_t>(i)])) {
      for (int j = RanksPerLevel - 1; j > i; --j) {
        level[static_cast<std::size_t>(j)] = level[static_cast<std::size_t>(j - 1)];
      }
      level[static_cast<std::size_t>(i)] = record.entry;
      return i;
    }
  }
  return RanksPerLevel;
}

// Another game has stored records in the file since this one last read or
// wrote it: the records this game has not saved yet go into that table,
// which becomes the table in memory, the last record marked where it stands.
void MergeUnsavedRecords(const ChampionTable& fileTable) {
  ChampionTable merged = fileTable;
  int rank = RanksPerLevel;
  for (const ChampionRecord& record : game.unsavedRecords) rank = PlaceInto(merged, record);
  game.championTable = merged;
  const ChampionRecord& last = game.unsavedRecords.back();
  if (last.level == game.currentLevel) game.recordRank = rank;
  const auto level = static_cast<std::size_t>(game.currentLevel);
  game.bestTime[level] = EntryTime(merged[level][0]);
}

}  // namespace

ChampionTable DefaultChampionTable() {
  ChampionTable table;
  for (auto& level : table) level.fill(DefaultChampionEntry());
  return table;
}

std::int32_t EntryTime(const ChampionEntry& entry) {
  return (entry.timeDigit(0) - 48) * 100 + (entry.timeDigit(1) - 48) * 10 +
         (entry.timeDigit(2) - 48);
}

bool ReadChampionsFile(const char* path, const FileKeyTable& keys, ChampionTable* table) {
  FileHandle file = NoFileHandle;
  if (Retrying([&] { return fileOps->openRead(path, &file); }) != 0) return false;
  ChampionTable loaded{};
  bool valid = false;
  {
    FileReader reader(file);
    valid = ReadTable(reader, keys, &loaded);
  }
  fileOps->close(file);  // read only: nothing to lose
  if (valid) *table = loaded;
  return valid;
}

bool WriteChampionsFile(const char* path, const ChampionTable& table, const FileKeyTable& keys) {
  return Save(path, keys, [&](const CurrentFile&) -> const ChampionTable& { return table; })
      .durable;
}

bool SaveChampionsFile(const char* path, const FileKeyTable& keys) {
  const Placement result =
      Save(path, keys, [&](const CurrentFile& current) -> const ChampionTable& {
        const bool othersWrote =
            current.valid && current.table != game.championTable &&
            !(game.championFileValid && current.table == game.championFileTable);
        if (othersWrote && !game.unsavedRecords.empty()) MergeUnsavedRecords(current.table);
        return game.championTable;
      });
  if (result.placed) {
    game.championFileValid = true;
    game.championFileTable = game.championTable;
    game.unsavedRecords.clear();
  }
  return result.durable;
}

void LoadChampions() {
  ChampionTable table;
  const bool valid = ReadChampionsFile(ChampionsFileName, fileKeyTable, &table);
  if (!valid) table = DefaultChampionTable();
  game.championTable = table;
  game.championFileValid = valid;
  game.championFileTable = table;
  game.unsavedRecords.clear();
}

void SaveChampions() { static_cast<void>(SaveChampionsFile(ChampionsFileName, fileKeyTable)); }

}  // namespace qo
