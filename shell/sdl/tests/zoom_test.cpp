// Where the window's zoom comes from: the option and QO_ZOOM, the desktop's
// GDK_SCALE and Xft.dpi, and the fit to the display.
#include "shell/sdl/zoom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace win::sdl {
namespace {

TEST(Zoom, ParsesOnlyWholeNumbersFromOneToEight) {
  const std::pair<const char*, int> cases[] = {
      {"1", 1},  {"2", 2},  {"8", 8},   {"0", 0},  {"9", 0},
      {"10", 0}, {"", 0},   {"-2", 0},  {"+2", 0}, {" 2", 0},
      {"2 ", 0}, {"2x", 0}, {"1.5", 0}, {"02", 2}, {"99999999999999999999", 0},
  };
  for (const auto& [text, zoom] : cases) EXPECT_EQ(ParseZoom(text), zoom) << '"' << text << '"';
  EXPECT_EQ(ParseZoom(nullptr), 0);
}

// What `warnings` received.
std::string Written(std::FILE* warnings) {
  std::rewind(warnings);
  std::string text;
  for (int c = std::fgetc(warnings); c != EOF; c = std::fgetc(warnings))
    text.push_back(static_cast<char>(c));
  return text;
}

TEST(Zoom, FollowsGdkScaleThenXftDpi) {
  struct Case {
    const char* gdkScale;
    const char* resources;
    int zoom;
    const char* warning;  // the one warning line, whole; null: none
  };
  const Case cases[] = {
      {nullptr, nullptr, 1, nullptr},
      {"2", nullptr, 2, nullptr},
      {"3", "Xft.dpi:\t96\n", 3, nullptr},  // GDK_SCALE first
      {"8", nullptr, 8, nullptr},
      {"12", nullptr, 1,
       "qo: GDK_SCALE=\"12\" is no scale from 1 to 8; ignored\n"},  // out of range: ignored
      {"0", "Xft.dpi:\t192\n", 2,
       "qo: GDK_SCALE=\"0\" is no scale from 1 to 8; ignored\n"},  // no scale: the resources
      {"1.5", "Xft.dpi:\t288\n", 3, "qo: GDK_SCALE=\"1.5\" is no scale from 1 to 8; ignored\n"},
      {"abc", nullptr, 1, "qo: GDK_SCALE=\"abc\" is no scale from 1 to 8; ignored\n"},
      {"", "Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2, nullptr},
      {nullptr, "Xft.dpi: 191.9", 1, nullptr},  // rounded down
      {nullptr, "Xft.dpi:\t144\n", 1, nullptr},
      {nullptr, "Xft.dpi:\t72\n", 1, nullptr},
      {nullptr, "Xft.dpi:\t2000\n", 8, nullptr},
      {nullptr, "Xft.dpix:\t192\n", 1, nullptr},  // another resource
      {nullptr, "xft.dpi:\t192\n", 1, nullptr},   // names are case-sensitive
      {nullptr, "Xft.dpi:\tbig\n", 1, "qo: the X resource Xft.dpi is no number; ignored\n"},
      {nullptr, "Xft.dpi:\n192\n", 1,
       "qo: the X resource Xft.dpi is no number; ignored\n"},  // no value on its line
      {nullptr, "  Xft.dpi : 192", 2, nullptr},
  };
  for (const Case& c : cases) {
    const std::string resources = c.resources != nullptr ? c.resources : "";
    const std::string what =
        std::string(c.gdkScale != nullptr ? c.gdkScale : "(unset)") + " / " + resources;
    std::FILE* warnings = std::tmpfile();
    ASSERT_NE(warnings, nullptr);
    EXPECT_EQ(DesktopZoom(
                  c.gdkScale, [&] { return resources; }, warnings),
              c.zoom)
        << what;
    const std::string written = Written(warnings);
    std::fclose(warnings);
    if (c.warning == nullptr) {
      EXPECT_EQ(written, "") << what;
    } else {
      EXPECT_EQ(written, c.warning) << what;
    }
  }
}

TEST(Zoom, TheResourcesAreAskedForOnlyWithoutAnIntegerScale) {
  int asked = 0;
  const auto resources = [&] {
    ++asked;
    return std::string("Xft.dpi:\t192\n");
  };
  EXPECT_EQ(DesktopZoom("3", resources, nullptr), 3);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(DesktopZoom(nullptr, resources, nullptr), 2);
  EXPECT_EQ(asked, 1);
}

TEST(Zoom, IsReducedUntilTheWindowFits) {
  // The game's window: 481 x 400 of bar and client, a frame of 6 x 24.
  struct Case {
    int zoom;
    int usableWidth;
    int usableHeight;
    int fitted;
  };
  const Case cases[] = {
      {2, 3840, 2160, 2}, {8, 3840, 2160, 5},                      // 400 * 5 + 24 = 2024 fits 2160
      {3, 1920, 1080, 2}, {2, 1024, 768, 1},    {2, 968, 824, 2},  // exactly
      {2, 967, 824, 1},   {2, 968, 823, 1},     {1, 100, 100, 1},  // never below 1
      {0, 3840, 2160, 1}, {9, 10000, 10000, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitZoom(c.zoom, 481, 400, 6, 24, c.usableWidth, c.usableHeight), c.fitted)
        << c.zoom << " on " << c.usableWidth << " x " << c.usableHeight;
  }
}

}  // namespace
}  // namespace win::sdl
