// The software canvas's object registry: making, selecting and deleting
// contexts, brushes, pens, fonts and bitmaps, and the state a context keeps
// (current point, text colours). Drawing is in raster.cpp, the damage
// bookkeeping of window copies in damage.cpp.
#include <cstdint>
#include <memory>
#include <new>
#include <unordered_map>

#include "drawing/gdi.h"
#include "drawing/software/damage.h"
#include "drawing/software/fonts.h"
#include "drawing/software/objects.h"
#include "drawing/software/surface.h"

namespace gfx::sw {
namespace {

// A bitmap holds at most this many pixels (1 GiB).
constexpr long long MaxBitmapPixels = 1LL << 28;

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
  // The context last found live, until it is freed: a drawing asks about the
  // same one for every pixel it reads or plots.
  const DcObject* lastLiveDc = nullptr;
  // The last freed context's entry, kept for the next one: a window's
  // context is made and freed for every frame, and so costs no allocation.
  Registry<DcObject>::node_type spareDc;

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
  DcObject* dc = nullptr;
  if (!o.spareDc.empty()) {
    dc = o.spareDc.mapped().get();
    *dc = DcObject{};
    o.dcs.insert(std::move(o.spareDc));
  } else {
    auto made = std::make_unique<DcObject>();
    dc = made.get();
    o.dcs.emplace(dc, std::move(made));
  }
  dc->brush = &o.stockBrush;
  dc->pen = &o.stockPen;
  dc->font = &o.stockFont;
  ++o.stockBrush.selections;
  ++o.stockPen.selections;
  ++o.stockFont.selections;
  return dc;
}

}  // namespace

bool LiveDc(Dc dc) {
  Objects& o = TheObjects();
  if (dc != nullptr && dc == o.lastLiveDc) return true;
  if (!Live(o.dcs, dc)) return false;
  o.lastLiveDc = dc;
  return true;
}

Surface SurfaceOf(Dc dc) {
  if (dc->isWindow) return dc->windowSurface;
  BitmapObject* bitmap = dc->bitmap;
  return Surface{bitmap->width, bitmap->height, bitmap->pixels.data()};
}

const FontInstance& InstanceOf(FontObject* font) {
  if (!font->resolved) {
    font->instance = ResolveFont(font->request);
    font->resolved = true;
  }
  return font->instance;
}

Dc NewWindowDc(Window window, Surface surface) {
  DcObject* dc = NewDc();
  dc->isWindow = true;
  dc->window = window;
  if (Empty(surface)) surface = Surface{};
  dc->windowSurface = surface;
  dc->track = TrackForContext(window, surface);
  return dc;
}

bool IsWindowDc(Dc dc) { return LiveDc(dc) && dc->isWindow; }

void FreeDc(Dc dc) {
  if (!LiveDc(dc)) return;
  DeselectAll(dc);
  Objects& o = TheObjects();
  if (o.lastLiveDc == dc) o.lastLiveDc = nullptr;
  o.spareDc = o.dcs.extract(dc);  // the one kept before, if any, is freed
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
  if (static_cast<long long>(width) * height > sw::MaxBitmapPixels) return nullptr;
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

void MoveToEx(Dc dc, int x, int y) {
  if (!sw::LiveDc(dc)) return;
  dc->currentX = x;
  dc->currentY = y;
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

}  // namespace gfx
