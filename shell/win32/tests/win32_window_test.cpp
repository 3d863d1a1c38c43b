// The window layer on the system's window manager, run under Wine with an X
// display: the game's window geometry, the menu, icons and cursor from the
// resource script, and the message loop, timers and default processing as
// the game's procedure sees them through the layer.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drawing/win32/view.h"
#include "shell/app.h"
#include "shell/win.h"
#include "shell/win32/screen.h"

namespace {

// What the procedure was called with, in order, and the last press's place.
std::vector<unsigned> seen;
win::LParam pressedAt = -1;
std::int32_t customResult = 0;
constexpr unsigned CustomMessage = WM_APP + 1;

std::int32_t Procedure(win::Window window, unsigned message, win::WParam wParam,
                       win::LParam lParam) {
  seen.push_back(message);
  switch (message) {
    case CustomMessage:
      return customResult;
    case WM_PAINT:
      win::ValidateRect(window);
      return 0;
    case WM_DESTROY:
      win::PostQuitMessage(0);
      return 0;
    case WM_LBUTTONDOWN:
      pressedAt = lParam;
      return 0;
    default:
      return win::DefWindowProcA(window, message, wParam, lParam);
  }
}

HWND ToHwnd(win::Window window) { return reinterpret_cast<HWND>(window); }

// A window rectangle as "left,top right,bottom", compared whole.
std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

int count(unsigned message) {
  int n = 0;
  for (unsigned m : seen) n += m == message;
  return n;
}

// The class registered once for the program, as the game registers it.
class Win32Window : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    win::WindowClass windowClass;
    windowClass.procedure = &Procedure;
    windowClass.icon = win::LoadIconA("A15");
    windowClass.smallIcon = win::LoadIconA("A16");
    windowClass.cursor = win::LoadCursorA("FISH");
    windowClass.background = reinterpret_cast<gfx::Brush>(::GetStockObject(BLACK_BRUSH));
    windowClass.menuName = "MENU";
    windowClass.className = qo::WindowClassName;
    registered = win::RegisterClassExA(windowClass);
  }

  void SetUp() override {
    ASSERT_TRUE(registered);
    seen.clear();
    pressedAt = -1;
    // The game's geometry: 479 x 379 grown for the sizing frame and a menu,
    // given to a window with the fixed frame.
    win::Rect rect{0, 0, 479, 379};
    win::AdjustWindowRect(&rect, win::WindowStyle::Sizing, true);
    window = win::CreateWindowExA(qo::WindowClassName, qo::WindowCaption, win::WindowStyle::Fixed,
                                  10, 10, rect.right - rect.left, rect.bottom - rect.top);
    ASSERT_NE(window, nullptr) << "no window: Wine needs an X display (DISPLAY)";
  }

  void TearDown() override {
    if (::IsWindow(ToHwnd(window)) != FALSE) ::DestroyWindow(ToHwnd(window));
    // Whatever the destruction posted.
    MSG m;
    while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE) != FALSE) {
    }
  }

  // Takes and dispatches messages until `done` holds or the quit message
  // comes; false on the quit message.
  template <typename Done>
  bool Pump(Done done) {
    win::Msg msg;
    while (!done()) {
      if (!win::GetMessageA(&msg)) return false;
      win::TranslateMessage(&msg);
      win::DispatchMessageA(&msg);
    }
    return true;
  }

  static inline bool registered = false;
  win::Window window = nullptr;
};

TEST_F(Win32Window, FixedFrameAroundAClientAreaOf481By381) {
  RECT client{};
  ASSERT_NE(::GetClientRect(ToHwnd(window), &client), FALSE);
  EXPECT_EQ(client.right - client.left, 481);
  EXPECT_EQ(client.bottom - client.top, 381);
  const LONG style = ::GetWindowLongA(ToHwnd(window), GWL_STYLE);
  EXPECT_NE(style & WS_CAPTION, 0);
  EXPECT_NE(style & WS_SYSMENU, 0);
  EXPECT_NE(style & WS_MINIMIZEBOX, 0);
  EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
  EXPECT_EQ(style & WS_THICKFRAME, 0);
  char caption[16] = {};
  ::GetWindowTextA(ToHwnd(window), caption, sizeof caption);
  EXPECT_STREQ(caption, "Qo");
}

