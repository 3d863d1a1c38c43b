// The Linux game: the shell's entry point on the SDL2 window layer.
#include <cstdio>
#include <cstdlib>

#include "drawing/software/fonts.h"
#include "shell/app.h"
#include "shell/sdl/end_signals.h"
#include "shell/sdl/options.h"
#include "shell/sdl/sdl_backend.h"
#ifdef __EMSCRIPTEN__
#include "shell/sdl/sdl_window.h"
#endif
#include "shell/sdl/zoom.h"

int main(int argc, char** argv) {
#ifndef __EMSCRIPTEN__
  win::sdl::HoldEndSignals();  // until the display is open
#endif
  qo::sdl::Options options;
  if (auto code = qo::sdl::ReadOptions(argc, argv, &options, stdout, stderr)) return *code;
  if (options.board) qo::ChooseBoard(*options.board);
  if (options.zoom != 0) {
    win::sdl::SetZoomOption(options.zoom);
  } else {
    win::sdl::ZoomFromEnvironment(stderr);
  }
#ifdef __EMSCRIPTEN__
  // The browser: no thread to prepare the fonts on; the page's storage.
  if (!win::sdl::OpenDisplay()) return 1;
  win::sdl::web::SetUp();
  const int code = qo::QoMain(1);
  win::sdl::web::Ended(code);
  return code;
#else
  // fontconfig and the faces of the menu, the status strip and the digits
  // get ready while SDL opens the display; the first text waits for them.
  gfx::sw::PrepareFaces(win::sdl::StartUpFonts());
  if (!win::sdl::OpenDisplay()) {
    gfx::sw::AwaitPreparedFaces();
    return 1;
  }
  win::sdl::EndOnSignals();
  const int code = qo::QoMain(1);
  win::sdl::HoldEndSignals();
  return code;
#endif
}
