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

namespace qo::test {
namespace {

// The fault injector: logs the operations and the open handles, and fails
// the operation numbered `failAt` (from 1) once, or with `persistent` that
// one and every later one.
struct Plan {
  int failAt = 0;  // 0: no failure
  bool persistent = false;
  int error = EIO;
  bool shortWrite = false;      // the failing write writes half and succeeds
  std::size_t writeLimit = 0;   // if not 0: no write writes more than this
  bool readOnlyTarget = false;  // statPath reports the file as not writable
  bool squatNextName = false;   // another file appears under the next name created
};
struct Injector {
  Plan plan;
  std::vector<std::string> log;           // operation names, in order
  std::vector<std::string> createdPaths;  // createExclusive's paths, in order
  std::set<FileHandle> open;              // handles handed out and not closed
  int closedTwice = 0;

  // Forgets what happened, keeps the plan.
  void Clear() {
    const Plan kept = plan;
    *this = Injector{};
    plan = kept;
  }
  // Logs the operation; true if it is to fail.
  bool Fails(const char* name) {
    log.emplace_back(name);
    const int n = static_cast<int>(log.size());
    return plan.failAt > 0 && (n == plan.failAt || (plan.persistent && n > plan.failAt));
  }
};
Injector injector;

int OpenRead(const char* path, FileHandle* file) {
  if (injector.Fails("openRead")) return injector.plan.error;
  const int error = systemFileOps.openRead(path, file);
  if (error == 0) injector.open.insert(*file);
  return error;
}
int Read(FileHandle file, char* buffer, std::size_t capacity, std::size_t* count) {
  if (injector.Fails("read")) return injector.plan.error;
  return systemFileOps.read(file, buffer, capacity, count);
}
int CreateExclusive(const char* path, FileHandle* file) {
  if (injector.plan.squatNextName) {
    WriteBytes(path, "someone else's");
    injector.plan.squatNextName = false;
  }
  injector.createdPaths.emplace_back(path);
  if (injector.Fails("createExclusive")) return injector.plan.error;
  const int error = systemFileOps.createExclusive(path, file);
  if (error == 0) injector.open.insert(*file);
  return error;
}
int OpenWrite(const char* path, FileHandle* file) {
  if (injector.Fails("openWrite")) return injector.plan.error;
  const int error = systemFileOps.openWrite(path, file);
  if (error == 0) injector.open.insert(*file);
  return error;
}
int Write(FileHandle file, const char* data, std::size_t size, std::size_t* count) {
  const bool fails = injector.Fails("write");
  if (fails && !injector.plan.shortWrite) return injector.plan.error;
  if (fails) size = size > 1 ? size / 2 : size;
  if (injector.plan.writeLimit > 0 && size > injector.plan.writeLimit) {
    size = injector.plan.writeLimit;
  }
  return systemFileOps.write(file, data, size, count);
}
int SyncFile(FileHandle file) {
  if (injector.Fails("syncFile")) return injector.plan.error;
  return systemFileOps.syncFile(file);
}
int TruncateFile(FileHandle file, std::uint64_t size) {
  if (injector.Fails("truncateFile")) return injector.plan.error;
  return systemFileOps.truncateFile(file, size);
}
int Close(FileHandle file) {
  // A failing close releases the handle all the same (the layer's contract).
  const bool fails = injector.Fails("close");
  if (injector.open.erase(file) == 0) ++injector.closedTwice;
  const int error = systemFileOps.close(file);
  return fails ? injector.plan.error : error;
}
int Rename(const char* from, const char* to) {
  if (injector.Fails("rename")) return injector.plan.error;
  return systemFileOps.rename(from, to);
}
int SyncDirectory(const char* path) {
  if (injector.Fails("syncDirectory")) return injector.plan.error;
  return systemFileOps.syncDirectory(path);
}
int RemoveFile(const char* path) {
  if (injector.Fails("removeFile")) return injector.plan.error;
  return systemFileOps.removeFile(path);
}
int RemoveAbandoned(const char* path) {
  if (injector.Fails("removeAbandoned")) return injector.plan.error;
  return systemFileOps.removeAbandoned(path);
}
int ListNames(const char* path, std::vector<std::string>* names) {
  if (injector.Fails("listDirectory")) return injector.plan.error;
  return systemFileOps.listDirectory(path, names);
}
int StatPath(const char* path, FileInfo* info) {
  if (injector.Fails("statPath")) return injector.plan.error;
  const int error = systemFileOps.statPath(path, info);
  if (error == 0 && injector.plan.readOnlyTarget) info->writable = false;
  return error;
}
int SetPermissions(FileHandle file, unsigned permissions) {
  if (injector.Fails("setPermissions")) return injector.plan.error;
  return systemFileOps.setPermissions(file, permissions);
}
int SetOwner(FileHandle file, long long owner, long long group) {
  if (injector.Fails("setOwner")) return injector.plan.error;
  return systemFileOps.setOwner(file, owner, group);
}
int ReadLink(const char* path, std::string* target) {
  if (injector.Fails("readLink")) return injector.plan.error;
  return systemFileOps.readLink(path, target);
}
int LockDirectory(const char* path, FileHandle* lock) {
  if (injector.Fails("lockDirectory")) return injector.plan.error;
  const int error = systemFileOps.lockDirectory(path, lock);
  if (error == 0) injector.open.insert(*lock);
  return error;
}
int UnlockDirectory(FileHandle lock) {
  const bool fails = injector.Fails("unlockDirectory");
  if (injector.open.erase(lock) == 0) ++injector.closedTwice;
  const int error = systemFileOps.unlockDirectory(lock);
  return fails ? injector.plan.error : error;
}

constexpr FileOps injectingFileOps = {
    .openRead = &OpenRead,
    .read = &Read,
    .createExclusive = &CreateExclusive,
    .openWrite = &OpenWrite,
    .write = &Write,
    .syncFile = &SyncFile,
    .truncateFile = &TruncateFile,
    .close = &Close,
    .rename = &Rename,
    .syncDirectory = &SyncDirectory,
    .removeFile = &RemoveFile,
    .removeAbandoned = &RemoveAbandoned,
    .listDirectory = &ListNames,
    .statPath = &StatPath,
    .setPermissions = &SetPermissions,
    .setOwner = &SetOwner,
    .readLink = &ReadLink,
    .lockDirectory = &LockDirectory,
    .unlockDirectory = &UnlockDirectory,
};

const std::string oldBytes = ExpectedFileBytes(TableWithRecord("Old", 50));
const ChampionTable newTable = TableWithRecord("New", 40);
const std::string newBytes = ExpectedFileBytes(newTable);

class SaveTest : public ChampionsDirTest {
 protected:
  void SetUp() override {
    ChampionsDirTest::SetUp();
    injector = Injector{};
    fileOps = &injectingFileOps;
    game.championTable = newTable;
    descriptorsBefore_ = CountOpenDescriptors();
  }
  void TearDown() override {
    EXPECT_EQ(CountOpenDescriptors(), descriptorsBefore_);
    ChampionsDirTest::TearDown();
  }

