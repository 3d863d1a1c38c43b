/*
 * Converts pictures between ArtImage pixels and the bytes of icon, cursor and PNG files. Encoding
 * an icon builds the bitmaps first, then a directory whose sizes and offsets depend on them, then
 * appends the bitmaps. Decoding walks the same layout back, checking ranges before it reads them,
 * and refuses what an ArtImage cannot hold. PNG output is a series of chunks around an
 * uncompressed zlib stream. The Put helpers fix the byte order: icon files are little-endian, PNG
 * is big-endian apart from its block lengths.
 */
#include "resources/codecs.h"

#include <algorithm>
#include <array>
#include <map>

namespace res {
namespace {

void Put8(Bytes* out, unsigned value) { out->push_back(static_cast<std::uint8_t>(value & 0xFF)); }
void Put16(Bytes* out, unsigned value) {
  Put8(out, value);
  Put8(out, value >> 8);
}
void Put32(Bytes* out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
void Put32Big(Bytes* out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) Put8(out, value >> shift);
}

// Rows of bitmaps in these files are padded to whole 32-bit words.
int RowBytes(int width, int bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

constexpr int HeaderSize = 40;
constexpr int DirectorySize = 6;
constexpr int EntrySize = 16;

// One image's bitmap as stored in the file: header, palette, colour bits
// and transparency mask, rows from the bottom up.
Bytes EncodeDib(const ArtImage& image, bool monochrome) {
  const int bits = monochrome ? 1 : 8;
  std::vector<std::uint32_t> palette;
  std::map<std::uint32_t, int> indexOf;
  if (monochrome) {
    palette = {0x000000u, 0xFFFFFFu};
    indexOf = {{OpaqueBlack, 0}, {OpaqueWhite, 1}};
  } else {
    palette.push_back(0x000000u);  // transparent pixels: black under the mask
    indexOf[OpaqueBlack] = 0;
    for (std::uint32_t pixel : image.argb) {
      // A new colour takes the next free index and a known one is skipped: black, red, blue, red
      // become 0, 1, 2, 1.
      if (pixel != Transparent && indexOf.emplace(pixel, static_cast<int>(palette.size())).second) {
        palette.push_back(pixel & 0xFFFFFFu);
      }
    }
    // The header's colour count of 0 promises a full palette, so unused entries are padded; a
    // shorter one would shift the colour bits that follow.
    palette.resize(256, 0u);
  }
  const int colourRow = RowBytes(image.width, bits);
  const int maskRow = RowBytes(image.width, 1);
  const int imageSize = (colourRow + maskRow) * image.height;

  Bytes out;
  Put32(&out, HeaderSize);
  Put32(&out, static_cast<std::uint32_t>(image.width));
  Put32(&out, static_cast<std::uint32_t>(image.height * 2));  // colour bits and mask
  Put16(&out, 1);
  Put16(&out, static_cast<unsigned>(bits));
  Put32(&out, 0);  // uncompressed
  Put32(&out, static_cast<std::uint32_t>(imageSize));
  Put32(&out, 0);
  Put32(&out, 0);
  Put32(&out, 0);  // every palette entry is present
  Put32(&out, 0);
  for (std::uint32_t colour : palette) {
    Put8(&out, colour);        // blue
    Put8(&out, colour >> 8);   // green
    Put8(&out, colour >> 16);  // red
    Put8(&out, 0);
  }
  for (int y = image.height - 1; y >= 0; --y) {
    Bytes row(static_cast<size_t>(colourRow), 0);
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t pixel = image.At(x, y);
      // Index 0 puts black under the mask, which DecodeDib requires of a masked pixel. For a
      // cursor, at() throws on an opaque colour other than black or white.
      const int index = pixel == Transparent ? 0 : indexOf.at(pixel);
      if (monochrome) {
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
        if (index != 0)
          row[static_cast<size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      } else {
        row[static_cast<size_t>(x)] = static_cast<std::uint8_t>(index);
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  for (int y = image.height - 1; y >= 0; --y) {
    Bytes row(static_cast<size_t>(maskRow), 0);
    for (int x = 0; x < image.width; ++x) {
      if (image.At(x, y) == Transparent) {
        row[static_cast<size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// A view of the file that owns neither the bytes nor the error string, so both must outlive it.
// The U functions do not check their offset: Has must cover the range first.
struct Reader {
  const Bytes& data;
  std::string* error;

  bool Has(size_t offset, size_t count) const {
    // Subtracting after the first test avoids offset + count, which could wrap round and pass.
    return offset <= data.size() && count <= data.size() - offset;
  }
  unsigned U8(size_t at) const { return data[at]; }
  unsigned U16(size_t at) const { return U8(at) | U8(at + 1) << 8; }
  std::uint32_t U32(size_t at) const {
    return U16(at) | static_cast<std::uint32_t>(U16(at + 2)) << 16;
  }
  bool Fail(const std::string& what) const {
    *error = what;
    return false;
  }
};

// Expects image to carry the directory's width and height, checks the bitmap against them and
// fills the pixels. After a failure they may be partly filled; DecodeIconFile then discards the
// image.
bool DecodeDib(const Reader& in, size_t offset, size_t size, ArtImage* image) {
  if (!in.Has(offset, size) || size < HeaderSize) return in.Fail("image data outside the file");
  if (in.U32(offset) != HeaderSize) return in.Fail("image header is not the 40-byte form");
  const std::uint32_t width = in.U32(offset + 4);
  const std::uint32_t doubleHeight = in.U32(offset + 8);
  const unsigned bits = in.U16(offset + 14);
  if (in.U32(offset + 16) != 0) return in.Fail("compressed image");
  if (width == 0 || width > 256 || doubleHeight == 0 || doubleHeight % 2 != 0 ||
      doubleHeight > 512) {
    return in.Fail("image size out of range");
  }
  if (bits != 1 && bits != 4 && bits != 8) return in.Fail("not a palette image of 1, 4 or 8 bits");
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(doubleHeight / 2);
  if (w != image->width || h != image->height) return in.Fail("image size differs from directory");
  std::uint32_t colours = in.U32(offset + 32);
  if (colours == 0 || colours > (1u << bits)) colours = 1u << bits;
  const size_t paletteAt = offset + HeaderSize;
  const size_t colourAt = paletteAt + colours * 4;
  const size_t colourRow = static_cast<size_t>(RowBytes(w, static_cast<int>(bits)));
  const size_t maskRow = static_cast<size_t>(RowBytes(w, 1));
  const size_t maskAt = colourAt + colourRow * static_cast<size_t>(h);
  // This one test covers the reads below. A 16 by 16 image at 8 bits with a full palette has its
  // colours at 1064 and its mask at 1320, counted from offset, and ends at 1384.
  if (maskAt + maskRow * static_cast<size_t>(h) > offset + size) {
    return in.Fail("image data shorter than its size");
  }
  image->argb.assign(static_cast<size_t>(w * h), Transparent);
  for (int y = 0; y < h; ++y) {
    const size_t colourLine = colourAt + colourRow * static_cast<size_t>(h - 1 - y);
    const size_t maskLine = maskAt + maskRow * static_cast<size_t>(h - 1 - y);
    for (int x = 0; x < w; ++x) {
      const size_t bit = static_cast<size_t>(x) * bits;
      const unsigned byte = in.U8(colourLine + bit / 8);
      // Earlier pixels sit in higher bits. At 4 bits, x = 5 starts at bit 20, which is byte 2 with
      // a shift of 0: the low half.
      const unsigned index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
      const bool masked = (in.U8(maskLine + static_cast<size_t>(x / 8)) >> (7 - x % 8)) & 1;
      // Must precede the palette read, since a palette with fewer entries than the depth allows
      // would otherwise run on into the colour bits.
      if (index >= colours) return in.Fail("palette index out of range");
      const size_t entry = paletteAt + index * 4;
      const std::uint32_t rgb = in.U8(entry) | in.U8(entry + 1) << 8 | in.U8(entry + 2) << 16;
      if (masked) {
        // A set mask bit over a colour other than black inverts the screen, which an ArtImage
        // cannot express.
        if (rgb != 0) return in.Fail("inverting pixel (mask set over a colour)");
        continue;
      }
      image->argb[static_cast<size_t>(y * w + x)] = 0xFF000000u | rgb;
    }
  }
  return true;
}

std::uint32_t Crc32(const std::uint8_t* data, size_t size) {
  // Built on the first call and then reused: entry n is what eight single-bit steps make of n, so
  // the loop below handles a whole byte per lookup.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// The length counts the data alone, while the checksum covers type and data. The type must have at
// least four characters; IEND, with no data, takes 12 bytes.
void PutChunk(Bytes* out, const char* type, const Bytes& data) {
  Put32Big(out, static_cast<std::uint32_t>(data.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out->insert(out->end(), typed.begin(), typed.end());
  Put32Big(out, Crc32(typed.data(), typed.size()));
}

}  // namespace

Bytes EncodeIconFile(const ArtResource& resource) {
  const bool cursor = resource.kind == ResourceKind::Cursor;
  std::vector<Bytes> dibs;
  for (const ArtImage& image : resource.images) dibs.push_back(EncodeDib(image, cursor));
  Bytes out;
  Put16(&out, 0);
  Put16(&out, cursor ? 2 : 1);
  Put16(&out, static_cast<unsigned>(dibs.size()));
  // Bitmaps start after the whole directory: with two images the first is at 6 + 2 * 16 = 38, and
  // if it takes 1384 bytes the second is at 1422.
  std::uint32_t offset = static_cast<std::uint32_t>(DirectorySize + EntrySize * dibs.size());
  for (size_t i = 0; i < dibs.size(); ++i) {
    const ArtImage& image = resource.images[i];
    Put8(&out, image.width == 256 ? 0 : static_cast<unsigned>(image.width));
    Put8(&out, image.height == 256 ? 0 : static_cast<unsigned>(image.height));
    Put8(&out, cursor ? 2 : 0);  // colour count; 0 stands for 256
    Put8(&out, 0);
    // These two fields hold the hot spot in a cursor but the colour planes and bits per pixel in
    // an icon.
    Put16(&out, cursor ? static_cast<unsigned>(image.hotX) : 1);
    Put16(&out, cursor ? static_cast<unsigned>(image.hotY) : 8);
    Put32(&out, static_cast<std::uint32_t>(dibs[i].size()));
    Put32(&out, offset);
    offset += static_cast<std::uint32_t>(dibs[i].size());
  }
  for (const Bytes& dib : dibs) out.insert(out.end(), dib.begin(), dib.end());
  return out;
}

bool DecodeIconFile(const Bytes& file, ArtResource* out, std::string* error) {
  const Reader in{file, error};
  if (!in.Has(0, DirectorySize)) return in.Fail("shorter than an icon directory");
  const unsigned type = in.U16(2);
  if (in.U16(0) != 0 || (type != 1 && type != 2)) return in.Fail("not an icon or cursor file");
  const unsigned count = in.U16(4);
  if (count == 0) return in.Fail("no images");
  if (!in.Has(DirectorySize, size_t{EntrySize} * count)) return in.Fail("directory cut short");
  ArtResource resource;
  resource.kind = type == 2 ? ResourceKind::Cursor : ResourceKind::Icon;
  for (unsigned i = 0; i < count; ++i) {
    const size_t entry = DirectorySize + size_t{EntrySize} * i;
    ArtImage image;
    image.width = in.U8(entry) == 0 ? 256 : static_cast<int>(in.U8(entry));
    image.height = in.U8(entry + 1) == 0 ? 256 : static_cast<int>(in.U8(entry + 1));
    if (type == 2) {
      image.hotX = static_cast<int>(in.U16(entry + 4));
      image.hotY = static_cast<int>(in.U16(entry + 6));
    }
    if (!DecodeDib(in, in.U32(entry + 12), in.U32(entry + 8), &image)) return false;
    resource.images.push_back(std::move(image));
  }
  *out = std::move(resource);
  return true;
}

Bytes EncodePng(const ArtImage& image) {
  Bytes raw;  // filter byte 0 (none) before each row
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t pixel = image.At(x, y);
      Put8(&raw, pixel >> 16);
      Put8(&raw, pixel >> 8);
      Put8(&raw, pixel);
      Put8(&raw, pixel >> 24);
    }
  }
  // A zlib stream of stored (uncompressed) blocks: the pictures are tiny.
  Bytes zlib = {0x78, 0x01};
  size_t done = 0;
  do {
    // A block's length has 16 bits. A 256 by 256 picture gives 262400 raw bytes, hence four full
    // blocks and a last one of 260.
    const size_t length = std::min<size_t>(raw.size() - done, 65535);
    Put8(&zlib, done + length == raw.size() ? 1 : 0);
    Put16(&zlib, static_cast<unsigned>(length));
    Put16(&zlib, static_cast<unsigned>(~length & 0xFFFF));
    zlib.insert(zlib.end(), raw.begin() + static_cast<long>(done),
                raw.begin() + static_cast<long>(done + length));
    done += length;
  } while (done < raw.size());
  // Adler-32 over the raw rows, without the block headers: a sums the bytes starting from 1, and b
  // sums the successive values of a.
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  Put32Big(&zlib, b << 16 | a);

  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  Put32Big(&header, static_cast<std::uint32_t>(image.width));
  Put32Big(&header, static_cast<std::uint32_t>(image.height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, no interlace
  PutChunk(&out, "IHDR", header);
  PutChunk(&out, "IDAT", zlib);
  PutChunk(&out, "IEND", {});
  return out;
}

// Each pixel becomes a factor by factor square, without blending: at factor 2, output column 5
// comes from column 2. The factor must be positive to give a picture with pixels.
ArtImage ScaleImage(const ArtImage& image, int factor) {
  ArtImage out;
  out.width = image.width * factor;
  out.height = image.height * factor;
  out.hotX = image.hotX * factor;
  out.hotY = image.hotY * factor;
  out.argb.reserve(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) out.argb.push_back(image.At(x / factor, y / factor));
  }
  return out;
}

// Finds the largest square picture that ScaleImage can bring to size by a whole factor: from 16
// and 32, size 48 takes 16 and 64 takes 32, while 24 finds nothing and gives null. The pointer
// refers into resource and lasts only as long as its images stay in place.
const ArtImage* ImageForSize(const ArtResource& resource, int size) {
  const ArtImage* best = nullptr;
  for (const ArtImage& image : resource.images) {
    if (image.width != image.height || image.width <= 0 || size <= 0 || size % image.width != 0) {
      continue;
    }
    if (best == nullptr || image.width > best->width) best = &image;
  }
  return best;
}

}  // namespace res
