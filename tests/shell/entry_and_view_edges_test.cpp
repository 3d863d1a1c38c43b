// The edges of the name entry, the champions tabs and the completion panel's
// time, each at the numbers on both sides, sent as messages to the window.
#include <gtest/gtest.h>

#include <array>

#include "tests/shell/game_fixture.h"

namespace qo::test {
namespace {

struct CodeCase {
  unsigned code;
  bool accepted;
};

// Either side of each accepted range: digits, A to z, 192 to 255.
constexpr CodeCase codeCases[] = {
    {0, false},   {8, false},   {13, false}, {27, false}, {32, false},  {47, false},
    {48, true},   {57, true},   {58, false}, {64, false}, {65, true},   {90, true},
    {91, true},   {96, true},   {97, true},  {122, true}, {123, false}, {127, false},
    {128, false}, {191, false}, {192, true}, {223, true}, {255, true},
};

TEST_F(GameTest, TypedCodesAtTheEdgesOfTheAcceptedRanges) {
  ReachNameEntry();
  for (const CodeCase& c : codeCases) {
    SCOPED_TRACE(c.code);
    ASSERT_EQ(game.pendingNameLength, 0);
    const int presents = hl::Presents();
    hl::Char(c.code);
    Pump();
    EXPECT_EQ(game.pendingNameLength, c.accepted ? 1 : 0);
    EXPECT_EQ(game.pendingName[0], c.accepted ? static_cast<int>(c.code) : 0);
    EXPECT_EQ(hl::Presents() > presents, c.accepted) << "an ignored code draws nothing";
    if (c.accepted) {
      hl::KeyDown(win::VK_BACK);
      Pump();
    }
  }
  EXPECT_EQ(game.phase, PhaseNameEntry);
}

TEST_F(GameTest, ElevenCharactersAtMostAndBackspaceRemovesTheLast) {
  ReachNameEntry();
  const char typed[] = "abcdefghijkl";  // twelve
  for (int i = 0; i < 12; ++i) hl::Char(static_cast<unsigned char>(typed[i]));
  Pump();
  ASSERT_EQ(game.pendingNameLength, 11);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(game.pendingName[static_cast<std::size_t>(i)], typed[i]);
  hl::KeyDown(win::VK_BACK);
  Pump();
  EXPECT_EQ(game.pendingNameLength, 10);
  EXPECT_EQ(game.pendingName[10], 0);
  hl::Char('z');
  Pump();
  EXPECT_EQ(game.pendingNameLength, 11);
  EXPECT_EQ(game.pendingName[10], 'z');
  // Backspace to empty, then once more: nothing changes, nothing is drawn.
  for (int i = 0; i < 11; ++i) hl::KeyDown(win::VK_BACK);
  Pump();
  ASSERT_EQ(game.pendingNameLength, 0);
  EXPECT_EQ(game.pendingName, (std::array<std::int32_t, 11>{}));
  const int presents = hl::Presents();
  hl::KeyDown(win::VK_BACK);
  Pump();
  EXPECT_EQ(game.pendingNameLength, 0);
  EXPECT_EQ(hl::Presents(), presents);
}

constexpr int NoTab = -1;

struct TabPress {
  int x, y;
  int tab;  // the level whose table the press shows, or NoTab
};

// A tab's left column and top row are its border, not the tab; its right
// and bottom edges are outside it and so are its last border lines.
constexpr TabPress tabPresses[] = {
    {259, 43, NoTab}, {260, 43, 0},     {279, 43, 0},     {298, 43, 0},     {299, 43, NoTab},
    {300, 43, NoTab}, {301, 43, NoTab}, {302, 43, 1},     {340, 43, 1},     {341, 43, NoTab},
    {343, 43, NoTab}, {344, 43, 2},     {382, 43, 2},     {383, 43, NoTab}, {279, 28, NoTab},
    {279, 29, 0},     {279, 57, 0},     {279, 58, NoTab}, {321, 29, 1},     {363, 57, 2},
    {321, 58, NoTab}, {363, 28, NoTab},
};

// White pixels in the label cells of tab `level`: the shown level's label.
int WhiteInLabel(int level) {
  int count = 0;
  for (int y = 33; y < 57; ++y) {
    for (int x = 263 + 42 * level; x < 295 + 42 * level; ++x) {
      count += gfx::GetPixel(game.boardDc, x, y) == gfx::Rgb(255, 255, 255) ? 1 : 0;
    }
  }
  return count;
}

TEST_F(GameTest, PressesOnAndBesideTheTabBorders) {
  StartOnWorkedBoard();
  for (const TabPress& p : tabPresses) {
    SCOPED_TRACE(testing::Message() << "press at " << p.x << ", " << p.y);
    // The panel opened during the game, showing level 1 so that every tab
    // press changes what is shown.
    hl::Command(CommandChampions);
    Pump();
    hl::Click(321, 43);
    Pump();
    ASSERT_EQ(game.phase, PhaseChampions);
    ASSERT_GT(WhiteInLabel(1), 0);
    hl::Click(p.x, p.y);
    Pump();
    if (p.tab == NoTab) {
      EXPECT_EQ(game.phase, PhasePlaying) << "off the tabs the press returns to the board";
      continue;
    }
    EXPECT_EQ(game.phase, PhaseChampions);
    for (int level = 0; level < 3; ++level) {
      EXPECT_EQ(WhiteInLabel(level) > 0, level == p.tab) << "label " << level;
    }
    hl::KeyDown(win::VK_RETURN);
    Pump();
    ASSERT_EQ(game.phase, PhasePlaying);
  }
}

struct TimeCase {
  int seconds;
  int x;  // where the time's text starts
};

constexpr TimeCase timeCases[] = {{0, 125},  {5, 125},   {9, 125},   {10, 117},   {42, 117},
                                  {99, 117}, {100, 109}, {999, 109}, {1000, 109}, {12345, 109}};

// The leftmost column inside the result panel with a pixel of `colour` in
// rows `top` to `top` + 23: where a line of text begins.
int TextLeft(int top, gfx::Colour colour) {
  for (int x = 81; x < 400; ++x) {
    for (int y = top; y < top + 24; ++y) {
      if (gfx::GetPixel(game.boardDc, x, y) == colour) return x;
    }
  }
  return -1;
}

TEST_F(GameTest, TimeTextStartsByItsNumberOfDigits) {
  StartOnWorkedBoard();
  // How far right of its place a "Y" lights its first column, from a "Y"
  // typed into the first name box, at x 115.
  int inset = -1;
  for (const TimeCase& c : timeCases) {
    SCOPED_TRACE(c.seconds);
    hl::Command(CommandNew);
    Pump();
    for (int n = 1; n < TileCount(); ++n) ClickNumber(n);
    game.elapsedSeconds = c.seconds;
    ClickNumber(TileCount());
    ASSERT_TRUE(game.phase == PhaseNameEntry || game.phase == PhaseGameOver);
    if (inset < 0) {
      ASSERT_EQ(game.phase, PhaseNameEntry);
      hl::Char('Y');
      Pump();
      inset = TextLeft(207, gfx::Rgb(0, 255, 0)) - 115;
      ASSERT_GE(inset, 0);
      ASSERT_LT(inset, 16) << "within the character's cell";
    }
    EXPECT_EQ(TextLeft(120, gfx::Rgb(255, 255, 0)) - inset, c.x);
  }
}

}  // namespace
}  // namespace qo::test
