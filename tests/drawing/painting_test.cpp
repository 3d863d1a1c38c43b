// The board's pictures, pixel by pixel: background, tiles and digits, the
// status strip, the About panel, and the board redrawn after found tiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "drawing/board.h"
#include "drawing/resources.h"
#include "drawing/software/surface.h"
#include "game/state.h"
#include "shell/app.h"
#include "shell/headless/headless.h"

namespace qo {
namespace {

namespace hl = win::headless;

std::int32_t DefaultProcedure(win::Window window, unsigned message, win::WParam wParam,
                              win::LParam lParam) {
  return win::DefWindowProcA(window, message, wParam, lParam);
}

constexpr gfx::Colour Black = gfx::Rgb(0, 0, 0);

// The game's window and drawing resources, without the game.
class PaintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameState();
    hl::Reset();
    CreateFixedBrushes();
    win::WindowClass windowClass;
    windowClass.procedure = &DefaultProcedure;
    windowClass.className = WindowClassName;
    windowClass.menuName = "MENU";
    ASSERT_TRUE(win::RegisterClassExA(windowClass));
    win::Rect rect{0, 0, BoardWidth - 2, BoardHeight + 18};
    win::AdjustWindowRect(&rect, win::WindowStyle::Sizing, true);
    game.mainWindow = win::CreateWindowExA(WindowClassName, WindowCaption, win::WindowStyle::Fixed,
                                           0, 0, rect.right - rect.left, rect.bottom - rect.top);
    ASSERT_NE(game.mainWindow, nullptr);
    CreateDrawingResources(game.mainWindow);
  }
  void TearDown() override {
    ReleaseDrawingResources();
    ReleaseCanvasBitmaps();
    hl::Reset();
  }

  static gfx::Colour At(int x, int y) { return gfx::GetPixel(game.boardDc, x, y); }
  // The window's pixel in the board's colour layout.
  static gfx::Colour WindowAt(int x, int y) {
    const std::uint32_t p = hl::Pixel(x, y);
    return gfx::Rgb(static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF),
                    static_cast<int>(p & 0xFF));
  }

  static void PlaceTile(int index, int left, int top, int width, int height, int number, int ink,
                        int fill) {
    game.board[static_cast<std::size_t>(index)] = {left, top, width, height, number, ink, fill};
  }
};

