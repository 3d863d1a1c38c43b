// The window frame that the backends without a system window manager agree
// on: what AdjustWindowRect adds to a client rectangle and what
// CreateWindowExA takes off a window's outer size. The real frame is drawn by
// whatever shows the window (the desktop's window manager, or nothing).
#pragma once

#include "shell/win.h"

namespace win::frame {

// In pixels. The sizing frame is one pixel per side thicker than the fixed
// one, as with the platform's standard border width; the game's client size
// relies on exactly that difference.
inline constexpr int FixedFrame = 3;
inline constexpr int SizingFrame = 4;
inline constexpr int CaptionHeight = 18;
inline constexpr int MenuBarHeight = 19;

constexpr int FrameOf(WindowStyle style) {
  return style == WindowStyle::Sizing ? SizingFrame : FixedFrame;
}

struct Size {
  int width = 0;
  int height = 0;
};

// The client area of a window of outer size `width` x `height`: never
// negative, and 0 when the frame takes everything, as on the platform.
constexpr Size ClientSize(WindowStyle style, bool withMenu, int width, int height) {
  const int frame = FrameOf(style);
  const int w = width - 2 * frame;
  const int h = height - 2 * frame - CaptionHeight - (withMenu ? MenuBarHeight : 0);
  return Size{w > 0 ? w : 0, h > 0 ? h : 0};
}

}  // namespace win::frame
