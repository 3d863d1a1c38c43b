#include "drawing/resources.h"

#include "game/layout.h"
#include "game/state.h"

namespace qo {

void CreateFixedBrushes() {
  game.faceColour = gfx::GetSysColorButtonFace();
  game.faceBrush = gfx::CreateSolidBrush(game.faceColour);
  game.blackBrush = gfx::CreateSolidBrush(gfx::Rgb(0, 0, 0));
}

void CreateDrawingResources(gfx::Window window) {
  game.statusFont = gfx::CreateFontA(StatusFontHeight, 0, StatusFontWeight, StatusFontFace);
  for (int i = 0; i < PaletteSize; ++i)
    game.palette[static_cast<std::size_t>(i)] = PaletteColours[i];
  game.facePen = gfx::CreatePen(game.faceColour);
  game.lightPen = gfx::CreatePen(LightColour);
  game.shadowPen = gfx::CreatePen(ShadowColour);
  game.blackPen = gfx::CreatePen(gfx::Rgb(0, 0, 0));
  for (std::size_t i = 0; i < PaletteSize; ++i) {
    game.paletteBrush[i] = gfx::CreateSolidBrush(game.palette[i]);
    game.palettePen[i] = gfx::CreatePen(game.palette[i]);
  }
  gfx::Dc windowDc = gfx::GetDC(window);
  game.boardDc = gfx::CreateCompatibleDC(windowDc);
  game.glyphDc = gfx::CreateCompatibleDC(windowDc);
  // Compatible with the window, not with the memory contexts, whose default
  // bitmap has one bit per pixel on the platform.
  game.boardBitmap = gfx::CreateCompatibleBitmap(windowDc, BoardWidth, BoardHeight);
  game.glyphBitmap = gfx::CreateCompatibleBitmap(windowDc, GlyphCanvasSize, GlyphCanvasSize);
  gfx::SelectObject(game.boardDc, game.boardBitmap);
  gfx::SelectObject(game.glyphDc, game.glyphBitmap);
  gfx::ReleaseDC(window, windowDc);
}

void SelectPanelFont(PanelFontKind kind) {
  gfx::Font font = kind == TitleFont ? gfx::CreateFontA(48, 64, gfx::WeightBold, "Courier New")
                                     : gfx::CreateFontA(24, 16, gfx::WeightBold, "Courier New");
  gfx::SelectObject(game.boardDc, font);
  if (game.panelFont != nullptr) gfx::DeleteObject(game.panelFont);
  game.panelFont = font;
}

void ReleaseDrawingResources() {
  gfx::DeleteDC(game.boardDc);
  gfx::DeleteDC(game.glyphDc);
  game.boardDc = nullptr;
  game.glyphDc = nullptr;
  gfx::DeleteObject(game.facePen);
  gfx::DeleteObject(game.faceBrush);
  gfx::DeleteObject(game.lightPen);
  gfx::DeleteObject(game.shadowPen);
  gfx::DeleteObject(game.blackBrush);
  gfx::DeleteObject(game.blackPen);
  game.facePen = nullptr;
  game.faceBrush = nullptr;
  game.lightPen = nullptr;
  game.shadowPen = nullptr;
  game.blackBrush = nullptr;
  game.blackPen = nullptr;
  for (std::size_t i = 0; i < PaletteSize; ++i) {
    gfx::DeleteObject(game.paletteBrush[i]);
    gfx::DeleteObject(game.palettePen[i]);
    game.paletteBrush[i] = nullptr;
    game.palettePen[i] = nullptr;
  }
  if (game.panelFont != nullptr) gfx::DeleteObject(game.panelFont);
  gfx::DeleteObject(game.statusFont);
  game.panelFont = nullptr;
  game.statusFont = nullptr;
}

void ReleaseCanvasBitmaps() {
  gfx::DeleteObject(game.boardBitmap);
  gfx::DeleteObject(game.glyphBitmap);
  game.boardBitmap = nullptr;
  game.glyphBitmap = nullptr;
}

}  // namespace qo
