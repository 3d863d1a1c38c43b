// The pixel-art reader and the manifest checks, and the shipped pictures
// measured against what the window expects of them.
#include "resources/art.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "tests/support/case_name.h"

namespace res {
namespace {

const std::string ResourcesDir = QO_RESOURCES_DIR;

const char* const GoodArt =
    "# a test picture\n"
    "size 3 2\n"
    "hotspot 2 1\n"
    "colour . transparent\n"
    "colour K 000000\n"
    "colour r ff0010\n"
    "pixels\n"
    "K.r\n"
    "rK.\n"
    "\n";

TEST(ParseArt, ReadsSizeHotSpotLegendAndRows) {
  ArtImage image;
  std::string error;
  ASSERT_TRUE(ParseArt(GoodArt, "good", &image, &error)) << error;
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.hotX, 2);
  EXPECT_EQ(image.hotY, 1);
  const std::vector<std::uint32_t> expected = {OpaqueBlack, Transparent, 0xFFFF0010u,
                                               0xFFFF0010u, OpaqueBlack, Transparent};
  EXPECT_EQ(image.argb, expected);
}

TEST(ParseArt, ReadsNumbersWithTheHighestDigit) {
  ArtImage image;
  std::string error;
  ASSERT_TRUE(ParseArt("size 10 1\nhotspot 9 0\ncolour . transparent\npixels\n..........\n", "nine",
                       &image, &error))
      << error;
  EXPECT_EQ(image.width, 10);
  EXPECT_EQ(image.hotX, 9);
}

TEST(ParseArt, AcceptsWindowsLineEnds) {
  std::string text = GoodArt;
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
    text.insert(at, "\r");
  }
  ArtImage image;
  std::string error;
  ASSERT_TRUE(ParseArt(text, "crlf", &image, &error)) << error;
  EXPECT_EQ(image.At(2, 0), 0xFFFF0010u);
}

struct BadArt {
  const char* name;
  const char* text;
  const char* message;  // expected part of the error, with its line
};
// Test listings show a case's name, not its bytes.
void PrintTo(const BadArt& c, std::ostream* os) { *os << c.name; }

class ParseArtRejects : public testing::TestWithParam<BadArt> {};

TEST_P(ParseArtRejects, WithLineAndReason) {
  ArtImage image;
  image.width = 77;
  std::string error;
  EXPECT_FALSE(ParseArt(GetParam().text, "pic", &image, &error));
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
  EXPECT_EQ(image.width, 77) << "output touched on failure";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseArtRejects,
    testing::Values(
        BadArt{"NoPixels", "size 1 1\ncolour . transparent\n", "no 'pixels' line"},
        BadArt{"NoSize", "colour . transparent\npixels\n.\n", "pic:2: no 'size'"},
        BadArt{"ZeroSize", "size 0 4\n", "pic:1: expected 'size"},
        BadArt{"HugeSize", "size 257 4\n", "pic:1: expected 'size"},
        BadArt{"NegativeSize", "size -1 4\n", "pic:1: expected 'size"},
        BadArt{"BadColour", "size 1 1\ncolour K 00000G\n", "pic:2: expected 'colour"},
        BadArt{"LongKey", "size 1 1\ncolour KK 000000\n", "pic:2: expected 'colour"},
        BadArt{"TwiceDefined", "size 1 1\ncolour K 000000\ncolour K FFFFFF\n",
               "pic:3: character 'K' defined twice"},
        BadArt{"UnknownLine", "size 1 1\nscale 2\n", "pic:2: unknown line"},
        BadArt{"HotSpotOutside", "size 2 2\nhotspot 2 0\ncolour . transparent\npixels\n..\n..\n",
               "hot spot outside"},
        BadArt{"HotSpotBelow", "size 2 2\nhotspot 0 2\ncolour . transparent\npixels\n..\n..\n",
               "hot spot outside"},
        BadArt{"HotSpotPastAByte", "size 1 1\nhotspot 0 256\n", "pic:2: expected 'hotspot X Y'"},
        BadArt{"ShortRow", "size 2 2\ncolour . transparent\npixels\n..\n.\n",
               "pic:5: row of 1 characters, expected 2"},
        BadArt{"MissingRows", "size 2 3\ncolour . transparent\npixels\n..\n..\n",
               "expected 3 rows of pixels, found 2"},
        BadArt{"NotInLegend", "size 2 1\ncolour . transparent\npixels\n.x\n",
               "pic:4: character 'x' not in the legend"},
        BadArt{"Trailing", "size 1 1\ncolour . transparent\npixels\n.\n.\n",
               "pic:5: text after the last row"}),
    qo::test::CaseName());

