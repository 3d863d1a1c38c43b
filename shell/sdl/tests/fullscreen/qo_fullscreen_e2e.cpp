// qo-fullscreen-e2e [--wayland] QO WIDTHxHEIGHT: the real game in full screen.
// Starts a private X server of that size with a window manager (openbox:
// full screen needs one), or with --wayland a compositor (weston, nested in
// the X server at scale 1), runs QO in a fresh working directory and drives
// it with xdotool, reading the screen back with xwd:
//
//   1. the window, 481 x 400 at zoom 1, and its first board;
//   2. F11 in play: the whole window (menu bar, board, strip) drawn at the
//      largest whole zoom z with 481 z x 400 z on the screen, at
//      ((W - 481 z) / 2, (H - 400 z) / 2), every pixel a z x z block, not one
//      pixel outside it but black; the same board;
//   3. presses on the black around the frame do nothing; presses on tiles
//      1 to 3 find them;
//   4. the Game menu opened in full screen, a press beside the frame leaves
//      it open; then F11: the window of before
//      (its size and place), the menu closed, the board whole;
//   5. X11: the window manager's own full-screen request (a _NET_WM_STATE
//      message, as a desktop shortcut sends it) does what F11 does, and a
//      second one gives the window back;
//   6. in full screen every remaining tile, the name box, a name begun;
//      F11 back to the window with the name kept, the rest typed there and
//      Enter: the record stored with the whole name;
//   7. Escape in full screen ends the program with exit code 0.
//
// On Wayland the compositor draws the pointer into the screen: it is parked
// in the bottom-right corner, whose 48 x 48 pixels the checks leave out.
// On failure (or with QO_E2E_KEEP set) the screenshots stay in the working
// directory as PNG files.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>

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
#include <vector>

#include "champions/champions_file.h"
#include "game/state.h"
#include "tests/support/board_of_seed.h"
#include "tests/support/panels_on_screen.h"
#include "tests/support/private_display.h"
#include "tests/support/xwd.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using qo::test::Child;
using qo::test::Shot;
using qo::test::Sleep;
using qo::test::Spawn;
using qo::test::Wait;

constexpr int BarHeight = 19;
constexpr int WindowWidth = 481;
constexpr int WindowHeight = 400;  // bar and client area
constexpr std::uint32_t Face = 0xD4D0C8;
constexpr std::uint32_t NameGreen = 0x00FF00;
constexpr int PointerBox = 48;  // Wayland: the parked pointer's corner

int failures = 0;
fs::path workDir;
std::string display;
bool wayland = false;
int screenWidth = 0;
int screenHeight = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!ok) ++failures;
}

std::string Run(const std::vector<std::string>& args, int ms = 15000) {
  return qo::test::RunClient(display, args, ms);
}

// ---- The screen ------------------------------------------------------------------

int shots = 0;

Shot Grab() { return qo::test::RootShot(display).value_or(Shot{}); }

// Kept as NN-label.png in the working directory.
void Save(const Shot& shot, const std::string& label) {
  qo::test::SavePng(shot, workDir / qo::test::ShotName(++shots, label));
}

Shot RootShot(const std::string& label) {
  Shot shot = Grab();
  Save(shot, label);
  return shot;
}

// Where the window's frame is on the screen and its zoom.
struct Frame {
  int left = 0;
  int top = 0;
  int zoom = 1;
};
Frame windowed;  // found on the screen at zoom 1
Frame full;      // what full screen must give

bool InPointerBox(int x, int y) {
  return wayland && x >= screenWidth - PointerBox && y >= screenHeight - PointerBox;
}

// The window's pixel (x, y) (bar and client, at zoom 1) in a screenshot.
struct View {
  const Shot& s;
  Frame f;
  std::uint32_t At(int x, int y) const { return s.At(f.left + x * f.zoom, f.top + y * f.zoom); }
};
// The same in client coordinates (the panel and strip helpers use them).
struct Client {
  View v;
  std::uint32_t At(int x, int y) const { return v.At(x, BarHeight + y); }
};

auto BoardPixels(const View& v) {
  return [v](int x, int y) { return v.At(x, BarHeight + y); };
}

bool LooksLikeBoard(const View& v) {
  const qo::test::BoardLook b = qo::test::LookAtBoard(BoardPixels(v));
  return b.black > 0.2 && b.dotsOnGrid > 200 && b.dotsOffGrid == 0 &&
         qo::test::Share(Client{v}, 0, 362, WindowWidth, 381, Face) > 0.5 &&
         qo::test::Share(v, 0, 0, WindowWidth, BarHeight, Face) > 0.8;
}

