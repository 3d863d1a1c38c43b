// Rectangle arithmetic and the wall clock from the system. A file of their
// own: a program that also links the portable versions takes one pair only.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "shell/win.h"

namespace win {

bool IntersectRect(Rect* out, const Rect* a, const Rect* b) {
  const RECT first{a->left, a->top, a->right, a->bottom};
  const RECT second{b->left, b->top, b->right, b->bottom};
  RECT common{};
  const BOOL overlap = ::IntersectRect(&common, &first, &second);
  *out = Rect{common.left, common.top, common.right, common.bottom};
  return overlap != FALSE;
}

int LocalMillisecond() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return now.wMilliseconds;
}

}  // namespace win