  // One save with a fresh log; its result.
  bool Save(const char* path = ChampionsFileName) {
    injector.Clear();
    const bool saved = WriteChampionsFile(path, game.championTable, fileKeyTable);
    EXPECT_TRUE(injector.open.empty()) << "handles left open";
    EXPECT_EQ(injector.closedTwice, 0);
    return saved;
  }

  // The operations of a save that succeeds, without failures.
  std::vector<std::string> CleanSaveLog(bool withOldFile) {
    std::filesystem::remove(ChampionsFileName);
    if (withOldFile) WriteBytes(ChampionsFileName, oldBytes);
    injector.plan = Plan{};
    EXPECT_TRUE(Save());
    return injector.log;
  }

 private:
  int descriptorsBefore_ = 0;
};

// Steps whose failure the save goes on without: the lock (it saves as it
// would alone), closing the file it only read, and the removal of other
// saves' leftovers.
bool SaveGoesOnWithout(const std::vector<std::string>& steps, std::size_t index) {
  const std::string& step = steps[index];
  if (step == "lockDirectory" || step == "unlockDirectory" || step == "listDirectory" ||
      step == "removeAbandoned") {
    return true;
  }
  // The close that ends the reading comes before the first statPath.
  if (step != "close") return false;
  for (std::size_t i = 0; i < index; ++i) {
    if (steps[i] == "statPath") return false;
  }
  return true;
}

// The index of the first `step` in `steps`.
std::size_t IndexOf(const std::vector<std::string>& steps, const std::string& step) {
  return static_cast<std::size_t>(std::find(steps.begin(), steps.end(), step) - steps.begin());
}

TEST_F(SaveTest, ReplacingMakesTheseOperationsInThisOrder) {
  // Under the folder's lock: the file read as it is now, leftovers looked
  // for, then the new file made beside it (given the old one's owner if it
  // differs, and its mode), filled, synced and renamed over it.
  const std::vector<std::string> expected = {
      "readLink", "lockDirectory",  "openRead",       "read",     "read",
      "read",     "close",          "listDirectory",  "statPath", "createExclusive",
      "statPath", "setPermissions", "write",          "syncFile", "close",
      "rename",   "syncDirectory",  "unlockDirectory"};
  EXPECT_EQ(CleanSaveLog(true), expected);
  EXPECT_EQ(ReadBytes(ChampionsFileName), newBytes);
  EXPECT_EQ(ListDirectory(), std::vector<std::string>{"Qo.ini"});
  // The temporary file lay beside the file it replaced.
  ASSERT_EQ(injector.createdPaths.size(), 1u);
  EXPECT_EQ(injector.createdPaths[0].rfind("Qo.ini.", 0), 0u) << injector.createdPaths[0];
}

TEST_F(SaveTest, AFirstSaveSetsNoPermissions) {
  const std::vector<std::string> expected = {
      "readLink", "lockDirectory", "openRead", "listDirectory", "statPath",      "createExclusive",
      "write",    "syncFile",      "close",    "rename",        "syncDirectory", "unlockDirectory"};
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
        injector.plan.failAt = static_cast<int>(step);
        injector.plan.error = errorCode;
        const bool refused = errorCode == EACCES || errorCode == EPERM;
        const bool inPlace =
            withOldFile && refused && (name == "createExclusive" || name == "rename");
        const bool saved = inPlace || SaveGoesOnWithout(steps, step - 1);
        EXPECT_EQ(Save(), saved);
        const bool renamed = name == "syncDirectory";
        if (saved || renamed) {
          EXPECT_EQ(ReadBytes(ChampionsFileName), newBytes);
        } else if (withOldFile) {
          EXPECT_EQ(ReadBytes(ChampionsFileName), oldBytes);
        }
        const std::vector<std::string> left = saved || renamed || withOldFile
                                                  ? std::vector<std::string>{"Qo.ini"}
                                                  : std::vector<std::string>{};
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
    injector.plan.failAt = static_cast<int>(step);
    injector.plan.persistent = true;
    const bool saved = Save();
    // Only a failing unlock, the very last step, leaves a save done.
    EXPECT_EQ(saved, steps[step - 1] == "unlockDirectory");
    if (saved || steps[step - 1] == "syncDirectory") {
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
    injector.plan.failAt = static_cast<int>(step);
    injector.plan.error = EINTR;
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
  injector.plan = Plan{.failAt = static_cast<int>(write) + 1, .persistent = true, .error = EINTR};
  EXPECT_FALSE(Save());
  EXPECT_EQ(injector.log[write], "write");
  EXPECT_EQ(ReadBytes(ChampionsFileName), oldBytes);
}

TEST_F(SaveTest, ShortWritesAreContinued) {
  for (std::size_t limit : {std::size_t{1}, std::size_t{7}, std::size_t{4095}}) {
    std::filesystem::remove(ChampionsFileName);
    injector.plan.writeLimit = limit;
    EXPECT_TRUE(Save()) << limit;
    EXPECT_EQ(ReadBytes(ChampionsFileName), newBytes) << limit;
  }
  // One short write in the middle of the writes.
  injector.plan.writeLimit = 100;
  EXPECT_TRUE(Save());
  const std::size_t write = IndexOf(injector.log, "write");
  ASSERT_LT(write + 3, injector.log.size());
  injector.plan.failAt = static_cast<int>(write) + 3;
  injector.plan.shortWrite = true;
  EXPECT_TRUE(Save());
  EXPECT_EQ(injector.log[write + 2], "write");
  EXPECT_EQ(ReadBytes(ChampionsFileName), newBytes);
}

TEST_F(SaveTest, TheTemporaryFileNeverClobbersAnExistingOne) {
  // Another file appears under the very name chosen: the exclusive creation
  // fails, a second name is taken, and the other file stays as it was.
  WriteBytes(ChampionsFileName, oldBytes);
  injector.plan.squatNextName = true;
  EXPECT_TRUE(Save());
  ASSERT_EQ(injector.createdPaths.size(), 2u);
  EXPECT_NE(injector.createdPaths[0], injector.createdPaths[1]);
  EXPECT_EQ(ReadBytes(injector.createdPaths[0]), "someone else's");
  EXPECT_EQ(ReadBytes(ChampionsFileName), newBytes);
  EXPECT_EQ(ListDirectory(), (std::vector<std::string>{"Qo.ini", injector.createdPaths[0]}));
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
  injector.plan.readOnlyTarget = true;
  EXPECT_FALSE(Save());
  EXPECT_EQ(ReadBytes(ChampionsFileName), oldBytes);
  EXPECT_EQ(ListDirectory(), std::vector<std::string>{"Qo.ini"});
  if (geteuid() != 0) {  // the same with a real read-only file (root may write anything)
    ASSERT_EQ(chmod(ChampionsFileName, 0444), 0);
    injector.plan = Plan{};
    EXPECT_FALSE(Save());
    EXPECT_EQ(ReadBytes(ChampionsFileName), oldBytes);
  }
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
    ASSERT_EQ(injector.createdPaths.size(), 1u);
    const std::filesystem::path temp = injector.createdPaths[0];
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

TEST_F(SaveTest, AFailureWhileReadingGivesTheDefaultTable) {
  WriteBytes(ChampionsFileName, newBytes);
  for (int errorCode : {EIO, EACCES}) {
    for (int step : {1, 2}) {  // openRead, the first read
      injector.plan = Plan{.failAt = step, .error = errorCode};
      injector.Clear();
      game.championTable = newTable;
      LoadChampions();
      EXPECT_EQ(game.championTable, DefaultChampionTable()) << step << " " << errorCode;
      EXPECT_TRUE(injector.open.empty());
      EXPECT_EQ(injector.closedTwice, 0);
    }
  }
  // The end of the last number is where the file ends: an error there too.
  WriteBytes(ChampionsFileName, newBytes.substr(0, newBytes.size() - 1));
  injector.plan = Plan{};
  injector.Clear();
  LoadChampions();
  EXPECT_EQ(game.championTable, newTable);
  ASSERT_EQ(injector.log, (std::vector<std::string>{"openRead", "read", "read", "read", "close"}));
  injector.plan = Plan{.failAt = 4};
  injector.Clear();
  LoadChampions();
  EXPECT_EQ(game.championTable, DefaultChampionTable());
  // Interrupted reads are retried.
  injector.plan = Plan{.failAt = 2, .error = EINTR};
  injector.Clear();
  game.championTable = DefaultChampionTable();
  LoadChampions();
  EXPECT_EQ(game.championTable, newTable);
  EXPECT_EQ(injector.log.back(), "close");
}

}  // namespace
}  // namespace qo::test
