// The champions table's default, EntryTime, and the file "Qo.ini": reading,
// the exact bytes written, the scrambling, round trips.
#include "champions/champions_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "champions/file_ops.h"
#include "champions_test_support.h"
#include "game/state.h"

namespace qo::test {
namespace {

using ChampionsFileTest = ChampionsDirTest;

// A 420-number file of `table` with the token at `position` (0 to 419)
// spelled `token` instead.
std::string FileWithToken(const ChampionTable& table, int position, const std::string& token) {
  std::string text;
  const std::vector<std::int64_t> numbers = StoredNumbers(table);
  for (int i = 0; i < ChampionsFileNumberCount; ++i) {
    text += (i == position ? token : std::to_string(numbers[i])) + " ";
  }
  return text;
}

// Loads "Qo.ini" over a table in memory that is neither the file's nor the
// default, so that a load always shows.
ChampionTable Load() {
  game.championTable = TableWithRecord("Stale", 321);
  LoadChampions();
  return game.championTable;
}

// An empty place: eleven zero name codes and the time digits "999".
static_assert(DefaultChampionEntry().fields ==
              std::array<std::int32_t, 14>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 57, 57, 57});

TEST_F(ChampionsFileTest, DefaultEntryIsNoNameAndTime999) {
  const ChampionEntry entry = DefaultChampionEntry();
  EXPECT_EQ(EntryTime(entry), 999);
  for (const auto& level : DefaultChampionTable()) {
    for (const ChampionEntry& e : level) EXPECT_EQ(e, entry);
  }
}

TEST_F(ChampionsFileTest, EntryTimeReadsTheThreeDigitCodes) {
  struct Case {
    int d0, d1, d2, time;
  };
  for (const Case& c : {Case{48, 48, 48, 0}, Case{48, 48, 55, 7}, Case{49, 50, 51, 123},
                        Case{57, 57, 56, 998}, Case{57, 57, 57, 999}}) {
    ChampionEntry entry;
    entry.timeDigit(0) = c.d0;
    entry.timeDigit(1) = c.d1;
    entry.timeDigit(2) = c.d2;
    EXPECT_EQ(EntryTime(entry), c.time) << c.d0 << " " << c.d1 << " " << c.d2;
  }
}

TEST_F(ChampionsFileTest, MissingFileGivesTheDefaultTable) {
  EXPECT_EQ(Load(), DefaultChampionTable());
  EXPECT_EQ(ListDirectory(), std::vector<std::string>{});  // nothing created
}

TEST_F(ChampionsFileTest, UnreadableFileGivesTheDefaultTable) {
  std::filesystem::create_directory(ChampionsFileName);  // opens, but reads fail
  EXPECT_EQ(Load(), DefaultChampionTable());
}

// A file without end (a link to one of the system's endless files, say):
// white space for ever, which "%d" would skip for ever. The reading stops
// at a size far beyond any table's and the file counts as damaged.
std::uint64_t endlessBytesRead = 0;
int EndlessOpen(const char*, FileHandle* file) {
  *file = 3;
  return 0;
}
int EndlessRead(FileHandle, char* buffer, std::size_t capacity, std::size_t* count) {
  std::fill(buffer, buffer + capacity, ' ');
  endlessBytesRead += capacity;
  *count = capacity;
  return 0;
}
int EndlessClose(FileHandle) { return 0; }
int NoLink(const char*, LinkInfo*) { return EINVAL; }

TEST_F(ChampionsFileTest, AnEndlessFileIsReadOnlyToABoundAndIsDamaged) {
  FileOps endless = systemFileOps;
  endless.openRead = &EndlessOpen;
  endless.read = &EndlessRead;
  endless.close = &EndlessClose;
  endless.readLink = &NoLink;
  const ScopedFileOps scoped(endless);
  game.championTable = SampleTable();
  LoadChampions();
  EXPECT_EQ(game.championTable, DefaultChampionTable());
  EXPECT_GT(endlessBytesRead, 100'000u);  // far beyond a table's 5 KB
  EXPECT_LE(endlessBytesRead, std::uint64_t{1} << 20);
}

TEST_F(ChampionsFileTest, LoadsUnscrambledValuesInTheFilesOrder) {
  const ChampionTable table = SampleTable();  // times not in order, any name codes
  WriteBytes(ChampionsFileName, JoinNumbers(StoredNumbers(table)));
  EXPECT_EQ(Load(), table);
}

TEST_F(ChampionsFileTest, LoadsAFixtureFile) {
  // tests/data/champions/sample.ini: SampleTable() written with fileKeyTable.
  std::filesystem::copy_file(QO_TEST_DATA_DIR "/champions/sample.ini", ChampionsFileName);
  EXPECT_EQ(Load(), SampleTable());
}

TEST_F(ChampionsFileTest, NumberCountDecides) {
  const std::vector<std::int64_t> numbers = StoredNumbers(SampleTable());
  const std::string all = JoinNumbers(numbers);
  const std::string first419 = JoinNumbers({numbers.begin(), numbers.end() - 1});
  struct Case {
    const char* what;
    std::string text;
    bool loads;
  };
  const Case cases[] = {
      {"empty", "", false},
      {"white space only", " \n\t ", false},
      {"419 numbers", first419, false},
      {"419 numbers, no space after", first419.substr(0, first419.size() - 1), false},
      {"420 numbers", all, true},
      {"420 numbers, no space after the last", all.substr(0, all.size() - 1), true},
      {"421 numbers", all + "12345 ", true},
      {"425 numbers", all + "1 2 3 4 5 ", true},
      {"420 numbers, then text", all + "not numbers at all", true},
      {"420 numbers, then a huge number", all + "99999999999999999999999 ", true},
  };
  for (const Case& c : cases) {
    WriteBytes(ChampionsFileName, c.text);
    EXPECT_EQ(Load(), c.loads ? SampleTable() : DefaultChampionTable()) << c.what;
  }
}

TEST_F(ChampionsFileTest, TimeDigitOutsideTheDigitCodesDiscardsAllLevels) {
  struct Position {
    int level, rank, digit;
  };
  const Position positions[] = {{0, 0, 0}, {0, 9, 2}, {1, 4, 1}, {2, 0, 2}, {2, 9, 0}};
  for (const Position& p : positions) {
    for (int code : {47, 58, 0, -1, 255}) {
      ChampionTable table = SampleTable();
      table[p.level][p.rank].timeDigit(p.digit) = code;
      WriteBytes(ChampionsFileName, JoinNumbers(StoredNumbers(table)));
      EXPECT_EQ(Load(), DefaultChampionTable())
          << "level " << p.level << " rank " << p.rank << " digit " << p.digit << " = " << code;
    }
  }
}

TEST_F(ChampionsFileTest, TimeDigitsFrom48To57Load) {
  ChampionTable table = SampleTable();
  table[0][0] = MakeEntry("lo", 0);    // 48 48 48
  table[2][9] = MakeEntry("hi", 999);  // 57 57 57
  WriteBytes(ChampionsFileName, JoinNumbers(StoredNumbers(table)));
  EXPECT_EQ(Load(), table);
}

TEST_F(ChampionsFileTest, WhiteSpaceOfEveryKindSeparatesNumbers) {
  const std::vector<std::int64_t> numbers = StoredNumbers(SampleTable());
  for (const std::string separator :
       {" ", "  ", "\n", "\r\n", "\t", "\v", "\f", "\r", " \t\n\v\f\r ", "\n\n\n"}) {
    WriteBytes(ChampionsFileName, separator + JoinNumbers(numbers, separator));
    EXPECT_EQ(Load(), SampleTable()) << "separator of " << separator.size() << " bytes, first "
                                     << static_cast<int>(separator[0]);
  }
}

TEST_F(ChampionsFileTest, NumbersOutsideTheSigned32BitRangeDiscardTheFile) {
  // Positions in name fields (any value taken) and in a time digit.
  for (int position : {0, 10, 211, 419}) {
    for (const char* token :
         {"2147483648", "-2147483649", "4294967296", "4294967361", "9223372036854775807",
          "9223372036854775808", "-9223372036854775809", "99999999999999999999999",
          "-99999999999999999999999", "100000000000000000000000000000000000000000000000000"}) {
      WriteBytes(ChampionsFileName, FileWithToken(SampleTable(), position, token));
      EXPECT_EQ(Load(), DefaultChampionTable()) << "position " << position << ": " << token;
    }
  }
}

TEST_F(ChampionsFileTest, EverySpellingThatPercentDReadsIsTaken) {
  // With offsets 0 a stored number is its value; position 0 is a name code,
  // where any value is taken.
  const FileKeyTable zeroKeys{};
  struct Case {
    const char* token;
    std::int32_t value;
  };
  const Case cases[] = {
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"+2147483647", INT32_MAX},
      {"-0", 0},
      {"+0", 0},
      {"0000000000000000000000000000042", 42},
      {"-00000000000000000000000000002147483648", INT32_MIN},
  };
  const std::vector<std::int64_t> numbers = StoredNumbers(SampleTable(), zeroKeys);
  for (const Case& c : cases) {
    std::string text = c.token;
    for (std::size_t i = 1; i < numbers.size(); ++i) text += " " + std::to_string(numbers[i]);
    WriteBytes(ChampionsFileName, text);
    ChampionTable expected = SampleTable();
    expected[0][0].fields[0] = c.value;
    ChampionTable read;
    ASSERT_TRUE(ReadChampionsFile(ChampionsFileName, zeroKeys, &read)) << c.token;
    EXPECT_EQ(read, expected) << c.token;
  }
}

TEST_F(ChampionsFileTest, MalformedTextDiscardsTheFile) {
  struct Case {
    int position;
    const char* token;
  };
  const Case cases[] = {
      {0, "x"},
      {5, "-"},
      {5, "+"},
      {5, "--5"},
      {5, "+-5"},
      {5, "- 5"},
      {5, "12a"},
      {5, "1.5"},
      {5, "0x10"},
      {5, "1,2"},
      {5, "1e3"},
      {200, "\x01"},
      {5, "\xef\xbb\xbf"},
  };
  for (const Case& c : cases) {
    // "12a" and the like read a number, then fail on the next one; at the
    // last position the text after the 420th number is never read.
    WriteBytes(ChampionsFileName, FileWithToken(SampleTable(), c.position, c.token));
    EXPECT_EQ(Load(), DefaultChampionTable()) << c.position << ": " << c.token;
  }
}

// An editor's UTF-8 byte order mark at the very start is skipped; any part
// of one, or one anywhere else, is no number.
TEST_F(ChampionsFileTest, AByteOrderMarkAtTheStartIsSkipped) {
  const std::string numbers = JoinNumbers(StoredNumbers(SampleTable()));
  const struct {
    std::string bytes;
    bool loads;
  } cases[] = {
      {"\xef\xbb\xbf" + numbers, true},
      {"\xef\xbb\xbf \r\n" + numbers, true},
      {"\xef\xbb" + numbers, false},
      {"\xef" + numbers, false},
      {"\xef\xbb\xbf\xef\xbb\xbf" + numbers, false},
      {" \xef\xbb\xbf" + numbers, false},
      {"\xbb\xbf" + numbers, false},
  };
  for (const auto& c : cases) {
    WriteBytes(ChampionsFileName, c.bytes);
    EXPECT_EQ(Load(), c.loads ? SampleTable() : DefaultChampionTable())
        << testing::PrintToString(c.bytes.substr(0, 8));
  }
}

// A Qo.ini that holds no table is renamed aside before the first save
// replaces it: Qo.ini.damaged, else the first of Qo.ini.damaged.1 to .9
// that is free. With all ten taken it stays where it is and the save fails
// ("not a table"). The view's note is due after the save that set one aside
// only.
TEST_F(ChampionsFileTest, ADamagedTableIsKeptAsideBeforeTheFirstSaveReplacesIt) {
  const auto keptName = [](int n) {
    return n == 0 ? std::string("Qo.ini.damaged") : "Qo.ini.damaged." + std::to_string(n);
  };
  const std::string typo = FileWithToken(SampleTable(), 77, "4x2");
  for (int taken = 0; taken <= 10; ++taken) {
    SCOPED_TRACE(testing::Message() << taken << " kept already");
    for (const std::string& name : ListDirectory()) std::filesystem::remove(name);
    for (int n = 0; n < taken; ++n) WriteBytes(keptName(n), "kept " + std::to_string(n));
    WriteBytes(ChampionsFileName, typo);
    EXPECT_EQ(Load(), DefaultChampionTable());
    game.championTable = SampleTable();
    SaveChampions();
    for (int n = 0; n < taken; ++n) EXPECT_EQ(ReadBytes(keptName(n)), "kept " + std::to_string(n));
    if (taken < 10) {
      EXPECT_EQ(game.saveFailure, SaveFailure::NoFailure);
      EXPECT_TRUE(game.damagedTableKeptAside);
      EXPECT_EQ(ReadBytes(keptName(taken)), typo);
      EXPECT_EQ(ReadBytes(ChampionsFileName), ExpectedFileBytes(SampleTable()));
      EXPECT_EQ(ListDirectory().size(), static_cast<std::size_t>(taken) + 2);
      // The next save finds a table: nothing more is set aside or told.
      SaveChampions();
      EXPECT_EQ(game.saveFailure, SaveFailure::NoFailure);
      EXPECT_FALSE(game.damagedTableKeptAside);
      EXPECT_EQ(ListDirectory().size(), static_cast<std::size_t>(taken) + 2);
    } else {
      EXPECT_EQ(game.saveFailure, SaveFailure::NotATable);
      EXPECT_FALSE(game.damagedTableKeptAside);
      EXPECT_EQ(ReadBytes(ChampionsFileName), typo);
      EXPECT_EQ(ListDirectory().size(), 11u);
    }
  }
}

// Only a file named Qo.ini itself, in any folder, is set aside: another
// file whose name merely ends so may be anything of the player's.
TEST_F(ChampionsFileTest, OnlyAFileNamedQoIniIsSetAside) {
  const std::string typo = FileWithToken(SampleTable(), 77, "4x2");
  std::filesystem::create_directory("d");
  struct Case {
    const char* path;
    bool setAside;
  };
  const Case cases[] = {
      {"Qo.ini", true},    {"d/Qo.ini", true},      {"d\\Qo.ini", true},  {"d/MyQo.ini", false},
      {"MyQo.ini", false}, {"d/Qo.ini.old", false}, {"d/xQo.ini", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    WriteBytes(c.path, typo);
    game.championTable = SampleTable();
    EXPECT_EQ(SaveChampionsFile(c.path, fileKeyTable), c.setAside);
    EXPECT_EQ(game.damagedTableKeptAside, c.setAside);
    EXPECT_EQ(game.saveFailure, c.setAside ? SaveFailure::NoFailure : SaveFailure::NotATable);
    EXPECT_EQ(ReadBytes(c.path), c.setAside ? ExpectedFileBytes(SampleTable()) : typo);
    EXPECT_EQ(ReadBytes(std::string(c.path) + ".damaged"), c.setAside ? typo : "");
  }
}

TEST_F(ChampionsFileTest, TextRightAfterThe420thNumberIsNeverRead) {
  // The last number is followed by "?garbage": it reads as its digits, and
  // the rest is never looked at.
  const ChampionTable table = SampleTable();
  const std::vector<std::int64_t> numbers = StoredNumbers(table);
  WriteBytes(ChampionsFileName, JoinNumbers({numbers.begin(), numbers.end() - 1}) +
                                    std::to_string(numbers.back()) + "?garbage");
  EXPECT_EQ(Load(), table);
}

TEST_F(ChampionsFileTest, SameValueIsStoredDifferentlyAtEachRankAndField) {
  ChampionTable table = DefaultChampionTable();
  for (int rank = 0; rank < RanksPerLevel; ++rank) table[0][rank].name(0) = 'Q';
  game.championTable = table;
  SaveChampions();
  std::istringstream in(ReadBytes(ChampionsFileName));
  std::vector<std::int64_t> numbers;
  for (std::int64_t n; in >> n;) numbers.push_back(n);
  ASSERT_EQ(numbers.size(), 420u);
  // Rank 1 field 0 is K[1] - K[0] higher than rank 0 field 0, modulo 2^32.
  const auto difference =
      static_cast<std::uint32_t>(numbers[14]) - static_cast<std::uint32_t>(numbers[0]);
  EXPECT_EQ(difference, static_cast<std::uint32_t>(fileKeyTable[1]) -
                            static_cast<std::uint32_t>(fileKeyTable[0]));
  EXPECT_EQ(numbers[0], Scrambled('Q', 0, 0, fileKeyTable));
  EXPECT_EQ(numbers[14], Scrambled('Q', 1, 0, fileKeyTable));
  // The levels are scrambled alike; the time digit 57 differs per field.
  EXPECT_EQ(numbers[140 + 14], Scrambled(0, 1, 0, fileKeyTable));
  EXPECT_EQ(numbers[11], Scrambled(57, 0, 11, fileKeyTable));
  EXPECT_EQ(numbers[12], Scrambled(57, 0, 12, fileKeyTable));
  EXPECT_NE(numbers[11], numbers[12]);
}

TEST_F(ChampionsFileTest, OffsetSumsLeaveThe32BitRange) {
  // The chosen offsets make K[r] + K[f] wrap, upward and downward.
  bool above = false;
  bool below = false;
  for (int r = 0; r < RanksPerLevel; ++r) {
    for (int f = 0; f < EntryFieldCount; ++f) {
      const std::int64_t sum = std::int64_t{fileKeyTable[r]} + fileKeyTable[f];
      above = above || sum > INT32_MAX;
      below = below || sum < INT32_MIN;
    }
  }
  EXPECT_TRUE(above);
  EXPECT_TRUE(below);
}

TEST_F(ChampionsFileTest, WritesTheExactBytes) {
  for (const ChampionTable& table : {DefaultChampionTable(), SampleTable()}) {
    game.championTable = table;
    SaveChampions();
    const std::string bytes = ReadBytes(ChampionsFileName);
    EXPECT_EQ(bytes, ExpectedFileBytes(table));
    EXPECT_EQ(bytes.back(), ' ');
    EXPECT_EQ(bytes.find_first_not_of("-0123456789 "), std::string::npos);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), ' '), 420);
    EXPECT_EQ(ListDirectory(), std::vector<std::string>{"Qo.ini"});
  }
}

