// A stand-in for the C library's getrandom that always fails: preloaded
// into the built door by the deal tests, it shows what the door does when
// its secure random source breaks.
#include <sys/types.h>

#include <cerrno>
#include <cstddef>

extern "C" ssize_t getrandom(void*, size_t, unsigned int) {
  errno = EIO;
  return -1;
}
