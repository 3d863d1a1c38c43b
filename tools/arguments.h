// Command-line numbers of the developer tools.
#pragma once

#include <cerrno>
#include <cstdlib>

namespace qo::tools {

// A whole decimal number from 0 to `max` and nothing else: no sign, no
// white space, no trailing characters.
inline bool ParseNumber(const char* text, unsigned long long max, unsigned long long* out) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || value > max) return false;
  *out = value;
  return true;
}

}  // namespace qo::tools
