// The clock that seeds each deal: the millisecond of the system's time, so
// that two games started within one second get two boards.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "shell/win.h"

namespace {

int SystemMillisecond() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() %
                          1000);
}

TEST(PortableClock, LocalMillisecondIsTheSystemClocksMillisecond) {
  for (int i = 0; i < 50; ++i) {
    const int before = SystemMillisecond();
    const int ms = win::LocalMillisecond();
    const int after = SystemMillisecond();
    EXPECT_GE(ms, 0);
    EXPECT_LE(ms, 999);
    // Unless the second turned over between the readings, it lies between them.
    if (before <= after) {
      EXPECT_GE(ms, before);
      EXPECT_LE(ms, after);
    }
  }
}

TEST(PortableClock, ReadingsMillisecondsApartDiffer) {
  std::set<int> seen;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) {
    seen.insert(win::LocalMillisecond());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (std::chrono::steady_clock::now() - start >= std::chrono::seconds(1))
    GTEST_SKIP() << "the readings took a second or more";
  EXPECT_EQ(seen.size(), 20u);
}

}  // namespace