TEST_F(Win32Window, TheClassMenuFromTheResourcesIsAttached) {
  HMENU bar = reinterpret_cast<HMENU>(win::GetMenu(window));
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(::GetMenuItemCount(bar), 2);
  char text[32] = {};
  ::GetMenuStringA(bar, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "Game");
  ::GetMenuStringA(bar, 1, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "About");
  EXPECT_EQ(::GetMenuItemID(bar, 1), qo::CommandAbout);

  HMENU game = ::GetSubMenu(bar, 0);
  ASSERT_NE(game, nullptr);
  struct Item {
    const char* text;  // null: a separator
    unsigned id;
  };
  const Item items[] = {{"New", qo::CommandNew},
                        {"Champions", qo::CommandChampions},
                        {"Statistics", qo::CommandStatistics},
                        {nullptr, 0},
                        {"Little (13)", qo::CommandLittle},
                        {"Medium (45)", qo::CommandMedium},
                        {"Greatest (69)", qo::CommandGreatest},
                        {nullptr, 0},
                        {"Exit", qo::CommandExit}};
  ASSERT_EQ(::GetMenuItemCount(game), static_cast<int>(std::size(items)));
  for (int i = 0; i < static_cast<int>(std::size(items)); ++i) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof text;
    ASSERT_NE(::GetMenuItemInfoA(game, static_cast<UINT>(i), TRUE, &info), FALSE);
    if (items[i].text == nullptr) {
      EXPECT_NE(info.fType & MFT_SEPARATOR, 0u) << i;
    } else {
      EXPECT_STREQ(text, items[i].text) << i;  // no access-key markers
      EXPECT_EQ(info.wID, items[i].id) << i;
    }
  }
}

