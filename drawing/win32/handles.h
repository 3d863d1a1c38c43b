// Inside the Windows drawing backend: our opaque handles are the system's own
// GDI handles, and a count of the objects made through this layer.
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
