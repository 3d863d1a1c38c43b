// Fonts prepared ahead on a worker thread: found and rendered once there,
// then served to the main thread from the cache with the same pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drawing/gdi.h"
#include "drawing/software/fonts.h"

namespace gfx::sw {
namespace {

std::vector<Colour> DrawText(int height, int width, int weight, const char* face,
                             const char* text) {
  Dc dc = CreateCompatibleDC(nullptr);
  Bitmap bitmap = CreateCompatibleBitmap(dc, 120, 40);
  SelectObject(dc, bitmap);
  Font font = CreateFontA(height, width, weight, face);
  SelectObject(dc, font);
  SetTextColor(dc, Rgb(0, 0, 0));
  SetBkColor(dc, Rgb(255, 255, 255));
  TextOutA(dc, 2, 2, text, static_cast<int>(std::char_traits<char>::length(text)));
  std::vector<Colour> pixels;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 120; ++x) pixels.push_back(GetPixel(dc, x, y));
  }
  DeleteDC(dc);
  DeleteObject(bitmap);
  DeleteObject(font);
  return pixels;
}

TEST(PrepareFaces, FontsAreFoundAndRenderedAheadAndServedFromTheCache) {
  const FontEngineStats start = GetFontEngineStats();
  PrepareFaces(
      {{{28, 14, WeightBold, "Courier New"}, "0123"}, {{15, 0, WeightThin, "Arial"}, "ab"}});
  const FontEngineStats prepared = GetFontEngineStats();  // waits for the worker
  EXPECT_LE(prepared.fontconfigInits, 1);
  EXPECT_EQ(prepared.glyphRenders - start.glyphRenders, 6);

  const std::vector<Colour> digits = DrawText(28, 14, WeightBold, "Courier New", "3210");
  const std::vector<Colour> letters = DrawText(15, 0, WeightThin, "Arial", "ba");
  const FontEngineStats drawn = GetFontEngineStats();
  EXPECT_EQ(drawn.glyphRenders, prepared.glyphRenders) << "every glyph came from the cache";
  EXPECT_EQ(drawn.faceLookups, prepared.faceLookups) << "no face was looked up again";

  // The same pixels as glyphs rendered on the main thread.
  ClearGlyphCache();
  EXPECT_EQ(DrawText(28, 14, WeightBold, "Courier New", "3210"), digits);
  EXPECT_EQ(DrawText(15, 0, WeightThin, "Arial", "ba"), letters);
  EXPECT_EQ(GetFontEngineStats().glyphRenders, drawn.glyphRenders + 6);
  EXPECT_GT(std::count(digits.begin(), digits.end(), Rgb(0, 0, 0)), 50) << "text was drawn";
}

TEST(PrepareFaces, ASecondPreparationBeforeTheFirstIsAwaitedDoesNothing) {
  AwaitPreparedFaces();  // nothing under way: returns at once
  const FontEngineStats start = GetFontEngineStats();
  PrepareFaces({{{31, 0, WeightBold, "Courier New"}, "7"}});
  PrepareFaces({{{33, 0, WeightBold, "Courier New"}, "789"}});
  AwaitPreparedFaces();
  EXPECT_EQ(GetFontEngineStats().glyphRenders - start.glyphRenders, 1);
  PrepareFaces({{{33, 0, WeightBold, "Courier New"}, "89"}});
  EXPECT_EQ(GetFontEngineStats().glyphRenders - start.glyphRenders, 3) << "after the wait it runs";
}

}  // namespace
}  // namespace gfx::sw
