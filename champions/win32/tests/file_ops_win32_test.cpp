// The champions file on Windows: the writer's bytes, the replacement through
// ReplaceFileW and MoveFileExW, the write in place where the file cannot be
// replaced, the folder lock, files being written, and the system errors as
// the callers expect them.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "champions/champions_file.h"
#include "champions/file_ops.h"
#include "champions/records.h"
#include "game/state.h"

namespace qo {
namespace {

// A fresh directory under the system's temporary folder, removed with its
// files at the end.
class WindowsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char base[MAX_PATH];
    ASSERT_GT(::GetTempPathA(MAX_PATH, base), 0u);
    for (int i = 0; i < 1000 && directory.empty(); ++i) {
      const std::string candidate = std::string(base) + "qo-file-test-" +
                                    std::to_string(::GetCurrentProcessId()) + "-" +
                                    std::to_string(i);
      if (::CreateDirectoryA(candidate.c_str(), nullptr) != FALSE) directory = candidate;
    }
    ASSERT_FALSE(directory.empty());
  }
  void TearDown() override {
    for (const std::string& name : Files()) {
      const std::string path = Path(name);
      ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      ::DeleteFileA(path.c_str());
    }
    ::RemoveDirectoryA(directory.c_str());
  }

  std::string Path(const std::string& name) const { return directory + "\\" + name; }

  // The names in the directory, sorted by the system.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found{};
    HANDLE search = ::FindFirstFileA((directory + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      const std::string name = found.cFileName;
      if (name != "." && name != "..") names.push_back(name);
    } while (::FindNextFileA(search, &found) != FALSE);
    ::FindClose(search);
    return names;
  }

  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void Put(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }

  std::string directory;
};

// A table with something in every level: names, times, negative codes.
ChampionTable SampleTable() {
  ChampionTable table = DefaultChampionTable();
  for (int level = 0; level < LevelCount; ++level) {
    auto& entry = table[static_cast<std::size_t>(level)][static_cast<std::size_t>(level * 3)];
    entry.fields[0] = 'A' + level;
    entry.fields[1] = -5 - level;
    entry.fields[static_cast<std::size_t>(NameLength)] = '0' + level;
  }
  return table;
}

// What the file must hold, written out here independently of the writer:
// each number as "%d", one space after each, nothing else.
std::string ExpectedText(const ChampionTable& table, const FileKeyTable& keys) {
  std::string text;
  for (const auto& level : table) {
    for (std::size_t rank = 0; rank < level.size(); ++rank) {
      for (std::size_t field = 0; field < level[rank].fields.size(); ++field) {
        const auto stored = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(level[rank].fields[field]) +
            static_cast<std::uint32_t>(keys[rank]) + static_cast<std::uint32_t>(keys[field]));
        char number[16];
        std::snprintf(number, sizeof number, "%d ", static_cast<int>(stored));
        text += number;
      }
    }
  }
  return text;
}

// An old file that holds a table (only such a file is replaced), with
// `padding` spaces after it, which are never read.
std::string OldTable(std::size_t padding) {
  return ExpectedText(DefaultChampionTable(), fileKeyTable) + std::string(padding, ' ');
}

TEST_F(WindowsFileTest, WritesTheSameBytesAndReadsThemBack) {
  const ChampionTable table = SampleTable();
  const std::string path = Path(ChampionsFileName);
  ASSERT_TRUE(WriteChampionsFile(path.c_str(), table, fileKeyTable));
  EXPECT_EQ(Contents(path), ExpectedText(table, fileKeyTable));
  EXPECT_EQ(Files(), std::vector<std::string>{ChampionsFileName});

  ChampionTable read{};
  ASSERT_TRUE(ReadChampionsFile(path.c_str(), fileKeyTable, &read));
  EXPECT_EQ(read, table);
}

TEST_F(WindowsFileTest, ReplacesAnExistingFileAndLeavesNoTemporary) {
  const std::string path = Path(ChampionsFileName);
  Put(path, OldTable(5000));  // longer than the new content
  const ChampionTable table = SampleTable();
  ASSERT_TRUE(WriteChampionsFile(path.c_str(), table, fileKeyTable));
  EXPECT_EQ(Contents(path), ExpectedText(table, fileKeyTable));
  EXPECT_EQ(Files(), std::vector<std::string>{ChampionsFileName});
}

