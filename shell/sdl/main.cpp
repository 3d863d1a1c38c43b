// The Linux game: the shell's entry point on the SDL2 window layer.
#include "shell/app.h"
#include "shell/sdl/sdl_backend.h"
#include "shell/sdl/zoom.h"

int main(int argc, char** argv) {
  if (const int code = win::sdl::ZoomArguments(argc, argv); code != 0) return code;
  if (!win::sdl::OpenDisplay()) return 1;
  return qo::QoMain(1);
}
