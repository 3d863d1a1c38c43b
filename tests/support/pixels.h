// Colours as the pixels of a client area, a surface or a screenshot hold
// them: 0x00RRGGBB, where a drawing colour is 0x00BBGGRR.
#pragma once

#include <cstdint>

#include "drawing/gdi.h"

namespace qo::test {

constexpr std::uint32_t PixelOf(gfx::Colour c) {
  return static_cast<std::uint32_t>(gfx::RedOf(c)) << 16 |
         static_cast<std::uint32_t>(gfx::GreenOf(c)) << 8 |
         static_cast<std::uint32_t>(gfx::BlueOf(c));
}

constexpr std::uint32_t Xrgb(int r, int g, int b) { return PixelOf(gfx::Rgb(r, g, b)); }

}  // namespace qo::test