// Writes small manifests and art files into a fresh folder.
class ManifestTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("qo-manifest-" +
            std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path) << text;
    return path;
  }
  // An art file of `width` x 1 pixels of the given colours.
  std::string WriteRow(const std::string& name, const std::vector<std::string>& colours) {
    std::string text = "size " + std::to_string(colours.size()) + " 1\n";
    std::string row;
    for (size_t i = 0; i < colours.size(); ++i) {
      const char key = static_cast<char>(i < 26 ? 'A' + i : i < 52 ? 'a' + i - 26 : 33 + i - 52);
      text += std::string("colour ") + key + " " + colours[i] + "\n";
      row += key;
    }
    return Write(name, text + "pixels\n" + row + "\n");
  }
  bool Read(std::string* error) {
    std::vector<ArtResource> resources;
    return ReadManifest((dir_ / "manifest.txt").string(), &resources, error);
  }

  std::filesystem::path dir_;
};

TEST_F(ManifestTest, ReadsResourcesInOrderWithPathsBesideTheManifest) {
  WriteRow("a.txt", {"transparent", "000000"});
  WriteRow("b.txt",
           {"000000", "FFFFFF", "transparent", "000000", "000000", "000000", "000000", "FFFFFF"});
  Write("manifest.txt", "# two\nicon ONE a.txt\n\ncursor PTR b.txt\n");
  std::vector<ArtResource> resources;
  std::string error;
  ASSERT_TRUE(ReadManifest((dir_ / "manifest.txt").string(), &resources, &error)) << error;
  ASSERT_EQ(resources.size(), 2u);
  EXPECT_EQ(resources[0].name, "ONE");
  EXPECT_EQ(resources[0].kind, ResourceKind::Icon);
  EXPECT_EQ(resources[1].name, "PTR");
  EXPECT_EQ(resources[1].kind, ResourceKind::Cursor);
  EXPECT_EQ(resources[1].images.at(0).width, 8);
}

TEST_F(ManifestTest, RejectsWhatTheFormatsCannotHold) {
  WriteRow("grey.txt",
           {"808080", "000000", "000000", "000000", "000000", "000000", "000000", "000000"});
  WriteRow("narrow.txt", {"000000", "FFFFFF"});
  WriteRow("a.txt", {"000000"});

  struct Case {
    const char* manifest;
    const char* message;
  };
  const Case cases[] = {
      {"icon A a.txt\n", ""},
      {"cursor C grey.txt\n", "has the colour 808080"},
      {"cursor C narrow.txt\n", "not a multiple of 8"},
      {"cursor C a.txt a.txt\n", "a cursor exactly one"},
      {"icon A\n", "one or more files"},
      {"icon A a.txt a.txt\n", "two images of one size"},
      {"icon A a.txt\nicon A a.txt\n", "manifest.txt:2: resource 'A' named twice"},
      {"icon a a.txt\n", "upper-case"},
      {"bitmap A a.txt\n", "manifest.txt:1: expected 'icon"},
      {"icon A missing.txt\n", "missing.txt: cannot read"},
  };
  for (const Case& c : cases) {
    Write("manifest.txt", c.manifest);
    std::string error;
    const bool ok = Read(&error);
    if (*c.message == '\0') {
      EXPECT_TRUE(ok) << c.manifest << error;
    } else {
      EXPECT_FALSE(ok) << c.manifest;
      EXPECT_NE(error.find(c.message), std::string::npos) << c.manifest << " -> " << error;
    }
  }
}

