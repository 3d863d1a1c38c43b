// The champions file's POSIX operations: the error codes the callers test
// for, and the system's fsync reached for the file and its folder. fsync is
// defined here for this test program: it notes which file each call named
// and then makes the system call itself.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "champions/champions_file.h"
#include "champions/file_ops.h"
#include "champions_test_support.h"
#include "tests/support/as_user.h"

namespace qo::test {
namespace {

// The files fsync was called on, in call order.
struct Synced {
  dev_t device;
  ino_t inode;
  bool directory;
};
std::vector<Synced> synced;

// The errors renameat2 and linkat give instead of their work, as a file
// system without a no-replace rename or without second names does; 0 for
// the system call itself.
int renameError = 0;
int linkError = 0;
// The error fsync gives instead of its work; 0 for the system call itself.
int fsyncError = 0;
// Run before each flock, once: what another process may do meanwhile.
std::function<void()> beforeFlock;

}  // namespace
}  // namespace qo::test

extern "C" int fsync(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    qo::test::synced.push_back({st.st_dev, st.st_ino, S_ISDIR(st.st_mode)});
  }
  if (qo::test::fsyncError != 0) {
    errno = qo::test::fsyncError;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

// The function shares its name with fcntl.h's struct flock.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
extern "C" int flock(int fd, int operation) {
  if (qo::test::beforeFlock) std::exchange(qo::test::beforeFlock, nullptr)();
  return static_cast<int>(::syscall(SYS_flock, fd, operation));
}
#pragma GCC diagnostic pop

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned flags) {
  if (qo::test::renameError != 0) {
    errno = qo::test::renameError;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  if (qo::test::linkError != 0) {
    errno = qo::test::linkError;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_linkat, fromFolder, from, toFolder, to, flags));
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
  std::filesystem::create_directory_symlink("folder", "folder-link");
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
  std::uint64_t size = 0;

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
      {"write of nothing", systemFileOps.write(held, "", 0, &count), 0},
      {"syncFile of a closed handle", systemFileOps.syncFile(closed), EBADF},
      {"truncateFile of a closed handle", systemFileOps.truncateFile(closed, 0), EBADF},
      {"setPermissions of a closed handle", systemFileOps.setPermissions(closed, 0644), EBADF},
      {"close of a closed handle", systemFileOps.close(closed), EBADF},
      {"setOwner without an owner", systemFileOps.setOwner(held, UnknownOwner, 0), EINVAL},
      {"syncDirectory of a plain file", systemFileOps.syncDirectory("file"), ENOTDIR},
      {"syncDirectory of a missing folder", systemFileOps.syncDirectory("missing"), ENOENT},
      {"syncDirectory of the folder", systemFileOps.syncDirectory("folder"), 0},
      {"syncDirectory of the working folder", systemFileOps.syncDirectory("."), 0},
      {"syncDirectory of a link to a folder", systemFileOps.syncDirectory("folder-link"), ENOTDIR},
      {"syncDirectory of a FIFO", systemFileOps.syncDirectory("fifo"), ENOTDIR},
      {"rename of a missing file", systemFileOps.rename("missing", "file"), ENOENT},
      {"removeFile of a missing file", systemFileOps.removeFile("missing"), ENOENT},
      {"removeAbandoned of a missing file", systemFileOps.removeAbandoned("missing"), ENOENT},
      {"removeAbandoned of a file being written", systemFileOps.removeAbandoned("being-written"),
       EBUSY},
      {"listDirectory of a plain file", systemFileOps.listDirectory("file", &names), ENOTDIR},
      {"listDirectory of a missing folder", systemFileOps.listDirectory("missing", &names), ENOENT},
      {"statFile of a closed handle", systemFileOps.statFile(closed, &info), EBADF},
      {"fileSize of a closed handle", systemFileOps.fileSize(closed, &size), EBADF},
      {"seekFile of a closed handle", systemFileOps.seekFile(closed, 0), EBADF},
      {"seekFile to the start", systemFileOps.seekFile(held, 0), 0},
      {"setOwner of a closed handle", systemFileOps.setOwner(closed, 0, 0), EBADF},
      {"setOwner without a group", systemFileOps.setOwner(held, 0, UnknownOwner), EINVAL},
      {"readLink of a plain file", systemFileOps.readLink("file", &link), EINVAL},
      {"readLink of a missing file", systemFileOps.readLink("missing", &link), ENOENT},
      {"readLink in a missing folder", systemFileOps.readLink("no/link", &link), ENOENT},
      {"lockDirectory of a missing folder", systemFileOps.lockDirectory("missing", &handle),
       ENOENT},
      {"lockDirectory of a plain file", systemFileOps.lockDirectory("file", &handle), ENOTDIR},
      {"lockDirectory of a held folder", systemFileOps.lockDirectory("folder", &handle), EBUSY},
      {"lockDirectory of a link to a folder", systemFileOps.lockDirectory("folder-link", &handle),
       ENOTDIR},
      {"lockDirectory of a FIFO", systemFileOps.lockDirectory("fifo", &handle), ENOTDIR},
      {"truncateFile past the largest offset", systemFileOps.truncateFile(held, UINT64_MAX), EFBIG},
      {"seekFile past the largest offset", systemFileOps.seekFile(held, UINT64_MAX), EFBIG},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_EQ(systemFileOps.unlockDirectory(lock), 0);
  ASSERT_EQ(systemFileOps.listDirectory(".", &names), 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"being-written", "dangling", "fifo", "file", "folder",
                                             "folder-link", "link"}));
  EXPECT_EQ(systemFileOps.close(held), 0);
  // Once its writer has closed it, the file is abandoned and goes.
  EXPECT_EQ(systemFileOps.removeAbandoned("being-written"), 0);
  EXPECT_EQ(ReadBytes("file"), "0123456789");
  EXPECT_EQ(ListDirectory(), (std::vector<std::string>{"dangling", "fifo", "file", "folder",
                                                       "folder-link", "link"}));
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

