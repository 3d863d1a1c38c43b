// The game `qo` as a process: started without a usable display it says so in
// one line and ends with code 1 at once; a bad --zoom gives the usage line
// and code 2, a bad QO_ZOOM one warning line, and the game goes on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Outcome {
  int code = -1;  // -1: still running at the deadline (then killed)
  std::string err;
};

// Runs qo with `args`, this process's environment without any display or
// SDL driver, plus `env`; in a scratch directory.
Outcome RunQo(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('='));
    if (key == "DISPLAY" || key == "WAYLAND_DISPLAY" || key == "SDL_VIDEODRIVER" ||
        key == "QO_ZOOM" || key == "LSAN_OPTIONS") {
      continue;
    }
    environment.push_back(entry);
  }
  // Under LeakSanitizer: what libdbus, loaded by SDL, keeps is not ours.
  environment.push_back(std::string("LSAN_OPTIONS=print_suppressions=0:suppressions=") +
                        QO_LSAN_SUPPRESSIONS);
  environment.insert(environment.end(), env.begin(), env.end());
  std::vector<std::string> argvText = {QO_BINARY};
  argvText.insert(argvText.end(), args.begin(), args.end());
  auto pointers = [](std::vector<std::string>& v) {
    std::vector<char*> p;
    for (std::string& s : v) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
  };
  std::vector<char*> argv = pointers(argvText);
  std::vector<char*> envp = pointers(environment);

  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qo-process-test";
  std::filesystem::create_directories(dir);
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  Outcome out;
  if (spawned != 0) {
    close(fds[0]);
    return out;
  }
  // Hang detection only: a few seconds, far beyond what a sound exit needs.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    out.err.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      out.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    usleep(2000);
  }
  return out;
}

// A display number with no X server behind it.
std::string UnusedDisplay() {
  for (int n = 917;; ++n) {
    struct stat st;
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    if (stat(socket.c_str(), &st) != 0 && stat(lock.c_str(), &st) != 0) {
      return ":" + std::to_string(n);
    }
  }
}

TEST(QoProcess, WithoutAUsableDisplayOneLineAndExitCodeOne) {
  const std::string display = UnusedDisplay();
  const std::filesystem::path runtime =
      std::filesystem::temp_directory_path() / "qo-process-test-runtime";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string line;  // the whole of what it prints
  };
  const std::string nobody = ": nothing answers there or it refuses the connection\n";
  const Case cases[] = {
      {"no display set",
       {},
       {},
       "qo: no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set\n"},
      {"an X display nobody serves",
       {},
       {"DISPLAY=" + display},
       "qo: cannot open the display DISPLAY=" + display + nobody},
      {"a Wayland display nobody serves",
       {},
       {"WAYLAND_DISPLAY=qo-nowhere", "XDG_RUNTIME_DIR=" + runtime.string()},
       "qo: cannot open the display WAYLAND_DISPLAY=qo-nowhere" + nobody},
      {"both, served by nobody",
       {"--zoom", "2"},
       {"DISPLAY=" + display, "WAYLAND_DISPLAY=qo-nowhere", "XDG_RUNTIME_DIR=" + runtime.string()},
       "qo: cannot open the display DISPLAY=" + display + ", WAYLAND_DISPLAY=qo-nowhere" + nobody},
  };
  for (const Case& c : cases) {
    const Outcome out = RunQo(c.args, c.env);
    EXPECT_EQ(out.code, 1) << c.name << ": " << out.err;
    EXPECT_EQ(out.err, c.line) << c.name;
  }
}

TEST(QoProcess, AnInvalidZoomOptionGivesTheUsageAndExitCodeTwo) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
  };
  const Case cases[] = {
      {{"--zoom", "9"}, {}}, {{"--zoom", "0"}, {}},   {{"--zoom"}, {}},
      {{"--zoom=x"}, {}},    {{"--zoom", "2.5"}, {}}, {{"--frobnicate"}, {}},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& a : c.args) what += a + " ";
    const Outcome out = RunQo(c.args, c.env);
    EXPECT_EQ(out.code, 2) << what << out.err;
    EXPECT_NE(out.err.find("usage: qo"), std::string::npos) << what << out.err;
  }
  // A good zoom passes: it is the missing display that stops these.
  for (const Case& c : {Case{{"--zoom", "3"}, {}}, Case{{"--zoom=8"}, {"QO_ZOOM=bad"}},
                        Case{{}, {"QO_ZOOM=2"}}, Case{{}, {"QO_ZOOM="}}}) {
    EXPECT_EQ(RunQo(c.args, c.env).code, 1);
  }
}

// QO_ZOOM that is no zoom: one line says it is ignored, and the game starts
// all the same (here it then meets the missing display: one more line).
TEST(QoProcess, AnInvalidZoomVariableIsIgnoredWithOneLine) {
  for (const char* value : {"abc", "0", "9", "2.5", " 2"}) {
    const Outcome out = RunQo({}, {std::string("QO_ZOOM=") + value});
    EXPECT_EQ(out.code, 1) << value << ": " << out.err;
    EXPECT_EQ(out.err, std::string("qo: QO_ZOOM=\"") + value +
                           "\" is no zoom from 1 to 8; the desktop decides\n"
                           "qo: no display to open the window on: neither DISPLAY nor "
                           "WAYLAND_DISPLAY is set\n")
        << value;
  }
}

}  // namespace
