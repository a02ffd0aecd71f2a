// share_open: the sharing levels between two real processes, and DOS text
// mode's line ends on disk.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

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
    // A reader of a file only ever replaced whole takes and tests no lock:
    // no holder keeps it out, and it keeps no one out.
    {"wt", SHARE_DENY_ALL, "rb", SHARE_UNLOCKED, true},
    {"wb", SHARE_DENY_WRITE, "rb", SHARE_UNLOCKED, true},
    {"rb", SHARE_UNLOCKED, "wt", SHARE_DENY_ALL, true},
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
  // Such a lock (any user who may read the file can take one) refuses a
  // sharing reader too; a reader of a file only ever replaced whole reads
  // on.
  EXPECT_EQ(share_open(path.c_str(), "rb", SHARE_DENY_NONE, &denied), nullptr);
  FILE* f = share_open(path.c_str(), "rb", SHARE_UNLOCKED, &denied);
  ASSERT_NE(f, nullptr);
  char got[8] = {};
  EXPECT_EQ(std::fread(got, 1, sizeof got, f), 4u);
  EXPECT_STREQ(got, "keep");
  std::fclose(f);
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

namespace {

std::vector<std::string> names_in_dir(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (struct dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

mode_t mode_of(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

gid_t group_of(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_gid : 0;
}

// A link in a directory part of the path is followed only when this user
// or root made it, by every way of opening: a stream, a lock file, a
// replacement.  The file behind another user's link stays as it was.
TEST(PathWalk, ALinkInADirectoryPartIsFollowedOnlyWhenTheSysopMadeIt) {
  ScratchDir dir;
  ASSERT_EQ(mkdir(dir.file("real").c_str(), 0755), 0);
  write_file(dir.file("real/HOLDDRAW.DAT"), "kept");
  ASSERT_EQ(symlink("real", dir.file("mine").c_str()), 0);
  struct Way {
    const char* what;
    int (*open)(const std::string& path);  // 0 when it opened (and wrote)
  } ways[] = {
      {"share_open",
       [](const std::string& path) {
         int denied = 0;
         FILE* f = share_open(path.c_str(), "r+b", SHARE_DENY_WRITE, &denied);
         if (f == nullptr) return 1;
         std::fputs("KEPT", f);
         std::fclose(f);
         return 0;
       }},
      {"lock_file_open",
       [](const std::string& path) {
         char reason[400];
         int fd = lock_file_open(path.c_str(), reason, sizeof reason);
         if (fd < 0) return 1;
         lock_file_close(fd);
         return 0;
       }},
      {"replacement_open",
       [](const std::string& path) {
         Replacement r;
         if (replacement_open(path.c_str(), "wb", &r) != 0) return 1;
         std::fputs("new!", r.stream);
         return replacement_commit(&r, 0, FLUSH_NOW);
       }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.what);
    EXPECT_EQ(w.open(dir.file("mine/HOLDDRAW.DAT")), 0)
        << share_failure_reason();
  }
  EXPECT_EQ(read_file(dir.file("real/HOLDDRAW.DAT")), "new!");

  if (geteuid() != 0) GTEST_SKIP() << "giving a link away needs root";
  ASSERT_EQ(symlink("real", dir.file("theirs").c_str()), 0);
  ASSERT_EQ(lchown(dir.file("theirs").c_str(), 65534, 65534), 0);
  // Also further down a path that starts with a trusted link.
  ASSERT_EQ(symlink(dir.path().c_str(), dir.file("top").c_str()), 0);
  for (const std::string& via :
       {dir.file("theirs/HOLDDRAW.DAT"), dir.file("top/theirs/HOLDDRAW.DAT")}) {
    for (const Way& w : ways) {
      SCOPED_TRACE(std::string(w.what) + " " + via);
      EXPECT_EQ(w.open(via), 1);
      // Named where the walk met it, after the trusted link.
      EXPECT_EQ(std::string(share_failure_reason()),
                "a link owned by another user (uid 65534) at " +
                    dir.file("theirs") + ", not followed");
    }
  }
  EXPECT_EQ(read_file(dir.file("real/HOLDDRAW.DAT")), "new!");
  EXPECT_EQ(names_in_dir(dir.file("real")),
            std::vector<std::string>{"HOLDDRAW.DAT"});
}

// The files made for the nodes get their class's mode and the directory's
// group whatever the umask; an existing one is mended when it is this
// user's, and refused (at once, naming what to change) when it is
// another's that keeps the group out.
TEST(NodeModes, MadeByClassNeverByTheUmask) {
  struct Case {
    const char* what;
    FileAudience audience;
    bool shared_dir;
    mode_t expect;
  } cases[] = {
      {"a log in a private directory", FILE_NODES, false, 0600},
      {"a log in a shared directory", FILE_NODES, true, 0660},
      {"the record in a shared directory", FILE_NODES_ONLY, true, 0660},
      {"another's file", FILE_AS_FOUND, false, 0644},
      {"a bulletin in a shared directory", FILE_READERS, true, 0664},
  };
  gid_t group = geteuid() == 0 ? 65534 : getegid();
  for (mode_t mask : {mode_t{077}, mode_t{022}, mode_t{0}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " under umask " +
                   std::to_string(mask));
      ScratchDir dir;
      ASSERT_EQ(chown(dir.path().c_str(), static_cast<uid_t>(-1), group), 0);
      ASSERT_EQ(chmod(dir.path().c_str(), c.shared_dir ? 0770 : 0700), 0);
      mode_t old = umask(mask);
      int denied = 0;
      FILE* f = share_open(dir.file("made").c_str(), "at", SHARE_DENY_ALL,
                           &denied, c.audience);
      umask(old);
      ASSERT_NE(f, nullptr) << share_failure_reason();
      std::fclose(f);
      EXPECT_EQ(mode_of(dir.file("made")), c.expect);
      EXPECT_EQ(group_of(dir.file("made")), group);
    }
  }
  // The lock file is one of the record's kind.
  ScratchDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0770), 0);
  mode_t old = umask(077);
  char reason[400];
  int fd =
      lock_file_open(dir.file("HOLDDRAW.LCK").c_str(), reason, sizeof reason);
  umask(old);
  ASSERT_GE(fd, 0) << reason;
  lock_file_close(fd);
  EXPECT_EQ(mode_of(dir.file("HOLDDRAW.LCK")), 0660u);
}

TEST(NodeModes,
     AnExistingFileIsMendedWhenOursAndRefusedWhenItShutsOutTheGroup) {
  struct Case {
    const char* what;
    FileAudience audience;
    bool shared_dir;
    mode_t before;
    bool ours;
    mode_t after;  // 0: refused
  } cases[] = {
      {"our record others may read", FILE_NODES_ONLY, true, 0644, true, 0660},
      {"our set-id record", FILE_NODES_ONLY, false, 06666, true, 0600},
      {"our log the group may not write", FILE_NODES, true, 0644, true, 0664},
      {"our log others may read, private directory", FILE_NODES, false, 0644,
       true, 0644},
      {"another's log the group may not write", FILE_NODES, true, 0644, false,
       0},
      {"another's record open to every user", FILE_NODES_ONLY, true, 0666,
       false, 0666},
      {"another's record shut to the group, private directory", FILE_NODES_ONLY,
       false, 0600, false, 0600},
      {"the BBS's own file", FILE_AS_FOUND, true, 0600, false, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.ours && geteuid() != 0) continue;  // giving a file away needs root
    ScratchDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), c.shared_dir ? 0770 : 0700), 0);
    std::string path = dir.file("file");
    write_file(path, "data");
    if (!c.ours) {
      ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(chmod(path.c_str(), c.before), 0);
    int denied = -1;
    FILE* f =
        share_open(path.c_str(), "rb", SHARE_DENY_NONE, &denied, c.audience);
    if (c.after == 0) {
      EXPECT_EQ(f, nullptr);
      EXPECT_EQ(denied, 0) << "a mode is not waited out";
      EXPECT_NE(std::string(share_failure_reason())
                    .find("cannot use it (mode 0644, owner "),
                std::string::npos)
          << share_failure_reason();
      EXPECT_NE(std::string(share_failure_reason()).find("and chmod 660 on it"),
                std::string::npos);
    } else {
      ASSERT_NE(f, nullptr) << share_failure_reason();
      std::fclose(f);
    }
    EXPECT_EQ(mode_of(path), c.after == 0 ? c.before : c.after);
    EXPECT_EQ(read_file(path), "data");
  }
}

