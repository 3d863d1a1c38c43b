// The software canvas: every operation of drawing/gdi.h but GetDC and
// ReleaseDC (window_dc.cpp), in plain C++ on 0x00RRGGBB pixel buffers.
//
// Every write is clipped to its buffer; coordinates are widened to 64 bits
// before any arithmetic, so no int argument can overflow into a stray write.
// Every write also grows the damage rectangle of what it wrote on (surface.h):
// a bitmap's since its last copy onto a window, a window's since the last
// look at it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

#include "drawing/gdi.h"
#include "drawing/software/fonts.h"
#include "drawing/software/objects.h"
#include "drawing/software/surface.h"

namespace gfx::sw {
namespace {

using i64 = long long;

// A bitmap holds at most this many pixels (1 GiB).
constexpr i64 MaxBitmapPixels = i64{1} << 28;

template <class T>
using Registry = std::unordered_map<const T*, std::unique_ptr<T>>;

struct Objects {
  Registry<DcObject> dcs;
  Registry<BrushObject> brushes;
  Registry<PenObject> pens;
  Registry<FontObject> fonts;
  Registry<BitmapObject> bitmaps;
  // A new context's defaults, as the platform's stock objects: a white brush,
  // a black pen, the system font (resolved when first drawn with) and a 1x1
  // bitmap. They are never counted and never freed.
  BrushObject stockBrush;
  PenObject stockPen;
  FontObject stockFont;
  BitmapObject stockBitmap;
  std::unordered_map<Window, WindowTrack> windows;
  std::uint64_t lastCopySerial = 0;

  Objects() {
    stockBrush.stock = stockPen.stock = stockFont.stock = stockBitmap.stock = true;
    stockBrush.pixel = 0xFFFFFF;
    stockPen.pixel = 0x000000;
    stockFont.request = FontRequest{16, 0, WeightBold, "Arial"};
    stockBitmap.width = stockBitmap.height = 1;
    stockBitmap.pixels.assign(1, 0xFFFFFF);
  }
};

// Never destroyed: a static object's destructor may still release drawing
// objects at exit.
Objects& TheObjects() {
  static Objects* objects = new Objects;
  return *objects;
}

template <class T>
bool Live(const Registry<T>& registry, const T* object) {
  return object != nullptr && registry.find(object) != registry.end();
}

bool LiveDc(Dc dc) { return Live(TheObjects().dcs, dc); }
bool Usable(const Registry<BrushObject>& r, Brush o) {
  return o == &TheObjects().stockBrush || (Live(r, o) && !o->deletePending);
}
bool Usable(const Registry<PenObject>& r, Pen o) {
  return o == &TheObjects().stockPen || (Live(r, o) && !o->deletePending);
}
bool Usable(const Registry<FontObject>& r, Font o) {
  return o == &TheObjects().stockFont || (Live(r, o) && !o->deletePending);
}
bool Usable(const Registry<BitmapObject>& r, Bitmap o) {
  return o == &TheObjects().stockBitmap || (Live(r, o) && !o->deletePending);
}

// Frees an object if nothing holds it any more and it was deleted.
template <class T>
void Settle(Registry<T>& registry, T* object) {
  if (object != nullptr && !object->stock && object->deletePending && object->selections == 0) {
    registry.erase(object);
  }
}

template <class T>
T* Replace(Registry<T>& registry, T*& slot, T* object) {
  T* old = slot;
  if (old == object) return old;
  ++object->selections;
  slot = object;
  if (old != nullptr) {
    --old->selections;
    Settle(registry, old);  // `old` may be freed: it is returned as a value only
  }
  return old;
}

template <class T>
void Delete(Registry<T>& registry, T* object) {
  if (!Live(registry, object)) return;  // null, stock, stale or already freed
  object->deletePending = true;
  Settle(registry, object);
}

Surface SurfaceOf(Dc dc) {
  if (dc->isWindow) return dc->windowSurface;
  BitmapObject* bitmap = dc->bitmap;
  return Surface{bitmap->width, bitmap->height, bitmap->pixels.data()};
}

bool Empty(const Surface& s) { return s.pixels == nullptr || s.width <= 0 || s.height <= 0; }

bool SameSurface(const Surface& a, const Surface& b) {
  return a.pixels == b.pixels && a.width == b.width && a.height == b.height;
}

// A context's pixels and the damage rectangles its writes grow: a bitmap's,
// or a window's two (what its last copy no longer accounts for, and what was
// drawn since the last look).
struct Target {
  Surface s;
  Rect* damage = nullptr;
  Rect* windowDamage = nullptr;

