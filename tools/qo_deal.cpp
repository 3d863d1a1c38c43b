// qo-deal SEED LEVEL: deals the board of that seed and level exactly as the
// game does and prints one line per tile in index order:
// index number left top width height ink fill.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/deal.h"
#include "game/layout.h"
#include "game/state.h"
#include "tests/support/fixed_seed.h"
#include "tools/arguments.h"

int main(int argc, char** argv) {
  unsigned long long seed = 0;
  unsigned long long level = 0;
  if (argc != 3 || !qo::tools::ParseNumber(argv[1], 4294967295ull, &seed) ||
      !qo::tools::ParseNumber(argv[2], 2, &level)) {
    std::fprintf(stderr, "usage: qo-deal SEED LEVEL  (SEED 0 to 4294967295, LEVEL 0 to 2)\n");
    return 2;
  }
  // The game seeds from the clock's millisecond; here the seed is given.
  const qo::test::FixedSeed fixed(static_cast<std::uint32_t>(seed));
  qo::game.currentLevel = static_cast<qo::Level>(level);
  qo::DealGame();
  qo::LayOutBoard();
  for (int i = 0; i < qo::TileCount(); ++i) {
    const qo::Tile& t = qo::game.board[static_cast<std::size_t>(i)];
    std::printf("%d %d %d %d %d %d %d %d\n", i, t.tileNumber, t.tileLeft, t.tileTop, t.tileWidth,
                t.tileHeight, t.tileInk, t.tileFill);
  }
  return 0;
}
