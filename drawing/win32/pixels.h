// Inside the Windows drawing backend: the pictures of the two ways to a
// window's client area (window_dc.cpp, surface_dc.cpp), 32-bit DIB sections
// laid out as the software canvas's surfaces, and what a finished drawing
// changed in them: both keep the pixels last shown and compare a context's
// bitmap with them at ReleaseDC.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "drawing/rect.h"

namespace gfx::win32 {

// A DIB section of `width` x `height` pixels of 32 bits (0x00RRGGBB), rows
// from the top; `*bits` its pixels. Null (and `*bits` null) when the system
// refuses it.
inline HBITMAP MakeTopDownDib(int width, int height, std::uint32_t** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows top to bottom
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  *bits = bitmap != nullptr ? static_cast<std::uint32_t*>(pixels) : nullptr;
  return bitmap;
}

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
