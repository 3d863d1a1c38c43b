// The game's drawing and its hot handlers on the headless window: painting
// a new board, presenting a frame, a tile's digits, a found tile's click, and
// starting a game; a plain copy of one frame as the yardstick.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "drawing/board.h"
#include "drawing/resources.h"
#include "drawing/software/surface.h"
#include "game/deal.h"
#include "game/play.h"
#include "game/state.h"
#include "shell/app.h"
#include "shell/headless/headless.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/headless_game.h"

namespace {

namespace hl = win::headless;

// Every deal of the benchmarks takes seed 0 unless one says otherwise.
qo::test::FixedSeed seed(0);

// The whole program started on the headless window in a scratch directory.
void StartProgram(qo::Level level) {
  static bool inScratch = false;
  if (!inScratch) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qo-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) std::filesystem::current_path(pattern);
    inScratch = true;
  }
  seed.Set(0);
  qo::test::StartHeadlessGame(level);
  // The headless backend writes its client area itself only when a test
  // asks (FillClient), which no benchmark does: repeated presents may copy
  // only what changed.
  gfx::sw::EnableDamageTracking(qo::game.mainWindow, true);
}

void StopProgram() { qo::test::StopHeadlessGame(); }

void BM_FrameMemcpy(benchmark::State& state) {
  std::vector<std::uint32_t> from(qo::BoardWidth * qo::BoardHeight, 0x123456);
  std::vector<std::uint32_t> to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(std::uint32_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond);

void BM_PresentFrame(benchmark::State& state) {
  StartProgram(qo::LevelGreatest);
  for (auto _ : state) qo::PresentFrame();
  StopProgram();
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMicrosecond);

void BM_PaintNewBoard69(benchmark::State& state) {
  StartProgram(qo::LevelGreatest);
  for (auto _ : state) qo::PaintNewBoard();
  StopProgram();
}
BENCHMARK(BM_PaintNewBoard69)->Unit(benchmark::kMillisecond);

// A digit font is made and released per call, as the game does.
void BM_DrawTileDigits(benchmark::State& state) {
  StartProgram(qo::LevelMedium);
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  for (auto _ : state) qo::DrawTileDigits(10, 10, w, h, 42, 2, 4, gfx::WeightBold);
  StopProgram();
}
BENCHMARK(BM_DrawTileDigits)->Args({78, 78})->Args({18, 28})->Unit(benchmark::kMicrosecond);

// One click on the number sought to the frame presented: erase, grid-dot
// scan, present. A fresh board every 69 clicks, outside the timing.
void BM_ClickOnNumberSought(benchmark::State& state) {
  StartProgram(qo::LevelGreatest);
  for (auto _ : state) {
    if (qo::game.nextNumber > qo::TileCount() - 1) {
      state.PauseTiming();
      hl::Command(qo::CommandNew);
      hl::PumpMessages();
      state.ResumeTiming();
    }
    for (int i = 0; i < qo::TileCount(); ++i) {
      const qo::Tile& t = qo::game.board[static_cast<std::size_t>(i)];
      if (t.tileNumber == qo::game.nextNumber) {
        qo::PlayClick(t.tileLeft + 1, t.tileTop + 1);
        break;
      }
    }
  }
  StopProgram();
}
BENCHMARK(BM_ClickOnNumberSought)->Unit(benchmark::kMicrosecond);

void BM_StartGame69(benchmark::State& state) {
  StartProgram(qo::LevelGreatest);
  int s = 0;
  for (auto _ : state) {
    seed.Set(static_cast<std::uint32_t>(s));
    s = (s + 1) % 1000;
    qo::StartGame();
  }
  StopProgram();
}
BENCHMARK(BM_StartGame69)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
