// The signals a session's end or a terminal sends (SIGTERM, SIGHUP, and
// SIGINT for Ctrl+C): they end the game as Escape does, at every moment from
// main's first line on.
#pragma once

namespace win::sdl {

// First thing in main: holds the three signals (blocked, not lost) in this
// thread and in every thread started from it (the fonts' thread, SDL's), so
// that none kills the game before the display is open. Also called once the
// game has ended, so that none kills it on its way out after SDL has put
// the system's handlers back.
void HoldEndSignals();

// Once the display is open: SDL's video has made SIGTERM and SIGINT a quit
// event, which the main loop closes the window on as its box does; SIGHUP
// is made to take the same way. The signals held until now arrive now, the
// thread's earlier mask restored. A signal the game was started with ignored
// (nohup's SIGHUP) stays ignored.
void EndOnSignals();

}  // namespace win::sdl
