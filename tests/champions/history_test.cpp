// The history of games: the line's format both ways, reading the file's
// last part, and appending a line whole.
#include "champions/history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "champions/file_ops.h"
#include "champions_test_support.h"
#include "tests/support/fault_file_ops.h"

namespace qo::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::int64_t> Splits(int count, std::int64_t step) {
  std::vector<std::int64_t> splits;
  for (int i = 1; i <= count; ++i) splits.push_back(i * step);
  return splits;
}

HistoryGame Game(std::int64_t endTime, int tiles, int board, int seconds, int wrong, bool chosen) {
  return HistoryGame{endTime, tiles, board, seconds, wrong, chosen, Splits(tiles, 1000)};
}

TEST(HistoryLine, IsWrittenFieldByField) {
  const HistoryGame game{1798645459, 13, 317, 42, 3, false, Splits(13, 1500)};
  EXPECT_EQ(FormatHistoryLine(game),
            "2026-12-30T15:44:19Z 13 317 42 3 dealt "
            "1500,3000,4500,6000,7500,9000,10500,12000,13500,15000,16500,18000,19500\n");
  HistoryGame chosen = game;
  chosen.chosen = true;
  chosen.splits.assign(13, 0);
  EXPECT_EQ(FormatHistoryLine(chosen),
            "2026-12-30T15:44:19Z 13 317 42 3 chosen 0,0,0,0,0,0,0,0,0,0,0,0,0\n");
}

TEST(HistoryLine, EveryFieldsEdgesReadBackAsWritten) {
  const HistoryGame cases[] = {
      Game(0, 13, 0, 0, 0, false),                             // 1970-01-01T00:00:00Z, all zero
      Game(253402300799, 69, 999, 5000, 77, true),             // 9999-12-31T23:59:59Z
      Game(1709208000, 45, 1, 999, 0, false),                  // a leap day
      Game(951868800, 45, 500, 2147483647, 2147483647, true),  // 2000-03-01, the largest counts
  };
  for (const HistoryGame& game : cases) {
    const std::string line = FormatHistoryLine(game);
    SCOPED_TRACE(line);
    ASSERT_EQ(line.back(), '\n');
    HistoryGame read;
    ASSERT_TRUE(ParseHistoryLine(std::string_view(line).substr(0, line.size() - 1), &read));
    EXPECT_EQ(read, game);
  }
}

TEST(HistoryLine, TimesAreUtcCalendarTimes) {
  const struct {
    const char* text;
    std::int64_t seconds;
  } cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"2026-12-30T15:44:19Z", 1798645459},
      {"2024-02-29T12:00:00Z", 1709208000},
      {"2000-03-01T00:00:00Z", 951868800},
      {"9999-12-31T23:59:59Z", 253402300799},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatUtcTime(c.seconds), c.text);
    std::int64_t seconds = -1;
    EXPECT_TRUE(ParseUtcTime(c.text, &seconds)) << c.text;
    EXPECT_EQ(seconds, c.seconds) << c.text;
  }
  for (const char* bad : {"1969-12-31T23:59:59Z", "2025-02-29T00:00:00Z", "2026-04-31T00:00:00Z",
                          "2026-13-01T00:00:00Z", "2026-00-10T00:00:00Z", "2026-12-00T00:00:00Z",
                          "2026-12-30T24:00:00Z", "2026-12-30T23:60:00Z", "2026-12-30T23:59:60Z",
                          "2026-12-30 15:44:19Z", "2026-12-30T15:44:19", "2026-12-30T15:44:19+00",
                          "2026-1-30T15:44:19Z", "2026-12-3aT15:44:19Z", ""}) {
    std::int64_t seconds = 0;
    EXPECT_FALSE(ParseUtcTime(bad, &seconds)) << bad;
  }
}

