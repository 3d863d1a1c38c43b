// The software canvas's fonts and TextOutA: opaque character cells of exactly
// the platform's size, monochrome glyphs, the faces fontconfig finds, and a
// face file read once per run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "drawing/gdi.h"
#include "drawing/software/fonts.h"
#include "drawing/software/surface.h"
#include "drawing/software/tests/software_canvas_support.h"

namespace qo::software_test {
namespace {

using gfx::Rgb;

constexpr gfx::Colour Marker = Rgb(9, 9, 9);
constexpr gfx::Colour Ink = Rgb(255, 255, 0);
constexpr gfx::Colour Paper = Rgb(0, 0, 160);

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "[" << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << ")";
}

struct TextRun {
  Box painted;  // the pixels that are no longer the marker
  int ink = 0;
  int paper = 0;
  int other = 0;  // painted pixels in neither colour
};

// Draws `text` at (x, y) in a fresh font on a marker-filled canvas.
TextRun Draw(Canvas& canvas, const char* face, int height, int width, int weight,
             const std::string& text, int x, int y) {
  gfx::Font font = gfx::CreateFontA(height, width, weight, face);
  gfx::Font old = gfx::SelectObject(canvas.dc(), font);
  gfx::SetTextColor(canvas.dc(), Ink);
  gfx::SetBkColor(canvas.dc(), Paper);
  gfx::TextOutA(canvas.dc(), x, y, text.data(), static_cast<int>(text.size()));
  gfx::SelectObject(canvas.dc(), old);
  gfx::DeleteObject(font);

  TextRun run;
  run.painted = Box{canvas.width(), canvas.height(), 0, 0};
  for (int py = 0; py < canvas.height(); ++py) {
    for (int px = 0; px < canvas.width(); ++px) {
      const gfx::Colour c = gfx::GetPixel(canvas.dc(), px, py);
      if (c == Marker) continue;
      run.painted.left = std::min(run.painted.left, px);
      run.painted.top = std::min(run.painted.top, py);
      run.painted.right = std::max(run.painted.right, px + 1);
      run.painted.bottom = std::max(run.painted.bottom, py + 1);
      if (c == Ink) {
        ++run.ink;
      } else if (c == Paper) {
        ++run.paper;
      } else {
        ++run.other;
      }
    }
  }
  return run;
}

// ---- Cells of the platform's size -------------------------------------------------
//
// The cell is the face's ascent and descent at the em size the height gives,
// each rounded, so it can be one row off the height asked for. The tables are
// GDI's own cells and baselines (under Wine 8, with the Liberation faces),
// read from qo-drawcheck's dumps ("heights.*": the cell of an "I" at each
// height, and the row below its ink).

struct Cell {
  int height;  // asked for
  int cell;
  int baseline;
};

constexpr Cell courierBoldCells[] = {
    {6, 6, 4},      {7, 7, 5},      {8, 8, 6},      {9, 9, 7},      {10, 10, 7},    {11, 11, 8},
    {12, 12, 9},    {13, 12, 9},    {14, 14, 10},   {15, 15, 11},   {16, 16, 12},   {17, 17, 12},
    {18, 18, 13},   {19, 19, 14},   {20, 20, 15},   {21, 20, 15},   {22, 22, 16},   {23, 23, 17},
    {24, 23, 17},   {25, 25, 18},   {26, 26, 19},   {27, 27, 20},   {28, 29, 21},   {29, 30, 22},
    {30, 30, 22},   {31, 30, 22},   {32, 31, 23},   {33, 33, 24},   {34, 34, 25},   {35, 35, 26},
    {36, 37, 27},   {37, 37, 27},   {38, 37, 27},   {39, 38, 28},   {40, 40, 29},   {41, 41, 30},
    {42, 42, 31},   {43, 43, 32},   {44, 44, 32},   {45, 45, 33},   {46, 46, 34},   {47, 46, 34},
    {48, 48, 35},   {49, 49, 36},   {50, 50, 37},   {51, 51, 37},   {52, 52, 38},   {53, 53, 39},
    {54, 54, 40},   {55, 54, 40},   {56, 56, 41},   {57, 57, 42},   {58, 57, 42},   {59, 59, 43},
    {60, 60, 44},   {61, 61, 45},   {62, 63, 46},   {63, 64, 47},   {64, 64, 47},   {65, 64, 47},
    {66, 65, 48},   {67, 67, 49},   {68, 68, 50},   {69, 69, 51},   {70, 71, 52},   {71, 71, 52},
    {72, 71, 52},   {73, 72, 53},   {74, 74, 54},   {75, 75, 55},   {76, 76, 56},   {77, 77, 57},
    {78, 78, 57},   {79, 79, 58},   {80, 80, 59},   {81, 80, 59},   {82, 82, 60},   {83, 83, 61},
    {84, 84, 62},   {85, 85, 62},   {86, 86, 63},   {87, 87, 64},   {88, 88, 65},   {89, 90, 66},
    {90, 90, 66},   {91, 91, 67},   {92, 91, 67},   {93, 93, 68},   {94, 94, 69},   {95, 95, 70},
    {96, 97, 71},   {97, 98, 72},   {98, 98, 72},   {99, 98, 72},   {100, 99, 73},  {101, 101, 74},
    {102, 102, 75}, {103, 103, 76}, {104, 105, 77}, {105, 105, 77}, {106, 106, 78}, {107, 106, 78},
    {108, 108, 79}, {109, 109, 80}, {110, 110, 81}, {111, 111, 82}, {112, 112, 82}, {113, 113, 83},
    {114, 114, 84}, {115, 114, 84}, {116, 116, 85}, {117, 117, 86}, {118, 118, 87}, {119, 119, 87},
    {120, 120, 88}};

constexpr Cell arialThinCells[] = {
    {6, 6, 5},    {7, 6, 5},    {8, 7, 6},    {9, 9, 7},    {10, 10, 8},  {11, 11, 9},
    {12, 12, 10}, {13, 14, 11}, {14, 14, 11}, {15, 15, 12}, {16, 16, 13}, {17, 17, 14},
    {18, 17, 14}, {19, 19, 15}, {20, 20, 16}, {21, 21, 17}, {22, 22, 18}, {23, 23, 19},
    {24, 23, 19}, {25, 25, 20}, {26, 26, 21}, {27, 27, 22}, {28, 28, 23}, {29, 30, 24},
    {30, 30, 24}, {31, 31, 25}, {32, 32, 26}, {33, 32, 26}, {34, 33, 27}, {35, 35, 28},
    {36, 36, 29}, {37, 37, 30}, {38, 38, 31}, {39, 39, 32}, {40, 41, 33}};

const Cell& CourierBoldCell(int height) {
  for (const Cell& c : courierBoldCells) {
    if (c.height == height) return c;
  }
  ADD_FAILURE() << "no measured cell for height " << height;
  return courierBoldCells[0];
}

TEST_F(SoftwareCanvasTest, CellHeightsAndBaselinesAreThePlatforms) {
  for (const auto& [face, weight, width, cells] :
       {std::tuple{"Courier New", gfx::WeightBold, 3, std::span<const Cell>(courierBoldCells)},
        std::tuple{"Arial", gfx::WeightThin, 0, std::span<const Cell>(arialThinCells)}}) {
    for (const Cell& c : cells) {
      gfx::Font font = gfx::CreateFontA(c.height, width, weight, face);
      gfx::sw::FontDescription d;
      ASSERT_TRUE(gfx::sw::DescribeFont(font, &d));
      gfx::DeleteObject(font);
      if (d.family != "Liberation Mono" && d.family != "Liberation Sans") {
        GTEST_SKIP() << "measured with the Liberation faces, not " << d.family;
      }
      EXPECT_EQ(d.cellHeight, c.cell) << face << " " << c.height;
      EXPECT_EQ(d.baseline, c.baseline) << face << " " << c.height;
    }
  }
}

struct CellCase {
  std::string name;
  const char* face;
  int height, width, weight;
  std::string text;
  int cellWidth, cellHeight;  // of the whole text
};
void PrintTo(const CellCase& c, std::ostream* out) { *out << c.name; }

class TextCellTest : public SoftwareCanvasCaseTest<CellCase> {};

TEST_P(TextCellTest, FillsExactlyItsCellsWithTextOrBackgroundColour) {
  const CellCase& c = GetParam();
  Canvas canvas(c.cellWidth + 12, c.cellHeight + 12, Marker);
  const TextRun run = Draw(canvas, c.face, c.height, c.width, c.weight, c.text, 5, 6);
  EXPECT_EQ(run.painted, (Box{5, 6, 5 + c.cellWidth, 6 + c.cellHeight}));
  EXPECT_EQ(run.other, 0) << "a pixel in neither the text nor the background colour";
  EXPECT_EQ(run.ink + run.paper, c.cellWidth * c.cellHeight) << "the cell is not filled";
  EXPECT_GT(run.ink, 0) << "no glyph drawn";
  EXPECT_GT(run.paper, 0) << "no background left";
}

// Heights 24 and 58 give cells one row short, 28 one row taller (see the
// table above); the width is always the width asked for.
INSTANTIATE_TEST_SUITE_P(
    Software, TextCellTest,
    ::testing::Values(CellCase{"CourierText16x24", "Courier New", 24, 16, 700, "A", 16, 23},
                      CellCase{"CourierTextLine16x24", "Courier New", 24, 16, 700, "Name:", 80, 23},
                      CellCase{"CourierTitle64x48", "Courier New", 48, 64, 700, "Q", 64, 48},
                      CellCase{"CourierTitleTwo64x48", "Courier New", 48, 64, 700, "Qo", 128, 48},
                      CellCase{"Digit38x58", "Courier New", 58, 38, 700, "7", 38, 57},
                      CellCase{"Digit19x58", "Courier New", 58, 19, 700, "1", 19, 57},
                      CellCase{"TwoDigits19x58", "Courier New", 58, 19, 700, "10", 38, 57},
                      CellCase{"Digit14x28", "Courier New", 28, 14, 700, "5", 14, 29},
                      CellCase{"Digit7x14", "Courier New", 14, 7, 700, "0", 7, 14},
                      CellCase{"Digit6x14", "Courier New", 14, 6, 700, "9", 6, 14},
                      CellCase{"Digit14x14", "Courier New", 14, 14, 700, "4", 14, 14},
                      CellCase{"Digit78x78", "Courier New", 78, 78, 700, "8", 78, 78},
                      CellCase{"Digit39x78", "Courier New", 78, 39, 700, "6", 39, 78},
                      CellCase{"Digit78x14", "Courier New", 14, 78, 700, "2", 78, 14},
                      CellCase{"Digit7x78", "Courier New", 78, 7, 700, "3", 7, 78},
                      // The average width at 21 pixels to the em: 1229 / 2048 x 21 = 12.6.
                      CellCase{"CourierNoWidth", "Courier New", 24, 0, 700, "5", 13, 23},
                      CellCase{"ArialStatusDigit", "Arial", 15, 0, 100, "0", 7, 15}),
    test::CaseName());

// Every digit cell a tile can have: insides 14 to 78 pixels, one digit the
// whole width, two digits half of it each.
TEST_F(SoftwareCanvasTest, EveryDigitCellOfTheGameIsExact) {
  Canvas canvas(80, 80, Marker);
  for (int h = 14; h <= 78; h += 4) {
    const int cell = CourierBoldCell(h).cell;
    for (int w = 6; w <= 78; w += 3) {
      canvas.Fill(Marker);
      const TextRun run = Draw(canvas, "Courier New", h, w, 700, "8", 1, 1);
      ASSERT_EQ(run.painted, (Box{1, 1, 1 + w, 1 + cell})) << w << " x " << h;
      ASSERT_EQ(run.other, 0) << w << " x " << h;
      ASSERT_EQ(run.ink + run.paper, w * cell) << w << " x " << h;
      ASSERT_GT(run.ink, 0) << w << " x " << h;
    }
  }
}

// A proportional face's cells are its unhinted advances, rounded, but its
// glyphs are set by their hinted advances: at 13 pixels to the em a "T" has a
// cell of 8 (1251 / 2048 x 13 = 7.94) and is set 7 apart, so ten of them
// leave the last 10 columns of their 80 without ink (as GDI draws them).
TEST_F(SoftwareCanvasTest, ProportionalGlyphsAreSetByTheirHintedAdvances) {
  Canvas canvas(100, 20, Marker);
  const TextRun run = Draw(canvas, "Arial", 15, 0, gfx::WeightThin, "TTTTTTTTTT", 0, 0);
  gfx::sw::FontDescription d;
  gfx::Font font = gfx::CreateFontA(15, 0, gfx::WeightThin, "Arial");
  ASSERT_TRUE(gfx::sw::DescribeFont(font, &d));
  gfx::DeleteObject(font);
  if (d.family != "Liberation Sans") GTEST_SKIP() << "measured with Liberation Sans";
  EXPECT_EQ(run.painted, (Box{0, 0, 80, 15}));
  int lastInk = -1;
  for (int y = 0; y < 15; ++y) {
    for (int x = 0; x < 80; ++x) {
      if (gfx::GetPixel(canvas.dc(), x, y) == Ink) lastInk = std::max(lastInk, x);
    }
  }
  EXPECT_EQ(lastInk, 69);
}

// Text pixel for pixel as GDI draws it with the same faces: digits hinted
// square and stretched, cells one row short and one row taller than asked, a
// descender, and proportional glyphs set by their hinted advances.
TEST_F(SoftwareCanvasTest, TextIsDrawnAsTheReferenceGdiDrewIt) {
  std::ifstream in(QO_TEST_DATA_DIR "/gdi-glyphs.txt");
  ASSERT_TRUE(in) << "no reference text";
  struct Entry {
    std::string face, text;
    int height = 0, width = 0, weight = 0;
    std::vector<std::string> rows;
  };
  std::vector<Entry> entries;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("text ", 0) == 0) {
      Entry e;
      std::vector<std::string> fields;
      std::string field;
      for (char c : line.substr(5) + "|") {
        if (c == '|') {
          fields.push_back(field);
          field.clear();
        } else {
          field += c;
        }
      }
      ASSERT_EQ(fields.size(), 5u) << line;
      e.face = fields[0];
      e.height = std::stoi(fields[1]);
      e.width = std::stoi(fields[2]);
      e.weight = std::stoi(fields[3]);
      e.text = fields[4];
      entries.push_back(e);
    } else if (!line.empty() && line[0] != ';' && !entries.empty()) {
      entries.back().rows.push_back(line);
    }
  }
  ASSERT_EQ(entries.size(), 5u);
  for (const Entry& e : entries) {
    Canvas canvas(static_cast<int>(e.rows[0].size()), static_cast<int>(e.rows.size()), Marker);
    Draw(canvas, e.face.c_str(), e.height, e.width, e.weight, e.text, 0, 0);
    gfx::sw::FontDescription d;
    gfx::Font font = gfx::CreateFontA(e.height, e.width, e.weight, e.face.c_str());
    ASSERT_TRUE(gfx::sw::DescribeFont(font, &d));
    gfx::DeleteObject(font);
    if (d.family != "Liberation Mono" && d.family != "Liberation Sans") {
      GTEST_SKIP() << "drawn with the Liberation faces, not " << d.family;
    }
    for (int y = 0; y < canvas.height(); ++y) {
      std::string row;
      for (int x = 0; x < canvas.width(); ++x) {
        const gfx::Colour c = gfx::GetPixel(canvas.dc(), x, y);
        row += c == Ink ? '#' : c == Paper ? '-' : c == Marker ? '.' : '?';
      }
      EXPECT_EQ(row, e.rows[static_cast<std::size_t>(y)])
          << e.face << " " << e.height << " x " << e.width << " \"" << e.text << "\" row " << y;
    }
  }
}

