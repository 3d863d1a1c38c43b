#include "champions/history.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "champions/file_ops.h"
#include "champions/replace.h"
#include "champions/retrying.h"
#include "champions/save_failure.h"
#include "game/state.h"

namespace qo {
namespace {

using champions_io::Retrying;

constexpr std::int64_t SecondsPerDay = 86400;
constexpr std::int64_t FirstYear = 1970;
constexpr std::int64_t LastYear = 9999;
// The largest count or milliseconds a line holds: far beyond any game.
constexpr std::int64_t LargestSplit = 999'999'999'999;

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar, and
// back: the usual era arithmetic, exact for every date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t* year, unsigned* month, unsigned* day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *day = doy - (153 * mp + 2) / 5 + 1;
  *month = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<std::int64_t>(yoe) + era * 400 + (*month <= 2 ? 1 : 0);
}

unsigned DaysInMonth(std::int64_t year, unsigned month) {
  static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// Reads `count` digits at `text[at]` into *value.
bool Digits(std::string_view text, std::size_t at, std::size_t count, unsigned* value) {
  *value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    *value = *value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return true;
}

// A decimal number as the writer writes it: digits, no sign, no leading
// zero, at most `largest`.
bool Number(std::string_view text, std::int64_t largest, std::int64_t* value) {
  if (text.empty() || text.size() > 15 || (text.size() > 1 && text[0] == '0')) return false;
  std::int64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  if (result > largest) return false;
  *value = result;
  return true;
}

// The next field of `rest` up to one space (or the end), taken off it.
std::string_view NextField(std::string_view* rest) {
  const std::size_t space = rest->find(' ');
  const std::string_view field = rest->substr(0, space);
  *rest = space == std::string_view::npos ? std::string_view{} : rest->substr(space + 1);
  return field;
}

int LevelOfTiles(int tiles) {
  for (int level = 0; level < LevelCount; ++level) {
    if (levelCellCount[static_cast<std::size_t>(level)] == tiles) return level;
  }
  return -1;
}

std::int64_t SystemUtcSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Whether the file's last byte is a newline, read through a handle of its
// own, of the same file. A file that ends in anything else ends in a line
// left partial (by a game killed or a disk filled while appending) or in
// bytes of no line of ours.
int EndsInNewline(const std::string& path, const FileInfo& written, std::uint64_t size,
                  bool* newline) {
  FileHandle file = NoFileHandle;
  if (const int error = Retrying([&] { return fileOps->openRead(path.c_str(), &file); });
      error != 0) {
    return error;
  }
  FileInfo info;
  int error = Retrying([&] { return fileOps->statFile(file, &info); });
  // Replaced under the game's hands: nothing is judged on another file's word.
  if (error == 0 && (info.device != written.device || info.inode != written.inode)) error = EAGAIN;
  if (error == 0) error = Retrying([&] { return fileOps->seekFile(file, size - 1); });
  char last = '\0';
  std::size_t count = 0;
  if (error == 0) error = Retrying([&] { return fileOps->read(file, &last, 1, &count); });
  fileOps->close(file);  // read only: nothing to lose
  if (error != 0) return error;
  *newline = count == 1 && last == '\n';
  return 0;
}

// Writes all of `data` at the file's end.
int WriteAll(FileHandle file, std::string_view data) {
  while (!data.empty()) {
    std::size_t count = 0;
    const int error =
        Retrying([&] { return fileOps->write(file, data.data(), data.size(), &count); });
    if (error != 0) return error;
    if (count == 0) return EIO;
    data.remove_prefix(count);
  }
  return 0;
}

// The append on the file opened for appending: one write of the whole line
// at the end, then a sync. The file is never cut or rewritten, with the
// folder's lock or without it: a game that could not get the lock may be
// appending at this very moment, and a cut would take its line. A partial
// last line is closed with a newline before the new line, so it stands as a
// line of its own that the reader skips; should it be a line that lost only
// its newline, it is read as the game it is.
int AppendTo(const std::string& path, FileHandle file, std::string_view line) {
  std::uint64_t size = 0;
  if (const int error = Retrying([&] { return fileOps->fileSize(file, &size); }); error != 0) {
    return error;
  }
  bool newline = true;
  // An empty file has no last line to look at.
  if (size > 0) {
    FileInfo info;
    if (const int error = Retrying([&] { return fileOps->statFile(file, &info); }); error != 0) {
      return error;
    }
    if (const int error = EndsInNewline(path, info, size, &newline); error != 0) return error;
  }
  std::string data;
  if (!newline) data += '\n';
  data += line;
  if (const int error = WriteAll(file, data); error != 0) return error;
  return Retrying([&] { return fileOps->syncFile(file); });
}

// Opens the file for appending. Where a file being made cannot be opened by
// others until its maker lets go of it (Windows), another game that has just
// made it says EBUSY for a moment: the open is tried again for a while.
int OpenForAppending(const std::string& path, FileHandle* file) {
  constexpr int Tries = 200;
  constexpr auto Pause = std::chrono::milliseconds(5);
  for (int tried = 1;; ++tried) {
    const int error = Retrying([&] { return fileOps->openAppend(path.c_str(), file); });
    if (error != EBUSY || tried == Tries) return error;
    std::this_thread::sleep_for(Pause);
  }
}

}  // namespace

UtcReader readUtcSeconds = &SystemUtcSeconds;

std::string FormatUtcTime(std::int64_t seconds) {
  std::int64_t days = seconds / SecondsPerDay;
  std::int64_t rest = seconds % SecondsPerDay;
  if (rest < 0) {
    rest += SecondsPerDay;
    --days;
  }
  std::int64_t year = 0;
  unsigned month = 0;
  unsigned day = 0;
  CivilFromDays(days, &year, &month, &day);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ",
                static_cast<long long>(year), month, day, static_cast<long long>(rest / 3600),
                static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
  return text;
}

bool ParseUtcTime(std::string_view text, std::int64_t* seconds) {
  // 2026-12-30T15:44:19Z
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return false;
  }
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!Digits(text, 0, 4, &year) || !Digits(text, 5, 2, &month) || !Digits(text, 8, 2, &day) ||
      !Digits(text, 11, 2, &hour) || !Digits(text, 14, 2, &minute) ||
      !Digits(text, 17, 2, &second)) {
    return false;
  }
  if (year < FirstYear || year > LastYear || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month) || hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  *seconds = DaysFromCivil(year, month, day) * SecondsPerDay + hour * 3600 + minute * 60 + second;
  return true;
}

