// The SDL backend's present paths: how the composed screen reaches the
// window. Chosen once per window, by what the video driver offers:
//
//   - the window surface, SDL's software framebuffer (X11: shared memory),
//     composed in place and pushed with SDL_UpdateWindowSurfaceRects, on
//     X11 small damage as plain images of its own (present_x11.cpp);
//   - on Wayland, which has none, shared-memory buffers of the backend's own
//     attached to SDL's surface (present_wayland.cpp), composed as the
//     surface would be;
//   - else a screen buffer of the backend's own, composed as the surface
//     would be, copied into a streaming texture of an SDL renderer and
//     presented;
//   - in the browser, such a screen buffer put on the page's canvas part by
//     part, as SDL's framebuffer there would put the whole of it each time.
//
// All four are sized in drawable pixels: on a high-density output the
// drawable is larger than the window by the output's scale.
#include <algorithm>
#include <array>

#include "shell/sdl/sdl_window.h"
#include "shell/sdl/zoom.h"
#if QO_WAYLAND_SHM
#include "shell/sdl/present_wayland.h"
#endif
#if QO_X11_PUT
#include "shell/sdl/present_x11.h"
#endif

namespace win::sdl {
namespace {

// The renderer path's screen buffer and texture, at the drawable's size.
bool SizeRendererScreen(MainWindow& w) {
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(w.renderer, &width, &height) != 0 || width <= 0 || height <= 0) {
    return false;
  }
  if (w.texture != nullptr && width == w.screen.width && height == w.screen.height) return true;
  if (w.texture != nullptr) SDL_DestroyTexture(w.texture);
  w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                width, height);
  if (w.texture == nullptr) return false;
  w.screen.Resize(width, height, 0);
  return w.screen.view != nullptr;
}

}  // namespace

#ifdef __EMSCRIPTEN__
// The canvas's pixels at the window's zoom, shown at the window's size (the
// page's pixel ratio when it is whole, else the canvas is scaled).
bool SizeCanvasScreen(MainWindow& w) {
  const int width = w.client.width * w.zoom;
  const int height = (w.barHeight + w.client.height) * w.zoom;
  if (w.screen.view != nullptr && width == w.screen.width && height == w.screen.height) {
    return true;
  }
  int unitsWidth = 0;
  int unitsHeight = 0;
  SDL_GetWindowSize(w.sdl, &unitsWidth, &unitsHeight);
  web::SizeCanvas(width, height, unitsWidth, unitsHeight);
  w.screen.Resize(width, height, 0);
  return w.screen.view != nullptr;
}
#endif

Uint32 PresentWindowFlags() {
#if QO_WAYLAND_SHM
  return ShmWindowFlags();
#else
  return 0;
#endif
}

bool StartPresenting(MainWindow& w) {
#ifdef __EMSCRIPTEN__
  w.path = PresentPath::Canvas;
  return SizeCanvasScreen(w);
#endif
  // The driver's own framebuffer where it has one (the hint for plain
  // software framebuffers is set at start).
  if (SDL_GetWindowSurface(w.sdl) != nullptr) {
    w.path = PresentPath::WindowSurface;
#if QO_X11_PUT
    w.x11 = StartX11Pusher(w.sdl);  // small damage without a round trip
#endif
    return true;
  }
#if QO_WAYLAND_SHM
  // Wayland's shared memory, reached through SDL's display and surface.
  if ((w.shm = StartShmPresenter(w.sdl)) != nullptr) {
    w.path = PresentPath::WaylandShm;
    return true;
  }
#endif
  // Else a renderer: uploads of a frame composed here, drawn 1:1. No vsync:
  // a present never waits for the compositor's next frame.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  w.renderer = SDL_CreateRenderer(w.sdl, -1, 0);
  if (w.renderer == nullptr) return false;
  if (!SizeRendererScreen(w)) {
    SDL_DestroyRenderer(w.renderer);
    w.renderer = nullptr;
    return false;
  }
  w.path = PresentPath::Renderer;
  return true;
}

void StopPresenting(MainWindow& w) {
#if QO_WAYLAND_SHM
  StopShmPresenter(w.shm);
#endif
  w.shm = nullptr;
#if QO_X11_PUT
  StopX11Pusher(w.x11);
#endif
  w.x11 = nullptr;
  if (w.texture != nullptr) SDL_DestroyTexture(w.texture);
  if (w.renderer != nullptr) SDL_DestroyRenderer(w.renderer);
  w.texture = nullptr;
  w.renderer = nullptr;
  w.path = PresentPath::Unchosen;
}

