// Timer slack in the SDL message loop, on SDL's dummy video driver: a timer
// whose ticks draw nothing may be slept past, yet every message is handled
// after exactly the ticks that would have come before it on time, in their
// order, and a timer that draws keeps its time. The window procedure stands
// in for the game's: a clock that draws every tick, a blink that draws only
// while `blinkDraws` (the name box), stopped and started as the game does.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "shell/app.h"
#include "shell/sdl/sdl_backend.h"

namespace win::sdl {
namespace {

constexpr unsigned ClockTimer = 1;  // as the seconds timer: draws each tick
constexpr unsigned BlinkTimer = 2;  // as the caret timer
constexpr unsigned ClockMs = 250;
constexpr unsigned BlinkMs = 100;

struct Handled {
  unsigned message;
  WParam id;
  std::int64_t at;  // SDL ticks when handled
};
std::vector<Handled> handled;
bool blinkDraws = false;

void Draw(Window window) {
  gfx::Dc dc = gfx::GetDC(window);
  gfx::SetPixel(dc, static_cast<int>(handled.size() % 400), 5, gfx::Rgb(0, 255, 0));
  gfx::ReleaseDC(window, dc);
}

std::int32_t Procedure(Window window, unsigned message, WParam wParam, LParam lParam) {
  handled.push_back(Handled{message, wParam, static_cast<std::int64_t>(SDL_GetTicks64())});
  if (message == WM_TIMER) {
    if (wParam == ClockTimer || (wParam == BlinkTimer && blinkDraws)) Draw(window);
    return 0;
  }
  if (message == WM_PAINT) {
    ValidateRect(window);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

class TimerSlack : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    WindowClass c;
    c.procedure = &Procedure;
    c.background = gfx::CreateSolidBrush(gfx::Rgb(0, 0, 0));
    c.className = "QoSlackTest";
    ASSERT_TRUE(RegisterClassExA(c));
  }
  void SetUp() override {
    window_ = CreateWindowExA("QoSlackTest", "Qo", WindowStyle::Fixed, 10, 10, 200, 100);
    ASSERT_NE(window_, nullptr);
    ShowWindow(window_, 1);
    // Past the first paint.
    SetTimer(window_, 50, 10);
    Msg m;
    while (GetMessageA(&m) && m.message != WM_TIMER) DispatchMessageA(&m);
    KillTimer(window_, 50);
    handled.clear();
    blinkDraws = false;
  }
  void TearDown() override {
    if (pusher_.joinable()) pusher_.join();
    if (NativeWindow(window_) != nullptr) DefWindowProcA(window_, WM_CLOSE, 0, 0);
    // Leave no quit request and no event behind for the next test.
    PostQuitMessage(0);
    Msg m;
    while (GetMessageA(&m)) {
    }
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  // A left-button press pushed into SDL's queue from another thread at SDL
  // tick `at`, while the loop waits; pushedAt_ is when it was.
  void PressAt(std::int64_t at) {
    if (pusher_.joinable()) pusher_.join();
    const Uint32 id = SDL_GetWindowID(NativeWindow(window_));
    pusher_ = std::thread([this, id, at] {
      while (static_cast<std::int64_t>(SDL_GetTicks64()) < at) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      SDL_Event e{};
      e.type = SDL_MOUSEBUTTONDOWN;
      e.button.windowID = id;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = SDL_PRESSED;
      e.button.clicks = 1;
      e.button.x = 20;
      e.button.y = 20;
      pushedAt_ = static_cast<std::int64_t>(SDL_GetTicks64());
      SDL_PushEvent(&e);
    });
  }

  // The main loop, up to and with the first press.
  void RunToPress() {
    Msg m;
    while (GetMessageA(&m)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
      if (m.message == WM_LBUTTONDOWN) {
        pusher_.join();
        return;
      }
    }
    ADD_FAILURE() << "the loop ended before the press";
  }

  // The ticks as they come on time from `start` to `until` (whole periods
  // of each running timer; the one set first wins a tie), as a string of
  // ids: "2 2 1 2 ...".
  static std::string OnTime(std::int64_t start, std::int64_t until, bool clock) {
    std::vector<std::pair<std::int64_t, unsigned>> ticks;
    if (clock) {
      for (std::int64_t t = start + ClockMs; t <= until; t += ClockMs) ticks.push_back({t, 0});
    }
    for (std::int64_t t = start + BlinkMs; t <= until; t += BlinkMs) ticks.push_back({t, 1});
    std::sort(ticks.begin(), ticks.end());
    std::string out;
    for (const auto& [at, which] : ticks) out += which == 0 ? "1 " : "2 ";
    return out;
  }
  // The ticks handled before the press, as OnTime writes them.
  static std::string TicksBeforePress() {
    std::string out;
    for (const Handled& h : handled) {
      if (h.message == WM_LBUTTONDOWN) break;
      if (h.message == WM_TIMER) out += std::to_string(h.id) + " ";
    }
    return out;
  }
  // How late the latest tick of `id` before the press was handled, in ms.
  static std::int64_t MostLate(std::int64_t start, unsigned id, unsigned period) {
    std::int64_t most = 0;
    std::int64_t due = start;
    for (const Handled& h : handled) {
      if (h.message == WM_LBUTTONDOWN) break;
      if (h.message != WM_TIMER || h.id != id) continue;
      due += period;
      most = std::max(most, h.at - due);
    }
    return most;
  }

  Window window_ = nullptr;
  std::thread pusher_;
  std::int64_t pushedAt_ = 0;
};

// The press comes 50 ms away from any deadline, so which ticks precede it
// on time is certain.
constexpr std::int64_t PressAfterMs = 1350;

// Play: the clock counts, the blink draws nothing and waits for the clock's
// wake-ups. At the press every tick due before it was handled, in order.
TEST_F(TimerSlack, PlayHandsEveryTickSleptPastInOrderBeforeThePress) {
  const auto start = static_cast<std::int64_t>(SDL_GetTicks64());
  SetTimer(window_, ClockTimer, ClockMs);
  SetTimer(window_, BlinkTimer, BlinkMs);
  PressAt(start + PressAfterMs);
  RunToPress();
  EXPECT_EQ(TicksBeforePress(), OnTime(start, pushedAt_, true));
  // The blink did wait for the clock (else nothing here was slack).
  EXPECT_GE(MostLate(start, BlinkTimer, BlinkMs), 50);
  EXPECT_LT(MostLate(start, ClockTimer, ClockMs), ClockMs);
}

// A finished game: only the blink runs, and nothing wakes the loop before
// the press; the 13 ticks it slept past come before it.
TEST_F(TimerSlack, FinishedGameHandsTheTicksSleptPastBeforeThePress) {
  const auto start = static_cast<std::int64_t>(SDL_GetTicks64());
  SetTimer(window_, BlinkTimer, BlinkMs);
  PressAt(start + PressAfterMs);
  RunToPress();
  EXPECT_EQ(TicksBeforePress(), OnTime(start, pushedAt_, false));
  EXPECT_GE(MostLate(start, BlinkTimer, BlinkMs), 500);
  // After the press the blink is punctual until a tick draws nothing again.
  Msg m;
  ASSERT_TRUE(GetMessageA(&m));
  EXPECT_EQ(m.message, WM_TIMER);
  const std::int64_t due = start + (pushedAt_ - start) / BlinkMs * BlinkMs + BlinkMs;
  EXPECT_LT(static_cast<std::int64_t>(SDL_GetTicks64()) - due, BlinkMs);
}

// The name box: the press opens it (the clock stopped, the blink drawing
// from then on); every blink after it comes on time, not at the next press.
TEST_F(TimerSlack, ATimerThatDrawsKeepsItsTimeAfterThePress) {
  const auto start = static_cast<std::int64_t>(SDL_GetTicks64());
  SetTimer(window_, BlinkTimer, BlinkMs);
  PressAt(start + 350);
  RunToPress();
  blinkDraws = true;
  const auto opened = static_cast<std::int64_t>(SDL_GetTicks64());
  // A second press a second later ends the watch, whatever happens.
  PressAt(opened + 1000);
  RunToPress();
  std::vector<std::int64_t> late;
  std::int64_t due = start + (350 / BlinkMs) * BlinkMs;
  bool afterFirst = false;
  for (const Handled& h : handled) {
    if (h.message == WM_LBUTTONDOWN) {
      if (afterFirst) break;
      afterFirst = true;
      continue;
    }
    if (afterFirst && h.message == WM_TIMER && h.id == BlinkTimer) {
      due += BlinkMs;
      late.push_back(h.at - due);
    }
  }
  ASSERT_GE(late.size(), 8u) << "blinks in the second after the name box opened";
  for (const std::int64_t ms : late) EXPECT_LT(ms, static_cast<std::int64_t>(BlinkMs));
}

}  // namespace
}  // namespace win::sdl
