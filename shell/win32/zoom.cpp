/*
 * Stateless integer arithmetic in which zooms never drop below 1 and offsets round downward, even
 * when negative.
 */
#include "shell/win32/zoom.h"

#include <algorithm>

namespace win::win32 {

namespace {

// Division rounded toward minus infinity.
int FloorDiv(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

int FitZoom(int wanted, const std::function<Extent(int)>& outer, Extent work) {
  // Zoom 1 is never measured: a `wanted` below 2 returns 1 without calling `outer`.
  for (int zoom = std::max(1, wanted); zoom > 1; --zoom) {
    const Extent size = outer(zoom);
    if (size.width <= work.width && size.height <= work.height) return zoom;
  }
  return 1;
}

int ZoomOfDpi(int dpi) { return std::max(1, dpi / 96); }

FramePlace CentreFrame(Extent frame, Extent screen) {
  FramePlace place;
  // Guards the divisions below against zero; an empty frame keeps zoom 1.
  if (frame.width > 0 && frame.height > 0) {
    place.zoom = std::max(1, std::min(screen.width / frame.width, screen.height / frame.height));
  }
  place.left = FloorDiv(screen.width - frame.width * place.zoom, 2);
  place.top = FloorDiv(screen.height - frame.height * place.zoom, 2);
  return place;
}

GamePoint ToGame(int x, int y, int left, int top, int zoom) {
  const int z = std::max(1, zoom);
  // At zoom 2, x one pixel left of `left` gives -1; plain division would give 0, inside the
  // picture.
  return GamePoint{FloorDiv(x - left, z), FloorDiv(y - top, z)};
}

}  // namespace win::win32
