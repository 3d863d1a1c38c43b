// The yardstick of the page's start-up: a bare SDL2 page that opens a
// window of the game's size and fills it, built with the game's toolchain.
#include <SDL.h>

int main() {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("Qo", 0, 0, 481, 400, 0);
  SDL_Surface* screen = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
  if (screen == nullptr) return 1;
  SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 212, 208, 200));
  SDL_UpdateWindowSurface(window);
  return 0;
}
