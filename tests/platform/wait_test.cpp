// The door's wait and the clock: fake time passing at once with the
// script doubles, real descriptors waking the wait, a hang-up signal
// cutting it short.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/platform.h"

namespace {

class Wait : public testing::Test {
 protected:
  void SetUp() override {
    command_line_reset();
    script_link_reset();
    script_kbd_reset();
    clock_use_fake(1700000000);  // 2023-11-14 22:13:20 UTC
  }
  void TearDown() override {
    clock_use_real();
    link_reset();
    script_kbd_reset();
  }
};

TEST_F(Wait, FakeClock) {
  EXPECT_TRUE(clock_is_fake());
  EXPECT_EQ(clock_now(), 1700000000);
  struct tm tm;
  clock_local(clock_now(), &tm);
  EXPECT_EQ(tm.tm_hour, 22);
  EXPECT_EQ(tm.tm_min, 13);
  EXPECT_EQ(tm.tm_sec, 20);
  int64_t m = clock_monotonic_ms();
  clock_sleep_ms(1500);
  EXPECT_EQ(clock_monotonic_ms(), m + 1500);
  EXPECT_EQ(clock_now(), 1700000001);
  clock_advance_ms(500);
  EXPECT_EQ(clock_now(), 1700000002);
  clock_use_real();
  EXPECT_FALSE(clock_is_fake());
  EXPECT_GT(clock_now(), 1700000000);
}

// Time passing and calendar steps, and both clocks after each.
struct ClockAction {
  int64_t advance_ms;  // time that passes
  int64_t step_s;      // then the calendar is stepped by this
  int64_t door;        // the door's clock after it, from the start
  int64_t calendar;    // the calendar after it, from the start
};

// Runs the actions from the fake clock's start, checking both clocks
// after each.
template <size_t N>
void expect_clocks(const ClockAction (&actions)[N]) {
  EXPECT_EQ(clock_door_now(), 1700000000);
  for (const ClockAction& a : actions) {
    clock_advance_ms(a.advance_ms);
    clock_step_calendar(a.step_s);
    EXPECT_EQ(clock_door_now() - 1700000000, a.door) << a.step_s;
    EXPECT_EQ(clock_now() - 1700000000, a.calendar) << a.step_s;
  }
}

// The door's clock follows the calendar's pace but takes no step of it:
// back two hours, forward three, in both orders, between readings and
// while a wait sleeps; the calendar itself shows every step.
TEST_F(Wait, DoorClockTakesNoStepOfTheCalendar) {
  const ClockAction actions[] = {
      {90000, 0, 90, 90},
      {0, -7200, 90, -7110},
      {60000, 0, 150, -7050},
      {0, 10800, 150, 3750},
      {30500, 0, 180, 3780},
      {0, 10800, 180, 14580},
      {0, -10800 - 7200, 180, -3420},
      {59500, 0, 240, -3360},
  };
  expect_clocks(actions);
  // A step that falls while a wait sleeps.
  clock_step_calendar_at(clock_monotonic_ms() + 20000, -7200);
  EXPECT_EQ(wait_for_input(60000), 0);
  EXPECT_EQ(clock_door_now() - 1700000000, 300);
  EXPECT_EQ(clock_now() - 1700000000, -3360 + 60 - 7200);
  // A new fake clock starts the door's clock again.
  clock_use_fake(1800000000);
  EXPECT_EQ(clock_door_now(), 1800000000);
}

// A step of the calendar smaller than the time since the door's last
// reading, either way, moves the door's clock by the time that passed:
// the caller's minutes never grow (nor shrink) from a step, however small.
TEST_F(Wait, DoorClockTakesNoSmallStepOfTheCalendar) {
  const ClockAction actions[] = {
      {90000, -60, 90, 30},  {30000, -1, 120, 59},  {60000, 20, 180, 139},
      {2000, -1, 182, 140},  {120000, 0, 302, 260}, {5000, -4, 307, 261},
      {59000, 59, 366, 379},
  };
  expect_clocks(actions);
  // A ten-second step back while a minute's wait sleeps.
  clock_step_calendar_at(clock_monotonic_ms() + 20000, -10);
  EXPECT_EQ(wait_for_input(60000), 0);
  EXPECT_EQ(clock_door_now() - 1700000000, 426);
  EXPECT_EQ(clock_now() - 1700000000, 429);
}

TEST(RealClock, DoorClockStartsOnTheCalendarAndRuns) {
  clock_use_real();
  int64_t now = clock_now();
  int64_t door = clock_door_now();
  EXPECT_LE(door - now, 1);
  EXPECT_GE(door - now, 0);
  usleep(1100000);
  EXPECT_GE(clock_door_now() - door, 1);
  EXPECT_LE(clock_door_now() - door, 3);
}

TEST_F(Wait, IdleFakeTimePassesAtOnce) {
  int64_t m = clock_monotonic_ms();
  EXPECT_EQ(wait_for_input(60000), 0);
  EXPECT_EQ(clock_monotonic_ms(), m + 60000);
  EXPECT_EQ(clock_now(), 1700000060);
  // Ten minutes of waiting cost nothing.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(wait_for_input(60000), 0);
  EXPECT_EQ(clock_now(), 1700000660);
  EXPECT_EQ(wait_for_input(0), 0);
  EXPECT_EQ(clock_now(), 1700000660);
}

TEST_F(Wait, ReadyInputReturnsWithoutTimePassing) {
  struct Case {
    const char* name;
    void (*arrange)();
  } cases[] = {
      {"caller byte", [] { script_link_input("x", 1); }},
      {"local key", [] { script_kbd_push('k'); }},
      {"hang-up", [] { script_link_hangup(); }},
  };
  for (const Case& c : cases) {
    script_link_reset();
    script_kbd_reset();
    c.arrange();
    int64_t m = clock_monotonic_ms();
    EXPECT_EQ(wait_for_input(60000), 1) << c.name;
    EXPECT_EQ(clock_monotonic_ms(), m) << c.name;
  }
  EXPECT_EQ(link_carrier(), 0);  // the last case hung up
}

TEST_F(Wait, QueuedOutputLeavesBeforeTheWait) {
  link_put('a');
  link_put('b');
  EXPECT_EQ(script_link_output_len(), 0u);
  wait_for_input(1000);
  EXPECT_EQ(std::string(script_link_text()), "ab");
}

TEST_F(Wait, FakeClockWithARealLine) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  link_reset();
  command_line.link = LINK_SOCKET;
  command_line.socket_fd = sv[0];
  command_line.telnet = TELNET_OFF;
  char reason[100];
  ASSERT_EQ(link_open(1, reason, sizeof reason), 0);
  int64_t m = clock_monotonic_ms();
  EXPECT_EQ(wait_for_input(30000), 0);  // nothing there: time passes
  EXPECT_EQ(clock_monotonic_ms(), m + 30000);
  ASSERT_EQ(write(sv[1], "z", 1), 1);
  EXPECT_EQ(wait_for_input(30000), 1);
  EXPECT_EQ(link_get(), 'z');
  close(sv[1]);
}

