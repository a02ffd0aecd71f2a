// Putting finished files in place: each way leaves the new file whole
// under its name and nothing beside it, a failed rename leaves the old one,
// and what may wait for the disk is flushed once, by the process's end.  A
// replacement is made under a fresh name of its own and keeps what it
// replaces; a file rewritten in place stays the same file; neither writes
// through a link planted in the directory.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "bbs/bbs_fixture.h"
#include "platform/platform.h"

using bbs_test::read_file;
using bbs_test::ScratchDir;
using bbs_test::write_file;

namespace {

struct CommitCase {
  const char* name;
  FlushWhen when;
  int files_left_to_flush;  // of one commit: the file itself, when waiting
  int dirs_left_to_flush;   // its directory, when waiting
};

const CommitCase commit_cases[] = {
    {"flushed now", FLUSH_NOW, 0, 0},
    {"record", FLUSH_RECORD, 0, 1},
    {"derived", FLUSH_DERIVED, 1, 1},
};

// A replacement of path holding text, committed as when says (bad: the
// write already failed).
int commit_text(const std::string& path, const char* text, FlushWhen when,
                int bad = 0) {
  Replacement r;
  if (replacement_open(path.c_str(), "wb", &r) != 0) return -1;
  std::fputs(text, r.stream);
  return replacement_commit(&r, bad, when);
}

std::vector<std::string> names_in(const std::string& dir);

TEST(Durable, EveryWayPutsTheWholeFileInPlace) {
  for (const CommitCase& c : commit_cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    durable_flush_pending();
    std::string path = dir.file("target");
    write_file(path, "old");
    EXPECT_EQ(commit_text(path, "new contents", c.when), 0);
    EXPECT_EQ(read_file(path), "new contents");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"target"});
    EXPECT_EQ(durable_pending_count(),
              c.files_left_to_flush + c.dirs_left_to_flush);
    EXPECT_EQ(durable_flush_pending(), 0);
    EXPECT_EQ(durable_pending_count(), 0);

    // A write that already failed, or a rename that cannot be made (its
    // new file gone), leaves the old file and no temporary one.
    write_file(path, "old");
    EXPECT_EQ(commit_text(path, "half", c.when, 1), 1);
    EXPECT_EQ(read_file(path), "old");
    Replacement r;
    ASSERT_EQ(replacement_open(path.c_str(), "wb", &r), 0);
    std::fputs("lost", r.stream);
    ASSERT_EQ(unlink(r.temp), 0);
    EXPECT_EQ(replacement_commit(&r, 0, c.when), 1);
    EXPECT_EQ(read_file(path), "old");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"target"});
    EXPECT_EQ(durable_pending_count(), 0);
  }
}

// Sessions rewrite the same files over and over: each is flushed once.
TEST(Durable, RepeatedCommitsOfTheSameFilesWaitOnce) {
  ScratchDir dir;
  durable_flush_pending();
  for (int round = 0; round < 20; round++) {
    for (const char* name : {"one", "two"}) {
      std::string text = "round " + std::to_string(round);
      ASSERT_EQ(commit_text(dir.file(name), text.c_str(), FLUSH_DERIVED), 0);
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
  std::string path = dir.file("derived");
  EXPECT_EXIT(
      {
        if (commit_text(path, "x", FLUSH_DERIVED) != 0 ||
            durable_pending_count() == 0)
          std::_Exit(3);
        platform_set_exit_hook(exit_with_pending);
        platform_exit(1);
      },
      testing::ExitedWithCode(10), "");
}

}  // namespace

namespace {

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (struct dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  return names;
}

int replace_with(const std::string& target, const char* mode,
                 const std::string& text) {
  Replacement r;
  if (replacement_open(target.c_str(), mode, &r) != 0) return 1;
  std::fputs(text.c_str(), r.stream);
  return replacement_commit(&r, 0, FLUSH_NOW);
}

TEST(Replacement, NewContentsUnderAFreshNameThenRenamed) {
  ScratchDir dir;
  std::string target = dir.file("HOLDDRAW.ASC");
  write_file(target, "old");
  Replacement a, b;
  ASSERT_EQ(replacement_open(target.c_str(), "wt", &a), 0);
  ASSERT_EQ(replacement_open(target.c_str(), "wb", &b), 0);
  // Two nodes at once never share a name.
  EXPECT_STRNE(a.temp, b.temp);
  EXPECT_EQ(std::string(a.temp).rfind(target + ".", 0), 0u) << a.temp;
  std::fputs("one\n", a.stream);
  EXPECT_EQ(read_file(target), "old");
  EXPECT_EQ(replacement_commit(&a, 0, FLUSH_NOW), 0);
  EXPECT_EQ(read_file(target), "one\r\n");
  EXPECT_EQ(replacement_commit(&b, 1, FLUSH_NOW), 1);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"HOLDDRAW.ASC"});
  // A failed write leaves the old file and no new one.
  ASSERT_EQ(replacement_open(target.c_str(), "wb", &a), 0);
  std::fputs("half", a.stream);
  EXPECT_EQ(replacement_commit(&a, 1, FLUSH_RECORD), 1);
  EXPECT_EQ(read_file(target), "one\r\n");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"HOLDDRAW.ASC"});
}

