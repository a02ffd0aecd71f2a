// The pure codecs of the platform layer: telnet, the caller's UTF-8
// charset and the PC character set table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

// Checks the telnet decoder and encoder, the UTF-8 charset functions and the CP437 table against
// known answers, then feeds the decoders seeded random bytes. Telnet input goes through one helper
// that keeps a single decoder across the pieces of an input and gathers data and replies apart, so
// results can be compared however the input was cut. Charset strings go through two helpers that
// work byte by byte, and the round trip chains them. Each helper starts its decoder afresh, so no
// state passes from one case to the next.
struct Decoded {
  std::string data;
  std::string reply;
};

// Decodes `in` cut into pieces at the given offsets.
Decoded decode_split(const std::string& in, const std::vector<size_t>& cuts) {
  // The decoder outlives the loop because a cut may fall inside a command or a line end. With
  // "1\r\n2" cut at 2, the LF opens the second piece and must still be dropped.
  TelnetDecoder d;
  telnet_reset(&d);
  Decoded r;
  size_t start = 0;
  // Cuts must ascend and stay within the input, as end - start is unsigned. A cut at 0 or at the
  // full size makes an empty piece, which must change nothing.
  std::vector<size_t> ends = cuts;
  ends.push_back(in.size());
  for (size_t end : ends) {
    // A piece of one byte can complete a request and draw a three-byte refusal, so the reply
    // buffer is larger than the input.
    std::vector<uint8_t> out(in.size() + 1), reply(3 * in.size() + 3);
    size_t reply_len = 0;
    size_t n =
        telnet_decode(&d, reinterpret_cast<const uint8_t*>(in.data()) + start,
                      end - start, out.data(), reply.data(), &reply_len);
    r.data.append(reinterpret_cast<char*>(out.data()), n);
    r.reply.append(reinterpret_cast<char*>(reply.data()), reply_len);
    start = end;
  }
  return r;
}

// Being a std::string, it joins with + and keeps its hex escape apart from the text after it: in
// "\xffb" the b would be read as a hex digit.
const std::string IAC = "\xff";

struct TelnetCase {
  const char* name;
  std::string in;
  std::string data;
  std::string reply;
};

TEST(Telnet, DecoderTable) {
  // DO and WILL for options in our own offer are acceptances, so answering them again could start
  // a loop. Other options are refused in kind: DO (FD) gets WONT (FC), WILL (FB) gets DONT (FE),
  // with the option byte repeated.
  const TelnetCase cases[] = {
      {"plain text", "hello", "hello", ""},
      {"IAC IAC is one 0xFF", "a" + IAC + IAC + "b",
       "a\xff"
       "b",
       ""},
      {"DO ECHO agreed silently", IAC + "\xfd\x01" + "x", "x", ""},
      {"WILL BINARY agreed silently", IAC + std::string("\xfb\x00", 2) + "x",
       "x", ""},
      {"DO TTYPE refused", "k" + IAC + "\xfd\x18", "k", IAC + "\xfc\x18"},
      {"WILL NAWS refused", IAC + "\xfb\x1f", "", IAC + "\xfe\x1f"},
      {"WONT and DONT dropped", IAC + "\xfc\x01" + IAC + "\xfe\x03" + "z", "z",
       ""},
      {"NOP and GA dropped", IAC + "\xf1" + "a" + IAC + "\xf9" + "b", "ab", ""},
      {"subnegotiation stripped",
       "a" + IAC + "\xfa\x1f\x00\x50\x00\x18" + IAC + "\xf0" + "b", "ab", ""},
      {"IAC IAC inside subnegotiation",
       IAC + "\xfa\x18" + IAC + IAC + "x" + IAC + "\xf0" + "y", "y", ""},
      {"CR LF is one CR", "1\r\n2", "1\r2", ""},
      {"CR NUL is one CR",
       std::string("1\r\0"
                   "2",
                   4),
       "1\r2", ""},
      {"CR CR LF", "\r\r\n", "\r\r", ""},
      {"lone LF kept", "\n", "\n", ""},
      {"unterminated subnegotiation swallows", "a" + IAC + "\xfa\x18xyz", "a",
       ""},
  };
  for (const TelnetCase& c : cases) {
    // Every way of cutting the input in two gives the same result.
    for (size_t cut = 0; cut <= c.in.size(); ++cut) {
      Decoded r = decode_split(c.in, {cut});
      EXPECT_EQ(r.data, c.data) << c.name << " cut at " << cut;
      EXPECT_EQ(r.reply, c.reply) << c.name << " cut at " << cut;
    }
    // And byte by byte.
    std::vector<size_t> each;
    // The helper adds the final end itself, so four bytes need only cuts 1, 2 and 3.
    for (size_t i = 1; i < c.in.size(); ++i) each.push_back(i);
    EXPECT_EQ(decode_split(c.in, each).data, c.data) << c.name;
  }
}

