// The SDL backend's window-layer calls: classes, the window and its
// creation (zoom, frame), showing, the message loop, timers, destruction.
// The display they open the window on is display.cpp's.
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "drawing/software/surface.h"
#include "shell/portable/frame.h"
#include "shell/sdl/placement.h"
#if QO_WAYLAND_SHM
#include "shell/sdl/present_wayland.h"
#endif
#include "shell/sdl/sdl_window.h"
#include "shell/sdl/zoom.h"

namespace win::sdl {

// Never destroyed: handles may be used until the process ends.
Backend& B() {
  static Backend* backend = new Backend;
  return *backend;
}

namespace {

#ifndef __EMSCRIPTEN__
// Whether the X11 window `window` of `display` has the window manager's
// full-screen state (_NET_WM_STATE_FULLSCREEN); -1 when it cannot be read.
int X11FullScreenState(void* display, unsigned long window) {
  if (X11Library() == nullptr || display == nullptr) return -1;
  using InternAtom = unsigned long (*)(void*, const char*, int);
  using GetProperty =
      int (*)(void*, unsigned long, unsigned long, long, long, int, unsigned long, unsigned long*,
              int*, unsigned long*, unsigned long*, unsigned char**);
  using Free = int (*)(void*);
  auto intern = reinterpret_cast<InternAtom>(SDL_LoadFunction(X11Library(), "XInternAtom"));
  auto get = reinterpret_cast<GetProperty>(SDL_LoadFunction(X11Library(), "XGetWindowProperty"));
  auto release = reinterpret_cast<Free>(SDL_LoadFunction(X11Library(), "XFree"));
  if (intern == nullptr || get == nullptr || release == nullptr) return -1;
  const unsigned long state = intern(display, "_NET_WM_STATE", 0);
  const unsigned long fullScreen = intern(display, "_NET_WM_STATE_FULLSCREEN", 0);
  constexpr unsigned long AtomType = 4;  // XA_ATOM
  unsigned long type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (get(display, window, state, 0, 64, 0, AtomType, &type, &format, &count, &after, &data) != 0) {
    return -1;
  }
  int on = 0;
  if (data != nullptr && format == 32) {
    const auto* atoms = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count; ++i) on |= atoms[i] == fullScreen ? 1 : 0;
  }
  if (data != nullptr) release(data);
  return on;
}
#endif

int FloorDiv(int value, int by) { return value >= 0 ? value / by : -((-value + by - 1) / by); }

}  // namespace

MainWindow* FindWindow(Window handle) {
  if (handle == nullptr) return nullptr;
  for (const auto& w : B().windows) {
    if (w->Handle() == handle) return w.get();
  }
  return nullptr;
}

MainWindow* LiveWindow(Window handle) {
  MainWindow* w = FindWindow(handle);
  return w != nullptr && w->alive ? w : nullptr;
}

MainWindow* TheWindow() {
  for (const auto& w : B().windows) {
    if (w->alive) return w.get();
  }
  return nullptr;
}

namespace {

// The colour a brush paints, read back from a scrap canvas.
std::uint32_t PixelOfBrush(gfx::Brush brush) {
  if (brush == nullptr) return 0;
  gfx::Dc dc = gfx::CreateCompatibleDC(nullptr);
  gfx::Bitmap bitmap = gfx::CreateCompatibleBitmap(dc, 3, 3);
  gfx::Pen pen = gfx::CreatePen(gfx::Rgb(0, 0, 0));
  gfx::SelectObject(dc, bitmap);
  gfx::SelectObject(dc, pen);
  gfx::SelectObject(dc, brush);
  gfx::Rectangle(dc, 0, 0, 3, 3);
  const gfx::Colour c = gfx::GetPixel(dc, 1, 1);
  gfx::DeleteDC(dc);
  gfx::DeleteObject(bitmap);
  gfx::DeleteObject(pen);
  return static_cast<std::uint32_t>(gfx::RedOf(c)) << 16 |
         static_cast<std::uint32_t>(gfx::GreenOf(c)) << 8 |
         static_cast<std::uint32_t>(gfx::BlueOf(c));
}

void Destroy(MainWindow& w) {
  if (!w.alive) return;
  // WM_DESTROY while the window still exists, as the platform sends it.
  if (w.procedure != nullptr) w.procedure(w.Handle(), WM_DESTROY, 0, 0);
  w.alive = false;
  Queue().DropWindow(w.Handle());
  StopPresenting(w);
  if (w.sdl != nullptr) SDL_DestroyWindow(w.sdl);
  w.sdl = nullptr;
}

// The zoom the window asks for on an output of scale `scale`: the option or
// QO_ZOOM, else the output's scale, else the desktop's (GDK_SCALE, Xft.dpi).
int WantedZoom(SDL_Window* native, int scale) {
  if (const int zoom = RequestedZoom(); zoom != 0) return zoom;
  if (scale > 1) return scale;
#ifdef __EMSCRIPTEN__  // the page's pixel ratio is the output's scale
  static_cast<void>(native);
  return 1;
#else
  // The X resources through SDL's own connection to the display.
  void* display = nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(native, &info) && info.subsystem == SDL_SYSWM_X11) {
    display = info.info.x11.display;
  }
  return DesktopZoom(std::getenv("GDK_SCALE"), [display] { return XResourceString(display); });
#endif
}

