// The software canvas's drawing: every drawing operation of drawing/gdi.h
// (rectangles, lines, pixels, text, block copies) in plain C++ on 0x00RRGGBB
// pixel buffers.
//
// Every write is clipped to its buffer; coordinates are widened to 64 bits
// before any arithmetic, so no int argument can overflow into a stray write.
// Every write also grows the damage rectangle of what it wrote on
// (damage.h).
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "drawing/gdi.h"
#include "drawing/software/damage.h"
#include "drawing/software/fonts.h"
#include "drawing/software/objects.h"
#include "drawing/software/surface.h"

namespace gfx::sw {
namespace {

using i64 = long long;

// Fills x = left..right-1, y = top..bottom-1, clipped to the surface.
void Fill(const Target& t, i64 left, i64 top, i64 right, i64 bottom, std::uint32_t pixel) {
  const Surface& s = t.s;
  if (Empty(s)) return;
  left = std::max<i64>(left, 0);
  top = std::max<i64>(top, 0);
  right = std::min<i64>(right, s.width);
  bottom = std::min<i64>(bottom, s.height);
  if (left >= right || top >= bottom) return;
  t.Mark(left, top, right, bottom);
  // The first row by doubling copies, the others as copies of it: memcpy's
  // wide stores are several times faster than a loop of 32-bit ones.
  std::uint32_t* first = s.pixels + top * s.width + left;
  const i64 n = right - left;
  first[0] = pixel;
  for (i64 done = 1; done < n;) {
    const i64 chunk = std::min(done, n - done);
    std::memcpy(first + done, first, static_cast<std::size_t>(chunk) * sizeof(std::uint32_t));
    done += chunk;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(n) * sizeof(std::uint32_t);
  for (i64 y = top + 1; y < bottom; ++y) {
    std::memcpy(s.pixels + y * s.width + left, first, rowBytes);
  }
}

void Plot(const Target& t, i64 x, i64 y, std::uint32_t pixel) {
  const Surface& s = t.s;
  if (Empty(s) || x < 0 || y < 0 || x >= s.width || y >= s.height) return;
  t.Mark(x, y, x + 1, y + 1);
  s.pixels[y * s.width + x] = pixel;
}

__extension__ typedef __int128 i128;

// floor-free rounding of step * minor / major for the line's minor axis;
// exact for any int end points.
i64 MinorOffset(i64 step, i64 minor, i64 major) {
  return static_cast<i64>((2 * static_cast<i128>(step) * minor + major) /
                          (2 * static_cast<i128>(major)));
}

// Bresenham from (x0, y0) towards (x1, y1), the end point excluded. Only the
// steps that land inside the surface along the major axis are visited.
void Line(const Target& t, i64 x0, i64 y0, i64 x1, i64 y1, std::uint32_t pixel) {
  const Surface& s = t.s;
  if (Empty(s)) return;
  const i64 dx = x1 - x0;
  const i64 dy = y1 - y0;
  if (dx == 0 && dy == 0) return;
  if (dy == 0) {
    if (dx > 0) {
      Fill(t, x0, y0, x1, y0 + 1, pixel);
    } else {
      Fill(t, x1 + 1, y0, x0 + 1, y0 + 1, pixel);
    }
    return;
  }
  if (dx == 0) {
    if (dy > 0) {
      Fill(t, x0, y0, x0 + 1, y1, pixel);
    } else {
      Fill(t, x0, y1 + 1, x0 + 1, y0 + 1, pixel);
    }
    return;
  }
  const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const i64 major = xMajor ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
  const i64 minor = xMajor ? (dy < 0 ? -dy : dy) : (dx < 0 ? -dx : dx);
  const i64 majorStart = xMajor ? x0 : y0;
  const i64 minorStart = xMajor ? y0 : x0;
  const i64 majorSign = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const i64 minorSign = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const i64 majorSize = xMajor ? s.width : s.height;
  // Steps i = 0..major-1 put the major coordinate at majorStart + sign * i;
  // keep those with it in 0..majorSize-1.
  i64 first = 0;
  i64 last = major - 1;
  if (majorSign > 0) {
    first = std::max<i64>(first, -majorStart);
    last = std::min<i64>(last, majorSize - 1 - majorStart);
  } else {
    first = std::max<i64>(first, majorStart - (majorSize - 1));
    last = std::min<i64>(last, majorStart);
  }
  for (i64 i = first; i <= last; ++i) {
    const i64 a = majorStart + majorSign * i;
    const i64 b = minorStart + minorSign * MinorOffset(i, minor, major);
    if (xMajor) {
      Plot(t, a, b, pixel);
    } else {
      Plot(t, b, a, pixel);
    }
  }
}

}  // namespace
}  // namespace gfx::sw

namespace gfx {

using sw::i64;

void Rectangle(Dc dc, int left, int top, int right, int bottom) {
  if (!sw::LiveDc(dc)) return;
  // The platform puts the corners in order first.
  i64 l = std::min(left, right);
  i64 r = std::max(left, right);
  i64 t = std::min(top, bottom);
  i64 b = std::max(top, bottom);
  if (l == r || t == b) return;
  const sw::Target s = sw::TargetOf(dc);
  const std::uint32_t pen = dc->pen->pixel;
  sw::Fill(s, l, t, r, t + 1, pen);
  sw::Fill(s, l, b - 1, r, b, pen);
  sw::Fill(s, l, t + 1, l + 1, b - 1, pen);
  sw::Fill(s, r - 1, t + 1, r, b - 1, pen);
  sw::Fill(s, l + 1, t + 1, r - 1, b - 1, dc->brush->pixel);
}

void LineTo(Dc dc, int x, int y) {
  if (!sw::LiveDc(dc)) return;
  sw::Line(sw::TargetOf(dc), dc->currentX, dc->currentY, x, y, dc->pen->pixel);
  dc->currentX = x;
  dc->currentY = y;
}

void SetPixel(Dc dc, int x, int y, Colour colour) {
  if (!sw::LiveDc(dc)) return;
  sw::Plot(sw::TargetOf(dc), x, y, sw::PixelOf(colour));
}

Colour GetPixel(Dc dc, int x, int y) {
  if (!sw::LiveDc(dc)) return InvalidColour;
  const sw::Surface s = sw::SurfaceOf(dc);
  if (sw::Empty(s) || x < 0 || y < 0 || x >= s.width || y >= s.height) return InvalidColour;
  return sw::ColourOf(s.pixels[static_cast<i64>(y) * s.width + x]);
}

void TextOutA(Dc dc, int x, int y, const char* text, int length) {
  if (!sw::LiveDc(dc) || text == nullptr || length <= 0) return;
  const sw::FontInstance& font = sw::InstanceOf(dc->font);
  const sw::Target target = sw::TargetOf(dc);
  const sw::Surface& s = target.s;
  if (sw::Empty(s)) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);

