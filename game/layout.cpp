#include "game/layout.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "game/random.h"
#include "game/state.h"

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

// The edges of the tiles placed so far in this pass, right and bottom
// exclusive, kept together so the overlap scan stays in cache.
struct PlacedEdges {
  std::array<int, MaxTiles> left, top, right, bottom;
};

// The intersection test of the window layer's IntersectRect, inlined: the
// placement runs it up to 68 times per attempt.
bool OverlapsEarlier(const PlacedEdges& placed, int count, int left, int top, int right,
                     int bottom) {
  for (int j = 0; j < count; ++j) {
    const auto k = static_cast<std::size_t>(j);
    if (std::max(left, placed.left[k]) < std::min(right, placed.right[k]) &&
        std::max(top, placed.top[k]) < std::min(bottom, placed.bottom[k]))
      return true;
  }
  return false;
}

// One pass over all tiles; false when some tile found no free place.
bool PlaceAllTiles(int count) {
  PlacedEdges placed;
  for (int i = 0; i < count; ++i) {
    Tile& tile = game.board[static_cast<std::size_t>(i)];
    for (int attempt = 1;; ++attempt) {
      tile.tileLeft = NextRandom() % (BoardWidth - tile.tileWidth - 4) + 2;
      tile.tileTop = NextRandom() % (BoardHeight - tile.tileHeight - 4) + 2;
      if (!OverlapsEarlier(placed, i, tile.tileLeft, tile.tileTop, tile.tileLeft + tile.tileWidth,
                           tile.tileTop + tile.tileHeight))
        break;
      if (attempt > PlacementRetryLimit) return false;
    }
    const auto k = static_cast<std::size_t>(i);
    placed.left[k] = tile.tileLeft;
    placed.top[k] = tile.tileTop;
    placed.right[k] = tile.tileLeft + tile.tileWidth;
    placed.bottom[k] = tile.tileTop + tile.tileHeight;
  }
  return true;
}

}  // namespace

namespace {
int placementPasses = 0;
}

int LastPlacementPasses() { return placementPasses; }

void LayOutBoard() {
  const int count = TileCount();
  // A pass that gets stuck is abandoned and the whole placement begins again.
  placementPasses = 1;
  while (!PlaceAllTiles(count)) ++placementPasses;
  for (int i = 0; i < count; ++i) {
    Tile& tile = game.board[static_cast<std::size_t>(i)];
    do {
      tile.tileInk = NextRandom() % PaletteSize;
      tile.tileFill = NextRandom() % PaletteSize;
    } while (!IsContrastingPair(PaletteColours[tile.tileInk], PaletteColours[tile.tileFill]));
  }
}

}  // namespace qo
