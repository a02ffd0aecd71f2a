// The ends of the process: platform_exit with its hook and the queued
// output it still sends, pauses that send first, and the stop signals.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace {

void say_code(int code) {
  std::fprintf(stderr, "hook saw %d\n", code);
}

TEST(PlatformExit, EndsWithTheCodeAfterTheHook) {
  for (int code : {0, 1, 5, 10}) {
    EXPECT_EXIT(
        {
          platform_set_exit_hook(say_code);
          platform_exit(code);
        },
        testing::ExitedWithCode(code), "hook saw " + std::to_string(code));
  }
}

TEST(PlatformExit, QueuedOutputStillLeaves) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(sv[1]);
    command_line_reset();
    link_reset();
    command_line.link = LINK_SOCKET;
    command_line.socket_fd = sv[0];
    command_line.telnet = TELNET_OFF;
    char reason[100];
    if (link_open(1, reason, sizeof reason) != 0) _exit(9);
    for (const char* p = "last words"; *p; ++p) link_put(uint8_t(*p));
    platform_exit(1);
  }
  close(sv[0]);
  std::string got;
  char buf[64];
  for (ssize_t n; (n = read(sv[1], buf, sizeof buf)) > 0;) got.append(buf, n);
  close(sv[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_EQ(got, "last words");
}

TEST(Pause, SendsWhatIsQueuedFirst) {
  command_line_reset();
  script_link_reset();
  clock_use_fake(1000);
  for (const char* p = "Goodbye"; *p; ++p) link_put(uint8_t(*p));
  clock_sleep_ms(2000);
  EXPECT_EQ(std::string(script_link_text()), "Goodbye");
  EXPECT_EQ(clock_now(), 1002);
  clock_use_real();
  link_reset();
}

TEST(StopSignals, TakeTheLineDownAndTheDoorGoesOn) {
  signals_install();
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
    command_line_reset();
    script_link_reset();
    ASSERT_EQ(link_carrier(), 1);
    raise(sig);
    EXPECT_EQ(link_carrier(), 0) << sig;
  }
  link_reset();
  raise(SIGPIPE);  // ignored: neither the end nor a hang-up
  EXPECT_EQ(link_carrier(), 1);
}

// The door leaves through its exit, which writes the caller's minutes; no
// stop signal ends the process itself: not in local use, not when the line
// is already down, not a second or third one.
TEST(StopSignals, NeverEndTheProcessThemselves) {
  struct Case {
    const char* name;
    int line;  // 1 a caller line, already down when the signals come
  } cases[] = {{"local use", 0}, {"line already down", 1}};
  for (const Case& c : cases) {
    pid_t pid = fork();
    if (pid == 0) {
      signals_install();
      command_line_reset();
      link_reset();
      char reason[100];
      if (c.line) {
        script_link_reset();
        script_link_hangup();
        link_peek();  // end of input: the line is down
        if (link_carrier() != 0) _exit(8);
      } else {
        link_open(0, reason, sizeof reason);
        if (line_hung_up() != 0) _exit(9);
      }
      for (int sig : {SIGHUP, SIGTERM, SIGHUP, SIGINT}) raise(sig);
      // The door notices: the wait returns at once, and says why.
      if (wait_for_input(-1) != 1 || line_hung_up() != 1) _exit(6);
      _exit(7);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7)
        << c.name << " " << status;
  }
}

}  // namespace
