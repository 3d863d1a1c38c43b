// The champions file's POSIX operations: the error codes the callers test
// for, and the system's fsync reached for the file and its folder. fsync is
// defined here for this test program: it notes which file each call named
// and then makes the system call itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "champions/champions_file.h"
#include "champions/file_ops.h"
#include "champions_test_support.h"

namespace qo::test {
namespace {

// The files fsync was called on, in call order.
struct Synced {
  dev_t device;
  ino_t inode;
  bool directory;
};
std::vector<Synced> synced;

}  // namespace
}  // namespace qo::test

extern "C" int fsync(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    qo::test::synced.push_back({st.st_dev, st.st_ino, S_ISDIR(st.st_mode)});
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace qo::test {
namespace {

using PosixFileOpsTest = ChampionsDirTest;

// The identity of the file or folder `path` names.
struct stat Identity(const char* path) {
  struct stat st {};
  EXPECT_EQ(::stat(path, &st), 0) << path;
  return st;
}

// A handle that was open and is closed: no descriptor any more.
FileHandle ClosedHandle() {
  FileHandle file = NoFileHandle;
  if (systemFileOps.openRead("file", &file) != 0) return NoFileHandle;
  systemFileOps.close(file);
  return file;
}

TEST_F(PosixFileOpsTest, OperationsReportTheErrorsTheCallersTest) {
  WriteBytes("file", "0123456789");
  std::filesystem::create_directory("folder");
  // What another user may plant under the name: none of it is opened, and
  // nothing waits on the FIFO (no writer or reader ever comes).
  std::filesystem::create_symlink("file", "link");
  std::filesystem::create_symlink("missing", "dangling");
  ASSERT_EQ(::mkfifo("fifo", 0666), 0);
  FileHandle handle = NoFileHandle;
  FileHandle held = NoFileHandle;
  ASSERT_EQ(systemFileOps.createExclusive("being-written", &held), 0);
  FileHandle lock = NoFileHandle;
  ASSERT_EQ(systemFileOps.lockDirectory("folder", &lock), 0);
  const FileHandle closed = ClosedHandle();
  ASSERT_NE(closed, NoFileHandle);
  LinkInfo link;
  std::vector<std::string> names;
  FileInfo info;
  char buffer[4];
  std::size_t count = 0;

  struct Case {
    const char* what;
    int result;
    int expected;
  };
  const Case cases[] = {
      {"openRead of a missing file", systemFileOps.openRead("missing", &handle), ENOENT},
      {"openRead in a missing folder", systemFileOps.openRead("no/file", &handle), ENOENT},
      {"openRead through a plain file", systemFileOps.openRead("file/x", &handle), ENOTDIR},
      {"openRead of a folder", systemFileOps.openRead("folder", &handle), EISDIR},
      {"openRead of a link", systemFileOps.openRead("link", &handle), ELOOP},
      {"openRead of a dangling link", systemFileOps.openRead("dangling", &handle), ELOOP},
      {"openRead of a FIFO", systemFileOps.openRead("fifo", &handle), ENXIO},
      {"openRead of a device", systemFileOps.openRead("/dev/null", &handle), ENXIO},
      {"openWrite of a missing file", systemFileOps.openWrite("missing", &handle), ENOENT},
      {"openWrite of a folder", systemFileOps.openWrite("folder", &handle), EISDIR},
      {"openWrite of a link", systemFileOps.openWrite("link", &handle), ELOOP},
      {"openWrite of a FIFO", systemFileOps.openWrite("fifo", &handle), ENXIO},
      {"openWrite of a device", systemFileOps.openWrite("/dev/null", &handle), ENXIO},
      {"createExclusive over a dangling link", systemFileOps.createExclusive("dangling", &handle),
       EEXIST},
      {"createExclusive over a file", systemFileOps.createExclusive("file", &handle), EEXIST},
      {"createExclusive over a folder", systemFileOps.createExclusive("folder", &handle), EEXIST},
      {"read of a closed handle", systemFileOps.read(closed, buffer, sizeof buffer, &count), EBADF},
      {"write of a closed handle", systemFileOps.write(closed, "x", 1, &count), EBADF},
      {"syncFile of a closed handle", systemFileOps.syncFile(closed), EBADF},
      {"truncateFile of a closed handle", systemFileOps.truncateFile(closed, 0), EBADF},
      {"setPermissions of a closed handle", systemFileOps.setPermissions(closed, 0644), EBADF},
      {"close of a closed handle", systemFileOps.close(closed), EBADF},
      {"setOwner without an owner", systemFileOps.setOwner(held, UnknownOwner, 0), EINVAL},
      {"syncDirectory of a plain file", systemFileOps.syncDirectory("file"), ENOTDIR},
      {"syncDirectory of a missing folder", systemFileOps.syncDirectory("missing"), ENOENT},
      {"syncDirectory of the folder", systemFileOps.syncDirectory("folder"), 0},
      {"syncDirectory of the working folder", systemFileOps.syncDirectory("."), 0},
      {"rename of a missing file", systemFileOps.rename("missing", "file"), ENOENT},
      {"removeFile of a missing file", systemFileOps.removeFile("missing"), ENOENT},
      {"removeAbandoned of a missing file", systemFileOps.removeAbandoned("missing"), ENOENT},
      {"removeAbandoned of a file being written", systemFileOps.removeAbandoned("being-written"),
       EBUSY},
      {"listDirectory of a plain file", systemFileOps.listDirectory("file", &names), ENOTDIR},
      {"listDirectory of a missing folder", systemFileOps.listDirectory("missing", &names), ENOENT},
      {"statFile of a closed handle", systemFileOps.statFile(closed, &info), EBADF},
      {"readLink of a plain file", systemFileOps.readLink("file", &link), EINVAL},
      {"readLink of a missing file", systemFileOps.readLink("missing", &link), ENOENT},
      {"readLink in a missing folder", systemFileOps.readLink("no/link", &link), ENOENT},
      {"lockDirectory of a missing folder", systemFileOps.lockDirectory("missing", &handle),
       ENOENT},
      {"lockDirectory of a plain file", systemFileOps.lockDirectory("file", &handle), ENOTDIR},
      {"lockDirectory of a held folder", systemFileOps.lockDirectory("folder", &handle), EBUSY},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_EQ(systemFileOps.unlockDirectory(lock), 0);
  EXPECT_EQ(systemFileOps.close(held), 0);
  // Once its writer has closed it, the file is abandoned and goes.
  EXPECT_EQ(systemFileOps.removeAbandoned("being-written"), 0);
  EXPECT_EQ(ReadBytes("file"), "0123456789");
  EXPECT_EQ(ListDirectory(),
            (std::vector<std::string>{"dangling", "fifo", "file", "folder", "link"}));
  // A link of one's own in one's own folder may be followed; its target
  // is read from the link.
  ASSERT_EQ(systemFileOps.readLink("link", &link), 0);
  EXPECT_EQ(link.target, "file");
  EXPECT_TRUE(link.followable);
  // The descriptor says what the file is, whatever its name names later.
  ASSERT_EQ(systemFileOps.openRead("file", &handle), 0);
  std::filesystem::rename("file", "moved");
  WriteBytes("file", "another");
  ASSERT_EQ(systemFileOps.statFile(handle, &info), 0);
  EXPECT_EQ(systemFileOps.close(handle), 0);
  const struct stat moved = Identity("moved");
  EXPECT_EQ(info.inode, static_cast<std::uint64_t>(moved.st_ino));
  EXPECT_EQ(info.device, static_cast<std::uint64_t>(moved.st_dev));
  EXPECT_TRUE(info.ownedByUser);
  EXPECT_TRUE(info.writable);
}

bool Is(const Synced& s, const struct stat& st) {
  return s.device == st.st_dev && s.inode == st.st_ino;
}

TEST_F(PosixFileOpsTest, SyncsReachTheSystemForTheFileAndTheFolder) {
  WriteBytes("file", "content");
  std::filesystem::create_directory("folder");
  FileHandle file = NoFileHandle;
  ASSERT_EQ(systemFileOps.openWrite("file", &file), 0);
  synced.clear();
  EXPECT_EQ(systemFileOps.syncFile(file), 0);
  EXPECT_EQ(systemFileOps.syncDirectory("folder"), 0);
  EXPECT_EQ(systemFileOps.close(file), 0);
  ASSERT_EQ(synced.size(), 2u);
  EXPECT_TRUE(Is(synced[0], Identity("file")));
  EXPECT_FALSE(synced[0].directory);
  EXPECT_TRUE(Is(synced[1], Identity("folder")));
  EXPECT_TRUE(synced[1].directory);
}

// A save replacing the file in a folder: the new file is synced before it
// takes the old one's name (the synced file is the one now named Qo.ini),
// then the folder that holds the new name.
TEST_F(PosixFileOpsTest, ASaveSyncsTheNewFileAndThenItsFolder) {
  std::filesystem::create_directory("folder");
  const std::string path = std::string("folder/") + ChampionsFileName;
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "replacing" : "first save");
    if (replacing) WriteBytes(path, ExpectedFileBytes(TableWithRecord("Old", 50)));
    const ChampionTable table = TableWithRecord("New", 40);
    synced.clear();
    ASSERT_TRUE(WriteChampionsFile(path.c_str(), table, fileKeyTable));
    EXPECT_EQ(ReadBytes(path), ExpectedFileBytes(table));
    ASSERT_EQ(synced.size(), 2u);
    EXPECT_TRUE(Is(synced[0], Identity(path.c_str())));
    EXPECT_FALSE(synced[0].directory);
    EXPECT_TRUE(Is(synced[1], Identity("folder")));
    EXPECT_TRUE(synced[1].directory);
  }
}

// A file with a second name is written in place: that very file is synced.
TEST_F(PosixFileOpsTest, AFileWrittenInPlaceIsSynced) {
  const std::string old = ExpectedFileBytes(TableWithRecord("Old", 50));
  WriteBytes(ChampionsFileName, old + old);
  ASSERT_EQ(::link(ChampionsFileName, "second.ini"), 0);
  const struct stat before = Identity(ChampionsFileName);
  const ChampionTable table = TableWithRecord("New", 40);
  synced.clear();
  ASSERT_TRUE(WriteChampionsFile(ChampionsFileName, table, fileKeyTable));
  EXPECT_EQ(ReadBytes("second.ini"), ExpectedFileBytes(table));
  ASSERT_EQ(synced.size(), 1u);
  EXPECT_TRUE(Is(synced[0], before));
  EXPECT_TRUE(Is(synced[0], Identity(ChampionsFileName)));
}

}  // namespace
}  // namespace qo::test
