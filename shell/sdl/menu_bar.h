// The window's menu bar as the SDL backend draws and tracks it itself: the
// bar above the client area and the pop-up of one of its entries, in the
// classic desktop look, opened and driven by mouse or keyboard.
//
// MenuBar holds the items, their check marks, the layout and the tracking
// state; it knows no window system, so tests drive it directly. MenuPainter
// draws it with the drawing layer (gdi.h). The backend feeds it the events
// that fall on the menu (or all of them while it is active) and shows what it
// draws; a chosen command comes back as the identifier to send.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "drawing/gdi.h"
#include "shell/portable/frame.h"
#include "shell/win.h"

namespace win::sdl {

using frame::MenuBarHeight;
// The classic metrics, in pixels, that layout and painting share.
inline constexpr int BarLeft = 1;       // first entry's left edge
inline constexpr int BarPadding = 7;    // text to entry edge, each side
inline constexpr int PopupBorder = 3;   // two bevel lines and a face-coloured one
inline constexpr int CheckColumn = 17;  // left of the text: the check mark's place
inline constexpr int RightMargin = 20;  // right of the longest text
inline constexpr int SeparatorHeight = 9;

// The menu's font.
inline constexpr int MenuFontHeight = 14;
inline constexpr int MenuFontWeight = 400;
inline constexpr const char* MenuFontFace = "Arial";

struct PopupLine {
  bool separator = false;
  std::string text;
  unsigned id = 0;
  bool checked = false;
  int top = 0;  // rows within the pop-up
  int bottom = 0;
};

struct BarEntry {
  std::string text;
  unsigned id = 0;     // the command of an entry without a pop-up
  bool popup = false;  // a pop-up, even an empty one
  std::vector<PopupLine> lines;
  Rect rect;       // on the bar, window coordinates
  Rect popupRect;  // window coordinates (empty without a pop-up)
};

// How a bar entry looks.
enum class EntryLook { Flat, Raised, Sunken };

struct MenuEvent {
  bool consumed = false;  // the event belonged to the menu, not to the game
  unsigned command = 0;   // non-zero: the command chosen
};

enum class MenuKey { Left, Right, Up, Down, Enter, Escape, Other };

// What is on the screen; a change of it means drawing again.
struct MenuLook {
  bool active = false;
  int bar = -1;
  bool open = false;
  int item = -1;
  bool pressed = false;
  bool keyboard = false;
  int checks = 0;
  bool operator==(const MenuLook&) const = default;
};

class MenuBar {
 public:
  explicit MenuBar(const MenuTemplate& menu);

  // Places the entries and sizes the pop-ups. `textWidth` measures a text
  // in the menu font, `lineHeight` is a pop-up command's height.
  void Layout(const std::function<int(const std::string&)>& textWidth, int lineHeight,
              int windowWidth);

  // Positions are in window coordinates: the bar is rows 0 to
  // MenuBarHeight - 1, the client area lies below.
  MenuEvent MouseDown(int x, int y);
  MenuEvent MouseMove(int x, int y);
  MenuEvent MouseUp(int x, int y);
  MenuEvent Key(MenuKey key);
  // F10 or a lone Alt: selects the first entry, or leaves the menu.
  void Toggle();
  // Leaves the menu (focus lost, window minimized).
  void Close();

  bool Active() const { return active_; }
  bool PopupShown() const { return active_ && open_; }
  // The shown pop-up, window coordinates; empty when none.
  Rect PopupRect() const;
  const BarEntry* OpenEntry() const { return PopupShown() ? &entries_[bar_] : nullptr; }
  int SelectedItem() const { return PopupShown() ? item_ : -1; }
  EntryLook LookOf(int entry) const;
  MenuLook Look() const;

  // The check mark of every command with that identifier; true when one
  // changed.
  bool SetChecked(unsigned id, bool checked);
  bool IsChecked(unsigned id) const;

  const std::vector<BarEntry>& Entries() const { return entries_; }

 private:
  int EntryAt(int x, int y) const;
  bool InPopup(int x, int y) const;
  int LineAt(int x, int y) const;  // selectable line under the point, or -1
  int Step(int from, int direction) const;
  void Select(int entry, bool keepOpen);

  std::vector<BarEntry> entries_;
  bool active_ = false;
  int bar_ = 0;
  bool open_ = false;
  int item_ = -1;
  bool keyboard_ = false;    // driven by keys: highlight stays without the mouse
  bool pressed_ = false;     // an entry without pop-up held down by the mouse
  bool buttonDown_ = false;  // the press that started tracking is held
  int checks_ = 0;           // counts check-mark changes
};

// Draws a MenuBar with the drawing layer. Owns its font, pens and brushes.
class MenuPainter {
 public:
  MenuPainter();
  ~MenuPainter();
  MenuPainter(const MenuPainter&) = delete;
  MenuPainter& operator=(const MenuPainter&) = delete;

  int TextWidth(const std::string& text);
  int LineHeight() const { return lineHeight_; }
  // The bar on a context whose origin is the window's top-left, and the
  // shown pop-up on one whose origin is the pop-up's top-left.
  void PaintBar(gfx::Dc dc, const MenuBar& bar, int width);
  void PaintPopup(gfx::Dc dc, const MenuBar& bar);

 private:
  void Fill(gfx::Dc dc, int left, int top, int right, int bottom, gfx::Brush brush, gfx::Pen pen);
  void Line(gfx::Dc dc, gfx::Pen pen, int x0, int y0, int x1, int y1);
  void Text(gfx::Dc dc, int x, int y, const std::string& text, gfx::Colour ink, gfx::Colour back);
  void Frame(gfx::Dc dc, const Rect& r, gfx::Pen topLeft, gfx::Pen bottomRight);

  gfx::Font font_ = nullptr;
  gfx::Colour face_ = 0;
  gfx::Brush faceBrush_ = nullptr;
  gfx::Brush highlightBrush_ = nullptr;
  gfx::Pen facePen_ = nullptr;
  gfx::Pen highlightPen_ = nullptr;
  gfx::Pen lightPen_ = nullptr;
  gfx::Pen shadowPen_ = nullptr;
  gfx::Pen darkPen_ = nullptr;
  gfx::Dc measureDc_ = nullptr;
  gfx::Bitmap measureBitmap_ = nullptr;
  int textHeight_ = 0;
  int lineHeight_ = 0;
};

}  // namespace win::sdl
