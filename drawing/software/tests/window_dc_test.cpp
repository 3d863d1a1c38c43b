// GetDC and ReleaseDC of the software canvas on a stand-in window backend:
// the context draws on the surface the backend hands out, is clipped to it,
// and its release is reported once. A program of its own, so that the
// stand-in never meets a real window backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "drawing/gdi.h"
#include "drawing/software/surface.h"

namespace {

struct FakeWindow {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  int surfaceRequests = 0;
  int releases = 0;
};

FakeWindow* AsFake(gfx::Window window) { return reinterpret_cast<FakeWindow*>(window); }
gfx::Window AsWindow(FakeWindow* fake) { return reinterpret_cast<gfx::Window>(fake); }

}  // namespace

namespace gfx::sw {

Surface WindowSurface(Window window) {
  FakeWindow* fake = AsFake(window);
  ++fake->surfaceRequests;
  return Surface{fake->width, fake->height, fake->pixels.empty() ? nullptr : fake->pixels.data()};
}

void WindowSurfaceReleased(Window window) { ++AsFake(window)->releases; }

}  // namespace gfx::sw

namespace {

using gfx::Rgb;

FakeWindow MakeWindow(int width, int height) {
  FakeWindow w;
  w.width = width;
  w.height = height;
  w.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0x010203);
  return w;
}

TEST(SoftwareWindowDcTest, DrawsOnTheClientAreaInItsPixelLayout) {
  FakeWindow window = MakeWindow(6, 4);
  gfx::Dc dc = gfx::GetDC(AsWindow(&window));
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(window.surfaceRequests, 1);
  gfx::SetPixel(dc, 2, 1, Rgb(0x11, 0x22, 0x33));
  EXPECT_EQ(window.pixels[1 * 6 + 2], 0x112233u);  // 0x00RRGGBB
  EXPECT_EQ(gfx::GetPixel(dc, 2, 1), Rgb(0x11, 0x22, 0x33));
  EXPECT_EQ(gfx::GetPixel(dc, 0, 0), Rgb(0x01, 0x02, 0x03));
  EXPECT_EQ(gfx::GetPixel(dc, 6, 0), gfx::InvalidColour);
  gfx::ReleaseDC(AsWindow(&window), dc);
  EXPECT_EQ(window.releases, 1);
}

TEST(SoftwareWindowDcTest, ABlockCopyOntoTheWindowIsClippedToIt) {
  FakeWindow window = MakeWindow(5, 3);
  gfx::Dc memory = gfx::CreateCompatibleDC(nullptr);
  gfx::Bitmap bitmap = gfx::CreateCompatibleBitmap(memory, 8, 8);
  gfx::Bitmap old = gfx::SelectObject(memory, bitmap);
  gfx::Brush brush = gfx::CreateSolidBrush(Rgb(1, 1, 1));
  gfx::Pen pen = gfx::CreatePen(Rgb(1, 1, 1));
  gfx::SelectObject(memory, brush);
  gfx::SelectObject(memory, pen);
  gfx::Rectangle(memory, 0, 0, 8, 8);

  gfx::Dc dc = gfx::GetDC(AsWindow(&window));
  gfx::BitBlt(dc, 1, 1, 8, 8, memory, 0, 0);
  gfx::ReleaseDC(AsWindow(&window), dc);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(window.pixels[static_cast<std::size_t>(y * 5 + x)],
                x >= 1 && y >= 1 ? 0x010101u : 0x010203u)
          << x << ", " << y;
    }
  }
  gfx::SelectObject(memory, old);
  gfx::DeleteDC(memory);
  gfx::DeleteObject(bitmap);
  gfx::DeleteObject(brush);
  gfx::DeleteObject(pen);
}

