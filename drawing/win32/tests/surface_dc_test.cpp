// The GDI backend over a window whose client area is a pixel surface, as the
// headless window provides it: what is drawn through GetDC reaches the
// surface, and canvases made compatible with that context keep exact colours.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drawing/gdi.h"
#include "drawing/software/surface.h"

namespace {

// A stand-in for the window backend: one surface per fake window.
struct FakeWindow {
  int width = 0;
  int height = 0;
  // Rows run top to bottom without padding, so pixel (x, y) sits at y * width + x, as 0x00RRGGBB.
  std::vector<std::uint32_t> pixels;
  int releases = 0;
};

FakeWindow* AsFake(gfx::Window window) { return reinterpret_cast<FakeWindow*>(window); }
gfx::Window AsWindow(FakeWindow& fake) { return reinterpret_cast<gfx::Window>(&fake); }

}  // namespace

namespace gfx::sw {

// These two functions sit outside the anonymous namespace so that they have external linkage. The
// surface gets the address of the vector's storage, so `pixels` must not be reallocated while a
// context may still use it.
Surface WindowSurface(Window window) {
  FakeWindow* fake = AsFake(window);
  return Surface{fake->width, fake->height, fake->pixels.data()};
}

void WindowSurfaceReleased(Window window) { ++AsFake(window)->releases; }

}  // namespace gfx::sw

namespace {

// Each test starts from a window of one colour and a count of the live drawing objects. TearDown
// compares the counts again, so a test must release or delete every context, brush, pen and bitmap
// it makes, or it fails even when its pixels are right.
class SurfaceDc : public ::testing::Test {
 protected:
  void SetUp() override {
    window.width = 481;
    window.height = 381;
    // The three channels of the fill differ, so a swapped red and blue would show when a pixel is
    // read back.
    window.pixels.assign(static_cast<std::size_t>(window.width) * window.height, 0x00123456u);
    // A baseline rather than zero: objects alive before the test are not held against it.
    before = gfx::sw::CountLiveObjects();
  }
  void TearDown() override {
    const gfx::sw::LiveObjects after = gfx::sw::CountLiveObjects();
    EXPECT_EQ(after.dcs, before.dcs);
    EXPECT_EQ(after.brushes, before.brushes);
    EXPECT_EQ(after.pens, before.pens);
    EXPECT_EQ(after.bitmaps, before.bitmaps);
  }
  std::uint32_t At(int x, int y) const {
    // No bounds check: x must be below 481 and y below 381. At(7, 5) reads index 5 * 481 + 7 =
    // 2412.
    return window.pixels[static_cast<std::size_t>(y) * window.width + x];
  }

  FakeWindow window;
  gfx::sw::LiveObjects before;
};

TEST_F(SurfaceDc, ReadsTheSurfaceAndWritesItBackOnRelease) {
  window.pixels[5 * 481 + 7] = 0x00A0B0C0u;  // 0x00RRGGBB
  gfx::Dc dc = gfx::GetDC(AsWindow(window));
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(gfx::GetPixel(dc, 7, 5), gfx::Rgb(0xA0, 0xB0, 0xC0));
  EXPECT_EQ(gfx::GetPixel(dc, 0, 0), gfx::Rgb(0x12, 0x34, 0x56));

  gfx::Brush brush = gfx::CreateSolidBrush(gfx::Rgb(10, 20, 30));
  gfx::Pen pen = gfx::CreatePen(gfx::Rgb(200, 100, 50));
  gfx::Brush oldBrush = gfx::SelectObject(dc, brush);
  gfx::Pen oldPen = gfx::SelectObject(dc, pen);
  // Of the 20 x 20 rectangle only columns 470 to 480 and rows 370 to 380 exist. Its right and
  // bottom outline fall outside, which is why the corner pixel (480, 380) below has the brush's
  // colour and not the pen's.
  gfx::Rectangle(dc, 470, 370, 490, 390);  // clipped at the client area's edge
  // The old objects go back in first, so that brush and pen are no longer selected when they are
  // deleted.
  gfx::SelectObject(dc, oldBrush);
  gfx::SelectObject(dc, oldPen);
  EXPECT_EQ(window.releases, 0);
  gfx::ReleaseDC(AsWindow(window), dc);
  gfx::DeleteObject(brush);
  gfx::DeleteObject(pen);

  EXPECT_EQ(window.releases, 1);
  EXPECT_EQ(At(470, 370), 0x00C86432u);  // the outline
  EXPECT_EQ(At(471, 371), 0x000A141Eu);  // the inside
  EXPECT_EQ(At(480, 380), 0x000A141Eu);
  EXPECT_EQ(At(469, 370), 0x00123456u);
  EXPECT_EQ(At(7, 5), 0x00A0B0C0u);
}

TEST_F(SurfaceDc, CompatibleCanvasKeepsExactColours) {
  gfx::Dc windowDc = gfx::GetDC(AsWindow(window));
  gfx::Dc canvas = gfx::CreateCompatibleDC(windowDc);
  gfx::Bitmap bitmap = gfx::CreateCompatibleBitmap(windowDc, 481, 361);
  // Released before the canvas is drawn on: canvas and bitmap have to work without the context
  // they were made from.
  gfx::ReleaseDC(AsWindow(window), windowDc);
  gfx::Bitmap old = gfx::SelectObject(canvas, bitmap);

  // Every value of each channel, and pure black, read back as written.
  for (int v = 0; v < 256; ++v) {
    gfx::SetPixel(canvas, v, 0, gfx::Rgb(v, 0, 0));
    gfx::SetPixel(canvas, v, 1, gfx::Rgb(0, v, 0));
    gfx::SetPixel(canvas, v, 2, gfx::Rgb(0, 0, v));
    // Mixes the channels, so a value leaking from one into another is caught: v = 77 writes (77,
    // 178, 38).
    gfx::SetPixel(canvas, v, 3, gfx::Rgb(v, 255 - v, v / 2));
  }
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(gfx::GetPixel(canvas, v, 0), gfx::Rgb(v, 0, 0));
    EXPECT_EQ(gfx::GetPixel(canvas, v, 1), gfx::Rgb(0, v, 0));
    EXPECT_EQ(gfx::GetPixel(canvas, v, 2), gfx::Rgb(0, 0, v));
    EXPECT_EQ(gfx::GetPixel(canvas, v, 3), gfx::Rgb(v, 255 - v, v / 2));
  }
  // One step outside the 481 x 361 bitmap on the left, right and bottom; the valid columns are 0
  // to 480 and the rows 0 to 360.
  EXPECT_EQ(gfx::GetPixel(canvas, -1, 0), gfx::InvalidColour);
  EXPECT_EQ(gfx::GetPixel(canvas, 481, 0), gfx::InvalidColour);
  EXPECT_EQ(gfx::GetPixel(canvas, 0, 361), gfx::InvalidColour);

