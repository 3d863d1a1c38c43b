// The SDL backend's window-layer calls: classes, the window and its
// creation (zoom, frame), showing, the message loop, timers, destruction.
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "drawing/software/surface.h"
#include "shell/portable/frame.h"
#include "shell/sdl/placement.h"
#include "shell/sdl/sdl_window.h"
#include "shell/sdl/zoom.h"

namespace win::sdl {

// Never destroyed: handles may be used until the process ends.
Backend& B() {
  static Backend* backend = new Backend;
  return *backend;
}

bool EnsureVideo() {
  Backend& b = B();
  if (b.videoUp) return true;
  if (b.videoFailed) return false;
  // The window surface on the plain X11 framebuffer: with acceleration SDL
  // puts an OpenGL texture under it, slower and far larger.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Closing the window is the game's business (WM_CLOSE), not SDL's.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Only a real display will do: SDL's offscreen and dummy drivers (an
  // invisible window that runs until killed) only when SDL_VIDEODRIVER asks.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked == nullptr || *asked == '\0') {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool hasX11 = x11 != nullptr && *x11 != '\0';
    const bool hasWayland = wayland != nullptr && *wayland != '\0';
    if (!hasX11 && !hasWayland) {
      std::fprintf(stderr,
                   "qo: no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY "
                   "is set\n");
      b.videoFailed = true;
      return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, hasX11 && hasWayland ? "x11,wayland"
                                      : hasX11             ? "x11"
                                                           : "wayland");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr,
                   "qo: cannot open the display %s%s%s%s%s: nothing answers there or it "
                   "refuses the connection\n",
                   hasX11 ? "DISPLAY=" : "", hasX11 ? x11 : "", hasX11 && hasWayland ? ", " : "",
                   hasWayland ? "WAYLAND_DISPLAY=" : "", hasWayland ? wayland : "");
      b.videoFailed = true;
      return false;
    }
  } else if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "qo: cannot open a window with SDL_VIDEODRIVER=%s: %s\n", asked,
                 SDL_GetError());
    b.videoFailed = true;
    return false;
  }
  std::atexit(SDL_Quit);
  b.videoUp = true;
  return true;
}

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
  if (w.sdl != nullptr) SDL_DestroyWindow(w.sdl);
  w.sdl = nullptr;
}

// The zoom of the new window `native`, whose content is `width` x `height`
// at zoom 1, with a frame of `frameWidth` x `frameHeight` around it.
int ChooseZoom(SDL_Window* native, int width, int height, int frameWidth, int frameHeight) {
  Backend& b = B();
  if (b.forcedZoom > 0) return b.forcedZoom;
  int zoom = RequestedZoom();
  if (zoom == 0) {
    // The X resources through SDL's own connection to the display.
    void* display = nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(native, &info) && info.subsystem == SDL_SYSWM_X11) {
      display = info.info.x11.display;
    }
    zoom = DesktopZoom(std::getenv("GDK_SCALE"), [display] { return XResourceString(display); });
  }
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  return FitZoom(zoom, width, height, frameWidth, frameHeight, usable.w, usable.h);
}

// Milliseconds until the next timer deadline, -1 with no timer.
int WaitLimit(std::int64_t now) {
  const std::optional<std::int64_t> next = Queue().NextDeadline();
  if (!next) return -1;
  return *next <= now ? 0 : static_cast<int>(std::min<std::int64_t>(*next - now, 1 << 30));
}

}  // namespace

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

bool OpenDisplay() { return EnsureVideo(); }

void ForceZoom(int zoom) { B().forcedZoom = std::clamp(zoom, 0, MaxZoom); }

int ZoomOf(Window window) {
  MainWindow* w = FindWindow(window);
  return w != nullptr ? w->zoom : 0;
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
  // at least a pixel each way, as SDL wants it, kept within reach.
  const sdl::Spot at =
      sdl::ReachablePosition({x + frame, y + frame + frame::CaptionHeight},
                             std::max(1, clientWidth), std::max(1, barHeight + clientHeight));
  SDL_Window* native =
      SDL_CreateWindow(caption != nullptr ? caption : "", at.x, at.y, std::max(1, clientWidth),
                       std::max(1, barHeight + clientHeight), SDL_WINDOW_HIDDEN);
  if (native == nullptr) {
    std::fprintf(stderr, "qo: cannot create the window: %s\n", SDL_GetError());
    return nullptr;
  }
  // Zoomed before it is shown; it keeps the centre the caller gave it.
  const int zoom = sdl::ChooseZoom(native, clientWidth, barHeight + clientHeight, 2 * frame,
                                   2 * frame + frame::CaptionHeight);
  if (zoom > 1) {
    const int zoomedWidth = clientWidth * zoom + 2 * frame;
    const int zoomedHeight = (barHeight + clientHeight) * zoom + 2 * frame + frame::CaptionHeight;
    SDL_SetWindowSize(native, clientWidth * zoom, (barHeight + clientHeight) * zoom);
    const sdl::Spot zoomedAt =
        sdl::ReachablePosition({x - (zoomedWidth - width) / 2 + frame,
                                y - (zoomedHeight - height) / 2 + frame + frame::CaptionHeight},
                               clientWidth * zoom, (barHeight + clientHeight) * zoom);
    SDL_SetWindowPosition(native, zoomedAt.x, zoomedAt.y);
  }

  auto window = std::make_unique<MainWindow>();
  MainWindow& w = *window;
  w.sdl = native;
  w.procedure = info->windowClass.procedure;
  w.barHeight = barHeight;
  w.zoom = zoom;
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
  for (;;) {
    SDL_Event event;
    if (b.videoUp) {
      while (SDL_PollEvent(&event)) sdl::Handle(event);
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
    const int got = limit < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, limit);
    if (got != 0) sdl::Handle(event);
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
  return w->procedure(msg->window, msg->message, msg->wParam, msg->lParam);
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

void SetTimer(Window window, unsigned id, unsigned periodMs) {
  if (sdl::LiveWindow(window) != nullptr) sdl::Queue().SetTimer(window, id, periodMs, sdl::Now());
}

void KillTimer(Window window, unsigned id) {
  if (sdl::LiveWindow(window) != nullptr) sdl::Queue().KillTimer(window, id);
}

}  // namespace win