  // x = left..right-1, y = top..bottom-1, already clipped to `s`.
  void Mark(i64 left, i64 top, i64 right, i64 bottom) const {
    const Rect r{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                 static_cast<int>(bottom)};
    if (damage != nullptr) *damage = Union(*damage, r);
    if (windowDamage != nullptr) *windowDamage = Union(*windowDamage, r);
  }
};

Target TargetOf(Dc dc) {
  if (!dc->isWindow) return Target{SurfaceOf(dc), &dc->bitmap->damage, nullptr};
  if (dc->track == nullptr) return Target{dc->windowSurface, nullptr, nullptr};
  return Target{dc->windowSurface, &dc->track->dirty, &dc->track->damage};
}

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

const FontInstance& InstanceOf(FontObject* font) {
  if (!font->resolved) {
    font->instance = ResolveFont(font->request);
    font->resolved = true;
  }
  return font->instance;
}

void DeselectAll(DcObject* dc) {
  Objects& o = TheObjects();
  if (dc->brush != nullptr) {
    --dc->brush->selections;
    Settle(o.brushes, dc->brush);
  }
  if (dc->pen != nullptr) {
    --dc->pen->selections;
    Settle(o.pens, dc->pen);
  }
  if (dc->font != nullptr) {
    --dc->font->selections;
    Settle(o.fonts, dc->font);
  }
  if (dc->bitmap != nullptr) {
    --dc->bitmap->selections;
    Settle(o.bitmaps, dc->bitmap);
  }
  dc->brush = nullptr;
  dc->pen = nullptr;
  dc->font = nullptr;
  dc->bitmap = nullptr;
}

DcObject* NewDc() {
  Objects& o = TheObjects();
  auto dc = std::make_unique<DcObject>();
  dc->brush = &o.stockBrush;
  dc->pen = &o.stockPen;
  dc->font = &o.stockFont;
  ++o.stockBrush.selections;
  ++o.stockPen.selections;
  ++o.stockFont.selections;
  DcObject* raw = dc.get();
  o.dcs.emplace(raw, std::move(dc));
  return raw;
}

}  // namespace

Dc NewWindowDc(Window window, Surface surface) {
  DcObject* dc = NewDc();
  dc->isWindow = true;
  dc->window = window;
  if (Empty(surface)) surface = Surface{};
  dc->windowSurface = surface;
  dc->track = TrackOf(window);
  if (dc->track != nullptr && !SameSurface(dc->track->surface, surface)) {
    // A new client area shows nothing known.
    dc->track->surface = surface;
    dc->track->shown = false;
  }
  return dc;
}

WindowTrack* TrackOf(Window window) {
  if (window == nullptr) return nullptr;
  return &TheObjects().windows[window];
}

WindowTrack* FindTrack(Window window) {
  auto& windows = TheObjects().windows;
  const auto found = windows.find(window);
  return found != windows.end() ? &found->second : nullptr;
}

bool IsWindowDc(Dc dc) { return LiveDc(dc) && dc->isWindow; }

void FreeDc(Dc dc) {
  if (!LiveDc(dc)) return;
  DeselectAll(dc);
  TheObjects().dcs.erase(dc);
}

LiveObjects CountLiveObjects() {
  const Objects& o = TheObjects();
  return LiveObjects{static_cast<int>(o.dcs.size()), static_cast<int>(o.brushes.size()),
                     static_cast<int>(o.pens.size()), static_cast<int>(o.fonts.size()),
                     static_cast<int>(o.bitmaps.size())};
}

bool DescribeFont(Font font, FontDescription* out) {
  Objects& o = TheObjects();
  if (out == nullptr || !(font == &o.stockFont || Live(o.fonts, font))) return false;
  DescribeInstance(InstanceOf(font), out);
  return true;
}

}  // namespace gfx::sw

