// qo-drawcheck's sequences: shapes, lines, pixels and block copies; texts in
// the fonts the game makes; every glyph of those fonts alone; cell heights
// and baselines at every height; the game's boards and panels. Each draws on
// a canvas made the way the game makes its board canvas, compatible with the
// context of a headless window, and is read back by copying it to that
// window.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "champions/file_ops.h"
#include "champions/history.h"
#include "champions/statistics.h"
#include "drawing/board.h"
#include "drawing/gdi.h"
#include "drawing/resources.h"
#include "game/deal.h"
#include "game/state.h"
#include "shell/app.h"
#include "shell/headless/headless.h"
#include "shell/win.h"
#include "tests/drawcheck/drawcheck.h"
#include "tests/support/headless_game.h"
#include "tests/support/no_file_ops.h"
#include "tests/support/pixels.h"
#include "tests/support/scratch_directory.h"

namespace qo::drawcheck {
namespace {

namespace hl = win::headless;

// ---- A headless window and canvases like the game's --------------------------

std::int32_t PassOn(win::Window window, unsigned message, win::WParam wParam, win::LParam lParam) {
  return win::DefWindowProcA(window, message, wParam, lParam);
}

// A window whose client area holds the canvas, made afresh for each sequence.
win::Window OpenWindow() {
  hl::Reset();
  win::WindowClass windowClass;
  windowClass.procedure = &PassOn;
  windowClass.className = "qo-drawcheck";
  win::RegisterClassExA(windowClass);
  win::Rect rect{0, 0, Width, Height};
  win::AdjustWindowRect(&rect, win::WindowStyle::Fixed, false);
  return win::CreateWindowExA("qo-drawcheck", "qo-drawcheck", win::WindowStyle::Fixed, 0, 0,
                              rect.right - rect.left, rect.bottom - rect.top);
}

// The top Width x Height pixels of the window, after `canvas` was copied there.
std::vector<std::uint32_t> ReadBack(win::Window window, gfx::Dc canvas) {
  gfx::Dc dc = gfx::GetDC(window);
  gfx::BitBlt(dc, 0, 0, Width, Height, canvas, 0, 0);
  gfx::ReleaseDC(window, dc);
  const gfx::sw::Surface surface = hl::ClientSurface();
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(Width) * Height, 0xFFFFFFFFu);
  if (surface.pixels == nullptr || surface.width < Width || surface.height < Height) {
    return pixels;
  }
  for (int y = 0; y < Height; ++y) {
    std::memcpy(&pixels[static_cast<std::size_t>(y) * Width],
                surface.pixels + static_cast<std::size_t>(y) * surface.width,
                Width * sizeof(std::uint32_t));
  }
  return pixels;
}

struct Canvas {
  win::Window window = nullptr;
  gfx::Dc dc = nullptr;
  gfx::Bitmap bitmap = nullptr;
  gfx::Bitmap previous = nullptr;
};

Canvas MakeCanvas(win::Window window) {
  Canvas canvas;
  canvas.window = window;
  gfx::Dc windowDc = gfx::GetDC(window);
  canvas.dc = gfx::CreateCompatibleDC(windowDc);
  canvas.bitmap = gfx::CreateCompatibleBitmap(windowDc, Width, Height);
  gfx::ReleaseDC(window, windowDc);
  canvas.previous = gfx::SelectObject(canvas.dc, canvas.bitmap);
  return canvas;
}

void FreeCanvas(const Canvas& canvas) {
  gfx::SelectObject(canvas.dc, canvas.previous);
  gfx::DeleteDC(canvas.dc);
  gfx::DeleteObject(canvas.bitmap);
}

// Objects made for one sequence, selected out and deleted at its end.
class Objects {
 public:
  explicit Objects(gfx::Dc dc) : dc_(dc) {
    // The stock objects a fresh context holds come back before deletion.
    gfx::Brush brush = Brush(0);
    gfx::Pen pen = Pen(0);
    firstBrush_ = gfx::SelectObject(dc_, brush);
    firstPen_ = gfx::SelectObject(dc_, pen);
  }
  ~Objects() {
    gfx::SelectObject(dc_, firstBrush_);
    gfx::SelectObject(dc_, firstPen_);
    for (gfx::Brush b : brushes_) gfx::DeleteObject(b);
    for (gfx::Pen p : pens_) gfx::DeleteObject(p);
  }
  Objects(const Objects&) = delete;
  Objects& operator=(const Objects&) = delete;

  gfx::Brush Brush(gfx::Colour colour) {
    brushes_.push_back(gfx::CreateSolidBrush(colour));
    return brushes_.back();
  }
  gfx::Pen Pen(gfx::Colour colour) {
    pens_.push_back(gfx::CreatePen(colour));
    return pens_.back();
  }
  // Selects a new pen and brush of these colours.
  void Use(gfx::Colour pen, gfx::Colour brush) {
    gfx::SelectObject(dc_, Pen(pen));
    gfx::SelectObject(dc_, Brush(brush));
  }
  void Clear(gfx::Colour colour) {
    Use(colour, colour);
    gfx::Rectangle(dc_, 0, 0, Width, Height);
  }

