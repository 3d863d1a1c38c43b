// The player's clicks on the board during play.
#pragma once

namespace qo {

inline constexpr int NoTile = -1;

void PlayClick(int x, int y);
// The first tile, in index order, that strictly contains the point, or NoTile.
int FindTileAt(int x, int y);
// Blacks tile `index` out on the board canvas and puts the grid dots back.
void EraseFoundTile(int index);
void CompleteGame();

}  // namespace qo
