// Killing the saving process: a child process saves in a loop, alternating
// two tables, and is killed with SIGKILL at a random moment; the file must
// then load as one of the two tables. The same harness run against a plain
// truncate-and-write save shows that it sees a save that can be cut short.
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#include "../champions/champions_test_support.h"
#include "champions/champions_file.h"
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

// `trials` children, each saving with `save` until killed after a random
// delay of up to `maxDelayUs` once it has started.
KillFigures KillWhileSaving(void (*save)(const ChampionTable&), int trials, int maxDelayUs,
                            std::uint32_t seed) {
  KillFigures figures;
  std::mt19937 rng(seed);
  GameSave(tableA);
  for (int t = 0; t < trials; ++t) {
    int ready[2];
    if (pipe(ready) != 0) {
      ADD_FAILURE() << "pipe";
      break;
    }
    const pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      const char byte = 1;
      if (write(ready[1], &byte, 1) != 1) _exit(2);
      for (unsigned i = 0;; ++i) save(i % 2 == 0 ? tableB : tableA);
    }
    close(ready[1]);
    char byte = 0;
    const bool started = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    EXPECT_TRUE(started);
    usleep(static_cast<useconds_t>(rng() % static_cast<unsigned>(maxDelayUs)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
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
    // beside the file and never under its name.
    for (const std::string& name : ListDirectory()) {
      if (name == "Qo.ini") continue;
      ++figures.tempsLeft;
      EXPECT_EQ(name.rfind("Qo.ini.", 0), 0u) << name;
      std::filesystem::remove(name);
    }
    // A lost file is put back, so that every trial starts from a whole one.
    if (!ReadChampionsFile(ChampionsFileName, fileKeyTable, &loaded)) GameSave(tableA);
  }
  return figures;
}

class KillTest : public ChampionsDirTest {};

TEST_F(KillTest, AKilledSaveLeavesTheOldOrTheNewTable) {
  const KillFigures f = KillWhileSaving(&GameSave, 1000, 3000, 7);
  std::printf(
      "[ figures  ] kill -9 during the game's save: %d trials, %d lost, %d on table A, "
      "%d on table B, %d temporary files left by killed saves\n",
      f.trials, f.lost, f.sideA, f.sideB, f.tempsLeft);
  EXPECT_EQ(f.trials, 1000);
  EXPECT_EQ(f.lost, 0);
  // Kills landed on both sides of the rename.
  EXPECT_GT(f.sideA, 0);
  EXPECT_GT(f.sideB, 0);
}

TEST_F(KillTest, TheHarnessSeesATruncatingSaveLoseTheFile) {
  const KillFigures f = KillWhileSaving(&TruncateAndWrite, 1000, 500, 11);
  std::printf(
      "[ figures  ] kill -9 during a truncate-and-write save: %d trials, %d lost, "
      "%d on table A, %d on table B\n",
      f.trials, f.lost, f.sideA, f.sideB);
  EXPECT_GT(f.lost, 0);
}

}  // namespace
}  // namespace qo::test
#endif
