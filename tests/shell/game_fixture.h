// The whole game started on the headless window in a fresh working
// directory, with the deal's seed fixed so boards are known.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "champions/champions_file.h"
#include "drawing/software/surface.h"
#include "game/state.h"
#include "shell/app.h"
#include "shell/headless/headless.h"
#include "tests/support/fixed_seed.h"
#include "tests/support/headless_game.h"
#include "tests/support/pixels.h"
#include "tests/support/scratch_directory.h"

namespace qo::test {

namespace hl = win::headless;

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousDirectory = std::filesystem::current_path();
    directory = MakeScratchDirectory("qo-game-");
    std::filesystem::current_path(directory);
    ResetGameState();
    hl::Reset();
    seed_.emplace(0);
  }

  void TearDown() override {
    seed_.reset();
    hl::Reset();
    std::filesystem::current_path(previousDirectory);
    std::filesystem::remove_all(directory);
  }

  // Start-up as the program does it, then the little level's worked board
  // (seed 0) through the menu.
  void StartOnWorkedBoard() {
    ASSERT_TRUE(StartHeadlessGame(LevelLittle));
    ASSERT_EQ(game.currentLevel, LevelLittle);
  }

  // The seed of the deals from now on (0 at the start of each test).
  void FixSeed(std::uint32_t seed) { seed_->Set(seed); }

  static void Pump() { hl::PumpMessages(); }

  // The centre of the tile that carries `number`.
  static std::pair<int, int> CentreOf(int number) {
    for (int i = 0; i < TileCount(); ++i) {
      const Tile& t = game.board[static_cast<std::size_t>(i)];
      if (t.tileNumber == number)
        return {t.tileLeft + t.tileWidth / 2, t.tileTop + t.tileHeight / 2};
    }
    ADD_FAILURE() << "no tile " << number;
    return {0, 0};
  }

  static void ClickNumber(int number) {
    const auto [x, y] = CentreOf(number);
    hl::Click(x, y);
    Pump();
  }

  // Finds every number in order; the game ends on the last.
  static void FinishGame() {
    for (int n = game.nextNumber; n <= TileCount(); ++n) ClickNumber(n);
  }

  // The current game finished with a time that ranks: name entry.
  void ReachNameEntry() {
    StartOnWorkedBoard();
    FinishGame();
    ASSERT_EQ(game.phase, PhaseNameEntry);
  }

  void ReachRecordSaved(const char* name = "Ann") {
    ReachNameEntry();
    for (const char* c = name; *c != '\0'; ++c) hl::Char(static_cast<unsigned char>(*c));
    hl::KeyDown(win::VK_RETURN);
    Pump();
    ASSERT_EQ(game.phase, PhaseRecordSaved);
  }

  void ReachGameOver() {
    StartOnWorkedBoard();
    for (int n = 1; n < TileCount(); ++n) ClickNumber(n);
    game.elapsedSeconds = EmptyEntryTime;  // never ranks
    ClickNumber(TileCount());
    ASSERT_EQ(game.phase, PhaseGameOver);
  }

  static std::uint32_t BoardPixel(int x, int y) { return gfx::GetPixel(game.boardDc, x, y); }

  std::filesystem::path previousDirectory;
  std::filesystem::path directory;

 private:
  std::optional<FixedSeed> seed_;
};

}  // namespace qo::test
