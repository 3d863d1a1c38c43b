// The champions table's default, its entries' times, and the file
// "Qo.ini": loading it, and saving the table with the records other games
// stored meanwhile merged in. The number format is in number_format.cpp,
// the durable replacement in replace.cpp.
#include "champions/champions_file.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include "champions/file_ops.h"
#include "champions/number_format.h"
#include "champions/replace.h"
#include "champions/retrying.h"

namespace qo {
namespace {

using champions_io::CurrentFile;
using champions_io::FileReader;
using champions_io::Placement;
using champions_io::Retrying;

// The error if the file is there but cannot be read (or is no regular
// file): the save then writes nothing, since what others stored in it would
// be lost unseen.
int ReadCurrentFile(const std::string& path, const FileKeyTable& keys, CurrentFile* current) {
  FileHandle file = NoFileHandle;
  const int error = Retrying([&] { return fileOps->openRead(path.c_str(), &file); });
  if (error == ENOENT) return 0;
  if (error != 0) return error;
  current->exists = true;
  int result = Retrying([&] { return fileOps->statFile(file, &current->info); });
  if (result == 0) {
    FileReader reader(file, &current->bytes);
    current->valid = champions_io::ReadTable(reader, keys, &current->table);
    current->whole = reader.ReadRest();
    if (reader.failed()) result = EIO;
  }
  fileOps->close(file);  // read only: nothing to lose
  return result;
}

// The error of a save that would write over a file holding no table
// which is not the player's own to set aside; told as "not a table".
constexpr int NotATableError = EILSEQ;
// Saves made at most, each after another game's table was found in place
// of this one's, before the save gives up and says so.
constexpr int MaxSaveRounds = 50;

// What one save found on the way: the file it wrote, and whether it set a
// damaged file aside.
struct SaveRun {
  std::string target;
  bool setAside = false;
};

// Whether a file that holds no table may be set aside and replaced: only
// the player's own regular file of one name, "Qo.ini" itself (reached
// through no link). Anything else may be another file of the player's that
// a link or a second name put here.
bool MaySetAside(const std::string& path, const std::string& target, const FileInfo& info) {
  const std::string base = target.substr(target.size() - std::min(target.size(), std::size_t{6}));
  const bool named =
      base == ChampionsFileName &&
      (target.size() == 6 || target[target.size() - 7] == '/' || target[target.size() - 7] == '\\');
  return target == path && named && info.links <= 1 && info.ownedByUser;
}

// One save under the folder's lock: the file as it is now is read (a
// damaged one of the player's set aside), `choose` gives the table to write
// from it, leftovers of dead saves are removed, and the table is put in
// place.
template <typename Choose>
Placement Save(const char* path, const FileKeyTable& keys, Choose choose, SaveRun* run) {
  std::string target;
  if (const int error = champions_io::ResolveLinks(path, &target); error != 0) {
    return {false, false, error};
  }
  run->target = target;
  const champions_io::DirectoryLock lock(champions_io::DirectoryOf(target), target);
  CurrentFile current;
  if (const int error = ReadCurrentFile(target, keys, &current); error != 0) {
    return {false, false, error};
  }
  if (current.exists && !current.valid) {
    if (!current.info.writable) return {false, false, EACCES};
    if (!MaySetAside(path, target, current.info)) return {false, false, NotATableError};
    std::string keptAs;
    const int error = champions_io::SetAside(target, &keptAs);
    if (error == EEXIST) return {false, false, NotATableError};
    if (error != 0) return {false, false, error};
    run->setAside = true;
    current = CurrentFile{};
  }
  const ChampionTable& table = choose(current);
  champions_io::RemoveAbandonedTemporaries(target);
  return champions_io::WriteTable(target, champions_io::FormatTable(table, keys), current,
                                  !lock.held());
}

// Saves until the table is in place, a round again (bounded) whenever
// another game's table took the place of the one this save read.
template <typename Choose>
Placement SaveInRounds(const char* path, const FileKeyTable& keys, Choose choose, SaveRun* run) {
  Placement result;
  for (int round = 0; round < MaxSaveRounds; ++round) {
    result = Save(path, keys, choose, run);
    if (result.error != EAGAIN) break;
  }
  return result;
}

// Whether every record of `records` is in the table of the file `target`
// as it is now, or ranks no more in it (ten better or equal times are
// there). Records equal in name and time are counted.
bool RecordsAreIn(const std::string& target, const FileKeyTable& keys,
                  const std::vector<ChampionRecord>& records) {
  CurrentFile now;
  if (ReadCurrentFile(target, keys, &now) != 0 || !now.valid) return false;
  for (const ChampionRecord& record : records) {
    const auto& level = now.table[static_cast<std::size_t>(record.level)];
    const std::int32_t seconds = EntryTime(record.entry);
    if (!(seconds < EmptyEntryTime && seconds < EntryTime(level[RanksPerLevel - 1]))) continue;
    const auto same = [&](const auto& entry) { return entry == record.entry; };
    const auto wanted = std::count_if(records.begin(), records.end(), [&](const auto& other) {
      return other.level == record.level && other.entry == record.entry;
    });
    if (std::count_if(level.begin(), level.end(), same) < wanted) return false;
  }
  return true;
}

// Places `record` into its level of `table` as PlaceRecord ranks a time: at
// the first rank whose time it beats, so a tie goes below the earlier entry.
// Returns the rank, or RanksPerLevel if it beats none.
int PlaceInto(ChampionTable& table, const ChampionRecord& record) {
  auto& level = table[static_cast<std::size_t>(record.level)];
  const std::int32_t seconds = EntryTime(record.entry);
  for (int i = 0; i < RanksPerLevel; ++i) {
    if (seconds < EmptyEntryTime && seconds < EntryTime(level[static_cast<std::size_t>(i)])) {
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

// What the player is told of a failed save.
SaveFailure FailureOf(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return SaveFailure::NoPermission;
    case EISDIR:
    case ENXIO:
    case ELOOP:
      return SaveFailure::NotRegularFile;
    case NotATableError:
      return SaveFailure::NotATable;
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return SaveFailure::DiskFull;
    default:
      return SaveFailure::WriteError;
  }
}

}  // namespace

ChampionTable DefaultChampionTable() {
  ChampionTable table;
  for (auto& level : table) level.fill(DefaultChampionEntry());
  return table;
}

std::int32_t EntryTime(const ChampionEntry& entry) {
  return (entry.timeDigit(0) - '0') * 100 + (entry.timeDigit(1) - '0') * 10 +
         (entry.timeDigit(2) - '0');
}

bool ReadChampionsFile(const char* path, const FileKeyTable& keys, ChampionTable* table) {
  std::string target;
  if (champions_io::ResolveLinks(path, &target) != 0) return false;
  FileHandle file = NoFileHandle;
  if (Retrying([&] { return fileOps->openRead(target.c_str(), &file); }) != 0) return false;
  ChampionTable loaded{};
  bool valid = false;
  {
    FileReader reader(file);
    valid = champions_io::ReadTable(reader, keys, &loaded);
  }
  fileOps->close(file);  // read only: nothing to lose
  if (valid) *table = loaded;
  return valid;
}

bool WriteChampionsFile(const char* path, const ChampionTable& table, const FileKeyTable& keys) {
  SaveRun run;
  return SaveInRounds(
             path, keys, [&](const CurrentFile&) -> const ChampionTable& { return table; }, &run)
      .durable;
}

bool SaveChampionsFile(const char* path, const FileKeyTable& keys) {
  const auto choose = [&](const CurrentFile& current) -> const ChampionTable& {
    const bool othersWrote = current.valid && current.table != game.championTable &&
                             !(game.championFileValid && current.table == game.championFileTable);
    if (othersWrote && !game.unsavedRecords.empty()) MergeUnsavedRecords(current.table);
    return game.championTable;
  };
  SaveRun run;
  Placement result;
  bool stored = false;
  // A save that took its turn without the lock may have been replaced by
  // another game's at once: the file is read again after each save, and
  // the records merged into what is there until they are in.
  for (int round = 0; round < MaxSaveRounds && !stored; ++round) {
    result = SaveInRounds(path, keys, choose, &run);
    if (!result.placed) break;
    game.championFileValid = true;
    game.championFileTable = game.championTable;
    stored = RecordsAreIn(run.target, keys, game.unsavedRecords);
  }
  if (stored) game.unsavedRecords.clear();
  const bool failedBefore = game.saveFailure != SaveFailure::NoFailure;
  if (stored) {
    game.saveFailure = SaveFailure::NoFailure;
  } else if (result.placed || result.error == EAGAIN) {
    game.saveFailure = SaveFailure::TooManySaves;
  } else {
    game.saveFailure = FailureOf(result.error);
  }
  // The note is shown after the record whose save set the file aside, or
  // after the next one saved if that one failed.
  game.damagedTableKeptAside = run.setAside || (game.damagedTableKeptAside && failedBefore);
  return stored && result.durable;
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
