// The message queue of the window layer, kept apart from any window system:
// what GetMessageA hands out and in which order, for the backends that make
// their own queue (headless, SDL2). A backend feeds it (posted messages,
// input, paint requests, timers, showing and hiding) and asks it for the
// next message at a given time; how it waits, and where input comes from,
// stays the backend's.
//
// The order, first that yields:
//   1. posted messages (PostMessage-like, and the characters Translate adds),
//      oldest first;
//   2. the quit message, once RequestQuit was called (a flag, not an entry);
//   3. input (mouse, keys, typed text, the close box), oldest first;
//   4. WM_PAINT for the first window, in the order windows were added, whose
//      client area is invalid and which is shown and not minimized;
//   5. WM_TIMER for the timer with the earliest deadline that has passed
//      (ties: the one set first).
// A timer's next tick is due whole periods after the previous due time: the
// ticks it missed while the queue was busy merge into one, and its rhythm is
// kept.
//
// Slack, for a backend that wants fewer wake-ups: a timer marked late may be
// slept past (NextStrictDeadline leaves it out). The ticks it fell due for
// while the backend slept are then owed, and NextOwed hands them out one by
// one, each a period after the last, ahead of whatever arrived meanwhile:
// every handler sees what it would have seen on time. A backend that marks
// no timer late sees the queue as described above.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "shell/win.h"

namespace win::portable {

// SetTimer raises shorter periods to this, as the platform does.
inline constexpr unsigned MinimumTimerPeriod = 10;

struct Timer {
  Window window = nullptr;
  unsigned id = 0;
  unsigned period = 0;
  std::int64_t deadline = 0;  // milliseconds on the backend's clock
  bool slack = false;         // may be slept past (see Slack below)
};

class MessageQueue {
 public:
  // ---- Windows --------------------------------------------------------------
  // A new window starts hidden, not minimized, with a valid client area.
  void AddWindow(Window window);
  // Everything of the window goes: its timers, its queued messages, its paint.
  void DropWindow(Window window);
  bool Knows(Window window) const;

  // ShowWindow's effect on the state: 0 hides; 2, 6 and 7 show minimized;
  // 1 and 9 show restored; any other state shows the window as it was. A
  // window that becomes visible (shown and not minimized) is invalidated.
  void Show(Window window, int showState);
  // Changes the window system made itself (the user minimized, restored).
  void SetShown(Window window, bool shown);
  void SetMinimized(Window window, bool minimized);
  bool Shown(Window window) const;
  bool Minimized(Window window) const;

  void Invalidate(Window window);
  void Validate(Window window);
  bool PaintPending(Window window) const;

  // ---- Messages -------------------------------------------------------------
  void Post(const Msg& msg);
  void Input(const Msg& msg);
  // The newest input message, null when there is none (to merge mouse moves).
  Msg* LastInput();
  void RequestQuit(int exitCode);
  bool QuitPending() const { return quitPending_; }
  // Messages waiting in the posted and input queues.
  int Queued() const;

  // The key-to-character part of TranslateMessage that needs no keyboard
  // layout: Return, Backspace and Escape give their control codes (13, 8,
  // 27) as a posted WM_CHAR behind the key press.
  void Translate(const Msg& msg);

  // ---- Timers ---------------------------------------------------------------
  // Starts the window's timer, or restarts it with a full period from `now`.
  void SetTimer(Window window, unsigned id, unsigned periodMs, std::int64_t now);
  // A stopped timer sends no more ticks, not even one already due.
  void KillTimer(Window window, unsigned id);
  // The running timers in the order they were first set.
  const std::vector<Timer>& Timers() const { return timers_; }
  const Timer* FindTimer(Window window, unsigned id) const;
  // The earliest deadline of any timer, nullopt with none.
  std::optional<std::int64_t> NextDeadline() const;

  // ---- Slack ----------------------------------------------------------------
  // Gives a running timer slack or takes it away; (re)starting it takes it
  // away, as ClearSlack does for every timer.
  void SetSlack(Window window, unsigned id, bool slack);
  void ClearSlack();
  // The earliest deadline of a timer without slack, nullopt with none.
  std::optional<std::int64_t> NextStrictDeadline() const;
  // The first of the ticks due by `until` (the order of Next's timers), when
  // it is a timer's with slack, removed: its deadline moves on by one
  // period, so each tick slept past is handed out. nullopt when no tick is
  // due by then or the first is a timer's without slack (Next takes that one
  // in its turn).
  std::optional<Msg> NextOwed(std::int64_t until);

  // ---- Taking ---------------------------------------------------------------
  // The next message at time `now`, removed from the queue; a WM_QUIT whose
  // wParam is the exit code for the quit request. nullopt when nothing is due.
  std::optional<Msg> Next(std::int64_t now);

 private:
  struct WindowState {
    Window window = nullptr;
    bool shown = false;
    bool minimized = false;
    bool invalid = false;
  };
  WindowState* StateOf(Window window);
  const WindowState* StateOf(Window window) const;
  void Visibility(WindowState& state, bool shown, bool minimized);
  // The timer whose tick is the first due at `now`, null when none is.
  Timer* FirstDue(std::int64_t now);

  std::vector<WindowState> windows_;
  std::deque<Msg> posted_;
  std::deque<Msg> input_;
  bool quitPending_ = false;
  int quitCode_ = 0;
  std::vector<Timer> timers_;
};

}  // namespace win::portable