TEST_F(SoftwareCanvasTest, ArialFifteenIsFifteenHigh) {
  Canvas canvas(200, 30, Marker);
  const TextRun run = Draw(canvas, "Arial", 15, 0, gfx::WeightThin, "Time: 123  Best: 45", 0, 3);
  EXPECT_EQ(run.painted.top, 3);
  EXPECT_EQ(run.painted.bottom, 18);
  EXPECT_EQ(run.painted.left, 0);
  EXPECT_GT(run.painted.right, 60);
  EXPECT_EQ(run.other, 0);
  EXPECT_EQ(run.ink + run.paper, (run.painted.right - run.painted.left) * 15);
}

// ---- What the fonts resolve to ------------------------------------------------------

gfx::sw::FontDescription Describe(int height, int width, int weight, const char* face) {
  gfx::Font font = gfx::CreateFontA(height, width, weight, face);
  gfx::sw::FontDescription d;
  EXPECT_TRUE(gfx::sw::DescribeFont(font, &d));
  gfx::DeleteObject(font);
  return d;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(SoftwareCanvasTest, ArialThinIsTheRegularMetricCompatibleFace) {
  const gfx::sw::FontDescription d = Describe(15, 0, gfx::WeightThin, "Arial");
  EXPECT_TRUE(d.family == "Liberation Sans" || d.family == "Arial") << d.family;
  EXPECT_EQ(d.file.find("Bold"), std::string::npos) << d.file;
  EXPECT_EQ(d.cellHeight, 15);
  if (d.family == "Liberation Sans") {
    EXPECT_TRUE(EndsWith(d.file, "LiberationSans-Regular.ttf")) << d.file;
    // 15 x 2048 / 2288 = 13.43 pixels to the em; ascent 1854 / 2048 x 13 =
    // 11.77, descent 434 / 2048 x 13 = 2.75.
    EXPECT_EQ(d.ppem, 13);
    EXPECT_EQ(d.baseline, 12);
    EXPECT_EQ(d.xScale, 0x10000);
  }
  EXPECT_EQ(d.fixedAdvance, 0);
}

TEST_F(SoftwareCanvasTest, CourierNewBoldIsTheBoldMonospacedFace) {
  const gfx::sw::FontDescription d = Describe(58, 38, gfx::WeightBold, "Courier New");
  EXPECT_TRUE(d.family == "Liberation Mono" || d.family == "Courier New") << d.family;
  EXPECT_NE(d.file.find("Bold"), std::string::npos) << d.file;
  EXPECT_EQ(d.fixedAdvance, 38);
  if (d.family == "Liberation Mono") {
    EXPECT_TRUE(EndsWith(d.file, "LiberationMono-Bold.ttf")) << d.file;
    // 58 x 2048 / 2320 = 51.2 pixels to the em; ascent 1705 / 2048 x 51 =
    // 42.46, descent 615 / 2048 x 51 = 15.31: a cell of 57.
    EXPECT_EQ(d.ppem, 51);
    EXPECT_EQ(d.cellHeight, 57);
    EXPECT_EQ(d.baseline, 42);
    // Hinted at 51 x 51, where the average width is 1229 / 2048 x 51 = 30.6,
    // rounded 31; stretched by 38 / 31 in 16.16, truncated.
    EXPECT_EQ(d.xScale, 38 * 65536 / 31);
  }
}

TEST_F(SoftwareCanvasTest, FaceNamesAreMatchedWithoutRegardToCase) {
  EXPECT_EQ(Describe(24, 16, 700, "courier new").file, Describe(24, 16, 700, "Courier New").file);
}

// A negative height is the character's (the em's) height, whatever the width.
TEST_F(SoftwareCanvasTest, ANegativeHeightIsTheEmSize) {
  for (const int width : {0, 8}) {
    EXPECT_EQ(Describe(-20, width, gfx::WeightThin, "Arial").ppem, 20) << width;
    EXPECT_EQ(Describe(-20, width, gfx::WeightBold, "Courier New").ppem, 20) << width;
  }
}

// A height of 0 is the platform's default size, 16 pixels.
TEST_F(SoftwareCanvasTest, AFontOfNoHeightIsSixteenHigh) {
  const gfx::sw::FontDescription none = Describe(0, 0, gfx::WeightThin, "Arial");
  const gfx::sw::FontDescription sixteen = Describe(16, 0, gfx::WeightThin, "Arial");
  EXPECT_EQ(none.cellHeight, sixteen.cellHeight);
  EXPECT_EQ(none.ppem, sixteen.ppem);
}

TEST_F(SoftwareCanvasTest, AFontWithoutAFaceNameIsArial) {
  const std::string arial = Describe(15, 0, gfx::WeightThin, "Arial").file;
  EXPECT_EQ(Describe(15, 0, gfx::WeightThin, nullptr).file, arial);
  EXPECT_EQ(Describe(15, 0, gfx::WeightThin, "").file, arial);
}

// ---- Files and rendering done once ------------------------------------------------

TEST_F(SoftwareCanvasTest, ASecondFontOfAFaceTouchesNoFile) {
  gfx::DeleteObject(gfx::CreateFontA(58, 38, gfx::WeightBold, "Courier New"));
  gfx::DeleteObject(gfx::CreateFontA(15, 0, gfx::WeightThin, "Arial"));
  const gfx::sw::FontEngineStats before = gfx::sw::GetFontEngineStats();
  EXPECT_EQ(before.fontconfigInits, 1);
  for (int size = 10; size < 80; ++size) {
    gfx::DeleteObject(gfx::CreateFontA(size, size / 2, gfx::WeightBold, "Courier New"));
    gfx::DeleteObject(gfx::CreateFontA(size, 0, gfx::WeightThin, "Arial"));
  }
  const gfx::sw::FontEngineStats after = gfx::sw::GetFontEngineStats();
  EXPECT_EQ(after.fontconfigInits, 1);
  EXPECT_EQ(after.faceLookups, before.faceLookups);
  EXPECT_EQ(after.faceFileReads, before.faceFileReads);
  // One read per face and weight at most, however many fonts were made.
  EXPECT_LE(after.faceFileReads, after.faceLookups);
}

// Another name for a face already open (its family's own name) is looked up,
// but its file is not read again.
TEST_F(SoftwareCanvasTest, AFaceFileIsReadOnceUnderAnyName) {
  const gfx::sw::FontDescription arial = Describe(15, 0, gfx::WeightThin, "Arial");
  const gfx::sw::FontEngineStats before = gfx::sw::GetFontEngineStats();
  const gfx::sw::FontDescription family = Describe(15, 0, gfx::WeightThin, arial.family.c_str());
  const gfx::sw::FontEngineStats after = gfx::sw::GetFontEngineStats();
  ASSERT_EQ(family.file, arial.file);
  EXPECT_EQ(after.faceLookups, before.faceLookups + (arial.family == "Arial" ? 0 : 1));
  EXPECT_EQ(after.faceFileReads, before.faceFileReads);
  // A face not open yet: one lookup, one read.
  Describe(15, 0, gfx::WeightThin, "Times New Roman");
  const gfx::sw::FontEngineStats times = gfx::sw::GetFontEngineStats();
  EXPECT_EQ(times.faceLookups, after.faceLookups + 1);
  EXPECT_EQ(times.faceFileReads, after.faceFileReads + 1);
}

TEST_F(SoftwareCanvasTest, AGlyphIsRenderedOncePerFaceSizeAndCharacter) {
  Canvas canvas(40, 60, Marker);
  Draw(canvas, "Courier New", 58, 38, 700, "7", 0, 0);
  const std::vector<gfx::Colour> first = canvas.Pixels();
  const gfx::sw::FontEngineStats before = gfx::sw::GetFontEngineStats();
  canvas.Fill(Marker);
  Draw(canvas, "Courier New", 58, 38, 700, "7", 0, 0);
  const gfx::sw::FontEngineStats after = gfx::sw::GetFontEngineStats();
  EXPECT_EQ(after.glyphRenders, before.glyphRenders);
  EXPECT_GT(after.glyphCacheHits, before.glyphCacheHits);
  EXPECT_EQ(canvas.Pixels(), first);
  // Rendered again after the cache is emptied, to the same picture.
  gfx::sw::ClearGlyphCache();
  canvas.Fill(Marker);
  Draw(canvas, "Courier New", 58, 38, 700, "7", 0, 0);
  EXPECT_GT(gfx::sw::GetFontEngineStats().glyphRenders, after.glyphRenders);
  EXPECT_EQ(canvas.Pixels(), first);
}

// ---- What TextOutA draws --------------------------------------------------------------

// Each character's picture in a stretched font (Courier New 24 x 16), one
// canvas a character, in the order of `order`.
std::vector<std::vector<gfx::Colour>> CharacterPictures(const std::vector<int>& order) {
  std::vector<std::vector<gfx::Colour>> pictures(256);
  for (const int c : order) {
    Canvas canvas(16, 23, Marker);
    Draw(canvas, "Courier New", 24, 16, 700, std::string(1, static_cast<char>(c)), 0, 0);
    pictures[static_cast<std::size_t>(c)] = canvas.Pixels();
  }
  return pictures;
}

// The glyph cache gives each character of a font its own glyph: drawn in
// any order, every character looks the same.
TEST_F(SoftwareCanvasTest, EveryCharacterHasItsOwnCachedGlyph) {
  std::vector<int> order;
  for (int c = 0x20; c <= 0xFF; ++c) order.push_back(c);
  gfx::sw::ClearGlyphCache();
  const auto forward = CharacterPictures(order);
  std::reverse(order.begin(), order.end());
  gfx::sw::ClearGlyphCache();
  const auto backward = CharacterPictures(order);
  for (const int c : order) {
    EXPECT_EQ(forward[static_cast<std::size_t>(c)], backward[static_cast<std::size_t>(c)])
        << "character " << c;
  }
}

// 0x80 to 0x9F are the Western code page's own characters (the euro sign to
// Y with diaeresis), each with a glyph unlike the others and unlike the
// missing-glyph box of the five bytes the code page leaves out.
TEST_F(SoftwareCanvasTest, TheWesternCodePagesOwnCharactersAreDrawn) {
  std::vector<int> order;
  for (int c = 0x80; c <= 0x9F; ++c) order.push_back(c);
  const auto pictures = CharacterPictures(order);
  const std::vector<gfx::Colour> missing = pictures[0x81];
  const std::vector<int> undefined = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
  for (const int c : order) {
    if (std::find(undefined.begin(), undefined.end(), c) != undefined.end()) continue;
    EXPECT_NE(pictures[static_cast<std::size_t>(c)], missing) << "character " << c;
    for (const int d : order) {
      if (d <= c || std::find(undefined.begin(), undefined.end(), d) != undefined.end()) continue;
      EXPECT_NE(pictures[static_cast<std::size_t>(c)], pictures[static_cast<std::size_t>(d)])
          << "characters " << c << " and " << d;
    }
  }
}

TEST_F(SoftwareCanvasTest, DifferentDigitsLookDifferent) {
  std::vector<std::vector<gfx::Colour>> pictures;
  for (const char* digit : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}) {
    Canvas canvas(38, 58, Marker);
    Draw(canvas, "Courier New", 58, 38, 700, digit, 0, 0);
    pictures.push_back(canvas.Pixels());
  }
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    for (std::size_t j = i + 1; j < pictures.size(); ++j) {
      EXPECT_NE(pictures[i], pictures[j]) << i << " and " << j;
    }
  }
}