// Pixels outside the frame that are not black, and pixels inside it that
// differ from their block's top-left one.
struct FrameDefects {
  long stray = 0;
  long mixed = 0;
};
FrameDefects Defects(const Shot& s, const Frame& f) {
  FrameDefects d;
  const int right = f.left + WindowWidth * f.zoom;
  const int bottom = f.top + WindowHeight * f.zoom;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      if (InPointerBox(x, y)) continue;
      const std::uint32_t p = s.At(x, y);
      if (x < f.left || x >= right || y < f.top || y >= bottom) {
        d.stray += p != 0;
      } else {
        const int bx = f.left + (x - f.left) / f.zoom * f.zoom;
        const int by = f.top + (y - f.top) / f.zoom * f.zoom;
        d.mixed += p != s.At(bx, by);
      }
    }
  }
  return d;
}

// Waits until `ready` holds for a screenshot, at most `ms` (counted from
// the first screenshot); the last one is kept.
template <typename Ready>
Shot WaitFor(const std::string& label, int ms, Ready ready) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    Shot s = Grab();
    if (ready(s) || Clock::now() >= end) {
      Save(s, label);
      return s;
    }
    Sleep(100);
  }
}

// The window at zoom 1: the first row with a run of exactly 481 pixels of
// button face, with two more below it (the menu bar's top rows).
std::optional<Frame> FindWindow(const Shot& s) {
  const auto bar = qo::test::FindMenuBar(s, WindowWidth, Face);
  if (!bar) return std::nullopt;
  return Frame{bar->first, bar->second, 1};
}

// ---- Input ----------------------------------------------------------------------

void MovePointer(int x, int y, bool click) { qo::test::MovePointer(display, wayland, x, y, click); }

void ParkPointer() { qo::test::ParkPointer(display, wayland, screenWidth, screenHeight); }

// A press at window pixel (x, y) of frame `f`.
void ClickAt(const Frame& f, int x, int y) {
  MovePointer(f.left + x * f.zoom + f.zoom / 2, f.top + y * f.zoom + f.zoom / 2, true);
  ParkPointer();
}

std::string windowId;
void Keys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"xdotool", "key", "--delay", "40"};
  if (!wayland && !windowId.empty()) args.insert(args.begin() + 1, {"windowfocus", windowId});
  args.insert(args.end(), keys.begin(), keys.end());
  Run(args);
}

