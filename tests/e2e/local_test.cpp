// Local use (the drop file's port 0): the sysop plays on the door's own
// terminal, which shows the title row, the caller's screen one row lower
// and the status line, and takes the keys; a terminal too small for that
// ends the door at start-up with the size it needs in the error log.
#include <gtest/gtest.h>

#include "e2e/door_run.h"

namespace {

using e2e::DoorFiles;
using e2e::DoorRun;

const int64_t START = e2e::utc_time(2026, 3, 10, 12, 0, 0);

bool on_screen(const e2e::Screen& s, int row, const char* text) {
  return s.find(row, text) != 0;
}

TEST(Local, TheSysopPlaysOnTheControllingTerminal) {
  DoorRun run(START);
  DoorFiles files;
  files.port = 0;
  run.write_files(files);
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}, DoorRun::SYSOP_CONTROLLING));
  const e2e::Screen& s = run.sysop_screen();
  // The caller's row 22 is the terminal's row 23, below the title row.
  ASSERT_TRUE(run.wait_until([&] {
    return on_screen(s, 23, "Please choose an option : ");
  })) << s.dump()
      << run.stderr_text();
  EXPECT_TRUE(
      on_screen(s, 1, "HoldDraw V1.0, Free Software, by HoldDraw Project"));
  EXPECT_TRUE(on_screen(s, 3, "HoldDraw Project -=- HoldDraw V1.0"));
  EXPECT_TRUE(on_screen(s, 24, "Test Caller")) << s.dump();

  run.sysop_send("p");
  ASSERT_TRUE(run.wait_until([&] {
    return on_screen(s, 23, "(P)lay, (C)hange Bet");
  })) << s.dump();
  run.sysop_send("p");
  ASSERT_TRUE(run.wait_until(
      [&] { return on_screen(s, 23, "(1-5) Hold Card, (D)raw : "); }));
  EXPECT_EQ(s.cell_text(9, 7), "╔");
  run.sysop_send("d");
  ASSERT_TRUE(
      run.wait_until([&] { return on_screen(s, 23, "(P)lay, (C)hange Bet"); }));
  run.sysop_send("q");
  ASSERT_TRUE(run.wait_until([&] { return on_screen(s, 23, "Press A"); }))
      << s.dump();
  run.sysop_send("x");
  ASSERT_TRUE(run.wait_until(
      [&] { return on_screen(s, 23, "Please choose an option : "); }));
  run.sysop_send("qy");
  EXPECT_EQ(run.wait_exit(), 1);
  EXPECT_EQ(run.output(), "") << "local use sends nothing down a line";
  EXPECT_TRUE(run.exists("HOLDDRAW.DAT"));
}

TEST(Local, ATerminalTooSmallEndsStartUpWithTheSizeNeeded) {
  DoorRun run(START);
  DoorFiles files;
  files.port = 0;
  run.write_files(files);
  ASSERT_TRUE(
      run.start({"HOLDDRAW.CFG"}, DoorRun::SYSOP_CONTROLLING, true, 60, 20));
  EXPECT_EQ(run.wait_exit(), 5);
  std::string log = run.read_file("HOLDDRAW.LOG");
  EXPECT_NE(log.find("Local screen too small: the local screen is 60 x 20; the "
                     "door needs at least 80 x 24."),
            std::string::npos)
      << log;
  EXPECT_FALSE(run.exists("HOLDDRAW.DAT"));
}

TEST(Local, WithoutATerminalLocalUseCannotBePlayedAndEndsAtStartUp) {
  DoorRun run(START);
  DoorFiles files;
  files.port = 0;
  run.write_files(files);
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));  // --no-sysop-console
  EXPECT_EQ(run.wait_exit(), 5);
  std::string log = run.read_file("HOLDDRAW.LOG");
  EXPECT_NE(log.find("Local use needs the sysop's terminal: the local screen "
                     "is turned off."),
            std::string::npos)
      << log;
}

}  // namespace
