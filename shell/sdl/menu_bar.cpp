// The menu bar's layout and tracking: where the entries and pop-ups lie, and
// what a press, a move, a release or a key does to the menu.
#include "shell/sdl/menu_bar.h"

#include <algorithm>

namespace win::sdl {
namespace {

bool Contains(const Rect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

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

}  // namespace win::sdl