std::string FormatHistoryLine(const HistoryGame& entry) {
  std::string line = FormatUtcTime(entry.endTime);
  for (const long long number :
       {static_cast<long long>(entry.tiles), static_cast<long long>(entry.board),
        static_cast<long long>(entry.seconds), static_cast<long long>(entry.wrong)}) {
    line += ' ';
    line += std::to_string(number);
  }
  line += entry.chosen ? " chosen " : " dealt ";
  for (std::size_t i = 0; i < entry.splits.size(); ++i) {
    if (i > 0) line += ',';
    line += std::to_string(entry.splits[i]);
  }
  line += '\n';
  return line;
}

bool ParseHistoryLine(std::string_view line, HistoryGame* entry) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::string_view rest = line;
  if (!ParseUtcTime(NextField(&rest), &entry->endTime)) return false;
  std::int64_t tiles = 0, board = 0, seconds = 0, wrong = 0;
  if (!Number(NextField(&rest), MaxTiles, &tiles) || LevelOfTiles(static_cast<int>(tiles)) < 0) {
    return false;
  }
  if (!Number(NextField(&rest), 999, &board)) return false;
  if (!Number(NextField(&rest), INT32_MAX, &seconds)) return false;
  if (!Number(NextField(&rest), INT32_MAX, &wrong)) return false;
  const std::string_view kind = NextField(&rest);
  if (kind != "dealt" && kind != "chosen") return false;
  entry->tiles = static_cast<int>(tiles);
  entry->board = static_cast<int>(board);
  entry->seconds = static_cast<std::int32_t>(seconds);
  entry->wrong = static_cast<std::int32_t>(wrong);
  entry->chosen = kind == "chosen";
  // The splits are the rest: no further space.
  if (rest.find(' ') != std::string_view::npos) return false;
  entry->splits.clear();
  std::int64_t previous = 0;
  for (;;) {
    const std::size_t comma = rest.find(',');
    std::int64_t split = 0;
    if (!Number(rest.substr(0, comma), LargestSplit, &split) || split < previous) return false;
    entry->splits.push_back(split);
    previous = split;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return entry->splits.size() == static_cast<std::size_t>(tiles);
}

