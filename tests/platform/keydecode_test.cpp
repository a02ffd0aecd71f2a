// The key decoders of the sysop's terminal and of the caller's line, fed
// bytes at explicit times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

// Feeds timed bytes to a KeyDecoder and compares the key codes that come out, for the sysop's
// keyboard and for the caller's line. Most tests go through run, which resets a fresh decoder for
// one side, feeds each byte with its own time, ticks once at the end and returns all the keys in
// order. Two tables of cases hold the expected keys for each side. The remaining tests cover the
// waiting deadline, an overlong sequence and a long pseudo-random stream. No real clock is read,
// so results depend only on the times given.
struct Timed {
  uint8_t byte;
  // An absolute time in milliseconds, not the gap since the previous byte.
  int64_t at;
};

// SYSOP selects keydec_reset; the other two select keydec_reset_caller and differ only in its
// UTF-8 flag.
enum Side { SYSOP, CALLER_CP437, CALLER_UTF8 };

// Feeds the bytes, then tells the decoder the time `end`.
std::vector<uint16_t> run(const std::vector<Timed>& in, int64_t end,
                          Side side = SYSOP) {
  KeyDecoder d;
  if (side == SYSOP)
    keydec_reset(&d);
  else
    keydec_reset_caller(&d, side == CALLER_UTF8);
  std::vector<uint16_t> keys;
  // Room for three keys, since one call can settle bytes held back earlier as well as the new one;
  // the random test below holds keydec_feed to this bound.
  uint16_t out[3];
  for (const Timed& t : in) {
    // No tick comes between bytes, so a timeout in mid-stream has to be noticed here from the
    // byte's own time: ESC at 0 and 'k' at 50 give both KEY_ESC and 'k' from the second feed.
    int n = keydec_feed(&d, t.byte, t.at, out);
    keys.insert(keys.end(), out, out + n);
  }
  // An ESC still waiting comes out only if end has reached its timeout; otherwise it is missing
  // from the result.
  int n = keydec_tick(&d, end, out);
  keys.insert(keys.end(), out, out + n);
  return keys;
}

// The bytes of s all at time 0.
std::vector<Timed> at0(const std::string& s) {
  std::vector<Timed> v;
  // The loop variable is unsigned because the braces refuse a narrowing conversion from a plain
  // signed char to uint8_t.
  for (unsigned char c : s) v.push_back({c, 0});
  return v;
}

struct Case {
  const char* name;
  std::vector<Timed> in;
  // Time of the single closing tick: with an ESC at 0, an end of 49 yields nothing and 50 yields
  // KEY_ESC.
  int64_t end;
  std::vector<uint16_t> keys;
};

TEST(KeyDecoder, Table) {
  // Some literals are split after \x1b because a following c, C or 5 is a hex digit and would be
  // read as part of the escape.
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
      // The sysop's terminal sends CR for Enter; its LF stays Ctrl-J.
      {"the sysop's LF is no Enter", at0("\r\n"), 1000, {13, 10}},
      {"an arrow after a cut character", at0("\xc3\x1b[A"), 1000, {0x4800}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.in, c.end), c.keys) << c.name;
  }
}

struct CallerCase {
  const char* name;
  Side side;
  std::vector<Timed> in;
  int64_t end;
  std::vector<uint16_t> keys;
};

