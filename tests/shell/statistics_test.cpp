// The history as the game keeps it, boards chosen by name, and the
// statistics view on the headless window: its figures, its routing and its
// pictures.
#include "champions/statistics.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "champions/history.h"
#include "game/deal.h"
#include "game_fixture.h"
#include "tests/support/board_of_seed.h"

namespace qo::test {
namespace {

namespace sv = statistics_view;

constexpr std::int64_t FixedEnd = 1798645459;  // 2026-12-30T15:44:19Z
std::int64_t FixedUtc() { return FixedEnd; }

std::string FileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class HistoryGameTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    previousUtc_ = readUtcSeconds;
    readUtcSeconds = &FixedUtc;
  }
  void TearDown() override {
    readUtcSeconds = previousUtc_;
    GameTest::TearDown();
  }

  // Start-up with the board `name` chosen, as the command line does it.
  static void StartOnChosenBoard(const BoardName& name) {
    hl::Reset();
    ResetGameState();
    ChooseBoard(name);
    ASSERT_TRUE(StartUp(1));
    Pump();
  }

 private:
  UtcReader previousUtc_ = nullptr;
};

TEST_F(HistoryGameTest, EveryFinishedGameAddsItsLineBeforeTheNameEntry) {
  StartOnWorkedBoard();
  // The same board dealt again later: the splits count from its frame.
  hl::AdvanceClock(777);
  hl::Command(CommandNew);
  Pump();
  // A click on a larger number first, then every number 250 ms apart.
  ClickNumber(5);
  std::string splits;
  for (int n = 1; n <= TileCount(); ++n) {
    hl::AdvanceClock(250);
    ClickNumber(n);
    if (n > 1) splits += ",";
    splits += std::to_string(250 * n);
  }
  ASSERT_EQ(game.phase, PhaseNameEntry);
  const std::string expected = "2026-12-30T15:44:19Z 13 0 " + std::to_string(game.elapsedSeconds) +
                               " 1 dealt " + splits + "\n";
  EXPECT_EQ(FileBytes(HistoryFileName), expected);
  EXPECT_GE(game.elapsedSeconds, 4) << "three seconds and the penalty";
  EXPECT_EQ(game.historyFailure, SaveFailure::NoFailure);

  // A game that does not rank adds its line too.
  hl::KeyDown(win::VK_ESCAPE);
  ReachGameOver();
  EXPECT_EQ(FileBytes(HistoryFileName).substr(0, expected.size()), expected);
  HistoryGame second;
  const std::string all = FileBytes(HistoryFileName);
  ASSERT_TRUE(
      ParseHistoryLine(all.substr(expected.size(), all.size() - expected.size() - 1), &second));
  EXPECT_EQ(second.seconds, EmptyEntryTime);
  EXPECT_FALSE(second.chosen);
}

TEST_F(HistoryGameTest, AChosenBoardIsThatBoardAndNeverRanks) {
  const std::vector<Tile> expected = BoardOfSeed(417, LevelGreatest);
  StartOnChosenBoard({LevelGreatest, 417});
  ASSERT_EQ(game.currentLevel, LevelGreatest);
  EXPECT_EQ(hl::IsChecked(CommandGreatest), true);
  EXPECT_EQ(hl::IsChecked(CommandMedium), false);
  for (int i = 0; i < TileCount(); ++i) {
    const Tile& t = game.board[static_cast<std::size_t>(i)];
    const Tile& e = expected[static_cast<std::size_t>(i)];
    EXPECT_TRUE(t.tileLeft == e.tileLeft && t.tileTop == e.tileTop &&
                t.tileNumber == e.tileNumber && t.tileInk == e.tileInk && t.tileFill == e.tileFill)
        << "tile " << i;
  }
  const ChampionTable before = game.championTable;
  FinishGame();  // a quick time that would take the first place
  EXPECT_EQ(game.phase, PhaseGameOver) << "no name entry";
  EXPECT_EQ(game.recordRank, RanksPerLevel);
  EXPECT_EQ(game.championTable, before);
  EXPECT_FALSE(std::filesystem::exists(ChampionsFileName));
  HistoryGame line;
  const std::string bytes = FileBytes(HistoryFileName);
  ASSERT_TRUE(ParseHistoryLine(bytes.substr(0, bytes.size() - 1), &line));
  EXPECT_EQ(line.tiles, 69);
  EXPECT_EQ(line.board, 417);
  EXPECT_TRUE(line.chosen);

  // The next games come from the clock again, and rank again.
  hl::KeyDown(win::VK_RETURN);
  Pump();
  EXPECT_FALSE(game.boardChosen);
  EXPECT_EQ(game.boardSeed, 0) << "the fixed clock's seed";
  FinishGame();
  EXPECT_EQ(game.phase, PhaseNameEntry);

  // "New" and the level commands leave a chosen board too.
  for (const unsigned command : {CommandNew, CommandLittle}) {
    StartOnChosenBoard({LevelMedium, 5});
    ASSERT_TRUE(game.boardChosen);
    hl::Command(command);
    Pump();
    EXPECT_FALSE(game.boardChosen) << command;
  }
}

