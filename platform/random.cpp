// The operating system's secure random source, the one the deal draws
// from by default.  Only the reading lives here; how the bytes become
// numbers for the shuffle is the deck's business.
#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

int secure_random_fill(uint8_t* out, size_t n, char* reason,
                       size_t reason_len) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = getrandom(out + got, n - got, 0);
    if (r > 0) {
      got += static_cast<size_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;  // a signal before any byte
    if (reason_len > 0)
      std::snprintf(reason, reason_len, "%s",
                    r < 0 ? std::strerror(errno) : "no bytes returned");
    return 1;
  }
  return 0;
}
