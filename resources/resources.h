// The icons and cursors linked into the program, found by name the way the
// window layer's LoadIconA and LoadCursorA look them up. The menu is found
// through win::FindMenuResource (shell/win.h).
#pragma once

#include <cstdint>

namespace res {

// Pixels 0xAARRGGBB, row by row from the top; alpha is 0 or 255.
struct Image {
  int width;
  int height;
  int hotX;
  int hotY;
  const std::uint32_t* argb;
};

struct Resource {
  const char* name;
  const Image* images;
  int count;
};

// Names compare without regard to case; null when there is none.
const Resource* FindIcon(const char* name);
const Resource* FindCursor(const char* name);

// The image of `resource` closest to `size` pixels wide, preferring the
// larger of two equally close ones.
const Image* BestImage(const Resource& resource, int size);

}  // namespace res