TEST_F(Win32Window, CheckMarksAreAddressedByCommand) {
  win::Menu menu = win::GetMenu(window);
  HMENU bar = reinterpret_cast<HMENU>(menu);
  win::CheckMenuItem(menu, qo::CommandMedium, true);
  EXPECT_NE(::GetMenuState(bar, qo::CommandMedium, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_EQ(::GetMenuState(bar, qo::CommandLittle, MF_BYCOMMAND) & MF_CHECKED, 0u);
  win::CheckMenuItem(menu, qo::CommandMedium, false);
  win::CheckMenuItem(menu, qo::CommandGreatest, true);
  EXPECT_EQ(::GetMenuState(bar, qo::CommandMedium, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_NE(::GetMenuState(bar, qo::CommandGreatest, MF_BYCOMMAND) & MF_CHECKED, 0u);
}

TEST_F(Win32Window, IconsAndCursorComeFromTheResources) {
  struct Case {
    const char* name;
    bool cursor;
    int size;
  };
  for (const Case& c : {Case{"A15", false, 32}, Case{"A16", false, 32}, Case{"FISH", true, 32}}) {
    HICON handle = c.cursor ? reinterpret_cast<HICON>(win::LoadCursorA(c.name))
                            : reinterpret_cast<HICON>(win::LoadIconA(c.name));
    ASSERT_NE(handle, nullptr) << c.name;
    ICONINFO info{};
    ASSERT_NE(::GetIconInfo(handle, &info), FALSE) << c.name;
    BITMAP mask{};
    ::GetObjectA(info.hbmMask, sizeof mask, &mask);
    EXPECT_EQ(mask.bmWidth, c.size) << c.name;
    EXPECT_EQ(info.fIcon != FALSE, !c.cursor) << c.name;
    if (c.cursor) {
      EXPECT_EQ(info.xHotspot, 0u);
      EXPECT_EQ(info.yHotspot, 0u);
    }
    ::DeleteObject(info.hbmMask);
    if (info.hbmColor != nullptr) ::DeleteObject(info.hbmColor);
  }
  EXPECT_EQ(win::LoadIconA("NONE"), nullptr);
}

TEST_F(Win32Window, ProcedureResultsPassThroughSigned) {
  for (const std::int32_t value : {0, 1, -5, 2147483647, -2147483647 - 1}) {
    customResult = value;
    EXPECT_EQ(::SendMessageA(ToHwnd(window), CustomMessage, 0, 0), static_cast<LRESULT>(value));
  }
  EXPECT_EQ(count(CustomMessage), 5);
}

// The procedure returns 32 bits; what the default processing answers with
// 64 (here a handle it keeps) reaches the caller whole.
TEST_F(Win32Window, DefaultResultsKeepTheirSixtyFourBits) {
  const LPARAM wide = static_cast<LPARAM>(0x123456789ABCll);
  ::SendMessageA(ToHwnd(window), WM_SETICON, ICON_BIG, wide);
  EXPECT_EQ(::SendMessageA(ToHwnd(window), WM_GETICON, ICON_BIG, 0), wide);
  EXPECT_GE(count(WM_GETICON), 1);  // through the game's procedure
}

TEST_F(Win32Window, CloseGoesThroughDestructionToTheQuitMessage) {
  win::ShowWindow(window, SW_SHOWNORMAL);
  ::PostMessageA(ToHwnd(window), WM_CLOSE, 0, 0);
  EXPECT_FALSE(Pump([] { return false; }));  // ends on the quit message
  EXPECT_EQ(count(WM_CLOSE), 1);
  EXPECT_EQ(count(WM_DESTROY), 1);
  EXPECT_EQ(::IsWindow(ToHwnd(window)), FALSE);
}

TEST_F(Win32Window, TheQuitMessageCarriesItsCode) {
  win::PostQuitMessage(7);
  win::Msg msg;
  EXPECT_FALSE(win::GetMessageA(&msg));
  EXPECT_EQ(msg.message, static_cast<unsigned>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(Win32Window, TimersTickUntilKilled) {
  win::SetTimer(window, qo::CaretTimer, 20);
  win::Msg msg;
  int ticks = 0;
  while (ticks < 3 && win::GetMessageA(&msg)) {
    if (msg.message == WM_TIMER) {
      EXPECT_EQ(msg.wParam, qo::CaretTimer);
      EXPECT_EQ(msg.window, window);
      ++ticks;
    }
    win::DispatchMessageA(&msg);
  }
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(count(WM_TIMER), 3);  // each tick reached the procedure
  win::KillTimer(window, qo::CaretTimer);
  ::Sleep(60);
  MSG left;
  EXPECT_EQ(::PeekMessageA(&left, ToHwnd(window), WM_TIMER, WM_TIMER, PM_REMOVE), FALSE);
}

TEST_F(Win32Window, AValidatedWindowGetsNoFurtherPaint) {
  win::ShowWindow(window, SW_SHOWNORMAL);
  ::UpdateWindow(ToHwnd(window));  // the first paint, validated by the procedure
  EXPECT_GE(count(WM_PAINT), 1);
  RECT dirty{};
  EXPECT_EQ(::GetUpdateRect(ToHwnd(window), &dirty, FALSE), FALSE);
  ::InvalidateRect(ToHwnd(window), nullptr, FALSE);
  win::ValidateRect(window);
  EXPECT_EQ(::GetUpdateRect(ToHwnd(window), &dirty, FALSE), FALSE);
}

TEST_F(Win32Window, AKeyPressGetsItsCharacter) {
  // A key press as the keyboard delivers it: Return gives the character 13,
  // queued behind what is already there.
  ::PostMessageA(ToHwnd(window), WM_KEYDOWN, VK_RETURN, 1 | (0x1C << 16));
  std::vector<unsigned> order;
  win::Msg msg;
  while (win::GetMessageA(&msg)) {
    order.push_back(msg.message);
    win::TranslateMessage(&msg);
    if (msg.message == WM_KEYDOWN) {
      ::PostMessageA(ToHwnd(window), CustomMessage, 0, 0);  // the end marker
    }
    if (msg.message == WM_CHAR) {
      EXPECT_EQ(msg.wParam, 13u);
    }
    win::DispatchMessageA(&msg);
    if (msg.message == CustomMessage) break;
  }
  const std::vector<unsigned> expected = {WM_KEYDOWN, WM_CHAR, CustomMessage};
  EXPECT_EQ(order, expected);
}

// Characters arrive as single bytes of the ANSI code page: the euro sign,
// U+20AC, is byte 128 in the Western one (and would be 0x20AC through the
// wide-character calls).
TEST_F(Win32Window, CharactersArriveAsAnsiBytes) {
  ASSERT_EQ(::GetACP(), 1252u);
  ::PostMessageW(ToHwnd(window), WM_CHAR, 0x20AC, 1);
  ::PostMessageW(ToHwnd(window), WM_CHAR, 0x00E9, 1);
  std::vector<win::WParam> chars;
  win::Msg msg;
  while (chars.size() < 2 && win::GetMessageA(&msg)) {
    if (msg.message == WM_CHAR) chars.push_back(msg.wParam);
    win::DispatchMessageA(&msg);
  }
  const std::vector<win::WParam> expected = {0x80, 0xE9};
  EXPECT_EQ(chars, expected);
}

// A move to a monitor of 192 DPI (as the system tells it) zooms the window
// to 2: its client area twice as large in each direction, its pixels 2 x 2
// blocks, presses halved; back at 96 DPI it is the window of before.
TEST_F(Win32Window, ADpiChangeReZooms) {
  HWND hwnd = ToHwnd(window);
  win::ShowWindow(window, SW_SHOWNORMAL);
  RECT before{};
  ::GetWindowRect(hwnd, &before);
  RECT suggested{before.left, before.top, before.left + 2 * (before.right - before.left),
                 before.top + 2 * (before.bottom - before.top)};
  ::SendMessageA(hwnd, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
  RECT client{};
  ::GetClientRect(hwnd, &client);
  ASSERT_EQ(win::win32::ZoomOf(hwnd), 2) << "the screen must hold a window of 962 x 762";
  EXPECT_EQ(client.right, 962);
  EXPECT_EQ(client.bottom, 762);
  EXPECT_EQ(count(WM_DPICHANGED), 0);  // the backend's own business

  // A pixel drawn in game pixels reaches the window as a 2 x 2 block, and
  // only the changed pixel is sent.
  gfx::Dc dc = gfx::GetDC(window);
  gfx::SetPixel(dc, 3, 4, gfx::Rgb(10, 200, 30));
  gfx::ReleaseDC(window, dc);
  const gfx::Rect pushed = gfx::win32::LastPushed(hwnd);
  EXPECT_EQ(pushed.left, 3);
  EXPECT_EQ(pushed.top, 4);
  EXPECT_EQ(pushed.right, 4);
  EXPECT_EQ(pushed.bottom, 5);
  HDC screen = ::GetDC(hwnd);
  for (const POINT p : {POINT{6, 8}, POINT{7, 8}, POINT{6, 9}, POINT{7, 9}}) {
    EXPECT_EQ(::GetPixel(screen, p.x, p.y), RGB(10, 200, 30)) << p.x << "," << p.y;
  }
  for (const POINT p : {POINT{5, 8}, POINT{8, 9}, POINT{6, 7}, POINT{7, 10}}) {
    EXPECT_EQ(::GetPixel(screen, p.x, p.y), RGB(0, 0, 0)) << p.x << "," << p.y;
  }
  ::ReleaseDC(hwnd, screen);

  ::PostMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(201, 101));
  ASSERT_TRUE(Pump([] { return pressedAt != -1; }));
  EXPECT_EQ(pressedAt, MAKELPARAM(100, 50));

  ::GetWindowRect(hwnd, &suggested);
  ::SendMessageA(hwnd, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
  ::GetClientRect(hwnd, &client);
  EXPECT_EQ(win::win32::ZoomOf(hwnd), 1);
  EXPECT_EQ(client.right, 481);
  EXPECT_EQ(client.bottom, 381);
}

// F11: the window covers its monitor with the frame in the middle; presses
// outside the picture never reach the game; maximising is refused either
// way; F11 again gives back the window as it was, menu included.
TEST_F(Win32Window, FullScreenAndBack) {
  HWND hwnd = ToHwnd(window);
  win::ShowWindow(window, SW_SHOWNORMAL);
  RECT before{};
  ::GetWindowRect(hwnd, &before);
  HMENU menu = ::GetMenu(hwnd);
  ::SendMessageA(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_EQ(::IsZoomed(hwnd), FALSE);

  ::SendMessageA(hwnd, WM_KEYDOWN, VK_F11, 0);
  EXPECT_EQ(count(WM_KEYDOWN), 0);  // F11 is the backend's
  ASSERT_TRUE(win::win32::InFullScreen(hwnd));
  RECT whole{};
  ::GetWindowRect(hwnd, &whole);
  EXPECT_EQ(whole.right - whole.left, ::GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(whole.bottom - whole.top, ::GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(::GetMenu(hwnd), nullptr);  // the frame's bar is drawn in its place
  const gfx::win32::ViewPlacement place = gfx::win32::PlacementOf(hwnd);
  const int z = place.zoom;
  EXPECT_EQ(z,
            std::min(::GetSystemMetrics(SM_CXSCREEN) / 481, ::GetSystemMetrics(SM_CYSCREEN) / 400));
  EXPECT_EQ(place.barHeight, 19);
  ::SendMessageA(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_EQ(::IsZoomed(hwnd), FALSE);

  struct Press {
    int x, y;
    LPARAM game;  // -1: nothing reaches the game
  };
  const int left = place.left;
  const int top = place.top;
  const Press presses[] = {
      {left, top, MAKELPARAM(0, 0)},
      {left + 480 * z + z - 1, top + 380 * z + z - 1, MAKELPARAM(480, 380)},
      {left + 10 * z, top + 20 * z, MAKELPARAM(10, 20)},
      {left - 1, top, -1},
      {left, top + 381 * z, -1},
      {left + 481 * z, top, -1},
      {left + 300 * z, top - 1, -1},  // the bar, beside its entries
  };
  for (const Press& p : presses) {
    pressedAt = -1;
    ::SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(pressedAt, p.game) << p.x << "," << p.y;
  }

  ::SendMessageA(hwnd, WM_KEYDOWN, VK_F11, 0);
  EXPECT_FALSE(win::win32::InFullScreen(hwnd));
  RECT after{};
  ::GetWindowRect(hwnd, &after);
  EXPECT_EQ(Text(after), Text(before));
  EXPECT_EQ(::GetMenu(hwnd), menu);
  RECT client{};
  ::GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 481);
  EXPECT_EQ(client.bottom, 381);
  EXPECT_EQ(gfx::win32::PlacementOf(hwnd).barHeight, 0);
}

// A DPI change while in full screen (the monitor's scale changed, or the
// frame went to a monitor of another DPI): the frame still fits the monitor,
// and F11 back gives the window at the zoom of the new DPI, whole in the
// monitor's work area, as a move in the window would; back and forth at the
// same DPI then gives that window again.
TEST_F(Win32Window, ADpiChangeInFullScreenHoldsWhenTheWindowComesBack) {
  HWND hwnd = ToHwnd(window);
  win::ShowWindow(window, SW_SHOWNORMAL);
  HMENU menu = ::GetMenu(hwnd);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ASSERT_NE(::GetMonitorInfoA(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor),
            FALSE);
  const RECT work = monitor.rcWork;
  struct Step {
    int dpi;   // told while in full screen
    int zoom;  // of the window after
  };
  for (const Step step : {Step{192, 2}, Step{96, 1}, Step{192, 2}}) {
    SCOPED_TRACE(step.dpi);
    ::SendMessageA(hwnd, WM_KEYDOWN, VK_F11, 0);
    ASSERT_TRUE(win::win32::InFullScreen(hwnd));
    const int frameZoom = gfx::win32::PlacementOf(hwnd).zoom;
    RECT suggested{};
    ::GetWindowRect(hwnd, &suggested);
    ::SendMessageA(hwnd, WM_DPICHANGED, MAKEWPARAM(step.dpi, step.dpi),
                   reinterpret_cast<LPARAM>(&suggested));
    ASSERT_TRUE(win::win32::InFullScreen(hwnd));
    EXPECT_EQ(gfx::win32::PlacementOf(hwnd).zoom, frameZoom);

    ::SendMessageA(hwnd, WM_KEYDOWN, VK_F11, 0);
    ASSERT_FALSE(win::win32::InFullScreen(hwnd));
    EXPECT_EQ(win::win32::ZoomOf(hwnd), step.zoom);
    RECT client{};
    ::GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 481 * step.zoom);
    EXPECT_EQ(client.bottom, 381 * step.zoom);
    EXPECT_EQ(::GetMenu(hwnd), menu);
    EXPECT_EQ(gfx::win32::PlacementOf(hwnd).barHeight, 0);
    RECT after{};
    ::GetWindowRect(hwnd, &after);
    EXPECT_GE(after.left, work.left);
    EXPECT_GE(after.top, work.top);
    EXPECT_LE(after.right, work.right);
    EXPECT_LE(after.bottom, work.bottom);

    ::SendMessageA(hwnd, WM_KEYDOWN, VK_F11, 0);
    ::SendMessageA(hwnd, WM_KEYDOWN, VK_F11, 0);
    RECT again{};
    ::GetWindowRect(hwnd, &again);
    EXPECT_EQ(Text(again), Text(after));
    EXPECT_EQ(win::win32::ZoomOf(hwnd), step.zoom);
  }
}

TEST(Win32System, RectanglesThatOnlyTouchDoNotIntersect) {
  struct Case {
    win::Rect a;
    win::Rect b;
    bool overlap;
    win::Rect common;
  };
  const Case cases[] = {
      {{0, 0, 10, 10}, {10, 0, 20, 10}, false, {}},
      {{0, 0, 10, 10}, {0, 10, 10, 20}, false, {}},
      {{0, 0, 10, 10}, {9, 9, 20, 20}, true, {9, 9, 10, 10}},
      {{0, 0, 10, 10}, {2, 3, 4, 5}, true, {2, 3, 4, 5}},
      {{0, 0, 0, 10}, {0, 0, 10, 10}, false, {}},
  };
  for (const Case& c : cases) {
    win::Rect out{1, 2, 3, 4};
    EXPECT_EQ(win::IntersectRect(&out, &c.a, &c.b), c.overlap);
    EXPECT_EQ(out.left, c.common.left);
    EXPECT_EQ(out.top, c.common.top);
    EXPECT_EQ(out.right, c.common.right);
    EXPECT_EQ(out.bottom, c.common.bottom);
  }
}

TEST(Win32System, LocalMillisecondIsTheClocksMillisecond) {
  for (int i = 0; i < 50; ++i) {
    SYSTEMTIME before{};
    ::GetLocalTime(&before);
    const int ms = win::LocalMillisecond();
    SYSTEMTIME after{};
    ::GetLocalTime(&after);
    EXPECT_GE(ms, 0);
    EXPECT_LE(ms, 999);
    // Unless the second turned over between the readings, it lies between them.
    if (before.wSecond == after.wSecond) {
      EXPECT_GE(ms, before.wMilliseconds);
      EXPECT_LE(ms, after.wMilliseconds);
    }
  }
}

}  // namespace
