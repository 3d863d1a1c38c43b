// qo-drawcheck: the same drawing sequences on whichever drawing backend the
// program is linked with, to compare two backends (our software canvas and
// the system's GDI) pixel for pixel.
//
//   qo-drawcheck dump OUT          runs every sequence, writes the pixels
//   qo-drawcheck compare A B       compares two dumps; exit 0 when they agree
//   qo-drawcheck glyph A B SEQ C   shows glyph C of glyph sequence SEQ from both
//
// Each sequence draws on a 481 x 361 canvas made the way the game makes its
// board canvas, compatible with the context of a headless window, and is
// read back by copying it to that window. Every sequence must agree exactly,
// text included: shapes, lines, pixels and block copies; texts in the fonts
// the game makes; every glyph of those fonts alone; cell heights and
// baselines at every height; the game's boards (the worked one, and new
// boards of five seeds at each level) and its panels. For the text, compare
// also tells the share of text-cell pixels (digit cells, panel texts,
// glyphs) that the two have equal.
#include <cstdio>
#include <cstring>

#include "tests/drawcheck/drawcheck.h"

int main(int argc, char** argv) {
  namespace check = qo::drawcheck;
  if (argc == 3 && std::strcmp(argv[1], "dump") == 0)
    return check::WriteDump(argv[2], check::RunAll()) ? 0 : 1;
  if (argc == 4 && std::strcmp(argv[1], "compare") == 0) return check::Compare(argv[2], argv[3]);
  if (argc == 6 && std::strcmp(argv[1], "glyph") == 0)
    return check::ShowGlyph(argv[2], argv[3], argv[4], static_cast<unsigned char>(argv[5][0]));
  std::fprintf(stderr,
               "usage: qo-drawcheck dump OUT\n"
               "       qo-drawcheck compare A B\n"
               "       qo-drawcheck glyph A B SEQUENCE CHARACTER\n");
  return 2;
}
