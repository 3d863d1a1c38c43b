// Where the window goes: the position it asks for where it fits, kept inside
// the usable area where it fits but strays, its frame's top-left corner at
// the usable area's where it does not fit.
#include "shell/sdl/placement.h"

#include <gtest/gtest.h>

namespace win::sdl {
namespace {

TEST(Placement, KeepsTheFrameTopLeftInsideTheUsableArea) {
  struct Case {
    const char* what;
    Spot wanted;
    int width;
    int height;
    FrameExtents frame;
    Area usable;
    Spot placed;
  };
  // The game's window is 481 x 400 within its own reckoning of the frame:
  // 3 on the sides and below, 21 above.
  const FrameExtents game{3, 21, 3, 3};
  const Case cases[] = {
      {"centred on a large screen", {271, 183}, 481, 400, game, {0, 0, 1024, 768}, {271, 183}},
      {"a small screen", {-40, -51}, 481, 400, game, {0, 0, 400, 300}, {3, 21}},
      {"too narrow only", {-40, 100}, 481, 400, game, {0, 0, 400, 768}, {3, 100}},
      {"too low only", {100, -51}, 481, 400, game, {0, 0, 1024, 300}, {100, 21}},
      {"a panel above and at the left", {-40, -51}, 481, 400, game, {50, 30, 350, 270}, {53, 51}},
      {"fits, but under a top panel", {271, 10}, 481, 400, game, {0, 40, 1024, 728}, {271, 61}},
      {"fits, but past the right and bottom edges",
       {600, 500},
       481,
       400,
       game,
       {0, 0, 1024, 768},
       {540, 365}},
      {"fits exactly", {3, 21}, 481, 400, game, {0, 0, 487, 424}, {3, 21}},
      {"one pixel too wide", {1, 21}, 481, 400, game, {0, 0, 486, 424}, {3, 21}},
      {"a second screen's area", {-40, -51}, 481, 400, game, {1024, 0, 400, 300}, {1027, 21}},
      {"no frame", {-40, -51}, 481, 400, {}, {0, 0, 400, 300}, {0, 0}},
      {"a manager's larger frame", {-40, -51}, 481, 400, {1, 37, 1, 1}, {0, 0, 400, 300}, {1, 37}},
      {"no usable area known", {-40, -51}, 481, 400, game, {0, 0, 0, 0}, {-40, -51}},
  };
  for (const Case& c : cases) {
    const Spot placed = PlaceWindow(c.wanted, c.width, c.height, c.frame, c.usable);
    EXPECT_EQ(placed.x, c.placed.x) << c.what;
    EXPECT_EQ(placed.y, c.placed.y) << c.what;
  }
}

}  // namespace
}  // namespace win::sdl
