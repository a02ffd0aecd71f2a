// share_open: the sharing levels between two real processes, and DOS text
// mode's line ends on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "bbs/bbs_fixture.h"
#include "platform/platform.h"

using bbs_test::FileHolder;
using bbs_test::read_file;
using bbs_test::ScratchDir;
using bbs_test::write_file;

namespace {

struct ShareCase {
  const char* held_mode;
  ShareMode held_share;
  const char* mode;
  ShareMode share;
  bool opens;
};

const ShareCase share_cases[] = {
    // Readers never lock each other out, nor binary writers.
    {"rb", SHARE_DENY_NONE, "rb", SHARE_DENY_NONE, true},
    {"wb", SHARE_DENY_WRITE, "rb", SHARE_DENY_NONE, true},
    {"rb", SHARE_DENY_NONE, "wb", SHARE_DENY_WRITE, true},
    {"r+b", SHARE_DENY_WRITE, "rb", SHARE_DENY_NONE, true},
    // A binary writer keeps other writers out.
    {"wb", SHARE_DENY_WRITE, "wb", SHARE_DENY_WRITE, false},
    {"r+b", SHARE_DENY_WRITE, "r+b", SHARE_DENY_WRITE, false},
    {"wb", SHARE_DENY_WRITE, "at", SHARE_DENY_ALL, false},
    // A text writer keeps everyone out, and cannot open beside a reader.
    {"wt", SHARE_DENY_ALL, "rb", SHARE_DENY_NONE, false},
    {"at", SHARE_DENY_ALL, "wb", SHARE_DENY_WRITE, false},
    {"at", SHARE_DENY_ALL, "at", SHARE_DENY_ALL, false},
    {"rb", SHARE_DENY_NONE, "wt", SHARE_DENY_ALL, false},
};

TEST(ShareOpen, LevelsBetweenTwoProcesses) {
  ScratchDir dir;
  std::string path = dir.file("shared.dat");
  for (const ShareCase& c : share_cases) {
    SCOPED_TRACE(std::string(c.held_mode) + " held, then " + c.mode);
    write_file(path, "keep");
    FileHolder holder([&] {
      int held_denied = 0;
      return share_open(path.c_str(), c.held_mode, c.held_share, &held_denied);
    });
    ASSERT_TRUE(holder.held());
    int denied = -1;
    FILE* f = share_open(path.c_str(), c.mode, c.share, &denied);
    EXPECT_EQ(f != nullptr, c.opens);
    if (f != nullptr) {
      std::fclose(f);
    } else {
      EXPECT_EQ(denied, 1);
    }
    holder.release();
    // A refused writer never empties the holder's file.
    if (!c.opens && c.held_mode[0] == 'r') {
      EXPECT_EQ(read_file(path), "keep");
    }
  }
}

TEST(ShareOpen, FreeAgainOnceTheHolderCloses) {
  ScratchDir dir;
  std::string path = dir.file("shared.dat");
  write_file(path, "");
  FileHolder holder([&] {
    int held_denied = 0;
    return share_open(path.c_str(), "wt", SHARE_DENY_ALL, &held_denied);
  });
  ASSERT_TRUE(holder.held());
  int denied = 0;
  EXPECT_EQ(share_open(path.c_str(), "rb", SHARE_DENY_NONE, &denied), nullptr);
  holder.release();
  FILE* f = share_open(path.c_str(), "wb", SHARE_DENY_WRITE, &denied);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
}

// A process that holds a read lock over every byte of the file (its guard
// too) can refuse a writer, but only as a conflict it may retry, never by
// leaving it blocked: the writer gets its answer within the guard's bound.
TEST(ShareOpen, AGuardHeldByAnotherIsARefusalNotAHang) {
  ScratchDir dir;
  std::string path = dir.file("shared.dat");
  write_file(path, "keep");
  FileHolder holder([&]() -> FILE* {
    FILE* f = std::fopen(path.c_str(), "rb");
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    if (f != nullptr && fcntl(fileno(f), F_OFD_SETLK, &fl) != 0) {
      std::fclose(f);
      f = nullptr;
    }
    return f;
  });
  ASSERT_TRUE(holder.held());
  int denied = 0;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(share_open(path.c_str(), "wb", SHARE_DENY_WRITE, &denied), nullptr);
  EXPECT_EQ(denied, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
  EXPECT_EQ(read_file(path), "keep");
}

TEST(ShareOpen, FailuresThatAreNotSharingConflicts) {
  ScratchDir dir;
  int denied = -1;
  EXPECT_EQ(
      share_open(dir.file("missing").c_str(), "rb", SHARE_DENY_NONE, &denied),
      nullptr);
  EXPECT_EQ(denied, 0);

  denied = -1;
  EXPECT_EQ(share_open(dir.path().c_str(), "rb", SHARE_DENY_NONE, &denied),
            nullptr);
  EXPECT_EQ(denied, 0);

  // 'x' creates only a missing file.
  std::string path = dir.file("made");
  FILE* f = share_open(path.c_str(), "w+bx", SHARE_DENY_WRITE, &denied);
  ASSERT_NE(f, nullptr);
  std::fputs("first", f);
  std::fclose(f);
  errno = 0;
  EXPECT_EQ(share_open(path.c_str(), "w+bx", SHARE_DENY_WRITE, &denied),
            nullptr);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(denied, 0);
  EXPECT_EQ(read_file(path), "first");
}

// No write bit is the DOS read-only attribute: refused to every writer,
// root included (whom open() itself would let through).
TEST(ShareOpen, WriteProtectedFileIsDenied) {
  ScratchDir dir;
  std::string path = dir.file("ro");
  write_file(path, "x");
  chmod(path.c_str(), 0444);
  for (const char* mode : {"wb", "r+b", "at"}) {
    SCOPED_TRACE(mode);
    int denied = 0;
    EXPECT_EQ(share_open(path.c_str(), mode, SHARE_DENY_WRITE, &denied),
              nullptr);
    EXPECT_EQ(denied, 1);
  }
  EXPECT_EQ(read_file(path), "x");
  // Readers still read it.
  int denied = 0;
  FILE* f = share_open(path.c_str(), "rb", SHARE_DENY_NONE, &denied);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
}

TEST(ShareOpen, TextModeWritesCrLf) {
  ScratchDir dir;
  std::string path = dir.file("text");
  int denied = 0;
  FILE* f = share_open(path.c_str(), "wt", SHARE_DENY_ALL, &denied);
  ASSERT_NE(f, nullptr);
  std::fputs("one\ntwo\n\n", f);
  std::fclose(f);
  EXPECT_EQ(read_file(path), "one\r\ntwo\r\n\r\n");

  f = share_open(path.c_str(), "at", SHARE_DENY_ALL, &denied);
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "%s:%d\n", "three", 3);
  std::fclose(f);
  EXPECT_EQ(read_file(path), "one\r\ntwo\r\n\r\nthree:3\r\n");

  // "wt" empties the file; a long text crosses many write buffers.
  std::string big(10000, 'z');
  big += "\n";
  f = share_open(path.c_str(), "wt", SHARE_DENY_ALL, &denied);
  ASSERT_NE(f, nullptr);
  std::fputs(big.c_str(), f);
  std::fclose(f);
  EXPECT_EQ(read_file(path), std::string(10000, 'z') + "\r\n");
}

TEST(ShareOpen, TextModeReadsCrLfAsLf) {
  ScratchDir dir;
  std::string path = dir.file("text");
  struct Case {
    std::string on_disk;
    std::string read;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", "a\nb\n"},
      {"lf\nonly\n", "lf\nonly\n"},
      {"lone\rcr\r", "lone\rcr\r"},
      {"\r\r\n", "\r\n"},
      // CR LF split over the reader's 4096-byte buffer.
      {std::string(4095, 'q') + "\r\nend", std::string(4095, 'q') + "\nend"},
  };
  for (const Case& c : cases) {
    write_file(path, c.on_disk);
    int denied = 0;
    FILE* f = share_open(path.c_str(), "rt", SHARE_DENY_NONE, &denied);
    ASSERT_NE(f, nullptr);
    std::string got;
    int ch;
    while ((ch = std::fgetc(f)) != EOF) got.push_back(static_cast<char>(ch));
    std::fclose(f);
    EXPECT_EQ(got, c.read);
  }
}

}  // namespace