namespace gfx {

using sw::i64;
using sw::TheObjects;

Colour GetSysColorButtonFace() { return Rgb(212, 208, 200); }

Dc CreateCompatibleDC(Dc like) {
  if (like != nullptr && !sw::LiveDc(like)) return nullptr;
  DcObject* dc = sw::NewDc();
  dc->bitmap = &TheObjects().stockBitmap;
  ++dc->bitmap->selections;
  return dc;
}

Bitmap CreateCompatibleBitmap(Dc like, int width, int height) {
  if (like != nullptr && !sw::LiveDc(like)) return nullptr;
  if (width <= 0 || height <= 0) return nullptr;
  if (static_cast<i64>(width) * height > sw::MaxBitmapPixels) return nullptr;
  auto bitmap = std::make_unique<BitmapObject>();
  bitmap->width = width;
  bitmap->height = height;
  try {
    bitmap->pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  BitmapObject* raw = bitmap.get();
  TheObjects().bitmaps.emplace(raw, std::move(bitmap));
  return raw;
}

Brush CreateSolidBrush(Colour colour) {
  auto brush = std::make_unique<BrushObject>();
  brush->pixel = sw::PixelOf(colour);
  BrushObject* raw = brush.get();
  TheObjects().brushes.emplace(raw, std::move(brush));
  return raw;
}

Pen CreatePen(Colour colour) {
  auto pen = std::make_unique<PenObject>();
  pen->pixel = sw::PixelOf(colour);
  PenObject* raw = pen.get();
  TheObjects().pens.emplace(raw, std::move(pen));
  return raw;
}

Font CreateFontA(int height, int width, int weight, const char* face) {
  auto font = std::make_unique<FontObject>();
  font->request = sw::FontRequest{height, width, weight, face != nullptr ? face : ""};
  font->instance = sw::ResolveFont(font->request);
  font->resolved = true;
  FontObject* raw = font.get();
  TheObjects().fonts.emplace(raw, std::move(font));
  return raw;
}

Brush SelectObject(Dc dc, Brush brush) {
  sw::Objects& o = TheObjects();
  if (!sw::LiveDc(dc) || !sw::Usable(o.brushes, brush)) return nullptr;
  return sw::Replace(o.brushes, dc->brush, brush);
}

Pen SelectObject(Dc dc, Pen pen) {
  sw::Objects& o = TheObjects();
  if (!sw::LiveDc(dc) || !sw::Usable(o.pens, pen)) return nullptr;
  return sw::Replace(o.pens, dc->pen, pen);
}

Font SelectObject(Dc dc, Font font) {
  sw::Objects& o = TheObjects();
  if (!sw::LiveDc(dc) || !sw::Usable(o.fonts, font)) return nullptr;
  return sw::Replace(o.fonts, dc->font, font);
}

Bitmap SelectObject(Dc dc, Bitmap bitmap) {
  sw::Objects& o = TheObjects();
  // Only a memory context holds a bitmap, and a bitmap (but the stock one)
  // is in one context at a time, as on the platform.
  if (!sw::LiveDc(dc) || dc->isWindow || !sw::Usable(o.bitmaps, bitmap)) return nullptr;
  if (bitmap == dc->bitmap) return bitmap;
  if (!bitmap->stock && bitmap->selections > 0) return nullptr;
  return sw::Replace(o.bitmaps, dc->bitmap, bitmap);
}

void DeleteObject(Brush brush) { sw::Delete(TheObjects().brushes, brush); }
void DeleteObject(Pen pen) { sw::Delete(TheObjects().pens, pen); }
void DeleteObject(Font font) { sw::Delete(TheObjects().fonts, font); }
void DeleteObject(Bitmap bitmap) { sw::Delete(TheObjects().bitmaps, bitmap); }

void DeleteDC(Dc dc) {
  // A window's context ends with ReleaseDC only, as on the platform.
  if (!sw::LiveDc(dc) || dc->isWindow) return;
  sw::FreeDc(dc);
}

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

void MoveToEx(Dc dc, int x, int y) {
  if (!sw::LiveDc(dc)) return;
  dc->currentX = x;
  dc->currentY = y;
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

Colour SetTextColor(Dc dc, Colour colour) {
  if (!sw::LiveDc(dc)) return InvalidColour;
  const Colour old = dc->textColour;
  dc->textColour = colour;
  return old;
}

Colour SetBkColor(Dc dc, Colour colour) {
  if (!sw::LiveDc(dc)) return InvalidColour;
  const Colour old = dc->backgroundColour;
  dc->backgroundColour = colour;
  return old;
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
  sw::Rect part = block;
  sw::WindowTrack* track = target->track;
  BitmapObject* bitmap = source->isWindow ? nullptr : source->bitmap;
  if (track != nullptr && bitmap != nullptr) {
    const bool current = sw::SameSurface(target->windowSurface, track->surface);
    if (current && track->enabled && track->shown && track->serial == bitmap->copySerial &&
        track->x == block.left && track->y == block.top && track->width == w &&
        track->height == h && track->sourceX == fx && track->sourceY == fy) {
      // The window shows the block as it was at that copy, except where it
      // was written since; the bitmap differs from it where it was written.
      const int dx = static_cast<int>(tx - fx);
      const int dy = static_cast<int>(ty - fy);
      const sw::Rect changed = sw::Intersection(
          bitmap->damage, sw::Rect{static_cast<int>(fx), static_cast<int>(fy),
                                   static_cast<int>(fx + w), static_cast<int>(fy + h)});
      part = sw::Union(changed.Empty() ? sw::Rect{}
                                       : sw::Rect{changed.left + dx, changed.top + dy,
                                                  changed.right + dx, changed.bottom + dy},
                       sw::Intersection(track->dirty, block));
    }
    // Whatever was copied, the block now shows the bitmap as it is.
    bitmap->copySerial = ++sw::TheObjects().lastCopySerial;
    bitmap->damage = sw::Rect{};
    if (current) {
      track->shown = true;
      track->serial = bitmap->copySerial;
      track->x = block.left;
      track->y = block.top;
      track->width = static_cast<int>(w);
      track->height = static_cast<int>(h);
      track->sourceX = static_cast<int>(fx);
      track->sourceY = static_cast<int>(fy);
      // What was written outside the block never matters to a repeat of
      // this copy, and inside it the bitmap shows again.
      track->dirty = sw::Rect{};
      track->damage = sw::Union(track->damage, part);
    } else {
      into.Mark(part.left, part.top, part.right, part.bottom);
    }
  } else {
    into.Mark(part.left, part.top, part.right, part.bottom);
  }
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
