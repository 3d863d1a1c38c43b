// The Wayland present path (present_wayland.cpp): shared-memory buffers of
// the backend's own, attached to SDL's wl_surface. Built only where the
// wayland-client library is found (QO_WAYLAND_SHM). Not for use outside
// shell/sdl/.
#pragma once

#include <SDL.h>

#include "drawing/software/damage_list.h"

namespace win::sdl {

struct ShmPresenter;

// Flags for SDL_CreateWindow that keep EGL (and Mesa) out of a window of
// SDL's Wayland driver: SDL_WINDOW_VULKAN, with the program itself as the
// Vulkan loader SDL asks about; 0 on another driver or when SDL refuses.
Uint32 ShmWindowFlags();

// On SDL's Wayland driver with wl_shm offered: a presenter for `window`,
// its events on a queue of its own (SDL's queue is untouched). Null
// elsewhere or when it cannot start.
ShmPresenter* StartShmPresenter(SDL_Window* window);
void StopShmPresenter(ShmPresenter* presenter);
// The buffer the next frame is composed on, `width` x `height` pixels,
// holding the frame last pushed except inside `coming` (drawable pixels),
// which the caller is about to compose. The same buffer until it is pushed.
// Null when none can be had.
SDL_Surface* ShmScreen(ShmPresenter* presenter, int width, int height,
                       const gfx::sw::DamageList& coming);
// Shows the buffer ShmScreen gave, `rects` of it changed (one damage
// request each), at buffer scale `scale`.
void ShmPush(ShmPresenter* presenter, const gfx::sw::DamageList& rects, int scale);
// Whether a buffer has been pushed.
bool ShmPushed(const ShmPresenter* presenter);
// Commits the window's surface as it stands, its subsurfaces' state with
// it; nothing before the first push.
void ShmCommit(ShmPresenter* presenter);
// Called by the program's wl_display_flush (present_wayland.cpp) before
// each flush of the display connection, by SDL and libdecor's plugin alike:
// false when the flush is to be left to a later one. Defined by the window
// code.
bool BeforeWaylandFlush();

}  // namespace win::sdl
