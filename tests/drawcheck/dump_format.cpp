// qo-drawcheck's dump: a magic line, then the count of sequences and each
// sequence's name, kind, meta and pixels, every number as 32 bits, least
// significant byte first.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/drawcheck/drawcheck.h"

namespace qo::drawcheck {
namespace {

// The newline belongs to the magic, but the array's closing zero is never written, so LoadDump
// compares and skips sizeof Magic - 1 bytes.
constexpr char Magic[] = "qo-drawcheck 1\n";

void PutU32(std::string& out, std::uint32_t v) {
  // Shifting makes the byte order independent of the host: 481 (0x1E1) is stored as E1 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

bool WriteDump(const char* path, const std::vector<Result>& results) {
  std::string out = Magic;
  PutU32(out, static_cast<std::uint32_t>(results.size()));
  for (const Result& r : results) {
    PutU32(out, static_cast<std::uint32_t>(r.name.size()));
    out += r.name;
    PutU32(out, static_cast<std::uint32_t>(r.kind));
    PutU32(out, static_cast<std::uint32_t>(r.meta.size()));
    for (std::int32_t m : r.meta) PutU32(out, static_cast<std::uint32_t>(m));
    PutU32(out, static_cast<std::uint32_t>(r.pixels.size()));
    for (std::uint32_t p : r.pixels) PutU32(out, p);
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  // Closing flushes what is still buffered, so the one test below catches a failed open, write or
  // flush.
  file.close();
  if (!file) {
    std::fprintf(stderr, "qo-drawcheck: cannot write %s\n", path);
    return false;
  }
  std::printf("qo-drawcheck: %d sequences written to %s\n", static_cast<int>(results.size()), path);
  return true;
}

namespace {

// Reads the dump front to back; a read that would pass the end returns false and leaves the
// position where it was.
class Reader {
 public:
  explicit Reader(std::string data) : data_(std::move(data)) {}
  bool U32(std::uint32_t* v) {
    if (at_ + 4 > data_.size()) return false;
    *v = 0;
    // Going through unsigned char keeps a byte of 0x80 or more from sign-extending over the higher
    // bytes.
    for (int i = 0; i < 4; ++i) {
      *v |= static_cast<std::uint32_t>(static_cast<unsigned char>(data_[at_ + i])) << (8 * i);
    }
    at_ += 4;
    return true;
  }
  bool Bytes(std::size_t n, std::string* out) {
    if (at_ + n > data_.size()) return false;
    *out = data_.substr(at_, n);
    at_ += n;
    return true;
  }

 private:
  std::string data_;
  std::size_t at_ = 0;
};

}  // namespace

bool LoadDump(const char* path, std::vector<Result>* results) {
  std::ifstream file(path, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A file that cannot be opened gives empty data and is turned away here too.
  if (data.compare(0, sizeof Magic - 1, Magic) != 0) {
    std::fprintf(stderr, "qo-drawcheck: %s is no dump\n", path);
    return false;
  }
  Reader in(data.substr(sizeof Magic - 1));
  std::uint32_t count = 0;
  if (!in.U32(&count)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    Result r;
    std::uint32_t n = 0;
    std::uint32_t kind = 0;
    // The order of the calls is the order in the file; n holds first the name's length, then the
    // count of meta values.
    if (!in.U32(&n) || !in.Bytes(n, &r.name) || !in.U32(&kind) || !in.U32(&n)) return false;
    r.kind = static_cast<Kind>(kind);
    r.meta.resize(n);
    for (std::int32_t& m : r.meta) {
      std::uint32_t v = 0;
      if (!in.U32(&v)) return false;
      m = static_cast<std::int32_t>(v);
    }
    // At() and Compare index the pixels unchecked, so each sequence must hold exactly one full
    // canvas.
    if (!in.U32(&n) || n != static_cast<std::uint32_t>(Width) * Height) return false;
    r.pixels.resize(n);
    for (std::uint32_t& p : r.pixels) {
      if (!in.U32(&p)) return false;
    }
    // Appends without clearing, so after a later failure the sequences already read stay in
    // results.
    results->push_back(std::move(r));
  }
  return true;
}

}  // namespace qo::drawcheck