  // The text's box: its cells side by side, exactly the font's cell high.
  // Cells wholly right of the canvas change nothing and are not measured.
  const i64 top = y;
  const i64 bottom = top + font.cellHeight;
  i64 right = x;
  int count = 0;
  while (count < length && right < s.width) right += sw::AdvanceOf(font, bytes[count++]);
  sw::Fill(target, x, top, right, bottom, sw::PixelOf(dc->backgroundColour));

  // The glyphs in the text colour, clipped to the box and to the canvas: all
  // within the box just filled and marked.
  const i64 clipLeft = std::max<i64>(x, 0);
  const i64 clipTop = std::max<i64>(top, 0);
  const i64 clipRight = std::min<i64>(right, s.width);
  const i64 clipBottom = std::min<i64>(bottom, s.height);
  if (clipLeft >= clipRight || clipTop >= clipBottom) return;
  const std::uint32_t ink = sw::PixelOf(dc->textColour);
  i64 penX = x;
  for (int i = 0; i < count; ++i) {
    const sw::Glyph& glyph = sw::GlyphOf(font, bytes[i]);
    const int advance = font.fixedAdvance > 0 ? font.fixedAdvance : std::max(0, glyph.penAdvance);
    const i64 gx = penX + glyph.left;
    const i64 gy = top + font.baseline - glyph.top;
    for (const sw::GlyphRun& run : glyph.runs) {
      const i64 py = gy + run.row;
      if (py < clipTop || py >= clipBottom) continue;
      const i64 from = std::max<i64>(gx + run.from, clipLeft);
      const i64 to = std::min<i64>(gx + run.to, clipRight);
      if (from < to) std::fill(s.pixels + py * s.width + from, s.pixels + py * s.width + to, ink);
    }
    penX += advance;
  }
}

void BitBlt(Dc target, int x, int y, int width, int height, Dc source, int sourceX, int sourceY) {
  if (!sw::LiveDc(target) || !sw::LiveDc(source) || width <= 0 || height <= 0) return;
  const sw::Target into = sw::TargetOf(target);
  const sw::Surface& to = into.s;
  const sw::Surface from = sw::SurfaceOf(source);
  if (sw::Empty(to) || sw::Empty(from)) return;
  // Clip the block so that both its source and its target lie inside their
  // canvases; pixels whose source is outside are left as they were.
  i64 tx = x, ty = y, fx = sourceX, fy = sourceY, w = width, h = height;
  if (tx < 0) {
    fx -= tx;
    w += tx;
    tx = 0;
  }
  if (ty < 0) {
    fy -= ty;
    h += ty;
    ty = 0;
  }
  if (fx < 0) {
    tx -= fx;
    w += fx;
    fx = 0;
  }
  if (fy < 0) {
    ty -= fy;
    h += fy;
    fy = 0;
  }
  w = std::min({w, to.width - tx, from.width - fx});
  h = std::min({h, to.height - ty, from.height - fy});
  if (w <= 0 || h <= 0) return;

  // Now every value fits an int. The part of the block to copy: all of it,
  // but for a repeat of a window's last copy from a bitmap.
  const sw::Rect block{static_cast<int>(tx), static_cast<int>(ty), static_cast<int>(tx + w),
                       static_cast<int>(ty + h)};
  const sw::Rect part =
      sw::RecordCopy(into, target, source, block, static_cast<int>(fx), static_cast<int>(fy));
  if (part.Empty()) return;

  const i64 px = part.left, py = part.top;
  const i64 pw = part.right - part.left, ph = part.bottom - part.top;
  fx += px - tx;
  fy += py - ty;
  const std::size_t rowBytes = static_cast<std::size_t>(pw) * sizeof(std::uint32_t);
  // The same canvas may be both: copy rows in the order that reads each
  // source row before it is overwritten, and memmove within a row.
  const bool upward = to.pixels == from.pixels && py > fy;
  for (i64 i = 0; i < ph; ++i) {
    const i64 row = upward ? ph - 1 - i : i;
    std::memmove(to.pixels + (py + row) * to.width + px, from.pixels + (fy + row) * from.width + fx,
                 rowBytes);
  }
}

}  // namespace gfx
