// The menu bar and its pop-up painted in the classic look with the drawing
// layer.
#include <algorithm>
#include <string>

#include "shell/sdl/menu_bar.h"

namespace win::sdl {
namespace {

// The check mark, 7 x 7, drawn in the text colour.
// clang-format off
constexpr const char* CheckMark[] = {
    "......#",
    ".....##",
    "#...###",
    "##.###.",
    "#####..",
    ".###...",
    "..#....",
};
// clang-format on

constexpr gfx::Colour Black = gfx::Rgb(0, 0, 0);
constexpr gfx::Colour White = gfx::Rgb(255, 255, 255);
constexpr gfx::Colour Highlight = gfx::Rgb(10, 36, 106);
constexpr gfx::Colour Shadow = gfx::Rgb(128, 128, 128);
constexpr gfx::Colour DarkShadow = gfx::Rgb(64, 64, 64);

constexpr int FontHeight = MenuFontHeight;
constexpr int MeasureWidth = 400;

}  // namespace

MenuPainter::MenuPainter() {
  face_ = gfx::GetSysColorButtonFace();
  font_ = gfx::CreateFontA(FontHeight, 0, MenuFontWeight, MenuFontFace);
  faceBrush_ = gfx::CreateSolidBrush(face_);
  highlightBrush_ = gfx::CreateSolidBrush(Highlight);
  facePen_ = gfx::CreatePen(face_);
  highlightPen_ = gfx::CreatePen(Highlight);
  lightPen_ = gfx::CreatePen(White);
  shadowPen_ = gfx::CreatePen(Shadow);
  darkPen_ = gfx::CreatePen(DarkShadow);
  measureDc_ = gfx::CreateCompatibleDC(nullptr);
  measureBitmap_ = gfx::CreateCompatibleBitmap(measureDc_, MeasureWidth, FontHeight * 3);
  gfx::SelectObject(measureDc_, measureBitmap_);
  gfx::SelectObject(measureDc_, font_);
  // The cell height: a text's background column, top to bottom.
  Fill(measureDc_, 0, 0, MeasureWidth, FontHeight * 3, faceBrush_, facePen_);
  Text(measureDc_, 0, 0, "M", Black, White);
  textHeight_ = 0;
  while (textHeight_ < FontHeight * 3 && gfx::GetPixel(measureDc_, 0, textHeight_) != face_) {
    ++textHeight_;
  }
  lineHeight_ = std::max(17, textHeight_ + 4);
}

MenuPainter::~MenuPainter() {
  gfx::DeleteDC(measureDc_);
  gfx::DeleteObject(measureBitmap_);
  gfx::DeleteObject(font_);
  gfx::DeleteObject(faceBrush_);
  gfx::DeleteObject(highlightBrush_);
  gfx::DeleteObject(facePen_);
  gfx::DeleteObject(highlightPen_);
  gfx::DeleteObject(lightPen_);
  gfx::DeleteObject(shadowPen_);
  gfx::DeleteObject(darkPen_);
}

// The drawing layer has no text measure: a text's cells are filled with the
// background colour, so its width is the run of that colour it leaves.
int MenuPainter::TextWidth(const std::string& text) {
  Fill(measureDc_, 0, 0, MeasureWidth, 1, faceBrush_, facePen_);
  Text(measureDc_, 0, 0, text, Black, White);
  int width = 0;
  while (width < MeasureWidth && gfx::GetPixel(measureDc_, width, 0) != face_) ++width;
  return width;
}

void MenuPainter::Fill(gfx::Dc dc, int left, int top, int right, int bottom, gfx::Brush brush,
                       gfx::Pen pen) {
  gfx::SelectObject(dc, brush);
  gfx::SelectObject(dc, pen);
  gfx::Rectangle(dc, left, top, right, bottom);
}

void MenuPainter::Line(gfx::Dc dc, gfx::Pen pen, int x0, int y0, int x1, int y1) {
  gfx::SelectObject(dc, pen);
  gfx::MoveToEx(dc, x0, y0);
  gfx::LineTo(dc, x1, y1);
}

void MenuPainter::Text(gfx::Dc dc, int x, int y, const std::string& text, gfx::Colour ink,
                       gfx::Colour back) {
  gfx::SelectObject(dc, font_);
  gfx::SetTextColor(dc, ink);
  gfx::SetBkColor(dc, back);
  gfx::TextOutA(dc, x, y, text.data(), static_cast<int>(text.size()));
}

// A one-pixel bevel just inside `r` (right and bottom exclusive).
void MenuPainter::Frame(gfx::Dc dc, const Rect& r, gfx::Pen topLeft, gfx::Pen bottomRight) {
  Line(dc, topLeft, r.left, r.bottom - 1, r.left, r.top);
  gfx::LineTo(dc, r.right - 1, r.top);
  Line(dc, bottomRight, r.right - 1, r.top, r.right - 1, r.bottom - 1);
  gfx::LineTo(dc, r.left - 1, r.bottom - 1);
}

void MenuPainter::PaintBar(gfx::Dc dc, const MenuBar& bar, int width) {
  Fill(dc, 0, 0, width, MenuBarHeight, faceBrush_, facePen_);
  const std::vector<BarEntry>& entries = bar.Entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    const BarEntry& entry = entries[i];
    const EntryLook look = bar.LookOf(static_cast<int>(i));
    const int shift = look == EntryLook::Sunken ? 1 : 0;
    const int textY = entry.rect.top + (entry.rect.bottom - entry.rect.top - textHeight_) / 2;
    Text(dc, entry.rect.left + BarPadding + shift, textY + shift, entry.text, Black, face_);
    if (look == EntryLook::Sunken) Frame(dc, entry.rect, shadowPen_, lightPen_);
    if (look == EntryLook::Raised) Frame(dc, entry.rect, lightPen_, shadowPen_);
  }
}