TEST(HistoryLine, ADamagedLineDoesNotParse) {
  const std::string good = "2026-12-30T15:44:19Z 13 317 42 3 dealt 1,2,3,4,5,6,7,8,9,10,11,12,13";
  HistoryGame game;
  ASSERT_TRUE(ParseHistoryLine(good, &game));
  ASSERT_TRUE(ParseHistoryLine(good + "\r", &game)) << "a line ended as on Windows";
  const char* const bad[] = {
      "2026-12-30T15:44:19Z 14 317 42 3 dealt 1,2,3,4,5,6,7,8,9,10,11,12,13",   // no level
      "2026-12-30T15:44:19Z 13 1000 42 3 dealt 1,2,3,4,5,6,7,8,9,10,11,12,13",  // seed
      "2026-12-30T15:44:19Z 13 -1 42 3 dealt 1,2,3,4,5,6,7,8,9,10,11,12,13",    // sign
      "2026-12-30T15:44:19Z 13 017 42 3 dealt 1,2,3,4,5,6,7,8,9,10,11,12,13",   // zero first
      "2026-12-30T15:44:19Z 13 317 +42 3 dealt 1,2,3,4,5,6,7,8,9,10,11,12,13",  // sign
      "2026-12-30T15:44:19Z 13 317 2147483648 3 dealt 1,2,3,4,5,6,7,8,9,10,11,12,13",
      "2026-12-30T15:44:19Z 13 317 42 x dealt 1,2,3,4,5,6,7,8,9,10,11,12,13",     // wrong
      "2026-12-30T15:44:19Z 13 317 42 3 dealed 1,2,3,4,5,6,7,8,9,10,11,12,13",    // kind
      "2026-12-30T15:44:19Z 13 317 42 3 Dealt 1,2,3,4,5,6,7,8,9,10,11,12,13",     // kind
      "2026-12-30T15:44:19Z 13 317 42 3 dealt 1,2,3,4,5,6,7,8,9,10,11,12",        // 12 splits
      "2026-12-30T15:44:19Z 13 317 42 3 dealt 1,2,3,4,5,6,7,8,9,10,11,12,13,14",  // 14
      "2026-12-30T15:44:19Z 13 317 42 3 dealt 1,2,3,4,5,6,7,8,9,10,11,13,12",     // back
      "2026-12-30T15:44:19Z 13 317 42 3 dealt 1,2,3,4,5,6,7,8,9,10,11,12,",       // empty
      "2026-12-30T15:44:19Z 13 317 42 3 dealt 1,2,3,4,5,6,,8,9,10,11,12,13",      // empty
      "2026-12-30T15:44:19Z 13 317 42 3 dealt 1,2,3,4,5,6,7,8,9,10,11,12,13 ",    // space
      "2026-12-30T15:44:19Z  13 317 42 3 dealt 1,2,3,4,5,6,7,8,9,10,11,12,13",    // two
      "2026-12-30T15:44:19Z 13 317 42 3 dealt 1,2,3,4,5,6,7,8,9,10,11,12,13 x",   // eighth
      "2026-12-30T15:44:19Z 13 317 42 dealt 1,2,3,4,5,6,7,8,9,10,11,12,13",       // six
      "2026-12-30T15:44:19Z\t13 317 42 3 dealt 1,2,3,4,5,6,7,8,9,10,11,12,13",    // a tab
      "2026-02-30T15:44:19Z 13 317 42 3 dealt 1,2,3,4,5,6,7,8,9,10,11,12,13",     // no date
      "2026-12-30T15:44:19Z 13 317 42 3 dealt",                                   // no splits
      "",
  };
  for (const char* line : bad) EXPECT_FALSE(ParseHistoryLine(line, &game)) << line;
}

class HistoryFileTest : public ChampionsDirTest {
 protected:
  static std::string Line(int seconds, int tiles = 13, bool chosen = false) {
    return FormatHistoryLine(Game(1798645459, tiles, 7, seconds, 0, chosen));
  }
  static std::vector<std::int32_t> SecondsRead(int* error = nullptr) {
    std::vector<HistoryRecord> records;
    const int result = ReadHistoryFile(HistoryFileName, &records);
    if (error != nullptr) *error = result;
    std::vector<std::int32_t> seconds;
    for (const HistoryRecord& r : records) seconds.push_back(r.seconds);
    return seconds;
  }
};

TEST_F(HistoryFileTest, ReadsTheWholeLinesThatParseAndKeepsTheRest) {
  int error = -1;
  EXPECT_TRUE(SecondsRead(&error).empty()) << "no file: no games";
  EXPECT_EQ(error, 0);
  const std::string bytes = Line(10) + "damaged line\n" + Line(20, 45, true) + Line(30, 69) +
                            Line(40).substr(0, 30);  // a game killed while appending
  WriteBytes(HistoryFileName, bytes);
  std::vector<HistoryRecord> records;
  ASSERT_EQ(ReadHistoryFile(HistoryFileName, &records), 0);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].seconds, 10);
  EXPECT_EQ(records[0].level, LevelLittle);
  EXPECT_FALSE(records[0].chosen);
  EXPECT_EQ(records[0].board, 7);
  EXPECT_EQ(records[1].level, LevelMedium);
  EXPECT_TRUE(records[1].chosen);
  EXPECT_EQ(records[2].level, LevelGreatest);
  EXPECT_EQ(ReadBytes(HistoryFileName), bytes) << "reading changes nothing";

  // The next append closes the partial line, never cuts the file, and keeps
  // the damaged one.
  ASSERT_EQ(AppendHistoryLine(HistoryFileName, Line(50)), 0);
  EXPECT_EQ(ReadBytes(HistoryFileName), bytes + "\n" + Line(50));
  EXPECT_EQ(SecondsRead(), (std::vector<std::int32_t>{10, 20, 30, 50}));
}

