// The SDL2 backend of the window layer (shell/win.h), for Linux: one real
// window whose menu bar the backend draws itself (menu_bar.h), a message
// queue fed from SDL's events, and timers kept as deadlines. GetMessageA
// blocks in SDL_WaitEventTimeout until the next event or timer deadline.
//
// The queue model. GetMessageA takes, in this order:
//   1. posted messages (menu commands, the characters TranslateMessage adds);
//   2. the quit message, once PostQuitMessage was called;
//   3. input: mouse, keys, typed text, the close box;
//   4. WM_PAINT while the client area is invalid (shown, exposed, restored,
//      or uncovered by a closing pop-up) and until ValidateRect;
//   5. WM_TIMER, one per call, for the timer whose deadline passed first.
// The menu takes the events that fall on it, and all mouse and key events
// while it is active, so the game never sees them; timers and paints go on.
// A left press in the client area closes an active menu and reaches the
// game as well; Escape leaves the menu one level at a time.
//
// The screen. Presents write the window's client pixels at once; what
// changed is composed on the screen (each pixel a zoom x zoom block) and
// pushed in one update per message, when GetMessageA is next called, before
// it returns a message or waits. Pointer positions are divided back by the
// zoom, so the game sees the messages it sees at zoom 1.
//
// This header adds what tests and tools need beyond win.h.
#pragma once

#include <SDL.h>

#include <functional>
#include <vector>

#include "drawing/gdi.h"
#include "drawing/software/fonts.h"
#include "shell/sdl/menu_bar.h"
#include "shell/win.h"

namespace win::sdl {

// The SDL window behind a window handle, null when there is none.
SDL_Window* NativeWindow(Window window);
// The window's menu bar, null when it has none.
const MenuBar* MenuBarOf(Window window);
// Client area size.
int ClientWidth(Window window);
int ClientHeight(Window window);
// How many frames the window layer was given (client presents).
int PresentCount();

// The fonts the window and the game draw with first (the menu, the status
// strip, the digits of the first board) and their characters: worth
// preparing while the display opens (startup_fonts.cpp).
std::vector<gfx::sw::FontPreparation> StartUpFonts();

// Starts SDL's video on a real display (or the driver SDL_VIDEODRIVER
// names); false, with one line on standard error, when there is none.
bool OpenDisplay();

// Windows made from now on get exactly this zoom (0: as the game decides,
// from the option, QO_ZOOM or the desktop, fitted to the display).
void ForceZoom(int zoom);
int ZoomOf(Window window);

// True while the pointer shows the system arrow (over the menu bar or a
// pop-up) instead of the class cursor.
bool ArrowCursorShown(Window window);

// Presents reach the window's client pixels at once; what changed is
// composed (zoomed) on the screen surface and pushed to the screen once per
// message (by GetMessageA). FlushScreen does it now.
void FlushScreen();
// For benchmarks: composes the whole window on the screen surface, pushing
// nothing.
void ComposeWholeWindow(Window window);
// Updates pushed to the screen so far; each is one rectangle, in screen
// pixels, that `observer` is shown with the surface as it is pushed.
int ScreenUpdateCount();
using ScreenObserver = std::function<void(const SDL_Surface& screen, const SDL_Rect& area)>;
void ObserveScreenUpdates(ScreenObserver observer);

}  // namespace win::sdl
