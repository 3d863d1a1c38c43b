// The game in its real Windows window (under Wine: an X display, a Wine
// prefix; tools/bench-windows.sh sets them up), timing what reaches the
// window through the zoomed picture:
//   - click: a press on the tile sought, posted, taken and dispatched, the
//     tile erased and the changed rectangle sent zoomed;
//   - changed: a frame whose every pixel changed, sent by ReleaseDC (the
//     comparison with what is shown, then one StretchBlt of the whole);
//   - repaint: the whole picture sent again, as after the window was covered
//     (in full screen with the black margins and the bar);
// against two yardsticks of the same run: a memcpy of the zoomed picture
// (481 z x 381 z x 4 bytes) and a plain BitBlt of as many pixels from a
// memory bitmap to the window. Each timed step but the memcpy ends with a
// one-pixel read of the window (GetPixel, timed alone as well), so that it
// is timed to where GDI has done it; how Wine then brings the window's
// pixels to the X server is not in the figures.
// Three screens in turn: the window at 96 DPI (zoom 1), the window after a
// move to 192 DPI (zoom 2; a synthetic WM_DPICHANGED, as Wine gives every
// monitor one DPI) and full screen (F11, the zoom the monitor gives).
// Prints the median of REPETITIONS (default 9) means per step, each mean of
// a batch of runs.
//
//   qo-win32-present-bench.exe [REPETITIONS]
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "drawing/win32/pixels.h"
#include "drawing/win32/view.h"
#include "game/state.h"
#include "shell/app.h"
#include "shell/win32/screen.h"

namespace {

using Clock = std::chrono::steady_clock;

HWND Main() { return reinterpret_cast<HWND>(qo::game.mainWindow); }

// Dispatches whatever is queued, without waiting.
void Drain() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) != FALSE) {
    win::Msg taken;
    if (!win::GetMessageA(&taken)) return;
    win::TranslateMessage(&taken);
    win::DispatchMessageA(&taken);
  }
}

// GDI has done everything asked of the window before: a pixel read back.
void Sync(HWND window) {
  HDC dc = ::GetDC(window);
  static_cast<void>(::GetPixel(dc, 0, 0));
  ::ReleaseDC(window, dc);
}

// The median over `repetitions` of the mean microseconds of `batch` runs of
// `step`; `between` runs untimed before each.
double MedianMicros(
    int repetitions, int batch, const std::function<void()>& step,
    const std::function<void()>& between = [] {}) {
  std::vector<double> means;
  for (int r = 0; r < repetitions; ++r) {
    double total = 0;
    for (int i = 0; i < batch; ++i) {
      between();
      const Clock::time_point begin = Clock::now();
      step();
      total += std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
    }
    means.push_back(total / batch);
  }
  std::sort(means.begin(), means.end());
  const std::size_t n = means.size();
  return n % 2 == 1 ? means[n / 2] : (means[n / 2 - 1] + means[n / 2]) / 2;
}

