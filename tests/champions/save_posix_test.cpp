// Saving never loses the old file: the whole table goes to a new temporary
// file beside "Qo.ini" (or beside the file it links to), which is synced,
// closed and renamed over it. Every step is failed in turn through a
// fault-injecting fileOps table that wraps the system's operations.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "champions/champions_file.h"
#include "champions/file_ops.h"
#include "champions_test_support.h"
#include "game/state.h"
#include "tests/support/as_player.h"
#include "tests/support/fault_file_ops.h"

namespace qo::test {
namespace {

const std::string oldBytes = ExpectedFileBytes(TableWithRecord("Old", 50));
const ChampionTable newTable = TableWithRecord("New", 40);
const std::string newBytes = ExpectedFileBytes(newTable);

class SaveTest : public ChampionsDirTest {
 protected:
  void SetUp() override {
    ChampionsDirTest::SetUp();
    faults = FaultInjector{};
    fileOps = &faultFileOps;
    game.championTable = newTable;
    descriptorsBefore_ = CountOpenDescriptors();
  }
  void TearDown() override {
    EXPECT_EQ(CountOpenDescriptors(), descriptorsBefore_);
    ChampionsDirTest::TearDown();
  }

  // One save with a fresh log; its result.
  bool Save(const char* path = ChampionsFileName) {
    faults.Clear();
    const bool saved = WriteChampionsFile(path, game.championTable, fileKeyTable);
    EXPECT_TRUE(faults.open.empty()) << "handles left open";
    EXPECT_EQ(faults.closedTwice, 0);
    return saved;
  }

  // The operations of a save that succeeds, without failures.
  std::vector<std::string> CleanSaveLog(bool withOldFile) {
    std::filesystem::remove(ChampionsFileName);
    if (withOldFile) WriteBytes(ChampionsFileName, oldBytes);
    faults.plan = FaultPlan{};
    EXPECT_TRUE(Save());
    return faults.log;
  }

 private:
  int descriptorsBefore_ = 0;
};

// The index of the step that puts the new file in place: the swap of
// names, or for a first save the rename that takes a missing name.
std::size_t PlacingStep(const std::vector<std::string>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i] == "exchange" || steps[i] == "renameNoReplace" || steps[i] == "rename") return i;
  }
  return steps.size();
}

// The index of the folder's sync after the placing step: from there on the
// new file is in place for good (a swap closes the new file first).
std::size_t PlacedForGood(const std::vector<std::string>& steps) {
  for (std::size_t i = PlacingStep(steps); i < steps.size(); ++i) {
    if (steps[i] == "syncDirectory") return i;
  }
  return steps.size();
}

// Steps whose failure the save goes on without: the lock (it saves as it
// would alone), closing the file it only read, the removal of other saves'
// leftovers, and, once the new file is in place and the folder synced, the
// look at the file it replaced and its removal.
bool SaveGoesOnWithout(const std::vector<std::string>& steps, std::size_t index) {
  const std::string& step = steps[index];
  if (index > PlacedForGood(steps)) return true;
  if (step == "lockDirectory" || step == "unlockDirectory" || step == "listDirectory" ||
      step == "removeAbandoned") {
    return true;
  }
  // The close that ends the reading comes before the look for leftovers.
  if (step != "close") return false;
  for (std::size_t i = 0; i < index; ++i) {
    if (steps[i] == "listDirectory") return false;
  }
  return true;
}

// The index of the first `step` in `steps`.
std::size_t IndexOf(const std::vector<std::string>& steps, const std::string& step) {
  return static_cast<std::size_t>(std::find(steps.begin(), steps.end(), step) - steps.begin());
}

TEST_F(SaveTest, ReplacingMakesTheseOperationsInThisOrder) {
  // Under the folder's lock: the file read as it is now (what it is asked
  // of the very descriptor it is read by), leftovers looked for, then the
  // new file made beside it (given the old one's owner if it differs, and
  // its mode), filled, synced, swapped with it while still open, and
  // closed; the old file, now under the temporary name, read to see that
  // it is the one read, and removed.
  const std::vector<std::string> expected = {
      "readLink", "lockDirectory",  "openRead", "statFile",      "read",
      "read",     "read",           "close",    "listDirectory", "createExclusive",
      "statFile", "setPermissions", "write",    "syncFile",      "exchange",
      "close",    "syncDirectory",  "openRead", "statFile",      "read",
      "read",     "read",           "close",    "removeFile",    "unlockDirectory"};
  EXPECT_EQ(CleanSaveLog(true), expected);
  EXPECT_EQ(ReadBytes(ChampionsFileName), newBytes);
  EXPECT_EQ(ListDirectory(), std::vector<std::string>{"Qo.ini"});
  // The temporary file lay beside the file it replaced.
  ASSERT_EQ(faults.createdPaths.size(), 1u);
  EXPECT_EQ(faults.createdPaths[0].rfind("Qo.ini.", 0), 0u) << faults.createdPaths[0];
}