SDL_Surface* ScreenSurface(MainWindow& w, [[maybe_unused]] const gfx::sw::DamageList& coming) {
  switch (w.path) {
    case PresentPath::WindowSurface:
      return SDL_GetWindowSurface(w.sdl);  // SDL makes it anew after a resize
    case PresentPath::WaylandShm: {
#if QO_WAYLAND_SHM
      int width = 0;
      int height = 0;
      SDL_GetWindowSizeInPixels(w.sdl, &width, &height);
      return ShmScreen(w.shm, width, height, coming);
#else
      return nullptr;
#endif
    }
    case PresentPath::Renderer:
      return SizeRendererScreen(w) ? w.screen.view : nullptr;
    case PresentPath::Canvas:
#ifdef __EMSCRIPTEN__
      return SizeCanvasScreen(w) ? w.screen.view : nullptr;
#endif
    case PresentPath::Unchosen:
      break;
  }
  return nullptr;
}

namespace {

SDL_Rect SdlRect(const gfx::sw::Rect& r) {
  return SDL_Rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

}  // namespace

void PushScreen(MainWindow& w, const gfx::sw::DamageList& rects) {
  switch (w.path) {
    case PresentPath::WindowSurface: {
#if QO_X11_PUT
      if (const SDL_Surface* screen = SDL_GetWindowSurface(w.sdl);
          screen != nullptr && X11Push(w.x11, *screen, rects)) {
        ++B().plainImagePushes;
        break;
      }
#endif
      std::array<SDL_Rect, gfx::sw::DamageList::Capacity> list;
      int count = 0;
      for (const gfx::sw::Rect& r : rects) list[static_cast<std::size_t>(count++)] = SdlRect(r);
      SDL_UpdateWindowSurfaceRects(w.sdl, list.data(), count);
      break;
    }
    case PresentPath::WaylandShm:
#if QO_WAYLAND_SHM
      ShmPush(w.shm, rects, w.outputScale);
#endif
      break;
    case PresentPath::Renderer: {
      if (w.texture == nullptr) return;
      const SDL_Rect whole{0, 0, w.screen.width, w.screen.height};
      for (const gfx::sw::Rect& r : rects) {
        SDL_Rect part;
        const SDL_Rect rect = SdlRect(r);
        if (!SDL_IntersectRect(&rect, &whole, &part)) continue;
        const std::uint32_t* first =
            w.screen.pixels.data() + static_cast<std::ptrdiff_t>(part.y) * w.screen.width + part.x;
        SDL_UpdateTexture(w.texture, &part, first, w.screen.width * 4);
      }
      // The back buffer holds nothing after a present: the whole texture is
      // drawn every time.
      SDL_RenderCopy(w.renderer, w.texture, nullptr, &whole);
      SDL_RenderPresent(w.renderer);
      break;
    }
    case PresentPath::Canvas:
#ifdef __EMSCRIPTEN__
      // One put per rectangle: the canvas keeps the rest.
      for (const gfx::sw::Rect& r : rects) {
        web::Present(w.screen.pixels.data(), w.screen.width, SdlRect(r));
      }
#endif
      break;
    case PresentPath::Unchosen:
      break;
  }
}

int OutputScale(SDL_Window* window) {
  int width = 0;
  int height = 0;
  int pixelWidth = 0;
  int pixelHeight = 0;
  SDL_GetWindowSize(window, &width, &height);
  SDL_GetWindowSizeInPixels(window, &pixelWidth, &pixelHeight);
  if (width <= 0 || pixelWidth <= width) return 1;
  // Rounded down, as the desktop's zoom is.
  return std::clamp(pixelWidth / width, 1, MaxZoom);
}

const char* PresentPathName(Window window) {
  MainWindow* w = LiveWindow(window);
  if (w == nullptr) return "none";
  switch (w->path) {
    case PresentPath::WindowSurface:
      return "window surface";
    case PresentPath::WaylandShm:
      return "wl_shm";
    case PresentPath::Renderer: {
      SDL_RendererInfo info;
      if (w->renderer != nullptr && SDL_GetRendererInfo(w->renderer, &info) == 0) {
        return info.name;
      }
      return "renderer";
    }
    case PresentPath::Canvas:
      return "canvas";
    case PresentPath::Unchosen:
      break;
  }
  return "none";
}

}  // namespace win::sdl
