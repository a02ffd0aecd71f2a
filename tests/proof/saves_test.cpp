// Saves that another program's lock and the BBS's signals cannot lose: a
// local user outside the door's group holds read locks on HOLDDRAW.LCK and
// HOLDDRAW.DAT while a node plays, saves and leaves, and while a door
// starts in a new month; a session ends while another program holds the
// update lock and the BBS then ends the node (a hang-up and SIGTERM to its
// process group, a SIGKILL of the door or of the group); a caller hangs up
// mid-hand while the lock is held.  The node is delayed by the window at
// most, and every session the caller saw closed is on disk once the lock
// is let go.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "proof/proof.h"

namespace {

using e2e::DeckModel;
using e2e::DoorRun;

const int64_t BASE = e2e::utc_time(2026, 3, 10, 12, 0, 0);
constexpr int WINDOW_MS = 25000;  // a node's wait for the update lock

// A local user of its own, in no group of the door's, removed at the end.
class Outsider {
 public:
  Outsider() {
    if (geteuid() != 0) {
      why_not_ = "needs root to create a local user";
      return;
    }
    name_ = "hd23s" + std::to_string(getpid() % 100000);
    if (!proof::run_retrying({"/usr/sbin/useradd", "-M", "-N", "-g", "nogroup",
                              "-s", "/usr/sbin/nologin", name_})) {
      why_not_ = "useradd failed";
      name_.clear();
      return;
    }
    struct passwd* pw = getpwnam(name_.c_str());
    if (pw == nullptr) {
      why_not_ = "the new user is not found";
      return;
    }
    uid_ = pw->pw_uid;
    gid_ = pw->pw_gid;
  }
  ~Outsider() {
    if (name_.empty()) return;
    if (!proof::run_retrying({"/usr/sbin/userdel", name_}))
      std::fprintf(stderr, "could not remove user %s\n", name_.c_str());
  }
  bool made() const { return uid_ != 0; }
  const std::string& why_not() const { return why_not_; }
  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }

