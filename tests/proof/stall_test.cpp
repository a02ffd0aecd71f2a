// A caller who stops reading: thousands of keys typed, nothing of the
// answer read, over TCP and over standard output.  The door must count a
// line that takes no byte for a minute as a lost carrier and end through
// its exit, with the minutes written, within 70 seconds of the last byte
// the line took (not end up blocked in write() until a signal comes).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <chrono>
#include <string>

#include "proof/proof.h"

namespace {

using e2e::DoorFiles;
using e2e::DoorRun;
using Clock = std::chrono::steady_clock;

const int64_t START = e2e::utc_time(2026, 3, 10, 12, 0, 0);
constexpr int KEYS = 6000;   // each one redraws the menu
constexpr int STALL_S = 60;  // a line that takes nothing this long is lost

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// The state letter of our child pid ('Z' once it has ended, until it is
// reaped), or 0 when there is none.
char process_state(pid_t pid) {
  std::string path =
      "/proc/" + std::to_string(static_cast<long>(pid)) + "/stat";
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[512];
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return 0;
  std::string stat(buf, static_cast<size_t>(n));
  size_t end = stat.rfind(')');
  return end == std::string::npos || end + 2 >= stat.size() ? 0 : stat[end + 2];
}

TEST(Stall, ACallerWhoStopsReadingOverTcpIsALostCarrier) {
  // A small receive buffer (inherited by the accepted socket) so that the
  // window closes after little output, as on a slow or stalled link.
  int port = -1;
  int listener = proof::loopback_socket(&port, true, 4096);
  ASSERT_GE(listener, 0);

  DoorRun run(START);
  run.write_files(DoorFiles{});
  ASSERT_TRUE(run.start(
      {"HOLDDRAW.CFG", "--connect", "127.0.0.1:" + std::to_string(port)}));
  pollfd p = {listener, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 10000), 1) << run.stderr_text();
  int caller = accept(listener, nullptr, nullptr);
  close(listener);
  ASSERT_GE(caller, 0);
  fcntl(caller, F_SETFL, O_NONBLOCK);

  // Type without ever reading; note when the door's bytes last arrived.
  int sent = 0;
  int queued = 0;
  auto last_taken = Clock::now();
  int code = -2;
  while (code == -2 && seconds_since(last_taken) < STALL_S + 60) {
    while (sent < KEYS && send(caller, "1", 1, MSG_NOSIGNAL) == 1) sent++;
    int now_queued = 0;
    ioctl(caller, FIONREAD, &now_queued);
    if (now_queued > queued) last_taken = Clock::now();
    queued = now_queued;
    int c = run.wait_exit(100);  // -1: still running (or killed)
    if (c != -1) code = c;
  }
  double after = seconds_since(last_taken);
  close(caller);
  std::printf(
      "[ figures  ] %d keys sent, %d bytes of output unread, door "
      "ended %.1f s after the line last took a byte\n",
      sent, queued, after);
  ASSERT_EQ(code, 1) << run.stderr_text();
  EXPECT_GE(after, STALL_S - 5);
  EXPECT_LT(after, 70);
  EXPECT_EQ(proof::exit_minutes_left(run.read_file("EXITINFO.BBS")), 60);
  EXPECT_FALSE(run.exists("HOLDDRAW.LOG")) << run.read_file("HOLDDRAW.LOG");
}

// On standard output (the BBS's pipe) the test types and never reads: it
// must not pump the runner, which would read the door's output.
TEST(Stall, ACallerWhoStopsReadingOnStandardOutputIsALostCarrier) {
  DoorRun run(START);
  run.write_files(DoorFiles{});
  ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
  run.send(std::string(KEYS, '1'));  // fits the pipe: never blocks
  auto typed = Clock::now();
  pid_t pid = run.pid();
  ASSERT_GT(pid, 0);
  while (process_state(pid) != 'Z' && process_state(pid) != 0 &&
         seconds_since(typed) < STALL_S + 60) {
    usleep(100000);
  }
  double after = seconds_since(typed);
  std::printf("[ figures  ] door ended %.1f s after the keys were typed\n",
              after);
  EXPECT_EQ(run.wait_exit(5000), 1) << run.stderr_text();
  EXPECT_GE(after, STALL_S - 5);
  EXPECT_LT(after, 70);
  EXPECT_EQ(proof::exit_minutes_left(run.read_file("EXITINFO.BBS")), 60);
  EXPECT_FALSE(run.exists("HOLDDRAW.LOG")) << run.read_file("HOLDDRAW.LOG");
}

}  // namespace
