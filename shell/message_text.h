// Values the player typed, as messages quote them: a command-line argument
// or a variable's value can be of any length, and a line on standard error
// should not be.
#pragma once

#include <cstddef>
#include <string>

namespace qo {

inline constexpr std::size_t MaxQuotedCharacters = 64;

// `text` whole when it has at most MaxQuotedCharacters characters, else its
// first MaxQuotedCharacters followed by "…". Characters are UTF-8 sequences
// (a byte that starts none counts as one), never cut in two.
inline std::string QuotedValue(const char* text) {
  const std::string value = text != nullptr ? text : "";
  std::size_t characters = 0;
  for (std::size_t i = 0; i < value.size(); ++characters) {
    if (characters == MaxQuotedCharacters) return value.substr(0, i) + "\u2026";
    const auto lead = static_cast<unsigned char>(value[i]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::size_t next = i + 1;
    // Only continuation bytes belong to the character.
    while (next < i + length && next < value.size() &&
           (static_cast<unsigned char>(value[next]) & 0xC0) == 0x80) {
      ++next;
    }
    i = next;
  }
  return value;
}

}  // namespace qo