TEST_F(SaveTest, AFirstSaveSetsNoPermissions) {
  const std::vector<std::string> expected = {
      "readLink", "lockDirectory", "openRead",        "listDirectory", "createExclusive", "write",
      "syncFile", "close",         "renameNoReplace", "syncDirectory", "unlockDirectory"};
  EXPECT_EQ(CleanSaveLog(false), expected);
  EXPECT_EQ(ReadBytes(ChampionsFileName), newBytes);
}

// Every step failed once with each error: the old file stays byte for byte
// (once the rename is done only the directory sync is left, and the file is
// then the complete new one), no temporary file stays, no handle stays open.
// A folder that refuses the new file or the rename (EACCES, EPERM) gets the
// table written in place.
TEST_F(SaveTest, AFailureAtAnyStepKeepsTheOldFile) {
  for (bool withOldFile : {true, false}) {
    const std::vector<std::string> steps = CleanSaveLog(withOldFile);
    for (int errorCode : {EIO, ENOSPC, EACCES, EPERM}) {
      for (std::size_t step = 1; step <= steps.size(); ++step) {
        const std::string& name = steps[step - 1];
        SCOPED_TRACE(testing::Message() << (withOldFile ? "replacing" : "first save") << ", "
                                        << name << " fails with " << errorCode);
        std::filesystem::remove(ChampionsFileName);
        if (withOldFile) WriteBytes(ChampionsFileName, oldBytes);
        faults.plan.failAt = static_cast<int>(step);
        faults.plan.error = errorCode;
        const bool refused = errorCode == EACCES || errorCode == EPERM;
        const bool inPlace =
            withOldFile && refused && (name == "createExclusive" || name == "exchange");
        const bool saved = inPlace || SaveGoesOnWithout(steps, step - 1);
        EXPECT_EQ(Save(), saved);
        const bool renamed = step - 1 > PlacingStep(steps);
        if (saved || renamed) {
          EXPECT_EQ(ReadBytes(ChampionsFileName), newBytes);
        } else if (withOldFile) {
          EXPECT_EQ(ReadBytes(ChampionsFileName), oldBytes);
        }
        std::vector<std::string> left = saved || renamed || withOldFile
                                            ? std::vector<std::string>{"Qo.ini"}
                                            : std::vector<std::string>{};
        // The old file, swapped out, stays under its temporary name when
        // its removal fails; the next save's look for leftovers takes it.
        if (renamed && name == "removeFile") {
          ASSERT_EQ(ListDirectory().size(), 2u);
          EXPECT_EQ(ReadBytes(ListDirectory()[1]), oldBytes);
          std::filesystem::remove(ListDirectory()[1]);
        }
        EXPECT_EQ(ListDirectory(), left);
        // The table in memory keeps the new record.
        EXPECT_EQ(game.championTable, newTable);
      }
    }
  }
}

TEST_F(SaveTest, PersistentFailureFromAnyStepKeepsTheOldFile) {
  const std::vector<std::string> steps = CleanSaveLog(true);
  for (std::size_t step = 1; step <= steps.size(); ++step) {
    SCOPED_TRACE(steps[step - 1]);
    WriteBytes(ChampionsFileName, oldBytes);
    faults.plan.failAt = static_cast<int>(step);
    faults.plan.mode = FaultMode::Everything;
    const bool saved = Save();
    // Once the new file is in place and the folder synced, what fails
    // leaves a save done.
    EXPECT_EQ(saved, step - 1 > PlacedForGood(steps));
    if (step - 1 > PlacingStep(steps)) {
      EXPECT_EQ(ReadBytes(ChampionsFileName), newBytes);
    } else {
      EXPECT_EQ(ReadBytes(ChampionsFileName), oldBytes);
    }
    // Even the removal of the temporary file fails now: it is the one thing
    // that may stay behind, never half-written over the old file.
    for (const std::string& name : ListDirectory()) {
      if (name != "Qo.ini") {
        EXPECT_EQ(name.rfind("Qo.ini.", 0), 0u) << name;
        std::filesystem::remove(name);
      }
    }
  }
}

