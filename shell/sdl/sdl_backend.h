// The SDL2 backend of the window layer (shell/win.h), for Linux, and the same
// files compiled with emscripten for the browser (the web preset), where the
// places marked "Browser" below differ, by a file of the browser's own (web/)
// or a guard on __EMSCRIPTEN__.
//
// Its files: win_sdl.cpp the calls of win.h (classes, the window registry,
// creation with zoom and frame, showing, full screen, the message loop,
// timers); display.cpp the display connection, with its platform's part in
// display_x11_wayland.cpp (the video driver's choice, the lost-display
// handling) or web/web_display.cpp; events.cpp SDL's events as messages;
// screen.cpp the composition of the layers; present.cpp,
// present_x11.cpp and present_wayland.cpp the present paths; menu_bar.cpp and menu_painter.cpp
// the menu; icons_cursor.cpp, placement.cpp, zoom.cpp, options.cpp and
// main.cpp the rest of the Linux game; web/ the browser's own pieces.
//
// Implements:
//   - one real window: the menu bar, drawn and tracked by the backend
//     (menu_bar.h), above the client area; icons and the class cursor from
//     the program's resources; a zoom for large desktops;
//   - the shared message queue (shell/portable/message_queue.h) fed from
//     SDL's events (events.cpp), timers on SDL_GetTicks64; GetMessageA
//     blocks in SDL_WaitEventTimeout until the next event or deadline;
//   - the software canvas's window surfaces, composed on the screen once per
//     message (screen.cpp) and presented by the path the video driver offers
//     (present.cpp): on X11 SDL's window surface (shared memory, with
//     framebuffer acceleration off; small damage sent as plain images,
//     with no wait for the server's answer: present_x11.cpp); on Wayland, where SDL has no software
//     framebuffer, wl_shm buffers of the backend's own attached to SDL's
//     surface at the output's buffer scale (present_wayland.cpp: two in
//     turn, each reused once released, on an event queue apart from SDL's);
//     where neither can be had (no wl_shm, or a build without
//     wayland-client), an SDL renderer (OpenGL, on Mesa's llvmpipe without
//     a GPU) with a streaming texture of the drawable's size;
//   - the video driver: SDL_VIDEODRIVER when set; else Wayland when
//     WAYLAND_DISPLAY is set, X11 (DISPLAY) when Wayland cannot start;
//   - high-density outputs: the window is high-DPI aware and the zoom is the
//     output's integer scale (drawable over window size, rounded down), so
//     at scale 2 each pixel is a 2 x 2 block as at zoom 2 on X11; a move to
//     an output of another scale redraws at that scale; --zoom and QO_ZOOM
//     override it;
//   - full screen on F11 (the window layer's key; the game never sees it) or
//     on the window manager's own request (X11: its _NET_WM_STATE; Wayland:
//     the compositor's configure): the whole window, bar and client area,
//     at the largest whole zoom that fits the drawable, centred (rounded
//     down) on black; pointer positions less the frame's place, divided by
//     the zoom; presses on the black reach nothing; an open menu closes;
//     F11 again gives back the window's zoom, the manager its place;
//   - a lost display connection (an X11 I/O error, a Wayland hang-up or
//     protocol error) ends the program at once with one line on standard
//     error and exit code 1, running no exit-time handler;
//   - Browser: the page's canvas is the display and holds the window (menu
//     bar and client area), zoomed by the page's device pixel ratio and
//     shown at the game's size; keys reach it while it has the focus.
//     GetMessageA's wait returns to the browser (Asyncify) until an input
//     event or the next timer deadline (web/web_platform.cpp); the present
//     path puts the changed part of a screen buffer of its own on the
//     canvas (present.cpp). The champions file lives in
//     the page's IndexedDB, a save taking the tabs' common lock and loading
//     what other tabs stored before it reads the file again; a sync that the
//     browser's storage refuses fails the save and the page says so. The
//     page's "?seed=N" (for tests) fixes the seed of every deal. The fonts
//     are the bundled Liberation faces, named in a table in place of
//     fontconfig (drawing/software/face_lookup_web.cpp).
// Leaves out, or does otherwise than the platform:
//   - the frame and caption are the desktop window manager's (on Wayland
//     libdecor's plugin draws them; without it the window has none);
//     AdjustWindowRect and CreateWindowExA count the fixed metrics of
//     shell/portable/frame.h, whatever the real frame measures;
//   - typed characters come from SDL's text input, turned into Western code
//     page bytes; TranslateMessage adds only Return, Backspace and Escape,
//     and Alt with a letter types nothing;
//   - the menu has no access keys and there is no system menu: F10 or a lone
//     Alt enter the menu, Alt+F4 closes the window;
//   - a window that does not fit the screen's usable area is moved so that
//     its frame's top-left corner lies inside it (placement.h);
//   - DefWindowProcA acts on WM_CLOSE (destruction) and WM_PAINT (valid, and
//     shown as it stands) only and answers 0 to the rest: nothing is erased
//     on WM_ERASEBKGND, the class brush fills the client area once, at
//     creation;
//   - no resizing and no maximizing (a window manager's maximize is undone);
//   - Wayland: libdecor's title bar is drawn again once the window is on an
//     output (its first drawing at a scale above 1 shows half the bar);
//     ShowWindow knows hide (0), minimize (2, 6, 7) and restore (1, 9);
//   - without a display nothing can arrive: GetMessageA then returns false
//     with exit code 0.
//   - Browser: no threads, so no start-up preparation of the fonts (each
//     face is opened when first drawn); no display check, icon, window
//     position or desktop zoom hints; when the game ends the page is told,
//     and nothing runs after it.
//
// The menu takes the events that fall on it, and all mouse and key events
// while it is active, so the game never sees them; timers and paints go on.
// A left press in the client area closes an active menu and reaches the
// game as well; Escape leaves the menu one level at a time. A closing pop-up
// leaves the client area under it to be painted.
//
// The screen. Presents write the window's client pixels at once; the parts
// that differ from what the screen shows (a short list of rectangles: those
// a present drew, narrowed to the rows and columns that changed) are
// composed on the screen (each pixel a zoom x zoom block of drawable
// pixels) and pushed in one update per message, when GetMessageA is next
// called, before it returns a message or waits; a present that changed no
// pixel pushes nothing. Pointer positions are divided back by the
// zoom (times the output's scale, in which SDL gives them on Wayland), so the
// game sees the messages it sees at zoom 1.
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
// Drawable pixels per unit of SDL's window size and pointer positions: the
// output's scale on Wayland, 1 on X11.
int OutputScaleOf(Window window);
// Full screen (F11, or the window manager's own request): the whole window
// drawn at the largest whole zoom that fits the screen, centred (rounded
// down), on black. False to go back to the window of before.
void SetFullScreen(Window window, bool on);
bool FullScreenOf(Window window);
// Where the window's top-left lies on the screen in full screen, in
// drawable pixels (0, 0 in a window).
SDL_Point FrameOriginOf(Window window);
// How the window's frames reach the screen: "window surface", "wl_shm", or
// the name of the SDL renderer that presents them.
const char* PresentPathName(Window window);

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
// For benchmarks: the whole window (bar and client) is to be composed and
// pushed at the next flush, as after a change of layout.
void ShowWholeWindow(Window window);
// Updates pushed to the screen so far; each is a few rectangles, in screen
// pixels, that `observer` is shown one by one with the surface as it is
// pushed.
int ScreenUpdateCount();
// Screen pixels pushed so far (each update's rectangles' areas).
long long PushedPixelCount();
// Of the updates, those sent to an X11 window as plain images, copied into
// the connection (small damage), not through shared memory.
int PlainImagePushCount();
using ScreenObserver = std::function<void(const SDL_Surface& screen, const SDL_Rect& area)>;
void ObserveScreenUpdates(ScreenObserver observer);

}  // namespace win::sdl
