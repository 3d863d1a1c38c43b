// The Wayland present path: the screen composed in shared-memory buffers of
// the backend's own and attached to SDL's wl_surface, at the output's
// buffer scale. No GL, no renderer threads: a present is the composition
// and a commit.
//
// Two buffers in turn (a third only while the compositor still holds both):
// a buffer is written again only after the compositor released it, and is
// first brought up to the frame last shown by copying what changed since it
// was shown itself. The wl_shm global, the pools and the buffers live on an
// event queue of this file's own, so SDL's queue and dispatching are
// untouched.
#include "shell/sdl/present_wayland.h"

#include <SDL_syswm.h>
#include <SDL_vulkan.h>
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>

namespace win::sdl {
namespace {

constexpr int MaxBuffers = 3;
// Round trips to wait for a released buffer before a present is given up.
constexpr int ReleaseWaits = 8;
// What a buffer is behind is copied forward a rectangle at a time: one
// more costs about as much as copying this many pixels.
constexpr long long CopyRectOverhead = 1024;

struct Buffer {
  wl_buffer* buffer = nullptr;
  void* memory = nullptr;
  std::size_t bytes = 0;
  SDL_Surface* view = nullptr;
  bool busy = false;  // attached: the compositor may read it until it is released
  // Where it differs from the frame last shown.
  gfx::sw::DamageList behind{CopyRectOverhead};
};

using gfx::sw::Rect;

bool Contains(const Rect& outer, const Rect& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Some rectangle of `list` holds all of `r`.
bool Covered(const gfx::sw::DamageList& list, const Rect& r) {
  for (const Rect& c : list) {
    if (Contains(c, r)) return true;
  }
  return false;
}

void OnRelease(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }
const wl_buffer_listener releaseListener = {OnRelease};

}  // namespace

struct ShmPresenter {
  wl_display* display = nullptr;
  wl_surface* surface = nullptr;
  wl_event_queue* queue = nullptr;
  wl_registry* registry = nullptr;
  wl_shm* shm = nullptr;
  int width = 0;
  int height = 0;
  std::array<Buffer, MaxBuffers> buffers;
  int count = 0;
  int draft = -1;   // the buffer being composed, not yet pushed
  int latest = -1;  // the buffer pushed last
};

namespace {

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t) {
  auto* p = static_cast<ShmPresenter*>(data);
  if (p->shm == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0) {
    p->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  }
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registryListener = {OnGlobal, OnGlobalRemove};

void Free(Buffer& b) {
  if (b.view != nullptr) SDL_FreeSurface(b.view);
  if (b.buffer != nullptr) wl_buffer_destroy(b.buffer);
  if (b.memory != nullptr) munmap(b.memory, b.bytes);
  b = Buffer{};
}

void FreeAll(ShmPresenter& p) {
  for (int i = 0; i < p.count; ++i) Free(p.buffers[static_cast<std::size_t>(i)]);
  p.count = 0;
  p.draft = -1;
  p.latest = -1;
}

// A new buffer of the presenter's size, in a memory file of its own.
bool Make(ShmPresenter& p, Buffer& b) {
  const int stride = p.width * 4;
  const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(p.height);
  if (bytes == 0 || bytes > static_cast<std::size_t>(INT32_MAX)) return false;
  const int fd = memfd_create("qo-screen", MFD_CLOEXEC);
  if (fd < 0) return false;
  void* memory = MAP_FAILED;
  if (ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
    memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  if (memory == MAP_FAILED) {
    close(fd);
    return false;
  }
  wl_shm_pool* pool = wl_shm_create_pool(p.shm, fd, static_cast<std::int32_t>(bytes));
  close(fd);  // the pool keeps the memory
  b.buffer = wl_shm_pool_create_buffer(pool, 0, p.width, p.height, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);  // the buffer keeps the pool
  b.memory = memory;
  b.bytes = bytes;
  b.view = SDL_CreateRGBSurfaceWithFormatFrom(memory, p.width, p.height, 32, stride,
                                              SDL_PIXELFORMAT_RGB888);
  if (b.buffer == nullptr || b.view == nullptr) {
    Free(b);
    return false;
  }
  wl_buffer_add_listener(b.buffer, &releaseListener, &b);
  // All of it differs from the frame shown (it holds none).
  b.behind.Clear();
  b.behind.Add(Rect{0, 0, p.width, p.height});
  return true;
}

// A buffer the compositor is done with: the one shown last if released (it
// holds that frame), else another; a new one while there are fewer than
// MaxBuffers; else waits for a release. -1 when none comes.
int FreeBuffer(ShmPresenter& p) {
  for (int wait = 0;; ++wait) {
    wl_display_dispatch_queue_pending(p.display, p.queue);
    if (p.latest >= 0 && !p.buffers[static_cast<std::size_t>(p.latest)].busy) return p.latest;
    for (int i = 0; i < p.count; ++i) {
      if (!p.buffers[static_cast<std::size_t>(i)].busy) return i;
    }
    if (p.count < MaxBuffers) {
      if (!Make(p, p.buffers[static_cast<std::size_t>(p.count)])) return -1;
      return p.count++;
    }
    if (wait == ReleaseWaits || wl_display_roundtrip_queue(p.display, p.queue) < 0) return -1;
  }
}

}  // namespace

ShmPresenter* StartShmPresenter(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return nullptr;
  if (info.info.wl.display == nullptr || info.info.wl.surface == nullptr) return nullptr;
  auto* p = new ShmPresenter;
  p->display = info.info.wl.display;
  p->surface = info.info.wl.surface;
  p->queue = wl_display_create_queue(p->display);
  // The registry made on a wrapper of the display bound to the own queue:
  // none of its events can reach SDL's.
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(p->display));
  if (p->queue != nullptr && wrapper != nullptr) {
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), p->queue);
    p->registry = wl_display_get_registry(wrapper);
  }
  if (wrapper != nullptr) wl_proxy_wrapper_destroy(wrapper);
  if (p->registry != nullptr) {
    wl_registry_add_listener(p->registry, &registryListener, p);
    wl_display_roundtrip_queue(p->display, p->queue);
  }
  if (p->shm == nullptr) {
    StopShmPresenter(p);
    return nullptr;
  }
  return p;
}

