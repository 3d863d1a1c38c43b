// qo-e2e-win32 QO.EXE: plays the real game in its real window on Windows
// (here: under Wine, on an X display). Starts QO.EXE in a fresh working
// directory and drives it as a player would, with the system's mouse and
// keyboard input, reading the screen back:
//
//   1. the window of class "Vu2004": a client area of 481 x 381 below the
//      menu bar, no maximize box, no sizing border;
//   2. the first board: black with grid dots, the strip in button face, a
//      45-tile deal;
//   3. "Little (13)" chosen from the Game menu, opened with the mouse: a
//      13-tile board, recognised among the 1000 the clock can deal;
//   4. its tiles clicked in order, the strip's "Search" number moving on;
//      the completion panel and the name box on screen, the strip seeking 14;
//      a name typed and confirmed;
//   5. the champions view of the level, the new record marked; Qo.ini holds
//      the record; Escape ends the program with exit code 0.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "champions/champions_file.h"
#include "champions/history.h"
#include "champions/statistics.h"
#include "game/deal.h"
#include "game/layout.h"
#include "game/state.h"
#include "shell/app.h"
#include "tests/support/board_of_seed.h"
#include "tests/support/panels_on_screen.h"

namespace {

namespace fs = std::filesystem;

int failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!ok) ++failures;
}

// ---- The screen ---------------------------------------------------------------

// The window's client area as it is on the screen now, in game pixels
// (0x00RRGGBB): each the top-left pixel of its zoom x zoom block, with a
// count of the screen pixels that differ from their block's.
struct Shot {
  std::vector<std::uint32_t> rgb;
  long offBlock = 0;
  std::uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= qo::BoardWidth || y >= 381) return 0xFFFFFFFFu;
    return rgb[static_cast<std::size_t>(y) * qo::BoardWidth + x];
  }
};

// The screen's pixels of a rectangle, 0x00RRGGBB.
std::vector<std::uint32_t> ScreenPixels(int left, int top, int width, int height) {
  HDC screen = ::GetDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC memory = ::CreateCompatibleDC(screen);
  HGDIOBJ previous = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY);
  ::GdiFlush();
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  std::vector<std::uint32_t> out(pixels, pixels + static_cast<std::size_t>(width) * height);
  for (std::uint32_t& p : out) p &= 0x00FFFFFFu;
  ::SelectObject(memory, previous);
  ::DeleteDC(memory);
  ::DeleteObject(bitmap);
  ::ReleaseDC(nullptr, screen);
  return out;
}

// Where the game's client area is on the screen, and its zoom: the window's
// client area, or the picture of the full-screen frame.
struct Place {
  int zoom = 1;
  bool full = false;
  int frameLeft = 0;  // full screen: the frame's top-left on the screen
  int frameTop = 0;
};
Place where;
constexpr int BarRows = 19;

POINT PictureOrigin(HWND window) {
  POINT origin{0, 0};
  if (where.full) {
    origin = POINT{where.frameLeft, where.frameTop + BarRows * where.zoom};
  } else {
    ::ClientToScreen(window, &origin);
  }
  return origin;
}

Shot Capture(HWND window) {
  const int z = where.zoom;
  const POINT origin = PictureOrigin(window);
  const std::vector<std::uint32_t> screen =
      ScreenPixels(origin.x, origin.y, qo::BoardWidth * z, 381 * z);
  Shot shot;
  shot.rgb.resize(static_cast<std::size_t>(qo::BoardWidth) * 381);
  const std::size_t stride = static_cast<std::size_t>(qo::BoardWidth) * z;
  for (int y = 0; y < 381; ++y) {
    for (int x = 0; x < qo::BoardWidth; ++x) {
      const std::uint32_t p = screen[static_cast<std::size_t>(y) * z * stride + x * z];
      shot.rgb[static_cast<std::size_t>(y) * qo::BoardWidth + x] = p;
      for (int dy = 0; dy < z; ++dy) {
        for (int dx = 0; dx < z; ++dx) {
          shot.offBlock +=
              screen[(static_cast<std::size_t>(y) * z + dy) * stride + x * z + dx] != p ? 1 : 0;
        }
      }
    }
  }
  return shot;
}

