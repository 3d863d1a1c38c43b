// Killing the saving process: a child process saves in a loop, alternating
// two tables, and is killed with SIGKILL at a random moment of a save; the file must
// then load as one of the two tables. The same harness run against a plain
// truncate-and-write save shows that it sees a save that can be cut short.
// Then two games in one folder, each storing records of its own, one of
// them killed at a random moment: every record a save reported stored is in
// the file afterwards.
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../champions/champions_test_support.h"
#include "champions/champions_file.h"
#include "champions/records.h"
#include "game/state.h"

namespace qo::test {
namespace {

const ChampionTable tableA = TableWithRecord("Alpha", 120);
const ChampionTable tableB = TableWithRecord("Beta", 340);

// The game's save.
void GameSave(const ChampionTable& table) {
  game.championTable = table;
  SaveChampions();
}

// The plain way: truncate the file in place and write the numbers into it.
void TruncateAndWrite(const ChampionTable& table) {
  std::FILE* file = std::fopen(ChampionsFileName, "w");
  if (file == nullptr) return;
  for (std::int64_t n : StoredNumbers(table)) std::fprintf(file, "%d ", static_cast<int>(n));
  std::fclose(file);
}

struct KillFigures {
  int trials = 0, lost = 0, sideA = 0, sideB = 0, tempsLeft = 0;
};

// Reads one save report (a byte) from `reports`; false if the child ended.
bool NextReport(int reports) {
  char byte = 0;
  return read(reports, &byte, 1) == 1;
}

// `trials` children, each saving with `save` in a loop and reporting each
// save done. The kill is timed from those reports: a few saves give the
// length of one on this machine, and the child is killed a random part of
// that length after a later report, so kills fall all over a save however
// fast or slow the machine is.
KillFigures KillWhileSaving(void (*save)(const ChampionTable&), int trials, std::uint32_t seed) {
  constexpr int timedSaves = 4;
  KillFigures figures;
  std::mt19937 rng(seed);
  GameSave(tableA);
  for (int t = 0; t < trials; ++t) {
    int reports[2];
    if (pipe(reports) != 0) {
      ADD_FAILURE() << "pipe";
      break;
    }
    const pid_t child = fork();
    if (child == 0) {
      close(reports[0]);
      const char byte = 1;
      for (unsigned i = 0;; ++i) {
        save(i % 2 == 0 ? tableB : tableA);
        if (write(reports[1], &byte, 1) != 1) _exit(2);
      }
    }
    close(reports[1]);
    bool reported = NextReport(reports[0]);
    const auto first = std::chrono::steady_clock::now();
    for (int i = 0; i < timedSaves && reported; ++i) reported = NextReport(reports[0]);
    const auto oneSave = (std::chrono::steady_clock::now() - first) / timedSaves;
    EXPECT_TRUE(reported) << "the child stopped saving";
    const auto count = static_cast<std::uint64_t>(std::max<std::int64_t>(
        1, std::chrono::duration_cast<std::chrono::nanoseconds>(oneSave).count()));
    const std::chrono::nanoseconds delay(static_cast<std::int64_t>(rng() % count));
    reported = reported && NextReport(reports[0]);
    std::this_thread::sleep_for(delay);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(reports[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ++figures.trials;

    ChampionTable loaded{};
    if (!ReadChampionsFile(ChampionsFileName, fileKeyTable, &loaded)) {
      ++figures.lost;
    } else if (loaded == tableA) {
      ++figures.sideA;
    } else if (loaded == tableB) {
      ++figures.sideB;
    } else {
      ++figures.lost;
    }
    // A killed save cannot clean up after itself: its temporary file stays,
    // beside the file and never under its name, until a later save removes
    // it; so there is never more than one.
    int temps = 0;
    for (const std::string& name : ListDirectory()) {
      if (name == "Qo.ini") continue;
      ++temps;
      EXPECT_EQ(name.rfind("Qo.ini.", 0), 0u) << name;
    }
    figures.tempsLeft += temps;
    if (save == &GameSave) {
      EXPECT_LE(temps, 1);
    }
    // A lost file is put back, so that every trial starts from a whole one.
    if (!ReadChampionsFile(ChampionsFileName, fileKeyTable, &loaded)) GameSave(tableA);
    if (save != &GameSave) {
      for (const std::string& name : ListDirectory()) {
        if (name != "Qo.ini") std::filesystem::remove(name);
      }
    }
  }
  return figures;
}

class KillTest : public ChampionsDirTest {};

TEST_F(KillTest, AKilledSaveLeavesTheOldOrTheNewTable) {
  const KillFigures f = KillWhileSaving(&GameSave, 1000, 7);
  std::printf(
      "[ figures  ] kill -9 during the game's save: %d trials, %d lost, %d on table A, "
      "%d on table B, %d temporary files left by killed saves\n",
      f.trials, f.lost, f.sideA, f.sideB, f.tempsLeft);
  EXPECT_EQ(f.trials, 1000);
  EXPECT_EQ(f.lost, 0);
  // Kills landed on both sides of the rename.
  EXPECT_GT(f.sideA, 0);
  EXPECT_GT(f.sideB, 0);
  // The next save removes what the last killed one left.
  GameSave(tableA);
  EXPECT_EQ(ListDirectory(), std::vector<std::string>{"Qo.ini"});
}

TEST_F(KillTest, TheHarnessSeesATruncatingSaveLoseTheFile) {
  const KillFigures f = KillWhileSaving(&TruncateAndWrite, 1000, 11);
  std::printf(
      "[ figures  ] kill -9 during a truncate-and-write save: %d trials, %d lost, "
      "%d on table A, %d on table B\n",
      f.trials, f.lost, f.sideA, f.sideB);
  EXPECT_GT(f.lost, 0);
}

// One record a game reported stored: its level, name and time.
struct StoredRecord {
  int level;
  char name[NameLength + 1];
  int seconds;
};

// A game in a child process: loads the table, then finishes `records`
// games at random levels and times, storing each that ranks, with a short
// random pause between; after each record whose save reported it stored,
// the record goes down `report`.
[[noreturn]] void PlayAndStore(char who, int trial, int records, std::uint32_t seed, int report) {
  ResetGameState();
  LoadChampions();
  std::mt19937 rng(seed);
  for (int i = 0; i < records; ++i) {
    StoredRecord record{};
    record.level = static_cast<int>(rng() % LevelCount);
    record.seconds = static_cast<int>(rng() % 999);
    const std::string name = who + std::to_string(trial % 1000) + "-" + std::to_string(i % 10);
    name.copy(record.name, NameLength);
    game.currentLevel = static_cast<Level>(record.level);
    game.phase = PhasePlaying;
    game.elapsedSeconds = record.seconds;
    PlaceRecord();
    if (game.recordRank < RanksPerLevel) {
      game.pendingName = {};
      for (int c = 0; record.name[c] != 0; ++c) game.pendingName[c] = record.name[c];
      game.pendingNameLength = static_cast<std::int32_t>(std::strlen(record.name));
      StoreRecord();
      if (game.unsavedRecords.empty() &&
          write(report, &record, sizeof record) != static_cast<ssize_t>(sizeof record)) {
        _exit(3);
      }
    }
    usleep(static_cast<useconds_t>(rng() % 2000));
  }
  _exit(0);
}

struct TwoGameFigures {
  int trials = 0, kills = 0, reported = 0, lost = 0, invalid = 0;
  int tempsAtEnd = 0;
};

// Two games per trial on a fresh folder, one of them killed in the middle of
// its records; the other plays on to its end.
TwoGameFigures TwoGamesOneKilled(int trials, int records, std::uint32_t seed) {
  TwoGameFigures figures;
  std::mt19937 rng(seed);
  for (int t = 0; t < trials; ++t) {
    for (const std::string& name : ListDirectory()) std::filesystem::remove(name);
    int reports[2][2];
    pid_t players[2];
    for (int p = 0; p < 2; ++p) {
      if (pipe(reports[p]) != 0) {
        ADD_FAILURE() << "pipe";
        return figures;
      }
      const auto playerSeed = static_cast<std::uint32_t>(rng());
      players[p] = fork();
      if (players[p] == 0) {
        close(reports[p][0]);
        PlayAndStore(p == 0 ? 'A' : 'B', t, records, playerSeed, reports[p][1]);
      }
      close(reports[p][1]);
    }
    // The victim is killed once it has reported a random number of records
    // stored, a random part of the time one record took it after the last.
    const int victim = t % 2;
    const auto started = std::chrono::steady_clock::now();
    const int before = 1 + static_cast<int>(rng() % static_cast<unsigned>(records - 1));
    std::vector<StoredRecord> early;
    StoredRecord report{};
    while (static_cast<int>(early.size()) < before &&
           read(reports[victim][0], &report, sizeof report) ==
               static_cast<ssize_t>(sizeof report)) {
      early.push_back(report);
    }
    const auto perRecord = (std::chrono::steady_clock::now() - started) / before;
    const auto span = static_cast<std::uint64_t>(std::max<std::int64_t>(
        1, std::chrono::duration_cast<std::chrono::nanoseconds>(perRecord).count()));
    std::this_thread::sleep_for(std::chrono::nanoseconds(static_cast<std::int64_t>(rng() % span)));
    kill(players[victim], SIGKILL);
    ++figures.trials;
    for (int p = 0; p < 2; ++p) {
      int status = 0;
      waitpid(players[p], &status, 0);
      if (p == victim && WIFSIGNALED(status)) ++figures.kills;
      if (p != victim) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      }
    }

    ChampionTable onDisk{};
    const bool valid = ReadChampionsFile(ChampionsFileName, fileKeyTable, &onDisk);
    if (!valid && std::filesystem::exists(ChampionsFileName)) ++figures.invalid;
    for (int p = 0; p < 2; ++p) {
      std::vector<StoredRecord> stored = p == victim ? early : std::vector<StoredRecord>{};
      while (read(reports[p][0], &report, sizeof report) == static_cast<ssize_t>(sizeof report)) {
        stored.push_back(report);
      }
      for (const StoredRecord& record : stored) {
        ++figures.reported;
        ChampionEntry expected = MakeEntry(record.name, record.seconds);
        bool found = false;
        for (const ChampionEntry& entry : onDisk[static_cast<std::size_t>(record.level)]) {
          found = found || (valid && entry == expected);
        }
        if (!found) {
          ++figures.lost;
          ADD_FAILURE() << "trial " << t << ": " << record.name << " (" << record.seconds
                        << " s, level " << record.level << ") reported stored, not in the file";
        }
      }
      close(reports[p][0]);
    }
    for (const std::string& name : ListDirectory()) {
      if (name != "Qo.ini") ++figures.tempsAtEnd;
    }
  }
  return figures;
}

TEST_F(KillTest, TwoGamesInOneFolderLoseNoRecordWhenOneIsKilled) {
  // Five records a game: at most ten a level from both, so none is pushed
  // out of a level by the other game's better times.
  const TwoGameFigures f = TwoGamesOneKilled(300, 5, 23);
  std::printf(
      "[ figures  ] two games in one folder, one killed with kill -9: %d trials, %d kills, "
      "%d records reported stored, %d of them lost, %d files that did not load, %d "
      "temporary files of killed saves left at a trial's end\n",
      f.trials, f.kills, f.reported, f.lost, f.invalid, f.tempsAtEnd);
  EXPECT_EQ(f.trials, 300);
  EXPECT_EQ(f.lost, 0);
  EXPECT_EQ(f.invalid, 0);
  EXPECT_GT(f.kills, 0);
  EXPECT_GT(f.reported, 300);
}

}  // namespace
}  // namespace qo::test
#endif
