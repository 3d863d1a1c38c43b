// A real full disk: a small tmpfs mounted for the test and filled up, then a
// record stored. The save fails, the old file stays byte for byte, the game
// goes on with the record in memory, and once space is free again the next
// record's save writes both.
#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "../champions/champions_test_support.h"
#include "../shell/game_fixture.h"

namespace qo::test {
namespace {

class FullDiskTest : public GameTest {
 protected:
  void TearDown() override {
    if (mounted_) {
      std::filesystem::current_path(directory);
      umount2(disk_.c_str(), MNT_DETACH);
    }
    GameTest::TearDown();
  }
  // Mounts a tmpfs of `bytes` at ./disk and makes it the working directory.
  bool MountDisk(int bytes) {
    disk_ = (directory / "disk").string();
    std::filesystem::create_directory(disk_);
    const std::string options = "size=" + std::to_string(bytes);
    if (mount("qo-full-disk", disk_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      error_ = std::strerror(errno);
      return false;
    }
    mounted_ = true;
    std::filesystem::current_path(disk_);
    return true;
  }
  // Writes until the disk refuses; the bytes written.
  static long FillDisk() {
    std::FILE* file = std::fopen("filler", "wb");
    if (file == nullptr) return 0;
    std::setvbuf(file, nullptr, _IONBF, 0);
    static const char block[512] = {};
    long written = 0;
    for (;;) {
      const std::size_t n = std::fwrite(block, 1, sizeof block, file);
      written += static_cast<long>(n);
      if (n < sizeof block) break;
    }
    // Odd bytes down to a single one.
    while (std::fwrite(block, 1, 1, file) == 1) ++written;
    std::fclose(file);
    return written;
  }

  std::string disk_, error_;
  bool mounted_ = false;
};

TEST_F(FullDiskTest, ASaveOnAFullDiskKeepsTheOldFileAndTheGameGoesOn) {
  if (!MountDisk(64 * 1024)) {
    GTEST_SKIP() << "cannot mount a tmpfs here (" << error_
                 << "): the test needs root or CAP_SYS_ADMIN";
  }
  // The old file: the little level full of times that a quick game beats.
  ChampionTable old = DefaultChampionTable();
  for (int r = 0; r < RanksPerLevel; ++r) old[LevelLittle][r] = MakeEntry("Old", 500 + r);
  ASSERT_TRUE(WriteChampionsFile(ChampionsFileName, old, fileKeyTable));
  const std::string oldBytes = ReadBytes(ChampionsFileName);
  const long filled = FillDisk();
  ASSERT_GT(filled, 0);
  std::FILE* probe = std::fopen("probe", "wb");
  ASSERT_NE(probe, nullptr);
  std::setvbuf(probe, nullptr, _IONBF, 0);
  EXPECT_EQ(std::fwrite("x", 1, 1, probe), 0u) << "the disk is not full";
  std::fclose(probe);
  std::filesystem::remove("probe");

  ReachRecordSaved("Ann");  // start-up, a game, a record, Enter: the save
  EXPECT_EQ(ReadBytes(ChampionsFileName), oldBytes);
  // No temporary file left; the history the game's end made stays, empty
  // (its line found no room, and a history file is never removed: another
  // game may be appending to it).
  EXPECT_EQ(ListDirectory(), (std::vector<std::string>{"Qo-history.txt", "Qo.ini", "filler"}));
  EXPECT_EQ(ReadBytes("Qo-history.txt"), "");
  EXPECT_EQ(game.championTable[LevelLittle][0], MakeEntry("Ann", game.elapsedSeconds));
  EXPECT_EQ(game.championTable[LevelLittle][1], old[LevelLittle][0]);
  const ChampionTable inMemory = game.championTable;

  // The game goes on: a new game shows the record as the best time.
  hl::KeyDown(win::VK_RETURN);
  Pump();
  EXPECT_EQ(game.phase, PhasePlaying);
  EXPECT_EQ(game.bestTime[LevelLittle], EntryTime(inMemory[LevelLittle][0]));
  EXPECT_EQ(game.championTable, inMemory);

  // Space again: the next record's save writes the table with both.
  std::filesystem::remove("filler");
  FinishGame();
  ASSERT_EQ(game.phase, PhaseNameEntry);
  hl::KeyDown(win::VK_RETURN);  // the name typed last is offered again
  Pump();
  ASSERT_EQ(game.phase, PhaseRecordSaved);
  ChampionTable onDisk{};
  ASSERT_TRUE(ReadChampionsFile(ChampionsFileName, fileKeyTable, &onDisk));
  EXPECT_EQ(onDisk, game.championTable);
  EXPECT_EQ(onDisk[LevelLittle][2], old[LevelLittle][0]);
  std::printf(
      "[ figures  ] full disk: %ld bytes of filler on a 64 KiB tmpfs; the save failed, "
      "the old file stayed, the record stayed in memory and was saved once space was "
      "free\n",
      filled);
}

}  // namespace
}  // namespace qo::test
#endif
