// Fuzz target: the telnet decoder on the caller's line.  The input is cut
// into chunks at points the input itself chooses, since a command may
// straddle two reads; the decoder must keep within its output bounds.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  TelnetDecoder d;
  telnet_reset(&d);
  size_t at = 1;
  uint8_t step = data[0];
  while (at < size) {
    size_t n = 1 + (step % 64);
    if (n > size - at) n = size - at;
    std::vector<uint8_t> in(data + at, data + at + n);
    std::vector<uint8_t> out(n);
    std::vector<uint8_t> reply(3 * n);
    size_t reply_len = 0;
    size_t got =
        telnet_decode(&d, in.data(), n, out.data(), reply.data(), &reply_len);
    if (got > n || reply_len > 3 * n) abort();
    // Every reply is a whole telnet command: IAC, a verb, an option.
    for (size_t i = 0; i < reply_len; i += 3)
      if (reply[i] != 0xFF) abort();
    step = static_cast<uint8_t>(step * 31 + in[0]);
    at += n;
  }
  uint8_t enc[2];
  for (size_t i = 0; i < size; i++) {
    size_t n = telnet_encode(data[i], enc);
    if (n != (data[i] == 0xFF ? 2u : 1u)) abort();
  }
  return 0;
}
