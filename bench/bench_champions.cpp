// The champions file's save on the real file system of the scratch
// directory: replacing the file (lock, re-read, temporary file, fsync,
// rename), writing it in place (a second hard link), and merging a record
// into a table another game wrote; loading as the yardstick.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "champions/champions_file.h"
#include "game/state.h"

namespace {

void EnterScratch() {
  static bool inScratch = false;
  if (inScratch) return;
  std::string pattern = (std::filesystem::temp_directory_path() / "qo-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr) std::filesystem::current_path(pattern);
  inScratch = true;
}

// A fresh folder holding the default table's file, loaded.
void Prepare(bool hardLinked) {
  EnterScratch();
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::filesystem::remove_all(entry.path());
  }
  qo::ResetGameState();
  qo::WriteChampionsFile(qo::ChampionsFileName, qo::DefaultChampionTable(), qo::fileKeyTable);
  if (hardLinked) std::filesystem::create_hard_link(qo::ChampionsFileName, "backup.ini");
  qo::LoadChampions();
}

void BM_LoadChampions(benchmark::State& state) {
  Prepare(false);
  for (auto _ : state) qo::LoadChampions();
}
BENCHMARK(BM_LoadChampions);

void BM_SaveChampions(benchmark::State& state) {
  Prepare(state.range(0) != 0);
  for (auto _ : state) qo::SaveChampions();
}
BENCHMARK(BM_SaveChampions)->ArgName("inPlace")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Each save finds a table that another game changed since: the record is
// placed into it before writing.
void BM_SaveChampionsMerging(benchmark::State& state) {
  Prepare(false);
  qo::ChampionTable other = qo::DefaultChampionTable();
  qo::ChampionEntry record = qo::DefaultChampionEntry();
  record.timeDigit(0) = '1';
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    other[qo::LevelLittle][0].name(0) = 'A' + round++ % 26;
    qo::WriteChampionsFile(qo::ChampionsFileName, other, qo::fileKeyTable);
    qo::game.unsavedRecords = {qo::ChampionRecord{qo::LevelMedium, record}};
    state.ResumeTiming();
    qo::SaveChampions();
  }
}
BENCHMARK(BM_SaveChampionsMerging)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
