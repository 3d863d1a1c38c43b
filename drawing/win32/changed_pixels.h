// Inside the Windows drawing backend: what a finished drawing changed. Both
// ways to a window's client area (window_dc.cpp, surface_dc.cpp) keep the
// pixels last shown and compare a context's bitmap with them at ReleaseDC.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "drawing/rect.h"

namespace gfx::win32 {

// Copies into `shown` (0x00RRGGBB) each pixel of `now` (a 32-bit DIB, its top
// byte ignored) that differs from it, `width` x `height` pixels in rows, and
// returns the smallest rectangle holding them (empty when none did).
inline Rect CatchUp(const std::uint32_t* now, std::uint32_t* shown, int width, int height) {
  Rect changed{width, height, 0, 0};
  const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(std::uint32_t);
  for (int y = 0; y < height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    if (std::memcmp(now + row, shown + row, rowBytes) == 0) continue;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t pixel = now[row + x] & 0x00FFFFFFu;
      if (pixel == shown[row + x]) continue;
      shown[row + x] = pixel;
      changed.left = std::min(changed.left, x);
      changed.right = std::max(changed.right, x + 1);
      changed.top = std::min(changed.top, y);
      changed.bottom = std::max(changed.bottom, y + 1);
    }
  }
  return changed.Empty() ? Rect{} : changed;
}

}  // namespace gfx::win32