TEST_F(ChampionsFileTest, RoundTripForAnyOffsets) {
  const FileKeyTable choices[] = {
      fileKeyTable,
      {},
      {-1, 1, -2147483647 - 1, 2147483647, 7, -7, 1 << 30, -(1 << 30), 123456789, -987654321, 42,
       -42, 2147483600, -2147483600},
  };
  for (const FileKeyTable& keys : choices) {
    // A file written with other offsets is no table with these, and only
    // Qo.ini itself is set aside to be replaced.
    std::filesystem::remove("other.ini");
    for (const ChampionTable& table : {SampleTable(), DefaultChampionTable()}) {
      ASSERT_TRUE(WriteChampionsFile("other.ini", table, keys));
      EXPECT_EQ(ReadBytes("other.ini"), ExpectedFileBytes(table, keys));
      ChampionTable read;
      ASSERT_TRUE(ReadChampionsFile("other.ini", keys, &read));
      EXPECT_EQ(read, table) << "keys starting " << keys[0];
    }
  }
  // Through the program's own pair too.
  game.championTable = SampleTable();
  SaveChampions();
  EXPECT_EQ(Load(), SampleTable());
}

TEST_F(ChampionsFileTest, ReadingLeavesNoDescriptorOpen) {
  const int before = CountOpenDescriptors();
  for (const std::string& text :
       {JoinNumbers(StoredNumbers(SampleTable())), std::string("1 2 x")}) {
    WriteBytes(ChampionsFileName, text);
    Load();
    EXPECT_EQ(CountOpenDescriptors(), before);
  }
}

}  // namespace
}  // namespace qo::test
