// The game's window on its screen: the zoom of the monitor's DPI, full
// screen and its bar (screen.h says what and why).
#include "shell/win32/screen.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "drawing/win32/view.h"
#include "shell/win32/zoom.h"

namespace win::win32 {

namespace {

using gfx::win32::ViewPlacement;

// The bar of the full-screen frame, in game pixels: the height of the
// classic menu bar, so that the frame is the window's bar and client area.
constexpr int BarHeight = 19;
constexpr int BaseDpi = 96;

// The DPI calls of newer systems, looked up when there: older ones run the
// program unaware of DPI and stretch it themselves.
template <typename Fn>
Fn User32(const char* name) {
  const HMODULE user32 = ::GetModuleHandleA("user32.dll");
  const FARPROC found = user32 != nullptr ? ::GetProcAddress(user32, name) : nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(found));
}

int DpiOf(HWND window) {
  using Fn = UINT(WINAPI*)(HWND);
  static const Fn getDpiForWindow = User32<Fn>("GetDpiForWindow");
  const int dpi = getDpiForWindow != nullptr ? static_cast<int>(getDpiForWindow(window)) : 0;
  return dpi > 0 ? dpi : BaseDpi;
}

void AdjustForDpi(RECT* rect, DWORD style, bool withMenu, int dpi) {
  using Fn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const Fn adjustForDpi = User32<Fn>("AdjustWindowRectExForDpi");
  if (adjustForDpi != nullptr &&
      adjustForDpi(rect, style, withMenu ? TRUE : FALSE, 0, static_cast<UINT>(dpi)) != FALSE) {
    return;
  }
  ::AdjustWindowRectEx(rect, style, withMenu ? TRUE : FALSE, 0);
}

// The menu's font as the bar of a 96-DPI screen has it, drawn without
// smoothing so that its zoomed pixels stay crisp.
HFONT MenuFontAt96() {
  using Fn = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
  static const Fn forDpi = User32<Fn>("SystemParametersInfoForDpi");
  if (forDpi != nullptr) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, BaseDpi) != FALSE) {
      metrics.lfMenuFont.lfQuality = NONANTIALIASED_QUALITY;
      return ::CreateFontIndirectW(&metrics.lfMenuFont);
    }
  }
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  if (::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) != FALSE) {
    metrics.lfMenuFont.lfQuality = NONANTIALIASED_QUALITY;
    return ::CreateFontIndirectA(&metrics.lfMenuFont);
  }
  return nullptr;
}

struct BarItem {
  std::string text;
  HMENU popup = nullptr;
  UINT id = 0;
  int left = 0;  // game pixels on the bar
  int right = 0;
};

struct Screen {
  DWORD style = 0;
  bool withMenu = false;
  Extent game;  // the client area in game pixels
  int zoom = 1;
  int dpi = BaseDpi;  // the window's DPI, as the system last told it
  ViewPlacement place;
  // Full screen, and the window as it was before it.
  bool full = false;
  LONG windowStyle = 0;
  RECT windowRect{};
  int windowZoom = 1;
  int windowDpi = BaseDpi;
  HMENU menu = nullptr;
  std::vector<BarItem> bar;
  HFONT barFont = nullptr;
  int openItem = -1;
};

std::map<HWND, Screen>& Screens() {
  static std::map<HWND, Screen> screens;
  return screens;
}

Screen* Find(HWND window) {
  const auto found = Screens().find(window);
  return found == Screens().end() ? nullptr : &found->second;
}

// Posted to switch between window and full screen once a menu loop is over.
UINT ToggleMessage() {
  static const UINT message = ::RegisterWindowMessageA("Qo: switch full screen");
  return message;
}

// The window whose menu is open, while it is.
HWND menuWindow = nullptr;

