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
  std::vector<gfx::sw::FontPreparation> fonts = {
      {{MenuFontHeight, 0, MenuFontWeight, MenuFontFace}, printable},
      {{qo::StatusFontHeight, 0, qo::StatusFontWeight, qo::StatusFontFace}, printable},
  };
  for (const qo::DigitFontSize& size : qo::DigitFontSizes(qo::game.currentLevel)) {
    fonts.push_back({{size.height, size.width, gfx::WeightBold, qo::DigitFontFace}, "0123456789"});
  }
  return fonts;
}

}  // namespace win::sdl
