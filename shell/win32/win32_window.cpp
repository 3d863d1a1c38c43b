// The window layer on Windows: each operation is the USER call of the same
// name in its single-byte form. Our handles are the system's HWND, HMENU,
// HICON and HCURSOR. The backend has no header of its own: shell/win.h is
// all it offers.
//
// Implements: every call of shell/win.h but FindMenuResource, which
// resources/menu.cpp serves every backend (here qo-resgen compiles its menu
// into qo.exe's resource script, where the system finds it by the class's
// menu name); window, menu, queue, timers, frame and the class's resources
// are the system's, so the rules of win.h hold as the system keeps them.
// Does otherwise than a bare system call:
//   - the game's procedures return 32 bits, the system's LRESULT 64: for a
//     message passed on to DefWindowProcA the system's full result goes
//     back, not the narrowed one;
//   - GetMessageA's failure (-1, only for an invalid filter) ends the loop
//     as a quit message would;
//   - IntersectRect and the wall clock are the system's too
//     (win32_system.cpp), in place of the portable ones;
//   - sizes are game pixels: AdjustWindowRect answers for 96 DPI, and a
//     window made is zoomed for its monitor's DPI, its client area and the
//     pointer scaled (screen.h), with F11 for full screen.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <map>
#include <vector>

#include "shell/win.h"
#include "shell/win32/screen.h"

