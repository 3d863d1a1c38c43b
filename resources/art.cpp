/*
 * Turns art text and manifests into checked pixel images. Text is split into lines, header lines
 * build a size, hot spot and character legend, and the characters of the rows that follow are
 * looked up in that legend. A manifest is parsed into entries first; ReadManifest then loads the
 * files they name and checks each resource as an icon or a cursor, while ManifestInputs stops
 * after the paths. The first error ends the work: its text goes into the caller's string and false
 * travels up to the caller.
 */
#include "resources/art.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace res {
namespace {

bool Fail(std::string* error, const std::string& name, int line, const std::string& what) {
  *error = name + ":" + std::to_string(line) + ": " + what;
  return false;
}

// A whole number from 0 to `max`, nothing else.
bool ParseInt(const std::string& word, int max, int* out) {
  // Four digits at most keep the value at 9999 or less, so the loop cannot overflow; leading zeros
  // pass, and 0016 reads as 16.
  if (word.empty() || word.size() > 4) return false;
  int value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > max) return false;
  *out = value;
  return true;
}

bool ParseHexColour(const std::string& word, std::uint32_t* out) {
  if (word.size() != 6) return false;
  std::uint32_t value = 0;
  for (char c : word) {
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return false;
    }
    // Each digit takes four bits, so A then 5 gives 0xA5 and six digits fill the low 24 bits,
    // leaving the top byte free for the alpha.
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  *out = 0xFF000000u | value;
  return true;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// An empty file succeeds with empty text; ParseArt then rejects it for having no 'pixels' line,
// while ParseManifest accepts it as a list of nothing.
bool ReadWholeFile(const std::string& path, std::string* text, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot read";
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  *text = buffer.str();
  return true;
}

// The folder part of a path, with its separator; both separators count, so
// Windows paths work too.
std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // The file is read in binary mode, so Windows line ends leave a carriage return here; kept, it
    // would make a row of pixels one character too wide.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool IsBlankOrComment(const std::string& line) {
  const auto first = line.find_first_not_of(" \t");
  return first == std::string::npos || line[first] == '#';
}

}  // namespace

bool ParseArt(const std::string& text, const std::string& name, ArtImage* out, std::string* error) {
  const std::vector<std::string> lines = Lines(text);
  // Filled aside and handed over only at the end, so a failed parse leaves the caller's image
  // unchanged.
  ArtImage image;
  bool sized = false;
  std::map<char, std::uint32_t> legend;
  bool sawPixels = false;
  size_t i = 0;
  for (; i < lines.size(); ++i) {
    const int lineNumber = static_cast<int>(i) + 1;
    if (IsBlankOrComment(lines[i])) continue;
    const std::vector<std::string> words = Words(lines[i]);
    if (words[0] == "size") {
      if (words.size() != 3 || !ParseInt(words[1], 256, &image.width) ||
          !ParseInt(words[2], 256, &image.height) || image.width == 0 || image.height == 0) {
        return Fail(error, name, lineNumber, "expected 'size WIDTH HEIGHT', each 1 to 256");
      }
      sized = true;
    } else if (words[0] == "hotspot") {
      if (words.size() != 3 || !ParseInt(words[1], 255, &image.hotX) ||
          !ParseInt(words[2], 255, &image.hotY)) {
        return Fail(error, name, lineNumber, "expected 'hotspot X Y'");
      }
    } else if (words[0] == "colour") {
      // The word transparent skips the hex parser and keeps this value. A hex colour gets alpha
      // 255, so 000000 stays distinct from a transparent pixel.
      std::uint32_t colour = Transparent;
      if (words.size() != 3 || words[1].size() != 1 ||
          (words[2] != "transparent" && !ParseHexColour(words[2], &colour))) {
        return Fail(error, name, lineNumber,
                    "expected 'colour CHAR RRGGBB' or 'colour CHAR transparent'");
      }
      if (!legend.emplace(words[1][0], colour).second) {
        return Fail(error, name, lineNumber, "character '" + words[1] + "' defined twice");
      }
    } else if (words[0] == "pixels" && words.size() == 1) {
      sawPixels = true;
      ++i;
      break;
    } else {
      return Fail(error, name, lineNumber, "unknown line '" + lines[i] + "'");
    }
  }
  // Index i already stands one past the 'pixels' line, which equals that line's number counted
  // from 1; without such a line it is the number of the last line.
  const int pixelsLine = static_cast<int>(i);
  if (!sawPixels) return Fail(error, name, pixelsLine, "no 'pixels' line");
  if (!sized) return Fail(error, name, pixelsLine, "no 'size' before 'pixels'");
  // Checked only now because 'hotspot' may precede 'size'. Coordinates count from 0, so an image
  // 32 pixels wide allows hotX up to 31.
  if (image.hotX >= image.width || image.hotY >= image.height) {
    return Fail(error, name, pixelsLine, "hot spot outside the image");
  }
  image.argb.reserve(static_cast<size_t>(image.width * image.height));
  for (int y = 0; y < image.height; ++y, ++i) {
    const int lineNumber = static_cast<int>(i) + 1;
    if (i >= lines.size()) {
      return Fail(error, name, lineNumber,
                  "expected " + std::to_string(image.height) + " rows of pixels, found " +
                      std::to_string(y));
    }
    // Rows are taken as they stand, without skipping blanks or comments: a leading # is a pixel
    // here if the legend defines it.
    const std::string& row = lines[i];
    if (static_cast<int>(row.size()) != image.width) {
      return Fail(error, name, lineNumber,
                  "row of " + std::to_string(row.size()) + " characters, expected " +
                      std::to_string(image.width));
    }
    for (char c : row) {
      const auto found = legend.find(c);
      if (found == legend.end()) {
        return Fail(error, name, lineNumber,
                    std::string("character '") + c + "' not in the legend");
      }
      image.argb.push_back(found->second);
    }
  }
  for (; i < lines.size(); ++i) {
    if (!IsBlankOrComment(lines[i])) {
      return Fail(error, name, static_cast<int>(i) + 1, "text after the last row of pixels");
    }
  }
  *out = std::move(image);
  return true;
}

