#include "champions/view.h"

#include <cstdio>

#include "drawing/board.h"
#include "drawing/resources.h"
#include "game/state.h"

namespace qo {

namespace {

int TabLeft(int level) { return BoardWidth - 222 + 42 * level; }
int TabRight(int level) { return BoardWidth - 182 + 42 * level; }
constexpr int TabTop = 28;
constexpr int TabBottom = 58;

}  // namespace

void ShowChampions(int level) {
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
}

bool ClickLevelTab(int x, int y) {
  for (int tab = 2; tab >= 0; --tab) {
    if (TabLeft(tab) < x && x < TabRight(tab) && TabTop < y && y < TabBottom) {
      if (tab != game.currentLevel) game.phase = PhaseChampions;
      ShowChampions(tab);
      PresentFrame();
      return true;
    }
  }
  return false;
}

}  // namespace qo
