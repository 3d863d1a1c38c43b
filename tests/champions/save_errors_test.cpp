// Each failure a save can meet, as the system reports it: a read-only file
// system, a folder that refuses new files, a full disk or quota, an error of
// the device at any step, a folder sync that fails once the file is placed.
// Whatever happens the old file stays whole or the new one is there whole,
// no temporary file is left, the player is told only of a record that was
// not stored, and the next record stores the whole table.
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "../shell/game_fixture.h"
#include "champions/champions_file.h"
#include "champions/file_ops.h"
#include "champions/history.h"
#include "champions_test_support.h"
#include "game/state.h"

namespace qo::test {
namespace {

// The operations that fail, and with what: the system's operations but these.
std::set<std::string> failing;
int failure = 0;

bool Fails(const char* operation) { return failing.count(operation) != 0; }

int CreateExclusive(const char* path, FileHandle* file) {
  return Fails("createExclusive") ? failure : systemFileOps.createExclusive(path, file);
}
int OpenWrite(const char* path, FileHandle* file) {
  return Fails("openWrite") ? failure : systemFileOps.openWrite(path, file);
}
int Write(FileHandle file, const char* data, std::size_t size, std::size_t* count) {
  return Fails("write") ? failure : systemFileOps.write(file, data, size, count);
}
int SyncFile(FileHandle file) { return Fails("syncFile") ? failure : systemFileOps.syncFile(file); }
int TruncateFile(FileHandle file, std::uint64_t size) {
  return Fails("truncateFile") ? failure : systemFileOps.truncateFile(file, size);
}
int Rename(const char* from, const char* to) {
  return Fails("rename") ? failure : systemFileOps.rename(from, to);
}
// The calls that put the new file in place: each fails as a rename would.
int RenameNoReplace(const char* from, const char* to) {
  return Fails("rename") ? failure : systemFileOps.renameNoReplace(from, to);
}
int Exchange(const char* from, const char* to) {
  return Fails("rename") ? failure : systemFileOps.exchange(from, to);
}
int SyncDirectory(const char* path) {
  return Fails("syncDirectory") ? failure : systemFileOps.syncDirectory(path);
}

FileOps Failing() {
  FileOps ops = systemFileOps;
  ops.createExclusive = &CreateExclusive;
  ops.openWrite = &OpenWrite;
  ops.write = &Write;
  ops.syncFile = &SyncFile;
  ops.truncateFile = &TruncateFile;
  ops.rename = &Rename;
  if (ops.renameNoReplace != nullptr) ops.renameNoReplace = &RenameNoReplace;
  if (ops.exchange != nullptr) ops.exchange = &Exchange;
  ops.syncDirectory = &SyncDirectory;
  return ops;
}
const FileOps failingOps = Failing();

std::string Bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The folder's files but the history of games, which every finished game
// adds to (its own failures are tested with it).
std::vector<std::string> Entries() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    if (e.path().filename() == HistoryFileName) continue;
    names.push_back(e.path().filename().string());
  }
  return names;
}

class SaveErrorsTest : public GameTest {
 protected:
  // The worked board finished in `seconds`, `name` typed and confirmed.
  void Record(const char* name, int seconds) {
    StartOnWorkedBoard();
    Confirm(name, seconds);
  }

  // The board on screen finished in `seconds` (a record ranks only when
  // faster than those before it), `name` typed and confirmed.
  static void Confirm(const char* name, int seconds) {
    for (int second = 0; second < seconds; ++second) {
      hl::AdvanceClock(1000);
      Pump();
    }
    FinishGame();
    ASSERT_EQ(game.phase, PhaseNameEntry);
    // The box offers the last name typed: erased first.
    for (int i = 0; i < NameLength; ++i) hl::KeyDown(win::VK_BACK);
    for (const char* c = name; *c != '\0'; ++c) hl::Char(static_cast<unsigned char>(*c));
    hl::KeyDown(win::VK_RETURN);
    Pump();
    ASSERT_EQ(game.phase, PhaseRecordSaved);
  }

  static int RanksOf(const ChampionTable& table, const char* name) {
    int found = 0;
    for (const ChampionEntry& e : table[LevelLittle]) {
      std::string n;
      for (int i = 0; i < NameLength && e.fields[static_cast<std::size_t>(i)] != 0; ++i) {
        n += static_cast<char>(e.fields[static_cast<std::size_t>(i)]);
      }
      found += n == name;
    }
    return found;
  }

