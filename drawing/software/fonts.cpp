// Fonts of the software canvas: the platform finds the face (face_lookup.h),
// FreeType renders it in monochrome, sized and set as the platform's GDI does
// it (measured glyph by glyph against GDI with the same faces):
// - a cell height H > 0 gives the em size ppem = H * unitsPerEm / (winAscent
//   + winDescent), rounded up only from 9/16 of a pixel; a character height
//   H < 0 gives ppem = -H;
// - the ascent and descent are winAscent and winDescent scaled to ppem, each
//   rounded: the cell is ascent + descent high (which can be one row off H)
//   and the baseline lies ascent rows below its top;
// - glyphs are hinted at ppem x ppem, and for an average width W > 0 then
//   stretched across by W / (the average width at ppem x ppem, rounded), in
//   16.16 truncated;
// - a fixed-pitch face's cells are exactly W wide (or its average width at
//   ppem); a proportional face's cells are its unhinted advances, stretched
//   and rounded, while its glyphs are set by their hinted advances, so that
//   a text's ink can end short of its cells.
#include "drawing/software/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "drawing/software/face_lookup.h"
#include "shell/names.h"

namespace gfx::sw {

struct FontFace {
  int id = 0;
  FT_Face face = nullptr;           // opened when first needed
  std::vector<unsigned char> data;  // the file, which FreeType reads from
  std::string name;                 // the face name it was first found for
  std::string family;
  std::string file;
  int index = 0;
  int bakedIndex = -1;  // its place in the table of baked glyphs, if there
  long unitsPerEm = 2048;
  long winAscent = 1;
  long winDescent = 0;
  long averageWidth = 1;
  bool fixedPitch = false;
  int sizedPpem = 0;  // the pixel size and stretch FreeType is set to now
  std::int32_t sizedXScale = 0;
};

namespace {

// Beyond this, a size is taken as this: no font of the game comes near, and
// a glyph stays a few megabytes at most.
constexpr int MaxFontPixels = 4096;
// The glyph cache is emptied when it grows beyond this.
constexpr std::size_t MaxCacheBytes = std::size_t{32} << 20;

struct Engine {
  bool ready = false;            // the lookup set up
  FT_Library library = nullptr;  // set up when a face is first opened
  const BakedGlyphs* baked = nullptr;
  // (face name, lookup weight) -> face: a handful of entries, searched
  // without building a key, since every tile's digit makes a font.
  struct Known {
    std::string lowerName;
    int fcWeight;
    FontFace* face;
  };
  std::vector<Known> byRequest;
  // (file, index) -> face
  std::unordered_map<std::string, FontFace*> byFile;
  std::vector<std::unique_ptr<FontFace>> faces;
  std::unordered_set<std::string> warned;
  std::unordered_map<std::uint64_t, Glyph> glyphs;
  std::size_t glyphBytes = 0;
  Glyph scratch;  // what a glyph that could not be rendered gives
  FontEngineStats stats;
};

// Never destroyed: other objects' destructors at exit may still draw text.
Engine& TheEngine() {
  static Engine* engine = new Engine;
  return *engine;
}

}  // namespace

[[noreturn]] void NoFace(const std::string& name, const char* why) {
  if (OnPreparer()) throw PreparationFailed{};
  std::fprintf(stderr,
               "qo: no scalable font for \"%s\": %s. Qo needs the Liberation fonts "
               "(Debian package fonts-liberation) or any scalable font known to fontconfig.\n",
               name.c_str(), why);
  std::exit(1);
}

std::string LowerName(const std::string& name) {
  std::string out = name;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool FirstWarningAbout(const std::string& lowerName) {
  return TheEngine().warned.insert(lowerName).second;
}

namespace {

const std::string& DefaultFace() {
  static const std::string* const face = new std::string("Arial");
  return *face;
}

long RoundDiv(long long numerator, long long denominator) {
  if (denominator <= 0) return 0;
  return static_cast<long>((2 * numerator + denominator) / (2 * denominator));
}

void InitEngine(Engine& engine) {
  if (engine.ready) return;
  if (StartFaceLookup()) ++engine.stats.fontconfigInits;
  engine.ready = true;
}

bool ReadFile(const char* path, std::vector<unsigned char>* out) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  out->clear();
  std::array<unsigned char, 65536> buffer;
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
    out->insert(out->end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
  }
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok && !out->empty();
}

// Reads the face's file and opens it with FreeType (set up on the first).
void OpenFaceFile(Engine& engine, FontFace& face) {
  if (engine.library == nullptr && NewFreeType(&engine.library) != 0) {
    engine.library = nullptr;
    NoFace("any", "FreeType could not be initialised");
  }
  ++engine.stats.faceFileReads;
  if (!ReadFile(face.file.c_str(), &face.data))
    NoFace(face.name, "its face file could not be read");
  if (FT_New_Memory_Face(engine.library, face.data.data(), static_cast<FT_Long>(face.data.size()),
                         face.index, &face.face) != 0) {
    face.face = nullptr;
    NoFace(face.name, "FreeType could not open its face file");
  }
  if (!FT_IS_SCALABLE(face.face)) NoFace(face.name, "the face found is not scalable");
  FT_Select_Charmap(face.face, FT_ENCODING_UNICODE);
}

const BakedFace* BakedFaceOf(const Engine& engine, const std::string& file, int index, int* at) {
  if (engine.baked == nullptr || index != 0) return nullptr;
  for (std::size_t i = 0; i < engine.baked->faceCount; ++i) {
    if (file == engine.baked->faces[i].file) {
      *at = static_cast<int>(i);
      return &engine.baked->faces[i];
    }
  }
  return nullptr;
}

FontFace* OpenFace(Engine& engine, const std::string& name, const char* file, int index,
                   const std::string& family) {
  const std::string key = std::string(file) + '\n' + std::to_string(index);
  if (auto it = engine.byFile.find(key); it != engine.byFile.end()) return it->second;

  auto face = std::make_unique<FontFace>();
  face->id = static_cast<int>(engine.faces.size());
  face->name = name;
  face->family = family;
  face->file = file;
  face->index = index;
  if (const BakedFace* baked = BakedFaceOf(engine, face->file, index, &face->bakedIndex)) {
    // Its metrics from the table; its file is opened for a glyph not there.
    face->unitsPerEm = std::max<long>(1, baked->unitsPerEm);
    face->winAscent = baked->winAscent;
    face->winDescent = baked->winDescent;
    face->averageWidth = baked->averageWidth;
    face->fixedPitch = baked->fixedPitch;
    FontFace* raw = face.get();
    engine.faces.push_back(std::move(face));
    engine.byFile.emplace(key, raw);
    return raw;
  }
  OpenFaceFile(engine, *face);
  face->unitsPerEm = std::max<long>(1, face->face->units_per_EM);
  face->fixedPitch = FT_IS_FIXED_WIDTH(face->face);
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face->face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
    face->winAscent = os2->usWinAscent;
    face->winDescent = os2->usWinDescent;
  } else {
    face->winAscent = std::max<long>(1, face->face->ascender);
    face->winDescent = std::max<long>(0, -face->face->descender);
  }
  if (os2 != nullptr && os2->xAvgCharWidth > 0) {
    face->averageWidth = os2->xAvgCharWidth;
  } else {
    face->averageWidth = std::max<long>(1, face->unitsPerEm / 2);
  }

  FontFace* raw = face.get();
  engine.faces.push_back(std::move(face));
  engine.byFile.emplace(key, raw);
  return raw;
}

FontFace* LookUpFace(Engine& engine, const std::string& name, int lookupWeight) {
  ++engine.stats.faceLookups;
  const FoundFace found = FindFace(name, lookupWeight);
  return OpenFace(engine, name, found.file.c_str(), found.index, found.family);
}

// The Western code page's characters 0x80 to 0x9F; the rest are Latin-1.
constexpr std::array<std::uint16_t, 32> kWesternHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

FT_ULong CodePointOf(unsigned char c) {
  if (c >= 0x80 && c <= 0x9F) return kWesternHigh[c - 0x80];
  return c;
}

// 13 bits of face, 14 of size (at most 2 * MaxFontPixels), 29 of stretch (at
// most MaxFontPixels in 16.16), 8 of character.
std::uint64_t GlyphKey(const FontInstance& font, unsigned char c) {
  return static_cast<std::uint64_t>(font.face->id & 0x1FFF) << 51 |
         static_cast<std::uint64_t>(font.ppem & 0x3FFF) << 37 |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(font.xScale) & 0x1FFFFFFF) << 8 | c;
}

