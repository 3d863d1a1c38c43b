// The command line of the Linux game: --version and --help, which answer and
// end the program before any window opens. No option changes the game.
#pragma once

#include <cstdio>
#include <optional>

namespace qo::sdl {

// What the options set for the game; nothing yet.
struct Options {};

// Reads the arguments after the program name. Returns the exit code to end
// with at once (0 after --version or --help, 2 after an unknown or malformed
// option, with the usage on `err`), or nothing when the game is to start.
std::optional<int> ReadOptions(int argc, const char* const* argv, Options* options, std::FILE* out,
                               std::FILE* err);

}  // namespace qo::sdl
