// The SDL backend's screen: the layers (client area, menu bar, pop-up)
// composed, zoomed, on the window's screen surface and pushed to the screen
// once per message (through the present path, present.cpp); the software
// canvas's window surfaces.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "drawing/software/surface.h"
#include "shell/sdl/sdl_window.h"

namespace win::sdl {
namespace {

using gfx::sw::DamageList;

gfx::sw::Rect SwRect(const Rect& r) { return gfx::sw::Rect{r.left, r.top, r.right, r.bottom}; }

// Each of `count` pixels `Zoom` times in a row. Zooms 2 to 4 take four
// pixels at a time with SSE2 shuffles, where there is SSE2.
template <int Zoom>
void Widen(const std::uint32_t* source, std::uint32_t* out, int count) {
  int x = 0;
#if defined(__SSE2__)
  for (; x + 4 <= count; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
    auto* to = reinterpret_cast<__m128i*>(out + x * Zoom);
    if constexpr (Zoom == 2) {
      _mm_storeu_si128(to, _mm_unpacklo_epi32(v, v));
      _mm_storeu_si128(to + 1, _mm_unpackhi_epi32(v, v));
    } else if constexpr (Zoom == 3) {
      _mm_storeu_si128(to, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 0, 0)));
      _mm_storeu_si128(to + 1, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 1, 1)));
      _mm_storeu_si128(to + 2, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 2)));
    } else {
      static_assert(Zoom == 4);
      _mm_storeu_si128(to, _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 0, 0, 0)));
      _mm_storeu_si128(to + 1, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 1, 1, 1)));
      _mm_storeu_si128(to + 2, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 2, 2)));
      _mm_storeu_si128(to + 3, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3)));
    }
  }
#endif
  for (; x < count; ++x) {
    for (int k = 0; k < Zoom; ++k) out[x * Zoom + k] = source[x];
  }
}

// Zooms from 5: each pixel in four-pixel stores (two up to zoom 8), each
// next pixel's over the last one's overflow; the last may write up to
// WidenSlack pixels past the row.
constexpr int WidenSlack = 3;

void WidenWide(const std::uint32_t* source, std::uint32_t* out, int count, int zoom) {
#if defined(__SSE2__)
  for (int x = 0; x < count; ++x) {
    const __m128i v = _mm_set1_epi32(static_cast<int>(source[x]));
    for (int k = 0; k < zoom; k += 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * zoom + k), v);
    }
  }
#else
  for (int x = 0; x < count; ++x) {
    for (int k = 0; k < zoom; ++k) *out++ = source[x];
  }
#endif
}

// A composition at least this large goes to the screen with streaming
// stores: a plain store first reads the old pixels it replaces, and rows this
// many would only push other data out of the caches. Smaller ones stay in
// the cache, where the X server reads them sooner (measured: 3 MB, a full
// present at zoom 2, is pushed faster with plain stores, 6.6 MB at zoom 3
// faster streamed).
constexpr std::size_t StreamedBytes = std::size_t{4} << 20;

// `bytes` of `from` to `to`, bypassing the caches.
void StreamRow(Uint8* to, const Uint8* from, std::size_t bytes) {
#if defined(__SSE2__)
  const std::size_t head = std::min(bytes, (16 - reinterpret_cast<std::uintptr_t>(to) % 16) % 16);
  std::memcpy(to, from, head);
  std::size_t i = head;
  for (; i + 64 <= bytes; i += 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 48));
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + i), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 16), b);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 32), c);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 48), d);
  }
  for (; i + 16 <= bytes; i += 16) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
  }
  std::memcpy(to + i, from + i, bytes - i);
#else
  std::memcpy(to, from, bytes);
#endif
}

