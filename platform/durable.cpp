// Making finished files durable: a file replaced whole is written under a
// fresh name of its own beside it and renamed over it, its data and its
// directory's entry flushed to the disk now or (for what may wait) once
// before the process ends; a file another program owns is rewritten in
// place and flushed.  What is written is the callers' business; putting it
// in place safely is here.
#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace {

// Files and directories whose flush waits for durable_flush_pending.
enum { PENDING_MAX = 8, PENDING_PATH = 600 };
struct Pending {
  char path[PENDING_PATH];
  int directory;
};
Pending pending[PENDING_MAX];
int pending_count = 0;

int sync_path(const char* path, int directory) {
  int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  if (directory) flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  int fd;
  do fd = open(path, flags);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return 1;
  int bad = fsync(fd) != 0;
  close(fd);
  return bad ? 1 : 0;
}

}  // namespace

int parent_of(const char* path, char* dir, size_t len) {
  const char* slash = std::strrchr(path, '/');
  if (!slash) {
    std::snprintf(dir, len, ".");
    return 0;
  }
  size_t n = static_cast<size_t>(slash - path);
  if (n == 0) n = 1;  // the root directory
  if (n >= len) return 1;
  std::memcpy(dir, path, n);
  dir[n] = 0;
  return 0;
}

namespace {

// Queues a flush; one that does not fit the queue is done at once.
void defer(const char* path, int directory) {
  for (int i = 0; i < pending_count; i++) {
    if (pending[i].directory == directory &&
        std::strcmp(pending[i].path, path) == 0)
      return;
  }
  if (pending_count == PENDING_MAX || std::strlen(path) >= PENDING_PATH) {
    sync_path(path, directory);
    return;
  }
  std::snprintf(pending[pending_count].path, PENDING_PATH, "%s", path);
  pending[pending_count].directory = directory;
  pending_count++;
}

void defer_parent(const char* path) {
  char dir[PENDING_PATH];
  if (parent_of(path, dir, sizeof dir) == 0) defer(dir, 1);
}

// Tries before giving up on finding a free name (each try a fresh random
// name, so only a directory filled on purpose gets near this).
constexpr int NAME_TRIES = 64;

// Six characters of a random name part, from the system's random source
// (the process id and a counter if that fails).
void random_part(char out[7]) {
  static const char letters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static unsigned counter = 0;
  unsigned char bytes[6];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) !=
      static_cast<ssize_t>(sizeof bytes)) {
    unsigned v = static_cast<unsigned>(getpid()) * 2654435761u + ++counter;
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(v);
      v = v * 1103515245u + 12345u;
    }
  }
  for (int i = 0; i < 6; i++) out[i] = letters[bytes[i] % 62];
  out[6] = 0;
}

}  // namespace

int durable_flush_pending() {
  int bad = 0;
  // Files first, then the directories that name them.
  for (int pass = 0; pass < 2; pass++) {
    for (int i = 0; i < pending_count; i++) {
      if (pending[i].directory == pass && sync_path(pending[i].path, pass))
        bad = 1;
    }
  }
  pending_count = 0;
  return bad;
}

int durable_pending_count() {
  return pending_count;
}

void durable_forget_pending() {
  pending_count = 0;
}