// The zoom of the window `w`, whose content is `width` x `height` at zoom 1,
// with a frame of `frameWidth` x `frameHeight` around it (window units),
// fitted to the usable area of its display. All in drawable pixels.
int ChooseZoom(MainWindow& w, int width, int height, int frameWidth, int frameHeight) {
  Backend& b = B();
  if (b.forcedZoom > 0) return b.forcedZoom;
  const int scale = w.outputScale;
  const int zoom = WantedZoom(w.sdl, scale);
  SDL_Rect usable;
  const int display = std::max(0, SDL_GetWindowDisplayIndex(w.sdl));
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return std::min(zoom, std::max(1, scale));
  return FitZoom(zoom, width, height, frameWidth * scale, frameHeight * scale, usable.w * scale,
                 usable.h * scale);
}

// SDL's window size for the content of `w` at its zoom: content pixels
// times the zoom, in window units (drawable pixels over the output scale,
// rounded up).
SDL_Point WindowUnits(const MainWindow& w) {
  const int scale = std::max(1, w.outputScale);
  const int width = w.client.width * w.zoom;
  const int height = (w.barHeight + w.client.height) * w.zoom;
  return SDL_Point{std::max(1, (width + scale - 1) / scale),
                   std::max(1, (height + scale - 1) / scale)};
}

// Slack: a timer whose last tick drew nothing on the window (the caret's
// blink while no name is typed) gets slack, and the loop need not wake
// for it: its ticks wait for the next wake-up that comes anyway (another
// timer, an event), at most this long, and are then handed out one by one,
// in due order, before anything that arrived meanwhile. Whatever handles a
// message sees the state it would have seen with every tick on time. Any
// message but a tick takes the slack away again, so a tick that may
// draw after it (a name box just opened) comes on time.
constexpr std::int64_t MaxLateMs = 10000;

// The ticks of timers with slack due by this time (SDL ticks) were slept
// past and are owed; -1 when none is.
std::int64_t owedUntil = -1;

// Milliseconds until the loop must wake, -1 for never: the next deadline of
// a timer without slack, a slack one's at most MaxLateMs after its own.
int WaitLimit(std::int64_t now) {
  std::optional<std::int64_t> next = Queue().NextStrictDeadline();
  if (const std::optional<std::int64_t> any = Queue().NextDeadline();
      any && (!next || *any + MaxLateMs < *next)) {
    next = *any + MaxLateMs;
  }
  if (!next) return -1;
  return *next <= now ? 0 : static_cast<int>(std::min<std::int64_t>(*next - now, 1 << 30));
}

}  // namespace

namespace {

// Full screen: the zoom and the frame's place for the drawable's size.
void LayOutFullScreen(MainWindow& w) {
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(w.sdl, &width, &height);
  const int frameWidth = w.client.width;
  const int frameHeight = w.barHeight + w.client.height;
  w.zoom =
      std::max(1, std::min(width / std::max(1, frameWidth), height / std::max(1, frameHeight)));
  w.frameLeft = std::max(0, (width - frameWidth * w.zoom) / 2);
  w.frameTop = std::max(0, (height - frameHeight * w.zoom) / 2);
  w.borderStale = true;
  Queue().Invalidate(w.Handle());
  w.screenStale = true;
  ShowAll(w);
}

// Whether the window covers its display, as a full-screen window does.
bool CoversDisplay(MainWindow& w) {
  SDL_Rect bounds;
  const int display = std::max(0, SDL_GetWindowDisplayIndex(w.sdl));
  if (SDL_GetDisplayBounds(display, &bounds) != 0) return false;
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(w.sdl, &width, &height);
  return width == bounds.w && height == bounds.h;
}

}  // namespace

