// libFuzzer target: any bytes as the champions file. Aborts when the reader,
// the independent reading and the save of what loaded disagree.
#include <cstdio>
#include <cstdlib>

#include "fuzz/champions_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string failure = qo::check::CheckChampionsInput(data, size);
  if (!failure.empty()) {
    std::fprintf(stderr, "champions reader: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