  // A copy to the window lands on its surface unchanged.
  windowDc = gfx::GetDC(AsWindow(window));
  // Column v of the canvas lands at x = 100 + v and row r at y = 200 + r, so v = 77 (0x4D) is
  // checked at x = 177.
  gfx::BitBlt(windowDc, 100, 200, 256, 4, canvas, 0, 0);
  gfx::ReleaseDC(AsWindow(window), windowDc);
  EXPECT_EQ(At(100 + 77, 200), 0x004D0000u);
  EXPECT_EQ(At(100 + 77, 201), 0x00004D00u);
  EXPECT_EQ(At(100 + 77, 202), 0x0000004Du);
  EXPECT_EQ(At(100, 200), 0x00000000u);

  gfx::SelectObject(canvas, old);
  gfx::DeleteDC(canvas);
  gfx::DeleteObject(bitmap);
}

TEST_F(SurfaceDc, DamageIsWhatContextsChanged) {
  gfx::sw::TakeWindowDamage(AsWindow(window));  // what earlier tests left
  gfx::Dc dc = gfx::GetDC(AsWindow(window));
  gfx::ReleaseDC(AsWindow(window), dc);
  EXPECT_TRUE(gfx::sw::TakeWindowDamage(AsWindow(window)).Empty());

  dc = gfx::GetDC(AsWindow(window));
  gfx::SetPixel(dc, 10, 20, gfx::Rgb(1, 2, 3));
  gfx::SetPixel(dc, 30, 5, gfx::Rgb(1, 2, 3));
  // If this write counted as damage, the right and bottom edges below would both be 41.
  gfx::SetPixel(dc, 40, 40, gfx::Rgb(0x12, 0x34, 0x56));  // the colour already there
  gfx::ReleaseDC(AsWindow(window), dc);
  // The bounds span the two changed pixels (10, 20) and (30, 5), with right and bottom one past
  // the last: 30 + 1 and 20 + 1. Taking the damage also clears it, so the second take is empty.
  const gfx::sw::Rect damage = gfx::sw::TakeWindowDamage(AsWindow(window)).Bounds();
  EXPECT_EQ(damage.left, 10);
  EXPECT_EQ(damage.top, 5);
  EXPECT_EQ(damage.right, 31);
  EXPECT_EQ(damage.bottom, 21);
  EXPECT_TRUE(gfx::sw::TakeWindowDamage(AsWindow(window)).Empty());
}

TEST_F(SurfaceDc, ASecondContextAtOnceSeesTheSameSurface) {
  gfx::Dc first = gfx::GetDC(AsWindow(window));
  gfx::Dc second = gfx::GetDC(AsWindow(window));
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  gfx::SetPixel(second, 1, 1, gfx::Rgb(1, 2, 3));
  gfx::ReleaseDC(AsWindow(window), second);
  // The second context's pixel has to reach the surface on its own release, while the first is
  // still out.
  EXPECT_EQ(At(1, 1), 0x00010203u);
  gfx::ReleaseDC(AsWindow(window), first);
  EXPECT_EQ(window.releases, 2);
}

TEST_F(SurfaceDc, DeletingTwiceCountsOnce) {
  gfx::Dc canvas = gfx::CreateCompatibleDC(nullptr);
  gfx::Brush brush = gfx::CreateSolidBrush(gfx::Rgb(1, 1, 1));
  gfx::Brush old = gfx::SelectObject(canvas, brush);
  const int brushes = gfx::sw::CountLiveObjects().brushes;
  // Deleted once while still selected and once after it is deselected; the two calls together must
  // lower the count by exactly one.
  gfx::DeleteObject(brush);
  gfx::SelectObject(canvas, old);
  gfx::DeleteObject(brush);
  EXPECT_EQ(gfx::sw::CountLiveObjects().brushes, brushes - 1);
  gfx::DeleteDC(canvas);
}

}  // namespace
