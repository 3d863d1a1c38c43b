// Window contexts of the software canvas: GetDC draws on the client area
// that the window backend hands out (gfx::sw::WindowSurface), and ReleaseDC
// tells that backend the frame is finished (gfx::sw::WindowSurfaceReleased).
// Kept apart from canvas.cpp so that a program that draws only off-screen
// links without any window backend. Also the backend's side of damage
// tracking (surface.h).
#include "drawing/gdi.h"
#include "drawing/software/objects.h"
#include "drawing/software/surface.h"

namespace gfx {

Dc GetDC(Window window) {
  // No window: the screen, on which this canvas draws nothing, but which
  // serves as the `like` of compatible contexts and bitmaps.
  if (window == nullptr) return sw::NewWindowDc(nullptr, sw::Surface{});
  return sw::NewWindowDc(window, sw::WindowSurface(window));
}

void ReleaseDC(Window window, Dc dc) {
  if (!sw::IsWindowDc(dc) || dc->window != window) return;
  sw::FreeDc(dc);
  if (window != nullptr) sw::WindowSurfaceReleased(window);
}

}  // namespace gfx

namespace gfx::sw {

void EnableDamageTracking(Window window, bool enabled) {
  WindowTrack* track = TrackOf(window);
  if (track == nullptr) return;
  track->enabled = enabled;
  track->shown = false;
  track->dirty = Rect{};
  track->damage = Rect{};
}

void InvalidateWindowSurface(Window window) {
  if (WindowTrack* track = FindTrack(window)) track->shown = false;
}

void InvalidateWindowSurface(Window window, Rect area) {
  if (WindowTrack* track = FindTrack(window)) track->dirty = Union(track->dirty, area);
}

Rect TakeWindowDamage(Window window) {
  WindowTrack* track = FindTrack(window);
  if (track == nullptr) return Rect{};
  const Rect damage = track->damage;
  track->damage = Rect{};
  return damage;
}

}  // namespace gfx::sw