int directory_exists(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int replacement_open(const char* target, const char* mode, Replacement* r,
                     FileAudience audience) {
  r->stream = nullptr;
  r->fd = -1;
  r->temp[0] = 0;
  r->temp_name[0] = 0;
  r->dir = -1;
  SharePlace place;
  if (share_find_place(target, 1, &place) != 0) return 1;
  std::snprintf(r->target, sizeof r->target, "%s", place.path);
  std::snprintf(r->target_name, sizeof r->target_name, "%s", place.name);
  struct stat old {};
  int had_old = 0;
  if (place.exists) {
    if (fstatat(place.dir, place.name, &old, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(old.st_mode)) {
      close(place.dir);
      errno = EISDIR;
      share_set_failure("not a regular file");
      return 1;
    }
    had_old = 1;
  }
  for (int tries = 0;; tries++) {
    char part[7];
    random_part(part);
    int n = std::snprintf(r->temp_name, sizeof r->temp_name, "%s.%s.tmp",
                          place.name, part);
    int m =
        std::snprintf(r->temp, sizeof r->temp, "%s.%s.tmp", r->target, part);
    if (n < 0 || static_cast<size_t>(n) >= sizeof r->temp_name || m < 0 ||
        static_cast<size_t>(m) >= sizeof r->temp) {
      r->temp[0] = r->temp_name[0] = 0;
      close(place.dir);
      errno = ENAMETOOLONG;
      share_set_failure(nullptr);
      return 1;
    }
    do
      r->fd = openat(place.dir, r->temp_name,
                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    while (r->fd < 0 && errno == EINTR);
    if (r->fd >= 0) {
      temporary_mark_live(r->fd);  // not a leftover while this one lives
      break;
    }
    if (errno != EEXIST || tries == NAME_TRIES) {
      int err = errno;
      r->temp[0] = r->temp_name[0] = 0;
      close(place.dir);
      errno = err;
      share_set_failure(nullptr);
      return 1;
    }
  }
  // The door's own files take their class's mode and the directory's
  // group; another's replaced file lends its permission bits and group,
  // never a set-id or sticky bit.  The group goes first, since a change of
  // group may clear bits; where it may not be set the file keeps this
  // user's.
  gid_t group = static_cast<gid_t>(place.dir_gid);
  mode_t bits = share_made_mode(audience, place.dir_mode);
  if (audience == FILE_AS_FOUND && had_old) {
    group = old.st_gid;
    bits = old.st_mode & 0777;
  }
  if (fchown(r->fd, static_cast<uid_t>(-1), group) != 0) {
  }
  if (fchmod(r->fd, bits) != 0) {
  }
  r->dir = place.dir;
  r->stream = share_stream(r->fd, mode);
  if (r->stream == nullptr) {
    int err = errno;
    close(r->fd);
    unlinkat(r->dir, r->temp_name, 0);
    close(r->dir);
    r->dir = -1;
    r->fd = -1;
    r->temp[0] = r->temp_name[0] = 0;
    errno = err;
    share_set_failure(nullptr);
    return 1;
  }
  return 0;
}

namespace {

// Puts the replacement in place: renamed over the target, or (keep) linked
// in beside it, never over what is there.
int commit(Replacement* r, int bad, FlushWhen when, int keep) {
  int err = 0;
  if (std::ferror(r->stream) || std::fflush(r->stream) != 0) bad = 1;
  if (!bad && when != FLUSH_DERIVED && fsync(r->fd) != 0) bad = 1;
  if (bad) err = errno;
  if (std::fclose(r->stream) != 0 && !bad) {
    bad = 1;
    err = errno;
  }
  r->stream = nullptr;
  r->fd = -1;
  // Both names in the directory the walk opened: a directory swapped for
  // a link since then changes nothing.
  if (!bad && keep &&
      linkat(r->dir, r->temp_name, r->dir, r->target_name, 0) != 0) {
    bad = 1;
    err = errno;
  } else if (!bad && keep) {
    unlinkat(r->dir, r->temp_name, 0);
  }
  if (!bad && !keep &&
      renameat(r->dir, r->temp_name, r->dir, r->target_name) != 0) {
    bad = 1;
    err = errno;
  }
  if (bad) {
    unlinkat(r->dir, r->temp_name, 0);
    close(r->dir);
    r->dir = -1;
    r->temp[0] = r->temp_name[0] = 0;
    errno = err != 0 ? err : EIO;
    share_set_failure(nullptr);
    return 1;
  }
  r->temp[0] = r->temp_name[0] = 0;
  if (when == FLUSH_NOW) {
    int dfd = openat(r->dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      fsync(dfd);
      close(dfd);
    }
  } else {
    if (when == FLUSH_DERIVED) defer(r->target, 0);
    defer_parent(r->target);
  }
  close(r->dir);
  r->dir = -1;
  return 0;
}

}  // namespace

int replacement_commit(Replacement* r, int bad, FlushWhen when) {
  return commit(r, bad, when, 0);
}

int replacement_commit_new(Replacement* r, int bad) {
  return commit(r, bad, FLUSH_NOW, 1);
}

int write_in_place(FILE* f, const void* bytes, size_t n) {
  return write_in_place_at(f, 0, bytes, n);
}

int write_in_place_at(FILE* f, int64_t offset, const void* bytes, size_t n) {
  int fd = std::fflush(f) == 0 ? fileno(f) : -1;
  const char* p = static_cast<const char*>(bytes);
  off_t at = 0;
  int bad = fd < 0 || offset < 0;
  while (!bad && static_cast<size_t>(at) < n) {
    ssize_t w = pwrite(fd, p + at, n - static_cast<size_t>(at),
                       static_cast<off_t>(offset) + at);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = ENOSPC;
      bad = 1;
      break;
    }
    at += w;
  }
  if (!bad && fsync(fd) != 0) bad = 1;
  if (bad) share_set_failure(nullptr);
  return bad;
}