  static ChampionTable FileTable() {
    ChampionTable table;
    EXPECT_TRUE(ReadChampionsFile(ChampionsFileName, fileKeyTable, &table));
    return table;
  }
};

TEST_F(SaveErrorsTest, EachFailureKeepsOneWholeFileAndIsToldOnlyWhenNothingWasStored) {
  // The old file: one record of "Old".
  Record("Old", 30);
  StopHeadlessGame();
  const std::string old = Bytes(ChampionsFileName);
  ASSERT_EQ(RanksOf(FileTable(), "Old"), 1);

  struct Case {
    const char* what;
    std::set<std::string> operations;
    int error;
    bool stored;  // the record is in the file after all
    SaveFailure told;
  };
  const std::set<std::string> everyWrite = {"createExclusive", "openWrite", "write", "truncateFile",
                                            "rename"};
  const Case cases[] = {
      {"a read-only file system", everyWrite, EROFS, false, SaveFailure::NoPermission},
      {"a folder and file nobody may write", everyWrite, EACCES, false, SaveFailure::NoPermission},
      {"a folder that refuses new files, the file writable",
       {"createExclusive", "rename"},
       EACCES,
       true,
       SaveFailure::NoFailure},
      {"a folder that forbids new files (EPERM), the file writable",
       {"createExclusive"},
       EPERM,
       true,
       SaveFailure::NoFailure},
      {"a full disk", {"write"}, ENOSPC, false, SaveFailure::DiskFull},
#ifdef EDQUOT  // a quota's own error, which Windows has not
      {"a full quota", {"write"}, EDQUOT, false, SaveFailure::DiskFull},
      {"a quota full from the first block",
       {"createExclusive", "write"},
       EDQUOT,
       false,
       SaveFailure::DiskFull},
#endif
      {"a file too large", {"write"}, EFBIG, false, SaveFailure::DiskFull},
      {"a device error on writing", {"write"}, EIO, false, SaveFailure::WriteError},
      {"a device error on the file's sync", {"syncFile"}, EIO, false, SaveFailure::WriteError},
      {"a full disk found at the file's sync", {"syncFile"}, ENOSPC, false, SaveFailure::DiskFull},
      {"a device error on the rename", {"rename"}, EIO, false, SaveFailure::WriteError},
      {"the folder's sync failing once the file is placed",
       {"syncDirectory"},
       EIO,
       true,
       SaveFailure::NoFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    { std::ofstream(ChampionsFileName, std::ios::binary) << old; }
    ResetGameState();
    {
      failing = c.operations;
      failure = c.error;
      const ScopedFileOps scoped(failingOps);
      Record("Ann", 20);
      failing.clear();
    }
    if (HasFatalFailure()) return;
    EXPECT_EQ(game.saveFailure, c.told);
    // The record is in the game's table whatever the disk did.
    EXPECT_EQ(RanksOf(game.championTable, "Ann"), 1);
    EXPECT_EQ(Entries(), std::vector<std::string>{ChampionsFileName}) << "a file left";
    if (c.stored) {
      const ChampionTable table = FileTable();
      EXPECT_EQ(RanksOf(table, "Ann"), 1);
      EXPECT_EQ(RanksOf(table, "Old"), 1);
      EXPECT_TRUE(game.unsavedRecords.empty());
    } else {
      EXPECT_EQ(Bytes(ChampionsFileName), old) << "the old file changed";
      EXPECT_FALSE(game.unsavedRecords.empty());
    }
    // The next record of the same session, on a disk that works again,
    // stores the whole table.
    hl::KeyDown(win::VK_RETURN);
    Pump();
    Confirm("Bob", 10);
    StopHeadlessGame();
    EXPECT_EQ(game.saveFailure, SaveFailure::NoFailure);
    const ChampionTable after = FileTable();
    EXPECT_EQ(RanksOf(after, "Old"), 1);
    EXPECT_EQ(RanksOf(after, "Ann"), 1);
    EXPECT_EQ(RanksOf(after, "Bob"), 1);
    EXPECT_EQ(Entries(), std::vector<std::string>{ChampionsFileName});
  }
}

}  // namespace
}  // namespace qo::test