// Copies `from` (layer coordinates) of `layer` onto the screen surface with
// its top-left at window position (left, top), each pixel a zoom x zoom block,
// the window's top-left at `origin` (drawable pixels).
void ComposeLayer(SDL_Surface* screen, gfx::WindowObject& layer, const SDL_Rect& from, int left,
                  int top, int zoom, SDL_Point origin) {
  if (screen->format->format != SDL_PIXELFORMAT_RGB888 || SDL_MUSTLOCK(screen)) {
    SDL_Rect to{origin.x + left * zoom, origin.y + top * zoom, from.w * zoom, from.h * zoom};
    SDL_Rect part = from;
    if (zoom == 1) {
      SDL_BlitSurface(layer.view, &part, screen, &to);
    } else {
      SDL_BlitScaled(layer.view, &part, screen, &to);
    }
    return;
  }
  auto* base = static_cast<Uint8*>(screen->pixels);
  const auto pitch = static_cast<std::ptrdiff_t>(screen->pitch);
  const std::size_t rowBytes =
      static_cast<std::size_t>(from.w) * 4 * static_cast<std::size_t>(zoom);
  static std::vector<std::uint32_t> row;
  row.resize(std::max(row.size(), rowBytes / 4 + WidenSlack));
  const bool stream = rowBytes * static_cast<std::size_t>(from.h * zoom) >= StreamedBytes;
  for (int y = 0; y < from.h; ++y) {
    const std::uint32_t* source =
        layer.pixels.data() + static_cast<std::ptrdiff_t>(from.y + y) * layer.width + from.x;
    Uint8* first = base + static_cast<std::ptrdiff_t>(origin.y + (top + y) * zoom) * pitch +
                   static_cast<std::ptrdiff_t>(origin.x + left * zoom) * 4;
    if (zoom == 1) {
      std::memcpy(first, source, rowBytes);
      continue;
    }
    // Widened in a buffer that stays in the cache, then copied to each of the
    // zoom rows: the screen's memory sees only block copies.
    std::uint32_t* out = row.data();
    switch (zoom) {
      case 2:
        Widen<2>(source, out, from.w);
        break;
      case 3:
        Widen<3>(source, out, from.w);
        break;
      case 4:
        Widen<4>(source, out, from.w);
        break;
      default:
        WidenWide(source, out, from.w, zoom);
        break;
    }
    const auto* widened = reinterpret_cast<const Uint8*>(row.data());
    for (int k = 0; k < zoom; ++k) {
      if (stream) {
        StreamRow(first + k * pitch, widened, rowBytes);
      } else {
        std::memcpy(first + k * pitch, widened, rowBytes);
      }
    }
  }
#if defined(__SSE2__)
  if (stream) _mm_sfence();  // the streamed rows visible before the push
#endif
}

// Composes `area` of the layers, zoomed, on the screen surface; false when
// nothing of it lies on the screen.
bool Compose(MainWindow& w, SDL_Surface* screen, const Rect& area, Rect* composed) {
  const Rect whole{0, 0, std::max(0, screen->w - w.frameLeft) / w.zoom,
                   std::max(0, screen->h - w.frameTop) / w.zoom};
  Rect todo;
  if (!IntersectRect(&todo, &area, &whole)) return false;
  auto blit = [&](gfx::WindowObject& layer, int left, int top) {
    const Rect placed{left, top, left + layer.width, top + layer.height};
    Rect part;
    if (layer.view == nullptr || !IntersectRect(&part, &todo, &placed)) return;
    const SDL_Rect from{part.left - left, part.top - top, part.right - part.left,
                        part.bottom - part.top};
    ComposeLayer(screen, layer, from, part.left, part.top, w.zoom,
                 SDL_Point{w.frameLeft, w.frameTop});
  };
  if (w.barHeight > 0) blit(w.bar, 0, 0);
  blit(w.client, 0, w.barHeight);
  if (w.menu != nullptr && w.menu->bar.PopupShown()) {
    const Rect r = w.menu->bar.PopupRect();
    blit(w.popup, r.left, r.top);
  }
  *composed = todo;
  return true;
}

// `r` (window coordinates at zoom 1) in drawable pixels: zoomed, and in
// full screen moved to the frame's place.
gfx::sw::Rect OnTheScreen(const MainWindow& w, const gfx::sw::Rect& r) {
  return gfx::sw::Rect{w.frameLeft + r.left * w.zoom, w.frameTop + r.top * w.zoom,
                       w.frameLeft + r.right * w.zoom, w.frameTop + r.bottom * w.zoom};
}