void SetFullScreen(MainWindow& w, bool on) {
  if (!w.alive || w.sdl == nullptr || on == w.fullScreen) return;
  if (w.menu != nullptr && w.menu->bar.Active()) {
    w.menu->bar.Close();
    MenuChanged(w);
  }
  if (on) {
    w.windowedZoom = w.zoom;
    w.fullScreen = true;
    w.leavingFullScreen = false;
    SDL_SetWindowFullscreen(w.sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
    LayOutFullScreen(w);
    return;
  }
  w.fullScreen = false;
  w.leavingFullScreen = true;
  w.zoom = w.windowedZoom;
  w.frameLeft = 0;
  w.frameTop = 0;
  w.borderStale = false;
  // On X11 its size and place are the window manager's to give back. The
  // size is set while the window is still full screen, where SDL only keeps
  // it for the way back (the size hints; on Wayland the floating size): set
  // after it, SDL's X11 driver would also move the window to the place it
  // last knew, the full screen's while the manager has not yet answered.
  // Elsewhere a size moves nothing and is set again: the window has it at once.
  const SDL_Point units = WindowUnits(w);
  SDL_SetWindowSize(w.sdl, units.x, units.y);
  SDL_SetWindowFullscreen(w.sdl, 0);
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) {
    SDL_SetWindowSize(w.sdl, units.x, units.y);
  }
  Queue().Invalidate(w.Handle());
  w.screenStale = true;
  ShowAll(w);
}

void FollowWindowSize(MainWindow& w) {
  if (!w.alive || w.sdl == nullptr) return;
  const bool covers = CoversDisplay(w);
  // Until the manager has given the window back, SDL still knows it at the
  // full screen's size: that is not a request to cover the screen.
  if (!covers) w.leavingFullScreen = false;
  if (!w.fullScreen && covers && !w.leavingFullScreen) {
    SetFullScreen(w, true);  // the window manager's own full-screen request
  } else if (w.fullScreen && !covers &&
             (SDL_GetWindowFlags(w.sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    SetFullScreen(w, false);  // the window manager left full screen
  } else if (w.fullScreen) {
    LayOutFullScreen(w);
  }
}

unsigned long X11Atom(void* display, const char* name) {
  using InternAtom = unsigned long (*)(void*, const char*, int);
  if (X11Library() == nullptr || display == nullptr) return 0;
  auto intern = reinterpret_cast<InternAtom>(SDL_LoadFunction(X11Library(), "XInternAtom"));
  return intern != nullptr ? intern(display, name, 0) : 0;
}

void WindowManagerStateChanged(MainWindow& w) {
#ifndef __EMSCRIPTEN__
  if (!w.alive || w.sdl == nullptr) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w.sdl, &info) || info.subsystem != SDL_SYSWM_X11) return;
  const int state = X11FullScreenState(info.info.x11.display, info.info.x11.window);
  if (state < 0 || (state != 0) == w.managerFullScreen) return;
  // Only a change of the state counts, and only one the window did not ask
  // for itself: the manager's own request (a shortcut of the desktop).
  w.managerFullScreen = state != 0;
  if (w.managerFullScreen != w.fullScreen) SetFullScreen(w, w.managerFullScreen);
#else
  static_cast<void>(w);
#endif
}

int ToWindowX(const MainWindow& w, int x) {
  return FloorDiv(x * w.outputScale - w.frameLeft, w.zoom);
}
int ToWindowY(const MainWindow& w, int y) {
  return FloorDiv(y * w.outputScale - w.frameTop, w.zoom);
}

