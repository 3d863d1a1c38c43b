// The real game on the headless window: started through StartUp, the same
// start-up QoMain runs, so that tests, benchmarks and tools see the program
// as it starts and cannot drift from it. The deals take the seed of a
// FixedSeed in scope.
#pragma once

#include <cstdint>

#include "game/state.h"
#include "shell/app.h"
#include "shell/headless/headless.h"
#include "tests/support/fixed_seed.h"

namespace qo::test {

// The menu command that chooses `level`.
constexpr unsigned LevelCommand(Level level) {
  return level == LevelLittle   ? CommandLittle
         : level == LevelMedium ? CommandMedium
                                : CommandGreatest;
}

// A fresh headless window and game state, start-up and the messages it
// posted, then `level` chosen from the menu unless the program starts on it.
// False when start-up failed or the level was not taken.
inline bool StartHeadlessGame(Level level) {
  win::headless::Reset();
  ResetGameState();
  if (!StartUp(1)) return false;
  win::headless::PumpMessages();
  if (game.currentLevel != level) {
    win::headless::Command(LevelCommand(level));
    win::headless::PumpMessages();
  }
  return game.currentLevel == level;
}

// Releases what start-up made and forgets the window.
inline void StopHeadlessGame() {
  ReleaseResources();
  win::headless::Reset();
}

// The game started at `level` with every deal seeded by `seed` for the
// object's lifetime, stopped at its end.
class HeadlessGame {
 public:
  HeadlessGame(Level level, std::uint32_t seed) : seed_(seed), started_(StartHeadlessGame(level)) {}
  ~HeadlessGame() { StopHeadlessGame(); }
  HeadlessGame(const HeadlessGame&) = delete;
  HeadlessGame& operator=(const HeadlessGame&) = delete;

  bool Started() const { return started_; }
  // The seed of the next deals ("New", a level command).
  void Reseed(std::uint32_t seed) { seed_.Set(seed); }

 private:
  FixedSeed seed_;
  bool started_;
};

}  // namespace qo::test
