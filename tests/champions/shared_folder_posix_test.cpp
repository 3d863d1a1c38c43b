// The game started in a folder two local users share, the other user
// planting files there: links, FIFOs, device nodes, files of several names,
// a lock held for ever. Every case runs on the real file system with real
// users (two spare numeric users that root becomes in child processes), so
// the tests need root and say so when they skip.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "champions/champions_file.h"
#include "champions/records.h"
#include "champions_test_support.h"
#include "game/state.h"
#include "tests/support/as_user.h"

namespace qo::test {
namespace {

namespace fs = std::filesystem;

// What the player's game saw: the table it loaded was the default one, and
// why its save failed (SaveFailure::NoFailure: it did not).
struct Outcome {
  bool defaultTable = false;
  SaveFailure failure = SaveFailure::NoFailure;
  bool operator==(const Outcome&) const = default;
};

// The game of the player, in `folder`: start-up's load, then a record of
// 40 seconds by "Ann" at the medium level, stored as a confirmed name
// stores it.
int PlayOneRecord(const fs::path& folder) {
  if (chdir(folder.c_str()) != 0) return 100;
  ResetGameState();
  LoadChampions();
  const bool defaultTable = game.championTable == DefaultChampionTable();
  game.currentLevel = LevelMedium;
  game.elapsedSeconds = 40;
  game.pendingName = {'A', 'n', 'n'};
  game.pendingNameLength = 3;
  PlaceRecord();
  if (game.recordRank != 0) return 101;
  StoreRecord();
  return static_cast<int>(game.saveFailure) | (defaultTable ? 8 : 0);
}

Outcome OutcomeOf(int code) { return {(code & 8) != 0, static_cast<SaveFailure>(code & 7)}; }

const char* FailureName(SaveFailure failure) {
  switch (failure) {
    case SaveFailure::NoFailure:
      return "saved";
    case SaveFailure::NoPermission:
      return "no permission";
    case SaveFailure::NotRegularFile:
      return "not a regular file";
    case SaveFailure::DiskFull:
      return "disk full";
    case SaveFailure::WriteError:
      return "write error";
    case SaveFailure::NotATable:
      return "not a table";
    case SaveFailure::TooManySaves:
      return "too many saves";
  }
  return "?";
}

std::string Describe(const Outcome& o) {
  return std::string(o.defaultTable ? "default table" : "a stored table") + ", " +
         FailureName(o.failure);
}

const std::string ownBytes = ExpectedFileBytes(TableWithRecord("Own", 50));
const std::string othersBytes = ExpectedFileBytes(TableWithRecord("Other", 45));

// The table of the file `path`, read by name (root reads anything).
ChampionTable TableOf(const fs::path& path) {
  ChampionTable table = DefaultChampionTable();
  EXPECT_TRUE(ReadChampionsFile(path.c_str(), fileKeyTable, &table)) << path;
  return table;
}

bool HoldsTheRecord(const fs::path& path) {
  return TableOf(path)[LevelMedium][0] == MakeEntry("Ann", 40);
}

class SharedFolderTest : public ChampionsDirTest {
 protected:
  void SetUp() override {
    ChampionsDirTest::SetUp();
    if (geteuid() != 0) {
      GTEST_SKIP() << "needs root: the cases run as two users that only root can become";
    }
    std::tie(player, other) = SpareUsers();
    // The scratch folder itself: open to both users.
    fs::permissions(directory(), fs::perms(0755));
    // A shared folder like /tmp or a shared games folder, owned by root.
    shared = directory() / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    // The player's home, which only the player may enter, with a file of
    // the player's there.
    home = directory() / "home";
    fs::create_directory(home);
    ASSERT_EQ(chown(home.c_str(), player.uid, player.gid), 0);
    ASSERT_EQ(chmod(home.c_str(), 0700), 0);
    secret = home / "secret";
    Plant(secret, ownBytes, player, 0600);
  }

