// How many file descriptors (on Windows: handles) this process has open, to
// catch a file operation that forgets to close.
#pragma once

namespace qo::test {

int CountOpenDescriptors();

}  // namespace qo::test
