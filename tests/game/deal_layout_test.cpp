// The generator, the deal and the layout, checked against the worked board
// (seed 0, little level) and the rules every board keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "game/deal.h"
#include "game/layout.h"
#include "game/random.h"
#include "game/state.h"
#include "tests/support/fixed_seed.h"

namespace qo {
namespace {

class DealTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGameState(); }

  static void Deal(std::uint32_t seed, Level level) {
    const test::FixedSeed fixed(seed);
    game.currentLevel = level;
    DealGame();
    LayOutBoard();
  }
};

TEST(RandomTest, FirstValuesAndRange) {
  ResetGameState();
  SeedRandom(1);
  EXPECT_EQ(NextRandom(), 41);
  SeedRandom(0);
  EXPECT_EQ(NextRandom(), 38);
  // The state runs through values with bit 31 set; results stay in 0..32767.
  bool sawHighBit = false;
  for (int i = 0; i < 10000; ++i) {
    const int value = NextRandom();
    ASSERT_GE(value, 0);
    ASSERT_LE(value, 32767);
    sawHighBit = sawHighBit || (game.randomState & 0x80000000u) != 0;
  }
  EXPECT_TRUE(sawHighBit);
}

TEST(RandomTest, SameSeedSameSequence) {
  std::array<int, 50> first{};
  SeedRandom(4242);
  for (int& v : first) v = NextRandom();
  SeedRandom(4242);
  for (int v : first) EXPECT_EQ(NextRandom(), v);
}

struct WorkedTile {
  int number, left, top, width, height, ink, fill;
};
constexpr WorkedTile workedBoard[13] = {
    {8, 178, 77, 60, 60, 0, 7},    {9, 26, 128, 60, 60, 2, 19},    {7, 131, 264, 60, 60, 18, 1},
    {5, 268, 231, 60, 60, 19, 5},  {2, 413, 219, 60, 60, 2, 0},    {10, 91, 145, 40, 80, 2, 1},
    {3, 370, 269, 40, 80, 4, 2},   {4, 361, 17, 40, 80, 13, 10},   {6, 432, 29, 40, 80, 10, 1},
    {1, 361, 188, 40, 80, 9, 7},   {11, 271, 182, 80, 40, 17, 15}, {13, 57, 32, 80, 40, 13, 19},
    {12, 363, 131, 80, 40, 18, 5},
};

