// Two games in one folder: the second to store a record merges it into the
// table the first one saved; saves take turns under the folder's lock and
// go on without it when another holder keeps it; leftovers of saves that
// died are removed, files still being written are not.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "champions/champions_file.h"
#include "champions/file_ops.h"
#include "champions/history.h"
#include "champions/records.h"
#include "champions_test_support.h"
#include "game/state.h"

namespace qo::test {
namespace {

// Another game's session, on the file itself: its own table, loaded at its
// start and saved with each record, as the game does it.
struct OtherGame {
  ChampionTable table;
  void Load() {
    if (!ReadChampionsFile(ChampionsFileName, fileKeyTable, &table)) {
      table = DefaultChampionTable();
    }
  }
  void Store(Level level, int rank, const std::string& name, int seconds) {
    auto& entries = table[level];
    for (int j = RanksPerLevel - 1; j > rank; --j) entries[j] = entries[j - 1];
    entries[rank] = MakeEntry(name, seconds);
    ASSERT_TRUE(WriteChampionsFile(ChampionsFileName, table, fileKeyTable));
  }
};

// This game finishing a game of `seconds` at `level` and naming it: the
// rank PlaceRecord gives, then StoreRecord (which saves).
void FinishAndStore(Level level, int seconds, const std::string& name) {
  game.currentLevel = level;
  game.phase = PhasePlaying;
  game.elapsedSeconds = seconds;
  PlaceRecord();
  ASSERT_LT(game.recordRank, RanksPerLevel) << seconds;
  game.pendingName = {};
  for (std::size_t i = 0; i < name.size(); ++i) {
    game.pendingName[i] = static_cast<unsigned char>(name[i]);
  }
  game.pendingNameLength = static_cast<std::int32_t>(name.size());
  StoreRecord();
}

ChampionTable OnDisk() {
  ChampionTable table{};
  EXPECT_TRUE(ReadChampionsFile(ChampionsFileName, fileKeyTable, &table));
  return table;
}

// Level `level` of `table` with `entry` placed at `rank`, the others below
// moved down.
ChampionTable With(ChampionTable table, Level level, int rank, const ChampionEntry& entry) {
  auto& entries = table[level];
  for (int j = RanksPerLevel - 1; j > rank; --j) entries[j] = entries[j - 1];
  entries[rank] = entry;
  return table;
}

class TwoGamesTest : public ChampionsDirTest {};

TEST_F(TwoGamesTest, WhenNobodyElseWroteTheBytesAreThoseOfTheTableInMemory) {
  WriteBytes(ChampionsFileName, ExpectedFileBytes(TableWithRecord("Old", 50)));
  LoadChampions();
  FinishAndStore(LevelMedium, 40, "New");
  const ChampionTable expected =
      With(TableWithRecord("Old", 50), LevelMedium, 0, MakeEntry("New", 40));
  EXPECT_EQ(game.championTable, expected);
  EXPECT_EQ(ReadBytes(ChampionsFileName), ExpectedFileBytes(expected));
  EXPECT_EQ(game.recordRank, 0);
  // A second record of the same game: still nothing to merge.
  FinishAndStore(LevelLittle, 7, "Again");
  EXPECT_EQ(ReadBytes(ChampionsFileName), ExpectedFileBytes(game.championTable));
  EXPECT_EQ(game.championTable[LevelLittle][0], MakeEntry("Again", 7));
}

// Both games started on the same file; the other stored first.
TEST_F(TwoGamesTest, TheSecondGameMergesItsRecordIntoTheFirstOnesTable) {
  struct Case {
    const char* what;
    int theirs;    // the other game's time (rank 0 of its table)
    int ours;      // this game's time
    int oursAt;    // where this game's record stands in the merged table
    int theirsAt;  // and where the other's
  };
  const Case cases[] = {
      {"ours better", 60, 40, 0, 2},
      {"theirs better", 30, 40, 1, 0},
      {"a tie ranks below the earlier record", 40, 40, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetGameState();
    const ChampionTable start = TableWithRecord("Old", 50);
    WriteBytes(ChampionsFileName, ExpectedFileBytes(start));
    LoadChampions();
    OtherGame other;
    other.Load();
    other.Store(LevelMedium, c.theirs < 50 ? 0 : 1, "Theirs", c.theirs);

    FinishAndStore(LevelMedium, c.ours, "Ours");
    const auto& level = game.championTable[LevelMedium];
    EXPECT_EQ(level[c.oursAt], MakeEntry("Ours", c.ours));
    EXPECT_EQ(level[c.theirsAt], MakeEntry("Theirs", c.theirs));
    EXPECT_EQ(game.recordRank, c.oursAt);  // the panel marks it where it stands
    EXPECT_EQ(game.bestTime[LevelMedium], EntryTime(level[0]));
    EXPECT_EQ(OnDisk(), game.championTable);
    EXPECT_EQ(ReadBytes(ChampionsFileName), ExpectedFileBytes(game.championTable));
    // The other levels are the file's.
    EXPECT_EQ(game.championTable[LevelLittle], other.table[LevelLittle]);
  }
}

TEST_F(TwoGamesTest, ARecordTheOtherGamesTableNoLongerHoldsRoomForIsNotMarked) {
  LoadChampions();  // no file: the default table
  FinishAndStore(LevelLittle, 500, "Slow");
  // Meanwhile another game filled the level with better times.
  OtherGame other;
  other.Load();
  for (int rank = 0; rank < RanksPerLevel; ++rank) {
    other.Store(LevelLittle, rank, "Fast" + std::to_string(rank), 10 + rank);
  }
  FinishAndStore(LevelLittle, 20, "Mine");  // ranks in this game's table
  // Merged: "Mine" (20) beats none of the other game's 10 to 19.
  const auto& level = game.championTable[LevelLittle];
  EXPECT_EQ(EntryTime(level[9]), 19);
  EXPECT_EQ(game.recordRank, RanksPerLevel);
  for (const ChampionEntry& entry : level) EXPECT_NE(entry, MakeEntry("Mine", 20));
  EXPECT_EQ(game.championTable[LevelMedium], other.table[LevelMedium]);  // nor lands beyond it
  EXPECT_EQ(OnDisk(), game.championTable);
}

TEST_F(TwoGamesTest, AFileBothGamesFoundMissingTakesBothRecords) {
  LoadChampions();
  OtherGame other;
  other.Load();
  other.Store(LevelGreatest, 0, "First", 300);
  FinishAndStore(LevelGreatest, 200, "Second");
  const ChampionTable onDisk = OnDisk();
  const auto& level = onDisk[LevelGreatest];
  EXPECT_EQ(level[0], MakeEntry("Second", 200));
  EXPECT_EQ(level[1], MakeEntry("First", 300));
  EXPECT_EQ(EntryTime(level[2]), 999);
}

// A record whose save failed waits in memory; the next save, after another
// game wrote, places it too, in the order they were stored.
TEST_F(TwoGamesTest, RecordsOfFailedSavesAreMergedLater) {
  LoadChampions();
  std::filesystem::create_directory(ChampionsFileName);  // no file can be written there
  FinishAndStore(LevelMedium, 90, "Unsaved");
  EXPECT_EQ(game.unsavedRecords.size(), 1u);
  std::filesystem::remove(ChampionsFileName);
  OtherGame other;
  other.Load();
  other.Store(LevelMedium, 0, "Theirs", 90);
  FinishAndStore(LevelMedium, 90, "Later");
  const ChampionTable onDisk = OnDisk();
  const auto& level = onDisk[LevelMedium];
  EXPECT_EQ(level[0], MakeEntry("Theirs", 90));
  EXPECT_EQ(level[1], MakeEntry("Unsaved", 90));
  EXPECT_EQ(level[2], MakeEntry("Later", 90));
  EXPECT_EQ(game.recordRank, 2);
  EXPECT_TRUE(game.unsavedRecords.empty());
}

// Nothing another game stored is there to keep: this game's table is written.
TEST_F(TwoGamesTest, ADamagedOrRemovedFileGetsTheTableInMemory) {
  for (const char* change : {"damaged", "removed"}) {
    SCOPED_TRACE(change);
    ResetGameState();
    WriteBytes(ChampionsFileName, ExpectedFileBytes(TableWithRecord("Old", 50)));
    LoadChampions();
    if (std::string(change) == "damaged") {
      WriteBytes(ChampionsFileName, "1 2 3");
    } else {
      std::filesystem::remove(ChampionsFileName);
    }
    FinishAndStore(LevelMedium, 45, "Mine");
    EXPECT_EQ(game.championTable[LevelMedium][0], MakeEntry("Mine", 45));
    EXPECT_EQ(game.championTable[LevelMedium][1], MakeEntry("Old", 50));
    EXPECT_EQ(ReadBytes(ChampionsFileName), ExpectedFileBytes(game.championTable));
  }
}

// fileOps over the system's where another game removes Qo.ini the moment
// each save has put it in place.
int RemovedAfter(int error, const char* to) {
  if (error == 0 && std::filesystem::path(to).filename() == ChampionsFileName) {
    std::filesystem::remove(to);
  }
  return error;
}
int RenameThenRemoved(const char* from, const char* to) {
  return RemovedAfter(systemFileOps.rename(from, to), to);
}
int RenameNoReplaceThenRemoved(const char* from, const char* to) {
  return RemovedAfter(systemFileOps.renameNoReplace(from, to), to);
}
int ExchangeThenRemoved(const char* from, const char* to) {
  return RemovedAfter(systemFileOps.exchange(from, to), to);
}

// A file gone right after the save placed it holds nothing to merge with:
// the record counts as stored, nothing is told, no round is made again.
TEST_F(TwoGamesTest, AFileRemovedRightAfterTheSaveLeavesTheRecordStored) {
  FileOps ops = systemFileOps;
  ops.rename = &RenameThenRemoved;
  ops.renameNoReplace = &RenameNoReplaceThenRemoved;
  ops.exchange = &ExchangeThenRemoved;
  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "over a table" : "no file before");
    ResetGameState();
    if (existed) WriteBytes(ChampionsFileName, ExpectedFileBytes(TableWithRecord("Old", 50)));
    LoadChampions();
    {
      const ScopedFileOps scoped(ops);
      FinishAndStore(LevelMedium, 45, "Mine");
    }
    EXPECT_EQ(game.saveFailure, SaveFailure::NoFailure);
    EXPECT_TRUE(game.unsavedRecords.empty());
    EXPECT_EQ(game.championTable[LevelMedium][0], MakeEntry("Mine", 45));
    EXPECT_EQ(ListDirectory(), std::vector<std::string>{});
  }
}

// Another game's table put in place of this save's the moment it is placed,
// once; empty: none.
std::string replacingOnce;
int ExchangeThenReplaced(const char* from, const char* to) {
  const int error = systemFileOps.exchange(from, to);
  if (error == 0 && !replacingOnce.empty()) {
    WriteBytes(to, std::exchange(replacingOnce, std::string()));
  }
  return error;
}

// A record at any rank, the last too, that another game's table replaced
// right after its save is saved again into that table.
TEST_F(TwoGamesTest, ARecordReplacedRightAfterItsSaveIsSavedAgainAtAnyRank) {
#ifdef _WIN32
  GTEST_SKIP() << "another game's table is put in right after this save's exchange of names; "
                  "Windows has no exchange and places the file another way";
#endif
  ChampionTable full = DefaultChampionTable();
  for (int rank = 0; rank < RanksPerLevel; ++rank) {
    full[LevelMedium][rank] = MakeEntry("Full", 100 + 10 * rank);
  }
  FileOps ops = systemFileOps;
  ops.exchange = &ExchangeThenReplaced;
  for (const int rank : {0, 8, 9}) {
    SCOPED_TRACE(testing::Message() << "rank " << rank);
    ResetGameState();
    WriteBytes(ChampionsFileName, ExpectedFileBytes(full));
    LoadChampions();
    replacingOnce = ExpectedFileBytes(full);
    {
      const ScopedFileOps scoped(ops);
      FinishAndStore(LevelMedium, 100 + 10 * rank - 5, "Mine");
    }
    EXPECT_TRUE(replacingOnce.empty());
    EXPECT_EQ(game.saveFailure, SaveFailure::NoFailure);
    EXPECT_EQ(OnDisk()[LevelMedium][static_cast<std::size_t>(rank)],
              MakeEntry("Mine", 100 + 10 * rank - 5));
  }
  // A table whose last entry ties the record leaves it no room (a tie goes
  // below): nothing more to save, and nothing is told.
  ResetGameState();
  WriteBytes(ChampionsFileName, ExpectedFileBytes(full));
  LoadChampions();
  ChampionTable tied = full;
  tied[LevelMedium][RanksPerLevel - 1] = MakeEntry("Other", 185);
  replacingOnce = ExpectedFileBytes(tied);
  {
    const ScopedFileOps scoped(ops);
    FinishAndStore(LevelMedium, 185, "Mine");
  }
  EXPECT_EQ(game.saveFailure, SaveFailure::NoFailure);
  EXPECT_EQ(OnDisk(), tied);
}

// fileOps over the system's, counting the lock's calls and results.
struct LockLog {
  std::atomic<int> tries{0}, busy{0}, taken{0}, released{0};
};
LockLog lockLog;
int CountedLock(const char* path, FileHandle* lock) {
  ++lockLog.tries;
  const int error = systemFileOps.lockDirectory(path, lock);
  if (error == EBUSY) ++lockLog.busy;
  if (error == 0) ++lockLog.taken;
  return error;
}
int CountedUnlock(FileHandle lock) {
  ++lockLog.released;
  return systemFileOps.unlockDirectory(lock);
}
FileOps CountingLockOps() {
  FileOps ops = systemFileOps;
  ops.lockDirectory = &CountedLock;
  ops.unlockDirectory = &CountedUnlock;
  return ops;
}

// Another game holding the folder's lock, on a thread of its own (a lock is
// a process's on some systems, a thread's on others) until released.
class LockHolder {
 public:
  LockHolder() {
    thread_ = std::thread([this] {
      FileHandle lock = NoFileHandle;
      const int error = systemFileOps.lockDirectory(".", &lock);
      {
        std::lock_guard<std::mutex> guard(mutex_);
        held_ = error == 0;
        started_ = true;
      }
      changed_.notify_all();
      std::unique_lock<std::mutex> wait(mutex_);
      changed_.wait(wait, [this] { return release_; });
      if (held_) systemFileOps.unlockDirectory(lock);
    });
    std::unique_lock<std::mutex> wait(mutex_);
    changed_.wait(wait, [this] { return started_; });
  }
  ~LockHolder() {
    Release();
    thread_.join();
  }
  bool held() {
    std::lock_guard<std::mutex> guard(mutex_);
    return held_;
  }
  void Release() {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      release_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false, held_ = false, release_ = false;
  std::thread thread_;
};

class FolderLockTest : public ChampionsDirTest {
 protected:
  void SetUp() override {
    ChampionsDirTest::SetUp();
    lockLog.tries = lockLog.busy = lockLog.taken = lockLog.released = 0;
  }
};

TEST_F(FolderLockTest, ASaveTakesTheLockAndGivesItBack) {
  const FileOps ops = CountingLockOps();
  const ScopedFileOps scoped(ops);
  game.championTable = TableWithRecord("New", 40);
  EXPECT_TRUE(WriteChampionsFile(ChampionsFileName, game.championTable, fileKeyTable));
  EXPECT_EQ(lockLog.taken, 1);
  EXPECT_EQ(lockLog.released, 1);
  // Free again for the next one.
  LockHolder next;
  EXPECT_TRUE(next.held());
}

TEST_F(FolderLockTest, ALockHeldByAnotherMakesTheSaveWaitAMomentThenSaveAlone) {
  LockHolder other;
  ASSERT_TRUE(other.held());
  const FileOps ops = CountingLockOps();
  const ScopedFileOps scoped(ops);
  WriteBytes(ChampionsFileName, ExpectedFileBytes(TableWithRecord("Old", 50)));
  const ChampionTable table = TableWithRecord("New", 40);
  EXPECT_TRUE(WriteChampionsFile(ChampionsFileName, table, fileKeyTable));
  EXPECT_EQ(ReadBytes(ChampionsFileName), ExpectedFileBytes(table));
  EXPECT_GT(lockLog.busy, 1);  // tried again while waiting
  EXPECT_EQ(lockLog.taken, 0);
  EXPECT_EQ(lockLog.released, 0);
}

// Runs `write` while another holds the folder's lock and lets it go 20 ms
// later: the write waits for it, takes it once and gives it back.
template <typename Write>
void WaitsForALockReleasedSoon(Write write) {
  LockHolder other;
  ASSERT_TRUE(other.held());
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    other.Release();
  });
  const FileOps ops = CountingLockOps();
  const ScopedFileOps scoped(ops);
  write();
  releaser.join();
  EXPECT_GT(lockLog.busy, 0);
  EXPECT_EQ(lockLog.taken, 1);
  EXPECT_EQ(lockLog.released, 1);
}

