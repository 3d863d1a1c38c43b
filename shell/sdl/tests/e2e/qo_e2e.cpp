// qo-e2e [--wayland] QO [ZOOM]: plays the real game in a real window.
// Starts a private X server (Xvfb), runs QO (with --zoom ZOOM when given) in
// a fresh working directory, and drives it with xdotool the way a player
// would, reading the screen back with xwd. With --wayland a compositor
// (weston, nested in the X server, output scale ZOOM) stands between: QO
// runs on it with WAYLAND_DISPLAY alone and no option, its zoom taken from
// the output's scale, and is found on the screen by its menu bar.
//
//   1. the window: 481 wide, a 19-row menu bar over a 481 x 381 client area,
//      each pixel a ZOOM x ZOOM block;
//   2. the first board: black with grid dots, the status strip in button face;
//      on Wayland, where frames go through wl_shm, no GL library (EGL, Mesa,
//      LLVM, Vulkan) is mapped in the game's process;
//   3. the Game menu opens on a click, the clock runs on under it, one
//      Escape closes the pop-up and a second leaves the menu, the board
//      intact;
//   4. "Little (13)" chosen with the mouse deals a 13-tile board;
//   5. the board is recognised among the 1000 boards the clock can deal, and
//      its tiles are clicked in order, the first with the menu open (the
//      press closes the menu and finds the tile, the strip's "Search" number
//      moves on); the completion panel and the name box are on screen, the
//      strip seeking 14; a name is typed, with an Alt+A that types nothing,
//      and confirmed;
//   6. the champions view of the level, the new record marked, is on screen
//      and Qo.ini holds the record;
//   7. the pointer shows the cursor "FISH" over the client area and another
//      (the system arrow) over the menu bar;
//   8. Escape ends the program with exit code 0.
//   9. zoomed, a second start without --zoom follows the desktop's Xft.dpi
//      (set one zoom higher, which the option had overridden); on Wayland at
//      scale 2, QO_ZOOM=1 overrides the output's scale;
//  10. on Wayland, on five starts, one title bar lies across the window with
//      its title and close button, on the first screen that shows the window
//      and a second later; its close button ends the program with 0;
//  11. killing the display server (Xvfb, or weston) ends the program within
//      a second, with one line on standard error and a non-zero code, and
//      without spinning.
//  12. on X11 at zoom 1, SIGTERM, SIGINT and SIGHUP end the program as
//      Escape does, with exit code 0, Qo.ini whole and no temporary file
//      left: during play, and in the middle of a save (the signal sent once
//      the save has asked for the folder's lock, which the test holds).
//
// On failure (or with QO_E2E_KEEP set) the screenshots taken stay in the
// working directory, as PNG files, and its path is printed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "champions/champions_file.h"
#include "game/deal.h"
#include "game/layout.h"
#include "game/state.h"
#include "resources/codecs.h"
#include "resources/resources.h"
#include "shell/headless/headless.h"
#include "tests/support/board_of_seed.h"
#include "tests/support/headless_game.h"
#include "tests/support/panels_on_screen.h"
#include "tests/support/private_display.h"
#include "tests/support/xwd.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int BarHeight = 19;
constexpr int ClientWidth = 481;
constexpr int ClientHeight = 381;
constexpr std::uint32_t Face = 0xD4D0C8;
constexpr std::uint32_t Desktop = 0x204060;  // weston's background, as set below

int failures = 0;
fs::path workDir;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  if (!ok) ++failures;
}

// ---- Processes -------------------------------------------------------------

using qo::test::Child;
using qo::test::ReadAll;
using qo::test::Sleep;
using qo::test::Spawn;
using qo::test::Wait;

// The GL libraries mapped in process `pid` (EGL, GL, Mesa's drivers and
// LLVM, Vulkan), one name each, space-separated; empty when none. Not
// libgbm and libwayland-egl: SDL's library links them (mapped on X11 too),
// and they load no driver by themselves.
std::string GlLibrariesMapped(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::vector<std::string> found;
  for (std::string line; std::getline(maps, line);) {
    const std::size_t slash = line.rfind('/');
    if (slash == std::string::npos) continue;
    const std::string name = line.substr(slash + 1);
    const bool gl = name.rfind("libEGL", 0) == 0 || name.rfind("libGL", 0) == 0 ||
                    name.rfind("libglapi", 0) == 0 || name.rfind("libLLVM", 0) == 0 ||
                    name.rfind("libvulkan", 0) == 0 || name.find("_dri.so") != std::string::npos;
    if (gl && std::find(found.begin(), found.end(), name) == found.end()) found.push_back(name);
  }
  std::string out;
  for (const std::string& name : found) out += (out.empty() ? "" : " ") + name;
  return out;
}

// As Wait, also giving the CPU time the child used, in milliseconds.
std::optional<int> WaitUsage(pid_t pid, int ms, double* cpuMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) {
      *cpuMs = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (done < 0 || Clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::string display;

// Runs an X client to its end (at most `ms`) and returns its output.
std::string Run(const std::vector<std::string>& args, int ms = 10000) {
  return qo::test::RunClient(display, args, ms);
}

// ---- The screen --------------------------------------------------------------

using qo::test::Shot;

int windowX = 0;
int windowY = 0;
int zoom = 1;
int shots = 0;
int mixedBlocks = 0;  // zoomed blocks of more than one colour, over all screenshots

// The window's area (bar and client) as it is on the screen now, also
// saved as NN-label.png in the working directory.
std::optional<Shot> RootShot() { return qo::test::RootShot(display); }

Shot Screenshot(const std::string& label) {
  const std::optional<Shot> root = RootShot();
  Shot shot;
  shot.width = ClientWidth;
  shot.height = BarHeight + ClientHeight;
  shot.rgb.assign(static_cast<size_t>(shot.width * shot.height), 0xFFFFFFFFu);
  if (!root) return shot;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const std::uint32_t p = root->At(windowX + x * zoom, windowY + y * zoom);
      for (int dy = 0; dy < zoom; ++dy) {
        for (int dx = 0; dx < zoom; ++dx) {
          mixedBlocks += root->At(windowX + x * zoom + dx, windowY + y * zoom + dy) != p;
        }
      }
      shot.rgb[static_cast<size_t>(y * shot.width + x)] = p;
    }
  }
  qo::test::SavePng(shot, workDir / qo::test::ShotName(++shots, label));
  return shot;
}

// A whole screen, saved as NN-label.png in the working directory.
void SaveShot(const Shot& root, const std::string& label) {
  qo::test::SavePng(root, workDir / qo::test::ShotName(++shots, label));
}

