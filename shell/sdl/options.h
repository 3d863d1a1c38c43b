// The command line of the Linux game: --version and --help, which answer and
// end the program before any window opens, --zoom N, which sets how the
// window is shown, and --board NAME, which deals that board first.
#pragma once

#include <cstdio>
#include <optional>

#include "game/deal.h"

namespace qo::sdl {

// What the options set.
struct Options {
  int zoom = 0;                        // 1 to 8 from --zoom; 0 leaves it to QO_ZOOM or the desktop
  std::optional<qo::BoardName> board;  // from --board: the first game's board
};

// Reads the arguments after the program name. Returns the exit code to end
// with at once (0 after --version or --help, 2 after an unknown or malformed
// option, with the usage on `err`; 2 and one line for a board name that does
// not parse), or nothing when the game is to start.
std::optional<int> ReadOptions(int argc, const char* const* argv, Options* options, std::FILE* out,
                               std::FILE* err);

// The usage: the options and a line on the game.
void PrintUsage(std::FILE* to);

}  // namespace qo::sdl
