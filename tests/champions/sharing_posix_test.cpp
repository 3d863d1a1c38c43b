// Shared champions files on a real POSIX file system: a folder the player
// may not write, a sticky folder, a file owned by another user or with a
// second hard link, and the folder lock and files being written as other
// processes see them. Cases that need another user run the save in a child
// process as "nobody" when the tests run as root.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "champions/champions_file.h"
#include "champions/file_ops.h"
#include "champions_test_support.h"
#include "game/state.h"
#include "tests/support/as_player.h"

namespace qo::test {
namespace {

const ChampionTable oldTable = TableWithRecord("Old", 50);
const ChampionTable newTable = TableWithRecord("New", 40);
const std::string oldBytes = ExpectedFileBytes(oldTable);
const std::string newBytes = ExpectedFileBytes(newTable);

// WriteChampionsFile(path, newTable) as the player. 0: saved, 1: not saved,
// 2 or more: the child could not become the player.
int SaveAs(const Player&, const std::string& path) {
  return RunAsPlayer(
      [&] { return WriteChampionsFile(path.c_str(), newTable, fileKeyTable) ? 0 : 1; });
}

struct stat Stat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st;
}

void Own(const std::string& path, uid_t uid, gid_t gid) {
  ASSERT_EQ(chown(path.c_str(), uid, gid), 0) << path;
}

class SharedFileTest : public ChampionsDirTest {
 protected:
  void SetUp() override {
    ChampionsDirTest::SetUp();
    player_ = ThePlayer();
    // The player reaches the test's directory.
    ASSERT_EQ(chmod(directory().c_str(), 0755), 0);
  }
  void TearDown() override {
    // Whatever the test made read-only, the clean-up may remove.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory())) {
      if (entry.is_directory()) chmod(entry.path().c_str(), 0755);
    }
    ChampionsDirTest::TearDown();
  }

  // A folder `name` with Qo.ini (the old table) in it, the file given to
  // `fileOwner`, the folder to `folderOwner` with `folderMode`.
  std::string MakeFolder(const std::string& name, uid_t folderOwner, unsigned folderMode,
                         uid_t fileOwner, gid_t fileGroup, unsigned fileMode) {
    std::filesystem::create_directory(name);
    const std::string file = name + "/Qo.ini";
    WriteBytes(file, oldBytes);
    EXPECT_EQ(chmod(file.c_str(), fileMode), 0);
    if (IsRoot()) {
      Own(file, fileOwner, fileGroup);
      Own(name, folderOwner, folderOwner == 0 ? 0 : player_.gid);
    }
    EXPECT_EQ(chmod(name.c_str(), folderMode), 0);
    return file;
  }

  Player player_{};
};

// The player may write Qo.ini but not its folder: no temporary file can be
// made, so the table is written into the file itself, which keeps its
// inode, owner and mode.
TEST_F(SharedFileTest, AFolderThePlayerMayNotWriteGetsTheFileWrittenInPlace) {
  const uid_t root = IsRoot() ? 0 : player_.uid;
  const std::string file = MakeFolder("shared", root, 0555, player_.uid, player_.gid, 0644);
  const struct stat before = Stat(file);
  ASSERT_EQ(SaveAs(player_, file), 0);
  EXPECT_EQ(ReadBytes(file), newBytes);
  const struct stat after = Stat(file);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_mode & 07777, 0644u);
  EXPECT_EQ(ListDirectory("shared"), std::vector<std::string>{"Qo.ini"});

  // A longer old file is cut to the new length.
  chmod("shared", 0755);
  WriteBytes(file, oldBytes + std::string(3000, ' ') + "trailing words");
  chmod("shared", 0555);
  ASSERT_EQ(SaveAs(player_, file), 0);
  EXPECT_EQ(ReadBytes(file), newBytes);

  // Through the player's symbolic link from a folder the player may write.
  std::filesystem::create_symlink(file, "Qo.ini");
  if (IsRoot()) {
    ASSERT_EQ(lchown("Qo.ini", player_.uid, player_.gid), 0);
  }
  chmod("shared", 0755);
  WriteBytes(file, oldBytes);
  chmod("shared", 0555);
  ASSERT_EQ(SaveAs(player_, "Qo.ini"), 0);
  EXPECT_EQ(ReadBytes(file), newBytes);
  EXPECT_TRUE(std::filesystem::is_symlink("Qo.ini"));
}