void SaveScreen(const std::string& label) {
  if (const std::optional<Shot> root = RootShot()) SaveShot(*root, label);
}

using qo::test::Share;

// The board part of a screenshot, in board coordinates.
auto BoardPixels(const Shot& s) {
  return [&s](int x, int y) { return s.At(x, BarHeight + y); };
}
qo::test::BoardLook LookAtBoard(const Shot& s) { return qo::test::LookAtBoard(BoardPixels(s)); }

// A screenshot in client coordinates, for the panel and strip checks.
struct Client {
  const Shot& s;
  std::uint32_t At(int x, int y) const { return s.At(x, BarHeight + y); }
};

bool LooksLikeBoard(const Shot& s) {
  const qo::test::BoardLook b = LookAtBoard(s);
  return b.black > 0.2 && b.dotsOnGrid > 200 && b.dotsOffGrid == 0 &&
         Share(s, 0, BarHeight + 362, ClientWidth, BarHeight + ClientHeight, Face) > 0.5;
}

// Waits until `ready` holds for a screenshot, at most `ms`.
template <typename Ready>
Shot WaitFor(const std::string& label, int ms, Ready ready) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    Shot s = Screenshot(label);
    if (ready(s) || Clock::now() >= end) return s;
    Sleep(50);
  }
}

// ---- Input ---------------------------------------------------------------------

bool wayland = false;  // a compositor between the game and the X server
int screenWidth = 0;
int screenHeight = 0;

void MovePointer(int x, int y, bool click) { qo::test::MovePointer(display, wayland, x, y, click); }

void ParkPointer() { qo::test::ParkPointer(display, wayland, screenWidth, screenHeight); }

// Window coordinates at zoom 1: the middle of that pixel's block.
void ClickAt(int x, int y) {
  MovePointer(windowX + x * zoom + zoom / 2, windowY + y * zoom + zoom / 2, true);
  ParkPointer();
}

std::string windowId;
// Keys to the window: on X11 focused by xdotool; the compositor gives them
// to its active window, the game's.
void Keys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"xdotool", "key", "--delay", "30"};
  if (!wayland) args.insert(args.begin() + 1, {"windowfocus", "--sync", windowId});
  args.insert(args.end(), keys.begin(), keys.end());
  Run(args);
}

void Type(const std::string& text) {
  std::vector<std::string> args = {"xdotool", "type", "--delay", "30", text};
  if (!wayland) args.insert(args.begin() + 1, {"windowfocus", "--sync", windowId});
  Run(args);
}

// ---- The pointer's cursor ------------------------------------------------------

const res::Image* FishImage() {
  const res::Resource* fish = res::FindCursor("FISH");
  return fish != nullptr ? res::BestImage(*fish, 32) : nullptr;
}

// Whether the cursor on the screen now is the cursor resource "FISH", pixel
// for pixel (XFixes reads the server's cursor image).
bool ShowsFish() {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  bool same = false;
  if (XFixesCursorImage* image = XFixesGetCursorImage(x)) {
    const res::Image* art = FishImage();
    same = art != nullptr && image->width == art->width && image->height == art->height &&
           image->xhot == art->hotX && image->yhot == art->hotY;
    for (int i = 0; same && i < art->width * art->height; ++i) {
      const std::uint32_t want = art->argb[i];
      const auto got = static_cast<std::uint32_t>(image->pixels[i]);
      same = (want >> 24) == 0 ? (got >> 24) == 0 : got == (0xFF000000u | (want & 0xFFFFFF));
    }
    XFree(image);
  }
  XCloseDisplay(x);
  return same;
}

// What the compositor draws at screen position (x, y), from what changed
// on the screen from `before` (the pointer elsewhere) to `after`: "FISH"
// when the change lies within its shape, each of its pixels a zoom x zoom
// block (an image of scale 1 on the scaled output, filtered: a block of
// slack around it), and covers most of its white outline (its black may lie
// on the black board).
enum class Drawn { Nothing, Fish, Other };
Drawn DrawnAt(const Shot& before, const Shot& after, int x, int y) {
  const res::Image* art = FishImage();
  if (art == nullptr) return Drawn::Other;
  const auto opaque = [&](int sx, int sy) {
    const int i = (sx - x) / zoom + art->hotX;
    const int j = (sy - y) / zoom + art->hotY;
    if (sx < x || sy < y || i >= art->width || j >= art->height) return false;
    return (art->argb[j * art->width + i] >> 24) != 0;
  };
  const int reach = art->width * zoom + 8;
  int changes = 0;
  for (int sy = y - 8; sy < y + reach; ++sy) {
    for (int sx = x - 8; sx < x + reach; ++sx) changes += before.At(sx, sy) != after.At(sx, sy);
  }
  if (changes == 0) return Drawn::Nothing;
  for (int sy = y - 8; sy < y + reach; ++sy) {
    for (int sx = x - 8; sx < x + reach; ++sx) {
      if (before.At(sx, sy) == after.At(sx, sy)) continue;
      bool near = false;
      for (int dy = -zoom; dy <= zoom && !near; ++dy) {
        for (int dx = -zoom; dx <= zoom && !near; ++dx) near = opaque(sx + dx, sy + dy);
      }
      if (!near) return Drawn::Other;
    }
  }
  int white = 0;
  int seen = 0;
  for (int j = 0; j < art->height; ++j) {
    for (int i = 0; i < art->width; ++i) {
      if (art->argb[j * art->width + i] != 0xFFFFFFFFu) continue;
      ++white;
      bool changed = false;
      for (int k = 0; k < zoom * zoom && !changed; ++k) {
        const int sx = x + (i - art->hotX) * zoom + k % zoom;
        const int sy = y + (j - art->hotY) * zoom + k / zoom;
        changed = before.At(sx, sy) != after.At(sx, sy);
      }
      seen += changed;
    }
  }
  return white > 0 && seen * 4 >= white * 3 ? Drawn::Fish : Drawn::Other;
}

std::optional<Shot> RootShot();

// Moves the pointer to window position (x, y) at zoom 1 and waits up to a
// second for the cursor to be (or not be) "FISH".
bool PointerShowsFishAt(int x, int y, bool fish) {
  const int sx = windowX + x * zoom + zoom / 2;
  const int sy = windowY + y * zoom + zoom / 2;
  ParkPointer();
  const std::optional<Shot> before = wayland ? RootShot() : std::nullopt;
  MovePointer(sx, sy, false);
  for (int i = 0; i < 50; ++i) {
    if (wayland) {
      const std::optional<Shot> after = RootShot();
      if (before && after &&
          DrawnAt(*before, *after, sx, sy) == (fish ? Drawn::Fish : Drawn::Other)) {
        return true;
      }
    } else if (ShowsFish() == fish) {
      return true;
    }
    Sleep(20);
  }
  return false;
}