// Composes what changed since the last time and pushes it to the screen, in
// one update of as many rectangles, as a compositing desktop shows a window.
// Kept for the next time when there is no screen to compose on just now.
void Flush(MainWindow& w) {
  if (w.unflushed.Empty() && !w.borderStale) return;
  if (!OnScreen(w)) {
    w.unflushed.Clear();
    return;
  }
  // In full screen, once after each layout: the whole screen black, then
  // the whole window over it.
  const bool border = w.borderStale;
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(w.sdl, &width, &height);
  if (border) {
    w.unflushed.Clear();
    w.unflushed.Add(gfx::sw::Rect{0, 0, w.client.width, w.barHeight + w.client.height});
  }
  DamageList coming;
  if (border) {
    coming.Add(gfx::sw::Rect{0, 0, width, height});
  } else {
    for (const gfx::sw::Rect& r : w.unflushed) coming.Add(OnTheScreen(w, r));
  }
  SDL_Surface* screen = ScreenSurface(w, coming);
  if (screen == nullptr) return;
  if (border) {
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
    w.borderStale = false;
  }
  DamageList pushed;
  for (const gfx::sw::Rect& r : w.unflushed) {
    Rect todo;
    if (Compose(w, screen, Rect{r.left, r.top, r.right, r.bottom}, &todo)) {
      pushed.Add(OnTheScreen(w, SwRect(todo)));
    }
  }
  w.unflushed.Clear();
  if (border) {
    pushed.Clear();
    pushed.Add(gfx::sw::Rect{0, 0, std::min(width, screen->w), std::min(height, screen->h)});
  }
  if (pushed.Empty()) return;
  PushScreen(w, pushed);
  Backend& b = B();
  ++b.screenUpdates;
  b.pushedPixels += pushed.Area();
  if (b.observer) {
    for (const gfx::sw::Rect& r : pushed) {
      b.observer(*screen, SDL_Rect{r.left, r.top, r.right - r.left, r.bottom - r.top});
    }
  }
}

// The client pixels of `area` (window coordinates) as now shown. Known
// from the first time all of the client area is shown.
void RecordShown(MainWindow& w, const Rect& area) {
  const Rect client = ClientRect(w);
  Rect part;
  if (!IntersectRect(&part, &area, &client)) return;
  if (w.shown.size() != w.client.pixels.size()) {
    if (part.left != client.left || part.top != client.top || part.right != client.right ||
        part.bottom != client.bottom) {
      return;
    }
    w.shown.resize(w.client.pixels.size());
  }
  const auto width = static_cast<std::ptrdiff_t>(w.client.width);
  for (int y = part.top - w.barHeight; y < part.bottom - w.barHeight; ++y) {
    const std::ptrdiff_t at = y * width + part.left;
    std::memcpy(w.shown.data() + at, w.client.pixels.data() + at,
                static_cast<std::size_t>(part.right - part.left) * 4);
  }
}

void PaintPopup(MainWindow& w) {
  const Rect r = w.menu->bar.PopupRect();
  w.popup.Resize(r.right - r.left, r.bottom - r.top, 0);
  gfx::Dc dc = gfx::GetDC(&w.popup);
  B().painter->PaintPopup(dc, w.menu->bar);
  gfx::ReleaseDC(&w.popup, dc);
}

}  // namespace

// The part `area` (window coordinates at zoom 1) of bar, client and pop-up
// is to be shown: Flush composes it and puts it on the screen.
void Show(MainWindow& w, const Rect& area) {
  if (!OnScreen(w) || area.right <= area.left || area.bottom <= area.top) return;
  if (w.unflushed.Empty()) {
    // One rectangle more costs about as much as this many screen pixels.
    w.unflushed = DamageList(std::max<long long>(1, ScreenRectOverhead / (w.zoom * w.zoom)));
  }
  w.unflushed.Add(SwRect(area));
  RecordShown(w, area);
}

// Of `damage` (client coordinates), what differs from what the screen shows
// is to be shown: each run of rows that changed, as wide as its changes.
// A present that draws the same pixels again shows nothing.
void ShowChanged(MainWindow& w, const gfx::sw::Rect& damage) {
  if (!OnScreen(w)) return;
  if (w.shown.size() != w.client.pixels.size()) {  // nothing known: all of it
    Show(w, Rect{damage.left, w.barHeight + damage.top, damage.right, w.barHeight + damage.bottom});
    return;
  }
  const int left = std::max(damage.left, 0);
  const int right = std::min(damage.right, w.client.width);
  const int top = std::max(damage.top, 0);
  const int bottom = std::min(damage.bottom, w.client.height);
  if (left >= right || top >= bottom) return;
  const auto width = static_cast<std::ptrdiff_t>(w.client.width);
  const std::size_t bytes = static_cast<std::size_t>(right - left) * 4;
  Rect run{right, 0, left, 0};  // the changed rows so far, empty
  bool inRun = false;
  const auto endRun = [&](int y) {
    if (!inRun) return;
    inRun = false;
    Show(w, Rect{run.left, w.barHeight + run.top, run.right, w.barHeight + y});
  };
  for (int y = top; y < bottom; ++y) {
    const std::uint32_t* now = w.client.pixels.data() + y * width;
    const std::uint32_t* was = w.shown.data() + y * width;
    if (std::memcmp(now + left, was + left, bytes) == 0) {
      endRun(y);
      continue;
    }
    // The row differs somewhere: its first and last changed pixels, found
    // a block at a time from each end (the clock's digits change in the
    // middle of a row as wide as the window).
    constexpr int Block = 8;
    const std::size_t blockBytes = Block * 4;
    int first = left;
    while (first + Block <= right && std::memcmp(now + first, was + first, blockBytes) == 0) {
      first += Block;
    }
    while (now[first] == was[first]) ++first;
    int last = right - 1;
    while (last - Block >= first &&
           std::memcmp(now + last - Block + 1, was + last - Block + 1, blockBytes) == 0) {
      last -= Block;
    }
    while (now[last] == was[last]) --last;
    if (!inRun) run = Rect{first, y, last + 1, y + 1};
    inRun = true;
    run.left = std::min(run.left, first);
    run.right = std::max(run.right, last + 1);
  }
  endRun(bottom);
}

