// shared_fopen against a second real process holding the file: who gets
// in at once, who waits, the bare-name fallback and the give-up after the
// retry window on the fake clock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "bbs/bbs.h"
#include "bbs/bbs_fixture.h"
#include "platform/platform.h"

using bbs_test::DOCUMENTED_RETRY_WINDOW_MS;
using bbs_test::file_exists;
using bbs_test::FileHolder;
using bbs_test::read_file;
using bbs_test::readable_now;
using bbs_test::RETRY_WINDOW_TOLERANCE_MS;
using bbs_test::ScratchDir;
using bbs_test::write_file;

namespace {

class SharedFopen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    mkdir("nodes", 0777);
    path_ = "nodes/HOLDDRAW.DAT";
    write_file(path_, "data");
  }
  void TearDown() override { clock_use_real(); }
  FILE* open_held(OpenKind kind) {
    return shared_fopen(kind, "HOLDDRAW.DAT", "nodes/", 1);
  }
  ScratchDir dir_;
  std::string path_;
};

TEST_F(SharedFopen, ReaderBesideBinaryWriterAtOnce) {
  FileHolder writer([this] { return open_held(OPEN_WRITE); });
  ASSERT_TRUE(writer.held());
  clock_use_fake(1000000);
  FILE* f = open_held(OPEN_READ);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(clock_monotonic_ms(), 1000000 * 1000LL);
}

TEST_F(SharedFopen, SecondWriterWaitsForTheFirst) {
  // Name and path are the same file, as for the exit record.
  FileHolder writer(
      [] { return shared_fopen(OPEN_WRITE, "nodes/HOLDDRAW.DAT", "", 1); },
      300);
  ASSERT_TRUE(writer.held());
  FILE* f = shared_fopen(OPEN_WRITE, "nodes/HOLDDRAW.DAT", "", 1);
  ASSERT_NE(f, nullptr);
  // The first writer had let go before the second got its stream.
  EXPECT_TRUE(readable_now(writer.released_fd()));
  std::fputs("second", f);
  std::fclose(f);
  EXPECT_EQ(read_file(path_), "second");
  EXPECT_FALSE(file_exists("HOLDDRAW.DAT"));
}

TEST_F(SharedFopen, TextWriterShutsReadersOutForTheWindow) {
  FileHolder writer([] {
    return shared_fopen(OPEN_TEXT_WRITE, "nodes/HOLDDRAW.ANS",
                        "nodes/HOLDDRAW.ANS", 0);
  });
  ASSERT_TRUE(writer.held());
  clock_use_fake(5000);
  errno = 0;
  EXPECT_EQ(
      shared_fopen(OPEN_READ, "nodes/HOLDDRAW.ANS", "nodes/HOLDDRAW.ANS", 0),
      nullptr);
  // A reader waits for the holder as long as a writer would, then gives
  // up saying why: not "no such file".
  int64_t waited = clock_monotonic_ms() - 5000 * 1000LL;
  EXPECT_NEAR(waited, DOCUMENTED_RETRY_WINDOW_MS, RETRY_WINDOW_TOLERANCE_MS);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_STREQ(share_failure_reason(), "in use by another program");
}

TEST_F(SharedFopen, GivesUpAfterTheRetryWindow) {
  FileHolder writer([] {
    return shared_fopen(OPEN_TEXT_APPEND, "nodes/THEBANK.EXT",
                        "nodes/THEBANK.EXT", 0);
  });
  ASSERT_TRUE(writer.held());
  clock_use_fake(5000);
  int64_t start = clock_monotonic_ms();
  EXPECT_EQ(shared_fopen(OPEN_TEXT_WRITE, "nodes/THEBANK.EXT",
                         "nodes/THEBANK.EXT", 0),
            nullptr);
  int64_t waited = clock_monotonic_ms() - start;
  EXPECT_NEAR(waited, DOCUMENTED_RETRY_WINDOW_MS, RETRY_WINDOW_TOLERANCE_MS);
  // Once free, the same open succeeds.
  writer.release();
  FILE* f = shared_fopen(OPEN_TEXT_WRITE, "nodes/THEBANK.EXT",
                         "nodes/THEBANK.EXT", 0);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
}

TEST_F(SharedFopen, HeldFileFallsBackToTheBareName) {
  FileHolder writer([this] { return open_held(OPEN_WRITE); });
  ASSERT_TRUE(writer.held());
  clock_use_fake(5000);
  FILE* f = open_held(OPEN_WRITE);
  ASSERT_NE(f, nullptr);
  std::fputs("here", f);
  std::fclose(f);
  EXPECT_EQ(read_file("HOLDDRAW.DAT"), "here");
  EXPECT_EQ(read_file(path_), "");  // as the holder left it
  EXPECT_EQ(clock_monotonic_ms(), 5000 * 1000LL);
}

TEST_F(SharedFopen, MissingDirectoryUsesTheCurrentOne) {
  write_file("HOLDDRAW.DAT", "current");
  FILE* f = shared_fopen(OPEN_READ, "HOLDDRAW.DAT", "no-such-dir/", 1);
  ASSERT_NE(f, nullptr);
  char buf[16] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof buf - 1, f), 7u);
  std::fclose(f);
  EXPECT_STREQ(buf, "current");
}

TEST_F(SharedFopen, NothingToReadGivesNoStreamAtOnce) {
  clock_use_fake(5000);
  EXPECT_EQ(shared_fopen(OPEN_READ, "absent", "nodes/", 1), nullptr);
  EXPECT_EQ(shared_fopen(OPEN_READ, "", "", 1), nullptr);
  EXPECT_EQ(clock_monotonic_ms(), 5000 * 1000LL);
  // A writer that cannot create its file does not wait either.
  EXPECT_EQ(shared_fopen(OPEN_WRITE, "no-dir/x", "no-dir/x", 0), nullptr);
  EXPECT_EQ(clock_monotonic_ms(), 5000 * 1000LL);
}

TEST_F(SharedFopen, PathThatDoesNotFitIsRefused) {
  std::string dir(SHARED_PATH_MAX, 'd');
  EXPECT_EQ(shared_fopen(OPEN_WRITE, "x", dir.c_str(), 1), nullptr);
  EXPECT_FALSE(file_exists("x"));
}

}  // namespace
