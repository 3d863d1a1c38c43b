// Inside the software canvas: what the drawing layer's handles point to, and
// the registry of live objects. Private to drawing/software/.
//
// Every handle a caller passes in is looked up in the registry first, so a
// stale, foreign or doubly deleted handle is ignored instead of followed.
// Deleting an object that is still selected into a context only marks it (the
// platform's deferred deletion): it stays usable in that context and is freed
// when the last context lets go of it.
#pragma once

#include <cstdint>
#include <vector>

#include "drawing/gdi.h"
#include "drawing/software/fonts.h"
#include "drawing/software/surface.h"

namespace gfx::sw {

struct GdiObject {
  int selections = 0;          // contexts it is selected into now
  bool deletePending = false;  // DeleteObject came while it was selected
  bool stock = false;          // a context's default: never counted or freed
};

// 0x00BBGGRR to the canvas layout 0x00RRGGBB, and back.
constexpr std::uint32_t PixelOf(Colour c) {
  return static_cast<std::uint32_t>(RedOf(c)) << 16 | static_cast<std::uint32_t>(GreenOf(c)) << 8 |
         static_cast<std::uint32_t>(BlueOf(c));
}
constexpr Colour ColourOf(std::uint32_t pixel) {
  return Rgb(static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF),
             static_cast<int>(pixel & 0xFF));
}

constexpr bool Empty(const Surface& s) {
  return s.pixels == nullptr || s.width <= 0 || s.height <= 0;
}
constexpr bool SameSurface(const Surface& a, const Surface& b) {
  return a.pixels == b.pixels && a.width == b.width && a.height == b.height;
}

// Rectangles of damage: a bounding box grows by union (gfx::Union, of
// drawing/rect.h); an empty one is absorbed by any other.
constexpr Rect Intersection(const Rect& a, const Rect& b) {
  const Rect r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
               a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
  return r.Empty() ? Rect{} : r;
}

// A rectangle more in a window's damage is worth this many pixels: small
// neighbours (a text's cells, a line beside a fill) become one, a tile and
// a far text stay apart.
constexpr long long WindowDamageOverhead = 256;

// What the canvas knows of one window's client area, for damage tracking
// (surface.h). Kept for every window a context was made on, and never freed:
// contexts point to it.
struct WindowTrack {
  bool enabled = false;
  Surface surface;  // the client area the backend last handed out
  // While `shown` holds, the window's block (x, y, width, height) shows the
  // block at (sourceX, sourceY) of the bitmap whose copySerial was `serial`
  // as it was at that copy, except within `dirty`.
  bool shown = false;
  std::uint64_t serial = 0;
  int x = 0;
  int y = 0;
  int sourceX = 0;
  int sourceY = 0;
  int width = 0;
  int height = 0;
  Rect dirty;  // written since that copy (or its last repeat) by anything else
  DamageList damage{WindowDamageOverhead};  // written by contexts since the last TakeWindowDamage
};

}  // namespace gfx::sw

namespace gfx {

struct BrushObject : sw::GdiObject {
  std::uint32_t pixel = 0;
};

struct PenObject : sw::GdiObject {
  std::uint32_t pixel = 0;
};

struct FontObject : sw::GdiObject {
  sw::FontRequest request;
  bool resolved = false;  // only the stock font is resolved on first use
  sw::FontInstance instance;
};

struct BitmapObject : sw::GdiObject {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  // Its last copy onto a window, numbered across all bitmaps (so also an
  // identity, unlike the address), and the pixels written since.
  std::uint64_t copySerial = 0;
  sw::Rect damage;
};

struct DcObject {
  bool isWindow = false;
  Window window = nullptr;
  sw::Surface windowSurface;         // a window context's client area
  sw::WindowTrack* track = nullptr;  // its window's, null for the screen
  Bitmap bitmap = nullptr;           // a memory context's canvas
  Brush brush = nullptr;
  Pen pen = nullptr;
  Font font = nullptr;
  Colour textColour = Rgb(0, 0, 0);
  Colour backgroundColour = Rgb(255, 255, 255);
  int currentX = 0;
  int currentY = 0;
};

}  // namespace gfx

namespace gfx::sw {

// The registry (registry.cpp). For window_dc.cpp: a context on a window's
// client area, and its end.
Dc NewWindowDc(Window window, Surface surface);
bool IsWindowDc(Dc dc);  // false for anything not a live window context
void FreeDc(Dc dc);
// For the drawing: whether `dc` is a live context, the pixels it draws on,
// and its font resolved (the stock font is resolved on first use).
bool LiveDc(Dc dc);
Surface SurfaceOf(Dc dc);
const FontInstance& InstanceOf(FontObject* font);

}  // namespace gfx::sw
