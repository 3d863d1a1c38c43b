#include "shell/sdl/menu_bar.h"

#include <algorithm>

namespace win::sdl {
namespace {

// Classic metrics, in pixels.
constexpr int BarLeft = 1;       // first entry's left edge
constexpr int BarPadding = 7;    // text to entry edge, each side
constexpr int PopupBorder = 3;   // two bevel lines and a face-coloured one
constexpr int CheckColumn = 17;  // left of the text: the check mark's place
constexpr int RightMargin = 20;  // right of the longest text
constexpr int SeparatorHeight = 9;

bool Contains(const Rect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The check mark, 7 x 7, drawn in the text colour.
constexpr const char* CheckMark[] = {
    "......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#....",
};

}  // namespace

MenuBar::MenuBar(const MenuTemplate& menu) {
  BarEntry* popup = nullptr;
  for (int i = 0; i < menu.count; ++i) {
    const MenuItem& item = menu.items[i];
    const std::string text = item.text != nullptr ? item.text : "";
    switch (item.kind) {
      case MenuItemKind::PopupBegin:
        entries_.push_back(BarEntry{text, 0, true, {}, {}, {}});
        popup = &entries_.back();
        break;
      case MenuItemKind::PopupEnd:
        popup = nullptr;
        break;
      case MenuItemKind::Separator:
        if (popup != nullptr) popup->lines.push_back(PopupLine{true, "", item.id, false, 0, 0});
        break;
      case MenuItemKind::Command:
        if (popup != nullptr) {
          popup->lines.push_back(PopupLine{false, text, item.id, false, 0, 0});
        } else {
          entries_.push_back(BarEntry{text, item.id, false, {}, {}, {}});
        }
        break;
    }
  }
}

void MenuBar::Layout(const std::function<int(const std::string&)>& textWidth, int lineHeight,
                     int windowWidth) {
  int x = BarLeft;
  for (BarEntry& entry : entries_) {
    const int width = textWidth(entry.text) + 2 * BarPadding;
    entry.rect = Rect{x, 1, x + width, MenuBarHeight - 1};
    x += width;
    if (!entry.popup) continue;
    int widest = 0;
    int y = PopupBorder;
    for (PopupLine& line : entry.lines) {
      line.top = y;
      y += line.separator ? SeparatorHeight : lineHeight;
      line.bottom = y;
      if (!line.separator) widest = std::max(widest, textWidth(line.text));
    }
    const int width2 = PopupBorder + CheckColumn + widest + RightMargin + PopupBorder;
    const int height = y + PopupBorder;
    // Below its entry, pushed left where it would leave the window.
    const int left = std::max(0, std::min(entry.rect.left, windowWidth - width2));
    entry.popupRect = Rect{left, MenuBarHeight, left + width2, MenuBarHeight + height};
  }
}

int MenuBar::EntryAt(int x, int y) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (Contains(entries_[i].rect, x, y)) return static_cast<int>(i);
  }
  return -1;
}

bool MenuBar::InPopup(int x, int y) const {
  return PopupShown() && Contains(entries_[bar_].popupRect, x, y);
}

int MenuBar::LineAt(int x, int y) const {
  if (!InPopup(x, y)) return -1;
  const BarEntry& entry = entries_[bar_];
  const int px = x - entry.popupRect.left;
  const int py = y - entry.popupRect.top;
  const int width = entry.popupRect.right - entry.popupRect.left;
  if (px < PopupBorder || px >= width - PopupBorder) return -1;
  for (size_t i = 0; i < entry.lines.size(); ++i) {
    const PopupLine& line = entry.lines[i];
    if (py >= line.top && py < line.bottom) return line.separator ? -1 : static_cast<int>(i);
  }
  return -1;
}

// The next selectable line from `from` in `direction`, wrapping; -1 when the
// pop-up has none. From -1 going down it is the first, going up the last.
int MenuBar::Step(int from, int direction) const {
  const std::vector<PopupLine>& lines = entries_[bar_].lines;
  const int count = static_cast<int>(lines.size());
  if (count == 0) return -1;
  int at = from < 0 ? (direction > 0 ? -1 : count) : from;
  for (int n = 0; n < count; ++n) {
    at = ((at + direction) % count + count) % count;
    if (!lines[static_cast<size_t>(at)].separator) return at;
  }
  return -1;
}

void MenuBar::Select(int entry, bool keepOpen) {
  bar_ = entry;
  pressed_ = false;
  open_ = keepOpen && entries_[bar_].popup;
  item_ = open_ && keyboard_ ? Step(-1, 1) : -1;
}

MenuEvent MenuBar::MouseDown(int x, int y) {
  const int entry = EntryAt(x, y);
  if (entry >= 0) {
    if (active_ && bar_ == entry && (open_ || pressed_)) {
      Close();  // a second press on the open entry closes the menu
      return {true, 0};
    }
    active_ = true;
    keyboard_ = false;
    buttonDown_ = true;
    Select(entry, true);
    pressed_ = !entries_[entry].popup;
    return {true, 0};
  }
  if (InPopup(x, y)) {
    buttonDown_ = true;
    item_ = LineAt(x, y);
    return {true, 0};
  }
  if (y >= 0 && y < MenuBarHeight) {
    if (active_) Close();
    return {true, 0};
  }
  if (!active_) return {false, 0};
  // A press in the client area closes the menu and is the window's as well.
  Close();
  return {false, 0};
}

