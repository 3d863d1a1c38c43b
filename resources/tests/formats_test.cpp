// The files made from the art read back to the same pixels, and the tables
// linked into the game are the art itself.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>

#include "resources/art.h"
#include "resources/codecs.h"
#include "resources/emitters.h"
#include "resources/resources.h"
#include "shell/win.h"

#ifdef QO_HAVE_LIBPNG
#include <png.h>
#endif

namespace res {
namespace {

// Checks that the art survives each form it is written in: icon and cursor files, PNGs, resource
// script text, and the tables linked into the program. Many tests start from Shipped, which reads
// the manifest afresh at each call, then encode the art or look it up and compare the result with
// the source pixels. The tests that open files under QO_GENERATED_DIR need the generator to have
// run first. Failures inside a helper are recorded but do not stop the calling test, so a manifest
// that cannot be read still yields a list, perhaps an empty one.
std::vector<ArtResource> Shipped() {
  std::vector<ArtResource> resources;
  std::string error;
  EXPECT_TRUE(ReadManifest(std::string(QO_RESOURCES_DIR) + "/manifest.txt", &resources, &error))
      << error;
  return resources;
}

// The fatal assertion on the image count returns from this helper alone. It keeps the indexing
// below in range, while the calling test carries on. The resource's name is not compared.
void ExpectSameImages(const ArtResource& expected, const ArtResource& actual) {
  EXPECT_EQ(actual.kind, expected.kind);
  ASSERT_EQ(actual.images.size(), expected.images.size());
  for (size_t i = 0; i < expected.images.size(); ++i) {
    // The trace lasts until the end of this round of the loop, so a mismatch names the image it
    // belongs to.
    SCOPED_TRACE("image " + std::to_string(i));
    EXPECT_EQ(actual.images[i].width, expected.images[i].width);
    EXPECT_EQ(actual.images[i].height, expected.images[i].height);
    EXPECT_EQ(actual.images[i].argb, expected.images[i].argb);
    // Hot spots count for cursors alone: in an icon's directory entry the same two fields hold the
    // planes and the bits per pixel.
    if (expected.kind == ResourceKind::Cursor) {
      EXPECT_EQ(actual.images[i].hotX, expected.images[i].hotX);
      EXPECT_EQ(actual.images[i].hotY, expected.images[i].hotY);
    }
  }
}

TEST(IconFile, ShippedIconsAndCursorReadBackToTheirPixels) {
  for (const ArtResource& resource : Shipped()) {
    SCOPED_TRACE(resource.name);
    ArtResource decoded;
    std::string error;
    ASSERT_TRUE(DecodeIconFile(EncodeIconFile(resource), &decoded, &error)) << error;
    ExpectSameImages(resource, decoded);
  }
}

// The pixel list is taken by value and moved, so a temporary is not copied. Its length is not
// checked: the caller has to pass width * height pixels, row by row.
ArtImage Picture(int width, int height, int hotX, int hotY, std::vector<std::uint32_t> argb) {
  ArtImage image;
  image.width = width;
  image.height = height;
  image.hotX = hotX;
  image.hotY = hotY;
  image.argb = std::move(argb);
  return image;
}

// Widths that are no multiple of the 4-byte row padding, a non-zero hot
// spot, black next to transparent (both stored as palette index 0).
Bytes ReadFile(const std::string& path) {
  // Binary mode keeps line ends and other bytes as they are on disk. A file that cannot be opened
  // gives an empty result and no error, so callers have to tell a missing file by its emptiness.
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the build's qo-resgen run put on disk for the Windows build.
TEST(IconFile, FilesWrittenByTheGeneratorReadBackToTheArt) {
  const std::vector<ArtResource> shipped = Shipped();
  for (const ArtResource& resource : shipped) {
    SCOPED_TRACE(resource.name);
    const bool cursor = resource.kind == ResourceKind::Cursor;
    const std::string path =
        std::string(QO_GENERATED_DIR) + "/windows/" + resource.name + (cursor ? ".cur" : ".ico");
    const Bytes file = ReadFile(path);
    // A missing file reads as empty, so it is stopped here, where the message can still give its
    // path.
    ASSERT_FALSE(file.empty()) << path;
    ArtResource decoded;
    std::string error;
    ASSERT_TRUE(DecodeIconFile(file, &decoded, &error)) << error;
    ExpectSameImages(resource, decoded);
  }
  const Bytes script = ReadFile(std::string(QO_GENERATED_DIR) + "/windows/qo.rc");
  std::string version, error;
  ASSERT_TRUE(EmitVersionResource(QO_VERSION, &version, &error)) << error;
  // The whole script is compared as text. The first part already ends in a line break, so the
  // added one makes a blank line before the version resource.
  EXPECT_EQ(std::string(script.begin(), script.end()),
            EmitResourceScript(shipped, "MENU", *win::FindMenuResource("MENU")) + "\n" + version);
}

TEST(IconFile, OddSizesAndHotSpotsSurvive) {
  ArtResource icon;
  icon.kind = ResourceKind::Icon;
  icon.name = "T";
  std::vector<std::uint32_t> pixels;
  // Fifteen pixels cycle through transparent, black and a colour. The colours differ from each
  // other: i = 2 gives 0xFF0007CE and i = 14 gives 0xFF0036A2, well short of the alpha byte.
  for (int i = 0; i < 5 * 3; ++i) {
    pixels.push_back(i % 3 == 0 ? Transparent : i % 3 == 1 ? OpaqueBlack : 0xFF000000u | i * 999);
  }
  // At one byte a pixel, a row of 5 is padded to 8 bytes, so a wrong stride would shift the second
  // row.
  icon.images.push_back(Picture(5, 3, 0, 0, pixels));
  icon.images.push_back(Picture(1, 1, 0, 0, {0xFF123456u}));
  // 256 is written as 0 in the directory: one side of 256, the other not.
  icon.images.push_back(Picture(256, 2, 0, 0, std::vector<std::uint32_t>(512, OpaqueBlack)));
  icon.images.push_back(Picture(2, 256, 0, 0, std::vector<std::uint32_t>(512, OpaqueWhite)));
  ArtResource cursor;
  cursor.kind = ResourceKind::Cursor;
  cursor.name = "C";
  std::vector<std::uint32_t> mono;
  // A monochrome cursor can hold just these three kinds of pixel: transparent, black and white.
  for (int i = 0; i < 24 * 2; ++i)
    mono.push_back(i % 3 == 0 ? Transparent : i % 3 == 1 ? OpaqueBlack : OpaqueWhite);
  // The hot spot (23, 1) is the last column and last row of a 24 x 2 image, the furthest point
  // still inside it.
  cursor.images.push_back(Picture(24, 2, 23, 1, mono));
  for (const ArtResource& resource : {icon, cursor}) {
    ArtResource decoded;
    std::string error;
    ASSERT_TRUE(DecodeIconFile(EncodeIconFile(resource), &decoded, &error)) << error;
    ExpectSameImages(resource, decoded);
  }
}

TEST(IconFile, IconsAre256ColourImagesAndTheCursorIsMonochrome) {
  for (const ArtResource& resource : Shipped()) {
    const Bytes file = EncodeIconFile(resource);
    // The low byte of the header's type field, which is 1 for icons and 2 for cursors.
    const unsigned type = file[2];
    EXPECT_EQ(type, resource.kind == ResourceKind::Cursor ? 2u : 1u);
    for (size_t i = 0; i < resource.images.size(); ++i) {
      // The header takes 6 bytes and each directory entry 16, so the entry of image 1 starts at
      // byte 22.
      const size_t entry = 6 + 16 * i;
      // The directory entry: colour count two for the cursor, 0 (256) for
      // icons; then the cursor's hot spot, or the icons' planes and bits.
      const bool cursor = resource.kind == ResourceKind::Cursor;
      const ArtImage& image = resource.images[i];
      EXPECT_EQ(file[entry + 2], cursor ? 2u : 0u);
      // Two bytes, low one first; the shift binds tighter than the bitwise or, so bytes 1 and 0
      // give 1.
      EXPECT_EQ(file[entry + 4] | file[entry + 5] << 8, cursor ? image.hotX : 1);
      EXPECT_EQ(file[entry + 6] | file[entry + 7] << 8, cursor ? image.hotY : 8);
      // The offset field has four bytes, of which the lower three are read; that is enough for
      // files below 16 MB.
      const size_t offset = file[entry + 12] | file[entry + 13] << 8 | file[entry + 14] << 16;
      // The image starts with a bitmap header, whose bits-per-pixel field lies 14 bytes in.
      const unsigned bits = file[offset + 14];
      EXPECT_EQ(bits, resource.kind == ResourceKind::Cursor ? 1u : 8u) << resource.name;
    }
  }
}

TEST(IconFile, RejectsDamagedFilesWithoutReadingOutside) {
  const std::vector<ArtResource> resources = Shipped();
  // The patches below count on this first resource being an icon with two images: its first image
  // then starts at 6 + 16 * 2 = 38.
  const Bytes good = EncodeIconFile(resources.front());
  // Every shorter prefix of a good file is refused.
  for (size_t size = 0; size < good.size(); ++size) {
    // The prefix is copied into a vector of its own, so the bytes that were cut off do not follow
    // it in memory.
    const Bytes cut(good.begin(), good.begin() + static_cast<long>(size));
    ArtResource decoded;
    std::string error;
    ASSERT_FALSE(DecodeIconFile(cut, &decoded, &error)) << size;
    ASSERT_FALSE(error.empty());
  }
  struct Patch {
    size_t at;
    std::uint8_t value;
    const char* message;
  };
  // Each entry spoils one byte of the good file: the type at 2, the image count at 4, the reserved
  // field at 0, the first entry's width at 6, and the first image's bit depth and compression at
  // 38 + 14 and 38 + 16.
  const Patch patches[] = {
      {2, 3, "not an icon or cursor"},
      {4, 0, "no images"},
      {0, 1, "not an icon or cursor"},
      {6, 17, "size differs"},                       // directory width
      {6 + 16 * 2 + 14, 32, "not a palette image"},  // first image's bits per pixel
      {6 + 16 * 2 + 16, 1, "compressed"},
  };
  for (const Patch& patch : patches) {
    // A fresh copy each round, so a single patch is in force and the message can be put down to
    // it.
    Bytes bad = good;
    bad[patch.at] = patch.value;
    ArtResource decoded;
    std::string error;
    EXPECT_FALSE(DecodeIconFile(bad, &decoded, &error)) << patch.message;
    EXPECT_NE(error.find(patch.message), std::string::npos) << error;
  }
}

#ifdef QO_HAVE_LIBPNG
// Collects every shipped image, encoded in memory, and the generated icon files from disk, then
// decodes both with libpng, so the check does not lean on a reader of the project's own.
TEST(Png, ReadsBackWithLibpngAsTheSamePixels) {
  const std::vector<ArtResource> shipped = Shipped();
  struct Case {
    std::string name;
    ArtImage image;
    Bytes file;
  };
  std::vector<Case> cases;
  for (const ArtResource& resource : shipped) {
    for (const ArtImage& image : resource.images) {
      cases.push_back({resource.name, image, EncodePng(image)});
    }
  }
  // The desktop icons the install puts in place: A15 at the theme's sizes,
  // its 16 x 16 image scaled 3 times for 48, its 32 x 32 one 2 to 8 times.
  const ArtImage& a15Small = shipped.at(0).images.at(0);
  // Both references point into shipped, which therefore has to outlive the loop below. A missing
  // image makes at() throw, which fails the test rather than reading out of range.
  const ArtImage& a15Large = shipped.at(0).images.at(1);
  // Each size is the source's side times the factor. 48 has to come from the small image, 16 * 3,
  // because 32 does not divide it. The first element names std::tuple so that the type of the
  // whole list can be deduced.
  for (const auto& [size, image, factor] : {std::tuple{16, &a15Small, 1},
                                            {32, &a15Large, 1},
                                            {48, &a15Small, 3},
                                            {64, &a15Large, 2},
                                            {128, &a15Large, 4},
                                            {256, &a15Large, 8}}) {
    const std::string name = "qo-" + std::to_string(size) + ".png";
    // A generated file that is missing arrives here as empty bytes and fails when libpng begins to
    // read it.
    cases.push_back(
        {name, ScaleImage(*image, factor), ReadFile(std::string(QO_GENERATED_DIR) + "/" + name)});
  }
  for (const Case& c : cases) {
    const ArtImage& image = c.image;
    png_image png;
    // libpng's simplified interface wants the structure zeroed and its version set before the
    // first call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&png, c.file.data(), c.file.size()))
        << c.name << ": " << png.message;
    // Set between the two calls: the first fills in the file's own format, and the second converts
    // to whatever format stands here.
    png.format = PNG_FORMAT_BGRA;  // little-endian words 0xAARRGGBB
    // Both sides are checked before the pixels are read, because the buffer is sized from the art
    // and not from the file. A larger PNG would otherwise be written past its end.
    ASSERT_EQ(static_cast<int>(png.width), image.width);
    ASSERT_EQ(static_cast<int>(png.height), image.height);
    std::vector<std::uint32_t> pixels(image.argb.size());
    // A row stride of 0 means rows packed without gaps, which is how the art holds them.
    ASSERT_TRUE(png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) << png.message;
    EXPECT_EQ(pixels, image.argb) << c.name << " " << image.width;
  }
}
#endif

TEST(Scaling, EachPixelBecomesASquareBlockOfItsOwnColour) {
  ArtImage image;
  image.width = 3;
  image.height = 2;
  image.hotX = 1;
  image.hotY = 1;
  image.argb = {Transparent, OpaqueBlack, 0xFFFF0000u, OpaqueWhite, 0xFF00FF00u, 0xFF0000FFu};
  for (const int factor : {1, 2, 3, 8}) {
    SCOPED_TRACE(factor);
    const ArtImage scaled = ScaleImage(image, factor);
    ASSERT_EQ(scaled.width, 3 * factor);
    ASSERT_EQ(scaled.height, 2 * factor);
    // Checked before the loops, so that At stays within the pixel list; factor 3 needs 6 * 9 = 54
    // pixels.
    ASSERT_EQ(scaled.argb.size(), static_cast<size_t>(6 * factor * factor));
    // The hot spot moves to the top left pixel of its block: column 1 becomes column 3 at factor
    // 3.
    EXPECT_EQ(scaled.hotX, factor);
    for (int y = 0; y < scaled.height; ++y) {
      for (int x = 0; x < scaled.width; ++x) {
        // Integer division leads back to the source pixel: at factor 3, (7, 4) belongs to (2, 1),
        // whose block covers columns 6 to 8 and rows 3 to 5.
        ASSERT_EQ(scaled.At(x, y), image.At(x / factor, y / factor)) << x << "," << y;
      }
    }
  }
}

// 96 can be made from either image and takes the larger; 48 leaves 16 over when divided by 32 and
// takes the smaller. Neither side divides 40 or 8. Zero and -32 leave no remainder, yet they have
// to be refused as sizes.
TEST(Scaling, PicksTheLargestImageWhoseSideDividesTheSize) {
  // A copy, because the list that Shipped returns is gone at the end of this statement.
  const ArtResource a15 = Shipped().at(0);
  ASSERT_EQ(a15.images.size(), 2u);
  for (const auto& [size, side] : {std::pair{16, 16},
                                   {32, 32},
                                   {48, 16},
                                   {64, 32},
                                   {96, 32},
                                   {128, 32},
                                   {256, 32},
                                   {40, 0},
                                   {8, 0},
                                   {0, 0},
                                   {-32, 0}}) {
    const ArtImage* image = ImageForSize(a15, size);
    EXPECT_EQ(image == nullptr ? 0 : image->width, side) << size;
  }
}

// Parts left out count as zero, and leading zeros drop out of the numbers but stay in the text:
// "007.1" gives 7,1,0,0 and a ProductVersion of "007.1". Each part has to fit 16 bits, hence 65535
// as the upper bound.
TEST(VersionResource, GivesFourNumbersAndTheTextAsWritten) {
  for (const auto& [version, numbers] : {std::pair{"1.0", "1,0,0,0"},
                                         {"2", "2,0,0,0"},
                                         {"0.9.12", "0,9,12,0"},
                                         {"65535.0.1.2", "65535,0,1,2"},
                                         {"007.1", "7,1,0,0"}}) {
    SCOPED_TRACE(version);
    std::string script, error;
    ASSERT_TRUE(EmitVersionResource(version, &script, &error)) << error;
    // Searching backwards from position 0 can match nowhere but at the very start.
    EXPECT_EQ(script.rfind("1 VERSIONINFO\n", 0), 0u);
    // The line breaks on both sides tie the match to a whole line, so extra digits or a fifth
    // number would not pass.
    EXPECT_NE(script.find(std::string("\nFILEVERSION ") + numbers + "\n"), std::string::npos);
    EXPECT_NE(script.find(std::string("\nPRODUCTVERSION ") + numbers + "\n"), std::string::npos);
    EXPECT_NE(script.find(std::string("VALUE \"ProductVersion\", \"") + version + "\"\n"),
              std::string::npos);
    EXPECT_NE(script.find("VALUE \"ProductName\", \"Qo\"\n"), std::string::npos);
  }
}

TEST(VersionResource, RejectsWhatIsNotOneToFourNumbers) {
  for (const char* version : {"", "1.", ".1", "1..0", "1.0.0.0.0", "65536", "1.65536", "1.0a", "-1",
                              "1.0 ", " 1.0", "1,0", "v1", "123456"}) {
    // The text set here shows that a refused version leaves the output as it was, with nothing
    // half written.
    std::string script = "untouched", error;
    EXPECT_FALSE(EmitVersionResource(version, &script, &error)) << '"' << version << '"';
    EXPECT_NE(error.find("version"), std::string::npos) << error;
    EXPECT_EQ(script, "untouched");
  }
}

TEST(LinkedTables, HoldExactlyTheShippedArtFoundByNameInAnyCase) {
  for (const ArtResource& resource : Shipped()) {
    SCOPED_TRACE(resource.name);
    // Icons and cursors are looked up apart, so the kind has to choose the function; FISH is found
    // as a cursor and not as an icon.
    const Resource* linked = resource.kind == ResourceKind::Cursor
                                 ? FindCursor(resource.name.c_str())
                                 : FindIcon(resource.name.c_str());
    ASSERT_NE(linked, nullptr);
    // Fatal, because the loop indexes the art with the linked table's count.
    ASSERT_EQ(linked->count, static_cast<int>(resource.images.size()));
    for (int i = 0; i < linked->count; ++i) {
      const Image& image = linked->images[i];
      const ArtImage& art = resource.images[static_cast<size_t>(i)];
      EXPECT_EQ(image.width, art.width);
      EXPECT_EQ(image.height, art.height);
      EXPECT_EQ(image.hotX, art.hotX);
      EXPECT_EQ(image.hotY, art.hotY);
      // The linked pixels are a bare pointer without a length, so the art's own pixel count says
      // how many to read.
      EXPECT_EQ(std::vector<std::uint32_t>(image.argb, image.argb + art.argb.size()), art.argb);
    }
  }
  // Compares addresses: both spellings have to find the same entry, not two equal ones.
  EXPECT_EQ(FindIcon("a15"), FindIcon("A15"));
  EXPECT_EQ(FindCursor("fish"), FindCursor("FISH"));
  EXPECT_EQ(FindIcon("FISH"), nullptr) << "a cursor is no icon";
  EXPECT_EQ(FindCursor("A15"), nullptr);
  // A1 is a beginning of a stored name and A155 a longer one; neither may match, so the whole name
  // counts.
  EXPECT_EQ(FindIcon("A1"), nullptr);
  EXPECT_EQ(FindIcon("A155"), nullptr);
  EXPECT_EQ(FindIcon(nullptr), nullptr);
  EXPECT_NE(win::FindMenuResource("menu"), nullptr);
  EXPECT_EQ(win::FindMenuResource("MENU2"), nullptr);
  EXPECT_EQ(win::FindMenuResource("MEN"), nullptr);
  EXPECT_EQ(win::FindMenuResource(nullptr), nullptr);
}

// The sizes 16 and 32 are equally far from 24, which goes to the larger. 23 is 7 away from 16 and
// 9 from 32, so it gets the smaller. Requests beyond either end get the nearest image.
TEST(LinkedTables, BestImagePicksTheClosestSizePreferringLarger) {
  const Resource* a15 = FindIcon("A15");
  ASSERT_NE(a15, nullptr);
  const struct {
    int asked;
    int width;
  } cases[] = {{1, 16}, {16, 16}, {23, 16}, {24, 32}, {25, 32}, {32, 32}, {256, 32}};
  for (const auto& c : cases) EXPECT_EQ(BestImage(*a15, c.asked)->width, c.width) << c.asked;
  // Whatever their order: the larger first, a tie still goes to it.
  const Image images[] = {{32, 32, 0, 0, nullptr}, {16, 16, 0, 0, nullptr}};
  // With the larger image first, the tie at 24 cannot be settled by position in the table.
  const Resource largerFirst{"L", images, 2};
  for (const auto& c : cases) EXPECT_EQ(BestImage(largerFirst, c.asked)->width, c.width) << c.asked;
}

// The menu is a flat list in which PopupBegin and PopupEnd bracket the pop-up's items. About
// follows PopupEnd and so sits on the bar itself.
TEST(Menu, TableHoldsTheGamePopUpAndAboutWithTheirCommands) {
  const win::MenuTemplate* menu = win::FindMenuResource("MENU");
  ASSERT_NE(menu, nullptr);
  using K = win::MenuItemKind;
  const struct {
    K kind;
    const char* text;
    unsigned id;
  } expected[] = {
      {K::PopupBegin, "Game", 0},         {K::Command, "New", 10001},
      {K::Command, "Champions", 10002},   {K::Command, "Statistics", 10003},
      {K::Separator, nullptr, 11001},     {K::Command, "Little (13)", 20003},
      {K::Command, "Medium (45)", 20004}, {K::Command, "Greatest (69)", 20005},
      {K::Separator, nullptr, 11001},     {K::Command, "Exit", 30006},
      {K::PopupEnd, nullptr, 0},          {K::Command, "About", 40001},
  };
  // Fatal, since the loop below indexes the expected rows with the table's count.
  ASSERT_EQ(menu->count, static_cast<int>(std::size(expected)));
  for (int i = 0; i < menu->count; ++i) {
    const win::MenuItem& item = menu->items[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(item.kind, expected[i].kind);
    if (expected[i].text == nullptr) {
      EXPECT_EQ(item.text, nullptr);
    } else {
      // Stops on a null text before the string functions below would follow it.
      ASSERT_NE(item.text, nullptr);
      EXPECT_STREQ(item.text, expected[i].text);
      EXPECT_EQ(std::strchr(item.text, '&'), nullptr) << "no access-key markers";
    }
    // The zeros in the expected rows for the pop-up's begin and end are fillers and are not
    // compared.
    if (expected[i].kind == K::Command || expected[i].kind == K::Separator) {
      EXPECT_EQ(item.id, expected[i].id);
    }
  }
  EXPECT_EQ(win::FindMenuResource("menu"), menu);
  EXPECT_EQ(win::FindMenuResource("MENU2"), nullptr);
  EXPECT_EQ(win::FindMenuResource("MEN"), nullptr);
  EXPECT_EQ(win::FindMenuResource(""), nullptr);
  EXPECT_EQ(win::FindMenuResource(nullptr), nullptr);
}

TEST(ResourceScript, NamesTheFilesAndWritesTheMenuFromTheTable) {
  const std::string script = EmitResourceScript(Shipped(), "MENU", *win::FindMenuResource("MENU"));
  const std::string expected =
      "\"MENU\" MENU\n"
      "BEGIN\n"
      "  POPUP \"Game\"\n"
      "  BEGIN\n"
      "    MENUITEM \"New\", 10001\n"
      "    MENUITEM \"Champions\", 10002\n"
      "    MENUITEM \"Statistics\", 10003\n"
      "    MENUITEM SEPARATOR\n"
      "    MENUITEM \"Little (13)\", 20003\n"
      "    MENUITEM \"Medium (45)\", 20004\n"
      "    MENUITEM \"Greatest (69)\", 20005\n"
      "    MENUITEM SEPARATOR\n"
      "    MENUITEM \"Exit\", 30006\n"
      "  END\n"
      "  MENUITEM \"About\", 40001\n"
      "END\n"
      "\n"
      "A15 ICON \"A15.ico\"\n"
      "A16 ICON \"A16.ico\"\n"
      "FISH CURSOR \"FISH.cur\"\n";
  // If the script had no line break, npos + 1 would wrap round to 0 and the whole text would be
  // compared.
  const size_t body = script.find('\n') + 1;  // after the heading comment
  EXPECT_EQ(script.substr(0, 2), "//");
  EXPECT_EQ(script.substr(body), expected);
}

// In a resource script a quote inside a string is written twice, and a single ampersand marks an
// access key, so a literal one is doubled as well.
TEST(ResourceScript, QuotesAndAmpersandsAreDoubled) {
  const win::MenuItem items[] = {{win::MenuItemKind::Command, "Say \"hi\" & go", 7}};
  const std::string script = EmitResourceScript({}, "M", {items, 1});
  EXPECT_NE(script.find("MENUITEM \"Say \"\"hi\"\" && go\", 7\n"), std::string::npos) << script;
}

}  // namespace
}  // namespace res
