// The window platform layer: one window with a menu, a message queue and
// timers. The shapes follow the classic desktop window manager so that the
// Windows build maps each call onto the system's own; the Linux game (SDL2)
// and the tests (headless) provide the same effects themselves.
//
// What every backend keeps (the headless and SDL2 ones through the one queue
// in shell/portable/message_queue.h):
//   - GetMessageA blocks until a message is there and returns false for the
//     quit message. A quit request is taken after messages already posted and
//     ahead of any input, paint or timer message.
//   - WM_PAINT comes while the client area is invalid and the window is shown
//     and not minimized; a window that comes on the screen (first showing,
//     restoring) is invalid as a whole. ValidateRect, and DefWindowProcA's
//     handling of WM_PAINT, make it valid.
//   - Timer ticks are produced only when the queue is otherwise empty. A
//     timer's next tick is due whole periods after the previous due time:
//     ticks missed while the queue was busy merge into one and the rhythm is
//     kept. Setting a running timer again restarts its period from now;
//     periods below 10 ms are raised to 10; a stopped timer sends no more
//     ticks, not even one already due.
//   - TranslateMessage adds the character message for a key press that
//     produces one: a single byte of the Western code page, 0 to 255.
//     Return, Backspace and Escape give 13, 8 and 27.
//   - Class names compare without regard to case; a null or empty name, or
//     one already registered, fails to register.
//   - A window's client area is its outer size less frame, caption and menu
//     bar, never negative (0 when the frame takes everything).
//   - DefWindowProcA turns a close request into the window's destruction and
//     a WM_DESTROY to the window procedure before it returns; the window's
//     timers, queued messages and pending paint go with it.
#pragma once

#include <cstdint>

#include "drawing/gdi.h"

namespace win {

using Window = gfx::Window;
struct MenuObject;
struct IconObject;
struct CursorObject;
using Menu = MenuObject*;
using Icon = IconObject*;
using Cursor = CursorObject*;

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using WindowProcedureFn = std::int32_t (*)(Window, unsigned, WParam, LParam);

// Message numbers and key codes carry the system's own values. The guards let
// the Windows backend include the system headers, whose macros of the same
// names and values then take over.
#ifndef WM_DESTROY
inline constexpr unsigned WM_DESTROY = 0x0002;
#endif
#ifndef WM_PAINT
inline constexpr unsigned WM_PAINT = 0x000F;
#endif
#ifndef WM_CLOSE
inline constexpr unsigned WM_CLOSE = 0x0010;
#endif
#ifndef WM_QUIT
inline constexpr unsigned WM_QUIT = 0x0012;
#endif
#ifndef WM_ERASEBKGND
inline constexpr unsigned WM_ERASEBKGND = 0x0014;
#endif
#ifndef WM_KEYDOWN
inline constexpr unsigned WM_KEYDOWN = 0x0100;
#endif
#ifndef WM_KEYUP
inline constexpr unsigned WM_KEYUP = 0x0101;
#endif
#ifndef WM_CHAR
inline constexpr unsigned WM_CHAR = 0x0102;
#endif
#ifndef WM_COMMAND
inline constexpr unsigned WM_COMMAND = 0x0111;
#endif
#ifndef WM_TIMER
inline constexpr unsigned WM_TIMER = 0x0113;
#endif
#ifndef WM_MOUSEMOVE
inline constexpr unsigned WM_MOUSEMOVE = 0x0200;
#endif
#ifndef WM_LBUTTONDOWN
inline constexpr unsigned WM_LBUTTONDOWN = 0x0201;
#endif
#ifndef WM_LBUTTONUP
inline constexpr unsigned WM_LBUTTONUP = 0x0202;
#endif
#ifndef WM_RBUTTONDOWN
inline constexpr unsigned WM_RBUTTONDOWN = 0x0204;
#endif
#ifndef VK_BACK
inline constexpr unsigned VK_BACK = 0x08;
#endif
#ifndef VK_RETURN
inline constexpr unsigned VK_RETURN = 0x0D;
#endif
#ifndef VK_ESCAPE
inline constexpr unsigned VK_ESCAPE = 0x1B;
#endif
#ifndef SM_CXSCREEN
inline constexpr int SM_CXSCREEN = 0;
#endif
#ifndef SM_CYSCREEN
inline constexpr int SM_CYSCREEN = 1;
#endif

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct Msg {
  Window window = nullptr;
  unsigned message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
};

// One item of the window's menu. A pop-up holds the items that follow it up
// to its end marker; an item with no text is a separator line.
enum class MenuItemKind { Command, Separator, PopupBegin, PopupEnd };
struct MenuItem {
  MenuItemKind kind;
  const char* text;
  unsigned id;
};
struct MenuTemplate {
  const MenuItem* items;
  int count;
};
// The menu resource of the given name, or null.
const MenuTemplate* FindMenuResource(const char* name);

struct WindowClass {
  WindowProcedureFn procedure = nullptr;
  Icon icon = nullptr;
  Icon smallIcon = nullptr;
  Cursor cursor = nullptr;
  gfx::Brush background = nullptr;
  const char* menuName = nullptr;
  const char* className = nullptr;
};

// Window style: a fixed frame with caption, system menu and minimize box, or
// the sizing frame of an ordinary overlapped window (used only to size).
enum class WindowStyle { Fixed, Sizing };

Icon LoadIconA(const char* name);
Cursor LoadCursorA(const char* name);
// False when the class cannot be registered.
bool RegisterClassExA(const WindowClass& windowClass);
int GetSystemMetrics(int index);
// Grows a client rectangle by the frame of `style`, the caption and, when
// `withMenu`, one line of menu bar.
void AdjustWindowRect(Rect* rect, WindowStyle style, bool withMenu);
// With no menu of its own, the menu named in the class is attached.
Window CreateWindowExA(const char* className, const char* caption, WindowStyle style, int x, int y,
                       int width, int height);
Menu GetMenu(Window window);
void ShowWindow(Window window, int showState);
void CheckMenuItem(Menu menu, unsigned commandId, bool checked);

bool GetMessageA(Msg* msg);
void TranslateMessage(const Msg* msg);
std::int32_t DispatchMessageA(const Msg* msg);
std::int32_t DefWindowProcA(Window window, unsigned message, WParam wParam, LParam lParam);
void PostQuitMessage(int exitCode);
void ValidateRect(Window window);
void SetTimer(Window window, unsigned id, unsigned periodMs);
void KillTimer(Window window, unsigned id);
// Milliseconds on the clock the timers run on: it only moves forward, from
// an arbitrary start.
std::int64_t TickCount();
// True when the two rectangles (right and bottom exclusive) share a pixel;
// `out` receives the intersection, or an empty rectangle.
bool IntersectRect(Rect* out, const Rect* a, const Rect* b);

// The millisecond field of the local wall-clock time, 0 to 999.
int LocalMillisecond();

}  // namespace win
