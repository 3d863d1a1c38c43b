// The first board of seed 0 at the little level, as the program starts, and
// the panels of a game played on it, against the same pictures drawn by
// GDI (under Wine, Liberation faces, no smoothing): the software canvas must
// give the platform's pictures at every pixel, texts included.
#include <gtest/gtest.h>
#include <png.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "champions/file_ops.h"
#include "drawing/gdi.h"
#include "drawing/resources.h"
#include "drawing/software/fonts.h"
#include "game/state.h"
#include "shell/app.h"
#include "shell/headless/headless.h"
#include "tests/support/headless_game.h"
#include "tests/support/no_file_ops.h"
#include "tests/support/pixels.h"

namespace qo {
namespace {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row by row
};

bool ReadPng(const std::string& path, Picture* picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) return false;
  picture->width = static_cast<int>(image.width);
  picture->height = static_cast<int>(image.height);
  picture->pixels.resize(static_cast<std::size_t>(picture->width) * picture->height);
  for (std::size_t i = 0; i < picture->pixels.size(); ++i) {
    picture->pixels[i] = static_cast<std::uint32_t>(bytes[i * 3]) << 16 |
                         static_cast<std::uint32_t>(bytes[i * 3 + 1]) << 8 | bytes[i * 3 + 2];
  }
  return true;
}

// The family fontconfig gives for a face the board asks for.
std::string FamilyOf(const char* face, int height, int width, int weight) {
  gfx::Font font = gfx::CreateFontA(height, width, weight, face);
  gfx::sw::FontDescription d;
  const bool described = gfx::sw::DescribeFont(font, &d);
  gfx::DeleteObject(font);
  return described ? d.family : std::string();
}

// The pixels that differ from `reference`: the first few named, then how many.
int CountDiffering(const std::vector<std::uint32_t>& pixels, const Picture& reference) {
  int differing = 0;
  for (int y = 0; y < reference.height; ++y) {
    for (int x = 0; x < reference.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * reference.width + x);
      if (pixels[i] == reference.pixels[i]) continue;
      if (++differing <= 10) {
        ADD_FAILURE() << "at " << x << "," << y << std::hex << " drawn 0x" << pixels[i]
                      << ", the platform's 0x" << reference.pixels[i];
      }
    }
  }
  return differing;
}

bool DrawnWithLiberationFaces(std::string* faces) {
  const std::string digits = FamilyOf(DigitFontFace, 58, 58, gfx::WeightBold);
  const std::string status = FamilyOf(StatusFontFace, StatusFontHeight, 0, StatusFontWeight);
  *faces = digits + " and " + status;
  return digits == "Liberation Mono" && status == "Liberation Sans";
}

TEST(ReferenceBoardTest, SeedZeroLittleEqualsThePlatformsPictureEverywhere) {
  Picture reference;
  ASSERT_TRUE(ReadPng(QO_TEST_DATA_DIR "/reference-board.png", &reference));

  const ScopedFileOps noFile(test::noFileOps);
  const test::HeadlessGame started(LevelLittle, 0);
  ASSERT_TRUE(started.Started());
  std::string faces;
  if (!DrawnWithLiberationFaces(&faces)) {
    GTEST_SKIP() << "the reference was drawn with the Liberation faces, not " << faces;
  }

  const gfx::sw::Surface surface = win::headless::ClientSurface();
  ASSERT_EQ(surface.width, reference.width);
  ASSERT_EQ(surface.height, reference.height);
  const std::vector<std::uint32_t> pixels = win::headless::ClientPixels();
  ASSERT_EQ(pixels.size(), reference.pixels.size());

  // Every pixel, the tiles' digits included.
  EXPECT_EQ(CountDiffering(pixels, reference), 0);
}

struct Box {
  int left, top, right, bottom;  // right and bottom exclusive
};

void ClickNumber(int number) {
  for (int i = 0; i < TileCount(); ++i) {
    const Tile& t = game.board[static_cast<std::size_t>(i)];
    if (t.tileNumber == number) {
      win::headless::Click(t.tileLeft + t.tileWidth / 2, t.tileTop + t.tileHeight / 2);
      win::headless::PumpMessages();
    }
  }
}

