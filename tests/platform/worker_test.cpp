// Helper processes: a helper reaches none of the door's descriptors, its
// report and its ending come back to the door, and whatever ends the door
// (its release, a kill, stop signals to the node's process group) the
// helper finishes its work.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/worker_fixture.h"

namespace {

// Waits for the helper's end, with a generous bound.
WorkerState wait_end(int pid, int report, char* message, size_t len) {
  for (int i = 0; i < 600; i++) {
    WorkerState st = worker_wait(pid, report, 100, message, len);
    if (st != WORKER_RUNNING) return st;
  }
  return WORKER_RUNNING;
}

TEST(Worker, AHelperWritesNothingOnTheDoorsDescriptors) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  std::fflush(nullptr);
  int report = -1, release = -1;
  int pid = worker_start(&report, &release);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The caller's line, standard output and standard error: all quiet.
    ssize_t a = write(sv[0], "line", 4);
    ssize_t b = write(1, "stdout", 6);
    ssize_t c = write(2, "stderr", 6);
    worker_end(a == 4 && b == 6 && c == 6 ? 0 : 3, nullptr);
  }
  char message[64];
  EXPECT_EQ(wait_end(pid, report, message, sizeof message), WORKER_DONE);
  // The first bytes the peer gets are the door's own marker.
  ASSERT_EQ(write(sv[0], "mark", 4), 4);
  char got[16] = {};
  ASSERT_EQ(read(sv[1], got, sizeof got), 4);
  EXPECT_STREQ(got, "mark");
  close(sv[0]);
  close(sv[1]);
}

TEST(Worker, TheReportAndTheEndingComeBack) {
  struct Case {
    int code;
    const char* message;
    WorkerState state;
  };
  const Case cases[] = {{0, nullptr, WORKER_DONE},
                        {5, "Can't Open HOLDDRAW.DAT file", WORKER_FAILED},
                        {1, "", WORKER_FAILED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::fflush(nullptr);
    int report = -1, release = -1;
    int pid = worker_start(&report, &release);
    ASSERT_GE(pid, 0);
    if (pid == 0) worker_end(c.code, c.message);
    char message[64] = "stale";
    EXPECT_EQ(wait_end(pid, report, message, sizeof message), c.state);
    EXPECT_STREQ(message, c.message ? c.message : "");
  }
}

// Dead: gone, or a zombie its new parent has not reaped yet.
bool dead(int pid) {
  std::string stat;
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (f != nullptr) {
    char buf[512] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    stat.assign(buf, n);
  }
  size_t close_paren = stat.rfind(')');
  return close_paren == std::string::npos ||
         (close_paren + 2 < stat.size() && stat[close_paren + 2] == 'Z');
}

// A door (a child of the test) starts a helper that, when the door is
// gone, leaves a mark; the door releases it first or not, and is then
// killed outright: the helper finishes either way, and knows its door has
// gone.
TEST(Worker, AHelperOutlivesItsDoorReleasedOrNot) {
  for (bool released : {false, true}) {
    SCOPED_TRACE(released ? "released" : "not released");
    std::string mark = "/tmp/holddraw-worker-mark-" + std::to_string(getpid());
    std::remove(mark.c_str());
    int helper = -1;
    pid_t door = worker_test::start_door_with_helper(
        released,
        [&mark](pid_t me) {
          while (getppid() == me) usleep(1000);
          FILE* f = std::fopen(mark.c_str(), "w");
          if (f != nullptr) {
            std::fputs(worker_released() ? "released" : "still held", f);
            std::fclose(f);
          }
        },
        &helper);
    ASSERT_GT(helper, 0);
    kill(door, SIGKILL);
    waitpid(door, nullptr, 0);
    bool gone = false;
    for (int i = 0; i < 1000 && !gone; i++) {
      gone = dead(helper);
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone);
    std::string text;
    if (FILE* f = std::fopen(mark.c_str(), "r")) {
      char buf[32] = {};
      text.assign(buf, std::fread(buf, 1, sizeof buf - 1, f));
      std::fclose(f);
    }
    EXPECT_EQ(text, "released");
    std::remove(mark.c_str());
  }
}

// What a BBS sends a node's process group when it ends the node: the stop
// signals one after another, then SIGKILL.  The door (a group leader, as a
// BBS starts it) dies; its helper is in a session of its own, ignores the
// stop signals and finishes.
TEST(Worker, StopSignalsAndAKillOfTheNodesGroupLeaveTheHelperWorking) {
  std::string base = "/tmp/holddraw-worker-group-" + std::to_string(getpid());
  std::string mark = base + ".done", go = base + ".go";
  std::remove(mark.c_str());
  std::remove(go.c_str());
  int helper = -1;
  pid_t door = worker_test::start_door_with_helper(
      false,
      [&](pid_t) {
        // Works on until the test says the signals are over (its inherited
        // descriptors are /dev/null: the word comes as a file).
        for (int i = 0; i < 60000 && access(go.c_str(), F_OK) != 0; i++)
          usleep(1000);
        FILE* f = std::fopen(mark.c_str(), "w");
        if (f != nullptr) std::fclose(f);
      },
      &helper, true);
  ASSERT_GT(door, 0);
  ASSERT_GT(helper, 0);
  EXPECT_EQ(getpgid(door), door);
  // Its own session once it has begun (it leaves the door's at once).
  for (int i = 0; i < 1000 && getsid(helper) == getsid(door); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(getsid(helper), helper) << "a session of its own";
  // The stop signals reach the helper itself too (sent to it by number).
  for (int sig : {SIGHUP, SIGINT, SIGTERM}) {
    kill(-door, sig);
    kill(helper, sig);
  }
  kill(-door, SIGKILL);
  waitpid(door, nullptr, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(dead(helper)) << "a signal ended the helper";
  FILE* f = std::fopen(go.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  bool gone = false;
  for (int i = 0; i < 1000 && !gone; i++) {
    gone = dead(helper);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone);
  EXPECT_EQ(access(mark.c_str(), F_OK), 0) << "the helper finished its work";
  std::remove(go.c_str());
  std::remove(mark.c_str());
}

}  // namespace
