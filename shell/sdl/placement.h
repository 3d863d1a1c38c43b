// Where the Linux window goes on the screen. The game centres its window on
// the screen; on a screen smaller than the window that position is negative
// and the title bar and the menu bar would lie off the screen, out of reach
// wherever the window manager obeys it. So the window keeps the position it
// is given where it fits the usable area (the screen less the desktop's
// panels), is moved inside where it fits but lies partly outside, and where
// it does not fit, its frame's top-left corner goes to the usable area's.
#pragma once

namespace win::sdl {

struct Spot {
  int x = 0;
  int y = 0;
};

struct Area {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// What the window manager's frame adds on each side of the window.
struct FrameExtents {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// The top-left corner for a window of `width` x `height` (without its frame)
// that asks for `wanted`, framed by `frame`, on `usable`. An empty usable
// area leaves the position as it is.
Spot PlaceWindow(Spot wanted, int width, int height, const FrameExtents& frame, const Area& usable);

// PlaceWindow on the primary display's usable area, for a window framed as
// the window layer reckons a fixed frame and caption to be.
Spot ReachablePosition(Spot wanted, int width, int height);

}  // namespace win::sdl
