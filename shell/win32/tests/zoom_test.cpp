// The arithmetic of the zoomed window and of full screen.
#include "shell/win32/zoom.h"

#include <gtest/gtest.h>

namespace {

using win::win32::Extent;

TEST(Win32Zoom, TheDpisScaleRoundedDown) {
  struct Case {
    int dpi;
    int zoom;
  };
  for (const Case& c : {Case{96, 1}, Case{120, 1}, Case{144, 1}, Case{191, 1}, Case{192, 2},
                        Case{288, 3}, Case{72, 1}, Case{0, 1}}) {
    EXPECT_EQ(win::win32::ZoomOfDpi(c.dpi), c.zoom) << c.dpi;
  }
}

TEST(Win32Zoom, ReducedUntilTheWindowFitsTheWorkArea) {
  // The game's window: 481 x 381 zoomed, with a frame of 6 x 44 that grows
  // with the DPI as the system's does (here: the zoom's).
  const auto outer = [](int zoom) { return Extent{481 * zoom + 6 * zoom, 381 * zoom + 44 * zoom}; };
  struct Case {
    int wanted;
    Extent work;
    int zoom;
  };
  const Case cases[] = {
      {2, {1920, 1040}, 2},  // 974 x 850 fits
      {2, {1024, 738}, 1},   // 850 rows do not
      {3, {1920, 1040}, 2},  // 1275 rows do not, 850 do
      {2, {974, 850}, 2},    // exactly
      {2, {973, 850}, 1},    // a pixel short
      {1, {400, 300}, 1},    // nothing fits: 1 all the same
      {0, {1920, 1040}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(win::win32::FitZoom(c.wanted, outer, c.work), c.zoom)
        << c.wanted << " on " << c.work.width << " x " << c.work.height;
  }
}

TEST(Win32Zoom, TheFrameInTheMiddleOfTheScreen) {
  struct Case {
    Extent screen;
    int zoom;
    int left;
    int top;
  };
  const Case cases[] = {
      {{1920, 1080}, 2, 479, 140}, {{3840, 2160}, 5, 717, 80}, {{1024, 768}, 1, 271, 184},
      {{962, 800}, 2, 0, 0},       {{961, 800}, 1, 240, 200},  {{2560, 1440}, 3, 558, 120},
      {{400, 300}, 1, -41, -50},  // smaller than the frame: rounded down
  };
  for (const Case& c : cases) {
    const win::win32::FramePlace place = win::win32::CentreFrame(Extent{481, 400}, c.screen);
    EXPECT_EQ(place.zoom, c.zoom) << c.screen.width << " x " << c.screen.height;
    EXPECT_EQ(place.left, c.left) << c.screen.width << " x " << c.screen.height;
    EXPECT_EQ(place.top, c.top) << c.screen.width << " x " << c.screen.height;
  }
}

TEST(Win32Zoom, WindowPointsToGamePixels) {
  struct Case {
    int x, y, left, top, zoom;
    int gameX, gameY;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 1, 0, 0},
      {480, 380, 0, 0, 1, 480, 380},
      {1, 1, 0, 0, 2, 0, 0},
      {961, 761, 0, 0, 2, 480, 380},
      {479, 178, 479, 178, 2, 0, 0},
      {478, 177, 479, 178, 2, -1, -1},
      {100, 140, 479, 178, 2, -190, -19},
      {1441, 940, 479, 178, 2, 481, 381},
  };
  for (const Case& c : cases) {
    const win::win32::GamePoint p = win::win32::ToGame(c.x, c.y, c.left, c.top, c.zoom);
    EXPECT_EQ(p.x, c.gameX) << c.x << "," << c.y;
    EXPECT_EQ(p.y, c.gameY) << c.x << "," << c.y;
  }
}

}  // namespace
