// The statistics view: for one level, under the champions view's three
// level tabs and in its frame, the number of dealt games, the best and the
// median time and the mean of the last ten, a plot of the last games' times
// with the tenth champion's time as a line, and the last board's name. The
// history is read when the view opens.
#pragma once

#include <cstdint>
#include <vector>

#include "champions/history.h"
#include "drawing/gdi.h"
#include "game/state.h"

namespace qo {

inline constexpr int PlottedGames = 50;
inline constexpr int MeanOfGames = 10;

// The view's geometry and colours on the board canvas.
namespace statistics_view {

// The rows of figures: labels at the left, values ending at the right.
inline constexpr int RowsLeft = 115;
inline constexpr int RowsRight = BoardWidth - 115;
inline constexpr int FirstRowTop = 68;
inline constexpr int RowHeight = 25;
inline constexpr int CharWidth = 16;  // of the panel's text font

// The plot: one bar a game in slots of BarSlot pixels, oldest at the left,
// standing on the base line.
inline constexpr int PlotLeft = RowsLeft;
inline constexpr int PlotTop = 176;
inline constexpr int PlotBase = 296;  // the base line's row
inline constexpr int BarSlot = 5;
inline constexpr int BarWidth = 4;
inline constexpr int PlotHeight = PlotBase - PlotTop;
inline constexpr int PlotRight = PlotLeft + BarSlot * PlottedGames;

// The board's name below the plot, in the note's smaller face.
inline constexpr int NameTop = 305;
inline constexpr int SmallHeight = 16;
inline constexpr int SmallWidth = 8;

inline constexpr gfx::Colour LabelColour = gfx::Rgb(0, 180, 0);
inline constexpr gfx::Colour ValueColour = gfx::Rgb(0, 255, 0);
inline constexpr gfx::Colour DealtColour = gfx::Rgb(0, 180, 0);
inline constexpr gfx::Colour ChosenColour = gfx::Rgb(0, 160, 255);
inline constexpr gfx::Colour ChampionLineColour = gfx::Rgb(255, 255, 0);
inline constexpr gfx::Colour BaseColour = gfx::Rgb(200, 200, 200);

}  // namespace statistics_view

// What the view shows of one level's games.
struct LevelStatistics {
  int games = 0;  // lines of the level, dealt and chosen
  int dealt = 0;  // the games the figures count: dealt boards only
  std::int32_t best = 0;
  std::int64_t medianTwice = 0;        // twice the median, which may end in .5
  std::int64_t meanTenths = 0;         // the mean of the last ten in tenths, rounded
  std::vector<HistoryRecord> plotted;  // the last PlottedGames, oldest first
  int lastBoard = 0;                   // the seed of the level's last game
};
LevelStatistics ComputeStatistics(const std::vector<HistoryRecord>& records, int level);

// Reads the history file for the view.
void LoadStatistics();
// Draws the view of `level` into the board canvas; the caller presents.
void ShowStatistics(int level);
// Handles a press on a level tab of the view; false when it lay on none.
bool ClickStatisticsTab(int x, int y);

}  // namespace qo
