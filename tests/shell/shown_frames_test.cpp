// What the window shows after each step, not only what the canvas holds: a
// handler that draws or changes a number must present, or the player sees
// the change only at the next tick. After every step a fresh present must
// leave the window as it was. And the timers in every phase: the seconds
// tick counts and shows, the caret tick touches the canvas and presents only
// in the name entry.
#include <functional>
#include <vector>

#include "drawing/board.h"
#include "tests/shell/game_fixture.h"

namespace qo::test {
namespace {

// The window's pixels now equal those a present would put there.
::testing::AssertionResult WindowShowsTheCanvas() {
  const std::vector<std::uint32_t> shown = hl::ClientPixels();
  PresentFrame();
  const std::vector<std::uint32_t> fresh = hl::ClientPixels();
  if (shown.size() != fresh.size()) return ::testing::AssertionFailure() << "no window";
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] != fresh[i]) {
      return ::testing::AssertionFailure()
             << "the window differs at (" << i % 481 << ", " << i / 481 << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

struct Step {
  const char* name;
  std::function<void()> act;
  Phase phase;  // where the step leaves the game
};

void Tick(unsigned timer) {
  hl::Post(win::WM_TIMER, timer);
  hl::PumpMessages();
}

void Type(const char* text) {
  for (const char* c = text; *c != '\0'; ++c) hl::Char(static_cast<unsigned char>(*c));
  hl::PumpMessages();
}

void Key(unsigned key) {
  hl::KeyDown(key);
  hl::PumpMessages();
}

void Command(unsigned command) {
  hl::Command(command);
  hl::PumpMessages();
}

void ClickAt(int x, int y) {
  hl::Click(x, y);
  hl::PumpMessages();
}

TEST_F(GameTest, EveryStepIsOnTheWindowAtOnce) {
  StartOnWorkedBoard();
  const std::vector<Step> steps = {
      {"a wrong tile", [] { ClickNumber(2); }, PhasePlaying},
      {"the tile sought", [] { ClickNumber(1); }, PhasePlaying},
      {"a second", [] { Tick(SecondsTimer); }, PhasePlaying},
      {"a caret tick", [] { Tick(CaretTimer); }, PhasePlaying},
      {"Champions", [] { Command(CommandChampions); }, PhaseChampions},
      {"another level's tab", [] { ClickAt(321, 43); }, PhaseChampions},
      {"a second under the table", [] { Tick(SecondsTimer); }, PhaseChampions},
      {"a click beside the tabs", [] { ClickAt(20, 340); }, PhasePlaying},
      {"About", [] { Command(CommandAbout); }, PhaseAbout},
      {"a caret tick under About", [] { Tick(CaretTimer); }, PhaseAbout},
      {"Enter", [] { Key(win::VK_RETURN); }, PhasePlaying},
      {"the other tiles", [] { FinishGame(); }, PhaseNameEntry},
      {"a caret tick in the name box", [] { Tick(CaretTimer); }, PhaseNameEntry},
      {"another caret tick", [] { Tick(CaretTimer); }, PhaseNameEntry},
      {"typed characters", [] { Type("Ab"); }, PhaseNameEntry},
      {"a caret tick after them", [] { Tick(CaretTimer); }, PhaseNameEntry},
      {"Backspace", [] { Key(win::VK_BACK); }, PhaseNameEntry},
      {"Enter", [] { Key(win::VK_RETURN); }, PhaseRecordSaved},
      {"another level's tab", [] { ClickAt(363, 43); }, PhaseChampions},
      {"the played level's tab", [] { ClickAt(279, 43); }, PhaseChampions},
      {"New", [] { Command(CommandNew); }, PhasePlaying},
      {"a level", [] { Command(CommandLittle); }, PhasePlaying},
      {"an uncovered window",
       [] {
         hl::FillClient(0x123456);
         hl::Invalidate();
         hl::PumpMessages();
       },
       PhasePlaying},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    ASSERT_EQ(game.phase, step.phase);
    EXPECT_TRUE(WindowShowsTheCanvas());
  }
}

TEST_F(GameTest, AGameThatDoesNotRankIsOnTheWindowAtOnce) {
  ReachGameOver();
  EXPECT_TRUE(WindowShowsTheCanvas());
  Tick(CaretTimer);
  EXPECT_TRUE(WindowShowsTheCanvas());
  ClickAt(200, 200);
  ASSERT_EQ(game.phase, PhasePlaying);
  EXPECT_TRUE(WindowShowsTheCanvas());
}

// In every phase a second counts and reaches the strip unless the game is
// complete, and a caret tick draws on the canvas and presents only in the
// name entry.
TEST_F(GameTest, TheTimersInEveryPhase) {
  struct Case {
    const char* name;
    std::function<void()> reach;
    bool counts;
  };
  const std::vector<Case> cases = {
      {"playing", [this] { StartOnWorkedBoard(); }, true},
      {"About",
       [this] {
         StartOnWorkedBoard();
         Command(CommandAbout);
       },
       true},
      {"champions",
       [this] {
         StartOnWorkedBoard();
         Command(CommandChampions);
       },
       true},
      {"game over", [this] { ReachGameOver(); }, false},
      {"name entry", [this] { ReachNameEntry(); }, false},
      {"record saved", [this] { ReachRecordSaved(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.reach();
    const Phase phase = game.phase;
    const int seconds = game.elapsedSeconds;
    const std::vector<std::uint32_t> strip = [] {
      std::vector<std::uint32_t> pixels = hl::ClientPixels();
      return std::vector<std::uint32_t>(pixels.begin() + 481 * 361, pixels.end());
    }();
    // A caret tick of each sign.
    std::vector<gfx::Colour> canvas;
    for (int y = 0; y < BoardHeight; ++y)
      for (int x = 0; x < BoardWidth; ++x) canvas.push_back(BoardPixel(x, y));
    for (int tick = 0; tick < 2; ++tick) {
      const int presents = hl::Presents();
      Tick(CaretTimer);
      EXPECT_EQ(hl::Presents() - presents, phase == PhaseNameEntry ? 1 : 0)
          << "a caret tick presents only where it blinks";
      std::size_t changed = 0;
      for (int y = 0, k = 0; y < BoardHeight; ++y)
        for (int x = 0; x < BoardWidth; ++x, ++k)
          changed += BoardPixel(x, y) != canvas[static_cast<std::size_t>(k)] ? 1 : 0;
      if (phase == PhaseNameEntry) {
        EXPECT_LE(changed, 14u);  // the caret's pixels at most
      } else {
        EXPECT_EQ(changed, 0u);
      }
      EXPECT_TRUE(WindowShowsTheCanvas());
    }
    hl::RunFor(1000);
    EXPECT_EQ(game.phase, phase);
    EXPECT_EQ(game.elapsedSeconds, seconds + (c.counts ? 1 : 0));
    std::vector<std::uint32_t> pixels = hl::ClientPixels();
    const std::vector<std::uint32_t> stripNow(pixels.begin() + 481 * 361, pixels.end());
    EXPECT_EQ(stripNow != strip, c.counts) << "the strip's time";
    EXPECT_TRUE(WindowShowsTheCanvas());
  }
}

// The champions view chooses its own font: right after start-up, when
// nothing has chosen one yet, it looks as it does after another panel.
TEST_F(GameTest, TheChampionsViewLooksTheSameWhateverCameBefore) {
  StartOnWorkedBoard();
  const auto view = [] {
    std::vector<gfx::Colour> pixels;
    for (int y = 30; y < 330; ++y)
      for (int x = 100; x < BoardWidth - 100; ++x) pixels.push_back(BoardPixel(x, y));
    return pixels;
  };
  Command(CommandChampions);
  const std::vector<gfx::Colour> first = view();
  Key(win::VK_RETURN);
  Command(CommandAbout);
  Key(win::VK_RETURN);
  Command(CommandChampions);
  EXPECT_TRUE(view() == first);
}

}  // namespace
}  // namespace qo::test