  // A file of `owner` holding `bytes`.
  static void Plant(const fs::path& path, const std::string& bytes, const User& owner,
                    mode_t mode) {
    WriteBytes(path, bytes);
    ASSERT_EQ(chown(path.c_str(), owner.uid, owner.gid), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }
  // A symbolic link of `owner` (root when null).
  static void PlantLink(const fs::path& target, const fs::path& link, const User* owner) {
    fs::create_symlink(target, link);
    if (owner != nullptr) {
      ASSERT_EQ(lchown(link.c_str(), owner->uid, owner->gid), 0);
    }
  }

  Outcome Play(const User* as, const fs::path& folder) {
    const int code = RunAs(as, 20, [&] { return PlayOneRecord(folder); });
    EXPECT_LT(code, 16) << "the game did not finish (" << code << ")";
    return OutcomeOf(code);
  }

  User player{};
  User other{};
  fs::path shared;
  fs::path home;
  fs::path secret;
};

// Links named Qo.ini: followed only when they are the player's own,
// wherever they lie (a sticky shared folder, a folder anybody may write
// that is not sticky, the player's home); otherwise no file at all to the
// game, and nothing written through them or over them. The kernel's rule
// for sticky folders (off on many machines) is not what decides.
TEST_F(SharedFolderTest, LinksAreFollowedOnlyWhenThePlayerOwnsThem) {
  const fs::path open = directory() / "open";  // world-writable, not sticky
  fs::create_directory(open);
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  struct Case {
    const char* what;
    fs::path folder;
    fs::path target;
    const User* linkOwner;  // null: root
    const User* playedBy;   // null: root
    bool followed;
  };
  const Case cases[] = {
      {"another user's link to the player's file", shared, secret, &other, &player, false},
      {"another user's link to a missing file in the player's home", shared, home / "new.ini",
       &other, &player, false},
      {"the player's own link", shared, secret, &player, &player, true},
      {"the folder owner's link", shared, secret, nullptr, &player, false},
      {"another user's link in a folder that is not sticky", open, secret, &other, &player, false},
      {"another user's link to a missing file, in a folder that is not sticky", open,
       home / "new.ini", &other, &player, false},
      {"the player's own link in a folder that is not sticky", open, secret, &player, &player,
       true},
      {"root's own link, as root", open, secret, nullptr, nullptr, true},
      {"another user's link, as root", open, secret, &other, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Plant(secret, ownBytes, player, 0600);
    fs::remove(home / "new.ini");
    const fs::path link = c.folder / ChampionsFileName;
    fs::remove(link);
    PlantLink(c.target, link, c.linkOwner);
    const Outcome seen = Play(c.playedBy, c.folder);
    std::printf("[ case     ] %s: %s\n", c.what, Describe(seen).c_str());
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), c.target);
    if (c.followed) {
      EXPECT_EQ(seen, (Outcome{false, SaveFailure::NoFailure}));
      EXPECT_TRUE(HoldsTheRecord(c.target));
    } else {
      EXPECT_EQ(seen, (Outcome{true, SaveFailure::NoPermission}));
      if (fs::exists(c.target)) {
        EXPECT_EQ(ReadBytes(c.target), ownBytes);
      } else {
        EXPECT_FALSE(fs::exists(fs::symlink_status(c.target)));
      }
    }
    // No temporary file stays anywhere.
    EXPECT_EQ(ListDirectory(c.folder), std::vector<std::string>{ChampionsFileName});
    EXPECT_EQ(ListDirectory(home).size(), fs::exists(home / "new.ini") ? 2u : 1u);
  }
}

// A file that holds no table is written only when it is the player's own
// Qo.ini of one name, reached through no link: that one is set aside first
// (Qo.ini.damaged) and the new table takes its place. Any other is maybe a
// file of the player's that a link or a second name brought here: the
// save fails, says "not a table", and the file keeps its bytes.
TEST_F(SharedFolderTest, AFileThatHoldsNoTableIsReplacedOnlyWhenItIsThePlayersOwnQoIni) {
  const fs::path open = directory() / "open";  // world-writable, not sticky
  fs::create_directory(open);
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  const fs::path diary = home / "diary";
  const std::string diaryBytes = "dear diary\n";
  const fs::path file = open / ChampionsFileName;
  struct Case {
    const char* what;
    std::function<void()> plant;
    SaveFailure failure;
  };
  const Case cases[] = {
      {"the player's own link to a private file that holds no table",
       [&] { PlantLink(diary, file, &player); }, SaveFailure::NotATable},
      {"a second name of a private file of the player's, made by another user",
       [&] { fs::create_hard_link(diary, file); }, SaveFailure::NotATable},
      {"another user's file that holds no table, writable by all",
       [&] { Plant(file, diaryBytes, other, 0666); }, SaveFailure::NotATable},
      {"another user's file that holds no table, writable by its owner only",
       [&] { Plant(file, diaryBytes, other, 0644); }, SaveFailure::NoPermission},
      {"the player's own Qo.ini that holds no table, read-only",
       [&] { Plant(file, diaryBytes, player, 0444); }, SaveFailure::NoPermission},
      {"the player's own Qo.ini that holds no table",
       [&] { Plant(file, diaryBytes, player, 0644); }, SaveFailure::NoFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(open)) fs::remove(entry.path());
    Plant(diary, diaryBytes, player, 0600);
    c.plant();
    const Outcome seen = Play(&player, open);
    std::printf("[ case     ] %s: %s\n", c.what, Describe(seen).c_str());
    EXPECT_EQ(seen, (Outcome{true, c.failure}));
    EXPECT_EQ(ReadBytes(diary), diaryBytes);
    if (c.failure == SaveFailure::NoFailure) {
      EXPECT_EQ(ReadBytes(open / "Qo.ini.damaged"), diaryBytes);
      EXPECT_TRUE(HoldsTheRecord(file));
      EXPECT_EQ(ListDirectory(open),
                (std::vector<std::string>{ChampionsFileName, "Qo.ini.damaged"}));
    } else {
      EXPECT_EQ(ReadBytes(file), diaryBytes);
      EXPECT_EQ(ListDirectory(open), std::vector<std::string>{ChampionsFileName});
    }
  }
}

// The player's own Qo.ini holding no table, in a folder the player may not
// write: it cannot be set aside, and the save says why and keeps it.
TEST_F(SharedFolderTest, AFileThatHoldsNoTableInAFolderThePlayerCannotWriteStays) {
  const fs::path closed = directory() / "closed";  // root's, 0755
  fs::create_directory(closed);
  ASSERT_EQ(chmod(closed.c_str(), 0755), 0);
  const std::string bytes = "dear diary\n";
  const fs::path file = closed / ChampionsFileName;
  Plant(file, bytes, player, 0644);
  EXPECT_EQ(Play(&player, closed), (Outcome{true, SaveFailure::NoPermission}));
  EXPECT_EQ(ReadBytes(file), bytes);
  EXPECT_EQ(ListDirectory(closed), std::vector<std::string>{ChampionsFileName});
}

// What is not a regular file is never waited on, read or replaced: the
// default table, and the save fails and says why. Device nodes can be made
// only by root, and root plays those cases.
TEST_F(SharedFolderTest, WhatIsNoRegularFileIsNeverWaitedOnReadOrReplaced) {
  const fs::path node = directory() / "node";
  ASSERT_EQ(mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);  // as /dev/null
  const fs::path link = shared / ChampionsFileName;
  struct Case {
    const char* what;
    std::function<void()> plant;
    const User* player;  // null: root
    SaveFailure failure;
  };
  const Case cases[] = {
      {"a FIFO another user made",
       [&] {
         ASSERT_EQ(mkfifo(link.c_str(), 0666), 0);
         ASSERT_EQ(lchown(link.c_str(), other.uid, other.gid), 0);
       },
       &player, SaveFailure::NotRegularFile},
      {"a folder", [&] { fs::create_directory(link); }, &player, SaveFailure::NotRegularFile},
      {"a device node, as root",
       [&] { ASSERT_EQ(mknod(link.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); }, nullptr,
       SaveFailure::NotRegularFile},
      {"another user's link to a device node, as root", [&] { PlantLink(node, link, &other); },
       nullptr, SaveFailure::NoPermission},
      {"root's own link to a device node, as root", [&] { PlantLink(node, link, nullptr); },
       nullptr, SaveFailure::NotRegularFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(link);
    c.plant();
    const fs::file_type before = fs::symlink_status(link).type();
    const Outcome seen = Play(c.player, shared);
    std::printf("[ case     ] %s: %s\n", c.what, Describe(seen).c_str());
    EXPECT_EQ(seen, (Outcome{true, c.failure}));
    EXPECT_EQ(fs::symlink_status(link).type(), before);
    struct stat st {};
    ASSERT_EQ(stat(node.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(ListDirectory(shared), std::vector<std::string>{ChampionsFileName});
  }
}

// Each combination of write bits of the folder the game runs in (its
// owner's, its group's, others', the sticky bit, for a folder of root's, of
// the player's or of the other user's) and of Qo.ini (none, the player's,
// the other user's, writable by the player through its group or others
// bits or not): the record is stored where the system lets the player,
// by a new file where the player may make one and the old file is the
// player's, in place where the file is another's (it keeps its owner) or
// the folder may not be written; else "no permission" and the file keeps
// its bytes. The player's own read-only file is left alone too, wherever
// it lies. The player's group is the player's own: another's folder or
// file lets the player in by its group bits only when given that group.
TEST_F(SharedFolderTest, EachWriteBitOfTheFolderAndTheFileGivesItsOutcome) {
  enum Who { Root, Player, Other, Nobody };
  struct Case {
    Who folderOwner;
    mode_t folderMode;
    Who fileOwner;  // Nobody: no Qo.ini
    mode_t fileMode;
    SaveFailure failure;
    Who ownerAfter;             // Qo.ini's owner after the save (Nobody: none)
    bool playersGroup = false;  // the folder's and the file's group the player's
  };
  constexpr SaveFailure Saved = SaveFailure::NoFailure;
  constexpr SaveFailure Refused = SaveFailure::NoPermission;
  const Case cases[] = {
      // root's folders: sticky and not, everybody, only group, only others
      {Root, 01777, Nobody, 0, Saved, Player},
      {Root, 01777, Player, 0644, Saved, Player},
      {Root, 01777, Other, 0644, Refused, Other},
      {Root, 01777, Other, 0664, Refused, Other},
      {Root, 01777, Other, 0646, Saved, Other},
      {Root, 01777, Other, 0666, Saved, Other},
      {Root, 0777, Nobody, 0, Saved, Player},
      {Root, 0777, Player, 0644, Saved, Player},
      {Root, 0777, Other, 0644, Refused, Other},
      {Root, 0777, Other, 0646, Saved, Other},
      {Root, 0775, Nobody, 0, Refused, Nobody},
      {Root, 0775, Player, 0644, Saved, Player},
      {Root, 0775, Player, 0444, Refused, Player},
      {Root, 0775, Other, 0666, Saved, Other},
      {Root, 0757, Nobody, 0, Saved, Player},
      {Root, 0757, Player, 0444, Refused, Player},
      {Root, 0757, Other, 0644, Refused, Other},
      {Root, 01757, Other, 0646, Saved, Other},
      {Root, 0755, Nobody, 0, Refused, Nobody},
      {Root, 0755, Other, 0646, Saved, Other},
      // the player's folders
      {Player, 0700, Nobody, 0, Saved, Player},
      {Player, 0700, Player, 0444, Refused, Player},
      {Player, 0500, Player, 0644, Saved, Player},
      {Player, 0500, Player, 0444, Refused, Player},
      {Player, 0777, Other, 0644, Refused, Other},
      {Player, 01777, Other, 0666, Saved, Other},
      // the other user's folders
      {Other, 0775, Nobody, 0, Refused, Nobody},
      {Other, 0757, Nobody, 0, Saved, Player},
      {Other, 0775, Other, 0666, Saved, Other},
      {Other, 0777, Other, 0644, Refused, Other},
      {Other, 01777, Player, 0644, Saved, Player},
      // the player's group given write to another's folder or file
      {Other, 0775, Nobody, 0, Saved, Player, true},
      {Other, 0755, Nobody, 0, Refused, Nobody, true},
      {Root, 0755, Other, 0664, Saved, Other, true},
      {Root, 0755, Other, 0644, Refused, Other, true},
  };
  const auto uidOf = [&](Who who) {
    return who == Player ? player.uid : who == Other ? other.uid : static_cast<uid_t>(0);
  };
  const auto name = [](Who who) {
    return who == Root ? "root's" : who == Player ? "the player's" : "the other user's";
  };
  const fs::path folder = directory() / "folder";
  const fs::path file = folder / ChampionsFileName;
  for (const Case& c : cases) {
    char what[160];
    std::snprintf(what, sizeof what, "%s folder %04o, %s%s %04o", name(c.folderOwner),
                  static_cast<unsigned>(c.folderMode),
                  c.fileOwner == Nobody ? "no Qo.ini" : name(c.fileOwner),
                  c.fileOwner == Nobody ? "" : " Qo.ini", static_cast<unsigned>(c.fileMode));
    if (c.playersGroup)
      std::strncat(what, ", the player's group", sizeof what - std::strlen(what) - 1);
    SCOPED_TRACE(what);
    fs::remove_all(folder);
    fs::create_directory(folder);
    if (c.fileOwner != Nobody) {
      const User owner = c.fileOwner == Player ? player : c.fileOwner == Other ? other : User{};
      Plant(file, othersBytes, owner, c.fileMode);
      if (c.playersGroup) {
        ASSERT_EQ(chown(file.c_str(), owner.uid, player.gid), 0);
      }
    }
    const uid_t folderUid = uidOf(c.folderOwner);
    const gid_t folderGid = c.playersGroup ? player.gid : static_cast<gid_t>(folderUid);
    ASSERT_EQ(chown(folder.c_str(), folderUid, folderGid), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    const Outcome seen = Play(&player, folder);
    std::printf("[ case     ] %s: %s\n", what, FailureName(seen.failure));
    EXPECT_EQ(seen.failure, c.failure);
    struct stat st {};
    const bool there = lstat(file.c_str(), &st) == 0;
    EXPECT_EQ(there, c.ownerAfter != Nobody);
    if (there) {
      EXPECT_EQ(st.st_uid, uidOf(c.ownerAfter));
      if (c.failure == Saved) {
        EXPECT_TRUE(HoldsTheRecord(file));
        if (c.fileOwner != Nobody) {
          EXPECT_EQ(TableOf(file)[LevelMedium][1], MakeEntry("Other", 45));
        }
      } else {
        EXPECT_EQ(ReadBytes(file), othersBytes);
      }
      // Another's file keeps its mode; nobody else may write the player's
      // new one.
      if (c.fileOwner == Other) {
        EXPECT_EQ(st.st_mode & 07777, c.fileMode);
      }
      if (c.fileOwner == Nobody) {
        EXPECT_EQ(st.st_mode & 022, 0u);
      }
    }
    // Nothing but the table is left behind.
    const std::vector<std::string> left = ListDirectory(folder);
    EXPECT_EQ(left,
              there ? std::vector<std::string>{ChampionsFileName} : std::vector<std::string>{});
  }
}

// A file of several names is written in place only when it is the
// player's: another user's file linked in here is not written through.
TEST_F(SharedFolderTest, AFileOfSeveralNamesIsWrittenInPlaceOnlyWhenItIsThePlayers) {
  const fs::path file = shared / ChampionsFileName;
  const fs::path second = shared / "second.ini";
  for (const bool players : {true, false}) {
    SCOPED_TRACE(players ? "the player's file" : "another user's file");
    fs::remove(file);
    fs::remove(second);
    Plant(second, othersBytes, players ? player : other, 0666);
    fs::create_hard_link(second, file);
    const Outcome seen = Play(&player, shared);
    std::printf("[ case     ] %s with a second name: %s\n",
                players ? "the player's file" : "another user's file", Describe(seen).c_str());
    if (players) {
      EXPECT_EQ(seen, (Outcome{false, SaveFailure::NoFailure}));
      EXPECT_TRUE(HoldsTheRecord(second));
      EXPECT_TRUE(fs::equivalent(file, second));
    } else {
      EXPECT_EQ(seen, (Outcome{false, SaveFailure::NoPermission}));
      EXPECT_EQ(ReadBytes(second), othersBytes);
      EXPECT_EQ(ReadBytes(file), othersBytes);
    }
    EXPECT_EQ(ListDirectory(shared), (std::vector<std::string>{ChampionsFileName, "second.ini"}));
  }
}

// The player's own read-only file in a folder the player may not write:
// the save fails and says so, the file stays, the record stays in memory,
// and the next record's save, once the file may be written, stores the
// whole table, the first record too.
TEST_F(SharedFolderTest, AFailedSaveIsToldAndTheNextSaveStoresTheWholeTable) {
  const fs::path locked = directory() / "locked";
  fs::create_directory(locked);
  ASSERT_EQ(chmod(locked.c_str(), 0755), 0);
  const fs::path file = locked / ChampionsFileName;
  Plant(file, ownBytes, player, 0444);
  const int code = RunAs(&player, 20, [&] {
    if (chdir(locked.c_str()) != 0) return 100;
    ResetGameState();
    LoadChampions();
    const auto record = [](int seconds, const char* name) {
      game.currentLevel = LevelMedium;
      game.elapsedSeconds = seconds;
      for (int i = 0; i < NameLength; ++i) game.pendingName[i] = name[i] != 0 ? name[i] : 0;
      game.pendingNameLength = 3;
      PlaceRecord();
      StoreRecord();
    };
    record(40, "Ann\0\0\0\0\0\0\0");
    if (game.saveFailure != SaveFailure::NoPermission) return 1;
    if (game.championTable[LevelMedium][0] != MakeEntry("Ann", 40)) return 2;
    if (chmod(ChampionsFileName, 0644) != 0) return 3;
    record(30, "Bob\0\0\0\0\0\0\0");
    return game.saveFailure == SaveFailure::NoFailure ? 0 : 4;
  });
  EXPECT_EQ(code, 0);
  const ChampionTable stored = TableOf(file);
  EXPECT_EQ(stored[LevelMedium][0], MakeEntry("Bob", 30));
  EXPECT_EQ(stored[LevelMedium][1], MakeEntry("Ann", 40));
  EXPECT_EQ(stored[LevelMedium][2], MakeEntry("Own", 50));
  std::printf(
      "[ case     ] the player's read-only file in a folder the player may not write: "
      "no permission, then the next record stored the whole table\n");
}

// A full disk: the save fails and says so, the old file stays whole.
TEST_F(SharedFolderTest, AFullDiskIsTold) {
  const fs::path small = directory() / "small";
  fs::create_directory(small);
  // Two pages: the old file fills them.
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=8k,mode=0777") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here to fill: " << std::strerror(errno);
  }
  const fs::path file = small / ChampionsFileName;
  Plant(file, ownBytes, player, 0644);
  const Outcome seen = Play(&player, small);
  std::printf("[ case     ] a full disk: %s\n", Describe(seen).c_str());
  EXPECT_EQ(seen, (Outcome{false, SaveFailure::DiskFull}));
  EXPECT_EQ(ReadBytes(file), ownBytes);
  EXPECT_EQ(ListDirectory(small), std::vector<std::string>{ChampionsFileName});
  EXPECT_EQ(umount(small.c_str()), 0);
}

// Another user's process holds the folder's lock and never lets go: each
// save waits a moment for it and then goes on without it. The delay is the
// median of 20 saves, against 20 saves with the lock free in the same run.
TEST_F(SharedFolderTest, ALockHeldByAnotherUserDelaysASaveByATenthOfASecondAtMost) {
  const auto medianOf20Saves = [&] {
    std::vector<double> millis;
    for (int i = 0; i < 20; ++i) {
      const ChampionTable table = TableWithRecord("Ann", 40 + i);
      const auto start = std::chrono::steady_clock::now();
      const bool saved =
          WriteChampionsFile((shared / ChampionsFileName).c_str(), table, fileKeyTable);
      const auto end = std::chrono::steady_clock::now();
      EXPECT_TRUE(saved);
      millis.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(millis.begin(), millis.end());
    return (millis[9] + millis[10]) / 2;
  };
  const double lockFree = medianOf20Saves();
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    char byte = 0;
    const bool became =
        setgroups(0, nullptr) == 0 && setgid(other.gid) == 0 && setuid(other.uid) == 0;
    const int fd = open(shared.c_str(), O_RDONLY | O_DIRECTORY);
    const bool held = became && fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    byte = held ? 'y' : 'n';
    if (write(ready[1], &byte, 1) != 1) _exit(1);
    if (read(release[0], &byte, 1) < 0) _exit(1);
    _exit(0);
  }
  ASSERT_GT(holder, 0);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  const double lockHeld = medianOf20Saves();
  ASSERT_EQ(write(release[1], &byte, 1), 1);
  int status = 0;
  waitpid(holder, &status, 0);
  for (const int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
  ASSERT_EQ(byte, 'y') << "the other user's process could not take the lock";
  std::printf(
      "[ figures  ] save with the lock held by another user's process: median %.1f ms "
      "of 20; with the lock free: %.1f ms; delay %.1f ms\n",
      lockHeld, lockFree, lockHeld - lockFree);
  EXPECT_EQ(ReadBytes(shared / ChampionsFileName), ExpectedFileBytes(TableWithRecord("Ann", 59)));
  // A tenth of a second of waiting, with room for a busy machine; a save
  // that waited for the holder would never end.
  EXPECT_LT(lockHeld - lockFree, 400.0);
}

}  // namespace
}  // namespace qo::test
