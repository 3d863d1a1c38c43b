// The SDL2 backend of the window layer and the software canvas's window
// surfaces. See sdl_backend.h for the queue model.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <SDL_syswm.h>

#include "drawing/software/surface.h"
#include "resources/resources.h"
#include "shell/portable/class_table.h"
#include "shell/portable/frame.h"
#include "shell/portable/message_queue.h"
#include "shell/sdl/input_map.h"
#include "shell/sdl/sdl_backend.h"
#include "shell/sdl/zoom.h"

namespace win::sdl {
struct MainWindow;
}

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
  // Composed on the window surface but not yet pushed to the screen (window
  // coordinates at zoom 1); pushed once per message.
  Rect unflushed;
  SDL_Cursor* classCursor = nullptr;
  bool pointerKnown = false;
  int pointerX = 0;  // last pointer position, window coordinates at zoom 1
  int pointerY = 0;
  bool arrowShown = false;  // the system arrow (over the menu) instead of the class cursor

  Window Handle() { return &client; }
};

namespace {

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
  bool altArmed = false;       // Alt is down with no other key since
  bool altKey = false;         // the last key went down with Alt held
  bool menuOwnsMouse = false;  // the held left button was pressed on the menu
  int presents = 0;
  int screenUpdates = 0;
  int forcedZoom = 0;
  SDL_Cursor* arrow = nullptr;
  bool arrowTried = false;
  ScreenObserver observer;
};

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

std::int64_t Now() { return static_cast<std::int64_t>(SDL_GetTicks64()); }

portable::MessageQueue& Queue() { return B().queue; }

// Shown, not minimized: what is drawn can reach the screen.
bool OnScreen(MainWindow& w) {
  return w.alive && Queue().Shown(w.Handle()) && !Queue().Minimized(w.Handle());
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

// The one window that is alive, if any: SDL's events go to it.
MainWindow* TheWindow() {
  for (const auto& w : B().windows) {
    if (w->alive) return w.get();
  }
  return nullptr;
}

Rect ClientRect(const MainWindow& w) {
  return Rect{0, w.barHeight, w.client.width, w.barHeight + w.client.height};
}

Rect Union(const Rect& a, const Rect& b) {
  if (a.right <= a.left || a.bottom <= a.top) return b;
  if (b.right <= b.left || b.bottom <= b.top) return a;
  return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

int FloorDiv(int value, int by) { return value >= 0 ? value / by : -((-value + by - 1) / by); }

// Each of `count` pixels `Zoom` times in a row. Zooms 2 to 4 take four
// pixels at a time with SSE2 shuffles, where there is SSE2.
template <int Zoom>
void Widen(const std::uint32_t* source, std::uint32_t* out, int count) {
  int x = 0;
#if defined(__SSE2__)
  for (; x + 4 <= count; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
    auto* to = reinterpret_cast<__m128i*>(out + x * Zoom);
    if constexpr (Zoom == 2) {
      _mm_storeu_si128(to, _mm_unpacklo_epi32(v, v));
      _mm_storeu_si128(to + 1, _mm_unpackhi_epi32(v, v));
    } else if constexpr (Zoom == 3) {
      _mm_storeu_si128(to, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 0, 0)));
      _mm_storeu_si128(to + 1, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 1, 1)));
      _mm_storeu_si128(to + 2, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 2)));
    } else {
      static_assert(Zoom == 4);
      _mm_storeu_si128(to, _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 0, 0, 0)));
      _mm_storeu_si128(to + 1, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 1, 1, 1)));
      _mm_storeu_si128(to + 2, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 2, 2)));
      _mm_storeu_si128(to + 3, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3)));
    }
  }
#endif
  for (; x < count; ++x) {
    for (int k = 0; k < Zoom; ++k) out[x * Zoom + k] = source[x];
  }
}

