#include "champions/completion.h"

#include <cstdio>

#include "drawing/board.h"
#include "drawing/resources.h"
#include "game/state.h"

namespace qo {

namespace {

constexpr int NameLeft = 115;
constexpr int NameTop = 207;
constexpr int NameStep = 24;
constexpr int CaretRow = 231;
constexpr int CaretWidth = 14;

void DrawTextAt(int x, int y, const char* text, int length) {
  gfx::TextOutA(game.boardDc, x, y, text, length);
}

void DrawFormatted(int x, int y, const char* format, int value) {
  char text[40];
  DrawTextAt(x, y, text, std::snprintf(text, sizeof text, format, value));
}

void DrawCaret(gfx::Colour colour) {
  const int left = NameLeft + NameStep * game.pendingNameLength;
  for (int j = 0; j < CaretWidth; ++j) gfx::SetPixel(game.boardDc, left + j, CaretRow, colour);
}

void DrawNameBox() { gfx::Rectangle(game.boardDc, 80, 170, BoardWidth - 80, 240); }

// The name as typed so far, in the panel's text font, bright green on black.
void ShowTypedName() {
  gfx::SelectObject(game.boardDc, game.panelFont);
  gfx::SetBkColor(game.boardDc, gfx::Rgb(0, 0, 0));
  gfx::SetTextColor(game.boardDc, gfx::Rgb(0, 255, 0));
  DrawPendingName();
  PresentFrame();
}

// Digits, the letters and the signs between them ('A' to 'z'), and the
// upper half of the character set (192 to 255, accented letters).
bool IsNameCode(std::uintptr_t code) {
  return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'z') ||
         (code >= 192 && code <= 255);
}

}  // namespace

void DrawPendingName() {
  for (int i = 0; i < game.pendingNameLength; ++i) {
    char text[8];
    const int length =
        std::snprintf(text, sizeof text, "%c", game.pendingName[static_cast<std::size_t>(i)]);
    DrawTextAt(NameLeft + NameStep * i, NameTop, text, length);
  }
}

void ShowCompletion() {
  gfx::Dc dc = game.boardDc;
  gfx::SelectObject(dc, game.paletteBrush[0]);
  gfx::SelectObject(dc, game.palettePen[4]);
  gfx::Rectangle(dc, 80, 50, BoardWidth - 80, 160);
  gfx::SetBkColor(dc, game.palette[0]);
  SelectPanelFont(TitleFont);
  gfx::SetTextColor(dc, gfx::Rgb(0, 180, 0));
  DrawFormatted(95, 57, "%d", TileCount());
  SelectPanelFont(TextFont);
  gfx::SetTextColor(dc, gfx::Rgb(0, 255, 0));
  DrawTextAt(235, 75, "complete!", 9);
  gfx::SetTextColor(dc, gfx::Rgb(255, 255, 0));
  // Half a character cell further left for each digit after the first.
  const int seconds = game.elapsedSeconds;
  const int x = seconds < 10 ? 125 : seconds < 100 ? 117 : 109;
  DrawFormatted(x, 120, "Your time is %d!", seconds);
  if (game.phase == PhaseNameEntry) {
    gfx::SetTextColor(dc, gfx::Rgb(0, 180, 0));
    DrawNameBox();
    DrawTextAt(115, 180, "Enter your name:", 16);
    gfx::SetTextColor(dc, gfx::Rgb(0, 255, 0));
    DrawPendingName();
  } else {
    game.phase = PhaseGameOver;
  }
  PresentFrame();
}

void TypeNameChar(std::uintptr_t code) {
  if (game.phase != PhaseNameEntry || game.pendingNameLength >= NameLength || !IsNameCode(code))
    return;
  game.pendingName[static_cast<std::size_t>(game.pendingNameLength)] =
      static_cast<std::int32_t>(code);
  DrawCaret(gfx::Rgb(0, 0, 0));
  ++game.pendingNameLength;
  ShowTypedName();
}

void EraseNameChar() {
  if (game.phase != PhaseNameEntry || game.pendingNameLength <= 0) return;
  // The brush, pen and font that ShowCompletion left current draw the box.
  DrawNameBox();
  gfx::SetTextColor(game.boardDc, gfx::Rgb(0, 180, 0));
  DrawTextAt(115, 180, "Enter your name:", 16);
  --game.pendingNameLength;
  game.pendingName[static_cast<std::size_t>(game.pendingNameLength)] = 0;
  ShowTypedName();
}

void BlinkCaret() {
  const bool caret = game.phase == PhaseNameEntry;
  if (caret) DrawCaret(game.caretSign > 0 ? gfx::Rgb(0, 255, 0) : gfx::Rgb(0, 0, 0));
  game.caretSign = -game.caretSign;
  // Without a name box the tick changes no pixel: nothing to present.
  if (caret) PresentFrame();
}

}  // namespace qo
