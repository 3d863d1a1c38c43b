// The parts of the window layer that need no window system: rectangle
// arithmetic and the wall clock. Used by every backend but the Windows one,
// which takes them from the system.
#include <algorithm>
#include <chrono>

#include "shell/win.h"

namespace win {

bool IntersectRect(Rect* out, const Rect* a, const Rect* b) {
  const Rect common{std::max(a->left, b->left), std::max(a->top, b->top),
                    std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
  if (common.left < common.right && common.top < common.bottom) {
    *out = common;
    return true;
  }
  *out = Rect{};
  return false;
}

int LocalMillisecond() {
  // Time zones differ from universal time by whole minutes, so the
  // millisecond of the local time is that of the system clock.
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() %
                          1000);
}

}  // namespace win
