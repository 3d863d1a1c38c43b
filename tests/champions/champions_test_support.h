// What the champions tests share: a fresh working directory per test, file
// helpers, and the expected file content computed independently of the
// program (64-bit sums brought back into the 32-bit range).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "champions/champions_file.h"
#include "champions/file_ops.h"
#include "game/state.h"
#include "tests/support/open_handles.h"
#include "tests/support/scratch_directory.h"

namespace qo::test {

// Each test runs in a directory of its own, made fresh, and the game's
// state is fresh. ctest runs tests in parallel processes: nothing is shared.
class ChampionsDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameState();
    previousDirectory_ = std::filesystem::current_path();
    directory_ = MakeScratchDirectory("qo-champions-");
    std::filesystem::current_path(directory_);
  }
  void TearDown() override {
    fileOps = &systemFileOps;
    std::filesystem::current_path(previousDirectory_);
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
    ResetGameState();
  }

  const std::filesystem::path& directory() const { return directory_; }

 private:
  std::filesystem::path previousDirectory_;
  std::filesystem::path directory_;
};

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The names in `path`, sorted; "." and ".." left out.
inline std::vector<std::string> ListDirectory(const std::filesystem::path& path = ".") {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// value + K[rank] + K[field] in 64 bits, brought back to the signed 32-bit
// range modulo 2^32.
inline std::int32_t Scrambled(std::int64_t value, int rank, int field, const FileKeyTable& keys) {
  constexpr std::int64_t modulus = std::int64_t{1} << 32;
  std::int64_t sum =
      value + keys[static_cast<std::size_t>(rank)] + keys[static_cast<std::size_t>(field)];
  sum %= modulus;
  if (sum < 0) sum += modulus;
  if (sum >= modulus / 2) sum -= modulus;
  return static_cast<std::int32_t>(sum);
}

// The 420 stored numbers of `table`, in the file's order.
inline std::vector<std::int64_t> StoredNumbers(const ChampionTable& table,
                                               const FileKeyTable& keys = fileKeyTable) {
  std::vector<std::int64_t> numbers;
  for (const auto& level : table) {
    for (int rank = 0; rank < RanksPerLevel; ++rank) {
      for (int field = 0; field < EntryFieldCount; ++field) {
        numbers.push_back(
            Scrambled(level[static_cast<std::size_t>(rank)].fields[field], rank, field, keys));
      }
    }
  }
  return numbers;
}

// The numbers as text, `separator` after each one.
inline std::string JoinNumbers(const std::vector<std::int64_t>& numbers,
                               const std::string& separator = " ") {
  std::string text;
  for (std::int64_t n : numbers) text += std::to_string(n) + separator;
  return text;
}

// The exact bytes the file of `table` holds: "%d " for each stored number.
inline std::string ExpectedFileBytes(const ChampionTable& table,
                                     const FileKeyTable& keys = fileKeyTable) {
  std::string text;
  for (std::int64_t n : StoredNumbers(table, keys)) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d ", static_cast<int>(n));
    text += buffer;
  }
  return text;
}

inline ChampionEntry MakeEntry(const std::string& name, int seconds) {
  ChampionEntry entry;
  for (std::size_t i = 0; i < name.size() && i < NameLength; ++i) {
    entry.fields[i] = static_cast<unsigned char>(name[i]);
  }
  entry.fields[11] = 48 + seconds / 100;
  entry.fields[12] = 48 + seconds / 10 % 10;
  entry.fields[13] = 48 + seconds % 10;
  return entry;
}

// A table unlike the default: every level full, times not in order, name
// codes of every size, the 32-bit extremes among them.
inline ChampionTable SampleTable() {
  ChampionTable table;
  std::uint32_t state = 17;
  for (int level = 0; level < LevelCount; ++level) {
    for (int rank = 0; rank < RanksPerLevel; ++rank) {
      ChampionEntry& entry = table[level][rank];
      entry = MakeEntry("", (rank * 373 + level * 211 + 17) % 1000);
      for (int i = 0; i < NameLength; ++i) {
        state = state * 1664525u + 1013904223u;
        entry.fields[i] = static_cast<std::int32_t>(state);
      }
    }
  }
  table[0][0].fields[0] = INT32_MAX;
  table[0][0].fields[1] = INT32_MIN;
  table[1][4].fields[10] = INT32_MIN;
  table[2][9].fields[0] = INT32_MAX;
  table[2][9].fields[1] = 0;
  return table;
}

// A table with one marked entry, to tell old and new files apart.
inline ChampionTable TableWithRecord(const std::string& name, int seconds) {
  ChampionTable table = DefaultChampionTable();
  table[1][0] = MakeEntry(name, seconds);
  return table;
}

}  // namespace qo::test
