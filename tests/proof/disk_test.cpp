// The door directory on a file system that refuses writes: full (a small
// tmpfs filled to the brim, mounted by the test when it runs as root), out
// of inodes, and read-only.  The session's end then fails with the door's
// message and exit code 5, the record and bulletins already stored stay
// whole and unchanged, nothing lands anywhere else, and the caller's
// minutes still reach the exit record.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>

#include "proof/proof.h"

namespace {

using e2e::DoorRun;

const int64_t BASE = e2e::utc_time(2026, 3, 10, 12, 0, 0);

// A small tmpfs at a fresh directory, unmounted at the end.
class SmallDisk {
 public:
  explicit SmallDisk(const char* options = "size=64k,mode=0777") {
    if (geteuid() != 0 || dir_.path().empty()) return;
    mounted_ = mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& path() const { return dir_.path(); }
  std::string file(const std::string& name) const { return dir_.file(name); }
  // Fills what is left with one file.
  void fill() {
    FILE* f = std::fopen(file("FILLER").c_str(), "wb");
    if (f == nullptr) return;
    char block[512] = {};
    while (std::fwrite(block, 1, sizeof block, f) == sizeof block) {
    }
    std::fclose(f);
  }
  // Uses up every inode left with empty files.
  void fill_inodes() {
    for (int i = 0;; i++) {
      FILE* f = std::fopen(file("I" + std::to_string(i)).c_str(), "wb");
      if (f == nullptr) return;
      std::fclose(f);
    }
  }
  bool make_read_only() {
    return mount(nullptr, dir_.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY,
                 nullptr) == 0;
  }

 private:
  proof::TempDir dir_;
  bool mounted_ = false;
};

// A node whose door directory is the disk, with a record and bulletins
// stored there by an earlier session of its own.
struct StoredNode {
  std::string record, asc, ans;
};

StoredNode store_a_session(const SmallDisk& disk) {
  DoorRun run(BASE);
  e2e::DoorFiles files;
  files.event_in = 1400;
  run.write_files(files);
  run.write_file("HOLDDRAW.CFG", proof::node_config(disk.path(), 1, 10));
  if (run.start({"HOLDDRAW.CFG"}) && run.wait_output(proof::MENU_PROMPT, 0) &&
      run.send_wait("P", proof::SESSION_PROMPT) &&
      run.send_wait("P", proof::HOLD_PROMPT) &&
      run.send_wait("D", proof::SESSION_PROMPT) &&
      run.send_wait("Q", "Press A") && run.send_wait("x", proof::MENU_PROMPT)) {
    run.send("QY");
    run.wait_exit();
  }
  return {proof::slurp(disk.file("HOLDDRAW.DAT")),
          proof::slurp(disk.file("HOLDDRAW.ASC")),
          proof::slurp(disk.file("HOLDDRAW.ANS"))};
}

// Plays a session and leaves (or, when the disk refuses it, waits for the
// door to end at the session's end); the door's exit code, -2 when it
// went wrong before.
int session_on(const SmallDisk& disk, DoorRun& run, int wait_ms, bool refused) {
  e2e::DoorFiles files;
  files.event_in = 1400;
  run.write_files(files);
  run.write_file("HOLDDRAW.CFG", proof::node_config(disk.path(), 1, 10));
  if (!run.start({"HOLDDRAW.CFG"}) || !run.wait_output(proof::MENU_PROMPT, 0) ||
      !run.send_wait("P", proof::SESSION_PROMPT) ||
      !run.send_wait("P", proof::HOLD_PROMPT) ||
      !run.send_wait("D", proof::SESSION_PROMPT) ||
      !run.send_wait("Q", "Press A"))
    return -2;
  // The save runs in a helper while the caller goes on; its failure ends
  // the door when the door ends (or at the next session's end).
  if (!run.send_wait("x", proof::MENU_PROMPT, wait_ms))
    return refused ? run.wait_exit(wait_ms) : -2;
  run.send("QY");
  return run.wait_exit(wait_ms);
}

void expect_unchanged(const SmallDisk& disk, const StoredNode& stored) {
  GameData d;
  EXPECT_TRUE(proof::read_record(disk.file("HOLDDRAW.DAT"), &d));
  EXPECT_EQ(proof::slurp(disk.file("HOLDDRAW.DAT")), stored.record);
  EXPECT_EQ(proof::slurp(disk.file("HOLDDRAW.ASC")), stored.asc);
  EXPECT_EQ(proof::slurp(disk.file("HOLDDRAW.ANS")), stored.ans);
  // No temporary file is left behind.
  EXPECT_EQ(proof::temporaries_in(disk.path()), std::vector<std::string>{});
}

// The fatal ending still handed the caller's minutes back: the exit
// record carries the door's stamp, and nothing was saved in the node's
// own directory instead.
void expect_minutes_handed_back(const DoorRun& run) {
  std::string rec = run.read_file("EXITINFO.BBS");
  ASSERT_EQ(rec.size(), static_cast<size_t>(e2e::EXIT_V1_SIZE));
  EXPECT_EQ(rec[e2e::EXIT_V1_STAMP], 5);
  EXPECT_EQ(rec.substr(e2e::EXIT_V1_STAMP + 1, 5), run.clock_text(0));
  EXPECT_FALSE(run.exists("HOLDDRAW.DAT"));
  EXPECT_FALSE(run.exists("HOLDDRAW.LCK"));
}

TEST(Disk, FullDiskEndsTheSessionWithItsMessageAndKeepsTheRecord) {
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  StoredNode stored = store_a_session(disk);
  ASSERT_EQ(stored.record.size(), sizeof(GameData));
  ASSERT_FALSE(stored.asc.empty());
  disk.fill();
  DoorRun run(BASE + 60);
  EXPECT_EQ(session_on(disk, run, 10000, true), 5) << run.screen().dump();
  std::string log = run.read_file("HOLDDRAW.LOG");
  size_t at = log.find("Can't Open HOLDDRAW.DAT file");
  EXPECT_NE(at, std::string::npos) << log;
  // Logged once, by the door: the helper that met the full disk reports
  // to the door and logs nothing itself.
  EXPECT_EQ(log.find("Can't Open HOLDDRAW.DAT file", at + 1), std::string::npos)
      << log;
  expect_unchanged(disk, stored);
  expect_minutes_handed_back(run);
  // Room again: the next session is stored on top of the kept record.
  std::remove(disk.file("FILLER").c_str());
  DoorRun next(BASE + 120);
  EXPECT_EQ(session_on(disk, next, 10000, false), 1);
  GameData before, after;
  std::memcpy(&before, stored.record.data(), sizeof before);
  ASSERT_TRUE(proof::read_record(disk.file("HOLDDRAW.DAT"), &after));
  EXPECT_NE(std::memcmp(&before, &after, sizeof before), 0);
  EXPECT_EQ(proof::field(after.top_name[0], SCORE_NAME_SIZE) +
                proof::field(after.top_name[1], SCORE_NAME_SIZE),
            "Test CallerTest Caller");
}

TEST(Disk, OutOfInodesEndsTheSessionWithItsMessageAndKeepsTheRecord) {
  SmallDisk disk("size=1m,nr_inodes=16,mode=0777");
  if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  StoredNode stored = store_a_session(disk);
  ASSERT_EQ(stored.record.size(), sizeof(GameData));
  disk.fill_inodes();
  DoorRun run(BASE + 60);
  EXPECT_EQ(session_on(disk, run, 10000, true), 5) << run.screen().dump();
  std::string log = run.read_file("HOLDDRAW.LOG");
  EXPECT_NE(log.find("Can't Open HOLDDRAW.DAT file (" + disk.path() +
                     "/HOLDDRAW.DAT: No space left on device)"),
            std::string::npos)
      << log;
  expect_unchanged(disk, stored);
  expect_minutes_handed_back(run);
}

// A read-only door directory refuses the update lock (HOLDDRAW.LCK cannot
// be made or opened for writing there) at the session's end.
TEST(Disk, LongReadOnlyDoorDirectoryEndsWithItsMessageAndKeepsTheRecord) {
  if (std::getenv("HOLDDRAW_PROOF_SCALE") == nullptr)
    GTEST_SKIP() << "a long run (set HOLDDRAW_PROOF_SCALE)";
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  StoredNode stored = store_a_session(disk);
  ASSERT_EQ(stored.record.size(), sizeof(GameData));
  ASSERT_TRUE(disk.make_read_only());
  DoorRun run(BASE + 60);
  EXPECT_EQ(session_on(disk, run, 40000, true), 5) << run.screen().dump();
  EXPECT_NE(run.read_file("HOLDDRAW.LOG")
                .find("Can't Open " + disk.path() +
                      "/HOLDDRAW.LCK: Read-only file system"),
            std::string::npos)
      << run.read_file("HOLDDRAW.LOG");
  expect_unchanged(disk, stored);
  expect_minutes_handed_back(run);
}

}  // namespace