namespace {

// libdecor's cairo plugin (0.1.1) draws its surfaces, synchronised
// subsurfaces of the window's, in a way that shows on the screen only when
// the window's own surface is committed after it: each drawing destroys the
// buffer the compositor shows (a compositor that keeps shared memory until
// the next buffer then shows no title bar at all), and sends its damage
// after its commit, so that a commit carries the damage of the drawing
// before (at a new scale, the left half of the bar). The window's surface
// is therefore committed right after each drawing, and a drawing the plugin
// made of its own accord is followed by two more, before that commit, whose
// damage covers the whole bar. A drawing made as a configure changes the
// window's state comes after SDL's focus event, inside libdecor's dispatch,
// after which SDL flushes the connection: the commit is queued as that flush
// begins (BeforeWaylandFlush), so that it reaches the compositor in the same
// write as the drawing, and no repaint falls between them. For the
// same reason the flushes SDL makes while the frame is drawn anew here are
// held back until the commit after it.

// The plugin draws its surfaces anew when the title is set again.
void RedrawDecoration(MainWindow& w) {
  w.redrawingDecoration = true;
  const std::string title = SDL_GetWindowTitle(w.sdl);
  SDL_SetWindowTitle(w.sdl, "");
  SDL_SetWindowTitle(w.sdl, title.c_str());
  w.redrawingDecoration = false;
}

// The window's surface committed as it stands: what the plugin drew since
// the last commit reaches the screen.
void CommitDecoration(MainWindow& w) {
  w.decorationCommitDue = false;
#if QO_WAYLAND_SHM
  ShmCommit(w.shm);
#endif
}

// Whether a frame of the window's own has been pushed to the compositor.
bool Shown(const MainWindow& w) {
#if QO_WAYLAND_SHM
  return ShmPushed(w.shm);
#else
  static_cast<void>(w);
  return false;
#endif
}

}  // namespace

bool KeepWindowEvent(const SDL_WindowEvent& e) {
  MainWindow* w = TheWindow();
  if (w == nullptr || w->sdl == nullptr || w->path != PresentPath::WaylandShm) return true;
  switch (e.event) {
    case SDL_WINDOWEVENT_EXPOSED: {
      // On SDL's Wayland driver only the plugin sends it, having drawn its
      // surfaces: the pointer over a button, or its title bar and its
      // shadow (one drawing each) on an output of another scale. That
      // drawing is shown at once, within the same round of Wayland events,
      // and at a new scale made whole first. The compositor keeps the
      // window's own picture: nothing to paint again. Before the window is
      // first shown there is nothing to show either.
      if (w->redrawingDecoration || !Shown(*w)) return false;
      const int scale = OutputScale(w->sdl);
      if (scale != w->decorationScale) {
        w->decorationScale = scale;
        w->decorationRedrawsDue = 2;
      }
      if (w->decorationRedrawsDue > 0) {
        --w->decorationRedrawsDue;
        RedrawDecoration(*w);
      }
      CommitDecoration(*w);
      return false;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // Sent as a configure changes the window's state, which the plugin
      // then draws (after this event): shown at the next flush, or at the
      // latest as the event is taken.
      w->decorationCommitDue = true;
      return true;
    default:
      return true;
  }
}

void ShowDecoration(MainWindow& w) {
  if (w.decorationCommitDue && w.alive && Shown(w)) CommitDecoration(w);
}

#if QO_WAYLAND_SHM
bool BeforeWaylandFlush() {
  MainWindow* w = TheWindow();
  if (w == nullptr) return true;
  // SDL flushes as it sets the title: the drawings that make the frame
  // whole leave with the commit that follows them.
  if (w->redrawingDecoration) return false;
  ShowDecoration(*w);
  return true;
}
#endif

void ScreenResized(MainWindow& w) {
  if (!w.alive || w.sdl == nullptr) return;
  const int scale = OutputScale(w.sdl);
  if (scale == w.outputScale) return;
  w.outputScale = scale;
  if (w.fullScreen) {
    LayOutFullScreen(w);
    return;
  }
  if (w.zoomFromOutput) {
    const int frame = frame::FixedFrame;
    w.zoom = ChooseZoom(w, w.client.width, w.barHeight + w.client.height, 2 * frame,
                        2 * frame + frame::CaptionHeight);
  }
  const SDL_Point units = WindowUnits(w);
  SDL_SetWindowSize(w.sdl, units.x, units.y);
  // The plugin drew its surfaces at the new size: made whole (see
  // RedrawDecoration) and shown with the present below.
  if (w.path == PresentPath::WaylandShm) RedrawDecoration(w);
  Queue().Invalidate(w.Handle());
  w.screenStale = true;
  ShowAll(w);
}

SDL_Window* NativeWindow(Window window) {
  MainWindow* w = LiveWindow(window);
  return w != nullptr ? w->sdl : nullptr;
}

const MenuBar* MenuBarOf(Window window) {
  MainWindow* w = FindWindow(window);
  return w != nullptr && w->menu != nullptr ? &w->menu->bar : nullptr;
}

int ClientWidth(Window window) {
  MainWindow* w = FindWindow(window);
  return w != nullptr ? w->client.width : 0;
}

int ClientHeight(Window window) {
  MainWindow* w = FindWindow(window);
  return w != nullptr ? w->client.height : 0;
}

int PresentCount() { return B().presents; }

void ForceZoom(int zoom) { B().forcedZoom = std::clamp(zoom, 0, MaxZoom); }

int ZoomOf(Window window) {
  MainWindow* w = FindWindow(window);
  return w != nullptr ? w->zoom : 0;
}

void SetFullScreen(Window window, bool on) {
  if (MainWindow* w = LiveWindow(window)) SetFullScreen(*w, on);
}

bool FullScreenOf(Window window) {
  MainWindow* w = FindWindow(window);
  return w != nullptr && w->fullScreen;
}

SDL_Point FrameOriginOf(Window window) {
  MainWindow* w = FindWindow(window);
  return w != nullptr ? SDL_Point{w->frameLeft, w->frameTop} : SDL_Point{0, 0};
}

int OutputScaleOf(Window window) {
  MainWindow* w = FindWindow(window);
  return w != nullptr ? w->outputScale : 0;
}

}  // namespace win::sdl