// A press on the tile sought at the window's zoom and place, through the
// whole path to the window; a new board (untimed) before the last tile, so
// that no game ends.
void ClickTileSought() {
  const qo::Tile* sought = nullptr;
  for (const qo::Tile& t : qo::game.board) {
    if (t.tileNumber == qo::game.nextNumber) sought = &t;
  }
  if (sought == nullptr) return;
  const gfx::win32::ViewPlacement p = gfx::win32::PlacementOf(Main());
  const int x = p.left + (sought->tileLeft + sought->tileWidth / 2) * p.zoom;
  const int y = p.top + (sought->tileTop + sought->tileHeight / 2) * p.zoom;
  const std::int32_t before = qo::game.nextNumber;
  ::PostMessageA(Main(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  win::Msg msg;
  do {
    if (!win::GetMessageA(&msg)) return;
    win::TranslateMessage(&msg);
    win::DispatchMessageA(&msg);
  } while (msg.message != WM_LBUTTONDOWN);
  Sync(Main());
  if (qo::game.nextNumber == before) {
    std::fprintf(stderr, "present bench: the press at (%d, %d) found no tile\n", x, y);
    std::exit(1);
  }
}

void NewBoardBeforeTheEnd() {
  if (qo::game.nextNumber >= qo::TileCount()) {
    qo::StartGame();
    Drain();
  }
}

struct Row {
  const char* screen;
  int zoom;
  double click, changed, repaint, memcpyUs, bitblt, read;
};

Row Measure(const char* screen, int repetitions) {
  HWND window = Main();
  Drain();
  const gfx::win32::ViewPlacement p = gfx::win32::PlacementOf(window);
  const int width = qo::ClientWidth * p.zoom;
  const int height = qo::ClientHeight * p.zoom;
  Row row{screen, p.zoom, 0, 0, 0, 0, 0, 0};
  qo::game.currentLevel = qo::LevelGreatest;
  qo::StartGame();
  Drain();
  row.click = MedianMicros(repetitions, 20, ClickTileSought, NewBoardBeforeTheEnd);

  // Every pixel of the picture changed: inverted, sent, inverted back.
  const auto changeAll = [window] {
    gfx::Dc dc = gfx::GetDC(qo::game.mainWindow);
    ::PatBlt(reinterpret_cast<HDC>(dc), 0, 0, qo::ClientWidth, qo::ClientHeight, DSTINVERT);
    gfx::ReleaseDC(qo::game.mainWindow, dc);
    Sync(window);
  };
  row.changed = MedianMicros(repetitions, 10, changeAll);
  const gfx::Rect pushed = gfx::win32::LastPushed(window);
  if (p.zoom > 1 && (pushed.right - pushed.left != qo::ClientWidth ||
                     pushed.bottom - pushed.top != qo::ClientHeight)) {
    std::fprintf(stderr, "present bench: a wholly changed frame sent %d x %d pixels\n",
                 pushed.right - pushed.left, pushed.bottom - pushed.top);
    std::exit(1);
  }
  row.repaint = MedianMicros(repetitions, 10, [window] {
    gfx::win32::RepaintView(window);
    Sync(window);
  });

  const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
  std::vector<unsigned char> from(bytes, 1);
  std::vector<unsigned char> to(bytes, 0);
  row.memcpyUs = MedianMicros(repetitions, 20, [&] {
    std::memcpy(to.data(), from.data(), bytes);
    // The copy kept: as if its bytes were read afterwards.
    asm volatile("" : : "r"(to.data()) : "memory");
  });

  std::uint32_t* bits = nullptr;
  HBITMAP bitmap = gfx::win32::MakeTopDownDib(width, height, &bits);
  HDC memory = ::CreateCompatibleDC(nullptr);
  const HGDIOBJ previous = ::SelectObject(memory, bitmap);
  row.bitblt = MedianMicros(repetitions, 10, [&] {
    HDC dc = ::GetDC(window);
    ::BitBlt(dc, p.left, p.top, width, height, memory, 0, 0, SRCCOPY);
    ::ReleaseDC(window, dc);
    Sync(window);
  });
  ::SelectObject(memory, previous);
  ::DeleteDC(memory);
  ::DeleteObject(bitmap);
  row.read = MedianMicros(repetitions, 20, [window] { Sync(window); });
  // What the window shows again, for the next screen.
  ::InvalidateRect(window, nullptr, TRUE);
  Drain();
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  if (!qo::StartUp(SW_SHOWNORMAL)) {
    std::fprintf(stderr, "present bench: no window\n");
    return 1;
  }
  HWND window = Main();
  Drain();
  std::vector<Row> rows;
  rows.push_back(Measure("window, 96 DPI", repetitions));

  RECT suggested{};
  ::GetWindowRect(window, &suggested);
  suggested.right = suggested.left + 2 * (suggested.right - suggested.left);
  suggested.bottom = suggested.top + 2 * (suggested.bottom - suggested.top);
  ::SendMessageA(window, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
  if (win::win32::ZoomOf(window) != 2) {
    std::fprintf(stderr, "present bench: the screen holds no window at zoom 2\n");
    return 1;
  }
  rows.push_back(Measure("window, 192 DPI", repetitions));

  ::SendMessageA(window, WM_KEYDOWN, VK_F11, 0);
  if (!win::win32::InFullScreen(window)) {
    std::fprintf(stderr, "present bench: no full screen\n");
    return 1;
  }
  rows.push_back(Measure("full screen", repetitions));

  std::printf(
      "screen %d x %d, medians of %d, microseconds; then each of click, changed and "
      "repaint over the BitBlt / the memcpy\n",
      ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), repetitions);
  std::printf("%-16s %4s %9s %9s %9s %9s %9s %7s   %-11s %-11s %-11s\n", "screen", "zoom", "click",
              "changed", "repaint", "BitBlt", "memcpy", "read", "click", "changed", "repaint");
  for (const Row& r : rows) {
    std::printf(
        "%-16s %4d %9.1f %9.1f %9.1f %9.1f %9.1f %7.1f   %5.2f/%-5.2f %5.2f/%-5.2f %5.2f/%-5.2f\n",
        r.screen, r.zoom, r.click, r.changed, r.repaint, r.bitblt, r.memcpyUs, r.read,
        r.click / r.bitblt, r.click / r.memcpyUs, r.changed / r.bitblt, r.changed / r.memcpyUs,
        r.repaint / r.bitblt, r.repaint / r.memcpyUs);
  }
  std::fflush(stdout);
  ::DestroyWindow(window);
  Drain();
  return 0;
}