// ---- The same steps on the headless window ---------------------------------
// The game run in this process on the headless window with the seed of the
// real window's deal and the same clicks: once a step has settled, the real
// window's board shows the headless board canvas pixel for pixel (a drawing
// the present path or its damage tracking lost stays wrong there), but in
// the areas the clock decides.
struct Area {
  int left, top, right, bottom;
};

std::string DifferenceFromHeadless(const Shot& s, std::initializer_list<Area> clock = {}) {
  int differ = 0;
  std::string first;
  for (int y = 0; y < qo::BoardHeight; ++y) {
    for (int x = 0; x < qo::BoardWidth; ++x) {
      bool skipped = false;
      for (const Area& a : clock) {
        skipped = skipped || (x >= a.left && x < a.right && y >= a.top && y < a.bottom);
      }
      const std::uint32_t want = qo::test::PixelOf(gfx::GetPixel(qo::game.boardDc, x, y));
      if (skipped || s.At(x, BarHeight + y) == want) continue;
      if (differ++ == 0) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d, %d) is %06X, not %06X", x, y, s.At(x, BarHeight + y),
                      want);
        first = text;
      }
    }
  }
  return differ == 0 ? "" : std::to_string(differ) + " pixels differ, first " + first;
}

// A shot once the step has settled: after more than a caret tick.
Shot Settled(const std::string& label) {
  Sleep(500);
  return Screenshot(label);
}

void CheckLikeHeadless(const Shot& s, const std::string& step,
                       std::initializer_list<Area> clock = {}) {
  const std::string difference = DifferenceFromHeadless(s, clock);
  Check(difference.empty(), step + ": the window's board is the headless frame's" +
                                (difference.empty() ? "" : " (" + difference + ")"));
}

void HeadlessClick(const qo::Tile& t) {
  win::headless::Click(t.tileLeft + t.tileWidth / 2, t.tileTop + t.tileHeight / 2);
  win::headless::PumpMessages();
}

// ---- Boards the clock can deal ----------------------------------------------------

using qo::test::BoardOfSeed;

bool Matches(const Shot& s, const std::vector<qo::Tile>& tiles) {
  return qo::test::BoardMatches(BoardPixels(s), tiles);
}
std::vector<int> MatchingSeeds(const Shot& s, qo::Level level) {
  return qo::test::MatchingSeeds(BoardPixels(s), level);
}

// The rows of the pop-up's separators: a row of shadow grey across it over a
// white one (the bevel's grey bottom row lies over the dark outer line).
std::vector<int> SeparatorRows(const Shot& s, int left, int right) {
  std::vector<int> rows;
  for (int y = BarHeight; y < BarHeight + ClientHeight; ++y) {
    int grey = 0;
    for (int x = left + 3; x < right - 3; ++x) grey += s.At(x, y) == 0x808080;
    if (grey == right - left - 6 && s.At((left + right) / 2, y + 1) == 0xFFFFFF) rows.push_back(y);
  }
  return rows;
}

// Where the window (its menu bar's top-left) is in the screenshot `root`:
// the first row with a run of exactly ClientWidth x zoom pixels in button
// face, the top row of the menu bar, with two more such rows below.
std::optional<std::pair<int, int>> FindOnScreen(const Shot& root) {
  return qo::test::FindMenuBar(root, ClientWidth * zoom, Face);
}

struct Servers {
  Child xvfb;
  Child weston;
  fs::path runtimeDir;  // weston's XDG_RUNTIME_DIR
};
Servers servers;
const std::string socketName = "qo-e2e";

// The environment the game runs in: the X display, or the Wayland display
// alone (no DISPLAY, so nothing can fall back to X11).
std::vector<std::string> GameEnvironment(const std::string& asanOptions) {
  std::vector<std::string> env = {asanOptions, "GDK_SCALE=", "SDL_VIDEODRIVER=", "QO_ZOOM="};
  if (wayland) {
    env.insert(env.end(), {"DISPLAY=", "WAYLAND_DISPLAY=" + socketName,
                           "XDG_RUNTIME_DIR=" + servers.runtimeDir.string()});
  } else {
    env.insert(env.end(), {"DISPLAY=" + display, "WAYLAND_DISPLAY="});
  }
  return env;
}

// Finds the game's window and sets windowX, windowY: on X11 by its name,
// on Wayland on the screen (up to 10 s). Its size in screen pixels, or
// nothing when no window is found.
std::optional<Shot> firstSeen;  // Wayland: the screen the window was first found on

// The game's first window may take many seconds on a busy machine (the
// sanitizer build beside other builds): up to 30 s.
constexpr int WindowWaitMs = 30000;