// The table's glyph of `c` in `font`, if it holds one.
const BakedGlyph* BakedGlyphOf(const Engine& engine, const FontInstance& font, unsigned char c) {
  if (engine.baked == nullptr || font.face->bakedIndex < 0) return nullptr;
  const auto key = std::make_tuple(font.face->bakedIndex, font.ppem, font.xScale, c);
  auto keyOf = [](const BakedGlyph& g) {
    return std::make_tuple(static_cast<int>(g.face), static_cast<int>(g.ppem), g.xScale,
                           static_cast<unsigned char>(g.character));
  };
  const BakedGlyph* begin = engine.baked->glyphs;
  const BakedGlyph* end = begin + engine.baked->glyphCount;
  const BakedGlyph* it = std::lower_bound(
      begin, end, key, [&](const BakedGlyph& g, const auto& k) { return keyOf(g) < k; });
  if (it == end || keyOf(*it) != key) return nullptr;
  return it;
}

Glyph FromBaked(const Engine& engine, const BakedGlyph& baked) {
  Glyph glyph;
  glyph.left = baked.left;
  glyph.top = baked.top;
  glyph.width = baked.width;
  glyph.rows = baked.rows;
  glyph.advance = baked.advance;
  glyph.penAdvance = baked.penAdvance;
  glyph.runs.reserve(baked.runCount);
  for (std::uint32_t i = 0; i < baked.runCount; ++i) {
    const BakedRun& run = engine.baked->runs[baked.firstRun + i];
    glyph.runs.push_back(GlyphRun{run.row, run.from, run.to});
  }
  return glyph;
}

