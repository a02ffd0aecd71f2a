// Fuzz target: the key decoders of the sysop's terminal and of the
// caller's line (CP437 and UTF-8).  Input bytes come in pairs: a time step
// in milliseconds and the byte that arrived then; a pending sequence must
// always end by the decoder's own deadline, and the caller's decoder gives
// characters only, never more keys than bytes it was fed.
#include "fuzz/fuzz_support.h"

namespace {

void run(KeyDecoder* d, int64_t timeout, const uint8_t* data, size_t size) {
  int64_t now = 1000;
  uint16_t keys[3];
  size_t fed = 0, given = 0;
  auto check = [&](int n) {
    if (n < 0 || n > 3) abort();
    for (int i = 0; i < n; ++i)
      if (d->caller && keys[i] > 0xFF) abort();
    given += static_cast<size_t>(n);
  };
  for (size_t i = 0; i + 1 < size; i += 2) {
    now += data[i] % (timeout + 30);
    check(keydec_tick(d, now, keys));
    check(keydec_feed(d, data[i + 1], now, keys));
    ++fed;
    int64_t due = keydec_deadline(d);
    if (due >= 0 && due > now + timeout + 1) abort();
  }
  // Once the time is past the deadline nothing is left pending.
  int64_t due = keydec_deadline(d);
  if (due >= 0) {
    check(keydec_tick(d, due + timeout + 1, keys));
    if (keydec_deadline(d) >= 0) abort();
  }
  if (d->caller && given > fed) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KeyDecoder d;
  keydec_reset(&d);
  run(&d, KEY_ESC_TIMEOUT_MS, data, size);
  for (int utf8 = 0; utf8 <= 1; ++utf8) {
    keydec_reset_caller(&d, utf8);
    run(&d, KEY_CALLER_ESC_TIMEOUT_MS, data, size);
  }
  return 0;
}