// On this side sequences vanish, ESC plus a letter stays two keys, and the longer timeout lets an
// arrow with 120 ms gaps hold together. An LF is dropped only straight after a CR, however late it
// comes; any byte between them, even an ESC, makes it an Enter of its own.
TEST(KeyDecoder, CallerKeys) {
  const CallerCase cases[] = {
      {"DEL is Backspace",
       CALLER_CP437,
       at0("5\x7f\x7f"
           "3\r"),
       1000,
       {'5', 8, 8, '3', 13}},
      {"cursor keys are no keys",
       CALLER_CP437,
       at0("\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOD\x1b[1;5C"),
       1000,
       {}},
      {"function and editing keys are no keys",
       CALLER_CP437,
       at0("\x1bOP\x1bOS\x1b[15~\x1b[24~\x1b[3~\x1b[H\x1b[2~\x1b[6~"),
       1000,
       {}},
      {"a sequence between letters",
       CALLER_CP437,
       at0("p\x1b[Dd"),
       1000,
       {'p', 'd'}},
      {"ESC and a letter are two keys",
       CALLER_CP437,
       at0("\x1bk"),
       1000,
       {KEY_ESC, 'k'}},
      {"lone ESC after the caller's timeout",
       CALLER_CP437,
       at0("\x1b"),
       KEY_CALLER_ESC_TIMEOUT_MS,
       {KEY_ESC}},
      {"lone ESC not before it",
       CALLER_CP437,
       at0("\x1b"),
       KEY_CALLER_ESC_TIMEOUT_MS - 1,
       {}},
      {"arrow split across packets",
       CALLER_CP437,
       {{27, 0}, {'[', 120}, {'A', 240}, {'x', 300}},
       1000,
       {'x'}},
      {"ESC O alone is ESC and O",
       CALLER_CP437,
       at0("\x1bO"),
       1000,
       {KEY_ESC, 'O'}},
      {"CP437 bytes pass",
       CALLER_CP437,
       at0("\x82\xc4\xff"),
       1000,
       {0x82, 0xC4, 0xFF}},
      {"UTF-8 caller", CALLER_UTF8, at0("é\x7f"), 1000, {0x82, 8}},
      {"NUL stays a key", CALLER_CP437, at0(std::string("\0", 1)), 1000, {0}},
      {"LF alone is Enter", CALLER_CP437, at0("6\n"), 1000, {'6', 13}},
      {"CR LF is one Enter",
       CALLER_CP437,
       at0("6\r\n4\r\n"),
       1000,
       {'6', 13, '4', 13}},
      {"LF LF is two Enters", CALLER_CP437, at0("\n\n"), 1000, {13, 13}},
      {"LF CR is two Enters", CALLER_CP437, at0("\n\r"), 1000, {13, 13}},
      {"CR CR LF is two Enters", CALLER_CP437, at0("\r\r\n"), 1000, {13, 13}},
      {"an LF after a key after CR is Enter",
       CALLER_CP437,
       at0("\rx\n"),
       1000,
       {13, 'x', 13}},
      {"the pair may arrive apart",
       CALLER_CP437,
       {{'\r', 0}, {'\n', 5000}},
       6000,
       {13}},
      {"an LF after ESC is Enter",
       CALLER_CP437,
       at0("\r\x1b\n"),
       1000,
       {13, KEY_ESC, 13}},
      {"an LF breaking a sequence is Enter",
       CALLER_CP437,
       at0("\x1b[1\n"),
       1000,
       {13}},
      {"UTF-8 caller's LF", CALLER_UTF8, at0("é\n\r\n"), 1000, {0x82, 13, 13}},
      // Latin-1 bytes from a client taken for UTF-8: the broken character
      // is dropped, the Enter after it is one Enter, an ESC starts a key.
      {"LF after a cut character", CALLER_UTF8, at0("\xe9\n"), 1000, {13}},
      {"CR LF after a cut character", CALLER_UTF8, at0("\xe9\r\n"), 1000, {13}},
      {"ESC after a cut character",
       CALLER_UTF8,
       at0("\xc3\x1b"),
       1000,
       {KEY_ESC}},
  };
  for (const CallerCase& c : cases) {
    EXPECT_EQ(run(c.in, c.end, c.side), c.keys) << c.name;
  }
}

TEST(KeyDecoder, DeadlineFollowsTheEsc) {
  KeyDecoder d;
  keydec_reset(&d);
  uint16_t out[3];
  // -1 means nothing is waiting for a timeout.
  EXPECT_EQ(keydec_deadline(&d), -1);
  EXPECT_EQ(keydec_feed(&d, 27, 1000, out), 0);
  EXPECT_EQ(keydec_deadline(&d), 1000 + KEY_ESC_TIMEOUT_MS);
  // The literal times assume a timeout of 50 ms, so they must change along with
  // KEY_ESC_TIMEOUT_MS.
  EXPECT_EQ(keydec_tick(&d, 1049, out), 0);
  // Asserted rather than expected, because out[0] is read next and holds nothing meaningful unless
  // a key was written.
  ASSERT_EQ(keydec_tick(&d, 1050, out), 1);
  EXPECT_EQ(out[0], KEY_ESC);
  EXPECT_EQ(keydec_deadline(&d), -1);
}

TEST(KeyDecoder, LongSequenceIsDropped) {
  std::string s = "\x1b[";
  // With ESC and '[' this makes 42 bytes before the final '~', all of which must give no key.
  s += std::string(40, '1');
  s += "~q";  // swallowed up to its final byte
  EXPECT_EQ(run(at0(s), 1000), std::vector<uint16_t>({'q'}));
}

}  // namespace

namespace {

TEST(KeyDecoder, RandomBytesGiveAtMostOneKeyEachPlusTheEsc) {
  uint32_t seed = 777;
  auto next = [&seed] {
    // Unsigned arithmetic wraps, so the fixed seed gives the same stream on every run and a
    // failure can be repeated.
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
  // Mostly bytes that start, continue or end a sequence, plus both halves of a UTF-8 letter, so
  // that broken and interleaved forms come up often.
  const uint8_t pool[] = {27,  '[', 'O',  'A',  'k', 'C',  '1',
                          ';', '~', 0xC3, 0xA9, 'x', '\r', 127};
  KeyDecoder d;
  keydec_reset(&d);
  int64_t t = 0;
  size_t bytes = 0, keys = 0;
  uint16_t out[3];
  for (int i = 0; i < 5000; ++i) {
    // Gaps run from 0 to 59 ms, so some pass the 50 ms timeout and others stay within it.
    t += next() % 60;
    int n = keydec_feed(&d, pool[next() % sizeof pool], t, out);
    ASSERT_GE(n, 0);
    ASSERT_LE(n, 3);
    ++bytes;
    keys += static_cast<size_t>(n);
    // Checked after each byte: the collected sequence must never outgrow its buffer, however the
    // stream runs.
    ASSERT_LE(d.len, sizeof d.seq);
  }
  // A full second later any waiting ESC has timed out, so its key is counted and no deadline may
  // remain.
  keys += static_cast<size_t>(keydec_tick(&d, t + 1000, out));
  // A single feed may return several keys, but the extra ones stand for earlier bytes that gave
  // none, so the total cannot exceed the bytes fed.
  EXPECT_LE(keys, bytes);
  EXPECT_EQ(keydec_deadline(&d), -1);
}

}  // namespace