namespace win {

namespace {

HWND ToHwnd(Window window) { return reinterpret_cast<HWND>(window); }
Window FromHwnd(HWND window) { return reinterpret_cast<Window>(window); }

HINSTANCE Module() { return ::GetModuleHandleA(nullptr); }

DWORD StyleBits(WindowStyle style) {
  switch (style) {
    case WindowStyle::Fixed:
      return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    case WindowStyle::Sizing:
      return WS_OVERLAPPEDWINDOW;
  }
  return WS_OVERLAPPED;
}

// The game's procedure of each registered class, by class atom.
std::map<ATOM, WindowProcedureFn>& Procedures() {
  static std::map<ATOM, WindowProcedureFn> procedures;
  return procedures;
}

// The game's procedures return 32 bits, the system's LRESULT is 64. For the
// messages a procedure passes on to DefWindowProcA, the system's full result
// is kept on this stack (one frame per procedure call in progress, calls
// nest) and given back in place of the narrowed one.
struct CallFrame {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool defaulted;
  LRESULT defaultResult;
};
std::vector<CallFrame>& CallFrames() {
  static std::vector<CallFrame> frames;
  return frames;
}

LRESULT CALLBACK Trampoline(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto atom = static_cast<ATOM>(::GetClassWord(window, GCW_ATOM));
  const auto found = Procedures().find(atom);
  if (found == Procedures().end() || found->second == nullptr) {
    return ::DefWindowProcA(window, message, wParam, lParam);
  }
  LRESULT handled = 0;
  if (win32::BeforeProcedure(window, message, wParam, &lParam, &handled)) return handled;
  CallFrames().push_back(CallFrame{window, message, wParam, lParam, false, 0});
  const std::int32_t result = found->second(FromHwnd(window), message, wParam, lParam);
  const CallFrame frame = CallFrames().back();
  CallFrames().pop_back();
  win32::AfterProcedure(window, message);
  if (frame.defaulted && static_cast<std::int32_t>(frame.defaultResult) == result) {
    return frame.defaultResult;
  }
  return result;
}

// The last message GetMessageA took, with the time and cursor position that
// TranslateMessage and DispatchMessageA may look at.
MSG& LastMessage() {
  static MSG message{};
  return message;
}

MSG ToMsg(const Msg* msg) {
  const MSG& last = LastMessage();
  if (last.hwnd == ToHwnd(msg->window) && last.message == msg->message &&
      last.wParam == msg->wParam && last.lParam == msg->lParam) {
    return last;
  }
  MSG full{};
  full.hwnd = ToHwnd(msg->window);
  full.message = msg->message;
  full.wParam = msg->wParam;
  full.lParam = msg->lParam;
  full.time = ::GetMessageTime();
  return full;
}

}  // namespace

Icon LoadIconA(const char* name) { return reinterpret_cast<Icon>(::LoadIconA(Module(), name)); }

Cursor LoadCursorA(const char* name) {
  return reinterpret_cast<Cursor>(::LoadCursorA(Module(), name));
}

bool RegisterClassExA(const WindowClass& windowClass) {
  WNDCLASSEXA system{};
  system.cbSize = sizeof(system);
  system.style = 0;
  system.lpfnWndProc = &Trampoline;
  system.cbClsExtra = 0;
  system.cbWndExtra = 0;
  system.hInstance = Module();
  system.hIcon = reinterpret_cast<HICON>(windowClass.icon);
  system.hCursor = reinterpret_cast<HCURSOR>(windowClass.cursor);
  system.hbrBackground = reinterpret_cast<HBRUSH>(windowClass.background);
  system.lpszMenuName = windowClass.menuName;
  system.lpszClassName = windowClass.className;
  system.hIconSm = reinterpret_cast<HICON>(windowClass.smallIcon);
  const ATOM atom = ::RegisterClassExA(&system);
  if (atom == 0) {
    return false;
  }
  Procedures()[atom] = windowClass.procedure;
  return true;
}

int GetSystemMetrics(int index) { return ::GetSystemMetrics(index); }

void AdjustWindowRect(Rect* rect, WindowStyle style, bool withMenu) {
  RECT system{rect->left, rect->top, rect->right, rect->bottom};
  win32::AdjustAt96(&system, StyleBits(style), withMenu);
  *rect = Rect{system.left, system.top, system.right, system.bottom};
}

Window CreateWindowExA(const char* className, const char* caption, WindowStyle style, int x, int y,
                       int width, int height) {
  HWND window = ::CreateWindowExA(0, className, caption, StyleBits(style), x, y, width, height,
                                  nullptr, nullptr, Module(), nullptr);
  if (window != nullptr) win32::TakeWindow(window, StyleBits(style), ::GetMenu(window) != nullptr);
  return FromHwnd(window);
}

Menu GetMenu(Window window) { return reinterpret_cast<Menu>(::GetMenu(ToHwnd(window))); }

void ShowWindow(Window window, int showState) { ::ShowWindow(ToHwnd(window), showState); }

void CheckMenuItem(Menu menu, unsigned commandId, bool checked) {
  ::CheckMenuItem(reinterpret_cast<HMENU>(menu), commandId,
                  MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

bool GetMessageA(Msg* msg) {
  MSG& system = LastMessage();
  const BOOL result = ::GetMessageA(&system, nullptr, 0, 0);
  if (result == -1) {
    // Only an invalid filter can fail; end the loop as for a quit.
    system = MSG{};
    system.message = WM_QUIT;
  }
  *msg = Msg{FromHwnd(system.hwnd), system.message, system.wParam, system.lParam};
  return result > 0;
}

void TranslateMessage(const Msg* msg) {
  const MSG system = ToMsg(msg);
  ::TranslateMessage(&system);
}

std::int32_t DispatchMessageA(const Msg* msg) {
  const MSG system = ToMsg(msg);
  return static_cast<std::int32_t>(::DispatchMessageA(&system));
}

std::int32_t DefWindowProcA(Window window, unsigned message, WParam wParam, LParam lParam) {
  const LRESULT result = ::DefWindowProcA(ToHwnd(window), message, wParam, lParam);
  auto& frames = CallFrames();
  if (!frames.empty()) {
    CallFrame& frame = frames.back();
    if (frame.window == ToHwnd(window) && frame.message == message && frame.wParam == wParam &&
        frame.lParam == lParam) {
      frame.defaulted = true;
      frame.defaultResult = result;
    }
  }
  return static_cast<std::int32_t>(result);
}

void PostQuitMessage(int exitCode) { ::PostQuitMessage(exitCode); }

void ValidateRect(Window window) { ::ValidateRect(ToHwnd(window), nullptr); }

std::int64_t TickCount() { return static_cast<std::int64_t>(::GetTickCount64()); }

void SetTimer(Window window, unsigned id, unsigned periodMs) {
  ::SetTimer(ToHwnd(window), id, periodMs, nullptr);
}

void KillTimer(Window window, unsigned id) { ::KillTimer(ToHwnd(window), id); }

}  // namespace win
