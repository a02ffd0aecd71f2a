// Files handed to and taken from the mailer: listing a spool directory,
// reading a file found there without following a link (nor, in a directory
// part, another user's link: share_open's walk decides), publishing a new
// file under its final name in one step (the mailer never sees it half
// written), moving a refused file aside, and the private files that hold
// secret keys.  What the files hold is the league's business.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace {

void say(char* reason, size_t len, const char* what) {
  std::snprintf(reason, len, "%s", what);
}

void say_errno(char* reason, size_t len) {
  std::snprintf(reason, len, "%s", std::strerror(errno));
}

// Reads at most cap bytes of an open regular file; 0, or 1 with the
// reason.
int read_open(int fd, uint8_t* out, size_t cap, size_t* got, char* reason,
              size_t len) {
  *got = 0;
  while (*got < cap) {
    ssize_t n = read(fd, out + *got, cap - *got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      say_errno(reason, len);
      return 1;
    }
    if (n == 0) break;
    *got += static_cast<size_t>(n);
  }
  return 0;
}

// 1 with the reason when the way to path's last part may not be taken: a
// link another user made in a directory part, or (writes) root's rule.
int way_refused(const char* path, int writes, char* reason, size_t len) {
  if (share_check_path(path, writes) == 0) return 0;
  say(reason, len, share_failure_reason());
  return 1;
}

// The same for a file name inside dir.
int way_into_refused(const char* dir, const char* name, char* reason,
                     size_t len) {
  char path[SHARE_PATH_MAX];
  int n = std::snprintf(path, sizeof path, "%s/%s", dir, name);
  if (n < 0 || static_cast<size_t>(n) >= sizeof path) return 0;
  return way_refused(path, 1, reason, len);
}

int open_regular(const char* path, struct stat* st, char* reason, size_t len) {
  if (way_refused(path, 0, reason, len)) return -1;
  int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP)
      say(reason, len, "a symbolic link");
    else
      say_errno(reason, len);
    return -1;
  }
  if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    say(reason, len, "not a regular file");
    close(fd);
    return -1;
  }
  return fd;
}

// Writes all n bytes to fd and flushes them to the disk.  0, or 1 (errno
// set).
int write_all(int fd, const void* bytes, size_t n) {
  const char* p = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < n) {
    ssize_t w = write(fd, p + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return 1;
    done += static_cast<size_t>(w);
  }
  return fsync(fd) != 0;
}

// A name for the file being made: hidden (the mailer sends no name that
// starts with a dot) and unique.
void hidden_name(const char* dir, const char* name, char* out, size_t len) {
  uint8_t r[6] = {};
  char why[64];
  secure_random_fill(r, sizeof r, why, sizeof why);
  std::snprintf(out, len, "%s/.%s.%02x%02x%02x%02x%02x%02x", dir, name, r[0],
                r[1], r[2], r[3], r[4], r[5]);
}

}  // namespace

int spool_list(const char* dir, int (*keep)(const char* name),
               char (*names)[SPOOL_NAME_SIZE], int max, int* count,
               char* reason, size_t len) {
  *count = 0;
  if (way_into_refused(dir, ".", reason, len)) return 1;
  DIR* d = opendir(dir);
  if (d == nullptr) {
    say_errno(reason, len);
    return 1;
  }
  while (struct dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    if (std::strlen(e->d_name) >= SPOOL_NAME_SIZE) continue;
    if (keep != nullptr && !keep(e->d_name)) continue;
    if (*count >= max) break;
    std::snprintf(names[(*count)++], SPOOL_NAME_SIZE, "%s", e->d_name);
  }
  closedir(d);
  // The same order on every run: by name.
  for (int i = 1; i < *count; i++)
    for (int j = i; j > 0 && std::strcmp(names[j - 1], names[j]) > 0; j--) {
      char t[SPOOL_NAME_SIZE];
      std::memcpy(t, names[j], SPOOL_NAME_SIZE);
      std::memcpy(names[j], names[j - 1], SPOOL_NAME_SIZE);
      std::memcpy(names[j - 1], t, SPOOL_NAME_SIZE);
    }
  return 0;
}

int spool_read(const char* path, uint8_t* out, size_t cap, size_t* got,
               char* reason, size_t len) {
  struct stat st;
  int fd = open_regular(path, &st, reason, len);
  if (fd < 0) return 1;
  int bad = read_open(fd, out, cap, got, reason, len);
  close(fd);
  return bad;
}