 private:
  gfx::Dc dc_;
  gfx::Brush firstBrush_ = nullptr;
  gfx::Pen firstPen_ = nullptr;
  std::vector<gfx::Brush> brushes_;
  std::vector<gfx::Pen> pens_;
};

// ---- Sequences of shapes, lines, pixels and copies ---------------------------

using Drawing = std::function<void(gfx::Dc dc, Objects& objects)>;

struct Sequence {
  const char* name;
  Drawing draw;
};

void Rectangles(gfx::Dc dc, Objects& o) {
  o.Clear(gfx::Rgb(255, 255, 255));
  o.Use(gfx::Rgb(200, 0, 0), gfx::Rgb(0, 0, 200));
  // From one pixel wide up: the ring and the inside. (A rectangle of a
  // single pixel is left out: the system's GDI draws nothing for it.)
  int x = 5;
  for (int size = 1; size <= 8; ++size) {
    if (size > 1) gfx::Rectangle(dc, x, 5, x + size, 5 + size);
    gfx::Rectangle(dc, x, 20, x + size, 20 + 2 * size);
    gfx::Rectangle(dc, x, 40, x + 2 * size, 40 + size);
    x += 2 * size + 3;
  }
  // Empty and inside-out rectangles draw nothing.
  gfx::Rectangle(dc, 100, 5, 100, 30);
  gfx::Rectangle(dc, 110, 5, 140, 5);
  // Overlaps: the later one on top.
  o.Use(gfx::Rgb(1, 1, 1), gfx::Rgb(0, 255, 0));
  gfx::Rectangle(dc, 150, 10, 250, 90);
  o.Use(gfx::Rgb(255, 255, 0), gfx::Rgb(128, 0, 128));
  gfx::Rectangle(dc, 200, 50, 300, 120);
  // Clipped at every edge of the canvas.
  o.Use(gfx::Rgb(0, 128, 128), gfx::Rgb(250, 128, 10));
  gfx::Rectangle(dc, -10, 100, 30, 140);
  gfx::Rectangle(dc, 460, 100, 500, 140);
  gfx::Rectangle(dc, 100, -20, 140, 3);
  gfx::Rectangle(dc, 100, 340, 140, 400);
  gfx::Rectangle(dc, -50, -50, 2, 2);
  gfx::Rectangle(dc, 479, 359, 600, 600);
  // Pen and brush of the same colour, and pure black.
  o.Use(gfx::Rgb(0, 0, 0), gfx::Rgb(0, 0, 0));
  gfx::Rectangle(dc, 320, 200, 400, 260);
  o.Use(gfx::Rgb(10, 20, 30), gfx::Rgb(10, 20, 30));
  gfx::Rectangle(dc, 330, 210, 390, 250);
}

void Colours(gfx::Dc dc, Objects& o) {
  o.Clear(gfx::Rgb(0, 0, 0));
  // Every value of every channel, as brush and as pen.
  for (int v = 0; v < 256; ++v) {
    const int x = (v % 64) * 7;
    const int y = (v / 64) * 80;
    o.Use(gfx::Rgb(v, 255 - v, v / 3), gfx::Rgb(v, 0, 0));
    gfx::Rectangle(dc, x, y, x + 7, y + 20);
    o.Use(gfx::Rgb(0, v, 0), gfx::Rgb(0, v, 0));
    gfx::Rectangle(dc, x, y + 20, x + 7, y + 40);
    o.Use(gfx::Rgb(v / 2, v / 5, 255 - v), gfx::Rgb(0, 0, v));
    gfx::Rectangle(dc, x, y + 40, x + 7, y + 60);
  }
}

void StraightLines(gfx::Dc dc, Objects& o) {
  o.Clear(gfx::Rgb(20, 20, 20));
  o.Use(gfx::Rgb(255, 255, 255), gfx::Rgb(20, 20, 20));
  // Both directions on both axes: the end point is never drawn.
  for (int i = 0; i < 10; ++i) {
    gfx::MoveToEx(dc, 10, 10 + 4 * i);
    gfx::LineTo(dc, 10 + 10 * i, 10 + 4 * i);
    gfx::MoveToEx(dc, 250, 10 + 4 * i);
    gfx::LineTo(dc, 250 - 10 * i, 10 + 4 * i);
    gfx::MoveToEx(dc, 300 + 4 * i, 10);
    gfx::LineTo(dc, 300 + 4 * i, 10 + 10 * i);
    gfx::MoveToEx(dc, 300 + 4 * i, 250);
    gfx::LineTo(dc, 300 + 4 * i, 250 - 10 * i);
  }
  // A closed frame as the board's bevel draws it, pens changing on the way.
  gfx::SelectObject(dc, o.Pen(gfx::Rgb(150, 150, 160)));
  gfx::MoveToEx(dc, 20, 100);
  gfx::LineTo(dc, 200, 100);
  gfx::SelectObject(dc, o.Pen(gfx::Rgb(230, 230, 240)));
  gfx::LineTo(dc, 200, 200);
  gfx::LineTo(dc, 20, 200);
  gfx::SelectObject(dc, o.Pen(gfx::Rgb(150, 150, 160)));
  gfx::LineTo(dc, 20, 100);
  // Lines that leave the canvas, and one of no length.
  gfx::SelectObject(dc, o.Pen(gfx::Rgb(255, 0, 255)));
  gfx::MoveToEx(dc, -30, 300);
  gfx::LineTo(dc, 520, 300);
  gfx::MoveToEx(dc, 470, -30);
  gfx::LineTo(dc, 470, 400);
  gfx::MoveToEx(dc, 480, 360);
  gfx::LineTo(dc, 480, 0);
  gfx::MoveToEx(dc, 100, 250);
  gfx::LineTo(dc, 100, 250);
  // The status strip's separators: columns down to the canvas's last row.
  for (int x = 5; x < 481; x += 96) {
    gfx::MoveToEx(dc, x, 330);
    gfx::LineTo(dc, x, 361);
  }
}

void SlantedLines(gfx::Dc dc, Objects& o) {
  o.Clear(gfx::Rgb(0, 0, 60));
  o.Use(gfx::Rgb(255, 200, 0), gfx::Rgb(0, 0, 60));
  // A fan in every octant from two centres. The long side of each line is
  // odd, so no pixel centre lies exactly half-way: where one does, the two
  // rasterisers break the tie differently, and the game draws no slanted
  // lines.
  const int centres[][2] = {{120, 180}, {360, 180}};
  for (const auto& c : centres) {
    for (int d = -101; d <= 101; d += 8) {
      gfx::MoveToEx(dc, c[0], c[1]);
      gfx::LineTo(dc, c[0] + d, c[1] - 101);
      gfx::MoveToEx(dc, c[0], c[1]);
      gfx::LineTo(dc, c[0] + d, c[1] + 101);
      gfx::MoveToEx(dc, c[0], c[1]);
      gfx::LineTo(dc, c[0] - 101, c[1] + d);
      gfx::MoveToEx(dc, c[0], c[1]);
      gfx::LineTo(dc, c[0] + 101, c[1] + d);
    }
  }
}

void Diagonals(gfx::Dc dc, Objects& o) {
  o.Clear(gfx::Rgb(0, 60, 0));
  o.Use(gfx::Rgb(255, 255, 255), gfx::Rgb(0, 60, 0));
  // Exact diagonals in the four directions, and a polyline of them.
  for (int i = 0; i < 8; ++i) {
    const int x = 30 + 50 * i;
    gfx::MoveToEx(dc, x, 20);
    gfx::LineTo(dc, x + 40, 60);
    gfx::MoveToEx(dc, x + 40, 80);
    gfx::LineTo(dc, x, 120);
    gfx::MoveToEx(dc, x, 180);
    gfx::LineTo(dc, x + 40, 140);
    gfx::MoveToEx(dc, x + 40, 240);
    gfx::LineTo(dc, x, 200);
  }
  gfx::MoveToEx(dc, 20, 300);
  for (int i = 1; i <= 10; ++i) gfx::LineTo(dc, 20 + 40 * i, i % 2 == 0 ? 300 : 340);
}

void Pixels(gfx::Dc dc, Objects& o) {
  o.Clear(gfx::Rgb(90, 90, 90));
  for (int y = 0; y < Height; y += 3) {
    for (int x = (y / 3) % 2; x < Width; x += 2) {
      gfx::SetPixel(dc, x, y, gfx::Rgb(x & 255, y & 255, (x * 7 + y) & 255));
    }
  }
  // Points outside the canvas change nothing.
  const int outside[][2] = {{-1, 0}, {0, -1}, {481, 0}, {0, 361}, {-5, -5}, {481, 361}, {1000, 5}};
  for (const auto& p : outside) gfx::SetPixel(dc, p[0], p[1], gfx::Rgb(255, 0, 0));
  // Pure black, and the colour GetPixel reads back.
  gfx::SetPixel(dc, 0, 1, gfx::Rgb(0, 0, 0));
  const gfx::Colour read = gfx::GetPixel(dc, 3, 3);
  gfx::SetPixel(dc, 480, 360, read);
  gfx::SetPixel(
      dc, 479, 360,
      gfx::GetPixel(dc, -1, -1) == gfx::InvalidColour ? gfx::Rgb(0, 255, 0) : gfx::Rgb(255, 0, 0));
}

void Copies(gfx::Dc dc, Objects& o, win::Window window) {
  o.Clear(gfx::Rgb(255, 255, 255));
  // A source canvas with a pattern of every kind of drawing on it.
  Canvas source = MakeCanvas(window);
  {
    Objects s(source.dc);
    s.Clear(gfx::Rgb(30, 60, 90));
    for (int i = 0; i < 12; ++i) {
      s.Use(gfx::Rgb(20 * i, 255 - 20 * i, 100), gfx::Rgb(255 - 20 * i, 10 * i, 200));
      gfx::Rectangle(source.dc, 10 * i, 5 * i, 10 * i + 40, 5 * i + 30);
    }
    for (int x = 0; x < 160; ++x) gfx::SetPixel(source.dc, x, 100 + x % 7, gfx::Rgb(x, x, 0));
  }
  // Whole blocks, thin strips, single pixels, and blocks cut at the edges.
  gfx::BitBlt(dc, 0, 0, 160, 110, source.dc, 0, 0);
  gfx::BitBlt(dc, 200, 10, 50, 50, source.dc, 30, 20);
  gfx::BitBlt(dc, 260, 10, 1, 80, source.dc, 45, 0);
  gfx::BitBlt(dc, 270, 10, 80, 1, source.dc, 0, 45);
  gfx::BitBlt(dc, 300, 30, 1, 1, source.dc, 50, 50);
  gfx::BitBlt(dc, 440, 200, 160, 110, source.dc, 0, 0);
  gfx::BitBlt(dc, -60, 200, 160, 110, source.dc, 0, 0);
  gfx::BitBlt(dc, 200, 320, 160, 110, source.dc, 0, 0);
  gfx::BitBlt(dc, 200, -60, 160, 110, source.dc, 0, 0);
  FreeCanvas(source);
}

void OverlappingCopies(gfx::Dc dc, Objects& o) {
  o.Clear(gfx::Rgb(0, 0, 0));
  for (int i = 0; i < 20; ++i) {
    o.Use(gfx::Rgb(12 * i, 0, 255 - 12 * i), gfx::Rgb(0, 12 * i, 100));
    gfx::Rectangle(dc, 5 * i, 3 * i, 5 * i + 30, 3 * i + 25);
  }
  // Within one canvas, the copy overlapping its source in each direction:
  // the result is that of copying from an untouched source.
  gfx::BitBlt(dc, 20, 10, 120, 90, dc, 0, 0);
  gfx::BitBlt(dc, 200, 150, 120, 90, dc, 220, 170);
  gfx::BitBlt(dc, 300, 0, 150, 100, dc, 290, 0);
  gfx::BitBlt(dc, 300, 110, 150, 100, dc, 310, 110);
}

// ---- Text --------------------------------------------------------------------

struct TextCase {
  const char* name;
  int height;
  int width;
  int weight;
  const char* face;
  const char* text;
  bool fixedPitch;
};

// The fonts the game asks for and text as it writes it.
constexpr TextCase textCases[] = {
    {"text.status", 15, 0, gfx::WeightThin, "Arial", "Search: 1", false},
    {"text.status-time", 15, 0, gfx::WeightThin, "Arial", "Time: 0", false},
    {"text.status-best", 15, 0, gfx::WeightThin, "Arial", "Best time: 999", false},
    // Glyphs set by hinted advances that fall short of their cells.
    {"text.status-set", 15, 0, gfx::WeightThin, "Arial", "TTTT Ti iT", false},
    {"text.panel", 24, 16, gfx::WeightBold, "Courier New", "1 Little  123", true},
    {"text.panel-own-width", 24, 0, gfx::WeightBold, "Courier New", "Qo 45", true},
    {"text.title", 48, 64, gfx::WeightBold, "Courier New", "Qo 7", true},
    {"text.digit", 58, 38, gfx::WeightBold, "Courier New", "8", true},
    {"text.digit-pair", 78, 25, gfx::WeightBold, "Courier New", "45", true},
    {"text.digit-small", 18, 12, gfx::WeightBold, "Courier New", "9 0", true},
};

constexpr gfx::Colour TextGround = gfx::Rgb(40, 40, 200);  // the canvas around the text
constexpr gfx::Colour TextBackground = gfx::Rgb(212, 208, 200);
constexpr gfx::Colour TextInk = gfx::Rgb(200, 0, 20);
constexpr int TextX = 13;
constexpr int TextY = 17;

void DrawText(gfx::Dc dc, Objects& o, const TextCase& c) {
  o.Clear(TextGround);
  gfx::Font font = gfx::CreateFontA(c.height, c.width, c.weight, c.face);
  gfx::Font previous = gfx::SelectObject(dc, font);
  gfx::SetBkColor(dc, TextBackground);
  gfx::SetTextColor(dc, TextInk);
  gfx::TextOutA(dc, TextX, TextY, c.text, static_cast<int>(std::strlen(c.text)));
  gfx::SelectObject(dc, previous);
  gfx::DeleteObject(font);
}

// ---- Glyphs one by one ------------------------------------------------------------

// Every character the game draws in a font, each alone in its own slot, so
// that the two backends can be compared glyph by glyph.
struct GlyphFont {
  std::string name;
  int height;
  int width;  // 0: derived from the height
  int weight;
  const char* face;
  std::string characters;
  int cellWidth;  // the cell the game relies on (the digit cell); 0: the slot
};

std::string Range(int from, int to) {
  std::string s;
  for (int c = from; c <= to; ++c) s.push_back(static_cast<char>(c));
  return s;
}

std::vector<GlyphFont> GlyphFonts() {
  std::vector<GlyphFont> fonts = {
      {"glyphs.status", 15, 0, gfx::WeightThin, "Arial", "SearchTimBst: " + Range('0', '9'), 0},
      {"glyphs.title", 48, 64, gfx::WeightBold, "Courier New", "Qo" + Range('0', '9'), 64},
      {"glyphs.text", 24, 16, gfx::WeightBold, "Courier New", Range(32, 126) + Range(192, 255), 16},
  };
  // The digit fonts of every tile size: the inside of the tile high, and the
  // inside's width (one digit) or half of it (two digits) wide.
  const int insides[][2] = {{58, 58}, {38, 78}, {78, 38}, {38, 38}, {28, 38},
                            {38, 28}, {28, 28}, {18, 28}, {28, 18}};
  for (const auto& inside : insides) {
    for (int width : {inside[0], inside[0] / 2}) {
      fonts.push_back({"glyphs.digit-" + std::to_string(inside[1]) + "x" + std::to_string(width),
                       inside[1], width, gfx::WeightBold, "Courier New", Range('0', '9'), width});
    }
  }
  return fonts;
}

// The cell heights and baselines of a face at every height from 6 up: one
// narrow text per height, side by side, each a character that sits on the
// baseline.
struct Heights {
  const char* name;
  int weight;
  const char* face;
  int width;  // of the font; 0: derived from the height
  int step;   // between the texts
  int last;   // height
  int sign;   // -1: character (em) heights instead of cell heights
};
constexpr Heights heightRuns[] = {
    {"heights.courier-bold", gfx::WeightBold, "Courier New", 3, 4, 120, 1},
    {"heights.arial-thin", gfx::WeightThin, "Arial", 0, 12, 40, 1},
    {"heights.courier-bold-em", gfx::WeightBold, "Courier New", 3, 4, 100, -1},
};

Result DrawHeights(gfx::Dc dc, Objects& o, const Heights& run, win::Window window) {
  o.Clear(TextGround);
  gfx::SetBkColor(dc, TextBackground);
  gfx::SetTextColor(dc, TextInk);
  std::vector<std::int32_t> meta = {static_cast<std::int32_t>(TextGround),
                                    static_cast<std::int32_t>(TextBackground),
                                    static_cast<std::int32_t>(TextInk),
                                    1,
                                    0,
                                    run.step,
                                    Height};
  for (int height = 6; height <= run.last; ++height) {
    const int x = run.step * (height - 6);
    gfx::Font font = gfx::CreateFontA(run.sign * height, run.width, run.weight, run.face);
    gfx::Font previous = gfx::SelectObject(dc, font);
    gfx::TextOutA(dc, x, 0, "I", 1);
    gfx::SelectObject(dc, previous);
    gfx::DeleteObject(font);
    meta.insert(meta.end(), {x, 0, height});
  }
  return {run.name, Kind::Glyphs, ReadBack(window, dc), meta};
}

Result DrawGlyphs(gfx::Dc dc, Objects& o, const GlyphFont& f, win::Window window) {
  o.Clear(TextGround);
  gfx::Font font = gfx::CreateFontA(f.height, f.width, f.weight, f.face);
  gfx::Font previous = gfx::SelectObject(dc, font);
  gfx::SetBkColor(dc, TextBackground);
  gfx::SetTextColor(dc, TextInk);
  const int slotWidth = (f.cellWidth > 0 ? f.cellWidth : 2 * f.height) + 2 * SlotMargin;
  const int slotHeight = f.height + 2 * SlotMargin;
  const int perRow = Width / slotWidth;
  std::vector<std::int32_t> meta = {static_cast<std::int32_t>(TextGround),
                                    static_cast<std::int32_t>(TextBackground),
                                    static_cast<std::int32_t>(TextInk),
                                    f.cellWidth,
                                    f.height,
                                    slotWidth,
                                    slotHeight};
  for (std::size_t i = 0; i < f.characters.size(); ++i) {
    const int slot = static_cast<int>(i);
    const int x = (slot % perRow) * slotWidth + SlotMargin;
    const int y = (slot / perRow) * slotHeight + SlotMargin;
    if (y + slotHeight > Height) break;
    gfx::TextOutA(dc, x, y, &f.characters[i], 1);
    meta.insert(meta.end(), {x, y, static_cast<unsigned char>(f.characters[i])});
  }
  gfx::SelectObject(dc, previous);
  gfx::DeleteObject(font);
  return {f.name, Kind::Glyphs, ReadBack(window, dc), meta};
}

// ---- The game's board -----------------------------------------------------------

// Tile rectangles and colours for the comparison: per tile left, top,
// width, height, ink and fill colour.
std::vector<std::int32_t> TileMeta() {
  std::vector<std::int32_t> meta;
  for (int i = 0; i < qo::TileCount(); ++i) {
    const qo::Tile& t = qo::game.board[static_cast<std::size_t>(i)];
    if (t.tileNumber < qo::game.nextNumber) continue;
    meta.insert(
        meta.end(),
        {t.tileLeft, t.tileTop, t.tileWidth, t.tileHeight,
         static_cast<std::int32_t>(qo::game.palette[static_cast<std::size_t>(t.tileInk)]),
         static_cast<std::int32_t>(qo::game.palette[static_cast<std::size_t>(t.tileFill)])});
  }
  return meta;
}

// A text's cells: its top-left point, its length in characters, and the
// cell of its font the game lays the panels out by.
struct TextCells {
  int x, y, length, cellWidth, cellHeight;
};
constexpr int TitleCell[2] = {64, 48};
constexpr int TextCell[2] = {16, 24};
TextCells Title(int x, int y, int length) { return {x, y, length, TitleCell[0], TitleCell[1]}; }
TextCells Line(int x, int y, int length) { return {x, y, length, TextCell[0], TextCell[1]}; }

// A panel's rectangle (left, top, right, bottom), the rectangles of its text
// cells (a count, then left, top, right, bottom each), then the tiles around
// it.
std::vector<std::int32_t> PanelMeta(std::vector<std::int32_t> rectangle,
                                    const std::vector<TextCells>& texts) {
  std::vector<std::int32_t> meta = std::move(rectangle);
  meta.push_back(static_cast<std::int32_t>(texts.size()));
  for (const TextCells& t : texts) {
    meta.insert(meta.end(), {t.x, t.y, t.x + t.length * t.cellWidth, t.y + t.cellHeight});
  }
  const std::vector<std::int32_t> tiles = TileMeta();
  meta.insert(meta.end(), tiles.begin(), tiles.end());
  return meta;
}

std::vector<TextCells> ChampionsTexts() {
  std::vector<TextCells> texts;
  for (int level = 0; level < 3; ++level)
    texts.push_back(Line(qo::BoardWidth - 218 + 42 * level, 33, 2));
  const auto& entries = qo::game.championTable[static_cast<std::size_t>(qo::game.currentLevel)];
  for (int r = 0; r < 10; ++r) {
    const qo::ChampionEntry& entry = entries[static_cast<std::size_t>(r)];
    int length = 0;
    while (length < qo::NameLength && (entry.name(length) & 0xFF) != 0) ++length;
    if (length > 0) texts.push_back(Line(115, 70 + 25 * r, length));
    const bool noTime =
        entry.timeDigit(0) == '0' && entry.timeDigit(1) == '0' && entry.timeDigit(2) == '0';
    if (!noTime) texts.push_back(Line(qo::BoardWidth - 164, 70 + 25 * r, 3));
  }
  return texts;
}

// A little level's line of the history: times that rise and fall, every
// seventh game on a chosen board.
std::string StatisticsLine(int i) {
  qo::HistoryGame game;
  game.endTime = 1798645459 + 60 * i;
  game.tiles = 13;
  game.board = (i * 37) % 1000;
  game.seconds = 15 + (i * 13) % 40;
  game.chosen = i % 7 == 3;
  for (int n = 1; n <= game.tiles; ++n) game.splits.push_back(n * 900);
  return qo::FormatHistoryLine(game);
}

// The statistics view's texts as the view lays them out: the tabs, the
// title in the small face, the rows' labels and values, the board's name.
std::vector<TextCells> StatisticsTexts(qo::Level level) {
  namespace sv = qo::statistics_view;
  std::vector<TextCells> texts;
  for (int tab = 0; tab < 3; ++tab) texts.push_back(Line(qo::BoardWidth - 218 + 42 * tab, 33, 2));
  texts.push_back({108, 35, 10, sv::SmallWidth, sv::SmallHeight});  // "Statistics"
  std::vector<qo::HistoryRecord> records;
  qo::ReadHistoryFile(qo::HistoryFileName, &records);
  const qo::LevelStatistics stats = qo::ComputeStatistics(records, level);
  if (stats.games == 0) {
    texts.push_back(Line(sv::RowsLeft, sv::FirstRowTop + sv::RowHeight, 12));  // "No games yet"
    return texts;
  }
  const char* labels[] = {"Games", "Best", "Median", "Mean of 10"};
  // The values' lengths: the figures of the file this sequence writes.
  const std::string values[] = {
      std::to_string(stats.games), std::to_string(stats.best),
      std::to_string(stats.medianTwice / 2) + (stats.medianTwice % 2 != 0 ? ".5" : ""),
      std::to_string(stats.meanTenths / 10) + "." + std::to_string(stats.meanTenths % 10)};
  for (int row = 0; row < 4; ++row) {
    const int y = sv::FirstRowTop + sv::RowHeight * row;
    const int length = static_cast<int>(values[row].size());
    texts.push_back(Line(sv::RowsLeft, y, static_cast<int>(std::strlen(labels[row]))));
    texts.push_back(Line(sv::RowsRight - sv::CharWidth * length, y, length));
  }
  const int nameLength =
      6 + static_cast<int>(qo::FormatBoardName(13, stats.lastBoard).size());  // "board 13-..."
  texts.push_back({sv::RowsLeft, sv::NameTop, nameLength, sv::SmallWidth, sv::SmallHeight});
  return texts;
}

std::vector<Result> BoardResults() {
  std::vector<Result> results;
  // The worked board: the little level's board of seed 0.
  std::optional<qo::test::HeadlessGame> worked(std::in_place, qo::LevelLittle, 0);
  if (!worked->Started()) {
    std::fprintf(stderr, "qo-drawcheck: the game did not start\n");
    return results;
  }
  gfx::Dc board = qo::game.boardDc;
  qo::PaintBoardBackground();
  results.push_back({"board.background", Kind::Exact, ReadBack(qo::game.mainWindow, board), {}});

  // The tiles as PaintTile draws them, without their digits.
  for (int i = 0; i < qo::TileCount(); ++i) {
    const qo::Tile& t = qo::game.board[static_cast<std::size_t>(i)];
    gfx::SelectObject(board, qo::game.paletteBrush[static_cast<std::size_t>(t.tileFill)]);
    gfx::SelectObject(board, qo::game.palettePen[static_cast<std::size_t>(t.tileInk)]);
    gfx::Rectangle(board, t.tileLeft, t.tileTop, t.tileLeft + t.tileWidth,
                   t.tileTop + t.tileHeight);
  }
  results.push_back(
      {"board.tiles-without-digits", Kind::Exact, ReadBack(qo::game.mainWindow, board), {}});

  qo::RedrawBoard();
  results.push_back(
      {"board.worked", Kind::Board, ReadBack(qo::game.mainWindow, board), TileMeta()});

  // Two tiles found: they sink into the background.
  hl::ClearCounters();
  for (int number = 1; number <= 2; ++number) {
    for (int i = 0; i < qo::TileCount(); ++i) {
      const qo::Tile& t = qo::game.board[static_cast<std::size_t>(i)];
      if (t.tileNumber == number) {
        hl::Click(t.tileLeft + t.tileWidth / 2, t.tileTop + t.tileHeight / 2);
        hl::PumpMessages();
      }
    }
  }
  results.push_back(
      {"board.two-found", Kind::Board, ReadBack(qo::game.mainWindow, board), TileMeta()});

  // The panels over the board, each in its own rectangle (the champions'
  // tabs stand above and beside it).
  hl::Command(qo::CommandAbout);
  hl::PumpMessages();
  results.push_back(
      {"panel.about", Kind::Panel, ReadBack(qo::game.mainWindow, board),
       PanelMeta({80, 50, 401, 210}, {Title(176, 57, 2), Line(97, 100, 12), Line(97, 125, 11),
                                      Line(97, 150, 7), Line(97, 175, 15)})});
  // Enter closes the About panel and brings the board back.
  hl::KeyDown(win::VK_RETURN);
  hl::PumpMessages();
  hl::Command(qo::CommandChampions);
  hl::PumpMessages();
  results.push_back({"panel.champions", Kind::Panel, ReadBack(qo::game.mainWindow, board),
                     PanelMeta({100, 28, 383, 330}, ChampionsTexts())});

  // The rest of the game played: the completion panel with its name box,
  // then the champions with the new record.
  hl::KeyDown(win::VK_RETURN);
  hl::PumpMessages();
  for (int number = 1; number <= qo::TileCount(); ++number) {
    for (int i = 0; i < qo::TileCount(); ++i) {
      const qo::Tile& t = qo::game.board[static_cast<std::size_t>(i)];
      if (t.tileNumber == number) {
        hl::Click(t.tileLeft + t.tileWidth / 2, t.tileTop + t.tileHeight / 2);
        hl::PumpMessages();
      }
    }
  }
  for (const char* c = "Tester"; *c != '\0'; ++c) {
    hl::KeyDown(static_cast<unsigned>(*c), static_cast<unsigned char>(*c));
    hl::PumpMessages();
  }
  {
    const int seconds = qo::game.elapsedSeconds;
    const int digits = seconds < 10 ? 1 : seconds < 100 ? 2 : 3;
    std::vector<TextCells> texts = {Title(95, 57, 2), Line(235, 75, 9),
                                    Line(seconds < 10    ? 125
                                         : seconds < 100 ? 117
                                                         : 109,
                                         120, 14 + digits),
                                    Line(115, 180, 16)};
    for (int i = 0; i < qo::game.pendingNameLength; ++i)
      texts.push_back(Line(115 + 24 * i, 207, 1));
    results.push_back({"panel.completion", Kind::Panel, ReadBack(qo::game.mainWindow, board),
                       PanelMeta({80, 50, 401, 240}, texts)});
  }
  hl::KeyDown(win::VK_RETURN);
  hl::PumpMessages();
  results.push_back({"panel.champions-record", Kind::Panel, ReadBack(qo::game.mainWindow, board),
                     PanelMeta({100, 28, 383, 330}, ChampionsTexts())});
  // The statistics of a history of games with chosen ones among them, read
  // from a file of its own, over the finished game's board; then a level
  // with none.
  {
    const std::filesystem::path previous = std::filesystem::current_path();
    const std::filesystem::path scratch = qo::test::MakeScratchDirectory("qo-drawcheck-");
    std::filesystem::current_path(scratch);
    {
      std::ofstream out(qo::HistoryFileName, std::ios::binary);
      for (int i = 0; i < 57; ++i) out << StatisticsLine(i);
    }
    const qo::ScopedFileOps files(qo::systemFileOps);
    hl::Command(qo::CommandStatistics);
    hl::PumpMessages();
    results.push_back({"panel.statistics", Kind::Panel, ReadBack(qo::game.mainWindow, board),
                       PanelMeta({100, 28, 383, 330}, StatisticsTexts(qo::LevelLittle))});
    hl::Click(qo::BoardWidth - 218 + 42 * 2, 40);
    hl::PumpMessages();
    results.push_back({"panel.statistics-none", Kind::Panel, ReadBack(qo::game.mainWindow, board),
                       PanelMeta({100, 28, 383, 330}, StatisticsTexts(qo::LevelGreatest))});
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
  }
  worked.reset();

  // New boards of other seeds at every level, as StartGame paints them.
  constexpr int seeds[] = {0, 77, 327, 500, 999};
  constexpr struct {
    qo::Level level;
    const char* name;
  } levels[] = {
      {qo::LevelLittle, "little"}, {qo::LevelMedium, "medium"}, {qo::LevelGreatest, "greatest"}};
  for (int seed : seeds) {
    for (const auto& level : levels) {
      const qo::test::HeadlessGame game(level.level, static_cast<std::uint32_t>(seed));
      if (!game.Started()) break;
      results.push_back({"board.seed-" + std::to_string(seed) + "-" + level.name, Kind::Board,
                         ReadBack(qo::game.mainWindow, qo::game.boardDc), TileMeta()});
    }
  }
  return results;
}

// ---- Running and dumping ----------------------------------------------------------

}  // namespace

