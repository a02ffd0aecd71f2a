// Making finished files durable: flushing a file's data and a directory's
// entries to the disk, so a file renamed into place survives a crash whole,
// now or (for what may wait) once before the process ends.  What is written
// is the callers' business; putting it in place is here.
#include <errno.h>
#include <fcntl.h>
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

// The directory that holds path, into dir.  1 when it does not fit.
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

// Closes f (written at temp), flushes its data when flush is set and
// renames it over path.  0, or 1 with temp removed and path untouched.
int put_in_place(FILE* f, int bad, const char* temp, const char* path,
                 int flush) {
  if (std::ferror(f) || std::fflush(f) != 0) bad = 1;
  if (std::fclose(f) != 0) bad = 1;
  if (!bad && flush && sync_path(temp, 0)) bad = 1;
  if (!bad && std::rename(temp, path) != 0) bad = 1;
  if (bad) std::remove(temp);
  return bad;
}

}  // namespace

int sync_file(const char* path) {
  return sync_path(path, 0);
}

int sync_parent_dir(const char* path) {
  char dir[PENDING_PATH];
  if (parent_of(path, dir, sizeof dir)) return 1;
  return sync_path(dir, 1);
}

int commit_replacement(FILE* f, int bad, const char* temp, const char* path) {
  if (put_in_place(f, bad, temp, path, 1)) return 1;
  sync_parent_dir(path);
  return 0;
}

FILE* open_replacement_temp(const char* path, char* temp, size_t temp_len) {
  // The process number keeps nodes apart; the count steps past a name
  // some earlier process of the same number left behind.
  static unsigned serial;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    int n = std::snprintf(temp, temp_len, "%s.%ld-%u.tmp", path,
                          static_cast<long>(getpid()), serial++);
    if (n < 0 || static_cast<size_t>(n) >= temp_len) return nullptr;
    int fd =
        open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    FILE* f = fdopen(fd, "wb");
    if (f == nullptr) {
      close(fd);
      std::remove(temp);
    }
    return f;
  }
  return nullptr;
}

int commit_record(FILE* f, int bad, const char* temp, const char* path) {
  if (put_in_place(f, bad, temp, path, 1)) return 1;
  defer_parent(path);
  return 0;
}

int commit_derived(FILE* f, int bad, const char* temp, const char* path) {
  if (put_in_place(f, bad, temp, path, 0)) return 1;
  defer(path, 0);
  defer_parent(path);
  return 0;
}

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