TEST_F(SoftwareCanvasTest, BoldIsHeavierThanRegular) {
  Canvas bold(60, 40, Marker);
  Canvas regular(60, 40, Marker);
  const TextRun b = Draw(bold, "Courier New", 24, 16, gfx::WeightBold, "888", 0, 0);
  const TextRun r = Draw(regular, "Courier New", 24, 16, 400, "888", 0, 0);
  EXPECT_GT(b.ink, r.ink);
}

TEST_F(SoftwareCanvasTest, TextColoursReadBackExactly) {
  Canvas canvas(20, 30, Marker);
  gfx::Font font = gfx::CreateFontA(24, 16, gfx::WeightBold, "Courier New");
  gfx::Font old = gfx::SelectObject(canvas.dc(), font);
  gfx::SetTextColor(canvas.dc(), Rgb(1, 1, 1));
  gfx::SetBkColor(canvas.dc(), Rgb(0, 0, 0));
  gfx::TextOutA(canvas.dc(), 0, 0, "W", 1);
  int ink = 0;
  for (int y = 0; y < 23; ++y) {  // the cell of height 24 is 23 high
    for (int x = 0; x < 16; ++x) {
      const gfx::Colour c = gfx::GetPixel(canvas.dc(), x, y);
      ASSERT_TRUE(c == Rgb(1, 1, 1) || c == Rgb(0, 0, 0)) << std::hex << c;
      ink += c == Rgb(1, 1, 1);
    }
  }
  EXPECT_GT(ink, 0);
  gfx::SelectObject(canvas.dc(), old);
  gfx::DeleteObject(font);
}

