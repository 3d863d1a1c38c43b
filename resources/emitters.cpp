#include "resources/emitters.h"

#include <cstdio>

namespace res {
namespace {

// Quotes a string for a resource script: quotes are doubled, and so is '&',
// which the menu would otherwise take as an access-key marker.
std::string RcString(const char* text) {
  std::string quoted = "\"";
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '"' || *c == '&') quoted += *c;
    quoted += *c;
  }
  return quoted + "\"";
}

}  // namespace

std::string EmitCppTables(const std::vector<ArtResource>& resources) {
  std::string out =
      "// Made by qo-resgen from resources/manifest.txt and the pixel art it names.\n"
      "#include \"resources/generated.h\"\n\nnamespace res {\nnamespace {\n\n";
  char buffer[64];
  for (const ArtResource& resource : resources) {
    for (size_t i = 0; i < resource.images.size(); ++i) {
      const ArtImage& image = resource.images[i];
      std::snprintf(buffer, sizeof buffer, "const std::uint32_t %s_%zu[] = {",
                    resource.name.c_str(), i);
      out += buffer;
      for (size_t p = 0; p < image.argb.size(); ++p) {
        std::snprintf(buffer, sizeof buffer, "%s0x%08Xu,", p % 8 == 0 ? "\n    " : " ",
                      static_cast<unsigned>(image.argb[p]));
        out += buffer;
      }
      out += "\n};\n";
    }
    out += "const Image " + resource.name + "_images[] = {\n";
    for (size_t i = 0; i < resource.images.size(); ++i) {
      const ArtImage& image = resource.images[i];
      std::snprintf(buffer, sizeof buffer, "    {%d, %d, %d, %d, ", image.width, image.height,
                    image.hotX, image.hotY);
      out += buffer + resource.name + "_" + std::to_string(i) + "},\n";
    }
    out += "};\n\n";
  }
  out += "}  // namespace\n\n";
  for (const ResourceKind kind : {ResourceKind::Icon, ResourceKind::Cursor}) {
    const std::string table = kind == ResourceKind::Icon ? "generatedIcon" : "generatedCursor";
    int count = 0;
    out += "const Resource " + table + "s[] = {\n";
    for (const ArtResource& resource : resources) {
      if (resource.kind != kind) continue;
      out += "    {\"" + resource.name + "\", " + resource.name + "_images, " +
             std::to_string(resource.images.size()) + "},\n";
      ++count;
    }
    if (count == 0) out += "    {nullptr, nullptr, 0},\n";
    out += "};\nconst int " + table + "Count = " + std::to_string(count) + ";\n\n";
  }
  out += "}  // namespace res\n";
  return out;
}

std::string EmitResourceScript(const std::vector<ArtResource>& resources, const char* menuName,
                               const win::MenuTemplate& menu) {
  // The menu comes first with its name quoted: windres reads an unquoted MENU
  // as the keyword, and a quoted name right after a file name would be
  // joined to that string.
  std::string out = "// Made by qo-resgen from resources/manifest.txt and the menu table.\n";
  out += RcString(menuName) + " MENU\nBEGIN\n";
  std::string indent = "  ";
  for (int i = 0; i < menu.count; ++i) {
    const win::MenuItem& item = menu.items[i];
    switch (item.kind) {
      case win::MenuItemKind::PopupBegin:
        out += indent + "POPUP " + RcString(item.text) + "\n" + indent + "BEGIN\n";
        indent += "  ";
        break;
      case win::MenuItemKind::PopupEnd:
        indent.resize(indent.size() - 2);
        out += indent + "END\n";
        break;
      case win::MenuItemKind::Separator:
        out += indent + "MENUITEM SEPARATOR\n";
        break;
      case win::MenuItemKind::Command:
        out += indent + "MENUITEM " + RcString(item.text) + ", " + std::to_string(item.id) + "\n";
        break;
    }
  }
  out += "END\n\n";
  for (const ArtResource& resource : resources) {
    const bool cursor = resource.kind == ResourceKind::Cursor;
    out += resource.name + (cursor ? " CURSOR \"" : " ICON \"") + resource.name +
           (cursor ? ".cur\"\n" : ".ico\"\n");
  }
  return out;
}

bool EmitVersionResource(const std::string& version, std::string* out, std::string* error) {
  int parts[4] = {0, 0, 0, 0};
  int count = 0;
  size_t at = 0;
  for (;;) {
    size_t end = at;
    while (end < version.size() && version[end] >= '0' && version[end] <= '9') ++end;
    if (end == at || end - at > 5 || count == 4) {
      *error = "version \"" + version + "\" is not one to four numbers with dots between";
      return false;
    }
    const int part = std::stoi(version.substr(at, end - at));
    if (part > 65535) {
      *error = "version \"" + version + "\" has a number above 65535";
      return false;
    }
    parts[count++] = part;
    if (end == version.size()) break;
    if (version[end] != '.') {
      *error = "version \"" + version + "\" is not one to four numbers with dots between";
      return false;
    }
    at = end + 1;
  }
  const std::string numbers = std::to_string(parts[0]) + "," + std::to_string(parts[1]) + "," +
                              std::to_string(parts[2]) + "," + std::to_string(parts[3]);
  const std::string text = RcString(version.c_str());
  // File type 1 is an application, operating system 0x40004 32-bit Windows
  // on NT; the strings are US English in Unicode (0409, code page 1200).
  *out =
      "1 VERSIONINFO\n"
      "FILEVERSION " +
      numbers +
      "\n"
      "PRODUCTVERSION " +
      numbers +
      "\n"
      "FILEFLAGSMASK 0x3F\n"
      "FILEFLAGS 0x0\n"
      "FILEOS 0x40004\n"
      "FILETYPE 0x1\n"
      "FILESUBTYPE 0x0\n"
      "BEGIN\n"
      "  BLOCK \"StringFileInfo\"\n"
      "  BEGIN\n"
      "    BLOCK \"040904B0\"\n"
      "    BEGIN\n"
      "      VALUE \"CompanyName\", \"the Qo team\"\n"
      "      VALUE \"FileDescription\", \"Qo, a game of numbered tiles against the clock\"\n"
      "      VALUE \"FileVersion\", " +
      text +
      "\n"
      "      VALUE \"InternalName\", \"qo\"\n"
      "      VALUE \"LegalCopyright\", \"Copyright (c) the Qo team, MIT licence\"\n"
      "      VALUE \"OriginalFilename\", \"qo.exe\"\n"
      "      VALUE \"ProductName\", \"Qo\"\n"
      "      VALUE \"ProductVersion\", " +
      text +
      "\n"
      "    END\n"
      "  END\n"
      "  BLOCK \"VarFileInfo\"\n"
      "  BEGIN\n"
      "    VALUE \"Translation\", 0x409, 1200\n"
      "  END\n"
      "END\n";
  return true;
}

}  // namespace res
