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
#include "champions/save_failure.h"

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

// Saves made at most, each after another game's table was found in place
// of this one's, before the save gives up and says so.
constexpr int MaxSaveRounds = 50;

Placement NotPlaced(int error) { return Placement{false, false, error, {}}; }

// What one save found on the way: the file it wrote, and whether it set a
// damaged file aside.
struct SaveRun {
  std::string target;
  bool setAside = false;
  // The entries of a table another save had put in place, which this save's
  // file replaced unread, or of a leftover this save removed: records to
  // place in the next round, each once.
  std::vector<ChampionRecord> displacedRecords;
  // Some were found: from then on every round merges.
  bool mergeDisplaced = false;
  // A round went on without the folder's lock: the next ones wait no more.
  bool withoutLock = false;
};

// The entries of `table` that `read` does not hold (counting equal ones),
// level by level: the records of a table this save never read.
std::vector<ChampionRecord> EntriesNotIn(const ChampionTable& table, const ChampionTable& read) {
  std::vector<ChampionRecord> records;
  for (int level = 0; level < LevelCount; ++level) {
    const auto& mine = read[static_cast<std::size_t>(level)];
    const auto& theirs = table[static_cast<std::size_t>(level)];
    for (std::size_t r = 0; r < theirs.size(); ++r) {
      const ChampionEntry& entry = theirs[r];
      if (EntryTime(entry) >= EmptyEntryTime) continue;
      const auto seen =
          std::count(theirs.begin(), theirs.begin() + static_cast<long>(r) + 1, entry);
      if (std::count(mine.begin(), mine.end(), entry) < seen) {
        records.push_back(ChampionRecord{static_cast<Level>(level), entry});
      }
    }
  }
  return records;
}

// Puts the records of `found` that `records` does not hold yet (counting
// equal ones) at its front: records found in two tables are one record.
void AddRecordsNotThere(const std::vector<ChampionRecord>& found,
                        std::vector<ChampionRecord>* records) {
  const auto same = [](const ChampionRecord& record) {
    return [&record](const ChampionRecord& other) {
      return other.level == record.level && other.entry == record.entry;
    };
  };
  std::vector<ChampionRecord> added;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const auto wanted =
        std::count_if(found.begin(), found.begin() + static_cast<long>(i) + 1, same(found[i]));
    if (std::count_if(records->begin(), records->end(), same(found[i])) +
            std::count_if(added.begin(), added.end(), same(found[i])) <
        wanted) {
      added.push_back(found[i]);
    }
  }
  records->insert(records->begin(), added.begin(), added.end());
}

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
    return NotPlaced(error);
  }
  run->target = target;
  const champions_io::DirectoryLock lock(champions_io::DirectoryOf(target), target,
                                         !run->withoutLock);
  run->withoutLock = run->withoutLock || !lock.held();
  CurrentFile current;
  if (const int error = ReadCurrentFile(target, keys, &current); error != 0) {
    return NotPlaced(error);
  }
  if (current.exists && !current.valid) {
    if (!current.info.writable) return NotPlaced(EACCES);
    if (!MaySetAside(path, target, current.info)) return NotPlaced(NotATableError);
    std::string keptAs;
    const int error = champions_io::SetAside(target, &keptAs);
    if (error == EEXIST) return NotPlaced(NotATableError);
    if (error != 0) return NotPlaced(error);
    run->setAside = true;
    current = CurrentFile{};
  }
  const ChampionTable& table = choose(current);
  const ChampionTable read = current.valid ? current.table : DefaultChampionTable();
  // Leftovers are removed under the lock only, so that two removals never
  // meet. One may be the table a swap gave back to a save without the lock
  // that has not read it yet: its records go into the next round.
  if (lock.held()) {
    std::vector<ChampionTable> leftovers;
    champions_io::RemoveAbandonedTemporaries(target, keys, &leftovers);
    for (const ChampionTable& leftover : leftovers) {
      AddRecordsNotThere(EntriesNotIn(leftover, read), &run->displacedRecords);
    }
  }
  Placement placed = champions_io::WriteTable(target, champions_io::FormatTable(table, keys),
                                              current, !lock.held());
  if (!placed.displaced.empty()) {
    // What the new file replaced: the file read, or another save's table
    // put in place since, whose records go into the next round.
    CurrentFile replaced;
    if (ReadCurrentFile(placed.displaced, keys, &replaced) == 0 && replaced.valid &&
        replaced.bytes != current.bytes) {
      AddRecordsNotThere(EntriesNotIn(replaced.table, read), &run->displacedRecords);
    }
    Retrying([&] { return fileOps->removeFile(placed.displaced.c_str()); });
  }
  return placed;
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

