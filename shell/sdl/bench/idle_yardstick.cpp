// The yardstick of the idle benchmark (platform_bench.py): the least a
// window with a clock can cost. A bare SDL program with a 481 x 400 window
// on the plain window surface, as the game's, that waits in
// SDL_WaitEventTimeout for the next whole second and then changes a
// 30 x 16 rectangle (the size of the clock's digits) and pushes only that.
// Runs until it is closed or killed. X11 only: SDL 2.26 gives a window
// surface of shared memory only there.
#include <SDL.h>

int main(int, char**) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("Qo yardstick", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, 481, 400, SDL_WINDOW_SHOWN);
  if (window == nullptr) return 1;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return 1;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(window);
  Uint64 next = SDL_GetTicks64() + 1000;
  Uint8 shade = 0;
  for (;;) {
    const Uint64 now = SDL_GetTicks64();
    SDL_Event event;
    if (now < next && SDL_WaitEventTimeout(&event, static_cast<int>(next - now)) != 0) {
      if (event.type == SDL_QUIT) break;
      if (event.type == SDL_WINDOWEVENT) surface = SDL_GetWindowSurface(window);
      continue;
    }
    if (SDL_GetTicks64() < next) continue;
    next += 1000;
    shade = static_cast<Uint8>(shade + 40);
    SDL_Rect clock{110, 383, 30, 16};
    if (surface != nullptr) {
      SDL_FillRect(surface, &clock, SDL_MapRGB(surface->format, shade, shade, 255));
      SDL_UpdateWindowSurfaceRects(window, &clock, 1);
    }
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