class RealWait : public testing::Test {
 protected:
  int peer = -1;
  void SetUp() override {
    clock_use_real();
    command_line_reset();
    link_reset();
    script_kbd_reset();
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    command_line.link = LINK_SOCKET;
    command_line.socket_fd = sv[0];
    command_line.telnet = TELNET_OFF;
    char reason[100];
    ASSERT_EQ(link_open(1, reason, sizeof reason), 0);
    peer = sv[1];
  }
  void TearDown() override {
    link_reset();
    close(peer);
  }
};

// In a child: returns once the process pid sleeps in poll() (its wait),
// read from /proc/pid/syscall, so the event comes in the middle of the
// wait rather than before it.  Gives up after ten seconds.
void wait_until_polling(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
  for (int i = 0; i < 10000; i++) {
    char text[64] = "";
    int fd = open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
      ssize_t n = read(fd, text, sizeof text - 1);
      close(fd);
      if (n > 0) {
        text[n] = 0;
        long nr = std::atol(text);
        if (nr == SYS_poll || nr == SYS_ppoll) return;
      }
    }
    usleep(1000);
  }
}

TEST_F(RealWait, TimesOutWhenNothingComes) {
  int64_t m = clock_monotonic_ms();
  EXPECT_EQ(wait_for_input(40), 0);
  EXPECT_GE(clock_monotonic_ms() - m, 40);
  EXPECT_EQ(link_carrier(), 1);
}

TEST_F(RealWait, WakesWhenTheCallerTypes) {
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    wait_until_polling(parent);
    _exit(write(peer, "k", 1) == 1 ? 0 : 1);
  }
  int64_t m = clock_monotonic_ms();
  EXPECT_EQ(wait_for_input(10000), 1);
  EXPECT_LT(clock_monotonic_ms() - m, 10000);
  EXPECT_EQ(link_get(), 'k');
  waitpid(pid, nullptr, 0);
}

TEST_F(RealWait, HangupSignalEndsTheWait) {
  signals_install();
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    wait_until_polling(parent);
    kill(parent, SIGHUP);
    _exit(0);
  }
  int64_t m = clock_monotonic_ms();
  EXPECT_EQ(wait_for_input(10000), 1);
  EXPECT_LT(clock_monotonic_ms() - m, 10000);
  EXPECT_EQ(link_carrier(), 0);
  waitpid(pid, nullptr, 0);
}

TEST_F(RealWait, PeerGoneEndsTheWait) {
  close(peer);
  peer = -1;
  EXPECT_EQ(wait_for_input(10000), 1);
  EXPECT_EQ(link_carrier(), 0);
  peer = dup(0);  // something for TearDown to close
}

}  // namespace
