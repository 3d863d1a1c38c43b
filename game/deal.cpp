#include "game/deal.h"

#include <utility>

#include "game/random.h"
#include "game/state.h"
#include "shell/win.h"

namespace qo {

ClockReader readClockMillisecond = &win::LocalMillisecond;

TileSize TileSizePlan(int index) {
  struct Row {
    int lastIndex;
    TileSize size;
  };
  static constexpr Row plan[] = {
      {4, {60, 60}},  {9, {40, 80}},  {14, {80, 40}}, {24, {40, 40}}, {34, {30, 40}},
      {44, {40, 30}}, {54, {30, 30}}, {64, {20, 30}}, {68, {30, 20}},
  };
  for (const Row& row : plan) {
    if (index <= row.lastIndex) return row.size;
  }
  return plan[std::size(plan) - 1].size;
}

void DealGame() {
  SeedRandom(static_cast<std::uint32_t>(readClockMillisecond()));
  game.nextNumber = 1;
  game.elapsedSeconds = 0;
  const int count = TileCount();
  for (int i = 0; i < count; ++i) game.board[static_cast<std::size_t>(i)].tileNumber = i + 1;
  for (int swap = 0; swap < ShuffleSwapCount; ++swap) {
    const int p = NextRandom() % count;
    const int q = NextRandom() % count;
    std::swap(game.board[static_cast<std::size_t>(p)].tileNumber,
              game.board[static_cast<std::size_t>(q)].tileNumber);
  }
  for (int i = 0; i < count; ++i) {
    const TileSize size = TileSizePlan(i);
    game.board[static_cast<std::size_t>(i)].tileWidth = size.width;
    game.board[static_cast<std::size_t>(i)].tileHeight = size.height;
  }
}

}  // namespace qo
