// The locked sequences' helpers: a lock another program holds past the
// helper's bound loses the changes with a true note in the log (never a
// false "Can't Open" or the door's end), a lock let go within the bound
// loses nothing, and a save removes the leftovers a killed writer left.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "bbs/bbs_fixture.h"
#include "records_fixture.h"

namespace {

using namespace records_test;

class UpdateTest : public RecordsTest {
 protected:
  std::string lock_path() const { return door_dir_ + "HOLDDRAW.LCK"; }
  std::string data_path() const { return door_dir_ + "HOLDDRAW.DAT"; }
  void end_session(int32_t profit, int fake) {
    play_state.session_profit = profit;
    play_state.fake_mode = static_cast<uint8_t>(fake);
    play_state.session_hands = 1;
    update_at_exit();
  }
};

// A read lock over the whole lock file, as a user who may only read the
// door directory could take; held until the holder is let go.
bbs_test::FileHolder foreign_read_lock(const std::string& path, int hold_ms) {
  return bbs_test::FileHolder(
      [path]() -> FILE* {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) return nullptr;
        struct flock fl {};
        fl.l_type = F_RDLCK;
        fl.l_whence = SEEK_SET;
        if (fcntl(fileno(f), F_OFD_SETLK, &fl) != 0) {
          std::fclose(f);
          return nullptr;
        }
        return f;
      },
      hold_ms);
}

TEST_F(UpdateTest, ALockHeldPastTheHelpersBoundIsLoggedAsItIs) {
  write_file(lock_path(), "");
  bbs_test::FileHolder reader = foreign_read_lock(lock_path(), -1);
  ASSERT_TRUE(reader.held());
  // Fake clock: the helper's 75 seconds pass in ticks of fake time.  The
  // door queues two sessions and a royal flush, and goes on.
  end_session(-7, 0);
  end_session(12, 1);
  update_royal_flush();
  update_wait_for_saves();
  std::string log = read_file("HOLDDRAW.LOG");
  const char* want[] = {
      "the update lock was held too long by another program; the session "
      "of Test Caller (-7 minutes) was not saved\r\n",
      "the update lock was held too long by another program; the session "
      "of F-Test Caller (+12 minutes) was not saved\r\n",
      "the update lock was held too long by another program; the royal "
      "flush of F-Test Caller ( 9:05, 10th) was not saved\r\n"};
  for (const char* line : want)
    EXPECT_NE(log.find(line), std::string::npos) << line << "\nlog:\n" << log;
  EXPECT_EQ(log.find("Can't Open"), std::string::npos) << log;
  EXPECT_FALSE(file_exists(data_path()));
}

TEST_F(UpdateTest, ALockLetGoWithinTheHelpersBoundLosesNothing) {
  write_file(lock_path(), "");
  // Held for two and a half windows of real time would be a minute; on
  // the fake clock the helper's ticks pass 50 times faster: one second
  // of holding is past the door's own 25-second window.
  bbs_test::FileHolder reader = foreign_read_lock(lock_path(), 1000);
  ASSERT_TRUE(reader.held());
  end_session(-7, 0);
  update_wait_for_saves();
  GameData d{};
  std::string bytes = read_file(data_path());
  ASSERT_EQ(bytes.size(), sizeof d);
  std::memcpy(&d, bytes.data(), sizeof d);
  EXPECT_EQ(std::string(d.worst_name[0]), "Test Caller");
  EXPECT_EQ(+d.worst_profit[0], -7);
  EXPECT_EQ(+d.month_profit, -7);
  EXPECT_FALSE(file_exists("HOLDDRAW.LOG")) << read_file("HOLDDRAW.LOG");
}

// Sets a file's times to when (calendar seconds).
void age(const std::string& path, int64_t when) {
  struct timespec t[2] = {{static_cast<time_t>(when), 0},
                          {static_cast<time_t>(when), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, AT_SYMLINK_NOFOLLOW), 0)
      << path;
}

