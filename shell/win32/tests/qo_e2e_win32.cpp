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

// The window's client area as it is on the screen now, 0x00RRGGBB.
struct Shot {
  std::vector<std::uint32_t> rgb;
  std::uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= qo::BoardWidth || y >= 381) return 0xFFFFFFFFu;
    return rgb[static_cast<std::size_t>(y) * qo::BoardWidth + x];
  }
};

Shot Capture(HWND window) {
  constexpr int Width = qo::BoardWidth;
  constexpr int Height = 381;
  POINT origin{0, 0};
  ::ClientToScreen(window, &origin);
  HDC screen = ::GetDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = Width;
  info.bmiHeader.biHeight = -Height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC memory = ::CreateCompatibleDC(screen);
  HGDIOBJ previous = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, Width, Height, screen, origin.x, origin.y, SRCCOPY);
  ::GdiFlush();
  Shot shot;
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  shot.rgb.assign(pixels, pixels + static_cast<std::size_t>(Width) * Height);
  for (std::uint32_t& p : shot.rgb) p &= 0x00FFFFFFu;
  ::SelectObject(memory, previous);
  ::DeleteDC(memory);
  ::DeleteObject(bitmap);
  ::ReleaseDC(nullptr, screen);
  return shot;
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

void ClickClient(HWND window, int x, int y) {
  POINT p{x, y};
  ::ClientToScreen(window, &p);
  ClickScreen(p.x, p.y);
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qo-e2e-win32 QO.EXE\n");
    return 2;
  }
  const std::string program = WindowsPath(argv[1]);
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
  Check(client.right == 481 && client.bottom == 381,
        "client area " + std::to_string(client.right) + " x " + std::to_string(client.bottom));
  const LONG style = ::GetWindowLongA(window, GWL_STYLE);
  Check((style & WS_MINIMIZEBOX) != 0 && (style & WS_MAXIMIZEBOX) == 0 &&
            (style & WS_THICKFRAME) == 0,
        "a minimize box, no maximize box, no sizing border");
  // 2. The first board.
  Shot first = WaitFor(window, 5000, LooksLikeBoard);
  Check(LooksLikeBoard(first), "the board: black, grid dots, status strip in button face");
  Check(!MatchingSeeds(first, qo::LevelMedium).empty(), "the first board is a 45-tile deal");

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
    ::SetForegroundWindow(window);
    Key('T', true);
    for (const char c : std::string("ESTER")) Key(static_cast<WORD>(c));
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