// ---- The window layer -------------------------------------------------------

namespace win {

using sdl::B;
using sdl::MainWindow;

bool RegisterClassExA(const WindowClass& windowClass) {
  if (B().classes.Find(windowClass.className) != nullptr || !sdl::EnsureVideo()) return false;
  sdl::ClassInfo info{windowClass, windowClass.menuName != nullptr ? windowClass.menuName : ""};
  info.windowClass.className = nullptr;  // the table's and the copy above are what count
  info.windowClass.menuName = nullptr;
  return B().classes.Add(windowClass.className, std::move(info)) != nullptr;
}

int GetSystemMetrics(int index) {
  if (!sdl::EnsureVideo()) return 0;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
  if (index == SM_CXSCREEN) return mode.w;
  if (index == SM_CYSCREEN) return mode.h;
  return 0;
}

Window CreateWindowExA(const char* className, const char* caption, WindowStyle style, int x, int y,
                       int width, int height) {
  sdl::Backend& b = B();
  const sdl::ClassInfo* info = b.classes.Find(className);
  if (info == nullptr || sdl::TheWindow() != nullptr || !sdl::EnsureVideo()) return nullptr;

  const MenuTemplate* menu =
      info->menuName.empty() ? nullptr : FindMenuResource(info->menuName.c_str());
  const int frame = frame::FrameOf(style);
  const int barHeight = menu != nullptr ? frame::MenuBarHeight : 0;
  const frame::Size client = frame::ClientSize(style, menu != nullptr, width, height);
  const int clientWidth = client.width;
  const int clientHeight = client.height;
  // The window manager frames the window; SDL's window is bar and client,
  // at least a pixel each way, as SDL wants it, kept within reach. High-
  // density aware: on a scaled output its drawable is larger, and the zoom
  // follows.
  const sdl::Spot at =
      sdl::ReachablePosition({x + frame, y + frame + frame::CaptionHeight},
                             std::max(1, clientWidth), std::max(1, barHeight + clientHeight));
#ifdef __EMSCRIPTEN__
  // The canvas holds the window's own pixels; the page scales it to fit
  // its viewport and device pixels (web/index.html).
  constexpr Uint32 highDensity = 0;
#else
  constexpr Uint32 highDensity = SDL_WINDOW_ALLOW_HIGHDPI;
#endif
  SDL_Window* native =
      SDL_CreateWindow(caption != nullptr ? caption : "", at.x, at.y, std::max(1, clientWidth),
                       std::max(1, barHeight + clientHeight),
                       SDL_WINDOW_HIDDEN | highDensity | sdl::PresentWindowFlags());
  if (native == nullptr) {
    std::fprintf(stderr, "qo: cannot create the window: %s\n", SDL_GetError());
    return nullptr;
  }
  auto window = std::make_unique<MainWindow>();
  MainWindow& w = *window;
  w.sdl = native;
  w.barHeight = barHeight;
  w.client.width = clientWidth;
  w.client.height = clientHeight;
  w.outputScale = sdl::OutputScale(native);
  w.zoomFromOutput = b.forcedZoom == 0 && sdl::RequestedZoom() == 0;
  // Zoomed before it is shown; it keeps the centre the caller gave it.
  w.zoom = sdl::ChooseZoom(w, clientWidth, barHeight + clientHeight, 2 * frame,
                           2 * frame + frame::CaptionHeight);
  const SDL_Point units = sdl::WindowUnits(w);
  if (units.x != clientWidth || units.y != barHeight + clientHeight) {
    const int outerWidth = units.x + 2 * frame;
    const int outerHeight = units.y + 2 * frame + frame::CaptionHeight;
    SDL_SetWindowSize(native, units.x, units.y);
    const sdl::Spot zoomedAt =
        sdl::ReachablePosition({x - (outerWidth - width) / 2 + frame,
                                y - (outerHeight - height) / 2 + frame + frame::CaptionHeight},
                               units.x, units.y);
    SDL_SetWindowPosition(native, zoomedAt.x, zoomedAt.y);
  }
  if (!sdl::StartPresenting(w)) {
    std::fprintf(stderr, "qo: cannot show the window on the %s display: %s\n",
                 SDL_GetCurrentVideoDriver(), SDL_GetError());
    SDL_DestroyWindow(native);
    return nullptr;
  }
  w.procedure = info->windowClass.procedure;
  w.alive = true;
  b.queue.AddWindow(w.Handle());  // hidden: painted once shown
  for (gfx::WindowObject* layer : {&w.client, &w.bar, &w.popup}) layer->owner = &w;
  w.client.role = gfx::WindowObject::Role::Client;
  w.bar.role = gfx::WindowObject::Role::Bar;
  w.popup.role = gfx::WindowObject::Role::Popup;
  // The background as the class brush erases it.
  w.client.Resize(clientWidth, clientHeight, sdl::PixelOfBrush(info->windowClass.background));
  // Presents then show only what the drawing changed.
  gfx::sw::EnableDamageTracking(&w.client, true);
  sdl::SetWindowIcon(native, info->windowClass.icon);
  sdl::SetWindowCursor(info->windowClass.cursor);
  if (info->windowClass.cursor != nullptr) w.classCursor = info->windowClass.cursor->cursor;
  if (menu != nullptr) {
    w.menu = std::make_unique<MenuObject>(*menu);
    if (b.painter == nullptr) b.painter = std::make_unique<sdl::MenuPainter>();
    sdl::MenuPainter& painter = *b.painter;
    w.menu->bar.Layout([&](const std::string& text) { return painter.TextWidth(text); },
                       painter.LineHeight(), clientWidth);
    w.bar.Resize(clientWidth, barHeight, 0);
    w.popup.Resize(1, 1, 0);
    sdl::PaintBar(w);
  }
  b.windows.push_back(std::move(window));
  return w.Handle();
}

Menu GetMenu(Window window) {
  MainWindow* w = sdl::LiveWindow(window);
  return w != nullptr ? w->menu.get() : nullptr;
}

void ShowWindow(Window window, int showState) {
  MainWindow* w = sdl::LiveWindow(window);
  if (w == nullptr) return;
  switch (showState) {
    case 0:  // hide
      SDL_HideWindow(w->sdl);
      break;
    case 2:  // minimized, in any of its forms
    case 6:
    case 7:
      SDL_ShowWindow(w->sdl);
      SDL_MinimizeWindow(w->sdl);
      break;
    case 1:  // shown restored
    case 9:
      if (sdl::Queue().Minimized(window)) SDL_RestoreWindow(w->sdl);
      SDL_ShowWindow(w->sdl);
      break;
    default:
      SDL_ShowWindow(w->sdl);
      break;
  }
  sdl::Queue().Show(window, showState);
  if (showState == 0) return;
  w->screenStale = true;
  sdl::ShowAll(*w);
}

void CheckMenuItem(Menu menu, unsigned commandId, bool checked) {
  if (menu == nullptr) return;
  for (const auto& w : B().windows) {
    if (w->menu.get() == menu && w->alive) {
      if (menu->bar.SetChecked(commandId, checked)) sdl::MenuChanged(*w);
      return;
    }
  }
}

bool GetMessageA(Msg* msg) {
  sdl::Backend& b = B();
#ifndef __EMSCRIPTEN__
  // SDL's events are in its queue already: the last wait took them (the
  // ticks it slept past may have been handed out since, in no time).
  static bool taken = false;
#endif
  for (;;) {
    // The ticks the wait slept past, each in its turn (see MaxLateMs).
    if (sdl::owedUntil >= 0) {
      if (const std::optional<Msg> owed = b.queue.NextOwed(sdl::owedUntil)) {
        *msg = *owed;
        return true;
      }
      sdl::owedUntil = -1;
    }
    SDL_Event event;
    if (b.videoUp) {
#ifdef __EMSCRIPTEN__
      // The page's handlers queue the events: taking them costs little.
      while (SDL_PollEvent(&event)) sdl::Handle(event);
#else
      // Pumping SDL asks the display server: not again right after a wait,
      // which has just pumped (a timed-out wait found nothing new).
      if (taken) {
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
          sdl::Handle(event);
        }
      } else {
        while (SDL_PollEvent(&event)) sdl::Handle(event);
      }
      taken = false;
#endif
    }
    // What the last message's handler drew, and what the events just taken
    // changed in the menu, reach the screen now in one update, before the
    // next message is handled or the wait begins.
    sdl::FlushAll();
    const std::int64_t now = sdl::Now();
    if (const std::optional<Msg> next = b.queue.Next(now)) {
      *msg = *next;
      return msg->message != WM_QUIT;
    }
    if (!b.videoUp) {  // nothing can ever arrive
      *msg = Msg{nullptr, WM_QUIT, 0, 0};
      return false;
    }
    const int limit = sdl::WaitLimit(now);
#ifdef __EMSCRIPTEN__
    sdl::web::WaitForEvent(limit);  // the events are taken at the top
#else
    const int got = limit < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, limit);
    if (got != 0) sdl::Handle(event);
    taken = true;
#endif
    sdl::owedUntil = sdl::Now();
  }
}

