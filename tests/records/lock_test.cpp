// The update lock's file and its wait: HOLDDRAW.LCK is never truncated nor
// reached through a link, anything but a regular file in its place is fatal
// naming it, and a wait on a lock someone else holds ends at the window or,
// soon after, at a hang-up.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>

#include "bbs/bbs_fixture.h"
#include "records_fixture.h"

namespace {

using namespace records_test;

class LockTest : public RecordsTest {
 protected:
  std::string lock_path() const { return door_dir_ + "HOLDDRAW.LCK"; }
};

struct PlantCase {
  const char* what;
  void (*plant)(const std::string& lock, const std::string& victim);
};

const PlantCase plant_cases[] = {
    {"a symbolic link to another file",
     [](const std::string& lock, const std::string& victim) {
       ASSERT_EQ(symlink(victim.c_str(), lock.c_str()), 0);
     }},
    {"a dangling symbolic link",
     [](const std::string& lock, const std::string& victim) {
       ASSERT_EQ(symlink((victim + ".new").c_str(), lock.c_str()), 0);
     }},
    {"a directory",
     [](const std::string& lock, const std::string&) {
       ASSERT_EQ(mkdir(lock.c_str(), 0755), 0);
     }},
    {"a FIFO",
     [](const std::string& lock, const std::string&) {
       ASSERT_EQ(mkfifo(lock.c_str(), 0644), 0);
     }},
};

TEST_F(LockTest, AnythingButARegularFileInItsPlaceIsFatalAndTouchesNothing) {
  std::string victim = dir_ + "/victim";
  for (const PlantCase& c : plant_cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(lock_path());
    std::filesystem::remove(victim + ".new");
    std::filesystem::remove(dir_ + "/HOLDDRAW.LOG");
    write_file(victim, "the door user's own file");
    c.plant(lock_path(), victim);
    EXPECT_EXIT(game_data_lock(), ::testing::ExitedWithCode(5), "");
    EXPECT_NE(read_file(dir_ + "/HOLDDRAW.LOG").find(lock_path()),
              std::string::npos);
    EXPECT_EQ(read_file(victim), "the door user's own file");
    EXPECT_FALSE(file_exists(victim + ".new"));
    // No lock file anywhere else either.
    EXPECT_FALSE(file_exists(dir_ + "/HOLDDRAW.LCK"));
  }
}

TEST_F(LockTest, AnExistingLockFileIsLockedAsItIs) {
  write_file(lock_path(), "left by someone");
  ASSERT_EQ(game_data_lock(), GAME_LOCK_TAKEN);
  EXPECT_EQ(read_file(lock_path()), "left by someone");
  game_data_unlock();
  EXPECT_EQ(read_file(lock_path()), "left by someone");
}

// Another process holds a read lock over the whole lock file, as a user who
// may only read the door directory could.
bbs_test::FileHolder foreign_read_lock(const std::string& path) {
  return bbs_test::FileHolder([path]() -> FILE* {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return nullptr;
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;  // from 0 to beyond any end: every byte
    if (fcntl(fileno(f), F_OFD_SETLK, &fl) != 0) {
      std::fclose(f);
      return nullptr;
    }
    return f;
  });
}

TEST_F(LockTest, AForeignReadLockDelaysTheWaitByTheWindowOnly) {
  write_file(lock_path(), "");
  bbs_test::FileHolder reader = foreign_read_lock(lock_path());
  ASSERT_TRUE(reader.held());
  // Fake clock: the window passes in ticks of fake time.
  int64_t before = clock_monotonic_ms();
  EXPECT_EQ(game_data_lock(), GAME_LOCK_GAVE_UP);
  EXPECT_NEAR(clock_monotonic_ms() - before,
              bbs_test::DOCUMENTED_RETRY_WINDOW_MS, 1000);
  EXPECT_EQ(game_data_locked(), 0);
}

enum HangupWay {
  BY_SIGHUP,
  BY_SIGTERM,
  BY_END_OF_INPUT,
  BY_SIGHUP_IN_LOCAL_USE,  // no line: the sysop's terminal closed
};

class LockHangupTest : public LockTest,
                       public ::testing::WithParamInterface<HangupWay> {};

TEST_P(LockHangupTest, AHangUpEndsTheWaitWithinASecond) {
  write_file(lock_path(), "");
  bbs_test::FileHolder reader = foreign_read_lock(lock_path());
  ASSERT_TRUE(reader.held());
  clock_use_real();
  script_link_reset();
  if (GetParam() == BY_SIGHUP_IN_LOCAL_USE) {
    link_reset();
    command_line_reset();
    char reason[64];
    ASSERT_EQ(link_open(0, reason, sizeof reason), 0);
    ASSERT_FALSE(link_has_line());
  }
  signals_install();
  pid_t sender = -1;
  if (GetParam() == BY_END_OF_INPUT) {
    script_link_hangup();
  } else {
    int sig = GetParam() == BY_SIGTERM ? SIGTERM : SIGHUP;
    pid_t me = getpid();
    std::fflush(nullptr);
    sender = fork();
    if (sender == 0) {
      usleep(200 * 1000);  // the wait has blocked by now, or soon will
      kill(me, sig);
      _exit(0);
    }
  }
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(game_data_lock(), GAME_LOCK_HUNG_UP);
  double first = std::chrono::duration<double, std::milli>(
                     std::chrono::steady_clock::now() - t0)
                     .count();
  // The window is 25 s; the hang-up ends the wait after its grace.
  EXPECT_LT(first, 5000.0);
  EXPECT_EQ(game_data_locked(), 0);
  // A second wait (the door's exit recording what it can) gets no new
  // grace: the hang-up is already old.
  auto t1 = std::chrono::steady_clock::now();
  EXPECT_EQ(game_data_lock(), GAME_LOCK_HUNG_UP);
  double second = std::chrono::duration<double, std::milli>(
                      std::chrono::steady_clock::now() - t1)
                      .count();
  EXPECT_LT(second, static_cast<double>(LOCK_HANGUP_GRACE_MS));
  if (sender > 0) waitpid(sender, nullptr, 0);
  if (GetParam() == BY_SIGHUP_IN_LOCAL_USE) script_link_reset();
}

INSTANTIATE_TEST_SUITE_P(Ways, LockHangupTest,
                         ::testing::Values(BY_SIGHUP, BY_SIGTERM,
                                           BY_END_OF_INPUT,
                                           BY_SIGHUP_IN_LOCAL_USE));

}  // namespace