Glyph Render(Engine& engine, const FontInstance& font, unsigned char c) {
  if (const BakedGlyph* baked = BakedGlyphOf(engine, font, c)) {
    ++engine.stats.bakedGlyphs;
    return FromBaked(engine, *baked);
  }
  ++engine.stats.glyphRenders;
  FontFace& face = *font.face;
  if (face.face == nullptr) OpenFaceFile(engine, face);
  Glyph glyph;
  if (face.sizedPpem != font.ppem) {
    if (FT_Set_Pixel_Sizes(face.face, static_cast<FT_UInt>(font.ppem),
                           static_cast<FT_UInt>(font.ppem)) != 0) {
      face.sizedPpem = 0;
      return glyph;
    }
    face.sizedPpem = font.ppem;
  }
  if (face.sizedXScale != font.xScale) {
    // A transform is applied after hinting: the glyph is hinted square and
    // then stretched.
    FT_Matrix stretch{font.xScale, 0, 0, 0x10000};
    FT_Set_Transform(face.face, font.xScale == 0x10000 ? nullptr : &stretch, nullptr);
    face.sizedXScale = font.xScale;
  }
  const FT_UInt index = FT_Get_Char_Index(face.face, CodePointOf(c));
  if (FT_Load_Glyph(face.face, index, FT_LOAD_TARGET_MONO) != 0) return glyph;
  FT_GlyphSlot slot = face.face->glyph;
  // A text's cells are as wide as the glyphs' unhinted advances (16.16
  // pixels at ppem), stretched and rounded, but each glyph is drawn where the
  // hinted advances of those before it put it.
  glyph.penAdvance = static_cast<int>((slot->advance.x + 32) >> 6);
  glyph.advance =
      static_cast<int>((static_cast<std::int64_t>(slot->linearHoriAdvance) * font.xScale +
                        (std::int64_t{1} << 31)) >>
                       32);
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.buffer == nullptr || bitmap.rows == 0 ||
      bitmap.width == 0) {
    return glyph;
  }
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.rows = static_cast<int>(bitmap.rows);
  const int step = bitmap.pitch;
  const unsigned char* top =
      step >= 0 ? bitmap.buffer
                : bitmap.buffer + static_cast<std::ptrdiff_t>(-step) * (glyph.rows - 1);
  for (int row = 0; row < glyph.rows; ++row) {
    const unsigned char* bits = top + static_cast<std::ptrdiff_t>(step) * row;
    int runStart = -1;
    for (int col = 0; col <= glyph.width; ++col) {
      const bool on = col < glyph.width && (bits[col >> 3] & (0x80u >> (col & 7))) != 0;
      if (on && runStart < 0) runStart = col;
      if (!on && runStart >= 0) {
        glyph.runs.push_back(GlyphRun{row, runStart, col});
        runStart = -1;
      }
    }
  }
  return glyph;
}

}  // namespace

