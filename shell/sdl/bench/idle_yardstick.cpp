// The yardstick of the idle benchmark (platform_bench.py): the least a
// window with a clock can cost. A bare SDL program with a 481 x 400 window
// on the plain window surface, as the game's, that waits in
// SDL_WaitEventTimeout for the next whole second and then changes a
// 30 x 16 rectangle (the size of the clock's digits) and pushes only that.
// Runs until it is closed or killed. X11 only: SDL 2.26 gives a window
// surface of shared memory only there.
//
// With --plain the rectangle goes as a plain XPutImage, copied into the
// connection, with no wait for the server's answer (SDL's push waits for
// one: a second wake-up a second), as the game pushes small damage.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstring>

namespace {

// The plain push: libX11 is the one SDL's driver loaded.
struct PlainPush {
  Display* display = nullptr;
  ::Window window = 0;
  GC gc = nullptr;
  decltype(&XPutImage) put = nullptr;
  decltype(&XFlush) flush = nullptr;
  decltype(&XInitImage) init = nullptr;

  bool Start(SDL_Window* sdl) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    void* x11 = SDL_LoadObject("libX11.so.6");
    if (x11 == nullptr || !SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) {
      return false;
    }
    display = info.info.x11.display;
    window = info.info.x11.window;
    put = reinterpret_cast<decltype(put)>(SDL_LoadFunction(x11, "XPutImage"));
    flush = reinterpret_cast<decltype(flush)>(SDL_LoadFunction(x11, "XFlush"));
    init = reinterpret_cast<decltype(init)>(SDL_LoadFunction(x11, "XInitImage"));
    auto create = reinterpret_cast<decltype(&XCreateGC)>(SDL_LoadFunction(x11, "XCreateGC"));
    if (put == nullptr || flush == nullptr || init == nullptr || create == nullptr) return false;
    gc = create(display, window, 0, nullptr);
    return gc != nullptr;
  }

  void Push(const SDL_Surface& s, const SDL_Rect& r) {
    XImage image{};
    image.width = s.w;
    image.height = s.h;
    image.format = ZPixmap;
    image.data = static_cast<char*>(s.pixels);
    image.byte_order = LSBFirst;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = LSBFirst;
    image.bitmap_pad = 32;
    image.depth = 24;
    image.bytes_per_line = s.pitch;
    image.bits_per_pixel = 32;
    if (init(&image) == 0) return;
    put(display, window, gc, &image, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.w),
        static_cast<unsigned>(r.h));
    flush(display);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const bool plain = argc > 1 && std::strcmp(argv[1], "--plain") == 0;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("Qo yardstick", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, 481, 400, SDL_WINDOW_SHOWN);
  if (window == nullptr) return 1;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return 1;
  PlainPush plainPush;
  if (plain && !plainPush.Start(window)) return 1;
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
      if (plain) {
        plainPush.Push(*surface, clock);
      } else {
        SDL_UpdateWindowSurfaceRects(window, &clock, 1);
      }
    }
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
