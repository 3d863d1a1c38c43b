// The display connection on Linux: the video driver's choice (Wayland, else
// X11, or what SDL_VIDEODRIVER names) and the lost-display handling.
#include <SDL_syswm.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/sdl/sdl_window.h"

namespace win::sdl {

namespace {

// What a lost display connection prints: set once the display is open.
char lostDisplayLine[256] = "qo: the connection to the display was lost\n";

// Ends the program at once after a lost display connection: one line on
// standard error and exit code 1. No exit-time handler runs: SDL's and
// Xlib's would only wait on, or write to, the dead connection.
[[noreturn]] void DisplayLost(const char* detail) {
  if (detail != nullptr && *detail != '\0') {
    std::fprintf(stderr, "%.*s (%s)\n", static_cast<int>(std::strlen(lostDisplayLine)) - 1,
                 lostDisplayLine, detail);
  } else {
    std::fputs(lostDisplayLine, stderr);
  }
  std::fflush(stderr);
  _exit(1);
}

// Xlib calls this when the connection breaks; its own handler would call
// exit(), whose handlers then touch the dead connection and spin.
int OnXIoError(void*) { DisplayLost(nullptr); }

// Xlib's own handler for a failed request prints it and calls exit(1). The
// failures the game can meet are SDL's requests racing a window's end (an
// event sent to a window already destroyed, seen at exit): no reason to end
// a game, nor to turn a clean exit into exit code 1.
int OnXError(void*, void*) { return 0; }

// Set before SDL's X11 driver starts: SDL chains its own handler to the one
// it finds and puts that one back when it stops, at exit.
void QuietX11Errors() {
  if (X11Library() == nullptr) return;
  using Handler = int (*)(void*, void*);
  using SetHandler = Handler (*)(Handler);
  auto set = reinterpret_cast<SetHandler>(SDL_LoadFunction(X11Library(), "XSetErrorHandler"));
  if (set != nullptr) set(OnXError);
}

void WatchX11Connection() {
  if (X11Library() == nullptr) return;
  using Handler = int (*)(void*);
  using SetHandler = Handler (*)(Handler);
  auto set = reinterpret_cast<SetHandler>(SDL_LoadFunction(X11Library(), "XSetIOErrorHandler"));
  if (set != nullptr) set(OnXIoError);
}

// The Wayland display's error: errno of a hang-up or a protocol error, 0 while
// the connection holds.
int WaylandError(void* display) {
  static void* library = SDL_LoadObject("libwayland-client.so.0");  // kept to the end
  if (library == nullptr || display == nullptr) return 0;
  using GetError = int (*)(void*);
  auto get = reinterpret_cast<GetError>(SDL_LoadFunction(library, "wl_display_get_error"));
  return get != nullptr ? get(display) : 0;
}

bool Set(const char* value) { return value != nullptr && *value != '\0'; }

// Starts SDL's video on `driver`; false (SDL's error kept) when it cannot.
bool StartDriver(const char* driver) {
  if (std::strcmp(driver, "x11") == 0) QuietX11Errors();
  SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

}  // namespace

bool StartVideo() {
  // Only a real display will do: SDL's offscreen and dummy drivers (an
  // invisible window that runs until killed) only when SDL_VIDEODRIVER asks.
  // A Wayland session gets the native Wayland driver, X11 (Xwayland) only
  // when that cannot start: through Xwayland a scaled output blurs the
  // window.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (Set(asked) && std::strstr(asked, "x11") != nullptr) QuietX11Errors();
  if (!Set(asked)) {
    if (!Set(x11) && !Set(wayland)) {
      std::fprintf(stderr,
                   "qo: no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY "
                   "is set\n");
      return false;
    }
    bool up = Set(wayland) && StartDriver("wayland");
    if (!up && Set(x11)) up = StartDriver("x11");
    if (!up) {
      std::fprintf(stderr,
                   "qo: cannot open the display %s%s%s%s%s: nothing answers there or it "
                   "refuses the connection\n",
                   Set(x11) ? "DISPLAY=" : "", Set(x11) ? x11 : "",
                   Set(x11) && Set(wayland) ? ", " : "", Set(wayland) ? "WAYLAND_DISPLAY=" : "",
                   Set(wayland) ? wayland : "");
      return false;
    }
  } else if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "qo: cannot open a window with SDL_VIDEODRIVER=%s: %s\n", asked,
                 SDL_GetError());
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
    std::snprintf(lostDisplayLine, sizeof lostDisplayLine,
                  "qo: the connection to the X display %s was lost\n", Set(x11) ? x11 : "");
    WatchX11Connection();
  } else if (driver != nullptr && std::strcmp(driver, "wayland") == 0) {
    std::snprintf(lostDisplayLine, sizeof lostDisplayLine,
                  "qo: the connection to the Wayland display %s was lost\n",
                  Set(wayland) ? wayland : "wayland-0");
  }
  std::atexit(SDL_Quit);
  return true;
}

void EndIfDisplayLost() {
  MainWindow* w = TheWindow();
  if (w == nullptr || w->sdl == nullptr) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w->sdl, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return;
  if (const int error = WaylandError(info.info.wl.display); error != 0) {
    DisplayLost(std::strerror(error));
  }
}

}  // namespace win::sdl