// Root's rule for the records tool: writes only below directories that
// root owns and no one else may write in (a sticky one on the way, as
// /tmp, is enough); reads anywhere.
TEST(RootOnly, WritesOnlyWhereRootAloneMayChangeTheDirectory) {
  if (geteuid() != 0) GTEST_SKIP() << "the rule is root's";
  ScratchDir dir;  // root's, below the sticky /tmp
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.file("group").c_str(), 0770), 0);
  ASSERT_EQ(chown(dir.file("group").c_str(), 0, 65534), 0);
  ASSERT_EQ(chmod(dir.file("group").c_str(), 0770), 0);
  ASSERT_EQ(mkdir(dir.file("theirs").c_str(), 0755), 0);
  ASSERT_EQ(chown(dir.file("theirs").c_str(), 65534, 65534), 0);
  ASSERT_EQ(mkdir(dir.file("group/sub").c_str(), 0755), 0);
  write_file(dir.file("group/HOLDDRAW.DAT"), "theirs to change");
  share_trust_root_only(1);
  struct Case {
    std::string path;
    const char* reason;  // null: allowed
  } cases[] = {
      {dir.file("HOLDDRAW.DAT"), nullptr},
      {dir.file("group/HOLDDRAW.DAT"), "can be written by the group"},
      {dir.file("group/sub/HOLDDRAW.DAT"), "can be written by the group"},
      {dir.file("theirs/HOLDDRAW.DAT"), "belongs to "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    int denied = 0;
    FILE* f = share_open(c.path.c_str(), "wb", SHARE_DENY_WRITE, &denied);
    EXPECT_EQ(f != nullptr, c.reason == nullptr) << share_failure_reason();
    if (f != nullptr) std::fclose(f);
    EXPECT_EQ(share_root_may_use(c.path.c_str(), 0),
              c.reason == nullptr ? 0 : 1);
    if (c.reason != nullptr) {
      EXPECT_NE(std::string(share_failure_reason()).find(c.reason),
                std::string::npos)
          << share_failure_reason();
    }
  }
  // Reading is not writing.
  int denied = 0;
  FILE* f = share_open(dir.file("group/HOLDDRAW.DAT").c_str(), "rb",
                       SHARE_DENY_NONE, &denied);
  EXPECT_NE(f, nullptr);
  if (f != nullptr) std::fclose(f);
  EXPECT_EQ(read_file(dir.file("group/HOLDDRAW.DAT")), "theirs to change");
  // The file itself: root's and only root's to write.
  write_file(dir.file("root.cfg"), "x");
  ASSERT_EQ(chmod(dir.file("root.cfg").c_str(), 0644), 0);
  EXPECT_EQ(share_root_may_use(dir.file("root.cfg").c_str(), 1), 0);
  ASSERT_EQ(chmod(dir.file("root.cfg").c_str(), 0664), 0);
  EXPECT_EQ(share_root_may_use(dir.file("root.cfg").c_str(), 1), 1);
  ASSERT_EQ(chmod(dir.file("root.cfg").c_str(), 0644), 0);
  ASSERT_EQ(chown(dir.file("root.cfg").c_str(), 65534, 0), 0);
  EXPECT_EQ(share_root_may_use(dir.file("root.cfg").c_str(), 1), 1);
  share_trust_root_only(0);
}

}  // namespace