TEST(Statistics, FiguresCountTheDealtGamesOfTheLevel) {
  auto dealt = [](std::int32_t seconds, int level = LevelLittle, int board = 1) {
    return HistoryRecord{seconds, static_cast<std::int16_t>(board), static_cast<std::int8_t>(level),
                         false};
  };
  auto chosen = [](std::int32_t seconds, int level = LevelLittle) {
    return HistoryRecord{seconds, 2, static_cast<std::int8_t>(level), true};
  };
  struct Case {
    const char* what;
    std::vector<HistoryRecord> records;
    int games, dealtGames;
    std::int32_t best;
    std::int64_t medianTwice, meanTenths;
  };
  std::vector<HistoryRecord> twelve;
  for (int i = 1; i <= 12; ++i) twelve.push_back(dealt(i * 10));
  const Case cases[] = {
      {"none", {}, 0, 0, 0, 0, 0},
      {"one", {dealt(42)}, 1, 1, 42, 84, 420},
      {"odd count: the middle one", {dealt(30), dealt(10), dealt(20)}, 3, 3, 10, 40, 200},
      {"even count: between the two",
       {dealt(30), dealt(10), dealt(25), dealt(20)},
       4,
       4,
       10,
       45,
       213},
      {"the mean of the last ten only", twelve, 12, 12, 10, 130, 750},
      {"chosen boards and other levels not counted",
       {dealt(50), chosen(1), dealt(7, LevelMedium), dealt(60)},
       3,
       2,
       50,
       110,
       550},
      {"only chosen boards", {chosen(5), chosen(6)}, 2, 0, 0, 0, 0},
      {"a mean rounded to tenths", {dealt(10), dealt(10), dealt(11)}, 3, 3, 10, 20, 103},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LevelStatistics stats = ComputeStatistics(c.records, LevelLittle);
    EXPECT_EQ(stats.games, c.games);
    EXPECT_EQ(stats.dealt, c.dealtGames);
    if (c.dealtGames == 0) continue;
    EXPECT_EQ(stats.best, c.best);
    EXPECT_EQ(stats.medianTwice, c.medianTwice);
    EXPECT_EQ(stats.meanTenths, c.meanTenths);
  }
  // The plot: the level's last fifty, oldest first, chosen ones marked; the
  // board of the level's last game.
  std::vector<HistoryRecord> many;
  for (int i = 0; i < 60; ++i) {
    many.push_back(i % 7 == 0 ? chosen(i) : dealt(i, LevelLittle, i));
    many.push_back(dealt(1000 + i, LevelGreatest, 900));
  }
  const LevelStatistics stats = ComputeStatistics(many, LevelLittle);
  ASSERT_EQ(stats.plotted.size(), static_cast<std::size_t>(PlottedGames));
  for (int i = 0; i < PlottedGames; ++i) {
    EXPECT_EQ(stats.plotted[static_cast<std::size_t>(i)].seconds, 10 + i);
    EXPECT_EQ(stats.plotted[static_cast<std::size_t>(i)].chosen, (10 + i) % 7 == 0);
  }
  EXPECT_EQ(stats.lastBoard, 59);
  EXPECT_EQ(ComputeStatistics(many, LevelGreatest).lastBoard, 900);
}

class StatisticsViewTest : public HistoryGameTest {
 protected:
  static void WriteHistory(const std::vector<HistoryGame>& games) {
    std::ofstream out(HistoryFileName, std::ios::binary);
    for (const HistoryGame& g : games) out << FormatHistoryLine(g);
  }
  static HistoryGame Little(int seconds, bool chosen = false, int board = 3) {
    HistoryGame g;
    g.endTime = FixedEnd;
    g.tiles = 13;
    g.board = board;
    g.seconds = seconds;
    g.chosen = chosen;
    g.splits.assign(13, 0);
    return g;
  }
  // The view opened during a game of the little level.
  void OpenView() {
    StartOnWorkedBoard();
    hl::Command(CommandStatistics);
    Pump();
    ASSERT_EQ(game.phase, PhaseStatistics);
  }
  static std::uint32_t At(int x, int y) { return hl::Pixel(x, y); }
  // The colour of the slot's bar and its height above the base line (0: none).
  static int BarHeight(int slot, std::uint32_t* colour) {
    const int x = sv::PlotLeft + sv::BarSlot * slot + 1;
    int height = 0;
    *colour = At(x, sv::PlotBase - 1);
    while (height < sv::PlotHeight + 5 && At(x, sv::PlotBase - 1 - height) == *colour) ++height;
    return *colour == PixelOf(gfx::Rgb(1, 1, 1)) ? 0 : height;
  }
  static int CountIn(int left, int top, int right, int bottom, gfx::Colour colour) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) count += At(x, y) == PixelOf(colour) ? 1 : 0;
    }
    return count;
  }
};

