// qo-wm-probe: reads window dumps (xwd -id WINDOW) of the game's window, the
// menu bar's 19 rows above the 481 x 381 client area, for tests/stages/wm.sh:
//
//   qo-wm-probe tiles SHOT   the middle of every tile of the medium board on
//                            screen, one "x y" line each in number order, in
//                            window coordinates; exit 1 when no board is seen
//   qo-wm-probe name SHOT    the name box's count of name-text pixels (the
//                            bright green of the typed name, caret excluded);
//                            exit 1 when no name box is shown
//   qo-wm-probe same A B     exit 0 when the two dumps hold the same pixels,
//                            else 1 and how many differ
//   qo-wm-probe bar A B      the same for the menu bar's rows alone (an active
//                            menu shows a highlighted entry)
//
// Exit 2 for a file that is no window dump of the game's width.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "game/state.h"
#include "tests/support/board_of_seed.h"
#include "tests/support/panels_on_screen.h"
#include "tests/support/xwd.h"

namespace {

constexpr int BarHeight = 19;
constexpr int ClientWidth = 481;
constexpr int ClientHeight = 381;
constexpr std::uint32_t NameGreen = 0x00FF00;

using qo::test::Shot;

std::optional<Shot> Read(const char* path) {
  std::ifstream in(path, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::optional<Shot> shot = qo::test::ParseXwd(data);
  if (!shot || shot->width != ClientWidth || shot->height != BarHeight + ClientHeight) {
    std::fprintf(stderr, "qo-wm-probe: %s is no dump of the game's window\n", path);
    return std::nullopt;
  }
  return shot;
}

// The client area of a window dump.
struct Client {
  const Shot& shot;
  std::uint32_t At(int x, int y) const { return shot.At(x, BarHeight + y); }
};

int Tiles(const Shot& shot) {
  const Client client{shot};
  const std::vector<int> seeds =
      qo::test::MatchingSeeds([&](int x, int y) { return client.At(x, y); }, qo::LevelMedium);
  if (seeds.empty()) {
    std::printf("no medium board on screen\n");
    return 1;
  }
  std::vector<qo::Tile> tiles = qo::test::BoardOfSeed(seeds.front(), qo::LevelMedium);
  std::sort(tiles.begin(), tiles.end(),
            [](const qo::Tile& a, const qo::Tile& b) { return a.tileNumber < b.tileNumber; });
  for (const qo::Tile& t : tiles) {
    std::printf("%d %d\n", t.tileLeft + t.tileWidth / 2, BarHeight + t.tileTop + t.tileHeight / 2);
  }
  return 0;
}

int Name(const Shot& shot) {
  const Client client{shot};
  if (!qo::test::NameBoxShown(client)) {
    std::printf("no name box\n");
    return 1;
  }
  // Inside the box, above the caret's row (231).
  int pixels = 0;
  for (int y = 171; y < 230; ++y) {
    for (int x = 81; x < 400; ++x) pixels += client.At(x, y) == NameGreen ? 1 : 0;
  }
  std::printf("%d\n", pixels);
  return 0;
}

// Compares the first `rows` rows.
int Same(const Shot& a, const Shot& b, int rows) {
  int differ = 0;
  const size_t end = static_cast<size_t>(rows) * static_cast<size_t>(a.width);
  for (size_t i = 0; i < end; ++i) differ += a.rgb[i] != b.rgb[i] ? 1 : 0;
  std::printf("%d pixels differ\n", differ);
  return differ == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if ((command == "tiles" || command == "name") && argc == 3) {
    const std::optional<Shot> shot = Read(argv[2]);
    if (!shot) return 2;
    return command == "tiles" ? Tiles(*shot) : Name(*shot);
  }
  if ((command == "same" || command == "bar") && argc == 4) {
    const std::optional<Shot> a = Read(argv[2]);
    const std::optional<Shot> b = Read(argv[3]);
    if (!a || !b) return 2;
    return Same(*a, *b, command == "bar" ? BarHeight : a->height);
  }
  std::fprintf(stderr, "usage: qo-wm-probe tiles SHOT | name SHOT | same|bar SHOT SHOT\n");
  return 2;
}
