// The display connection in the browser: the page's canvas is the display,
// and it cannot be lost under the game.
#include <cstdio>

#include "shell/sdl/sdl_window.h"

namespace win::sdl {

bool StartVideo() {
  // Keys reach the game while the canvas has the focus, as in a window.
  SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "qo: cannot draw on the page: %s\n", SDL_GetError());
    return false;
  }
  return true;
}

void EndIfDisplayLost() {}

}  // namespace win::sdl
