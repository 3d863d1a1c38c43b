// Glyphs from a table made ahead (as the browser's is at build time): a
// glyph the table holds is drawn from it without opening the face's file,
// and any other glyph of the face is rendered by FreeType when first drawn.
// A process of its own: the table serves only faces not yet used.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/gdi.h"
#include "drawing/software/face_lookup.h"
#include "drawing/software/fonts.h"

namespace gfx::sw {
namespace {

constexpr int CanvasWidth = 80;
constexpr int CanvasHeight = 60;
constexpr int PenX = 10;
constexpr int PenY = 5;

// The ink of `text` drawn at (PenX, PenY), as the points drawn.
std::vector<std::pair<int, int>> Ink(Font font, const char* text) {
  Dc dc = CreateCompatibleDC(nullptr);
  Bitmap bitmap = CreateCompatibleBitmap(dc, CanvasWidth, CanvasHeight);
  SelectObject(dc, bitmap);
  SelectObject(dc, font);
  SetTextColor(dc, Rgb(255, 0, 0));
  SetBkColor(dc, Rgb(255, 255, 255));
  TextOutA(dc, PenX, PenY, text, static_cast<int>(std::string(text).size()));
  std::vector<std::pair<int, int>> ink;
  for (int y = 0; y < CanvasHeight; ++y) {
    for (int x = 0; x < CanvasWidth; ++x) {
      if (GetPixel(dc, x, y) == Rgb(255, 0, 0)) ink.emplace_back(x, y);
    }
  }
  DeleteDC(dc);
  DeleteObject(bitmap);
  return ink;
}

TEST(BakedGlyphs, TheTablesGlyphsNeedNoFreeTypeAndTheOthersAreRenderedWhenFirstDrawn) {
  // The face the lookup gives bold Courier New, with Liberation Mono Bold's
  // metrics, and one glyph of a shape no face draws, keyed below once the
  // font's size is known (the table is read only when a glyph is drawn).
  StartFaceLookup();
  const std::string file = FindFace("Courier New", LookupWeight(WeightBold)).file;
  const BakedFace faces[] = {{file.c_str(), 2048, 1705, 615, 1229, true}};
  const BakedRun runs[] = {{0, 0, 3}, {1, 1, 2}};
  BakedGlyph glyphs[] = {{0, 0, 0, '7', 1, 10, 3, 2, 14, 14, 0, 2}};
  const BakedGlyphs table{faces, 1, glyphs, 1, runs};
  UseBakedGlyphs(&table);

  Font narrow = CreateFontA(28, 14, WeightBold, "Courier New");
  FontDescription description;
  ASSERT_TRUE(DescribeFont(narrow, &description));
  EXPECT_EQ(description.file, file);
  EXPECT_EQ(description.ppem, 25) << "sized by the table's metrics";
  EXPECT_EQ(description.fixedAdvance, 14);
  glyphs[0].ppem = static_cast<std::uint16_t>(description.ppem);
  glyphs[0].xScale = description.xScale;

  const FontEngineStats start = GetFontEngineStats();
  const int top = PenY + description.baseline - 10;
  EXPECT_EQ(Ink(narrow, "7"),
            (std::vector<std::pair<int, int>>{
                {PenX + 1, top}, {PenX + 2, top}, {PenX + 3, top}, {PenX + 2, top + 1}}));
  FontEngineStats now = GetFontEngineStats();
  EXPECT_EQ(now.bakedGlyphs - start.bakedGlyphs, 1);
  EXPECT_EQ(now.faceFileReads, start.faceFileReads) << "the face's file was read";
  EXPECT_EQ(now.glyphRenders, start.glyphRenders);

  // Another character, and the same one stretched otherwise: FreeType's.
  EXPECT_GT(Ink(narrow, "8").size(), 40u);
  now = GetFontEngineStats();
  EXPECT_EQ(now.faceFileReads - start.faceFileReads, 1) << "opened for the glyph not there";
  EXPECT_EQ(now.glyphRenders - start.glyphRenders, 1);
  Font wide = CreateFontA(28, 28, WeightBold, "Courier New");
  EXPECT_GT(Ink(wide, "7").size(), 40u);
  EXPECT_EQ(GetFontEngineStats().glyphRenders - start.glyphRenders, 2);

  // A table no longer in use serves no glyph not yet drawn.
  UseBakedGlyphs(nullptr);
  ClearGlyphCache();
  EXPECT_GT(Ink(narrow, "7").size(), 40u);
  DeleteObject(narrow);
  DeleteObject(wide);
}

}  // namespace
}  // namespace gfx::sw
