// The Linux game: the shell's entry point on the SDL2 window layer.
#include "shell/app.h"
#include "shell/sdl/options.h"

int main(int argc, char** argv) {
  qo::sdl::Options options;
  if (auto code = qo::sdl::ReadOptions(argc, argv, &options, stdout, stderr)) return *code;
  return qo::QoMain(1);
}