// Whether every record of `records` is in `table`, or ranks no more in it
// (ten better or equal times are there). Records equal in name and time are
// counted.
bool AllRecordsIn(const ChampionTable& table, const std::vector<ChampionRecord>& records) {
  for (const ChampionRecord& record : records) {
    const auto& level = table[static_cast<std::size_t>(record.level)];
    const std::int32_t seconds = EntryTime(record.entry);
    if (!(seconds < EmptyEntryTime && seconds < EntryTime(level[RanksPerLevel - 1]))) continue;
    const auto wanted = std::count_if(records.begin(), records.end(), [&](const auto& other) {
      return other.level == record.level && other.entry == record.entry;
    });
    if (std::count(level.begin(), level.end(), record.entry) < wanted) return false;
  }
  return true;
}

// The same for the table of the file `target` as it is now. Only another
// save's table can have taken the place of this one's: a file that cannot
// be read back, is gone or holds no table has nothing to merge with.
bool RecordsAreIn(const std::string& target, const FileKeyTable& keys,
                  const std::vector<ChampionRecord>& records) {
  CurrentFile now;
  if (ReadCurrentFile(target, keys, &now) != 0 || !now.valid) return true;
  return AllRecordsIn(now.table, records);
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
// A record the table already holds (counting equal ones) is not placed
// twice.
void MergeUnsavedRecords(const ChampionTable& fileTable) {
  ChampionTable merged = fileTable;
  const auto& records = game.unsavedRecords;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ChampionRecord& record = records[i];
    const auto wanted = std::count_if(
        records.begin(), records.begin() + static_cast<long>(i) + 1, [&](const auto& other) {
          return other.level == record.level && other.entry == record.entry;
        });
    const auto& level = merged[static_cast<std::size_t>(record.level)];
    if (std::count(level.begin(), level.end(), record.entry) < wanted) PlaceInto(merged, record);
  }
  game.championTable = merged;
  // The game's own last record, marked where it now stands.
  const ChampionRecord& last = records.back();
  const auto& lastLevel = merged[static_cast<std::size_t>(last.level)];
  const auto found = std::find(lastLevel.begin(), lastLevel.end(), last.entry);
  const int rank = static_cast<int>(found - lastLevel.begin());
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
  SaveRun run;
  const auto choose = [&](const CurrentFile& current) -> const ChampionTable& {
    const bool othersWrote = current.valid && current.table != game.championTable &&
                             !(game.championFileValid && current.table == game.championFileTable);
    // After this game replaced another save's table unread, its records
    // go into whatever table is there now.
    const bool displaced = current.valid && run.mergeDisplaced;
    if ((othersWrote || displaced) && !game.unsavedRecords.empty()) {
      MergeUnsavedRecords(current.table);
    }
    return game.championTable;
  };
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
    // Records of another save's table that this one replaced unread are
    // this game's to place now, before its own last one.
    auto& unsaved = game.unsavedRecords;
    AddRecordsNotThere(run.displacedRecords, &unsaved);
    run.mergeDisplaced = run.mergeDisplaced || !run.displacedRecords.empty();
    run.displacedRecords.clear();
    stored = RecordsAreIn(run.target, keys, unsaved);
  }
  if (stored) game.unsavedRecords.clear();
  const bool failedBefore = game.saveFailure != SaveFailure::NoFailure;
  if (stored) {
    game.saveFailure = SaveFailure::NoFailure;
  } else if (result.placed || result.error == EAGAIN) {
    game.saveFailure = SaveFailure::TooManySaves;
  } else {
    game.saveFailure = SaveFailureOf(result.error);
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
