// Integer zoom of the Linux window: every pixel of the window (menu bar,
// client area, pop-up) is shown as an N x N block, and pointer positions are
// divided back, so the game draws and sees exactly what it does at zoom 1.
//
// The zoom comes from `--zoom N` or the environment variable QO_ZOOM, else
// from the output's scale (a Wayland output the compositor scales, the
// browser's device pixel ratio; win_sdl.cpp), else from the desktop (an
// integer GDK_SCALE, else the X resource Xft.dpi / 96), else 1; in every case
// it is reduced until the window fits the usable area of the display. A
// QO_ZOOM or desktop scale that is no zoom is ignored with one warning line:
// the game always starts.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace win::sdl {

inline constexpr int MaxZoom = 8;

// "1" to "8" give that number; anything else 0.
int ParseZoom(const char* text);

// The zoom the desktop asks for: GDK_SCALE (`gdkScale`, may be null) when it
// is a whole number from 1 to MaxZoom, else Xft.dpi in the X resource string
// that `resources` gives (asked only then) divided by 96 and rounded down
// (at most MaxZoom), else 1. A GDK_SCALE that is set but no such number, or
// an Xft.dpi that is no number, is ignored with one line on `warnings`
// (none when null).
int DesktopZoom(const char* gdkScale, const std::function<std::string()>& resources,
                std::FILE* warnings = stderr);

// The largest zoom from `zoom` down to 1 at which a window whose content is
// `width` x `height` at zoom 1, plus `frameWidth` x `frameHeight` of frame
// that does not zoom, fits `usableWidth` x `usableHeight`.
int FitZoom(int zoom, int width, int height, int frameWidth, int frameHeight, int usableWidth,
            int usableHeight);

// The zoom asked for on the command line, 1 to 8.
void SetZoomOption(int zoom);
// Reads QO_ZOOM unless an option already set the zoom. A value that is no
// zoom from 1 to 8 is ignored with one line on `warnings`, and the desktop
// decides the zoom.
void ZoomFromEnvironment(std::FILE* warnings = stderr);
// The zoom asked for by option or QO_ZOOM; 0 when the desktop decides.
int RequestedZoom();

// The X server's resource string (what `xrdb -query` shows) of the X
// display `display` (an Xlib Display*), empty without one or resources.
std::string XResourceString(void* display);

}  // namespace win::sdl
