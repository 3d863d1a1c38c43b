// The history of games on the real file system of a scratch directory:
// appending a finished game's line, against a champions save as the
// yardstick; and opening the statistics view on a history of 100 000 lines
// (read from its last MiB, parsed, drawn and presented on the headless
// window), against the champions view opened the same way.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "champions/champions_file.h"
#include "champions/history.h"
#include "drawing/software/surface.h"
#include "game/state.h"
#include "shell/app.h"
#include "shell/headless/headless.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/headless_game.h"

namespace {

namespace hl = win::headless;

qo::test::FixedSeed seed(0);

// A fresh scratch folder holding the default table's file, loaded.
void Prepare() {
  static bool inScratch = false;
  if (!inScratch) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qo-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) std::filesystem::current_path(pattern);
    inScratch = true;
  }
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::filesystem::remove_all(entry.path());
  }
  qo::ResetGameState();
  qo::WriteChampionsFile(qo::ChampionsFileName, qo::DefaultChampionTable(), qo::fileKeyTable);
  qo::LoadChampions();
}

std::string LineOf(int i) {
  qo::HistoryGame game;
  game.endTime = 1798645459 + i;
  game.tiles = qo::levelCellCount[static_cast<std::size_t>(i % qo::LevelCount)];
  game.board = i % 1000;
  game.seconds = 20 + i % 80;
  game.wrong = i % 3;
  game.chosen = i % 9 == 0;
  for (int n = 1; n <= game.tiles; ++n) game.splits.push_back(n * 1371 + i % 500);
  return qo::FormatHistoryLine(game);
}

void BM_SaveChampions(benchmark::State& state) {
  Prepare();
  for (auto _ : state) qo::SaveChampions();
}
BENCHMARK(BM_SaveChampions)->Unit(benchmark::kMicrosecond);

void BM_AppendHistoryLine(benchmark::State& state) {
  Prepare();
  const std::string line = LineOf(1);  // a medium game's line
  for (auto _ : state) {
    benchmark::DoNotOptimize(qo::AppendHistoryLine(qo::HistoryFileName, line));
  }
}
BENCHMARK(BM_AppendHistoryLine)->Unit(benchmark::kMicrosecond);

// The program on the headless window with a history of `lines` lines.
void StartWithHistory(int lines) {
  Prepare();
  {
    std::ofstream out(qo::HistoryFileName, std::ios::binary);
    for (int i = 0; i < lines; ++i) out << LineOf(i);
  }
  qo::test::StartHeadlessGame(qo::LevelMedium);
  gfx::sw::EnableDamageTracking(qo::game.mainWindow, true);
}

// The view opened by its command and closed again (the closing untimed).
void OpenAndClose(benchmark::State& state, unsigned command) {
  for (auto _ : state) {
    hl::Command(command);
    hl::PumpMessages();
    state.PauseTiming();
    hl::KeyDown(win::VK_RETURN);
    hl::PumpMessages();
    state.ResumeTiming();
  }
  qo::test::StopHeadlessGame();
}

void BM_OpenChampionsView(benchmark::State& state) {
  StartWithHistory(0);
  OpenAndClose(state, qo::CommandChampions);
}
BENCHMARK(BM_OpenChampionsView)->Unit(benchmark::kMicrosecond);

void BM_OpenStatisticsView(benchmark::State& state) {
  StartWithHistory(static_cast<int>(state.range(0)));
  OpenAndClose(state, qo::CommandStatistics);
}
BENCHMARK(BM_OpenStatisticsView)
    ->ArgName("lines")
    ->Arg(0)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
