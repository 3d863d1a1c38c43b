// Preloaded into the game (LD_PRELOAD) by start_signals_test.sh: sends the
// game a signal at chosen points of its start-up and its end, as a signal
// from outside would arrive there (kill on the process). QO_SIGNAL_AT lists
// the points, separated by commas, QO_SIGNAL the signal's number; each point
// sends once, the first time it is reached. A point is a call the game makes
// into a library, before it, or just after it with a "+":
//   pthread_sigmask    main's first line (the first call of the process)
//   getenv:QO_ZOOM     the command line read, the zoom looked up (main)
//   pthread_create     the fonts' thread about to start
//   FcInit             fontconfig starting on the fonts' thread
//   SDL_SetHint        the first SDL call, the video about to start
//   SDL_InitSubSystem  SDL's video starting, before its own handlers are in
//   SDL_CreateWindow, SDL_ShowWindow, SDL_PollEvent (the first event taken)
//   SDL_DestroyWindow  the window going as the game ends
//   SDL_Quit           SDL ending, at the exit (+: SDL's handlers gone)
// QO_SIGNAL_LOG, when set, names a file each point reached is written to.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The game's own process: a child it forks (D-Bus's helper, before its
// exec) neither logs nor sends, and allocates nothing here, since another
// thread may hold the allocator's lock at the fork.
pid_t game = 0;
__attribute__((constructor)) void Remember() { game = getpid(); }

// Whether `point` is one of the comma-separated `list`.
bool Listed(const char* list, const char* point) {
  const std::size_t length = std::strlen(point);
  for (const char* at = list; *at != '\0';) {
    const char* end = std::strchr(at, ',');
    const std::size_t size = end != nullptr ? static_cast<std::size_t>(end - at) : std::strlen(at);
    if (size == length && std::strncmp(at, point, length) == 0) return true;
    if (end == nullptr) break;
    at = end + 1;
  }
  return false;
}

// Sends the signal when `point` is listed and not sent yet.
void At(const char* point) {
  if (getpid() != game) return;
  static const char* listed = std::getenv("QO_SIGNAL_AT");
  static const char* number = std::getenv("QO_SIGNAL");
  static const char* log = std::getenv("QO_SIGNAL_LOG");
  static const char* sent[32] = {};
  static std::atomic<int> sentCount{0};
  if (log != nullptr && *log != '\0') {
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      char line[64];
      const int n = std::snprintf(line, sizeof line, "%s\n", point);
      if (n > 0 && write(fd, line, static_cast<std::size_t>(n)) < 0) {
        // nothing to do: the log is for the test's reading only
      }
      close(fd);
    }
  }
  if (listed == nullptr || number == nullptr || !Listed(listed, point)) return;
  const int count = sentCount.load();
  for (int k = 0; k < count && k < 32; ++k) {
    if (std::strcmp(sent[k], point) == 0) return;
  }
  const int slot = sentCount.fetch_add(1);
  if (slot < 32) sent[slot] = point;
  kill(getpid(), std::atoi(number));
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

char* getenv(const char* name) {
  static auto next = Next<char* (*)(const char*)>("getenv");
  if (std::strcmp(name, "QO_ZOOM") == 0) At("getenv:QO_ZOOM");
  return next(name);
}

int pthread_sigmask(int how, const sigset_t* set, sigset_t* old) {
  static auto next = Next<int (*)(int, const sigset_t*, sigset_t*)>("pthread_sigmask");
  At("pthread_sigmask");
  const int result = next(how, set, old);
  At("pthread_sigmask+");
  return result;
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                   void* argument) {
  static auto next =
      Next<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create");
  At("pthread_create");
  return next(thread, attr, start, argument);
}

int FcInit() {
  static auto next = Next<int (*)()>("FcInit");
  At("FcInit");
  return next();
}

SDL_bool SDL_SetHint(const char* name, const char* value) {
  static auto next = Next<SDL_bool (*)(const char*, const char*)>("SDL_SetHint");
  At("SDL_SetHint");
  return next(name, value);
}

int SDL_InitSubSystem(Uint32 flags) {
  static auto next = Next<int (*)(Uint32)>("SDL_InitSubSystem");
  At("SDL_InitSubSystem");
  const int result = next(flags);
  At("SDL_InitSubSystem+");
  return result;
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
  static auto next =
      Next<SDL_Window* (*)(const char*, int, int, int, int, Uint32)>("SDL_CreateWindow");
  At("SDL_CreateWindow");
  SDL_Window* window = next(title, x, y, w, h, flags);
  At("SDL_CreateWindow+");
  return window;
}

void SDL_ShowWindow(SDL_Window* window) {
  static auto next = Next<void (*)(SDL_Window*)>("SDL_ShowWindow");
  At("SDL_ShowWindow");
  next(window);
  At("SDL_ShowWindow+");
}

int SDL_PollEvent(SDL_Event* event) {
  static auto next = Next<int (*)(SDL_Event*)>("SDL_PollEvent");
  At("SDL_PollEvent");
  return next(event);
}

void SDL_DestroyWindow(SDL_Window* window) {
  static auto next = Next<void (*)(SDL_Window*)>("SDL_DestroyWindow");
  At("SDL_DestroyWindow");
  next(window);
  At("SDL_DestroyWindow+");
}

void SDL_Quit() {
  static auto next = Next<void (*)()>("SDL_Quit");
  At("SDL_Quit");
  next();
  At("SDL_Quit+");
}

}  // extern "C"
