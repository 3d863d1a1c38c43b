// The game's own pseudo-random generator: a 32-bit linear congruential
// generator with fixed constants, so that a seed and a level always give the
// same board.
#pragma once

#include <cstdint>

namespace qo {

void SeedRandom(std::uint32_t seed);
// Advances the state and returns bits 16 to 30 of it: 0 to 32767.
int NextRandom();

}  // namespace qo