TEST_F(HistoryFileTest, OnlyTheLastMebibyteIsRead) {
  // Lines of equal length: the bound falls inside one of them or right at
  // a line's start, and only the whole lines after it are read.
  constexpr int First = 1000000;  // times of one length
  const std::size_t lineLength = Line(First).size();
  const std::size_t lines = HistoryReadBound / lineLength + 50;
  for (const std::size_t extra : {std::size_t{0}, HistoryReadBound % lineLength}) {
    SCOPED_TRACE(extra);
    std::string bytes(extra == 0 ? 0 : lineLength - extra, 'x');  // an old damaged start
    if (!bytes.empty()) bytes.back() = '\n';
    for (std::size_t i = 0; i < lines; ++i) bytes += Line(First + static_cast<int>(i));
    WriteBytes(HistoryFileName, bytes);
    const std::vector<std::int32_t> seconds = SecondsRead();
    const std::size_t whole = HistoryReadBound / lineLength;
    ASSERT_EQ(seconds.size(), whole);
    EXPECT_EQ(seconds.front(), First + static_cast<std::int32_t>(lines - whole));
    EXPECT_EQ(seconds.back(), First + static_cast<std::int32_t>(lines - 1));
  }
  // A bound that falls right at a line's start takes that line too.
  std::string exact;
  for (std::size_t i = 0; i < HistoryReadBound / lineLength; ++i) exact += Line(First);
  const std::string filler = std::string(HistoryReadBound - exact.size() - 1, 'y') + "\n";
  WriteBytes(HistoryFileName, "old\n" + filler + exact);
  EXPECT_EQ(SecondsRead().size(), HistoryReadBound / lineLength);
}

TEST_F(HistoryFileTest, AnAppendCreatesTheFileOrAddsOneWholeLine) {
  ASSERT_EQ(AppendHistoryLine(HistoryFileName, Line(1)), 0);
  EXPECT_EQ(ReadBytes(HistoryFileName), Line(1));
  ASSERT_EQ(AppendHistoryLine(HistoryFileName, Line(2)), 0);
  EXPECT_EQ(ReadBytes(HistoryFileName), Line(1) + Line(2));
  // A partial line stays, closed: the new line starts on a line of its own,
  // whatever the tail's length.
  WriteBytes(HistoryFileName, "2026-12-30T15:4");
  ASSERT_EQ(AppendHistoryLine(HistoryFileName, Line(3)), 0);
  EXPECT_EQ(ReadBytes(HistoryFileName), "2026-12-30T15:4\n" + Line(3));
  const std::string foreign(5000, 'z');
  WriteBytes(HistoryFileName, Line(4) + foreign);
  ASSERT_EQ(AppendHistoryLine(HistoryFileName, Line(5)), 0);
  EXPECT_EQ(ReadBytes(HistoryFileName), Line(4) + foreign + "\n" + Line(5));
  EXPECT_EQ(SecondsRead(), (std::vector<std::int32_t>{4, 5}));
}

TEST_F(HistoryFileTest, TheLineIsWrittenInOneWriteAndSyncedUnderTheFoldersLock) {
  WriteBytes(HistoryFileName, Line(1));
  faults = FaultInjector{};
  {
    const ScopedFileOps scoped(faultFileOps);
    ASSERT_EQ(AppendHistoryLine(HistoryFileName, Line(2)), 0);
  }
  std::vector<std::string> writes;
  bool syncedAfterWrite = false;
  int lockedAt = -1, unlockedAt = -1, writeAt = -1;
  for (std::size_t i = 0; i < faults.log.size(); ++i) {
    const std::string& op = faults.log[i];
    if (op == "write") {
      writes.push_back(op);
      writeAt = static_cast<int>(i);
    }
    if (op == "syncFile" && writeAt >= 0) syncedAfterWrite = true;
    if (op == "lockDirectory") lockedAt = static_cast<int>(i);
    if (op == "unlockDirectory") unlockedAt = static_cast<int>(i);
  }
  EXPECT_EQ(writes.size(), 1u);
  EXPECT_TRUE(syncedAfterWrite);
  EXPECT_LT(lockedAt, writeAt);
  EXPECT_GT(unlockedAt, writeAt);
  EXPECT_TRUE(faults.open.empty()) << "every handle closed";
  EXPECT_EQ(ReadBytes(HistoryFileName), Line(1) + Line(2));
}