TEST_F(PaintingTest, BackgroundFrameGridAndBlack) {
  // Wherever a panel left the pen (the statistics' plot draws lines).
  gfx::MoveToEx(game.boardDc, 200, 150);
  PaintBoardBackground();
  for (int y = 0; y < BoardHeight; ++y) {
    for (int x = 0; x < BoardWidth; ++x) {
      gfx::Colour expected = Black;
      if (y == 0 && x < BoardWidth - 1) {
        expected = ShadowColour;  // top edge
      } else if (x == BoardWidth - 1) {
        expected = LightColour;  // right edge, both its corners
      } else if (y == BoardHeight - 1 && x >= 1) {
        expected = LightColour;  // bottom edge
      } else if (x == 0) {
        expected = ShadowColour;  // left edge, corner (0, 360) too
      } else if ((x % 4 == 0 && y % 20 == 0) || (x % 20 == 0 && y % 4 == 0)) {
        expected = GridDotColour;
      }
      ASSERT_EQ(At(x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(PaintingTest, TileOutlineFillAndDigitCells) {
  PaintBoardBackground();
  PlaceTile(0, 100, 100, 40, 60, 7, 2, 4);   // blue on yellow, one digit
  PlaceTile(1, 200, 100, 40, 60, 10, 1, 6);  // red on cyan, two digits
  game.currentLevel = LevelLittle;
  PaintTile(0);
  PaintTile(1);
  struct Case {
    int left, ink, fill;
  };
  for (const Case c : {Case{100, 2, 4}, Case{200, 1, 6}}) {
    const gfx::Colour ink = game.palette[static_cast<std::size_t>(c.ink)];
    const gfx::Colour fill = game.palette[static_cast<std::size_t>(c.fill)];
    int inkInside = 0;
    for (int y = 100; y < 160; ++y) {
      for (int x = c.left; x < c.left + 40; ++x) {
        const bool ring = x == c.left || x == c.left + 39 || y == 100 || y == 159;
        if (ring) {
          ASSERT_EQ(At(x, y), ink) << x << "," << y;
        } else {
          ASSERT_TRUE(At(x, y) == ink || At(x, y) == fill) << x << "," << y;
          inkInside += At(x, y) == ink ? 1 : 0;
        }
      }
    }
    EXPECT_GT(inkInside, 100);  // the digits are there
  }
  // Around the tiles the background is untouched.
  EXPECT_EQ(At(99, 120), Black);
  EXPECT_EQ(At(140, 120), GridDotColour);
}

// Two digits in an inside of odd width: two cells of w / 2, the last column
// keeps the fill; one digit makes one cell over the whole inside.
TEST_F(PaintingTest, DigitCellsCoverOnlyTheirBlocks) {
  struct Case {
    int number, w, h;
    int covered;  // columns the cells cover
  };
  for (const Case c :
       {Case{10, 13, 20, 12}, Case{7, 13, 20, 13}, Case{42, 38, 58, 38}, Case{99, 14, 14, 14}}) {
    SCOPED_TRACE(c.number);
    // A marker colour that no cell uses shows what the copies replaced.
    gfx::SelectObject(game.boardDc, game.paletteBrush[12]);
    gfx::SelectObject(game.boardDc, game.palettePen[12]);
    gfx::Rectangle(game.boardDc, 0, 0, 100, 100);
    DrawTileDigits(10, 10, c.w, c.h, c.number, 2, 4, gfx::WeightBold);
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 100; ++x) {
        const bool inCells = x >= 10 && x < 10 + c.covered && y >= 10 && y < 10 + c.h;
        const gfx::Colour p = At(x, y);
        if (inCells) {
          ASSERT_TRUE(p == game.palette[2] || p == game.palette[4]) << x << "," << y;
        } else {
          ASSERT_EQ(p, game.palette[12]) << x << "," << y;
        }
      }
    }
    // Each cell holds ink: both digits of a two-digit number are drawn.
    const int cells = c.number > 9 ? 2 : 1;
    const int cellWidth = c.number > 9 ? c.w / 2 : c.w;
    for (int cell = 0; cell < cells; ++cell) {
      int ink = 0;
      for (int y = 10; y < 10 + c.h; ++y)
        for (int x = 10 + cell * cellWidth; x < 10 + (cell + 1) * cellWidth; ++x)
          ink += At(x, y) == game.palette[2] ? 1 : 0;
      EXPECT_GT(ink, 0) << "cell " << cell;
    }
  }
}

// Every number a board shows with two digits: each cell is that digit drawn
// alone in a cell of the same size (the same font).
TEST_F(PaintingTest, EachCellOfATwoDigitNumberIsItsDigitAlone) {
  constexpr int W = 38, H = 58, Cell = W / 2;
  for (int number = 10; number <= levelCellCount[LevelGreatest]; ++number) {
    SCOPED_TRACE(number);
    DrawTileDigits(10, 10, W, H, number, 2, 4, gfx::WeightBold);
    DrawTileDigits(100, 10, Cell, H, number / 10, 2, 4, gfx::WeightBold);
    DrawTileDigits(150, 10, Cell, H, number % 10, 2, 4, gfx::WeightBold);
    for (int y = 10; y < 10 + H; ++y) {
      for (int x = 0; x < Cell; ++x) {
        ASSERT_EQ(At(10 + x, y), At(100 + x, y)) << "tens " << x << "," << y;
        ASSERT_EQ(At(10 + Cell + x, y), At(150 + x, y)) << "units " << x << "," << y;
      }
    }
  }
}

// The digit's font is made for one tile and deleted after it: the glyph
// canvas gets its own font back first (GDI's rule: an object still selected
// into a canvas is not to be deleted).
TEST_F(PaintingTest, DigitsGiveTheGlyphCanvasItsFontBack) {
  const gfx::Font own = gfx::CreateFontA(20, 10, gfx::WeightBold, DigitFontFace);
  gfx::SelectObject(game.glyphDc, own);
  DrawTileDigits(10, 10, 38, 58, 42, 2, 4, gfx::WeightBold);
  EXPECT_EQ(gfx::SelectObject(game.glyphDc, own), own);
  gfx::DeleteObject(own);
}

// The digit fonts made ahead at start-up: every cell size a level's tiles
// draw with, one digit and two, each once, and none they never ask for.
TEST(DigitFontSizesTest, EachLevelsCellsEachOnce) {
  using Sizes = std::vector<std::pair<int, int>>;  // height, width
  const Sizes little = {{58, 58}, {58, 29}, {78, 38}, {78, 19}, {38, 78}, {38, 39}};
  Sizes medium = little;
  medium.insert(medium.end(), {{38, 38}, {38, 19}, {38, 28}, {38, 14}, {28, 38}, {28, 19}});
  Sizes greatest = medium;
  greatest.insert(greatest.end(), {{28, 28}, {28, 14}, {28, 18}, {28, 9}, {18, 28}, {18, 14}});
  const std::pair<Level, Sizes> cases[] = {
      {LevelLittle, little}, {LevelMedium, medium}, {LevelGreatest, greatest}};
  for (auto [level, expected] : cases) {
    SCOPED_TRACE(level);
    Sizes got;
    for (const DigitFontSize& size : DigitFontSizes(level))
      got.emplace_back(size.height, size.width);
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
  }
}

TEST_F(PaintingTest, StatusStrip) {
  PaintBoardBackground();
  game.nextNumber = 14;
  game.elapsedSeconds = 105;
  game.bestTime = {7, 999, 999};
  game.currentLevel = LevelLittle;
  PresentFrame();
  // The board is copied as it is.
  EXPECT_EQ(WindowAt(4, 20), GridDotColour);
  EXPECT_EQ(WindowAt(0, 0), ShadowColour);
  const gfx::Colour face = game.faceColour;
  int blue = 0;
  for (int y = BoardHeight; y < BoardHeight + StatusHeight; ++y) {
    for (int x = 0; x < BoardWidth; ++x) {
      const gfx::Colour p = WindowAt(x, y);
      if (x == 100 || x == 200 || x == 300) {
        ASSERT_EQ(p, ShadowColour) << x << "," << y;
      } else if (x == 101 || x == 201 || x == 301) {
        ASSERT_EQ(p, LightColour) << x << "," << y;
      } else {
        ASSERT_TRUE(p == face || p == gfx::Rgb(0, 0, 255)) << x << "," << y;
        blue += p == gfx::Rgb(0, 0, 255) ? 1 : 0;
        // Texts start at x = 10, 110, 210 and y = 364.
        if (p != face) {
          ASSERT_GE(y, BoardHeight + 3);
          ASSERT_TRUE((x >= 10 && x < 100) || (x >= 110 && x < 200) || (x >= 210 && x < 300)) << x;
        }
      }
    }
  }
  EXPECT_GT(blue, 50);
  // Presenting again with nothing changed gives the same pixels.
  const std::vector<std::uint32_t> first = hl::ClientPixels();
  PresentFrame();
  EXPECT_EQ(hl::ClientPixels(), first);
}

TEST_F(PaintingTest, StatusNumbersChangeTheirText) {
  const auto stripAfter = [](int time) {
    game.elapsedSeconds = time;
    PresentFrame();
    std::vector<std::uint32_t> strip;
    for (int x = 110; x < 200; ++x) strip.push_back(hl::Pixel(x, BoardHeight + 10));
    return strip;
  };
  PaintBoardBackground();
  EXPECT_NE(stripAfter(5), stripAfter(105));
  EXPECT_EQ(stripAfter(5), stripAfter(5));
  // The best time shown is the one of the level played: the same strip as
  // when every level has that time, and another one for each level.
  const auto bestTimeStrip = [] {
    PresentFrame();
    std::vector<std::uint32_t> strip;
    for (int x = 210; x < 300; ++x) strip.push_back(hl::Pixel(x, BoardHeight + 10));
    return strip;
  };
  std::vector<std::vector<std::uint32_t>> shown;
  for (const Level level : {LevelLittle, LevelMedium, LevelGreatest}) {
    game.currentLevel = level;
    game.bestTime = {7, 42, 105};
    shown.push_back(bestTimeStrip());
    game.bestTime.fill(game.bestTime[static_cast<std::size_t>(level)]);
    EXPECT_EQ(shown.back(), bestTimeStrip()) << level;
  }
  EXPECT_NE(shown[0], shown[1]);
  EXPECT_NE(shown[1], shown[2]);
}

TEST_F(PaintingTest, AboutPanelAndOnePanelFont) {
  PaintBoardBackground();
  const gfx::sw::LiveObjects before = gfx::sw::CountLiveObjects();
  ShowAbout();
  const gfx::sw::LiveObjects afterOne = gfx::sw::CountLiveObjects();
  EXPECT_EQ(afterOne.fonts, before.fonts + 1);
  RedrawBoard();
  ShowAbout();
  EXPECT_EQ(gfx::sw::CountLiveObjects().fonts, afterOne.fonts);
  // Outline yellow, inside palette colour 0 or text colours, never black.
  for (int y = 50; y < 210; ++y) {
    for (int x = 80; x < BoardWidth - 80; ++x) {
      const bool ring = x == 80 || x == BoardWidth - 81 || y == 50 || y == 209;
      const gfx::Colour p = At(x, y);
      if (ring) {
        ASSERT_EQ(p, gfx::Rgb(255, 255, 0)) << x << "," << y;
      } else {
        ASSERT_TRUE(p == gfx::Rgb(1, 1, 1) || p == gfx::Rgb(255, 255, 0) ||
                    p == gfx::Rgb(0, 180, 0) || p == gfx::Rgb(0, 255, 0))
            << x << "," << y;
      }
    }
  }
  const auto count = [](int left, int top, int right, int bottom, gfx::Colour colour) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += At(x, y) == colour ? 1 : 0;
    return n;
  };
  EXPECT_GT(count(176, 57, 304, 100, gfx::Rgb(255, 255, 0)), 100);  // "Qo"
  EXPECT_GT(count(97, 100, 97 + 12 * 16, 124, gfx::Rgb(0, 180, 0)), 50);
  EXPECT_GT(count(97, 125, 97 + 18 * 16, 149, gfx::Rgb(0, 255, 0)), 50);
  EXPECT_GT(count(97, 150, 97 + 7 * 16, 174, gfx::Rgb(0, 180, 0)), 30);
  EXPECT_GT(count(97, 175, 97 + 18 * 16, 199, gfx::Rgb(0, 255, 0)), 50);
  // The panel stays on the window too.
  EXPECT_EQ(WindowAt(80, 50), gfx::Rgb(255, 255, 0));
}

TEST_F(PaintingTest, RedrawBoardLeavesFoundTilesOut) {
  game.currentLevel = LevelLittle;
  // The first tile is still to find; the slot after the level's last keeps a
  // tile of an earlier, larger game, which is not on this board.
  for (int i = 0; i < 13; ++i) PlaceTile(i, 10 + 35 * i, 100, 30, 30, 13 - i, 2, 4);
  PlaceTile(13, 10, 200, 30, 30, 40, 2, 4);
  game.nextNumber = 5;  // 1 to 4 found
  ShowAbout();
  RedrawBoard();
  for (int i = 0; i < 13; ++i) {
    const int x = 10 + 35 * i;
    const bool found = 13 - i < 5;
    const gfx::Colour background = x % 4 == 0 ? GridDotColour : Black;  // y = 100: a grid row
    EXPECT_EQ(At(x, 100), found ? background : game.palette[2]) << i;
    EXPECT_EQ(At(x + 1, 101), found ? Black : game.palette[4]) << i;
  }
  EXPECT_EQ(At(150, 80), Black);  // the panel is gone
  EXPECT_EQ(At(11, 201), Black);  // no tile of the earlier game
  game.nextNumber = 14;
  RedrawBoard();
  for (int i = 0; i < 13; ++i) EXPECT_EQ(At(10 + 35 * i + 1, 101), Black);
}

// Every palette colour as its pen (the outline) and its brush (the inside)
// draw it; colour 0 is one step above black, never black.
TEST_F(PaintingTest, PaletteColourZeroIsNeverBlack) {
  const gfx::Colour expected[20] = {
      gfx::Rgb(1, 1, 1),       gfx::Rgb(255, 0, 0),    gfx::Rgb(0, 0, 255),
      gfx::Rgb(0, 180, 0),     gfx::Rgb(255, 255, 0),  gfx::Rgb(255, 0, 255),
      gfx::Rgb(0, 180, 180),   gfx::Rgb(240, 160, 80), gfx::Rgb(180, 0, 180),
      gfx::Rgb(0, 120, 120),   gfx::Rgb(0, 120, 0),    gfx::Rgb(140, 120, 0),
      gfx::Rgb(100, 100, 100), gfx::Rgb(150, 0, 230),  gfx::Rgb(255, 100, 100),
      gfx::Rgb(255, 150, 150), gfx::Rgb(200, 240, 0),  gfx::Rgb(0, 0, 160),
      gfx::Rgb(0, 0, 80),      gfx::Rgb(240, 120, 0),
  };
  for (int i = 0; i < 20; ++i) {
    const auto k = static_cast<std::size_t>(i);
    gfx::SelectObject(game.boardDc, game.paletteBrush[k]);
    gfx::SelectObject(game.boardDc, game.palettePen[k]);
    gfx::Rectangle(game.boardDc, 0, 0, 3, 3);
    EXPECT_EQ(game.palette[k], expected[i]) << i;
    EXPECT_EQ(At(0, 0), expected[i]) << "pen " << i;
    EXPECT_EQ(At(1, 1), expected[i]) << "brush " << i;
  }
}

}  // namespace
}  // namespace qo
