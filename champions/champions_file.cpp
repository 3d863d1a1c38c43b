#include "champions/champions_file.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <string>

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

  explicit FileReader(FileHandle file) : file_(file) {}

  // The next byte (0 to 255), or EndOfInput at the end or after an error.
  int Peek() {
    if (next_ == size_ && !Fill()) return EndOfInput;
    return static_cast<unsigned char>(buffer_[next_]);
  }
  void Skip() { ++next_; }
  bool failed() const { return failed_; }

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
    return true;
  }

  FileHandle file_;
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

// Fills the new temporary file and makes it durable; closes it in every case.
bool WriteTemporary(FileHandle file, const std::string& text, bool keepPermissions,
                    unsigned permissions) {
  bool written = true;
  if (keepPermissions) {
    written = Retrying([&] { return fileOps->setPermissions(file, permissions); }) == 0;
  }
  written = written && WriteAll(file, text);
  written = written && Retrying([&] { return fileOps->syncFile(file); }) == 0;
  // After a successful sync an interrupted close has nothing left to lose;
  // the handle is released in either case.
  const int closeError = fileOps->close(file);
  return written && (closeError == 0 || closeError == EINTR);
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
  const std::string text = FormatTable(table, keys);

  std::string target;
  if (!ResolveLinks(path, &target)) return false;
  FileInfo info;
  const int statError = Retrying([&] { return fileOps->statPath(target.c_str(), &info); });
  const bool replacing = statError == 0;
  if (!replacing && statError != ENOENT) return false;
  // A file that could not be opened for writing is not replaced either.
  if (replacing && !info.writable) return false;

  std::string temp;
  FileHandle file = NoFileHandle;
  for (int attempt = 0;; ++attempt) {
    if (attempt == MaxTempNames) return false;
    temp = TemporaryName(target);
    const int error = Retrying([&] { return fileOps->createExclusive(temp.c_str(), &file); });
    if (error == 0) break;
    if (error != EEXIST) return false;
  }

  bool placed = WriteTemporary(file, text, replacing, info.permissions);
  placed = placed && Retrying([&] { return fileOps->rename(temp.c_str(), target.c_str()); }) == 0;
  if (!placed) {
    Retrying([&] { return fileOps->removeFile(temp.c_str()); });
    return false;
  }
  // The new content is in place; this makes the replacement itself durable.
  const std::string directory = DirectoryOf(target);
  return Retrying([&] { return fileOps->syncDirectory(directory.c_str()); }) == 0;
}

void LoadChampions() {
  ChampionTable table;
  if (!ReadChampionsFile(ChampionsFileName, fileKeyTable, &table)) table = DefaultChampionTable();
  game.championTable = table;
}

void SaveChampions() {
  static_cast<void>(WriteChampionsFile(ChampionsFileName, game.championTable, fileKeyTable));
}

}  // namespace qo
