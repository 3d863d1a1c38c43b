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

// C++ source defining res::generatedIcons and res::generatedCursors
// (resources/generated.h) from the art.
std::string EmitCppTables(const std::vector<ArtResource>& resources);

// The resource script lines for the art (referring to NAME.ico and NAME.cur
// next to the script) and the menu.
std::string EmitResourceScript(const std::vector<ArtResource>& resources, const char* menuName,
                               const win::MenuTemplate& menu);

}  // namespace res
