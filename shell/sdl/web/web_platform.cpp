// The SDL backend's pieces that only the browser has: the message loop's
// wait, the champions file's storage shared by every tab of the page, the
// test seed, and telling the page that the game has ended.
//
// Storage: the working folder is the page's IndexedDB (IDBFS), a copy of
// which each tab holds in memory. A save takes the tabs' common lock (Web
// Locks), loads what other tabs stored meanwhile before the game reads the
// file again and merges, and each sync of the file or folder writes the
// folder back; a sync is done only when the browser has taken the files.
#include <SDL.h>
#include <emscripten/html5.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "champions/file_ops.h"
#include "drawing/software/fonts.h"
#include "game/deal.h"
#include "shell/sdl/sdl_window.h"

extern "C" {
void qo_web_wait(int ms);
void qo_web_wake();
int qo_web_lock(int ms);
void qo_web_unlock();
int qo_web_load();
int qo_web_store();
void qo_web_tell(const char* what, int code);
void qo_web_fit();
void qo_web_present(const void* pixels, int x, int y, int w, int h);
}

namespace gfx::sw {
extern const BakedGlyphs bakedGlyphs;  // written at build time (tools/qo_glyphs.cpp)
}

namespace win::sdl::web {
namespace {

// The results of the waits in library_qo.js.
constexpr int WebOk = 0;
constexpr int WebBusy = 2;
// How long a save waits for another tab's save.
constexpr int LockWaitMs = 1000;

struct Save {
  bool locked = false;      // the tabs' lock is held
  bool loadFailed = false;  // what other tabs stored could not be loaded
};
Save save;

// Writes the folder to the browser's storage; a save that could not load
// the other tabs' records first must not overwrite them.
int Store() {
  if (save.loadFailed || qo_web_store() != WebOk) {
    qo_web_tell("unsaved", 0);
    return EIO;
  }
  return 0;
}

int LockDirectory(const char* path, qo::FileHandle* lock) {
  const int held = qo_web_lock(LockWaitMs);
  if (held == WebBusy) return EBUSY;
  save = Save{held == WebOk, qo_web_load() != WebOk};
  const int error = qo::systemFileOps.lockDirectory(path, lock);
  if (error != 0 && save.locked) {
    qo_web_unlock();
    save = Save{};
  }
  return error;
}

int UnlockDirectory(qo::FileHandle lock) {
  const int error = qo::systemFileOps.unlockDirectory(lock);
  if (save.locked) qo_web_unlock();
  save = Save{};
  return error;
}

int SyncFile(qo::FileHandle file) {
  const int error = qo::systemFileOps.syncFile(file);
  return error != 0 ? error : Store();
}

int SyncDirectory(const char* path) {
  const int error = qo::systemFileOps.syncDirectory(path);
  return error != 0 ? error : Store();
}

// The page's files have one user, the game, who may write what its mode
// bits let the owner write (the system's own test looks through
// /proc/self/fd, which the browser's file system does not answer).
int StatFile(qo::FileHandle file, qo::FileInfo* info) {
  const int error = qo::systemFileOps.statFile(file, info);
  if (error == 0) info->writable = (info->permissions & 0200u) != 0;
  return error;
}

qo::FileOps BrowserFileOps() {
  qo::FileOps ops = qo::systemFileOps;
  ops.lockDirectory = &LockDirectory;
  ops.unlockDirectory = &UnlockDirectory;
  ops.syncFile = &SyncFile;
  ops.syncDirectory = &SyncDirectory;
  ops.statFile = &StatFile;
  return ops;
}

std::uint32_t fixedSeed = 0;
int FixedSeed() { return static_cast<int>(fixedSeed); }

// Every event SDL queues ends the loop's wait.
int WakeOnEvent(void*, SDL_Event*) {
  qo_web_wake();
  return 1;
}

}  // namespace

void SetUp() {
  // The faces and glyphs of the first board and the panels come from the
  // table made at build time: FreeType starts only for another glyph.
  gfx::sw::UseBakedGlyphs(&gfx::sw::bakedGlyphs);
  static const qo::FileOps browserFileOps = BrowserFileOps();
  qo::fileOps = &browserFileOps;
  // QO_SEED (set by the page for tests): every deal is dealt from it.
  if (const char* seed = std::getenv("QO_SEED"); seed != nullptr && *seed != '\0') {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(seed, &end, 10);
    if (*end == '\0' && value <= 0xFFFFFFFFull) {
      fixedSeed = static_cast<std::uint32_t>(value);
      qo::readClockMillisecond = &FixedSeed;
    }
  }
  // QO_BOARD (from the address's "?board="): the first board.
  if (const char* name = std::getenv("QO_BOARD"); name != nullptr) {
    if (const auto board = qo::ParseBoardName(name)) {
      qo::ChooseBoard(*board);
    } else {
      qo_web_tell("badboard", 0);
    }
  }
  SDL_AddEventWatch(&WakeOnEvent, nullptr);
}

void WaitForEvent(int limitMs) { qo_web_wait(limitMs); }

void Ended(int exitCode) { qo_web_tell("ended", exitCode); }

void SizeCanvas(int width, int height, int, int) {
  emscripten_set_canvas_element_size("#canvas", width, height);
  qo_web_fit();
}

// The canvas takes bytes red, green, blue, alpha: the word 0xAABBGGRR in
// WebAssembly's little-endian memory, from the screen's 0x00RRGGBB. Turned
// here, in compiled code, the canvas only copies the bytes.
void Present(const std::uint32_t* pixels, int width, const SDL_Rect& area) {
  // Grown to the largest area put so far, never shrunk.
  static std::vector<std::uint32_t> canvasPixels;
  const std::size_t count = static_cast<std::size_t>(area.w) * static_cast<std::size_t>(area.h);
  if (canvasPixels.size() < count) canvasPixels.resize(count);
  std::uint32_t* to = canvasPixels.data();
  for (int row = 0; row < area.h; ++row) {
    const std::uint32_t* from = pixels + static_cast<std::ptrdiff_t>(area.y + row) * width + area.x;
    for (int column = 0; column < area.w; ++column) {
      const std::uint32_t p = from[column];
      *to++ = 0xFF000000u | (p & 0xFF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    }
  }
  qo_web_present(canvasPixels.data(), area.x, area.y, area.w, area.h);
}

}  // namespace win::sdl::web