// Copies `from` (layer coordinates) of `layer` onto the screen surface with
// its top-left at window position (left, top), each pixel a zoom x zoom block.
void ComposeLayer(SDL_Surface* screen, gfx::WindowObject& layer, const SDL_Rect& from, int left,
                  int top, int zoom) {
  if (screen->format->format != SDL_PIXELFORMAT_RGB888 || SDL_MUSTLOCK(screen)) {
    SDL_Rect to{left * zoom, top * zoom, from.w * zoom, from.h * zoom};
    SDL_Rect part = from;
    if (zoom == 1) {
      SDL_BlitSurface(layer.view, &part, screen, &to);
    } else {
      SDL_BlitScaled(layer.view, &part, screen, &to);
    }
    return;
  }
  auto* base = static_cast<Uint8*>(screen->pixels);
  const auto pitch = static_cast<std::ptrdiff_t>(screen->pitch);
  const std::size_t rowBytes =
      static_cast<std::size_t>(from.w) * 4 * static_cast<std::size_t>(zoom);
  static std::vector<std::uint32_t> row;
  row.resize(std::max(row.size(), rowBytes / 4));
  for (int y = 0; y < from.h; ++y) {
    const std::uint32_t* source =
        layer.pixels.data() + static_cast<std::ptrdiff_t>(from.y + y) * layer.width + from.x;
    Uint8* first = base + static_cast<std::ptrdiff_t>((top + y) * zoom) * pitch +
                   static_cast<std::ptrdiff_t>(left) * zoom * 4;
    if (zoom == 1) {
      std::memcpy(first, source, rowBytes);
      continue;
    }
    // Widened in a buffer that stays in the cache, then copied to each of the
    // zoom rows: the screen's memory sees only block copies.
    std::uint32_t* out = row.data();
    switch (zoom) {
      case 2:
        Widen<2>(source, out, from.w);
        break;
      case 3:
        Widen<3>(source, out, from.w);
        break;
      case 4:
        Widen<4>(source, out, from.w);
        break;
      default:
        for (int x = 0; x < from.w; ++x) {
          for (int k = 0; k < zoom; ++k) *out++ = source[x];
        }
        break;
    }
    for (int k = 0; k < zoom; ++k) std::memcpy(first + k * pitch, row.data(), rowBytes);
  }
}

// The part `area` (window coordinates at zoom 1) of bar, client and pop-up
// is to be shown: Flush composes it and puts it on the screen.
void Show(MainWindow& w, const Rect& area) {
  if (!OnScreen(w)) return;
  w.unflushed = Union(w.unflushed, area);
}

// Composes `area` of the layers, zoomed, on the screen surface; false when
// nothing of it lies on the screen.
bool Compose(MainWindow& w, SDL_Surface* screen, const Rect& area, Rect* composed) {
  const Rect whole{0, 0, screen->w / w.zoom, screen->h / w.zoom};
  Rect todo;
  if (!IntersectRect(&todo, &area, &whole)) return false;
  auto blit = [&](gfx::WindowObject& layer, int left, int top) {
    const Rect placed{left, top, left + layer.width, top + layer.height};
    Rect part;
    if (layer.view == nullptr || !IntersectRect(&part, &todo, &placed)) return;
    const SDL_Rect from{part.left - left, part.top - top, part.right - part.left,
                        part.bottom - part.top};
    ComposeLayer(screen, layer, from, part.left, part.top, w.zoom);
  };
  if (w.barHeight > 0) blit(w.bar, 0, 0);
  blit(w.client, 0, w.barHeight);
  if (w.menu != nullptr && w.menu->bar.PopupShown()) {
    const Rect r = w.menu->bar.PopupRect();
    blit(w.popup, r.left, r.top);
  }
  *composed = todo;
  return true;
}

// Composes what changed since the last time and pushes it to the screen, in
// one update, as a compositing desktop shows a window.
void Flush(MainWindow& w) {
  const Rect area = w.unflushed;
  w.unflushed = Rect{};
  if (area.right <= area.left || area.bottom <= area.top) return;
  if (!OnScreen(w)) return;
  SDL_Surface* screen = SDL_GetWindowSurface(w.sdl);
  Rect todo;
  if (screen == nullptr || !Compose(w, screen, area, &todo)) return;
  const SDL_Rect rect{todo.left * w.zoom, todo.top * w.zoom, (todo.right - todo.left) * w.zoom,
                      (todo.bottom - todo.top) * w.zoom};
  SDL_UpdateWindowSurfaceRects(w.sdl, &rect, 1);
  Backend& b = B();
  ++b.screenUpdates;
  if (b.observer) b.observer(*screen, rect);
}

