// The telnet protocol on the caller's line, as pure functions: the
// options the door offers, the decoder that strips commands and
// subnegotiations from what the caller sends, and the output escape.
#include "platform/platform.h"

namespace {

enum : uint8_t {
  IAC = 255,
  DONT = 254,
  DO = 253,
  WONT = 252,
  WILL = 251,
  SB = 250,
  SE = 240,
  OPT_BINARY = 0,
  OPT_ECHO = 1,
  OPT_SGA = 3,
};

enum : uint8_t {
  ST_DATA = 0,
  ST_CR,      // after a CR: a following LF or NUL is part of it
  ST_IAC,     // after IAC
  ST_OPTION,  // after WILL/WONT/DO/DONT, the option byte is next
  ST_SB,      // inside a subnegotiation
  ST_SB_IAC,  // IAC inside a subnegotiation
};

}  // namespace

const uint8_t telnet_offer[12] = {IAC, WILL, OPT_ECHO,   IAC, WILL, OPT_SGA,
                                  IAC, WILL, OPT_BINARY, IAC, DO,   OPT_BINARY};

void telnet_reset(TelnetDecoder* d) {
  d->state = ST_DATA;
  d->command = 0;
}

size_t telnet_decode(TelnetDecoder* d, const uint8_t* in, size_t n,
                     uint8_t* out, uint8_t* reply, size_t* reply_len) {
  size_t o = 0, r = 0;
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = in[i];
    switch (d->state) {
      case ST_CR:
        d->state = ST_DATA;
        if (b == '\n' || b == 0) break;
        [[fallthrough]];
      case ST_DATA:
        if (b == IAC) {
          d->state = ST_IAC;
        } else {
          out[o++] = b;
          if (b == '\r') d->state = ST_CR;
        }
        break;
      case ST_IAC:
        if (b == IAC) {
          out[o++] = IAC;
          d->state = ST_DATA;
        } else if (b >= WILL && b <= DONT) {
          d->command = b;
          d->state = ST_OPTION;
        } else if (b == SB) {
          d->state = ST_SB;
        } else {
          d->state = ST_DATA;  // NOP, GA, AYT, ...: dropped
        }
        break;
      case ST_OPTION: {
        // Refuse what the door does not speak; agreements to its own
        // offers need no answer.
        int ours = b == OPT_ECHO || b == OPT_SGA || b == OPT_BINARY;
        if (d->command == DO && !ours) {
          reply[r++] = IAC;
          reply[r++] = WONT;
          reply[r++] = b;
        } else if (d->command == WILL && b != OPT_BINARY) {
          reply[r++] = IAC;
          reply[r++] = DONT;
          reply[r++] = b;
        }
        d->state = ST_DATA;
        break;
      }
      case ST_SB:
        // Everything up to IAC SE belongs to the subnegotiation, however
        // long it runs: none of it is the caller's typing.
        if (b == IAC) d->state = ST_SB_IAC;
        break;
      case ST_SB_IAC:
        d->state = b == SE ? ST_DATA : ST_SB;
        break;
      default:
        d->state = ST_DATA;
        break;
    }
  }
  *reply_len = r;
  return o;
}

size_t telnet_encode(uint8_t byte, uint8_t* out) {
  out[0] = byte;
  if (byte != IAC) return 1;
  out[1] = IAC;
  return 2;
}
