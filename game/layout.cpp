#include "game/layout.h"

#include <cstdlib>

#include "game/random.h"
#include "game/state.h"
#include "shell/win.h"

namespace qo {

const gfx::Colour PaletteColours[20] = {
    gfx::Rgb(1, 1, 1),       gfx::Rgb(255, 0, 0),    gfx::Rgb(0, 0, 255),
    gfx::Rgb(0, 180, 0),     gfx::Rgb(255, 255, 0),  gfx::Rgb(255, 0, 255),
    gfx::Rgb(0, 180, 180),   gfx::Rgb(240, 160, 80), gfx::Rgb(180, 0, 180),
    gfx::Rgb(0, 120, 120),   gfx::Rgb(0, 120, 0),    gfx::Rgb(140, 120, 0),
    gfx::Rgb(100, 100, 100), gfx::Rgb(150, 0, 230),  gfx::Rgb(255, 100, 100),
    gfx::Rgb(255, 150, 150), gfx::Rgb(200, 240, 0),  gfx::Rgb(0, 0, 160),
    gfx::Rgb(0, 0, 80),      gfx::Rgb(240, 120, 0),
};

bool IsContrastingPair(gfx::Colour ink, gfx::Colour fill) {
  return std::abs(gfx::RedOf(ink) - gfx::RedOf(fill)) >= ContrastThreshold ||
         std::abs(gfx::GreenOf(ink) - gfx::GreenOf(fill)) >= ContrastThreshold ||
         std::abs(gfx::BlueOf(ink) - gfx::BlueOf(fill)) >= ContrastThreshold;
}

namespace {

win::Rect RectOf(const Tile& t) {
  return {t.tileLeft, t.tileTop, t.tileLeft + t.tileWidth, t.tileTop + t.tileHeight};
}

// One pass over all tiles; false when some tile found no free place.
bool PlaceAllTiles(int count) {
  for (int i = 0; i < count; ++i) {
    Tile& tile = game.board[static_cast<std::size_t>(i)];
    for (int attempt = 1;; ++attempt) {
      tile.tileLeft = NextRandom() % (BoardWidth - tile.tileWidth - 4) + 2;
      tile.tileTop = NextRandom() % (BoardHeight - tile.tileHeight - 4) + 2;
      const win::Rect candidate = RectOf(tile);
      bool overlaps = false;
      for (int j = 0; j < i; ++j) {
        const win::Rect other = RectOf(game.board[static_cast<std::size_t>(j)]);
        win::Rect common;
        if (win::IntersectRect(&common, &candidate, &other)) overlaps = true;
      }
      if (!overlaps) break;
      if (attempt > PlacementRetryLimit) return false;
    }
  }
  return true;
}

}  // namespace

void LayOutBoard() {
  const int count = TileCount();
  while (!PlaceAllTiles(count)) {
  }
  for (int i = 0; i < count; ++i) {
    Tile& tile = game.board[static_cast<std::size_t>(i)];
    do {
      tile.tileInk = NextRandom() % PaletteSize;
      tile.tileFill = NextRandom() % PaletteSize;
    } while (!IsContrastingPair(PaletteColours[tile.tileInk], PaletteColours[tile.tileFill]));
  }
}

}  // namespace qo