TEST_F(DealTest, WorkedBoardOfSeedZero) {
  Deal(0, LevelLittle);
  for (int i = 0; i < 13; ++i) {
    const Tile& t = game.board[static_cast<std::size_t>(i)];
    const WorkedTile& w = workedBoard[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(t.tileNumber, w.number);
    EXPECT_EQ(t.tileLeft, w.left);
    EXPECT_EQ(t.tileTop, w.top);
    EXPECT_EQ(t.tileWidth, w.width);
    EXPECT_EQ(t.tileHeight, w.height);
    EXPECT_EQ(t.tileInk, w.ink);
    EXPECT_EQ(t.tileFill, w.fill);
  }
  EXPECT_EQ(game.nextNumber, 1);
  EXPECT_EQ(game.elapsedSeconds, 0);
}

TEST_F(DealTest, ShuffleDrawsExactly400Values) {
  // 22 placement attempts (44 values) and 24 colour pairs (48 values) follow
  // the shuffle's 400 on the worked board.
  Deal(0, LevelLittle);
  const std::uint32_t afterBoard = game.randomState;
  SeedRandom(0);
  for (int i = 0; i < 400 + 44 + 48; ++i) NextRandom();
  EXPECT_EQ(game.randomState, afterBoard);
}

TEST_F(DealTest, DealResetsCountersAndSizesFollowThePlan) {
  game.nextNumber = 9;
  game.elapsedSeconds = 77;
  game.bestTime = {11, 22, 33};
  Deal(5, LevelGreatest);
  EXPECT_EQ(game.nextNumber, 1);
  EXPECT_EQ(game.elapsedSeconds, 0);
  // The whole board is dealt, and nothing past it.
  EXPECT_EQ(game.bestTime, (std::array<std::int32_t, LevelCount>{11, 22, 33}));
  struct Row {
    int first, last, width, height;
  };
  constexpr Row plan[] = {{0, 4, 60, 60},   {5, 9, 40, 80},   {10, 14, 80, 40},
                          {15, 24, 40, 40}, {25, 34, 30, 40}, {35, 44, 40, 30},
                          {45, 54, 30, 30}, {55, 64, 20, 30}, {65, 68, 30, 20}};
  for (const Row& row : plan) {
    for (int i = row.first; i <= row.last; ++i) {
      EXPECT_EQ(game.board[static_cast<std::size_t>(i)].tileWidth, row.width) << i;
      EXPECT_EQ(game.board[static_cast<std::size_t>(i)].tileHeight, row.height) << i;
    }
  }
}

// Every seed the clock can give, at every level: the numbers are a
// permutation, tiles keep to the placement range, never overlap (touching is
// allowed), and every colour pair contrasts.
TEST_F(DealTest, EveryBoardKeepsTheRules) {
  int touchingPairs = 0;
  for (int level = 0; level < LevelCount; ++level) {
    for (std::uint32_t seed = 0; seed < 1000; ++seed) {
      Deal(seed, static_cast<Level>(level));
      const int count = TileCount();
      std::vector<bool> seen(static_cast<std::size_t>(count) + 1, false);
      for (int i = 0; i < count; ++i) {
        const Tile& a = game.board[static_cast<std::size_t>(i)];
        ASSERT_GE(a.tileNumber, 1);
        ASSERT_LE(a.tileNumber, count);
        ASSERT_FALSE(seen[static_cast<std::size_t>(a.tileNumber)]);
        seen[static_cast<std::size_t>(a.tileNumber)] = true;
        ASSERT_GE(a.tileLeft, 2);
        ASSERT_LE(a.tileLeft, BoardWidth - a.tileWidth - 3);
        ASSERT_GE(a.tileTop, 2);
        ASSERT_LE(a.tileTop, BoardHeight - a.tileHeight - 3);
        ASSERT_TRUE(IsContrastingPair(PaletteColours[a.tileInk], PaletteColours[a.tileFill]));
        for (int j = 0; j < i; ++j) {
          const Tile& b = game.board[static_cast<std::size_t>(j)];
          const bool apartX =
              a.tileLeft + a.tileWidth <= b.tileLeft || b.tileLeft + b.tileWidth <= a.tileLeft;
          const bool apartY =
              a.tileTop + a.tileHeight <= b.tileTop || b.tileTop + b.tileHeight <= a.tileTop;
          ASSERT_TRUE(apartX || apartY) << "seed " << seed << " tiles " << j << ", " << i;
          if ((a.tileLeft + a.tileWidth == b.tileLeft || b.tileLeft + b.tileWidth == a.tileLeft ||
               a.tileTop + a.tileHeight == b.tileTop || b.tileTop + b.tileHeight == a.tileTop) &&
              !(apartX && apartY))
            ++touchingPairs;
        }
      }
    }
  }
  // Edge-to-edge placements occur, so the test above really sees them pass.
  EXPECT_GT(touchingPairs, 0);
}

// Over all 1000 seeds: the little level never restarts, the medium level
// restarts once for 7 seeds, the greatest needs more than one pass for 61.
// These counts pin down the retry limit and the restart of the whole pass.
TEST_F(DealTest, PlacementRestartsOverAllSeeds) {
  struct Expect {
    Level level;
    int seedsRestarted;
    int maxPasses;
  };
  for (const Expect& e :
       {Expect{LevelLittle, 0, 1}, Expect{LevelMedium, 7, 2}, Expect{LevelGreatest, 61, 3}}) {
    int restarted = 0;
    int maxPasses = 0;
    for (std::uint32_t seed = 0; seed < 1000; ++seed) {
      Deal(seed, e.level);
      restarted += LastPlacementPasses() > 1 ? 1 : 0;
      maxPasses = std::max(maxPasses, LastPlacementPasses());
    }
    EXPECT_EQ(restarted, e.seedsRestarted) << "level " << e.level;
    EXPECT_EQ(maxPasses, e.maxPasses) << "level " << e.level;
  }
}

TEST(IntersectRectTest, TouchingIsNotOverlapping) {
  struct Case {
    win::Rect a, b;
    bool overlap;
    win::Rect common;  // what is written: all zeros without an overlap
  };
  const Case cases[] = {
      {{0, 0, 10, 10}, {10, 0, 20, 10}, false, {0, 0, 0, 0}},   // side by side
      {{0, 0, 10, 10}, {0, 10, 10, 20}, false, {0, 0, 0, 0}},   // one above the other
      {{0, 0, 10, 10}, {9, 0, 20, 10}, true, {9, 0, 10, 10}},   // one shared column
      {{0, 0, 10, 10}, {0, 9, 10, 20}, true, {0, 9, 10, 10}},   // one shared row
      {{0, 0, 10, 10}, {3, 3, 4, 4}, true, {3, 3, 4, 4}},       // inside
      {{0, 0, 10, 10}, {10, 10, 20, 20}, false, {0, 0, 0, 0}},  // corner to corner
  };
  for (const Case& c : cases) {
    for (const auto& [first, second] : {std::pair{c.a, c.b}, std::pair{c.b, c.a}}) {
      win::Rect out{1, 1, 1, 1};
      EXPECT_EQ(win::IntersectRect(&out, &first, &second), c.overlap);
      EXPECT_EQ(out.left, c.common.left);
      EXPECT_EQ(out.top, c.common.top);
      EXPECT_EQ(out.right, c.common.right);
      EXPECT_EQ(out.bottom, c.common.bottom);
    }
  }
}

TEST(ContrastTest, PairCounts) {
  int acceptable = 0;
  for (gfx::Colour ink : PaletteColours)
    for (gfx::Colour fill : PaletteColours) acceptable += IsContrastingPair(ink, fill) ? 1 : 0;
  EXPECT_EQ(acceptable, 170);
  // Colour 12 (grey) pairs with nothing; a colour never pairs with itself.
  for (gfx::Colour other : PaletteColours) {
    EXPECT_FALSE(IsContrastingPair(PaletteColours[12], other));
    EXPECT_FALSE(IsContrastingPair(other, PaletteColours[12]));
    EXPECT_FALSE(IsContrastingPair(other, other));
  }
  // Exactly 200 in one channel is enough; 199 is not.
  EXPECT_TRUE(IsContrastingPair(gfx::Rgb(200, 240, 0), gfx::Rgb(0, 180, 0)));
  EXPECT_FALSE(IsContrastingPair(gfx::Rgb(199, 240, 0), gfx::Rgb(0, 180, 0)));
  // Roles are independent.
  EXPECT_TRUE(IsContrastingPair(PaletteColours[0], PaletteColours[7]));
  EXPECT_TRUE(IsContrastingPair(PaletteColours[7], PaletteColours[0]));
}

}  // namespace
}  // namespace qo