void MenuPainter::PaintPopup(gfx::Dc dc, const MenuBar& bar) {
  const BarEntry* entry = bar.OpenEntry();
  if (entry == nullptr) return;
  const int width = entry->popupRect.right - entry->popupRect.left;
  const int height = entry->popupRect.bottom - entry->popupRect.top;
  Fill(dc, 0, 0, width, height, faceBrush_, facePen_);
  Frame(dc, Rect{0, 0, width, height}, facePen_, darkPen_);
  Frame(dc, Rect{1, 1, width - 1, height - 1}, lightPen_, shadowPen_);
  const int selected = bar.SelectedItem();
  for (size_t i = 0; i < entry->lines.size(); ++i) {
    const PopupLine& line = entry->lines[i];
    if (line.separator) {
      const int y = line.top + SeparatorHeight / 2 - 1;
      Line(dc, shadowPen_, 1, y, width - 1, y);
      Line(dc, lightPen_, 1, y + 1, width - 1, y + 1);
      continue;
    }
    const bool lit = static_cast<int>(i) == selected;
    const gfx::Colour back = lit ? Highlight : face_;
    const gfx::Colour ink = lit ? White : Black;
    if (lit) {
      Fill(dc, PopupBorder, line.top, width - PopupBorder, line.bottom, highlightBrush_,
           highlightPen_);
    }
    const int textY = line.top + (line.bottom - line.top - textHeight_) / 2;
    Text(dc, PopupBorder + CheckColumn, textY, line.text, ink, back);
    if (line.checked) {
      const int x0 = PopupBorder + (CheckColumn - 7) / 2;
      const int y0 = line.top + (line.bottom - line.top - 7) / 2;
      for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
          if (CheckMark[y][x] == '#') gfx::SetPixel(dc, x0 + x, y0 + y, ink);
        }
      }
    }
  }
}

}  // namespace win::sdl
