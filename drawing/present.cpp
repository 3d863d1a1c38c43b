#include <cstdio>

#include "drawing/board.h"
#include "drawing/resources.h"
#include "game/state.h"

namespace qo {

namespace {

void DrawNumberText(gfx::Dc dc, int x, int y, const char* format, int value) {
  char text[32];
  const int length = std::snprintf(text, sizeof text, format, value);
  gfx::TextOutA(dc, x, y, text, length);
}

}  // namespace

void PresentFrame() {
  gfx::Dc dc = gfx::GetDC(game.mainWindow);
  gfx::BitBlt(dc, 0, 0, BoardWidth, BoardHeight, game.boardDc, 0, 0);
  gfx::SelectObject(dc, game.faceBrush);
  gfx::SelectObject(dc, game.facePen);
  gfx::Rectangle(dc, 0, BoardHeight, BoardWidth, BoardHeight + StatusHeight);
  gfx::SelectObject(dc, game.statusFont);
  gfx::SetBkColor(dc, game.faceColour);
  gfx::SetTextColor(dc, gfx::Rgb(0, 0, 255));
  const int textTop = BoardHeight + 3;
  DrawNumberText(dc, 10, textTop, "Search: %d", game.nextNumber);
  DrawNumberText(dc, 110, textTop, "Time: %d", game.elapsedSeconds);
  DrawNumberText(dc, 210, textTop, "Best time: %d",
                 game.bestTime[static_cast<std::size_t>(game.currentLevel)]);
  // Etched grooves: shadow at 100, 200, 300 with light just right of each.
  gfx::SelectObject(dc, game.lightPen);
  for (int x : {101, 201, 301}) {
    gfx::MoveToEx(dc, x, BoardHeight);
    gfx::LineTo(dc, x, BoardHeight + StatusHeight);
  }
  gfx::SelectObject(dc, game.shadowPen);
  for (int x : {100, 200, 300}) {
    gfx::MoveToEx(dc, x, BoardHeight);
    gfx::LineTo(dc, x, BoardHeight + StatusHeight);
  }
  gfx::ReleaseDC(game.mainWindow, dc);
}

}  // namespace qo
