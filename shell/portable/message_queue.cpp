#include "shell/portable/message_queue.h"

#include <algorithm>

namespace win::portable {

// ---- Windows ----------------------------------------------------------------

MessageQueue::WindowState* MessageQueue::StateOf(Window window) {
  for (WindowState& state : windows_) {
    if (state.window == window) {
      return &state;
    }
  }
  return nullptr;
}

const MessageQueue::WindowState* MessageQueue::StateOf(Window window) const {
  return const_cast<MessageQueue*>(this)->StateOf(window);
}

void MessageQueue::AddWindow(Window window) {
  if (window != nullptr && StateOf(window) == nullptr) {
    windows_.push_back(WindowState{window});
  }
}

void MessageQueue::DropWindow(Window window) {
  std::erase_if(windows_, [window](const WindowState& s) { return s.window == window; });
  std::erase_if(timers_, [window](const Timer& t) { return t.window == window; });
  const auto forWindow = [window](const Msg& m) { return m.window == window; };
  std::erase_if(posted_, forWindow);
  std::erase_if(input_, forWindow);
}

bool MessageQueue::Knows(Window window) const { return StateOf(window) != nullptr; }

void MessageQueue::Visibility(WindowState& state, bool shown, bool minimized) {
  const bool wasVisible = state.shown && !state.minimized;
  state.shown = shown;
  state.minimized = minimized;
  // Whatever was not on the screen is exposed as a whole.
  if (!wasVisible && shown && !minimized) {
    state.invalid = true;
  }
}

void MessageQueue::Show(Window window, int showState) {
  WindowState* state = StateOf(window);
  if (state == nullptr) {
    return;
  }
  switch (showState) {
    case 0:  // hide
      Visibility(*state, false, state->minimized);
      break;
    case 2:  // the minimized states
    case 6:
    case 7:
      Visibility(*state, true, true);
      break;
    case 1:  // the restoring states
    case 9:
      Visibility(*state, true, false);
      break;
    default:
      Visibility(*state, true, state->minimized);
      break;
  }
}

void MessageQueue::SetShown(Window window, bool shown) {
  if (WindowState* state = StateOf(window)) {
    Visibility(*state, shown, state->minimized);
  }
}

void MessageQueue::SetMinimized(Window window, bool minimized) {
  if (WindowState* state = StateOf(window)) {
    Visibility(*state, state->shown, minimized);
  }
}

bool MessageQueue::Shown(Window window) const {
  const WindowState* state = StateOf(window);
  return state != nullptr && state->shown;
}

bool MessageQueue::Minimized(Window window) const {
  const WindowState* state = StateOf(window);
  return state != nullptr && state->minimized;
}

void MessageQueue::Invalidate(Window window) {
  if (WindowState* state = StateOf(window)) {
    state->invalid = true;
  }
}

void MessageQueue::Validate(Window window) {
  if (WindowState* state = StateOf(window)) {
    state->invalid = false;
  }
}

bool MessageQueue::PaintPending(Window window) const {
  const WindowState* state = StateOf(window);
  return state != nullptr && state->invalid;
}

// ---- Messages ---------------------------------------------------------------

void MessageQueue::Post(const Msg& msg) { posted_.push_back(msg); }

void MessageQueue::Input(const Msg& msg) { input_.push_back(msg); }

Msg* MessageQueue::LastInput() { return input_.empty() ? nullptr : &input_.back(); }

void MessageQueue::RequestQuit(int exitCode) {
  quitPending_ = true;
  quitCode_ = exitCode;
}

int MessageQueue::Queued() const { return static_cast<int>(posted_.size() + input_.size()); }

void MessageQueue::Translate(const Msg& msg) {
  if (msg.message != WM_KEYDOWN) {
    return;
  }
  if (msg.wParam == VK_RETURN || msg.wParam == VK_BACK || msg.wParam == VK_ESCAPE) {
    posted_.push_back(Msg{msg.window, WM_CHAR, msg.wParam, msg.lParam});
  }
}

// ---- Timers -----------------------------------------------------------------

void MessageQueue::SetTimer(Window window, unsigned id, unsigned periodMs, std::int64_t now) {
  if (!Knows(window)) {
    return;
  }
  const unsigned period = std::max(periodMs, MinimumTimerPeriod);
  for (Timer& t : timers_) {
    if (t.window == window && t.id == id) {
      t.period = period;
      t.deadline = now + period;
      t.slack = false;
      return;
    }
  }
  timers_.push_back(Timer{window, id, period, now + period});
}

void MessageQueue::KillTimer(Window window, unsigned id) {
  std::erase_if(timers_, [window, id](const Timer& t) { return t.window == window && t.id == id; });
}

const Timer* MessageQueue::FindTimer(Window window, unsigned id) const {
  for (const Timer& t : timers_) {
    if (t.window == window && t.id == id) {
      return &t;
    }
  }
  return nullptr;
}

std::optional<std::int64_t> MessageQueue::NextDeadline() const {
  std::optional<std::int64_t> next;
  for (const Timer& t : timers_) {
    if (!next || t.deadline < *next) {
      next = t.deadline;
    }
  }
  return next;
}

// ---- Slack ------------------------------------------------------------------

void MessageQueue::SetSlack(Window window, unsigned id, bool slack) {
  for (Timer& t : timers_) {
    if (t.window == window && t.id == id) {
      t.slack = slack;
    }
  }
}

void MessageQueue::ClearSlack() {
  for (Timer& t : timers_) {
    t.slack = false;
  }
}

std::optional<std::int64_t> MessageQueue::NextStrictDeadline() const {
  std::optional<std::int64_t> next;
  for (const Timer& t : timers_) {
    if (!t.slack && (!next || t.deadline < *next)) {
      next = t.deadline;
    }
  }
  return next;
}

Timer* MessageQueue::FirstDue(std::int64_t now) {
  // The earliest passed deadline; the first set wins a tie.
  Timer* due = nullptr;
  for (Timer& t : timers_) {
    if (t.deadline <= now && (due == nullptr || t.deadline < due->deadline)) {
      due = &t;
    }
  }
  return due;
}

std::optional<Msg> MessageQueue::NextOwed(std::int64_t until) {
  Timer* due = FirstDue(until);
  if (due == nullptr || !due->slack) {
    return std::nullopt;
  }
  due->deadline += due->period;
  return Msg{due->window, WM_TIMER, due->id, 0};
}

// ---- Taking -----------------------------------------------------------------

std::optional<Msg> MessageQueue::Next(std::int64_t now) {
  if (!posted_.empty()) {
    const Msg m = posted_.front();
    posted_.pop_front();
    return m;
  }
  if (quitPending_) {
    quitPending_ = false;
    return Msg{nullptr, WM_QUIT, static_cast<WParam>(static_cast<LParam>(quitCode_)), 0};
  }
  if (!input_.empty()) {
    const Msg m = input_.front();
    input_.pop_front();
    return m;
  }
  for (const WindowState& state : windows_) {
    if (state.invalid && state.shown && !state.minimized) {
      return Msg{state.window, WM_PAINT, 0, 0};
    }
  }
  Timer* due = FirstDue(now);
  if (due == nullptr) {
    return std::nullopt;
  }
  const std::int64_t period = due->period;
  due->deadline += ((now - due->deadline) / period + 1) * period;
  return Msg{due->window, WM_TIMER, due->id, 0};
}

}  // namespace win::portable