void PressKey(unsigned key, int character = win::headless::NoCharacter) {
  win::headless::KeyDown(key, character);
  win::headless::PumpMessages();
}

// With QO_WRITE_REFERENCES set, a missing picture is drawn from the board
// canvas as it is now (to be looked at before it is committed).
void WriteMissingReference(const std::string& path) {
  if (std::getenv("QO_WRITE_REFERENCES") == nullptr || std::ifstream(path).good()) return;
  std::vector<png_byte> rgb;
  for (int y = 0; y < BoardHeight; ++y) {
    for (int x = 0; x < BoardWidth; ++x) {
      const std::uint32_t p = test::PixelOf(gfx::GetPixel(game.boardDc, x, y));
      rgb.insert(rgb.end(), {static_cast<png_byte>(p >> 16), static_cast<png_byte>(p >> 8),
                             static_cast<png_byte>(p)});
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = BoardWidth;
  image.height = BoardHeight;
  image.format = PNG_FORMAT_RGB;
  ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr), 0);
  ADD_FAILURE() << "wrote " << path << ": look at it, then commit it";
}

// The board canvas inside `panel`, its texts included, against the same
// pixels of the picture `file` (the platform's, or a stored one).
void ExpectPanelIs(const char* file, Box panel) {
  SCOPED_TRACE(file);
  Picture reference;
  WriteMissingReference(std::string(QO_TEST_DATA_DIR "/") + file);
  ASSERT_TRUE(ReadPng(std::string(QO_TEST_DATA_DIR "/") + file, &reference));
  ASSERT_EQ(reference.width, BoardWidth);
  ASSERT_EQ(reference.height, BoardHeight);
  int differing = 0;
  for (int y = panel.top; y < panel.bottom; ++y) {
    for (int x = panel.left; x < panel.right; ++x) {
      const std::uint32_t drawn = test::PixelOf(gfx::GetPixel(game.boardDc, x, y));
      const std::uint32_t expected = reference.pixels[static_cast<std::size_t>(y * BoardWidth + x)];
      if (drawn != expected && ++differing <= 10) {
        ADD_FAILURE() << "at " << x << "," << y << std::hex << " drawn 0x" << drawn
                      << ", the platform's 0x" << expected;
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

// On the worked board, as the pictures were taken: two tiles found, the
// About panel, Enter, the champions, Enter; every other tile found and
// "Tester" typed: the completion panel and its name box; Enter: the
// champions with the new record. Each panel pixel for pixel, its texts and
// the champions' tabs included, as the platform draws it.
TEST(ReferencePanelsTest, PanelsOfAGameEqualThePlatformsPictures) {
  const ScopedFileOps noFile(test::noFileOps);
  const test::HeadlessGame started(LevelLittle, 0);
  ASSERT_TRUE(started.Started());
  std::string faces;
  if (!DrawnWithLiberationFaces(&faces)) {
    GTEST_SKIP() << "the references were drawn with the Liberation faces, not " << faces;
  }
  constexpr Box AboutPanel = {80, 50, 401, 210};
  constexpr Box ChampionsPanel = {100, 28, 383, 330};
  constexpr Box CompletionPanel = {80, 50, 401, 240};
  for (int number = 1; number <= 2; ++number) ClickNumber(number);
  win::headless::Command(CommandAbout);
  win::headless::PumpMessages();
  ExpectPanelIs("gdi-panel-about.png", AboutPanel);
  PressKey(win::VK_RETURN);
  win::headless::Command(CommandChampions);
  win::headless::PumpMessages();
  ExpectPanelIs("gdi-panel-champions.png", ChampionsPanel);
  PressKey(win::VK_RETURN);

  for (int number = 3; number <= TileCount(); ++number) ClickNumber(number);
  for (const char c : std::string("Tester")) {
    PressKey(static_cast<unsigned>(c), static_cast<unsigned char>(c));
  }
  ASSERT_EQ(game.elapsedSeconds, 0);  // the picture's time, "0"
  ExpectPanelIs("gdi-panel-completion.png", CompletionPanel);
  PressKey(win::VK_RETURN);
  ExpectPanelIs("gdi-panel-champions-record.png", ChampionsPanel);
}

// The worked board with its tiles 1 to 6 found, a wrong click between: each
// found tile blacked out exactly, the grid dots put back over it, the other
// tiles whole, every pixel of the board against its stored picture.
TEST(ReferenceBoardTest, FoundTilesAreBlackedOutExactly) {
  const ScopedFileOps noFile(test::noFileOps);
  const test::HeadlessGame started(LevelLittle, 0);
  ASSERT_TRUE(started.Started());
  std::string faces;
  if (!DrawnWithLiberationFaces(&faces)) {
    GTEST_SKIP() << "the reference was drawn with the Liberation faces, not " << faces;
  }
  for (int number = 1; number <= 3; ++number) ClickNumber(number);
  ClickNumber(9);  // too early: a second more, nothing found
  for (int number = 4; number <= 6; ++number) ClickNumber(number);
  ASSERT_EQ(game.nextNumber, 7);
  ExpectPanelIs("board-six-found.png", Box{0, 0, BoardWidth, BoardHeight});
}

// The champions view with names and times at the edges of what it shows:
// the longest name, no time, times of one, two and three digits.
TEST(ReferencePanelsTest, ChampionsAtTheEdgesEqualTheirPicture) {
  const ScopedFileOps noFile(test::noFileOps);
  const test::HeadlessGame started(LevelLittle, 0);
  ASSERT_TRUE(started.Started());
  std::string faces;
  if (!DrawnWithLiberationFaces(&faces)) {
    GTEST_SKIP() << "the reference was drawn with the Liberation faces, not " << faces;
  }
  const struct {
    const char* name;
    int seconds;
  } rows[] = {{"Nought", 0},       {"One", 1},       {"Five", 5}, {"Nine", 9}, {"Ten", 10},
              {"Ninety-nine", 99}, {"Hundred", 100}, {"H1", 101}, {"", 998},   {"Last", 999}};
  for (int r = 0; r < RanksPerLevel; ++r) {
    ChampionEntry& entry = game.championTable[LevelLittle][static_cast<std::size_t>(r)];
    entry = ChampionEntry{};
    const std::string name = rows[r].name;
    for (std::size_t i = 0; i < name.size(); ++i) entry.name(static_cast<int>(i)) = name[i];
    entry.timeDigit(0) = '0' + rows[r].seconds / 100;
    entry.timeDigit(1) = '0' + rows[r].seconds / 10 % 10;
    entry.timeDigit(2) = '0' + rows[r].seconds % 10;
  }
  win::headless::Command(CommandChampions);
  win::headless::PumpMessages();
  ExpectPanelIs("panel-champions-edges.png", Box{100, 28, 383, 330});
}

int refusal = 0;
int RefuseCreate(const char*, FileHandle*) { return refusal; }

// A record the disk would not take: the champions view that follows tells
// why in a note, each reason as its stored picture shows it, every pixel of
// the panel (the note, the rows and the tabs) compared.
TEST(ReferencePanelsTest, EachNoteOfAFailedSaveEqualsItsPicture) {
  struct Case {
    const char* file;
    int error;
  };
  const Case cases[] = {
      {"panel-not-saved-no-permission.png", EACCES},
      {"panel-not-saved-not-regular-file.png", ELOOP},
      {"panel-not-saved-disk-full.png", ENOSPC},
      {"panel-not-saved-write-error.png", EIO},
  };
  constexpr Box ChampionsPanel = {100, 28, 383, 330};
  FileOps refusing = test::noFileOps;
  refusing.createExclusive = &RefuseCreate;
  const ScopedFileOps scoped(refusing);
  for (const Case& c : cases) {
    refusal = c.error;
    const test::HeadlessGame started(LevelLittle, 0);
    ASSERT_TRUE(started.Started());
    std::string faces;
    if (!DrawnWithLiberationFaces(&faces)) {
      GTEST_SKIP() << "the references were drawn with the Liberation faces, not " << faces;
    }
    for (int number = 1; number <= TileCount(); ++number) ClickNumber(number);
    for (const char ch : std::string("Tester")) {
      PressKey(static_cast<unsigned>(ch), static_cast<unsigned char>(ch));
    }
    PressKey(win::VK_RETURN);
    ASSERT_NE(game.saveFailure, SaveFailure::NoFailure) << c.file;
    ExpectPanelIs(c.file, ChampionsPanel);
  }
}

}  // namespace
}  // namespace qo
