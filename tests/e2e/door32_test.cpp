// A BBS that writes DOOR32.SYS hands the door the caller's socket by its
// descriptor: the door talks on that socket (speaking telnet unless the
// BBS software's socket is already raw) and leaves standard output alone.
#include <gtest/gtest.h>

#include "e2e/door_run.h"

namespace {

using e2e::DoorFiles;
using e2e::DoorRun;

const int64_t START = e2e::utc_time(2026, 3, 10, 12, 0, 0);
const int HANDLE = 7;

// Points the configuration at a DOOR32.SYS for a caller on the given
// comm type (1 serial, 2 telnet) and descriptor, from the BBS software.
void write_door32(DoorRun& run, int comm, const std::string& software) {
  run.write_files(DoorFiles{});
  std::string cfg = run.read_file("HOLDDRAW.CFG");
  cfg.replace(cfg.find("DORINFO1.DEF"), 12, "DOOR32.SYS");
  run.write_file("HOLDDRAW.CFG", cfg);
  std::string lines[] = {std::to_string(comm),
                         std::to_string(HANDLE),
                         "38400",
                         software,
                         "1",
                         "Test Caller",
                         "Tester",
                         "100",
                         "60",
                         "1",
                         "1"};
  std::string drop;
  for (const std::string& l : lines) drop += l + "\r\n";
  run.write_file("DOOR32.SYS", drop);
}

TEST(Door32, TheSocketNamedInTheDropFileIsTheCallersLine) {
  struct Case {
    const char* software;
    bool telnet;
  } cases[] = {{"Test BBS Software", true}, {"Synchronet BBS", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.software);
    DoorRun run(START);
    write_door32(run, 2, c.software);
    run.caller_on_socket(HANDLE);
    ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}, DoorRun::SYSOP_NONE, false));
    ASSERT_TRUE(run.wait_output("Please choose an option : ", 0))
        << run.stderr_text();
    // Telnet: the door offers to echo (IAC WILL ECHO) before anything else.
    EXPECT_EQ(run.output().rfind("\xff\xfb\x01", 0) == 0, c.telnet)
        << run.output().substr(0, 12);
    EXPECT_NE(run.screen().find(2, "HoldDraw Project -=- HoldDraw V1.0"), 0);
    ASSERT_TRUE(run.send_wait("q", "Really Quit"));
    run.send("y");
    EXPECT_EQ(run.wait_exit(), 1);
  }
}

TEST(Door32, TheSerialLineNamedInTheDropFileIsTheCallersLine) {
  DoorRun run(START);
  write_door32(run, 1, "Test BBS Software");
  run.caller_on_serial(HANDLE);
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}, DoorRun::SYSOP_NONE, false));
  ASSERT_TRUE(run.wait_output("Please choose an option : ", 0))
      << run.stderr_text();
  EXPECT_NE(run.output()[0], '\xff') << "no telnet on a serial line";
  ASSERT_TRUE(run.send_wait("q", "Really Quit"));
  run.send("y");
  EXPECT_EQ(run.wait_exit(), 1);
}

}  // namespace