TEST_F(SaveTest, InterruptionsAtAnyStepAreRetried) {
  const std::vector<std::string> steps = CleanSaveLog(true);
  for (std::size_t step = 1; step <= steps.size(); ++step) {
    SCOPED_TRACE(steps[step - 1]);
    WriteBytes(ChampionsFileName, oldBytes);
    faults.plan.failAt = static_cast<int>(step);
    faults.plan.error = EINTR;
    EXPECT_TRUE(Save());
    EXPECT_EQ(ReadBytes(ChampionsFileName), newBytes);
    EXPECT_EQ(ListDirectory(), std::vector<std::string>{"Qo.ini"});
  }
}

TEST_F(SaveTest, EndlessInterruptionsGiveUpCleanly) {
  const std::vector<std::string> steps = CleanSaveLog(true);
  const std::size_t write = IndexOf(steps, "write");
  ASSERT_LT(write, steps.size());
  WriteBytes(ChampionsFileName, oldBytes);
  // The write, then everything after it.
  faults.plan = FaultPlan{
      .failAt = static_cast<int>(write) + 1, .mode = FaultMode::Everything, .error = EINTR};
  EXPECT_FALSE(Save());
  EXPECT_EQ(faults.log[write], "write");
  EXPECT_EQ(ReadBytes(ChampionsFileName), oldBytes);
}

TEST_F(SaveTest, ShortWritesAreContinued) {
  for (std::size_t limit : {std::size_t{1}, std::size_t{7}, std::size_t{4095}}) {
    std::filesystem::remove(ChampionsFileName);
    faults.plan.writeLimit = limit;
    EXPECT_TRUE(Save()) << limit;
    EXPECT_EQ(ReadBytes(ChampionsFileName), newBytes) << limit;
  }
  // One short write in the middle of the writes.
  faults.plan.writeLimit = 100;
  EXPECT_TRUE(Save());
  const std::size_t write = IndexOf(faults.log, "write");
  ASSERT_LT(write + 3, faults.log.size());
  faults.plan.failAt = static_cast<int>(write) + 3;
  faults.plan.shortWrite = true;
  EXPECT_TRUE(Save());
  EXPECT_EQ(faults.log[write + 2], "write");
  EXPECT_EQ(ReadBytes(ChampionsFileName), newBytes);
}

// A write that writes nothing and reports no error would be tried again for
// ever: the save ends there as a failure, on its first write or a later one,
// in a new file or in place (a file with a second name). The next write
// would succeed, so a save that tried again would be reported done.
TEST_F(SaveTest, AWriteThatWritesNothingEndsTheSave) {
  for (const bool inPlace : {false, true}) {
    for (const int nthWrite : {1, 3}) {
      SCOPED_TRACE(testing::Message()
                   << (inPlace ? "in place" : "replacing") << ", write " << nthWrite);
      std::filesystem::remove("second.ini");
      WriteBytes(ChampionsFileName, oldBytes);
      if (inPlace) std::filesystem::create_hard_link(ChampionsFileName, "second.ini");
      faults.plan = FaultPlan{.writeLimit = 100};
      ASSERT_TRUE(Save());
      const std::vector<std::string> steps = faults.log;
      WriteBytes(ChampionsFileName, oldBytes);
      const std::size_t write = IndexOf(steps, "write") + static_cast<std::size_t>(nthWrite - 1);
      ASSERT_LT(write, steps.size());
      ASSERT_EQ(steps[write], "write");
      faults.plan = FaultPlan{.failAt = static_cast<int>(write) + 1, .writeLimit = 100};
      faults.plan.zeroWrite = true;
      // The game's save of the record it has just stored.
      const ChampionRecord record{LevelMedium, newTable[1][0]};
      game.unsavedRecords = {record};
      faults.Clear();
      EXPECT_FALSE(SaveChampionsFile(ChampionsFileName, fileKeyTable));
      EXPECT_TRUE(faults.open.empty()) << "handles left open";
      EXPECT_EQ(faults.failures, 1);
      // No write after the one that wrote nothing, but the old bytes put back
      // in place.
      const std::size_t writes = static_cast<std::size_t>(
          std::count(faults.log.begin() + static_cast<std::ptrdiff_t>(write) + 1, faults.log.end(),
                     std::string("write")));
      EXPECT_EQ(writes, inPlace ? (oldBytes.size() + 99) / 100 : 0u);
      EXPECT_EQ(ReadBytes(ChampionsFileName), oldBytes);
      const std::vector<std::string> left = inPlace
                                                ? std::vector<std::string>{"Qo.ini", "second.ini"}
                                                : std::vector<std::string>{"Qo.ini"};
      EXPECT_EQ(ListDirectory(), left);
      // The record stays in memory, to be saved again later.
      EXPECT_EQ(game.championTable[1][0], record.entry);
      ASSERT_EQ(game.unsavedRecords.size(), 1u);
      EXPECT_EQ(game.unsavedRecords[0].entry, record.entry);
    }
  }
}

