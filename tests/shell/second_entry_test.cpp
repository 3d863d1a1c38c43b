// The second time round and the whole length: a later name entry opens with
// the name typed last and its caret after it, and stores it again; a name of
// the full eleven characters shows whole in the name box, in the table as
// just stored, in the table of another visit and after a restart.
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "champions/champions_file.h"
#include "game/deal.h"
#include "tests/shell/game_fixture.h"

namespace qo::test {
namespace {

constexpr int NameTop = 207;
constexpr int CharacterStep = 24;  // the name box's characters
constexpr int TableCell = 16;      // a character cell in the table

// Pixels of `colour` in the board's rectangle.
int CountColour(int left, int top, int right, int bottom, gfx::Colour colour) {
  int count = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) count += gfx::GetPixel(game.boardDc, x, y) == colour;
  return count;
}

// Character cell `i` of the name box holds drawn text.
bool BoxCharacterShown(int i) {
  const int left = 115 + CharacterStep * i;
  return CountColour(left, NameTop, left + 16, NameTop + 24, gfx::Rgb(0, 255, 0)) > 0;
}

// Character cell `i` of the table's row `rank` holds text of `colour`.
bool TableCharacterShown(int rank, int i, gfx::Colour colour) {
  const int left = 115 + TableCell * i;
  const int top = 70 + 25 * rank;
  return CountColour(left, top, left + TableCell, top + 24, colour) > 0;
}

// Runs caret ticks until one shows the caret; false if none does.
bool CaretShownAt(int length) {
  for (int tick = 0; tick < 2; ++tick) {
    const bool on = game.caretSign > 0;
    hl::Post(win::WM_TIMER, CaretTimer);
    hl::PumpMessages();
    if (on) {
      const int left = 115 + CharacterStep * length;
      return CountColour(left, 231, left + 14, 232, gfx::Rgb(0, 255, 0)) == 14;
    }
  }
  return false;
}

TEST_F(GameTest, ALaterNameEntryOpensWithTheLastNameAndStoresItAgain) {
  ReachRecordSaved("Ann");
  // The next game, at another level: its name box shows "Ann", the caret
  // after it, and Enter stores "Ann" there without a key typed.
  hl::Command(CommandGreatest);
  Pump();
  FinishGame();
  ASSERT_EQ(game.phase, PhaseNameEntry);
  EXPECT_EQ(game.pendingNameLength, 3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(BoxCharacterShown(i)) << i;
  EXPECT_FALSE(BoxCharacterShown(3));
  EXPECT_TRUE(CaretShownAt(3));
  hl::KeyDown(win::VK_RETURN);
  Pump();
  ASSERT_EQ(game.phase, PhaseRecordSaved);
  const ChampionEntry& stored = game.championTable[LevelGreatest][0];
  EXPECT_EQ(stored.name(0), 'A');
  EXPECT_EQ(stored.name(2), 'n');
  EXPECT_EQ(stored.name(3), 0);
  // Both records are in the file.
  ResetGameState();
  LoadChampions();
  EXPECT_EQ(game.championTable[LevelLittle][0].name(0), 'A');
  EXPECT_EQ(game.championTable[LevelGreatest][0].name(1), 'n');
}

TEST_F(GameTest, AFullLengthNameShowsWholeInEveryView) {
  const char name[] = "Maximiliana";  // eleven
  static_assert(sizeof name - 1 == NameLength);
  ReachNameEntry();
  for (const char* c = name; *c != '\0'; ++c) hl::Char(static_cast<unsigned char>(*c));
  Pump();
  for (int i = 0; i < NameLength; ++i) EXPECT_TRUE(BoxCharacterShown(i)) << "box " << i;
  EXPECT_TRUE(CaretShownAt(NameLength));

  hl::KeyDown(win::VK_RETURN);
  Pump();
  ASSERT_EQ(game.phase, PhaseRecordSaved);
  const auto wholeRow = [](gfx::Colour colour) {
    for (int i = 0; i < NameLength; ++i)
      if (!TableCharacterShown(0, i, colour)) return false;
    return !TableCharacterShown(0, NameLength, colour);
  };
  EXPECT_TRUE(wholeRow(gfx::Rgb(0, 255, 0))) << "as stored, marked";
  hl::Click(321, 43);  // another level's table, then this one's again
  Pump();
  hl::Click(279, 43);
  Pump();
  ASSERT_EQ(game.phase, PhaseChampions);
  EXPECT_TRUE(wholeRow(gfx::Rgb(0, 180, 0))) << "on a later visit";

  // After a restart, from the file.
  StopHeadlessGame();
  ASSERT_TRUE(StartHeadlessGame(LevelLittle));
  hl::Command(CommandChampions);
  Pump();
  EXPECT_TRUE(wholeRow(gfx::Rgb(0, 180, 0))) << "after a restart";
  for (int i = 0; i < NameLength; ++i)
    EXPECT_EQ(game.championTable[LevelLittle][0].name(i), name[i]) << i;
}

// The deal is seeded from the clock's milliseconds: games started a few
// milliseconds apart, all within one second, each get a board of their own.
TEST_F(GameTest, GamesStartedWithinOneSecondGetBoardsOfTheirOwn) {
  StartOnWorkedBoard();
  const ClockReader fixed = readClockMillisecond;
  readClockMillisecond = &win::LocalMillisecond;
  std::set<std::vector<int>> boards;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) {
    hl::Command(CommandNew);
    Pump();
    std::vector<int> numbers;
    for (int t = 0; t < TileCount(); ++t)
      numbers.push_back(game.board[static_cast<std::size_t>(t)].tileNumber);
    boards.insert(numbers);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  const auto took = std::chrono::steady_clock::now() - start;
  readClockMillisecond = fixed;
  if (took >= std::chrono::seconds(1)) GTEST_SKIP() << "the games took a second or more";
  EXPECT_EQ(boards.size(), 5u);
}

}  // namespace
}  // namespace qo::test
