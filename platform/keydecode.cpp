// The sysop's terminal keys and the caller's, as pure functions: bytes
// with the time they arrived in, PC keyboard codes out (character low, scan
// code high; the caller's keys are characters only).  A lone ESC is told
// from an escape sequence by a timeout; the user of the decoder reads the
// terminal or the line and the clock.
#include "platform/platform.h"

namespace {

// Scan codes of Alt with the letters a to z.
const uint8_t alt_scan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,
                              0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31,
                              0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16,
                              0x2F, 0x11, 0x2D, 0x15, 0x2C};

enum : uint16_t {
  KEY_HOME = 0x4700,
  KEY_END = 0x4F00,
  KEY_PGUP = 0x4900,
  KEY_PGDN = 0x5100,
  KEY_INS = 0x5200,
  KEY_DEL = 0x5300,
  KEY_F1 = 0x3B00,  // F1..F10: 3Bh..44h
};

int is_letter(uint8_t b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

uint16_t alt_key(uint8_t letter) {
  int i = (letter | 0x20) - 'a';
  return static_cast<uint16_t>(alt_scan[i] << 8);
}

uint16_t arrow(uint8_t final) {
  switch (final) {
    case 'A':
      return KEY_UP;
    case 'B':
      return KEY_DOWN;
    case 'C':
      return KEY_RIGHT;
    case 'D':
      return KEY_LEFT;
    case 'H':
      return KEY_HOME;
    case 'F':
      return KEY_END;
    default:
      return 0;
  }
}

// The key of a finished CSI sequence (ESC [ params final), or 0.
uint16_t csi_key(const KeyDecoder* d, uint8_t final) {
  if (final != '~') return arrow(final);
  // A parameter past any key's number stops growing (a long run of digits
  // must not overflow) and names no key.
  int p = 0;
  for (int i = 2; i < d->len && d->seq[i] >= '0' && d->seq[i] <= '9'; ++i) {
    if (p < 1000) p = p * 10 + (d->seq[i] - '0');
  }
  switch (p) {
    case 1:
    case 7:
      return KEY_HOME;
    case 2:
      return KEY_INS;
    case 3:
      return KEY_DEL;
    case 4:
    case 8:
      return KEY_END;
    case 5:
      return KEY_PGUP;
    case 6:
      return KEY_PGDN;
    default:
      break;
  }
  if (p >= 11 && p <= 15)
    return static_cast<uint16_t>(KEY_F1 + ((p - 11) << 8));
  if (p >= 17 && p <= 21) {
    return static_cast<uint16_t>(KEY_F1 + ((p - 12) << 8));
  }
  return 0;
}

// Enter from the caller: CR, CR LF or LF alone all give one CR.  0 when
// the byte is the LF of a pair (no key), else 1 with the key in *b.
int caller_enter(KeyDecoder* d, uint8_t* b) {
  int pair = d->after_cr && *b == '\n';
  d->after_cr = *b == '\r';
  if (pair) return 0;
  if (*b == '\n') *b = '\r';
  return 1;
}

// A byte outside any escape sequence.
int plain(KeyDecoder* d, uint8_t b, int64_t now, uint16_t* out) {
  // A character cut short (a client sending Latin-1 as UTF-8) is dropped
  // before the byte that breaks it, which then counts as itself: an Enter
  // or an ESC is never lost with it.
  if (d->utf8_d.needed > 0 && (b & 0xC0) != 0x80) utf8_reset(&d->utf8_d);
  if (d->caller && d->utf8_d.needed == 0 && !caller_enter(d, &b)) return 0;
  if (d->utf8_d.needed == 0 && b == 27) {
    d->seq[0] = 27;
    d->len = 1;
    d->esc_at_ms = now;
    return 0;
  }
  if (d->utf8 && (d->utf8_d.needed > 0 || b >= 0x80)) {
    int key = utf8_decode(&d->utf8_d, b);
    if (key < 0) return 0;
    out[0] = static_cast<uint16_t>(key);
    return 1;
  }
  out[0] = b == 127 ? 8 : b;  // the Backspace key sends DEL
  return 1;
}

// A finished cursor or function key: the sysop's is acted on, the
// caller's is no key at all.
int sequence_key(const KeyDecoder* d, uint16_t key, uint16_t* out) {
  if (key == 0 || d->caller) return 0;
  out[0] = key;
  return 1;
}

// What an unfinished sequence means once nothing more has come.
int finish(KeyDecoder* d, uint16_t* out) {
  int n = 0;
  if (d->len == 1) {
    out[n++] = KEY_ESC;
  } else if (d->len == 2 && d->seq[1] == 'O') {
    if (d->caller) {
      out[n++] = KEY_ESC;
      out[n++] = 'O';
    } else {
      out[n++] = alt_key('o');  // ESC O alone is Alt-O
    }
  }
  d->len = 0;
  d->too_long = 0;
  return n;
}

// How long a lone ESC waits for a follower: a telnet line may split a
// sequence, the sysop's terminal does not.
int64_t esc_timeout(const KeyDecoder* d) {
  return d->caller ? KEY_CALLER_ESC_TIMEOUT_MS : KEY_ESC_TIMEOUT_MS;
}

}  // namespace

