// The sysop's chat request (Alt-C on the sysop's terminal) through the
// built door: started at once at the main menu and at the session prompt,
// held back while a hand is played, and followed by the redraws the menu
// and the session make; the exit record then shows the chat took place.
#include <gtest/gtest.h>

#include "e2e/door_run.h"

namespace {

using e2e::DoorFiles;
using e2e::DoorRun;
using e2e::HOLD_PROMPT;
using e2e::MENU_PROMPT;
using e2e::SESSION_PROMPT;

const int64_t START = e2e::utc_time(2026, 3, 10, 12, 0, 0);
const char ALT_C[] =
    "\x1b"
    "c";
const char DIVIDER[] = "/\\ Sysop ";

// Both sides type; each lands in its own half of the split screen.
void chat_a_little(DoorRun& run) {
  ASSERT_TRUE(run.sysop_send_wait("hello", "hello"));
  EXPECT_EQ(run.screen().trimmed(1), "hello");
  EXPECT_EQ(run.screen().fg(1, 1), 3);
  ASSERT_TRUE(run.send_wait("hi", "hi"));
  EXPECT_EQ(run.screen().trimmed(12), "hi");
  EXPECT_EQ(run.screen().fg(1, 12), 2);
  // The caller's ESC does not end the chat: a letter typed after it is
  // answered as one typed without it.
  EXPECT_TRUE(run.sends_nothing("\x1b", "z", "z"));
  EXPECT_NE(run.screen().find(11, DIVIDER), 0);
}

TEST(Chat, AltCAtTheMenuStartsTheChatThereAndTheMenuComesBackWithoutItsPrompt) {
  DoorRun run(START);
  run.write_files(DoorFiles{});
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}, DoorRun::SYSOP_TTY_OPTION));
  ASSERT_TRUE(run.wait_output(MENU_PROMPT, 0)) << run.stderr_text();
  ASSERT_TRUE(run.sysop_send_wait(ALT_C, DIVIDER)) << run.screen().dump();
  EXPECT_EQ(run.screen().find(11, DIVIDER), 4);
  chat_a_little(run);
  // The sysop's ESC ends it: the menu is drawn again, the prompt line not.
  size_t ended = run.mark();
  ASSERT_TRUE(run.sysop_send_wait("\x1b", "Choose Game Type To Play"));
  // The next key is still read; the one prompt since the chat ended is
  // the one that answers it (a late byte of the chat's end still counts).
  ASSERT_TRUE(run.send_wait("2", MENU_PROMPT));
  size_t first = run.output().find(MENU_PROMPT, ended);
  EXPECT_EQ(run.output().find(MENU_PROMPT, first + 1), std::string::npos)
      << "the chat's end drew the prompt line";
  EXPECT_EQ(run.screen().trimmed(5).substr(0, 32),
            "              P : Play A Session");
  EXPECT_EQ(run.screen().find(11, DIVIDER), 0);
  EXPECT_EQ(run.screen().fg(15, 17), 3);
  run.send("qy");
  EXPECT_EQ(run.wait_exit(), 1);
  // The chat is written back: the caller's chat request is answered.
  EXPECT_EQ(run.read_file("EXITINFO.BBS")[e2e::EXIT_V1_CHAT], 0);
}

TEST(Chat, AltCDuringAHandWaitsForTheSessionPrompt) {
  DoorRun run(START);
  run.write_files(DoorFiles{});
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}, DoorRun::SYSOP_TTY_OPTION));
  ASSERT_TRUE(run.wait_output(MENU_PROMPT, 0)) << run.stderr_text();
  ASSERT_TRUE(run.send_wait("p", SESSION_PROMPT));
  ASSERT_TRUE(run.send_wait("p", HOLD_PROMPT));
  size_t mark = run.mark();
  run.sysop_send(ALT_C);
  ASSERT_TRUE(run.wait_until([&] {
    for (int r = 1; r <= 24; r++)
      if (run.sysop_screen().find(r, "Waiting to start SYSOP CHAT"))
        return true;
    return false;
  })) << run.sysop_screen().dump();
  EXPECT_EQ(run.output().find(DIVIDER, mark), std::string::npos)
      << "the chat broke into the hand";
  ASSERT_TRUE(run.send_wait("1", HOLD_PROMPT));  // the hand goes on
  EXPECT_EQ(run.screen().span(13, 11, 17), "HOLDING");
  // After the draw the session's wait starts the chat.
  ASSERT_TRUE(run.send_wait("d", DIVIDER));
  chat_a_little(run);
  ASSERT_TRUE(run.sysop_send_wait("\x1b", SESSION_PROMPT));
  // The play screen again, without the cards.
  EXPECT_EQ(run.screen().span(2, 39, 42), "Time");
  EXPECT_EQ(run.screen().span(6, 1, 80), "");
  EXPECT_EQ(run.screen().span(13, 1, 80), "");
  EXPECT_NE(run.screen().find(22, SESSION_PROMPT), 0);
  ASSERT_TRUE(run.send_wait("p", HOLD_PROMPT));  // and the session goes on
}

}  // namespace
