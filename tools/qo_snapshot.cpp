// qo-snapshot SEED LEVEL OUT.png [STEP...]: starts the game on the headless
// window as the program starts, on the board of that seed and level, plays
// the steps, and writes the window's whole client area (board and status
// strip) as a PNG. Steps, each handled to the end before the next:
//   click:X,Y    a left click at client (X, Y)
//   command:ID   a menu command
//   type:TEXT    the letters and digits of TEXT typed
//   key:VK       a key press (13 Enter, 8 Backspace)
//   tick         one tick of the seconds timer
//   caret        one tick of the caret timer (the name box's caret blinks)
// QO_SNAPSHOT_FILES=1 uses the champions file and history of the working
// directory instead of none.
#include <png.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "champions/file_ops.h"
#include "game/state.h"
#include "shell/headless/headless.h"
#include "shell/message_text.h"
#include "tests/support/headless_game.h"
#include "tests/support/no_file_ops.h"
#include "tools/arguments.h"

namespace {

bool WritePng(const char* path, const std::vector<std::uint32_t>& pixels, int width, int height) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y * width + x)];
      row[static_cast<std::size_t>(x) * 3 + 0] = static_cast<png_byte>(p >> 16);
      row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(p >> 8);
      row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// Plays one step; false if it is no step.
bool Play(const std::string& step) {
  const auto number = [](const std::string& text, unsigned long long max, int* out) {
    unsigned long long value = 0;
    if (!qo::tools::ParseNumber(text.c_str(), max, &value)) return false;
    *out = static_cast<int>(value);
    return true;
  };
  const std::size_t colon = step.find(':');
  const std::string kind = step.substr(0, colon);
  const std::string value = colon == std::string::npos ? "" : step.substr(colon + 1);
  bool sent = false;
  if (step == "tick") {
    sent = win::headless::Post(win::WM_TIMER, qo::SecondsTimer);
  } else if (step == "caret") {
    sent = win::headless::Post(win::WM_TIMER, qo::CaretTimer);
  } else if (kind == "click") {
    const std::size_t comma = value.find(',');
    int x = 0;
    int y = 0;
    if (comma == std::string::npos || !number(value.substr(0, comma), 480, &x) ||
        !number(value.substr(comma + 1), 380, &y)) {
      return false;
    }
    sent = win::headless::Click(x, y);
  } else if (kind == "command") {
    int id = 0;
    if (!number(value, 65535, &id)) return false;
    sent = win::headless::Command(static_cast<unsigned>(id));
  } else if (kind == "key") {
    int vk = 0;
    if (!number(value, 255, &vk)) return false;
    sent = win::headless::KeyDown(static_cast<unsigned>(vk));
  } else if (kind == "type" && !value.empty()) {
    sent = true;
    for (const char c : value) {
      if (!std::isalnum(static_cast<unsigned char>(c))) return false;
      const auto vk = static_cast<unsigned>(std::toupper(static_cast<unsigned char>(c)));
      sent = sent && win::headless::KeyDown(vk, static_cast<unsigned char>(c)) &&
             win::headless::KeyUp(vk);
    }
  } else {
    return false;
  }
  if (!sent) return false;
  win::headless::PumpMessages();
  return !win::headless::PumpLimitReached();
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long long seed = 0;
  unsigned long long level = 0;
  if (argc < 4 || !qo::tools::ParseNumber(argv[1], 4294967295ull, &seed) ||
      !qo::tools::ParseNumber(argv[2], 2, &level)) {
    std::fprintf(stderr,
                 "usage: qo-snapshot SEED LEVEL OUT.png [STEP...]  (SEED 0 to 4294967295, LEVEL 0 "
                 "to 2; STEP click:X,Y, command:ID, type:TEXT, key:VK, tick or caret)\n");
    return 2;
  }
  // A fresh start: no champions file or history is read or written, so the
  // table is the default one and the best time reads 999; with
  // QO_SNAPSHOT_FILES=1 those of the working directory are used.
  const char* files = std::getenv("QO_SNAPSHOT_FILES");
  const bool realFiles = files != nullptr && std::string(files) == "1";
  const qo::ScopedFileOps noFile(realFiles ? qo::systemFileOps : qo::test::noFileOps);
  const qo::test::HeadlessGame game(static_cast<qo::Level>(level),
                                    static_cast<std::uint32_t>(seed));
  if (!game.Started()) {
    std::fprintf(stderr, "qo-snapshot: the game did not start\n");
    return 1;
  }
  for (int i = 4; i < argc; ++i) {
    if (!Play(argv[i])) {
      std::fprintf(stderr, "qo-snapshot: step \"%s\" is no step or could not be played\n",
                   qo::QuotedValue(argv[i]).c_str());
      return 2;
    }
  }
  const std::vector<std::uint32_t> pixels = win::headless::ClientPixels();
  const gfx::sw::Surface surface = win::headless::ClientSurface();
  if (!WritePng(argv[3], pixels, surface.width, surface.height)) {
    std::fprintf(stderr, "qo-snapshot: cannot write %s\n", qo::QuotedValue(argv[3]).c_str());
    return 1;
  }
  return 0;
}
