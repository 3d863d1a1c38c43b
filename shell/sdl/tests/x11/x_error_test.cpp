// A failed X request does not end the game: SDL's requests can race a
// window's end (an event sent to a window already gone), and Xlib's own
// handler would print it and exit with code 1. Run on a real X server
// (xvfb-run); ends 0 only when the game's connection survives the error.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

#include "shell/sdl/sdl_backend.h"

int main() {
  setenv("SDL_VIDEODRIVER", "x11", 1);
  if (!win::sdl::OpenDisplay()) return 2;
  SDL_Window* window = SDL_CreateWindow("Qo", 0, 0, 10, 10, SDL_WINDOW_HIDDEN);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    std::fprintf(stderr, "no X11 window: %s\n", SDL_GetError());
    return 2;
  }
  Display* display = info.info.x11.display;
  // A window the server never made: the request fails with BadWindow.
  const Window gone = info.info.x11.window + 0x1000;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = gone;
  event.xclient.format = 32;
  XSendEvent(display, gone, False, NoEventMask, &event);
  XSync(display, False);
  std::puts("ok   a failed X request left the game running");
  // SDL puts back the handler it found when its video stops, at exit; a
  // request that fails then (the display is flushed last) ends nothing either.
  XSendEvent(display, gone, False, NoEventMask, &event);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  std::puts("ok   and one failing as SDL's video stops");
  return 0;
}
