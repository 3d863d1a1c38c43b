// Inside the Windows window backend: how the game's window fills its screen.
//
// The game draws and sees its client area in game pixels (481 x 381 for the
// game's window); the backend shows them zoomed:
//   - in the window, at the monitor's scale (DPI / 96, rounded down, reduced
//     until the window fits the work area), the client area that many times
//     as large below the system's menu bar; a move to a monitor of another
//     DPI re-zooms;
//   - in full screen (F11, and F11 again back to the window as it was; after
//     a DPI change meanwhile, the window zoomed for the new DPI, as a move
//     would give it), the whole frame, a menu bar of the backend's own and
//     the client area, at the largest whole zoom that fits the monitor, in
//     its middle, the rest black. The system's menu bar is taken off the window there: the
//     system draws it across the top of the screen at its own size, never
//     inside a zoomed frame. The bar's entries open the same menu's pop-ups
//     (the system's, at the system's size) or send their commands.
// Pointer positions reach the game in game pixels; presses outside the
// picture (the black, or the backend's bar) never reach it.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace win::win32 {

// Gives a window just made the view of its client area and the zoom of its
// monitor. `style` and `withMenu` are how it was made.
void TakeWindow(HWND window, DWORD style, bool withMenu);

// Called for every message of a taken window before the game's procedure.
// True when the message was handled here, with `*result` its result; else
// the game's procedure gets it, with pointer positions in game pixels.
bool BeforeProcedure(HWND window, UINT message, WPARAM wParam, LPARAM* lParam, LRESULT* result);

// Called after the game's procedure (the window's end).
void AfterProcedure(HWND window, UINT message);

// AdjustWindowRectEx at 96 DPI: sizes that the game computes are game
// pixels whatever the monitor's DPI.
void AdjustAt96(RECT* rect, DWORD style, bool withMenu);

// For the tests: the window's zoom and whether it is in full screen.
int ZoomOf(HWND window);
bool InFullScreen(HWND window);

}  // namespace win::win32
