// Dealing a game: seeding, the counters, the shuffled numbers and the sizes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/state.h"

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

// Deals the board chosen by ChooseBoard if there is one (once), else one
// seeded from the clock; notes the seed and the kind of the board.
void DealGame();

// A board is named by its tile count and its seed: "45-317". The same name
// always deals the same board.
struct BoardName {
  Level level = LevelMedium;
  int seed = 0;
};
inline constexpr int MaxBoardSeed = 999;
// The board a name gives: the tile count 13, 45 or 69, "-", the seed 0 to
// 999 in one to three decimal digits; nothing for anything else.
std::optional<BoardName> ParseBoardName(std::string_view text);
std::string FormatBoardName(int tiles, int seed);
// The next deal is that board, at its level (the level becomes the current
// one); the deals after it come from the clock again.
void ChooseBoard(const BoardName& board);
// What the command line says of a name that does not parse.
inline constexpr char BadBoardMessage[] = "no board of that name (13-0 to 69-999)";

}  // namespace qo