// Another's file replaced keeps its permission bits and group, never a
// set-id or sticky bit; the door's own files get their class's mode and
// the directory's group, and a new file never takes the umask.
TEST(Replacement, ModesComeFromTheFileOrItsClassNeverFromTheUmask) {
  struct Case {
    const char* what;
    FileAudience audience;
    bool shared_dir;  // the directory is group-writable
    mode_t old_mode;  // 0: no file yet
    mode_t expect;
  } cases[] = {
      {"another's file", FILE_AS_FOUND, false, 0640, 0640},
      {"another's set-id file", FILE_AS_FOUND, false, 06755, 0755},
      {"another's sticky world-writable file", FILE_AS_FOUND, true, 07777,
       0777},
      {"another's new file", FILE_AS_FOUND, false, 0, 0644},
      {"a bulletin, new", FILE_READERS, false, 0, 0644},
      {"a bulletin, new, shared directory", FILE_READERS, true, 0, 0664},
      {"a set-id bulletin", FILE_READERS, true, 06777, 0664},
      {"the record, new", FILE_NODES_ONLY, false, 0, 0600},
      {"the record, shared directory", FILE_NODES_ONLY, true, 0644, 0660},
      {"a closed record, shared directory", FILE_NODES_ONLY, true, 0600, 0660},
  };
  gid_t other_group = geteuid() == 0 ? 65534 : getegid();
  for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", umask 0" + std::to_string(mask));
      ScratchDir dir;
      ASSERT_EQ(chmod(dir.path().c_str(), c.shared_dir ? 02770 : 0755), 0);
      std::string path = dir.file("file");
      if (c.old_mode != 0) {
        write_file(path, "old");
        ASSERT_EQ(chown(path.c_str(), static_cast<uid_t>(-1), other_group), 0);
        ASSERT_EQ(chmod(path.c_str(), c.old_mode), 0);
      }
      struct stat dst;
      ASSERT_EQ(stat(dir.path().c_str(), &dst), 0);
      mode_t old_mask = umask(mask);
      Replacement r;
      int opened = replacement_open(path.c_str(), "wb", &r, c.audience);
      umask(old_mask);
      ASSERT_EQ(opened, 0) << share_failure_reason();
      std::fputs("new", r.stream);
      ASSERT_EQ(replacement_commit(&r, 0, FLUSH_NOW), 0);
      struct stat st;
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.expect);
      bool lends = c.audience == FILE_AS_FOUND && c.old_mode != 0;
      EXPECT_EQ(st.st_gid, lends ? other_group : dst.st_gid);
      EXPECT_EQ(read_file(path), "new");
    }
  }
}

// Links planted at the old fixed temporary name, and at a guessed one,
// are never written through; a link the sysop made at the target itself
// is followed and stays a link.
TEST(Replacement, NeverWritesThroughAPlantedLink) {
  ScratchDir dir;
  std::string victim = dir.file("victim");
  write_file(victim, "secret");
  ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
  std::string target = dir.file("HOLDDRAW.DAT");
  write_file(target, "old");
  ASSERT_EQ(symlink(victim.c_str(), (target + ".tmp").c_str()), 0);
  ASSERT_EQ(replace_with(target, "wb", "record"), 0);
  EXPECT_EQ(read_file(victim), "secret");
  EXPECT_EQ(read_file(target), "record");

  std::string real = dir.file("real.ANS");
  write_file(real, "old bulletin");
  std::string link = dir.file("HOLDDRAW.ANS");
  ASSERT_EQ(symlink("real.ANS", link.c_str()), 0);
  ASSERT_EQ(replace_with(link, "wt", "new\n"), 0);
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read_file(real), "new\r\n");
}

// A new file that must replace nothing: a file or a link (even one that
// points nowhere) that takes its name after replacement_open is left as
// it is, the commit fails with EEXIST and leaves nothing beside it; with
// the name still free it is put in place.
TEST(ReplacementNew, NeverOverANameTakenMeanwhile) {
  ScratchDir dir;
  std::string victim = dir.file("victim");
  write_file(victim, "secret");
  const struct {
    const char* what;
    int kind;  // 0 a file, 1 a link to victim, 2 a link to nowhere
  } cases[] = {{"a file", 0}, {"a link", 1}, {"a dangling link", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string target = dir.file(std::string("copy-") + c.what);
    Replacement r;
    ASSERT_EQ(replacement_open(target.c_str(), "wb", &r, FILE_NODES_ONLY), 0);
    std::fputs("new", r.stream);
    std::string points_to = c.kind == 1 ? victim : dir.file("nowhere");
    if (c.kind == 0) {
      write_file(target, "taken");
    } else {
      ASSERT_EQ(symlink(points_to.c_str(), target.c_str()), 0);
    }
    errno = 0;
    EXPECT_EQ(replacement_commit_new(&r, 0), 1);
    EXPECT_EQ(errno, EEXIST);
  }
  EXPECT_EQ(read_file(dir.file("copy-a file")), "taken");
  EXPECT_EQ(read_file(victim), "secret");
  EXPECT_FALSE(bbs_test::file_exists(dir.file("nowhere")));
  std::string fresh = dir.file("fresh");
  Replacement r;
  ASSERT_EQ(replacement_open(fresh.c_str(), "wb", &r, FILE_NODES_ONLY), 0);
  std::fputs("kept", r.stream);
  EXPECT_EQ(replacement_commit_new(&r, 0), 0);
  EXPECT_EQ(read_file(fresh), "kept");
  for (const std::string& name : names_in(dir.path()))
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST(WriteInPlace, SameFileNeverShortened) {
  ScratchDir dir;
  std::string path = dir.file("EXITINFO.BBS");
  write_file(path, "0123456789");
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  std::string other = dir.file("second-name");
  ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
  struct stat before, after;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  int denied = 0;
  FILE* f = share_open(path.c_str(), "r+b", SHARE_DENY_WRITE, &denied);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(write_in_place(f, "abcd", 4), 0);
  std::fclose(f);
  EXPECT_EQ(read_file(path), "abcd456789");
  EXPECT_EQ(read_file(other), "abcd456789");
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_nlink, 2u);
}

}  // namespace
