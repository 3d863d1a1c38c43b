// Ranking a finished game and storing the record.
#include "champions/records.h"

#include <string>

#include "champions/champions_file.h"
#include "champions_test_support.h"
#include "game/state.h"

namespace qo::test {
namespace {

using RecordsTest = ChampionsDirTest;

// Level `level` of the default table with the times 100, 100, 120 on top.
ChampionTable TableOf100And100And120(int level) {
  ChampionTable table = SampleTable();
  // The fill clears the sample's entries on this level, so ranks 3 to 9 hold the default time of
  // 999. That is why 998 ranks at 3 and 999 nowhere.
  table[level].fill(DefaultChampionEntry());
  table[level][0] = MakeEntry("Ann", 100);
  table[level][1] = MakeEntry("Bob", 100);
  table[level][2] = MakeEntry("Cy", 120);
  return table;
}

// Ten distinct entries on every level, times 10, 20, ... 100.
ChampionTable FullTable() {
  ChampionTable table;
  for (int level = 0; level < LevelCount; ++level) {
    for (int rank = 0; rank < RanksPerLevel; ++rank) {
      // The name carries level and rank ("P23" is level 2, rank 3), so an entry moved to a wrong
      // place fails a comparison of whole tables.
      table[level][rank] =
          MakeEntry("P" + std::to_string(level) + std::to_string(rank), 10 * (rank + 1));
    }
  }
  return table;
}

// A time takes the first rank whose entry it is strictly below. 100 passes both entries of 100 and
// lands at 2, before the 120; 120 passes its equal too and gets 3.
TEST_F(RecordsTest, PlacesATimeBelowTheEntriesItDoesNotBeat) {
  struct Case {
    std::int32_t seconds;
    int rank;  // 10: none
  };
  const Case cases[] = {{100, 2}, {99, 0},  {0, 0},    {101, 2},   {119, 2},
                        {120, 3}, {998, 3}, {999, 10}, {1000, 10}, {5000, 10}};
  for (Level level : {LevelLittle, LevelMedium, LevelGreatest}) {
    for (const Case& c : cases) {
      ResetGameState();
      game.currentLevel = level;
      game.championTable = TableOf100And100And120(level);
      game.phase = PhasePlaying;
      // Three different values, so a best time written for the wrong level shows up below.
      game.bestTime = {500, 600, 700};
      game.elapsedSeconds = c.seconds;
      const ChampionTable before = game.championTable;
      PlaceRecord();
      SCOPED_TRACE(testing::Message() << "level " << level << ", " << c.seconds << " s");
      EXPECT_EQ(game.recordRank, c.rank);
      EXPECT_EQ(game.phase, c.rank < 10 ? PhaseNameEntry : PhasePlaying);
      std::array<std::int32_t, LevelCount> best = {500, 600, 700};
      // Only rank 0 changes the best time: 101 is below 500 as well, but ranks at 2 and leaves it
      // alone.
      if (c.rank == 0) best[level] = c.seconds;
      EXPECT_EQ(game.bestTime, best);
      EXPECT_EQ(game.championTable, before);  // only StoreRecord changes it
    }
  }
}

// A full level whose ten times all beat this one: no rank, even where the
// next level is still empty.
TEST_F(RecordsTest, ATimeSlowerThanAFullLevelRanksNowhere) {
  // The last level is left out because no level follows it.
  for (Level level : {LevelLittle, LevelMedium}) {
    SCOPED_TRACE(level);
    ResetGameState();
    game.championTable = DefaultChampionTable();
    game.championTable[level] = FullTable()[level];
    game.currentLevel = level;
    game.phase = PhasePlaying;
    // 105 is slower than this level's last time, 100, but would beat the 999 that starts the next
    // level. A search running on past rank 9 would therefore find a place there.
    game.elapsedSeconds = 105;
    PlaceRecord();
    EXPECT_EQ(game.recordRank, RanksPerLevel);
    EXPECT_EQ(game.phase, PhasePlaying);
  }
}

TEST_F(RecordsTest, WithTheDefaultTableEveryTimeBelow999RanksFirst) {
  for (std::int32_t seconds = 0; seconds <= 999; ++seconds) {
    ResetGameState();
    game.championTable = DefaultChampionTable();
    // No level is set: the reset leaves LevelMedium current, which the best time checked below
    // relies on.
    game.phase = PhasePlaying;
    game.elapsedSeconds = seconds;
    PlaceRecord();
    EXPECT_EQ(game.recordRank, seconds < 999 ? 0 : 10) << seconds;
    EXPECT_EQ(game.bestTime[LevelMedium], seconds) << seconds;  // 999 stays 999
  }
}

TEST_F(RecordsTest, APreviousRankIsForgottenWhenTheNextTimeDoesNotRank) {
  game.championTable = DefaultChampionTable();
  // A rank left over from an earlier game would let StoreRecord overwrite a place this time never
  // earned, so PlaceRecord has to replace it even when nothing ranks.
  game.recordRank = 4;
  game.elapsedSeconds = 999;
  PlaceRecord();
  EXPECT_EQ(game.recordRank, 10);
}

// Sets by hand what StoreRecord works from, without PlaceRecord, so a test can choose any rank,
// even one the time would not earn.
void Store(Level level, int rank, std::int32_t seconds, const std::string& name) {
  game.currentLevel = level;
  game.recordRank = rank;
  game.elapsedSeconds = seconds;
  // Without the zeros a short name would keep the tail of a longer one stored before it.
  game.pendingName.fill(0);
  // The loop has no bound of its own: a name may have at most NameLength characters.
  for (std::size_t i = 0; i < name.size(); ++i) game.pendingName[i] = name[i];
  game.pendingNameLength = static_cast<std::int32_t>(name.size());
  StoreRecord();
}

// Without a rank reserved (none, or one off either end of the level)
// nothing is stored: the table, the records to save and the file stay.
TEST_F(RecordsTest, StoringWithoutARankChangesNothing) {
  for (const int rank : {-1, RanksPerLevel}) {
    SCOPED_TRACE(rank);
    game.championTable = FullTable();
    game.unsavedRecords.clear();
    // 5 seconds would beat every entry of the full table, so only the rank can keep it out.
    Store(LevelLittle, rank, 5, "None");
    EXPECT_EQ(game.championTable, FullTable());
    EXPECT_TRUE(game.unsavedRecords.empty());
    EXPECT_FALSE(std::filesystem::exists(ChampionsFileName));
  }
}

// Storing at rank 0, in the middle and at rank 9 of a full level: the
// entries above stay, those below move down one, the former rank 9 is gone,
// the other levels stay alike.
TEST_F(RecordsTest, StoringMovesOnlyTheEntriesBelowTheRank) {
  struct Case {
    Level level;
    int rank;
    std::int32_t seconds;
    const char* name;
    std::int32_t times[RanksPerLevel];  // of the level afterwards
  };
  const Case cases[] = {
      {LevelGreatest, 0, 5, "Zoe", {5, 10, 20, 30, 40, 50, 60, 70, 80, 90}},
      {LevelMedium, 4, 45, "Mid", {10, 20, 30, 40, 45, 50, 60, 70, 80, 90}},
      {LevelLittle, 9, 95, "Last", {10, 20, 30, 40, 50, 60, 70, 80, 90, 95}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rank " << c.rank);
    game.championTable = FullTable();
    Store(c.level, c.rank, c.seconds, c.name);
    // The source stays apart from the expected table, which is overwritten while the loop still
    // reads the old entries.
    const ChampionTable full = FullTable();
    ChampionTable expected = full;
    for (int rank = 0; rank < RanksPerLevel; ++rank) {
      // With c.rank 4, rank 5 takes the old rank 4 (50) and rank 9 the old rank 8 (90), so the old
      // 100 drops out. At c.rank itself the index is unused, which matters for rank 0, where it is
      // -1.
      const int from = rank < c.rank ? rank : rank - 1;
      expected[c.level][rank] = rank == c.rank ? MakeEntry(c.name, c.seconds) : full[c.level][from];
      EXPECT_EQ(EntryTime(game.championTable[c.level][rank]), c.times[rank]) << rank;
    }
    EXPECT_EQ(game.championTable, expected);
  }
}

TEST_F(RecordsTest, TheTimeIsStoredAsThreeDigitCodes) {
  struct Case {
    std::int32_t seconds;
    // Character codes with leading zeros kept: 48 is '0', so 7 seconds is "007", or 48, 48, 55.
    std::int32_t d0, d1, d2;
  };
  for (const Case& c : {Case{7, 48, 48, 55}, Case{0, 48, 48, 48}, Case{40, 48, 52, 48},
                        Case{120, 49, 50, 48}, Case{998, 57, 57, 56}}) {
    game.championTable = DefaultChampionTable();
    Store(LevelMedium, 0, c.seconds, "T");
    const ChampionEntry& entry = game.championTable[1][0];
    EXPECT_EQ(entry.timeDigit(0), c.d0) << c.seconds;
    EXPECT_EQ(entry.timeDigit(1), c.d1) << c.seconds;
    EXPECT_EQ(entry.timeDigit(2), c.d2) << c.seconds;
    EXPECT_EQ(EntryTime(entry), c.seconds);
  }
}

TEST_F(RecordsTest, AllElevenNameCodesAreCopiedAndTheNameStays) {
  game.championTable = DefaultChampionTable();
  // This name fills all the codes, leaving no zero to end it.
  Store(LevelMedium, 0, 33, "Elevenchars");
  EXPECT_EQ(game.championTable[1][0], MakeEntry("Elevenchars", 33));
  // A shorter name over it: the codes after it are zeros, from pendingName.
  Store(LevelMedium, 0, 30, "Al");
  EXPECT_EQ(game.championTable[1][0], MakeEntry("Al", 30));
  const std::array<std::int32_t, NameLength> al = {'A', 'l', 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Storing reads the pending name but does not clear it.
  EXPECT_EQ(game.pendingName, al);
  EXPECT_EQ(game.pendingNameLength, 2);
  EXPECT_EQ(game.recordRank, 0);
  // Codes above 127 are taken as they are.
  game.pendingName = {192, 255, 233, 0, 0, 0, 0, 0, 0, 0, 0};
  game.recordRank = 1;
  // Called directly, since Store would refill pendingName. Level and time are still those of the
  // last Store.
  StoreRecord();
  EXPECT_EQ(game.championTable[1][1].name(0), 192);
  EXPECT_EQ(game.championTable[1][1].name(1), 255);
  EXPECT_EQ(game.championTable[1][1].name(3), 0);
}

TEST_F(RecordsTest, StoringWritesTheWholeTableToTheFile) {
  game.championTable = FullTable();
  Store(LevelLittle, 3, 31, "Disk");
  EXPECT_EQ(ReadBytes(ChampionsFileName), ExpectedFileBytes(game.championTable));
  const ChampionTable stored = game.championTable;
  // Memory is reset first, so the table can only match again if it came from the file.
  game.championTable = DefaultChampionTable();
  LoadChampions();
  EXPECT_EQ(game.championTable, stored);
}

TEST_F(RecordsTest, PlaceThenStoreKeepsTheLevelInOrder) {
  game.championTable = TableOf100And100And120(LevelMedium);
  for (std::int32_t seconds : {100, 99, 998, 120, 5, 100}) {
    // The PlaceRecord of the pass before left the phase at name entry.
    game.phase = PhasePlaying;
    game.elapsedSeconds = seconds;
    PlaceRecord();
    // With rank 10 the Store below would change nothing, and the order checked at the end would
    // fail for a less obvious reason.
    ASSERT_LT(game.recordRank, 10) << seconds;
    Store(LevelMedium, game.recordRank, seconds, "N" + std::to_string(seconds));
  }
  const auto& level = game.championTable[1];
  // The level starts with seven default entries and each of the six stores pushes one out, so a
  // single 999 is left.
  const std::int32_t times[] = {5, 99, 100, 100, 100, 100, 120, 120, 998, 999};
  for (int rank = 0; rank < RanksPerLevel; ++rank) {
    EXPECT_EQ(EntryTime(level[rank]), times[rank]) << rank;
  }
  // Equal times: the earlier record keeps the better place.
  EXPECT_EQ(level[2], MakeEntry("Ann", 100));
  EXPECT_EQ(level[3], MakeEntry("Bob", 100));
  EXPECT_EQ(level[4], MakeEntry("N100", 100));
}

}  // namespace
}  // namespace qo::test
