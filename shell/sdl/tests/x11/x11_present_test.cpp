// What the X server shows of the game's window equals the composed screen
// after every update, small damage sent as plain images and large damage
// through SDL's shared memory alike, at zoom 1, 2 and 3. Run on a real X
// server (xvfb-run); the window's pixels are read back from the server.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "shell/sdl/sdl_backend.h"

// Last: Xlib's macros (None, Bool, ...) clash with names in the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace win::sdl {
namespace {

constexpr unsigned Sentinel = 99;
constexpr int ClientW = 481;
constexpr int ClientH = 381;

std::int32_t Procedure(Window window, unsigned message, WParam wParam, LParam lParam) {
  if (message == WM_PAINT) {
    ValidateRect(window);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

struct Area {
  int left, top, width, height;
};

// One present of a few rectangles, each filled with a pattern that differs
// from pixel to pixel and from one present to the next, so that a rectangle
// put at the wrong place, with the wrong row length, or not at all shows.
struct Case {
  const char* name;
  std::vector<Area> rects;
  bool plain;  // small enough to go as plain images
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases{
      {"the whole client area", {{0, 0, ClientW, ClientH}}, false},
      {"one cell of the strip", {{150, 365, 12, 14}}, true},
      {"the client's top-left corner", {{0, 0, 9, 5}}, true},
      {"the bottom-right corner", {{470, 372, 11, 9}}, true},
      {"three rectangles far apart",
       {{30, 40, 20, 10}, {400, 100, 17, 30}, {220, 360, 40, 8}},
       true},
      {"one pixel", {{241, 190, 1, 1}}, true},
  };
  return cases;
}

class X11Present : public testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_TRUE(OpenDisplay());
    WindowClass c;
    c.procedure = &Procedure;
    c.background = gfx::CreateSolidBrush(gfx::Rgb(0, 0, 0));
    c.className = "QoX11PresentTest";
    ASSERT_TRUE(RegisterClassExA(c));
  }

  void SetUp() override {
    ForceZoom(GetParam());
    Rect r{0, 0, ClientW - 2, ClientH - 2};
    AdjustWindowRect(&r, WindowStyle::Sizing, false);
    window_ = CreateWindowExA("QoX11PresentTest", "Qo", WindowStyle::Fixed, 10, 10,
                              r.right - r.left, r.bottom - r.top);
    ForceZoom(0);
    ASSERT_NE(window_, nullptr);
    ShowWindow(window_, 1);
    SetTimer(window_, Sentinel, 10);
    ASSERT_EQ(ClientWidth(window_), ClientW);
    ASSERT_EQ(ClientHeight(window_), ClientH);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(NativeWindow(window_), &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    display_ = info.info.x11.display;
    xwindow_ = info.info.x11.window;
    // Mapped and shown: a few rounds of the loop.
    for (int i = 0; i < 5; ++i) Pump();
  }

  void TearDown() override {
    if (NativeWindow(window_) != nullptr) DefWindowProcA(window_, WM_CLOSE, 0, 0);
    Msg m;
    PostQuitMessage(0);
    while (GetMessageA(&m)) {
    }
  }

  // Messages up to the next sentinel tick.
  void Pump() {
    Msg m;
    for (int i = 0; i < 1000 && GetMessageA(&m); ++i) {
      if (m.message == WM_TIMER && m.wParam == Sentinel) return;
      DispatchMessageA(&m);
    }
  }

  void Paint(const Area& a, int seed) {
    gfx::Dc dc = gfx::GetDC(window_);
    for (int y = a.top; y < a.top + a.height; ++y) {
      for (int x = a.left; x < a.left + a.width; ++x) {
        gfx::SetPixel(dc, x, y,
                      gfx::Rgb((x * 7 + seed * 31) & 255, (y * 13 + seed) & 255,
                               (x + y * 3 + seed * 5) & 255));
      }
    }
    gfx::ReleaseDC(window_, dc);
  }

  // Pixels of the window on the server that differ from the composed
  // screen, with the first one named in `first`.
  int Differences(std::string* first) {
    XSync(display_, False);  // every request handled
    const SDL_Surface* s = SDL_GetWindowSurface(NativeWindow(window_));
    XImage* image = XGetImage(display_, xwindow_, 0, 0, static_cast<unsigned>(s->w),
                              static_cast<unsigned>(s->h), AllPlanes, ZPixmap);
    if (image == nullptr) {
      *first = "no image from the server";
      return -1;
    }
    int differ = 0;
    for (int y = 0; y < s->h; ++y) {
      for (int x = 0; x < s->w; ++x) {
        std::uint32_t want = 0;
        std::memcpy(&want, static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4, 4);
        want &= 0xffffff;
        const auto got = static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xffffff;
        if (got != want && differ++ == 0) {
          *first = "at " + std::to_string(x) + "," + std::to_string(y) + " the server has " +
                   std::to_string(got) + ", the screen " + std::to_string(want);
        }
      }
    }
    XDestroyImage(image);
    return differ;
  }

  Window window_ = nullptr;
  Display* display_ = nullptr;
  ::Window xwindow_ = 0;
};

TEST_P(X11Present, TheServerShowsTheComposedScreenAfterEachUpdate) {
  ASSERT_STREQ(PresentPathName(window_), "window surface");
  ASSERT_EQ(ZoomOf(window_), GetParam());
  int seed = 1;
  for (int round = 0; round < 2; ++round) {  // each case over the last one's pixels
    for (const Case& c : Cases()) {
      SCOPED_TRACE(c.name);
      const int plainBefore = PlainImagePushCount();
      const int updatesBefore = ScreenUpdateCount();
      for (const Area& a : c.rects) Paint(a, seed);
      ++seed;
      FlushScreen();
      ASSERT_EQ(ScreenUpdateCount(), updatesBefore + 1);
      // At zoom 3 a strip cell is still small; the whole window never is.
      EXPECT_EQ(PlainImagePushCount() - plainBefore, c.plain ? 1 : 0);
      std::string first;
      EXPECT_EQ(Differences(&first), 0) << first;
      Pump();  // the loop runs between presents, as in play
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Zooms, X11Present, testing::Values(1, 2, 3));

}  // namespace
}  // namespace win::sdl
