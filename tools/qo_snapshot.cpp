// qo-snapshot SEED LEVEL OUT.png: deals the board of that seed and level,
// paints it as the game does on a fresh start, and writes the window's whole
// client area (board and status strip) as a PNG.
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "drawing/board.h"
#include "drawing/resources.h"
#include "game/deal.h"
#include "game/layout.h"
#include "game/state.h"
#include "shell/app.h"
#include "shell/headless/headless.h"
#include "tools/arguments.h"

namespace {

std::int32_t IgnoreMessages(win::Window window, unsigned message, win::WParam wParam,
                            win::LParam lParam) {
  return win::DefWindowProcA(window, message, wParam, lParam);
}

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
  qo::tools::chosenSeed = static_cast<std::uint32_t>(seed);
  qo::readClockMillisecond = &qo::tools::ChosenSeed;

  // The game's window on the headless backend, without its message loop.
  qo::CreateFixedBrushes();
  win::WindowClass windowClass;
  windowClass.procedure = &IgnoreMessages;
  windowClass.background = qo::game.blackBrush;
  windowClass.className = qo::WindowClassName;
  windowClass.menuName = "MENU";
  win::RegisterClassExA(windowClass);
  win::Rect rect{0, 0, qo::BoardWidth - 2, qo::BoardHeight + 18};
  win::AdjustWindowRect(&rect, win::WindowStyle::Sizing, true);
  qo::game.mainWindow =
      win::CreateWindowExA(qo::WindowClassName, qo::WindowCaption, win::WindowStyle::Fixed, 0, 0,
                           rect.right - rect.left, rect.bottom - rect.top);
  qo::CreateDrawingResources(qo::game.mainWindow);

  // A fresh start: the default champions table, so the best time reads 999.
  qo::game.currentLevel = static_cast<qo::Level>(level);
  qo::DealGame();
  qo::LayOutBoard();
  qo::game.phase = qo::PhasePlaying;
  qo::game.bestTime = {999, 999, 999};
  gfx::Dc dc = gfx::GetDC(qo::game.mainWindow);
  gfx::SelectObject(dc, qo::game.faceBrush);
  gfx::SelectObject(dc, qo::game.facePen);
  gfx::Rectangle(dc, 0, qo::BoardHeight + 1, qo::BoardWidth + 1, qo::BoardHeight + 21);
  gfx::ReleaseDC(qo::game.mainWindow, dc);
  qo::PaintNewBoard();

  const std::vector<std::uint32_t> pixels = win::headless::ClientPixels();
  const gfx::sw::Surface surface = win::headless::ClientSurface();
  if (!WritePng(argv[3], pixels, surface.width, surface.height)) {
    std::fprintf(stderr, "qo-snapshot: cannot write %s\n", argv[3]);
    return 1;
  }
  qo::ReleaseDrawingResources();
  qo::ReleaseCanvasBitmaps();
  return 0;
}
