// The headless window: classes, the record of the window, menu, client area.
#include <string>

#include "shell/portable/tests/window_fixture.h"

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
