#include <cstring>

#include "drawing/board.h"
#include "drawing/resources.h"
#include "game/state.h"

namespace qo {

namespace {

constexpr const char* AuthorLine = "the Qo team";
constexpr const char* ContactLine = "team@qo.invalid";

void DrawText(int x, int y, gfx::Colour colour, const char* text) {
  gfx::SetTextColor(game.boardDc, colour);
  gfx::TextOutA(game.boardDc, x, y, text, static_cast<int>(std::strlen(text)));
}

}  // namespace

void ShowAbout() {
  gfx::SelectObject(game.boardDc, game.paletteBrush[0]);
  gfx::SelectObject(game.boardDc, game.palettePen[4]);
  gfx::Rectangle(game.boardDc, 80, 50, BoardWidth - 80, 210);
  gfx::SetBkColor(game.boardDc, game.palette[0]);
  SelectPanelFont(TitleFont);
  DrawText(176, 57, gfx::Rgb(255, 255, 0), "Qo");
  SelectPanelFont(TextFont);
  DrawText(97, 100, gfx::Rgb(0, 180, 0), "programming:");
  DrawText(97, 125, gfx::Rgb(0, 255, 0), AuthorLine);
  DrawText(97, 150, gfx::Rgb(0, 180, 0), "e-mail:");
  DrawText(97, 175, gfx::Rgb(0, 255, 0), ContactLine);
  PresentFrame();
}

}  // namespace qo
