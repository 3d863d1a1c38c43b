// The X11 push of small damage. SDL's window surface on X11 is a shared
// memory image; its update puts it with XShmPutImage and then waits for the
// server's answer (XSync), as the server reads the memory later and the
// program must not write it before. That answer wakes the program a second
// time for each present: once a second in play for the clock's few cells.
// A plain XPutImage copies the pixels into the connection instead, so the
// surface is free again at once and nothing is awaited. Worth it for a few
// kilobytes; large damage still goes through SDL's shared memory.
//
// libX11 is the one SDL's driver loaded (the game does not link it).
#include "shell/sdl/present_x11.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>

#include "shell/sdl/sdl_window.h"

namespace win::sdl {

struct X11Pusher {
  Display* display = nullptr;
  ::Window window = 0;
  GC gc = nullptr;
  int depth = 0;
  Visual* visual = nullptr;
  decltype(&XPutImage) put = nullptr;
  decltype(&XFlush) flush = nullptr;
  decltype(&XInitImage) init = nullptr;
  decltype(&XFreeGC) freeGc = nullptr;
};

namespace {

template <typename F>
F Function(const char* name) {
  return X11Library() != nullptr ? reinterpret_cast<F>(SDL_LoadFunction(X11Library(), name))
                                 : nullptr;
}

}  // namespace

X11Pusher* StartX11Pusher(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  if (info.info.x11.display == nullptr || info.info.x11.window == 0) return nullptr;
  const auto attributes = Function<decltype(&XGetWindowAttributes)>("XGetWindowAttributes");
  const auto createGc = Function<decltype(&XCreateGC)>("XCreateGC");
  auto* p = new X11Pusher;
  p->display = info.info.x11.display;
  p->window = info.info.x11.window;
  p->put = Function<decltype(&XPutImage)>("XPutImage");
  p->flush = Function<decltype(&XFlush)>("XFlush");
  p->init = Function<decltype(&XInitImage)>("XInitImage");
  p->freeGc = Function<decltype(&XFreeGC)>("XFreeGC");
  XWindowAttributes a{};
  // The window's depth and visual, once: the images must match them. Only
  // the common true-colour layout the surface has (0x00RRGGBB) is taken.
  if (attributes == nullptr || createGc == nullptr || p->put == nullptr || p->flush == nullptr ||
      p->init == nullptr || p->freeGc == nullptr || attributes(p->display, p->window, &a) == 0 ||
      a.visual == nullptr || (a.depth != 24 && a.depth != 32) || a.visual->red_mask != 0xff0000 ||
      a.visual->green_mask != 0xff00 || a.visual->blue_mask != 0xff) {
    delete p;
    return nullptr;
  }
  p->depth = a.depth;
  p->visual = a.visual;
  p->gc = createGc(p->display, p->window, 0, nullptr);
  if (p->gc == nullptr) {
    delete p;
    return nullptr;
  }
  return p;
}

void StopX11Pusher(X11Pusher* p) {
  if (p == nullptr) return;
  p->freeGc(p->display, p->gc);
  delete p;
}

bool X11Push(X11Pusher* p, const SDL_Surface& screen, const gfx::sw::DamageList& rects) {
  if (p == nullptr || screen.format == nullptr || screen.pixels == nullptr ||
      screen.format->format != SDL_PIXELFORMAT_RGB888 || rects.Area() * 4 > X11PutBytes) {
    return false;
  }
  // The surface as an image of the program's memory: 32-bit pixels in the
  // machine's byte order (Xlib reorders them if the server's differs).
  XImage image{};
  image.width = screen.w;
  image.height = screen.h;
  image.format = ZPixmap;
  image.data = static_cast<char*>(screen.pixels);
  image.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = image.byte_order;
  image.bitmap_pad = 32;
  image.depth = p->depth;
  image.bytes_per_line = screen.pitch;
  image.bits_per_pixel = 32;
  image.red_mask = p->visual->red_mask;
  image.green_mask = p->visual->green_mask;
  image.blue_mask = p->visual->blue_mask;
  if (p->init(&image) == 0) return false;
  for (const gfx::sw::Rect& r : rects) {
    const int left = std::max(r.left, 0);
    const int top = std::max(r.top, 0);
    const int right = std::min(r.right, screen.w);
    const int bottom = std::min(r.bottom, screen.h);
    if (left >= right || top >= bottom) continue;
    p->put(p->display, p->window, p->gc, &image, left, top, left, top,
           static_cast<unsigned>(right - left), static_cast<unsigned>(bottom - top));
  }
  p->flush(p->display);
  return true;
}

}  // namespace win::sdl