void FlushAll() {
  for (const auto& w : B().windows) {
    if (w->alive) Flush(*w);
  }
}

void ShowAll(MainWindow& w) { Show(w, Rect{0, 0, w.client.width, w.barHeight + w.client.height}); }

void PaintBar(MainWindow& w) {
  if (w.menu == nullptr || B().painter == nullptr) return;
  gfx::Dc dc = gfx::GetDC(&w.bar);
  B().painter->PaintBar(dc, w.menu->bar, w.bar.width);
  gfx::ReleaseDC(&w.bar, dc);
}

void PaintPopup(MainWindow& w) {
  const Rect r = w.menu->bar.PopupRect();
  w.popup.Resize(r.right - r.left, r.bottom - r.top, 0);
  gfx::Dc dc = gfx::GetDC(&w.popup);
  B().painter->PaintPopup(dc, w.menu->bar);
  gfx::ReleaseDC(&w.popup, dc);
}

// The system arrow over the menu bar and a shown pop-up, the class cursor
// over the client area.
void UpdateCursor(MainWindow& w) {
  if (!w.pointerKnown) return;
  const Rect popup = w.menu != nullptr ? w.menu->bar.PopupRect() : Rect{};
  const bool overMenu =
      w.pointerY < w.barHeight || (w.pointerX >= popup.left && w.pointerX < popup.right &&
                                   w.pointerY >= popup.top && w.pointerY < popup.bottom);
  if (overMenu == w.arrowShown) return;
  w.arrowShown = overMenu;
  Backend& b = B();
  if (overMenu && !b.arrowTried) {
    b.arrowTried = true;
    b.arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);  // null on dummy drivers
  }
  SDL_Cursor* cursor = overMenu ? b.arrow : w.classCursor;
  if (cursor == nullptr) cursor = SDL_GetDefaultCursor();
  if (cursor != nullptr) SDL_SetCursor(cursor);
}

void PointerAt(MainWindow& w, int x, int y) {
  w.pointerKnown = true;
  w.pointerX = x;
  w.pointerY = y;
  UpdateCursor(w);
}

// Draws what changed in the menu. A pop-up that goes away leaves the client
// area under it to be painted again by the window.
void MenuChanged(MainWindow& w) {
  if (w.menu == nullptr) return;
  UpdateCursor(w);
  const MenuBar& bar = w.menu->bar;
  const MenuLook look = bar.Look();
  const Rect popup = bar.PopupRect();
  if (look == w.lastLook) return;
  const bool hadPopup = w.shownPopup.right > w.shownPopup.left;
  const bool samePlace = popup.left == w.shownPopup.left && popup.top == w.shownPopup.top &&
                         popup.right == w.shownPopup.right && popup.bottom == w.shownPopup.bottom;
  w.lastLook = look;
  w.shownPopup = popup;
  PaintBar(w);
  if (bar.PopupShown()) PaintPopup(w);
  if (hadPopup && !samePlace) {
    Queue().Invalidate(w.Handle());
    w.screenStale = true;
  }
}

void Post(MainWindow& w, unsigned message, WParam wParam, LParam lParam) {
  Queue().Post(Msg{w.Handle(), message, wParam, lParam});
}

void Input(MainWindow& w, unsigned message, WParam wParam, LParam lParam) {
  Queue().Input(Msg{w.Handle(), message, wParam, lParam});
}

void AfterMenuEvent(MainWindow& w, const MenuEvent& event) {
  MenuChanged(w);
  if (event.command != 0) Post(w, WM_COMMAND, event.command, 0);
}

LParam PointLParam(int x, int y) {
  return static_cast<LParam>((static_cast<std::uint32_t>(x) & 0xFFFF) |
                             (static_cast<std::uint32_t>(y) & 0xFFFF) << 16);
}

WParam MouseKeys(Uint32 buttons) {
  WParam keys = 0;
  if (buttons & SDL_BUTTON_LMASK) keys |= 0x0001;
  if (buttons & SDL_BUTTON_RMASK) keys |= 0x0002;
  const SDL_Keymod mod = SDL_GetModState();
  if (mod & KMOD_SHIFT) keys |= 0x0004;
  if (mod & KMOD_CTRL) keys |= 0x0008;
  if (buttons & SDL_BUTTON_MMASK) keys |= 0x0010;
  return keys;
}

