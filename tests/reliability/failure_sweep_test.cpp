// The failure-point sweep: a save whose N-th file operation fails, for
// N = 1, 2, ... until the save gets through untouched, with each error and
// each way of failing. After every point the file on disk is the old table
// or the complete new one, no temporary file stays behind, no handle stays
// open and the table in memory keeps the new record.
#include <cerrno>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../champions/champions_test_support.h"
#include "champions/champions_file.h"
#include "fault_injector.h"
#include "game/state.h"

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

TEST_F(FailureSweepTest, EveryFailurePointKeepsOneWholeTable) {
  const ChampionTable oldTable = TableWithRecord("Old", 50);
  const ChampionTable newTable = TableWithRecord("New", 40);
  const std::string oldBytes = ExpectedFileBytes(oldTable);
  const std::string newBytes = ExpectedFileBytes(newTable);
  const int descriptorsBefore = CountOpenDescriptors();

  int points = 0, lost = 0, tempsLeft = 0, descriptorsLeaked = 0, memoryLost = 0;
  int unremovable = 0;  // temporary files whose removal was itself failed
  std::map<std::string, int> pointsPerStep;
  for (bool withOldFile : {true, false}) {
    for (const ErrorCase& e : errorCases) {
      for (const ModeCase& m : modeCases) {
        for (int n = 1;; ++n) {
          SCOPED_TRACE(testing::Message() << (withOldFile ? "replacing" : "first save") << ", "
                                          << e.name << ", " << m.name << ", operation " << n);
          std::filesystem::remove(ChampionsFileName);
          if (withOldFile) WriteBytes(ChampionsFileName, oldBytes);
          faults.plan = FaultPlan{
              .failAt = n, .mode = m.mode, .error = e.error, .partialFirst = e.partialFirst};
          faults.Clear();
          game.championTable = newTable;
          SaveChampions();
          const FaultInjector run = faults;
          faults.plan = FaultPlan{};

          if (run.failures == 0) {
            // Past the last operation: the save went through.
            EXPECT_EQ(ReadBytes(ChampionsFileName), newBytes);
            EXPECT_EQ(ListDirectory(), std::vector<std::string>{"Qo.ini"});
            EXPECT_GT(n, 1);
            break;
          }
          ++points;
          ++pointsPerStep[run.firstFailed];

          // The file: the old table, or the new one once the rename is done.
          const bool exists = std::filesystem::exists(ChampionsFileName);
          const std::string bytes = exists ? ReadBytes(ChampionsFileName) : std::string();
          const bool whole =
              exists ? (bytes == newBytes || (withOldFile && bytes == oldBytes)) : !withOldFile;
          if (!whole) ++lost;
          EXPECT_TRUE(whole) << "file holds " << bytes.size() << " bytes";
          if (exists) {
            ChampionTable loaded{};
            fileOps = &systemFileOps;
            EXPECT_TRUE(ReadChampionsFile(ChampionsFileName, fileKeyTable, &loaded));
            fileOps = &faultFileOps;
            EXPECT_TRUE(loaded == newTable || (withOldFile && loaded == oldTable));
          }

          // Temporary files: none, unless their very removal was failed.
          bool removalFailed = false;
          for (std::size_t i = 0; i < run.log.size(); ++i) {
            const bool failed =
                static_cast<int>(i) + 1 == run.plan.failAt ||
                (static_cast<int>(i) + 1 > run.plan.failAt && m.mode == FaultMode::Everything);
            if (run.log[i] == "removeFile" && failed) removalFailed = true;
          }
          for (const std::string& name : ListDirectory()) {
            if (name == "Qo.ini") continue;
            if (removalFailed) {
              ++unremovable;
            } else {
              ++tempsLeft;
              ADD_FAILURE() << "left behind: " << name;
            }
            std::filesystem::remove(name);
          }

          const bool leaked = !run.open.empty() || run.closedTwice != 0 ||
                              CountOpenDescriptors() != descriptorsBefore;
          if (leaked) ++descriptorsLeaked;
          EXPECT_FALSE(leaked);
          if (game.championTable != newTable) ++memoryLost;
          EXPECT_EQ(game.championTable, newTable);
        }
      }
    }
  }
  std::printf("[ figures  ] failure sweep: %d points (2 starting files x %zu errors x %zu modes",
              points, std::size(errorCases), std::size(modeCases));
  for (const auto& [step, count] : pointsPerStep) std::printf(", %s %d", step.c_str(), count);
  std::printf(
      "); tables lost %d, records lost in memory %d, temporary files left %d, "
      "descriptors leaked %d; temporary files whose removal was failed too %d\n",
      lost, memoryLost, tempsLeft, descriptorsLeaked, unremovable);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(tempsLeft, 0);
  EXPECT_EQ(descriptorsLeaked, 0);
  // Every step of a save was failed at least once.
  for (const char* step : {"readLink", "statPath", "createExclusive", "setPermissions", "write",
                           "syncFile", "close", "rename", "syncDirectory"}) {
    EXPECT_GT(pointsPerStep[step], 0) << step;
  }
}

}  // namespace
}  // namespace qo::test
