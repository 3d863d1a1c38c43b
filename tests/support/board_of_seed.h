// Knowing which board a real window shows without any hook in the game: the
// game seeds each deal from the clock's millisecond, so a level has only 1000
// boards, and a screenshot matches exactly the seeds whose tiles sit where
// the picture has their colours.
#pragma once

#include <cstdint>
#include <vector>

#include "drawing/gdi.h"
#include "game/deal.h"
#include "game/layout.h"
#include "game/state.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/pixels.h"

namespace qo::test {

// The tiles the game deals for that seed and level.
inline std::vector<Tile> BoardOfSeed(int seed, Level level) {
  const FixedSeed fixed(static_cast<std::uint32_t>(seed));
  game.currentLevel = level;
  DealGame();
  LayOutBoard();
  return std::vector<Tile>(game.board.begin(), game.board.begin() + TileCount());
}

// A board matches when every tile's outline corner has its ink and the pixel
// inside it its fill. `boardPixel(x, y)` reads the picture in board
// coordinates as 0x00RRGGBB.
template <class BoardPixel>
bool BoardMatches(const BoardPixel& boardPixel, const std::vector<Tile>& tiles) {
  for (const Tile& t : tiles) {
    if (boardPixel(t.tileLeft, t.tileTop) !=
            PixelOf(PaletteColours[static_cast<std::size_t>(t.tileInk)]) ||
        boardPixel(t.tileLeft + 1, t.tileTop + 1) !=
            PixelOf(PaletteColours[static_cast<std::size_t>(t.tileFill)]))
      return false;
  }
  return true;
}

// Share of the pixels of an area of `picture` (anything with At(x, y)) that
// have colour `c`.
template <class Picture>
double Share(const Picture& picture, int left, int top, int right, int bottom, std::uint32_t c) {
  int n = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) n += picture.At(x, y) == c ? 1 : 0;
  }
  return static_cast<double>(n) / ((right - left) * (bottom - top));
}

// The board as it looks inside its frame: the share of black, and the grid
// colour's pixels on grid points and elsewhere (a fresh board has none
// elsewhere).
struct BoardLook {
  double black = 0;
  int dotsOnGrid = 0;
  int dotsOffGrid = 0;
};
template <class BoardPixel>
BoardLook LookAtBoard(const BoardPixel& boardPixel) {
  const std::uint32_t dot = PixelOf(gfx::Rgb(150, 150, 180));
  BoardLook look;
  int black = 0;
  for (int y = 1; y < BoardHeight - 1; ++y) {
    for (int x = 1; x < BoardWidth - 1; ++x) {
      const std::uint32_t p = boardPixel(x, y);
      black += p == 0 ? 1 : 0;
      if (p != dot) continue;
      const bool onGrid = (y % 20 == 0 && x % 4 == 0) || (x % 20 == 0 && y % 4 == 0);
      ++(onGrid ? look.dotsOnGrid : look.dotsOffGrid);
    }
  }
  look.black = black / ((BoardWidth - 2) * (BoardHeight - 2.0));
  return look;
}

template <class BoardPixel>
std::vector<int> MatchingSeeds(const BoardPixel& boardPixel, Level level) {
  std::vector<int> seeds;
  for (int seed = 0; seed < 1000; ++seed) {
    if (BoardMatches(boardPixel, BoardOfSeed(seed, level))) seeds.push_back(seed);
  }
  return seeds;
}

}  // namespace qo::test
