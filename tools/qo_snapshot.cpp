// qo-snapshot SEED LEVEL OUT.png: starts the game on the headless window as
// the program starts, on the board of that seed and level, and writes the
// window's whole client area (board and status strip) as a PNG.
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "champions/file_ops.h"
#include "game/state.h"
#include "shell/headless/headless.h"
#include "tests/support/headless_game.h"
#include "tests/support/no_file_ops.h"
#include "tools/arguments.h"

namespace {

bool WritePng(const char* path, const std::vector<std::uint32_t>& pixels, int width, int height) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y * width + x)];
      row[static_cast<std::size_t>(x) * 3 + 0] = static_cast<png_byte>(p >> 16);
      row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(p >> 8);
      row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long long seed = 0;
  unsigned long long level = 0;
  if (argc != 4 || !qo::tools::ParseNumber(argv[1], 4294967295ull, &seed) ||
      !qo::tools::ParseNumber(argv[2], 2, &level)) {
    std::fprintf(stderr,
                 "usage: qo-snapshot SEED LEVEL OUT.png  (SEED 0 to 4294967295, LEVEL 0 to 2)\n");
    return 2;
  }
  // A fresh start: no champions file is read or written, so the table is
  // the default one and the best time reads 999.
  const qo::ScopedFileOps noFile(qo::test::noFileOps);
  const qo::test::HeadlessGame game(static_cast<qo::Level>(level),
                                    static_cast<std::uint32_t>(seed));
  if (!game.Started()) {
    std::fprintf(stderr, "qo-snapshot: the game did not start\n");
    return 1;
  }
  const std::vector<std::uint32_t> pixels = win::headless::ClientPixels();
  const gfx::sw::Surface surface = win::headless::ClientSurface();
  if (!WritePng(argv[3], pixels, surface.width, surface.height)) {
    std::fprintf(stderr, "qo-snapshot: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
