// Inside the champions file's code: a signal may interrupt any file
// operation, which is then tried again a bounded number of times.
#pragma once

#include <cerrno>

namespace qo::champions_io {

inline constexpr int MaxInterruptions = 100;

// The operation's error, tried again while it reports EINTR.
template <typename Operation>
int Retrying(Operation operation) {
  int error = operation();
  for (int i = 0; error == EINTR && i < MaxInterruptions; ++i) error = operation();
  return error;
}

}  // namespace qo::champions_io
