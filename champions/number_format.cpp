// The champions file's number format: reading the stored numbers as "%d"
// reads them, writing them as "%d " writes them.
#include "champions/number_format.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>

#include "champions/file_ops.h"
#include "champions/retrying.h"

namespace qo::champions_io {

bool FileReader::Fill() {
  if (ended_) return false;
  if (total_ >= MaxFileBytes) {
    cut_ = true;
    ended_ = true;
    return false;
  }
  const std::size_t asked = std::min(sizeof buffer_, MaxFileBytes - total_);
  std::size_t count = 0;
  const int error = Retrying([&] { return fileOps->read(file_, buffer_, asked, &count); });
  if (error != 0 || count > asked) failed_ = true;
  if (failed_ || count == 0) {
    ended_ = true;
    return false;
  }
  next_ = 0;
  size_ = count;
  total_ += count;
  if (capture_ != nullptr) capture_->append(buffer_, count);
  return true;
}

namespace {

// Significant digits kept of one number: more than any 64-bit number has, so
// that a longer one is out of range without being stored.
constexpr std::size_t MaxSignificantDigits = 20;

// K[rank] + K[field], modulo 2^32.
std::uint32_t Offset(const FileKeyTable& keys, int rank, int field) {
  return static_cast<std::uint32_t>(keys[static_cast<std::size_t>(rank)]) +
         static_cast<std::uint32_t>(keys[static_cast<std::size_t>(field)]);
}

bool IsSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// One number as "%d" reads it (white space skipped, an optional sign, at
// least one decimal digit, as many as follow), which must lie in the signed
// 32-bit range. Leaves the reader at the first byte after the digits.
bool ReadNumber(FileReader& in, std::int32_t* value) {
  while (IsSpace(in.Peek())) in.Skip();
  std::string token;  // the sign and the significant digits
  int c = in.Peek();
  if (c == '+' || c == '-') {
    token.push_back(static_cast<char>(c));
    in.Skip();
    c = in.Peek();
  }
  if (!IsDigit(c)) return false;
  std::size_t significant = 0;
  bool tooLong = false;
  for (; IsDigit(c); c = in.Peek()) {
    in.Skip();
    if (significant == 0 && c == '0') continue;
    if (significant == MaxSignificantDigits) {
      tooLong = true;
      continue;
    }
    token.push_back(static_cast<char>(c));
    ++significant;
  }
  if (tooLong) return false;
  if (significant == 0) token.push_back('0');

  errno = 0;
  char* end = nullptr;
  const long long number = std::strtoll(token.c_str(), &end, 10);
  if (errno == ERANGE || end != token.c_str() + token.size()) return false;
  if (number < std::numeric_limits<std::int32_t>::min() ||
      number > std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  *value = static_cast<std::int32_t>(number);
  return true;
}

bool HasDigitTime(const ChampionEntry& entry) {
  for (int i = 0; i < 3; ++i) {
    const std::int32_t digit = entry.timeDigit(i);
    if (digit < '0' || digit > '9') return false;
  }
  return true;
}

}  // namespace

bool ReadTable(FileReader& in, const FileKeyTable& keys, ChampionTable* table) {
  // An editor's UTF-8 byte order mark before the first number is skipped.
  // A file starting with any other part of it is no table anyway.
  for (const int byte : {0xEF, 0xBB, 0xBF}) {
    if (in.Peek() != byte) {
      if (byte == 0xEF) break;
      return false;
    }
    in.Skip();
  }
  for (auto& level : *table) {
    for (int rank = 0; rank < RanksPerLevel; ++rank) {
      ChampionEntry& entry = level[static_cast<std::size_t>(rank)];
      for (int field = 0; field < EntryFieldCount; ++field) {
        std::int32_t stored = 0;
        if (!ReadNumber(in, &stored)) return false;
        entry.fields[static_cast<std::size_t>(field)] = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(stored) - Offset(keys, rank, field));
      }
      if (!HasDigitTime(entry)) return false;
    }
  }
  // An error while looking for the end of the last number counts too.
  return !in.failed();
}

std::string FormatTable(const ChampionTable& table, const FileKeyTable& keys) {
  std::string text;
  text.reserve(static_cast<std::size_t>(ChampionsFileNumberCount) * 12);
  for (const auto& level : table) {
    for (int rank = 0; rank < RanksPerLevel; ++rank) {
      const ChampionEntry& entry = level[static_cast<std::size_t>(rank)];
      for (int field = 0; field < EntryFieldCount; ++field) {
        const auto stored = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(entry.fields[static_cast<std::size_t>(field)]) +
            Offset(keys, rank, field));
        char digits[16];
        const auto result = std::to_chars(digits, digits + sizeof digits, stored);
        text.append(digits, result.ptr);
        text.push_back(' ');
      }
    }
  }
  return text;
}

}  // namespace qo::champions_io
