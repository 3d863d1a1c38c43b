// GetDC and ReleaseDC of the software canvas on a stand-in window backend:
// the context draws on the surface the backend hands out, is clipped to it,
// and its release is reported once. A program of its own, so that the
// stand-in never meets a real window backend.
#include <gtest/gtest.h>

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

TEST(SoftwareWindowDcTest, AWindowContextHoldsNoBitmap) {
  FakeWindow window = MakeWindow(2, 2);
  gfx::Dc dc = gfx::GetDC(AsWindow(&window));
  gfx::Bitmap bitmap = gfx::CreateCompatibleBitmap(dc, 4, 4);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(gfx::SelectObject(dc, bitmap), nullptr);
  gfx::Dc memory = gfx::CreateCompatibleDC(dc);
  EXPECT_NE(memory, nullptr);
  gfx::DeleteDC(memory);
  gfx::DeleteObject(bitmap);
  gfx::ReleaseDC(AsWindow(&window), dc);
}

TEST(SoftwareWindowDcTest, AWindowWithoutPixelsDrawsNothing) {
  FakeWindow window;  // no surface at all
  gfx::Dc dc = gfx::GetDC(AsWindow(&window));
  gfx::Rectangle(dc, 0, 0, 10, 10);
  gfx::TextOutA(dc, 0, 0, "12", 2);
  EXPECT_EQ(gfx::GetPixel(dc, 0, 0), gfx::InvalidColour);
  gfx::ReleaseDC(AsWindow(&window), dc);
  EXPECT_EQ(window.releases, 1);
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

}  // namespace
