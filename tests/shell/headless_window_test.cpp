// The headless window: classes, geometry, menu, client area and destruction.
#include <string>

#include "headless_fixture.h"

namespace qo::test {
namespace {

using win::headless::MenuEntry;

TEST_F(HeadlessTest, RegisterClassRefusesBadNamesDuplicatesAndForcedFailure) {
  EXPECT_FALSE(Register(nullptr));
  EXPECT_FALSE(Register(""));
  ASSERT_TRUE(Register("First"));
  EXPECT_FALSE(Register("First"));
  win::headless::SetRegisterClassFails(true);
  EXPECT_FALSE(Register("Second"));
  win::headless::SetRegisterClassFails(false);
  EXPECT_TRUE(Register("Second"));
  EXPECT_EQ(win::headless::FindClass("Second")->procedure, &RecordingProcedure);
  EXPECT_EQ(win::headless::FindClass("Third"), nullptr);
}

TEST_F(HeadlessTest, ClassRecordsIconsCursorAndBackground) {
  win::WindowClass windowClass;
  windowClass.procedure = &RecordingProcedure;
  windowClass.icon = win::LoadIconA("A15");
  windowClass.smallIcon = win::LoadIconA("A16");
  windowClass.cursor = win::LoadCursorA("FISH");
  windowClass.background = reinterpret_cast<gfx::Brush>(&windowClass);
  windowClass.menuName = "MENU";
  windowClass.className = "Vu";
  ASSERT_TRUE(win::RegisterClassExA(windowClass));
  const win::headless::ClassRecord* record = win::headless::FindClass("Vu");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->icon, "A15");
  EXPECT_EQ(record->smallIcon, "A16");
  EXPECT_EQ(record->cursor, "FISH");
  EXPECT_EQ(record->background, windowClass.background);
  EXPECT_TRUE(record->hasMenu);
  EXPECT_EQ(record->menuName, "MENU");
}

TEST_F(HeadlessTest, ScreenSizeDefaultsAndCanBeSet) {
  EXPECT_EQ(win::GetSystemMetrics(win::SM_CXSCREEN), 1024);
  EXPECT_EQ(win::GetSystemMetrics(win::SM_CYSCREEN), 768);
  win::headless::SetScreenSize(400, 300);
  EXPECT_EQ(win::GetSystemMetrics(win::SM_CXSCREEN), 400);
  EXPECT_EQ(win::GetSystemMetrics(win::SM_CYSCREEN), 300);
}

// The game's sizing: grow (0, 0, 479, 379) for the sizing frame, create a
// fixed-frame window of that outer size. Caption and menu bar cancel out, so
// the client area is 481 x 381 with or without a menu.
struct GeometryCase {
  const char* name;
  const char* menuName;
};
class GameGeometry : public HeadlessTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(GameGeometry, SizingRectOnFixedWindowGives481By381) {
  const bool withMenu = GetParam().menuName != nullptr;
  ASSERT_TRUE(Register(TestClass, GetParam().menuName));
  win::Rect rect{0, 0, 479, 379};
  win::AdjustWindowRect(&rect, win::WindowStyle::Sizing, withMenu);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  win::Window window =
      win::CreateWindowExA(TestClass, "Qo", win::WindowStyle::Fixed, 7, 9, width, height);
  ASSERT_NE(window, nullptr);
  const win::headless::WindowRecord* record = win::headless::WindowState();
  EXPECT_EQ(record->clientWidth, 481);
  EXPECT_EQ(record->clientHeight, 381);
  EXPECT_EQ(record->width, width);
  EXPECT_EQ(record->height, height);
  const gfx::sw::Surface surface = gfx::sw::WindowSurface(window);
  EXPECT_EQ(surface.width, 481);
  EXPECT_EQ(surface.height, 381);
  EXPECT_EQ(win::headless::ClientPixels().size(), 481u * 381u);
}

INSTANTIATE_TEST_SUITE_P(Headless, GameGeometry,
                         ::testing::Values(GeometryCase{"WithMenu", "MENU"},
                                           GeometryCase{"WithoutMenu", nullptr}),
                         CaseName{});

TEST_F(HeadlessTest, AdjustWindowRectAddsFrameCaptionAndMenu) {
  win::Rect fixed{10, 20, 110, 220};
  win::AdjustWindowRect(&fixed, win::WindowStyle::Fixed, false);
  const int f = win::headless::FixedFrame;
  const int c = win::headless::CaptionHeight;
  EXPECT_EQ(fixed.left, 10 - f);
  EXPECT_EQ(fixed.right, 110 + f);
  EXPECT_EQ(fixed.top, 20 - f - c);
  EXPECT_EQ(fixed.bottom, 220 + f);
  win::Rect sizing{0, 0, 0, 0};
  win::AdjustWindowRect(&sizing, win::WindowStyle::Sizing, true);
  EXPECT_EQ(sizing.right - sizing.left, 2 * (f + 1));
  EXPECT_EQ(sizing.bottom - sizing.top, 2 * (f + 1) + c + win::headless::MenuBarHeight);
}

TEST_F(HeadlessTest, CreateWindowRecordsWhatItWasGiven) {
  ASSERT_TRUE(Register());
  EXPECT_EQ(win::CreateWindowExA("NoSuchClass", "Qo", win::WindowStyle::Fixed, 0, 0, 10, 10),
            nullptr);
  win::Window window =
      win::CreateWindowExA(TestClass, "Caption", win::WindowStyle::Fixed, -43, 5, 300, 200);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(win::CreateWindowExA(TestClass, "Second", win::WindowStyle::Fixed, 0, 0, 10, 10),
            nullptr);
  const win::headless::WindowRecord* r = win::headless::WindowState();
  EXPECT_EQ(r->handle, window);
  EXPECT_EQ(r->className, TestClass);
  EXPECT_EQ(r->caption, "Caption");
  EXPECT_EQ(r->style, win::WindowStyle::Fixed);
  EXPECT_EQ(r->x, -43);
  EXPECT_EQ(r->y, 5);
  EXPECT_FALSE(r->shown);
  EXPECT_FALSE(r->destroyed);
  EXPECT_EQ(win::GetMenu(window), nullptr);  // the class names no menu

  win::ShowWindow(window, 5);
  EXPECT_TRUE(r->shown);
  EXPECT_EQ(r->showState, 5);
  EXPECT_EQ(r->showCalls, 1);
}

const win::MenuItem testItems[] = {
    {win::MenuItemKind::PopupBegin, "Game", 0},     {win::MenuItemKind::Command, "New", 10001},
    {win::MenuItemKind::Separator, nullptr, 11001}, {win::MenuItemKind::Command, "Little", 20003},
    {win::MenuItemKind::Command, "Medium", 20004},  {win::MenuItemKind::Separator, nullptr, 11001},
    {win::MenuItemKind::PopupEnd, nullptr, 0},      {win::MenuItemKind::Command, "About", 40001},
};
const win::MenuTemplate testMenu{testItems, static_cast<int>(std::size(testItems))};

const win::MenuTemplate* TestMenuLookup(const char* name) {
  return std::string(name) == "MENU" ? &testMenu : nullptr;
}

TEST_F(HeadlessTest, ClassMenuIsAttachedAndChecksGoByCommand) {
  win::headless::SetMenuLookup(&TestMenuLookup);
  ASSERT_TRUE(Register(TestClass, "MENU"));
  win::Window window =
      win::CreateWindowExA(TestClass, "Qo", win::WindowStyle::Fixed, 0, 0, 300, 200);
  win::Menu menu = win::GetMenu(window);
  ASSERT_NE(menu, nullptr);
  const std::vector<MenuEntry> entries = win::headless::MenuEntries();
  ASSERT_EQ(entries.size(), std::size(testItems));
  EXPECT_EQ(entries[1].text, "New");
  EXPECT_EQ(entries[2].kind, win::MenuItemKind::Separator);
  EXPECT_EQ(entries[7].id, 40001u);

  win::CheckMenuItem(menu, 20004, true);
  win::CheckMenuItem(menu, 20003, true);
  win::CheckMenuItem(menu, 20003, false);
  win::CheckMenuItem(menu, 55555, true);  // no such item: nothing happens
  EXPECT_EQ(win::headless::IsChecked(20004), true);
  EXPECT_EQ(win::headless::IsChecked(20003), false);
  EXPECT_EQ(win::headless::IsChecked(10001), false);
  EXPECT_EQ(win::headless::IsChecked(55555), std::nullopt);
}

TEST_F(HeadlessTest, MenuNotFoundGivesAnEmptyMenuBar) {
  win::headless::SetMenuLookup(&TestMenuLookup);
  ASSERT_TRUE(Register(TestClass, "OTHER"));
  win::Window window =
      win::CreateWindowExA(TestClass, "Qo", win::WindowStyle::Fixed, 0, 0, 300, 200);
  ASSERT_NE(win::GetMenu(window), nullptr);
  EXPECT_TRUE(win::headless::MenuEntries().empty());
  EXPECT_EQ(win::headless::WindowState()->clientHeight, 200 - 2 * win::headless::FixedFrame -
                                                            win::headless::CaptionHeight -
                                                            win::headless::MenuBarHeight);
}

TEST_F(HeadlessTest, ClientSurfaceReadsBackAndCountsPresents) {
  win::Window window = MakeWindow();
  const gfx::sw::Surface surface = gfx::sw::WindowSurface(window);
  ASSERT_NE(surface.pixels, nullptr);
  EXPECT_EQ(win::headless::Pixel(0, 0), 0u);
  surface.pixels[2 * surface.width + 5] = 0x123456;
  EXPECT_EQ(win::headless::Pixel(5, 2), 0x123456u);
  EXPECT_EQ(win::headless::ClientPixels()[static_cast<std::size_t>(2 * surface.width + 5)],
            0x123456u);
  for (const auto& [x, y] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{surface.width, 0},
                             std::pair{0, surface.height}}) {
    EXPECT_EQ(win::headless::Pixel(x, y), gfx::InvalidColour) << x << "," << y;
  }
  win::headless::FillClient(0xABCDEF);
  EXPECT_EQ(win::headless::Pixel(surface.width - 1, surface.height - 1), 0xABCDEFu);

