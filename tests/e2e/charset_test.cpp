// A UTF-8 caller: the play screen of a caller started with
// --caller-charset utf8 must read exactly as the PC-character screen of a
// CP437 caller dealt the same cards, with the frames, shades and suit
// symbols as their Unicode characters.
#include <gtest/gtest.h>

#include "e2e/deal.h"
#include "e2e/door_run.h"

namespace {

using e2e::DeckModel;
using e2e::DoorFiles;
using e2e::DoorRun;
using e2e::HOLD_PROMPT;
using e2e::MENU_PROMPT;
using e2e::SESSION_PROMPT;

const int64_t START = e2e::utc_time(2026, 5, 4, 18, 30, 0);

// Starts a door at the menu and deals one hand; leaves it at the hold
// prompt.
bool deal_one_hand(DoorRun& run, bool utf8) {
  run.write_files(DoorFiles{});
  return run.start({"HOLDDRAW.CFG"}, DoorRun::SYSOP_NONE, utf8) &&
         run.wait_output(MENU_PROMPT, 0) &&
         run.send_wait("p", SESSION_PROMPT) && run.send_wait("p", HOLD_PROMPT);
}

// What a UTF-8 caller should receive for a CP437 byte stream: the bytes
// 128 to 255 and the card glyphs 1 to 6 as characters, everything else
// (escape sequences, line ends, text) unchanged.
std::string as_unicode(const std::string& cp437) {
  static const char* const glyph_1_to_6[] = {"\u263A", "\u263B", "\u2665",
                                             "\u2666", "\u2663", "\u2660"};
  static const char* const high[128] = {
      "\u00C7", "\u00FC", "\u00E9", "\u00E2", "\u00E4", "\u00E0", "\u00E5",
      "\u00E7", "\u00EA", "\u00EB", "\u00E8", "\u00EF", "\u00EE", "\u00EC",
      "\u00C4", "\u00C5", "\u00C9", "\u00E6", "\u00C6", "\u00F4", "\u00F6",
      "\u00F2", "\u00FB", "\u00F9", "\u00FF", "\u00D6", "\u00DC", "\u00A2",
      "\u00A3", "\u00A5", "\u20A7", "\u0192", "\u00E1", "\u00ED", "\u00F3",
      "\u00FA", "\u00F1", "\u00D1", "\u00AA", "\u00BA", "\u00BF", "\u2310",
      "\u00AC", "\u00BD", "\u00BC", "\u00A1", "\u00AB", "\u00BB", "\u2591",
      "\u2592", "\u2593", "\u2502", "\u2524", "\u2561", "\u2562", "\u2556",
      "\u2555", "\u2563", "\u2551", "\u2557", "\u255D", "\u255C", "\u255B",
      "\u2510", "\u2514", "\u2534", "\u252C", "\u251C", "\u2500", "\u253C",
      "\u255E", "\u255F", "\u255A", "\u2554", "\u2569", "\u2566", "\u2560",
      "\u2550", "\u256C", "\u2567", "\u2568", "\u2564", "\u2565", "\u2559",
      "\u2558", "\u2552", "\u2553", "\u256B", "\u256A", "\u2518", "\u250C",
      "\u2588", "\u2584", "\u258C", "\u2590", "\u2580", "\u03B1", "\u00DF",
      "\u0393", "\u03C0", "\u03A3", "\u03C3", "\u00B5", "\u03C4", "\u03A6",
      "\u0398", "\u03A9", "\u03B4", "\u221E", "\u03C6", "\u03B5", "\u2229",
      "\u2261", "\u00B1", "\u2265", "\u2264", "\u2320", "\u2321", "\u00F7",
      "\u2248", "\u00B0", "\u2219", "\u00B7", "\u221A", "\u207F", "\u00B2",
      "\u25A0", "\u00A0"};
  std::string out;
  for (unsigned char b : cp437) {
    if (b >= 128)
      out += high[b - 128];
    else if (b >= 1 && b <= 6)
      out += glyph_1_to_6[b - 1];
    else
      out += static_cast<char>(b);
  }
  return out;
}

TEST(CallerCharset, Utf8PlayScreenIsTheUnicodeFormOfThePcScreen) {
  DoorRun utf8_run(START);
  ASSERT_TRUE(deal_one_hand(utf8_run, true)) << utf8_run.stderr_text();
  DoorRun pc_run(START);
  ASSERT_TRUE(deal_one_hand(pc_run, false)) << pc_run.stderr_text();

  // The same cards on both screens: the frozen start time seeds both decks.
  DeckModel model(utf8_run.seed(), GAME_DRAW_POKER);
  Hand dealt = model.play(0).dealt;
  EXPECT_EQ(e2e::screen_hand(utf8_run.screen()), e2e::hand_text(dealt));

  e2e::Screen expected(24, 80, true);
  std::string converted = as_unicode(pc_run.output());
  expected.feed(converted.data(), converted.size());
  for (int r = 1; r <= 24; r++)
    EXPECT_EQ(utf8_run.screen().row(r), expected.row(r)) << "row " << r;

  // Anchors that do not rest on the conversion above: the card frames, and
  // the suit symbols among the pips of each dealt pip card.
  static const char* const suit_symbol[] = {"", "\u2665", "\u2666", "\u2660",
                                            "\u2663"};
  int pip_cards = 0;
  for (int p = 1; p <= 5; p++) {
    int col = 13 * p - 4;
    SCOPED_TRACE("card " + std::to_string(p));
    EXPECT_EQ(utf8_run.screen().span(6, col, col + 10),
              "\u2554\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550"
              "\u2557");
    EXPECT_EQ(utf8_run.screen().span(12, col, col + 10),
              "\u255A\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550"
              "\u255D");
    if (dealt.values[p] > 10) continue;
    pip_cards++;
    std::string pips;
    for (int r = 7; r <= 11; r++)
      pips += utf8_run.screen().span(r, col, col + 10);
    EXPECT_NE(pips.find(suit_symbol[dealt.suits[p]]), std::string::npos)
        << utf8_run.screen().dump();
  }
  EXPECT_GT(pip_cards, 0) << "the chosen start time deals no pip card";
  // No raw PC byte reaches the UTF-8 caller: every byte above 127 is part
  // of a UTF-8 sequence, and none of the glyph codes 1 to 6 is sent.
  const std::string& raw = utf8_run.output();
  for (size_t i = 0; i < raw.size(); i++) {
    unsigned char b = raw[i];
    ASSERT_FALSE(b >= 1 && b <= 6) << "glyph byte at " << i;
    if (b >= 0xC2 && b <= 0xF4) {
      int follow = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
      for (int k = 1; k <= follow; k++) {
        ASSERT_LT(i + k, raw.size());
        ASSERT_EQ(static_cast<unsigned char>(raw[i + k]) & 0xC0, 0x80)
            << "broken sequence at " << i;
      }
      i += follow;
    } else {
      ASSERT_LT(b, 0x80) << "raw byte " << int(b) << " at " << i;
    }
  }
  utf8_run.send("qqy");
  pc_run.send("qqy");
}

}  // namespace
