// The window layer every backend without a system window keeps: the frame a
// window is sized by, and a window's destruction, as the headless backend
// serves them.
#include <ostream>

#include "shell/portable/tests/window_fixture.h"

namespace qo::test {
namespace {

// The game's sizing: grow (0, 0, 479, 379) for the sizing frame, create a
// fixed-frame window of that outer size. Caption and menu bar cancel out, so
// the client area is 481 x 381 with or without a menu.
struct GeometryCase {
  const char* name;
  const char* menuName;
};
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }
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
      EXPECT_EQ(received.back().wParam, 0u);
      EXPECT_EQ(received.back().lParam, 0);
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

TEST_F(HeadlessTest, DefaultPaintHandlingValidates) {
  win::Window window = MakeShownWindow();
  win::headless::Invalidate();
  win::Msg msg;
  ASSERT_TRUE(win::GetMessageA(&msg));
  ASSERT_EQ(msg.message, win::WM_PAINT);
  EXPECT_EQ(win::DefWindowProcA(window, msg.message, msg.wParam, msg.lParam), 0);
  EXPECT_FALSE(win::headless::PaintPending());
  EXPECT_FALSE(win::GetMessageA(&msg));
  EXPECT_TRUE(win::headless::Starved());
}

}  // namespace
}  // namespace qo::test