namespace {

// Only regular files open, and at once: open() must never wait on a FIFO
// without a writer, nor read a device forever.
TEST(ShareOpen, OnlyRegularFilesOpenAndNoneWaits) {
  ScratchDir dir;
  std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  mkdir(dir.file("sub").c_str(), 0777);
  struct Case {
    std::string path;
    const char* mode;
    ShareMode share;
    const char* reason;
  } cases[] = {
      {fifo, "rb", SHARE_DENY_NONE, "a FIFO, not a regular file"},
      {fifo, "rt", SHARE_DENY_NONE, "a FIFO, not a regular file"},
      {fifo, "r+b", SHARE_DENY_WRITE, "a FIFO, not a regular file"},
      {fifo, "at", SHARE_DENY_ALL, "a FIFO, not a regular file"},
      {"/dev/zero", "rb", SHARE_DENY_NONE,
       "a character device, not a regular file"},
      {"/dev/null", "wb", SHARE_DENY_WRITE,
       "a character device, not a regular file"},
      {dir.file("sub"), "rb", SHARE_DENY_NONE,
       "a directory, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.mode);
    int denied = -1;
    EXPECT_EQ(share_open(c.path.c_str(), c.mode, c.share, &denied), nullptr);
    EXPECT_EQ(denied, 0);
    EXPECT_STREQ(share_failure_reason(), c.reason);
  }
  struct stat st;
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
}

// A link is followed only when this user or root made it.  Changing a
// link's owner needs root; as anyone else, a link of our own is the only
// kind there is to test.
TEST(ShareOpen, LinksAreFollowedOnlyWhenTheSysopMadeThem) {
  ScratchDir dir;
  std::string target = dir.file("target");
  write_file(target, "the real file");
  std::string mine = dir.file("mine");
  ASSERT_EQ(symlink("target", mine.c_str()), 0);
  std::string chain = dir.file("chain");
  ASSERT_EQ(symlink(mine.c_str(), chain.c_str()), 0);
  for (const std::string& via : {mine, chain}) {
    int denied = 0;
    FILE* f = share_open(via.c_str(), "r+b", SHARE_DENY_WRITE, &denied);
    ASSERT_NE(f, nullptr) << via;
    std::fputs("THE", f);
    std::fclose(f);
  }
  EXPECT_EQ(read_file(target), "THE real file");
  char resolved[SHARE_PATH_MAX];
  ASSERT_EQ(resolve_trusted_path(chain.c_str(), resolved, sizeof resolved), 0);
  EXPECT_EQ(std::string(resolved), dir.path() + "/target");

  if (geteuid() != 0) GTEST_SKIP() << "giving a link away needs root";
  std::string theirs = dir.file("theirs");
  ASSERT_EQ(symlink("target", theirs.c_str()), 0);
  ASSERT_EQ(lchown(theirs.c_str(), 65534, 65534), 0);
  std::string via_theirs = dir.file("via-theirs");
  ASSERT_EQ(symlink(theirs.c_str(), via_theirs.c_str()), 0);
  for (const std::string& via : {theirs, via_theirs}) {
    SCOPED_TRACE(via);
    for (const char* mode : {"rb", "wb", "at"}) {
      int denied = -1;
      EXPECT_EQ(share_open(via.c_str(), mode, SHARE_DENY_WRITE, &denied),
                nullptr);
      EXPECT_EQ(denied, 0) << "a refused link is not waited for";
      EXPECT_STREQ(share_failure_reason(),
                   "a link owned by another user (uid 65534), not followed");
    }
    EXPECT_EQ(resolve_trusted_path(via.c_str(), resolved, sizeof resolved), 1);
  }
  EXPECT_EQ(read_file(target), "THE real file");
}

}  // namespace
