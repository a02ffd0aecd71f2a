// A door that waits for its caller (--listen) spends none of the caller's
// minutes while nobody is on the line: a caller who connects after more
// than a minute and leaves at once still has all the drop file's minutes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "proof/proof.h"

namespace {

using e2e::DoorFiles;
using e2e::DoorRun;

const int64_t START = e2e::utc_time(2026, 3, 10, 12, 0, 0);

// A loopback port nothing listens on now.
int free_port() {
  int port = -1;
  int s = proof::loopback_socket(&port, false);
  if (s < 0) return -1;
  close(s);
  return port;
}

int connect_to(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
  close(s);
  return -1;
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

TEST(Listen, TheCallersMinutesStartWhenTheCallerConnects) {
  int port = free_port();
  ASSERT_GT(port, 0);
  DoorRun run(START);
  // The door's clock keeps the calendar's pace; the test moves the calendar
  // on by the time really waited, the way it would have run by itself.
  run.steppable_calendar();
  DoorFiles files;
  files.minutes = 60;
  files.event_in = 1400;
  run.write_files(files);
  ASSERT_TRUE(run.start(
      {"HOLDDRAW.CFG", "--listen", "127.0.0.1:" + std::to_string(port)}));
  // More than a minute with nobody on the line: were the minutes running,
  // two whole ones would be gone by the time the caller leaves.
  auto waited_from = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(65));
  run.set_calendar(START + std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::steady_clock::now() - waited_from)
                               .count());
  int caller = connect_to(port);
  ASSERT_GE(caller, 0) << run.stderr_text();
  ASSERT_TRUE(read_until(caller, proof::MENU_PROMPT)) << run.stderr_text();
  ASSERT_EQ(write(caller, "QY", 2), 2);
  EXPECT_EQ(run.wait_exit(), 1) << run.read_file("HOLDDRAW.LOG");
  close(caller);
  int16_t left = proof::exit_minutes_left(run.read_file("EXITINFO.BBS"));
  EXPECT_EQ(left, 60) << "the wait for the caller cost minutes";
}

}  // namespace