TEST_F(FolderLockTest, ALockReleasedSoonIsWaitedFor) {
  WaitsForALockReleasedSoon([] {
    EXPECT_TRUE(WriteChampionsFile(ChampionsFileName, TableWithRecord("New", 40), fileKeyTable));
  });
}

// The history's line waits for the folder's lock as a save does.
TEST_F(FolderLockTest, AHistoryLineWaitsForALockReleasedSoon) {
  WaitsForALockReleasedSoon([] { EXPECT_EQ(AppendHistoryLine(HistoryFileName, "a line\n"), 0); });
  EXPECT_EQ(ReadBytes(HistoryFileName), "a line\n");
}

// After a round without the lock, the rounds that follow do not wait for it
// again: the save runs on the game's one thread. Here another game's table
// takes the place of this save's the moment it is placed, once, so the save
// makes a second round, with the lock still held by another.
std::atomic<int> busyAtPlacing{-1};
int ExchangeThenReplacedOnce(const char* from, const char* to) {
  const int error = systemFileOps.exchange(from, to);
  if (error == 0 && busyAtPlacing < 0) {
    busyAtPlacing = lockLog.busy.load();
    WriteBytes(to, ExpectedFileBytes(TableWithRecord("Other", 30)));
  }
  return error;
}
TEST_F(FolderLockTest, ARoundAfterOneWithoutTheLockDoesNotWaitForIt) {
#ifdef _WIN32
  GTEST_SKIP() << "another game's table is put in right after this save's exchange of names; "
                  "Windows has no exchange and places the file another way";
#endif
  LockHolder other;
  ASSERT_TRUE(other.held());
  FileOps ops = CountingLockOps();
  ops.exchange = &ExchangeThenReplacedOnce;
  WriteBytes(ChampionsFileName, ExpectedFileBytes(TableWithRecord("Old", 50)));
  LoadChampions();
  {
    const ScopedFileOps scoped(ops);
    FinishAndStore(LevelMedium, 45, "Mine");
  }
  EXPECT_EQ(game.saveFailure, SaveFailure::NoFailure);
  ASSERT_GE(busyAtPlacing, 1);  // the first round waited
  EXPECT_LE(lockLog.busy - busyAtPlacing, 1);
  const ChampionTable onDisk = OnDisk();
  EXPECT_EQ(onDisk[LevelMedium][0], MakeEntry("Other", 30));
  EXPECT_EQ(onDisk[LevelMedium][1], MakeEntry("Mine", 45));
}

