// The display connection: SDL's video, started once for every window-layer
// call that needs it. How it starts, and what a lost connection does, is
// the platform's: display_x11_wayland.cpp on Linux, web/web_display.cpp in
// the browser (one of them in each build).
#include "shell/sdl/sdl_backend.h"
#include "shell/sdl/sdl_window.h"

namespace win::sdl {

bool EnsureVideo() {
  Backend& b = B();
  if (b.videoUp) return true;
  if (b.videoFailed) return false;
  // The window surface on the plain X11 framebuffer: with acceleration SDL
  // puts an OpenGL texture under it, slower and far larger. Drivers without
  // a software framebuffer present through a renderer (present.cpp).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Closing the window is the game's business (WM_CLOSE), not SDL's.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (!StartVideo()) {
    b.videoFailed = true;
    return false;
  }
  WatchWindowSystemEvents();
  b.videoUp = true;
  return true;
}

bool OpenDisplay() { return EnsureVideo(); }

// libX11 is loaded by SDL's X11 driver too; the game does not link it.
void* X11Library() {
  static void* library = SDL_LoadObject("libX11.so.6");  // kept to the end
  return library;
}

}  // namespace win::sdl
