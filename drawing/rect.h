// A rectangle of pixels, x = left..right-1, y = top..bottom-1: what a drawing
// backend found changed on a window, and what a window backend sends to the
// screen. Empty when either side has no width.
#pragma once

namespace gfx {

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  constexpr bool Empty() const { return left >= right || top >= bottom; }
};

// The smallest rectangle holding both (an empty one adds nothing: a bounding
// box of damage grows by union).
constexpr Rect Union(const Rect& a, const Rect& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return Rect{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
              a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

}  // namespace gfx