TEST_F(WindowsFileTest, AReadOnlyFileIsNotReplaced) {
  const std::string path = Path(ChampionsFileName);
  Put(path, "old");
  ASSERT_NE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY), FALSE);
  EXPECT_FALSE(WriteChampionsFile(path.c_str(), SampleTable(), fileKeyTable));
  EXPECT_EQ(Contents(path), "old");
  EXPECT_EQ(Files(), std::vector<std::string>{ChampionsFileName});
}

// Someone holds the file open. Without write sharing it cannot be opened for
// writing and is left alone; with write but without delete sharing the
// replacing move itself fails. Either way the old content stays and the
// temporary file goes.
TEST_F(WindowsFileTest, AFileHeldOpenStaysAsItWas) {
  const std::string path = Path(ChampionsFileName);
  for (const DWORD share : {DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
    Put(path, "old");
    HANDLE held = ::CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteChampionsFile(path.c_str(), SampleTable(), fileKeyTable)) << share;
    ::CloseHandle(held);
    EXPECT_EQ(Contents(path), "old") << share;
    EXPECT_EQ(Files(), std::vector<std::string>{ChampionsFileName}) << share;
  }
}

TEST_F(WindowsFileTest, OperationsReportTheErrorsTheCallersTest) {
  const std::string file = Path("file");
  const std::string missing = Path("missing");
  Put(file, "0123456789");
  FileHandle handle = NoFileHandle;
  LinkInfo link;
  ASSERT_NE(::CreateDirectoryA(Path("folder").c_str(), nullptr), FALSE);

  struct Case {
    const char* what;
    int result;
    int expected;
  };
  const Case cases[] = {
      {"openRead of a missing file", systemFileOps.openRead(missing.c_str(), &handle), ENOENT},
      {"openRead in a missing folder", systemFileOps.openRead(Path("no\\file").c_str(), &handle),
       ENOENT},
      {"createExclusive over a file", systemFileOps.createExclusive(file.c_str(), &handle), EEXIST},
      {"removeFile of a missing file", systemFileOps.removeFile(missing.c_str()), ENOENT},
      {"openRead of a folder", systemFileOps.openRead(Path("folder").c_str(), &handle), EISDIR},
      {"openWrite of a folder", systemFileOps.openWrite(Path("folder").c_str(), &handle), EISDIR},
      {"openRead of a device", systemFileOps.openRead("NUL", &handle), ENXIO},
      {"openWrite of a device", systemFileOps.openWrite("NUL", &handle), ENXIO},
      {"readLink of a plain file", systemFileOps.readLink(file.c_str(), &link), EINVAL},
      {"readLink of a missing file", systemFileOps.readLink(missing.c_str(), &link), ENOENT},
      {"syncDirectory of a file", systemFileOps.syncDirectory(file.c_str()), ENOTDIR},
      {"syncDirectory of the folder", systemFileOps.syncDirectory(directory.c_str()), 0},
      {"syncDirectory of the working folder", systemFileOps.syncDirectory("."), 0},
      {"rename of a missing file", systemFileOps.rename(missing.c_str(), file.c_str()), ENOENT},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_EQ(Contents(file), "0123456789");
  ::RemoveDirectoryA(Path("folder").c_str());
}

TEST_F(WindowsFileTest, WrittenBytesReadBackInPieces) {
  const std::string path = Path("data");
  FileHandle out = NoFileHandle;
  ASSERT_EQ(systemFileOps.createExclusive(path.c_str(), &out), 0);
  std::size_t written = 0;
  ASSERT_EQ(systemFileOps.write(out, "12 -3 \n45 ", 10, &written), 0);
  EXPECT_EQ(written, 10u);
  EXPECT_EQ(systemFileOps.syncFile(out), 0);
  EXPECT_EQ(systemFileOps.close(out), 0);

  FileHandle in = NoFileHandle;
  ASSERT_EQ(systemFileOps.openRead(path.c_str(), &in), 0);
  std::string back;
  char buffer[4];
  for (;;) {
    std::size_t count = 99;
    ASSERT_EQ(systemFileOps.read(in, buffer, sizeof buffer, &count), 0);
    ASSERT_LE(count, sizeof buffer);
    if (count == 0) break;
    back.append(buffer, count);
  }
  EXPECT_EQ(systemFileOps.close(in), 0);
  EXPECT_EQ(back, "12 -3 \n45 ");  // no text-mode translation
}

TEST_F(WindowsFileTest, RenameReplacesInOneStep) {
  const std::string from = Path("new");
  const std::string to = Path("old");
  Put(from, "new content");
  Put(to, "old content, longer");
  ASSERT_EQ(systemFileOps.rename(from.c_str(), to.c_str()), 0);
  EXPECT_EQ(Contents(to), "new content");
  EXPECT_EQ(Files(), std::vector<std::string>{"old"});
}

// What the handle of a file opened for reading says of it.
FileInfo InfoOf(const std::string& path) {
  FileInfo info;
  FileHandle file = NoFileHandle;
  EXPECT_EQ(systemFileOps.openRead(path.c_str(), &file), 0) << path;
  if (file == NoFileHandle) return info;
  EXPECT_EQ(systemFileOps.statFile(file, &info), 0) << path;
  systemFileOps.close(file);
  return info;
}

TEST_F(WindowsFileTest, PermissionsFollowTheReadOnlyFlag) {
  const std::string path = Path("file");
  FileHandle file = NoFileHandle;
  ASSERT_EQ(systemFileOps.createExclusive(path.c_str(), &file), 0);
  FileInfo info;
  ASSERT_EQ(systemFileOps.statFile(file, &info), 0);
  EXPECT_EQ(info.permissions, 0666u);

  ASSERT_EQ(systemFileOps.setPermissions(file, 0444), 0);
  ASSERT_EQ(systemFileOps.statFile(file, &info), 0);
  EXPECT_EQ(info.permissions, 0444u);
  EXPECT_FALSE(info.writable);

  ASSERT_EQ(systemFileOps.setPermissions(file, 0644), 0);
  EXPECT_EQ(systemFileOps.close(file), 0);
  info = InfoOf(path);
  EXPECT_EQ(info.permissions, 0666u);
  EXPECT_TRUE(info.writable);
  // The identity is the file's, whichever handle asks.
  const FileInfo again = InfoOf(path);
  EXPECT_EQ(again.inode, info.inode);
  EXPECT_EQ(again.device, info.device);
  const std::string other = Path("other");
  Put(other, "x");
  EXPECT_NE(InfoOf(other).inode, info.inode);
}

// Wine's system library names its version; Windows' does not.
bool RunsUnderWine() {
  HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST_F(WindowsFileTest, AReplacedFileKeepsItsAttributes) {
  const std::string path = Path(ChampionsFileName);
  Put(path, OldTable(0));
  ASSERT_NE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN), FALSE);
  const ChampionTable table = SampleTable();
  ASSERT_TRUE(WriteChampionsFile(path.c_str(), table, fileKeyTable));
  EXPECT_EQ(Contents(path), ExpectedText(table, fileKeyTable));
  EXPECT_EQ(Files(), std::vector<std::string>{ChampionsFileName});
  if (RunsUnderWine()) {
    GTEST_SKIP() << "Wine's ReplaceFileW does not carry the replaced file's attributes over";
  }
  EXPECT_NE(::GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// The file's identity as the system numbers it.
std::uint64_t FileIndex(const std::string& path) {
  HANDLE file = ::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  BY_HANDLE_FILE_INFORMATION details{};
  const BOOL known = ::GetFileInformationByHandle(file, &details);
  ::CloseHandle(file);
  if (known == FALSE) return 0;
  return (std::uint64_t{details.nFileIndexHigh} << 32) | details.nFileIndexLow;
}

TEST_F(WindowsFileTest, AHardLinkedFileIsWrittenInPlaceUnderBothNames) {
  const std::string path = Path(ChampionsFileName);
  const std::string second = Path("backup.ini");
  Put(path, OldTable(6000));  // longer than the table: cut to its length
  ASSERT_NE(::CreateHardLinkA(second.c_str(), path.c_str(), nullptr), FALSE);
  EXPECT_EQ(InfoOf(path).links, 2u);
  const std::uint64_t before = FileIndex(path);
  const ChampionTable table = SampleTable();
  ASSERT_TRUE(WriteChampionsFile(path.c_str(), table, fileKeyTable));
  EXPECT_EQ(Contents(path), ExpectedText(table, fileKeyTable));
  EXPECT_EQ(Contents(second), ExpectedText(table, fileKeyTable));
  EXPECT_EQ(FileIndex(path), before);
  std::vector<std::string> names = Files();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Qo.ini", "backup.ini"}));
}

// A folder that refuses a new file, or the replacement: the system's own
// operations with that one refused as an access rule would.
int RefusedCreate(const char*, FileHandle*) { return EACCES; }
int RefusedRename(const char*, const char*) { return EACCES; }

TEST_F(WindowsFileTest, AFolderThatRefusesGetsTheFileWrittenInPlace) {
  const std::string path = Path(ChampionsFileName);
  for (const bool refuseCreate : {true, false}) {
    SCOPED_TRACE(refuseCreate ? "new file refused" : "replacement refused");
    Put(path, OldTable(6000));
    const std::uint64_t before = FileIndex(path);
    FileOps ops = systemFileOps;
    if (refuseCreate) {
      ops.createExclusive = &RefusedCreate;
    } else {
      ops.rename = &RefusedRename;
    }
    const ChampionTable table = SampleTable();
    {
      const ScopedFileOps scoped(ops);
      ASSERT_TRUE(WriteChampionsFile(path.c_str(), table, fileKeyTable));
    }
    EXPECT_EQ(Contents(path), ExpectedText(table, fileKeyTable));
    EXPECT_EQ(FileIndex(path), before);
    EXPECT_EQ(Files(), std::vector<std::string>{ChampionsFileName});
  }
}

TEST_F(WindowsFileTest, OpenWriteAndTruncateWriteOverAFile) {
  const std::string path = Path("file");
  Put(path, "a longer old content");
  FileHandle file = NoFileHandle;
  ASSERT_EQ(systemFileOps.openWrite(path.c_str(), &file), 0);
  std::size_t written = 0;
  ASSERT_EQ(systemFileOps.write(file, "new", 3, &written), 0);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(systemFileOps.truncateFile(file, 3), 0);
  EXPECT_EQ(systemFileOps.syncFile(file), 0);
  EXPECT_EQ(systemFileOps.close(file), 0);
  EXPECT_EQ(Contents(path), "new");
  EXPECT_EQ(systemFileOps.openWrite(Path("missing").c_str(), &file), ENOENT);
  EXPECT_EQ(Files(), std::vector<std::string>{"file"});
}

// The lock is a named mutex: another thread holding it keeps it from this
// one, under any spelling of the folder's name.
TEST_F(WindowsFileTest, TheFolderLockExcludesOtherHolders) {
  FileHandle held = NoFileHandle;
  int heldResult = -1;
  HANDLE taken = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread holder([&] {
    heldResult = systemFileOps.lockDirectory(directory.c_str(), &held);
    ::SetEvent(taken);
    ::WaitForSingleObject(release, INFINITE);
    if (heldResult == 0) systemFileOps.unlockDirectory(held);
  });
  ::WaitForSingleObject(taken, INFINITE);
  ASSERT_EQ(heldResult, 0);
  std::string upper = directory;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& spelling : {directory, directory + "\\", upper}) {
    FileHandle lock = NoFileHandle;
    EXPECT_EQ(systemFileOps.lockDirectory(spelling.c_str(), &lock), EBUSY) << spelling;
  }
  // Another folder's lock is another lock.
  FileHandle other = NoFileHandle;
  const std::string sub = Path("sub");
  ASSERT_NE(::CreateDirectoryA(sub.c_str(), nullptr), FALSE);
  ASSERT_EQ(systemFileOps.lockDirectory(sub.c_str(), &other), 0);
  EXPECT_EQ(systemFileOps.unlockDirectory(other), 0);
  ::RemoveDirectoryA(sub.c_str());

  ::SetEvent(release);
  holder.join();
  FileHandle lock = NoFileHandle;
  ASSERT_EQ(systemFileOps.lockDirectory(directory.c_str(), &lock), 0);
  EXPECT_EQ(systemFileOps.unlockDirectory(lock), 0);
  ::CloseHandle(taken);
  ::CloseHandle(release);
}

TEST_F(WindowsFileTest, AFileBeingWrittenIsNotRemovedAsALeftover) {
  const std::string writing = Path("Qo.ini.00000000beef.tmp");
  const std::string dead = Path("Qo.ini.0123456789ab.tmp");
  Put(dead, "half a table");
  FileHandle file = NoFileHandle;
  ASSERT_EQ(systemFileOps.createExclusive(writing.c_str(), &file), 0);
  std::vector<std::string> names;
  ASSERT_EQ(systemFileOps.listDirectory(directory.c_str(), &names), 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"Qo.ini.00000000beef.tmp", "Qo.ini.0123456789ab.tmp"}));
  EXPECT_EQ(systemFileOps.removeAbandoned(writing.c_str()), EBUSY);

  const ChampionTable table = SampleTable();
  const std::string path = Path(ChampionsFileName);
  ASSERT_TRUE(WriteChampionsFile(path.c_str(), table, fileKeyTable));
  EXPECT_EQ(Files(), (std::vector<std::string>{"Qo.ini", "Qo.ini.00000000beef.tmp"}));
  EXPECT_EQ(systemFileOps.close(file), 0);
  ASSERT_TRUE(WriteChampionsFile(path.c_str(), table, fileKeyTable));
  EXPECT_EQ(Files(), std::vector<std::string>{"Qo.ini"});
}

