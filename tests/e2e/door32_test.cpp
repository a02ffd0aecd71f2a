// A BBS that writes DOOR32.SYS hands the door the caller's socket by its
// descriptor: the door talks on that socket (speaking telnet unless the
// BBS software's socket is already raw) and leaves standard output alone.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/door_run.h"

namespace {

using e2e::DoorFiles;
using e2e::DoorRun;

const int64_t START = e2e::utc_time(2026, 3, 10, 12, 0, 0);
const int HANDLE = 7;

// Points the configuration at a DOOR32.SYS for a caller on the given
// comm type (0 local, 1 serial, 2 telnet) and handle, from the BBS
// software; the file is written under the name given (BBSes differ in
// case).
void write_door32(DoorRun& run, int comm, const std::string& software,
                  int handle = HANDLE, const std::string& name = "DOOR32.SYS") {
  run.write_files(DoorFiles{});
  std::string cfg = run.read_file("HOLDDRAW.CFG");
  cfg.replace(cfg.find("DORINFO1.DEF"), 12, "DOOR32.SYS");
  run.write_file("HOLDDRAW.CFG", cfg);
  std::string lines[] = {std::to_string(comm),
                         std::to_string(handle),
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
  run.write_file(name, drop);
}

// The caller reaches the main menu, is heard, and quits with exit code 1.
void plays_and_quits(DoorRun& run) {
  ASSERT_TRUE(run.wait_output("Please choose an option : ", 0))
      << run.stderr_text() << run.read_file("HOLDDRAW.LOG");
  ASSERT_TRUE(run.send_wait("q", "Really Quit"));
  run.send("y");
  EXPECT_EQ(run.wait_exit(), 1);
}

// Synchronet writes comm type 0 and handle -1 for every door on standard
// I/O; --stdio on the command line makes the caller a remote one there.
TEST(Door32, CommTypeLocalWithStdioOptionIsACallerOnStandardIo) {
  DoorRun run(START);
  write_door32(run, 0, "Synchronet BBS 3.22", -1);
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG", "--stdio"}));
  plays_and_quits(run);
  EXPECT_EQ(run.read_file("HOLDDRAW.LOG"), "");
}

// A socket handle that is no open socket: the caller is on standard I/O,
// and the log says so once.
TEST(Door32, ASocketHandleNotOpenMeansStandardIo) {
  for (int handle : {-1, 999}) {
    SCOPED_TRACE(handle);
    DoorRun run(START);
    write_door32(run, 2, "Some BBS 1.0", handle);
    ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
    plays_and_quits(run);
    std::string log = run.read_file("HOLDDRAW.LOG");
    std::string line = "DOOR32.SYS socket " + std::to_string(handle) +
                       " is not open: the caller is on standard "
                       "input/output.";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  }
}

// WWIV writes comm type 0 even when it hands the door its socket: with
// --socket the keys come from that socket and a hang-up ends the door.
TEST(Door32, CommTypeLocalWithSocketOptionReadsAndWatchesTheSocket) {
  DoorRun run(START);
  write_door32(run, 0, "WWIV", HANDLE);
  run.caller_on_socket(HANDLE);
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG", "--socket", std::to_string(HANDLE)},
                        DoorRun::SYSOP_NONE, false));
  ASSERT_TRUE(run.wait_output("Please choose an option : ", 0))
      << run.stderr_text();
  ASSERT_TRUE(run.send_wait("q", "Really Quit"));
  run.hang_up_socket();
  EXPECT_EQ(run.wait_exit(), 1);
}

TEST(Door32, ALowerCaseDropFileIsFound) {
  DoorRun run(START);
  write_door32(run, 0, "ENiGMA 0.0.14", -1, "door32.sys");
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG", "--stdio"}));
  plays_and_quits(run);
}

TEST(Door32, TwoCaseVariantsOfTheDropFileAreRefused) {
  DoorRun run(START);
  write_door32(run, 0, "Some BBS 1.0", -1, "door32.sys");
  write_door32(run, 0, "Some BBS 1.0", -1, "Door32.Sys");
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG", "--stdio"}));
  EXPECT_EQ(run.wait_exit(), 5);
  EXPECT_NE(
      run.read_file("HOLDDRAW.LOG").find("Can't Open DORINFO file DOOR32.SYS."),
      std::string::npos)
      << run.read_file("HOLDDRAW.LOG");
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
