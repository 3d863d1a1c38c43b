// The game in its real SDL window (needs a display, e.g. xvfb-run -a, or a
// Wayland compositor with WAYLAND_DISPLAY alone; the zoom from QO_ZOOM or
// the output's scale, on a screen it fits), on the present path the driver
// offers: start-up, a new 69-tile board
// painted and presented tile by tile and pushed to the screen, one frame
// presented, a click on the tile sought through the whole path from SDL's
// event queue to the frame on the screen, and a full present of the zoomed
// window (menu bar and client area) against a memcpy of as many bytes.
// With QO_BENCH_FULL_SCREEN=1 the window goes full screen first (under a
// window manager: tools/bench-full-screen.sh), at the zoom the screen gives.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "drawing/board.h"
#include "game/state.h"
#include "shell/app.h"
#include "shell/sdl/sdl_backend.h"
#include "shell/sdl/zoom.h"

namespace {

bool started = false;

void Pump() {
  win::Msg msg;
  // A zero-period timer would block; drain only what is there.
  SDL_PumpEvents();
  while (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    if (!win::GetMessageA(&msg)) return;
    win::TranslateMessage(&msg);
    win::DispatchMessageA(&msg);
  }
}

void EnsureStarted() {
  if (started) return;
  started = true;
  // The first complete board, measured once: StartUp ends with it presented.
  win::sdl::ZoomFromEnvironment(stderr);
  const auto begin = std::chrono::steady_clock::now();
  qo::StartUp(1);
  win::sdl::FlushScreen();
  if (const char* full = std::getenv("QO_BENCH_FULL_SCREEN"); full != nullptr && *full == '1') {
    win::sdl::SetFullScreen(qo::game.mainWindow, true);
    // Until the window covers the screen (the manager's answer).
    SDL_Window* window = win::sdl::NativeWindow(qo::game.mainWindow);
    SDL_DisplayMode mode;
    SDL_GetDesktopDisplayMode(0, &mode);
    for (int i = 0; i < 200; ++i) {
      Pump();
      int w = 0;
      int h = 0;
      SDL_GetWindowSize(window, &w, &h);
      if (w == mode.w && h == mode.h) break;
      SDL_Delay(10);
    }
    Pump();
    win::sdl::FlushScreen();
  }
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  std::fprintf(stderr,
               "start-up to the first complete board: %.1f ms, driver %s, present path %s, zoom "
               "%d, output scale %d, full screen %d\n",
               ms, SDL_GetCurrentVideoDriver(), win::sdl::PresentPathName(qo::game.mainWindow),
               win::sdl::ZoomOf(qo::game.mainWindow), win::sdl::OutputScaleOf(qo::game.mainWindow),
               win::sdl::FullScreenOf(qo::game.mainWindow) ? 1 : 0);
}

void BM_NewBoardGreatest(benchmark::State& state) {
  EnsureStarted();
  qo::game.currentLevel = qo::LevelGreatest;
  for (auto _ : state) {
    qo::StartGame();
    win::sdl::FlushScreen();  // the one update of the message that dealt it
    state.PauseTiming();
    Pump();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_NewBoardGreatest)->Unit(benchmark::kMillisecond);

void BM_PresentFrame(benchmark::State& state) {
  EnsureStarted();
  for (auto _ : state) qo::PresentFrame();
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMicrosecond);

// A press on the tile sought, pushed into SDL's queue as the X11 driver
// delivers it, taken, dispatched, the tile erased and the frame presented.
// Counters: the screen pixels pushed per click, and as a share of the
// window's.
void BM_ClickToPresent(benchmark::State& state) {
  EnsureStarted();
  qo::game.currentLevel = qo::LevelGreatest;
  const auto newBoard = [] {
    qo::StartGame();
    win::sdl::FlushScreen();
    Pump();
  };
  newBoard();
  SDL_Window* window = win::sdl::NativeWindow(qo::game.mainWindow);
  long long pushed = 0;
  for (auto _ : state) {
    if (qo::game.nextNumber > qo::TileCount()) {
      state.PauseTiming();
      newBoard();
      state.ResumeTiming();
    }
    const long long before = win::sdl::PushedPixelCount();
    const qo::Tile* sought = nullptr;
    for (const qo::Tile& t : qo::game.board) {
      if (t.tileNumber == qo::game.nextNumber) sought = &t;
    }
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = SDL_GetWindowID(window);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    // In SDL's window units: drawable pixels over the output's scale.
    const int zoom = win::sdl::ZoomOf(qo::game.mainWindow);
    const int scale = win::sdl::OutputScaleOf(qo::game.mainWindow);
    const SDL_Point origin = win::sdl::FrameOriginOf(qo::game.mainWindow);
    e.button.x = (origin.x + (sought->tileLeft + sought->tileWidth / 2) * zoom) / scale;
    e.button.y =
        (origin.y + (win::sdl::MenuBarHeight + sought->tileTop + sought->tileHeight / 2) * zoom) /
        scale;
    SDL_PushEvent(&e);
    win::Msg msg;
    do {
      win::GetMessageA(&msg);
      win::DispatchMessageA(&msg);
    } while (msg.message != win::WM_LBUTTONDOWN);
    win::sdl::FlushScreen();  // what the next GetMessageA does first
    pushed += win::sdl::PushedPixelCount() - before;
  }
  const int zoom = win::sdl::ZoomOf(qo::game.mainWindow);
  const double perClick = static_cast<double>(pushed) / static_cast<double>(state.iterations());
  state.counters["pushed_px"] = perClick;
  state.counters["pushed_share"] =
      perClick /
      (static_cast<double>(qo::BoardWidth * zoom) *
       static_cast<double>((win::sdl::MenuBarHeight + qo::BoardHeight + qo::StatusHeight) * zoom));
  state.counters["zoom"] = zoom;
}
BENCHMARK(BM_ClickToPresent)->Unit(benchmark::kMicrosecond);

// The whole window (menu bar and client area) composed onto the screen
// surface at the window's zoom, without and with the push to the screen,
// which lasts until the X server has copied it (SDL's push waits for its
// answer).
void BM_FullPresent(benchmark::State& state) {
  EnsureStarted();
  for (auto _ : state) win::sdl::ComposeWholeWindow(qo::game.mainWindow);
  state.counters["zoom"] = win::sdl::ZoomOf(qo::game.mainWindow);
}
BENCHMARK(BM_FullPresent)->Unit(benchmark::kMicrosecond);

void BM_FullPresentToScreen(benchmark::State& state) {
  EnsureStarted();
  const long long before = win::sdl::PushedPixelCount();
  for (auto _ : state) {
    win::sdl::ShowWholeWindow(qo::game.mainWindow);
    win::sdl::FlushScreen();
  }
  state.counters["pushed_px"] = static_cast<double>(win::sdl::PushedPixelCount() - before) /
                                static_cast<double>(state.iterations());
}
BENCHMARK(BM_FullPresentToScreen)->Unit(benchmark::kMicrosecond);

// The yardstick of the two above: a memcpy of the zoomed window (menu bar
// and client area: what a full present composes).
void BM_MemcpyZoomedFrame(benchmark::State& state) {
  EnsureStarted();
  const int zoom = win::sdl::ZoomOf(qo::game.mainWindow);
  const size_t bytes =
      static_cast<size_t>(qo::BoardWidth * zoom) *
      static_cast<size_t>((win::sdl::MenuBarHeight + qo::BoardHeight + qo::StatusHeight) * zoom) *
      4;
  std::vector<unsigned char> from(bytes, 1);
  std::vector<unsigned char> to(bytes, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_MemcpyZoomedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