bool ReadArtFile(const std::string& path, ArtImage* out, std::string* error) {
  std::string text;
  return ReadWholeFile(path, &text, error) && ParseArt(text, path, out, error);
}

namespace {

// One resource as named in the manifest, its files already prefixed with the manifest's folder.
// The line number is kept so that checks made after the pictures are loaded can still point to it.
struct ManifestLine {
  int number = 0;
  ResourceKind kind = ResourceKind::Icon;
  std::string name;
  std::vector<std::string> files;
};

// Reads the manifest only and opens none of the files it names. Entries are appended as they are
// parsed, so after a failure the list may hold the ones before the bad line; both callers pass a
// local list and drop it.
bool ParseManifest(const std::string& path, std::vector<ManifestLine>* out, std::string* error) {
  std::string text;
  if (!ReadWholeFile(path, &text, error)) return false;
  const std::string folder = FolderOf(path);
  const std::vector<std::string> lines = Lines(text);
  // Icons and cursors share this set, so a cursor cannot reuse an icon's name.
  std::set<std::string> names;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int lineNumber = static_cast<int>(i) + 1;
    if (IsBlankOrComment(lines[i])) continue;
    const std::vector<std::string> words = Words(lines[i]);
    ManifestLine entry;
    entry.number = lineNumber;
    if (words[0] == "icon") {
      entry.kind = ResourceKind::Icon;
    } else if (words[0] == "cursor") {
      entry.kind = ResourceKind::Cursor;
    } else {
      return Fail(error, path, lineNumber, "expected 'icon NAME FILE...' or 'cursor NAME FILE'");
    }
    if (words.size() < 3 || (entry.kind == ResourceKind::Cursor && words.size() != 3)) {
      return Fail(error, path, lineNumber, "an icon names one or more files, a cursor exactly one");
    }
    entry.name = words[1];
    for (char c : entry.name) {
      const bool plain = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
      if (!plain) return Fail(error, path, lineNumber, "names are upper-case letters and digits");
    }
    if (!names.insert(entry.name).second) {
      return Fail(error, path, lineNumber, "resource '" + entry.name + "' named twice");
    }
    for (size_t w = 2; w < words.size(); ++w) entry.files.push_back(folder + words[w]);
    out->push_back(std::move(entry));
  }
  return true;
}

// Writes the six digits from the highest down and leaves out alpha: 0xFF00B400 becomes 00B400, the
// form a legend uses.
std::string Hex(std::uint32_t colour) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (int shift = 20; shift >= 0; shift -= 4) text += digits[(colour >> shift) & 0xF];
  return text;
}

// A legend's keys are single characters, fewer than 256, so every picture
// fits an icon image of 256 colours.
bool CheckIcon(const ArtResource& icon, const std::string& where, std::string* error) {
  std::set<std::pair<int, int>> sizes;
  for (const ArtImage& image : icon.images) {
    if (!sizes.insert({image.width, image.height}).second) {
      *error = where + ": icon " + icon.name + " has two images of one size";
      return false;
    }
  }
  return true;
}

bool CheckCursor(const ArtResource& cursor, const std::string& where, std::string* error) {
  // front() needs an image to exist; ParseManifest guarantees it by demanding exactly one file for
  // a cursor.
  const ArtImage& image = cursor.images.front();
  if (image.width % 8 != 0) {
    *error = where + ": cursor " + cursor.name + " is not a multiple of 8 pixels wide";
    return false;
  }
  // EncodeDib gives a cursor a palette of just black and white, so another opaque colour would
  // have no index there.
  for (std::uint32_t pixel : image.argb) {
    if (pixel != Transparent && pixel != OpaqueBlack && pixel != OpaqueWhite) {
      *error = where + ": cursor " + cursor.name + " has the colour " + Hex(pixel) +
               "; a cursor is black, white and transparent";
      return false;
    }
  }
  return true;
}

}  // namespace

bool ReadManifest(const std::string& path, std::vector<ArtResource>* out, std::string* error) {
  std::vector<ManifestLine> lines;
  if (!ParseManifest(path, &lines, error)) return false;
  // Collected aside, so the caller's list is replaced only when every resource has loaded and
  // passed its check.
  std::vector<ArtResource> resources;
  for (const ManifestLine& line : lines) {
    ArtResource resource;
    resource.kind = line.kind;
    resource.name = line.name;
    for (const std::string& file : line.files) {
      ArtImage image;
      if (!ReadArtFile(file, &image, error)) return false;
      resource.images.push_back(std::move(image));
    }
    const std::string where = path + ":" + std::to_string(line.number);
    const bool good = resource.kind == ResourceKind::Icon ? CheckIcon(resource, where, error)
                                                          : CheckCursor(resource, where, error);
    if (!good) return false;
    resources.push_back(std::move(resource));
  }
  *out = std::move(resources);
  return true;
}

// Adds to what the list already holds and keeps a file named by two resources twice. The art files
// need not exist, as just their paths are used.
bool ManifestInputs(const std::string& path, std::vector<std::string>* out, std::string* error) {
  std::vector<ManifestLine> lines;
  if (!ParseManifest(path, &lines, error)) return false;
  for (const ManifestLine& line : lines) {
    out->insert(out->end(), line.files.begin(), line.files.end());
  }
  return true;
}

}  // namespace res
