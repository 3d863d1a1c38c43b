// The drawing context of a window that is not a system window (the headless
// window of the tests): its client area is a pixel surface owned by the
// window backend. GetDC hands out a memory context over a DIB section that
// holds a copy of the surface; ReleaseDC copies the pixels back and tells the
// backend that a frame is finished. Surface pixels (0x00RRGGBB) and a 32-bit
// DIB share one memory layout.
#include <algorithm>
#include <cstring>
#include <map>

#include "drawing/software/surface.h"
#include "drawing/win32/handles.h"
#include "drawing/win32/pixels.h"

namespace gfx {

namespace {

struct Backing {
  HBITMAP bitmap = nullptr;
  std::uint32_t* bits = nullptr;
  int width = 0;
  int height = 0;
  bool inUse = false;
};

struct Lease {
  Window window = nullptr;
  Backing backing;
  HGDIOBJ previous = nullptr;
  bool cached = false;
};

Backing MakeBacking(int width, int height) {
  Backing backing;
  backing.bitmap = win32::MakeTopDownDib(width, height, &backing.bits);
  if (backing.bitmap != nullptr) {
    backing.width = width;
    backing.height = height;
  }
  return backing;
}

// One backing bitmap per window, reused from frame to frame.
std::map<Window, Backing>& Backings() {
  static std::map<Window, Backing> backings;
  return backings;
}

std::map<HDC, Lease>& Leases() {
  static std::map<HDC, Lease> leases;
  return leases;
}

// What drawing contexts changed on each window since TakeWindowDamage.
std::map<Window, Rect>& Damage() {
  static std::map<Window, Rect> damage;
  return damage;
}

}  // namespace

Dc GetDC(Window window) {
  const sw::Surface surface = sw::WindowSurface(window);
  if (surface.pixels == nullptr || surface.width <= 0 || surface.height <= 0) {
    return nullptr;
  }
  Lease lease;
  lease.window = window;
  Backing& kept = Backings()[window];
  if (kept.bitmap != nullptr && (kept.width != surface.width || kept.height != surface.height) &&
      !kept.inUse) {
    ::DeleteObject(kept.bitmap);
    kept = Backing{};
  }
  if (kept.bitmap == nullptr) {
    kept = MakeBacking(surface.width, surface.height);
  }
  if (kept.bitmap != nullptr && !kept.inUse && kept.width == surface.width &&
      kept.height == surface.height) {
    kept.inUse = true;
    lease.backing = kept;
    lease.cached = true;
  } else {
    // A second context on the same window at once: a bitmap of its own.
    lease.backing = MakeBacking(surface.width, surface.height);
  }
  if (lease.backing.bitmap == nullptr) {
    return nullptr;
  }
  HDC dc = ::CreateCompatibleDC(nullptr);
  if (dc == nullptr) {
    if (lease.cached) {
      kept.inUse = false;
    } else {
      ::DeleteObject(lease.backing.bitmap);
    }
    return nullptr;
  }
  lease.previous = ::SelectObject(dc, lease.backing.bitmap);
  std::memcpy(lease.backing.bits, surface.pixels,
              static_cast<std::size_t>(surface.width) * surface.height * sizeof(std::uint32_t));
  Leases()[dc] = lease;
  ++win32::LiveCounts().dcs;
  return win32::FromHdc(dc);
}

void ReleaseDC(Window window, Dc dc) {
  const auto found = Leases().find(win32::ToHdc(dc));
  if (found == Leases().end() || found->second.window != window) {
    return;
  }
  const Lease lease = found->second;
  Leases().erase(found);
  ::GdiFlush();
  const sw::Surface surface = sw::WindowSurface(window);
  if (surface.pixels != nullptr && surface.width == lease.backing.width &&
      surface.height == lease.backing.height) {
    Rect& damage = Damage()[window];
    damage = Union(
        damage, win32::CatchUp(lease.backing.bits, surface.pixels, surface.width, surface.height));
  }
  HDC hdc = win32::ToHdc(dc);
  ::SelectObject(hdc, lease.previous);
  ::DeleteDC(hdc);
  --win32::LiveCounts().dcs;
  if (lease.cached) {
    Backings()[window].inUse = false;
  } else {
    ::DeleteObject(lease.backing.bitmap);
  }
  sw::WindowSurfaceReleased(window);
}

namespace sw {

// Every GetDC starts from the surface as it is and every ReleaseDC copies
// the whole context back, so the backend's own writes are always seen and
// repeated copies need no tracking.
void EnableDamageTracking(Window, bool) {}
void InvalidateWindowSurface(Window) {}
void InvalidateWindowSurface(Window, Rect) {}

// The pixels that contexts changed, a subset of those they wrote: writing
// a pixel's own colour again shows nothing new.
DamageList TakeWindowDamage(Window window) {
  DamageList damage;
  const auto found = Damage().find(window);
  if (found == Damage().end()) return damage;
  damage.Add(found->second);
  Damage().erase(found);
  return damage;
}

// The software canvas's leak count, answered from the objects made through
// the GDI layer, so that the same tests run on both canvases.
LiveObjects CountLiveObjects() {
  const win32::ObjectCounts& counts = win32::LiveCounts();
  return LiveObjects{counts.dcs, counts.brushes, counts.pens, counts.fonts, counts.bitmaps};
}

}  // namespace sw

}  // namespace gfx
