// The champions table's default content and its file "Qo.ini": 420 decimal
// numbers, each followed by one space, each scrambled by two of the fixed
// offsets of `fileKeyTable`.
#pragma once

#include <array>
#include <cstdint>

#include "game/state.h"

namespace qo {

// K[0] to K[13]. Field f of the entry of rank r is stored as
// value + K[r] + K[f], wrapping modulo 2^32. Large enough in both directions
// that the sums leave the 32-bit range.
using FileKeyTable = std::array<std::int32_t, EntryFieldCount>;
inline constexpr FileKeyTable fileKeyTable = {
    2147483647,  -2147483647 - 1, 1594323101, -1207959553, 987654321,   -1999999999, 2013265921,
    -1610612741, 1431655765,      -858993460, 1879048189,  -2004318072, 1717986917,  1234567891,
};

inline constexpr char ChampionsFileName[] = "Qo.ini";
inline constexpr int ChampionsFileNumberCount = LevelCount * RanksPerLevel * EntryFieldCount;

// No name and the time EmptyEntryTime, the digits '9', '9', '9': an empty
// place.
constexpr ChampionEntry DefaultChampionEntry() {
  ChampionEntry entry;
  for (int i = 0; i < 3; ++i) entry.fields[static_cast<std::size_t>(NameLength + i)] = '9';
  return entry;
}
// Ten default entries in each of the three levels.
ChampionTable DefaultChampionTable();

// The entry's time in seconds, from its three digit codes d0 d1 d2:
// (d0 - '0') * 100 + (d1 - '0') * 10 + (d2 - '0').
std::int32_t EntryTime(const ChampionEntry& entry);

// Sets championTable to the table of "Qo.ini" in the working directory, or
// to the default table if the file is missing, unreadable, invalid, no
// regular file, or a link that may not be followed (another user's link in
// a sticky folder everybody may write); notes what the file held, for
// SaveChampions. Never waits on what it finds there.
void LoadChampions();
// Writes the whole championTable to "Qo.ini" (to the file it links to, if it
// is a symbolic link that may be followed), taking turns with other games
// saving in that folder (waiting 0.1 s at most for their turn).
// If another game has stored records in the file since this game last read
// or wrote it, the records stored here since then are placed into that
// table first (ranked as PlaceRecord ranks, a tie below the earlier entry),
// and the merged table becomes championTable, with recordRank where the
// last record now stands. The file is replaced in one atomic step; where
// that is not possible (the folder refuses new files, the file has other
// names or an owner the new file could not get) it is written in place,
// a file of several names only when the player owns it. On any failure the
// old file stays as it was, as far as the system allows, the table in
// memory keeps the record for the next save, and game.saveFailure says why
// (SaveFailure::NoFailure after a save that put the table in place).
void SaveChampions();

// The reader and the writer behind them, for any file name and offsets.
// ReadChampionsFile returns false (and leaves *table alone) when the file is
// missing, unreadable or invalid. WriteChampionsFile writes `table` as it is
// (no merging); it and SaveChampionsFile return whether the new content is
// in place and durable. SaveChampionsFile sets game.saveFailure.
bool ReadChampionsFile(const char* path, const FileKeyTable& keys, ChampionTable* table);
bool WriteChampionsFile(const char* path, const ChampionTable& table, const FileKeyTable& keys);
bool SaveChampionsFile(const char* path, const FileKeyTable& keys);

}  // namespace qo
