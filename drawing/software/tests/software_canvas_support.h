// Small memory canvases for the software canvas's tests, read back as
// pictures: one character a pixel, from a table of colours.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "drawing/gdi.h"
#include "drawing/software/surface.h"
#include "tests/support/case_name.h"

namespace gfx::sw {

inline bool operator==(const LiveObjects& a, const LiveObjects& b) {
  return a.dcs == b.dcs && a.brushes == b.brushes && a.pens == b.pens && a.fonts == b.fonts &&
         a.bitmaps == b.bitmaps;
}
inline std::ostream& operator<<(std::ostream& out, const LiveObjects& o) {
  return out << "{dcs " << o.dcs << ", brushes " << o.brushes << ", pens " << o.pens << ", fonts "
             << o.fonts << ", bitmaps " << o.bitmaps << "}";
}

}  // namespace gfx::sw

namespace qo::software_test {

// A memory context with its own bitmap, filled with `background`.
class Canvas {
 public:
  Canvas(int width, int height, gfx::Colour background = gfx::Rgb(9, 9, 9))
      : width_(width), height_(height) {
    dc_ = gfx::CreateCompatibleDC(nullptr);
    bitmap_ = gfx::CreateCompatibleBitmap(dc_, width, height);
    oldBitmap_ = gfx::SelectObject(dc_, bitmap_);
    Fill(background);
  }
  ~Canvas() {
    gfx::SelectObject(dc_, oldBitmap_);
    gfx::DeleteDC(dc_);
    gfx::DeleteObject(bitmap_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  gfx::Dc dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }

  void Fill(gfx::Colour colour) {
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) gfx::SetPixel(dc_, x, y, colour);
    }
  }

  std::vector<gfx::Colour> Pixels() const {
    std::vector<gfx::Colour> out;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) out.push_back(gfx::GetPixel(dc_, x, y));
    }
    return out;
  }

  // One row of characters a pixel row; a colour missing from `legend` is '?'.
  std::vector<std::string> Picture(const std::map<gfx::Colour, char>& legend) const {
    std::vector<std::string> rows;
    for (int y = 0; y < height_; ++y) {
      std::string row;
      for (int x = 0; x < width_; ++x) {
        const auto it = legend.find(gfx::GetPixel(dc_, x, y));
        row += it == legend.end() ? '?' : it->second;
      }
      rows.push_back(row);
    }
    return rows;
  }

 private:
  int width_;
  int height_;
  gfx::Dc dc_ = nullptr;
  gfx::Bitmap bitmap_ = nullptr;
  gfx::Bitmap oldBitmap_ = nullptr;
};

// Checks that a test gives back every object it made.
class SoftwareCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override { before_ = gfx::sw::CountLiveObjects(); }
  void TearDown() override { EXPECT_EQ(gfx::sw::CountLiveObjects(), before_) << "objects leaked"; }
  gfx::sw::LiveObjects before_;
};

template <class Param>
class SoftwareCanvasCaseTest : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override { before_ = gfx::sw::CountLiveObjects(); }
  void TearDown() override { EXPECT_EQ(gfx::sw::CountLiveObjects(), before_) << "objects leaked"; }
  gfx::sw::LiveObjects before_;
};

}  // namespace qo::software_test
