// Painting the board canvas: background, tiles, digits, a new board tile by
// tile, and the whole board again after a panel.
#pragma once

#include <vector>

#include "game/state.h"

namespace qo {

void PaintBoardBackground();
void PaintTile(int index);
void PaintNewBoard();
void RedrawBoard();
void DrawTileDigits(int x, int y, int w, int h, int number, int ink, int fill, int weight);
// Copies the board canvas to the window and draws the status strip below it.
void PresentFrame();
void ShowAbout();

// The digit fonts (cell height, cell width) that painting a new board of
// `level` asks for, each once.
struct DigitFontSize {
  int height;
  int width;
};
std::vector<DigitFontSize> DigitFontSizes(Level level);

}  // namespace qo
