// Qo's pictures as text: each icon image and the cursor is one file, a grid
// of characters with a legend, so that the art is edited and reviewed as text
// and every output format (C++ tables, .ico, .cur, .png) is made from it.
//
//   # comment
//   size 32 32
//   hotspot 0 0          (cursors only; default 0 0)
//   colour . transparent
//   colour K 000000
//   pixels
//   <height lines of width characters, each one of the legend>
//
// A manifest names the resources and the files they are made of:
//
//   icon A15 art/a15-16.txt art/a15-32.txt
//   cursor FISH art/fish.txt
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace res {

// Pixels are 0xAARRGGBB, row by row from the top; alpha is 0 (transparent)
// or 255: the formats the art is written to know nothing in between.
struct ArtImage {
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  std::vector<std::uint32_t> argb;

  std::uint32_t At(int x, int y) const { return argb[static_cast<size_t>(y * width + x)]; }
};

inline constexpr std::uint32_t Transparent = 0x00000000u;
inline constexpr std::uint32_t OpaqueBlack = 0xFF000000u;
inline constexpr std::uint32_t OpaqueWhite = 0xFFFFFFFFu;

enum class ResourceKind { Icon, Cursor };

struct ArtResource {
  ResourceKind kind = ResourceKind::Icon;
  std::string name;
  std::vector<ArtImage> images;
};

// Each returns false and sets `error` ("file:line: what") on a malformed
// source. `name` is only used in messages.
bool ParseArt(const std::string& text, const std::string& name, ArtImage* out, std::string* error);
bool ReadArtFile(const std::string& path, ArtImage* out, std::string* error);
// Paths in the manifest are relative to the manifest's own folder. An icon's
// images have distinct sizes; a cursor is one image of
// black, white and transparent pixels, its width a multiple of 8.
bool ReadManifest(const std::string& path, std::vector<ArtResource>* out, std::string* error);
// The files a manifest refers to, for build dependencies.
bool ManifestInputs(const std::string& path, std::vector<std::string>* out, std::string* error);

}  // namespace res