// A fixed-pitch text is its characters drawn one by one, each in the next
// cell: a tile's two digits, the title, a line of the champions view.
TEST_F(SoftwareCanvasTest, AFixedPitchTextIsItsCharactersSideBySide) {
  struct Case {
    int height, width;
    std::string text;
  };
  for (const Case& c :
       {Case{58, 19, "10"}, Case{28, 9, "47"}, Case{48, 64, "Qo"}, Case{24, 16, "Name:"}}) {
    SCOPED_TRACE(c.text + " at " + std::to_string(c.width) + " x " + std::to_string(c.height));
    const int width = c.width * static_cast<int>(c.text.size()) + 10;
    Canvas whole(width, c.height + 6, Marker);
    Draw(whole, "Courier New", c.height, c.width, 700, c.text, 3, 2);
    Canvas apart(width, c.height + 6, Marker);
    for (std::size_t i = 0; i < c.text.size(); ++i) {
      Draw(apart, "Courier New", c.height, c.width, 700, c.text.substr(i, 1),
           3 + static_cast<int>(i) * c.width, 2);
    }
    EXPECT_EQ(whole.Pixels(), apart.Pixels());
  }
}

struct ClipCase {
  std::string name;
  int x, y;
};
void PrintTo(const ClipCase& c, std::ostream* out) { *out << c.name; }

