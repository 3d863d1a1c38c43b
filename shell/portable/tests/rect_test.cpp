// Rectangle intersection as the backends without the system's use it to clip
// what they copy to the screen: rectangles that only touch share nothing.
#include <gtest/gtest.h>

#include "shell/win.h"

namespace {

TEST(PortableRect, IntersectionIsTheCommonPartOrNothing) {
  struct Case {
    const char* what;
    win::Rect a;
    win::Rect b;
    bool overlap;
    win::Rect common;
  };
  const Case cases[] = {
      {"touching at the right", {0, 0, 10, 10}, {10, 0, 20, 10}, false, {}},
      {"touching below", {0, 0, 10, 10}, {0, 10, 10, 20}, false, {}},
      {"side by side, apart", {0, 0, 10, 10}, {15, 2, 20, 8}, false, {}},
      {"one above the other, apart", {0, 0, 10, 10}, {2, 15, 8, 20}, false, {}},
      {"corners overlapping", {0, 0, 10, 10}, {9, 8, 20, 20}, true, {9, 8, 10, 10}},
      {"the other way round", {9, 8, 20, 20}, {0, 0, 10, 10}, true, {9, 8, 10, 10}},
      {"one inside the other", {0, 0, 10, 10}, {2, 3, 4, 5}, true, {2, 3, 4, 5}},
      {"crossing", {0, 4, 30, 6}, {12, 0, 14, 50}, true, {12, 4, 14, 6}},
      {"no width", {0, 0, 0, 10}, {0, 0, 10, 10}, false, {}},
      {"no height", {0, 5, 10, 5}, {0, 0, 10, 10}, false, {}},
  };
  for (const Case& c : cases) {
    win::Rect out{1, 2, 3, 4};
    EXPECT_EQ(win::IntersectRect(&out, &c.a, &c.b), c.overlap) << c.what;
    EXPECT_EQ(out.left, c.common.left) << c.what;
    EXPECT_EQ(out.top, c.common.top) << c.what;
    EXPECT_EQ(out.right, c.common.right) << c.what;
    EXPECT_EQ(out.bottom, c.common.bottom) << c.what;
  }
}

}  // namespace
