/*
 * Sets up a new game from a seed, which comes either from a board picked by name or from the
 * clock. ParseBoardName turns text into a level and seed, ChooseBoard stores them in the shared
 * `game` state, and the next DealGame uses the seed up. ChooseBoard must therefore run before the
 * deal it is meant for.
 */
#include "game/deal.h"

#include <charconv>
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
  // Rows ascend by last index and the first match wins: index 12 passes 4 and 9, then gets 80 x
  // 40.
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
  // Must be read before chosenSeed is cleared below.
  game.boardChosen = game.chosenSeed != NoChosenSeed;
  game.boardSeed = game.boardChosen ? game.chosenSeed : readClockMillisecond();
  game.chosenSeed = NoChosenSeed;
  SeedRandom(static_cast<std::uint32_t>(game.boardSeed));
  game.nextNumber = 1;
  game.elapsedSeconds = 0;
  game.wrongClicks = 0;
  game.splits.fill(0);
  const int count = TileCount();
  for (int i = 0; i < count; ++i) game.board[static_cast<std::size_t>(i)].tileNumber = i + 1;
  // Swapping keeps each number from 1 to count exactly once; p == q changes nothing.
  for (int swap = 0; swap < ShuffleSwapCount; ++swap) {
    const int p = NextRandom() % count;
    const int q = NextRandom() % count;
    std::swap(game.board[static_cast<std::size_t>(p)].tileNumber,
              game.board[static_cast<std::size_t>(q)].tileNumber);
  }
  // Sizes follow the position, not the shuffled number.
  for (int i = 0; i < count; ++i) {
    const TileSize size = TileSizePlan(i);
    game.board[static_cast<std::size_t>(i)].tileWidth = size.width;
    game.board[static_cast<std::size_t>(i)].tileHeight = size.height;
  }
}

}  // namespace qo

namespace qo {

std::optional<BoardName> ParseBoardName(std::string_view text) {
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view tiles = text.substr(0, dash);
  const std::string_view seed = text.substr(dash + 1);
  // Digits only: no sign, no space, no second dash.
  auto allDigits = [](std::string_view digits) {
    if (digits.empty()) return false;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  };
  // Three digits at most keep the seed within 0 to 999, so the conversion below cannot overflow;
  // "45-007" gives seed 7.
  if (!allDigits(tiles) || !allDigits(seed) || seed.size() > 3) return std::nullopt;
  BoardName board;
  bool known = false;
  for (int level = 0; level < LevelCount; ++level) {
    // Compared as text, so "045" is refused.
    if (tiles == std::to_string(levelCellCount[static_cast<std::size_t>(level)])) {
      board.level = static_cast<Level>(level);
      known = true;
    }
  }
  if (!known) return std::nullopt;
  std::from_chars(seed.data(), seed.data() + seed.size(), board.seed);
  return board;
}

std::string FormatBoardName(int tiles, int seed) {
  return std::to_string(tiles) + "-" + std::to_string(seed);
}

void ChooseBoard(const BoardName& board) {
  game.currentLevel = board.level;
  game.chosenSeed = board.seed;
}

}  // namespace qo
