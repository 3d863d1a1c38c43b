// The champions panel: ten entries of one level under three level tabs.
#pragma once

#include "drawing/gdi.h"
#include "game/state.h"

namespace qo {

// The panel's frame with the three level tabs, `level`'s label white: the
// champions view's and the statistics view's. Leaves the panel's text font
// selected on the panel's background colour.
void DrawLevelPanel(int level);
// The level of the tab a press lies on, -1 for none.
int LevelTabAt(int x, int y);
// One or two short lines in the panel's top left corner, between its edge,
// the tabs and the first row, in a smaller cut of the panel's face.
void DrawPanelNote(const char* first, const char* second, gfx::Colour colour);
// Why a file could not be written, in a few words.
const char* SaveFailureText(SaveFailure failure);

// Draws the panel of `level` into the board canvas; the caller presents.
void ShowChampions(int level);
// Handles a press on a level tab; false when the press lay on no tab.
bool ClickLevelTab(int x, int y);

}  // namespace qo