TEST_F(HistoryFileTest, AFailedAppendLeavesTheEarlierLinesWhole) {
  const std::string before = Line(1) + Line(2);
  // Every step failing in turn, and a full disk that takes half a write.
  for (int failAt = 1;; ++failAt) {
    WriteBytes(HistoryFileName, before);
    faults = FaultInjector{};
    faults.plan.failAt = failAt;
    faults.plan.error = ENOSPC;
    faults.plan.partialFirst = true;
    int error = 0;
    {
      const ScopedFileOps scoped(faultFileOps);
      error = AppendHistoryLine(HistoryFileName, Line(3));
    }
    if (faults.failures == 0) break;  // past the last step
    SCOPED_TRACE(faults.firstFailed);
    const std::string after = ReadBytes(HistoryFileName);
    EXPECT_EQ(after.substr(0, before.size()), before);
    // At most a partial line is left, at the end: nothing is cut, since
    // another game may have appended meanwhile.
    const std::string added = after.substr(std::min(after.size(), before.size()));
    EXPECT_EQ(added, Line(3).substr(0, added.size())) << after;
    if (error == 0) {
      EXPECT_EQ(after, before + Line(3)) << "a success is the line in place";
    }
    EXPECT_TRUE(faults.open.empty());
    // The next game's line is read whole after it.
    ASSERT_EQ(AppendHistoryLine(HistoryFileName, Line(4)), 0);
    const std::vector<std::int32_t> read = SecondsRead();
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read.back(), 4);
    EXPECT_EQ(read.size(), after == before + Line(3) ? 4u : 3u);
  }
}

// Another game's whole append run in the gap before a given file operation
// of this game's append: every interleaving of the two, one at a time.
struct Interleaving {
  int gap = 0;        // before this game's operation number `gap` (from 1)
  int calls = 0;      // this game's operations so far
  std::string last;   // this game's operation before the one being called
  std::string now;    // the one being called
  std::string after;  // the operation the other game came after
  bool ran = false;   // the other game appended
  int otherError = -1;
  std::string otherLine;
};

Interleaving interleaving;

void OtherGameMayAppend(const char* operation) {
  interleaving.last = interleaving.now;
  interleaving.now = operation;
  if (++interleaving.calls != interleaving.gap) return;
  interleaving.after = interleaving.last;
  // The other game is a process of its own: the system's operations, its
  // own handles, the folder's lock as the file system gives it.
  const ScopedFileOps other(systemFileOps);
  interleaving.otherError = AppendHistoryLine(HistoryFileName, interleaving.otherLine);
  interleaving.ran = true;
}

FileOps InterleavingFileOps() {
  FileOps ops = systemFileOps;
  ops.openRead = [](const char* path, FileHandle* file) {
    OtherGameMayAppend("openRead");
    return systemFileOps.openRead(path, file);
  };
  ops.read = [](FileHandle file, char* buffer, std::size_t capacity, std::size_t* count) {
    OtherGameMayAppend("read");
    return systemFileOps.read(file, buffer, capacity, count);
  };
  ops.createExclusive = [](const char* path, FileHandle* file) {
    OtherGameMayAppend("createExclusive");
    return systemFileOps.createExclusive(path, file);
  };
  ops.write = [](FileHandle file, const char* data, std::size_t size, std::size_t* count) {
    OtherGameMayAppend("write");
    return systemFileOps.write(file, data, size, count);
  };
  ops.syncFile = [](FileHandle file) {
    OtherGameMayAppend("syncFile");
    return systemFileOps.syncFile(file);
  };
  ops.truncateFile = [](FileHandle file, std::uint64_t size) {
    OtherGameMayAppend("truncateFile");
    return systemFileOps.truncateFile(file, size);
  };
  ops.close = [](FileHandle file) {
    OtherGameMayAppend("close");
    return systemFileOps.close(file);
  };
  ops.statFile = [](FileHandle file, FileInfo* info) {
    OtherGameMayAppend("statFile");
    return systemFileOps.statFile(file, info);
  };
  ops.fileSize = [](FileHandle file, std::uint64_t* size) {
    OtherGameMayAppend("fileSize");
    return systemFileOps.fileSize(file, size);
  };
  ops.seekFile = [](FileHandle file, std::uint64_t offset) {
    OtherGameMayAppend("seekFile");
    return systemFileOps.seekFile(file, offset);
  };
  ops.openAppend = [](const char* path, FileHandle* file) {
    OtherGameMayAppend("openAppend");
    return systemFileOps.openAppend(path, file);
  };
  return ops;
}

