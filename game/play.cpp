#include "game/play.h"

#include "champions/completion.h"
#include "champions/history.h"
#include "champions/records.h"
#include "drawing/board.h"
#include "drawing/resources.h"
#include "game/state.h"
#include "shell/app.h"

namespace qo {

int FindTileAt(int x, int y) {
  for (int i = 0; i < TileCount(); ++i) {
    const Tile& t = game.board[static_cast<std::size_t>(i)];
    if (t.tileLeft < x && x < t.tileLeft + t.tileWidth && t.tileTop < y &&
        y < t.tileTop + t.tileHeight)
      return i;
  }
  return NoTile;
}

void EraseFoundTile(int index) {
  const Tile& t = game.board[static_cast<std::size_t>(index)];
  gfx::Dc dc = game.boardDc;
  gfx::SelectObject(dc, game.blackBrush);
  gfx::SelectObject(dc, game.blackPen);
  gfx::Rectangle(dc, t.tileLeft, t.tileTop, t.tileLeft + t.tileWidth, t.tileTop + t.tileHeight);
  // Only a blacked-out area shows pure black on a grid point: the background
  // has its dots, the frame its own colours, tiles only palette colours.
  // Points below the canvas read as invalid, never as black.
  for (int a = 0; a < BoardWidth + 1; a += 20) {
    for (int b = 0; b < BoardWidth + 1; b += 4) {
      if (gfx::GetPixel(dc, b, a) == 0) gfx::SetPixel(dc, b, a, GridDotColour);
      if (gfx::GetPixel(dc, a, b) == 0) gfx::SetPixel(dc, a, b, GridDotColour);
    }
  }
}

void CompleteGame() {
  PresentFrame();
  win::KillTimer(game.mainWindow, SecondsTimer);
  RecordGameInHistory();
  // A board the player chose may have been learnt: it never ranks.
  if (game.boardChosen) {
    game.recordRank = RanksPerLevel;
  } else {
    PlaceRecord();
  }
  ShowCompletion();
}

void PlayClick(int x, int y) {
  const int i = FindTileAt(x, y);
  if (i == NoTile) return;
  const int number = game.board[static_cast<std::size_t>(i)].tileNumber;
  if (number > game.nextNumber) {
    ++game.elapsedSeconds;
    ++game.wrongClicks;
    PresentFrame();
  } else if (number == game.nextNumber) {
    game.splits[static_cast<std::size_t>(number - 1)] = win::TickCount() - game.boardShownAt;
    EraseFoundTile(i);
    ++game.nextNumber;
    if (game.nextNumber > TileCount()) {
      CompleteGame();
    } else {
      PresentFrame();
    }
  }
}

}  // namespace qo