using LeftoversTest = ChampionsDirTest;

TEST_F(LeftoversTest, ASaveRemovesWhatDeadSavesLeftAndNothingElse) {
  const std::vector<std::string> leftovers = {"Qo.ini.0123456789ab.tmp", "Qo.ini.fedcba987654.tmp"};
  const std::vector<std::string> others = {
      "Qo.ini.ABCDEF012345.tmp",      // not a name a save gives
      "Qo.ini.0123456789a.tmp",       // one digit short
      "Qo.ini.0123456789abc.tmp",     // one too many
      "Qo.ini.0123456789ab.tmp.bak",  // more after it
      "Qo.ini.keep.tmp",
      "Other.ini.0123456789ab.tmp",  // another file's
      "Qo.ino.0123456789ab.tmp",     // another file's, as long
      "Qo.ini-0123456789ab.tmp",     // no dot after the name
      "Qo.ini.g123456789ab.tmp",     // not hex at the first digit
      "Qo.ini.0123456789a:.tmp",     // nor at the last
      "Qo.ini.bak",
  };
  for (const std::string& name : leftovers) WriteBytes(name, "half a table");
  for (const std::string& name : others) WriteBytes(name, "someone's");
  // A save still writing its temporary file, in this process.
  FileHandle writing = NoFileHandle;
  ASSERT_EQ(systemFileOps.createExclusive("Qo.ini.00000000beef.tmp", &writing), 0);

  EXPECT_TRUE(WriteChampionsFile(ChampionsFileName, TableWithRecord("New", 40), fileKeyTable));
  std::vector<std::string> expected = others;
  expected.push_back("Qo.ini");
  expected.push_back("Qo.ini.00000000beef.tmp");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListDirectory(), expected);
  for (const std::string& name : others) EXPECT_EQ(ReadBytes(name), "someone's") << name;

  // Once that save is gone, its file goes with the next save.
  EXPECT_EQ(systemFileOps.close(writing), 0);
  EXPECT_TRUE(WriteChampionsFile(ChampionsFileName, TableWithRecord("New", 41), fileKeyTable));
  expected.erase(std::find(expected.begin(), expected.end(), "Qo.ini.00000000beef.tmp"));
  EXPECT_EQ(ListDirectory(), expected);
}

