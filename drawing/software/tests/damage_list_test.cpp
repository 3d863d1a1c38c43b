// The damage list: which rectangles are kept apart and which merged, and
// that whatever is added stays covered.
#include "drawing/software/damage_list.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/case_name.h"

namespace {

using gfx::sw::DamageList;
using gfx::sw::Rect;

bool Same(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Describe(const DamageList& list) {
  std::string out;
  for (const Rect& r : list) {
    out += "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + "} ";
  }
  return out;
}

bool Covered(const DamageList& list, int x, int y) {
  for (const Rect& r : list) {
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  }
  return false;
}

struct MergeCase {
  const char* name;
  long long overhead;
  std::vector<Rect> added;
  std::vector<Rect> expected;  // in any order
};

const MergeCase MergeCases[] = {
    {"EmptyAddsNothing", 0, {{5, 5, 5, 9}, {3, 3, 1, 4}}, {}},
    {"ContainedIsAbsorbed", 0, {{0, 0, 10, 10}, {2, 2, 4, 4}}, {{0, 0, 10, 10}}},
    {"ContainingAbsorbsWhatItHolds",
     0,
     {{2, 2, 4, 4}, {6, 6, 7, 7}, {0, 0, 10, 10}},
     {{0, 0, 10, 10}}},
    {"SideBySideBecomeOne", 0, {{0, 0, 10, 5}, {10, 0, 20, 5}}, {{0, 0, 20, 5}}},
    // A tile in the board and the strip's changed digit: far apart.
    {"TileAndStripDigitStayApart",
     256,
     {{200, 150, 240, 190}, {150, 364, 158, 376}},
     {{200, 150, 240, 190}, {150, 364, 158, 376}}},
    // The union wastes 20 x 10 - 2 x 50 = 100 pixels: merged at that
    // overhead, kept apart below it.
    {"MergedWhenTheWasteIsTheOverhead", 100, {{0, 0, 5, 10}, {15, 0, 20, 10}}, {{0, 0, 20, 10}}},
    {"ApartWhenTheWasteExceedsTheOverhead",
     99,
     {{0, 0, 5, 10}, {15, 0, 20, 10}},
     {{0, 0, 5, 10}, {15, 0, 20, 10}}},
    // A merge can bring the union within reach of another rectangle.
    {"AUnionMergesOnward", 0, {{0, 0, 10, 10}, {20, 0, 30, 10}, {10, 0, 20, 10}}, {{0, 0, 30, 10}}},
};

class DamageListMerge : public testing::TestWithParam<MergeCase> {};

TEST_P(DamageListMerge, KeepsApartWhatCostsLessApart) {
  const MergeCase& c = GetParam();
  DamageList list(c.overhead);
  for (const Rect& r : c.added) list.Add(r);
  ASSERT_EQ(list.Size(), static_cast<int>(c.expected.size())) << Describe(list);
  for (const Rect& want : c.expected) {
    bool found = false;
    for (const Rect& r : list) found = found || Same(r, want);
    EXPECT_TRUE(found) << "missing {" << want.left << "," << want.top << "," << want.right << ","
                       << want.bottom << "} in " << Describe(list);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamageListMerge, testing::ValuesIn(MergeCases),
                         qo::test::CaseName());

// The screen's lists are made without an overhead: there a union is taken
// only when it adds no pixel, so one unchanged pixel more keeps two apart.
TEST(DamageList, ADefaultListMergesOnlyWhatAddsNoPixel) {
  DamageList list;
  list.Add(Rect{0, 0, 1, 1});
  list.Add(Rect{1, 0, 2, 2});  // their union, 2 x 2, adds one pixel
  EXPECT_EQ(list.Size(), 2) << Describe(list);
}

TEST(DamageList, AFullListMergesTheCheapestPair) {
  DamageList list;
  // A row of far-apart squares, then one more: only the two closest of all
  // (the last one and its neighbour 1 pixel away) become one.
  for (int i = 0; i < DamageList::Capacity; ++i) list.Add(Rect{i * 20, 0, i * 20 + 4, 4});
  list.Add(Rect{DamageList::Capacity * 20 - 15, 0, DamageList::Capacity * 20 - 11, 4});
  ASSERT_EQ(list.Size(), DamageList::Capacity);
  const Rect merged{(DamageList::Capacity - 1) * 20, 0, DamageList::Capacity * 20 - 11, 4};
  bool found = false;
  for (const Rect& r : list) found = found || Same(r, merged);
  EXPECT_TRUE(found) << Describe(list);
  EXPECT_EQ(list.Bounds().right, DamageList::Capacity * 20 - 11);
}

// Random rectangles, many more than the list holds: every pixel added stays
// covered, and no rectangle reaches beyond the bounds of what was added.
TEST(DamageList, EveryAddedPixelStaysCovered) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    const auto pick = [&](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    DamageList list(pick(0, 2) * 200);
    std::vector<Rect> added;
    Rect bounds;
    for (int i = 0; i < pick(1, 60); ++i) {
      const int left = pick(0, 90);
      const int top = pick(0, 90);
      const Rect r{left, top, left + pick(1, 12), top + pick(1, 12)};
      added.push_back(r);
      list.Add(r);
      bounds = bounds.Empty()
                   ? r
                   : Rect{std::min(bounds.left, r.left), std::min(bounds.top, r.top),
                          std::max(bounds.right, r.right), std::max(bounds.bottom, r.bottom)};
    }
    ASSERT_LE(list.Size(), DamageList::Capacity);
    EXPECT_TRUE(Same(list.Bounds(), bounds)) << "seed " << seed;
    for (const Rect& r : added) {
      for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
          ASSERT_TRUE(Covered(list, x, y)) << "seed " << seed << " pixel " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
