// The tables qo-resgen writes from the pixel art at build time.
#pragma once

#include "resources/resources.h"

namespace res {

extern const Resource generatedIcons[];
extern const int generatedIconCount;
extern const Resource generatedCursors[];
extern const int generatedCursorCount;

}  // namespace res
