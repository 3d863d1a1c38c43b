// qo-version-check PROGRAM VERSION: reads the version resource of PROGRAM
// through the system, as the Explorer's file properties do, and checks it
// against VERSION ("1.0" is file and product version 1.0.0.0, and the
// product version text "1.0"). Exit 0 when it matches, 1 when not.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string WindowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string Text(const std::vector<char>& block, const char* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
  if (::VerQueryValueA(block.data(), path.c_str(), &value, &length) == FALSE || length == 0) {
    return "";
  }
  return static_cast<const char*>(value);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qo-version-check PROGRAM VERSION\n");
    return 2;
  }
  const std::string program = WindowsPath(argv[1]);
  const std::string version = argv[2];
  unsigned parts[4] = {0, 0, 0, 0};
  std::sscanf(version.c_str(), "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);

  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeA(program.c_str(), &ignored);
  if (size == 0) {
    std::printf("FAIL: %s has no version resource\n", program.c_str());
    return 1;
  }
  std::vector<char> block(size);
  if (::GetFileVersionInfoA(program.c_str(), 0, size, block.data()) == FALSE) {
    std::printf("FAIL: cannot read the version resource of %s\n", program.c_str());
    return 1;
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (::VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length) == FALSE ||
      length < sizeof *fixed || fixed->dwSignature != 0xFEEF04BD) {
    std::printf("FAIL: no fixed file information\n");
    return 1;
  }
  int failures = 0;
  const auto check = [&failures](bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++failures;
  };
  const DWORD high = parts[0] << 16 | parts[1], low = parts[2] << 16 | parts[3];
  check(fixed->dwFileVersionMS == high && fixed->dwFileVersionLS == low,
        "file version " + std::to_string(fixed->dwFileVersionMS >> 16) + "." +
            std::to_string(fixed->dwFileVersionMS & 0xFFFF) + "." +
            std::to_string(fixed->dwFileVersionLS >> 16) + "." +
            std::to_string(fixed->dwFileVersionLS & 0xFFFF));
  check(fixed->dwProductVersionMS == high && fixed->dwProductVersionLS == low, "product version");
  check(fixed->dwFileType == VFT_APP, "an application");
  check(Text(block, "ProductName") == "Qo", "product name \"" + Text(block, "ProductName") + "\"");
  check(Text(block, "ProductVersion") == version,
        "product version text \"" + Text(block, "ProductVersion") + "\"");
  check(Text(block, "FileVersion") == version,
        "file version text \"" + Text(block, "FileVersion") + "\"");
  check(Text(block, "OriginalFilename") == "qo.exe", "original file name");
  check(!Text(block, "LegalCopyright").empty(),
        "copyright \"" + Text(block, "LegalCopyright") + "\"");
  return failures == 0 ? 0 : 1;
}
