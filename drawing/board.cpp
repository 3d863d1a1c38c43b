#include "drawing/board.h"

#include <algorithm>

#include "drawing/resources.h"
#include "game/deal.h"
#include "game/state.h"

namespace qo {

void PaintBoardBackground() {
  gfx::Dc dc = game.boardDc;
  gfx::SelectObject(dc, game.blackBrush);
  gfx::SelectObject(dc, game.shadowPen);
  gfx::Rectangle(dc, 0, 0, BoardWidth, BoardHeight);
  // Both loops run to the board's width; points below the canvas are
  // clipped by SetPixel.
  for (int r = 0; r < BoardWidth + 1; r += 20) {
    for (int s = 0; s < BoardWidth + 1; s += 4) {
      gfx::SetPixel(dc, s, r, GridDotColour);
      gfx::SetPixel(dc, r, s, GridDotColour);
    }
  }
  gfx::SelectObject(dc, game.shadowPen);
  gfx::MoveToEx(dc, 0, 0);
  gfx::LineTo(dc, BoardWidth - 1, 0);
  gfx::SelectObject(dc, game.lightPen);
  gfx::LineTo(dc, BoardWidth - 1, BoardHeight - 1);
  gfx::LineTo(dc, 0, BoardHeight - 1);
  gfx::SelectObject(dc, game.shadowPen);
  gfx::LineTo(dc, 0, 0);
}

void PaintTile(int index) {
  const Tile& t = game.board[static_cast<std::size_t>(index)];
  gfx::SelectObject(game.boardDc, game.paletteBrush[static_cast<std::size_t>(t.tileFill)]);
  gfx::SelectObject(game.boardDc, game.palettePen[static_cast<std::size_t>(t.tileInk)]);
  gfx::Rectangle(game.boardDc, t.tileLeft, t.tileTop, t.tileLeft + t.tileWidth,
                 t.tileTop + t.tileHeight);
  DrawTileDigits(t.tileLeft + 1, t.tileTop + 1, t.tileWidth - 2, t.tileHeight - 2, t.tileNumber,
                 t.tileInk, t.tileFill, gfx::WeightBold);
}

void PaintNewBoard() {
  PaintBoardBackground();
  for (int i = 0; i < TileCount(); ++i) {
    PaintTile(i);
    PresentFrame();
  }
  PresentFrame();
}

void RedrawBoard() {
  PaintBoardBackground();
  for (int i = 0; i < TileCount(); ++i) {
    if (game.board[static_cast<std::size_t>(i)].tileNumber >= game.nextNumber) PaintTile(i);
  }
  PresentFrame();
}

std::vector<DigitFontSize> DigitFontSizes(Level level) {
  std::vector<DigitFontSize> sizes;
  for (int i = 0; i < levelCellCount[static_cast<std::size_t>(level)]; ++i) {
    // Inside the outline, as PaintTile passes it; one digit fills the width,
    // each of two digits half of it (DrawTileDigits).
    const TileSize tile = TileSizePlan(i);
    for (const int width : {tile.width - 2, (tile.width - 2) / 2}) {
      const DigitFontSize size{tile.height - 2, width};
      if (std::none_of(sizes.begin(), sizes.end(), [&](const DigitFontSize& s) {
            return s.height == size.height && s.width == size.width;
          })) {
        sizes.push_back(size);
      }
    }
  }
  return sizes;
}

void DrawTileDigits(int x, int y, int w, int h, int number, int ink, int fill, int weight) {
  const int digitWidth = number <= 9 ? w : w / 2;
  gfx::Dc glyph = game.glyphDc;
  gfx::Font font = gfx::CreateFontA(h, digitWidth, weight, DigitFontFace);
  gfx::Font previous = gfx::SelectObject(glyph, font);
  gfx::SetBkColor(glyph, game.palette[static_cast<std::size_t>(fill)]);
  gfx::SetTextColor(glyph, game.palette[static_cast<std::size_t>(ink)]);
  gfx::SelectObject(glyph, game.paletteBrush[static_cast<std::size_t>(fill)]);
  gfx::SelectObject(glyph, game.palettePen[static_cast<std::size_t>(fill)]);
  gfx::Rectangle(glyph, 0, 0, GlyphCanvasSize, GlyphCanvasSize);
  char digit = 0;
  if (number > 9) {
    digit = static_cast<char>('0' + number / 10);
    gfx::TextOutA(glyph, 0, 0, &digit, 1);
    gfx::BitBlt(game.boardDc, x, y, digitWidth, h, glyph, 0, 0);
    gfx::Rectangle(glyph, 0, 0, GlyphCanvasSize, GlyphCanvasSize);
  }
  digit = static_cast<char>('0' + number % 10);
  gfx::TextOutA(glyph, 0, 0, &digit, 1);
  gfx::BitBlt(game.boardDc, number > 9 ? x + digitWidth : x, y, digitWidth, h, glyph, 0, 0);
  gfx::SelectObject(glyph, previous);
  gfx::DeleteObject(font);
}

}  // namespace qo