// The shipped pictures.
class ShippedArt : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(ReadManifest(ResourcesDir + "/manifest.txt", &resources_, &error)) << error;
  }
  const ArtResource& Get(const std::string& name) {
    for (const ArtResource& r : resources_) {
      if (r.name == name) return r;
    }
    ADD_FAILURE() << name << " missing";
    return resources_.front();
  }
  std::vector<ArtResource> resources_;
};

TEST_F(ShippedArt, HasTheWindowsIconsAndCursorInTheirSizes) {
  ASSERT_EQ(resources_.size(), 3u);
  const ArtResource& a15 = Get("A15");
  ASSERT_EQ(a15.images.size(), 2u);
  EXPECT_EQ(a15.images[0].width, 16);
  EXPECT_EQ(a15.images[0].height, 16);
  EXPECT_EQ(a15.images[1].width, 32);
  EXPECT_EQ(a15.images[1].height, 32);
  const ArtResource& a16 = Get("A16");
  ASSERT_EQ(a16.images.size(), 1u);
  EXPECT_EQ(a16.images[0].width, 32);
  EXPECT_EQ(a16.kind, ResourceKind::Icon);
  const ArtResource& fish = Get("FISH");
  EXPECT_EQ(fish.kind, ResourceKind::Cursor);
  ASSERT_EQ(fish.images.size(), 1u);
  EXPECT_EQ(fish.images[0].width, 32);
  EXPECT_EQ(fish.images[0].height, 32);
}

// Icons: the four colours of the board, black outlines between colour and
// the transparent ground.
TEST_F(ShippedArt, IconsAreColouredTilesOutlinedInBlackOnTransparent) {
  const std::uint32_t yellow = 0xFFF8D800u, green = 0xFF10A040u, red = 0xFFE02828u,
                      blue = 0xFF2850E0u;
  for (const char* name : {"A15", "A16"}) {
    for (const ArtImage& image : Get(name).images) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(image.width));
      std::set<std::uint32_t> seen;
      for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
          const std::uint32_t p = image.At(x, y);
          seen.insert(p);
          if (p == Transparent || p == OpaqueBlack) continue;
          // A coloured pixel never meets the ground or the edge directly.
          ASSERT_TRUE(x > 0 && y > 0 && x < image.width - 1 && y < image.height - 1)
              << x << "," << y;
          for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            EXPECT_NE(image.At(x + dx, y + dy), Transparent) << x << "," << y;
          }
        }
      }
      EXPECT_EQ(seen,
                (std::set<std::uint32_t>{Transparent, OpaqueBlack, yellow, green, red, blue}));
    }
  }
}

// The cursor: a black arrowhead 12 x 17 with a one-pixel white rim, its tip
// at the hot spot, nothing else.
TEST_F(ShippedArt, CursorIsABlackArrowheadWithWhiteRimAtTheHotSpot) {
  const ArtImage& fish = Get("FISH").images.at(0);
  EXPECT_EQ(fish.hotX, 0);
  EXPECT_EQ(fish.hotY, 0);
  EXPECT_NE(fish.At(0, 0), Transparent);
  int right = -1, bottom = -1;
  for (int y = 0; y < fish.height; ++y) {
    for (int x = 0; x < fish.width; ++x) {
      const std::uint32_t p = fish.At(x, y);
      if (p == Transparent) continue;
      right = std::max(right, x);
      bottom = std::max(bottom, y);
      auto at = [&](int px, int py) {
        return px < 0 || py < 0 || px >= fish.width || py >= fish.height ? Transparent
                                                                         : fish.At(px, py);
      };
      if (p == OpaqueBlack) {
        // Black is enclosed: no side of it meets the transparent ground.
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          EXPECT_NE(at(x + dx, y + dy), Transparent) << x << "," << y;
        }
      } else {
        ASSERT_EQ(p, OpaqueWhite);
        // White is only the rim: each white pixel touches black or is on the
        // arrow's edge next to another white one.
        bool touchesBlack = false;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) touchesBlack |= at(x + dx, y + dy) == OpaqueBlack;
        }
        EXPECT_TRUE(touchesBlack || (x == 0 && y <= 1) || y == bottom) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(right + 1, 12);
  EXPECT_EQ(bottom + 1, 17);
}

}  // namespace
}  // namespace res