// A subnegotiation longer than any buffer is still only a subnegotiation:
// none of its bytes become keys, and the keys after its end count.
TEST(Telnet, LongSubnegotiationIsDiscardedUpToItsEnd) {
  std::string in = "a" + IAC + "\xfa\x18" + std::string(1098, 'q') + "QY" +
                   IAC + "\xf0" + "ok";
  for (std::vector<size_t> cuts :
       {std::vector<size_t>{}, {500, 1024, 1030, 1104}, {1105, 1106}}) {
    Decoded r = decode_split(in, cuts);
    EXPECT_EQ(r.data, "aok");
    EXPECT_EQ(r.reply, "");
  }
  // Without its end it swallows all that follows.
  Decoded open = decode_split(IAC + "\xfa\x18" + std::string(5000, 'Q'), {});
  EXPECT_EQ(open.data, "");
}

TEST(Telnet, EncoderDoublesOnlyIac) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int b = 0; b < 256; ++b) {
    uint8_t out[2] = {0, 0};
    size_t n = telnet_encode(static_cast<uint8_t>(b), out);
    ASSERT_EQ(n, b == 255 ? 2u : 1u) << b;
    EXPECT_EQ(out[0], b);
    if (n == 2) {
      EXPECT_EQ(out[1], 255);
    }
  }
}

TEST(Telnet, OfferIsEchoSgaBinary) {
  // Four commands of three bytes: WILL ECHO, WILL SGA, WILL BINARY and DO BINARY. Binary is asked
  // for in both directions, each of which telnet settles separately.
  const uint8_t want[12] = {255, 251, 1, 255, 251, 3, 255, 251, 0, 255, 253, 0};
  EXPECT_EQ(0, memcmp(telnet_offer, want, sizeof want));
}

std::string encode_utf8(const std::string& cp437) {
  std::string out;
  for (unsigned char c : cp437) {
    uint8_t buf[4];
    size_t n = charset_encode_utf8(c, buf);
    out.append(reinterpret_cast<char*>(buf), n);
  }
  return out;
}

std::string decode_utf8(const std::string& utf8) {
  Utf8Decoder d;
  utf8_reset(&d);
  std::string out;
  for (unsigned char c : utf8) {
    // A negative result means this byte finished no character. For "é" (C3 A9) the first byte
    // gives none and the second gives 0x82, so the output cannot outgrow the input.
    int k = utf8_decode(&d, c);
    if (k >= 0) out.push_back(static_cast<char>(k));
  }
  return out;
}

TEST(Charset, EncodeTable) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"\x1b[1;31mA\n\r", "\x1b[1;31mA\n\r"},  // escapes, line ends as they are
      {"\x03\x04\x05\x06", "♥♦♣♠"},            // the card glyphs
      {"\x01\x02", "☺☻"},
      {"\x07\x08\x0c", "\x07\x08\x0c"},  // BEL, BS, FF stay controls
      {"\xc4\xb3\xda\xbf", "─│┌┐"},
      {"\xb0\xb1\xb2\xdb", "░▒▓█"},
      {"\x9c\xe1\xff", "£ß\xc2\xa0"},
  };
  for (const Case& c : cases) EXPECT_EQ(encode_utf8(c.in), c.out);
}

