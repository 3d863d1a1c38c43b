// The message queue as the headless backend serves it: order, quit, paint,
// timers, characters, pumping.
#include <string>

#include "shell/portable/tests/window_fixture.h"

namespace qo::test {
namespace {

using win::headless::Now;

// A quit request goes after what was posted and ahead of everything else,
// whatever was queued first.
struct QuitCase {
  const char* name;
  // Puts one kind of message in the queue before the quit is requested. Only the timer case uses
  // the window it is given; the other cases ignore it.
  void (*queue)(win::Window);
  unsigned after;  // the message that comes once the quit has been taken
};
// Test listings show a case's name, not its bytes.
void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }
// WithParamInterface adds the case to the existing fixture, so these tests have the same window
// helpers as the plain HeadlessTest ones.
class QuitPriority : public HeadlessTest, public ::testing::WithParamInterface<QuitCase> {};

// The quit is requested last yet taken first, since it is a flag looked at before input, paint and
// timers. GetMessageA returns false for it but still fills in msg, which is how the exit code is
// read.
TEST_P(QuitPriority, QuitIsTakenAheadOfIt) {
  win::Window window = MakeShownWindow();
  GetParam().queue(window);
  win::PostQuitMessage(4);
  win::Msg msg;
  EXPECT_FALSE(win::GetMessageA(&msg));
  EXPECT_EQ(msg.message, win::WM_QUIT);
  EXPECT_EQ(static_cast<int>(msg.wParam), 4);
  // A starved queue also ends with WM_QUIT and false, so this check tells the requested quit from
  // that marker.
  EXPECT_FALSE(win::headless::Starved());
  EXPECT_EQ(win::headless::LastQuitCode(), 4);
  // Taking the quit uses it up: the next call returns true again and finds the message that was
  // waiting behind it.
  ASSERT_TRUE(win::GetMessageA(&msg));
  EXPECT_EQ(msg.message, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Headless, QuitPriority,
    ::testing::Values(
        QuitCase{"Click", [](win::Window) { win::headless::Click(3, 4); }, win::WM_LBUTTONDOWN},
        QuitCase{"Key", [](win::Window) { win::headless::KeyDown('A'); }, win::WM_KEYDOWN},
        QuitCase{"Command", [](win::Window) { win::headless::Command(10001); }, win::WM_COMMAND},
        QuitCase{"Close", [](win::Window) { win::headless::Close(); }, win::WM_CLOSE},
        QuitCase{"Paint", [](win::Window) { win::headless::Invalidate(); }, win::WM_PAINT},
        QuitCase{"Timer",
                 [](win::Window w) {
                   // WM_TIMER can come right after the quit only if the window has no paint left
                   // over from being shown, because a paint would go ahead of the tick.
                   win::SetTimer(w, 1, 100);
                   // The clock moves exactly one period. A timer set for 100 is due at 100, not
                   // only after it.
                   win::headless::AdvanceClock(100);
                 },
                 win::WM_TIMER}),
    CaseName{});

// The click is queued first but is never reached here: both posted messages and then the quit go
// ahead of input.
TEST_F(HeadlessTest, PostedMessagesGoBeforeTheQuit) {
  MakeWindow();
  win::headless::Click(1, 1);
  win::headless::Post(0x8001, 7, 8);
  win::PostQuitMessage(0);
  // Posted after the quit was requested and still taken before it, because the quit waits until no
  // posted message is left.
  win::headless::Post(0x8002);
  win::Msg msg;
  ASSERT_TRUE(win::GetMessageA(&msg));
  EXPECT_EQ(msg.message, 0x8001u);
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_EQ(msg.lParam, 8);
  ASSERT_TRUE(win::GetMessageA(&msg));
  EXPECT_EQ(msg.message, 0x8002u);
  EXPECT_FALSE(win::GetMessageA(&msg));
  EXPECT_EQ(msg.message, win::WM_QUIT);
}

TEST_F(HeadlessTest, InputKeepsItsOrderAndCarriesItsParameters) {
  win::Window window = MakeWindow();
  win::headless::Click(480, 380);
  win::headless::KeyDown(win::VK_RETURN);
  // 233 lies above the ASCII range; passed through a signed 8-bit char it would come out as -23
  // rather than 233.
  win::headless::Char(233);
  // A command travels with the input. Were it a posted message, it would come out ahead of the
  // click instead of last.
  win::headless::Command(20005);
  win::Msg msg;
  ASSERT_TRUE(win::GetMessageA(&msg));
  EXPECT_EQ(msg.window, window);
  EXPECT_EQ(msg.message, win::WM_LBUTTONDOWN);
  EXPECT_EQ(msg.wParam, 1u);  // the left button held, as the platform says
  // The position is packed with x in the low 16 bits and y in the high 16: 380 * 65536 + 480 =
  // 24904160 for this click.
  EXPECT_EQ(msg.lParam & 0xFFFF, 480);
  EXPECT_EQ((msg.lParam >> 16) & 0xFFFF, 380);
  ASSERT_TRUE(win::GetMessageA(&msg));
  EXPECT_EQ(msg.message, win::WM_KEYDOWN);
  EXPECT_EQ(msg.wParam, win::VK_RETURN);
  ASSERT_TRUE(win::GetMessageA(&msg));
  EXPECT_EQ(msg.message, win::WM_CHAR);
  EXPECT_EQ(msg.wParam, 233u);
  EXPECT_EQ(msg.lParam, 1);  // typed once
  ASSERT_TRUE(win::GetMessageA(&msg));
  EXPECT_EQ(msg.message, win::WM_COMMAND);
  EXPECT_EQ(msg.wParam, 20005u);
  EXPECT_FALSE(win::GetMessageA(&msg));
  EXPECT_TRUE(win::headless::Starved());
}

// With nothing due GetMessageA does not wait: it returns false with a WM_QUIT that carries
// StarvedExitCode. LastQuitCode stays empty, since no one asked to quit.
TEST_F(HeadlessTest, StarvedQueueEndsWithTheMarkerUnlessTheIdleHandlerFeedsIt) {
  MakeWindow();
  win::Msg msg;
  EXPECT_FALSE(win::GetMessageA(&msg));
  EXPECT_EQ(msg.message, win::WM_QUIT);
  EXPECT_EQ(static_cast<int>(msg.wParam), win::headless::StarvedExitCode);
  EXPECT_TRUE(win::headless::Starved());
  EXPECT_EQ(win::headless::LastQuitCode(), std::nullopt);

  int idleCalls = 0;
  // True means "look at the queue again", false means "give up". The first GetMessageA makes calls
  // 1 (true, nothing queued) and 2 (a command queued) and returns the command; the second makes
  // call 3, gets false and starves.
  win::headless::SetIdleHandler([&idleCalls] {
    ++idleCalls;
    if (idleCalls == 1) {
      return true;  // produced nothing yet: ask again
    }
    if (idleCalls == 2) {
      return win::headless::Command(10001);
    }
    return false;
  });
  ASSERT_TRUE(win::GetMessageA(&msg));
  // The mark left by the earlier starved call is gone once a message has been delivered.
  EXPECT_FALSE(win::headless::Starved());
  EXPECT_EQ(msg.message, win::WM_COMMAND);
  EXPECT_FALSE(win::GetMessageA(&msg));
  EXPECT_TRUE(win::headless::Starved());
  EXPECT_EQ(idleCalls, 3);
}

TEST_F(HeadlessTest, PaintComesUntilValidatedAndAfterInput) {
  win::Window window = MakeShownWindow();
  win::headless::Invalidate();
  win::headless::Click(1, 1);
  win::Msg msg;
  ASSERT_TRUE(win::GetMessageA(&msg));
  EXPECT_EQ(msg.message, win::WM_LBUTTONDOWN);
  // Taking a WM_PAINT does not clear the invalid state, so each further call gives the same
  // request until ValidateRect. A handler that never validates therefore keeps timers from
  // ticking.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(win::GetMessageA(&msg));
    EXPECT_EQ(msg.message, win::WM_PAINT);
    EXPECT_EQ(msg.window, window);
  }
  win::ValidateRect(window);
  EXPECT_FALSE(win::headless::PaintPending());
  EXPECT_FALSE(win::GetMessageA(&msg));
  EXPECT_TRUE(win::headless::Starved());
}

TEST_F(HeadlessTest, FirstShowingAsksForAPaint) {
  win::Window window = MakeWindow();
  EXPECT_FALSE(win::headless::PaintPending());
  win::ShowWindow(window, 1);
  EXPECT_TRUE(win::headless::PaintPending());
  win::ValidateRect(window);
  win::ShowWindow(window, 1);  // already shown: nothing new exposed
  EXPECT_FALSE(win::headless::PaintPending());
}

// The paint is never validated, so the queue never runs dry and only the limit ends the pump.
// False says that no quit was taken; PumpLimitReached tells this end from starvation.
TEST_F(HeadlessTest, PumpStopsAtItsLimitWhenPaintIsNeverValidated) {
  MakeShownWindow();
  win::headless::Invalidate();
  EXPECT_FALSE(win::headless::PumpMessages(50));
  EXPECT_TRUE(win::headless::PumpLimitReached());
  EXPECT_EQ(win::headless::DispatchCount(win::WM_PAINT), 50);
}

TEST_F(HeadlessTest, PumpDispatchesUntilQuit) {
  MakeWindow();
  reaction = [](win::Window, unsigned message, win::WParam, win::LParam) {
    if (message == win::WM_COMMAND) {
      // Requested while the command is being handled, so the quit overtakes the second click,
      // which is already waiting in the input.
      win::PostQuitMessage(0);
    }
  };
  win::headless::Click(1, 1);
  win::headless::Command(30006);
  win::headless::Click(2, 2);  // after the quit: never dispatched
  EXPECT_TRUE(win::headless::PumpMessages());
  EXPECT_FALSE(win::headless::PumpLimitReached());
  EXPECT_EQ(ReceivedMessages(), (std::vector<unsigned>{win::WM_LBUTTONDOWN, win::WM_COMMAND}));
  EXPECT_EQ(win::headless::QuitRequests(), 1);
  // The first pump used up the quit, so this one dispatches the leftover click, bringing the count
  // to 2, and then ends for lack of messages.
  EXPECT_FALSE(win::headless::PumpMessages());  // the click is still there, then starved
  EXPECT_EQ(win::headless::DispatchCount(win::WM_LBUTTONDOWN), 2);
}

// TranslateMessage's characters, which it posts behind the key press.
struct CharacterCase {
  const char* name;
  unsigned message;
  unsigned key;
  // What the key types, handed over through KeyLParam; -1 when the key brings no character. 0 is a
  // real character, so it cannot serve as the marker.
  int character;
  int expected;  // -1: no character message
};
void PrintTo(const CharacterCase& c, std::ostream* os) { *os << c.name; }
class Translate : public HeadlessTest, public ::testing::WithParamInterface<CharacterCase> {};

TEST_P(Translate, AddsTheCharacterOfTheKeyPress) {
  MakeWindow();
  const CharacterCase& c = GetParam();
  win::headless::Input(c.message, c.key, win::headless::KeyLParam(c.character));
  // No case asks to quit, so the pump has to end by starving.
  EXPECT_TRUE(win::headless::PumpMessages() == false && win::headless::Starved());
  if (c.expected < 0) {
    EXPECT_EQ(ReceivedMessages(), std::vector<unsigned>{c.message});
    return;
  }
  // An ASSERT, not an EXPECT: received[1] below exists only if both messages arrived.
  ASSERT_EQ(ReceivedMessages(), (std::vector<unsigned>{c.message, win::WM_CHAR}));
  EXPECT_EQ(received[1].wParam, static_cast<win::WParam>(c.expected));
}

// Return, Backspace and Escape get their control codes even with -1, as they need no keyboard
// layout. 255 must stay apart from -1, which it would equal as a signed 8-bit value, and 0 must
// still produce a WM_CHAR. A key release adds nothing, even for Return.
INSTANTIATE_TEST_SUITE_P(
    Headless, Translate,
    ::testing::Values(CharacterCase{"Return", win::WM_KEYDOWN, win::VK_RETURN, -1, 13},
                      CharacterCase{"Backspace", win::WM_KEYDOWN, win::VK_BACK, -1, 8},
                      CharacterCase{"Escape", win::WM_KEYDOWN, win::VK_ESCAPE, -1, 27},
                      CharacterCase{"LetterWithCharacter", win::WM_KEYDOWN, 'A', 'a', 'a'},
                      CharacterCase{"HighByte", win::WM_KEYDOWN, 0xDE, 255, 255},
                      CharacterCase{"NullCharacter", win::WM_KEYDOWN, '2', 0, 0},
                      CharacterCase{"LetterWithoutCharacter", win::WM_KEYDOWN, 'A', -1, -1},
                      CharacterCase{"KeyUp", win::WM_KEYUP, win::VK_RETURN, -1, -1}),
    CaseName{});

// The key's WM_CHAR is a posted message and so goes ahead of the quit flag, while the Return press
// is input and stays behind it. Only the Escape press and its character 27 are received.
TEST_F(HeadlessTest, EscapeCharacterArrivesBeforeTheQuitItsKeyAskedFor) {
  MakeWindow();
  reaction = [](win::Window, unsigned message, win::WParam wParam, win::LParam) {
    if (message == win::WM_KEYDOWN && wParam == win::VK_ESCAPE) {
      win::PostQuitMessage(0);
    }
  };
  win::headless::KeyDown(win::VK_ESCAPE);
  win::headless::KeyDown(win::VK_RETURN);
  EXPECT_TRUE(win::headless::PumpMessages());
  EXPECT_EQ(ReceivedMessages(), (std::vector<unsigned>{win::WM_KEYDOWN, win::WM_CHAR}));
  EXPECT_EQ(received[1].wParam, 27u);
}

// ---- Timers ---------------------------------------------------------------

TEST_F(HeadlessTest, SettingARunningTimerRestartsItsPeriod) {
  win::Window window = MakeWindow();
  const std::int64_t start = Now();
  win::SetTimer(window, 1, 1000);
  win::headless::AdvanceClock(600);
  // Restarted with another period: a full new period from the restart.
  const std::int64_t restarted = Now();
  EXPECT_EQ(restarted, start + 600);
  win::SetTimer(window, 1, 700);
  // The restart drops the old deadline of start + 1000; the timer is now due at start + 600 + 700
  // = start + 1300.
  EXPECT_EQ(win::headless::FindTimer(window, 1)->deadline, restarted + 700);
  EXPECT_EQ(win::headless::FindTimer(window, 1)->period, 700u);
  // One millisecond short of the deadline, at start + 1299, nothing may tick yet.
  win::headless::AdvanceClock(699);
  EXPECT_TRUE(Drain().empty());
  win::headless::AdvanceClock(1);
  EXPECT_EQ(Drain(), std::vector<unsigned>{win::WM_TIMER});
  EXPECT_EQ(win::headless::FindTimer(window, 1)->deadline, restarted + 1400);
  // Setting the same id again replaces the timer rather than adding a second one.
  EXPECT_EQ(win::headless::Timers().size(), 1u);
}

TEST_F(HeadlessTest, KilledTimerDropsATickAlreadyDue) {
  win::Window window = MakeWindow();
  win::SetTimer(window, 1, 100);
  win::SetTimer(window, 2, 100);
  win::headless::AdvanceClock(250);
  // Both timers have been due since 100, and timer 1, set first, would win the tie. Its tick goes
  // with it because a due tick is worked out from the running timers, not stored as a message.
  win::KillTimer(window, 1);
  win::Msg msg;
  ASSERT_TRUE(win::GetMessageA(&msg));
  EXPECT_EQ(msg.message, win::WM_TIMER);
  EXPECT_EQ(msg.wParam, 2u);
  win::KillTimer(window, 2);
  EXPECT_FALSE(win::GetMessageA(&msg));
  EXPECT_TRUE(win::headless::Starved());
  EXPECT_FALSE(win::headless::FindTimer(window, 1).has_value());
}

// The messages are made ready in nearly the reverse of the order they must come out in, so the
// result shows the priority of each kind, not the time of arrival.
TEST_F(HeadlessTest, TicksOnlyOnAnOtherwiseEmptyQueue) {
  win::Window window = MakeShownWindow();
  win::SetTimer(window, 1, 100);
  win::headless::AdvanceClock(100);
  win::headless::Click(1, 1);
  win::headless::Post(0x8000);
  win::headless::Invalidate();
  reaction = [](win::Window w, unsigned message, win::WParam, win::LParam) {
    if (message == win::WM_PAINT) {
      // Without this the paint would repeat ahead of the tick, and WM_TIMER would never be
      // reached.
      win::ValidateRect(w);
    }
  };
  EXPECT_FALSE(win::headless::PumpMessages());
  EXPECT_EQ(ReceivedMessages(),
            (std::vector<unsigned>{0x8000, win::WM_LBUTTONDOWN, win::WM_PAINT, win::WM_TIMER}));
}

// Due at 100, taken at 350: the ticks of 200 and 300 merge into it and the
// next is due at 400, whole periods after 100.
TEST_F(HeadlessTest, TimerFallenBehindTicksOnceAndKeepsItsRhythm) {
  win::Window window = MakeWindow();
  const std::int64_t start = Now();
  win::SetTimer(window, 1, 100);
  win::headless::AdvanceClock(350);
  EXPECT_EQ(Drain(), std::vector<unsigned>{win::WM_TIMER});
  EXPECT_EQ(win::headless::FindTimer(window, 1)->deadline, start + 400);
}

TEST_F(HeadlessTest, ShortPeriodsAreRaisedToTheMinimum) {
  win::Window window = MakeWindow();
  // 0 is the extreme case: left as it is, the due time could not move on by whole periods.
  win::SetTimer(window, 1, 0);
  EXPECT_EQ(win::headless::FindTimer(window, 1)->period, win::headless::MinimumTimerPeriod);
}

// RunFor has to stop the clock at each deadline. One jump to 2100 would merge the missed ticks and
// leave a single one per timer instead of the seven expected.
TEST_F(HeadlessTest, RunForDeliversEveryTickAtItsOwnTime) {
  win::Window window = MakeWindow();
  const std::int64_t start = Now();
  win::SetTimer(window, 1, 1000);
  win::SetTimer(window, 2, 400);
  EXPECT_FALSE(win::headless::RunFor(2100));
  // The clock covers the whole span, though the last tick comes at 2000.
  EXPECT_EQ(Now(), start + 2100);
  std::vector<std::pair<std::int64_t, win::WParam>> ticks;
  for (const Received& r : received) {
    ASSERT_EQ(r.message, win::WM_TIMER);
    ticks.emplace_back(r.time - start, r.wParam);
  }
  // At 2000 both are due: the one set first ticks first.
  const std::vector<std::pair<std::int64_t, win::WParam>> expected = {
      {400, 2}, {800, 2}, {1000, 1}, {1200, 2}, {1600, 2}, {2000, 1}, {2000, 2}};
  EXPECT_EQ(ticks, expected);
}

TEST_F(HeadlessTest, RunForStopsAtAQuitAndCoversADayOfTicks) {
  win::Window window = MakeWindow();
  win::SetTimer(window, 1, 1000);
  win::SetTimer(window, 2, 400);
  constexpr std::int64_t day = 24LL * 60 * 60 * 1000;
  EXPECT_FALSE(win::headless::RunFor(day));
  // A day is 86400000 ms, which gives 86400 + 216000 = 302400 ticks. It is a multiple of both
  // periods, so the ticks due at the very end must be delivered too.
  EXPECT_EQ(win::headless::DispatchCount(win::WM_TIMER), day / 1000 + day / 400);

  // Leaves only the second run's messages, so that back() below is the last one before the quit.
  received.clear();
  reaction = [](win::Window, unsigned message, win::WParam wParam, win::LParam) {
    if (message == win::WM_TIMER && wParam == 1) {
      win::PostQuitMessage(0);
    }
  };
  EXPECT_TRUE(win::headless::RunFor(5000));
  // The quit stops the clock at timer 1's next tick instead of day + 5000. The value is absolute,
  // so it relies on the clock reading 0 when the test begins.
  EXPECT_EQ(Now(), day + 1000);
  EXPECT_EQ(received.back().wParam, 1u);
}

}  // namespace
}  // namespace qo::test
