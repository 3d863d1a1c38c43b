// The first board of seed 0 at the little level, as the program starts,
// against the same board drawn by GDI (under Wine, Liberation faces, no
// smoothing): the software canvas must give the platform's picture.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "champions/file_ops.h"
#include "drawing/gdi.h"
#include "drawing/resources.h"
#include "drawing/software/fonts.h"
#include "game/state.h"
#include "shell/headless/headless.h"
#include "tests/support/headless_game.h"
#include "tests/support/no_file_ops.h"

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

TEST(ReferenceBoardTest, SeedZeroLittleEqualsThePlatformsPictureEverywhere) {
  Picture reference;
  ASSERT_TRUE(ReadPng(QO_TEST_DATA_DIR "/reference-board.png", &reference));

  const ScopedFileOps noFile(test::noFileOps);
  const test::HeadlessGame started(LevelLittle, 0);
  ASSERT_TRUE(started.Started());
  const std::string digits = FamilyOf(DigitFontFace, 58, 58, gfx::WeightBold);
  const std::string status = FamilyOf(StatusFontFace, StatusFontHeight, 0, StatusFontWeight);
  if (digits != "Liberation Mono" || status != "Liberation Sans") {
    GTEST_SKIP() << "the reference was drawn with the Liberation faces, not " << digits << " and "
                 << status;
  }

  const gfx::sw::Surface surface = win::headless::ClientSurface();
  ASSERT_EQ(surface.width, reference.width);
  ASSERT_EQ(surface.height, reference.height);
  const std::vector<std::uint32_t> pixels = win::headless::ClientPixels();
  ASSERT_EQ(pixels.size(), reference.pixels.size());

  // Every pixel, the tiles' digits included; the first few that differ are
  // named, then how many do.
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
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace qo
