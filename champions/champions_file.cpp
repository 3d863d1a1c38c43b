// The champions table's default, its entries' times, and the file
// "Qo.ini": loading it, and saving the table with the records other games
// stored meanwhile merged in. The number format is in number_format.cpp,
// the durable replacement in replace.cpp.
#include "champions/champions_file.h"

#include <cerrno>
#include <cstddef>
#include <string>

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

// A save under the folder's lock: the file as it is now is read, `choose`
// gives the table to write from it, leftovers of dead saves are removed,
// and the table is put in place.
template <typename Choose>
Placement Save(const char* path, const FileKeyTable& keys, Choose choose) {
  std::string target;
  if (const int error = champions_io::ResolveLinks(path, &target); error != 0) {
    return {false, false, error};
  }
  const champions_io::DirectoryLock lock(champions_io::DirectoryOf(target));
  CurrentFile current;
  if (const int error = ReadCurrentFile(target, keys, &current); error != 0) {
    return {false, false, error};
  }
  const ChampionTable& table = choose(current);
  champions_io::RemoveAbandonedTemporaries(target);
  return champions_io::WriteTable(target, champions_io::FormatTable(table, keys), current);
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
  game.saveFailure = result.placed ? SaveFailure::NoFailure : SaveFailureOf(result.error);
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
