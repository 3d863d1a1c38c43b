// Inside the software canvas: the damage bookkeeping (surface.h's damage
// tracking). Every write grows the damage rectangle of what it wrote on: a
// bitmap's since its last copy onto a window, a window's since the last look
// at it; and a repeated copy from a bitmap onto a window copies only what
// can differ. Private to drawing/software/.
#pragma once

#include "drawing/gdi.h"
#include "drawing/software/objects.h"
#include "drawing/software/surface.h"

namespace gfx::sw {

// A context's pixels and the damage rectangles its writes grow: a bitmap's,
// or a window's two (what its last copy no longer accounts for, and what was
// drawn since the last look).
struct Target {
  Surface s;
  Rect* damage = nullptr;
  DamageList* windowDamage = nullptr;

  // x = left..right-1, y = top..bottom-1, already clipped to `s`.
  void Mark(long long left, long long top, long long right, long long bottom) const {
    const Rect r{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                 static_cast<int>(bottom)};
    if (damage != nullptr) *damage = Union(*damage, r);
    if (windowDamage != nullptr) windowDamage->Add(r);
  }
};

Target TargetOf(Dc dc);

// The window's damage record for a new context on `surface`, made on first
// use; null for the screen. A new client area shows nothing known.
WindowTrack* TrackForContext(Window window, Surface surface);

// A block copy from `source` onto `target` (whose pixels are `into`), clipped
// already: `block` on the target, from (sourceX, sourceY). Records the copy
// and its damage, and returns the part to copy: all of the block, but for a
// repeat of a window's last copy from a bitmap.
Rect RecordCopy(const Target& into, Dc target, Dc source, Rect block, int sourceX, int sourceY);

}  // namespace gfx::sw