void StopShmPresenter(ShmPresenter* p) {
  if (p == nullptr) return;
  FreeAll(*p);
  if (p->shm != nullptr) wl_shm_destroy(p->shm);
  if (p->registry != nullptr) wl_registry_destroy(p->registry);
  if (p->queue != nullptr) wl_event_queue_destroy(p->queue);
  delete p;
}

SDL_Surface* ShmScreen(ShmPresenter* p, int width, int height, const gfx::sw::DamageList& coming) {
  if (p == nullptr || width <= 0 || height <= 0) return nullptr;
  if (width != p->width || height != p->height) {
    FreeAll(*p);
    p->width = width;
    p->height = height;
  }
  if (p->draft >= 0) return p->buffers[static_cast<std::size_t>(p->draft)].view;
  const int chosen = FreeBuffer(*p);
  if (chosen < 0) return nullptr;
  Buffer& b = p->buffers[static_cast<std::size_t>(chosen)];
  // Brought up to the frame shown where it is behind, except where the
  // caller composes anew.
  if (p->latest >= 0 && chosen != p->latest) {
    const auto* from =
        static_cast<const std::uint8_t*>(p->buffers[static_cast<std::size_t>(p->latest)].memory);
    auto* to = static_cast<std::uint8_t*>(b.memory);
    const std::size_t stride = static_cast<std::size_t>(p->width) * 4;
    for (const Rect& r : b.behind) {
      const Rect copy{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, p->width),
                      std::min(r.bottom, p->height)};
      if (copy.Empty() || Covered(coming, copy)) continue;
      for (int y = copy.top; y < copy.bottom; ++y) {
        const std::size_t at =
            static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(copy.left) * 4;
        std::memcpy(to + at, from + at, static_cast<std::size_t>(copy.right - copy.left) * 4);
      }
    }
  }
  b.behind.Clear();
  p->draft = chosen;
  return b.view;
}

