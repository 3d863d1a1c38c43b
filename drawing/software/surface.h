// Where the software canvas meets the window backend that hosts it (the
// headless window of the tests, the SDL2 window of the Linux game).
//
// The software canvas implements every operation of drawing/gdi.h in plain
// C++ on 0x00RRGGBB pixel buffers: memory and window contexts, compatible
// bitmaps, solid brushes, solid one-pixel pens, fonts found by fontconfig and
// rendered by FreeType in monochrome (registry.cpp, raster.cpp, fonts.cpp,
// face_lookup_*.cpp, window_dc.cpp).
//
// It leaves out what the game never asks for: raster operations other than a
// plain copy, pen styles and widths, patterned brushes, clip regions,
// mapping modes, transparent text, palettes, kerning.
//
// Where it differs from the platform:
//   - Every handle is looked up before use: a stale, foreign or doubly
//     deleted handle is ignored, never followed.
//   - The button-face colour is a fixed RGB(212, 208, 200).
//   - The screen's context (GetDC of no window) draws nothing; it serves as
//     the model of compatible contexts and bitmaps.
//   - A context's stock font is 16 pixels high bold Arial, resolved when
//     first drawn with.
//   - Text is single bytes of the Western code page (Windows-1252).
//   - A bitmap holds at most 2^28 pixels; a larger one is not made.
//   - Optionally, repeated copies onto a window copy only what changed
//     (damage tracking, below; damage.cpp).
#pragma once

#include <cstdint>

#include "drawing/gdi.h"
#include "drawing/software/damage_list.h"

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

// Damage tracking of window surfaces, called by the window backend.
//
// While it is on for a window, a BitBlt from a bitmap onto that window that
// repeats the previous copy to it (the same bitmap, the same source and
// target blocks) copies only the pixels that can differ from what the window
// shows: those the bitmap changed since, and those anything else wrote on
// the window since. The pixels are the same as a full copy's. It is off by
// default, because the canvas cannot see the backend's own writes to the
// surface: a backend that turns it on calls InvalidateWindowSurface whenever
// it writes the surface memory itself or hands out a new one. Turning it on
// or off forgets what the window is known to show and its damage, so a
// backend may turn it on for each window it makes, even at the address of a
// destroyed one.
void EnableDamageTracking(Window window, bool enabled);
// The backend changed the window's pixels itself: all of them, or those in
// `area` (client coordinates).
void InvalidateWindowSurface(Window window);
void InvalidateWindowSurface(Window window, Rect area);
// The client pixels that drawing contexts wrote on the window since the
// previous call, as a short list of rectangles (empty if none), whether or
// not tracking is on; the backend's own writes are not included. For
// showing only those parts of the window.
DamageList TakeWindowDamage(Window window);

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
