// Fuzz target: the decoder of the sysop's terminal keys.  Input bytes
// come in pairs: a time step in milliseconds and the byte that arrived
// then; a pending sequence must always end by the decoder's own deadline.
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KeyDecoder d;
  keydec_reset(&d);
  int64_t now = 1000;
  uint16_t keys[3];
  for (size_t i = 0; i + 1 < size; i += 2) {
    now += data[i] % 80;
    int n = keydec_tick(&d, now, keys);
    if (n < 0 || n > 3) abort();
    n = keydec_feed(&d, data[i + 1], now, keys);
    if (n < 0 || n > 3) abort();
    int64_t due = keydec_deadline(&d);
    if (due >= 0 && due > now + KEY_ESC_TIMEOUT_MS + 1) abort();
  }
  // Once the time is past the deadline nothing is left pending.
  int64_t due = keydec_deadline(&d);
  if (due >= 0) {
    keydec_tick(&d, due + KEY_ESC_TIMEOUT_MS + 1, keys);
    if (keydec_deadline(&d) >= 0) abort();
  }
  return 0;
}
