// Names the platform layers look things up by (window classes, resources,
// font faces) compare without regard to case, as the system's do: ASCII
// letters only, the same under every locale.
#pragma once

#include <string_view>

namespace win {

constexpr char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

}  // namespace win
