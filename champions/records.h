// Ranking a finished game against its level's ten entries, and storing the
// record once the player has named it.
#pragma once

namespace qo {

// Sets recordRank to the first rank i whose time elapsedSeconds beats
// (elapsedSeconds < EmptyEntryTime and < EntryTime), or to 10 for none. On a rank the
// phase becomes PhaseNameEntry, and on rank 0 bestTime[currentLevel] becomes
// elapsedSeconds.
void PlaceRecord();

// Inserts the entry of pendingName and elapsedSeconds at recordRank of the
// current level, moving the entries below it down by one, then
// SaveChampions, which may merge it into a table another game has saved
// meanwhile and move recordRank with it. Needs recordRank 0 to 9. Clears
// neither pendingName nor recordRank.
void StoreRecord();

}  // namespace qo
