#include "shell/sdl/end_signals.h"

#include <signal.h>

namespace win::sdl {

namespace {

sigset_t before;  // the main thread's mask as the game started
bool held = false;

// Only raise() here, which is safe in a handler: SDL's SIGTERM handler marks
// the quit and wakes the event wait, as for a SIGTERM from outside.
void OnHangUp(int) { raise(SIGTERM); }

}  // namespace

void HoldEndSignals() {
  sigset_t ends;
  sigemptyset(&ends);
  sigaddset(&ends, SIGTERM);
  sigaddset(&ends, SIGINT);
  sigaddset(&ends, SIGHUP);
  sigset_t old;
  if (pthread_sigmask(SIG_BLOCK, &ends, &old) != 0) return;
  if (!held) before = old;
  held = true;
}

void EndOnSignals() {
  struct sigaction now {};
  if (sigaction(SIGHUP, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) {
    struct sigaction action {};
    action.sa_handler = &OnHangUp;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a save's system calls go on
    sigaction(SIGHUP, &action, nullptr);
  }
  if (held) pthread_sigmask(SIG_SETMASK, &before, nullptr);
  held = false;
}

}  // namespace win::sdl