TEST_F(SharedFileTest, NeitherFolderNorFileWritableWritesNothing) {
  const uid_t root = IsRoot() ? 0 : player_.uid;
  // The file the player may not write: root's, or the player's own made
  // read-only.
  const std::string file = MakeFolder("locked", root, 0555, root, 0, 0444);
  EXPECT_EQ(SaveAs(player_, file), 1);
  EXPECT_EQ(ReadBytes(file), oldBytes);
  // No file yet in a folder the player may not write: none appears.
  std::filesystem::create_directory("empty");
  if (IsRoot()) Own("empty", 0, 0);
  chmod("empty", 0555);
  EXPECT_EQ(SaveAs(player_, "empty/Qo.ini"), 1);
  EXPECT_TRUE(ListDirectory("empty").empty());
}

// A sticky folder (as /tmp): everybody may make files, but only a file's
// owner may rename over it. The player's new file could not get the
// owner's name either, so the owner's file is written in place; the
// player's own file there is replaced as usual.
TEST_F(SharedFileTest, InAStickyFolderAnotherUsersFileIsWrittenInPlace) {
  if (!IsRoot()) GTEST_SKIP() << "needs a file of another user, which only root can make";
  const std::string file = MakeFolder("sticky", 0, 01777, 0, 0, 0666);
  const struct stat before = Stat(file);
  ASSERT_EQ(SaveAs(player_, file), 0);
  EXPECT_EQ(ReadBytes(file), newBytes);
  const struct stat after = Stat(file);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(ListDirectory("sticky"), std::vector<std::string>{"Qo.ini"});

  Own(file, player_.uid, player_.gid);
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  WriteBytes(file, oldBytes);
  ASSERT_EQ(SaveAs(player_, file), 0);
  EXPECT_EQ(ReadBytes(file), newBytes);
  EXPECT_NE(Stat(file).st_ino, before.st_ino);  // replaced in one step
  EXPECT_EQ(Stat(file).st_uid, player_.uid);
}

// Root saving another user's file: the new file gets its owner, group and
// mode (set-id bits too, which a change of owner would clear) and replaces
// it in one step.
TEST_F(SharedFileTest, RootGivesTheNewFileTheOldOnesOwnerAndGroup) {
  if (!IsRoot()) GTEST_SKIP() << "only root may give a file to another user";
  struct Case {
    uid_t owner;
    gid_t group;
    unsigned mode;
  };
  const Case cases[] = {
      {player_.uid, player_.gid, 0640}, {0, player_.gid, 02660}, {player_.uid, 0, 0604}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.owner << ":" << c.group << " " << std::oct << c.mode);
    WriteBytes(ChampionsFileName, oldBytes);
    Own(ChampionsFileName, c.owner, c.group);
    ASSERT_EQ(chmod(ChampionsFileName, c.mode), 0);
    const struct stat before = Stat(ChampionsFileName);
    ASSERT_TRUE(WriteChampionsFile(ChampionsFileName, newTable, fileKeyTable));
    const struct stat after = Stat(ChampionsFileName);
    EXPECT_EQ(ReadBytes(ChampionsFileName), newBytes);
    EXPECT_EQ(after.st_uid, c.owner);
    EXPECT_EQ(after.st_gid, c.group);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(ListDirectory(), std::vector<std::string>{"Qo.ini"});
  }
}

// Another user's file the player may write, in a folder the player may
// write: the player's new file could not be given that owner, so the file
// is written in place and stays the owner's.
TEST_F(SharedFileTest, AnotherUsersFileThePlayerMayWriteStaysTheirs) {
  if (!IsRoot()) GTEST_SKIP() << "needs a file of another user, which only root can make";
  const std::string file = MakeFolder("open", 0, 0777, 0, 0, 0666);
  const struct stat before = Stat(file);
  ASSERT_EQ(SaveAs(player_, file), 0);
  const struct stat after = Stat(file);
  EXPECT_EQ(ReadBytes(file), newBytes);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(after.st_gid, 0u);
  EXPECT_EQ(after.st_mode & 07777, 0666u);
  EXPECT_EQ(ListDirectory("open"), std::vector<std::string>{"Qo.ini"});
}

// A file with a second name: a new file would leave the old table under
// the other name, so it is written in place and both names see the record.
TEST_F(SharedFileTest, AHardLinkedFileIsWrittenInPlaceUnderBothNames) {
  std::filesystem::create_directory("elsewhere");
  WriteBytes(ChampionsFileName, oldBytes + "and more than the table");
  std::filesystem::create_hard_link(ChampionsFileName, "backup.ini");
  std::filesystem::create_hard_link(ChampionsFileName, "elsewhere/Qo.ini");
  const struct stat before = Stat(ChampionsFileName);
  ASSERT_TRUE(WriteChampionsFile(ChampionsFileName, newTable, fileKeyTable));
  for (const char* name : {"Qo.ini", "backup.ini", "elsewhere/Qo.ini"}) {
    EXPECT_EQ(ReadBytes(name), newBytes) << name;
    EXPECT_EQ(Stat(name).st_ino, before.st_ino) << name;
  }
  EXPECT_EQ(Stat(ChampionsFileName).st_nlink, 3u);
  EXPECT_EQ(ListDirectory(), (std::vector<std::string>{"Qo.ini", "backup.ini", "elsewhere"}));
}

