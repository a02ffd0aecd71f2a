// The caller's keyboard through the built door: Backspace as telnet
// clients and xterm-like terminals send it (DEL) at the wager and in the
// chat, Enter sent as LF alone, and the cursor and function keys, which
// every prompt ignores: no byte drawn, no hand dealt, no card held or drawn.
#include <gtest/gtest.h>

#include "e2e/deal.h"
#include "e2e/door_run.h"

namespace {

using e2e::DeckModel;
using e2e::DoorFiles;
using e2e::DoorRun;
using e2e::HOLD_PROMPT;
using e2e::MENU_PROMPT;
using e2e::PlayedHand;
using e2e::SESSION_PROMPT;

const int64_t START = e2e::utc_time(2026, 3, 10, 12, 0, 0);
const char DEL[] = "\x7f";

// Every cursor, editing and function key as xterm-like terminals send it,
// in both the CSI and the SS3 forms, with and without modifiers.
const char* const CURSOR_KEYS[] = {
    "\x1b[A",   "\x1b[B",   "\x1b[C",    "\x1b[D",    "\x1bOA",   "\x1bOB",
    "\x1bOC",   "\x1bOD",   "\x1b[1;5A", "\x1b[1;2D", "\x1b[H",   "\x1b[F",
    "\x1bOH",   "\x1bOF",   "\x1b[1~",   "\x1b[2~",   "\x1b[3~",  "\x1b[4~",
    "\x1b[5~",  "\x1b[6~",  "\x1bOP",    "\x1bOQ",    "\x1bOR",   "\x1bOS",
    "\x1b[11~", "\x1b[15~", "\x1b[17~",  "\x1b[21~",  "\x1b[24~", "\x1b[Z",
};

std::string all_cursor_keys() {
  std::string s;
  for (const char* k : CURSOR_KEYS) s += k;
  return s;
}

struct KeysDoor {
  DoorRun run;
  bool ready = false;
  explicit KeysDoor(int64_t start = START,
                    DoorRun::SysopTerminal sysop = DoorRun::SYSOP_NONE)
      : run(start) {
    run.write_files(DoorFiles{});
    ready =
        run.start({"HOLDDRAW.CFG"}, sysop) && run.wait_output(MENU_PROMPT, 0);
  }
  // What the door sends for keys, up to and including text.
  std::string answer(const std::string& keys, const std::string& text) {
    size_t mark = run.mark();
    if (!run.send_wait(keys, text)) return "(no " + text + ")";
    return run.output().substr(mark);
  }
};

// The cursor keys in front of a key change nothing of its answer: what
// the door sends is the same as for the key alone.
TEST(CallerKeys, CursorKeysAtTheMenuDrawNothing) {
  KeysDoor door;
  ASSERT_TRUE(door.ready) << door.run.stderr_text();
  for (const char* k : CURSOR_KEYS) {
    SCOPED_TRACE(testing::PrintToString(std::string(k)));
    std::string alone = door.answer("2", MENU_PROMPT);
    ASSERT_EQ(door.answer(std::string(k) + "2", MENU_PROMPT), alone);
  }
}

TEST(CallerKeys, CursorKeysAtTheSessionPromptDealNoHand) {
  KeysDoor door;
  ASSERT_TRUE(door.ready) << door.run.stderr_text();
  ASSERT_TRUE(door.run.send_wait("p", SESSION_PROMPT));
  const char odds_end[] = "Press Any Key To Continue.";
  std::string alone = door.answer("o", odds_end);
  ASSERT_TRUE(door.run.send_wait("x", SESSION_PROMPT));
  EXPECT_EQ(door.answer(all_cursor_keys() + "o", odds_end), alone);
  ASSERT_TRUE(door.run.send_wait("x", SESSION_PROMPT));
  // No hand was dealt: leaving the session shows no closing message.
  ASSERT_TRUE(door.run.send_wait("q", MENU_PROMPT));
  EXPECT_EQ(door.run.output().find("Press A Key"), std::string::npos);
  EXPECT_FALSE(door.run.exists("HOLDDRAW.DAT"));
}

TEST(CallerKeys, WagerTakesDelAsBackspaceAndIgnoresCursorKeys) {
  struct Case {
    std::string typed;
    const char* wager;
  } cases[] = {
      {std::string("50") + DEL + DEL + DEL + "3", " 3"},
      {std::string("9") + DEL + "7", " 7"},
      {all_cursor_keys() + "4", " 4"},
      {std::string("1") + "\x1b[15~" + DEL + "6", " 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    KeysDoor door;
    ASSERT_TRUE(door.ready) << door.run.stderr_text();
    ASSERT_TRUE(door.run.send_wait("p", SESSION_PROMPT));
    ASSERT_TRUE(door.run.send_wait("c", "[1] "));
    ASSERT_TRUE(door.run.send_wait(c.typed + "\r", SESSION_PROMPT));
    EXPECT_EQ(door.run.screen().span(19, 47, 48), c.wager);
  }
}

// Clients that send LF alone for Enter: the LF ends the wager line as CR
// does, and CR LF stays one Enter (its LF is not taken as a second one).
TEST(CallerKeys, WagerTakesLfAloneAsEnter) {
  struct Case {
    const char* typed;
    const char* wager;  // as the play screen shows it afterwards
  } cases[] = {
      {"6\n", " 6"},
      {"4\r\n", " 4"},
      {"\n", " 1"},  // the default, as with CR
      {"7\b\n", " 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.typed)));
    KeysDoor door;
    ASSERT_TRUE(door.ready) << door.run.stderr_text();
    ASSERT_TRUE(door.run.send_wait("p", SESSION_PROMPT));
    ASSERT_TRUE(door.run.send_wait("c", "[1] "));
    ASSERT_TRUE(door.run.send_wait(c.typed, SESSION_PROMPT));
    EXPECT_EQ(door.run.screen().span(19, 47, 48), c.wager);
  }
  // One after the other at the same door: each LF ends its own line, so
  // 6 and then 4 make two wagers, never 64 (cut to the maximum).
  KeysDoor door;
  ASSERT_TRUE(door.ready) << door.run.stderr_text();
  ASSERT_TRUE(door.run.send_wait("p", SESSION_PROMPT));
  ASSERT_TRUE(door.run.send_wait("c", "[1] "));
  ASSERT_TRUE(door.run.send_wait("6\n", SESSION_PROMPT));
  ASSERT_TRUE(door.run.send_wait("c", "[6] "));
  ASSERT_TRUE(door.run.send_wait("4\n", SESSION_PROMPT));
  EXPECT_EQ(door.run.screen().span(19, 47, 48), " 4");
  // The LF of a CR LF pair that arrives on its own, after the prompt has
  // gone, is still the pair's and changes nothing.
  ASSERT_TRUE(door.run.send_wait("c", "[4] "));
  ASSERT_TRUE(door.run.send_wait("5\r", SESSION_PROMPT));
  door.run.send("\n");
  ASSERT_TRUE(door.run.send_wait("c", "[5] "));
  ASSERT_TRUE(door.run.send_wait("3\r", SESSION_PROMPT));
  EXPECT_EQ(door.run.screen().span(19, 47, 48), " 3");
}

TEST(CallerKeys, QuitQuestionTakesLfAloneAsEnter) {
  KeysDoor door;
  ASSERT_TRUE(door.ready) << door.run.stderr_text();
  for (const char* enter : {"\n", "\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(enter)));
    ASSERT_TRUE(door.run.send_wait("q", "Really Quit HoldDraw [y/N] : "));
    // Enter means no: the menu comes back, as 1 redraws it.
    std::string refused = door.run.answer(enter, MENU_PROMPT);
    ASSERT_NE(refused, "");
    EXPECT_EQ(refused, door.run.answer("1", MENU_PROMPT));
  }
  ASSERT_TRUE(door.run.send_wait("q", "Really Quit"));
  door.run.send("y");
  EXPECT_EQ(door.run.wait_exit(), 1);
}

// The first seed whose deal the test can tell apart from its draw: the
// card in position 1 is replaced by a different one.
uint16_t seed_with_new_first_card() {
  for (int seed = 0; seed < 65536; seed++) {
    DeckModel m(static_cast<uint16_t>(seed), GAME_DRAW_POKER);
    PlayedHand h = m.play(0);
    if (e2e::hand_text(h.dealt) != e2e::hand_text(h.final))
      return static_cast<uint16_t>(seed);
  }
  return 0;
}

TEST(CallerKeys, CursorKeysInTheHoldLoopNeitherHoldNorDraw) {
  uint16_t seed = seed_with_new_first_card();
  KeysDoor door(e2e::time_for_seed(START, seed));
  ASSERT_TRUE(door.ready) << door.run.stderr_text();
  DeckModel model(seed, GAME_DRAW_POKER);
  PlayedHand held = model.play(1);  // card 1 held
  ASSERT_TRUE(door.run.send_wait("p", SESSION_PROMPT));
  ASSERT_TRUE(door.run.send_wait("p", HOLD_PROMPT));
  const e2e::Screen& s = door.run.screen();
  EXPECT_EQ(e2e::screen_hand(s), e2e::hand_text(held.dealt));
  // Left (ESC [ D) ends in D and Delete in a digit: neither draws nor
  // holds.  The hold of card 1 after them is the marker.
  ASSERT_TRUE(door.run.send_wait(all_cursor_keys() + "1", "HOLDING"));
  EXPECT_EQ(s.span(13, 11, 17), "HOLDING");
  for (int p = 2; p <= 5; p++)
    EXPECT_EQ(s.span(13, 13 * p - 2, 13 * p + 4), "");
  EXPECT_EQ(e2e::screen_hand(s), e2e::hand_text(held.dealt));
  ASSERT_TRUE(door.run.send_wait("d", SESSION_PROMPT));
  EXPECT_EQ(e2e::screen_hand(s), e2e::hand_text(held.final));
}

TEST(CallerKeys, DelInTheChatRubsOutTheCallersLastCharacter) {
  KeysDoor door(START, DoorRun::SYSOP_TTY_OPTION);
  ASSERT_TRUE(door.ready) << door.run.stderr_text();
  ASSERT_TRUE(
      door.run.sysop_send_wait("\x1b"
                               "c",
                               "/\\ Sysop "));
  ASSERT_TRUE(door.run.send_wait("hix", "hix"));
  ASSERT_TRUE(door.run.send_wait(std::string(DEL) + "!", "!"));
  EXPECT_EQ(door.run.screen().trimmed(12), "hi!");
  // A cursor key in the chat is no character either.
  ASSERT_TRUE(door.run.send_wait(all_cursor_keys() + "?", "?"));
  EXPECT_EQ(door.run.screen().trimmed(12), "hi!?");
}

}  // namespace
