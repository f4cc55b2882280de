// The end of the program in a test: the platform's terminate throws this instead of ending the
// process, so a path that ends the program can be followed in-process.
#pragma once

namespace skarnvale::test {

struct Ended {
  int code;
};

[[noreturn]] inline void ThrowEnded(int code) { throw Ended{code}; }

}  // namespace skarnvale::test
