// Damage tracking of the software canvas on the headless window: a repeated
// block copy onto a window that opted in copies only what can differ, and the
// window shows the same pixels as after a full copy; TakeWindowDamage covers
// every pixel that contexts changed.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "drawing/gdi.h"
#include "drawing/software/surface.h"
#include "shell/headless/headless.h"
#include "shell/win.h"
#include "tests/support/case_name.h"

namespace {

namespace hl = win::headless;
using gfx::Rgb;
using gfx::sw::Rect;

constexpr int ClientWidth = 40;
constexpr int ClientHeight = 30;

std::int32_t DefaultProcedure(win::Window window, unsigned message, win::WParam wParam,
                              win::LParam lParam) {
  return win::DefWindowProcA(window, message, wParam, lParam);
}

// A memory context with a bitmap of its own.
struct Source {
  gfx::Dc dc = nullptr;
  gfx::Bitmap bitmap = nullptr;
  gfx::Bitmap old = nullptr;
};

// A block copy: target (x, y), size, source point.
struct Geometry {
  int x, y, width, height, sourceX, sourceY;
};

// The headless window (ClientWidth x ClientHeight), two source bitmaps and a
// few brushes, pens and a font; given back at the end.
class World {
 public:
  World() {
    hl::Reset();
    win::WindowClass windowClass;
    windowClass.procedure = &DefaultProcedure;
    windowClass.className = "DamageTest";
    EXPECT_TRUE(win::RegisterClassExA(windowClass));
    window_ = win::CreateWindowExA("DamageTest", "", win::WindowStyle::Fixed, 0, 0,
                                   ClientWidth + 2 * hl::FixedFrame,
                                   ClientHeight + 2 * hl::FixedFrame + hl::CaptionHeight);
    EXPECT_NE(window_, nullptr);
    EXPECT_EQ(hl::ClientSurface().width, ClientWidth);
    EXPECT_EQ(hl::ClientSurface().height, ClientHeight);
    const std::array<std::array<int, 2>, 2> sizes{{{32, 24}, {40, 30}}};
    for (std::size_t i = 0; i < sources_.size(); ++i) {
      Source& s = sources_[i];
      s.dc = gfx::CreateCompatibleDC(nullptr);
      s.bitmap = gfx::CreateCompatibleBitmap(s.dc, sizes[i][0], sizes[i][1]);
      s.old = gfx::SelectObject(s.dc, s.bitmap);
    }
    const std::array<gfx::Colour, Colours> colours{Rgb(0, 0, 0), Rgb(255, 255, 255),
                                                   Rgb(200, 30, 40), Rgb(10, 120, 250)};
    for (int i = 0; i < Colours; ++i) {
      brushes_[static_cast<std::size_t>(i)] =
          gfx::CreateSolidBrush(colours[static_cast<std::size_t>(i)]);
      pens_[static_cast<std::size_t>(i)] = gfx::CreatePen(colours[static_cast<std::size_t>(i)]);
    }
    font_ = gfx::CreateFontA(12, 0, gfx::WeightBold, "Arial");
  }
  ~World() {
    gfx::sw::EnableDamageTracking(window_, false);
    for (Source& s : sources_) {
      gfx::SelectObject(s.dc, s.old);
      gfx::DeleteDC(s.dc);
      gfx::DeleteObject(s.bitmap);
    }
    for (int i = 0; i < Colours; ++i) {
      gfx::DeleteObject(brushes_[static_cast<std::size_t>(i)]);
      gfx::DeleteObject(pens_[static_cast<std::size_t>(i)]);
    }
    gfx::DeleteObject(font_);
    hl::Reset();
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static constexpr int Colours = 4;

  win::Window window() const { return window_; }
  gfx::Dc source(int i) const { return sources_[static_cast<std::size_t>(i)].dc; }
  gfx::Brush brush(int i) const { return brushes_[static_cast<std::size_t>(i)]; }
  gfx::Pen pen(int i) const { return pens_[static_cast<std::size_t>(i)]; }
  gfx::Font font() const { return font_; }

  // Fills a rectangle of a memory or window context in one colour.
  void Paint(gfx::Dc dc, int left, int top, int right, int bottom, int colour) const {
    gfx::SelectObject(dc, brush(colour));
    gfx::SelectObject(dc, pen(colour));
    gfx::Rectangle(dc, left, top, right, bottom);
  }

  // One frame: the block copy onto the window, as the game presents.
  void Present(int sourceIndex, const Geometry& g) const {
    gfx::Dc dc = gfx::GetDC(window_);
    gfx::BitBlt(dc, g.x, g.y, g.width, g.height, source(sourceIndex), g.sourceX, g.sourceY);
    gfx::ReleaseDC(window_, dc);
  }

  // The window's backend writing its pixels itself, unseen by the canvas.
  static void BackendFill(int left, int top, int right, int bottom, std::uint32_t rgb) {
    const gfx::sw::Surface s = hl::ClientSurface();
    for (int y = std::max(top, 0); y < std::min(bottom, s.height); ++y) {
      for (int x = std::max(left, 0); x < std::min(right, s.width); ++x) {
        s.pixels[static_cast<std::size_t>(y * s.width + x)] = rgb;
      }
    }
  }

 private:
  win::Window window_ = nullptr;
  std::array<Source, 2> sources_{};
  std::array<gfx::Brush, Colours> brushes_{};
  std::array<gfx::Pen, Colours> pens_{};
  gfx::Font font_ = nullptr;
};

// The window's pixel as a colour of the drawing layer.
gfx::Colour WindowAt(int x, int y) {
  const std::uint32_t p = hl::Pixel(x, y);
  return Rgb(static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF),
             static_cast<int>(p & 0xFF));
}

bool Inside(const Rect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

std::string Describe(const Rect& r) {
  return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
         std::to_string(r.right) + ", " + std::to_string(r.bottom) + "}";
}

bool Inside(const gfx::sw::DamageList& list, int x, int y) {
  for (const Rect& r : list) {
    if (Inside(r, x, y)) return true;
  }
  return false;
}

std::string Describe(const gfx::sw::DamageList& list) {
  std::string out = "[";
  for (const Rect& r : list) out += (out.size() > 1 ? " " : "") + Describe(r);
  return out + "]";
}

bool SameRect(const Rect& a, const Rect& b) {
  return (a.Empty() && b.Empty()) ||
         (a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom);
}

// ---- Which copies take the shortcut -------------------------------------------

// A frame is presented from source 0 (a board with a few marks) with
// `first`; then a probe pixel is written on the window behind the canvas's
// back, a small tile is drawn on the source and `between` runs; then the
// frame is presented again with `second`. A full copy overwrites the probe;
// the shortcut copies only the tile (and what it was told of), so the probe
// survives. Either way every other pixel of the block shows the source.
struct ShortcutCase {
  const char* name;
  bool tracking;
  Geometry first;
  Geometry second;
  int secondSource;
  void (*between)(const World&);
  bool probeSurvives;
};
// Test listings show the case's name, not its bytes.
void PrintTo(const ShortcutCase& c, std::ostream* os) { *os << c.name; }

constexpr Geometry Board{0, 0, 32, 24, 0, 0};
constexpr int ProbeX = 20;
constexpr int ProbeY = 14;
constexpr std::uint32_t ProbeRgb = 0x00FF00;
constexpr Rect Tile{4, 4, 10, 9};
constexpr Geometry Inset{0, 0, 30, 22, 0, 0};

void Nothing(const World&) {}

const ShortcutCase ShortcutCases[] = {
    {"RepeatOnATrackedWindow", true, Board, Board, 0, &Nothing, true},
    {"RepeatWithTrackingOff", false, Board, Board, 0, &Nothing, false},
    {"ClippedToTheSameBlock", true, Board, {0, 0, 500, 400, 0, 0}, 0, &Nothing, true},
    {"ToAnotherPlace", true, Inset, {1, 1, 30, 22, 0, 0}, 0, &Nothing, false},
    // One coordinate apart, each alone, where another coordinate equals it.
    {"OneColumnRight", true, {0, 1, 30, 22, 0, 0}, {1, 1, 30, 22, 0, 0}, 0, &Nothing, false},
    {"OneColumnLeft", true, {1, 1, 30, 22, 0, 0}, {0, 1, 30, 22, 0, 0}, 0, &Nothing, false},
    {"OneRowUp", true, {0, 1, 30, 22, 0, 0}, {0, 0, 30, 22, 0, 0}, 0, &Nothing, false},
    {"OneRowDown", true, Inset, {0, 1, 30, 22, 0, 0}, 0, &Nothing, false},
    {"FromOneColumnLeft", true, {0, 0, 30, 22, 0, 1}, {0, 0, 30, 22, 1, 1}, 0, &Nothing, false},
    {"FromOneColumnRight", true, {0, 0, 30, 22, 1, 0}, Inset, 0, &Nothing, false},
    {"FromAnotherPlace", true, Inset, {0, 0, 30, 22, 1, 1}, 0, &Nothing, false},
    {"OfAnotherWidth", true, Inset, {0, 0, 29, 22, 0, 0}, 0, &Nothing, false},
    {"OfAnotherHeight", true, Inset, {0, 0, 30, 21, 0, 0}, 0, &Nothing, false},
    {"FromAnotherBitmap", true, Board, Board, 1, &Nothing, false},
    {"AfterACopyOfAnotherBitmap", true, Board, Board, 0,
     [](const World& w) { w.Present(1, Board); }, false},
    {"AfterTheBackendRewroteTheWindow", true, Board, Board, 0,
     [](const World&) {
       hl::FillClient(0x00FFFF);
       gfx::sw::InvalidateWindowSurface(hl::WindowState()->handle);
     },
     false},
    {"AfterTheBackendRewroteTheProbe", true, Board, Board, 0,
     [](const World& w) {
       gfx::sw::InvalidateWindowSurface(w.window(), Rect{ProbeX, ProbeY, ProbeX + 1, ProbeY + 1});
     },
     false},
    {"AfterTheBackendRewroteElsewhere", true, Board, Board, 0,
     [](const World& w) {
       World::BackendFill(0, 20, 8, 24, 0x00FFFF);
       gfx::sw::InvalidateWindowSurface(w.window(), Rect{0, 20, 8, 24});
     },
     true},
    {"AfterTrackingWasTurnedOnAgain", true, Board, Board, 0,
     [](const World& w) { gfx::sw::EnableDamageTracking(w.window(), true); }, false},
    {"AfterAContextDrewOverTheProbe", true, Board, Board, 0,
     [](const World& w) {
       gfx::Dc dc = gfx::GetDC(w.window());
       gfx::SetPixel(dc, ProbeX, ProbeY, Rgb(1, 2, 3));
       gfx::ReleaseDC(w.window(), dc);
     },
     false},
    {"AfterAContextDrewBesideTheBlock", true, Board, Board, 0,
     [](const World& w) {
       gfx::Dc dc = gfx::GetDC(w.window());
       w.Paint(dc, 0, 24, 40, 30, 3);
       gfx::ReleaseDC(w.window(), dc);
     },
     true},
    {"AfterAContextDrewInsideTheBlock", true, Board, Board, 0,
     [](const World& w) {
       gfx::Dc dc = gfx::GetDC(w.window());
       w.Paint(dc, 26, 2, 30, 6, 3);
       gfx::ReleaseDC(w.window(), dc);
     },
     true},  // The tile lies partly left of and above the block's source.
    {"OfABlockRightOfTheTile", true, {7, 1, 24, 12, 7, 1}, {7, 1, 24, 12, 7, 1}, 0, &Nothing, true},
    {"OfABlockBelowTheTile", true, {1, 7, 12, 16, 1, 7}, {1, 7, 12, 16, 1, 7}, 0, &Nothing, true},
};

class ShortcutTest : public ::testing::TestWithParam<ShortcutCase> {};

TEST_P(ShortcutTest, CopiesAllThatCanDifferAndNoMore) {
  const ShortcutCase& c = GetParam();
  World w;
  w.Paint(w.source(0), 0, 0, 32, 24, 0);
  w.Paint(w.source(0), 18, 12, 30, 20, 2);
  w.Paint(w.source(1), 0, 0, 40, 30, 1);
  gfx::sw::EnableDamageTracking(w.window(), c.tracking);
  w.Present(0, c.first);

  World::BackendFill(ProbeX, ProbeY, ProbeX + 1, ProbeY + 1, ProbeRgb);
  w.Paint(w.source(0), Tile.left, Tile.top, Tile.right, Tile.bottom, 3);
  c.between(w);
  (void)gfx::sw::TakeWindowDamage(w.window());
  const std::vector<std::uint32_t> before = hl::ClientPixels();
  w.Present(c.secondSource, c.second);

  const gfx::Dc source = w.source(c.secondSource);
  const Rect block{std::max(c.second.x, 0), std::max(c.second.y, 0),
                   std::min(c.second.x + c.second.width, ClientWidth),
                   std::min(c.second.y + c.second.height, ClientHeight)};
  for (int y = block.top; y < block.bottom; ++y) {
    for (int x = block.left; x < block.right; ++x) {
      const gfx::Colour shown = gfx::GetPixel(source, x - c.second.x + c.second.sourceX,
                                              y - c.second.y + c.second.sourceY);
      if (shown == gfx::InvalidColour) continue;  // beyond the source: not copied
      if (x == ProbeX && y == ProbeY && c.probeSurvives) continue;
      ASSERT_EQ(WindowAt(x, y), shown) << x << ", " << y;
    }
  }
  // Outside the block the window stays as it was.
  const std::vector<std::uint32_t> after = hl::ClientPixels();
  for (int y = 0; y < ClientHeight; ++y) {
    for (int x = 0; x < ClientWidth; ++x) {
      const auto at = static_cast<std::size_t>(y * ClientWidth + x);
      if (Inside(block, x, y)) continue;
      ASSERT_EQ(after[at], before[at]) << x << ", " << y;
    }
  }
  EXPECT_EQ(hl::Pixel(ProbeX, ProbeY) == ProbeRgb, c.probeSurvives);
  // What the second copy wrote: just the tile when it took the shortcut.
  const gfx::sw::DamageList damage = gfx::sw::TakeWindowDamage(w.window());
  if (c.probeSurvives) {
    EXPECT_FALSE(Inside(damage, ProbeX, ProbeY)) << Describe(damage);
    // The tile where the block shows it.
    const int dx = c.second.x - c.second.sourceX;
    const int dy = c.second.y - c.second.sourceY;
    for (int y = std::max(Tile.top + dy, block.top); y < std::min(Tile.bottom + dy, block.bottom);
         ++y) {
      for (int x = std::max(Tile.left + dx, block.left); x < std::min(Tile.right + dx, block.right);
           ++x) {
        ASSERT_TRUE(Inside(damage, x, y)) << x << ", " << y;
      }
    }
  } else {
    EXPECT_TRUE(Inside(damage, ProbeX, ProbeY)) << Describe(damage);
  }
}

INSTANTIATE_TEST_SUITE_P(Copies, ShortcutTest, ::testing::ValuesIn(ShortcutCases),
                         qo::test::CaseName());

TEST(SoftwareDamageTest, ARepeatAfterOnlyTheTileChangedCopiesTheTile) {
  World w;
  gfx::sw::EnableDamageTracking(w.window(), true);
  w.Paint(w.source(0), 0, 0, 32, 24, 0);
  w.Present(0, Board);
  (void)gfx::sw::TakeWindowDamage(w.window());
  w.Present(0, Board);  // nothing changed: nothing copied
  EXPECT_TRUE(gfx::sw::TakeWindowDamage(w.window()).Empty());
  w.Paint(w.source(0), Tile.left, Tile.top, Tile.right, Tile.bottom, 2);
  w.Present(0, Board);
  const gfx::sw::DamageList damage = gfx::sw::TakeWindowDamage(w.window());
  EXPECT_TRUE(SameRect(damage.Bounds(), Tile)) << Describe(damage);
  // The pixels changed after the skipped copy reach the window, and the
  // window shows the whole board as the source now has it.
  for (int y = 0; y < Board.height; ++y) {
    for (int x = 0; x < Board.width; ++x) {
      ASSERT_EQ(WindowAt(x, y), gfx::GetPixel(w.source(0), x, y)) << x << ", " << y;
    }
  }
}

// A copy back to the first block after a copy one coordinate apart is no
// repeat of that other copy: the window shows the first block whole again.
TEST(SoftwareDamageTest, ACopyBackAfterAnotherBlockIsWhole) {
  for (const Geometry& other :
       {Geometry{1, 0, 30, 22, 0, 0}, Geometry{0, 1, 30, 22, 0, 0}, Geometry{0, 0, 30, 22, 1, 0},
        Geometry{0, 0, 30, 22, 0, 1}, Geometry{0, 0, 29, 22, 0, 0}, Geometry{0, 0, 30, 21, 0, 0}}) {
    SCOPED_TRACE(Describe(Rect{other.x, other.y, other.sourceX, other.sourceY}) + " " +
                 std::to_string(other.width) + " x " + std::to_string(other.height));
    World w;
    gfx::sw::EnableDamageTracking(w.window(), true);
    // Stripes both ways, so that a block one pixel off shows other pixels.
    w.Paint(w.source(0), 0, 0, 32, 24, 0);
    for (int i = 0; i < 32; i += 2) w.Paint(w.source(0), i, 0, i + 1, 24, 2);
    for (int i = 0; i < 24; i += 3) w.Paint(w.source(0), 0, i, 32, i + 1, 3);
    w.Present(0, Inset);
    w.Present(0, other);
    w.Present(0, Inset);
    for (int y = 0; y < Inset.height; ++y) {
      for (int x = 0; x < Inset.width; ++x) {
        ASSERT_EQ(WindowAt(x, y), gfx::GetPixel(w.source(0), x, y)) << x << ", " << y;
      }
    }
  }
}

// ---- Damage of the window --------------------------------------------------------

TEST(SoftwareDamageTest, WindowDamageCoversWhatContextsWroteSinceTheLastLook) {
  World w;
  EXPECT_TRUE(gfx::sw::TakeWindowDamage(w.window()).Empty());
  gfx::Dc dc = gfx::GetDC(w.window());
  gfx::SetPixel(dc, 3, 4, Rgb(1, 1, 1));
  w.Paint(dc, 10, 10, 20, 15, 2);
  gfx::ReleaseDC(w.window(), dc);
  EXPECT_TRUE(SameRect(gfx::sw::TakeWindowDamage(w.window()).Bounds(), Rect{3, 4, 20, 15}));
  EXPECT_TRUE(gfx::sw::TakeWindowDamage(w.window()).Empty());

  // Far apart, as a tile and the status strip: two rectangles, nothing
  // between them.
  dc = gfx::GetDC(w.window());
  gfx::SetPixel(dc, 1, 1, Rgb(1, 1, 1));
  w.Paint(dc, 30, 25, 40, 30, 2);
  gfx::ReleaseDC(w.window(), dc);
  const gfx::sw::DamageList apart = gfx::sw::TakeWindowDamage(w.window());
  EXPECT_EQ(apart.Size(), 2) << Describe(apart);
  EXPECT_TRUE(Inside(apart, 1, 1) && Inside(apart, 30, 25) && Inside(apart, 39, 29))
      << Describe(apart);
  EXPECT_FALSE(Inside(apart, 15, 15)) << Describe(apart);

  // Clipped to the client area; nothing for writes wholly outside it or for
  // the backend's own.
  dc = gfx::GetDC(w.window());
  w.Paint(dc, -5, 25, 100, 100, 1);
  gfx::SetPixel(dc, -1, 3, Rgb(1, 1, 1));
  gfx::ReleaseDC(w.window(), dc);
  hl::FillClient(0x123456);
  gfx::sw::InvalidateWindowSurface(w.window());
  EXPECT_TRUE(SameRect(gfx::sw::TakeWindowDamage(w.window()).Bounds(), Rect{0, 25, 40, 30}));
  // One pixel's damage is that pixel, in the client area's last column and
  // row too.
  for (const auto& [x, y] : {std::array<int, 2>{3, 4}, std::array<int, 2>{39, 29}}) {
    dc = gfx::GetDC(w.window());
    gfx::SetPixel(dc, x, y, Rgb(1, 1, 1));
    gfx::ReleaseDC(w.window(), dc);
    const gfx::sw::DamageList one = gfx::sw::TakeWindowDamage(w.window());
    EXPECT_TRUE(SameRect(one.Bounds(), Rect{x, y, x + 1, y + 1})) << Describe(one);
  }

  // Every copy adds to what was written before it.
  gfx::sw::EnableDamageTracking(w.window(), true);
  w.Paint(w.source(0), 0, 0, 32, 24, 1);
  w.Present(0, Board);
  w.Paint(w.source(0), 30, 20, 32, 24, 2);
  dc = gfx::GetDC(w.window());
  gfx::SetPixel(dc, 1, 28, Rgb(1, 1, 1));
  gfx::BitBlt(dc, 0, 0, 32, 24, w.source(0), 0, 0);
  gfx::ReleaseDC(w.window(), dc);
  EXPECT_TRUE(SameRect(gfx::sw::TakeWindowDamage(w.window()).Bounds(), Rect{0, 0, 32, 29}));

  // A window no context was made on has none.
  int other = 0;
  EXPECT_TRUE(gfx::sw::TakeWindowDamage(reinterpret_cast<gfx::Window>(&other)).Empty());
}

// ---- Random sequences against full copies ------------------------------------------

constexpr Geometry Geometries[] = {Board,
                                   Board,
                                   Board,
                                   {4, 3, 20, 15, 2, 1},
                                   {5, 3, 20, 15, 2, 1},
                                   {4, 3, 20, 15, 2, 2},
                                   {-3, -2, 40, 30, 0, 0},
                                   {10, 8, 40, 30, 5, 5},
                                   // Wide and tall blocks from far off the
                                   // source's corner, along x or along y.
                                   {3, 2, 24, 12, 7, 1},
                                   {2, 3, 12, 20, 1, 7}};

class Random {
 public:
  explicit Random(unsigned seed) : engine_(seed) {}
  int Int(int lo, int hi) {  // lo..hi
    return lo + static_cast<int>(engine_() % static_cast<unsigned>(hi - lo + 1));
  }

 private:
  std::mt19937 engine_;
};

enum class StepKind { Source, Present, Window, BackendAll, BackendPart, Retrack };

StepKind KindOf(int roll) {
  if (roll < 35) return StepKind::Source;
  if (roll < 65) return StepKind::Present;
  if (roll < 80) return StepKind::Window;
  if (roll < 88) return StepKind::BackendAll;
  if (roll < 97) return StepKind::BackendPart;
  return StepKind::Retrack;
}

// One drawing operation on `dc`; `other` is a context to copy from.
void Draw(const World& w, Random& r, gfx::Dc dc, gfx::Dc other) {
  switch (r.Int(0, 4)) {
    case 0: {
      const int left = r.Int(-5, 40);
      const int top = r.Int(-5, 30);
      gfx::SelectObject(dc, w.brush(r.Int(0, World::Colours - 1)));
      gfx::SelectObject(dc, w.pen(r.Int(0, World::Colours - 1)));
      gfx::Rectangle(dc, left, top, left + r.Int(1, 12), top + r.Int(1, 12));
      break;
    }
    case 1:
      gfx::SetPixel(dc, r.Int(-2, 41), r.Int(-2, 31), Rgb(r.Int(0, 255), r.Int(0, 255), 7));
      break;
    case 2:
      gfx::SelectObject(dc, w.pen(r.Int(0, World::Colours - 1)));
      gfx::MoveToEx(dc, r.Int(-5, 45), r.Int(-5, 35));
      gfx::LineTo(dc, r.Int(-5, 45), r.Int(-5, 35));
      break;
    case 3: {
      const std::string text = std::to_string(r.Int(0, 99));
      gfx::SelectObject(dc, w.font());
      gfx::SetTextColor(dc, Rgb(r.Int(0, 255), 0, 0));
      gfx::SetBkColor(dc, Rgb(0, r.Int(0, 255), 0));
      gfx::TextOutA(dc, r.Int(-8, 36), r.Int(-8, 26), text.c_str(), static_cast<int>(text.size()));
      break;
    }
    default:
      gfx::BitBlt(dc, r.Int(-10, 35), r.Int(-10, 25), r.Int(1, 20), r.Int(1, 20), other,
                  r.Int(-5, 35), r.Int(-5, 25));
      break;
  }
}

// Runs `steps` random steps from `seed` on a fresh world, with tracking on
// or off, and returns the window's pixels after each. Along the way checks
// that the window damage covers every pixel that a context changed.
std::vector<std::vector<std::uint32_t>> RunSequence(unsigned seed, int steps, bool tracking) {
  World w;
  Random r(seed);
  gfx::sw::EnableDamageTracking(w.window(), tracking);
  std::vector<std::vector<std::uint32_t>> frames;
  for (int step = 0; step < steps; ++step) {
    const std::vector<std::uint32_t> before = hl::ClientPixels();
    const StepKind kind = KindOf(r.Int(0, 99));
    switch (kind) {
      case StepKind::Source: {
        const int i = r.Int(0, 5) == 0 ? 1 : 0;
        if (r.Int(0, 5) == 0) {
          gfx::Dc windowDc = gfx::GetDC(w.window());
          Draw(w, r, w.source(i), windowDc);
          gfx::ReleaseDC(w.window(), windowDc);
        } else {
          Draw(w, r, w.source(i), w.source(r.Int(0, 1)));
        }
        break;
      }
      case StepKind::Present: {
        const int i = r.Int(0, 4) == 0 ? 1 : 0;
        const Geometry& g = Geometries[r.Int(0, static_cast<int>(std::size(Geometries)) - 1)];
        gfx::Dc dc = gfx::GetDC(w.window());
        if (r.Int(0, 3) == 0) Draw(w, r, dc, dc);
        gfx::BitBlt(dc, g.x, g.y, g.width, g.height, w.source(i), g.sourceX, g.sourceY);
        if (r.Int(0, 1) == 0) w.Paint(dc, 0, 24, 40, 30, r.Int(0, World::Colours - 1));
        gfx::ReleaseDC(w.window(), dc);
        break;
      }
      case StepKind::Window: {
        gfx::Dc dc = gfx::GetDC(w.window());
        Draw(w, r, dc, r.Int(0, 1) == 0 ? dc : w.source(r.Int(0, 1)));
        gfx::ReleaseDC(w.window(), dc);
        break;
      }
      case StepKind::BackendAll:
        hl::FillClient(static_cast<std::uint32_t>(r.Int(0, 0xFFFFFF)));
        gfx::sw::InvalidateWindowSurface(w.window());
        break;
      case StepKind::BackendPart: {
        const int left = r.Int(-3, 38);
        const int top = r.Int(-3, 28);
        const Rect area{left, top, left + r.Int(1, 10), top + r.Int(1, 10)};
        World::BackendFill(area.left, area.top, area.right, area.bottom,
                           static_cast<std::uint32_t>(r.Int(0, 0xFFFFFF)));
        gfx::sw::InvalidateWindowSurface(w.window(), area);
        break;
      }
      case StepKind::Retrack:
        gfx::sw::EnableDamageTracking(w.window(), tracking);
        break;
    }
    const std::vector<std::uint32_t> after = hl::ClientPixels();
    const gfx::sw::DamageList damage = gfx::sw::TakeWindowDamage(w.window());
    if (kind == StepKind::BackendAll || kind == StepKind::BackendPart) {
      EXPECT_TRUE(damage.Empty()) << "step " << step << " " << Describe(damage);
    } else {
      for (int y = 0; y < ClientHeight; ++y) {
        for (int x = 0; x < ClientWidth; ++x) {
          const auto at = static_cast<std::size_t>(y * ClientWidth + x);
          if (before[at] != after[at] && !Inside(damage, x, y)) {
            ADD_FAILURE() << "seed " << seed << " step " << step << ": pixel " << x << ", " << y
                          << " changed outside the damage " << Describe(damage);
            return frames;
          }
        }
      }
    }
    frames.push_back(after);
  }
  return frames;
}

TEST(SoftwareDamageTest, RandomSequencesShowWhatFullCopiesShow) {
  constexpr int Seeds = 60;
  constexpr int Steps = 250;
  for (unsigned seed = 1; seed <= Seeds; ++seed) {
    const auto reference = RunSequence(seed, Steps, false);
    const auto tracked = RunSequence(seed, Steps, true);
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(Steps));
    ASSERT_EQ(tracked.size(), reference.size());
    for (std::size_t step = 0; step < reference.size(); ++step) {
      if (tracked[step] == reference[step]) continue;
      std::size_t at = 0;
      while (tracked[step][at] == reference[step][at]) ++at;
      FAIL() << "seed " << seed << " step " << step << ": pixel " << at % ClientWidth << ", "
             << at / ClientWidth << " is " << std::hex << tracked[step][at] << ", a full copy "
             << reference[step][at];
    }
  }
}

}  // namespace