TEST_F(SaveTest, TheTemporaryFileNeverClobbersAnExistingOne) {
  // Another file appears under the very name chosen: the exclusive creation
  // fails, a second name is taken, and the other file stays as it was.
  WriteBytes(ChampionsFileName, oldBytes);
  faults.plan.squatNextName = true;
  EXPECT_TRUE(Save());
  ASSERT_EQ(faults.createdPaths.size(), 2u);
  EXPECT_NE(faults.createdPaths[0], faults.createdPaths[1]);
  EXPECT_EQ(ReadBytes(faults.createdPaths[0]), "someone else's");
  EXPECT_EQ(ReadBytes(ChampionsFileName), newBytes);
  EXPECT_EQ(ListDirectory(), (std::vector<std::string>{"Qo.ini", faults.createdPaths[0]}));
}

TEST_F(SaveTest, NewFileGetsTheUsualPermissionsUnderTheUmask) {
  struct Case {
    mode_t umask;
    unsigned mode;
  };
  for (const Case& c : {Case{022, 0644}, Case{077, 0600}, Case{002, 0664}, Case{0, 0666}}) {
    std::filesystem::remove(ChampionsFileName);
    const mode_t previous = umask(c.umask);
    EXPECT_TRUE(Save());
    umask(previous);
    struct stat st {};
    ASSERT_EQ(stat(ChampionsFileName, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << "umask " << c.umask;
  }
}

TEST_F(SaveTest, ReplacedFileKeepsItsMode) {
  const mode_t previous = umask(022);
  for (mode_t mode : {0600, 0640, 0604, 0666, 0755, 0700}) {
    WriteBytes(ChampionsFileName, oldBytes);
    ASSERT_EQ(chmod(ChampionsFileName, mode), 0);
    EXPECT_TRUE(Save());
    struct stat st {};
    ASSERT_EQ(stat(ChampionsFileName, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(ReadBytes(ChampionsFileName), newBytes);
  }
  umask(previous);
}

TEST_F(SaveTest, AFileThatCannotBeWrittenIsNotReplaced) {
  // As fopen(..., "w") would fail on it, the save leaves it alone.
  WriteBytes(ChampionsFileName, oldBytes);
  faults.plan.readOnlyTarget = true;
  EXPECT_FALSE(Save());
  EXPECT_EQ(ReadBytes(ChampionsFileName), oldBytes);
  EXPECT_EQ(ListDirectory(), std::vector<std::string>{"Qo.ini"});
  // The same with the player's own read-only file in a folder the player
  // may write: a new file could be renamed over it, but is not.
  const Player player = ThePlayer();
  ASSERT_EQ(chmod(directory().c_str(), 0777), 0);
  if (IsRoot()) {
    ASSERT_EQ(chown(ChampionsFileName, player.uid, player.gid), 0);
  }
  ASSERT_EQ(chmod(ChampionsFileName, 0444), 0);
  faults.plan = FaultPlan{};
  const int saved = RunAsPlayer(
      [] { return WriteChampionsFile(ChampionsFileName, newTable, fileKeyTable) ? 1 : 0; });
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(ReadBytes(ChampionsFileName), oldBytes);
  EXPECT_EQ(ListDirectory(), std::vector<std::string>{"Qo.ini"});
}

TEST_F(SaveTest, ALinkedFileIsReplacedAndTheLinkStays) {
  std::filesystem::create_directories("store/deep");
  std::filesystem::create_directories("links");
  const std::string absoluteTarget = (directory() / "store" / "abs.ini").string();
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name, content
    std::string target;                                      // the file that changes
    bool targetExists;
  };
  const Case cases[] = {
      {"relative", {{"Qo.ini", "store/champions.ini"}}, "store/champions.ini", true},
      {"absolute", {{"Qo.ini", absoluteTarget}}, absoluteTarget, true},
      {"chain",
       {{"Qo.ini", "links/one"},
        {"links/one", "../store/deep/two"},
        {"store/deep/two", "three.ini"}},
       "store/deep/three.ini",
       true},
      {"dangling", {{"Qo.ini", "store/new.ini"}}, "store/new.ini", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.targetExists) {
      WriteBytes(c.target, oldBytes);
      ASSERT_EQ(chmod(c.target.c_str(), 0640), 0);
    }
    for (const auto& [name, content] : c.links) {
      std::filesystem::remove(name);
      std::filesystem::create_symlink(content, name);
    }
    EXPECT_TRUE(Save());
    EXPECT_EQ(ReadBytes(c.target), newBytes);
    for (const auto& [name, content] : c.links) {
      EXPECT_TRUE(std::filesystem::is_symlink(name)) << name;
      EXPECT_EQ(std::filesystem::read_symlink(name).string(), content) << name;
    }
    if (c.targetExists) {
      struct stat st {};
      ASSERT_EQ(stat(c.target.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
    // The temporary file was made beside the target, where it was renamed.
    ASSERT_EQ(faults.createdPaths.size(), 1u);
    const std::filesystem::path temp = faults.createdPaths[0];
    const std::filesystem::path target = c.target;
    EXPECT_EQ(std::filesystem::canonical(temp.parent_path()),
              std::filesystem::canonical(target.parent_path()));
    EXPECT_EQ(temp.filename().string().rfind(target.filename().string() + ".", 0), 0u) << temp;
    for (const auto& name : ListDirectory(std::filesystem::path(c.target).parent_path())) {
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
    // And it loads through the link.
    game.championTable = DefaultChampionTable();
    LoadChampions();
    EXPECT_EQ(game.championTable, newTable);
    std::filesystem::remove(c.target);
  }
}

TEST_F(SaveTest, ALinkLoopIsAFailureThatChangesNothing) {
  std::filesystem::create_symlink("loop", "Qo.ini");
  std::filesystem::create_symlink("Qo.ini", "loop");
  EXPECT_FALSE(Save());
  EXPECT_EQ(ListDirectory(), (std::vector<std::string>{"Qo.ini", "loop"}));
  EXPECT_EQ(std::filesystem::read_symlink("Qo.ini").string(), "loop");
}

// As the system itself does, a path follows 40 links at most: a longer
// chain is a loop, a failure that changes nothing.
TEST_F(SaveTest, AChainOfLinksIsFollowedUpToFortyLinks) {
  for (const int links : {40, 41}) {
    SCOPED_TRACE(links);
    WriteBytes("end.ini", oldBytes);
    for (int i = 0; i < links; ++i) {
      const std::string name = i == 0 ? std::string(ChampionsFileName) : "l" + std::to_string(i);
      const std::string next = i + 1 == links ? "end.ini" : "l" + std::to_string(i + 1);
      std::filesystem::remove(name);
      std::filesystem::create_symlink(next, name);
    }
    EXPECT_EQ(Save(), links == 40);
    EXPECT_EQ(ReadBytes("end.ini"), links == 40 ? newBytes : oldBytes);
    EXPECT_EQ(std::filesystem::read_symlink(ChampionsFileName).string(), "l1");
  }
}

TEST_F(SaveTest, AFailureWhileReadingGivesTheDefaultTable) {
  WriteBytes(ChampionsFileName, newBytes);
  for (int errorCode : {EIO, EACCES}) {
    for (int step : {2, 3}) {  // openRead, the first read
      faults.plan = FaultPlan{.failAt = step, .error = errorCode};
      faults.Clear();
      game.championTable = newTable;
      LoadChampions();
      EXPECT_EQ(game.championTable, DefaultChampionTable()) << step << " " << errorCode;
      EXPECT_TRUE(faults.open.empty());
      EXPECT_EQ(faults.closedTwice, 0);
    }
  }
  // The end of the last number is where the file ends: an error there too.
  WriteBytes(ChampionsFileName, newBytes.substr(0, newBytes.size() - 1));
  faults.plan = FaultPlan{};
  faults.Clear();
  LoadChampions();
  EXPECT_EQ(game.championTable, newTable);
  ASSERT_EQ(faults.log,
            (std::vector<std::string>{"readLink", "openRead", "read", "read", "read", "close"}));
  faults.plan = FaultPlan{.failAt = 5};
  faults.Clear();
  LoadChampions();
  EXPECT_EQ(game.championTable, DefaultChampionTable());
  // Interrupted reads are retried.
  faults.plan = FaultPlan{.failAt = 3, .error = EINTR};
  faults.Clear();
  game.championTable = DefaultChampionTable();
  LoadChampions();
  EXPECT_EQ(game.championTable, newTable);
  EXPECT_EQ(faults.log.back(), "close");
}

}  // namespace
}  // namespace qo::test