// SDL types the characters itself (SDL_TEXTINPUT, as WM_CHAR input); the
// keys it gives no text for get their control codes here.
void TranslateMessage(const Msg* msg) {
  if (msg != nullptr) sdl::Queue().Translate(*msg);
}

std::int32_t DispatchMessageA(const Msg* msg) {
  if (msg == nullptr) return 0;
  MainWindow* w = sdl::LiveWindow(msg->window);
  if (w == nullptr || w->procedure == nullptr) return 0;
  const int presents = B().presents;
  const std::int32_t result = w->procedure(msg->window, msg->message, msg->wParam, msg->lParam);
  // Slack (see MaxLateMs): a tick that drew nothing gives its timer slack.
  if (msg->message == WM_TIMER) {
    sdl::Queue().SetSlack(msg->window, static_cast<unsigned>(msg->wParam),
                          B().presents == presents);
  } else {
    sdl::Queue().ClearSlack();
  }
  return result;
}

std::int32_t DefWindowProcA(Window window, unsigned message, WParam, LParam) {
  MainWindow* w = sdl::LiveWindow(window);
  if (w == nullptr) return 0;
  switch (message) {
    case WM_CLOSE:
      sdl::Destroy(*w);
      return 0;
    case WM_PAINT:  // show the client area as it stands
      sdl::Queue().Validate(window);
      sdl::Show(*w, sdl::ClientRect(*w));
      return 0;
    default:
      return 0;
  }
}

void PostQuitMessage(int exitCode) { sdl::Queue().RequestQuit(exitCode); }

void ValidateRect(Window window) {
  if (sdl::LiveWindow(window) != nullptr) sdl::Queue().Validate(window);
}

std::int64_t TickCount() { return sdl::Now(); }

void SetTimer(Window window, unsigned id, unsigned periodMs) {
  if (sdl::LiveWindow(window) != nullptr) sdl::Queue().SetTimer(window, id, periodMs, sdl::Now());
}

void KillTimer(Window window, unsigned id) {
  if (sdl::LiveWindow(window) != nullptr) sdl::Queue().KillTimer(window, id);
}

}  // namespace win