// A save that swapped its file in and died before it read the table the
// swap gave back: the next save removes that leftover and keeps its
// records, which another game had stored and been told so.
TEST_F(LeftoversTest, ARecordInADeadSavesLeftoverIsKept) {
  const ChampionTable dead = With(TableWithRecord("Old", 50), LevelMedium, 0, MakeEntry("Dee", 20));
  WriteBytes(ChampionsFileName, ExpectedFileBytes(TableWithRecord("Old", 50)));
  WriteBytes("Qo.ini.0123456789ab.tmp", ExpectedFileBytes(dead));
  LoadChampions();
  FinishAndStore(LevelMedium, 40, "Ann");
  EXPECT_EQ(game.saveFailure, SaveFailure::NoFailure);
  EXPECT_EQ(OnDisk(), With(dead, LevelMedium, 1, MakeEntry("Ann", 40)));
  EXPECT_EQ(game.championTable, OnDisk());
  EXPECT_EQ(ListDirectory(), std::vector<std::string>{ChampionsFileName});
}

// Equal records apart in a leftover, another player's of the same time
// between them: each is kept, the one between too.
TEST_F(LeftoversTest, EqualRecordsOfADeadSavesLeftoverAreKeptWithTheOneBetween) {
  const ChampionTable dead =
      With(With(With(TableWithRecord("Old", 50), LevelMedium, 0, MakeEntry("Ann", 30)), LevelMedium,
                1, MakeEntry("Bob", 30)),
           LevelMedium, 2, MakeEntry("Ann", 30));
  WriteBytes(ChampionsFileName, ExpectedFileBytes(TableWithRecord("Old", 50)));
  WriteBytes("Qo.ini.0123456789ab.tmp", ExpectedFileBytes(dead));
  LoadChampions();
  FinishAndStore(LevelMedium, 40, "Cy");
  EXPECT_EQ(game.saveFailure, SaveFailure::NoFailure);
  const ChampionTable disk = OnDisk();
  const auto& level = disk[LevelMedium];
  EXPECT_EQ(std::count(level.begin(), level.end(), MakeEntry("Ann", 30)), 2);
  EXPECT_EQ(std::count(level.begin(), level.end(), MakeEntry("Bob", 30)), 1);
  EXPECT_EQ(std::count(level.begin(), level.end(), MakeEntry("Cy", 40)), 1);
}

