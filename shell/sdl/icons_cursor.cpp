// The SDL backend's icons and cursors: the resources as SDL's window icon
// and cursors, and the system arrow over the menu.
#include <vector>

#include "shell/sdl/sdl_window.h"

namespace win::sdl {

// The system arrow over the menu bar and a shown pop-up, the class cursor
// over the client area.
void UpdateCursor(MainWindow& w) {
  if (!w.pointerKnown) return;
  const Rect popup = w.menu != nullptr ? w.menu->bar.PopupRect() : Rect{};
  const bool overMenu =
      w.pointerY < w.barHeight || (w.pointerX >= popup.left && w.pointerX < popup.right &&
                                   w.pointerY >= popup.top && w.pointerY < popup.bottom);
  if (overMenu == w.arrowShown) return;
  w.arrowShown = overMenu;
  Backend& b = B();
  if (overMenu && !b.arrowTried) {
    b.arrowTried = true;
    b.arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);  // null on dummy drivers
  }
  SDL_Cursor* cursor = overMenu ? b.arrow : w.classCursor;
  if (cursor == nullptr) cursor = SDL_GetDefaultCursor();
  if (cursor != nullptr) SDL_SetCursor(cursor);
}

void PointerAt(MainWindow& w, int x, int y) {
  w.pointerKnown = true;
  w.pointerX = x;
  w.pointerY = y;
  UpdateCursor(w);
}

void SetWindowIcon(SDL_Window* window, Icon icon) {
  if (icon == nullptr) return;
  const res::Image* image = res::BestImage(*icon->resource, 32);
  if (image == nullptr) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(image->argb), image->width, image->height, 32, image->width * 4,
      SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

// A monochrome cursor: SDL takes a bit for black-or-white and a mask bit.
void SetWindowCursor(Cursor cursor) {
  if (cursor == nullptr) return;
  if (!cursor->tried) {
    cursor->tried = true;
    const res::Image* image = res::BestImage(*cursor->resource, 32);
    if (image != nullptr && image->width % 8 == 0) {
      const size_t bytes = static_cast<size_t>(image->width / 8 * image->height);
      std::vector<Uint8> data(bytes, 0);
      std::vector<Uint8> mask(bytes, 0);
      for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
          const std::uint32_t p = image->argb[y * image->width + x];
          const size_t at = static_cast<size_t>(y * (image->width / 8) + x / 8);
          const auto bit = static_cast<Uint8>(0x80 >> (x % 8));
          if ((p >> 24) == 0) continue;
          mask[at] |= bit;
          if ((p & 0xFFFFFF) == 0) data[at] |= bit;  // black
        }
      }
      // Null on drivers without cursors (dummy, offscreen): not needed there.
      cursor->cursor = SDL_CreateCursor(data.data(), mask.data(), image->width, image->height,
                                        image->hotX, image->hotY);
    }
  }
  if (cursor->cursor != nullptr) SDL_SetCursor(cursor->cursor);
}

bool ArrowCursorShown(Window window) {
  MainWindow* w = FindWindow(window);
  return w != nullptr && w->arrowShown;
}

}  // namespace win::sdl

namespace win {

using sdl::B;

Icon LoadIconA(const char* name) {
  const res::Resource* resource = res::FindIcon(name);
  if (resource == nullptr) return nullptr;
  auto& slot = B().icons[resource];
  if (slot == nullptr) slot = std::make_unique<IconObject>(IconObject{resource});
  return slot.get();
}

Cursor LoadCursorA(const char* name) {
  const res::Resource* resource = res::FindCursor(name);
  if (resource == nullptr) return nullptr;
  auto& slot = B().cursors[resource];
  if (slot == nullptr)
    slot = std::make_unique<CursorObject>(CursorObject{resource, nullptr, false});
  return slot.get();
}

}  // namespace win