FontInstance ResolveFont(const FontRequest& request) {
  AwaitPreparedFaces();
  Engine& engine = TheEngine();
  InitEngine(engine);

  int weight = request.weight;
  if (weight <= 0) weight = 400;  // the platform's "don't care": regular
  weight = std::min(weight, 1000);
  const int fcWeight = LookupWeight(weight);
  const std::string& name = request.face.empty() ? DefaultFace() : request.face;
  FontFace* face = nullptr;
  for (const Engine::Known& known : engine.byRequest) {
    if (known.fcWeight == fcWeight && win::SameName(known.lowerName, name)) {
      face = known.face;
      break;
    }
  }
  if (face == nullptr) {
    face = LookUpFace(engine, name, fcWeight);
    engine.byRequest.push_back(Engine::Known{LowerName(name), fcWeight, face});
  }

  FontInstance font;
  font.face = face;
  const long long upem = face->unitsPerEm;
  const long long cellUnits = face->winAscent + face->winDescent;
  long long height = std::min<long long>(std::llabs(request.height), MaxFontPixels);
  if (request.height == 0) height = 16;  // the platform's default size
  const long long width = std::min<long long>(std::llabs(request.width), MaxFontPixels);
  long long ppem = height;  // a character (em) height
  if (request.height >= 0) {
    // H * upem / cellUnits, up from 9/16: floor(H * upem / cellUnits + 7/16).
    ppem = (16 * height * upem + 7 * cellUnits) / (16 * cellUnits);
  }
  ppem = std::clamp<long long>(ppem, 1, 2 * MaxFontPixels);
  const long long ascent =
      std::min<long long>(RoundDiv(face->winAscent * ppem, upem), 2 * MaxFontPixels);
  const long long descent =
      std::min<long long>(RoundDiv(face->winDescent * ppem, upem), 2 * MaxFontPixels);
  font.ppem = static_cast<int>(ppem);
  font.cellHeight = static_cast<int>(std::max<long long>(1, ascent + descent));
  font.baseline = static_cast<int>(ascent);
  const long long squareAverage = std::max<long>(1, RoundDiv(face->averageWidth * ppem, upem));
  font.xScale =
      width > 0 ? static_cast<std::int32_t>(std::max<long long>(1, (width << 16) / squareAverage))
                : 0x10000;
  if (face->fixedPitch) {
    font.fixedAdvance = static_cast<int>(width > 0 ? width : squareAverage);
  }
  return font;
}

const Glyph& GlyphOf(const FontInstance& font, unsigned char c) {
  Engine& engine = TheEngine();
  if (font.face == nullptr) {
    engine.scratch = Glyph{};
    return engine.scratch;
  }
  const std::uint64_t key = GlyphKey(font, c);
  if (auto it = engine.glyphs.find(key); it != engine.glyphs.end()) {
    ++engine.stats.glyphCacheHits;
    return it->second;
  }
  Glyph glyph = Render(engine, font, c);
  const std::size_t bytes = glyph.runs.size() * sizeof(GlyphRun) + sizeof(Glyph) + 32;
  if (engine.glyphBytes + bytes > MaxCacheBytes) {
    engine.glyphs.clear();
    engine.glyphBytes = 0;
  }
  engine.glyphBytes += bytes;
  return engine.glyphs.emplace(key, std::move(glyph)).first->second;
}

int AdvanceOf(const FontInstance& font, unsigned char c) {
  if (font.fixedAdvance > 0) return font.fixedAdvance;
  return std::max(0, GlyphOf(font, c).advance);
}

void DescribeInstance(const FontInstance& font, FontDescription* out) {
  *out = FontDescription{};
  if (font.face != nullptr) {
    out->family = font.face->family;
    out->file = font.face->file;
  }
  out->ppem = font.ppem;
  out->xScale = font.xScale;
  out->cellHeight = font.cellHeight;
  out->baseline = font.baseline;
  out->fixedAdvance = font.fixedAdvance;
}

void UseBakedGlyphs(const BakedGlyphs* table) {
  AwaitPreparedFaces();
  TheEngine().baked = table;
}

void DescribeFace(const FontInstance& font, BakedFace* out) {
  *out = BakedFace{};
  if (font.face == nullptr) return;
  out->file = font.face->file.c_str();
  out->unitsPerEm = static_cast<std::int32_t>(font.face->unitsPerEm);
  out->winAscent = static_cast<std::int32_t>(font.face->winAscent);
  out->winDescent = static_cast<std::int32_t>(font.face->winDescent);
  out->averageWidth = static_cast<std::int32_t>(font.face->averageWidth);
  out->fixedPitch = font.face->fixedPitch;
}

FontEngineStats GetFontEngineStats() {
  AwaitPreparedFaces();
  return TheEngine().stats;
}

void ClearGlyphCache() {
  AwaitPreparedFaces();
  Engine& engine = TheEngine();
  engine.glyphs.clear();
  engine.glyphBytes = 0;
}

}  // namespace gfx::sw