bool SameBoard(const Shot& a, const Shot& b) {
  return std::equal(a.rgb.begin(), a.rgb.begin() + qo::BoardWidth * qo::BoardHeight, b.rgb.begin());
}

using qo::test::Share;

auto BoardPixels(const Shot& s) {
  return [&s](int x, int y) { return s.At(x, y); };
}

// The board black with its grid dots, and the status strip in the system's
// button face.
bool LooksLikeBoard(const Shot& s) {
  const qo::test::BoardLook b = qo::test::LookAtBoard(BoardPixels(s));
  const std::uint32_t face = qo::test::PixelOf(::GetSysColor(COLOR_BTNFACE));
  return b.black > 0.2 && b.dotsOnGrid > 200 && b.dotsOffGrid == 0 &&
         Share(s, 0, 362, qo::BoardWidth, 381, face) > 0.5;
}

template <typename Ready>
Shot WaitFor(HWND window, int ms, Ready ready) {
  const ULONGLONG end = ::GetTickCount64() + static_cast<ULONGLONG>(ms);
  for (;;) {
    Shot s = Capture(window);
    if (ready(s) || ::GetTickCount64() >= end) return s;
    ::Sleep(50);
  }
}

// ---- Boards the clock can deal ---------------------------------------------------

using qo::test::BoardOfSeed;

std::vector<int> MatchingSeeds(const Shot& s, qo::Level level) {
  return qo::test::MatchingSeeds(BoardPixels(s), level);
}

// ---- Input ---------------------------------------------------------------------

void ClickScreen(int x, int y) {
  ::SetCursorPos(x, y);
  ::Sleep(20);
  INPUT press[2] = {};
  press[0].type = INPUT_MOUSE;
  press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  press[1].type = INPUT_MOUSE;
  press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  ::SendInput(2, press, sizeof(INPUT));
  ::Sleep(30);
}

// A click on game pixel (x, y) of the client area (y < 0: the bar above).
void ClickClient(HWND window, int x, int y) {
  const POINT origin = PictureOrigin(window);
  ClickScreen(origin.x + x * where.zoom + where.zoom / 2,
              origin.y + y * where.zoom + where.zoom / 2);
}

void Key(WORD key, bool shift = false) {
  std::vector<INPUT> keys;
  const auto add = [&](WORD vk, DWORD flags) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(::MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = flags;
    keys.push_back(in);
  };
  if (shift) add(VK_SHIFT, 0);
  add(key, 0);
  add(key, KEYEVENTF_KEYUP);
  if (shift) add(VK_SHIFT, KEYEVENTF_KEYUP);
  ::SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
  ::Sleep(40);
}

// ---- The program -----------------------------------------------------------------

// A path as Wine and Windows take it: Unix paths through drive Z:.
std::string WindowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

HWND FindGameWindow(DWORD process, int ms) {
  const ULONGLONG end = ::GetTickCount64() + static_cast<ULONGLONG>(ms);
  while (::GetTickCount64() < end) {
    HWND window = ::FindWindowA(qo::WindowClassName, qo::WindowCaption);
    DWORD owner = 0;
    if (window != nullptr) ::GetWindowThreadProcessId(window, &owner);
    if (window != nullptr && owner == process && ::IsWindowVisible(window) != FALSE) {
      return window;
    }
    ::Sleep(50);
  }
  return nullptr;
}

