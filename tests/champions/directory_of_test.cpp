// The folder of the champions file's final name: where the lock, the
// temporary file and the folder's sync go once links are followed.
#include <gtest/gtest.h>

#include <string>

#include "champions/replace.h"

namespace qo::test {
namespace {

TEST(DirectoryOfTest, TheFolderPartOfAPath) {
  struct Case {
    const char* path;
    const char* folder;
  };
  const Case cases[] = {
      {"Qo.ini", "."},         {"/Qo.ini", "/"},          {"data/Qo.ini", "data"},
      {"/a/b/Qo.ini", "/a/b"}, {"../up/Qo.ini", "../up"}, {"a/", "a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(champions_io::DirectoryOf(c.path), c.folder) << c.path;
  }
}

}  // namespace
}  // namespace qo::test