void FlushAll() {
  for (const auto& w : B().windows) {
    if (w->alive) Flush(*w);
  }
}

void ShowAll(MainWindow& w) { Show(w, Rect{0, 0, w.client.width, w.barHeight + w.client.height}); }

void PaintBar(MainWindow& w) {
  if (w.menu == nullptr || B().painter == nullptr) return;
  gfx::Dc dc = gfx::GetDC(&w.bar);
  B().painter->PaintBar(dc, w.menu->bar, w.bar.width);
  gfx::ReleaseDC(&w.bar, dc);
}

// Draws what changed in the menu. A pop-up that goes away leaves the client
// area under it to be painted again by the window.
void MenuChanged(MainWindow& w) {
  if (w.menu == nullptr) return;
  UpdateCursor(w);
  const MenuBar& bar = w.menu->bar;
  const MenuLook look = bar.Look();
  const Rect popup = bar.PopupRect();
  if (look == w.lastLook) return;
  const bool hadPopup = w.shownPopup.right > w.shownPopup.left;
  const bool samePlace = popup.left == w.shownPopup.left && popup.top == w.shownPopup.top &&
                         popup.right == w.shownPopup.right && popup.bottom == w.shownPopup.bottom;
  w.lastLook = look;
  w.shownPopup = popup;
  PaintBar(w);
  if (bar.PopupShown()) PaintPopup(w);
  if (hadPopup && !samePlace) {
    Queue().Invalidate(w.Handle());
    w.screenStale = true;
  }
}

void FlushScreen() { FlushAll(); }

void ComposeWholeWindow(Window window) {
  MainWindow* w = LiveWindow(window);
  if (w == nullptr || !sdl::OnScreen(*w)) return;
  DamageList whole;
  whole.Add(OnTheScreen(*w, gfx::sw::Rect{0, 0, w->client.width, w->barHeight + w->client.height}));
  SDL_Surface* screen = ScreenSurface(*w, whole);
  Rect composed;
  if (screen != nullptr) {
    Compose(*w, screen, Rect{0, 0, w->client.width, w->barHeight + w->client.height}, &composed);
  }
}

void ShowWholeWindow(Window window) {
  if (MainWindow* w = LiveWindow(window)) ShowAll(*w);
}

int ScreenUpdateCount() { return B().screenUpdates; }

long long PushedPixelCount() { return B().pushedPixels; }

int PlainImagePushCount() { return B().plainImagePushes; }

void ObserveScreenUpdates(ScreenObserver observer) { B().observer = std::move(observer); }

}  // namespace win::sdl

// ---- The software canvas's window surfaces ----------------------------------

namespace gfx::sw {

Surface WindowSurface(Window window) {
  if (window == nullptr || window->pixels.empty()) return Surface{};
  return Surface{window->width, window->height, window->pixels.data()};
}

void WindowSurfaceReleased(Window window) {
  if (window == nullptr || window->owner == nullptr) return;
  win::sdl::MainWindow& w = *window->owner;
  switch (window->role) {
    case WindowObject::Role::Client: {
      const DamageList damage = TakeWindowDamage(window);
      if (!w.alive) return;
      ++win::sdl::B().presents;
      if (w.screenStale && win::sdl::OnScreen(w)) {
        w.screenStale = false;
        win::sdl::Show(w, win::sdl::ClientRect(w));
      } else {
        for (const Rect& r : damage) win::sdl::ShowChanged(w, r);
      }
      break;
    }
    case WindowObject::Role::Bar:
      win::sdl::Show(w, win::Rect{0, 0, w.bar.width, w.barHeight});
      break;
    case WindowObject::Role::Popup:
      if (w.menu != nullptr) win::sdl::Show(w, w.menu->bar.PopupRect());
      break;
  }
}

}  // namespace gfx::sw