TEST(Charset, DecodeTable) {
  // Plain bit arithmetic would turn C0 AF into 2F, a slash, so the decoder must reject the
  // overlong form rather than just combine the bits.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"abc\r", "abc\r"},
      {"é", "\x82"},
      {"£1",
       "\x9c"
       "1"},
      {"─", "\xc4"},
      {"€", ""},             // no PC form: dropped
      {"😀x", "x"},           // four bytes, no PC form
      {"\xc3(", "("},        // broken sequence dropped, next byte kept
      {"\x80z", "z"},        // stray continuation byte
      {"\xc0\xaf", ""},      // overlong slash
      {"\xed\xa0\x80", ""},  // surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(decode_utf8(c.in), c.out) << c.in;
}

TEST(Charset, EveryHighCodeRoundTrips) {
  for (int b = 128; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(decode_utf8(encode_utf8(one)), one) << b;
  }
}

TEST(Cp437, TableIsWholeAndReversible) {
  // Code 0 is left out because it shows as a space, just as code 32 does, and is checked on its
  // own below.
  for (int code = 1; code < 256; ++code) {
    const char* s = cp437_utf8(static_cast<uint8_t>(code));
    ASSERT_NE(s, nullptr);
    ASSERT_GT(strlen(s), 0u) << code;
    uint32_t cp = 0;
    if (static_cast<unsigned char>(s[0]) < 0x80) {
      cp = static_cast<unsigned char>(s[0]);
    } else {
      // Decode the code point by hand to check the reverse lookup.
      const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
      if ((p[0] & 0xE0) == 0xC0) {
        cp = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
      } else {
        // Three bytes are enough for the rest of the table. "♥" is E2 99 A5, giving 2000 + 640 +
        // 25 = 2665 in hex.
        cp = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
      }
      EXPECT_EQ(cp437_from_unicode(cp), code) << code;
    }
    if (code >= 32 && code < 127) {
      EXPECT_EQ(cp, static_cast<uint32_t>(code));
    }
  }
  EXPECT_STREQ(cp437_utf8(0), " ");
  EXPECT_STREQ(cp437_utf8(3), "♥");
  EXPECT_STREQ(cp437_utf8(127), "⌂");
  EXPECT_STREQ(cp437_utf8(0xdb), "█");
  EXPECT_EQ(cp437_from_unicode(0x20AC), -1);
}

}  // namespace

namespace {

// Seeded random input: the decoders stay within their bounds and agree
// with themselves however the input is cut.
TEST(Codecs, RandomInputKeepsBoundsAndCutsAgree) {
  uint32_t seed = 12345;
  auto next = [&seed] {
    // The fixed seed makes a failure repeatable. The result comes from bits 16 to 23, since the
    // low bits of such a generator repeat after short periods.
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
  for (int round = 0; round < 200; ++round) {
    std::string in;
    size_t len = 1 + next() % 64;
    for (size_t i = 0; i < len; ++i) {
      // Lean on the interesting bytes.
      uint8_t b = next();
      // Values 0 to 95 are folded onto F0 to FF, where IAC and the telnet commands lie, so about
      // three bytes in eight land there.
      if (b < 96) b = static_cast<uint8_t>(0xF0 + b % 16);
      in.push_back(static_cast<char>(b));
    }
    Decoded whole = decode_split(in, {});
    EXPECT_LE(whole.data.size(), in.size());
    // A refusal is three bytes long and answers a request of three, so replies cannot outgrow the
    // input.
    EXPECT_LE(whole.reply.size(), in.size());
    size_t cut = next() % (in.size() + 1);
    Decoded split = decode_split(in, {cut});
    EXPECT_EQ(split.data, whole.data) << round;
    EXPECT_EQ(split.reply, whole.reply) << round;
    std::string keys = decode_utf8(in);
    EXPECT_LE(keys.size(), in.size());
  }
}

}  // namespace