TEST_F(UpdateTest, ASaveRemovesOldLeftoversWhoseWriterIsGone) {
  const int64_t now = clock_now();
  const int64_t old = now - 10 * 60;  // well past the helpers' bound
  const std::string asc = dir_ + "/HOLDDRAW.ASC";
  struct Case {
    std::string path;
    int64_t when;
    bool live;  // another open file holds its writer's mark
    bool removed;
  };
  const Case cases[] = {
      {data_path() + ".a1B2c3.tmp", old, false, true},
      {asc + ".Zz9Yy8.tmp", old, false, true},
      {dir_ + "/HOLDDRAW.ANS.q0q0q0.tmp", old, false, true},
      {data_path() + ".young1.tmp", now - 5, false, false},
      {data_path() + ".alive1.tmp", old, true, false},
      // Not the door's own names.
      {data_path() + ".abc.tmp", old, false, false},
      {data_path() + ".ab-cd1.tmp", old, false, false},
      {data_path() + ".abcdef.tmp.x", old, false, false},
      {door_dir_ + "OTHER.DAT.abcdef.tmp", old, false, false},
      {dir_ + "/HOLDDRAW.DAT.abcdef.tmp", old, false, false},  // not beside
  };
  std::vector<int> marks;
  for (const Case& c : cases) {
    write_file(c.path, "half a file");
    age(c.path, c.when);
    if (c.live) {
      int fd = open(c.path.c_str(), O_RDWR);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(temporary_mark_live(fd), 0);
      marks.push_back(fd);
    }
  }
  // A link and a directory in a leftover's name are no leftovers; the
  // link's target stays whole.
  const std::string victim = dir_ + "/victim";
  write_file(victim, "the sysop's file");
  age(victim, old);
  const std::string link = data_path() + ".link01.tmp";
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  const std::string subdir = asc + ".dir001.tmp";
  ASSERT_EQ(mkdir(subdir.c_str(), 0755), 0);
  age(subdir, old);

  end_session(3, 0);
  update_wait_for_saves();

  for (const Case& c : cases)
    EXPECT_EQ(file_exists(c.path), !c.removed) << c.path;
  EXPECT_EQ(read_file(victim), "the sysop's file");
  struct stat st;
  EXPECT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(std::filesystem::is_directory(subdir));
  EXPECT_EQ(read_file(data_path()).size(), sizeof(GameData));
  for (int fd : marks) close(fd);
}

// A helper that fails for another reason once its door has gone (a record
// of the wrong size put there while it waited for the lock) says in the
// log which session and which royal flush it was carrying: no door is left
// to say so, and the caller saw them closed.
TEST_F(UpdateTest, AHelperFailingAfterItsDoorLeftNamesWhatItLost) {
  write_file(lock_path(), "");
  write_file(data_path(), std::string(14, 'x'));
  bbs_test::FileHolder reader = foreign_read_lock(lock_path(), -1);
  ASSERT_TRUE(reader.held());
  // The door hands both to helpers and is gone at once; the helpers stay
  // this process's to reap.  Then the lock is let go and they meet the bad
  // record.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  std::fflush(nullptr);
  pid_t door = fork();
  ASSERT_GE(door, 0);
  if (door == 0) {
    // The real clock: the helpers' 75 seconds outlast any delay of a busy
    // machine before the lock is let go.
    clock_use_real();
    end_session(-7, 0);
    update_royal_flush();
    _exit(0);
  }
  ASSERT_EQ(waitpid(door, nullptr, 0), door);
  reader.release();
  std::string log;
  for (int i = 0; i < 3000; i++) {
    log = read_file("HOLDDRAW.LOG");
    if ((log.find("royal flush of") != std::string::npos &&
         log.find("session of") != std::string::npos) ||
        std::count(log.begin(), log.end(), '\n') >= 4)
      break;
    usleep(10 * 1000);
  }
  EXPECT_NE(log.find("Mangled/Incompatible HOLDDRAW.DAT file"),
            std::string::npos)
      << log;
  const char* want[] = {
      "    the session of Test Caller (-7 minutes) was not saved\r\n",
      "    the royal flush of Test Caller (", ") was not saved\r\n"};
  for (const char* line : want)
    EXPECT_NE(log.find(line), std::string::npos) << line << "\nlog:\n" << log;
  // Not only a session was lost, and none was lost to a lock.
  EXPECT_EQ(log.find("A session could not be saved"), std::string::npos) << log;
  EXPECT_EQ(log.find("held too long"), std::string::npos) << log;
  EXPECT_EQ(read_file(data_path()), std::string(14, 'x'));
  while (waitpid(-1, nullptr, 0) > 0) {
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
