// Making finished files durable: flushing a file's data and a directory's
// entries to the disk, so a file renamed into place survives a crash whole.
// What is written is the callers' business; putting it in place is here.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

int sync_file(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  int bad = fsync(fd) != 0;
  close(fd);
  return bad ? 1 : 0;
}

int sync_parent_dir(const char* path) {
  char dir[600];
  const char* slash = std::strrchr(path, '/');
  if (!slash) {
    dir[0] = '.';
    dir[1] = 0;
  } else {
    size_t n = static_cast<size_t>(slash - path);
    if (n == 0) n = 1;  // the root directory
    if (n >= sizeof dir) return 1;
    std::memcpy(dir, path, n);
    dir[n] = 0;
  }
  int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 1;
  int bad = fsync(fd) != 0;
  close(fd);
  return bad ? 1 : 0;
}

int commit_replacement(FILE* f, int bad, const char* temp, const char* path) {
  if (std::ferror(f) || std::fflush(f) != 0) bad = 1;
  if (std::fclose(f) != 0) bad = 1;
  if (!bad && sync_file(temp)) bad = 1;
  if (!bad && std::rename(temp, path) != 0) bad = 1;
  if (bad) {
    std::remove(temp);
    return 1;
  }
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
