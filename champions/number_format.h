// Inside the champions file's code: the file's number format. Each stored
// number is a field plus two offsets of the key table, written as "%d "
// writes it and read back as "%d" reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "champions/champions_file.h"
#include "champions/file_ops.h"
#include "game/state.h"

namespace qo::champions_io {

// The file's bytes, taken in pieces through fileOps->read, at most
// MaxFileBytes of them: a file far larger than any table reads as if it
// ended there.
class FileReader {
 public:
  static constexpr int EndOfInput = -1;
  static constexpr std::size_t MaxFileBytes = std::size_t{1} << 20;

  // With `capture`, every byte read is appended to it as well.
  explicit FileReader(FileHandle file, std::string* capture = nullptr)
      : file_(file), capture_(capture) {}

  // The next byte (0 to 255), or EndOfInput at the end or after an error.
  int Peek() {
    if (next_ == size_ && !Fill()) return EndOfInput;
    return static_cast<unsigned char>(buffer_[next_]);
  }
  void Skip() { ++next_; }
  bool failed() const { return failed_; }

  // Reads on to the end of the file; false after an error or when the file
  // is longer than MaxFileBytes.
  bool ReadRest() {
    while (capture_ != nullptr) {
      next_ = size_;
      if (!Fill()) return !failed_ && !cut_;
    }
    return false;
  }

 private:
  bool Fill();

  FileHandle file_;
  std::string* capture_;
  char buffer_[4096];
  std::size_t next_ = 0;
  std::size_t size_ = 0;
  std::size_t total_ = 0;  // bytes read so far
  bool ended_ = false;
  bool failed_ = false;
  bool cut_ = false;  // stopped at MaxFileBytes
};

// Reads the 420 numbers, after a UTF-8 byte order mark if the file starts
// with one; false at the first number that cannot be read or
// entry whose time is not digits (the rest would not change the outcome).
bool ReadTable(FileReader& in, const FileKeyTable& keys, ChampionTable* table);

// The file's exact content: each stored number as "%d " writes it.
std::string FormatTable(const ChampionTable& table, const FileKeyTable& keys);

}  // namespace qo::champions_io
