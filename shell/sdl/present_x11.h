// The X11 push of small damage (present_x11.cpp): the window surface's
// changed rectangles sent as plain images, with no round trip. Built only
// where Xlib's headers are found (QO_X11_PUT). Not for use outside
// shell/sdl/.
#pragma once

#include <SDL.h>

#include "drawing/software/damage_list.h"

namespace win::sdl {

struct X11Pusher;

// At most this many bytes of damage go as plain images; more go through
// SDL's shared-memory push. Below the socket's buffer, so that the write
// does not wait for the server either.
constexpr long long X11PutBytes = 128 * 1024;

// On SDL's X11 driver, for a window whose surface the server can take as it
// is (32-bit pixels of the window's depth): a pusher for `window`. Null
// elsewhere or when it cannot start.
X11Pusher* StartX11Pusher(SDL_Window* window);
void StopX11Pusher(X11Pusher* pusher);
// Sends `rects` of `screen` (the window surface, drawable pixels) to the
// window: the pixels are copied into the connection, so the surface may be
// written again at once. False, with nothing sent, when the pusher cannot
// (none, another pixel format, too much damage): the caller then pushes
// them through SDL.
bool X11Push(X11Pusher* pusher, const SDL_Surface& screen, const gfx::sw::DamageList& rects);

}  // namespace win::sdl