MenuEvent MenuBar::MouseMove(int x, int y) {
  if (!active_) return {false, 0};
  const int entry = EntryAt(x, y);
  // While the mouse drives the menu, or a pop-up is down, the pointer
  // moves the selection along the bar.
  if (entry >= 0 && entry != bar_ && (open_ || !keyboard_)) {
    const bool held = buttonDown_;
    keyboard_ = false;
    Select(entry, true);
    pressed_ = held && !entries_[entry].popup;
  }
  if (open_) {
    const int line = LineAt(x, y);
    if (line >= 0) {
      item_ = line;
      keyboard_ = false;
    } else if (!keyboard_) {
      item_ = -1;
    }
  }
  return {true, 0};
}

MenuEvent MenuBar::MouseUp(int x, int y) {
  const bool held = buttonDown_;
  buttonDown_ = false;
  if (!active_) return {held, 0};
  if (pressed_) {
    // A bar command acts when released over itself; elsewhere nothing.
    const unsigned command = EntryAt(x, y) == bar_ ? entries_[bar_].id : 0;
    Close();
    return {true, command};
  }
  if (InPopup(x, y)) {
    const int line = LineAt(x, y);
    if (line >= 0) {
      const unsigned command = entries_[bar_].lines[static_cast<size_t>(line)].id;
      Close();
      return {true, command};
    }
  }
  // Released on the bar, a separator or outside: the pop-up stays down.
  return {true, 0};
}

MenuEvent MenuBar::Key(MenuKey key) {
  if (!active_) return {false, 0};
  const int count = static_cast<int>(entries_.size());
  keyboard_ = true;
  pressed_ = false;
  switch (key) {
    case MenuKey::Left:
    case MenuKey::Right: {
      const int direction = key == MenuKey::Right ? 1 : -1;
      const bool wasOpen = open_;
      Select(((bar_ + direction) % count + count) % count, wasOpen);
      break;
    }
    case MenuKey::Down:
    case MenuKey::Up: {
      const int direction = key == MenuKey::Down ? 1 : -1;
      if (open_) {
        item_ = Step(item_, direction);
      } else if (entries_[bar_].popup) {
        open_ = true;
        item_ = Step(-1, direction);
      }
      break;
    }
    case MenuKey::Enter:
      if (open_) {
        if (item_ < 0) break;
        const unsigned command = entries_[bar_].lines[static_cast<size_t>(item_)].id;
        Close();
        return {true, command};
      }
      if (entries_[bar_].popup) {
        open_ = true;
        item_ = Step(-1, 1);
        break;
      } else {
        const unsigned command = entries_[bar_].id;
        Close();
        return {true, command};
      }
    case MenuKey::Escape:
      // One level back: from a pop-up to its entry on the bar, from there out.
      if (open_) {
        open_ = false;
        item_ = -1;
      } else {
        Close();
      }
      break;
    case MenuKey::Other:
      break;
  }
  return {true, 0};
}

void MenuBar::Toggle() {
  if (active_) {
    Close();
    return;
  }
  if (entries_.empty()) return;
  active_ = true;
  keyboard_ = true;
  Select(0, false);
}

void MenuBar::Close() {
  active_ = false;
  open_ = false;
  pressed_ = false;
  keyboard_ = false;
  buttonDown_ = false;
  item_ = -1;
  bar_ = 0;
}

Rect MenuBar::PopupRect() const { return PopupShown() ? entries_[bar_].popupRect : Rect{}; }

EntryLook MenuBar::LookOf(int entry) const {
  if (!active_ || entry != bar_) return EntryLook::Flat;
  if (open_ || pressed_ || !keyboard_) return EntryLook::Sunken;
  return EntryLook::Raised;
}

MenuLook MenuBar::Look() const {
  if (!active_) return MenuLook{false, -1, false, -1, false, false, checks_};
  return MenuLook{true, bar_, open_, open_ ? item_ : -1, pressed_, keyboard_, checks_};
}

bool MenuBar::SetChecked(unsigned id, bool checked) {
  bool changed = false;
  for (BarEntry& entry : entries_) {
    for (PopupLine& line : entry.lines) {
      if (!line.separator && line.id == id && line.checked != checked) {
        line.checked = checked;
        changed = true;
      }
    }
  }
  if (changed) ++checks_;
  return changed;
}

bool MenuBar::IsChecked(unsigned id) const {
  for (const BarEntry& entry : entries_) {
    for (const PopupLine& line : entry.lines) {
      if (!line.separator && line.id == id) return line.checked;
    }
  }
  return false;
}

// ---- Painting ---------------------------------------------------------------

namespace {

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
