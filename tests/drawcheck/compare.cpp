// qo-drawcheck's comparison of two dumps: every sequence must agree pixel
// for pixel; for the text, also the share of text-cell pixels (digit cells,
// panel texts, glyphs) that the two have equal.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "drawing/gdi.h"
#include "tests/drawcheck/drawcheck.h"
#include "tests/support/pixels.h"

namespace qo::drawcheck {
namespace {

std::uint32_t At(const Result& r, int x, int y) {
  return r.pixels[static_cast<std::size_t>(y) * Width + x];
}

// Collects what differs, printing the first few of each check.
class Verdict {
 public:
  explicit Verdict(const std::string& name) : name_(name) {}
  void Fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (++failures_ <= 8) {
      std::printf("  %s: ", name_.c_str());
      va_list args;
      va_start(args, format);
      std::vprintf(format, args);
      va_end(args);
      std::printf("\n");
    }
  }
  bool Ok() const { return failures_ == 0; }
  int Failures() const { return failures_; }

 private:
  std::string name_;
  int failures_ = 0;
};

// Pixels of text cells that the two dumps have equal, per kind of text.
struct Share {
  long long equal = 0;
  long long total = 0;
  void Add(bool same) {
    ++total;
    if (same) ++equal;
  }
  double Percent() const {
    return total == 0 ? 100.0 : 100.0 * static_cast<double>(equal) / static_cast<double>(total);
  }
};
std::map<std::string, Share> shares;

void CompareExact(const Result& a, const Result& b, Verdict& v) {
  int differing = 0;
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      if (At(a, x, y) != At(b, x, y) && ++differing <= 5) {
        v.Fail("pixel (%d, %d): %06X and %06X", x, y, At(a, x, y), At(b, x, y));
      }
    }
  }
  if (differing > 5) v.Fail("%d pixels differ in all", differing);
}

// The text cells of a sequence, as a mask over the canvas, for the share of
// their pixels the two dumps have equal: the inside of every tile (its digits'
// cells) on a board; the cells of a panel's texts; the cells of a glyph
// sequence's characters; none in the other sequences. False when the two
// dumps describe different drawings.
bool MaskTextCells(const Result& a, const Result& b, std::vector<bool>* cells) {
  cells->assign(static_cast<std::size_t>(Width) * Height, false);
  if (a.meta != b.meta) return false;
  const std::vector<std::int32_t>& m = a.meta;
  const auto mark = [&](int left, int top, int right, int bottom) {
    for (int y = std::max(top, 0); y < std::min(bottom, Height); ++y) {
      for (int x = std::max(left, 0); x < std::min(right, Width); ++x) {
        (*cells)[static_cast<std::size_t>(y) * Width + x] = true;
      }
    }
  };
  // Tiles as left, top, width, height, ink, fill from `first` on.
  const auto markTiles = [&](std::size_t first) {
    if (first > m.size() || (m.size() - first) % 6 != 0) return false;
    for (std::size_t t = first; t < m.size(); t += 6) {
      mark(m[t] + 1, m[t + 1] + 1, m[t] + m[t + 2] - 1, m[t + 1] + m[t + 3] - 1);
    }
    return true;
  };
  switch (a.kind) {
    case Kind::Board:
      return markTiles(0);
    case Kind::Panel: {
      // The panel's rectangle, a count of text rectangles, those, the tiles.
      if (m.size() < 5 || m[4] < 0) return false;
      const std::size_t texts = static_cast<std::size_t>(m[4]);
      const std::size_t tiles = 5 + 4 * texts;
      if (tiles > m.size() || (m.size() - tiles) % 6 != 0) return false;
      for (std::size_t t = 0; t < texts; ++t) {
        const std::int32_t* r = &m[5 + 4 * t];
        mark(r[0], r[1], r[2], r[3]);
      }
      return true;
    }
    case Kind::Glyphs:
      // Colours, the cell's width (0: the slot's) and height, the slot's
      // width and height, then per glyph its point and character.
      if (m.size() < 7 || (m.size() - 7) % 3 != 0) return false;
      for (std::size_t g = 7; g < m.size(); g += 3) {
        const int cellWidth = m[3] > 0 ? m[3] : m[5] - 2 * SlotMargin;
        mark(m[g], m[g + 1], m[g] + cellWidth, m[g + 1] + m[4]);
      }
      return true;
    default:
      return true;
  }
}

