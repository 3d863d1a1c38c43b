// Dealing and laying out a board, per level, and for each level's worst seed
// (the one whose placement needs the most passes).
#include <benchmark/benchmark.h>

#include "game/deal.h"
#include "game/layout.h"
#include "game/state.h"
#include "tests/support/fixed_seed.h"

namespace {

void DealAndLayOut(qo::Level level, std::uint32_t s) {
  const qo::test::FixedSeed seed(s);
  qo::game.currentLevel = level;
  qo::DealGame();
  qo::LayOutBoard();
}

// The seed of the level whose layout takes the most passes.
std::uint32_t WorstSeed(qo::Level level) {
  std::uint32_t worst = 0;
  int worstPasses = 0;
  for (std::uint32_t s = 0; s < 1000; ++s) {
    DealAndLayOut(level, s);
    if (qo::LastPlacementPasses() > worstPasses) {
      worstPasses = qo::LastPlacementPasses();
      worst = s;
    }
  }
  return worst;
}

void BM_DealEverySeed(benchmark::State& state) {
  const auto level = static_cast<qo::Level>(state.range(0));
  std::uint32_t s = 0;
  for (auto _ : state) {
    DealAndLayOut(level, s);
    s = (s + 1) % 1000;
    benchmark::DoNotOptimize(qo::game.board);
  }
}
BENCHMARK(BM_DealEverySeed)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_DealWorstSeed(benchmark::State& state) {
  const auto level = static_cast<qo::Level>(state.range(0));
  const std::uint32_t worst = WorstSeed(level);
  for (auto _ : state) {
    DealAndLayOut(level, worst);
    benchmark::DoNotOptimize(qo::game.board);
  }
  state.SetLabel("seed " + std::to_string(worst) + ", " +
                 std::to_string(qo::LastPlacementPasses()) + " passes");
}
BENCHMARK(BM_DealWorstSeed)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
