#include "champions/view.h"

#include <cstdio>
#include <cstring>

#include "drawing/board.h"
#include "drawing/resources.h"
#include "game/state.h"

namespace qo {

namespace {

int TabLeft(int level) { return BoardWidth - 222 + 42 * level; }
int TabRight(int level) { return BoardWidth - 182 + 42 * level; }
constexpr int TabTop = 28;
constexpr int TabBottom = 58;

// The panel's note (a record or a game that could not be saved): two short
// lines in the top left corner, between the edge, the tabs and the first row, in
// a smaller cut of the panel's face.
constexpr int NoteLeft = 108;
constexpr int NoteTop = 35;
constexpr int NoteLineHeight = 16;
constexpr int NoteCharWidth = 8;

const char* ReasonText(SaveFailure failure) {
  switch (failure) {
    case SaveFailure::NoPermission:
      return "no permission";
    case SaveFailure::NotRegularFile:
      return "not a regular file";
    case SaveFailure::DiskFull:
      return "disk full";
    case SaveFailure::NotATable:
      return "not a table";
    case SaveFailure::TooManySaves:
      return "too many saves";
    case SaveFailure::WriteError:
    case SaveFailure::NoFailure:
      break;
  }
  return "write error";
}

void DrawText(gfx::Dc dc, int x, int y, const char* text) {
  gfx::TextOutA(dc, x, y, text, static_cast<int>(std::strlen(text)));
}

}  // namespace

void DrawLevelPanel(int level) {
  gfx::Dc dc = game.boardDc;
  gfx::SelectObject(dc, game.paletteBrush[0]);
  gfx::SelectObject(dc, game.palettePen[4]);
  gfx::Rectangle(dc, 100, 30, BoardWidth - 100, 330);
  for (int tab = 2; tab >= 0; --tab)
    gfx::Rectangle(dc, TabLeft(tab), TabTop, TabRight(tab), TabBottom);
  gfx::SetBkColor(dc, game.palette[0]);
  SelectPanelFont(TextFont);
  for (int tab = 0; tab < LevelCount; ++tab) {
    gfx::SetTextColor(dc, tab == level ? gfx::Rgb(255, 255, 255) : gfx::Rgb(200, 200, 200));
    char label[8];
    const int length =
        std::snprintf(label, sizeof label, "%d", levelCellCount[static_cast<std::size_t>(tab)]);
    gfx::TextOutA(dc, BoardWidth - 218 + 42 * tab, 33, label, length);
  }
}

int LevelTabAt(int x, int y) {
  for (int tab = 2; tab >= 0; --tab) {
    if (TabLeft(tab) < x && x < TabRight(tab) && TabTop < y && y < TabBottom) return tab;
  }
  return -1;
}

void DrawPanelNote(const char* first, const char* second, gfx::Colour colour) {
  gfx::Dc dc = game.boardDc;
  const gfx::Font font =
      gfx::CreateFontA(NoteLineHeight, NoteCharWidth, gfx::WeightBold, "Courier New");
  gfx::SelectObject(dc, font);
  gfx::SetBkColor(dc, game.palette[0]);
  gfx::SetTextColor(dc, colour);
  DrawText(dc, NoteLeft, NoteTop, first);
  if (second != nullptr) DrawText(dc, NoteLeft, NoteTop + NoteLineHeight, second);
  // The panel's font stays the one selected, as after any panel.
  gfx::SelectObject(dc, game.panelFont);
  gfx::DeleteObject(font);
}

const char* SaveFailureText(SaveFailure failure) { return ReasonText(failure); }

void ShowChampions(int level) {
  DrawLevelPanel(level);
  gfx::Dc dc = game.boardDc;
  const auto& entries = game.championTable[static_cast<std::size_t>(level)];
  for (int r = 0; r < RanksPerLevel; ++r) {
    const ChampionEntry& entry = entries[static_cast<std::size_t>(r)];
    const bool marked = r == game.recordRank && game.phase == PhaseRecordSaved;
    gfx::SetTextColor(dc, marked ? gfx::Rgb(0, 255, 0) : gfx::Rgb(0, 180, 0));
    const int y = 70 + 25 * r;
    // The name is the bytes before the first zero byte.
    char name[NameLength];
    int length = 0;
    while (length < NameLength) {
      const char byte = static_cast<char>(entry.name(length) & 0xFF);
      if (byte == 0) break;
      name[length++] = byte;
    }
    if (length > 0) gfx::TextOutA(dc, 115, y, name, length);
    const char time[3] = {static_cast<char>(entry.timeDigit(0)),
                          static_cast<char>(entry.timeDigit(1)),
                          static_cast<char>(entry.timeDigit(2))};
    if (!(time[0] == '0' && time[1] == '0' && time[2] == '0'))
      gfx::TextOutA(dc, BoardWidth - 164, y, time, 3);
  }
  if (game.phase != PhaseRecordSaved) return;
  if (game.saveFailure != SaveFailure::NoFailure) {
    // The record just stored lives in this run's table only, and why.
    DrawPanelNote("Not saved:", ReasonText(game.saveFailure), gfx::Rgb(255, 255, 0));
  } else if (game.damagedTableKeptAside) {
    // The file that held no table was kept under another name.
    DrawPanelNote("Damaged table", "kept aside", gfx::Rgb(255, 255, 0));
  }
}

bool ClickLevelTab(int x, int y) {
  const int tab = LevelTabAt(x, y);
  if (tab < 0) return false;
  if (tab != game.currentLevel) game.phase = PhaseChampions;
  ShowChampions(tab);
  PresentFrame();
  return true;
}

}  // namespace qo
