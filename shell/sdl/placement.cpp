#include "shell/sdl/placement.h"

#include <SDL.h>

#include <algorithm>

#include "shell/portable/frame.h"

namespace win::sdl {
namespace {

// One axis: the window's start (frame included) inside [start, start + span)
// where it fits, at `start` where it does not.
int PlaceSpan(int wanted, int size, int before, int after, int start, int span) {
  const int outer = size + before + after;
  const int at = std::max(std::min(wanted - before, start + span - outer), start);
  return at + before;
}

}  // namespace

Spot PlaceWindow(Spot wanted, int width, int height, const FrameExtents& frame,
                 const Area& usable) {
  if (usable.width <= 0 || usable.height <= 0) return wanted;
  return Spot{PlaceSpan(wanted.x, width, frame.left, frame.right, usable.x, usable.width),
              PlaceSpan(wanted.y, height, frame.top, frame.bottom, usable.y, usable.height)};
}

Spot ReachablePosition(Spot wanted, int width, int height) {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return wanted;
  // The real frame is known only once the manager has framed the window.
  const FrameExtents frame{frame::FixedFrame, frame::FixedFrame + frame::CaptionHeight,
                           frame::FixedFrame, frame::FixedFrame};
  return PlaceWindow(wanted, width, height, frame, Area{usable.x, usable.y, usable.w, usable.h});
}

}  // namespace win::sdl
