// The software canvas's damage bookkeeping (surface.h): what each window is
// known to show, the damage that writes on bitmaps and windows grow, the
// shortcut of a repeated copy from a bitmap onto a window, and the backend's
// side: turning tracking on, its own writes, taking a window's damage.
#include "drawing/software/damage.h"

#include <cstdint>
#include <unordered_map>

#include "drawing/gdi.h"
#include "drawing/software/objects.h"
#include "drawing/software/surface.h"

namespace gfx::sw {
namespace {

// Never destroyed, as the registry: contexts point to the records.
std::unordered_map<Window, WindowTrack>& Tracks() {
  static auto* tracks = new std::unordered_map<Window, WindowTrack>;
  return *tracks;
}

// Copies onto windows, numbered across all bitmaps.
std::uint64_t lastCopySerial = 0;

WindowTrack* TrackOf(Window window) {
  if (window == nullptr) return nullptr;
  return &Tracks()[window];
}

WindowTrack* FindTrack(Window window) {
  auto& tracks = Tracks();
  const auto found = tracks.find(window);
  return found != tracks.end() ? &found->second : nullptr;
}

}  // namespace

Target TargetOf(Dc dc) {
  if (!dc->isWindow) return Target{SurfaceOf(dc), &dc->bitmap->damage, nullptr};
  if (dc->track == nullptr) return Target{dc->windowSurface, nullptr, nullptr};
  return Target{dc->windowSurface, &dc->track->dirty, &dc->track->damage};
}

WindowTrack* TrackForContext(Window window, Surface surface) {
  WindowTrack* track = TrackOf(window);
  if (track != nullptr && !SameSurface(track->surface, surface)) {
    track->surface = surface;
    track->shown = false;
  }
  return track;
}

Rect RecordCopy(const Target& into, Dc target, Dc source, Rect block, int sourceX, int sourceY) {
  const int w = block.right - block.left;
  const int h = block.bottom - block.top;
  Rect part = block;
  Rect written;  // of a repeat: what else wrote inside the block since
  WindowTrack* track = target->track;
  BitmapObject* bitmap = source->isWindow ? nullptr : source->bitmap;
  if (track == nullptr || bitmap == nullptr) {
    into.Mark(part.left, part.top, part.right, part.bottom);
    return part;
  }
  const bool current = SameSurface(target->windowSurface, track->surface);
  if (current && track->enabled && track->shown && track->serial == bitmap->copySerial &&
      track->x == block.left && track->y == block.top && track->width == w && track->height == h &&
      track->sourceX == sourceX && track->sourceY == sourceY) {
    // The window shows the block as it was at that copy, except where it
    // was written since; the bitmap differs from it where it was written.
    const int dx = block.left - sourceX;
    const int dy = block.top - sourceY;
    const Rect changed =
        Intersection(bitmap->damage, Rect{sourceX, sourceY, sourceX + w, sourceY + h});
    part = changed.Empty()
               ? Rect{}
               : Rect{changed.left + dx, changed.top + dy, changed.right + dx, changed.bottom + dy};
    written = Intersection(track->dirty, block);
  }
  // Whatever was copied, the block now shows the bitmap as it is.
  bitmap->copySerial = ++lastCopySerial;
  bitmap->damage = Rect{};
  if (current) {
    track->shown = true;
    track->serial = bitmap->copySerial;
    track->x = block.left;
    track->y = block.top;
    track->width = w;
    track->height = h;
    track->sourceX = sourceX;
    track->sourceY = sourceY;
    // What was written outside the block never matters to a repeat of this
    // copy, and inside it the bitmap shows again.
    track->dirty = Rect{};
    track->damage.Add(part);
    track->damage.Add(written);
  } else {
    into.Mark(part.left, part.top, part.right, part.bottom);
    if (!written.Empty()) into.Mark(written.left, written.top, written.right, written.bottom);
  }
  return Union(part, written);
}

void EnableDamageTracking(Window window, bool enabled) {
  WindowTrack* track = TrackOf(window);
  if (track == nullptr) return;
  track->enabled = enabled;
  track->shown = false;
  track->dirty = Rect{};
  track->damage.Clear();
}

void InvalidateWindowSurface(Window window) {
  if (WindowTrack* track = FindTrack(window)) track->shown = false;
}

void InvalidateWindowSurface(Window window, Rect area) {
  if (WindowTrack* track = FindTrack(window)) track->dirty = Union(track->dirty, area);
}

DamageList TakeWindowDamage(Window window) {
  WindowTrack* track = FindTrack(window);
  if (track == nullptr) return DamageList{};
  const DamageList damage = track->damage;
  track->damage.Clear();
  return damage;
}

}  // namespace gfx::sw
