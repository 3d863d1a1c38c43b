// Dealing a game: seeding, the counters, the shuffled numbers and the sizes.
#pragma once

namespace qo {

inline constexpr int ShuffleSwapCount = 200;

struct TileSize {
  int width;
  int height;
};
// The size of every tile index, the same in every game: largest first.
TileSize TileSizePlan(int index);

// Where DealGame reads the clock's millisecond (0 to 999). Tests replace it.
using ClockReader = int (*)();
extern ClockReader readClockMillisecond;

void DealGame();

}  // namespace qo
