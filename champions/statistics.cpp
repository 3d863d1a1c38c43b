#include "champions/statistics.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "champions/champions_file.h"
#include "champions/save_failure.h"
#include "champions/view.h"
#include "drawing/board.h"
#include "drawing/resources.h"
#include "game/deal.h"
#include "game/state.h"

namespace qo {
namespace {

using namespace statistics_view;

// The history as the view last read it, and why that failed (0: it did not).
std::vector<HistoryRecord> loadedRecords;
int loadError = 0;

void DrawText(gfx::Dc dc, int x, int y, const std::string& text) {
  gfx::TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

void DrawRow(gfx::Dc dc, int row, const char* label, const std::string& value) {
  const int y = FirstRowTop + RowHeight * row;
  gfx::SetTextColor(dc, LabelColour);
  DrawText(dc, RowsLeft, y, label);
  gfx::SetTextColor(dc, ValueColour);
  DrawText(dc, RowsRight - CharWidth * static_cast<int>(value.size()), y, value);
}

// A number of halves or tenths as decimals: "52", "52.5", "52.3".
std::string Decimal(std::int64_t units, int perOne, bool keepZero) {
  std::string text = std::to_string(units / perOne);
  const std::int64_t fraction = units % perOne;
  if (fraction != 0 || keepZero) text += "." + std::to_string(fraction * 10 / perOne);
  return text;
}

// The bars and the line: scaled so the highest of them reaches the top.
void DrawPlot(gfx::Dc dc, const LevelStatistics& stats, std::int32_t championTime) {
  std::int64_t top = championTime;
  for (const HistoryRecord& record : stats.plotted)
    top = std::max<std::int64_t>(top, record.seconds);
  if (top <= 0) top = 1;
  auto heightOf = [&](std::int64_t seconds) {
    return static_cast<int>(std::max<std::int64_t>(1, seconds * PlotHeight / top));
  };
  const gfx::Brush dealtBrush = gfx::CreateSolidBrush(DealtColour);
  const gfx::Pen dealtPen = gfx::CreatePen(DealtColour);
  const gfx::Brush chosenBrush = gfx::CreateSolidBrush(ChosenColour);
  const gfx::Pen chosenPen = gfx::CreatePen(ChosenColour);
  const gfx::Pen basePen = gfx::CreatePen(BaseColour);
  const gfx::Pen linePen = gfx::CreatePen(ChampionLineColour);
  int x = PlotLeft;
  for (const HistoryRecord& record : stats.plotted) {
    gfx::SelectObject(dc, record.chosen ? chosenBrush : dealtBrush);
    gfx::SelectObject(dc, record.chosen ? chosenPen : dealtPen);
    gfx::Rectangle(dc, x, PlotBase - heightOf(record.seconds), x + BarWidth, PlotBase);
    x += BarSlot;
  }
  gfx::SelectObject(dc, basePen);
  gfx::MoveToEx(dc, PlotLeft, PlotBase);
  gfx::LineTo(dc, PlotRight, PlotBase);
  if (championTime > 0) {
    const int y = PlotBase - heightOf(championTime);
    gfx::SelectObject(dc, linePen);
    gfx::MoveToEx(dc, PlotLeft, y);
    gfx::LineTo(dc, PlotRight, y);
  }
  // The panel's pen and brush stay selected, as after any panel.
  gfx::SelectObject(dc, game.paletteBrush[0]);
  gfx::SelectObject(dc, game.palettePen[4]);
  gfx::DeleteObject(dealtBrush);
  gfx::DeleteObject(dealtPen);
  gfx::DeleteObject(chosenBrush);
  gfx::DeleteObject(chosenPen);
  gfx::DeleteObject(basePen);
  gfx::DeleteObject(linePen);
}

void DrawBoardName(gfx::Dc dc, int level, int seed) {
  const gfx::Font font = gfx::CreateFontA(SmallHeight, SmallWidth, gfx::WeightBold, "Courier New");
  gfx::SelectObject(dc, font);
  gfx::SetTextColor(dc, BaseColour);
  DrawText(dc, RowsLeft, NameTop,
           "board " + FormatBoardName(levelCellCount[static_cast<std::size_t>(level)], seed));
  gfx::SelectObject(dc, game.panelFont);
  gfx::DeleteObject(font);
}

// The tenth champion's time, if the tenth place holds a record: with an
// empty place every time ranks, and there is no line to beat.
std::int32_t TenthChampionTime(int level) {
  const ChampionEntry& tenth =
      game.championTable[static_cast<std::size_t>(level)][RanksPerLevel - 1];
  const std::int32_t time = EntryTime(tenth);
  return time >= EmptyEntryTime ? 0 : time;
}

}  // namespace

LevelStatistics ComputeStatistics(const std::vector<HistoryRecord>& records, int level) {
  LevelStatistics stats;
  std::vector<std::int32_t> dealt;
  for (const HistoryRecord& record : records) {
    if (record.level != level) continue;
    ++stats.games;
    stats.lastBoard = record.board;
    if (!record.chosen) dealt.push_back(record.seconds);
  }
  // The last PlottedGames, found from the end.
  int wanted = std::min(stats.games, PlottedGames);
  stats.plotted.resize(static_cast<std::size_t>(wanted));
  for (auto it = records.rbegin(); it != records.rend() && wanted > 0; ++it) {
    if (it->level == level) stats.plotted[static_cast<std::size_t>(--wanted)] = *it;
  }
  stats.dealt = static_cast<int>(dealt.size());
  if (dealt.empty()) return stats;
  const std::size_t ten = std::min<std::size_t>(dealt.size(), MeanOfGames);
  std::int64_t sum = 0;
  for (std::size_t i = dealt.size() - ten; i < dealt.size(); ++i) sum += dealt[i];
  const auto count = static_cast<std::int64_t>(ten);
  stats.meanTenths = (sum * 10 + count / 2) / count;
  const std::size_t half = dealt.size() / 2;
  std::nth_element(dealt.begin(), dealt.begin() + static_cast<std::ptrdiff_t>(half), dealt.end());
  const std::int32_t upper = dealt[half];
  if (dealt.size() % 2 == 1) {
    stats.medianTwice = 2 * static_cast<std::int64_t>(upper);
  } else {
    const std::int32_t lower =
        *std::max_element(dealt.begin(), dealt.begin() + static_cast<std::ptrdiff_t>(half));
    stats.medianTwice = static_cast<std::int64_t>(lower) + upper;
  }
  stats.best = *std::min_element(dealt.begin(), dealt.end());
  return stats;
}

void LoadStatistics() {
  loadedRecords.clear();
  loadError = ReadHistoryFile(HistoryFileName, &loadedRecords);
}

void ShowStatistics(int level) {
  DrawLevelPanel(level);
  gfx::Dc dc = game.boardDc;
  if (game.historyFailure != SaveFailure::NoFailure) {
    DrawPanelNote("Not saved:", SaveFailureText(game.historyFailure), gfx::Rgb(255, 255, 0));
  } else if (loadError != 0) {
    DrawPanelNote("Not read:", SaveFailureText(SaveFailureOf(loadError)), gfx::Rgb(255, 255, 0));
  } else {
    DrawPanelNote("Statistics", nullptr, gfx::Rgb(255, 255, 255));
  }
  const LevelStatistics stats = ComputeStatistics(loadedRecords, level);
  if (stats.games == 0) {
    gfx::SetTextColor(dc, LabelColour);
    DrawText(dc, RowsLeft, FirstRowTop + RowHeight, "No games yet");
    return;
  }
  const bool any = stats.dealt > 0;
  DrawRow(dc, 0, "Games", std::to_string(stats.games));
  DrawRow(dc, 1, "Best", any ? std::to_string(stats.best) : "-");
  DrawRow(dc, 2, "Median", any ? Decimal(stats.medianTwice, 2, false) : "-");
  DrawRow(dc, 3, "Mean of 10", any ? Decimal(stats.meanTenths, 10, true) : "-");
  DrawPlot(dc, stats, TenthChampionTime(level));
  DrawBoardName(dc, level, stats.lastBoard);
}

bool ClickStatisticsTab(int x, int y) {
  const int tab = LevelTabAt(x, y);
  if (tab < 0) return false;
  ShowStatistics(tab);
  PresentFrame();
  return true;
}

}  // namespace qo