// A no-replace rename gives the file the new name only where that name is
// free, whatever the file system offers: the kernel's own rename, a second
// name made and the first removed, or the name looked at first.
TEST_F(PosixFileOpsTest, ARenameWithoutReplacingKeepsAFileInTheWayOnEveryFileSystem) {
  struct Way {
    const char* what;
    int renameError;
    int linkError;
  };
  const Way ways[] = {
      {"the kernel's no-replace rename", 0, 0},
      {"no no-replace rename (EINVAL)", EINVAL, 0},
      {"no no-replace rename (ENOSYS)", ENOSYS, 0},
      {"no second names either (EPERM)", EINVAL, EPERM},
      {"no second names either (EMLINK)", EINVAL, EMLINK},
      {"no second names either (EOPNOTSUPP)", ENOSYS, EOPNOTSUPP},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    std::filesystem::remove_all("d");
    std::filesystem::create_directory("d");
    WriteBytes("d/new", "new");
    WriteBytes("d/old", "old");
    renameError = way.renameError;
    linkError = way.linkError;
    const int inTheWay = systemFileOps.renameNoReplace("d/new", "d/old");
    const int free = systemFileOps.renameNoReplace("d/new", "d/moved");
    const int missing = systemFileOps.renameNoReplace("d/gone", "d/other");
    renameError = 0;
    linkError = 0;
    EXPECT_EQ(inTheWay, EEXIST);
    EXPECT_EQ(free, 0);
    EXPECT_EQ(missing, ENOENT);
    EXPECT_EQ(ListDirectory("d"), (std::vector<std::string>{"moved", "old"}));
    EXPECT_EQ(ReadBytes("d/moved"), "new");
    EXPECT_EQ(ReadBytes("d/old"), "old");
  }
  // Any other failure of the kernel's rename is the answer.
  WriteBytes("file", "content");
  renameError = EACCES;
  EXPECT_EQ(systemFileOps.renameNoReplace("file", "elsewhere"), EACCES);
  renameError = EINVAL;
  linkError = EACCES;
  EXPECT_EQ(systemFileOps.renameNoReplace("file", "elsewhere"), EACCES);
  // With neither, a name that cannot be looked at is no free name.
  linkError = EPERM;
  EXPECT_EQ(systemFileOps.renameNoReplace("file", "file/inside"), ENOTDIR);
  renameError = 0;
  linkError = 0;
  EXPECT_EQ(ListDirectory(), (std::vector<std::string>{"d", "file"}));
}