int ReadHistoryFile(const char* path, std::vector<HistoryRecord>* records) {
  std::string target;
  if (const int error = champions_io::ResolveLinks(path, &target); error != 0) return error;
  FileHandle file = NoFileHandle;
  int error = Retrying([&] { return fileOps->openRead(target.c_str(), &file); });
  if (error == ENOENT) return 0;
  if (error != 0) return error;
  if (fileOps->fileSize == nullptr || fileOps->seekFile == nullptr) {
    fileOps->close(file);
    return ENOSYS;
  }
  std::string bytes;
  std::uint64_t size = 0;
  error = Retrying([&] { return fileOps->fileSize(file, &size); });
  // Only the last HistoryReadBound bytes, from the byte before them: a
  // newline there makes the first of them the start of a line.
  std::uint64_t start = 0;
  if (error == 0 && size > HistoryReadBound) {
    start = size - HistoryReadBound - 1;
    error = Retrying([&] { return fileOps->seekFile(file, start); });
  }
  if (error == 0) {
    bytes.resize(static_cast<std::size_t>(size - start));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
      std::size_t count = 0;
      error = Retrying([&] {
        return fileOps->read(file, bytes.data() + filled, bytes.size() - filled, &count);
      });
      if (error != 0 || count == 0) break;
      filled += count;
    }
    bytes.resize(filled);
  }
  fileOps->close(file);  // read only: nothing to lose
  if (error != 0) return error;
  std::size_t at = 0;
  if (start > 0) {
    const std::size_t first = bytes.find('\n');
    at = first == std::string::npos ? bytes.size() : first + 1;
  }
  HistoryGame entry;
  const std::string_view all = bytes;
  while (at < all.size()) {
    const std::size_t newline = all.find('\n', at);
    if (newline == std::string_view::npos) break;  // a partial last line
    if (ParseHistoryLine(all.substr(at, newline - at), &entry)) {
      records->push_back(HistoryRecord{entry.seconds, static_cast<std::int16_t>(entry.board),
                                       static_cast<std::int8_t>(LevelOfTiles(entry.tiles)),
                                       entry.chosen});
    }
    at = newline + 1;
  }
  return 0;
}

int AppendHistoryLine(const char* path, std::string_view line) {
  if (fileOps->fileSize == nullptr || fileOps->openAppend == nullptr) return ENOSYS;
  std::string target;
  if (const int error = champions_io::ResolveLinks(path, &target); error != 0) return error;
  const std::string directory = champions_io::DirectoryOf(target);
  const champions_io::DirectoryLock lock(directory, target);
  FileHandle file = NoFileHandle;
  bool created = false;
  int error = OpenForAppending(target, &file);
  if (error == ENOENT) {
    // The new file is opened again for appending: the handle that made it
    // writes where it stands, over the line another game may append first.
    FileHandle made = NoFileHandle;
    error = Retrying([&] { return fileOps->createExclusive(target.c_str(), &made); });
    created = error == 0;
    if (created) error = fileOps->close(made);
    // Made by this game or, in the meantime, by another.
    if (error == 0 || error == EEXIST) error = OpenForAppending(target, &file);
  }
  if (error != 0) return error;
  error = AppendTo(target, file, line);
  const int closed = fileOps->close(file);
  if (error == 0) error = closed;
  // A file made for a line that could not be written stays, empty or ending
  // in a partial line the next append closes: another game may have added
  // its line to it already.
  if (error == 0 && created) {
    error = Retrying([&] { return fileOps->syncDirectory(directory.c_str()); });
  }
  return error;
}

void RecordGameInHistory() {
  HistoryGame entry;
  entry.endTime = readUtcSeconds();
  entry.tiles = TileCount();
  entry.board = game.boardSeed;
  entry.seconds = game.elapsedSeconds;
  entry.wrong = game.wrongClicks;
  entry.chosen = game.boardChosen;
  entry.splits.assign(game.splits.begin(), game.splits.begin() + TileCount());
  const int error = AppendHistoryLine(HistoryFileName, FormatHistoryLine(entry));
  game.historyFailure = error == 0 ? SaveFailure::NoFailure : SaveFailureOf(error);
}

}  // namespace qo