  gfx::sw::WindowSurfaceReleased(window);
  gfx::sw::WindowSurfaceReleased(window);
  gfx::sw::WindowSurfaceReleased(nullptr);
  EXPECT_EQ(win::headless::Presents(), 2);
  EXPECT_EQ(gfx::sw::WindowSurface(nullptr).pixels, nullptr);
}

// The drawing layer's window context paints on this client area, colours
// turned from 0x00BBGGRR into the surface's 0x00RRGGBB, and its release is
// counted as a presented frame.
TEST_F(HeadlessTest, WindowContextDrawsOnTheClientArea) {
  win::Window window = MakeWindow();
  gfx::Dc dc = gfx::GetDC(window);
  ASSERT_NE(dc, nullptr);
  gfx::SetPixel(dc, 4, 3, gfx::Rgb(0x12, 0x34, 0x56));
  EXPECT_EQ(win::headless::Presents(), 0);
  gfx::ReleaseDC(window, dc);
  EXPECT_EQ(win::headless::Pixel(4, 3), 0x123456u);
  EXPECT_EQ(win::headless::Pixel(3, 3), 0u);
  EXPECT_EQ(win::headless::Presents(), 1);
}

TEST_F(HeadlessTest, CloseDestroysThroughDefWindowProcWithDestroySentFirst) {
  win::Window window = MakeWindow();
  win::SetTimer(window, 1, 100);
  bool liveDuringDestroy = false;
  reaction = [&](win::Window w, unsigned message, win::WParam wParam, win::LParam lParam) {
    if (message == win::WM_CLOSE) {
      EXPECT_EQ(win::DefWindowProcA(w, message, wParam, lParam), 0);
      // Sent before DefWindowProcA returned.
      ASSERT_FALSE(received.empty());
      EXPECT_EQ(received.back().message, win::WM_DESTROY);
      EXPECT_TRUE(win::headless::WindowState()->destroyed);
    }
    if (message == win::WM_DESTROY) {
      liveDuringDestroy = gfx::sw::WindowSurface(w).pixels != nullptr;
      win::PostQuitMessage(0);
    }
  };
  ASSERT_TRUE(win::headless::Close());
  ASSERT_TRUE(win::headless::Click(1, 1));  // purged with the window
  win::headless::AdvanceClock(500);

  EXPECT_TRUE(win::headless::PumpMessages());
  EXPECT_EQ(ReceivedMessages(), (std::vector<unsigned>{win::WM_CLOSE, win::WM_DESTROY}));
  EXPECT_TRUE(liveDuringDestroy);
  EXPECT_EQ(win::headless::DispatchCount(win::WM_DESTROY), 1);
  EXPECT_EQ(win::headless::DefaultCount(win::WM_CLOSE), 1);
  EXPECT_TRUE(win::headless::Timers().empty());
  EXPECT_EQ(win::headless::LastQuitCode(), 0);
  EXPECT_FALSE(win::headless::Click(1, 1));
  EXPECT_EQ(gfx::sw::WindowSurface(window).pixels, nullptr);
  EXPECT_EQ(win::GetMenu(window), nullptr);
}