// Glyph by glyph, the pixels of each slot that differ, in the cell and
// around it.
void ReportGlyphs(const Result& a, const Result& b, Verdict& v) {
  const int cellWidth = a.meta[3];
  const int cellHeight = a.meta[4];
  const int slotWidth = a.meta[5];
  const int slotHeight = a.meta[6];
  std::string report;
  for (std::size_t g = 7; g < a.meta.size(); g += 3) {
    const int x = a.meta[g];
    const int y = a.meta[g + 1];
    const int code = a.meta[g + 2];
    int inCell = 0;
    int outside = 0;
    for (int py = std::max(y - SlotMargin, 0); py < std::min(y - SlotMargin + slotHeight, Height);
         ++py) {
      for (int px = std::max(x - SlotMargin, 0); px < std::min(x - SlotMargin + slotWidth, Width);
           ++px) {
        if (At(a, px, py) == At(b, px, py)) continue;
        const bool cell =
            px >= x && py >= y && py < y + cellHeight && (cellWidth == 0 || px < x + cellWidth);
        ++(cell ? inCell : outside);
      }
    }
    if (inCell + outside > 0) {
      char line[64];
      std::snprintf(line, sizeof line, " '%c' %d+%d", code >= 32 && code < 127 ? code : '?', inCell,
                    outside);
      report += line;
    }
  }
  if (!report.empty()) v.Fail("glyphs that differ (in the cell + around it):%s", report.c_str());
}

}  // namespace

// One glyph of a glyph sequence from both dumps, row by row: '.' the canvas
// around the cell, '-' the cell's background, '#' ink; on the right, where
// the two differ, 'a' ink only in the first, 'b' ink only in the second, '?'
// any other difference.
int ShowGlyph(const char* pathA, const char* pathB, const std::string& name, int code) {
  std::vector<Result> a;
  std::vector<Result> b;
  if (!LoadDump(pathA, &a) || !LoadDump(pathB, &b)) {
    std::fprintf(stderr, "qo-drawcheck: cannot read the dumps\n");
    return 2;
  }
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i].name != name || a[i].kind != Kind::Glyphs || a[i].meta != b[i].meta) continue;
    const Result& ra = a[i];
    const std::uint32_t ground = qo::test::PixelOf(static_cast<gfx::Colour>(ra.meta[0]));
    const std::uint32_t ink = qo::test::PixelOf(static_cast<gfx::Colour>(ra.meta[2]));
    for (std::size_t g = 7; g + 2 < ra.meta.size(); g += 3) {
      if (ra.meta[g + 2] != code) continue;
      const int x = std::max(ra.meta[g] - SlotMargin, 0);
      const int y = std::max(ra.meta[g + 1] - SlotMargin, 0);
      const auto sign = [&](const Result& r, int px, int py) {
        const std::uint32_t p = At(r, px, py);
        return p == ground ? '.' : p == ink ? '#' : '-';
      };
      for (int py = y; py < std::min(y + ra.meta[6], Height); ++py) {
        std::string left, right, diff;
        for (int px = x; px < std::min(x + ra.meta[5], Width); ++px) {
          const char ca = sign(ra, px, py);
          const char cb = sign(b[i], px, py);
          left += ca;
          right += cb;
          diff += ca == cb ? ' ' : ca == '#' ? 'a' : cb == '#' ? 'b' : '?';
        }
        std::printf("%3d %s  %s  %s\n", py - y - SlotMargin, left.c_str(), right.c_str(),
                    diff.c_str());
      }
      return 0;
    }
  }
  std::fprintf(stderr, "qo-drawcheck: no glyph %d in %s\n", code, name.c_str());
  return 1;
}

int Compare(const char* pathA, const char* pathB) {
  std::vector<Result> a;
  std::vector<Result> b;
  if (!LoadDump(pathA, &a) || !LoadDump(pathB, &b)) {
    std::fprintf(stderr, "qo-drawcheck: cannot read the dumps\n");
    return 2;
  }
  if (a.size() != b.size() || a.empty()) {
    std::printf("the dumps hold %d and %d sequences\n", static_cast<int>(a.size()),
                static_cast<int>(b.size()));
    return 1;
  }
  int passed = 0;
  int failed = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    Verdict v(a[i].name);
    std::vector<bool> cells;
    if (a[i].name != b[i].name || a[i].kind != b[i].kind) {
      v.Fail("paired with %s", b[i].name.c_str());
    } else if (!MaskTextCells(a[i], b[i], &cells)) {
      v.Fail("the two dumps describe different drawings");
    } else {
      CompareExact(a[i], b[i], v);
      if (a[i].kind == Kind::Glyphs && !v.Ok()) ReportGlyphs(a[i], b[i], v);
      Share share;
      for (std::size_t p = 0; p < cells.size(); ++p) {
        if (cells[p]) share.Add(a[i].pixels[p] == b[i].pixels[p]);
      }
      if (share.total > 0) {
        // The boards of the seeds together by level.
        std::string group = a[i].name;
        if (group.rfind("board.seed-", 0) == 0) {
          group = "board digit cells, " + group.substr(group.rfind('-') + 1);
        }
        shares[group].equal += share.equal;
        shares[group].total += share.total;
        std::printf("  text cells: %lld of %lld pixels equal (%.2f %%)\n", share.equal, share.total,
                    share.Percent());
      }
    }
    std::printf("%-28s %s\n", a[i].name.c_str(), v.Ok() ? "same" : "DIFFERENT");
    (v.Ok() ? passed : failed)++;
  }
  std::printf("Pixels equal in text cells:\n");
  for (const auto& [name, share] : shares) {
    std::printf("  %-32s %8lld of %8lld  %6.2f %%\n", name.c_str(), share.equal, share.total,
                share.Percent());
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace qo::drawcheck
