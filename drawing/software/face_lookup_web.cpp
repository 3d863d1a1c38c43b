// The faces in the browser: no fontconfig and no threads. The page brings
// the faces the game draws with (shell/sdl/web/CMakeLists.txt), a table here
// stands for the lookup, and each face is opened when first drawn.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_SYSTEM_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "drawing/software/face_lookup.h"
#include "drawing/software/fonts.h"

// FreeType's own modules, added one by one (NewFreeType).
extern "C" {
extern const FT_Module_Class tt_driver_class;
extern const FT_Module_Class sfnt_module_class;
extern const FT_Module_Class ft_raster1_renderer_class;
}

namespace gfx::sw {

namespace {

// The browser's FreeType holds only what the game's faces need: TrueType
// outlines drawn one bit deep. FT_Init_FreeType would link in every driver
// FreeType has (CFF, Type 1, PCF, BDF and more, with their decompressors),
// a sixth of the module the page compiles before the first board.
void* FreeTypeAlloc(FT_Memory, long size) { return std::malloc(static_cast<std::size_t>(size)); }
void FreeTypeFree(FT_Memory, void* block) { std::free(block); }
void* FreeTypeRealloc(FT_Memory, long, long size, void* block) {
  return std::realloc(block, static_cast<std::size_t>(size));
}

// The Liberation faces that fontconfig's metric aliases choose for the
// game's face names and weights (only those the game draws with). The
// weight is the OpenType one; bold is nearer from above 550, as
// fontconfig's nearest weight picks it. A family without the weight asked
// for gives its other face, as fontconfig does with a family of one weight.
struct BundledFace {
  const char* lowerName;
  bool bold;
  const char* family;
  const char* file;
};
constexpr BundledFace bundledFaces[] = {
    {"arial", false, "Liberation Sans", "/fonts/LiberationSans-Regular.ttf"},
    {"courier new", true, "Liberation Mono", "/fonts/LiberationMono-Bold.ttf"},
};

const BundledFace* BundledFaceOf(const std::string& lowerName, bool bold) {
  const BundledFace* found = nullptr;
  for (const BundledFace& face : bundledFaces) {
    if (lowerName == face.lowerName && (found == nullptr || face.bold == bold)) found = &face;
  }
  return found;
}

}  // namespace

FT_Error NewFreeType(FT_Library* library) {
  static FT_MemoryRec_ memory{nullptr, &FreeTypeAlloc, &FreeTypeFree, &FreeTypeRealloc};
  if (const FT_Error error = FT_New_Library(&memory, library)) return error;
  for (const FT_Module_Class* module :
       {&sfnt_module_class, &tt_driver_class, &ft_raster1_renderer_class}) {
    if (const FT_Error error = FT_Add_Module(*library, module)) {
      FT_Done_Library(*library);
      *library = nullptr;
      return error;
    }
  }
  return 0;
}

bool StartFaceLookup() { return false; }  // the table needs no set-up

int LookupWeight(int openTypeWeight) { return openTypeWeight; }

FoundFace FindFace(const std::string& name, int weight) {
  const bool bold = weight > 550;
  const std::string lower = LowerName(name);
  const BundledFace* found = BundledFaceOf(lower, bold);
  if (found == nullptr) {  // as fontconfig answers an unknown name: the sans face
    found = BundledFaceOf("arial", bold);
    if (FirstWarningAbout(lower)) {
      std::fprintf(stderr,
                   "qo: warning: font \"%s\" is \"%s\" (%s), not a metric-compatible face; "
                   "text will not look as on Windows\n",
                   name.c_str(), found->family, found->file);
    }
  }
  return FoundFace{found->file, 0, found->family};
}

// No threads: each face is found and rendered when first drawn.
bool OnPreparer() { return false; }
void PrepareFaces(const std::vector<FontPreparation>&) {}
void AwaitPreparedFaces() {}

}  // namespace gfx::sw
