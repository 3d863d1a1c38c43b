// The soak: a game left running for a simulated day of timer ticks, then
// thousands of games played to the end. Heap use and the drawing objects
// alive must stay flat: no font, brush, pen, context or bitmap leaks.
#include <cstdio>
#include <random>
#include <vector>

#include "../shell/game_fixture.h"
#include "drawing/software/surface.h"

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#define QO_HEAP_FIGURES 1
#endif

namespace qo::test {
namespace {

#ifdef __SANITIZE_ADDRESS__
// The sanitizer build runs much slower; LeakSanitizer checks the heap there.
constexpr std::int64_t soakHours = 3;
constexpr int soakGames = 300;
#else
constexpr std::int64_t soakHours = 24;
constexpr int soakGames = 3000;
#endif
constexpr std::int64_t hourMs = 3600 * 1000;

// Bytes in use on the heap; 0 where it cannot be read.
long HeapInUse() {
#ifdef QO_HEAP_FIGURES
  return static_cast<long>(mallinfo2().uordblks);
#else
  return 0;
#endif
}

struct Sample {
  long heap;
  gfx::sw::LiveObjects objects;
};
Sample Take() { return {HeapInUse(), gfx::sw::CountLiveObjects()}; }

bool SameObjects(const gfx::sw::LiveObjects& a, const gfx::sw::LiveObjects& b) {
  return a.dcs == b.dcs && a.brushes == b.brushes && a.pens == b.pens && a.fonts == b.fonts &&
         a.bitmaps == b.bitmaps;
}

void Print(const char* what, const Sample& s) {
  std::printf(
      "[ figures  ] soak %s: heap %ld bytes; %d dcs, %d brushes, %d pens, %d fonts, %d "
      "bitmaps\n",
      what, s.heap, s.objects.dcs, s.objects.brushes, s.objects.pens, s.objects.fonts,
      s.objects.bitmaps);
}

class SoakTest : public GameTest {};

TEST_F(SoakTest, ADayOfTicksAndThousandsOfGamesLeakNothing) {
  // Objects other tests of this process left behind are not this game's.
  const gfx::sw::LiveObjects base = gfx::sw::CountLiveObjects();
  ASSERT_TRUE(StartUp(1));
  Pump();
  // A first game to its end and a minute of ticks, so that every object made
  // on first use exists (the panel font's slot holds one font from then on).
  hl::Command(CommandLittle);
  Pump();
  FinishGame();
  hl::Command(CommandMedium);
  Pump();
  hl::RunFor(hourMs / 60);
  const Sample start = Take();
  Print("start", start);

  // Half the day in play with the clock counting, half in a name entry with
  // the caret blinking.
  const int ticksBefore = hl::DispatchCount(win::WM_TIMER);
  long maxHeap = start.heap;
  for (std::int64_t h = 0; h < soakHours; ++h) {
    if (h == soakHours / 2) {
      hl::Command(CommandLittle);
      Pump();
      FinishGame();
      ASSERT_EQ(game.phase, PhaseNameEntry);
    }
    ASSERT_FALSE(hl::RunFor(hourMs));
    const Sample s = Take();
    maxHeap = std::max(maxHeap, s.heap);
    EXPECT_TRUE(SameObjects(s.objects, start.objects)) << "hour " << h;
  }
  const int ticks = hl::DispatchCount(win::WM_TIMER) - ticksBefore;
  // The clock ticks once a second until the game is finished, the caret
  // 2.5 times a second all day; a new game restarts both periods.
  const std::int64_t expectedTicks = soakHours / 2 * 3600 + soakHours * 9000;
  EXPECT_NEAR(ticks, static_cast<double>(expectedTicks), 3.0);
  const Sample afterDay = Take();
  Print("after the simulated hours", afterDay);
  std::printf("[ figures  ] soak: %lld simulated hours, %d timer ticks, heap peak %ld bytes\n",
              static_cast<long long>(soakHours), ticks, maxHeap);
  EXPECT_LE(afterDay.heap - start.heap, 64 * 1024);

  // Games to the end, mostly little ones; some take a while, so that times
  // rank and miss; each finished name entry saves the file.
  std::mt19937 rng(5);
  int records = 0, over = 0;
  Sample afterWarmUp{};
  for (int g = 0; g < soakGames; ++g) {
    const unsigned level = g % 20 == 19 ? CommandLittle + 1 + rng() % 2 : CommandLittle;
    hl::Command(level);
    Pump();
    const int half = TileCount() / 2;
    for (int n = 1; n <= TileCount(); ++n) {
      if (n == half) {
        ASSERT_FALSE(hl::RunFor(static_cast<std::int64_t>(rng() % 4000)));
      }
      ClickNumber(n);
    }
    if (game.phase == PhaseNameEntry) {
      hl::Char(static_cast<unsigned>('a' + rng() % 26));
      hl::KeyDown(win::VK_RETURN);
      Pump();
      ASSERT_EQ(game.phase, PhaseRecordSaved);
      ++records;
    } else {
      ASSERT_EQ(game.phase, PhaseGameOver);
      ++over;
    }
    if (g == soakGames / 10) afterWarmUp = Take();
    if (g % 100 == 0) {
      EXPECT_TRUE(SameObjects(Take().objects, start.objects)) << "game " << g;
    }
  }
  const Sample end = Take();
  Print("after the games", end);
  std::printf(
      "[ figures  ] soak: %d games played to the end (%d records stored, %d without a "
      "place); heap growth over the last %d games %ld bytes\n",
      soakGames, records, over, soakGames - soakGames / 10 - 1, end.heap - afterWarmUp.heap);
  EXPECT_TRUE(SameObjects(end.objects, start.objects));
  EXPECT_LE(end.heap - afterWarmUp.heap, 64 * 1024);
  EXPECT_GT(records, 0);
  EXPECT_GT(over, 0);

  // And at the end everything goes.
  hl::KeyDown(win::VK_ESCAPE);
  EXPECT_TRUE(hl::PumpMessages());
  const gfx::sw::LiveObjects last = gfx::sw::CountLiveObjects();
  EXPECT_TRUE(SameObjects(last, base));
  std::printf(
      "[ figures  ] soak after Escape: %d dcs, %d brushes, %d pens, %d fonts, %d bitmaps "
      "more than before start-up\n",
      last.dcs - base.dcs, last.brushes - base.brushes, last.pens - base.pens,
      last.fonts - base.fonts, last.bitmaps - base.bitmaps);
}

}  // namespace
}  // namespace qo::test
