// Where the software canvas's fonts get their faces: what fonts.cpp asks of
// the platform it is built for. One file implements it per build, chosen by
// CMake: face_lookup_fontconfig.cpp (Linux: fontconfig finds the faces, and
// they are prepared ahead on a thread) and face_lookup_web.cpp (the browser:
// a table of the faces the page brings, no threads).
//
// Private to drawing/software/.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace gfx::sw {

// ---- Given by fonts.cpp ----

// Says on standard error that no scalable face was found for `name`, and
// why, and ends the program with exit code 1; on the thread that prepares
// faces ahead (OnPreparer), unwinds to that thread's top instead by throwing
// PreparationFailed, so that the main thread meets the failure again.
[[noreturn]] void NoFace(const std::string& name, const char* why);
struct PreparationFailed {};

// `name` in ASCII lower case, as face names are compared.
std::string LowerName(const std::string& name);

// True the first time it is asked about `lowerName`: a face name that gets
// another face is warned about once.
bool FirstWarningAbout(const std::string& lowerName);

// ---- Given by the platform's file ----

// FreeType with the modules the faces need.
FT_Error NewFreeType(FT_Library* library);

// Sets up the lookup, once per process; true when that made a set-up call
// (fontconfig's FcInit), false where there is none to make. NoFace when it
// cannot be set up.
bool StartFaceLookup();

// The weight the lookup takes for an OpenType weight (100 to 1000).
int LookupWeight(int openTypeWeight);

// The face file the platform chooses for a face name at a lookup weight:
// the name's own face or one with its metrics, else the platform's nearest
// (warned about once per name on standard error). NoFace when there is none.
struct FoundFace {
  std::string file;    // the face file's path
  int index = 0;       // the face's index in it
  std::string family;  // the family it is known by
};
FoundFace FindFace(const std::string& name, int lookupWeight);

// Whether this thread is the one that prepares faces ahead (PrepareFaces in
// fonts.h, which the platform's file also implements).
bool OnPreparer();

}  // namespace gfx::sw
