// Inside the Windows drawing backend: our opaque handles are the system's own
// GDI handles, and a count of the objects made through this layer.
//
// The backend implements every operation of drawing/gdi.h as the GDI call of
// the same name (gdi_win32.cpp); colours pass through unchanged, since gdi.h's
// layout is the system's COLORREF. A window's context comes from the system
// window (window_dc.cpp, the game: through its zoomed view, view.h) or from
// a pixel surface of the window backend (surface_dc.cpp, the headless window
// of the tests).
//
// It leaves out nothing the game calls, and adds only the count of live
// objects, for the leak checks of the tests.
//
// Where it differs from calling the platform directly:
//   - On a surface window, GetDC hands out a memory context over a copy of
//     the surface; what is drawn reaches the surface at ReleaseDC.
//   - On a system window with a view, GetDC hands out a memory context over
//     the view's picture in game pixels; what changed reaches the window,
//     zoomed, at ReleaseDC.
//   - A deletion the system refuses (an object still selected) leaves the
//     object counted.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "drawing/gdi.h"

namespace gfx::win32 {

inline HDC ToHdc(Dc dc) { return reinterpret_cast<HDC>(dc); }
inline Dc FromHdc(HDC dc) { return reinterpret_cast<Dc>(dc); }
inline HWND ToHwnd(Window window) { return reinterpret_cast<HWND>(window); }

// Objects made and not yet deleted through this layer, by kind. A deletion
// that the system refuses (an object still selected) leaves its count.
struct ObjectCounts {
  int dcs = 0;
  int brushes = 0;
  int pens = 0;
  int fonts = 0;
  int bitmaps = 0;
};
ObjectCounts& LiveCounts();

}  // namespace gfx::win32
