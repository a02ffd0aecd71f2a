// The sysop's terminal window through the built door: resized under a
// running door (smaller, too small, larger) it is drawn again whole at its
// new size, or shows one line saying it is too small; and after a hang-up
// the exit message and the caller's minutes stay on it.
#include <gtest/gtest.h>

#include <string>

#include "e2e/door_run.h"

namespace {

using e2e::DoorFiles;
using e2e::DoorRun;
using e2e::MENU_PROMPT;

const int64_t START = e2e::utc_time(2026, 3, 10, 12, 0, 0);
const char TITLE[] = "HoldDraw V1.0, Free Software, by HoldDraw Project";

// Row (1-based) of the screen that holds text, or 0.
int row_of(const e2e::Screen& s, int rows, const std::string& text) {
  for (int r = 1; r <= rows; r++)
    if (s.find(r, text) != 0) return r;
  return 0;
}

// The whole local screen at cols x rows: the title centred on row 1, the
// caller's prompt row one row lower, the status line on the last row.
bool laid_out(const e2e::Screen& s, int cols, int rows) {
  int title_at = 1 + (cols - static_cast<int>(sizeof TITLE - 1)) / 2;
  return s.find(1, TITLE) == title_at && s.find(23, MENU_PROMPT) != 0 &&
         s.find(rows, "Test Caller") == 2 &&
         s.find(rows, "Time Left =   60") != 0;
}

TEST(SysopScreen, LocalTerminalResizedDownAndUpIsDrawnAgainWhole) {
  DoorRun run(START);
  DoorFiles files;
  files.port = 0;  // local use: the terminal is the door's own
  run.write_files(files);
  ASSERT_TRUE(
      run.start({"HOLDDRAW.CFG"}, DoorRun::SYSOP_CONTROLLING, true, 80, 25));
  const e2e::Screen& s = run.sysop_screen();
  ASSERT_TRUE(run.wait_until([&] { return laid_out(s, 80, 25); }))
      << s.dump() << run.stderr_text();

  // No key is typed: the resize itself wakes the door.
  run.resize_sysop(80, 24);
  ASSERT_TRUE(run.wait_until([&] { return laid_out(s, 80, 24); })) << s.dump();

  run.resize_sysop(60, 20);
  const std::string notice =
      "holddraw: the local screen is 60 x 20, needs 80 x 24";
  ASSERT_TRUE(run.wait_until([&] { return s.trimmed(1) == notice; }))
      << s.dump();
  for (int r = 2; r <= 20; r++) EXPECT_EQ(s.trimmed(r), "") << r;

  run.resize_sysop(100, 30);
  ASSERT_TRUE(run.wait_until([&] { return laid_out(s, 100, 30); })) << s.dump();
  EXPECT_EQ(row_of(s, 30, notice), 0);
  // The menu goes on answering keys at the new size.
  run.sysop_send("2");
  ASSERT_TRUE(run.wait_until([&] { return laid_out(s, 100, 30); }));
  run.sysop_send("qy");
  EXPECT_EQ(run.wait_exit(), 1);
}

// A terminal named by --sysop-tty sends the door no signal: its size is
// read before each drawing, so the next key brings the new layout.
TEST(SysopScreen, NamedTerminalResizedIsDrawnAgainAtTheNextKey) {
  DoorRun run(START);
  run.write_files(DoorFiles{});
  ASSERT_TRUE(
      run.start({"HOLDDRAW.CFG"}, DoorRun::SYSOP_TTY_OPTION, true, 80, 25));
  const e2e::Screen& s = run.sysop_screen();
  ASSERT_TRUE(run.wait_until([&] { return laid_out(s, 80, 25); }))
      << s.dump() << run.stderr_text();
  run.resize_sysop(80, 24);
  ASSERT_TRUE(run.send_wait("2", MENU_PROMPT));
  ASSERT_TRUE(run.wait_until([&] { return laid_out(s, 80, 24); })) << s.dump();
  run.resize_sysop(70, 24);
  ASSERT_TRUE(run.send_wait("1", MENU_PROMPT));
  const std::string notice =
      "holddraw: the local screen is 70 x 24, needs 80 x 24";
  ASSERT_TRUE(run.wait_until([&] { return s.trimmed(1) == notice; }))
      << s.dump();
  run.resize_sysop(80, 24);
  ASSERT_TRUE(run.send_wait("2", MENU_PROMPT));
  ASSERT_TRUE(run.wait_until([&] { return laid_out(s, 80, 24); })) << s.dump();
}

TEST(SysopScreen, AfterAHangUpTheExitMessageAndTheMinutesStay) {
  DoorRun run(START);
  run.write_files(DoorFiles{});
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}, DoorRun::SYSOP_TTY_OPTION));
  const e2e::Screen& s = run.sysop_screen();
  ASSERT_TRUE(run.wait_until([&] { return laid_out(s, 80, 24); }))
      << s.dump() << run.stderr_text();
  run.hang_up();
  EXPECT_EQ(run.wait_exit(), 1);
  // The door's last screen, one row up: the shell's next line goes below
  // the status line.
  ASSERT_TRUE(run.wait_until([&] {
    return row_of(s, 24, "Exiting - User dropped carrier.") == 22 &&
           s.find(23, "Time Left =   60") != 0;
  })) << s.dump();
  EXPECT_EQ(s.trimmed(24), "");
}

}  // namespace
