/*
 * Settles the whole-number zoom of the window from what the user, the desktop and the screen say.
 * An option or QO_ZOOM leaves its value in shared state, which RequestedZoom hands out, 0 meaning
 * that nobody asked. WantedZoom in win_sdl.cpp turns to DesktopZoom only when that is 0 and the
 * output's scale is not above 1. FitZoom then lowers the chosen zoom until content and frame fit
 * the usable area.
 */
#include "shell/sdl/zoom.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/message_text.h"

namespace win::sdl {
namespace {

int requested = 0;
bool fromOption = false;

// A whole number of decimal digits, no sign or spaces; -1 otherwise or when
// it exceeds `limit`.
long Digits(const char* text, long limit) {
  if (text == nullptr || *text == '\0') return -1;
  long value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return -1;
    value = value * 10 + (*p - '0');
    // Tested after each digit, so a long run of digits is refused before it can overflow.
    if (value > limit) return -1;
  }
  return value;
}

// The value of the resource `name` in an X resource string: -1 when it is
// not there, -2 when it is there but no number.
double ResourceNumber(const char* resources, const char* name) {
  if (resources == nullptr) return -1;
  const std::size_t length = std::strlen(name);
  for (const char* line = resources; *line != '\0';) {
    const char* end = std::strchr(line, '\n');
    if (end == nullptr) end = line + std::strlen(line);
    const char* p = line;
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (static_cast<std::size_t>(end - p) > length && std::strncmp(p, name, length) == 0) {
      p += length;
      while (p < end && (*p == ' ' || *p == '\t')) ++p;
      if (p < end && *p == ':') {
        char* after = nullptr;
        const double value = std::strtod(p + 1, &after);
        // strtod skips line breaks too: for an empty value it could take a number from the next
        // line, which the test against end refuses.
        if (after != p + 1 && after <= end && std::isfinite(value)) return value;
        return -2;
      }
    }
    line = *end == '\n' ? end + 1 : end;
  }
  return -1;
}

}  // namespace

int ParseZoom(const char* text) {
  const long value = Digits(text, MaxZoom);
  return value >= 1 ? static_cast<int>(value) : 0;
}

int DesktopZoom(const char* gdkScale, const std::function<std::string()>& resources,
                std::FILE* warnings) {
  if (gdkScale != nullptr && *gdkScale != '\0') {
    const int scale = ParseZoom(gdkScale);
    if (scale >= 1) return scale;
    if (warnings != nullptr) {
      std::fprintf(warnings, "qo: GDK_SCALE=\"%s\" is no scale from 1 to %d; ignored\n",
                   qo::QuotedValue(gdkScale).c_str(), MaxZoom);
    }
  }
  // Called only when GDK_SCALE gave no scale; an empty function counts as no resources.
  const std::string text = resources ? resources() : std::string();
  const double dpi = ResourceNumber(text.c_str(), "Xft.dpi");
  if (dpi == -2 && warnings != nullptr) {
    std::fprintf(warnings, "qo: the X resource Xft.dpi is no number; ignored\n");
  }
  // Rounds down: 144 dpi gives 1, 192 gives 2. The limit is applied before the cast, so a huge
  // value cannot overflow int; the negative markers fall through to 1.
  if (dpi >= 96) return static_cast<int>(std::min<double>(std::floor(dpi / 96), MaxZoom));
  return 1;
}

int FitZoom(int zoom, int width, int height, int frameWidth, int frameHeight, int usableWidth,
            int usableHeight) {
  int z = std::clamp(zoom, 1, MaxZoom);
  // With 481 x 400 content, a 10 x 30 frame and 1366 x 768 usable, 3 is too wide (1453), 2 too
  // high (830), so 1 remains, which is returned even if it does not fit.
  while (z > 1 &&
         (width * z + frameWidth > usableWidth || height * z + frameHeight > usableHeight)) {
    --z;
  }
  return z;
}

void SetZoomOption(int zoom) {
  // Never 0 after this, so the option always counts as a request.
  requested = std::clamp(zoom, 1, MaxZoom);
  fromOption = true;
}

void ZoomFromEnvironment(std::FILE* warnings) {
  if (fromOption) return;
  const char* value = std::getenv("QO_ZOOM");
  if (value == nullptr || *value == '\0') return;
  const int zoom = ParseZoom(value);
  if (zoom == 0) {
    if (warnings != nullptr) {
      std::fprintf(warnings, "qo: QO_ZOOM=\"%s\" is no zoom from 1 to %d; the desktop decides\n",
                   qo::QuotedValue(value).c_str(), MaxZoom);
    }
    return;
  }
  requested = zoom;
}

int RequestedZoom() { return requested; }

// libX11 is loaded by SDL's X11 driver anyway; looked up at run time, the
// game does not link it.
std::string XResourceString(void* display) {
  if (display == nullptr) return {};
  void* library = SDL_LoadObject("libX11.so.6");
  if (library == nullptr) return {};
  using Resources = char* (*)(void*);
  auto resources = reinterpret_cast<Resources>(SDL_LoadFunction(library, "XResourceManagerString"));
  std::string out;
  if (resources != nullptr) {
    // The string belongs to Xlib: it is copied, not freed.
    if (const char* text = resources(display)) out = text;
  }
  SDL_UnloadObject(library);
  return out;
}

}  // namespace win::sdl
