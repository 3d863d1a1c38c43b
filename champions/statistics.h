// The statistics view: for one level, under the champions view's three
// level tabs and in its frame, the number of dealt games, the best and the
// median time and the mean of the last ten, a plot of the last games' times
// with the tenth champion's time as a line, and the last board's name. The
// history is read when the view opens.
#pragma once

#include <cstdint>
#include <vector>

#include "champions/history.h"

namespace qo {

inline constexpr int PlottedGames = 50;
inline constexpr int MeanOfGames = 10;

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
