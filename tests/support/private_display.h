// What the real-window tests share: child processes, a private X server
// (Xvfb, on a display of its own choosing), weston nested in it, the screen
// read back with xwd and kept as PNG files, and the pointer moved with
// xdotool.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "resources/codecs.h"
#include "tests/support/xwd.h"

extern char** environ;

namespace qo::test {

inline void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// ---- Processes -------------------------------------------------------------

struct Child {
  pid_t pid = -1;
  int out = -1;  // read end of its standard output, or -1
};

inline std::vector<char*> Argv(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Starts `args` with `env` over this process's environment; its output goes
// to a pipe when `capture` (its standard error instead with `captureErr`),
// `extraFd` becomes its descriptor 3, and it starts in `cwd` when given.
inline Child Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   bool capture, int extraFd = -1, const std::filesystem::path& cwd = {},
                   bool captureErr = false) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('='));
    const bool replaced = std::any_of(env.begin(), env.end(), [&](const std::string& s) {
      return s.substr(0, s.find('=')) == key;
    });
    if (!replaced) environment.push_back(entry);
  }
  environment.insert(environment.end(), env.begin(), env.end());
  int pipeFds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (capture && pipe(pipeFds) == 0) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], captureErr ? 2 : 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  }
  if (extraFd >= 0) posix_spawn_file_actions_adddup2(&actions, extraFd, 3);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  Child child;
  std::vector<char*> argv = Argv(args);
  std::vector<char*> envp = Argv(environment);
  if (posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
    child.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  if (capture) {
    close(pipeFds[1]);
    child.out = pipeFds[0];
  }
  return child;
}

// Waits up to `ms` for the child; its exit status (128 + the signal that
// ended it), or nullopt while it still runs.
inline std::optional<int> Wait(pid_t pid, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (done < 0 || std::chrono::steady_clock::now() >= end) return std::nullopt;
    Sleep(5);
  }
}

