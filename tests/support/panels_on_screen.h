// What the panels over the board and the status strip's "Search" number look
// like on the screen, for the real-window tests. A picture is anything with
// At(x, y) in window client coordinates (the board canvas at the top, the
// strip in rows 361 to 380).
#pragma once

#include <cstdint>

#include "tests/support/board_of_seed.h"
#include "tests/support/pixels.h"

namespace qo::test {

constexpr std::uint32_t PanelOutline = Xrgb(255, 255, 0);
constexpr std::uint32_t PanelFill = Xrgb(1, 1, 1);

// Whether the outline of a rectangle drawn from (left, top) to (right,
// bottom), the right column and bottom row excluded, is all panel yellow.
template <class Picture>
bool YellowOutline(const Picture& p, int left, int top, int right, int bottom) {
  for (int x = left; x < right; ++x) {
    if (p.At(x, top) != PanelOutline || p.At(x, bottom - 1) != PanelOutline) return false;
  }
  for (int y = top; y < bottom; ++y) {
    if (p.At(left, y) != PanelOutline || p.At(right - 1, y) != PanelOutline) return false;
  }
  return true;
}

// A panel: the yellow outline, and at least `dark` of the inside the dark fill
// (the rest is text).
template <class Picture>
bool PanelAt(const Picture& p, int left, int top, int right, int bottom, double dark) {
  return YellowOutline(p, left, top, right, bottom) &&
         Share(p, left + 1, top + 1, right - 1, bottom - 1, PanelFill) >= dark;
}

// The result panel after a completed game: (80, 50) to (401, 160).
template <class Picture>
bool CompletionPanelShown(const Picture& p) {
  return PanelAt(p, 80, 50, 401, 160, 0.6);
}

// The name box below it, (80, 170) to (401, 240), with "Enter your name:" in
// dark green at (115, 180).
template <class Picture>
bool NameBoxShown(const Picture& p) {
  return PanelAt(p, 80, 170, 401, 240, 0.6) &&
         Share(p, 115, 180, 115 + 16 * 16, 204, Xrgb(0, 180, 0)) > 0.02;
}

// The champions view of `level`: the panel (100, 30) to (381, 330) under the
// three tabs (259 + 42 L, 28) to (299 + 42 L, 58); the shown level's label
// white, the other two light grey.
template <class Picture>
bool ChampionsViewShown(const Picture& p, int level) {
  for (int l = 0; l < 3; ++l) {
    const int left = 259 + 42 * l;
    if (!YellowOutline(p, left, 28, left + 40, 58)) return false;
    const double white = Share(p, left + 1, 29, left + 39, 57, Xrgb(255, 255, 255));
    const double grey = Share(p, left + 1, 29, left + 39, 57, Xrgb(200, 200, 200));
    if (l == level ? (white == 0 || grey > 0) : (grey == 0 || white > 0)) return false;
  }
  // The tabs cover the panel's top edge from x 259 and its right edge above
  // y 58.
  for (int x = 100; x < 381; ++x) {
    if ((x < 259 && p.At(x, 30) != PanelOutline) || p.At(x, 329) != PanelOutline) return false;
  }
  for (int y = 30; y < 330; ++y) {
    if (p.At(100, y) != PanelOutline || (y >= 58 && p.At(380, y) != PanelOutline)) return false;
  }
  return Share(p, 101, 59, 380, 329, PanelFill) > 0.7;
}

// Whether row `row` of the champions view shows a name in the marked colour,
// bright green, at (115, 70 + 25 row).
template <class Picture>
bool RowMarked(const Picture& p, int row) {
  return Share(p, 115, 70 + 25 * row, 115 + 16 * 11, 94 + 25 * row, Xrgb(0, 255, 0)) > 0;
}

// The rightmost column of blue text in the strip's "Search" field (x 10 to
// 99, rows 361 to 380), or -1: one more digit in the number moves it right.
template <class Picture>
int SearchRightEdge(const Picture& p) {
  for (int x = 99; x >= 10; --x) {
    for (int y = 361; y < 381; ++y) {
      if (p.At(x, y) == Xrgb(0, 0, 255)) return x;
    }
  }
  return -1;
}

// Whether the "Search" fields of two pictures differ in any pixel.
template <class Picture>
bool SearchFieldsDiffer(const Picture& a, const Picture& b) {
  for (int y = 361; y < 381; ++y) {
    for (int x = 10; x < 100; ++x) {
      if (a.At(x, y) != b.At(x, y)) return true;
    }
  }
  return false;
}

}  // namespace qo::test
