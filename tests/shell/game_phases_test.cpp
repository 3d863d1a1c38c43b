// Every event in every phase: the phase it leads to, through the real window
// procedure on the headless window.
#include <gtest/gtest.h>

#include <string>

#include "game_fixture.h"

namespace qo::test {
namespace {

enum Start { FromPlaying, FromAbout, FromChampions, FromGameOver, FromNameEntry, FromRecordSaved };
constexpr int StartCount = 6;
constexpr const char* startNames[StartCount] = {"Playing",  "About",     "Champions",
                                                "GameOver", "NameEntry", "RecordSaved"};

// Quit stands for "the program ends": the quit request is taken.
constexpr Phase Quit = PhaseNone;

struct Event {
  const char* name;
  void (*send)();
  Phase after[StartCount];  // by Start
};

constexpr Phase P = PhasePlaying, A = PhaseAbout, C = PhaseChampions, G = PhaseGameOver,
                N = PhaseNameEntry, R = PhaseRecordSaved, S = PhaseStatistics;

// The worked board plays the little level: its tab is level 0's.
const Event events[] = {
    {"Enter", [] { hl::KeyDown(win::VK_RETURN); }, {P, P, P, P, N, P}},
    {"ClickOffTabs", [] { hl::Click(20, 340); }, {P, P, P, P, N, P}},
    {"ClickTabOfLevel", [] { hl::Click(279, 43); }, {P, P, C, P, N, R}},
    {"ClickTabOfOtherLevel", [] { hl::Click(363, 43); }, {P, P, C, P, N, C}},
    {"ClickBelowBoard", [] { hl::Click(200, 370); }, {P, P, P, P, N, P}},
    {"Backspace", [] { hl::KeyDown(win::VK_BACK); }, {P, A, C, G, N, R}},
    {"Character", [] { hl::Char('b'); }, {P, A, C, G, N, R}},
    {"Champions", [] { hl::Command(CommandChampions); }, {C, A, C, G, N, R}},
    {"About", [] { hl::Command(CommandAbout); }, {A, A, C, G, N, R}},
    // The statistics during a game or after one, not over another panel or
    // the name entry.
    {"Statistics", [] { hl::Command(CommandStatistics); }, {S, A, C, S, N, S}},
    {"New", [] { hl::Command(CommandNew); }, {P, P, P, P, P, P}},
    {"Little", [] { hl::Command(CommandLittle); }, {P, P, P, P, P, P}},
    {"Medium", [] { hl::Command(CommandMedium); }, {P, P, P, P, P, P}},
    {"Greatest", [] { hl::Command(CommandGreatest); }, {P, P, P, P, P, P}},
    {"Separator", [] { hl::Command(CommandSeparator); }, {P, A, C, G, N, R}},
    {"UnknownCommand", [] { hl::Command(12345); }, {P, A, C, G, N, R}},
    {"OtherKey", [] { hl::KeyDown(0x41); }, {P, A, C, G, N, R}},
    {"SecondsTick", [] { hl::Post(win::WM_TIMER, SecondsTimer); }, {P, A, C, G, N, R}},
    {"CaretTick", [] { hl::Post(win::WM_TIMER, CaretTimer); }, {P, A, C, G, N, R}},
    {"UnknownTimer", [] { hl::Post(win::WM_TIMER, 7); }, {P, A, C, G, N, R}},
    {"Paint", [] { hl::Invalidate(); }, {P, A, C, G, N, R}},
    {"Exit", [] { hl::Command(CommandExit); }, {Quit, Quit, Quit, Quit, Quit, Quit}},
    {"Escape", [] { hl::KeyDown(win::VK_ESCAPE); }, {Quit, Quit, Quit, Quit, Quit, Quit}},
    {"CloseBox", [] { hl::Close(); }, {Quit, Quit, Quit, Quit, Quit, Quit}},
};

class PhaseTableTest : public GameTest, public ::testing::WithParamInterface<std::tuple<int, int>> {
 protected:
  void Reach(Start start) {
    switch (start) {
      case FromPlaying:
        StartOnWorkedBoard();
        break;
      case FromAbout:
        StartOnWorkedBoard();
        hl::Command(CommandAbout);
        break;
      case FromChampions:
        StartOnWorkedBoard();
        hl::Command(CommandChampions);
        break;
      case FromGameOver:
        ReachGameOver();
        break;
      case FromNameEntry:
        ReachNameEntry();
        break;
      case FromRecordSaved:
        ReachRecordSaved();
        break;
    }
    Pump();
  }
};

TEST_P(PhaseTableTest, EventLeadsToPhase) {
  const auto start = static_cast<Start>(std::get<0>(GetParam()));
  const Event& event = events[std::get<1>(GetParam())];
  Reach(start);
  const int quitsBefore = hl::QuitRequests();
  event.send();
  const bool quit = hl::PumpMessages();
  const Phase expected = event.after[start];
  if (expected == Quit) {
    EXPECT_TRUE(quit);
    EXPECT_EQ(hl::QuitRequests(), quitsBefore + 1);
    EXPECT_EQ(hl::LastQuitCode(), 0);
  } else {
    EXPECT_FALSE(quit);
    EXPECT_EQ(game.phase, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(AllPhases, PhaseTableTest,
                         ::testing::Combine(::testing::Range(0, StartCount),
                                            ::testing::Range(0,
                                                             static_cast<int>(std::size(events)))),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& param) {
                           return std::string(startNames[std::get<0>(param.param)]) + "_" +
                                  events[std::get<1>(param.param)].name;
                         });

// Handled messages return 0 whatever the branch; others go to the default
// processing.
TEST_F(GameTest, HandledMessagesReturnZeroOthersGoToDefault) {
  StartOnWorkedBoard();
  struct Message {
    unsigned message;
    win::WParam wParam;
    win::LParam lParam;
  };
  const Message handled[] = {
      {win::WM_PAINT, 0, 0},       {win::WM_KEYDOWN, 0x41, 0},
      {win::WM_CHAR, 'x', 0},      {win::WM_COMMAND, 999, 0},
      {win::WM_TIMER, 9, 0},       {win::WM_TIMER, 1, 0},
      {win::WM_LBUTTONDOWN, 0, 0}, {win::WM_KEYDOWN, win::VK_RETURN, 0},
  };
  for (const Message& m : handled) {
    const int before = hl::DefaultCount(m.message);
    EXPECT_EQ(WindowProcedure(game.mainWindow, m.message, m.wParam, m.lParam), 0) << m.message;
    EXPECT_EQ(hl::DefaultCount(m.message), before) << m.message;
  }
  // The default processing gets them whole: the system's reads the
  // parameters (Alt+F4's key, the window menu's command).
  constexpr unsigned SysCommand = 0x0112;
  for (unsigned message : {win::WM_MOUSEMOVE, win::WM_LBUTTONUP, win::WM_RBUTTONDOWN, win::WM_KEYUP,
                           win::WM_ERASEBKGND, SysCommand}) {
    const int before = hl::DefaultCount(message);
    WindowProcedure(game.mainWindow, message, 0xF060, hl::ClickLParam(30, 40));
    EXPECT_EQ(hl::DefaultCount(message), before + 1) << message;
    const win::Msg got = hl::LastDefaulted();
    EXPECT_EQ(got.window, game.mainWindow) << message;
    EXPECT_EQ(got.message, message);
    EXPECT_EQ(got.wParam, 0xF060u) << message;
    EXPECT_EQ(got.lParam, hl::ClickLParam(30, 40)) << message;
  }
  EXPECT_EQ(game.phase, PhasePlaying);
  EXPECT_EQ(WindowProcedure(game.mainWindow, win::WM_DESTROY, 0, 0), 0);
}

}  // namespace
}  // namespace qo::test