 private:
  std::string name_;
  std::string why_not_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

// Another program holding locks over whole files until it is let go: read
// locks taken as a user outside the group (opened read-only, all such a
// user can do), or write locks as another node's own user would hold.
class Holder {
 public:
  Holder(const std::vector<std::string>& files, bool read_only,
         const Outsider* as = nullptr) {
    int ready[2], release[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0) return;
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      // Only its own pipes: a door's line must close when the test hangs
      // up.
      for (int fd = 3; fd < 1024; fd++)
        if (fd != ready[1] && fd != release[0]) close(fd);
      if (as != nullptr && (setgroups(0, nullptr) != 0 ||
                            setgid(as->gid()) != 0 || setuid(as->uid()) != 0))
        _exit(2);
      char ok = '1';
      for (const std::string& f : files) {
        int fd = open(f.c_str(), (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC);
        struct flock fl {};
        fl.l_type = read_only ? F_RDLCK : F_WRLCK;
        fl.l_whence = SEEK_SET;  // from 0 to beyond any end: every byte
        if (fd < 0 || fcntl(fd, F_OFD_SETLK, &fl) != 0) ok = '0';
      }
      if (write(ready[1], &ok, 1) != 1) _exit(3);
      char c;
      while (read(release[0], &c, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char ok = 0;
    held_ = pid_ > 0 && read(ready[0], &ok, 1) == 1 && ok == '1';
    close(ready[0]);
  }
  ~Holder() { let_go(); }
  bool held() const { return held_; }
  void let_go() {
    if (release_ >= 0) close(release_);
    release_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A record of the given month (0-based) with nothing in its tables.
void write_empty_record(const std::string& path, int month) {
  GameData d = {};
  d.version = GAME_DATA_VERSION;
  d.table_month = static_cast<int16_t>(month);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&d), sizeof d);
}

// An empty lock file, as the first door would make it.
void make_lock_file(const proof::TempDir& shared) {
  FILE* f = std::fopen(shared.file("HOLDDRAW.LCK").c_str(), "ab");
  if (f != nullptr) std::fclose(f);
}

// The shared directory as an outsider meets it: others may pass through
// and read the lock and the record (the modes an older door under umask
// 022 left).
void open_to_others(const proof::TempDir& shared) {
  chmod(shared.path().c_str(), 0775);
  make_lock_file(shared);
  chmod(shared.file("HOLDDRAW.LCK").c_str(), 0664);
  chmod(shared.file("HOLDDRAW.DAT").c_str(), 0664);
}

// Starts a node of shared whose wager is min_bet minutes (no BBS event
// near) and waits up to menu_ms for its menu.
::testing::AssertionResult start_node(DoorRun& run,
                                      const proof::TempDir& shared, int min_bet,
                                      int menu_ms = 15000) {
  e2e::DoorFiles files;
  files.min_bet = min_bet;
  files.event_in = 1400;
  run.write_files(files);
  run.write_file("HOLDDRAW.CFG",
                 proof::node_config(shared.path(), min_bet, 10));
  if (!run.start({"HOLDDRAW.CFG"}))
    return ::testing::AssertionFailure() << "the door did not start";
  if (!run.wait_output(proof::MENU_PROMPT, 0, menu_ms))
    return ::testing::AssertionFailure()
           << "no menu: " << run.stderr_text() << run.screen().dump();
  return ::testing::AssertionSuccess();
}

// Plays one planned session from the menu up to its closing message and
// back to the menu.
bool play_session(DoorRun& run, const proof::PlannedSession& s) {
  return run.send_wait("P", proof::SESSION_PROMPT, 15000) &&
         proof::play_hands(run, s) && run.send_wait("Q", "Press A", 15000) &&
         run.send_wait("x", proof::MENU_PROMPT, 15000);
}

// Waits until the record holds month_profit, as a helper saves it.
bool record_reaches(const proof::TempDir& shared, int32_t month_profit,
                    int timeout_ms, GameData* d) {
  int64_t end = now_ms() + timeout_ms;
  for (;;) {
    if (proof::read_record(shared.file("HOLDDRAW.DAT"), d) &&
        d->month_profit == month_profit)
      return true;
    if (now_ms() > end) return false;
    usleep(20 * 1000);
  }
}

TEST(Saves, AnOutsidersReadLocksDelayANodeByTheWindowAndLoseNoSession) {
  proof::adopt_orphans();  // the helpers outlive the door
  Outsider outsider;
  if (!outsider.made()) GTEST_SKIP() << outsider.why_not();
  proof::TempDir shared;
  ASSERT_FALSE(shared.path().empty());
  write_empty_record(shared.file("HOLDDRAW.DAT"), 2);  // March: no reset
  open_to_others(shared);
  Holder reader({shared.file("HOLDDRAW.LCK"), shared.file("HOLDDRAW.DAT")},
                true, &outsider);
  ASSERT_TRUE(reader.held()) << "the outsider could not take its locks";

  uint16_t seed = 4242;
  DeckModel model(seed, GAME_DRAW_POKER);
  proof::PlannedSession first = proof::plan_session(model, {0, 31}, 2);
  model.new_session(GAME_DRAW_POKER);
  proof::PlannedSession second = proof::plan_session(model, {5}, 2);
  DoorRun run(e2e::time_for_seed(BASE, seed));
  ASSERT_TRUE(start_node(run, shared, 2));
  // The caller plays on while the sessions wait for the lock.
  ASSERT_TRUE(play_session(run, first)) << run.screen().dump();
  ASSERT_TRUE(play_session(run, second)) << run.screen().dump();
  int64_t left_at = now_ms();
  run.send("QY");
  EXPECT_EQ(run.wait_exit(WINDOW_MS + 30000), 1) << run.screen().dump();
  int64_t took = now_ms() - left_at;
  // Held by the window, and no longer: the node is the BBS's again.
  EXPECT_GE(took, WINDOW_MS - 2000);
  EXPECT_LT(took, WINDOW_MS + 20000);
  EXPECT_EQ(proof::exit_minutes_left(run.read_file("EXITINFO.BBS")),
            60 + first.profit + second.profit);
  EXPECT_FALSE(run.exists("HOLDDRAW.LOG")) << run.read_file("HOLDDRAW.LOG");

  // The outsider lets go: the helpers, past their door, save both.
  reader.let_go();
  GameData d;
  ASSERT_TRUE(record_reaches(shared, first.profit + second.profit, 60000, &d))
      << "a session was lost";
  EXPECT_EQ(proof::num(d.total_profit), first.profit + second.profit);
  EXPECT_EQ(proof::field(d.top_name[0], SCORE_NAME_SIZE), "Test Caller");
  EXPECT_EQ(proof::field(d.top_name[1], SCORE_NAME_SIZE), "Test Caller");
  EXPECT_FALSE(run.exists("HOLDDRAW.LOG")) << run.read_file("HOLDDRAW.LOG");
}

TEST(Saves, ADoorStartingWhileAnOutsiderHoldsTheLockWaitsTheWindowAndGoesOn) {
  Outsider outsider;
  if (!outsider.made()) GTEST_SKIP() << outsider.why_not();
  proof::TempDir shared;
  ASSERT_FALSE(shared.path().empty());
  write_empty_record(shared.file("HOLDDRAW.DAT"), 1);  // February's tables
  open_to_others(shared);
  std::string before = proof::slurp(shared.file("HOLDDRAW.DAT"));
  Holder reader({shared.file("HOLDDRAW.LCK")}, true, &outsider);
  ASSERT_TRUE(reader.held()) << "the outsider could not take its lock";

  DoorRun run(BASE);
  int64_t started = now_ms();
  ASSERT_TRUE(start_node(run, shared, 1, WINDOW_MS + 30000));
  EXPECT_GE(now_ms() - started, WINDOW_MS - 2000) << "it waited the window";
  // The new month's tables are on the screens; the file is the next save's.
  EXPECT_EQ(proof::slurp(shared.file("HOLDDRAW.DAT")), before);
  std::string log = run.read_file("HOLDDRAW.LOG");
  EXPECT_NE(log.find("the update lock was held too long by another program; "
                     "the new month's tables are started at the next save"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Can't"), std::string::npos) << log;
  run.send("QY");
  EXPECT_EQ(run.wait_exit(15000), 1);
  EXPECT_EQ(proof::exit_minutes_left(run.read_file("EXITINFO.BBS")), 60);
}

enum Ending { HANGUP_THEN_GROUP_TERM, DOOR_KILLED, GROUP_TERM_THEN_KILL };

// What a BBS or a service manager does to a node whose caller is gone,
// right after a session ended while another node held the update lock.
TEST(Saves, ASessionClosedWhileTheLockIsHeldSurvivesEveryEndOfTheNode) {
  struct Case {
    const char* name;
    Ending ending;
  };
  const Case cases[] = {
      {"hang-up, then SIGTERM to the process group", HANGUP_THEN_GROUP_TERM},
      {"SIGKILL of the door", DOOR_KILLED},
      {"SIGTERM, then SIGKILL to the process group", GROUP_TERM_THEN_KILL},
  };
  int k = 0;
  // The helpers outlive their doors: the test adopts them, as init does on
  // a BBS machine (the test machine's own first process may end orphans).
  proof::adopt_orphans();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    proof::TempDir shared;
    ASSERT_FALSE(shared.path().empty());
    make_lock_file(shared);
    Holder node({shared.file("HOLDDRAW.LCK")}, false);
    ASSERT_TRUE(node.held());

    uint16_t seed = static_cast<uint16_t>(900 + 17 * k++);
    DeckModel model(seed, GAME_DRAW_POKER);
    proof::PlannedSession s = proof::plan_session(model, {0, 3}, 1);
    DoorRun run(e2e::time_for_seed(BASE, seed));
    ASSERT_TRUE(start_node(run, shared, 1));
    ASSERT_TRUE(play_session(run, s)) << run.screen().dump();
    pid_t pid = run.pid();
    ASSERT_GT(pid, 0);
    int64_t at = now_ms();
    switch (c.ending) {
      case HANGUP_THEN_GROUP_TERM:
        run.hang_up();
        kill(-pid, SIGTERM);  // the door leads its group, as BBSes start it
        break;
      case DOOR_KILLED:
        kill(pid, SIGKILL);
        break;
      case GROUP_TERM_THEN_KILL:
        kill(-pid, SIGTERM);
        kill(-pid, SIGKILL);
        break;
    }
    int code = run.wait_exit(10000);
    if (c.ending == HANGUP_THEN_GROUP_TERM) {
      EXPECT_EQ(code, 1);
      EXPECT_LT(now_ms() - at, 5000) << "the door leaves at once";
      EXPECT_EQ(proof::exit_minutes_left(run.read_file("EXITINFO.BBS")),
                60 + s.profit);
    }
    EXPECT_FALSE(proof::file_exists(shared.file("HOLDDRAW.DAT")));

    node.let_go();
    GameData d;
    ASSERT_TRUE(record_reaches(shared, s.profit, 60000, &d))
        << "the session the caller saw closed was lost; log: "
        << run.read_file("HOLDDRAW.LOG")
        << " on disk: " << proof::slurp(shared.file("HOLDDRAW.DAT")).size()
        << " bytes, " << proof::num(d.month_profit) << " minutes against "
        << s.profit;
    EXPECT_EQ(proof::field(d.top_name[0], SCORE_NAME_SIZE), "Test Caller");
    EXPECT_EQ(proof::slurp(shared.file("HOLDDRAW.ASC")),
              proof::bulletins_for(d).first);
    EXPECT_FALSE(run.exists("HOLDDRAW.LOG")) << run.read_file("HOLDDRAW.LOG");
  }
}

// A caller hangs up with a hand on the table while another node holds the
// lock: the door leaves at once, the open session (its wager lost) is
// handed to a helper and saved once the lock is let go.
TEST(Saves, AHangUpMidHandWhileTheLockIsHeldKeepsTheOpenSession) {
  proof::adopt_orphans();  // the helper outlives the door
  proof::TempDir shared;
  ASSERT_FALSE(shared.path().empty());
  make_lock_file(shared);
  Holder node({shared.file("HOLDDRAW.LCK")}, false);
  ASSERT_TRUE(node.held());

  DoorRun run(BASE);
  ASSERT_TRUE(start_node(run, shared, 10));
  ASSERT_TRUE(run.send_wait("P", proof::SESSION_PROMPT, 15000));
  ASSERT_TRUE(run.send_wait("P", proof::HOLD_PROMPT, 15000));
  int64_t at = now_ms();
  run.hang_up();
  EXPECT_EQ(run.wait_exit(10000), 1);
  EXPECT_LT(now_ms() - at, 5000) << "the door leaves at once";
  EXPECT_EQ(proof::exit_minutes_left(run.read_file("EXITINFO.BBS")), 50);

  node.let_go();
  GameData d;
  ASSERT_TRUE(record_reaches(shared, -10, 60000, &d))
      << "the open session was dropped";
  EXPECT_EQ(proof::field(d.worst_name[0], SCORE_NAME_SIZE), "Test Caller");
  EXPECT_EQ(proof::num(d.worst_profit[0]), -10);
  EXPECT_EQ(proof::num(d.worst_ever_profit), -10);
  EXPECT_FALSE(run.exists("HOLDDRAW.LOG")) << run.read_file("HOLDDRAW.LOG");
}

}  // namespace
