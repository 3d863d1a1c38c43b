// The yardstick of the start-up benchmark: a bare SDL program that opens a
// 481 x 400 window and updates it once. It prints the milliseconds from the
// moment its parent spawned it (QO_SPAWN_NS, CLOCK_MONOTONIC) to that first
// frame. The window surface is on the plain X11 framebuffer, as the game's is.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double MsSinceSpawn() {
  const char* spawn = std::getenv("QO_SPAWN_NS");
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
  return spawn != nullptr ? static_cast<double>(ns - std::atoll(spawn)) / 1e6 : 0.0;
}

}  // namespace

int main(int, char**) {
  std::printf("main %.3f\n", MsSinceSpawn());
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("Qo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 481,
                                        400, SDL_WINDOW_SHOWN);
  if (window == nullptr) return 1;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return 1;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(window);
  std::printf("frame %.3f\n", MsSinceSpawn());
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