// A record stored through a "Qo.ini" that is a symbolic link planted in the
// folder (Wine shows a link of the host as a plain file): the link's target
// stays, with its old bytes or the new table, and the record is kept. The
// Windows stage plants the link, in the folder QO_LINKED_CHAMPIONS names.
TEST(PlantedLink, ARecordKeepsTheLinksTarget) {
  const char* folder = std::getenv("QO_LINKED_CHAMPIONS");
  if (folder == nullptr || *folder == '\0') {
    GTEST_SKIP() << "QO_LINKED_CHAMPIONS names no folder with a planted link (the Windows "
                    "stage of the test command plants one)";
  }
  char previous[MAX_PATH];
  ASSERT_GT(::GetCurrentDirectoryA(MAX_PATH, previous), 0u);
  ASSERT_NE(::SetCurrentDirectoryA(folder), FALSE) << folder;
  const std::string target = "target.ini";
  const auto contents = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  ASSERT_FALSE(contents(target).empty()) << "no target.ini beside the link";
  // The target holds a table: one that does not parse is never replaced
  // through a link (Wine, which shows the link as a plain file, would move
  // the target to set it aside).
  {
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << OldTable(0);
  }
  const std::string before = contents(target);

  ResetGameState();
  LoadChampions();
  game.currentLevel = LevelLittle;
  game.elapsedSeconds = 42;
  game.pendingName = {'W', 'i', 'n', 'e'};
  game.pendingNameLength = 4;
  PlaceRecord();
  ASSERT_EQ(game.recordRank, 0);
  StoreRecord();
  const std::string expected = ExpectedText(game.championTable, fileKeyTable);
  const std::string after = contents(target);
  EXPECT_TRUE(::GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES)
      << "the link's target is gone";
  EXPECT_TRUE(after == before || after == expected) << "the target holds: " << after;
  EXPECT_EQ(game.saveFailure, SaveFailure::NoFailure);
  ChampionTable stored{};
  EXPECT_TRUE(ReadChampionsFile(ChampionsFileName, fileKeyTable, &stored));
  EXPECT_EQ(stored, game.championTable);
  ::SetCurrentDirectoryA(previous);
  ResetGameState();
}

}  // namespace
}  // namespace qo
