// The drawing context of a system window: the window handles of the Win32
// window backend are HWNDs.
#include "drawing/win32/handles.h"

namespace gfx {

Dc GetDC(Window window) {
  HDC dc = ::GetDC(win32::ToHwnd(window));
  if (dc != nullptr) {
    ++win32::LiveCounts().dcs;
  }
  return win32::FromHdc(dc);
}

void ReleaseDC(Window window, Dc dc) {
  if (dc != nullptr && ::ReleaseDC(win32::ToHwnd(window), win32::ToHdc(dc)) != 0) {
    --win32::LiveCounts().dcs;
  }
}

}  // namespace gfx
