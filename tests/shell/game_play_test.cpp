// Whole games through messages alone: start-up, play clicks, completion,
// name entry, the record on disk, the champions view, and the timers.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "champions/completion.h"
#include "drawing/resources.h"
#include "game/play.h"
#include "game_fixture.h"

namespace qo::test {
namespace {

std::string ReadFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(GameTest, StartUpOpensTheWindowOnTheMediumLevel) {
  ASSERT_TRUE(StartUp(1));
  const hl::WindowRecord* window = hl::WindowState();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->caption, "Qo");
  EXPECT_EQ(window->className, "Vu2004");
  EXPECT_EQ(window->clientWidth, 481);
  EXPECT_EQ(window->clientHeight, 381);
  EXPECT_TRUE(window->shown);
  const hl::ClassRecord* windowClass = hl::FindClass("Vu2004");
  ASSERT_NE(windowClass, nullptr);
  EXPECT_EQ(windowClass->icon, "A15");
  EXPECT_EQ(windowClass->smallIcon, "A16");
  EXPECT_EQ(windowClass->cursor, "FISH");
  EXPECT_EQ(windowClass->menuName, "MENU");
  EXPECT_EQ(windowClass->background, game.blackBrush);
  EXPECT_EQ(hl::IsChecked(CommandLittle), false);
  EXPECT_EQ(hl::IsChecked(CommandMedium), true);
  EXPECT_EQ(hl::IsChecked(CommandGreatest), false);
  EXPECT_EQ(game.phase, PhasePlaying);
  EXPECT_EQ(game.currentLevel, LevelMedium);
  EXPECT_EQ(game.bestTime[LevelMedium], 999);
  // A new game: the strip cleared, then one present per tile and a last one.
  Pump();  // the paint request of the first showing
  hl::ClearCounters();
  hl::Command(CommandNew);
  Pump();
  EXPECT_EQ(hl::Presents(), 1 + 45 + 1);
  const auto seconds = hl::FindTimer(game.mainWindow, SecondsTimer);
  const auto caret = hl::FindTimer(game.mainWindow, CaretTimer);
  ASSERT_TRUE(seconds && caret);
  EXPECT_EQ(seconds->period, 1000u);
  EXPECT_EQ(caret->period, 400u);
}

// The level menu marks the level being played and only it, whichever level
// is chosen from whichever: every pair, the same level again included.
TEST_F(GameTest, TheLevelMenuMarksOnlyTheLevelChosen) {
  ASSERT_TRUE(StartUp(1));
  const unsigned items[] = {CommandLittle, CommandMedium, CommandGreatest};
  const Level choices[] = {LevelLittle,   LevelLittle,   LevelMedium, LevelGreatest, LevelLittle,
                           LevelGreatest, LevelGreatest, LevelMedium, LevelMedium,   LevelLittle};
  Level from = LevelMedium;
  for (const Level chosen : choices) {
    hl::Command(items[chosen]);
    Pump();
    EXPECT_EQ(game.currentLevel, chosen) << from << " to " << chosen;
    for (int level = 0; level < LevelCount; ++level) {
      EXPECT_EQ(hl::IsChecked(items[level]), level == chosen)
          << "item " << level << ", from " << from << " to " << chosen;
    }
    from = chosen;
  }
}

TEST_F(GameTest, FailedClassRegistrationEndsWithZero) {
  hl::SetRegisterClassFails(true);
  EXPECT_EQ(QoMain(1), 0);
  EXPECT_EQ(hl::WindowState(), nullptr);
}

// The window is centred, 10 pixels above the middle; the halving truncates
// toward zero, also for negative positions.
TEST_F(GameTest, WindowIsCentredWithTruncation) {
  win::Rect grown{0, 0, 479, 379};
  win::AdjustWindowRect(&grown, win::WindowStyle::Sizing, true);
  const int w = grown.right - grown.left;
  const int h = grown.bottom - grown.top;
  // Positions worked out by hand: a screen 87 pixels narrower and lower than
  // the window puts it at -87 / 2 = -43 (not -44), and 10 higher.
  struct Case {
    int screenWidth, screenHeight;
    int x, y;
  };
  const Case cases[] = {{w + 536, h + 344, 268, 162},
                        {w - 87, h - 87, -43, -53},
                        {w + 1, h + 1, 0, -10},
                        {w - 1, h - 1, 0, -10}};
  for (const Case& c : cases) {
    hl::Reset();
    ResetGameState();
    hl::SetScreenSize(c.screenWidth, c.screenHeight);
    ASSERT_TRUE(StartUp(1));
    EXPECT_EQ(hl::WindowState()->x, c.x) << c.screenWidth;
    EXPECT_EQ(hl::WindowState()->y, c.y) << c.screenHeight;
    EXPECT_EQ(hl::WindowState()->width, w);
    EXPECT_EQ(hl::WindowState()->height, h);
  }
}

TEST_F(GameTest, WorkedBoardClicks) {
  StartOnWorkedBoard();
  // Number 2 is tile 4 at (413, 219), 60 x 60; the number sought is 1.
  struct Click {
    int x, y;
    int penalty;
  };
  const Click clicks[] = {{413, 224, 0}, {473, 224, 0}, {414, 224, 1}, {472, 224, 1},
                          {418, 219, 0}, {418, 279, 0}, {418, 220, 1}, {418, 278, 1},
                          {5, 5, 0},     {200, 370, 0}};
  for (const Click& c : clicks) {
    const int before = game.elapsedSeconds;
    hl::Click(c.x, c.y);
    Pump();
    EXPECT_EQ(game.elapsedSeconds - before, c.penalty) << c.x << "," << c.y;
  }
  EXPECT_EQ(game.nextNumber, 1);
  // Number 1 is tile 9 at (361, 188), 40 x 80: found, blacked out, dots back.
  hl::Click(380, 220);
  Pump();
  EXPECT_EQ(game.nextNumber, 2);
  int dots = 0;
  for (int y = 188; y < 268; ++y) {
    for (int x = 361; x < 401; ++x) {
      const bool gridPoint = (x % 4 == 0 && y % 20 == 0) || (x % 20 == 0 && y % 4 == 0);
      ASSERT_EQ(BoardPixel(x, y), gridPoint ? GridDotColour : gfx::Rgb(0, 0, 0)) << x << "," << y;
      dots += gridPoint ? 1 : 0;
    }
  }
  EXPECT_EQ(dots, 72);
  // The window shows it too.
  EXPECT_EQ(hl::Pixel(362, 189), Xrgb(0, 0, 0));
  const int before = game.elapsedSeconds;
  hl::Click(380, 220);
  Pump();
  EXPECT_EQ(game.nextNumber, 2);
  EXPECT_EQ(game.elapsedSeconds, before);
}

TEST_F(GameTest, TilesInPaletteColourZeroKeepTheirPixelsWhenAnotherIsErased) {
  StartOnWorkedBoard();
  // Tile 0 has ink 0 (RGB(1, 1, 1)); tile 4 fill 0. Erasing number 1 rescans
  // every grid point of the board.
  EXPECT_EQ(BoardPixel(178, 80), gfx::Rgb(1, 1, 1));
  EXPECT_EQ(BoardPixel(180, 136), gfx::Rgb(1, 1, 1));
  ClickNumber(1);
  EXPECT_EQ(BoardPixel(178, 80), gfx::Rgb(1, 1, 1));
  // (180, 136) is a grid point on tile 0's bottom outline row.
  EXPECT_EQ(BoardPixel(180, 136), gfx::Rgb(1, 1, 1));
}

TEST_F(GameTest, WholeGameToARecordOnDiskAndBack) {
  StartOnWorkedBoard();
  hl::RunFor(3000);     // three seconds pass
  hl::Click(414, 224);  // a larger number: one penalty second
  Pump();
  FinishGame();
  EXPECT_EQ(game.elapsedSeconds, 4);
  EXPECT_EQ(game.nextNumber, 14);
  EXPECT_EQ(game.phase, PhaseNameEntry);
  EXPECT_EQ(game.recordRank, 0);
  EXPECT_EQ(game.bestTime[LevelLittle], 4);
  EXPECT_FALSE(hl::FindTimer(game.mainWindow, SecondsTimer).has_value());
  EXPECT_TRUE(hl::FindTimer(game.mainWindow, CaretTimer).has_value());
  // The clock stands still from here on.
  hl::RunFor(5000);
  EXPECT_EQ(game.elapsedSeconds, 4);
  for (unsigned c : {'Z', 'o', '!', 'e'}) hl::Char(c);  // '!' is not accepted
  hl::KeyDown(win::VK_RETURN);
  Pump();
  EXPECT_EQ(game.phase, PhaseRecordSaved);
  const std::string file = ReadFile("Qo.ini");
  ASSERT_FALSE(file.empty());
  ChampionTable onDisk{};
  ASSERT_TRUE(ReadChampionsFile("Qo.ini", fileKeyTable, &onDisk));
  const ChampionEntry& record = onDisk[LevelLittle][0];
  EXPECT_EQ(record.name(0), 'Z');
  EXPECT_EQ(record.name(1), 'o');
  EXPECT_EQ(record.name(2), 'e');
  EXPECT_EQ(record.name(3), 0);
  EXPECT_EQ(EntryTime(record), 4);
  EXPECT_EQ(onDisk, game.championTable);
  // The champions view marks the new row (rank 0) in bright green.
  EXPECT_EQ(BoardPixel(115 + 1, 70 + 12) == gfx::Rgb(0, 255, 0) ||
                BoardPixel(115 + 2, 70 + 12) == gfx::Rgb(0, 255, 0) ||
                BoardPixel(115 + 3, 70 + 12) == gfx::Rgb(0, 255, 0) ||
                BoardPixel(115 + 4, 70 + 12) == gfx::Rgb(0, 255, 0),
            true);
  // Enter deals the next game of the same level, the seconds timer again.
  hl::KeyDown(win::VK_RETURN);
  Pump();
  EXPECT_EQ(game.phase, PhasePlaying);
  EXPECT_EQ(game.nextNumber, 1);
  EXPECT_EQ(game.elapsedSeconds, 0);
  EXPECT_EQ(game.bestTime[LevelLittle], 4);
  EXPECT_TRUE(hl::FindTimer(game.mainWindow, SecondsTimer).has_value());
  hl::RunFor(1000);
  EXPECT_EQ(game.elapsedSeconds, 1);
}

TEST_F(GameTest, NoSecondsTickAfterTheCompletingClick) {
  StartOnWorkedBoard();
  for (int n = 1; n < TileCount(); ++n) ClickNumber(n);
  const int before = game.elapsedSeconds;
  // The tick is due, but the completing click is taken first and stops it.
  hl::AdvanceClock(1000);
  const auto [x, y] = CentreOf(TileCount());
  hl::Click(x, y);
  Pump();
  EXPECT_EQ(game.nextNumber, TileCount() + 1);
  EXPECT_EQ(game.elapsedSeconds, before);
}

TEST_F(GameTest, AbandoningTheNameEntryStoresNothing) {
  struct Case {
    const char* name;
    void (*abandon)();
  };
  const Case cases[] = {
      {"New", [] { hl::Command(CommandNew); }},
      {"Level", [] { hl::Command(CommandGreatest); }},
      {"Escape", [] { hl::KeyDown(win::VK_ESCAPE); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ReachNameEntry();
    hl::Char('Q');
    Pump();
    c.abandon();
    Pump();
    EXPECT_FALSE(std::filesystem::exists("Qo.ini"));
    EXPECT_EQ(EntryTime(game.championTable[LevelLittle][0]), 999);
    EXPECT_EQ(game.pendingNameLength, 1);  // offered again next time
    EXPECT_EQ(game.pendingName[0], 'Q');
  }
}

TEST_F(GameTest, FirstPlaceAbandonedLeavesTheTablesBestTime) {
  ReachNameEntry();
  EXPECT_LT(game.bestTime[LevelLittle], 999);
  hl::Command(CommandNew);
  Pump();
  EXPECT_EQ(game.bestTime[LevelLittle], 999);
}

TEST_F(GameTest, EnterOrClickWithAnEmptyNameDoesNothing) {
  ReachNameEntry();
  const int presents = hl::Presents();
  hl::KeyDown(win::VK_RETURN);
  hl::Click(10, 10);
  Pump();
  EXPECT_EQ(game.phase, PhaseNameEntry);
  EXPECT_EQ(hl::Presents(), presents);
  EXPECT_FALSE(std::filesystem::exists("Qo.ini"));
  // With a name, a click anywhere confirms.
  hl::Char('a');
  hl::Click(10, 10);
  Pump();
  EXPECT_EQ(game.phase, PhaseRecordSaved);
  EXPECT_TRUE(std::filesystem::exists("Qo.ini"));
}

TEST_F(GameTest, TheMarkLastsOnlyWhileTheRecordIsShown) {
  ReachRecordSaved();
  const auto markedRow = [] {
    // Any bright green pixel in the name column of rank 0.
    for (int x = 115; x < 115 + 16 * 3; ++x)
      for (int y = 70; y < 94; ++y)
        if (BoardPixel(x, y) == gfx::Rgb(0, 255, 0)) return true;
    return false;
  };
  EXPECT_TRUE(markedRow());
  hl::Click(279, 43);  // the tab of the level just played
  Pump();
  EXPECT_EQ(game.phase, PhaseRecordSaved);
  EXPECT_TRUE(markedRow());
  hl::Click(321, 43);  // another level's tab
  Pump();
  EXPECT_EQ(game.phase, PhaseChampions);
  hl::Click(279, 43);  // back to the played level: no mark any more
  Pump();
  EXPECT_EQ(game.phase, PhaseChampions);
  EXPECT_FALSE(markedRow());
  // Off the tabs: back to the finished, empty board, the clock standing.
  hl::Click(20, 340);
  Pump();
  EXPECT_EQ(game.phase, PhasePlaying);
  EXPECT_EQ(game.nextNumber, TileCount() + 1);
  const int seconds = game.elapsedSeconds;
  hl::RunFor(3000);
  EXPECT_EQ(game.elapsedSeconds, seconds);
  ClickNumber(1);
  EXPECT_EQ(game.elapsedSeconds, seconds);
}

TEST_F(GameTest, ClockCountsUnderThePanels) {
  StartOnWorkedBoard();
  for (unsigned command : {CommandAbout, CommandChampions}) {
    hl::Command(command);
    Pump();
    const gfx::Colour panelPixel = BoardPixel(150, 80);
    const int before = game.elapsedSeconds;
    hl::RunFor(2000);
    EXPECT_EQ(game.elapsedSeconds, before + 2);
    EXPECT_EQ(BoardPixel(150, 80), panelPixel);  // the panel stays
    hl::KeyDown(win::VK_RETURN);
    Pump();
    EXPECT_EQ(game.phase, PhasePlaying);
  }
}

TEST_F(GameTest, ReleaseResourcesRunsOnceOnEveryQuitPath) {
  struct Case {
    const char* name;
    void (*quit)();
  };
  const Case cases[] = {
      {"Escape", [] { hl::KeyDown(win::VK_ESCAPE); }},
      {"Exit", [] { hl::Command(CommandExit); }},
      {"Close", [] { hl::Close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const gfx::sw::LiveObjects before = gfx::sw::CountLiveObjects();
    ASSERT_TRUE(StartUp(1));
    Pump();
    c.quit();
    hl::Click(100, 100);  // input after the quit request is never handled
    EXPECT_TRUE(hl::PumpMessages());
    EXPECT_EQ(hl::QuitRequests(), 1);
    EXPECT_EQ(hl::LastQuitCode(), 0);
    EXPECT_EQ(game.boardDc, nullptr);
    const gfx::sw::LiveObjects live = gfx::sw::CountLiveObjects();
    // Everything made at start-up is gone again; the two fixed brushes too.
    EXPECT_EQ(live.brushes, before.brushes);
    EXPECT_EQ(live.pens, before.pens);
    EXPECT_EQ(live.fonts, before.fonts);
    EXPECT_EQ(live.bitmaps, before.bitmaps);
    EXPECT_EQ(live.dcs, before.dcs);
  }
}

TEST_F(GameTest, CaretBlinksUnderTheNextCharacter) {
  ReachNameEntry();
  hl::Char('A');
  Pump();
  const auto caretColour = [] {
    const gfx::Colour first = BoardPixel(115 + 24, 231);
    for (int j = 0; j < 14; ++j)
      if (BoardPixel(115 + 24 + j, 231) != first) return gfx::InvalidColour;
    return first;
  };
  bool sawOn = false;
  bool sawOff = false;
  for (int tick = 0; tick < 4; ++tick) {
    const int sign = game.caretSign;
    hl::Post(win::WM_TIMER, CaretTimer);
    Pump();
    EXPECT_EQ(game.caretSign, -sign);
    const gfx::Colour colour = caretColour();
    EXPECT_EQ(colour, sign > 0 ? gfx::Rgb(0, 255, 0) : gfx::Rgb(0, 0, 0));
    sawOn = sawOn || colour == gfx::Rgb(0, 255, 0);
    sawOff = sawOff || colour == gfx::Rgb(0, 0, 0);
  }
  EXPECT_TRUE(sawOn && sawOff);
  EXPECT_EQ(BoardPixel(115 + 24 + 14, 231), gfx::Rgb(1, 1, 1));  // beside the caret: box fill
}

}  // namespace
}  // namespace qo::test

namespace qo::test {
namespace {

// Commands and characters are the whole first parameter: values that only
// match in their low bits do nothing.
TEST_F(GameTest, WholeFirstParametersAreCompared) {
  ReachNameEntry();
  const win::WParam high = win::WParam{1} << (sizeof(win::WParam) * 8 - 1);
  hl::Input(win::WM_CHAR, high | 'a');
  hl::Input(win::WM_COMMAND, high | CommandNew);
  Pump();
  EXPECT_EQ(game.pendingNameLength, 0);
  EXPECT_EQ(game.phase, PhaseNameEntry);
  hl::Input(win::WM_CHAR, 'a');
  Pump();
  EXPECT_EQ(game.pendingNameLength, 1);
}

// The program's exit code is the quit message's: the loop hands it on, and
// so does the entry point (a starved headless queue ends with its marker).
TEST_F(GameTest, TheLoopEndsWithTheQuitMessagesCode) {
  ASSERT_TRUE(StartUp(1));
  win::PostQuitMessage(7);
  EXPECT_EQ(RunMainLoop(), 7);
  ResetGameState();
  hl::Reset();
  EXPECT_EQ(QoMain(1), hl::StarvedExitCode);
}

// A click that closes a panel or starts the next game is only that: the
// tile under it is not played.
TEST_F(GameTest, AClickThatLeavesAPanelPlaysNoTile) {
  StartOnWorkedBoard();
  FixSeed(7);
  hl::Command(CommandNew);
  Pump();
  const auto [x, y] = CentreOf(1);
  for (const unsigned panel : {CommandAbout, CommandChampions}) {
    hl::Command(CommandNew);
    Pump();
    hl::Command(panel);
    Pump();
    ASSERT_NE(game.phase, PhasePlaying) << panel;
    hl::Click(x, y);
    Pump();
    EXPECT_EQ(game.phase, PhasePlaying) << panel;
    EXPECT_EQ(game.nextNumber, 1) << panel;
  }
  // After a stored record the click deals the next board (seed 7 again).
  FixSeed(0);
  hl::Command(CommandNew);
  Pump();
  FinishGame();
  ASSERT_EQ(game.phase, PhaseNameEntry);
  hl::Char('A');
  hl::KeyDown(win::VK_RETURN);
  Pump();
  ASSERT_EQ(game.phase, PhaseRecordSaved);
  FixSeed(7);
  hl::Click(x, y);
  Pump();
  ASSERT_EQ(game.phase, PhasePlaying);
  EXPECT_EQ(CentreOf(1), std::make_pair(x, y));
  EXPECT_EQ(game.nextNumber, 1);
}

}  // namespace
}  // namespace qo::test
