// The history file where another user planted something under its name, or
// the player's own file refuses writing: the game goes on, nothing outside
// the game's file changes, and the statistics view says the line was not
// saved and why.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../champions/champions_test_support.h"
#include "champions/history.h"
#include "game_fixture.h"
#include "tests/support/as_user.h"

namespace qo::test {
namespace {

namespace fs = std::filesystem;

// What a game in `folder` ends with, as the exit code of the child it runs
// in: 0 when the game went on to the name entry with `failure` noted and
// the view telling it, else a code of what went wrong.
int PlayAndLook(const fs::path& folder, SaveFailure failure) {
  if (chdir(folder.c_str()) != 0) return 10;
  if (!StartHeadlessGame(LevelLittle)) return 11;
  for (int n = 1; n <= TileCount(); ++n) {
    for (int i = 0; i < TileCount(); ++i) {
      const Tile& t = game.board[static_cast<std::size_t>(i)];
      if (t.tileNumber == n) hl::Click(t.tileLeft + t.tileWidth / 2, t.tileTop + t.tileHeight / 2);
    }
    hl::PumpMessages();
  }
  if (game.phase != PhaseNameEntry) return 12;  // the game goes on
  if (game.historyFailure != failure) return 13 + static_cast<int>(game.historyFailure);
  hl::Char('A');
  hl::KeyDown(win::VK_RETURN);
  hl::PumpMessages();
  hl::Command(CommandStatistics);
  hl::PumpMessages();
  if (game.phase != PhaseStatistics) return 20;
  // The note, in yellow, in the panel's top left corner.
  int note = 0;
  for (int y = 35; y < 67; ++y) {
    for (int x = 108; x < 258; ++x) note += hl::Pixel(x, y) == Xrgb(255, 255, 0) ? 1 : 0;
  }
  StopHeadlessGame();
  return note > 100 ? 0 : 21;
}

class HostileHistoryTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "needs root: the cases run as two users";
    std::tie(player, other) = SpareUsers();
    fs::permissions(directory, fs::perms(0755));
  }
  User player{};
  User other{};
};

TEST_F(HostileHistoryTest, ThePlantedOrRefusingFileIsToldAndLeftAlone) {
  // A shared folder everybody may write, with the sticky bit, owned by root.
  const fs::path shared = directory / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  // The player's own file that the other user's link points at.
  const fs::path home = directory / "home";
  fs::create_directory(home);
  ASSERT_EQ(chown(home.c_str(), player.uid, player.gid), 0);
  const fs::path secret = home / "secret";
  WriteBytes(secret, "the player's own\n");
  ASSERT_EQ(chown(secret.c_str(), player.uid, player.gid), 0);
  fs::create_symlink(secret, shared / HistoryFileName);
  ASSERT_EQ(lchown((shared / HistoryFileName).c_str(), other.uid, other.gid), 0);
  EXPECT_EQ(RunAs(&player, 20, [&] { return PlayAndLook(shared, SaveFailure::NoPermission); }), 0)
      << "another user's link in a shared folder";
  EXPECT_EQ(ReadBytes(secret), "the player's own\n");

  // The player's own history, made read-only.
  const fs::path readOnly = directory / "read-only";
  fs::create_directory(readOnly);
  ASSERT_EQ(chown(readOnly.c_str(), player.uid, player.gid), 0);
  const std::string old = "2026-12-30T15:44:19Z 13 1 20 0 dealt 1,2,3,4,5,6,7,8,9,10,11,12,13\n";
  WriteBytes(readOnly / HistoryFileName, old);
  ASSERT_EQ(chown((readOnly / HistoryFileName).c_str(), player.uid, player.gid), 0);
  ASSERT_EQ(chmod((readOnly / HistoryFileName).c_str(), 0444), 0);
  EXPECT_EQ(RunAs(&player, 20, [&] { return PlayAndLook(readOnly, SaveFailure::NoPermission); }), 0)
      << "a read-only file";
  EXPECT_EQ(ReadBytes(readOnly / HistoryFileName), old);

  // A FIFO under the name: never waited on.
  const fs::path fifo = directory / "fifo";
  fs::create_directory(fifo);
  ASSERT_EQ(chown(fifo.c_str(), player.uid, player.gid), 0);
  ASSERT_EQ(mkfifo((fifo / HistoryFileName).c_str(), 0666), 0);
  ASSERT_EQ(chown((fifo / HistoryFileName).c_str(), player.uid, player.gid), 0);
  EXPECT_EQ(RunAs(&player, 20, [&] { return PlayAndLook(fifo, SaveFailure::NotRegularFile); }), 0)
      << "a FIFO";
}

}  // namespace
}  // namespace qo::test
