// The champions panel: ten entries of one level under three level tabs.
#pragma once

namespace qo {

// Draws the panel of `level` into the board canvas; the caller presents.
void ShowChampions(int level);
// Handles a press on a level tab; false when the press lay on no tab.
bool ClickLevelTab(int x, int y);

}  // namespace qo
