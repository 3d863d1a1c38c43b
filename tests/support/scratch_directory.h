// A fresh directory of its own for a test, made next to the system's
// temporary files and removed with everything in it afterwards. Tests run in
// parallel processes, so every one gets a new name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

namespace qo::test {

inline std::filesystem::path MakeScratchDirectory(const char* prefix) {
  std::random_device entropy;
  std::mt19937_64 names(static_cast<std::uint64_t>(entropy()) << 32 ^ entropy());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (;;) {
    const std::filesystem::path candidate = base / (prefix + std::to_string(names()));
    // create_directory is false when the name is taken: try another.
    if (std::filesystem::create_directory(candidate)) return candidate;
  }
}

}  // namespace qo::test
