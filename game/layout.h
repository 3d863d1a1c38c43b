// Scattering the dealt tiles without overlap and pairing their colours.
#pragma once

#include "drawing/gdi.h"

namespace qo {

inline constexpr int PlacementRetryLimit = 1000;
inline constexpr int ContrastThreshold = 200;

// The palette's colours, fixed; CreateDrawingResources copies them into the
// game state's palette.
extern const gfx::Colour PaletteColours[20];

// An ink and fill form an acceptable pair when some channel differs by at
// least ContrastThreshold.
bool IsContrastingPair(gfx::Colour ink, gfx::Colour fill);

void LayOutBoard();

// How many placement passes the last LayOutBoard needed (1 without restart).
int LastPlacementPasses();

}  // namespace qo