void OnMouseButton(MainWindow& w, const SDL_MouseButtonEvent& e) {
  Backend& b = B();
  MenuBar* bar = w.menu != nullptr ? &w.menu->bar : nullptr;
  const bool down = e.type == SDL_MOUSEBUTTONDOWN;
  // The screen's blocks back to the window's own pixels.
  const int x = FloorDiv(e.x, w.zoom);
  const int y = FloorDiv(e.y, w.zoom);
  PointerAt(w, x, y);
  if (e.button == SDL_BUTTON_LEFT && bar != nullptr) {
    if (down && (bar->Active() || y < w.barHeight)) {
      const MenuEvent event = bar->MouseDown(x, y);
      b.menuOwnsMouse = event.consumed;
      AfterMenuEvent(w, event);
      if (event.consumed) return;
    }
    if (!down && (b.menuOwnsMouse || bar->Active())) {
      b.menuOwnsMouse = false;
      AfterMenuEvent(w, bar->MouseUp(x, y));
      return;
    }
  }
  if (bar != nullptr && bar->Active()) {  // another button: leave the menu
    if (down) {
      bar->Close();
      MenuChanged(w);
    }
    return;
  }
  if (y < w.barHeight) return;
  unsigned message = 0;
  if (e.button == SDL_BUTTON_LEFT) message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
  if (e.button == SDL_BUTTON_RIGHT && down) message = WM_RBUTTONDOWN;
  if (message == 0) return;
  Input(w, message, MouseKeys(SDL_GetMouseState(nullptr, nullptr)),
        PointLParam(x, y - w.barHeight));
}

void OnMouseMotion(MainWindow& w, const SDL_MouseMotionEvent& e) {
  const int x = FloorDiv(e.x, w.zoom);
  const int y = FloorDiv(e.y, w.zoom);
  PointerAt(w, x, y);
  if (w.menu != nullptr && w.menu->bar.Active()) {
    AfterMenuEvent(w, w.menu->bar.MouseMove(x, y));
    return;
  }
  if (y < w.barHeight) return;
  const LParam where = PointLParam(x, y - w.barHeight);
  // Moves coalesce: only where the pointer is now matters.
  if (Msg* last = Queue().LastInput(); last != nullptr && last->message == WM_MOUSEMOVE) {
    last->lParam = where;
    return;
  }
  Input(w, WM_MOUSEMOVE, MouseKeys(e.state), where);
}

MenuKey MenuKeyOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_LEFT:
      return MenuKey::Left;
    case SDLK_RIGHT:
      return MenuKey::Right;
    case SDLK_UP:
      return MenuKey::Up;
    case SDLK_DOWN:
      return MenuKey::Down;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return MenuKey::Enter;
    case SDLK_ESCAPE:
      return MenuKey::Escape;
    default:
      return MenuKey::Other;
  }
}

// Key data as the platform packs it: repeat count 1, the scan code in bits
// 16 to 23, bit 30 for a key already down, bit 31 for a release.
LParam KeyData(const SDL_KeyboardEvent& e, bool release) {
  std::uint32_t data = 1u | (static_cast<std::uint32_t>(e.keysym.scancode) & 0xFF) << 16;
  if (e.repeat != 0 || release) data |= 1u << 30;
  if (release) data |= 1u << 31;
  return static_cast<LParam>(data);
}

bool IsAlt(SDL_Keycode key) { return key == SDLK_LALT || key == SDLK_RALT; }

