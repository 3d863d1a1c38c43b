// The history of games: every finished game adds one line to
// "Qo-history.txt" beside "Qo.ini", whatever its time:
//
//   TIME TILES BOARD SECONDS WRONG KIND SPLITS
//
// fields separated by one space, the line ending in a newline. TIME is the
// game's end in UTC ("2026-12-30T15:44:19Z"), TILES 13, 45 or 69, BOARD the
// deal's seed (0 to 999), SECONDS the time the status strip shows at the end
// (penalties included), WRONG the clicks on a larger number, KIND "dealt" or
// "chosen" (a board the player named), SPLITS TILES numbers joined by
// commas: the milliseconds from the board's first frame to the click that
// found each number, in order.
//
// The file goes through the champions file's operations and rules: links
// followed only where the system's rule for shared folders allows it, only a
// regular file, the folder's lock (waited for briefly; a game that does not
// get it appends all the same). A line is appended whole in one write at the
// file's end and synced; the file is never cut or rewritten, so no game's
// line is lost to another's. A partial last line (a game killed while
// appending) is ignored when read, and the next append starts on a line of
// its own after it; a line that does not parse is skipped and stays in the
// file. Only the last HistoryReadBound bytes are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qo {

inline constexpr char HistoryFileName[] = "Qo-history.txt";
inline constexpr std::size_t HistoryReadBound = std::size_t{1} << 20;

// One line of the history.
struct HistoryGame {
  std::int64_t endTime = 0;  // seconds since 1970-01-01T00:00:00Z
  int tiles = 13;
  int board = 0;
  std::int32_t seconds = 0;
  std::int32_t wrong = 0;
  bool chosen = false;
  std::vector<std::int64_t> splits;  // `tiles` of them, never decreasing
  bool operator==(const HistoryGame&) const = default;
};

// What the statistics need of a line.
struct HistoryRecord {
  std::int32_t seconds = 0;
  std::int16_t board = 0;
  std::int8_t level = 0;
  bool chosen = false;
};

// The UTC time as "YYYY-MM-DDTHH:MM:SSZ", years 1970 to 9999; and back,
// false for anything else (a date that does not exist included).
std::string FormatUtcTime(std::int64_t seconds);
bool ParseUtcTime(std::string_view text, std::int64_t* seconds);

// The line of `entry`, its newline included.
std::string FormatHistoryLine(const HistoryGame& entry);
// `line` without its newline (a carriage return before it is allowed);
// false, leaving `entry` in an unspecified state, if it does not parse.
bool ParseHistoryLine(std::string_view line, HistoryGame* entry);

// The whole lines of the file's last HistoryReadBound bytes that parse,
// oldest first, appended to `records`. Returns 0 (a missing file included:
// no games) or the error that stopped the read.
int ReadHistoryFile(const char* path, std::vector<HistoryRecord>* records);
// Appends `line` (one whole line) to the file, which it creates if missing.
// Returns 0 when the line is in place and synced, else the error; the lines
// before it are whole in any case.
int AppendHistoryLine(const char* path, std::string_view line);

// Where the end of a game reads the UTC time. Tests replace it.
using UtcReader = std::int64_t (*)();
extern UtcReader readUtcSeconds;

// Adds the game just finished to the history file; game.historyFailure says
// whether that failed.
void RecordGameInHistory();

}  // namespace qo
