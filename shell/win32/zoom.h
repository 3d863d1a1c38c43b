// Inside the Windows window backend: the arithmetic of the zoomed window and
// of full screen, apart from the system so that it is tested by itself.
#pragma once

#include <functional>

namespace win::win32 {

struct Extent {
  int width = 0;
  int height = 0;
};

// The largest zoom from `wanted` down to 1 whose outer window size
// (`outer(zoom)`) fits `work`; 1 when none does.
int FitZoom(int wanted, const std::function<Extent(int)>& outer, Extent work);

// The zoom a screen's DPI asks for: DPI / 96 rounded down, at least 1.
int ZoomOfDpi(int dpi);

// A frame of `frame` game pixels on a screen of `screen` pixels: the largest
// whole zoom at which it fits (at least 1), placed in the middle, the
// halves rounded down.
struct FramePlace {
  int zoom = 1;
  int left = 0;
  int top = 0;
};
FramePlace CentreFrame(Extent frame, Extent screen);

// A window point to game pixels, for a picture whose top-left game pixel is
// at (left, top) shown at `zoom`: rounded down, also left of or above it.
struct GamePoint {
  int x = 0;
  int y = 0;
};
GamePoint ToGame(int x, int y, int left, int top, int zoom);

}  // namespace win::win32
