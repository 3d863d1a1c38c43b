// The faces on Linux: fontconfig finds the face for a name and weight, and
// the start-up faces are prepared ahead on a thread of their own.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "drawing/software/face_lookup.h"
#include "drawing/software/fonts.h"

namespace gfx::sw {

namespace {

// The families that stand for a face name with its metrics.
std::vector<std::string> CompatibleFamilies(const std::string& lowerName) {
  if (lowerName == "arial") return {"arial", "liberation sans"};
  if (lowerName == "courier new") return {"courier new", "liberation mono"};
  if (lowerName == "times new roman") return {"times new roman", "liberation serif"};
  return {lowerName};
}

// Set on the thread of PrepareFaces, which must not end the program: a
// failure there unwinds to the thread's top, and the main thread meets it again.
thread_local bool onPreparer = false;

// Never destroyed; joined before anything else uses the fonts.
std::thread& Preparer() {
  static std::thread* thread = new std::thread;
  return *thread;
}

}  // namespace

FT_Error NewFreeType(FT_Library* library) { return FT_Init_FreeType(library); }

bool StartFaceLookup() {
  // fontconfig's configuration and caches stay to the process's end: other
  // users of fontconfig in the process (a window decoration plugin) may
  // still hold them, and an exit-time FcFini then aborts.
  if (!FcInit()) NoFace("any", "fontconfig could not be initialised");
  return true;
}

// fontconfig's weight scale, which the lookups take.
int LookupWeight(int openTypeWeight) { return FcWeightFromOpenType(openTypeWeight); }

FoundFace FindFace(const std::string& name, int fcWeight) {
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) NoFace(name, "fontconfig ran out of memory");
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, fcWeight);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) NoFace(name, "fontconfig found no font at all");

  FcChar8* file = nullptr;
  FcBool scalable = FcFalse;
  if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) {
    FcPatternDestroy(match);
    NoFace(name, "fontconfig found no font file");
  }
  if (FcPatternGetBool(match, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) {
    FcPatternDestroy(match);
    NoFace(name, "fontconfig found only bitmap fonts");
  }
  FoundFace found;
  FcPatternGetInteger(match, FC_INDEX, 0, &found.index);

  const std::vector<std::string> wanted = CompatibleFamilies(LowerName(name));
  bool compatible = false;
  FcChar8* family = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
    const std::string f = reinterpret_cast<const char*>(family);
    if (i == 0) found.family = f;
    if (std::find(wanted.begin(), wanted.end(), LowerName(f)) != wanted.end()) {
      compatible = true;
      found.family = f;
      break;
    }
  }
  found.file = reinterpret_cast<const char*>(file);
  FcPatternDestroy(match);
  if (!compatible && FirstWarningAbout(LowerName(name))) {
    std::fprintf(stderr,
                 "qo: warning: font \"%s\" is \"%s\" (%s), not a metric-compatible face; text "
                 "will not look as on Windows (install fonts-liberation)\n",
                 name.c_str(), found.family.c_str(), found.file.c_str());
  }
  return found;
}

bool OnPreparer() { return onPreparer; }

void PrepareFaces(const std::vector<FontPreparation>& fonts) {
  std::thread& preparer = Preparer();
  if (preparer.joinable()) return;
  preparer = std::thread([fonts] {
    onPreparer = true;
    try {
      for (const FontPreparation& prepared : fonts) {
        const FontInstance font = ResolveFont(prepared.request);
        for (const char c : prepared.characters) GlyphOf(font, static_cast<unsigned char>(c));
      }
    } catch (const PreparationFailed&) {
      // Left as it is: the same request on the main thread reports it.
    }
  });
}

void AwaitPreparedFaces() {
  if (onPreparer) return;
  std::thread& preparer = Preparer();
  if (preparer.joinable()) preparer.join();
}

}  // namespace gfx::sw
