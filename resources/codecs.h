// The image files made from Qo's pixel art and read back: the Windows icon
// and cursor files and the PNGs of the Linux desktop icons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resources/art.h"

namespace res {

using Bytes = std::vector<std::uint8_t>;

// An .ico (each image 8 bits a pixel, 256-colour palette, transparency
// mask) or a .cur (one image, 1 bit a pixel, hot spot in its directory).
Bytes EncodeIconFile(const ArtResource& resource);
// Reads back what EncodeIconFile writes, and other palette images of 1, 4
// or 8 bits with a mask. False with a message for anything else.
bool DecodeIconFile(const Bytes& file, ArtResource* out, std::string* error);

// A 32-bit RGBA PNG of the image.
Bytes EncodePng(const ArtImage& image);

// The image `factor` times as wide and high, each pixel a square block: no
// smoothing, so the pixel art stays crisp at desktop icon sizes.
ArtImage ScaleImage(const ArtImage& image, int factor);
// The largest of the resource's square images whose side divides `size`, or
// null: the one that scales to `size` by the smallest whole factor.
const ArtImage* ImageForSize(const ArtResource& resource, int size);

}  // namespace res