// The window manager's full-screen toggle, as a desktop's shortcut or pager
// asks for it: a _NET_WM_STATE message to the root window.
void AskManagerToToggleFullScreen() {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = static_cast<::Window>(std::strtoul(windowId.c_str(), nullptr, 10));
  e.xclient.message_type = XInternAtom(x, "_NET_WM_STATE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 2;  // toggle
  e.xclient.data.l[1] = static_cast<long>(XInternAtom(x, "_NET_WM_STATE_FULLSCREEN", False));
  e.xclient.data.l[3] = 1;  // from an application
  XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(x, False);
  XCloseDisplay(x);
}

// ---- Servers --------------------------------------------------------------------

Child xvfb;
Child manager;
fs::path runtimeDir;
const std::string socketName = "qo-fs-e2e";

void StopServers() {
  qo::test::Stop(manager);
  qo::test::Stop(xvfb);
  if (!runtimeDir.empty()) fs::remove_all(runtimeDir);
}

bool StartManager() {
  char runtime[] = "/tmp/qo-fs-e2e-run-XXXXXX";
  if (mkdtemp(runtime) == nullptr) return false;
  runtimeDir = runtime;
  if (wayland) {
    return qo::test::StartWeston(display, runtimeDir, socketName, screenWidth, screenHeight, 1,
                                 &manager);
  }
  fs::create_directories(runtimeDir / "home");
  // Up once it names its check window on the root. On a busy machine
  // openbox now and then cannot open a display that has just come up: one
  // that ends is started again, three times at most.
  for (int attempt = 0; attempt < 3; ++attempt) {
    manager = Spawn({"openbox", "--sm-disable"},
                    {"DISPLAY=" + display, "HOME=" + (runtimeDir / "home").string(),
                     "XDG_CONFIG_HOME=" + (runtimeDir / "home").string()},
                    false, -1, runtimeDir);
    for (int i = 0; i < 100; ++i) {
      if (Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
          std::string::npos) {
        return true;
      }
      if (Wait(manager.pid, 0)) break;
      Sleep(100);
    }
  }
  return false;
}

std::vector<std::string> GameEnvironment() {
  std::vector<std::string> env = {"ASAN_OPTIONS=detect_leaks=0",
                                  "GDK_SCALE=", "QO_ZOOM=", "SDL_VIDEODRIVER="};
  if (wayland) {
    env.insert(env.end(), {"DISPLAY=", "WAYLAND_DISPLAY=" + socketName,
                           "XDG_RUNTIME_DIR=" + runtimeDir.string()});
  } else {
    env.insert(env.end(), {"DISPLAY=" + display, "WAYLAND_DISPLAY="});
  }
  return env;
}

std::string Where(const Frame& f) {
  return "zoom " + std::to_string(f.zoom) + " at (" + std::to_string(f.left) + ", " +
         std::to_string(f.top) + ")";
}

// ---- The steps ------------------------------------------------------------------

// Full screen shown as it must be: the frame at its place and zoom, nothing
// but black around it, whole blocks, a board (when `board`) with the tiles
// `tiles` not yet found.
bool FullScreenShown(const Shot& s) {
  const View v{s, full};
  const FrameDefects d = Defects(s, full);
  return s.width == screenWidth && d.stray == 0 && d.mixed == 0 && LooksLikeBoard(v);
}

void CheckFullScreen(const Shot& s, const std::string& step) {
  const FrameDefects d = Defects(s, full);
  Check(s.width == screenWidth && d.stray == 0 && d.mixed == 0 && LooksLikeBoard(View{s, full}),
        step + ": the whole window at " + Where(full) + " on " + std::to_string(screenWidth) +
            " x " + std::to_string(screenHeight) + ", " + std::to_string(d.stray) +
            " pixels off black outside it, " + std::to_string(d.mixed) + " off their block");
}

bool TileFound(const View& v, const qo::Tile& t) {
  return qo::test::Share(v, t.tileLeft + 2, BarHeight + t.tileTop + 2, t.tileLeft + t.tileWidth - 2,
                         BarHeight + t.tileTop + t.tileHeight - 2, 0) > 0.8;
}

// Tiles still unfound (numbers from `next`) sit where the board has them.
bool BoardHolds(const View& v, const std::vector<qo::Tile>& tiles, int next) {
  std::vector<qo::Tile> left;
  for (const qo::Tile& t : tiles) {
    if (t.tileNumber >= next) left.push_back(t);
  }
  return qo::test::BoardMatches(BoardPixels(v), left);
}

int NamePixels(const View& v) {
  int pixels = 0;
  for (int y = 171; y < 230; ++y) {
    for (int x = 81; x < 400; ++x) pixels += Client{v}.At(x, y) == NameGreen;
  }
  return pixels;
}

bool WindowedAgain(const Shot& s) {
  const std::optional<Frame> f = FindWindow(s);
  return f && f->left == windowed.left && f->top == windowed.top;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args.front() == "--wayland") {
    wayland = true;
    args.erase(args.begin());
  }
  if (args.size() != 2 || std::sscanf(args[1].c_str(), "%dx%d", &screenWidth, &screenHeight) != 2 ||
      screenWidth < WindowWidth || screenHeight < WindowHeight) {
    std::fprintf(stderr, "usage: qo-fullscreen-e2e [--wayland] PATH-TO-QO WIDTHxHEIGHT\n");
    return 2;
  }
  const std::string qo = fs::absolute(args[0]).string();
  char pattern[] = "/tmp/qo-fs-e2e-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 2;
  workDir = pattern;
  full.zoom = std::min(screenWidth / WindowWidth, screenHeight / WindowHeight);
  full.left = (screenWidth - WindowWidth * full.zoom) / 2;
  full.top = (screenHeight - WindowHeight * full.zoom) / 2;

  display = qo::test::StartXvfb(args[1], &xvfb);
  if (display.empty()) {
    std::fprintf(stderr, "qo-fullscreen-e2e: Xvfb did not start\n");
    return 1;
  }
  std::printf("display %s, working directory %s\n", display.c_str(), workDir.c_str());
  if (!StartManager()) {
    std::fprintf(stderr, "qo-fullscreen-e2e: %s did not start\n", wayland ? "weston" : "openbox");
    StopServers();
    return 1;
  }

  Child game = Spawn({qo}, GameEnvironment(), false, -1, workDir);
  const auto quit = [&](int code) {
    if (game.pid > 0 && !Wait(game.pid, 0)) {
      kill(game.pid, SIGKILL);
      Wait(game.pid, 1000);
    }
    StopServers();
    if (code == 0 && failures == 0 && std::getenv("QO_E2E_KEEP") == nullptr) {
      fs::remove_all(workDir);
      std::printf("all checks passed\n");
      return 0;
    }
    std::printf("%d checks failed; screenshots in %s\n", failures, workDir.c_str());
    return 1;
  };

  // 1. The window and its first board.
  if (!wayland) {
    std::istringstream ids(Run({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Qo$"}));
    ids >> windowId;
  }
  ParkPointer();
  std::optional<Frame> found;
  Shot first = WaitFor("window", 10000, [&](const Shot& s) {
    found = FindWindow(s);
    return found && LooksLikeBoard(View{s, *found});
  });
  Check(found.has_value() && LooksLikeBoard(View{first, *found}),
        "the window at zoom 1 with its first board");
  if (!found) return quit(1);
  windowed = *found;
  std::printf("     (window at %d, %d)\n", windowed.left, windowed.top);
  std::vector<int> seeds =
      qo::test::MatchingSeeds(BoardPixels(View{first, windowed}), qo::LevelMedium);
  Check(!seeds.empty(), "the first board is a 45-tile deal");
  if (seeds.empty()) return quit(1);
  std::vector<qo::Tile> tiles = qo::test::BoardOfSeed(seeds.front(), qo::LevelMedium);
  std::sort(tiles.begin(), tiles.end(),
            [](const qo::Tile& a, const qo::Tile& b) { return a.tileNumber < b.tileNumber; });

  // 2. F11 in play.
  Keys({"F11"});
  Shot fs1 = WaitFor("full-screen", 10000, [&](const Shot& s) {
    return FullScreenShown(s) && BoardHolds(View{s, full}, tiles, 1);
  });
  CheckFullScreen(fs1, "F11 in play");
  Check(BoardHolds(View{fs1, full}, tiles, 1), "F11 in play: the same board");

  // 3. Presses around the frame do nothing, presses on tiles find them.
  const std::vector<std::pair<int, int>> outside = {
      {full.left / 2, full.top + WindowHeight * full.zoom / 2},
      {full.left + WindowWidth * full.zoom + full.left / 2, full.top + 100 * full.zoom},
      {full.left + 200 * full.zoom, full.top / 2},
      {full.left + 200 * full.zoom, full.top + WindowHeight * full.zoom + full.top / 2},
  };
  int pressed = 0;
  for (const auto& [x, y] : outside) {
    if (x < 0 || y < 0 || x >= screenWidth || y >= screenHeight || InPointerBox(x, y)) continue;
    if (x >= full.left && x < full.left + WindowWidth * full.zoom && y >= full.top &&
        y < full.top + WindowHeight * full.zoom) {
      continue;  // no border on that side
    }
    MovePointer(x, y, true);
    ++pressed;
  }
  ParkPointer();
  Sleep(300);
  const Shot around = RootShot("pressed-around");
  Check(pressed > 0 && BoardHolds(View{around, full}, tiles, 1) &&
            qo::test::SearchRightEdge(Client{View{around, full}}) ==
                qo::test::SearchRightEdge(Client{View{fs1, full}}),
        std::to_string(pressed) + " presses on the black around the frame changed nothing");
  for (int n = 0; n < 3; ++n) {
    const qo::Tile& t = tiles[static_cast<size_t>(n)];
    ClickAt(full, t.tileLeft + t.tileWidth / 2, BarHeight + t.tileTop + t.tileHeight / 2);
  }
  Shot three = WaitFor("tiles-1-3", 3000, [&](const Shot& s) {
    const View v{s, full};
    return TileFound(v, tiles[0]) && TileFound(v, tiles[1]) && TileFound(v, tiles[2]) &&
           BoardHolds(v, tiles, 4);
  });
  {
    const View v{three, full};
    Check(TileFound(v, tiles[0]) && TileFound(v, tiles[1]) && TileFound(v, tiles[2]) &&
              BoardHolds(v, tiles, 4),
          "presses in full screen found tiles 1, 2 and 3; the rest stay");
  }
  CheckFullScreen(three, "after the presses");

  // 4. The Game menu open, then F11: the window of before, the menu closed.
  ClickAt(full, 20, 9);
  Shot menu = WaitFor("menu-in-full-screen", 3000, [&](const Shot& s) {
    return qo::test::Share(View{s, full}, 4, BarHeight + 4, 100, BarHeight + 60, Face) > 0.6;
  });
  Check(qo::test::Share(View{menu, full}, 4, BarHeight + 4, 100, BarHeight + 60, Face) > 0.6,
        "the Game pop-up opens in full screen");
  // A press on the black leaves it open, as it does everything else.
  MovePointer(full.left / 2, full.top + 200 * full.zoom, true);
  ParkPointer();
  Sleep(300);
  const Shot stillOpen = RootShot("menu-after-press-around");
  Check(full.left == 0 || qo::test::Share(View{stillOpen, full}, 4, BarHeight + 4, 100,
                                          BarHeight + 60, Face) > 0.6,
        "a press on the black beside the frame leaves the pop-up open");
  Keys({"F11"});
  Shot back = WaitFor("window-again", 10000, [&](const Shot& s) {
    return WindowedAgain(s) && BoardHolds(View{s, *FindWindow(s)}, tiles, 4);
  });
  {
    const std::optional<Frame> f = FindWindow(back);
    const bool again = f.has_value() && WindowedAgain(back);
    Check(again,
          std::string("F11 with the menu open: the window at zoom 1 at its place of before ") +
              (f ? "(at " + std::to_string(f->left) + ", " + std::to_string(f->top) + ")"
                 : "(not found)"));
    Check(again && BoardHolds(View{back, *f}, tiles, 4) && View{back, *f}.At(1, 2) == Face,
          "the menu closed, the board whole (tiles 4 to 45)");
    if (f) windowed = *f;
  }

  // 5. The window manager's own full-screen request, and back.
  if (!wayland) {
    AskManagerToToggleFullScreen();
    Shot asked =
        WaitFor("manager-full-screen", 10000, [&](const Shot& s) { return FullScreenShown(s); });
    CheckFullScreen(asked, "the window manager's full-screen request");
    AskManagerToToggleFullScreen();
    Shot left = WaitFor("manager-window", 10000, [&](const Shot& s) { return WindowedAgain(s); });
    Check(WindowedAgain(left), "the window manager's second request: the window of before");
  }

  // 6. The rest of the game in full screen, a name begun there, finished in
  // the window.
  Keys({"F11"});
  WaitFor("full-screen-again", 10000, [&](const Shot& s) { return FullScreenShown(s); });
  for (size_t i = 3; i < tiles.size(); ++i) {
    const qo::Tile& t = tiles[i];
    ClickAt(full, t.tileLeft + t.tileWidth / 2, BarHeight + t.tileTop + t.tileHeight / 2);
  }
  Shot done = WaitFor("name-entry", 5000, [&](const Shot& s) {
    return qo::test::NameBoxShown(Client{View{s, full}});
  });
  Check(qo::test::CompletionPanelShown(Client{View{done, full}}) &&
            qo::test::NameBoxShown(Client{View{done, full}}) && Defects(done, full).stray == 0,
        "every tile found in full screen: the completion panel and the name box");
  Keys({"A", "b"});
  Shot begun = WaitFor("name-begun", 3000, [&](const Shot& s) {
    return NamePixels(View{s, full}) > 0;
  });
  const int begunPixels = NamePixels(View{begun, full});
  Keys({"F11"});
  Shot kept = WaitFor("name-in-window", 5000, [&](const Shot& s) {
    const std::optional<Frame> f = FindWindow(s);
    return f && qo::test::NameBoxShown(Client{View{s, *f}});
  });
  {
    const std::optional<Frame> f = FindWindow(kept);
    Check(f && begunPixels > 0 && NamePixels(View{kept, *f}) == begunPixels,
          "F11 in the name entry: the window, the name begun kept (" + std::to_string(begunPixels) +
              " pixels of name)");
  }
  Keys({"c", "Return"});
  const fs::path file = workDir / "Qo.ini";
  for (int i = 0; i < 100 && !fs::exists(file); ++i) Sleep(30);
  Sleep(200);
  fs::current_path(workDir);
  qo::LoadChampions();
  fs::current_path("/");
  const qo::ChampionEntry& best = qo::game.championTable[qo::LevelMedium][0];
  std::string name;
  for (int i = 0; i < qo::NameLength && best.fields[static_cast<size_t>(i)] != 0; ++i) {
    name += static_cast<char>(best.fields[static_cast<size_t>(i)]);
  }
  Check(name == "Abc", "the record stored with the name typed in both: \"" + name + "\"");

  // 7. Escape in full screen ends the game.
  Keys({"F11"});
  WaitFor("full-screen-champions", 5000, [&](const Shot& s) {
    return Defects(s, full).stray == 0 && Defects(s, full).mixed == 0;
  });
  Keys({"Escape"});
  const std::optional<int> code = Wait(game.pid, 5000);
  Check(code.has_value() && *code == 0, "Escape in full screen ends the program with exit code 0");
  return quit(0);
}
