// The history file between processes: games ending at once each add their
// line, and a game killed at any moment of its append leaves every earlier
// line whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "champions/file_ops.h"
#include "champions/history.h"
#include "champions_test_support.h"

namespace qo::test {
namespace {

std::string LineOf(int seconds) {
  HistoryGame game;
  game.endTime = 1798645459;
  game.tiles = 69;  // the longest lines
  game.board = 999;
  game.seconds = seconds;
  for (int i = 1; i <= game.tiles; ++i) game.splits.push_back(1000000 + i * 1000);
  return FormatHistoryLine(game);
}

// The file's lines: each whole one must parse, but those in `closed` (a
// partial line a killed game left, closed by the next append); the rest
// after the last newline is returned in `tail`. An empty line may stand
// where two games both closed a partial line: the reader skips it.
std::vector<std::int32_t> WholeLines(std::string* tail, const std::set<std::string>& closed = {}) {
  const std::string bytes = ReadBytes(HistoryFileName);
  std::vector<std::int32_t> seconds;
  std::size_t at = 0;
  HistoryGame game;
  for (std::size_t newline; (newline = bytes.find('\n', at)) != std::string::npos;
       at = newline + 1) {
    const std::string line = bytes.substr(at, newline - at);
    if (line.empty() || closed.count(line) > 0) continue;
    EXPECT_TRUE(ParseHistoryLine(line, &game)) << "a damaged line: " << line;
    seconds.push_back(game.seconds);
  }
  *tail = bytes.substr(at);
  return seconds;
}

class HistoryProcessTest : public ChampionsDirTest {};

TEST_F(HistoryProcessTest, GamesEndingAtOnceEachAddTheirLine) {
  constexpr int games = 4;
  constexpr int linesEach = 100;
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (int g = 0; g < games; ++g) {
    const pid_t child = fork();
    if (child == 0) {
      close(start[1]);
      char byte = 0;
      // All start together, when the parent closes the pipe.
      if (read(start[0], &byte, 1) != 0) _exit(3);
      for (int i = 0; i < linesEach; ++i) {
        if (AppendHistoryLine(HistoryFileName, LineOf(g * 1000 + i)) != 0) _exit(1);
      }
      _exit(0);
    }
    children.push_back(child);
  }
  close(start[0]);
  close(start[1]);
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  std::string tail;
  const std::vector<std::int32_t> seconds = WholeLines(&tail);
  EXPECT_EQ(tail, "");
  const std::set<std::int32_t> seen(seconds.begin(), seconds.end());
  EXPECT_EQ(seconds.size(), static_cast<std::size_t>(games * linesEach));
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(games * linesEach)) << "a line lost or twice";
  // Each game's lines in its own order.
  for (int g = 0; g < games; ++g) {
    int previous = -1;
    for (std::int32_t s : seconds) {
      if (s / 1000 != g) continue;
      EXPECT_GT(s, previous);
      previous = s;
    }
  }
}

// Another game holding the folder's lock longer than the append waits: each
// game appends without it, and no line is lost all the same.
TEST_F(HistoryProcessTest, GamesAppendingWithoutTheLockLoseNoLine) {
  FileHandle lock = NoFileHandle;
  ASSERT_EQ(systemFileOps.lockDirectory(".", &lock), 0);
  constexpr int games = 4;
  constexpr int linesEach = 10;
  std::vector<pid_t> children;
  const auto started = std::chrono::steady_clock::now();
  for (int g = 0; g < games; ++g) {
    const pid_t child = fork();
    if (child == 0) {
      for (int i = 0; i < linesEach; ++i) {
        if (AppendHistoryLine(HistoryFileName, LineOf(g * 1000 + i)) != 0) _exit(1);
      }
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  systemFileOps.unlockDirectory(lock);
  std::string tail;
  const std::vector<std::int32_t> lines = WholeLines(&tail);
  EXPECT_EQ(tail, "");
  EXPECT_EQ(std::set<std::int32_t>(lines.begin(), lines.end()).size(),
            static_cast<std::size_t>(games * linesEach));
  std::printf("[ figures  ] %d appends each by %d games, the lock held elsewhere: %.2f s\n",
              linesEach, games, seconds);
}

// A child appends lines in a loop, reporting each one done, and is killed
// at a random moment of an append (timed from the reports, so kills fall
// all over one whatever the machine's speed).
TEST_F(HistoryProcessTest, AGameKilledWhileAppendingLeavesEveryEarlierLineWhole) {
  constexpr int trials = 40;
  std::mt19937 rng(29);
  int partialTails = 0;
  int expected = 0;              // lines reported appended, over all trials
  std::set<std::string> closed;  // the partial lines left so far
  for (int t = 0; t < trials; ++t) {
    int reports[2];
    ASSERT_EQ(pipe(reports), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(reports[0]);
      const char byte = 1;
      for (int i = 0;; ++i) {
        if (AppendHistoryLine(HistoryFileName, LineOf(t * 100000 + i)) != 0) _exit(1);
        if (write(reports[1], &byte, 1) != 1) _exit(2);
      }
    }
    close(reports[1]);
    char byte = 0;
    int reported = 0;
    const auto first = std::chrono::steady_clock::now();
    while (reported < 5 && read(reports[0], &byte, 1) == 1) ++reported;
    const auto oneAppend = (std::chrono::steady_clock::now() - first) / 5;
    const auto span = std::max<std::int64_t>(
        1, std::chrono::duration_cast<std::chrono::nanoseconds>(oneAppend).count());
    std::this_thread::sleep_for(std::chrono::nanoseconds(static_cast<std::int64_t>(rng() % span)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    while (read(reports[0], &byte, 1) == 1) ++reported;
    close(reports[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped appending: " << status;
    expected += reported;

    std::string tail;
    const std::vector<std::int32_t> seconds = WholeLines(&tail, closed);
    EXPECT_GE(seconds.size(), static_cast<std::size_t>(expected)) << "a reported line lost";
    if (!tail.empty()) {
      ++partialTails;
      // The cut-off line is the start of the line being appended.
      int ofTrial = 0;
      for (std::int32_t s : seconds) ofTrial += s / 100000 == t && s != 99 ? 1 : 0;
      const std::string cut = LineOf(t * 100000 + ofTrial);
      EXPECT_LT(tail.size(), cut.size());
      EXPECT_EQ(tail, cut.substr(0, tail.size()));
    }
    // The next game's append closes a partial line and adds its own whole.
    const std::string before = ReadBytes(HistoryFileName);
    if (!tail.empty()) closed.insert(tail);
    ASSERT_EQ(AppendHistoryLine(HistoryFileName, LineOf(99)), 0);
    EXPECT_EQ(ReadBytes(HistoryFileName), before + (tail.empty() ? "" : "\n") + LineOf(99));
    const std::vector<std::int32_t> after = WholeLines(&tail, closed);
    EXPECT_EQ(tail, "");
    EXPECT_EQ(after.back(), 99);
    expected = static_cast<int>(after.size());
  }
  std::printf("[ figures  ] %d kills, %d of them in the middle of a line\n", trials, partialTails);
}

}  // namespace
}  // namespace qo::test
