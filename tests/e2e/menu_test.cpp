// The main menu through the built door: every menu key leads to its screen
// and back, other keys are ignored without a byte sent, the game-type keys
// move the highlight, and the fake-mode and card-mode switches explain
// themselves once per run.
#include <gtest/gtest.h>

#include "e2e/door_run.h"

namespace {

using e2e::DoorFiles;
using e2e::DoorRun;
using e2e::MENU_PROMPT;

const int64_t START = e2e::utc_time(2026, 3, 10, 12, 0, 0);

// A door at its main menu.
struct MenuDoor {
  DoorRun run{START};
  bool started = false;
  explicit MenuDoor(const DoorFiles& files = DoorFiles{}) {
    run.write_files(files);
    started = run.start({"HOLDDRAW.CFG"}) && run.wait_output(MENU_PROMPT, 0);
  }
};

TEST(Menu, KeysOutsideTheMenuSendNothing) {
  MenuDoor door;
  ASSERT_TRUE(door.started) << door.run.stderr_text();
  // A menu key after them still acts, with the same full redraw as
  // without them.
  EXPECT_TRUE(
      door.run.sends_nothing("\x1b"
                             "EGR5x9z!",
                             "2", MENU_PROMPT))
      << "an ignored key drew something";
  EXPECT_EQ(door.run.screen().fg(15, 17), 3);
}

TEST(Menu, GameTypeKeysMoveTheHighlight) {
  MenuDoor door;
  ASSERT_TRUE(door.started);
  for (int k = 4; k >= 1; k--) {
    ASSERT_TRUE(door.run.send_wait(std::string(1, static_cast<char>('0' + k)),
                                   MENU_PROMPT));
    for (int i = 0; i < 4; i++) {
      int want = i == k - 1 ? 3 : 2;
      EXPECT_EQ(door.run.screen().fg(15, 16 + i), want)
          << "key " << k << " row " << i;
      EXPECT_EQ(door.run.screen().fg(54, 16 + i), want)
          << "key " << k << " row " << i;
    }
  }
}

TEST(Menu, EveryScreenKeyOpensItsScreenAndComesBack) {
  struct Case {
    const char* key;
    const char* shows;  // a text of this screen and of no other
    const char* leave;  // the answer that closes it
  } cases[] = {
      {"o", "Reporting a Problem", "x"},
      {"S", "Top 5 Scores for the month of", "x"},
      {"t", "BBS Profit for", "x"},
      {"A", "Betting Returns for Draw Poker", "x"},
      {"b", "Betting Returns for Double Up", "x"},
      {"C", "Betting Returns for Wild Poker", "x"},
      {"d", "Betting Returns for Deuces Wild", "x"},
      {"i", "More [Yes/no]", "n"},
  };
  MenuDoor door;
  ASSERT_TRUE(door.started);
  for (const Case& c : cases) {
    ASSERT_TRUE(door.run.send_wait(c.key, c.shows)) << c.key;
    EXPECT_EQ(door.run.screen().find(22, MENU_PROMPT), 0)
        << c.key << " left the menu on screen";
    ASSERT_TRUE(door.run.send_wait(c.leave, MENU_PROMPT))
        << c.key << door.run.screen().dump();
    EXPECT_EQ(door.run.screen().trimmed(5).substr(0, 32),
              "              P : Play A Session");
  }
}

TEST(Menu, FakeModeExplainsItselfOnceThenSwitches) {
  MenuDoor door;
  ASSERT_TRUE(door.started);
  const e2e::Screen& s = door.run.screen();
  ASSERT_TRUE(door.run.send_wait(
      "f", "Are you still sure you want to use Fake Mode [yes/No] "));
  EXPECT_EQ(s.trimmed(3),
            "You have chosen to turn on Fake Mode, here is some information "
            "about what");
  EXPECT_EQ(s.fg(1, 3), 6);
  EXPECT_EQ(s.trimmed(6),
            "Fake Mode is a way of playing HoldDraw when you do not want to "
            "bet valuable");
  // q is not an answer and is not echoed: the answer to Enter (no) is the
  // menu redraw that 1 gives at the menu, and nothing before it.
  door.run.send("q");
  std::string refused = door.run.answer("\r", MENU_PROMPT);
  EXPECT_EQ(refused, door.run.answer("1", MENU_PROMPT));
  EXPECT_EQ(s.span(11, 1, 50), "              F : Fake Mode = OFF");
  // Explained now: F switches at once, on and off, without the screen.
  size_t mark = door.run.mark();
  ASSERT_TRUE(door.run.send_wait("F", MENU_PROMPT));
  EXPECT_EQ(door.run.output().find("Fake Mode is a way", mark),
            std::string::npos);
  EXPECT_EQ(s.span(11, 1, 50), "              F : Fake Mode = ON");
  ASSERT_TRUE(door.run.send_wait("f", MENU_PROMPT));
  EXPECT_EQ(s.span(11, 1, 50), "              F : Fake Mode = OFF");
}

TEST(Menu, CardModeExplainsItselfOnceThenSwitches) {
  MenuDoor door;
  ASSERT_TRUE(door.started);
  const e2e::Screen& s = door.run.screen();
  ASSERT_TRUE(door.run.send_wait(
      "m", "Are you still sure you want to use Special Cards [yes/No] "));
  EXPECT_EQ(s.trimmed(4), "of cards in HoldDraw");
  EXPECT_EQ(s.find(6, "Normal Mode : In normal mode"), 1);
  ASSERT_TRUE(door.run.send_wait("y", MENU_PROMPT));
  EXPECT_EQ(s.span(10, 1, 50), "              M : Card Mode = Special");
  EXPECT_EQ(s.fg(34, 10), 6);
  size_t mark = door.run.mark();
  ASSERT_TRUE(door.run.send_wait("M", MENU_PROMPT));
  EXPECT_EQ(door.run.output().find("Special Mode :", mark), std::string::npos);
  EXPECT_EQ(s.span(10, 1, 50), "              M : Card Mode = Normal");
  ASSERT_TRUE(door.run.send_wait("M", MENU_PROMPT));
  EXPECT_EQ(s.span(10, 1, 50), "              M : Card Mode = Special");
}

TEST(Menu, FakePlaySwitchedOffHidesTheLineAndIgnoresF) {
  DoorFiles files;
  files.fake_play = false;
  MenuDoor door(files);
  ASSERT_TRUE(door.started);
  const e2e::Screen& s = door.run.screen();
  EXPECT_EQ(s.span(11, 1, 50), "");
  EXPECT_EQ(s.span(12, 1, 50), "              Q : Quit HoldDraw");
  EXPECT_TRUE(door.run.sends_nothing("fF", "1", MENU_PROMPT))
      << "F redrew the menu";
  EXPECT_EQ(s.span(11, 1, 50), "");
}

}  // namespace
