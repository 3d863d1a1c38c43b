// Fixes the seed of every deal while it is in scope: the game seeds each deal
// from the clock's millisecond, and this puts a chosen value in its place
// (the generator takes it as the full 32-bit value). The clock reader and
// the seed that were in force come back at the end of the scope, so scopes
// nest.
#pragma once

#include <cstdint>

#include "game/deal.h"

namespace qo::test {

class FixedSeed {
 public:
  explicit FixedSeed(std::uint32_t seed = 0)
      : previousReader_(readClockMillisecond), previousSeed_(current) {
    current = seed;
    readClockMillisecond = &Read;
  }
  ~FixedSeed() {
    readClockMillisecond = previousReader_;
    current = previousSeed_;
  }
  FixedSeed(const FixedSeed&) = delete;
  FixedSeed& operator=(const FixedSeed&) = delete;

  // The seed of the deals from now on.
  void Set(std::uint32_t seed) { current = seed; }

 private:
  static int Read() { return static_cast<int>(current); }

  static inline std::uint32_t current = 0;
  ClockReader previousReader_;
  std::uint32_t previousSeed_;
};

}  // namespace qo::test
