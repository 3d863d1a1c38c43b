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
#include "tests/support/xwd.h"

namespace {

constexpr int ClientWidth = 481;
constexpr int ClientHeight = 381;
constexpr std::uint32_t Face = 0xD4D0C8;

using qo::test::ParseXwd;
using qo::test::Shot;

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