void ShmPush(ShmPresenter* p, const gfx::sw::DamageList& rects, int scale) {
  if (p == nullptr || p->draft < 0) return;
  const int shown = p->draft;
  Buffer& b = p->buffers[static_cast<std::size_t>(shown)];
  for (int i = 0; i < p->count; ++i) {
    if (i != shown) p->buffers[static_cast<std::size_t>(i)].behind.Add(rects);
  }
  const int s = std::max(1, scale);
  wl_surface_set_buffer_scale(p->surface, s);
  wl_surface_attach(p->surface, b.buffer, 0, 0);
  const bool inBuffer = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(p->surface)) >=
                        WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
  for (const Rect& r : rects) {
    if (inBuffer) {
      wl_surface_damage_buffer(p->surface, r.left, r.top, r.right - r.left, r.bottom - r.top);
    } else {  // in surface units, rounded outwards
      const int left = r.left / s;
      const int top = r.top / s;
      wl_surface_damage(p->surface, left, top, (r.right + s - 1) / s - left,
                        (r.bottom + s - 1) / s - top);
    }
  }
  wl_surface_commit(p->surface);
  wl_display_flush(p->display);
  b.busy = true;
  p->latest = shown;
  p->draft = -1;
}

bool ShmPushed(const ShmPresenter* p) { return p != nullptr && p->latest >= 0; }

void ShmCommit(ShmPresenter* p) {
  if (!ShmPushed(p)) return;
  wl_surface_commit(p->surface);
  wl_display_flush(p->display);
}

// ---- A window without EGL ---------------------------------------------------
//
// SDL 2.26's Wayland driver loads EGL for every window it creates (and Mesa
// with it, LLVM included: about 50 MB and tens of milliseconds), unless the
// window is made for Vulkan; for that it only asks a Vulkan loader whether
// the instance offers the surface extensions. Nothing here draws with
// either: frames go through wl_shm. So the program answers the question
// itself: SDL opens the program as its loader (dlopen of "", the program's
// own symbols) and finds vkGetInstanceProcAddr below, which knows the one
// call SDL makes. The renderer fallback still gets GL: SDL makes the window
// anew for OpenGL when a renderer asks for it.

namespace {

// VkExtensionProperties.
struct ExtensionProperties {
  char extensionName[256];
  std::uint32_t specVersion;
};
constexpr int VkSuccess = 0;
constexpr int VkIncomplete = 5;
constexpr int VkErrorLayerNotPresent = -6;

// vkEnumerateInstanceExtensionProperties: the two extensions SDL checks for.
int EnumerateInstanceExtensions(const char* layer, std::uint32_t* count,
                                ExtensionProperties* properties) {
  struct Offered {
    const char* name;
    std::uint32_t version;
  };
  static constexpr std::array<Offered, 2> offered{
      {{"VK_KHR_surface", 25}, {"VK_KHR_wayland_surface", 6}}};
  if (layer != nullptr) return VkErrorLayerNotPresent;
  if (properties == nullptr) {
    *count = static_cast<std::uint32_t>(offered.size());
    return VkSuccess;
  }
  const std::uint32_t given = std::min<std::uint32_t>(*count, offered.size());
  for (std::uint32_t i = 0; i < given; ++i) {
    ExtensionProperties& p = properties[i];
    std::memset(p.extensionName, 0, sizeof p.extensionName);
    std::strncpy(p.extensionName, offered[i].name, sizeof p.extensionName - 1);
    p.specVersion = offered[i].version;
  }
  *count = given;
  return given < offered.size() ? VkIncomplete : VkSuccess;
}

}  // namespace

Uint32 ShmWindowFlags() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "wayland") != 0) return 0;
  return SDL_Vulkan_LoadLibrary("") == 0 ? SDL_WINDOW_VULKAN : 0;
}

}  // namespace win::sdl

// Exported from the program (the link option in shell/sdl/CMakeLists.txt).
extern "C"
    __attribute__((visibility("default"))) void (*vkGetInstanceProcAddr(void* instance,
                                                                        const char* name))() {
  if (instance == nullptr && name != nullptr &&
      std::strcmp(name, "vkEnumerateInstanceExtensionProperties") == 0) {
    return reinterpret_cast<void (*)()>(&win::sdl::EnumerateInstanceExtensions);
  }
  return nullptr;
}

// Exported from the program as well: every flush of the display connection,
// SDL's and libdecor's plugin's (libraries linked to wayland-client, so they
// find the program's symbol first), lets the window code queue a commit
// first, so that it leaves in the same write as what was queued before it,
// or hold the flush back until that commit is queued.
extern "C" __attribute__((visibility("default"))) int wl_display_flush(wl_display* display) {
  using Flush = int (*)(wl_display*);
  static const auto next = reinterpret_cast<Flush>(dlsym(RTLD_NEXT, "wl_display_flush"));
  if (!win::sdl::BeforeWaylandFlush()) return 0;
  return next != nullptr ? next(display) : -1;
}
