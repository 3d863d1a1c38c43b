// qo-board-check SHOT.xwd: whether a window dump (xwd -id WINDOW) of the game
// shows a complete first board: its client area, the bottom 481 x 381 pixels,
// black with the grid dots, the status strip in button face, and the tiles
// where one of the 1000 boards the clock can deal at the medium level puts
// them. Exit 0 and the seed when it does, 1 when not (yet), 2 for a file that
// is no window dump of 24 or 32 bits a pixel.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "game/state.h"
#include "tests/support/board_of_seed.h"

namespace {

constexpr int ClientWidth = 481;
constexpr int ClientHeight = 381;
constexpr std::uint32_t Face = 0xD4D0C8;

struct Shot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;  // 0x00RRGGBB
  std::uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
    return rgb[static_cast<size_t>(y * width + x)];
  }
};

std::uint32_t Big32(const std::string& d, size_t at) {
  std::uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(d[at + i]);
  return v;
}

// A TrueColor xwd dump of 24 or 32 bits a pixel.
std::optional<Shot> ParseXwd(const std::string& d) {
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qo-board-check SHOT.xwd\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::optional<Shot> shot = ParseXwd(data);
  if (!shot || shot->width != ClientWidth || shot->height < ClientHeight) {
    std::fprintf(stderr, "qo-board-check: %s is no dump of a window %d pixels wide\n", argv[1],
                 ClientWidth);
    return 2;
  }
  const int top = shot->height - ClientHeight;
  const auto board = [&](int x, int y) { return shot->At(x, top + y); };
  const qo::test::BoardLook look = qo::test::LookAtBoard(board);
  const double face =
      qo::test::Share(*shot, 0, top + qo::BoardHeight + 1, ClientWidth, shot->height, Face);
  if (look.black < 0.2 || look.dotsOnGrid < 200 || look.dotsOffGrid != 0 || face < 0.5) {
    std::printf("no board: %.2f black, %d grid dots, %d dots off the grid, %.2f face\n", look.black,
                look.dotsOnGrid, look.dotsOffGrid, face);
    return 1;
  }
  const std::vector<int> seeds = qo::test::MatchingSeeds(board, qo::LevelMedium);
  if (seeds.empty()) {
    std::printf("a board, but none the medium level deals (yet)\n");
    return 1;
  }
  std::printf("the medium board of seed %d\n", seeds.front());
  return 0;
}
