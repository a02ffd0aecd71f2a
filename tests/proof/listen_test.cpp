// A door that waits for its caller (--listen) spends none of the caller's
// minutes while nobody is on the line: a caller who connects after more
// than a minute and leaves at once still has all the drop file's minutes;
// a port scan before the caller is passed over.  A line that cannot be
// opened at all is logged with what was tried and the system's reason.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "proof/proof.h"

namespace {

using e2e::DoorFiles;
using e2e::DoorRun;
using proof::connect_to;
using proof::free_port;

const int64_t START = e2e::utc_time(2026, 3, 10, 12, 0, 0);

// Connects to port, trying again while nothing listens there yet (the door
// is still starting), for up to ten seconds.
int connect_when_listening(int port) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    int s = connect_to(port);
    if (s >= 0 || std::chrono::steady_clock::now() > end) return s;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Reads from fd until text has come, or ten seconds have passed.
bool read_until(int fd, const std::string& text) {
  std::string got;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (got.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end) return false;
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 100) != 1) continue;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    got.append(buf, static_cast<size_t>(n));
  }
  return true;
}

// The caller on fd waits for the menu and quits; once the door has ended
// with its orderly exit code, the minutes it wrote back (-1 when it did
// not get that far).  fd is closed.
int quit_at_menu(DoorRun& run, int fd) {
  bool quit = read_until(fd, proof::MENU_PROMPT) && write(fd, "QY", 2) == 2;
  int code = quit ? run.wait_exit() : -1;
  close(fd);
  EXPECT_EQ(code, 1) << run.stderr_text() << run.read_file("HOLDDRAW.LOG");
  if (code != 1) return -1;
  return proof::exit_minutes_left(run.read_file("EXITINFO.BBS"));
}

// Starts the door listening on port for a caller with minutes on the drop
// file (the next event far off), more arguments after the port.
bool start_listening(DoorRun& run, int port, int minutes,
                     const std::vector<std::string>& more = {}) {
  DoorFiles files;
  files.minutes = minutes;
  files.event_in = 1400;
  run.write_files(files);
  std::vector<std::string> args = {"HOLDDRAW.CFG", "--listen",
                                   "127.0.0.1:" + std::to_string(port)};
  args.insert(args.end(), more.begin(), more.end());
  return run.start(args);
}

// Sleeps for seconds, then moves the door's calendar on by the time really
// waited since from, the way it would have run by itself.
void wait_on_the_calendar(const DoorRun& run, int seconds,
                          std::chrono::steady_clock::time_point from) {
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  run.set_calendar(START + std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::steady_clock::now() - from)
                               .count());
}

TEST(Listen, TheCallersMinutesStartWhenTheCallerConnects) {
  int port = free_port();
  ASSERT_GT(port, 0);
  DoorRun run(START);
  // The door's clock keeps the calendar's pace; the test moves the calendar
  // on by the time really waited, the way it would have run by itself.
  run.steppable_calendar();
  ASSERT_TRUE(start_listening(run, port, 60));
  // More than a minute with nobody on the line: were the minutes running,
  // two whole ones would be gone by the time the caller leaves.
  wait_on_the_calendar(run, 65, std::chrono::steady_clock::now());
  int caller = connect_to(port);
  ASSERT_GE(caller, 0) << run.stderr_text();
  EXPECT_EQ(quit_at_menu(run, caller), 60)
      << "the wait for the caller cost minutes";
}

// BBSes throw the door's standard error away, so the log line itself says
// what the door tried and why it failed.
TEST(Listen, ALineThatCannotBeOpenedIsLoggedWithItsReason) {
  int in_use_port = 0;
  int in_use = proof::loopback_socket(&in_use_port, true);
  ASSERT_GE(in_use, 0);
  int refused_port = free_port();
  ASSERT_GT(refused_port, 0);
  const std::string refused = std::to_string(refused_port);
  const std::string busy = std::to_string(in_use_port);
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{"--connect", "127.0.0.1:" + refused},
       "connect 127.0.0.1:" + refused + ": Connection refused"},
      {{"--listen", busy},
       "listen 127.0.0.1:" + busy + ": Address already in use"},
      {{"--socket", "907"}, "socket 907: not open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    DoorRun run(START);
    run.write_files(DoorFiles{});
    std::vector<std::string> args = {"HOLDDRAW.CFG"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_TRUE(run.start(args));
    EXPECT_EQ(run.wait_exit(), 5);
    std::string log = run.read_file("HOLDDRAW.LOG");
    std::string line = "No Fossil Driver Installed. (" + c.reason + ")";
    EXPECT_TRUE(std::regex_match(
        log,
        std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{2}-[0-9]{2}-[0-9]{4}"
                   "    " +
                   std::regex_replace(line, std::regex(R"([.()])"), R"(\$&)") +
                   "\r\n")))
        << log;
    EXPECT_NE(run.stderr_text().find(c.reason), std::string::npos)
        << run.stderr_text();
  }
  close(in_use);
}

// A connection that closes (or resets) before it sends a byte, as a port
// scan does, is no caller: the door listens on and takes the real caller
// who comes next, with all the drop file's minutes.  Once such a
// connection was taken for the caller, the door ended at once and the real
// caller was refused.
TEST(Listen, AConnectionThatClosesBeforeAByteIsNoCaller) {
  struct Case {
    const char* what;
    bool reset;  // closed with a reset instead of an orderly close
    bool telnet;
  } cases[] = {
      {"closed, telnet on", false, true},
      {"reset, telnet on", true, true},
      {"closed, raw line", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int port = free_port();
    ASSERT_GT(port, 0);
    DoorRun run(START);
    ASSERT_TRUE(
        start_listening(run, port, 60, {"--telnet", c.telnet ? "on" : "off"}));
    int scan = connect_when_listening(port);
    ASSERT_GE(scan, 0) << run.stderr_text();
    if (c.reset) {
      struct linger lg = {1, 0};
      setsockopt(scan, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    }
    close(scan);
    // The real caller, who types nothing before the menu comes.
    int caller = connect_when_listening(port);
    ASSERT_GE(caller, 0) << run.stderr_text();
    EXPECT_EQ(quit_at_menu(run, caller), 60);
    EXPECT_NE(run.stderr_text().find("closed before it sent anything"),
              std::string::npos)
        << run.stderr_text();
  }
}

// Nobody comes: the door listens for as long as the caller's minutes
// last, then ends with the line not opened, and the exit record gets back
// every minute, none spent on the wait.
TEST(Listen, NoCallerWithinTheCallersTimeEndsTheWaitWithTheMinutesKept) {
  int port = free_port();
  ASSERT_GT(port, 0);
  DoorRun run(START);
  run.steppable_calendar();
  auto waited_from = std::chrono::steady_clock::now();
  ASSERT_TRUE(start_listening(run, port, 1));
  // Half the minute gone by on the calendar as well: were the wait the
  // caller's, only half a minute would be left to write back.
  wait_on_the_calendar(run, 30, waited_from);
  EXPECT_EQ(run.wait_exit(90000), 5) << run.stderr_text();
  EXPECT_GE(std::chrono::steady_clock::now() - waited_from,
            std::chrono::seconds(60));
  EXPECT_NE(run.stderr_text().find("no caller came within the caller's time"),
            std::string::npos)
      << run.stderr_text();
  EXPECT_NE(run.read_file("HOLDDRAW.LOG").find("No Fossil Driver Installed."),
            std::string::npos);
  EXPECT_EQ(proof::exit_minutes_left(run.read_file("EXITINFO.BBS")), 1);
}

}  // namespace
