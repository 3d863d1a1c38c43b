// The failure-point sweep: a save whose N-th file operation fails, for
// N = 1, 2, ... until the save gets through untouched, with each error and
// each way of failing, from several starting points (a first save, a
// replacement, a file written in place, another owner's file, a merge with
// another game's table). After every point the file on disk is the old table
// or the complete new one, no temporary file stays behind, no handle stays
// open and the table in memory keeps the new record.
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../champions/champions_test_support.h"
#include "champions/champions_file.h"
#include "game/state.h"
#include "tests/support/fault_file_ops.h"

namespace qo::test {
namespace {

struct ErrorCase {
  const char* name;
  int error;
  bool partialFirst;
};
constexpr ErrorCase errorCases[] = {
    {"EIO", EIO, false},
    {"ENOSPC", ENOSPC, false},
    {"ENOSPC after a partial write", ENOSPC, true},
};
struct ModeCase {
  const char* name;
  FaultMode mode;
};
constexpr ModeCase modeCases[] = {
    {"once", FaultMode::Once},
    {"persisting", FaultMode::SameOperation},
    {"everything from then on", FaultMode::Everything},
};

class FailureSweepTest : public ChampionsDirTest {
 protected:
  void SetUp() override {
    ChampionsDirTest::SetUp();
    faults = FaultInjector{};
    fileOps = &faultFileOps;
  }
};

ChampionTable With(ChampionTable table, Level level, int rank, const ChampionEntry& entry) {
  auto& entries = table[level];
  for (int j = RanksPerLevel - 1; j > rank; --j) entries[j] = entries[j - 1];
  entries[rank] = entry;
  return table;
}

const ChampionTable oldTable = TableWithRecord("Old", 50);
// Unlike the old table near its start and at its very end, so that a file
// half written over the other is neither.
const ChampionTable newTable =
    With(TableWithRecord("New", 40), LevelGreatest, 9, MakeEntry("Last place", 998));
// Two games: this one stored "New" 40 over the table it loaded, the other
// one stored "Theirs" 45 in the file meanwhile.
const ChampionTable oursTable = With(oldTable, LevelMedium, 0, MakeEntry("New", 40));
const ChampionTable theirsTable = With(oldTable, LevelMedium, 0, MakeEntry("Theirs", 45));
const ChampionTable mergedTable = With(theirsTable, LevelMedium, 0, MakeEntry("New", 40));

// A leftover of a save that died, which each save removes.
constexpr char leftover[] = "Qo.ini.0123456789ab.tmp";

// One starting point of the sweep: the files, the game's state, and which
// tables the file and the memory may hold after a failure anywhere.
struct Scenario {
  const char* name;
  bool rootOnly;
  void (*prepare)();
  std::vector<const ChampionTable*> fileMayHold;  // nullptr: no file
  std::vector<const ChampionTable*> memoryMayHold;
  bool inPlace;  // written in place: a failure whose putting back fails too may damage it
};

void PrepareReplacing() {
  WriteBytes(ChampionsFileName, ExpectedFileBytes(oldTable));
  game.championTable = newTable;
}
void PrepareFirstSave() { game.championTable = newTable; }
void PrepareHardLinked() {
  PrepareReplacing();
  std::filesystem::create_hard_link(ChampionsFileName, "backup.ini");
}
bool IsRoot() {
#ifdef _WIN32
  return false;
#else
  return geteuid() == 0;
#endif
}
void PrepareOtherOwner() {
  PrepareReplacing();
#ifndef _WIN32
  if (chown(ChampionsFileName, 65534, 65534) != 0) ADD_FAILURE() << "chown";
#endif
}
void PrepareMerge() {
  WriteBytes(ChampionsFileName, ExpectedFileBytes(theirsTable));
  game.championTable = oursTable;
  game.championFileValid = true;
  game.championFileTable = oldTable;
  game.unsavedRecords = {ChampionRecord{LevelMedium, MakeEntry("New", 40)}};
  game.currentLevel = LevelMedium;
}

const Scenario scenarios[] = {
    {"replacing", false, &PrepareReplacing, {&oldTable, &newTable}, {&newTable}, false},
    {"first save", false, &PrepareFirstSave, {nullptr, &newTable}, {&newTable}, false},
    {"in place (a second hard link)",
     false,
     &PrepareHardLinked,
     {&oldTable, &newTable},
     {&newTable},
     true},
    {"another owner's file (as root)",
     true,
     &PrepareOtherOwner,
     {&oldTable, &newTable},
     {&newTable},
     false},
    {"merging into another game's table",
     false,
     &PrepareMerge,
     {&theirsTable, &mergedTable},
     {&oursTable, &mergedTable},
     false},
};

bool IsOneOf(const ChampionTable* table, const std::vector<const ChampionTable*>& allowed) {
  for (const ChampionTable* a : allowed) {
    if (a == nullptr ? table == nullptr : table != nullptr && *table == *a) return true;
  }
  return false;
}

// The names of the calls that were failed in a run.
std::set<std::string> FailedCalls(const FaultInjector& run, FaultMode mode) {
  std::set<std::string> failed;
  for (std::size_t i = 0; i < run.log.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    const bool fails = n == run.plan.failAt ||
                       (n > run.plan.failAt &&
                        (mode == FaultMode::Everything ||
                         (mode == FaultMode::SameOperation && run.log[i] == run.firstFailed)));
    if (fails) failed.insert(run.log[i]);
  }
  return failed;
}

TEST_F(FailureSweepTest, EveryFailurePointKeepsOneWholeTable) {
  const int descriptorsBefore = CountOpenDescriptors();

  int points = 0, lost = 0, tempsLeft = 0, descriptorsLeaked = 0, memoryLost = 0;
  int unremovable = 0;     // leftovers whose removal (or listing) was itself failed
  int damagedInPlace = 0;  // written in place, and the putting back failed too
  std::map<std::string, int> pointsPerStep;
  std::map<std::string, int> pointsPerScenario;
  for (const Scenario& scenario : scenarios) {
    if (scenario.rootOnly && !IsRoot()) {
      std::printf("[ figures  ] failure sweep: \"%s\" left out: only root may chown\n",
                  scenario.name);
      continue;
    }
    for (const ErrorCase& e : errorCases) {
      for (const ModeCase& m : modeCases) {
        for (int n = 1;; ++n) {
          SCOPED_TRACE(testing::Message()
                       << scenario.name << ", " << e.name << ", " << m.name << ", operation " << n);
          for (const std::string& name : ListDirectory()) std::filesystem::remove_all(name);
          ResetGameState();
          scenario.prepare();
          WriteBytes(leftover, "half a table");
          faults.plan = FaultPlan{
              .failAt = n, .mode = m.mode, .error = e.error, .partialFirst = e.partialFirst};
          faults.Clear();
          SaveChampions();
          const FaultInjector run = faults;
          faults.plan = FaultPlan{};
          fileOps = &systemFileOps;

          ChampionTable loaded{};
          const bool exists = std::filesystem::exists(ChampionsFileName);
          const bool loads = exists && ReadChampionsFile(ChampionsFileName, fileKeyTable, &loaded);
          if (run.failures == 0) {
            // Past the last operation: the save went through.
            EXPECT_TRUE(loads && IsOneOf(&loaded, {scenario.fileMayHold.back()}));
            EXPECT_EQ(game.championTable, *scenario.memoryMayHold.back());
            std::vector<std::string> expected = {"Qo.ini"};
            if (std::filesystem::exists("backup.ini")) expected.push_back("backup.ini");
            EXPECT_EQ(ListDirectory(), expected);
            EXPECT_GT(n, 1);
            fileOps = &faultFileOps;
            break;
          }
          ++points;
          ++pointsPerStep[run.firstFailed];
          ++pointsPerScenario[scenario.name];
          const std::set<std::string> failed = FailedCalls(run, m.mode);

          // The file: one of the whole tables this point may leave, byte for
          // byte as the table's writer writes it.
          const bool whole = loads ? IsOneOf(&loaded, scenario.fileMayHold) &&
                                         ReadBytes(ChampionsFileName) == ExpectedFileBytes(loaded)
                                   : !exists && IsOneOf(nullptr, scenario.fileMayHold);
          if (!whole && scenario.inPlace && m.mode != FaultMode::Once) {
            ++damagedInPlace;
          } else if (!whole) {
            ++lost;
            ADD_FAILURE() << "file holds " << ReadBytes(ChampionsFileName).size() << " bytes";
          }
          // Both names of a hard-linked file show the same.
          if (std::filesystem::exists("backup.ini")) {
            EXPECT_EQ(ReadBytes("backup.ini"), ReadBytes(ChampionsFileName));
          }

          // Temporary files: none, unless their very removal was failed; the
          // dead save's leftover goes once the save gets as far as removing
          // it.
          const bool removalFailed = failed.count("removeFile") != 0 ||
                                     failed.count("removeAbandoned") != 0 ||
                                     failed.count("listDirectory") != 0;
          const bool cleaned = std::count(run.log.begin(), run.log.end(), "removeAbandoned") != 0;
          for (const std::string& name : ListDirectory()) {
            if (name == "Qo.ini" || name == "backup.ini") continue;
            if (name == leftover && !cleaned) continue;
            if (removalFailed) {
              ++unremovable;
            } else {
              ++tempsLeft;
              ADD_FAILURE() << "left behind: " << name;
            }
          }

          const bool leaked = !run.open.empty() || run.closedTwice != 0 ||
                              CountOpenDescriptors() != descriptorsBefore;
          if (leaked) ++descriptorsLeaked;
          EXPECT_FALSE(leaked);
          // The table in memory keeps the new record.
          if (!IsOneOf(&game.championTable, scenario.memoryMayHold)) ++memoryLost;
          EXPECT_TRUE(IsOneOf(&game.championTable, scenario.memoryMayHold));
          fileOps = &faultFileOps;
        }
      }
    }
  }
  std::printf("[ figures  ] failure sweep: %d points (%zu errors x %zu modes; ", points,
              std::size(errorCases), std::size(modeCases));
  const char* separator = "";
  for (const auto& [name, count] : pointsPerScenario) {
    std::printf("%s%s %d", separator, name.c_str(), count);
    separator = ", ";
  }
  std::printf(") failing");
  for (const auto& [step, count] : pointsPerStep) std::printf(" %s %d", step.c_str(), count);
  std::printf(
      "; tables lost %d, records lost in memory %d, temporary files left %d, "
      "descriptors leaked %d; leftovers whose removal was failed too %d; written in place "
      "and damaged with the putting back failed too %d\n",
      lost, memoryLost, tempsLeft, descriptorsLeaked, unremovable, damagedInPlace);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(memoryLost, 0);
  EXPECT_EQ(tempsLeft, 0);
  EXPECT_EQ(descriptorsLeaked, 0);
  // Every step of a save was failed at least once.
  std::vector<const char*> steps = {"readLink",  "lockDirectory",   "openRead",
                                    "read",      "listDirectory",   "removeAbandoned",
                                    "statFile",  "createExclusive", "setPermissions",
                                    "write",     "syncFile",        "close",
                                    "exchange",  "renameNoReplace", "syncDirectory",
                                    "openWrite", "truncateFile",    "unlockDirectory"};
#ifdef _WIN32
  steps.push_back("rename");  // no swap of names there
#else
  steps.push_back("removeFile");  // the file swapped out
#endif
  if (IsRoot()) steps.push_back("setOwner");
  for (const char* step : steps) EXPECT_GT(pointsPerStep[step], 0) << step;
}

}  // namespace
}  // namespace qo::test
