// The program's entry point on Windows. The one option, --board NAME (or
// --board=NAME), deals that board first; a name that does not parse ends the
// program with one line on standard error and exit code 2. Other arguments
// are left alone, as they always were.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/deal.h"
#include "shell/app.h"

namespace {

// The board's name given on the command line, or null.
const char* BoardArgument(int argc, char** argv, bool* missing) {
  constexpr char option[] = "--board";
  constexpr std::size_t length = sizeof option - 1;
  const char* name = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], option) == 0) {
      if (i + 1 >= argc) {
        *missing = true;
        return nullptr;
      }
      name = argv[++i];
    } else if (std::strncmp(argv[i], option, length) == 0 && argv[i][length] == '=') {
      name = argv[i] + length + 1;
    }
  }
  return name;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showState) {
  bool missing = false;
  if (const char* name = BoardArgument(__argc, __argv, &missing); name != nullptr) {
    const auto board = qo::ParseBoardName(name);
    if (!board) {
      std::fprintf(stderr, "qo: %s: %s\n", qo::BadBoardMessage, name);
      return 2;
    }
    qo::ChooseBoard(*board);
  } else if (missing) {
    std::fprintf(stderr, "qo: missing value of: --board\n");
    return 2;
  }
  return qo::QoMain(showState);
}
