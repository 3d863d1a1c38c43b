// The game in its real SDL window (needs a display, e.g. xvfb-run -a):
// start-up, a new 69-tile board painted and presented tile by tile, one
// frame presented, and a click on the tile sought through the whole path
// from SDL's event queue to the presented frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "drawing/board.h"
#include "game/state.h"
#include "shell/app.h"
#include "shell/sdl/sdl_backend.h"

namespace {

bool started = false;

void EnsureStarted() {
  if (started) return;
  started = true;
  // The first complete board, measured once: StartUp ends with it presented.
  const auto begin = std::chrono::steady_clock::now();
  qo::StartUp(1);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  std::fprintf(stderr, "start-up to the first complete board: %.1f ms\n", ms);
}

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

void BM_NewBoardGreatest(benchmark::State& state) {
  EnsureStarted();
  qo::game.currentLevel = qo::LevelGreatest;
  for (auto _ : state) {
    qo::StartGame();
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
void BM_ClickToPresent(benchmark::State& state) {
  EnsureStarted();
  qo::game.currentLevel = qo::LevelGreatest;
  qo::StartGame();
  SDL_Window* window = win::sdl::NativeWindow(qo::game.mainWindow);
  for (auto _ : state) {
    if (qo::game.nextNumber > qo::TileCount()) {
      state.PauseTiming();
      qo::StartGame();
      state.ResumeTiming();
    }
    const qo::Tile* sought = nullptr;
    for (const qo::Tile& t : qo::game.board) {
      if (t.tileNumber == qo::game.nextNumber) sought = &t;
    }
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = SDL_GetWindowID(window);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = sought->tileLeft + sought->tileWidth / 2;
    e.button.y = win::sdl::MenuBarHeight + sought->tileTop + sought->tileHeight / 2;
    SDL_PushEvent(&e);
    win::Msg msg;
    do {
      win::GetMessageA(&msg);
      win::DispatchMessageA(&msg);
    } while (msg.message != win::WM_LBUTTONDOWN);
  }
}
BENCHMARK(BM_ClickToPresent)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
