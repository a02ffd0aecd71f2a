// Inputs the fuzz targets found or that a hostile caller types, fed to the
// pure decoders of the sysop's keys and the telnet line: each must decode
// to exactly the keys named, and the decoder must be ready for the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

// The bytes of a literal, NULs included.
template <size_t N>
std::string bytes(const char (&s)[N]) {
  return std::string(s, N - 1);
}

std::vector<uint16_t> keys_of(const std::string& bytes) {
  KeyDecoder d;
  keydec_reset(&d);
  std::vector<uint16_t> keys;
  uint16_t out[3];
  int64_t now = 1000;
  for (unsigned char c : bytes) {
    int n = keydec_feed(&d, c, now++, out);
    keys.insert(keys.end(), out, out + n);
  }
  int n = keydec_tick(&d, now + 10 * KEY_ESC_TIMEOUT_MS, out);
  keys.insert(keys.end(), out, out + n);
  return keys;
}

TEST(Decoders, LongParameterRunsNameNoKeyAndTheNextKeyStillCounts) {
  struct Case {
    std::string bytes;
    std::vector<uint16_t> keys;
  } cases[] = {
      // Found by the key decoder's fuzz target: the parameter overflowed.
      {"\x1b[99999999999999;~a", {'a'}},
      {"\x1b[" + std::string(40, '9') + "~a", {'a'}},
      {"\x1b[4294967307~x", {'x'}},  // 2^32 + 11 must not wrap to F1
      {"\x1b[A", {KEY_UP}},          // and the real keys still decode
      {"\x1b[1~", {static_cast<uint16_t>(0x4700)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(keys_of(c.bytes), c.keys);
  }
}

// The telnet decoder over a stream cut at every possible point: the data
// bytes do not depend on where reads end, whatever the commands.
TEST(Decoders, TelnetCommandsSplitAnywhereGiveTheSameData) {
  struct Case {
    std::string line;
    std::string data;
  } cases[] = {
      {bytes("ab\xff\xfb\x01"
             "cd"),
       "abcd"},
      {bytes("a\xff\xfa\x18\x00xterm-256color\xff\xf0"
             "b"),
       "ab"},
      {bytes("\xff\xff\xff\xff"), bytes("\xff\xff")},
      {bytes("x\r\n\r\0y"), bytes("x\r\ry")},
      // A subnegotiation is discarded up to its IAC SE however long it
      // runs, and swallows what follows while it has none.
      {bytes("q\xff\xfa\x1f") + std::string(300, 'z'), "q"},
      {bytes("q\xff\xfa\x1f") + std::string(1098, 'z') + "QY" +
           bytes("\xff\xf0") + "end",
       "qend"},
      {bytes("\0\0\x1b[2J"), bytes("\0\0\x1b[2J")},
  };
  for (const Case& c : cases) {
    for (size_t cut = 0; cut <= c.line.size();
         cut += c.line.size() > 64 ? 97 : 1) {
      TelnetDecoder d;
      telnet_reset(&d);
      std::string data;
      size_t parts[2][2] = {{0, cut}, {cut, c.line.size() - cut}};
      for (auto& part : parts) {
        std::vector<uint8_t> out(part[1] + 1), reply(3 * part[1] + 3);
        size_t reply_len = 0;
        size_t n = telnet_decode(
            &d, reinterpret_cast<const uint8_t*>(c.line.data()) + part[0],
            part[1], out.data(), reply.data(), &reply_len);
        ASSERT_LE(n, part[1]);
        ASSERT_LE(reply_len, 3 * part[1]);
        data.append(reinterpret_cast<const char*>(out.data()), n);
      }
      EXPECT_EQ(data, c.data) << "cut at " << cut;
    }
  }
}

}  // namespace
