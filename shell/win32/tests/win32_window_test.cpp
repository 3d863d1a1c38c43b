// The window layer on the system's window manager, run under Wine with an X
// display: the game's window geometry, the menu, icons and cursor from the
// resource script, and the message loop, timers and default processing as
// the game's procedure sees them through the layer.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/win.h"

namespace {

// What the procedure was called with, in order.
std::vector<unsigned> seen;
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
    default:
      return win::DefWindowProcA(window, message, wParam, lParam);
  }
}

HWND ToHwnd(win::Window window) { return reinterpret_cast<HWND>(window); }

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