// The record a dead save's leftover holds is kept at any level and rank,
// the last of the last level too, whatever level this game's record is on.
TEST_F(LeftoversTest, ARecordAtAnyPlaceOfADeadSavesLeftoverIsKept) {
  // Full levels, each with times of its own.
  ChampionTable full = DefaultChampionTable();
  for (int level = 0; level < LevelCount; ++level) {
    for (int rank = 0; rank < RanksPerLevel; ++rank) {
      full[level][rank] = MakeEntry("Full", 100 + 10 * rank + level);
    }
  }
  struct Case {
    Level level;
    int rank;
    Level ours;
  };
  const Case cases[] = {{LevelLittle, 0, LevelMedium},
                        {LevelLittle, 9, LevelMedium},
                        {LevelGreatest, 9, LevelLittle},
                        {LevelGreatest, 0, LevelGreatest},
                        {LevelMedium, 9, LevelMedium}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << ", rank " << c.rank);
    for (const std::string& name : ListDirectory()) std::filesystem::remove(name);
    ResetGameState();
    const ChampionEntry dee = MakeEntry("Dee", 100 + 10 * c.rank - 5);
    // Dee beats the entry at the rank, which moves down; the last goes.
    ChampionTable dead = full;
    auto& entries = dead[static_cast<std::size_t>(c.level)];
    std::copy_backward(entries.begin() + c.rank, entries.end() - 1, entries.end());
    entries[static_cast<std::size_t>(c.rank)] = dee;
    WriteBytes(ChampionsFileName, ExpectedFileBytes(full));
    WriteBytes("Qo.ini.0123456789ab.tmp", ExpectedFileBytes(dead));
    LoadChampions();
    FinishAndStore(c.ours, 30, "Ann");
    EXPECT_EQ(game.saveFailure, SaveFailure::NoFailure);
    const ChampionTable expected = With(dead, c.ours, 0, MakeEntry("Ann", 30));
    EXPECT_EQ(OnDisk(), expected);
    EXPECT_EQ(game.championTable, expected);
    EXPECT_EQ(ListDirectory(), std::vector<std::string>{ChampionsFileName});
  }
}

}  // namespace
}  // namespace qo::test