// Reads `fd` to its end, for at most `ms`.
inline std::string ReadAll(int fd, int ms) {
  std::string text;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  char buffer[65536];
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (poll(&p, 1, static_cast<int>(std::max<long>(1, left.count()))) <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

// Runs an X client on `display` to its end (killed after `ms`) and returns
// its output.
inline std::string RunClient(const std::string& display, const std::vector<std::string>& args,
                             int ms) {
  Child c = Spawn(args, {"DISPLAY=" + display}, true);
  if (c.pid < 0) return "";
  std::string out = ReadAll(c.out, ms);
  close(c.out);
  if (!Wait(c.pid, 1000)) {
    kill(c.pid, SIGKILL);
    Wait(c.pid, 1000);
  }
  return out;
}

// SIGTERM, then SIGKILL after 3 s; forgotten either way.
inline void Stop(Child& c) {
  if (c.pid < 0) return;
  kill(c.pid, SIGTERM);
  if (!Wait(c.pid, 3000)) {
    kill(c.pid, SIGKILL);
    Wait(c.pid, 1000);
  }
  c.pid = -1;
}

// ---- Servers ---------------------------------------------------------------

// A private X server with one screen of `size` ("WIDTHxHEIGHT") at 24 bits,
// no TCP; its display (":N"), or empty when it did not come up in 10 s.
inline std::string StartXvfb(const std::string& size, Child* server) {
  int displayPipe[2];
  if (pipe(displayPipe) != 0) return "";
  *server = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", size + "x24", "-nolisten", "tcp"}, {},
                  false, displayPipe[1]);
  close(displayPipe[1]);
  std::string number = ReadAll(displayPipe[0], 10000);
  close(displayPipe[0]);
  number.erase(number.find_last_not_of(" \n") + 1);
  if (server->pid < 0 || number.empty()) return "";
  return ":" + number;
}

// weston in a window of X display `display`, `width` x `height` of its units
// at output scale `scale`, its socket `socket` in `runtimeDir` (its
// XDG_RUNTIME_DIR, which also takes its configuration and log). Its shell's
// panel and clock off and the desktop 0x204060: nothing but the game's
// window changes. False when its socket does not appear within 10 s.
inline bool StartWeston(const std::string& display, const std::filesystem::path& runtimeDir,
                        const std::string& socket, int width, int height, int scale,
                        Child* server) {
  std::ofstream(runtimeDir / "weston.ini")
      << "[core]\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\n"
         "background-color=0xff204060\n";
  *server =
      Spawn({"weston", "--backend=x11-backend.so", "--use-pixman", "--socket=" + socket,
             "--width=" + std::to_string(width), "--height=" + std::to_string(height),
             "--scale=" + std::to_string(scale), "--config=" + (runtimeDir / "weston.ini").string(),
             "--log=" + (runtimeDir / "weston.log").string()},
            {"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + runtimeDir.string(), "WAYLAND_DISPLAY="},
            false, -1, runtimeDir);
  for (int i = 0; i < 200 && !std::filesystem::exists(runtimeDir / socket); ++i) Sleep(50);
  return server->pid > 0 && std::filesystem::exists(runtimeDir / socket);
}

// ---- The screen ------------------------------------------------------------

// The whole screen of `display` as it is now.
inline std::optional<Shot> RootShot(const std::string& display) {
  return ParseXwd(RunClient(display, {"xwd", "-root", "-silent"}, 15000));
}

// `shot` as a PNG file.
inline void SavePng(const Shot& shot, const std::filesystem::path& file) {
  res::ArtImage image;
  image.width = shot.width;
  image.height = shot.height;
  for (const std::uint32_t p : shot.rgb) image.argb.push_back(0xFF000000u | p);
  const res::Bytes png = res::EncodePng(image);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// "NN-label.png", the NNth screenshot of a run.
inline std::string ShotName(int number, const std::string& label) {
  char name[64];
  std::snprintf(name, sizeof name, "%02d-", number);
  return name + label + ".png";
}

// Where a window's menu bar begins in `s`: the first row with a run of
// exactly `span` pixels of `face` (the bar's top row), with two more such
// rows below it. Its left end and row.
inline std::optional<std::pair<int, int>> FindMenuBar(const Shot& s, int span, std::uint32_t face) {
  const auto faceRun = [&](int x, int y) {
    if (s.At(x - 1, y) == face || s.At(x + span, y) == face) return false;
    for (int i = 0; i < span; ++i) {
      if (s.At(x + i, y) != face) return false;
    }
    return true;
  };
  for (int y = 0; y < s.height; ++y) {
    int run = 0;
    for (int x = 0; x <= s.width; ++x) {
      if (x < s.width && s.At(x, y) == face) {
        ++run;
        continue;
      }
      if (run == span && faceRun(x - span, y + 1) && faceRun(x - span, y + 2)) {
        return std::make_pair(x - span, y);
      }
      run = 0;
    }
  }
  return std::nullopt;
}

// ---- The pointer -----------------------------------------------------------

// The pointer to screen position (x, y), pressing the left button there when
// `click`. Nested weston (`wayland`) takes the X pointer's moves relatively:
// from the corner it lands where it is sent. (No --sync: xdotool then waits
// for ever when the pointer is already there; the server keeps the move and
// press in order.)
inline void MovePointer(const std::string& display, bool wayland, int x, int y, bool click) {
  if (wayland) RunClient(display, {"xdotool", "mousemove", "0", "0"}, 10000);
  std::vector<std::string> args = {"xdotool", "mousemove", std::to_string(x), std::to_string(y)};
  if (click) args.insert(args.end(), {"click", "1"});
  RunClient(display, args, 10000);
}

// A compositor draws the cursor into the screen: out of the window's way
// while the screen is read, in the bottom-right corner of the screen
// `width` x `height` (a window is placed with its content short of the
// screen's edges). Nothing on X11, where screenshots leave the cursor out.
inline void ParkPointer(const std::string& display, bool wayland, int width, int height) {
  if (!wayland) return;
  MovePointer(display, wayland, width - 4, height - 4, false);
  Sleep(80);  // a few of the compositor's frames: the cursor drawn there
}

}  // namespace qo::test