int spool_publish(const char* dir, const char* name, const void* bytes,
                  size_t n, char* reason, size_t len) {
  char temp[SHARE_PATH_MAX];
  char final_path[SHARE_PATH_MAX];
  int fits = std::snprintf(final_path, sizeof final_path, "%s/%s", dir, name);
  if (fits < 0 || static_cast<size_t>(fits) >= sizeof final_path) {
    say(reason, len, "path too long");
    return 1;
  }
  if (way_into_refused(dir, name, reason, len)) return 1;
  hidden_name(dir, name, temp, sizeof temp);
  int fd =
      open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0664);
  if (fd < 0) {
    say_errno(reason, len);
    return 1;
  }
  int bad = write_all(fd, bytes, n);
  if (bad) say_errno(reason, len);
  close(fd);
  // Never over a file of the same name: link fails when the name exists.
  if (!bad && link(temp, final_path) != 0) {
    bad = 1;
    if (errno == EEXIST)
      say(reason, len, "a file of that name is already there");
    else
      say_errno(reason, len);
  }
  unlink(temp);
  return bad;
}

int spool_move_aside(const char* path, const char* dir, const char* name,
                     char* moved_to, size_t moved_len, char* reason,
                     size_t len) {
  if (way_refused(path, 1, reason, len) ||
      spool_make_directory(dir, reason, len) != 0 ||
      way_into_refused(dir, name, reason, len))
    return 1;
  for (int n = 0; n < 1000; n++) {
    if (n == 0)
      std::snprintf(moved_to, moved_len, "%s/%s", dir, name);
    else
      std::snprintf(moved_to, moved_len, "%s/%s.%d", dir, name, n);
    // Renamed, never over a name that is there.  The mailer's user owns
    // what it received, so a hard link (which a system may forbid to
    // others' files) is only the way where the file system cannot rename
    // so; the inbound's name then goes once the file has its new one.
    if (renameat2(AT_FDCWD, path, AT_FDCWD, moved_to, RENAME_NOREPLACE) == 0)
      return 0;
    if (errno == EINVAL || errno == ENOSYS) {
      if (link(path, moved_to) == 0) {
        unlink(path);
        return 0;
      }
    }
    if (errno != EEXIST) {
      say_errno(reason, len);
      return 1;
    }
  }
  say(reason, len, "too many refused files of that name");
  return 1;
}

int spool_remove(const char* path, char* reason, size_t len) {
  if (way_refused(path, 1, reason, len)) return 1;
  if (unlink(path) == 0 || errno == ENOENT) return 0;
  say_errno(reason, len);
  return 1;
}

int spool_make_directory(const char* dir, char* reason, size_t len) {
  if (way_refused(dir, 1, reason, len)) return 1;
  if (mkdir(dir, 0775) != 0 && errno != EEXIST) {
    say_errno(reason, len);
    return 1;
  }
  if (!directory_exists(dir)) {
    say(reason, len, "not a directory");
    return 1;
  }
  return 0;
}

int private_file_read(const char* path, const char* owner_of, uint8_t* out,
                      size_t cap, size_t* got, char* reason, size_t len) {
  struct stat st;
  int fd = open_regular(path, &st, reason, len);
  if (fd < 0) return 1;
  struct stat other;
  int owner_ok = st.st_uid == geteuid() ||
                 (owner_of != nullptr && stat(owner_of, &other) == 0 &&
                  other.st_uid == st.st_uid);
  int bad = 0;
  if (!owner_ok) {
    say(reason, len, "owned by another user than the door's");
    bad = 1;
  } else if ((st.st_mode & 077) != 0) {
    std::snprintf(reason, len,
                  "readable by others (mode %03o; it must be 0600)",
                  static_cast<unsigned>(st.st_mode & 0777));
    bad = 1;
  } else {
    bad = read_open(fd, out, cap, got, reason, len);
  }
  close(fd);
  return bad;
}

int private_file_create(const char* path, const void* bytes, size_t n,
                        char* reason, size_t len) {
  if (way_refused(path, 1, reason, len)) return 1;
  int fd =
      open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST)
      say(reason, len, "already there (a key is never replaced)");
    else
      say_errno(reason, len);
    return 1;
  }
  int bad = fchmod(fd, 0600) != 0 || write_all(fd, bytes, n);
  if (bad) {
    say_errno(reason, len);
    unlink(path);
  }
  close(fd);
  return bad;
}