void keydec_reset(KeyDecoder* d) {
  d->len = 0;
  d->too_long = 0;
  d->caller = 0;
  d->utf8 = 1;
  d->after_cr = 0;
  d->esc_at_ms = 0;
  utf8_reset(&d->utf8_d);
}

void keydec_reset_caller(KeyDecoder* d, int utf8) {
  keydec_reset(d);
  d->caller = 1;
  d->utf8 = utf8 ? 1 : 0;
}

int keydec_feed(KeyDecoder* d, uint8_t byte, int64_t now_ms, uint16_t* out) {
  int n = keydec_tick(d, now_ms, out);
  if (d->len == 0) return n + plain(d, byte, now_ms, out + n);

  if (d->len == 1) {
    if (byte == '[' || byte == 'O') {
      d->seq[d->len++] = byte;
      return n;
    }
    d->len = 0;
    if (is_letter(byte) && !d->caller) {
      out[n++] = alt_key(byte);  // Alt with a letter: ESC and the letter
      return n;
    }
    out[n++] = KEY_ESC;  // ESC, then a key of its own
    return n + plain(d, byte, now_ms, out + n);
  }

  if (d->seq[1] == 'O') {  // SS3: one final byte
    d->len = 0;
    uint16_t key = arrow(byte);
    if (byte >= 'P' && byte <= 'S') {
      key = static_cast<uint16_t>(KEY_F1 + ((byte - 'P') << 8));
    }
    return n + sequence_key(d, key, out + n);
  }

  // CSI: parameter and intermediate bytes, then a final byte.
  if (byte >= 0x20 && byte <= 0x3F) {
    if (d->len < sizeof d->seq) {
      d->seq[d->len++] = byte;
    } else {
      d->too_long = 1;  // too long to be a key: dropped at its end
    }
    return n;
  }
  if (byte >= 0x40 && byte <= 0x7E) {
    uint16_t key = d->too_long ? 0 : csi_key(d, byte);
    d->len = 0;
    d->too_long = 0;
    return n + sequence_key(d, key, out + n);
  }
  d->len = 0;  // a control byte breaks the sequence off
  d->too_long = 0;
  return n + plain(d, byte, now_ms, out + n);
}

int keydec_tick(KeyDecoder* d, int64_t now_ms, uint16_t* out) {
  if (d->len == 0 || now_ms - d->esc_at_ms < esc_timeout(d)) return 0;
  return finish(d, out);
}

int64_t keydec_deadline(const KeyDecoder* d) {
  return d->len > 0 ? d->esc_at_ms + esc_timeout(d) : -1;
}