void OnKeyDown(MainWindow& w, const SDL_KeyboardEvent& e) {
  Backend& b = B();
  const SDL_Keycode key = e.keysym.sym;
  if (IsAlt(key)) {
    if (e.repeat == 0) b.altArmed = true;
    return;
  }
  b.altArmed = false;
  const bool alt = (e.keysym.mod & KMOD_ALT) != 0;
  // X11 gives Alt+letter its letter as text too; the platform types nothing.
  b.altKey = alt;
  if (alt && key == SDLK_F4) {  // the system menu's close shortcut
    if (e.repeat == 0) Input(w, WM_CLOSE, 0, 0);
    return;
  }
  if (w.menu != nullptr) {
    MenuBar& bar = w.menu->bar;
    if (key == SDLK_F10 && e.repeat == 0) {
      bar.Toggle();
      MenuChanged(w);
      return;
    }
    if (bar.Active()) {
      AfterMenuEvent(w, bar.Key(MenuKeyOf(key)));
      return;
    }
  }
  if (alt) return;  // Alt combinations belong to the system, not the window
  const unsigned vk = VirtualKeyOf(key);
  if (vk == 0) return;
  Input(w, WM_KEYDOWN, vk, KeyData(e, false));
}

void OnKeyUp(MainWindow& w, const SDL_KeyboardEvent& e) {
  Backend& b = B();
  const SDL_Keycode key = e.keysym.sym;
  if (IsAlt(key)) {
    // A lone Alt, pressed and released, enters or leaves the menu.
    if (b.altArmed && w.menu != nullptr) {
      w.menu->bar.Toggle();
      MenuChanged(w);
    }
    b.altArmed = false;
    return;
  }
  if (w.menu != nullptr && w.menu->bar.Active()) return;
  if ((e.keysym.mod & KMOD_ALT) != 0) return;
  const unsigned vk = VirtualKeyOf(key);
  if (vk != 0) Input(w, WM_KEYUP, vk, KeyData(e, true));
}

void OnText(MainWindow& w, const char* text) {
  if (w.menu != nullptr && w.menu->bar.Active()) return;
  if (B().altKey) return;
  for (const char c : WesternBytesOf(text)) {
    Input(w, WM_CHAR, static_cast<unsigned char>(c), 1);
  }
}

