// The game's state: one program-wide record that every subsystem reads and
// writes by name. Tests put it back to a fresh value with ResetGameState().
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "drawing/gdi.h"
#include "shell/win.h"

namespace qo {

inline constexpr int BoardWidth = 481;
inline constexpr int BoardHeight = 361;
inline constexpr int StatusHeight = 20;
inline constexpr int ClientWidth = BoardWidth;
inline constexpr int ClientHeight = BoardHeight + StatusHeight;

enum Level : int { LevelLittle = 0, LevelMedium = 1, LevelGreatest = 2 };
inline constexpr int LevelCount = 3;
inline constexpr std::array<int, LevelCount> levelCellCount = {13, 45, 69};
inline constexpr int MaxTiles = 69;

inline constexpr std::int32_t NoChosenSeed = -1;

enum Phase : int {
  PhaseNone = 0,  // before the first StartGame
  PhasePlaying = 1000,
  PhaseAbout = 1001,
  PhaseChampions = 1002,
  PhaseGameOver = 1003,
  PhaseNameEntry = 1004,
  PhaseRecordSaved = 1005,
  PhaseStatistics = 1006,
};

struct Tile {
  std::int32_t tileLeft = 0;
  std::int32_t tileTop = 0;
  std::int32_t tileWidth = 0;
  std::int32_t tileHeight = 0;
  std::int32_t tileNumber = 0;
  std::int32_t tileInk = 0;
  std::int32_t tileFill = 0;
};
using Board = std::array<Tile, MaxTiles>;

inline constexpr int NameLength = 11;
inline constexpr int EntryFieldCount = 14;
inline constexpr int RanksPerLevel = 10;

// Fields 0 to 10: the name's character codes (0 = no character); fields 11 to
// 13: the time as three digit codes, hundreds first.
struct ChampionEntry {
  std::array<std::int32_t, EntryFieldCount> fields{};

  std::int32_t& name(int i) { return fields[static_cast<std::size_t>(i)]; }
  std::int32_t name(int i) const { return fields[static_cast<std::size_t>(i)]; }
  std::int32_t& timeDigit(int i) { return fields[static_cast<std::size_t>(NameLength + i)]; }
  std::int32_t timeDigit(int i) const { return fields[static_cast<std::size_t>(NameLength + i)]; }
  bool operator==(const ChampionEntry&) const = default;
};
// The time of an empty place in the champions table, "999": no game's time
// ranks unless it is below it.
inline constexpr std::int32_t EmptyEntryTime = 999;

using ChampionTable = std::array<std::array<ChampionEntry, RanksPerLevel>, LevelCount>;

// A record stored in the table in memory, with its level.
struct ChampionRecord {
  Level level = LevelMedium;
  ChampionEntry entry;
};

// Why the last save of the champions table failed (NoFailure: it did not). The
// champions view after a record says so. NotATable: the file there holds no
// table and is not the player's own to set aside; TooManySaves: other games
// kept replacing the table before this game's record was in it.
enum class SaveFailure : int {
  NoFailure,
  NoPermission,
  NotRegularFile,
  DiskFull,
  WriteError,
  NotATable,
  TooManySaves,
};

inline constexpr int PaletteSize = 20;

struct GameState {
  // Game (setup, layout, play).
  Level currentLevel = LevelMedium;
  Phase phase = PhaseNone;
  Board board{};
  std::int32_t nextNumber = 1;
  std::int32_t elapsedSeconds = 0;
  std::array<std::int32_t, LevelCount> bestTime = {EmptyEntryTime, EmptyEntryTime, EmptyEntryTime};
  std::uint32_t randomState = 0;
  // The board's seed, and whether the player chose the board by its name
  // (such a game never enters the champions table); the seed chosen for the
  // next deal, NoChosenSeed for one from the clock.
  std::int32_t boardSeed = 0;
  bool boardChosen = false;
  std::int32_t chosenSeed = NoChosenSeed;
  // The clicks on a larger number, and when the board was first shown with
  // the milliseconds from then to the click that found each number
  // (splits[n - 1] for the number n), for the history of games.
  std::int32_t wrongClicks = 0;
  std::int64_t boardShownAt = 0;
  std::array<std::int64_t, MaxTiles> splits{};

  // Champions.
  ChampionTable championTable{};
  std::int32_t recordRank = RanksPerLevel;
  std::array<std::int32_t, NameLength> pendingName{};
  std::int32_t pendingNameLength = 0;
  std::int32_t caretSign = 1;
  // The champions file as this game last read or wrote it (championFileValid
  // false: missing or invalid then), and the records stored since that are
  // not in it yet. A save places them into a table another game has written
  // in the meantime.
  bool championFileValid = false;
  ChampionTable championFileTable{};
  std::vector<ChampionRecord> unsavedRecords;
  SaveFailure saveFailure = SaveFailure::NoFailure;
  // The file held no table and was renamed aside (Qo.ini.damaged...) by a
  // save; the champions view after that record says so, once.
  bool damagedTableKeptAside = false;
  // Why the last game's line could not be added to the history of games
  // (NoFailure: it was, or no game has ended yet); the statistics view says so.
  SaveFailure historyFailure = SaveFailure::NoFailure;
  // The statistics view was opened during a game, which it goes back to.
  bool statisticsFromPlay = false;

  // Drawing resources.
  std::array<gfx::Colour, PaletteSize> palette{};
  gfx::Colour faceColour = 0;
  gfx::Brush faceBrush = nullptr;
  gfx::Brush blackBrush = nullptr;
  gfx::Pen facePen = nullptr;
  gfx::Pen lightPen = nullptr;
  gfx::Pen shadowPen = nullptr;
  gfx::Pen blackPen = nullptr;
  std::array<gfx::Brush, PaletteSize> paletteBrush{};
  std::array<gfx::Pen, PaletteSize> palettePen{};
  gfx::Font statusFont = nullptr;
  gfx::Font panelFont = nullptr;
  gfx::Dc boardDc = nullptr;
  gfx::Bitmap boardBitmap = nullptr;
  gfx::Dc glyphDc = nullptr;
  gfx::Bitmap glyphBitmap = nullptr;

  // Shell.
  gfx::Window mainWindow = nullptr;
  win::Menu mainMenu = nullptr;
};

inline GameState game;

inline void ResetGameState() { game = GameState{}; }

// The number of tiles of the current game.
inline int TileCount() { return levelCellCount[static_cast<std::size_t>(game.currentLevel)]; }

}  // namespace qo
