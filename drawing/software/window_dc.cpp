// Window contexts of the software canvas: GetDC draws on the client area
// that the window backend hands out (gfx::sw::WindowSurface), and ReleaseDC
// tells that backend the frame is finished (gfx::sw::WindowSurfaceReleased).
// Kept apart from the rest of the canvas so that a program that draws only
// off-screen links without any window backend.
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
