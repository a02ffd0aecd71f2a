// Putting finished files in place: each way leaves the new file whole
// under its name and nothing beside it, a failed rename leaves the old one,
// and what may wait for the disk is flushed once, by the process's end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "bbs/bbs_fixture.h"
#include "platform/platform.h"

using bbs_test::read_file;
using bbs_test::ScratchDir;
using bbs_test::write_file;

namespace {

using Commit = int (*)(FILE*, int, const char*, const char*);

struct CommitCase {
  const char* name;
  Commit commit;
  int files_left_to_flush;  // of one commit: the file itself, when waiting
};

const CommitCase commit_cases[] = {
    {"replacement", commit_replacement, 0},
    {"record", commit_record, 0},
    {"derived", commit_derived, 1},
};

TEST(Durable, EveryWayPutsTheWholeFileInPlace) {
  for (const CommitCase& c : commit_cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    durable_flush_pending();
    std::string path = dir.file("target"), temp = path + ".tmp";
    write_file(path, "old");
    FILE* f = std::fopen(temp.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("new contents", f);
    EXPECT_EQ(c.commit(f, 0, temp.c_str(), path.c_str()), 0);
    EXPECT_EQ(read_file(path), "new contents");
    EXPECT_NE(access(temp.c_str(), F_OK), 0);
    // Only the flushed replacement has its directory on disk already.
    int dirs = c.commit == commit_replacement ? 0 : 1;
    EXPECT_EQ(durable_pending_count(), c.files_left_to_flush + dirs);
    EXPECT_EQ(durable_flush_pending(), 0);
    EXPECT_EQ(durable_pending_count(), 0);

    // A write that already failed, or a rename that cannot be made, leaves
    // the old file and no temporary one.
    write_file(path, "old");
    f = std::fopen(temp.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(c.commit(f, 1, temp.c_str(), path.c_str()), 1);
    EXPECT_EQ(read_file(path), "old");
    EXPECT_NE(access(temp.c_str(), F_OK), 0);
    std::string in_dir = dir.file("a-directory");
    ASSERT_EQ(mkdir(in_dir.c_str(), 0755), 0);
    write_file(in_dir + "/keep", "x");
    f = std::fopen(temp.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(c.commit(f, 0, temp.c_str(), in_dir.c_str()), 1);
    EXPECT_EQ(read_file(in_dir + "/keep"), "x");
    EXPECT_NE(access(temp.c_str(), F_OK), 0);
    EXPECT_EQ(durable_pending_count(), 0);
  }
}

// Sessions rewrite the same files over and over: each is flushed once.
TEST(Durable, RepeatedCommitsOfTheSameFilesWaitOnce) {
  ScratchDir dir;
  durable_flush_pending();
  for (int round = 0; round < 20; round++) {
    for (const char* name : {"one", "two"}) {
      std::string path = dir.file(name), temp = path + ".tmp";
      FILE* f = std::fopen(temp.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fprintf(f, "round %d", round);
      ASSERT_EQ(commit_derived(f, 0, temp.c_str(), path.c_str()), 0);
    }
  }
  EXPECT_EQ(durable_pending_count(), 3);  // two files, one directory
  EXPECT_EQ(read_file(dir.file("two")), "round 19");
  EXPECT_EQ(durable_flush_pending(), 0);
}

void exit_with_pending(int) {
  std::_Exit(10 + durable_pending_count());
}

TEST(Durable, TheProcessEndsOnlyAfterWhatWaitsIsFlushed) {
  ScratchDir dir;
  std::string path = dir.file("derived"), temp = path + ".tmp";
  EXPECT_EXIT(
      {
        FILE* f = std::fopen(temp.c_str(), "wb");
        if (f == nullptr) std::_Exit(2);
        std::fputs("x", f);
        if (commit_derived(f, 0, temp.c_str(), path.c_str()) != 0 ||
            durable_pending_count() == 0)
          std::_Exit(3);
        platform_set_exit_hook(exit_with_pending);
        platform_exit(1);
      },
      testing::ExitedWithCode(10), "");
}

}  // namespace
