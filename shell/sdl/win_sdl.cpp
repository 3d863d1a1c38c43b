// The SDL2 backend of the window layer and the software canvas's window
// surfaces. See sdl_backend.h for the queue model.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drawing/software/surface.h"
#include "resources/resources.h"
#include "shell/sdl/input_map.h"
#include "shell/sdl/sdl_backend.h"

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

struct Timer {
  unsigned id = 0;
  unsigned period = 0;
  Uint64 deadline = 0;
};

struct MainWindow {
  gfx::WindowObject client;
  gfx::WindowObject bar;
  gfx::WindowObject popup;
  SDL_Window* sdl = nullptr;
  WindowProcedureFn procedure = nullptr;
  std::unique_ptr<MenuObject> menu;
  int barHeight = 0;
  bool alive = false;
  bool shown = false;
  bool minimized = false;
  bool paintPending = false;
  // The screen's client part may differ from the client pixels beyond what
  // the drawing layer reports as damage: show all of it at the next present.
  bool screenStale = true;
  std::vector<Timer> timers;
  MenuLook lastLook;  // what the bar and pop-up on the screen show
  Rect shownPopup;

  Window Handle() { return &client; }
};

namespace {

struct ClassInfo {
  std::string name;
  WindowClass windowClass;
  std::string menuName;
};

struct Backend {
  bool videoUp = false;
  bool videoFailed = false;
  std::vector<ClassInfo> classes;
  std::vector<std::unique_ptr<MainWindow>> windows;  // kept: stale handles stay harmless
  std::deque<Msg> posted;
  std::deque<Msg> input;
  bool quitPending = false;
  int quitCode = 0;
  std::unique_ptr<MenuPainter> painter;
  std::map<const res::Resource*, std::unique_ptr<IconObject>> icons;
  std::map<const res::Resource*, std::unique_ptr<CursorObject>> cursors;
  bool altArmed = false;       // Alt is down with no other key since
  bool menuOwnsMouse = false;  // the held left button was pressed on the menu
  int presents = 0;
};

// Never destroyed: handles may be used until the process ends.
Backend& B() {
  static Backend* backend = new Backend;
  return *backend;
}

bool SameName(const std::string& a, const char* b) {
  if (b == nullptr) return false;
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return i == a.size() && b[i] == '\0';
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
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "qo: cannot open a window: %s\n", SDL_GetError());
    b.videoFailed = true;
    return false;
  }
  std::atexit(SDL_Quit);
  b.videoUp = true;
  return true;
}

Uint64 Now() { return SDL_GetTicks64(); }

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

// Puts the part `area` (window coordinates) of bar, client and pop-up on the
// screen.
void Show(MainWindow& w, const Rect& area) {
  if (!w.alive || !w.shown || w.minimized) return;
  SDL_Surface* screen = SDL_GetWindowSurface(w.sdl);
  if (screen == nullptr) return;
  const Rect whole{0, 0, screen->w, screen->h};
  Rect todo;
  if (!IntersectRect(&todo, &area, &whole)) return;
  auto blit = [&](gfx::WindowObject& layer, int left, int top) {
    const Rect placed{left, top, left + layer.width, top + layer.height};
    Rect part;
    if (layer.view == nullptr || !IntersectRect(&part, &todo, &placed)) return;
    SDL_Rect from{part.left - left, part.top - top, part.right - part.left, part.bottom - part.top};
    SDL_Rect to{part.left, part.top, from.w, from.h};
    SDL_BlitSurface(layer.view, &from, screen, &to);
  };
  if (w.barHeight > 0) blit(w.bar, 0, 0);
  blit(w.client, 0, w.barHeight);
  if (w.menu != nullptr && w.menu->bar.PopupShown()) {
    const Rect r = w.menu->bar.PopupRect();
    blit(w.popup, r.left, r.top);
  }
  const SDL_Rect rect{todo.left, todo.top, todo.right - todo.left, todo.bottom - todo.top};
  SDL_UpdateWindowSurfaceRects(w.sdl, &rect, 1);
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

// Draws what changed in the menu. A pop-up that goes away leaves the client
// area under it to be painted again by the window.
void MenuChanged(MainWindow& w) {
  if (w.menu == nullptr) return;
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
    w.paintPending = true;
    w.screenStale = true;
  }
}

void Post(std::deque<Msg>* queue, MainWindow& w, unsigned message, WParam wParam, LParam lParam) {
  queue->push_back(Msg{w.Handle(), message, wParam, lParam});
}

