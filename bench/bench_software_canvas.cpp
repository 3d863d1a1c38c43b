// The software canvas's costs on the game's own shapes: one tile digit as
// DrawTileDigits makes it (a font per call), the presenting block copy of the
// board canvas, and a rectangle over the whole board.
#include <benchmark/benchmark.h>

#include "drawing/gdi.h"
#include "drawing/software/fonts.h"

namespace {

constexpr int BoardWidth = 481;
constexpr int BoardHeight = 361;

struct Canvas {
  gfx::Dc dc;
  gfx::Bitmap bitmap;
  gfx::Bitmap old;
  Canvas(int width, int height)
      : dc(gfx::CreateCompatibleDC(nullptr)),
        bitmap(gfx::CreateCompatibleBitmap(dc, width, height)),
        old(gfx::SelectObject(dc, bitmap)) {}
  ~Canvas() {
    gfx::SelectObject(dc, old);
    gfx::DeleteDC(dc);
    gfx::DeleteObject(bitmap);
  }
};

// CreateFontA + SelectObject + TextOutA + deselect + DeleteObject of one
// digit in a 38 x 58 cell on the 80 x 80 glyph canvas.
void BM_DigitText38x58(benchmark::State& state) {
  Canvas glyph(80, 80);
  gfx::SetTextColor(glyph.dc, gfx::Rgb(255, 255, 0));
  gfx::SetBkColor(glyph.dc, gfx::Rgb(0, 0, 160));
  char digit = '0';
  for (auto _ : state) {
    gfx::Font font = gfx::CreateFontA(58, 38, gfx::WeightBold, "Courier New");
    gfx::Font old = gfx::SelectObject(glyph.dc, font);
    gfx::TextOutA(glyph.dc, 0, 0, &digit, 1);
    gfx::SelectObject(glyph.dc, old);
    gfx::DeleteObject(font);
    digit = digit == '9' ? '0' : static_cast<char>(digit + 1);
  }
  benchmark::DoNotOptimize(gfx::GetPixel(glyph.dc, 20, 30));
}
BENCHMARK(BM_DigitText38x58);

// The same with the glyph cache emptied first: what the first drawing of a
// digit at a new size costs (FreeType's hinting and rendering).
void BM_DigitText38x58Uncached(benchmark::State& state) {
  Canvas glyph(80, 80);
  for (auto _ : state) {
    gfx::sw::ClearGlyphCache();
    gfx::Font font = gfx::CreateFontA(58, 38, gfx::WeightBold, "Courier New");
    gfx::Font old = gfx::SelectObject(glyph.dc, font);
    gfx::TextOutA(glyph.dc, 0, 0, "7", 1);
    gfx::SelectObject(glyph.dc, old);
    gfx::DeleteObject(font);
  }
  benchmark::DoNotOptimize(gfx::GetPixel(glyph.dc, 20, 30));
}
BENCHMARK(BM_DigitText38x58Uncached);

void BM_BitBltBoard(benchmark::State& state) {
  Canvas from(BoardWidth, BoardHeight);
  Canvas to(BoardWidth, BoardHeight);
  for (auto _ : state) {
    gfx::BitBlt(to.dc, 0, 0, BoardWidth, BoardHeight, from.dc, 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * BoardWidth * BoardHeight * 4);
}
BENCHMARK(BM_BitBltBoard);

void BM_RectangleBoard(benchmark::State& state) {
  Canvas board(BoardWidth, BoardHeight);
  gfx::Brush brush = gfx::CreateSolidBrush(gfx::Rgb(0, 0, 0));
  gfx::Pen pen = gfx::CreatePen(gfx::Rgb(150, 150, 160));
  gfx::Brush oldBrush = gfx::SelectObject(board.dc, brush);
  gfx::Pen oldPen = gfx::SelectObject(board.dc, pen);
  for (auto _ : state) {
    gfx::Rectangle(board.dc, 0, 0, BoardWidth, BoardHeight);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * BoardWidth * BoardHeight * 4);
  gfx::SelectObject(board.dc, oldBrush);
  gfx::SelectObject(board.dc, oldPen);
  gfx::DeleteObject(brush);
  gfx::DeleteObject(pen);
}
BENCHMARK(BM_RectangleBoard);

}  // namespace

BENCHMARK_MAIN();
