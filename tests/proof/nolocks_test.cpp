// A door directory where record locks cannot be had (a network file
// system whose lock manager is down): the door must not go on without
// mutual exclusion.  When a session is to be entered it ends with its
// fatal message naming the lock file and the reason, the caller's minutes
// still reach the exit record, no record is written unlocked and nothing
// is made outside the door directory.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "proof/proof.h"

namespace {

using e2e::DoorRun;

const int64_t BASE = e2e::utc_time(2026, 3, 10, 12, 0, 0);

TEST(NoLocks, EveryRefusalOfTheLockManagerEndsTheDoorWithItsReason) {
  const int refusals[] = {ENOLCK, EOPNOTSUPP, EINVAL};
  for (int refusal : refusals) {
    SCOPED_TRACE(refusal);
    setenv("HOLDDRAW_LOCK_ERRNO", std::to_string(refusal).c_str(), 1);
    proof::TempDir shared;
    DoorRun run(BASE);
    run.preload(HOLDDRAW_LOCKS_UNAVAILABLE);
    e2e::DoorFiles files;
    files.event_in = 1400;
    run.write_files(files);
    run.write_file("HOLDDRAW.CFG", proof::node_config(shared.path(), 1, 10));
    ASSERT_TRUE(run.start({"HOLDDRAW.CFG"}));
    // A hand played and the session left: its entry needs the lock.
    ASSERT_TRUE(proof::play_one_hand_and_quit(run)) << run.stderr_text();
    EXPECT_EQ(run.wait_exit(), 5) << run.screen().dump();
    std::string log = run.read_file("HOLDDRAW.LOG");
    EXPECT_NE(log.find("Can't Lock " + shared.path() +
                       "/HOLDDRAW.LCK: locking is not available on this "
                       "file system"),
              std::string::npos)
        << log;
    // The caller's minutes are written back before the fatal ending.
    std::string rec = run.read_file("EXITINFO.BBS");
    ASSERT_GT(rec.size(), static_cast<size_t>(e2e::EXIT_V1_STAMP) + 5);
    EXPECT_EQ(rec[e2e::EXIT_V1_STAMP + 3], ':');
    // No unlocked record, and no lock or record of its own elsewhere.
    EXPECT_FALSE(proof::file_exists(shared.path() + "/HOLDDRAW.DAT"));
    EXPECT_FALSE(run.exists("HOLDDRAW.LCK"));
    EXPECT_FALSE(run.exists("HOLDDRAW.DAT"));
  }
  unsetenv("HOLDDRAW_LOCK_ERRNO");
}

}  // namespace
