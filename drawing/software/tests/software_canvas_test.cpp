// The software canvas's raster operations, pixel by pixel on small memory
// canvases: rectangles, lines, pixels, colours, selections, block copies and
// the lifetime of objects.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "drawing/gdi.h"
#include "drawing/software/fonts.h"
#include "drawing/software/surface.h"
#include "drawing/software/tests/software_canvas_support.h"

namespace qo::software_test {
namespace {

using gfx::Rgb;

constexpr gfx::Colour Back = Rgb(9, 9, 9);
constexpr gfx::Colour PenColour = Rgb(200, 0, 0);
constexpr gfx::Colour BrushColour = Rgb(0, 0, 200);
const std::map<gfx::Colour, char> legend = {{Back, '.'}, {PenColour, '#'}, {BrushColour, 'o'}};

// A canvas with the test pen and brush selected.
struct Painted {
  Canvas canvas;
  gfx::Pen pen = gfx::CreatePen(PenColour);
  gfx::Brush brush = gfx::CreateSolidBrush(BrushColour);
  gfx::Pen oldPen;
  gfx::Brush oldBrush;
  Painted(int width, int height) : canvas(width, height, Back) {
    oldPen = gfx::SelectObject(canvas.dc(), pen);
    oldBrush = gfx::SelectObject(canvas.dc(), brush);
  }
  ~Painted() {
    gfx::SelectObject(canvas.dc(), oldPen);
    gfx::SelectObject(canvas.dc(), oldBrush);
    gfx::DeleteObject(pen);
    gfx::DeleteObject(brush);
  }
};

// ---- Rectangle ---------------------------------------------------------------

struct RectangleCase {
  std::string name;
  int left, top, right, bottom;
  std::vector<std::string> picture;  // 8 x 8
};
void PrintTo(const RectangleCase& c, std::ostream* out) { *out << c.name; }

class RectangleTest : public SoftwareCanvasCaseTest<RectangleCase> {};

TEST_P(RectangleTest, CoversRightAndBottomExclusiveWithOutlineInThePen) {
  const RectangleCase& c = GetParam();
  Painted p(8, 8);
  gfx::Rectangle(p.canvas.dc(), c.left, c.top, c.right, c.bottom);
  EXPECT_EQ(p.canvas.Picture(legend), c.picture);
}

const std::vector<std::string> untouched(8, "........");

// clang-format off
INSTANTIATE_TEST_SUITE_P(Software, RectangleTest, ::testing::Values(
    RectangleCase{"WholeCanvas", 0, 0, 8, 8,
                  {"########",
                   "#oooooo#",
                   "#oooooo#",
                   "#oooooo#",
                   "#oooooo#",
                   "#oooooo#",
                   "#oooooo#",
                   "########"}},
    RectangleCase{"OnePixel", 3, 3, 4, 4,
                  {"........",
                   "........",
                   "........",
                   "...#....",
                   "........",
                   "........",
                   "........",
                   "........"}},
    RectangleCase{"TwoByTwo", 2, 2, 4, 4,
                  {"........",
                   "........",
                   "..##....",
                   "..##....",
                   "........",
                   "........",
                   "........",
                   "........"}},
    RectangleCase{"ThreeByThree", 1, 1, 4, 4,
                  {"........",
                   ".###....",
                   ".#o#....",
                   ".###....",
                   "........",
                   "........",
                   "........",
                   "........"}},
    RectangleCase{"OneWide", 5, 1, 6, 5,
                  {"........",
                   ".....#..",
                   ".....#..",
                   ".....#..",
                   ".....#..",
                   "........",
                   "........",
                   "........"}},
    RectangleCase{"OneHigh", 1, 6, 7, 7,
                  {"........",
                   "........",
                   "........",
                   "........",
                   "........",
                   "........",
                   ".######.",
                   "........"}},
    RectangleCase{"EmptyWidth", 3, 2, 3, 6, untouched},
    RectangleCase{"EmptyHeight", 2, 3, 6, 3, untouched},
    RectangleCase{"EmptyBoth", 4, 4, 4, 4, untouched},
    RectangleCase{"PartlyOutsideTopLeft", -2, -2, 3, 3,
                  {"oo#.....",
                   "oo#.....",
                   "###.....",
                   "........",
                   "........",
                   "........",
                   "........",
                   "........"}},
    RectangleCase{"PartlyOutsideBottomRight", 5, 4, 12, 12,
                  {"........",
                   "........",
                   "........",
                   "........",
                   ".....###",
                   ".....#oo",
                   ".....#oo",
                   ".....#oo"}},
    RectangleCase{"WhollyOutside", 9, 2, 20, 6, untouched},
    RectangleCase{"WhollyOutsideNegative", -10, -10, 0, 0, untouched},
    RectangleCase{"CornersReversedAreOrdered", 4, 4, 1, 1,
                  {"........",
                   ".###....",
                   ".#o#....",
                   ".###....",
                   "........",
                   "........",
                   "........",
                   "........"}},
    RectangleCase{"ExtremeCoordinates", INT_MIN, INT_MIN, INT_MAX, INT_MAX,
                  std::vector<std::string>(8, "oooooooo")},
    RectangleCase{"EdgesOnTheCanvasBorder", -1, -1, 9, 9,
                  std::vector<std::string>(8, "oooooooo")}),
    test::CaseName());
// clang-format on

// ---- MoveToEx and LineTo ------------------------------------------------------

struct LineCase {
  std::string name;
  int fromX, fromY, toX, toY;
  std::vector<std::string> picture;
};
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class LineTest : public SoftwareCanvasCaseTest<LineCase> {};

TEST_P(LineTest, DrawsUpToButNotIncludingTheEndPoint) {
  const LineCase& c = GetParam();
  // The canvas is as large as the picture: 8 x 8 but where a line's clipping
  // needs a canvas wider than high or higher than wide.
  Painted p(static_cast<int>(c.picture[0].size()), static_cast<int>(c.picture.size()));
  gfx::MoveToEx(p.canvas.dc(), c.fromX, c.fromY);
  gfx::LineTo(p.canvas.dc(), c.toX, c.toY);
  EXPECT_EQ(p.canvas.Picture(legend), c.picture);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Software, LineTest, ::testing::Values(
    LineCase{"Right", 1, 2, 5, 2,
             {"........",
              "........",
              ".####...",
              "........",
              "........",
              "........",
              "........",
              "........"}},
    LineCase{"Left", 5, 2, 1, 2,
             {"........",
              "........",
              "..####..",
              "........",
              "........",
              "........",
              "........",
              "........"}},
    LineCase{"Down", 3, 1, 3, 5,
             {"........",
              "...#....",
              "...#....",
              "...#....",
              "...#....",
              "........",
              "........",
              "........"}},
    LineCase{"Up", 3, 5, 3, 1,
             {"........",
              "........",
              "...#....",
              "...#....",
              "...#....",
              "...#....",
              "........",
              "........"}},
    LineCase{"DiagonalDownRight", 0, 0, 4, 4,
             {"#.......",
              ".#......",
              "..#.....",
              "...#....",
              "........",
              "........",
              "........",
              "........"}},
    LineCase{"DiagonalUpLeft", 5, 5, 1, 1,
             {"........",
              "........",
              "..#.....",
              "...#....",
              "....#...",
              ".....#..",
              "........",
              "........"}},
    LineCase{"ShallowSlope", 0, 1, 8, 3,
             {"........",
              "##......",
              "..####..",
              "......##",
              "........",
              "........",
              "........",
              "........"}},
    LineCase{"OnePixel", 4, 4, 5, 4,
             {"........",
              "........",
              "........",
              "........",
              "....#...",
              "........",
              "........",
              "........"}},
    LineCase{"OnePixelDown", 4, 4, 4, 5,
             {"........",
              "........",
              "........",
              "........",
              "....#...",
              "........",
              "........",
              "........"}},
    LineCase{"ShallowOneRowDown", 0, 3, 8, 4,
             {"........",
              "........",
              "........",
              "####....",
              "....####",
              "........",
              "........",
              "........"}},
    LineCase{"SteepOneColumnAcross", 2, 0, 3, 8,
             {"..#.....",
              "..#.....",
              "..#.....",
              "..#.....",
              "...#....",
              "...#....",
              "...#....",
              "...#...."}},
    LineCase{"ShallowOnAWideCanvas", 0, 0, 12, 3,
             {"##..........",
              "..####......",
              "......####..",
              "..........##"}},
    LineCase{"ShallowBackOnAWideCanvas", 11, 3, -1, 0,
             {"##..........",
              "..####......",
              "......####..",
              "..........##"}},
    LineCase{"SteepOnATallCanvas", 0, 0, 3, 12,
             {"#...",
              "#...",
              ".#..",
              ".#..",
              ".#..",
              ".#..",
              "..#.",
              "..#.",
              "..#.",
              "..#.",
              "...#",
              "...#"}},
    LineCase{"ZeroLength", 4, 4, 4, 4, untouched},
    LineCase{"FromOutsideLeft", -100, 6, 3, 6,
             {"........",
              "........",
              "........",
              "........",
              "........",
              "........",
              "###.....",
              "........"}},
    LineCase{"ThroughTheWholeCanvas", INT_MIN, 7, INT_MAX, 7,
             {"........",
              "........",
              "........",
              "........",
              "........",
              "........",
              "........",
              "########"}},
    LineCase{"ExtremeHorizontalAboveTheCanvas", INT_MIN, INT_MIN, INT_MAX, INT_MIN, untouched},
    LineCase{"ExtremeDiagonal", INT_MIN, INT_MIN, INT_MAX, INT_MAX,
             {"#.......",
              ".#......",
              "..#.....",
              "...#....",
              "....#...",
              ".....#..",
              "......#.",
              ".......#"}},
    LineCase{"WhollyOutside", 0, -3, 8, -3, untouched}),
    test::CaseName());
// clang-format on

TEST_F(SoftwareCanvasTest, LineToMovesTheCurrentPoint) {
  Painted p(8, 8);
  gfx::MoveToEx(p.canvas.dc(), 1, 1);
  gfx::LineTo(p.canvas.dc(), 5, 1);
  gfx::LineTo(p.canvas.dc(), 5, 4);  // starts where the first ended
  gfx::LineTo(p.canvas.dc(), 1, 4);
  const std::vector<std::string> expected = {"........", ".#####..", ".....#..", ".....#..",
                                             "..####..", "........", "........", "........"};
  EXPECT_EQ(p.canvas.Picture(legend), expected);
}

TEST_F(SoftwareCanvasTest, ANewContextStartsAtTheOrigin) {
  Painted p(8, 8);
  gfx::LineTo(p.canvas.dc(), 3, 0);
  EXPECT_EQ(p.canvas.Picture(legend)[0], "###.....");
}

// ---- SetPixel and GetPixel ---------------------------------------------------

struct OutsidePoint {
  std::string name;
  int x, y;
};
void PrintTo(const OutsidePoint& c, std::ostream* out) { *out << c.name; }

class OutsidePointTest : public SoftwareCanvasCaseTest<OutsidePoint> {};

TEST_P(OutsidePointTest, SetIsIgnoredAndGetIsInvalid) {
  const OutsidePoint& c = GetParam();
  Canvas canvas(8, 8, Back);
  const std::vector<gfx::Colour> before = canvas.Pixels();
  gfx::SetPixel(canvas.dc(), c.x, c.y, Rgb(255, 255, 255));
  EXPECT_EQ(canvas.Pixels(), before);
  EXPECT_EQ(gfx::GetPixel(canvas.dc(), c.x, c.y), gfx::InvalidColour);
  EXPECT_NE(gfx::GetPixel(canvas.dc(), c.x, c.y), Rgb(0, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Software, OutsidePointTest,
                         ::testing::Values(OutsidePoint{"LeftOfCanvas", -1, 0},
                                           OutsidePoint{"RightOfCanvas", 8, 0},
                                           OutsidePoint{"AboveCanvas", 3, -1},
                                           OutsidePoint{"BelowCanvas", 3, 8},
                                           OutsidePoint{"FarCorner", 8, 8},
                                           OutsidePoint{"MinimumInts", INT_MIN, INT_MIN},
                                           OutsidePoint{"MaximumInts", INT_MAX, INT_MAX}),
                         test::CaseName());

TEST_F(SoftwareCanvasTest, InvalidColourIsNeverBlack) {
  EXPECT_NE(gfx::InvalidColour, Rgb(0, 0, 0));
  EXPECT_EQ(gfx::GetPixel(nullptr, 0, 0), gfx::InvalidColour);
}

struct ColourCase {
  std::string name;
  gfx::Colour colour;
};
void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.name; }

class ColourTest : public SoftwareCanvasCaseTest<ColourCase> {};

TEST_P(ColourTest, ReadsBackExactlyFromEveryWayOfPainting) {
  const gfx::Colour colour = GetParam().colour;
  Canvas canvas(8, 8, Rgb(77, 77, 77));
  gfx::Brush brush = gfx::CreateSolidBrush(colour);
  gfx::Pen pen = gfx::CreatePen(colour);
  gfx::Brush oldBrush = gfx::SelectObject(canvas.dc(), brush);
  gfx::Pen oldPen = gfx::SelectObject(canvas.dc(), pen);

  gfx::SetPixel(canvas.dc(), 0, 0, colour);
  EXPECT_EQ(gfx::GetPixel(canvas.dc(), 0, 0), colour) << "SetPixel";
  gfx::Rectangle(canvas.dc(), 2, 2, 6, 6);
  EXPECT_EQ(gfx::GetPixel(canvas.dc(), 2, 2), colour) << "Rectangle outline";
  EXPECT_EQ(gfx::GetPixel(canvas.dc(), 3, 3), colour) << "Rectangle inside";
  gfx::MoveToEx(canvas.dc(), 0, 7);
  gfx::LineTo(canvas.dc(), 8, 7);
  EXPECT_EQ(gfx::GetPixel(canvas.dc(), 7, 7), colour) << "LineTo";

  gfx::SelectObject(canvas.dc(), oldBrush);
  gfx::SelectObject(canvas.dc(), oldPen);
  gfx::DeleteObject(brush);
  gfx::DeleteObject(pen);
}

INSTANTIATE_TEST_SUITE_P(Software, ColourTest,
                         ::testing::Values(ColourCase{"PaletteZero", Rgb(1, 1, 1)},
                                           ColourCase{"PureBlack", Rgb(0, 0, 0)},
                                           ColourCase{"White", Rgb(255, 255, 255)},
                                           ColourCase{"ChannelsApart", Rgb(1, 2, 3)},
                                           ColourCase{"ButtonFace", Rgb(212, 208, 200)},
                                           ColourCase{"GridDot", Rgb(150, 150, 180)},
                                           ColourCase{"RedOnly", Rgb(255, 0, 0)},
                                           ColourCase{"BlueOnly", Rgb(0, 0, 255)}),
                         test::CaseName());

TEST_F(SoftwareCanvasTest, PaletteZeroIsNeverPureBlack) {
  Canvas canvas(4, 4, Rgb(0, 0, 0));
  gfx::SetPixel(canvas.dc(), 1, 1, Rgb(1, 1, 1));
  EXPECT_EQ(gfx::GetPixel(canvas.dc(), 1, 1), Rgb(1, 1, 1));
  EXPECT_NE(gfx::GetPixel(canvas.dc(), 1, 1), Rgb(0, 0, 0));
  EXPECT_EQ(gfx::GetPixel(canvas.dc(), 0, 0), Rgb(0, 0, 0));
}

TEST_F(SoftwareCanvasTest, ButtonFaceIsTheClassicLightGrey) {
  EXPECT_EQ(gfx::GetSysColorButtonFace(), Rgb(212, 208, 200));
}

// ---- Contexts, bitmaps and selections --------------------------------------

TEST_F(SoftwareCanvasTest, ANewMemoryContextHasAOneByOneBitmap) {
  gfx::Dc dc = gfx::CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  gfx::SetPixel(dc, 0, 0, Rgb(5, 6, 7));
  EXPECT_EQ(gfx::GetPixel(dc, 0, 0), Rgb(5, 6, 7));
  EXPECT_EQ(gfx::GetPixel(dc, 1, 0), gfx::InvalidColour);
  EXPECT_EQ(gfx::GetPixel(dc, 0, 1), gfx::InvalidColour);
  gfx::Rectangle(dc, -5, -5, 5, 5);  // clipped to the one pixel
  gfx::DeleteDC(dc);
}

TEST_F(SoftwareCanvasTest, ContextsAndBitmapsAreCompatibleWithAnyContext) {
  gfx::Dc first = gfx::CreateCompatibleDC(nullptr);
  gfx::Dc second = gfx::CreateCompatibleDC(first);
  ASSERT_NE(second, nullptr);
  gfx::Bitmap fromNull = gfx::CreateCompatibleBitmap(nullptr, 3, 2);
  gfx::Bitmap fromDc = gfx::CreateCompatibleBitmap(first, 3, 2);
  EXPECT_NE(fromNull, nullptr);
  EXPECT_NE(fromDc, nullptr);
  EXPECT_EQ(gfx::CreateCompatibleBitmap(first, 0, 5), nullptr);
  EXPECT_EQ(gfx::CreateCompatibleBitmap(first, 5, -1), nullptr);
  EXPECT_EQ(gfx::CreateCompatibleBitmap(first, INT_MAX, INT_MAX), nullptr);
  gfx::DeleteObject(fromNull);
  gfx::DeleteObject(fromDc);
  gfx::DeleteDC(second);
  gfx::DeleteDC(first);
}

TEST_F(SoftwareCanvasTest, SelectObjectReturnsWhatWasSelectedBefore) {
  Canvas canvas(4, 4);
  gfx::Brush a = gfx::CreateSolidBrush(Rgb(1, 0, 0));
  gfx::Brush b = gfx::CreateSolidBrush(Rgb(2, 0, 0));
  gfx::Pen p = gfx::CreatePen(Rgb(3, 0, 0));
  gfx::Pen q = gfx::CreatePen(Rgb(4, 0, 0));
  gfx::Brush stockBrush = gfx::SelectObject(canvas.dc(), a);
  EXPECT_EQ(gfx::SelectObject(canvas.dc(), b), a);
  EXPECT_EQ(gfx::SelectObject(canvas.dc(), b), b);
  gfx::Pen stockPen = gfx::SelectObject(canvas.dc(), p);
  EXPECT_EQ(gfx::SelectObject(canvas.dc(), q), p);
  // The defaults come back when selected again, and deleting them does nothing.
  EXPECT_EQ(gfx::SelectObject(canvas.dc(), stockBrush), b);
  EXPECT_EQ(gfx::SelectObject(canvas.dc(), stockPen), q);
  gfx::DeleteObject(stockBrush);
  gfx::DeleteObject(stockPen);
  gfx::Rectangle(canvas.dc(), 0, 0, 3, 3);  // the default white brush, black pen
  EXPECT_EQ(gfx::GetPixel(canvas.dc(), 0, 0), Rgb(0, 0, 0));
  EXPECT_EQ(gfx::GetPixel(canvas.dc(), 1, 1), Rgb(255, 255, 255));
  gfx::DeleteObject(a);
  gfx::DeleteObject(b);
  gfx::DeleteObject(p);
  gfx::DeleteObject(q);
}

TEST_F(SoftwareCanvasTest, AContextKeepsItsSelectionThroughOtherCalls) {
  Painted p(8, 8);
  Canvas other(8, 8);
  gfx::Brush otherBrush = gfx::CreateSolidBrush(Rgb(0, 250, 0));
  gfx::Pen otherPen = gfx::CreatePen(Rgb(0, 100, 0));
  gfx::Font font = gfx::CreateFontA(24, 16, gfx::WeightBold, "Courier New");
  gfx::Font oldFont = gfx::SelectObject(p.canvas.dc(), font);

  // Everything else that can happen to a context and around it.
  gfx::SetPixel(p.canvas.dc(), 7, 7, Rgb(1, 1, 1));
  gfx::GetPixel(p.canvas.dc(), 0, 0);
  gfx::MoveToEx(p.canvas.dc(), 0, 0);
  gfx::LineTo(p.canvas.dc(), 1, 0);
  gfx::SetTextColor(p.canvas.dc(), Rgb(1, 2, 3));
  gfx::SetBkColor(p.canvas.dc(), Rgb(4, 5, 6));
  gfx::TextOutA(p.canvas.dc(), 0, 0, "7", 1);
  gfx::BitBlt(p.canvas.dc(), 0, 0, 8, 8, other.dc(), 0, 0);
  gfx::Brush otherOld = gfx::SelectObject(other.dc(), otherBrush);
  gfx::Pen otherOldPen = gfx::SelectObject(other.dc(), otherPen);
  gfx::Rectangle(other.dc(), 0, 0, 8, 8);

  gfx::Rectangle(p.canvas.dc(), 0, 0, 8, 8);
  EXPECT_EQ(gfx::GetPixel(p.canvas.dc(), 0, 0), PenColour);
  EXPECT_EQ(gfx::GetPixel(p.canvas.dc(), 4, 4), BrushColour);
  // The colours too: SetTextColor and SetBkColor give back the ones set above.
  EXPECT_EQ(gfx::SetTextColor(p.canvas.dc(), Rgb(0, 0, 0)), Rgb(1, 2, 3));
  EXPECT_EQ(gfx::SetBkColor(p.canvas.dc(), Rgb(0, 0, 0)), Rgb(4, 5, 6));
  EXPECT_EQ(gfx::SelectObject(p.canvas.dc(), oldFont), font);

  gfx::SelectObject(other.dc(), otherOld);
  gfx::SelectObject(other.dc(), otherOldPen);
  gfx::DeleteObject(otherBrush);
  gfx::DeleteObject(otherPen);
  gfx::DeleteObject(font);
}

TEST_F(SoftwareCanvasTest, DefaultColoursAreBlackTextOnWhite) {
  Canvas canvas(2, 2);
  EXPECT_EQ(gfx::SetTextColor(canvas.dc(), Rgb(9, 9, 9)), Rgb(0, 0, 0));
  EXPECT_EQ(gfx::SetBkColor(canvas.dc(), Rgb(9, 9, 9)), Rgb(255, 255, 255));
}

TEST_F(SoftwareCanvasTest, ABitmapIsInOneContextAtATime) {
  gfx::Dc first = gfx::CreateCompatibleDC(nullptr);
  gfx::Dc second = gfx::CreateCompatibleDC(nullptr);
  gfx::Bitmap bitmap = gfx::CreateCompatibleBitmap(first, 4, 4);
  gfx::Bitmap firstDefault = gfx::SelectObject(first, bitmap);
  ASSERT_NE(firstDefault, nullptr);
  EXPECT_EQ(gfx::SelectObject(second, bitmap), nullptr);       // refused
  EXPECT_EQ(gfx::GetPixel(second, 1, 0), gfx::InvalidColour);  // still 1x1
  EXPECT_EQ(gfx::SelectObject(first, firstDefault), bitmap);
  gfx::Bitmap secondDefault = gfx::SelectObject(second, bitmap);  // free now
  EXPECT_NE(secondDefault, nullptr);
  EXPECT_NE(gfx::GetPixel(second, 3, 3), gfx::InvalidColour);
  gfx::SelectObject(second, secondDefault);
  gfx::DeleteObject(bitmap);
  gfx::DeleteDC(first);
  gfx::DeleteDC(second);
}

// ---- BitBlt ----------------------------------------------------------------------

gfx::Colour Pattern(int x, int y) { return Rgb(10 + x * 20, 10 + y * 20, 7); }

void PaintPattern(Canvas& canvas) {
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) gfx::SetPixel(canvas.dc(), x, y, Pattern(x, y));
  }
}

struct BlitCase {
  std::string name;
  int x, y, width, height, sourceX, sourceY;
};
void PrintTo(const BlitCase& c, std::ostream* out) { *out << c.name; }

class BitBltTest : public SoftwareCanvasCaseTest<BlitCase> {};

// Every target pixel whose source pixel and itself lie inside their canvases
// takes the source's colour; every other pixel stays as it was.
TEST_P(BitBltTest, CopiesExactlyTheBlockClippedAtBothEnds) {
  const BlitCase& c = GetParam();
  Canvas source(8, 6);
  PaintPattern(source);
  Canvas target(7, 5, Back);
  gfx::BitBlt(target.dc(), c.x, c.y, c.width, c.height, source.dc(), c.sourceX, c.sourceY);
  for (int ty = 0; ty < target.height(); ++ty) {
    for (int tx = 0; tx < target.width(); ++tx) {
      const long long dx = static_cast<long long>(tx) - c.x;
      const long long dy = static_cast<long long>(ty) - c.y;
      const long long sx = c.sourceX + dx;
      const long long sy = c.sourceY + dy;
      const bool copied = dx >= 0 && dx < c.width && dy >= 0 && dy < c.height && sx >= 0 &&
                          sx < source.width() && sy >= 0 && sy < source.height();
      const gfx::Colour expected =
          copied ? Pattern(static_cast<int>(sx), static_cast<int>(sy)) : Back;
      ASSERT_EQ(gfx::GetPixel(target.dc(), tx, ty), expected) << "at " << tx << ", " << ty;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Software, BitBltTest,
    ::testing::Values(
        BlitCase{"WholeTarget", 0, 0, 7, 5, 0, 0}, BlitCase{"InnerBlock", 2, 1, 3, 2, 4, 3},
        BlitCase{"OnePixel", 6, 4, 1, 1, 7, 5},
        BlitCase{"LargerThanBoth", -3, -3, 100, 100, -1, -2},
        BlitCase{"TargetOffLeftTop", -2, -1, 5, 4, 0, 0},
        BlitCase{"TargetOffRightBottom", 5, 3, 5, 5, 0, 0},
        BlitCase{"SourceOffLeftTop", 1, 1, 5, 4, -2, -3},
        BlitCase{"SourceOffTopOnly", 0, 0, 3, 3, 0, -2},
        BlitCase{"SourceOffRightBottom", 0, 0, 7, 5, 5, 4}, BlitCase{"BothOff", -1, 2, 6, 6, 4, -1},
        BlitCase{"SourceWhollyOutside", 0, 0, 3, 3, 8, 0},
        BlitCase{"TargetWhollyOutside", 7, 0, 3, 3, 0, 0}, BlitCase{"ZeroWidth", 0, 0, 0, 3, 0, 0},
        BlitCase{"NegativeHeight", 0, 0, 3, -3, 0, 0},
        BlitCase{"ExtremeOffsets", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0},
        BlitCase{"ExtremeSource", 0, 0, INT_MAX, INT_MAX, INT_MIN, INT_MIN}),
    test::CaseName());

TEST_F(SoftwareCanvasTest, BitBltWithinOneCanvasCopiesTheOriginalPixels) {
  for (const int shift : {1, -1}) {
    Canvas canvas(8, 6);
    PaintPattern(canvas);
    gfx::BitBlt(canvas.dc(), shift, shift, 8, 6, canvas.dc(), 0, 0);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 8; ++x) {
        const int sx = x - shift;
        const int sy = y - shift;
        const bool copied = sx >= 0 && sx < 8 && sy >= 0 && sy < 6;
        ASSERT_EQ(gfx::GetPixel(canvas.dc(), x, y), copied ? Pattern(sx, sy) : Pattern(x, y))
            << "shift " << shift << " at " << x << ", " << y;
      }
    }
  }
}

TEST_F(SoftwareCanvasTest, BitBltWithoutAValidSourceDoesNothing) {
  Canvas target(4, 4, Back);
  const std::vector<gfx::Colour> before = target.Pixels();
  gfx::BitBlt(target.dc(), 0, 0, 4, 4, nullptr, 0, 0);
  gfx::BitBlt(nullptr, 0, 0, 4, 4, target.dc(), 0, 0);
  EXPECT_EQ(target.Pixels(), before);
}

// ---- Lifetime of objects ---------------------------------------------------------

// Each kind of object is counted in its own field, and only there.
TEST(SoftwareLiveObjectsTest, CountsGoBackAfterDeletes) {
  const gfx::sw::LiveObjects before = gfx::sw::CountLiveObjects();
  gfx::sw::LiveObjects one = before;
  gfx::Dc dc = gfx::CreateCompatibleDC(nullptr);
  ++one.dcs;
  EXPECT_EQ(gfx::sw::CountLiveObjects(), one);
  gfx::Bitmap bitmap = gfx::CreateCompatibleBitmap(dc, 10, 10);
  ++one.bitmaps;
  EXPECT_EQ(gfx::sw::CountLiveObjects(), one);
  gfx::Brush brush = gfx::CreateSolidBrush(Rgb(1, 1, 1));
  ++one.brushes;
  EXPECT_EQ(gfx::sw::CountLiveObjects(), one);
  gfx::Pen pen = gfx::CreatePen(Rgb(1, 1, 1));
  ++one.pens;
  EXPECT_EQ(gfx::sw::CountLiveObjects(), one);
  gfx::Font font = gfx::CreateFontA(15, 0, gfx::WeightThin, "Arial");
  ++one.fonts;
  EXPECT_EQ(gfx::sw::CountLiveObjects(), one);
  gfx::DeleteObject(font);
  gfx::DeleteObject(pen);
  gfx::DeleteObject(brush);
  gfx::DeleteObject(bitmap);
  gfx::DeleteDC(dc);
  EXPECT_EQ(gfx::sw::CountLiveObjects(), before);
}

TEST_F(SoftwareCanvasTest, DeletingASelectedObjectWaitsUntilItIsDeselected) {
  Canvas canvas(4, 4, Back);
  gfx::Brush brush = gfx::CreateSolidBrush(BrushColour);
  gfx::Pen pen = gfx::CreatePen(PenColour);
  gfx::Font font = gfx::CreateFontA(12, 0, gfx::WeightThin, "Arial");
  gfx::Brush oldBrush = gfx::SelectObject(canvas.dc(), brush);
  gfx::Pen oldPen = gfx::SelectObject(canvas.dc(), pen);
  gfx::Font oldFont = gfx::SelectObject(canvas.dc(), font);
  const gfx::sw::LiveObjects selected = gfx::sw::CountLiveObjects();
  gfx::DeleteObject(brush);
  gfx::DeleteObject(pen);
  gfx::DeleteObject(font);
  gfx::DeleteObject(brush);  // twice: still harmless
  EXPECT_EQ(gfx::sw::CountLiveObjects(), selected);
  // Still drawn with: nothing was freed under the context.
  gfx::Rectangle(canvas.dc(), 0, 0, 4, 4);
  EXPECT_EQ(gfx::GetPixel(canvas.dc(), 0, 0), PenColour);
  EXPECT_EQ(gfx::GetPixel(canvas.dc(), 1, 1), BrushColour);
  // A deleted object cannot be selected anywhere else.
  Canvas other(2, 2);
  EXPECT_EQ(gfx::SelectObject(other.dc(), brush), nullptr);
  EXPECT_EQ(gfx::SelectObject(other.dc(), pen), nullptr);
  EXPECT_EQ(gfx::SelectObject(other.dc(), font), nullptr);
  // Deselecting frees it.
  EXPECT_EQ(gfx::SelectObject(canvas.dc(), oldBrush), brush);
  EXPECT_EQ(gfx::SelectObject(canvas.dc(), oldPen), pen);
  EXPECT_EQ(gfx::SelectObject(canvas.dc(), oldFont), font);
  EXPECT_EQ(gfx::sw::CountLiveObjects().brushes, selected.brushes - 1);
  EXPECT_EQ(gfx::sw::CountLiveObjects().pens, selected.pens - 1);
  EXPECT_EQ(gfx::sw::CountLiveObjects().fonts, selected.fonts - 1);
  // Handles of freed objects are ignored from now on.
  gfx::DeleteObject(brush);
  EXPECT_EQ(gfx::SelectObject(canvas.dc(), brush), nullptr);
  EXPECT_EQ(gfx::SelectObject(canvas.dc(), pen), nullptr);
  EXPECT_EQ(gfx::SelectObject(canvas.dc(), font), nullptr);
  gfx::Rectangle(canvas.dc(), 0, 0, 4, 4);
  EXPECT_EQ(gfx::GetPixel(canvas.dc(), 1, 1), Rgb(255, 255, 255));
}

TEST_F(SoftwareCanvasTest, DeletingASelectedBitmapKeepsItsContextDrawing) {
  gfx::Dc dc = gfx::CreateCompatibleDC(nullptr);
  gfx::Bitmap bitmap = gfx::CreateCompatibleBitmap(dc, 6, 6);
  gfx::SelectObject(dc, bitmap);
  gfx::DeleteObject(bitmap);
  gfx::SetPixel(dc, 5, 5, Rgb(1, 1, 1));
  EXPECT_EQ(gfx::GetPixel(dc, 5, 5), Rgb(1, 1, 1));
  gfx::DeleteDC(dc);  // frees the bitmap with it
}

TEST_F(SoftwareCanvasTest, DeletingAContextReleasesItsSelections) {
  gfx::Dc dc = gfx::CreateCompatibleDC(nullptr);
  gfx::Bitmap bitmap = gfx::CreateCompatibleBitmap(dc, 6, 6);
  gfx::Brush brush = gfx::CreateSolidBrush(Rgb(3, 3, 3));
  gfx::SelectObject(dc, bitmap);
  gfx::SelectObject(dc, brush);
  gfx::DeleteDC(dc);
  // The context just freed is no context any more, though it was the last
  // one used.
  EXPECT_EQ(gfx::GetPixel(dc, 0, 0), gfx::InvalidColour);
  // Both may be used and deleted after their context is gone (the game
  // releases the canvases' bitmaps after their contexts).
  gfx::Dc again = gfx::CreateCompatibleDC(nullptr);
  EXPECT_NE(gfx::SelectObject(again, bitmap), nullptr);
  gfx::DeleteDC(again);
  gfx::DeleteObject(brush);
  gfx::DeleteObject(bitmap);
  gfx::DeleteDC(dc);  // a stale context: ignored
}

// Objects deleted while selected are freed when their context is deleted.
TEST_F(SoftwareCanvasTest, DeletingAContextFreesWhatWasDeletedWhileSelected) {
  gfx::Dc dc = gfx::CreateCompatibleDC(nullptr);
  gfx::Bitmap bitmap = gfx::CreateCompatibleBitmap(dc, 6, 6);
  gfx::Brush brush = gfx::CreateSolidBrush(Rgb(3, 3, 3));
  gfx::Pen pen = gfx::CreatePen(Rgb(4, 4, 4));
  gfx::Font font = gfx::CreateFontA(12, 0, gfx::WeightThin, "Arial");
  gfx::SelectObject(dc, bitmap);
  gfx::SelectObject(dc, brush);
  gfx::SelectObject(dc, pen);
  gfx::SelectObject(dc, font);
  gfx::DeleteObject(bitmap);
  gfx::DeleteObject(brush);
  gfx::DeleteObject(pen);
  gfx::DeleteObject(font);
  EXPECT_EQ(gfx::sw::CountLiveObjects(),
            (gfx::sw::LiveObjects{before_.dcs + 1, before_.brushes + 1, before_.pens + 1,
                                  before_.fonts + 1, before_.bitmaps + 1}));
  gfx::DeleteDC(dc);
  EXPECT_EQ(gfx::sw::CountLiveObjects(), before_);
}

TEST_F(SoftwareCanvasTest, NullAndStaleHandlesAreIgnored) {
  gfx::DeleteObject(static_cast<gfx::Brush>(nullptr));
  gfx::DeleteObject(static_cast<gfx::Pen>(nullptr));
  gfx::DeleteObject(static_cast<gfx::Font>(nullptr));
  gfx::DeleteObject(static_cast<gfx::Bitmap>(nullptr));
  gfx::DeleteDC(nullptr);
  gfx::Rectangle(nullptr, 0, 0, 5, 5);
  gfx::MoveToEx(nullptr, 1, 1);
  gfx::LineTo(nullptr, 2, 2);
  gfx::SetPixel(nullptr, 0, 0, Rgb(1, 1, 1));
  gfx::TextOutA(nullptr, 0, 0, "1", 1);
  Canvas canvas(2, 2);
  EXPECT_EQ(gfx::SelectObject(canvas.dc(), static_cast<gfx::Brush>(nullptr)), nullptr);
  EXPECT_EQ(gfx::SelectObject(canvas.dc(), static_cast<gfx::Bitmap>(nullptr)), nullptr);
  EXPECT_EQ(gfx::SelectObject(nullptr, static_cast<gfx::Pen>(nullptr)), nullptr);
  EXPECT_EQ(gfx::SetTextColor(nullptr, Rgb(1, 1, 1)), gfx::InvalidColour);
  EXPECT_EQ(gfx::SetBkColor(nullptr, Rgb(1, 1, 1)), gfx::InvalidColour);
  // Bitmaps of no width or height are not made; one pixel is.
  for (const auto& [w, h] : {std::array<int, 2>{0, 3}, std::array<int, 2>{3, 0},
                             std::array<int, 2>{-1, 3}, std::array<int, 2>{3, -1}}) {
    EXPECT_EQ(gfx::CreateCompatibleBitmap(canvas.dc(), w, h), nullptr) << w << " x " << h;
  }
  gfx::Bitmap pixel = gfx::CreateCompatibleBitmap(canvas.dc(), 1, 1);
  EXPECT_NE(pixel, nullptr);
  gfx::DeleteObject(pixel);
  // Only live fonts, and the stock font, are described.
  gfx::sw::FontDescription d;
  EXPECT_FALSE(gfx::sw::DescribeFont(nullptr, &d));
  gfx::Font font = gfx::CreateFontA(12, 0, gfx::WeightThin, "Arial");
  EXPECT_FALSE(gfx::sw::DescribeFont(font, nullptr));
  const gfx::Font stock = gfx::SelectObject(canvas.dc(), font);
  ASSERT_TRUE(gfx::sw::DescribeFont(stock, &d));
  EXPECT_EQ(d.cellHeight, 16);
  gfx::SelectObject(canvas.dc(), stock);
  gfx::DeleteObject(font);
  EXPECT_FALSE(gfx::sw::DescribeFont(font, &d));
  // The bitmap already selected: selecting it again gives it back.
  gfx::Bitmap bitmap = gfx::CreateCompatibleBitmap(canvas.dc(), 2, 2);
  gfx::Bitmap old = gfx::SelectObject(canvas.dc(), bitmap);
  EXPECT_EQ(gfx::SelectObject(canvas.dc(), bitmap), bitmap);
  gfx::SelectObject(canvas.dc(), old);
  gfx::DeleteObject(bitmap);
}

}  // namespace
}  // namespace qo::software_test