TEST_F(StatisticsViewTest, ALevelWithNoGamesSaysSo) {
  OpenView();
  // The champions view's frame and tabs, the played level's label white.
  EXPECT_EQ(At(100, 30), Xrgb(255, 255, 0));
  EXPECT_EQ(At(259, 28), Xrgb(255, 255, 0));
  EXPECT_GT(CountIn(260, 29, 299, 58, gfx::Rgb(255, 255, 255)), 10) << "13 is shown";
  EXPECT_EQ(CountIn(302, 29, 341, 58, gfx::Rgb(255, 255, 255)), 0);
  // "No games yet" on the second row; no figures, no plot, no name.
  EXPECT_GT(CountIn(sv::RowsLeft, sv::FirstRowTop + sv::RowHeight, 366,
                    sv::FirstRowTop + 2 * sv::RowHeight, sv::LabelColour),
            50);
  EXPECT_EQ(CountIn(101, sv::FirstRowTop, 380, sv::FirstRowTop + sv::RowHeight, sv::ValueColour),
            0);
  EXPECT_EQ(CountIn(101, sv::PlotTop - 5, 380, 329, sv::BaseColour), 0);
  EXPECT_EQ(CountIn(101, sv::PlotTop - 5, 380, 329, sv::DealtColour), 0);
}

TEST_F(StatisticsViewTest, OneGameIsOneFullBarWithItsBoardsName) {
  WriteHistory({Little(40, false, 317)});
  OpenView();
  std::uint32_t colour = 0;
  EXPECT_EQ(BarHeight(0, &colour), sv::PlotHeight);
  EXPECT_EQ(colour, PixelOf(sv::DealtColour));
  EXPECT_EQ(BarHeight(1, &colour), 0);
  // The base line, and the board's name below it.
  EXPECT_EQ(CountIn(sv::PlotLeft, sv::PlotBase, sv::PlotRight, sv::PlotBase + 1, sv::BaseColour),
            sv::PlotRight - sv::PlotLeft);
  EXPECT_GT(CountIn(sv::RowsLeft, sv::NameTop, 366, sv::NameTop + sv::SmallHeight, sv::BaseColour),
            30);
  // The four rows of figures, values on the right.
  for (int row = 0; row < 4; ++row) {
    const int top = sv::FirstRowTop + sv::RowHeight * row;
    EXPECT_GT(CountIn(sv::RowsLeft, top, 240, top + sv::RowHeight, sv::LabelColour), 20) << row;
    EXPECT_GT(CountIn(280, top, sv::RowsRight, top + sv::RowHeight, sv::ValueColour), 10) << row;
    EXPECT_EQ(CountIn(sv::RowsRight, top, 381, top + sv::RowHeight, sv::ValueColour), 0) << row;
  }
}

TEST_F(StatisticsViewTest, TheLastFiftyGamesAreBarsWithTheTenthChampionAsALine) {
  std::vector<HistoryGame> games;
  for (int i = 0; i < 55; ++i) games.push_back(Little(20 + i, i % 5 == 0));
  WriteHistory(games);
  // The tenth place holds 60 seconds.
  StartOnWorkedBoard();
  for (int r = 0; r < RanksPerLevel; ++r) {
    auto& entry = game.championTable[LevelLittle][static_cast<std::size_t>(r)];
    entry.timeDigit(0) = '0';
    entry.timeDigit(1) = '5' + (r == RanksPerLevel - 1 ? 1 : 0);
    entry.timeDigit(2) = '0';
  }
  hl::Command(CommandStatistics);
  Pump();
  ASSERT_EQ(game.phase, PhaseStatistics);
  const int top = 20 + 54;  // the highest bar
  const int lineY = sv::PlotBase - 60 * sv::PlotHeight / top;
  for (int slot = 0; slot < PlottedGames; ++slot) {
    const int seconds = 20 + 5 + slot;  // the five oldest are left out
    std::uint32_t colour = 0;
    const int height = BarHeight(slot, &colour);
    const bool chosen = (5 + slot) % 5 == 0;
    EXPECT_EQ(colour, PixelOf(chosen ? sv::ChosenColour : sv::DealtColour)) << slot;
    // The line crosses the bars that reach it.
    const int expected = seconds * sv::PlotHeight / top;
    if (sv::PlotBase - expected > lineY) {
      EXPECT_EQ(height, expected) << slot;
    } else {
      EXPECT_EQ(height, sv::PlotBase - lineY - 1) << slot << ": cut by the line";
    }
  }
  EXPECT_EQ(CountIn(sv::PlotLeft, lineY, sv::PlotRight, lineY + 1, sv::ChampionLineColour),
            sv::PlotRight - sv::PlotLeft);
  EXPECT_EQ(CountIn(101, sv::FirstRowTop, 380, 329, sv::ChampionLineColour),
            sv::PlotRight - sv::PlotLeft)
      << "one line, no other yellow inside";
}