// F11 in an open menu (the system's menu loop takes the keys): the menu
// closes and the switch follows.
LRESULT CALLBACK MenuFilter(int code, WPARAM wParam, LPARAM lParam) {
  const auto* msg = reinterpret_cast<const MSG*>(lParam);
  if (code == MSGF_MENU && msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_F11 &&
      menuWindow != nullptr && Find(menuWindow) != nullptr) {
    ::PostMessageA(menuWindow, ToggleMessage(), 0, 0);
    ::EndMenu();
    return TRUE;
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

RECT MonitorRect(HMONITOR monitor, bool work) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (monitor == nullptr || ::GetMonitorInfoA(monitor, &info) == FALSE) {
    return RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  }
  return work ? info.rcWork : info.rcMonitor;
}

Extent Outer(const Screen& s, int zoom, int dpi) {
  RECT rect{0, 0, s.game.width * zoom, s.game.height * zoom};
  AdjustForDpi(&rect, s.style, s.withMenu, dpi);
  return Extent{rect.right - rect.left, rect.bottom - rect.top};
}

// Where a zoomed window goes: around the middle of `rect`, there already
// when sized (Keep) or always (Around); or with its top-left corner at
// `rect`'s (Corner, the place the system suggests on a move to another
// monitor).
struct Anchor {
  enum Kind { Keep, Around, Corner } kind = Keep;
  RECT rect{};
};

// Zooms the window for `dpi` on `monitor` and places it by `anchor`, kept in
// the monitor's work area.
void ZoomWindow(HWND window, Screen& s, int dpi, HMONITOR monitor, const Anchor& anchor) {
  const RECT work = MonitorRect(monitor, true);
  s.zoom = FitZoom(
      ZoomOfDpi(dpi), [&](int zoom) { return Outer(s, zoom, dpi); },
      Extent{work.right - work.left, work.bottom - work.top});
  s.place = ViewPlacement{s.zoom, 0, 0, 0};
  const int wantWidth = s.game.width * s.zoom;
  const int wantHeight = s.game.height * s.zoom;
  RECT client{};
  ::GetClientRect(window, &client);
  if (anchor.kind == Anchor::Keep && client.right == wantWidth && client.bottom == wantHeight) {
    gfx::win32::PlaceView(window, s.place);
    return;
  }
  const RECT& at = anchor.rect;
  const Extent outer = Outer(s, s.zoom, dpi);
  int x = at.left + (at.right - at.left - outer.width) / 2;
  int y = at.top + (at.bottom - at.top - outer.height) / 2;
  if (anchor.kind == Anchor::Corner) {
    x = at.left;
    y = at.top;
  }
  if (outer.width <= work.right - work.left) {
    x = std::clamp<int>(x, work.left, work.right - outer.width);
  }
  if (outer.height <= work.bottom - work.top) {
    y = std::clamp<int>(y, work.top, work.bottom - outer.height);
  }
  constexpr UINT Flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_FRAMECHANGED;
  ::SetWindowPos(window, nullptr, x, y, outer.width, outer.height, Flags);
  // The frame the system drew may differ from the one computed (rounding,
  // a menu bar of another height): grown or shrunk by the difference.
  ::GetClientRect(window, &client);
  if (client.right != wantWidth || client.bottom != wantHeight) {
    ::SetWindowPos(window, nullptr, 0, 0, outer.width + wantWidth - client.right,
                   outer.height + wantHeight - client.bottom, Flags | SWP_NOMOVE);
  }
  gfx::win32::PlaceView(window, s.place);
}

void DrawBar(HWND window, Screen& s) {
  if (!s.full) return;
  HDC dc = gfx::win32::GetBarDc(window);
  if (dc == nullptr) return;
  BOOL flat = FALSE;
  ::SystemParametersInfoA(SPI_GETFLATMENU, 0, &flat, 0);
  const RECT all{0, 0, s.game.width, BarHeight};
  ::FillRect(dc, &all, ::GetSysColorBrush(flat != FALSE ? COLOR_MENUBAR : COLOR_MENU));
  const HGDIOBJ previous = s.barFont != nullptr ? ::SelectObject(dc, s.barFont) : nullptr;
  ::SetBkMode(dc, TRANSPARENT);
  TEXTMETRICA metrics{};
  ::GetTextMetricsA(dc, &metrics);
  const int padding = std::max<int>(1, metrics.tmAveCharWidth);
  int x = 0;
  for (std::size_t i = 0; i < s.bar.size(); ++i) {
    BarItem& item = s.bar[i];
    const int length = static_cast<int>(item.text.size());
    SIZE size{};
    ::GetTextExtentPoint32A(dc, item.text.c_str(), length, &size);
    item.left = x;
    item.right = x + size.cx + 2 * padding;
    const RECT area{item.left, 0, item.right, BarHeight};
    const bool open = static_cast<int>(i) == s.openItem;
    if (open) ::FillRect(dc, &area, ::GetSysColorBrush(COLOR_HIGHLIGHT));
    ::SetTextColor(dc, ::GetSysColor(open ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    ::TextOutA(dc, x + padding, (BarHeight - size.cy) / 2, item.text.c_str(), length);
    x = item.right;
  }
  if (previous != nullptr) ::SelectObject(dc, previous);
  gfx::win32::ReleaseBarDc(window, dc);
}

void ReadBar(Screen& s) {
  s.bar.clear();
  if (s.menu == nullptr) return;
  const int count = ::GetMenuItemCount(s.menu);
  for (int i = 0; i < count; ++i) {
    char text[64] = {};
    ::GetMenuStringA(s.menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    BarItem item;
    item.text = text;
    item.popup = ::GetSubMenu(s.menu, i);
    item.id = ::GetMenuItemID(s.menu, i);
    s.bar.push_back(item);
  }
}

// The frame in the middle of the window's monitor.
void PlaceFrame(HWND window, Screen& s) {
  RECT client{};
  ::GetClientRect(window, &client);
  const FramePlace frame = CentreFrame(Extent{s.game.width, BarHeight + s.game.height},
                                       Extent{client.right, client.bottom});
  s.place = ViewPlacement{frame.zoom, frame.left, frame.top + BarHeight * frame.zoom, BarHeight};
  gfx::win32::PlaceView(window, s.place);
  DrawBar(window, s);
}

void EnterFullScreen(HWND window, Screen& s) {
  s.windowStyle = ::GetWindowLongA(window, GWL_STYLE);
  ::GetWindowRect(window, &s.windowRect);
  s.windowZoom = s.zoom;
  s.windowDpi = s.dpi;
  s.menu = ::GetMenu(window);
  ReadBar(s);
  if (s.barFont == nullptr) s.barFont = MenuFontAt96();
  s.full = true;
  s.openItem = -1;
  const RECT monitor = MonitorRect(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), false);
  if (s.menu != nullptr) ::SetMenu(window, nullptr);
  ::SetWindowLongA(window, GWL_STYLE,
                   WS_POPUP | (s.windowStyle & (WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN)));
  ::SetWindowPos(window, HWND_TOP, monitor.left, monitor.top, monitor.right - monitor.left,
                 monitor.bottom - monitor.top, SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
  PlaceFrame(window, s);
  ::InvalidateRect(window, nullptr, FALSE);
}

void LeaveFullScreen(HWND window, Screen& s) {
  const HMONITOR monitor = ::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
  s.full = false;
  s.openItem = -1;
  ::SetWindowLongA(window, GWL_STYLE, s.windowStyle);
  if (s.menu != nullptr) ::SetMenu(window, s.menu);
  if (s.dpi == s.windowDpi &&
      monitor == ::MonitorFromRect(&s.windowRect, MONITOR_DEFAULTTONEAREST)) {
    ::SetWindowPos(window, nullptr, s.windowRect.left, s.windowRect.top,
                   s.windowRect.right - s.windowRect.left, s.windowRect.bottom - s.windowRect.top,
                   SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOOWNERZORDER);
    s.zoom = s.windowZoom;
    s.place = ViewPlacement{s.zoom, 0, 0, 0};
    gfx::win32::PlaceView(window, s.place);
  } else {
    // The DPI changed meanwhile, or the frame is on another monitor: the
    // window as a move there would make it, zoomed for the DPI of now, around
    // its earlier middle when that lies on this monitor, else in the middle
    // of the monitor's work area.
    Anchor anchor{Anchor::Around, s.windowRect};
    const POINT middle{s.windowRect.left + (s.windowRect.right - s.windowRect.left) / 2,
                       s.windowRect.top + (s.windowRect.bottom - s.windowRect.top) / 2};
    if (::MonitorFromPoint(middle, MONITOR_DEFAULTTONULL) != monitor) {
      anchor.rect = MonitorRect(monitor, true);
    }
    ZoomWindow(window, s, s.dpi, monitor, anchor);
  }
  if (s.barFont != nullptr) ::DeleteObject(s.barFont);
  s.barFont = nullptr;
  ::InvalidateRect(window, nullptr, TRUE);
}

void Toggle(HWND window) {
  Screen* s = Find(window);
  if (s == nullptr) return;
  if (s->full) {
    LeaveFullScreen(window, *s);
  } else {
    EnterFullScreen(window, *s);
  }
}

// Opens the pop-up of bar entry `index` below it, or sends its command.
void ChooseBarItem(HWND window, int index) {
  Screen* s = Find(window);
  if (s == nullptr || index < 0 || index >= static_cast<int>(s->bar.size())) return;
  const BarItem item = s->bar[static_cast<std::size_t>(index)];
  if (item.popup == nullptr) {
    if (item.id != static_cast<UINT>(-1)) ::PostMessageA(window, WM_COMMAND, item.id, 0);
    return;
  }
  s->openItem = index;
  DrawBar(window, *s);
  POINT at{s->place.left + item.left * s->place.zoom, s->place.top};
  ::ClientToScreen(window, &at);
  ::TrackPopupMenuEx(item.popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, at.x, at.y, window,
                     nullptr);
  // The window may have left full screen, or gone, meanwhile.
  if (Screen* after = Find(window)) {
    after->openItem = -1;
    DrawBar(window, *after);
  }
}

bool IsPointerMessage(UINT message) {
  return message >= WM_MOUSEFIRST && message <= WM_MBUTTONDBLCLK;
}

bool IsPress(UINT message) { return message != WM_MOUSEMOVE; }

}  // namespace

void AdjustAt96(RECT* rect, DWORD style, bool withMenu) {
  AdjustForDpi(rect, style, withMenu, BaseDpi);
}

void TakeWindow(HWND window, DWORD style, bool withMenu) {
  // The client area in game pixels: what this outer size leaves at 96 DPI.
  RECT outer{};
  ::GetWindowRect(window, &outer);
  RECT frame{0, 0, 0, 0};
  AdjustAt96(&frame, style, withMenu);
  Screen s;
  s.style = style;
  s.withMenu = withMenu;
  s.game = Extent{(outer.right - outer.left) - (frame.right - frame.left),
                  (outer.bottom - outer.top) - (frame.bottom - frame.top)};
  if (s.game.width <= 0 || s.game.height <= 0) return;
  static const HHOOK filter =
      ::SetWindowsHookExA(WH_MSGFILTER, &MenuFilter, nullptr, ::GetCurrentThreadId());
  static_cast<void>(filter);
  gfx::win32::AttachView(window, s.game.width, s.game.height);
  s.dpi = DpiOf(window);
  Screen& kept = Screens()[window] = s;
  RECT now{};
  ::GetWindowRect(window, &now);
  ZoomWindow(window, kept, kept.dpi, ::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST),
             Anchor{Anchor::Keep, now});
}

bool BeforeProcedure(HWND window, UINT message, WPARAM wParam, LPARAM* lParam, LRESULT* result) {
  Screen* s = Find(window);
  if (s == nullptr) return false;
  *result = 0;
  if (message == ToggleMessage()) {
    Toggle(window);
    return true;
  }
  if (IsPointerMessage(message)) {
    const int x = static_cast<short>(LOWORD(*lParam));
    const int y = static_cast<short>(HIWORD(*lParam));
    const GamePoint p = ToGame(x, y, s->place.left, s->place.top, s->place.zoom);
    const bool inside = p.x >= 0 && p.y >= 0 && p.x < s->game.width && p.y < s->game.height;
    if (s->full && !inside && IsPress(message)) {
      if (message == WM_LBUTTONDOWN && p.y >= -BarHeight && p.y < 0) {
        for (std::size_t i = 0; i < s->bar.size(); ++i) {
          if (p.x >= s->bar[i].left && p.x < s->bar[i].right) {
            ChooseBarItem(window, static_cast<int>(i));
            break;
          }
        }
      }
      return true;  // outside the picture: nothing for the game
    }
    *lParam = static_cast<LPARAM>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
    return false;
  }
  switch (message) {
    case WM_KEYDOWN:
      if (wParam == VK_F11) {
        Toggle(window);
        return true;
      }
      return false;
    case WM_PAINT:
      // What the window showed, at once; the game then presents its frame.
      gfx::win32::RepaintView(window);
      return false;
    case WM_ENTERMENULOOP:
      menuWindow = window;
      return false;
    case WM_EXITMENULOOP:
      menuWindow = nullptr;
      return false;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_MAXIMIZE || (wParam & 0xFFF0) == SC_SIZE) return true;
      if (s->full && (wParam & 0xFFF0) == SC_KEYMENU) {
        // F10 or Alt: the first pop-up of the frame's bar.
        for (std::size_t i = 0; i < s->bar.size(); ++i) {
          if (s->bar[i].popup != nullptr) {
            ChooseBarItem(window, static_cast<int>(i));
            break;
          }
        }
        return true;
      }
      return false;
    case WM_SETCURSOR:
      if (s->full && LOWORD(*lParam) == HTCLIENT) {
        POINT at{};
        ::GetCursorPos(&at);
        ::ScreenToClient(window, &at);
        const GamePoint p = ToGame(at.x, at.y, s->place.left, s->place.top, s->place.zoom);
        const bool inside = p.x >= 0 && p.y >= 0 && p.x < s->game.width && p.y < s->game.height;
        const auto own = reinterpret_cast<HCURSOR>(::GetClassLongPtrA(window, GCLP_HCURSOR));
        ::SetCursor(inside ? own : ::LoadCursorA(nullptr, IDC_ARROW));
        *result = TRUE;
        return true;
      }
      return false;
    case WM_DPICHANGED: {
      s->dpi = LOWORD(wParam);
      if (s->full) {
        // The frame fits the monitor whatever its DPI; the window takes the
        // new DPI when it comes back (LeaveFullScreen).
        PlaceFrame(window, *s);
      } else {
        const RECT* suggested = reinterpret_cast<const RECT*>(*lParam);
        ZoomWindow(window, *s, s->dpi, ::MonitorFromRect(suggested, MONITOR_DEFAULTTONEAREST),
                   Anchor{Anchor::Corner, *suggested});
        ::InvalidateRect(window, nullptr, TRUE);
      }
      return true;
    }
    default:
      return false;
  }
}

void AfterProcedure(HWND window, UINT message) {
  if (message != WM_NCDESTROY) return;
  Screen* s = Find(window);
  if (s == nullptr) return;
  if (s->barFont != nullptr) ::DeleteObject(s->barFont);
  if (s->full && s->menu != nullptr) ::DestroyMenu(s->menu);  // no longer the window's
  if (menuWindow == window) menuWindow = nullptr;
  gfx::win32::DetachView(window);
  Screens().erase(window);
}

int ZoomOf(HWND window) {
  const Screen* s = Find(window);
  return s != nullptr ? s->place.zoom : 0;
}

bool InFullScreen(HWND window) {
  const Screen* s = Find(window);
  return s != nullptr && s->full;
}

}  // namespace win::win32
