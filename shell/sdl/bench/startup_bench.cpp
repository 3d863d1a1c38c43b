// Start-up of the game against the yardstick (first_frame_yardstick.cpp),
// run on the display in DISPLAY (e.g. under xvfb-run -a):
//
//   qo_startup_bench YARDSTICK [ROUNDS]
//
// spawns the yardstick and this program's own game start-up alternately,
// ROUNDS times each, and reports the median milliseconds from spawn to the
// yardstick's first frame and to the game's first complete 45-tile board on
// the screen, and their ratio; and the game's start-up with the faces found
// and opened in line instead of ahead on a worker thread. With --child (or
// --child-serial) it is that game start-up: the steps of `qo`'s main up to
// the first board pushed to the screen, printing the milliseconds since
// spawn at each step.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/software/fonts.h"
#include "shell/app.h"
#include "shell/sdl/sdl_backend.h"

extern char** environ;

namespace {

long long NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

double MsSinceSpawn() {
  const char* spawn = std::getenv("QO_SPAWN_NS");
  return spawn != nullptr ? static_cast<double>(NowNs() - std::atoll(spawn)) / 1e6 : 0.0;
}

// The game's own start-up, as main() does it, up to the first board on the
// screen. Prints "step ms" lines; the last is the first complete board.
int Child(bool prepare) {
  std::printf("main %.3f\n", MsSinceSpawn());
  if (prepare) gfx::sw::PrepareFaces(win::sdl::StartUpFonts());
  std::printf("faces-started %.3f\n", MsSinceSpawn());
  if (!win::sdl::OpenDisplay()) return 1;
  std::printf("display %.3f\n", MsSinceSpawn());
  if (!qo::StartUp(1)) return 1;
  std::printf("started %.3f\n", MsSinceSpawn());
  win::sdl::FlushScreen();
  std::printf("board %.3f\n", MsSinceSpawn());
  std::fflush(stdout);
  qo::ReleaseResources();
  return 0;
}

// Runs `path` with QO_SPAWN_NS set to the moment of spawning; its output.
std::string Spawn(const std::string& path, const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<std::string> argText = {path};
  argText.insert(argText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argText) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "QO_SPAWN_NS=", 12) != 0) envText.emplace_back(*e);
  }
  envText.push_back("QO_SPAWN_NS=" + std::to_string(NowNs()));
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; spawned == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  if (spawned == 0) waitpid(pid, &status, 0);
  return out;
}

// The value of the last line that starts with `step`, or -1.
double Step(const std::string& output, const std::string& step) {
  std::istringstream in(output);
  double value = -1;
  for (std::string name; in >> name;) {
    double ms = -1;
    in >> ms;
    if (name == step || step.empty()) value = ms;
  }
  return value;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) return Child(true);
  if (argc >= 2 && std::strcmp(argv[1], "--child-serial") == 0) return Child(false);
  if (argc < 2) {
    std::fprintf(stderr, "usage: qo_startup_bench YARDSTICK [ROUNDS]\n");
    return 2;
  }
  const std::string yardstick = argv[1];
  const int rounds = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 30;
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return 1;
  self[length] = '\0';
  const char* steps[] = {"main", "faces-started", "display", "started", "board"};
  std::vector<double> frames;
  std::vector<double> yardstickMain;
  std::vector<std::vector<double>> game(std::size(steps));
  std::vector<std::vector<double>> serial(std::size(steps));
  for (int i = 0; i < rounds; ++i) {
    const std::string bare = Spawn(yardstick, {});
    yardstickMain.push_back(Step(bare, "main"));
    frames.push_back(Step(bare, "frame"));
    const std::string out = Spawn(self, {"--child"});
    for (size_t s = 0; s < std::size(steps); ++s) game[s].push_back(Step(out, steps[s]));
    const std::string inLine = Spawn(self, {"--child-serial"});
    for (size_t s = 0; s < std::size(steps); ++s) serial[s].push_back(Step(inLine, steps[s]));
  }
  const double frame = Median(frames);
  std::printf("yardstick, main:                 %8.2f ms\n", Median(yardstickMain));
  std::printf("yardstick, first frame:          %8.2f ms (median of %d)\n", frame, rounds);
  std::printf("game, step:        faces ahead   faces in line\n");
  for (size_t s = 0; s < std::size(steps); ++s) {
    std::printf("      %-14s %8.2f ms     %8.2f ms\n", steps[s], Median(game[s]),
                Median(serial[s]));
  }
  const double board = Median(game.back());
  std::printf("ratio, faces in line:             %8.3f\n",
              frame > 0 ? Median(serial.back()) / frame : 0.0);
  std::printf("ratio first board / first frame:  %8.3f\n", frame > 0 ? board / frame : 0.0);
  return 0;
}