void OnWindowEvent(MainWindow& w, const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_SHOWN:
      Queue().SetShown(w.Handle(), true);
      Queue().Invalidate(w.Handle());
      w.screenStale = true;
      ShowAll(w);
      break;
    case SDL_WINDOWEVENT_HIDDEN:
      Queue().SetShown(w.Handle(), false);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      Queue().Invalidate(w.Handle());
      w.screenStale = true;
      ShowAll(w);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      Queue().SetMinimized(w.Handle(), true);
      if (w.menu != nullptr) {
        w.menu->bar.Close();
        MenuChanged(w);
      }
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:  // not offered; undo it if a manager did it
      SDL_RestoreWindow(w.sdl);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      Queue().SetMinimized(w.Handle(), false);
      Queue().Invalidate(w.Handle());
      w.screenStale = true;
      ShowAll(w);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      B().altArmed = false;
      B().menuOwnsMouse = false;
      if (w.menu != nullptr) {
        w.menu->bar.Close();
        MenuChanged(w);
      }
      break;
    case SDL_WINDOWEVENT_CLOSE:
      Input(w, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
}

void Handle(const SDL_Event& e) {
  MainWindow* w = TheWindow();
  if (w == nullptr) return;
  switch (e.type) {
    case SDL_QUIT:  // an interrupt or termination signal: close as the box does
      Input(*w, WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT:
      OnWindowEvent(*w, e.window);
      break;
    case SDL_KEYDOWN:
      OnKeyDown(*w, e.key);
      break;
    case SDL_KEYUP:
      OnKeyUp(*w, e.key);
      break;
    case SDL_TEXTINPUT:
      OnText(*w, e.text.text);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      OnMouseButton(*w, e.button);
      break;
    case SDL_MOUSEMOTION:
      OnMouseMotion(*w, e.motion);
      break;
    default:
      break;
  }
}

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

void SetWindowIcon(SDL_Window* window, Icon icon) {
  if (icon == nullptr) return;
  const res::Image* image = res::BestImage(*icon->resource, 32);
  if (image == nullptr) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(image->argb), image->width, image->height, 32, image->width * 4,
      SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

// A monochrome cursor: SDL takes a bit for black-or-white and a mask bit.
void SetWindowCursor(Cursor cursor) {
  if (cursor == nullptr) return;
  if (!cursor->tried) {
    cursor->tried = true;
    const res::Image* image = res::BestImage(*cursor->resource, 32);
    if (image != nullptr && image->width % 8 == 0) {
      const size_t bytes = static_cast<size_t>(image->width / 8 * image->height);
      std::vector<Uint8> data(bytes, 0);
      std::vector<Uint8> mask(bytes, 0);
      for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
          const std::uint32_t p = image->argb[y * image->width + x];
          const size_t at = static_cast<size_t>(y * (image->width / 8) + x / 8);
          const auto bit = static_cast<Uint8>(0x80 >> (x % 8));
          if ((p >> 24) == 0) continue;
          mask[at] |= bit;
          if ((p & 0xFFFFFF) == 0) data[at] |= bit;  // black
        }
      }
      // Null on drivers without cursors (dummy, offscreen): not needed there.
      cursor->cursor = SDL_CreateCursor(data.data(), mask.data(), image->width, image->height,
                                        image->hotX, image->hotY);
    }
  }
  if (cursor->cursor != nullptr) SDL_SetCursor(cursor->cursor);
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

bool ArrowCursorShown(Window window) {
  MainWindow* w = FindWindow(window);
  return w != nullptr && w->arrowShown;
}

void FlushScreen() { FlushAll(); }

void ComposeWholeWindow(Window window) {
  MainWindow* w = LiveWindow(window);
  if (w == nullptr || !sdl::OnScreen(*w)) return;
  SDL_Surface* screen = SDL_GetWindowSurface(w->sdl);
  Rect composed;
  if (screen != nullptr) {
    Compose(*w, screen, Rect{0, 0, w->client.width, w->barHeight + w->client.height}, &composed);
  }
}

int ScreenUpdateCount() { return B().screenUpdates; }

void ObserveScreenUpdates(ScreenObserver observer) { B().observer = std::move(observer); }

}  // namespace win::sdl

// ---- The window layer -------------------------------------------------------

namespace win {

using sdl::B;
using sdl::MainWindow;

Icon LoadIconA(const char* name) {
  const res::Resource* resource = res::FindIcon(name);
  if (resource == nullptr) return nullptr;
  auto& slot = B().icons[resource];
  if (slot == nullptr) slot = std::make_unique<IconObject>(IconObject{resource});
  return slot.get();
}

Cursor LoadCursorA(const char* name) {
  const res::Resource* resource = res::FindCursor(name);
  if (resource == nullptr) return nullptr;
  auto& slot = B().cursors[resource];
  if (slot == nullptr)
    slot = std::make_unique<CursorObject>(CursorObject{resource, nullptr, false});
  return slot.get();
}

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
  // at least a pixel each way, as SDL wants it.
  SDL_Window* native = SDL_CreateWindow(caption != nullptr ? caption : "", x + frame,
                                        y + frame + frame::CaptionHeight, std::max(1, clientWidth),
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
    SDL_SetWindowPosition(native, x - (zoomedWidth - width) / 2 + frame,
                          y - (zoomedHeight - height) / 2 + frame + frame::CaptionHeight);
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

// ---- The software canvas's window surfaces ----------------------------------

namespace gfx::sw {

Surface WindowSurface(Window window) {
  if (window == nullptr || window->pixels.empty()) return Surface{};
  return Surface{window->width, window->height, window->pixels.data()};
}

void WindowSurfaceReleased(Window window) {
  if (window == nullptr || window->owner == nullptr) return;
  win::sdl::MainWindow& w = *window->owner;
  switch (window->role) {
    case WindowObject::Role::Client: {
      const Rect damage = TakeWindowDamage(window);
      if (!w.alive) return;
      ++win::sdl::B().presents;
      if (w.screenStale && win::sdl::OnScreen(w)) {
        w.screenStale = false;
        win::sdl::Show(w, win::sdl::ClientRect(w));
      } else if (!damage.Empty()) {
        win::sdl::Show(w, win::Rect{damage.left, w.barHeight + damage.top, damage.right,
                                    w.barHeight + damage.bottom});
      }
      break;
    }
    case WindowObject::Role::Bar:
      win::sdl::Show(w, win::Rect{0, 0, w.bar.width, w.barHeight});
      break;
    case WindowObject::Role::Popup:
      if (w.menu != nullptr) win::sdl::Show(w, w.menu->bar.PopupRect());
      break;
  }
}

}  // namespace gfx::sw
