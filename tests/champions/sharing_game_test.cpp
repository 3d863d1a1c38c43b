// Two games in one folder, played through the window: the record this game
// stores after the other one saved a better (or equal) time is shown marked
// where it stands in the merged table.
#include <string>

#include "../shell/game_fixture.h"
#include "champions/champions_file.h"
#include "champions_test_support.h"
#include "game/state.h"

namespace qo::test {
namespace {

// Whether any pixel of the name column of `row` is the marked row's green.
bool RowMarked(int row) {
  for (int x = 115; x < 115 + 16 * 6; ++x) {
    for (int y = 70 + 25 * row; y < 70 + 25 * row + 24; ++y) {
      if (gfx::GetPixel(game.boardDc, x, y) == gfx::Rgb(0, 255, 0)) return true;
    }
  }
  return false;
}

using SharedGameTest = GameTest;

TEST_F(SharedGameTest, TheMergedRecordIsMarkedWhereItNowStands) {
  StartOnWorkedBoard();  // no file yet: the default table
  FinishGame();
  ASSERT_EQ(game.phase, PhaseNameEntry);
  ASSERT_EQ(game.recordRank, 0);
  const int seconds = game.elapsedSeconds;
  // Meanwhile another game in this folder stored the same time first.
  ChampionTable theirs = DefaultChampionTable();
  theirs[LevelLittle][0] = MakeEntry("Theirs", seconds);
  ASSERT_TRUE(WriteChampionsFile(ChampionsFileName, theirs, fileKeyTable));

  for (char c : std::string("Mine")) hl::Char(static_cast<unsigned char>(c));
  hl::KeyDown(win::VK_RETURN);
  Pump();
  ASSERT_EQ(game.phase, PhaseRecordSaved);
  // The tie goes below the earlier record.
  EXPECT_EQ(game.recordRank, 1);
  EXPECT_EQ(game.championTable[LevelLittle][0], MakeEntry("Theirs", seconds));
  EXPECT_EQ(game.championTable[LevelLittle][1], MakeEntry("Mine", seconds));
  ChampionTable onDisk{};
  ASSERT_TRUE(ReadChampionsFile(ChampionsFileName, fileKeyTable, &onDisk));
  EXPECT_EQ(onDisk, game.championTable);
  EXPECT_FALSE(RowMarked(0));
  EXPECT_TRUE(RowMarked(1));
}

}  // namespace
}  // namespace qo::test
