// The reader of the champions file takes 1 MiB at most: a file longer than
// that is read as cut, so a save never puts back a part of it as if it were
// the whole file.
#include <string>

#include "champions/file_ops.h"
#include "champions/number_format.h"
#include "champions_test_support.h"

namespace qo::test {
namespace {

using FileReaderTest = ChampionsDirTest;

TEST_F(FileReaderTest, AFileIsReadWholeUpToTheLimitAndCutPastIt) {
  constexpr std::size_t limit = champions_io::FileReader::MaxFileBytes;
  struct Case {
    std::size_t size;
    bool whole;
  };
  // (A file of exactly the limit reads as cut too: the reader stops there
  // without asking whether more follows.)
  for (const Case c : {Case{0, true}, Case{limit - 1, true}, Case{limit, false},
                       Case{limit + 1, false}, Case{limit + 4096, false}}) {
    SCOPED_TRACE(c.size);
    std::string bytes(c.size, 'x');
    for (std::size_t i = 0; i < bytes.size(); i += 7) bytes[i] = static_cast<char>('a' + i % 26);
    WriteBytes("file", bytes);
    FileHandle file = NoFileHandle;
    ASSERT_EQ(systemFileOps.openRead("file", &file), 0);
    std::string read;
    {
      champions_io::FileReader reader(file, &read);
      EXPECT_EQ(reader.ReadRest(), c.whole);
      EXPECT_FALSE(reader.failed());
    }
    EXPECT_EQ(systemFileOps.close(file), 0);
    EXPECT_EQ(read, bytes.substr(0, limit));
  }
}

}  // namespace
}  // namespace qo::test
