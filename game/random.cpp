/*
 * Steps one state kept in the global game record, so each draw moves the later ones.
 */
#include "game/random.h"

#include "game/state.h"

namespace qo {

void SeedRandom(std::uint32_t seed) { game.randomState = seed; }

int NextRandom() {
  game.randomState = game.randomState * 214013u + 2531011u;  // wraps modulo 2^32
  return static_cast<int>((game.randomState >> 16) & 0x7FFFu);
}

}  // namespace qo
