// The SDL backend's own state, shared by its files: the window with its
// layers (client area, menu bar, pop-up), the backend's tables and queue,
// and what each file offers the others. Not for use outside shell/sdl/.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drawing/software/damage_list.h"
#include "resources/resources.h"
#include "shell/portable/class_table.h"
#include "shell/portable/message_queue.h"
#include "shell/sdl/menu_bar.h"
#include "shell/sdl/sdl_backend.h"

namespace win::sdl {
struct MainWindow;
struct ShmPresenter;  // present_wayland.h
struct X11Pusher;     // present_x11.h

// How the composed screen reaches the window (present.cpp).
// WaylandShm: present_wayland.cpp; Canvas: the browser's page canvas
// (web/web_platform.cpp).
enum class PresentPath { Unchosen, WindowSurface, WaylandShm, Renderer, Canvas };
}  // namespace win::sdl

// One pixel buffer the software canvas draws on: a window's client area, its
// menu bar, or the pop-up shown over the client area.
struct gfx::WindowObject {
  enum class Role { Client, Bar, Popup };
  Role role = Role::Client;
  win::sdl::MainWindow* owner = nullptr;
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  SDL_Surface* view = nullptr;  // SDL's view of `pixels`, for blitting

  void Resize(int w, int h, std::uint32_t fill) {
    if (view != nullptr && w == width && h == height) return;
    if (view != nullptr) SDL_FreeSurface(view);
    width = w;
    height = h;
    pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), fill);
    view =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGB888);
  }
};

struct win::MenuObject {
  explicit MenuObject(const MenuTemplate& menu) : bar(menu) {}
  sdl::MenuBar bar;
};

struct win::IconObject {
  const res::Resource* resource = nullptr;
};

struct win::CursorObject {
  const res::Resource* resource = nullptr;
  SDL_Cursor* cursor = nullptr;
  bool tried = false;
};

namespace win::sdl {

struct MainWindow {
  gfx::WindowObject client;
  gfx::WindowObject bar;
  gfx::WindowObject popup;
  SDL_Window* sdl = nullptr;
  WindowProcedureFn procedure = nullptr;
  std::unique_ptr<MenuObject> menu;
  int barHeight = 0;
  bool alive = false;
  // The screen's client part may differ from the client pixels beyond what
  // the drawing layer reports as damage: show all of it at the next present.
  bool screenStale = true;
  MenuLook lastLook;  // what the bar and pop-up on the screen show
  Rect shownPopup;
  int zoom = 1;  // each pixel is a zoom x zoom block on the screen
  // Drawable pixels per unit of SDL's window size and pointer positions:
  // the output's scale on Wayland, 1 on X11.
  int outputScale = 1;
  bool zoomFromOutput = false;  // the zoom follows the output's scale
  // Full screen: the whole window (bar and client) is drawn at the largest
  // zoom that fits the screen, its top-left at (frameLeft, frameTop) in
  // drawable pixels, the rest of the screen black.
  bool fullScreen = false;
  int frameLeft = 0;
  int frameTop = 0;
  bool borderStale = false;          // the black around the frame is to be drawn
  int windowedZoom = 1;              // the window's zoom, for going back
  bool leavingFullScreen = false;    // left it; not yet seen back at the window's size
  bool managerFullScreen = false;    // X11: the manager's state, last read
  bool redrawingDecoration = false;  // Wayland: the title set again, to draw libdecor's frame
  bool decorationCommitDue = false;  // its frame drawn since the window's last commit
  // The output scale its frame was last made whole at (drawn before it is on
  // any output: at 1), and how many of its drawings are still to be.
  int decorationScale = 1;
  int decorationRedrawsDue = 0;
  PresentPath path = PresentPath::Unchosen;
  ShmPresenter* shm = nullptr;       // the Wayland path's buffers
  X11Pusher* x11 = nullptr;          // the window surface's small pushes on X11
  SDL_Renderer* renderer = nullptr;  // the renderer path's
  SDL_Texture* texture = nullptr;
  gfx::WindowObject screen;  // the renderer path's screen, drawable-sized
  // To be composed on the screen and pushed (window coordinates at zoom 1);
  // pushed once per message.
  gfx::sw::DamageList unflushed;
  // The client pixels as last shown, to tell what a present changed; empty
  // until all of the client area has been shown.
  std::vector<std::uint32_t> shown;
  SDL_Cursor* classCursor = nullptr;
  bool pointerKnown = false;
  int pointerX = 0;  // last pointer position, window coordinates at zoom 1
  int pointerY = 0;
  bool arrowShown = false;  // the system arrow (over the menu) instead of the class cursor

