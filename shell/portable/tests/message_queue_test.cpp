// The rules every backend's queue keeps, on the queue itself: a late timer's
// rhythm, paints only for a window on the screen, showing and hiding, what a
// window's destruction takes with it; class names without regard to case;
// the smallest client area.
#include "shell/portable/message_queue.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "shell/portable/class_table.h"
#include "shell/portable/frame.h"

namespace win::portable {
namespace {

// Handles the queue only compares; never dereferenced.
char storage[2];
Window First() { return reinterpret_cast<Window>(&storage[0]); }
Window Second() { return reinterpret_cast<Window>(&storage[1]); }

// The messages taken at `now` until nothing is due.
std::vector<unsigned> Take(MessageQueue& queue, std::int64_t now) {
  std::vector<unsigned> taken;
  while (const std::optional<Msg> m = queue.Next(now)) {
    taken.push_back(m->message);
    if (m->message == WM_TIMER) {
      EXPECT_EQ(m->lParam, 0);  // a tick carries its timer's id alone
    }
    if (m->message == WM_PAINT) {
      EXPECT_EQ(m->wParam, 0u);  // a paint request carries nothing
      EXPECT_EQ(m->lParam, 0);
      queue.Validate(m->window);
    }
  }
  return taken;
}

// A timer of period 100 set at 0 (first due at 100) taken at `takenAt`: one
// tick, the next due whole periods after 100.
struct LateCase {
  const char* name;
  std::int64_t takenAt;
  std::int64_t nextDue;
};
// Test listings show a case's name, not its bytes.
void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }
class LateTimer : public ::testing::TestWithParam<LateCase> {};

TEST_P(LateTimer, TicksOnceAndKeepsItsRhythm) {
  MessageQueue queue;
  queue.AddWindow(First());
  queue.SetTimer(First(), 1, 100, 0);
  EXPECT_EQ(Take(queue, GetParam().takenAt), std::vector<unsigned>{WM_TIMER});
  EXPECT_EQ(queue.FindTimer(First(), 1)->deadline, GetParam().nextDue);
  EXPECT_EQ(queue.NextDeadline(), GetParam().nextDue);
}

INSTANTIATE_TEST_SUITE_P(Queue, LateTimer,
                         ::testing::Values(LateCase{"OnTime", 100, 200},
                                           LateCase{"WithinAPeriod", 199, 200},
                                           LateCase{"OnTheNextDueTime", 200, 300},
                                           LateCase{"ThreePeriodsLate", 350, 400},
                                           LateCase{"AnHourLate", 3600100, 3600200}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(Queue, RestartingATimerStartsAFullPeriodFromNow) {
  MessageQueue queue;
  queue.AddWindow(First());
  queue.SetTimer(First(), 1, 1000, 0);
  // Restarted at 600 with a new period of 400: due at 1000, then 1400.
  queue.SetTimer(First(), 1, 400, 600);
  EXPECT_EQ(queue.FindTimer(First(), 1)->period, 400u);
  EXPECT_TRUE(Take(queue, 999).empty());
  EXPECT_EQ(Take(queue, 1000), std::vector<unsigned>{WM_TIMER});
  EXPECT_EQ(queue.FindTimer(First(), 1)->deadline, 1400);
  // Periods below the platform's 10 ms minimum are raised to it.
  for (const auto& [asked, period] : {std::pair{3u, 10u}, {9u, 10u}, {10u, 10u}, {11u, 11u}}) {
    queue.SetTimer(First(), 2, asked, 0);
    EXPECT_EQ(queue.FindTimer(First(), 2)->period, period) << asked;
  }
  queue.SetTimer(Second(), 1, 100, 0);  // a window the queue does not know
  EXPECT_EQ(queue.FindTimer(Second(), 1), nullptr);
}

// Showing, minimizing and restoring as ShowWindow's states and the window
// system's own changes do them; a paint comes only while the window is shown
// and not minimized, and a window that comes on the screen is painted.
// Slack: timer 1 (period 100) has it, timer 2 (period 250, set first) has
// not; the loop slept from 0 to 520. Owed: 1 at 100 and 200; then 2 at 250
// comes first and ends the owed run (Next takes it in its turn).
TEST(Queue, OwedTicksComeOneAPeriodUntilATimerWithoutSlackIsFirst) {
  MessageQueue queue;
  queue.AddWindow(First());
  queue.SetTimer(First(), 2, 250, 0);
  queue.SetTimer(First(), 1, 100, 0);
  queue.SetSlack(First(), 1, true);
  EXPECT_EQ(queue.NextStrictDeadline(), 250);
  EXPECT_EQ(queue.NextDeadline(), 100);
  std::vector<WParam> owed;
  while (const std::optional<Msg> m = queue.NextOwed(520)) {
    EXPECT_EQ(m->message, WM_TIMER);
    EXPECT_EQ(m->window, First());
    EXPECT_EQ(m->lParam, 0);
    owed.push_back(m->wParam);
  }
  EXPECT_EQ(owed, (std::vector<WParam>{1, 1}));
  EXPECT_EQ(queue.FindTimer(First(), 1)->deadline, 300);
  // A tie goes to the timer set first, without slack or with it.
  queue.SetSlack(First(), 2, true);
  EXPECT_EQ(queue.NextStrictDeadline(), std::nullopt);
  owed.clear();
  while (const std::optional<Msg> m = queue.NextOwed(500)) owed.push_back(m->wParam);
  EXPECT_EQ(owed, (std::vector<WParam>{2, 1, 1, 2, 1}));
  // Restarting takes the slack away; so does ClearSlack for all.
  queue.SetTimer(First(), 1, 100, 500);
  EXPECT_FALSE(queue.FindTimer(First(), 1)->slack);
  EXPECT_TRUE(queue.FindTimer(First(), 2)->slack);
  queue.ClearSlack();
  EXPECT_FALSE(queue.FindTimer(First(), 2)->slack);
  EXPECT_EQ(queue.NextOwed(10000), std::nullopt);
}

TEST(Queue, PaintsOnlyForAWindowOnTheScreen) {
  MessageQueue queue;
  queue.AddWindow(First());
  EXPECT_FALSE(queue.PaintPending(First())) << "a new window is valid";
  EXPECT_FALSE(queue.Shown(First()));
  EXPECT_FALSE(queue.Minimized(First()));
  queue.Invalidate(First());
  EXPECT_TRUE(Take(queue, 0).empty()) << "hidden";

  // Each step's paints, then whether the window is shown and minimized.
  struct Step {
    const char* what;
    void (*act)(MessageQueue&);
    std::vector<unsigned> taken;
    bool shown;
    bool minimized;
  };
  const Step steps[] = {
      {"shown", [](MessageQueue& q) { q.Show(First(), 5); }, {WM_PAINT}, true, false},
      {"shown again", [](MessageQueue& q) { q.Show(First(), 5); }, {}, true, false},
      {"minimized", [](MessageQueue& q) { q.Show(First(), 6); }, {}, true, true},
      {"exposed while minimized", [](MessageQueue& q) { q.Invalidate(First()); }, {}, true, true},
      {"shown as it was, minimized", [](MessageQueue& q) { q.Show(First(), 5); }, {}, true, true},
      {"restored", [](MessageQueue& q) { q.Show(First(), 9); }, {WM_PAINT}, true, false},
      {"minimized by the user",
       [](MessageQueue& q) { q.SetMinimized(First(), true); },
       {},
       true,
       true},
      {"restored by the user",
       [](MessageQueue& q) { q.SetMinimized(First(), false); },
       {WM_PAINT},
       true,
       false},
      {"shown minimized without activation",
       [](MessageQueue& q) { q.Show(First(), 7); },
       {},
       true,
       true},
      {"shown normal", [](MessageQueue& q) { q.Show(First(), 1); }, {WM_PAINT}, true, false},
      {"shown minimized", [](MessageQueue& q) { q.Show(First(), 2); }, {}, true, true},
      {"hidden while minimized", [](MessageQueue& q) { q.Show(First(), 0); }, {}, false, true},
      {"shown as it was, hidden and minimized",
       [](MessageQueue& q) { q.Show(First(), 8); },
       {},
       true,
       true},
      {"restored again", [](MessageQueue& q) { q.Show(First(), 9); }, {WM_PAINT}, true, false},
      {"hidden", [](MessageQueue& q) { q.Show(First(), 0); }, {}, false, false},
      {"uncovered while hidden", [](MessageQueue& q) { q.Invalidate(First()); }, {}, false, false},
      {"minimized by the user while hidden",
       [](MessageQueue& q) { q.SetMinimized(First(), true); },
       {},
       false,
       true},
      {"restored by the user while hidden",
       [](MessageQueue& q) { q.SetMinimized(First(), false); },
       {},
       false,
       false},
      {"shown by the window system",
       [](MessageQueue& q) { q.SetShown(First(), true); },
       {WM_PAINT},
       true,
       false},
      {"hidden by the window system",
       [](MessageQueue& q) { q.SetShown(First(), false); },
       {},
       false,
       false},
  };
  for (const Step& step : steps) {
    step.act(queue);
    EXPECT_EQ(Take(queue, 0), step.taken) << step.what;
    EXPECT_EQ(queue.Shown(First()), step.shown) << step.what;
    EXPECT_EQ(queue.Minimized(First()), step.minimized) << step.what;
  }
  // A null window is never added; a window the queue does not know is neither shown, nor minimized,
  // nor waiting for a paint, and showing it changes nothing.
  queue.AddWindow(nullptr);
  EXPECT_FALSE(queue.Knows(nullptr));
  queue.Show(Second(), 1);
  queue.SetShown(Second(), true);
  queue.SetMinimized(Second(), true);
  queue.Invalidate(Second());
  EXPECT_FALSE(queue.Shown(Second()));
  EXPECT_FALSE(queue.Minimized(Second()));
  EXPECT_FALSE(queue.PaintPending(Second()));
  EXPECT_TRUE(Take(queue, 0).empty());
}

TEST(Queue, PaintsComeInTheOrderWindowsWereAdded) {
  MessageQueue queue;
  queue.AddWindow(First());
  queue.AddWindow(Second());
  queue.Show(Second(), 1);
  queue.Show(First(), 1);
  ASSERT_EQ(queue.Next(0)->window, First());
  queue.Validate(First());
  ASSERT_EQ(queue.Next(0)->window, Second());
}

TEST(Queue, DroppingAWindowTakesItsMessagesTimersAndPaint) {
  MessageQueue queue;
  queue.AddWindow(First());
  queue.AddWindow(Second());
  queue.Show(First(), 1);
  queue.SetTimer(First(), 1, 100, 0);
  queue.SetTimer(Second(), 1, 100, 0);
  queue.Post(Msg{First(), 0x8000, 0, 0});
  queue.Input(Msg{First(), WM_LBUTTONDOWN, 0, 0});
  queue.Input(Msg{Second(), WM_KEYDOWN, 0, 0});
  queue.DropWindow(First());
  EXPECT_FALSE(queue.Knows(First()));
  EXPECT_EQ(queue.Queued(), 1);
  EXPECT_EQ(queue.FindTimer(First(), 1), nullptr);
  const std::optional<Msg> left = queue.Next(100);
  ASSERT_TRUE(left.has_value());
  EXPECT_EQ(left->window, Second());
  EXPECT_EQ(left->message, WM_KEYDOWN);
  const std::optional<Msg> tick = queue.Next(100);
  ASSERT_TRUE(tick.has_value());
  EXPECT_EQ(tick->window, Second());
  EXPECT_FALSE(queue.Next(100).has_value());
}

TEST(Queue, QuitCarriesItsCodeAndComesOnce) {
  MessageQueue queue;
  queue.RequestQuit(-3);
  EXPECT_TRUE(queue.QuitPending());
  const std::optional<Msg> quit = queue.Next(0);
  ASSERT_TRUE(quit.has_value());
  EXPECT_EQ(quit->message, WM_QUIT);
  EXPECT_EQ(static_cast<int>(static_cast<LParam>(quit->wParam)), -3);
  EXPECT_EQ(quit->lParam, 0);
  EXPECT_EQ(quit->window, nullptr);
  EXPECT_FALSE(queue.Next(0).has_value());
}

TEST(Queue, LastInputIsTheNewestToMergeInto) {
  MessageQueue queue;
  EXPECT_EQ(queue.LastInput(), nullptr);
  queue.Input(Msg{First(), WM_MOUSEMOVE, 0, 1});
  queue.LastInput()->lParam = 2;
  EXPECT_EQ(queue.Next(0)->lParam, 2);
}

TEST(ClassNames, CompareWithoutRegardToCase) {
  ClassTable<int> table;
  ASSERT_NE(table.Add("Vu2004", 1), nullptr);
  EXPECT_EQ(table.Add("VU2004", 2), nullptr) << "taken in another case";
  EXPECT_EQ(table.Add("", 3), nullptr);
  EXPECT_EQ(table.Add(nullptr, 4), nullptr);
  ASSERT_NE(table.Find("vu2004"), nullptr);
  EXPECT_EQ(*table.Find("vu2004"), 1);
  EXPECT_EQ(table.Find("Vu2005"), nullptr);
  EXPECT_EQ(table.Find("Vu200"), nullptr);
  EXPECT_EQ(table.Find(nullptr), nullptr);
  EXPECT_FALSE(SameClassName("\xE9", "\xC9")) << "only ASCII letters fold";
}

// The client area left inside a window's outer size, never negative.
TEST(Frame, ClientSizeIsZeroWhenTheFrameTakesEverything) {
  struct Case {
    WindowStyle style;
    bool menu;
    int width;
    int height;
    frame::Size client;
  };
  const int f = frame::FixedFrame;
  const int c = frame::CaptionHeight;
  const int m = frame::MenuBarHeight;
  const Case cases[] = {
      {WindowStyle::Fixed, true, 487, 424, {481, 381}},
      {WindowStyle::Fixed, false, 2 * f + 1, 2 * f + c + 1, {1, 1}},
      {WindowStyle::Fixed, true, 2 * f, 2 * f + c + m, {0, 0}},
      {WindowStyle::Sizing, false, 2 * f, 2 * f + c, {0, 0}},
      {WindowStyle::Fixed, true, 0, 0, {0, 0}},
  };
  for (const Case& k : cases) {
    const frame::Size got = frame::ClientSize(k.style, k.menu, k.width, k.height);
    EXPECT_EQ(got.width, k.client.width) << k.width << " x " << k.height;
    EXPECT_EQ(got.height, k.client.height) << k.width << " x " << k.height;
  }
}

}  // namespace
}  // namespace win::portable