// The window of `window` as a rectangle on the screen.
RECT WindowRect(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return r;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Describe(const RECT& r) {
  return std::to_string(r.right - r.left) + " x " + std::to_string(r.bottom - r.top) + " at (" +
         std::to_string(r.left) + ", " + std::to_string(r.top) + ")";
}

HWND VisiblePopup() {
  HWND popup = ::FindWindowA("#32768", nullptr);
  return popup != nullptr && ::IsWindowVisible(popup) != FALSE ? popup : nullptr;
}

template <typename Ready>
bool WaitUntil(int ms, Ready ready) {
  const ULONGLONG end = ::GetTickCount64() + static_cast<ULONGLONG>(ms);
  while (!ready()) {
    if (::GetTickCount64() >= end) return false;
    ::Sleep(50);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Options: --zoom Z (the window's zoom, 1 unless given), --full-screen
  // Z,X,Y (the zoom and top-left corner of the frame in full screen: F11 is
  // tried only with it, since the frame's place depends on the screen).
  int windowZoom = 1;
  Place full{1, true, 0, 0};
  bool tryFull = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--zoom" && i + 1 < argc) {
      windowZoom = std::atoi(argv[++i]);
    } else if (arg == "--full-screen" && i + 1 < argc &&
               std::sscanf(argv[++i], "%d,%d,%d", &full.zoom, &full.frameLeft, &full.frameTop) ==
                   3) {
      tryFull = true;
    } else if (path == nullptr) {
      path = argv[i];
    } else {
      path = nullptr;
      break;
    }
  }
  if (path == nullptr || windowZoom < 1 || full.zoom < 1) {
    std::fprintf(stderr, "usage: qo-e2e-win32 QO.EXE [--zoom Z] [--full-screen Z,X,Y]\n");
    return 2;
  }
  // The screen in its own pixels, as the game sees it.
  using AwarenessFn = BOOL(WINAPI*)(HANDLE);
  const auto aware = reinterpret_cast<AwarenessFn>(reinterpret_cast<void (*)()>(
      ::GetProcAddress(::GetModuleHandleA("user32.dll"), "SetProcessDpiAwarenessContext")));
  if (aware != nullptr) aware(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)));
  where.zoom = windowZoom;
  const std::string program = WindowsPath(path);
  char base[MAX_PATH];
  ::GetTempPathA(MAX_PATH, base);
  fs::path workDir;
  for (int i = 0; i < 1000 && workDir.empty(); ++i) {
    const fs::path candidate =
        fs::path(base) /
        ("qo-e2e-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(i));
    if (::CreateDirectoryA(candidate.string().c_str(), nullptr) != FALSE) workDir = candidate;
  }
  if (workDir.empty()) return 2;
  std::printf("program %s, working directory %s\n", program.c_str(), workDir.string().c_str());

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::string commandLine = "\"" + program + "\"";
  if (::CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       workDir.string().c_str(), &startup, &process) == FALSE) {
    std::printf("FAIL the program did not start (error %lu)\n", ::GetLastError());
    return 1;
  }
  const auto finish = [&](int code) {
    if (::WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
      ::TerminateProcess(process.hProcess, 99);
      ::WaitForSingleObject(process.hProcess, 5000);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    if (code == 0) fs::remove_all(workDir);
    return code;
  };

  // 1. The window.
  HWND window = FindGameWindow(process.dwProcessId, 20000);
  Check(window != nullptr, "a visible window of class \"Vu2004\" named \"Qo\"");
  if (window == nullptr) return finish(1);
  RECT client{};
  ::GetClientRect(window, &client);
  Check(client.right == 481 * windowZoom && client.bottom == 381 * windowZoom,
        "client area " + std::to_string(client.right) + " x " + std::to_string(client.bottom) +
            " at zoom " + std::to_string(windowZoom));
  // The system's bar above the client area (Wine keeps the menu's own
  // measures inside the game's process): its rows of the menu's colour.
  {
    POINT corner{client.right - 3, 0};
    ::ClientToScreen(window, &corner);
    const int rows = 60 * windowZoom;
    const std::vector<std::uint32_t> column = ScreenPixels(corner.x, corner.y - rows, 1, rows);
    const std::uint32_t menu = qo::test::PixelOf(::GetSysColor(COLOR_MENU));
    auto barRows = std::count(column.begin(), column.end(), menu);
    // On a busy machine the system may paint the bar after the window
    // shows: look again for a few seconds before judging it.
    for (int tries = 0; barRows < 17 * windowZoom && tries < 50; ++tries) {
      ::Sleep(100);
      const std::vector<std::uint32_t> again = ScreenPixels(corner.x, corner.y - rows, 1, rows);
      barRows = std::count(again.begin(), again.end(), menu);
    }
    Check(barRows >= 17 * windowZoom, "the system's menu bar above it, " + std::to_string(barRows) +
                                          " rows at zoom " + std::to_string(windowZoom));
  }
  // The program's manifest makes it aware of each monitor's DPI (v2): the
  // resource the system reads. (Wine 8 gives every window its monitor's DPI
  // and calls it aware whatever the manifest says: the window cannot tell.)
  {
    std::string manifest;
    HMODULE image = ::LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC found = image != nullptr
                      ? ::FindResourceA(image, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24))
                      : nullptr;
    HGLOBAL loaded = found != nullptr ? ::LoadResource(image, found) : nullptr;
    if (loaded != nullptr) {
      manifest.assign(static_cast<const char*>(::LockResource(loaded)),
                      ::SizeofResource(image, found));
    }
    if (image != nullptr) ::FreeLibrary(image);
    const std::size_t at = manifest.find("<dpiAwareness");
    Check(at != std::string::npos && manifest.find(">PerMonitorV2<", at) != std::string::npos,
          "the manifest asks for per-monitor DPI awareness, v2");
  }
  const LONG style = ::GetWindowLongA(window, GWL_STYLE);
  Check((style & WS_MINIMIZEBOX) != 0 && (style & WS_MAXIMIZEBOX) == 0 &&
            (style & WS_THICKFRAME) == 0,
        "a minimize box, no maximize box, no sizing border");
  // 2. The first board.
  Shot first = WaitFor(window, 5000, LooksLikeBoard);
  Check(LooksLikeBoard(first), "the board: black, grid dots, status strip in button face");
  const std::vector<int> mediumSeeds = MatchingSeeds(first, qo::LevelMedium);
  Check(!mediumSeeds.empty(), "the first board is a 45-tile deal");
  Check(first.offBlock == 0, "every game pixel a " + std::to_string(windowZoom) + " x " +
                                 std::to_string(windowZoom) + " block (" +
                                 std::to_string(first.offBlock) + " screen pixels off)");

  // F11 in play: the whole frame in the middle of the screen, the rest black.
  if (tryFull) {
    const RECT before = WindowRect(window);
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    ::SetForegroundWindow(window);
    const Shot windowed = Capture(window);
    Key(VK_F11);
    const bool covers = WaitUntil(8000, [&] {
      return SameRect(WindowRect(window), RECT{0, 0, screenWidth, screenHeight});
    });
    Check(covers, "F11: the window covers the screen, " + Describe(WindowRect(window)));
    ::Sleep(300);
    where = full;
    const int z = full.zoom;
    const std::vector<std::uint32_t> screen = ScreenPixels(0, 0, screenWidth, screenHeight);
    long stray = 0;
    for (int y = 0; y < screenHeight; ++y) {
      for (int x = 0; x < screenWidth; ++x) {
        const bool inFrame = x >= full.frameLeft && x < full.frameLeft + 481 * z &&
                             y >= full.frameTop && y < full.frameTop + 400 * z;
        if (!inFrame && screen[static_cast<std::size_t>(y) * screenWidth + x] != 0) ++stray;
      }
    }
    Check(stray == 0, "full screen: " + std::to_string(stray) +
                          " pixels not black outside the frame at zoom " + std::to_string(z) +
                          " at (" + std::to_string(full.frameLeft) + ", " +
                          std::to_string(full.frameTop) + ")");
    const Shot framed = Capture(window);
    Check(framed.offBlock == 0 && SameBoard(framed, windowed),
          "full screen: the same board, every game pixel a " + std::to_string(z) + " x " +
              std::to_string(z) + " block (" + std::to_string(framed.offBlock) + " off)");
    // The frame's bar: the menu's colour with the entries' text on it.
    const std::uint32_t menu = qo::test::PixelOf(::GetSysColor(COLOR_MENU));
    const std::uint32_t text = qo::test::PixelOf(::GetSysColor(COLOR_MENUTEXT));
    int menuPixels = 0;
    int textPixels = 0;
    for (int y = 0; y < BarRows * z; ++y) {
      for (int x = 0; x < 481 * z; ++x) {
        const std::uint32_t p =
            screen[static_cast<std::size_t>(full.frameTop + y) * screenWidth + full.frameLeft + x];
        menuPixels += p == menu ? 1 : 0;
        textPixels += p == text ? 1 : 0;
      }
    }
    Check(menuPixels > 481 * BarRows * z * z / 2 && textPixels > 20 * z * z,
          "full screen: a menu bar of " + std::to_string(BarRows) + " rows above the board (" +
              std::to_string(textPixels) + " text pixels)");
    // A press on the black beside the frame does nothing; one on tile 1
    // finds it.
    if (full.frameLeft > 0) {
      ClickScreen(full.frameLeft / 2, full.frameTop + 100 * z);
      ::Sleep(300);
      Check(SameBoard(Capture(window), framed),
            "full screen: a press beside the frame does nothing");
    }
    if (mediumSeeds.size() == 1) {
      std::vector<qo::Tile> tiles = BoardOfSeed(mediumSeeds[0], qo::LevelMedium);
      const auto one = std::find_if(tiles.begin(), tiles.end(),
                                    [](const qo::Tile& t) { return t.tileNumber == 1; });
      ClickClient(window, one->tileLeft + one->tileWidth / 2, one->tileTop + one->tileHeight / 2);
      const Shot found = WaitFor(window, 3000, [&](const Shot& s) {
        return s.At(one->tileLeft + 1, one->tileTop + 1) == 0;
      });
      Check(found.At(one->tileLeft + 1, one->tileTop + 1) == 0 &&
                qo::test::SearchFieldsDiffer(found, framed),
            "full screen: a click on tile 1 finds it, the strip seeks 2");
    }
    const Shot played = Capture(window);
    // The bar's "Game" opens the menu; F11 with it open closes it and gives
    // back the window as it was.
    ClickClient(window, 15, -BarRows / 2);
    const bool opened = WaitUntil(5000, [] { return VisiblePopup() != nullptr; });
    ::Sleep(200);
    Check(opened, "full screen: the bar's \"Game\" opens the menu");
    Key(VK_F11);
    // Under load Wine takes its time: long waits, each part told apart.
    const bool back = WaitUntil(8000, [&] { return SameRect(WindowRect(window), before); });
    const bool closed = WaitUntil(3000, [] { return VisiblePopup() == nullptr; });
    Check(back && closed, "F11 with the menu open: the menu " +
                              std::string(closed ? "closed" : "still open") + ", the window " +
                              (back ? "back at " : "not back at ") + Describe(before) + " (" +
                              Describe(WindowRect(window)) + ")");
    where = Place{windowZoom, false, 0, 0};
    ::GetClientRect(window, &client);
    Check(client.right == 481 * windowZoom && client.bottom == 381 * windowZoom,
          "back in the window: client area " + std::to_string(client.right) + " x " +
              std::to_string(client.bottom));
    const Shot again = WaitFor(window, 2000, [&](const Shot& s) { return SameBoard(s, played); });
    Check(SameBoard(again, played) && again.offBlock == 0, "back in the window: the same board");
  }

  // 3. "Little (13)" from the Game menu: a click on "Game" at the left of the
  // bar just above the client area, then the keyboard in the open menu:
  // New, Champions, Statistics, (the separator is skipped) Little (13),
  // Enter. (Wine
  // keeps a menu inside its process, so the menu's own item rectangles are
  // not for us to ask.)
  ::SetForegroundWindow(window);
  ClickClient(window, 20, -10);
  HWND popup = nullptr;
  for (int i = 0; i < 40 && popup == nullptr; ++i) {
    popup = ::FindWindowA("#32768", nullptr);
    if (popup != nullptr && ::IsWindowVisible(popup) == FALSE) popup = nullptr;
    if (popup == nullptr) ::Sleep(50);
  }
  Check(popup != nullptr, "the Game menu opened on a click");
  for (int i = 0; i < 4; ++i) Key(VK_DOWN);
  Key(VK_RETURN);
  std::vector<int> seeds;
  const Shot little = WaitFor(window, 5000, [&](const Shot& s) {
    if (!LooksLikeBoard(s)) return false;
    seeds = MatchingSeeds(s, qo::LevelLittle);
    return seeds.size() == 1;
  });
  Check(seeds.size() == 1, "a 13-tile board of exactly one of the 1000 seeds (" +
                               std::to_string(seeds.size()) + " match)");

  // 4. Every tile in order, then a name.
  const fs::path file = workDir / qo::ChampionsFileName;
  if (seeds.size() == 1) {
    std::vector<qo::Tile> tiles = BoardOfSeed(seeds[0], qo::LevelLittle);
    std::sort(tiles.begin(), tiles.end(),
              [](const qo::Tile& a, const qo::Tile& b) { return a.tileNumber < b.tileNumber; });
    // Tile 1: the strip then seeks 2, the "Search" field changes, still one
    // digit.
    const int searchOne = qo::test::SearchRightEdge(little);
    const auto seeksTwo = [&](const Shot& s) {
      const int edge = qo::test::SearchRightEdge(s);
      return qo::test::SearchFieldsDiffer(s, little) && edge > searchOne - 4 &&
             edge < searchOne + 4;
    };
    ClickClient(window, tiles[0].tileLeft + tiles[0].tileWidth / 2,
                tiles[0].tileTop + tiles[0].tileHeight / 2);
    const Shot pressed = WaitFor(window, 3000, seeksTwo);
    Check(searchOne > 10 && seeksTwo(pressed),
          "tile 1 found: the strip's \"Search\" number moved on, one digit");
    for (std::size_t i = 1; i < tiles.size(); ++i) {
      const qo::Tile& t = tiles[i];
      ClickClient(window, t.tileLeft + t.tileWidth / 2, t.tileTop + t.tileHeight / 2);
    }
    Shot done = WaitFor(window, 3000, [&](const Shot& s) {
      return qo::test::CompletionPanelShown(s) && qo::test::NameBoxShown(s) &&
             qo::test::SearchRightEdge(s) > searchOne + 2;
    });
    Check(qo::test::CompletionPanelShown(done),
          "every tile found: the completion panel, yellow outline and dark inside, at (80, 50) "
          "to (401, 160)");
    Check(qo::test::NameBoxShown(done),
          "the name box at (80, 170) to (401, 240) with \"Enter your name:\"");
    Check(qo::test::SearchRightEdge(done) > searchOne + 2,
          "the strip's \"Search\" number has two digits (14)");
    // Half of the name typed in full screen, the rest back in the window.
    ::SetForegroundWindow(window);
    if (tryFull) Key(VK_F11);
    Key('T', true);
    for (const char c : std::string("ES")) Key(static_cast<WORD>(c));
    if (tryFull) Key(VK_F11);
    for (const char c : std::string("TER")) Key(static_cast<WORD>(c));
    Key(VK_RETURN);
    for (int i = 0; i < 100 && !fs::exists(file); ++i) ::Sleep(50);

    // 5. The champions view, and the record in the file.
    const Shot champions = WaitFor(window, 3000, [](const Shot& s) {
      return qo::test::ChampionsViewShown(s, qo::LevelLittle) && qo::test::RowMarked(s, 0);
    });
    Check(qo::test::ChampionsViewShown(champions, qo::LevelLittle),
          "after the name, the champions view: tabs at (259, 28), (301, 28), (343, 28), 40 x 30, "
          "the label \"13\" white");
    Check(qo::test::RowMarked(champions, 0), "the new record marked in bright green, row 1");
    Check(fs::exists(file), "Qo.ini written");
    qo::ChampionTable table{};
    const bool read = qo::ReadChampionsFile(file.string().c_str(), qo::fileKeyTable, &table);
    const qo::ChampionEntry& best = table[qo::LevelLittle][0];
    std::string name;
    for (int i = 0; i < qo::NameLength && best.fields[static_cast<std::size_t>(i)] != 0; ++i) {
      name += static_cast<char>(best.fields[static_cast<std::size_t>(i)]);
    }
    Check(read && name == "Tester" && qo::EntryTime(best) < 120,
          "the record of the Little level: \"" + name + "\" in " +
              std::to_string(qo::EntryTime(best)) + " s");

    // 6. The game's line in the history, and the statistics view with its
    // one bar (a game this quick may show as one row): Game, then New,
    // Champions, Statistics and Enter.
    std::ifstream history(workDir / qo::HistoryFileName, std::ios::binary);
    std::string line;
    qo::HistoryGame entry;
    const bool readLine = static_cast<bool>(std::getline(history, line));
    Check(readLine && qo::ParseHistoryLine(line, &entry) && entry.tiles == 13 &&
              entry.board == seeds[0] && !entry.chosen && entry.splits.size() == 13,
          "the game's line in Qo-history.txt: " + line.substr(0, 40));
    ::SetForegroundWindow(window);
    ClickClient(window, 20, -10);
    ::Sleep(300);
    for (int i = 0; i < 3; ++i) Key(VK_DOWN);
    Key(VK_RETURN);
    namespace sv = qo::statistics_view;
    const auto barShown = [](const Shot& s) {
      return s.At(sv::PlotLeft + 1, sv::PlotBase - 1) == qo::test::PixelOf(sv::DealtColour) &&
             s.At(sv::PlotLeft + sv::BarSlot + 1, sv::PlotBase - 1) ==
                 qo::test::PixelOf(gfx::Rgb(1, 1, 1));
    };
    const Shot statistics = WaitFor(window, 3000, barShown);
    Check(qo::test::ChampionsViewShown(statistics, qo::LevelLittle) && barShown(statistics),
          "Statistics: the champions view's frame and tabs, one bar for the one game");
  }

  // Escape quits with exit code 0.
  ::SetForegroundWindow(window);
  Key(VK_ESCAPE);
  DWORD code = 259;
  const bool ended = ::WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0;
  if (ended) ::GetExitCodeProcess(process.hProcess, &code);
  Check(ended && code == 0, "Escape ends the program with exit code 0");

  // 7. A board chosen by its name, and a name that does not parse.
  {
    std::string named = "\"" + program + "\" --board 69-417";
    PROCESS_INFORMATION chosen{};
    STARTUPINFOA chosenStartup{};
    chosenStartup.cb = sizeof chosenStartup;
    if (::CreateProcessA(program.c_str(), named.data(), nullptr, nullptr, FALSE, 0, nullptr,
                         workDir.string().c_str(), &chosenStartup, &chosen) != FALSE) {
      const std::vector<qo::Tile> tiles = BoardOfSeed(417, qo::LevelGreatest);
      HWND shown = FindGameWindow(chosen.dwProcessId, 20000);
      const auto isChosen = [&](const Shot& s) {
        return LooksLikeBoard(s) && qo::test::BoardMatches(BoardPixels(s), tiles);
      };
      const Shot board = shown != nullptr ? WaitFor(shown, 5000, isChosen) : Shot{};
      Check(shown != nullptr && isChosen(board),
            "--board 69-417 shows the greatest level's board of seed 417");
      if (shown != nullptr) {
        ::SetForegroundWindow(shown);
        Key(VK_ESCAPE);
      }
      if (::WaitForSingleObject(chosen.hProcess, 10000) != WAIT_OBJECT_0) {
        ::TerminateProcess(chosen.hProcess, 99);
      }
      ::CloseHandle(chosen.hThread);
      ::CloseHandle(chosen.hProcess);
    } else {
      Check(false, "qo.exe --board 69-417 started");
    }
    std::string bad = "\"" + program + "\" --board 45-1000";
    PROCESS_INFORMATION refused{};
    STARTUPINFOA refusedStartup{};
    refusedStartup.cb = sizeof refusedStartup;
    DWORD refusedCode = 259;
    if (::CreateProcessA(program.c_str(), bad.data(), nullptr, nullptr, FALSE, 0, nullptr,
                         workDir.string().c_str(), &refusedStartup, &refused) != FALSE) {
      if (::WaitForSingleObject(refused.hProcess, 10000) != WAIT_OBJECT_0) {
        ::TerminateProcess(refused.hProcess, 99);
      }
      ::GetExitCodeProcess(refused.hProcess, &refusedCode);
      ::CloseHandle(refused.hThread);
      ::CloseHandle(refused.hProcess);
    }
    Check(refusedCode == 2,
          "--board 45-1000 ends with exit code 2 (" + std::to_string(refusedCode) + ")");
  }

  std::printf("%s\n", failures == 0 ? "all checks passed" : "some checks failed");
  return finish(failures == 0 ? 0 : 1);
}
