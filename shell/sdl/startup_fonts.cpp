// What the fonts can prepare ahead at start-up. A font or character missed
// here costs only time: it is found and rendered when first drawn.
#include "drawing/board.h"
#include "drawing/resources.h"
#include "game/state.h"
#include "shell/sdl/sdl_backend.h"

namespace win::sdl {

std::vector<gfx::sw::FontPreparation> StartUpFonts() {
  std::string printable;
  for (char c = ' '; c <= '~'; ++c) printable.push_back(c);
  // Each entry's strings are written into the vector's own element: no
  // temporary holds a string to be copied and destroyed half-built.
  std::vector<gfx::sw::FontPreparation> fonts;
  auto add = [&fonts](int height, int width, int weight, const char* face,
                      const std::string& characters) {
    gfx::sw::FontPreparation& font = fonts.emplace_back();
    font.request.height = height;
    font.request.width = width;
    font.request.weight = weight;
    font.request.face = face;
    font.characters = characters;
  };
  add(MenuFontHeight, 0, MenuFontWeight, MenuFontFace, printable);
  add(qo::StatusFontHeight, 0, qo::StatusFontWeight, qo::StatusFontFace, printable);
  for (const qo::DigitFontSize& size : qo::DigitFontSizes(qo::game.currentLevel)) {
    add(size.height, size.width, gfx::WeightBold, qo::DigitFontFace, "0123456789");
  }
  return fonts;
}

}  // namespace win::sdl
