// The files made from Qo's pixel art: the Windows icon and cursor files, a
// PNG for Linux desktops, the C++ tables the SDL game is linked with, and the
// resource script fragment the Windows build compiles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resources/art.h"
#include "shell/win.h"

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

// C++ source defining res::generatedIcons and res::generatedCursors
// (resources/generated.h) from the art.
std::string EmitCppTables(const std::vector<ArtResource>& resources);

// The resource script lines for the art (referring to NAME.ico and NAME.cur
// next to the script) and the menu.
std::string EmitResourceScript(const std::vector<ArtResource>& resources, const char* menuName,
                               const win::MenuTemplate& menu);

// The VERSIONINFO resource for a version of one to four dot-separated
// numbers from 0 to 65535 ("1.0" is file version 1.0.0.0): the file
// properties of qo.exe. False with a message for any other version text.
bool EmitVersionResource(const std::string& version, std::string* out, std::string* error);

}  // namespace res
