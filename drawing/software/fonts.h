// The software canvas's fonts: faces found by the platform (fontconfig, or
// the browser's table: face_lookup.h), rendered by FreeType in monochrome,
// with the platform's font semantics (the height is the character cell
// height, the width the average character width).
//
// Each face file is read once per run; every later font of the same face name
// and weight reuses it without touching fontconfig or the file system.
// Rendered glyphs are kept per (face, size, stretch, character).
//
// The part above the test hooks is private to drawing/software/; the hooks
// are for tests and benchmarks. Nothing here includes a FreeType header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/gdi.h"

namespace gfx::sw {

struct FontFace;  // one face file, opened once
struct FontDescription;

struct FontRequest {
  int height = 0;
  int width = 0;
  int weight = 0;
  std::string face;
};

struct FontInstance {
  FontFace* face = nullptr;
  int ppem = 1;             // glyphs are hinted at this square pixel size
  std::int32_t xScale = 0;  // then stretched across by this, in 16.16
  int cellHeight = 1;       // every character cell is exactly this high
  int baseline = 1;         // rows from the top of a cell to the baseline
  int fixedAdvance = 0;     // > 0: every character cell is this wide
};

// Finds (on the first request of a face name and weight) or reuses the face
// and sizes it. With no scalable face at all, says so on standard error and
// ends the program with exit code 1.
FontInstance ResolveFont(const FontRequest& request);

// A rendered glyph as runs of text pixels: row `row`, columns from..to-1,
// relative to the glyph's top-left pixel, which lies at (left, top) from the
// pen position on the baseline, y up.
struct GlyphRun {
  int row = 0;
  int from = 0;
  int to = 0;
};
struct Glyph {
  int left = 0;
  int top = 0;
  int width = 0;
  int rows = 0;
  int advance = 0;     // the width of its cell
  int penAdvance = 0;  // how far the next glyph is drawn from it
  std::vector<GlyphRun> runs;
};

// `c` is a byte of the Western code page (Windows-1252). The reference stays
// valid until the next call.
const Glyph& GlyphOf(const FontInstance& font, unsigned char c);

// The width of the character cell of `c`; the text's cells are side by side.
int AdvanceOf(const FontInstance& font, unsigned char c);

// Fills in what DescribeFont tells about a resolved font.
void DescribeInstance(const FontInstance& font, FontDescription* out);

// ---- Preparing faces ahead ----

// A font to get ready, and the characters of it to render ahead.
struct FontPreparation {
  FontRequest request;
  std::string characters;
};

// Starts finding and opening the faces of `fonts` (fontconfig's set-up, the
// lookups, reading the face files) and rendering their characters into the
// glyph cache on a worker thread, so that this overlaps other start-up work.
// The first later call into the fonts waits for it; so does
// AwaitPreparedFaces. A failure there is left for that later call to meet
// and report. Does nothing while a preparation is under way, and nothing at
// all in the browser, which has no threads (face_lookup_web.cpp).
void PrepareFaces(const std::vector<FontPreparation>& fonts);
void AwaitPreparedFaces();

// ---- Glyphs rendered ahead at build time ----

// A table of faces' metrics and of glyphs rendered from them, made by a tool
// with this same code and FreeType build (tools/qo_glyphs.cpp), so that a
// glyph from it has the pixels FreeType would give. While a table is in use,
// a face it holds is opened with FreeType only for a glyph it does not hold,
// and FreeType itself is set up only then.
struct BakedFace {
  const char* file;  // as the platform's lookup names it (FoundFace::file)
  std::int32_t unitsPerEm;
  std::int32_t winAscent;
  std::int32_t winDescent;
  std::int32_t averageWidth;
  bool fixedPitch;
};
struct BakedRun {  // a GlyphRun of a glyph at most 255 pixels wide and high
  std::uint8_t row;
  std::uint8_t from;
  std::uint8_t to;
};
// Sorted by (face, ppem, xScale, character), each glyph's runs in `runs`
// from `firstRun` on.
struct BakedGlyph {
  std::uint16_t face;  // an index into the table's faces
  std::uint16_t ppem;
  std::int32_t xScale;
  std::uint8_t character;
  std::int16_t left;
  std::int16_t top;
  std::uint16_t width;
  std::uint16_t rows;
  std::int16_t advance;
  std::int16_t penAdvance;
  std::uint32_t firstRun;
  std::uint16_t runCount;
};
struct BakedGlyphs {
  const BakedFace* faces;
  std::size_t faceCount;
  const BakedGlyph* glyphs;
  std::size_t glyphCount;
  const BakedRun* runs;
};

// Serves faces and glyphs from `table` (which must outlive every use) from
// now on; nullptr stops that for faces and glyphs not yet used. Call it
// before the first font is resolved.
void UseBakedGlyphs(const BakedGlyphs* table);

// What a face's metrics are, for the tool that writes a table.
void DescribeFace(const FontInstance& font, BakedFace* out);

// ---- Test and benchmark hooks ----

struct FontEngineStats {
  int fontconfigInits = 0;  // FcInit calls
  int faceLookups = 0;      // fontconfig matches (one per face name and weight)
  int faceFileReads = 0;    // face files read from disk
  int glyphRenders = 0;     // glyphs rendered by FreeType
  int glyphCacheHits = 0;   // glyphs served from the cache
  int bakedGlyphs = 0;      // glyphs taken from a table made at build time
};
FontEngineStats GetFontEngineStats();

// Drops every rendered glyph (the next text renders them again).
void ClearGlyphCache();

struct FontDescription {
  std::string family;  // the family fontconfig matched
  std::string file;
  int ppem = 0;
  std::int32_t xScale = 0;
  int cellHeight = 0;
  int baseline = 0;
  int fixedAdvance = 0;
};
// What `font` resolved to; false for anything but a live font.
bool DescribeFont(Font font, FontDescription* out);

}  // namespace gfx::sw
