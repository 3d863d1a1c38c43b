// The source text made from Qo's pixel art and menu: the C++ tables the SDL
// game is linked with, and the resource script the Windows build compiles.
#pragma once

#include <string>
#include <vector>

#include "resources/art.h"
#include "shell/win.h"

namespace res {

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
