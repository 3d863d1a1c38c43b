// The SDL backend's event source: SDL's events as the window layer's input
// messages, or the menu's, in window coordinates at zoom 1.
#include <SDL_syswm.h>
#ifndef __EMSCRIPTEN__  // the browser has no window system's own events
#include <X11/extensions/XI2.h>
#endif

#include <optional>

#include "shell/sdl/alt_gesture.h"
#include "shell/sdl/input_map.h"
#include "shell/sdl/sdl_window.h"

namespace win::sdl {
namespace {

// Whether Alt's press and release make a lone tap (the menu's key).
AltGesture& Alt() {
  static AltGesture gesture;
  return gesture;
}

void Note(AltInput input, const SDL_Event& e) { Alt().Feed(input, e.common.timestamp); }

bool InsideWindow(const MainWindow& w, int x, int y) {
  return x >= 0 && y >= 0 && x < w.client.width && y < w.barHeight + w.client.height;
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
  const int x = ToWindowX(w, e.x);
  const int y = ToWindowY(w, e.y);
  // In full screen, the black around the window is nobody's.
  if (w.fullScreen && !InsideWindow(w, x, y)) return;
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
  const int x = ToWindowX(w, e.x);
  const int y = ToWindowY(w, e.y);
  if (w.fullScreen && !InsideWindow(w, x, y)) return;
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
    if (e.repeat == 0) Alt().Feed(AltInput::AltDown, e.timestamp);
    return;
  }
  Alt().Feed(AltInput::KeyDown, e.timestamp);
  const bool alt = (e.keysym.mod & KMOD_ALT) != 0;
  // X11 gives Alt+letter its letter as text too; the platform types nothing.
  b.altKey = alt;
  if (alt && key == SDLK_F4) {  // the system menu's close shortcut
    if (e.repeat == 0) Input(w, WM_CLOSE, 0, 0);
    return;
  }
#ifndef __EMSCRIPTEN__            // the page is the browser's to make full screen
  if (key == SDLK_F11 && !alt) {  // full screen and back, the window layer's key
    if (e.repeat == 0) SetFullScreen(w, !w.fullScreen);
    return;
  }
#endif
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
  const SDL_Keycode key = e.keysym.sym;
#ifndef __EMSCRIPTEN__
  if (key == SDLK_F11) return;
#endif
  if (IsAlt(key)) {
    // A lone Alt, pressed and released, enters or leaves the menu.
    if (Alt().Feed(AltInput::AltUp, e.timestamp) && w.menu != nullptr) {
      w.menu->bar.Toggle();
      MenuChanged(w);
    }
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
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:  // another output may have another scale
      ScreenResized(w);
      FollowWindowSize(w);
      [[fallthrough]];
    case SDL_WINDOWEVENT_EXPOSED:
      // In full screen the black around the frame is drawn again too: what
      // was over it (the manager's decorations on the way in) left its
      // pixels there.
      if (w.fullScreen) w.borderStale = true;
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

// What the window manager does with the pointer and keyboard that SDL turns
// into no event of its own: its grabs for Alt+drag and Alt+click show as
// crossings of mode Grab or Ungrab, and a click it takes whole only as an
// XInput2 raw button event (which SDL selects on the root window). Nothing
// for any other event of the window system.
std::optional<AltInput> AltInputOf(const SDL_SysWMmsg* msg) {
#ifdef __EMSCRIPTEN__
  static_cast<void>(msg);
  return std::nullopt;
#else
  if (msg == nullptr || msg->subsystem != SDL_SYSWM_X11) return std::nullopt;
  const XEvent& x = msg->msg.x11.event;
  const auto grab = [](int mode) { return mode == NotifyGrab || mode == NotifyUngrab; };
  switch (x.type) {
    case KeyPress:
      return AltInput::KeyReported;
    case ButtonPress:
    case ButtonRelease:
      return AltInput::Button;
    case FocusIn:
    case FocusOut:
      if (grab(x.xfocus.mode)) return AltInput::Grab;
      return std::nullopt;
    case EnterNotify:
    case LeaveNotify:
      if (grab(x.xcrossing.mode)) return AltInput::Grab;
      return std::nullopt;
    case GenericEvent:  // only the type is left: SDL has freed the data
      if (x.xcookie.evtype == XI_RawButtonPress || x.xcookie.evtype == XI_RawButtonRelease) {
        return AltInput::Button;
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
#endif
}

// Whether the window manager changed a window's _NET_WM_STATE (full
// screen, among others).
bool ManagerStateChange(const SDL_SysWMmsg* msg) {
#ifdef __EMSCRIPTEN__
  static_cast<void>(msg);
  return false;
#else
  if (msg == nullptr || msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = msg->msg.x11.event;
  if (x.type != PropertyNotify) return false;
  static unsigned long state = 0;  // the game does not link libX11: asked through SDL's
  if (state == 0) state = X11Atom(x.xproperty.display, "_NET_WM_STATE");
  return state != 0 && x.xproperty.atom == state;
#endif
}

// Of the window system's events only those that tell something reach the
// queue: the rest, pointer motion above all (many a second, anywhere on the
// screen), would wake the loop for nothing.
int KeepEvent(void*, SDL_Event* e) {
  if (e->type == SDL_WINDOWEVENT) return KeepWindowEvent(e->window) ? 1 : 0;
  return e->type != SDL_SYSWMEVENT || AltInputOf(e->syswm.msg).has_value() ||
                 ManagerStateChange(e->syswm.msg)
             ? 1
             : 0;
}

}  // namespace

void WatchWindowSystemEvents() {
  SDL_SetEventFilter(&KeepEvent, nullptr);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void Handle(const SDL_Event& e) {
  MainWindow* w = TheWindow();
  if (w == nullptr) return;
  ShowDecoration(*w);
  switch (e.type) {
    case SDL_SYSWMEVENT:
      if (const std::optional<AltInput> input = AltInputOf(e.syswm.msg)) Note(*input, e);
      if (ManagerStateChange(e.syswm.msg)) WindowManagerStateChanged(*w);
      break;
    case SDL_MOUSEWHEEL:
      Note(AltInput::Button, e);
      break;
    case SDL_QUIT:  // a lost display, or a signal: close as the box does
      EndIfDisplayLost();
      Input(*w, WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_MOVED) Note(AltInput::Moved, e);
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Note(AltInput::FocusGained, e);
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Note(AltInput::FocusLost, e);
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
      Note(AltInput::Button, e);
      OnMouseButton(*w, e.button);
      break;
    case SDL_MOUSEMOTION:
      OnMouseMotion(*w, e.motion);
      break;
    default:
      break;
  }
}

}  // namespace win::sdl
