// Where the software canvas meets the window backend that hosts it (the
// headless window of the tests, the SDL2 window of the Linux game).
#pragma once

#include <cstdint>

#include "drawing/gdi.h"

namespace gfx::sw {

// Pixels as 0x00RRGGBB, row by row, `width` pixels a row.
struct Surface {
  int width = 0;
  int height = 0;
  std::uint32_t* pixels = nullptr;
};

// Implemented by the window backend: the client area of `window`, which
// GetDC draws on, and the notice that a context on it has been released
// (a finished frame, which a real window shows).
Surface WindowSurface(Window window);
void WindowSurfaceReleased(Window window);

// Objects alive now, for leak checks in tests.
struct LiveObjects {
  int dcs = 0;
  int brushes = 0;
  int pens = 0;
  int fonts = 0;
  int bitmaps = 0;
};
LiveObjects CountLiveObjects();

}  // namespace gfx::sw