void AfterMenuEvent(MainWindow& w, const MenuEvent& event) {
  MenuChanged(w);
  if (event.command != 0) Post(&B().posted, w, WM_COMMAND, event.command, 0);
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
  if (e.button == SDL_BUTTON_LEFT && bar != nullptr) {
    if (down && (bar->Active() || e.y < w.barHeight)) {
      const MenuEvent event = bar->MouseDown(e.x, e.y);
      b.menuOwnsMouse = event.consumed;
      AfterMenuEvent(w, event);
      if (event.consumed) return;
    }
    if (!down && (b.menuOwnsMouse || bar->Active())) {
      b.menuOwnsMouse = false;
      AfterMenuEvent(w, bar->MouseUp(e.x, e.y));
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
  if (e.y < w.barHeight) return;
  unsigned message = 0;
  if (e.button == SDL_BUTTON_LEFT) message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
  if (e.button == SDL_BUTTON_RIGHT && down) message = WM_RBUTTONDOWN;
  if (message == 0) return;
  Post(&b.input, w, message, MouseKeys(SDL_GetMouseState(nullptr, nullptr)),
       PointLParam(e.x, e.y - w.barHeight));
}

void OnMouseMotion(MainWindow& w, const SDL_MouseMotionEvent& e) {
  Backend& b = B();
  if (w.menu != nullptr && w.menu->bar.Active()) {
    AfterMenuEvent(w, w.menu->bar.MouseMove(e.x, e.y));
    return;
  }
  if (e.y < w.barHeight) return;
  const LParam where = PointLParam(e.x, e.y - w.barHeight);
  // Moves coalesce: only where the pointer is now matters.
  if (!b.input.empty() && b.input.back().message == WM_MOUSEMOVE) {
    b.input.back().lParam = where;
    return;
  }
  Post(&b.input, w, WM_MOUSEMOVE, MouseKeys(e.state), where);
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
  if (alt && key == SDLK_F4) {  // the system menu's close shortcut
    if (e.repeat == 0) Post(&b.input, w, WM_CLOSE, 0, 0);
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
  Post(&b.input, w, WM_KEYDOWN, vk, KeyData(e, false));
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
  if (vk != 0) Post(&b.input, w, WM_KEYUP, vk, KeyData(e, true));
}

void OnText(MainWindow& w, const char* text) {
  if (w.menu != nullptr && w.menu->bar.Active()) return;
  for (const char c : WesternBytesOf(text)) {
    Post(&B().input, w, WM_CHAR, static_cast<unsigned char>(c), 1);
  }
}

void OnWindowEvent(MainWindow& w, const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_SHOWN:
      w.shown = true;
      w.paintPending = true;
      w.screenStale = true;
      ShowAll(w);
      break;
    case SDL_WINDOWEVENT_HIDDEN:
      w.shown = false;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      w.paintPending = true;
      w.screenStale = true;
      ShowAll(w);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      w.minimized = true;
      if (w.menu != nullptr) {
        w.menu->bar.Close();
        MenuChanged(w);
      }
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:  // not offered; undo it if a manager did it
      SDL_RestoreWindow(w.sdl);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      w.minimized = false;
      w.paintPending = true;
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
      Post(&B().input, w, WM_CLOSE, 0, 0);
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
      Post(&B().input, *w, WM_CLOSE, 0, 0);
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
  w.timers.clear();
  w.paintPending = false;
  Backend& b = B();
  for (std::deque<Msg>* queue : {&b.posted, &b.input}) {
    queue->erase(std::remove_if(queue->begin(), queue->end(),
                                [&](const Msg& m) { return m.window == w.Handle(); }),
                 queue->end());
  }
  if (w.sdl != nullptr) SDL_DestroyWindow(w.sdl);
  w.sdl = nullptr;
}

Timer* DueTimer(Uint64 now) {
  MainWindow* w = TheWindow();
  if (w == nullptr) return nullptr;
  Timer* due = nullptr;
  for (Timer& t : w->timers) {
    if (t.deadline <= now && (due == nullptr || t.deadline < due->deadline)) due = &t;
  }
  return due;
}

// Milliseconds until the next timer deadline, -1 with no timer.
int WaitLimit(Uint64 now) {
  MainWindow* w = TheWindow();
  if (w == nullptr || w->timers.empty()) return -1;
  Uint64 next = w->timers.front().deadline;
  for (const Timer& t : w->timers) next = std::min(next, t.deadline);
  return next <= now ? 0 : static_cast<int>(std::min<Uint64>(next - now, 1u << 30));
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
  if (windowClass.procedure == nullptr || windowClass.className == nullptr) return false;
  for (const sdl::ClassInfo& c : B().classes) {
    if (sdl::SameName(c.name, windowClass.className)) return false;
  }
  if (!sdl::EnsureVideo()) return false;
  sdl::ClassInfo info{windowClass.className, windowClass,
                      windowClass.menuName != nullptr ? windowClass.menuName : ""};
  info.windowClass.className = nullptr;  // the copies above are what count
  info.windowClass.menuName = nullptr;
  B().classes.push_back(std::move(info));
  return true;
}

int GetSystemMetrics(int index) {
  if (!sdl::EnsureVideo()) return 0;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
  if (index == SM_CXSCREEN) return mode.w;
  if (index == SM_CYSCREEN) return mode.h;
  return 0;
}

void AdjustWindowRect(Rect* rect, WindowStyle style, bool withMenu) {
  const int frame = style == WindowStyle::Sizing ? sdl::SizingFrame : sdl::FixedFrame;
  rect->left -= frame;
  rect->right += frame;
  rect->top -= frame + sdl::CaptionHeight + (withMenu ? sdl::MenuBarHeight : 0);
  rect->bottom += frame;
}

Window CreateWindowExA(const char* className, const char* caption, WindowStyle style, int x, int y,
                       int width, int height) {
  sdl::Backend& b = B();
  const sdl::ClassInfo* info = nullptr;
  for (const sdl::ClassInfo& c : b.classes) {
    if (sdl::SameName(c.name, className)) info = &c;
  }
  if (info == nullptr || sdl::TheWindow() != nullptr || !sdl::EnsureVideo()) return nullptr;

  const MenuTemplate* menu =
      info->menuName.empty() ? nullptr : FindMenuResource(info->menuName.c_str());
  const int frame = style == WindowStyle::Sizing ? sdl::SizingFrame : sdl::FixedFrame;
  const int barHeight = menu != nullptr ? sdl::MenuBarHeight : 0;
  const int clientWidth = std::max(1, width - 2 * frame);
  const int clientHeight = std::max(1, height - 2 * frame - sdl::CaptionHeight - barHeight);
  // The window manager frames the window; SDL's window is bar and client.
  SDL_Window* native =
      SDL_CreateWindow(caption != nullptr ? caption : "", x + frame, y + frame + sdl::CaptionHeight,
                       clientWidth, barHeight + clientHeight, SDL_WINDOW_HIDDEN);
  if (native == nullptr) {
    std::fprintf(stderr, "qo: cannot create the window: %s\n", SDL_GetError());
    return nullptr;
  }

  auto window = std::make_unique<MainWindow>();
  MainWindow& w = *window;
  w.sdl = native;
  w.procedure = info->windowClass.procedure;
  w.barHeight = barHeight;
  w.alive = true;
  w.paintPending = true;  // a new window is painted once shown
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
      w->shown = false;
      return;
    case 2:  // minimized, in any of its forms
    case 6:
    case 7:
      SDL_ShowWindow(w->sdl);
      SDL_MinimizeWindow(w->sdl);
      w->minimized = true;
      break;
    case 9:  // restore
      SDL_RestoreWindow(w->sdl);
      SDL_ShowWindow(w->sdl);
      break;
    default:
      SDL_ShowWindow(w->sdl);
      break;
  }
  w->shown = true;
  w->paintPending = true;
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
    if (!b.posted.empty()) {
      *msg = b.posted.front();
      b.posted.pop_front();
      return true;
    }
    if (b.quitPending) {
      b.quitPending = false;
      *msg = Msg{nullptr, WM_QUIT, static_cast<WParam>(b.quitCode), 0};
      return false;
    }
    if (!b.input.empty()) {
      *msg = b.input.front();
      b.input.pop_front();
      return true;
    }
    MainWindow* w = sdl::TheWindow();
    if (w != nullptr && w->paintPending && w->shown && !w->minimized) {
      *msg = Msg{w->Handle(), WM_PAINT, 0, 0};
      return true;
    }
    const Uint64 now = sdl::Now();
    if (sdl::Timer* t = sdl::DueTimer(now)) {
      *msg = Msg{w->Handle(), WM_TIMER, t->id, 0};
      // Keep the cadence; a timer that fell a period behind starts afresh.
      t->deadline += t->period;
      if (t->deadline <= now) t->deadline = now + t->period;
      return true;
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

void TranslateMessage(const Msg* msg) {
  if (msg == nullptr || msg->message != WM_KEYDOWN) return;
  // SDL gives no text for these keys; the platform gives their control codes.
  const WParam key = msg->wParam;
  if (key == VK_RETURN || key == VK_BACK || key == VK_ESCAPE) {
    B().posted.push_back(Msg{msg->window, WM_CHAR, key, msg->lParam});
  }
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
      w->paintPending = false;
      sdl::Show(*w, sdl::ClientRect(*w));
      return 0;
    case WM_ERASEBKGND:
      return 1;
    default:
      return 0;
  }
}

void PostQuitMessage(int exitCode) {
  B().quitPending = true;
  B().quitCode = exitCode;
}

void ValidateRect(Window window) {
  if (MainWindow* w = sdl::LiveWindow(window)) w->paintPending = false;
}

void SetTimer(Window window, unsigned id, unsigned periodMs) {
  MainWindow* w = sdl::LiveWindow(window);
  if (w == nullptr) return;
  const unsigned period = std::max(periodMs, sdl::MinimumTimerPeriod);
  const Uint64 deadline = sdl::Now() + period;
  for (sdl::Timer& t : w->timers) {
    if (t.id == id) {
      t.period = period;
      t.deadline = deadline;
      return;
    }
  }
  w->timers.push_back(sdl::Timer{id, period, deadline});
}

void KillTimer(Window window, unsigned id) {
  MainWindow* w = sdl::LiveWindow(window);
  if (w == nullptr) return;
  std::erase_if(w->timers, [id](const sdl::Timer& t) { return t.id == id; });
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
      if (w.screenStale && w.shown && !w.minimized) {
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