TEST_F(HistoryFileTest, TwoGamesAppendingInAnyOrderOfStepsEachAddTheirWholeLine) {
  const std::string partial = Line(3).substr(0, 40);  // a game killed while appending
  const struct {
    const char* name;
    bool exists;
    std::string bytes;
    bool lockHeldElsewhere;  // both games append without the lock
  } cases[] = {
      {"no file yet", false, "", false},
      {"no file yet, lock held elsewhere", false, "", true},
      {"whole lines", true, Line(1) + Line(2), false},
      {"whole lines, lock held elsewhere", true, Line(1) + Line(2), true},
      {"a partial last line", true, Line(1) + partial, false},
      {"a partial last line, lock held elsewhere", true, Line(1) + partial, true},
  };
  const FileOps ops = InterleavingFileOps();
  for (const auto& c : cases) {
    for (int gap = 1;; ++gap) {
      SCOPED_TRACE(std::string(c.name) + ", the other game before operation " +
                   std::to_string(gap));
      std::error_code ignored;
      fs::remove(HistoryFileName, ignored);
      if (c.exists) WriteBytes(HistoryFileName, c.bytes);
      FileHandle lock = NoFileHandle;
      if (c.lockHeldElsewhere) {
        ASSERT_EQ(systemFileOps.lockDirectory(".", &lock), 0);
      }
      interleaving = Interleaving{};
      interleaving.gap = gap;
      interleaving.otherLine = Line(20, 69);  // longer than this game's
      int error = -1;
      {
        const ScopedFileOps scoped(ops);
        error = AppendHistoryLine(HistoryFileName, Line(10));
      }
      if (lock != NoFileHandle) systemFileOps.unlockDirectory(lock);
      if (!interleaving.ran) break;  // past this game's last operation
#ifdef _WIN32
      // A file being made opens for nobody else until its maker lets go of
      // it: the other game waits for that, which one thread cannot show.
      if (interleaving.after == "createExclusive") continue;
#endif
      EXPECT_EQ(error, 0);
      EXPECT_EQ(interleaving.otherError, 0);
      const std::string after = ReadBytes(HistoryFileName);
      EXPECT_EQ(after.substr(0, c.bytes.size()), c.bytes) << "the earlier bytes stay";
      ASSERT_FALSE(after.empty());
      EXPECT_EQ(after.back(), '\n');
      // Every line whole but the partial one kept, and at most an empty one
      // where both games closed it: the earlier games and the two new ones.
      std::vector<std::int32_t> games;
      HistoryGame game;
      std::size_t at = 0;
      for (std::size_t newline; (newline = after.find('\n', at)) != std::string::npos;
           at = newline + 1) {
        const std::string line = after.substr(at, newline - at);
        if (line.empty() || line == partial) continue;
        EXPECT_TRUE(ParseHistoryLine(line, &game)) << "a damaged line: " << line;
        games.push_back(game.seconds);
      }
      std::sort(games.begin(), games.end());
      const std::vector<std::int32_t> expected = c.bytes.empty() ? std::vector<std::int32_t>{10, 20}
                                                 : c.bytes.back() == '\n'
                                                     ? std::vector<std::int32_t>{1, 2, 10, 20}
                                                     : std::vector<std::int32_t>{1, 10, 20};
      EXPECT_EQ(games, expected) << after;
    }
  }
}

// A file another game is making refuses to open for a moment where the
// system marks a file being made so (Windows): the append waits for it.
TEST_F(HistoryFileTest, AFileBusyForAMomentIsAppendedToAllTheSame) {
  WriteBytes(HistoryFileName, Line(1));
  static int busy = 0;
  FileOps ops = systemFileOps;
  ops.openAppend = [](const char* path, FileHandle* file) {
    if (busy > 0) {
      --busy;
      return EBUSY;
    }
    return systemFileOps.openAppend(path, file);
  };
  busy = 3;
  {
    const ScopedFileOps scoped(ops);
    EXPECT_EQ(AppendHistoryLine(HistoryFileName, Line(2)), 0);
  }
  EXPECT_EQ(busy, 0);
  EXPECT_EQ(ReadBytes(HistoryFileName), Line(1) + Line(2));
}

TEST_F(HistoryFileTest, AFileThatIsNoRegularFileIsNeitherReadNorWritten) {
  fs::create_directory(HistoryFileName);
  int error = 0;
  EXPECT_TRUE(SecondsRead(&error).empty());
  EXPECT_EQ(error, EISDIR);
  EXPECT_EQ(AppendHistoryLine(HistoryFileName, Line(1)), EISDIR);
}

}  // namespace
}  // namespace qo::test