namespace {

// The mailer's files take the same way: another user's link in a directory
// part of the path is not followed, by any spool operation.
TEST(PathWalk, SpoolFilesNeverGoThroughAnotherUsersDirectoryLink) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a link away needs root";
  ScratchDir dir;
  ASSERT_EQ(mkdir(dir.file("real").c_str(), 0755), 0);
  write_file(dir.file("real/packet"), "kept");
  ASSERT_EQ(symlink("real", dir.file("theirs").c_str()), 0);
  ASSERT_EQ(lchown(dir.file("theirs").c_str(), 65534, 65534), 0);
  const std::string via = dir.file("theirs");
  char reason[400];
  char names[4][SPOOL_NAME_SIZE];
  int count = 0;
  uint8_t bytes[16];
  size_t got = 0;
  char moved[SHARE_PATH_MAX];
  EXPECT_EQ(
      spool_list(via.c_str(), nullptr, names, 4, &count, reason, sizeof reason),
      1);
  EXPECT_EQ(spool_read((via + "/packet").c_str(), bytes, sizeof bytes, &got,
                       reason, sizeof reason),
            1);
  EXPECT_EQ(spool_publish(via.c_str(), "new", "x", 1, reason, sizeof reason),
            1);
  EXPECT_EQ(spool_remove((via + "/packet").c_str(), reason, sizeof reason), 1);
  EXPECT_EQ(spool_make_directory((via + "/bad").c_str(), reason, sizeof reason),
            1);
  EXPECT_EQ(private_file_create((via + "/key").c_str(), "k", 1, reason,
                                sizeof reason),
            1);
  write_file(dir.file("loose"), "refused");
  EXPECT_EQ(
      spool_move_aside(dir.file("loose").c_str(), (via + "/bad").c_str(),
                       "loose", moved, sizeof moved, reason, sizeof reason),
      1);
  EXPECT_EQ(
      std::string(reason),
      "a link owned by another user (uid 65534) at " + via + ", not followed");
  EXPECT_EQ(names_in_dir(dir.file("real")), std::vector<std::string>{"packet"});
  EXPECT_EQ(read_file(dir.file("real/packet")), "kept");
  // The same directory by its own name works.
  EXPECT_EQ(spool_publish(dir.file("real").c_str(), "new", "x", 1, reason,
                          sizeof reason),
            0)
      << reason;
}

}  // namespace