// Nothing the file operations open is handed to a program the game starts:
// a lock or a file being written must end with the game.
TEST_F(PosixFileOpsTest, NoDescriptorIsInheritedByAProgramStarted) {
  WriteBytes("file", "content");
  std::filesystem::create_directory("folder");
  struct Opened {
    const char* what;
    int error;
    FileHandle handle;
  };
  Opened opened[] = {{"openRead", 0, NoFileHandle},
                     {"openWrite", 0, NoFileHandle},
                     {"openAppend", 0, NoFileHandle},
                     {"createExclusive", 0, NoFileHandle},
                     {"lockDirectory", 0, NoFileHandle}};
  opened[0].error = systemFileOps.openRead("file", &opened[0].handle);
  opened[1].error = systemFileOps.openWrite("file", &opened[1].handle);
  opened[2].error = systemFileOps.openAppend("file", &opened[2].handle);
  opened[3].error = systemFileOps.createExclusive("new", &opened[3].handle);
  opened[4].error = systemFileOps.lockDirectory("folder", &opened[4].handle);
  for (const Opened& o : opened) {
    SCOPED_TRACE(o.what);
    ASSERT_EQ(o.error, 0);
    EXPECT_NE(::fcntl(static_cast<int>(o.handle), F_GETFD) & FD_CLOEXEC, 0);
    // A file is opened without waiting, then left to read and write as
    // files do (the folder's lock is never read).
    if (&o != &opened[4]) {
      EXPECT_EQ(::fcntl(static_cast<int>(o.handle), F_GETFL) & O_NONBLOCK, 0);
    }
    EXPECT_EQ(systemFileOps.close(o.handle), 0);
  }
}

// A link's target is read whole at any length, in the working folder, in a
// folder named by a path and at the root's level of a path.
TEST_F(PosixFileOpsTest, ALinksTargetIsReadWholeAtAnyLength) {
  std::filesystem::create_directory("folder");
  for (const std::size_t length : {1u, 255u, 256u, 257u, 511u, 512u, 1500u}) {
    SCOPED_TRACE(length);
    const std::string target(length, 't');
    for (const std::string path : {"link", "folder/link"}) {
      SCOPED_TRACE(path);
      std::filesystem::remove(path);
      std::filesystem::create_symlink(target, path);
      LinkInfo link;
      ASSERT_EQ(systemFileOps.readLink(path.c_str(), &link), 0);
      EXPECT_EQ(link.target, target);
      EXPECT_TRUE(link.followable);
    }
  }
  LinkInfo link;
  EXPECT_EQ(systemFileOps.readLink("folder/", &link), EINVAL);
  EXPECT_EQ(systemFileOps.readLink("/", &link), EINVAL);
  EXPECT_EQ(systemFileOps.readLink("/qo-no-such-link", &link), ENOENT);
  const std::string absolute = (directory() / "folder" / "link").string();
  ASSERT_EQ(systemFileOps.readLink(absolute.c_str(), &link), 0);
  EXPECT_EQ(link.target, std::string(1500, 't'));
  // A link at the root's level (Debian's /bin is one on a merged /usr).
  if (std::filesystem::is_symlink("/bin")) {
    ASSERT_EQ(systemFileOps.readLink("/bin", &link), 0);
    EXPECT_EQ(link.target, std::filesystem::read_symlink("/bin").string());
  }
  // Another user's link is read but not to be followed (root alone can
  // give a link away).
  if (::geteuid() == 0) {
    std::filesystem::create_symlink("file", "theirs");
    ASSERT_EQ(::lchown("theirs", 61001, 61001), 0);
    ASSERT_EQ(systemFileOps.readLink("theirs", &link), 0);
    EXPECT_EQ(link.target, "file");
    EXPECT_FALSE(link.followable);
    // A player's link in a folder the player may enter but not read.
    const User player = SpareUsers().first;
    ASSERT_EQ(::chmod(directory().c_str(), 0755), 0);
    std::filesystem::create_directory("unreadable");
    std::filesystem::create_symlink("target", "unreadable/link");
    ASSERT_EQ(::lchown("unreadable/link", player.uid, player.gid), 0);
    ASSERT_EQ(::chown("unreadable", player.uid, player.gid), 0);
    ASSERT_EQ(::chmod("unreadable", 0300), 0);
    const int read = RunAs(&player, 10, [] {
      LinkInfo theirs;
      const int error = systemFileOps.readLink("unreadable/link", &theirs);
      if (error != 0) return error;
      return theirs.target == "target" && theirs.followable ? 0 : 254;
    });
    EXPECT_EQ(read, 0);
  }
}

