#include "shell/sdl/end_signals.h"

#include <signal.h>

namespace win::sdl {

namespace {

// Only raise() here, which is safe in a handler: SDL's SIGTERM handler marks
// the quit and wakes the event wait, as for a SIGTERM from outside.
void OnHangUp(int) { raise(SIGTERM); }

}  // namespace

void EndOnHangUp() {
  struct sigaction action {};
  action.sa_handler = &OnHangUp;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // a save's system calls go on
  sigaction(SIGHUP, &action, nullptr);
}

}  // namespace win::sdl