  Window Handle() { return &client; }
};

struct ClassInfo {
  WindowClass windowClass;
  std::string menuName;
};

struct Backend {
  bool videoUp = false;
  bool videoFailed = false;
  portable::ClassTable<ClassInfo> classes;
  std::vector<std::unique_ptr<MainWindow>> windows;  // kept: stale handles stay harmless
  portable::MessageQueue queue;
  std::unique_ptr<MenuPainter> painter;
  std::map<const res::Resource*, std::unique_ptr<IconObject>> icons;
  std::map<const res::Resource*, std::unique_ptr<CursorObject>> cursors;
  bool altKey = false;         // the last key went down with Alt held
  bool menuOwnsMouse = false;  // the held left button was pressed on the menu
  int presents = 0;
  int screenUpdates = 0;
  long long pushedPixels = 0;
  int plainImagePushes = 0;  // X11: updates sent as plain images (present_x11.h)
  int forcedZoom = 0;
  SDL_Cursor* arrow = nullptr;
  bool arrowTried = false;
  ScreenObserver observer;
};

// Never destroyed: handles may be used until the process ends.
Backend& B();
inline portable::MessageQueue& Queue() { return B().queue; }
inline std::int64_t Now() { return static_cast<std::int64_t>(SDL_GetTicks64()); }

// ---- The window-layer calls (win_sdl.cpp) -----------------------------------

MainWindow* FindWindow(Window handle);
MainWindow* LiveWindow(Window handle);
// The one window that is alive, if any: SDL's events go to it.
MainWindow* TheWindow();

// Shown, not minimized: what is drawn can reach the screen.
inline bool OnScreen(MainWindow& w) {
  return w.alive && Queue().Shown(w.Handle()) && !Queue().Minimized(w.Handle());
}

inline Rect ClientRect(const MainWindow& w) {
  return Rect{0, w.barHeight, w.client.width, w.barHeight + w.client.height};
}

// ---- Screen and composition (screen.cpp) ------------------------------------

// One rectangle more in an update costs about as much as pushing this many
// screen pixels: rectangles closer than that are pushed as one.
constexpr long long ScreenRectOverhead = 4096;

// The part `area` (window coordinates at zoom 1) of bar, client and pop-up
// is to be shown: FlushAll composes it and puts it on the screen.
void Show(MainWindow& w, const Rect& area);
// What a present drew in `damage` (client coordinates): the part of it that
// differs from what the screen shows is shown.
void ShowChanged(MainWindow& w, const gfx::sw::Rect& damage);
void ShowAll(MainWindow& w);
// Composes what changed since the last time and pushes it to the screen, in
// one update per window, as a compositing desktop shows a window.
void FlushAll();
void PaintBar(MainWindow& w);
// Draws what changed in the menu. A pop-up that goes away leaves the client
// area under it to be painted again by the window.
void MenuChanged(MainWindow& w);

// ---- Present paths (present.cpp) -------------------------------------------

// Flags the present paths want the SDL window created with (on Wayland: no
// EGL, for the wl_shm path).
Uint32 PresentWindowFlags();
// Chooses the window's present path, once: the driver's software
// framebuffer where it offers one, else shared-memory buffers of the
// backend's own on Wayland, else an SDL renderer with a streaming texture.
// False when none can be had.
bool StartPresenting(MainWindow& w);
void StopPresenting(MainWindow& w);
// The surface the screen is composed on, in drawable pixels, holding what
// was pushed last (outside `coming`, the rectangles about to be composed
// anew); null when there is none now.
SDL_Surface* ScreenSurface(MainWindow& w, const gfx::sw::DamageList& coming);
// Puts `rects` (drawable pixels, within the screen) of the composed screen
// on the window, in one update.
void PushScreen(MainWindow& w, const gfx::sw::DamageList& rects);
// The output's integer scale: drawable size over window size, rounded down.
int OutputScale(SDL_Window* window);
// The window's drawable changed size (another output, another scale): the
// zoom follows the new scale unless fixed, and everything is shown again.
void ScreenResized(MainWindow& w);

// ---- Full screen (win_sdl.cpp) ----------------------------------------------

// Between the window and full screen; an open menu closes. Going back gives
// the window its earlier zoom (its place is the window manager's to give
// back).
void SetFullScreen(MainWindow& w, bool on);
// The window's size changed: in full screen the frame is laid out again, and
// a size change the window manager made (its own full-screen request, or
// its leaving it) is followed as F11 would be.
void FollowWindowSize(MainWindow& w);
// X11: the atom of `name` on `display` (an Xlib Display*), 0 when unknown.
unsigned long X11Atom(void* display, const char* name);
// X11: the window manager changed the window's state; its own full-screen
// request, or its leaving full screen, is followed as F11 would be.
void WindowManagerStateChanged(MainWindow& w);
// Wayland, from SDL's event filter as SDL sends `e`: false when the event
// is to be dropped. libdecor's frame, drawn, is made whole and shown at once
// (see win_sdl.cpp).
bool KeepWindowEvent(const SDL_WindowEvent& e);
// Wayland: libdecor's frame, drawn as a configure changed the window's
// state, shown; called before each flush of the display connection and as
// each event is taken.
void ShowDecoration(MainWindow& w);
// Window units (SDL's pointer positions) to window coordinates at zoom 1.
int ToWindowX(const MainWindow& w, int x);
int ToWindowY(const MainWindow& w, int y);

// ---- The display connection (display.cpp) ------------------------------------

// Starts SDL's video once; false, said on standard error, without a display.
bool EnsureVideo();
// libX11, as SDL's X11 driver loads it (the game does not link it); null
// where there is none.
void* X11Library();

// The platform's part (display_x11_wayland.cpp, web/web_display.cpp): starts
// SDL's video on the platform's display; false, said on standard error, when
// it cannot.
bool StartVideo();
// When SDL reports a quit: a lost display connection ends the program here,
// with one line on standard error and exit code 1; it returns otherwise.
void EndIfDisplayLost();

// ---- Icons and cursor (icons_cursor.cpp) ------------------------------------

// The system arrow over the menu bar and a shown pop-up, the class cursor
// over the client area.
void UpdateCursor(MainWindow& w);
void PointerAt(MainWindow& w, int x, int y);
void SetWindowIcon(SDL_Window* window, Icon icon);
void SetWindowCursor(Cursor cursor);

// ---- Events (events.cpp) ----------------------------------------------------

// The window system's own events, for what cancels an Alt tap, filtered
// to those that tell something. Called once as the video starts, before
// any window exists: setting SDL's filter drops every event queued then.
void WatchWindowSystemEvents();
// One SDL event into the queue: input, or what the menu makes of it.
void Handle(const SDL_Event& e);

#ifdef __EMSCRIPTEN__
// ---- The browser (web/web_platform.cpp) -------------------------------------
namespace web {
// The champions file in the page's storage, the test seed, the loop's wake-up.
void SetUp();
// Returns to the browser until an event arrives or `limitMs` pass (-1: no
// limit).
void WaitForEvent(int limitMs);
// Tells the page that the game has ended.
void Ended(int exitCode);
// Gives the page's canvas `width` x `height` pixels; the page chooses the
// size it is shown at (its viewport's fit), not `cssWidth` x `cssHeight`.
void SizeCanvas(int width, int height, int cssWidth, int cssHeight);
// Puts `area` of a screen buffer (0x00RRGGBB pixels, `width` a row) on the
// page's canvas.
void Present(const std::uint32_t* pixels, int width, const SDL_Rect& area);
}  // namespace web
#endif

}  // namespace win::sdl
