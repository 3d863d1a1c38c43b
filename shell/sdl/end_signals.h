// The signals a session's end or a terminal sends: they end the game as
// Escape does.
#pragma once

namespace win::sdl {

// SIGTERM and SIGINT already reach SDL's own handlers, which turn them into
// a quit event the main loop closes the window on; SIGHUP (a closed terminal,
// a logout) would kill the game mid-save. This makes SIGHUP take the same
// way. Call once at start-up.
void EndOnHangUp();

}  // namespace win::sdl