// A file on a read-only file system is not writable, whatever its mode and
// even for root: the kernel is asked. Judged in a child with a mount space
// of its own, where the test's folder is bound read-only onto itself.
TEST_F(PosixFileOpsTest, AFileOnAReadOnlyFileSystemIsNotWritable) {
  WriteBytes("file", "content");
  ASSERT_EQ(::chmod("file", 0666), 0);
  const std::string folder = directory().string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      ::_exit(77);
    }
    // The working folder still lies on the mount below: entered anew.
    if (::chdir(folder.c_str()) != 0) ::_exit(4);
    FileHandle file = NoFileHandle;
    FileInfo info;
    if (systemFileOps.openRead("file", &file) != 0) ::_exit(2);
    if (systemFileOps.statFile(file, &info) != 0) ::_exit(3);
    ::_exit(info.writable ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount space of its own here";
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: taken for writable; 2, 3, 4: not opened, not judged, not entered";
  // Outside the child's mounts the same file is writable.
  FileHandle file = NoFileHandle;
  FileInfo info;
  ASSERT_EQ(systemFileOps.openRead("file", &file), 0);
  ASSERT_EQ(systemFileOps.statFile(file, &info), 0);
  EXPECT_EQ(systemFileOps.close(file), 0);
  EXPECT_TRUE(info.writable);
}

// Without /proc, writability is judged from the mode: root may write, else
// the owner's bit for the owner, the group's for the group, the others'.
// Judged in a child with a mount space of its own and an empty /proc.
TEST_F(PosixFileOpsTest, WithoutProcTheModeSaysWhoMayWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can become another user";
  const User player = SpareUsers().first;
  ASSERT_EQ(::chmod(directory().c_str(), 0755), 0);
  WriteBytes("file", "content");
  struct Case {
    const char* what;
    bool asPlayer;
    bool playersFile;
    bool playersGroup;
    mode_t mode;
    bool writable;
  };
  const Case cases[] = {
      {"root, no write bit", false, false, false, 0444, true},
      {"the owner, its bit", true, true, true, 0644, true},
      {"the owner, no bit", true, true, true, 0444, false},
      {"the owner, the group's and others' bits only", true, true, true, 0466, false},
      {"the group, its bit", true, false, true, 0464, true},
      {"the group, the others' bit only", true, false, true, 0446, false},
      {"the group, the owner's bit only", true, false, true, 0644, false},
      {"another, the others' bit", true, false, false, 0446, true},
      {"another, the group's bit only", true, false, false, 0464, false},
  };
  const int failed = RunAs(nullptr, 60, [&] {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
      return 77;
    }
    int index = 0;
    for (const Case& c : cases) {
      ++index;
      if (::chown("file", c.playersFile ? player.uid : 0, c.playersGroup ? player.gid : 0) != 0 ||
          ::chmod("file", c.mode) != 0) {
        return 100 + index;
      }
      const int writable = RunAs(c.asPlayer ? &player : nullptr, 10, [] {
        FileHandle file = NoFileHandle;
        FileInfo info;
        if (systemFileOps.openRead("file", &file) != 0) return 2;
        if (systemFileOps.statFile(file, &info) != 0) return 3;
        return info.writable ? 1 : 0;
      });
      if (writable != (c.writable ? 1 : 0)) return index;
    }
    return 0;
  });
  if (failed == 77) GTEST_SKIP() << "no mount space of its own here";
  ASSERT_EQ(failed, 0) << (failed >= 1 && failed <= 9 ? cases[failed - 1].what : "not set up");
}

// A terminal planted under a file's name is refused without becoming the
// game's controlling terminal (a game started in a session of its own has
// none).
TEST_F(PosixFileOpsTest, ATerminalIsNeverTakenForTheControllingOne) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string terminal = ::ptsname(master);
  const int result = RunAs(nullptr, 10, [&] {
    if (::setsid() < 0) return 10;
    FileHandle file = NoFileHandle;
    const int read = systemFileOps.openRead(terminal.c_str(), &file);
    const int written = systemFileOps.openWrite(terminal.c_str(), &file);
    if (read != ENXIO || written != ENXIO) return 11;
    const int controlling = ::open("/dev/tty", O_RDONLY | O_NOCTTY);
    return controlling < 0 ? 0 : 1;
  });
  ::close(master);
  EXPECT_EQ(result, 0) << "1: the terminal became the controlling one; 11: it was opened";
}

