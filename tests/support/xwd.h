// Screenshots of the X server as `xwd` writes them, read into 0x00RRGGBB
// pixels: shared by the real-window test and the package's board check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qo::test {

struct Shot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;  // 0x00RRGGBB
  std::uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
    return rgb[static_cast<size_t>(y * width + x)];
  }
};

inline std::uint32_t Big32(const std::string& d, size_t at) {
  std::uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(d[at + i]);
  return v;
}

// A TrueColor xwd dump of 24 or 32 bits a pixel.
inline std::optional<Shot> ParseXwd(const std::string& d) {
  if (d.size() < 100) return std::nullopt;
  const std::uint32_t headerSize = Big32(d, 0);
  const std::uint32_t width = Big32(d, 16), height = Big32(d, 20);
  const std::uint32_t byteOrder = Big32(d, 28);
  const std::uint32_t bitsPerPixel = Big32(d, 44), bytesPerLine = Big32(d, 48);
  const std::uint32_t redMask = Big32(d, 56), greenMask = Big32(d, 60), blueMask = Big32(d, 64);
  const std::uint32_t colours = Big32(d, 76);
  const size_t bytes = bitsPerPixel / 8;
  const size_t offset = headerSize + static_cast<size_t>(colours) * 12;
  if ((bytes != 3 && bytes != 4) || redMask != 0xFF0000 || greenMask != 0xFF00 ||
      blueMask != 0xFF || width > 10000 || height > 10000 ||
      offset + static_cast<size_t>(bytesPerLine) * height > d.size() ||
      bytesPerLine < width * bytes) {
    return std::nullopt;
  }
  Shot shot;
  shot.width = static_cast<int>(width);
  shot.height = static_cast<int>(height);
  shot.rgb.resize(static_cast<size_t>(width) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const size_t at = offset + static_cast<size_t>(y) * bytesPerLine + x * bytes;
      std::uint32_t v = 0;
      for (size_t i = 0; i < bytes; ++i) {
        const std::uint32_t byte = static_cast<unsigned char>(d[at + i]);
        v |= byteOrder == 0 ? byte << (8 * i) : byte << (8 * (bytes - 1 - i));
      }
      shot.rgb[static_cast<size_t>(y) * width + x] = v & 0xFFFFFF;
    }
  }
  return shot;
}

}  // namespace qo::test