TEST(SoftwareWindowDcTest, ContextsOfTheWindowAreCountedUntilReleased) {
  FakeWindow window = MakeWindow(2, 2);
  const int before = gfx::sw::CountLiveObjects().dcs;
  gfx::Dc dc = gfx::GetDC(AsWindow(&window));
  EXPECT_EQ(gfx::sw::CountLiveObjects().dcs, before + 1);
  gfx::DeleteDC(dc);  // not how a window's context ends: ignored
  EXPECT_EQ(gfx::sw::CountLiveObjects().dcs, before + 1);
  FakeWindow other = MakeWindow(2, 2);
  gfx::ReleaseDC(AsWindow(&other), dc);  // not this context's window: ignored
  EXPECT_EQ(other.releases, 0);
  gfx::ReleaseDC(AsWindow(&window), dc);
  gfx::ReleaseDC(AsWindow(&window), dc);  // twice: the second is ignored
  EXPECT_EQ(window.releases, 1);
  EXPECT_EQ(gfx::sw::CountLiveObjects().dcs, before);
}

// Every frame makes and releases a context of the window: the next one
// starts afresh whatever the last one was left holding.
TEST(SoftwareWindowDcTest, AContextAfterAReleaseStartsWithTheDefaults) {
  FakeWindow window = MakeWindow(8, 2);
  const gfx::sw::LiveObjects start = gfx::sw::CountLiveObjects();
  gfx::Brush brush = gfx::CreateSolidBrush(Rgb(1, 2, 3));
  gfx::Pen pen = gfx::CreatePen(Rgb(4, 5, 6));
  gfx::Dc dc = gfx::GetDC(AsWindow(&window));
  gfx::SelectObject(dc, brush);
  gfx::SelectObject(dc, pen);
  gfx::SetTextColor(dc, Rgb(7, 8, 9));
  gfx::SetBkColor(dc, Rgb(10, 11, 12));
  gfx::MoveToEx(dc, 5, 1);
  gfx::ReleaseDC(AsWindow(&window), dc);
  gfx::DeleteObject(brush);
  gfx::DeleteObject(pen);

  const int before = gfx::sw::CountLiveObjects().dcs;
  dc = gfx::GetDC(AsWindow(&window));
  EXPECT_EQ(gfx::sw::CountLiveObjects().dcs, before + 1);
  EXPECT_EQ(gfx::SetTextColor(dc, Rgb(0, 0, 0)), Rgb(0, 0, 0));
  EXPECT_EQ(gfx::SetBkColor(dc, Rgb(0, 0, 0)), Rgb(255, 255, 255));
  gfx::LineTo(dc, 2, 0);  // from the origin, in the black pen
  EXPECT_EQ(window.pixels[0], 0x000000u);
  EXPECT_EQ(window.pixels[1], 0x000000u);
  EXPECT_EQ(window.pixels[5], 0x010203u);  // untouched
  gfx::Rectangle(dc, 0, 0, 3, 3);          // inside: the white brush
  EXPECT_EQ(window.pixels[8 + 1], 0xFFFFFFu);
  gfx::ReleaseDC(AsWindow(&window), dc);
  EXPECT_EQ(gfx::sw::CountLiveObjects().dcs, before);
  // The first context let go of what it held: deleted, they are gone.
  EXPECT_EQ(gfx::sw::CountLiveObjects().brushes, start.brushes);
  EXPECT_EQ(gfx::sw::CountLiveObjects().pens, start.pens);
}

TEST(SoftwareWindowDcTest, AWindowContextHoldsNoBitmap) {
  FakeWindow window = MakeWindow(2, 2);
  gfx::Dc dc = gfx::GetDC(AsWindow(&window));
  gfx::Bitmap bitmap = gfx::CreateCompatibleBitmap(dc, 4, 4);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(gfx::SelectObject(dc, bitmap), nullptr);
  gfx::Dc memory = gfx::CreateCompatibleDC(dc);
  EXPECT_NE(memory, nullptr);
  // Refused, the bitmap is in no context: a memory context may take it.
  gfx::Bitmap old = gfx::SelectObject(memory, bitmap);
  EXPECT_NE(old, nullptr);
  gfx::SelectObject(memory, old);
  gfx::DeleteDC(memory);
  gfx::DeleteObject(bitmap);
  gfx::ReleaseDC(AsWindow(&window), dc);
}