class TextClipTest : public SoftwareCanvasCaseTest<ClipCase> {};

// Text drawn partly off the canvas is the same picture, cut: nothing is
// written outside, and what is inside is what an unclipped copy shows there.
TEST_P(TextClipTest, ClippedTextIsTheUnclippedPictureCut) {
  const ClipCase& c = GetParam();
  const std::string text = "42";
  Canvas whole(2 * 38, 58, Marker);
  Draw(whole, "Courier New", 58, 38, 700, text, 0, 0);
  Canvas cut(30, 40, Marker);
  Draw(cut, "Courier New", 58, 38, 700, text, c.x, c.y);
  for (int y = 0; y < cut.height(); ++y) {
    for (int x = 0; x < cut.width(); ++x) {
      const long long wx = static_cast<long long>(x) - c.x;
      const long long wy = static_cast<long long>(y) - c.y;
      const bool inside = wx >= 0 && wx < whole.width() && wy >= 0 && wy < whole.height();
      const gfx::Colour expected =
          inside ? gfx::GetPixel(whole.dc(), static_cast<int>(wx), static_cast<int>(wy)) : Marker;
      ASSERT_EQ(gfx::GetPixel(cut.dc(), x, y), expected) << "at " << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Software, TextClipTest,
    ::testing::Values(ClipCase{"InsideFromOrigin", 0, 0}, ClipCase{"OffLeftAndTop", -13, -9},
                      ClipCase{"OffRightAndBottom", 11, 7}, ClipCase{"OffEverySide", -20, -10},
                      ClipCase{"WhollyLeft", -200, 0}, ClipCase{"WhollyBelow", 0, 40},
                      ClipCase{"ExtremeNegative", INT32_MIN, INT32_MIN},
                      ClipCase{"ExtremePositive", INT32_MAX, INT32_MAX}),
    test::CaseName());

// Glyphs of a single row (a hyphen, an underscore in the status font) are
// drawn like any other.
TEST_F(SoftwareCanvasTest, GlyphsOneRowHighAreDrawn) {
  for (const char* text : {"-", "_"}) {
    Canvas canvas(20, 20, Marker);
    EXPECT_GT(Draw(canvas, "Arial", 15, 0, gfx::WeightThin, text, 0, 0).ink, 0) << text;
  }
}

TEST_F(SoftwareCanvasTest, EmptyTextDrawsNothing) {
  Canvas canvas(20, 30, Marker);
  const std::vector<gfx::Colour> before = canvas.Pixels();
  gfx::TextOutA(canvas.dc(), 0, 0, "1", 0);
  gfx::TextOutA(canvas.dc(), 0, 0, "1", -4);
  gfx::TextOutA(canvas.dc(), 0, 0, nullptr, 3);
  EXPECT_EQ(canvas.Pixels(), before);
}

TEST_F(SoftwareCanvasTest, WesternLettersOfTheNameBoxAreDrawn) {
  Canvas plain(16, 24, Marker);
  Canvas accented(16, 24, Marker);
  const TextRun e = Draw(plain, "Courier New", 24, 16, 700, "e", 0, 0);
  const TextRun eAcute = Draw(accented, "Courier New", 24, 16, 700, "\xE9", 0, 0);
  EXPECT_GT(eAcute.ink, e.ink);
  EXPECT_NE(plain.Pixels(), accented.Pixels());
}

// The system font is 16 pixels high bold Arial: the same picture.
TEST_F(SoftwareCanvasTest, ANewContextDrawsWithTheSystemFont) {
  Canvas canvas(40, 20, Marker);
  gfx::SetTextColor(canvas.dc(), Ink);
  gfx::SetBkColor(canvas.dc(), Paper);
  gfx::TextOutA(canvas.dc(), 0, 0, "1a", 2);
  EXPECT_EQ(gfx::GetPixel(canvas.dc(), 0, 15), Paper);  // a cell 16 high
  EXPECT_EQ(gfx::GetPixel(canvas.dc(), 0, 16), Marker);
  Canvas arial(40, 20, Marker);
  Draw(arial, "Arial", 16, 0, gfx::WeightBold, "1a", 0, 0);
  EXPECT_EQ(canvas.Pixels(), arial.Pixels());
}

// ---- Without the expected faces ---------------------------------------------------------
//
// These run in a child process that starts afresh with its own fontconfig
// configuration (death tests in the thread-safe style re-run the test).

std::string WriteFontconfig(const std::string& name, const std::string& fontDir) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("qo-fc-" + name + "-" + std::to_string(getuid()) + "-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "cache");
  const std::filesystem::path file = dir / "fonts.conf";
  std::ofstream out(file);
  out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
      << "  <dir>" << fontDir << "</dir>\n  <cachedir>" << (dir / "cache").string()
      << "</cachedir>\n</fontconfig>\n";
  return file.string();
}

// A configuration that knows no font at all, and what the game then says.
std::string NoFontsConfig() {
  const std::filesystem::path empty = std::filesystem::temp_directory_path() / "qo-no-fonts-here";
  std::filesystem::create_directories(empty);
  return WriteFontconfig("none", empty.string());
}
constexpr const char* NoFontMessage =
    "qo: no scalable font for \"Arial\": fontconfig found no font at all. Qo needs the "
    "Liberation fonts (Debian package fonts-liberation) or any scalable font known to "
    "fontconfig.\n";

TEST(SoftwareFontFailureTest, NoScalableFaceEndsTheProgramWithAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string config = NoFontsConfig();
  EXPECT_EXIT(
      {
        setenv("FONTCONFIG_FILE", config.c_str(), 1);
        gfx::CreateFontA(15, 0, gfx::WeightThin, "Arial");
      },
      ::testing::ExitedWithCode(1), ::testing::Matcher<const std::string&>(NoFontMessage));
}

// A face that cannot be found while being prepared ahead does not end the
// program from the preparing thread: the main thread's own request then
// meets the failure and reports it, once.
TEST(SoftwareFontFailureTest, APreparationThatFailsLeavesTheReportToTheMainThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string config = NoFontsConfig();
  EXPECT_EXIT(
      {
        setenv("FONTCONFIG_FILE", config.c_str(), 1);
        gfx::sw::PrepareFaces({{{15, 0, gfx::WeightThin, "Arial"}, "0"}});
        gfx::sw::AwaitPreparedFaces();
        std::fputs("prepared\n", stderr);
        gfx::CreateFontA(15, 0, gfx::WeightThin, "Arial");
      },
      ::testing::ExitedWithCode(1),
      ::testing::Matcher<const std::string&>(std::string("prepared\n") + NoFontMessage));
}

// Each face name with a metric-compatible stand-in gets it without a word;
// the child starts afresh, so no earlier font of the name hid a warning.
TEST(SoftwareFontFailureTest, TheStandInsOfTheWindowsFacesNeedNoWarning) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        for (const char* face : {"Arial", "Courier New", "Times New Roman"}) {
          for (const int weight : {gfx::WeightThin, gfx::WeightBold}) {
            gfx::DeleteObject(gfx::CreateFontA(24, 0, weight, face));
          }
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), ::testing::Matcher<const std::string&>(""));
}