// The player's own file with one name in a folder they may write is
// replaced: Qo.ini becomes a new file, and a reader that opened the old one
// still reads the old table.
TEST_F(SharedFileTest, TheOnlyNameOfAWritableFileGetsANewFile) {
  WriteBytes(ChampionsFileName, oldBytes);
  const struct stat before = Stat(ChampionsFileName);
  const int oldFile = open(ChampionsFileName, O_RDONLY);
  ASSERT_GE(oldFile, 0);
  const bool saved = WriteChampionsFile(ChampionsFileName, newTable, fileKeyTable);
  std::string oldView(oldBytes.size() + 1, '\0');
  const ssize_t got = pread(oldFile, oldView.data(), oldView.size(), 0);
  close(oldFile);
  ASSERT_TRUE(saved);
  EXPECT_EQ(ReadBytes(ChampionsFileName), newBytes);
  EXPECT_NE(Stat(ChampionsFileName).st_ino, before.st_ino);
  ASSERT_GE(got, 0);
  oldView.resize(static_cast<std::size_t>(got));
  EXPECT_EQ(oldView, oldBytes);
  EXPECT_EQ(ListDirectory(), (std::vector<std::string>{"Qo.ini"}));
}

using OtherProcessTest = ChampionsDirTest;

// A child process that does `action` and then waits to be killed; returns
// its id once the action is done (and its result on the pipe is 0).
template <typename Action>
pid_t StartHolder(Action action) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    const char result = static_cast<char>(action());
    if (write(ready[1], &result, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(ready[1]);
  char result = 1;
  const bool done = read(ready[0], &result, 1) == 1 && result == 0;
  close(ready[0]);
  if (!done && child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
  }
  return child;
}

void Kill(pid_t child) {
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

TEST_F(OtherProcessTest, TheFolderLockExcludesOtherProcessesUntilTheyEnd) {
  const pid_t holder = StartHolder([] {
    FileHandle lock = NoFileHandle;
    return systemFileOps.lockDirectory(".", &lock);
  });
  ASSERT_GT(holder, 0);
  FileHandle lock = NoFileHandle;
  EXPECT_EQ(systemFileOps.lockDirectory(".", &lock), EBUSY);
  // The holder dies without letting go: the system lets go for it.
  Kill(holder);
  ASSERT_EQ(systemFileOps.lockDirectory(".", &lock), 0);
  EXPECT_EQ(systemFileOps.unlockDirectory(lock), 0);
}

TEST_F(OtherProcessTest, AFileAnotherProcessIsWritingIsKeptUntilItDies) {
  const std::string temp = "Qo.ini.0000cafe0000.tmp";
  const pid_t writer = StartHolder([&] {
    FileHandle file = NoFileHandle;
    return systemFileOps.createExclusive(temp.c_str(), &file);
  });
  ASSERT_GT(writer, 0);
  EXPECT_EQ(systemFileOps.removeAbandoned(temp.c_str()), EBUSY);
  ASSERT_TRUE(WriteChampionsFile(ChampionsFileName, newTable, fileKeyTable));
  EXPECT_EQ(ListDirectory(), (std::vector<std::string>{"Qo.ini", temp}));
  Kill(writer);
  ASSERT_TRUE(WriteChampionsFile(ChampionsFileName, newTable, fileKeyTable));
  EXPECT_EQ(ListDirectory(), std::vector<std::string>{"Qo.ini"});
}

// A link of the leftover pattern is removed as a link; its target stays.
TEST_F(OtherProcessTest, LeftoversBesideALinksTargetAreRemovedThere) {
  std::filesystem::create_directory("store");
  std::filesystem::create_symlink("store/champions.ini", ChampionsFileName);
  WriteBytes("store/champions.ini.00112233aabb.tmp", "half");
  WriteBytes("precious", "kept");
  std::filesystem::create_symlink("../precious", "store/champions.ini.4455667788ee.tmp");
  WriteBytes("Qo.ini.00112233aabb.tmp", "not beside the target");
  ASSERT_TRUE(WriteChampionsFile(ChampionsFileName, newTable, fileKeyTable));
  EXPECT_EQ(ListDirectory("store"), std::vector<std::string>{"champions.ini"});
  EXPECT_EQ(ReadBytes("precious"), "kept");
  EXPECT_EQ(ListDirectory(),
            (std::vector<std::string>{"Qo.ini", "Qo.ini.00112233aabb.tmp", "precious", "store"}));
}

}  // namespace
}  // namespace qo::test