TEST_F(StatisticsViewTest, TheViewGoesBackToTheGameItWasOpenedFromOrToANewOne) {
  StartOnWorkedBoard();
  ClickNumber(1);
  hl::Command(CommandStatistics);
  Pump();
  ASSERT_EQ(game.phase, PhaseStatistics);
  // During a game: the clock goes on, a tab shows another level, Enter
  // returns to the board.
  const int seconds = game.elapsedSeconds;
  hl::RunFor(2000);
  EXPECT_EQ(game.elapsedSeconds, seconds + 2);
  EXPECT_EQ(game.phase, PhaseStatistics);
  hl::Click(320, 40);  // the tab of 45
  Pump();
  EXPECT_EQ(game.phase, PhaseStatistics);
  EXPECT_GT(CountIn(302, 29, 341, 58, gfx::Rgb(255, 255, 255)), 10) << "45 is shown";
  EXPECT_EQ(game.currentLevel, LevelLittle);
  hl::KeyDown(win::VK_RETURN);
  Pump();
  EXPECT_EQ(game.phase, PhasePlaying);
  EXPECT_EQ(game.nextNumber, 2) << "the same game";
  hl::Command(CommandStatistics);
  Pump();
  hl::Click(200, 200);  // beside the tabs
  Pump();
  EXPECT_EQ(game.phase, PhasePlaying);
  EXPECT_EQ(game.nextNumber, 2);

  // After a game: Enter or a click beside the tabs deals a new one.
  for (const bool enter : {true, false}) {
    ReachGameOver();
    hl::Command(CommandStatistics);
    Pump();
    ASSERT_EQ(game.phase, PhaseStatistics);
    if (enter) {
      hl::KeyDown(win::VK_RETURN);
    } else {
      hl::Click(200, 200);
    }
    Pump();
    EXPECT_EQ(game.phase, PhasePlaying);
    EXPECT_EQ(game.nextNumber, 1);
    EXPECT_TRUE(hl::FindTimer(game.mainWindow, SecondsTimer).has_value()) << "a new game runs";
  }
  // The name entry first takes its name.
  ReachNameEntry();
  hl::Command(CommandStatistics);
  Pump();
  EXPECT_EQ(game.phase, PhaseNameEntry);
}

TEST_F(StatisticsViewTest, AFailedAppendIsToldInTheViewAndTheGameGoesOn) {
  // The same view with the line added and with the line refused.
  auto screen = [&](bool refuse) {
    std::filesystem::remove_all(HistoryFileName);
    if (refuse) std::filesystem::create_directory(HistoryFileName);
    StartOnWorkedBoard();
    FinishGame();
    EXPECT_EQ(game.phase, PhaseNameEntry) << "the game goes on";
    for (char c : std::string("Ann")) hl::Char(static_cast<unsigned char>(c));
    hl::KeyDown(win::VK_RETURN);
    Pump();
    EXPECT_EQ(game.phase, PhaseRecordSaved);
    EXPECT_EQ(game.saveFailure, SaveFailure::NoFailure);
    EXPECT_EQ(game.historyFailure, refuse ? SaveFailure::NotRegularFile : SaveFailure::NoFailure);
    // A directory reads as no games: both views show none.
    std::filesystem::remove_all(HistoryFileName);
    hl::Command(CommandStatistics);
    Pump();
    EXPECT_EQ(game.phase, PhaseStatistics);
    std::vector<std::uint32_t> pixels = hl::ClientPixels();
    StopHeadlessGame();
    std::filesystem::remove(ChampionsFileName);
    return pixels;
  };
  const std::vector<std::uint32_t> added = screen(false);
  const std::vector<std::uint32_t> refused = screen(true);
  ASSERT_EQ(added.size(), refused.size());
  int differing = 0;
  for (int y = 0; y < ClientHeight; ++y) {
    for (int x = 0; x < ClientWidth; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * ClientWidth + x);
      if (added[i] == refused[i]) continue;
      ++differing;
      ASSERT_TRUE(x > 100 && x < 259 && y > 30 && y < sv::FirstRowTop)
          << "differs outside the note at " << x << "," << y;
    }
  }
  EXPECT_GT(differing, 100) << "no note";
}

}  // namespace
}  // namespace qo::test