// A backend may hand out a client area with no pixels, a size without
// memory behind it (a window whose surface could not be made), or memory
// with no width or height (a window shrunk to nothing): nothing is drawn,
// and the memory is left as it was.
TEST(SoftwareWindowDcTest, AWindowWithoutPixelsDrawsNothing) {
  struct Case {
    const char* name;
    int width, height, memory;
  };
  for (const Case& c :
       {Case{"NoSurfaceAtAll", 0, 0, 0}, Case{"ASizeButNoPixels", 6, 4, 0},
        Case{"NoWidth", 0, 4, 24}, Case{"NoHeight", 6, 0, 24}, Case{"NegativeSize", -6, -4, 24}}) {
    SCOPED_TRACE(c.name);
    FakeWindow window;
    window.width = c.width;
    window.height = c.height;
    window.pixels.assign(static_cast<std::size_t>(c.memory), 0x010203);
    gfx::Dc dc = gfx::GetDC(AsWindow(&window));
    gfx::Rectangle(dc, 0, 0, 10, 10);
    gfx::MoveToEx(dc, 0, 0);
    gfx::LineTo(dc, 5, 3);
    gfx::SetPixel(dc, 1, 1, Rgb(1, 2, 3));
    gfx::TextOutA(dc, 0, 0, "12", 2);
    gfx::Dc memory = gfx::CreateCompatibleDC(dc);
    gfx::BitBlt(dc, 0, 0, 6, 4, memory, 0, 0);
    gfx::DeleteDC(memory);
    EXPECT_EQ(gfx::GetPixel(dc, 0, 0), gfx::InvalidColour);
    gfx::ReleaseDC(AsWindow(&window), dc);
    EXPECT_EQ(window.releases, 1);
    EXPECT_EQ(window.pixels,
              std::vector<std::uint32_t>(static_cast<std::size_t>(c.memory), 0x010203));
  }
}

TEST(SoftwareWindowDcTest, TheScreenContextServesAsALikeForCanvases) {
  gfx::Dc screen = gfx::GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  gfx::Bitmap bitmap = gfx::CreateCompatibleBitmap(screen, 3, 3);
  EXPECT_NE(bitmap, nullptr);
  gfx::SetPixel(screen, 0, 0, Rgb(1, 1, 1));
  EXPECT_EQ(gfx::GetPixel(screen, 0, 0), gfx::InvalidColour);
  gfx::DeleteObject(bitmap);
  gfx::ReleaseDC(nullptr, screen);
  EXPECT_EQ(gfx::sw::CountLiveObjects().dcs, 0);
}

// ---- Damage tracking with several windows ------------------------------------

// A bitmap of its own in a memory context, one colour at first.
class Board {
 public:
  Board(int width, int height, gfx::Colour colour) {
    dc_ = gfx::CreateCompatibleDC(nullptr);
    bitmap_ = gfx::CreateCompatibleBitmap(dc_, width, height);
    old_ = gfx::SelectObject(dc_, bitmap_);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) gfx::SetPixel(dc_, x, y, colour);
    }
  }
  ~Board() {
    gfx::SelectObject(dc_, old_);
    gfx::DeleteDC(dc_);
    gfx::DeleteObject(bitmap_);
  }
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;
  gfx::Dc dc() const { return dc_; }

 private:
  gfx::Dc dc_ = nullptr;
  gfx::Bitmap bitmap_ = nullptr;
  gfx::Bitmap old_ = nullptr;
};

// The whole 4x4 board presented at the window's origin.
void Present(FakeWindow& window, const Board& board) {
  gfx::Dc dc = gfx::GetDC(AsWindow(&window));
  gfx::BitBlt(dc, 0, 0, 4, 4, board.dc(), 0, 0);
  gfx::ReleaseDC(AsWindow(&window), dc);
}

void ExpectShows(const FakeWindow& window, const Board& board) {
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const std::uint32_t p = window.pixels[static_cast<std::size_t>(y * window.width + x)];
      EXPECT_EQ(Rgb(static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF),
                    static_cast<int>(p & 0xFF)),
                gfx::GetPixel(board.dc(), x, y))
          << x << ", " << y;
    }
  }
}

