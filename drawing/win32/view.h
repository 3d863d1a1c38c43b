// The picture of a system window at a zoom: the game draws its client area
// in game pixels into a bitmap of that size, and each finished drawing
// reaches the window with every pixel a zoom x zoom block. In full screen the
// picture sits in a frame with a bar above it, the rest of the window black.
//
// The window backend attaches a view to the game's window and places it
// (zoom, position, bar); GetDC and ReleaseDC of the drawing layer then go
// through it. A window without a view gets the system's own context.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "drawing/rect.h"

namespace gfx::win32 {

struct ViewPlacement {
  int zoom = 1;
  // Where the picture's top-left pixel lands in the window's client area.
  int left = 0;
  int top = 0;
  // Rows of bar shown above the picture (in game pixels), 0 for none; with a
  // bar, everything outside the bar and the picture is black.
  int barHeight = 0;
};

// Gives `window` a view of `width` x `height` game pixels, black at first.
void AttachView(HWND window, int width, int height);
void DetachView(HWND window);
bool HasView(HWND window);

// Moves the view; the window is drawn anew at once.
void PlaceView(HWND window, const ViewPlacement& placement);
ViewPlacement PlacementOf(HWND window);

// A context over the bar's pixels (width x placement's bar height), to draw
// the bar in; ReleaseBarDc shows it.
HDC GetBarDc(HWND window);
void ReleaseBarDc(HWND window, HDC dc);

// Draws the whole client area from what the view holds (after the window
// was covered, moved or resized).
void RepaintView(HWND window);

// What the last ReleaseDC sent to the window, in game pixels (empty when
// nothing had changed): for the tests.
Rect LastPushed(HWND window);

}  // namespace gfx::win32
