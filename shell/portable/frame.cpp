// AdjustWindowRect for the backends without a system window manager. A file
// of its own, as the Windows backend has the system's.
#include "shell/portable/frame.h"

namespace win {

void AdjustWindowRect(Rect* rect, WindowStyle style, bool withMenu) {
  const int frame = frame::FrameOf(style);
  rect->left -= frame;
  rect->right += frame;
  rect->top -= frame + frame::CaptionHeight + (withMenu ? frame::MenuBarHeight : 0);
  rect->bottom += frame;
}

}  // namespace win
