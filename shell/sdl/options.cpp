#include "shell/sdl/options.h"

#include <cstring>
#include <string>

#include "shell/message_text.h"
#include "shell/sdl/zoom.h"

#ifndef QO_VERSION
#error "QO_VERSION must be defined by the build"
#endif

namespace qo::sdl {
namespace {

struct Option {
  const char* name;
  // The value's name in the usage ("N") for an option that takes one, as
  // "--name VALUE" or "--name=VALUE"; null for a flag.
  const char* valueName;
  const char* help;
  // Applies the option: the exit code to end with, or nothing to go on. A
  // malformed value prints its message and the usage (PrintUsage) on `err`
  // and ends with 2.
  std::optional<int> (*apply)(const char* value, Options* options, std::FILE* out, std::FILE* err);
};

std::optional<int> PrintVersion(const char*, Options*, std::FILE* out, std::FILE*);
std::optional<int> PrintHelp(const char*, Options*, std::FILE* out, std::FILE*);
std::optional<int> SetZoom(const char* value, Options* options, std::FILE*, std::FILE* err);
std::optional<int> SetBoard(const char* value, Options* options, std::FILE*, std::FILE* err);
// Prints "qo: MESSAGE: ARGUMENT" (a long argument cut short) and the usage
// on `err`; returns 2.
int BadOption(const char* message, const char* argument, std::FILE* err);

constexpr Option optionTable[] = {
    {"--version", nullptr, "print the version and exit", PrintVersion},
    {"--help", nullptr, "print this help and exit", PrintHelp},
    {"--zoom", "N", "show each pixel as N x N (1 to 8; else QO_ZOOM or the desktop)", SetZoom},
    {"--board", "NAME", "play the board NAME, tiles-seed (45-317): it never ranks", SetBoard},
};

}  // namespace

void PrintUsage(std::FILE* to) {
  std::string line = "usage: qo";
  for (const Option& option : optionTable) {
    line += std::string(" [") + option.name;
    if (option.valueName != nullptr) line += std::string(" ") + option.valueName;
    line += "]";
  }
  std::fprintf(to, "%s\n", line.c_str());
  for (const Option& option : optionTable) {
    std::string left = option.name;
    if (option.valueName != nullptr) left += std::string(" ") + option.valueName;
    std::fprintf(to, "  %-12s %s\n", left.c_str(), option.help);
  }
  std::fprintf(to, "Click the numbered tiles in order, 1, 2, 3 ..., against the clock.\n");
  std::fprintf(to,
               "Environment:\n"
               "  SDL_VIDEODRIVER  the video driver to use (wayland, x11, ...); else:\n"
               "  WAYLAND_DISPLAY  a Wayland display, used first (X11 only if it fails)\n"
               "  DISPLAY          an X11 display\n"
               "  QO_ZOOM          the zoom, 1 to 8, as --zoom; else the output's scale\n");
  // Where the records are: the installed command runs the game in its data
  // folder, the program by itself keeps them where it is started.
  std::fprintf(to,
               "The champions are kept in Qo.ini and every game in Qo-history.txt,\n"
               "in the folder the game runs in:\n"
               "  qo (the installed command) and tools/play.sh: $XDG_DATA_HOME/qo, or\n"
               "    ~/.local/share/qo when XDG_DATA_HOME is unset or not an absolute path;\n"
               "    qo uses it only if it is yours and no other user may write it, else\n"
               "    ~/.local/share/qo, else ~/.qo, and says so\n"
               "  the program started by itself: the folder it is started from\n"
               "A Qo.ini that holds no table is kept as Qo.ini.damaged (up to ten).\n");
}

namespace {

std::optional<int> PrintVersion(const char*, Options*, std::FILE* out, std::FILE*) {
  std::fprintf(out, "Qo %s\n", QO_VERSION);
  return 0;
}

std::optional<int> PrintHelp(const char*, Options*, std::FILE* out, std::FILE*) {
  PrintUsage(out);
  return 0;
}

int BadOption(const char* message, const char* argument, std::FILE* err) {
  std::fprintf(err, "qo: %s: %s\n", message, QuotedValue(argument).c_str());
  PrintUsage(err);
  return 2;
}

std::optional<int> SetZoom(const char* value, Options* options, std::FILE*, std::FILE* err) {
  const int zoom = win::sdl::ParseZoom(value);
  if (zoom == 0) return BadOption("no zoom from 1 to 8", value, err);
  options->zoom = zoom;
  return std::nullopt;
}

std::optional<int> SetBoard(const char* value, Options* options, std::FILE*, std::FILE* err) {
  options->board = ParseBoardName(value);
  if (options->board) return std::nullopt;
  std::fprintf(err, "qo: %s: %s\n", BadBoardMessage, value);
  return 2;
}

}  // namespace

std::optional<int> ReadOptions(int argc, const char* const* argv, Options* options, std::FILE* out,
                               std::FILE* err) {
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    const Option* found = nullptr;
    const char* value = nullptr;
    for (const Option& option : optionTable) {
      const size_t length = std::strlen(option.name);
      if (std::strncmp(argument, option.name, length) != 0) continue;
      if (argument[length] == '\0') {
        found = &option;
      } else if (argument[length] == '=' && option.valueName != nullptr) {
        found = &option;
        value = argument + length + 1;
      }
      if (found != nullptr) break;
    }
    if (found == nullptr) return BadOption("unknown option", argument, err);
    if (found->valueName != nullptr && value == nullptr) {
      if (i + 1 >= argc) return BadOption("missing value of", argument, err);
      value = argv[++i];
    }
    if (std::optional<int> code = found->apply(value, options, out, err)) {
      std::fflush(out);
      return code;
    }
  }
  return std::nullopt;
}

}  // namespace qo::sdl
