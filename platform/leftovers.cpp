// Leftovers of replacements: a new file a writer had not yet renamed when
// it was killed.  Its writer marks it live while it has it open (a lock
// the system drops with the process); an old one without the mark is a
// leftover and is removed.  When to look, and which files, is the callers'.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace {

// The random part of a replacement's name: six letters and digits.
constexpr size_t RANDOM_PART = 6;

int is_alnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9');
}

// 1 when name is base + "." + six letters and digits + ".tmp".
int replacement_name(const char* name, const char* base) {
  size_t b = std::strlen(base);
  if (std::strncmp(name, base, b) != 0 || name[b] != '.') return 0;
  const char* part = name + b + 1;
  for (size_t i = 0; i < RANDOM_PART; i++)
    if (!is_alnum(part[i])) return 0;
  return std::strcmp(part + RANDOM_PART, ".tmp") == 0;
}

// 1 when some process still holds the live mark of the open file fd.
int marked_live(int fd) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;                          // every byte
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return 1;  // cannot tell: leave it
  return fl.l_type != F_UNLCK;
}

}  // namespace

int temporary_mark_live(int fd) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 0 : 1;
}

int leftovers_remove(const char* target, int64_t min_age_s) {
  // The directory the walk opened (a link on the way followed only when
  // trusted), never the same path looked up again by name: a directory
  // part swapped for another's link meanwhile leads nowhere else.
  if (target[0] == 0) return 0;
  SharePlace place;
  if (share_find_place(target, 0, &place) != 0) return 0;
  const char* base = place.name;
  int dfd = base[0] != 0
                ? openat(place.dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                : -1;
  close(place.dir);
  if (dfd < 0) return 0;
  DIR* d = fdopendir(dfd);
  if (d == nullptr) {
    close(dfd);
    return 0;
  }
  int64_t now = clock_now();
  int removed = 0;
  while (struct dirent* e = readdir(d)) {
    if (!replacement_name(e->d_name, base)) continue;
    // Only a regular file, looked at through its own descriptor (never a
    // link's target), old enough and marked by no live writer.
    int fd = openat(dfd, e->d_name,
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    struct stat st {};
    int gone = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
               now - static_cast<int64_t>(st.st_mtim.tv_sec) >= min_age_s &&
               !marked_live(fd);
    close(fd);
    if (gone && unlinkat(dfd, e->d_name, 0) == 0) removed++;
  }
  closedir(d);
  return removed;
}