// A leftover is removed only as it was locked: a file another save put under
// its name meanwhile stays, and so does anything that is no plain file.
TEST_F(PosixFileOpsTest, RemoveAbandonedRemovesOnlyTheFileItLocked) {
  WriteBytes("leftover", "old");
  WriteBytes("other", "new");
  beforeFlock = [] { std::filesystem::rename("other", "leftover"); };
  EXPECT_EQ(systemFileOps.removeAbandoned("leftover"), EBUSY);
  EXPECT_EQ(ReadBytes("leftover"), "new");
  // One another cleaner removed meanwhile is not this one's to report.
  WriteBytes("gone", "old");
  beforeFlock = [] { std::filesystem::remove("gone"); };
  EXPECT_EQ(systemFileOps.removeAbandoned("gone"), ENOENT);
  // A link is no file being written: the link goes, its target stays.
  std::filesystem::create_symlink("leftover", "link");
  std::filesystem::create_directory("folder");
  ASSERT_EQ(::mkfifo("fifo", 0666), 0);
  EXPECT_EQ(systemFileOps.removeAbandoned("link"), 0);
  EXPECT_EQ(systemFileOps.removeAbandoned("folder"), EBUSY);
  EXPECT_EQ(systemFileOps.removeAbandoned("fifo"), EBUSY);
  EXPECT_EQ(ListDirectory(), (std::vector<std::string>{"fifo", "folder", "leftover"}));
  EXPECT_EQ(systemFileOps.removeAbandoned("leftover"), 0);
  EXPECT_EQ(ListDirectory(), (std::vector<std::string>{"fifo", "folder"}));
}

// A game started with its standard input closed gets descriptor 0 for the
// first file it opens: that is a file like any other.
TEST_F(PosixFileOpsTest, DescriptorZeroIsAFileLikeAnother) {
  WriteBytes("file", "content");
  std::filesystem::create_symlink("file", "link");
  std::filesystem::create_directory("folder");
  const int savedInput = ::dup(0);
  ASSERT_GE(savedInput, 0);
  ::close(0);
  FileHandle file = NoFileHandle;
  const int opened = systemFileOps.openRead("file", &file);
  char buffer[16] = {};
  std::size_t count = 0;
  const int read = opened == 0 ? systemFileOps.read(file, buffer, sizeof buffer, &count) : -1;
  if (opened == 0) systemFileOps.close(file);
  FileHandle created = NoFileHandle;
  const int made = systemFileOps.createExclusive("new", &created);
  if (made == 0) systemFileOps.close(created);
  const int removed = systemFileOps.removeAbandoned("new");
  LinkInfo link;
  const int linkRead = systemFileOps.readLink("link", &link);
  const int folderSynced = systemFileOps.syncDirectory("folder");
  FileHandle lock = NoFileHandle;
  const int locked = systemFileOps.lockDirectory("folder", &lock);
  const FileHandle lockHandle = lock;
  if (locked == 0) systemFileOps.unlockDirectory(lock);
  ::dup2(savedInput, 0);
  ::close(savedInput);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(file, FileHandle{0});
  EXPECT_EQ(read, 0);
  EXPECT_EQ(made, 0);
  EXPECT_EQ(created, FileHandle{0});
  EXPECT_EQ(removed, 0);
  EXPECT_EQ(linkRead, 0);
  EXPECT_EQ(link.target, "file");
  EXPECT_FALSE(std::filesystem::exists("new"));
  EXPECT_EQ(std::string(buffer, count), "content");
  EXPECT_EQ(folderSynced, 0);
  EXPECT_EQ(locked, 0);
  EXPECT_EQ(lockHandle, FileHandle{0});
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

// A failed sync is the caller's to judge, except a folder's EINVAL: a file
// system that cannot sync folders keeps their entries as it can.
TEST_F(PosixFileOpsTest, ASyncsFailureIsReported) {
  WriteBytes("file", "content");
  std::filesystem::create_directory("folder");
  FileHandle file = NoFileHandle;
  ASSERT_EQ(systemFileOps.openWrite("file", &file), 0);
  struct Case {
    int error;
    int file;
    int folder;
  };
  const Case cases[] = {{EIO, EIO, EIO}, {ENOSPC, ENOSPC, ENOSPC}, {EINVAL, EINVAL, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    fsyncError = c.error;
    const int fileResult = systemFileOps.syncFile(file);
    const int folderResult = systemFileOps.syncDirectory("folder");
    fsyncError = 0;
    EXPECT_EQ(fileResult, c.file);
    EXPECT_EQ(folderResult, c.folder);
  }
  EXPECT_EQ(systemFileOps.close(file), 0);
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
