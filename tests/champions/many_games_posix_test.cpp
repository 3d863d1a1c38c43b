// Fifty games in one folder, each a real process, store their records at
// the same moment: every game loads the table, finishes with a time that
// ranks, waits at a barrier that opens for all of them at once, and stores
// its record as a confirmed name does. Afterwards each level of the file
// holds exactly the ten best of the old table and all fifty records, and
// every game that said its record was stored is right.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "champions/champions_file.h"
#include "champions/records.h"
#include "champions_test_support.h"
#include "game/state.h"

namespace qo::test {
namespace {

constexpr int Games = 50;

struct Record {
  Level level;
  std::string name;
  int seconds;
};

// Ten fast records and twenty slow ones in the medium level, whose old
// table they all beat, and ten in each of the other two levels, which start
// empty: the medium level keeps the ten fast ones, the others keep all.
std::vector<Record> RecordsOfRound(int round) {
  std::vector<Record> records;
  for (int g = 0; g < Games; ++g) {
    const std::string name = "G" + std::to_string(round) + "-" + std::to_string(g);
    if (g < 10) {
      records.push_back({LevelMedium, name, 20 + g});
    } else if (g < 30) {
      records.push_back({LevelMedium, name, 100 + g});
    } else {
      records.push_back({g < 40 ? LevelLittle : LevelGreatest, name, 60 + g});
    }
  }
  return records;
}

ChampionTable OldTable() {
  ChampionTable table = DefaultChampionTable();
  for (int r = 0; r < RanksPerLevel; ++r) table[LevelMedium][r] = MakeEntry("Old", 400 + r);
  return table;
}

// The game of `record`: start-up's load, the finished game ranked, then at
// the barrier's opening the name confirmed. Exits with the save's outcome.
[[noreturn]] void PlayAndStore(const Record& record, int ready, int gate) {
  ResetGameState();
  LoadChampions();
  game.currentLevel = record.level;
  game.elapsedSeconds = record.seconds;
  for (std::size_t i = 0; i < record.name.size(); ++i) game.pendingName[i] = record.name[i];
  game.pendingNameLength = static_cast<std::int32_t>(record.name.size());
  PlaceRecord();
  if (game.recordRank >= RanksPerLevel) _exit(100);
  const char byte = 'r';
  if (write(ready, &byte, 1) != 1) _exit(101);
  char ignored = 0;
  // Returns for every game at once when the test closes the gate's end.
  if (read(gate, &ignored, 1) != 0) _exit(102);
  StoreRecord();
  _exit(static_cast<int>(game.saveFailure));
}

struct Figures {
  int records = 0, toldNotStored = 0, kept = 0, lost = 0;
};

// `rounds` rounds of the fifty games in the working folder, its lock held
// all the while by another process (which never saves) if `lockHeld`.
Figures PlayRounds(int rounds, bool lockHeld) {
  Figures f;
  for (int round = 0; round < rounds; ++round) {
    for (const std::string& name : ListDirectory()) std::filesystem::remove(name);
    WriteBytes(ChampionsFileName, ExpectedFileBytes(OldTable()));
    const std::vector<Record> all = RecordsOfRound(round);
    int ready[2], gate[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(gate), 0);
    const int holder = lockHeld ? open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (lockHeld) {
      EXPECT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    }
    std::vector<pid_t> games;
    for (const Record& record : all) {
      const pid_t child = fork();
      if (child == 0) {
        close(ready[0]);
        close(gate[1]);
        alarm(120);
        PlayAndStore(record, ready[1], gate[0]);
      }
      EXPECT_GT(child, 0);
      games.push_back(child);
    }
    close(ready[1]);
    close(gate[0]);
    int loaded = 0;
    char byte = 0;
    while (loaded < Games && read(ready[0], &byte, 1) == 1) ++loaded;
    EXPECT_EQ(loaded, Games) << "not every game got to its name";
    close(gate[1]);  // the barrier opens
    std::vector<int> outcome;
    for (const pid_t child : games) {
      int status = 0;
      waitpid(child, &status, 0);
      outcome.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 200);
    }
    close(ready[0]);
    if (lockHeld) close(holder);

    ChampionTable onDisk{};
    EXPECT_TRUE(ReadChampionsFile(ChampionsFileName, fileKeyTable, &onDisk)) << "round " << round;
    // What each level must hold: its old entries and the records, the ten
    // best by time (no two times are equal).
    const ChampionTable old = OldTable();
    for (int level = 0; level < LevelCount; ++level) {
      std::vector<ChampionEntry> expected(old[level].begin(), old[level].end());
      for (const Record& record : all) {
        if (record.level == level) expected.push_back(MakeEntry(record.name, record.seconds));
      }
      std::stable_sort(expected.begin(), expected.end(),
                       [](const auto& a, const auto& b) { return EntryTime(a) < EntryTime(b); });
      expected.resize(RanksPerLevel);
      for (int r = 0; r < RanksPerLevel; ++r) {
        if (onDisk[level][r] != expected[r]) {
          ++f.lost;
          ADD_FAILURE() << "round " << round << ", level " << level << ", rank " << r
                        << ": not the record of " << EntryTime(expected[r]) << " s";
        } else if (EntryTime(expected[r]) < 400) {
          ++f.kept;
        }
      }
    }
    for (std::size_t g = 0; g < all.size(); ++g) {
      ++f.records;
      if (outcome[g] == static_cast<int>(SaveFailure::TooManySaves)) {
        ++f.toldNotStored;
      } else {
        EXPECT_EQ(outcome[g], 0) << "round " << round << ", " << all[g].name;
      }
    }
    EXPECT_EQ(ListDirectory(), std::vector<std::string>{ChampionsFileName});
  }
  return f;
}

class ManyGamesTest : public ChampionsDirTest {};

TEST_F(ManyGamesTest, FiftyGamesSavingAtOnceLoseNoRankingRecord) {
  constexpr int Rounds = 20;
  const Figures f = PlayRounds(Rounds, false);
  std::printf(
      "[ figures  ] %d rounds of %d games saving at once: %d records, %d ranking records kept "
      "of %d, %d lost, %d games told theirs was not stored\n",
      Rounds, Games, f.records, f.kept, Rounds * 3 * RanksPerLevel, f.lost, f.toldNotStored);
  EXPECT_EQ(f.kept, Rounds * 3 * RanksPerLevel);
  EXPECT_EQ(f.toldNotStored, 0);
}

// Another process holds the folder's lock and never lets go: every game
// saves without it, at the same moment, and still none loses a record.
TEST_F(ManyGamesTest, FiftyGamesSavingAtOnceWithoutTheLockLoseNoRankingRecord) {
  constexpr int Rounds = 5;
  const Figures f = PlayRounds(Rounds, true);
  std::printf(
      "[ figures  ] %d rounds of %d games saving at once, the lock held by another process: %d "
      "records, %d ranking records kept of %d, %d lost, %d games told theirs was not stored\n",
      Rounds, Games, f.records, f.kept, Rounds * 3 * RanksPerLevel, f.lost, f.toldNotStored);
  EXPECT_EQ(f.kept, Rounds * 3 * RanksPerLevel);
}

// One save without the lock and one with it, met at the swap that puts the
// first one's file in place: the one with the lock removes what dead saves
// left, and must neither take the new file from under the first one before
// its swap nor lose the table that the swap gave back before it is read.
enum class Meeting { BeforeTheSwap, AfterTheSwap };

// The game of `name` with a time of `seconds` in the medium level, loaded
// and stored in a process of its own; returns its save's outcome.
int StoreInOtherGame(const std::string& name, int seconds) {
  const pid_t child = fork();
  if (child == 0) {
    alarm(60);
    fileOps = &systemFileOps;
    ResetGameState();
    LoadChampions();
    game.currentLevel = LevelMedium;
    game.elapsedSeconds = seconds;
    for (std::size_t i = 0; i < name.size(); ++i) game.pendingName[i] = name[i];
    game.pendingNameLength = static_cast<std::int32_t>(name.size());
    PlaceRecord();
    if (game.recordRank >= RanksPerLevel) _exit(100);
    StoreRecord();
    _exit(static_cast<int>(game.saveFailure));
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return 201;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

// An entry as "name seconds".
std::string Shown(const ChampionEntry& entry) {
  std::string shown;
  for (int i = 0; i < NameLength && entry.name(i) != 0; ++i) {
    shown.push_back(static_cast<char>(entry.name(i)));
  }
  return shown + " " + std::to_string(EntryTime(entry));
}

// This game's record of `seconds` in the medium level, named and stored.
void StoreHere(const std::string& name, int seconds) {
  game.currentLevel = LevelMedium;
  game.elapsedSeconds = seconds;
  for (std::size_t i = 0; i < name.size(); ++i) game.pendingName[i] = name[i];
  game.pendingNameLength = static_cast<std::int32_t>(name.size());
  PlaceRecord();
  StoreRecord();
}

struct MeetingPlan {
  Meeting meeting = Meeting::BeforeTheSwap;
  int holder = -1;  // the folder's lock, held by the test until the meeting
  bool met = false;
  int bob = -1, cy = -1;  // the other games' outcomes
};
MeetingPlan plan;

// At this game's first swap: Bob's game saves without the lock as well (the
// test holds it), then the lock is let go and Cy's game saves with it, just
// before or just after the swap.
int ExchangeMeetingOthers(const char* from, const char* to) {
  if (plan.met) return systemFileOps.exchange(from, to);
  plan.met = true;
  plan.bob = StoreInOtherGame("Bob", 30);
  int error = 0;
  if (plan.meeting == Meeting::AfterTheSwap) error = systemFileOps.exchange(from, to);
  close(plan.holder);
  plan.cy = StoreInOtherGame("Cy", 35);
  if (plan.meeting == Meeting::BeforeTheSwap) error = systemFileOps.exchange(from, to);
  return error;
}

TEST_F(ManyGamesTest, ASaveWithTheLockKeepsWhatASaveWithoutItIsPlacing) {
  for (const Meeting meeting : {Meeting::BeforeTheSwap, Meeting::AfterTheSwap}) {
    const char* when = meeting == Meeting::BeforeTheSwap ? "before the swap" : "after the swap";
    for (const std::string& name : ListDirectory()) std::filesystem::remove(name);
    WriteBytes(ChampionsFileName, ExpectedFileBytes(OldTable()));
    ResetGameState();
    LoadChampions();
    plan = MeetingPlan{meeting, open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    ASSERT_EQ(flock(plan.holder, LOCK_EX | LOCK_NB), 0);
    FileOps ops = systemFileOps;
    ops.exchange = &ExchangeMeetingOthers;
    {
      const ScopedFileOps scoped(ops);
      StoreHere("Ann", 40);
    }
    ASSERT_TRUE(plan.met) << when;
    EXPECT_EQ(game.saveFailure, SaveFailure::NoFailure) << when;
    EXPECT_EQ(plan.bob, 0) << when;
    EXPECT_EQ(plan.cy, 0) << when;
    ChampionTable onDisk{};
    ASSERT_TRUE(ReadChampionsFile(ChampionsFileName, fileKeyTable, &onDisk)) << when;
    std::vector<std::string> top;
    for (int r = 0; r < 4; ++r) top.push_back(Shown(onDisk[LevelMedium][r]));
    EXPECT_EQ(top, (std::vector<std::string>{"Bob 30", "Cy 35", "Ann 40", "Old 400"})) << when;
    EXPECT_EQ(ListDirectory(), std::vector<std::string>{ChampionsFileName}) << when;
  }
}

// Xen's game, without the lock, has its new file ready under a temporary
// name; while this game, with the lock, looks at that leftover, Bob's game
// puts its table in place and Xen's swaps its file for it. What this game
// removes must be what it read: not Bob's table, which Xen's game was
// given back and has not read.
struct SwapPlan {
  FileHandle xen = NoFileHandle;
  bool met = false;
};
SwapPlan swapPlan;
const char* const xenTemporary = "Qo.ini.00000000beef.tmp";

ChampionTable OldTableWith(const std::string& name, int seconds) {
  ChampionTable table = OldTable();
  auto& medium = table[LevelMedium];
  for (int r = RanksPerLevel - 1; r > 0; --r) medium[r] = medium[r - 1];
  medium[0] = MakeEntry(name, seconds);
  return table;
}

int RemoveAbandonedMeetingSwap(const char* path) {
  if (!swapPlan.met) {
    swapPlan.met = true;
    WriteBytes("bob.new", ExpectedFileBytes(OldTableWith("Bob", 30)));
    std::filesystem::rename("bob.new", ChampionsFileName);
    // Xen's swap, then its handle closed (whether the swap was made or its
    // file had gone from under its name).
    static_cast<void>(systemFileOps.exchange(xenTemporary, ChampionsFileName));
    EXPECT_EQ(systemFileOps.close(swapPlan.xen), 0);
  }
  return systemFileOps.removeAbandoned(path);
}

TEST_F(ManyGamesTest, ALeftoverIsRemovedOnlyAsItWasRead) {
  WriteBytes(ChampionsFileName, ExpectedFileBytes(OldTable()));
  LoadChampions();
  swapPlan = SwapPlan{};
  ASSERT_EQ(systemFileOps.createExclusive(xenTemporary, &swapPlan.xen), 0);
  const std::string xen = ExpectedFileBytes(OldTableWith("Xen", 35));
  std::size_t written = 0;
  ASSERT_EQ(systemFileOps.write(swapPlan.xen, xen.data(), xen.size(), &written), 0);
  ASSERT_EQ(written, xen.size());
  FileOps ops = systemFileOps;
  ops.removeAbandoned = &RemoveAbandonedMeetingSwap;
  {
    const ScopedFileOps scoped(ops);
    StoreHere("Ann", 40);
  }
  ASSERT_TRUE(swapPlan.met);
  EXPECT_EQ(game.saveFailure, SaveFailure::NoFailure);
  ChampionTable onDisk{};
  ASSERT_TRUE(ReadChampionsFile(ChampionsFileName, fileKeyTable, &onDisk));
  std::vector<std::string> top;
  for (int r = 0; r < 4; ++r) top.push_back(Shown(onDisk[LevelMedium][r]));
  EXPECT_EQ(top, (std::vector<std::string>{"Bob 30", "Xen 35", "Ann 40", "Old 400"}));
  EXPECT_EQ(ListDirectory(), std::vector<std::string>{ChampionsFileName});
}

}  // namespace
}  // namespace qo::test
