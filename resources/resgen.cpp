// qo-resgen: makes Qo's resource files from the pixel art and the menu table.
//
//   qo-resgen MANIFEST cpp OUT.cpp            C++ tables for the SDL game (and
//                                             OUT.cpp.d, the inputs it read)
//   qo-resgen MANIFEST windows FOLDER [VERSION]
//                                             NAME.ico, NAME.cur and qo.rc for
//                                             the Windows build (with the
//                                             version resource when given)
//   qo-resgen MANIFEST png NAME SIZE OUT.png  an icon SIZE pixels square as a
//                                             PNG, its image scaled up by a
//                                             whole factor where needed
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "resources/art.h"
#include "resources/codecs.h"
#include "resources/emitters.h"
#include "shell/win.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: qo-resgen MANIFEST cpp OUT.cpp\n"
               "       qo-resgen MANIFEST windows FOLDER [VERSION]\n"
               "       qo-resgen MANIFEST png NAME SIZE OUT.png\n");
  return 2;
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) {
    std::fprintf(stderr, "qo-resgen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}
bool WriteFile(const std::string& path, const std::string& text) {
  return WriteFile(path, text.data(), text.size());
}
bool WriteFile(const std::string& path, const res::Bytes& bytes) {
  return WriteFile(path, bytes.data(), bytes.size());
}

// A make-style dependency file, so that the build remakes the tables when any
// picture the manifest names changes.
bool WriteDepfile(const std::string& target, const std::string& manifest) {
  std::vector<std::string> inputs;
  std::string error;
  if (!res::ManifestInputs(manifest, &inputs, &error)) {
    std::fprintf(stderr, "qo-resgen: %s\n", error.c_str());
    return false;
  }
  std::string text = target + ": " + manifest;
  for (const std::string& input : inputs) text += " \\\n  " + input;
  return WriteFile(target + ".d", text + "\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string manifest = argv[1];
  const std::string mode = argv[2];
  std::vector<res::ArtResource> resources;
  std::string error;
  if (!res::ReadManifest(manifest, &resources, &error)) {
    std::fprintf(stderr, "qo-resgen: %s\n", error.c_str());
    return 1;
  }

  if (mode == "cpp" && argc == 4) {
    return WriteFile(argv[3], res::EmitCppTables(resources)) && WriteDepfile(argv[3], manifest) ? 0
                                                                                                : 1;
  }
  if (mode == "windows" && (argc == 4 || argc == 5)) {
    const std::string folder = std::string(argv[3]) + "/";
    for (const res::ArtResource& resource : resources) {
      const char* extension = resource.kind == res::ResourceKind::Cursor ? ".cur" : ".ico";
      if (!WriteFile(folder + resource.name + extension, res::EncodeIconFile(resource))) return 1;
    }
    const win::MenuTemplate* menu = win::FindMenuResource("MENU");
    if (menu == nullptr) {
      std::fprintf(stderr, "qo-resgen: no menu \"MENU\" in the table\n");
      return 1;
    }
    std::string script = res::EmitResourceScript(resources, "MENU", *menu);
    if (argc == 5) {
      std::string version;
      if (!res::EmitVersionResource(argv[4], &version, &error)) {
        std::fprintf(stderr, "qo-resgen: %s\n", error.c_str());
        return 1;
      }
      script += "\n" + version;
    }
    return WriteFile(folder + "qo.rc", script) ? 0 : 1;
  }
  if (mode == "png" && argc == 6) {
    const int size = std::atoi(argv[4]);
    for (const res::ArtResource& resource : resources) {
      if (resource.name != argv[3]) continue;
      if (const res::ArtImage* image = res::ImageForSize(resource, size)) {
        const res::ArtImage scaled = res::ScaleImage(*image, size / image->width);
        return WriteFile(argv[5], res::EncodePng(scaled)) ? 0 : 1;
      }
    }
    std::fprintf(stderr, "qo-resgen: no image of %s scales to %s pixels by a whole factor\n",
                 argv[3], argv[4]);
    return 1;
  }
  return Usage();
}