// Counts the warnings the font engine prints while making fonts of a face
// that only a font of another family can stand in for; exits with the count.
[[noreturn]] void CountWarnings(const std::string& config) {
  setenv("FONTCONFIG_FILE", config.c_str(), 1);
  char path[] = "/tmp/qo-fc-stderr-XXXXXX";
  const int capture = mkstemp(path);
  const int saved = dup(2);
  dup2(capture, 2);
  gfx::DeleteObject(gfx::CreateFontA(24, 16, gfx::WeightBold, "Courier New"));
  gfx::DeleteObject(gfx::CreateFontA(58, 38, gfx::WeightBold, "Courier New"));
  gfx::DeleteObject(gfx::CreateFontA(48, 64, gfx::WeightThin, "Courier New"));
  std::fflush(stderr);
  dup2(saved, 2);
  std::ifstream in(path);
  const std::string captured((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  unlink(path);
  std::fputs(captured.c_str(), stderr);
  int count = 0;
  for (std::size_t at = captured.find("warning"); at != std::string::npos;
       at = captured.find("warning", at + 1)) {
    ++count;
  }
  std::exit(count);
}

TEST(SoftwareFontFailureTest, AnotherFamilyIsUsedWithOneWarning) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A folder with one font that is not a Courier New stand-in.
  std::string other;
  for (const char* candidate : {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                                "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
    if (std::filesystem::exists(candidate)) {
      other = candidate;
      break;
    }
  }
  if (other.empty()) GTEST_SKIP() << "no sans-serif font file at the usual places";
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qo-one-font";
  std::filesystem::create_directories(dir);
  const std::filesystem::path link = dir / std::filesystem::path(other).filename();
  std::error_code ignored;
  std::filesystem::remove(link, ignored);
  std::filesystem::create_symlink(other, link);
  const std::string config = WriteFontconfig("one", dir.string());
  const std::string family =
      other.find("Liberation") != std::string::npos ? "Liberation Sans" : "DejaVu Sans";
  EXPECT_EXIT(CountWarnings(config), ::testing::ExitedWithCode(1),
              ::testing::Matcher<const std::string&>(
                  "qo: warning: font \"Courier New\" is \"" + family + "\" (" + link.string() +
                  "), not a metric-compatible face; text will not look as on Windows (install "
                  "fonts-liberation)\n"));
}

}  // namespace
}  // namespace qo::software_test