TEST(SoftwareWindowDcTest, ABitmapShownOnTwoWindowsReachesBothWhole) {
  FakeWindow a = MakeWindow(4, 4);
  FakeWindow b = MakeWindow(4, 4);
  gfx::sw::EnableDamageTracking(AsWindow(&a), true);
  gfx::sw::EnableDamageTracking(AsWindow(&b), true);
  Board board(4, 4, Rgb(10, 10, 10));
  Present(a, board);
  Present(b, board);
  // Changed after `a` last showed it, but before `b` did: `a` must get it.
  gfx::SetPixel(board.dc(), 1, 1, Rgb(200, 0, 0));
  Present(b, board);
  gfx::SetPixel(board.dc(), 2, 3, Rgb(0, 200, 0));
  Present(a, board);
  ExpectShows(a, board);
  Present(b, board);
  ExpectShows(b, board);
  gfx::sw::EnableDamageTracking(AsWindow(&a), false);
  gfx::sw::EnableDamageTracking(AsWindow(&b), false);
}

// A window the backend never turned tracking on for gets every copy whole,
// whatever the backend wrote on it unseen.
TEST(SoftwareWindowDcTest, TrackingIsOffUntilTheBackendTurnsItOn) {
  static FakeWindow window = MakeWindow(4, 4);  // at an address no other window had
  Board board(4, 4, Rgb(10, 10, 10));
  Present(window, board);
  std::fill(window.pixels.begin(), window.pixels.end(), 0x010203);
  Present(window, board);
  ExpectShows(window, board);
}

// A bitmap made after another was shown is not a repeat of that copy, even
// where the old one's copy was the program's first (as when ctest runs this
// test alone).
TEST(SoftwareWindowDcTest, ANewBitmapIsNeverTakenForOneShownBefore) {
  FakeWindow window = MakeWindow(4, 4);
  gfx::sw::EnableDamageTracking(AsWindow(&window), true);
  {
    Board first(4, 4, Rgb(10, 10, 10));
    Present(window, first);
  }
  gfx::Dc dc = gfx::CreateCompatibleDC(nullptr);
  gfx::Bitmap bitmap = gfx::CreateCompatibleBitmap(dc, 4, 4);  // black but one pixel
  gfx::Bitmap old = gfx::SelectObject(dc, bitmap);
  gfx::SetPixel(dc, 1, 2, Rgb(200, 0, 0));
  gfx::Dc windowDc = gfx::GetDC(AsWindow(&window));
  gfx::BitBlt(windowDc, 0, 0, 4, 4, dc, 0, 0);
  gfx::ReleaseDC(AsWindow(&window), windowDc);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(window.pixels[static_cast<std::size_t>(y * 4 + x)],
                x == 1 && y == 2 ? 0xC80000u : 0u)
          << x << ", " << y;
    }
  }
  gfx::SelectObject(dc, old);
  gfx::DeleteDC(dc);
  gfx::DeleteObject(bitmap);
  gfx::sw::EnableDamageTracking(AsWindow(&window), false);
}

TEST(SoftwareWindowDcTest, ANewClientAreaGetsAWholeCopy) {
  FakeWindow window = MakeWindow(4, 4);
  gfx::sw::EnableDamageTracking(AsWindow(&window), true);
  Board board(4, 4, Rgb(10, 10, 10));
  Present(window, board);
  // The backend hands out a fresh buffer of the same size; it forgot to say.
  gfx::Dc old = gfx::GetDC(AsWindow(&window));
  std::vector<std::uint32_t> fresh(window.pixels.size(), 0x010203);
  window.pixels.swap(fresh);
  Present(window, board);
  ExpectShows(window, board);

  // A context made before the change copies onto the old buffer: that does
  // not tell what the new one shows.
  std::fill(window.pixels.begin(), window.pixels.end(), 0x010203);
  gfx::sw::InvalidateWindowSurface(AsWindow(&window));
  gfx::Dc current = gfx::GetDC(AsWindow(&window));
  gfx::BitBlt(old, 0, 0, 4, 4, board.dc(), 0, 0);
  gfx::BitBlt(current, 0, 0, 4, 4, board.dc(), 0, 0);
  ExpectShows(window, board);
  gfx::ReleaseDC(AsWindow(&window), current);
  gfx::ReleaseDC(AsWindow(&window), old);
  gfx::sw::EnableDamageTracking(AsWindow(&window), false);
}

}  // namespace