TEST_F(HeadlessTest, DefWindowProcLeavesOtherMessagesAlone) {
  win::Window window = MakeWindow();
  for (unsigned message : {win::WM_ERASEBKGND, win::WM_LBUTTONUP, win::WM_RBUTTONDOWN, 0x7777u}) {
    EXPECT_EQ(win::DefWindowProcA(window, message, 1, 2), 0);
    EXPECT_EQ(win::headless::DefaultCount(message), 1);
  }
  EXPECT_FALSE(win::headless::WindowState()->destroyed);
}

TEST_F(HeadlessTest, ResetStartsAfresh) {
  win::Window window = MakeWindow();
  win::SetTimer(window, 1, 100);
  win::headless::Click(1, 1);
  win::PostQuitMessage(3);
  win::headless::AdvanceClock(50);
  win::headless::SetScreenSize(10, 10);
  win::headless::Reset();
  EXPECT_EQ(win::headless::WindowState(), nullptr);
  EXPECT_EQ(win::headless::FindClass(TestClass), nullptr);
  EXPECT_EQ(win::headless::Now(), 0);
  EXPECT_TRUE(win::headless::Timers().empty());
  EXPECT_FALSE(win::headless::QuitPending());
  EXPECT_EQ(win::headless::QuitRequests(), 0);
  EXPECT_EQ(win::headless::QueuedMessages(), 0);
  EXPECT_EQ(win::GetSystemMetrics(win::SM_CXSCREEN), 1024);
  EXPECT_TRUE(Register());  // the class name is free again
}

}  // namespace
}  // namespace qo::test
