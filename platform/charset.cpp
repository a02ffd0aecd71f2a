// The caller's character set, as pure functions: PC codes out as UTF-8
// for a caller whose terminal speaks it, and typed UTF-8 back to PC codes.
// ASCII, escape sequences and line ends pass unchanged either way.
#include <cstring>

#include "platform/platform.h"

size_t charset_encode_utf8(uint8_t byte, uint8_t* out) {
  if (byte < 0x80 && (byte < 1 || byte > 6)) {
    out[0] = byte;
    return 1;
  }
  const char* s = cp437_utf8(byte);
  size_t n = std::strlen(s);
  std::memcpy(out, s, n);
  return n;
}

void utf8_reset(Utf8Decoder* d) {
  d->cp = 0;
  d->needed = 0;
  d->length = 0;
}

int utf8_decode(Utf8Decoder* d, uint8_t byte) {
  if (d->needed > 0) {
    if ((byte & 0xC0) == 0x80) {
      d->cp = (d->cp << 6) | (byte & 0x3Fu);
      if (--d->needed > 0) return -1;
      uint32_t cp = d->cp;
      uint8_t length = d->length;
      utf8_reset(d);
      // Overlong forms and surrogates are not characters.
      static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
      if (cp < least[length] || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
      return cp437_from_unicode(cp);
    }
    utf8_reset(d);  // a broken sequence is dropped; this byte starts anew
  }
  if (byte < 0x80) return byte;
  if ((byte & 0xE0) == 0xC0) {
    d->cp = byte & 0x1Fu;
    d->needed = 1;
  } else if ((byte & 0xF0) == 0xE0) {
    d->cp = byte & 0x0Fu;
    d->needed = 2;
  } else if ((byte & 0xF8) == 0xF0) {
    d->cp = byte & 0x07u;
    d->needed = 3;
  } else {
    return -1;  // a stray continuation byte or an invalid lead
  }
  d->length = static_cast<uint8_t>(d->needed + 1);
  return -1;
}
