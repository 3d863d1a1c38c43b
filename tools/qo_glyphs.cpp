// The browser's glyphs, rendered ahead at build time: the faces' metrics and
// the glyphs of the fonts the first board, the menu, the status strip and
// the panels draw with, rendered by the browser's own FreeType build and
// fonts (this tool is built for the browser and run by node), so that the
// page starts without FreeType work and draws the same pixels.
//
// usage: qo-glyphs source   prints the table as C++ (gfx::sw::BakedGlyphs)
//        qo-glyphs dump     prints every font and glyph of the table's fonts
//                           as text
//
// Built with the table it wrote (qo-glyphs-baked), `dump` prints them as the
// table gives them, and fails when any of them needed FreeType: the two dumps
// are the same when the table holds exactly what FreeType renders.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "drawing/board.h"
#include "drawing/gdi.h"
#include "drawing/resources.h"
#include "drawing/software/fonts.h"
#include "game/state.h"
#include "shell/sdl/menu_bar.h"

#ifdef QO_BAKED_GLYPHS
namespace gfx::sw {
extern const BakedGlyphs bakedGlyphs;
}
#endif

namespace {

using gfx::sw::FontRequest;

struct TableFont {
  FontRequest request;
  std::string characters;
};

// The fonts of the page's first frame and of its panels, with the characters
// each draws; what is missing here is rendered by FreeType when first drawn.
// The menu bar's, the status strip's, the
// digits of every level's tiles, the champions panel's and the statistics'
// small text (16 x 8 bold Courier New) and the panels' two large fonts.
std::vector<TableFont> TableFonts() {
  std::string printable;
  for (char c = ' '; c <= '~'; ++c) printable.push_back(c);
  std::vector<TableFont> fonts;
  auto add = [&fonts](int height, int width, int weight, const char* face,
                      const std::string& characters) {
    for (const TableFont& font : fonts) {
      if (font.request.height == height && font.request.width == width &&
          font.request.weight == weight && font.request.face == face) {
        return;
      }
    }
    TableFont& font = fonts.emplace_back();
    font.request = FontRequest{height, width, weight, face};
    font.characters = characters;
  };
  add(win::sdl::MenuFontHeight, 0, win::sdl::MenuFontWeight, win::sdl::MenuFontFace, printable);
  add(qo::StatusFontHeight, 0, qo::StatusFontWeight, qo::StatusFontFace, printable);
  for (int level = 0; level < qo::LevelCount; ++level) {
    for (const qo::DigitFontSize& size : qo::DigitFontSizes(static_cast<qo::Level>(level))) {
      add(size.height, size.width, gfx::WeightBold, qo::DigitFontFace, "0123456789");
    }
  }
  add(16, 8, gfx::WeightBold, "Courier New", printable);
  add(24, 16, gfx::WeightBold, "Courier New", printable);
  add(48, 64, gfx::WeightBold, "Courier New", printable);
  return fonts;
}

struct Entry {
  gfx::sw::BakedGlyph glyph;
  std::vector<gfx::sw::BakedRun> runs;
};

bool Fits(int value, int low, int high) { return value >= low && value <= high; }

int WriteSource() {
  std::vector<gfx::sw::BakedFace> faces;
  std::vector<std::string> files;
  std::map<std::tuple<int, int, std::int32_t, int>, Entry> glyphs;  // sorted as the table is
  for (const TableFont& font : TableFonts()) {
    const gfx::sw::FontInstance instance = gfx::sw::ResolveFont(font.request);
    gfx::sw::BakedFace face;
    gfx::sw::DescribeFace(instance, &face);
    const std::string file = face.file;
    auto at = std::find(files.begin(), files.end(), file);
    if (at == files.end()) {
      files.push_back(file);
      faces.push_back(face);
      at = files.end() - 1;
    }
    const int faceIndex = static_cast<int>(at - files.begin());
    for (const char ch : font.characters) {
      const auto c = static_cast<unsigned char>(ch);
      const gfx::sw::Glyph& glyph = gfx::sw::GlyphOf(instance, c);
      Entry entry;
      entry.glyph = gfx::sw::BakedGlyph{static_cast<std::uint16_t>(faceIndex),
                                        static_cast<std::uint16_t>(instance.ppem),
                                        instance.xScale,
                                        c,
                                        static_cast<std::int16_t>(glyph.left),
                                        static_cast<std::int16_t>(glyph.top),
                                        static_cast<std::uint16_t>(glyph.width),
                                        static_cast<std::uint16_t>(glyph.rows),
                                        static_cast<std::int16_t>(glyph.advance),
                                        static_cast<std::int16_t>(glyph.penAdvance),
                                        0,
                                        static_cast<std::uint16_t>(glyph.runs.size())};
      if (!Fits(instance.ppem, 1, 65535) || !Fits(glyph.left, -32768, 32767) ||
          !Fits(glyph.top, -32768, 32767) || !Fits(glyph.width, 0, 255) ||
          !Fits(glyph.rows, 0, 255) || !Fits(glyph.advance, -32768, 32767) ||
          !Fits(glyph.penAdvance, -32768, 32767) ||
          !Fits(static_cast<int>(glyph.runs.size()), 0, 65535)) {
        std::fprintf(stderr, "qo-glyphs: a glyph of %s at %d does not fit the table\n",
                     font.request.face.c_str(), instance.ppem);
        return 1;
      }
      for (const gfx::sw::GlyphRun& run : glyph.runs) {
        entry.runs.push_back(gfx::sw::BakedRun{static_cast<std::uint8_t>(run.row),
                                               static_cast<std::uint8_t>(run.from),
                                               static_cast<std::uint8_t>(run.to)});
      }
      glyphs.emplace(
          std::make_tuple(faceIndex, instance.ppem, instance.xScale, static_cast<int>(c)),
          std::move(entry));
    }
  }

  std::FILE* out = stdout;
  std::fprintf(out,
               "// Written by tools/qo_glyphs.cpp at build time: the browser's faces and "
               "glyphs.\n#include \"drawing/software/fonts.h\"\n\nnamespace gfx::sw {\n"
               "namespace {\n\nconst BakedFace faces[] = {\n");
  for (const gfx::sw::BakedFace& face : faces) {
    std::fprintf(out, "    {\"%s\", %d, %d, %d, %d, %s},\n", face.file, face.unitsPerEm,
                 face.winAscent, face.winDescent, face.averageWidth,
                 face.fixedPitch ? "true" : "false");
  }
  std::fprintf(out, "};\n\nconst BakedRun runs[] = {\n");
  std::uint32_t next = 0;
  for (auto& [key, entry] : glyphs) {
    entry.glyph.firstRun = next;
    for (const gfx::sw::BakedRun& run : entry.runs) {
      std::fprintf(out, "    {%u, %u, %u},\n", static_cast<unsigned>(run.row),
                   static_cast<unsigned>(run.from), static_cast<unsigned>(run.to));
    }
    next += static_cast<std::uint32_t>(entry.runs.size());
  }
  if (next == 0) std::fprintf(out, "    {0, 0, 0},\n");
  std::fprintf(out, "};\n\nconst BakedGlyph glyphs[] = {\n");
  for (const auto& [key, entry] : glyphs) {
    const gfx::sw::BakedGlyph& g = entry.glyph;
    std::fprintf(out, "    {%u, %u, %d, %u, %d, %d, %u, %u, %d, %d, %u, %u},\n", g.face, g.ppem,
                 g.xScale, g.character, g.left, g.top, g.width, g.rows, g.advance, g.penAdvance,
                 g.firstRun, g.runCount);
  }
  std::fprintf(out,
               "};\n\n}  // namespace\n\nextern const BakedGlyphs bakedGlyphs;\n"
               "const BakedGlyphs bakedGlyphs = {faces, %zu, glyphs, %zu, runs};\n\n"
               "}  // namespace gfx::sw\n",
               faces.size(), glyphs.size());
  if (std::fflush(out) != 0 || std::ferror(out) != 0) {
    std::fprintf(stderr, "qo-glyphs: the table could not be written\n");
    return 1;
  }
  return 0;
}

// Every font of the table as its metrics and glyphs, each glyph's pixels
// drawn as rows of '#' and '.'.
int Dump() {
  for (const TableFont& font : TableFonts()) {
    const gfx::sw::FontInstance instance = gfx::sw::ResolveFont(font.request);
    gfx::sw::BakedFace face;
    gfx::sw::DescribeFace(instance, &face);
    std::printf(
        "font %d %d %d %s: %s upem %d win %d %d average %d%s; ppem %d xscale %d cell %d "
        "baseline %d fixed %d\n",
        font.request.height, font.request.width, font.request.weight, font.request.face.c_str(),
        face.file, face.unitsPerEm, face.winAscent, face.winDescent, face.averageWidth,
        face.fixedPitch ? " fixed-pitch" : "", instance.ppem, instance.xScale, instance.cellHeight,
        instance.baseline, instance.fixedAdvance);
    for (const char ch : font.characters) {
      const auto c = static_cast<unsigned char>(ch);
      const gfx::sw::Glyph& glyph = gfx::sw::GlyphOf(instance, c);
      std::printf(" '%c' at %d %d, %d x %d, advance %d, pen %d, advance of %d\n", ch, glyph.left,
                  glyph.top, glyph.width, glyph.rows, glyph.advance, glyph.penAdvance,
                  gfx::sw::AdvanceOf(instance, c));
      std::vector<std::string> rows(static_cast<std::size_t>(glyph.rows),
                                    std::string(static_cast<std::size_t>(glyph.width), '.'));
      for (const gfx::sw::GlyphRun& run : glyph.runs) {
        for (int x = run.from; x < run.to; ++x) {
          rows.at(static_cast<std::size_t>(run.row)).at(static_cast<std::size_t>(x)) = '#';
        }
      }
      for (const std::string& row : rows) std::printf("  %s\n", row.c_str());
    }
  }
  const gfx::sw::FontEngineStats stats = gfx::sw::GetFontEngineStats();
#ifdef QO_BAKED_GLYPHS
  if (stats.glyphRenders != 0 || stats.faceFileReads != 0) {
    std::fprintf(stderr,
                 "qo-glyphs: the table missed %d glyphs (FreeType rendered them) and %d faces "
                 "(their files were read)\n",
                 stats.glyphRenders, stats.faceFileReads);
    return 1;
  }
#else
  if (stats.bakedGlyphs != 0) {
    std::fprintf(stderr, "qo-glyphs: %d glyphs came from a table\n", stats.bakedGlyphs);
    return 1;
  }
#endif
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef QO_BAKED_GLYPHS
  gfx::sw::UseBakedGlyphs(&gfx::sw::bakedGlyphs);
#endif
  if (argc == 2 && std::strcmp(argv[1], "source") == 0) return WriteSource();
  if (argc == 2 && std::strcmp(argv[1], "dump") == 0) return Dump();
  std::fprintf(stderr, "usage: qo-glyphs source | qo-glyphs dump\n");
  return 2;
}
