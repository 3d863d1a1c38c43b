// The drawing context of a system window: the window handles of the Win32
// window backend are HWNDs. A window with a view (view.h) hands out a memory
// context over the view's picture; ReleaseDC sends what changed to the
// window at the view's zoom and place.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "drawing/win32/handles.h"
#include "drawing/win32/pixels.h"
#include "drawing/win32/view.h"

namespace gfx {

namespace win32 {

namespace {

struct Dib {
  HBITMAP bitmap = nullptr;
  std::uint32_t* bits = nullptr;
  int width = 0;
  int height = 0;
};

Dib MakeDib(int width, int height) {
  Dib dib;
  dib.bitmap = MakeTopDownDib(width, height, &dib.bits);
  if (dib.bitmap != nullptr) {
    dib.width = width;
    dib.height = height;
    std::memset(dib.bits, 0, static_cast<std::size_t>(width) * height * sizeof(std::uint32_t));
  }
  return dib;
}

void FreeDib(Dib& dib) {
  if (dib.bitmap != nullptr) ::DeleteObject(dib.bitmap);
  dib = Dib{};
}

struct View {
  Dib picture;
  std::vector<std::uint32_t> shown;  // what the window shows, 0x00RRGGBB
  bool inUse = false;
  Dib bar;
  ViewPlacement placement;
  Rect lastPushed;
};

std::map<HWND, View>& Views() {
  static std::map<HWND, View> views;
  return views;
}

View* FindView(HWND window) {
  const auto found = Views().find(window);
  return found == Views().end() ? nullptr : &found->second;
}

// A context handed out by GetDC: over the view's picture, or over a copy of
// it when the picture is already lent to another context.
struct Lease {
  HWND window = nullptr;
  HGDIOBJ previous = nullptr;
  Dib copy;
};

std::map<HDC, Lease>& Leases() {
  static std::map<HDC, Lease> leases;
  return leases;
}

// Copies `from` (game pixels of the bitmap in `source`) to the window at
// the view's zoom, with its top-left game pixel at (left, top) of the client
// area.
void PushFrom(HWND window, HDC source, const Rect& from, int left, int top, int zoom) {
  if (from.right <= from.left || from.bottom <= from.top || source == nullptr) return;
  HDC target = ::GetDC(window);
  if (target == nullptr) return;
  const int width = from.right - from.left;
  const int height = from.bottom - from.top;
  if (zoom == 1) {
    ::BitBlt(target, left + from.left, top + from.top, width, height, source, from.left, from.top,
             SRCCOPY);
  } else {
    // Whole factors in colour-on-colour mode: each pixel an exact block.
    ::SetStretchBltMode(target, COLORONCOLOR);
    ::StretchBlt(target, left + from.left * zoom, top + from.top * zoom, width * zoom,
                 height * zoom, source, from.left, from.top, width, height, SRCCOPY);
  }
  ::ReleaseDC(window, target);
}

// The same from a bitmap not selected anywhere.
void Push(HWND window, const Dib& dib, const Rect& from, int left, int top, int zoom) {
  if (from.right <= from.left || from.bottom <= from.top) return;
  HDC source = ::CreateCompatibleDC(nullptr);
  if (source == nullptr) return;
  const HGDIOBJ previous = ::SelectObject(source, dib.bitmap);
  PushFrom(window, source, from, left, top, zoom);
  ::SelectObject(source, previous);
  ::DeleteDC(source);
}

// The smallest rectangle holding every pixel of the picture that differs
// from what the window shows; `shown` takes the new pixels.
Rect TakeChanges(View& view) {
  return CatchUp(view.picture.bits, view.shown.data(), view.picture.width, view.picture.height);
}

void PushBar(HWND window, const View& view) {
  const ViewPlacement& p = view.placement;
  if (p.barHeight <= 0 || view.bar.bitmap == nullptr) return;
  Push(window, view.bar, Rect{0, 0, view.bar.width, view.bar.height}, p.left,
       p.top - p.barHeight * p.zoom, p.zoom);
}

}  // namespace

void AttachView(HWND window, int width, int height) {
  DetachView(window);
  View view;
  view.picture = MakeDib(width, height);
  if (view.picture.bitmap == nullptr) return;
  view.shown.assign(static_cast<std::size_t>(width) * height, 0);
  Views()[window] = std::move(view);
}

void DetachView(HWND window) {
  View* view = FindView(window);
  if (view == nullptr) return;
  FreeDib(view->picture);
  FreeDib(view->bar);
  Views().erase(window);
}

bool HasView(HWND window) { return FindView(window) != nullptr; }

void PlaceView(HWND window, const ViewPlacement& placement) {
  View* view = FindView(window);
  if (view == nullptr) return;
  view->placement = placement;
  view->placement.zoom = std::max(1, placement.zoom);
  if (placement.barHeight > 0 &&
      (view->bar.bitmap == nullptr || view->bar.height != placement.barHeight)) {
    FreeDib(view->bar);
    view->bar = MakeDib(view->picture.width, placement.barHeight);
  }
  RepaintView(window);
}

ViewPlacement PlacementOf(HWND window) {
  const View* view = FindView(window);
  return view != nullptr ? view->placement : ViewPlacement{};
}

HDC GetBarDc(HWND window) {
  View* view = FindView(window);
  if (view == nullptr || view->bar.bitmap == nullptr) return nullptr;
  HDC dc = ::CreateCompatibleDC(nullptr);
  if (dc == nullptr) return nullptr;
  ::SelectObject(dc, view->bar.bitmap);
  return dc;
}

void ReleaseBarDc(HWND window, HDC dc) {
  if (dc == nullptr) return;
  ::DeleteDC(dc);  // the bitmap goes back to being unselected
  ::GdiFlush();
  if (const View* view = FindView(window)) PushBar(window, *view);
}

void RepaintView(HWND window) {
  View* view = FindView(window);
  if (view == nullptr) return;
  const ViewPlacement& p = view->placement;
  if (p.barHeight > 0) {
    // Everything outside the frame black.
    RECT client{};
    ::GetClientRect(window, &client);
    HDC dc = ::GetDC(window);
    if (dc != nullptr) {
      const int right = p.left + view->picture.width * p.zoom;
      const int bottom = p.top + view->picture.height * p.zoom;
      ::ExcludeClipRect(dc, p.left, p.top - p.barHeight * p.zoom, right, bottom);
      ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
      ::ReleaseDC(window, dc);
    }
    PushBar(window, *view);
  }
  if (!view->inUse) {
    ::GdiFlush();
    TakeChanges(*view);
  }
  Push(window, view->picture, Rect{0, 0, view->picture.width, view->picture.height}, p.left, p.top,
       p.zoom);
}

Rect LastPushed(HWND window) {
  const View* view = FindView(window);
  return view != nullptr ? view->lastPushed : Rect{};
}

}  // namespace win32

Dc GetDC(Window window) {
  const HWND hwnd = win32::ToHwnd(window);
  win32::View* view = win32::FindView(hwnd);
  if (view == nullptr) {
    HDC dc = ::GetDC(hwnd);
    if (dc != nullptr) {
      ++win32::LiveCounts().dcs;
    }
    return win32::FromHdc(dc);
  }
  HDC dc = ::CreateCompatibleDC(nullptr);
  if (dc == nullptr) return nullptr;
  win32::Lease lease;
  lease.window = hwnd;
  if (!view->inUse) {
    view->inUse = true;
    lease.previous = ::SelectObject(dc, view->picture.bitmap);
  } else {
    // A second context on the window at once: a copy of its own.
    lease.copy = win32::MakeDib(view->picture.width, view->picture.height);
    if (lease.copy.bitmap == nullptr) {
      ::DeleteDC(dc);
      return nullptr;
    }
    ::GdiFlush();
    std::memcpy(lease.copy.bits, view->picture.bits,
                static_cast<std::size_t>(view->picture.width) * view->picture.height *
                    sizeof(std::uint32_t));
    lease.previous = ::SelectObject(dc, lease.copy.bitmap);
  }
  win32::Leases()[dc] = lease;
  ++win32::LiveCounts().dcs;
  return win32::FromHdc(dc);
}

void ReleaseDC(Window window, Dc dc) {
  const HWND hwnd = win32::ToHwnd(window);
  HDC hdc = win32::ToHdc(dc);
  const auto found = win32::Leases().find(hdc);
  if (found == win32::Leases().end()) {
    if (dc != nullptr && ::ReleaseDC(hwnd, hdc) != 0) {
      --win32::LiveCounts().dcs;
    }
    return;
  }
  win32::Lease lease = found->second;
  win32::Leases().erase(found);
  if (lease.window != hwnd) {
    // Not this window's context: handed back, nothing shown.
    win32::Leases()[hdc] = lease;
    return;
  }
  ::GdiFlush();
  win32::View* view = win32::FindView(hwnd);
  if (view != nullptr && lease.copy.bitmap != nullptr) {
    std::memcpy(view->picture.bits, lease.copy.bits,
                static_cast<std::size_t>(view->picture.width) * view->picture.height *
                    sizeof(std::uint32_t));
  }
  if (view != nullptr) {
    const win32::ViewPlacement& p = view->placement;
    // Unzoomed, one copy of the whole picture costs less than finding what
    // changed (what is shown is caught up whenever the view is placed anew).
    const Rect changed = p.zoom == 1 ? Rect{0, 0, view->picture.width, view->picture.height}
                                     : win32::TakeChanges(*view);
    view->lastPushed = changed;
    // Straight from the context, which holds the picture (or its copy).
    win32::PushFrom(hwnd, hdc, changed, p.left, p.top, p.zoom);
    if (lease.copy.bitmap == nullptr) view->inUse = false;
  }
  ::SelectObject(hdc, lease.previous);
  ::DeleteDC(hdc);
  --win32::LiveCounts().dcs;
  win32::FreeDib(lease.copy);
}

}  // namespace gfx
