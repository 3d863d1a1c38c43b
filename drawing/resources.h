// The palette and every long-lived drawing object: made once at start-up in
// two stages around the window's creation, released at exit.
#pragma once

#include "drawing/gdi.h"

namespace qo {

inline constexpr gfx::Colour GridDotColour = gfx::Rgb(150, 150, 180);
inline constexpr gfx::Colour LightColour = gfx::Rgb(230, 230, 240);
inline constexpr gfx::Colour ShadowColour = gfx::Rgb(150, 150, 160);
inline constexpr int GlyphCanvasSize = 80;
// The status strip's font.
inline constexpr int StatusFontHeight = 15;
inline constexpr int StatusFontWeight = gfx::WeightThin;
inline constexpr const char* StatusFontFace = "Arial";
// The face of the tiles' digits.
inline constexpr const char* DigitFontFace = "Courier New";

enum PanelFontKind { TitleFont, TextFont };

// faceColour, faceBrush and blackBrush: before the window class exists.
void CreateFixedBrushes();
// The status font, palette, pens, brushes and both canvases.
void CreateDrawingResources(gfx::Window window);
// Makes a panel font, selects it into the board canvas, keeps it in
// panelFont and releases the one held before.
void SelectPanelFont(PanelFontKind kind);
// Releases the contexts first, then pens, brushes and fonts; the bitmaps,
// which the contexts held, go last with ReleaseCanvasBitmaps.
void ReleaseDrawingResources();
void ReleaseCanvasBitmaps();

}  // namespace qo
