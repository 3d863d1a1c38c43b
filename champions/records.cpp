#include "champions/records.h"

#include "champions/champions_file.h"
#include "game/state.h"

namespace qo {

void PlaceRecord() {
  game.recordRank = RanksPerLevel;
  const auto& level = game.championTable[static_cast<std::size_t>(game.currentLevel)];
  for (int i = 0; i < RanksPerLevel; ++i) {
    if (game.elapsedSeconds < EmptyEntryTime &&
        game.elapsedSeconds < EntryTime(level[static_cast<std::size_t>(i)])) {
      game.recordRank = i;
      game.phase = PhaseNameEntry;
      if (i == 0) game.bestTime[static_cast<std::size_t>(game.currentLevel)] = game.elapsedSeconds;
      return;
    }
  }
}

void StoreRecord() {
  auto& level = game.championTable[static_cast<std::size_t>(game.currentLevel)];
  const int r = game.recordRank;
  if (r < 0 || r >= RanksPerLevel) return;  // no rank reserved: nothing to store
  for (int j = RanksPerLevel - 1; j > r; --j) {
    level[static_cast<std::size_t>(j)] = level[static_cast<std::size_t>(j - 1)];
  }
  ChampionEntry& entry = level[static_cast<std::size_t>(r)];
  for (int i = 0; i < NameLength; ++i)
    entry.name(i) = game.pendingName[static_cast<std::size_t>(i)];
  const std::int32_t seconds = game.elapsedSeconds;
  entry.timeDigit(0) = '0' + seconds / 100;
  entry.timeDigit(1) = '0' + (seconds / 10) % 10;
  entry.timeDigit(2) = '0' + seconds % 10;
  game.unsavedRecords.push_back(ChampionRecord{game.currentLevel, entry});
  SaveChampions();
}

}  // namespace qo