std::vector<Result> RunAll() {
  std::vector<Result> results;
  const Sequence sequences[] = {
      {"shapes.rectangles", &Rectangles},         {"shapes.colours", &Colours},
      {"lines.straight", &StraightLines},         {"lines.diagonal", &Diagonals},
      {"lines.slanted", &SlantedLines},           {"pixels", &Pixels},
      {"copies.overlapping", &OverlappingCopies},
  };
  for (const Sequence& s : sequences) {
    win::Window window = OpenWindow();
    Canvas canvas = MakeCanvas(window);
    {
      Objects objects(canvas.dc);
      s.draw(canvas.dc, objects);
    }
    results.push_back({s.name, Kind::Exact, ReadBack(window, canvas.dc), {}});
    FreeCanvas(canvas);
  }
  {
    win::Window window = OpenWindow();
    Canvas canvas = MakeCanvas(window);
    {
      Objects objects(canvas.dc);
      Copies(canvas.dc, objects, window);
    }
    results.push_back({"copies.blocks", Kind::Exact, ReadBack(window, canvas.dc), {}});
    FreeCanvas(canvas);
  }
  for (const TextCase& c : textCases) {
    win::Window window = OpenWindow();
    Canvas canvas = MakeCanvas(window);
    {
      Objects objects(canvas.dc);
      DrawText(canvas.dc, objects, c);
    }
    std::vector<std::int32_t> meta = {TextX,
                                      TextY,
                                      static_cast<std::int32_t>(TextGround),
                                      static_cast<std::int32_t>(TextBackground),
                                      static_cast<std::int32_t>(TextInk),
                                      c.fixedPitch ? 1 : 0};
    for (const char* p = c.text; *p != '\0'; ++p) meta.push_back(static_cast<unsigned char>(*p));
    results.push_back({c.name, Kind::Text, ReadBack(window, canvas.dc), meta});
    FreeCanvas(canvas);
  }
  for (const GlyphFont& f : GlyphFonts()) {
    win::Window window = OpenWindow();
    Canvas canvas = MakeCanvas(window);
    {
      Objects objects(canvas.dc);
      results.push_back(DrawGlyphs(canvas.dc, objects, f, window));
    }
    FreeCanvas(canvas);
  }
  for (const Heights& run : heightRuns) {
    win::Window window = OpenWindow();
    Canvas canvas = MakeCanvas(window);
    {
      Objects objects(canvas.dc);
      results.push_back(DrawHeights(canvas.dc, objects, run, window));
    }
    FreeCanvas(canvas);
  }
  hl::Reset();
  {
    qo::ScopedFileOps noFile(qo::test::noFileOps);
    for (Result& r : BoardResults()) results.push_back(std::move(r));
  }
  return results;
}

}  // namespace qo::drawcheck
