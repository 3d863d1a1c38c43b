// The fuzz target's corpus replayed in every test run: each saved input goes
// through the same three-way check as under the fuzzer (the reader, an
// independent reading, the save of what loaded).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/champions_check.h"

namespace qo::test {
namespace {

const std::filesystem::path corpus = std::filesystem::path(QO_TEST_DATA_DIR) / "../../fuzz/corpus";

std::string Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Check(const std::string& bytes) {
  return check::CheckChampionsInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                    bytes.size());
}

TEST(FuzzReplayTest, EverySavedInputPassesTheCheck) {
  int inputs = 0;
  for (const auto& dir : {corpus, std::filesystem::path(QO_TEST_DATA_DIR) / "champions"}) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      EXPECT_EQ(Check(Bytes(entry.path())), "") << entry.path();
      ++inputs;
    }
  }
  std::printf("[ figures  ] fuzz corpus replayed: %d inputs\n", inputs);
  EXPECT_GE(inputs, 10);
}

// The seeds cover both outcomes, so the check compares real readings.
TEST(FuzzReplayTest, SeedsLoadOrFailAsTheirNamesSay) {
  struct Case {
    const char* name;
    bool loads;
  };
  for (const Case& c :
       {Case{"default", true}, Case{"sample", true}, Case{"newlines", true},
        Case{"tabs-and-spaces", true}, Case{"long-421", true}, Case{"leading-zeros-and-plus", true},
        Case{"short-419", false}, Case{"digit-47", false}, Case{"out-of-range", false},
        Case{"garbage-in-middle", false}, Case{"empty", false}}) {
    const std::string bytes = Bytes(corpus / c.name);
    EXPECT_EQ(check::ReadReference(bytes).valid, c.loads) << c.name;
    EXPECT_EQ(Check(bytes), "") << c.name;
  }
}

// The reference's numbers are the unscrambled fields, not the stored ones.
TEST(FuzzReplayTest, ReaderAndReferenceAgreeAfterTheOffsets) {
  const std::string bytes = Bytes(corpus / "sample");
  const check::Reference ref = check::ReadReference(bytes);
  ASSERT_TRUE(ref.valid);
  ChampionTable table{};
  check::memory = check::MemoryFiles{};
  check::memory.files["Qo.ini"] = bytes;
  const FileOps* previous = fileOps;
  fileOps = &check::memoryFileOps;
  ASSERT_TRUE(ReadChampionsFile("Qo.ini", fileKeyTable, &table));
  fileOps = previous;
  EXPECT_EQ(table[0][0].fields[0], ref.fields[0]);
  EXPECT_EQ(table[2][9].fields[13], ref.fields[419]);
  EXPECT_NE(table[0][1].fields[0], ref.stored[14]);  // the offsets were taken off
}

}  // namespace
}  // namespace qo::test