std::optional<std::pair<int, int>> FindGameWindow() {
  if (wayland) {
    ParkPointer();
    const auto end = Clock::now() + std::chrono::milliseconds(WindowWaitMs);
    while (Clock::now() < end) {
      if (const std::optional<Shot> root = RootShot()) {
        if (const auto at = FindOnScreen(*root)) {
          firstSeen = root;
          windowX = at->first;
          windowY = at->second;
          // The height: rows down the left column, menu bar and client, to
          // the status strip's last row of button face.
          int bottom = windowY + (BarHeight + ClientHeight) * zoom - 1;
          while (root->At(windowX + 2, bottom + 1) == Face) ++bottom;
          return std::make_pair(ClientWidth * zoom, bottom + 1 - windowY);
        }
      }
      Sleep(50);
    }
    return std::nullopt;
  }
  std::istringstream ids(
      Run({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Qo$"}, WindowWaitMs));
  windowId.clear();
  ids >> windowId;
  if (windowId.empty()) return std::nullopt;
  std::istringstream geometry(Run({"xdotool", "getwindowgeometry", "--shell", windowId}));
  int width = 0, height = 0;
  for (std::string line; std::getline(geometry, line);) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") windowX = value;
    if (key == "Y") windowY = value;
    if (key == "WIDTH") width = value;
    if (key == "HEIGHT") height = value;
  }
  return std::make_pair(width, height);
}

void StopServers() {
  qo::test::Stop(servers.weston);
  qo::test::Stop(servers.xvfb);
  if (!servers.runtimeDir.empty()) fs::remove_all(servers.runtimeDir);
}

// Starts weston on the X display, its output at `scale`; false when it does
// not come up.
bool StartWeston(int scale) {
  char runtime[] = "/tmp/qo-e2e-run-XXXXXX";  // mkdtemp: mode 0700
  if (mkdtemp(runtime) == nullptr) return false;
  servers.runtimeDir = runtime;
  // The output's window on the X server, at its top-left corner.
  return qo::test::StartWeston(display, servers.runtimeDir, socketName, screenWidth / scale,
                               screenHeight / scale, scale, &servers.weston);
}

// Starts the game, waits for its window, kills the display server, and
// checks that the game ends within a second, with one line on standard error
// and a non-zero code, having spent little CPU.
void LoseTheDisplay(const std::string& qo, const std::string& asanOptions) {
  Child game = Spawn({qo}, GameEnvironment(asanOptions), true, -1, workDir, true);
  const bool found = FindGameWindow().has_value();
  Check(found, "the game's window, once more");
  Sleep(500);
  Child& server = wayland ? servers.weston : servers.xvfb;
  kill(server.pid, SIGKILL);
  const auto killed = Clock::now();
  Wait(server.pid, 2000);
  server.pid = -1;
  double cpuMs = 0;
  const std::optional<int> code = WaitUsage(game.pid, 1000, &cpuMs);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - killed).count();
  const std::string err = ReadAll(game.out, 500);
  close(game.out);
  const std::string server_name = wayland ? "weston" : "Xvfb";
  Check(code.has_value() && *code != 0,
        "killing " + server_name + " ended the game within a second, with code " +
            (code ? std::to_string(*code) : std::string("none")) + ", " +
            std::to_string(static_cast<int>(ms)) + " ms after the kill");
  // The whole line; on Wayland the reason the connection gives, in brackets.
  const std::string expected =
      wayland ? "qo: the connection to the Wayland display " + socketName + " was lost ("
              : "qo: the connection to the X display " + display + " was lost\n";
  const bool oneLine = wayland ? err.rfind(expected, 0) == 0 && err.size() > expected.size() + 2 &&
                                     err.find('\n') == err.size() - 1 &&
                                     err.compare(err.size() - 2, 2, ")\n") == 0
                               : err == expected;
  Check(oneLine, "one line on standard error: " + err.substr(0, err.find('\n')));
  Check(code.has_value() && cpuMs < 500,
        "no spinning: " + std::to_string(static_cast<int>(cpuMs)) + " ms of CPU in all");
  if (!code) {
    kill(game.pid, SIGKILL);
    Wait(game.pid, 1000);
  }
}

// Plays a Little game to its name box: the level from the menu (its items
// placed by the pop-up's separators), every tile in order.
bool PlayLittleToTheNameBox(const std::vector<int>& separators, const std::string& label) {
  if (separators.size() != 2) return false;
  const int lineHeight = (separators[1] - separators[0] - 9) / 3;
  ClickAt(20, 9);
  WaitFor(label + "-menu", 2000, [](const Shot& s) {
    return Share(s, 4, BarHeight + 4, 100, BarHeight + 60, Face) > 0.6;
  });
  ClickAt(40, separators[0] + 6 + lineHeight / 2);
  std::vector<int> seeds;
  WaitFor(label + "-little", 3000, [&](const Shot& s) {
    if (!LooksLikeBoard(s)) return false;
    seeds = MatchingSeeds(s, qo::LevelLittle);
    return seeds.size() == 1;
  });
  if (seeds.size() != 1) return false;
  std::vector<qo::Tile> tiles = BoardOfSeed(seeds[0], qo::LevelLittle);
  std::sort(tiles.begin(), tiles.end(),
            [](const qo::Tile& a, const qo::Tile& b) { return a.tileNumber < b.tileNumber; });
  for (const qo::Tile& t : tiles) {
    ClickAt(t.tileLeft + t.tileWidth / 2, BarHeight + t.tileTop + t.tileHeight / 2);
  }
  const Shot done = WaitFor(label + "-name-box", 3000,
                            [](const Shot& s) { return qo::test::NameBoxShown(Client{s}); });
  return qo::test::NameBoxShown(Client{done});
}

// The names of the Little level's records in the working directory's Qo.ini.
std::vector<std::string> LittleNames() {
  fs::current_path(workDir);
  qo::LoadChampions();
  fs::current_path("/");
  std::vector<std::string> names;
  for (const qo::ChampionEntry& entry : qo::game.championTable[qo::LevelLittle]) {
    std::string name;
    for (int i = 0; i < qo::NameLength && entry.fields[static_cast<size_t>(i)] != 0; ++i) {
      name += static_cast<char>(entry.fields[static_cast<size_t>(i)]);
    }
    names.push_back(name);
  }
  return names;
}

// The working directory's entries but the screenshots and the twin's folder.
std::vector<std::string> GameFiles() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(workDir)) {
    const std::string name = entry.path().filename().string();
    if (name != "twin" && entry.path().extension() != ".png") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A session's end (SIGHUP, SIGTERM) and a terminal's Ctrl+C (SIGINT) end the
// game as Escape does, during play and in the middle of a save.
void EndBySignals(const std::string& qo, const std::string& asanOptions,
                  const std::vector<int>& separators) {
  struct Case {
    int signal;
    const char* name;
    const char* player;  // the record typed before the save, or none
  };
  const Case cases[] = {
      {SIGTERM, "SIGTERM", nullptr}, {SIGINT, "SIGINT", nullptr}, {SIGHUP, "SIGHUP", nullptr},
      {SIGTERM, "SIGTERM", "Term"},  {SIGINT, "SIGINT", "Int"},   {SIGHUP, "SIGHUP", "Hup"},
  };
  for (const Case& c : cases) {
    const std::string when = c.player != nullptr ? " in the middle of a save" : " during play";
    const std::string before = FileText(workDir / "Qo.ini");
    Child game = Spawn({qo}, GameEnvironment(asanOptions), false, -1, workDir);
    const bool found = FindGameWindow().has_value() &&
                       LooksLikeBoard(WaitFor("signal-board", 5000, LooksLikeBoard));
    Check(found, std::string("the game's window, for ") + c.name + when);
    bool saving = c.player == nullptr;
    int lock = -1;
    if (found && c.player != nullptr &&
        PlayLittleToTheNameBox(separators, std::string("signal-") + c.player)) {
      Type(c.player);
      // The folder's lock held here, and its opening watched: the save has
      // begun when the game opens the folder to take the lock.
      lock = open(workDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      flock(lock, LOCK_EX);
      const int watch = inotify_init1(IN_CLOEXEC);
      inotify_add_watch(watch, workDir.c_str(), IN_OPEN);
      Keys({"Return"});
      for (const auto end = Clock::now() + std::chrono::seconds(3);
           !saving && Clock::now() < end;) {
        pollfd p{watch, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        alignas(inotify_event) char events[4096];
        const ssize_t n = read(watch, events, sizeof events);
        for (ssize_t k = 0; k < n;) {
          const auto* e = reinterpret_cast<const inotify_event*>(events + k);
          if (e->len == 0) saving = true;  // the folder itself
          k += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
      }
      close(watch);
    }
    if (c.player != nullptr) Check(saving, std::string("the save began, for ") + c.name);
    if (found) kill(game.pid, c.signal);
    const auto sent = Clock::now();
    if (lock >= 0) {
      Sleep(20);
      close(lock);
    }
    const std::optional<int> code = Wait(game.pid, 5000);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
    Check(code.has_value() && *code == 0,
          std::string(c.name) + when + " ends the program with exit code 0 (" +
              (code ? std::to_string(*code) : std::string("running")) + ", after " +
              std::to_string(static_cast<int>(ms)) + " ms)");
    if (!code) {
      kill(game.pid, SIGKILL);
      Wait(game.pid, 1000);
    }
    // No temporary file is left: only the table and the history of games
    // that the earlier steps ended.
    std::vector<std::string> files = GameFiles();
    std::erase(files, std::string("Qo-history.txt"));
    std::string listed;
    for (const std::string& f : files) listed += " " + f;
    Check(files == std::vector<std::string>{"Qo.ini"},
          std::string("after ") + c.name + when + " only Qo.ini is left:" + listed);
    if (c.player == nullptr) {
      Check(FileText(workDir / "Qo.ini") == before,
            std::string("after ") + c.name + when + " Qo.ini is as it was");
    } else {
      const std::vector<std::string> names = LittleNames();
      Check(std::count(names.begin(), names.end(), c.player) == 1 &&
                std::count(names.begin(), names.end(), "Tester") == 1,
            std::string("after ") + c.name + when + " Qo.ini holds the record of \"" + c.player +
                "\" and the earlier one");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args.front() == "--wayland") {
    wayland = true;
    args.erase(args.begin());
  }
  if (args.size() != 1 && args.size() != 2) {
    std::fprintf(stderr, "usage: qo-e2e [--wayland] PATH-TO-QO [ZOOM]\n");
    return 2;
  }
  if (args.size() == 2) zoom = std::atoi(args[1].c_str());
  if (zoom < 1 || zoom > 8) return 2;
  const std::string qo = fs::absolute(args[0]).string();
  char pattern[] = "/tmp/qo-e2e-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 2;
  workDir = pattern;

  // A private X server on a display of its own choosing: a screen the zoomed window fits on, and
  // one zoom more (the desktop's); for the compositor, one its randomly placed window fits on with
  // room.
  screenWidth = zoom == 1 ? 1024 : ClientWidth * (zoom + 1) + 64;
  screenHeight = zoom == 1 ? 768 : (BarHeight + ClientHeight) * (zoom + 1) + 64;
  if (wayland) {
    screenWidth = 760 * zoom;
    screenHeight = 600 * zoom;
  }
  display = qo::test::StartXvfb(std::to_string(screenWidth) + "x" + std::to_string(screenHeight),
                                &servers.xvfb);
  if (display.empty()) {
    std::fprintf(stderr, "qo-e2e: Xvfb did not start\n");
    return 1;
  }
  std::printf("display %s, working directory %s\n", display.c_str(), workDir.c_str());
  if (wayland && !StartWeston(zoom)) {
    std::ifstream log(servers.runtimeDir / "weston.log");
    std::fprintf(stderr, "qo-e2e: weston did not start: %s\n",
                 std::string(std::istreambuf_iterator<char>(log), {}).c_str());
    StopServers();
    return 1;
  }

  // When zoomed on X11: the desktop asks for one zoom more (Xft.dpi), which
  // the option overrides. The connection that set it stays open, or the
  // server resets when its last client leaves and forgets the resources.
  Display* desktop = nullptr;
  if (zoom > 1 && !wayland) {
    desktop = XOpenDisplay(display.c_str());
    const std::string resources = "Xft.dpi:\t" + std::to_string(96 * (zoom + 1)) + "\n";
    if (desktop != nullptr) {
      XChangeProperty(desktop, DefaultRootWindow(desktop), XA_RESOURCE_MANAGER, XA_STRING, 8,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                      static_cast<int>(resources.size()));
      XSync(desktop, False);
    }
  }

  // Leak checking stays off in the real window: the X and D-Bus libraries
  // SDL loads keep allocations of their own to the end.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asanOptions = std::string("ASAN_OPTIONS=") +
                                  (asan != nullptr ? std::string(asan) + ":" : "") +
                                  "detect_leaks=0";
  const auto started = Clock::now();
  // On X11 the zoom is the option's; on Wayland the output's scale.
  std::vector<std::string> command = {qo};
  if (zoom > 1 && !wayland) command.insert(command.end(), {"--zoom", std::to_string(zoom)});
  Child game = Spawn(command, GameEnvironment(asanOptions), false, -1, workDir);

  // 1. The window.
  const std::optional<std::pair<int, int>> size = FindGameWindow();
  Check(size.has_value(), wayland ? "a window with a menu bar on the compositor's screen"
                                  : "a visible window named \"Qo\"");
  if (!size) {
    kill(game.pid, SIGKILL);
    Wait(game.pid, 1000);
    StopServers();
    return 1;
  }
  const int width = size->first;
  const int height = size->second;
  Check(width == ClientWidth * zoom && height == (BarHeight + ClientHeight) * zoom,
        "window " + std::to_string(width) + " x " + std::to_string(height) +
            ": menu bar of 19 rows over a client area of 481 x 381, at zoom " +
            std::to_string(zoom));
  ParkPointer();

  // 2. The first board, and the menu bar above it.
  Shot first = WaitFor("first-board", 5000, LooksLikeBoard);
  const double firstMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  Check(LooksLikeBoard(first), "the board: black, grid dots, status strip in button face");
  std::printf("     (board seen %.0f ms after start, screenshots included)\n", firstMs);
  Check(Share(first, 0, 0, ClientWidth, BarHeight, Face) > 0.8, "the menu bar in button face");
  Check(!MatchingSeeds(first, qo::LevelMedium).empty(), "the first board is a 45-tile deal");
  if (wayland) {
    const std::string gl = GlLibrariesMapped(game.pid);
    Check(gl.empty(), "no GL library mapped on the wl_shm path" + (gl.empty() ? "" : ": " + gl));
  }

  // 3. The Game menu opens and Escape closes it without ending the game.
  ClickAt(20, 9);
  Shot open = WaitFor("menu-open", 2000, [](const Shot& s) {
    return Share(s, 4, BarHeight + 4, 100, BarHeight + 60, Face) > 0.6;
  });
  int popupRight = 4;
  while (popupRight < ClientWidth && open.At(popupRight, BarHeight + 40) != 0x404040) ++popupRight;
  Check(popupRight < 300, "the Game pop-up below the bar, " + std::to_string(popupRight) + " wide");
  const std::vector<int> separators = SeparatorRows(open, 1, popupRight + 1);
  Check(separators.size() == 2, "two separators in the pop-up");
  // The clock goes on while the menu is open: the status strip changes.
  Sleep(1300);
  const Shot later = Screenshot("menu-later");
  int strip = 0;
  for (int y = BarHeight + 362; y < BarHeight + ClientHeight; ++y) {
    for (int x = 0; x < ClientWidth; ++x) strip += later.At(x, y) != open.At(x, y);
  }
  Check(strip > 0 && Share(later, 4, BarHeight + 4, 100, BarHeight + 60, Face) > 0.6,
        "the time in the status strip moves on under the open menu");
  // One Escape closes the pop-up ("Game" stays selected on the bar), the
  // second leaves the menu; neither reaches the game.
  // The screen shows a board under the pop-up too: the wait is for every
  // tile of the first deal (the compositor may show the new frame a few of
  // its repaints later).
  const std::vector<int> firstSeeds = MatchingSeeds(first, qo::LevelMedium);
  const std::vector<qo::Tile> firstTiles = firstSeeds.empty()
                                               ? std::vector<qo::Tile>{}
                                               : BoardOfSeed(firstSeeds.front(), qo::LevelMedium);
  const auto boardBack = [&](const Shot& s) {
    return !firstTiles.empty() && LooksLikeBoard(s) && Matches(s, firstTiles);
  };
  Keys({"Escape"});
  Shot closed = WaitFor("menu-closed", 3000, boardBack);
  Check(boardBack(closed), "Escape closed the pop-up; the same board is back");
  Check(closed.At(1, 2) == 0xFFFFFF,
        "\"Game\" still selected on the bar (raised: white top-left edge)");
  Keys({"Escape"});
  Shot left = WaitFor("menu-left", 6000, [](const Shot& s) { return s.At(1, 2) == Face; });
  Check(left.At(1, 2) == Face && LooksLikeBoard(left), "a second Escape left the menu");
  Sleep(200);
  Check(!Wait(game.pid, 0), "neither Escape in the menu reached the game");

  // 4. "Little (13)", the first item after the first separator.
  if (separators.size() == 2) {
    const int lineHeight = (separators[1] - separators[0] - 9) / 3;
    ClickAt(20, 9);
    WaitFor("menu-again", 2000, [](const Shot& s) {
      return Share(s, 4, BarHeight + 4, 100, BarHeight + 60, Face) > 0.6;
    });
    ClickAt(40, separators[0] + 6 + lineHeight / 2);
  }
  std::vector<int> seeds;
  Shot little = WaitFor("little", 3000, [&](const Shot& s) {
    if (!LooksLikeBoard(s)) return false;
    seeds = MatchingSeeds(s, qo::LevelLittle);
    return seeds.size() == 1;
  });
  Check(seeds.size() == 1, "a 13-tile board of exactly one of the 1000 seeds (" +
                               std::to_string(seeds.size()) + " match)");

  // 5. Every tile in order, then a name.
  if (seeds.size() == 1) {
    std::vector<qo::Tile> tiles = BoardOfSeed(seeds[0], qo::LevelLittle);
    std::sort(tiles.begin(), tiles.end(),
              [](const qo::Tile& a, const qo::Tile& b) { return a.tileNumber < b.tileNumber; });
    // The twin on the headless window, started in a folder of its own.
    fs::create_directories(workDir / "twin");
    fs::current_path(workDir / "twin");
    qo::test::HeadlessGame twin(qo::LevelLittle, static_cast<std::uint32_t>(seeds[0]));
    fs::current_path("/");
    Check(twin.Started(), "the same game started on the headless window");
    CheckLikeHeadless(Settled("little-settled"), "the 13-tile board");
    // Tile 1 with a menu open: the pop-up when the tile lies beside it,
    // else the bar selected from the keyboard. The press closes the menu and
    // finds the tile.
    const qo::Tile& one = tiles.front();
    const int oneX = one.tileLeft + one.tileWidth / 2;
    const int oneY = BarHeight + one.tileTop + one.tileHeight / 2;
    const bool besidePopup = oneX > popupRight + 2 || oneY > BarHeight + 200;
    if (besidePopup) {
      ClickAt(20, 9);
      WaitFor("menu-over-little", 2000, [](const Shot& s) {
        return Share(s, 4, BarHeight + 4, 100, BarHeight + 60, Face) > 0.6;
      });
    } else {
      Keys({"F10"});
      WaitFor("bar-over-little", 2000, [](const Shot& s) { return s.At(1, 2) == 0xFFFFFF; });
    }
    ClickAt(oneX, oneY);
    const auto oneFound = [&](const Shot& s) {
      return Share(s, one.tileLeft + 2, BarHeight + one.tileTop + 2,
                   one.tileLeft + one.tileWidth - 2, BarHeight + one.tileTop + one.tileHeight - 2,
                   0) > 0.8 &&
             s.At(1, 2) == Face;
    };
    // The strip then seeks 2: the "Search" field changes, still one digit.
    const int searchOne = qo::test::SearchRightEdge(Client{little});
    const auto seeksTwo = [&](const Shot& s) {
      const int edge = qo::test::SearchRightEdge(Client{s});
      return qo::test::SearchFieldsDiffer(Client{s}, Client{little}) && edge > searchOne - 4 &&
             edge < searchOne + 4;
    };
    const Shot pressed = WaitFor("tile-1-through-menu", 2000,
                                 [&](const Shot& s) { return oneFound(s) && seeksTwo(s); });
    Check(oneFound(pressed), std::string("a press on tile 1 with the ") +
                                 (besidePopup ? "pop-up" : "bar") +
                                 " open closed the menu and found the tile");
    Check(searchOne > 10 && seeksTwo(pressed), "the strip's \"Search\" number moved on, one digit");
    HeadlessClick(one);
    CheckLikeHeadless(Settled("tile-1-settled"), "tile 1 found through the menu");
    for (const qo::Tile& t : tiles) {
      if (&t == &one) continue;
      ClickAt(t.tileLeft + t.tileWidth / 2, BarHeight + t.tileTop + t.tileHeight / 2);
    }
    Shot done = WaitFor("completed", 3000, [&](const Shot& s) {
      return qo::test::CompletionPanelShown(Client{s}) && qo::test::NameBoxShown(Client{s}) &&
             qo::test::SearchRightEdge(Client{s}) > searchOne + 2;
    });
    Check(qo::test::CompletionPanelShown(Client{done}),
          "every tile found: the completion panel, yellow outline and dark inside, at (80, 50) "
          "to (401, 160)");
    Check(qo::test::NameBoxShown(Client{done}),
          "the name box at (80, 170) to (401, 240) with \"Enter your name:\"");
    Check(qo::test::SearchRightEdge(Client{done}) > searchOne + 2,
          "the strip's \"Search\" number has two digits (14)");
    for (const qo::Tile& t : tiles) {
      if (&t != &one) HeadlessClick(t);
    }
    // The clock decides the time's text and the caret's blink.
    CheckLikeHeadless(Settled("completed-settled"), "the completion panel and name box",
                      {{81, 120, 400, 144}, {115, 231, 129, 232}});
    // The caret blinks on time in the name box: the loop wakes for each of
    // its ticks there, which draw (elsewhere they may wait up to 10 s,
    // drawing nothing). Five ticks in 2 s, right from the box's opening;
    // the screen is read bare (no saved picture) so that a busy machine
    // still samples it faster than the caret changes. The sanitizer build
    // reads the screen too slowly for that on a busy machine: the release
    // build checks the timing.
#ifndef __SANITIZE_ADDRESS__
    int blinks = 0;
    std::optional<bool> caretOn;
    for (const auto end = Clock::now() + std::chrono::milliseconds(2000); Clock::now() < end;) {
      const std::optional<Shot> root = RootShot();
      if (!root) continue;
      const bool on =
          root->At(windowX + 116 * zoom, windowY + (BarHeight + 231) * zoom) == 0x00FF00;
      blinks += caretOn && *caretOn != on ? 1 : 0;
      caretOn = on;
      Sleep(20);
    }
    Check(blinks >= 2, "the caret blinks every 400 ms in the name box (" + std::to_string(blinks) +
                           " changes in 2 s)");
#endif
    // Alt+A in the middle types nothing.
    Type("Tes");
    Keys({"alt+a"});
    Type("ter");
    Keys({"Return"});
    const fs::path file = workDir / "Qo.ini";
    for (int i = 0; i < 100 && !fs::exists(file); ++i) Sleep(20);

    // 6. The champions panel, and the record in the file.
    Shot champions = WaitFor("champions", 3000, [](const Shot& s) {
      return qo::test::ChampionsViewShown(Client{s}, qo::LevelLittle) &&
             qo::test::RowMarked(Client{s}, 0);
    });
    Check(qo::test::ChampionsViewShown(Client{champions}, qo::LevelLittle),
          "after the name, the champions view: tabs at (259, 28), (301, 28), (343, 28), 40 x 30, "
          "the label \"13\" white");
    Check(qo::test::RowMarked(Client{champions}, 0),
          "the new record marked in bright green, row 1");
    std::ifstream in(file);
    int count = 0;
    for (int value = 0; in >> value;) ++count;
    Check(count == 420, "Qo.ini written with 420 numbers (" + std::to_string(count) + ")");
    fs::current_path(workDir);
    qo::LoadChampions();
    fs::current_path("/");
    const qo::ChampionEntry& best = qo::game.championTable[qo::LevelLittle][0];
    std::string name;
    for (int i = 0; i < qo::NameLength && best.fields[static_cast<size_t>(i)] != 0; ++i) {
      name += static_cast<char>(best.fields[static_cast<size_t>(i)]);
    }
    const int time = qo::EntryTime(best);
    Check(name == "Tester" && time < 120,
          "the record of the Little level: \"" + name + "\" in " + std::to_string(time) + " s");
  }

  // 7. The cursor: "FISH" over the client area only.
  Check(PointerShowsFishAt(240, BarHeight + 200, true), "the cursor \"FISH\" over the client area");
  Check(PointerShowsFishAt(240, 9, false), "another cursor over the menu bar");
  Check(PointerShowsFishAt(240, BarHeight + 1, true), "\"FISH\" again just below the bar");

  // 8. Escape quits with exit code 0.
  Keys({"Escape"});
  const std::optional<int> code = Wait(game.pid, 5000);
  Check(code.has_value() && *code == 0, "Escape ends the program with exit code 0");
  if (!code) {
    kill(game.pid, SIGKILL);
    Wait(game.pid, 1000);
  }

  // 12. Signals end the game as Escape does.
  if (!wayland && zoom == 1) EndBySignals(qo, asanOptions, separators);

  // 9. Without the option the zoom follows the desktop (X11), QO_ZOOM
  // overrides the output's scale (Wayland).
  if (zoom > 1 && !wayland) {
    Child again = Spawn({qo}, GameEnvironment(asanOptions), false, -1, workDir);
    const int x = windowX;
    const int y = windowY;
    const std::optional<std::pair<int, int>> shape = FindGameWindow();
    const int w = shape ? shape->first : 0;
    const int h = shape ? shape->second : 0;
    windowX = x;
    windowY = y;
    Check(w == ClientWidth * (zoom + 1) && h == (BarHeight + ClientHeight) * (zoom + 1),
          "without --zoom, Xft.dpi " + std::to_string(96 * (zoom + 1)) + " gives a window of " +
              std::to_string(w) + " x " + std::to_string(h));
    kill(again.pid, SIGKILL);
    Wait(again.pid, 2000);
  }
  if (zoom > 1 && wayland) {
    std::vector<std::string> env = GameEnvironment(asanOptions);
    std::replace(env.begin(), env.end(), std::string("QO_ZOOM="), std::string("QO_ZOOM=1"));
    Child again = Spawn({qo}, env, false, -1, workDir);
    const int scale = zoom;
    zoom = 1;
    const std::optional<std::pair<int, int>> shape = FindGameWindow();
    zoom = scale;
    Check(shape && shape->first == ClientWidth && shape->second == BarHeight + ClientHeight,
          "QO_ZOOM=1 on the output of scale " + std::to_string(scale) + ": a window of " +
              (shape ? std::to_string(shape->first) + " x " + std::to_string(shape->second)
                     : std::string("nothing")));
    kill(again.pid, SIGTERM);
    Wait(again.pid, 2000);
  }
  if (desktop != nullptr) XCloseDisplay(desktop);

  // 10. The title bar, on five starts, and its close button (libdecor's,
  // right-most, 32 x 24 at scale 1, above the window's content) on the
  // last. A window placed with its title bar off the top of the screen is
  // closed with Escape and started again.
  if (wayland) {
    constexpr int Starts = 5;
    bool clicked = false;
    int titled = 0;
    int whole = 0;
    std::string looks;
    std::optional<int> ended;
    for (int attempt = 0; attempt < 4 * Starts && !clicked; ++attempt) {
      Child again = Spawn({qo}, GameEnvironment(asanOptions), false, -1, workDir);
      if (!FindGameWindow()) {
        kill(again.pid, SIGKILL);
        Wait(again.pid, 1000);
        break;
      }
      if (windowY >= 24 * zoom) {
        // On the first screen that shows the window and a second later:
        // what the rows above the menu bar show, as one dark bar across the
        // window (samples of the desktop or of anything lighter than the
        // bar's text count against it) with its title in the middle and the
        // close button's cross in its last 32 columns (light pixels).
        const auto bar = [&](const std::optional<Shot>& shot) {
          if (!shot) return std::string("no screen");
          int onDesktop = 0;
          int lighter = 0;
          for (int y = windowY - 20 * zoom; y < windowY; y += 2) {
            for (int x = windowX; x < windowX + ClientWidth * zoom; x += 4) {
              const std::uint32_t p = shot->At(x, y);
              onDesktop += p == Desktop;
              lighter += p != Desktop && ((p >> 16) & 0xFF) > 0xF8;
            }
          }
          const auto light = [&](int from, int to) {
            int count = 0;
            for (int y = windowY - 24 * zoom; y < windowY; ++y) {
              for (int x = windowX + from * zoom; x < windowX + to * zoom; ++x) {
                const std::uint32_t p = shot->At(x, y);
                count += p != Desktop && ((p >> 8) & 0xFF) >= 0x80;
              }
            }
            return count;
          };
          const int title = light(ClientWidth / 2 - 40, ClientWidth / 2 + 40);
          const int cross = light(ClientWidth - 32, ClientWidth);
          if (onDesktop == 0 && lighter == 0 && title > 0 && cross > 0) return std::string();
          return std::to_string(onDesktop) + " samples of the desktop, " + std::to_string(lighter) +
                 " lighter, title " + std::to_string(title) + " light pixels, close button " +
                 std::to_string(cross);
        };
        const std::string atFirst = bar(firstSeen);
        Sleep(1000);
        const std::optional<Shot> settled = RootShot();
        std::string second = bar(settled);
        // The bar as the plugin draws it anew at the same scale (the pointer
        // over the close button and away again): the bar of a second after
        // the start, pixel for pixel, not one partly left from an earlier
        // drawing (at scale 1, on a scaled output).
        if (second.empty()) {
          MovePointer(windowX + (ClientWidth - 16) * zoom, windowY - 12 * zoom, false);
          Sleep(300);
          ParkPointer();
          Sleep(300);
          const std::optional<Shot> redrawn = RootShot();
          int differ = 0;
          for (int y = windowY - 24 * zoom; y < windowY; ++y) {
            for (int x = windowX; x < windowX + ClientWidth * zoom; ++x) {
              differ += !redrawn || redrawn->At(x, y) != settled->At(x, y);
            }
          }
          if (differ != 0) second = std::to_string(differ) + " pixels unlike its drawing anew";
        }
        ++titled;
        whole += atFirst.empty() && second.empty();
        looks += "\n       start " + std::to_string(titled) + ": first screen " +
                 (atFirst.empty() ? "whole" : atFirst) + "; a second later " +
                 (second.empty() ? "whole" : second);
        if (!atFirst.empty() && firstSeen)
          SaveShot(*firstSeen, "title-first-" + std::to_string(titled));
        if (titled == Starts) {
          MovePointer(windowX + (ClientWidth - 16) * zoom, windowY - 12 * zoom, true);
          clicked = true;
        } else {
          Keys({"Escape"});
        }
      } else {
        Keys({"Escape"});
      }
      ended = Wait(again.pid, 5000);
      if (!ended) {
        SaveScreen("not-closed");
        kill(again.pid, SIGKILL);
        Wait(again.pid, 1000);
      }
    }
    Check(titled == Starts && whole == Starts,
          "on " + std::to_string(Starts) +
              " starts, one title bar across the window with its title and close button, on "
              "the first screen that shows the window and a second later:" +
              looks);
    Check(clicked && ended.has_value() && *ended == 0,
          "the title bar's close button ends the program with exit code 0 (" +
              (ended ? std::to_string(*ended) : std::string("running")) + ")");
  }

  if (zoom > 1) {
    Check(mixedBlocks == 0, "every pixel a " + std::to_string(zoom) + " x " + std::to_string(zoom) +
                                " block of one colour (" + std::to_string(mixedBlocks) +
                                " pixels off)");
  }

  // 11. A board chosen by its name deals that board at its level; a name
  // that does not parse ends the program with one line and exit code 2.
  {
    std::vector<std::string> named = {qo, "--board", "69-417"};
    if (zoom > 1 && !wayland) named.insert(named.end(), {"--zoom", std::to_string(zoom)});
    Child chosen = Spawn(named, GameEnvironment(asanOptions), false, -1, workDir);
    const std::vector<qo::Tile> tiles = BoardOfSeed(417, qo::LevelGreatest);
    const bool shown = FindGameWindow().has_value();
    const Shot board = WaitFor("named-board", 5000, [&](const Shot& shot) {
      return LooksLikeBoard(shot) && Matches(shot, tiles);
    });
    Check(shown && LooksLikeBoard(board) && Matches(board, tiles),
          "--board 69-417 shows the greatest level's board of seed 417");
    Keys({"Escape"});
    if (!Wait(chosen.pid, 5000)) {
      kill(chosen.pid, SIGKILL);
      Wait(chosen.pid, 1000);
    }
    for (const char* bad : {"45-1000", "44-1", "45"}) {
      Child refused =
          Spawn({qo, "--board", bad}, GameEnvironment(asanOptions), true, -1, workDir, true);
      const std::string complaint = ReadAll(refused.out, 5000);
      close(refused.out);
      const std::optional<int> exitCode = Wait(refused.pid, 5000);
      if (!exitCode) kill(refused.pid, SIGKILL);
      Check(
          exitCode == 2 &&
              complaint == std::string("qo: no board of that name (13-0 to 69-999): ") + bad + "\n",
          std::string("--board ") + bad + ": exit code 2 and one line: " + complaint);
    }
  }

  // 12. The display server goes away under the game.
  LoseTheDisplay(qo, asanOptions);

  StopServers();
  if (failures == 0 && std::getenv("QO_E2E_KEEP") == nullptr) {
    fs::remove_all(workDir);
    std::printf("all checks passed\n");
    return 0;
  }
  std::printf("%d checks failed; screenshots in %s\n", failures, workDir.c_str());
  return 1;
}
