// The sysop's key decoder, fed bytes at explicit times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

struct Timed {
  uint8_t byte;
  int64_t at;
};

// Feeds the bytes, then tells the decoder the time `end`.
std::vector<uint16_t> run(const std::vector<Timed>& in, int64_t end) {
  KeyDecoder d;
  keydec_reset(&d);
  std::vector<uint16_t> keys;
  uint16_t out[3];
  for (const Timed& t : in) {
    int n = keydec_feed(&d, t.byte, t.at, out);
    keys.insert(keys.end(), out, out + n);
  }
  int n = keydec_tick(&d, end, out);
  keys.insert(keys.end(), out, out + n);
  return keys;
}

// The bytes of s all at time 0.
std::vector<Timed> at0(const std::string& s) {
  std::vector<Timed> v;
  for (unsigned char c : s) v.push_back({c, 0});
  return v;
}

struct Case {
  const char* name;
  std::vector<Timed> in;
  int64_t end;
  std::vector<uint16_t> keys;
};

TEST(KeyDecoder, Table) {
  const Case cases[] = {
      {"plain letters", at0("aZ1"), 1000, {'a', 'Z', '1'}},
      {"CR and BS", at0("\r\b"), 1000, {13, 8}},
      {"DEL is Backspace", at0("\x7f"), 1000, {8}},
      {"Alt-K", at0("\x1bk"), 1000, {KEY_ALT_K}},
      {"Alt-K upper", at0("\x1bK"), 1000, {KEY_ALT_K}},
      {"Alt-C",
       at0("\x1b"
           "c"),
       1000,
       {KEY_ALT_C}},
      {"Alt-C upper",
       at0("\x1b"
           "C"),
       1000,
       {KEY_ALT_C}},
      {"CSI arrows",
       at0("\x1b[A\x1b[B\x1b[C\x1b[D"),
       1000,
       {KEY_UP, KEY_DOWN, KEY_RIGHT, KEY_LEFT}},
      {"SS3 arrows",
       at0("\x1bOA\x1bOB\x1bOC\x1bOD"),
       1000,
       {KEY_UP, KEY_DOWN, KEY_RIGHT, KEY_LEFT}},
      {"arrow with modifiers", at0("\x1b[1;5A"), 1000, {KEY_UP}},
      {"F1 and Delete are function keys",
       at0("\x1bOP\x1b[3~"),
       1000,
       {0x3B00, 0x5300}},
      {"unknown CSI dropped", at0("\x1b[99~x"), 1000, {'x'}},
      {"lone ESC after the timeout", at0("\x1b"), 50, {KEY_ESC}},
      {"lone ESC not before the timeout", at0("\x1b"), 49, {}},
      {"ESC ESC", at0("\x1b\x1b"), 100, {KEY_ESC, KEY_ESC}},
      {"ESC then digit",
       at0("\x1b"
           "5"),
       1000,
       {KEY_ESC, '5'}},
      {"ESC then CR", at0("\x1b\r"), 1000, {KEY_ESC, 13}},
      {"slow k after ESC is ESC then k",
       {{27, 0}, {'k', 50}},
       1000,
       {KEY_ESC, 'k'}},
      {"quick k after ESC is Alt-K", {{27, 0}, {'k', 49}}, 1000, {KEY_ALT_K}},
      {"stalled sequence does not eat the next key",
       {{27, 0}, {'[', 10}, {'A', 70}},
       1000,
       {'A'}},
      {"ESC O alone is Alt-O", at0("\x1bO"), 60, {0x1800}},
      {"UTF-8 letter", at0("é"), 1000, {0x82}},
      {"control byte breaks a sequence", at0("\x1b[1\rx"), 1000, {13, 'x'}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.in, c.end), c.keys) << c.name;
  }
}

TEST(KeyDecoder, DeadlineFollowsTheEsc) {
  KeyDecoder d;
  keydec_reset(&d);
  uint16_t out[3];
  EXPECT_EQ(keydec_deadline(&d), -1);
  EXPECT_EQ(keydec_feed(&d, 27, 1000, out), 0);
  EXPECT_EQ(keydec_deadline(&d), 1000 + KEY_ESC_TIMEOUT_MS);
  EXPECT_EQ(keydec_tick(&d, 1049, out), 0);
  ASSERT_EQ(keydec_tick(&d, 1050, out), 1);
  EXPECT_EQ(out[0], KEY_ESC);
  EXPECT_EQ(keydec_deadline(&d), -1);
}

TEST(KeyDecoder, LongSequenceIsDropped) {
  std::string s = "\x1b[";
  s += std::string(40, '1');
  s += "~q";  // swallowed up to its final byte
  EXPECT_EQ(run(at0(s), 1000), std::vector<uint16_t>({'q'}));
}

}  // namespace

namespace {

TEST(KeyDecoder, RandomBytesGiveAtMostOneKeyEachPlusTheEsc) {
  uint32_t seed = 777;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
  const uint8_t pool[] = {27,  '[', 'O',  'A',  'k', 'C',  '1',
                          ';', '~', 0xC3, 0xA9, 'x', '\r', 127};
  KeyDecoder d;
  keydec_reset(&d);
  int64_t t = 0;
  size_t bytes = 0, keys = 0;
  uint16_t out[3];
  for (int i = 0; i < 5000; ++i) {
    t += next() % 60;
    int n = keydec_feed(&d, pool[next() % sizeof pool], t, out);
    ASSERT_GE(n, 0);
    ASSERT_LE(n, 3);
    ++bytes;
    keys += static_cast<size_t>(n);
    ASSERT_LE(d.len, sizeof d.seq);
  }
  keys += static_cast<size_t>(keydec_tick(&d, t + 1000, out));
  EXPECT_LE(keys, bytes);
  EXPECT_EQ(keydec_deadline(&d), -1);
}

}  // namespace
