// A record whose save failed is told in the champions view that follows the
// confirmed name: a short note in the panel, drawn by the game itself, so
// every backend shows it. The screen differs from a stored record's only
// there: not in the table's rows, the tabs or the status strip's clock.
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../shell/game_fixture.h"
#include "champions/champions_file.h"
#include "champions/file_ops.h"
#include "champions_test_support.h"
#include "game/state.h"

namespace qo::test {
namespace {

// Where the note may differ: inside the panel, left of the tabs, above the
// first row.
constexpr int NoteBoxLeft = 101;
constexpr int NoteBoxRight = 259;  // the first tab's left edge
constexpr int NoteBoxTop = 31;
constexpr int NoteBoxBottom = 70;  // the first row's top

int RefuseCreate(const char*, FileHandle*) { return EACCES; }
int FailWrite(FileHandle, const char*, std::size_t, std::size_t*) { return ENOSPC; }

FileOps With(void (*change)(FileOps&)) {
  FileOps ops = systemFileOps;
  change(ops);
  return ops;
}
const FileOps refusingFolder = With([](FileOps& ops) { ops.createExclusive = &RefuseCreate; });
const FileOps fullDisk = With([](FileOps& ops) { ops.write = &FailWrite; });
// Another game's table, without this game's record, takes the file's place
// right after every save of this one.
int RenameThenReplaced(const char* from, const char* to) {
  const int error = systemFileOps.rename(from, to);
  if (error == 0) WriteBytes(to, ExpectedFileBytes(TableWithRecord("Zed", 5)));
  return error;
}
int ExchangeThenReplaced(const char* from, const char* to) {
  const int error = systemFileOps.exchange(from, to);
  if (error == 0) WriteBytes(to, ExpectedFileBytes(TableWithRecord("Zed", 5)));
  return error;
}
int TakeNameThenReplaced(const char* from, const char* to) {
  const int error = systemFileOps.renameNoReplace(from, to);
  if (error == 0) WriteBytes(to, ExpectedFileBytes(TableWithRecord("Zed", 5)));
  return error;
}
const FileOps othersSaving = With([](FileOps& ops) {
  ops.rename = &RenameThenReplaced;
  ops.renameNoReplace = &TakeNameThenReplaced;
  ops.exchange = &ExchangeThenReplaced;
});

class SaveFailureViewTest : public GameTest {
 protected:
  // The whole client area once "Ann" has been confirmed after the worked
  // board was finished in 42 seconds, with `plant` done first and the file
  // operations `ops` in use.
  std::vector<std::uint32_t> RecordScreen(const FileOps& ops, const std::function<void()>& plant,
                                          SaveFailure* failure) {
    for (const char* name : {ChampionsFileName, "notes.txt", "Qo.ini.damaged"}) {
      std::filesystem::remove_all(name);
    }
    plant();
    const ScopedFileOps scoped(ops);
    StartOnWorkedBoard();
    for (int n = 1; n < TileCount(); ++n) ClickNumber(n);
    for (int second = 0; second < 42; ++second) {
      hl::AdvanceClock(1000);
      Pump();
    }
    ClickNumber(TileCount());
    EXPECT_EQ(game.phase, PhaseNameEntry);
    for (char c : std::string("Ann")) hl::Char(static_cast<unsigned char>(c));
    hl::KeyDown(win::VK_RETURN);
    Pump();
    EXPECT_EQ(game.phase, PhaseRecordSaved);
    EXPECT_EQ(game.championTable[LevelLittle][0], MakeEntry("Ann", 42));
    *failure = game.saveFailure;
    std::vector<std::uint32_t> pixels = hl::ClientPixels();
    StopHeadlessGame();
    return pixels;
  }
};

TEST_F(SaveFailureViewTest, AFailedSaveIsToldInThePanelAndNowhereElse) {
  SaveFailure failure = SaveFailure::WriteError;
  const std::vector<std::uint32_t> stored = RecordScreen(
      systemFileOps, [] {}, &failure);
  ASSERT_EQ(failure, SaveFailure::NoFailure);
  ASSERT_EQ(stored.size(), static_cast<std::size_t>(ClientWidth * ClientHeight));
  // A stored record's panel has nothing in the note's place.
  for (int y = NoteBoxTop; y < NoteBoxBottom; ++y) {
    for (int x = NoteBoxLeft; x < NoteBoxRight; ++x) {
      ASSERT_EQ(stored[static_cast<std::size_t>(y * ClientWidth + x)], PixelOf(gfx::Rgb(1, 1, 1)))
          << x << "," << y;
    }
  }

  struct Case {
    const char* what;
    const FileOps* ops;
    std::function<void()> plant;
    SaveFailure failure;
  };
  const Case cases[] = {
      {"a folder that refuses new files", &refusingFolder, [] {}, SaveFailure::NoPermission},
      {"a full disk", &fullDisk, [] {}, SaveFailure::DiskFull},
      {"a folder named Qo.ini", &systemFileOps,
       [] { std::filesystem::create_directory(ChampionsFileName); }, SaveFailure::NotRegularFile},
      {"a second name of a file that holds no table", &systemFileOps,
       [] {
         WriteBytes("notes.txt", "notes");
         std::filesystem::create_hard_link("notes.txt", ChampionsFileName);
       },
       SaveFailure::NotATable},
      {"other games' saves replacing every one of this game's", &othersSaving, [] {},
       SaveFailure::TooManySaves},
      // Saved, and said once: the damaged file was kept aside.
      {"a Qo.ini that holds no table", &systemFileOps,
       [] { WriteBytes(ChampionsFileName, "typo"); }, SaveFailure::NoFailure},
  };
  std::vector<std::vector<std::uint32_t>> notes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint32_t> screen = RecordScreen(*c.ops, c.plant, &failure);
    EXPECT_EQ(failure, c.failure);
    ASSERT_EQ(screen.size(), stored.size());
    int differing = 0;
    for (int y = 0; y < ClientHeight; ++y) {
      for (int x = 0; x < ClientWidth; ++x) {
        const std::size_t i = static_cast<std::size_t>(y * ClientWidth + x);
        if (screen[i] == stored[i]) continue;
        ++differing;
        const bool inNoteBox =
            x >= NoteBoxLeft && x < NoteBoxRight && y >= NoteBoxTop && y < NoteBoxBottom;
        EXPECT_TRUE(inNoteBox) << "differs at " << x << "," << y;
        if (!inNoteBox) return;
      }
    }
    EXPECT_GT(differing, 100) << "no note";
    // Each reason reads differently.
    for (const auto& other : notes) EXPECT_NE(screen, other);
    notes.push_back(screen);
  }
}

}  // namespace
}  // namespace qo::test
